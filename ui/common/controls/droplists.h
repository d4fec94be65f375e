// Drop lists: a text field that shows the chosen entries of a
// multiple-choice list dropping down below it, like a combo box whose list
// takes several entries. The plot selection dialog stacks three of them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/qt/controls.h"

class CDropListBox;
class CPlotSelectDlg;

// The extended-selection list inside a drop list; the entry under the
// pointer becomes the choice while no modifier key is held.
class CExtendListBox : public qb::desk::ListBox {
 public:
  virtual bool Create(uint32_t style, const qb::winrect& rect, CDropListBox* owner, uint32_t id);
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  bool ModifierReleased() const { return released_; }

 private:
  CDropListBox* owner_ = nullptr;
  bool released_ = false;
};

class CDropListBox : public qb::desk::Window {
 public:
  enum : uint32_t { kEditId = 1651, kButtonId = 1652 };
  CDropListBox() = default;
  ~CDropListBox() override;

  // At origin (x, y) of parent, width by height of the edit row; on success
  // origin holds (width, height).
  virtual bool Create(qb::winpoint& origin, qb::desk::Window* parent, uint32_t listid, uint32_t controlid,
                      int32_t width, int32_t height);
  virtual void SetDropHeight(int32_t pixels) { dropheight_ = pixels; }
  virtual int AddString(const std::string& text);
  virtual void SetItemData(int index, intptr_t value);
  virtual intptr_t GetItemData(int index) const;
  virtual void ApplyFont();
  // The chosen entries' indexes as "0 3 5 ", their texts joined with ","
  // into the edit; closes the list.
  virtual std::string ApplySelection();
  virtual std::string ApplySelectionShort();
  virtual void SetEditText(const std::string& text);
  virtual void SelectItem(int index);
  // Empty when "所有" is among the chosen entries or the list is empty.
  virtual std::string GetSelectedIndices() const;
  virtual std::string GetSelectedItemData() const;
  virtual std::string GetSelection(int* count) const;
  // Hides or shows the windows the dropped list covers.
  virtual void ShowSiblings(bool dropped) = 0;
  virtual void ClearSelection();
  virtual void SetReadOnly();
  // Empty when the edit shows "所有".
  virtual std::string GetEditText() const;
  virtual void FocusEdit();
  virtual uint32_t GetEditId() const { return kEditId; }
  virtual uint32_t GetButtonId() const { return kButtonId; }
  virtual void ToggleDrop();
  virtual bool IsDropped() const { return dropped_; }

  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  uint32_t ListId() const { return listid_; }
  int32_t DropHeight() const { return dropheight_; }
  CExtendListBox& List() { return list_; }
  qb::desk::Edit& EditBox() { return edit_; }

 private:
  std::string applied(bool shorten);
  std::string chosen(bool data, bool allmeansnone) const;

  CExtendListBox list_;
  qb::desk::Edit edit_;
  qb::desk::Button button_;
  uint32_t listid_ = 0;
  int32_t left_ = 0, bottom_ = 0;
  int32_t dropheight_ = 100;
  bool dropped_ = false;
};

// A drop list of the view mode dialog: tells the dialog of each applied
// choice and hides the lists below while dropped.
class CPlotSelList : public CDropListBox {
 public:
  bool CreateInDialog(qb::winpoint& origin, CPlotSelectDlg* dialog, uint32_t listid, uint32_t controlid, int32_t width,
                      int32_t height);
  std::string ApplySelection() override;
  void ShowSiblings(bool dropped) override;

 private:
  CPlotSelectDlg* dialog_ = nullptr;
};
