// The construction tools: one construction line or circle from a picked
// point (at an angle), line (at an offset or through a point) or circle
// (concentric, at an offset or through a point), and the division of a
// line, an arc or the distance between two points into equal parts. Each
// action is one command of the core's language, logged by the view's
// geometry manager; everything they make is of line type 34.
#pragma once

#include <string>

#include "app/prompts.h"
#include "korvid/snapangles.h"
#include "tools/freepoint.h"
#include "platform/qt/controls.h"
#include "tools/toolpick.h"
#include "ui/controls/valueedit.h"

// ---- the texts
std::string ConFromText(const std::string& point, const std::string& angle);
std::string ConThroughLineText(const std::string& point, const std::string& line);
std::string ConOffsetLineText(const std::string& line, const std::string& side, const std::string& offset);
std::string ConThroughCircleText(const std::string& centre, const std::string& point);
std::string ConOffsetCircleText(const std::string& circle, const std::string& offset);
std::string ConDivideText(const std::string& from, const std::string& to, const std::string& count);
// The side of a band point to a line through the point along the
// direction: "-" on the line or to its left, "+" to its right.
std::string ConOffsetSide(CCoord direction, CCoord linepoint, CCoord band);
// A free point as the command writes it: "(x, y)" in the document's units.
std::string FreePointText(CCoord world, float unit);
// Whether a typed count divides: a whole number.
bool IsWholeCount(double count);

class CConLine : public CFreePointPick<CDragPromptTool> {
 public:
  CConLine();
  ~CConLine() override;
  int GetId() const override { return 25502; }
  bool Start(CCadView* view) override;
  void Restart() override;
  void Suspend(bool on) override;
  void ShowStatusPrompt() override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool EndPickStep() override;
  bool IsSnapOn() override;
  // A level or upright line offset along its own axis only.
  void ResetAlignMode() override;
  // Never refuses the pick. A level or upright line's offset taken from a
  // guide of the view makes the parallel run through the guide's point.
  bool EndPick() override;
  // The angle is aligned from the picked point.
  bool AlignToGuides() override;
  bool ExecuteCommand() override;
  CPrompt* GetFirstPrompt() override { return &angle_; }
  CPrompt* GetPromptAfterPick(CPrompt* p) override { return p; }
  bool ResetsPromptsOnRestart() override;
  bool HasRubberBand() override { return mode_ != 0 && CDragPromptTool::HasRubberBand(); }

  int Mode() const { return mode_; }
  CAngPrompt& Angle() { return angle_; }
  COffsetPrompt& LineOffset() { return lineoffset_; }
  COffsetPrompt& CircleOffset() { return circleoffset_; }
  // Types the text into the mode's prompt and accepts it as Enter does.
  void TypeValue(const std::string& text);
  const std::string& LastCommand() const { return lastcommand_; }
  CCoord BandPoint() const { return cursor_; }
  const std::string& LineText() const { return linetext_; }

 protected:
  // candidate: the tangent direction the cursor was taken onto (-1 none).
  virtual void UpdatePromptFromDrag(CCoord device, int candidate = -1);
  virtual void DrawConstruction(qb::DeviceContext* dc);

 private:
  void SetMode(int mode);
  CPrompt* ModePrompt();
  std::string PickPointText() const;
  void Run(const std::string& text);
  int mode_ = 0;
  CCoord cursor_, linepoint_, lineend_;
  std::string linetext_, circletext_, pointtext1_;
  CCoord centre_;
  CAngPrompt angle_;
  COffsetPrompt lineoffset_, circleoffset_;
  float lineangle_ = 0.0f;
  CCoord linedir_;
  float radius_ = 0.0f;
  std::string lastcommand_;
  // The directions offered from the picked point while Shift is held,
  // looked up again after every pick and change of mode.
  static constexpr int kTangents = 200;
  zsnapangle tangents_[kTangents] = {};
  int tangentcount_ = 0;
  uint8_t savedflagbyte_ = 0;
};

class CConDiv : public CFreePointPick<CDragTool>, public CEditKMTool {
 public:
  CConDiv() : CFreePointPick<CDragTool>(25504, 0) {}
  ~CConDiv() override;
  int GetId() const override { return 25504; }
  int GetLevel() const override { return 0; }
  bool IsFinished() override { return false; }
  bool Start(CCadView* view) override;
  void Stop() override;
  void Restart() override;
  void Suspend(bool on) override;
  void ShowStatusPrompt() override;
  void ShowPrompts(bool show) override;
  bool HasRubberBand() override { return true; }
  bool EndPickStep() override;
  void OnValueEntered(float value) override;

  int Mode() const { return mode_; }
  CToolKMEdit& CountEdit() { return count_; }
  // The count as typed: false (message 21961) when it is no whole number.
  bool CheckCount(double count);
  // Divides with the count edit's text; false when it was refused.
  bool Divide();
  const std::string& LastCommand() const { return lastcommand_; }

 private:
  bool CreateControls();
  bool CanRestart();
  void SetMode(int mode);
  // The count the next restart offers, kept in the view's core document.
  void RememberCount(double count);
  int mode_ = 0;
  uint8_t savedflagbyte_ = 0;
  qb::desk::Static label_;
  CToolKMEdit count_;
  std::string from_, to_;
  std::string lastcommand_;
};
