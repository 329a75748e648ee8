// The witnesses of Alpha: each capability bit asked of the CPU.
#include "probe.hpp"

#if !defined(__alpha__)
#error "this file holds the witnesses of Alpha alone"
#endif

namespace cpu {

// AT_HWCAP is ~amask(-1) (arch/alpha/include/asm/elf.h), and amask runs in user mode.
Answer feature(unsigned long type, unsigned bit, bool)
{
	Answer a;
	if (type != 16)
		return a;
	unsigned long left;
	__asm__("amask %1,%0" : "=r"(left) : "r"(~0ul));
	const bool has = !(left >> bit & 1);
	return answer(has ? Has::yes : Has::no, a, "amask %s it", has ? "clears" : "keeps");
}

Method method(unsigned long type)
{
	if (type != 16)
		return {false, nullptr};
	return {true, "amask, from which arch/alpha/include/asm/elf.h takes AT_HWCAP", true};
}

} // namespace cpu
