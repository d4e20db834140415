// SPDX-License-Identifier: BSL-1.0
// The vector scans, written once over lanes (a vector of 16-bit units and its
// operations, wide_scan.cpp) and expanded there once per instruction set, each
// time inside a namespace of its own: a function's instruction set is fixed
// where it is declared, so one expansion cannot serve two. The including
// namespace defines `widest`, the widest lanes of its instruction set, and the
// macro ZUBCPRT_SCAN_TARGET, the target attribute that every function here
// carries (lambdas would not: they keep the default instruction set). No
// include guard: it is meant to be included more than once.
//
// find, compare and fill take at least a whole vector, and never touch a unit
// outside the range: the first and the last vector are unaligned and lie
// inside it, and the aligned ones between overlap them, which changes neither
// the first match, nor the first difference, nor what a fill leaves. length
// cannot know where its range ends, and reads whole aligned vectors instead.

// The number of units from ptr to the next vector boundary after it: 1 to
// L::units, as ptr lies on a unit boundary.
template <class L>
ZUBCPRT_SCAN_TARGET inline std::size_t head_units(const unsigned short* ptr) {
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(ptr) & (L::bytes - 1);
    return (L::bytes - offset) / 2;
}

template <class L>
ZUBCPRT_SCAN_TARGET const unsigned short* find_in(const unsigned short* ptr, std::size_t n,
                                                  unsigned short ch) {
    const std::size_t w = L::units;
    const typename L::reg key = L::splat(ch);
    unsigned int found = L::bits(L::same(L::loadu(ptr), key));
    if (found != 0)
        return ptr + first_unit(found);
    std::size_t done = head_units<L>(ptr);
    // Four vectors per test while nothing is found; the loop after it finds which unit.
    for (; n - done >= 4 * w; done += 4 * w) {
        const unsigned short* at = ptr + done;
        const typename L::reg any = L::either(
            L::either(L::same(L::load(at), key), L::same(L::load(at + w), key)),
            L::either(L::same(L::load(at + 2 * w), key), L::same(L::load(at + 3 * w), key)));
        if (L::bits(any) != 0)
            break;
    }
    for (; n - done >= w; done += w)
        if ((found = L::bits(L::same(L::load(ptr + done), key))) != 0)
            return ptr + done + first_unit(found);
    if (done == n)
        return nullptr;
    done = n - w; // the last vector: the units it shares with earlier ones hold no match
    found = L::bits(L::same(L::loadu(ptr + done), key));
    return found != 0 ? ptr + done + first_unit(found) : nullptr;
}

template <class L>
ZUBCPRT_SCAN_TARGET int compare_in(const unsigned short* left, const unsigned short* right,
                                   std::size_t n) {
    // Only left's loads are aligned: the two texts may lie at any distance.
    const std::size_t w = L::units;
    unsigned int differ = L::all_bits ^ L::bits(L::same(L::loadu(left), L::loadu(right)));
    if (differ != 0)
        return order(left, right, first_unit(differ));
    std::size_t done = head_units<L>(left);
    // Four vectors per test while all are equal; the loop after it finds which unit.
    for (; n - done >= 4 * w; done += 4 * w) {
        const unsigned short *l = left + done, *r = right + done;
        const typename L::reg all = L::both(
            L::both(L::same(L::load(l), L::loadu(r)), L::same(L::load(l + w), L::loadu(r + w))),
            L::both(L::same(L::load(l + 2 * w), L::loadu(r + 2 * w)),
                    L::same(L::load(l + 3 * w), L::loadu(r + 3 * w))));
        if (L::bits(all) != L::all_bits)
            break;
    }
    for (; n - done >= w; done += w)
        if ((differ =
                 L::all_bits ^ L::bits(L::same(L::load(left + done), L::loadu(right + done)))) != 0)
            return order(left, right, done + first_unit(differ));
    if (done == n)
        return 0;
    done = n - w; // the last vector: the units it shares with earlier ones are equal
    differ = L::all_bits ^ L::bits(L::same(L::loadu(left + done), L::loadu(right + done)));
    return differ != 0 ? order(left, right, done + first_unit(differ)) : 0;
}

// Aligned loads only, so that none crosses into a page beyond the terminator's:
// the first holds ptr's unit, and the units before ptr in it are dropped from
// its bits. One vector at a time, so that every load holds a unit of the text
// (the terminator at the latest), and a memory checker that allows partly
// valid aligned loads allows these. They reach past the text's ends within its
// vectors, so the address and thread sanitizers are told not to check them.
template <class L>
ZUBCPRT_SCAN_TARGET ZUBCPRT_SCAN_OVERREAD unsigned int length_in(const unsigned short* ptr) {
    const std::size_t w = L::units;
    const typename L::reg zero = L::splat(0);
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(ptr) & (L::bytes - 1);
    const unsigned short* at = ptr - offset / 2;
    unsigned int found = L::bits(L::same(L::load(at), zero)) >> offset;
    if (found != 0)
        return first_unit(found);
    for (;;) {
        at += w;
        if ((found = L::bits(L::same(L::load(at), zero))) != 0)
            return static_cast<unsigned int>(at - ptr) + first_unit(found);
    }
}

template <class L>
ZUBCPRT_SCAN_TARGET void fill_in(unsigned short* ptr, std::size_t n, unsigned short ch) {
    const std::size_t w = L::units;
    const typename L::reg units = L::splat(ch);
    L::storeu(ptr, units);
    std::size_t done = head_units<L>(ptr);
    for (; n - done >= 4 * w; done += 4 * w) {
        L::store(ptr + done, units);
        L::store(ptr + done + w, units);
        L::store(ptr + done + 2 * w, units);
        L::store(ptr + done + 3 * w, units);
    }
    for (; n - done >= w; done += w)
        L::store(ptr + done, units);
    if (done != n)
        L::storeu(ptr + n - w, units);
}

// The level's routines, for n of at least lanes128::units: ranges shorter than
// the widest vector take the narrower one.

ZUBCPRT_SCAN_TARGET const unsigned short* find(const unsigned short* ptr, unsigned int n,
                                               unsigned short ch) {
    if (n < widest::units)
        return find_in<lanes128>(ptr, n, ch);
    return find_in<widest>(ptr, n, ch);
}

// compare takes at least widest::units units.
ZUBCPRT_SCAN_TARGET int compare(const unsigned short* left, const unsigned short* right,
                                unsigned int n) {
    return compare_in<widest>(left, right, n);
}

ZUBCPRT_SCAN_TARGET ZUBCPRT_SCAN_OVERREAD unsigned int length(const unsigned short* ptr) {
    return length_in<widest>(ptr);
}

ZUBCPRT_SCAN_TARGET void fill(unsigned short* ptr, unsigned int n, unsigned short ch) {
    if (n < widest::units)
        fill_in<lanes128>(ptr, n, ch);
    else
        fill_in<widest>(ptr, n, ch);
}
