// What every architecture's witnesses share: running a probe that may trap,
// and saying what it told.
#pragma once

#include "../cpu.hpp"
#include "../memory.hpp"

#include <signal.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace cpu {

// The instruction that tries bit `bit` of AT_HWCAP (16) or AT_HWCAP2 (26).
struct Insn {
	unsigned long type;
	unsigned bit;
	void (*fn)();
	const char *name;
};

// A probe, run by guarded(): 0 if it ran, the signal it raised, or -1.
inline int trial(void (*fn)())
{
	return guarded([](void *probe) { (*static_cast<void (**)()>(probe))(); }, &fn);
}

inline __attribute__((format(printf, 3, 4))) Answer answer(Has has, Answer &a, const char *format, ...)
{
	va_list ap;
	va_start(ap, format);
	vsnprintf(a.why, sizeof a.why, format, ap);
	va_end(ap);
	a.has = has;
	return a;
}

// The answer with a text made already: CPUID's bits ask the same text each.
inline Answer answer_as(Has has, Answer &a, const char *text)
{
	size_t n = strlen(text);
	if (n >= sizeof a.why)
		n = sizeof a.why - 1;
	memcpy(a.why, text, n);
	a.why[n] = '\0';
	a.has = has;
	return a;
}

inline const char *signal_name(int sig)
{
	return sig == SIGILL ? "SIGILL" : sig == SIGSEGV ? "SIGSEGV" : "SIGBUS";
}

// What a tried instruction says: SIGILL is the CPU's (or the kernel's) no;
// any other outcome but running tells nothing.
inline Answer tried(void (*fn)(), const char *insn)
{
	Answer a;
	const int sig = trial(fn);
	if (sig == 0)
		return answer(Has::yes, a, "%s runs", insn);
	if (sig == SIGILL)
		return answer(Has::no, a, "%s raises SIGILL", insn);
	if (sig < 0)
		return answer(Has::untold, a, "%s cannot be tried: no handler for SIGILL", insn);
	return answer(Has::untold, a, "%s raises %s", insn, signal_name(sig));
}

} // namespace cpu
