"""The scripts refuse, in one line and status 2, what they do not take,
before they set up, build or install anything; and scripts/kernels tells an
x86 kernel it can start as a PVH guest."""
import importlib.machinery
import importlib.util
import os
import struct
import subprocess
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


class Arguments(unittest.TestCase):
    CASES = [
        ("release takes no operand", ["release", "native"], 2, "usage: scripts/release [-h]\n"),
        ("release takes no other option", ["release", "--help"], 2, "usage: scripts/release [-h]\n"),
        ("release takes -h alone", ["release", "-h", "-h"], 2, "usage: scripts/release [-h]\n"),
        ("check takes workflow presets", ["check", "native", "nope"], 2, "check: no workflow preset nope; there are: "),
        ("package takes Debian 12's architectures", ["package", "aarch64"], 2,
         "package: no architecture aarch64; one of: amd64 i386 arm64 "),
        ("kernels takes the targets it boots", ["kernels", "native", "nope"], 2,
         "kernels: no target nope; there are: native i386 "),
        ("kernels takes its own options", ["kernels", "--nope", "native"], 2, "kernels: unrecognized arguments: --nope"),
        ("kernels boots one kernel of a tree alone", ["kernels", "--kernel", "amd64", "native"], 2,
         "kernels: --kernel needs --tree"),
        ("fuzz takes the fuzzers it has", ["fuzz", "vdso", "nope"], 2, "fuzz: nothing to fuzz called nope; usage: "),
        ("fuzz takes whole seconds", ["fuzz", "--seconds", "1.5", "listings"], 2,
         "fuzz: --seconds 1.5: not a whole number of seconds above 0"),
        ("fuzz takes its own options", ["fuzz", "--nope"], 2, "fuzz: no option --nope"),
        ("fuzz needs a value for an option", ["fuzz", "--seed"], 2, "fuzz: --seed needs a value"),
    ]

    def test_refused_in_one_line(self):
        for name, args, status, said in self.CASES:
            with self.subTest(name):
                done = subprocess.run([os.path.join(ROOT, "scripts", args[0]), *args[1:]], capture_output=True,
                                      text=True, stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual((done.returncode, done.stdout), (status, ""))
                self.assertTrue(done.stderr.startswith(said), done.stderr)
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)

    def test_release_h_is_its_usage(self):
        done = subprocess.run([os.path.join(ROOT, "scripts", "release"), "-h"], capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(done.stdout.splitlines()[0], "usage: scripts/release [-h]")


def kernels_script():
    loader = importlib.machinery.SourceFileLoader("kernels", os.path.join(ROOT, "scripts", "kernels"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("kernels", loader))
    loader.exec_module(module)
    return module


def elf_with_notes(wide, notes, kind=4):
    """An ELF image whose one program header, of type `kind`, covers these
    (name, type) notes, each with a 4-byte description."""
    body = b"".join(struct.pack("<III", len(name), 4, t) + name + b"\0" * (-len(name) % 4) + b"\1\0\0\0"
                    for name, t in notes)
    ehsize, phsize = (64, 56) if wide else (52, 32)
    at = ehsize + phsize
    head = b"\x7fELF" + bytes([2 if wide else 1, 1, 1]) + b"\0" * 9
    if wide:
        head += struct.pack("<HHIQQQIHHHHHH", 2, 62, 1, 0, ehsize, 0, 0, ehsize, phsize, 1, 0, 0, 0)
        ph = struct.pack("<IIQQQQQQ", kind, 4, at, 0, 0, len(body), len(body), 4)
    else:
        head += struct.pack("<HHIIIIIHHHHHH", 2, 3, 1, 0, ehsize, 0, 0, ehsize, phsize, 1, 0, 0, 0)
        ph = struct.pack("<IIIIIIII", kind, at, 0, 0, len(body), len(body), 4, 4)
    return head + ph + body


class PvhEntry(unittest.TestCase):
    CASES = [
        ("64-bit, Xen's entry note after another", True, [(b"GNU\0", 3), (b"Xen\0", 18)], 4, True),
        ("32-bit, Xen's entry note", False, [(b"Xen\0", 18)], 4, True),
        ("Xen's notes but not the entry", True, [(b"Xen\0", 6), (b"Xen\0", 5)], 4, False),
        ("the entry's type under another name", True, [(b"GNU\0", 18)], 4, False),
        ("the note outside any PT_NOTE", False, [(b"Xen\0", 18)], 1, False),
    ]

    def test_tells_the_kernels_qemu_can_enter_directly(self):
        pvh_entry = kernels_script().pvh_entry
        for name, wide, notes, kind, entered in self.CASES:
            with self.subTest(name):
                self.assertEqual(pvh_entry(elf_with_notes(wide, notes, kind)), entered)

    def test_not_an_elf_image_is_none(self):
        self.assertFalse(kernels_script().pvh_entry(b"MZ\0\0" + bytes(60)))


if __name__ == "__main__":
    unittest.main()
