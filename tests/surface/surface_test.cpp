// The export surface of the built library, read from its dynamic symbol table and
// held against the manifest: every exported symbol belongs to an entry, every entry
// of a required family is exported, with the right version and kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/elf.h"

namespace {

const char* const kVersion = "ZUBCPRT_1.0";

struct Symbol {
    std::string name;      // as the linker sees it
    std::string demangled; // folded: all vtable/typeinfo symbols of X read "vtable for X"
    bool function = false;
    bool unique = false;          // STB_GNU_UNIQUE
    bool default_version = false; // name@@VERSION rather than name@VERSION
    std::string version;
    unsigned long size = 0;
};

struct Library {
    std::vector<Symbol> exports;
    std::vector<std::string> local_symbols;
    unsigned pointer_size = 0;
    std::string soname;
};

// A class's vtable, typeinfo and typeinfo name form one entry of the surface.
std::string fold(std::string demangled) {
    for (const char* prefix : {"typeinfo name for ", "typeinfo for "})
        if (demangled.rfind(prefix, 0) == 0)
            return "vtable for " + demangled.substr(std::strlen(prefix));
    return demangled;
}

template <class C>
Library read_elf(const elf::image<C>& image) {
    using Sym = typename C::Sym;
    using Dyn = typename C::Dyn;
    Library lib;
    lib.pointer_size = sizeof(Sym{}.st_value);
    const auto* dynsym = image.find(SHT_DYNSYM);
    const auto* versym = image.find(SHT_GNU_versym);
    const auto* verdef = image.find(SHT_GNU_verdef);
    const auto* symtab = image.find(SHT_SYMTAB);
    const auto* dynamic = image.find(SHT_DYNAMIC);
    if (dynsym == nullptr || versym == nullptr || verdef == nullptr || symtab == nullptr ||
        dynamic == nullptr)
        return lib;

    // Version index -> name, from the version definitions.
    std::map<unsigned, std::string> versions;
    const char* dynstr = image.names(*dynsym);
    for (const char* p = image.contents(*verdef);;) {
        const auto* vd = reinterpret_cast<const Elf32_Verdef*>(p); // same layout in both classes
        const auto* aux = reinterpret_cast<const Elf32_Verdaux*>(p + vd->vd_aux);
        versions[vd->vd_ndx] = dynstr + aux->vda_name;
        if (vd->vd_next == 0)
            break;
        p += vd->vd_next;
    }

    for (const auto* d = image.template contents<Dyn>(*dynamic); d->d_tag != DT_NULL; ++d)
        if (d->d_tag == DT_SONAME)
            lib.soname = dynstr + d->d_un.d_val;

    const auto* syms = image.template contents<Sym>(*dynsym);
    const auto* vers = image.template contents<Elf32_Half>(*versym);
    const unsigned count = image.symbol_count(*dynsym);
    for (unsigned i = 1; i < count; ++i) {
        const Sym& s = syms[i];
        // The arm64 linker puts local section symbols (.init, .data) into the
        // table; they bind nothing in another module.
        if (s.st_shndx == SHN_UNDEF || (s.st_info >> 4) == STB_LOCAL)
            continue;
        Symbol out;
        out.name = dynstr + s.st_name;
        out.version = versions[vers[i] & 0x7FFF];
        if (s.st_shndx == SHN_ABS && out.name == out.version)
            continue; // the version node's own symbol
        out.default_version = (vers[i] & 0x8000) == 0;
        out.function = (s.st_info & 0xF) == STT_FUNC;
        out.unique = (s.st_info >> 4) == STB_GNU_UNIQUE;
        out.size = s.st_size;
        out.demangled = fold(elf::demangle(out.name));
        lib.exports.push_back(out);
    }

    const char* strtab = image.names(*symtab);
    const auto* locals = image.template contents<Sym>(*symtab);
    for (unsigned i = 1; i < image.symbol_count(*symtab); ++i)
        lib.local_symbols.push_back(strtab + locals[i].st_name);
    return lib;
}

Library read_library(const char* path) {
    return elf::read_file<Library>(path, [](const auto& image) { return read_elf(image); });
}

// The manifest: families of entries, each line "kind text [size=N] [win=NAME]" where kind is
// fn or data (C++ names, default version) or cfn or cdata (plain C names, bound
// only through an explicit version). A family given "@each" lines is expanded
// once per line with its $NAME substitutions.
struct Entry {
    std::string text;
    std::string kind;
    std::string family;
    bool required = true;
    long words = -1; // expected table size in pointers, when given
};

struct Family {
    std::string name;
    unsigned count = 0; // entries per instantiation
    bool required = true;
    std::vector<std::map<std::string, std::string>> each;
    std::vector<std::string> lines;
};

std::string substitute(std::string line, const std::map<std::string, std::string>& vars) {
    // Longer names first, so that $SS is not read as $S followed by S.
    std::vector<std::pair<std::string, std::string>> ordered(vars.begin(), vars.end());
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [name, value] : ordered)
        for (std::size_t at; (at = line.find("$" + name)) != std::string::npos;)
            line.replace(at, name.size() + 1, value);
    return line;
}

std::vector<Family> read_families(const char* path, std::vector<std::string>& errors) {
    std::ifstream in(path);
    std::vector<Family> families;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("@family ", 0) == 0) {
            // @family <name>: <count> [pending]
            Family f;
            const auto colon = line.rfind(':');
            f.name = line.substr(8, colon - 8);
            std::istringstream rest(line.substr(colon + 1));
            std::string status;
            rest >> f.count >> status;
            f.required = status != "pending";
            families.push_back(f);
        } else if (line.rfind("@each ", 0) == 0 && !families.empty()) {
            std::map<std::string, std::string> vars;
            std::istringstream items(line.substr(6));
            for (std::string item; std::getline(items, item, '|');) {
                const auto eq = item.find('=');
                vars[item.substr(0, eq)] = item.substr(eq + 1);
            }
            families.back().each.push_back(vars);
        } else if (!families.empty()) {
            families.back().lines.push_back(line);
        } else {
            errors.push_back("manifest line outside a family: " + line);
        }
    }
    return families;
}

std::vector<Entry> expand(const std::vector<Family>& families, std::vector<std::string>& errors) {
    std::vector<Entry> entries;
    for (const Family& f : families) {
        if (f.lines.size() != f.count)
            errors.push_back(f.name + ": " + std::to_string(f.lines.size()) +
                             " entries listed, the family has " + std::to_string(f.count));
        std::vector<std::map<std::string, std::string>> each = f.each;
        if (each.empty())
            each.emplace_back();
        for (const auto& vars : each)
            for (const std::string& raw : f.lines) {
                Entry e;
                e.family = f.name;
                e.required = f.required;
                std::string line = substitute(raw, vars);
                const auto win_at = line.find(" win="); // the Windows module's name
                if (win_at != std::string::npos)
                    line.erase(win_at);
                const auto size_at = line.rfind(" size=");
                if (size_at != std::string::npos) {
                    e.words = std::stol(line.substr(size_at + 6));
                    line.erase(size_at);
                }
                const auto space = line.find(' ');
                e.kind = line.substr(0, space);
                e.text = line.substr(space + 1);
                entries.push_back(e);
            }
    }
    return entries;
}

class Surface : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lib_ = new Library(read_library(ZUBCPRT_LIBRARY));
        errors_ = new std::vector<std::string>;
        entries_ =
            new std::vector<Entry>(expand(read_families(ZUBCPRT_MANIFEST, *errors_), *errors_));
    }
    static void TearDownTestSuite() {
        delete lib_;
        delete errors_;
        delete entries_;
    }
    static Library* lib_;
    static std::vector<std::string>* errors_;
    static std::vector<Entry>* entries_;
};
Library* Surface::lib_;
std::vector<std::string>* Surface::errors_;
std::vector<Entry>* Surface::entries_;

TEST_F(Surface, LibraryAndManifestAreReadable) {
    ASSERT_FALSE(lib_->exports.empty()) << "no dynamic symbols read from " << ZUBCPRT_LIBRARY;
    EXPECT_EQ(lib_->soname, "libzubcprt.so.1");
    for (const std::string& e : *errors_)
        ADD_FAILURE() << e;
}

TEST_F(Surface, TheWholeSurfaceHas414Entries) {
    unsigned functions = 0, data = 0;
    for (const Entry& e : *entries_)
        (e.kind == "fn" || e.kind == "cfn" ? functions : data) += 1;
    EXPECT_EQ(functions, 391u);
    EXPECT_EQ(data, 23u);
}

TEST_F(Surface, EverySymbolBelongsToAnEntryWithItsVersionAndKind) {
    std::map<std::string, const Entry*> by_text;
    for (const Entry& e : *entries_)
        by_text[e.text] = &e;
    for (const Symbol& s : lib_->exports) {
        const auto found = by_text.find(s.demangled);
        if (found == by_text.end()) {
            ADD_FAILURE() << "exported but in no entry: " << s.demangled << " (" << s.name << ")";
            continue;
        }
        const Entry& e = *found->second;
        EXPECT_EQ(s.version, kVersion) << s.demangled;
        const bool plain_c = e.kind[0] == 'c';
        EXPECT_EQ(s.default_version, !plain_c)
            << s.demangled << (plain_c ? " must be bound only as name@" : " must be name@@")
            << kVersion;
        const bool vtable_part = s.demangled.rfind("vtable for ", 0) == 0;
        if (!vtable_part) { // typeinfo names are objects even when folded into a table entry
            EXPECT_EQ(s.function, e.kind == "fn" || e.kind == "cfn") << s.demangled;
        }
        if (e.words >= 0 && s.name.rfind("_ZTV", 0) == 0) {
            EXPECT_EQ(s.size, e.words * lib_->pointer_size)
                << s.demangled << ": expected " << e.words << " pointers";
        }
    }
}

TEST_F(Surface, EveryEntryOfABuiltFamilyIsExported) {
    // A table entry needs the table itself: its typeinfo alone does not count.
    std::set<std::string> exported;
    for (const Symbol& s : lib_->exports)
        if (s.demangled.rfind("vtable for ", 0) != 0 || s.name.rfind("_ZTV", 0) == 0)
            exported.insert(s.demangled);
    for (const Entry& e : *entries_)
        if (e.required) {
            EXPECT_TRUE(exported.count(e.text)) << "missing (" << e.family << "): " << e.text;
        }
}

TEST_F(Surface, NoSymbolIsUniqueSoTheLibraryCanUnload) {
    // The loader marks a library that defines an STB_GNU_UNIQUE symbol as never to
    // be unloaded: dlclose would then leave it mapped and its exit list unrun.
    for (const Symbol& s : lib_->exports)
        EXPECT_FALSE(s.unique) << "unique binding: " << s.demangled << " (" << s.name << ")";
}

TEST_F(Surface, NothingIsInitialisedAtLoadTime) {
    // Every translation unit with a dynamic initialiser gets a _GLOBAL__sub_I_ function.
    ASSERT_FALSE(lib_->local_symbols.empty()) << "the library has no symbol table to check";
    for (const std::string& name : lib_->local_symbols)
        EXPECT_NE(name.rfind("_GLOBAL__sub_I_", 0), 0u) << "dynamic initialisation: " << name;
}

} // namespace
