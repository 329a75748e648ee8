"""tools/auxv-names on print-auxv's own output, on made-up input and failing
streams, and the shared table against the kernel's headers."""
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run_tool import CLOSED, GONE, memory_runs_out, run  # noqa: E402

TOOLS = os.path.join(HERE, "..", "tools")
TOOL = os.path.join(TOOLS, "auxv-names")
HEADERS = ["/usr/include/linux/auxvec.h"] + sorted(
    glob.glob("/usr/include/*-linux-gnu*/asm/auxvec.h") + glob.glob("/usr/*-linux-gnu*/include/asm/auxvec.h"))


def names(text, *args):
    return subprocess.run([TOOL, *args], input=text.encode(), capture_output=True)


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

    def test_hex_is_as_auxv_compare_shows_each_value(self):
        with tempfile.NamedTemporaryFile("w") as f:
            f.write(self.listing)
            f.flush()
            compared = subprocess.run([os.path.join(TOOLS, "auxv-compare"), f.name, f.name],
                                      capture_output=True, text=True)
        done = names(self.listing, "-x")
        self.assertEqual((done.returncode, compared.returncode), (0, 0), (done.stderr, compared.stderr))
        shown = [line.split()[:2] for line in compared.stdout.splitlines()]
        self.assertEqual([line.split() for line in done.stdout.decode().splitlines()], shown)


class OnMadeUpInput(unittest.TestCase):
    CASES = [
        ("known type", "6 4096\n", "AT_PAGESZ 4096\n", []),
        ("unknown type stays a number", "99 5\n1000 0\n", "99 5\n1000 0\n", []),
        ("largest word value", "33 18446744073709551615\n", "AT_SYSINFO_EHDR 18446744073709551615\n", []),
        ("leading zeros dropped", "006 04096\n099 00\n", "AT_PAGESZ 4096\n99 0\n", []),
        ("bad lines reported, the rest named", "x y\n6 4096\n1 2 3\n-1 5\n", "AT_PAGESZ 4096\n", [1, 3, 4]),
        ("a word of 2**64 is no word", "6 18446744073709551616\n6 1\n18446744073709551616 1\n",
         "AT_PAGESZ 1\n", [1, 3]),
        ("a blank line is no entry", "6 1\n\n7 2\n", "AT_PAGESZ 1\nAT_BASE 2\n", [2]),
        ("a line as long as two words can be", "00000000000000000006 00000000000000004096\n", "AT_PAGESZ 4096\n", []),
    ]

    HEX = [
        ("addresses and masks in hex, the rest in decimal", "3 4096\n6 4096\n16 255\n25 0\n99 255\n",
         "AT_PHDR 0x1000\nAT_PAGESZ 4096\nAT_HWCAP 0xff\nAT_RANDOM 0x0\n99 255\n"),
        ("the largest word", "33 18446744073709551615\n", "AT_SYSINFO_EHDR 0xffffffffffffffff\n"),
    ]

    def test_hex(self):
        for name, given, want in self.HEX:
            with self.subTest(name):
                done = names(given, "-x")
                self.assertEqual((done.stdout.decode(), done.stderr, done.returncode), (want, b"", 0))

    def test_cases(self):
        for name, given, want, bad in self.CASES:
            with self.subTest(name):
                done = names(given)
                self.assertEqual(done.stdout.decode(), want)
                self.assertEqual(done.stderr.decode(), "".join(
                    f"auxv-names: standard input:{n}: not a type and a value\n" for n in bad))
                self.assertEqual(done.returncode, 1 if bad else 0)


class Faults(unittest.TestCase):
    """What a listing cut short, empty or written elsewhere leaves, and
    arguments and limits the tool must refuse in one line: status 1, never
    a traceback, nothing named from a line that is not whole."""
    CASES = [
        ("a last line cut short of its newline", ["-"], b"32 4159550", b"",
         b"standard input:1: cut short: no newline at its end"),
        ("a whole line, then one cut short", ["-"], b"6 4096\n32 41", b"AT_PAGESZ 4096\n",
         b"standard input:2: cut short: no newline at its end"),
        ("no input at all", ["-"], b"", b"", b"standard input: no entries"),
        ("an empty file", ["/dev/null"], b"6 4096\n", b"", b"/dev/null: no entries"),
        ("a line ending in CRLF", ["-"], b"6 4096\r\n", b"",
         b"standard input:1: a carriage return: each line ends in a newline alone"),
        ("a line of two full words ending in CRLF", ["-"], b"6 4096\n" + b"0" * 19 + b"6 " + b"0" * 16 + b"4096\r\n",
         b"AT_PAGESZ 4096\n", b"standard input:2: a carriage return: each line ends in a newline alone"),
    ]

    def test_one_line_and_status_one(self):
        for name, args, given, want, message in self.CASES:
            with self.subTest(name):
                done = run([TOOL, *args], stdin=given)
                self.assertEqual((done.stdout, done.stderr, done.returncode), (want, b"auxv-names: " + message + b"\n", 1))

    def test_a_reader_that_has_gone_is_trouble(self):
        done = run([TOOL], stdin=b"6 4096\n", stdout=GONE)
        self.assertEqual((done.returncode, done.stderr), (1, b"auxv-names: standard output: Broken pipe\n"))

    def test_memory_that_runs_out_is_trouble(self):
        done = run([TOOL], stdin=b"6 4096\n", env=memory_runs_out(self))
        self.assertEqual((done.returncode, done.stdout, done.stderr), (1, b"", b"auxv-names: out of memory\n"))


class Operands(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.paths = []
        for i, text in enumerate(("6 4096\n", "17 100\nx\n25 9\n")):
            self.paths.append(os.path.join(self.dir, f"listing{i}"))
            with open(self.paths[-1], "w") as f:
                f.write(text)

    def test_each_is_read_in_turn_and_dash_is_standard_input(self):
        done = names("3 7\n", self.paths[1], "-", self.paths[0])
        self.assertEqual(done.stdout, b"AT_CLKTCK 100\nAT_RANDOM 9\nAT_PHDR 7\nAT_PAGESZ 4096\n")
        self.assertEqual(done.stderr, f"auxv-names: {self.paths[1]}:2: not a type and a value\n".encode())
        self.assertEqual(done.returncode, 1)

    def test_one_that_cannot_be_read_is_reported_and_the_rest_still_named(self):
        missing = os.path.join(self.dir, "missing")
        done = names("", missing, self.dir, self.paths[0])
        self.assertEqual(done.stdout, b"AT_PAGESZ 4096\n")
        self.assertEqual(done.stderr, f"auxv-names: {missing}: No such file or directory\n"
                         f"auxv-names: {self.dir}: Is a directory\n".encode())
        self.assertEqual(done.returncode, 1)

    def test_standard_input_named_twice_is_refused_before_anything_is_read(self):
        done = names("6 4096\n", self.paths[0], "-", "-")
        self.assertEqual((done.returncode, done.stdout), (1, b""))
        self.assertEqual(done.stderr, b"auxv-names: standard input can be read only once\n")

    # Names that would end a message's line, or drive a terminal, are shown
    # between quotes in C's escapes (here, what comes between the quotes);
    # printable ones as they are (None).
    NAMES = [
        ("a newline", b"a\nb", b"a\\nb"),
        ("an escape sequence", b"\x1b[31mred", b"\\033[31mred"),
        ("a tab, a quote and a backslash", b'x\t"\\', b'x\\t\\"\\\\'),
        ("bytes outside ASCII", b"caf\xc3\xa9", b"caf\\303\\251"),
        ("printable, quotes and all", b'plain "name"', None),
    ]

    def test_a_name_is_shown_so_that_it_cannot_forge_a_line(self):
        top = os.fsencode(self.dir) + b"/"
        for label, name, escaped in self.NAMES:
            with self.subTest(label):
                with open(top + name, "wb") as f:
                    f.write(b"6 4096\nx\n")
                done = subprocess.run([TOOL, top + name], capture_output=True)
                shown = top + name if escaped is None else b'"' + top + escaped + b'"'
                self.assertEqual(done.stderr, b"auxv-names: " + shown + b":2: not a type and a value\n")

    def test_options_come_anywhere_and_end_at_double_dash(self):
        os.rename(self.paths[0], os.path.join(self.dir, "-h"))
        done = subprocess.run([TOOL, "--", "-h"], capture_output=True, cwd=self.dir)
        self.assertEqual((done.stdout, done.returncode), (b"AT_PAGESZ 4096\n", 0))
        done = subprocess.run([TOOL, "listing1", "-h"], capture_output=True, cwd=self.dir)
        self.assertTrue(done.stdout.startswith(b"usage: auxv-names "), done.stdout)


class Usage(unittest.TestCase):
    def test_help_is_the_usage_on_standard_output(self):
        for option in ("-h", "--help"):
            with self.subTest(option):
                done = run([TOOL, option])
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertEqual(done.stdout.splitlines()[0], b"usage: auxv-names [-hx] [--version] [FILE ...]")

    def test_the_launcher_by_another_name_says_what_it_answers_to(self):
        where = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, where)
        os.symlink(os.path.realpath(TOOL), os.path.join(where, "auxv-frob"))
        done = run([os.path.join(where, "auxv-frob")], stdin=b"6 4096\n")
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (2, b"", b"auxv-frob: run as auxv-names or auxv-compare\n"))

    def test_version_is_the_projects(self):
        with open(os.path.join(TOOLS, "..", "CMakeLists.txt")) as f:
            version = re.search(r"^\s*VERSION (\d[\d.]*)$", f.read(), re.M).group(1)
        for option in ("--version", "--vers"):
            with self.subTest(option):
                done = run([TOOL, option, "no-such-listing"])
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (0, f"auxv-names {version}\n".encode(), b""))

    def test_help_that_cannot_be_written_is_trouble(self):
        done = run([TOOL, "--help"], stdout="/dev/full")
        self.assertEqual((done.returncode, done.stderr), (1, b"auxv-names: standard output: No space left on device\n"))

    def test_an_unknown_option_is_trouble_and_nothing_is_read(self):
        for option, message in (("-y", b"-y: not recognized"), ("--frob", b"--frob: not recognized"),
                                ("--x", b"--x: not recognized"), ("-xy", b"-y: not recognized"),
                                ("--help=1", b"--help: must not have an argument"),
                                ("--vers=2", b"--version: must not have an argument")):
            with self.subTest(option):
                done = run([TOOL, option], stdin=b"6 4096\n")
                self.assertEqual((done.returncode, done.stdout), (1, b""))
                self.assertEqual(done.stderr, b"auxv-names: " + message + b"\n")


class FailingStreams(unittest.TestCase):
    """Every failure to read or write is one line and status 1, never a traceback."""
    CASES = [
        ("standard output full", {"stdout": "/dev/full"}, b"standard output: No space left on device"),
        ("standard output closed", {"stdout": CLOSED}, b"standard output: Bad file descriptor"),
        ("standard input closed", {"stdin": CLOSED}, b"standard input: Bad file descriptor"),
        ("standard input a directory", {"stdin": "/"}, b"standard input: Is a directory"),
        ("an endless line", {"stdin": "/dev/zero"}, b"standard input:1: longer than an entry's line (42 bytes)"),
        ("/dev/full read", {"stdin": "/dev/full"}, b"standard input:1: longer than an entry's line (42 bytes)"),
    ]

    def test_one_line_and_status_one(self):
        for name, streams, message in self.CASES:
            with self.subTest(name):
                done = run([TOOL], **{"stdin": b"6 4096\n", **streams})
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr, b"auxv-names: " + message + b"\n")

    def test_more_lines_than_a_vector_has_stop_the_reading(self):
        # yes(1) never ends: only a bounded read comes back.
        feed = subprocess.Popen(["yes", "6 4096"], stdout=subprocess.PIPE)
        self.addCleanup(feed.wait)
        self.addCleanup(feed.kill)
        done = run([TOOL], stdin=feed.stdout)
        feed.stdout.close()
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, b"AT_PAGESZ 4096\n" * 64)
        self.assertEqual(done.stderr, b"auxv-names: standard input:65: more lines than a vector has entries (64)\n")

    def test_closed_standard_error_still_fails(self):
        self.assertEqual(run([TOOL], stdin=b"6 4096\n", stdout="/dev/full", stderr=CLOSED).returncode, 1)

    def test_nothing_to_write_loses_nothing(self):
        done = run([TOOL], stdin=b"x\n", stdout=CLOSED)
        self.assertEqual((done.returncode, done.stderr), (1, b"auxv-names: standard input:1: not a type and a value\n"))


def imported(command):
    """The modules a command's Python imports, as -X importtime lists them."""
    done = subprocess.run(command, capture_output=True, text=True, env={**os.environ, "PYTHONPROFILEIMPORTTIME": "1"})
    return {line.split("|")[-1].strip() for line in done.stderr.splitlines() if line.startswith("import time:")}


class Start(unittest.TestCase):
    """A run imports, beyond what the interpreter's own start does, only the
    modules it needs: the start is most of a run's time, and a module such
    as getopt, signal or collections drags in a tenth of it or more."""
    RUNS = [
        ("auxv-names", ["LISTING"], {"auxvtypes", "auxv_names"}),
        ("auxv-names", ["-x", "LISTING", "LISTING"], {"auxvtypes", "auxv_names"}),
        ("auxv-names", ["--frob"], {"auxvtypes", "auxv_names"}),
        ("auxv-compare", ["LISTING", "LISTING"], {"auxvtypes", "auxv_compare"}),
        ("auxv-compare", ["--strict", "--ignore", "AT_HWCAP", "LISTING", "LISTING"], {"auxvtypes", "auxv_compare"}),
        ("auxv-compare", ["-h"], {"auxvtypes", "auxv_compare"}),
    ]

    def test_a_run_imports_its_own_modules_alone(self):
        where = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, where)
        listing = os.path.join(where, "listing")
        with open(listing, "w") as f:
            f.write("6 4096\n16 255\n")
        # The launcher runs the first python3 on PATH, as this does.
        start = imported(["python3", "-c", "pass"])
        self.assertIn("encodings", start)
        for tool, args, own in self.RUNS:
            with self.subTest(" ".join([tool, *args])):
                self.assertEqual(imported([os.path.join(TOOLS, tool), *(listing if a == "LISTING" else a for a in args)])
                                 - start, own)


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
