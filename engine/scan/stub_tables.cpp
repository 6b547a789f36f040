#include "engine/scan/stub_tables.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/memory.h"

namespace nork {
namespace {

// Records stay where they are made, so the links between them stay valid.
// They are made in blocks that grow with the table (a large document costs
// few allocations, a small one little memory); a block, soon filled, gets
// its memory at once.
template <class Record>
class RecordTable {
  static_assert(std::is_trivially_destructible_v<Record>);

 public:
  RecordTable() = default;
  RecordTable(const RecordTable&) = delete;
  RecordTable& operator=(const RecordTable&) = delete;
  ~RecordTable() { Clear(); }

  Record* Add(const Record& record) {
    if (used_ == capacity_) {
      capacity_ = std::min(capacity_ == 0 ? kFirstBlock : 2 * capacity_, kLargestBlock);
      blocks_.push_back(Block{std::allocator<Record>().allocate(capacity_), capacity_});
      platform::BackMemory(blocks_.back().records, capacity_ * sizeof(Record));
      used_ = 0;
    }
    return std::construct_at(blocks_.back().records + used_++, record);
  }

  void Clear() {
    for (const Block& block : blocks_)
      std::allocator<Record>().deallocate(block.records, block.size);
    blocks_.clear();
    used_ = capacity_ = 0;
  }

 private:
  static constexpr size_t kFirstBlock = 16;
  static constexpr size_t kLargestBlock = 256;

  struct Block {
    Record* records;
    size_t size;
  };
  std::vector<Block> blocks_;
  size_t used_ = 0;      // records made in the last block
  size_t capacity_ = 0;  // records the last block holds
};

RecordTable<STUB> g_stubs;
RecordTable<SLOT> g_slots;

}  // namespace

STUB* NewStub() {
  static constexpr STUB kNew{
      kEmptyString, kEmptySegment, DefaultOptions(), nullptr, nullptr, nullptr, 0};
  return g_stubs.Add(kNew);
}

SLOT* NewSlot() {
  static constexpr SLOT kNew{kEmptyString, kEmptySegment, DefaultOptions(),
                             nullptr,      kEmptySegment, nullptr};
  return g_slots.Add(kNew);
}

void ResetStubTables() {
  g_stubs.Clear();
  g_slots.Clear();
}

}  // namespace nork
