# SPDX-License-Identifier: BSL-1.0
"""The names clang-cl gives the library's declarations, read from compiled
objects, against the export table."""
import re

from pe import demangle_all, exports_of, run, tool
from report import fail, read_manifest
from spelling import spellings, squash


def compiled_names(objects):
    """The decorated names that clang-cl gave the declarations in the objects: what
    a client imports (__imp_), and what the compiler names by itself (closures,
    virtual tables, literals, local statics)."""
    names = set()
    for path in objects:
        for line in run(tool("llvm-nm"), path).splitlines():
            words = line.split()
            if len(words) == 2 and words[0] == "U" and words[1].startswith("__imp_"):
                name = words[1][len("__imp_"):]
                names.add(name if name.startswith("?") else name[1:])  # C names: _name
            elif len(words) == 3 and words[1] in ("R", "T", "D") and re.match(
                    r"^(\?\?_F|\?\?_7|\?\?_C@|\?_C@)", words[2]):
                names.add(words[2])
    return names


def check(manifest_path, dll, objects):
    """Each entry's name as the compiler gives it, found by its spelling among the
    compiled names, against the export table, name by name."""
    entries = read_manifest(manifest_path)
    names = compiled_names(objects)
    demangled = demangle_all(sorted(n for n in names if n.startswith("?")))
    by_spelling = {}
    for n in names:
        for spelling in (spellings(demangled.get(n, "")) if n.startswith("?") else {n}):
            by_spelling.setdefault(spelling, set()).add(n)
    exported = {name for _, name, _ in exports_of(dll) if name}
    derived = set()
    for e in entries:
        key = e.text if e.kind.startswith("c") else squash(e.text.replace("zub::", "std::"))
        found = by_spelling.get(key, set())
        if len(found) != 1:
            fail("%s: the compiler gave %s" % (e.text, sorted(found) or "no name"))
            continue
        name = found.pop()
        derived.add(name)
        if name not in exported:
            fail("%s: the compiler names it %s, which the module does not export" % (e.text, name))
    for name in sorted(exported - derived):
        fail("exported, but no declaration is named so: " + name)
    print("names: %d entries named by the compiler, %d of them exported"
          % (len(derived), len(derived & exported)))
