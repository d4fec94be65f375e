#include "core/fold/selqueries.h"

#include <cmath>

#include "core/fold/modelediting.h"
#include "core/fold/toolrecords.h"
#include "core/fold/camera3d.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

using foldtest::square;

class SelQueriesTest : public FoldDocTest {
 protected:
  void select(zfolddesign* d, void* part = nullptr) {
    zselnode3d* n = newselnode();
    n->design = d;
    n->second = part;
    n->next = state()->designselection;
    state()->designselection = n;
  }
};

TEST_F(SelQueriesTest, SolidsSelectedByKind) {
  EXPECT_EQ(iIsSolidsSelected_impl(doc_), 0);
  zfolddesign* folded = design({square(0, 0, 10)});
  zfolddesign* solid = design({});
  zvertexrecord points{};
  solid->vertexdata = &points;
  select(folded);
  EXPECT_EQ(iIsSolidsSelected_impl(doc_), 1);
  select(solid);
  EXPECT_EQ(iIsSolidsSelected_impl(doc_), 3);
  freesellist(&state()->designselection);
  select(solid);
  EXPECT_EQ(iIsSolidsSelected_impl(doc_), 2);
  EXPECT_FALSE(partselected(state()->designselection));
  select(folded, folded->facelist);
  EXPECT_TRUE(partselected(state()->designselection));
  freesellist(&state()->designselection);
  solid->vertexdata = nullptr;
}

TEST_F(SelQueriesTest, SelectSizeComesFromTheArrayCopy) {
  float w = -1, h = -1, d = -1;
  EXPECT_EQ(iGetSelectSize_impl(doc_, &w, &h, &d), 0);
  EXPECT_EQ(w, 0.0f);
  EXPECT_EQ(d, 0.0f);
  state()->arraycopydata = new zarraycopy{};
  state()->arraycopydata->boxsize[0] = 30;
  state()->arraycopydata->boxsize[1] = 20;
  state()->arraycopydata->boxsize[2] = 10;
  EXPECT_EQ(iGetSelectSize_impl(doc_, &w, &h, &d), 1);
  EXPECT_EQ(w, 30.0f);
  EXPECT_EQ(h, 20.0f);
  EXPECT_EQ(d, 10.0f);
}

TEST_F(SelQueriesTest, OrthoFrameFollowsTheFacesSquareToEachOther) {
  zfolddesign* d = design({square(0, 0, 10), square(0, 0, 9), square(0, 0, 8), square(0, 0, 1)});
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  // Tilted about z, each by its own angle: only the small last face is
  // square to the second one.
  zfoldface* f = d->facelist;
  zitemtree trees[4]{};
  const float sizes[4] = {10, 9, 8, 1};
  int i = 0;
  for (zfoldface* g = f; g != nullptr; g = g->next, ++i) {
    trees[i].extent = {0, sizes[i], 0, sizes[i]};
    g->outlinesection = &trees[i];
  }
  f->facetransform = {{c, s, 0, -s, c, 0, 0, 0, 1, 0, 0, 0}};
  const float c2 = std::cos(0.7f), s2 = std::sin(0.7f);
  f->next->facetransform = {{c2, s2, 0, -s2, c2, 0, 0, 0, 1, 5, 0, 0}};
  f->next->next->facetransform = {{std::cos(1.1f), std::sin(1.1f), 0, -std::sin(1.1f), std::cos(1.1f), 0, 0, 0, 1, 0, 0, 0}};
  // Square to the second face: turned a quarter more.
  f->next->next->next->facetransform = {{-s2, c2, 0, -c2, -s2, 0, 0, 0, 1, 0, 0, 0}};
  zmatrix3d frame = kIdentity3d;
  orthoframe(d, &frame);
  EXPECT_EQ(frame.m[9], 5.0f);

  // All tilted against each other: the base face decides, ranked first.
  f->next->next->next->facetransform = kIdentity3d;
  d->basefacep = f->next->next;
  orthoframe(d, &frame);
  EXPECT_FLOAT_EQ(frame.m[0], std::cos(1.1f));
  for (zfoldface* g = f; g != nullptr; g = g->next) g->outlinesection = nullptr;

  zfolddesign* empty = design({});
  frame = kIdentity3d;
  frame.m[9] = 7;
  orthoframe(empty, &frame);
  EXPECT_EQ(frame.m[9], 7.0f);
}

TEST(SelQueries, AxesAndAngles) {
  EXPECT_TRUE(isaxisaligned({{0, 1, 0, 0, 0, -1, -1, 0, 0, 3, 4, 5}}));
  EXPECT_FALSE(isaxisaligned({{0.99f, 0.1f, 0, -0.1f, 0.99f, 0, 0, 0, 1, 0, 0, 0}}));
  EXPECT_EQ(axisofvector({0, -1, 0}), 1);
  EXPECT_EQ(axisofvector({0.6f, 0.8f, 0}), -1);
  zpt3 v{};
  unitaxis(7, &v);
  EXPECT_EQ(v.z, 1.0f);
  EXPECT_NEAR(turnangle(false, {1, 0, 0}, {0, 1, 0}), 1.5707964f, 1e-6f);
  EXPECT_NEAR(turnangle(true, {1, 0, 0}, {1, 0, 0}), -3.14159265f, 1e-6f);
}
