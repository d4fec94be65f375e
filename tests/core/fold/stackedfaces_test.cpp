// Stacked faces: panels folded flat onto one another form one stack, panels
// standing at right angles stay apart, and the branches of a face's folds.
#include "core/fold/stackedfaces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/fold/camera3d.h"
#include "core/fold/faceframe.h"
#include "core/fold/foldtransform.h"
#include "core/fold/overlappanels.h"
#include "foldfixture.h"

namespace {

using foldtest::outline;

class StackedFaces : public FoldDocTest {
 protected:
  // Panels of the given widths from x 0, 40 high, every crease at angle.
  zfolddesign* strip(const std::vector<float>& widths, float angle) {
    zfolddesign* d = newfolddesign();
    zfoldface** slot = &d->facelist;
    float x = 0;
    for (float w : widths) {
      zfoldface* f = newfoldface();
      f->outlineitems = outline({{x, 0}, {x + w, 0}, {x + w, 40}, {x, 40}});
      *slot = f;
      slot = &f->next;
      x += w;
    }
    appenddesign(state(), d);
    countfoldsfaces(d);
    d->reals3[1] = 0.5f;
    d->basefacep = d->facelist;
    x = 0;
    zfoldface* a = d->facelist;
    for (size_t i = 0; i + 1 < widths.size(); ++i) {
      x += widths[i];
      zfold* f = fold(d, a, a->next, x, 0, x, 40, angle);
      f->refpoint[0] = x;
      f->refpoint[1] = 20;
      calcft(doc_, d, f, true);
      a = a->next;
    }
    clearmsg();
    return d;
  }
};

TEST_F(StackedFaces, PanelFoldedFlatOntoAnotherStacks) {
  zfolddesign* d = strip({50, 50}, 0.0f);
  zstackgroups g;
  bool overflow = false;
  EXPECT_EQ(stackedpanelgroups(doc_, d, 24, &g, &overflow), 2);
  EXPECT_FALSE(overflow);
  EXPECT_EQ(g.groupcount, 1);
  ASSERT_EQ(g.starts.size(), 2u);
  EXPECT_EQ(g.starts[0], 0);
  EXPECT_EQ(g.starts[1], 2);
  EXPECT_EQ(g.nfaces, 2);
  // Each member is reached through the one fold.
  EXPECT_EQ(g.members[0].hinge, d->foldlist);
  EXPECT_EQ(g.members[1].hinge, d->foldlist);
}

// The narrow flap folded back does not lie under the wide panel's middle:
// it joins the stack by overlapping the panel's outline.
TEST_F(StackedFaces, NarrowFlapFoldedBackJoinsByOverlap) {
  zfolddesign* d = strip({50, 20}, 0.0f);
  std::vector<zstackface> found;
  float n[3];
  bool overflow = false;
  EXPECT_EQ(findstackedfaces(doc_, d, d->facelist, 24, false, &found, n, &overflow), 2);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].face, d->facelist);
  EXPECT_EQ(found[0].reference, 1);
  EXPECT_EQ(found[1].face, d->facelist->next);
  EXPECT_EQ(found[1].reference, 0);
  EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-4f);
  // Off the reference design with the flag clear, nothing else counts.
  zfolddesign* other = strip({50}, 3.14159265f);
  EXPECT_EQ(findstackedfaces(doc_, other, other->facelist, 24, false, &found, n, nullptr), 1);
}

TEST_F(StackedFaces, PanelsAtRightAnglesStayApart) {
  zfolddesign* d = strip({30, 20, 30}, 1.5707964f);
  zstackgroups g;
  bool overflow = false;
  EXPECT_EQ(stackedpanelgroups(doc_, d, 24, &g, &overflow), 3);
  EXPECT_EQ(g.groupcount, 3);
  for (int k = 0; k <= 3; ++k) EXPECT_EQ(g.starts[static_cast<size_t>(k)], k);
  // A limit below the face count keeps the largest faces and tells.
  zstackgroups h;
  EXPECT_EQ(stackedpanelgroups(doc_, d, 2, &h, &overflow), 2);
  EXPECT_TRUE(overflow);
  EXPECT_NE(h.members[0].face, d->facelist->next);
  EXPECT_NE(h.members[1].face, d->facelist->next);
}

TEST_F(StackedFaces, PickedStackPrunedAndNested) {
  struct {
    float x0, x1;     // the small panel's extent in x (y 20 to 40)
    float angle;      // of the fold hinging it on the large one
    size_t kept;
    int large, small;  // marks
  } cases[] = {
      {20, 40, 0.0f, 2, 2, 1},     // folded onto it, well inside
      {80, 120, 0.0f, 2, 0, 0},    // reaching out past its edge
      {98, 99.5f, 0.0f, 2, 0, 0},  // inside but within caliper + 2 of its edge
      {20, 40, 3.1f, 1, 0, 0},     // hinged out nearly flat beside it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x0);
    zfolddesign* d = design({foldtest::square(0, 0, 100), outline({{c.x0, 20}, {c.x1, 20}, {c.x1, 40}, {c.x0, 40}})});
    d->reals3[1] = 0.5f;
    zfoldface* large = d->facelist;
    zfoldface* small = large->next;
    zfold* h = fold(d, large, small, c.x0, 20, c.x0, 40, c.angle);
    std::vector<zstackface> r(2);
    r[0].face = large;
    r[1].face = small;
    for (zstackface& e : r) {
      e.design = d;
      e.mark = 7;
    }
    r[1].hinge = h;  // the large one is the base
    prunestackedpanels(&r);
    ASSERT_EQ(r.size(), c.kept);
    EXPECT_EQ(r[0].mark, c.large);
    if (c.kept > 1) { EXPECT_EQ(r[1].mark, c.small); }
    prunestackedpanels(nullptr);
  }
}

TEST_F(StackedFaces, BranchesAroundAFace) {
  zfolddesign* d = strip({30, 20, 30, 10}, 1.5707964f);
  zfoldface* second = d->facelist->next;
  zfoldbranches b;
  foldbranches(d, second, &b);
  ASSERT_EQ(b.folds.size(), 2u);
  EXPECT_EQ(b.counts[0], 1);
  EXPECT_EQ(b.counts[1], 2);
  EXPECT_EQ(b.largest, 1);
  EXPECT_EQ(b.branch, (std::vector<int>{2, 1, 3, 3}));
  zstackface r;
  r.design = d;
  r.face = second;
  setstackfold(&r);
  EXPECT_EQ(r.hinge, d->foldlist->masterlink);
  // A face without folds has no hinge.
  zfolddesign* lone = design({outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}})});
  r.design = lone;
  r.face = lone->facelist;
  setstackfold(&r);
  EXPECT_EQ(r.hinge, nullptr);
}

TEST_F(StackedFaces, BranchesRaceAroundARingInTheOrderOfTheFoldList) {
  // Faces 0..4 in a ring through fold 4 (joining 4 back to 0), face 5 cut
  // off; where the two branches meet depends on the order the folds are
  // listed in, each pass over the list taking what it can reach.
  zfolddesign* d = strip({10, 10, 10, 10, 10, 10}, 3.14159265f);
  zfoldface* f[6];
  zfold* k[5];
  f[0] = d->facelist;
  for (int i = 1; i < 6; ++i) f[i] = f[i - 1]->next;
  k[0] = d->foldlist;
  for (int i = 1; i < 5; ++i) k[i] = k[i - 1]->masterlink;
  k[4]->firstface = f[4];
  k[4]->secondface = f[0];
  struct {
    int order[5];
    std::vector<int> branch;
    int largest;
  } cases[] = {
      {{0, 1, 2, 3, 4}, {1, 2, 2, 2, 2, 0}, 0},
      {{4, 3, 2, 1, 0}, {1, 2, 2, 2, 2, 0}, 0},
      {{3, 2, 1, 0, 4}, {1, 2, 3, 3, 3, 0}, 1},  // the second pass finishes it
      {{4, 0, 1, 2, 3}, {1, 3, 3, 3, 2, 0}, 1},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 5; ++i) k[c.order[i]]->masterlink = i < 4 ? k[c.order[i + 1]] : nullptr;
    d->foldlist = k[c.order[0]];
    zfoldbranches b;
    foldbranches(d, f[0], &b);
    EXPECT_EQ(b.branch, c.branch) << c.order[0] << c.order[1];
    EXPECT_EQ(b.largest, c.largest) << c.order[0] << c.order[1];
  }
  for (int i = 0; i < 5; ++i) k[i]->masterlink = i < 4 ? k[i + 1] : nullptr;
  d->foldlist = k[0];
}

TEST_F(StackedFaces, PointInsideAFaceNotOnItsOutline) {
  zfolddesign* d = strip({30}, 3.14159265f);
  const float inside[2] = {10, 10}, edge[2] = {0, 10}, out[2] = {40, 10};
  EXPECT_TRUE(pointinface(d->facelist, inside));
  EXPECT_FALSE(pointinface(d->facelist, edge));
  EXPECT_FALSE(pointinface(d->facelist, out));
  EXPECT_FALSE(facehasbend(d, d->facelist));
}

TEST_F(StackedFaces, FacesChainedAlongTheirFolds) {
  zfolddesign* d = strip({10, 10, 10, 10}, 1.5707964f);
  zfoldface* f[4];
  zfold* k[3];
  f[0] = d->facelist;
  for (int i = 1; i < 4; ++i) f[i] = f[i - 1]->next;
  k[0] = d->foldlist;
  for (int i = 1; i < 3; ++i) k[i] = k[i - 1]->masterlink;
  std::vector<zfoldface*> faces{f[3], f[1], f[0], f[2]};
  std::vector<zfold*> folds;
  EXPECT_EQ(chainfacesbyfolds(d, k[0], &faces, &folds), 3);
  EXPECT_EQ(faces, (std::vector<zfoldface*>{f[0], f[1], f[2], f[3]}));
  EXPECT_EQ(folds, (std::vector<zfold*>{k[0], k[1], k[2]}));
  // Folds already recorded are not added twice.
  EXPECT_EQ(chainfacesbyfolds(d, k[0], &faces, &folds), 0);
  EXPECT_EQ(chainfacesbyfolds(nullptr, k[0], &faces, &folds), 0);
}

// Views of a channel standing on its base: the base lies flat, the walls
// stand up on either side.
TEST_F(StackedFaces, ViewSlotsFromTheStackNormals) {
  zfolddesign* d = strip({30, 20, 30}, 1.5707964f);
  zpanelset list;
  list.count = 3;
  list.groupcount = 3;
  list.entries = new zpanelentry[3]();
  list.groupstarts = static_cast<int32_t*>(std::calloc(4, sizeof(int32_t)));
  zfoldface* f = d->facelist;
  for (int i = 0; i < 3; ++i, f = f->next) {
    list.entries[i] = zpanelentry{};
    list.entries[i].face = f;
    list.entries[i].design = d;
    list.groupstarts[i + 1] = i + 1;
  }
  stackedpanelviews(doc_, &list);
  // The first face is the base: it is the top or the bottom view.
  EXPECT_TRUE(list.viewslots[4] == 0 || list.viewslots[5] == 0);
  // The walls face along x: no front along y, but two of the side views.
  int walls = 0;
  for (int k = 1; k <= 3; ++k) walls += list.viewslots[k] == 1 || list.viewslots[k] == 2;
  EXPECT_GE(walls, 1);
  for (int k = 0; k < 6; ++k) {
    EXPECT_GE(list.viewslots[k], -1);
    EXPECT_LT(list.viewslots[k], 3);
  }
  // Each panel knows the view it shows in.
  for (int i = 0; i < 3; ++i) {
    int want = -1;
    for (int k = 0; k < 6; ++k)
      if (list.viewslots[k] == i) want = k;
    EXPECT_EQ(list.entries[i].side, want) << i;
  }
  // A panel lying flat reads towards the front (away from it seen from
  // below); the standing one reads upwards, which runs across it in its
  // plane.
  const float kQuarter = 1.5707964f;
  for (int i = 0; i < 3; ++i) {
    const float a = list.entries[i].labelangle;
    if (list.entries[i].side == 4) EXPECT_NEAR(a, kQuarter, 1e-4f) << i;
    else if (list.entries[i].side == 5) EXPECT_NEAR(a, -kQuarter, 1e-4f) << i;
    else EXPECT_NEAR(std::sin(a), 0.0f, 1e-4f) << i;
  }
  EXPECT_NEAR(std::sin(list.entries[1].labelangle), 0.0f, 1e-4f);
  iDelOverlapPanels_impl(&list);
  stackedpanelviews(doc_, &list);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(list.viewslots[k], -1);
}

TEST(SnapTurnAngle, OnlyNearAMainEdgeDirection) {
  constexpr float kDegree = 0.017453292f;
  // A 100 x 50 rectangle: one direction group, snapped modulo a quarter
  // turn within 2.05 degrees.
  zitem* r = outline({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
  struct {
    float degrees, want;
  } cases[] = {{1, 0}, {-1.5f, 0}, {5, 5}, {91, 90}, {-89, -90}, {2.1f, 2.1f}, {178.5f, 180}};
  for (const auto& c : cases) {
    float a = c.degrees * kDegree;
    EXPECT_EQ(snapturnangle(r, &a), 1) << c.degrees;
    EXPECT_NEAR(a / kDegree, c.want, 1e-3) << c.degrees;
  }
  // A strip turned by 30 degrees snaps to its own edges, not to the axes.
  const float c = std::cos(30 * kDegree), sn = std::sin(30 * kDegree);
  auto at = [&](float x, float y) { return zcoord_tag{c * x - sn * y, sn * x + c * y}; };
  zitem* strip = outline({at(0, 0), at(40, 0), at(40, 10), at(0, 10)});
  const std::pair<float, float> turned[] = {{31.0f, 30.0f}, {-61.5f, -60.0f}, {1.0f, 1.0f}, {45.0f, 45.0f}};
  for (const auto& [from, to] : turned) {
    float a = from * kDegree;
    snapturnangle(strip, &a);
    EXPECT_NEAR(a / kDegree, to, 1e-3) << from;
  }
  // Short items and small groups do not count: a notch of 3 along a long
  // edge leaves one group; a group of no more than 8 % of the outline is
  // not looked at.
  zitem* notched = outline({{0, 0}, {40, 0}, {40, 3}, {43, 6}, {43, 20}, {0, 20}});
  float a = 44 * kDegree;
  EXPECT_EQ(snapturnangle(notched, &a), 1);
  EXPECT_NEAR(a / kDegree, 44.0f, 1e-3);
  // Nothing to snap to, or an angle that is no number: nothing looked at.
  a = 1 * kDegree;
  EXPECT_EQ(snapturnangle(nullptr, &a), 0);
  EXPECT_NEAR(a, kDegree, 1e-7);
  a = std::nanf("");
  EXPECT_EQ(snapturnangle(r, &a), 0);
  idelitemlist_impl(&r);
  idelitemlist_impl(&strip);
  idelitemlist_impl(&notched);
}

// A small panel folded flat onto the middle of a large one, the pair
// standing in the plane y = 50 before a camera looking along y (2 units a
// pixel): picked, the stack is thinned and the nesting marked.
TEST_F(StackedFaces, APickedStackIsMeasuredUnderThePixelAndThinned) {
  zfolddesign* d = design({foldtest::square(0, 0, 100), outline({{60, 20}, {80, 20}, {80, 40}, {60, 40}})});
  d->reals3[1] = 0.5f;
  d->basefacep = d->facelist;
  zfoldface* large = d->facelist;
  zfoldface* small = large->next;
  zfold* h = fold(d, large, small, 60, 20, 60, 40, 0.0f);
  h->refpoint[0] = 60;
  h->refpoint[1] = 30;
  calcft(doc_, d, h, true);
  const zmatrix3d stand{{1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 50, 0}};
  transformdesign3d(stand, d);
  z3dcamera cam{};
  cam.words[0] = cam.words[1] = 100;
  cam.distance = 100.0f;
  cam.viewangle = 1.5707964f;
  cam.view = kIdentity3d;
  struct {
    float x, y;   // the pixel
    int large, small;
  } cases[] = {
      {75, 35, 2, 1},   // over the small panel, at flat (50, 30)
      {55, 45, 2, 1},   // beside it: the small panel joins by its overlap
      {-1, -1, 0, 0},   // no pixel: nothing is thinned
  };
  for (const auto& c : cases) {
    zstackpick pick;
    pick.camera = &cam;
    pick.x = c.x;
    pick.y = c.y;
    std::vector<zstackface> found;
    float n[3];
    ASSERT_EQ(findstackedfaces(doc_, d, large, 24, false, &found, n, nullptr, &pick), 2) << c.x;
    EXPECT_EQ(found[0].face, large);
    EXPECT_EQ(found[0].mark, c.large) << c.x;
    EXPECT_EQ(found[1].face, small);
    EXPECT_EQ(found[1].mark, c.small) << c.x;
    EXPECT_NEAR(std::fabs(n[1]), 1.0f, 1e-4f) << c.x;
  }
  // The reference point is the face's point under the pixel.
  zstackpick over;
  over.camera = &cam;
  over.x = 75;
  over.y = 35;
  std::vector<zstackface> found;
  float n[3];
  findstackedfaces(doc_, d, large, 24, false, &found, n, nullptr, &over);
  EXPECT_NEAR(found[0].point[0], 50.0f, 1e-3f);
  EXPECT_NEAR(found[0].point[2], 30.0f, 1e-3f);
}

// The grouping's table of faces gives the stacks the plain search gives,
// to the bit: random strips of up to 30 panels folded flat, square, partly
// and back, some of them closed into rings, beside a second strip.
TEST_F(StackedFaces, TheFaceTableGroupsAsThePlainSearchDoes) {
  std::mt19937 rng(1427);
  const float angles[] = {0.0f, 3.14159265f, 1.5707964f, -1.5707964f, 0.3f, 3.0f, 0.05f};
  int stacked = 0;
  for (int scene = 0; scene < 24; ++scene) {
    SCOPED_TRACE(scene);
    TearDown();
    SetUp();
    std::vector<zfolddesign*> designs;
    const int count = 1 + static_cast<int>(rng() % 2);
    for (int k = 0; k < count; ++k) {
      std::vector<float> widths(2 + rng() % 29);
      for (float& w : widths) w = 5.0f + static_cast<float>(rng() % 40);
      zfolddesign* d = strip(widths, 0.0f);
      for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->angle = angles[rng() % 7];
      if (widths.size() > 3 && rng() % 3 == 0) {
        zfoldface* last = d->facelist;
        while (last->next != nullptr) last = last->next;
        fold(d, last, d->facelist, 0, 0, 0, 40, angles[rng() % 7]);
      }
      for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) calcft(doc_, d, f, true);
      clearmsg();
      designs.push_back(d);
    }
    for (zfolddesign* d : designs) {
      zstackgroups indexed, plain;
      bool o1 = false, o2 = false;
      const int n1 = stackedpanelgroups(doc_, d, 80, &indexed, &o1);
      const int n2 = stackedpanelgroups(doc_, d, 80, &plain, &o2, true);
      ASSERT_EQ(n1, n2);
      EXPECT_EQ(o1, o2);
      EXPECT_EQ(indexed.starts, plain.starts);
      EXPECT_EQ(indexed.groupcount, plain.groupcount);
      for (size_t k = 0; k < indexed.members.size(); ++k) {
        const zstackface& a = indexed.members[k];
        const zstackface& b = plain.members[k];
        EXPECT_EQ(a.face, b.face) << k;
        EXPECT_EQ(a.hinge, b.hinge) << k;
        EXPECT_EQ(a.reference, b.reference) << k;
        EXPECT_EQ(std::memcmp(a.normal, b.normal, sizeof a.normal), 0) << k;
        EXPECT_EQ(std::memcmp(&a.height, &b.height, sizeof a.height), 0) << k;
      }
      stacked += indexed.groupcount < n1 ? 1 : 0;
    }
  }
  // Some scenes stacked panels at all.
  EXPECT_GT(stacked, 3);
}

}  // namespace
