// The suite's harness: running the programs, their listings' formats, what a
// run must give, and files.
#pragma once

#include "codec.hpp"
#include "expected.hpp"
#include "files.hpp"
#include "launch.hpp"
