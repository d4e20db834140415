// SPDX-License-Identifier: BSL-1.0
// The C runtime's output to the standard streams: what printf and its
// relatives write for each conversion, the streams of _iob, and the calls the
// stand-ins refuse without writing or reading an argument.
#include "tests.h"

namespace {

// The call wrote exactly `expected` and returned its length, with nothing
// refused; the capture starts again for the next call.
#define WROTE(call, expected) wrote((call), (expected), #call, __LINE__)
void wrote(int result, const char* expected, const char* call, int line) {
    pel_check_text(pel_captured_output(), expected, call, __FILE__, line);
    pel_check_equal(static_cast<unsigned int>(result), strlen(expected), call, __FILE__, line);
    pel_check_text(pel_output_complaints(), "", call, __FILE__, line);
    pel_capture_output(1);
}

bool contains(const char* text, const char* part) {
    const unsigned int n = strlen(part);
    for (; *text != 0; ++text)
        if (memcmp(text, part, n) == 0)
            return true;
    return false;
}

// The call wrote nothing, returned `result` and left one complaint holding
// `complaint`.
#define REFUSED(call, result, complaint) refused((call), (result), (complaint), #call, __LINE__)
void refused(int actual, int result, const char* complaint, const char* call, int line) {
    pel_check_text(pel_captured_output(), "", call, __FILE__, line);
    pel_check_equal(static_cast<unsigned int>(actual), static_cast<unsigned int>(result), call,
                    __FILE__, line);
    const char* said = pel_output_complaints();
    if (pel_check(contains(said, complaint), call, __FILE__, line) == 0)
        pel_check_text(said, complaint, call, __FILE__, line); // shows what was said
    pel_capture_output(1);
}

int print_list(const char* format, ...) {
    __builtin_va_list args;
    __builtin_va_start(args, format);
    const int n = vprintf(format, args);
    __builtin_va_end(args);
    return n;
}

int print_list_to(FILE* stream, const char* format, ...) {
    __builtin_va_list args;
    __builtin_va_start(args, format);
    const int n = vfprintf(stream, format, args);
    __builtin_va_end(args);
    return n;
}

// A format the compiler does not check, for calls that pass what a conversion
// truncates, and for formats that the stand-ins refuse.
const char* unchecked(const char* format) { return format; }

// An address no argument may be read through: reading it faults.
const char* const unreadable = reinterpret_cast<const char*>(16);

} // namespace

PEL_CASE(printf_writes_integers_as_the_platform_does) {
    pel_capture_output(1);
    WROTE(printf("plain text"), "plain text");
    WROTE(printf(""), "");
    WROTE(printf("100%%"), "100%");
    WROTE(printf("%d|%i|%u", -42, 7, 4000000000u), "-42|7|4000000000");
    WROTE(printf("%x|%X|%o|%#x|%#o", 255, 255, 8, 255, 8), "ff|FF|10|0xff|010");
    WROTE(printf("[%5d][%-5d][%05d][%+d][% d]", 42, 42, 42, 42, 42),
          "[   42][42   ][00042][+42][ 42]");
    WROTE(printf("[%.3d][%8.3d][%-+-5d]", 7, -7, 1), "[007][    -007][+1   ]");
    // Widths and precisions from the arguments; a negative width aligns left.
    WROTE(printf("[%*d][%-*d][%*d][%.*d][%.*d]", 4, 1, 4, 2, -4, 3, 2, 5, -1, 6),
          "[   1][2   ][3   ][05][6]");
    // 32 bits for h, hh, l, I32 and I; 64 for ll and I64, fetched whole.
    WROTE(printf(unchecked("%hd|%hu|%hhd|%hhx|%ld|%I32d|%Id"), 70000, 65537, 255, 0x1FF, -1L, 5, 6),
          "4464|1|-1|ff|-1|5|6");
    WROTE(printf("%lld|%I64u|%llx|%I64X", -1099511627776LL, 18446744073709551615ULL,
                 0x123456789abcULL, 0xABCDEF0123ULL),
          "-1099511627776|18446744073709551615|123456789abc|ABCDEF0123");
    WROTE(printf("%d %I64d %d", 1, 1099511627776LL, 2), "1 1099511627776 2");
    WROTE(printf("%p|%10p|%-10p|", reinterpret_cast<void*>(0x12AB),
                 reinterpret_cast<void*>(0xDEADBEEF), static_cast<void*>(0)),
          "000012AB|  DEADBEEF|00000000  |");
}

PEL_CASE(printf_writes_numbers_characters_and_texts) {
    pel_capture_output(1);
    WROTE(printf("%.2f|%f|%8.3f|%-8.1f|%+.0f", 3.14159, 0.5, -2.0, 1.26, 2.7),
          "3.14|0.500000|  -2.000|1.3     |+3");
    WROTE(printf("%g|%G|%Lf|%lf", 0.0001, 2.5, 1.5L, 0.25), "0.0001|2.5|1.500000|0.250000");
    WROTE(printf("%d %f %d", 1, 0.75, 2), "1 0.750000 2");
    WROTE(printf("%c%c|%3c|%-3c|%hc", 'o', 'k', 'x', 'y', 'z'), "ok|  x|y  |z");
    WROTE(printf("%s|%6s|%-6s|%.2s|%*.*s|%hs", "abc", "abc", "abc", "abc", 5, 1, "abc", "h"),
          "abc|   abc|abc   |ab|    a|h");
    WROTE(printf("%s|%.3s", static_cast<const char*>(0), static_cast<const char*>(0)),
          "(null)|(nu");
    // Wide texts and characters in the C locale: a byte for each unit to U+00FF.
    WROTE(printf(unchecked("%ls|%S|%ws|%.2ls|%5ls|%lc%C%wc"), L"wide", L"S", L"w", L"abc",
                 L"\u00e9", L'x', L'y', L'z'),
          "wide|S|w|ab|    \xe9|xyz");
    WROTE(printf("%ls", static_cast<const wchar_t*>(0)), "(null)");
    // A precision bounds what is read of a text without its null.
    const char narrow[3] = {'a', 'b', 'c'};
    const wchar_t wide[3] = {L'd', L'e', L'f'};
    WROTE(printf("%.3s%.3ls", narrow, wide), "abcdef");
}

PEL_CASE(output_reaches_both_streams_in_order) {
    PEL_CHECK(__iob_func() == _iob);
    pel_capture_output(1);
    PEL_CHECK_EQUAL(puts("line"), 0);
    PEL_CHECK_EQUAL(fputs("out ", &_iob[1]), 0);
    PEL_CHECK_EQUAL(fputs("err ", __iob_func() + 2), 0);
    PEL_CHECK_EQUAL(fwrite("abcdefgh", 2, 3, &_iob[1]), 3);
    PEL_CHECK_EQUAL(fwrite("abc", 0, 3, &_iob[1]), 0);
    PEL_CHECK_EQUAL(fprintf(&_iob[2], "%d!", 5), 2);
    PEL_CHECK_EQUAL(print_list("%s-%d", "v", 9), 3);
    PEL_CHECK_EQUAL(print_list_to(&_iob[1], "[%5.1f]", 2.3), 7);
    PEL_CHECK_EQUAL(fflush(0), 0);
    PEL_CHECK_EQUAL(fflush(&_iob[1]), 0);
    PEL_CHECK_EQUAL(fflush(&_iob[0]), 0);
    PEL_CHECK_TEXT(pel_captured_output(), "line\nout err abcdef5!v-9[  2.3]");
    PEL_CHECK_TEXT(pel_output_complaints(), "");
}

PEL_CASE(refused_calls_write_nothing_and_read_no_argument) {
    pel_capture_output(1);
    int count = 7;
    REFUSED(printf(unchecked("before %n after"), &count), -1,
            "printf: %n, which writes through its argument");
    PEL_CHECK_EQUAL(count, 7);
    // The whole format is checked first: the text before the refused conversion
    // is not written, and the argument that comes before it is not read.
    REFUSED(printf(unchecked("%s%q"), unreadable), -1,
            "printf: a conversion letter that the C runtime");
    REFUSED(printf(unchecked("%s%"), unreadable), -1, "printf: a conversion cut short by the end");
    REFUSED(printf(unchecked("%-08"), 1), -1, "printf: a conversion cut short by the end");
    REFUSED(printf(unchecked("%5%"), 0), -1, "printf: a %% with flags, a width or a length");
    REFUSED(printf(unchecked("%100000d"), 1), -1, "printf: a width beyond 65535");
    REFUSED(printf(unchecked("%.100000d"), 1), -1, "printf: a precision beyond 65535");
    REFUSED(printf(unchecked("%s%Ld"), unreadable, 1), -1,
            "printf: a length modifier that does not go");
    REFUSED(printf(unchecked("%hf"), 1.0), -1, "printf: a length modifier that does not go");
    REFUSED(printf(unchecked("%lls"), ""), -1, "printf: a length modifier that does not go");
    REFUSED(printf(unchecked("%I64c"), 'c'), -1, "printf: a length modifier that does not go");
    REFUSED(printf(unchecked("%lp"), &count), -1, "printf: a length modifier that does not go");
    REFUSED(printf(0), -1, "printf: the format is null");
    // What only the arguments show refuses the call as well.
    REFUSED(printf(unchecked("%*d"), 100000, 1), -1, "printf: a width beyond 65535");
    REFUSED(printf(unchecked("%*d"), -2147483647 - 1, 1), -1, "printf: a width beyond 65535");
    REFUSED(printf(unchecked("%.*d"), 65536, 1), -1, "printf: a precision beyond 65535");
    REFUSED(printf(unchecked("ok %ls"), L"\u0100"), -1, "printf: a wide character beyond U+00FF");
    REFUSED(printf(unchecked("%lc"), 0x100), -1, "printf: a wide character beyond U+00FF");
    // Streams other than standard output and error; their arguments are not read.
    REFUSED(fprintf(&_iob[0], unchecked("%s"), unreadable), -1,
            "fprintf: the stream 0x"); // standard input
    REFUSED(fprintf(reinterpret_cast<FILE*>(&count), unchecked("%s"), unreadable), -1,
            "is not standard output or standard error");
    REFUSED(fputs("x", &_iob[3]), -1, "fputs: the stream");
    REFUSED(static_cast<int>(fwrite("x", 1, 1, &_iob[0])), 0, "fwrite: the stream");
    REFUSED(fflush(&_iob[3]), -1, "fflush: the stream");
    REFUSED(static_cast<int>(fwrite("x", 0x10000, 0x10000, &_iob[1])), 0,
            "fwrite: 65536 items of 65536 bytes are more than 4 GiB");
    REFUSED(static_cast<int>(fwrite(0, 1, 1, &_iob[1])), 0, "fwrite: the items are null");
    REFUSED(puts(0), -1, "puts: the text is null");
}

PEL_CASE_FAILS(a_refused_call_fails_the_case_when_output_is_not_captured,
               "printf: %n, which writes through its argument, in the format \"%n\"") {
    int count = 0;
    printf("%n", &count);
}

// Capture ends with its case: the next case's output reaches the streams, and
// the texts kept stay until capture starts again.
PEL_CASE(capture_started_in_one_case) {
    pel_capture_output(1);
    printf("kept");
}

PEL_CASE(capture_stops_at_the_end_of_a_case) {
    PEL_CHECK_EQUAL(printf("printed: %d and %s\n", 42, "done"), 21);
    PEL_CHECK_EQUAL(fprintf(&_iob[2], "on standard error: %s\n", "yes"), 23);
    const char* kept = pel_captured_output();
    PEL_CHECK(*kept == 0 || (contains(kept, "kept") && !contains(kept, "printed")));
}
