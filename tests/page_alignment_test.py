"""page_alignment.py, which the suite runs on every program it builds, finds
a segment that a kernel with larger pages would map wrong, in either ELF
class and byte order."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import page_alignment  # noqa: E402


def executable(wide, big, segments):
    """An ELF header and program headers alone, with a PT_NOTE first, which the
    check must pass over, then a PT_LOAD for each (offset, vaddr, align)."""
    order = ">" if big else "<"
    ident = b"\x7fELF" + bytes([2 if wide else 1, 2 if big else 1, 1]) + bytes(9)
    phoff = 64 if wide else 52
    phentsize = 56 if wide else 32
    rows = [(4, 0x200, 0x200, 4)] + [(1, *s) for s in segments]
    if wide:
        header = ident + struct.pack(order + "HHIQQQIHHHHHH", 2, 62, 1, 0, phoff, 0, 0, 64, phentsize,
                                     len(rows), 0, 0, 0)
        table = b"".join(struct.pack(order + "IIQQQQQQ", kind, 5, off, va, va, 0x100, 0x100, al)
                         for kind, off, va, al in rows)
    else:
        header = ident + struct.pack(order + "HHIIIIIHHHHHH", 2, 40, 1, 0, phoff, 0, 0, 52, phentsize,
                                     len(rows), 0, 0, 0)
        table = b"".join(struct.pack(order + "IIIIIIII", kind, off, va, va, 0x100, 0x100, 5, al)
                         for kind, off, va, al in rows)
    return header + table


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


class Segments(unittest.TestCase):
    # A 4 KiB-aligned 32-bit ARM program as the linker lays it by default,
    # and the same laid for 64 KiB.
    CASES = [
        ("agrees modulo the page and is aligned for it", (0, 0x10000, 0x10000), []),
        ("agrees modulo a larger page than asked", (0x3000, 0x43000, 0x40000), []),
        ("agrees modulo 4 KiB alone", (0xf08, 0x1f08, 0x10000), ["differ modulo 0x10000"]),
        ("is aligned for 4 KiB alone", (0x10000, 0x20000, 0x1000), ["p_align 0x1000 is below 0x10000"]),
        ("has both faults", (0xf08, 0x1f08, 0x1000), ["differ modulo", "p_align 0x1000"]),
    ]

    def test_each_fault_named_in_every_layout(self):
        for name, segment, faults in self.CASES:
            for wide in (False, True):
                for big in (False, True):
                    with self.subTest(name, wide=wide, big=big):
                        data = executable(wide, big, [(0, 0x10000, 0x10000), segment])
                        said = page_alignment.faults(data, 0x10000)
                        self.assertEqual(len(said), len(faults), said)
                        for line, fault in zip(said, faults):
                            self.assertIn("PT_LOAD 1: ", line)
                            self.assertIn(fault, line)


class Command(unittest.TestCase):
    def run_on(self, *files, size="65536"):
        return subprocess.run([sys.executable, os.path.join(HERE, "page_alignment.py"), size, *files],
                              capture_output=True, text=True)

    def test_status_says_whether_every_file_loads(self):
        with tempfile.TemporaryDirectory() as tmp:
            good, bad = os.path.join(tmp, "good"), os.path.join(tmp, "bad")
            write(good, executable(False, False, [(0, 0x10000, 0x10000)]))
            write(bad, executable(False, False, [(0xf08, 0x1f08, 0x1000)]))
            done = self.run_on(good)
            self.assertEqual((done.returncode, done.stdout), (0, "1 files load under 65536-byte pages\n"))
            done = self.run_on(good, bad)
            self.assertEqual(done.returncode, 1)
            self.assertEqual([line.split(":")[0] for line in done.stdout.splitlines()], [bad, bad])

    def test_a_file_that_is_no_executable_is_trouble(self):
        with tempfile.TemporaryDirectory() as tmp:
            text = os.path.join(tmp, "text")
            write(text, b"#!/bin/sh\n")
            for files, said in (([text], "not an ELF file"), ([os.path.join(tmp, "none")], "No such file")):
                done = self.run_on(*files)
                self.assertEqual(done.returncode, 2)
                self.assertIn(said, done.stderr)
        self.assertEqual(self.run_on(text, size="0").returncode, 2)


if __name__ == "__main__":
    unittest.main()
