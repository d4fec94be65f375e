// The "图像位置" dialog shown when the file of a placed picture is
// replaced: the new picture at the old one's scale, anchored at one of
// nine points of the old frame, or fitted (optionally trimmed and filled)
// to an outline of the design.
#pragma once

#include <cstdint>
#include <string>

#include "platform/qt/dialog.h"
#include "ui/controls/keypadedit.h"

class CKMView;

class CPositionBitmapDlg : public qb::desk::Dialog {
 public:
  CPositionBitmapDlg(CKMView* view, bool samescale, bool fillscale);
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  int DoModal() { return domodal(nullptr); }
  // The anchor as the paste command words it ("top left" ... "bottom right").
  static const char* AnchorWord(int anchor);
  // The button of an anchor 0..8 and back (-1 for none).
  static uint32_t AnchorButton(int anchor);
  static int ButtonAnchor(uint32_t id);
  // The pictures of an anchor's button: up, down, focus, disabled.
  static const uint32_t* AnchorPictures(int anchor);
  const CToolTipBitmapButton& AnchorButtonWindow(int anchor) const { return anchors_[anchor]; }
  // The picture an anchor's button shows now (0 before the window).
  uint32_t ShownPicture(int anchor) const { return anchor >= 0 && anchor < 9 ? shown_[anchor] : 0; }

  int anchor = 4;
  std::string newpath, newsize, oldpath, oldsize;
  int trimtarget = 0;
  bool trim = true;
  bool fillscale = false;
  bool samescale = false;
  int printitem = 0;
  int designoutlines = 0, outerbleeds = 0, innerbleeds = 0;

 private:
  void ApplySameScaleRule();
  void Exchange(bool save);
  void PressOnly(int anchor);

  CKMView* view_;
  void showpicture(int anchor, uint32_t picture);
  CToolTipBitmapButton anchors_[9];
  uint32_t shown_[9] = {};
};
