// Large blocks mapped by themselves for a reload, and freed memory given
// back after it.
#include "graph/app/reload_memory.h"

#include <malloc.h>
#include <sys/prctl.h>

namespace graph {

ReloadMemory::ReloadMemory() {
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_MMAP_MAX, 1 << 16);
}

ReloadMemory::~ReloadMemory() {
  // As KeepFreedMemory left it: the frames' large blocks from the heap.
  mallopt(M_MMAP_MAX, 0);
  prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
  malloc_trim(0);
}

}  // namespace graph
