// What a run's two listings must be, and runs that come with it.
#include "expected.hpp"

#include <stdexcept>

namespace harness {

namespace {

// Takes the first word of each pair. Values such as addresses may change from run to run, so
// shapes are compared by type alone.
Words types_of(const Words &words)
{
	Words types;
	for (size_t i = 0; i < words.size(); i += 2)
		types.push_back(words[i]);
	return types;
}

std::string names(const Words &types)
{
	std::string text;
	for (const std::uint64_t t : types)
		text += " " + std::to_string(t);
	return text;
}

} // namespace

const Words &typical()
{
	// Each value fits in 32 bits, so the vector can be laid out in either word size without loss.
	// It must keep its closing 0, 0 pair.
	static const Words words = {
		33, 0xf7f2b000, 16, 0x178bfbff, 6, 4096, 17, 100, 3, 0x56555034, 4, 32, 5, 11, 7, 0xf7f2d000,
		8, 0, 9, 0x56556060, 11, 1000, 12, 1000, 13, 1000, 14, 1000, 23, 0, 25, 0xffffd3cb, 26, 2,
		31, 0xffffdfe8, 15, 0xffffd3db, 27, 28, 28, 32, 0, 0};
	return words;
}

const char *name(Source source)
{
	switch (source) {
	case Source::Kernel: return "the kernel's vector";
	case Source::MadeUp: return "a made-up vector";
	case Source::Shape: return "the shape of any run's vector";
	}
	return "";
}

// Never returns an empty list: Shape stands in when neither exact source can be had, so a test
// looping over the result checks at least one run.
std::vector<Source> sources()
{
	std::vector<Source> all;
	if (!emulated())
		all.push_back(Source::Kernel);
	if (preloadable())
		all.push_back(Source::MadeUp);
	if (all.empty())
		all.push_back(Source::Shape);
	return all;
}

// Takes the launch by value because it sets the vector or the tracing on its own copy. The given
// vector counts only for MadeUp.
std::pair<Outcome, Expected> run_from(Launch launch, Source source, const Words &vector)
{
	switch (source) {
	case Source::MadeUp:
		launch.vector = vector;
		return {run(launch), Expected(listing(vector), dump(image(vector)))};
	case Source::Kernel: {
		launch.trace = true;
		const Outcome o = run(launch);
		// What to expect is known only after the run, from the vector captured during it;
		// entries() and dump() both cut it at its end entry.
		return {o, Expected(listing(entries(o.kernel)), dump(o.kernel))};
	}
	case Source::Shape:
		break;
	}
	return {run(launch), Expected::shape()};
}

std::pair<Outcome, Expected> run_on(Launch launch, const Words &vector)
{
	// A made-up vector is preferred as it needs no tracing and gives exact text to expect. In the
	// other two cases the vector passed in is ignored.
	if (preloadable())
		return run_from(launch, Source::MadeUp, vector);
	// ptrace has one tracer: a wrapper that traces takes it.
	return run_from(launch, !emulated() && launch.wrapper.empty() ? Source::Kernel : Source::Shape, vector);
}

// The types are parsed from the member, since the parameter has been moved from; listing_ must
// therefore be declared before types_.
Expected::Expected(std::string listing_text, std::string dump_text)
	: exact_(true), listing_(std::move(listing_text)), dump_(std::move(dump_text)),
	  types_(types_of(parse_listing(listing_)))
{
}

Expected Expected::shape()
{
	// The plain run is made once, at the first call, and its types are shared by later calls. If
	// it throws, the static stays unset and the next call runs it again.
	static const Words types = [] {
		const Outcome o = run(Launch{});
		if (o.status != 0 || !agree(o.out, o.err))
			throw std::runtime_error("a plain run of " + executable() + " gave no vector to take the shape of");
		return types_of(parse_listing(o.out));
	}();
	Expected e;
	e.types_ = types;
	return e;
}

::testing::AssertionResult Expected::listing(const std::string &text) const
{
	if (exact_) {
		if (text == listing_)
			return ::testing::AssertionSuccess();
		return ::testing::AssertionFailure() << "the listing\n" << text << "is not\n" << listing_;
	}
	const Words words = parse_listing(text);
	// The harness:: prefix is needed, as the member of the same name hides the free function.
	// Printing the words again catches text that parsing skipped or stopped at.
	if (harness::listing(words) != text)
		return ::testing::AssertionFailure() << "the listing is not in its own format:\n" << text;
	if (types_of(words) != types_)
		return ::testing::AssertionFailure() << "the listing has the types" << names(types_of(words))
		                                     << " where every run has" << names(types_);
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult Expected::dump(const std::string &text) const
{
	if (exact_) {
		if (text == dump_)
			return ::testing::AssertionSuccess();
		return ::testing::AssertionFailure() << "the dump\n" << text << "is not\n" << dump_;
	}
	const std::string bytes = parse_dump(text);
	// Must pass before the types are compared, since a dump with a broken tail could still yield
	// the right types.
	if (harness::dump(bytes) != text)
		return ::testing::AssertionFailure() << "the dump is not in its own format:\n" << text;
	const Words words = harness::entries(bytes + image({0, 0}));
	if (types_of(words) != types_)
		return ::testing::AssertionFailure() << "the dump has the types" << names(types_of(words))
		                                     << " where every run has" << names(types_);
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult Expected::pair(const std::string &listing_text, const std::string &dump_text) const
{
	if (auto r = listing(listing_text); !r)
		return r;
	if (auto r = dump(dump_text); !r)
		return r;
	// Without exact text, the two checks above look at types alone; this one makes sure the values
	// in both listings are the same.
	return agree(listing_text, dump_text);
}

::testing::AssertionResult Expected::joined(const std::string &text, bool dump_first) const
{
	// Dump lines begin with a space and listing lines with a digit.
	size_t split = 0;
	// Steps over whole lines while they are of the kind expected first. With the listing first, "6
	// 4096\n" moves split to 7, and a space there ends the loop.
	while (split < text.size() && (text[split] == ' ') == dump_first) {
		const size_t end = text.find('\n', split);
		split = end == std::string::npos ? text.size() : end + 1;
	}
	// If the two kinds are interleaved, the stray lines stay in the second part, which then fails
	// its own check in pair().
	const std::string first = text.substr(0, split), second = text.substr(split);
	return dump_first ? pair(second, first) : pair(first, second);
}

} // namespace harness
