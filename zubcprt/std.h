// SPDX-License-Identifier: BSL-1.0
// zubcprt beside the host's standard library, on Linux: the strings meet
// std::string, std::u16string and their views, std::ostream, std::hash and
// std::format. Opt in by including this header (it brings zubcprt.h with it);
// zubcprt.h alone includes none of this.
//
//     zub::string  <-> std::string, std::string_view (C++17)
//     zub::wstring <-> std::u16string; <- std::u16string_view (C++17)
//
// Every conversion is explicit and copies the units, each by value, except the
// one to std::string_view, which views the string's units as they are: it lives
// as long as the string stays unchanged. A view of a wide string as char16_t
// units would read unsigned short objects through another type, so there is none.
//
//     zub::string s(std_str);            std::string t(s);
//     zub::wstring w(std_u16);           auto v = static_cast<std::string_view>(s);
//     throw zub::out_of_range(std_str);  // the eight classes with a message
//
// Beside them: the relations of a string with a standard text of its own width,
// and of a wide string with a const char16_t* text (w == u"hi"); operator<< to a
// std::ostream, the narrow string as its bytes and the wide one as UTF-8 (a pair
// of surrogates as one code point, a lone surrogate as U+FFFD); std::hash for
// both strings, equal for strings that compare equal; and std::formatter for
// both, with the output of operator<<, where the library has one (C++20).
// Nothing here changes a string's block: every string is read through c_str().
//
// Not for clients of ZUBCPRT.dll, where the library's strings are std's own.
#ifndef ZUBCPRT_STD_H
#define ZUBCPRT_STD_H

#if defined(_WIN32)
#error "zubcprt/std.h is for Linux: in ZUBCPRT.dll the library's strings are the std strings"
#endif

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#if __cplusplus >= 201703L
#include <string_view>
#endif
#if __cplusplus >= 202002L && __has_include(<format>)
#include <format>
#endif

#include "../zubcprt.h"

// std::formatter where the library has it: by its feature test, or libc++'s
// <format> from 14 on, before it had one (unless its build left the formatters
// out, as Debian's libc++ 14 does).
#if defined(__cpp_lib_format) ||                                                                   \
    (__cplusplus >= 202002L && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION >= 14000 &&             \
     !defined(_LIBCPP_HAS_NO_INCOMPLETE_FORMAT))
#define ZUBCPRT_STD_FORMATTER 1
#endif

namespace zub {
namespace detail {

// The standard strings of the string's unit width: std::basic_string of char
// for the narrow string, of char16_t for the wide one, with any allocator.
template <class T>
struct standard_string_text {
    static const bool from_text = true;
    static const bool to_text = true;
    static const typename T::value_type* data(const T& text) { return text.data(); }
    static std::size_t size(const T& text) { return text.size(); }
    // Each unit converted by value to the standard string's.
    template <class CharT>
    static T make(const CharT* units, unsigned int n) {
        return T(units, units + n);
    }
};

template <class Alloc>
struct text_traits<std::basic_string<char, std::char_traits<char>, Alloc>, char>
    : standard_string_text<std::basic_string<char, std::char_traits<char>, Alloc>> {};
template <class Alloc>
struct text_traits<std::basic_string<char16_t, std::char_traits<char16_t>, Alloc>, unsigned short>
    : standard_string_text<std::basic_string<char16_t, std::char_traits<char16_t>, Alloc>> {};

#if defined(__cpp_lib_string_view)
template <class T>
struct standard_view_text {
    static const bool from_text = true;
    static const bool to_text = false;
    static const typename T::value_type* data(const T& text) { return text.data(); }
    static std::size_t size(const T& text) { return text.size(); }
};

// A view of the narrow string's own units.
template <>
struct text_traits<std::string_view, char> : standard_view_text<std::string_view> {
    static const bool to_text = true;
    static std::string_view make(const char* units, unsigned int n) {
        return std::string_view(units, n);
    }
};
template <>
struct text_traits<std::u16string_view, unsigned short> : standard_view_text<std::u16string_view> {
};
#endif

// A unit as the strings order it: bytes as unsigned, 16-bit units as they are.
inline unsigned int unit_value(char unit) { return static_cast<unsigned char>(unit); }
inline unsigned int unit_value(unsigned short unit) { return unit; }
inline unsigned int unit_value(char16_t unit) { return unit; }

// Three-way comparison of two runs of units by value, a proper prefix first: the
// order of the strings' compare.
template <class A, class B>
int compare_units(const A* a, std::size_t an, const B* b, std::size_t bn) {
    const std::size_t n = an < bn ? an : bn;
    for (std::size_t i = 0; i != n; ++i) {
        const unsigned int x = unit_value(a[i]);
        const unsigned int y = unit_value(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return an < bn ? -1 : an == bn ? 0 : 1;
}

template <class CharT, class Traits, class Alloc, class Text>
int compare_text(const basic_string<CharT, Traits, Alloc>& s, const Text& text) {
    typedef text_traits<Text, CharT> source;
    return compare_units(s.c_str(), s.size(), source::data(text), source::size(text));
}

inline int compare_text(const wstring& s, const char16_t* text) {
    return compare_units(s.c_str(), s.size(), text, std::char_traits<char16_t>::length(text));
}

// The UTF-8 form of a wide string's units: a high surrogate followed by a low
// one is one code point in four bytes; any other surrogate is U+FFFD.
inline std::string to_utf8(const wstring& s) {
    std::string out;
    out.reserve(s.size());
    const unsigned short* const units = s.c_str();
    const unsigned int n = s.size();
    for (unsigned int i = 0; i != n; ++i) {
        unsigned long code = units[i];
        if (code >= 0xD800 && code <= 0xDFFF) {
            const unsigned long next = i + 1 != n ? units[i + 1] : 0;
            if (code <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            } else {
                code = 0xFFFD;
            }
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// FNV-1a, one step per unit over its value (a wide unit is one step, not two
// bytes), so that a narrow and a wide string of the same values hash alike.
template <unsigned int Bytes>
struct fnv;
template <>
struct fnv<4> {
    static const unsigned long long basis = 2166136261u;
    static const unsigned long long prime = 16777619u;
};
template <>
struct fnv<8> {
    static const unsigned long long basis = 14695981039346656037u;
    static const unsigned long long prime = 1099511628211u;
};

template <class CharT>
std::size_t hash_units(const CharT* units, unsigned int n) {
    typedef fnv<sizeof(std::size_t)> constants;
    std::size_t hash = static_cast<std::size_t>(constants::basis);
    for (unsigned int i = 0; i != n; ++i)
        hash = (hash ^ unit_value(units[i])) * static_cast<std::size_t>(constants::prime);
    return hash;
}

} // namespace detail

// Each relation of a string with a standard text of its width, either way
// round, and of a wide string with a const char16_t* text: the units compared
// by value, as the strings' own relations compare them.
#define ZUBCPRT_STD_RELATION(op)                                                                   \
    template <class CharT, class Traits, class Alloc, class Text,                                  \
              class =                                                                              \
                  typename detail::enable_if<detail::text_traits<Text, CharT>::from_text>::type>   \
    bool operator op(const basic_string<CharT, Traits, Alloc>& lhs, const Text& rhs) {             \
        return detail::compare_text(lhs, rhs) op 0;                                                \
    }                                                                                              \
    template <class CharT, class Traits, class Alloc, class Text,                                  \
              class =                                                                              \
                  typename detail::enable_if<detail::text_traits<Text, CharT>::from_text>::type>   \
    bool operator op(const Text& lhs, const basic_string<CharT, Traits, Alloc>& rhs) {             \
        return 0 op detail::compare_text(rhs, lhs);                                                \
    }                                                                                              \
    inline bool operator op(const wstring& lhs, const char16_t* rhs) {                             \
        return detail::compare_text(lhs, rhs) op 0;                                                \
    }                                                                                              \
    inline bool operator op(const char16_t* lhs, const wstring& rhs) {                             \
        return 0 op detail::compare_text(rhs, lhs);                                                \
    }
ZUBCPRT_STD_RELATION(==)
ZUBCPRT_STD_RELATION(!=)
ZUBCPRT_STD_RELATION(<)
ZUBCPRT_STD_RELATION(>)
ZUBCPRT_STD_RELATION(<=)
ZUBCPRT_STD_RELATION(>=)
#undef ZUBCPRT_STD_RELATION

// The narrow string's bytes, embedded null bytes included, padded to the
// stream's width as a std::string is.
inline std::ostream& operator<<(std::ostream& os, const string& s) {
#if defined(__cpp_lib_string_view)
    return os << std::string_view(s.c_str(), s.size());
#else
    return os << std::string(s.c_str(), s.size());
#endif
}

// The wide string's UTF-8 form, padded to the stream's width in bytes.
inline std::ostream& operator<<(std::ostream& os, const wstring& s) {
    return os << detail::to_utf8(s);
}

#if defined(ZUBCPRT_STD_FORMATTER)
namespace detail {

// The standard formatter of a view does the parsing and the formatting. It is
// mutable because libc++'s first formatters have a format that is not const.
class format_as_view {
public:
    template <class ParseContext>
    constexpr typename ParseContext::iterator parse(ParseContext& context) {
        return view_.parse(context);
    }

protected:
    template <class FormatContext>
    typename FormatContext::iterator format_view(std::string_view units,
                                                 FormatContext& context) const {
        return view_.format(units, context);
    }

private:
    mutable std::formatter<std::string_view, char> view_;
};

} // namespace detail
#endif

} // namespace zub

namespace std {

template <class CharT>
struct hash<zub::basic_string<CharT>> {
    size_t operator()(const zub::basic_string<CharT>& s) const noexcept {
        return zub::detail::hash_units(s.c_str(), s.size());
    }
};

#if defined(ZUBCPRT_STD_FORMATTER)
template <>
struct formatter<zub::string, char> : zub::detail::format_as_view {
    template <class FormatContext>
    typename FormatContext::iterator format(const zub::string& s, FormatContext& context) const {
        return format_view(string_view(s.c_str(), s.size()), context);
    }
};

template <>
struct formatter<zub::wstring, char> : zub::detail::format_as_view {
    template <class FormatContext>
    typename FormatContext::iterator format(const zub::wstring& s, FormatContext& context) const {
        const string utf8 = zub::detail::to_utf8(s);
        return format_view(string_view(utf8), context);
    }
};
#endif

} // namespace std

#endif
