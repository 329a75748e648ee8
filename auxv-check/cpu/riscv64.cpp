// The witnesses of RISC-V: each capability bit asked of the CPU.
#include "probe.hpp"

#include <sys/prctl.h>

#if !defined(__riscv)
#error "this file holds the witnesses of RISC-V alone"
#endif

namespace cpu {
namespace {

void try_f() { __asm__ volatile("fmv.w.x ft0, zero" ::: "ft0"); }
void try_d() { __asm__ volatile("fmv.d.x ft0, zero" ::: "ft0"); }
void try_c() { __asm__ volatile(".option push\n\t.option rvc\n\tc.nop\n\t.option pop"); }
void try_v() { __asm__ volatile(".4byte 0x0c0072d7" ::: "t0"); }  // vsetvli t0, zero, e8, m1, ta, ma
void try_m() { __asm__ volatile("mul t0, t0, t0" ::: "t0"); }
int atomic_word;
void try_a() { __asm__ volatile("amoadd.w zero, zero, %0" : "+A"(atomic_word)); }

// Each bit is its letter's place in the alphabet.
const Insn insns[] = {{16, 'a' - 'a', try_a, "amoadd.w"}, {16, 'c' - 'a', try_c, "c.nop"},
	{16, 'd' - 'a', try_d, "fmv.d.x"}, {16, 'f' - 'a', try_f, "fmv.w.x"}, {16, 'm' - 'a', try_m, "mul"},
	{16, 'v' - 'a', try_v, "vsetvli"}};

} // namespace

Answer feature(unsigned long type, unsigned bit, bool)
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

Method method(unsigned long type)
{
	if (type != 16)
		return {false, nullptr};
	return {true, "each letter's instruction tried, SIGILL caught, as arch/riscv/kernel/cpufeature.c hands the letters"};
}

} // namespace cpu
