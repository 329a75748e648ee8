// Where each listing goes, in what order it arrives, and what a lost one costs.
#include "harness.hpp"

#include <gtest/gtest.h>

namespace {

using namespace harness;

const Words typical = {33, 0xf7f2b000, 16, 0x178bfbff, 6, 4096, 17, 100, 3, 0x56555034,
                       4, 32, 5, 11, 9, 0x56556060, 11, 1000, 23, 0, 25, 0xffffd3cb,
                       31, 0xffffdfe8, 15, 0xffffd3db, 0, 0};

class Streams : public ::testing::Test {
protected:
	Outcome run_with(std::vector<std::string> args, Wiring wiring = Wiring::Apart,
	                 const Words &vector = typical)
	{
		Launch launch;
		launch.args = std::move(args);
		launch.vector = vector;
		launch.wiring = wiring;
		launch.cwd = tmp.path();
		return run(launch);
	}

	TempDir tmp;
	const std::string out = tmp / "out";
	const std::string err = tmp / "err";
	const std::string want_listing = listing(typical);
	const std::string want_dump = dump(image(typical));
};

struct Redirect {
	const char *name;
	unsigned paths;
};

class Redirection : public Streams, public ::testing::WithParamInterface<Redirect> {};

TEST_P(Redirection, NamedFileTakesItsListingAndTheInheritedStreamGetsNothing)
{
	const unsigned paths = GetParam().paths;
	std::vector<std::string> args{out, err, tmp / "third", tmp / "fourth"};
	args.resize(paths);

	const Outcome o = run_with(args);
	ASSERT_EQ(o.status, 0);
	EXPECT_EQ(paths >= 1 ? slurp(out) : o.out, want_listing);
	EXPECT_EQ(paths >= 2 ? slurp(err) : o.err, want_dump);
	if (paths >= 1) {
		EXPECT_EQ(o.out, "");
	}
	if (paths >= 2) {
		EXPECT_EQ(o.err, "");
	}
	EXPECT_FALSE(exists(tmp / "third"));
	EXPECT_FALSE(exists(tmp / "fourth"));
}

INSTANTIATE_TEST_SUITE_P(Paths, Redirection,
	::testing::Values(Redirect{"None", 0}, Redirect{"OutputOnly", 1}, Redirect{"Both", 2},
	                  Redirect{"ExtraPathsIgnored", 4}),
	[](const auto &info) { return std::string(info.param.name); });

TEST_F(Streams, ExistingLongerFilesAreTruncatedFirst)
{
	const std::string junk(100000, 'x');
	spill(out, junk);
	spill(err, junk);
	ASSERT_EQ(run_with({out, err}).status, 0);
	EXPECT_EQ(slurp(out), want_listing);
	EXPECT_EQ(slurp(err), want_dump);
}

TEST_F(Streams, EndEntryFirstStillCreatesAndTruncatesBothFiles)
{
	spill(err, "old contents");
	const Outcome o = run_with({out, err}, Wiring::Apart, {0, 0});
	ASSERT_EQ(o.status, 0);
	ASSERT_TRUE(exists(out));
	EXPECT_EQ(slurp(out), "");
	EXPECT_EQ(slurp(err), "");
	EXPECT_EQ(o.out + o.err, "");
}

// Standard error writes as it goes from offset 0; standard output's buffer
// lands over the start of it at exit, through its own file offset.
// Nothing is written to find the loss by: only the reopen itself tells.
TEST_F(Streams, EndEntryFirstWithAPathThatCannotBeOpenedStillFails)
{
	const Words empty{0, 0};
	EXPECT_EQ(run_with({tmp / "no/such/file"}, Wiring::Apart, empty).status, 1);
	EXPECT_EQ(run_with({out, tmp / "no/such/file"}, Wiring::Apart, empty).status, 1);
}

TEST_F(Streams, SamePathTwiceHoldsTheListingOverTheStartOfTheDump)
{
	ASSERT_GT(want_dump.size(), want_listing.size());
	ASSERT_EQ(run_with({out, out}).status, 0);
	EXPECT_EQ(slurp(out), want_listing + want_dump.substr(want_listing.size()));
}

TEST_F(Streams, OnOnePipeTheUnbufferedDumpArrivesBeforeTheListing)
{
	const Outcome o = run_with({}, Wiring::OnePipe);
	ASSERT_EQ(o.status, 0);
	EXPECT_EQ(o.out, want_dump + want_listing);
}

TEST_F(Streams, OnATerminalTheLineBufferedListingArrivesFirst)
{
	const Outcome o = run_with({}, Wiring::Terminal);
	ASSERT_EQ(o.status, 0);
	EXPECT_EQ(o.out, want_listing + want_dump);
}

// A listing that was asked for and not delivered fails the run, silently:
// the other listing still comes out whole, and no message joins it.
struct Loss {
	const char *name;
	std::vector<std::string> args;  // "{out}", "{dir}" and "{missing}" stand for paths in the test's directory
	Wiring wiring;
	bool listing_in_file;  // else lost
	bool dump_inherited;   // else lost
};

class LostListing : public Streams, public ::testing::WithParamInterface<Loss> {};

TEST_P(LostListing, ExitsOneWithoutAMessageAndTheOtherListingWhole)
{
	const Loss &l = GetParam();
	std::vector<std::string> args;
	for (const std::string &a : l.args)
		args.push_back(a == "{out}" ? out : a == "{dir}" ? tmp.path() : a == "{missing}" ? tmp / "no/such/file" : a);

	const Outcome o = run_with(args, l.wiring);
	EXPECT_EQ(o.status, 1);
	EXPECT_EQ(o.out, "");
	EXPECT_EQ(o.err, l.dump_inherited ? want_dump : "");
	if (l.listing_in_file) {
		EXPECT_EQ(slurp(out), want_listing);
	}
}

INSTANTIATE_TEST_SUITE_P(Failures, LostListing,
	::testing::Values(
		Loss{"OutputInMissingDirectory", {"{missing}"}, Wiring::Apart, false, true},
		Loss{"OutputEmptyPath", {""}, Wiring::Apart, false, true},
		Loss{"OutputIsDirectory", {"{dir}"}, Wiring::Apart, false, true},
		Loss{"OutputDeviceFull", {"/dev/full"}, Wiring::Apart, false, true},
		Loss{"StdoutClosedByCaller", {}, Wiring::StdoutClosed, false, true},
		Loss{"ErrorInMissingDirectory", {"{out}", "{missing}"}, Wiring::Apart, true, false},
		Loss{"ErrorEmptyPath", {"{out}", ""}, Wiring::Apart, true, false},
		Loss{"ErrorIsDirectory", {"{out}", "{dir}"}, Wiring::Apart, true, false},
		Loss{"ErrorDeviceFull", {"{out}", "/dev/full"}, Wiring::Apart, true, false},
		Loss{"BothLost", {"{missing}", "{missing}"}, Wiring::Apart, false, false}),
	[](const auto &info) { return std::string(info.param.name); });

} // namespace
