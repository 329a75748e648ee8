// The report's line vocabulary: clauses that hold, are wrong or cannot be
// told, and how masks and strings read in them.
#pragma once

#include <cstddef>

// One line of the report: a mark and what was found, clause by clause.
struct Line {
	char mark = ' ';
	char text[1024] = "";
	size_t len = 0;
};

__attribute__((format(printf, 2, 3))) void hold(Line &line, const char *format, ...);
__attribute__((format(printf, 2, 3))) void wrong(Line &line, const char *format, ...);
__attribute__((format(printf, 2, 3))) void untold(Line &line, const char *format, ...);
// The names of a mask's bits, from a table by bit, "bitN" where it has none.
const char *bits(unsigned long mask, const char *const *table, char *buf, size_t size);
// A string from the vector, argv or a file, in C's escapes between quotes,
// so that no line of the report can be forged or a terminal driven.
const char *quoted(const char *s, char *buf, size_t size);
