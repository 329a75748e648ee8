# 32-bit PA-RISC Linux, whose stack grows upward, run under qemu-user.
# Debian packages: g++-hppa-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR parisc)
set(PRINT_AUXV_TRIPLET hppa-linux-gnu)
set(PRINT_AUXV_QEMU qemu-hppa)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
