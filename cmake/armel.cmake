# 32-bit ARM Linux, soft-float EABI, run under qemu-user.
# Debian packages: g++-arm-linux-gnueabi qemu-user
set(CMAKE_SYSTEM_PROCESSOR arm)
set(PRINT_AUXV_TRIPLET arm-linux-gnueabi)
set(PRINT_AUXV_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
