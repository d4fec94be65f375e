// The closed shapes: rectangles by two offsets (with blended corners) or
// from a picked line, circles by centre and radius, and ellipses by two of
// width, height and view angle. Each is a prompt tool whose action is one
// command run by the view's geometry manager.
#pragma once

#include <string>

#include "app/prompts.h"
#include "app/toolmgr.h"
#include "platform/qt/controls.h"
#include "tools/toolpick.h"
#include "tools/txprompts.h"
#include "ui/common/controls/controlstrip.h"
#include "ui/controls/linetypecombo.h"

// ---- the texts
// "rect by h v", with " BLEND b" when the blend text is not empty.
std::string RectByText(const std::string& horizontal, const std::string& vertical, const std::string& blend);
// 0 when the blend fits the rectangle, 22125 when it is negative, 18494
// when twice it passes either side (with 0.005 to spare).
uint32_t RectBlendCheck(float blend, float horizontal, float vertical);
// "rectangle L through P" for a snapped pick, else "rectangle L offset sO".
std::string RectFromLineText(const std::string& line, bool snapped, const std::string& point, const std::string& sign,
                             const std::string& offset);
// "-" when the drag point lies on the line or to its left, "+" otherwise.
std::string RectOffsetSign(CCoord direction, CCoord start, CCoord drag);
std::string CircleText(const std::string& centre, const std::string& radius);
// The view angle of a box: the absolute arcsine of the smaller extent over
// the larger; false when there is none (both 0).
bool EllipseViewAngle(float width, float height, float* angle);
// The number of drawing steps of an ellipse with the semi-axes: a multiple
// of 4, at least 4.
int EllipseStepCount(float a, float b);
// What an ellipse command is made of: two of the three texts, the doubled
// flags of the width and height texts and the major-axis selector.
struct EllipseInput {
  std::string centre, width, height, angle;
  bool widthdoubled = false, heightdoubled = false;
  int major = 1;
  int steps = 4;
};
std::string EllipseText(const EllipseInput& in);

// The options of the rectangle from a line, kept while the program runs.
struct RectLineSettings {
  int preventdouble = 0;
  int usecrease = 0;
  int creasetype = 2;
};
RectLineSettings& RectSettings();

// The shared part of these tools: prompts on the frame's prompt bar (or on
// the view), a start click, and the command through the geometry manager.
class CShapeTool : public CDragPromptTool {
 public:
  explicit CShapeTool(int id) : CDragPromptTool(id) {}
  bool Start(CCadView* view) override;
  void Restart() override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  bool StartsAtCurrentPoint() override { return false; }
  // New shapes go on a drawing layer: the user may switch to one or make it.
  bool ResetsPromptsOnRestart() override;
  // A start point exists unless the tool waits for its click.
  bool HasStart() const { return hasstart_; }
  CCoord StartPoint() const { return start_; }
  // Types the text into the prompt and accepts it as Enter does.
  void TypeValue(CPrompt* prompt, const std::string& text);
  // The last command the tool ran ("" none).
  const std::string& LastCommand() const { return lastcommand_; }

 protected:
  virtual bool CreatePrompts(qb::desk::Window* bar);
  // The start from the core's current point, unless the tool waits.
  void ReadStart();
  void RunGeometry(const std::string& text);
  void ShowPaneText(uint32_t id);
  bool hasstart_ = false;
  CCoord start_;
  std::string starttext_ = "(#x,#y)";
  std::string lastcommand_;
  int labelflag_ = 1;
};

class CRectHVTool : public CShapeTool {
 public:
  CRectHVTool() : CShapeTool(25536) {
    SetAppSnapFlags(0x700);
    AddPrompt(&blend_);
    AddPrompt(&hor_);
    AddPrompt(&ver_);
  }
  ~CRectHVTool() override;
  void Restart() override;
  CPrompt* GetFirstPrompt() override { return &hor_; }
  CPrompt* GetPromptAfterPick(CPrompt* p) override;
  bool ExecuteCommand() override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  CHorPrompt& Horizontal() { return hor_; }
  CVerPrompt& Vertical() { return ver_; }
  CBlendPrompt& Blend() { return blend_; }
  CCoord Corner() const { return corner_; }
  // While the width is asked for the vertical guides help, else the
  // horizontal ones.
  void ResetAlignMode() override { SetAlignMode(current_ == &hor_ ? 1024 : 512); }
  const zitem* Preview() const { return preview_; }

 protected:
  void UpdateFrom(CCoord corner);
  // The band's outline with its blended corners, made again only when the
  // corner or the blend has moved.
  void DrawPreview(qb::DeviceContext* dc, CCoord corner);
  void FreePreview();
  CHorPrompt hor_;
  CVerPrompt ver_;
  CBlendPrompt blend_;
  CCoord corner_;
  CCoord previewcorner_;
  float previewblend_ = 0.0f;
  zitem* preview_ = nullptr;
};

// Width and height float beyond the dragged corner as dimensions of the
// rectangle; the blend stays in the bar.
class CTxRectHVTool : public CTxDragPromptTool<CRectHVTool> {
 public:
  CTxRectHVTool() { labelflag_ = 0; }
  bool Initialize() override;
  CPrompt* GetNextPrompt(CPrompt* p) override { return other(p); }
  CPrompt* GetPreviousPrompt(CPrompt* p) override { return other(p); }
  void PlacePrompts() override;
  void DrawAnnotations(qb::DeviceContext* dc) override;
  // The two dimensions in view pixels: width, then height.
  void DimensionEnds(CCoord* w1, CCoord* w2, CCoord* h1, CCoord* h2);

 private:
  CPrompt* other(CPrompt* p);
};

class CRectFLTool;

// The rectangle from a line's strip on the prompt bar: whether double lines
// are taken away after the rectangle, and whether its lines that lie inside
// holes take the crease type chosen in the list. Every change goes to the
// application's settings at once.
class CRectFLToolCtrl : public CControlsWindow {
 public:
  static constexpr uint32_t kPreventDoubleId = 2456, kUseCreaseId = 2457, kTypeLabelId = 6072, kTypesId = 2460;
  // The crease types the list offers, in its order.
  static constexpr int kCreaseTypes[] = {2, 4, 8, 9, 16, 223, 224};
  ~CRectFLToolCtrl() override;
  void SetOwner(CRectFLTool* tool) { owner_ = tool; }
  int BuildControls(qb::desk::Window* host) override;
  // The crease types by name (or "类型 n" where a type has none).
  void FillTypes();
  // The options from the application's settings, the crease type chosen,
  // the list enabled only with the crease type in use.
  void LoadSettings();
  // The boxes' values into the application's settings.
  void UpdateSettings();
  void ShowBar(bool show);
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  qb::desk::Button& PreventDouble() { return prevent_; }
  qb::desk::Button& UseCrease() { return crease_; }
  CLineTypeComboBox& Types() { return types_; }
  int UsedWidth() const { return usedwidth_; }

 private:
  void readboxes();
  qb::desk::Button prevent_, crease_;
  qb::desk::Static label_;
  CLineTypeComboBox types_;
  int preventdouble_ = 0, usecrease_ = 0;
  int usedwidth_ = 0;
  CRectFLTool* owner_ = nullptr;
};

class CRectFLTool : public CShapeTool {
 public:
  CRectFLTool() : CShapeTool(25537) { AddPrompt(&offset_); }
  ~CRectFLTool() override;
  bool Start(CCadView* view) override;
  bool CreatePrompts(qb::desk::Window* bar) override;
  void ShowPrompts(bool show) override;
  CRectFLToolCtrl& Controls() { return controls_; }
  void Restart() override;
  void Suspend(bool on) override;
  void ShowStatusPrompt() override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  // Across an upright line a click lined up with a point beyond it (a
  // level line: above or below it) passes the rectangle through that
  // point.
  bool EndPick() override;
  CPrompt* GetFirstPrompt() override { return &offset_; }
  CPrompt* GetPromptAfterPick(CPrompt* p) override { return GetNextPrompt(p); }
  bool ExecuteCommand() override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool HasRubberBand() override { return step_ == 1 && CShapeTool::HasRubberBand(); }
  int Step() const { return step_; }
  // Across an upright line only the vertical guides can give the offset,
  // across a level one only the horizontal ones.
  void ResetAlignMode() override;
  COffsetPrompt& Offset() { return offset_; }
  const std::string& LineText() const { return linetext_; }
  // The rectangle's corners at the last band (world units): false while
  // there is none.
  bool BandCorners(CCoord* a, CCoord* b) const {
    *a = banda_;
    *b = bandb_;
    return bandvalid_;
  }
  CCoord LineStart() const { return linestart_; }
  CCoord LineEnd() const { return lineend_; }

 protected:
  COffsetPrompt offset_;
  CCoord banda_, bandb_;
  bool bandvalid_ = false;
  CRectFLToolCtrl controls_;

 private:
  void SetStep(int step);
  void CreaseStep(CGeometryMgr* g, CKMPlotHint* hint);
  std::string linetext_;
  int step_ = 0;
  CCoord linestart_, lineend_, direction_, drag_;
  zgeomline segment_{};
  float lineangle_ = 0.0f;
};

// The offset floats between the picked line and the opposite side, shown
// only while that side follows the cursor.
class CTxRectFLTool : public CTxDragPromptTool<CRectFLTool> {
 public:
  CTxRectFLTool() { labelflag_ = 0; }
  bool Initialize() override;
  bool CreatePrompts(qb::desk::Window* bar) override;
  // The prompt floats beside the band; the strip stays hidden.
  void ShowPrompts(bool show) override;
  void PlacePrompts() override;
  void DrawAnnotations(qb::DeviceContext* dc) override;
  // From the middle of the picked line to the middle of the opposite side
  // (view pixels); false outside the offset step.
  bool DimensionEnds(CCoord* p1, CCoord* p2);
};

class CCircleRadTool : public CShapeTool {
 public:
  CCircleRadTool() : CShapeTool(25534) {
    SetAppSnapFlags(0x700);
    AddPrompt(&radius_);
  }
  CPrompt* GetFirstPrompt() override { return &radius_; }
  CPrompt* GetPromptAfterPick(CPrompt*) override { return &radius_; }
  bool ExecuteCommand() override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  CRadPrompt& Radius() { return radius_; }

 private:
  CRadPrompt radius_;
};

// The radius floats on its dimension from the centre to the rim.
class CTxCircleRadTool : public CTxDragPromptTool<CCircleRadTool> {
 public:
  CTxCircleRadTool() { labelflag_ = 0; }
  bool Initialize() override;
  void PlacePrompts() override;
  void DrawAnnotations(qb::DeviceContext* dc) override;
  // Centre and rim in view pixels, the layout of the radius dimension.
  DimensionLayout Layout(CCoord* centre, CCoord* rim);
};

class CEllipseTool : public CShapeTool {
 public:
  CEllipseTool() : CShapeTool(25535) {
    SetAppSnapFlags(0x700);
    AddPrompt(&width_);
    AddPrompt(&height_);
    AddPrompt(&angle_);
  }
  void Restart() override;
  CPrompt* GetFirstPrompt() override { return &width_; }
  CPrompt* GetPromptAfterPick(CPrompt* p) override { return GetNextPrompt(p); }
  bool ExecuteCommand() override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  CHorPrompt& Width() { return width_; }
  CVerPrompt& Height() { return height_; }
  CAngEllipsePrompt& Angle() { return angle_; }
  int Major() const { return major_; }
  void ResetAlignMode() override { SetAlignMode(current_ == &width_ ? 1024 : current_ == &height_ ? 512 : 1536); }

 private:
  CHorPrompt width_;
  CVerPrompt height_;
  CAngEllipsePrompt angle_;
  bool heightdoubled_ = false, widthdoubled_ = false;
  int anglevalid_ = 1;
  int major_ = 1;
};
