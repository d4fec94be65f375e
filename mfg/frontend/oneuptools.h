// The layout's tools for its one-ups: the one-up selection (a click takes
// the whole one-up under the pointer, Shift adds one, a drag of a chosen
// one-up moves the chosen ones) and the one-up move (the selection picked up at one point
// and put down at another, as the design's move tool does).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/toolmgr.h"
#include "app/worldtypes.h"
#include "tools/movetool.h"

constexpr int kToolSelectOneUpsTool = 25671;
constexpr int kToolMoveOneUpTool = 25674;

class CSelectOneUpsTool : public CTool {
 public:
  CSelectOneUpsTool() : CTool(kToolSelectOneUpsTool, 0) {}
  void OnActivate() override { ShowStatusPrompt(); }
  void Restart() override;
  void ShowStatusPrompt() override;
  void OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) override;
  // The chosen one-ups drawn highlighted over the layout.
  void OnPaint(CGWnd* window, qb::DeviceContext* dc) override;
  // Whether a press took a one-up and waits for its release.
  bool Dragging() const { return dragging_; }
  // The one-ups (numbers of ":L1") a drag moves.
  const std::vector<int>& Chosen() const { return chosen_; }

 private:
  bool dragging_ = false;
  // Makes the chosen one-ups the view's selection and draws it.
  void ShowChoice(CCadView* view);
  std::vector<int> chosen_;
  int fromx_ = 0, fromy_ = 0;
  CCoord from_{0.0f, 0.0f};
};

class CMoveOneUpTool : public CMoveTool {
 public:
  int GetId() const override { return kToolMoveOneUpTool; }
};

// A sheet holds at most this many one-ups.
constexpr int kMostOneUpsOnSheet = 300;
struct zdoc_tag;
struct zview_tag;
struct zsize_tag;
struct zitem;
// One-up k's outline box on the sheet; false when the layout has no
// one-up k.
bool OneUpBox(zdoc_tag* doc, zview_tag* view, int k, zsize_tag* box);
// The one-up ("N<k>" of ":L1") whose outline box holds the point within the
// tolerance, the smallest of them; 0 when none does.
int OneUpAt(zdoc_tag* doc, zview_tag* view, float x, float y, float tolerance);
// Copies of one-up k's items where they lie on the sheet (the designs it
// places in turn left out); null when the layout has no one-up k. The
// caller frees the list.
zitem* OneUpItems(zdoc_tag* doc, zview_tag* view, int k);

// The tools above for their ids, null for any other.
std::unique_ptr<CTool> CreateOneUpTool(int id);
// The statement that moves the one-ups by the displacement (document
// units).
std::string OneUpMoveText(const std::vector<int>& oneups, float dx, float dy);
