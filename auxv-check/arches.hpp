// What Linux hands each architecture in the auxiliary vector, from the
// kernel's source (fs/binfmt_elf.c create_elf_tables() and
// arch/*/include/asm/elf.h, Linux 6.1), the toolchains' uapi headers, and
// measurement. auxv-check takes the row of its own ELF machine and class.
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
	bool vdso;             // whether Linux maps a vDSO here
	const char *vdso_gettime;  // its clock_gettime; nullptr: it has none
	const char *vdso_version;
	bool gettime_optional;     // a kernel may build the vDSO without it
	const char *vdso_syscall;  // what AT_SYSINFO points at; nullptr: not handed
	bool hwcap_zero;           // Linux hands AT_HWCAP 0 here, always
	const char *const *hwcap;  // 64 AT_HWCAP bit names, nullptr where unnamed; nullptr: none known
	const char *const *hwcap2;
};

namespace arches {

// create_elf_tables() hands these to every program (AT_EXECFN since 2.6.27,
// AT_RANDOM since 2.6.29). The vDSO can be turned off; AT_HWCAP2 and
// AT_MINSIGSTKSZ came later than much of what runs (AT_MINSIGSTKSZ in 5.14
// on x86) and the rseq pair in 6.3, so those are handed only at times.
#define AUX_COMMON 16, 6, 17, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14, 23, 25, 31
#define AUX_LATER 27, 28

// x86 AT_HWCAP = boot_cpu_data.x86_capability[CPUID_1_EDX] (arch/x86/include/asm/elf.h:253);
// names: arch/x86/include/asm/cpufeatures.h:29-58 (word 0), as /proc/cpuinfo prints them
// (the quoted overrides "dts", "sse", "sse2", "ss", "tm"); bits 10 and 20 are unnamed.
const char *const hw_x86[64] = {
	"fpu", "vme", "de", "pse", "tsc", "msr", "pae", "mce",  // 0
	"cx8", "apic", nullptr, "sep", "mtrr", "pge", "mca", "cmov",  // 8
	"pat", "pse36", "pn", "clflush", nullptr, "dts", "acpi", "mmx",  // 16
	"fxsr", "sse", "sse2", "ss", "ht", "tm", "ia64", "pbe",  // 24
};

// aarch64 AT_HWCAP: /usr/aarch64-linux-gnu/include/asm/hwcap.h (= linux-source-6.1 arch/arm64/include/uapi/asm/hwcap.h)
const char *const hw_arm64[64] = {
	"fp", "asimd", "evtstrm", "aes", "pmull", "sha1", "sha2", "crc32",  // 0
	"atomics", "fphp", "asimdhp", "cpuid", "asimdrdm", "jscvt", "fcma", "lrcpc",  // 8
	"dcpop", "sha3", "sm3", "sm4", "asimddp", "sha512", "sve", "asimdfhm",  // 16
	"dit", "uscat", "ilrcpc", "flagm", "ssbs", "sb", "paca", "pacg",  // 24
};

// aarch64 AT_HWCAP2: same header
const char *const hw2_arm64[64] = {
	"dcpodp", "sve2", "sveaes", "svepmull", "svebitperm", "svesha3", "svesm4", "flagm2",  // 0
	"frint", "svei8mm", "svef32mm", "svef64mm", "svebf16", "i8mm", "bf16", "dgh",  // 8
	"rng", "bti", "mte", "ecv", "afp", "rpres", "mte3", "sme",  // 16
	"sme_i16i64", "sme_f64f64", "sme_i8i32", "sme_f16f32", "sme_b16f32", "sme_f32f32", "sme_fa64", "wfxt",  // 24
	"ebf16", "sve_ebf16",  // 32
};

// arm32 AT_HWCAP: /usr/arm-linux-gnueabihf/include/asm/hwcap.h (= arch/arm/include/uapi/asm/hwcap.h; arm64 COMPAT_HWCAP_* in arch/arm64/include/asm/hwcap.h:11-33 use the same bits)
const char *const hw_arm[64] = {
	"swp", "half", "thumb", "26bit", "fast_mult", "fpa", "vfp", "edsp",  // 0
	"java", "iwmmxt", "crunch", "thumbee", "neon", "vfpv3", "vfpv3d16", "tls",  // 8
	"vfpv4", "idiva", "idivt", "vfpd32", "lpae", "evtstrm",  // 16
};

// arm32 AT_HWCAP2: same header (arm64 COMPAT_HWCAP2_*: arch/arm64/include/asm/hwcap.h:35-39)
const char *const hw2_arm[64] = {
	"aes", "pmull", "sha1", "sha2", "crc32",  // 0
};

// riscv AT_HWCAP: /usr/riscv64-linux-gnu/include/asm/hwcap.h, bit = letter - 'A'; only IMAFDC are named in 6.1
const char *const hw_riscv[64] = {
	"a", nullptr, "c", "d", nullptr, "f", nullptr, nullptr,  // 0
	"i", nullptr, nullptr, nullptr, "m",  // 8
};

// mips AT_HWCAP: /usr/mips-linux-gnu/include/asm/hwcap.h (same in mipsel, mips64el)
const char *const hw_mips[64] = {
	"mips_r6", "mips_msa", "mips_crc32", "mips_mips16", "mips_mdmx", "mips_mips3d", "mips_smartmips", "mips_dsp",  // 0
	"mips_dsp2", "mips_dsp3", "mips_mips16e2", "loongson_mmi", "loongson_ext", "loongson_ext2", "loongson_cpucfg",  // 8
};

// powerpc AT_HWCAP: /usr/powerpc64le-linux-gnu/include/asm/cputable.h (identical for powerpc, ppc64)
const char *const hw_ppc[64] = {
	"ppc_le", "true_le", nullptr, nullptr, nullptr, nullptr, "pseries_perfmon_compat", "has_vsx",  // 0
	"arch_2_06", "power6_ext", "has_dfp", "pa6t", "arch_2_05", "icache_snoop", "smt", "booke",  // 8
	"cell", "power5_plus", "power5", "power4", "no_tb", "has_efp_double", "has_efp_single", "has_spe",  // 16
	"unified_cache", "has_4xxmac", "has_mmu", "has_fpu", "has_altivec", "601_instr", "64", "32",  // 24
};

// powerpc AT_HWCAP2: same header
const char *const hw2_ppc[64] = {
	nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0
	nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 8
	nullptr, "mma", "arch_3_1", "htm_no_suspend", "scv", "darn", "has_ieee128", "arch_3_00",  // 16
	"htm_nosc", "vec_crypto", "tar", "isel", "ebb", "dscr", "htm", "arch_2_07",  // 24
};

// s390 AT_HWCAP: linux-source-6.1 arch/s390/include/asm/elf.h:94-118 (enum HWCAP_NR_*; not in uapi)
const char *const hw_s390[64] = {
	"esan3", "zarch", "stfle", "msa", "ldisp", "eimm", "dfp", "hpage",  // 0
	"etf3eh", "high_gprs", "te", "vxrs", "vxrs_bcd", "vxrs_ext", "gs", "vxrs_ext2",  // 8
	"vxrs_pde", "sort", "dflt", "vxrs_pde2", "nnpa", "pci_mio", "sie",  // 16
};

// sparc64 AT_HWCAP: arch/sparc/include/asm/elf_64.h:64-100 (not in uapi)
const char *const hw_sparc[64] = {
	"flush", "stbar", "swap", "muldiv", "v9", "ultra3", "blkinit", "n2",  // 0
	"mul32", "div32", "fsmuld", "v8plus", "popc", "vis", "vis2", "asi_blk_init",  // 8
	"fmaf", "vis3", "hpc", "random", "trans", "fjfmau", "ima", "asi_cache_sparing",  // 16
	"pause", "cbcond", "crypto", "adi",  // 24
};

// alpha AT_HWCAP = ~amask(-1) (arch/alpha/include/asm/elf.h:133): AMASK_* bits, arch/alpha/include/asm/special_insns.h:30-34
const char *const hw_alpha[64] = {
	"bwx", "fix", "cix", nullptr, nullptr, nullptr, nullptr, nullptr,  // 0
	"max", "precise_trap",  // 8
};

// x86 AT_HWCAP2: /usr/include/x86_64-linux-gnu/asm/hwcap2.h
const char *const hw2_x86[64] = {
	"ring3mwait", "fsgsbase",  // 0
};


// A 32-bit program on an x86_64 kernel gets "i686" (COMPAT_ELF_PLATFORM); on
// an i386 kernel, utsname's machine, "i486" to "i686".
const unsigned long always_i386[] = {AUX_COMMON, 15, 0};
const unsigned long sometimes_i386[] = {32, 33, 26, 51, AUX_LATER, 0};
const char *const plat_i386[] = {"i686", "i586", "i486", nullptr};

const unsigned long always_x86_64[] = {AUX_COMMON, 15, 0};
const unsigned long sometimes_x86_64[] = {33, 26, 51, AUX_LATER, 0};
const char *const plat_x86_64[] = {"x86_64", nullptr};

const unsigned long always_aarch64[] = {AUX_COMMON, 15, 0};
const unsigned long sometimes_aarch64[] = {33, 26, 51, AUX_LATER, 0};
const char *const plat_aarch64[] = {"aarch64", nullptr};

// 32-bit ARM on an arm32 kernel ("v<N>l" from the CPU) or an arm64 one ("v8l").
const unsigned long always_arm[] = {AUX_COMMON, 15, 0};
const unsigned long sometimes_arm[] = {33, 26, AUX_LATER, 0};
const char *const plat_arm[] = {"v4l", "v5l", "v5tl", "v6l", "v7l", "v8l", nullptr};

const unsigned long always_s390x[] = {AUX_COMMON, 15, 0};
const unsigned long sometimes_s390x[] = {33, AUX_LATER, 0};
const char *const plat_s390x[] = {"z10", "z196", "zEC12", "z13", "z14", "z15", "z16", nullptr};

// The two AT_IGNOREPPC and the cache block sizes come first, for glibc.
const unsigned long always_ppc64[] = {AUX_COMMON, 22, 19, 20, 21, 40, 41, 42, 43, 44, 45, 46, 47, 0};
const unsigned long sometimes_ppc64[] = {33, 51, 26, 15, 24, AUX_LATER, 0};
const char *const plat_ppc64[] = {"ppc970", "power5", "power5+", "power6", "power6x", "power7", "power7+",
	"power8", "power9", "power10", "ppc-cell-be", "pa6t", "ppce5500", "ppce6500", nullptr};

// A 32-bit program gets the cache geometry only from a 64-bit kernel.
const unsigned long always_powerpc[] = {AUX_COMMON, 22, 19, 20, 21, 0};
const unsigned long sometimes_powerpc[] = {40, 41, 42, 43, 44, 45, 46, 47, 33, 51, 26, 15, 24, AUX_LATER, 0};
const char *const plat_powerpc[] = {
	"ppc405", "ppc440", "ppc440gp", "ppc470", "ppc823", "ppc8540", "ppc8548", "powerpc",
	"ppce500mc", "ppce5500", "ppce6500", "ppc603", "ppc604", "ppc7400", "ppc7450", "ppc750",
	"ppc970", "power5", "power5+", "power6", "power6x", "power7", "power7+", "power8", "power9",
	"power10", "ppc-cell-be", "pa6t", nullptr};

// No platform string; the cache description with the MMU.
const unsigned long always_riscv64[] = {AUX_COMMON, 0};
const unsigned long sometimes_riscv64[] = {33, 40, 41, 42, 43, 44, 45, 46, 47, AUX_LATER, 0};

// AT_PLATFORM is "mips" unless the CPU has a name of its own; AT_BASE_PLATFORM
// is the ISA level, none for MIPS I.
const unsigned long always_mips[] = {AUX_COMMON, 15, 0};
const unsigned long sometimes_mips[] = {33, 24, AUX_LATER, 0};
const char *const plat_mips32[] = {"mips", "loongson2e", "loongson2f", "loongson3a", "loongson3b", "gs264e",
	"bmips32", "bmips3300", "bmips4350", "bmips4380", "bmips5000", "octeon", "octeon2", "octeon3", nullptr};
const char *const base_mips32[] = {"mips2", "mips3", "mips4", "mips5", "mips32", "mips32r2", "mips32r5",
	"mips32r6", "mips64", "mips64r2", "mips64r5", "mips64r6", nullptr};
const char *const plat_mips64[] = {"mips", "loongson2e", "loongson2f", "loongson3a", "loongson3b", "gs264e",
	"octeon", "octeon2", "octeon3", nullptr};
const char *const base_mips64[] = {"mips3", "mips4", "mips5", "mips64", "mips64r2", "mips64r5", "mips64r6", nullptr};

const unsigned long always_sparc64[] = {AUX_COMMON, 48, 49, 50, 0};
const unsigned long sometimes_sparc64[] = {33, AUX_LATER, 0};

const unsigned long always_hppa[] = {AUX_COMMON, 15, 0};
const unsigned long sometimes_hppa[] = {33, AUX_LATER, 0};
const char *const plat_hppa[] = {"PARISC", nullptr};

const unsigned long always_m68k[] = {AUX_COMMON, 0};
const unsigned long sometimes_m68k[] = {AUX_LATER, 0};

const unsigned long always_alpha[] = {AUX_COMMON, 34, 35, 36, 37, 15, 0};
const unsigned long sometimes_alpha[] = {AUX_LATER, 0};
const char *const plat_alpha[] = {"ev4", "ev5", "ev56", "ev6", "ev67", nullptr};

#undef AUX_COMMON
#undef AUX_LATER

constexpr unsigned long pg(unsigned k)
{
	return 1ul << k;
}

} // namespace arches

inline const Arch arch_table[] = {
	{"i386", EM_386, 4, arches::always_i386, arches::sometimes_i386, arches::plat_i386, nullptr, arches::pg(12), 100,
	 true, "__vdso_clock_gettime", "LINUX_2.6", false, "__kernel_vsyscall", false, arches::hw_x86, arches::hw2_x86},
	{"x86_64", EM_X86_64, 8, arches::always_x86_64, arches::sometimes_x86_64, arches::plat_x86_64, nullptr,
	 arches::pg(12), 100, true, "__vdso_clock_gettime", "LINUX_2.6", false, nullptr, false, arches::hw_x86, arches::hw2_x86},
	{"aarch64", EM_AARCH64, 8, arches::always_aarch64, arches::sometimes_aarch64, arches::plat_aarch64, nullptr,
	 arches::pg(12) | arches::pg(14) | arches::pg(16), 100, true, "__kernel_clock_gettime", "LINUX_2.6.39",
	 false, nullptr, false, arches::hw_arm64, arches::hw2_arm64},
	{"arm", EM_ARM, 4, arches::always_arm, arches::sometimes_arm, arches::plat_arm, nullptr,
	 arches::pg(12) | arches::pg(14) | arches::pg(16), 100, true, "__vdso_clock_gettime", "LINUX_2.6", false, nullptr,
	 false, arches::hw_arm, arches::hw2_arm},
	{"s390x", EM_S390, 8, arches::always_s390x, arches::sometimes_s390x, arches::plat_s390x, nullptr,
	 arches::pg(12), 100, true, "__kernel_clock_gettime", "LINUX_2.6.29", false, nullptr, false, arches::hw_s390, nullptr},
	{"ppc64", EM_PPC64, 8, arches::always_ppc64, arches::sometimes_ppc64, arches::plat_ppc64, arches::plat_ppc64,
	 arches::pg(12) | arches::pg(16), 100, true, "__kernel_clock_gettime", "LINUX_2.6.15", false, nullptr,
	 false, arches::hw_ppc, arches::hw2_ppc},
	{"powerpc", EM_PPC, 4, arches::always_powerpc, arches::sometimes_powerpc, arches::plat_powerpc,
	 arches::plat_powerpc, arches::pg(12) | arches::pg(14) | arches::pg(16) | arches::pg(18), 100, true,
	 "__kernel_clock_gettime", "LINUX_2.6.15", false, nullptr, false, arches::hw_ppc, arches::hw2_ppc},
	{"riscv64", EM_RISCV, 8, arches::always_riscv64, arches::sometimes_riscv64, nullptr, nullptr, arches::pg(12),
	 100, true, "__vdso_clock_gettime", "LINUX_4.15", false, nullptr, false, arches::hw_riscv, nullptr},
	{"mips", EM_MIPS, 4, arches::always_mips, arches::sometimes_mips, arches::plat_mips32, arches::base_mips32,
	 arches::pg(12) | arches::pg(13) | arches::pg(14) | arches::pg(15) | arches::pg(16), 100, true,
	 "__vdso_clock_gettime", "LINUX_2.6", true, nullptr, false, arches::hw_mips, nullptr},
	{"mips64", EM_MIPS, 8, arches::always_mips, arches::sometimes_mips, arches::plat_mips64, arches::base_mips64,
	 arches::pg(12) | arches::pg(13) | arches::pg(14) | arches::pg(15) | arches::pg(16), 100, true,
	 "__vdso_clock_gettime", "LINUX_2.6", true, nullptr, false, arches::hw_mips, nullptr},
	{"sparc64", EM_SPARCV9, 8, arches::always_sparc64, arches::sometimes_sparc64, nullptr, nullptr, arches::pg(13),
	 100, true, "__vdso_clock_gettime", "LINUX_2.6", false, nullptr, false, arches::hw_sparc, nullptr},
	// Its vDSO holds the signal return trampolines alone, and AT_HWCAP is 0.
	{"hppa", EM_PARISC, 4, arches::always_hppa, arches::sometimes_hppa, arches::plat_hppa, nullptr, arches::pg(12),
	 100, true, nullptr, nullptr, false, nullptr, true, nullptr, nullptr},
	{"m68k", EM_68K, 4, arches::always_m68k, arches::sometimes_m68k, nullptr, nullptr,
	 arches::pg(12) | arches::pg(13), 100, false, nullptr, nullptr, false, nullptr, true, nullptr, nullptr},
	{"alpha", EM_ALPHA, 8, arches::always_alpha, arches::sometimes_alpha, arches::plat_alpha, nullptr,
	 arches::pg(13), 1024, false, nullptr, nullptr, false, nullptr, false, arches::hw_alpha, nullptr},
};
