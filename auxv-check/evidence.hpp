// What the process knows of itself without the vector, gathered once before any check.
#pragma once

#include "arches.hpp"
#include "memory.hpp"

#include <link.h>

#include <cstddef>

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);

struct Entry {
	unsigned long type, value;
};

// /proc/self/auxv holds at most AT_VECTOR_SIZE words (36 entries in 6.1): this leaves room.
constexpr size_t kernel_copy_max = 128;

struct Self {
	const Arch *arch = nullptr;
	const Entry *auxv = nullptr;
	size_t entries = 0;
	char **argv = nullptr;

	const Ehdr *ehdr = nullptr;
	const Phdr *phdr = nullptr;
	Addr bias = 0;
	const char *interp = nullptr;  // PT_INTERP: null for a static executable
	Addr loader = 0;               // where the C library says it loaded the interpreter
	bool loader_known = false;

	Addr stack_lo = 0, stack_hi = 0;  // the mapping that holds argv
	// The file the maps show this executable's ELF header mapped from: its
	// device and inode, or 0.
	unsigned long own_major = 0, own_minor = 0;
	unsigned long long own_inode = 0;
	Addr vdso_mapped = 0, vdso_mapped_end = 0;  // where /proc/self/maps has the [vdso], or 0
	bool vdso_readable = false;                 // and whether the maps say it is readable
	char maps_trouble[128] = "";      // why there is no stack_hi
	unsigned long granule = 0;        // the page size mprotect enforces
	char granule_trouble[128] = "";   // why there is none

	unsigned release[2] = {0, 0};  // the running kernel's, from uname: major, minor

	long uid = -1, euid = -1, gid = -1, egid = -1;

	Entry kernel[kernel_copy_max];
	size_t kernel_entries = 0;
	const char *kernel_source = nullptr;  // null: no copy to be had
	// The kernel loaded the interpreter as the program ("ld.so PROG"), which
	// then rewrote the entries that describe the program.
	bool interp_ran = false;
	// A loader in user space ran first (proot): the kernel's AT_ENTRY lies in
	// another file, kernel_ran, and the vector was laid again for this program.
	bool loader_first = false;
	char kernel_ran[256] = "";
	// Code before main rewrote the arrays in place, and the vector the
	// kernel laid was found further along the stack: how, or "".
	char arrays_edited[256] = "";
};

extern Self self;

void gather(int argc, char **argv);
// The vector's first entry of that type, or null.
const Entry *find(unsigned long type);
