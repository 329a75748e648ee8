// The witnesses of x86, 32- and 64-bit: CPUID leaf 1 for AT_HWCAP, and
// rdfsbase for AT_HWCAP2's fsgsbase.
#include "probe.hpp"

#include <cpuid.h>

#include <cstdio>

#if !defined(__i386__) && !defined(__x86_64__)
#error "this file holds the witnesses of x86 alone"
#endif

namespace cpu {
namespace {

// The kernel turns on tsc, pae, cx8, pge and sse itself on some CPUs that do
// not report them (Xen, forcepae, Centaur, early K5, Athlon).
constexpr unsigned long forced = 1ul << 4 | 1ul << 6 | 1ul << 8 | 1ul << 13 | 1ul << 25;

// CPUID leaf 1, asked once: in a virtual machine each CPUID is a trap to
// the hypervisor.
bool leaf1_read, has_leaf1;
unsigned leaf1_edx;

bool leaf1(unsigned &edx)
{
	if (!leaf1_read) {
		unsigned eax, ebx, ecx;
		has_leaf1 = __get_cpuid(1, &eax, &ebx, &ecx, &leaf1_edx) != 0;
		leaf1_read = true;
	}
	edx = leaf1_edx;
	return has_leaf1;
}

#if defined(__x86_64__)
void read_fsbase()
{
	unsigned long base;
	__asm__ volatile("rdfsbase %0" : "=r"(base));
}
#endif

} // namespace

Answer feature(unsigned long type, unsigned bit, bool claimed)
{
	Answer a;
	if (type == 16) {
		unsigned edx;
		if (!leaf1(edx))
			return answer(Has::untold, a, "no CPUID leaf 1");
		// Every bit asks: the texts are made once.
		static char yes[32], no[48], maybe[96];
		if (yes[0] == '\0') {
			snprintf(yes, sizeof yes, "CPUID.1:EDX is %#x", edx);
			snprintf(no, sizeof no, "%s, without it", yes);
			snprintf(maybe, sizeof maybe, "%s, which the kernel may turn on itself", no);
		}
		if (bit < 32 && (edx >> bit & 1))
			return answer_as(Has::yes, a, yes);
		if (claimed && bit < 32 && (forced >> bit & 1))
			return answer_as(Has::untold, a, maybe);
		return answer_as(Has::no, a, no);
	}
#if defined(__x86_64__)
	if (type == 26 && bit == 1)
		return tried(read_fsbase, "rdfsbase");
#endif
	return a;
}

Method method(unsigned long type)
{
	if (type == 16)
		return {true, "CPUID leaf 1's EDX, which arch/x86/include/asm/elf.h hands as AT_HWCAP"};
#if defined(__x86_64__)
	// The kernel sets HWCAP2_FSGSBASE exactly when it lets the instructions run.
	return {true, "rdfsbase tried, SIGILL caught", true};
#else
	return {false, "rdfsbase runs only in 64-bit code"};
#endif
}

} // namespace cpu
