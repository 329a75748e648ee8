# Run by the install: writes into the installed auxv-names and auxv-compare
# the interpreter they run and where their table is, relative to their own
# directory, so that any prefix, DESTDIR or layout finds it, and into the
# installed table the version. TOOLS_BINDIR, TOOLS_TABLEDIR, TOOLS_PYTHON and
# TOOLS_VERSION are as configured.
foreach(dir TOOLS_BINDIR TOOLS_TABLEDIR)
	if(NOT IS_ABSOLUTE "${${dir}}")
		set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
	endif()
endforeach()
file(RELATIVE_PATH place "${TOOLS_BINDIR}" "${TOOLS_TABLEDIR}")
if(place STREQUAL "")
	set(place .)
endif()
if(place MATCHES "[\"\\\n]")
	message(FATAL_ERROR "the table's place cannot be written in a Python string: ${place}")
endif()
if(NOT TOOLS_PYTHON MATCHES "^/[^'\n]*$")
	message(FATAL_ERROR "the interpreter is no absolute path that sh can quote: ${TOOLS_PYTHON}")
endif()
if(NOT TOOLS_VERSION MATCHES "^[0-9][0-9.]*$")
	message(FATAL_ERROR "no project version to write into the companions: '${TOOLS_VERSION}'")
endif()

# Each of the lines, as the source has them, replaced.
function(place file)
	set(path "$ENV{DESTDIR}${file}")
	file(READ "${path}" text)
	while(ARGN)
		list(POP_FRONT ARGN from to)
		string(REPLACE "\n${from}\n" "\n${to}\n" placed "${text}")
		if(placed STREQUAL text AND NOT from STREQUAL to)
			message(FATAL_ERROR "${path}: no line '${from}' to write into")
		endif()
		set(text "${placed}")
	endwhile()
	file(WRITE "${path}" "${text}")
endfunction()
foreach(tool auxv-names auxv-compare)
	place("${TOOLS_BINDIR}/${tool}" "python=python3" "python='${TOOLS_PYTHON}'"
		"TABLE = \".\"" "TABLE = \"${place}\"")
endforeach()
place("${TOOLS_TABLEDIR}/auxvtypes.py" "VERSION = None" "VERSION = \"${TOOLS_VERSION}\"")

# By hash, not time stamp, so that a copy of the installed files that takes
# new times (a package, an image, an archive) still finds them current. Each
# is named by its file's name alone: the importer gives it its real place at
# every import, and the place it was installed to would make the same files
# differ with where they were built.
if(TOOLS_BYTE_COMPILE)
	set(table "$ENV{DESTDIR}${TOOLS_TABLEDIR}")
	execute_process(COMMAND "${TOOLS_PYTHON}" -m compileall -q --invalidation-mode checked-hash
			-d "" "${table}/auxvtypes.py" "${table}/auxv_names.py" "${table}/auxv_compare.py"
		RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
	if(failed)
		message(FATAL_ERROR "${TOOLS_PYTHON} could not compile the companions' modules: ${said}")
	endif()
	file(GLOB compiled RELATIVE "${table}" "${table}/__pycache__/*.pyc")
	foreach(file IN LISTS compiled)
		message(STATUS "Installing: ${table}/${file}")
		list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${TOOLS_TABLEDIR}/${file}")
	endforeach()
endif()
