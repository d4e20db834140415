#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""The functions of the public headers that carry ZUBCPRT_INLINE_ABI, each with a
digest of its source text, against the committed list of them.

    inline_abi.py list  HEADERS
    inline_abi.py check HEADERS LIBRARY LIST
    inline_abi.py write HEADERS LIBRARY LIST [--force]

HEADERS is the directory of the public headers as clients include them (the
build tree's include/zubcprt), LIBRARY the built libzubcprt.so.1, whose SONAME
the list records, LIST module/abi/inline_abi.txt.

Such a body is compiled into every client, so a client built against one body
runs against a library built with another: a changed or removed body needs a new
SONAME. `check` fails when one changed while the SONAME stayed, and when the list
is not the headers' (a new marked function, a new SONAME); `write` writes the
list, and refuses a changed body under the old SONAME unless given --force.

The digest covers the tokens from the mark to the end of the body (or of the
declaration, for a mark without one), so comments and layout do not count. A
function is named by its enclosing namespaces and classes and its declaration;
one so named in several places (branches of an #if) is digested as one.
"""
import hashlib
import os
import re
import subprocess
import sys

MARK = "ZUBCPRT_INLINE_ABI"

TOKEN = re.compile(r"""
    (?P<space>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<directive>^[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<number>\.?\d(?:[eEpP][+-]|[\w.'])*)
  | (?P<word>[A-Za-z_]\w*)
  | (?P<punct>::|->\*?|\.\*|\+\+|--|<<=|>>=|<<|>>|<=>|[-+*/%&|^!=<>]=|&&|\|\||\.\.\.|.)
""", re.S | re.M | re.X)


def tokens(text):
    out = []
    for m in TOKEN.finditer(text):
        if m.lastgroup not in ("space", "comment"):
            out.append(m.group(0).strip() if m.lastgroup == "directive" else m.group(0))
    return out


def is_directive(token):
    return token.startswith("#")


def matching(toks, at, opening, closing):
    """The index just past the group that opens at toks[at]."""
    depth = 0
    for i in range(at, len(toks)):
        depth += toks[i] == opening
        depth -= toks[i] == closing
        if opening == "<" and toks[i] == ">>":
            depth -= 2  # two template argument lists close at once
        if depth <= 0:
            return i + 1
    raise ValueError("unbalanced %s at token %d" % (opening, at))


def declaration_end(toks, at):
    """Where the marked declaration that starts at toks[at] ends: (index where its
    declarator ends, at the body or the member initialisers, index past its end)."""
    parens, initialisers = 0, None
    i = at
    while i < len(toks):
        t = toks[i]
        if t in "([":
            parens += 1
        elif t in ")]":
            parens -= 1
        elif parens == 0 and t == ":" and i > at and toks[i - 1] == ")":
            initialisers = i  # a constructor's member initialisers follow
        elif parens == 0 and t == ";":
            return i, i + 1
        elif parens == 0 and t == "{":
            if initialisers is not None and (re.match(r"\w", toks[i - 1]) or toks[i - 1] == ">"):
                i = matching(toks, i, "{", "}")  # a member initialised with braces
                continue
            return (i if initialisers is None else initialisers), matching(toks, i, "{", "}")
        i += 1
    raise ValueError("a marked declaration without an end")


def pretty(toks):
    text = ""
    for t in toks:
        if text and not (t in ("(", ")", ",", ";", "[", "]", ">", "::", "*", "&", "&&") or text[-1] in "(<[~"
                         or text.endswith("::") or (t == "<" and re.match(r"\w", text[-1]))):
            text += " "
        text += t
    return text


def scope_opened(head):
    """What a brace opens, from the tokens since the previous statement: the name of
    a namespace or class (kept in the scope), or None."""
    head = [t for t in head if not is_directive(t)]
    while head[:2] == ["template", "<"]:
        head = head[matching(head, 1, "<", ">"):]
    if "namespace" in head:
        at = head.index("namespace")
        return head[at + 1] if at + 1 < len(head) else "(anonymous)"
    if head and head[0] in ("class", "struct", "union"):
        name = head[1:]
        for i, t in enumerate(name):
            if t == ":":
                name = name[:i]
                break
        name = [t for t in name if t != "final"]
        depth, last = 0, None
        for i, t in enumerate(name):
            depth += t == "<"
            depth -= 2 if t == ">>" else t == ">"
            if depth == 0 and re.match(r"[A-Za-z_]", t):
                last = i
        return pretty(name[last:]) if last is not None else "(anonymous)"
    return None


def marked(text):
    """(scope, declaration, tokens) for every marked function of a header."""
    toks = tokens(text)
    found, scope, head, i = [], [], [], 0
    while i < len(toks):
        t = toks[i]
        if t == MARK:
            declarator, end = declaration_end(toks, i + 1)
            declaration = toks[i + 1:declarator]
            found.append(("::".join(s for s in scope if s), pretty(declaration), toks[i:end]))
            i, head = end, []
            continue
        if t == "{":
            scope.append(scope_opened(head))
            head = []
        elif t == "}":
            if scope:
                scope.pop()
            head = []
        elif t == ";":
            head = []
        else:
            head.append(t)
        i += 1
    return found


def listing(headers):
    """(scope, declaration) -> digest over the public headers below the directory."""
    texts = {}
    for where, _, names in sorted(os.walk(headers)):
        for name in sorted(names):
            if not name.endswith(".h"):
                continue
            with open(os.path.join(where, name), encoding="utf-8") as f:
                for scope, declaration, toks in marked(f.read()):
                    texts.setdefault((scope, declaration), []).append(" ".join(toks))
    return {key: hashlib.sha256("\n".join(parts).encode()).hexdigest()[:16]
            for key, parts in texts.items()}


def read_list(path):
    soname, entries = None, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("soname "):
                soname = line[len("soname "):]
                continue
            digest, scope, declaration = line.split("\t")
            entries[(scope, declaration)] = digest
    return soname, entries


def format_list(soname, entries):
    out = ["# SPDX-License-Identifier: BSL-1.0",
           "# The functions of the public headers marked ZUBCPRT_INLINE_ABI, whose bodies",
           "# clients compile in: digest, scope, declaration. Written by",
           "# tests/abi/inline_abi.py (scripts/abi-baseline runs it), checked by abi_inline_tests.",
           "soname " + soname]
    for (scope, declaration), digest in sorted(entries.items()):
        out.append("%s\t%s\t%s" % (digest, scope, declaration))
    return "\n".join(out) + "\n"


def name(key):
    scope, declaration = key
    return "%s: %s" % (scope, declaration) if scope else declaration


def compare(listed_soname, listed, soname, current):
    """(changed or removed, added, messages): the first two as names."""
    changed = sorted(name(k) for k in listed if current.get(k) != listed[k])
    added = sorted(name(k) for k in current if k not in listed)
    messages = []
    if listed_soname == soname and changed:
        messages.append("A changed inline body needs a new SONAME (and a new module name on "
                        "Windows): clients built against the old body run against this "
                        "library. Changed or no longer marked under %s:" % soname)
        messages += ["  " + n for n in changed]
    elif listed_soname != soname:
        messages.append("The list was written for %s, the library is %s: write it again."
                        % (listed_soname, soname))
    if added:
        messages.append("Marked but not listed (a new inline body needs no new SONAME), "
                        "write the list again:")
        messages += ["  " + n for n in added]
    return changed, added, messages


def soname_of(library):
    out = subprocess.run(["readelf", "-d", library], capture_output=True, text=True,
                         check=True).stdout
    m = re.search(r"\(SONAME\).*\[(.*)\]", out)
    if not m:
        sys.exit("%s has no SONAME" % library)
    return m.group(1)


def main(argv):
    if len(argv) == 3 and argv[1] == "list":
        for key, digest in sorted(listing(argv[2]).items()):
            print("%s\t%s\t%s" % (digest, *key))
        return 0
    if len(argv) not in (5, 6) or argv[1] not in ("check", "write") or \
            (len(argv) == 6 and (argv[1], argv[5]) != ("write", "--force")):
        sys.stderr.write(__doc__)
        return 2
    command, headers, library, path = argv[1:5]
    soname, current = soname_of(library), listing(headers)
    listed_soname, listed = read_list(path) if os.path.exists(path) else (soname, {})
    changed, added, messages = compare(listed_soname, listed, soname, current)
    needs_soname = bool(changed) and listed_soname == soname
    write_again = "%s the list with: python3 tests/abi/inline_abi.py write %s %s %s" % (
        "Raise the SONAME, then write" if needs_soname else "Write", headers, library, path)
    if command == "check":
        if not messages:
            print("%d marked functions, as listed for %s" % (len(current), soname))
            return 0
        print("\n".join(messages))
        print(write_again)
        return 1
    if needs_soname and len(argv) == 5:
        print("\n".join(messages[:len(changed) + 1]))
        print("Not written: raise the SONAME first.")
        return 1
    with open(path, "w", encoding="utf-8") as f:
        f.write(format_list(soname, current))
    print("wrote %s (%d marked functions, %s)" % (path, len(current), soname))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
