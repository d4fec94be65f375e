#include "core/fold/panelapply.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/fold/foldchanges.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/paneltoolpieces.h"
#include "core/fold/toolrecords.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/itemextent.h"
#include "foldfixture.h"

using foldtest::outline;
using foldtest::square;

namespace {

int countcreases(const zitem* list) {
  int n = 0;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && static_cast<const zlineitem*>(i)->typecode > 1) ++n;
  return n;
}

}  // namespace

// One square face 10 wide; panels go on its top edge, the material below.
class PanelApplyTest : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    faces_ = livefoldfaces();
    folds_ = livefolds();
    d_ = design({square(0, 0, 10)});
    base_ = d_->facelist;
    tool_ = new zpaneltool{};
    state()->paneldata = tool_;
  }
  // The top edge as side k of the tool, run from (ax, ay) to (bx, by).
  void side(int k, float ax, float ay, float bx, float by, int16_t material) {
    zpaneledge& e = tool_->sides[k].edge;
    e.design = d_;
    e.face = base_;
    e.start[0] = ax;
    e.start[1] = ay;
    e.end[0] = bx;
    e.end[1] = by;
    e.middle[0] = 0.5f * (ax + bx);
    e.middle[1] = 0.5f * (ay + by);
    e.side = material;
    refreshpaneledge(&e);
  }
  zfolddesign* d_ = nullptr;
  zfoldface* base_ = nullptr;
  zpaneltool* tool_ = nullptr;
  int32_t faces_ = 0, folds_ = 0;
};

TEST_F(PanelApplyTest, PanelOnAFreeEdgeBecomesAFaceAndAFold) {
  side(0, 0, 10, 10, 10, 2);
  tool_->nsides = 1;
  tool_->edgelength = 10;
  tool_->panellength = 5;
  tool_->checkedangle = 3.14159265f;
  tool_->fallbackangle = 3.14159265f;
  tool_->freeside = 1;
  d_->reals3[1] = 0.5f;
  ASSERT_EQ(applypaneltool(doc_), 1);
  // The refold reaches the board look, another service not built yet.
  EXPECT_TRUE(msgok() || msgis("NOTIMP"));
  clearmsg();
  countfoldsfaces(d_);
  ASSERT_EQ(d_->nfaces, 2);
  ASSERT_EQ(d_->nfolds, 1);
  zfoldface* panel = base_->next;
  ASSERT_NE(panel->outlineitems, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(panel->outlineitems)), 50.0f, 0.01f);
  zsize_tag box{};
  itemlistextent(panel->outlineitems, &box);
  EXPECT_NEAR(box.ymin, 10.0f, 0.01f);
  EXPECT_NEAR(box.ymax, 15.0f, 0.01f);
  zfold* f = d_->foldlist;
  EXPECT_EQ(f->firstface, base_);
  EXPECT_EQ(f->secondface, panel);
  // Nothing says how far it folds and the panel is free: it shows 179
  // degrees.
  EXPECT_NEAR(f->angle, 3.1241391f, 1e-5f);
  // The base keeps its area, and its top edge is the crease now.
  EXPECT_NEAR(std::fabs(calcchainarea(base_->outlineitems)), 100.0f, 0.01f);
  EXPECT_EQ(countcreases(base_->outlineitems), 1);
  EXPECT_EQ(tool_->panels[0].lists[0], nullptr);
  // The working faces and folds went back to their pools; the undo step's
  // copy of the design before the panel goes with the step.
  EXPECT_EQ(undorecords3d(doc_), 1);
  free3dundo(doc_);
  EXPECT_EQ(livefoldfaces() - faces_, 2);
  EXPECT_EQ(livefolds() - folds_, 1);
}

TEST_F(PanelApplyTest, PanelShorterThanTheBoardWidensTheFace) {
  // No crease can fold a panel thinner than the board: its four cuts join
  // the face it stands on.
  side(0, 0, 10, 10, 10, 2);
  tool_->nsides = 1;
  tool_->edgelength = 10;
  tool_->panellength = 0.3f;
  d_->reals3[1] = 0.5f;
  EXPECT_EQ(applypaneltool(doc_), 0);
  clearmsg();
  countfoldsfaces(d_);
  EXPECT_EQ(d_->nfaces, 1);
  EXPECT_EQ(d_->nfolds, 0);
  EXPECT_NEAR(std::fabs(calcchainarea(base_->outlineitems)), 103.0f, 0.01f);
  EXPECT_EQ(countcreases(base_->outlineitems), 0);
}

TEST_F(PanelApplyTest, BadRecordsChangeNothing) {
  EXPECT_EQ(applypaneltool(doc_), 0);  // no side
  side(0, 0, 10, 10, 10, 2);
  tool_->nsides = 1;
  tool_->edgelength = 10;
  tool_->panellength = 0;  // a panel of no length
  EXPECT_EQ(applypaneltool(doc_), 0);
  tool_->panellength = std::nanf("");
  EXPECT_EQ(applypaneltool(doc_), 0);
  countfoldsfaces(d_);
  EXPECT_EQ(d_->nfaces, 1);
  EXPECT_EQ(d_->nfolds, 0);
  state()->paneldata = nullptr;
  EXPECT_EQ(applypaneltool(doc_), 0);  // no record
  state()->paneldata = tool_;
  EXPECT_TRUE(msgok());
}

TEST_F(PanelApplyTest, TypedAngleGoesToEverySideOfTwo) {
  // Two panels on the top and bottom edges, each run with the material on
  // its second side.
  side(0, 0, 10, 10, 10, 2);
  side(1, 10, 0, 0, 0, 2);
  tool_->nsides = 2;
  tool_->npanels = 2;
  tool_->prepared = 1;
  tool_->panels[0].lists[0] = panelrectangle(10, 4, 0, 0.5f);
  tool_->panels[1].lists[0] = panelrectangle(10, 4, 0, 0.5f);
  tool_->sidemode = 2;  // neither mirrored nor turned
  tool_->typedangle = 1.5f;
  d_->reals3[1] = 0.5f;
  ASSERT_EQ(applypaneltool(doc_), 2);
  clearmsg();
  countfoldsfaces(d_);
  EXPECT_EQ(d_->nfaces, 3);
  ASSERT_EQ(d_->nfolds, 2);
  for (zfold* f = d_->foldlist; f != nullptr; f = f->masterlink) EXPECT_NEAR(f->angle, 1.5f, 1e-6f);
  free3dundo(doc_);
  EXPECT_EQ(livefoldfaces() - faces_, 3);
  EXPECT_EQ(livefolds() - folds_, 2);
  zsize_tag box{};
  itemlistextent(base_->next->next->outlineitems, &box);
  EXPECT_NEAR(box.ymin, -4.0f, 0.01f);
  EXPECT_NEAR(box.ymax, 0.0f, 0.01f);
  EXPECT_EQ(countcreases(base_->outlineitems), 2);
  EXPECT_EQ(tool_->typedangle, 0.0f);
}

TEST_F(PanelApplyTest, WidthsBalanceByTheDifference) {
  side(0, 0, 10, 10, 10, 2);
  side(1, 10, 0, 2, 0, 2);  // 8 long: the second is shorter, panel 3 narrows
  EXPECT_EQ(balancepanelwidths(doc_), 3);  // it does not exist
  tool_->panels[3].lists[0] = panelrectangle(10, 4, 0, 0.5f);
  EXPECT_EQ(balancepanelwidths(doc_), 0);
  zsize_tag box{};
  itemlistextent(tool_->panels[3].lists[0], &box);
  EXPECT_NEAR(box.xmin, -4.0f, 1e-4f);
  EXPECT_NEAR(box.xmax, 4.0f, 1e-4f);
  // The first shorter: panel 1.
  side(0, 0, 10, 6, 10, 2);
  EXPECT_EQ(balancepanelwidths(doc_), 1);
  tool_->panels[1].lists[0] = panelrectangle(6, 4, 0, 0.5f);
  EXPECT_EQ(balancepanelwidths(doc_), 0);
  itemlistextent(tool_->panels[1].lists[0], &box);
  EXPECT_NEAR(box.xmax - box.xmin, 4.0f, 1e-4f);
  side(0, 0, 10, 8, 10, 2);
  EXPECT_EQ(balancepanelwidths(doc_), 0);
}

TEST_F(PanelApplyTest, ToolPiecesTakeTheEdgeSlotsFromTheFirstPieceOn) {
  // Pieces left to right by centre, from where the first piece stands; slots
  // past the last piece stay empty, each piece is centred. Two pieces make
  // the two banks; one a single side.
  struct Case {
    std::vector<float> centres;
    std::vector<int> slots;  // the piece in each slot, -1 none
    int nsides, ring;
  };
  const Case cases[] = {
      {{5, -20, 30}, {0, 2, -1, 1}, 4, 1},
      {{30, 5, -20}, {0, -1, 2, 1}, 4, 1},
      {{5, 30, -20, 10}, {0, 3, 1, 2}, 4, 1},
      {{-30, -10, 10, 30}, {0, 1, 2, 3}, 4, 1},
      {{3, 3, 3}, {0, 1, 2, -1}, 4, 1},
      {{-10, 40}, {0, 1, -1, -1}, 1, 0},
      {{7}, {0, -1, -1, -1}, 1, 0},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.centres.size());
    zitem* made[4] = {};
    for (int k = 0; k < n; ++k) {
      tool_->panels[k].lists[0] = panelrectangle(4, 2, 0, 0.5f);
      const ztransform_tag t{c.centres[k], 0, 1, 0, 0, 1};
      itransitemlist_impl(&t, tool_->panels[k].lists[0]);
      made[k] = tool_->panels[k].lists[0];
    }
    tool_->npanels = static_cast<int16_t>(n);
    tool_->nsides = 1;
    tool_->ring = 0;
    arrangetoolpieces(doc_);
    EXPECT_EQ(tool_->nsides, c.nsides) << n;
    EXPECT_EQ(tool_->ring, c.ring) << n;
    EXPECT_EQ(tool_->prepared, 1);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(tool_->panels[k].lists[0], c.slots[k] < 0 ? nullptr : made[c.slots[k]]) << n << " slot " << k;
      if (tool_->panels[k].lists[0] == nullptr) continue;
      zsize_tag box{};
      itemlistextent(tool_->panels[k].lists[0], &box);
      EXPECT_NEAR(box.xmin + box.xmax, 0.0f, 1e-4f);
    }
    for (zpanelnew& p : tool_->panels)
      for (zitem*& l : p.lists) idelitemlist_impl(&l);
  }
}

TEST_F(PanelApplyTest, FlatPanelsMeasurePi) {
  // Each panel runs flat from its edge to the edge two on.
  side(0, 0, 10, 10, 10, 2);
  side(2, 10, 20, 0, 20, 2);
  side(1, 0, 10, 10, 10, 2);
  side(3, 10, 20, 0, 20, 2);
  for (zpanelside& s : tool_->sides) s.edge.normal[2] = 1.0f;
  float p[3];
  ASSERT_TRUE(panelpoint(doc_, 0, 0, 0, p));
  EXPECT_NEAR(p[0], 5.0f, 1e-4f);
  EXPECT_NEAR(p[1], 10.0f, 1e-4f);
  EXPECT_NEAR(panelfoldangle(doc_, 0), 3.14159265f, 1e-4f);
  EXPECT_NEAR(panelfoldangle(doc_, 1), 3.14159265f - 0.01745329f, 1e-4f);
  EXPECT_FALSE(panelpoint(doc_, 4, 0, 0, p));
  // A paired edge at the panel's offset takes side 2's angle.
  tool_->offset = 10;
  tool_->sides[0].paired = 3;
  matchpanelangle(doc_, &tool_->sides[0]);
  EXPECT_NEAR(tool_->sides[2].angle, 3.14159265f, 1e-4f);
  tool_->sides[2].angle = 0;
  tool_->offset = 20;
  matchpanelangle(doc_, &tool_->sides[0]);
  EXPECT_EQ(tool_->sides[2].angle, 0.0f);
}

TEST_F(PanelApplyTest, MateUndoNotesEveryGluedDesignOnce) {
  // d_ glued to a second design; a third stands alone.
  zfolddesign* other = design({square(20, 0, 10)});
  zfolddesign* alone = design({square(40, 0, 10)});
  zfoldmate* a = newfoldmate();
  zfoldmate* b = newfoldmate();
  zfoldmate* c = newfoldmate();
  a->design = d_;
  b->design = other;
  c->design = alone;
  a->partner = b;
  b->partner = a;
  a->engaged = b->engaged = 1;
  d_->mates = a;
  other->mates = b;
  alone->mates = c;
  z3dchange* undo = newchange();
  recordmateundo(doc_, undo, a, nullptr, 7);
  recordmateundo(doc_, undo, b, nullptr, 3);
  int designs = 0;
  for (const z3dchangedesign* e = undo->designs; e != nullptr; e = e->next) {
    EXPECT_NE(e->design, alone);
    ++designs;
  }
  EXPECT_EQ(designs, 2);
  // Both calls' own entries, and each glued design's mate once.
  int mates = 0;
  bool seven = false;
  for (const z3dmatechange* m = undo->mates; m != nullptr; m = m->next) {
    ++mates;
    seven = seven || (m->mate == a && m->kind == 7);
  }
  EXPECT_EQ(mates, 4);
  EXPECT_TRUE(seven);
  EXPECT_EQ(undo->mates->mate, b);
  EXPECT_EQ(undo->mates->kind, 3);
  recordmateundo(doc_, nullptr, a, b, 1);
  freechange(&undo);
}

TEST_F(PanelApplyTest, PanelOfTwoPartsFoldsBetweenThem) {
  // A prepared panel 6 long with a crease across its middle: two faces,
  // the hinge to the base and the middle fold between the two.
  side(0, 0, 10, 10, 10, 2);
  tool_->nsides = 1;
  tool_->npanels = 1;
  tool_->prepared = 1;
  tool_->mirror = 1;  // mirrored in y, then the panel is placed across
  tool_->checkedangle = 2.0f;
  zitem* items = outline({{-5, 0}, {5, 0}, {5, -3}, {5, -6}, {-5, -6}, {-5, -3}});
  static_cast<zlineitem*>(items)->typecode = 2;
  zlineitem* middle = newlinexy(5, -3, -5, -3);
  middle->typecode = 2;
  zitem* last = items;
  while (last->next != nullptr) last = last->next;
  last->next = middle;
  tool_->panels[0].lists[0] = items;
  d_->reals3[1] = 0.5f;
  ASSERT_EQ(applypaneltool(doc_), 2);
  clearmsg();
  countfoldsfaces(d_);
  ASSERT_EQ(d_->nfaces, 3);
  ASSERT_EQ(d_->nfolds, 2);
  zfoldface* near = base_->next;
  zfoldface* far = near->next;
  zsize_tag a{}, b{};
  itemlistextent(near->outlineitems, &a);
  itemlistextent(far->outlineitems, &b);
  if (a.ymin > b.ymin) std::swap(near, far);
  itemlistextent(near->outlineitems, &a);
  itemlistextent(far->outlineitems, &b);
  EXPECT_NEAR(a.ymin, 10.0f, 0.01f);
  EXPECT_NEAR(a.ymax, 13.0f, 0.01f);
  EXPECT_NEAR(b.ymax, 16.0f, 0.01f);
  // Every fold joins two faces of the design; the hinge the base.
  for (zfold* f = d_->foldlist; f != nullptr; f = f->masterlink) {
    const bool hinge = f->firstface == base_ || f->secondface == base_;
    const bool mid = (f->firstface == near && f->secondface == far) || (f->firstface == far && f->secondface == near);
    EXPECT_TRUE(hinge || mid);
    if (hinge) { EXPECT_NEAR(f->angle, 2.0f, 1e-6f); }
  }
  // The panel's outline reaches the base with its hinge crease only: the
  // base keeps its own area, its top edge the crease, and does not spread
  // over the panel.
  EXPECT_NEAR(std::fabs(calcchainarea(base_->outlineitems)), 100.0f, 0.01f);
  EXPECT_EQ(countcreases(base_->outlineitems), 1);
  free3dundo(doc_);
  EXPECT_EQ(livefoldfaces() - faces_, 3);
  EXPECT_EQ(livefolds() - folds_, 2);
}
