// The witnesses of PowerPC, 32- and 64-bit: each capability bit asked of the CPU.
#include "probe.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#if !defined(__powerpc__)
#error "this file holds the witnesses of PowerPC, 32- and 64-bit alone"
#endif

namespace cpu {
namespace {

// Each in the ISA level that brought it, with the registers it writes.
#define PPC_PROBE(fn, machine, insn, ...) \
	void fn() { __asm__ volatile(".machine push\n\t.machine " machine "\n\t" insn "\n\t.machine pop" ::: __VA_ARGS__); }
PPC_PROBE(try_fpu, "ppc", "fmr 0,0", "fr0")
PPC_PROBE(try_altivec, "altivec", "vor 0,0,0", "v0")
PPC_PROBE(try_vsx, "power7", "xxlor 0,0,0", "vs0")
PPC_PROBE(try_dfp, "power6", "dcmpu 0,0,0", "cr0")
PPC_PROBE(try_2_05, "power6", "cmpb 0,0,0", "r0")
PPC_PROBE(try_2_06, "power7", "popcntw 0,0", "r0")
PPC_PROBE(try_2_07, "power8", "vmaxud 0,0,0", "v0")
PPC_PROBE(try_3_00, "power9", "cnttzw 0,0", "r0")
PPC_PROBE(try_ieee128, "power9", "xscmpuqp 0,0,0", "cr0")
PPC_PROBE(try_3_1, "power10", "setbc 0,0", "r0")
PPC_PROBE(try_isel, "power7", "isel 0,0,0,0", "r0")
PPC_PROBE(try_64, "ppc64", "cntlzd 0,0", "r0")
PPC_PROBE(try_tar, "power8", "mfspr 0,815", "r0")
PPC_PROBE(try_crypto, "power8", "vpmsumd 0,0,0", "v0")
PPC_PROBE(try_darn, "power9", "darn 0,1", "r0")
// The sequence of the kernel's MMA selftest: accumulator 0 is vs0 to vs3.
PPC_PROBE(try_mma, "power10", "xxsetaccz 0\n\txvi16ger2s 0,32,33\n\txxmfacc 0", "vs0", "vs1", "vs2", "vs3")
// The DSCR's problem-state number (ISA 2.07); Linux turns the facility on
// for a thread when it first traps.
PPC_PROBE(try_dscr, "power8", "mfspr 0,3", "r0")
#undef PPC_PROBE

#if defined(__powerpc64__)
// getpid through scv 0, which clobbers what a function call does and LR.
long scv_pid;
void try_scv()
{
	register long r0 __asm__("r0") = SYS_getpid;
	register long r3 __asm__("r3");
	__asm__ volatile(".machine push\n\t.machine power9\n\tscv 0\n\t.machine pop"
	                 : "=r"(r3), "+r"(r0)
	                 :
	                 : "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "r12", "lr", "ctr", "xer", "cr0", "cr1",
	                   "cr5", "cr6", "cr7", "memory");
	scv_pid = r3;
}
#endif

// The bits of arch/powerpc/include/uapi/asm/cputable.h.
const Insn insns[] = {
	{16, 27, try_fpu, "fmr"},        {16, 28, try_altivec, "vor"},   {16, 7, try_vsx, "xxlor"},
	{16, 10, try_dfp, "dcmpu"},      {16, 12, try_2_05, "cmpb"},     {16, 8, try_2_06, "popcntw"},
	{16, 30, try_64, "cntlzd"},      {26, 31, try_2_07, "vmaxud"},   {26, 25, try_crypto, "vpmsumd"},
	{26, 23, try_3_00, "cnttzw"},    {26, 22, try_ieee128, "xscmpuqp"}, {26, 18, try_3_1, "setbc"},
	{26, 27, try_isel, "isel"},      {26, 21, try_darn, "darn"},     {26, 26, try_tar, "mfspr TAR"},
	{26, 17, try_mma, "xvi16ger2s"}, {26, 29, try_dscr, "mfspr DSCR"},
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
	{0x004e, "POWER9", 4}, {0x0080, "POWER10", 5}, {0x0082, "POWER11", 5},
};
struct Level {
	unsigned long type;
	unsigned bit;
	int level;
	const char *isa;
};
// Linux hands dscr from POWER7 on, scv from POWER9 and mma on POWER10
// (COMMON_USER2_POWER7 and on in arch/powerpc/kernel/cpu_specs_book3s_64.h).
const Level levels[] = {{16, 12, 1, "2.05"}, {16, 8, 2, "2.06"}, {26, 31, 3, "2.07"}, {26, 23, 4, "3.00"},
	{26, 18, 5, "3.1"}, {26, 29, 2, "2.06"}, {26, 20, 4, "3.00"}, {26, 17, 5, "3.1"}};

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

// The bits whose instructions are tried on a server CPU alone, claimed or
// not, and why not elsewhere.
Answer server_only(unsigned long type, unsigned bit, const Cpu *cpu, Answer &a)
{
	if (type == 26 && bit == 29 && cpu->level < 3)
		return answer(Has::untold, a, "a %s reads its DSCR in privileged state alone", cpu->name);
	if (type == 26 && bit == 20) {
#if defined(__powerpc64__)
		a = tried(try_scv, "scv 0");
		if (a.has != Has::yes)
			return a;
		if (scv_pid != getpid())
			return answer(Has::untold, a, "scv 0 runs, yet getpid through it answers %ld", scv_pid);
		return answer(Has::yes, a, "getpid through scv 0 runs");
#else
		return answer(Has::untold, a, "scv is tried in 64-bit programs alone");
#endif
	}
	return a;
}

} // namespace

// An unclaimed bit is tried on a server CPU alone: on an embedded core the
// vector opcodes are SPE's, and run as something else.
Answer feature(unsigned long type, unsigned bit, bool claimed)
{
	Answer a;
	const Cpu *const cpu = server();
	const bool only_server = type == 26 && (bit == 17 || bit == 20 || bit == 29);
	if (!claimed && cpu == nullptr)
		return a;
	if (only_server && cpu == nullptr)
		return answer(Has::untold, a, "its instruction is tried on the server CPUs Linux knows alone");
	for (const Level &l : levels)
		if (cpu != nullptr && l.type == type && l.bit == bit && cpu->level < l.level)
			return answer(Has::no, a, "the PVR %#lx is a %s's, below ISA %s", pvr, cpu->name, l.isa);
	if (only_server && server_only(type, bit, cpu, a).why[0] != '\0')
		return a;
	for (const Insn &i : insns)
		if (i.type == type && i.bit == bit)
			return tried(i.fn, i.name);
	return a;
}

Method method(unsigned long)
{
	return {true, "each feature's instruction tried, SIGILL caught, the ISA levels also against the PVR"};
}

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

} // namespace cpu
