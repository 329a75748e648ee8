// The two listings' formats: words as the executable lays them out, printed and read back.
#include "codec.hpp"

#include "launch.hpp"

#include <sstream>

namespace harness {

namespace {

// Reads one word of the executable's size. The caller must keep the whole word inside the image,
// since field() uses at(), which throws past the end.
std::uint64_t word_at(const std::string &image, size_t at)
{
	return field(image, at, layout().word);
}

} // namespace

std::string image(const Words &words)
{
	const Layout &l = layout();
	std::string bytes;
	for (const std::uint64_t w : words)
		for (unsigned i = 0; i < l.word; i++) {
			// With 4-byte words 4096 is 0x1000, so its byte 0x10 comes out at shift 8: i is 2 in
			// big-endian order (0 0 16 0) and 1 in little-endian (0 16 0 0). Bits above the word
			// size are dropped.
			const unsigned shift = 8 * (l.big_endian ? l.word - 1 - i : i);
			bytes += static_cast<char>(w >> shift & 0xff);
		}
	return bytes;
}

Words entries(const std::string &image)
{
	const unsigned w = layout().word;
	Words words;
	// The size test comes first so that word_at never reads past the image. An image without an
	// end entry stops at its last whole entry, and a partial one is left out.
	for (size_t at = 0; at + 2 * w <= image.size() && word_at(image, at) != 0; at += 2 * w) {
		words.push_back(word_at(image, at));
		words.push_back(word_at(image, at + w));
	}
	return words;
}

std::uint64_t word_mask()
{
	return layout().word == 4 ? 0xffffffffu : ~std::uint64_t{0};
}

Words to_first_end(const Words &words)
{
	Words kept;
	for (size_t i = 0; i + 1 < words.size(); i += 2) {
		kept.push_back(words[i]);
		kept.push_back(words[i + 1]);
		// Tested after the push, which is what keeps the end entry in the result.
		if (words[i] == 0)
			break;
	}
	return kept;
}

std::string listing(const Words &words)
{
	std::string text;
	for (size_t i = 0; i + 1 < words.size() && words[i] != 0; i += 2)
		text += std::to_string(words[i]) + " " + std::to_string(words[i + 1]) + "\n";
	return text;
}

std::string dump(const std::string &image)
{
	const unsigned entry = 2 * layout().word;
	std::string text;
	for (size_t at = 0; at + entry <= image.size() && word_at(image, at) != 0; at += entry) {
		// The cast fixes the sign whatever plain char is on this CPU: byte 0xff prints as -1,
		// never 255.
		for (unsigned i = 0; i < entry; i++)
			text += " " + std::to_string(static_cast<signed char>(image[at + i]));
		text += "\n";
	}
	return text;
}

Words parse_listing(const std::string &text)
{
	Words words;
	std::istringstream in(text);
	for (std::uint64_t w; in >> w;)
		words.push_back(w);
	return words;
}

std::string parse_dump(const std::string &text)
{
	std::string bytes;
	std::istringstream in(text);
	// Reading stops quietly at the first token that is no number. Callers notice by printing the
	// result again and comparing it with the text.
	for (int b; in >> b;)
		bytes += static_cast<char>(b);
	return bytes;
}

::testing::AssertionResult agree(const std::string &listing_text, const std::string &dump_text)
{
	const Words words = parse_listing(listing_text);
	const std::string bytes = parse_dump(dump_text);
	// An empty listing and an empty dump would pass all the comparisons below.
	if (words.empty())
		return ::testing::AssertionFailure() << "the listing is empty";
	if (listing(words) != listing_text)
		return ::testing::AssertionFailure() << "the listing is not in its own format:\n" << listing_text;
	// dump() stops at a zero type and drops a partial entry, so a text holding either does not
	// come back whole and fails here.
	if (dump(bytes) != dump_text)
		return ::testing::AssertionFailure() << "the dump is not in its own format:\n" << dump_text;
	if (bytes != image(words))
		return ::testing::AssertionFailure() << "the dump\n" << dump_text << "does not hold the listing\n" << listing_text;
	return ::testing::AssertionSuccess();
}

std::uint64_t field(const std::string &bytes, size_t at, unsigned size)
{
	const bool big = layout().big_endian;
	std::uint64_t v = 0;
	// The most significant byte is taken first in both orders. For size 4 in little-endian order
	// that is at + 3, then down to at.
	for (unsigned i = 0; i < size; i++)
		v = v << 8 | static_cast<unsigned char>(bytes.at(at + (big ? i : size - 1 - i)));
	return v;
}

} // namespace harness
