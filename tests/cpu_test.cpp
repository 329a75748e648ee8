// The witnesses asked directly, in this process, of the CPU the suite runs on.
#include "../auxv-check/cpu.hpp"
#include "launch.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The word as the kernel (or the emulator) handed it: the C library's
// getauxval answers its own for AT_HWCAP on x86.
unsigned long handed(unsigned long type)
{
	unsigned long pairs[512];
	const int fd = open("/proc/self/auxv", O_RDONLY | O_CLOEXEC);
	const ssize_t n = fd >= 0 ? read(fd, pairs, sizeof pairs) : -1;
	if (fd >= 0)
		close(fd);
	for (ssize_t i = 0; n > 0 && i + 1 < n / static_cast<ssize_t>(sizeof *pairs) && pairs[i] != 0; i += 2)
		if (pairs[i] == type)
			return pairs[i + 1];
	return getauxval(type);
}

struct Word {
	const char *name;
	unsigned long type;
};

class Witness : public ::testing::TestWithParam<Word> {
protected:
	void SetUp() override
	{
		const cpu::Method how = cpu::method(GetParam().type);
		if (!how.tells)
			GTEST_SKIP() << (how.text != nullptr ? how.text : "nothing here asks this CPU");
	}
	std::vector<cpu::Answer> ask_all() const
	{
		const unsigned long type = GetParam().type;
		const unsigned long v = handed(type);
		std::vector<cpu::Answer> answers;
		for (unsigned b = 0; b < 8 * sizeof v; b++)
			answers.push_back(cpu::feature(type, b, v >> b & 1));
		return answers;
	}
};

// The kernel that started this suite, or the emulator, claims only what the
// CPU does; and every answer but "not tried" says what told it.
TEST_P(Witness, DeniesNoBitThisRunIsHandedAndSaysWhy)
{
	const unsigned long v = handed(GetParam().type);
	const std::vector<cpu::Answer> answers = ask_all();
	for (unsigned b = 0; b < answers.size(); b++) {
		if (v >> b & 1) {
			EXPECT_NE(answers[b].has, cpu::Has::no) << "bit " << b << ": " << answers[b].why;
		}
		if (answers[b].has != cpu::Has::untold) {
			EXPECT_NE(std::string(answers[b].why), "") << "bit " << b;
		}
	}
}

// Where Linux hands exactly what the CPU has (fsgsbase on x86_64, amask on
// Alpha), nothing the CPU is found to have is missing from the word.
TEST_P(Witness, FindsNothingUnclaimedWhereLinuxHandsExactlyWhatTheCpuHas)
{
	if (!cpu::method(GetParam().type).exact)
		GTEST_SKIP() << "Linux may leave out of this word what the CPU has";
	if (harness::emulated())
		GTEST_SKIP() << "the emulator, not Linux, hands this word";
	const unsigned long v = handed(GetParam().type);
	const std::vector<cpu::Answer> answers = ask_all();
	for (unsigned b = 0; b < answers.size(); b++)
		if (answers[b].has == cpu::Has::yes) {
			EXPECT_TRUE(v >> b & 1) << "bit " << b << ": " << answers[b].why;
		}
}

// SIGILL blocked and ignored, as a caller may leave it: the probes still
// catch their traps, answer as before, and leave the mask as they found it.
TEST_P(Witness, AnswersAlikeWithSigillBlockedAndIgnored)
{
	const std::vector<cpu::Answer> plain = ask_all();
	sigset_t ill, before, after;
	sigemptyset(&ill);
	sigaddset(&ill, SIGILL);
	ASSERT_EQ(sigprocmask(SIG_BLOCK, &ill, &before), 0);
	struct sigaction ignore = {}, old;
	ignore.sa_handler = SIG_IGN;
	sigaction(SIGILL, &ignore, &old);
	const std::vector<cpu::Answer> blocked = ask_all();
	sigprocmask(SIG_SETMASK, nullptr, &after);
	sigaction(SIGILL, &old, nullptr);
	sigprocmask(SIG_SETMASK, &before, nullptr);
	EXPECT_TRUE(sigismember(&after, SIGILL));
	ASSERT_EQ(plain.size(), blocked.size());
	for (unsigned b = 0; b < plain.size(); b++) {
		EXPECT_EQ(plain[b].has, blocked[b].has) << "bit " << b << ": " << plain[b].why << " / " << blocked[b].why;
		EXPECT_EQ(std::string(plain[b].why), blocked[b].why) << "bit " << b;
	}
}

INSTANTIATE_TEST_SUITE_P(Words, Witness,
	::testing::Values(Word{"AtHwcap", AT_HWCAP}, Word{"AtHwcap2", AT_HWCAP2}),
	[](const auto &info) { return std::string(info.param.name); });

} // namespace
