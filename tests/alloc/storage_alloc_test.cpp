// SPDX-License-Identifier: BSL-1.0
// What the string storage asks of the global operator new: nothing for a copy,
// one block of capacity + 2 units for a new value, exactly n units when the rounded
// request fails, and the old value intact when both requests fail.
#include <gtest/gtest.h>
#include <sys/single_threaded.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "alloc/counting_new.h"
#include "support/probe.h"
#include "support/reexec.h"

// Copies that are never used are what these tests observe, and a library
// string is built from a host string's c_str() on purpose.
// NOLINTBEGIN(performance-unnecessary-copy-initialization,readability-redundant-string-cstr)
namespace {

using probe::State;

// Checks which blocks the string storage requests, when it gives them back, and what remains of a
// string when a request is refused. Each row of operations() has a prepare step, run before
// counting starts, and a run step that has to request a new block; two tests take the rows through
// one refused request and through two. Counts are copied into locals while the alloc_probe::Scope
// is open and checked after it closes, so the checks cannot disturb them. The tests at the end do
// the same for exception objects and the message blocks they share.
template <class S>
class StorageAllocTest : public ::testing::Test {
protected:
    typedef typename S::value_type C;
    typedef probe::Storage<S> Private;

    static S make(const std::string& ascii) { return probe::make<S>(ascii); }
    static probe::Host<C> host(const std::string& ascii) { return probe::host<S>(ascii); }
    // A capacity of 31 gives 33 bytes for a one-byte unit; wider units scale the whole sum, the
    // two extra units included.
    static std::size_t block_bytes(unsigned capacity) { return (capacity + 2u) * sizeof(C); }

    // The letters run through the alphabet, so a shifted or cut copy shows up in a comparison. A
    // shorter value is also the beginning of a longer one, which lets one long source serve for
    // each n.
    static std::string value(unsigned n) {
        std::string v;
        for (unsigned i = 0; i < n; ++i)
            v += static_cast<char>('a' + i % 26);
        return v;
    }

    // Leaves a short text in a larger block: the string is first made at the full capacity, then
    // cut to its own beginning, which keeps the block. in_block("old", 63) is made from 63 units
    // and ends with 3. The capacity must not be below the text's length, or the subtraction wraps,
    // and it should be one that rounding yields, such as 63 or 127.
    static S in_block(const std::string& ascii, unsigned capacity) {
        S s = make(ascii + std::string(capacity - ascii.size(), '#'));
        s.assign(s, 0, static_cast<unsigned>(ascii.size()));
        return s;
    }

    // Every operation that asks for a block, with the string it starts from.
    struct Operation {
        const char* name;
        // The deque holds the other owners of a block for as long as the row runs. Adding to its
        // end does not move the strings already in it, so share counts change only by the copies a
        // row makes.
        std::function<void(S&, std::deque<S>&, unsigned)> prepare;
        std::function<void(S&, std::deque<S>&, unsigned)> run;
        // The text that s must have once run has succeeded for this n.
        std::function<std::string(unsigned)> expected;
    };

    static std::vector<Operation> operations() {
        // Built on the first call, which the tests make before they open a scope. The leading '-'
        // puts value(n) at position 1, so the assignment takes a part of the source, never the
        // whole, and cannot simply share its block.
        static const S source = make(std::string("-").append(value(200)));
        // The texts are converted ahead for each n up to 200, so the counted assignment builds no
        // host string that would show up among the requests. A larger n would read past the end of
        // this table.
        static const std::vector<std::basic_string<C>> values = [] {
            std::vector<std::basic_string<C>> v;
            for (unsigned n = 0; n <= 200; ++n)
                v.push_back(probe::units<S>(value(n)));
            return v;
        }();
        const auto assign = [](S& s, std::deque<S>&, unsigned n) { s.assign(values[n].data(), n); };
        // Leaves s and one string in others on the same block, so an operation that needs s on its
        // own has to request one.
        const auto shared = [](S& s, std::deque<S>& others, unsigned n) {
            s = make(value(n));
            others.push_back(s);
        };
        return {
            {"counted assignment to no storage", [](S& s, std::deque<S>&, unsigned) { s = S(); },
             assign, value},
            {"counted assignment to a sole 127",
             [](S& s, std::deque<S>&, unsigned) { s = in_block("old", 127); }, assign, value},
            {"counted assignment to a frozen 63",
             [](S& s, std::deque<S>&, unsigned) {
                 // A value of 40 units would fit in 63, yet the row expects a request: a counted
                 // assignment replaces a block of this size instead of reusing it.
                 s = in_block("old", 63);
                 Private::freeze(s);
             },
             assign, value},
            {"counted assignment to a shared string",
             [](S& s, std::deque<S>& others, unsigned) {
                 s = make("old");
                 others.push_back(s);
             },
             assign, value},
            {"counted assignment from its own text in a sole 127",
             [](S& s, std::deque<S>&, unsigned n) { s = in_block(value(n), 127); },
             [](S& s, std::deque<S>&, unsigned n) { s.assign(s.c_str(), n); }, value},
            {"sharing assignment of a part", [](S& s, std::deque<S>&, unsigned) { s = S(); },
             [](S& s, std::deque<S>&, unsigned n) { s.assign(source, 1, n); }, value},
            {"copy at the sharing limit",
             [](S& s, std::deque<S>& others, unsigned n) {
                 s = S();
                 others.push_back(make(value(n)));
                 // The first string and these 254 copies bring the share count to 254, the highest
                 // a block takes. The assignment in run would be the 255th copy, so it must make a
                 // block of its own.
                 for (int i = 0; i < 254; ++i)
                     others.push_back(others.front());
             },
             [](S& s, std::deque<S>& others, unsigned) { s = others.front(); }, value},
            {"grow keeping the units of a shared string",
             [](S& s, std::deque<S>& others, unsigned) {
                 // With false as its last argument grow keeps the units already there, so the
                 // expected text is "old" for each n while the capacity follows n.
                 s = make("old");
                 others.push_back(s);
             },
             [](S& s, std::deque<S>&, unsigned n) { Private::grow(s, n, false); },
             [](unsigned) { return std::string("old"); }},
            {"split of a shared string", shared,
             [](S& s, std::deque<S>&, unsigned) { Private::split(s); }, value},
            {"freeze of a shared string", shared,
             [](S& s, std::deque<S>&, unsigned) { Private::freeze(s); }, value},
            {"self-assignment of a shared string", shared,
             [](S& s, std::deque<S>&, unsigned) {
                 // Assigning a shared string to itself still ends with s on its own block, so this
                 // row makes a request like the others.
                 S& alias = s;
                 s = alias;
             },
             value},
        };
    }
};
using StringTypes = ::testing::Types<zub::string, zub::wstring>;
TYPED_TEST_SUITE(StorageAllocTest, StringTypes);

TYPED_TEST(StorageAllocTest, CopyingAWholeStringAllocatesNothing) {
    using S = TypeParam;
    // The source is created before the scope opens, so neither its object nor its block counts as
    // a request, while deleting it inside the scope does count as releases.
    auto* source = new S(this->make("copied, never duplicated"));
    unsigned long requests = 0, releases_by_copies = 0, releases = 0;
    {
        alloc_probe::Scope scope;
        {
            const S a(*source);
            S b, c, d;
            b = *source;
            c.assign(a);
            // A part that runs from 0 to npos is the whole string, so it shares the block as the
            // plain assignments do.
            d.assign(b, 0, S::npos);
        }
        requests = alloc_probe::requests();
        // Read after the four copies have gone but before the source is deleted, which separates
        // the copies' releases from the source's own two.
        releases_by_copies = alloc_probe::releases();
        delete source;
        releases = alloc_probe::releases();
    }
    EXPECT_EQ(requests, 0u);
    EXPECT_EQ(releases_by_copies, 0u) << "the source still owns the block";
    EXPECT_EQ(releases, 2u) << "the last owner gives it back, then the object goes";
}

TYPED_TEST(StorageAllocTest, ANewValueAsksForItsCapacityPlusTwoUnits) {
    using S = TypeParam;
    struct Case {
        unsigned n, capacity;
    };
    // The capacity is n | 31: 1 and 31 both give 31, 32 gives 63 and 100 gives 127. The pair 31
    // and 32 marks the step from one size to the next.
    for (const Case c : {Case{1, 31}, Case{31, 31}, Case{32, 63}, Case{100, 127}}) {
        // Converted outside the scope, so the constructor's request is the only one counted.
        const auto units = probe::units<S>(this->value(c.n));
        unsigned long requests = 0, releases = 0;
        std::size_t size = 0;
        {
            alloc_probe::Scope scope;
            {
                const S s(units.c_str());
                requests = alloc_probe::requests();
                size = alloc_probe::sizes().empty() ? 0 : alloc_probe::sizes()[0];
            }
            releases = alloc_probe::releases();
        }
        EXPECT_EQ(requests, 1u) << c.n;
        EXPECT_EQ(size, this->block_bytes(c.capacity)) << c.n;
        EXPECT_EQ(releases, 1u) << c.n;
    }
}

TYPED_TEST(StorageAllocTest, AFailedRoundedRequestFallsBackToExactlyN) {
    using S = TypeParam;
    // The returned vector lives until the loop ends, so op stays valid in the body.
    for (const auto& op : this->operations()) {
        for (unsigned n : {3u, 31u, 40u}) { // for 31 both requests ask for the same size
            const std::string where = std::string(op.name) + " " + std::to_string(n);
            S s;
            std::deque<S> others;
            // Has to run before the scope opens: the blocks it makes would otherwise be counted,
            // and one of them would take the refusal meant for run.
            op.prepare(s, others, n);
            std::size_t first = 0, second = 0;
            unsigned long requests = 0;
            {
                alloc_probe::Scope scope;
                // Only the rounded request is refused. For n = 40 that is the one for 63 + 2
                // units; the one for 40 + 2 then succeeds.
                alloc_probe::fail_next(1);
                op.run(s, others, n);
                requests = alloc_probe::requests();
                const auto& sizes = alloc_probe::sizes();
                // The sizes are read with a check on how many there are, so an operation that made
                // too few requests fails the comparisons below and does not index past the end.
                first = sizes.size() > 0 ? sizes[0] : 0;
                second = sizes.size() > 1 ? sizes[1] : 0;
            }
            EXPECT_EQ(requests, 2u) << where;
            EXPECT_EQ(first, this->block_bytes(n | 31)) << where;
            EXPECT_EQ(second, this->block_bytes(n)) << where;
            // The capacity must report the exact block and not the rounded size, or a later edit
            // would write past its end: for n = 40 it is 40, not 63.
            EXPECT_EQ(s.capacity(), n) << where;
            EXPECT_EQ(probe::to_host(s), this->host(op.expected(n))) << where;
            // Each row ends with s off the shared block, either as sole owner or frozen.
            EXPECT_NE(probe::state(s), State::shared) << where;
            EXPECT_EQ(s.c_str()[s.size()], 0) << where;
        }
    }
}

TYPED_TEST(StorageAllocTest, WhenBothRequestsFailTheStringKeepsItsOldValue) {
    using S = TypeParam;
    for (const auto& op : this->operations()) {
        for (unsigned n : {3u, 40u}) {
            const std::string where = std::string(op.name) + " " + std::to_string(n);
            S s;
            std::deque<S> others;
            op.prepare(s, others, n);
            // What follows is recorded before the refusal, so the checks compare with the state
            // that prepare really left, whichever row it is.
            const auto text = probe::to_host(s);
            const auto* pointer = s.c_str();
            const unsigned capacity = s.capacity();
            // A string without storage has no block to hold a count, so the count is read only
            // where there is one; 0 stands in for the rest.
            const unsigned count = probe::has_storage(s) ? probe::share_count(s) : 0u;
            const auto other_text = others.empty() ? text : probe::to_host(others.front());
            const unsigned other_count = others.empty() ? 0u : probe::share_count(others.front());
            bool raised = false;
            unsigned long requests = 0, releases = 0;
            {
                alloc_probe::Scope scope;
                alloc_probe::fail_next(2);
                try {
                    op.run(s, others, n);
                } catch (const std::bad_alloc&) {
                    raised = true;
                }
                requests = alloc_probe::requests();
                releases = alloc_probe::releases();
            }
            EXPECT_TRUE(raised) << where;
            EXPECT_EQ(requests, 2u) << where;
            // The old block may be given up only once the new one has been obtained; a release
            // here would mean the string had dropped its text first.
            EXPECT_EQ(releases, 0u) << where;
            EXPECT_EQ(probe::to_host(s), text) << where;
            // The same pointer shows that the string kept its block; equal text alone would also
            // fit a fresh copy.
            EXPECT_EQ(s.c_str(), pointer) << where;
            EXPECT_EQ(s.capacity(), capacity) << where;
            if (probe::has_storage(s)) {
                EXPECT_EQ(probe::share_count(s), count) << where;
            }
            if (!others.empty()) {
                EXPECT_EQ(probe::to_host(others.front()), other_text) << where;
                // The other owner must not lose a share either: at the sharing limit the count
                // stays 254.
                EXPECT_EQ(probe::share_count(others.front()), other_count) << where;
            }
        }
    }
}

// A narrow block for one or two units (an exact request after a rounded one
// failed) is smaller than the word through which a single thread changes share
// counts. Shared to the limit and given back, it must be touched within its
// bytes (the address sanitizer's build checks) and keep its text. Returns what
// went wrong, or nothing.
template <class S>
std::string share_the_smallest_blocks() {
    std::string wrong;
    for (unsigned n : {1u, 2u}) {
        const std::string ascii = std::string("xy").substr(0, n);
        const auto units = probe::units<S>(ascii);
        const auto host = probe::host<S>(ascii);
        S s;
        {
            alloc_probe::Scope scope;
            // Refusing the rounded request is what gives a block of one or two units; without it
            // the capacity would be 31 and the small block would not be tested.
            alloc_probe::fail_next(1);
            s.assign(units.c_str());
        }
        // Stops at once if the block is not the exact one, since the counts below would then say
        // nothing about small blocks.
        if (s.capacity() != n)
            return "capacity " + std::to_string(s.capacity()) + " for " + std::to_string(n);
        {
            // The copies live in their own scope, so all their shares are given back before the
            // last check. A deque keeps its elements in place as it grows, which leaves one new
            // share for each emplace_back.
            std::deque<S> copies;
            for (unsigned k = 1; k <= 255; ++k) {
                copies.emplace_back(s);
                const unsigned expected = k < 255 ? k : 254; // the 255th copy has its own block
                if (probe::share_count(s) != expected)
                    wrong += " count " + std::to_string(probe::share_count(s)) + " after " +
                             std::to_string(k) + " copies;";
            }
            if (copies.back().c_str() == s.c_str())
                wrong += " a copy past the limit shares;";
            for (const S& copy : copies)
                if (probe::to_host(copy) != host)
                    wrong += " a copy's text changed;";
        }
        // A count of 0 means that the 254 shares came back and that the 255th copy, with its own
        // block, took nothing from this one.
        if (probe::share_count(s) != 0 || probe::to_host(s) != host)
            wrong += " not sole and unchanged after the copies went;";
    }
    return wrong;
}

TYPED_TEST(StorageAllocTest, TheSmallestBlocksAreSharedWithinTheirBytes) {
    using S = TypeParam;
    // Run here first, whatever threads this process has had; the child process below repeats it
    // where the single-threaded path is certain.
    EXPECT_EQ(share_the_smallest_blocks<S>(), "") << "in this process";
    if (const char* why = reexec::unavailable())
        GTEST_SKIP() << why;
    // A fresh process has had no second thread, so its counts change without atomics.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child passes only if it was single-threaded and found nothing wrong. Any finding goes to
    // stderr, where the pattern accepts only empty output, so a failure shows its reason.
    EXPECT_EXIT(
        {
            const std::string wrong = share_the_smallest_blocks<S>();
            (void)std::fprintf(stderr, "%s%s", __libc_single_threaded ? "" : "not single-threaded",
                               wrong.c_str());
            std::_Exit(__libc_single_threaded && wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

TEST(ExceptionAlloc, XranAllocatesOnlyTheMessageWhichItsCopiesShare) {
    unsigned long requests = 0, releases = 0;
    std::size_t size = 0;
    bool shared = false;
    {
        alloc_probe::Scope scope;
        try {
            // If this returned without throwing, the counts would stay 0 and the checks below
            // would fail.
            zub::_Xran();
        } catch (const zub::out_of_range& e) {
            const zub::out_of_range copy(e);
            // Copying into the base keeps only the logic_error part, and its what() must still
            // point into the one message block.
            const zub::logic_error base(copy);
            requests = alloc_probe::requests();
            size = alloc_probe::sizes().empty() ? 0 : alloc_probe::sizes()[0];
            shared = base.what() == e.what();
        }
        // Read after the handler has ended, when the thrown object and both copies are gone and
        // the last of them has released the message.
        releases = alloc_probe::releases();
    }
    EXPECT_EQ(requests, 1u);
    EXPECT_EQ(size, 33u) << "\"invalid string position\": 31 + 2 bytes";
    EXPECT_TRUE(shared);
    EXPECT_EQ(releases, 1u);
}

TEST(ExceptionAlloc, DeletionThroughEitherBaseFreesTheObjectAndItsMessage) {
    struct Case {
        const char* name;
        // Returns the base pointer, so the deletion below does not know the type that was created
        // and relies on the virtual destructor.
        std::function<zub::exception*(const zub::string&)> make;
        unsigned long released; // the object, and its message block if it has one
    };
    const Case cases[] = {
        {"logic_error", [](const zub::string& m) { return new zub::logic_error(m); }, 2},
        {"domain_error", [](const zub::string& m) { return new zub::domain_error(m); }, 2},
        {"length_error", [](const zub::string& m) { return new zub::length_error(m); }, 2},
        {"out_of_range", [](const zub::string& m) { return new zub::out_of_range(m); }, 2},
        {"runtime_error", [](const zub::string& m) { return new zub::runtime_error(m); }, 2},
        {"range_error", [](const zub::string& m) { return new zub::range_error(m); }, 2},
        {"overflow_error", [](const zub::string& m) { return new zub::overflow_error(m); }, 2},
        {"underflow_error", [](const zub::string& m) { return new zub::underflow_error(m); }, 2},
        {"bad_alloc", [](const zub::string&) { return new zub::bad_alloc(); }, 1},
        {"bad_exception", [](const zub::string&) { return new zub::bad_exception(); }, 1},
    };
    for (const Case& c : cases) {
        for (bool through_host_base : {false, true}) {
            unsigned long released = 0, requests = 0, releases = 0;
            {
                alloc_probe::Scope scope;
                auto* message = new zub::string("message");
                zub::exception* e = c.make(*message);
                delete message; // the exception keeps the block alive
                // Leaves the releases of the message string out of the count. With logic_error,
                // deleting the message releases its object only, and deleting the exception then
                // releases two; with bad_alloc the message takes its block along and one release
                // remains. Both ways the total is three, as many as were requested.
                const unsigned long before = alloc_probe::releases();
                if (through_host_base)
                    delete static_cast<std::exception*>(e);
                else
                    delete e;
                released = alloc_probe::releases() - before;
                requests = alloc_probe::requests();
                releases = alloc_probe::releases();
            }
            EXPECT_EQ(released, c.released)
                << c.name << (through_host_base ? " via std::exception" : " via zub::exception");
            EXPECT_EQ(requests, releases) << c.name;
        }
    }
}

TEST(ExceptionAlloc, AMessageFromAFrozenStringIsCopiedOnce) {
    zub::string source("frozen");
    // A frozen block takes no further owners, so the exception cannot share the source's text and
    // has to make its own.
    probe::Storage<zub::string>::freeze(source);
    unsigned long requests = 0, releases = 0;
    {
        alloc_probe::Scope scope;
        {
            const zub::range_error e(source);
            const zub::range_error copy(e); // shares the copy that e made of the frozen text
            // Read while both exceptions are alive: a second request would mean that the copy had
            // not shared the block of e.
            requests = alloc_probe::requests();
        }
        releases = alloc_probe::releases();
    }
    EXPECT_EQ(requests, 1u);
    EXPECT_EQ(releases, 1u);
}

} // namespace
// NOLINTEND(performance-unnecessary-copy-initialization,readability-redundant-string-cstr)
