// Trials that run something to measure it: a signal on an alternate stack,
// mprotect at each alignment, and a call into the vDSO between two system calls.
#pragma once

#include "memory.hpp"

#include <cstddef>

// The bytes a signal delivered on an alternate stack used, or 0 with `why`
// said; `claimed`, the vector's AT_MINSIGSTKSZ, says where to look first.
size_t signal_frame(size_t claimed, char *why, size_t size_why);
// The smallest power of two that mprotect accepts as a start address, or 0
// with `why` said.
unsigned long page_granule(char *why, size_t size_why);

struct Times {
	Addr fn;  // the vDSO's clock_gettime
	long before[2], vdso[2], after[2];  // the kernel's timespec of this word size
	int result;
	int before_errno, after_errno;  // the system calls' failures, or 0
};

// Calls t.fn for CLOCK_MONOTONIC between two clock_gettime system calls:
// the signal it raised, 0, or -1 when it could not be tried.
int time_vdso_call(Times &t);
// Whether the three times came in order.
bool in_order(const Times &t);
