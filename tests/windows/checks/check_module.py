#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""Checks of the built ZUBCPRT.dll, read with the LLVM tools on the build machine.

  check_module.py exports MANIFEST DLL IMPLIB
      The export table is exactly the manifest: its decorated names, data in a
      data section and imported as data; each name demangles to its entry.
  check_module.py names MANIFEST DLL OBJECT...
      Every entry's decorated name as clang-cl gives it to the library's
      declarations, read from compiled objects (a client's imports, and what the
      compiler names by itself), is the name in the export table, and the table
      holds no other.
  check_module.py imports DLL DEF... [--stand-ins FILE]
      The module imports exactly the platform interface: what its import
      libraries' definitions list, from the modules they name, each of it
      something the loader's stand-ins (as `peloader --stand-ins` prints
      them) give a library.
  check_module.py client-imports STAND_INS MODULE_DEF CLIENT_DEF [MODULE_DEF CLIENT_DEF]...
      The kit's import definitions for clients: each lists the platform module
      and everything the module's own definition of it lists, and then only
      what the loader gives a client; and everything the loader gives a client
      beyond a library is listed, so both recipes bind the same imports.
  check_module.py image MANIFEST DLL MAP
      Headers, load configuration and handler table, no initialisation at load
      and no thread-local storage, and the virtual tables slot by slot. MAP is
      the linker's map (/map) of the same link.

The tools come from the environment: LLVM_READOBJ, LLVM_UNDNAME, LLVM_NM.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "module"))
import manifest  # noqa: E402

failures = []


def fail(text):
    failures.append(text)
    print("FAIL " + text)


def tool(name):
    return os.environ.get(name.upper().replace("-", "_"), name)


def run(*command, stdin=None):
    done = subprocess.run(command, input=stdin, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit("%s failed:\n%s" % (" ".join(command), done.stderr))
    return done.stdout


def readobj(option, path):
    """llvm-readobj's report as nested blocks: a block is a list of (key, value)
    pairs, where value is a string or a block ("Name {" / "Name [" open one)."""
    root = []
    stack = [root]
    for line in run(tool("llvm-readobj"), option, path).splitlines():
        text = line.strip()
        if not text:
            continue
        if text in ("}", "]"):
            stack.pop()
        elif text.endswith("{") or text.endswith("[") or re.search(r"\[ \(0x[0-9A-F]+\)$", text):
            block = []
            key = re.sub(r"\s*[\[{].*$", "", text)
            stack[-1].append((key, block))
            stack.append(block)
        elif ": " in text:
            key, _, value = text.partition(": ")
            stack[-1].append((key, value))
        elif text.endswith(":"):
            stack[-1].append((text[:-1], ""))
        else:
            stack[-1].append(("", text))  # a list item
    return root


def values(block, key):
    return [v for k, v in block if k == key]


def value(block, key):
    found = values(block, key)
    return found[0] if found else None


def number(text):
    return int(re.search(r"0x[0-9A-Fa-f]+|\d+", text).group(0), 0)


class Image:
    """The DLL's sections and bytes, to read what lies at an address."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.bytes = f.read()
        headers = readobj("--file-headers", path)
        optional = value(headers, "ImageOptionalHeader")
        self.headers = headers
        self.optional = optional
        self.base = number(value(optional, "ImageBase"))
        self.sections = []
        for _, s in value(readobj("--sections", path), "Sections"):
            self.sections.append({
                "name": value(s, "Name").split()[0],
                "rva": number(value(s, "VirtualAddress")),
                "size": number(value(s, "VirtualSize")),
                "raw": number(value(s, "PointerToRawData")),
                "raw_size": number(value(s, "RawDataSize")),
                "flags": [f.split()[0] for _, f in value(s, "Characteristics")],
            })

    def section_of(self, rva):
        for s in self.sections:
            if s["rva"] <= rva < s["rva"] + s["size"]:
                return s
        return None

    def word(self, rva):
        s = self.section_of(rva)
        at = s["raw"] + rva - s["rva"]
        if rva - s["rva"] + 4 > s["raw_size"]:
            return 0  # beyond the stored bytes: zero-filled
        return int.from_bytes(self.bytes[at:at + 4], "little")

    def executable(self, rva):
        s = self.section_of(rva)
        return s is not None and "IMAGE_SCN_MEM_EXECUTE" in s["flags"]


def exports_of(path):
    table = []
    for key, e in readobj("--coff-exports", path):
        if key == "Export":
            table.append((number(value(e, "Ordinal")), value(e, "Name") or "",
                          number(value(e, "RVA"))))
    return table


# Demangled names, in the manifest's spelling: the forms an entry's text may take
# (the name and parameters alone, or with the return type in front, as the Linux
# demangler prints function templates).

def depth0_words(text):
    words, word, depth = [], "", 0
    for ch in text:
        depth += ch in "<(`"
        depth -= ch in ">)'"
        if ch == " " and depth == 0:
            words.append(word)
            word = ""
        else:
            word += ch
    return words + [word]


def squash(text):
    text = re.sub(r"\b(class|struct|union|enum) ", "", text)
    return text.replace(" ", "")


# The message texts, which the module exports as the literals themselves (named by
# the compiler from their bytes), and the entries they stand for.
LITERALS = {"std::_Empty_message": "", "std::_Bad_allocation_message": "bad allocation",
            "std::_Bad_exception_message": "bad exception"}


def spellings(demangled):
    if demangled.startswith('"'):
        return {squash(name) for name, text in LITERALS.items() if demangled == '"%s"' % text}
    m = re.match(r"^public: void __thiscall (.*)::`default ctor closure'\(void\)$", demangled)
    if m:  # the default constructor closure: the default-construction entry
        return {squash("std::_Default_construct(%s*)" % m.group(1))}
    m = re.match(r"^const (.*)::`vftable'$", demangled)
    if m:
        return {squash("vtable for " + m.group(1))}
    m = re.match(r"^.*`(.*)'::`\d+'::(\w+)$", demangled)  # a function's local static
    if m:
        return {s + "::" + m.group(2) for s in spellings(m.group(1))}
    text = re.sub(r"^(public|protected|private): ", "", demangled)
    text = re.sub(r"^((static|virtual) )+", "", text)
    text = text.replace("(void)", "()")
    m = re.search(r"(^|\s)__(thiscall|cdecl) ", text)
    if not m:  # data: the name comes last
        return {squash(depth0_words(text)[-1])}
    name = text[m.end():]
    # The class's template arguments are printed again after a constructor's or
    # destructor's name: X<a>::X<a>( for X<a>::X(.
    scope, member = manifest.last_component(name[:name.index("(")])
    cls = manifest.last_component(scope)[1]
    if member.lstrip("~") == cls and "<" in cls:
        name = scope + "::" + member.replace(cls, cls[:cls.index("<")]) + name[name.index("("):]
    return {squash(name), squash(text[:m.start()] + " " + name)}


def demangle_all(names):
    out = run(tool("llvm-undname"), stdin="\n".join(names) + "\n").split("\n")
    result, i = {}, 0
    while i + 1 < len(out):
        if out[i] == "":
            i += 1
            continue
        result[out[i]] = out[i + 1]
        i += 2
    return result


def check_exports(manifest_path, dll, implib):
    entries, errors = manifest.read(manifest_path)
    for e in errors:
        fail("manifest: " + e)
    functions = sum(not e.data for e in entries)
    print("manifest: %d entries, %d functions, %d data" %
          (len(entries), functions, len(entries) - functions))

    image = Image(dll)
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

    # Data: in the image outside code, and imported as data (no call thunk in
    # the import library, only the address slot __imp_).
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

    # Each decorated name must demangle to its entry's text (namespace std here).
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


def check_names(manifest_path, dll, objects):
    """Each entry's name as the compiler gives it, found by its spelling among the
    compiled names, against the export table, name by name."""
    entries, errors = manifest.read(manifest_path)
    for e in errors:
        fail("manifest: " + e)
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


def check_imports(dll, defs, stand_ins):
    # The import definitions are the platform interface: what the module may
    # import, each name of it from the module the definition names.
    interface = {}
    for path in defs:
        dll_name, names = read_def(path)
        if dll_name is None or not names:
            fail("%s names no module or lists nothing" % path)
        interface[dll_name] = (path, names)

    print("import table of %s:" % os.path.basename(dll))
    imported = {}
    for key, block in readobj("--coff-imports", dll):
        if key != "Import":
            continue
        name = value(block, "Name")
        symbols = [re.sub(r" \(\d+\)$", "", s) for s in values(block, "Symbol")]
        imported[name.lower()] = symbols
        print("  %s: %s" % (name, " ".join(symbols)))
    for dll_name, symbols in imported.items():
        if dll_name not in interface:
            fail("imports from %s, which is not a platform module" % dll_name)
            continue
        for s in symbols:
            if s not in interface[dll_name][1]:
                fail("imports %s!%s, which is not in the platform interface" % (dll_name, s))

    library_stand_ins = None
    if stand_ins:
        library_stand_ins = set()
        with open(stand_ins, encoding="utf-8") as f:
            for line in f:
                words = line.split()
                if len(words) == 4 and words[3] == "library":
                    library_stand_ins.add((words[0].lower(), words[1]))
    for dll_name, (path, names) in interface.items():
        for n in names:
            if library_stand_ins is not None and (dll_name, n) not in library_stand_ins:
                fail("%s lists %s, which the loader does not give a library" % (path, n))
        unused = set(names) - set(imported.get(dll_name, []))
        for n in sorted(unused):
            fail("%s lists %s, which the module does not import" % (path, n))


def read_stand_ins(path):
    """(module, name) to who may import it: library, client or test."""
    found = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if len(words) == 4:
                found[(words[0].lower(), words[1])] = words[3]
    return found


def check_client_imports(stand_ins, pairs):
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
            fail("the loader gives a client %s!%s, which no client definition lists" % (dll_name, n))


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


def check_image(manifest_path, dll, map_path):
    image = Image(dll)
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

    report = readobj("--coff-load-config", dll)
    config = value(report, "LoadConfig")
    if config is None:
        fail("no load configuration")
        return
    print("load configuration: size %s, security cookie %s, %s handlers" %
          (value(config, "Size"), value(config, "SecurityCookie"), value(config, "SEHandlerCount")))
    if number(value(config, "SecurityCookie")) != 0:
        fail("the load configuration names a security cookie")
    handlers = [number(v) for _, v in value(report, "SEHTable") or []]
    if number(value(config, "SEHandlerCount")) != len(handlers) or not handlers:
        fail("the handler table is empty or its count is wrong")
    # The compiler gives every function with a handler frame a handler of its own.
    made = {a for a, found in names.items() if any(n.startswith("___ehhandler$") for n, _ in found)}
    if set(handlers) != made:
        fail("the handler table lists %d functions; the module's handlers are %d"
             % (len(handlers), len(made)))

    # The oldest system the module loads on: Vista (6.0), whose msvcrt.dll is
    # the first to export __CxxFrameHandler3.
    for field in ("OperatingSystem", "Subsystem"):
        version = (number(value(image.optional, "Major%sVersion" % field)),
                   number(value(image.optional, "Minor%sVersion" % field)))
        if version != (6, 0):
            fail("the image's %s version is %d.%d, not 6.0" % (field.lower(), *version))

    # No two exports share an address: a client comparing addresses of exported
    # functions tells them apart.
    by_address = {}
    for _, name, rva in exports_of(dll):
        if name:
            by_address.setdefault(rva, []).append(name)
    for rva, sharing in sorted(by_address.items()):
        if len(sharing) > 1:
            fail("exports at one address 0x%X: %s" % (rva, " ".join(sharing)))

    # The message literals hold their bytes, terminator included.
    entries, _ = manifest.read(manifest_path)
    exported = {name: rva for _, name, rva in exports_of(dll) if name}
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

    # Every virtual table, slot by slot: its length is the manifest's size less
    # the Linux table's offset, type and second destructor words.
    for e in entries:
        if not e.text.startswith("vtable for "):
            continue
        cls = e.text[len("vtable for "):].replace("zub::", "")
        rva = exported.get(e.win)
        if rva is None:
            continue  # reported by the exports check
        slots = []
        for k in range(e.size - 3 + 1):
            target = image.word(rva + 4 * k)
            code = target >= image.base and image.executable(target - image.base)
            slots.append(slot_name(names.get(target, []), target) if code else None)
        if slots[-1] is not None:
            fail("%s has more than %d slots" % (e.text, e.size - 3))
        if cls in ("KTInputStream", "KTOutputStream"):
            # The compiler makes an abstract class's deleting destructor a trap
            # (ud2): only an object of that very class would reach it, and none
            # exists. A concrete stream's table holds its own.
            target = image.word(rva + 4 * 3)
            section = image.section_of(target - image.base)
            at = section["raw"] + target - image.base - section["rva"]
            if image.bytes[at:at + 2] != b"\x0f\x0b":
                fail("%s: the deleting destructor's slot holds %s, not the trap"
                     % (e.text, image.bytes[at:at + 2].hex()))
        want = expected_slots(cls, e.size - 3)
        if slots[:-1] != want:
            fail("%s: slots %s, expected %s" % (e.text, slots[:-1], want))
        else:
            print("%s: %d slots, as expected" % (e.text.replace("zub::", "std::"), len(want)))


def slot_name(found, target):
    """What a slot leads to: a function of the module, or an imported one through
    its thunk (the map names the thunk's library as lib:dll)."""
    if not found:
        return "0x%X" % target
    name, source = found[0]
    m = re.match(r"^\w+:(\S+\.dll)$", source, re.I)
    return "%s!%s" % (m.group(1), name) if m else name


def expected_slots(cls, count):
    purecall = "msvcrt.dll!__purecall"
    if cls.startswith("KT"):
        # Pure slots, and the destructor's fourth slot in the derived tables.
        slots = [purecall] * count
        if cls != "KTStream":
            slots[3] = "??_G%s@@UAEPAXI@Z" % cls
        return slots
    family = {"logic_error": "logic_error", "domain_error": "logic_error",
              "length_error": "logic_error", "out_of_range": "logic_error",
              "runtime_error": "runtime_error", "range_error": "runtime_error",
              "overflow_error": "runtime_error", "underflow_error": "runtime_error"}.get(cls)
    what = "?what@%s@std@@UBEPBDXZ" % family if family else "msvcrt.dll!?what@exception@@UBEPBDXZ"
    return ["??_G%s@std@@UAEPAXI@Z" % cls, what, "?_Doraise@%s@std@@MBEXXZ" % cls]


def main(argv):
    if len(argv) >= 5 and argv[1] == "exports":
        check_exports(argv[2], argv[3], argv[4])
    elif len(argv) >= 5 and argv[1] == "names":
        check_names(argv[2], argv[3], argv[4:])
    elif len(argv) >= 3 and argv[1] == "imports":
        args = argv[2:]
        stand_ins = None
        if "--stand-ins" in args:
            at = args.index("--stand-ins")
            stand_ins = args[at + 1]
            del args[at:at + 2]
        check_imports(args[0], args[1:], stand_ins)
    elif len(argv) >= 5 and len(argv) % 2 == 1 and argv[1] == "client-imports":
        check_client_imports(argv[2], list(zip(argv[3::2], argv[4::2])))
    elif len(argv) == 5 and argv[1] == "image":
        check_image(argv[2], argv[3], argv[4])
    else:
        sys.stderr.write(__doc__)
        return 2
    print("%s: %s" % (argv[1], "%d failure(s)" % len(failures) if failures else "all as expected"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
