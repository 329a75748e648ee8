# Installs the companions alone, from scratch projects that need no compiler,
# in layouts configured and given at install time, and checks that each
# installed companion finds its table there. The same on every target.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSTAGE=... -P install-companions.cmake
file(REMOVE_RECURSE ${STAGE})
file(WRITE ${STAGE}/listing "6 4096\n")

# The table away from share/, and a prefix that differs from the configured one.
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
