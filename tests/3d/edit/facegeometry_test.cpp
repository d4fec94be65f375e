// Face geometry of the 3D editing tools: depth ranges of face items along a
// line, coincident items, runs by kind, turned normals and placed boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "../../core/fold/foldfixture.h"
#include "3d/edit/facegeometry.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/geom/primitives.h"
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
