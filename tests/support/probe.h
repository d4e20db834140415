// Test helpers that look at a string's storage from outside: the fields as the
// object lays them out, and the share count in the byte before the text.
#ifndef ZUBCPRT_TESTS_SUPPORT_PROBE_H
#define ZUBCPRT_TESTS_SUPPORT_PROBE_H

#include <cstring>
#include <string>
#include <type_traits>

#include "zubcprt.h"

namespace probe {

// The strings' npos as an unsigned int, beside the host's 64-bit one.
constexpr unsigned npos = 0xFFFFFFFF;

// The object is: one allocator byte (padded to a pointer), _Text, _Length, _Reserved.
static_assert(sizeof(zub::string) == 2 * sizeof(void*) + 8, "string layout");
static_assert(sizeof(zub::wstring) == 2 * sizeof(void*) + 8, "string layout");

template <class S>
const typename S::value_type* text_field(const S& s) {
    const typename S::value_type* p;
    std::memcpy(&p, reinterpret_cast<const char*>(&s) + sizeof(void*), sizeof p);
    return p;
}

template <class S>
bool has_storage(const S& s) {
    return text_field(s) != nullptr;
}

// The share count byte; only for a string with storage.
template <class S>
unsigned share_count(const S& s) {
    return reinterpret_cast<const unsigned char*>(text_field(s))[-1];
}

enum class State { none, owned, shared, frozen };

template <class S>
State state(const S& s) {
    if (!has_storage(s))
        return State::none;
    const unsigned n = share_count(s);
    return n == 0 ? State::owned : n == 255 ? State::frozen : State::shared;
}

inline const char* name(State s) {
    switch (s) {
    case State::none:
        return "none";
    case State::owned:
        return "private";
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
// string's core: a private block of capacity n | 31, or no storage for n = 0.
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

} // namespace probe

#endif
