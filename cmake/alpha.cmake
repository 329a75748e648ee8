# 64-bit Alpha Linux, run under qemu-user.
# Target: 64-bit Alpha Linux
# Word: 8 bytes, little-endian
# Static twin: yes
# Debian packages: g++-alpha-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR alpha)
set(PRINT_AUXV_TRIPLET alpha-linux-gnu)
set(PRINT_AUXV_QEMU qemu-alpha)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# The static C library finds its program headers through the weak
# __ehdr_start alone, which the linker's relaxation turns into 0 here: it
# then lays out no thread-local storage and faults at its first use.
set(CMAKE_EXE_LINKER_FLAGS_INIT -Wl,--no-relax)

# Linux on alpha has 8 KiB pages; the linker aligns for 64 KiB.
set(PRINT_AUXV_LARGEST_PAGE 8192)
