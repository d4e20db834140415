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
translation unit), and the symbol tables, all in one translation unit: which unit
abidw records a type in follows the sources, not the interface.

The record is the same on every machine and changes only with the interface.
Every type's id is made from its own name (see name_types), and within a
translation unit or a namespace every element is placed by its own name (then
its kind, id and text), never where abidw wrote it: abidw's order there follows
its hash tables, which differ from one machine, or one checkout path, to
another. A class keeps the order of its bases and data members, which is its
layout; its member functions and member types are sorted like the rest.
"""
import hashlib
import io
import re
import sys
import xml.etree.ElementTree as ET

DECLS = ("function-decl", "var-decl")
REFERENCES = ("type-id", "naming-typedef-id")
# The elements whose children are sorted whole; and the children of a class that
# are, among themselves (a virtual member function carries its slot anyway).
SCOPES = ("abi-instr", "namespace-decl")
# What gives the types declared inside it a qualified name.
NAMED_SCOPES = ("namespace-decl", "class-decl", "union-decl")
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
    kept = [u for u in units if len(u)]
    if kept:
        corpus.append(merge_units(kept))


def merge_units(units):
    """One translation unit holding what all of them hold, namespaces of one name
    joined: which unit abidw puts a type in follows the order of the sources and
    what each includes, so a type is placed by its own name alone."""
    merged = ET.Element("abi-instr", {k: v for k, v in units[0].attrib.items() if k != "path"})
    merged.set("path", "libzubcprt")

    def join(target, source):
        namespaces = {c.attrib["name"]: c for c in target if c.tag == "namespace-decl"}
        for child in list(source):
            if child.tag == "namespace-decl" and child.attrib["name"] in namespaces:
                join(namespaces[child.attrib["name"]], child)
            else:
                target.append(child)
                if child.tag == "namespace-decl":
                    namespaces[child.attrib["name"]] = child

    for unit in units:
        join(merged, unit)
    return merged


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


def name_types(corpus):
    """Gives every type an id made from its own name. abidw's ids are hashes of a
    type's name, but two types of one name (the same qualified type described by
    two units, or declared in one and defined in another) get the hash plus 1, 2,
    ... in the order abidw meets them, which follows the whole library, what the
    interface never reaches included: an internal change renumbers the interface.
    Here a named type is named by its kind and qualified name, any other by its
    kind, attributes and parts, with the name of the type it refers to; types that
    still share a name are told apart by their text, and identical ones merged."""
    elements = {}  # id -> [(element, qualified name of its scope)]

    def collect(node, scope):
        for child in node:
            if "id" in child.attrib:
                elements.setdefault(child.attrib["id"], []).append((child, scope))
            inner = scope + "::" + child.attrib["name"] if child.tag in NAMED_SCOPES else scope
            collect(child, inner)

    for unit in corpus.findall("abi-instr"):
        collect(unit, "")

    names = {}

    def name_of(ident):
        if ident not in elements:
            return ident  # reached from outside what is kept; abidw's id then
        if ident not in names:
            element, scope = elements[ident][0]
            names[ident] = describe(element, scope)
        return names[ident]

    def describe(element, scope):
        attrib = element.attrib
        if "name" in attrib and element.tag != "subrange":
            return "%s %s::%s%s" % (element.tag, scope, attrib["name"],
                                    " (declared)" if "is-declaration-only" in attrib else "")
        parts = ["%s=%s" % (k, name_of(v) if k in REFERENCES else v)
                 for k, v in sorted(attrib.items()) if k != "id"]
        parts += ["(%s)" % describe(child, scope) for child in element]
        return "%s %s" % (element.tag, " ".join(parts))

    def digest(text):
        return hashlib.sha256(text.encode()).hexdigest()[:8]

    by_name = {}
    for ident in elements:
        by_name.setdefault(name_of(ident), []).append(ident)
    # First every id from the name alone; then, where types of one name differ,
    # from the name and the place of the type's text, written with those ids,
    # among theirs.
    first = {ident: digest(name) for name, idents in by_name.items() for ident in idents}
    texts = {}
    for ident in elements:
        copy = ET.fromstring(ET.tostring(elements[ident][0][0]))
        for node in copy.iter():
            for attribute in ("id",) + REFERENCES:
                if node.attrib.get(attribute) in first:
                    node.attrib[attribute] = first[node.attrib[attribute]]
        texts[ident] = text_of(copy)
    final, kinds = {}, set()
    for name, idents in by_name.items():
        distinct = sorted(set(texts[i] for i in idents))
        for ident in idents:
            suffix = "" if len(distinct) == 1 else " #%d" % distinct.index(texts[ident])
            final[ident] = digest(name + suffix)
            kinds.add(name + suffix)
    if len(set(final.values())) != len(kinds):
        sys.exit("abi_normalise.py: two types of different names have one digest")
    for node in corpus.iter():
        for attribute in ("id",) + REFERENCES:
            if node.attrib.get(attribute) in final:
                node.attrib[attribute] = final[node.attrib[attribute]]


def place(node):
    """Puts every element in the order given by itself alone, the innermost first,
    as an element's text is a key of its scope's order."""
    for child in node:
        place(child)
    if node.tag in SCOPES:
        # A type that two ids described once, twice in one scope: kept once.
        kept = []
        for child in sorted(node, key=scope_key):
            if not kept or text_of(kept[-1]) != text_of(child):
                kept.append(child)
        node[:] = kept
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
    name_types(corpus)
    for unit in corpus.findall("abi-instr"):
        place(unit)
    write(corpus, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
