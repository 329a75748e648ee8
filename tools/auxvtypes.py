"""The auxiliary vector's entry types, and the reading of listings and the
writing of output that auxv-names and auxv-compare share.

Linux keeps the AT_ numbers apart across architectures, so one table serves
every target: linux/auxvec.h and each architecture's asm/auxvec.h.
"""
import collections
import os

# One row per entry type, the one table both languages read: auxv-check's
# (auxv-check/types.cpp) is written from it by scripts/entry-types.
#   hex: its value reads better in hex (an address or a bit mask);
#   moves: an address, which address-space randomisation moves from run to run;
#   rule: auxv-check's check of it, check_<rule> in auxv-check/rules.cpp;
#   absent: what its absence means, where Linux hands it only at times.
Type = collections.namedtuple("Type", "number name hex moves rule absent", defaults=(False, False, None, None))

TYPES = (
    Type(0, "AT_NULL"),
    Type(1, "AT_IGNORE", rule="ignore"),
    Type(2, "AT_EXECFD"),
    Type(3, "AT_PHDR", hex=True, moves=True, rule="phdr"),
    Type(4, "AT_PHENT", rule="phent"),
    Type(5, "AT_PHNUM", rule="phnum"),
    Type(6, "AT_PAGESZ", rule="pagesz"),
    Type(7, "AT_BASE", hex=True, moves=True, rule="base", absent="a static executable needs none"),
    Type(8, "AT_FLAGS", rule="flags"),
    Type(9, "AT_ENTRY", hex=True, moves=True, rule="entry"),
    Type(10, "AT_NOTELF"),
    Type(11, "AT_UID", rule="uid"),
    Type(12, "AT_EUID", rule="euid"),
    Type(13, "AT_GID", rule="gid"),
    Type(14, "AT_EGID", rule="egid"),
    Type(15, "AT_PLATFORM", hex=True, moves=True, rule="platform", absent="no platform string"),
    Type(16, "AT_HWCAP", hex=True, rule="hwcap"),
    Type(17, "AT_CLKTCK", rule="clktck"),
    Type(18, "AT_FPUCW"),  # sh
    Type(19, "AT_DCACHEBSIZE", rule="dcachebsize"),  # powerpc
    Type(20, "AT_ICACHEBSIZE"),
    Type(21, "AT_UCACHEBSIZE", rule="ucachebsize"),
    Type(22, "AT_IGNOREPPC", rule="ignore"),
    Type(23, "AT_SECURE", rule="secure"),
    Type(24, "AT_BASE_PLATFORM", hex=True, moves=True, rule="base_platform", absent="no platform string"),
    Type(25, "AT_RANDOM", hex=True, moves=True, rule="random"),
    Type(26, "AT_HWCAP2", hex=True, rule="hwcap2", absent="no second capability word: none of its features"),
    Type(27, "AT_RSEQ_FEATURE_SIZE", rule="rseq_size",
         absent="Linux hands it since 6.3: without it the original 32-byte rseq area is assumed"),
    Type(28, "AT_RSEQ_ALIGN", rule="rseq_align",
         absent="Linux hands it since 6.3: without it the original 32-byte rseq area is assumed"),
    Type(29, "AT_HWCAP3", hex=True),
    Type(30, "AT_HWCAP4", hex=True),
    Type(31, "AT_EXECFN", hex=True, moves=True, rule="execfn"),
    Type(32, "AT_SYSINFO", hex=True, moves=True, rule="sysinfo",
         absent="no vDSO entry for system calls: the C library uses int $0x80"),
    Type(33, "AT_SYSINFO_EHDR", hex=True, moves=True, rule="sysinfo_ehdr",
         absent="no vDSO: every time call is a system call"),
    Type(34, "AT_L1I_CACHESHAPE"),  # alpha, sh
    Type(35, "AT_L1D_CACHESHAPE"),
    Type(36, "AT_L2_CACHESHAPE"),
    Type(37, "AT_L3_CACHESHAPE"),
    Type(40, "AT_L1I_CACHESIZE", absent="no cache description"),  # powerpc, riscv, loongarch
    Type(41, "AT_L1I_CACHEGEOMETRY", absent="no cache description"),
    Type(42, "AT_L1D_CACHESIZE", absent="no cache description"),
    Type(43, "AT_L1D_CACHEGEOMETRY", absent="no cache description"),
    Type(44, "AT_L2_CACHESIZE", absent="no cache description"),
    Type(45, "AT_L2_CACHEGEOMETRY", absent="no cache description"),
    Type(46, "AT_L3_CACHESIZE", absent="no cache description"),
    Type(47, "AT_L3_CACHEGEOMETRY", absent="no cache description"),
    Type(48, "AT_ADI_BLKSZ", rule="adi_blksz"),  # sparc
    Type(49, "AT_ADI_NBITS", rule="adi_nbits"),
    Type(50, "AT_ADI_UEONADI"),
    Type(51, "AT_MINSIGSTKSZ", rule="minsigstksz",
         absent="programs fall back to the constant MINSIGSTKSZ, which a large signal frame outgrows"),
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

WORD_MAX = 2**64 - 1

# print-auxv writes "%lu %lu\n": at most 20 digits a word, a space, a newline.
LINE_MAX = 42

# Linux records the vector it hands in mm->saved_auxv, AT_VECTOR_SIZE words:
# 36 entries at most in 6.1 (powerpc), the end entry among them. The bound
# leaves room for newer kernels and for emulators' own entries, and stops a
# device or a stray file before it is read whole.
LINES_MAX = 64


class Trouble(Exception):
    """A failure, "what: why", that ends a listing or the run."""


def name(kind):
    return NAMES.get(kind, str(kind))


def entry(line):
    """The (type, value) of a listing line, "TYPE VALUE" in unsigned decimal,
    or None when the line is not an entry."""
    fields = line.split()
    if len(fields) != 2 or not all(f.isdigit() for f in fields):
        return None
    kind, value = int(fields[0]), int(fields[1])
    if kind > WORD_MAX or value > WORD_MAX:
        return None
    return kind, value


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


def shown(path):
    return "standard input" if path == "-" else path


def listing(path):
    """The numbered lines of a listing, read no further than a vector can
    reach: a longer line or more lines are trouble, as are failed reads."""
    try:
        f = open(STDIN if path == "-" else path, "rb", closefd=path != "-")
    except OSError as e:
        raise Trouble(f"{shown(path)}: {e.strerror}")
    with f:
        for number in range(1, LINES_MAX + 2):
            try:
                line = f.readline(LINE_MAX + 1)
            except OSError as e:
                raise Trouble(f"{shown(path)}: {e.strerror}")
            if not line:
                return
            if number > LINES_MAX:
                raise Trouble(f"{shown(path)}:{number}: more lines than a vector has entries ({LINES_MAX})")
            if len(line) > LINE_MAX:
                raise Trouble(f"{shown(path)}:{number}: longer than an entry's line ({LINE_MAX} bytes)")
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


def option_trouble(e):
    """getopt's complaint as "OPTION: why"."""
    option = ("-" if len(e.opt) == 1 else "--") + e.opt
    return f"{option}: {e.msg.removeprefix(f'option {option} ')}"


def complain(prog, message):
    try:
        os.write(2, f"{prog}: {message}\n".encode(errors="surrogateescape"))
    except OSError:
        pass  # standard error is gone too: the exit status still tells
