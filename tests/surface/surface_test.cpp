// SPDX-License-Identifier: BSL-1.0
// The export surface of the built library, read from its dynamic symbol table and
// held against the manifest: every exported symbol belongs to an entry, every entry
// of a required family is exported, with the right version and kind.
#include <gtest/gtest.h>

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

// The manifest's entries as module/manifest.py lists them, one a line: family,
// required (1 or 0), kind, table size in pointers (0 when not given) and the
// demangled text, separated by tabs. Kinds: fn or data (C++ names, default
// version), cfn or cdata (plain C names, bound only through an explicit version).
struct Entry {
    std::string text;
    std::string kind;
    std::string family;
    bool required = true;
    long words = -1; // expected table size in pointers, when given
};

std::vector<Entry> read_entries(const char* path, std::vector<std::string>& errors) {
    std::ifstream in(path);
    if (!in)
        errors.push_back(std::string("cannot read ") + path);
    std::vector<Entry> entries;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream items(line);
        for (std::string item; std::getline(items, item, '\t');)
            fields.push_back(item);
        if (fields.size() != 5) {
            errors.push_back("not an entry: " + line);
            continue;
        }
        Entry e;
        e.family = fields[0];
        e.required = fields[1] == "1";
        e.kind = fields[2];
        const long size = std::stol(fields[3]);
        e.words = size > 0 ? size : -1;
        e.text = fields[4];
        entries.push_back(e);
    }
    return entries;
}

// The symbol names a committed list gives, with whether each is the default version.
using Listed = std::map<std::string, bool>;

// The Debian name of the architecture built for, as the symbols file's arch tags
// write it.
#if defined(__aarch64__)
const char* const kDebianArch = "arm64";
#elif defined(__x86_64__)
const char* const kDebianArch = "amd64";
#elif defined(__i386__)
const char* const kDebianArch = "i386";
#else
#error "no Debian architecture name for this target"
#endif

// Whether a symbol line's tags, "(arch=a b)" or "(arch=!a !b)", take it in on this
// architecture. Only arch tags are written in the list; any other is an error.
bool tags_apply(const std::string& tags, std::vector<std::string>& errors) {
    const std::string arch = "arch=";
    if (tags.rfind(arch, 0) != 0 || tags.find('|') != std::string::npos) {
        errors.push_back("a tag other than arch=: (" + tags + ")");
        return true;
    }
    std::istringstream names(tags.substr(arch.size()));
    bool negated = false, listed = false;
    for (std::string name; names >> name;) {
        negated = name[0] == '!';
        listed = listed || name.substr(negated ? 1 : 0) == kDebianArch;
    }
    return negated != listed;
}

// The package's symbols file: " name@VERSION minimal-version" lines (the versions
// are kept by hand), each perhaps after its tags; the version node's own symbol is
// left out.
Listed read_symbols_file(const char* path, std::vector<std::string>& errors) {
    std::ifstream in(path);
    if (!in)
        errors.push_back(std::string("cannot read ") + path);
    Listed listed;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] != ' ')
            continue; // the header and its fields
        if (line.rfind(" (", 0) == 0) {
            const auto close = line.find(')');
            if (close == std::string::npos) {
                errors.push_back("unclosed tags: " + line);
                continue;
            }
            const bool here = tags_apply(line.substr(2, close - 2), errors);
            line = " " + line.substr(close + 1);
            if (!here)
                continue;
        }
        std::istringstream words(line);
        std::string symbol, minimal;
        words >> symbol >> minimal;
        const auto at = symbol.find('@');
        if (at == std::string::npos || symbol.substr(at + 1) != kVersion || minimal.empty()) {
            errors.push_back("not a symbol line of " + std::string(kVersion) + ": " + line);
            continue;
        }
        if (symbol.substr(0, at) != kVersion)
            listed[symbol.substr(0, at)] = true; // the file does not tell @ from @@
    }
    return listed;
}

// The ABI baseline's symbol tables: <elf-symbol name='...' ... is-default-version='yes'.
Listed read_abi_baseline(const char* path, std::vector<std::string>& errors) {
    std::ifstream in(path);
    if (!in)
        errors.push_back(std::string("cannot read ") + path);
    Listed listed;
    const std::string open = "<elf-symbol name='";
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(open);
        if (at == std::string::npos)
            continue;
        const auto from = at + open.size();
        const std::string name = line.substr(from, line.find('\'', from) - from);
        listed[name] = line.find("is-default-version='yes'") != std::string::npos;
    }
    return listed;
}

class Surface : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lib_ = new Library(read_library(ZUBCPRT_LIBRARY));
        errors_ = new std::vector<std::string>;
        entries_ = new std::vector<Entry>(read_entries(ZUBCPRT_SURFACE_LIST, *errors_));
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

// The manifest's reader holds its entries to the totals it gives (its @surface
// line); the library exports exactly as many functions and data objects. A
// constructor's or destructor's variants, and a class's table, typeinfo and
// typeinfo name, are one entry each.
TEST_F(Surface, TheWholeSurfaceHasTheManifestsTotals) {
    unsigned functions = 0, data = 0;
    for (const Entry& e : *entries_)
        (e.kind == "fn" || e.kind == "cfn" ? functions : data) += 1;
    std::set<std::string> exported_functions, exported_data;
    for (const Symbol& s : lib_->exports) {
        const bool table_part = s.demangled.rfind("vtable for ", 0) == 0;
        (s.function && !table_part ? exported_functions : exported_data).insert(s.demangled);
    }
    EXPECT_EQ(exported_functions.size(), functions);
    EXPECT_EQ(exported_data.size(), data);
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

TEST_F(Surface, TheCommittedListsNameExactlyTheExportedSymbols) {
    // What the manifest cannot give: the package's minimal versions and the ABI
    // baseline's types. Both must name the very symbols the library exports.
    struct List {
        const char* path;
        Listed (*read)(const char*, std::vector<std::string>&);
        bool tells_default_version;
    };
    const List lists[] = {{ZUBCPRT_SYMBOLS_FILE, read_symbols_file, false},
                          {ZUBCPRT_ABI_BASELINE, read_abi_baseline, true}};
    for (const List& list : lists) {
        SCOPED_TRACE(list.path);
        std::vector<std::string> errors;
        Listed listed = list.read(list.path, errors);
        for (const std::string& e : errors)
            ADD_FAILURE() << e;
        for (const Symbol& s : lib_->exports) {
            const auto found = listed.find(s.name);
            if (found == listed.end()) {
                ADD_FAILURE() << "exported but not listed: " << s.name;
                continue;
            }
            if (list.tells_default_version) {
                EXPECT_EQ(found->second, s.default_version) << s.name;
            }
            listed.erase(found);
        }
        for (const auto& [name, default_version] : listed)
            ADD_FAILURE() << "listed but not exported: " << name;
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
