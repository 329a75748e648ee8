# 32-bit big-endian PowerPC Linux, run under qemu-user.
# Target: 32-bit PowerPC Linux
# Word: 4 bytes, big-endian
# Static twin: yes
# Debian packages: g++-powerpc-linux-gnu qemu-user
set(CMAKE_SYSTEM_PROCESSOR ppc)
set(PRINT_AUXV_TRIPLET powerpc-linux-gnu)
set(PRINT_AUXV_QEMU qemu-ppc)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Linux on the 440 and 460 offers 256 KiB pages (PPC_256K_PAGES), past the
# linker's 64 KiB.
set(PRINT_AUXV_LARGEST_PAGE 262144)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-z,max-page-size=${PRINT_AUXV_LARGEST_PAGE} -Wl,-z,common-page-size=${PRINT_AUXV_LARGEST_PAGE}")
