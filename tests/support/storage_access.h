// Calls into the string's private storage members, which the library exports so
// that client modules can call them. An explicit instantiation may name a private
// member; the friend function that it defines hands the member's address out.
// The tags live in an unnamed namespace, so every test file that includes this
// header instantiates its own, distinct specialisations.
#ifndef ZUBCPRT_TESTS_SUPPORT_STORAGE_ACCESS_H
#define ZUBCPRT_TESTS_SUPPORT_STORAGE_ACCESS_H

#include "zubcprt.h"

namespace probe {
namespace {

template <class Tag, typename Tag::type Member>
struct Expose {
    friend typename Tag::type member(Tag) { return Member; }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-template-friend"
#define PROBE_EXPOSE(Tag, Member, ...)                                                             \
    template <class S>                                                                             \
    struct Tag {                                                                                   \
        using type = __VA_ARGS__;                                                                  \
        friend type member(Tag);                                                                   \
    };                                                                                             \
    template struct Expose<Tag<zub::string>, &zub::string::Member>;                                \
    template struct Expose<Tag<zub::wstring>, &zub::wstring::Member>;

PROBE_EXPOSE(CopyTag, _Copy, void (S::*)(unsigned))
PROBE_EXPOSE(EosTag, _Eos, void (S::*)(unsigned))
PROBE_EXPOSE(FreezeTag, _Freeze, void (S::*)())
PROBE_EXPOSE(GrowTag, _Grow, bool (S::*)(unsigned, bool))
PROBE_EXPOSE(NullstrTag, _Nullstr, const typename S::value_type* (*)())
PROBE_EXPOSE(PdifTag, _Pdif,
             unsigned (*)(const typename S::value_type*, const typename S::value_type*))
PROBE_EXPOSE(PsumTag, _Psum, typename S::value_type* (*)(typename S::value_type*, unsigned))
PROBE_EXPOSE(CPsumTag, _Psum,
             const typename S::value_type* (*)(const typename S::value_type*, unsigned))
PROBE_EXPOSE(RefcntTag, _Refcnt, unsigned char& (S::*)(const typename S::value_type*))
PROBE_EXPOSE(SplitTag, _Split, void (S::*)())
PROBE_EXPOSE(TidyTag, _Tidy, void (S::*)(bool))

#undef PROBE_EXPOSE
#pragma GCC diagnostic pop

template <class S>
struct Storage {
    typedef typename S::value_type C;
    static void copy(S& s, unsigned n) { (s.*member(CopyTag<S>()))(n); }
    static void eos(S& s, unsigned n) { (s.*member(EosTag<S>()))(n); }
    static void freeze(S& s) { (s.*member(FreezeTag<S>()))(); }
    static bool grow(S& s, unsigned n, bool trim) { return (s.*member(GrowTag<S>()))(n, trim); }
    static const C* nullstr() { return member(NullstrTag<S>())(); }
    static unsigned pdif(const C* p, const C* q) { return member(PdifTag<S>())(p, q); }
    static C* psum(C* p, unsigned n) { return member(PsumTag<S>())(p, n); }
    static const C* psum(const C* p, unsigned n) { return member(CPsumTag<S>())(p, n); }
    static unsigned char& refcnt(S& s, const C* p) { return (s.*member(RefcntTag<S>()))(p); }
    static void split(S& s) { (s.*member(SplitTag<S>()))(); }
    static void tidy(S& s, bool release) { (s.*member(TidyTag<S>()))(release); }
};

} // namespace
} // namespace probe

#endif
