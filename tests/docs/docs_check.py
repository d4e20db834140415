#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""Checks the manual: every relative link and anchor in the Markdown pages
resolves, and every entry of the export surface has an entry in the reference.

Pages: the Markdown files at the top of the source tree (README.md,
CONTRIBUTING.md, ...) and every one under docs/. A link is relative when it names
no scheme; it must name a file or folder inside the tree, and its anchor, if any,
a heading (or an <a id> / <a name>) of that Markdown page. Code spans and fenced
code blocks hold no links.

The surface is module/exports.txt as module/manifest.py reads it. An entry of the
reference is a heading or the first cell of a table row in docs/reference/; the
names it holds are those in its code spans. A member of a class needs its name in
an entry under a heading that names the class (or in an entry that names the
class itself); a constructor or destructor, the class named in an entry; a free
function or an object, its name in an entry; a virtual table, the entry
`vtable for X`.

Prints every fault and exits 1, or exits 0 quietly.

Usage: docs_check.py <source root>
"""
import importlib.util
import os
import re
import sys
import unicodedata

FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# [text](target "title") and reference definitions [label]: target
INLINE_LINK = re.compile(r"\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE_LINK = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+\"[^\"]*\")?\s*$")
HTML_ANCHOR = re.compile(r"<a\s+(?:id|name)=\"([^\"]+)\"", re.I)
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def slug(heading):
    """The anchor a heading gets: its text without markup, lower case, with
    everything but letters, digits, spaces, hyphens and underscores dropped and
    each space made a hyphen."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # links keep their text
    text = text.replace("`", "")
    text = re.sub(r"<[^>]+>", "", text)
    out = []
    for ch in text.lower():
        if ch in (" ", "-", "_") or unicodedata.category(ch)[0] in ("L", "N"):
            out.append("-" if ch == " " else ch)
    return "".join(out)


def lines_outside_fences(text):
    """(line number, line) outside fenced code blocks."""
    fenced = None
    for number, line in enumerate(text.splitlines(), 1):
        m = FENCE.match(line)
        if fenced is not None:
            if m and m.group(1) == fenced:
                fenced = None
            continue
        if m:
            fenced = m.group(1)
            continue
        yield number, line


def prose_lines(text):
    """(line number, line) outside fenced code blocks, code spans blanked out."""
    for number, line in lines_outside_fences(text):
        yield number, CODE_SPAN.sub(lambda s: " " * len(s.group(0)), line)


def anchors(text):
    seen, found = {}, set()
    for _, line in lines_outside_fences(text):
        h = HEADING.match(line)
        if h:
            base = slug(h.group(2))
            n = seen.get(base, 0)
            seen[base] = n + 1
            found.add(base if n == 0 else "%s-%d" % (base, n))
        found.update(HTML_ANCHOR.findall(line))
    return found


def links(text):
    for number, line in prose_lines(text):
        for target in INLINE_LINK.findall(line):
            yield number, target
        m = REFERENCE_LINK.match(line)
        if m:
            yield number, m.group(1)


def pages(root):
    found = [n for n in sorted(os.listdir(root))
             if n.endswith(".md") and os.path.isfile(os.path.join(root, n))]
    for where, dirs, names in os.walk(os.path.join(root, "docs")):
        dirs.sort()
        found += [os.path.relpath(os.path.join(where, n), root) for n in sorted(names)
                  if n.endswith(".md")]
    return found


def read(root, page):
    with open(os.path.join(root, page), encoding="utf-8") as f:
        return f.read()


def link_faults(root):
    faults, anchor_cache = [], {}

    def anchors_of(page):
        if page not in anchor_cache:
            anchor_cache[page] = anchors(read(root, page))
        return anchor_cache[page]

    top = os.path.realpath(root)
    for page in pages(root):
        for number, target in links(read(root, page)):
            if SCHEME.match(target) or target.startswith("//"):
                continue
            where = "%s:%d: %s" % (page, number, target)
            path, _, anchor = target.partition("#")
            if path:
                full = os.path.realpath(os.path.join(root, os.path.dirname(page), path))
                if os.path.commonpath([top, full]) != top:
                    faults.append(where + ": leaves the source tree")
                    continue
                if not os.path.exists(full):
                    faults.append(where + ": no such file")
                    continue
                linked = os.path.relpath(full, top)
            else:
                linked = page
            if anchor:
                if not linked.endswith(".md") or not os.path.isfile(os.path.join(root, linked)):
                    faults.append(where + ": an anchor into a page that is not Markdown")
                elif anchor not in anchors_of(linked):
                    faults.append(where + ": no heading %s in %s" % (anchor, linked))
    return faults


# ---- the reference against the surface ----------------------------------------

OPERATOR = re.compile(r"operator\s*(\[\]|\(\)|==|!=|<=|>=|\+=|\+|<|>|=)")
NAME = re.compile(r"~?[A-Za-z_]\w*")


def strip_templates(text):
    out, depth = [], 0
    for ch in text:
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def entry_key(entry):
    """(class or None, name) that the reference must hold for a manifest entry."""
    text = entry.text
    if text.startswith("vtable for "):
        return None, "vtable for " + text[len("vtable for "):].split("::")[-1]
    if entry.kind in ("cfn", "cdata"):
        return None, text
    op = OPERATOR.search(text)
    if op:
        head = strip_templates(text[:op.start()]).split()[-1] if text[:op.start()].strip() else ""
        scope = [p for p in head.split("::") if p and p not in ("zub", "std")]
        return (scope[0] if scope else None), "operator" + op.group(1)
    # The name is what stands before the parameter list; data has none.
    name = re.sub(r" const$", "", strip_templates(text))
    name = re.sub(r"\([^()]*\)$", "", name).replace("()", "").split()[-1]
    parts = [p for p in name.split("::") if p and p not in ("zub", "std")]
    member = parts[-1]
    scope = parts[0] if len(parts) > 1 else None
    if scope is not None and member in (scope, "~" + scope):
        return None, scope  # a constructor or destructor: the class itself
    return scope, member


def names_in(cell):
    found = set()
    for _, code in CODE_SPAN.findall(cell):
        code = code.replace("zub::", "").replace("std::", "")
        for m in re.finditer(r"vtable for (\w+)", code):
            found.add("vtable for " + m.group(1))
        for m in OPERATOR.finditer(code):
            found.add("operator" + m.group(1))
        found.update(NAME.findall(OPERATOR.sub(" ", code)))
    return found


def reference_entries(root):
    """(names of the entry, names of the headings above it and of the entry)."""
    entries = []
    folder = os.path.join(root, "docs", "reference")
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        if not name.endswith(".md"):
            continue
        heads = []  # (level, names)
        for _, line in lines_outside_fences(read(root, os.path.join("docs", "reference", name))):
            h = HEADING.match(line)
            if h:
                level = len(h.group(1))
                heads = [x for x in heads if x[0] < level] + [(level, names_in(h.group(2)))]
                own = heads[-1][1]
            elif line.lstrip().startswith("|") and not re.match(r"^\s*\|[\s|:-]*$", line):
                own = names_in(re.split(r"(?<!\\)\|", line.lstrip()[1:])[0])
            else:
                continue
            scope = set().union(own, *(n for _, n in heads))
            entries.append((own, scope))
    return entries


def load_manifest(root):
    path = os.path.join(root, "module", "manifest.py")
    spec = importlib.util.spec_from_file_location("zubcprt_manifest", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.read(os.path.join(root, "module", "exports.txt"))


def reference_faults(root):
    surface, errors = load_manifest(root)
    faults = ["module/exports.txt: " + e for e in errors]
    entries = reference_entries(root)
    missing = set()
    for e in surface:
        scope, name = entry_key(e)
        if not any(name in own and (scope is None or scope in within) for own, within in entries):
            missing.add((scope, name))
    for scope, name in sorted(missing, key=lambda k: (k[0] or "", k[1])):
        faults.append("docs/reference: no entry for %s" % (scope + "::" + name if scope else name))
    return faults


# ---- the rules themselves -----------------------------------------------------


def rule_faults():
    faults = []
    for heading, want in [("`basic_string`: every member", "basic_string-every-member"),
                          ("Sizes, positions & counts", "sizes-positions--counts"),
                          ("The [loader](x.md) über alles", "the-loader-über-alles"),
                          ("`_Xlen`, `_Xran`", "_xlen-_xran")]:
        if slug(heading) != want:
            faults.append("rules: slug(%r) is %r, not %r" % (heading, slug(heading), want))
    text = "# A\n# A\n`[x](nowhere.md)` [y](#a-1)\n```\n[z](gone.md)\n```\n[w]: other.md#b\n"
    if sorted(anchors(text)) != ["a", "a-1"]:
        faults.append("rules: repeated headings' anchors are %s" % sorted(anchors(text)))
    if [t for _, t in links(text)] != ["#a-1", "other.md#b"]:
        faults.append("rules: the links found are %s" % [t for _, t in links(text)])

    class Entry:
        def __init__(self, kind, text):
            self.kind, self.text = kind, text

    S = "zub::basic_string<char, zub::char_traits<char>, zub::allocator<char> >"
    for kind, text, want in [
            ("fn", S + "::replace(unsigned int, unsigned int, char const*, unsigned int)",
             ("basic_string", "replace")),
            ("fn", S + "::~basic_string()", (None, "basic_string")),
            ("fn", S + "::operator[](unsigned int) const", ("basic_string", "operator[]")),
            ("fn", "bool zub::operator< <char, zub::char_traits<char>, zub::allocator<char> >"
             "(" + S + " const&, char const*)", (None, "operator<")),
            ("fn", "bool zub::operator><char, zub::char_traits<char>, zub::allocator<char> >"
             "(char const*, " + S + " const&)", (None, "operator>")),
            ("data", S + "::_Nullstr()::_C", ("basic_string", "_C")),
            ("data", "vtable for zub::logic_error", (None, "vtable for logic_error")),
            ("fn", "zub::allocator<void>::operator=(zub::allocator<void> const&)",
             ("allocator", "operator=")),
            ("fn", "KTStream::KTStream(KTStream const&)", (None, "KTStream")),
            ("cfn", "iswalpha", (None, "iswalpha"))]:
        if entry_key(Entry(kind, text)) != want:
            faults.append("rules: %s is read as %s, not %s" % (text, entry_key(Entry(kind, text)),
                                                               want))
    return faults


def main(root):
    faults = rule_faults() + link_faults(root) + reference_faults(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
