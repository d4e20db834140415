// SPDX-License-Identifier: BSL-1.0
// What the shared library needs of the C runtime's start files, which it links
// without: Debian builds crti.o and crtn.o (and, on arm64, crtbeginS.o and
// crtendS.o) without the control-flow properties, and one object without them
// takes them off the whole library. Compiled with the library's own flags, this
// carries them. Linked into the shared library alone: a program has its own.
//
// The names are the toolchain's, hence the reserved spellings.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {

// This object's handle, which the C++ runtime's exit registrations name.
__attribute__((visibility("hidden"))) void* __dso_handle = &__dso_handle;

// Weak: a program without the C++ runtime's finalisation still loads us.
__attribute__((weak)) void __cxa_finalize(void*);

#if defined(__i386__)
// The stack protector's call on i386, where position-independent code calls a
// local stand-in; the C library's static one carries no properties either.
[[noreturn]] void __stack_chk_fail();
__attribute__((visibility("hidden"))) [[noreturn]] void __stack_chk_fail_local() {
    __stack_chk_fail();
}
#endif
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

// Runs whatever was registered on our handle (a static's destructor), when the
// library is unloaded or the process exits: the lowest priority runs last, after
// the library's own exit work.
__attribute__((destructor(101))) void finalize() {
    if (__cxa_finalize != nullptr) {
        __cxa_finalize(&__dso_handle);
    }
}

} // namespace
