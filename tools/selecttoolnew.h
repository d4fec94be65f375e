// The design views' selection tool: selects by click or window like the
// plain select tool, and a press near the selection moves it (with Ctrl
// copies it, with Shift along the nearer axis). Esc or a right click during
// a move cancels it without a command.
#pragma once

#include <string>

#include "app/viewtools.h"
#include "tools/transforms.h"

struct zitem;

struct SelMoveInput {
  std::string sel;        // the selection's text
  bool copy = false;
  bool shift = false, vertical = false;
  bool pointsnap = false;  // the release snapped to a point of the design
  std::string point;       // its text
  bool fromnamed = false;  // the press point is a named point
  std::string from;        // its text
  CCoord press, cursor;    // world units
  float unit = 1.0f;       // the document's unit factor
};

// The command of a finished move of the selection.
std::string SelMoveCommandText(const SelMoveInput& in);

class CSelectToolNew : public CSelectTool {
 public:
  CSelectToolNew() : CSelectTool(kToolSelect) {}
  ~CSelectToolNew() override;
  bool Start(CCadView* view) override;
  void Restart() override;
  void OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnKeyUp(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  // Before the view's right-button menu: true when the click cancelled a
  // move (no menu then).
  virtual bool CancelOrHitHandle(CCadView* view, uint32_t flags, int x, int y);
  bool IsMoving() const { return moving_; }
  bool IsNearSelection(CCadView* view, int x, int y);

 private:
  void BeginMove(CCadView* view, uint32_t flags, int x, int y);
  void FinishMove(CCadView* view);
  void CancelMove();
  void FreeDragItems();
  bool moving_ = false;
  bool moved_ = false;
  bool copy_ = false;
  int pressdx_ = 0, pressdy_ = 0;
  CCoord movepress_;
  std::string fromtext_;
  bool fromnamed_ = false;
  CDragInfo draginfo_;
  zitem* dragitems_ = nullptr;
  CCoord lastdrawn_{10000000.0f, 10000000.0f};
  CCoord drawnat_;
};
