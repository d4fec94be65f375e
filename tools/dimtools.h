// The dimension tools' shared part and the distance dimension tool. A
// finished dimension is one command: the verb, the measured picks, the
// position, then the style, item-reference and unit texts that repeat the
// design's dimension defaults on every dimension.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/prompts.h"
#include "app/viewtools.h"
#include "core/model/propdefaults.h"
#include "tools/toolpick.h"
#include "ui/common/controls/controlstrip.h"

class CKMView;
struct zdoc_tag;

// ---- the texts
// "%d" of the count and the letter's marks: 'D' "." with trailing zeros;
// 'F' "." then "/"; 'Q' "." then "//"; 'S' and '`' "`".
std::string NumberFormatSpec(char letter, int count, bool trailzeros);
// Font, size, orientation, heads, stroke width, position type and
// extension lines of the defaults; msize is the design size (0: none), unit
// the document's unit factor; suffix 1 adds the radius suffix; dsize: the
// design has its dimension text size "DSIZE".
std::string DimensionStyleText(const zdimprops& d, zdoc_tag* doc, float unit, float msize, int suffix,
                               bool dsize = true);
std::string DimensionUnitText(const zdimprops& d, bool metric);

// ---- over a view
std::string BuildDimensionStyleText(CCadView* view, int suffix);
std::string BuildDimensionUnitText(CCadView* view);
std::string BuildItemRefText(CCadView* view, const std::string& first, const std::string& second,
                             std::string* reference = nullptr);
// A scaled-size expression of a per-mille value of the design size; false
// unless scaled and the design has a size.
bool BuildScaledSizeExpr(CCadView* view, bool scaled, float permille, std::string* out);
// The first dimension of a design with scaled dimensions fixes the sizes.
void ApplyScaledDimensionPresets(CCadView* view);
void RunDimensionCommand(CCadView* view, const std::string& command);
// The sizes of a dimension's preview in world units: text size, extension
// length and gap, stroke width (outputs untouched without a view).
void GetDimensionPreviewSizes(CCadView* view, float* size, float* extlen, float* extgap, float* width);
// The text size of the dimension defaults as the application reads them.
float ReadDimTextSize(CCadView* view);
// The lines of the dimension as it would be made from the defining points,
// into list; the layout, as the automatic anchor of the position takes it.
zsize_tag MakeTempDimensionLines(CCadView* view, CCoord p1, CCoord p2, CCoord q1, CCoord q2, float x, float y,
                                 int kind, int orientation, bool adjust, zitem** list);
// The position's text: in line with a picked dimension (the snap marker
// shows it), else anchored to the items near the preview's layout, else
// the pick's own text.
std::string BuildPositionText(CCadView* view, const ToolPick& pick, const zsize_tag* anchor, CCoord point,
                              const std::string& picktext);

// The checks before a dimension tool's first action.
class CDimTool {
 public:
  virtual ~CDimTool() = default;
  virtual bool IsLayerCheckEnabled() const { return layercheck_; }
  virtual void EnableLayerCheck(bool on) { layercheck_ = on; }
  virtual CKMView* GetOwnerView() { return nullptr; }
  // 1 to go on; refused checks set cancelled.
  virtual int PreCheck();
  virtual int CheckDimensionLayer();
  int CheckModelSize();
  bool IsCancelled() const { return cancelled_; }
  // The dimension tools' global switch: windows of the auto-dimension
  // tool add their dimensions without logging while it is on.
  static bool& GlobalSwitch() {
    static bool on = false;
    return on;
  }

 protected:
  bool layercheck_ = true;
  bool cancelled_ = false;
  bool checkspending_ = true;
};

class CKMDoc;

// The dimension tools' global switch from a document just brought in: on
// only for a design made by importing a drawing (off for no document).
void SetDimToolsFlag(const CKMDoc* doc);

class CDimDistTool;

// The distance tool's bar: one check box, "adjust text position", kept in
// the design document for the next use.
class CDimDistControls : public CControlsWindow {
 public:
  static constexpr uint32_t kCheckId = 1004;
  void SetTool(CDimDistTool* tool) { tool_ = tool; }
  int BuildControls(qb::desk::Window* host) override;
  // The box from the document's word.
  void Refresh();
  bool IsChecked() const;
  qb::desk::Button& Box() { return box_; }
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

 private:
  CDimDistTool* tool_ = nullptr;
  qb::desk::Button box_;
};

// The two feet a distance dimension measures between, for the cursor: a
// picked line gives the foot of the cursor on it, a point itself.
CCoord DimensionFoot(bool isline, CCoord start, CCoord end, CCoord point, CCoord cursor);
// When p lies beyond the segment a-b, the end nearer to it.
bool NearerEndBeyond(CCoord p, CCoord a, CCoord b, CCoord* nearer);
// The point at the distance from (x, y) in the direction (radians).
CCoord PointAtAngle(float x, float y, float distance, float angle);
// point + t times vector.
CCoord OffsetPoint(CCoord point, CCoord vector, float t);

class CDimDistTool : public CDragPromptTool, public CDimTool {
 public:
  CDimDistTool();
  ~CDimDistTool() override;
  bool IsFinished() override { return cancelled_; }
  bool Start(CCadView* view) override;
  void Restart() override;
  void Suspend(bool on) override;
  void ShowStatusPrompt() override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  // No band while the direction is being typed.
  bool HasRubberBand() override { return stage_ >= 1 && !(stage_ == 1 && angleprompt_.State() == 1); }
  void ShowPrompts(bool show) override;
  CKMView* GetOwnerView() override;
  bool TakeNotice() override {
    const bool made = made_;
    made_ = false;
    return made;
  }
  // Enter in the angle prompt: the typed direction, or a pick where the
  // cursor is.
  bool EndPickStep() override;
  bool ExecuteCommand() override { return BuildCommand(); }
  CPrompt* GetFirstPrompt() override { return &angleprompt_; }
  CPrompt* GetPromptAfterPick(CPrompt* prompt) override { return prompt; }
  // Picks are never snapped to lengths; the direction aligns from the
  // first point while the angle prompt is current.
  bool IsSnapOn() override { return false; }
  bool AlignToGuides() override;
  // The position may line up with both kinds of guide; the picks before
  // it ask for none.
  void ResetAlignMode() override { SetAlignMode(stage_ == 3 ? 1536 : 0); }
  // Points snap while the position is picked.
  uint32_t GetMarkerFlags() const override { return CDragPromptTool::GetMarkerFlags() | (stage_ == 3 ? 1u : 0u); }
  // The control bar, then the angle prompt at its right.
  virtual bool CreatePrompts();

  int Stage() const { return stage_; }
  // The direction typed into the angle prompt (degrees) and Enter, in
  // stage 1; false when it was refused.
  bool EnterAngle(const std::string& text);
  CAngPrompt& AnglePrompt() { return angleprompt_; }
  // The control bar's check box: the position click places the text.
  bool AdjustsText() const;
  void SetAdjustText(bool on);
  // The command the picks make ("" while a pick is missing).
  std::string CommandText();
  CDimDistControls& Controls() { return controls_; }
  // The dimension as it would be made, from the last band drawn.
  const zitem* Preview() const { return preview_; }
  // The picks as the stages take them: a snap kind (0 line, 2
  // construction line, 5 item end, 6 other point, 7 free) and its text.
  void Pick(const ToolPick& pick, int snapkind, const std::string& picktext) { PickStep(pick, snapkind, picktext); }
  // The preview for the cursor (world units) in the current stage.
  void UpdatePreview(CCoord cursor);

 protected:
  virtual void SetStage(int stage);
  void PickStep(const ToolPick& pick, int snapkind, const std::string& picktext);
  bool BuildCommand();

  int stage_ = 0;
  std::string firsttext_, secondtext_, positiontext_, attext_;
  CCoord positionpoint_, firstpoint_, secondpoint_;
  CCoord line1start_, line1end_, line2start_, line2end_;
  bool firstisline_ = false, secondisline_ = false;
  float angle_ = 0.0f;
  bool made_ = false;

 private:
  void FreePreview();
  // A click or Enter at the device point: the pick and its text, then
  // the stage's step.
  void ClickAt(CCadView* view, uint32_t flags, CCoord device);
  // The prompt shows the direction from the first point to the band end.
  void FollowPrompt(CCoord bandend);
  CAngPrompt angleprompt_;
  bool followed_ = false;
  CCoord bandend_;
  // The position's text: in line with a picked dimension, an automatic
  // anchor on the items near it, else the pick's own text.
  std::string PositionText(const ToolPick& pick, const std::string& picktext);
  CDimDistControls controls_;
  zitem* preview_ = nullptr;
  CCoord previewcursor_;
  bool previewmade_ = false;
  int previewstage_ = 0;
  zsize_tag anchor_{};
  // What the band drew last, drawn once more to erase it.
  std::vector<std::pair<CCoord, CCoord>> drawnsegments_;
  bool drawnpreview_ = false;
};
