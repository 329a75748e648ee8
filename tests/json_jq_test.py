"""auxv-compare's and auxv-check's JSON documents read by a second parser,
jq, which reads numbers as doubles: each summary counts every entry, and the
exit status is the one the document gives."""
import os
import shlex
import shutil
import struct
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
COMPARE = os.path.join(HERE, "..", "tools", "auxv-compare")
EXECUTABLE = os.environ["PRINT_AUXV"]
CHECKER = os.environ.get("PRINT_AUXV_CHECK", "")
EMULATOR = shlex.split(os.environ.get("PRINT_AUXV_EMULATOR", ""))

COMPARED = """.summary.status == $code
    and (.entries | length) == ([.summary | .same, .moved, .differs, .only_first, .only_second, .ignored] | add)
    and (.notes | length) == .summary.notes"""
CHECKED = """(.entries | length) == ([.summary | .hold, .wrong, .cannot_be_told, .absent] | add)
    and ([.entries[] | select(.mark == "!")] | length) == .summary.wrong
    and (if .summary.wrong > 0 then 1 else 0 end) == $code
    and all(.entries[]; (.value == null) == (.value_shown == null))"""


def is_host_i386():
    with open(EXECUTABLE, "rb") as f:
        head = f.read(20)
    return not EMULATOR and head[4] == 1 and struct.unpack("<H", head[18:20])[0] == 3


@unittest.skipUnless(shutil.which("jq"), "no jq")
class ReadByJq(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)

    def agrees(self, command, program, status):
        """The command's document, as jq reads it, passes the program,
        given the exit status the command had: status, or 0 or 1 for None."""
        done = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual(done.stderr, "")
        self.assertIn(done.returncode, (0, 1) if status is None else (status,), done.stdout)
        read = subprocess.run(["jq", "-e", "--argjson", "code", str(done.returncode), program],
                              input=done.stdout, capture_output=True, text=True)
        self.assertEqual((read.returncode, read.stdout.strip()), (0, "true"), done.stdout + read.stderr)

    def listing(self, name, *wrapper):
        path = os.path.join(self.dir, name)
        subprocess.run([*wrapper, EXECUTABLE, path, os.devnull], check=True)
        return path

    def written(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_auxv_compare_on_a_listing_and_itself(self):
        first = self.listing("first", *EMULATOR)
        self.agrees([COMPARE, "--json", first, first], COMPARED, 0)

    def test_auxv_compare_on_listings_that_differ(self):
        first = self.written("first", "6 4096\n3 4096\n9 8192\n33 18446744073709551615\n")
        second = self.written("second", "3 12288\n9 20480\n6 8192\n51 2048\n")
        self.agrees([COMPARE, "--json", first, second], COMPARED, 1)

    @unittest.skipUnless(is_host_i386() and shutil.which("qemu-i386"), "the host's i386 build and qemu-i386")
    def test_auxv_compare_on_the_host_against_qemu_i386(self):
        self.agrees([COMPARE, "--json", self.listing("host"), self.listing("qemu", "qemu-i386")], COMPARED, 1)

    @unittest.skipUnless(CHECKER, "no auxv-check given")
    def test_auxv_check_where_it_runs(self):
        # Natively nothing is wrong; an emulator may hand what is.
        self.agrees([*EMULATOR, CHECKER, "--json"], CHECKED, None if EMULATOR else 0)

    @unittest.skipUnless(CHECKER and is_host_i386() and shutil.which("qemu-i386"),
                         "the host's i386 build and qemu-i386")
    def test_auxv_check_under_qemu_i386(self):
        self.agrees(["qemu-i386", CHECKER, "--json"], CHECKED, 1)


if __name__ == "__main__":
    unittest.main()
