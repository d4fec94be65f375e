// Face geometry of the 3D editing tools: depth ranges of face items along a
// line, coincident items, runs by kind, turned normals and placed boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../../core/fold/foldfixture.h"
#include "3d/edit/facegeometry.h"
#include "core/fold/foldscene.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/helpers3d.h"
#include "core/geom/primitives.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kQuarter = 1.5707964f;

// The turn about the z axis by a quarter, then a shift.
zmatrix3d quarterturn(float dx, float dy, float dz) {
  return {{0, 1, 0, -1, 0, 0, 0, 0, 1, dx, dy, dz}};
}

TEST(FaceGeometry, DepthRangesAlongALineThroughTheItems) {
  zitem* box = foldtest::outline({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
  struct {
    float p[2], d[2], tol;
    int result;
    float low, high;
  } cases[] = {
      {{30, 25}, {1, 0}, 0, 1, -30, 70},
      {{30, 25}, {0, 2}, 0, 1, -25, 25},        // the direction's length does not count
      {{30, 80}, {1, 0}, 0, 0, 1e10f, -1e10f},  // nothing crosses, no tolerance
      {{30, 80}, {1, 0}, 31, 2, -30, 70},       // the starts within 31 stand in
      {{30, 80}, {1, 0}, 20, 0, 1e10f, -1e10f},
      {{30, 25}, {0, 0}, 0, 0, 1e10f, -1e10f},
      {{30, 25}, {std::nanf(""), 1}, 0, 0, 1e10f, -1e10f},
  };
  for (const auto& c : cases) {
    float lo = 0, hi = 0;
    EXPECT_EQ(itemdepthrange(c.p, c.d, box, c.tol, &lo, &hi), c.result) << c.p[1] << " " << c.tol;
    EXPECT_NEAR(lo, c.low, 1e-3f) << c.p[1] << " " << c.tol;
    EXPECT_NEAR(hi, c.high, 1e-3f) << c.p[1] << " " << c.tol;
  }
  // In the scene: the face turned a quarter about z and moved.
  zfoldface face;
  face.outlineitems = box;
  face.facetransform = quarterturn(10, 20, 30);
  const float p[3] = {10 - 25, 20 + 30, 30}, d[3] = {0, 1, 0};
  float lo = 0, hi = 0;
  zitem* line = nullptr;
  ASSERT_EQ(depthrange3d(p, d, &face, 0, &lo, &hi, &line), 1);
  EXPECT_NEAR(lo, -30, 1e-3f);
  EXPECT_NEAR(hi, 70, 1e-3f);
  ASSERT_NE(line, nullptr);
  const zgeomline& g = asline(line)->geom;
  EXPECT_NEAR(g.startx, 0, 1e-3f);
  EXPECT_NEAR(g.endx, 100, 1e-3f);
  EXPECT_NEAR(g.starty, 25, 1e-3f);
  idelitemlist_impl(&line);
  face.outlineitems = nullptr;
  idelitemlist_impl(&box);
}

class FaceItems : public FoldDocTest {
 protected:
  zitemtree* tree(std::initializer_list<zitem*> items) {
    zitemtree* t = newnamedtreenode("T");
    uint16_t n = 0;
    for (zitem* i : items) {
      static_cast<zitemhdr*>(i)->itemnum = ++n;
      additemnode(doc_, i, t, nullptr);
    }
    return t;
  }
};

TEST_F(FaceItems, AnItemCoincidesOnlyWhenItsMiddleLiesOnTheTreeToo) {
  // The tree: a long line under the first item, two short pieces under the
  // ends of the second only.
  zitemtree* t = tree({newlinexy(0, 0, 50, 0), newlinexy(50, 0, 52, 0), newlinexy(58, 0, 60.005f, 0)});
  zitem* chain = nullptr;
  zitem* tail = nullptr;
  appenditemtail(newlinexy(0, 0, 50, 0), &chain, &tail);
  appenditemtail(newlinexy(50, 0, 60, 0), &chain, &tail);
  appenditemtail(newlinexy(60, 0, 60, 10), &chain, &tail);
  EXPECT_EQ(markcoincidentitems(chain, t), 1);
  EXPECT_EQ(asline(chain)->bridgeset, 1);
  EXPECT_EQ(asline(chain->next)->bridgeset, 0);
  EXPECT_EQ(asline(chain->next->next)->bridgeset, 0);
  EXPECT_EQ(markcoincidentitems(chain, nullptr), 0);
  EXPECT_EQ(asline(chain)->bridgeset, 0);
  idelitemlist_impl(&chain);
  ideletetree_impl(&t);
}

TEST_F(FaceItems, RunsOfOneKindAndTheClosingRunJoinsTheFirst) {
  struct {
    bool closed;
    int groups;
    int firstrun;
  } cases[] = {{true, 2, 3}, {false, 3, 2}};
  for (const auto& c : cases) {
    zitem* chain = foldtest::outline({{0, 0}, {10, 0}, {20, 0}, {20, 10}, {0, 10}});
    if (!c.closed) {
      // The last item no longer ends where the first starts.
      asline(chain->next->next->next->next)->geom.endy = 5;
    }
    const uint8_t kinds[5] = {1, 1, 0, 0, 1};
    int k = 0;
    for (zitem* i = chain; i != nullptr; i = i->next) asline(i)->bridgeset = kinds[k++];
    zitemgroup* groups = splitbykind(&chain);
    EXPECT_EQ(chain, nullptr);
    EXPECT_EQ(countitemgroups(groups), c.groups) << c.closed;
    int n = 0;
    for (const zitem* i = groups != nullptr ? groups->items : nullptr; i != nullptr; i = i->next) {
      EXPECT_EQ(asline(i)->bridgeset, 1);
      ++n;
    }
    EXPECT_EQ(n, c.firstrun) << c.closed;
    freeitemgroups(groups);
  }
  zitem* none = nullptr;
  EXPECT_EQ(splitbykind(&none), nullptr);
}

// A chain of lines through the points, each item of the given kind.
zitem* polyline(std::initializer_list<zcoord_tag> pts, std::initializer_list<uint8_t> kinds = {}) {
  std::vector<zcoord_tag> p(pts);
  std::vector<uint8_t> k(kinds);
  zitem* chain = nullptr;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    zitem* l = newlinexy(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
    asline(l)->bridgeset = i < k.size() ? k[i] : 0;
    appenditem(&chain, l);
  }
  return chain;
}

int chaincount(const zitem* c) {
  int n = 0;
  for (; c != nullptr; c = c->next) ++n;
  return n;
}

TEST_F(FaceItems, KindRunsPairWhenTheirEndsMatchEitherWayRound) {
  // First: a kind-1 run 0..20, a kind-0 run, a kind-1 run 30..40. Second:
  // the first run backwards, then a kind-1 run ending elsewhere.
  zitem* a = polyline({{0, 0}, {10, 0}, {20, 0}, {25, 5}, {30, 0}, {40, 0}}, {1, 1, 0, 0, 1});
  zitem* b = polyline({{20, 0}, {10, 3}, {0, 0}, {-5, 0}, {30, 0}, {41, 0}}, {1, 1, 0, 1, 1});
  zitemgroup* ra = nullptr;
  zitemgroup* rb = nullptr;
  EXPECT_EQ(pairkindruns(&a, &b, &ra, &rb), 1);
  ASSERT_EQ(countitemgroups(ra), 3);
  ASSERT_EQ(countitemgroups(rb), 3);
  EXPECT_EQ(ra->user, rb);
  EXPECT_EQ(rb->user, ra);
  EXPECT_EQ(ra->next->user, nullptr);
  EXPECT_EQ(ra->next->next->user, nullptr);  // 30..40 against 30..41
  freeitemgroups(ra);
  freeitemgroups(rb);
}

TEST(FaceGeometry, QuadsBetweenEveryPairOfEdgesRunCounterClockwise) {
  zpaneledge e[3] = {};
  const float ends[3][4] = {{0, 0, 10, 0}, {0, 5, 10, 5}, {10, 10, 0, 10}};
  for (int k = 0; k < 3; ++k) {
    e[k].start[0] = ends[k][0], e[k].start[1] = ends[k][1];
    e[k].end[0] = ends[k][2], e[k].end[1] = ends[k][3];
  }
  zitemgroup* loops = pairquads(e, 3);
  ASSERT_EQ(countitemgroups(loops), 3);
  // Edges 0 and 1 run the same way: joined straight they would cross, so
  // the second is taken backwards and the quad is the 10 x 5 rectangle.
  const float areas[3] = {50, 100, 50};
  int k = 0;
  for (const zitemgroup* g = loops; g != nullptr; g = g->next, ++k) {
    EXPECT_NEAR(calcchainarea(g->items), areas[k], 1e-3f) << k;
    EXPECT_EQ(chaincount(g->items), 4) << k;
  }
  freeitemgroups(loops);
  // Two edges sharing an end: the tiny side is gone, a triangle is left.
  e[1].start[0] = 10, e[1].start[1] = 0, e[1].end[0] = 10, e[1].end[1] = 10;
  loops = pairquads(e, 2);
  ASSERT_EQ(countitemgroups(loops), 1);
  EXPECT_EQ(chaincount(loops->items), 3);
  EXPECT_NEAR(calcchainarea(loops->items), 50, 1e-3f);
  freeitemgroups(loops);
  EXPECT_EQ(pairquads(e, 1), nullptr);
  EXPECT_EQ(pairquads(e, 0), nullptr);
  // An edge with an end not a number pairs with none.
  e[2].start[0] = std::nanf("");
  loops = pairquads(e, 3);
  EXPECT_EQ(countitemgroups(loops), 1);
  freeitemgroups(loops);
}

TEST_F(FaceItems, AChainIsCutAtItsBulgesUnlessAFoldRunsAlongIt) {
  // An L: 0,0 to 100,0 to 100,100; its corner bulges 70.7 from the chord.
  auto ell = [] { return polyline({{0, 0}, {50, 0}, {100, 0}, {100, 50}, {100, 100}}); };
  struct {
    float tolerance;
    int groups;
  } cases[] = {{1, 2}, {80, 1}, {0, 1}, {std::nanf(""), 1}};
  for (const auto& c : cases) {
    zitemgroup* g = allocitemgroup();
    g->items = ell();
    g->next = nullptr;
    EXPECT_FALSE(splitbybulge(nullptr, nullptr, c.tolerance, g));
    EXPECT_EQ(countitemgroups(g), c.groups) << c.tolerance;
    if (c.groups == 2) {
      zcoord_tag s{}, e{};
      chainends(g->items, &s, &e);
      EXPECT_NEAR(e.x, 100, 1e-4f);
      EXPECT_NEAR(e.y, 0, 1e-4f);
      EXPECT_EQ(chaincount(g->items), 2);
      EXPECT_EQ(chaincount(g->next->items), 2);
    }
    freeitemgroups(g);
  }
  // A chain bent by 3 at its middle is cut there at the tolerance 1,
  // unless a fold of the face runs along it (a line 1 off its chord); a
  // fold away from the chain, or of other faces, does not count.
  zfolddesign* d = design({foldtest::square(0, -10, 100), foldtest::square(0, 90, 10), foldtest::square(200, 0, 10)});
  fold(d, d->facelist, d->facelist->next, 0, 1, 100, 1, 3.14159f);
  fold(d, d->facelist->next->next, d->facelist->next, 200, 0, 200, 10, 3.14159f);
  fold(d, d->facelist->next->next, d->facelist, 0, 30, 100, 30, 3.14159f);
  struct {
    zfoldface* face;
    bool found;
    int groups;
  } folds[] = {{nullptr, false, 2}, {d->facelist, true, 1}, {d->facelist->next->next, false, 2}};
  for (const auto& c : folds) {
    zitemgroup* g = allocitemgroup();
    g->items = polyline({{0, 0}, {50, 3}, {100, 0}});
    g->next = nullptr;
    EXPECT_EQ(splitbybulge(d, c.face, 1, g), c.found) << c.groups;
    EXPECT_EQ(countitemgroups(g), c.groups) << c.found;
    freeitemgroups(g);
  }
}

TEST(FaceGeometry, NormalsTurnAndPlacedBoxesGrow) {
  const zmatrix3d t = quarterturn(5, 0, 0);
  struct {
    float n[3], want[3];
  } cases[] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, 0, 1}}};
  for (const auto& c : cases) {
    float out[3];
    turnnormal3d(t, c.n, out);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], c.want[k], 1e-5f) << c.n[0] << c.n[1] << c.n[2];
  }
  const float box[6] = {0, 0, 0, 2, 4, 6};
  float e[6];
  boxaround3d(t, box, e);
  const float want[6] = {1, 0, 0, 5, 2, 6};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(e[k], want[k], 1e-5f) << k;
  struct {
    float b[6];
    bool overlap;
  } boxes[] = {{{1, 1, 100, 3, 3, 200}, true},
               {{1.996f, 0, 0, 3, 4, 6}, false},  // x overlaps by less than 0.005
               {{0, 0, 0, 2, 4, 6}, true},
               {{0, -3, 0, 2, 0.004f, 6}, false}};
  for (const auto& b : boxes) EXPECT_EQ(boxesoverlapxy(box, b.b), b.overlap) << b.b[0] << " " << b.b[4];
}

}  // namespace
