// Detail windows: a clip window (the part to enlarge) and a detail window
// (where the enlarged copy goes) dragged one after the other; the core
// makes the detail, framed in one of four shapes and optionally labelled.
#pragma once

#include <string>

#include "app/viewtools.h"

// The scale of a detail: the mean of the two axis ratios, "%.3f".
std::string DetailScaleText(CCoord clip1, CCoord clip2, CCoord detail1, CCoord detail2);
// The box a circle or square detail takes: the square of side (w + h) / 2
// about the centre of the two corners.
void SquareCorners(CCoord a, CCoord b, CCoord* outa, CCoord* outb);
// The option number: the border type, plus 2 without a border.
int DetailOption(int bordertype, bool showborder);
// A point as the detail tool writes it.
std::string DetailPointText(CCoord point);
struct DetailCommandInput {
  std::string clip1, clip2, centre, scale;
  int shape = 1, option = 0;
  std::string label;          // with its backquotes; "" for none
  std::string fonts;          // "`second` `first` "
  std::string layer;
};
std::string DetailCommandText(const DetailCommandInput& in);
// The fonts part of a label statement from the text defaults (their code
// page turned to the command's text): "`second` `first` ".
struct ztextpropdefaults;
std::string DetailFontsText(const ztextpropdefaults& text);

// The commands of the detail page on the selected details (reference:
// "detail " and the selection's text; layer: " layer " and the layer text).
std::string DetailScaleCommand(const std::string& reference, const std::string& typed, const std::string& layer);
// The ellipse (2) and the rectangle (4) also send the clip window, in
// document units with two decimals.
std::string DetailShapeCommand(const std::string& reference, int shape, CCoord clip1, CCoord clip2, float unit,
                               const std::string& layer);
std::string DetailOptionCommand(const std::string& reference, int bordertype, bool showborder,
                                const std::string& layer);
std::string DetailTextCommand(const std::string& reference, const std::string& text, const std::string& fonts,
                              const std::string& layer);
std::string DetailDeleteTextCommand(const std::string& textitems);

class CDetailTool : public CDragTool {
 public:
  CDetailTool() : CDragTool(25559, 2) {}
  ~CDetailTool() override;
  int GetId() const override { return 25559; }
  int GetLevel() const override { return 2; }
  bool IsFinished() override { return state_ == 5; }
  void Stop() override { EraseRubberBand(); }
  void Restart() override;
  void Suspend(bool on) override;
  void OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;
  void ShowStatusPrompt() override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool HasRubberBand() override { return true; }
  bool EndPickStep() override { return true; }
  bool IsSnapOn() override { return false; }
  void ResetAlignMode() override { SetAlignMode(1536); }

  void SetState(int state);
  // A window drag whose mouse capture was taken away is given up: the
  // press is forgotten and the corner asked for again.
  virtual void CheckCapture();
  virtual bool CanStart();
  void SetCheckEnabled(bool on) { checkenabled_ = on; }
  bool IsCheckEnabled() const { return checkenabled_; }
  int State() const { return state_; }
  int Shape() const { return shape_; }
  const std::string& LastCommand() const { return lastcommand_; }

 private:
  void RunCommand();
  std::string Anchored(CCoord point, CCoord a, CCoord b);
  int state_ = 0;
  CCoord clip1_, clip2_, detail1_, detail2_, centre_;
  int shape_ = 1, option_ = 0;
  std::string label_;
  bool checkpending_ = true, checkenabled_ = true;
  std::string lastcommand_;
};
