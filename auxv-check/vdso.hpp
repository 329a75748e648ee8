// The vDSO parser: the symbols auxv-check looks for, from a copy of the image.
#pragma once

#include "memory.hpp"

#include <cstddef>

// Linux's vDSOs are a few pages; a larger image is no vDSO.
constexpr size_t vdso_max = 1 << 16;

struct VdsoWanted {
	unsigned machine;         // e_machine it must have; the class is this program's
	const char *gettime;      // its clock_gettime, or null
	const char *syscall;      // its system call entry, or null
	unsigned hash_entry = 4;  // bytes in a DT_HASH word: 8 on s390x and alpha
};

struct Vdso {
	const char *why = nullptr;  // why it is no vDSO, or null
	Addr gettime = 0;           // the clock_gettime entry, or 0
	const char *gettime_version = nullptr;  // within the image
	Addr vsyscall = 0;
};

// The image is `size` bytes copied from `at`, where its first loadable
// segment was mapped; the addresses found are in that mapping.
Vdso parse_vdso(const unsigned char *image, size_t size, Addr at, const VdsoWanted &want);
