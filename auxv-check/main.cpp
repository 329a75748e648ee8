// auxv-check: say which entries of this process's auxiliary vector are wrong, and why.
#include "evidence.hpp"
#include "report.hpp"
#include "rules.hpp"
#include "types.hpp"

#include <getopt.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

static void fit_missing(unsigned long type, void *arg)
{
	fit(*static_cast<Report *>(arg), type_of(type)->name, "missing");
}

static void report_missing(unsigned long type, void *arg)
{
	Line line;
	judge_missing(type, line);
	emit(*static_cast<Report *>(arg), line.mark, type, nullptr, line.text);
}

static const char usage[] = "usage: auxv-check [-hq] [--json] [--version]\n";

// Exit 0 once standard output holds what was printed, else 2, saying why.
static int written()
{
	if (fflush(stdout) == 0 && !ferror(stdout))
		return 0;
	fprintf(stderr, "auxv-check: standard output: %s\n", strerror(errno));
	return 2;
}

static int help()
{
	printf("%s", usage);
	printf("Say which entries of this process's auxiliary vector are wrong, and why: one\n"
	       "line each, with a mark, the entry's name, its value and what was found.\n"
	       "' ' holds: an independent source agrees, or, saying \"within\", a bound holds;\n"
	       "'!' wrong: contradicted, unreadable, malformed, twice, or missing though Linux\n"
	       "hands it to every program; '?' cannot be told here, and why; '-' absent,\n"
	       "though Linux hands it at times, and what that means. Exit 0 when no line is\n"
	       "'!', 1 when one is, 2 on trouble.\n"
	       "  -q         print nothing; the exit status tells\n"
	       "  --json     one JSON document: each line's type, name, value, mark and\n"
	       "             evidence, and the counts\n"
	       "  --version  print the version\n");
	return written();
}

static int trouble(const char *what, const char *why)
{
	fprintf(stderr, "auxv-check: %s: %s\n%s", what, why, usage);
	return 2;
}

int main(int argc, char **argv)
{
	// A reader that has gone or a file size limit is a failed write, exit 2,
	// and not a death.
	signal(SIGPIPE, SIG_IGN);
	signal(SIGXFSZ, SIG_IGN);
	Report report;
	// Values no short option has: getopt_long hands a long option's back as
	// optopt when it is given an argument it takes none of.
	enum { version = 1, json, long_help };
	const option longs[] = {{"help", no_argument, nullptr, long_help}, {"json", no_argument, nullptr, json},
	                        {"version", no_argument, nullptr, version}, {}};
	opterr = 0;
	// Most runs take no option, and then getopt_long's page of the C library
	// is never touched.
	for (int c; argc > 1 && (c = getopt_long(argc, argv, "+hq", longs, nullptr)) != -1;) {
		switch (c) {
		case 'h':
		case long_help:
			return help();
		case 'q':
			report.quiet = true;
			break;
		case json:
			report.json = true;
			break;
		case version:
			printf("auxv-check %s\n", PRINT_AUXV_VERSION);
			return written();
		default: {
			char word[64];
			if (optopt == 0) {
				// An unknown long option: the word as given, up to any '='.
				snprintf(word, sizeof word, "%.*s", static_cast<int>(strcspn(argv[optind - 1], "=")),
				         argv[optind - 1]);
				return trouble(word, "unknown option");
			}
			for (const option &o : longs)
				if (o.name != nullptr && o.val == optopt) {
					snprintf(word, sizeof word, "--%s", o.name);
					return trouble(word, "takes no argument");
				}
			snprintf(word, sizeof word, "-%c", optopt);
			return trouble(word, "unknown option");
		}
		}
	}
	if (optind < argc)
		return trouble(argv[optind], "an operand, and auxv-check takes none");

	gather(argc, argv);

	char name[32], value[32];
	fit(report, "", "missing");
	for (size_t i = 0; i < self.entries; i++) {
		value_text(self.auxv[i].type, self.auxv[i].value, value, sizeof value);
		fit(report, type_name(self.auxv[i].type, name, sizeof name), value);
	}
	if (self.arch != nullptr)
		for_each_missing(fit_missing, &report);

	for (size_t i = 0; i < self.entries; i++) {
		Line line;
		judge(i, line);
		emit(report, line.mark, self.auxv[i].type, &self.auxv[i].value, line.text);
	}
	if (self.arch != nullptr)
		for_each_missing(report_missing, &report);
	else
		emit(report, '?', AT_NULL, nullptr, "no table of what Linux hands this architecture");
	if (self.arrays_edited[0] != '\0')
		emit(report, ' ', AT_NULL, nullptr, self.arrays_edited);
	if (self.kernel_source == nullptr) {
		emit(report, '?', AT_NULL, nullptr, "no copy of the vector from the kernel: no /proc/self/auxv, no PR_GET_AUXV");
	} else if (self.kernel_entries != self.entries) {
		char text[400];
		snprintf(text, sizeof text, "this vector ends after %zu entries, %s after %zu", self.entries,
		         self.kernel_source, self.kernel_entries);
		// A loader that ran first laid a vector of its own for this program.
		const char mark = self.loader_first ? ' ' : '!';
		if (self.loader_first)
			snprintf(text + strlen(text), sizeof text - strlen(text), ", which describes what the kernel ran");
		emit(report, mark, AT_NULL, nullptr, text);
	}
	return finish(report);
}
