"""tools/auxv-names on print-auxv's own output, and the shared table against the kernel's headers."""
import glob
import os
import re
import shlex
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "tools")
TOOL = os.path.join(TOOLS, "auxv-names")
HEADERS = ["/usr/include/linux/auxvec.h"] + sorted(
    glob.glob("/usr/include/*-linux-gnu*/asm/auxvec.h") + glob.glob("/usr/*-linux-gnu*/include/asm/auxvec.h"))


def names(text):
    return subprocess.run([sys.executable, TOOL], input=text.encode(), capture_output=True)


def table():
    sys.path.insert(0, TOOLS)
    sys.dont_write_bytecode = True
    import auxvtypes
    return auxvtypes.NAMES


class OnRealOutput(unittest.TestCase):
    def setUp(self):
        command = shlex.split(os.environ.get("PRINT_AUXV_EMULATOR", "")) + [os.environ["PRINT_AUXV"]]
        run = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual(run.returncode, 0)
        self.listing = run.stdout

    def test_each_entry_keeps_its_value_and_gets_its_name(self):
        known = table()
        done = names(self.listing)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, b"")
        got = done.stdout.decode().splitlines()
        lines = self.listing.splitlines()
        self.assertEqual(len(got), len(lines))
        for line, named in zip(lines, got):
            kind, value = line.split()
            self.assertEqual(named, f"{known.get(int(kind), kind)} {value}")
        self.assertTrue(any(g.startswith("AT_PAGESZ ") for g in got), got)


class OnMadeUpInput(unittest.TestCase):
    CASES = [
        ("known type", "6 4096\n", "AT_PAGESZ 4096\n", b"", 0),
        ("unknown type stays a number", "99 5\n1000 0\n", "99 5\n1000 0\n", b"", 0),
        ("largest word value", "33 18446744073709551615\n", "AT_SYSINFO_EHDR 18446744073709551615\n", b"", 0),
        ("no input", "", "", b"", 0),
        ("bad lines reported, the rest named", "x y\n6 4096\n1 2 3\n-1 5\n",
         "AT_PAGESZ 4096\n", b"line 1:", 1),
    ]

    def test_cases(self):
        for name, given, want, err, status in self.CASES:
            with self.subTest(name):
                done = names(given)
                self.assertEqual(done.returncode, status)
                self.assertEqual(done.stdout.decode(), want)
                self.assertIn(err, done.stderr)
                self.assertEqual(done.stderr.count(b"\n"), 3 if status else 0)


class AgainstTheKernelHeaders(unittest.TestCase):
    def test_every_type_in_the_headers_has_its_name_and_number(self):
        by_name = {name: kind for kind, name in table().items()}
        seen = 0
        for header in HEADERS:
            with open(header) as f:
                for name, kind in re.findall(r"^#\s*define\s+(AT_\w+)\s+(\d+)", f.read(), re.M):
                    if name.startswith("AT_VECTOR_SIZE"):
                        continue
                    with self.subTest(header=header, name=name):
                        self.assertEqual(by_name.get(name), int(kind))
                    seen += 1
        self.assertGreater(seen, 20, HEADERS)

    def test_no_name_is_given_twice(self):
        self.assertEqual(len(set(table().values())), len(table()))


if __name__ == "__main__":
    unittest.main()
