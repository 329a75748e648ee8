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
