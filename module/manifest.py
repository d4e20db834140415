#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""The manifest of the export surface (exports.txt), read as the Linux surface
test reads it, with the Windows module's decorated names (win=) beside each entry.

    manifest.py def MANIFEST OUTPUT    writes the module definition ZUBCPRT.dll is
                                       linked with: every entry, data as DATA
"""
import re
import sys
from dataclasses import dataclass


@dataclass
class Entry:
    family: str
    kind: str  # fn, data (C++ names), cfn, cdata (plain C names)
    text: str  # the name as the Linux demangler prints it, namespace zub
    win: str  # the name in ZUBCPRT.dll's export table
    size: int  # a table's length in pointers on Linux; 0 when not given
    required: bool

    @property
    def data(self):
        return self.kind in ("data", "cdata")


def substitute(line, values):
    # Longer names first, so that $SS is not read as $S followed by S.
    for name in sorted(values, key=len, reverse=True):
        line = line.replace("$" + name, values[name])
    return line


def read(path):
    """The expanded entries and the problems found in the file."""
    families, errors = [], []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("@family "):
                head, _, rest = line[len("@family "):].rpartition(":")
                words = rest.split()
                families.append({"name": head, "count": int(words[0]),
                                 "required": words[1:] != ["pending"], "each": [], "lines": []})
            elif not families:
                errors.append("manifest line outside a family: " + line)
            elif line.startswith("@each "):
                values = dict(item.split("=", 1) for item in line[len("@each "):].split("|"))
                families[-1]["each"].append(values)
            else:
                families[-1]["lines"].append(line)

    entries = []
    for family in families:
        if len(family["lines"]) != family["count"]:
            errors.append("%s: %d entries listed, the family has %d"
                          % (family["name"], len(family["lines"]), family["count"]))
        for values in family["each"] or [{}]:
            for raw in family["lines"]:
                line = substitute(raw, values)
                line, _, win = line.partition(" win=")
                size = 0
                m = re.search(r" size=(\d+)$", line)
                if m:
                    size = int(m.group(1))
                    line = line[:m.start()]
                kind, _, text = line.partition(" ")
                if kind in ("cfn", "cdata"):
                    win = win or text
                if not win:
                    errors.append("no Windows name: " + line)
                elif re.search(r"(?<!\?)\$[A-Z]", win):
                    # No decorated name has $ before a capital but in ?$ (a template,
                    # or a literal's escaped byte): a name left unsubstituted.
                    errors.append("unsubstituted name in %s: %s" % (text, win))
                entries.append(Entry(family["name"], kind, text, win, size, family["required"]))

    seen = set()
    for e in entries:
        if e.win in seen:
            errors.append("Windows name given twice: " + e.win)
        seen.add(e.win)
    return entries, errors


def write_def(entries, out):
    out.write("; Made from module/exports.txt: the export table of ZUBCPRT.dll.\n")
    out.write("LIBRARY ZUBCPRT.dll\nEXPORTS\n")
    for e in entries:
        out.write("    %s%s\n" % (e.win, " DATA" if e.data else ""))


def main(argv):
    if len(argv) != 4 or argv[1] != "def":
        sys.stderr.write(__doc__)
        return 2
    entries, errors = read(argv[2])
    for e in errors:
        sys.stderr.write("%s: %s\n" % (argv[2], e))
    if errors:
        return 1
    with open(argv[3], "w", encoding="utf-8") as out:
        write_def(entries, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
