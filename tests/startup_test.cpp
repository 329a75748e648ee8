// The vector the kernel handed, whatever the C library did to the environment
// before main, and a set-user-ID copy that opens its paths as its caller.
#include "harness.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>

namespace {

using namespace harness;

constexpr uid_t nobody = 65534;

// Why a set-user-ID copy cannot be tried here, or null when it can.
const char *why_no_setuid(const TempDir &tmp)
{
	if (geteuid() != 0)
		return "only root can make a set-user-ID copy owned by another user";
	if (emulated())
		return "under an emulator the emulator is the executable, and its mode counts";
	struct statvfs fs;
	if (statvfs(tmp.path().c_str(), &fs) != 0 || (fs.f_flag & ST_NOSUID))
		return "the temporary directory is mounted nosuid";
	return nullptr;
}

// A set-user-ID copy of `program` in `tmp`, owned by `owner`.
std::string setuid_copy(const TempDir &tmp, const std::string &program, uid_t owner)
{
	const std::string copy = tmp / "setuid";
	spill(copy, slurp(program));
	if (chmod(tmp.path().c_str(), 0755) != 0 || chown(copy.c_str(), owner, owner) != 0 ||
	    chmod(copy.c_str(), 04755) != 0)
		throw std::runtime_error("cannot make " + copy + " set-user-ID");
	return copy;
}

std::uint64_t value_of(const Words &vector, std::uint64_t type)
{
	for (size_t i = 0; i + 1 < vector.size(); i += 2)
		if (vector[i] == type)
			return vector[i + 1];
	return ~std::uint64_t{0};
}

// What the C library does to the environment before main.
enum class Change {
	Preload,    // a preloaded library's setenv: main gets the C library's copy
	SecureRun,  // a set-user-ID run: unsafe variables removed in place
};

struct Start {
	const char *name;
	Change change;
};

const Start starts[] = {{"PreloadAddsAVariable", Change::Preload}, {"SecureRunLosesVariables", Change::SecureRun}};

class ChangedEnvironment : public ::testing::TestWithParam<Start> {
protected:
	// The launch of `program`, or the reason it cannot be made here.
	const char *prepare(Launch &launch, const std::string &program)
	{
		if (GetParam().change == Change::Preload) {
			if (!elf::read(program).interpreter)
				return "a static executable takes no preloaded library";
			if (emulated() && !via_qemu())
				return "this emulator cannot preload a library into the guest alone";
			launch.program = program;
			launch.preload = setenv_library();
		} else {
			if (const char *why = why_no_setuid(tmp))
				return why;
			launch.program = setuid_copy(tmp, program, nobody);
			// The C library removes these from a secure run's environment.
			launch.env.push_back("TMPDIR=/tmp");
			launch.env.push_back("LD_LIBRARY_PATH=/nonexistent");
			launch.env.push_back("TMPDIR=/var/tmp");
		}
		return nullptr;
	}

	TempDir tmp;
};

class Listings : public ChangedEnvironment {};
class AuxvCheck : public ChangedEnvironment {};

TEST_P(Listings, AreTheVectorTheKernelHanded)
{
	Launch launch;
	if (const char *why = prepare(launch, executable()))
		GTEST_SKIP() << why;
	launch.args = {tmp / "out", tmp / "err"};
	const auto [o, want] = run_from(launch, emulated() ? Source::Shape : Source::Kernel);
	ASSERT_EQ(o.status, 0) << o.err;
	if (GetParam().change == Change::SecureRun) {
		ASSERT_EQ(value_of(entries(o.kernel), 23), 1u) << "the kernel's copy has no AT_SECURE 1: no secure run";
	}
	EXPECT_TRUE(want.pair(slurp(tmp / "out"), slurp(tmp / "err")));
}

TEST_P(AuxvCheck, ReadsTheVectorTheKernelHanded)
{
	Launch launch;
	if (const char *why = prepare(launch, checker()))
		GTEST_SKIP() << why;
	const Outcome o = run(launch);
	if (emulated()) {
		// An emulator may hand wrong entries; the report must still be whole.
		EXPECT_TRUE(o.status == 0 || o.status == 1) << o.out << o.err;
		EXPECT_NE(o.out.find("\nauxv-check: "), std::string::npos) << o.out;
		return;
	}
	EXPECT_EQ(o.status, 0) << o.out << o.err;
	EXPECT_EQ(o.out.find("\n!"), std::string::npos) << o.out;
	EXPECT_NE(o.out.find(" 0 wrong,"), std::string::npos) << o.out;
}

const auto start_name = [](const auto &info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Starts, Listings, ::testing::ValuesIn(starts), start_name);
INSTANTIATE_TEST_SUITE_P(Starts, AuxvCheck, ::testing::ValuesIn(starts), start_name);

// A set-user-ID-root copy run by nobody: a path nobody may not write is a
// lost listing, and the other is written, by nobody.
struct Guarded {
	const char *name;
	unsigned private_path;  // which of the two paths lies in root's own directory
};

class SetUserIdRootCopy : public ::testing::TestWithParam<Guarded> {};

TEST_P(SetUserIdRootCopy, OpensItsPathsAsItsCaller)
{
	TempDir tmp;
	if (const char *why = why_no_setuid(tmp))
		GTEST_SKIP() << why;
	const Guarded &g = GetParam();
	const std::string copy = setuid_copy(tmp, executable(), 0);
	ASSERT_EQ(mkdir((tmp / "private").c_str(), 0700), 0);
	ASSERT_EQ(mkdir((tmp / "open").c_str(), 0777), 0);
	ASSERT_EQ(chmod((tmp / "open").c_str(), 0777), 0);
	const std::string guarded = tmp / "private/file";
	spill(guarded, "root's own\n");
	ASSERT_EQ(chmod(guarded.c_str(), 0600), 0);

	Launch launch;
	launch.program = copy;
	launch.wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
	launch.args = {tmp / "open/out", tmp / "open/err"};
	launch.args[g.private_path] = guarded;
	const Outcome o = run(launch);

	EXPECT_EQ(o.status, 1) << o.err;
	EXPECT_EQ(slurp(guarded), "root's own\n");
	const std::string written = launch.args[1 - g.private_path];
	struct stat st;
	ASSERT_EQ(stat(written.c_str(), &st), 0) << written << " was not written";
	EXPECT_EQ(st.st_uid, nobody) << written << " was created with the owner's ids";
	const Expected want = Expected::shape();
	if (g.private_path == 0)
		EXPECT_TRUE(want.dump(slurp(written)));
	else
		EXPECT_TRUE(want.listing(slurp(written)));
}

INSTANTIATE_TEST_SUITE_P(Paths, SetUserIdRootCopy,
	::testing::Values(Guarded{"OutputPathRootOnly", 0}, Guarded{"ErrorPathRootOnly", 1}),
	[](const auto &info) { return std::string(info.param.name); });

} // namespace
