"""auxv-compare: say how two print-auxv entry listings differ."""
import auxvtypes
from auxvtypes import Trouble

USAGE = "usage: auxv-compare [-hq] [--json] [--strict] [--ignore TYPE[,TYPE...]] [--version] FIRST SECOND"
HELP = USAGE + """
Say how two print-auxv entry listings differ, FIRST's entries in its order:
' ' same, '~' moved address, '!' differs, '-' only in FIRST, '+' only in
SECOND, '#' ignored. Exit 0 when nothing but addresses moved, 1 when anything
differs, 2 on trouble. - reads standard input.
  --strict         count moved addresses as differences
  --ignore TYPES   leave these types (names or numbers) out of the verdict
  --json           write one JSON document of the entries, notes and summary
  -q               print nothing; the exit status tells
  --version        print the version
"""


def read(path):
    """The (type, value) entries of a listing, in its order."""
    entries = []
    for number, line in auxvtypes.listing(path):
        e = auxvtypes.entry(line)
        if e is None:
            raise Trouble(f"{auxvtypes.shown(path)}:{number}: not a type and a value")
        entries.append(e)
    return entries


def types(text):
    """The entry types named by --ignore's argument."""
    numbers = {n: kind for kind, n in auxvtypes.NAMES.items()}
    kinds = set()
    for item in text.split(","):
        if auxvtypes.word(item) is not None:
            kinds.add(auxvtypes.word(item))
        elif item in numbers:
            kinds.add(numbers[item])
        else:
            raise Trouble(f"--ignore: {item!r} is not an entry type's name or number")
    return kinds


def keyed(entries):
    """Each entry keyed by its type and how many of that type came before it."""
    seen = {}
    keys = []
    for kind, _ in entries:
        keys.append((kind, seen.get(kind, 0)))
        seen[kind] = seen.get(kind, 0) + 1
    return keys


def plausible(value):
    return value not in (0, 1)


def kept(sequence):
    """The indices of a longest increasing run within sequence, not
    necessarily adjacent: what stays in place when the rest move."""
    length = [1] * len(sequence)
    before = [None] * len(sequence)
    for i, b in enumerate(sequence):
        for j in range(i):
            if sequence[j] < b and length[j] + 1 > length[i]:
                length[i], before[i] = length[j] + 1, j
    i = max(range(len(sequence)), key=lambda k: (length[k], -k), default=None)
    indices = set()
    while i is not None:
        indices.add(i)
        i = before[i]
    return indices


def compare(first, second, strict, ignored):
    """Rows of (mark, type, first value, second value), in FIRST's order with
    SECOND's own entries after the common one they follow there, and the
    notes, (kind, type, text): addresses held together that moved apart, and
    common entries that come elsewhere in SECOND."""
    keys1, keys2 = keyed(first), keyed(second)
    values1 = dict(zip(keys1, (v for _, v in first)))
    values2 = dict(zip(keys2, (v for _, v in second)))

    # SECOND's own entries, grouped behind the common entry before them.
    behind = {}
    anchor = None
    for key in keys2:
        if key in values1:
            anchor = key
        else:
            behind.setdefault(anchor, []).append(key)

    marks = {}
    for key in keys1:
        if key not in values2:
            continue
        a, b = values1[key], values2[key]
        if a == b or key[0] in auxvtypes.HOLLOW:
            marks[key] = " "
        elif key[0] in auxvtypes.MOVING and not strict and plausible(a) and plausible(b):
            marks[key] = "~"
        else:
            marks[key] = "!"

    closing = []
    for group in auxvtypes.TOGETHER:
        held = [(kind, 0) for kind in group if kind not in ignored and (kind, 0) in marks
                and all(plausible(v[(kind, 0)]) for v in (values1, values2))]
        for key in held[1:]:
            apart = [v[key] - v[held[0]] for v in (values1, values2)]
            if apart[0] != apart[1]:
                # The random bytes' own address means nothing to compare: the
                # note tells the layout, and their line stays a moved address.
                if key[0] != auxvtypes.AT_RANDOM:
                    marks[key] = "!"
                closing.append(("apart", key[0], f"{auxvtypes.name(key[0])} - {auxvtypes.name(held[0][0])} "
                                f"is {hex(apart[0])} in FIRST and {hex(apart[1])} in SECOND"))

    common1 = [k for k in keys1 if k in values2 and k[0] not in ignored]
    common2 = [k for k in keys2 if k in values1 and k[0] not in ignored]
    place = {key: i for i, key in enumerate(common2)}
    stay = kept([place[k] for k in common1])
    for i, key in enumerate(common1):
        if i not in stay:
            where = place[key]
            after = f"after {auxvtypes.name(common2[where - 1][0])}" if where else "first"
            closing.append(("order", key[0], f"{auxvtypes.name(key[0])} comes {after} in SECOND"))

    def row(mark, key, a, b):
        return ("#" if key[0] in ignored else mark, key[0], a, b)

    rows = [row("+", k, None, values2[k]) for k in behind.get(None, [])]
    for key in keys1:
        if key not in values2:
            rows.append(row("-", key, values1[key], None))
            continue
        rows.append(row(marks[key], key, values1[key], values2[key]))
        rows += [row("+", k, None, values2[k]) for k in behind.get(key, [])]
    return rows, closing


def shown(kind, value):
    return "" if value is None else auxvtypes.shown_value(kind, value)


# The marks by the names the JSON document gives their counts.
MARKS = {" ": "same", "~": "moved", "!": "differs", "-": "only_first", "+": "only_second", "#": "ignored"}


def document(paths, strict, ignored, rows, notes, status):
    """The comparison as JSON: the fields the page lists, and no others."""
    import json  # here, where running out of memory is caught
    summary = {word: 0 for word in MARKS.values()}
    for mark, _, _, _ in rows:
        summary[MARKS[mark]] += 1
    summary["notes"] = len(notes)
    summary["status"] = status
    return json.dumps({
        "first": paths[0],
        "second": paths[1],
        "strict": strict,
        "ignored": sorted(ignored),
        "entries": [{
            "mark": mark,
            "type": kind,
            "name": auxvtypes.name(kind),
            "first": a,
            "second": b,
            "first_shown": None if a is None else shown(kind, a),
            "second_shown": None if b is None else shown(kind, b),
        } for mark, kind, a, b in rows],
        "notes": [{"kind": what, "type": kind, "name": auxvtypes.name(kind), "text": text}
                  for what, kind, text in notes],
        "summary": summary,
    }, indent=2) + "\n"


def named(path):
    """A file name for the JSON document, which escapes what it must itself:
    as given, unless it is no text, as a name in bytes outside UTF-8 is not."""
    try:
        path.encode()
    except UnicodeEncodeError:
        return auxvtypes.shown(path)
    return "standard input" if path == "-" else path


def main(argv):
    parsed = auxvtypes.options("auxv-compare", HELP, argv, "q", ["json", "strict", "ignore="])
    if parsed is None:
        return 0
    options, paths = parsed
    given = {option for option, _ in options}
    ignored = set()
    for option, value in options:
        if option == "--ignore":
            ignored |= types(value)
    if len(paths) != 2:
        raise Trouble(USAGE)
    if paths == ["-", "-"]:
        raise Trouble("standard input can be read only once")
    first, second = read(paths[0]), read(paths[1])
    out = auxvtypes.Output()

    strict = "--strict" in given
    rows, notes = compare(first, second, strict, ignored)
    status = 1 if notes or any(row[0] in "!-+" for row in rows) else 0
    if "-q" in given:
        pass
    elif "--json" in given:
        out.write(document([named(p) for p in paths], strict, ignored, rows, notes, status))
    else:
        table = [(mark, auxvtypes.name(kind), shown(kind, a), shown(kind, b)) for mark, kind, a, b in rows]
        width = [max((len(row[i]) for row in table), default=0) for i in (1, 2)]
        for mark, name, a, b in table:
            out.write(f"{mark} {name:<{width[0]}}  {a:<{width[1]}}  {b}".rstrip() + "\n")
        out.write("".join(f"! {what}: {text}\n" for what, _, text in notes))
    out.close()
    return status

