// The witnesses of s390x: each capability bit asked of the CPU.
#include "probe.hpp"

#include <cstdint>
#include <cstdio>

#if !defined(__s390x__)
#error "this file holds the witnesses of s390x alone"
#endif

namespace cpu {
namespace {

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

} // namespace

Answer feature(unsigned long type, unsigned bit, bool)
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

Method method(unsigned long type)
{
	if (type != 16)
		return {false, nullptr};
	return {true, "the facility list from stfle, as arch/s390/kernel/processor.c derives the bits"};
}

} // namespace cpu
