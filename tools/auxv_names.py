"""auxv-names: name the entry types in print-auxv's listing."""
import auxvtypes

USAGE = "usage: auxv-names [-hx] [--version] [FILE ...]"
HELP = USAGE + """
Write each "TYPE VALUE" line of print-auxv's listing in each FILE, or in
standard input for none or -, as "NAME VALUE", NAME being the type's AT_ name.
  -x         addresses and capability masks in hex
  --version  print the version
"""


def main(argv):
    parsed = auxvtypes.options("auxv-names", HELP, argv, "x", [])
    if parsed is None:
        return 0
    options, paths = parsed
    hex_values = ("-x", "") in options
    # As auxv-compare does: a second - would find only the end of the first.
    if paths.count("-") > 1:
        raise auxvtypes.Trouble("standard input can be read only once")
    out = auxvtypes.Output()
    status = 0
    for path in paths or ["-"]:
        try:
            for number, line in auxvtypes.listing(path):
                e = auxvtypes.entry(line)
                if e is None:
                    auxvtypes.complain("auxv-names", f"{auxvtypes.shown(path)}:{number}: not a type and a value")
                    status = 1
                    continue
                value = auxvtypes.shown_value(*e) if hex_values else str(e[1])
                out.write(f"{auxvtypes.name(e[0])} {value}\n")
        except auxvtypes.Trouble as e:
            auxvtypes.complain("auxv-names", e)
            status = 1
        out.flush()
    out.close()
    return status

