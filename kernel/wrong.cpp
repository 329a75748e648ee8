// wrong: print-auxv with a fault, its last entry's value one too large, for the init to catch.
#include <cstdio>

int main(int argc, char **argv, char **envp)
{
	if (argc < 3 || freopen(argv[1], "w", stdout) == nullptr || freopen(argv[2], "w", stderr) == nullptr)
		return 1;
	char **p = envp;
	while (*p != nullptr)
		p++;
	const unsigned long *const auxv = reinterpret_cast<const unsigned long *>(p + 1);
	for (const unsigned long *a = auxv; a[0] != 0; a += 2)
		printf("%lu %lu\n", a[0], a[1] + (a[2] == 0));
	for (const unsigned long *a = auxv; a[0] != 0; a += 2) {
		const signed char *const b = reinterpret_cast<const signed char *>(a);
		for (unsigned i = 0; i < 2 * sizeof *a; i++)
			fprintf(stderr, " %d", b[i]);
		fputc('\n', stderr);
	}
	return 0;
}
