// A list whose entries the user puts in order with a small up-down
// control beside it: each step moves the chosen entry one place.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/qt/controls.h"

class COrderBox : public qb::desk::ListBox {
 public:
  ~COrderBox() override;
  virtual bool CreateList(const qb::winrect& rect, qb::desk::Window* parent, uint32_t id);
  // The up-down control beside the list; horizontal arrows with the flag.
  virtual bool CreateSpin(const qb::winrect& rect, qb::desk::Window* parent, uint32_t id, bool horizontal);
  // Chooses the entry; the up-down's range runs from the last entry (its
  // lower end) to 0 and its place is the entry.
  virtual void SelectEntry(int index);
  virtual void SyncSpin();
  // The owner's call for a step of the up-down from position oldpos: a
  // delta of 0 or less moves that entry up, any other down.
  virtual void OnSpinDelta(int oldpos, int delta, intptr_t* result);
  virtual void MoveUp(int index);
  virtual void MoveDown(int index);
  // After an entry moved; the plain box has nothing to do.
  virtual void OnMoved(int from, int to) { (void)from, (void)to; }

  // Entries with a word of data each.
  int AddEntry(const std::string& text, uintptr_t data);
  uintptr_t GetEntryData(int index) const;
  void SetEntryData(int index, uintptr_t data);

  qb::desk::Window& Spin() { return spin_; }
  int SpinLower() const { return spinlower_; }
  int SpinUpper() const { return spinupper_; }
  int SpinPos() const { return spinpos_; }

 private:
  void setspin(int lower, int upper, int pos);
  qb::desk::Window spin_;
  std::vector<uintptr_t> data_;
  int spinlower_ = 0, spinupper_ = 0, spinpos_ = 0;
};
