// What holds of any run, emulated or not: both listings tell of one vector,
// in the executable's own word size and byte order, and it is a sane one.
#include "harness.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace {

using namespace harness;

struct Case {
	const char *name;
	bool into_files;
	bool empty_env;
};

// One run for each case, whose listings its three tests read: under a
// translator a run costs more than the checks.
struct CaseRun {
	int status;
	std::string out, err;
};

const CaseRun &run_of(const Case &c)
{
	static std::map<std::string, CaseRun> runs;
	const auto found = runs.find(c.name);
	if (found != runs.end())
		return found->second;
	TempDir tmp;
	Launch launch;
	if (c.into_files)
		launch.args = {tmp / "out", tmp / "err"};
	if (c.empty_env)
		launch.env.clear();
	const Outcome o = run(launch);
	CaseRun r{o.status, c.into_files ? slurp(tmp / "out") : o.out, c.into_files ? slurp(tmp / "err") : o.err};
	if (o.status != 0)
		r.err = o.err;
	return runs.emplace(c.name, std::move(r)).first->second;
}

class OwnVector : public ::testing::TestWithParam<Case> {
protected:
	void SetUp() override
	{
		const CaseRun &r = run_of(GetParam());
		ASSERT_EQ(r.status, 0) << r.err;
		out = r.out;
		err = r.err;
		vector = parse_listing(out);
	}

	std::uint64_t value_of(std::uint64_t type) const
	{
		for (size_t i = 0; i + 1 < vector.size(); i += 2)
			if (vector[i] == type)
				return vector[i + 1];
		ADD_FAILURE() << "no entry of type " << type;
		return 0;
	}

	std::string out, err;
	Words vector;
};

TEST_P(OwnVector, DumpHoldsTheListedEntriesByteForByte)
{
	EXPECT_TRUE(agree(out, err));
}

TEST_P(OwnVector, ProgramHeaderEntriesDescribeTheExecutable)
{
	EXPECT_EQ(value_of(4), elf_of_executable().phentsize);  // AT_PHENT
	EXPECT_EQ(value_of(5), elf_of_executable().phnum);      // AT_PHNUM
}

TEST_P(OwnVector, PageSizeIsAPowerOfTwo)
{
	const std::uint64_t page = value_of(6);  // AT_PAGESZ
	EXPECT_GE(page, 4096u);
	EXPECT_EQ(page & (page - 1), 0u);
}

INSTANTIATE_TEST_SUITE_P(Runs, OwnVector,
	::testing::Values(Case{"Inherited", false, false}, Case{"IntoFiles", true, false},
	                  Case{"EmptyEnvironment", false, true}),
	[](const auto &info) { return std::string(info.param.name); });

} // namespace
