"""Prints the id of each case in a unittest module, one a line, leaving out
those that a decorator skips for this build (as the translators' comparisons
everywhere but on the host's i386).
  python3 unittest_cases.py MODULE"""
import sys
import unittest


def cases(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from cases(test)
        else:
            yield test


for case in cases(unittest.defaultTestLoader.loadTestsFromName(sys.argv[1])):
    method = getattr(case, case._testMethodName)
    if not getattr(type(case), "__unittest_skip__", False) and not getattr(method, "__unittest_skip__", False):
        print(case.id())
