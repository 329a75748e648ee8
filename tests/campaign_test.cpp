// Random and mutated vectors laid through the shim, both ways the strings can
// lie: nothing hangs or dies, print-auxv prints exactly the words before the
// first end entry, and auxv-check opens only regular files and calls no
// entry the kernel handed wrong. PRINT_AUXV_CAMPAIGN_SEED and
// PRINT_AUXV_CAMPAIGN_RUNS choose the cases (scripts/fuzz runs many).
#include "harness.hpp"
#include "report.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

namespace {

using namespace harness;

// Seconds a run may take before it counts as hung, an emulator's included.
const std::string bound = "30";

class Campaign : public OnTheShim<::testing::Test> {
protected:
	void SetUp() override
	{
		OnTheShim::SetUp();
		if (IsSkipped())
			return;
		fifo = tmp / "fifo";
		if (mkfifo(fifo.c_str(), 0600) != 0)
			fail("mkfifo " + fifo);
		socket_path = tmp / "socket";
		socket_fd = bound_socket(socket_path);
	}

	void TearDown() override
	{
		if (socket_fd >= 0)
			close(socket_fd);
	}

	// A type: mostly Linux's, some beyond any table, some the end entry.
	std::uint64_t type()
	{
		switch (rng() % 10) {
		case 0: return rng() & word_mask();
		case 1: return 52 + rng() % 200;
		default: return rng() % 52;
		}
	}

	// A word for a made-up vector.
	std::uint64_t value()
	{
		switch (rng() % 6) {
		case 0: return 0;
		case 1: return rng() % 4096;
		case 2: return word_mask() - rng() % 16;
		default: return rng() & word_mask();
		}
	}

	// A value for an edit of the real vector: a number or a trap the shim lays.
	std::string trap()
	{
		const std::string paths[] = {fifo, socket_path, tmp.path(), "/dev/tty", "/dev/null", "/dev/zero",
		                             "/bin/sh", checker(), "", "relative/name"};
		switch (rng() % 9) {
		case 0: return "none";
		case 1: return "unterminated";
		case 2: return "str:" + paths[rng() % (sizeof paths / sizeof *paths)];
		case 3: return "zeros:" + std::to_string(rng() % 17);
		case 4: return "argv0";
		case 5: return "@" + std::to_string(type() % 52) + "+" + std::to_string(rng() % 8192);
		case 6: return "@" + std::to_string(type() % 52) + "^" + std::to_string(1ull << (rng() % (8 * layout().word)));
		default: return std::to_string(value());
		}
	}

	// Edits that leave few entries as the kernel laid them, or many.
	std::string edits()
	{
		std::string e;
		const unsigned n = 1 + rng() % 6;
		for (unsigned i = 0; i < n; i++) {
			e += e.empty() ? "" : " ";
			switch (rng() % 8) {
			case 0: e += std::to_string(type()) + "-"; break;
			case 1: case 2: e += std::to_string(type()) + "+" + trap(); break;
			default: e += std::to_string(type()) + "=" + trap(); break;
			}
		}
		return e;
	}

	// A made-up vector: empty, typical, or oversized, with end entries anywhere.
	Words made_up()
	{
		Words w;
		const unsigned kind = rng() % 8;
		const unsigned entries = kind == 0 ? 0 : kind == 1 ? 200 + rng() % 300 : rng() % 40;
		for (unsigned i = 0; i < entries; i++) {
			w.push_back(rng() % 5 == 0 ? 0 : type());
			w.push_back(value());
		}
		w.push_back(0);
		w.push_back(rng() % 3 == 0 ? value() : 0);
		return w;
	}

	void vary(Launch &launch)
	{
		launch.as_the_kernel = rng() % 2 == 0;
		launch.envc = static_cast<unsigned>(rng() % 5);
		if (launch.as_the_kernel && launch.envc > 0 && rng() % 3 == 0)
			launch.gone = std::to_string(rng() % launch.envc);
		launch.wrapper = {"timeout", "-s", "KILL", bound};
	}

	// The shim's account of a run: the real vector and the one it laid.
	std::pair<Words, Words> account(const std::string &path)
	{
		std::istringstream in(slurp(path));
		std::pair<Words, Words> words;
		for (Words *w : {&words.first, &words.second}) {
			std::string line;
			std::getline(in, line);
			std::istringstream nums(line);
			for (std::uint64_t v; nums >> v;)
				w->push_back(v);
		}
		return words;
	}

	std::mt19937_64 rng{campaign_seed()};
	TempDir tmp;
	std::string fifo, socket_path;
	int socket_fd = -1;
};

TEST_F(Campaign, PrintAuxvPrintsExactlyTheWordsBeforeTheFirstEndEntry)
{
	for (unsigned run = 0; run < campaign_runs(); run++) {
		Launch launch;
		vary(launch);
		launch.vector = made_up();
		const Words want = to_first_end(launch.vector);
		const Outcome o = harness::run(launch);
		ASSERT_EQ(o.status, 0) << campaign_case(run) << ": " << o.err;
		ASSERT_EQ(o.out, listing(want)) << campaign_case(run);
		ASSERT_EQ(o.err, dump(image(want))) << campaign_case(run);
	}
}

TEST_F(Campaign, AuxvCheckEndsItsReportOnMadeUpVectors)
{
	for (unsigned run = 0; run < campaign_runs(); run++) {
		Launch launch;
		vary(launch);
		launch.vector = made_up();
		const Report r = check(launch);
		ASSERT_TRUE(r.status == 0 || r.status == 1) << campaign_case(run) << ": exit " << r.status << "\n" << shown(r);
		ASSERT_TRUE(sums_up(r)) << campaign_case(run);
	}
}

// Edits of the real vector: print-auxv prints what was laid, to its first
// end entry; auxv-check ends its report, opens only regular files, and no
// entry it calls wrong is one the kernel handed, but for a repeat.
TEST_F(Campaign, EditedVectorsAreJudgedNeverObeyed)
{
	for (unsigned run = 0; run < campaign_runs(); run++) {
		Launch launch;
		vary(launch);
		launch.edit = edits();
		launch.laid = tmp / "laid";
		const Outcome printed = harness::run(launch);
		ASSERT_EQ(printed.status, 0) << campaign_case(run) << " (" << launch.edit << "): " << printed.err;
		const auto [real, laid] = account(launch.laid);
		const Words want = to_first_end(laid);
		ASSERT_EQ(printed.out, listing(want)) << campaign_case(run) << " (" << launch.edit << ")";

		const std::string trace = tmp / "trace";
		const bool traced = !emulated() && run % 4 == 0;
		if (traced)
			launch.wrapper.insert(launch.wrapper.end(), {"strace", "-f", "-qq", "-o", trace, "-e", "trace=open,openat"});
		const Report r = check(launch);
		ASSERT_TRUE(r.status == 0 || r.status == 1)
			<< campaign_case(run) << " (" << launch.edit << "): exit " << r.status << "\n" << shown(r);
		ASSERT_TRUE(sums_up(r)) << campaign_case(run) << " (" << launch.edit << ")";

		if (traced) {
			std::istringstream lines(slurp(trace));
			for (std::string line; std::getline(lines, line);) {
				const size_t q = line.find('"');
				if (q == std::string::npos || line.find(") = -1") != std::string::npos)
					continue;
				const std::string path = line.substr(q + 1, line.find('"', q + 1) - q - 1);
				struct stat st;
				EXPECT_TRUE(stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
					<< campaign_case(run) << " (" << launch.edit << "): opened " << path << ": " << line;
			}
		}
		// The kernel's copy is the emulator's where there is one, which may be wrong.
		if (emulated())
			continue;
		EXPECT_TRUE(blames_only_what_differs(r, real, laid)) << campaign_case(run) << " (" << launch.edit << ")";
	}
}

} // namespace
