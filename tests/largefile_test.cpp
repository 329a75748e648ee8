// A file over 2 GiB named as a path is truncated and written like any other:
// on a 32-bit target only the large-file reopen can open it at all.
#include "harness.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace harness;

constexpr long long big = 3LL << 30;

struct BigFile {
	const char *name;
	bool error_path;  // the big file is the error path; else the output path
};

const BigFile cases[] = {
	{"OutputPath", false},
	{"ErrorPath", true},
};

long long size_of(const std::string &path)
{
	struct stat64 st;
	return stat64(path.c_str(), &st) == 0 ? st.st_size : -1;
}

class ExistingFileOver2GiB : public ::testing::TestWithParam<BigFile> {};

TEST_P(ExistingFileOver2GiB, IsTruncatedAndTakesItsListing)
{
	TempDir tmp;
	const std::string file = tmp / "big", other = tmp / "other";
	const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_LARGEFILE, 0644);
	ASSERT_GE(fd, 0);
	ASSERT_EQ(ftruncate64(fd, big), 0) << "no sparse file of 3 GiB here";
	close(fd);

	Launch launch;
	launch.args = GetParam().error_path ? std::vector<std::string>{other, file} : std::vector<std::string>{file};
	const auto [o, want] = run_on(launch, {6, 4096, 17, 100, 0, 0});
	EXPECT_EQ(o.status, 0);
	// Read only what a listing can be: a file left as it was is 3 GiB.
	ASSERT_LT(size_of(file), 1LL << 20) << "the file was not truncated";
	if (GetParam().error_path)
		EXPECT_TRUE(want.pair(slurp(other), slurp(file)));
	else
		EXPECT_TRUE(want.pair(slurp(file), o.err));
}

INSTANTIATE_TEST_SUITE_P(LargeFiles, ExistingFileOver2GiB, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<BigFile> &info) { return info.param.name; });

} // namespace
