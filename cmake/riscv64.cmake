# 64-bit RISC-V Linux, run under qemu-user.
# Target: 64-bit RISC-V Linux
# Word: 8 bytes, little-endian
# Static twin: yes
# Debian packages: g++-riscv64-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(PRINT_AUXV_TRIPLET riscv64-linux-gnu)
set(PRINT_AUXV_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Linux offers 4 KiB pages alone here.
set(PRINT_AUXV_LARGEST_PAGE 4096)
