// print-auxv: print this process's auxiliary vector, as numbers and as bytes.
#include "vector.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdio>

int main(int argc, char **argv, char **)
{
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

	// A stream whose reopening failed is closed, and is written no more.
	const bool out = argc <= 1 || (as_caller && freopen64(argv[1], "w", stdout) != nullptr);
	const bool err = argc <= 2 || (as_caller && freopen64(argv[2], "w", stderr) != nullptr);

	const unsigned long *const auxv = vector::find(argc, argv);

	for (const unsigned long *a = auxv; out && a[0] != 0; a += 2)
		printf("%lu %lu\n", a[0], a[1]);

	for (const unsigned long *a = auxv; err && a[0] != 0; a += 2) {
		const signed char *const b = reinterpret_cast<const signed char *>(a);
		for (unsigned i = 0; i < 2 * sizeof *a; i++)
			fprintf(stderr, " %d", b[i]);
		fputc('\n', stderr);
	}

	// Flush here rather than at exit so that a listing lost on the way counts.
	fflush(nullptr);
	return !out || !err || ferror(stdout) || ferror(stderr);
}
