// The 40-colour CMYK palette and the buttons that drop it: a list laid out
// as a grid of image cells and text rows, the palette chooser of
// the colour pages, and the colour button that opens the palette in a
// small popup under itself and tells its parent of the choice.
#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/dc.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"

// Messages a drop-down button sends its parent (wparam its id): the list
// opened (lparam 0), the list closed (lparam the chosen index, -1 none).
enum : uint32_t { kMsgDropDownClosed = 0x492, kMsgDropDownOpened = 0x493 };
// A list's loss of the focus, as its notification.
enum : uint32_t { kNotifyListKillFocus = 5 };

class CDropDownListBox : public qb::desk::Window {
 public:
  struct cmyk {
    int32_t c = -1, m = -1, y = -1, k = -1;
    bool operator==(const cmyk&) const = default;
  };
  static constexpr int kTableSize = 40;

  // A child list of parent (kListNotify makes a press reach the list).
  bool CreateList(uint32_t style, const qb::winrect& rect, qb::desk::Window* parent, uint32_t id);
  // The image strip: cells of width by height from the bitmap resource.
  void LoadImages(int width, int height, int grow, uint32_t bitmapid);
  // Adds a row or cell; its image (of the same index) has pure red replaced
  // by colour unless colour is 255.
  int AddItem(const std::string& text, intptr_t data, qb::colorref colour);
  // A row's data and picture colour replaced (the default row follows its
  // owner's colour).
  void SetItemColour(int index, intptr_t data, qb::colorref colour);
  int GetCount() const { return static_cast<int>(items_.size()); }
  std::string GetText(int index) const;
  intptr_t GetItemData(int index) const;
  void ResetContent();

  qb::winsize GetItemSize(int index) const;
  qb::winrect GetItemRect(int index) const;
  qb::winsize GetLayoutSize() const;
  int HitTest(qb::winpoint p) const;

  // The table index (plus 1 after a default row first), -1 when none.
  int FindColor(int c, int m, int y, int k) const;
  void GetCurrentColor(int* c, int* m, int* y, int* k) const;
  void SetCurrentColor(int c, int m, int y, int k);
  std::array<cmyk, kTableSize>& Table() { return table_; }
  const std::array<cmyk, kTableSize>& Table() const { return table_; }

  int GetCurSel() const { return cursel_; }
  int SetCurSel(int index);
  int HotItem() const { return hot_; }
  void SetColumns(int columns) { columns_ = std::max(1, columns); }
  int Columns() const { return columns_; }
  int Margin() const { return margin_; }
  // The colour of the item's picture at its cell's centre (for checks).
  qb::colorref CellColour(int index) const;

  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  struct item {
    std::string text;
    intptr_t data = 0;
    qb::colorref colour = 255;
  };
  void paint();
  void notify(uint32_t code);

  std::vector<item> items_;
  int imagewidth_ = 0, imageheight_ = 0;
  uint32_t bitmapid_ = 0;
  int cellheight_ = 20, margin_ = 2;
  int hot_ = -1;
  int columns_ = 1;
  int cursel_ = -1;
  uint32_t liststyle_ = 0;
  std::array<cmyk, kTableSize> table_{};
  cmyk current_{};
};

// Accepts a pick of the palette (a row index as the list has it): a table
// colour, or the custom row, which asks the CMYK dialog for the list's
// custom colour. False for anything declined.
bool ChooseDropDownColour(CDropDownListBox* list, int index, qb::desk::Window* parent = nullptr);

class CDropDownButton;
// The pointer over the button while its list is closed gives the button
// the focus, and leaving it gives the focus back to the window named, so
// the keys follow what the user points at. With whilefocused the focus
// goes back only when the button still holds it (the keys may have moved
// it on meanwhile).
void FocusOnHover(CDropDownButton* button, qb::desk::Window* back, bool whilefocused = false);

class CDropDownButton;

// The popup that holds a button's palette.
class CDropDownDlg : public qb::desk::Dialog {
 public:
  CDropDownDlg(CDropDownButton* owner, qb::desk::Window* parent);
  ~CDropDownDlg() override;
  bool oninitdialog() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  CDropDownListBox& List() { return list_; }
  static constexpr uint32_t kListId = 7292;

 private:
  CDropDownListBox list_;
  CDropDownButton* owner_;
};

class CDropDownButton : public qb::desk::Button {
 public:
  ~CDropDownButton() override;
  // A button of its own in parent.
  bool CreateButton(const qb::winrect& rect, qb::desk::Window* parent, uint32_t id);
  void SetUp(bool hasdrop, qb::desk::Window* dropwindow, int word1, int word2, uint32_t bitmapid,
             qb::colorref indicator, bool arrow);
  int CreateDropDownDlg();
  CDropDownListBox* GetDropDownList();
  CDropDownDlg* GetDropDownDlg() { return dialog_.get(); }
  virtual void CloseUp();
  void ShowDropDown(bool show);
  bool GetState() const { return state_ != 0; }
  void SetState(bool state);
  bool IsDropped() const { return dropped_ != 0; }
  void ClearDropped() { dropped_ = 0; }
  void SetIndicatorColour(qb::colorref colour);
  qb::colorref IndicatorColour() const { return indicator_; }
  // The list opens above the button instead of below it (a button low on
  // its page).
  void SetOpensUp(bool on) { opensup_ = on ? 1 : 0; }
  bool OpensUp() const { return opensup_ != 0; }
  // Draws the face into the button's picture.
  void Redraw();
  // The look the face is drawn in: sunken while the list shows or the
  // button is pushed, raised while it has the focus, flat otherwise.
  enum class Look { flat, raised, sunken };
  Look FaceLook() const;
  // Whether the picture is followed by the arrow part.
  bool HasArrowPart() const { return hasdrop_ != 0 && arrow_ != 0; }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  qb::colorref indicator_ = 255;
  int dropped_ = 0;
  qb::desk::Window* dropwindow_ = nullptr;
  int word1_ = 0, word2_ = 0;
  int hasdrop_ = 0;
  int arrow_ = 0;
  uint32_t bitmapid_ = 0;
  int state_ = 0;
  int opensup_ = 0;
  std::unique_ptr<CDropDownDlg> dialog_;
};
