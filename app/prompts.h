// Value prompts: the typed inputs of the drawing and transform tools. A
// prompt is a label, an edit that shows the dragged value and takes a
// typed one, and an optional direction indicator. It keeps its value in
// internal units and an expression of the command language that stands
// for the value in the tool's command: a typed formula, the shown number,
// or an expression built from picked geometry. Its state decides what a
// pick in the drawing means for it.
//
// CDragPromptTool is the base of the tools that carry prompts: a pick is
// offered to the current prompt first, and only when the prompt takes it
// does the tool try to run its action.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/viewtools.h"
#include "app/worldtypes.h"
#include "core/geom/geomtypes.h"
#include "platform/base/dc.h"
#include "platform/qt/controls.h"
#include "ui/controls/keypadedit.h"
#include "ui/param/padtargets.h"

class CCadView;
class CGWnd;
class CPrompt;
class CDragPromptTool;

// What CreateEx lays out: bit 0 label and indicator, bit 1 the edit.
struct PromptLayout {
  int parts = 3;
  uint32_t editstyle = 0;
  int editoption = 1;
  bool setfont = false;
};

// The prompt font: the system's message font with the magnitude of its
// height two larger (a zero height stays the face's default).
qb::dcfont PromptFontFrom(const qb::dcfont& message);
// The font of the prompts and of their dimension-style annotation.
qb::dcfont PromptFont();

class CPromptEdit : public CDispKeypadEdit {
 public:
  bool CreateSimple(const qb::winrect& rect, qb::desk::Window* parent, CPrompt* prompt);
  bool CreateStyled(uint32_t style, const qb::winrect& rect, qb::desk::Window* parent, CPrompt* prompt, int option);
  bool OnKeypadButton() override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  bool pretranslatemessage(qb::winmsg& msg) override;
  CPrompt* GetPrompt() const { return prompt_; }
  bool NoFocusReaction() const { return nofocusreaction_; }
  void SetNoFocusReaction(bool on) { nofocusreaction_ = on; }
  // Typed text and expressions show on this background, in this text
  // colour; an edit with a client edge that holds an expression and has
  // lost the focus is framed.
  static constexpr qb::colorref kExpressionBackground = 0xFFFF7F;
  static constexpr qb::colorref kExpressionText = 0xFF8033;
  static constexpr qb::colorref kExpressionFrame = 0xC0C040;
  // Brings colours and frame in line with the prompt's expression.
  void RefreshLook();
  bool HasClientEdge() const { return clientedge_; }

 private:
  CPrompt* prompt_ = nullptr;
  bool clientedge_ = false;
  int look_ = -1;
  CCadView* view_ = nullptr;
  bool nofocusreaction_ = false;
};

// The direction indicator: a small button showing the bitmap of its id.
class CDirInd : public qb::desk::Button {
 public:
  void SetBitmapId(int id);
  int GetBitmapId() const { return bitmap_; }

 private:
  int bitmap_ = 0;
};

class CPrompt : public MPadPrompt {
 public:
  CPrompt();
  ~CPrompt() override;
  CPrompt(const CPrompt&) = delete;
  CPrompt& operator=(const CPrompt&) = delete;

  CDragPromptTool* GetTool() const { return tool_; }
  CCadView* GetView() const { return view_; }
  virtual int GetId() { return GetLabelId(); }
  // Lays the prompt out at pos (advanced past it) in the parent; without
  // a parent only the layout is made.
  virtual bool Create(qb::winpoint& pos, CDragPromptTool* tool, qb::desk::Window* parent);
  virtual bool CreateEx(qb::winpoint& pos, CDragPromptTool* tool, qb::desk::Window* parent,
                        const PromptLayout& layout);
  virtual void Activate();
  virtual void UpdateDisplay(CPrompt* current);
  virtual void Show(int command);
  virtual bool IsVisible();
  virtual void Enable(bool enable);
  virtual bool IsEditable();
  virtual void SetState(int state);
  virtual void ShowStatusPrompt();
  virtual void Reset(CCadView* view);
  virtual bool HasExpression() { return !expression_.empty(); }
  virtual bool SetValueFromText(CGWnd* window, int direction, const std::string& text);
  virtual bool ApplyExpression(CGWnd* window);
  // 1 lets the tool go on to its action; 0 keeps this prompt current.
  virtual int OnPick(CGWnd* window, CCoord world);
  virtual void UpdateSnapMode();
  virtual bool ApplyIfExpression(CGWnd* window) { return HasExpression() ? ApplyExpression(window) : false; }
  virtual void SetSnapExpression(const std::string& expression, std::string* status);
  virtual void BuildPickExpression(const std::string& base, const std::string& item, std::string* status) = 0;
  virtual void DescribeExpression(std::string* status);
  virtual void BuildLineLengthExpression(const std::string& item, bool nearstart, std::string* status,
                                         std::string* expression);
  virtual void BuildDistanceExpression(const std::string& text1, const std::string& text2, std::string* status,
                                       std::string* expression);
  virtual void BuildPointAngleExpression(const std::string& text1, const std::string& text2, std::string* status,
                                         std::string* expression);
  virtual void ProjectOnLine(zgeomline* line, CCoord* point);
  virtual bool BuildLinesAngleExpression(CCoord p1, CCoord p2, const std::string& text1, const std::string& text2,
                                         const zgeomline& line1, const zgeomline& line2, std::string* status,
                                         std::string* expression);
  virtual bool BuildReferenceAngleExpression(CCoord anchor, CCoord refpoint, CCoord p1, CCoord p2,
                                             const std::string& reftext, const std::string& text1,
                                             const std::string& text2, const zgeomline& refline,
                                             const zgeomline& line1, const zgeomline& line2, std::string* status,
                                             std::string* expression);
  virtual bool IsAvailableForInput() { return true; }
  virtual bool IsNonAngular() { return true; }
  virtual bool IsFree() { return state_ == 0; }
  virtual float GetUnitFactor();
  virtual void OnKey(uint32_t key, uint32_t repeat, uint32_t flags);
  virtual void OnEditFocus();
  virtual void SetFromPoints(CGWnd* window, CCoord from, CCoord to) = 0;
  virtual void SetValue(CGWnd* window, float value) = 0;
  virtual std::string ApplyDirection(int direction, const std::string& text) {
    (void)direction;
    return text;
  }
  virtual void LoadOverUnderText();
  virtual bool LocksSnapping() { return false; }
  virtual int GetLabelId() = 0;
  virtual int GetStatusId() = 0;
  virtual int GetIndicatorId() = 0;
  virtual int GetCaptionId() = 0;
  virtual void UpdateIndicator();
  virtual void ResetDirection() { UpdateIndicator(); }
  virtual bool SetAxisFlag(int flag) {
    (void)flag;
    return false;
  }
  virtual bool IsAxisPrompt() { return false; }
  virtual std::string GetLabelText();
  void Accept() override;
  virtual void OpenKeypad();

  // The union of the prompt's windows in the parent's client area, and
  // the prompt moved so that its top-left corner lies at the point.
  qb::winrect GetRect();
  void MoveTo(qb::winpoint point);

  // ---- MPadPrompt
  CDispKeypadEdit* GetEdit() override { return edit_.exists() ? &edit_ : nullptr; }
  // The geometry states are the keypad's measure modes.
  int GetMeasureMode() override { return state_ >= 2 ? state_ : 0; }
  void SetMeasureMode(int mode) override;
  void UpdateMeasureCursor() override { UpdateSnapMode(); }
  void SetAbsoluteMode() override { ResetDirection(); }
  void SetFocusFromPad(bool on) override { edit_.SetNoFocusReaction(on); }

  CPromptEdit& Edit() { return edit_; }
  CDirInd& Indicator() { return dirind_; }
  qb::desk::Static& Label() { return label_; }
  int State() const { return state_; }
  float Value() const { return value_; }
  int Direction() const { return direction_; }
  void SetDirection(int direction) { direction_ = direction; }
  const std::string& DisplayText() const { return display_; }
  const std::string& Expression() const { return expression_; }
  void SetExpression(const std::string& text) {
    expression_ = text;
    edit_.RefreshLook();
  }
  const std::string& AltExpression() const { return altexpression_; }
  const std::string& LastExpression() const { return lastexpression_; }
  const std::string& AltText() const { return alttext_; }
  float WindowValue() const { return windowvalue_; }
  bool HasIndicator() const { return hasdirind_; }
  // The text shown in the edit (or the display text without an edit).
  std::string EditText();
  // The font CreateEx measures the edit with and hands to the parts.
  const qb::dcfont& Font() const { return font_; }
  // The caption width a layout without parent window assumes.
  void SetLayoutCaptionWidth(int pixels) { labelwidth_ = pixels; }

 protected:
  // The view's evaluation of a text; false on failure.
  bool evaluate(const std::string& text, float* value);
  // The core's own evaluation with its message; false on failure.
  bool evaluatecore(const std::string& text, float* value, std::string* error);
  // Status bar text of the frame (pane 0 prompt, 1 pick result).
  void status(const std::string& text, int pane);
  void seteditfocusselected();
  void hidepads();
  void bindpads();
  // The report of a text that does not evaluate.
  void reportfailure(const std::string& text);
  // The pick in the geometry states (2 to 11).
  int ongeometrypick();
  void completegeometry(const std::string& status, const std::string& expression);
  // The common end of a pick: status, pads hidden when an expression is held.
  int endpick(const std::string& status);
  // State 1 of a pick as the base does it; focusonfailure selects the text
  // for correction.
  int typedpick(CGWnd* window, bool focusonfailure);
  std::string gettext(uint32_t id) const;
  std::string linetoolstatus(int ordinary, int linetools);

  CDragPromptTool* tool_ = nullptr;
  CDirInd dirind_;
  qb::desk::Static label_;
  bool hasdirind_ = false;
  std::string overundertext_;
  CCadView* view_ = nullptr;
  int state_ = 0;
  float value_ = 0.0f;
  int direction_ = 0;
  std::string display_;
  std::string expression_;
  std::string altexpression_;
  std::string altdisplay_;
  float windowvalue_ = 0.0f;
  CPromptEdit edit_;
  std::string picktext1_, picktext2_, reftext_;
  CCoord pickpoint1_, refpoint_, anchorpoint_;
  zgeomline line1_{}, refline_{};
  std::string alttext_;
  std::string lastexpression_;
  int freesnapflags_ = 0x700;
  int labelwidth_ = 0;
  bool infocus_ = false;
  qb::dcfont font_;
};

// The point of an automatic alignment's expression ("CONX(p)" or
// "CONY(p)", the guide through p): p as a point text, for the ordinate of
// the guide is the point's. Any other text comes back as it is.
std::string AlignmentPointText(const std::string& guide);

// ---- kinds

class CAngPrompt : public CPrompt {
 public:
  CAngPrompt() { direction_ = 164; }
  int GetLabelId() override { return 21467; }
  int GetStatusId() override;
  int GetIndicatorId() override { return 21492; }
  int GetCaptionId() override { return 21467; }
  float GetUnitFactor() override { return 0.01745329f; }
  bool IsNonAngular() override { return false; }
  bool ApplyIfExpression(CGWnd*) override { return false; }
  void SetFromPoints(CGWnd* window, CCoord from, CCoord to) override;
  void SetValue(CGWnd* window, float value) override;
  std::string ApplyDirection(int direction, const std::string& text) override;
  void BuildPickExpression(const std::string& base, const std::string& item, std::string* status) override;
  void DescribeExpression(std::string* status) override;
  void BuildLineLengthExpression(const std::string& item, bool nearstart, std::string* status,
                                 std::string* expression) override;
  void UpdateSnapMode() override;
  void ShowStatusPrompt() override;
  void ResetDirection() override {
    direction_ = 164;
    CPrompt::ResetDirection();
  }
  // The angle record of the line tools' angle snap.
  virtual void SetFromAngleSnap(float angle, const std::string& text, int type);
  virtual void SetDegrees(float degrees);
  virtual std::string GetShownText();
  virtual std::string WrapAngle(const std::string& text) { return "angle(" + text + ")"; }
  void SetNoFolding(int on) { nofolding_ = on; }

 protected:
  int nofolding_ = 0;
};

class CAngEllipsePrompt : public CAngPrompt {
 public:
  void SetValue(CGWnd* window, float value) override;
  void SetDegrees(float degrees) override;
  void UpdateSnapMode() override;
  bool SetValueFromText(CGWnd* window, int direction, const std::string& text) override;
  void SetSnapExpression(const std::string& expression, std::string* status) override;
  int OnPick(CGWnd* window, CCoord world) override;
};

class CAngFLPrompt : public CPrompt {
 public:
  CAngFLPrompt() { direction_ = 229; }
  int GetLabelId() override { return 21467; }
  int GetStatusId() override { return 21492; }
  int GetIndicatorId() override { return 21492; }
  int GetCaptionId() override { return 21467; }
  float GetUnitFactor() override { return 0.01745329f; }
  bool IsNonAngular() override { return false; }
  bool ApplyIfExpression(CGWnd*) override { return false; }
  void SetFromPoints(CGWnd* window, CCoord from, CCoord to) override;
  void SetValue(CGWnd* window, float value) override;
  std::string ApplyDirection(int direction, const std::string& text) override;
  void BuildPickExpression(const std::string& base, const std::string& item, std::string* status) override;
  void DescribeExpression(std::string* status) override;
  void BuildLineLengthExpression(const std::string& item, bool nearstart, std::string* status,
                                 std::string* expression) override;
  void SetReferenceAngle(float radians, const std::string& text) {
    refangle_ = radians;
    refangletext_ = text;
  }

 private:
  float refangle_ = 0.0f;
  std::string refangletext_ = "0";
  float sweep_ = 0.0f;
};

// Lengths, offsets and arc heights.
class CLenPrompt : public CPrompt {
 public:
  int GetLabelId() override { return 21468; }
  int GetStatusId() override;
  int GetIndicatorId() override { return 0; }
  int GetCaptionId() override { return captionid_; }
  bool LocksSnapping() override { return true; }
  void SetFromPoints(CGWnd* window, CCoord from, CCoord to) override;
  void SetValue(CGWnd* window, float value) override;
  std::string ApplyDirection(int direction, const std::string& text) override;
  void BuildPickExpression(const std::string& base, const std::string& item, std::string* status) override;
  void DescribeExpression(std::string* status) override;
  virtual void SetFromPointsAlong(CGWnd* window, CCoord from, CCoord to, const std::string& angletext);
  virtual std::string AddOverUnderLength(const std::string& expression);
  virtual void SetCaptionId(int id) { captionid_ = id; }
  virtual void SetStatusId(int id) { statusid_ = id; }

 protected:
  std::string angletext_;
  int captionid_ = 21468;
  int statusid_ = 21493;
};

class COffsetPrompt : public CLenPrompt {
 public:
  COffsetPrompt() {
    captionid_ = 22064;
    statusid_ = 22065;
  }
  void SetValue(CGWnd* window, float value) override;
  void DescribeExpression(std::string* status) override;
  void SetSnapExpression(const std::string& expression, std::string* status) override;
  bool SetValueFromText(CGWnd* window, int direction, const std::string& text) override;
  int OnPick(CGWnd* window, CCoord world) override;
  const std::string& SignedText() const { return signedtext_; }

 private:
  std::string signedtext_;
  bool negative_ = false;
};

class CArcHeightPrompt : public CLenPrompt {
 public:
  int GetLabelId() override { return 21506; }
  int GetStatusId() override { return 21513; }
  int GetIndicatorId() override { return 21513; }
  int GetCaptionId() override { return 21506; }
};

// Horizontal (vertical) offsets: the x (y) difference of the drag.
class CAxisPrompt : public CPrompt {
 public:
  explicit CAxisPrompt(bool vertical) : vertical_(vertical) { direction_ = vertical ? 166 : 171; }
  int GetLabelId() override { return vertical_ ? 21470 : 21469; }
  int GetStatusId() override;
  int GetIndicatorId() override { return vertical_ ? 21495 : 21494; }
  int GetCaptionId() override { return captionid_ != 0 ? captionid_ : GetLabelId(); }
  bool LocksSnapping() override { return true; }
  bool IsAxisPrompt() override { return true; }
  void SetFromPoints(CGWnd* window, CCoord from, CCoord to) override;
  void SetValue(CGWnd* window, float value) override;
  std::string ApplyDirection(int direction, const std::string& text) override;
  void BuildPickExpression(const std::string& base, const std::string& item, std::string* status) override;
  void DescribeExpression(std::string* status) override;
  virtual std::string AddOverUnderLength(const std::string& expression);
  void SetCaptionId(int id) { captionid_ = id; }
  bool IsVertical() const { return vertical_; }

 protected:
  // The "New" kinds: an axis flag of 1 takes the item's ordinate alone.
  virtual bool IsNewKind() const { return false; }
  int axisflag_ = 1;
  int captionid_ = 0;
  bool vertical_;
};
class CHorPrompt : public CAxisPrompt {
 public:
  CHorPrompt() : CAxisPrompt(false) {}
};
class CVerPrompt : public CAxisPrompt {
 public:
  CVerPrompt() : CAxisPrompt(true) {}
};
class CHorPromptNew : public CHorPrompt {
 public:
  bool SetAxisFlag(int flag) override {
    axisflag_ = flag;
    return true;
  }

 protected:
  bool IsNewKind() const override { return true; }
};
class CVerPromptNew : public CVerPrompt {
 public:
  bool SetAxisFlag(int flag) override {
    axisflag_ = flag;
    return true;
  }

 protected:
  bool IsNewKind() const override { return true; }
};

class CRadPrompt : public CPrompt {
 public:
  int GetLabelId() override { return 21496; }
  int GetStatusId() override { return 21497; }
  int GetIndicatorId() override { return 21497; }
  int GetCaptionId() override { return 21496; }
  bool LocksSnapping() override { return true; }
  void SetFromPoints(CGWnd* window, CCoord from, CCoord to) override;
  void SetValue(CGWnd* window, float value) override;
  std::string ApplyDirection(int, const std::string& text) override { return "(" + text + ")"; }
  void BuildPickExpression(const std::string& base, const std::string& item, std::string* status) override;
  void DescribeExpression(std::string* status) override;
  virtual std::string AddOverUnderLength(const std::string& expression);
};

class CScalePrompt : public CRadPrompt {
 public:
  int GetLabelId() override { return 21525; }
  int GetStatusId() override { return 21499; }
  int GetIndicatorId() override { return 21499; }
  int GetCaptionId() override { return 21525; }
  float GetUnitFactor() override { return 1.0f; }
  bool LocksSnapping() override { return false; }
  void SetFromPoints(CGWnd* window, CCoord from, CCoord to) override;
  void SetValue(CGWnd* window, float value) override;
  void BuildPickExpression(const std::string& base, const std::string& item, std::string* status) override;
  void SetBasePoint(CCoord point, const std::string& text) {
    basepoint_ = point;
    basetext_ = text;
  }
  void SetReferencePoint(CCoord point, const std::string& text) {
    refpoint_ = point;
    reftext_ = text;
  }

 private:
  std::string basetext_;
  CCoord basepoint_;
};

class CArcRadPrompt : public CPrompt {
 public:
  CArcRadPrompt() { direction_ = 229; }
  int GetLabelId() override { return 21967; }
  int GetStatusId() override { return 21968; }
  int GetIndicatorId() override { return 21968; }
  int GetCaptionId() override { return 21496; }
  void SetFromPoints(CGWnd* window, CCoord from, CCoord to) override;
  void SetValue(CGWnd* window, float value) override;
  std::string ApplyDirection(int direction, const std::string& text) override;
  void BuildPickExpression(const std::string&, const std::string&, std::string*) override {}
  void DescribeExpression(std::string* status) override;
  void SetSnapExpression(const std::string& expression, std::string* status) override;
  int OnPick(CGWnd* window, CCoord world) override;
  virtual void BuildArcRadiusExpression(const std::string& base, const std::string& item, std::string* status,
                                        const std::string& text1, const std::string& text2);
  void SetArcMode(int mode, const std::string& text1, const std::string& text2) {
    arcmode_ = mode;
    arctext1_ = text1;
    arctext2_ = text2;
  }
  void AllowNegative(bool on) { allownegative_ = on; }

 private:
  std::string arctext1_, arctext2_;
  int arcmode_ = 0;
  bool allownegative_ = true;
};

class CBlendPrompt : public CPrompt {
 public:
  int GetLabelId() override { return 18495; }
  int GetStatusId() override { return 18495; }
  int GetIndicatorId() override { return 0; }
  int GetCaptionId() override { return 21972; }
  bool ApplyIfExpression(CGWnd*) override { return false; }
  void SetFromPoints(CGWnd* window, CCoord from, CCoord to) override;
  void SetValue(CGWnd* window, float value) override;
  void BuildPickExpression(const std::string&, const std::string&, std::string*) override {}
  void DescribeExpression(std::string* status) override;
  void SetSnapExpression(const std::string& expression, std::string* status) override;
  void BuildLineLengthExpression(const std::string&, bool, std::string*, std::string*) override {}
  void UpdateSnapMode() override;
};

// ---- the tool

class CDragPromptTool : public CDragTool {
 public:
  explicit CDragPromptTool(int id) : CDragTool(id, 0) {}
  int GetLevel() const override { return 0; }
  bool IsFinished() override { return false; }

  // The action finished: its command built and run; false while input is
  // still missing.
  virtual bool ExecuteCommand() = 0;
  virtual CPrompt* GetFirstPrompt() = 0;
  virtual CPrompt* GetPromptAfterPick(CPrompt* prompt) = 0;
  // "old :s" and the work sections u and u1 made or reused; the result of
  // the last command.
  virtual int PrepareSections();
  virtual int CountPromptsWithValue();
  virtual bool StartsAtCurrentPoint() { return true; }
  virtual void AcceptPromptInput(CPrompt* prompt, uint32_t mouseflags);
  virtual void ChangeCurrentPrompt(CPrompt* prompt);
  virtual void RepeatMouseMove() { RepeatLastMove(); }
  virtual void OnNextPrompt(CPrompt* prompt);
  virtual void OnPreviousPrompt(CPrompt* prompt);
  // A value typed into the prompt (its state 1) taken as its value, as Tab
  // leaves it; false when the text does not evaluate (the prompt keeps the
  // keys for its correction).
  bool TakeTypedValue(CPrompt* prompt);
  virtual std::string GetBasePointText() { return basepointtext_; }
  // The tangent snap from the anchor with the directions named from the
  // base point's text.
  CCoord SnapTangentWithPointText(CCoord anchor, CCoord cursor, zsnapangle* table, int* count, int capacity,
                                  float* angle, bool* snapped, int* chosen = nullptr) {
    return SnapTangent(anchor, cursor, table, count, capacity, basepointtext_, angle, snapped, chosen);
  }
  // Around the list: a null prompt gives the last (first); a prompt not
  // in the list throws std::invalid_argument.
  virtual CPrompt* GetPreviousPrompt(CPrompt* prompt);
  virtual CPrompt* GetNextPrompt(CPrompt* prompt);
  virtual void SetCurrentPrompt(CPrompt* prompt);
  virtual CCoord GetPromptPoint() { return promptpoint_; }
  virtual void ClearPromptItems();
  virtual bool IsRefreshingPrompt() { return refreshing_; }
  virtual void ReactivatePrompt() { SetCurrentPrompt(current_); }
  virtual bool ResetsPromptsOnRestart() { return true; }
  virtual void EnablePrompts(bool enable);
  virtual bool IsCurrentPrompt(CPrompt* prompt) { return prompt != nullptr && prompt == current_; }

  // Set by a prompt on Ctrl+Enter.
  void SetCtrlEnter(bool on) { ctrlenter_ = on; }
  CPrompt* GetCurrentPrompt() override;
  CPrompt* CurrentPromptOrNull() const { return current_; }
  void AddPrompt(CPrompt* prompt) { prompts_.push_back(prompt); }
  const std::vector<CPrompt*>& Prompts() const { return prompts_; }

  // ---- overrides
  void Stop() override;
  void Restart() override;
  void Suspend(bool on) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  bool OnSetCursor(CCadView* view, int hittest, uint32_t message) override;
  void ShowStatusPrompt() override;
  void ShowPrompts(bool show) override;
  bool IsCtrlOnly() override;
  void OnPointMoved() override;
  bool HasRubberBand() override;
  bool EndPickStep() override;
  bool PickAt(CGWnd* window, CCoord world, std::string* status) override;
  void SetWindow(CGWnd* window) override;
  // The drag tool's move, then the prompts start from the new current
  // point and show once the wait for it is over.
  void MoveToMousePoint(int x, int y) override;
  bool IsSnapOn() override;
  bool EndPick() override;
  // The application's keypad command opens the keypad on the current
  // prompt, when that is on the screen to show what the keypad gives it.
  void OpenKeypad() override;
  // A horizontal (vertical) offset prompt takes the guide's ordinate when
  // the core has that alignment; false when the prompt already holds an
  // expression, for a point snap (kinds 5, 6) or a refused guide.
  bool AlignPromptHorizontal(CPrompt* prompt, CPrompt* other, int kind, const std::string& text);
  bool AlignPromptVertical(CPrompt* prompt, CPrompt* other, int kind, const std::string& text);
  // The marker word of the picks (bit 0: the cursor point is free).
  int MarkerWord() const { return markerword_; }

 protected:
  // Empty paper under a free cursor is the point the user means: the pick
  // keeps it as a coordinate, as the core names one.
  bool TakeFreeCoordinate(CCoord world, std::string* status);
  std::vector<CPrompt*> prompts_;
  CPrompt* current_ = nullptr;
  CCoord promptpoint_;
  std::string basepointtext_;
  std::string pointtext2_, pointtext3_;
  bool ctrlenter_ = false;
  bool refreshing_ = false;
  int markerword_ = 0;
};
