// The report: a line per entry in columns, or one JSON document, and the closing count.
#pragma once

struct Report {
	bool quiet = false;
	bool json = false;
	int name_width = 0, value_width = 0;
	unsigned hold = 0, wrong = 0, untold = 0, absent = 0;
	bool first = true;  // no line emitted yet
};

// The type's name, or its number for one Linux does not define.
const char *type_name(unsigned long type, char *buf, unsigned long size);
// The value as the report shows it: addresses and bit masks in hex.
void value_text(unsigned long type, unsigned long value, char *buf, unsigned long size);
// Widens the columns to fit a name and a value.
void fit(Report &r, const char *name, const char *value);
// One line: `value` null for an entry that is missing or no entry's.
void emit(Report &r, char mark, unsigned long type, const unsigned long *value, const char *text);
// The closing count; the exit status: 2 when the report could not be written.
int finish(Report &r);
