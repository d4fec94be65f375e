// Grid queries, support bars, non-stop swords and photocells, each driven
// as a placing tool drives them: read, drag lines, create, undo.
#include <cmath>
#include <string>
#include <vector>

#include "core/geom/transform.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/undo.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

class BlkFrameParts : public BlkTest {
 protected:
  void SetUp() override {
    BlkTest::SetUp();
    rect(":L1:D1", 0, 0, 100, 50);
    rect(":SHEET:EDGE", -20, -20, 120, 80, 2);
    BeginUndo(&doc, &view);
    RebuildFrame(&doc, &view, &hints);
    EndUndo(&doc, &view);
  }
};

TEST_F(BlkFrameParts, GridNeedsAFrame) {
  CIBlkGridParams grid;
  ASSERT_EQ(grid.ReadParams(&doc), 1);
  EXPECT_EQ(grid.ParamsOK(), 1);
  EXPECT_EQ(grid.IsPtInsideFrame({100, 50}), 1);
  EXPECT_EQ(grid.IsPtInsideFrame({100.01f, 50}), 0);
  zcoord_tag hit{};
  // From inside the opening the nearest frame rule sideways is a side piece.
  ASSERT_EQ(grid.GetClosestPtOnFrameAtAng(&doc, {10, 25}, 0, hit), 1);
  EXPECT_NEAR(hit.x, 0, 1e-3);

  BlkTest::TearDown();
  BlkTest::SetUp();
  CIBlkGridParams none;
  EXPECT_EQ(none.ReadParams(&doc), 1);
  EXPECT_EQ(none.ParamsOK(), 0);
  EXPECT_EQ(none.ReadParams(nullptr), 0);
}

TEST_F(BlkFrameParts, SupportBarsSpanTheInnerFrame) {
  CIBlkSBarParams bar;
  ASSERT_EQ(bar.ReadParams(&doc), 1);
  EXPECT_FLOAT_EQ(bar.width, 4);
  zitem* items = nullptr;
  int valid = 0;
  ASSERT_EQ(bar.GetDragLines(&doc, {30, 10}, 0, &items, valid), 1);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(countlist(items), 5);
  idelitemlist_impl(&items);

  // Short of the bottom by more than 1 is invalid, by 0.5 valid.
  for (const auto& [shortby, want] : std::vector<std::pair<float, int>>{{1.5f, 0}, {0.5f, 1}}) {
    zitem* l = line(0, 60, shortby, 60, 50);
    EXPECT_EQ(bar.IsValid(&doc, l), want) << shortby;
    idelitemlist_impl(&l);
  }

  unsigned int num = 9;
  BeginUndo(&doc, &view);
  ASSERT_EQ(bar.Create(&doc, &view, &hints, {30, 10}, num), 1);
  EndUndo(&doc, &view);
  EXPECT_EQ(num, 1u);
  ASSERT_NE(sec(":BLKFRAME:SBAR:SBAR1"), nullptr);
  EXPECT_EQ(sec(":BLKFRAME:SBAR:SBAR1")->header->classcode, 1000);
  // A second bar on the first one crosses it.
  ASSERT_EQ(bar.GetDragLines(&doc, {30, 10}, 0, &items, valid), 1);
  EXPECT_EQ(valid, 0);
  idelitemlist_impl(&items);
  undosteps(&doc, false);
  // The bar goes; the section made for it stays, empty.
  EXPECT_EQ(sec(":BLKFRAME:SBAR:SBAR1"), nullptr);
  EXPECT_EQ(entries(sec(":BLKFRAME:SBAR")), 0);

  const zcoord_tag p = bar.PosPt({-50, 500}, 0, {});
  EXPECT_FLOAT_EQ(p.x, 0);
  EXPECT_FLOAT_EQ(p.y, 50);
  const zcoord_tag m = bar.PosPt({-50, 500}, 1, {-100, 50});
  EXPECT_FLOAT_EQ(m.x, -50);  // the other point is not clamped
  EXPECT_FLOAT_EQ(bar.RefPt().x, 50);
  unsigned int n = 5;
  EXPECT_EQ(bar.Create(&doc, &view, nullptr, {30, 10}, n), 0);
  EXPECT_EQ(n, 0u);
}

TEST_F(BlkFrameParts, SwordCombWidths) {
  real("BLK.NSS.TYPE", 3);
  real("BLK.NSS.CTWID", 30);
  real("BLK.NSS.CNPRNG", 3);
  CIBlkNSSParams sword;
  ASSERT_EQ(sword.ReadParams(&doc), 1);
  EXPECT_EQ(sword.prongs, 3u);
  ztransform_tag t;
  sword.GetTrans({50, 0}, 0, t);
  zitem* items = sword.BuildComponent(&doc, t);
  ASSERT_NE(items, nullptr);
  // Base, then per prong: up, chamfer, top, chamfer, down, gap.
  std::vector<const zlineitem*> lines;
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) lines.push_back(asline(i));
  ASSERT_EQ(lines.size(), 1u + 3 * 6 - 1);
  EXPECT_FLOAT_EQ(lines[1]->geom.startx, 65);  // first prong's right edge at x + 15
  EXPECT_NEAR(lines[1]->geom.startx - lines[5]->geom.startx, 6, 1e-4);  // prong
  EXPECT_NEAR(lines[6]->geom.startx - lines[6]->geom.endx, 6, 1e-4);    // gap
  for (const zlineitem* l : lines) EXPECT_EQ(l->typecode, 240);
  idelitemlist_impl(&items);

  unsigned int num = 0;
  zcoord_tag pos{50, 0};
  BeginUndo(&doc, &view);
  EXPECT_EQ(sword.Create(&doc, &view, &hints, pos, num), 1);
  EndUndo(&doc, &view);
  EXPECT_NE(sec(":BLKFRAME:NSS:S1"), nullptr);
  EXPECT_EQ(sword.Create(&doc, &view, &hints, pos, num), 0);  // crosses the first
  EXPECT_FLOAT_EQ(sword.PosPt_Offset({70, 3}, 5, {50, 0}).x, 65);

  real("BLK.NSS.CNPRNG", 0);
  CIBlkNSSParams none;
  ASSERT_EQ(none.ReadParams(&doc), 1);
  EXPECT_EQ(none.ParamsOK(), 0);
  EXPECT_EQ(none.BuildComponent(&doc, t), nullptr);
}

TEST_F(BlkFrameParts, PhotocellHeights) {
  CIPCellParams cell;
  ASSERT_EQ(cell.ReadParams(&doc), 1);
  EXPECT_FLOAT_EQ(cell.PosPt(20).y, 0 + 70);
  cell.lowest = -1;
  EXPECT_FLOAT_EQ(cell.PosPt(20).y, 20);
  EXPECT_FLOAT_EQ(cell.PosPt(1000).y, 455);
  unsigned int num = 0;
  BeginUndo(&doc, &view);
  ASSERT_EQ(cell.Create(&doc, &view, &hints, cell.PosPt(100), num), 1);
  EndUndo(&doc, &view);
  ASSERT_NE(sec(":BLKFRAME:PCELL:PC1"), nullptr);
  // The head: the outer arc turns back into the beam to the start of its
  // centre line; the inner one bulges out by the sagitta of its radius.
  {
    ztransform_tag at = identitytrans;
    at.ty = 100;
    zitem* beam = cell.BuildComponent(&doc, at);
    std::vector<const zlineitem*> arcs;
    const zlineitem* centre = nullptr;
    for (const zitem* i = beam; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      const zlineitem* l = static_cast<const zlineitem*>(i);
      if (l->geom.radius > 0.005f) arcs.push_back(l);
      else if (std::fabs(l->geom.starty - 100) < 1e-3f && std::fabs(l->geom.endy - 100) < 1e-3f) centre = l;
    }
    ASSERT_EQ(arcs.size(), 2u);
    ASSERT_NE(centre, nullptr);
    const float w = cell.width;
    EXPECT_NEAR(arcs[0]->geom.radius, (w + 0.005f) / 2, 1e-3f);
    EXPECT_LT(arcs[0]->geom.sweep, 0);
    zsize_tag e{};
    iitemextent_impl(arcs[0], &e);
    // Within the small offset of its centre that the radius's slack gives.
    EXPECT_NEAR(e.xmin, centre->geom.startx, 0.2f);
    EXPECT_NEAR(arcs[1]->geom.radius, w / 2 + 0.005f, 1e-3f);
    iitemextent_impl(arcs[1], &e);
    const float r = w / 2 + 0.005f;
    EXPECT_NEAR(e.xmax - e.xmin, r - std::sqrt(r * r - w * w / 16), 0.01f);
    idelitemlist_impl(&beam);
  }
  EXPECT_EQ(cell.IsValid3(&doc, cell.PosPt(100), 0), 0);  // on the first one
  EXPECT_EQ(cell.IsValid3(&doc, cell.PosPt(300), 0), 1);
  CIPCellParams nolayout;
  EXPECT_EQ(nolayout.ReadParams(nullptr), 0);
  EXPECT_EQ(nolayout.ParamsOK(), 0);
}

}  // namespace
