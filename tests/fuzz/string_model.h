// SPDX-License-Identifier: BSL-1.0
// A model of the strings for differential fuzzing, written from the storage rules
// and not from the library's code. The text of a model string lives in a host
// string; its storage block is a record of a capacity, a number of owners and the
// frozen mark. A model string has the library string's interface, so one piece of
// test code drives both and the two can be compared after every call.
//
// Where the rules leave a source inside the edited string open, the model takes
// the units the source held before the call, as the library promises.
#ifndef ZUBCPRT_TESTS_FUZZ_STRING_MODEL_H
#define ZUBCPRT_TESTS_FUZZ_STRING_MODEL_H

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "support/probe.h"
#include "support/raised.h"

namespace model {

using probe::Raised;

// What a model call raises where the library raises out_of_range or length_error.
struct Failure {
    Raised kind;
};

// Raised instead of letting a string grow beyond kBound units. The call is then
// made on neither side, so no input can exhaust memory. kBound has its five low
// bits set, so no block that the model keeps is ever larger.
struct Refused {};
constexpr unsigned kBound = 2047;

// Holds no text. Each owner keeps its own copy of the units in its text_, so sharing exists here
// only as a number, and moving a string to another block copies no units.
struct Block {
    unsigned id;     // never reused, so a block can be followed from call to call
    unsigned owners; // 0: a free slot; the share count is owners - 1
    unsigned capacity;
    // Set by freeze() and not cleared while the block lives. A string loses the mark by moving to
    // a new block. A frozen block has one owner, because share_assign() does not join it.
    bool frozen;
};

// The blocks of every model string, as plain data: a caller saves them before a
// call and puts them back when the call is refused.
struct Blocks {
    std::vector<Block> slots;
    unsigned next_id = 1;

    // Takes the lowest free slot and lengthens the table only when none is free: with owners 1, 0,
    // 2 the new block goes into slot 1. The push_back may move the table, so a Block reference
    // must not be held across this call. Strings keep the index instead.
    int make(unsigned capacity) {
        unsigned slot = 0;
        while (slot < slots.size() && slots[slot].owners != 0)
            ++slot;
        if (slot == slots.size())
            slots.push_back(Block{});
        slots[slot] = Block{next_id++, 1, capacity, false};
        return static_cast<int>(slot);
    }
    // Freed slots stay in the vector, so its size is not the number of blocks in use.
    unsigned live() const {
        return static_cast<unsigned>(std::count_if(slots.begin(), slots.end(),
                                                   [](const Block& b) { return b.owners != 0; }));
    }
};

// One table serves the strings of both unit types, so ids and slots are unique across them.
inline Blocks& blocks() {
    static Blocks all;
    return all;
}

[[noreturn]] inline void fail(Raised kind) { throw Failure{kind}; }

// Length and units come from text_, capacity and sharing from the block at slot_. Public calls
// check positions first, then copy the source units, then let grow(), split() or freeze() settle
// the block, and change text_ last.
template <class C>
class String {
public:
    using Text = probe::Host<C>;
    using value_type = typename Text::value_type;
    using iterator = value_type*;
    using const_iterator = const value_type*;
    static constexpr unsigned npos = 0xFFFFFFFF;
    // The longest length grow() accepts. Between kBound and this limit a call is refused, and
    // above it the call fails. A length of 0x7FFFFFFE is therefore a length_error for two-byte
    // units but a refusal for one-byte units.
    static constexpr unsigned max = sizeof(C) == 1 ? 0xFFFFFFFD : 0x7FFFFFFD;

    template <class P>
    struct Reverse {
        P p;
        P base() const { return p; }
    };

    // A string's state without its ownership, for putting a refused call back.
    struct Saved {
        // The owner count is not in here. It returns only when the caller also puts the saved
        // Blocks back.
        Text text;
        int slot;
    };
    Saved save() const { return {text_, slot_}; }
    // Sets slot_ directly, without release() or a new owner. Adjusting counts here would count
    // twice once the saved table is back.
    void restore(const Saved& s) {
        text_ = s.text;
        slot_ = s.slot;
    }

    // What the comparison with the library reads.
    bool has_storage() const { return slot_ >= 0; }
    int slot() const { return slot_; }
    // This and share_count() need has_storage() to be true, since slot -1 names no block.
    unsigned block_id() const { return block().id; }
    // A frozen block reads as 255 whatever its owners. Otherwise three owners read as 2 and a sole
    // owner as 0.
    unsigned share_count() const { return block().frozen ? 255 : block().owners - 1; }
    const Text& text() const { return text_; }

    // Construction and assignment.
    String() = default;
    // Starts without storage and then takes the assignment path, so a copy joins the block of x
    // unless x is empty, frozen or already at the sharing limit.
    String(const String& x) { share_assign(x, 0, npos); }
    String(const String& x, unsigned pos, unsigned n) { share_assign(x, pos, n); }
    String(const value_type* s, unsigned n) { counted_assign(s, n); }
    String(const value_type* s) { counted_assign(s, length_of(s)); }
    String(unsigned n, value_type c) { fill_assign(n, c); }
    String(const value_type* first, const value_type* last) { range_assign(first, last); }
    ~String() { tidy(true); }

    String& operator=(const String& x) { return share_assign(x, 0, npos); }
    String& operator=(const value_type* s) { return counted_assign(s, length_of(s)); }
    String& operator=(value_type c) { return fill_assign(1, c); }
    String& assign(const String& x) { return share_assign(x, 0, npos); }
    String& assign(const String& x, unsigned pos, unsigned n) { return share_assign(x, pos, n); }
    String& assign(const value_type* s, unsigned n) { return counted_assign(s, n); }
    String& assign(const value_type* s) { return counted_assign(s, length_of(s)); }
    String& assign(unsigned n, value_type c) { return fill_assign(n, c); }
    String& assign(const value_type* first, const value_type* last) {
        return range_assign(first, last);
    }

    // Size and capacity.
    unsigned size() const { return static_cast<unsigned>(text_.size()); }
    unsigned length() const { return size(); }
    unsigned capacity() const { return has_storage() ? block().capacity : 0; }
    unsigned max_size() const { return max; }
    bool empty() const { return size() == 0; }
    // Without storage this points at the common zero unit, so the result is not null, while
    // begin() and end() do return null then.
    const value_type* c_str() const { return has_storage() ? text_.c_str() : &nul(); }
    const value_type* data() const { return c_str(); }

    // A length equal to the current one goes through erase(), which removes nothing but still
    // gives a sharing string its own block. Shrinking keeps the block of a sole owner, even at
    // length 0.
    void resize(unsigned n, value_type c) {
        if (n > size())
            append(n - size(), c);
        else
            erase(n, npos);
    }
    void resize(unsigned n) { resize(n, value_type()); }
    void reserve(unsigned n = 0) {
        // A request within the capacity does nothing, so a shared block stays shared. A larger one
        // moves to a new block, and the length stays as it was because grow() does not set it.
        if (capacity() < n)
            grow(n, false);
    }
    // Text and slot move together, so no owner count changes, and capacity and frozen mark go
    // along with their block.
    void swap(String& x) {
        std::swap(text_, x.text_);
        std::swap(slot_, x.slot_);
    }

    // Element access: the writable forms freeze.
    iterator begin() {
        // Must come before the pointer is handed out: from here on the caller can write through
        // it, so the block may have no other owner and may gain none later.
        freeze();
        return has_storage() ? &text_[0] : nullptr;
    }
    iterator end() {
        freeze();
        return has_storage() ? &text_[0] + size() : nullptr;
    }
    const_iterator begin() const { return has_storage() ? text_.c_str() : nullptr; }
    const_iterator end() const { return has_storage() ? text_.c_str() + size() : nullptr; }
    Reverse<iterator> rbegin() { return {end()}; }
    Reverse<iterator> rend() { return {begin()}; }
    Reverse<const_iterator> rbegin() const { return {end()}; }
    Reverse<const_iterator> rend() const { return {begin()}; }

    value_type& at(unsigned pos) {
        // Checked before freeze(), so a failing call leaves a shared block shared. The position
        // just after the last unit fails here, though operator[] accepts it.
        if (pos >= size())
            fail(Raised::out_of_range);
        freeze();
        return text_[pos];
    }
    const value_type& at(unsigned pos) const {
        if (pos >= size())
            fail(Raised::out_of_range);
        return text_[pos];
    }
    value_type& operator[](unsigned pos) {
        // These cases return the common zero unit and do not freeze. A position equal to size() in
        // a string with storage does freeze, and gives the terminator.
        if (pos > size() || !has_storage())
            return nul();
        freeze();
        return text_[pos];
    }
    const value_type& operator[](unsigned pos) const { return has_storage() ? text_[pos] : nul(); }

    unsigned copy(value_type* dest, unsigned n, unsigned pos) const {
        // A position equal to size() is valid and copies nothing. No terminator is written to
        // dest.
        if (pos > size())
            fail(Raised::out_of_range);
        n = std::min(n, size() - pos);
        std::copy_n(text_.begin() + pos, n, dest);
        return n;
    }
    // The constructor from a part performs the same sharing assignment on an empty
    // string, and returning it as a prvalue adds no copy of its own.
    String substr(unsigned pos, unsigned n) const { return String(*this, pos, n); }

    // Editing.
    String& append(const String& x, unsigned spos, unsigned n) {
        // The order matters: position, then the cut count, then the length, and only then the
        // early return. Appending nothing leaves the block shared, and a failure changes nothing.
        if (spos > x.size())
            fail(Raised::out_of_range);
        n = std::min(n, x.size() - spos);
        length_check(size(), n);
        if (n == 0)
            return *this;
        const Text part = x.text_.substr(spos, n);
        // The sum cannot wrap after length_check(). The result of grow() can be ignored, since it
        // is false only for a length of 0 and n is above 0 here.
        grow(size() + n, false);
        text_ += part;
        return *this;
    }
    String& append(const value_type* s, unsigned n) {
        length_check(size(), n);
        if (n == 0)
            return *this;
        // If the new length is over max, read() gives no units and grow() raises the error before
        // they would be used.
        const Text part = read(s, n, size() + n);
        grow(size() + n, false);
        text_ += part;
        return *this;
    }
    String& append(unsigned n, value_type c) {
        length_check(size(), n);
        if (n == 0)
            return *this;
        grow(size() + n, false);
        text_.append(n, c);
        return *this;
    }
    String& append(const String& x) { return append(x, 0, npos); }
    String& append(const value_type* s) { return append(s, length_of(s)); }
    String& append(const value_type* first, const value_type* last) {
        // Asking for end() freezes, so even an empty range unshares and freezes a string with
        // storage. Without storage e is null, which pdif() turns into position 0.
        iterator e = end();
        return replace(e, e, first, last);
    }
    String& operator+=(const String& x) { return append(x, 0, npos); }
    String& operator+=(const value_type* s) { return append(s, length_of(s)); }
    String& operator+=(value_type c) { return append(1, c); }

    String& insert(unsigned pos, const String& x, unsigned spos, unsigned n) {
        if (pos > size() || spos > x.size())
            fail(Raised::out_of_range);
        n = std::min(n, x.size() - spos);
        length_check(size(), n);
        if (n == 0)
            return *this;
        const Text part = x.text_.substr(spos, n);
        grow(size() + n, false);
        text_.insert(pos, part);
        return *this;
    }
    String& insert(unsigned pos, const value_type* s, unsigned n) {
        if (pos > size())
            fail(Raised::out_of_range);
        length_check(size(), n);
        if (n == 0)
            return *this;
        const Text part = read(s, n, size() + n);
        grow(size() + n, false);
        text_.insert(pos, part);
        return *this;
    }
    String& insert(unsigned pos, unsigned n, value_type c) {
        if (pos > size())
            fail(Raised::out_of_range);
        length_check(size(), n);
        if (n == 0)
            return *this;
        grow(size() + n, false);
        text_.insert(pos, n, c);
        return *this;
    }
    String& insert(unsigned pos, const String& x) { return insert(pos, x, 0, npos); }
    String& insert(unsigned pos, const value_type* s) { return insert(pos, s, length_of(s)); }
    iterator insert(iterator it, value_type c) {
        // begin() freezes the string first. The model's text does not move when the block is
        // unshared, so the iterator still points into it.
        const unsigned pos = pdif(it, begin());
        insert(pos, 1, c);
        // The insertion may have moved the string to a new, unfrozen block, so begin() is called
        // again to freeze that one before a writable pointer leaves.
        return begin() + pos;
    }
    void insert(iterator it, unsigned n, value_type c) { insert(pdif(it, begin()), n, c); }
    void insert(iterator it, const value_type* first, const value_type* last) {
        replace(it, it, first, last);
    }

    String& erase(unsigned pos = 0, unsigned n = npos) {
        if (pos > size())
            fail(Raised::out_of_range);
        // Comes before the count is cut and tested, so erasing zero units still unshares. With
        // "abcde" in a block of two owners, erase(5) removes nothing but leaves the string as sole
        // owner of a new block.
        split();
        n = std::min(n, size() - pos);
        if (n == 0)
            return *this;
        text_.erase(pos, n);
        // The shorter text fits the block, so this changes nothing but the empty case, where the
        // block is kept with no text.
        grow(size(), false);
        return *this;
    }
    iterator erase(iterator it) {
        const unsigned pos = pdif(it, begin());
        erase(pos, 1);
        return psum(pos);
    }
    iterator erase(iterator first, iterator last) {
        const unsigned pos = pdif(first, begin());
        // An empty range gives a count of 0. Without storage both pointers are null and both
        // differences are 0.
        erase(pos, pdif(last, first));
        return psum(pos);
    }

    String& replace(unsigned pos, unsigned m, const String& x, unsigned spos, unsigned n) {
        if (pos > size() || spos > x.size())
            fail(Raised::out_of_range);
        // The counts are cut before the length check, because only the units that stay count: with
        // size 10, pos 8 and m npos, m becomes 2 and 8 units are kept.
        m = std::min(m, size() - pos);
        n = std::min(n, x.size() - spos);
        length_check(size() - m, n);
        const Text part = x.text_.substr(spos, n);
        return replace_with(pos, m, part);
    }
    String& replace(unsigned pos, unsigned m, const value_type* s, unsigned n) {
        if (pos > size())
            fail(Raised::out_of_range);
        m = std::min(m, size() - pos);
        length_check(size() - m, n);
        const Text part = read(s, n, size() - m + n);
        // The requested n goes along separately because part is empty when the length is over max.
        // Its own size would hide the excess from grow().
        return replace_with(pos, m, part, n);
    }
    String& replace(unsigned pos, unsigned m, unsigned n, value_type c) {
        if (pos > size())
            fail(Raised::out_of_range);
        m = std::min(m, size() - pos);
        length_check(size() - m, n);
        // Must come before the fill text is built, so that it is not built with more than kBound
        // units.
        bound(size() - m + n);
        const Text part = size() - m + n <= max ? Text(n, c) : Text();
        return replace_with(pos, m, part, n);
    }
    String& replace(unsigned pos, unsigned m, const String& x) {
        return replace(pos, m, x, 0, npos);
    }
    String& replace(unsigned pos, unsigned m, const value_type* s) {
        return replace(pos, m, s, length_of(s));
    }
    String& replace(iterator first, iterator last, const String& x) {
        // begin() freezes, so the iterator forms leave a frozen block unless the edit then moves
        // the string to a new one. Null iterators of a string without storage become position 0
        // and count 0.
        const unsigned pos = pdif(first, begin());
        return replace(pos, pdif(last, first), x, 0, npos);
    }
    String& replace(iterator first, iterator last, const value_type* s, unsigned n) {
        const unsigned pos = pdif(first, begin());
        return replace(pos, pdif(last, first), s, n);
    }
    String& replace(iterator first, iterator last, const value_type* s) {
        const unsigned pos = pdif(first, begin());
        return replace(pos, pdif(last, first), s, length_of(s));
    }
    String& replace(iterator first, iterator last, unsigned n, value_type c) {
        const unsigned pos = pdif(first, begin());
        return replace(pos, pdif(last, first), n, c);
    }
    String& replace(iterator first, iterator last, const value_type* first2,
                    const value_type* last2) {
        const unsigned pos = pdif(first, begin());
        const unsigned m = pdif(last, first);
        const auto k = static_cast<unsigned>(last2 - first2);
        // A count beyond the bound either fails or is refused before any unit is read.
        const Text part = k <= kBound ? Text(first2, first2 + k) : Text();
        // Makes room with k zero units and copies the real ones over them afterwards. The source
        // may lie in this text and would be overwritten here, which is why part was taken first.
        replace(pos, m, k, value_type());
        // Freezes again, since making room may have brought a new block. A string with storage is
        // therefore frozen after this call, unlike after the counted replace.
        iterator b = begin();
        std::copy(part.begin(), part.end(), b + pos);
        return *this;
    }

    // Searching: the host's answers, in 32-bit positions.
    unsigned find(const String& x, unsigned pos) const { return find(x.c_str(), pos, x.size()); }
    unsigned find(const value_type* s, unsigned pos, unsigned n) const {
        return found(text_.find(s, pos, n));
    }
    unsigned find(const value_type* s, unsigned pos) const { return find(s, pos, length_of(s)); }
    unsigned find(value_type c, unsigned pos) const { return find(&c, pos, 1); }
    unsigned rfind(const String& x, unsigned pos) const { return rfind(x.c_str(), pos, x.size()); }
    // A pos of npos is beyond the end of any text the model keeps, so the host starts from the
    // last possible place, as with its own wider npos.
    unsigned rfind(const value_type* s, unsigned pos, unsigned n) const {
        return found(text_.rfind(s, pos, n));
    }
    unsigned rfind(const value_type* s, unsigned pos) const { return rfind(s, pos, length_of(s)); }
    unsigned rfind(value_type c, unsigned pos) const { return rfind(&c, pos, 1); }
    unsigned find_first_of(const String& x, unsigned pos) const {
        return find_first_of(x.c_str(), pos, x.size());
    }
    unsigned find_first_of(const value_type* s, unsigned pos, unsigned n) const {
        return found(text_.find_first_of(s, pos, n));
    }
    unsigned find_first_of(const value_type* s, unsigned pos) const {
        return find_first_of(s, pos, length_of(s));
    }
    unsigned find_first_of(value_type c, unsigned pos) const { return find_first_of(&c, pos, 1); }
    unsigned find_last_of(const String& x, unsigned pos) const {
        return find_last_of(x.c_str(), pos, x.size());
    }
    unsigned find_last_of(const value_type* s, unsigned pos, unsigned n) const {
        return found(text_.find_last_of(s, pos, n));
    }
    unsigned find_last_of(const value_type* s, unsigned pos) const {
        return find_last_of(s, pos, length_of(s));
    }
    unsigned find_last_of(value_type c, unsigned pos) const { return find_last_of(&c, pos, 1); }
    unsigned find_first_not_of(const String& x, unsigned pos) const {
        return find_first_not_of(x.c_str(), pos, x.size());
    }
    unsigned find_first_not_of(const value_type* s, unsigned pos, unsigned n) const {
        return found(text_.find_first_not_of(s, pos, n));
    }
    unsigned find_first_not_of(const value_type* s, unsigned pos) const {
        return find_first_not_of(s, pos, length_of(s));
    }
    unsigned find_first_not_of(value_type c, unsigned pos) const {
        return find_first_not_of(&c, pos, 1);
    }
    unsigned find_last_not_of(const String& x, unsigned pos) const {
        return find_last_not_of(x.c_str(), pos, x.size());
    }
    unsigned find_last_not_of(const value_type* s, unsigned pos, unsigned n) const {
        return found(text_.find_last_not_of(s, pos, n));
    }
    unsigned find_last_not_of(const value_type* s, unsigned pos) const {
        return find_last_not_of(s, pos, length_of(s));
    }
    unsigned find_last_not_of(value_type c, unsigned pos) const {
        return find_last_not_of(&c, pos, 1);
    }

    // Comparison over unsigned unit values; a proper prefix orders first.
    int compare(unsigned pos, unsigned count, const value_type* s, unsigned n) const {
        if (pos > size())
            fail(Raised::out_of_range);
        count = std::min(count, size() - pos);
        for (unsigned i = 0; i < std::min(count, n); ++i) {
            const unsigned a = value_of(text_[pos + i]), b = value_of(s[i]);
            if (a != b)
                return a < b ? -1 : 1;
        }
        return count < n ? -1 : count > n ? 1 : 0;
    }
    int compare(const String& x) const { return compare(0, size(), x.c_str(), x.size()); }
    int compare(unsigned pos, unsigned count, const String& x) const {
        return compare(pos, count, x, 0, npos);
    }
    int compare(unsigned pos, unsigned count, const String& x, unsigned pos2,
                unsigned count2) const {
        if (pos2 > x.size())
            fail(Raised::out_of_range);
        return compare(pos, count, x.c_str() + pos2, std::min(count2, x.size() - pos2));
    }
    int compare(const value_type* s) const { return compare(0, size(), s, length_of(s)); }
    int compare(unsigned pos, unsigned count, const value_type* s) const {
        return compare(pos, count, s, length_of(s));
    }

    friend bool operator==(const String& a, const String& b) { return a.compare(b) == 0; }
    friend bool operator==(const value_type* p, const String& s) { return s.compare(p) == 0; }
    friend bool operator==(const String& s, const value_type* p) { return s.compare(p) == 0; }
    friend bool operator!=(const String& a, const String& b) { return a.compare(b) != 0; }
    friend bool operator!=(const value_type* p, const String& s) { return !(p == s); }
    friend bool operator!=(const String& s, const value_type* p) { return !(s == p); }
    friend bool operator<(const String& a, const String& b) { return a.compare(b) < 0; }
    // Only compare() with the string on the left exists, so the sign is turned round: for "a" <
    // "b" with the string "b", compare gives 1 and the answer is true.
    friend bool operator<(const value_type* p, const String& s) { return s.compare(p) > 0; }
    friend bool operator<(const String& s, const value_type* p) { return s.compare(p) < 0; }
    friend bool operator>(const String& a, const String& b) { return b < a; }
    friend bool operator>(const value_type* p, const String& s) { return s < p; }
    friend bool operator>(const String& s, const value_type* p) { return p < s; }
    friend bool operator<=(const String& a, const String& b) { return !(b < a); }
    friend bool operator<=(const value_type* p, const String& s) { return !(s < p); }
    friend bool operator<=(const String& s, const value_type* p) { return !(p < s); }
    friend bool operator>=(const String& a, const String& b) { return !(a < b); }
    friend bool operator>=(const value_type* p, const String& s) { return !(p < s); }
    friend bool operator>=(const String& s, const value_type* p) { return !(s < p); }

    // Concatenation: a temporary built from the left operand, the right one
    // appended, and the result copied from the temporary.
    friend String operator+(const String& a, const String& b) {
        // t may join the block of a, and the append then moves it to its own. If b is empty the
        // append does nothing, so the result shares the block of a.
        String t(a);
        t.append(b, 0, npos);
        // The copy joins the block of t, and the end of t drops the count again. The result thus
        // keeps the block in which the text was built.
        return String(t);
    }
    friend String operator+(const value_type* p, const String& b) {
        String t(p);
        t.append(b, 0, npos);
        return String(t);
    }
    friend String operator+(value_type c, const String& b) {
        String t(1, c);
        t.append(b, 0, npos);
        return String(t);
    }
    friend String operator+(const String& a, const value_type* p) {
        String t(a);
        t.append(p, length_of(p));
        return String(t);
    }
    friend String operator+(const String& a, value_type c) {
        String t(a);
        t.append(1, c);
        return String(t);
    }

private:
    static value_type& nul() {
        static value_type zero = 0; // never written: callers write only inside a text
        return zero;
    }
    static unsigned length_of(const value_type* s) {
        return static_cast<unsigned>(std::char_traits<value_type>::length(s));
    }
    static unsigned value_of(value_type u) {
        // Without the unsigned step a signed char 0xFF would widen to 0xFFFFFFFF instead of 255.
        return static_cast<unsigned>(static_cast<std::make_unsigned_t<value_type>>(u));
    }
    static unsigned found(std::size_t pos) {
        return pos == Text::npos ? npos : static_cast<unsigned>(pos);
    }
    static unsigned pdif(const value_type* p, const value_type* q) {
        return p == nullptr ? 0 : static_cast<unsigned>(p - q);
    }
    iterator psum(unsigned pos) { return has_storage() ? &text_[0] + pos : nullptr; }

    // The reference lasts only until the next Blocks::make(), and the string must have storage. It
    // is writable from const members because the record belongs to the table, not to the string.
    Block& block() const { return blocks().slots[static_cast<unsigned>(slot_)]; }
    bool shared() const { return has_storage() && !block().frozen && block().owners > 1; }

    // A new length of npos or more fails before anything changes.
    static void length_check(unsigned kept, unsigned n) {
        // Written as a subtraction so that it cannot wrap. With 10 units kept, n = 0xFFFFFFF5
        // leaves 10 and fails. One less leaves 11 and passes, and grow() then rejects the sum
        // 0xFFFFFFFE as over max.
        if (npos - n <= kept)
            fail(Raised::length_error);
    }
    // A length that the rules let through but that would pass the bound.
    static void bound(unsigned n) {
        // Lengths over max pass through on purpose, so that grow() reports them as length_error
        // and not as a refusal.
        if (n <= max && n > kBound)
            throw Refused{};
    }
    // The units of an array source, taken before the string changes; none when
    // the new length is too long, since then nothing is read.
    static Text read(const value_type* s, unsigned n, unsigned new_length) {
        bound(new_length);
        return new_length <= max ? Text(s, s + n) : Text();
    }

    void release() {
        // At 0 owners the slot is free for make(), though its old record stays until then. The
        // text is left alone, which copy_block() depends on.
        if (has_storage())
            --block().owners;
        slot_ = -1;
    }
    // With false the string forgets its block without lowering the owner count.
    void tidy(bool release_block) {
        if (release_block)
            release();
        slot_ = -1;
        text_.clear();
    }

    // A new sole block of n | 31 units holding as many of the units as fit.
    void copy_block(unsigned n) {
        // Rounds up to the next capacity with five low bits set: 31 stays 31, 32 becomes 63. Close
        // to max the rounding could pass the limit, and then the plain n is used.
        unsigned r = n | 31;
        if (r > max)
            r = n;
        if (r > kBound)
            throw Refused{};
        // Made before the old block is released, so the new block cannot take the old slot. The
        // refusal above comes earlier still, before any count changes.
        const int fresh = blocks().make(r);
        release();
        slot_ = fresh;
        // Happens when a sharing string of 100 units is assigned 3: the new block holds 31, so the
        // text is cut to 31 before the caller replaces it.
        if (text_.size() > r)
            text_.resize(r);
    }

    // Prepares the block for n units. True tells the caller to put the units in place and set the
    // length, false that n was 0 and the text is already empty. Assignments pass trim to drop
    // large blocks, edits do not.
    bool grow(unsigned n, bool trim) {
        if (n > max)
            fail(Raised::length_error);
        if (shared()) {
            // A sharing string cannot empty the common block, so it gives up its ownership and
            // ends without storage. A sole owner without trim keeps its block instead.
            if (n == 0) {
                tidy(true);
                return false;
            }
            copy_block(n);
            return true;
        }
        if (n == 0) {
            if (trim)
                tidy(true);
            else
                text_.clear();
            return false;
        }
        if (trim) {
            // An assignment keeps only a block of 31 units that is large enough. With capacity 63,
            // assigning 5 units gives a new block of 31, and assigning 40 a new one of 63. A kept
            // block also keeps its frozen mark.
            if (!has_storage() || block().capacity > 31 || block().capacity < n) {
                tidy(true);
                copy_block(n);
            }
            return true;
        }
        // A frozen block with room stays frozen. Growing past its capacity moves the string to a
        // new block without the mark.
        if (!has_storage() || block().capacity < n)
            copy_block(n);
        return true;
    }

    void split() {
        if (!shared())
            return;
        // Copied first because tidy() clears text_. The new block is sized by the length alone, so
        // 5 units from a shared block of 63 end in one of 31.
        const Text units = text_;
        tidy(true);
        counted_assign(units.data(), static_cast<unsigned>(units.size()));
    }
    void freeze() {
        // Unshares before marking, so that the mark and later writes through a pointer concern
        // this string alone.
        if (shared())
            grow(size(), false);
        if (has_storage())
            block().frozen = true;
    }

    String& share_assign(const String& x, unsigned pos, unsigned n) {
        if (pos > x.size())
            fail(Raised::out_of_range);
        const unsigned m = std::min(n, x.size() - pos);
        if (&x == this) {
            // Keeps the part in this string's own block, unshared first.
            split();
            // The tail goes first, while positions still count from the old start: for "abcdef"
            // with pos 2 and n 3, the text becomes "abcde" here and "cde" after the first two
            // units are erased.
            if (pos + m < size() && grow(pos + m, false))
                text_.resize(pos + m);
            if (pos > 0) {
                text_.erase(0, pos);
                if (grow(m, false))
                    text_.resize(m);
            }
            return *this;
        }
        // Only a whole, non-empty text is shared. The test of m also keeps share_count() from
        // being asked of a string without storage. A count stops at 254, since 255 means frozen,
        // and a further copy gets its own block.
        if (m > 0 && m == x.size() && x.share_count() < 254) {
            const int slot = x.slot_;
            const Text units = x.text_;
            // If both strings already share this block, x is still an owner after the release, so
            // the slot cannot become free, and the increment below restores the same count.
            tidy(true);
            slot_ = slot;
            ++block().owners;
            text_ = units;
            return *this;
        }
        // Reached for a part, an empty text, a frozen block or a full count. With m = 0, grow()
        // drops the block and the string ends without storage.
        const Text part = x.text_.substr(pos, m);
        if (grow(m, true))
            text_ = part;
        return *this;
    }
    String& counted_assign(const value_type* s, unsigned n) {
        // Taken before grow(), because s may point into this text, which grow() can clear.
        const Text units = read(s, n, n);
        if (grow(n, true))
            text_ = units;
        return *this;
    }
    String& fill_assign(unsigned n, value_type c) {
        if (n == npos)
            fail(Raised::length_error);
        bound(n);
        if (grow(n, true))
            text_.assign(n, c);
        return *this;
    }
    String& range_assign(const value_type* first, const value_type* last) {
        // The assignment is a replacement of the whole text through iterators. The string
        // therefore ends frozen if it has storage, and a later copy of it gets its own block. A
        // block above 31 units is kept, since an edit does not trim.
        freeze();
        iterator b = begin();
        return replace(b, end(), first, last);
    }

    // The replace workers after their checks: unshare, then put part (n units)
    // in place of the m units at pos.
    String& replace_with(unsigned pos, unsigned m, const Text& part, unsigned n) {
        // Comes before both the early return and the check in grow(), so replacing nothing by
        // nothing still unshares, and so does a call that then fails because the length is over
        // max.
        split();
        if (n == 0 && m == 0)
            return *this;
        // False means that the new length is 0. The text has been cleared by then, so there is
        // nothing to put in.
        if (!grow(size() - m + n, false))
            return *this;
        text_.replace(pos, m, part);
        return *this;
    }
    String& replace_with(unsigned pos, unsigned m, const Text& part) {
        return replace_with(pos, m, part, static_cast<unsigned>(part.size()));
    }

    // A non-empty text goes with a slot of 0 or more, and its length stays within that block's
    // capacity. An empty text may have a block or none.
    Text text_;
    int slot_ = -1;
};

} // namespace model

#endif
