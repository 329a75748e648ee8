# 64-bit little-endian PowerPC Linux, run under qemu-user.
# Target: 64-bit PowerPC Linux, ELFv2
# Word: 8 bytes, little-endian
# Static twin: yes
# Debian packages: g++-powerpc64le-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(PRINT_AUXV_TRIPLET powerpc64le-linux-gnu)
set(PRINT_AUXV_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Linux on 64-bit PowerPC offers 4 and 64 KiB pages; the linker's 64 KiB covers both.
set(PRINT_AUXV_LARGEST_PAGE 65536)
