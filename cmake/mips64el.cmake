# 64-bit little-endian MIPS Linux, n64 ABI, run under qemu-user.
# Target: 64-bit MIPS Linux, n64
# Word: 8 bytes, little-endian
# Static twin: yes
# Debian packages: g++-mips64el-linux-gnuabi64 qemu-user
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(PRINT_AUXV_TRIPLET mips64el-linux-gnuabi64)
set(PRINT_AUXV_QEMU qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Linux on MIPS offers pages up to 64 KiB; the linker's 64 KiB covers them.
set(PRINT_AUXV_LARGEST_PAGE 65536)
