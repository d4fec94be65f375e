// The selection sheet's page of a placed picture: its kind, effective
// resolution and pixel size, placed and unscaled sizes and file (in red
// when missing), and the replacement of the picture by another file,
// placed like the old one by a paste command.
#pragma once

#include <string>

#include "core/graphics/imageinfo.h"
#include "platform/base/dc.h"
#include "ui/common/controls/colourcontrols.h"
#include "ui/props/guipropsheet.h"

struct imagepagetexts {
  std::string type, path, pathlabel, size, placedsize, resolution;
  bool missing = false;     // the file is not there: label and path in red
  bool showpath = false, showsize = false;
};
// The page's texts of an image record; unitfactor above 1.005 is inches.
imagepagetexts ImagePageTexts(const zimageinfo& info, float unitfactor, bool fileexists);

// How the new picture is placed, as the image position dialog answered.
struct imageplacement {
  bool samescale = false;
  int anchor = 4;           // 0 top left .. 8 bottom right
  int trimtarget = 0;       // 0 outer bleed, 1 inner bleed, 2 design outline
  bool trim = true, fillscale = false;
};
// The paste command that places pasted item n like the old image (its
// reference text); layertext is the outline's layer text.
// Whether a replacing picture is the old one's file again: paths of one
// length whose file names match without regard to case or blanks around.
bool SameImageFile(const std::string& oldpath, const std::string& newpath);
// Whether a replacing picture is placed filling its outline unless the user
// says otherwise: every file but PDF, TIFF and Illustrator ones.
bool FillsByDefault(const std::string& path);
std::string BuildImagePasteCommand(int n, const std::string& reference, const imageplacement& how,
                                   const std::string& layertext);

class CImagePage : public CGuiPropPage {
 public:
  explicit CImagePage(CGuiPropSheet* sheet) : CGuiPropPage(884, sheet) {}
  int Kind() const override { return 6; }
  bool oninitdialog() override;
  void OnSetActive() override;
  bool ValidateAndApply() override { return ReplaceImage(pendingpath_); }
  // Leaving the page carries out a pending replacement first.
  bool OnKillActive() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  // Shows the record (or the one kept when null).
  virtual void Refresh(const zimageinfo* info);
  // Replaces the picture by the file pending; true when nothing is pending.
  bool ReplaceImage(const std::string& path);
  const imagepagetexts& Texts() const { return texts_; }
  const CColoredTextStatic& PathStatic() const { return pathstatic_; }
  const CColoredTextStatic& PathLabel() const { return pathlabel_; }
  // The view the page works in (the sheet's, or one given for tests).
  void SetView(CKMView* view) { view_ = view; }

 private:
  CKMView* view() const;
  void Browse();
  void Load();

  CColoredTextStatic pathstatic_, pathlabel_;
  imagepagetexts texts_;
  zimageinfo info_{};
  std::string reference_;
  std::string pendingpath_;
  bool pending_ = false;
  bool idle_ = true;
  CKMView* view_ = nullptr;

 public:
  // False while a picture is being loaded into the page.
  bool IsIdle() const { return idle_; }
};
