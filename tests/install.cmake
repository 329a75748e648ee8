# Installs a build into a scratch DESTDIR and checks that exactly the programs,
# their manual pages and the companions' table land where GNUInstallDirs puts
# them, and that the installed companions find that table there.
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
	share/print-auxv/auxv_compare.py share/print-auxv/auxv_names.py share/print-auxv/auxvtypes.py)
# The companions' modules compiled by their interpreter, unless turned off.
foreach(setting PYTHON BYTE_COMPILE)
	file(STRINGS ${BUILD_DIR}/CMakeCache.txt ${setting} REGEX "^PRINT_AUXV_${setting}:")
	string(REGEX REPLACE "^[^=]*=" "" ${setting} "${${setting}}")
endforeach()
if(BYTE_COMPILE)
	execute_process(COMMAND ${PYTHON} -c "import sys; print(sys.implementation.cache_tag)"
		OUTPUT_VARIABLE tag OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
	foreach(module auxv_compare auxv_names auxvtypes)
		list(APPEND wanted share/print-auxv/__pycache__/${module}.${tag}.pyc)
	endforeach()
	list(SORT wanted)
endif()
if(NOT installed STREQUAL wanted)
	message(FATAL_ERROR "installed: ${installed}")
endif()
foreach(program print-auxv auxv-check auxv-names auxv-compare)
	execute_process(COMMAND test -x ${root}/bin/${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/print-auxv.1 ${root}/share/man/man1/print-auxv.1
	COMMAND_ERROR_IS_FATAL ANY)

# The stage is apart from the source tree: only the installed table is there
# to find. The interpreter first on PATH is one that fails, as a virtualenv's
# without the standard library would: the installed copies run the configured one.
file(WRITE ${STAGE}/listing "6 4096\n")
file(WRITE ${STAGE}/path/python3 "#!/bin/sh\necho not this python3 >&2\nexit 3\n")
file(CHMOD ${STAGE}/path/python3 PERMISSIONS OWNER_READ OWNER_EXECUTE)
set(path PATH=${STAGE}/path:$ENV{PATH})
file(STRINGS ${SOURCE_DIR}/CMakeLists.txt version REGEX "^[ \t]*VERSION [0-9.]+$")
string(STRIP "${version}" version)
string(REPLACE "VERSION " "" version "${version}")
function(expect wanted)
	execute_process(COMMAND ${CMAKE_COMMAND} -E env ${path} ${ARGN} OUTPUT_VARIABLE got ERROR_VARIABLE got)
	if(NOT got STREQUAL wanted)
		message(FATAL_ERROR "with a failing python3 first on PATH, ${ARGN} wrote: ${got}")
	endif()
endfunction()
expect("AT_PAGESZ 4096\n" ${root}/bin/auxv-names INPUT_FILE ${STAGE}/listing)
expect("  AT_PAGESZ  4096  4096\n" ${root}/bin/auxv-compare ${STAGE}/listing ${STAGE}/listing)
expect("auxv-names ${version}\n" ${root}/bin/auxv-names --version)
expect("auxv-compare ${version}\n" ${root}/bin/auxv-compare --version)

file(REMOVE_RECURSE ${STAGE})
