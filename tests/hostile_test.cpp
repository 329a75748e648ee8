// Wrong vectors and meddling start-up code, as loaders, emulators and
// sandboxes hand them: judged, never obeyed.
#include "harness.hpp"
#include "report.hpp"

#include "built.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

using namespace harness;

// AT_EXECFN naming what is no regular file: never opened (a FIFO would hang
// the open, a terminal become the controlling one), and '!' saying what it is.
struct Special {
	const char *name;
	const char *says;  // what the path is
};

class NamedSpecialFile : public OnTheShim<::testing::TestWithParam<Special>> {
protected:
	// The path of such a file, made in the test's directory where it must be.
	std::string make(const std::string &name)
	{
		if (name == "Fifo") {
			const std::string path = tmp / "fifo";
			if (mkfifo(path.c_str(), 0600) != 0)
				fail("mkfifo " + path);
			return path;
		}
		if (name == "Socket") {
			const std::string path = tmp / "socket";
			socket_fd = bound_socket(path);
			return path;
		}
		if (name == "Directory")
			return tmp.path();
		return name == "Terminal" ? "/dev/tty" : "/dev/null";
	}

	void TearDown() override
	{
		if (socket_fd >= 0)
			close(socket_fd);
	}

	TempDir tmp;
	int socket_fd = -1;
};

TEST_P(NamedSpecialFile, IsWrongSayingWhatItIsAndIsNeverOpened)
{
	const Special &s = GetParam();
	const std::string path = make(s.name);
	Launch launch;
	launch.edit = "31=str:" + path;
	// A run that opens the FIFO waits for ever: the bound turns that into a failure.
	launch.wrapper = {"timeout", "20"};
	const std::string trace = tmp / "trace";
	if (!emulated())
		launch.wrapper.insert(launch.wrapper.end(), {"strace", "-f", "-qq", "-o", trace, "-e", "trace=open,openat"});
	const Report r = check(launch);
	ASSERT_EQ(r.status, 1) << shown(r);
	const Row *const execfn = row_of(r, "AT_EXECFN");
	ASSERT_NE(execfn, nullptr) << shown(r);
	EXPECT_EQ(execfn->mark, '!') << execfn->line;
	EXPECT_NE(execfn->line.find(std::string("\"") + path + "\" is " + s.says), std::string::npos) << execfn->line;
	EXPECT_TRUE(sums_up(r));
	if (!emulated()) {
		const std::string opened = slurp(trace);
		EXPECT_EQ(opened.find("\"" + path + "\""), std::string::npos) << opened;
	}
}

INSTANTIATE_TEST_SUITE_P(Paths, NamedSpecialFile,
	::testing::Values(Special{"Fifo", "a FIFO"}, Special{"Socket", "a socket"},
	                  Special{"Directory", "a directory"}, Special{"NullDevice", "a character device"},
	                  Special{"Terminal", "a character device"}),
	[](const auto &info) { return std::string(info.param.name); });

// A vector without AT_SYSINFO_EHDR (a preload may turn it into AT_IGNORE)
// still runs with the vDSO mapped: i386's AT_SYSINFO is judged against it.
using WithoutVdsoEntry = OnTheShim<::testing::Test>;

TEST_F(WithoutVdsoEntry, SysinfoIsJudgedAgainstTheMappedVdso)
{
#if !defined(__i386__)
	GTEST_SKIP() << "Linux hands AT_SYSINFO to i386 programs alone";
#endif
	if (!harness::handed("AT_SYSINFO"))
		GTEST_SKIP() << "this run is handed no AT_SYSINFO";
	Launch launch;
	launch.edit = "33- 1+@33";
	const Report r = check(launch);
	const Row *const sysinfo = row_of(r, "AT_SYSINFO");
	ASSERT_NE(sysinfo, nullptr) << shown(r);
	EXPECT_EQ(sysinfo->mark, ' ') << sysinfo->line;
	EXPECT_NE(sysinfo->line.find("the [vdso] at"), std::string::npos) << sysinfo->line;
}

// A vDSO image the vector points at outside the [vdso] is judged, and its
// code never called: a copy of the real one, which would fault if it were.
// (The edit makes the kernel's copy differ, which is the line's own '!'.)
using VdsoElsewhere = OnTheShim<::testing::Test>;

TEST_F(VdsoElsewhere, IsJudgedAndNeverCalled)
{
	if (!harness::handed("AT_SYSINFO_EHDR"))
		GTEST_SKIP() << "this run is handed no vDSO";
	Launch launch;
	launch.edit = "33=vdso-copy";
	const Report r = check(launch);
	const Row *const vdso = row_of(r, "AT_SYSINFO_EHDR");
	ASSERT_NE(vdso, nullptr) << shown(r);
	EXPECT_NE(vdso->line.find("not called: the maps show the [vdso] at"), std::string::npos) << vdso->line;
	// No trial's outcome: had it run, the copy would have raised SIGSEGV.
	for (const char *trial : {"raised", "agrees with", "disagrees with"})
		EXPECT_EQ(vdso->line.find(trial), std::string::npos) << vdso->line;
}

// Start-up code that meddles before main: the programs run to their end, and
// auxv-check blames nothing on a vector the kernel laid right.
class Meddled : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!elf::read(checker()).interpreter)
			GTEST_SKIP() << "a static executable takes no preloaded library";
		if (emulated() && !via_qemu())
			GTEST_SKIP() << "this emulator cannot preload a library into the guest alone";
	}

	Report meddled(const std::string &how, Launch launch = {})
	{
		launch.preload = built::meddle_library;
		launch.env.push_back("AUXV_MEDDLE=" + how);
		return check(launch);
	}

	TempDir tmp;
};

class EditedArrays : public Meddled, public ::testing::WithParamInterface<const char *> {};

// The arrays edited in place lead the walk from argv astray; the vector the
// kernel laid is found by its copy, judged there, and the edit said once.
TEST_P(EditedArrays, AreSaidOnceAndTheKernelsVectorJudged)
{
	const Report r = meddled(GetParam());
	ASSERT_TRUE(r.status == 0 || r.status == 1) << shown(r);
	EXPECT_TRUE(sums_up(r));
	size_t said = 0;
	for (const Row &row : r.rows)
		said += row.line.find("the arrays were edited before main") != std::string::npos;
	EXPECT_EQ(said, 1u) << shown(r);
	if (emulated())
		return;
	EXPECT_EQ(r.status, 0) << shown(r);
	for (const Row &row : r.rows)
		EXPECT_NE(row.mark, '!') << row.line;
	const Row *const random = row_of(r, "AT_RANDOM");
	ASSERT_NE(random, nullptr) << shown(r);
	EXPECT_EQ(random->mark, ' ') << random->line;
}

// print-auxv interprets nothing and cannot know: it still runs to its end.
TEST_P(EditedArrays, LeavePrintAuxvRunningToItsEnd)
{
	Launch launch;
	launch.preload = built::meddle_library;
	launch.env.push_back(std::string("AUXV_MEDDLE=") + GetParam());
	launch.args = {tmp / "out", tmp / "err"};
	EXPECT_EQ(run(launch).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Edits, EditedArrays, ::testing::Values("clear-environ0", "own-argv0"),
	[](const auto &info) { return std::string(info.param[0] == 'c' ? "FirstVariableCleared" : "OwnArgv0AndNoVariables"); });

// The executable replaced on disk after its exec, as an upgrade does: the
// file at AT_EXECFN is another, and the vector is not called wrong for it.
TEST_F(Meddled, ExecutableReplacedDuringTheRunIsNotBlamedOnTheVector)
{
	if (emulated())
		GTEST_SKIP() << "under an emulator /proc/self/exe is the emulator's";
	Launch launch;
	launch.program = tmp / "auxv-check";
	spill(launch.program, slurp(checker()));
	ASSERT_EQ(chmod(launch.program.c_str(), 0755), 0);
	spill(tmp / "new", "#!/bin/sh\necho the new version\n");
	const Report r = meddled("replace:" + (tmp / "new") + ":" + launch.program, launch);
	ASSERT_EQ(slurp(launch.program), "#!/bin/sh\necho the new version\n") << "the preload replaced nothing";
	EXPECT_EQ(r.status, 0) << shown(r);
	const Row *const execfn = row_of(r, "AT_EXECFN");
	ASSERT_NE(execfn, nullptr) << shown(r);
	EXPECT_EQ(execfn->mark, '?') << execfn->line;
	EXPECT_NE(execfn->line.find("gone from disk"), std::string::npos) << execfn->line;
}

// A /proc/self/auxv that opens and reads nothing is no copy of the vector.
TEST_F(Meddled, EmptyProcAuxvIsNoCopyOfTheVector)
{
	const Report r = meddled("empty-auxv");
	ASSERT_TRUE(r.status == 0 || r.status == 1) << shown(r);
	for (const Row &row : r.rows)
		EXPECT_EQ(row.line.find("/proc/self/auxv after"), std::string::npos) << row.line;
	if (!emulated()) {
		EXPECT_EQ(r.status, 0) << shown(r);
	}
}

// A kernel without the clock_gettime system call of the program's time
// (one built without 32-bit time, to a 32-bit program) leaves nothing to hold
// the vDSO's clock to: that cannot be told, and is no fault of the vector.
TEST(KernelClock, MissingIsNoFaultOfTheVdso)
{
	if (emulated())
		GTEST_SKIP() << "the emulator answers the program's system calls, not this kernel";
	if (!harness::handed("AT_SYSINFO_EHDR"))
		GTEST_SKIP() << "this run is handed no vDSO";
	Launch launch;
	launch.enosys = SYS_clock_gettime;
	const Report r = check(launch);
	const Row *const vdso = row_of(r, "AT_SYSINFO_EHDR");
	ASSERT_NE(vdso, nullptr) << shown(r);
	EXPECT_NE(vdso->mark, '!') << vdso->line;
	EXPECT_EQ(r.status, 0) << shown(r);
}

// A report that cannot be written for a file size limit is exit 2 and one
// line, not a death by SIGXFSZ.
TEST(AuxvCheckOutput, OverAFileSizeLimitIsStatusTwoAndOneLine)
{
	if (emulated() && !via_qemu())
		GTEST_SKIP() << "this emulator writes a file of its own at start-up, which the limit stops";
	TempDir tmp;
	Launch launch;
	launch.program = checker();
	launch.wrapper = {"sh", "-c", "exec \"$@\" >\"$0\"", tmp / "report"};
	launch.file_size_limit = 0;
	launch.wiring = Wiring::Pipes;
	const Outcome o = run(launch);
	EXPECT_EQ(o.status, 2) << o.err;
	EXPECT_EQ(o.err.find("auxv-check: standard output: "), 0u) << o.err;
	EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
	EXPECT_EQ(slurp(tmp / "report"), "");
}

} // namespace
