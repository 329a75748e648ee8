# 32-bit big-endian MIPS Linux, o32 ABI, run under qemu-user.
# Target: 32-bit MIPS Linux, o32
# Word: 4 bytes, big-endian
# Static twin: yes
# Debian packages: g++-mips-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR mips)
set(PRINT_AUXV_TRIPLET mips-linux-gnu)
set(PRINT_AUXV_QEMU qemu-mips)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Linux on MIPS offers pages up to 64 KiB; the linker's 64 KiB covers them.
set(PRINT_AUXV_LARGEST_PAGE 65536)
