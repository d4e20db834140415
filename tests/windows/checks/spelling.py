# SPDX-License-Identifier: BSL-1.0
"""Demangled names, in the manifest's spelling: the forms an entry's text may take
(the name and parameters alone, or with the return type in front, as the Linux
demangler prints function templates)."""
import re

import manifest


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
