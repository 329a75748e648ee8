// Wrong vectors written over the kernel's at the exec stop, before the C
// library's start reads them, as a loader or emulator hands them: the whole
// process runs on them, its start-up code included, and so do the static
// twins, which take no preloaded shim.
#include "harness.hpp"
#include "report.hpp"

#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>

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

class LaidAtExec : public ::testing::TestWithParam<Laying> {
protected:
	void SetUp() override
	{
		if (emulated())
			GTEST_SKIP() << "an emulator lays the guest's stack itself, after the exec a tracer sees";
		if (!GetParam().dynamic_too && elf_of_executable().interpreter)
			GTEST_SKIP() << "the dynamic loader cannot find the program in this vector";
		const std::string fifo = tmp / "fifo";
		if (mkfifo(fifo.c_str(), 0600) != 0)
			fail("mkfifo " + fifo);
		launch.env.push_back(fifo_variable + fifo);
		launch.env.push_back(random_variable);
		launch.lay = GetParam().lay;
		// A FIFO opened for reading waits for a writer: a hang is a failure.
		launch.alarm = 30;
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

// Every '!' is true: no entry the kernel handed, as it handed it, is called
// wrong, and the entry laid wrong is.
TEST_P(LaidAtExec, AuxvCheckCallsWrongOnlyWhatDiffersFromTheKernels)
{
	const Report r = check(launch);
	// Each vector laid here is wrong somewhere.
	ASSERT_EQ(r.status, 1) << shown(r);
	ASSERT_TRUE(sums_up(r)) << shown(r);

	const Words laid = to_first_end(r.laid), kernel = entries(r.kernel);
	size_t listed = 0;
	while (2 * listed + 1 < laid.size() && laid[2 * listed] != 0)
		listed++;
	ASSERT_GE(r.rows.size(), listed) << shown(r);
	for (size_t i = 0; i < listed; i++) {
		bool handed = false;
		for (size_t j = 0; j + 1 < kernel.size(); j += 2)
			handed |= kernel[j] == laid[2 * i] && kernel[j + 1] == laid[2 * i + 1];
		if (handed) {
			EXPECT_NE(r.rows[i].mark, '!') << "the kernel handed " << laid[2 * i] << " " << laid[2 * i + 1]
			                              << "\n" << shown(r);
		}
	}
	if (GetParam().wrong != 0) {
		size_t i = 0;
		while (i < listed && laid[2 * i] != GetParam().wrong)
			i++;
		ASSERT_LT(i, listed) << shown(r);
		EXPECT_EQ(r.rows[i].mark, '!') << shown(r);
		EXPECT_NE(r.rows[i].line.find(GetParam().why), std::string::npos) << shown(r);
	}
}

INSTANTIATE_TEST_SUITE_P(Layings, LaidAtExec, ::testing::ValuesIn(layings),
                         [](const ::testing::TestParamInfo<Laying> &i) { return std::string(i.param.name); });

} // namespace
