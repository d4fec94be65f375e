// The design views' selection tool: selects by click or window like the
// plain select tool, and a press near the selection moves it (with Ctrl
// copies it, with Shift along the nearer axis); a press on a handle of the
// selection's box, or of one straight line, hands the edit to the editor of
// that handle. Esc or a right click during an edit cancels it without a
// command.
#pragma once

#include <string>
#include <vector>

#include "app/prompts.h"
#include "tools/seleditors.h"
#include "ui/common/angprompt.h"

// The select behaviour on the prompt tool, so the edits can float value
// prompts beside what they drag.
using CSelectPromptBase = CSelectToolBase<CDragPromptTool>;

class CSelectToolNew : public CTxDragPromptTool<CSelectPromptBase> {
 public:
  CSelectToolNew() : CTxDragPromptTool<CSelectPromptBase>(kToolSelect) {}
  ~CSelectToolNew() override;
  // The four floating prompts (length, angle, horizontal and vertical
  // offset) are made with the summary label; hidden until an edit waits
  // for its second click.
  bool Initialize() override;
  // The tool builds no command of the prompt kind: its edits do.
  bool ExecuteCommand() override { return false; }
  CPrompt* GetFirstPrompt() override { return &lengthprompt_; }
  // Tab and the arrows inside a prompt never leave it.
  CPrompt* GetPromptAfterPick(CPrompt*) override { return GetCurrentPrompt(); }
  CPrompt* GetNextPrompt(CPrompt*) override { return GetCurrentPrompt(); }
  CPrompt* GetPreviousPrompt(CPrompt*) override { return GetCurrentPrompt(); }
  void RepeatMouseMove() override {}
  // Enter in a prompt finishes the running edit with the typed value.
  void AcceptPromptInput(CPrompt* prompt, uint32_t mouseflags) override;
  void PlacePrompts() override;
  void DrawAnnotations(qb::DeviceContext* dc) override;
  bool IsSnapOn() override;
  // The active editor decides on the guides; idle there are none.
  bool IsAlignmentEnabled() const override;
  void ResetAlignMode() override;
  // Bit 0 added: the hovered item's own marks never show here.
  uint32_t GetMarkerFlags() const override { return CSelectPromptBase::GetMarkerFlags() | 1; }
  // Shift shapes the edits (axis, mirror, aspect): a snap mark still takes the cursor.
  bool GetExtraFlag() const override { return true; }
  CLenPrompt& LengthPrompt() { return lengthprompt_; }
  CAngPromptEx& AnglePrompt() { return angleprompt_; }
  CHorPrompt& HorPrompt() { return horprompt_; }
  CVerPrompt& VerPrompt() { return verprompt_; }
  // The offset prompt of an edge handle: vertical for the top and bottom.
  CPrompt* HorOrVerPrompt(int kind) { return kind == 4 || kind == 8 ? static_cast<CPrompt*>(&verprompt_) : &horprompt_; }
  // Every prompt hidden and back to no value.
  void ResetPrompts();
  // The click-move-click way of editing: the button is up after the
  // cursor left the press point, and it is well away from it.
  bool IsPromptMode() const;
  // The button is up after the cursor left the press point: the edit waits
  // for its second click.
  bool IsHandleReleased() const { return moved_ && (mouseflags_ & qb::kButtonLeft) == 0; }
  // Moves a floating prompt so that its box's top-left lands at the drag
  // window's point (window pixels), kept inside the view.
  void MovePromptToDevice(CPrompt* prompt, CCoord device);
  bool Start(CCadView* view) override;
  // Back to idle with the selection kept; the keys go to the view.
  void Restart() override;
  void OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;
  // A double click ends any edit; its release near the selection opens the
  // selection's property sheet.
  void OnLButtonDbClk(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnKeyUp(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  // Before the view's right-button menu: true when the click cancelled a
  // move (no menu then).
  virtual bool CancelOrHitHandle(CCadView* view, uint32_t flags, int x, int y);
  // An edit is running (the mover, the transformer or the line editor).
  bool IsMoving() const { return editor_ != nullptr; }
  CSelEditor* ActiveEditor() const { return editor_; }
  // The preview items the last drawing of an edit showed.
  const zitem* PreviewItems() const { return editor_ != nullptr ? editor_->PreviewItems() : nullptr; }
  // The box handle being dragged (0 none).
  int Handle() const { return transformer_.Handle(); }
  // The handle of the selection's box under the world point (0 none).
  int HitHandle(CCoord world) const { return transformer_.HitTest(world); }
  // The end (1 start, 2 end) or the angle handle (1024) of a single
  // selected line under the world point (0 none).
  int HitLineHandle(CCoord world) const { return lineeditor_.HitTest(world); }
  int LineHandle() const { return lineeditor_.Handle(); }
  void OnPaint(CGWnd* window, qb::DeviceContext* dc) override;
  // Several items: the place and size of their box; one line or arc as
  // the plain select tool shows it.
  std::string SummaryText() override;
  bool OnSetCursor(CCadView* view, int hittest, uint32_t message) override;
  void ShowStatusPrompt() override;
  // The cursor id for the pointer at the window point now.
  int CursorIdAt(CCadView* view, int x, int y);
  void Stop() override;
  void Suspend(bool on) override;
  // The copy mode follows Ctrl rather than being cleared.
  void ClearToolFlags() override;
  // The frame changed size: the handles and the summary are laid out anew.
  void OnFrameSize() override;
  void OnUndo() override;
  void OnRedo() override;
  // The handles drawn idle over the selection (XOR): shown, hidden, or
  // brought up to date with the selection and the zoom.
  void ShowHandles();
  void HideHandles();
  void RefreshHandles() {
    HideHandles();
    ShowHandles();
  }
  bool HandlesShown() const { return handles_.shown; }
  // The last corner drag's factors and locks.
  const CornerDrag& Corner() const { return transformer_.Corner(); }
  // The turn of the active edit (the line editor's when it has a handle).
  float Angle() const { return lineeditor_.Handle() != 0 ? lineeditor_.Angle() : transformer_.Angle(); }
  SelBox Box() const { return transformer_.ExtentsRect(); }
  // One straight line is selected (it has line handles, no box).
  bool IsSingleLine() const;
  bool IsNearSelection(CCadView* view, int x, int y);
  // While the selection is moved, the points its items' snap marks show
  // (ends, middles, centres) snap as well as the cursor: collected at the
  // press and again at every move, nearest to the cursor first, those
  // within the snap tolerance of the press left out. Point 0 is the cursor itself; point i
  // the collected one moved with the selection.
  void BeforeHoverSnap();
  int GetHoverPointCount() const;
  CCoord GetCursorWorldPoint(int index) const;
  // The selection is shown where a move starts until the cursor moves.
  bool StartPreviewShown() const { return mover_.IsStartPreviewShown(); }
  // The last move snapped one of the moved points rather than the cursor.
  bool MovedPointSnapped() const { return movedsnap_; }
  // Where the last drawing put a dragged line end, and whether it snapped.
  CCoord LineEnd() const { return lineeditor_.DraggedEnd(); }
  bool LineEndSnapped() const { return lineeditor_.EndSnapped(); }
  // The pick tolerance as a world length in the drag window.
  float PickTolerance() const;

 private:
  friend class CSelEditor;
  friend class CSelMover;
  friend class CSelTransformer;
  friend class CSelLineEdittor;
  // The press chose the editor: the press point, the modifiers and the
  // band are taken, then the editor begins.
  void BeginEdit(CSelEditor* editor, CCadView* view, uint32_t flags, int x, int y, int handle);
  // The edit is over (finished or cancelled): the editor ends and the
  // tool's own state of the gesture goes.
  void EndEdit();
  void CancelMove();
  // A press away from the selection: the item picked there (with the idle
  // snapping) is selected when it is not selected yet.
  void SelectPickedItem(CCadView* view, uint32_t flags, int x, int y);
  // A key typed on the view during an edit goes into the edit's prompt:
  // characters of a value, Backspace, and Enter to take it. true when the
  // prompt took the key.
  bool TypeIntoPrompt(uint32_t key);
  // Asks the view for its cursor again (Ctrl pressed or released).
  void RefreshCursor(CCadView* view);
  CGWnd* DragWindow() const;
  struct HandleFigure {
    bool shown = false;
    bool line = false;
    CCoord a, b;  // the box's corners or the line's ends, window points
    bool operator==(const HandleFigure& o) const {
      return shown == o.shown && line == o.line && a.x == o.a.x && a.y == o.a.y && b.x == o.b.x && b.y == o.b.y;
    }
  };
  HandleFigure CurrentHandles();
  void PaintHandles(qb::DeviceContext* dc, const HandleFigure& f);
  void SnapMovedPoints();
  bool IsPlainMove() const { return editor_ == &mover_; }
  CLenPrompt lengthprompt_;
  CAngPromptEx angleprompt_;
  CHorPrompt horprompt_;
  CVerPrompt verprompt_;
  std::vector<CCoord> movesnaps_;
  bool movedsnap_ = false;
  CCoord rawcursor_, snappedcursor_;
  HandleFigure handles_;
  bool dblclickpending_ = false;
  CSelEditor* editor_ = nullptr;
  bool moved_ = false;
  bool copy_ = false;
  int pressdx_ = 0, pressdy_ = 0;
  // The press in world units: where it lies in whichever window the drag
  // has moved into.
  CCoord pressworld_;
  // The press point (world units) and its text.
  CCoord movepress_;
  std::string fromtext_;
  bool fromnamed_ = false;
  // The press was near the selection before it could change it: its point
  // is picked with the move's snapping, else with the idle snapping.
  bool pressnear_ = true;
  CDragInfo draginfo_;
  // The world point the preview items were last made for.
  CCoord lastdrawn_{10000000.0f, 10000000.0f};
  // The cursor the drawn band was worked out for, and the point it showed.
  CCoord drawnat_, bandat_;
  CSelMover mover_{this};
  CSelTransformer transformer_{this};
  CSelLineEdittor lineeditor_{this};
};
