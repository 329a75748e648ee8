// The report: a line per entry in columns, or one JSON document, and the closing count.
#include "report.hpp"

#include "types.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

// The result is the type table's string or `buf` itself, so `buf` must outlive the use of the
// name.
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
	// The # flag puts no 0x before zero, so a hex type of value 0 reads "0".
	snprintf(buf, size, t != nullptr && t->hex ? "%#lx" : "%lu", value);
}

// Widths must be settled before the first emit(), since a printed line cannot be padded again:
// main() goes over the entries once for fit() and again for the lines.
void fit(Report &r, const char *name, const char *value)
{
	if (static_cast<int>(strlen(name)) > r.name_width)
		r.name_width = static_cast<int>(strlen(name));
	if (static_cast<int>(strlen(value)) > r.value_width)
		r.value_width = static_cast<int>(strlen(value));
}

// A JSON string: quotes, backslashes and every byte outside printable ASCII escaped.
static void json_string(const char *s)
{
	putchar('"');
	for (; *s != '\0'; s++) {
		const unsigned char c = static_cast<unsigned char>(*s);
		if (c == '"' || c == '\\')
			printf("\\%c", c);
		else if (c < 0x20 || c >= 0x7f)
			printf("\\u%04x", c);
		else
			putchar(c);
	}
	putchar('"');
}

// The value twice: as a number, and as the text report shows it, which a
// parser that reads numbers as doubles cannot round above 2^53.
static void json_entry(char mark, unsigned long type, const char *name, const unsigned long *value,
                       const char *shown, const char *text)
{
	printf("    {\"type\": %lu, \"name\": ", type);
	json_string(name);
	if (value != nullptr)
		printf(", \"value\": %lu, \"value_shown\": \"%s\"", *value, shown);
	else
		printf(", \"value\": null, \"value_shown\": null");
	printf(", \"mark\": \"%c\", \"evidence\": ", mark);
	json_string(text);
	putchar('}');
}

void emit(Report &r, char mark, unsigned long type, const unsigned long *value, const char *text)
{
	// Counted before the look at `quiet`, since finish() takes the exit status from these counts.
	switch (mark) {
	case ' ': r.hold++; break;
	case '!': r.wrong++; break;
	case '?': r.untold++; break;
	case '-': r.absent++; break;
	}
	char number[32], shown[32] = "";
	const char *const name = type_name(type, number, sizeof number);
	// Type 0 also serves for lines about no entry, so a '!' there leaves the value column blank.
	if (value != nullptr)
		value_text(type, *value, shown, sizeof shown);
	else if (mark == '!' && type != 0)
		snprintf(shown, sizeof shown, "missing");
	if (!r.quiet && r.json) {
		// The separator goes before an entry, not after it, so no comma trails the last one. The
		// ",\n" format leaves the version argument unread, which printf allows.
		printf(r.first ? "{\"program\": \"auxv-check\", \"version\": \"%s\", \"entries\": [\n" : ",\n",
		       PRINT_AUXV_VERSION);
		json_entry(mark, type, name, value, shown, text);
	} else if (!r.quiet) {
		printf("%c %-*s  %-*s  %s\n", mark, r.name_width, name, r.value_width, shown, text);
	}
	r.first = false;
}

int finish(Report &r)
{
	if (!r.quiet && r.json) {
		if (r.first)
			printf("{\"program\": \"auxv-check\", \"version\": \"%s\", \"entries\": [", PRINT_AUXV_VERSION);
		printf("\n  ],\n  \"summary\": {\"hold\": %u, \"wrong\": %u, \"cannot_be_told\": %u, \"absent\": %u}}\n",
		       r.hold, r.wrong, r.untold, r.absent);
	} else if (!r.quiet) {
		printf("auxv-check: %u hold, %u wrong, %u cannot be told, %u absent\n", r.hold, r.wrong, r.untold,
		       r.absent);
	}
	// A failed write shows at this flush, or came earlier and is remembered by ferror().
	if (fflush(stdout) != 0 || ferror(stdout)) {
		fprintf(stderr, "auxv-check: standard output: %s\n", strerror(errno));
		return 2;
	}
	return r.wrong > 0;
}
