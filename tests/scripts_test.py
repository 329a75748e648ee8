"""The scripts refuse, in one line and status 2, what they do not take,
before they set up, build or install anything, and answer -h with their
usage; scripts/setup installs what it is asked for and no more; the source
package holds every file of the tree, whatever its name; and scripts/kernels
tells an x86 kernel it can start as a PVH guest."""
import importlib.machinery
import importlib.util
import lzma
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time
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
        ("kernels boots the releases it has", ["kernels", "--release", "5.10", "native"], 2,
         "kernels: --release takes 6.1 or 6.12"),
    ]

    def test_refused_in_one_line(self):
        for name, args, status, said in self.CASES:
            with self.subTest(name):
                done = subprocess.run([os.path.join(ROOT, "scripts", args[0]), *args[1:]], capture_output=True,
                                      text=True, stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual((done.returncode, done.stdout), (status, ""))
                self.assertTrue(done.stderr.startswith(said), done.stderr)
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)

    USAGES = [
        ("release", "usage: scripts/release [-h]"),
        ("check", "usage: scripts/check [-h] [preset ...]"),
        ("setup", "usage: scripts/setup [-h] [kernels] [preset ...]"),
    ]

    def test_h_is_the_usage_on_standard_output(self):
        for script, usage in self.USAGES:
            for option in ("-h", "--help") if script != "release" else ("-h",):
                with self.subTest(f"{script} {option}"):
                    done = subprocess.run([os.path.join(ROOT, "scripts", script), option], capture_output=True,
                                          text=True, stdin=subprocess.DEVNULL, timeout=60)
                    self.assertEqual((done.returncode, done.stderr), (0, ""))
                    self.assertEqual(done.stdout.splitlines()[0], usage)


# Stand-ins for dpkg-query, which finds nothing installed, and apt-get, which
# writes down what it is asked for.
FAKE_APT = {
    "dpkg-query": "#!/bin/sh\nexit 1\n",
    "dpkg": "#!/bin/sh\necho i386\n",
    "apt-get": "#!/bin/sh\necho \"$@\" >>\"$APT_LOG\"\n",
    "sudo": "#!/bin/sh\nexec \"$@\"\n",
}


class Setup(unittest.TestCase):
    """What scripts/setup installs for each set named: a preset's own needs,
    the real kernels' when asked for them, and everything when nothing is
    named, as CI asks."""
    KERNELS = {"qemu-system-x86", "qemu-system-misc", "linux-source-6.1", "bison", "flex", "libssl-dev"}
    COMMON = {"cmake", "g++", "googletest", "mandoc", "valgrind", "strace"}
    CASES = [
        ("a preset's own", ["i386"], COMMON | {"g++-12-multilib", "libc6-dbg:i386", "qemu-user"},
         KERNELS | {"hyperfine", "g++-aarch64-linux-gnu"}),
        ("the kernels alone", ["kernels"], COMMON | KERNELS, {"g++-12-multilib", "hyperfine"}),
        ("a preset and the kernels", ["kernels", "i386"], COMMON | KERNELS | {"g++-12-multilib"}, {"hyperfine"}),
        ("everything", [], COMMON | KERNELS | {"hyperfine", "g++-12-multilib", "g++-aarch64-linux-gnu"}, set()),
    ]

    def installed(self, args):
        where = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, where)
        for name, text in FAKE_APT.items():
            with open(os.path.join(where, name), "w") as f:
                f.write(text)
            os.chmod(os.path.join(where, name), 0o755)
        log = os.path.join(where, "apt.log")
        done = subprocess.run([os.path.join(ROOT, "scripts", "setup"), *args], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=60,
                              env={**os.environ, "PATH": where + ":" + os.environ["PATH"], "APT_LOG": log})
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(log) as f:
            asked = [line.split() for line in f]
        return {word for words in asked if "install" in words
                for word in words[words.index("install") + 1:] if not word.startswith("-")}

    def test_installs_what_is_named_and_no_more(self):
        for name, args, wanted, unwanted in self.CASES:
            with self.subTest(name):
                packages = self.installed(args)
                self.assertLessEqual(wanted, packages)
                self.assertEqual(unwanted & packages, set())


class SourcePackage(unittest.TestCase):
    NAMES = ["plain", "new\nline", "tab\there", "caf\u00e9", "-dash", " lead", "quote\"d"]

    def test_holds_every_file_of_the_tree_whatever_its_name(self):
        tree = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, tree)
        git = ["git", "-C", tree, "-c", "user.name=t", "-c", "user.email=t@t"]
        subprocess.run(git + ["init", "-q"], check=True)
        for name in self.NAMES + ["deleted", "ignored.o", ".gitignore"]:
            with open(os.path.join(tree, name), "w") as f:
                f.write("*.o\n" if name == ".gitignore" else name)
        subprocess.run(git + ["add", "-A"], check=True)
        subprocess.run(git + ["commit", "-qm", "files"], check=True)
        os.remove(os.path.join(tree, "deleted"))
        with open(os.path.join(tree, "untracked"), "w") as f:
            f.write("new")
        done = subprocess.run(["sh", "-c", f". {ROOT}/scripts/lib.sh && tree_files"], cwd=tree, capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(sorted(done.stdout.decode().split("\0")),
                         sorted(["", ".gitignore", "untracked", *self.NAMES]))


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


def bzimage(payload, setup_sects=3, offset=0x40):
    """A bzImage's header and nothing else it needs: its setup sectors and,
    past them, the payload where payload_offset and payload_length say."""
    head = bytearray((setup_sects + 1) * 512 + offset)
    head[0x1f1] = setup_sects
    struct.pack_into("<II", head, 0x248, offset, len(payload))
    return bytes(head) + payload + b"trailing"


class BzimagePayload(unittest.TestCase):
    KERNEL = b"\x7fELF" + bytes(range(256)) * 64

    def cases(self):
        size = struct.pack("<I", len(self.KERNEL))
        xz = lzma.compress(self.KERNEL, format=lzma.FORMAT_XZ)
        yield "xz, as 6.1 packs it", bzimage(xz + size), self.KERNEL
        yield "xz, its size appended wrong", bzimage(xz + struct.pack("<I", len(self.KERNEL) - 1)), b""
        yield "xz, cut short", bzimage(xz[:len(xz) // 2] + size), b""
        yield "neither xz nor zstd", bzimage(b"\x1f\x8b\x08" + bytes(64) + size), b""
        if shutil.which("zstd"):
            zst = subprocess.run(["zstd", "-q", "-c"], input=self.KERNEL, stdout=subprocess.PIPE, check=True).stdout
            yield "zstd, as 6.12 packs it", bzimage(zst + size), self.KERNEL
            yield "zstd, its size appended wrong", bzimage(zst + struct.pack("<I", 1)), b""

    def test_is_the_kernel_whole_or_nothing(self):
        payload = kernels_script().bzimage_payload
        for name, image, kernel in self.cases():
            with self.subTest(name):
                self.assertEqual(payload(image), kernel)

    def test_a_header_cut_short_is_nothing(self):
        self.assertEqual(kernels_script().bzimage_payload(bytes(0x200)), b"")


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def state(pid):
    """A process's state letter, or "gone"."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(") ", 1)[1][0]
    except OSError:
        return "gone"


class KernelsTree(unittest.TestCase):
    """scripts/kernels on a made-up riscv64 tree, with a kernel in a cache of
    the case's own and a qemu-system-riscv64 that only waits: what it
    refuses, and what it ends."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)
        self.tree = os.path.join(self.tmp, "tree")
        self.make_tree("riscv64")
        for release in ("6.1.1", "6.12.1"):
            os.makedirs(os.path.join(self.tmp, "cache", "kernels", f"built-riscv64_{release}"))
            open(os.path.join(self.tmp, "cache", "kernels", f"built-riscv64_{release}", "image"), "w").close()
        os.mkdir(os.path.join(self.tmp, "bin"))
        self.pids = os.path.join(self.tmp, "pids")
        qemu = os.path.join(self.tmp, "bin", "qemu-system-riscv64")
        with open(qemu, "w") as f:
            f.write(f"#!/bin/sh\necho $$ >>{self.pids}\nexec sleep 300\n")
        os.chmod(qemu, 0o755)
        self.env = dict(os.environ, PATH=os.path.join(self.tmp, "bin") + ":" + os.environ["PATH"],
                        PRINT_AUXV_CACHE=os.path.join(self.tmp, "cache"), PRINT_AUXV_BOOT_TIMEOUT="300")
        # The caller's choice of kernels is not these cases'.
        self.env.pop("PRINT_AUXV_KERNELS", None)

    def make_tree(self, target, init=True):
        os.makedirs(os.path.join(self.tree, "CMakeFiles", "3.25"), exist_ok=True)
        with open(os.path.join(self.tree, "CMakeCache.txt"), "w") as f:
            f.write(f"CMAKE_TOOLCHAIN_FILE:FILEPATH={ROOT}/cmake/{target}.cmake\n")
        with open(os.path.join(self.tree, "CMakeFiles", "3.25", "CMakeCXXCompiler.cmake"), "w") as f:
            f.write(f'set(CMAKE_CXX_COMPILER "{shutil.which("g++")}")\n')
        os.makedirs(os.path.join(self.tree, "kernel"), exist_ok=True)
        if init:
            shutil.copy("/bin/true", os.path.join(self.tree, "kernel", "auxv-init"))

    def kernels(self, *args, **env):
        return subprocess.Popen([os.path.join(ROOT, "scripts", "kernels"), "--no-build", *args],
                                env=dict(self.env, **env), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def test_refuses_a_tree_it_cannot_boot(self):
        missing = os.path.join(self.tmp, "missing")
        cases = [
            ("a missing directory", missing, "riscv64", "no configured build tree there"),
            ("another target's tree", self.tree, "native", "builds for riscv64, not native"),
        ]
        for name, tree, target, said in cases:
            with self.subTest(name):
                done = self.kernels("--tree", tree, target)
                out, err = done.communicate(timeout=60)
                self.assertEqual((done.returncode, out), (2, ""))
                self.assertIn(said, err)
                self.assertEqual(err.count("\n"), 1, err)
        self.assertFalse(os.path.exists(missing))
        with self.subTest("a tree built without its tests"):
            os.remove(os.path.join(self.tree, "kernel", "auxv-init"))
            done = self.kernels("--tree", self.tree, "riscv64")
            out, err = done.communicate(timeout=60)
            self.assertEqual((done.returncode, err.count("\n")), (2, 1), err)
            self.assertIn("has no kernel/auxv-init", err)

    def test_boots_the_kernels_ci_names_alone(self):
        done = self.kernels("--fetch", "riscv64", PRINT_AUXV_KERNELS="6.1/* 6.13/*")
        out, err = done.communicate(timeout=60)
        self.assertEqual(done.returncode, 0, err)
        self.assertEqual(out.splitlines(), [
            f"6.1/riscv64: {self.tmp}/cache/kernels/built-riscv64_6.1.1",
            "6.12/riscv64: skipped: PRINT_AUXV_KERNELS leaves it out"])

    def test_skips_where_no_cache_can_be_written(self):
        done = self.kernels("--tree", self.tree, "riscv64", PRINT_AUXV_CACHE="/proc/print-auxv")
        out, err = done.communicate(timeout=60)
        self.assertEqual((done.returncode, out, err.count("\n")), (77, "", 1), err)
        self.assertIn("/proc/print-auxv/kernels", err)

    def test_an_interrupt_ends_every_machine(self):
        for sent in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal.Signals(sent).name):
                if os.path.exists(self.pids):
                    os.remove(self.pids)
                running = self.kernels("--tree", self.tree, "--kernel", "riscv64", "riscv64", PRINT_AUXV_BOOTS="1")
                waited = time.time()
                while not os.path.exists(self.pids) and time.time() - waited < 60:
                    time.sleep(0.1)
                time.sleep(0.3)
                running.send_signal(sent)
                try:
                    running.communicate(timeout=20)
                finally:
                    running.kill()
                self.assertEqual(running.returncode, 130)
                with open(self.pids) as f:
                    pids = f.read().split()
                # One machine was up, and the second never starts.
                self.assertEqual(len(pids), 1, pids)
                for pid in pids:
                    self.assertIn(state(pid), ("gone", "Z"), pid)


class KernelsReport(unittest.TestCase):
    """What the init reported makes a boot fail or pass."""
    PROVED = ["kernel 6.12.1 x86_64", "print-auxv exit 0", "print-auxv listing same 2", "print-auxv dump same 2",
              "print-auxv-static absent"]
    CASES = [
        ("auxv-check ends well", ["auxv-check exit 0"], []),
        ("auxv-check finds an entry wrong, which its line says", ["auxv-check| ! AT_PAGESZ 1 no", "auxv-check exit 1"],
         ["auxv-check: ! AT_PAGESZ 1 no"]),
        ("auxv-check dies of a signal", ["auxv-check signal 11 Segmentation fault"],
         ["auxv-check: signal 11 Segmentation fault"]),
        ("auxv-check says nothing of its end", [], ["auxv-check: no report"]),
        ("print-auxv stopped by another signal at its start, and killed",
         ["auxv-check exit 0", "print-auxv-static did not stop at its exec", "print-auxv-static stopped 19 Stopped",
          "print-auxv-static signal 9 Killed"], ["print-auxv-static: signal 9 Killed"]),
    ]

    def test_each_program_that_fails_fails_the_boot(self):
        kernels = kernels_script()
        with tempfile.TemporaryDirectory() as tmp:
            for name, lines, failed in self.CASES:
                with self.subTest(name):
                    proved = [line for line in self.PROVED if not (line.startswith("print-auxv-static") and
                                                                   any(w.startswith("print-auxv-static") for w in lines))]
                    r = kernels.parse("native", "6.12/amd64", tmp, proved + ["auxv-check-static absent"] + lines +
                                      ["end"], 1.0, False, os.path.join(tmp, "boot.log"))
                    self.assertEqual(r["failed"], failed)


class KernelsRetry(unittest.TestCase):
    """A machine whose init said nothing is booted once more, whether it ran
    out of time or ended (a kernel panic before the init); one whose init
    spoke is not."""
    CASES = [
        ("out of time", [([], True), (["end"], False)], 2, True),
        ("ended, the kernel panicked", [([], False), (["end"], False)], 2, True),
        ("silent twice", [([], False), ([], False)], 2, False),
        ("the init spoke", [(["kernel 6.12.1 x86_64"], False)], 1, False),
    ]

    def test_a_boot_that_never_reached_the_init_is_booted_again(self):
        kernels = kernels_script()
        with tempfile.TemporaryDirectory() as tmp:
            for name, tries, booted, ended in self.CASES:
                with self.subTest(name):
                    made = []

                    def boot_once(target, kernel, where, initramfs):
                        lines, timed_out = tries[len(made)]
                        made.append(kernel)
                        log = os.path.join(tmp, "boot.log")
                        write(log, b"")
                        return lines, 1.0, timed_out, log

                    kernels.boot_once = boot_once
                    r = kernels.boot("native", "6.12/amd64", tmp, "none")
                    self.assertEqual((len(made), r["ended"]), (booted, ended))


class KernelsCache(unittest.TestCase):
    def test_the_users_own_where_the_systems_cannot_be_written(self):
        choose = kernels_script().choose_cache
        with tempfile.TemporaryDirectory() as tmp:
            cases = [
                ("set", {"PRINT_AUXV_CACHE": tmp}, "/proc/nope", os.path.join(tmp, "kernels")),
                ("empty, the system's", {"PRINT_AUXV_CACHE": "", "XDG_CACHE_HOME": "/proc"}, tmp,
                 os.path.join(tmp, "kernels")),
                ("empty, the user's", {"PRINT_AUXV_CACHE": "", "XDG_CACHE_HOME": tmp}, "/proc/nope",
                 os.path.join(tmp, "print-auxv", "kernels")),
                ("the user's under HOME", {"HOME": tmp, "XDG_CACHE_HOME": "relative"}, "/proc/nope",
                 os.path.join(tmp, ".cache", "print-auxv", "kernels")),
            ]
            for name, environ, system, where in cases:
                with self.subTest(name):
                    self.assertEqual(choose(environ, system), (where, None))
            found, why = choose({"PRINT_AUXV_CACHE": "/proc/nope"}, tmp)
            self.assertIsNone(found)
            self.assertIn("/proc/nope/kernels", why)


if __name__ == "__main__":
    unittest.main()
