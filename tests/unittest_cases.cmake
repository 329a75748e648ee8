# Adds each case of a Python test module as a test of its own, but those
# whose id matches leave_out. Included by ctest, with cmake, python, module,
# environment, lister and leave_out set; a module that cannot be listed is
# one test, which fails saying why.
execute_process(COMMAND ${cmake} -E env ${environment} ${python} ${lister} ${module}
	OUTPUT_VARIABLE cases RESULT_VARIABLE failed ERROR_QUIET)
if(failed)
	set(cases ${module})
else()
	string(REGEX REPLACE "\n$" "" cases "${cases}")
	string(REPLACE "\n" ";" cases "${cases}")
endif()
foreach(case IN LISTS cases)
	if(leave_out AND case MATCHES "${leave_out}")
		continue()
	endif()
	add_test(${case} ${python} -m unittest ${case})
	set_tests_properties(${case} PROPERTIES ENVIRONMENT "${environment}"
		SKIP_REGULAR_EXPRESSION "OK \\(skipped=1\\)")
endforeach()
