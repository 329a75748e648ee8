// auxv-check's copies of memory a vector points at: all that is readable, up
// to the first page that is not, over as many pages as asked.
#include "../auxv-check/memory.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Readable pages with one that is not after them, and one more readable
// beyond it, which no copy may reach.
constexpr size_t readable_pages = 20;

struct Read {
	const char *name;
	size_t from, size;  // from the first page's start
	size_t copied;
};

const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));

const Read reads[] = {
	{"WithinAPage", 100, 200, 200},
	{"AcrossAPageBoundary", page - 8, 16, 16},
	// More pages than one system call takes.
	{"ManyPagesAtOnce", 50, (readable_pages - 1) * page, (readable_pages - 1) * page},
	{"ToTheLastReadableByte", 0, readable_pages * page, readable_pages * page},
	{"StopsAtTheUnreadablePage", 50, (readable_pages + 1) * page, readable_pages * page - 50},
	{"StopsThereFromMidPage", readable_pages * page - 3, 10, 3},
	{"NothingFromTheUnreadablePage", readable_pages * page, 8, 0},
	{"NothingAskedNothingCopied", 0, 0, 0},
};

class MemoryRead : public ::testing::TestWithParam<Read> {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(open_reader()) << reader_trouble();
		region = static_cast<unsigned char *>(
			mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
		ASSERT_NE(region, MAP_FAILED);
		for (size_t i = 0; i < size; i++)
			region[i] = static_cast<unsigned char>(i * 7 + i / page);
		ASSERT_EQ(mprotect(region + readable_pages * page, page, PROT_NONE), 0);
	}
	void TearDown() override
	{
		if (region != MAP_FAILED)
			munmap(region, size);
	}
	const size_t size = (readable_pages + 2) * page;
	unsigned char *region = static_cast<unsigned char *>(MAP_FAILED);
};

TEST_P(MemoryRead, CopiesWhatIsReadableUpToThePageThatIsNot)
{
	const Read &r = GetParam();
	std::vector<unsigned char> to(r.size + 1, 0x5a);
	EXPECT_EQ(fetch(to.data(), reinterpret_cast<Addr>(region + r.from), r.size), r.copied);
	EXPECT_EQ(memcmp(to.data(), region + r.from, r.copied), 0);
	// Nothing written past what was copied.
	for (size_t i = r.copied; i < to.size(); i++)
		ASSERT_EQ(to[i], 0x5a) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Spans, MemoryRead, ::testing::ValuesIn(reads),
	[](const auto &info) { return std::string(info.param.name); });

} // namespace
