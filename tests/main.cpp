// Runs the suite; exits 77, which ctest counts as a skip, when every test it
// was asked to run skipped itself.
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
	::testing::InitGoogleTest(&argc, argv);
	const int failed = RUN_ALL_TESTS();
	const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
	if (failed == 0 && unit.test_to_run_count() > 0 && unit.skipped_test_count() == unit.test_to_run_count())
		return 77;
	return failed;
}
