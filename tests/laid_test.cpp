// Wrong vectors written over the kernel's at the exec stop, before the C
// library's start reads them, as a loader or emulator hands them: the whole
// process runs on them, its start-up code included, and so do the static
// twins, which take no preloaded shim.
#include "harness.hpp"
#include "report.hpp"

#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace harness;

// Strings the laid vector points at, put in the environment before the exec.
const std::string fifo_variable = "TRAP_FIFO=";
const std::string random_variable = "TRAP_RANDOM=made-up-bytes-0123456789";

// The launch's environment: the harness's own three, then the traps.
enum { FifoString = 3, RandomString = 4 };

// Where the kernel's entry of `type` lies among its words.
size_t index_of(const Words &w, std::uint64_t type)
{
	for (size_t i = 0; i + 1 < w.size() && w[i] != 0; i += 2)
		if (w[i] == type)
			return i;
	throw std::runtime_error("the kernel handed no entry of type " + std::to_string(type));
}

std::uint64_t value_of(const Stack &s, std::uint64_t type)
{
	return s.kernel[index_of(s.kernel, type) + 1];
}

// The kernel's words with its entry of `type` given `value`.
Words with(const Stack &s, std::uint64_t type, std::uint64_t value)
{
	Words w = s.kernel;
	w[index_of(w, type) + 1] = value;
	return w;
}

// The kernel's words up to and including the entry of `type`, then the end.
Words ended_after(const Stack &s, std::uint64_t type)
{
	Words w;
	for (size_t i = 0; i + 1 < s.kernel.size() && s.kernel[i] != 0; i += 2) {
		w.insert(w.end(), {s.kernel[i], s.kernel[i + 1]});
		if (s.kernel[i] == type)
			break;
	}
	w.insert(w.end(), {0, 0});
	return w;
}

// Where the value of the launch's environment string `which` lies in the child.
std::uint64_t string_of(const Stack &s, int which, const std::string &variable)
{
	return s.env.at(which) + variable.find('=') + 1;
}

struct Laying {
	const char *name;
	bool dynamic_too;   // whether the dynamic loader still finds the program in it
	std::uint64_t wrong;  // the entry auxv-check must call wrong, or 0
	const char *why;    // what that entry's line says
	Words (*lay)(const Stack &);
};

const Laying layings[] = {
	// The C library's start reads the stack guard through AT_RANDOM, and
	// dies without it, and the dynamic loader takes a vector without AT_PHDR
	// for a run of itself: what is left of an empty vector.
	{"OnlyTheRandomBytes", false, 0, "",
	 [](const Stack &s) { return Words{AT_RANDOM, value_of(s, AT_RANDOM), 0, 0}; }},
	{"EndEntryAfterTheRandomBytes", true, 0, "", [](const Stack &s) { return ended_after(s, AT_RANDOM); }},
	{"ExecfnNamesAFifo", true, AT_EXECFN, "is a FIFO",
	 [](const Stack &s) { return with(s, AT_EXECFN, string_of(s, FifoString, fifo_variable)); }},
	{"RandomBytesElsewhere", true, AT_RANDOM, "/proc/self/auxv has AT_RANDOM",
	 [](const Stack &s) { return with(s, AT_RANDOM, string_of(s, RandomString, random_variable)); }},
	{"SecureWithoutCause", true, AT_SECURE, "ids are equal", [](const Stack &s) { return with(s, AT_SECURE, 1); }},
	{"ClockTicksOff", true, AT_CLKTCK, "USER_HZ", [](const Stack &s) { return with(s, AT_CLKTCK, 1000); }},
	{"UidOfAnother", true, AT_UID, "getuid() is", [](const Stack &s) { return with(s, AT_UID, getuid() + 1); }},
};

// A launch whose environment holds the traps, a FIFO among them.
Launch with_traps(const TempDir &tmp)
{
	const std::string fifo = tmp / "fifo";
	if (mkfifo(fifo.c_str(), 0600) != 0)
		fail("mkfifo " + fifo);
	Launch launch;
	launch.env.push_back(fifo_variable + fifo);
	launch.env.push_back(random_variable);
	// A FIFO opened for reading waits for a writer: a hang is a failure.
	launch.alarm = 30;
	return launch;
}

const char *why_not_here()
{
	return emulated() ? "an emulator lays the guest's stack itself, after the exec a tracer sees" : nullptr;
}

class LaidAtExec : public ::testing::TestWithParam<Laying> {
protected:
	void SetUp() override
	{
		if (why_not_here() != nullptr)
			GTEST_SKIP() << why_not_here();
		if (!GetParam().dynamic_too && elf_of_executable().interpreter)
			GTEST_SKIP() << "the dynamic loader cannot find the program in this vector";
		launch = with_traps(tmp);
		launch.lay = GetParam().lay;
	}

	TempDir tmp;
	Launch launch;
};

TEST_P(LaidAtExec, PrintAuxvListsExactlyTheWordsLaid)
{
	const Outcome o = run(launch);
	ASSERT_EQ(o.status, 0) << o.err;
	const Words want = to_first_end(o.laid);
	EXPECT_EQ(o.out, listing(want));
	EXPECT_EQ(o.err, dump(image(want)));
}

// The entry laid wrong is called wrong, with its evidence, and nothing the
// kernel handed is.
TEST_P(LaidAtExec, AuxvCheckCallsWrongOnlyWhatDiffersFromTheKernels)
{
	const Report r = check(launch);
	// Each vector laid here is wrong somewhere.
	ASSERT_EQ(r.status, 1) << shown(r);
	ASSERT_TRUE(sums_up(r)) << shown(r);
	ASSERT_TRUE(blames_only_what_differs(r, entries(r.kernel), r.laid));
	if (GetParam().wrong != 0) {
		const Words laid = to_first_end(r.laid);
		size_t i = 0;
		while (2 * i + 1 < laid.size() && laid[2 * i] != 0 && laid[2 * i] != GetParam().wrong)
			i++;
		ASSERT_EQ(laid[2 * i], GetParam().wrong) << shown(r);
		EXPECT_EQ(r.rows[i].mark, '!') << shown(r);
		EXPECT_NE(r.rows[i].line.find(GetParam().why), std::string::npos) << shown(r);
	}
}

INSTANTIATE_TEST_SUITE_P(Layings, LaidAtExec, ::testing::ValuesIn(layings),
                         [](const ::testing::TestParamInfo<Laying> &i) { return std::string(i.param.name); });

// Random edits of the entries that Debian's C library reads nothing from, or
// only copies, so that it still reaches main: values, traps for pointers,
// types no table has, and the end entry anywhere after AT_RANDOM.
// PRINT_AUXV_CAMPAIGN_SEED and PRINT_AUXV_CAMPAIGN_RUNS choose the cases.
TEST(LaidCampaign, EveryRunListsWhatWasLaidAndBlamesOnlyWhatDiffers)
{
	if (why_not_here() != nullptr)
		GTEST_SKIP() << why_not_here();
	std::mt19937_64 rng{campaign_seed()};
	const std::uint64_t numbers[] = {AT_CLKTCK, AT_FLAGS, AT_UID, AT_EUID, AT_GID, AT_EGID, AT_SECURE, AT_HWCAP2};
	const std::uint64_t pointers[] = {AT_EXECFN, AT_PLATFORM, AT_RANDOM};
	TempDir tmp;
	Launch launch = with_traps(tmp);
	for (unsigned run = 0; run < campaign_runs(); run++) {
		// Drawn here, laid where the stack's addresses are known.
		std::vector<std::uint64_t> draws(16);
		for (std::uint64_t &d : draws)
			d = rng();
		launch.lay = [draws, numbers, pointers](const Stack &s) {
			// Strings a pointer may be laid at, by environment string and
			// offset: "/", a directory; "C", a relative name; PATH's value,
			// no file; the FIFO; bytes; and a whole "NAME=value".
			const std::pair<size_t, size_t> strings[] = {{0, 5}, {1, 5}, {2, 5}, {FifoString, fifo_variable.size()},
			                                           {RandomString, 12}, {0, 0}};
			Words w = s.kernel;
			size_t d = 0;
			const unsigned edits = 1 + draws[d++] % 4;
			for (unsigned e = 0; e < edits; e++) {
				const std::uint64_t pick = draws[d++];
				const bool pointer = pick % 4 == 0;
				const std::uint64_t type = pointer ? pointers[pick / 4 % 3] : numbers[pick / 4 % 8];
				size_t at = 0;
				while (w[at] != 0 && w[at] != type)
					at += 2;
				if (w[at] == 0)
					continue;
				// A type no table has, gone for the C library, which needs AT_RANDOM.
				if (pick / 64 % 5 == 0 && type != AT_RANDOM) {
					w[at] = 52 + pick / 320 % 200;
				} else if (pointer) {
					const auto &[which, offset] = strings[pick / 64 % 6];
					w[at + 1] = s.env[which] + offset;
				} else {
					const std::uint64_t v = draws[d++];
					w[at + 1] = v % 3 == 0 ? v / 3 % 2 : v % 3 == 1 ? v / 3 % 4096 : v & word_mask();
				}
			}
			// The end entry early, anywhere after AT_RANDOM's slot.
			if (draws[d] % 4 == 0) {
				size_t at = index_of(s.kernel, AT_RANDOM) + 2;
				for (std::uint64_t steps = draws[d + 1] % 8; w[at] != 0 && steps > 0; steps--)
					at += 2;
				w[at] = 0;
				w[at + 1] = draws[d + 2] % 2 == 0 ? 0 : draws[d + 2] & word_mask();
			}
			return w;
		};
		const std::string again = campaign_case(run);

		const Outcome o = harness::run(launch);
		ASSERT_EQ(o.status, 0) << again << ": " << o.err;
		const Words want = to_first_end(o.laid);
		ASSERT_EQ(o.out, listing(want)) << again;
		ASSERT_EQ(o.err, dump(image(want))) << again;

		const Report r = check(launch);
		ASSERT_TRUE(r.status == 0 || r.status == 1) << again << ": exit " << r.status << "\n" << shown(r);
		ASSERT_TRUE(sums_up(r)) << again;
		ASSERT_TRUE(blames_only_what_differs(r, entries(r.kernel), r.laid)) << again;
	}
}

} // namespace
