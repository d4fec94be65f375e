/*
 * Compares picks made through a prebuilt index with the same picks made without one, over a grid
 * of pixels. The index is an optional last argument, so the two calls of a pair differ in nothing
 * else. Results are compared for exact equality, because the index may narrow the candidates but
 * must not change the arithmetic or the order of the records.
 */
#include "core/fold/pickindex.h"

#include <cmath>
#include <vector>

#include "core/fold/camera3d.h"
#include "core/fold/pick3d.h"
#include "core/fold/picklines.h"
#include "foldfixture.h"

using foldtest::outline;
using foldtest::square;

namespace {

// Looking along +y from the origin, 100 pixels square, 2 units a pixel.
z3dcamera camera(int16_t perspective) {
  z3dcamera c{};
  c.words[0] = 100;
  c.words[1] = 100;
  c.distance = 100.0f;
  c.viewangle = 1.5707964f;
  c.view = kIdentity3d;
  c.perspective = perspective;
  return c;
}

}  // namespace

// A row of small faces standing at y = 50 and y = 80 across the view, and
// one lying flat: an index pick must find what the full walk finds.
class PickIndexTest : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    for (int k = 0; k < 12; ++k) {
      // The two outlines share the edge x = 8 and make a strip 14 wide. With a step of 10,
      // neighbouring strips overlap by 4 in x, at depths of 50 and 80 in turn.
      zfolddesign* d = design({square(0, 0, 8), outline({{8, 0}, {14, 0}, {14, 8}, {8, 8}})});
      d->reals3[1] = 0.5f;
      const float x = -60.0f + 10.0f * k, y = k % 2 == 0 ? 50.0f : 80.0f;
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
        f->facetransform = {{1, 0, 0, 0, 0, 1, 0, 1, 0, x, y, -20.0f + 3.0f * k}};
    }
    zfolddesign* flat = design({square(-30, -30, 60)});
    // Lies at z = -30 with y from -30 to 30, so part of it is behind the eye.
    flat->facelist->facetransform = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -30}};
  }
};

TEST_F(PickIndexTest, IndexedPicksFindWhatTheWalkFinds) {
  zpickindex* index = buildfacepickindex(doc_);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->entries.size(), 25u);
  int found = 0;
  for (int16_t perspective : {0, 1}) {
    z3dcamera c = camera(perspective);
    // A million pixels reaches far past the 100-pixel view, so there the index can rule out
    // little.
    for (float tol : {0.5f, 3.0f, 1e6f})
      for (float y = 0; y <= 100; y += 7)
        for (float x = 0; x <= 100; x += 3) {
          zpickline a[6], b[6];
          const int n = picklines(doc_, &c, tol, 0.0f, x, y, false, a);
          found += n;
          ASSERT_EQ(picklines(doc_, &c, tol, 0.0f, x, y, false, b, index), n) << x << " " << y << " " << tol;
          for (int k = 0; k < n; ++k) {
            EXPECT_EQ(a[k].face, b[k].face);
            EXPECT_EQ(a[k].start[0], b[k].start[0]);
            EXPECT_EQ(a[k].snap[1], b[k].snap[1]);
          }
        }
  }
  // Two picks that both find nothing also agree, so this makes sure that the grid really hits
  // lines.
  EXPECT_GT(found, 100);
  // A view of no size, and tolerances of nothing and of a million pixels.
  z3dcamera none = camera(1);
  none.words[0] = none.words[1] = 0;
  none.distance = 0;
  zpickline r[6];
  for (float tol : {0.0f, 3.0f, 1e6f}) {
    const int n = picklines(doc_, &none, tol, 0.0f, 0, 0, false, r);
    EXPECT_EQ(picklines(doc_, &none, tol, 0.0f, 0, 0, false, r, index), n);
  }
  freepickindex(&index);
  EXPECT_EQ(index, nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(PickIndexTest, ConlinesByIndexAndEmptyScenes) {
  std::vector<z3dconline> lines;
  for (int k = 0; k < 40; ++k) {
    z3dconline l{};
    l.ends[0][0] = -80.0f + 4.0f * k;
    l.ends[0][1] = 50.0f + k;
    l.ends[0][2] = -30.0f + k;
    l.ends[1][0] = l.ends[0][0] + 6.0f;
    l.ends[1][1] = 50.0f;
    l.ends[1][2] = l.ends[0][2] + (k % 3) * 4.0f;
    // The addresses 8, 16 and 24 are mere tags for three faces, with null for every fourth line; a
    // pick may compare them but must not follow them.
    l.face = k % 4 == 0 ? nullptr : reinterpret_cast<zfoldface*>(static_cast<intptr_t>(8 * (k % 4)));
    lines.push_back(l);
  }
  // The lists point into the vector's storage, so they are made after the last push_back, which
  // could have moved it.
  const z3dconlinelist lists[3] = {{lines.data(), 20}, {lines.data() + 20, 15}, {lines.data() + 35, 5}};
  zpickindex* index = buildconlinepickindex(lists);
  z3dcamera c = camera(1);
  for (int selector : {0, 2})
    for (float y = 0; y <= 100; y += 5)
      for (float x = 0; x <= 100; x += 2) {
        const z3dconline *a = nullptr, *b = nullptr, *a2 = nullptr, *b2 = nullptr;
        int ka = -1, kb = -1;
        const float da = pickconline(&c, lists, 4.0f, 0.0f, x, y, selector, nullptr, &a, &a2, &ka);
        const float db = pickconline(&c, lists, 4.0f, 0.0f, x, y, selector, nullptr, &b, &b2, &kb, index);
        ASSERT_EQ(da, db);
        EXPECT_EQ(a, b);
        EXPECT_EQ(a2, b2);
        EXPECT_EQ(ka, kb);
      }
  freepickindex(&index);
  // Nothing to index: no candidates, and picks find nothing.
  const z3dconlinelist none[3] = {{nullptr, 0}, {nullptr, 0}, {nullptr, 0}};
  index = buildconlinepickindex(none);
  // The 7 is a leftover that pickcandidates must clear, even when the index holds nothing.
  std::vector<int32_t> out{7};
  pickcandidates(index, &c, 3.0f, 50, 50, &out);
  EXPECT_TRUE(out.empty());
  freepickindex(&index);
  // The first call set the pointer to null, and freeing it again must do nothing.
  freepickindex(&index);
  zpickindex* faces = buildfacepickindex(nullptr);
  EXPECT_TRUE(faces->entries.empty());
  freepickindex(&faces);
}
