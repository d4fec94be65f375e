// The "设计尺寸" dialog of a design view (the design's extent in X and Y and
// its area) and the reading and showing of length edits in display units.
#pragma once

#include <string>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"

class CKMView;
struct zdoc_tag;
struct zview_tag;

struct designsize {
  float x = 0, y = 0, area = 0;
  bool inches = false;
};
// The design's size in display units: "#MANSIZEX" and "#MANSIZEY" when
// they evaluate, else the extent of the rules; the area in square
// centimetres or square inches. The extent is measured in measureview
// (the document's own core view) when given, else in view.
designsize MeasureDesignSize(zdoc_tag* doc, zview_tag* view, float unitfactor, zview_tag* measureview = nullptr);

class CBlankSizeDlg : public qb::desk::Dialog {
 public:
  explicit CBlankSizeDlg(CKMView* view, qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  int DoModal() { return domodal(parent_); }
  // The texts shown: X, Y, area and the area's unit.
  const std::string& XText() const { return texts_[0]; }
  const std::string& YText() const { return texts_[1]; }
  const std::string& AreaText() const { return texts_[2]; }
  const std::string& UnitText() const { return texts_[3]; }

 private:
  CKMView* view_;
  qb::desk::Window* parent_;
  designsize size_;
  std::string texts_[4];
  qb::desk::Edit boxes_[3];
  qb::desk::Static unit_;
};

// Reads a length typed in display units into value (millimetres): a
// negative value (below -0.005) is refused with a message, a text that
// does not evaluate without one; either way the edit gets the focus and 0
// is the answer. changed is set when the value moved by more than 0.005.
// A value edit bound to a view evaluates in that view's document.
int ReadLengthEdit(qb::desk::Edit* edit, float* value, bool* changed, float unitfactor);
int ShowLengthEdit(qb::desk::Edit* edit, float value, float unitfactor);
