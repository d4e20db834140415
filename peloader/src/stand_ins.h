// SPDX-License-Identifier: BSL-1.0
// The one table of everything the loader offers in place of the platform's
// modules: the C runtime (msvcrt.dll), the system (kernel32.dll) and the
// loader's own test services (peloader.dll).
//
// A stand-in is part of the library's platform interface, which a library
// module may import; or what a client may import besides (the output to the
// standard streams), which the library may not; or a test service, which only
// test modules may. The import libraries the modules link against are
// generated from this table.
#ifndef PELOADER_STAND_INS_H
#define PELOADER_STAND_INS_H

#include <cstdio>

namespace pel {

enum class use { library, client, test };
enum class kind { cdecl_fn, stdcall_fn, thiscall_fn, data };

struct stand_in {
    const char* dll;
    const char* name; // the exported name (stdcall names without their @N)
    const void* address;
    kind how;
    unsigned int arg_bytes; // stdcall only: the N of the decorated Name@N
    use who;
};

const stand_in* find_stand_in(const char* dll, const char* name);
bool is_stand_in_dll(const char* dll);

// The module definition (.def) from which an import library for `dll` is made.
bool print_def(const char* dll, std::FILE* out);
void print_stand_ins(std::FILE* out);

} // namespace pel

#endif
