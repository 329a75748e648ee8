#!/usr/bin/env python3
"""Says whether ELF executables load under pages of SIZE bytes: a kernel
maps each PT_LOAD from a page boundary of the file to one of memory, so
p_vaddr and p_offset must agree modulo the page, and p_align, which the
loaders trust, must be at least the page.
  page_alignment.py SIZE FILE...
Exits 1 naming each segment that does not, 2 on a file it cannot read."""
import struct
import sys

PT_LOAD = 1


def loads(data):
    """(p_offset, p_vaddr, p_align) of each PT_LOAD, of either class and byte order."""
    if data[:4] != b"\x7fELF" or data[4] not in (1, 2) or data[5] not in (1, 2):
        raise ValueError("not an ELF file")
    order = "<" if data[5] == 1 else ">"
    if data[4] == 2:
        phoff, = struct.unpack_from(order + "Q", data, 32)
        phentsize, phnum = struct.unpack_from(order + "HH", data, 54)
        entry = order + "IIQQQQQQ"
    else:
        phoff, = struct.unpack_from(order + "I", data, 28)
        phentsize, phnum = struct.unpack_from(order + "HH", data, 42)
        entry = order + "IIIIIIII"
    found = []
    for i in range(phnum):
        fields = struct.unpack_from(entry, data, phoff + i * phentsize)
        if fields[0] != PT_LOAD:
            continue
        if data[4] == 2:
            _, _, offset, vaddr, _, _, _, align = fields
        else:
            _, offset, vaddr, _, _, _, _, align = fields
        found.append((offset, vaddr, align))
    return found


def faults(data, size):
    said = []
    for n, (offset, vaddr, align) in enumerate(loads(data)):
        if (vaddr - offset) % size:
            said.append(f"PT_LOAD {n}: p_vaddr {vaddr:#x} and p_offset {offset:#x} differ modulo {size:#x}")
        if align < size:
            said.append(f"PT_LOAD {n}: p_align {align:#x} is below {size:#x}")
    return said


def main(argv):
    if len(argv) < 3 or not argv[1].isdigit() or int(argv[1]) == 0:
        print("usage: page_alignment.py SIZE FILE...", file=sys.stderr)
        return 2
    size = int(argv[1])
    status = 0
    for path in argv[2:]:
        try:
            with open(path, "rb") as f:
                said = faults(f.read(), size)
        except (OSError, ValueError, struct.error) as e:
            print(f"page_alignment: {path}: {getattr(e, 'strerror', None) or e}", file=sys.stderr)
            return 2
        for line in said:
            print(f"{path}: {line}")
        if said:
            status = 1
    if status == 0:
        print(f"{len(argv) - 2} files load under {size}-byte pages")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
