# Motorola 68000 Linux, run under qemu-user.
# Target: Motorola 68000 Linux, 2-byte alignment
# Word: 4 bytes, big-endian
# Static twin: yes
# Debian packages: g++-m68k-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR m68k)
set(PRINT_AUXV_TRIPLET m68k-linux-gnu)
set(PRINT_AUXV_QEMU qemu-m68k)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Linux on m68k has 8 KiB pages on ColdFire and Sun 3; the linker's 8 KiB covers them.
set(PRINT_AUXV_LARGEST_PAGE 8192)
