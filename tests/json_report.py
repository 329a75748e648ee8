#!/usr/bin/env python3
"""auxv-check's --json document, read with Python's json and written as the
text report's lines ("MARK|NAME VALUE EVIDENCE", spaces squeezed, numbers
that move between runs left out), so that the two can be compared.
  json_report.py REPORT.json
  json_report.py --text TEXT    the text report's lines, "MARK|rest", alike"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import auxvtypes  # noqa: E402

# Addresses, random bytes and sizes that differ from run to run.
MOVES = re.compile(r"0x[0-9a-f]+|\b[0-9a-f]{32}\b|\b[0-9]{4,}\b")


def line(mark, rest):
    return mark + "|" + MOVES.sub("N", " ".join(rest.split()))


def shown(entry):
    """The value as the text report shows it, from value_shown, which must
    spell value: in hex for an address or a mask, as auxv-names -x does."""
    value = entry["value"]
    if value is None:
        assert entry["value_shown"] is None, entry
        return "missing" if entry["mark"] == "!" and entry["type"] != 0 else ""
    assert int(entry["value_shown"], 0) == value, entry
    want = hex(value) if entry["type"] in auxvtypes.HEX and value != 0 else str(value)
    assert entry["value_shown"] == want, entry
    return entry["value_shown"]


def main():
    if sys.argv[1] == "--text":
        with open(sys.argv[2]) as f:
            for text in f.read().splitlines():
                mark, _, rest = text.partition("|")
                print(line(mark, rest) if mark in " !?-" and _ else line("", text))
        return
    with open(sys.argv[1]) as f:
        doc = json.load(f)
    assert set(doc) == {"program", "version", "entries", "summary"}, sorted(doc)
    for entry in doc["entries"]:
        assert set(entry) == {"type", "name", "value", "value_shown", "mark", "evidence"}, sorted(entry)
        print(line(entry["mark"], f"{entry['name']} {shown(entry)} {entry['evidence']}"))
    s = doc["summary"]
    print(line("", f"auxv-check: {s['hold']} hold, {s['wrong']} wrong, {s['cannot_be_told']} cannot be told, "
                   f"{s['absent']} absent"))


main()
