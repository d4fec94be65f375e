// The four owner-drawn lists of a plotting style's line attributes: line
// types with a sample line, pen colours as swatches, dash styles as sample
// lines and widths as bars with their size in points. Each row's data word
// carries the value; the row texts are placeholders.
#pragma once

#include <cstdint>
#include <string>

#include "platform/qt/ownerlists.h"

// A line type of a plotting style as the line-type list shows it; the
// plotting style dialog owns the entries.
struct PlotStyleLineType {
  std::string name;  // UTF-8, as the application's rule-type names
  int pen = 1;       // pen colour number, 0 none
  int width = 4;     // quarter points
  int style = 0;     // dash style code
  int number = 0;
  int tool = 0;      // tool number, kept through the dialog
};

// Pixels of a line w quarter points wide at 0.29 mm a pixel, at least 1.
int LineWidthPixels(int quarterpoints);

// The selection helpers the four lists share.
class CLineAttrListBox : public qb::desk::OwnerDrawListBox {
 public:
  // The current row's data, 0 without a selection.
  uintptr_t GetSelectedData() const;
  // Clears the selection and selects the last row holding v.
  void SelectByData(uintptr_t v);
  // Clears the selection and, for v >= 0, selects the first row holding v.
  void SelectFirstByData(intptr_t v);
  // Clears and sets the selection again, so that the row redraws.
  void RefreshSelection();

 protected:
  // Whether the row is drawn plain and whether highlighted (both can be
  // asked for in one call, plain first).
  static bool DrawNormal(const qb::desk::listdrawitem& item);
  static bool DrawSelected(const qb::desk::listdrawitem& item);
  int additem(const std::string& text, uintptr_t data);
};

class CLineColorListBox : public CLineAttrListBox {
 public:
  // 26 pens, then the "no colour" row (data 0).
  void Fill();
  void drawitem(qb::desk::listdrawitem& item) override;
};

class CLineStyleListBox : public CLineAttrListBox {
 public:
  void Fill();
  void drawitem(qb::desk::listdrawitem& item) override;
};

class CLineWidthListBox : public CLineAttrListBox {
 public:
  void Fill();
  void drawitem(qb::desk::listdrawitem& item) override;
};

class CLineTypeListBox : public CLineAttrListBox {
 public:
  // The name column is as wide as the widest name noted.
  void NoteTypeName(const std::string& name);
  void AddLineType(PlotStyleLineType* entry);
  void drawitem(qb::desk::listdrawitem& item) override;
  int WidestNameWidth() const { return widestwidth_; }
  const std::string& WidestName() const { return widest_; }
  void SetShowNumbers(bool on) { shownumbers_ = on ? 1 : 0; }

 private:
  int widestwidth_ = 0;
  std::string widest_;
  int shownumbers_ = 1;
};
