#!/usr/bin/env python3
"""Feeds the companions' listing readers mutated listings for a while: each
listing is read as auxv-names and auxv-compare read one, and each pair that
reads is compared and written as JSON. Reading either gives entries or
raises the tools' own Trouble; anything else is a finding, whose listings
are written to the findings directory, and the exit status is 1.
  listings_fuzz.py [--seconds N] [--seed N] [--findings DIR]
The same seed makes the same inputs; the number of them depends on the time."""
import argparse
import json
import os
import random
import re
import struct
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.dont_write_bytecode = True
import auxv_compare  # noqa: E402
import auxvtypes  # noqa: E402
from auxvtypes import Trouble  # noqa: E402

# Bytes and words that the readers take apart or must refuse: every kind of
# white space bytes.split() knows and some it does not, digits of other
# scripts, signs, prefixes and the numbers around a word's limit.
BYTES = [b" ", b"\t", b"\n", b"\r", b"\x0b", b"\x0c", b"\x00", b"\x1c", b"\x85", b"\xa0", b"\xff", b"\xe2\x80\x83"]
WORDS = [b"0", b"1", b"33", b"18446744073709551615", b"18446744073709551616", b"99999999999999999999",
         b"-1", b"+1", b"0x10", b"1e3", b"1_000", b"\xd9\xa3", b"\xef\xbc\x91", b"\xc2\xb2", b"00000000000000000000007"]


def own_listing():
    """This process's vector as print-auxv lists it, up to its end entry."""
    with open("/proc/self/auxv", "rb") as f:
        data = f.read()
    word = "Q" if struct.calcsize("P") == 8 else "I"
    lines = []
    for kind, value in struct.iter_unpack(word * 2, data):
        if kind == 0:
            break
        lines.append(b"%d %d\n" % (kind, value))
    return b"".join(lines)


def seeds():
    own = own_listing()
    return [
        own,
        own.replace(b"\n", b"\r\n", 1),
        b"3 4194368\n9 4198400\n33 140737354125312\n32 140737354129664\n15 140737488350000\n25 140737488350010\n",
        b"1 0\n1 0\n6 4096\n",
        b"18446744073709551615 18446744073709551615\n",
        b"6 4096\n" * auxvtypes.LINES_MAX,
    ]


def mutate(rng, data, pool):
    lines = data.split(b"\n")
    how = rng.randrange(10)
    if how == 0 and data:
        at = rng.randrange(len(data))
        return data[:at] + bytes([rng.randrange(256)]) + data[at + 1:]
    if how == 1:
        at = rng.randrange(len(data) + 1)
        return data[:at] + rng.choice(BYTES) + data[at:]
    if how == 2 and data:
        at = rng.randrange(len(data))
        return data[:at] + data[at + rng.randrange(1, 50):]
    if how == 3:
        tokens = re.split(rb"(\d+)", data)
        numbers = [i for i in range(1, len(tokens), 2)]
        if numbers:
            tokens[rng.choice(numbers)] = rng.choice(WORDS)
            return b"".join(tokens)
    if how == 4 and len(lines) > 1:
        i = rng.randrange(len(lines) - 1)
        lines.insert(i, lines[i])
        return b"\n".join(lines)
    if how == 5 and len(lines) > 2:
        i, j = rng.randrange(len(lines) - 1), rng.randrange(len(lines) - 1)
        lines[i], lines[j] = lines[j], lines[i]
        return b"\n".join(lines)
    if how == 6 and len(lines) > 1:
        del lines[rng.randrange(len(lines) - 1)]
        return b"\n".join(lines)
    if how == 7:
        return data[:rng.randrange(len(data) + 1)]
    if how == 8:
        other = rng.choice(pool)
        return data[:rng.randrange(len(data) + 1)] + other[rng.randrange(len(other) + 1):]
    if how == 9:
        return data + b"%d %d\n" % (rng.randrange(64), rng.getrandbits(rng.choice((8, 32, 64))))
    return data


def outcome(text):
    """What a reading came to, numbers left out: a new one keeps its input."""
    return re.sub(r"\d+", "N", text)


def read(path, data):
    with open(path, "wb") as f:
        f.write(data)
    try:
        entries = auxv_compare.read(path)
    except Trouble as e:
        return None, outcome(str(e).removeprefix(path))
    if len(entries) > auxvtypes.LINES_MAX:
        raise AssertionError(f"{len(entries)} entries, more than a vector has")
    for kind, value in entries:
        if not (0 <= kind <= auxvtypes.WORD_MAX and 0 <= value <= auxvtypes.WORD_MAX):
            raise AssertionError(f"entry ({kind}, {value}) is no pair of words")
    return entries, f"{len(entries)} entries"


def compare(rng, first, second):
    """Compares two listings both ways, as auxv-compare does, and checks that
    every entry of each is in a row of its own."""
    ignored = set(rng.sample(sorted(auxvtypes.NAMES), rng.randrange(3)))
    strict = rng.random() < 0.5
    rows, notes = auxv_compare.compare(first, second, strict, ignored)
    if [a for _, _, a, _ in rows if a is not None] != [v for _, v in first] or \
            sorted(b for _, _, _, b in rows if b is not None) != sorted(v for _, v in second):
        raise AssertionError(f"{len(rows)} rows for {len(first)} and {len(second)} entries")
    json.loads(auxv_compare.document(["first", "second"], strict, ignored, rows, notes, 1))


def ignore_list(rng):
    items = [rng.choice([*auxvtypes.NAMES.values(), *map(str, auxvtypes.NAMES), "", "AT_", "99", " 3", "٣"])
             for _ in range(rng.randrange(1, 4))]
    try:
        auxv_compare.types(",".join(items))
    except Trouble:
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--findings", default=".")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    pool = seeds()
    seen = set()
    runs = readable = 0
    deadline = time.monotonic() + args.seconds
    with tempfile.TemporaryDirectory() as scratch:
        paths = [os.path.join(scratch, "first"), os.path.join(scratch, "second")]
        while time.monotonic() < deadline:
            inputs = []
            for _ in range(2):
                data = rng.choice(pool)
                for _ in range(rng.randrange(1, 5)):
                    data = mutate(rng, data, pool)
                inputs.append(data)
            try:
                read_both = []
                for path, data in zip(paths, inputs):
                    entries, what = read(path, data)
                    read_both.append(entries)
                    if what not in seen:
                        seen.add(what)
                        pool.append(data)
                if None not in read_both:
                    readable += 1
                    compare(rng, *read_both)
                ignore_list(rng)
            except Exception:  # a finding: anything but the readers' own Trouble
                os.makedirs(args.findings, exist_ok=True)
                for name, data in zip(("first", "second"), inputs):
                    with open(os.path.join(args.findings, f"listing-{name}"), "wb") as f:
                        f.write(data)
                print(traceback.format_exc(), end="", file=sys.stderr)
                print(f"listings: a finding after {runs} runs: {args.findings}/listing-first and -second")
                return 1
            runs += 1
    print(f"listings: {runs} runs in {args.seconds:g} s, seed {args.seed}: {readable} pairs read and compared, "
          f"{len(seen)} distinct outcomes, no finding")
    return 0


if __name__ == "__main__":
    sys.exit(main())
