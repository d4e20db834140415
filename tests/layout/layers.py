#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""Checks the library's include graph, and the references between its object
files, against its layers.

    zubcprt/std.h                        the bridge to the host's standard library
    zubcprt.h                            the umbrella, over the public headers
    module/                              the entry point and default construction
      ^ module_entry                     the one call upward: the platform's loader
      |                                  hook calls the module entry
    string/ except/ lock/ ctype/ stream/ the subsystems
    platform/ (linux/, windows/)         what the target provides
    base/                                configuration and the exit list

An include may run down or sideways only where listed: within a subsystem, from
the strings to the raising functions and back (they need each other), and from
the streams to the strings. A public header (one outside an internal/ folder
and the backends) includes public headers alone. Given the object files of a
build (a list of their paths, one a line) and the nm that reads them, a
reference from one object to a symbol that only objects of other subsystems
define runs the same way, or is the call upward in the picture. Prints every
edge against this and exits 1, or exits 0 quietly.

Usage: layers.py <source root> [<nm> <list of object files>]
"""
import os
import re
import shutil
import subprocess
import sys

LEVEL = {"base": 0, "platform": 1, "string": 2, "except": 2, "lock": 2, "ctype": 2,
         "stream": 2, "module": 3, "": 4, "zubcprt": 5}
# Edges between subsystems of one level that the design asks for.
SIDEWAYS = {("string", "except"), ("except", "string"), ("stream", "string")}
# References that run up, each from a subsystem to one above it, by the name of
# the function called.
UPWARD = {("platform", "module", "module_entry")}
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


def allowed(here, there):
    return here == there or LEVEL[there] < LEVEL[here] or (here, there) in SIDEWAYS


def library_sources(root):
    sources = ["zubcprt.h"]
    for folder in FOLDERS:
        for where, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith((".h", ".cpp", ".tcc")):
                    sources.append(os.path.relpath(os.path.join(where, name), root))
    return sorted(sources)


def include_faults(root, sources):
    faults = []
    for source in sources:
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
            if not allowed(here, there):
                faults.append(f"{source} -> {resolved}: {here or 'the root'} may not include {there}")
            if is_public(source) and not is_public(resolved):
                faults.append(f"{source} -> {resolved}: a public header includes a private one")
    return faults


def names(symbol, function):
    """Whether a mangled name names the function: the Itanium ABI writes an
    identifier after its length, Microsoft's between ? and @."""
    return re.search(r"(?<![0-9])%d%s|\?%s@" % (len(function), function, function),
                     symbol) is not None


def own(symbol):
    """Whether the symbol is in the library's namespace (zub, or std in the
    Windows module). Other names are the C and C++ runtime's, which the Windows
    backend partly stands in for (the terminate handler that the compiler's code
    for a noexcept function calls, in base/ too), and any layer may need them."""
    return "N3zub" in symbol or "@std@@" in symbol


def symbols(nm, path):
    """(defined, referenced): the symbols an object file defines and those it
    needs from elsewhere."""
    out = subprocess.run([nm, "-P", path], capture_output=True, text=True, check=True).stdout
    defined, referenced = set(), set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2:
            continue
        name, kind = fields[0], fields[1]
        if kind in "Uwv":
            referenced.add(name)
        elif kind not in "Nna":  # debugging and absolute symbols
            defined.add(name)
    return defined, referenced


def demangled(text):
    filt = shutil.which("c++filt")
    if not filt:
        return text
    return subprocess.run([filt], input=text, capture_output=True, text=True).stdout


def link_faults(sources, nm, listing):
    with open(listing, encoding="utf-8") as f:
        objects = [line.strip() for line in f if line.strip()]
    units = [s for s in sources if s.endswith(".cpp")]
    found = {}
    for path in objects:
        source = next((s for s in units if re.search(r"/%s\.(o|obj)$" % re.escape(s), path)),
                      None)
        if source is None:
            return [f"{path}: an object of no source of the library"]
        found[source] = symbols(nm, path)
    definers = {}
    for source, (defined, _) in found.items():
        for name in defined:
            definers.setdefault(name, set()).add(source)
    faults = []
    for source, (_, referenced) in sorted(found.items()):
        here = subsystem(source)
        for name in sorted(referenced):
            where = definers.get(name) if own(name) else None
            if not where or any(allowed(here, subsystem(d)) for d in where):
                continue  # from outside the library, or from a layer it may use
            there = sorted(where)[0]
            if any(names(name, f) for h, t, f in UPWARD if (h, t) == (here, subsystem(there))):
                continue
            faults.append(f"{source} -> {there}: {here} may not call {subsystem(there)} ({name})")
    return faults


def main(argv):
    if len(argv) not in (2, 4):
        sys.stderr.write(__doc__)
        return 2
    root = argv[1]
    sources = library_sources(root)
    faults = include_faults(root, sources)
    if len(argv) == 4:
        faults += link_faults(sources, argv[2], argv[3])
    if faults:
        print(demangled("\n".join(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
