// Where each listing goes, in what order it arrives, and what a lost one costs.
#include "harness.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

using namespace harness;

// Runs on the typical made-up vector where the shim can lay it, else on the
// process's own.
class Streams : public ::testing::Test {
protected:
	std::pair<Outcome, Expected> run_with(std::vector<std::string> args, Wiring wiring = Wiring::Apart,
	                                      std::vector<std::string> wrapper = {}, long long file_size_limit = -1)
	{
		Launch launch;
		launch.args = std::move(args);
		launch.wiring = wiring;
		launch.cwd = tmp.path();
		launch.wrapper = std::move(wrapper);
		launch.file_size_limit = file_size_limit;
		return run_on(launch, typical());
	}

	TempDir tmp;
	const std::string out = tmp / "out";
	const std::string err = tmp / "err";
};

TEST_F(Streams, ExistingLongerFilesAreTruncatedFirst)
{
	const std::string junk(100000, 'x');
	spill(out, junk);
	spill(err, junk);
	const auto [o, want] = run_with({out, err});
	ASSERT_EQ(o.status, 0);
	EXPECT_TRUE(want.pair(slurp(out), slurp(err)));
}

TEST_F(Streams, EndEntryFirstStillCreatesAndTruncatesBothFiles)
{
	if (const char *const why = why_no_shim())
		GTEST_SKIP() << why;
	spill(err, "old contents");
	Launch launch;
	launch.args = {out, err};
	launch.vector = {0, 0};
	const Outcome o = run(launch);
	ASSERT_EQ(o.status, 0);
	ASSERT_TRUE(exists(out));
	EXPECT_EQ(slurp(out), "");
	EXPECT_EQ(slurp(err), "");
	EXPECT_EQ(o.out + o.err, "");
}

// Nothing is written to find the loss by: only the reopen itself tells.
TEST_F(Streams, EndEntryFirstWithAPathThatCannotBeOpenedStillFails)
{
	if (const char *const why = why_no_shim())
		GTEST_SKIP() << why;
	Launch launch;
	launch.vector = {0, 0};
	launch.args = {tmp / "no/such/file"};
	EXPECT_EQ(run(launch).status, 1);
	launch.args = {out, tmp / "no/such/file"};
	EXPECT_EQ(run(launch).status, 1);
}

// Each reopened stream has its own file offset, and both are written at the
// final flush, standard error's first: the listing lands over the start of
// the dump.
TEST_F(Streams, SamePathTwiceHoldsTheListingOverTheStartOfTheDump)
{
	const auto [o, want] = run_with({out, out});
	ASSERT_EQ(o.status, 0);
	const std::string file = slurp(out);
	if (want.exact()) {
		ASSERT_GT(want.dump_text().size(), want.listing_text().size());
		EXPECT_EQ(file, want.listing_text() + want.dump_text().substr(want.listing_text().size()));
		return;
	}
	// Only the shape is known: a whole listing, then the tail of a dump.
	size_t end = 0;
	for (size_t i = 0; i < want.entries(); i++)
		end = file.find('\n', end) + 1;
	ASSERT_NE(end, 0u);
	EXPECT_TRUE(want.listing(file.substr(0, end)));
	const std::string tail = file.substr(end);
	EXPECT_NE(tail, "");
	EXPECT_EQ(tail.find_first_not_of(" -0123456789\n"), std::string::npos) << tail;
	EXPECT_EQ(tail.back(), '\n');
}

TEST_F(Streams, OnOnePipeTheUnbufferedDumpArrivesBeforeTheListing)
{
	const auto [o, want] = run_with({}, Wiring::OnePipe);
	ASSERT_EQ(o.status, 0);
	EXPECT_TRUE(want.joined(o.out, true));
}

TEST_F(Streams, OnATerminalTheLineBufferedListingArrivesFirst)
{
	const auto [o, want] = run_with({}, Wiring::Terminal);
	ASSERT_EQ(o.status, 0);
	EXPECT_TRUE(want.joined(o.out, false));
}

// A listing that was asked for and not delivered fails the run, silently:
// the other listing still comes out whole, and no message joins it. A reader
// that has gone and a file size limit are failed writes like any other, not
// a death by SIGPIPE or SIGXFSZ.
struct Loss {
	const char *name;
	std::vector<std::string> args;  // "{out}", "{err}", "{dir}" and "{missing}" stand for paths in the test's directory
	Wiring wiring;
	bool listing_in_file;  // else lost
	bool dump_inherited;   // else lost
	long long file_size_limit = -1;
};

class LostListing : public Streams, public ::testing::WithParamInterface<Loss> {};

TEST_P(LostListing, ExitsOneWithoutAMessageAndTheOtherListingWhole)
{
	const Loss &l = GetParam();
	if (l.file_size_limit >= 0 && emulated() && !via_qemu())
		GTEST_SKIP() << "this emulator writes a file of its own at start-up, which the limit stops";
	std::vector<std::string> args;
	for (const std::string &a : l.args)
		args.push_back(a == "{out}"       ? out
		               : a == "{err}"     ? err
		               : a == "{dir}"     ? tmp.path()
		               : a == "{missing}" ? tmp / "no/such/file"
		                                  : a);

	const auto [o, want] = run_with(args, l.wiring, {}, l.file_size_limit);
	EXPECT_EQ(o.status, 1);
	EXPECT_EQ(o.out, "");
	if (l.dump_inherited) {
		EXPECT_TRUE(want.dump(o.err));
	} else {
		EXPECT_EQ(o.err, "");
	}
	if (l.listing_in_file) {
		EXPECT_TRUE(want.listing(slurp(out)));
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
		Loss{"BothLost", {"{missing}", "{missing}"}, Wiring::Apart, false, false},
		Loss{"StdoutReaderGone", {}, Wiring::StdoutReaderGone, false, true},
		Loss{"StderrReaderGone", {"{out}"}, Wiring::StderrReaderGone, true, false},
		Loss{"OutputOverFileSizeLimit", {"{out}"}, Wiring::Pipes, false, true, 0},
		Loss{"BothOverFileSizeLimit", {"{out}", "{err}"}, Wiring::Pipes, false, false, 0}),
	[](const auto &info) { return std::string(info.param.name); });

// A stream whose reopening failed is closed, and nothing more is written to
// it: the calls made, as ltrace sees them, are the other stream's alone.
struct Closed {
	const char *name;
	unsigned lost;  // which path cannot be opened: 0 the output's, 1 the error's
};

class ClosedStream : public Streams, public ::testing::WithParamInterface<Closed> {};

TEST_P(ClosedStream, IsNeverWrittenTo)
{
	if (emulated())
		GTEST_SKIP() << "ltrace traces the emulator, not print-auxv";
	if (!elf_of_executable().interpreter)
		GTEST_SKIP() << "ltrace sees the calls into a shared C library alone";
	std::vector<std::string> args = {out, err};
	args[GetParam().lost] = tmp / "no/such/file";
	const std::string calls = tmp / "calls";
	const auto [o, want] = run_with(args, Wiring::Apart,
		{"ltrace", "-o", calls, "-e", "freopen64+printf+__printf_chk+fprintf+__fprintf_chk+fputc"});
	const std::string traced = slurp(calls);
	ASSERT_NE(traced.find("freopen64("), std::string::npos) << "ltrace saw no call: " << traced << o.err;
	// ltrace's own status is its own: print-auxv's is in the trace.
	EXPECT_NE(traced.find("exited (status 1)"), std::string::npos) << traced;
	size_t to_stdout = 0, to_stderr = 0;
	for (size_t at = 0; (at = traced.find("->", at)) != std::string::npos; at += 2) {
		const std::string call = traced.substr(at + 2, traced.find('(', at) - at - 2);
		to_stdout += call == "printf" || call == "__printf_chk";
		to_stderr += call == "fprintf" || call == "__fprintf_chk" || call == "fputc";
	}
	if (GetParam().lost == 0) {
		EXPECT_EQ(to_stdout, 0u) << traced;
		EXPECT_GT(to_stderr, 0u) << traced;
		EXPECT_TRUE(want.dump(slurp(err)));
	} else {
		EXPECT_GT(to_stdout, 0u) << traced;
		EXPECT_EQ(to_stderr, 0u) << traced;
		EXPECT_TRUE(want.listing(slurp(out)));
	}
}

INSTANTIATE_TEST_SUITE_P(Reopens, ClosedStream,
	::testing::Values(Closed{"Output", 0}, Closed{"Error", 1}),
	[](const auto &info) { return std::string(info.param.name); });

// A FIFO whose reader leaves while its listing is still coming. The listing
// must outgrow the FIFO's buffer, or its one write could land before the
// reader has gone and rightly succeed.
struct Leaving {
	const char *name;
	bool dump_into_fifo;  // else the listing
};

class FifoReaderLeaves : public Streams, public ::testing::WithParamInterface<Leaving> {};

TEST_P(FifoReaderLeaves, ExitsOneWithTheOtherListingWhole)
{
	if (const char *const why = why_no_shim())
		GTEST_SKIP() << why << ", and the real vector's listings fit a FIFO's buffer";
	const std::string fifo = tmp / "fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	std::thread reader([&] {
		const int fd = open(fifo.c_str(), O_RDONLY);
		if (fd >= 0)
			close(fd);
	});
	Words big;
	for (int i = 0; i < 4000; i++)
		big.insert(big.end(), {0x80808080, 0x80808080});
	big.insert(big.end(), {0, 0});
	Launch launch;
	launch.vector = big;
	launch.args = GetParam().dump_into_fifo ? std::vector<std::string>{out, fifo} : std::vector<std::string>{fifo};

	const Outcome o = run(launch);
	// Frees a reader still waiting for a writer that never came.
	const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
	if (fd >= 0)
		close(fd);
	reader.join();
	EXPECT_EQ(o.status, 1);
	if (GetParam().dump_into_fifo) {
		EXPECT_EQ(slurp(out), listing(big));
	} else {
		EXPECT_EQ(o.err, dump(image(big)));
	}
}

INSTANTIATE_TEST_SUITE_P(Fifo, FifoReaderLeaves,
	::testing::Values(Leaving{"OutputPath", false}, Leaving{"ErrorPath", true}),
	[](const auto &info) { return std::string(info.param.name); });

// The inherited standard error is unbuffered: each of its writes can fail on
// its own, with nothing left for the final flush to report.
enum class Broken { Device, Closed, MiddleWrite, LastWrite };

struct StderrFault {
	const char *name;
	Broken how;
};

class FailingStderr : public Streams, public ::testing::WithParamInterface<StderrFault> {};

TEST_P(FailingStderr, ExitsOneWithoutAMessageAndTheListingWhole)
{
	const Broken how = GetParam().how;
	if (how != Broken::Device && emulated() && !via_qemu())
		GTEST_SKIP() << "this emulator needs standard error open and writes to pipes of its own, "
		                "so the fault would not reach print-auxv alone";
	// One write per byte of an entry and one for its newline; the listing's
	// single write comes after them all, at the final flush.
	const size_t per_entry = 2 * layout().word + 1;
	const size_t entries = preloadable() ? typical().size() / 2 - 1 : Expected::shape().entries();
	const size_t writes = per_entry * entries;
	const size_t failing = how == Broken::MiddleWrite ? writes / 2 : writes;
	std::vector<std::string> wrapper;
	Wiring wiring = how == Broken::Device ? Wiring::StderrFull : how == Broken::Closed ? Wiring::StderrClosed : Wiring::Apart;
	if (how == Broken::MiddleWrite || how == Broken::LastWrite)
		wrapper = {"strace", "-qq", "-o", "/dev/null", "-e", "trace=write",
		           "-e", "inject=write:error=EIO:when=" + std::to_string(failing)};

	const auto [o, want] = run_with({}, wiring, wrapper);
	EXPECT_EQ(o.status, 1);
	EXPECT_TRUE(want.listing(o.out));
	if (wiring != Wiring::Apart)
		return;
	if (want.exact()) {
		// The dump whole but for the one write that failed.
		const std::string &dump = want.dump_text();
		std::vector<std::string> pieces;
		for (size_t at = 0; at < dump.size();) {
			const size_t next = dump[at] == '\n' ? at + 1 : dump.find_first_of(" \n", at + 1);
			pieces.push_back(dump.substr(at, next - at));
			at = next;
		}
		ASSERT_EQ(pieces.size(), writes);
		pieces.erase(pieces.begin() + static_cast<long>(failing - 1));
		std::string rest;
		for (const std::string &p : pieces)
			rest += p;
		EXPECT_EQ(o.err, rest);
	} else {
		EXPECT_EQ(o.err.find_first_not_of(" -0123456789\n"), std::string::npos) << o.err;
	}
}

INSTANTIATE_TEST_SUITE_P(Faults, FailingStderr,
	::testing::Values(StderrFault{"DeviceFull", Broken::Device}, StderrFault{"ClosedByCaller", Broken::Closed},
	                  StderrFault{"OneWriteInTheMiddleFails", Broken::MiddleWrite},
	                  StderrFault{"TheLastWriteFails", Broken::LastWrite}),
	[](const auto &info) { return std::string(info.param.name); });

} // namespace
