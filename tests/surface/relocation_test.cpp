// The library's calls between its own exported functions are bound when it is
// linked, not through the dynamic symbol table: no PLT slot, GOT entry or stored
// function address of the built library names one of its own functions. Such a
// relocation would cost every internal call an indirect jump and let another
// module's definition of the name take the call over.
//
// Calls out to the C and C++ runtimes go through the PLT as they must, and the
// library's data objects (_pctype and the others) are read through their
// interposable symbols on purpose, so GOT entries for data are fine.
#include <cxxabi.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Relocation {
    std::string symbol;
    std::string kind;     // "PLT slot", "GOT entry", "stored address"
    bool defined = false; // by the library itself
    bool function = false;
};

std::string demangle(const std::string& name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0)
        return name;
    std::string result(text);
    std::free(text);
    return result;
}

struct Machine64 {
    using Ehdr = Elf64_Ehdr;
    using Shdr = Elf64_Shdr;
    using Sym = Elf64_Sym;
    using Rel = Elf64_Rel;
    using Rela = Elf64_Rela;
    static unsigned type(std::uint64_t info) { return ELF64_R_TYPE(info); }
    static unsigned symbol(std::uint64_t info) { return ELF64_R_SYM(info); }
    static constexpr unsigned kJumpSlot = R_X86_64_JUMP_SLOT;
    static constexpr unsigned kGlobDat = R_X86_64_GLOB_DAT;
    static constexpr unsigned kAddress = R_X86_64_64;
};

struct Machine32 {
    using Ehdr = Elf32_Ehdr;
    using Shdr = Elf32_Shdr;
    using Sym = Elf32_Sym;
    using Rel = Elf32_Rel;
    using Rela = Elf32_Rela;
    static unsigned type(std::uint32_t info) { return ELF32_R_TYPE(info); }
    static unsigned symbol(std::uint32_t info) { return ELF32_R_SYM(info); }
    static constexpr unsigned kJumpSlot = R_386_JMP_SLOT;
    static constexpr unsigned kGlobDat = R_386_GLOB_DAT;
    static constexpr unsigned kAddress = R_386_32;
};

// The dynamic relocations (.rela.dyn, .rela.plt or their .rel forms on i386) that
// bind through a symbol of the three kinds above.
template <class M>
std::vector<Relocation> read_relocations(const std::vector<char>& image) {
    std::vector<Relocation> out;
    const auto* eh = reinterpret_cast<const typename M::Ehdr*>(image.data());
    const auto* sections = reinterpret_cast<const typename M::Shdr*>(image.data() + eh->e_shoff);
    auto at = [&](const typename M::Shdr& s) { return image.data() + s.sh_offset; };

    for (unsigned i = 0; i < eh->e_shnum; ++i) {
        const auto& rs = sections[i];
        if (rs.sh_type != SHT_REL && rs.sh_type != SHT_RELA)
            continue;
        const auto& symtab = sections[rs.sh_link];
        if (symtab.sh_type != SHT_DYNSYM)
            continue;
        const auto* syms = reinterpret_cast<const typename M::Sym*>(at(symtab));
        const char* names = at(sections[symtab.sh_link]);
        const std::size_t entry =
            rs.sh_type == SHT_RELA ? sizeof(typename M::Rela) : sizeof(typename M::Rel);
        for (std::size_t off = 0; off + entry <= rs.sh_size; off += entry) {
            // r_offset and r_info lead both forms.
            const auto* r = reinterpret_cast<const typename M::Rel*>(at(rs) + off);
            const unsigned type = M::type(r->r_info);
            const unsigned index = M::symbol(r->r_info);
            if (index == 0 || (type != M::kJumpSlot && type != M::kGlobDat && type != M::kAddress))
                continue;
            const auto& s = syms[index];
            const unsigned kind = s.st_info & 0xF;
            Relocation rel;
            rel.symbol = names + s.st_name;
            rel.kind = type == M::kJumpSlot  ? "PLT slot"
                       : type == M::kGlobDat ? "GOT entry"
                                             : "stored address";
            rel.defined = s.st_shndx != SHN_UNDEF;
            rel.function = kind == STT_FUNC || kind == STT_GNU_IFUNC;
            out.push_back(rel);
        }
    }
    return out;
}

std::vector<Relocation> read_library(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.size() < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0)
        return {};
    if (image[EI_CLASS] == ELFCLASS64)
        return read_relocations<Machine64>(image);
    return read_relocations<Machine32>(image);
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
            ADD_FAILURE() << r.kind << " for the library's own " << demangle(r.symbol) << " ("
                          << r.symbol << ")";
        }
}

} // namespace
