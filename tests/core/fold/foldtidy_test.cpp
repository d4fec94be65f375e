#include <cmath>

#include "core/fold/conlines3d.h"
#include "core/fold/foldlines.h"
#include "core/fold/modelediting.h"
#include "core/fold/outlinetidy.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "foldfixture.h"

using foldtest::outline;
using foldtest::square;

namespace {

zitem* crease(float ax, float ay, float bx, float by, int16_t code = 2) {
  zlineitem* l = newlinexy(ax, ay, bx, by);
  l->typecode = code;
  return l;
}

std::vector<zfold*> working(zfolddesign* d) {
  std::vector<zfold*> out;
  for (zfold* f = d->workingfolds; f != nullptr; f = f->working) out.push_back(f);
  return out;
}

}  // namespace

class FoldTidyTest : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    folds_ = livefolds();
    // Two squares side by side sharing the edge x = 10.
    d_ = design({square(0, 0, 10), square(10, 0, 10)});
    a_ = d_->facelist;
    b_ = a_->next;
  }
  void TearDown() override {
    freedesignlist(&state()->designlist, 0);
    EXPECT_EQ(livefolds(), folds_);
    FoldDocTest::TearDown();
  }
  zfold* along(zfoldface* p, zfoldface* q, float ax, float ay, float bx, float by, int16_t code = 2) {
    zfold* f = fold(d_, p, q, ax, ay, bx, by, 3.14159265f);
    f->items = crease(ax, ay, bx, by, code);
    return f;
  }
  zfolddesign* d_ = nullptr;
  zfoldface* a_ = nullptr;
  zfoldface* b_ = nullptr;
  int32_t folds_ = 0;
};

TEST_F(FoldTidyTest, OrientingKeepsTheStoredDirection) {
  // The chain runs down, the record points up: the ends are exchanged.
  zfold* f = along(a_, b_, 10, 10, 10, 0);
  f->direction[0] = 0.0f;
  f->direction[1] = 1.0f;
  orientfold(f);
  EXPECT_FLOAT_EQ(f->start[1], 0.0f);
  EXPECT_FLOAT_EQ(f->end[1], 10.0f);
  EXPECT_FLOAT_EQ(f->direction[1], 1.0f);
  // A fresh record takes the chain's way.
  zfold* g = along(a_, b_, 10, 10, 10, 0);
  g->direction[0] = g->direction[1] = 0.0f;
  orientfold(g);
  EXPECT_FLOAT_EQ(g->start[1], 10.0f);
  EXPECT_FLOAT_EQ(g->direction[1], -1.0f);
  // Ends closer than 0.005 give no direction.
  zfold* h = along(a_, b_, 10, 5, 10, 5.002f);
  orientfold(h);
  EXPECT_FLOAT_EQ(h->direction[0], 0.0f);
  EXPECT_FLOAT_EQ(h->direction[1], 0.0f);
}

TEST_F(FoldTidyTest, DroppingFoldsKeepsTheOrderOfTheRest) {
  zfold* lone = along(a_, nullptr, 0, 0, 0, 10);        // one face, no sign: goes
  zfold* kept = along(a_, nullptr, 0, 10, 10, 10);      // one face, a sign: stays
  kept->cutangle = 0.001f;
  zfold* both = along(a_, b_, 10, 0, 10, 10);
  zfold* empty = along(a_, b_, 10, 0, 10, 5);
  idelitemlist_impl(&empty->items);
  dropunattachedfolds(d_);
  EXPECT_EQ(d_->foldlist, kept);  // the first record went: the head moved
  EXPECT_EQ(kept->masterlink, both);
  EXPECT_EQ(d_->nfolds, 3);
  (void)lone;
  dropemptyfolds(d_);
  EXPECT_EQ(both->masterlink, nullptr);
  EXPECT_EQ(d_->nfolds, 2);
  EXPECT_EQ(working(d_).size(), 2u);
}

TEST_F(FoldTidyTest, SharedFoldsAtAnAngleLeaveOneDriving) {
  struct Case {
    int16_t firstcode, secondcode;
    float secondlength;
    int leader;  // 0 the first fold, 1 the second
  };
  const Case cases[] = {
      {1, 2, 4.0f, 1},   // the one crease of a driving rule leads, though shorter
      {2, 2, 8.0f, 1},   // two of them: the longer
      {2, 2, 3.0f, 0},
  };
  for (const Case& c : cases) {
    freefoldlist(&d_->foldlist);
    linkfolds(d_);
    zfold* first = along(a_, b_, 10, 0, 10, 5, c.firstcode);
    // 30 degrees off the first.
    zfold* second = along(a_, b_, 10, 5, 10 + 0.5f * c.secondlength, 5 + 0.866f * c.secondlength, c.secondcode);
    zfold* other = along(a_, nullptr, 0, 0, 0, 10);  // a fold on another pair
    settlesharedfolds(doc_, d_);
    zfold* lead = c.leader == 0 ? first : second;
    zfold* back = c.leader == 0 ? second : first;
    EXPECT_EQ(lead->hidden, 0);
    EXPECT_EQ(back->hidden, 1);
    const std::vector<zfold*> w = working(d_);
    // The later folds of the set go to the end of the working list.
    EXPECT_EQ(w, (std::vector<zfold*>{first, other, second}));
  }
}

TEST_F(FoldTidyTest, SharedFoldsOnOneLineAreLeftToTheMerge) {
  zfold* first = along(a_, b_, 10, 0, 10, 4.9f);
  zfold* second = along(b_, a_, 10, 5, 10, 10);
  settlesharedfolds(doc_, d_);
  EXPECT_EQ(first->hidden, 0);
  EXPECT_EQ(second->hidden, 0);
  EXPECT_EQ(working(d_).front(), first);
  // A design of one fold is not looked at.
  freefoldlist(&d_->foldlist);
  linkfolds(d_);
  settlesharedfolds(doc_, d_);
  EXPECT_EQ(d_->workingfolds, nullptr);
}

TEST_F(FoldTidyTest, PanelFoldFindsAReplacedFaceAlongItsMiddle) {
  zfold* f = along(a_, b_, 10, 0, 10, 10);
  // The second face is replaced by a new face with the same outline.
  zfoldface* fresh = newfoldface();
  fresh->outlineitems = square(10, 0, 10);
  a_->next = fresh;
  freefoldface(b_);
  f->secondface = reinterpret_cast<zfoldface*>(0x10);  // stale: never read
  updatepanelfold(doc_, d_, f);
  EXPECT_EQ(f->firstface, a_);
  EXPECT_EQ(f->secondface, fresh);
  EXPECT_FLOAT_EQ(f->mid[1], 5.0f);
  // A fold no longer in the design is left alone.
  zfold* gone = newfold();
  updatepanelfold(doc_, d_, gone);
  EXPECT_EQ(gone->firstface, nullptr);
  freefold(gone);
}

TEST_F(FoldTidyTest, FoldRebuiltFromItsFacesTakesTheirEdge) {
  // The fold line stops short of the face corners; the outlines give the
  // whole shared edge.
  zfold* f = along(a_, b_, 10, 0.5f, 10, 9.5f);
  buildfoldline(doc_, d_, f);
  EXPECT_TRUE(msgok());
  ASSERT_NE(f->items, nullptr);
  zcoord_tag s{}, e{};
  chainends(f->items, &s, &e);
  EXPECT_NEAR(s.x, 10.0f, 1e-4f);
  EXPECT_NEAR(s.y, 0.5f, 1e-4f);
  EXPECT_NEAR(e.y, 9.5f, 1e-4f);
  EXPECT_NEAR(listlength(f->items), 9.0f, 1e-3f);
  EXPECT_EQ(f->sideface[0], a_);
  EXPECT_EQ(f->sideface[1], b_);
  EXPECT_EQ(f->bendedges, 0);
}

TEST_F(FoldTidyTest, FoldBesideANotchKeepsTheNotchAsASidePiece) {
  // The first face has a notch 1 deep along the shared edge; the second
  // has a vertex in the middle of it.
  idelitemlist_impl(&a_->outlineitems);
  a_->outlineitems = outline({{0, 0}, {10, 0}, {10, 4}, {9, 4}, {9, 6}, {10, 6}, {10, 10}, {0, 10}});
  idelitemlist_impl(&b_->outlineitems);
  b_->outlineitems = outline({{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 5}});
  zfold* f = along(a_, b_, 10, 0, 10, 10);
  buildfoldline(doc_, d_, f);
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(f->sideloops[0] != nullptr || f->sideloops[1] != nullptr);
  EXPECT_EQ(f->bendedges, 1);
  ASSERT_NE(f->items, nullptr);
  zcoord_tag s{}, e{};
  chainends(f->items, &s, &e);
  EXPECT_NEAR(s.y, 0.0f, 1e-4f);
  EXPECT_NEAR(e.y, 10.0f, 1e-4f);
}

TEST_F(FoldTidyTest, ThinFaceMarksItsDesignBad) {
  idelitemlist_impl(&b_->outlineitems);
  b_->outlineitems = outline({{10, 0}, {10.001f, 0}, {10.001f, 10}, {10, 10}});
  zfold* f = along(a_, b_, 10, 0, 10, 10);
  buildfoldline(doc_, d_, f);
  ASSERT_EQ(state()->nbaddesigns, 1);
  EXPECT_EQ(state()->baddesigns[0], d_);
  EXPECT_EQ(d_->badface, b_);
}

TEST_F(FoldTidyTest, ConlinesFollowTheirFaces) {
  z3dconlinerec* l = new z3dconlinerec;
  l->design = d_;
  l->face = b_;
  l->flatstart[0] = 1;
  l->flatstart[1] = 1;
  l->flatend[0] = 3;
  l->flatend[1] = 1;
  state()->conlines[1] = l;
  refreshconlinefacenumbers(doc_);
  EXPECT_EQ(l->facenumber, 2);
  // The faces are rebuilt in the same order: the number finds the new one.
  zfoldface* fresh = newfoldface();
  fresh->outlineitems = square(10, 0, 10);
  a_->next = fresh;
  freefoldface(b_);
  relinkconlinefaces(doc_);
  EXPECT_EQ(l->face, fresh);
  // Found again by where it lies: its middle is on the first face.
  refindconlinefaces(doc_, d_);
  EXPECT_EQ(l->face, a_);
  EXPECT_EQ(l->facenumber, 1);
  // A number past the list gives no face.
  l->facenumber = 7;
  relinkconlinefaces(doc_);
  EXPECT_EQ(l->face, nullptr);
  freeconlinelist(&state()->conlines[1]);
}

TEST_F(FoldTidyTest, TidyingBeforeTheFirstFoldRunsThrough) {
  along(a_, nullptr, 0, 0, 0, 10);  // on one face only: goes
  zfold* f = along(a_, b_, 10, 10, 10, 0);
  tidyfoldfaces(doc_, d_);
  EXPECT_TRUE(msgok());
  ASSERT_EQ(d_->foldlist, f);
  EXPECT_EQ(f->masterlink, nullptr);
  EXPECT_EQ(d_->nfolds, 1);
  ASSERT_NE(f->items, nullptr);
  EXPECT_NEAR(listlength(f->items), 10.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(f->direction[1]), 1.0f, 1e-4f);
}
