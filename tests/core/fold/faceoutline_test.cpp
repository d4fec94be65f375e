// The clean-up of face outlines: insets of fold runs, degenerate rounds,
// holes put back.
#include "core/fold/faceoutline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/fold/boardtexture.h"
#include "core/fold/rangefault.h"
#include "core/mfg/loops.h"
#include "foldfixture.h"

namespace {

using FaceOutlines = FoldDocTest;

double lengthof(const zitem* chain) {
  double l = 0;
  for (const zitem* it = chain; it != nullptr; it = it->next) l += asline(it)->geom.length;
  return l;
}

// Pieces of end-to-end joined items.
int pieces(const zitem* chain) {
  int n = chain != nullptr ? 1 : 0;
  for (const zitem* it = chain; it != nullptr && it->next != nullptr; it = it->next) {
    zcoord_tag e{}, s{};
    itemendpt(it, &e);
    itemstartpt(it->next, &s);
    if (std::fabs(e.x - s.x) > 0.005f || std::fabs(e.y - s.y) > 0.005f) ++n;
  }
  return n;
}

TEST_F(FaceOutlines, PlainOutlinesAreOnlyInset) {
  zfolddesign* d = design({});
  // Cut all round: nothing moves.
  zitem* o = foldtest::square(0, 0, 10);
  cleanfaceoutline(doc_, d, 1.0f, &o);
  EXPECT_NEAR(std::fabs(calcchainarea(o)), 100.0, 1e-3);
  idelitemlist_impl(&o);
  // One side a crease: pulled in by half the distance.
  o = foldtest::square(0, 0, 10);
  asline(o->next)->typecode = 2;
  cleanfaceoutline(doc_, d, 1.0f, &o);
  EXPECT_NEAR(std::fabs(calcchainarea(o)), 95.0, 1e-2);
  EXPECT_EQ(lastcleanstats().rounds, 1);
  idelitemlist_impl(&o);
  // An outline that crosses itself comes out cut at the crossing, one
  // chain still, with no temporary marks left on its codes.
  o = foldtest::outline({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
  cleanfaceoutline(doc_, d, 0.0f, &o);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(countlist(o), 6);
  EXPECT_EQ(pieces(o), 1);
  for (const zitem* it = o; it != nullptr; it = it->next) EXPECT_LT(asline(it)->typecode, 30000);
  idelitemlist_impl(&o);
}

// A crease side of four items is pulled in by half the distance only when
// every joint has a cut or crease line of the design going on from it; a
// joint met only by a line of another kind takes a tenth.
TEST_F(FaceOutlines, LongCreaseRunsAreInsetByHowTheirJointsContinue) {
  struct Case {
    int16_t spurcode;
    bool allthree;
    bool inface;  // the lines lie in a face's own section, as drawn
    double area;
  };
  const Case cases[] = {
      {1, true, false, 390.0},   // cut lines at every joint
      {2, true, false, 390.0},   // creases count too
      {1, true, true, 390.0},    // found below the design's section
      {1, false, false, 398.0},  // one joint alone
      {7, true, false, 398.0},   // a rule kind outside the searched ones
      {99, true, false, 398.0},  // nor do cut-in segments
  };
  for (const Case& c : cases) {
    zfolddesign* d = design({});
    d->facesection = newnamedtreenode("D1");
    zitemtree* into = c.inface ? addsubsection(doc_, d->facesection, "FACE1", 10, 0) : d->facesection;
    ASSERT_NE(into, nullptr);
    for (float x : {5.0f, 10.0f, 15.0f}) {
      if (!c.allthree && x == 10.0f) continue;
      zlineitem* spur = newlinexy(x, 0, x, -10);
      spur->typecode = c.spurcode;
      additemnode(doc_, spur, into, nullptr);
    }
    zitem* o = foldtest::outline({{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}, {20, 20}, {0, 20}});
    zitem* it = o;
    for (int i = 0; i < 4; ++i, it = it->next) asline(it)->typecode = 3;
    cleanfaceoutline(doc_, d, 1.0f, &o);
    EXPECT_NEAR(std::fabs(calcchainarea(o)), c.area, 1e-2) << "spur code " << c.spurcode;
    idelitemlist_impl(&o);
    ideletetree_impl(&d->facesection);
  }
}

TEST_F(FaceOutlines, DegenerateRoundsAreTracedFromTheSeventhAndStopBelowTheSmallestDistance) {
  zfolddesign* d = design({});
  auto sliver = [] { return foldtest::outline({{0, 0}, {10, 0}}); };
  zitem* o = sliver();
  cleanfaceoutline(doc_, d, 1.0f, &o);
  EXPECT_EQ(lastcleanstats().rounds, 20);
  EXPECT_EQ(lastcleanstats().traces, 14);
  EXPECT_NEAR(lengthof(o), 20.0, 1e-4);
  idelitemlist_impl(&o);
  // From 0.01 the seventh round is the last above 0.005: the untouched copy.
  o = sliver();
  cleanfaceoutline(doc_, d, 0.01f, &o);
  EXPECT_EQ(lastcleanstats().rounds, 7);
  EXPECT_EQ(lastcleanstats().traces, 1);
  EXPECT_TRUE(lastcleanstats().untouched);
  EXPECT_EQ(countlist(o), 2);
  idelitemlist_impl(&o);
}

TEST_F(FaceOutlines, CodesGapsAndHoles) {
  zitem* o = foldtest::square(0, 0, 10);
  asline(o)->typecode = 100;
  EXPECT_FALSE(hascutins(o));
  EXPECT_EQ(asline(o)->typecode, 3);
  asline(o)->geom.endx = 9.995f;
  EXPECT_TRUE(hascutins(o));
  closefacegaps(o);
  EXPECT_FLOAT_EQ(asline(o)->geom.endx, 10.0f);
  idelitemlist_impl(&o);
  // A square joined by a cut-in to a hole well inside it, and a second
  // hole touching the bottom side: the touching one joins the outline, the
  // other stays a loop of its own after it.
  zfolddesign* d = design({});
  o = foldtest::outline({{0, 0}, {10, 0}, {10, 5}, {8, 5}, {6, 5}, {6, 7}, {8, 7}, {8, 5}, {10, 5}, {10, 10}, {0, 10}});
  zitem* it = o;
  for (int i = 0; i < 2; ++i) it = it->next;
  asline(it)->typecode = 99;  // (10, 5) -> (8, 5)
  for (int i = 0; i < 5; ++i) it = it->next;
  asline(it)->typecode = 99;  // (8, 5) -> (10, 5)
  zitem* touching = foldtest::outline({{2, 0}, {2, 2}, {4, 2}, {4, 0}});
  iappitemlist_impl(touching, &o);
  ASSERT_TRUE(hascutins(o));
  cleanfaceoutline(doc_, d, 0.0f, &o);
  EXPECT_TRUE(msgok());
  ASSERT_NE(o, nullptr);
  std::string dump;
  for (const zitem* i = o; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    dump += std::to_string(g.startx) + "," + std::to_string(g.starty) + " -> " + std::to_string(g.endx) + "," +
            std::to_string(g.endy) + "\n";
  }
  EXPECT_EQ(pieces(o), 2) << "the outline with the touching hole, then the inner hole\n" << dump;
  idelitemlist_impl(&o);
  // A hole across the right side, no corner of it on the outline: it
  // crosses the outline, so it joins it too.
  o = foldtest::outline({{0, 0}, {10, 0}, {10, 5}, {8, 5}, {6, 5}, {6, 7}, {8, 7}, {8, 5}, {10, 5}, {10, 10}, {0, 10}});
  it = o;
  for (int i = 0; i < 2; ++i) it = it->next;
  asline(it)->typecode = 99;
  for (int i = 0; i < 5; ++i) it = it->next;
  asline(it)->typecode = 99;
  iappitemlist_impl(foldtest::outline({{9, 1}, {9, 3}, {11, 3}, {11, 1}}), &o);
  cleanfaceoutline(doc_, d, 0.0f, &o);
  ASSERT_NE(o, nullptr);
  dump.clear();
  for (const zitem* i = o; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    dump += std::to_string(g.startx) + "," + std::to_string(g.starty) + " -> " + std::to_string(g.endx) + "," +
            std::to_string(g.endy) + "\n";
  }
  EXPECT_EQ(pieces(o), 2) << "the outline with the crossing hole, then the inner hole\n" << dump;
  idelitemlist_impl(&o);
  // A loop outside its face, joined by a cut-in running out of it: the face
  // keeps its own outline and the stray loop, no hole of it, is dropped.
  o = foldtest::outline({{0, 0}, {10, 0}, {10, 5}, {30, 5}, {30, 7}, {28, 7}, {28, 5}, {30, 5}, {10, 5}, {10, 10}, {0, 10}});
  it = o;
  for (int i = 0; i < 2; ++i) it = it->next;
  asline(it)->typecode = 99;
  for (int i = 0; i < 5; ++i) it = it->next;
  asline(it)->typecode = 99;
  cleanfaceoutline(doc_, d, 0.0f, &o);
  ASSERT_NE(o, nullptr);
  EXPECT_GE(std::fabs(calcchainarea(o)), 100.0 - 1e-2);
  EXPECT_EQ(pieces(o), 1);
  idelitemlist_impl(&o);
  clearmsg();
}

}  // namespace

namespace {

int loopsin(const zitem* chain) { return pieces(chain); }

TEST_F(FaceOutlines, ThickFaceOutlinesAreRebuiltFromTheirLoops) {
  // The outer square with a hole joined by a cut-in, and a small square of
  // its own beside it: the cut-ins and the small outer loop go, the hole
  // stays.
  zitem* o = foldtest::outline({{0, 0}, {10, 0}, {10, 5}, {8, 5}, {8, 7}, {6, 7}, {6, 5}, {8, 5}, {10, 5}, {10, 10}, {0, 10}});
  zitem* it = o;
  for (int i = 0; i < 2; ++i) it = it->next;
  asline(it)->typecode = 99;
  for (int i = 0; i < 5; ++i) it = it->next;
  asline(it)->typecode = 99;
  iappitemlist_impl(foldtest::square(20, 0, 2), &o);
  faceout(&o);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(loopsin(o), 2);
  for (const zitem* i = o; i != nullptr; i = i->next) EXPECT_NE(asline(i)->typecode, 99);
  // The 10 x 10 square and the 2 x 2 hole (drawn the same way round here).
  EXPECT_NEAR(std::fabs(calcchainarea(o)), 104.0, 1e-2);
  for (const zitem* i = o; i != nullptr; i = i->next) EXPECT_LE(asline(i)->geom.endx, 10.0f);
  idelitemlist_impl(&o);
  zitem* none = nullptr;
  EXPECT_THROW(faceout(&none), zrangefault);
}

}  // namespace

namespace {

TEST_F(FaceOutlines, CutInsGetVerticesStraightUnderAndOverTheirHole) {
  zitem* o = foldtest::outline({{0, 0}, {10, 0}, {10, 3}, {7, 3}, {3, 3}, {3, 7}, {7, 7}, {7, 3}, {10, 3}, {10, 10}, {0, 10}});
  zitem* it = o;
  for (int i = 0; i < 2; ++i) it = it->next;
  asline(it)->typecode = 99;
  for (int i = 0; i < 5; ++i) it = it->next;
  asline(it)->typecode = 99;
  splitatcutins(&o);
  // The bottom gets vertices under (3, 3) and (7, 3), the top one over the
  // hole's first run; the second run's point over it is at that joint.
  ASSERT_EQ(countlist(o), 14);
  EXPECT_FLOAT_EQ(asline(o)->geom.endx, 3.0f);
  EXPECT_FLOAT_EQ(asline(o->next)->geom.endx, 7.0f);
  EXPECT_NEAR(std::fabs(calcchainarea(o)), 84.0, 1e-3);
  idelitemlist_impl(&o);
  zitem* none = nullptr;
  splitatcutins(&none);
  EXPECT_EQ(none, nullptr);
  // A second hole between the first and the bottom: the vertices go into
  // the bottom edge, past the lower hole's top.
  o = foldtest::outline({{0, 0}, {10, 0}, {10, 5}, {7, 5}, {3, 5}, {3, 8}, {7, 8}, {7, 5}, {10, 5}, {10, 10}, {0, 10}});
  it = o;
  for (int i = 0; i < 2; ++i) it = it->next;
  asline(it)->typecode = 99;
  for (int i = 0; i < 5; ++i) it = it->next;
  asline(it)->typecode = 99;
  iappitemlist_impl(foldtest::outline({{1, 1}, {1, 3}, {9, 3}, {9, 1}}), &o);
  splitatcutins(&o);
  EXPECT_FLOAT_EQ(asline(o)->geom.endx, 3.0f);
  EXPECT_FLOAT_EQ(asline(o)->geom.endy, 0.0f);
  EXPECT_FLOAT_EQ(asline(o->next)->geom.endx, 7.0f);
  int split = 0;
  for (const zitem* i = o; i != nullptr; i = i->next)
    if (asline(i)->geom.starty == 3.0f && asline(i)->geom.endy == 3.0f && asline(i)->geom.length < 7.9f) ++split;
  EXPECT_EQ(split, 0);
  idelitemlist_impl(&o);
}

}  // namespace

namespace {

TEST_F(FaceOutlines, SeparateLoopsAreJoinedIntoOneOutline) {
  // Two squares apart: joined by a connecting line between their nearest
  // corners and traced as one outline round both.
  zitem* o = foldtest::square(0, 0, 10);
  iappitemlist_impl(foldtest::square(15, 0, 5), &o);
  simplifyoutline(&o);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(pieces(o), 1);
  EXPECT_NEAR(std::fabs(calcchainarea(o)), 125.0, 1e-2);
  idelitemlist_impl(&o);
  // A loop of less than a tenth of the first's area is left out.
  o = foldtest::square(0, 0, 10);
  iappitemlist_impl(foldtest::square(15, 0, 3), &o);
  simplifyoutline(&o);
  EXPECT_NEAR(std::fabs(calcchainarea(o)), 100.0, 1e-2);
  idelitemlist_impl(&o);
}

}  // namespace
