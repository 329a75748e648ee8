// What Linux hands each architecture in the auxiliary vector, from the
// kernel's source (fs/binfmt_elf.c and arch/*/include/asm/elf.h, 6.1) and
// measurement; auxv-check picks the row by its own ELF machine and class.
#pragma once

#include <elf.h>

struct Arch {
	const char *name;
	unsigned machine;  // e_machine
	unsigned word;     // bytes in a word: the ELF class
	const unsigned long *always;     // handed to every program, 0-terminated
	const unsigned long *sometimes;  // handed under some conditions, 0-terminated
	const char *const *platforms;    // AT_PLATFORM values; nullptr: none is handed
	const char *const *base_platforms;
	unsigned long pages;   // allowed page sizes: bit k for 1 << k bytes
	unsigned long clktck;  // USER_HZ
	const char *vdso_gettime;  // the vDSO's clock_gettime; nullptr: no vDSO
	const char *vdso_version;
	const char *vdso_syscall;  // what AT_SYSINFO points at; nullptr: not handed
	const char *const *hwcap;  // 64 AT_HWCAP bit names, nullptr where unnamed; nullptr: none known
	const char *const *hwcap2;
};

namespace arches {

// Every architecture: fs/binfmt_elf.c create_elf_tables() hands these
// unconditionally (AT_EXECFN since 2.6.27, AT_RANDOM since 2.6.29).
#define AUXV_COMMON 16, 6, 17, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14, 23, 25, 31

const unsigned long x86_always[] = {AUXV_COMMON, 15, 0};
// The vDSO can be turned off (vdso=0); AT_MINSIGSTKSZ came in 5.14,
// AT_HWCAP2 is left out when zero since 6.? and the rseq pair came in 6.3.
const unsigned long i386_sometimes[] = {32, 33, 51, 26, 27, 28, 0};
const unsigned long x86_64_sometimes[] = {33, 51, 26, 27, 28, 0};

// A 32-bit program on a 64-bit kernel gets "i686"; a 32-bit kernel gives
// its utsname machine.
const char *const i386_platforms[] = {"i686", "i586", "i486", "i386", nullptr};
const char *const x86_64_platforms[] = {"x86_64", nullptr};

// CPUID leaf 1 EDX, as the kernel names the bits in /proc/cpuinfo.
const char *const x86_hwcap[64] = {
	"fpu", "vme", "de", "pse", "tsc", "msr", "pae", "mce", "cx8", "apic", nullptr, "sep",
	"mtrr", "pge", "mca", "cmov", "pat", "pse36", "pn", "clflush", nullptr, "dts",
	"acpi", "mmx", "fxsr", "sse", "sse2", "ss", "ht", "tm", "ia64", "pbe"};
const char *const x86_hwcap2[64] = {"ring3mwait", "fsgsbase"};

#undef AUXV_COMMON

} // namespace arches

inline const Arch arch_table[] = {
	{"i386", EM_386, 4, arches::x86_always, arches::i386_sometimes, arches::i386_platforms, nullptr,
	 1ul << 12, 100, "__vdso_clock_gettime", "LINUX_2.6", "__kernel_vsyscall", arches::x86_hwcap,
	 arches::x86_hwcap2},
	{"x86_64", EM_X86_64, 8, arches::x86_always, arches::x86_64_sometimes, arches::x86_64_platforms,
	 nullptr, 1ul << 12, 100, "__vdso_clock_gettime", "LINUX_2.6", nullptr, arches::x86_hwcap,
	 arches::x86_hwcap2},
};
