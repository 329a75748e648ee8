# 32-bit big-endian PowerPC Linux, run under qemu-user.
# Target: 32-bit PowerPC Linux
# Word: 4 bytes, big-endian
# Static twin: yes
# Debian packages: g++-powerpc-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR ppc)
set(PRINT_AUXV_TRIPLET powerpc-linux-gnu)
set(PRINT_AUXV_QEMU qemu-ppc)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
