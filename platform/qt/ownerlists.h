// List boxes that draw their own items. The list keeps the texts and the
// data words; each row is painted by drawitem() into a context of the row's
// size, which is then shown in the list.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/dc.h"
#include "platform/qt/controls.h"

namespace qb::desk {

class QtDC;

// What a row's drawing is asked for.
enum : uint32_t { kDrawEntire = 0x1, kDrawSelect = 0x2, kDrawFocus = 0x4 };
// The row's state.
enum : uint32_t { kItemSelected = 0x1, kItemFocus = 0x10 };

struct listdrawitem {
  int index = -1;
  uintptr_t data = 0;
  uint32_t action = kDrawEntire;
  uint32_t state = 0;
  QtDC* dc = nullptr;
  winrect rect;  // the row in dc
};

// The desktop's colours for the standard roles of controls.
enum class syscolour : uint8_t { window, windowtext, highlight, highlighttext, graytext };
colorref getsyscolour(syscolour which);

class OwnerDrawListBox : public ListBox {
 public:
  static const MessageMap* classmap();
  const MessageMap* messagemap() const override { return classmap(); }

  // A list of fixed-height owner-drawn rows as a child of parent.
  bool createlist(const winrect& rect, Window* parent, uint32_t id, uint32_t style = kListNotify);
  // Takes over a template's list box and draws its rows from then on.
  bool subclasslist(uint32_t id, Window* parent);

  void setitemheight(int height);
  int getitemheight() const { return itemheight_; }
  void setitemdata(int index, uintptr_t data);
  uintptr_t getitemdata(int index) const;
  // Whether the row is selected.
  bool getsel(int index) const;
  void clearselection();

  // Draws one row; does nothing here.
  virtual void drawitem(listdrawitem& item) { (void)item; }
  // The height of one row of a list of rows of their own heights; the
  // list's item height here.
  virtual int measureitem(int index) const {
    (void)index;
    return itemheight_;
  }
  // Rows take the heights measureitem() gives them, not one height for all.
  void setvariableheights();
  // Draws the row into a fresh context of the row's size, as the list
  // shows it (the whole row, selected or not).
  void paintrow(QtDC* dc, int index, const winrect& rect, bool selected, bool focused = false);

 private:
  void takeover();
  int itemheight_ = 16;
};

}  // namespace qb::desk
