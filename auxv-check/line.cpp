// The report's line vocabulary: clauses that hold, are wrong or cannot be
// told, and how numbers, masks and strings read in them.
#include "line.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

static void vsay(Line &line, char mark, const char *format, va_list ap)
{
	// '!' outranks '?', which outranks a line that holds.
	if (mark == '!' || (mark == '?' && line.mark == ' '))
		line.mark = mark;
	if (line.len > 0 && line.len + 2 < sizeof line.text) {
		memcpy(line.text + line.len, "; ", 3);
		line.len += 2;
	}
	const int n = vsnprintf(line.text + line.len, sizeof line.text - line.len, format, ap);
	if (n > 0)
		line.len = line.len + static_cast<size_t>(n) < sizeof line.text ? line.len + n : sizeof line.text - 1;
}

__attribute__((format(printf, 2, 3))) void hold(Line &line, const char *format, ...)
{
	va_list ap;
	va_start(ap, format);
	vsay(line, ' ', format, ap);
	va_end(ap);
}

__attribute__((format(printf, 2, 3))) void wrong(Line &line, const char *format, ...)
{
	va_list ap;
	va_start(ap, format);
	vsay(line, '!', format, ap);
	va_end(ap);
}

__attribute__((format(printf, 2, 3))) void untold(Line &line, const char *format, ...)
{
	va_list ap;
	va_start(ap, format);
	vsay(line, '?', format, ap);
	va_end(ap);
}

// Appended name by name: a formatted print for each would cost more than
// the rest of the line.
const char *bits(unsigned long mask, const char *const *table, char *buf, size_t size)
{
	size_t len = 0;
	buf[0] = '\0';
	for (unsigned b = 0; b < 8 * sizeof mask; b++) {
		if (!(mask >> b & 1))
			continue;
		char number[16];
		const char *name = table != nullptr ? table[b] : nullptr;
		if (name == nullptr) {
			snprintf(number, sizeof number, "bit%u", b);
			name = number;
		}
		const size_t n = strlen(name), gap = len > 0 ? 1 : 0;
		if (gap + n >= size - len)
			break;
		if (gap > 0)
			buf[len++] = ' ';
		memcpy(buf + len, name, n + 1);
		len += n;
	}
	return buf;
}

// A string from the vector, argv or a file, in C's escapes between quotes,
// so that no line of the report can be forged or a terminal driven.
const char *quoted(const char *s, char *buf, size_t size)
{
	// Room for the closing quote, a cut's "..." and the NUL.
	const size_t room = size - 5;
	size_t n = 0;
	buf[n++] = '"';
	for (; *s != '\0'; s++) {
		const unsigned char c = static_cast<unsigned char>(*s);
		// Most characters stand as they are: no formatted print for them.
		char esc[8] = {static_cast<char>(c), '\0'};
		size_t k = 1;
		if (c == '\n' || c == '\t' || c == '\r' || c == '\\' || c == '"')
			k = snprintf(esc, sizeof esc, "\\%c", c == '\n' ? 'n' : c == '\t' ? 't' : c == '\r' ? 'r' : c);
		else if (c < 0x20 || c >= 0x7f)
			k = snprintf(esc, sizeof esc, "\\%03o", c);
		if (n + k > room)
			break;
		memcpy(buf + n, esc, k);
		n += k;
	}
	buf[n++] = '"';
	if (*s != '\0') {
		memcpy(buf + n, "...", 3);
		n += 3;
	}
	buf[n] = '\0';
	return buf;
}

