// The move and copy tools: a pick-up point, a preview of the selection
// dragged like a line from it, and a put-down point or typed values in the
// line tool's prompts; then one transform command over the selection. Ctrl
// held in the move tool makes it a copy.
#pragma once

#include <string>

#include "tools/linetool.h"
#include "tools/transforms.h"
#include "ui/common/controls/controlstrip.h"

struct zitem;

// The five ways the prompts and the put-down give a displacement.
enum class MoveForm { kNone, kFromPos, kToLine, kPolar, kBy };

struct MoveInput {
  std::string angle, length, x, y;  // the prompts' expressions ("" none)
  int snapkind = 7;                 // of the put-down pick
  bool overunder = false;           // the over/under length applies
  bool shift = false;
  std::string pickup;               // the pick-up point's text
  std::string putdown;              // the put-down point's text
  float theta = 0.0f;               // from the pick-up to the band's end, 0 to 2 pi
};

struct MoveValues {
  MoveForm form = MoveForm::kNone;
  std::string a, b;
};

// The form and its two texts (toline is decided by the tool).
MoveValues ClassifyMove(const MoveInput& in);
// The command suffix for the form; keep 2 copies, 1 moves.
std::string MoveCommandText(const MoveValues& v, int keep);
// The PICKUP command that evaluates the values first, and the command that
// then runs with the pick-up variables.
std::string MovePickupText(const MoveValues& v);
std::string MoveAfterPickupText(const MoveValues& v, int keep);
// Whether a move of the form may need its values picked up first.
bool MoveConsidersPickup(const MoveValues& v);

class CMoveTool : public CConLineAO {
 public:
  CMoveTool() = default;
  ~CMoveTool() override;
  int GetId() const override { return 25526; }
  int GetLevel() const override { return 2; }
  bool IsFinished() override { return finished_; }
  bool Start(CCadView* view) override;
  void Restart() override;
  void OnActivate() override;
  void ClearToolFlags() override;
  void Suspend(bool on) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnKeyUp(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  // The move tool's cross, with the copy mark while Ctrl is held.
  bool OnSetCursor(CCadView* view, int hittest, uint32_t message) override;
  void ShowStatusPrompt() override;
  // The line's prompts show from the start, taking input only once the
  // selection is picked up.
  void ShowPrompts(bool show) override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool HasRubberBand() override { return state_ == 1; }

  int State() const { return state_; }
  CCoord Pickup() const { return pickup_; }
  const std::string& PickupText() const { return pickuptext_; }
  virtual int GetAssignToLayer() { return 0; }
  virtual void OnControlsChanged() {}
  // Notes the cursor point of the pick for the direction's alignment.
  bool PickAt(CGWnd* window, CCoord world, std::string* status) override;
  // While the angle is typed or dragged, the direction from the pick-up
  // point is aligned with the guides; otherwise the guides' crossing.
  bool AlignToGuides() override;

 protected:
  // The prompt taking input now (the line's, while the selection is put
  // down).
  virtual CPrompt* InputPrompt() { return PromptAt(valueat_); }
  // With an editable angle prompt current, the alignment of the direction
  // drawn from the anchor to the pick's cursor point; otherwise the drag
  // tool's own.
  bool AlignDirectionFrom(CCoord anchor);
  bool IsCopyTool() const { return GetId() == 25602; }
  virtual void SetState(int state);
  virtual void StartMoveDrag();
  // The move's command run over the selection: true when it ran.
  bool BuildCommand() override;
  virtual bool RunMove(const MoveValues& v);
  // Picks at the window point: the point taken and its text.
  void PickPoint(CCadView* view, uint32_t flags, int x, int y, CCoord* point, std::string* text);
  void PublishCopyMode();
  void FreeDragItems();
  // Runs the transform text once per layer group of the selection, in one
  // undo step (the pick-up's when one opened it); the copies become the
  // selection.
  int RunCopies(const std::string& text, int keep, bool pickedup);

  int state_ = 0;
  CCoord pickup_;
  std::string pickuptext_;
  // Where the cursor was for the pick being made, before any snap.
  CCoord pickcursor_;
  CDragInfo draginfo_;
  CCoord lastdrawn_{10000000.0f, 10000000.0f};
  zitem* dragitems_ = nullptr;
  bool finished_ = false;
};

// The rotation text about the fixed point's text by the angle expression.
std::string RotateCommandText(const std::string& about, const std::string& angle, bool horizontal);
// Whether a point text is worked out from others (a handle, an ordinate).
bool IsCalculatedPoint(const std::string& text);
// The one command that turns the items about the fixed point and moves them
// (" group rot ... from ... pos ...", or about the fixed point for typed
// offsets); "" for a form that cannot be merged.
std::string MergedRotateMoveText(const MoveValues& v, const std::string& about, const std::string& angle);
// What decides whether the move of the rotated items replaces the rotation
// by one merged command.
struct MergeInput {
  bool pickupaligned = false;  // the pick-up took an aligned point
  bool atfixedpoint = false;   // the pick-up lies on the fixed point
  MoveForm form = MoveForm::kNone;
  int snapkind = 7;            // of the put-down pick
  int expressions = 0;         // prompts holding an expression
  bool putdownaligned = false; // the put-down took an aligned point
  std::string pickuptext;
};
bool MergesRotation(const MergeInput& in);

// Turns the selection about a fixed point: the fixed point, a handle that
// sets the reference direction, the angle dragged or typed; the rotation
// runs at once, and the rotated items may then be moved like the move tool.
class CGenRotateTool : public CMoveTool {
 public:
  CGenRotateTool() = default;
  int GetId() const override { return 25527; }
  void Restart() override;
  void ShowStatusPrompt() override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool HasRubberBand() override { return state_ == 2 || state_ == 1; }
  bool EnterValue(const std::string& text, bool ctrl = false) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  // The angle has a prompt of its own on the prompt bar, shown while the
  // fixed point, the handle and the angle are asked for and taking input
  // only for the angle; the line prompts are the move's.
  bool Initialize() override;
  void Stop() override;
  void ShowPrompts(bool show) override;
  void AcceptPromptInput(CPrompt* prompt, uint32_t mouseflags) override;
  CAngFLPrompt* RotationPrompt() { return &rotprompt_; }
  CCoord About() const { return about_; }
  float ReferenceAngle() const { return refangle_; }
  const std::string& ReferenceText() const { return reftext_; }
  void SetMoveAfterRotate(bool on) { moveafter_ = on; }
  // Picks of the rotated items look only among the selected items.
  bool PicksInSelection() const { return pickinselection_; }
  bool PickAt(CGWnd* window, CCoord world, std::string* status) override;
  // As the move's, the direction drawn from the fixed point.
  bool AlignToGuides() override { return AlignDirectionFrom(about_); }

 protected:
  // The angle's own prompt while the fixed point, the handle and the angle
  // are asked for.
  CPrompt* InputPrompt() override {
    return state_ >= 2 && state_ <= 4 ? static_cast<CPrompt*>(&rotprompt_) : CMoveTool::InputPrompt();
  }
  // The rotation by the angle expression; false when nothing ran.
  bool RunRotation(const std::string& angle);
  bool RunMove(const MoveValues& v) override;
  // A put-down that builds nothing lets the picks look at everything again.
  bool BuildCommand() override;
  void SetState(int state) override;
  // The angle the click gives: the prompt's expression of the picked point
  // or of the direction to it.
  std::string PickedAngle(CGWnd* window, CCoord point);
  // The end of the turn's line for the cursor point, its direction snapped
  // from the handle's.
  CCoord TurnEnd(CCoord point, bool* snapped) const;
  // The pick among the selected items: an end of one of their lines within
  // the aperture, else the free point; *aligned when an end was taken.
  bool PickInSelection(CGWnd* window, CCoord world, std::string* status, bool* aligned);
  // The rotation undone, and the move and the rotation run as one command;
  // false when nothing ran.
  bool RunMergedMove(const MoveValues& v, int keep);
  // The point text of the unturned items that the rotation takes onto the
  // pick-up point; "" when there is none.
  std::string UnturnedPickupText();
  CAngFLPrompt rotprompt_;
  CCoord about_, handle_;
  std::string abouttext_, handletext_, angletext_, typedangle_;
  float refangle_ = 0.0f;
  std::string reftext_;
  int savedflags_ = 0;
  bool moveafter_ = true;
  bool pickinselection_ = false;
  // The last pick was rewritten to an aligned point (an end of a selected
  // line, or the crossing of the alignment guides).
  bool pickaligned_ = false;
  bool mergerotation_ = false;
  float turn_ = 0.0f;  // the rotation's angle, radians
  bool anglesnapped_ = false;
  CCoord drawnend_;
};

// The copy tool's strip on the prompt bar, after the prompts: whether the
// copies go to the layers of their originals' kind. The box starts checked
// from the application's setting and is kept hidden, so the setting holds.
class CCopyToolCtrl : public CControlsWindow {
 public:
  static constexpr uint32_t kCheckId = 2456;
  int BuildControls(qb::desk::Window* host) override;
  // The value from the application's setting, the box hidden.
  void Init();
  // The box's value (read back from the box while it exists).
  int GetAssignToLayer();
  void SetTool(CMoveTool* tool) { tool_ = tool; }
  qb::desk::Button& Box() { return box_; }
  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

 private:
  qb::desk::Button box_;
  int assigntolayer_ = 1;
  CMoveTool* tool_ = nullptr;
};

class CCopyTool : public CMoveTool {
 public:
  CCopyTool() = default;
  ~CCopyTool() override;
  int GetId() const override { return 25602; }
  // The strip goes on the prompt bar after the prompts.
  bool Initialize() override;
  void ShowPrompts(bool show) override;
  int GetAssignToLayer() override { return controls_.GetAssignToLayer(); }
  CCopyToolCtrl& Controls() { return controls_; }

 private:
  CCopyToolCtrl controls_;
};
