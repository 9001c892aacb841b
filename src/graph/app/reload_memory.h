// Memory across a reload. Freed memory is kept in the process for the
// frames (KeepFreedMemory, frame.h), and every block comes from the one
// heap. A reload makes the new chart's buffers while the old chart's still
// stand and frees the old ones after: the new buffers went above
// everything, the old ones left holes that other blocks then split, and
// the heap, all of it resident, grew by tens of MB with every R. While a
// ReloadMemory stands, blocks of 1 MiB or more (the series' buffers the
// driver makes) are mapped by themselves, outside the heap, so that
// freeing them gives them back; its end gives back what the old chart and
// the reading of the new one freed, and takes no memory in huge pages from
// then on (a page touched in a hole given back would bring 2 MiB back at
// once).
#pragma once

namespace graph {

class ReloadMemory {
 public:
  ReloadMemory();
  ~ReloadMemory();
  ReloadMemory(const ReloadMemory&) = delete;
  ReloadMemory& operator=(const ReloadMemory&) = delete;
};

}  // namespace graph
