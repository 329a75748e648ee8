# Adds a test for each GoogleTest test suite in the suite's executable, to run
# with the given environment, or, where shards is above 0, that many shards of
# all its tests. Included by ctest, with command, prefix, filter, environment
# and shards set; an executable that cannot list its tests is one test, which
# fails saying why.
# Shards need no list: a suite that cannot start fails in each.
if(shards GREATER 0)
	foreach(index RANGE 1 ${shards})
		math(EXPR shard "${index} - 1")
		add_test(${prefix}Shard${index}of${shards} ${command} --gtest_filter=*${filter})
		set_tests_properties(${prefix}Shard${index}of${shards} PROPERTIES ENVIRONMENT
			"${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}" SKIP_RETURN_CODE 77 TIMEOUT 600)
	endforeach()
	return()
endif()
execute_process(COMMAND ${command} --gtest_list_tests --gtest_filter=${filter}
	OUTPUT_VARIABLE listed RESULT_VARIABLE failed ERROR_QUIET)
set(suites)
if(NOT failed)
	string(REPLACE "\n" ";" lines "${listed}")
	foreach(line IN LISTS lines)
		if(line MATCHES "^([^ ]+)\\.")
			list(APPEND suites ${CMAKE_MATCH_1})
		endif()
	endforeach()
endif()
if(NOT suites)
	add_test(${prefix}Suite ${command} --gtest_filter=${filter})
	set_tests_properties(${prefix}Suite PROPERTIES ENVIRONMENT "${environment}")
endif()
foreach(suite IN LISTS suites)
	add_test(${prefix}${suite} ${command} --gtest_filter=${suite}.*${filter})
	set_tests_properties(${prefix}${suite} PROPERTIES ENVIRONMENT "${environment}" SKIP_RETURN_CODE 77 TIMEOUT 600)
endforeach()
