// The witnesses asked directly, in this process, of the CPU the suite runs on.
#include "../auxv-check/cpu.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/auxv.h>

#include <string>
#include <vector>

namespace {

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
		const unsigned long v = getauxval(type);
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
	const unsigned long v = getauxval(GetParam().type);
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
