// Test-only LD_PRELOAD library: runs print-auxv's main with an environment and
// an auxiliary vector of the test's choosing, laid out as traps.
//
//   AUXV_SHIM_WORDS  the vector's words, end entry included ("33 0x1000 0 0")
//   AUXV_SHIM_EDIT   or edits to the real vector ("11=1000 7- 25=none")
//   AUXV_SHIM_ENVC   how many environment entries to lay in front of it
//   AUXV_SHIM_EUID   an effective user id to take before main runs
//   AUXV_SHIM_LAYOUT "kernel": the strings beyond the arrays, as Linux lays a
//                    stack; otherwise below them, unreadable
//   AUXV_SHIM_GONE   environment entries to remove in place, by index ("0 2"),
//                    as the C library's unsetenv removes them
//   AUXV_SHIM_LAID   a file to write the real vector's and the laid words to
//
// argv, the environment and the vector lie one after the other, as the kernel
// lays them, so a main finds them from argv. The vector ends exactly where an
// unmapped page begins (in the kernel's layout, where the zeros, random bytes
// and strings Linux lays behind it begin) and the arrays are read-only: a
// main that reads past the end entry, follows an environment pointer where
// the strings are unreadable or writes to the vector dies of SIGSEGV instead
// of printing.
#include <dlfcn.h>
#include <link.h>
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

// The value an edit names: a number, "@TYPE" (that type's value in the real
// vector) with "+N", "-N" or "^N" after it, or a trap: "none" (a PROT_NONE
// page), "unterminated" (bytes with no NUL before a PROT_NONE page),
// "str:TEXT" (a copy of TEXT, off the initial stack), "zeros:K" (16 bytes,
// the first K of them zero), "argv0" (the string argv[0] points at) or
// "vdso-copy" (a copy of the real vDSO's image, readable and not executable).
unsigned long value_of(const char *v, const unsigned long *real, char **argv)
{
	if (strcmp(v, "argv0") == 0)
		return reinterpret_cast<unsigned long>(argv[0]);
	if (strcmp(v, "vdso-copy") == 0) {
		const ElfW(Ehdr) *eh = nullptr;
		for (const unsigned long *a = real; a[0] != 0; a += 2)
			if (a[0] == AT_SYSINFO_EHDR)
				eh = reinterpret_cast<const ElfW(Ehdr) *>(a[1]);
		if (eh == nullptr)
			die("no vDSO to copy");
		const auto *ph = reinterpret_cast<const ElfW(Phdr) *>(reinterpret_cast<const char *>(eh) + eh->e_phoff);
		size_t size = 0;
		for (unsigned i = 0; i < eh->e_phnum; i++)
			if (ph[i].p_type == PT_LOAD && ph[i].p_offset + ph[i].p_filesz > size)
				size = ph[i].p_offset + ph[i].p_filesz;
		// Page-aligned, as a vDSO is.
		const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
		char *const copy = before_guard((size + page - 1) / page * page);
		memcpy(copy, eh, size);
		seal(copy, size, PROT_READ);
		return reinterpret_cast<unsigned long>(copy);
	}
	if (strcmp(v, "none") == 0)
		return reinterpret_cast<unsigned long>(before_guard(0));
	if (strcmp(v, "unterminated") == 0) {
		char *const s = before_guard(64);
		memset(s, 'x', 64);
		return reinterpret_cast<unsigned long>(s);
	}
	if (strncmp(v, "str:", 4) == 0) {
		char *const s = before_guard(strlen(v + 4) + 1);
		memcpy(s, v + 4, strlen(v + 4) + 1);
		return reinterpret_cast<unsigned long>(s);
	}
	if (strncmp(v, "zeros:", 6) == 0) {
		char *const s = before_guard(16);
		const size_t zeros = strtoul(v + 6, nullptr, 10);
		for (size_t i = 0; i < 16; i++)
			s[i] = i < zeros ? 0 : static_cast<char>(0x5a + i);
		return reinterpret_cast<unsigned long>(s);
	}
	if (*v != '@')
		return strtoul(v, nullptr, 0);
	char *rest;
	const unsigned long type = strtoul(v + 1, &rest, 10);
	unsigned long value = 0;
	for (const unsigned long *a = real; a[0] != 0; a += 2)
		if (a[0] == type) {
			value = a[1];
			break;
		}
	const unsigned long n = rest[0] != '\0' ? strtoul(rest + 1, nullptr, 0) : 0;
	switch (rest[0]) {
	case '+': return value + n;
	case '-': return value - n;
	case '^': return value ^ n;
	}
	return value;
}

// The real vector, edited by AUXV_SHIM_EDIT's space-separated words:
// "T=V" sets the first entry of type T, "T-" drops every one, "T+V" adds one
// before the end entry.
size_t edited(const char *edits, char **argv, char **envp, unsigned long *out, size_t room)
{
	char **p = envp;
	while (*p != nullptr)
		p++;
	const unsigned long *const real = reinterpret_cast<const unsigned long *>(p + 1);
	size_t n = 0;
	for (const unsigned long *a = real; a[0] != 0 && n + 2 < room; a += 2) {
		out[n++] = a[0];
		out[n++] = a[1];
	}
	char word[4096];
	for (const char *s = edits; *s != '\0';) {
		while (*s == ' ')
			s++;
		size_t len = strcspn(s, " ");
		if (len == 0)
			break;
		if (len >= sizeof word)
			die("edit too long");
		memcpy(word, s, len);
		word[len] = '\0';
		s += len;
		char *op;
		const unsigned long type = strtoul(word, &op, 10);
		if (*op == '=') {
			for (size_t i = 0; i < n; i += 2)
				if (out[i] == type) {
					out[i + 1] = value_of(op + 1, real, argv);
					break;
				}
		} else if (*op == '-') {
			size_t kept = 0;
			for (size_t i = 0; i < n; i += 2)
				if (out[i] != type) {
					out[kept++] = out[i];
					out[kept++] = out[i + 1];
				}
			n = kept;
		} else if (*op == '+' && n + 4 < room) {
			out[n++] = type;
			out[n++] = value_of(op + 1, real, argv);
		} else {
			die("bad edit");
		}
	}
	out[n++] = 0;
	out[n++] = 0;
	return n;
}

constexpr char entry[] = "SHIM=1";

size_t pages(size_t n)
{
	const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	return (n + page - 1) / page * page;
}

size_t array_bytes(int argc, size_t envc, size_t nwords)
{
	return (argc + 1 + envc + 1) * sizeof(char *) + nwords * sizeof(unsigned long);
}

// argv and envp's pointers set, their strings copied to `strings` in order,
// then the executable's name; the end of what was copied.
char *lay_strings(char **av, int argc, char **argv, size_t envc, char *strings)
{
	char *at = strings;
	for (int i = 0; i < argc; i++) {
		av[i] = strcpy(at, argv[i]);
		at += strlen(argv[i]) + 1;
	}
	av[argc] = nullptr;
	char **const env = av + argc + 1;
	for (size_t i = 0; i < envc; i++) {
		env[i] = static_cast<char *>(memcpy(at, entry, sizeof entry));
		at += sizeof entry;
	}
	env[envc] = nullptr;
	return stpcpy(at, argc > 0 ? argv[0] : "") + 1;
}

size_t string_bytes(int argc, char **argv, size_t envc)
{
	size_t n = envc * sizeof entry + (argc > 0 ? strlen(argv[0]) + 1 : 1);
	for (int i = 0; i < argc; i++)
		n += strlen(argv[i]) + 1;
	return n;
}

// Maps `size` bytes, read-write: at the end, a PROT_NONE page behind them.
char *reserve(size_t size)
{
	return before_guard(pages(size));
}

// One mapping, as the kernel's stack has it but for the order: the strings
// on the other side of the arrays, the environment's unreadable in pages of
// their own, and the vector ending where an unmapped page begins.
char **strings_apart(int argc, char **argv, size_t envc, size_t nwords)
{
	const size_t size = array_bytes(argc, envc, nwords);
	const size_t args = pages(string_bytes(argc, argv, 0));
	const size_t envs = pages(envc * sizeof entry + 1);
#ifdef __hppa__
	// The stack grows up, so the kernel lays its strings below: these go above.
	const size_t page = pages(1);
	char *const block = reserve(pages(size) + page + args + envs);
	char **const av = reinterpret_cast<char **>(block + pages(size) - size);
	seal(block + pages(size), page, PROT_NONE);
	char *const text = block + pages(size) + page;
#else
	char *const block = reserve(args + envs + pages(size));
	char *const text = block;
	char **const av = reinterpret_cast<char **>(block + args + envs + pages(size) - size);
#endif
	lay_strings(av, argc, argv, 0, text);
	char **const env = av + argc + 1;
	for (size_t i = 0; i < envc; i++)
		env[i] = static_cast<char *>(memcpy(text + args + i * sizeof entry, entry, sizeof entry));
	env[envc] = nullptr;
	seal(text + args, envs, PROT_NONE);
	return av;
}

// One mapping laid as Linux lays a new stack: the arrays, zeros to a 16-byte
// boundary, 16 random bytes, the platform string, the strings, the
// executable's name and a null word at the mapping's end. Where the stack
// grows up, the other way round, with zeros behind the vector up to the
// unmapped page.
char **as_the_kernel_lays(int argc, char **argv, size_t envc, size_t nwords)
{
	static const unsigned char random_bytes[16] = {0x9e, 0x37, 0x79, 0xb9, 0x7f, 0x4a, 0x7c, 0x15,
	                                               0xf3, 0x9c, 0xc0, 0x60, 0x5c, 0xed, 0xc8, 0x34};
	static const char platform[] = "shim";
	const size_t size = array_bytes(argc, envc, nwords);
	const size_t text = string_bytes(argc, argv, envc) + sizeof(char *);
	const size_t between = sizeof random_bytes + sizeof platform + 11;
	const size_t span = pages(size + 16 + between + text);
	char *const block = reserve(span);
#ifdef __hppa__
	char *const strings = block;
	char *const high = strings + text;
	const uintptr_t arrays = (reinterpret_cast<uintptr_t>(high + between) + 15) / 16 * 16;
#else
	char *const strings = block + span - text;
	char *const high = strings - between;
	const uintptr_t arrays = (reinterpret_cast<uintptr_t>(high) - size) / 16 * 16;
#endif
	memcpy(high, random_bytes, sizeof random_bytes);
	memcpy(high + sizeof random_bytes, platform, sizeof platform);
	char **const av = reinterpret_cast<char **>(arrays);
	lay_strings(av, argc, argv, envc, strings);
	return av;
}

// The real vector's words to its end entry, then the laid ones, a line each.
void tell(const char *path, char **envp, const unsigned long *laid, size_t nwords)
{
	FILE *const f = fopen(path, "w");
	if (f == nullptr)
		die("cannot write AUXV_SHIM_LAID");
	char **p = envp;
	while (*p != nullptr)
		p++;
	for (const unsigned long *a = reinterpret_cast<const unsigned long *>(p + 1); a[0] != 0; a += 2)
		fprintf(f, "%lu %lu ", a[0], a[1]);
	fprintf(f, "0 0\n");
	for (size_t i = 0; i < nwords; i++)
		fprintf(f, "%lu%c", laid[i], i + 1 < nwords ? ' ' : '\n');
	if (fclose(f) != 0)
		die("cannot write AUXV_SHIM_LAID");
}

int trapped_main(int argc, char **argv, char **envp)
{
	// Effective ids apart from real ones, as a set-user-ID run has them.
	if (const char *const euid = getenv("AUXV_SHIM_EUID")) {
		if (setresuid(static_cast<uid_t>(-1), static_cast<uid_t>(strtoul(euid, nullptr, 10)),
		              static_cast<uid_t>(-1)) != 0)
			die("setresuid failed");
	}
	const char *const words = getenv("AUXV_SHIM_WORDS");
	const char *const edits = getenv("AUXV_SHIM_EDIT");
	if (words == nullptr && edits == nullptr)
		return real_main(argc, argv, envp);
	const char *const count = getenv("AUXV_SHIM_ENVC");
	const size_t envc = count != nullptr ? strtoul(count, nullptr, 10) : 0;

	size_t nwords = 0;
	unsigned long *edit = nullptr;
	if (words != nullptr) {
		for (const char *s = words; *s != '\0';) {
			char *end;
			strtoul(s, &end, 0);
			if (end == s)
				break;
			nwords++;
			s = end;
		}
	} else {
		const size_t room = 1024;
		edit = reinterpret_cast<unsigned long *>(before_guard(room * sizeof *edit));
		nwords = edited(edits, argv, envp, edit, room);
	}

	const char *const layout = getenv("AUXV_SHIM_LAYOUT");
	char **const av = layout != nullptr && strcmp(layout, "kernel") == 0
		? as_the_kernel_lays(argc, argv, envc, nwords)
		: strings_apart(argc, argv, envc, nwords);
	char **const env = av + argc + 1;
	unsigned long *const auxv = reinterpret_cast<unsigned long *>(env + envc + 1);
	char *s = const_cast<char *>(words);
	for (size_t i = 0; i < nwords; i++)
		auxv[i] = edit != nullptr ? edit[i] : strtoul(s, &s, 0);
	// Removed as the C library's unsetenv removes, the later ones moved down
	// over each: from the last named, so that each index names a laid one.
	if (const char *const gone = getenv("AUXV_SHIM_GONE")) {
		size_t order[64], n = 0;
		for (char *at = const_cast<char *>(gone); n < 64 && *at != '\0'; at++) {
			char *end;
			order[n] = strtoul(at, &end, 10);
			if (end == at)
				break;
			n++;
			at = end;
			if (*at == '\0')
				break;
		}
		while (n-- > 0)
			if (order[n] < envc)
				for (size_t j = order[n]; env[j] != nullptr; j++)
					env[j] = env[j + 1];
	}
	seal(av, array_bytes(argc, envc, nwords), PROT_READ);
	if (const char *const laid = getenv("AUXV_SHIM_LAID"))
		tell(laid, envp, auxv, nwords);
	return real_main(argc, av, env);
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
