#include "core/fold/edgecopies.h"

#include "core/geom/geomtypes.h"
#include "foldfixture.h"

using foldtest::square;

class EdgeCopiesTest : public FoldDocTest {
 protected:
  // A design of one face 10 square and its copies, each placed by the
  // face transform given.
  zfolddesign* copyof(zfolddesign* master, const zmatrix3d& place) {
    zfolddesign* c = design({square(0, 0, 10)});
    c->masterp = master;
    c->reals3[1] = master->reals3[1];
    c->facelist->facetransform = place;
    return c;
  }
  zpaneledge edgeof(zfolddesign* d) {
    zpaneledge e{};
    e.design = d;
    e.face = d->facelist;
    e.start[0] = 2;
    e.end[0] = 8;
    return e;
  }
};

TEST_F(EdgeCopiesTest, CopiesStandingOverTheEdge) {
  zfolddesign* m = design({square(0, 0, 10)});
  m->reals3[1] = 1.0f;
  // Over the edge: 2 above (within 1.5 + 1.5), and turned a half turn
  // about the square's middle; away: 5 above, and moved off in x.
  zfolddesign* above = copyof(m, {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 2}});
  copyof(m, {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 5}});
  copyof(m, {{1, 0, 0, 0, 1, 0, 0, 0, 1, 30, 0, 0}});
  copyof(m, {{-1, 0, 0, 0, -1, 0, 0, 0, 1, 10, 10, 0}});
  // A design of another master is never a copy.
  design({square(0, 0, 10)});
  ztransform_tag t[kMaxEdgeCopies];
  ASSERT_EQ(edgecopies(doc_, edgeof(m), t), 2);
  // The same frame, and the half turn: (2, 0) lands on (8, 10).
  EXPECT_NEAR(t[0].tx, 0, 1e-5f);
  EXPECT_NEAR(t[0].m11, 1, 1e-5f);
  EXPECT_NEAR(t[1].tx + t[1].m11 * 2, 8, 1e-4f);
  EXPECT_NEAR(t[1].ty + t[1].m21 * 2, 10, 1e-4f);
  // From the copy 2 above, the master and the other copies count alike;
  // the one 5 up is now 3 away, just within reach.
  EXPECT_EQ(edgecopies(doc_, edgeof(above), t), 3);
  EXPECT_TRUE(msgok());
}

TEST_F(EdgeCopiesTest, AtMostFifty) {
  zfolddesign* m = design({square(0, 0, 10)});
  for (int k = 0; k < 60; ++k) copyof(m, kIdentity3d);
  ztransform_tag t[kMaxEdgeCopies];
  EXPECT_EQ(edgecopies(doc_, edgeof(m), t), kMaxEdgeCopies);
  // Nothing to copy along.
  zpaneledge none{};
  EXPECT_EQ(edgecopies(doc_, none, t), 0);
  EXPECT_EQ(edgecopies(nullptr, edgeof(m), t), 0);
  EXPECT_TRUE(msgok());
}
