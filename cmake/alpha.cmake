# 64-bit Alpha Linux, run under qemu-user.
# Debian packages: g++-alpha-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR alpha)
set(PRINT_AUXV_TRIPLET alpha-linux-gnu)
set(PRINT_AUXV_QEMU qemu-alpha)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
