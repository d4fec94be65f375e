// The aligned chain, angle and radius dimension tools. Like the distance
// tool they pick lines and points, then a position, and finish with one
// command (a chain with one per pair, inside one undo step) that carries
// the design's dimension defaults.
#pragma once

#include <string>
#include <vector>

#include "tools/dimtools.h"

// ---- geometry of the tools (world units, radians)
// The measuring feet of two picks of a chain (a pick is a line from start
// to end, or a point with start = end) and the direction from the first
// to the second foot; false for a degenerate pair. angle is the chain's
// direction, used for two points.
bool ChainFeet(CCoord a1, CCoord a2, bool aline, CCoord b1, CCoord b2, bool bline, float angle, CCoord* f1,
               CCoord* f2, float* direction);
// Whether the cursor lies beyond the middle of the feet (flag negated
// before it).
bool CursorPastMiddle(CCoord a, CCoord b, CCoord cursor, bool first);
// The direction d turned by pi when it lies outside the arc's range about
// its middle direction m (half range q) and its opposite inside.
float FlipToArc(float d, float m, float q);
// The radius dimension's tail end, arc point and leader point for the
// cursor; h the leader length.
void RadiusGeometry(CCoord centre, float radius, CCoord arcstart, float sweep, CCoord cursor, float h, CCoord* tail,
                    CCoord* arcpoint, CCoord* leader);
// Whether a line of the direction may be measured against the horizontal
// (against the vertical when vertical is set).
bool AcceptsReferenceLine(float direction, bool vertical);

// The shared picking of the dimension tools: the pick, its snap kind
// (0 a line, 5 an item end, 6 another snapped point, 7 free) and its text.
// It carries the prompt framework for the chain's angle prompt; the other
// tools have no prompt, and pick and snap as plain drag tools do.
class CDimPickTool : public CDragPromptTool, public CDimTool {
 public:
  explicit CDimPickTool(int id) : CDragPromptTool(id) {}
  ~CDimPickTool() override;
  bool IsFinished() override { return cancelled_; }
  bool Start(CCadView* view) override;
  void Restart() override;
  void Suspend(bool on) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  CKMView* GetOwnerView() override;
  bool TakeNotice() override {
    const bool made = made_;
    made_ = false;
    return made;
  }
  bool ExecuteCommand() override { return true; }
  CPrompt* GetFirstPrompt() override { return nullptr; }
  CPrompt* GetPromptAfterPick(CPrompt* prompt) override { return prompt; }
  // A free click is taken where it lands: the picks name items and points.
  bool IsSnapOn() override { return false; }
  bool PickAt(CGWnd* window, CCoord world, std::string* status) override {
    return CDragTool::PickAt(window, world, status);
  }
  bool EndPickStep() override { return CDragTool::EndPickStep(); }
  // Points snap while the position is picked.
  uint32_t GetMarkerFlags() const override { return CDragPromptTool::GetMarkerFlags() | (SnapsPoints() ? 1u : 0u); }
  int Stage() const { return stage_; }
  const std::string& LastCommand() const { return lastcommand_; }
  // The dimension as it would be made for the cursor (world units), kept
  // until the cursor moves on; its layout is the anchor of the position.
  void UpdatePreview(CCoord cursor);
  const zitem* Preview() const { return preview_; }
  void DrawRubberBand(qb::DeviceContext* dc) override;
  // The picks as the stages take them (see OnLButtonUp).
  void Pick(const ToolPick& pick, int kind, const std::string& text) {
    positionof_ = PositionText(pick, text);
    PickStep(pick, kind, text);
  }

 protected:
  // The preview of the stage for the cursor into list; true when its
  // layout anchors the position pick.
  virtual bool MakePreview(CCoord cursor, zitem** list, zsize_tag* anchor) {
    (void)cursor, (void)list, (void)anchor;
    return false;
  }
  // The stage that picks the position.
  virtual bool IsPositionStage() const { return false; }
  virtual bool SnapsPoints() const { return IsPositionStage(); }
  void FreePreview();
  // A new preview is wanted at the next move (a stage was taken).
  void ResetPreview();
  virtual void SetStage(int stage);
  virtual int FilterWord(int stage) const = 0;
  virtual uint32_t StatusText(int stage) const = 0;
  virtual void PickStep(const ToolPick& pick, int kind, const std::string& text) = 0;
  void ShowStatusPrompt() override;
  // "position(" of a picked dimension's reference, else the pick text.
  std::string PositionText(const ToolPick& pick, const std::string& text);
  void Run(const std::string& command);
  int stage_ = 0;
  bool made_ = false;
  std::string lastcommand_;
  std::string positionof_;  // set by the pick when it found a dimension
  zitem* preview_ = nullptr;
  CCoord previewcursor_;
  bool previewmade_ = false;
  int previewstage_ = -1;
  zsize_tag anchor_{};
  bool hasanchor_ = false;
  bool drawnpreview_ = false;
};

class CDimDistAlignTool : public CDimPickTool {
 public:
  CDimDistAlignTool() : CDimPickTool(25612) { AddPrompt(&angleprompt_); }
  bool Start(CCadView* view) override;
  void Restart() override;
  void Suspend(bool on) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void ShowPrompts(bool show) override;
  // Enter in the angle prompt: the typed chain direction.
  bool EndPickStep() override;
  CPrompt* GetFirstPrompt() override { return &angleprompt_; }
  bool IsSnapOn() override { return false; }
  bool AlignToGuides() override;
  // The chain's direction typed into the angle prompt (degrees) and Enter,
  // in stage 1; false when it was refused.
  bool EnterAngle(const std::string& text);
  CAngPrompt& AnglePrompt() { return angleprompt_; }
  size_t ChainSize() const { return chain_.size(); }
  float Angle() const { return angle_; }

 protected:
  int FilterWord(int stage) const override { return stage == 2 ? 0xA700 : 0xA600; }
  // The next pick or the position: points snap.
  bool SnapsPoints() const override { return stage_ == 2; }
  uint32_t StatusText(int stage) const override { return stage == 0 ? 21696 : stage == 1 ? 21492 : 22294; }
  void SetStage(int stage) override;
  void PickStep(const ToolPick& pick, int kind, const std::string& text) override;
  // No band while the direction is being typed.
  bool HasRubberBand() override { return stage_ == 2 || (stage_ == 1 && angleprompt_.State() != 1); }
  // Stage 1 shows the chain's direction from the first point.
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool MakePreview(CCoord cursor, zitem** list, zsize_tag* anchor) override;
  bool AcceptPick(CCoord start, CCoord end, bool line);
  void BuildCommand();

 private:
  struct item {
    CCoord start, end;
    std::string text;
    bool line;
  };
  void Add(CCoord start, CCoord end, const std::string& text, bool line);
  void FollowPrompt(CCoord bandend);
  std::vector<item> chain_;
  bool pending_ = true;
  float angle_ = 0.0f;
  CCoord laststart_, lastend_, lastpoint_;
  bool lastline_ = false;
  std::string positiontext_, anchortext_;
  CCoord positionpoint_;
  bool reversefirst_ = false, reverselast_ = false;
  CAngPrompt angleprompt_;
  bool followed_ = false;
  CCoord bandfrom_, bandto_;
};

class CDimAngleTool : public CDimPickTool {
 public:
  CDimAngleTool() : CDimPickTool(25544) {}

 protected:
  int FilterWord(int stage) const override { return stage == 2 ? 0x700 : 0xA000; }
  uint32_t StatusText(int stage) const override { return stage == 0 ? 21685 : stage == 1 ? 21687 : 21697; }
  void PickStep(const ToolPick& pick, int kind, const std::string& text) override;
  bool HasRubberBand() override { return stage_ == 1 || stage_ == 2; }
  bool IsPositionStage() const override { return stage_ == 2; }
  bool MakePreview(CCoord cursor, zitem** list, zsize_tag* anchor) override;

 private:
  std::string firsttext_, secondtext_;
  CCoord line1start_, line1end_, line2start_, line2end_, firstpickpoint_;
};

class CDimHorzAngleTool : public CDimPickTool {
 public:
  CDimHorzAngleTool() : CDimPickTool(25546) {}

 protected:
  explicit CDimHorzAngleTool(int id, bool horizontal) : CDimPickTool(id), horizontal_(horizontal) {}
  int FilterWord(int stage) const override { return stage == 0 ? 0xA000 : stage == 1 ? 0x600 : 0x700; }
  uint32_t StatusText(int stage) const override { return stage == 0 ? 21685 : stage == 1 ? 21844 : 21697; }
  void PickStep(const ToolPick& pick, int kind, const std::string& text) override;
  // Always on: before the line is picked the band has nothing to show.
  bool HasRubberBand() override { return true; }
  bool IsPositionStage() const override { return stage_ == 2; }
  bool MakePreview(CCoord cursor, zitem** list, zsize_tag* anchor) override;
  // These tools keep no notice of a dimension made.
  bool TakeNotice() override { return false; }

 private:
  bool horizontal_ = true;
  std::string firsttext_, secondtext_;
  CCoord linestart_, lineend_, measurepoint_, linepickpoint_;
};

class CDimVertAngleTool : public CDimHorzAngleTool {
 public:
  CDimVertAngleTool() : CDimHorzAngleTool(25545, false) {}
};

class CDimRadiusTool : public CDimPickTool {
 public:
  CDimRadiusTool() : CDimPickTool(25547) {}

 protected:
  int FilterWord(int stage) const override { return stage == 0 ? 0x5000 : 0x700; }
  uint32_t StatusText(int stage) const override { return stage == 0 ? 21843 : 21697; }
  void PickStep(const ToolPick& pick, int kind, const std::string& text) override;
  bool HasRubberBand() override { return stage_ == 1; }
  bool IsPositionStage() const override { return stage_ == 1; }
  bool MakePreview(CCoord cursor, zitem** list, zsize_tag* anchor) override;

 private:
  std::string firsttext_;
  CCoord centre_, arcstart_;
  float radius_ = 0.0f, sweep_ = 0.0f;
};
