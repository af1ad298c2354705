#include "mcp/heap_release.h"

#include <malloc.h>

namespace vorn::mcp {

namespace {

constexpr int kLargeBlockBytes = 128 << 10;

}  // namespace

void mapLargeBlocksApart() {
  // A fixed threshold also stops glibc from moving it.
  mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
}

void returnFreePages() { malloc_trim(0); }

}  // namespace vorn::mcp
