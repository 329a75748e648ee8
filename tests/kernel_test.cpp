// print-auxv against the kernel's own copy of the vector it was handed.
#include "harness.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace harness;

struct Case {
	const char *name;
	unsigned paths;  // how many of out, err and a third path are passed
	bool empty_env;
};

class KernelVector : public ::testing::TestWithParam<Case> {
protected:
	void SetUp() override
	{
		if (emulated())
			GTEST_SKIP() << "ptrace of an emulated process does not show its vector";
	}
	TempDir tmp;
};

TEST_P(KernelVector, BothListingsAreTheVectorTheKernelGaveAtExec)
{
	const Case &c = GetParam();
	Launch launch;
	launch.trace = true;
	const std::string paths[] = {tmp / "out", tmp / "err", tmp / "third"};
	launch.args.assign(paths, paths + c.paths);
	if (c.empty_env)
		launch.env.clear();

	const Outcome o = run(launch);
	ASSERT_EQ(o.status, 0);

	// A misread /proc copy would not hold the page size where it belongs.
	const Words vector = entries(o.kernel);
	bool pagesz = false;
	for (size_t i = 0; i < vector.size(); i += 2)
		pagesz |= vector[i] == 6 && vector[i + 1] == static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
	ASSERT_TRUE(pagesz) << "no AT_PAGESZ in the kernel's vector";

	const std::string out = c.paths >= 1 ? slurp(paths[0]) : o.out;
	const std::string err = c.paths >= 2 ? slurp(paths[1]) : o.err;
	EXPECT_EQ(out, listing(vector));
	EXPECT_EQ(err, dump(o.kernel));
	if (c.paths >= 1) {
		EXPECT_EQ(o.out, "");
	}
	if (c.paths >= 2) {
		EXPECT_EQ(o.err, "");
	}
	EXPECT_FALSE(exists(paths[2])) << "a third argument was opened";
}

INSTANTIATE_TEST_SUITE_P(Arguments, KernelVector,
	::testing::Values(
		Case{"NoArguments", 0, false},
		Case{"OutputPath", 1, false},
		Case{"OutputAndErrorPaths", 2, false},
		Case{"ThirdPathIgnored", 3, false},
		Case{"NoArgumentsEmptyEnvironment", 0, true},
		Case{"BothPathsEmptyEnvironment", 2, true}),
	[](const auto &info) { return std::string(info.param.name); });

} // namespace
