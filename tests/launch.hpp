// Starts the programs under test the way their users do, and gathers what they wrote.
#pragma once

#include "elf.hpp"

#include <cstdint>
#include <functional>
#include <string>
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

// A setting from the environment, or the build's own when it is unset or empty.
std::string setting(const char *name, const char *fallback);
// The campaigns' seed and number of cases (PRINT_AUXV_CAMPAIGN_SEED and
// PRINT_AUXV_CAMPAIGN_RUNS), and what a failure says to lay its case again.
std::uint64_t campaign_seed();
unsigned campaign_runs();
std::string campaign_case(unsigned run);
// Throws std::runtime_error naming `what` and errno's text.
[[noreturn]] void fail(const std::string &what);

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

// What a traced child's stack holds at its exec stop.
struct Stack {
	Words kernel;                    // the vector the kernel laid, end entry included
	std::vector<std::uint64_t> env;  // the address of each of the launch's env strings
};

struct Launch {
	std::vector<std::string> args;  // after argv[0]
	std::vector<std::string> env{"HOME=/", "LANG=C", "PATH=/usr/bin:/bin"};
	Words vector;       // made-up words, end entry included; empty: the kernel's own
	unsigned envc = 0;  // environment entries laid in front of a made-up vector
	std::string gone;   // which of them are then removed in place ("0 3"), as unsetenv does
	bool as_the_kernel = false;  // the strings laid beyond the arrays, as Linux lays a stack
	std::string laid;   // a file the shim writes the real vector and the one it laid to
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
	long enosys = -1;     // a system call a seccomp filter answers ENOSYS, as a kernel without it does
	unsigned alarm = 0;   // seconds before SIGALRM ends the program, the timer kept through its exec
	// Traced, with no wrapper or emulator: the words written over the
	// kernel's vector at the exec stop, before the C library's start reads
	// them, as a loader or emulator hands a wrong vector; no more than the
	// kernel laid, the rest of its words left behind them as they lie.
	std::function<Words(const Stack &)> lay;
};

struct Outcome {
	int status = -1;     // exit status; -1 if it did not exit
	std::string out;     // what reached the inherited standard output (or the shared pipe or terminal)
	std::string err;     // what reached the inherited standard error
	std::string kernel;  // /proc/PID/auxv at the exec stop, when traced
	Words laid;          // what lay() wrote over it
};

Outcome run(const Launch &launch);

} // namespace harness
