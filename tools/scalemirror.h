// The scale tool (a fixed point, a handle, a dragged or typed factor) and
// the mirror tools (about a picked line, or about the line through two
// clicked points; with Ctrl the mirrored copies are added).
#pragma once

#include <string>
#include <vector>

#include "app/prompts.h"
#include "tools/freepoint.h"
#include "tools/linetool.h"
#include "tools/transforms.h"

struct zitem;

// The scale text about the fixed point's text by the factor expression.
std::string ScaleCommandText(const std::string& centre, const std::string& factor);
// A handle point must differ from the fixed point by more than 0.005 in x or y.
bool IsDistinctHandle(CCoord centre, CCoord handle);
// The line definition with the sign of its third token changed.
std::string MirrorLineTypeDefinition(const std::string& definition);
// The temporary mirror line's end: "to " the second point's text, or its
// angle and length from the first point (user units) when that text is
// empty or the first point's.
std::string SecondPointText(const std::string& p1text, const std::string& p2text, CCoord p1, CCoord p2);
// The bracketed groups of a selection text, each once, in order.
std::vector<std::string> DistinctGroups(const std::string& text);

// A prompt tool with one prompt, the factor, on the frame's prompt bar: it
// is shown and enabled only while the factor is asked for, follows the
// drag there and takes a typed factor with Enter.
class CScaleTool : public CFreePointPick<CDragPromptTool> {
 public:
  CScaleTool() : CFreePointPick<CDragPromptTool>(25525) {}
  ~CScaleTool() override;
  int GetId() const override { return 25525; }
  int GetLevel() const override { return 2; }
  bool IsFinished() override { return finished_; }
  bool Start(CCadView* view) override;
  bool Initialize() override;
  void Restart() override;
  void Stop() override;
  void Suspend(bool on) override;
  void ShowStatusPrompt() override;
  void ShowPrompts(bool show) override;
  bool EndPickStep() override;
  bool ExecuteCommand() override;
  // Enter in the factor's edit takes what the edit holds, typed or shown.
  void AcceptPromptInput(CPrompt* prompt, uint32_t mouseflags) override;
  CPrompt* GetFirstPrompt() override { return &factorprompt_; }
  CPrompt* GetPromptAfterPick(CPrompt* prompt) override { return GetNextPrompt(prompt); }
  std::string GetBasePointText() override { return handletext_; }
  bool HasRubberBand() override { return state_ == 2; }
  void DrawRubberBand(qb::DeviceContext* dc) override;
  virtual void SetState(int state);

  // The factor typed into its prompt and Enter: true when the scale ran.
  bool EnterValue(const std::string& text);
  CScalePrompt* FactorPrompt() { return &factorprompt_; }
  int State() const { return state_; }
  // The factor the drag gives now.
  float DragFactor() const { return factorprompt_.Value(); }

 private:
  void FreeDragItems();
  // The picked point's text; a free point's coordinates in user units.
  std::string PickedPointText();
  CCoord centre_;
  std::string centretext_;
  int state_ = 0;
  CCoord handle_;
  std::string handletext_;
  CScalePrompt factorprompt_;
  CCoord cursorworld_, snapped_;
  CDragInfo draginfo_;
  zitem* dragitems_ = nullptr;
  CCoord lastdrawn_{10000000.0f, 10000000.0f};
  bool finished_ = false;
};

class CMirrorLineTool : public CDragTool {
 public:
  explicit CMirrorLineTool(int id = 25523) : CDragTool(id, 2) {}
  bool IsFinished() override { return mode_ == 2; }
  bool Start(CCadView* view) override;
  void Restart() override;
  void ClearToolFlags() override;
  void Suspend(bool on) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  int Mode() const { return mode_; }

 protected:
  void SetMode(int mode) { mode_ = mode; }
  virtual bool RunMirror();
  // The text by which the mirror command names the picked line.
  std::string PickedLineText() const;
  std::string linetext_;
  int mode_ = 0;
  int pointcount_ = 0;
};

class CCopyMirrorLineTool : public CMirrorLineTool {
 public:
  CCopyMirrorLineTool() : CMirrorLineTool(25733) {}
  void Restart() override;
  void ClearToolFlags() override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnKeyUp(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  bool OnSetCursor(CCadView* view, int hittest, uint32_t message) override;
  void ShowStatusPrompt() override;
  bool HasRubberBand() override { return true; }
  void DrawRubberBand(qb::DeviceContext* dc) override;
  // A hovered line is shown across the window as the axis it would be.
  void DrawLineEndsHook(qb::DeviceContext* dc, CCoord start, CCoord end) override;
  CCoord GetConstrainedPoint(bool shift) const;
  void SetCopy(bool on) { copy_ = on; }

 protected:
  bool RunMirror() override;

 private:
  bool copy_ = false;
  std::string p1text_, p2text_;
  CCoord p1device_, p1_, p2_;
};

// The selected lines whose line types are mirrored too take types with
// mirrored definitions.
void MirrorSelectedLineTypes(CCadView* view);
// The view's selection rebuilt from the distinct groups of its text.
void ReselectDistinctGroups(const std::string& text, CCadView* view);
