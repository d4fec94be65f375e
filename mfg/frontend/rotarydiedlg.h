// The rotary die of a manufacturing layout: whether the die is a cylinder,
// the wood's thickness, the cylinder's diameter and the shrink and stretch
// factors between design, wood and cylinder ("DPRS." variables). A rotary
// die also has its chase registered by the MFGCHASEREG macro.
#pragma once

#include "platform/qt/dialog.h"
#include "ui/controls/valueedit.h"

class CKMView;

class CChangeRotdefDlg : public qb::desk::Dialog {
 public:
  explicit CChangeRotdefDlg(CKMView* view, qb::desk::Window* parent = nullptr);
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  int DoModal() { return domodal(parent_); }
  // The rotary fields follow the check box.
  void UpdateEnableState();

  int rotary = 0;

  // What a variable or a field that does not evaluate falls back to.
  static float DefaultWood(float lengthfactor) { return 0.625f * lengthfactor; }

 private:
  float lengthfactor() const;
  float read(CValueEdit& edit, float fallback);
  CKMView* view_;
  qb::desk::Window* parent_;
  // Diameter 5143, wood thickness 5144, shrink 5145, stretch 5146.
  CValueEdit diameter_, wood_, shrink_, stretch_;
};

// The view command: the dialog, then the split tools started again.
void EditRotaryDie(CKMView* view);
