// Test-only preloaded library: maps thousands of small regions before main,
// so that /proc/self/maps runs to hundreds of kilobytes, the stack's line last.
#include <sys/mman.h>
#include <unistd.h>

__attribute__((constructor)) static void map_many()
{
	const long page = sysconf(_SC_PAGESIZE);
	// Alternate protections keep neighbours from merging into one line.
	for (int i = 0; i < 4000; i++)
		mmap(nullptr, static_cast<size_t>(page), i % 2 ? PROT_READ : PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}
