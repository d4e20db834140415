#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""abidw's record of the library cut down to its interface, in an order of its
own, so that the baseline changes only when the interface does.

    abi_normalise.py ROOT < abidw.xml > baseline.abi

abidw records every declaration that a translation unit's debugging information
holds: the C library's functions that <cstring> brings in, internal types, the
types only those reach. abidiff compares the exported symbols and the types they
reach, so the rest is noise that moves whenever a source includes another header.
Kept: declarations bound to an ELF symbol, the types they reach (through any
translation unit), and the symbol tables; translation units in order of their
paths, given from ROOT (the top of the tree) without it.

The order is total. Within a translation unit or a namespace every element is
placed by its own name (then its kind, its id, its text), never where abidw
wrote it: abidw's order there follows its hash tables, which differ from one
machine, or one checkout path, to another. A class keeps the order of its bases
and data members, which is its layout; its member functions and member types
are sorted like the rest.
"""
import io
import re
import sys
import xml.etree.ElementTree as ET

DECLS = ("function-decl", "var-decl")
REFERENCES = ("type-id", "naming-typedef-id")
# The elements whose children are sorted whole; and the children of a class that
# are, among themselves (a virtual member function carries its slot anyway).
SCOPES = ("abi-instr", "namespace-decl")
UNORDERED_MEMBERS = ("member-function", "member-type")


def scope_children(node):
    """(parent, child) for the children of a translation unit or namespace, namespaces
    looked into."""
    for child in list(node):
        if child.tag == "namespace-decl":
            yield from scope_children(child)
        else:
            yield node, child


def references(node):
    for element in node.iter():
        for attribute in REFERENCES:
            if attribute in element.attrib:
                yield element.attrib[attribute]


def prune(corpus):
    units = corpus.findall("abi-instr")
    # Declarations not bound to a symbol are not part of the surface.
    for unit in units:
        for parent, child in scope_children(unit):
            if child.tag in DECLS and "elf-symbol-id" not in child.attrib:
                parent.remove(child)

    # The types the remaining declarations reach, wherever the type is defined.
    defined = {}  # id -> [(parent, element)]
    roots = []
    for unit in units:
        for parent, child in scope_children(unit):
            if "id" in child.attrib:
                defined.setdefault(child.attrib["id"], []).append((parent, child))
                # A class with an exported member is reached through the member.
                if any("elf-symbol-id" in e.attrib for e in child.iter()):
                    roots.append(child)
            elif child.tag in DECLS:
                roots.append(child)
    reached = set()
    pending = [r for root in roots for r in references(root)]
    pending += [root.attrib["id"] for root in roots if "id" in root.attrib]
    while pending:
        ident = pending.pop()
        if ident in reached:
            continue
        reached.add(ident)
        for _, element in defined.get(ident, []):
            pending.extend(references(element))
    for ident, places in defined.items():
        if ident not in reached:
            for parent, element in places:
                parent.remove(element)

    # Empty namespaces and translation units left behind.
    def empty_namespaces(node):
        for child in list(node):
            if child.tag == "namespace-decl":
                empty_namespaces(child)
                if len(child) == 0:
                    node.remove(child)

    for unit in units:
        empty_namespaces(unit)
        corpus.remove(unit)
    kept = sorted((u for u in units if len(u)), key=lambda u: u.attrib.get("path", ""))
    corpus.extend(kept)


def variant_names(node):
    """A constructor or destructor whose variants share one body is bound to one
    symbol, but its linkage name is whichever variant the compiler described: name
    it after the symbol."""
    for element in node.iter("function-decl"):
        name = element.attrib.get("mangled-name", "")
        symbol = element.attrib.get("elf-symbol-id", "").split("@")[0]
        if name != symbol and re.sub(r"([CD])[12]", r"\1", name) == re.sub(
                r"([CD])[12]", r"\1", symbol):
            element.attrib["mangled-name"] = symbol


def place(node):
    """Puts every element in the order given by itself alone, the innermost first,
    as an element's text is a key of its scope's order."""
    for child in node:
        place(child)
    if node.tag in SCOPES:
        node[:] = sorted(node, key=scope_key)
        return
    # A class: its bases and data members stay where they are.
    for tag in UNORDERED_MEMBERS:
        slots = [i for i, child in enumerate(node) if child.tag == tag]
        members = sorted((node[i] for i in slots), key=text_of)
        for i, member in zip(slots, members):
            node[i] = member


def scope_key(element):
    attrib = element.attrib
    return (attrib.get("name", ""), element.tag, attrib.get("id", ""),
            attrib.get("mangled-name", ""), text_of(element))


def text_of(node):
    out = io.StringIO()
    write(node, out)
    return out.getvalue()


def quote(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace("'", "&apos;").replace('"', "&quot;"))


def write(node, out, depth=0):
    """In abidw's own layout: two spaces a level, attributes in single quotes."""
    attributes = "".join(" %s='%s'" % (k, quote(v)) for k, v in node.attrib.items())
    pad = "  " * depth
    if len(node) == 0:
        out.write("%s<%s%s/>\n" % (pad, node.tag, attributes))
        return
    out.write("%s<%s%s>\n" % (pad, node.tag, attributes))
    for child in node:
        write(child, out, depth + 1)
    out.write("%s</%s>\n" % (pad, node.tag))


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    root = argv[1].rstrip("/") + "/"
    corpus = ET.parse(sys.stdin).getroot()
    if corpus.tag != "abi-corpus":
        sys.stderr.write("not an abidw corpus: <%s>\n" % corpus.tag)
        return 1
    for unit in corpus.findall("abi-instr"):
        path = unit.attrib.get("path", "")
        if path.startswith(root):
            unit.attrib["path"] = path[len(root):]
    prune(corpus)
    variant_names(corpus)
    for unit in corpus.findall("abi-instr"):
        place(unit)
    write(corpus, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
