# 32-bit little-endian MIPS Linux, o32 ABI, run under qemu-user.
# Target: 32-bit MIPS Linux, o32
# Word: 4 bytes, little-endian
# Static twin: yes
# Debian packages: g++-mipsel-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(PRINT_AUXV_TRIPLET mipsel-linux-gnu)
set(PRINT_AUXV_QEMU qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Linux on MIPS offers pages up to 64 KiB; the linker's 64 KiB covers them.
set(PRINT_AUXV_LARGEST_PAGE 65536)
