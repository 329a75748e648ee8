// What files the vector names hold, opened only when they are regular files.
#pragma once

// What the file a path names is to this executable.
enum class Holds {
	yes,         // this executable, or a copy with its ELF header and program headers
	no,          // no such file, or another file, while this one's name is its own
	replaced,    // another file or none, and the running executable is gone from disk
	not_a_file,  // a FIFO, device, socket or directory, which is never opened
	unknown,     // it cannot be looked at: errno says why
};

struct Verdict {
	Holds holds;
	const char *what;  // for not_a_file, what the path is ("a FIFO"); for replaced, /proc/self/exe's words
};

// Whether `path` holds this executable. A wrong vector may name anything, so
// nothing but a regular file is opened: a FIFO would hang the open, a tape
// rewind, a terminal become the controlling one.
Verdict holds_this(const char *path);
// The descriptor a "/dev/fd/N" or "/proc/self/fd/N" path names, or -1.
int descriptor_named(const char *path);
