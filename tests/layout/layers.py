#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""Checks the library's include graph against its layers.

    zubcprt/std.h                        the bridge to the host's standard library
    zubcprt.h                            the umbrella, over the public headers
    module/                              the entry point and default construction
    string/ except/ lock/ ctype/ stream/ the subsystems
    platform/ (linux/, windows/)         what the target provides
    base/                                configuration and the exit list

An include may run down or sideways only where listed: within a subsystem, from
the strings to the raising functions and back (they need each other), and from
the streams to the strings. A public header (one outside an internal/ folder
and the backends) includes public headers alone. Prints every edge against this
and exits 1, or exits 0 quietly.

Usage: layers.py <source root>
"""
import os
import re
import sys

LEVEL = {"base": 0, "platform": 1, "string": 2, "except": 2, "lock": 2, "ctype": 2,
         "stream": 2, "module": 3, "": 4, "zubcprt": 5}
# Edges between subsystems of one level that the design asks for.
SIDEWAYS = {("string", "except"), ("except", "string"), ("stream", "string")}
FOLDERS = [f for f in LEVEL if f]
# Includes that name no file of the source tree on purpose: the version header,
# which the build writes, and the stop after the language-version #error.
GENERATED = {"base/version.h", "base/zubcprt-needs-cxx11"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def subsystem(path):
    head = path.split("/", 1)[0]
    return head if "/" in path else ""


def is_public(path):
    parts = path.split("/")
    return (path.endswith(".h") and "internal" not in parts
            and not (parts[0] == "platform" and parts[1:2] in (["linux"], ["windows"])))


def main(root):
    sources = ["zubcprt.h"]
    for folder in FOLDERS:
        for where, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith((".h", ".cpp", ".tcc")):
                    sources.append(os.path.relpath(os.path.join(where, name), root))
    faults = []
    for source in sorted(sources):
        with open(os.path.join(root, source), encoding="utf-8") as f:
            text = f.read()
        for target in INCLUDE.findall(text):
            resolved = os.path.normpath(os.path.join(os.path.dirname(source), target))
            if resolved.startswith(".."):
                faults.append(f"{source}: {target} lies outside the library")
                continue
            if not os.path.exists(os.path.join(root, resolved)):
                if resolved not in GENERATED:
                    faults.append(f"{source}: {target} names no file")
                continue
            here, there = subsystem(source), subsystem(resolved)
            if here != there and not (LEVEL[there] < LEVEL[here] or (here, there) in SIDEWAYS):
                faults.append(f"{source} -> {resolved}: {here or 'the root'} may not include {there}")
            if is_public(source) and not is_public(resolved):
                faults.append(f"{source} -> {resolved}: a public header includes a private one")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
