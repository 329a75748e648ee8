// The entry types auxv-check knows: each one's name, how its value is shown and what its absence means.
#pragma once

#include <elf.h>

// Types that some C libraries' <elf.h> does not name yet (Linux's linux/auxvec.h).
#ifndef AT_RSEQ_FEATURE_SIZE
#define AT_RSEQ_FEATURE_SIZE 27
#endif
#ifndef AT_RSEQ_ALIGN
#define AT_RSEQ_ALIGN 28
#endif
#ifndef AT_HWCAP3
#define AT_HWCAP3 29
#endif
#ifndef AT_HWCAP4
#define AT_HWCAP4 30
#endif
// sparc's asm/auxvec.h
#ifndef AT_ADI_BLKSZ
#define AT_ADI_BLKSZ 48
#endif
#ifndef AT_ADI_NBITS
#define AT_ADI_NBITS 49
#endif
#ifndef AT_ADI_UEONADI
#define AT_ADI_UEONADI 50
#endif

// Linux of this release and later hands the type to every program on that architecture.
struct Since {
	const char *arch;  // as arches.cpp names it; null ends a list
	unsigned major, minor;
};

struct Type {
	unsigned long number;
	const char *name;
	bool hex = false;  // an address or a bit mask
	const char *absent = nullptr;  // what its absence means, where Linux hands it at times
	const Since *since = nullptr;
};

// The type of that number, or null for one Linux does not define.
const Type *type_of(unsigned long number);
