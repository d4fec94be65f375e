// Where a tear ends, and the base face shared across a tear group's pieces.
#include "core/fold/tearends.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/tearbase.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

using foldtest::outline;
using foldtest::square;

class TearEnds : public FoldDocTest {};

TEST_F(TearEnds, OneFaceWithOneMarkTearsThroughTheCentre) {
  zitem* o = outline({{0, 0}, {100, 0}, {100, 50}, {60, 50}, {40, 50}, {0, 50}});
  asline(o->next->next->next)->typecode = 105;  // (60, 50) to (40, 50)
  zfolddesign* d = design({o});
  zcoord_tag start{50, 45}, end{};
  int flag = 0;
  EXPECT_EQ(findtearend(doc_, d, 0, nullptr, &start, &end, &flag), d->facelist);
  EXPECT_EQ(flag, 1);
  EXPECT_NEAR(end.x, 50.0f, 1e-3f);
  EXPECT_NEAR(end.y, 50.0f, 1e-3f);  // the mark, nearer the click
  EXPECT_NEAR(start.y, 0.0f, 1e-3f);  // the far crossing through the centre
}

TEST_F(TearEnds, ClickInASliverEndsFarOnThePanel) {
  zfolddesign* d = design({square(0, 0, 100), outline({{0, 100}, {100, 100}, {100, 100.8f}, {0, 100.8f}})});
  EXPECT_EQ(lastsliverface(d), d->facelist->next);
  EXPECT_FALSE(issliver(d->facelist));
  zcoord_tag start{50, 100.4f}, end{};
  int flag = 0;
  zfoldface* f = findtearend(doc_, d, 0, nullptr, &start, &end, &flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(f, d->facelist);
  EXPECT_NEAR(end.y, 0.0f, 1e-3f);
  EXPECT_NEAR(start.y, 100.4f, 1e-3f);
}

TEST_F(TearEnds, GeneralCaseCrossesTowardsTheFarthestFace) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10), square(20, 0, 10)});
  zcoord_tag start{2, 5}, end{};
  zfoldface* f = findtearend(doc_, d, 0, d->facelist, &start, &end, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(end.x, 30.0f, 1e-3f);
  EXPECT_EQ(f, d->facelist->next->next);
  // Helpers: the extremes along a direction and the far ray crossing.
  zcoord_tag lo{}, hi{};
  EXPECT_NEAR(extremesalong(d->facelist->outlineitems, {1, 0}, &lo, &hi), 10.0f, 1e-5f);
  zcoord_tag far{};
  farthestraycrossing(d->facelist->outlineitems, {0, 5}, {5, 5}, &far);
  EXPECT_NEAR(far.x, 10.0f, 1e-4f);
  farthestraycrossing(d->facelist->outlineitems, {5, 5}, {5, 5}, &far);
  EXPECT_NEAR(far.x, 5.0f, 1e-4f);  // no direction: the point itself
}

// The design's section takes the extent of its faces: a face section's
// extent where the face has one, its outline's where not.
TEST_F(TearEnds, TheDesignExtentIsWrittenBack) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  zitemtree* section = newtreenode();
  zitemtree* face = newtreenode();
  face->extent = {9.0f, 25.0f, -2.0f, 10.0f};
  d->facesection = section;
  d->facelist->next->facesection = face;
  zcoord_tag start{2, 5}, end{};
  findtearend(doc_, d, 0, d->facelist, &start, &end, nullptr);
  EXPECT_FLOAT_EQ(section->extent.xmin, 0.0f);
  EXPECT_FLOAT_EQ(section->extent.xmax, 25.0f);
  EXPECT_FLOAT_EQ(section->extent.ymin, -2.0f);
  EXPECT_FLOAT_EQ(section->extent.ymax, 10.0f);
  d->facesection = nullptr;
  d->facelist->next->facesection = nullptr;
  ideletetree_impl(&face);
  ideletetree_impl(&section);
}

TEST_F(TearEnds, TheFirstTearStartsOnTheLastSliver) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10), outline({{20, 0}, {20.8f, 0}, {20.8f, 10}, {20, 10}})});
  zcoord_tag end{};
  zfoldface* f = initialtearend(doc_, d, 0, &end);
  EXPECT_EQ(f, d->facelist);  // the far end from the strip
  EXPECT_NEAR(end.x, 0.0f, 1e-3f);
}

TEST_F(TearEnds, FoldSignsFollowTheChangedDesign) {
  zfolddesign* a = design({square(0, 0, 10), square(10, 0, 10)});
  zfolddesign* b = design({square(0, 0, 10), square(10, 0, 10)});
  zfold* fa = fold(a, a->facelist, a->facelist->next, 10, 0, 10, 10, 1.0f);
  fa->items = newlinexy(10, 0, 10, 10);
  fa->refpoint[0] = 10;
  fa->refpoint[1] = 5;
  zfold* fb = fold(b, b->facelist, b->facelist->next, 10, 10, 10, 0, 1.0f);
  fb->items = newlinexy(10, 10, 10, 0);
  fb->refpoint[0] = 10;
  fb->refpoint[1] = 5;
  EXPECT_EQ(matchingfold(fb, a), fa);
  fb->angle2 = 0.005f;
  alignfoldsigns(a, b);
  EXPECT_FLOAT_EQ(fb->angle2, 0.005f);  // too small to have a sense
  fb->angle2 = 0.5f;
  alignfoldsigns(a, b);
  EXPECT_FLOAT_EQ(fb->angle2, -0.5f);
  // Two folds under the point: the one of the nearer length wins.
  zfold* longer = fold(a, a->facelist, a->facelist->next, 10, -20, 10, 30, 1.0f);
  longer->items = newlinexy(10, -20, 10, 30);
  EXPECT_EQ(matchingfold(fb, a), fa);
}

TEST_F(TearEnds, PiecesTakeTheFaceUnderTheNewBase) {
  zfolddesign* whole = design({square(0, 0, 10), square(10, 0, 10)});
  whole->teargroup = 1;
  zfolddesign* under = design({square(0, 0, 10), square(10, 0, 10)});
  under->teargroup = 1;
  under->tearpart = 1;
  zfolddesign* away = design({square(50, 0, 10), square(60, 0, 10)});
  away->teargroup = 1;
  away->tearpart = 2;
  propagatebaseface(doc_, whole, whole->facelist);
  EXPECT_EQ(under->basefacep, under->facelist);
  EXPECT_EQ(under->baseface, 1);
  // Nothing lies under it: the far end of the piece's own outline.
  EXPECT_EQ(away->basefacep, away->facelist);
  propagatebaseface(doc_, whole, nullptr);
  EXPECT_EQ(under->basefacep, nullptr);
}

TEST_F(TearEnds, SelectionHoldsADesignOnce) {
  zfolddesign* d = design({square(0, 0, 10)});
  zselnode3d* list = nullptr;
  int part = 0;
  selectdesign(d, &list, nullptr);
  selectdesign(d, &list, &part);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);
  EXPECT_EQ(list->second, &part);
  selectdesign(nullptr, &list, nullptr);
  EXPECT_EQ(list->next, nullptr);
  freesellist(&list);
}

TEST_F(TearEnds, AnAnimatedTearEndsOnTheFacesItMoves) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10), square(20, 0, 10), square(30, 0, 10)});
  zfoldface* f0 = d->facelist;
  zfoldface* f1 = f0->next;
  zfoldface* f2 = f1->next;
  zfoldface* f3 = f2->next;
  zfold* k01 = fold(d, f0, f1, 10, 0, 10, 10, 3.14159265f);
  zfold* k12 = fold(d, f1, f2, 20, 0, 20, 10, 3.14159265f);
  zfold* k23 = fold(d, f2, f3, 30, 0, 30, 10, 3.14159265f);
  zfolddesign* other = design({square(100, 0, 10), square(110, 0, 10)});
  zfold* ko = fold(other, other->facelist, other->facelist->next, 110, 0, 110, 10, 3.14159265f);
  // Frame 2 moves nothing of the design; its tear begins at frame 3. Frame 5
  // turns the other design, so the scan stops there and frame 6 is not
  // looked at.
  z3danimation* a = newanimation(doc_, 0);
  a->framecount = 1;
  z3dchange** tail = &a->ahead;
  auto frame = [&]() {
    z3dchange* r = newchange();
    *tail = r;
    tail = &r->next;
    ++a->framecount;
    return r;
  };
  frame();
  addfoldchange(frame(), d, k01, 1.0f, 0, 0);
  addfoldchange(frame(), d, k12, 1.0f, 0, 0);
  addfoldchange(frame(), other, ko, 1.0f, 0, 0);
  addfoldchange(frame(), d, k23, 1.0f, 0, 0);
  state()->curanim = a;
  EXPECT_EQ(tearframescan(a, d), 3);
  EXPECT_EQ(tearframescan(a, design({square(50, 50, 5)})), 0);
  EXPECT_EQ(movingtearfaces(a, d), (std::vector<zfoldface*>{f1, f2}));

  struct Case {
    int mode;
    zfoldface* face;
    float xmin, xmax;
  };
  // Mode 0 crosses to the far face; mode 1 only among the moving faces;
  // mode 2 ends inside the first moving face.
  for (const Case& c : {Case{0, f3, 40, 40}, Case{1, f2, 30, 30}, Case{2, f1, 10.001f, 19.999f}}) {
    zcoord_tag start{2, 5}, end{};
    EXPECT_EQ(findtearend(doc_, d, c.mode, f0, &start, &end, nullptr), c.face) << c.mode;
    EXPECT_GE(end.x, c.xmin - 1e-3f) << c.mode;
    EXPECT_LE(end.x, c.xmax + 1e-3f) << c.mode;
  }
  // Without an animation the modes search as mode 0 does.
  state()->curanim = nullptr;
  zcoord_tag start{2, 5}, end{};
  EXPECT_EQ(findtearend(doc_, d, 2, f0, &start, &end, nullptr), f3);
  state()->curanim = a;
}

}  // namespace
