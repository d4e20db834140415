// SPDX-License-Identifier: BSL-1.0
// Positions at and past the end, counts past the end and past the maximum,
// reversed ranges and null texts of no units, through every overload that takes
// a position or a count: what is accepted and what it gives, what is refused,
// with exactly which class and message, and the string as it was after a
// refusal, its sharing included. Only erase and the position forms of replace
// unshare before they fail or give nothing, and the iterator forms freeze first.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "support/raised.h"
#include "support/storage_states.h"

namespace {

using probe::npos;
using probe::Raised;
using probe::State;

// Runs a table of edge-case calls, each on a fresh string that shares its block with a keeper, and
// compares four things with the row: what was raised, any answer, the text left and the storage
// left. caught turns an exception into plain data and message gives the text to expect, so one
// loop checks accepted and refused calls alike. The helpers u, text and host come from a base that
// depends on S, which is why test bodies must reach them through this->.
template <class S>
struct BadInput : ::testing::Test, probe::Units<S> {};
using StringTypes = ::testing::Types<zub::string, zub::wstring>;
// The test body is compiled and run once per type in the list, with TypeParam naming it. A row
// therefore has to be valid for narrow and wide units alike, which is why units and texts are made
// by the fixture's helpers and not written as literals of one type.
TYPED_TEST_SUITE(BadInput, StringTypes);

// What left the operation, caught as the host's std::exception after a handler
// for the library's logic_error has seen it and passed it on.
struct Caught {
    // Stays at nothing when the call returns normally, so a row that expects acceptance needs no
    // separate flag.
    Raised raised = Raised::nothing;
    // Empty unless something was raised, which equals message(Raised::nothing); the two can then
    // be compared for every row.
    std::string what;
    // Set only by the inner handler. It shows that a handler for the library's base class catches
    // the exception too, which the exact class recorded in raised does not prove.
    bool by_logic_error = false;
};

// Calls f once, at once, inside two nested try blocks. The inner one notes a library logic_error
// and passes it on; the outer one records the exact class and the message. An exception that does
// not derive from std::exception is not turned into a result and leaves this function.
template <class F>
Caught caught(F&& f) {
    Caught c;
    try {
        try {
            f();
        } catch (const zub::logic_error&) {
            c.by_logic_error = true;
            // A bare throw passes on the same object with its full type. Throwing a named copy of
            // the logic_error would cut it down to the base, and the typeid comparison below would
            // then give other for an out_of_range.
            throw;
        }
    } catch (const std::exception& e) {
        // typeid on a reference to a polymorphic object gives its dynamic type, so only the exact
        // class matches. A plain logic_error, or a class derived from length_error, becomes other,
        // which no row expects and which therefore fails the row.
        c.raised = typeid(e) == typeid(zub::out_of_range)   ? Raised::out_of_range
                   : typeid(e) == typeid(zub::length_error) ? Raised::length_error
                                                            : Raised::other;
        // Copied into a string because the exception object may be gone once the handler ends, and
        // what() points to text that need not outlive it.
        c.what = e.what();
    }
    return c;
}

// The message each class must carry, compared in full and not as a part of what(). For nothing it
// gives the empty text that an untouched Caught holds.
const char* message(Raised r) {
    return r == Raised::out_of_range   ? "invalid string position"
           : r == Raised::length_error ? "string too long"
                                       : "";
}

// "abcde" (L = 5) sharing its block with one other string, the source "xyz"
// (SL = 3).
TYPED_TEST(BadInput, EachOverloadAcceptsOrRefusesItsEdgeArguments) {
    using S = TypeParam;
    using U = typename S::value_type;
    const U q = this->u('q');
    // The rows' lambdas capture this string, p and the other locals by reference, so all of them
    // must outlive the loop. No row may modify it, since every later row counts on "xyz" with
    // three units.
    const S src = this->text("xyz");
    // Points at three units and a terminator. Rows that pair it with a count near npos or max rely
    // on the refusal coming before any unit is read. The reversed pair (p + 2, p) has distance -2,
    // which as an unsigned count is enormous, hence the expected length_error.
    const U* p = src.c_str();
    // Typed as a unit pointer so that the calls choose the overloads taking a pointer and a count.
    // It is paired only with a count of zero.
    const U* null_text = nullptr;
    // Bounds are built from these so that sums land exactly on a limit. With five units kept,
    // adding npos - L gives npos and adding max + 1 - L gives max + 1, one past the maximum. For
    // replace(0, 0, ...) the first is refused while the block is still shared, the second only
    // after unsharing, so the rows expect shared and sole.
    const unsigned L = 5, SL = 3, max = S().max_size();
    // Destination of the copy rows, whose arguments are count and then position. The largest
    // accepted one copies 5 - 2 = 3 units, so eight are enough; no terminator is relied on.
    U buf[8] = {};
    // nothing says that no exception left the call; it is not to be confused with none below,
    // which describes storage.
    constexpr Raised nothing = Raised::nothing, oor = Raised::out_of_range,
                     len = Raised::length_error;
    // The storage expected after the call. Only shared means that the keeper still has company in
    // its block; after sole, none and frozen the keeper must be alone, as the share count check in
    // the loop requires.
    constexpr State sole = State::sole, none = State::none, shared = State::shared,
                    frozen = State::frozen;
    // An aggregate filled by position, so the order of the fields is the order in every row. A row
    // that leaves out the last field expects 0.
    struct Row {
        const char* name;
        std::function<void(S&, long&)> op; // a query leaves its answer in the long
        // For a refusal, the class also fixes the expected message and that logic_error caught it.
        Raised raised;
        // Written narrow and converted by host before the comparison, so one table serves both
        // string types. A refused row repeats "abcde", since a failed call must leave the text
        // alone.
        const char* text; // this string's text afterwards
        // Needed beside the text, because equal texts can be stored differently: assign(str, SL,
        // npos) ends empty with none, while assign(itself, L, npos) ends empty with sole.
        State state;      // and its storage
        // Compared only for accepted calls. The operator[] rows add 1 to the unit read, so a zero
        // unit gives 1 and differs from the 0 that the loop starts with.
        long value = 0;
    };
    // Position 5 is the end and accepted, 6 is refused even with a count of zero. A count over
    // this string or a source string is cut to what remains: replace(1, max + 1, str) drops the
    // four units after 'a' and gives "axyz". A count given with a pointer or a repeated unit is
    // taken as it stands, so too large a one is a length_error. Zeros are often written 0u,
    // because a plain 0 converts to a pointer as readily as to an unsigned number.
    const std::vector<Row> rows = {
        // constructors, with this string as the source
        {"S(str, L, 5)", [&](S& s, long& v) { v = S(s, L, 5).size(); }, nothing, "abcde", shared,
         0},
        {"S(str, L + 1, 0)", [&](S& s, long&) { (void)S(s, L + 1, 0u); }, oor, "abcde", shared},
        {"S(str, npos, 0)", [&](S& s, long&) { (void)S(s, npos, 0u); }, oor, "abcde", shared},
        {"S(str, 2, npos - L)", [&](S& s, long& v) { v = S(s, 2, npos - L).size(); }, nothing,
         "abcde", shared, 3},
        {"S(str, 2, max + 1)", [&](S& s, long& v) { v = S(s, 2, max + 1).size(); }, nothing,
         "abcde", shared, 3},
        {"S(s, npos)", [&](S&, long&) { (void)S(p, npos); }, len, "abcde", shared},
        {"S(s, max + 1)", [&](S&, long&) { (void)S(p, max + 1); }, len, "abcde", shared},
        // NOLINTNEXTLINE(bugprone-string-constructor): no units from no text is the case
        {"S(nullptr, 0)", [&](S&, long& v) { v = S(null_text, 0u).capacity(); }, nothing, "abcde",
         shared},
        {"S(npos, ch)", [&](S&, long&) { (void)S(npos, q); }, len, "abcde", shared},
        {"S(max + 1, ch)", [&](S&, long&) { (void)S(max + 1, q); }, len, "abcde", shared},

        // assignments
        {"assign(str, SL, npos)", [&](S& s, long&) { s.assign(src, SL, npos); }, nothing, "", none},
        {"assign(str, SL + 1, 0)", [&](S& s, long&) { s.assign(src, SL + 1, 0u); }, oor, "abcde",
         shared},
        {"assign(str, npos, npos)", [&](S& s, long&) { s.assign(src, npos, npos); }, oor, "abcde",
         shared},
        {"assign(str, 1, max + 1)", [&](S& s, long&) { s.assign(src, 1, max + 1); }, nothing, "yz",
         sole},
        {"assign(itself, L + 1, 0)", [&](S& s, long&) { s.assign(s, L + 1, 0u); }, oor, "abcde",
         shared},
        {"assign(itself, L, npos)", [&](S& s, long&) { s.assign(s, L, npos); }, nothing, "", sole},
        {"assign(s, npos)", [&](S& s, long&) { s.assign(p, npos); }, len, "abcde", shared},
        {"assign(s, max + 1)", [&](S& s, long&) { s.assign(p, max + 1); }, len, "abcde", shared},
        {"assign(nullptr, 0)", [&](S& s, long&) { s.assign(null_text, 0u); }, nothing, "", none},
        {"assign(npos, ch)", [&](S& s, long&) { s.assign(npos, q); }, len, "abcde", shared},
        {"assign(max + 1, ch)", [&](S& s, long&) { s.assign(max + 1, q); }, len, "abcde", shared},

        // append
        {"append(str, SL, npos)", [&](S& s, long&) { s.append(src, SL, npos); }, nothing, "abcde",
         shared},
        {"append(str, SL + 1, 0)", [&](S& s, long&) { s.append(src, SL + 1, 0u); }, oor, "abcde",
         shared},
        {"append(str, npos, 0)", [&](S& s, long&) { s.append(src, npos, 0u); }, oor, "abcde",
         shared},
        {"append(str, 1, max + 1)", [&](S& s, long&) { s.append(src, 1, max + 1); }, nothing,
         "abcdeyz", sole},
        {"append(s, npos)", [&](S& s, long&) { s.append(p, npos); }, len, "abcde", shared},
        {"append(s, npos - L)", [&](S& s, long&) { s.append(p, npos - L); }, len, "abcde", shared},
        {"append(s, max + 1)", [&](S& s, long&) { s.append(p, max + 1); }, len, "abcde", shared},
        {"append(s, max + 1 - L)", [&](S& s, long&) { s.append(p, max + 1 - L); }, len, "abcde",
         shared},
        {"append(nullptr, 0)", [&](S& s, long&) { s.append(null_text, 0u); }, nothing, "abcde",
         shared},
        {"append(npos, ch)", [&](S& s, long&) { s.append(npos, q); }, len, "abcde", shared},
        {"append(npos - L, ch)", [&](S& s, long&) { s.append(npos - L, q); }, len, "abcde", shared},
        {"append(max + 1 - L, ch)", [&](S& s, long&) { s.append(max + 1 - L, q); }, len, "abcde",
         shared},
        {"append(first, last), reversed", [&](S& s, long&) { s.append(p + 2, p); }, len, "abcde",
         frozen},

        // insert
        {"insert(L, str)", [&](S& s, long&) { s.insert(L, src); }, nothing, "abcdexyz", sole},
        {"insert(L + 1, str)", [&](S& s, long&) { s.insert(L + 1, src); }, oor, "abcde", shared},
        {"insert(npos, str)", [&](S& s, long&) { s.insert(npos, src); }, oor, "abcde", shared},
        {"insert(0, str, SL, npos)", [&](S& s, long&) { s.insert(0u, src, SL, npos); }, nothing,
         "abcde", shared},
        {"insert(0, str, SL + 1, 0)", [&](S& s, long&) { s.insert(0u, src, SL + 1, 0u); }, oor,
         "abcde", shared},
        {"insert(L + 1, str, 0, npos)", [&](S& s, long&) { s.insert(L + 1, src, 0u, npos); }, oor,
         "abcde", shared},
        {"insert(0, str, 1, max + 1)", [&](S& s, long&) { s.insert(0u, src, 1, max + 1); }, nothing,
         "yzabcde", sole},
        {"insert(L + 1, s, 0)", [&](S& s, long&) { s.insert(L + 1, p, 0u); }, oor, "abcde", shared},
        {"insert(npos, s)", [&](S& s, long&) { s.insert(npos, p); }, oor, "abcde", shared},
        {"insert(0, s, npos)", [&](S& s, long&) { s.insert(0u, p, npos); }, len, "abcde", shared},
        {"insert(0, s, npos - L)", [&](S& s, long&) { s.insert(0u, p, npos - L); }, len, "abcde",
         shared},
        {"insert(0, s, max + 1)", [&](S& s, long&) { s.insert(0u, p, max + 1); }, len, "abcde",
         shared},
        {"insert(L, nullptr, 0)", [&](S& s, long&) { s.insert(L, null_text, 0u); }, nothing,
         "abcde", shared},
        {"insert(L + 1, 0, ch)", [&](S& s, long&) { s.insert(L + 1, 0u, q); }, oor, "abcde",
         shared},
        {"insert(0, npos, ch)", [&](S& s, long&) { s.insert(0u, npos, q); }, len, "abcde", shared},
        {"insert(0, npos - L, ch)", [&](S& s, long&) { s.insert(0u, npos - L, q); }, len, "abcde",
         shared},
        {"insert(it, npos, ch)", [&](S& s, long&) { s.insert(s.begin(), npos, q); }, len, "abcde",
         frozen},
        {"insert(it, first, last), reversed", [&](S& s, long&) { s.insert(s.end(), p + 2, p); },
         len, "abcde", frozen},

        // erase: positions are checked before it unshares
        {"erase(L, npos)", [&](S& s, long&) { s.erase(L, npos); }, nothing, "abcde", sole},
        {"erase(L + 1, 0)", [&](S& s, long&) { s.erase(L + 1, 0u); }, oor, "abcde", shared},
        {"erase(npos, npos)", [&](S& s, long&) { s.erase(npos, npos); }, oor, "abcde", shared},
        {"erase(2, npos - L)", [&](S& s, long&) { s.erase(2, npos - L); }, nothing, "ab", sole},
        {"erase(2, max + 1)", [&](S& s, long&) { s.erase(2, max + 1); }, nothing, "ab", sole},
        {"erase(first, last), reversed",
         [&](S& s, long&) { s.erase(s.begin() + 3, s.begin() + 1); }, nothing, "abc", frozen},

        // replace
        {"replace(L, npos, str)", [&](S& s, long&) { s.replace(L, npos, src); }, nothing,
         "abcdexyz", sole},
        {"replace(L + 1, 0, str)", [&](S& s, long&) { s.replace(L + 1, 0u, src); }, oor, "abcde",
         shared},
        {"replace(npos, 0, str)", [&](S& s, long&) { s.replace(npos, 0u, src); }, oor, "abcde",
         shared},
        {"replace(1, max + 1, str)", [&](S& s, long&) { s.replace(1, max + 1, src); }, nothing,
         "axyz", sole},
        {"replace(0, 0, str, SL + 1, 0)", [&](S& s, long&) { s.replace(0u, 0u, src, SL + 1, 0u); },
         oor, "abcde", shared},
        {"replace(0, 0, str, npos, npos)", [&](S& s, long&) { s.replace(0u, 0u, src, npos, npos); },
         oor, "abcde", shared},
        {"replace(0, 0, str, 1, npos)", [&](S& s, long&) { s.replace(0u, 0u, src, 1, npos); },
         nothing, "yzabcde", sole},
        {"replace(L + 1, 0, s, 0)", [&](S& s, long&) { s.replace(L + 1, 0u, p, 0u); }, oor, "abcde",
         shared},
        {"replace(0, 0, s, npos)", [&](S& s, long&) { s.replace(0u, 0u, p, npos); }, len, "abcde",
         shared},
        {"replace(1, 2, s, npos - (L - 2))",
         [&](S& s, long&) { s.replace(1, 2, p, npos - (L - 2)); }, len, "abcde", shared},
        // Passes the length check, unshares, and meets the maximum.
        {"replace(0, 0, s, max + 1 - L)", [&](S& s, long&) { s.replace(0u, 0u, p, max + 1 - L); },
         len, "abcde", sole},
        {"replace(0, 2, nullptr, 0)", [&](S& s, long&) { s.replace(0u, 2, null_text, 0u); },
         nothing, "cde", sole},
        {"replace(L, 0, nullptr, 0)", [&](S& s, long&) { s.replace(L, 0u, null_text, 0u); },
         nothing, "abcde", sole},
        {"replace(L + 1, 0, 0, ch)", [&](S& s, long&) { s.replace(L + 1, 0u, 0u, q); }, oor,
         "abcde", shared},
        {"replace(0, 0, npos, ch)", [&](S& s, long&) { s.replace(0u, 0u, npos, q); }, len, "abcde",
         shared},
        {"replace(0, 0, npos - L, ch)", [&](S& s, long&) { s.replace(0u, 0u, npos - L, q); }, len,
         "abcde", shared},
        {"replace(0, 0, max + 1 - L, ch)", [&](S& s, long&) { s.replace(0u, 0u, max + 1 - L, q); },
         len, "abcde", sole},
        {"replace(first, last, str), reversed",
         [&](S& s, long&) { s.replace(s.begin() + 3, s.begin() + 1, src); }, nothing, "abcxyz",
         frozen},
        {"replace(first, last, npos, ch)",
         [&](S& s, long&) { s.replace(s.begin(), s.begin(), npos, q); }, len, "abcde", frozen},
        {"replace(first, last, first2, last2), reversed",
         [&](S& s, long&) { s.replace(s.begin(), s.end(), p + 2, p); }, len, "abcde", frozen},
        // Reversed inside this string's own block, by two more units than it keeps:
        // the count passes the length check, the new length is past the maximum.
        {"replace(first, last, first2, last2), reversed in itself",
         [&](S& s, long&) { s.replace(s.begin() + 1, s.end(), s.begin() + 3, s.begin()); }, len,
         "abcde", frozen},

        // access and extraction: nothing here unshares or freezes on a refusal
        {"at(L)", [&](S& s, long&) { (void)s.at(L); }, oor, "abcde", shared},
        {"at(npos)", [&](S& s, long&) { (void)s.at(npos); }, oor, "abcde", shared},
        {"at(L) const", [&](S& s, long&) { (void)std::as_const(s).at(L); }, oor, "abcde", shared},
        {"at(npos) const", [&](S& s, long&) { (void)std::as_const(s).at(npos); }, oor, "abcde",
         shared},
        {"operator[](L + 1)", [&](S& s, long& v) { v = s[L + 1] + 1; }, nothing, "abcde", shared,
         1},
        {"operator[](npos)", [&](S& s, long& v) { v = s[npos] + 1; }, nothing, "abcde", shared, 1},
        {"copy(dest, npos, L)", [&](S& s, long& v) { v = s.copy(buf, npos, L); }, nothing, "abcde",
         shared, 0},
        {"copy(dest, 0, L + 1)", [&](S& s, long&) { s.copy(buf, 0u, L + 1); }, oor, "abcde",
         shared},
        {"copy(dest, 0, npos)", [&](S& s, long&) { s.copy(buf, 0u, npos); }, oor, "abcde", shared},
        {"copy(dest, max + 1, 2)", [&](S& s, long& v) { v = s.copy(buf, max + 1, 2); }, nothing,
         "abcde", shared, 3},
        {"substr(L, npos)", [&](S& s, long& v) { v = s.substr(L, npos).capacity(); }, nothing,
         "abcde", shared, 0},
        {"substr(L + 1, 0)", [&](S& s, long&) { (void)s.substr(L + 1, 0u); }, oor, "abcde", shared},
        {"substr(npos, npos)", [&](S& s, long&) { (void)s.substr(npos, npos); }, oor, "abcde",
         shared},
        {"substr(2, npos - L)", [&](S& s, long& v) { v = s.substr(2, npos - L).size(); }, nothing,
         "abcde", shared, 3},

        // comparison
        {"compare(L, npos, str)", [&](S& s, long& v) { v = s.compare(L, npos, src); }, nothing,
         "abcde", shared, -1},
        {"compare(L + 1, 0, str)", [&](S& s, long&) { (void)s.compare(L + 1, 0u, src); }, oor,
         "abcde", shared},
        {"compare(npos, 0, str)", [&](S& s, long&) { (void)s.compare(npos, 0u, src); }, oor,
         "abcde", shared},
        {"compare(0, npos, str, SL, npos)",
         [&](S& s, long& v) { v = s.compare(0u, npos, src, SL, npos); }, nothing, "abcde", shared,
         1},
        {"compare(0, 0, str, SL + 1, 0)",
         [&](S& s, long&) { (void)s.compare(0u, 0u, src, SL + 1, 0u); }, oor, "abcde", shared},
        // The argument's position is checked before this string's.
        {"compare(L + 1, 0, str, npos, 0)",
         [&](S& s, long&) { (void)s.compare(L + 1, 0u, src, npos, 0u); }, oor, "abcde", shared},
        {"compare(L, npos, nullptr, 0)",
         [&](S& s, long& v) { v = s.compare(L, npos, null_text, 0u); }, nothing, "abcde", shared,
         0},
        {"compare(L + 1, 0, nullptr, 0)",
         [&](S& s, long&) { (void)s.compare(L + 1, 0u, null_text, 0u); }, oor, "abcde", shared},

        // size and capacity
        {"resize(npos)", [&](S& s, long&) { s.resize(npos); }, len, "abcde", shared},
        {"resize(max + 1, ch)", [&](S& s, long&) { s.resize(max + 1, q); }, len, "abcde", shared},
        {"reserve(npos)", [&](S& s, long&) { s.reserve(npos); }, len, "abcde", shared},
        {"reserve(max + 1)", [&](S& s, long&) { s.reserve(max + 1); }, len, "abcde", shared},
    };
    for (const Row& row : rows) {
        // Adds the row's name to every failure reported below; the checks are EXPECT, so a failing
        // row does not stop those after it.
        SCOPED_TRACE(row.name);
        // Built anew for each row, so no row sees what an earlier one did to the text or the
        // storage. x.s is the string under test, x.keeper the other owner, and x.block the address
        // they start with.
        probe::Subject<S> x(State::shared, "abcde");
        long value = 0;
        const Caught c = caught([&] { row.op(x.s, value); });
        // Comparing names instead of enumerators makes a failure print words.
        EXPECT_STREQ(probe::name(c.raised), probe::name(row.raised));
        EXPECT_EQ(c.what, message(row.raised));
        // Must hold in both directions: set for every refusal, and not set when the call was
        // accepted.
        EXPECT_EQ(c.by_logic_error, row.raised != nothing);
        // A refused query throws before it can assign its answer, so there is nothing to compare.
        if (row.raised == nothing) {
            EXPECT_EQ(value, row.value);
        }
        EXPECT_EQ(probe::to_host(x.s), this->host(row.text));
        EXPECT_STREQ(probe::name(probe::state(x.s)), probe::name(row.state));
        // The keeper must read "abcde" whatever the row did to the other string. An edit that
        // wrote into the block without leaving it first would show here.
        EXPECT_EQ(probe::to_host(x.keeper), this->host("abcde"));
        // The count is of owners besides the keeper. After the refused insert(L + 1, str) it is
        // still 1; after insert(L, str), which gives x.s a block of its own, it must have fallen
        // to 0.
        EXPECT_EQ(probe::share_count(x.keeper), row.state == shared ? 1u : 0u);
        if (row.state == shared) {
            // Pins the address as well: the string must still point into the very block it began
            // with, not merely hold an equal text in a shared state.
            EXPECT_EQ(probe::text_field(x.s), x.block);
        }
    }
}

} // namespace
