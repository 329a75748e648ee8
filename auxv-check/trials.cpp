// Trials that run something to measure it: a signal on an alternate stack,
// mprotect at each alignment, and a call into the vDSO between two system calls.
#include "trials.hpp"

#include "memory.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Where the trials run: a signal's alternate stack, and the page size probe,
// which asks mprotect for the protection the region has, so that nothing
// changes. A quarter of it is 256 KiB, the largest page Linux has.
alignas(4096) unsigned char scratch[1 << 20];

// How much of an alternate stack a delivered signal uses. SIGURG, which
// debuggers and tracers pass on without stopping, and which does nothing
// to a process that has no handler for it.
volatile sig_atomic_t delivered;

void on_signal(int)
{
	delivered = 1;
}

// The bytes a signal used of an alternate stack of `size` bytes, of which
// `marked` at the end it grows from were filled with a pattern first; 0 with
// `why` said when no signal could be measured.
size_t frame_on(unsigned char *stack, size_t size, size_t marked, char *why, size_t size_why)
{
#ifdef __hppa__
	unsigned char *const mark = stack;  // the stack grows up on PA-RISC
#else
	unsigned char *const mark = stack + size - marked;
#endif
	memset(mark, 0xa5, marked);
	stack_t alt = {}, old = {};
	alt.ss_sp = stack;
	alt.ss_size = size;
	struct sigaction act = {}, prev;
	act.sa_handler = on_signal;
	act.sa_flags = SA_ONSTACK;
	sigemptyset(&act.sa_mask);
	sigset_t urg, mask;
	sigemptyset(&urg);
	sigaddset(&urg, SIGURG);
	if (sigaltstack(&alt, &old) != 0) {
		snprintf(why, size_why, "no alternate stack to measure a signal on: sigaltstack: %s", strerror(errno));
		return 0;
	}
	if (sigaction(SIGURG, &act, &prev) != 0) {
		snprintf(why, size_why, "no signal to measure: sigaction: %s", strerror(errno));
		sigaltstack(&old, nullptr);
		return 0;
	}
	fflush(stdout);
	delivered = 0;
	// Unblocked here: the parent may have blocked it.
	sigprocmask(SIG_UNBLOCK, &urg, &mask);
	raise(SIGURG);
	sigprocmask(SIG_SETMASK, &mask, nullptr);
	sigaction(SIGURG, &prev, nullptr);
	sigaltstack(&old, nullptr);
	// A block at a time over the untouched pattern (the mark is page-aligned,
	// the C library's memcmp quick), then a byte at a time to the frame.
	unsigned char block[256];
	memset(block, 0xa5, sizeof block);
	size_t lo = 0, hi = marked;
	while (lo + sizeof block <= marked && memcmp(mark + lo, block, sizeof block) == 0)
		lo += sizeof block;
	while (lo < marked && mark[lo] == 0xa5)
		lo++;
	while (hi >= lo + sizeof block && memcmp(mark + hi - sizeof block, block, sizeof block) == 0)
		hi -= sizeof block;
	while (hi > lo && mark[hi - 1] == 0xa5)
		hi--;
	if (!delivered || lo >= hi) {
		snprintf(why, size_why, "SIGURG was not delivered on the alternate stack");
		return 0;
	}
	// Measured from the end it grew from.
	return marked - lo < hi ? marked - lo : hi;
}

} // namespace

// The bytes used, or 0 with `why` said.
size_t signal_frame(size_t claimed, char *why, size_t size_why)
{
	// Far more than the largest frame Linux pushes (arm64 with SME's ZA at
	// its largest, some 70 KiB). The pages the vector says a frame needs,
	// and one more, are marked and so touched first; a frame that fills
	// them is measured again over the whole stack.
	unsigned char *const stack = scratch;
	const size_t size = 1 << 18, page = 4096;
	const size_t first = claimed < size - page ? (claimed + page - 1) / page * page + page : size;
	size_t used = frame_on(stack, size, first, why, size_why);
	if (used >= first && first < size)
		used = frame_on(stack, size, size, why, size_why);
	return used;
}

unsigned long page_granule(char *why, size_t size_why)
{
	const Addr lo = reinterpret_cast<Addr>(scratch);
	for (unsigned long q = 256; q <= sizeof scratch / 4; q <<= 1) {
		// An odd multiple of q, which no larger power of two divides (masked,
		// not divided: ARM cores without a divide would call libgcc's).
		Addr at = (lo & ~(2 * q - 1)) + q;
		if (at < lo)
			at += 2 * q;
		if (mprotect(reinterpret_cast<void *>(at), q, PROT_READ | PROT_WRITE) == 0)
			return q;
	}
	snprintf(why, size_why, "mprotect accepted no alignment up to %zu bytes: %s", sizeof scratch / 4,
	         strerror(errno));
	return 0;
}

namespace {

// The kernel's own clock: the system call of the vDSO's timespec or, where a
// kernel built without 32-bit time has none (ENOSYS), its 64-bit one; 0 or
// the errno.
int kernel_time(long ts[2])
{
	if (syscall(SYS_clock_gettime, CLOCK_MONOTONIC, ts) == 0)
		return 0;
#ifdef SYS_clock_gettime64
	if (errno == ENOSYS) {
		struct {
			long long sec, nsec;
		} wide;
		if (syscall(SYS_clock_gettime64, CLOCK_MONOTONIC, &wide) == 0) {
			ts[0] = static_cast<long>(wide.sec);
			ts[1] = static_cast<long>(wide.nsec);
			return 0;
		}
	}
#endif
	return errno;
}

void time_all(void *arg)
{
	auto *const t = static_cast<Times *>(arg);
#if defined(__powerpc64__) && (!defined(_CALL_ELF) || _CALL_ELF == 1)
	// ELFv1 calls through a function descriptor: the entry, then the TOC.
	static Addr descriptor[3];
	descriptor[0] = t->fn;
	descriptor[1] = descriptor[2] = 0;
	const auto gettime = reinterpret_cast<int (*)(int, long *)>(descriptor);
#else
	const auto gettime = reinterpret_cast<int (*)(int, long *)>(t->fn);
#endif
	t->before_errno = kernel_time(t->before);
	t->result = gettime(CLOCK_MONOTONIC, t->vdso);
	t->after_errno = kernel_time(t->after);
}

bool not_later(const long a[2], const long b[2])
{
	return a[0] < b[0] || (a[0] == b[0] && a[1] <= b[1]);
}

} // namespace

int time_vdso_call(Times &t)
{
	return guarded(time_all, &t);
}

bool in_order(const Times &t)
{
	return not_later(t.before, t.vdso) && not_later(t.vdso, t.after);
}
