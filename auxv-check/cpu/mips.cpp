// The witnesses of MIPS, 32- and 64-bit: each capability bit asked of the CPU.
#include "probe.hpp"

#if !defined(__mips__)
#error "this file holds the witnesses of MIPS, 32- and 64-bit alone"
#endif

namespace cpu {

Answer feature(unsigned long, unsigned, bool)
{
	return Answer{};
}

Method method(unsigned long)
{
	return {false, "MIPS shows user space no feature register, and its releases give one encoding different "
	               "instructions, so none is tried"};
}

} // namespace cpu
