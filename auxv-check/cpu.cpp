// The witnesses: each capability bit asked of the CPU, one section per architecture.
#include "cpu.hpp"

#include "memory.hpp"

#include <signal.h>
#if defined(__riscv)
#include <sys/prctl.h>
#endif

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace cpu {
namespace {

// A probe, run by guarded(): 0 if it ran, the signal it raised, or -1.
[[maybe_unused]] int trial(void (*fn)())
{
	return guarded([](void *probe) { (*static_cast<void (**)()>(probe))(); }, &fn);
}

[[maybe_unused]] __attribute__((format(printf, 3, 4))) Answer answer(Has has, Answer &a, const char *format, ...)
{
	va_list ap;
	va_start(ap, format);
	vsnprintf(a.why, sizeof a.why, format, ap);
	va_end(ap);
	a.has = has;
	return a;
}

// What a tried instruction says: SIGILL is the CPU's (or the kernel's) no;
// any other outcome but running tells nothing.
[[maybe_unused]] Answer tried(void (*fn)(), const char *insn)
{
	Answer a;
	const int sig = trial(fn);
	if (sig == 0)
		return answer(Has::yes, a, "%s runs", insn);
	if (sig == SIGILL)
		return answer(Has::no, a, "%s raises SIGILL", insn);
	if (sig < 0)
		return answer(Has::untold, a, "%s cannot be tried: no handler for SIGILL", insn);
	return answer(Has::untold, a, "%s raises %s", insn, sig == SIGSEGV ? "SIGSEGV" : "SIGBUS");
}

// ---- aarch64 ----
#if defined(__aarch64__)

// The ID registers Linux lets user space read (arch/arm64/kernel/cpufeature.c,
// emulate_mrs()), with only the fields it shows: those it derives the bits from.
enum Reg { PFR0, PFR1, ZFR0, SMFR0, ISAR0, ISAR1, ISAR2, MMFR0, MMFR1, MMFR2, NREGS };
const char *const reg_names[NREGS] = {"ID_AA64PFR0_EL1", "ID_AA64PFR1_EL1", "ID_AA64ZFR0_EL1",
	"ID_AA64SMFR0_EL1", "ID_AA64ISAR0_EL1", "ID_AA64ISAR1_EL1", "ID_AA64ISAR2_EL1", "ID_AA64MMFR0_EL1",
	"ID_AA64MMFR1_EL1", "ID_AA64MMFR2_EL1"};
uint64_t regs[NREGS];
int reg_sig[NREGS];  // what reading each raised
bool regs_read;

#define READ_ID(reg, encoding) \
	void read_##reg() { __asm__ volatile("mrs %0, " encoding : "=r"(regs[reg])); }
READ_ID(PFR0, "S3_0_C0_C4_0")
READ_ID(PFR1, "S3_0_C0_C4_1")
READ_ID(ZFR0, "S3_0_C0_C4_4")
READ_ID(SMFR0, "S3_0_C0_C4_5")
READ_ID(ISAR0, "S3_0_C0_C6_0")
READ_ID(ISAR1, "S3_0_C0_C6_1")
READ_ID(ISAR2, "S3_0_C0_C6_2")
READ_ID(MMFR0, "S3_0_C0_C7_0")
READ_ID(MMFR1, "S3_0_C0_C7_1")
READ_ID(MMFR2, "S3_0_C0_C7_2")
#undef READ_ID

void (*const readers[NREGS])() = {read_PFR0, read_PFR1, read_ZFR0, read_SMFR0, read_ISAR0, read_ISAR1,
	read_ISAR2, read_MMFR0, read_MMFR1, read_MMFR2};

void read_regs()
{
	if (regs_read)
		return;
	for (int r = 0; r < NREGS; r++)
		reg_sig[r] = trial(readers[r]);
	regs_read = true;
}

// A bit is set when the field, signed or not, is at least `min`: the table
// arm64_elf_hwcaps[] in arch/arm64/kernel/cpufeature.c (Linux 6.1).
struct Rule {
	unsigned char type, bit, reg, shift, width;
	bool is_signed;
	unsigned char min;
	const char *field;
};

const Rule rules[] = {
	{16, 0, PFR0, 16, 4, true, 0, "FP"},          {16, 1, PFR0, 20, 4, true, 0, "AdvSIMD"},
	{16, 3, ISAR0, 4, 4, false, 1, "AES"},        {16, 4, ISAR0, 4, 4, false, 2, "AES"},
	{16, 5, ISAR0, 8, 4, false, 1, "SHA1"},       {16, 6, ISAR0, 12, 4, false, 1, "SHA2"},
	{16, 7, ISAR0, 16, 4, false, 1, "CRC32"},     {16, 8, ISAR0, 20, 4, false, 2, "Atomic"},
	{16, 9, PFR0, 16, 4, true, 1, "FP"},          {16, 10, PFR0, 20, 4, true, 1, "AdvSIMD"},
	{16, 12, ISAR0, 28, 4, false, 1, "RDM"},      {16, 13, ISAR1, 12, 4, false, 1, "JSCVT"},
	{16, 14, ISAR1, 16, 4, false, 1, "FCMA"},     {16, 15, ISAR1, 20, 4, false, 1, "LRCPC"},
	{16, 16, ISAR1, 0, 4, false, 1, "DPB"},       {16, 17, ISAR0, 32, 4, false, 1, "SHA3"},
	{16, 18, ISAR0, 36, 4, false, 1, "SM3"},      {16, 19, ISAR0, 40, 4, false, 1, "SM4"},
	{16, 20, ISAR0, 44, 4, false, 1, "DP"},       {16, 21, ISAR0, 12, 4, false, 2, "SHA2"},
	{16, 22, PFR0, 32, 4, false, 1, "SVE"},       {16, 23, ISAR0, 48, 4, false, 1, "FHM"},
	{16, 24, PFR0, 48, 4, false, 1, "DIT"},       {16, 25, MMFR2, 32, 4, false, 1, "AT"},
	{16, 26, ISAR1, 20, 4, false, 2, "LRCPC"},    {16, 27, ISAR0, 52, 4, false, 1, "TS"},
	{16, 28, PFR1, 4, 4, false, 2, "SSBS"},       {16, 29, ISAR1, 36, 4, false, 1, "SB"},
	{26, 0, ISAR1, 0, 4, false, 2, "DPB"},        {26, 1, ZFR0, 0, 4, false, 1, "SVEver"},
	{26, 2, ZFR0, 4, 4, false, 1, "AES"},         {26, 3, ZFR0, 4, 4, false, 2, "AES"},
	{26, 4, ZFR0, 16, 4, false, 1, "BitPerm"},    {26, 5, ZFR0, 32, 4, false, 1, "SHA3"},
	{26, 6, ZFR0, 40, 4, false, 1, "SM4"},        {26, 7, ISAR0, 52, 4, false, 2, "TS"},
	{26, 8, ISAR1, 32, 4, false, 1, "FRINTTS"},   {26, 9, ZFR0, 44, 4, false, 1, "I8MM"},
	{26, 10, ZFR0, 52, 4, false, 1, "F32MM"},     {26, 11, ZFR0, 56, 4, false, 1, "F64MM"},
	{26, 12, ZFR0, 20, 4, false, 1, "BF16"},      {26, 13, ISAR1, 52, 4, false, 1, "I8MM"},
	{26, 14, ISAR1, 44, 4, false, 1, "BF16"},     {26, 15, ISAR1, 48, 4, false, 1, "DGH"},
	{26, 16, ISAR0, 60, 4, false, 1, "RNDR"},     {26, 17, PFR1, 0, 4, false, 1, "BT"},
	{26, 18, PFR1, 8, 4, false, 2, "MTE"},        {26, 19, MMFR0, 60, 4, false, 1, "ECV"},
	{26, 20, MMFR1, 44, 4, false, 1, "AFP"},      {26, 21, ISAR2, 4, 4, false, 1, "RPRES"},
	{26, 22, PFR1, 8, 4, false, 3, "MTE"},        {26, 23, PFR1, 24, 4, false, 1, "SME"},
	{26, 24, SMFR0, 52, 4, false, 15, "I16I64"},  {26, 25, SMFR0, 48, 1, false, 1, "F64F64"},
	{26, 26, SMFR0, 36, 4, false, 15, "I8I32"},   {26, 27, SMFR0, 35, 1, false, 1, "F16F32"},
	{26, 28, SMFR0, 34, 1, false, 1, "B16F32"},   {26, 29, SMFR0, 32, 1, false, 1, "F32F32"},
	{26, 30, SMFR0, 63, 1, false, 1, "FA64"},     {26, 31, ISAR2, 0, 4, false, 2, "WFxT"},
	{26, 32, ISAR1, 44, 4, false, 2, "BF16"},     {26, 33, ZFR0, 20, 4, false, 2, "BF16"},
	// paca and pacg: any one of three fields (ptr_auth_hwcap_*_matches[]).
	{16, 30, ISAR1, 4, 4, false, 1, "APA"},       {16, 30, ISAR2, 12, 4, false, 1, "APA3"},
	{16, 30, ISAR1, 8, 4, false, 1, "API"},       {16, 31, ISAR1, 24, 4, false, 1, "GPA"},
	{16, 31, ISAR2, 8, 4, false, 1, "GPA3"},      {16, 31, ISAR1, 28, 4, false, 1, "GPI"},
};

long field(const Rule &r)
{
	const uint64_t mask = (1ull << r.width) - 1;
	const uint64_t v = regs[r.reg] >> r.shift & mask;
	if (r.is_signed && (v >> (r.width - 1)) != 0)
		return static_cast<long>(v) - static_cast<long>(mask) - 1;
	return static_cast<long>(v);
}

// Without the registers, a few instructions: their encodings, as the
// assembler's baseline may not know them.
void try_fp() { __asm__ volatile(".inst 0x9e6703e0" ::: "v0"); }     // fmov d0, xzr
void try_asimd() { __asm__ volatile(".inst 0x6f00e400" ::: "v0"); }  // movi v0.2d, #0
void try_aes() { __asm__ volatile(".inst 0x4e284800" ::: "v0"); }    // aese v0.16b, v0.16b
void try_pmull() { __asm__ volatile(".inst 0x0ee0e000" ::: "v0"); }  // pmull v0.1q, v0.1d, v0.1d
void try_sha1() { __asm__ volatile(".inst 0x5e280800" ::: "v0"); }   // sha1h s0, s0
void try_sha2() { __asm__ volatile(".inst 0x5e282800" ::: "v0"); }   // sha256su0 v0.4s, v0.4s
void try_crc32() { __asm__ volatile(".inst 0x1ac04800" ::: "x0"); }  // crc32w w0, w0, w0
uint32_t atomic_word;
void try_atomics()
{
	register uint32_t *const p __asm__("x1") = &atomic_word;
	__asm__ volatile(".inst 0xb8200020" ::"r"(p) : "x0", "memory");  // ldadd w0, w0, [x1]
}

struct Insn {
	unsigned bit;
	void (*fn)();
	const char *name;
};
const Insn insns[] = {{0, try_fp, "fmov"}, {1, try_asimd, "movi"}, {3, try_aes, "aese"}, {4, try_pmull, "pmull"},
	{5, try_sha1, "sha1h"}, {6, try_sha2, "sha256su0"}, {7, try_crc32, "crc32w"}, {8, try_atomics, "ldadd"}};

Answer ask(unsigned long type, unsigned bit, bool)
{
	Answer a;
	read_regs();
	if (type == 16 && bit == 11) {
		if (reg_sig[ISAR0] == 0)
			return answer(Has::yes, a, "mrs of %s runs", reg_names[ISAR0]);
		if (reg_sig[ISAR0] == SIGILL)
			return answer(Has::no, a, "mrs of %s raises SIGILL", reg_names[ISAR0]);
		return answer(Has::untold, a, "mrs of %s cannot be tried", reg_names[ISAR0]);
	}
	if (type == 16 && bit == 2)
		return answer(Has::untold, a, "the timer's event stream shows in no register");
	if (reg_sig[ISAR0] != 0) {
		for (const Insn &i : insns)
			if (type == 16 && i.bit == bit)
				return tried(i.fn, i.name);
		return a;
	}
	bool any = false, untold = false;
	char seen[96] = "";
	for (const Rule &r : rules) {
		if (r.type != type || r.bit != bit)
			continue;
		if (reg_sig[r.reg] != 0) {
			untold = true;
			snprintf(seen, sizeof seen, "mrs of %s raises %s", reg_names[r.reg],
			         reg_sig[r.reg] == SIGILL ? "SIGILL" : "a signal");
			continue;
		}
		const long v = field(r);
		const size_t len = strlen(seen);
		snprintf(seen + len, sizeof seen - len, "%s%s.%s is %ld", len ? ", " : "", reg_names[r.reg], r.field, v);
		any |= v >= static_cast<long>(r.min);
	}
	if (seen[0] == '\0')
		return a;
	if (any)
		return answer(Has::yes, a, "%s", seen);
	return answer(untold ? Has::untold : Has::no, a, "%s", seen);
}

Method how(unsigned long)
{
	read_regs();
	if (reg_sig[ISAR0] == 0)
		return {true, "the ID registers, read with mrs, as arch/arm64/kernel/cpufeature.c derives the bits"};
	return {true, "instructions tried, as mrs of the ID registers raises SIGILL"};
}

// ---- 32-bit ARM ----
#elif defined(__arm__)

// Each probe a function of its own, in ARM state but one in Thumb state, as
// the encodings: the baseline assembler may not know the instructions.
extern "C" void arm_vfp(), arm_vfpv3(), arm_vfpd32(), arm_vfpv4(), arm_neon(), arm_idiva(), arm_idivt(),
	arm_tls(), arm_crc32(), arm_aes(), arm_pmull(), arm_sha1(), arm_sha2(), arm_edsp(), arm_half(),
	arm_fast_mult(), arm_swp(), arm_thumb();

#define ARM_PROBE(name, word) \
	".type " #name ", %function\n" #name ":\n\t.inst " #word "\n\tbx lr\n"
__asm__(".pushsection .text\n.balign 4\n.arm\n"
	ARM_PROBE(arm_vfp, 0xeef10a10)      // vmrs r0, fpscr
	ARM_PROBE(arm_vfpv3, 0xeeb70a00)    // vmov.f32 s0, #1.0
	ARM_PROBE(arm_vfpd32, 0xeef00b60)   // vmov.f64 d16, d16
	ARM_PROBE(arm_vfpv4, 0xeea00b00)    // vfma.f64 d0, d0, d0
	ARM_PROBE(arm_neon, 0xf2200800)     // vadd.i32 d0, d0, d0
	ARM_PROBE(arm_idiva, 0xe710f010)    // sdiv r0, r0, r0
	ARM_PROBE(arm_tls, 0xee1d0f70)      // mrc p15, 0, r0, c13, c0, 3: TPIDRURO
	ARM_PROBE(arm_crc32, 0xe1400040)    // crc32w r0, r0, r0
	ARM_PROBE(arm_aes, 0xf3b00300)      // aese.8 q0, q0
	ARM_PROBE(arm_pmull, 0xf2a00e00)    // vmull.p64 q0, d0, d0
	ARM_PROBE(arm_sha1, 0xf3b902c0)     // sha1h.32 q0, q0
	ARM_PROBE(arm_sha2, 0xf3000c40)     // sha256h.32 q0, q0, q0
	ARM_PROBE(arm_edsp, 0xe1000050)     // qadd r0, r0, r0
	ARM_PROBE(arm_half, 0xe1dd00b0)     // ldrh r0, [sp]
	ARM_PROBE(arm_fast_mult, 0xe0810090)  // umull r0, r1, r0, r0
	// On a word of its own below the caller's frame.
	".type arm_swp, %function\narm_swp:\n\tsub sp, sp, #8\n\t.inst 0xe10d0090\n\tadd sp, sp, #8\n\tbx lr\n"  // swp r0, r0, [sp]
	".thumb\n.type arm_thumb, %function\n.thumb_func\narm_thumb:\n\t.inst.n 0x4770\n"  // bx lr
	".thumb\n.type arm_idivt, %function\n.thumb_func\narm_idivt:\n\t.inst.w 0xfb90f0f0\n\tbx lr\n"  // sdiv r0, r0, r0
	".popsection\n");
#undef ARM_PROBE

struct Insn {
	unsigned long type;
	unsigned bit;
	void (*fn)();
	const char *name;
};
// The bits of arch/arm/include/uapi/asm/hwcap.h.
const Insn insns[] = {
	{16, 0, arm_swp, "swp"},         {16, 1, arm_half, "ldrh"},          {16, 2, arm_thumb, "a Thumb bx lr"},
	{16, 4, arm_fast_mult, "umull"}, {16, 7, arm_edsp, "qadd"},
	{16, 6, arm_vfp, "vmrs fpscr"},   {16, 12, arm_neon, "vadd.i32"},     {16, 13, arm_vfpv3, "vmov.f32 #1.0"},
	{16, 14, arm_vfpv3, "vmov.f32 #1.0"}, {16, 15, arm_tls, "mrc TPIDRURO"}, {16, 16, arm_vfpv4, "vfma.f64"},
	{16, 17, arm_idiva, "sdiv (ARM)"}, {16, 18, arm_idivt, "sdiv (Thumb)"}, {16, 19, arm_vfpd32, "vmov.f64 d16"},
	{26, 0, arm_aes, "aese.8"},      {26, 1, arm_pmull, "vmull.p64"},    {26, 2, arm_sha1, "sha1h.32"},
	{26, 3, arm_sha2, "sha256h.32"},  {26, 4, arm_crc32, "crc32w"},
};

// Tried only where claimed: an ARMv5 core runs a Thumb-2 word as a branch.
Answer ask(unsigned long type, unsigned bit, bool claimed)
{
	Answer a;
	if (!claimed)
		return a;
	for (const Insn &i : insns)
		if (i.type == type && i.bit == bit)
			return tried(i.fn, i.name);
	if (type == 16 && bit == 20)
		return answer(Has::untold, a, "LPAE is the kernel's page tables, which no user instruction sees");
	if (type == 16 && bit == 21)
		return answer(Has::untold, a, "the timer's event stream shows in no instruction");
	return a;
}

Method how(unsigned long)
{
	return {true, "each claimed extension's instruction tried, SIGILL caught"};
}

// ---- RISC-V ----
#elif defined(__riscv)

void try_f() { __asm__ volatile("fmv.w.x ft0, zero" ::: "ft0"); }
void try_d() { __asm__ volatile("fmv.d.x ft0, zero" ::: "ft0"); }
void try_c() { __asm__ volatile(".option push\n\t.option rvc\n\tc.nop\n\t.option pop"); }
void try_v() { __asm__ volatile(".4byte 0x0c0072d7" ::: "t0"); }  // vsetvli t0, zero, e8, m1, ta, ma
void try_m() { __asm__ volatile("mul t0, t0, t0" ::: "t0"); }
int atomic_word;
void try_a() { __asm__ volatile("amoadd.w zero, zero, %0" : "+A"(atomic_word)); }

struct Insn {
	unsigned bit;  // the letter's place in the alphabet
	void (*fn)();
	const char *name;
};
const Insn insns[] = {{'a' - 'a', try_a, "amoadd.w"}, {'c' - 'a', try_c, "c.nop"}, {'d' - 'a', try_d, "fmv.d.x"},
	{'f' - 'a', try_f, "fmv.w.x"}, {'m' - 'a', try_m, "mul"}, {'v' - 'a', try_v, "vsetvli"}};

Answer ask(unsigned long type, unsigned bit, bool)
{
	Answer a;
	if (type != 16)
		return a;
	if (bit == 'i' - 'a')
		return answer(Has::yes, a, "the base integer set: this program runs");
	for (const Insn &i : insns) {
		if (i.bit != bit)
			continue;
		a = tried(i.fn, i.name);
		// Linux can turn the vector unit off for a process on a CPU that has it
		// (PR_RISCV_V_GET_CONTROL, 70; Documentation/riscv/vector.rst).
		const long control = bit == 'v' - 'a' && a.has == Has::no ? prctl(70, 0, 0, 0, 0) : -1;
		if (control >= 0 && (control & 3) == 1)
			return answer(Has::untold, a, "vsetvli raises SIGILL, as vectors are turned off for this process");
		return a;
	}
	return a;
}

Method how(unsigned long type)
{
	if (type != 16)
		return {false, nullptr};
	return {true, "each letter's instruction tried, SIGILL caught, as arch/riscv/kernel/cpufeature.c hands the letters"};
}

// ---- s390x ----
#elif defined(__s390x__)

uint64_t facilities[4];
int stfle_sig = 1;

void store_facilities()
{
	register unsigned long count __asm__("0") = sizeof facilities / 8 - 1;
	__asm__ volatile("stfle %0" : "=Q"(facilities), "+d"(count) : : "cc");
}

bool facility(unsigned n)
{
	return n < 64 * sizeof facilities / 8 && (facilities[n / 64] >> (63 - n % 64) & 1);
}

// setup_hwcaps() in arch/s390/kernel/processor.c and the machine flags of
// detect_machine_facilities() in arch/s390/kernel/early.c (Linux 6.1): each
// bit and the facilities it needs; the vector bits need 129.
struct Rule {
	unsigned bit;
	unsigned short need[3];
};
const Rule rules[] = {
	// Set on every machine, esan3, zarch and eimm name facilities 0, 2 and 21,
	// which every machine Linux 6.1 runs on has.
	{0, {0}},        {1, {2}},        {5, {21}},
	{2, {7}},        {3, {17}},       {4, {19}},        {6, {42, 44}},    {7, {8}},         {8, {22, 30}},
	{10, {50, 73}},  {11, {129}},     {12, {129, 134}}, {13, {129, 135}}, {14, {133}},      {15, {129, 148}},
	{16, {129, 152}}, {17, {150}},    {18, {151}},      {19, {129, 192}}, {20, {165}},
};

Answer ask(unsigned long type, unsigned bit, bool)
{
	Answer a;
	if (type != 16)
		return a;
	// high_gprs: a 64-bit machine's registers, which every process here has.
	if (bit == 9)
		return answer(Has::yes, a, "Linux sets it on every machine it runs on");
	if (stfle_sig == 1)
		stfle_sig = trial(store_facilities);
	for (const Rule &r : rules) {
		if (r.bit != bit)
			continue;
		if (stfle_sig != 0)
			return answer(bit == 2 && stfle_sig == SIGILL ? Has::no : Has::untold, a, "stfle raises %s",
			              stfle_sig == SIGILL ? "SIGILL" : "a signal");
		size_t len = 0;
		bool all = true;
		// Facility 0 comes first, if at all: a 0 after the first ends the list.
		for (const unsigned short n : r.need) {
			if (n == 0 && len > 0)
				break;
			all &= facility(n);
			len += snprintf(a.why + len, sizeof a.why - len, "%sfacility %u %s", len ? ", " : "", n,
			                facility(n) ? "on" : "off");
		}
		a.has = all ? Has::yes : Has::no;
		return a;
	}
	return a;
}

Method how(unsigned long type)
{
	if (type != 16)
		return {false, nullptr};
	return {true, "the facility list from stfle, as arch/s390/kernel/processor.c derives the bits"};
}

// ---- PowerPC ----
#elif defined(__powerpc__)

// Each in the ISA level that brought it; of the vector registers, only
// vpmsumd writes one.
#define PPC_PROBE(fn, machine, insn) \
	void fn() { __asm__ volatile(".machine push\n\t.machine " machine "\n\t" insn "\n\t.machine pop" ::: "r0", "cr0"); }
PPC_PROBE(try_fpu, "ppc", "fmr 0,0")
PPC_PROBE(try_altivec, "altivec", "vor 0,0,0")
PPC_PROBE(try_vsx, "power7", "xxlor 0,0,0")
PPC_PROBE(try_dfp, "power6", "dcmpu 0,0,0")
PPC_PROBE(try_2_05, "power6", "cmpb 0,0,0")
PPC_PROBE(try_2_06, "power7", "popcntw 0,0")
PPC_PROBE(try_2_07, "power8", "vmaxud 0,0,0")
PPC_PROBE(try_3_00, "power9", "cnttzw 0,0")
PPC_PROBE(try_ieee128, "power9", "xscmpuqp 0,0,0")
PPC_PROBE(try_3_1, "power10", "setbc 0,0")
PPC_PROBE(try_isel, "power7", "isel 0,0,0,0")
PPC_PROBE(try_64, "ppc64", "cntlzd 0,0")
PPC_PROBE(try_tar, "power8", "mfspr 0,815")
#undef PPC_PROBE
void try_crypto()
{
	__asm__ volatile(".machine push\n\t.machine power8\n\tvpmsumd 0,0,0\n\t.machine pop" ::: "v0");
}
void try_darn()
{
	unsigned long v;
	__asm__ volatile(".machine push\n\t.machine power9\n\tdarn %0,1\n\t.machine pop" : "=r"(v));
}

struct Insn {
	unsigned long type;
	unsigned bit;
	void (*fn)();
	const char *name;
};
// The bits of arch/powerpc/include/uapi/asm/cputable.h.
const Insn insns[] = {
	{16, 27, try_fpu, "fmr"},        {16, 28, try_altivec, "vor"},   {16, 7, try_vsx, "xxlor"},
	{16, 10, try_dfp, "dcmpu"},      {16, 12, try_2_05, "cmpb"},     {16, 8, try_2_06, "popcntw"},
	{16, 30, try_64, "cntlzd"},      {26, 31, try_2_07, "vmaxud"},   {26, 25, try_crypto, "vpmsumd"},
	{26, 23, try_3_00, "cnttzw"},    {26, 22, try_ieee128, "xscmpuqp"}, {26, 18, try_3_1, "setbc"},
	{26, 27, try_isel, "isel"},      {26, 21, try_darn, "darn"},     {26, 26, try_tar, "mfspr TAR"},
};

// Linux emulates mfpvr. Server CPUs by their raw PVR's version and the
// highest ISA level each has (arch/powerpc/kernel/cpu_specs_book3s_64.h); a
// kernel in a compatibility mode claims lower levels, never higher.
struct Cpu {
	unsigned version;
	const char *name;
	int level;  // 0: none of the levels below, 1: 2.05, 2: 2.06, 3: 2.07, 4: 3.00, 5: 3.1
};
const Cpu cpus[] = {
	{0x0039, "PPC970", 0}, {0x003c, "PPC970FX", 0}, {0x0044, "PPC970MP", 0}, {0x0045, "PPC970GX", 0},
	{0x003a, "POWER5", 0}, {0x003b, "POWER5+", 0},  {0x003e, "POWER6", 1},   {0x003f, "POWER7", 2},
	{0x004a, "POWER7+", 2}, {0x004b, "POWER8E", 3}, {0x004c, "POWER8NVL", 3}, {0x004d, "POWER8", 3},
	{0x004e, "POWER9", 4}, {0x0080, "POWER10", 5},
};
struct Level {
	unsigned long type;
	unsigned bit;
	int level;
	const char *isa;
};
const Level levels[] = {{16, 12, 1, "2.05"}, {16, 8, 2, "2.06"}, {26, 31, 3, "2.07"}, {26, 23, 4, "3.00"},
	{26, 18, 5, "3.1"}};

unsigned long pvr;
int pvr_sig = 1;
void read_pvr()
{
	__asm__ volatile("mfpvr %0" : "=r"(pvr));
}

const Cpu *server()
{
	if (pvr_sig == 1)
		pvr_sig = trial(read_pvr);
	for (const Cpu &c : cpus)
		if (pvr_sig == 0 && c.version == (pvr >> 16 & 0xffff))
			return &c;
	return nullptr;
}

// An unclaimed bit is tried on a server CPU alone: on an embedded core the
// vector opcodes are SPE's, and run as something else.
Answer ask(unsigned long type, unsigned bit, bool claimed)
{
	Answer a;
	const Cpu *const cpu = server();
	if (!claimed && cpu == nullptr)
		return a;
	for (const Level &l : levels)
		if (cpu != nullptr && l.type == type && l.bit == bit && cpu->level < l.level)
			return answer(Has::no, a, "the PVR %#lx is a %s's, below ISA %s", pvr, cpu->name, l.isa);
	for (const Insn &i : insns)
		if (i.type == type && i.bit == bit)
			return tried(i.fn, i.name);
	return a;
}

Method how(unsigned long)
{
	return {true, "each feature's instruction tried, SIGILL caught, the ISA levels also against the PVR"};
}

// ---- Alpha ----
#elif defined(__alpha__)

// AT_HWCAP is ~amask(-1) (arch/alpha/include/asm/elf.h), and amask runs in user mode.
Answer ask(unsigned long type, unsigned bit, bool)
{
	Answer a;
	if (type != 16)
		return a;
	unsigned long left;
	__asm__("amask %1,%0" : "=r"(left) : "r"(~0ul));
	const bool has = !(left >> bit & 1);
	return answer(has ? Has::yes : Has::no, a, "amask %s it", has ? "clears" : "keeps");
}

Method how(unsigned long type)
{
	if (type != 16)
		return {false, nullptr};
	return {true, "amask, from which arch/alpha/include/asm/elf.h takes AT_HWCAP", true};
}

// ---- MIPS ----
#elif defined(__mips__)

Answer ask(unsigned long, unsigned, bool)
{
	return Answer{};
}

Method how(unsigned long)
{
	return {false, "MIPS shows user space no feature register, and its releases give one encoding different "
	               "instructions, so none is tried"};
}

// ---- SPARC ----
#elif defined(__sparc__)

// As the encodings: the assembler's baseline knows no VIS.
void try_popc() { __asm__ volatile(".word 0x83700000" ::: "g1"); }         // popc %g0, %g1
void try_vis() { __asm__ volatile(".word 0x81b00c00" ::: "f0", "f1"); }     // fzerod %f0
void try_vis2() { __asm__ volatile(".word 0x83b00320" ::: "g1"); }         // bmask %g0, %g0, %g1
void try_fmaf() { __asm__ volatile(".word 0x81b80040" ::: "f0", "f1"); }    // fmaddd %f0, %f0, %f0, %f0
void try_vis3() { __asm__ volatile(".word 0x83b00220" ::: "g1"); }         // addxc %g0, %g0, %g1

struct Insn {
	unsigned bit;
	void (*fn)();
	const char *name;
};
// The bits of arch/sparc/include/asm/elf_64.h.
const Insn insns[] = {{12, try_popc, "popc"}, {13, try_vis, "fzerod"}, {14, try_vis2, "bmask"},
	{16, try_fmaf, "fmaddd"}, {17, try_vis3, "addxc"}};

Answer ask(unsigned long type, unsigned bit, bool)
{
	Answer a;
	if (type != 16)
		return a;
	// flush, stbar, swap, muldiv and v9: sparc64_elf_hwcap's first value
	// (arch/sparc/kernel/setup_64.c), on every machine.
	if (bit <= 4)
		return answer(Has::yes, a, "Linux sets it on every machine it runs on");
	for (const Insn &i : insns)
		if (i.bit == bit)
			return tried(i.fn, i.name);
	return a;
}

Method how(unsigned long type)
{
	if (type != 16)
		return {false, nullptr};
	return {true, "the instructions of popc and the VIS levels tried, SIGILL caught"};
}

#else

Answer ask(unsigned long, unsigned, bool)
{
	return Answer{};
}

Method how(unsigned long)
{
	return {false, nullptr};
}

#endif

} // namespace

Answer feature(unsigned long type, unsigned bit, bool claimed)
{
	return ask(type, bit, claimed);
}

Method method(unsigned long type)
{
	return how(type);
}

#if defined(__powerpc__)
namespace {
alignas(1024) unsigned char block[2048];
void zero_block()
{
	__asm__ volatile("dcbz 0,%0" : : "r"(block + 1024) : "memory");
}
} // namespace

size_t dcbz_block()
{
	memset(block, 0xff, sizeof block);
	if (trial(zero_block) != 0)
		return 0;
	size_t lo = 1024, hi = 1024;
	while (lo > 0 && block[lo - 1] == 0)
		lo--;
	while (hi < sizeof block && block[hi] == 0)
		hi++;
	return lo == 1024 ? hi - lo : 0;
}
#else
size_t dcbz_block()
{
	return 0;
}
#endif

} // namespace cpu
