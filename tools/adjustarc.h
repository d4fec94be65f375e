// Reshaping an arc, line, Bezier curve or arrow into an arc between the
// same two ends: through the cursor, through a snapped point, or at a
// typed radius. One "adjustarc" (or, for an arrow, "change") command.
#pragma once

#include <string>

#include "app/prompts.h"
#include "tools/freepoint.h"
#include "tools/toolpick.h"

// What the command is made of.
struct AdjustArcInput {
  bool arrow = false;
  bool promptfree = true;  // the radius prompt was neither typed nor set
  std::string item, radius, point;
  int snapkind = 7;
  float dx = 0.0f, dy = 0.0f;  // the point's offsets from the item's start
  float halfchord = 0.0f;
  float radiusvalue = 0.0f;
  bool longarc = false;
};
// The command ("" and *tooSmall when the radius cannot span the chord).
std::string AdjustArcText(const AdjustArcInput& in, bool* toosmall);

class CAdjustArc : public CFreePointPick<CDragPromptTool> {
 public:
  CAdjustArc() : CFreePointPick<CDragPromptTool>(25627) {}
  ~CAdjustArc() override;
  int GetId() const override { return 25627; }
  bool Initialize() override;
  void Restart() override;
  void Suspend(bool on) override;
  void ShowStatusPrompt() override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool EndPickStep() override;
  bool ExecuteCommand() override;
  CPrompt* GetFirstPrompt() override { return &radius_; }
  CPrompt* GetPromptAfterPick(CPrompt* p) override { return GetNextPrompt(p); }
  bool HasRubberBand() override { return state_ == 1 && !radius_.HasExpression(); }
  // The item is picked with both guides; the new shape with none.
  void ResetAlignMode() override { SetAlignMode(state_ == 1 ? 0 : 1536); }
  virtual void SetState(int state);

  int State() const { return state_; }
  bool IsLong() const { return long_; }
  bool IsClosed() const { return closed_; }
  CArcRadPrompt& Radius() { return radius_; }
  void TypeValue(const std::string& text);
  const std::string& LastCommand() const { return lastcommand_; }

 private:
  void showradius(CGWnd* window, float radius);
  int state_ = 0;
  CArcRadPrompt radius_;
  CCoord itemstart_, itemend_, centre_;
  ToolPick item_;
  std::string itemtext_;
  bool long_ = false;
  bool closed_ = false;
  std::string lastcommand_;
};
