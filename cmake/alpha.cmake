# 64-bit Alpha Linux, run under qemu-user.
# Target: 64-bit Alpha Linux
# Word: 8 bytes, little-endian
# Static twin: no: an empty static alpha program already crashes under qemu-alpha 7.2
# Debian packages: g++-alpha-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR alpha)
set(PRINT_AUXV_TRIPLET alpha-linux-gnu)
set(PRINT_AUXV_QEMU qemu-alpha)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
