# SPDX-License-Identifier: BSL-1.0
"""The image: headers, what is linked in, load configuration and handler table,
the oldest system it loads on, distinct export addresses, the message literals'
bytes, and the virtual tables (vtables.py)."""
import re

import manifest
import vtables
from pe import Image, exports_of, number, readobj, value
from report import fail
from spelling import LITERALS


def map_symbols(path):
    """Address to names, and the section contributions, from the linker's map."""
    names, contributions, entry = {}, [], None
    pattern = re.compile(r"^ [0-9a-f]{4}:[0-9a-f]{8}\s+(\S+)\s+([0-9a-f]{8,16})\s+(.*)$")
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = pattern.match(line)
            if m:
                names.setdefault(int(m.group(2), 16), []).append((m.group(1), m.group(3)))
                continue
            m = re.match(r"^ [0-9a-f]{4}:[0-9a-f]{8} [0-9a-f]{8}H (\S+)\s+(CODE|DATA)$", line)
            if m:
                contributions.append(m.group(1))
            m = re.match(r"^ entry point at\s+(\S+)$", line)
            if m:
                entry = m.group(1)
    return names, contributions, entry


def check(manifest_path, dll, map_path):
    image = Image(dll)
    headers(image)
    names = linked(image, map_path)
    if not handlers(dll, names):
        return
    oldest_system(image)
    distinct_addresses(dll)
    entries, _ = manifest.read(manifest_path)
    exported = {name: rva for _, name, rva in exports_of(dll) if name}
    literals(image, entries, exported)
    vtables.check(image, entries, exported, names)


def headers(image):
    """Movable, not executable as data, a DLL with handlers; nothing at load."""
    flags = {f.split()[0] for _, f in value(image.optional, "Characteristics")}
    file_flags = {f.split()[0] for _, f in value(value(image.headers, "ImageFileHeader"),
                                                "Characteristics")}
    print("image: base 0x%X, %s" % (image.base, " ".join(sorted(flags | file_flags))))
    for want in ("IMAGE_DLL_CHARACTERISTICS_DYNAMIC_BASE", "IMAGE_DLL_CHARACTERISTICS_NX_COMPAT"):
        if want not in flags:
            fail("not marked " + want)
    if "IMAGE_DLL_CHARACTERISTICS_NO_SEH" in flags:
        fail("marked as having no exception handlers")
    if "IMAGE_FILE_DLL" not in file_flags:
        fail("not a DLL")
    directories = value(image.optional, "DataDirectory")
    if number(value(directories, "BaseRelocationTableSize")) == 0:
        fail("no base relocations: the image cannot move")
    if number(value(directories, "TLSTableRVA")) != 0:
        fail("the image has a thread-local storage directory")
    for s in image.sections:
        if s["name"].startswith(".CRT") or s["name"].startswith(".tls"):
            fail("section %s: initialisation or thread-local storage at load" % s["name"])


def linked(image, map_path):
    """No initialisers or stack cookies linked in, and the module's own entry
    point; the map's names by address, for the checks after."""
    names, contributions, entry = map_symbols(map_path)
    everything = {n for found in names.values() for n, _ in found}
    for c in contributions:
        if c.startswith(".CRT") or c.startswith(".tls"):
            fail("linked with %s: initialisation or thread-local storage at load" % c)
    for n in everything:
        if n.startswith("??__E") or n.startswith("__GLOBAL__sub_I") or "security_cookie" in n:
            fail("linked with %s" % n)
    entry_rva = number(value(image.optional, "AddressOfEntryPoint"))
    entry_names = [n for n, _ in names.get(image.base + entry_rva, [])]
    if "_DllMain@12" not in entry_names:
        fail("the entry point is %s, not the module's DllMain (is %s this link's map? it "
             "gives %s)" % (entry_names, map_path, entry))
    return names


def handlers(dll, names):
    """A load configuration without a security cookie, whose handler table lists
    exactly the module's handlers. False when there is none."""
    report = readobj("--coff-load-config", dll)
    config = value(report, "LoadConfig")
    if config is None:
        fail("no load configuration")
        return False
    print("load configuration: size %s, security cookie %s, %s handlers" %
          (value(config, "Size"), value(config, "SecurityCookie"), value(config, "SEHandlerCount")))
    if number(value(config, "SecurityCookie")) != 0:
        fail("the load configuration names a security cookie")
    table = [number(v) for _, v in value(report, "SEHTable") or []]
    if number(value(config, "SEHandlerCount")) != len(table) or not table:
        fail("the handler table is empty or its count is wrong")
    # The compiler gives every function with a handler frame a handler of its own.
    made = {a for a, found in names.items() if any(n.startswith("___ehhandler$") for n, _ in found)}
    if set(table) != made:
        fail("the handler table lists %d functions; the module's handlers are %d"
             % (len(table), len(made)))
    return True


def oldest_system(image):
    """Vista (6.0), whose msvcrt.dll is the first to export __CxxFrameHandler3."""
    for field in ("OperatingSystem", "Subsystem"):
        version = (number(value(image.optional, "Major%sVersion" % field)),
                   number(value(image.optional, "Minor%sVersion" % field)))
        if version != (6, 0):
            fail("the image's %s version is %d.%d, not 6.0" % (field.lower(), *version))


def distinct_addresses(dll):
    """No two exports share an address: a client comparing addresses of exported
    functions tells them apart."""
    by_address = {}
    for _, name, rva in exports_of(dll):
        if name:
            by_address.setdefault(rva, []).append(name)
    for rva, sharing in sorted(by_address.items()):
        if len(sharing) > 1:
            fail("exports at one address 0x%X: %s" % (rva, " ".join(sharing)))


def literals(image, entries, exported):
    """The message literals hold their bytes, terminator included."""
    for e in entries:
        text = LITERALS.get(e.text.replace("zub::", "std::"))
        if text is None or e.win not in exported:
            continue
        rva = exported[e.win]
        s = image.section_of(rva)
        at = s["raw"] + rva - s["rva"]
        held = image.bytes[at:at + len(text) + 1]
        if held != text.encode() + b"\0":
            fail("the literal %s holds %r" % (e.win, held))
