#include "core/fold/panelring.h"

#include <algorithm>
#include <cmath>

#include "core/fold/copypanels.h"
#include "core/fold/toolrecords.h"
#include "core/model/itemextent.h"
#include "foldfixture.h"

using foldtest::outline;
using foldtest::square;

// A tube laid flat: panels A, B, C, D side by side (D a little taller),
// joined by upright folds, and a flap E on C's top edge hinged along it.
class PanelRingTest : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    d_ = design({square(0, 0, 10), square(10, 0, 10), square(20, 0, 10),
                 outline({{30, 0}, {40, 0}, {40, 12}, {30, 12}}), outline({{20, 10}, {30, 10}, {30, 15}, {20, 15}})});
    d_->reals3[1] = 0.5f;
    for (zfoldface* f = d_->facelist; f != nullptr; f = f->next) faces_.push_back(f);
    for (int k = 0; k < 3; ++k) fold(d_, faces_[k], faces_[k + 1], 10.0f * (k + 1), 0, 10.0f * (k + 1), 10, 1.57f);
    tool_ = new zpaneltool{};
    state()->paneldata = tool_;
  }
  zpaneledge edge(zfoldface* f, float ax, float ay, float bx, float by) {
    zpaneledge e{};
    e.design = d_;
    e.face = f;
    e.start[0] = ax;
    e.start[1] = ay;
    e.end[0] = bx;
    e.end[1] = by;
    return e;
  }
  // The flap's hinge from (20, 10) to (20 + hinge, 10), and E copied onto
  // A's top edge run from (10, 10) to (0, 10).
  void copyflap(float hinge) {
    zfoldface* e = faces_[4];
    idelitemlist_impl(&e->outlineitems);
    e->outlineitems = outline({{20, 10}, {20 + hinge, 10}, {20 + hinge, 15}, {20, 15}});
    zfold* h = fold(d_, faces_[2], e, 20, 10, 20 + hinge, 10, 1.5f);
    zlineitem* crease = newlinexy(20, 10, 20 + hinge, 10);
    crease->typecode = 2;
    h->items = crease;
    zcopypanel* c = new zcopypanel{nullptr, nullptr, 0};
    c->design = d_;
    c->target = faces_[0];
    c->faces = {e};
    c->folds = {h};
    c->edge[0][0] = 10;
    c->edge[0][1] = 10;
    c->edge[1][0] = 0;
    c->edge[1][1] = 10;
    c->place[0] = 20 + hinge;
    c->place[1] = 10;
    c->cosine = -1.0f;
    c->position[0] = 10;
    c->position[1] = 10;
    state()->copypaneldata = c;
  }
  zfolddesign* d_ = nullptr;
  std::vector<zfoldface*> faces_;
  zpaneltool* tool_ = nullptr;
};

TEST_F(PanelRingTest, RingFoundRoundTheTube) {
  zpanelside ring[4];
  ASSERT_TRUE(panelring(doc_, edge(faces_[0], 0, 10, 10, 10), true, ring));
  EXPECT_EQ(tool_->nsides, 4);
  EXPECT_EQ(tool_->ring, 1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(ring[k].edge.face, faces_[static_cast<size_t>(k)]);
  // Each side's edge runs on along the top line.
  EXPECT_NEAR(ring[2].edge.start[0], 20, 1e-4f);
  EXPECT_NEAR(ring[2].edge.end[0], 30, 1e-4f);
  EXPECT_NEAR(ring[2].edge.start[1], 10, 1e-4f);
  // Run the other way, the panels come in the other order.
  ASSERT_TRUE(panelring(doc_, edge(faces_[0], 10, 10, 0, 10), true, ring));
  EXPECT_EQ(ring[1].edge.face, faces_[3]);
  EXPECT_EQ(ring[3].edge.face, faces_[1]);
}

TEST_F(PanelRingTest, TooFewPanelsNoRing) {
  zpanelside ring[4];
  // From C only D lies on past the edge's end and B, A before it: the walk
  // still finds three, but from the flap's edge nothing is reached.
  EXPECT_FALSE(panelring(doc_, edge(faces_[4], 20, 15, 30, 15), true, ring));
  EXPECT_EQ(tool_->ring, 0);
  EXPECT_EQ(tool_->nsides, 0);
  EXPECT_FALSE(panelring(doc_, edge(faces_[0], 0, 10, 0, 10), true, ring));  // an edge of no length
  EXPECT_FALSE(panelring(doc_, zpaneledge{}, true, ring));
}

TEST_F(PanelRingTest, CopyOntoAShorterRingEdgeNarrows) {
  // Source hinge 10.4 and target 10: narrowed by 0.4; a target longer
  // than the source, or shorter by 1.5 x caliper + 1.5 or more, leaves it.
  const struct {
    float hinge, width;
  } cases[] = {{10.4f, 10.0f}, {9.6f, 9.6f}, {12.5f, 12.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hinge);
    copyflap(c.hinge);
    ASSERT_EQ(copypanels(doc_), 1);
    clearmsg();
    zfoldface* copy = faces_[4];
    while (copy->next != nullptr) copy = copy->next;
    zsize_tag box{};
    itemlistextent(copy->outlineitems, &box);
    EXPECT_NEAR(box.xmax - box.xmin, c.width, 1e-3f);
    EXPECT_NEAR(box.xmax, 10.0f, 1e-3f);
    EXPECT_NEAR(box.ymin, 10.0f, 1e-3f);
    EXPECT_NEAR(box.ymax, 15.0f, 1e-3f);
    // The new hinge follows the copy's width.
    zfold* last = d_->foldlist;
    while (last->masterlink != nullptr) last = last->masterlink;
    EXPECT_NEAR(std::fabs(last->end[0] - last->start[0]), c.width, 1e-3f);
  }
}
