// Reading memory that the vector points at without crashing, and running code that may fault.
#pragma once

#include <cstddef>
#include <cstdint>

using Addr = uintptr_t;

// Opens the pipe that reads go through; false, with errno set, when it cannot.
bool open_reader();
// Copies up to `size` bytes at `from` into `to`: how many were readable.
size_t fetch(void *to, Addr from, size_t size);
// A NUL-terminated string at `from`: its length, or -1 when it is
// unreadable before its NUL, -2 when it runs past `size`.
long fetch_string(char *to, Addr from, size_t size);
// Runs fn(arg) with SIGSEGV, SIGBUS and SIGILL caught: the signal that came, or 0.
int guarded(void (*fn)(void *), void *arg);
