// The witnesses of 64-bit ARM: each capability bit asked of the CPU.
#include "probe.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#if !defined(__aarch64__)
#error "this file holds the witnesses of 64-bit ARM alone"
#endif

namespace cpu {
namespace {

// The ID registers Linux lets user space read (arch/arm64/kernel/cpufeature.c,
// emulate_mrs()), with only the fields it shows: those it derives the bits from.
enum Reg { PFR0, PFR1, PFR2, ZFR0, SMFR0, FPFR0, ISAR0, ISAR1, ISAR2, ISAR3, MMFR0, MMFR1, MMFR2, MMFR3, NREGS };
// Indexed by Reg, so the order must match the enum, as must that of readers; a swap would make the
// messages name the wrong register.
const char *const reg_names[NREGS] = {"ID_AA64PFR0_EL1", "ID_AA64PFR1_EL1", "ID_AA64PFR2_EL1",
	"ID_AA64ZFR0_EL1", "ID_AA64SMFR0_EL1", "ID_AA64FPFR0_EL1", "ID_AA64ISAR0_EL1", "ID_AA64ISAR1_EL1",
	"ID_AA64ISAR2_EL1", "ID_AA64ISAR3_EL1", "ID_AA64MMFR0_EL1", "ID_AA64MMFR1_EL1", "ID_AA64MMFR2_EL1",
	"ID_AA64MMFR3_EL1"};
// An entry means something only when reg_sig for the same index is 0. A read that trapped leaves 0
// here, which would otherwise pass for an absent feature.
uint64_t regs[NREGS];
// 0 means the mrs ran. SIGILL and other values are told apart in feature(), since only SIGILL
// counts as the CPU or kernel refusing.
int reg_sig[NREGS];  // what reading each raised
bool regs_read;

// Makes one function without arguments per register, so that trial() can run each through a plain
// pointer. The name is pasted into the function and also picks the slot in regs; volatile keeps
// the read from being dropped or merged.
#define READ_ID(reg, encoding) \
	void read_##reg() { __asm__ volatile("mrs %0, " encoding : "=r"(regs[reg])); }
// The generic S3_op1_Cn_Cm_op2 spelling lets an assembler that has no name for a newer register
// still encode the read.
READ_ID(PFR0, "S3_0_C0_C4_0")
READ_ID(PFR1, "S3_0_C0_C4_1")
READ_ID(PFR2, "S3_0_C0_C4_2")
READ_ID(ZFR0, "S3_0_C0_C4_4")
READ_ID(SMFR0, "S3_0_C0_C4_5")
READ_ID(FPFR0, "S3_0_C0_C4_7")
READ_ID(ISAR0, "S3_0_C0_C6_0")
READ_ID(ISAR1, "S3_0_C0_C6_1")
READ_ID(ISAR2, "S3_0_C0_C6_2")
READ_ID(ISAR3, "S3_0_C0_C6_3")
READ_ID(MMFR0, "S3_0_C0_C7_0")
READ_ID(MMFR1, "S3_0_C0_C7_1")
READ_ID(MMFR2, "S3_0_C0_C7_2")
READ_ID(MMFR3, "S3_0_C0_C7_3")
#undef READ_ID

void (*const readers[NREGS])() = {read_PFR0, read_PFR1, read_PFR2, read_ZFR0, read_SMFR0, read_FPFR0,
	read_ISAR0, read_ISAR1, read_ISAR2, read_ISAR3, read_MMFR0, read_MMFR1, read_MMFR2, read_MMFR3};

// Fills regs and reg_sig once per process; feature() and method() both call it first, so either
// may be the first one used.
void read_regs()
{
	if (regs_read)
		return;
	// Each register has its own trial, so one that traps does not hide the values of the others.
	for (int r = 0; r < NREGS; r++)
		reg_sig[r] = trial(readers[r]);
	regs_read = true;
}

// A bit is set when the field, signed or not, is at least `min`: the table
// arm64_elf_hwcaps[] in arch/arm64/kernel/cpufeature.c (Linux 6.12). A
// kernel older than the bit reads the register it lives in as 0.
struct Rule {
	// Type is the auxv type, 16 or 26, and reg is an index into regs. Shift is the field's lowest
	// bit, and shift plus width must not pass 64.
	unsigned char type, bit, reg, shift, width;
	// Signed fields use all ones, -1, for "not there", so 0 already means present: that is why FP
	// and AdvSIMD can have a min of 0.
	bool is_signed;
	// Compared with at least, not equality, so a later, higher field value still sets the bits of
	// the lower levels.
	unsigned char min;
	const char *field;
};

// Several rows may share a field: an ISAR0 AES field of 1 sets only bit 3, while 2 sets bits 3 and
// 4. Rows with the same type and bit are alternatives, of which one is enough. Bits 2 and 11 of
// type 16 have no row, as feature() answers them itself.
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
	{26, 34, ISAR2, 52, 4, false, 1, "CSSC"},     {26, 35, ISAR2, 48, 4, false, 1, "RPRFM"},
	{26, 36, ZFR0, 0, 4, false, 2, "SVEver"},     {26, 37, SMFR0, 56, 4, false, 1, "SMEver"},
	{26, 38, SMFR0, 56, 4, false, 2, "SMEver"},   {26, 39, SMFR0, 44, 4, false, 5, "I16I32"},
	{26, 40, SMFR0, 33, 1, false, 1, "BI32I32"},  {26, 41, SMFR0, 43, 1, false, 1, "B16B16"},
	{26, 42, SMFR0, 42, 1, false, 1, "F16F16"},   {26, 43, ISAR2, 16, 4, false, 1, "MOPS"},
	{26, 44, ISAR2, 20, 4, false, 1, "BC"},       {26, 45, ZFR0, 24, 4, false, 1, "B16B16"},
	{26, 46, ISAR1, 20, 4, false, 3, "LRCPC"},    {26, 47, ISAR0, 20, 4, false, 3, "Atomic"},
	{26, 48, PFR2, 32, 4, false, 1, "FPMR"},      {26, 49, ISAR2, 56, 4, false, 1, "LUT"},
	{26, 50, ISAR3, 4, 4, false, 1, "FAMINMAX"},  {26, 51, FPFR0, 31, 1, false, 1, "F8CVT"},
	{26, 52, FPFR0, 30, 1, false, 1, "F8FMA"},    {26, 53, FPFR0, 29, 1, false, 1, "F8DP4"},
	{26, 54, FPFR0, 28, 1, false, 1, "F8DP2"},    {26, 55, FPFR0, 1, 1, false, 1, "F8E4M3"},
	{26, 56, FPFR0, 0, 1, false, 1, "F8E5M2"},    {26, 57, SMFR0, 60, 1, false, 1, "LUTv2"},
	{26, 58, SMFR0, 41, 1, false, 1, "F8F16"},    {26, 59, SMFR0, 40, 1, false, 1, "F8F32"},
	{26, 60, SMFR0, 30, 1, false, 1, "SF8FMA"},   {26, 61, SMFR0, 29, 1, false, 1, "SF8DP4"},
	{26, 62, SMFR0, 28, 1, false, 1, "SF8DP2"},   {26, 63, MMFR3, 16, 4, false, 1, "S1POE"},
	// paca and pacg: any one of three fields (ptr_auth_hwcap_*_matches[]).
	{16, 30, ISAR1, 4, 4, false, 1, "APA"},       {16, 30, ISAR2, 12, 4, false, 1, "APA3"},
	{16, 30, ISAR1, 8, 4, false, 1, "API"},       {16, 31, ISAR1, 24, 4, false, 1, "GPA"},
	{16, 31, ISAR2, 8, 4, false, 1, "GPA3"},      {16, 31, ISAR1, 28, 4, false, 1, "GPI"},
};

// Cuts the rule's field out of its register and sign-extends it if the rule says so. The caller
// must first check that the register was read.
long field(const Rule &r)
{
	// For width 4 this is 15, for width 1 it is 1. A width of 64 would make the shift undefined.
	const uint64_t mask = (1ull << r.width) - 1;
	const uint64_t v = regs[r.reg] >> r.shift & mask;
	// The top bit of the field is its sign. With width 4, 15 becomes 15 - 15 - 1 = -1 and 8
	// becomes -8, while 7 stays 7.
	if (r.is_signed && (v >> (r.width - 1)) != 0)
		return static_cast<long>(v) - static_cast<long>(mask) - 1;
	return static_cast<long>(v);
}

// Without the registers, a few instructions: their encodings, as the
// assembler's baseline may not know them.
void try_fp() { __asm__ volatile(".inst 0x9e6703e0" ::: "v0"); }     // fmov d0, xzr
void try_asimd() { __asm__ volatile(".inst 0x6f00e400" ::: "v0"); }  // movi v0.2d, #0
// The inputs are whatever v0 holds, since only whether the instruction traps matters; the clobber
// tells the compiler that v0 is overwritten.
void try_aes() { __asm__ volatile(".inst 0x4e284800" ::: "v0"); }    // aese v0.16b, v0.16b
void try_pmull() { __asm__ volatile(".inst 0x0ee0e000" ::: "v0"); }  // pmull v0.1q, v0.1d, v0.1d
void try_sha1() { __asm__ volatile(".inst 0x5e280800" ::: "v0"); }   // sha1h s0, s0
void try_sha2() { __asm__ volatile(".inst 0x5e282800" ::: "v0"); }   // sha256su0 v0.4s, v0.4s
void try_crc32() { __asm__ volatile(".inst 0x1ac04800" ::: "x0"); }  // crc32w w0, w0, w0
uint32_t atomic_word;
// The instruction really writes memory, so it needs a valid, aligned word of its own; the sum left
// there is never used.
void try_atomics()
{
	// The fixed encoding takes its address from x1, so the pointer must be pinned there. Such a
	// register variable is only sure to be in x1 when it is an operand of the asm, as it is below.
	register uint32_t *const p __asm__("x1") = &atomic_word;
	__asm__ volatile(".inst 0xb8200020" ::"r"(p) : "x0", "memory");  // ldadd w0, w0, [x1]
}

// Covers only some bits of type 16, each with an instruction that exists only with that feature.
// It is used when the ID registers cannot be read.
const Insn insns[] = {{16, 0, try_fp, "fmov"}, {16, 1, try_asimd, "movi"}, {16, 3, try_aes, "aese"},
	{16, 4, try_pmull, "pmull"}, {16, 5, try_sha1, "sha1h"}, {16, 6, try_sha2, "sha256su0"},
	{16, 7, try_crc32, "crc32w"}, {16, 8, try_atomics, "ldadd"}};

} // namespace

// The claimed flag is left unnamed because no probe here depends on it: reading a register or
// trying these instructions is done whether or not the vector sets the bit.
Answer feature(unsigned long type, unsigned bit, bool)
{
	Answer a;
	read_regs();
	// This bit is the ability to read the ID registers itself, so the outcome of the mrs is the
	// answer and no field is looked at.
	if (type == 16 && bit == 11) {
		if (reg_sig[ISAR0] == 0)
			return answer(Has::yes, a, "mrs of %s runs", reg_names[ISAR0]);
		if (reg_sig[ISAR0] == SIGILL)
			return answer(Has::no, a, "mrs of %s raises SIGILL", reg_names[ISAR0]);
		return answer(Has::untold, a, "mrs of %s cannot be tried", reg_names[ISAR0]);
	}
	if (type == 16 && bit == 2)
		return answer(Has::untold, a, "the timer's event stream shows in no register");
	// ISAR0 stands for the whole set: if it cannot be read, the rules are passed over and a single
	// instruction is tried instead.
	if (reg_sig[ISAR0] != 0) {
		for (const Insn &i : insns)
			if (i.type == type && i.bit == bit)
				return tried(i.fn, i.name);
		// The reason stays empty, which tells the caller that nothing here tries the bit.
		return a;
	}
	bool any = false, untold = false;
	char seen[96] = "";
	for (const Rule &r : rules) {
		if (r.type != type || r.bit != bit)
			continue;
		// ISAR0 being readable does not mean that this register is, so each rule checks its own.
		if (reg_sig[r.reg] != 0) {
			untold = true;
			snprintf(seen, sizeof seen, "mrs of %s raises %s", reg_names[r.reg],
			         reg_sig[r.reg] == SIGILL ? "SIGILL" : "a signal");
			continue;
		}
		const long v = field(r);
		const size_t len = strlen(seen);
		// Appends, so a bit with alternatives lists each reading, as in "ID_AA64ISAR1_EL1.APA is
		// 0, ID_AA64ISAR2_EL1.APA3 is 1". The length passed is what remains of the buffer, so a
		// long list is cut short and not overrun.
		snprintf(seen + len, sizeof seen - len, "%s%s.%s is %ld", len ? ", " : "", reg_names[r.reg], r.field, v);
		any |= v >= static_cast<long>(r.min);
	}
	// Every matching rule writes something, so an empty text means that no rule has this type and
	// bit.
	if (seen[0] == '\0')
		return a;
	// One satisfied alternative settles it, even if another register could not be read.
	if (any)
		return answer(Has::yes, a, "%s", seen);
	// A no needs every alternative to have been read and found too low; with one unread, the
	// feature could still be there.
	return answer(untold ? Has::untold : Has::no, a, "%s", seen);
}

// The same text serves both capability words, so the type is ignored. Exact keeps its default of
// false.
Method method(unsigned long)
{
	read_regs();
	if (reg_sig[ISAR0] == 0)
		return {true, "the ID registers, read with mrs, as arch/arm64/kernel/cpufeature.c derives the bits"};
	return {true, "instructions tried, as mrs of the ID registers raises SIGILL"};
}

} // namespace cpu
