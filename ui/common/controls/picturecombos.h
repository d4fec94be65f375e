// Combo boxes that offer pictures rather than words: arrow head types and
// sizes, a dimension's text position, radius and diameter text forms and
// the 3D dimension looks. Each entry carries a small integer (the value a
// page stores or sends) and shows the picture its class gives that value.
// CArrowSizePtComboBox is a plain editable combo that remembers whether
// the user typed into it.
#pragma once

#include <cstdint>

#include "platform/qt/controls.h"

class CPictureComboBox : public qb::desk::ComboBox {
 public:
  // The picture of an entry's value.
  virtual uint32_t GetItemBitmapId(intptr_t data) const = 0;
  // Adds an entry of the value; a sorted combo (the template's sort
  // style, or SetSorted) keeps its values in order.
  int AddEntry(intptr_t data);
  int AddItem(int value) { return AddEntry(value); }
  static int CompareItems(uintptr_t a, uintptr_t b) { return a == b ? 0 : (a < b ? -1 : 1); }
  intptr_t EntryData(int index) const { return static_cast<intptr_t>(getitemdata(index)); }
  void SetSorted(bool on) { sorted_ = on; }
  // Every entry is 20 pixels high; entries order by their values.
  static int MeasureItem() { return 20; }
  static int CompareItem(intptr_t a, intptr_t b) { return a == b ? 0 : a < b ? -1 : 1; }
  // Whether an entry of the index is drawn (the text position combos
  // leave their selection field blank without a selection).
  virtual bool DrawsIndex(int index) const { return (void)index, true; }

 private:
  bool sorted_ = false;
};

class CArrowComboBox : public CPictureComboBox {
 public:
  uint32_t GetItemBitmapId(intptr_t data) const override {
    return data >= 1 && data <= 11 ? static_cast<uint32_t>(601 + data) : 601u;
  }
};

class CArrowSizeComboBox : public CArrowComboBox {
 public:
  uint32_t GetItemBitmapId(intptr_t data) const override {
    return data >= 1 && data <= 6 ? static_cast<uint32_t>(12303 + data) : 12303u;
  }
};

class CDimTextPosComboBox : public CPictureComboBox {
 public:
  uint32_t GetItemBitmapId(intptr_t data) const override {
    return data == 1 ? 636u : data == 2 ? 637u : 635u;
  }
  bool DrawsIndex(int index) const override { return index >= 0; }
  // A value of 0 or more adds it; a negative one provides the three
  // standard positions 0, 1 and 2 (once added, their data is set again).
  void FillPositions(int value = -1);

 private:
  int standard_ = 0;
};

class CRadStyleComboBox : public CDimTextPosComboBox {
 public:
  uint32_t GetItemBitmapId(intptr_t data) const override { return data == 1 ? 873u : data == 2 ? 874u : 872u; }
};

class CDiaStyleComboBox : public CDimTextPosComboBox {
 public:
  uint32_t GetItemBitmapId(intptr_t data) const override { return data == 1 ? 876u : 875u; }
};

class C3DArrowSizeComboBox : public CDimTextPosComboBox {
 public:
  uint32_t GetItemBitmapId(intptr_t data) const override {
    return data >= 1 && data <= 4 ? static_cast<uint32_t>(12206 + data) : 12206u;
  }
};

class C3DArrowWidthComboBox : public CDimTextPosComboBox {
 public:
  uint32_t GetItemBitmapId(intptr_t data) const override {
    return data >= 1 && data <= 4 ? static_cast<uint32_t>(12211 + data) : 12211u;
  }
};

class C3DThicknessComboBox : public CDimTextPosComboBox {
 public:
  uint32_t GetItemBitmapId(intptr_t data) const override {
    return data >= 1 && data <= 4 ? static_cast<uint32_t>(12216 + data) : 12216u;
  }
};

class QPainter;
class QRect;
// One entry in r: white, the picture unscaled at the top left and clipped
// to r, and with framed a one-pixel blue outline; false when the picture
// cannot be loaded (nothing is drawn).
bool DrawPictureEntry(QPainter* painter, const QRect& r, uint32_t bitmapid, bool framed);

// The twelve head types, 0 to 11, after emptying the combo.
bool FillArrowTypes(CPictureComboBox* combo);

class CArrowSizePtComboBox : public qb::desk::ComboBox {
 public:
  // Attaches to the template's combo and follows the user's typing.
  bool Attach(qb::desk::Window* dialog, uint32_t id);
  int edited = 0;
};
