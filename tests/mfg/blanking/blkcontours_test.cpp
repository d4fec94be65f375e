// Blank holes and pusher edges built as contours from the design loops of
// the layout: offsets, rounding, narrow slots, the design contours and the
// loop counts of the two blank tests.
#include <cmath>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

class BlkContours : public BlkTest {
 protected:
  void SetUp() override {
    BlkTest::SetUp();
    // Two designs, the right one made first.
    rect(":L1:D1", 150, 0, 250, 50);
    rect(":L1:D2", 0, 0, 100, 50);
  }
  int arcs(zitemtree* s) {
    zitem* own = nullptr;
    gettreeitems(s, &own);
    int n = 0;
    for (const zitem* i = own; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE && asline(i)->geom.radius > 0.005f) ++n;
    return n;
  }
  int lines(zitemtree* s) {
    zitem* own = nullptr;
    gettreeitems(s, &own);
    return countlist(own);
  }
  zitemtree* freetree(const std::vector<std::vector<float>>& pts) {
    zitem* items = nullptr;
    for (size_t k = 0; k < pts.size(); ++k) {
      const auto& a = pts[k];
      const auto& b = pts[(k + 1) % pts.size()];
      appenditem(&items, line(0, a[0], a[1], b[0], b[1], 228));
    }
    zitemtree* t = nullptr;
    treeadditems(&doc, items, 0, &t);
    return t;
  }
};

TEST_F(BlkContours, BlankHolesFollowTheDesignsInReadingOrder) {
  CIBlkHoleParams holes;
  ASSERT_EQ(holes.ReadParams(&doc), 1);
  EXPECT_EQ(holes.GetRuleType(), 228);
  BeginUndo(&doc, &view);
  ASSERT_EQ(holes.RecalcAll(&doc, &view, &hints), 1);
  EndUndo(&doc, &view);
  EXPECT_TRUE(msgok());
  zitemtree* n1 = sec(":BLKLTOOL:LHOLE:N1");
  zitemtree* n2 = sec(":BLKLTOOL:LHOLE:N2");
  ASSERT_NE(n1, nullptr);
  ASSERT_NE(n2, nullptr);
  // The holes lie 0.5 outside their designs, the left design first.
  EXPECT_NEAR(n1->extent.xmin, -0.5f, 1e-3);
  EXPECT_NEAR(n1->extent.xmax, 100.5f, 1e-3);
  EXPECT_NEAR(n2->extent.xmin, 149.5f, 1e-3);
  zitem* own = nullptr;
  gettreeitems(n1, &own);
  for (const zitem* i = own; i != nullptr; i = i->next) EXPECT_EQ(asline(i)->typecode, 228);
  // Nothing in use adjusts the holes, so no working sections are left.
  EXPECT_EQ(sec(":BLKLTOOL:TMP"), nullptr);
  EXPECT_EQ(sec(":BLKFRAME:TMP"), nullptr);

  // Built again, the holes are replaced, not added to; undo brings back
  // the first set, then none.
  BeginUndo(&doc, &view);
  ASSERT_EQ(holes.RecalcAll(&doc, &view, &hints), 1);
  EndUndo(&doc, &view);
  EXPECT_EQ(names(sec(":BLKLTOOL:LHOLE")), (std::vector<std::string>{"N1", "N2"}));
  undosteps(&doc, false);
  EXPECT_EQ(names(sec(":BLKLTOOL:LHOLE")), (std::vector<std::string>{"N1", "N2"}));
  undosteps(&doc, false);
  EXPECT_EQ(sec(":BLKLTOOL:LHOLE:N1"), nullptr);

  // One contour rebuilt alone goes into its own section.
  BeginUndo(&doc, &view);
  ASSERT_EQ(holes.RecalcOne(&doc, &view, &hints, 2), 1);
  EndUndo(&doc, &view);
  ASSERT_NE(sec(":BLKLTOOL:LHOLE:N2"), nullptr);
  EXPECT_NEAR(sec(":BLKLTOOL:LHOLE:N2")->extent.xmax, 250.5f, 1e-3);
  EXPECT_EQ(sec(":BLKLTOOL:LHOLE:N1"), nullptr);

  EXPECT_EQ(holes.RecalcAll(nullptr, &view, &hints), 0);
  EXPECT_EQ(holes.RecalcAll(&doc, &view, nullptr), 0);
  EXPECT_EQ(holes.RecalcOne(&doc, nullptr, &hints, 1), 0);
}

TEST_F(BlkContours, NoLowerBoardMeansNoBlankHoles) {
  real("BLK.BLKTYP", 2);
  CIBlkHoleParams holes;
  holes.ReadParams(&doc);
  EXPECT_EQ(holes.noholes, 1);
  BeginUndo(&doc, &view);
  ASSERT_EQ(holes.RecalcAll(&doc, &view, &hints), 1);
  EndUndo(&doc, &view);
  ASSERT_NE(sec(":BLKLTOOL:LHOLE"), nullptr);
  EXPECT_EQ(entries(sec(":BLKLTOOL:LHOLE")), 0);
}

TEST_F(BlkContours, PusherEdgesLieInsideTheDesigns) {
  CIPushEdgeParams push;
  push.ReadParams(&doc);
  EXPECT_FLOAT_EQ(push.offset, -10);
  EXPECT_EQ(push.merge, 0);
  real("BLK.PUSH.MRG", 1);
  real("BLK.BLKTYP", 3);
  push.ReadParams(&doc);
  EXPECT_EQ(push.merge, 1);
  real("BLK.PUSH.MRG", 0);
  push.ReadParams(&doc);
  EXPECT_EQ(push.merge, 0);
  BeginUndo(&doc, &view);
  ASSERT_EQ(push.RecalcAll(&doc, &view, &hints), 1);
  EndUndo(&doc, &view);
  zitemtree* n1 = sec(":BLKPUSHER:PUSH:N1");
  ASSERT_NE(n1, nullptr);
  EXPECT_NEAR(n1->extent.xmin, 10, 1e-3);
  EXPECT_NEAR(n1->extent.ymax, 40, 1e-3);
  // The default outer radius is not in use; a positive one rounds the
  // pusher's corners.
  EXPECT_EQ(arcs(n1), 0);
  real("BLK.PUSH.OUTR", 5);
  push.ReadParams(&doc);
  BeginUndo(&doc, &view);
  ASSERT_EQ(push.RecalcAll(&doc, &view, &hints), 1);
  EndUndo(&doc, &view);
  EXPECT_EQ(arcs(sec(":BLKPUSHER:PUSH:N2")), 4);
  EXPECT_NEAR(sec(":BLKPUSHER:PUSH:N2")->extent.xmin, 160, 1e-3);
  char buf[kBlkPathSize];
  push.GetContourPath(buf, 0);
  EXPECT_STREQ(buf, "");
  CIBlkHoleParams holes;
  holes.GetContourPath(buf, 0);
  EXPECT_STREQ(buf, ":BLKLTOOL:COMBO");
  holes.GetContourPath(buf, 3);
  EXPECT_STREQ(buf, ":BLKLTOOL:LHOLE:N3");
}

// By loop the region is traced from where the contour runs inside the
// blank hole that holds the point, even when the point lies outside the
// contour itself.
TEST_F(BlkContours, ContourExtendedByTheLoopOfTheHoleAtThePoint) {
  rect(":BLKLTOOL:LHOLE:N1", 0, 0, 100, 50, 228);
  rect(":BLKLTOOL:LHOLE:N2", 200, 0, 300, 50, 228);
  auto pusher = [&](float x0, float x1) {
    zitem* items = nullptr;
    const float pts[5][2] = {{x0, 10}, {x1, 10}, {x1, 40}, {x0, 40}, {x0, 10}};
    for (int k = 0; k < 4; ++k) appenditem(&items, line(k + 1, pts[k][0], pts[k][1], pts[k + 1][0], pts[k + 1][1], 235));
    zitemtree* t = nullptr;
    treeadditems(&doc, items, 0, &t);
    return t;
  };
  struct c {
    float x0, x1;
    int byloop, result;
    float xmin, xmax, ymin, ymax;
  };
  zcoord_tag p{30, 25};
  for (const c& k : std::vector<c>{{60, 120, 1, 1, 60, 100, 10, 40},
                                    // About the point instead: the hole round the point, less the pusher.
                                    {60, 120, 0, 1, 0, 100, 0, 50},
                                    // A pusher clear of the hole gives no region and stays.
                                    {150, 180, 1, 0, 150, 180, 10, 40}}) {
    zitemtree* t = pusher(k.x0, k.x1);
    EXPECT_EQ(ExtendContourTo(&doc, &p, k.byloop, ":BLKLTOOL:LHOLE", 228, &t), k.result) << k.x0 << " " << k.byloop;
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t->extent.xmin, k.xmin, 1e-3) << k.x0 << " " << k.byloop;
    EXPECT_NEAR(t->extent.xmax, k.xmax, 1e-3) << k.x0 << " " << k.byloop;
    EXPECT_NEAR(t->extent.ymin, k.ymin, 1e-3) << k.x0 << " " << k.byloop;
    EXPECT_NEAR(t->extent.ymax, k.ymax, 1e-3) << k.x0 << " " << k.byloop;
    ideletetree_impl(&t);
  }
}

TEST_F(BlkContours, RoundingOnlyWhenAsked) {
  CIBlkHoleParams holes;
  holes.ReadParams(&doc);
  // An L: one concave corner.
  zitemtree* t = freetree({{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 40}, {0, 40}});
  EXPECT_EQ(holes.RoundInner(t, 0, 0), 1);
  EXPECT_EQ(arcs(t), 0);
  EXPECT_EQ(holes.RoundOuter(t, 0, 0), 1);
  EXPECT_EQ(arcs(t), 0);
  EXPECT_EQ(holes.RoundInner(t, 1, 0), 1);
  EXPECT_EQ(arcs(t), 1);
  EXPECT_NEAR(t->extent.xmax, 40, 1e-3);
  EXPECT_EQ(holes.RoundOuter(t, 1, 1), 1);
  EXPECT_EQ(arcs(t), 6);
  EXPECT_EQ(holes.RoundInner(nullptr, 1, 0), 0);
  ideletetree_impl(&t);

  // Smooth forces both on a stored contour, as one undoable change.
  rect(":BLKLTOOL:LHOLE:N1", 0, 0, 40, 40, 228);
  BeginUndo(&doc, &view);
  EXPECT_EQ(holes.Smooth(&doc, &view, &hints, 1, 1, 0, 1, 0), 1);
  EndUndo(&doc, &view);
  EXPECT_EQ(arcs(sec(":BLKLTOOL:LHOLE:N1")), 4);
  undosteps(&doc, false);
  EXPECT_EQ(arcs(sec(":BLKLTOOL:LHOLE:N1")), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(BlkContours, NarrowSlotsAreClosed) {
  // A 40 x 40 square with a slot 0.6 wide and 20 deep cut down from its top.
  const std::vector<std::vector<float>> slotted = {{0, 0},  {40, 0},    {40, 40},   {20.3f, 40},
                                                   {20.3f, 20}, {19.7f, 20}, {19.7f, 40}, {0, 40}};
  zitemtree* t = freetree(slotted);
  CloseNarrowSlots(0, t);
  EXPECT_EQ(lines(t), 8);
  CloseNarrowSlots(0.5f, t);
  // The slot is gone; the rounding the closing leaves at its mouth becomes
  // two straight lines meeting a little below the top.
  EXPECT_EQ(arcs(t), 0);
  EXPECT_EQ(lines(t), 7);
  zitem* own = nullptr;
  gettreeitems(t, &own);
  for (const zitem* i = own; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    if (std::fabs(g.startx - g.endx) > 1e-3f || g.startx < 1 || g.startx > 39) {
      EXPECT_TRUE(g.starty < 0.01f || g.starty > 39.5f) << g.startx << " " << g.starty;
      EXPECT_TRUE(g.endy < 0.01f || g.endy > 39.5f) << g.endx << " " << g.endy;
    }
  }
  EXPECT_NEAR(t->extent.xmax, 40, 1e-3);
  EXPECT_NEAR(t->extent.ymax, 40, 1e-3);
  ideletetree_impl(&t);
  // A slot wider than twice the width stays.
  t = freetree(slotted);
  CloseNarrowSlots(0.2f, t);
  EXPECT_GE(lines(t), 8);
  ideletetree_impl(&t);
  CloseNarrowSlots(0.5f, nullptr);

  // A concave corner: the rounding the closing gives a sharp one is taken
  // back; one rounded wider than the slot width keeps its arc.
  struct c {
    float radius;
    int arcs;
  };
  for (const c& k : std::vector<c>{{0, 0}, {0.8f, 1}, {2, 1}}) {
    zitemtree* l = freetree({{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 40}, {0, 40}});
    if (k.radius > 0) {
      CIBlkHoleParams holes;
      holes.innerradius = k.radius;
      holes.RoundInner(l, 1, 1);
    }
    CloseNarrowSlots(0.5f, l);
    EXPECT_EQ(arcs(l), k.arcs) << k.radius;
    EXPECT_NEAR(l->extent.xmax, 40, 1e-3);
    ideletetree_impl(&l);
  }
  EXPECT_TRUE(msgok());
}

TEST_F(BlkContours, DesignContoursAndBlankTests) {
  EXPECT_EQ(MakeDesignContours(&doc, nullptr, &hints), 0);
  ASSERT_EQ(MakeDesignContours(&doc, &view, &hints), 1);
  zitemtree* tt = sec(":BLKLTOOL:TT");
  ASSERT_NE(tt, nullptr);
  EXPECT_EQ(names(tt), (std::vector<std::string>{"N1", "N2"}));
  EXPECT_NEAR(sec(":BLKLTOOL:TT:N1")->extent.xmax, 100, 1e-3);
  EXPECT_NEAR(sec(":BLKLTOOL:TT:N2")->extent.xmin, 150, 1e-3);
  EXPECT_EQ(sec(":BLKFRAME:TMP"), nullptr);
  // Again: the old contours are replaced. A design drawn clockwise gets a
  // counter-clockwise contour like the others.
  zitemtree* d3 = make(":L1:D3");
  const float cw[5][2] = {{0, 100}, {0, 150}, {100, 150}, {100, 100}, {0, 100}};
  for (int k = 0; k < 4; ++k) additemnode(&doc, line(k + 1, cw[k][0], cw[k][1], cw[k + 1][0], cw[k + 1][1]), d3, nullptr);
  ASSERT_EQ(MakeDesignContours(&doc, &view, &hints), 1);
  EXPECT_EQ(entries(sec(":BLKLTOOL:TT")), 3);
  for (const char* p : {":BLKLTOOL:TT:N1", ":BLKLTOOL:TT:N3"}) {
    zitem* own = nullptr;
    gettreeitems(sec(p), &own);
    EXPECT_GT(calcchainarea(own), 0) << p;
  }
  zitemtree* d3gone = sec(":L1:D3");
  unlinktreenode(d3gone);
  ideletetree_impl(&d3gone);

  CIBlkHoleParams holes;
  EXPECT_EQ(holes.AreThereAnyK2KBlanks(nullptr), 0);
  EXPECT_EQ(holes.AreThereAnyK2KBlanks(&doc), 0);
  EXPECT_EQ(holes.AreThereDoubleKnifeBlanksConnectedByIncludedStrip(&doc), 0);
  // A strip rule taken over that joins the two designs makes them one loop.
  rect(":BLKLTOOL:BSTR:N1", 100, 20, 150, 30, 154);
  EXPECT_EQ(holes.AreThereDoubleKnifeBlanksConnectedByIncludedStrip(&doc), 1);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

class BlkAutoAdjust : public BlkTest {
 protected:
  void SetUp() override {
    BlkTest::SetUp();
    rect(":L1:D1", 0, 0, 100, 50);
  }
  void build(CIContourParams& p) {
    p.ReadParams(&doc);
    BeginUndo(&doc, &view);
    ASSERT_EQ(p.RecalcAll(&doc, &view, &hints), 1);
    EndUndo(&doc, &view);
    EXPECT_EQ(sec(":BLKLTOOL:TMP"), nullptr);
    EXPECT_EQ(sec(":BLKLTOOL:TT2"), nullptr);
    EXPECT_TRUE(msgok());
  }
};

TEST_F(BlkAutoAdjust, FreeSidesOfBlankHolesMoveOut) {
  real("BLK.LHOLE.ULSAV", 1);
  real("BLK.LHOLE.LSAV", 3);
  CIBlkHoleParams holes;
  build(holes);
  zitemtree* n1 = sec(":BLKLTOOL:LHOLE:N1");
  ASSERT_NE(n1, nullptr);
  // Only the vertical sides take the category: the design lies inside
  // the hole, so they move by the whole value beyond the hole's own offset.
  EXPECT_NEAR(n1->extent.xmin, -3.5f, 1e-2);
  EXPECT_NEAR(n1->extent.xmax, 103.5f, 1e-2);
  EXPECT_NEAR(n1->extent.ymin, -0.5f, 1e-2);
  EXPECT_NEAR(n1->extent.ymax, 50.5f, 1e-2);
}

TEST_F(BlkAutoAdjust, PusherValuesCountInwards) {
  real("BLK.PUSH.ULTAV", 1);
  real("BLK.PUSH.LTAV", 6);
  CIPushEdgeParams push;
  build(push);
  zitemtree* n1 = sec(":BLKPUSHER:PUSH:N1");
  ASSERT_NE(n1, nullptr);
  // The top, free above in the layout, lies 6 inside the design.
  EXPECT_NEAR(n1->extent.ymax, 44, 1e-2);
  EXPECT_NEAR(n1->extent.ymin, 10, 1e-2);
  EXPECT_NEAR(n1->extent.xmin, 10, 1e-2);
}

}  // namespace

namespace {

class BlkContourInput : public BlkTest {};

// Extreme settings and odd designs build what they can and never fail
// loudly; a design loop of a single circle is a contour of one item.
TEST_F(BlkContourInput, ExtremeSettingsAndOddDesigns) {
  rect(":L1:D1", 0, 0, 100, 50);
  zitemtree* d2 = make(":L1:D2");
  zlineitem* circle = newlinexy(230, 25, 230, 25);
  circle->geom.radius = 20;
  circle->geom.centrex = 210;
  circle->geom.centrey = 25;
  circle->geom.length = 2 * 3.14159265f * 20;
  circle->itemnum = 1;
  circle->typecode = 1;
  additemnode(&doc, circle, d2, nullptr);
  make(":BLKUTOOL");
  const char* vars[] = {"BLK.LHOLE.HOFF", "BLK.LHOLE.MSLOT", "BLK.LHOLE.INR", "BLK.LHOLE.OUTR",
                        "BLK.PUSH.HOFF",  "BLK.PUSH.MSLOT",  "BLK.PAIR.MAX",  "BLK.PAIR.BAR",
                        "BLK.PAIR.HOFF",  "BLK.BLKTYP",      "BLK.PAIR.MRG",  "BLK.LHOLE.ULSAV"};
  for (const float v : {-1.0f, 0.0f, 1e9f}) {
    for (const char* name : vars) real(name, v);
    CIBlkHoleParams holes;
    CIPushEdgeParams push;
    CIPushAirHParams air;
    for (CIContourParams* p : std::vector<CIContourParams*>{&holes, &push, &air}) {
      p->ReadParams(&doc);
      BeginUndo(&doc, &view);
      EXPECT_EQ(p->RecalcAll(&doc, &view, &hints), 1) << v;
      EndUndo(&doc, &view);
      EXPECT_TRUE(msgok()) << v;
      undosteps(&doc, false);
    }
    EXPECT_EQ(sec(":BLKLTOOL:TMP"), nullptr);
    EXPECT_EQ(MakeDesignContours(&doc, &view, &hints), 1);
  }
  clearmsg();
}

}  // namespace

namespace {

class BlkSharedEdge : public BlkTest {};

TEST_F(BlkSharedEdge, DesignContoursMarkNearLinesAsCreases) {
  rect(":L1:D1", 0, 0, 100, 50);
  // Two designs 2 apart: closer than the loop tolerance.
  rect(":L1:D2", 102, 0, 202, 50);
  ASSERT_EQ(MakeDesignContours(&doc, &view, &hints), 1);
  zitemtree* n1 = sec(":BLKLTOOL:TT:N1");
  ASSERT_NE(n1, nullptr);
  zitem* own = nullptr;
  gettreeitems(n1, &own);
  int creases = 0, cuts = 0;
  for (const zitem* i = own; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    if (asline(i)->typecode == 2) {
      ++creases;
      EXPECT_NEAR(g.startx, 100, 1e-3);
      EXPECT_NEAR(g.endx, 100, 1e-3);
    } else {
      ++cuts;
    }
  }
  EXPECT_EQ(creases, 1);
  EXPECT_EQ(cuts, 3);
  EXPECT_EQ(entries(sec(":BLKLTOOL:TT")), 2);
  EXPECT_EQ(sec(":BLKFRAME:TMP"), nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(BlkSharedEdge, BlankHolesMoveAtCreaseLines) {
  rect(":L1:D1", 0, 0, 100, 50);
  rect(":L1:D2", 102, 0, 202, 50);
  real("BLK.LHOLE.USCVAV", 1);
  CIBlkHoleParams holes;
  holes.ReadParams(&doc);
  BeginUndo(&doc, &view);
  ASSERT_EQ(holes.RecalcAll(&doc, &view, &hints), 1);
  EndUndo(&doc, &view);
  // The sides facing the other design move 3 in; the others stay.
  zitemtree* n1 = sec(":BLKLTOOL:LHOLE:N1");
  zitemtree* n2 = sec(":BLKLTOOL:LHOLE:N2");
  ASSERT_NE(n1, nullptr);
  ASSERT_NE(n2, nullptr);
  EXPECT_NEAR(n1->extent.xmax, 97.5f, 1e-2);
  EXPECT_NEAR(n1->extent.xmin, -0.5f, 1e-2);
  EXPECT_NEAR(n2->extent.xmin, 104.5f, 1e-2);
  EXPECT_NEAR(n2->extent.xmax, 202.5f, 1e-2);
  EXPECT_EQ(sec(":BLKLTOOL:TMP"), nullptr);
  EXPECT_TRUE(msgok());
}

// A crease line takes a crease category even when that is switched off: it
// is then left alone, not moved as a free side of its design.
TEST_F(BlkSharedEdge, CreaseLinesAreNoFreeSides) {
  rect(":L1:D1", 0, 0, 100, 50);
  rect(":L1:D2", 102, 0, 202, 50);
  real("BLK.LHOLE.UDSAV", 1);
  real("BLK.LHOLE.DSAV", 3);
  CIBlkHoleParams holes;
  holes.ReadParams(&doc);
  BeginUndo(&doc, &view);
  ASSERT_EQ(holes.RecalcAll(&doc, &view, &hints), 1);
  EndUndo(&doc, &view);
  zitemtree* n1 = sec(":BLKLTOOL:LHOLE:N1");
  zitemtree* n2 = sec(":BLKLTOOL:LHOLE:N2");
  ASSERT_NE(n1, nullptr);
  ASSERT_NE(n2, nullptr);
  EXPECT_NEAR(n1->extent.xmax, 100.5f, 1e-2);
  EXPECT_NEAR(n2->extent.xmin, 101.5f, 1e-2);
  EXPECT_TRUE(msgok());
}

}  // namespace
