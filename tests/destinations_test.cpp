// Where each listing goes, for every way a run can be told what to expect:
// the inherited stream, a named file, and nothing past the second path.
#include "harness.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace harness;

struct Destination {
	const char *name;
	unsigned paths;  // how many of out, err and two more are passed
	bool empty_env;
};

class Destinations : public ::testing::TestWithParam<Destination> {};

TEST_P(Destinations, EachListingGoesWhereItsPathSaysAndNothingElseIsOpened)
{
	const Destination &d = GetParam();
	for (const Source source : sources()) {
		SCOPED_TRACE(name(source));
		TempDir tmp;
		const std::string paths[] = {tmp / "out", tmp / "err", tmp / "third", tmp / "fourth"};
		Launch launch;
		launch.args.assign(paths, paths + d.paths);
		launch.cwd = tmp.path();
		if (d.empty_env)
			launch.env.clear();

		const auto [o, want] = run_from(launch, source);
		ASSERT_EQ(o.status, 0) << o.err;
		if (source == Source::Kernel) {
			// A misread /proc copy would not hold the page size where it belongs.
			const Words vector = entries(o.kernel);
			bool pagesz = false;
			for (size_t i = 0; i + 1 < vector.size(); i += 2)
				pagesz |= vector[i] == 6 && vector[i + 1] == static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
			ASSERT_TRUE(pagesz) << "no AT_PAGESZ in the kernel's vector";
		}
		EXPECT_TRUE(want.pair(d.paths >= 1 ? slurp(paths[0]) : o.out, d.paths >= 2 ? slurp(paths[1]) : o.err));
		if (d.paths >= 1) {
			EXPECT_EQ(o.out, "");
		}
		if (d.paths >= 2) {
			EXPECT_EQ(o.err, "");
		}
		EXPECT_FALSE(exists(paths[2])) << "a third argument was opened";
		EXPECT_FALSE(exists(paths[3])) << "a fourth argument was opened";
	}
}

INSTANTIATE_TEST_SUITE_P(Paths, Destinations,
	::testing::Values(
		Destination{"None", 0, false},
		Destination{"OutputPath", 1, false},
		Destination{"OutputAndErrorPaths", 2, false},
		Destination{"ExtraPathsNeverOpened", 4, false},
		Destination{"NoneEmptyEnvironment", 0, true},
		Destination{"BothPathsEmptyEnvironment", 2, true}),
	[](const auto &info) { return std::string(info.param.name); });

} // namespace
