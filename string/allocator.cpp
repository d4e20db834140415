#include "allocator.h"

namespace zub {

allocator<void>& allocator<void>::operator=(const allocator&) { return *this; }

} // namespace zub
