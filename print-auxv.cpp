// print-auxv: print this process's auxiliary vector, as numbers and as bytes.
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>

int main(int argc, char **argv, char **)
{
	bool lost = false;

	// A reader that has gone or a file size limit must fail the write, as a
	// full device does, not end the process before the other listing is out.
	signal(SIGPIPE, SIG_IGN);
	signal(SIGXFSZ, SIG_IGN);

	// A set-user-ID or set-group-ID copy opens its paths with its caller's
	// rights, not its owner's. The vector was handed before main, so giving
	// up the owner's ids changes nothing in it; a copy that cannot give them
	// up opens nothing.
	bool as_caller = true;
	if (argc > 1 && getegid() != getgid() && setgid(getgid()) != 0)
		as_caller = false;
	if (argc > 1 && geteuid() != getuid() && setuid(getuid()) != 0)
		as_caller = false;

	if (argc > 1 && (!as_caller || freopen64(argv[1], "w", stdout) == nullptr))
		lost = true;
	if (argc > 2 && (!as_caller || freopen64(argv[2], "w", stderr) == nullptr))
		lost = true;

	// The kernel lays argc, argv[], a null, envp[], a null, then the vector.
	// The environment is found from argv: the C library may hand main a copy
	// of it (after a preloaded library's setenv), with something else behind.
	char **p = argv + argc + 1;
	while (*p != nullptr)
		p++;

	// Each variable the C library removes in place from a secure run's
	// environment leaves one more null before the vector, which Linux never
	// begins with AT_NULL. No such slot lies past the strings the kernel lays
	// above its arrays, so the lowest of them bounds the walk, and keeps a
	// made-up vector laid below its strings to its own first word.
	const uintptr_t end = reinterpret_cast<uintptr_t>(p);
	uintptr_t strings = 0;
	for (char **s = argv; s != p; s++) {
		const uintptr_t at = reinterpret_cast<uintptr_t>(*s);
		if (at > end && (strings == 0 || at < strings))
			strings = at;
	}
#ifdef __hppa__
	// The stack grows up here: the strings lie below the arrays, and nothing
	// but the vector's own first word ends the walk.
	strings = UINTPTR_MAX;
#endif
	while (p[1] == nullptr && reinterpret_cast<uintptr_t>(p + 2) < strings)
		p++;
	const unsigned long *const auxv = reinterpret_cast<const unsigned long *>(p + 1);

	for (const unsigned long *a = auxv; a[0] != 0; a += 2)
		printf("%lu %lu\n", a[0], a[1]);

	for (const unsigned long *a = auxv; a[0] != 0; a += 2) {
		const signed char *const b = reinterpret_cast<const signed char *>(a);
		for (unsigned i = 0; i < 2 * sizeof *a; i++)
			fprintf(stderr, " %d", b[i]);
		fputc('\n', stderr);
	}

	// Flush here rather than at exit so that a listing lost on the way counts.
	fflush(nullptr);
	return lost || ferror(stdout) || ferror(stderr);
}
