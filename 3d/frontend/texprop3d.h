// The 3D texture and papers pages of the selection property sheet: the
// board texture control over the selected designs' outside, inside and
// edge images, and the board papers control showing (not changing) the
// papers and flutes of their board.
#pragma once

#include <cstdint>
#include <string>

#include "mfg/frontend/boardcontrols.h"
#include "ui/props/guipropsheet.h"

class C3DView;
class C3DSheetPages;

// Passes the texture control's changes to the 3D core; 0 when the copies
// question was cancelled or the image did not load.
class C3DBoardTextureMgr : public CBoardTextureMgr {
 public:
  int OutsideImageChanged(const std::string& name, std::string* error) override { return SetTextureFile(1, name, error); }
  int InsideImageChanged(const std::string& name, std::string* error) override { return SetTextureFile(2, name, error); }
  int EdgeImageChanged(const std::string& name, std::string* error) override { return SetTextureFile(3, name, error); }
  int OutsideTextureSwitched(int flag) override { return SetTextureOn(1, flag != 0); }
  int InsideTextureSwitched(int flag) override { return SetTextureOn(2, flag != 0); }
  int EdgeTextureSwitched(int flag) override { return SetTextureOn(3, flag != 0); }
  int EdgeWrapChanged(int option) override { return SetStretch(option); }
  int OutsideHeightChanged(float value) override { return SetTextureHeight(1, value); }
  int InsideHeightChanged(float value) override { return SetTextureHeight(2, value); }
  int OutsideWidthChanged(int setting) override { return SetTextureWidth(1, setting); }
  int InsideWidthChanged(int setting) override { return SetTextureWidth(2, setting); }
  int EdgeWidthChanged(int setting) override { return SetTextureWidth(3, setting); }

  int SetTextureFile(int side, const std::string& name, std::string* error);
  int SetTextureOn(int side, bool on);
  int SetStretch(int option);
  // The height in document units.
  int SetTextureHeight(int side, float value);
  int SetTextureWidth(int side, int setting);

  C3DView* view = nullptr;
  C3DSheetPages* sheet = nullptr;

 private:
  bool Confirm();
  void Changed();
};

class C3DTextureProp : public CGuiPropPage {
 public:
  static constexpr uint32_t kTemplate = 179;
  explicit C3DTextureProp(CGuiPropSheet* sheet) : CGuiPropPage(kTemplate, sheet) {}
  ~C3DTextureProp() override;
  int Kind() const override { return 39; }
  bool oninitdialog() override;
  bool ValidateAndApply() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void Refresh();
  C3DView* GetView() const;
  CBoardTextureCtrl& Control() { return textureCtrl; }
  C3DBoardTextureMgr& Manager() { return textureMgr; }

 private:
  CBoardTextureCtrl textureCtrl;
  C3DBoardTextureMgr textureMgr;
};

class C3DPapersProp : public CGuiPropPage {
 public:
  static constexpr uint32_t kTemplate = 179;
  explicit C3DPapersProp(CGuiPropSheet* sheet) : CGuiPropPage(kTemplate, sheet) {}
  ~C3DPapersProp() override;
  int Kind() const override { return 40; }
  bool oninitdialog() override;
  bool ValidateAndApply() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void Refresh();
  C3DView* GetView() const;
  CBoardPapersCtrl& Control() { return papersCtrl; }

 private:
  CBoardPapersCtrl papersCtrl;
};
