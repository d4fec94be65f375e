// The about box: the program's picture with the version line on it and
// the notices text in a scrolling read-only box.
#pragma once

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"

class CAboutDlg : public qb::desk::Dialog {
 public:
  CAboutDlg() : qb::desk::Dialog(100) {}
  bool oninitdialog() override;
  // Where the pieces lie in the client area (pixels).
  static constexpr int kPictureWidth = 710, kPictureHeight = 354;
  static constexpr int kNoticesLeft = 170, kNoticesTop = 142, kNoticesRight = 685, kNoticesBottom = 255;
  static constexpr int kVersionRight = 685, kVersionTop = 28;

 private:
  qb::desk::Static picture_, version_;
  qb::desk::Edit notices_;
};
