// print-auxv on vectors laid by the start-up shim: exact bytes, traps past the end.
#include "harness.hpp"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

using namespace harness;

struct Laid {
	const char *name;
	Words vector;  // end entry included
};

const Laid vectors[] = {
	{"EndEntryFirst", {0, 0}},
	{"EndEntryFirstWithAValue", {0, 0xffffffff}},
	{"WorkedExample", {4, 32, 0, 0}},
	{"EndEntryValueNotPrinted", {6, 4096, 0, 0xffffffff}},
	{"SignedByteEdges", {0x7f, 0x80, 0xff, 0xe0, 0x7f80ffe0, 0xe0ff807f, 0, 0}},
	{"AllBitsSet", {0xffffffff, 0xffffffff, 0x80808080, 0x7f7f7f7f, 0, 0}},
	{"Typical", typical()},
};

// Where the strings lie: beyond the arrays as Linux lays a stack, with what
// it lays between (random bytes, the platform string) behind the vector, or
// on the other side, with an unmapped page behind it.
enum class Strings { OtherSide, AsTheKernel };

using MadeUpVector = OnTheShim<::testing::TestWithParam<std::tuple<Laid, unsigned, Strings>>>;

TEST_P(MadeUpVector, ListsEveryEntryBeforeTheEndAndReadsNothingElse)
{
	const auto &[c, envc, strings] = GetParam();
	Launch launch;
	launch.vector = c.vector;
	launch.envc = envc;
	launch.as_the_kernel = strings == Strings::AsTheKernel;

	const Outcome o = run(launch);
	ASSERT_EQ(o.status, 0) << o.err;
	EXPECT_EQ(o.out, listing(c.vector));
	EXPECT_EQ(o.err, dump(image(c.vector)));
}

INSTANTIATE_TEST_SUITE_P(Vectors, MadeUpVector,
	::testing::Combine(::testing::ValuesIn(vectors), ::testing::Values(0u, 1u, 40u),
	                   ::testing::Values(Strings::OtherSide, Strings::AsTheKernel)),
	[](const auto &info) {
		const unsigned envc = std::get<1>(info.param);
		return std::string(std::get<0>(info.param).name) +
		       (envc == 0 ? "EmptyEnvironment" : "Environment" + std::to_string(envc)) +
		       (std::get<2>(info.param) == Strings::AsTheKernel ? "StringsAsTheKernelLays" : "StringsApart");
	});

// Variables removed in place before main, as unsetenv and a secure run
// remove them, leave nulls between the environment and the vector: as many
// are stepped over as there are strings left unnamed, and no more, whether
// the vector has entries or begins with its end.
struct Removal {
	const char *name;
	const char *gone;  // which of six variables, by index
};

const Removal removals[] = {
	{"First", "0"}, {"Middle", "2"}, {"Last", "5"}, {"FirstAndLast", "0 5"}, {"All", "0 1 2 3 4 5"},
};

using RemovedVariables = OnTheShim<::testing::TestWithParam<std::tuple<Removal, Laid>>>;

TEST_P(RemovedVariables, LeaveSlotsSteppedOverToTheVector)
{
	const auto &[removal, c] = GetParam();
	Launch launch;
	launch.vector = c.vector;
	launch.envc = 6;
	launch.gone = removal.gone;
	launch.as_the_kernel = true;

	const Outcome o = run(launch);
	ASSERT_EQ(o.status, 0) << o.err;
	EXPECT_EQ(o.out, listing(c.vector));
	EXPECT_EQ(o.err, dump(image(c.vector)));
}

INSTANTIATE_TEST_SUITE_P(Removals, RemovedVariables,
	::testing::Combine(::testing::ValuesIn(removals), ::testing::Values(vectors[0], vectors[1], vectors[2], vectors[6])),
	[](const auto &info) {
		return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
	});

// The same vectors spelled out by hand, per word layout, so that the
// expectations above do not rest on the harness alone.
struct Spelled {
	Words vector;
	const char *listing;
	std::map<std::pair<unsigned, bool>, const char *> dump;  // by {word bytes, big endian}
};

using SpelledOut = OnTheShim<::testing::TestWithParam<Spelled>>;

TEST_P(SpelledOut, MatchesTheHandWrittenListingAndDump)
{
	const Spelled &s = GetParam();
	const auto dump = s.dump.find({layout().word, layout().big_endian});
	ASSERT_NE(dump, s.dump.end()) << "no spelling for this word layout";
	Launch launch;
	launch.vector = s.vector;

	const Outcome o = run(launch);
	ASSERT_EQ(o.status, 0) << o.err;
	EXPECT_EQ(o.out, s.listing);
	EXPECT_EQ(o.err, dump->second);
}

INSTANTIATE_TEST_SUITE_P(ByHand, SpelledOut, ::testing::Values(
	Spelled{{4, 32, 0, 0}, "4 32\n", {
		{{4, false}, " 4 0 0 0 32 0 0 0\n"},
		{{4, true}, " 0 0 0 4 0 0 0 32\n"},
		{{8, false}, " 4 0 0 0 0 0 0 0 32 0 0 0 0 0 0 0\n"},
		{{8, true}, " 0 0 0 0 0 0 0 4 0 0 0 0 0 0 0 32\n"}}},
	Spelled{{0x7f, 0x80, 0xff, 0xe0, 0x7f80ffe0, 0xffffffff, 0, 0},
	        "127 128\n255 224\n2139160544 4294967295\n", {
		{{4, false}, " 127 0 0 0 -128 0 0 0\n -1 0 0 0 -32 0 0 0\n -32 -1 -128 127 -1 -1 -1 -1\n"},
		{{4, true}, " 0 0 0 127 0 0 0 -128\n 0 0 0 -1 0 0 0 -32\n 127 -128 -1 -32 -1 -1 -1 -1\n"},
		{{8, false}, " 127 0 0 0 0 0 0 0 -128 0 0 0 0 0 0 0\n"
		             " -1 0 0 0 0 0 0 0 -32 0 0 0 0 0 0 0\n"
		             " -32 -1 -128 127 0 0 0 0 -1 -1 -1 -1 0 0 0 0\n"},
		{{8, true}, " 0 0 0 0 0 0 0 127 0 0 0 0 0 0 0 -128\n"
		            " 0 0 0 0 0 0 0 -1 0 0 0 0 0 0 0 -32\n"
		            " 0 0 0 0 127 -128 -1 -32 0 0 0 0 -1 -1 -1 -1\n"}}}),
	[](const auto &info) { return std::string(info.index == 0 ? "WorkedExample" : "SignedBytes"); });

} // namespace
