# 32-bit PA-RISC Linux, whose stack grows upward, run under qemu-user.
# Target: 32-bit PA-RISC Linux, stack grows up
# Word: 4 bytes, big-endian
# Static twin: yes
# Debian packages: g++-hppa-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR parisc)
set(PRINT_AUXV_TRIPLET hppa-linux-gnu)
set(PRINT_AUXV_QEMU qemu-hppa)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Linux on PA-RISC offers 16 and 64 KiB pages only on kernels marked BROKEN;
# the working ones have 4 KiB, the linker's default.
set(PRINT_AUXV_LARGEST_PAGE 4096)
