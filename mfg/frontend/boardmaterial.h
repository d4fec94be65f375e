// The colours of a board's two faces for 3D drawing: ambient, diffuse,
// specular and emissive per face, a gloss per face and one transparency.
// In the simple form a face shows its diffuse colour and gloss and the
// other colours follow from them. Every change goes to the owner's colour
// manager, which may refuse it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/dc.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "ui/common/controls/colourcontrols.h"

class CBoardMaterialDlg;

// Colour kinds a manager hears of: 1 ambient, 0 diffuse (simple form),
// 2 diffuse (advanced form), 3 specular, 4 emissive; face 0 outside.
class CBoardMaterialMgr {
 public:
  virtual ~CBoardMaterialMgr() = default;
  virtual int OutsideGlossChanged(float gloss) { return (void)gloss, 1; }
  virtual int TransparencyChanged(float percent) { return (void)percent, 1; }
  virtual int InsideGlossChanged(float gloss) { return (void)gloss, 1; }
  virtual int ColourChanged(int face, int kind, uint32_t colour) { return (void)face, (void)kind, (void)colour, 1; }
  // The colour chooser, started with the colour; 1 when one was chosen.
  virtual int ChooseColour(uint32_t* colour, int always, int pickcontext, CBoardMaterialDlg* dialog);
};

// Colour rules (COLORREF: red in the low byte).
uint32_t ScaleColour(uint32_t colour, float f);
void DeriveColours(uint32_t diffuse, float gloss, uint32_t* ambient, uint32_t* specular, uint32_t* emissive);
float ColourToGloss(uint32_t colour);
uint32_t GlossToColour(float gloss, uint32_t colour);
float RoundToWhole(float x);

class CBoardMaterialDlg : public qb::desk::Dialog {
 public:
  enum { kAmbient = 0, kDiffuse = 1, kSpecular = 2, kEmissive = 3 };
  CBoardMaterialDlg() : qb::desk::Dialog(9001) {}
  ~CBoardMaterialDlg() override;
  bool oninitdialog() override;
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

  virtual void RefreshColours();
  virtual void SetOutsideAdvanced(int flag) { advanced_[0] = flag; }
  virtual void SetInsideAdvanced(int flag) { advanced_[1] = flag; }
  virtual void SetInsideColour(int index, int shown, uint32_t colour) { setcolour(1, index, shown, colour); }
  virtual void SetOutsideColour(int index, int shown, uint32_t colour) { setcolour(0, index, shown, colour); }
  virtual void SetInsideGloss(float value, int show) { setgloss(1, value, show); }
  virtual void SetOutsideGloss(float value, int show) { setgloss(0, value, show); }
  virtual void SetTransparency(float value, int show);
  virtual void SetColourManager(CBoardMaterialMgr* manager) { manager_ = manager; }
  virtual uint32_t GetInsideColour(int index) const { return index >= 0 && index < 4 ? colours_[1][index] : 0; }
  virtual uint32_t GetOutsideColour(int index) const { return index >= 0 && index < 4 ? colours_[0][index] : 0; }
  virtual float GetInsideGloss() const { return gloss_[1]; }
  virtual float GetOutsideGloss() const { return gloss_[0]; }
  virtual float GetTransparency() const { return transparency_; }
  virtual void SetPickContext(int value) { pickcontext_ = value; }

  // Two faces, or one colour only (the inside group hidden).
  void SetColourLayout(qb::desk::Window* control, int twosided);
  bool Shown(int face, int index) const { return shown_[face][index] != 0; }
  int Advanced(int face) const { return advanced_[face]; }

  // What the buttons, boxes and spins do.
  int PickColour(int face, int kind);
  void ColourButton(int face, int row);
  void LeaveBox(uint32_t box);
  void Spin(uint32_t spin, int delta);

 private:
  void setcolour(int face, int index, int shown, uint32_t colour);
  void setgloss(int face, float value, int show);
  void layoutface(int face);
  void paint(int face, int row);
  void showbox(uint32_t box, float value);
  bool storevalue(uint32_t box, float value);
  int rowsinuse() const { return fourcolours_ != 0 ? 4 : 3; }

  uint32_t colours_[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
  unsigned char shown_[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
  int advanced_[2] = {0, 0};
  float gloss_[2] = {0.0f, 0.0f};  // outside, inside
  float transparency_ = -1.0f;
  int fourcolours_ = 1;
  int tops_[2][2] = {{0, 0}, {0, 0}};  // ambient and diffuse rows of each face
  int pickcontext_ = 0;
  CBoardMaterialMgr* manager_ = nullptr;
  CColorStatic swatches_[2][4];
  std::vector<std::unique_ptr<qb::desk::Edit>> owned_;
};
