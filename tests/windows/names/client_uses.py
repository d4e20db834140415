#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""Writes a client source that uses every function and static datum of the
export surface through the public headers, as a client module of ZUBCPRT.dll
does: compiled with clang-cl, its object's imports are the names the compiler
gives those declarations.

    client_uses.py MANIFEST OUTPUT

Entries whose names the compiler makes itself (virtual tables, literals, the
local static _C, the default constructor closures) are left to names_probe.cpp.
The members of the strings and traits are used in explicit instantiations,
where the names of private members may be written; constructors, destructors
and the members of the other classes are called from a class derived for the
purpose.
"""
import re
import sys

import manifest

HEAD = """// Made by client_uses.py from the export manifest: a use of each entry.
#include <zubcprt.h>

inline void* operator new(unsigned int, void* where) noexcept { return where; }

namespace uses {

// The member function of the given parameters, const or not, or the static one.
template <class... A>
struct mut {
    template <class R, class C>
    static constexpr auto of(R (C::*member)(A...)) { return member; }
    template <class R>
    static constexpr auto of(R (*function)(A...)) { return function; }
};
template <class... A>
struct con {
    template <class R, class C>
    static constexpr auto of(R (C::*member)(A...) const) { return member; }
};

// Instantiated explicitly, it refers to what P names.
template <class T, T P>
struct take {
    static T value();
};
template <class T, T P>
T take<T, P>::value() { return P; }

} // namespace uses

using uses::con;
using uses::mut;
using uses::take;
"""


def split_top(text, sep=","):
    parts, part, depth = [], "", 0
    for ch in text:
        depth += ch in "<("
        depth -= ch in ">)"
        if ch == sep and depth == 0:
            parts.append(part.strip())
            part = ""
        else:
            part += ch
    if part.strip():
        parts.append(part.strip())
    return parts


def use(index, e):
    line = build_use(index, e)
    return re.sub(r"operator#(\d+)#", lambda m: OPERATORS[int(m.group(1))], line) if line else None


OPERATORS = []


def build_use(index, e):
    text = e.text.replace("zub::", "std::")
    if e.kind == "cfn":  # C names, declared in the library's namespace
        return "template struct uses::take<decltype(&std::%s), &std::%s>;" % (text, text)
    if e.kind == "cdata":
        return "template struct uses::take<decltype(&std::%s), &std::%s>;" % (text, text)
    if e.kind == "data":
        if "::" not in text or text.startswith("vtable for ") or "()::" in text:
            return None  # made by the compiler: names_probe.cpp
        if text.startswith("std::_"):
            return None  # a message literal
        return "template struct uses::take<decltype(&%s), &%s>;" % (text, text)
    if e.kind != "fn" or "_Default_construct" in text:
        return None
    # Operator names hide their brackets while the text is taken apart.
    def hide(m):
        # "operator< <" keeps its space, so that the brackets stay apart.
        OPERATORS.append(m.group(0).strip() + " ")
        return "operator#%d#" % (len(OPERATORS) - 1)

    text = re.sub(r"operator(\(\)|\[\]|>=|<=|==|!=|\+=|<|>|\+|=) ?", hide, text)
    const = text.endswith(" const")
    if const:
        text = text[: -len(" const")]
    open_at = text.index("(")
    # A function template has its return type in front, outside any brackets.
    depth, space = 0, -1
    for i, ch in enumerate(text[:open_at]):
        depth += ch == "<"
        depth -= ch == ">"
        if ch == " " and depth == 0:
            space = i
    result, name = "", text[:open_at]
    if space >= 0:
        result, name = name[:space], name[space + 1:]
    params = split_top(text[open_at + 1: text.rindex(")")])
    scope, member = manifest.last_component(name)
    cls = manifest.last_component(scope)[1].split("<")[0]
    if scope in ("", "std") or result:
        kind = "%s (*)(%s)" % (result or "void", ", ".join(params))
        return "template struct uses::take<%s, &%s>;" % (kind, name)
    if member == cls or member == "~" + cls:
        derived = "derived_%d" % index
        if member == cls:
            named = ", ".join("%s a%d" % (p, k) for k, p in enumerate(params))
            args = ", ".join("a%d" % k for k in range(len(params)))
            return ("struct %s : %s { %s(%s); };\n%s::%s(%s) : %s(%s) {}"
                    % (derived, scope, derived, named, derived, derived, named, scope, args))
        return "struct %s : %s { ~%s(); };\n%s::~%s() {}" % (derived, scope, derived, derived, derived)
    if not scope.startswith(("std::basic_string<", "std::char_traits<")):
        # The classes with virtual members: the address of a virtual member is a
        # thunk of the caller's own, so the member is called, without dispatch,
        # from a class derived for the purpose (which may call protected members).
        derived = "derived_%d" % index
        named = ", ".join("%s a%d" % (p, k) for k, p in enumerate(params))
        args = ", ".join("a%d" % k for k in range(len(params)))
        qualifier = " const" if const else ""
        return ("struct %s : %s { void call(%s)%s; };\nvoid %s::call(%s)%s { %s::%s(%s); }"
                % (derived, scope, named, qualifier, derived, named, qualifier, scope, member,
                   args))
    picker = "con" if const else "mut"
    return ("template struct uses::take<decltype(%s<%s>::of(&%s)), &%s>;"
            % (picker, ", ".join(params), name, name))


def main(argv):
    entries, errors = manifest.read(argv[1])
    if errors:
        sys.exit("\n".join(errors))
    with open(argv[2], "w", encoding="utf-8") as out:
        out.write("// SPDX-License-Identifier: BSL-1.0\n" + HEAD)
        for i, e in enumerate(entries):
            line = use(i, e)
            if line:
                out.write("\n// %s\n%s\n" % (e.text, line))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
