// The witnesses of 32-bit ARM: each capability bit asked of the CPU.
#include "probe.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#if !defined(__arm__)
#error "this file holds the witnesses of 32-bit ARM alone"
#endif

namespace cpu {
namespace {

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

} // namespace

// Tried only where claimed: an ARMv5 core runs a Thumb-2 word as a branch.
Answer feature(unsigned long type, unsigned bit, bool claimed)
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

Method method(unsigned long)
{
	return {true, "each claimed extension's instruction tried, SIGILL caught"};
}

} // namespace cpu
