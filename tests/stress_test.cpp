// Big command lines and environments, and awkward paths: nothing crashes,
// hangs, opens what it should not or loses a byte.
#include "harness.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace harness;

struct Crowd {
	const char *name;
	unsigned variables;
	unsigned extra_args;  // after the output and error paths
};

class Crowded : public ::testing::TestWithParam<Crowd> {
protected:
	TempDir tmp;
};

TEST_P(Crowded, ListingsStayExactAndNothingPastTheSecondArgumentIsOpened)
{
	const Crowd &c = GetParam();
	Launch launch;
	launch.cwd = tmp.path();
	launch.trace = !emulated();
	launch.args = {"out", "err"};
	for (unsigned i = 0; i < c.extra_args; i++)
		launch.args.push_back("x" + std::to_string(i));
	// qemu-user's own start-up takes time that grows as the square of the
	// environment (1.8 s for 30,000 variables, 0.3 s for 10,000): under it a
	// sixth as many still fill dozens of pages.
	const unsigned variables = via_qemu() ? c.variables / 6 : c.variables;
	for (unsigned i = 0; i < variables; i++)
		launch.env.push_back("V" + std::to_string(i) + "=" + std::to_string(i));

	const Outcome o = run(launch);
	ASSERT_EQ(o.status, 0) << o.err;
	const std::string out = slurp(tmp / "out"), err = slurp(tmp / "err");
	if (launch.trace) {
		EXPECT_EQ(out, listing(entries(o.kernel)));
		EXPECT_EQ(err, dump(o.kernel));
	} else {
		EXPECT_TRUE(agree(out, err));
	}
	unsigned opened = 0;
	for (unsigned i = 0; i < c.extra_args; i++)
		opened += exists(tmp / ("x" + std::to_string(i)));
	EXPECT_EQ(opened, 0u);
}

INSTANTIATE_TEST_SUITE_P(Large, Crowded,
	::testing::Values(Crowd{"ManyVariables", 30000, 0}, Crowd{"ManyArguments", 0, 30000},
	                  Crowd{"ManyOfBoth", 20000, 20000}),
	[](const auto &info) { return std::string(info.param.name); });

const Words vector = {6, 4096, 0x7f80ffe0, 0xe0ff807f, 25, 0xffffd3cb, 0, 0};

class AwkwardPaths : public ::testing::Test {
protected:
	std::pair<Outcome, Expected> run_into(std::vector<std::string> paths)
	{
		Launch launch;
		launch.args = std::move(paths);
		return run_on(launch, vector);
	}

	TempDir tmp;
};

TEST_F(AwkwardPaths, BytesThatAreNotUtf8NameTheFilesAsGiven)
{
	const std::string out = tmp / "\xff\xfe-out", err = tmp / "\x80\xc0\x01-err";
	const auto [o, want] = run_into({out, err});
	ASSERT_EQ(o.status, 0);
	EXPECT_TRUE(want.pair(slurp(out), slurp(err)));
}

TEST_F(AwkwardPaths, DeeplyNestedPathsJustShortOfTheLimitWork)
{
	std::string dir = tmp.path();
	while (dir.size() < 3900) {
		dir += "/" + std::string(100, 'd');
		ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
	}
	const auto [o, want] = run_into({dir + "/out", dir + "/err"});
	ASSERT_EQ(o.status, 0);
	EXPECT_TRUE(want.pair(slurp(dir + "/out"), slurp(dir + "/err")));
}

TEST_F(AwkwardPaths, PathsOverTheLimitFailWithoutLosingTheOtherListing)
{
	const auto [o, want] = run_into({tmp / std::string(5000, 'd')});
	EXPECT_EQ(o.status, 1);
	EXPECT_EQ(o.out, "");
	EXPECT_TRUE(want.dump(o.err));
}

} // namespace
