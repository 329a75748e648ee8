# 64-bit SPARC Linux, run under qemu-user.
# Target: 64-bit SPARC Linux
# Word: 8 bytes, big-endian
# Static twin: yes
# Debian packages: g++-sparc64-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR sparc64)
set(PRINT_AUXV_TRIPLET sparc64-linux-gnu)
set(PRINT_AUXV_QEMU qemu-sparc64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Linux on sparc64 has 8 KiB pages; the linker aligns for 1 MiB.
set(PRINT_AUXV_LARGEST_PAGE 8192)
