/*
 * Checks the search for a face edge along a 3D line, then the functions that fit, reverse and
 * shift a picked edge. The search takes a face, a tolerance, a point and a direction; it returns 0
 * for no edge, otherwise 1 or 2 with the edge's flat ends in a zfaceedge. The last test builds
 * such a result by hand and carries one zpaneledge through the later steps, so each step starts
 * from what the one before left and their order matters.
 */
#include "core/fold/faceedgealong.h"

#include <cmath>

#include "core/fold/panelgeometry.h"
#include "foldfixture.h"

using foldtest::outline;
using foldtest::square;

namespace {

const float kAlongX[3] = {1, 0, 0};

}  // namespace

class FaceEdgeAlongTest : public FoldDocTest {};

TEST_F(FaceEdgeAlongTest, EdgeAlongTheLine) {
  // A square of 10 in z = 0 and, beside it, one whose lower edge is made
  // of two lines and lies 0.01 off y = 20.
  zfolddesign* d = design({square(0, 0, 10),
                           outline({{0, 20.01f}, {4, 20.01f}, {10, 20.01f}, {10, 30}, {0, 30}})});
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  struct Case {
    const char* what;
    zfoldface* face;
    float point[3];
    float dir[3];
    float tol;
    int result;
    float start[2], end[2];
  };
  // The result is 1 where the line runs on the edge and 2 where it is parallel but off it, by 0.5
  // or 0.01. The ends follow dir, so (-1, 0, 0) returns the lower edge from x = 10 to 0. At
  // tolerance 1e6 the top edge is in reach too, yet the lower one, on the line, must win.
  const Case cases[] = {
      {"lower edge", a, {5, 0, 0}, {1, 0, 0}, 1.0f, 1, {0, 0}, {10, 0}},
      {"against the edge's run", a, {5, 0, 0}, {-1, 0, 0}, 1.0f, 1, {10, 0}, {0, 0}},
      {"within the tolerance", a, {5, 0.5f, 0}, {1, 0, 0}, 1.0f, 2, {0, 0}, {10, 0}},
      {"out of the tolerance", a, {5, 2, 0}, {1, 0, 0}, 1.0f, 0, {}, {}},
      {"right edge from beyond the face", a, {10, 25, 0}, {0, 1, 0}, 1.0f, 1, {10, 0}, {10, 10}},
      {"across every edge", a, {5, 5, 0}, {0.8f, 0.6f, 0}, 1.0f, 0, {}, {}},
      {"leaving the plane", a, {5, 0, 0}, {0, 0, 1}, 1.0f, 0, {}, {}},
      {"off the plane", a, {5, 0, 3}, {1, 0, 0}, 1.0f, 0, {}, {}},
      {"two lines, off the line", b, {5, 20, 0}, {1, 0, 0}, 1.0f, 2, {0, 20.01f}, {10, 20.01f}},
      {"zero tolerance", a, {5, 0, 0}, {1, 0, 0}, 0.0f, 1, {0, 0}, {10, 0}},
      {"huge tolerance", a, {5, 0, 0}, {1, 0, 0}, 1e6f, 1, {0, 0}, {10, 0}},
  };
  for (const Case& k : cases) {
    zfaceedge e{};
    EXPECT_EQ(faceedgealong(k.face, k.tol, k.point, k.dir, &e), k.result) << k.what;
    // Without an edge the ends are not compared; the empty braces in those rows are only fillers.
    if (k.result == 0) continue;
    EXPECT_NEAR(e.start[0], k.start[0], 1e-4f) << k.what;
    EXPECT_NEAR(e.start[1], k.start[1], 1e-4f) << k.what;
    EXPECT_NEAR(e.end[0], k.end[0], 1e-4f) << k.what;
    EXPECT_NEAR(e.end[1], k.end[1], 1e-4f) << k.what;
  }
  EXPECT_TRUE(msgok());
}

TEST_F(FaceEdgeAlongTest, FacesWithoutAnEdge) {
  zfolddesign* d = design({square(0, 0, 10)});
  zfaceedge e{};
  const float p[3] = {5, 0, 0};
  // A single NaN component is enough to spoil the input; the array serves once as the point and
  // once as the direction.
  const float nan[3] = {NAN, 0, 0};
  EXPECT_EQ(faceedgealong(nullptr, 1.0f, p, kAlongX, &e), 0);
  EXPECT_EQ(faceedgealong(d->facelist, NAN, p, kAlongX, &e), 0);
  EXPECT_EQ(faceedgealong(d->facelist, 1.0f, nan, kAlongX, &e), 0);
  EXPECT_EQ(faceedgealong(d->facelist, 1.0f, p, nan, &e), 0);
  zfoldface* bare = d->facelist;
  zitem* keep = bare->outlineitems;
  bare->outlineitems = nullptr;
  EXPECT_EQ(faceedgealong(bare, 1.0f, p, kAlongX, &e), 0);
  // The outline goes back so that the next call meets a face with edges and can fail on its frame
  // alone.
  bare->outlineitems = keep;
  // A face with a degenerate frame.
  bare->facetransform = {};
  EXPECT_EQ(faceedgealong(bare, 1.0f, p, kAlongX, &e), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(FaceEdgeAlongTest, PickedEdgeIsFittedOntoTheFoundEdge) {
  zfolddesign* d = design({square(0, 0, 10)});
  zpaneledge e{};
  e.design = d;
  e.face = d->facelist;
  e.start[0] = -3;
  e.start[1] = 0.5f;
  e.end[0] = 6;
  e.end[1] = 0.5f;
  zfaceedge found{{0, 0}, {10, 0}, 1, 0};
  // Onto the line, keeping its length.
  zpaneledge moved = e;
  // Only the design, face and ends were set by hand, so the end3d checked below has to come from
  // this call. The ends drop from y = 0.5 to 0 while x stays at -3 and 6.
  fitpaneledge(&moved, found, false);
  EXPECT_NEAR(moved.start[0], -3, 1e-5f);
  EXPECT_NEAR(moved.start[1], 0, 1e-5f);
  EXPECT_NEAR(moved.end3d[0], 6, 1e-5f);
  // Kept within the found edge.
  fitpaneledge(&e, found, true);
  // Clamping to 0 .. 10 moves the start from -3 to 0 and leaves the end at 6, hence the middle at
  // 3.
  EXPECT_NEAR(e.start[0], 0, 1e-5f);
  EXPECT_NEAR(e.end[0], 6, 1e-5f);
  EXPECT_NEAR(e.dir3d[0], 1, 1e-5f);
  EXPECT_NEAR(e.middle[0], 3, 1e-5f);
  // An edge wholly beyond the found one stays as it was.
  zpaneledge beyond = e;
  // The span 20 .. 30 shares nothing with 0 .. 10, so clamping would leave no edge.
  beyond.start[0] = 20;
  beyond.end[0] = 30;
  fitpaneledge(&beyond, found, true);
  EXPECT_FLOAT_EQ(beyond.start[0], 20);
  EXPECT_FLOAT_EQ(beyond.end[0], 30);
  // Reversing runs it back; the side code is the caller's to change.
  e.side = 1;
  reversepaneledge(&e);
  EXPECT_EQ(e.side, 1);
  EXPECT_NEAR(e.start[0], 6, 1e-5f);
  EXPECT_NEAR(e.dir3d[0], -1, 1e-5f);
  // Moving it across by 2 keeps it parallel.
  const float perpy = e.perp[1];
  shiftpaneledge(&e, 2.0f);
  // Both ends lay at y = 0 before the shift, so each must land at twice perpy. The sign of perp is
  // left open, and perpy was read before the call.
  EXPECT_NEAR(e.start[1], 2.0f * perpy, 1e-5f);
  EXPECT_NEAR(e.end[1], 2.0f * perpy, 1e-5f);
  EXPECT_TRUE(msgok());
}
