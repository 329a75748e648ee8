"""Each manual page's EXAMPLES, run as a reader would run them, against this
build: each command must print what the page shows, but for the values that
move from run to run or depend on the CPU and the kernel."""
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PAGES = ["print-auxv.1", "auxv-check/auxv-check.1", "tools/auxv-names.1", "tools/auxv-compare.1"]
PROGRAMS = {
    "print-auxv": os.environ["PRINT_AUXV"],
    "auxv-check": os.environ.get("PRINT_AUXV_CHECK", ""),
    "auxv-names": os.path.join(ROOT, "tools", "auxv-names"),
    "auxv-compare": os.path.join(ROOT, "tools", "auxv-compare"),
}
# Addresses, random bytes, masks and sizes that differ from run to run or
# from one CPU to another, and the running kernel's release.
MOVES = re.compile(r"0x[0-9a-f]+|\b[0-9]{4,}\b|(?<=this kernel is )[0-9][0-9.]*")


def unroff(line):
    """A line of a literal display as the reader sees it."""
    return line.replace("\\-", "-").replace("\\&", "").replace("\\e", "\\")


def examples(page):
    """The page's EXAMPLES as (command, the lines shown after it), each
    command a line of a literal display that starts with "$ "."""
    with open(os.path.join(ROOT, page)) as f:
        section = f.read().partition("\n.Sh EXAMPLES\n")[2].partition("\n.Sh ")[0]
    commands = []
    for display in re.findall(r"^\.Bd -literal[^\n]*\n(.*?)^\.Ed$", section, re.M | re.S):
        for line in map(unroff, display.splitlines()):
            if line.startswith("$ "):
                commands.append((line[2:], []))
            elif commands:
                commands[-1][1].append(line)
    return commands


# Lines a page shows that come and go with the environment's length: qemu
# aligns the random bytes to 16 bytes below the platform string, where Linux
# lays them right below it, so in one environment in 16 the distances agree.
COMES_AND_GOES = re.compile(r"! apart: AT_RANDOM - AT_PLATFORM ")


def masked(lines):
    return [" ".join(MOVES.sub("N", line).split()) for line in lines]


def expected(shown, printed):
    """The lines shown, but for those that come and go and are not there."""
    return [line for line in shown if not COMES_AND_GOES.match(line) or line in printed]


def is_primary_build_on_the_host():
    """Whether print-auxv is the i386 build, linked dynamically (it has a
    PT_INTERP), and run on the host, as the pages show it."""
    with open(PROGRAMS["print-auxv"], "rb") as f:
        image = f.read(1 << 16)
    if os.environ.get("PRINT_AUXV_EMULATOR") or image[4] != 1 or struct.unpack_from("<H", image, 18)[0] != 3:
        return False
    phoff, = struct.unpack_from("<I", image, 28)
    phentsize, phnum = struct.unpack_from("<HH", image, 42)
    return any(struct.unpack_from("<I", image, phoff + i * phentsize)[0] == 3 for i in range(phnum))


def host_hands_what_the_pages_show():
    """Whether this kernel and CPU hand the entries the pages show: the rseq
    pair (Linux 6.3 and later), and fsgsbase alone in AT_HWCAP2."""
    listing = subprocess.run([PROGRAMS["print-auxv"]], capture_output=True, text=True, check=True).stdout
    entries = dict(line.split(" ", 1) for line in listing.splitlines())
    return entries.get("26") == "2" and "27" in entries and "28" in entries


@unittest.skipUnless(is_primary_build_on_the_host() and PROGRAMS["auxv-check"] and shutil.which("qemu-i386"),
                     "the pages show the dynamic i386 build on the host and under qemu-i386")
@unittest.skipUnless(is_primary_build_on_the_host() and host_hands_what_the_pages_show(),
                     "the pages show a kernel that hands the rseq pair and a CPU whose AT_HWCAP2 is fsgsbase alone")
class Examples(unittest.TestCase):
    def test_each_command_prints_what_its_page_shows(self):
        for page in PAGES:
            with self.subTest(page):
                shown = examples(page)
                self.assertNotEqual(shown, [], "no example")
                # The programs by their names in a directory of their own, as
                # installed; each page's commands in turn, in one place.
                where = tempfile.mkdtemp()
                self.addCleanup(shutil.rmtree, where)
                for name, path in PROGRAMS.items():
                    os.symlink(os.path.abspath(path), os.path.join(where, name))
                env = {"PATH": where + ":" + os.environ["PATH"], "LANG": "C", "HOME": where}
                for command, lines in shown:
                    done = subprocess.run(["sh", "-c", command], cwd=where, env=env, capture_output=True, text=True,
                                          stdin=subprocess.DEVNULL, timeout=60)
                    printed = masked(done.stdout.splitlines())
                    self.assertEqual(printed, expected(masked(lines), printed),
                                     f"$ {command}\n{done.stdout}{done.stderr}")


if __name__ == "__main__":
    unittest.main()
