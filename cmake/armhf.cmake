# 32-bit ARM Linux, hard float, run under qemu-user.
# Target: 32-bit ARM Linux, hard float
# Word: 4 bytes, little-endian
# Static twin: yes
# Debian packages: g++-arm-linux-gnueabihf qemu-user
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(PRINT_AUXV_TRIPLET arm-linux-gnueabihf)
set(PRINT_AUXV_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Linux on arm64 runs 32-bit programs with 4, 16 or 64 KiB pages, where the
# linker aligns for 4 KiB alone: a segment of a larger page would map the
# wrong bytes of the file.
set(PRINT_AUXV_LARGEST_PAGE 65536)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-z,max-page-size=${PRINT_AUXV_LARGEST_PAGE} -Wl,-z,common-page-size=${PRINT_AUXV_LARGEST_PAGE}")
