# 64-bit ARM Linux, run under qemu-user.
# Target: 64-bit ARM Linux
# Word: 8 bytes, little-endian
# Static twin: yes
# Debian packages: g++-aarch64-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PRINT_AUXV_TRIPLET aarch64-linux-gnu)
set(PRINT_AUXV_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Linux on arm64 offers 4, 16 and 64 KiB pages; the linker's 64 KiB covers them.
set(PRINT_AUXV_LARGEST_PAGE 65536)
