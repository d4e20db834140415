// SPDX-License-Identifier: BSL-1.0
// Stand-ins for the C runtime: the allocation operators with a live-block count
// and a switch that makes allocations fail, the block and text routines, wide
// classification, the pure-call handler and the base class `exception`.
#include "harness.h"
#include "services.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace pel::msvcrt {

namespace {

// Every block carries a header, so that a block given back through the wrong
// routine, twice, or never allocated at all is caught at once.
constexpr std::uint32_t scalar_magic = 0x4E455731; // "NEW1"
constexpr std::uint32_t array_magic = 0x4E45575B;  // "NEW["
constexpr std::uint32_t malloc_magic = 0x4D414C43; // "MALC"
constexpr std::uint32_t freed_magic = 0x46524545;  // "FREE"
struct alignas(8) block_header {
    std::uint32_t magic;
    std::uint32_t size;
};

std::atomic<unsigned int> live_new{0};
std::atomic<unsigned int> new_calls{0};
std::atomic<unsigned int> live_malloc{0};
// Counts operator new calls since the switch was set; 0 means off.
std::atomic<unsigned int> fail_from{0};
std::atomic<unsigned int> calls_since_switch{0};
std::atomic<void (*)()> bad_alloc_raiser{nullptr};
std::atomic<bool> fail_with_null{false};
std::atomic<bool> fail_next{false};

// Null when the block cannot be had, a size too large for its header included.
void* allocate(unsigned int size, std::uint32_t magic) {
    if (size > 0xFFFFFFFFu - sizeof(block_header))
        return nullptr;
    auto header = static_cast<block_header*>(std::malloc(sizeof(block_header) + size));
    if (header == nullptr)
        return nullptr;
    header->magic = magic;
    header->size = size;
    return header + 1;
}

const char* routine_for(std::uint32_t magic) {
    switch (magic) {
    case scalar_magic:
        return "operator new";
    case array_magic:
        return "operator new[]";
    case malloc_magic:
        return "malloc";
    case freed_magic:
        return "nothing (it was already given back)";
    default:
        return "none of the allocation routines";
    }
}

// False (after reporting) when the block did not come from the routine that
// `magic` names; the block is then left alone.
bool release(void* block, std::uint32_t magic, const char* releaser) {
    auto header = static_cast<block_header*>(block) - 1;
    if (header->magic != magic) {
        abort_case("%s of the block %p, which came from %s", releaser, block,
                   routine_for(header->magic));
    }
    header->magic = freed_magic;
    std::free(header);
    return true;
}

// A call of operator new that fails: null, as the C runtime without a new
// handler gives it, or the module's bad_alloc, as with one.
void* failed_new(unsigned int size) {
    if (fail_with_null.load())
        return nullptr;
    if (auto raise = bad_alloc_raiser.load()) {
        raise();
        abort_case("the bad_alloc raiser returned instead of raising");
    }
    abort_case("operator new failed for %u bytes and no bad_alloc raiser is registered", size);
}

void* new_block(unsigned int size, std::uint32_t magic) {
    new_calls.fetch_add(1);
    unsigned int k = fail_from.load();
    if ((k != 0 && calls_since_switch.fetch_add(1) + 1 >= k) || fail_next.exchange(false))
        return failed_new(size);
    void* block = allocate(size, magic);
    if (block == nullptr)
        return failed_new(size);
    live_new.fetch_add(1);
    return block;
}

void delete_block(void* block, std::uint32_t magic, const char* releaser) {
    if (block == nullptr)
        return;
    if (release(block, magic, releaser))
        live_new.fetch_sub(1);
}

} // namespace

void* operator_new(unsigned int size) { return new_block(size, scalar_magic); }
void operator_delete(void* block) { delete_block(block, scalar_magic, "operator delete"); }
void* operator_new_array(unsigned int size) { return new_block(size, array_magic); }
void operator_delete_array(void* block) { delete_block(block, array_magic, "operator delete[]"); }

void* malloc(unsigned int size) {
    void* block = allocate(size, malloc_magic);
    if (block != nullptr)
        live_malloc.fetch_add(1);
    return block;
}

void free(void* block) {
    if (block != nullptr && release(block, malloc_magic, "free"))
        live_malloc.fetch_sub(1);
}

unsigned int live_blocks() { return live_new.load(); }
unsigned int allocations() { return new_calls.load(); }
unsigned int live_malloc_blocks() { return live_malloc.load(); }

void fail_allocations_from(unsigned int k) {
    calls_since_switch.store(0);
    fail_from.store(k);
    fail_next.store(false);
}

void fail_next_allocation() { fail_next.store(true); }

void set_bad_alloc_raiser(void (*raise)()) { bad_alloc_raiser.store(raise); }

void fail_allocations_with_null(int on) { fail_with_null.store(on != 0); }

void* memcpy(void* dest, const void* src, unsigned int n) { return std::memcpy(dest, src, n); }
void* memmove(void* dest, const void* src, unsigned int n) { return std::memmove(dest, src, n); }
void* memset(void* dest, int c, unsigned int n) { return std::memset(dest, c, n); }
const void* memchr(const void* s, int c, unsigned int n) { return std::memchr(s, c, n); }
int memcmp(const void* a, const void* b, unsigned int n) { return std::memcmp(a, b, n); }
unsigned int strlen(const char* s) { return static_cast<unsigned int>(std::strlen(s)); }

unsigned int wcslen(const unsigned short* s) {
    const unsigned short* p = s;
    while (*p != 0)
        ++p;
    return static_cast<unsigned int>(p - s);
}

namespace {

enum : unsigned short {
    upper = 0x1,
    lower = 0x2,
    digit = 0x4,
    space = 0x8,
    punct = 0x10,
    control = 0x20,
    blank = 0x40,
    hex = 0x80,
    alpha = 0x100,
};

// The classes of the first 256 code points, as the platform's wide
// classification gives them: Latin-1 letters are alphabetic with their case,
// the no-break space is a blank, and the superscript digits count as digits.
unsigned short latin1_class(unsigned int c) {
    if (c < 0x20)
        return c >= 0x09 && c <= 0x0D ? control | space : control;
    if (c == 0x20 || c == 0xA0)
        return space | blank;
    if (c >= '0' && c <= '9')
        return digit | hex;
    if (c >= 'A' && c <= 'Z')
        return upper | alpha | (c <= 'F' ? hex : 0);
    if (c >= 'a' && c <= 'z')
        return lower | alpha | (c <= 'f' ? hex : 0);
    if (c < 0x7F)
        return punct;
    if (c < 0xA0)
        return control;
    if (c == 0xAA || c == 0xB5 || c == 0xBA)
        return lower | alpha;
    if (c == 0xB2 || c == 0xB3 || c == 0xB9)
        return digit | punct;
    if (c < 0xC0 || c == 0xD7 || c == 0xF7)
        return punct;
    return c < 0xDF ? upper | alpha : lower | alpha;
}

} // namespace

// Beyond Latin-1 no class is known here; 0 keeps that visible instead of
// guessing.
int iswctype(unsigned short c, unsigned short mask) {
    return c < 0x100 ? latin1_class(c) & mask : 0;
}

int purecall() { abort_case("pure virtual function called"); }

// exception: its text is copied and owned, as the C runtime does.
namespace {

const char* copy_text(const char* what, int& do_free) {
    do_free = 0;
    if (what == nullptr)
        return nullptr;
    auto n = static_cast<unsigned int>(std::strlen(what)) + 1;
    auto copy = static_cast<char*>(malloc(n));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, what, n);
    do_free = 1;
    return copy;
}

void drop_text(exception_object* self) {
    if (self->do_free != 0)
        free(const_cast<char*>(self->what));
    self->what = nullptr;
    self->do_free = 0;
}

// Another exception's text: an owned one is copied, a static one shared.
void take_text(exception_object* self, const exception_object* other) {
    if (other->do_free != 0) {
        self->what = copy_text(other->what, self->do_free);
    } else {
        self->what = other->what;
        self->do_free = 0;
    }
}

// Slot 0: destroys, and with flag 1 frees; flag 2 means an array. Like the
// platform's, it returns the address it was given, freed or not.
void* PEL_THISCALL exception_deleting_destructor(exception_object* self, unsigned int flags) {
    void* given = self;
    if ((flags & 2) != 0) {
        // An array: its element count sits in the word before the first one.
        auto count = reinterpret_cast<unsigned int*>(self) - 1;
        given = count;
        for (unsigned int i = *count; i-- > 0;)
            exception_destroy(self + i);
        if ((flags & 1) != 0)
            operator_delete_array(count);
    } else {
        exception_destroy(self);
        if ((flags & 1) != 0)
            operator_delete(self);
    }
    return given; // NOLINT(clang-analyzer-unix.Malloc): an address, never read through
}

// Run-time type information for `exception`, reachable from slot -1 of its
// table as the platform lays it out.
struct type_descriptor {
    const void* vftable;
    void* spare;
    char name[16];
};
struct base_class_descriptor;
struct hierarchy_descriptor {
    std::uint32_t signature;
    std::uint32_t attributes;
    std::uint32_t base_count;
    const base_class_descriptor* const* bases;
};
struct base_class_descriptor {
    const type_descriptor* type;
    std::uint32_t contained_bases;
    int mdisp, pdisp, vdisp;
    std::uint32_t attributes;
    const hierarchy_descriptor* hierarchy;
};
struct object_locator {
    std::uint32_t signature;
    std::uint32_t offset;
    std::uint32_t constructor_displacement;
    const type_descriptor* type;
    const hierarchy_descriptor* hierarchy;
};

const void* const type_info_vftable[1] = {nullptr};
const type_descriptor exception_type{type_info_vftable, nullptr, ".?AVexception@@"};
extern const hierarchy_descriptor exception_hierarchy;
const base_class_descriptor exception_base{&exception_type, 0, 0, -1, 0, 0, &exception_hierarchy};
const base_class_descriptor* const exception_bases[] = {&exception_base};
const hierarchy_descriptor exception_hierarchy{0, 0, 1, exception_bases};
const object_locator exception_locator{0, 0, 0, &exception_type, &exception_hierarchy};

const void* const exception_table[3] = {
    &exception_locator,
    reinterpret_cast<const void*>(&exception_deleting_destructor),
    reinterpret_cast<const void*>(&exception_what),
};

} // namespace

const void* const* const exception_vftable = exception_table + 1;

exception_object* exception_construct(exception_object* self, const char* const* what) {
    self->vptr = exception_vftable;
    self->what = copy_text(*what, self->do_free);
    return self;
}

exception_object* exception_copy(exception_object* self, const exception_object* other) {
    self->vptr = exception_vftable;
    take_text(self, other);
    return self;
}

void exception_destroy(exception_object* self) {
    self->vptr = exception_vftable;
    drop_text(self);
}

exception_object* exception_assign(exception_object* self, const exception_object* other) {
    if (self == other)
        return self;
    drop_text(self);
    take_text(self, other);
    return self;
}

const char* exception_what(const exception_object* self) {
    return self->what != nullptr ? self->what : "Unknown exception";
}

} // namespace pel::msvcrt
