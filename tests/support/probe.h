// SPDX-License-Identifier: BSL-1.0
// Test helpers that look at a string's storage from outside: the fields where a
// client module's code finds them, the share count in the byte before the text,
// and calls into the private storage members (which the library exports).
#ifndef ZUBCPRT_TESTS_SUPPORT_PROBE_H
#define ZUBCPRT_TESTS_SUPPORT_PROBE_H

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "storage_rows.h"
#include "zubcprt.h"

namespace probe {

// The strings' npos as an unsigned int, beside the host's 64-bit one.
constexpr unsigned npos = 0xFFFFFFFF;

// The object is: one allocator byte (padded to a pointer), _Text, _Length,
// _Reserved. Client modules compile these offsets into their own code, so the
// readers take them as given rather than asking the class.
static_assert(sizeof(zub::string) == 2 * sizeof(void*) + 8, "string layout");
static_assert(sizeof(zub::wstring) == 2 * sizeof(void*) + 8, "string layout");

template <class S>
const typename S::value_type* text_field(const S& s) {
    const typename S::value_type* p;
    std::memcpy(&p, reinterpret_cast<const char*>(&s) + sizeof(void*), sizeof p);
    return p;
}

// _Length (index 0) and _Reserved (index 1), after the two pointer-sized fields.
template <class S>
unsigned size_field(const S& s, std::size_t index) {
    unsigned value;
    std::memcpy(&value, reinterpret_cast<const char*>(&s) + 2 * sizeof(void*) + 4 * index,
                sizeof value);
    return value;
}

template <class S>
unsigned length_field(const S& s) {
    return size_field(s, 0);
}

template <class S>
unsigned reserved_field(const S& s) {
    return size_field(s, 1);
}

// Overwrites _Length and _Reserved: for forging a string that reaches a limit
// without the memory for it. The caller restores them before the string is used.
template <class S>
void set_size_fields(S& s, unsigned length, unsigned reserved) {
    const unsigned values[2] = {length, reserved};
    std::memcpy(reinterpret_cast<char*>(&s) + 2 * sizeof(void*), values, sizeof values);
}

template <class S>
bool has_storage(const S& s) {
    return text_field(s) != nullptr;
}

// The share count byte; only for a string with storage. Read as the library
// reads it, since other threads may be changing it.
template <class S>
unsigned share_count(const S& s) {
    return __atomic_load_n(reinterpret_cast<const unsigned char*>(text_field(s)) - 1,
                           __ATOMIC_RELAXED);
}

using State = storage_rows::state;

template <class S>
State state(const S& s) {
    if (!has_storage(s))
        return State::none;
    const unsigned n = share_count(s);
    return n == 0 ? State::sole : n == 255 ? State::frozen : State::shared;
}

inline const char* name(State s) {
    switch (s) {
    case State::none:
        return "none";
    case State::sole:
        return "sole";
    case State::shared:
        return "shared";
    case State::frozen:
        return "frozen";
    }
    return "?";
}

// The host string with the same unit width: the oracle for text results.
template <class C>
using Host = typename std::conditional<sizeof(C) == 1, std::string, std::u16string>::type;

template <class C>
Host<C> to_host(const zub::basic_string<C>& s) {
    Host<C> h;
    for (unsigned i = 0; i < s.size(); ++i)
        h.push_back(static_cast<typename Host<C>::value_type>(s.c_str()[i]));
    return h;
}

// Built with the counted assignment only, so the helpers need nothing beyond the
// string's core: a sole block of capacity n | 31, or no storage for n = 0.
template <class S>
S assigned(const typename S::value_type* units, unsigned n) {
    S s;
    s.assign(units, n);
    return s;
}

template <class C>
zub::basic_string<C> from_host(const Host<C>& h) {
    std::basic_string<C> units(h.begin(), h.end());
    return assigned<zub::basic_string<C>>(units.data(), static_cast<unsigned>(units.size()));
}

template <class S>
std::basic_string<typename S::value_type> units(const std::string& ascii) {
    return std::basic_string<typename S::value_type>(ascii.begin(), ascii.end());
}

// A string of either unit type from ASCII text (embedded zeros allowed).
template <class S>
S make(const std::string& ascii) {
    const auto u = units<S>(ascii);
    return assigned<S>(u.data(), static_cast<unsigned>(u.size()));
}

// The host string of S's unit width holding the same ASCII text.
template <class S>
Host<typename S::value_type> host(const std::string& ascii) {
    return Host<typename S::value_type>(ascii.begin(), ascii.end());
}

// What a typed test over both string types writes its cases with: a unit, a
// string and a host string from ASCII text.
template <class S>
struct Units {
    using U = typename S::value_type;
    static U u(char c) { return static_cast<U>(c); }
    static S text(const char* ascii) { return make<S>(ascii); }
    static Host<U> host(const char* ascii) { return probe::host<S>(ascii); }
};

// Calls into the private storage members. An explicit instantiation may name a
// private member; the friend function that it defines hands the member's address
// out. The tags live in an unnamed namespace, so every test file that includes
// this header instantiates its own, distinct specialisations.
namespace { // NOLINT(cert-dcl59-cpp): distinct in each test file on purpose

template <class Tag, typename Tag::type Member>
struct Expose {
    friend typename Tag::type member(Tag) { return Member; }
};

// GCC warns that the friend declared below is not a template; it is meant not to be.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-template-friend"
#endif
#define PROBE_EXPOSE(Tag, Member, ...)                                                             \
    template <class S>                                                                             \
    struct Tag {                                                                                   \
        using type = __VA_ARGS__;                                                                  \
        friend type member(Tag);                                                                   \
    };                                                                                             \
    template struct Expose<Tag<zub::string>, &zub::string::Member>;                                \
    template struct Expose<Tag<zub::wstring>, &zub::wstring::Member>;

PROBE_EXPOSE(CopyTag, _Copy, void (S::*)(unsigned))
PROBE_EXPOSE(EosTag, _Eos, void (S::*)(unsigned))
PROBE_EXPOSE(FreezeTag, _Freeze, void (S::*)())
PROBE_EXPOSE(GrowTag, _Grow, bool (S::*)(unsigned, bool))
PROBE_EXPOSE(NullstrTag, _Nullstr, const typename S::value_type* (*)())
PROBE_EXPOSE(PdifTag, _Pdif,
             unsigned (*)(const typename S::value_type*, const typename S::value_type*))
PROBE_EXPOSE(PsumTag, _Psum, typename S::value_type* (*)(typename S::value_type*, unsigned))
PROBE_EXPOSE(CPsumTag, _Psum,
             const typename S::value_type* (*)(const typename S::value_type*, unsigned))
PROBE_EXPOSE(RefcntTag, _Refcnt, unsigned char& (S::*)(const typename S::value_type*))
PROBE_EXPOSE(SplitTag, _Split, void (S::*)())
PROBE_EXPOSE(TidyTag, _Tidy, void (S::*)(bool))

#undef PROBE_EXPOSE
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

template <class S>
struct Storage {
    typedef typename S::value_type C;
    static void copy(S& s, unsigned n) { (s.*member(CopyTag<S>()))(n); }
    static void eos(S& s, unsigned n) { (s.*member(EosTag<S>()))(n); }
    static void freeze(S& s) { (s.*member(FreezeTag<S>()))(); }
    static bool grow(S& s, unsigned n, bool trim) { return (s.*member(GrowTag<S>()))(n, trim); }
    static const C* nullstr() { return member(NullstrTag<S>())(); }
    static unsigned pdif(const C* p, const C* q) { return member(PdifTag<S>())(p, q); }
    static C* psum(C* p, unsigned n) { return member(PsumTag<S>())(p, n); }
    static const C* psum(const C* p, unsigned n) { return member(CPsumTag<S>())(p, n); }
    static unsigned char& refcnt(S& s, const C* p) { return (s.*member(RefcntTag<S>()))(p); }
    static void split(S& s) { (s.*member(SplitTag<S>()))(); }
    static void tidy(S& s, bool release) { (s.*member(TidyTag<S>()))(release); }
};

} // namespace
} // namespace probe

#endif
