// SPDX-License-Identifier: BSL-1.0
// The module as a client holds it: object layouts read from the bytes the
// library wrote, the exception classes' exported virtual tables, what loading
// did (thread notifications switched off, once), and the static empty
// terminator in the module's read-only data.
#include "tests.h"

extern "C" {
// The C runtime's base class, as the loader provides it.
__declspec(dllimport) extern void* const exception_vftable[] __asm__("??_7exception@@6B@");
__declspec(dllimport) extern void* const logic_error_vftable[] __asm__("??_7logic_error@std@@6B@");
__declspec(dllimport) extern void* const domain_error_vftable[] __asm__(
    "??_7domain_error@std@@6B@");
__declspec(dllimport) extern void* const length_error_vftable[] __asm__(
    "??_7length_error@std@@6B@");
__declspec(dllimport) extern void* const out_of_range_vftable[] __asm__(
    "??_7out_of_range@std@@6B@");
__declspec(dllimport) extern void* const runtime_error_vftable[] __asm__(
    "??_7runtime_error@std@@6B@");
__declspec(dllimport) extern void* const range_error_vftable[] __asm__("??_7range_error@std@@6B@");
__declspec(dllimport) extern void* const overflow_error_vftable[] __asm__(
    "??_7overflow_error@std@@6B@");
__declspec(dllimport) extern void* const underflow_error_vftable[] __asm__(
    "??_7underflow_error@std@@6B@");
__declspec(dllimport) extern void* const bad_alloc_vftable[] __asm__("??_7bad_alloc@std@@6B@");
__declspec(dllimport) extern void* const bad_exception_vftable[] __asm__(
    "??_7bad_exception@std@@6B@");
// The message literals, under the names the compiler gives "", "bad allocation"
// and "bad exception".
__declspec(dllimport) extern const char empty_literal[1] __asm__("??_C@_00CNPNBAHC@?$AA@");
__declspec(dllimport) extern const
    char bad_allocation_literal[15] __asm__("??_C@_0P@GHFPNOJB@bad?5allocation?$AA@");
__declspec(dllimport) extern const
    char bad_exception_literal[14] __asm__("??_C@_0O@DPKOEFFH@bad?5exception?$AA@");
}

namespace {

// An exception's virtual table, read through its base.
const void* vptr_of(const std::exception& e) { return ::vptr_of(&e); }

// Where an import thunk (jmp [address]) leads; any other code is its own target.
const void* target_of(const void* code) {
    const unsigned char* bytes = static_cast<const unsigned char*>(code);
    if (bytes[0] != 0xFF || bytes[1] != 0x25)
        return code;
    const void* const* slot;
    __builtin_memcpy(&slot, bytes + 2, 4);
    return *slot;
}

// The image that holds address: the page that starts with its headers.
const unsigned char* image_holding(const void* address) {
    const unsigned char* page = static_cast<const unsigned char*>(address) -
                                (reinterpret_cast<unsigned int>(address) & 0xFFFu);
    for (;; page -= 0x1000) {
        if (page[0] != 'M' || page[1] != 'Z')
            continue;
        unsigned int headers;
        __builtin_memcpy(&headers, page + 0x3C, 4);
        if (headers < 0x1000 - 4 && __builtin_memcmp(page + headers, "PE\0\0", 4) == 0)
            return page;
    }
}

template <class S>
void fields_at_4_8_12(const char* ascii) {
    const S s = make<S>(ascii);
    const fields<S> f = fields_of(s);
    PEL_CHECK(f.text != nullptr && holds(s, ascii));
    PEL_CHECK(f.text == s.c_str());
    PEL_CHECK_EQUAL(f.length, __builtin_strlen(ascii));
    PEL_CHECK_EQUAL(f.reserved, 31);
    const S none;
    const fields<S> g = fields_of(none);
    PEL_CHECK(g.text == nullptr);
    PEL_CHECK_EQUAL(g.length, 0);
    PEL_CHECK_EQUAL(g.reserved, 0);
}

} // namespace

PEL_CASE(objects_are_laid_out_as_clients_hold_them) {
    static_assert(sizeof(std::string) == 16 && sizeof(std::wstring) == 16);
    static_assert(sizeof(std::exception) == 12 && sizeof(std::bad_alloc) == 12);
    static_assert(sizeof(std::logic_error) == 28 && sizeof(std::underflow_error) == 28);
    static_assert(sizeof(KTStream) == 4 && sizeof(std::_Lockit) == 1);
    fields_at_4_8_12<std::string>("narrow");
    fields_at_4_8_12<std::wstring>("wide");

    // The message string follows the base part.
    const std::string text("message");
    const std::overflow_error e(text);
    const fields<std::string> message =
        fields_of(*reinterpret_cast<const std::string*>(reinterpret_cast<const char*>(&e) + 12));
    PEL_CHECK(message.text == text.c_str());
    PEL_CHECK(message.text == e.what());
    PEL_CHECK_EQUAL(message.length, 7);
}

// Every class's objects carry its exported table: the destructor and _Doraise
// of its own in slots 0 and 2, and in slot 1 the what() of its family root or,
// for the two classes whose text is the base's, the C runtime's.
PEL_CASE(exception_tables_name_each_classs_own_slots) {
    struct row {
        const void* object_vptr;
        void* const* table;
        void* const* root;
    };
    const std::string m("m");
    const row rows[] = {
        {vptr_of(std::logic_error(m)), logic_error_vftable, logic_error_vftable},
        {vptr_of(std::domain_error(m)), domain_error_vftable, logic_error_vftable},
        {vptr_of(std::length_error(m)), length_error_vftable, logic_error_vftable},
        {vptr_of(std::out_of_range(m)), out_of_range_vftable, logic_error_vftable},
        {vptr_of(std::runtime_error(m)), runtime_error_vftable, runtime_error_vftable},
        {vptr_of(std::range_error(m)), range_error_vftable, runtime_error_vftable},
        {vptr_of(std::overflow_error(m)), overflow_error_vftable, runtime_error_vftable},
        {vptr_of(std::underflow_error(m)), underflow_error_vftable, runtime_error_vftable},
        {vptr_of(std::bad_alloc()), bad_alloc_vftable, exception_vftable},
        {vptr_of(std::bad_exception()), bad_exception_vftable, exception_vftable},
    };
    for (unsigned int i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const row& r = rows[i];
        ROW_CHECK(i, r.object_vptr == r.table);
        ROW_CHECK(i, target_of(r.table[1]) == target_of(r.root[1]));
        for (unsigned int j = 0; j < i; ++j) {
            ROW_CHECK(i * 100 + j, r.table[0] != rows[j].table[0]);
            ROW_CHECK(i * 100 + j, r.table[2] != rows[j].table[2]);
        }
    }
    PEL_CHECK(target_of(logic_error_vftable[1]) != target_of(runtime_error_vftable[1]));
}

PEL_CASE(loading_switched_thread_notifications_off_once) {
    const unsigned char* library = image_holding(&std::_ctype);
    PEL_CHECK(library != __ImageBase);
    PEL_CHECK_EQUAL(pel_thread_library_calls_disabled(library), 1);
    PEL_CHECK_EQUAL(pel_thread_library_calls_disabled(__ImageBase), 0);
}

// Strings without storage read the one terminator, in the library's image.
PEL_CASE(strings_without_storage_read_the_one_terminator) {
    const std::string a;
    const std::string b(make<std::string>(""));
    const std::wstring w;
    PEL_CHECK(a.c_str() == b.c_str());
    PEL_CHECK(image_holding(a.c_str()) == image_holding(&std::_ctype));
    PEL_CHECK(image_holding(w.c_str()) == image_holding(&std::_ctype));
    PEL_CHECK_EQUAL(*a.c_str(), 0);
    PEL_CHECK_EQUAL(*w.c_str(), 0);
}

// Nothing may change it: it lies in read-only data.
PEL_CASE_FAILS(the_empty_terminator_is_read_only, "access violation") {
    const std::string none;
    *const_cast<char*>(none.c_str()) = 'x';
}

PEL_CASE(message_literals_hold_their_bytes) {
    PEL_CHECK(__builtin_memcmp(empty_literal, "", 1) == 0);
    PEL_CHECK(__builtin_memcmp(bad_allocation_literal, "bad allocation", 15) == 0);
    PEL_CHECK(__builtin_memcmp(bad_exception_literal, "bad exception", 14) == 0);
    // In the module's image, not a copy of this module's own.
    PEL_CHECK(image_holding(bad_allocation_literal) == image_holding(bad_alloc_vftable));
}

namespace {

template <class T>
struct raw_storage {
    alignas(T) unsigned char bytes[sizeof(T)];
    T* object() { return reinterpret_cast<T*>(bytes); }
};

template <class S>
void an_empty_string_is_built_in_place() {
    raw_storage<S> at;
    __builtin_memset(at.bytes, 0xCD, sizeof at.bytes);
    std::_Default_construct(at.object());
    const fields<S> f = fields_of(*at.object());
    PEL_CHECK(f.text == nullptr);
    PEL_CHECK_EQUAL(f.length, 0);
    PEL_CHECK_EQUAL(f.reserved, 0);
    at.object()->~S();
}

template <class E>
void an_exception_is_built_in_place(const void* const* table, const char* text) {
    raw_storage<E> at;
    __builtin_memset(at.bytes, 0xCD, sizeof at.bytes);
    std::_Default_construct(at.object());
    PEL_CHECK(vptr_of(*at.object()) == table);
    PEL_CHECK_TEXT(at.object()->what(), text);
    at.object()->~E();
}

} // namespace

// The default constructor closures, called as the platform compiler calls them:
// the object's address in ECX, nothing on the stack.
PEL_CASE(default_construction_entries_build_in_place) {
    const unsigned int live = pel_live_blocks();
    an_empty_string_is_built_in_place<std::string>();
    an_empty_string_is_built_in_place<std::wstring>();
    an_exception_is_built_in_place<std::bad_alloc>(bad_alloc_vftable, "bad allocation");
    an_exception_is_built_in_place<std::bad_exception>(bad_exception_vftable, "bad exception");
    PEL_CHECK_EQUAL(pel_live_blocks(), live);
}
