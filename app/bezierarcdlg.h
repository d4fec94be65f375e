// The gap the Bezier-to-arcs command may leave between a curve and the
// arcs that replace it.
#pragma once

#include "platform/qt/dialog.h"
#include "ui/controls/valueedit.h"

class CCadView;

class CBezierArcParamsDlg : public qb::desk::Dialog {
 public:
  static constexpr int kGapEdit = 2436;

  CBezierArcParamsDlg(CCadView* view, qb::desk::Window* parent);
  int DoModal() { return domodal(parent_); }
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // In world units: the edit shows it divided by the view's unit scale.
  float Gap() const { return gap_; }
  void SetGap(float gap) { gap_ = gap; }

 private:
  // The edited value, when it evaluates, times the unit scale.
  void takeedit();

  CCadView* view_;
  qb::desk::Window* parent_;
  CValueEdit edit_;
  float gap_ = 0.0635f;
};
