// SPDX-License-Identifier: BSL-1.0
// Stand-ins for the C runtime's output to the standard streams: printf and its
// relatives, puts, fputs, fwrite and fflush, over the streams of _iob.
//
// A format is the client's, so it is never handed to the host's printf whole.
// The whole format is checked before any argument is fetched: a conversion the
// platform's C runtime does not take, or one this file does not know, refuses
// the call (nothing written, no argument read, -1) with a complaint against the
// running case. Then each argument is fetched by the size its conversion names
// and formatted alone by the host's snprintf, from a conversion rebuilt here of
// the flags that conversion takes. What a call writes is made in full first and
// written at once, so the calls of two threads do not interleave.
#include "harness.h"
#include "services.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace pel::msvcrt {

file_object standard_streams[3];

namespace {

// Beyond this a width or precision is taken for a fault rather than honoured.
constexpr int widest_field = 65535;

enum class argument {
    signed_integer,
    unsigned_integer,
    floating,
    narrow_char,
    wide_char,
    narrow_text,
    wide_text,
    pointer
};

// One conversion of a format, as read from it.
struct conversion {
    char flags[6] = {}; // of "-+ #0", each once
    int width = -1;     // -1: none
    bool width_from_argument = false;
    int precision = -1; // -1: none
    bool precision_from_argument = false;
    const char* size = ""; // the host's length modifier: "", "hh", "h" or "ll"
    argument kind = argument::signed_integer;
    char letter = 0; // the host's conversion letter
};

// The length modifiers the platform's C runtime knows.
enum class length { none, hh, h, l, ll, big_l, i32, i64, i, w };

length read_length(const char*& p) {
    struct modifier {
        const char* text;
        length value;
    };
    // Longest first: "hh" before "h", "I64" before "I".
    static const modifier modifiers[] = {
        {"hh", length::hh},   {"h", length::h},     {"ll", length::ll},
        {"l", length::l},     {"L", length::big_l}, {"I32", length::i32},
        {"I64", length::i64}, {"I", length::i},     {"w", length::w},
    };
    for (const modifier& m : modifiers) {
        const std::size_t n = std::strlen(m.text);
        if (std::strncmp(p, m.text, n) == 0) {
            p += n;
            return m.value;
        }
    }
    return length::none;
}

// A field's number; false past widest_field.
bool read_number(const char*& p, int& value) {
    value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        if (value > widest_field)
            return false;
    }
    return true;
}

// What an integer conversion fetches for each length; false for a length that
// does not go with integers.
bool integer_size(length l, conversion& c) {
    switch (l) {
    case length::none:
    case length::l:
    case length::i32:
    case length::i: // a pointer's size: 32 bits
        c.size = "";
        return true;
    case length::h:
        c.size = "h";
        return true;
    case length::hh:
        c.size = "hh";
        return true;
    case length::ll:
    case length::i64:
        c.size = "ll";
        return true;
    default:
        return false;
    }
}

// Narrow or wide by the length: h names narrow, l and w wide, and none the
// letter's own (c and s narrow, C and S wide). False for any other length.
bool character_width(length l, bool wide_letter, conversion& c, argument narrow, argument wide) {
    if (l == length::h || (l == length::none && !wide_letter)) {
        c.kind = narrow;
        return true;
    }
    if (l == length::l || l == length::w || l == length::none) {
        c.kind = wide;
        return true;
    }
    return false;
}

// One conversion, `p` just past its '%'; on success `p` is past its letter,
// else `why` says what is wrong.
bool parse(const char*& p, conversion& c, const char*& why) {
    c = conversion{};
    unsigned int flag_count = 0;
    for (; *p != 0 && std::strchr("-+ #0", *p) != nullptr; ++p)
        if (std::strchr(c.flags, *p) == nullptr)
            c.flags[flag_count++] = *p;
    if (*p == '*') {
        c.width_from_argument = true;
        ++p;
    } else if (*p >= '0' && *p <= '9' && !read_number(p, c.width)) {
        why = "a width beyond 65535";
        return false;
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            c.precision_from_argument = true;
            ++p;
        } else if (!read_number(p, c.precision)) {
            why = "a precision beyond 65535";
            return false;
        }
    }
    const length l = read_length(p);
    const char letter = *p;
    if (letter == 0) {
        why = "a conversion cut short by the end of the format";
        return false;
    }
    ++p;
    bool fits = false;
    switch (letter) {
    case 'd':
    case 'i':
        c.kind = argument::signed_integer;
        c.letter = letter;
        fits = integer_size(l, c);
        break;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        c.kind = argument::unsigned_integer;
        c.letter = letter;
        fits = integer_size(l, c);
        break;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        // long double is double on the platform.
        c.kind = argument::floating;
        c.letter = letter;
        fits = l == length::none || l == length::l || l == length::big_l;
        break;
    case 'c':
    case 'C':
        c.letter = 'c';
        fits = character_width(l, letter == 'C', c, argument::narrow_char, argument::wide_char);
        break;
    case 's':
    case 'S':
        c.letter = 's';
        fits = character_width(l, letter == 'S', c, argument::narrow_text, argument::wide_text);
        break;
    case 'p':
        c.kind = argument::pointer;
        c.letter = 'X';
        fits = l == length::none;
        break;
    case 'n':
        why = "%n, which writes through its argument";
        return false;
    case '%':
        why = "a %% with flags, a width or a length";
        return false;
    default:
        why = "a conversion letter that the C runtime does not know";
        return false;
    }
    if (!fits)
        why = "a length modifier that does not go with its conversion";
    return fits;
}

// False, with the reason, when the format has a conversion that is refused.
bool check(const char* format, const char*& why) {
    for (const char* p = format; *p != 0;) {
        if (*p++ != '%')
            continue;
        if (*p == '%') {
            ++p;
            continue;
        }
        conversion c;
        if (!parse(p, c, why))
            return false;
    }
    return true;
}

// The client's arguments, fetched one at a time by the callee that takes them.
struct arguments {
    va_list list;
};

// A conversion for the host's snprintf, made here: it names exactly one
// argument of the type its maker passes.
struct host_conversion {
    char text[32];
};

// Appends `value` formatted by the host under `format`.
template <class T>
bool append(std::string& out, const host_conversion& format, T value) {
    const int n = std::snprintf(nullptr, 0, format.text, value);
    if (n < 0)
        return false;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::snprintf(&out[at], static_cast<std::size_t>(n) + 1, format.text, value);
    out.resize(at + static_cast<std::size_t>(n));
    return true;
}

// The host's conversion for `c`: those of its flags that `kept` lists, its
// width, its precision if `with_precision`, then `tail` (length and letter).
// At most 1 + 5 + 5 + 6 + 3 characters.
host_conversion host_format(const conversion& c, const char* kept, bool with_precision,
                            const char* tail) {
    host_conversion h{};
    std::size_t n = 0;
    h.text[n++] = '%';
    for (const char* f = c.flags; *f != 0; ++f)
        if (std::strchr(kept, *f) != nullptr)
            h.text[n++] = *f;
    if (c.width >= 0)
        n += static_cast<std::size_t>(std::snprintf(h.text + n, sizeof h.text - n, "%d", c.width));
    if (with_precision && c.precision >= 0)
        n += static_cast<std::size_t>(
            std::snprintf(h.text + n, sizeof h.text - n, ".%d", c.precision));
    std::snprintf(h.text + n, sizeof h.text - n, "%s", tail);
    return h;
}

// The units of a wide text as the C locale writes them, a byte each, up to
// `limit` units (-1: to the null unit); false at a unit beyond Latin-1.
bool narrow_units(const unsigned short* text, int limit, std::string& bytes) {
    for (int i = 0; (limit < 0 || i < limit) && text[i] != 0; ++i) {
        if (text[i] > 0xFF)
            return false;
        bytes += static_cast<char>(text[i]);
    }
    return true;
}

constexpr const char* beyond_latin1 =
    "a wide character beyond U+00FF, which the C locale does not convert";

// Fetches the arguments of `c` and appends what it writes; false, with the
// reason, when they cannot be written.
bool convert(conversion c, arguments& a, std::string& out, const char*& why) {
    if (c.width_from_argument) {
        const int given = va_arg(a.list, int);
        const unsigned int magnitude =
            given < 0 ? 0u - static_cast<unsigned int>(given) : static_cast<unsigned int>(given);
        if (magnitude > static_cast<unsigned int>(widest_field)) {
            why = "a width beyond 65535";
            return false;
        }
        // A negative width is the '-' flag with its magnitude.
        if (given < 0 && std::strchr(c.flags, '-') == nullptr)
            c.flags[std::strlen(c.flags)] = '-';
        c.width = static_cast<int>(magnitude);
    }
    if (c.precision_from_argument) {
        const int given = va_arg(a.list, int);
        if (given > widest_field) {
            why = "a precision beyond 65535";
            return false;
        }
        c.precision = given < 0 ? -1 : given; // negative: as if none was given
    }
    why = "a conversion that the host could not format";
    char tail[4] = {};
    std::snprintf(tail, sizeof tail, "%s%c", c.size, c.letter);
    switch (c.kind) {
    case argument::signed_integer: {
        // '#' has no meaning for a signed conversion.
        const host_conversion format = host_format(c, "-+ 0", true, tail);
        if (c.size[0] == 'l')
            return append(out, format, va_arg(a.list, long long));
        return append(out, format, va_arg(a.list, int));
    }
    case argument::unsigned_integer: {
        const host_conversion format = host_format(c, c.letter == 'u' ? "-0" : "-#0", true, tail);
        if (c.size[0] == 'l')
            return append(out, format, va_arg(a.list, unsigned long long));
        return append(out, format, va_arg(a.list, unsigned int));
    }
    case argument::floating:
        return append(out, host_format(c, "-+ #0", true, tail), va_arg(a.list, double));
    case argument::pointer:
        // The platform writes a pointer as eight upper-case hexadecimal digits.
        return append(out, host_format(c, "-", false, ".8X"), va_arg(a.list, unsigned int));
    case argument::narrow_char:
        return append(out, host_format(c, "-", false, "c"), va_arg(a.list, int));
    case argument::wide_char: {
        // A wide character arrives promoted to int.
        const unsigned int unit = static_cast<unsigned short>(va_arg(a.list, int));
        if (unit > 0xFF) {
            why = beyond_latin1;
            return false;
        }
        return append(out, host_format(c, "-", false, "c"), static_cast<int>(unit));
    }
    case argument::narrow_text: {
        const char* text = va_arg(a.list, const char*);
        return append(out, host_format(c, "-", true, "s"), text != nullptr ? text : "(null)");
    }
    case argument::wide_text: {
        const auto* text = va_arg(a.list, const unsigned short*);
        if (text == nullptr)
            return append(out, host_format(c, "-", true, "s"), "(null)");
        std::string bytes;
        if (!narrow_units(text, c.precision, bytes)) {
            why = beyond_latin1;
            return false;
        }
        return append(out, host_format(c, "-", false, "s"), bytes.c_str());
    }
    }
    return false;
}

// Fills `out` from a checked format and its arguments; false, with the
// reason, when an argument cannot be written.
bool expand(const char* format, arguments& a, std::string& out, const char*& why) {
    for (const char* p = format; *p != 0;) {
        const char* text = p;
        while (*p != 0 && *p != '%')
            ++p;
        out.append(text, static_cast<std::size_t>(p - text));
        if (*p == 0)
            break;
        if (*++p == '%') {
            out += '%';
            ++p;
            continue;
        }
        conversion c;
        parse(p, c, why);
        if (!convert(c, a, out, why))
            return false;
    }
    return true;
}

enum class stream { none, out, err };

stream stream_of(const file_object* f) {
    if (f == &standard_streams[1])
        return stream::out;
    if (f == &standard_streams[2])
        return stream::err;
    return stream::none;
}

pthread_mutex_t capture_lock = PTHREAD_MUTEX_INITIALIZER;
bool capturing = false;
std::string captured;
std::string complaints;

// Writes the bytes to the stream, or keeps them while output is captured;
// false when the host could not write them all.
bool emit(stream s, const char* bytes, std::size_t n) {
    pthread_mutex_lock(&capture_lock);
    if (capturing) {
        captured.append(bytes, n);
        pthread_mutex_unlock(&capture_lock);
        return true;
    }
    pthread_mutex_unlock(&capture_lock);
    return std::fwrite(bytes, 1, n, s == stream::out ? stdout : stderr) == n;
}

// A call refused: a failure of the running case, or a line of the complaints
// while output is captured.
__attribute__((format(printf, 2, 3))) void complain(const char* function, const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    pthread_mutex_lock(&capture_lock);
    if (capturing) {
        complaints += std::string(function) + ": " + message + "\n";
        pthread_mutex_unlock(&capture_lock);
        return;
    }
    pthread_mutex_unlock(&capture_lock);
    report_failure("%s: %s", function, message);
}

// The stream a call writes to; none, after a complaint, when it is neither
// standard output nor standard error.
stream output_stream(const char* function, const file_object* f) {
    const stream s = stream_of(f);
    if (s == stream::none)
        complain(function, "the stream %p is not standard output or standard error",
                 static_cast<const void*>(f));
    return s;
}

int print_formatted(const char* function, stream s, const char* format, arguments& a) {
    if (format == nullptr) {
        complain(function, "the format is null");
        return -1;
    }
    const char* why = nullptr;
    std::string out;
    if (!check(format, why) || !expand(format, a, out, why)) {
        complain(function, "%s, in the format \"%.80s\"", why, format);
        return -1;
    }
    return emit(s, out.data(), out.size()) ? static_cast<int>(out.size()) : -1;
}

int put(const char* function, stream s, const char* text, bool line) {
    if (text == nullptr) {
        complain(function, "the text is null");
        return -1;
    }
    std::string out(text);
    if (line)
        out += '\n';
    return emit(s, out.data(), out.size()) ? 0 : -1;
}

} // namespace

file_object* iob_func() { return standard_streams; }

int print(const char* format, ...) {
    arguments a;
    va_start(a.list, format);
    const int n = print_formatted("printf", stream::out, format, a);
    va_end(a.list);
    return n;
}

int print_to(file_object* f, const char* format, ...) {
    const stream s = output_stream("fprintf", f);
    if (s == stream::none)
        return -1;
    arguments a;
    va_start(a.list, format);
    const int n = print_formatted("fprintf", s, format, a);
    va_end(a.list);
    return n;
}

int print_list(const char* format, va_list args) {
    arguments a;
    va_copy(a.list, args);
    const int n = print_formatted("vprintf", stream::out, format, a);
    va_end(a.list);
    return n;
}

int print_list_to(file_object* f, const char* format, va_list args) {
    const stream s = output_stream("vfprintf", f);
    if (s == stream::none)
        return -1;
    arguments a;
    va_copy(a.list, args);
    const int n = print_formatted("vfprintf", s, format, a);
    va_end(a.list);
    return n;
}

int put_line(const char* text) { return put("puts", stream::out, text, true); }

int put_text(const char* text, file_object* f) {
    const stream s = output_stream("fputs", f);
    return s == stream::none ? -1 : put("fputs", s, text, false);
}

unsigned int write_items(const void* items, unsigned int size, unsigned int count, file_object* f) {
    const stream s = output_stream("fwrite", f);
    if (s == stream::none || size == 0 || count == 0)
        return 0;
    if (count > 0xFFFFFFFFu / size) {
        complain("fwrite", "%u items of %u bytes are more than 4 GiB", count, size);
        return 0;
    }
    if (items == nullptr) {
        complain("fwrite", "the items are null");
        return 0;
    }
    return emit(s, static_cast<const char*>(items), std::size_t{size} * count) ? count : 0;
}

// Null flushes every stream, as in the C runtime; standard input has nothing to
// flush.
int flush(file_object* f) {
    if (f == nullptr)
        return std::fflush(stdout) == 0 && std::fflush(stderr) == 0 ? 0 : -1;
    if (f == &standard_streams[0])
        return 0;
    const stream s = output_stream("fflush", f);
    if (s == stream::none)
        return -1;
    return std::fflush(s == stream::out ? stdout : stderr) == 0 ? 0 : -1;
}

void capture_output(int on) {
    pthread_mutex_lock(&capture_lock);
    if (on != 0) {
        captured.clear();
        complaints.clear();
    }
    capturing = on != 0;
    pthread_mutex_unlock(&capture_lock);
}

const char* captured_output() {
    pthread_mutex_lock(&capture_lock);
    const char* text = captured.c_str();
    pthread_mutex_unlock(&capture_lock);
    return text;
}

const char* output_complaints() {
    pthread_mutex_lock(&capture_lock);
    const char* text = complaints.c_str();
    pthread_mutex_unlock(&capture_lock);
    return text;
}

} // namespace pel::msvcrt
