// The rules: one check for each entry type, and what is missing.
#pragma once

#include "line.hpp"

#include <cstddef>

// Entry `i` of the vector, against its rule, its repeats and the kernel's copy.
void judge(size_t i, Line &line);
// Calls fn for each type Linux may hand this architecture that the vector lacks.
void for_each_missing(void (*fn)(unsigned long type, void *arg), void *arg);
// Such a type: '!' when Linux hands it every program here, else '-'.
void judge_missing(unsigned long type, Line &line);
