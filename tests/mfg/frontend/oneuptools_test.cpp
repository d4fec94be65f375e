// The one-up tools of a layout view: a one-up found by its placed outline,
// chosen by a press and moved by a drag as one undoable step.
#include "mfg/frontend/oneuptools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "app/viewselection.h"
#include "core/mfg/layoutverbs.h"
#include "core/model/extent.h"
#include "iface/items.h"
#include "res/commandids.h"
#include "tests/mfg/frontend/frontendfixture.h"

namespace {

class OneUpTools : public MfgFrontendTest {
 protected:
  void SetUp() override {
    MfgFrontendTest::SetUp();
    SetMfgToolMaker(CreateOneUpTool);
    // A 100 by 60 design, placed twice side by side a margin apart.
    put("LAY.SHT1.LEFT", 10);
    put("LAY.SHT1.BOTTOM", 10);
    std::ofstream(dir_ / "box.cmd") << "FROM 0,0 TO 100,0\nTO 100,60\nTO 0,60\nTO 0,0\n";
    ASSERT_EQ(std::system((std::string(QB_KORVID_PROGRAM) + " --save BOX.QRD box.cmd >/dev/null 2>&1").c_str()), 0);
    for (int k = 0; k < 2; ++k) {
      int failed = 0;
      view.RunPlain("LINCLUDE \"BOX.QRD\"", &failed);
      ASSERT_EQ(failed, 0);
    }
    clearmsg();
    view.ZoomToFit(true);
  }
  void TearDown() override {
    SetMfgToolMaker(nullptr);
    MfgFrontendTest::TearDown();
  }
  zsize_tag box(int k) {
    zsize_tag b{};
    EXPECT_TRUE(OneUpBox(z, view.GetZView(), k, &b)) << k;
    return b;
  }
  // A press, a drag in steps and a release of the left button at world
  // points.
  void drag(CTool* tool, CCoord from, CCoord to, uint32_t flags = 0) {
    const CCoord a = view.WorldToDevice(from), b = view.WorldToDevice(to);
    tool->OnLButtonDown(&view, flags, static_cast<int>(a.x), static_cast<int>(a.y));
    tool->OnMouseMove(&view, flags, static_cast<int>((a.x + b.x) / 2), static_cast<int>((a.y + b.y) / 2));
    tool->OnLButtonUp(&view, flags, static_cast<int>(b.x), static_cast<int>(b.y));
  }
};

TEST_F(OneUpTools, AOneUpIsFoundByItsPlacedOutline) {
  const zsize_tag first = box(1), second = box(2);
  EXPECT_NEAR(first.xmax - first.xmin, 100.0f, 0.01f);
  // The second goes left of the first, the margin's width apart.
  EXPECT_NEAR(first.xmin - second.xmax, 10.0f, 0.01f);
  const float y = (first.ymin + first.ymax) / 2;
  EXPECT_EQ(OneUpAt(z, view.GetZView(), first.xmin + 50, y, 0.5f), 1);
  EXPECT_EQ(OneUpAt(z, view.GetZView(), second.xmin + 50, y, 0.5f), 2);
  // Between them, and with no third one-up.
  EXPECT_EQ(OneUpAt(z, view.GetZView(), first.xmin - 5, y, 0.5f), 0);
  zsize_tag none{};
  EXPECT_FALSE(OneUpBox(z, view.GetZView(), 3, &none));
  EXPECT_EQ(OneUpMoveText({2, 1}, 5.0f, -2.5f), "LMOVE (:L1,2,1) BY 5.0000,-2.5000");
}

TEST_F(OneUpTools, TheItemsDrawnForAChosenOneUpLieOnItsOutline) {
  // What the tool draws highlighted: the placed design's lines, where the
  // one-up lies, not where the design has them.
  for (int k : {1, 2}) {
    zitem* items = OneUpItems(z, view.GetZView(), k);
    ASSERT_NE(items, nullptr) << k;
    zsize_tag all{};
    int count = 0;
    for (const zitem* i = items; i != nullptr; i = i->next, ++count) {
      zsize_tag e{};
      iitemextent(i, &e);
      all = count == 0 ? e : zsize_tag{std::min(all.xmin, e.xmin), std::max(all.xmax, e.xmax),
                                       std::min(all.ymin, e.ymin), std::max(all.ymax, e.ymax)};
    }
    idelitemlist(&items);
    EXPECT_EQ(count, 4) << k;
    const zsize_tag b = box(k);
    EXPECT_NEAR(all.xmin, b.xmin, 0.01f) << k;
    EXPECT_NEAR(all.xmax, b.xmax, 0.01f) << k;
    EXPECT_NEAR(all.ymin, b.ymin, 0.01f) << k;
    EXPECT_NEAR(all.ymax, b.ymax, 0.01f) << k;
  }
  EXPECT_EQ(OneUpItems(z, view.GetZView(), 3), nullptr);
}

TEST_F(OneUpTools, ADragOfAOneUpMovesItAloneAndUndoPutsItBack) {
  ASSERT_NE(view.SelectTool(kToolSelectOneUpsTool), false);
  auto* tool = dynamic_cast<CSelectOneUpsTool*>(view.GetToolMgr()->GetCurrentTool());
  ASSERT_NE(tool, nullptr) << "the layout's tool factory does not make the one-up selection";
  const zsize_tag first = box(1), second = box(2);
  const CCoord on((second.xmin + second.xmax) / 2, (second.ymin + second.ymax) / 2);
  drag(tool, on, CCoord(on.x, on.y - 80));
  EXPECT_EQ(tool->Chosen(), std::vector<int>{2});
  const zsize_tag moved = box(2);
  EXPECT_NEAR(moved.ymin, second.ymin - 80, 1.0f);
  EXPECT_NEAR(moved.xmin, second.xmin, 1.0f);
  EXPECT_NEAR(box(1).ymin, first.ymin, 0.01f);
  // One step: undo puts the one-up back where it was.
  int failed = 0;
  view.RunPlain("UNDO", &failed);
  EXPECT_NEAR(box(2).ymin, second.ymin, 0.01f);
  // A press beside both one-ups lets the choice go; a click does not move.
  tool->Restart();
  const CCoord beside(second.xmax + 200, second.ymax + 200);
  drag(tool, beside, beside);
  EXPECT_TRUE(tool->Chosen().empty());
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(OneUpTools, ShiftAddsAOneUpAndTheDragMovesBoth) {
  ASSERT_NE(view.SelectTool(kToolSelectOneUpsTool), false);
  auto* tool = dynamic_cast<CSelectOneUpsTool*>(view.GetToolMgr()->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  const zsize_tag first = box(1), second = box(2);
  const CCoord a((first.xmin + first.xmax) / 2, (first.ymin + first.ymax) / 2);
  const CCoord b((second.xmin + second.xmax) / 2, (second.ymin + second.ymax) / 2);
  drag(tool, a, a);
  drag(tool, b, CCoord(b.x + 30, b.y + 40), qb::kModShift);
  EXPECT_EQ(tool->Chosen(), (std::vector<int>{1, 2}));
  EXPECT_NEAR(box(1).xmin, first.xmin + 30, 1.0f);
  EXPECT_NEAR(box(2).ymin, second.ymin + 40, 1.0f);
}

// The one-ups chosen by the tool are the view's selection of one-ups, which
// the re-pack of the layout window takes: refused in words with none or
// two, and with one the columns are packed from the left margin; a nest
// and an estimate are refused in words where there is none to take; delete
// takes the chosen one-up.
TEST_F(OneUpTools, TheChoiceIsTheViewsSelectionAndTheLayoutIsRePackedRoundIt) {
  ASSERT_NE(view.SelectTool(kToolSelectOneUpsTool), false);
  auto* tool = dynamic_cast<CSelectOneUpsTool*>(view.GetToolMgr()->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  view.OnRepackOneUp(qb::cmd::kLayoutRepackOneUps);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes.front(), "请先选择一个单模.");
  const zsize_tag first = box(1), second = box(2);
  const CCoord a((first.xmin + first.xmax) / 2, (first.ymin + first.ymax) / 2);
  const CCoord b((second.xmin + second.xmax) / 2, (second.ymin + second.ymax) / 2);
  drag(tool, a, a);
  drag(tool, b, b, qb::kModShift);
  CViewSelection* sel = view.GetViewSelection();
  int list[kMaxSelOneUps];
  EXPECT_EQ(sel->Kind(), kLayoutSelectionKind);
  ASSERT_EQ(listseloneups(z, sel->Record()->refs, list), 2);
  EXPECT_EQ(list[0], 100);
  EXPECT_EQ(list[1], 200);
  boxes.clear();
  view.OnRepackOneUp(qb::cmd::kLayoutRepackOneUps);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes.front(), "请只选择一个单模.");
  // Escape lets the choice go, and the selection with it.
  tool->OnKeyDown(&view, qb::kKeyEscape, 1, 0);
  EXPECT_TRUE(sel->IsEmpty());
  boxes.clear();
  drag(tool, b, b);
  view.OnRepackOneUp(qb::cmd::kLayoutRepackOneUps);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_NEAR(box(2).xmin, 10.0f, 0.01f) << "the left column starts at the left margin";
  EXPECT_NEAR(box(1).xmin, box(2).xmax, 0.01f) << "the right column lies against it";
  EXPECT_NEAR(box(1).ymin, first.ymin, 0.01f);
  // A one-up alone in its column follows none: no nest to take.
  view.OnRepackOneUp(qb::cmd::kLayoutSpecifyNest);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes.front(), "这个单模下面没有单模, 不能指定嵌套.");
  // Without its order, sheet and prices the layout is not estimated.
  boxes.clear();
  view.OnEstimateLayout();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes.front(), "这个拼版缺少纸张或成本参数, 不能估算.");
  // Delete one-ups takes the chosen one from the selection too.
  view.OnDeleteOneUps();
  zsize_tag gone{};
  EXPECT_FALSE(OneUpBox(z, view.GetZView(), 2, &gone));
  EXPECT_TRUE(OneUpBox(z, view.GetZView(), 1, &gone));
}

}  // namespace

