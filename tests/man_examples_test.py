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


def masked(lines):
    return [" ".join(MOVES.sub("N", line).split()) for line in lines]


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


@unittest.skipUnless(is_primary_build_on_the_host() and PROGRAMS["auxv-check"] and shutil.which("qemu-i386"),
                     "the pages show the dynamic i386 build on the host and under qemu-i386")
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
                    self.assertEqual(masked(done.stdout.splitlines()), masked(lines),
                                     f"$ {command}\n{done.stdout}{done.stderr}")


if __name__ == "__main__":
    unittest.main()
