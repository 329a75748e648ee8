# 32-bit ARM Linux, hard float, run under qemu-user.
# Target: 32-bit ARM Linux, hard float
# Word: 4 bytes, little-endian
# Static twin: yes
# Debian packages: g++-arm-linux-gnueabihf qemu-user
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(PRINT_AUXV_TRIPLET arm-linux-gnueabihf)
set(PRINT_AUXV_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
