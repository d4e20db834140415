// SPDX-License-Identifier: BSL-1.0
#include "internal/exit_list.h"

namespace ZUBCPRT_NAMESPACE {

constinit exit_list module_exit_list;

int register_at_exit(exit_list::function fn) noexcept { return module_exit_list.add(fn); }

void exit_list::attach(resizer resize, releaser release) noexcept {
    resize_ = resize;
    release_ = release;
    entries_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

int exit_list::add(function fn) noexcept {
    if (count_ == capacity_) {
        const size_type new_capacity = capacity_ == 0 ? 4 : 2 * capacity_;
        void* const grown =
            resize_ != nullptr ? resize_(entries_, new_capacity * sizeof(function)) : nullptr;
        if (grown == nullptr)
            return -1;
        entries_ = static_cast<function*>(grown);
        capacity_ = new_capacity;
    }
    entries_[count_++] = fn;
    return 0;
}

void exit_list::run_and_discard() noexcept {
    // Count down on the member, so that a function registering another one while
    // the list runs cannot make an entry run twice.
    while (count_ != 0) {
        const function fn = entries_[--count_];
        if (fn != nullptr)
            fn();
    }
    if (entries_ != nullptr)
        release_(entries_);
    entries_ = nullptr;
    capacity_ = 0;
}

} // namespace ZUBCPRT_NAMESPACE
