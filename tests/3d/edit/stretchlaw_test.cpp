// The stretch law along an edge (plain, by the window's rules, with cut
// positions and repeats) and face points carried through stretched edges.
#include "3d/edit/stretchlaw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

zstretchedge edge(float x0, float y0, float x1, float y1, int s0, int s1, float moved) {
  zstretchedge e;
  e.start[0] = x0;
  e.start[1] = y0;
  e.end[0] = x1;
  e.end[1] = y1;
  e.length = std::hypot(x1 - x0, y1 - y0);
  e.ends[0].side = static_cast<int16_t>(s0);
  e.ends[1].side = static_cast<int16_t>(s1);
  e.ends[0].stretched[0] = x0 + (s0 == 1 ? moved : s0 == 2 ? -moved : 0);
  e.ends[0].stretched[1] = y0;
  e.ends[1].stretched[0] = x1 + (s1 == 1 ? moved : s1 == 2 ? -moved : 0);
  e.ends[1].stretched[1] = y1;
  return e;
}

TEST(StretchLaw, PositionsAlongAnEdge) {
  zstretchedge plain = edge(0, 0, 10, 0, 0, 0, 0);
  zstretchedge both = edge(0, 0, 10, 0, 1, 1, 5);
  zstretchedge last = edge(0, 0, 10, 0, 0, 1, 5);
  last.cuts[0] = 2;
  last.cuts[1] = 6;
  zstretchedge first = last;
  first.ends[0].side = 1;
  first.ends[1].side = 0;
  zstretchedge repeated = plain;
  repeated.cuts[0] = 2;
  repeated.cuts[1] = 6;
  repeated.repeat = 2;
  repeated.divisor = 4;
  zstretchedge panel4 = both;
  panel4.panelkind = 4;
  struct {
    const zstretchedge* e;
    int kind;
    float amount, p, a, b, want;
  } cases[] = {
      {&plain, 0, 0, 4, 10, 10, 4},      // no stretch leaves it
      {&plain, 0, 5, 4, 15, 10, 6},      // plain: proportional inside
      {&plain, 0, 5, -1, 15, 10, -1},    // before the start stays
      {&plain, 0, 5, 12, 15, 10, 17},    // beyond the end moves with it
      {&both, 1, 5, 4, 15, 10, 9},       // both ends in the window: moves whole
      {&plain, 1, 5, 4, 15, 10, 6},      // neither, no cut: proportional
      {&plain, 1, 5, 0.004f, 15, 10, 0}, // at the start stays at the start
      {&plain, 1, 5, 9.996f, 15, 10, 15},// at the end goes to the stretched end
      {&last, 1, 5, 7, 15, 10, 12},      // second end moves: beyond the second cut
      {&last, 1, 5, 5, 15, 10, 5},       //   short of it stays
      {&first, 1, 5, 3, 15, 10, 8},      // first end moves: beyond the first cut
      {&first, 1, 5, 1, 15, 10, 1},
      {&repeated, 1, 8, 4, 10, 10, 6},   // between the cuts of a repeat: amount / divisor
      {&repeated, 1, 8, 7, 10, 10, 7},
      {&panel4, 1, 5, 4, 15, 10, 6},     // a turning panel's edge: proportional
  };
  for (const auto& c : cases)
    EXPECT_NEAR(stretchposition(*c.e, c.kind, c.amount, c.p, c.a, c.b), c.want, 1e-4f) << c.p << " kind " << c.kind;
}

TEST(StretchLaw, FacePointsFollowTheStretchedEdges) {
  // A square 10 a side stretched by 5 along x: its right edge moves.
  auto square = [](float moved) {
    return std::vector<zstretchedge>{edge(0, 0, 10, 0, 0, 1, moved), edge(10, 0, 10, 10, 1, 1, moved),
                                     edge(10, 10, 0, 10, 1, 0, moved), edge(0, 10, 0, 0, 0, 0, moved)};
  };
  const float x[2] = {1, 0}, y[2] = {0, 1};
  struct {
    float moved;
    const float* dir;
    float px, py, wx, wy;
  } cases[] = {
      {0, x, 5, 5, 5, 5},        // no stretch: the point stays
      {5, x, 5, 5, 7.5f, 5},     // between the crossings at the same ratio
      {5, y, 10, 5, 15, 5},      // on the moved edge
      {5, x, 5, -3, 7.5f, -3},   // no crossing: by the nearest edge, as far off it
  };
  for (const auto& c : cases) {
    const float p[2] = {c.px, c.py};
    float out[2];
    stretchmappoint(square(c.moved), c.dir, 0, c.moved, p, out);
    EXPECT_NEAR(out[0], c.wx, 1e-4f) << c.px << " " << c.py;
    EXPECT_NEAR(out[1], c.wy, 1e-4f) << c.px << " " << c.py;
  }
  // No edges or no direction: the point as it was.
  const float p[2] = {3, 4}, none[2] = {0, 0};
  float out[2];
  stretchmappoint({}, x, 0, 5, p, out);
  EXPECT_FLOAT_EQ(out[0], 3);
  stretchmappoint(square(5), none, 0, 5, p, out);
  EXPECT_FLOAT_EQ(out[1], 4);
}

TEST(StretchLaw, AnOutlineThroughTheStretch) {
  const float x[2] = {1, 0};
  std::vector<zstretchedge> edges{edge(0, 0, 10, 0, 0, 1, 5), edge(10, 0, 10, 10, 1, 1, 5),
                                  edge(10, 10, 0, 10, 1, 0, 5), edge(0, 10, 0, 0, 0, 0, 5)};
  // A line across the square, an arc bulging 2 above the chord from
  // (2, 5) to (8, 5), and a line that collapses onto the left edge's point.
  zitem* chain = newlinexy(2, 2, 8, 2);
  zlineitem* arc = newlinexy(2, 5, 8, 5);
  const zcoord_tag a{2, 5}, m{5, 7}, b{8, 5};
  arc3points(&a, &m, &b, &arc->geom);
  chain->next = arc;
  arc->next = newlinexy(0, 3, 0, 3.001f);
  zitem* out = stretchoutline(edges, x, 0, 5, chain);
  ASSERT_NE(out, nullptr);
  const zgeomline& g = static_cast<zlineitem*>(out)->geom;
  EXPECT_NEAR(g.startx, 3, 1e-4f);
  EXPECT_NEAR(g.endx, 12, 1e-4f);
  EXPECT_NEAR(g.length, 9, 1e-4f);
  ASSERT_NE(out->next, nullptr);
  const zgeomline& h = static_cast<zlineitem*>(out->next)->geom;
  EXPECT_NEAR(h.startx, 3, 1e-4f);
  EXPECT_NEAR(h.endx, 12, 1e-4f);
  zcoord_tag mid{};
  igetmidpt_impl(out->next, &mid);
  EXPECT_NEAR(mid.x, 7.5f, 1e-3f);
  EXPECT_NEAR(mid.y, 7, 1e-3f);
  EXPECT_EQ(out->next->next, nullptr);
  // The chain given is left as it was.
  EXPECT_FLOAT_EQ(static_cast<zlineitem*>(chain)->geom.endx, 8);
  idelitemlist_impl(&chain);
  idelitemlist_impl(&out);
}

// A cut-out carried from a fold line to its stretched line keeps its side
// and distance off the line; along it, the fold's law places it.
TEST(StretchLaw, ACutOutCarriedFromOneLineToAnother) {
  const float from[4] = {0, 0, 0, 40};
  zstretchedge plain = edge(0, 0, 0, 40, 0, 0, 0);
  zstretchedge moving = edge(0, 0, 0, 40, 1, 1, 0);
  struct {
    const zstretchedge* e;
    int kind;
    float to[4];
    float want[2];
  } cases[] = {
      {&plain, 0, {10, 0, 10, 50}, {5, 25}},   // moved and lengthened: in proportion
      {&plain, 0, {0, 0, 40, 0}, {20, 5}},     // turned a quarter: the left stays left
      {&moving, 1, {10, 0, 10, 40}, {5, 20}},  // both ends moved: along with them
  };
  for (const auto& c : cases) {
    zgeomline g{};
    g.startx = -5, g.starty = 20, g.endx = 0, g.endy = 20;
    mapgeomalong(*c.e, c.kind, 10, from, c.to, &g);
    EXPECT_NEAR(g.startx, c.want[0], 1e-4f) << c.to[2];
    EXPECT_NEAR(g.starty, c.want[1], 1e-4f) << c.to[2];
    EXPECT_NEAR(std::hypot(g.endx - g.startx, g.endy - g.starty), 5, 1e-4f) << c.to[2];
  }
  // A half round off the line comes out the same half round.
  zgeomline arc{};
  const zcoord_tag a{0, 10}, m{-10, 20}, b{0, 30};
  arc3points(&a, &m, &b, &arc);
  const float to[4] = {10, 0, 10, 40};
  mapgeomalong(moving, 1, 10, from, to, &arc);
  EXPECT_NEAR(arc.radius, 10, 1e-3f);
  EXPECT_NEAR(arc.centrex, 10, 1e-3f);
  EXPECT_NEAR(arc.centrey, 20, 1e-3f);
}

}  // namespace
