// What a run's two listings must be, and runs that come with it.
#pragma once

#include "codec.hpp"
#include "launch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace harness {

// What a run's two listings must be: exactly known where the vector is (a
// made-up one, or the kernel's copy at the exec), else only their shape: the
// types, in order, that every run of this executable is handed, and a listing
// and a dump of one run that agree.
class Expected {
public:
	Expected(std::string listing, std::string dump);
	static Expected shape();

	bool exact() const { return exact_; }
	size_t entries() const { return types_.size(); }
	const std::string &listing_text() const { return listing_; }
	const std::string &dump_text() const { return dump_; }

	::testing::AssertionResult listing(const std::string &text) const;
	::testing::AssertionResult dump(const std::string &text) const;
	::testing::AssertionResult pair(const std::string &listing_text, const std::string &dump_text) const;
	// Both listings in one stream, the dump first or the listing first.
	::testing::AssertionResult joined(const std::string &text, bool dump_first) const;

private:
	Expected() = default;
	bool exact_ = false;
	std::string listing_, dump_;
	Words types_;
};

// A made-up vector like one the kernel hands an i386 program.
const Words &typical();

// Where the vector a run's listings must match comes from: the kernel's copy
// at the exec, a made-up one the shim lays, or, where neither can be had
// (a static build under an emulator), only the shape of any run's.
enum class Source { Kernel, MadeUp, Shape };
const char *name(Source source);
// Every source this executable can be run on here.
std::vector<Source> sources();
std::pair<Outcome, Expected> run_from(Launch launch, Source source, const Words &vector = typical());
// Runs `launch` on the made-up `vector` where the executable takes the shim;
// elsewhere on its own vector, traced at the exec where ptrace can see it.
// Gives what happened and what its listings must be.
std::pair<Outcome, Expected> run_on(Launch launch, const Words &vector);

// Skips a case where the start-up shim cannot lay a vector, saying why.
template <class Base = ::testing::Test>
class OnTheShim : public Base {
protected:
	void SetUp() override
	{
		if (const char *const why = why_no_shim())
			GTEST_SKIP() << why;
	}
};

} // namespace harness
