#include "platform/HeapSlack.hpp"

#include <climits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mirevale::platform {

void keepHeapSlack(std::size_t bytes) {
#if defined(__GLIBC__)
    mallopt(M_TOP_PAD, static_cast<int>(bytes > INT_MAX ? INT_MAX : bytes));
#else
    (void)bytes;
#endif
}

} // namespace mirevale::platform
