// SPDX-License-Identifier: BSL-1.0
// The exception classes: messages and their sharing, copies and assignment,
// raising through _Doraise, _Xlen and _Xran, and what each raised class is caught as.
#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "support/probe.h"

// Copies that are never used are what these tests observe.
// NOLINTBEGIN(performance-unnecessary-copy-initialization)
namespace {

// _Doraise is protected: a class derived from the root that introduced it may
// name it, and the pointer it forms calls the most derived override.
template <class Root>
struct Raise : Root {
    // Naming the member through Raise satisfies the protected-access check, while the pointer
    // keeps the type of the class that declares the member. That is why it can be applied to a
    // plain Root that is not a Raise object.
    static void through(const Root& e) { (e.*(&Raise::_Doraise))(); }
};

// Gives true only when raise throws something a const Handler& accepts. Any other exception and a
// normal return both give false, so a false result alone does not show that anything was thrown.
template <class Handler, class F>
bool caught_as(F raise) {
    try {
        raise();
    } catch (const Handler&) {
        return true;
    } catch (...) {
        return false;
    }
    // Reached only when raise returned without throwing.
    return false;
}

// The eight classes that keep their message in a string, with their family base
// and the other family's base, which must never catch them.
template <class X, class Family, class Other>
struct MessageCase {
    typedef X type;
    typedef Family family;
    typedef Other other;
};
template <class X>
using Logic = MessageCase<X, zub::logic_error, zub::runtime_error>;
template <class X>
using Runtime = MessageCase<X, zub::runtime_error, zub::logic_error>;

// The fixture holds no state. Case is one MessageCase, from which each test takes the class under
// test, its family base and the opposite base.
template <class Case>
class MessageErrorTest : public ::testing::Test {};
using MessageCases = ::testing::Types<Logic<zub::logic_error>, Logic<zub::domain_error>,
                                      Logic<zub::length_error>, Logic<zub::out_of_range>,
                                      Runtime<zub::runtime_error>, Runtime<zub::range_error>,
                                      Runtime<zub::overflow_error>, Runtime<zub::underflow_error>>;
TYPED_TEST_SUITE(MessageErrorTest, MessageCases);

TYPED_TEST(MessageErrorTest, WhatReadsTheMessageString) {
    using X = typename TypeParam::type;
    const zub::string message("disk on fire");
    const X e(message);
    EXPECT_STREQ(e.what(), "disk on fire");
    // Comparing pointers rather than text is what shows that the characters were not duplicated.
    EXPECT_EQ(e.what(), message.c_str()) << "the message shares the block";

    // The braces matter: with parentheses this line would declare a function taking a function,
    // not an object.
    const X empty{zub::string()};
    ASSERT_NE(empty.what(), nullptr);
    // A second, unrelated empty string must give the same address, so empty messages need no block
    // of their own.
    EXPECT_EQ(empty.what(), zub::string().c_str()) << "the static empty terminator";
    const zub::exception& base = e;
    EXPECT_STREQ(base.what(), "disk on fire") << "the virtual what of the family base";
}

TYPED_TEST(MessageErrorTest, CopiesShareTheMessageBlock) {
    using X = typename TypeParam::type;
    // Both objects are on the heap so that the test can end the source string before the exception
    // and still read the text.
    auto* message = new zub::string("shared message");
    auto* e = new X(*message);
    // The count is of holders beyond the first: message and the exception make two holders, which
    // reads as 1. A block with a single holder reads as 0.
    EXPECT_EQ(probe::share_count(*message), 1u);
    {
        const X copy(*e);
        const X copy2(copy);
        EXPECT_EQ(copy.what(), message->c_str());
        EXPECT_EQ(copy2.what(), message->c_str());
        // Four holders now: message, the exception, copy and copy2, hence 3. Leaving the scope
        // ends the two copies and brings the count back to 1.
        EXPECT_EQ(probe::share_count(*message), 3u);
    }
    EXPECT_EQ(probe::share_count(*message), 1u);
    delete message;
    EXPECT_STREQ(e->what(), "shared message") << "the exception keeps the text alive";
    delete e;
}

// Before the assignment each block has two holders, one and a, two and b. Assigning b to a moves
// one holder across, so the first count falls from 1 to 0 and the second rises from 1 to 2.
TYPED_TEST(MessageErrorTest, AssignmentReplacesTheMessageAndReleasesTheOldShare) {
    using X = typename TypeParam::type;
    const zub::string one("one"), two("two");
    X a(one);
    const X b(two);
    EXPECT_EQ(&(a = b), &a);
    EXPECT_EQ(a.what(), two.c_str());
    EXPECT_EQ(probe::share_count(one), 0u);
    EXPECT_EQ(probe::share_count(two), 2u);
    X& alias = a;
    a = alias; // keeps the text; like any string assigned to itself, the message unshares
    EXPECT_STREQ(a.what(), "two");
    EXPECT_NE(a.what(), two.c_str());
    // After the self-assignment a reads from a different block, so only two and b still hold this
    // one, and the count drops from 2 to 1.
    EXPECT_EQ(probe::share_count(two), 1u);
}

// The call goes through a reference to the family base, so the static type says nothing about X.
// Raising the right class depends on the virtual override.
TYPED_TEST(MessageErrorTest, DoraiseRaisesTheMostDerivedClass) {
    using X = typename TypeParam::type;
    using Family = typename TypeParam::family;
    const X e(zub::string("raised"));
    const Family& base = e;
    try {
        Raise<Family>::through(base);
        ADD_FAILURE() << "nothing raised";
    } catch (const X& raised) {
        // The handler would also accept a class derived from X, so the exact type is checked
        // separately.
        EXPECT_EQ(typeid(raised), typeid(X));
        EXPECT_EQ(raised.what(), e.what()) << "a copy sharing the message";
    } catch (...) {
        ADD_FAILURE() << "raised as another class";
    }
}

TYPED_TEST(MessageErrorTest, RaisedObjectsAreCaughtAsTheirBasesOnly) {
    using X = typename TypeParam::type;
    using Family = typename TypeParam::family;
    using Other = typename TypeParam::other;
    const X e(zub::string("caught"));
    // Each call throws a fresh exception from the same e, so one callable serves all the checks
    // below. It holds e by reference, and e must outlive it.
    const auto raise = [&] { Raise<Family>::through(e); };
    EXPECT_TRUE(caught_as<X>(raise));
    EXPECT_TRUE(caught_as<Family>(raise));
    EXPECT_TRUE(caught_as<zub::exception>(raise));
    EXPECT_TRUE(caught_as<std::exception>(raise));
    EXPECT_FALSE(caught_as<Other>(raise));
    EXPECT_FALSE(caught_as<zub::bad_alloc>(raise));
    EXPECT_FALSE(caught_as<std::bad_alloc>(raise));
}

TYPED_TEST(MessageErrorTest, DeletionThroughAnyBaseRunsTheMostDerivedDestructor) {
    using X = typename TypeParam::type;
    using Family = typename TypeParam::family;
    const zub::string message("owned");
    // Each line builds an object that takes a share of message and deletes it at once through a
    // different base pointer. A destructor that was skipped would leave its share behind and the
    // final count above 0.
    std::unique_ptr<std::exception>(new X(message)).reset();
    std::unique_ptr<zub::exception>(new X(message)).reset();
    std::unique_ptr<Family>(new X(message)).reset();
    EXPECT_EQ(probe::share_count(message), 0u) << "each destructor released its share";
}

// A frozen block is not shared, so the exception has to copy the characters when it is built.
TEST(MessageError, AMessageFromAFrozenStringIsASoleCopy) {
    zub::string source("frozen");
    probe::Storage<zub::string>::freeze(source);
    const zub::length_error e(source);
    EXPECT_NE(e.what(), source.c_str());
    EXPECT_STREQ(e.what(), "frozen");
    // If the exception pointed into this block, the write would change its text too, which the
    // last check would reveal.
    source.assign("other!", 6); // a frozen block of 31 units is written in place
    EXPECT_EQ(probe::share_count(source), 255u);
    EXPECT_STREQ(e.what(), "frozen");
}

TEST(MessageError, SiblingsDoNotCatchEachOther) {
    const auto raise_length = [] { zub::_Xlen(); };
    EXPECT_FALSE(caught_as<zub::domain_error>(raise_length));
    EXPECT_FALSE(caught_as<zub::out_of_range>(raise_length));
    // range_error and the two classes tried below have only their bases in common, so neither
    // handler may accept it.
    const zub::range_error range(zub::string("r"));
    const auto raise_range = [&] { Raise<zub::runtime_error>::through(range); };
    EXPECT_FALSE(caught_as<zub::overflow_error>(raise_range));
    EXPECT_FALSE(caught_as<zub::underflow_error>(raise_range));
}

TEST(Raising, XlenAndXranRaiseTheirClassWithTheirMessage) {
    struct Case {
        // A plain function pointer is enough because both raisers take no arguments, and it can be
        // passed to caught_as unchanged.
        void (*raise)();
        const std::type_info& type;
        const char* message;
        bool length_error, out_of_range;
    };
    const Case cases[] = {
        {zub::_Xlen, typeid(zub::length_error), "string too long", true, false},
        {zub::_Xran, typeid(zub::out_of_range), "invalid string position", false, true},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << "returned";
        } catch (const zub::logic_error& e) {
            // Catching by reference to the family base keeps the dynamic type, so typeid reports
            // the class actually thrown.
            EXPECT_EQ(typeid(e), c.type);
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(caught_as<zub::length_error>(c.raise), c.length_error) << c.message;
        EXPECT_EQ(caught_as<zub::out_of_range>(c.raise), c.out_of_range) << c.message;
        EXPECT_TRUE(caught_as<zub::logic_error>(c.raise)) << c.message;
        EXPECT_TRUE(caught_as<zub::exception>(c.raise)) << c.message;
        EXPECT_TRUE(caught_as<std::exception>(c.raise)) << c.message;
        EXPECT_FALSE(caught_as<zub::runtime_error>(c.raise)) << c.message;
        EXPECT_FALSE(caught_as<zub::domain_error>(c.raise)) << c.message;
    }
    try {
        zub::_Xran();
    } catch (const zub::out_of_range& e) {
        const zub::out_of_range copy(e); // by value, as a handler would take it
        // The copy shares the message block, so both give the same address and not merely equal
        // text.
        EXPECT_EQ(copy.what(), e.what());
    }
}

// bad_alloc and bad_exception keep their text in the platform base.
template <class X>
class TextErrorTest : public ::testing::Test {
protected:
    // Picks the exported literal for the class under test, so that tests can compare addresses
    // with it.
    static const char* default_text() {
        return std::is_same<X, zub::bad_alloc>::value ? zub::_Bad_allocation_message
                                                      : zub::_Bad_exception_message;
    }
};
using TextErrors = ::testing::Types<zub::bad_alloc, zub::bad_exception>;
TYPED_TEST_SUITE(TextErrorTest, TextErrors);

TYPED_TEST(TextErrorTest, TheTextIsThePointerGiven) {
    using X = TypeParam;
    const X by_default;
    // The this-> is required because the base fixture depends on the template parameter, and an
    // unqualified name would not be looked up there.
    EXPECT_EQ(by_default.what(), this->default_text());
    const bool is_alloc = std::is_same<X, zub::bad_alloc>::value;
    EXPECT_STREQ(by_default.what(), is_alloc ? "bad allocation" : "bad exception");
    // These classes keep the pointer and not the characters, so the array has static storage and
    // outlives every object that refers to it.
    static const char x[] = "x";
    X e(x);
    EXPECT_EQ(e.what(), x);
    const X copy(e);
    EXPECT_EQ(copy.what(), x);
    X other;
    // The target starts with the default text, so the next check shows that assignment replaced
    // the pointer.
    EXPECT_EQ(&(other = copy), &other);
    EXPECT_EQ(other.what(), x);
}

TYPED_TEST(TextErrorTest, ANullTextStillGivesATextFromWhat) {
    // A handler for std::exception may print what() of anything it catches.
    const TypeParam e(nullptr);
    const std::exception& caught = e;
    // This must come before the text comparison, since EXPECT_STREQ treats two null pointers as
    // equal and would pass.
    ASSERT_NE(caught.what(), nullptr);
    const TypeParam copy(e);
    EXPECT_STREQ(copy.what(), caught.what());
}

TYPED_TEST(TextErrorTest, DoraiseAndCatching) {
    using X = TypeParam;
    using Other = typename std::conditional<std::is_same<X, zub::bad_alloc>::value,
                                            zub::bad_exception, zub::bad_alloc>::type;
    static const char text[] = "raised text";
    const X e(text);
    // Here the class under test serves as its own root, unlike the message classes, which are
    // raised through their family base.
    const auto raise = [&] { Raise<X>::through(e); };
    try {
        raise();
    } catch (const X& raised) {
        EXPECT_EQ(typeid(raised), typeid(X));
        EXPECT_EQ(raised.what(), text);
    }
    EXPECT_TRUE(caught_as<zub::exception>(raise));
    EXPECT_TRUE(caught_as<std::exception>(raise));
    EXPECT_FALSE(caught_as<Other>(raise));
    EXPECT_FALSE(caught_as<zub::logic_error>(raise));
    EXPECT_FALSE(caught_as<std::bad_alloc>(raise)) << "not the host's class";
    std::unique_ptr<std::exception>(new X(text)).reset();
}

TEST(ExceptionData, TheExportedLiterals) {
    // sizeof includes the terminator: the empty text takes 1 byte, "bad allocation" 14 + 1 = 15
    // and "bad exception" 13 + 1 = 14.
    EXPECT_EQ(sizeof zub::_Empty_message, 1u);
    EXPECT_EQ(sizeof zub::_Bad_allocation_message, 15u);
    EXPECT_EQ(sizeof zub::_Bad_exception_message, 14u);
    EXPECT_STREQ(zub::_Empty_message, "");
    EXPECT_STREQ(zub::_Bad_allocation_message, "bad allocation");
    EXPECT_STREQ(zub::_Bad_exception_message, "bad exception");
}

TEST(DefaultConstruction, EachEntryBuildsTheDefaultObjectInPlace) {
    alignas(zub::string) unsigned char narrow[sizeof(zub::string)];
    alignas(zub::wstring) unsigned char wide[sizeof(zub::wstring)];
    // Filling the buffers with a nonzero pattern makes a member that construction failed to set
    // show up as a wrong value, where zeroed memory could hide it.
    std::memset(narrow, 0xA5, sizeof narrow);
    std::memset(wide, 0xA5, sizeof wide);
    zub::_Default_construct(reinterpret_cast<zub::string*>(narrow));
    zub::_Default_construct(reinterpret_cast<zub::wstring*>(wide));
    // The buffer's address does not by itself point to the object built inside it. std::launder
    // yields a pointer through which that object may be used.
    auto* s = std::launder(reinterpret_cast<zub::string*>(narrow));
    auto* w = std::launder(reinterpret_cast<zub::wstring*>(wide));
    EXPECT_FALSE(probe::has_storage(*s));
    EXPECT_EQ(s->size(), 0u);
    EXPECT_EQ(s->capacity(), 0u);
    EXPECT_FALSE(probe::has_storage(*w));
    EXPECT_EQ(w->size(), 0u);
    EXPECT_EQ(w->capacity(), 0u);
    // The buffers are plain bytes, so nothing destroys the objects automatically and each
    // destructor is called by hand. The class template's name is used because zub::string is an
    // alias.
    s->~basic_string();
    w->~basic_string();

    alignas(zub::bad_alloc) unsigned char alloc[sizeof(zub::bad_alloc)];
    alignas(zub::bad_exception) unsigned char except[sizeof(zub::bad_exception)];
    zub::_Default_construct(reinterpret_cast<zub::bad_alloc*>(alloc));
    zub::_Default_construct(reinterpret_cast<zub::bad_exception*>(except));
    auto* a = std::launder(reinterpret_cast<zub::bad_alloc*>(alloc));
    auto* e = std::launder(reinterpret_cast<zub::bad_exception*>(except));
    EXPECT_EQ(a->what(), zub::_Bad_allocation_message);
    EXPECT_EQ(e->what(), zub::_Bad_exception_message);
    // On a polymorphic object typeid reads the dynamic type, so this shows that the object in the
    // buffer was fully built as its own class.
    EXPECT_EQ(typeid(*a), typeid(zub::bad_alloc));
    EXPECT_EQ(typeid(*e), typeid(zub::bad_exception));
    a->~bad_alloc();
    e->~bad_exception();
}

} // namespace
// NOLINTEND(performance-unnecessary-copy-initialization)
