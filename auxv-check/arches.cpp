// What Linux hands each architecture in the auxiliary vector, from the
// kernel's source (fs/binfmt_elf.c create_elf_tables() and
// arch/*/include/asm/elf.h, Linux 6.1), the toolchains' uapi headers, and
// measurement. auxv-check takes the row of its own ELF machine and class.
#include "arches.hpp"

#include "types.hpp"

// create_elf_tables() hands these to every program (AT_EXECFN since 2.6.27,
// AT_RANDOM since 2.6.29). The vDSO can be turned off on some architectures;
// AT_HWCAP2, AT_MINSIGSTKSZ and the rseq pair (6.3, where Linux has rseq)
// came later than much of what runs: those are handed at times, or since the
// release the table of types gives.
const unsigned long handed_everywhere[] = {AT_HWCAP, AT_PAGESZ, AT_CLKTCK, AT_PHDR, AT_PHENT, AT_PHNUM,
	AT_BASE, AT_FLAGS, AT_ENTRY, AT_UID, AT_EUID, AT_GID, AT_EGID, AT_SECURE, AT_RANDOM, AT_EXECFN, 0};

namespace {

// x86's AT_HWCAP is boot_cpu_data.x86_capability[CPUID_1_EDX] (ELF_HWCAP in
// arch/x86/include/asm/elf.h). The names are word 0 of
// arch/x86/include/asm/cpufeatures.h, X86_FEATURE_FPU to X86_FEATURE_PBE, as /proc/cpuinfo prints them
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

// aarch64 AT_HWCAP2: same header, as Linux 6.12 has it (linux-source-6.12)
const char *const hw2_arm64[64] = {
	"dcpodp", "sve2", "sveaes", "svepmull", "svebitperm", "svesha3", "svesm4", "flagm2",  // 0
	"frint", "svei8mm", "svef32mm", "svef64mm", "svebf16", "i8mm", "bf16", "dgh",  // 8
	"rng", "bti", "mte", "ecv", "afp", "rpres", "mte3", "sme",  // 16
	"sme_i16i64", "sme_f64f64", "sme_i8i32", "sme_f16f32", "sme_b16f32", "sme_f32f32", "sme_fa64", "wfxt",  // 24
	"ebf16", "sve_ebf16", "cssc", "rprfm", "sve2p1", "sme2", "sme2p1", "sme_i16i32",  // 32
	"sme_bi32i32", "sme_b16b16", "sme_f16f16", "mops", "hbc", "sve_b16b16", "lrcpc3", "lse128",  // 40
	"fpmr", "lut", "faminmax", "f8cvt", "f8fma", "f8dp4", "f8dp2", "f8e4m3",  // 48
	"f8e5m2", "sme_lutv2", "sme_f8f16", "sme_f8f32", "sme_sf8fma", "sme_sf8dp4", "sme_sf8dp2", "poe",  // 56
};

// arm32 AT_HWCAP: arch/arm/include/uapi/asm/hwcap.h of Linux 6.12, whose bits 22 to 27 only arm64 hands
// (its COMPAT_HWCAP_* in arch/arm64/include/asm/hwcap.h use the same bits)
const char *const hw_arm[64] = {
	"swp", "half", "thumb", "26bit", "fast_mult", "fpa", "vfp", "edsp",  // 0
	"java", "iwmmxt", "crunch", "thumbee", "neon", "vfpv3", "vfpv3d16", "tls",  // 8
	"vfpv4", "idiva", "idivt", "vfpd32", "lpae", "evtstrm", "fphp", "asimdhp",  // 16
	"asimddp", "asimdfhm", "asimdbf16", "i8mm",  // 24
};

// arm32 AT_HWCAP2: same header, whose sb and ssbs only arm64 hands (COMPAT_HWCAP2_*)
const char *const hw2_arm[64] = {
	"aes", "pmull", "sha1", "sha2", "crc32", "sb", "ssbs",  // 0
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

// s390's AT_HWCAP: enum HWCAP_NR_* in arch/s390/include/asm/elf.h (not in uapi).
const char *const hw_s390[64] = {
	"esan3", "zarch", "stfle", "msa", "ldisp", "eimm", "dfp", "hpage",  // 0
	"etf3eh", "high_gprs", "te", "vxrs", "vxrs_bcd", "vxrs_ext", "gs", "vxrs_ext2",  // 8
	"vxrs_pde", "sort", "dflt", "vxrs_pde2", "nnpa", "pci_mio", "sie",  // 16
};

// sparc64's AT_HWCAP: the HWCAP_SPARC_* bits of arch/sparc/include/asm/elf_64.h (not in uapi).
const char *const hw_sparc[64] = {
	"flush", "stbar", "swap", "muldiv", "v9", "ultra3", "blkinit", "n2",  // 0
	"mul32", "div32", "fsmuld", "v8plus", "popc", "vis", "vis2", "asi_blk_init",  // 8
	"fmaf", "vis3", "hpc", "random", "trans", "fjfmau", "ima", "asi_cache_sparing",  // 16
	"pause", "cbcond", "crypto", "adi",  // 24
};

// alpha's AT_HWCAP is ~amask(-1) (ELF_HWCAP in arch/alpha/include/asm/elf.h):
// the AMASK_* bits of arch/alpha/include/asm/special_insns.h.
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
const unsigned long always_i386[] = {AT_PLATFORM, 0};
const unsigned long sometimes_i386[] = {AT_SYSINFO, AT_SYSINFO_EHDR, AT_HWCAP2, AT_MINSIGSTKSZ,
	AT_RSEQ_FEATURE_SIZE, AT_RSEQ_ALIGN, 0};
const char *const plat_i386[] = {"i686", "i586", "i486", nullptr};

const unsigned long always_x86_64[] = {AT_PLATFORM, 0};
const unsigned long sometimes_x86_64[] = {AT_SYSINFO_EHDR, AT_HWCAP2, AT_MINSIGSTKSZ, AT_RSEQ_FEATURE_SIZE,
	AT_RSEQ_ALIGN, 0};
const char *const plat_x86_64[] = {"x86_64", nullptr};

// ARCH_DLINFO hands the vDSO with no condition.
const unsigned long always_aarch64[] = {AT_SYSINFO_EHDR, AT_PLATFORM, 0};
const unsigned long sometimes_aarch64[] = {AT_HWCAP2, AT_MINSIGSTKSZ, AT_RSEQ_FEATURE_SIZE, AT_RSEQ_ALIGN, 0};
const char *const plat_aarch64[] = {"aarch64", nullptr};

// 32-bit ARM on an arm32 kernel ("v<N>l" from the CPU) or an arm64 one ("v8l").
const unsigned long always_arm[] = {AT_PLATFORM, 0};
const unsigned long sometimes_arm[] = {AT_SYSINFO_EHDR, AT_HWCAP2, AT_RSEQ_FEATURE_SIZE, AT_RSEQ_ALIGN, 0};
const char *const plat_arm[] = {"v4l", "v5l", "v5tl", "v6l", "v7l", "v8l", nullptr};

const unsigned long always_s390x[] = {AT_PLATFORM, 0};
const unsigned long sometimes_s390x[] = {AT_SYSINFO_EHDR, AT_RSEQ_FEATURE_SIZE, AT_RSEQ_ALIGN, 0};
const char *const plat_s390x[] = {"z10", "z196", "zEC12", "z13", "z14", "z15", "z16", nullptr};

// The two AT_IGNOREPPC and the cache block sizes come first, for glibc.
const unsigned long always_ppc64[] = {AT_IGNOREPPC, AT_DCACHEBSIZE, AT_ICACHEBSIZE, AT_UCACHEBSIZE,
	AT_L1I_CACHESIZE, AT_L1I_CACHEGEOMETRY, AT_L1D_CACHESIZE, AT_L1D_CACHEGEOMETRY, AT_L2_CACHESIZE,
	AT_L2_CACHEGEOMETRY, AT_L3_CACHESIZE, AT_L3_CACHEGEOMETRY, 0};
const unsigned long sometimes_ppc64[] = {AT_SYSINFO_EHDR, AT_MINSIGSTKSZ, AT_HWCAP2, AT_PLATFORM,
	AT_BASE_PLATFORM, AT_RSEQ_FEATURE_SIZE, AT_RSEQ_ALIGN, 0};
const char *const plat_ppc64[] = {"ppc970", "power5", "power5+", "power6", "power6x", "power7", "power7+",
	"power8", "power9", "power10", "ppc-cell-be", "pa6t", "ppce5500", "ppce6500", nullptr};

// A 32-bit program gets the cache geometry only from a 64-bit kernel.
const unsigned long always_powerpc[] = {AT_IGNOREPPC, AT_DCACHEBSIZE, AT_ICACHEBSIZE, AT_UCACHEBSIZE, 0};
const unsigned long sometimes_powerpc[] = {AT_L1I_CACHESIZE, AT_L1I_CACHEGEOMETRY, AT_L1D_CACHESIZE,
	AT_L1D_CACHEGEOMETRY, AT_L2_CACHESIZE, AT_L2_CACHEGEOMETRY, AT_L3_CACHESIZE, AT_L3_CACHEGEOMETRY,
	AT_SYSINFO_EHDR, AT_MINSIGSTKSZ, AT_HWCAP2, AT_PLATFORM, AT_BASE_PLATFORM, AT_RSEQ_FEATURE_SIZE,
	AT_RSEQ_ALIGN, 0};
const char *const plat_powerpc[] = {
	"ppc405", "ppc440", "ppc440gp", "ppc470", "ppc823", "ppc8540", "ppc8548", "powerpc",
	"ppce500mc", "ppce5500", "ppce6500", "ppc603", "ppc604", "ppc7400", "ppc7450", "ppc750",
	"ppc970", "power5", "power5+", "power6", "power6x", "power7", "power7+", "power8", "power9",
	"power10", "ppc-cell-be", "pa6t", nullptr};

// No platform string; with an MMU, ARCH_DLINFO hands the vDSO with no
// condition, and the cache description; 6.12's hands AT_MINSIGSTKSZ too,
// where signal_minsigstksz is set (AT_IGNORE in its place otherwise), 6.1's not.
const unsigned long always_riscv64[] = {AT_SYSINFO_EHDR, 0};
const unsigned long sometimes_riscv64[] = {AT_L1I_CACHESIZE, AT_L1I_CACHEGEOMETRY, AT_L1D_CACHESIZE,
	AT_L1D_CACHEGEOMETRY, AT_L2_CACHESIZE, AT_L2_CACHEGEOMETRY, AT_L3_CACHESIZE, AT_L3_CACHEGEOMETRY,
	AT_RSEQ_FEATURE_SIZE, AT_RSEQ_ALIGN, AT_MINSIGSTKSZ, 0};

// AT_PLATFORM is "mips" unless the CPU has a name of its own; AT_BASE_PLATFORM
// is the ISA level, none for MIPS I.
const unsigned long always_mips[] = {AT_PLATFORM, 0};
const unsigned long sometimes_mips[] = {AT_SYSINFO_EHDR, AT_BASE_PLATFORM, AT_RSEQ_FEATURE_SIZE, AT_RSEQ_ALIGN, 0};
const char *const plat_mips32[] = {"mips", "loongson2e", "loongson2f", "loongson3a", "loongson3b", "gs264e",
	"bmips32", "bmips3300", "bmips4350", "bmips4380", "bmips5000", "octeon", "octeon2", "octeon3", nullptr};
const char *const base_mips32[] = {"mips2", "mips3", "mips4", "mips5", "mips32", "mips32r2", "mips32r5",
	"mips32r6", "mips64", "mips64r2", "mips64r5", "mips64r6", nullptr};
const char *const plat_mips64[] = {"mips", "loongson2e", "loongson2f", "loongson3a", "loongson3b", "gs264e",
	"octeon", "octeon2", "octeon3", nullptr};
const char *const base_mips64[] = {"mips3", "mips4", "mips5", "mips64", "mips64r2", "mips64r5", "mips64r6", nullptr};

const unsigned long always_sparc64[] = {AT_ADI_BLKSZ, AT_ADI_NBITS, AT_ADI_UEONADI, 0};
const unsigned long sometimes_sparc64[] = {AT_SYSINFO_EHDR, 0};

const unsigned long always_hppa[] = {AT_PLATFORM, 0};
const unsigned long sometimes_hppa[] = {AT_SYSINFO_EHDR, 0};
const char *const plat_hppa[] = {"PARISC", nullptr};

const unsigned long always_m68k[] = {0};
const unsigned long sometimes_m68k[] = {0};

const unsigned long always_alpha[] = {AT_L1I_CACHESHAPE, AT_L1D_CACHESHAPE, AT_L2_CACHESHAPE, AT_L3_CACHESHAPE,
	AT_PLATFORM, 0};
const unsigned long sometimes_alpha[] = {0};
const char *const plat_alpha[] = {"ev4", "ev5", "ev56", "ev6", "ev67", nullptr};

constexpr unsigned long pg(unsigned k)
{
	return 1ul << k;
}

const Arch arches[] = {
	{.name = "i386", .machine = EM_386, .word = 4, .always = always_i386, .sometimes = sometimes_i386,
	 .platforms = plat_i386, .base_platforms = nullptr, .pages = pg(12), .clktck = 100,
	 .vdso = true, .vdso_gettime = "__vdso_clock_gettime", .vdso_version = "LINUX_2.6",
	 .vdso_syscall = "__kernel_vsyscall", .hwcap = hw_x86, .hwcap2 = hw2_x86},
	{.name = "x86_64", .machine = EM_X86_64, .word = 8, .always = always_x86_64, .sometimes = sometimes_x86_64,
	 .platforms = plat_x86_64, .base_platforms = nullptr, .pages = pg(12), .clktck = 100,
	 .vdso = true, .vdso_gettime = "__vdso_clock_gettime", .vdso_version = "LINUX_2.6",
	 .hwcap = hw_x86, .hwcap2 = hw2_x86, .hwcap2_fsgsbase = 1},
	{.name = "aarch64", .machine = EM_AARCH64, .word = 8, .always = always_aarch64,
	 .sometimes = sometimes_aarch64, .platforms = plat_aarch64, .base_platforms = nullptr,
	 .pages = pg(12) | pg(14) | pg(16), .clktck = 100,
	 .vdso = true, .vdso_gettime = "__kernel_clock_gettime", .vdso_version = "LINUX_2.6.39",
	 .hwcap = hw_arm64, .hwcap2 = hw2_arm64},
	{.name = "arm", .machine = EM_ARM, .word = 4, .always = always_arm, .sometimes = sometimes_arm,
	 .platforms = plat_arm, .base_platforms = nullptr, .pages = pg(12) | pg(14) | pg(16), .clktck = 100,
	 .vdso = true, .vdso_gettime = "__vdso_clock_gettime", .vdso_version = "LINUX_2.6",
	 .hwcap = hw_arm, .hwcap2 = hw2_arm},
	{.name = "s390x", .machine = EM_S390, .word = 8, .always = always_s390x, .sometimes = sometimes_s390x,
	 .platforms = plat_s390x, .base_platforms = nullptr, .pages = pg(12), .clktck = 100,
	 .vdso = true, .vdso_gettime = "__kernel_clock_gettime", .vdso_version = "LINUX_2.6.29",
	 .hwcap = hw_s390, .hash_entry = 8},
	{.name = "ppc64", .machine = EM_PPC64, .word = 8, .always = always_ppc64, .sometimes = sometimes_ppc64,
	 .platforms = plat_ppc64, .base_platforms = plat_ppc64, .pages = pg(12) | pg(16), .clktck = 100,
	 .vdso = true, .vdso_gettime = "__kernel_clock_gettime", .vdso_version = "LINUX_2.6.15",
	 .hwcap = hw_ppc, .hwcap2 = hw2_ppc},
	{.name = "powerpc", .machine = EM_PPC, .word = 4, .always = always_powerpc, .sometimes = sometimes_powerpc,
	 .platforms = plat_powerpc, .base_platforms = plat_powerpc, .pages = pg(12) | pg(14) | pg(16) | pg(18),
	 .clktck = 100, .vdso = true, .vdso_gettime = "__kernel_clock_gettime", .vdso_version = "LINUX_2.6.15",
	 .hwcap = hw_ppc, .hwcap2 = hw2_ppc},
	{.name = "riscv64", .machine = EM_RISCV, .word = 8, .always = always_riscv64,
	 .sometimes = sometimes_riscv64, .platforms = nullptr, .base_platforms = nullptr, .pages = pg(12),
	 .clktck = 100, .vdso = true, .vdso_gettime = "__vdso_clock_gettime", .vdso_version = "LINUX_4.15",
	 .hwcap = hw_riscv},
	{.name = "mips", .machine = EM_MIPS, .word = 4, .always = always_mips, .sometimes = sometimes_mips,
	 .platforms = plat_mips32, .base_platforms = base_mips32,
	 .pages = pg(12) | pg(13) | pg(14) | pg(15) | pg(16), .clktck = 100,
	 .vdso = true, .vdso_gettime = "__vdso_clock_gettime", .vdso_version = "LINUX_2.6", .gettime_optional = true,
	 .hwcap = hw_mips},
	{.name = "mips64", .machine = EM_MIPS, .word = 8, .always = always_mips, .sometimes = sometimes_mips,
	 .platforms = plat_mips64, .base_platforms = base_mips64,
	 .pages = pg(12) | pg(13) | pg(14) | pg(15) | pg(16), .clktck = 100,
	 .vdso = true, .vdso_gettime = "__vdso_clock_gettime", .vdso_version = "LINUX_2.6", .gettime_optional = true,
	 .hwcap = hw_mips},
	{.name = "sparc64", .machine = EM_SPARCV9, .word = 8, .always = always_sparc64,
	 .sometimes = sometimes_sparc64, .platforms = nullptr, .base_platforms = nullptr, .pages = pg(13),
	 .clktck = 100, .vdso = true, .vdso_gettime = "__vdso_clock_gettime", .vdso_version = "LINUX_2.6",
	 .hwcap = hw_sparc},
	// Its vDSO holds the signal return trampolines alone, and AT_HWCAP is 0.
	{.name = "hppa", .machine = EM_PARISC, .word = 4, .always = always_hppa, .sometimes = sometimes_hppa,
	 .platforms = plat_hppa, .base_platforms = nullptr, .pages = pg(12), .clktck = 100,
	 .vdso = true, .hwcap_zero = true},
	{.name = "m68k", .machine = EM_68K, .word = 4, .always = always_m68k, .sometimes = sometimes_m68k,
	 .platforms = nullptr, .base_platforms = nullptr, .pages = pg(12) | pg(13), .clktck = 100,
	 .hwcap_zero = true},
	{.name = "alpha", .machine = EM_ALPHA, .word = 8, .always = always_alpha, .sometimes = sometimes_alpha,
	 .platforms = plat_alpha, .base_platforms = nullptr, .pages = pg(13), .clktck = 1024,
	 .hwcap = hw_alpha, .hash_entry = 8},
};

} // namespace

const Arch *arch_of(unsigned machine, unsigned word)
{
	for (const Arch &a : arches)
		if (a.machine == machine && a.word == word)
			return &a;
	return nullptr;
}
