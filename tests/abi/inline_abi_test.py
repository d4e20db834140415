#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""The inline-ABI listing on a small header written here, marked the ways the
library's headers are: a free function replacing inline (with an attribute, a
template and an #if in its body), members defined in a class template (one a
constructor with member initialisers, one with braces), and the mark's own
definition and mentions in comments, which are not functions."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inline_abi  # noqa: E402

HEADER = r"""
#define ZUBCPRT_INLINE_ABI inline
// ZUBCPRT_INLINE_ABI in a comment marks nothing.
namespace ZUBCPRT_NAMESPACE {
namespace detail {
template <class CharT, class = decltype(sizeof(CharT))>
[[gnu::always_inline]] ZUBCPRT_INLINE_ABI bool take_share(const CharT* text, unsigned int cap) {
#if defined(FLAG)
    return text != nullptr && cap < 254;
#else
    return false;
#endif
}

template <class CharT>
class plain_count {
public:
    ZUBCPRT_INLINE_ABI plain_count(const CharT* text, unsigned int cap)
        : start_(text), whole_{cap >= 2} {
        if (whole_)
            word_ = 1;
    }
    ZUBCPRT_INLINE_ABI unsigned char value() const { return static_cast<unsigned char>(word_ >> 8); }
    unsigned char unmarked() const { return 0; }

private:
    const CharT* start_;
    bool whole_;
    unsigned int word_ = 0;
};
inline int after() { return 1; }
} // namespace detail
} // namespace ZUBCPRT_NAMESPACE
"""

SCOPE = "ZUBCPRT_NAMESPACE::detail"
TAKE = (SCOPE, "bool take_share(const CharT* text, unsigned int cap)")
CONSTRUCT = (SCOPE + "::plain_count", "plain_count(const CharT* text, unsigned int cap)")
VALUE = (SCOPE + "::plain_count", "unsigned char value() const")


def listing_of(text):
    with tempfile.TemporaryDirectory() as headers:
        os.makedirs(os.path.join(headers, "string"))
        with open(os.path.join(headers, "string", "share_count.h"), "w") as f:
            f.write(text)
        return inline_abi.listing(headers)


class Listing(unittest.TestCase):
    def test_every_marked_function_and_nothing_else(self):
        self.assertEqual(set(listing_of(HEADER)), {TAKE, CONSTRUCT, VALUE})

    def test_the_digest_follows_the_tokens_of_the_body(self):
        base = listing_of(HEADER)
        # (edit, the entry whose digest it changes, or None)
        cases = [
            ("    return false;", "    return  false; // no cheap way", None),
            ("        if (whole_)", "\n        if (whole_)  /* layout */", None),
            ("cap < 254", "cap < 255", TAKE),
            ("return false;", "return true;", TAKE),
            ("#if defined(FLAG)", "#if defined(OTHER_FLAG)", TAKE),
            ("whole_{cap >= 2}", "whole_{cap >= 3}", CONSTRUCT),
            ("word_ = 1;", "word_ = 2;", CONSTRUCT),
            ("word_ >> 8", "word_ >> 0", VALUE),
            ("unmarked() const { return 0; }", "unmarked() const { return 1; }", None),
        ]
        for old, new, changed in cases:
            with self.subTest(edit=new):
                self.assertIn(old, HEADER)
                after = listing_of(HEADER.replace(old, new))
                self.assertEqual(set(after), set(base))
                self.assertEqual({k for k in base if after[k] != base[k]},
                                 {changed} if changed else set())


class Check(unittest.TestCase):
    SONAME = "libzubcprt.so.1"

    def setUp(self):
        self.listed = listing_of(HEADER)

    def compare(self, listed_soname, current, soname=SONAME):
        return inline_abi.compare(listed_soname, self.listed, soname, current)

    def test_an_unchanged_list_passes(self):
        self.assertEqual(self.compare(self.SONAME, dict(self.listed)), ([], [], []))

    def test_a_changed_or_removed_body_under_the_same_soname_asks_for_a_new_one(self):
        changed = listing_of(HEADER.replace("cap < 254", "cap < 255"))
        removed = {k: v for k, v in self.listed.items() if k != VALUE}
        for current, name in ((changed, TAKE), (removed, VALUE)):
            with self.subTest(name=name):
                found, added, messages = self.compare(self.SONAME, current)
                self.assertEqual(found, [inline_abi.name(name)])
                self.assertEqual(added, [])
                self.assertIn("needs a new SONAME", messages[0])

    def test_a_changed_body_with_a_new_soname_asks_only_to_write_the_list(self):
        changed = listing_of(HEADER.replace("cap < 254", "cap < 255"))
        _, _, messages = self.compare(self.SONAME, changed, "libzubcprt.so.2")
        self.assertEqual(len(messages), 1)
        self.assertIn("written for libzubcprt.so.1", messages[0])
        self.assertNotIn("needs a new SONAME", messages[0])

    def test_a_new_marked_function_asks_to_write_the_list_not_for_a_soname(self):
        current = listing_of(HEADER.replace("inline int after()", "ZUBCPRT_INLINE_ABI int after()"))
        changed, added, messages = self.compare(self.SONAME, current)
        self.assertEqual((changed, added), ([], [inline_abi.name((SCOPE, "int after()"))]))
        self.assertNotIn("SONAME", messages[0].split("(")[0])

    def test_the_written_list_reads_back(self):
        with tempfile.TemporaryDirectory() as where:
            path = os.path.join(where, "inline_abi.txt")
            with open(path, "w") as f:
                f.write(inline_abi.format_list(self.SONAME, self.listed))
            self.assertEqual(inline_abi.read_list(path), (self.SONAME, self.listed))


if __name__ == "__main__":
    unittest.main()
