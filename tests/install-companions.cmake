# Installs the companions alone, from scratch projects that need no compiler,
# in layouts configured and given at install time, and checks that each
# installed companion finds its table there, runs its modules as compiled at
# install, and runs for another user too, though the python3 first on PATH
# at configure time lay where only root can reach, as a version manager's in
# root's home does. The same on every target.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSTAGE=... -P install-companions.cmake
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
# Another user must reach the installs, which a build tree in a directory
# only its owner enters (a clone in a fresh temporary directory) would hide.
if(uid EQUAL 0)
	string(RANDOM LENGTH 12 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 tag)
	set(STAGE /tmp/print-auxv-install-${tag})
endif()
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(CHMOD ${STAGE} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
	WORLD_READ WORLD_EXECUTE)
file(WRITE ${STAGE}/listing "6 4096\n")
file(MAKE_DIRECTORY ${STAGE}/private/bin)
file(CHMOD ${STAGE}/private PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(REAL_PATH /usr/bin/python3 debian_python)
file(CREATE_LINK ${debian_python} ${STAGE}/private/bin/python3 SYMBOLIC)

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
			set(command ${CMAKE_COMMAND} -E env PATH=${STAGE}/private/bin:$ENV{PATH}
				${CMAKE_COMMAND} -S ${tree} -B ${tree}/build ${generator} -Wno-dev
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
	file(STRINGS ${tree}/build/CMakeCache.txt python REGEX "^PRINT_AUXV_PYTHON:")
	string(REGEX REPLACE "^[^=]*=" "" python "${python}")
	execute_process(COMMAND ${python} -c "import sys; print(sys.implementation.cache_tag)"
		OUTPUT_VARIABLE tag OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
	set(wanted ${bin}/auxv-compare ${bin}/auxv-names ${table}/auxv_compare.py ${table}/auxv_names.py ${table}/auxvtypes.py
		${man}/man1/auxv-compare.1 ${man}/man1/auxv-names.1)
	foreach(module auxv_compare auxv_names auxvtypes)
		list(APPEND wanted ${table}/__pycache__/${module}.${tag}.pyc)
	endforeach()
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
	execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONVERBOSE=1 ${root}${bin}/auxv-names ${STAGE}/listing
		OUTPUT_QUIET ERROR_VARIABLE loaded)
	foreach(module auxv_names auxvtypes)
		string(FIND "${loaded}" "code object from '${root}${table}/__pycache__/${module}.${tag}.pyc'" at)
		if(at EQUAL -1)
			message(FATAL_ERROR "${name}: the installed auxv-names did not run its compiled ${module}: ${loaded}")
		endif()
	endforeach()
	# Only root can run as another user here.
	if(uid EQUAL 0)
		execute_process(COMMAND setpriv --reuid=65534 --regid=65534 --clear-groups ${root}${bin}/auxv-names ${STAGE}/listing
			OUTPUT_VARIABLE named ERROR_VARIABLE named RESULT_VARIABLE status WORKING_DIRECTORY /)
		if(NOT named STREQUAL "AT_PAGESZ 4096\n")
			message(FATAL_ERROR "${name}: installed auxv-names run by another user: status ${status}: ${named}")
		endif()
	endif()
endfunction()
check_layout(datadir /opt/elsewhere /opt/elsewhere/bin /opt/elsewhere/lib/data/print-auxv
	/opt/elsewhere/share/man -DCMAKE_INSTALL_DATADIR=lib/data)
check_layout(absolute /usr /usr/libexec/auxv /srv/auxv/print-auxv
	/usr/share/man -DCMAKE_INSTALL_DATADIR=/srv/auxv -DCMAKE_INSTALL_BINDIR=libexec/auxv -DCMAKE_INSTALL_MANDIR=share/man)
# The same modules compile to the same bytes wherever they were installed.
file(GLOB_RECURSE compiled ${STAGE}/datadir/root/*.pyc ${STAGE}/absolute/root/*.pyc)
list(FILTER compiled INCLUDE REGEX "/auxvtypes[.][^/]*$")
list(LENGTH compiled count)
if(NOT count EQUAL 2)
	message(FATAL_ERROR "not one compiled table in each layout: ${compiled}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${compiled} RESULT_VARIABLE differ)
if(differ)
	message(FATAL_ERROR "the table compiled differs with where it was installed: ${compiled}")
endif()
file(REMOVE_RECURSE ${STAGE})
