# SPDX-License-Identifier: BSL-1.0
"""The module as the LLVM tools read it on the build machine: their reports,
parsed, and the image's sections and bytes. The tools come from the
environment: LLVM_READOBJ, LLVM_UNDNAME, LLVM_NM."""
import os
import re
import subprocess
import sys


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
