/*
 * Asks the kernel to back page-aligned stretches of a region: Extend picks how far the next piece
 * goes, BackMemory makes the request, and backed_ then moves on.
 */
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace nork::platform {

namespace {

uintptr_t PageSize() {
  static const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

void BackMemory(void* start, size_t size) {
#ifdef MADV_POPULATE_WRITE
  const uintptr_t page = PageSize();
  // The start rounds up and the end down: with 4096-byte pages, start 100 and size 8192 give 4096
  // to 8192, one page.
  const auto from = (reinterpret_cast<uintptr_t>(start) + page - 1) & ~(page - 1);
  const auto to = (reinterpret_cast<uintptr_t>(start) + size) & ~(page - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)start;
  (void)size;
#endif
}

// Pieces end on page boundaries, so that each next piece starts on one and
// its pages are whole.
void FillBacking::Extend(size_t filled) {
  const uintptr_t page = PageSize();
  const auto start = reinterpret_cast<uintptr_t>(start_);
  const uintptr_t end = (start + std::max(filled, backed_ + piece_) + page - 1) & ~(page - 1);
  // The region's size caps the last piece.
  const size_t until = std::min(size_, static_cast<size_t>(end - start));
  BackMemory(start_ + backed_, until - backed_);
  backed_ = until;
}

}  // namespace nork::platform
