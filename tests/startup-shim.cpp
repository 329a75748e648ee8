// Test-only LD_PRELOAD library: runs print-auxv's main with an environment and
// an auxiliary vector of the test's choosing, laid out as traps.
//
//   AUXV_SHIM_WORDS  the vector's words, end entry included ("33 0x1000 0 0")
//   AUXV_SHIM_ENVC   how many environment entries to lay in front of it
//
// The vector ends exactly where an unmapped page begins, the environment
// strings are unreadable, and the whole block is read-only: a main that reads
// past the end entry, follows an environment pointer or writes to the vector
// dies of SIGSEGV instead of printing.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Main = int (*)(int, char **, char **);

Main real_main;

[[noreturn]] void die(const char *what)
{
	fprintf(stderr, "auxv-shim: %s\n", what);
	_exit(99);
}

// Maps `size` bytes that end right where a PROT_NONE page starts.
char *before_guard(size_t size)
{
	const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	const size_t span = (size + page - 1) / page * page;
	void *const base = mmap(nullptr, span + page, PROT_READ | PROT_WRITE,
	                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (base == MAP_FAILED)
		die("mmap failed");
	char *const guard = static_cast<char *>(base) + span;
	if (mprotect(guard, page, PROT_NONE) != 0)
		die("mprotect failed");
	return guard - size;
}

void seal(void *start, size_t size, int prot)
{
	const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
	const uintptr_t from = reinterpret_cast<uintptr_t>(start) / page * page;
	const uintptr_t to = reinterpret_cast<uintptr_t>(start) + size;
	if (mprotect(reinterpret_cast<void *>(from), to - from, prot) != 0)
		die("mprotect failed");
}

int trapped_main(int argc, char **argv, char **envp)
{
	const char *const words = getenv("AUXV_SHIM_WORDS");
	if (words == nullptr)
		return real_main(argc, argv, envp);
	const char *const count = getenv("AUXV_SHIM_ENVC");
	const size_t envc = count != nullptr ? strtoul(count, nullptr, 10) : 0;

	size_t nwords = 0;
	for (const char *s = words; *s != '\0';) {
		char *end;
		strtoul(s, &end, 0);
		if (end == s)
			break;
		nwords++;
		s = end;
	}

	static const char entry[] = "SHIM=1";
	char *const strings = before_guard(envc * sizeof entry + 1);
	for (size_t i = 0; i < envc; i++)
		memcpy(strings + i * sizeof entry, entry, sizeof entry);

	// Environment pointers, their null, then the vector: the start-up stack's shape.
	const size_t size = (envc + 1) * sizeof(char *) + nwords * sizeof(unsigned long);
	char *const block = before_guard(size);
	char **const env = reinterpret_cast<char **>(block);
	for (size_t i = 0; i < envc; i++)
		env[i] = strings + i * sizeof entry;
	env[envc] = nullptr;
	unsigned long *const auxv = reinterpret_cast<unsigned long *>(env + envc + 1);
	char *s = const_cast<char *>(words);
	for (size_t i = 0; i < nwords; i++)
		auxv[i] = strtoul(s, &s, 0);

	seal(strings, envc * sizeof entry + 1, PROT_NONE);
	seal(block, size, PROT_READ);
	return real_main(argc, argv, env);
}

} // namespace

// glibc's start-up entry, whose arguments differ by target (read off each
// target's crt1.o): most pass main first and the rest on; PowerPC, 32-bit
// and 64-bit, passes a table that holds main.
#if defined(__powerpc__)
struct StartupInfo {
	void *sda_base;
	Main main;
	void *init;
	void *fini;
};

// The table is read-only on 64-bit (.data.rel.ro), so a copy goes on.
extern "C" int __libc_start_main(int argc, char **argv, char **envp, void *auxv,
                                 void (*rtld_fini)(), const StartupInfo *info, char **stack)
{
	using Start = int (*)(int, char **, char **, void *, void (*)(), const StartupInfo *, char **);
	const auto next = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "__libc_start_main"));
	if (next == nullptr)
		die("no __libc_start_main to pass on to");
	static StartupInfo trapped;
	trapped = *info;
	real_main = info->main;
	trapped.main = trapped_main;
	return next(argc, argv, envp, auxv, rtld_fini, &trapped, stack);
}
#else
extern "C" int __libc_start_main(Main main, int argc, char **argv, void (*init)(),
                                 void (*fini)(), void (*rtld_fini)(), void *stack_end)
{
	using Start = int (*)(Main, int, char **, void (*)(), void (*)(), void (*)(), void *);
	const auto next = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "__libc_start_main"));
	if (next == nullptr)
		die("no __libc_start_main to pass on to");
	real_main = main;
	return next(trapped_main, argc, argv, init, fini, rtld_fini, stack_end);
}
#endif
