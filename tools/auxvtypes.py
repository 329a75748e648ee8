"""The auxiliary vector's entry types, shared by auxv-names and auxv-compare.

Linux keeps the AT_ numbers apart across architectures, so one table serves
every target: linux/auxvec.h and each architecture's asm/auxvec.h.
"""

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

# Values that read better in hex: those addresses and the capability bit masks.
HEX = MOVING | {16, 26, 29, 30}


def name(kind):
    return NAMES.get(kind, str(kind))


def entry(line):
    """The (type, value) of a listing line, "TYPE VALUE" in unsigned decimal,
    or None when the line is not an entry."""
    fields = line.split()
    if len(fields) != 2 or not all(f.isdigit() for f in fields):
        return None
    return int(fields[0]), int(fields[1])
