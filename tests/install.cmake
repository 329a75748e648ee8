# Installs a build into a scratch DESTDIR and checks that exactly the programs,
# their manual pages and the companions' table land where GNUInstallDirs puts
# them, and that the installed companions find that table.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSTAGE=... -P install.cmake
file(REMOVE_RECURSE ${STAGE})
execute_process(
	COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr/local
	OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

set(root ${STAGE}/usr/local)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
list(SORT installed)
set(wanted bin/auxv-check bin/auxv-compare bin/auxv-names bin/print-auxv
	share/man/man1/auxv-check.1 share/man/man1/auxv-compare.1 share/man/man1/auxv-names.1 share/man/man1/print-auxv.1
	share/print-auxv/auxvtypes.py)
if(NOT installed STREQUAL wanted)
	message(FATAL_ERROR "installed: ${installed}")
endif()
foreach(program print-auxv auxv-check auxv-names auxv-compare)
	execute_process(COMMAND test -x ${root}/bin/${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/print-auxv.1 ${root}/share/man/man1/print-auxv.1
	COMMAND_ERROR_IS_FATAL ANY)

# The stage is apart from the source tree: only the installed table is there to find.
file(WRITE ${STAGE}/listing "6 4096\n")
execute_process(COMMAND ${root}/bin/auxv-names INPUT_FILE ${STAGE}/listing
	OUTPUT_VARIABLE named COMMAND_ERROR_IS_FATAL ANY)
if(NOT named STREQUAL "AT_PAGESZ 4096\n")
	message(FATAL_ERROR "installed auxv-names wrote: ${named}")
endif()
execute_process(COMMAND ${root}/bin/auxv-compare ${STAGE}/listing ${STAGE}/listing
	OUTPUT_VARIABLE compared COMMAND_ERROR_IS_FATAL ANY)
if(NOT compared STREQUAL "  AT_PAGESZ  4096  4096\n")
	message(FATAL_ERROR "installed auxv-compare wrote: ${compared}")
endif()
file(REMOVE_RECURSE ${STAGE})
