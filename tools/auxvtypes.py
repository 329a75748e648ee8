"""The auxiliary vector's entry types, and the reading of listings and the
writing of output that auxv-names and auxv-compare share.

Linux keeps the AT_ numbers apart across architectures, so one table serves
every target: linux/auxvec.h and each architecture's asm/auxvec.h.

Both tools start through one launcher, tools/companion, a sh script whose
first lines Python reads as a string: Python will not start on a directory
as standard input, so sh hands it standard input as descriptor 3 (closed if
it is closed) and /dev/null in its place, and says so in AUXV_TOOLS_STDIN.
The install writes the interpreter chosen when the build was configured into
those lines, and compiles the modules; a source checkout runs the first
python3 on PATH, and compiles them at each run. Each module imports at start
only what every run needs: the start is most of a run's time.
"""
import os
import sys

# One row per entry type, the one table both languages read: auxv-check's
# (auxv-check/types.cpp) is written from it by scripts/entry-types.
#   hex: its value reads better in hex (an address or a bit mask);
#   moves: an address, which address-space randomisation moves from run to run;
#   absent: what its absence means, where Linux hands it only at times;
#   since: "ARCH RELEASE" for each architecture (auxv-check/arches.cpp's
#     names) where Linux of that release and later hands it to every program,
#     from the kernel's source (6.1) and history: there, when the running
#     kernel is as new, its absence is wrong.
# A plain class, not a namedtuple: collections costs a tenth of the start.
class Type:
    def __init__(self, number, name, hex=False, moves=False, absent=None, since=()):
        self.number, self.name, self.hex, self.moves = number, name, hex, moves
        self.absent, self.since = absent, since

# Architectures where Linux has rseq (HAVE_RSEQ in 6.1's arch/*/Kconfig).
RSEQ = ("i386", "x86_64", "aarch64", "arm", "s390x", "ppc64", "powerpc", "riscv64", "mips", "mips64")
# create_elf_tables() in 6.1 hands AT_HWCAP2 wherever asm/hwcap.h or
# asm/elf.h defines ELF_HWCAP2, the compat loaders too.
HWCAP2 = ("i386", "x86_64", "aarch64", "arm", "ppc64", "powerpc")

TYPES = (
    Type(0, "AT_NULL"),
    Type(1, "AT_IGNORE"),
    Type(2, "AT_EXECFD"),
    Type(3, "AT_PHDR", hex=True, moves=True),
    Type(4, "AT_PHENT"),
    Type(5, "AT_PHNUM"),
    Type(6, "AT_PAGESZ"),
    Type(7, "AT_BASE", hex=True, moves=True, absent="a static executable needs none"),
    Type(8, "AT_FLAGS"),
    Type(9, "AT_ENTRY", hex=True, moves=True),
    Type(10, "AT_NOTELF"),
    Type(11, "AT_UID"),
    Type(12, "AT_EUID"),
    Type(13, "AT_GID"),
    Type(14, "AT_EGID"),
    Type(15, "AT_PLATFORM", hex=True, moves=True, absent="no platform string"),
    Type(16, "AT_HWCAP", hex=True),
    Type(17, "AT_CLKTCK"),
    Type(18, "AT_FPUCW"),  # sh
    Type(19, "AT_DCACHEBSIZE"),  # powerpc
    Type(20, "AT_ICACHEBSIZE"),
    Type(21, "AT_UCACHEBSIZE"),
    Type(22, "AT_IGNOREPPC"),
    Type(23, "AT_SECURE"),
    Type(24, "AT_BASE_PLATFORM", hex=True, moves=True, absent="no platform string"),
    Type(25, "AT_RANDOM", hex=True, moves=True),
    Type(26, "AT_HWCAP2", hex=True, absent="no second capability word: none of its features",
         since=tuple(f"{a} 6.1" for a in HWCAP2)),
    # Linux 6.3, "rseq: Introduce feature size and alignment ELF auxiliary
    # vector entries": fs/binfmt_elf.c under CONFIG_RSEQ, on by default.
    Type(27, "AT_RSEQ_FEATURE_SIZE",
         absent="Linux hands it since 6.3: without it the original 32-byte rseq area is assumed",
         since=tuple(f"{a} 6.3" for a in RSEQ)),
    Type(28, "AT_RSEQ_ALIGN",
         absent="Linux hands it since 6.3: without it the original 32-byte rseq area is assumed",
         since=tuple(f"{a} 6.3" for a in RSEQ)),
    Type(29, "AT_HWCAP3", hex=True),
    Type(30, "AT_HWCAP4", hex=True),
    Type(31, "AT_EXECFN", hex=True, moves=True),
    Type(32, "AT_SYSINFO", hex=True, moves=True,
         absent="no vDSO entry for system calls: the C library uses int $0x80"),
    # ARCH_DLINFO in 6.1 hands it with no condition on s390, mips and powerpc
    # (x86, sparc, parisc and arm ask whether a vDSO was mapped).
    Type(33, "AT_SYSINFO_EHDR", hex=True, moves=True,
         absent="no vDSO: every time call is a system call",
         since=("s390x 6.1", "mips 6.1", "mips64 6.1", "ppc64 6.1", "powerpc 6.1")),
    Type(34, "AT_L1I_CACHESHAPE"),  # alpha, sh
    Type(35, "AT_L1D_CACHESHAPE"),
    Type(36, "AT_L2_CACHESHAPE"),
    Type(37, "AT_L3_CACHESHAPE"),
    # riscv's ARCH_DLINFO in 6.1 hands the eight with an MMU, always.
    Type(40, "AT_L1I_CACHESIZE", absent="no cache description", since=("riscv64 6.1",)),  # powerpc, riscv, loongarch
    Type(41, "AT_L1I_CACHEGEOMETRY", absent="no cache description", since=("riscv64 6.1",)),
    Type(42, "AT_L1D_CACHESIZE", absent="no cache description", since=("riscv64 6.1",)),
    Type(43, "AT_L1D_CACHEGEOMETRY", absent="no cache description", since=("riscv64 6.1",)),
    Type(44, "AT_L2_CACHESIZE", absent="no cache description", since=("riscv64 6.1",)),
    Type(45, "AT_L2_CACHEGEOMETRY", absent="no cache description", since=("riscv64 6.1",)),
    Type(46, "AT_L3_CACHESIZE", absent="no cache description", since=("riscv64 6.1",)),
    Type(47, "AT_L3_CACHEGEOMETRY", absent="no cache description", since=("riscv64 6.1",)),
    Type(48, "AT_ADI_BLKSZ"),  # sparc
    Type(49, "AT_ADI_NBITS"),
    Type(50, "AT_ADI_UEONADI"),
    # x86 since 5.14 ("x86/elf: Support a new ELF aux vector AT_MINSIGSTKSZ"),
    # arm64 since 4.18 ("arm64: signal: Report signal frame size to userspace
    # via auxv"); powerpc's ARCH_DLINFO and COMPAT_ARCH_DLINFO hand it in 6.1.
    Type(51, "AT_MINSIGSTKSZ",
         absent="programs fall back to the constant MINSIGSTKSZ, which a large signal frame outgrows",
         since=("x86_64 5.14", "i386 5.14", "aarch64 4.18", "ppc64 6.1", "powerpc 6.1")),
)

NAMES = {t.number: t.name for t in TYPES}

MOVING = {t.number for t in TYPES if t.moves}

# Addresses that Linux places at fixed distances from each other
# (fs/binfmt_elf.c, 6.1): AT_PHDR and AT_ENTRY are both the executable's own
# addresses plus its one load bias (load_elf_binary); the platform strings and
# the 16 random bytes are laid one after the other by STACK_ALLOC
# (create_elf_tables), so their distances are the strings' lengths; AT_SYSINFO
# is __kernel_vsyscall inside the vDSO at AT_SYSINFO_EHDR (x86 ARCH_DLINFO).
# The first of each group present is the one the others are measured from.
TOGETHER = [(3, 9), (33, 32), (15, 24, 25)]

HEX = {t.number for t in TYPES if t.hex}

# Entries that carry nothing: whatever their value word holds means nothing.
HOLLOW = {t.number for t in TYPES if t.name in ("AT_IGNORE", "AT_IGNOREPPC")}

AT_RANDOM = 25

WORD_MAX = 2**64 - 1

# print-auxv writes "%lu %lu\n": at most 20 digits a word, a space, a newline.
LINE_MAX = 42

# Linux records the vector it hands in mm->saved_auxv, AT_VECTOR_SIZE words:
# 36 entries at most in 6.1 (powerpc), the end entry among them. The bound
# leaves room for newer kernels and for emulators' own entries, and stops a
# device or a stray file before it is read whole.
LINES_MAX = 64

# The project's version; the install writes it here, and a source checkout
# reads it from the project's CMakeLists.txt.
VERSION = None


class Trouble(Exception):
    """A failure, "what: why", that ends a listing or the run."""


def name(kind):
    return NAMES.get(kind, str(kind))


def shown_value(kind, value):
    """A value as the companions and auxv-check show it: addresses and masks in hex."""
    return hex(value) if kind in HEX else str(value)


def word(text):
    """The number an unsigned decimal word spells in ASCII digits, or None."""
    if not (text.isascii() and text.isdigit()):
        return None
    n = int(text)
    return n if n <= WORD_MAX else None


def entry(line):
    """The (type, value) of a listing line, "TYPE VALUE" in unsigned decimal,
    or None when the line is not an entry."""
    fields = [word(f) for f in line.split()]
    if len(fields) != 2 or None in fields:
        return None
    return fields[0], fields[1]


STDIN = 0


def hold(fd, flags):
    """Keep a closed descriptor failing as a closed one would, and out of
    reach of the files opened later."""
    try:
        os.fstat(fd)
    except OSError:
        held = os.open(os.devnull, flags)
        if held != fd:
            os.dup2(held, fd)
            os.close(held)


def take_standard_streams():
    """To be called before anything is opened."""
    global STDIN
    # The sh lines at the top of each tool hand Python standard input as
    # descriptor 3 and say so; run as "python3 TOOL", it is 0 as usual.
    if os.environ.pop("AUXV_TOOLS_STDIN", None) == "3":
        STDIN = 3
    hold(STDIN, os.O_WRONLY)
    hold(1, os.O_RDONLY)
    hold(2, os.O_RDONLY)


# C's escapes for the bytes that have one of their own.
ESCAPES = {ord("\n"): "\\n", ord("\t"): "\\t", ord("\r"): "\\r", ord("\\"): "\\\\", ord('"'): '\\"'}


def shown(path):
    """A file name as messages show it: as it is when it is printable ASCII,
    else between quotes in C's escapes, as auxv-check shows strings, so that
    no name can forge a line or drive a terminal."""
    if path == "-":
        return "standard input"
    raw = os.fsencode(path)
    if all(0x20 <= c < 0x7f for c in raw):
        return path
    return '"' + "".join(ESCAPES.get(c) or (chr(c) if 0x20 <= c < 0x7f else f"\\{c:03o}") for c in raw) + '"'


def listing(path):
    """The numbered lines of a listing, read no further than a vector can
    reach. A longer line, more lines, a carriage return, a last line cut
    short of its newline, no line at all and failed reads are trouble."""
    where = shown(path)
    try:
        f = open(STDIN if path == "-" else path, "rb", closefd=path != "-")
    except OSError as e:
        raise Trouble(f"{where}: {e.strerror}")
    with f:
        for number in range(1, LINES_MAX + 2):
            try:
                line = f.readline(LINE_MAX + 1)
            except OSError as e:
                raise Trouble(f"{where}: {e.strerror}")
            if not line:
                if number == 1:
                    raise Trouble(f"{where}: no entries")
                return
            if number > LINES_MAX:
                raise Trouble(f"{where}:{number}: more lines than a vector has entries ({LINES_MAX})")
            # Before the length: a CRLF line of two full words is one byte too long.
            if b"\r" in line:
                raise Trouble(f"{where}:{number}: a carriage return: each line ends in a newline alone")
            if len(line) > LINE_MAX:
                raise Trouble(f"{where}:{number}: longer than an entry's line ({LINE_MAX} bytes)")
            # What a full disk or a file size limit leaves of the listing.
            if not line.endswith(b"\n"):
                raise Trouble(f"{where}:{number}: cut short: no newline at its end")
            yield number, line


class Output:
    """Standard output, written with plain write calls so that every failure
    is seen here, and none is left for the interpreter's exit to lose."""

    def __init__(self):
        self.pending = []

    def write(self, text):
        self.pending.append(text)

    def flush(self):
        data = "".join(self.pending).encode(errors="surrogateescape")
        self.pending = []
        while data:
            try:
                data = data[os.write(1, data):]
            except OSError as e:
                raise Trouble(f"standard output: {e.strerror}")

    def close(self):
        self.flush()
        try:
            os.close(1)
        except OSError as e:
            raise Trouble(f"standard output: {e.strerror}")


def options(prog, help, argv, short, long):
    """GNU getopt's (options, operands), or None once -h, --help or --version
    is answered here; a bad option is Trouble. short holds the letters of
    flags, which take no argument; a long option ending in = takes one.
    Options come anywhere before --, and a long one may be cut to any prefix
    that only it has. getopt itself would import gettext and re, a fifth of
    the start."""
    short = "h" + short
    long = ["help", "version", *long]
    options, operands = [], []
    i = 0
    while i < len(argv):
        arg = argv[i]
        i += 1
        if arg == "--":
            operands += argv[i:]
            break
        if arg.startswith("--"):
            name, eq, value = arg[2:].partition("=")
            found = [o for o in long if o.rstrip("=") == name] or [o for o in long if name and o.startswith(name)]
            if len(found) != 1:
                raise Trouble(f"--{name}: {'not a unique prefix' if found else 'not recognized'}")
            option = "--" + found[0].rstrip("=")
            if not found[0].endswith("="):
                if eq:
                    raise Trouble(f"{option}: must not have an argument")
            elif not eq:
                if i == len(argv):
                    raise Trouble(f"{option}: requires argument")
                value = argv[i]
                i += 1
            options.append((option, value))
        elif arg.startswith("-") and arg != "-":
            for letter in arg[1:]:
                if letter not in short:
                    raise Trouble(f"-{letter}: not recognized")
                options.append(("-" + letter, ""))
        else:
            operands.append(arg)
    given = {option for option, _ in options}
    if not given & {"-h", "--help", "--version"}:
        return options, operands
    out = Output()
    out.write(help if given & {"-h", "--help"} else f"{prog} {version()}\n")
    out.close()
    return None


def version():
    """The project's version: the installed one, or the source tree's."""
    if VERSION is not None:
        return VERSION
    import re
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "CMakeLists.txt")
    try:
        with open(path) as f:
            found = re.search(r"^project\([^)]*\bVERSION\s+([0-9][0-9.]*)\b", f.read(), re.M)
    except OSError as e:
        raise Trouble(f"{os.path.normpath(path)}: {e.strerror}")
    if found is None:
        raise Trouble(f"{os.path.normpath(path)}: no project VERSION")
    return found.group(1)


def complain(prog, message):
    try:
        os.write(2, f"{prog}: {message}\n".encode(errors="surrogateescape"))
    except OSError:
        pass  # standard error is gone too: the exit status still tells


def run(prog, main, trouble):
    """Runs main(argv) as the tool prog and exits with its status; a reader
    that has gone and memory that runs out are trouble like any other."""
    # signal itself would import enum for its names: a fifth of the start.
    import _signal
    # A write to a pipe whose reader has gone fails with EPIPE, and is told.
    _signal.signal(_signal.SIGPIPE, _signal.SIG_IGN)
    _signal.signal(_signal.SIGINT, _signal.SIG_DFL)
    try:
        take_standard_streams()
        status = main(sys.argv[1:])
    except Trouble as e:
        complain(prog, e)
        status = trouble
    except MemoryError:
        complain(prog, "out of memory")
        status = trouble
    sys.exit(status)
