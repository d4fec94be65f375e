// Adjusting a detail window already made: moving its clip window, moving
// the detail, or dragging one side of either. The tool works on one
// detail, taken from the view's selection or picked by the tool itself,
// and changes it through the detail command on that detail.
#pragma once

#include <string>

#include "app/viewselection.h"
#include "app/viewtools.h"
#include "core/model/seldetailprops.h"
#include "platform/qt/controls.h"
#include "tools/transforms.h"
#include "ui/common/controls/controlstrip.h"

// The side of the window (corners a, b) whose sector, between the
// window's diagonals seen from its centre, holds p: 1 right, 2 left, 3 top,
// 4 bottom.
int DetailSideAt(CCoord a, CCoord b, CCoord p);
// The detail window (centre, half sizes) with the side moved to the cursor:
// its new corners, its new centre and how far the centre moved along the
// side's axis.
void DragDetailSide(int side, CCoord centre, float halfw, float halfh, CCoord cursor, CCoord* d1, CCoord* d2,
                    CCoord* newcentre, float* offset);
// The clip window's side that matches a dragged detail side moves by the
// detail's move over the scale.
void MoveClipForDetailSide(int side, float offset, float scale, CCoord* clip1, CCoord* clip2);
// A point as the adjust tool writes it.
std::string AdjustDetailPointText(CCoord point);

class CAdjustDetailTool;

// The three choices of the tool: move the clip window, move the detail,
// move a side.
class CAdjustDetailControls : public CControlsWindow {
 public:
  static constexpr uint32_t kFirstId = 2274;
  void SetTool(CAdjustDetailTool* tool) { tool_ = tool; }
  int BuildControls(qb::desk::Window* host) override;
  int Option() const;
  void SetOption(int option);
  void EnableButtons(bool on);
  bool ButtonsEnabled() const;
  qb::desk::Button& ButtonAt(int i) { return buttons_[i]; }

 private:
  CAdjustDetailTool* tool_ = nullptr;
  qb::desk::Button buttons_[3];
};

class CAdjustDetailTool : public CDragTool {
 public:
  CAdjustDetailTool() : CDragTool(25618, 0) {}
  ~CAdjustDetailTool() override;
  int GetId() const override { return 25618; }
  int GetLevel() const override { return 0; }
  bool IsFinished() override { return false; }
  void Stop() override { EraseRubberBand(); }
  void Restart() override;
  void Suspend(bool on) override;
  void OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;
  // The detail the tool picked for itself is not the view's selection: the
  // tool paints it again wherever the view repaints.
  void OnPaint(CGWnd* window, qb::DeviceContext* dc) override;
  void ShowStatusPrompt() override;
  void ShowPrompts(bool show) override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool Initialize() override;
  void OnPointMoved() override {}
  bool HasRubberBand() override { return state_ != 0; }
  bool EndPickStep() override { return true; }
  bool IsSnapOn() override { return false; }
  void ResetAlignMode() override { SetAlignMode(1536); }

  void SetState(int state);
  int State() const { return state_; }
  int Side() const { return side_; }
  bool ClipSide() const { return clipside_; }
  CAdjustDetailControls& Controls() { return controls_; }
  const zseldetailprops& Properties() const { return props_; }
  CViewSelection* OwnSelection() { return &sel_; }
  const std::string& LastCommand() const { return lastcommand_; }
  // The detail's items as they lie at the cursor while the detail moves.
  const zitem* MovedItems() const { return moved_; }

 private:
  bool TakeDetail();
  void FindSide(CCoord p);
  void Follow(CCoord cursor);
  void RunCommand();
  void PickDetail(CCoord p);
  std::string Anchored(CCoord point, CCoord a, CCoord b);
  void FreeMovedItems();
  CViewSelection* UsedSelection();
  int state_ = 1;
  CViewSelection sel_;
  CAdjustDetailControls controls_;
  zseldetailprops props_{};
  float clipw_ = 0.0f, cliph_ = 0.0f;
  int shape_ = 1;
  CCoord clip1_, clip2_, newd1_, newd2_;
  CCoord pos_, newpos_;
  float scale_ = 1.0f;
  int side_ = 1;
  bool clipside_ = false;
  float offset_ = 0.0f;
  int lastoption_ = 0;
  bool ownpick_ = false;
  CDragInfo draginfo_;
  zitem* moved_ = nullptr;
  CCoord movedat_;
  std::string lastcommand_;
};
