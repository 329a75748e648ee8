# Stops at once, in one line, when the compiler cannot build for i386.
if(NOT CMAKE_IN_TRY_COMPILE AND NOT PRINT_AUXV_I386_OK)
	set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/i386-probe)
	file(WRITE ${probe}.cpp "#include <cstdio>\nint main() { return puts(\"\") < 0; }\n")
	execute_process(COMMAND ${CMAKE_CXX_COMPILER} -m32 ${probe}.cpp -o ${probe}
		RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
	if(NOT rc EQUAL 0)
		message(FATAL_ERROR "missing 32-bit toolchain: install the Debian package g++-12-multilib")
	endif()
	set(PRINT_AUXV_I386_OK TRUE CACHE INTERNAL "the compiler builds for i386")
endif()
