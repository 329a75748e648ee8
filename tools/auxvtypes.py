"""The auxiliary vector's entry types, and the reading of listings and the
writing of output that auxv-names and auxv-compare share.

Linux keeps the AT_ numbers apart across architectures, so one table serves
every target: linux/auxvec.h and each architecture's asm/auxvec.h.
"""
import os

NAMES = {
    0: "AT_NULL",
    1: "AT_IGNORE",
    2: "AT_EXECFD",
    3: "AT_PHDR",
    4: "AT_PHENT",
    5: "AT_PHNUM",
    6: "AT_PAGESZ",
    7: "AT_BASE",
    8: "AT_FLAGS",
    9: "AT_ENTRY",
    10: "AT_NOTELF",
    11: "AT_UID",
    12: "AT_EUID",
    13: "AT_GID",
    14: "AT_EGID",
    15: "AT_PLATFORM",
    16: "AT_HWCAP",
    17: "AT_CLKTCK",
    18: "AT_FPUCW",  # sh
    19: "AT_DCACHEBSIZE",  # powerpc
    20: "AT_ICACHEBSIZE",
    21: "AT_UCACHEBSIZE",
    22: "AT_IGNOREPPC",
    23: "AT_SECURE",
    24: "AT_BASE_PLATFORM",
    25: "AT_RANDOM",
    26: "AT_HWCAP2",
    27: "AT_RSEQ_FEATURE_SIZE",
    28: "AT_RSEQ_ALIGN",
    29: "AT_HWCAP3",
    30: "AT_HWCAP4",
    31: "AT_EXECFN",
    32: "AT_SYSINFO",
    33: "AT_SYSINFO_EHDR",
    34: "AT_L1I_CACHESHAPE",  # alpha, sh
    35: "AT_L1D_CACHESHAPE",
    36: "AT_L2_CACHESHAPE",
    37: "AT_L3_CACHESHAPE",
    40: "AT_L1I_CACHESIZE",  # powerpc, riscv, loongarch
    41: "AT_L1I_CACHEGEOMETRY",
    42: "AT_L1D_CACHESIZE",
    43: "AT_L1D_CACHEGEOMETRY",
    44: "AT_L2_CACHESIZE",
    45: "AT_L2_CACHEGEOMETRY",
    46: "AT_L3_CACHESIZE",
    47: "AT_L3_CACHEGEOMETRY",
    48: "AT_ADI_BLKSZ",  # sparc
    49: "AT_ADI_NBITS",
    50: "AT_ADI_UEONADI",
    51: "AT_MINSIGSTKSZ",
}

# Addresses, which address-space randomisation moves from run to run.
MOVING = {3, 7, 9, 15, 24, 25, 31, 32, 33}

# Addresses that Linux places at fixed distances from each other
# (fs/binfmt_elf.c, 6.1): AT_PHDR and AT_ENTRY are both the executable's own
# addresses plus its one load bias (load_elf_binary); the platform strings and
# the 16 random bytes are laid one after the other by STACK_ALLOC
# (create_elf_tables), so their distances are the strings' lengths; AT_SYSINFO
# is __kernel_vsyscall inside the vDSO at AT_SYSINFO_EHDR (x86 ARCH_DLINFO).
# The first of each group present is the one the others are measured from.
TOGETHER = [(3, 9), (33, 32), (15, 24, 25)]

# Values that read better in hex: those addresses and the capability bit masks.
HEX = MOVING | {16, 26, 29, 30}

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
