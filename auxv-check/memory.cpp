// Reading memory that the vector points at without crashing, and running code that may fault.
#include "memory.hpp"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Memory is copied by process_vm_readv or through a pipe: the kernel, or an
// emulator, answers EFAULT where a plain read would crash.
int through[2] = {-1, -1};
bool by_vm_readv = false;
pid_t self_pid;
char trouble[160];

// No Linux architecture has pages smaller than this, so a chunk that ends on
// such a boundary never runs from a readable page into an unreadable one.
constexpr size_t smallest_page = 4096;

sigjmp_buf trap;

void trapped(int sig)
{
	siglongjmp(trap, sig);
}

// The descriptor moved to 3 or above, close-on-exec; -1 when it cannot be.
int above(int fd)
{
	if (fd < 0 || fd > 2)
		return fd;
	const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
	const int saved = errno;
	close(fd);
	errno = saved;
	return moved;
}

// One chunk that lies within a page, written into the pipe and read back.
ssize_t through_pipe(void *to, Addr from, size_t n)
{
	const ssize_t w = write(through[1], reinterpret_cast<const void *>(from), n);
	if (w <= 0)
		return w;
	for (ssize_t got = 0; got < w;) {
		const ssize_t r = read(through[0], static_cast<char *>(to) + got, static_cast<size_t>(w - got));
		if (r <= 0)
			return got;
		got += r;
	}
	return w;
}

// Chunks that each lie within a page, as many at a time as the way takes
// (process_vm_readv stops at the first it cannot read whole, a pipe takes
// one): what was copied, of `asked`.
ssize_t copy_chunks(void *to, Addr from, size_t size, size_t &asked)
{
	constexpr size_t most = 16;
	iovec local[most], remote[most];
	size_t n = 0;
	asked = 0;
	do {
		size_t chunk = smallest_page - (from + asked) % smallest_page;
		if (chunk > size - asked)
			chunk = size - asked;
		local[n] = {static_cast<char *>(to) + asked, chunk};
		remote[n] = {reinterpret_cast<void *>(from + asked), chunk};
		n++;
		asked += chunk;
	} while (by_vm_readv && n < most && asked < size);
	if (by_vm_readv)
		return process_vm_readv(self_pid, local, n, remote, n, 0);
	return through_pipe(to, from, asked);
}

} // namespace

bool open_reader()
{
	// process_vm_readv on itself first: no descriptor to take from a tight
	// limit and no copy through the kernel twice. A word of its own is
	// readable for sure: the test of the way.
	by_vm_readv = true;
	self_pid = getpid();
	static const char known[8] = "auxv";
	char copy[sizeof known];
	size_t asked;
	if (copy_chunks(copy, reinterpret_cast<Addr>(known), sizeof known, asked) == sizeof known)
		return true;
	by_vm_readv = false;
	const int vm_errno = errno;
	// Else a pipe, which an emulator without the call still serves.
	int fds[2];
	if (pipe2(fds, O_CLOEXEC) == 0) {
		through[0] = above(fds[0]);
		through[1] = above(fds[1]);
		if (through[0] >= 0 && through[1] >= 0)
			return true;
	}
	const int pipe_errno = errno;
	if (through[0] >= 0)
		close(through[0]);
	if (through[1] >= 0)
		close(through[1]);
	through[0] = through[1] = -1;
	snprintf(trouble, sizeof trouble, "no memory it points at can be read: process_vm_readv: %s; pipe2: %s",
	         strerror(vm_errno), strerror(pipe_errno));
	return false;
}

const char *reader_trouble()
{
	return trouble[0] != '\0' ? trouble : nullptr;
}

bool own_descriptor(int fd)
{
	return fd >= 0 && (fd == through[0] || fd == through[1]);
}

int open_above(const char *path, int flags)
{
	return above(open(path, O_RDONLY | O_CLOEXEC | flags));
}

size_t fetch(void *to, Addr from, size_t size)
{
	size_t done = 0;
	while (done < size && (through[1] >= 0 || by_vm_readv)) {
		size_t asked;
		const ssize_t n = copy_chunks(static_cast<char *>(to) + done, from + done, size - done, asked);
		if (n <= 0)
			break;
		done += static_cast<size_t>(n);
		if (static_cast<size_t>(n) < asked)
			break;
	}
	return done;
}

long fetch_string(char *to, Addr from, size_t size)
{
	size_t done = 0;
	while (done < size) {
		size_t chunk = smallest_page - (from + done) % smallest_page;
		if (chunk > size - done)
			chunk = size - done;
		const size_t got = fetch(to + done, from + done, chunk);
		if (const void *nul = memchr(to + done, '\0', got))
			return static_cast<const char *>(nul) - to;
		done += got;
		if (got < chunk)
			return -1;
	}
	to[size - 1] = '\0';
	return -2;
}

int guarded(void (*fn)(void *), void *arg)
{
	fflush(stdout);
	struct sigaction catcher = {}, old[3];
	catcher.sa_handler = trapped;
	sigemptyset(&catcher.sa_mask);
	const int sigs[3] = {SIGSEGV, SIGBUS, SIGILL};
	sigset_t faults, mask;
	sigemptyset(&faults);
	for (int i = 0; i < 3; i++)
		sigaddset(&faults, sigs[i]);
	// A blocked fault signal kills instead of being delivered.
	if (sigprocmask(SIG_UNBLOCK, &faults, &mask) != 0)
		return -1;
	int set = 0;
	while (set < 3 && sigaction(sigs[set], &catcher, &old[set]) == 0)
		set++;
	int sig = -1;
	if (set == 3) {
		// No mask saved with the jump: it is set back below in any case.
		sig = sigsetjmp(trap, 0);
		if (sig == 0)
			fn(arg);
	}
	while (set > 0) {
		set--;
		sigaction(sigs[set], &old[set], nullptr);
	}
	sigprocmask(SIG_SETMASK, &mask, nullptr);
	return sig;
}
