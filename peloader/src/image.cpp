// SPDX-License-Identifier: BSL-1.0
#include "image.h"

#include "stand_ins.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace pel {

namespace {

// Modules join this list only once they are mapped, relocated, bound and protected, so a lookup
// that walks it never meets a half-built one. A module is appended after its imports are bound,
// which puts its dependencies ahead of it.
std::vector<module*> load_order;

// Modules whose mapping is done but whose imports are still being bound: an
// import cycle finds them here instead of loading them twice.
std::vector<module*> in_progress;

// "mods/a.dll" gives "a.dll"; a path without a slash is already the name.
std::string file_name_of(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A bare "a.dll" gives ".", so the modules it imports are looked for in the current directory.
std::string directory_of(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Appends to `bytes`, so the caller passes an empty vector. False means that the file could not be
// opened; an empty file still gives true and is turned away by map().
bool read_file(const std::string& path, std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    unsigned char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
    return true;
}

// One module's loading steps, with the error text they share. It only borrows both references, so
// it must not outlive the module or the string.
struct loader {
    module& m;
    std::string& error;

    // Adds one line and does not stop anything: the caller decides whether to return false or to
    // go on and collect more problems.
    void fail(const std::string& what) { error += m.name + ": " + what + "\n"; }

    template <class T>
    T* at(unsigned int rva, unsigned int bytes = sizeof(T)) {
        // Compares by subtraction because rva + bytes could wrap around. With a size of 0x5000,
        // four bytes at 0x4FFE are refused, since only two remain.
        if (rva > m.size || bytes > m.size - rva)
            return nullptr;
        return reinterpret_cast<T*>(m.base + rva);
    }

    const char* string_at(unsigned int rva) {
        const char* s = at<const char>(rva, 1);
        // The terminator must lie inside the image too, or a reader of the string would run past
        // the mapping. The check through at() comes first and ensures that at least one byte is
        // left to search.
        if (s == nullptr || std::memchr(s, 0, m.size - rva) == nullptr)
            return nullptr;
        return s;
    }

    // An index beyond the count that the header declares gives an empty directory, so callers need
    // only test Size. It reads m.nt, which map() must have set.
    const pe::data_directory& directory(unsigned int index) {
        static const pe::data_directory none{};
        const auto& opt = m.nt->OptionalHeader;
        return index < opt.NumberOfRvaAndSizes ? opt.DataDirectory[index] : none;
    }

    // Checks the headers, reserves SizeOfImage bytes and lays headers and sections out at their
    // RVAs. The steps that follow work on the mapped image and no longer need the file bytes.
    bool map(const std::vector<unsigned char>& file) {
        auto dos = reinterpret_cast<const pe::dos_header*>(file.data());
        // The size test must come first: e_magic may only be read once the buffer is known to hold
        // a whole DOS header.
        if (file.size() < sizeof(pe::dos_header) || dos->e_magic != pe::dos_magic) {
            fail("not a PE image (no MZ header)");
            return false;
        }
        auto nt_offset = static_cast<std::size_t>(dos->e_lfanew);
        // e_lfanew is signed; a negative value would turn into a huge offset and could wrap in the
        // sum, so it is refused on its own.
        if (dos->e_lfanew < 0 || nt_offset + sizeof(pe::nt_headers32) > file.size()) {
            fail("truncated headers");
            return false;
        }
        auto nt = reinterpret_cast<const pe::nt_headers32*>(file.data() + nt_offset);
        if (nt->Signature != pe::nt_signature || nt->FileHeader.Machine != pe::machine_i386 ||
            nt->OptionalHeader.Magic != pe::optional_magic_pe32) {
            fail("not a PE32 image for i386");
            return false;
        }
        const auto& opt = nt->OptionalHeader;
        // The headers are copied as one block, so they have to fit both the file they come from
        // and the mapping they go to.
        if (opt.SizeOfHeaders > file.size() || opt.SizeOfHeaders > opt.SizeOfImage) {
            fail("bad header size");
            return false;
        }
        // Anonymous memory starts out as zeros, which is what the parts of a section without file
        // data must read as. It stays writable while relocation and import binding patch it;
        // protect() narrows it afterwards.
        void* where = mmap(nullptr, opt.SizeOfImage, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (where == MAP_FAILED) {
            fail("cannot reserve " + std::to_string(opt.SizeOfImage) + " bytes");
            return false;
        }
        if (reinterpret_cast<std::uintptr_t>(where) == opt.ImageBase) {
            // Relocation must always be exercised, so the preferred base is refused.
            void* other = mmap(nullptr, opt.SizeOfImage, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            munmap(where, opt.SizeOfImage);
            where = other;
        }
        // Base and size are set before the section loop because at() checks against them.
        m.base = static_cast<unsigned char*>(where);
        m.size = opt.SizeOfImage;
        m.preferred_base = opt.ImageBase;
        std::memcpy(m.base, file.data(), opt.SizeOfHeaders);
        // Points into the mapped copy, because the file buffer is gone once load_recursive returns
        // while the module keeps using its headers.
        m.nt = reinterpret_cast<const pe::nt_headers32*>(m.base + nt_offset);
        m.is_dll = (nt->FileHeader.Characteristics & pe::file_dll) != 0;

        auto sections = sections_of(m.nt);
        for (unsigned int i = 0; i < m.nt->FileHeader.NumberOfSections; ++i) {
            const auto& s = sections[i];
            // Raw data is padded to the file alignment, so the smaller size counts: 0x200 raw
            // bytes for a virtual size of 0x123 copy only 0x123. A virtual size of 0 means that
            // the raw size applies.
            unsigned int raw =
                std::min(s.SizeOfRawData, s.VirtualSize != 0 ? s.VirtualSize : s.SizeOfRawData);
            // Covers both ends of the copy below: the source range within the file, and the
            // destination within the image for the larger of the two sizes.
            if (s.PointerToRawData > file.size() || raw > file.size() - s.PointerToRawData ||
                at<unsigned char>(s.VirtualAddress, std::max(raw, s.VirtualSize)) == nullptr) {
                // A name that fills all eight bytes has no terminator, hence the bounded length.
                fail(std::string("section ") + std::string(s.Name, strnlen(s.Name, 8)) +
                     " lies outside the image");
                return false;
            }
            // Sections of uninitialised data keep the zeros of the fresh mapping.
            if ((s.Characteristics & pe::scn_cnt_uninitialized_data) == 0)
                std::memcpy(m.base + s.VirtualAddress, file.data() + s.PointerToRawData, raw);
        }
        return true;
    }

    // The section table starts after the optional header, whose length the file header states, so
    // sizeof would not do. Static, so that module::find_section can use it without a loader.
    static const pe::section_header* sections_of(const pe::nt_headers32* nt) {
        return reinterpret_cast<const pe::section_header*>(
            reinterpret_cast<const unsigned char*>(&nt->OptionalHeader) +
            nt->FileHeader.SizeOfOptionalHeader);
    }

    // Adds the distance between actual and preferred base to each address the relocation table
    // lists. It must run while the image is still writable, and before read_safeseh, which expects
    // an adjusted table address.
    bool relocate() {
        // Unsigned arithmetic lets a move downwards work as well: from 0x10000000 to 0x00A00000
        // the delta is 0xF0A00000, and 0x10001234 plus that wraps to 0x00A01234.
        std::uint32_t delta =
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m.base)) - m.preferred_base;
        const auto& dir = directory(pe::dir_basereloc);
        if (delta == 0)
            return true;
        // Tested after the zero delta: an image without relocations is only a problem when it has
        // moved.
        if (dir.Size == 0 || (m.nt->FileHeader.Characteristics & pe::file_relocs_stripped) != 0) {
            fail("has no base relocations and cannot be moved from its preferred base");
            return false;
        }
        unsigned int offset = 0;
        while (offset + sizeof(pe::base_relocation_block) <= dir.Size) {
            auto block = at<pe::base_relocation_block>(dir.VirtualAddress + offset);
            // A block smaller than its own header, above all one of size 0, would keep the offset
            // from advancing and the loop from ending.
            if (block == nullptr || block->SizeOfBlock < sizeof *block ||
                block->SizeOfBlock > dir.Size - offset) {
                fail("corrupt base relocation block");
                return false;
            }
            auto entries = reinterpret_cast<const std::uint16_t*>(block + 1);
            // The rest of the block is 16-bit entries: with the format's 8-byte header, a block of
            // 16 bytes holds (16 - 8) / 2 = 4.
            unsigned int count = (block->SizeOfBlock - sizeof *block) / 2;
            for (unsigned int i = 0; i < count; ++i) {
                // The top four bits are the type and the low twelve the offset in the block's
                // page: 0x3A10 in a block at 0x2000 has type 3 and RVA 0x2A10.
                unsigned int type = entries[i] >> 12;
                unsigned int rva = block->VirtualAddress + (entries[i] & 0xFFF);
                // Absolute entries only pad a block to its alignment, so they are skipped before
                // their address is looked at.
                if (type == pe::rel_based_absolute)
                    continue;
                auto target = at<std::uint32_t>(rva);
                if (type != pe::rel_based_highlow || target == nullptr) {
                    fail("unsupported base relocation of type " + std::to_string(type));
                    return false;
                }
                *target += delta;
            }
            offset += block->SizeOfBlock;
        }
        return true;
    }

    // Goes through all the tests before returning, so an image with several unsupported features
    // gets a line for each.
    bool check_unsupported() {
        bool ok = true;
        if (directory(pe::dir_tls).Size != 0) {
            fail("uses thread-local storage (__declspec(thread)), which the loader does not offer");
            ok = false;
        }
        if (directory(pe::dir_delay_import).Size != 0) {
            fail("has delay-load imports, which the loader does not offer");
            ok = false;
        }
        if (directory(pe::dir_clr).Size != 0) {
            fail("is a managed image");
            ok = false;
        }
        return ok;
    }

    // Records what the image says about its exception handlers. The flag is set first, so it holds
    // even when the load configuration is absent or too short to have a handler table.
    void read_safeseh() {
        m.no_seh = (m.nt->OptionalHeader.DllCharacteristics & pe::dll_no_seh) != 0;
        const auto& dir = directory(pe::dir_load_config);
        auto config = at<pe::load_config_directory32>(dir.VirtualAddress, 4);
        if (dir.Size == 0 || config == nullptr ||
            config->Size < sizeof(pe::load_config_directory32) || config->SEHandlerTable == 0)
            return;
        // The field holds an address rather than an RVA, and relocation has already moved it, so
        // the actual base is subtracted: 0xF7003040 in an image at 0xF7000000 gives 0x3040.
        unsigned int table_rva =
            config->SEHandlerTable -
            static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(m.base));
        m.safe_handlers = at<const unsigned int>(table_rva, config->SEHandlerCount * 4);
        // A table outside the image leaves a null pointer, and the count then has to be 0 to
        // match.
        m.safe_handler_count = m.safe_handlers != nullptr ? config->SEHandlerCount : 0;
    }

    // `unresolved` lets the walk go on to the next descriptor, while `corrupt` ends it; both make
    // the load fail.
    enum class binding { bound, unresolved, corrupt };
    bool find_provider(const char* dll_name, module*& provider);
    binding bind_table(const pe::import_descriptor& desc, const char* dll_name, module* provider);
    bool bind_imports();
    void protect();
};

// The address a loaded module exports under `name` ("#N" for ordinal N), or null.
const void* find_export(module& m, const std::string& name, std::string& why) {
    // Made only for its bounds-checked access to the exporting module, which may still be binding
    // its own imports.
    loader l{m, why};
    const auto& dir = l.directory(pe::dir_export);
    auto exports = l.at<pe::export_directory>(dir.VirtualAddress);
    if (dir.Size == 0 || exports == nullptr)
        return nullptr;
    auto functions =
        l.at<const std::uint32_t>(exports->AddressOfFunctions, exports->NumberOfFunctions * 4);
    auto names = l.at<const std::uint32_t>(exports->AddressOfNames, exports->NumberOfNames * 4);
    auto ordinals =
        l.at<const std::uint16_t>(exports->AddressOfNameOrdinals, exports->NumberOfNames * 2);
    if (functions == nullptr || names == nullptr || ordinals == nullptr)
        return nullptr;
    long index = -1;
    if (name[0] == '#') {
        // Ordinals count from Base, the function table from 0: with a Base of 5, "#7" is index 2.
        // An ordinal below Base goes negative and is refused further down.
        index = std::stol(name.substr(1)) - static_cast<long>(exports->Base);
    } else {
        for (unsigned int i = 0; i < exports->NumberOfNames && index < 0; ++i) {
            const char* n = l.string_at(names[i]);
            // The two tables run in parallel, and the ordinal table already holds indexes into the
            // function table, so Base is not subtracted here.
            if (n != nullptr && name == n)
                index = ordinals[i];
        }
    }
    if (index < 0 || static_cast<std::uint32_t>(index) >= exports->NumberOfFunctions)
        return nullptr;
    std::uint32_t rva = functions[index];
    // An RVA inside the export directory itself leads to the text of a forwarder, not to code or
    // data, and must not be handed out as an address.
    if (rva >= dir.VirtualAddress && rva < dir.VirtualAddress + dir.Size) {
        why = "forwarded exports are not supported";
        return nullptr;
    }
    return m.base + rva;
}

// Declared ahead because find_provider and load_recursive call each other: loading a module loads
// what it imports.
module* load_recursive(const std::string& path, std::string& error);

// The module that provides the imports from `dll_name`: one already loaded,
// one whose own imports are being bound (an import cycle), or else the file of
// that name beside this module, which is loaded. Null for a stand-in DLL; false
// when the module cannot be loaded, which is reported.
bool loader::find_provider(const char* dll_name, module*& provider) {
    provider = nullptr;
    if (is_stand_in_dll(dll_name))
        return true;
    provider = module_by_name(dll_name);
    if (provider == nullptr) {
        // If A imports B and B imports A, A is found here while B is bound. That works because A
        // is already mapped and relocated, so its exports have their final addresses.
        auto found = std::find_if(in_progress.begin(), in_progress.end(),
                                  [&](module* p) { return same_module_name(p->name, dll_name); });
        provider = found != in_progress.end() ? *found : nullptr;
    }
    if (provider == nullptr)
        provider = load_recursive(directory_of(m.path) + "/" + dll_name, error);
    if (provider == nullptr) {
        fail(std::string("cannot load the imported module ") + dll_name);
        return false;
    }
    return true;
}

// The address that one import resolves to, from the stand-ins when there is no
// provider module; null when there is none, with the reason in `why` if known.
const void* resolve_import(const char* dll_name, module* provider, const std::string& name,
                           std::string& why) {
    if (provider == nullptr) {
        const stand_in* s = find_stand_in(dll_name, name.c_str());
        return s != nullptr ? s->address : nullptr;
    }
    return find_export(*provider, name, why);
}

// Fills the address table of one import descriptor. An unresolved import is
// reported and the rest still bound; a table that cannot be read ends the
// binding of the whole module.
loader::binding loader::bind_table(const pe::import_descriptor& desc, const char* dll_name,
                                   module* provider) {
    binding result = binding::bound;
    // The lookup table keeps the names once the address table is filled. Without one, FirstThunk
    // serves as both, which works because each entry is read before its slot is overwritten.
    unsigned int lookup_rva =
        desc.OriginalFirstThunk != 0 ? desc.OriginalFirstThunk : desc.FirstThunk;
    for (unsigned int i = 0;; ++i) {
        auto lookup = at<const std::uint32_t>(lookup_rva + i * 4);
        auto slot = at<std::uint32_t>(desc.FirstThunk + i * 4);
        if (lookup == nullptr || slot == nullptr) {
            fail("corrupt import table");
            return binding::corrupt;
        }
        if (*lookup == 0)
            break;
        std::string name;
        // The top bit marks an import by ordinal, held in the low 16 bits: 0x80000007 becomes
        // "#7", the form that find_export takes apart.
        if ((*lookup & pe::ordinal_flag32) != 0) {
            // Not "#" + to_string(...): GCC 12 at -O2 takes that insertion for
            // an overlapping copy (-Wrestrict).
            name = "#";
            name += std::to_string(*lookup & 0xFFFF);
        } else {
            const char* n = string_at((*lookup & 0x7FFFFFFF) + 2); // after the hint
            if (n == nullptr) {
                fail("corrupt import name");
                return binding::corrupt;
            }
            name = n;
        }
        // Recorded before it is resolved, so the list also names imports that turn out to have no
        // address.
        m.imports.push_back({dll_name, name});
        std::string why;
        const void* address = resolve_import(dll_name, provider, name, why);
        if (address == nullptr) {
            fail("unresolved import " + std::string(dll_name) + "!" + name +
                 (why.empty() ? "" : " (" + why + ")"));
            result = binding::unresolved;
            continue;
        }
        *slot = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
    }
    return result;
}

// Walks the import descriptors, binding each to its provider; every problem
// that does not stop the walk is reported before it returns false.
bool loader::bind_imports() {
    const auto& dir = directory(pe::dir_import);
    if (dir.Size == 0)
        return true;
    bool ok = true;
    for (unsigned int offset = 0;; offset += sizeof(pe::import_descriptor)) {
        auto desc = at<pe::import_descriptor>(dir.VirtualAddress + offset);
        if (desc == nullptr) {
            fail("corrupt import directory");
            return false;
        }
        // The directory ends at a blank descriptor, not at its stated size.
        if (desc->Name == 0 && desc->FirstThunk == 0)
            break;
        const char* dll_name = string_at(desc->Name);
        if (dll_name == nullptr) {
            fail("corrupt import directory");
            return false;
        }
        module* provider;
        // A provider that cannot be loaded does not stop the walk, so one attempt names the
        // problems of the remaining descriptors as well.
        if (!find_provider(dll_name, provider)) {
            ok = false;
            continue;
        }
        binding b = bind_table(*desc, dll_name, provider);
        if (b == binding::corrupt)
            return false;
        if (b == binding::unresolved)
            ok = false;
    }
    return ok;
}

// Gives headers and sections their final access rights. It has to come after relocation and
// binding, since both write into pages that may become read-only here.
void loader::protect() {
    constexpr unsigned int page = 4096;
    if (m.nt->OptionalHeader.SectionAlignment < page)
        return; // sections share pages: leave the whole image writable
    auto sections = sections_of(m.nt);
    // Rounds up to whole pages, the unit mprotect works in: 0x400 header bytes become 0x1000.
    unsigned int header_pages = (m.nt->OptionalHeader.SizeOfHeaders + page - 1) & ~(page - 1);
    mprotect(m.base, header_pages, PROT_READ);
    for (unsigned int i = 0; i < m.nt->FileHeader.NumberOfSections; ++i) {
        const auto& s = sections[i];
        // A section with none of the three flags ends up with no access at all.
        int prot = 0;
        if ((s.Characteristics & pe::scn_mem_read) != 0)
            prot |= PROT_READ;
        if ((s.Characteristics & pe::scn_mem_write) != 0)
            prot |= PROT_WRITE;
        // Executable sections are made readable too, even if their header does not ask for it.
        if ((s.Characteristics & pe::scn_mem_execute) != 0)
            prot |= PROT_EXEC | PROT_READ;
        unsigned int bytes = (std::max(s.VirtualSize, s.SizeOfRawData) + page - 1) & ~(page - 1);
        mprotect(m.base + s.VirtualAddress, bytes, prot);
    }
}

// Takes one file through all the steps, loading its imports on the way, and returns it ready for
// attach. On failure it returns null, with the reasons added to `error`.
module* load_recursive(const std::string& path, std::string& error) {
    std::vector<unsigned char> file;
    auto m = new module;
    m->path = path;
    m->name = file_name_of(path);
    loader l{*m, error};
    if (!read_file(path, file)) {
        l.fail("cannot read " + path);
        delete m;
        return nullptr;
    }
    // The order matters: map() sets up the headers that the other two read, and unsupported images
    // are turned away before any relocation is applied.
    if (!l.map(file) || !l.check_unsupported() || !l.relocate()) {
        delete m;
        return nullptr;
    }
    l.read_safeseh();
    // Listed only while its imports are bound, and taken off again whether or not that succeeds,
    // so that a later load does not find a failed module here.
    in_progress.push_back(m);
    bool bound = l.bind_imports();
    in_progress.erase(std::find(in_progress.begin(), in_progress.end(), m));
    if (!bound)
        return nullptr; // left mapped: other modules may already point into it
    l.protect();
    // An RVA of 0 means no entry point; `entry` then stays null, which the callers that notify
    // modules test for, instead of pointing at the headers.
    if (m->nt->OptionalHeader.AddressOfEntryPoint != 0)
        m->entry = m->base + m->nt->OptionalHeader.AddressOfEntryPoint;
    load_order.push_back(m);
    return m;
}

} // namespace

// Compares at most eight characters, the full width of the field, since a name that long is stored
// without a terminator. Returns the first match, or null.
const pe::section_header* module::find_section(const char* section_name) const {
    auto sections = loader::sections_of(nt);
    for (unsigned int i = 0; i < nt->FileHeader.NumberOfSections; ++i)
        if (std::strncmp(sections[i].Name, section_name, 8) == 0)
            return &sections[i];
    return nullptr;
}

module* load_module(const std::string& path, std::string& error) {
    // Modules are told apart by file name alone: a path in another directory with a name already
    // loaded returns the loaded module, and that file is not read.
    if (module* m = module_by_name(file_name_of(path)))
        return m;
    return load_recursive(path, error);
}

// This is the live list, so loading a module while walking it would invalidate the walk.
const std::vector<module*>& modules_in_load_order() { return load_order; }

// Sees only fully loaded modules; an address in one that is still being bound gives null.
module* module_containing(const void* address) {
    for (module* m : load_order)
        if (m->contains(address))
            return m;
    return nullptr;
}

module* module_by_name(const std::string& name) {
    for (module* m : load_order)
        if (same_module_name(m->name, name))
            return m;
    return nullptr;
}

// Matches the exact base address, which serves as the module handle; an address further inside the
// image does not match.
module* module_by_base(const void* base) {
    for (module* m : load_order)
        if (m->base == base)
            return m;
    return nullptr;
}

bool same_module_name(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

} // namespace pel
