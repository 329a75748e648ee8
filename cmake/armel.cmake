# 32-bit ARM Linux, soft-float EABI, run under qemu-user.
# Target: 32-bit ARM Linux, soft float (EABI)
# Word: 4 bytes, little-endian
# Static twin: yes
# Debian packages: g++-arm-linux-gnueabi qemu-user
set(CMAKE_SYSTEM_PROCESSOR arm)
set(PRINT_AUXV_TRIPLET arm-linux-gnueabi)
set(PRINT_AUXV_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
