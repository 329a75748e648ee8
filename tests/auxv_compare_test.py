"""tools/auxv-compare on pairs of real listings and on hand-written ones."""
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "tools", "auxv-compare")
EXECUTABLE = os.environ["PRINT_AUXV"]
EMULATOR = shlex.split(os.environ.get("PRINT_AUXV_EMULATOR", ""))


def listing(*wrapper):
    run = subprocess.run([*wrapper, *EMULATOR, EXECUTABLE], capture_output=True, text=True,
                         env={"PATH": os.environ["PATH"], "LANG": "C"})
    assert run.returncode == 0, run
    return run.stdout


def entries(text):
    return [tuple(int(f) for f in line.split()) for line in text.splitlines()]


class Compare(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)

    def compare(self, first, second, *options, stdin=None):
        paths = []
        for i, text in enumerate((first, second)):
            if text == "-":
                paths.append("-")
                continue
            paths.append(os.path.join(self.dir, f"listing{i}"))
            with open(paths[-1], "w") as f:
                f.write(text)
        return subprocess.run([sys.executable, TOOL, *options, *paths], input=stdin,
                              capture_output=True, text=True)

    def rows(self, done):
        """(mark, name, values) per entry line, the order line left out."""
        rows = []
        for line in done.stdout.splitlines():
            if not line.startswith("! order:"):
                name, *values = line[2:].split()
                rows.append((line[0], name, values))
        return rows

    def assertAccountsForEveryEntry(self, done, first, second):
        """Each entry of either listing has its line, in that listing's order."""
        values = ([], [])
        for mark, _, shown in self.rows(done):
            if mark == "-":
                values[0].append(shown[0])
            elif mark == "+":
                values[1].append(shown[0])
            else:
                values[0].append(shown[0])
                values[1].append(shown[1])
        self.assertEqual([int(v, 0) for v in values[0]], [v for _, v in entries(first)], done.stdout)
        if "! order:" not in done.stdout:
            self.assertEqual([int(v, 0) for v in values[1]], [v for _, v in entries(second)], done.stdout)
        else:
            self.assertEqual(sorted(int(v, 0) for v in values[1]), sorted(v for _, v in entries(second)))


class OnRealListings(Compare):
    def test_two_runs_differ_at_most_in_moved_addresses(self):
        first, second = listing(), listing()
        done = self.compare(first, second)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertEqual({mark for mark, _, _ in self.rows(done)} - {" ", "~"}, set(), done.stdout)
        self.assertAccountsForEveryEntry(done, first, second)
        with open("/proc/sys/kernel/randomize_va_space") as f:
            if not EMULATOR and f.read().strip() != "0":
                self.assertIn("~ AT_RANDOM", done.stdout)

    def test_a_listing_is_the_same_as_itself(self):
        first = listing()
        done = self.compare(first, first, "--strict")
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertEqual([mark for mark, _, _ in self.rows(done)], [" "] * len(entries(first)))

    def test_without_randomisation_even_strict_finds_nothing(self):
        if subprocess.run(["setarch", "-R", "true"], capture_output=True).returncode != 0:
            self.skipTest("this host refuses to turn address-space randomisation off")
        first, second = listing("setarch", "-R"), listing("setarch", "-R")
        done = self.compare(first, second, "--strict")
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertEqual({mark for mark, _, _ in self.rows(done)}, {" "})

    def test_its_own_lines_reordered_are_an_order_difference_alone(self):
        first = listing()
        second = "".join(reversed(first.splitlines(keepends=True)))
        done = self.compare(first, second)
        self.assertEqual(done.returncode, 1)
        self.assertEqual({mark for mark, _, _ in self.rows(done)}, {" "})
        self.assertEqual(done.stdout.count("\n! order: common entry 1 is "), 1, done.stdout)


def is_host_i386():
    with open(EXECUTABLE, "rb") as f:
        head = f.read(20)
    return not EMULATOR and head[4] == 1 and struct.unpack("<H", head[18:20])[0] == 3


@unittest.skipUnless(is_host_i386(), "the translators run the i386 build on the host")
class AgainstTranslators(Compare):
    def check(self, wrapper, lacking, added):
        if shutil.which(wrapper[0]) is None:
            self.skipTest(f"no {wrapper[0]}")
        first, second = listing(), listing(*wrapper)
        done = self.compare(first, second)
        self.assertEqual(done.returncode, 1)
        self.assertAccountsForEveryEntry(done, first, second)
        rows = self.rows(done)
        only_first = {name for mark, name, _ in rows if mark == "-"}
        only_second = {name for mark, name, _ in rows if mark == "+"}
        self.assertLessEqual(lacking, only_first, done.stdout)
        self.assertLessEqual(added, only_second, done.stdout)
        self.assertIn(" ", {mark for mark, name, _ in rows if name == "AT_PAGESZ"})
        return done

    def test_qemu_i386_lacks_the_vdso(self):
        self.check(["qemu-i386"], {"AT_SYSINFO", "AT_SYSINFO_EHDR"}, set())

    def test_valgrind_hides_the_vdso_behind_ignored_entries(self):
        self.check(["valgrind", "--tool=none", "-q"], {"AT_SYSINFO", "AT_SYSINFO_EHDR"}, {"AT_IGNORE"})


class ByHand(Compare):
    CASES = [
        ("same", "6 4096\n", "6 4096\n", [], "  AT_PAGESZ  4096  4096\n", 0),
        ("moved address", "9 4096\n", "9 8192\n", [], "~ AT_ENTRY  0x1000  0x2000\n", 0),
        ("moved address under strict", "9 4096\n", "9 8192\n", ["--strict"], "! AT_ENTRY  0x1000  0x2000\n", 1),
        ("value differs", "6 4096\n", "6 65536\n", [], "! AT_PAGESZ  4096  65536\n", 1),
        ("only in the first", "6 4096\n33 1\n", "6 4096\n", [],
         "  AT_PAGESZ        4096  4096\n- AT_SYSINFO_EHDR  0x1\n", 1),
        ("only in the second, where it stands there", "6 4096\n17 100\n", "6 4096\n99 7\n17 100\n", [],
         "  AT_PAGESZ  4096  4096\n+ 99               7\n  AT_CLKTCK  100   100\n", 1),
        ("second's own entries before any common one", "6 4096\n", "1 5\n6 4096\n", [],
         "+ AT_IGNORE        5\n  AT_PAGESZ  4096  4096\n", 1),
        ("repeated types matched in turn", "1 5\n6 4096\n1 6\n", "1 5\n6 4096\n1 7\n1 8\n", [],
         "  AT_IGNORE  5     5\n  AT_PAGESZ  4096  4096\n! AT_IGNORE  6     7\n+ AT_IGNORE        8\n", 1),
        ("another order", "6 4096\n17 100\n", "17 100\n6 4096\n", [],
         "  AT_PAGESZ  4096  4096\n  AT_CLKTCK  100   100\n"
         "! order: common entry 1 is AT_PAGESZ in FIRST and AT_CLKTCK in SECOND\n", 1),
        ("quiet", "6 4096\n", "6 1\n", ["-q"], "", 1),
        ("both empty", "", "", [], "", 0),
    ]

    def test_marks_and_exit_status(self):
        for name, first, second, options, want, status in self.CASES:
            with self.subTest(name):
                done = self.compare(first, second, *options)
                self.assertEqual((done.stdout, done.returncode, done.stderr), (want, status, ""))

    def test_standard_input_stands_for_one_listing(self):
        done = self.compare("-", "6 4096\n", stdin="6 4096\n")
        self.assertEqual((done.stdout, done.returncode), ("  AT_PAGESZ  4096  4096\n", 0))


class Trouble(Compare):
    CASES = [
        ("a line that is not an entry", "6 4096\n6 4096 1\n", "6 4096\n", "listing0:2: not a type and a value"),
        ("a word that is not a number", "6 4096\n", "x 1\n", "listing1:1: not a type and a value"),
        ("a negative value", "6 -1\n", "6 1\n", "listing0:1: not a type and a value"),
        ("standard input twice", "-", "-", "standard input can be read only once"),
    ]

    def test_bad_input_exits_two_naming_the_file_and_line(self):
        for name, first, second, message in self.CASES:
            with self.subTest(name):
                done = self.compare(first, second, stdin="")
                self.assertEqual((done.returncode, done.stdout), (2, ""))
                self.assertIn(message, done.stderr)
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)

    def test_a_missing_file_exits_two_naming_it(self):
        missing = os.path.join(self.dir, "no-such-listing")
        done = subprocess.run([sys.executable, TOOL, missing, TOOL], capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stdout), (2, ""))
        self.assertEqual(done.stderr, f"auxv-compare: {missing}: No such file or directory\n")


if __name__ == "__main__":
    unittest.main()
