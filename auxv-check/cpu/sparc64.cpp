// The witnesses of SPARC: each capability bit asked of the CPU.
#include "probe.hpp"

#if !defined(__sparc__)
#error "this file holds the witnesses of SPARC alone"
#endif

namespace cpu {
namespace {

// As the encodings: the assembler's baseline knows no VIS.
void try_popc() { __asm__ volatile(".word 0x83700000" ::: "g1"); }         // popc %g0, %g1
void try_vis() { __asm__ volatile(".word 0x81b00c00" ::: "f0", "f1"); }     // fzerod %f0
void try_vis2() { __asm__ volatile(".word 0x83b00320" ::: "g1"); }         // bmask %g0, %g0, %g1
void try_fmaf() { __asm__ volatile(".word 0x81b80040" ::: "f0", "f1"); }    // fmaddd %f0, %f0, %f0, %f0
void try_vis3() { __asm__ volatile(".word 0x83b00220" ::: "g1"); }         // addxc %g0, %g0, %g1

// The bits of arch/sparc/include/asm/elf_64.h.
const Insn insns[] = {{16, 12, try_popc, "popc"}, {16, 13, try_vis, "fzerod"}, {16, 14, try_vis2, "bmask"},
	{16, 16, try_fmaf, "fmaddd"}, {16, 17, try_vis3, "addxc"}};

} // namespace

Answer feature(unsigned long type, unsigned bit, bool)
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

Method method(unsigned long type)
{
	if (type != 16)
		return {false, nullptr};
	return {true, "the instructions of popc and the VIS levels tried, SIGILL caught"};
}

} // namespace cpu
