// The report: a line per entry in columns, and the closing count.
#include "report.hpp"

#include "types.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

const char *type_name(unsigned long type, char *buf, unsigned long size)
{
	if (const Type *const t = type_of(type))
		return t->name;
	snprintf(buf, size, "%lu", type);
	return buf;
}

void value_text(unsigned long type, unsigned long value, char *buf, unsigned long size)
{
	const Type *const t = type_of(type);
	snprintf(buf, size, t != nullptr && t->hex ? "%#lx" : "%lu", value);
}

void fit(Report &r, const char *name, const char *value)
{
	if (static_cast<int>(strlen(name)) > r.name_width)
		r.name_width = static_cast<int>(strlen(name));
	if (static_cast<int>(strlen(value)) > r.value_width)
		r.value_width = static_cast<int>(strlen(value));
}

void emit(Report &r, char mark, const char *name, const char *value, const char *text)
{
	switch (mark) {
	case ' ': r.hold++; break;
	case '!': r.wrong++; break;
	case '?': r.untold++; break;
	case '-': r.absent++; break;
	}
	if (!r.quiet)
		printf("%c %-*s  %-*s  %s\n", mark, r.name_width, name, r.value_width, value, text);
}

int finish(const Report &r)
{
	if (!r.quiet)
		printf("auxv-check: %u hold, %u wrong, %u cannot be told, %u absent\n", r.hold, r.wrong, r.untold,
		       r.absent);
	if (fflush(stdout) != 0 || ferror(stdout)) {
		fprintf(stderr, "auxv-check: standard output: %s\n", strerror(errno));
		return 2;
	}
	return r.wrong > 0;
}
