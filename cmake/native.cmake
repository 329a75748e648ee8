# x86_64 Linux with the build machine's own compiler, for comparison.
# Target: x86_64 Linux, for comparison
# Word: 8 bytes, little-endian
# Static twin: yes
# Debian packages: g++ clang-14 libclang-rt-14-dev g++-12-multilib
# Its tree also runs the parsers' fuzzers, built with clang and for both word sizes.

# The checks that are the same on every target run in this tree.
set(PRINT_AUXV_HOST_CHECKS ON)

# Linux offers 4 KiB pages alone here.
set(PRINT_AUXV_LARGEST_PAGE 4096)
