# Installs a build into a scratch DESTDIR and checks that exactly the program
# and its manual page land, where GNUInstallDirs puts them.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSTAGE=... -P install.cmake
file(REMOVE_RECURSE ${STAGE})
execute_process(
	COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr/local
	OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

set(program ${STAGE}/usr/local/bin/print-auxv)
set(page ${STAGE}/usr/local/share/man/man1/print-auxv.1)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${STAGE} ${STAGE}/*)
if(NOT installed STREQUAL "usr/local/bin/print-auxv;usr/local/share/man/man1/print-auxv.1")
	message(FATAL_ERROR "installed: ${installed}")
endif()
execute_process(COMMAND test -x ${program} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/print-auxv.1 ${page}
	COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${STAGE})
