"""The scripts refuse, in one line and status 2, what they do not take,
before they set up, build or install anything."""
import os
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


if __name__ == "__main__":
    unittest.main()
