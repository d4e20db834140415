// SPDX-License-Identifier: BSL-1.0
// For tests that read the built library's file: its bytes as an ELF image of
// either class, with its section table and symbol tables.
#ifndef ZUBCPRT_TESTS_SUPPORT_ELF_H
#define ZUBCPRT_TESTS_SUPPORT_ELF_H

#include <cxxabi.h>
#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace elf {

// An image's class and machine: the layouts of its records and the types of its
// relocations that bind a PLT slot, a GOT entry and a stored address.
struct class64 {
    using Ehdr = Elf64_Ehdr;
    using Shdr = Elf64_Shdr;
    using Sym = Elf64_Sym;
    using Dyn = Elf64_Dyn;
    using Rel = Elf64_Rel;
    using Rela = Elf64_Rela;
    static unsigned type(std::uint64_t info) { return ELF64_R_TYPE(info); }
    static unsigned symbol(std::uint64_t info) { return ELF64_R_SYM(info); }
    static constexpr unsigned kJumpSlot = R_X86_64_JUMP_SLOT;
    static constexpr unsigned kGlobDat = R_X86_64_GLOB_DAT;
    static constexpr unsigned kAddress = R_X86_64_64;
};

struct aarch64 : class64 {
    static constexpr unsigned kJumpSlot = R_AARCH64_JUMP_SLOT;
    static constexpr unsigned kGlobDat = R_AARCH64_GLOB_DAT;
    static constexpr unsigned kAddress = R_AARCH64_ABS64;
};

struct class32 {
    using Ehdr = Elf32_Ehdr;
    using Shdr = Elf32_Shdr;
    using Sym = Elf32_Sym;
    using Dyn = Elf32_Dyn;
    using Rel = Elf32_Rel;
    using Rela = Elf32_Rela;
    static unsigned type(std::uint32_t info) { return ELF32_R_TYPE(info); }
    static unsigned symbol(std::uint32_t info) { return ELF32_R_SYM(info); }
    static constexpr unsigned kJumpSlot = R_386_JMP_SLOT;
    static constexpr unsigned kGlobDat = R_386_GLOB_DAT;
    static constexpr unsigned kAddress = R_386_32;
};

// A view of a file's bytes, which must outlive it.
template <class C>
class image {
public:
    using Shdr = typename C::Shdr;
    using Sym = typename C::Sym;

    explicit image(const std::vector<char>& bytes) : bytes_(bytes) {}

    unsigned section_count() const { return header().e_shnum; }
    const Shdr& section(unsigned index) const {
        return reinterpret_cast<const Shdr*>(bytes_.data() + header().e_shoff)[index];
    }
    // The first section of the type, or null.
    const Shdr* find(unsigned type) const {
        for (unsigned i = 0; i < section_count(); ++i)
            if (section(i).sh_type == type)
                return &section(i);
        return nullptr;
    }

    template <class T = char>
    const T* contents(const Shdr& section) const {
        return reinterpret_cast<const T*>(bytes_.data() + section.sh_offset);
    }
    // A symbol table's names are in the string table it links to.
    const char* names(const Shdr& symbols) const { return contents(section(symbols.sh_link)); }
    unsigned symbol_count(const Shdr& symbols) const { return symbols.sh_size / sizeof(Sym); }

private:
    const typename C::Ehdr& header() const {
        return *reinterpret_cast<const typename C::Ehdr*>(bytes_.data());
    }

    const std::vector<char>& bytes_;
};

// Reads the file at path and gives read its image of the file's class; R() when
// the file is not an ELF image.
template <class R, class Read>
R read_file(const char* path, Read read) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    if (bytes.size() < EI_NIDENT || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0)
        return R();
    if (bytes[EI_CLASS] == ELFCLASS64) {
        Elf64_Half machine = 0;
        std::memcpy(&machine, bytes.data() + offsetof(Elf64_Ehdr, e_machine), sizeof machine);
        if (machine == EM_AARCH64)
            return read(image<aarch64>(bytes));
        return read(image<class64>(bytes));
    }
    return read(image<class32>(bytes));
}

inline std::string demangle(const std::string& name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0)
        return name;
    std::string result(text);
    std::free(text);
    return result;
}

} // namespace elf

#endif
