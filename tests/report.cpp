// auxv-check's report, read back: its lines, marks and closing count.
#include "report.hpp"

#include <map>
#include <sstream>

namespace harness {

// Runs the checker through run() and splits its standard output into rows, which the functions
// below judge or search. A line starting with "auxv-check: " becomes the closing line; any other
// becomes a Row, kept in printed order because blames_only_what_differs pairs row i with entry i.
// names_handed also goes through here, once, with a default Launch, and handed searches the names
// it keeps.
Report check(Launch launch)
{
	if (launch.program.empty())
		launch.program = checker();
	const Outcome o = run(launch);
	Report r;
	r.status = o.status;
	r.err = o.err;
	r.kernel = o.kernel;
	r.laid = o.laid;
	std::istringstream in(o.out);
	for (std::string line; std::getline(in, line);) {
		if (line.rfind("auxv-check: ", 0) == 0) {
			r.closing = line;
			continue;
		}
		// substr(2) would throw on a line shorter than two characters, so short lines yield an
		// empty name; "? X 5" yields mark '?' and name "X".
		std::istringstream words(line.substr(line.size() > 2 ? 2 : line.size()));
		Row row{line.empty() ? '\0' : line[0], "", line};
		words >> row.name;
		r.rows.push_back(row);
	}
	return r;
}

std::string shown(const Report &r)
{
	std::string text;
	for (const Row &row : r.rows)
		text += row.line + "\n";
	return text + r.closing + "\n" + r.err;
}

::testing::AssertionResult sums_up(const Report &r)
{
	std::map<char, unsigned> count;
	for (const Row &row : r.rows)
		count[row.mark]++;
	std::ostringstream want;
	// operator[] supplies 0 for a mark that no row carries.
	want << "auxv-check: " << count[' '] << " hold, " << count['!'] << " wrong, " << count['?']
	     << " cannot be told, " << count['-'] << " absent";
	if (r.closing == want.str())
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "the closing line is \"" << r.closing << "\", not \"" << want.str()
	                                     << "\"\n" << shown(r);
}

::testing::AssertionResult blames_only_what_differs(const Report &r, const Words &kernel, const Words &laid)
{
	const Words want = to_first_end(laid);
	// Words pair up as type and value: 6 4096 0 0 gives listed = 1. Rows beyond that count are not
	// judged.
	size_t listed = 0;
	while (2 * listed + 1 < want.size() && want[2 * listed] != 0)
		listed++;
	if (r.rows.size() < listed)
		return ::testing::AssertionFailure() << "fewer lines than entries\n" << shown(r);
	for (size_t i = 0; i < listed; i++) {
		bool handed = false, repeated = false;
		for (size_t j = 0; j + 1 < kernel.size(); j += 2)
			handed |= kernel[j] == want[2 * i] && kernel[j + 1] == want[2 * i + 1];
		// A type laid twice is exempt: with 11 1000 11 1000, a '!' on either row passes.
		for (size_t j = 0; j < listed; j++)
			repeated |= j != i && want[2 * j] == want[2 * i];
		if (handed && !repeated && r.rows[i].mark == '!')
			return ::testing::AssertionFailure()
			       << "the kernel handed " << want[2 * i] << " " << want[2 * i + 1] << "\n" << shown(r);
	}
	return ::testing::AssertionSuccess();
}

static const std::vector<std::string> &names_handed()
{
	static const std::vector<std::string> names = [] {
		std::vector<std::string> found;
		for (const Row &row : check(Launch{}).rows)
			if (row.mark != '-' && row.line.find(" missing ") == std::string::npos)
				found.push_back(row.name);
		return found;
	}();
	return names;
}

bool handed(const std::string &name)
{
	for (const std::string &n : names_handed())
		if (n == name)
			return true;
	return false;
}

// The pointer leads into r.rows, so r must outlive it; do not pass a temporary Report and keep the
// result.
const Row *row_of(const Report &r, const std::string &name)
{
	for (const Row &row : r.rows)
		if (row.name == name)
			return &row;
	return nullptr;
}

} // namespace harness
