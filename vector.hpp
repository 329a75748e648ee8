// vector.hpp: where the auxiliary vector lies behind argv, for both programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vector {

// Whether a string lies where the kernel lays the strings: beyond the
// arrays, above them where the stack grows down and below where it grows up.
inline bool beyond_arrays(const char *s, char **argv, char **end)
{
	const uintptr_t at = reinterpret_cast<uintptr_t>(s);
#ifdef __hppa__
	(void)end;
	return at < reinterpret_cast<uintptr_t>(argv);
#else
	(void)argv;
	return at > reinterpret_cast<uintptr_t>(end);
#endif
}

// How many variables the C library removed in place before main. The kernel
// lays the strings together, the arguments' and then the environment's in
// order, then the executable's name and a null word; a removed variable's
// string stays there, named by no pointer. So the strings are walked from
// the lowest that argv[] or envp[] (up to `end`) names, beside the pointers
// in order, up to the first empty one that none names; those no pointer
// names, the last of them (the executable's name) aside, are counted.
inline size_t removed_variables(char **argv, char **end)
{
	const char *lowest = nullptr;
	for (char **p = argv; p != end; p++)
		if (*p != nullptr && beyond_arrays(*p, argv, end) &&
		    (lowest == nullptr || reinterpret_cast<uintptr_t>(*p) < reinterpret_cast<uintptr_t>(lowest)))
			lowest = *p;
	if (lowest == nullptr)
		return 0;
	char **next = argv;
	size_t unnamed = 0;
	bool last_unnamed = false;
	for (const char *s = lowest;; s += strlen(s) + 1) {
		while (next != end &&
		       (*next == nullptr || reinterpret_cast<uintptr_t>(*next) < reinterpret_cast<uintptr_t>(s)))
			next++;
		if (next != end && *next == s) {
			next++;
			last_unnamed = false;
		} else if (*s != '\0') {
			unnamed++;
			last_unnamed = true;
		} else {
			break;
		}
	}
	return unnamed - (last_unnamed ? 1 : 0);
}

// The vector's first word. The kernel lays argc, argv[], a null, envp[], a
// null, then the vector. The environment is found from argv: the C library
// may hand main a copy of it (after a preloaded library's setenv), with
// something else behind. Each variable it removes in place (unsetenv; a
// secure run's unsafe ones) leaves one more null before the vector, and one
// is stepped over for each such variable's string: none for a vector that
// begins with its end entry, whatever lies behind it, nor for one laid with
// no strings beyond its arrays. Code before main that rewrites the arrays
// in place (clears a slot, points one elsewhere) moves what is found here.
inline const unsigned long *find(int argc, char **argv)
{
	char **end = argv + argc + 1;
	while (*end != nullptr)
		end++;
	if (end[1] == nullptr)
		for (size_t removed = removed_variables(argv, end); removed > 0 && end[1] == nullptr; removed--)
			end++;
	return reinterpret_cast<const unsigned long *>(end + 1);
}

} // namespace vector
