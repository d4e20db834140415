// SPDX-License-Identifier: BSL-1.0
#include "stand_ins.h"

#include "eh.h"
#include "services.h"

#include <cstring>
#include <strings.h>

namespace pel {

namespace {

using namespace msvcrt;
using namespace kernel32;

// Keeps one table that ties a DLL and symbol name to an address, a calling convention, the bytes
// of arguments and who may import it. Symbol lookup, the module definitions, the printed list and
// the import check in main.cpp all draw on it, so a new row reaches all of them. This helper gives
// functions of differing signatures the one pointer type the table stores; the cast drops the
// signature, so nothing checks a row's convention or byte count against its function.
template <class F>
const void* fn(F f) {
    return reinterpret_cast<const void*>(f);
}

constexpr const char* crt = "msvcrt.dll";
constexpr const char* sys = "kernel32.dll";
constexpr const char* self = "peloader.dll";

const stand_in table[] = {
    // The C runtime.
    {crt, "??2@YAPAXI@Z", fn(operator_new), kind::cdecl_fn, 0, use::library},
    {crt, "??3@YAXPAX@Z", fn(operator_delete), kind::cdecl_fn, 0, use::library},
    {crt, "??_U@YAPAXI@Z", fn(operator_new_array), kind::cdecl_fn, 0, use::library},
    {crt, "??_V@YAXPAX@Z", fn(operator_delete_array), kind::cdecl_fn, 0, use::library},
    {crt, "memcpy", fn(msvcrt::memcpy), kind::cdecl_fn, 0, use::library},
    {crt, "memmove", fn(msvcrt::memmove), kind::cdecl_fn, 0, use::library},
    {crt, "memset", fn(msvcrt::memset), kind::cdecl_fn, 0, use::library},
    {crt, "memchr", fn(msvcrt::memchr), kind::cdecl_fn, 0, use::library},
    {crt, "memcmp", fn(msvcrt::memcmp), kind::cdecl_fn, 0, use::library},
    {crt, "strlen", fn(msvcrt::strlen), kind::cdecl_fn, 0, use::library},
    {crt, "wcslen", fn(msvcrt::wcslen), kind::cdecl_fn, 0, use::library},
    {crt, "iswctype", fn(msvcrt::iswctype), kind::cdecl_fn, 0, use::library},
    {crt, "_purecall", fn(purecall), kind::cdecl_fn, 0, use::library},
    {crt, "??0exception@@QAE@ABQBD@Z", fn(exception_construct), kind::thiscall_fn, 0, use::library},
    {crt, "??0exception@@QAE@ABV0@@Z", fn(exception_copy), kind::thiscall_fn, 0, use::library},
    {crt, "??1exception@@UAE@XZ", fn(exception_destroy), kind::thiscall_fn, 0, use::library},
    {crt, "??4exception@@QAEAAV0@ABV0@@Z", fn(exception_assign), kind::thiscall_fn, 0,
     use::library},
    {crt, "?what@exception@@UBEPBDXZ", fn(exception_what), kind::thiscall_fn, 0, use::library},
    {crt, "??_7exception@@6B@", exception_vftable, kind::data, 0, use::library},
    {crt, "_CxxThrowException", fn(eh::cxx_throw_exception), kind::stdcall_fn, 8, use::library},
    {crt, "__CxxFrameHandler3", fn(pel_cxx_frame_handler3_entry), kind::cdecl_fn, 0, use::library},
    {crt, "printf", fn(print), kind::cdecl_fn, 0, use::client},
    {crt, "fprintf", fn(print_to), kind::cdecl_fn, 0, use::client},
    {crt, "vprintf", fn(print_list), kind::cdecl_fn, 0, use::client},
    {crt, "vfprintf", fn(print_list_to), kind::cdecl_fn, 0, use::client},
    {crt, "puts", fn(put_line), kind::cdecl_fn, 0, use::client},
    {crt, "fputs", fn(put_text), kind::cdecl_fn, 0, use::client},
    {crt, "fwrite", fn(write_items), kind::cdecl_fn, 0, use::client},
    {crt, "fflush", fn(flush), kind::cdecl_fn, 0, use::client},
    {crt, "__iob_func", fn(iob_func), kind::cdecl_fn, 0, use::client},
    {crt, "_iob", standard_streams, kind::data, 0, use::client},
    {crt, "malloc", fn(msvcrt::malloc), kind::cdecl_fn, 0, use::test},
    {crt, "free", fn(msvcrt::free), kind::cdecl_fn, 0, use::test},

    // The system.
    {sys, "InitializeCriticalSection", fn(InitializeCriticalSection), kind::stdcall_fn, 4,
     use::library},
    {sys, "EnterCriticalSection", fn(EnterCriticalSection), kind::stdcall_fn, 4, use::library},
    {sys, "LeaveCriticalSection", fn(LeaveCriticalSection), kind::stdcall_fn, 4, use::library},
    {sys, "DeleteCriticalSection", fn(DeleteCriticalSection), kind::stdcall_fn, 4, use::library},
    {sys, "InterlockedExchange", fn(InterlockedExchange), kind::stdcall_fn, 8, use::library},
    {sys, "InterlockedCompareExchange", fn(InterlockedCompareExchange), kind::stdcall_fn, 12,
     use::library},
    {sys, "Sleep", fn(Sleep), kind::stdcall_fn, 4, use::library},
    {sys, "DisableThreadLibraryCalls", fn(DisableThreadLibraryCalls), kind::stdcall_fn, 4,
     use::library},
    {sys, "InterlockedIncrement", fn(InterlockedIncrement), kind::stdcall_fn, 4, use::test},
    {sys, "InterlockedDecrement", fn(InterlockedDecrement), kind::stdcall_fn, 4, use::test},
    {sys, "CreateThread", fn(CreateThread), kind::stdcall_fn, 24, use::test},
    {sys, "WaitForSingleObject", fn(WaitForSingleObject), kind::stdcall_fn, 8, use::test},
    {sys, "CloseHandle", fn(CloseHandle), kind::stdcall_fn, 4, use::test},
    {sys, "GetCurrentThreadId", fn(GetCurrentThreadId), kind::stdcall_fn, 0, use::test},

    // The loader's test services.
    {self, "pel_check", fn(harness::check), kind::cdecl_fn, 0, use::test},
    {self, "pel_check_equal", fn(harness::check_equal), kind::cdecl_fn, 0, use::test},
    {self, "pel_check_text", fn(harness::check_text), kind::cdecl_fn, 0, use::test},
    {self, "pel_terminate", fn(harness::terminate), kind::cdecl_fn, 0, use::test},
    {self, "pel_live_blocks", fn(live_blocks), kind::cdecl_fn, 0, use::test},
    {self, "pel_allocations", fn(allocations), kind::cdecl_fn, 0, use::test},
    {self, "pel_live_malloc_blocks", fn(live_malloc_blocks), kind::cdecl_fn, 0, use::test},
    {self, "pel_fail_allocations_from", fn(fail_allocations_from), kind::cdecl_fn, 0, use::test},
    {self, "pel_set_bad_alloc_raiser", fn(set_bad_alloc_raiser), kind::cdecl_fn, 0, use::test},
    {self, "pel_fail_allocations_with_null", fn(fail_allocations_with_null), kind::cdecl_fn, 0,
     use::test},
    {self, "pel_fail_next_allocation", fn(fail_next_allocation), kind::cdecl_fn, 0, use::test},
    {self, "pel_contended_entries", fn(contended_entries), kind::cdecl_fn, 0, use::test},
    {self, "pel_thread_library_calls_disabled", fn(thread_library_calls_disabled), kind::cdecl_fn,
     0, use::test},
    {self, "pel_process_detach", fn(process_detach), kind::cdecl_fn, 0, use::test},
    {self, "pel_capture_output", fn(capture_output), kind::cdecl_fn, 0, use::test},
    {self, "pel_captured_output", fn(captured_output), kind::cdecl_fn, 0, use::test},
    {self, "pel_output_complaints", fn(output_complaints), kind::cdecl_fn, 0, use::test},
};

} // namespace

// DLL names match in any case, symbols only exactly: "KERNEL32.DLL" with "Sleep" is found, with
// "sleep" it is not. The result points into the static table, so callers neither free it nor need
// to copy it; null means there is no such row.
const stand_in* find_stand_in(const char* dll, const char* name) {
    for (const stand_in& s : table)
        if (strcasecmp(s.dll, dll) == 0 && std::strcmp(s.name, name) == 0)
            return &s;
    return nullptr;
}

// Separates an unknown DLL from an unknown symbol: for "msvcrt.dll" this holds even when
// find_stand_in returns null for the name wanted from it.
bool is_stand_in_dll(const char* dll) {
    for (const stand_in& s : table)
        if (strcasecmp(s.dll, dll) == 0)
            return true;
    return false;
}

// Writes the DLL's rows in module definition form. The stream stays open, since the caller owns it
// and may have passed stdout.
bool print_def(const char* dll, std::FILE* out) {
    // Tested first, so that nothing is written for a DLL without rows.
    if (!is_stand_in_dll(dll))
        return false;
    // The library name appears as the caller spelled it, not as the table has it.
    std::fprintf(out, "LIBRARY %s\nEXPORTS\n", dll);
    for (const stand_in& s : table) {
        if (strcasecmp(s.dll, dll) != 0)
            continue;
        // A stdcall name needs its argument bytes for the linker to match it, so Sleep becomes
        // Sleep@4. DATA marks an export that is not code, so that no call stub is made for it.
        // Cdecl and thiscall rows go out under the plain table name.
        if (s.how == kind::stdcall_fn)
            std::fprintf(out, "    %s@%u\n", s.name, s.arg_bytes);
        else if (s.how == kind::data)
            std::fprintf(out, "    %s DATA\n", s.name);
        else
            std::fprintf(out, "    %s\n", s.name);
    }
    return true;
}

void print_stand_ins(std::FILE* out) {
    static const char* const kinds[] = {"cdecl", "stdcall", "thiscall", "data"};
    static const char* const users[] = {"library", "client", "test"};
    for (const stand_in& s : table)
        std::fprintf(out, "%-13s %-36s %-8s %s\n", s.dll, s.name, kinds[static_cast<int>(s.how)],
                     users[static_cast<int>(s.who)]);
}

} // namespace pel
