// Reading memory that the vector points at without crashing, and running code that may fault.
#include "memory.hpp"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

// Memory is copied through a pipe: the kernel, or an emulator, answers
// EFAULT where a plain read would crash.
int through[2] = {-1, -1};

// No Linux architecture has pages smaller than this, so a chunk that ends on
// such a boundary never runs from a readable page into an unreadable one.
constexpr size_t smallest_page = 4096;

sigjmp_buf trap;

void trapped(int sig)
{
	siglongjmp(trap, sig);
}

} // namespace

bool open_reader()
{
	return pipe2(through, O_CLOEXEC) == 0;
}

size_t fetch(void *to, Addr from, size_t size)
{
	size_t done = 0;
	while (done < size && through[1] >= 0) {
		const Addr at = from + done;
		size_t chunk = smallest_page - at % smallest_page;
		if (chunk > size - done)
			chunk = size - done;
		const ssize_t n = write(through[1], reinterpret_cast<const void *>(at), chunk);
		if (n <= 0)
			break;
		for (ssize_t got = 0; got < n;) {
			const ssize_t r = read(through[0], static_cast<char *>(to) + done + got, static_cast<size_t>(n - got));
			if (r <= 0)
				return done;
			got += r;
		}
		done += static_cast<size_t>(n);
		if (static_cast<size_t>(n) < chunk)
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
	struct sigaction catcher = {}, old[3];
	catcher.sa_handler = trapped;
	sigemptyset(&catcher.sa_mask);
	const int sigs[3] = {SIGSEGV, SIGBUS, SIGILL};
	for (int i = 0; i < 3; i++)
		sigaction(sigs[i], &catcher, &old[i]);
	const int sig = sigsetjmp(trap, 1);
	if (sig == 0)
		fn(arg);
	for (int i = 0; i < 3; i++)
		sigaction(sigs[i], &old[i], nullptr);
	return sig;
}
