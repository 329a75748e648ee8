# The fuzzers' compiler (tests/fuzz): Debian's clang 14 and its libFuzzer.
find_program(CMAKE_CXX_COMPILER NAMES clang++-14 REQUIRED)
