# SPDX-License-Identifier: BSL-1.0
"""The export table against the manifest: exactly its decorated names, data in a
data section and imported as data, each name demangling to its entry."""
import re

from pe import Image, demangle_all, exports_of, run, tool
from report import fail, read_manifest
from spelling import spellings, squash


def check(manifest_path, dll, implib):
    entries = read_manifest(manifest_path)
    functions = sum(not e.data for e in entries)
    print("manifest: %d entries, %d functions, %d data" %
          (len(entries), functions, len(entries) - functions))
    named = named_exports(dll, entries)
    data_kept_as_data(Image(dll), implib, named, entries)
    demangled_to_entries(entries)


def named_exports(dll, entries):
    """The table's names and addresses, each name an entry's and every entry's there."""
    table = exports_of(dll)
    named = {name: rva for _, name, rva in table if name}
    for ordinal, name, rva in table:
        # lld 14 numbers exports from 1 with ordinal base 0, leaving slot 0 empty.
        if not name and rva != 0:
            fail("export by ordinal %d only" % ordinal)
    print("export table: %d named entries" % len(named))
    expected = {e.win: e for e in entries}
    for name in sorted(set(named) - set(expected)):
        fail("exported but in no entry: " + name)
    for name in sorted(set(expected) - set(named)):
        fail("missing (%s): %s" % (expected[name].family, expected[name].text))
    return named


def data_kept_as_data(image, implib, named, entries):
    """Data in the image outside code, and imported as data (no call thunk in the
    import library, only the address slot __imp_); functions the other way."""
    expected = {e.win: e for e in entries}
    symbols = set(re.findall(r"^\S+ \S (\S+)$|^\s+\S (\S+)$", run(tool("llvm-nm"), implib), re.M))
    in_lib = {a or b for a, b in symbols}
    for name, rva in named.items():
        e = expected.get(name)
        if e is None:
            continue
        c_name = e.kind.startswith("c")
        thunk = ("_" + name) if c_name else name
        if image.executable(rva) == e.data:
            fail("%s lies in %s, not in %s" % (e.text, image.section_of(rva)["name"],
                                                "data" if e.data else "code"))
        if (thunk in in_lib) == e.data or ("__imp_" + thunk) not in in_lib:
            fail("%s is not imported as %s" % (e.text, "data" if e.data else "a function"))


def demangled_to_entries(entries):
    """Each decorated name demangles to its entry's text (namespace std here)."""
    demangled = demangle_all([e.win for e in entries if e.win.startswith("?")])
    for e in entries:
        if not e.win.startswith("?"):
            if e.win != e.text:
                fail("%s is exported as %s" % (e.text, e.win))
            continue
        text = demangled.get(e.win, "")
        if squash(e.text.replace("zub::", "std::")) not in spellings(text):
            fail("%s demangles to %r, not to its entry %s" % (e.win, text, e.text))
        if e.kind == "fn" and ("__cdecl" in text) == ("__thiscall" in text):
            fail("%s is neither __thiscall nor __cdecl: %s" % (e.win, text))
