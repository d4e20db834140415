#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""The manifest of the export surface (exports.txt): the one reader of its
format, and the writer of every list made from it. The Windows checks import it.

    manifest.py def MANIFEST OUTPUT    the module definition ZUBCPRT.dll is linked
                                       with: every entry, data as DATA
    manifest.py map MANIFEST OUTPUT    the version script libzubcprt.so.1 is linked
                                       with: every entry by name, nothing else
    manifest.py list MANIFEST OUTPUT   the entries one a line, for the Linux surface
                                       test: family, required (1 or 0), kind,
                                       table size (0 when not given) and text,
                                       separated by tabs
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


def last_component(name):
    """The scope and the last name of a qualified name, split at its last :: outside
    template arguments."""
    depth, at = 0, -1
    for i, ch in enumerate(name):
        depth += ch == "<"
        depth -= ch == ">"
        if depth == 0 and name.startswith("::", i):
            at = i
    return (name[:at], name[at + 2:]) if at >= 0 else ("", name)


def read(path):
    """The expanded entries and the problems found in the file."""
    families, errors, totals = [], [], None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("@surface "):
                m = re.match(r"^@surface (\d+) entries: (\d+) functions, (\d+) data$", line)
                if m:
                    totals = tuple(int(n) for n in m.groups())
                else:
                    errors.append("not a line of totals: " + line)
            elif line.startswith("@family "):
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

    functions = sum(not e.data for e in entries)
    listed = (len(entries), functions, len(entries) - functions)
    if totals is None:
        errors.append("no @surface line: the totals are not given")
    elif listed != totals:
        errors.append("%d entries, %d functions and %d data listed; the totals are %d, %d and %d"
                      % (listed + totals))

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


VERSION_NODE = "ZUBCPRT_1.0"


def write_map(entries, out):
    out.write("/* Made from module/exports.txt: the export surface of libzubcprt.so.1.\n"
              "   Every C++ entry is named as the linker demangles it, so that nothing\n"
              "   else with default visibility can be exported. */\n")
    out.write("%s {\n  global:\n    extern \"C++\" {\n" % VERSION_NODE)
    for e in entries:
        if e.kind in ("fn", "data"):
            names = [e.text]
            if e.text.startswith("vtable for "):
                # The entry stands for the class's table, typeinfo and typeinfo name.
                cls = e.text[len("vtable for "):]
                names += ["typeinfo for " + cls, "typeinfo name for " + cls]
            for name in names:
                out.write('      "%s";\n' % name)
    out.write("    };\n")
    for e in entries:
        if e.kind in ("cfn", "cdata"):
            out.write("    %s;\n" % e.text)
    out.write("  local:\n    *;\n};\n")


def write_list(entries, out):
    for e in entries:
        out.write("\t".join((e.family, "1" if e.required else "0", e.kind, str(e.size),
                              e.text)) + "\n")


WRITERS = {"def": write_def, "map": write_map, "list": write_list}


def main(argv):
    if len(argv) != 4 or argv[1] not in WRITERS:
        sys.stderr.write(__doc__)
        return 2
    entries, errors = read(argv[2])
    for e in errors:
        sys.stderr.write("%s: %s\n" % (argv[2], e))
    if errors:
        return 1
    with open(argv[3], "w", encoding="utf-8") as out:
        WRITERS[argv[1]](entries, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
