// SPDX-License-Identifier: BSL-1.0
// Mapping PE32 images into this process and binding them to each other and to
// the stand-ins.
//
// A module is mapped at whatever address the system gives (in practice never
// the image's preferred base, so every image is relocated), its imports are bound
// by name, and its sections get the protections their headers ask for.
#ifndef PELOADER_IMAGE_H
#define PELOADER_IMAGE_H

#include "pe.h"

#include <string>
#include <vector>

namespace pel {

struct import_ref {
    std::string dll;
    std::string name; // "#N" for an import by ordinal
};

struct module {
    std::string name; // the file name, as other modules import it
    std::string path;
    unsigned char* base = nullptr;
    unsigned int size = 0;
    unsigned int preferred_base = 0;
    const pe::nt_headers32* nt = nullptr;
    void* entry = nullptr; // DllMain of a DLL; null for none
    bool is_dll = false;
    std::vector<import_ref> imports;

    // SafeSEH: a handler inside this image is valid only if the table lists it;
    // an image marked as having no handlers has no valid handler at all.
    bool no_seh = false;
    const unsigned int* safe_handlers = nullptr; // sorted RVAs
    unsigned int safe_handler_count = 0;

    // Loader notifications.
    bool attached = false;
    unsigned int disable_thread_calls = 0; // DisableThreadLibraryCalls calls for it

    bool contains(const void* p) const {
        auto a = reinterpret_cast<const unsigned char*>(p);
        return a >= base && a < base + size;
    }
    const pe::section_header* find_section(const char* section_name) const;
};

// Loads `path` and, from the same directory, every module it imports that is not
// a stand-in, dependencies first. Returns null and fills `error` (one line per
// problem, all unresolved imports named) when anything is wrong.
module* load_module(const std::string& path, std::string& error);

// Every loaded module, dependencies before the modules that import them: the
// order of process attach.
const std::vector<module*>& modules_in_load_order();

module* module_containing(const void* address);
module* module_by_name(const std::string& name);
module* module_by_base(const void* base);

// Case-insensitive, as module names are on the platform.
bool same_module_name(const std::string& a, const std::string& b);

} // namespace pel

#endif
