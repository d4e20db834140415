// SPDX-License-Identifier: BSL-1.0
// The workloads of peer.h over any string type with the standard member names, to
// be instantiated once in each implementation's own translation unit.
//
// Templates only: what depends on the string type is instantiated apart for each
// type, and what depends on builtin types alone (the text) uses nothing of the
// standard library, so the copies that different ABIs and libraries compile of it
// are the same code.
#ifndef ZUBCPRT_BENCH_KERNELS_H
#define ZUBCPRT_BENCH_KERNELS_H

#include <cstdint>
#include <vector>

#include "peer.h"

namespace bench {

// The compiler must assume the object is read, and memory changed, after each
// operation: results are neither dropped nor hoisted out of the loop.
template <class T>
inline void keep(const T& value) {
    // The empty asm emits no instruction. It takes an address rather than a value, so the same
    // form serves whole strings and the positions returned by the searches, which must then be
    // stored in memory.
    asm volatile("" : : "g"(&value) : "memory");
}

// Words of the letters a to x and spaces. q, u and i occur throughout, so a needle
// "quiz" starts many failed candidates; z and Z occur only where they are placed.
template <class C>
void fill_words(C* out, unsigned units, unsigned seed) {
    // Unsigned wraparound is intended: the sequence depends on seed and units alone, so equal
    // arguments give equal text in each translation unit.
    unsigned state = seed;
    for (unsigned i = 0; i < units; ++i) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the upper half is used.
        // With seed 1 the first state is 1103527590, its upper half 16838, and 16838 % 25 = 13
        // gives 'n'.
        const unsigned r = (state >> 16) % 25;
        out[i] = static_cast<C>(r == 24 ? ' ' : 'a' + r);
    }
}

// Overwrites units in place and adds no terminator, so the caller must have room for the whole of
// what from position at.
template <class C>
void place(C* out, const char* what, unsigned at) {
    for (; *what != 0; ++what, ++at)
        out[at] = static_cast<C>(static_cast<unsigned char>(*what));
}

// Adapts one string type to the function table of a Peer. prepare builds a State on the heap and
// hands it out as an untyped pointer; the chosen kernel casts it back and repeats its operation n
// times, and finish deletes it.
template <class Str>
class StringPeer {
    using C = typename Str::value_type;
    using Size = typename Str::size_type;

    struct State {
        // a is the text worked on, b the needle, set or second operand, and d the target of
        // assignments; c takes part in concat alone. A workload leaves the strings it does not
        // need empty.
        Str a, b, c, d;
        std::vector<C> text;  // zero-terminated
        std::vector<C> piece; // for the edits: 8 bytes of units
        unsigned units = 0;
        Size mid = 0;
    };

    // The reference-counted peers unshare (or mark unshareable) a string whose
    // writable data(), begin() or operator[] is called: reads go through const.
    static State& of(void* p) { return *static_cast<State*>(p); }
    static const Str& read(const Str& s) { return s; }

    // units of words, with "quiz" at the end (or at the start), zero-terminated.
    static std::vector<C> words(unsigned units, bool needle_first, unsigned seed = 1) {
        // The extra unit is the terminator: fill_words writes the first units positions and leaves
        // it zero. units must be at least 4, or units - 4 below would wrap; 8 bytes of two-byte
        // units just meet that.
        std::vector<C> t(units + 1, C(0));
        fill_words(t.data(), units, seed);
        place(t.data(), "quiz", needle_first ? 0 : units - 4);
        return t;
    }
    // The vector counts its terminator, the string must not.
    static Str str(const std::vector<C>& t) { return Str(t.data(), Size(t.size() - 1)); }
    static Str str(const char* units) {
        std::vector<C> t;
        for (; *units != 0; ++units)
            t.push_back(static_cast<C>(static_cast<unsigned char>(*units)));
        t.push_back(C(0));
        return str(t);
    }

    static void copy(void* p, std::uint64_t n) {
        const Str& src = of(p).a;
        for (; n > 0; --n) {
            Str copy(src);
            keep(copy);
        }
    }
    static void substr(void* p, std::uint64_t n) {
        const Str& src = of(p).a;
        for (; n > 0; --n) {
            Str part = src.substr();
            keep(part);
        }
    }
    // Given a pointer without a length, the constructor has to find the terminator itself, so that
    // scan is part of the measured cost.
    static void construct(void* p, std::uint64_t n) {
        const C* text = of(p).text.data();
        for (; n > 0; --n) {
            Str made(text);
            keep(made);
        }
    }
    // One iteration is two assignments. Alternating the sources means d never already holds the
    // text it is given, which a reference-counted string could otherwise notice as a shared
    // buffer.
    static void assign(void* p, std::uint64_t n) {
        State& s = of(p);
        for (; n > 0; --n) {
            s.d = s.a;
            keep(s.d);
            s.d = s.b;
            keep(s.d);
        }
    }
    static void assign_text(void* p, std::uint64_t n) {
        State& s = of(p);
        for (; n > 0; --n) {
            s.d.assign(s.text.data(), Size(s.units));
            keep(s.d);
        }
    }
    // A template parameter rather than an argument, so the choice is settled at compile time and
    // adds no test to the loop.
    template <bool reserved>
    static void append_unit(void* p, std::uint64_t n) {
        const unsigned units = of(p).units;
        for (; n > 0; --n) {
            Str built;
            if (reserved)
                built.reserve(Size(units));
            for (unsigned i = 0; i < units; ++i)
                built += C('a');
            keep(built);
        }
    }
    template <bool reserved>
    static void append_chunk(void* p, std::uint64_t n) {
        const State& s = of(p);
        const unsigned chunk = 16 / sizeof(C);
        for (; n > 0; --n) {
            Str built;
            if (reserved)
                built.reserve(Size(s.units));
            // The last piece is cut to what remains: 8 bytes of one-byte units are a single append
            // of 8, not 16.
            for (unsigned at = 0; at < s.units; at += chunk)
                built.append(s.text.data() + at, Size(s.units - at < chunk ? s.units - at : chunk));
            keep(built);
        }
    }
    static void insert_middle(void* p, std::uint64_t n) {
        State& s = of(p);
        const Size m = Size(s.piece.size());
        // Each iteration restores the length and contents it started from, so n does not affect
        // the work done per iteration.
        for (; n > 0; --n) {
            s.a.insert(s.mid, s.piece.data(), m);
            s.a.erase(s.mid, m);
            keep(s.a);
        }
    }
    static void replace_middle(void* p, std::uint64_t n) {
        State& s = of(p);
        const Size m = Size(s.piece.size());
        for (; n > 0; --n) {
            // With one-byte units m is 8: 4 units become 8, then those 8 become 4 again. The
            // length is restored, and after the first iteration the middle simply stays '#'.
            s.a.replace(s.mid, m / 2, s.piece.data(), m);
            s.a.replace(s.mid, m, s.piece.data(), m / 2);
            keep(s.a);
        }
    }
    static void find_unit(void* p, std::uint64_t n) {
        const Str& text = of(p).a;
        // c_str() is a const member, so reading the unit this way does not unshare b.
        const C unit = of(p).b.c_str()[0];
        for (; n > 0; --n)
            keep(text.find(unit));
    }
    static void find_substring(void* p, std::uint64_t n) {
        const Str& text = of(p).a;
        const Str& needle = of(p).b;
        for (; n > 0; --n)
            keep(text.find(needle));
    }
    static void rfind_substring(void* p, std::uint64_t n) {
        const Str& text = of(p).a;
        const Str& needle = of(p).b;
        for (; n > 0; --n)
            keep(text.rfind(needle));
    }
    static void find_first_of(void* p, std::uint64_t n) {
        const Str& text = of(p).a;
        const Str& set = of(p).b;
        for (; n > 0; --n)
            keep(text.find_first_of(set));
    }
    static void compare(void* p, std::uint64_t n) {
        const Str& a = of(p).a;
        const Str& b = of(p).b;
        for (; n > 0; --n)
            keep(a.compare(b));
    }
    static void concat(void* p, std::uint64_t n) {
        const State& s = of(p);
        for (; n > 0; --n) {
            // Evaluated left to right: each + after the first receives the temporary of the one
            // before, and whether its buffer is reused is part of what is measured.
            Str joined = s.a + s.b + s.c + s.d;
            keep(joined);
        }
    }

    static void finish(void* p) { delete static_cast<State*>(p); }

public:
    static bool applies(Workload) { return true; }

    // On kReady and kWrongResult the job owns the state and the caller must call finish; on
    // kNotApplicable the job is untouched and there is nothing to release.
    static Prepared prepare(Workload w, unsigned bytes, Job* job) {
        auto* s = new State;
        s->units = bytes / unsigned(sizeof(C));
        const unsigned units = s->units;
        s->mid = Size(units / 2);
        s->text = words(units, false);
        const Size npos = Str::npos;
        bool right = true;
        void (*run)(void*, std::uint64_t) = nullptr;
        switch (w) {
        case kCopy:
            s->a = str(s->text);
            run = &copy;
            break;
        case kSubstr:
            s->a = str(s->text);
            run = &substr;
            break;
        case kConstruct:
            run = &construct;
            break;
        case kAssign:
            s->a = str(s->text);
            s->b = str(words(units, false, 2));
            s->d = str(words(units, false, 3));
            run = &assign;
            break;
        case kAssignText:
            s->d = str(words(units, false, 2));
            run = &assign_text;
            break;
        case kAppendUnit:
            run = &append_unit<false>;
            break;
        case kAppendUnitReserved:
            run = &append_unit<true>;
            break;
        case kAppendChunk:
            run = &append_chunk<false>;
            break;
        case kAppendChunkReserved:
            run = &append_chunk<true>;
            break;
        case kInsertMiddle:
        case kReplaceMiddle:
            s->piece.assign(8 / sizeof(C), C('#'));
            s->a = str(s->text);
            // Room for the largest intermediate length, so that the edits measure moving units
            // rather than reallocation.
            s->a.reserve(Size(units + s->piece.size()));
            run = w == kInsertMiddle ? &insert_middle : &replace_middle;
            break;
        case kFindUnit:
        case kFindUnitMiss:
            s->a = str(s->text);
            s->b = str(w == kFindUnit ? "z" : "Z");
            run = &find_unit;
            // The z of the closing "quiz" is the last unit, so 1024 one-byte units must give 1023.
            right = read(s->a).find(read(s->b)[0]) == (w == kFindUnit ? units - 1 : npos);
            break;
        case kFindSubstring:
        case kFindSubstringMiss:
            s->a = str(s->text);
            // "quiZ" agrees with the closing "quiz" in three units and fails on the fourth, so the
            // miss also has to reject a near match.
            s->b = str(w == kFindSubstring ? "quiz" : "quiZ");
            run = &find_substring;
            right = read(s->a).find(s->b) == (w == kFindSubstring ? units - 4 : npos);
            break;
        case kRfindSubstring:
            s->a = str(words(units, true));
            s->b = str("quiz");
            run = &rfind_substring;
            right = read(s->a).rfind(s->b) == 0;
            break;
        case kFindFirstOf:
            s->a = str(s->text);
            s->b = str("0z!Z");
            run = &find_first_of;
            right = read(s->a).find_first_of(s->b) == units - 1;
            break;
        case kCompare:
            s->a = str(s->text);
            // Built from the text again, not copied from a, since a copy could share a's buffer
            // and let compare skip the reading; the check below confirms that the pointers differ.
            s->b = str(s->text); // separate storage, equal units
            run = &compare;
            right = read(s->a).compare(s->b) == 0 && read(s->a).data() != read(s->b).data();
            break;
        case kConcat: {
            const unsigned quarter = units / 4;
            const C* t = s->text.data();
            s->a = Str(t, Size(quarter));
            s->b = Str(t + quarter, Size(quarter));
            s->c = Str(t + 2 * quarter, Size(quarter));
            s->d = Str(t + 3 * quarter, Size(quarter));
            run = &concat;
            // Compared with 4 * quarter, not units, because the division drops any remainder.
            right = (s->a + s->b + s->c + s->d).size() == 4 * quarter;
            break;
        }
        default:
            delete s;
            return kNotApplicable;
        }
        // Filled in even when the check failed, so that the caller can still release the state
        // through finish.
        job->state = s;
        job->run = run;
        job->finish = &finish;
        return right ? kReady : kWrongResult;
    }
};

} // namespace bench

#endif
