# SPDX-License-Identifier: BSL-1.0
"""What the module imports, and what the kit gives a client to import, against
the platform interface and the loader's stand-ins."""
import os
import re

from pe import readobj, value, values
from report import fail


def read_def(path):
    """The module and the names an import definition lists, without stdcall's
    argument bytes (the import table names them without)."""
    dll_name, names = None, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split(";")[0].split()
            if not words:
                continue
            if words[0] == "LIBRARY":
                dll_name = words[1].lower()
            elif words[0] != "EXPORTS":
                names.append(re.sub(r"@\d+$", "", words[0]))
    return dll_name, names


def check(dll, defs, stand_ins):
    """The module imports what the definitions list and nothing else, and each of
    it is something the loader gives a library (when its stand-ins are given)."""
    interface = platform_interface(defs)
    imported = imports_of(dll)
    for dll_name, symbols in imported.items():
        if dll_name not in interface:
            fail("imports from %s, which is not a platform module" % dll_name)
            continue
        for s in symbols:
            if s not in interface[dll_name][1]:
                fail("imports %s!%s, which is not in the platform interface" % (dll_name, s))

    library_stand_ins = None
    if stand_ins:
        library_stand_ins = {k for k, who in read_stand_ins(stand_ins).items() if who == "library"}
    for dll_name, (path, names) in interface.items():
        for n in names:
            if library_stand_ins is not None and (dll_name, n) not in library_stand_ins:
                fail("%s lists %s, which the loader does not give a library" % (path, n))
        unused = set(names) - set(imported.get(dll_name, []))
        for n in sorted(unused):
            fail("%s lists %s, which the module does not import" % (path, n))


def platform_interface(defs):
    """The import definitions are the platform interface: what the module may
    import, each name of it from the module the definition names."""
    interface = {}
    for path in defs:
        dll_name, names = read_def(path)
        if dll_name is None or not names:
            fail("%s names no module or lists nothing" % path)
        interface[dll_name] = (path, names)
    return interface


def imports_of(dll):
    """The module's import table, printed as read: module name to symbols."""
    print("import table of %s:" % os.path.basename(dll))
    imported = {}
    for key, block in readobj("--coff-imports", dll):
        if key != "Import":
            continue
        name = value(block, "Name")
        symbols = [re.sub(r" \(\d+\)$", "", s) for s in values(block, "Symbol")]
        imported[name.lower()] = symbols
        print("  %s: %s" % (name, " ".join(symbols)))
    return imported


def read_stand_ins(path):
    """(module, name) to who may import it: library, client or test."""
    found = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if len(words) == 4:
                found[(words[0].lower(), words[1])] = words[3]
    return found


def check_client(stand_ins, pairs):
    """The kit's definitions for clients hold the module's and then only what the
    loader gives a client, and list everything it gives a client alone."""
    given = read_stand_ins(stand_ins)
    listed = set()
    for module_def, client_def in pairs:
        module_dll, module_names = read_def(module_def)
        client_dll, client_names = read_def(client_def)
        if client_dll != module_dll:
            fail("%s names %s, the module's definition %s" % (client_def, client_dll, module_dll))
            continue
        for n in module_names:
            if n not in client_names:
                fail("%s leaves out %s, which the module imports" % (client_def, n))
        for n in client_names:
            listed.add((client_dll, n))
            if given.get((client_dll, n)) not in ("library", "client"):
                fail("%s lists %s, which the loader does not give a client" % (client_def, n))
        print("%s: %d names, %d of them the module's"
              % (client_dll, len(client_names), len(module_names)))
    for (dll_name, n), who in sorted(given.items()):
        if who == "client" and (dll_name, n) not in listed:
            fail("the loader gives a client %s!%s, which no client definition lists"
                 % (dll_name, n))
