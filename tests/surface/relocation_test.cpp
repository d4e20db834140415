// SPDX-License-Identifier: BSL-1.0
// The library's calls between its own exported functions are bound when it is
// linked, not through the dynamic symbol table: no PLT slot, GOT entry or stored
// function address of the built library names one of its own functions. Such a
// relocation would cost every internal call an indirect jump and let another
// module's definition of the name take the call over.
//
// Calls out to the C and C++ runtimes go through the PLT as they must, and the
// library's data objects (_pctype and the others) are read through their
// interposable symbols on purpose, so GOT entries for data are fine.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/elf.h"

namespace {

struct Relocation {
    std::string symbol;
    std::string kind;     // "PLT slot", "GOT entry", "stored address"
    bool defined = false; // by the library itself
    bool function = false;
};

// The dynamic relocations (.rela.dyn, .rela.plt or their .rel forms on i386) that
// bind through a symbol of the three kinds above.
template <class C>
std::vector<Relocation> read_relocations(const elf::image<C>& image) {
    std::vector<Relocation> out;
    for (unsigned i = 0; i < image.section_count(); ++i) {
        const auto& rs = image.section(i);
        if (rs.sh_type != SHT_REL && rs.sh_type != SHT_RELA)
            continue;
        const auto& symtab = image.section(rs.sh_link);
        if (symtab.sh_type != SHT_DYNSYM)
            continue;
        const auto* syms = image.template contents<typename C::Sym>(symtab);
        const char* names = image.names(symtab);
        const std::size_t entry =
            rs.sh_type == SHT_RELA ? sizeof(typename C::Rela) : sizeof(typename C::Rel);
        for (std::size_t off = 0; off + entry <= rs.sh_size; off += entry) {
            // r_offset and r_info lead both forms.
            const auto* r = reinterpret_cast<const typename C::Rel*>(image.contents(rs) + off);
            const unsigned type = C::type(r->r_info);
            const unsigned index = C::symbol(r->r_info);
            if (index == 0 || (type != C::kJumpSlot && type != C::kGlobDat && type != C::kAddress))
                continue;
            const auto& s = syms[index];
            const unsigned kind = s.st_info & 0xF;
            Relocation rel;
            rel.symbol = names + s.st_name;
            rel.kind = type == C::kJumpSlot  ? "PLT slot"
                       : type == C::kGlobDat ? "GOT entry"
                                             : "stored address";
            rel.defined = s.st_shndx != SHN_UNDEF;
            rel.function = kind == STT_FUNC || kind == STT_GNU_IFUNC;
            out.push_back(rel);
        }
    }
    return out;
}

std::vector<Relocation> read_library(const char* path) {
    return elf::read_file<std::vector<Relocation>>(
        path, [](const auto& image) { return read_relocations(image); });
}

TEST(Relocations, NoneBindsTheLibrarysOwnFunctionsThroughItsSymbolTable) {
    const std::vector<Relocation> relocations = read_library(ZUBCPRT_LIBRARY);

    // The reading itself works: the calls out to the runtimes are there.
    bool calls_out = false;
    for (const Relocation& r : relocations)
        calls_out |= r.kind == "PLT slot" && !r.defined;
    ASSERT_TRUE(calls_out) << "no PLT slot for a runtime function read from " << ZUBCPRT_LIBRARY;

    for (const Relocation& r : relocations)
        if (r.defined && r.function) {
            ADD_FAILURE() << r.kind << " for the library's own " << elf::demangle(r.symbol) << " ("
                          << r.symbol << ")";
        }
}

} // namespace
