# 64-bit big-endian IBM Z Linux, run under qemu-user.
# Target: 64-bit IBM Z Linux
# Word: 8 bytes, big-endian
# Static twin: yes
# Debian packages: g++-s390x-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(PRINT_AUXV_TRIPLET s390x-linux-gnu)
set(PRINT_AUXV_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Linux offers 4 KiB pages alone here.
set(PRINT_AUXV_LARGEST_PAGE 4096)
