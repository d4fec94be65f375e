// The line tool: straight lines one after another from the core's current
// point, each fixed by two of four values (angle, length, x and y offset)
// typed or taken from clicks, or by a click on a point. Each finished line
// is one command of the core's language run through the view's geometry
// manager; the core's current point moves to its end and the next line
// starts there.
#pragma once

#include <string>

#include "app/viewtools.h"
#include "tools/toolpick.h"

// The values of one line as its command needs them: the locked prompts'
// texts (empty: not locked), the last pick and the band's direction.
struct LineCommandInput {
  std::string angle, length, x, y;
  int snapkind = 7;          // of the last pick
  std::string point;         // the snapped point's text
  bool shift = false;
  bool overunder = false;    // the over-length and under-length marks are on
  bool twopointlength = false;  // the current prompt takes a second point
  float bandangle = 0.0f;    // from the start to the band's end, 0 to 2 pi
};

// The command of the line ("" while the values make none). offsetfirst is
// the tool's memory of whether the first locked prompt was an offset.
std::string BuildLineText(const LineCommandInput& in, bool* offsetfirst);

// The automatic alignments a move of the band asks the core to look for:
// 512 the first kind alone, 1024 the second alone, 1536 both, 0 none; by
// which prompts hold values, the current one and the locked angle
// (radians).
int LineDragAssistMode(const bool locked[4], int current, float angle);

class CLineTool : public CDragTool {
 public:
  enum Prompt { kAngle = 0, kLength = 1, kX = 2, kY = 3, kPrompts = 4 };
  explicit CLineTool(int id, int level = 0) : CDragTool(id, level) {}

  bool Start(CCadView* view) override;
  void Restart() override;
  void Activate() override;
  void ShowStatusPrompt() override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool HasRubberBand() override { return hasstart_ && !awaitstart_; }
  int DragAssistMode() const;
  void CommandDone(CKMPlotHint* hint) override { (void)hint; }

  // A value typed into the current prompt and Enter (with Ctrl: the line
  // becomes a move). False when the text does not evaluate (nothing sent).
  virtual bool EnterValue(const std::string& text, bool ctrl = false);
  // Makes a prompt current (Tab and the arrow keys).
  void SetCurrentPrompt(int prompt);
  int CurrentPrompt() const { return current_; }
  bool IsLocked(int prompt) const { return !prompts_[prompt].text.empty(); }
  const std::string& PromptText(int prompt) const { return prompts_[prompt].text; }
  float PromptValue(int prompt) const { return prompts_[prompt].value; }
  bool HasStartPoint() const { return hasstart_ && !awaitstart_; }
  CCoord StartPoint() const { return start_; }
  CCoord BandEnd() const { return end_; }
  // The prompt that comes after a pick that did not finish a line.
  virtual int PromptAfterPick() const;

 protected:
  // The finished text as a new line item.
  virtual void RunLineCommand(const std::string& text);
  virtual bool OffersToLine() const { return true; }
  virtual int GetBandPenStyle() const { return 0; }
  // Every finished text a move of the current point.
  virtual bool AlwaysMoves() const { return false; }
  // Starts at the core's current point rather than at a first click.
  virtual bool StartsAtCurrentPoint() const { return false; }
  // Builds and runs the command: true when a line (or move) ran.
  virtual bool BuildCommand();
  // The layer check of every restart: the current layer must suit lines.
  virtual void CheckRestartLayer();
  bool EndPick(CCoord at);
  // The offset prompt set from the view's automatic alignment: not when it
  // holds a value, the pick snapped to a point, that alignment is off, or
  // (with checkangle) the locked direction runs along the guide.
  bool AlignOffset(int prompt, bool checkangle);
  void PickStep(CCoord at);
  void ComputeEnd(CCoord cursor);
  void UpdatePromptValues();
  bool ReadStartPoint();
  void StartAt(CCoord point);

  struct PromptState {
    std::string text;  // the locked value's expression
    float value = 0.0f;  // world units; the angle in radians
    int pickmode = 1;
  };
  PromptState prompts_[kPrompts];
  int current_ = kAngle;
  CCoord start_, end_, enddevice_, drawnstart_, drawnend_;
  bool hasstart_ = false;
  bool awaitstart_ = true;
  // Written by every build; never read before the first.
  bool offsetlockedfirst_ = false;
  int candidatecount_ = 0;
  bool moverequest_ = false;
  std::string typing_;
  ToolPick pick_;
  bool pickmade_ = false;
  bool lastbuild_ = false;
};

// The line tool of the menu (id 25528).
class CLineAO : public CLineTool {
 public:
  CLineAO() : CLineTool(25528, 0) {}
};

// The typed-input variant the factory makes.
class CTxLineAO : public CLineAO {
 public:
  CTxLineAO() = default;
};

// One move of the current point (id 25550): every text a move, a dotted
// band, no end on a line; finished after its move ran.
class CConLineAO : public CLineAO {
 public:
  CConLineAO() = default;
  int GetId() const override { return 25550; }
  int GetLevel() const override { return 1; }
  bool IsFinished() override { return lastbuild_; }
  void Restart() override;
  virtual std::string GetMoveSuffix() const { return " for move"; }

 protected:
  bool OffersToLine() const override { return false; }
  int GetBandPenStyle() const override { return 7; }
  bool AlwaysMoves() const override { return true; }
  bool StartsAtCurrentPoint() const override { return true; }
};
