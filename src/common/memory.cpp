#include "common/memory.hpp"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pellacot {

void givebackfreememory() {
#if defined(__GLIBC__)
    // glibc keeps freed memory in each thread's arena; this releases the
    // free pages of every arena, not only the top of the main heap.
    malloc_trim(0);
#endif
}

}  // namespace pellacot
