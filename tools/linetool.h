// The line tool: straight lines one after another from the core's current
// point, each fixed by two of four values (angle, length, x and y offset)
// typed or taken from clicks, or by a click on a point. Each finished line
// is one command of the core's language run through the view's geometry
// manager; the core's current point moves to its end and the next line
// starts there.
#pragma once

#include <string>

#include <memory>
#include <vector>

#include "app/prompts.h"
#include "app/viewtools.h"
#include "korvid/snapangles.h"
#include "platform/qt/controls.h"
#include "tools/toolpick.h"
#include "tools/txprompts.h"
#include "ui/common/angprompt.h"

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

// The frame's prompt bar of the view; none without a frame that has one.
qb::desk::Window* FramePromptBar(CCadView* view);

// The four values are prompts on the frame's prompt bar as well: they show
// the band's values, and a value typed into one and Enter (with Ctrl: a
// move) goes into the line as a value typed on the view does.
class CLineTool : public CDragPromptTool {
 public:
  enum Prompt { kAngle = 0, kLength = 1, kX = 2, kY = 3, kPrompts = 4 };
  explicit CLineTool(int id, int level = 0);
  int GetLevel() const override { return level_; }

  // ---- the prompt layer
  bool ExecuteCommand() override { return BuildCommand(); }
  CPrompt* GetFirstPrompt() override { return PromptAt(kAngle); }
  CPrompt* GetPromptAfterPick(CPrompt* prompt) override;
  // Enter in a prompt: its text as the typed value.
  void AcceptPromptInput(CPrompt* prompt, uint32_t mouseflags) override;
  // A click into a prompt makes it current.
  void ChangeCurrentPrompt(CPrompt* prompt) override;
  void OnNextPrompt(CPrompt* prompt) override;
  void OnPreviousPrompt(CPrompt* prompt) override;
  void SetCurrentPrompt(CPrompt* prompt) override;
  bool IsCurrentPrompt(CPrompt* prompt) override { return prompt != nullptr && prompt == PromptAt(valueat_); }
  void ShowPrompts(bool show) override;
  void Stop() override;
  void Suspend(bool on) override;
  // Snapping: on for a locked horizontal or vertical direction while the
  // length is current, else as the drag tool decides.
  bool IsSnapOn() override;
  // The rest of the pick cycle is the line tool's own.
  bool OnSetCursor(CCadView* view, int hittest, uint32_t message) override {
    return CDragTool::OnSetCursor(view, hittest, message);
  }
  void OnPointMoved() override { CDragTool::OnPointMoved(); }
  bool PickAt(CGWnd* window, CCoord world, std::string* status) override {
    pickcursor_ = world;
    return CDragTool::PickAt(window, world, status);
  }
  // While the angle is being given, a guide is met along the direction
  // from the start point rather than at the cursor.
  bool AlignToGuides() override;
  // The angle's own edit is shown and takes input.
  virtual bool AngleEditShown() { return PromptAt(kAngle)->IsEditable(); }
  void SetWindow(CGWnd* window) override { CDragTool::SetWindow(window); }
  bool EndPickStep() override { return CDragTool::EndPickStep(); }
  bool EndPick() override { return CDragTool::EndPick(); }
  // The prompt of a value (kAngle to kY), and the value of a prompt (-1
  // for one not the tool's).
  CPrompt* PromptAt(int prompt);
  int ValueOf(const CPrompt* prompt) const;

  bool Start(CCadView* view) override;
  void Restart() override;
  void ShowStatusPrompt() override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;
  // The guides follow the locked values and the current prompt.
  void ResetAlignMode() override { SetAlignMode(DragAssistMode()); }
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool HasRubberBand() override { return hasstart_ && !waitstart_; }
  int DragAssistMode() const;
  void CommandDone(CKMPlotHint* hint) override { (void)hint; }

  // A value typed into the current prompt and Enter (with Ctrl: the line
  // becomes a move). False when the text does not evaluate (nothing sent).
  virtual bool EnterValue(const std::string& text, bool ctrl = false);
  // A value typed into the current prompt held as that prompt's value, as
  // Tab leaves it: nothing is built. False (with the message) when the text
  // does not evaluate.
  bool TakeValue(const std::string& text);
  // A typed angle is measured as the angle box shows it: from the axis and
  // in the sense of the box's glyph.
  virtual std::string TypedAngle(const std::string& text) {
    return angleprompt_.Direction() == 164 ? text : angleprompt_.ApplyDirection(angleprompt_.Direction(), text);
  }
  // The same for a value typed into one of the prompts on the bar.
  bool TakeBarValue(CPrompt* prompt);
  // Makes a prompt current (Tab and the arrow keys).
  virtual void SetCurrentPrompt(int prompt);
  // The prompts' edits show the band's values (a locked one its text).
  void ShowPromptValues();
  int CurrentPrompt() const { return valueat_; }
  bool IsLocked(int prompt) const { return !values_[prompt].text.empty(); }
  const std::string& PromptText(int prompt) const { return values_[prompt].text; }
  float PromptValue(int prompt) const { return values_[prompt].value; }
  bool HasStartPoint() const { return hasstart_ && !waitstart_; }
  CCoord StartPoint() const { return start_; }
  CCoord BandEnd() const { return end_; }
  // An automatic alignment held the last free band.
  bool AlignmentFound() const { return alignfound_; }
  // The label drawn beside the cursor with the band ("" none).
  const std::string& CursorLabel() const { return drawnlabel_; }
  // The directions offered at the start point while Shift is held, in use
  // since the last restart or build (at most kCandidates).
  static constexpr int kCandidates = 200;
  int CandidateCount() const { return candidatecount_; }
  const zsnapangle* Candidates() const { return candidates_.empty() ? nullptr : candidates_.data(); }
  // The last band's direction was a candidate (with its description), was
  // rounded to the angle step, or ended where the locked direction meets
  // the item under the cursor.
  bool CandidateTaken() const { return candidatetaken_; }
  const std::string& CandidateDescription() const { return candidatedescription_; }
  bool DirectionRounded() const { return rounded_; }
  bool IntersectionFound() const { return intersect_; }
  // The prompt that comes after a pick that did not finish a line.
  virtual int PromptAfterPick() const;
  // Tab and Shift+Tab from a prompt.
  virtual int NextPrompt(int prompt) const { return (prompt + 1) % kPrompts; }
  virtual int PreviousPrompt(int prompt) const { return (prompt + kPrompts - 1) % kPrompts; }

 protected:
  // The finished text as a new line item.
  virtual void RunLineCommand(const std::string& text);
  virtual bool OffersToLine() const { return true; }
  virtual int GetBandPenStyle() const { return 0; }
  // Every finished text a move of the current point.
  virtual bool AlwaysMoves() const { return false; }
  // Builds and runs the command: true when a line (or move) ran.
  virtual bool BuildCommand();
  // The layer check of every restart: the current layer must suit lines;
  // declined, the prompts keep what they hold.
  bool ResetsPromptsOnRestart() override;
  // The four prompts on the frame's prompt bar (laid out only, without
  // windows, where the frame has none); false when one fails.
  virtual bool CreatePrompts();
  // The prompts emptied for the next line, back in their free state.
  void ResetPrompts();
  bool EndPick(CCoord at);
  // The current prompt's value from the click (false: refused).
  bool TakePick(CCoord at);
  // The free band's automatic alignment for the current offset prompt:
  // whether the core has one (kept for the pick that ends the move).
  void LookUpAlignment();
  // The offset prompt set from the view's automatic alignment: not when it
  // holds a value, the pick snapped to a point, that alignment is off, or
  // (with checkangle) the locked direction runs along the guide.
  bool AlignOffset(int prompt, bool checkangle);
  void PickStep(CCoord at);
  void ComputeEnd(CCoord cursor);
  void UpdatePromptValues();
  bool ReadStartPoint();
  // The candidate direction nearest the cursor's (the table filled from
  // the core at the first search): false when there is none.
  bool SearchCandidate(CCoord cursor, float* angle);
  // Where the ray from the start point at the angle meets the item near
  // the cursor, within the snap tolerance.
  bool ToLineIntersection(zitem* item, float angle, CCoord cursor, CCoord* out);
  // The free band's direction rounded to the angle step; on a rounded
  // direction, the end moved to where it crosses an automatic alignment
  // near the cursor.
  CCoord RoundedFreeEnd(CCoord cursor);

  struct PromptState {
    std::string text;  // the locked value's expression
    float value = 0.0f;  // world units; the angle in radians
    int pickmode = 1;
  };
  PromptState values_[kPrompts];
  int valueat_ = kAngle;
  CAngPromptEx angleprompt_{3, false};
  CLenPrompt lengthprompt_;
  CHorPromptNew xprompt_;
  CVerPromptNew yprompt_;
  int level_ = 0;
  CCoord start_, end_, enddevice_, drawnstart_, drawnend_;
  bool hasstart_ = false;
  // Written by every build; never read before the first.
  bool offsetlockedfirst_ = false;
  int candidatecount_ = 0;
  std::vector<zsnapangle> candidates_;
  bool candidatetaken_ = false;
  std::string candidatedescription_, candidatetext_;
  bool rounded_ = false, intersect_ = false;
  ToolPick hoverpick_;
  CCoord pickcursor_;
  bool moverequest_ = false;
  std::string typing_;
  ToolPick pick_;
  bool pickmade_ = false;
  // The framework's description of the last click's pick.
  std::string pickstatus_;
  bool lastbuild_ = false;
  bool alignfound_ = false;
  // The value of the prompt being dragged, written beside the cursor; the
  // typed-input variant shows it in its boxes instead.
  bool showcursorlabel_ = true;
  // The band followed the cursor freely (it then stops 10 pixels short).
  bool bandfree_ = false, drawnshort_ = false;
  bool drawnoffsets_ = false, drawnangle_ = false, drawnmarker_ = false;
  std::string drawnlabel_;
  // The text the cursor label shows for the current prompt.
  std::string CursorLabelText() const;
};

// The line tool of the menu (id 25528).
class CLineAO : public CLineTool {
 public:
  CLineAO() : CLineTool(25528, 0) {}
};

class CTxLineAO;

// A floating value box of the typed-input line tool: shows the value the
// band gives its prompt and takes a typed one (Enter; with Ctrl a move).
class CLineValueEdit : public qb::desk::Edit {
 public:
  bool Create(qb::desk::Window* parent, CTxLineAO* tool, int prompt);
  // Enter in the box: the typed text to its prompt.
  bool Accept(bool ctrl);
  // The box shows the text unless the user is typing into it; with the
  // keys in the box, all of it selected, so a key typed replaces it.
  void Show(const std::string& text);
  // The keys into the box, its whole text selected.
  void Focus();
  bool HasFocus();
  bool IsTyping() const { return typing_; }
  void SetTyping(bool on) { typing_ = on; }
  // The box in its parent's client area, and the box moved there.
  qb::winrect Rect();
  void MoveTo(qb::winpoint point);
  bool pretranslatemessage(qb::winmsg& msg) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  CTxLineAO* tool_ = nullptr;
  int prompt_ = 0;
  bool typing_ = false;
};

// The angle arc and the length dimension of the typed-input line tool, in
// view pixels, as the floating boxes follow them.
struct LineAnnotationLayout {
  CCoord start, end;
  bool haslength = false;
  float radius = 80.0f;
  CCoord ray1, ray2;          // the arc from ray1 to ray2 about start
  CCoord reference;           // the horizontal reference ray's end
  bool anglezero = true;
  CCoord leaderstart, anchor;  // the length box is centred on anchor
  CCoord normal;               // the side of the length annotation
  float leaderlength = 0.0f;
};
// angle: the angle prompt's value (world radians); lengthbox, anglebox:
// the boxes' sizes.
LineAnnotationLayout LayoutLineAnnotation(CCoord start, CCoord end, float angle, CCoord lengthbox);
// The angle box's top-left corner for the layout (view pixels).
CCoord AngleBoxPosition(const LineAnnotationLayout& l, CCoord anglebox);

// The typed-input variant the factory makes: the angle and the length
// float beside the band in their own boxes, the offsets stay on the bar;
// the band carries the angle arc and the length's leader. Tab goes angle
// to length and back, X to Y to length.
class CTxLineAO : public CTxDragPromptTool<CLineAO> {
 public:
  // Its boxes show the angle from the x axis, negative below it: typed is
  // taken as it reads.
  std::string TypedAngle(const std::string& text) override { return text; }
  CTxLineAO();
  ~CTxLineAO() override;
  void Stop() override;
  void Restart() override;
  bool Initialize() override;
  int NextPrompt(int prompt) const override;
  int PreviousPrompt(int prompt) const override;
  int PromptAfterPick() const override { return NextPrompt(valueat_); }
  // Keys typed on the view go into the box of the current value.
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  // The box of the prompt made current takes the keys with its whole text
  // selected, when the keys were in a box already.
  void SetCurrentPrompt(int prompt) override;
  using CLineAO::SetCurrentPrompt;
  // Tab or Shift+Tab in a box: the typed text becomes its prompt's value
  // and the next box takes the keys.
  void TabFrom(int prompt, bool back);
  // Esc in a box that is not being typed into: the tool's own Esc, once
  // the box has handed the keys back to the view.
  void EscapeFromBox();
  // One of the floating boxes has the keyboard focus.
  bool BoxHasFocus();
  bool AngleEditShown() override;
  void PlacePrompts() override;
  // The angle and the length float in their own boxes: only the offsets
  // go on the prompt bar.
  bool CreatePrompts() override;
  void DrawAnnotations(qb::DeviceContext* dc) override;
  // The floating box of the angle (kAngle) or the length (kLength).
  CLineValueEdit* Box(int prompt) { return prompt == kAngle ? &angle_ : prompt == kLength ? &length_ : nullptr; }
  LineAnnotationLayout Layout();
  // The angle as its box shows it: from the x axis, with the degree sign.
  std::string AngleText();
  std::string LengthText();

 private:
  CLineValueEdit angle_, length_;
  CAngPromptEx anglefmt_{1, true};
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
};
