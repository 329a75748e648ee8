// auxv-check: say which entries of this process's auxiliary vector are wrong, and why.
#include "evidence.hpp"
#include "report.hpp"
#include "rules.hpp"
#include "types.hpp"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// Every type this architecture may hand, each list in turn.
static void for_each_expected(void (*fn)(unsigned long type, bool always, void *arg), void *arg)
{
	for (const unsigned long *list : {handed_everywhere, self.arch->always})
		for (const unsigned long *t = list; *t != 0; t++)
			fn(*t, true, arg);
	for (const unsigned long *t = self.arch->sometimes; *t != 0; t++)
		fn(*t, false, arg);
}

static void fit_missing(unsigned long type, bool, void *arg)
{
	if (find(type) == nullptr)
		fit(*static_cast<Report *>(arg), type_of(type)->name, "missing");
}

static void report_missing(unsigned long type, bool always, void *arg)
{
	if (find(type) != nullptr)
		return;
	Line line;
	judge_missing(type, always, line);
	emit(*static_cast<Report *>(arg), line.mark, type_of(type)->name, line.mark == '!' ? "missing" : "",
	     line.text);
}

int main(int argc, char **argv)
{
	// A reader that has gone is a failed write, exit 2, and not a death.
	signal(SIGPIPE, SIG_IGN);
	Report report;
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "-q") == 0) {
			report.quiet = true;
		} else if (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0) {
			printf("usage: auxv-check [-q]\n");
			return fflush(stdout) != 0 || ferror(stdout) ? 2 : 0;
		} else {
			fprintf(stderr, "auxv-check: unknown argument %s\nusage: auxv-check [-q]\n", argv[i]);
			return 2;
		}
	}

	gather(argc, argv);

	char name[32], value[32];
	fit(report, "", "missing");
	for (size_t i = 0; i < self.entries; i++) {
		value_text(self.auxv[i].type, self.auxv[i].value, value, sizeof value);
		fit(report, type_name(self.auxv[i].type, name, sizeof name), value);
	}
	if (self.arch != nullptr)
		for_each_expected(fit_missing, &report);

	for (size_t i = 0; i < self.entries; i++) {
		Line line;
		judge(i, line);
		value_text(self.auxv[i].type, self.auxv[i].value, value, sizeof value);
		emit(report, line.mark, type_name(self.auxv[i].type, name, sizeof name), value, line.text);
	}
	if (self.arch != nullptr)
		for_each_expected(report_missing, &report);
	else
		emit(report, '?', "AT_NULL", "", "no table of what Linux hands this architecture");
	if (self.kernel_source == nullptr) {
		emit(report, '?', "AT_NULL", "", "no copy of the vector from the kernel: no /proc/self/auxv, no PR_GET_AUXV");
	} else if (self.kernel_entries != self.entries) {
		char text[400];
		snprintf(text, sizeof text, "this vector ends after %zu entries, %s after %zu", self.entries,
		         self.kernel_source, self.kernel_entries);
		// A loader that ran first laid a vector of its own for this program.
		const char mark = self.loader_first ? ' ' : '!';
		if (self.loader_first)
			snprintf(text + strlen(text), sizeof text - strlen(text), ", which describes what the kernel ran");
		emit(report, mark, "AT_NULL", "", text);
	}
	return finish(report);
}
