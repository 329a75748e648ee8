// Test-only preloaded library: adds a variable before main, as time fakers and
// fake-root tools do, so that the C library hands main a copy of the environment.
#include <cstdlib>

__attribute__((constructor)) static void add_a_variable()
{
	setenv("AUXV_TEST_ADDED", "1", 1);
}
