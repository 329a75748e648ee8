// auxv-check's report, read back: its lines, marks and closing count.
#pragma once

#include "launch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harness {

struct Row {
	char mark;
	std::string name;
	std::string line;
};

struct Report {
	int status = -1;
	std::vector<Row> rows;
	std::string closing;  // the summing-up line
	std::string err;
	std::string kernel;   // the run's Outcome's, when traced
	Words laid;
};

// Runs auxv-check (or launch.program) and reads its report.
Report check(Launch launch);
std::string shown(const Report &r);
// Each line counted once in the closing line, by its mark.
::testing::AssertionResult sums_up(const Report &r);
// Every '!' is true: no entry of the laid vector, to its first end entry,
// that the kernel handed as it is, and that is its type's only one there,
// is called wrong.
::testing::AssertionResult blames_only_what_differs(const Report &r, const Words &kernel, const Words &laid);
// Whether a plain run of auxv-check here is handed that entry.
bool handed(const std::string &name);
// The first line of that entry, or null.
const Row *row_of(const Report &r, const std::string &name);

} // namespace harness
