"""tools/auxv-compare on pairs of real listings, on hand-written ones and on
failing streams."""
import collections
import json
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run_tool import CLOSED, GONE, memory_runs_out, run  # noqa: E402

TOOL = os.path.join(HERE, "..", "tools", "auxv-compare")
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
sys.dont_write_bytecode = True
from auxvtypes import NAMES  # noqa: E402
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
        return subprocess.run([TOOL, *options, *paths], input=stdin, capture_output=True, text=True)

    def rows(self, done):
        """(mark, name, values) per entry line, the closing lines left out."""
        rows = []
        for line in done.stdout.splitlines():
            if not line.startswith(("! order:", "! apart:")):
                name, *values = line[2:].split()
                rows.append((line[0], name, values))
        return rows

    def assertJsonTellsTheSame(self, first, second, *options):
        """--json's document, parsed, says what the text report of the same
        listings says, line for line, with the same exit status."""
        text = self.compare(first, second, *options)
        done = self.compare(first, second, "--json", *options)
        self.assertEqual((done.returncode, done.stderr), (text.returncode, ""))
        document = json.loads(done.stdout)
        self.assertEqual(set(document), {"first", "second", "strict", "ignored", "entries", "notes", "summary"})
        self.assertEqual(document["strict"], "--strict" in options)
        rows = [(e["mark"], e["name"], [v for v in (e["first_shown"], e["second_shown"]) if v is not None])
                for e in document["entries"]]
        self.assertEqual(rows, self.rows(text))
        for e in document["entries"]:
            self.assertEqual(e["name"], NAMES.get(e["type"], str(e["type"])))
            for side in ("first", "second"):
                self.assertEqual(e[side] is None, e[side + "_shown"] is None)
                if e[side] is not None:
                    self.assertEqual(int(e[side + "_shown"], 0), e[side])
        notes = [f"! {n['kind']}: {n['text']}" for n in document["notes"]]
        self.assertEqual(notes, [line for line in text.stdout.splitlines() if line.startswith(("! order:", "! apart:"))])
        marks = collections.Counter(e["mark"] for e in document["entries"])
        self.assertEqual(document["summary"], {
            "same": marks[" "], "moved": marks["~"], "differs": marks["!"], "only_first": marks["-"],
            "only_second": marks["+"], "ignored": marks["#"], "notes": len(notes), "status": text.returncode})
        return document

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
        self.assertJsonTellsTheSame(first, second)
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
        # All moved but the entries of one type, which are matched in turn and so
        # keep their order (PowerPC's two AT_IGNOREPPC); each is said where it
        # is: after the one after it in FIRST.
        names = [name for _, name, _ in self.rows(done)]
        kept = max(collections.Counter(names).values())
        places = {f"! order: {name} comes after {after} in SECOND" for name, after in zip(names, names[1:])}
        places.add(f"! order: {names[-1]} comes first in SECOND")
        said = [line for line in done.stdout.splitlines() if line.startswith("! order:")]
        self.assertEqual(len(said), len(names) - kept, done.stdout)
        self.assertLessEqual(set(said), places, done.stdout)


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
        self.assertJsonTellsTheSame(first, second)
        return done

    def test_qemu_i386_lacks_the_vdso(self):
        self.check(["qemu-i386"], {"AT_SYSINFO", "AT_SYSINFO_EHDR"}, set())

    def test_valgrind_hides_the_vdso_behind_ignored_entries(self):
        self.check(["valgrind", "--tool=none", "-q"], {"AT_SYSINFO", "AT_SYSINFO_EHDR"}, {"AT_IGNORE"})

    def test_two_valgrind_runs_differ_at_most_in_moved_addresses(self):
        # Its AT_IGNORE entries keep the host's vDSO addresses, which move.
        wrapper = ["valgrind", "--tool=none", "-q"]
        if shutil.which(wrapper[0]) is None:
            self.skipTest("no valgrind")
        done = self.compare(listing(*wrapper), listing(*wrapper))
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertIn("AT_IGNORE", done.stdout)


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
        ("repeated types matched in turn", "99 5\n6 4096\n99 6\n", "99 5\n6 4096\n99 7\n99 8\n", [],
         "  99         5     5\n  AT_PAGESZ  4096  4096\n! 99         6     7\n+ 99               8\n", 1),
        ("AT_IGNORE carries nothing: its value is no difference", "1 5\n", "1 6\n", [], "  AT_IGNORE  5  6\n", 0),
        ("AT_IGNOREPPC neither", "22 22\n6 4096\n22 22\n", "22 0\n6 4096\n22 22\n", [],
         "  AT_IGNOREPPC  22    0\n  AT_PAGESZ     4096  4096\n  AT_IGNOREPPC  22    22\n", 0),
        ("AT_IGNORE is still there or not", "1 5\n6 4096\n", "6 4096\n", [],
         "- AT_IGNORE  5\n  AT_PAGESZ  4096  4096\n", 1),
        ("another order", "6 4096\n17 100\n", "17 100\n6 4096\n", [],
         "  AT_PAGESZ  4096  4096\n  AT_CLKTCK  100   100\n! order: AT_CLKTCK comes first in SECOND\n", 1),
        ("every place the order parts", "6 1\n17 2\n3 3\n4 4\n5 5\n", "17 2\n6 1\n3 3\n5 5\n4 4\n", [],
         "  AT_PAGESZ  1    1\n  AT_CLKTCK  2    2\n  AT_PHDR    0x3  0x3\n  AT_PHENT   4    4\n  AT_PHNUM   5    5\n"
         "! order: AT_CLKTCK comes first in SECOND\n! order: AT_PHNUM comes after AT_PHDR in SECOND\n", 1),
        ("quiet", "6 4096\n", "6 1\n", ["-q"], "", 1),
        ("an address that becomes 0 differs", "7 4096\n", "7 0\n", [], "! AT_BASE  0x1000  0x0\n", 1),
        ("an address that becomes 1 differs", "15 1\n", "15 4096\n", [], "! AT_PLATFORM  0x1  0x1000\n", 1),
        ("AT_PHDR and AT_ENTRY move together", "3 4096\n9 8192\n", "3 12288\n9 16384\n", [],
         "~ AT_PHDR   0x1000  0x3000\n~ AT_ENTRY  0x2000  0x4000\n", 0),
        ("AT_ENTRY moved apart from AT_PHDR", "3 4096\n9 8192\n", "3 12288\n9 20480\n", [],
         "~ AT_PHDR   0x1000  0x3000\n! AT_ENTRY  0x2000  0x5000\n"
         "! apart: AT_ENTRY - AT_PHDR is 0x1000 in FIRST and 0x2000 in SECOND\n", 1),
        ("AT_ENTRY moved while AT_PHDR stayed", "3 4096\n9 8192\n", "3 4096\n9 12288\n", [],
         "  AT_PHDR   0x1000  0x1000\n! AT_ENTRY  0x2000  0x3000\n"
         "! apart: AT_ENTRY - AT_PHDR is 0x1000 in FIRST and 0x2000 in SECOND\n", 1),
        ("moved together, under strict", "3 4096\n9 8192\n", "3 12288\n9 16384\n", ["--strict"],
         "! AT_PHDR   0x1000  0x3000\n! AT_ENTRY  0x2000  0x4000\n", 1),
        # The random bytes' address is as random as they are: the layout is
        # the note's to tell, and their line stays a moved address.
        ("AT_RANDOM laid apart from AT_PLATFORM", "25 4080\n15 4096\n", "25 8176\n15 8200\n", [],
         "~ AT_RANDOM    0xff0   0x1ff0\n~ AT_PLATFORM  0x1000  0x2008\n"
         "! apart: AT_RANDOM - AT_PLATFORM is -0x10 in FIRST and -0x18 in SECOND\n", 1),
        ("AT_BASE_PLATFORM laid apart from AT_PLATFORM", "15 4096\n24 4090\n", "15 8192\n24 8180\n", [],
         "~ AT_PLATFORM       0x1000  0x2000\n! AT_BASE_PLATFORM  0xffa   0x1ff4\n"
         "! apart: AT_BASE_PLATFORM - AT_PLATFORM is -0x6 in FIRST and -0xc in SECOND\n", 1),
        ("AT_SYSINFO moved within the vDSO", "32 4100\n33 4096\n", "32 8200\n33 8192\n", [],
         "! AT_SYSINFO       0x1004  0x2008\n~ AT_SYSINFO_EHDR  0x1000  0x2000\n"
         "! apart: AT_SYSINFO - AT_SYSINFO_EHDR is 0x4 in FIRST and 0x8 in SECOND\n", 1),
        ("the vDSO moved whole", "32 4100\n33 4096\n", "32 8196\n33 8192\n", [],
         "~ AT_SYSINFO       0x1004  0x2004\n~ AT_SYSINFO_EHDR  0x1000  0x2000\n", 0),
        ("AT_EXECFN is held to nothing", "31 4000\n25 3000\n", "31 9000\n25 5000\n", [],
         "~ AT_EXECFN  0xfa0  0x2328\n~ AT_RANDOM  0xbb8  0x1388\n", 0),
        ("an address of 0 holds nothing to it", "3 0\n9 8192\n", "3 0\n9 16384\n", [],
         "  AT_PHDR   0x0     0x0\n~ AT_ENTRY  0x2000  0x4000\n", 0),
        ("--ignore by name", "6 4096\n16 1\n", "6 4096\n16 2\n", ["--ignore", "AT_HWCAP"],
         "  AT_PAGESZ  4096  4096\n# AT_HWCAP   0x1   0x2\n", 0),
        ("--ignore by number, a list, given twice", "6 4096\n16 1\n26 1\n17 100\n", "6 8192\n16 2\n17 100\n",
         ["--ignore", "6,16", "--ignore=26"],
         "# AT_PAGESZ  4096  8192\n# AT_HWCAP   0x1   0x2\n# AT_HWCAP2  0x1\n  AT_CLKTCK  100   100\n", 0),
        ("--ignore an entry only in the second", "6 4096\n", "6 4096\n51 2048\n", ["--ignore", "51"],
         "  AT_PAGESZ       4096  4096\n# AT_MINSIGSTKSZ        2048\n", 0),
        ("--ignore leaves the other differences in", "6 4096\n16 1\n", "6 8192\n16 2\n", ["--ignore", "16"],
         "! AT_PAGESZ  4096  8192\n# AT_HWCAP   0x1   0x2\n", 1),
        ("--ignore takes a type out of the order", "6 4096\n17 100\n16 1\n", "16 1\n6 4096\n17 100\n",
         ["--ignore", "AT_HWCAP"], "  AT_PAGESZ  4096  4096\n  AT_CLKTCK  100   100\n# AT_HWCAP   0x1   0x1\n", 0),
        ("--ignore AT_PHDR holds AT_ENTRY to nothing", "3 4096\n9 8192\n", "3 12288\n9 20480\n",
         ["--ignore", "AT_PHDR"], "# AT_PHDR   0x1000  0x3000\n~ AT_ENTRY  0x2000  0x5000\n", 0),
    ]

    def test_marks_and_exit_status(self):
        for name, first, second, options, want, status in self.CASES:
            with self.subTest(name):
                done = self.compare(first, second, *options)
                self.assertEqual((done.stdout, done.returncode, done.stderr), (want, status, ""))

    def test_json_tells_what_the_text_does(self):
        for name, first, second, options, _, _ in self.CASES:
            if "-q" in options:
                continue  # prints nothing, JSON or not
            with self.subTest(name):
                self.assertJsonTellsTheSame(first, second, *options)

    def test_json_keeps_every_value_whole_and_names_the_listings(self):
        document = self.assertJsonTellsTheSame("33 18446744073709551615\n", "33 1\n", "--ignore", "AT_HWCAP,33")
        self.assertEqual(document["entries"][0]["first"], 2**64 - 1)
        self.assertEqual(document["ignored"], [16, 33])
        self.assertEqual([document["first"], document["second"]], [os.path.join(self.dir, "listing0"),
                                                                   os.path.join(self.dir, "listing1")])

    def test_json_names_the_listings_as_given(self):
        for name in ("a\nb", "caf\u00e9"):
            with self.subTest(name):
                path = os.path.join(self.dir, name)
                with open(path, "w") as f:
                    f.write("6 4096\n")
                done = subprocess.run([TOOL, "--json", path, "-"], input="6 4096\n", capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual([json.loads(done.stdout)[side] for side in ("first", "second")],
                                 [path, "standard input"])

    def test_standard_input_stands_for_one_listing(self):
        done = self.compare("-", "6 4096\n", stdin="6 4096\n")
        self.assertEqual((done.stdout, done.returncode), ("  AT_PAGESZ  4096  4096\n", 0))


class Trouble(Compare):
    CASES = [
        ("a line that is not an entry", "6 4096\n6 4096 1\n", "6 4096\n", "listing0:2: not a type and a value"),
        ("a word that is not a number", "6 4096\n", "x 1\n", "listing1:1: not a type and a value"),
        ("a negative value", "6 -1\n", "6 1\n", "listing0:1: not a type and a value"),
        ("a value of 2**64", "6 1\n", "6 18446744073709551616\n", "listing1:1: not a type and a value"),
        ("a type of 2**64", "18446744073709551616 1\n", "6 1\n", "listing0:1: not a type and a value"),
        ("a line longer than two words", "6 1\n", f"6 {'0' * 39}1\n",
         "listing1:1: longer than an entry's line (42 bytes)"),
        ("more lines than a vector has", "6 1\n" * 65, "6 1\n", "listing0:65: more lines than a vector has entries (64)"),
        ("standard input twice", "-", "-", "standard input can be read only once"),
    ]

    def test_bad_input_exits_two_naming_the_file_and_line(self):
        for name, first, second, message in self.CASES:
            with self.subTest(name):
                done = self.compare(first, second, stdin="")
                self.assertEqual((done.returncode, done.stdout), (2, ""))
                self.assertIn(message, done.stderr)
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)

    def test_a_vector_sized_listing_is_no_trouble(self):
        done = self.compare("6 1\n" * 64, "6 1\n" * 64)
        self.assertEqual((done.returncode, done.stdout.count("\n")), (0, 64), done.stderr)

    def test_a_missing_file_exits_two_naming_it(self):
        missing = os.path.join(self.dir, "no-such-listing")
        done = subprocess.run([TOOL, missing, TOOL], capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stdout), (2, ""))
        self.assertEqual(done.stderr, f"auxv-compare: {missing}: No such file or directory\n")


class Faults(Compare):
    """A listing cut short, empty or written elsewhere, and --ignore types
    in other digits than ASCII's: trouble, status 2, in one line, never a
    verdict on what is not whole and never a traceback."""
    WHOLE = "6 4096\n32 4159550464\n"
    CASES = [
        ("a last line cut short of its newline", WHOLE, "6 4096\n32 4159550", [],
         "listing1:2: cut short: no newline at its end"),
        ("both empty", "", "", [], "listing0: no entries"),
        ("one empty", WHOLE, "", [], "listing1: no entries"),
        ("a line ending in CRLF", WHOLE, "6 4096\r\n", [],
         "listing1:1: a carriage return: each line ends in a newline alone"),
        ("a line of two full words ending in CRLF", WHOLE, "6 4096\n" + "0" * 19 + "6 " + "0" * 16 + "4096\r\n", [],
         "listing1:2: a carriage return: each line ends in a newline alone"),
        ("--ignore a superscript two", WHOLE, WHOLE, ["--ignore", "\u00b2"],
         "--ignore: '\u00b2' is not an entry type's name or number"),
        ("--ignore an Arabic-Indic six", WHOLE, WHOLE, ["--ignore", "\u0666"],
         "--ignore: '\u0666' is not an entry type's name or number"),
        ("--ignore a fullwidth six", WHOLE, WHOLE, ["--ignore", "\uff16"],
         "--ignore: '\uff16' is not an entry type's name or number"),
    ]

    def test_one_line_and_status_two(self):
        for name, first, second, options, message in self.CASES:
            with self.subTest(name):
                done = self.compare(first, second, *options)
                where = f"{self.dir}/" if message.startswith("listing") else ""
                self.assertEqual((done.stdout, done.stderr, done.returncode),
                                 ("", f"auxv-compare: {where}{message}\n", 2))

    def test_a_reader_that_has_gone_is_trouble(self):
        done = run([TOOL, *self.listings()], stdout=GONE)
        self.assertEqual((done.returncode, done.stderr), (2, b"auxv-compare: standard output: Broken pipe\n"))

    def test_memory_that_runs_out_is_trouble(self):
        done = run([TOOL, *self.listings()], env=memory_runs_out(self))
        self.assertEqual((done.returncode, done.stdout, done.stderr), (2, b"", b"auxv-compare: out of memory\n"))

    def listings(self):
        paths = [os.path.join(self.dir, name) for name in ("first", "second")]
        for path in paths:
            with open(path, "w") as f:
                f.write(self.WHOLE)
        return paths


class Usage(Compare):
    USAGE = "usage: auxv-compare [-hq] [--json] [--strict] [--ignore TYPE[,TYPE...]] [--version] FIRST SECOND"
    CASES = [
        ("an unknown option", ["-x"], "-x: not recognized"),
        ("an unknown long option", ["--frob"], "--frob: not recognized"),
        ("an unknown long option of one letter", ["--x"], "--x: not recognized"),
        ("a flag given an argument", ["--strict=yes"], "--strict: must not have an argument"),
        ("--ignore without its types", ["--ignore"], "--ignore: requires argument"),
        ("--ignore an unknown name", ["--ignore", "AT_PAGESZ,AT_FROB", "LISTING", "LISTING"],
         "--ignore: 'AT_FROB' is not an entry type's name or number"),
        ("--ignore an empty type", ["--ignore", "6,,7", "LISTING", "LISTING"],
         "--ignore: '' is not an entry type's name or number"),
        ("--ignore a type beyond 64 bits", ["--ignore", str(2**64), "LISTING", "LISTING"],
         f"--ignore: '{2**64}' is not an entry type's name or number"),
        ("no listing", [], USAGE),
        ("one listing", ["LISTING"], USAGE),
        ("three listings", ["LISTING", "LISTING", "LISTING"], USAGE),
    ]

    def test_bad_usage_is_one_line_and_status_two(self):
        listing = os.path.join(self.dir, "listing")
        with open(listing, "w") as f:
            f.write("6 4096\n")
        for name, args, message in self.CASES:
            with self.subTest(name):
                done = run([TOOL, *(listing if a == "LISTING" else a for a in args)])
                self.assertEqual((done.returncode, done.stdout), (2, b""))
                self.assertEqual(done.stderr.decode(), f"auxv-compare: {message}\n")

    def test_help_is_the_usage_on_standard_output(self):
        for option in ("-h", "--help"):
            with self.subTest(option):
                done = run([TOOL, option, "no-such-listing"])
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertEqual(done.stdout.decode().splitlines()[0], self.USAGE)

    def test_help_that_cannot_be_written_is_trouble(self):
        done = run([TOOL, "--help"], stdout="/dev/full")
        self.assertEqual((done.returncode, done.stderr), (2, b"auxv-compare: standard output: No space left on device\n"))

    def test_version_is_the_projects(self):
        with open(os.path.join(HERE, "..", "CMakeLists.txt")) as f:
            version = re.search(r"^\s*VERSION (\d[\d.]*)$", f.read(), re.M).group(1)
        done = run([TOOL, "--version"])
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, f"auxv-compare {version}\n".encode(), b""))


class FailingStreams(Compare):
    """Every failure to read or write is one line and status 2, never a
    traceback or a verdict."""
    CASES = [
        ("standard output full", ["LISTING", "LISTING"], {"stdout": "/dev/full"},
         "standard output: No space left on device"),
        ("standard output closed", ["LISTING", "LISTING"], {"stdout": CLOSED}, "standard output: Bad file descriptor"),
        ("standard input closed", ["-", "LISTING"], {"stdin": CLOSED}, "standard input: Bad file descriptor"),
        ("standard input a directory", ["-", "LISTING"], {"stdin": "/"}, "standard input: Is a directory"),
        ("a directory", ["LISTING", "/"], {}, "/: Is a directory"),
        ("an endless line", ["/dev/zero", "LISTING"], {}, "/dev/zero:1: longer than an entry's line (42 bytes)"),
        ("/dev/full read", ["LISTING", "/dev/full"], {}, "/dev/full:1: longer than an entry's line (42 bytes)"),
        ("an endless line on standard input", ["LISTING", "-"], {"stdin": "/dev/zero"},
         "standard input:1: longer than an entry's line (42 bytes)"),
    ]

    def setUp(self):
        super().setUp()
        self.listing = os.path.join(self.dir, "listing")
        with open(self.listing, "w") as f:
            f.write("6 4096\n")

    def test_one_line_and_status_two(self):
        for name, args, streams, message in self.CASES:
            with self.subTest(name):
                done = run([TOOL, *(self.listing if a == "LISTING" else a for a in args)], **streams)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stderr.decode(), f"auxv-compare: {message}\n")

    def test_more_lines_than_a_vector_has_stop_the_reading(self):
        # yes(1) never ends: only a bounded read comes back.
        feed = subprocess.Popen(["yes", "6 4096"], stdout=subprocess.PIPE)
        self.addCleanup(feed.wait)
        self.addCleanup(feed.kill)
        done = run([TOOL, "-", self.listing], stdin=feed.stdout)
        feed.stdout.close()
        self.assertEqual((done.returncode, done.stdout), (2, b""))
        self.assertEqual(done.stderr, b"auxv-compare: standard input:65: more lines than a vector has entries (64)\n")

    def test_closed_standard_error_still_fails(self):
        self.assertEqual(run([TOOL, self.listing, self.listing], stdout="/dev/full", stderr=CLOSED).returncode, 2)

    def test_quiet_writes_nothing_so_a_closed_output_loses_nothing(self):
        done = run([TOOL, "-q", self.listing, self.listing], stdout=CLOSED)
        self.assertEqual((done.returncode, done.stderr), (0, b""))


if __name__ == "__main__":
    unittest.main()
