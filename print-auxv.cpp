// print-auxv: print this process's auxiliary vector, as numbers and as bytes.
#include <csignal>
#include <cstdio>

int main(int argc, char **argv, char **envp)
{
	bool lost = false;

	// A reader that has gone or a file size limit must fail the write, as a
	// full device does, not end the process before the other listing is out.
	signal(SIGPIPE, SIG_IGN);
	signal(SIGXFSZ, SIG_IGN);

	if (argc > 1 && freopen64(argv[1], "w", stdout) == nullptr)
		lost = true;
	if (argc > 2 && freopen64(argv[2], "w", stderr) == nullptr)
		lost = true;

	// The kernel lays the vector directly behind the environment's null pointer.
	char **p = envp;
	while (*p != nullptr)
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
