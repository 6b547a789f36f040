// Clusters: a column-wise set of items with hot keys. Arrows move between
// items, Space (or a click, or an item's hot key) presses one. Radio
// buttons hold the index of the pressed item; check boxes a bit mask.
#pragma once

#include <string>
#include <vector>

#include "ui/view.h"

namespace nork {

class TCluster : public TView {
 public:
  TCluster(const TRect& bounds, std::vector<std::string> items);

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;

  bool HasData() const override { return true; }
  void SetData(const TDataValue& value) override;
  TDataValue GetData() const override { return value; }

  virtual bool Mark(int item) const = 0;
  virtual void Press(int item) = 0;
  // Called when the arrows move to item (radio buttons press it).
  virtual void MovedTo(int item) { (void)item; }
  virtual const char* Icon() const = 0;  // "( )" or "[ ]"

  int Selected() const { return sel_; }
  int ItemCount() const { return static_cast<int>(items_.size()); }
  uint16_t value = 0;

 protected:
  TPoint ItemPos(int item) const;
  int ItemAt(TPoint local) const;
  int ColumnWidth() const;
  void MoveSel(int item);
  bool HandleKey(uint16_t key);  // arrows and Space while focused

 private:
  std::vector<std::string> items_;
  int sel_ = 0;
};

class TRadioButtons : public TCluster {
 public:
  using TCluster::TCluster;
  // The pressed item, with the cursor on it.
  void SetData(const TDataValue& v) override {
    TCluster::SetData(v);
    MoveSel(value);
  }
  bool Mark(int item) const override { return value == item; }
  void Press(int item) override { value = static_cast<uint16_t>(item); }
  void MovedTo(int item) override { value = static_cast<uint16_t>(item); }
  const char* Icon() const override { return "( )"; }
};

class TCheckBoxes : public TCluster {
 public:
  using TCluster::TCluster;
  bool Mark(int item) const override { return (value >> item) & 1; }
  void Press(int item) override { value ^= static_cast<uint16_t>(1u << item); }
  const char* Icon() const override { return "[ ]"; }
};

}  // namespace nork
