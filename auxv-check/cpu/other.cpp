// The architectures whose CPU no witness here asks: Linux hands AT_HWCAP 0
// on them (hppa, m68k), or nothing here knows their bits.
#include "../cpu.hpp"

namespace cpu {

Answer feature(unsigned long, unsigned, bool)
{
	return Answer{};
}

Method method(unsigned long)
{
	return {false, nullptr};
}

} // namespace cpu
