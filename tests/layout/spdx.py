#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""Checks that every file the project wrote starts with its licence line, by the
rules of scripts/spdx (which adds it), and that those rules put the line where
it belongs. Prints each fault and exits 1, or exits 0 quietly.

Usage: spdx.py <source root>
"""
import os
import sys
import types


def load_rules(root):
    path = os.path.join(root, "scripts", "spdx")
    # The tool is a script without a .py suffix: run it as a module of its own.
    module = types.ModuleType("spdx_rules")
    module.__file__ = path
    with open(path, encoding="utf-8") as f:
        exec(compile(f.read(), path, "exec"), module.__dict__)  # pylint: disable=exec-used
    return module


def rule_faults(spdx):
    tag = spdx.TAG
    faults = []
    # (file, its text, what the insertion must give)
    cases = [
        ("a.cpp", "int x;\n", f"// {tag}\nint x;\n"),
        ("run", "#!/bin/sh\necho\n", f"#!/bin/sh\n# {tag}\necho\n"),
        ("ZUBCPRT.def", "LIBRARY a.dll\n", f"; {tag}\nLIBRARY a.dll\n"),
        ("exports.map", "V {};\n", f"/* {tag} */\nV {{}};\n"),
        ("version.h.in", "#define V @V@\n", f"// {tag}\n#define V @V@\n"),
        ("zubcprt.pc.in", "prefix=x\n", f"# {tag}\nprefix=x\n"),
        ("CHANGELOG.md", "# Changelog\n", f"<!-- {tag} -->\n# Changelog\n"),
        ("empty.h", "", f"// {tag}\n"),
    ]
    for name, text, want in cases:
        first = text.splitlines()[0] if text else ""
        got = spdx.tagged(text, spdx.comment_for(name, first))
        if got != want:
            faults.append(f"rules: {name}: {got!r}, not {want!r}")
        if spdx.tagged(got, spdx.comment_for(name, got.splitlines()[0])) != got:
            faults.append(f"rules: {name}: a second run changes it")
    # A tag further down is no tag at the top.
    if spdx.has_tag(["// a comment", f"// {tag}"]):
        faults.append("rules: a tag on the second line counts without a #! line")
    return faults


def main(root):
    spdx = load_rules(root)
    faults = rule_faults(spdx)
    for path, line, _ in spdx.survey(root):
        faults.append(f"{path}: " + ("no comment syntax known for this kind of file" if line is None
                                     else f"does not start with '{line}' (scripts/spdx adds it)"))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
