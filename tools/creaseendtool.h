// Setting the gap at one crease end by hand: a click picks the crease end
// nearest the cursor, the cursor then drags the end's gap along the crease
// with the shortened crease shown, and a second click sets it as one
// "SHORTCRE" command. What the gap sets (the channel's end, the end nick,
// the end bridge, or nick and bridge together, as at first) cycles with M;
// how the drag is measured (freely, as the clearance from the nearest cut,
// or from the channel's end cap) cycles with G. Esc lets a picked end go
// again.
#pragma once

#include <string>

#include "app/viewtools.h"
#include "core/mfg/creaseends.h"

struct zitem;

// The command that sets the picked end's gap: lengths and the point in the
// document's units (unit the document's unit scale).
// The record's edit mode and drag kind choose the command's keywords.
std::string CreaseEndCommandText(const zcreaseend& record, float gap, zcoord_tag point, float unit);

class CCreaseEndTool : public CDragTool {
 public:
  static constexpr int kToolId = 25776;
  CCreaseEndTool() : CDragTool(kToolId, 0) {}
  ~CCreaseEndTool() override;
  void Restart() override;
  void Stop() override;
  bool HasRubberBand() override { return picked_; }
  void ShowStatusPrompt() override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  // The design changed under a picked end (a command, undo, redo): the
  // crease it names may be gone, so the pick is let go.
  void CommandDone(CKMPlotHint* hint) override;
  void OnUndo() override { letgo(); }
  void OnRedo() override { letgo(); }

  // A click at the world point: picks a crease end, or sets the picked
  // one's gap there. True when something was picked or changed.
  bool Click(zcoord_tag at);
  // The gap the point gives the picked end, and the crease shown for it
  // (the tool keeps the items).
  float GapAt(zcoord_tag at);
  const zitem* Preview() const { return preview_; }
  bool Picked() const { return picked_; }
  const zcreaseend& Record() const { return record_; }
  const std::string& LastCommand() const { return lastcommand_; }
  int EditMode() const { return editmode_; }
  int DragKind() const { return dragkind_; }

 private:
  void release();
  void letgo();
  void freepreview();
  void setoptions(int editmode, int dragkind);
  zcreaseend record_{};
  int editmode_ = 3;
  int dragkind_ = 0;
  bool picked_ = false;
  float gap_ = 0.0f;
  zitem* preview_ = nullptr;
  std::string status_;
  std::string lastcommand_;
};
