// SPDX-License-Identifier: BSL-1.0
// For tests that stand in for a C library function in their executable: which
// calls come from inside this library's loaded image, told by the address that
// the call returns to, and the C library's own definition to forward them to.
#ifndef ZUBCPRT_TESTS_SUPPORT_IMAGE_H
#define ZUBCPRT_TESTS_SUPPORT_IMAGE_H

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdint>

// A stand-in for an allocation function is called while a sanitizer's runtime
// starts, before its shadow memory exists: the stand-ins and what they use here
// must not be instrumented. (The one-time look-up within is the sanitizers' own
// dlsym, which they make safe this early.)
#define ZUBCPRT_STAND_IN __attribute__((no_sanitize("address", "thread", "undefined")))

namespace image {

// The span of a loaded object's segments; empty until found.
struct span {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;

    ZUBCPRT_STAND_IN bool contains(const void* address) const {
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        return at >= begin && at < end;
    }
};

// The span of the loaded object that holds address, or an empty one.
inline span containing(const void* address) {
    struct search {
        const void* address;
        span found;
    } s{address, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& s = *static_cast<search*>(data);
            span whole{UINTPTR_MAX, 0};
            for (unsigned i = 0; i < info->dlpi_phnum; ++i) {
                const auto& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD)
                    continue;
                const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
                whole.begin = std::min(whole.begin, begin);
                whole.end = std::max(whole.end, std::uintptr_t(begin + segment.p_memsz));
            }
            if (!whole.contains(s.address))
                return 0;
            s.found = whole;
            return 1;
        },
        &s);
    return s.found;
}

// Set while this thread looks a definition up.
inline thread_local int resolving = 0; // not a bool: valgrind's i386 faults on 1-byte TLS

// The definition that a stand-in took the place of, looked up on its first call
// without a guarded static: dlsym may call the stand-in again on the way (free,
// for its last error text), and a guarded static would then count as a
// recursive initialisation. Such a nested call gets null and must do without.
template <class Fn>
class next_definition {
public:
    constexpr explicit next_definition(const char* name) noexcept : name_(name) {}

    ZUBCPRT_STAND_IN Fn get() {
        Fn fn = __atomic_load_n(&fn_, __ATOMIC_ACQUIRE);
        if (fn != nullptr || resolving != 0)
            return fn;
        resolving = 1;
        fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name_));
        resolving = 0;
        __atomic_store_n(&fn_, fn, __ATOMIC_RELEASE);
        return fn;
    }

private:
    const char* name_;
    Fn fn_ = nullptr;
};

} // namespace image

#endif
