// The two listings' formats: words as the executable lays them out, printed and read back.
#pragma once

#include "launch.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace harness {

// Words as they lie in memory in the executable's layout.
std::string image(const Words &words);
// The words of a vector image up to, not including, its end entry.
Words entries(const std::string &image);
// Words of a vector up to and including its first end entry.
Words to_first_end(const Words &words);
// "%lu %lu\n" per entry before the end entry.
std::string listing(const Words &words);
// " %d" per byte of each entry before the end entry, then a newline.
std::string dump(const std::string &image);
// The reverse of listing() and dump(), for output whose vector is unknown.
Words parse_listing(const std::string &text);
std::string parse_dump(const std::string &text);
// Whether a listing and a dump of unknown origin tell of one vector: each
// re-prints to its exact text, and the dump holds the listed words as laid
// out in the executable's word size and byte order.
::testing::AssertionResult agree(const std::string &listing_text, const std::string &dump_text);
// Every bit of a word in the executable's word size.
std::uint64_t word_mask();
// An unsigned field of `size` bytes at `at`, in the executable's byte order.
std::uint64_t field(const std::string &bytes, size_t at, unsigned size);

} // namespace harness
