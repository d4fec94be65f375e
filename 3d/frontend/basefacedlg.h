// The base face of a folded design, chosen by clicking inside a face of
// its unfolded picture: the model refolds from the face at each click and
// OK keeps the last one as one undo step.
#pragma once

#include <memory>

#include "core/fold/fold3dtypes.h"
#include "platform/qt/dialog.h"

class CKMDoc;
class CKMView;
class CThumbnailPlot;

constexpr uint32_t kDlgSetBaseFace = 228;

class CSetBaseFaceDlg : public qb::desk::Dialog {
 public:
  CSetBaseFaceDlg(qb::desk::Window* parent, CKMView* view, zfolddesign* design, zfoldface* face, int mode);
  ~CSetBaseFaceDlg() override;
  bool oninitdialog() override;
  void onok() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  // A click at a point of the design (its unfolded coordinates): the face
  // under it becomes the base face on trial; false when there is none.
  bool ChooseFaceAt(float x, float y);
  zfoldface* Face() const { return face_; }
  int FirstPlacement() const { return firstplacement_; }
  bool OkEnabled() const { return okenabled_; }
  CThumbnailPlot* Thumbnail() const { return thumbnail_.get(); }
  uint32_t DefaultButton() const { return defaultid_; }

 private:
  void showoutline();
  void setdefault(uint32_t id);
  CKMView* view_;
  CKMDoc* doc_;
  zfolddesign* design_;
  zfoldface* face_;
  bool okenabled_ = false;
  int firstplacement_ = 1;
  bool mode1_ = false;
  uint32_t defaultid_ = 2;
  zdoc_tag* source_ = nullptr;
  std::unique_ptr<CThumbnailPlot> thumbnail_;
};

// Command 26023 on a view: the dialog for the one selected folded design;
// OK refolds it from the chosen face as one undo step.
void ChangeBaseFace(CKMView* view);
// Exactly one selected 3D design, with folds.
bool CanChangeBaseFace(CKMView* view);
