// Runs print-auxv the way its users do and builds the listings it must print.
#pragma once

#include "elf.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace harness {

using Words = std::vector<std::uint64_t>;

// How the executable under test lays out a word, read from its ELF header.
struct Layout {
	unsigned word;  // bytes in a word
	bool big_endian;
};
const Layout &layout();
// The executable under test, as its ELF headers describe it.
const elf::File &elf_of_executable();
// The path of the executable under test, and of its twin auxv-check.
const std::string &executable();
const std::string &checker();
// A test library whose constructor adds a variable to the environment.
const std::string &setenv_library();

// Whether print-auxv runs through an emulator, where ptrace cannot see its vector.
bool emulated();
// Whether that emulator is qemu-user, which adds no process and no system
// call of its own between print-auxv and its streams.
bool via_qemu();
// Why the start-up shim cannot lay a made-up vector under print-auxv here, or
// null when it can.
const char *why_no_shim();
bool preloadable();
// Why a made-up vector that begins with its end entry cannot be laid here,
// or null when it can.
const char *why_no_empty_vector();

enum class Wiring {
	Apart,         // standard output and standard error each into its own file
	OnePipe,       // both into one pipe
	Terminal,      // both onto one pseudo-terminal, in raw mode
	StdoutClosed,  // standard output closed, standard error into a file
	StderrFull,    // standard output into a file, standard error onto /dev/full
	StderrClosed,  // standard output into a file, standard error closed
	StdoutReaderGone,  // standard output a pipe whose reader has gone, standard error into a file
	StderrReaderGone,  // standard output into a file, standard error a pipe whose reader has gone
	Pipes,         // each into its own pipe, which no file size limit reaches
};

struct Launch {
	std::vector<std::string> args;  // after argv[0]
	std::vector<std::string> env{"HOME=/", "LANG=C", "PATH=/usr/bin:/bin"};
	Words vector;       // made-up words, end entry included; empty: the kernel's own
	unsigned envc = 0;  // environment entries laid in front of a made-up vector
	Wiring wiring = Wiring::Apart;
	bool trace = false;  // stop at the exec and keep the kernel's copy of the vector
	std::string cwd;
	std::vector<std::string> wrapper;  // a command put in front of the emulator and print-auxv
	long long file_size_limit = -1;    // RLIMIT_FSIZE in bytes; -1: as inherited
	std::string program;  // what to run; empty: print-auxv
	std::string argv0;    // argv[0] when it is not the program's path
	std::string edit;     // edits the shim makes to the real vector ("11=1000 7-")
	std::string euid;     // an effective user id the shim takes before main
	std::string preload;  // a library preloaded into the program alone
};

struct Outcome {
	int status = -1;     // exit status; -1 if it did not exit
	std::string out;     // what reached the inherited standard output (or the shared pipe or terminal)
	std::string err;     // what reached the inherited standard error
	std::string kernel;  // /proc/PID/auxv at the exec stop, when traced
};

Outcome run(const Launch &launch);

// Words as they lie in memory in the executable's layout.
std::string image(const Words &words);
// The words of a vector image up to, not including, its end entry.
Words entries(const std::string &image);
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
// An unsigned field of `size` bytes at `at`, in the executable's byte order.
std::uint64_t field(const std::string &bytes, size_t at, unsigned size);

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

std::string slurp(const std::string &path);
bool exists(const std::string &path);
void spill(const std::string &path, const std::string &text);

// A fresh directory, removed with everything in it.
class TempDir {
public:
	TempDir();
	~TempDir();
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;
	std::string operator/(const std::string &name) const { return path_ + "/" + name; }
	const std::string &path() const { return path_; }

private:
	std::string path_;
};

} // namespace harness
