// The corner tools: blend two lines with a radius, chamfer them with a line
// (equal lengths, two lengths, or a length and an angle), and blend three
// lines. They pick like the trim tools and remember the last radius and
// chamfer values in the document, so the next use starts with them.
#pragma once

#include <string>

#include "core/geom/geomtypes.h"
#include "platform/qt/controls.h"
#include "tools/trimtools.h"
#include "ui/controls/valueedit.h"

// ---- the texts
// "REBLEND r a b KEEP k1 k2 side" with " ITEMREF " and the reference when
// one is given.
std::string ReblendText(const std::string& radius, const std::string& first, const std::string& second, bool beyond1,
                        bool beyond2, bool left, const std::string& itemref);
// The chamfer's values by mode: 2 two lengths, 3 a length and an angle,
// otherwise one length for both. Empty lengths read "0", an empty angle "45".
std::string ChamferValueText(int mode, const std::string& first, const std::string& second,
                             const std::string& angle);
std::string ChamferText(const std::string& first, const std::string& second, const std::string& values,
                        bool beyond1, bool beyond2, bool left, const std::string& itemref);
// Whether an end of a lies within 0.005 of an end of b.
bool LinesTouch(const zgeomline& a, const zgeomline& b);

// The chamfer values the program shares between its chamfer tools.
struct ChamferState {
  int mode = 1;  // 1 equal lengths, 2 two lengths, 3 length and angle
  float first = 0.0f, second = 0.0f, angle = 45.0f;
};
ChamferState& CurrentChamfer();

// The re-blend text of two picks over a view ("" when they do not meet).
std::string BuildReblendText(CCadView* view, const std::string& radius, const std::string& text1,
                             const std::string& text2, const zgeomline& g1, const zgeomline& g2, CCoord p1, CCoord p2,
                             bool wantref);

class CTrimBlendTool : public CPickingTool, public CEditKMTool {
 public:
  CTrimBlendTool() : CPickingTool(25511) {}
  ~CTrimBlendTool() override;
  bool Start(CCadView* view) override;
  void Stop() override;
  void Restart() override;
  void ShowPrompts(bool show) override;
  void ShowStatusPrompt() override;
  void OnValueEntered(float value) override { ValueAccepted(value); }
  void ValueAccepted(float value);
  // The keypad serves the radius.
  void OpenKeypad() override;
  CToolKMEdit& RadiusEdit() { return edit_; }
  // The radius step: the edit evaluated and, when it holds a usable
  // value, the command; false when the radius was refused.
  bool RadiusStep();

 protected:
  int FilterWord(int) const override { return 0x4c000; }
  uint32_t StatusText(int stage) const override { return stage == 0 ? 22123 : stage == 1 ? 22124 : 22122; }
  void PickStep(const ToolPick& pick) override;
  void BuildCommand();
  bool CreateControls();

 private:
  qb::desk::Static label_;
  CToolKMEdit edit_;
  zgeomline first_{}, second_{};
  CCoord firstpoint_, secondpoint_;
  std::string firsttext_, secondtext_;
};

class CTrimChamferTool;
class CTrimChamferCtrls;

// The bar's window passes the mode buttons' clicks to the bar.
class CChamferBarWindow : public qb::desk::Window {
 public:
  explicit CChamferBarWindow(CTrimChamferCtrls* bar) : bar_(bar) {}
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

 private:
  CTrimChamferCtrls* bar_;
};

// The chamfer's bar: three mode buttons, then a label and an edit for
// each of the first length, the second length and the angle.
class CTrimChamferCtrls {
 public:
  bool Create(qb::desk::Window* parent);
  bool Exists() const { return window_.exists(); }
  void Bind(CCadView* view, CTrimChamferTool* tool);
  void SetMode(int mode);
  void ApplyMode();
  void Enable(bool on);
  void Show(bool show);
  // An edit's text for the command, with its evaluation error.
  std::string ReadFirst(int* error);
  std::string ReadSecond(int* error);
  std::string ReadAngle(int* error);
  CToolKMEdit& Edit(int i) { return edits_[i]; }
  qb::desk::Window& Window() { return window_; }
  int Width() const { return width_; }

 private:
  void LoadFromDocument();
  CChamferBarWindow window_{this};
  qb::desk::Static labels_[3];
  qb::desk::Button buttons_[3];
  CToolKMEdit edits_[3];
  CCadView* view_ = nullptr;
  int width_ = 0;
};

class CTrimChamferTool : public CPickingTool, public CEditKMTool {
 public:
  CTrimChamferTool() : CPickingTool(25787) {}
  ~CTrimChamferTool() override;
  bool Start(CCadView* view) override;
  void Stop() override;
  void Restart() override;
  void EraseRubberBand() override;
  void ShowPrompts(bool show) override;
  void OnValueEntered(float value) override { ValueAccepted(value); }
  void ValueAccepted(float value);
  // The keypad serves the bar's value that has the keys.
  void OpenKeypad() override;
  CTrimChamferCtrls& Bar() { return bar_; }
  // The chamfer command of the two picks ("" when nothing runs).
  std::string CommandText();

 protected:
  int FilterWord(int) const override { return 0x48000; }
  uint32_t StatusText(int stage) const override { return stage == 0 ? 22533 : stage == 1 ? 22534 : 22122; }
  void PickStep(const ToolPick& pick) override;
  void BuildCommand();

 private:
  CTrimChamferCtrls bar_;
  zgeomline first_{}, second_{};
  CCoord firstpoint_, secondpoint_;
  std::string firsttext_, secondtext_;
};

class CBlend3LinesTool : public CPickingTool {
 public:
  CBlend3LinesTool() : CPickingTool(25870) {}
  void Restart() override;

 protected:
  int FilterWord(int) const override { return 0x4c000; }
  uint32_t StatusText(int stage) const override { return 18393 + static_cast<uint32_t>(stage); }
  void PickStep(const ToolPick& pick) override;
  void BuildCommand();

 private:
  std::string texts_[3];
  CCoord points_[3];
  zgeomline lines_[3]{};
};
