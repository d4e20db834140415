// SPDX-License-Identifier: BSL-1.0
// Structured exception dispatch over the FS:[0] registration chain, and the
// C++ exception machinery of the platform's compilers on top of it: raising
// (_CxxThrowException) and the frame handler (__CxxFrameHandler3) that finds a
// catch by state and type, unwinds, runs the catch block and continues.
#ifndef PELOADER_EH_H
#define PELOADER_EH_H

#include <cstdint>

namespace pel {
struct registration;
}

namespace pel::eh {

constexpr std::uint32_t cxx_exception_code = 0xE06D7363; // 'msc' | 0xE0000000
constexpr std::uint32_t cxx_magic = 0x19930520;

constexpr std::uint32_t flag_noncontinuable = 1;
constexpr std::uint32_t flag_unwinding = 2;
constexpr std::uint32_t flag_exit_unwind = 4;

enum disposition : int {
    continue_execution = 0,
    continue_search = 1,
};

struct exception_record {
    std::uint32_t code;
    std::uint32_t flags;
    exception_record* nested;
    void* address;
    std::uint32_t parameter_count;
    std::uintptr_t parameters[15];
};

// The compiler's descriptions of thrown types and of functions with handlers.
// On x86 every reference between them is a plain address.
struct type_descriptor {
    const void* vftable;
    void* spare;
    char name[1]; // decorated, zero-terminated
};

struct pmd {
    int mdisp; // offset of the base within the object
    int pdisp; // offset of the virtual base table pointer, -1 without one
    int vdisp; // offset of the entry within that table
};

constexpr std::uint32_t ct_is_simple_type = 1;
constexpr std::uint32_t ct_by_reference_only = 2;
constexpr std::uint32_t ct_has_virtual_base = 4;

struct catchable_type {
    std::uint32_t properties;
    const type_descriptor* type;
    pmd this_displacement;
    int size;
    void* copy_function; // thiscall (this, const T&), plus 1 with a virtual base
};

struct catchable_type_array {
    int count;
    const catchable_type* types[1];
};

constexpr std::uint32_t ti_is_const = 1;
constexpr std::uint32_t ti_is_volatile = 2;
constexpr std::uint32_t ti_is_unaligned = 4;

struct throw_info {
    std::uint32_t attributes;
    void* destructor; // thiscall, null for types without one
    const void* forward_compat;
    const catchable_type_array* catchable_types;
};

struct unwind_entry {
    int to_state;
    const void* action; // cleanup funclet, or null
};

constexpr std::uint32_t ht_is_const = 1;
constexpr std::uint32_t ht_is_volatile = 2;
constexpr std::uint32_t ht_is_unaligned = 4;
constexpr std::uint32_t ht_is_reference = 8;

struct handler_type {
    std::uint32_t adjectives;
    const type_descriptor* type; // null for catch (...)
    int catch_object_offset;     // from the frame pointer; 0 for none
    const void* handler;         // the catch funclet; returns its continuation
};

struct try_block {
    int try_low;
    int try_high;
    int catch_high;
    int catch_count;
    const handler_type* handlers;
};

struct func_info {
    std::uint32_t magic; // 0x19930520 to 0x19930522
    int max_state;
    const unwind_entry* unwind_map;
    unsigned int try_count;
    const try_block* try_map;
    unsigned int ip_map_count; // unused on x86
    const void* ip_map;
    const void* es_type_list; // from 0x19930521; dynamic exception specifications
    int flags;                // from 0x19930522
};

// Offers the exception to each registered handler in turn; returns only if
// none took it.
void dispatch(exception_record& record);

// Calls every handler above `target` with the unwinding flag and unlinks them.
void unwind_to(registration* target, exception_record& record);

// Forgets the catches whose catch-block callers lie below `esp` on the stack;
// with `destroy`, their exceptions' objects are destroyed as well, unless
// still in use or the one `in_flight`.
void abandon_catches(void* esp, bool destroy, const void* in_flight = nullptr);

// The handler of a guard: what gets here was not caught by the module.
int guard_handler(exception_record* record, registration* frame, void* context, void* dispatcher);

[[noreturn]] void __attribute__((stdcall))
cxx_throw_exception(void* object, const throw_info* info);

// The class name and, for classes derived from the C runtime's exception, the
// message of a thrown object, as "name: what" in `out`.
void describe_exception(const exception_record& record, char* out, unsigned int size);

} // namespace pel::eh

extern "C" int pel_cxx_frame_handler(pel::eh::exception_record* record, pel::registration* frame,
                                     void* context, void* dispatcher,
                                     const pel::eh::func_info* info);
extern "C" int pel_cxx_frame_handler3_entry(pel::eh::exception_record*, pel::registration*, void*,
                                            void*);

#endif
