// Memory that a program is about to fill: its pages can be backed in one
// request instead of one page fault each, which costs far more on some
// machines (a virtual machine traps every fault).
#pragma once

#include <cstddef>

namespace nork::platform {

// Backs the whole pages inside [start, start + size) with memory now, where
// the system can (Linux 5.14 and later); their contents do not change. A
// hint: where it cannot be done, the pages are backed as they are touched.
// Meant for memory that will be written soon and in full.
void BackMemory(void* start, size_t size);

// Memory filled from its start on, such as a table that records are
// appended to: backed a piece at a time, ahead of the filling, so that a
// small fill costs little and a large one few requests.
class FillBacking {
 public:
  // Starts over with `size` bytes at `start`, none of them backed yet; each
  // request backs at least `piece` bytes.
  void Reset(void* start, size_t size, size_t piece = 16 * 1024) {
    start_ = static_cast<char*>(start);
    size_ = size;
    piece_ = piece;
    backed_ = 0;
  }
  // Call before the bytes below `filled` are written.
  void Reach(size_t filled) {
    if (filled > backed_ && backed_ < size_) Extend(filled);
  }

 private:
  void Extend(size_t filled);

  char* start_ = nullptr;
  size_t size_ = 0;
  size_t piece_ = 0;
  size_t backed_ = 0;  // bytes from start_ asked for so far
};

}  // namespace nork::platform
