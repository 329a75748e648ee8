# Installs a build into a scratch DESTDIR and checks that exactly the programs,
# their manual pages and the companions' table land where GNUInstallDirs puts
# them, and that the installed companions find that table, in this layout and
# in others configured and given at install time.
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

# The companions alone, in a scratch project that needs no compiler, with the
# table away from share/ and a prefix that differs from the configured one.
file(STRINGS ${BUILD_DIR}/CMakeCache.txt generator REGEX "^CMAKE_(GENERATOR|MAKE_PROGRAM):")
list(TRANSFORM generator REPLACE "^CMAKE_GENERATOR:[A-Z]+=" "-G")
list(TRANSFORM generator REPLACE "^CMAKE_MAKE_PROGRAM:[A-Z]+=" "-DCMAKE_MAKE_PROGRAM=")
function(check_layout name prefix bin table man)
	set(tree ${STAGE}/${name})
	file(WRITE ${tree}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(layout VERSION 2.3.4 LANGUAGES NONE)
add_subdirectory([[${SOURCE_DIR}/tools]] tools)
")
	foreach(step configure install)
		if(step STREQUAL configure)
			set(command ${CMAKE_COMMAND} -S ${tree} -B ${tree}/build ${generator} -Wno-dev
				-DCMAKE_INSTALL_PREFIX=/configured ${ARGN})
		else()
			set(command ${CMAKE_COMMAND} -E env DESTDIR=${tree}/root
				${CMAKE_COMMAND} --install ${tree}/build --prefix ${prefix})
		endif()
		execute_process(COMMAND ${command} OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
		if(failed)
			message(FATAL_ERROR "${name}: ${step}: ${said}")
		endif()
	endforeach()
	set(root ${tree}/root)
	file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
	list(SORT installed)
	set(wanted ${bin}/auxv-compare ${bin}/auxv-names ${table}/auxv_compare.py ${table}/auxv_names.py ${table}/auxvtypes.py
		${man}/man1/auxv-compare.1 ${man}/man1/auxv-names.1)
	list(TRANSFORM wanted REPLACE "^/" "")
	list(SORT wanted)
	if(NOT installed STREQUAL wanted)
		message(FATAL_ERROR "${name}: installed: ${installed}")
	endif()
	execute_process(COMMAND ${root}${bin}/auxv-names ${STAGE}/listing
		OUTPUT_VARIABLE named ERROR_VARIABLE named WORKING_DIRECTORY /)
	execute_process(COMMAND ${root}${bin}/auxv-compare ${STAGE}/listing ${STAGE}/listing
		OUTPUT_VARIABLE compared ERROR_VARIABLE compared WORKING_DIRECTORY /)
	execute_process(COMMAND ${root}${bin}/auxv-names --version OUTPUT_VARIABLE versioned ERROR_VARIABLE versioned)
	if(NOT named STREQUAL "AT_PAGESZ 4096\n" OR NOT compared STREQUAL "  AT_PAGESZ  4096  4096\n"
			OR NOT versioned STREQUAL "auxv-names 2.3.4\n")
		message(FATAL_ERROR "${name}: installed auxv-names wrote: ${named}${versioned}installed auxv-compare wrote: ${compared}")
	endif()
endfunction()
check_layout(datadir /opt/elsewhere /opt/elsewhere/bin /opt/elsewhere/lib/data/print-auxv
	/opt/elsewhere/share/man -DCMAKE_INSTALL_DATADIR=lib/data)
check_layout(absolute /usr /usr/libexec/auxv /srv/auxv/print-auxv
	/usr/share/man -DCMAKE_INSTALL_DATADIR=/srv/auxv -DCMAKE_INSTALL_BINDIR=libexec/auxv -DCMAKE_INSTALL_MANDIR=share/man)
file(REMOVE_RECURSE ${STAGE})
