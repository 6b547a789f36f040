#include "platform/memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace nork::platform {
namespace {

// Which pages of a fresh mapping have memory, as a string of 0 and 1.
class FreshPages {
 public:
  explicit FreshPages(size_t pages)
      : page_(static_cast<size_t>(::sysconf(_SC_PAGESIZE))), pages_(pages) {
    start_ = static_cast<char*>(::mmap(nullptr, page_ * pages_, PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  }
  ~FreshPages() { ::munmap(start_, page_ * pages_); }
  char* start() const { return start_; }
  size_t page() const { return page_; }
  std::string Backed() const {
    std::vector<unsigned char> resident(pages_);
    ::mincore(start_, page_ * pages_, resident.data());
    std::string map;
    for (const unsigned char r : resident) map += (r & 1) != 0 ? '1' : '0';
    return map;
  }

 private:
  size_t page_;
  size_t pages_;
  char* start_;
};

bool SystemBacksMemory() {
#ifdef MADV_POPULATE_WRITE
  FreshPages probe(1);
  return ::madvise(probe.start(), probe.page(), MADV_POPULATE_WRITE) == 0;
#else
  return false;
#endif
}

// Memory comes ahead of the filling in pieces that end on page boundaries,
// never beyond the region; the region's first page, which it may share, is
// left to be backed when touched.
TEST(MemoryTest, FillBackingBacksWholePagesAheadOfTheFill) {
  if (!SystemBacksMemory()) GTEST_SKIP() << "the system backs memory only as it is touched";
  FreshPages pages(12);
  const size_t page = pages.page();
  FillBacking backing;
  // From the middle of the first page to the middle of the eleventh.
  backing.Reset(pages.start() + page / 2, 10 * page, 2 * page);
  EXPECT_EQ(pages.Backed(), "000000000000");
  backing.Reach(1);  // the first piece: up to the third page boundary
  EXPECT_EQ(pages.Backed(), "011000000000");
  backing.Reach(2 * page);  // inside what is backed: nothing more
  EXPECT_EQ(pages.Backed(), "011000000000");
  backing.Reach(5 * page);  // past it: at least a piece more, to a page boundary
  EXPECT_EQ(pages.Backed(), "011111000000");
  backing.Reach(100 * page);  // the rest of the region, not its shared last page
  EXPECT_EQ(pages.Backed(), "011111111100");
}

}  // namespace
}  // namespace nork::platform
