// For tests that stand in for a C library function in their executable: which
// calls come from inside this library's loaded image, told by the address that
// the call returns to, and the C library's own definition to forward them to.
#ifndef ZUBCPRT_TESTS_SUPPORT_IMAGE_H
#define ZUBCPRT_TESTS_SUPPORT_IMAGE_H

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdint>

namespace image {

// The span of a loaded object's segments; empty until found.
struct span {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;

    bool contains(const void* address) const {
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

// The definition that the stand-in took the place of.
template <class Fn>
Fn next_definition(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace image

#endif
