// The group: a view made of views. Its children keep their insertion order,
// which is the Tab order, the order of the data record and the drawing order
// (later views lie on top).
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "ui/view.h"

namespace nork {

class TGroup : public TView {
 public:
  enum class Phase { kFocused, kPreProcess, kPostProcess };

  explicit TGroup(const TRect& bounds);
  ~TGroup() override;

  // Inserts a view that the group owns, after the others; the first
  // selectable view inserted becomes current.
  template <class T>
  T* Insert(std::unique_ptr<T> view) {
    T* raw = view.get();
    owned_.push_back(std::move(view));
    InsertView(raw);
    return raw;
  }
  // Inserts a view that the caller owns.
  void InsertView(TView* view);
  void Remove(TView* view);
  const std::vector<TView*>& Children() const { return children_; }

  void SetCurrent(TView* view);
  // Moves the focus to the next (or previous) selectable view, wrapping.
  void SelectNext(bool forwards);

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  void SetState(uint16_t flag, bool enable) override;
  bool Valid(uint16_t command) override;
  uint16_t GetHelpCtx() const override;
  void ChangeBounds(const TRect& bounds) override;
  uint16_t Execute() override;
  void EndModal(uint16_t command) override;
  void GetEvent(TEvent& event) override;
  void PutEvent(const TEvent& event) override;

  // Runs view modally inside this group (inserting it for the time being
  // when it has no owner) and returns the command that ended it.
  uint16_t ExecView(TView* view);

  // The data record of the controls in insertion order (nested groups too).
  void SetData(const TDataRecord& record);
  void GetData(TDataRecord& record) const;
  TDataRecord DataRecord() const;
  using TView::GetData;
  using TView::SetData;

  TView* current = nullptr;
  Phase phase = Phase::kFocused;
  // The screen this group draws on when it has no owner.
  TCellBuffer* buffer = nullptr;

 protected:
  uint16_t end_state_ = 0;
  // Events put back while no owner takes them; fetched first.
  std::deque<TEvent> pending_;

 private:
  // A group without an owner is the root of the screen and always focused.
  bool InFocusedChain() const { return owner == nullptr || GetState(sfFocused); }
  void RouteFocused(TEvent& event);
  void RoutePositional(TEvent& event);
  void DrawFrameAround(TView* view);
  void SetDataFrom(const TDataRecord& record, size_t& at);
  void AppendData(TDataRecord& record) const;

  std::vector<TView*> children_;
  std::vector<std::unique_ptr<TView>> owned_;
};

}  // namespace nork
