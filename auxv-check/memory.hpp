// Reading memory that the vector points at without crashing, and running code that may fault.
#pragma once

#include <cstddef>
#include <cstdint>

using Addr = uintptr_t;

// Sets up the reads: process_vm_readv on itself, or, where that fails,
// through a pipe. False when neither works.
bool open_reader();
// Why no memory can be read, with the errno of each way; null when it can.
const char *reader_trouble();
// Whether `fd` is one of the descriptors auxv-check opened for itself.
bool own_descriptor(int fd);
// open(path, O_RDONLY | flags), the descriptor moved above 2 so that it
// never stands in for a closed standard stream.
int open_above(const char *path, int flags = 0);
// Copies up to `size` bytes at `from` into `to`: how many were readable.
size_t fetch(void *to, Addr from, size_t size);
// A NUL-terminated string at `from`: its length, or -1 when it is
// unreadable before its NUL, -2 when it runs past `size`.
long fetch_string(char *to, Addr from, size_t size);
// Runs fn(arg) with SIGSEGV, SIGBUS and SIGILL caught and unblocked: the
// signal that came, 0, or -1 when no handler could be set (fn did not run).
// What the report holds so far is written first, in case a debugger stops
// the run there.
int guarded(void (*fn)(void *), void *arg);
