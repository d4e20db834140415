// SPDX-License-Identifier: BSL-1.0
// The stream interfaces: concrete streams derived from each, used and deleted
// through the interface pointer; the interface part, which copies nothing; and
// the tables the library exports for them.
#include <cxxabi.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "zubcprt.h"

static_assert(!std::is_destructible<KTStream>::value, "only the class family destroys it");
static_assert(std::is_abstract<KTInputStream>::value, "the library implements no operation");
static_assert(std::is_abstract<KTOutputStream>::value, "the library implements no operation");
static_assert(std::has_virtual_destructor<KTInputStream>::value,
              "deleting through the interface runs the concrete destructor");
static_assert(std::has_virtual_destructor<KTOutputStream>::value,
              "deleting through the interface runs the concrete destructor");
static_assert(sizeof(KTStream) == sizeof(void*) && sizeof(KTInputStream) == sizeof(void*) &&
                  sizeof(KTOutputStream) == sizeof(void*),
              "the interfaces hold only their table reference");

namespace {

// Records, in one trace, the end of each concrete stream and of its member.
struct Trace {
    std::string events;
};
struct Member {
    Trace* trace;
    ~Member() { trace->events += "member "; }
};

// Bytes in memory, read from the front. Units travel low byte first.
class MemoryInput : public KTInputStream {
public:
    MemoryInput(std::vector<unsigned char> bytes, Trace* trace)
        : bytes_(std::move(bytes)), member_{trace} {}
    // The interface part of any stream, whatever its class; the bytes are this one's.
    MemoryInput(const KTInputStream& interface, Trace* trace)
        : KTInputStream(interface), member_{trace} {}
    ~MemoryInput() override { member_.trace->events += "~MemoryInput "; }

    bool isOpen() const override { return open_; }
    void close() override { open_ = false; }
    bool good() const override { return good_; }

    int get() override { return atEnd() ? -1 : bytes_[pos_++]; }
    int peek() override { return atEnd() ? -1 : bytes_[pos_]; }
    bool unget() override { return open_ && pos_ > 0 ? (--pos_, true) : false; }
    unsigned int read(char* buf, unsigned int n) override {
        unsigned int k = 0;
        for (int c; k < n && (c = get()) >= 0; ++k)
            buf[k] = static_cast<char>(c);
        return k;
    }
    unsigned int readWide(unsigned short* buf, unsigned int n) override {
        unsigned int k = 0;
        for (; k < n && available() >= 2; ++k) {
            const int low = get(); // the two reads in order: operands are unsequenced
            buf[k] = static_cast<unsigned short>(low | get() << 8);
        }
        return k;
    }
    unsigned int readString(zub::string& s, unsigned int n) override {
        std::vector<char> buf(n);
        const unsigned int k = read(buf.data(), n);
        s.assign(buf.data(), k);
        return k;
    }
    unsigned int readWideString(zub::wstring& s, unsigned int n) override {
        std::vector<unsigned short> buf(n);
        const unsigned int k = readWide(buf.data(), n);
        s.assign(buf.data(), k);
        return k;
    }
    bool readLine(zub::string& s) override {
        const bool any = !atEnd();
        std::string line;
        for (int c; (c = get()) >= 0 && c != '\n';)
            line += static_cast<char>(c);
        s.assign(line.data(), static_cast<unsigned int>(line.size()));
        return any;
    }
    unsigned int skip(unsigned int n) override {
        const unsigned int k = n < available() ? n : available();
        pos_ += k;
        return k;
    }
    unsigned int available() const override {
        return open_ ? static_cast<unsigned int>(bytes_.size()) - pos_ : 0;
    }
    bool atEnd() const override { return available() == 0; }
    unsigned int tellg() const override { return pos_; }
    bool seekg(unsigned int pos) override {
        return open_ && pos <= bytes_.size() ? (pos_ = pos, true) : false;
    }
    bool canSeek() const override { return true; }

private:
    std::vector<unsigned char> bytes_;
    unsigned int pos_ = 0;
    bool open_ = true, good_ = true;
    Member member_;
};

// Bytes appended to a vector, or written over it after seekp.
class MemoryOutput : public KTOutputStream {
public:
    explicit MemoryOutput(Trace* trace) : member_{trace} {}
    ~MemoryOutput() override { member_.trace->events += "~MemoryOutput "; }

    const std::vector<unsigned char>& bytes() const { return bytes_; }

    bool isOpen() const override { return open_; }
    void close() override { open_ = false; }
    bool good() const override { return good_; }

    bool put(char c) override {
        if (!open_)
            return good_ = false;
        if (pos_ == bytes_.size())
            bytes_.push_back(static_cast<unsigned char>(c));
        else
            bytes_[pos_] = static_cast<unsigned char>(c);
        ++pos_;
        return true;
    }
    unsigned int write(const char* buf, unsigned int n) override {
        unsigned int k = 0;
        while (k < n && put(buf[k]))
            ++k;
        return k;
    }
    unsigned int writeWide(const unsigned short* buf, unsigned int n) override {
        unsigned int k = 0;
        for (; k < n; ++k) {
            const char pair[2] = {static_cast<char>(buf[k] & 0xFF), static_cast<char>(buf[k] >> 8)};
            if (write(pair, 2) != 2)
                break;
        }
        return k;
    }
    unsigned int writeText(const char* s) override {
        return write(s, static_cast<unsigned int>(std::strlen(s)));
    }
    unsigned int writeWideText(const unsigned short* s) override {
        return writeWide(s, zub::char_traits<unsigned short>::length(s));
    }
    unsigned int writeString(const zub::string& s) override { return write(s.data(), s.size()); }
    unsigned int writeWideString(const zub::wstring& s) override {
        return writeWide(s.data(), s.size());
    }
    unsigned int fill(unsigned int n, char c) override {
        unsigned int k = 0;
        while (k < n && put(c))
            ++k;
        return k;
    }
    bool newLine() override { return put('\n'); }
    bool flush() override { return open_; }
    unsigned int room() const override { return open_ ? 0xFFFFFFFF : 0; }
    unsigned int tellp() const override { return pos_; }
    bool seekp(unsigned int pos) override {
        return open_ && pos <= bytes_.size() ? (pos_ = pos, true) : false;
    }
    bool canSeek() const override { return true; }

private:
    std::vector<unsigned char> bytes_;
    unsigned int pos_ = 0;
    bool open_ = true, good_ = true;
    Member member_;
};

// Another class, to see whose class a copy or an assignment leaves an object in.
class EmptyInput : public MemoryInput {
public:
    explicit EmptyInput(Trace* trace) : MemoryInput(std::vector<unsigned char>(), trace) {}
};

TEST(KTStream, AnInputStreamIsUsedAndDeletedThroughItsInterface) {
    Trace trace;
    KTInputStream* in = new MemoryInput({'o', 'n', 'e', '\n', 't', 'w', 'o', 0x34, 0x12}, &trace);
    zub::string line;
    EXPECT_TRUE(in->readLine(line));
    EXPECT_EQ(std::string(line.c_str(), line.size()), "one");
    EXPECT_EQ(in->peek(), 't');
    EXPECT_EQ(in->skip(3), 3u);
    unsigned short unit = 0;
    EXPECT_EQ(in->readWide(&unit, 1), 1u);
    EXPECT_EQ(unit, 0x1234);
    EXPECT_TRUE(in->atEnd());
    EXPECT_EQ(in->get(), -1);
    EXPECT_TRUE(in->seekg(4));
    EXPECT_EQ(in->get(), 't');
    in->close();
    EXPECT_FALSE(in->isOpen());
    EXPECT_TRUE(in->good());

    delete in; // the concrete destructor first, then its members, then the interfaces
    EXPECT_EQ(trace.events, "~MemoryInput member ");
}

TEST(KTStream, AnOutputStreamIsUsedAndDeletedThroughItsInterface) {
    Trace trace;
    MemoryOutput* concrete = new MemoryOutput(&trace);
    KTOutputStream* out = concrete;
    const unsigned short wide[] = {0x0041, 0xABCD, 0};
    EXPECT_EQ(out->writeText("ab"), 2u);
    EXPECT_EQ(out->writeWideText(wide), 2u);
    EXPECT_EQ(out->fill(2, '-'), 2u);
    EXPECT_TRUE(out->newLine());
    EXPECT_TRUE(out->seekp(1));
    EXPECT_TRUE(out->put('B'));
    EXPECT_EQ(out->tellp(), 2u);
    EXPECT_TRUE(out->flush());
    const std::vector<unsigned char> expected = {'a', 'B', 0x41, 0x00, 0xCD, 0xAB, '-', '-', '\n'};
    EXPECT_EQ(concrete->bytes(), expected);
    delete out;
    EXPECT_EQ(trace.events, "~MemoryOutput member ");
}

TEST(KTStream, StringsWrittenThroughOneInterfaceReadBackThroughTheOther) {
    Trace trace;
    MemoryOutput out(&trace);
    const unsigned short units[] = {'w', 0xFFFF, 0};
    const zub::string narrow("na\0rrow", 6);
    const zub::wstring wide(units);
    KTOutputStream& writer = out;
    EXPECT_EQ(writer.writeString(narrow), 6u);
    EXPECT_EQ(writer.writeWideString(wide), 2u);
    MemoryInput in(out.bytes(), &trace);
    KTInputStream& reader = in;
    zub::string narrow_back;
    zub::wstring wide_back;
    EXPECT_EQ(reader.readString(narrow_back, 6), 6u);
    EXPECT_EQ(reader.readWideString(wide_back, 5), 2u); // fewer at the end
    EXPECT_EQ(narrow_back.compare(narrow), 0);
    EXPECT_EQ(wide_back.compare(wide), 0);
}

TEST(KTStream, TheInterfacePartCopiesNothing) {
    Trace trace;
    MemoryInput full({'x', 'y'}, &trace);
    EmptyInput empty(&trace);

    // Assigning the interface part leaves each object's class and bytes as they were.
    KTInputStream& target = full;
    EXPECT_EQ(&(target = static_cast<const KTInputStream&>(empty)), &target);
    EXPECT_EQ(typeid(target), typeid(MemoryInput));
    EXPECT_EQ(full.get(), 'x');
    KTStream& base = empty;
    EXPECT_EQ(&(base = static_cast<const KTStream&>(full)), &base);
    EXPECT_EQ(typeid(empty), typeid(EmptyInput));
    EXPECT_TRUE(empty.atEnd());

    // A copy of the interface part of an EmptyInput belongs to its own class.
    MemoryInput copy(static_cast<const KTInputStream&>(empty), &trace);
    EXPECT_EQ(typeid(copy), typeid(MemoryInput));
}

// The library's tables: offset, typeinfo, then the slots in declaration order:
// the base's three operations, the two destructor entries (complete, deleting),
// then the derived class's fourteen. Every operation slot is the C++ runtime's
// pure-call handler, and so are KTStream's destructor entries, its destructor
// being pure. The derived destructor entries are the compiler's business: GCC
// leaves them empty in an abstract class's own table, which is in force only
// while the interface part is being built or destroyed, when no virtual call of
// the destructor is valid; a concrete class's table holds its own destructors,
// which the deletions above go through.
void* const* table(const char* symbol) {
    return static_cast<void* const*>(dlsym(RTLD_DEFAULT, symbol));
}

TEST(KTStream, TheTablesPutTheDestructorAfterTheBasesThreeOperations) {
    void* const pure = reinterpret_cast<void*>(&abi::__cxa_pure_virtual);
    void* const* base = table("_ZTV8KTStream");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base[0], nullptr);
    EXPECT_EQ(base[1], &typeid(KTStream));
    for (int slot = 2; slot < 7; ++slot)
        EXPECT_EQ(base[slot], pure) << "slot " << slot;

    const struct {
        const char* table;
        const std::type_info& type;
    } derived[] = {
        {"_ZTV13KTInputStream", typeid(KTInputStream)},
        {"_ZTV14KTOutputStream", typeid(KTOutputStream)},
    };
    for (const auto& d : derived) {
        void* const* t = table(d.table);
        ASSERT_NE(t, nullptr) << d.table;
        EXPECT_EQ(t[0], nullptr);
        EXPECT_EQ(t[1], &d.type);
        for (int slot = 2; slot < 21; ++slot) {
            const bool destructor = slot == 5 || slot == 6;
            EXPECT_EQ(t[slot] == pure, !destructor) << d.table << " slot " << slot;
        }
    }
}

} // namespace
