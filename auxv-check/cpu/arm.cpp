// The witnesses of 32-bit ARM: each capability bit asked of the CPU.
#include "probe.hpp"

#if !defined(__arm__)
#error "this file holds the witnesses of 32-bit ARM alone"
#endif

namespace cpu {
namespace {

// Each probe a function of its own, in ARM state but one in Thumb state, as
// the encodings: the baseline assembler may not know the instructions.
extern "C" void arm_vfp(), arm_vfpv3(), arm_vfpd32(), arm_vfpv4(), arm_neon(), arm_idiva(), arm_idivt(),
	arm_tls(), arm_crc32(), arm_aes(), arm_pmull(), arm_sha1(), arm_sha2(), arm_edsp(), arm_half(),
	arm_fast_mult(), arm_swp(), arm_thumb(), arm_v7(), arm_thumbee(), arm_fphp(), arm_asimdhp(), arm_asimddp(),
	arm_asimdfhm(), arm_asimdbf16(), arm_i8mm(), arm_sb();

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
	ARM_PROBE(arm_v7, 0xe3000000)       // movw r0, #0: undefined before ARMv6T2
	ARM_PROBE(arm_thumbee, 0xeed10e10)  // mrc p14, 6, r0, c1, c0, 0: TEEHBR
	// What arm64 hands a 32-bit program since Linux 6.12.
	ARM_PROBE(arm_fphp, 0xee300900)     // vadd.f16 s0, s0, s0
	ARM_PROBE(arm_asimdhp, 0xf2100d00)  // vadd.f16 d0, d0, d0
	ARM_PROBE(arm_asimddp, 0xfc200d00)  // vsdot.s8 d0, d0, d0
	ARM_PROBE(arm_asimdfhm, 0xfc200810)  // vfmal.f16 d0, s0, s0
	ARM_PROBE(arm_asimdbf16, 0xfc000d00)  // vdot.bf16 d0, d0, d0
	ARM_PROBE(arm_i8mm, 0xfc200c40)     // vsmmla.s8 q0, q0, q0
	ARM_PROBE(arm_sb, 0xf57ff070)       // sb
	// On a word of its own below the caller's frame.
	".type arm_swp, %function\narm_swp:\n\tsub sp, sp, #8\n\t.inst 0xe10d0090\n\tadd sp, sp, #8\n\tbx lr\n"  // swp r0, r0, [sp]
	".thumb\n.type arm_thumb, %function\n.thumb_func\narm_thumb:\n\t.inst.n 0x4770\n"  // bx lr
	".thumb\n.type arm_idivt, %function\n.thumb_func\narm_idivt:\n\t.inst.w 0xfb90f0f0\n\tbx lr\n"  // sdiv r0, r0, r0
	".popsection\n");
#undef ARM_PROBE

// The bits of arch/arm/include/uapi/asm/hwcap.h.
const Insn insns[] = {
	{16, 0, arm_swp, "swp"},              {16, 1, arm_half, "ldrh"},              {16, 2, arm_thumb, "a Thumb bx lr"},
	{16, 4, arm_fast_mult, "umull"},      {16, 6, arm_vfp, "vmrs fpscr"},         {16, 7, arm_edsp, "qadd"},
	{16, 11, arm_thumbee, "mrc TEEHBR"},  {16, 12, arm_neon, "vadd.i32"},         {16, 13, arm_vfpv3, "vmov.f32 #1.0"},
	{16, 15, arm_tls, "mrc TPIDRURO"},    {16, 16, arm_vfpv4, "vfma.f64"},        {16, 17, arm_idiva, "sdiv (ARM)"},
	{16, 18, arm_idivt, "sdiv (Thumb)"},  {16, 19, arm_vfpd32, "vmov.f64 d16"},   {16, 22, arm_fphp, "vadd.f16 s0"},
	{16, 23, arm_asimdhp, "vadd.f16 d0"}, {16, 24, arm_asimddp, "vsdot.s8"},      {16, 25, arm_asimdfhm, "vfmal.f16"},
	{16, 26, arm_asimdbf16, "vdot.bf16"}, {16, 27, arm_i8mm, "vsmmla.s8"},
	{26, 0, arm_aes, "aese.8"},           {26, 1, arm_pmull, "vmull.p64"},        {26, 2, arm_sha1, "sha1h.32"},
	{26, 3, arm_sha2, "sha256h.32"},      {26, 4, arm_crc32, "crc32w"},           {26, 5, arm_sb, "sb"},
};

// The bits Linux hands from ARMv7 on alone: idivt, thumbee (cpuid_init_hwcaps()
// and thumbee_init() return early before it) and arm64's own.
bool from_v7(unsigned long type, unsigned bit)
{
	return type == 16 ? bit == 11 || bit == 18 || (bit >= 22 && bit <= 27) : bit == 5;
}

} // namespace

// Tried only where claimed: an ARMv5 core runs a Thumb-2 word as the second
// half of a branch, so those of ARMv7 and later run only once movw shows one.
Answer feature(unsigned long type, unsigned bit, bool claimed)
{
	Answer a;
	if (!claimed)
		return a;
	if (from_v7(type, bit)) {
		const Answer v7 = tried(arm_v7, "movw");
		if (v7.has == Has::no)
			return answer(Has::no, a, "movw raises SIGILL: a core before ARMv7, where Linux hands no such bit");
		if (v7.has != Has::yes)
			return v7;
	}
	// Linux sets exactly one of vfpv3d16 and vfpd32 (vfp_init()), and arm64 neither.
	if (type == 16 && bit == 14) {
		a = tried(arm_vfpv3, "vmov.f32 #1.0");
		if (a.has != Has::yes)
			return a;
		const Answer d32 = tried(arm_vfpd32, "vmov.f64 d16");
		if (d32.has == Has::yes)
			return answer(Has::no, a, "vmov.f64 d16 runs: the core has 32 D registers, not 16");
		if (d32.has == Has::no)
			return answer(Has::yes, a, "vmov.f32 #1.0 runs and vmov.f64 d16 raises SIGILL");
		return d32;
	}
	for (const Insn &i : insns)
		if (i.type == type && i.bit == bit)
			return tried(i.fn, i.name);
	if (type == 16 && bit == 20)
		return answer(Has::untold, a, "LPAE is the kernel's page tables, which no user instruction sees");
	if (type == 16 && bit == 21)
		return answer(Has::untold, a, "the timer's event stream shows in no instruction");
	if (type == 26 && bit == 6)
		return answer(Has::untold, a, "PSTATE.SSBS shows in no register a 32-bit program reads");
	return a;
}

Method method(unsigned long)
{
	return {true, "each claimed extension's instruction tried, SIGILL caught"};
}

} // namespace cpu
