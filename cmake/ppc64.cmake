# 64-bit big-endian PowerPC Linux, ELFv1 function descriptors, run under qemu-user.
# Target: 64-bit PowerPC Linux, ELFv1
# Word: 8 bytes, big-endian
# Static twin: yes
# Debian packages: g++-powerpc64-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR ppc64)
set(PRINT_AUXV_TRIPLET powerpc64-linux-gnu)
set(PRINT_AUXV_QEMU qemu-ppc64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Linux on 64-bit PowerPC offers 4 and 64 KiB pages; the linker's 64 KiB covers both.
set(PRINT_AUXV_LARGEST_PAGE 65536)
