// The 3D colour page of the selection property sheet: the board material
// control over the selected designs' or labels' colours, gloss and
// transparency, and the page's own switches (visible, view both sides) and
// the inside visibility of labels.
#pragma once

#include <cstdint>
#include <string>

#include "mfg/frontend/boardmaterial.h"
#include "ui/props/guipropsheet.h"

class C3DView;
class C3DSheetPages;
struct zboardrec;

// Passes the material control's changes to the 3D core; a refused change
// (copies question cancelled, data loss declined) answers 0.
class C3DBoardMaterialMgr : public CBoardMaterialMgr {
 public:
  int OutsideGlossChanged(float gloss) override { return SetOutsideGloss(gloss) ? 1 : 0; }
  int TransparencyChanged(float percent) override { return SetTransparency(percent) ? 1 : 0; }
  int InsideGlossChanged(float gloss) override { return SetInsideGloss(gloss) ? 1 : 0; }
  // Kind 0 (the simple form's diffuse colour) is the diffuse part too.
  int ColourChanged(int face, int kind, uint32_t colour) override;

  bool SetOutsideGloss(float value);
  bool SetTransparency(float percent);
  bool SetInsideGloss(float value);
  // side 0 outside, 1 inside; part 1 ambient, 2 diffuse, 3 specular, 4
  // emission; colour 0x00BBGGRR.
  bool SetColor(int side, int part, uint32_t colour);

  C3DView* view = nullptr;
  C3DSheetPages* sheet = nullptr;

 private:
  // The external-file question; false when the user declined.
  bool MayLoseGlueData();
  void Send(zboardrec& record);
};

class C3DColorProp : public CGuiPropPage {
 public:
  static constexpr uint32_t kTemplate = 180;
  static constexpr uint32_t kVisible = 2457, kBothSides = 2456, kVisibilityText = 6251, kVisibility = 2439,
                            kVisibilitySpin = 7007;
  explicit C3DColorProp(CGuiPropSheet* sheet) : CGuiPropPage(kTemplate, sheet) {}
  ~C3DColorProp() override;
  int Kind() const override { return 37; }
  bool oninitdialog() override;
  bool ValidateAndApply() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  void Refresh();
  C3DView* GetView() const;
  CBoardMaterialDlg& Material() { return material_; }
  C3DBoardMaterialMgr& Manager() { return materialMgr; }

  // The handlers.
  void OnVisible();
  void OnBothSides();
  void OnVisibilityLeft();
  void OnVisibilitySpin(int code);

  bool visible = false, bothSides = false;
  float visibilityValue = 0.0f;

 private:
  // Sends a typed or stepped visibility; false restores the old one.
  void SendVisibility(float value);
  void Layout();
  CBoardMaterialDlg material_;
  C3DBoardMaterialMgr materialMgr;
};
