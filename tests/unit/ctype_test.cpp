// SPDX-License-Identifier: BSL-1.0
// The classification data and functions, reached as zub:: names and by version
// through the loader; and the host's own ::iswalpha, which stays the C library's.
//
// On x86-64 this program, a position-independent executable that names _ctype and
// _pctype, holds its own copies of them (copy relocations): the library must read
// and follow those copies, which is what the client-table cases show. On arm64
// the program reads them through its GOT, with no copies: there the same cases
// show that the client and the library reach the one table.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cwctype>
#include <string>

#include "zubcprt.h"

namespace {

// The table as documented: one row per run of codes with the same entry.
struct Row {
    int first, last;
    unsigned short entry;
};
const Row kRows[] = {
    {-1, -1, 0x0000},     {0x00, 0x08, 0x0020}, {0x09, 0x0D, 0x0028}, {0x0E, 0x1F, 0x0020},
    {0x20, 0x20, 0x0048}, {0x21, 0x2F, 0x0010}, {0x30, 0x39, 0x0084}, {0x3A, 0x40, 0x0010},
    {0x41, 0x46, 0x0081}, {0x47, 0x5A, 0x0001}, {0x5B, 0x60, 0x0010}, {0x61, 0x66, 0x0082},
    {0x67, 0x7A, 0x0002}, {0x7B, 0x7E, 0x0010}, {0x7F, 0x7F, 0x0020}, {0x80, 0xFF, 0x0000},
};

unsigned short documented_entry(int c) {
    for (const Row& r : kRows)
        if (r.first <= c && c <= r.last)
            return r.entry;
    ADD_FAILURE() << "no row for " << c;
    return 0xFFFF;
}

TEST(Ctype, TheTableHoldsEveryDocumentedRow) {
    int covered = 0;
    for (const Row& r : kRows)
        covered += r.last - r.first + 1;
    ASSERT_EQ(covered, 257);
    for (int c = -1; c <= 0xFF; ++c)
        EXPECT_EQ(zub::_ctype[c + 1], documented_entry(c)) << "code " << c;
}

TEST(Ctype, BothPointersIndexTheTableFromEndOfFile) {
    EXPECT_EQ(zub::_pctype, &zub::_ctype[1]);
    EXPECT_EQ(zub::_pwctype, zub::_pctype);
    EXPECT_EQ(zub::_pctype[-1], 0x0000);
    EXPECT_EQ(zub::_pctype[0x20], 0x0048); // white space and blank
    EXPECT_EQ(zub::_pctype[0x09], 0x0028); // white space and control, no blank
}

TEST(Ctype, IswasciiIsBelow0x80) {
    const struct {
        unsigned short c;
        int ascii;
    } cases[] = {{0x00, 1}, {0x7F, 1}, {0x80, 0}, {0x100, 0}, {0xFFFF, 0}};
    for (const auto& k : cases)
        EXPECT_EQ(zub::iswascii(k.c), k.ascii) << std::hex << k.c;
}

// The wide tests over ASCII in the C locale: the platform's classes there are the
// table's, and letters are also alphabetic; each test returns the bits of its mask.
struct WideTest {
    const char* name;
    int (*test)(unsigned short);
    unsigned short mask;
};
const WideTest kWideTests[] = {
    {"iswalpha", zub::iswalpha, 0x0103},   {"iswupper", zub::iswupper, 0x0001},
    {"iswlower", zub::iswlower, 0x0002},   {"iswdigit", zub::iswdigit, 0x0004},
    {"iswxdigit", zub::iswxdigit, 0x0080}, {"iswspace", zub::iswspace, 0x0008},
    {"iswpunct", zub::iswpunct, 0x0010},   {"iswalnum", zub::iswalnum, 0x0107},
    {"iswprint", zub::iswprint, 0x0157},   {"iswgraph", zub::iswgraph, 0x0117},
    {"iswcntrl", zub::iswcntrl, 0x0020},
};

TEST(Ctype, WideTestsReturnTheirMaskBitsOverAscii) {
    for (int c = 0; c < 0x80; ++c) {
        const unsigned short entry = documented_entry(c);
        const unsigned short classes =
            entry | ((entry & (zub::ctype_upper | zub::ctype_lower)) ? 0x0100 : 0);
        for (const WideTest& t : kWideTests)
            EXPECT_EQ(t.test(static_cast<unsigned short>(c)), classes & t.mask)
                << t.name << "(0x" << std::hex << c << ")";
    }
}

TEST(Ctype, TheSpaceIsPrintableButNotGraphic) {
    // The space's classes are white space and blank; the masks differ in blank alone.
    EXPECT_NE(zub::iswprint(0x20), 0);
    EXPECT_EQ(zub::iswgraph(0x20), 0);
}

// Puts the table and the pointers back as loaded, whatever a case changed.
class CtypeData : public ::testing::Test {
protected:
    void SetUp() override { std::memcpy(saved_, zub::_ctype, sizeof saved_); }
    void TearDown() override {
        std::memcpy(zub::_ctype, saved_, sizeof saved_);
        zub::_pctype = zub::_pwctype = &zub::_ctype[1];
    }

private:
    unsigned short saved_[257];
};

TEST_F(CtypeData, IsleadbyteIsZeroForEveryArgumentAsLoaded) {
    for (int c = -0x20000; c <= 0x20000; ++c)
        ASSERT_EQ(zub::isleadbyte(c), 0) << c;
    EXPECT_EQ(zub::isleadbyte(INT_MIN), 0);
    EXPECT_EQ(zub::isleadbyte(INT_MAX), 0);
}

TEST_F(CtypeData, IsleadbyteReadsTheLowByteOfItsArgument) {
    zub::_ctype[1 + 0x41] |= zub::ctype_leadbyte; // written here, read by the library
    EXPECT_EQ(zub::_pctype[0x41], 0x8081);
    EXPECT_EQ(zub::isleadbyte(0x41), 0x8000);
    EXPECT_EQ(zub::isleadbyte(0x141), 0x8000);
    EXPECT_EQ(zub::isleadbyte(-0xBF), 0x8000); // ...FF41
    EXPECT_EQ(zub::isleadbyte(0x42), 0);
}

TEST_F(CtypeData, IsleadbyteFollowsAClientTableThroughPctype) {
    static unsigned short client[257];
    client[1 + 0x81] = zub::ctype_leadbyte;
    client[1 + 0xFF] = zub::ctype_leadbyte | zub::ctype_punct;
    zub::_pctype = &client[1];
    EXPECT_EQ(zub::isleadbyte(0x81), 0x8000);
    EXPECT_EQ(zub::isleadbyte(-1), 0x8000); // the low byte 0xFF, not end-of-file
    EXPECT_EQ(zub::isleadbyte(0x41), 0);
    EXPECT_EQ(zub::_ctype[1 + 0x81], 0); // the library's table is untouched
}

// Every plain C name, as a loader finds it: by version only.
const char* const kFunctions[] = {"isleadbyte", "iswascii", "iswalnum", "iswalpha", "iswcntrl",
                                  "iswdigit",   "iswgraph", "iswlower", "iswprint", "iswpunct",
                                  "iswspace",   "iswupper", "iswxdigit"};

void* library_handle() {
    return dlopen("libzubcprt.so.1", RTLD_NOW | RTLD_NOLOAD); // already loaded here
}

TEST(CtypeLoader, FunctionsAreFoundByVersionAndAreTheZubOnes) {
    void* const library = library_handle();
    ASSERT_NE(library, nullptr);
    const struct {
        const char* name;
        void* address;
    } named[] = {
        {"isleadbyte", reinterpret_cast<void*>(&zub::isleadbyte)},
        {"iswascii", reinterpret_cast<void*>(&zub::iswascii)},
        {"iswalpha", reinterpret_cast<void*>(&zub::iswalpha)},
        {"iswcntrl", reinterpret_cast<void*>(&zub::iswcntrl)},
    };
    for (const auto& n : named)
        EXPECT_EQ(dlvsym(library, n.name, "ZUBCPRT_1.0"), n.address) << n.name;
    for (const char* name : kFunctions) {
        void* const versioned = dlvsym(library, name, "ZUBCPRT_1.0");
        EXPECT_NE(versioned, nullptr) << name;
        // No default version: an unversioned request finds the C library's name
        // (the library's dependency) or nothing, never the library's.
        EXPECT_NE(dlsym(library, name), versioned) << name;
    }
    typedef int (*Test)(unsigned short);
    const Test alpha = reinterpret_cast<Test>(dlvsym(library, "iswalpha", "ZUBCPRT_1.0"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha('A'), 0x0101);
    dlclose(library);
}

TEST(CtypeLoader, DataIsFoundByVersionAsThisProgramSeesIt) {
    // The program's copies, which the library's own code uses too, come first in
    // the global scope.
    EXPECT_EQ(dlvsym(RTLD_DEFAULT, "_ctype", "ZUBCPRT_1.0"), static_cast<void*>(zub::_ctype));
    EXPECT_EQ(dlvsym(RTLD_DEFAULT, "_pctype", "ZUBCPRT_1.0"), static_cast<void*>(&zub::_pctype));
    EXPECT_EQ(dlvsym(RTLD_DEFAULT, "_pwctype", "ZUBCPRT_1.0"), static_cast<void*>(&zub::_pwctype));
}

std::string module_of(void* address) {
    Dl_info info;
    return dladdr(address, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "?";
}

TEST(CtypeLoader, TheProgramsOwnIswalphaIsStillTheCLibrarys) {
    // Linked with libzubcprt ahead of the C library, this program's ::iswalpha and
    // an unversioned lookup still reach the C library's.
    void* const host = reinterpret_cast<void*>(&::iswalpha);
    EXPECT_EQ(module_of(host).find("libzubcprt"), std::string::npos) << module_of(host);
    EXPECT_NE(module_of(host).find("libc."), std::string::npos) << module_of(host);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "iswalpha"), host);
    EXPECT_NE(module_of(reinterpret_cast<void*>(&zub::iswalpha)).find("libzubcprt"),
              std::string::npos);
    // Side by side in one file: the C library answers nonzero, the library its bits.
    EXPECT_NE(::iswalpha(L'A'), 0);
    EXPECT_EQ(zub::iswalpha('A'), 0x0101);
}

} // namespace
