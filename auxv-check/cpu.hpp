// What the CPU itself says of the features a capability word claims. Each
// architecture's witnesses are a file of their own under cpu/, and the build
// compiles the target's alone.
#pragma once

#include <cstddef>

namespace cpu {

enum class Has { yes, no, untold };

struct Answer {
	Has has = Has::untold;
	char why[160] = "";  // what told, or why nothing could; empty: nothing here tries the bit
};

// Bit `bit` of AT_HWCAP (type 16) or AT_HWCAP2 (26), asked of the CPU.
// `claimed`: whether the vector sets it; some probes are safe only then.
Answer feature(unsigned long type, unsigned bit, bool claimed);

// How the answers for that word are come by, with the fact's source; or,
// where nothing here asks the CPU, why not (null: no word on it).
struct Method {
	bool tells;
	const char *text;
	bool exact = false;  // the kernel hands exactly what the CPU says: an unclaimed bit is wrong too
};
Method method(unsigned long type);

#if defined(__powerpc__)
// The bytes dcbz clears, measured; 0 where it cannot be (it trapped).
size_t dcbz_block();
#endif

} // namespace cpu
