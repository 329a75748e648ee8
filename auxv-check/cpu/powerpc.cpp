// The witnesses of PowerPC, 32- and 64-bit: each capability bit asked of the CPU.
#include "probe.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#if !defined(__powerpc__)
#error "this file holds the witnesses of PowerPC, 32- and 64-bit alone"
#endif

namespace cpu {
namespace {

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

} // namespace

// An unclaimed bit is tried on a server CPU alone: on an embedded core the
// vector opcodes are SPE's, and run as something else.
Answer feature(unsigned long type, unsigned bit, bool claimed)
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
