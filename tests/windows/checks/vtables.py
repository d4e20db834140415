# SPDX-License-Identifier: BSL-1.0
"""Every virtual table the module exports, slot by slot: its length is the
manifest's size less the Linux table's offset, type and second destructor
words."""
import re

from report import fail


def check(image, entries, exported, names):
    for e in entries:
        if not e.text.startswith("vtable for "):
            continue
        cls = e.text[len("vtable for "):].replace("zub::", "")
        rva = exported.get(e.win)
        if rva is None:
            continue  # reported by the exports check
        slots = slots_of(image, names, rva, e.size - 3)
        if slots[-1] is not None:
            fail("%s has more than %d slots" % (e.text, e.size - 3))
        if cls in ("KTInputStream", "KTOutputStream"):
            destructor_is_the_trap(image, e.text, rva)
        want = expected_slots(cls, e.size - 3)
        if slots[:-1] != want:
            fail("%s: slots %s, expected %s" % (e.text, slots[:-1], want))
        else:
            print("%s: %d slots, as expected" % (e.text.replace("zub::", "std::"), len(want)))


def slots_of(image, names, rva, count):
    """What the table's count slots lead to, and the word after them: a name for
    code, None for anything else."""
    slots = []
    for k in range(count + 1):
        target = image.word(rva + 4 * k)
        code = target >= image.base and image.executable(target - image.base)
        slots.append(slot_name(names.get(target, []), target) if code else None)
    return slots


def destructor_is_the_trap(image, table, rva):
    """The compiler makes an abstract class's deleting destructor a trap (ud2):
    only an object of that very class would reach it, and none exists. A
    concrete stream's table holds its own."""
    target = image.word(rva + 4 * 3)
    section = image.section_of(target - image.base)
    at = section["raw"] + target - image.base - section["rva"]
    if image.bytes[at:at + 2] != b"\x0f\x0b":
        fail("%s: the deleting destructor's slot holds %s, not the trap"
             % (table, image.bytes[at:at + 2].hex()))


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
