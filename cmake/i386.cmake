# 32-bit x86 Linux, built on an x86_64 host with the multilib compiler; its
# suite also runs under the two binary translators Debian has.
# Target: 32-bit x86 Linux, the primary build
# Word: 4 bytes, little-endian
# Static twin: yes
# Debian packages: g++-12-multilib libc6-dbg:i386 qemu-user valgrind
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PRINT_AUXV_TRANSLATORS qemu-i386 "valgrind --tool=none -q")

# GoogleTest's build enables C as well.
find_program(CMAKE_C_COMPILER NAMES gcc-12 gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES g++-12 g++ REQUIRED)

# The kernel's x86 headers serve both word sizes, but only gcc-multilib links
# them where -m32 looks, and it conflicts with Debian's cross compilers.
set(asm_dir ${CMAKE_BINARY_DIR}/i386-include)
if(NOT EXISTS ${asm_dir}/asm)
	file(MAKE_DIRECTORY ${asm_dir})
	file(CREATE_LINK /usr/include/x86_64-linux-gnu/asm ${asm_dir}/asm SYMBOLIC)
endif()
set(CMAKE_C_FLAGS_INIT "-m32 -idirafter ${asm_dir}")
set(CMAKE_CXX_FLAGS_INIT "-m32 -idirafter ${asm_dir}")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)

# Runs after the compiler is found and before CMake tests it, whose failure
# would bury a missing 32-bit libc in a page of log.
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/i386-probe.cmake)

# Linux offers 4 KiB pages alone here.
set(PRINT_AUXV_LARGEST_PAGE 4096)
