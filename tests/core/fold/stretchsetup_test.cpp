// The line model of stretch by window: cut edges in pieces, line ends
// joined into nodes, lines against the window, coplanar panel groups, their
// classes and weights, and the redundant lines of a group.
#include "core/fold/stretchsetup.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/helpers3d.h"
#include "core/fold/picture3d.h"
#include "core/mfg/samplegeom.h"
#include "core/model/view.h"
#include "foldfixture.h"

namespace {

zstrline line2d(float x0, float y0, float x1, float y1, zfoldface* a, zfoldface* b = nullptr) {
  zstrline l;
  l.line[0] = x0;
  l.line[1] = y0;
  l.line[2] = x1;
  l.line[3] = y1;
  l.facea = a;
  l.faceb = b;
  return l;
}

TEST(StretchPieces, PieceLengthFollowsTheNarrowerFace) {
  struct {
    float w1, w2, want;
  } cases[] = {{100, -1, 10}, {20, -1, 6}, {100, 20, 6}, {20, 100, 6}, {10, 1000, 3}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(stretchpiecelength(c.w1, c.w2), c.want) << c.w1 << " " << c.w2;
  zitem* sq = foldtest::square(0, 0, 100);
  EXPECT_NEAR(outlinemeanwidth(sq), 50.0f, 1e-3f);
  idelitemlist_impl(&sq);
}

TEST(StretchPieces, ChainsCutIntoEqualContiguousPieces) {
  zitem* chain = foldtest::outline({{0, 0}, {95, 0}});  // there and back: two items of 95
  const std::vector<zitem*> pieces = cutchainpieces(chain, 10.0f);
  ASSERT_EQ(pieces.size(), 20u);
  float total = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    const float l = samplegeom::lengthof(pieces[k]);
    EXPECT_LE(l, 10.0f + 1e-4f);
    total += l;
    if (k > 0 && k != 10) {
      EXPECT_TRUE(samplegeom::same(samplegeom::endof(pieces[k - 1]), samplegeom::startof(pieces[k])));
    }
  }
  EXPECT_NEAR(total, 190.0f, 1e-3f);
  for (zitem* p : pieces) idelitemlist_impl(&p);
  idelitemlist_impl(&chain);
}

TEST(StretchCorners, ItemsComeTogetherAtTheirCorner) {
  // A square whose right side was moved in across its neighbours, and
  // whose top side falls short of the left one: crossing items meet at
  // their crossing, a cut that reaches nothing at the next item's start.
  zitem* chain = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  zlineitem* right = asline(chain->next);
  right->geom.startx = right->geom.endx = 9.5f;
  right->geom.starty = -1.0f;
  right->geom.endy = 11.0f;
  calcitemlength(right);
  zlineitem* top = asline(chain->next->next);
  top->geom.endx = 0.5f;
  calcitemlength(top);
  joinchaincorners(chain);
  const zcoord_tag want[4][2] = {{{0, 0}, {9.5f, 0}}, {{9.5f, 0}, {9.5f, 10}}, {{9.5f, 10}, {0, 10}}, {{0, 10}, {0, 0}}};
  int k = 0;
  for (const zitem* i = chain; i != nullptr; i = i->next, ++k) {
    EXPECT_NEAR(samplegeom::startof(i).x, want[k][0].x, 1e-4f) << k;
    EXPECT_NEAR(samplegeom::startof(i).y, want[k][0].y, 1e-4f) << k;
    EXPECT_NEAR(samplegeom::endof(i).x, want[k][1].x, 1e-4f) << k;
    EXPECT_NEAR(samplegeom::endof(i).y, want[k][1].y, 1e-4f) << k;
  }
  float c[2];
  ASSERT_TRUE(startcentroid(chain, c));
  EXPECT_NEAR(c[0], 4.75f, 1e-4f);
  EXPECT_NEAR(c[1], 5.0f, 1e-4f);
  EXPECT_FALSE(startcentroid(nullptr, c));
  idelitemlist_impl(&chain);
}

class StretchModel : public FoldDocTest {
 protected:
  zstretchset s_;
};

TEST_F(StretchModel, EndsJoinOnlyWhereTheirLinesShareAFace) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  s_.lines.push_back(line2d(0, 0, 10, 0, a));
  s_.lines.push_back(line2d(10.003f, 0, 10, 10, a));  // joins within 0.005
  s_.lines.push_back(line2d(10, 0, 20, 0, b));        // same point, other face
  s_.lines.push_back(line2d(10, 10, 10, 0, b, a));    // the fold: both faces
  stretchnodes(&s_);
  const auto& l = s_.lines;
  EXPECT_EQ(l[0].node[1], l[1].node[0]);
  EXPECT_EQ(l[0].node[1], l[3].node[1]);
  EXPECT_EQ(l[2].node[0], l[3].node[1]);  // through the fold that shares both
  EXPECT_EQ(l[1].node[1], l[3].node[0]);
  EXPECT_EQ(s_.nodes.size(), 4u);
  EXPECT_EQ(s_.nodes[static_cast<size_t>(l[0].node[1])].nlines, 4);
}

TEST_F(StretchModel, ClassesFromTheSidesOfTheCorners) {
  design({foldtest::square(0, 0, 10)});
  zstrgroup g;
  g.face = state()->designlist->facelist;
  const float pts[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  auto corners = [&](std::initializer_list<int> sides) {
    s_.nodes.clear();
    g.corners.clear();
    int k = 0;
    for (int side : sides) {
      zstrnode n;
      n.p3[0] = pts[k][0];
      n.p3[1] = pts[k][1];
      n.side = static_cast<int16_t>(side);
      g.corners.push_back(static_cast<int32_t>(s_.nodes.size()));
      s_.nodes.push_back(n);
      ++k;
    }
  };
  struct {
    std::initializer_list<int> sides;
    int bends, want;
  } cases[] = {
      {{1, 1, 1, 1}, 0, 1}, {{2, 2, 2, 2}, 0, 2}, {{0, 0, 0, 0}, 0, 0}, {{1, 2}, 0, 0},
      {{1, 2, 2, 1}, 0, 4}, {{1, 1, 1, 0}, 0, 4}, {{1, 1, 0, 0}, 0, 0}, {{1, 1, 0, 0}, 2, 4},
  };
  for (const auto& c : cases) {
    corners(c.sides);
    EXPECT_EQ(classifypanel(&s_, g, c.bends), c.want);
  }
  // A sliver of corners is no panel.
  corners({1, 1, 2});
  s_.nodes[2].p3[0] = 5.0f;
  s_.nodes[2].p3[1] = 0.01f;
  EXPECT_EQ(classifypanel(&s_, g, 0), 0);
}

TEST(StretchHandle, TheHandleTakesTheNearestCornerOnlyWithinReach) {
  zstretchset s;
  const float pts[3][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  zstrgroup g;
  for (const auto& p : pts) {
    zstrnode n;
    std::copy(p, p + 3, n.p3);
    g.corners.push_back(static_cast<int32_t>(s.nodes.size()));
    s.nodes.push_back(n);
  }
  g.caliper = 1.0f;  // reach 2.5 x 1 + 2.5 = 5
  struct {
    float at[3];
    int index;
    float x, y;
  } cases[] = {{{9, 1, 0}, 1, 10, 0}, {{10, 14.9f, 0}, 2, 10, 10}, {{5, 5, 5}, -1, 5, 5}, {{0, 0, 5.0f}, -1, 0, 0}};
  for (const auto& c : cases) {
    std::copy(c.at, c.at + 3, g.handle);
    panelhandlesnap(&s, g);
    EXPECT_EQ(g.handleindex, c.index);
    EXPECT_FLOAT_EQ(g.handle[0], c.x);
    EXPECT_FLOAT_EQ(g.handle[1], c.y);
  }
}

TEST_F(StretchModel, CoplanarTouchingFacesGroupUnderEighteenDegrees) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(40, 0, 10)});
  struct {
    float angle;  // turn of the second face about the shared edge
    bool joined;
  } cases[] = {{0.0f, true}, {0.30f, true}, {0.33f, false}, {1.5707964f, false}};
  for (const auto& c : cases) {
    s_.faces.clear();
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      f->facetransform = kIdentity3d;
      zstrface e;
      e.face = f;
      e.design = d;
      s_.faces.push_back(e);
    }
    // The second face turned about x = 10.
    zfoldface* f = d->facelist->next;
    const float cs = std::cos(c.angle), sn = std::sin(c.angle);
    f->facetransform.m[0] = cs;
    f->facetransform.m[2] = sn;
    f->facetransform.m[6] = -sn;
    f->facetransform.m[8] = cs;
    f->facetransform.m[9] = 10.0f - 10.0f * cs;
    f->facetransform.m[11] = -10.0f * sn;
    for (zstrface& e : s_.faces) {
      const zpt3 n = vec3::rotateonly({0, 0, 1}, e.face->facetransform);
      const zpt3 r = xformflatpt(15, 5, e.face->facetransform);
      e.normal[0] = n.x, e.normal[1] = n.y, e.normal[2] = n.z;
      e.ref3[0] = r.x, e.ref3[1] = r.y, e.ref3[2] = r.z;
      e.size = 100.0f;
    }
    s_.faces[0].size = 101.0f;
    s_.faces[0].ref3[0] = 5.0f;
    s_.faces[2].ref3[0] = 45.0f;
    s_.tolerance = 2.0f;
    const int n = groupcoplanarpanels(&s_);
    EXPECT_EQ(n, c.joined ? 2 : 3) << c.angle;
    EXPECT_EQ(s_.faces[0].group == s_.faces[1].group, c.joined) << c.angle;
    EXPECT_NE(s_.faces[2].group, s_.faces[0].group);  // coplanar but apart
  }
}

TEST_F(StretchModel, APanelOfTwoBoardsTakesTheThickerCaliper) {
  // Two designs of different board whose panels lie side by side in one
  // plane: the group is measured with the thicker board, whichever panel
  // leads it.
  for (const float first : {0.5f, 1.5f}) {
    zfolddesign* thin = design({foldtest::square(0, 0, 10)});
    zfolddesign* thick = design({foldtest::square(10, 0, 12)});
    thin->reals3[1] = first;
    thick->reals3[1] = 2.0f - first;
    zstretchset s;
    for (zfolddesign* d : {thin, thick}) {
      zstrface e;
      e.face = d->facelist;
      e.design = d;
      e.face->facetransform = kIdentity3d;
      e.normal[2] = 1.0f;
      e.ref3[0] = d == thin ? 5.0f : 16.0f;
      e.ref3[1] = 5.0f;
      s.faces.push_back(e);
    }
    s.tolerance = 2.0f;
    const float view[3] = {0, 0, -1};
    buildstretchpanels(&s, view);
    ASSERT_EQ(s.groups.size(), 1u) << first;
    EXPECT_EQ(s.groups[0].design, thick) << first;  // the larger panel leads
    EXPECT_FLOAT_EQ(s.groups[0].caliper, 1.5f) << first;
  }
}

TEST_F(StretchModel, LinesEndingMidLineAndParallelDuplicatesDrop) {
  zfolddesign* d = design({foldtest::square(0, 0, 100)});
  zfoldface* f = d->facelist;
  s_.lines.push_back(line2d(0, 0, 100, 0, f));
  s_.lines.push_back(line2d(50, 0, 50, 100, f));  // ends on the middle of the first
  s_.lines.push_back(line2d(0, 100, 100, 100, f));
  s_.lines.push_back(line2d(0, 0, 0, 100, f));
  std::vector<int32_t> lines = {0, 1, 2, 3};
  reducegrouplines(&s_, 3.5f, lines);
  // The left side closes the square that the bottom and the top span; the
  // bottom lies outside the triangle of the top and the left.
  EXPECT_EQ(lines, (std::vector<int32_t>{0, 2}));
  // Lines of another face span nothing for it.
  zfolddesign* other = design({foldtest::square(0, 0, 100)});
  s_.lines[3].facea = other->facelist;
  lines = {0, 1, 2, 3};
  reducegrouplines(&s_, 3.5f, lines);
  EXPECT_EQ(lines, (std::vector<int32_t>{0, 2, 3}));

  // In 3D: a short line along a longer one within 2.5 x caliper + 2.5.
  s_.lines.clear();
  s_.nodes.clear();
  const float p[6][3] = {{0, 0, 0}, {100, 0, 0}, {10, 1, 0}, {80, 1, 0}, {0, 50, 0}, {100, 50, 0}};
  for (const auto& q : p) {
    zstrnode n;
    n.p3[0] = q[0], n.p3[1] = q[1], n.p3[2] = q[2];
    s_.nodes.push_back(n);
  }
  for (int k = 0; k < 3; ++k) {
    zstrline l = line2d(0, 0, 0, 0, f);
    l.node[0] = 2 * k;
    l.node[1] = 2 * k + 1;
    l.length = dist3d({p[2 * k][0], p[2 * k][1], 0}, {p[2 * k + 1][0], p[2 * k + 1][1], 0});
    s_.lines.push_back(l);
  }
  lines = {1, 0, 2};
  dropparallelduplicates(&s_, 0.5f, lines);
  EXPECT_EQ(lines, (std::vector<int32_t>{0, 2}));
}

TEST_F(StretchModel, SharedCornersTakeTheWeightOfTheGroupChosenBySpan) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  for (int k = 0; k < 3; ++k) {
    zstrnode n;
    n.p3[0] = 10.0f * static_cast<float>(k);
    n.side = static_cast<int16_t>(k == 0 ? 0 : 1);
    s_.nodes.push_back(n);
  }
  // A deformed group over nodes 0 and 1 (span 20), a rigid one over 1 and 2
  // (span 10).
  zstrgroup deformed, rigid;
  deformed.klass = 4;
  deformed.face = d->facelist;
  deformed.high[0] = 20.0f;
  rigid.klass = 1;
  rigid.face = d->facelist->next;
  rigid.high[0] = 10.0f;
  for (int n : {0, 1}) {
    zstrentry e;
    e.node = n;
    e.p2[0] = s_.nodes[static_cast<size_t>(n)].p3[0];
    deformed.entries.push_back(e);
  }
  for (int n : {1, 2}) {
    zstrentry e;
    e.node = n;
    e.p2[0] = s_.nodes[static_cast<size_t>(n)].p3[0] - 10.0f;
    rigid.entries.push_back(e);
  }
  const float view[3] = {1, 0, -1};
  s_.groups = {deformed, rigid};
  s_.modea = 0;  // the larger span is chosen
  stretchweights(&s_, view);
  EXPECT_FLOAT_EQ(s_.groups[0].entries[1].weight, 0.5f);
  EXPECT_FLOAT_EQ(s_.groups[1].entries[0].weight, 0.5f);
  EXPECT_EQ(s_.groups[1].entries[0].source, 0);
  EXPECT_EQ(s_.groups[1].klass, 1);  // one shared corner is no gradient
  s_.groups = {deformed, rigid};
  s_.modea = 1;  // the smaller span, and no grading by position
  stretchweights(&s_, view);
  EXPECT_FLOAT_EQ(s_.groups[0].entries[1].weight, 1.0f);
  EXPECT_EQ(s_.groups[0].entries[1].source, 1);
  EXPECT_EQ(s_.groups[0].entries[0].weight, 0.0f);
}

TEST_F(StretchModel, AGradientOnlyWhereSharedCornersDiffer) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zstrgroup g;
  g.klass = 1;
  g.face = d->facelist;
  auto entry = [&](float x, float y, float w, int source) {
    zstrentry e;
    e.p2[0] = x;
    e.p2[1] = y;
    e.weight = w;
    e.source = static_cast<int16_t>(source);
    g.entries.push_back(e);
  };
  entry(0, 0, 1, 1);
  entry(10, 0, 1, 1);
  entry(5, 5, 1, -1);
  const float view[3] = {1, 0, -1};
  EXPECT_FALSE(stretchgradient(&s_, g, view));
  EXPECT_EQ(g.klass, 1);
  g.entries[0].weight = 0.0f;
  ASSERT_TRUE(stretchgradient(&s_, g, view));
  EXPECT_EQ(g.klass, 4);
  EXPECT_FLOAT_EQ(g.entries[2].weight, 0.5f);
  EXPECT_FLOAT_EQ(g.span, 10.0f);
  EXPECT_NEAR(g.sdir[0], 1.0f, 1e-5f);
  // Seen straight down the face, the view gives no direction along it.
  const float down[3] = {0, 0, -1};
  g.klass = 1;
  EXPECT_FALSE(stretchgradient(&s_, g, down));
}

TEST_F(StretchModel, NodesOnAGroupsFaceJoinItUpToThreeGroups) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zstrgroup g;
  g.face = d->facelist;
  auto node = [&](float x, float y, float z) {
    zstrnode n;
    n.p3[0] = x, n.p3[1] = y, n.p3[2] = z;
    s_.nodes.push_back(n);
    return static_cast<int32_t>(s_.nodes.size() - 1);
  };
  for (const auto& c : {std::pair<float, float>{0, 0}, {10, 0}, {10, 10}, {0, 10}}) {
    const int32_t n = node(c.first, c.second, 0);
    g.corners.push_back(n);
    s_.nodes[static_cast<size_t>(n)].groups[0] = 0;
    s_.nodes[static_cast<size_t>(n)].nattach = 1;
  }
  const int32_t inside = node(5, 5, 0.5f), above = node(5, 5, 3), beside = node(10.8f, 5, 0), away = node(14, 5, 0);
  const int32_t full = node(5, 6, 0);
  zstrnode& f = s_.nodes[static_cast<size_t>(full)];
  f.nattach = 3;
  f.groups[0] = 5, f.groups[1] = 6, f.groups[2] = 7;
  s_.groups = {g};
  attachnodestogroups(&s_, 1.6f);
  EXPECT_EQ(s_.nodes[static_cast<size_t>(inside)].nattach, 1);
  EXPECT_FLOAT_EQ(s_.nodes[static_cast<size_t>(inside)].dist[0], 0.5f);
  EXPECT_EQ(s_.nodes[static_cast<size_t>(beside)].nattach, 1);  // within reach of the outline
  EXPECT_EQ(s_.nodes[static_cast<size_t>(above)].nattach, 0);
  EXPECT_EQ(s_.nodes[static_cast<size_t>(away)].nattach, 0);
  EXPECT_EQ(s_.nodes[static_cast<size_t>(full)].nattach, 3);
  EXPECT_EQ(s_.nodes[0].nattach, 1);  // a corner is not attached twice
  EXPECT_EQ(s_.groups[0].entries.size(), 2u);
  // A node's groups by their keys: rigid 1, deformed by their view dot.
  s_.groups.resize(3);
  s_.groups[0].klass = 0;
  s_.groups[1].klass = 4;
  s_.groups[1].viewdot = -0.5f;
  s_.groups[2].klass = 2;
  zstrnode& n = s_.nodes[0];
  n.nattach = 3;
  n.groups[0] = 0, n.groups[1] = 1, n.groups[2] = 2;
  n.dist[0] = 0, n.dist[1] = 1, n.dist[2] = 2;
  sortnodegroups(&s_);
  EXPECT_EQ(n.groups[0], 2);
  EXPECT_EQ(n.groups[1], 1);
  EXPECT_EQ(n.groups[2], 0);
  EXPECT_EQ(n.dist[0], 2.0f);
}

TEST_F(StretchModel, AStretchedLineKeepsItsFreeEndOnItselfAndCarriesInsideEnds) {
  // A line at 45 degrees in x-y with its first end inside the window,
  // dragged 6 along x: the free end slides back along the line so that
  // only the drag's part along x counts.
  zstrline l;
  l.kind = 1;
  l.length = 10.0f;
  const float r = std::sqrt(0.5f);
  l.dir[0] = l.dir[1] = r;
  l.ends[0].inside = 1;
  l.ends[1].point[0] = l.ends[1].work[0] = 10.0f * r;
  l.ends[1].point[1] = l.ends[1].work[1] = 10.0f * r;
  l.ends[0].work[0] = 6.0f;
  // An inside line starting at the first end's place (dragged with it)
  // follows it.
  zstrline o;
  o.ends[0].inside = o.ends[1].inside = 1;
  o.ends[0].point[2] = 0.5f;
  o.ends[0].work[0] = 6.0f;
  o.ends[1].point[2] = 20.0f;
  s_.lines = {l, o};
  const float drag[3] = {1, 0, 0};
  propagatestretch(&s_, drag);
  const float along = 10.0f * r - 6.0f;  // the part of the line along x after the drag
  EXPECT_NEAR(s_.lines[0].ends[0].work[0], 10.0f * r - along * r, 1e-4f);
  EXPECT_NEAR(s_.lines[0].ends[0].work[1], 10.0f * r - along * r, 1e-4f);
  EXPECT_NEAR(s_.lines[1].ends[0].work[0], s_.lines[0].ends[0].work[0], 1e-4f);
  EXPECT_FLOAT_EQ(s_.lines[1].ends[1].work[0], 0.0f);  // too far from it
  EXPECT_FLOAT_EQ(s_.lines[1].ends[0].work[2], 0.0f);
  // A line whose ends agree is not stretched.
  s_.lines[0].ends[1].inside = 1;
  s_.lines[0].ends[0].work[0] = 1.0f;
  propagatestretch(&s_, drag);
  EXPECT_FLOAT_EQ(s_.lines[0].ends[0].work[0], 1.0f);
}

TEST_F(StretchModel, GroupFramesFromTheLinesSpanningMost) {
  // Two lines of a wall standing along x (the plane x-z), the group's
  // stored normal pointing to -y.
  const float p[4][3] = {{0, 0, 0}, {10, 0, 0}, {0, 0, 8}, {10, 0, 8}};
  for (const auto& q : p) {
    zstrnode n;
    n.p3[0] = q[0], n.p3[1] = q[1], n.p3[2] = q[2];
    s_.nodes.push_back(n);
  }
  for (int k = 0; k < 2; ++k) {
    zstrline l;
    l.node[0] = 2 * k;
    l.node[1] = 2 * k + 1;
    s_.lines.push_back(l);
  }
  zstrgroup g;
  g.normal[0] = 0, g.normal[1] = -1, g.normal[2] = 0;
  zmatrix3d frame = kIdentity3d;
  bool steep = true;
  EXPECT_EQ(groupframe(&s_, g, {}, &frame, &steep), 0);
  // Stretched along the wall: the first axis runs against the stretch in
  // the wall's plane.
  s_.dragdir[0] = 1, s_.dragdir[1] = 0, s_.dragdir[2] = 0;
  ASSERT_EQ(groupframe(&s_, g, {0, 1}, &frame, &steep), 1);
  EXPECT_TRUE(steep);
  EXPECT_NEAR(g.normal[1], -1.0f, 1e-5f);
  EXPECT_NEAR(frame.m[0], -1.0f, 1e-5f);
  EXPECT_NEAR(frame.m[7], -1.0f, 1e-5f);  // third axis the normal
  // Stretched into the wall: along the pair's first line.
  s_.dragdir[0] = 0, s_.dragdir[1] = 1;
  ASSERT_EQ(groupframe(&s_, g, {0, 1}, &frame, &steep), 1);
  EXPECT_FALSE(steep);
  EXPECT_NEAR(frame.m[0], 1.0f, 1e-5f);
  // One line alone gives the stored normal.
  EXPECT_EQ(groupframe(&s_, g, {0}, &frame, &steep), 2);
}

TEST(DeformedPull, AMinorityCornerJustBeyondTheMajorityPullsTheGroup) {
  const float far[2] = {0, 0}, centre[2] = {10, 0};
  struct {
    std::vector<std::array<float, 2>> minority;
    int pull;
  } cases[] = {
      {{{10, 10}}, -1},                       // one corner alone never pulls
      {{{10, 10}, {30, 0}}, 0},               // the first close beside the spread
      {{{100, 0}, {0, 100}}, -1},             // both far outside it
      {{{10, 2}, {0, -2}}, 1},                // the second only passes 3.2
      {{{10, 2}, {12, 0}}, -1},               // neither passes it
  };
  for (const auto& c : cases) EXPECT_EQ(deformedpullpoint(far, centre, c.minority), c.pull) << c.minority.size();
}

TEST_F(StretchModel, RigidGroupsMoveWithTheDragDeformedOnesTurn) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zstrgroup rigid, deformed;
  rigid.klass = 2;
  deformed.klass = 4;
  deformed.face = d->facelist;
  deformed.majority = 1;
  deformed.high[0] = 10.0f;
  deformed.dragdir[0] = 1.0f;
  s_.groups = {rigid, deformed};
  const float up[3] = {0, 0, 1};
  // The deformed group is the handle's, on the design's face.
  zfolddesign* other = design({foldtest::square(50, 0, 10)});
  s_.designs = {{d, 0.0f}, {other, 0.0f}};
  s_.faces.resize(1);
  s_.faces[0].face = d->facelist;
  s_.faces[0].design = d;
  s_.groups[1].faces = {0};
  s_.handlegroup = 1;
  movepanelgroups(&s_, up, 10.0f);
  EXPECT_FLOAT_EQ(s_.groups[0].moved[2], -10.0f);  // class 2 moves against the drag
  EXPECT_FLOAT_EQ(s_.groups[1].moved[2], 0.0f);
  const float r = std::sqrt(0.5f);
  EXPECT_NEAR(s_.groups[1].movednormal[0], -r, 1e-5f);  // lifted at its far end by 45 degrees
  EXPECT_NEAR(s_.groups[1].movednormal[2], r, 1e-5f);
  EXPECT_NEAR(s_.designs[0].angle, 0.785398f, 1e-4f);
  EXPECT_FLOAT_EQ(s_.designs[1].angle, 0.0f);  // owns no face of it
  EXPECT_NEAR(s_.slope, 1.0f, 1e-4f);
  movepanelgroups(&s_, up, -10.0f);  // lowered instead
  EXPECT_NEAR(s_.designs[0].angle, -0.785398f, 1e-4f);
  EXPECT_NEAR(s_.slope, -1.0f, 1e-4f);
  // Below the least turn nothing is stored.
  movepanelgroups(&s_, up, 0.001f);
  EXPECT_FLOAT_EQ(s_.designs[0].angle, 0.0f);
  EXPECT_FLOAT_EQ(s_.slope, 0.0f);
  movepanelgroups(&s_, up, 0.0f);
  EXPECT_NEAR(s_.groups[1].movednormal[2], 1.0f, 1e-5f);
}

TEST_F(StretchModel, ADeformedGroupLiftedSquareToItTurnsAboutItsHingeWhereverItsHighPointLies) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zstrgroup g;
  g.klass = 4;
  g.face = d->facelist;
  g.majority = 1;
  g.dragdir[0] = 1.0f;  // the hinge runs along y through the origin
  // The high point on the hinge itself, as the weights may put it: the
  // corners say how far the group reaches across.
  g.high[1] = 10.0f;
  const float corners[4][2] = {{0, 0}, {0, 10}, {10, 0}, {10, 10}};
  for (const auto& c : corners) {
    zstrnode n;
    n.p3[0] = c[0];
    n.p3[1] = c[1];
    g.corners.push_back(static_cast<int32_t>(s_.nodes.size()));
    s_.nodes.push_back(n);
  }
  s_.groups = {g};
  const float up[3] = {0, 0, 1};
  movepanelgroups(&s_, up, 10.0f);
  const float r = std::sqrt(0.5f);
  EXPECT_NEAR(s_.groups[0].movednormal[0], -r, 1e-5f);
  EXPECT_NEAR(s_.groups[0].movednormal[1], 0.0f, 1e-5f);
  EXPECT_NEAR(s_.groups[0].movednormal[2], r, 1e-5f);
  EXPECT_NEAR(std::fabs(s_.groups[0].hinge[1]), 1.0f, 1e-5f);  // kept for the solve
}

TEST_F(StretchModel, ShortProjectionsKeepTheFirstEndsState) {
  zview_tag view{};
  z3dcamera& c = view.camera;
  c.words[0] = 800;
  c.words[1] = 600;
  c.distance = 400.0f;
  c.viewangle = 1.0f;
  c.elevation = 1.5707964f;
  c.eye[2] = 400.0f;
  setviewmatrix(&c);
  float centre[2];
  const float o[3] = {0, 0, 0};
  projectpoint3d(&c, o, centre);
  const float w[4] = {centre[0] - 50, centre[0] + 50, centre[1] - 50, centre[1] + 50};
  zstrline l;
  // Along the view: a projection of no length inside the window.
  l.ends[1].point[2] = 30.0f;
  classifystretchline(&c, nullptr, 1, l, w);
  EXPECT_EQ(l.ends[0].inside, 1);
  EXPECT_EQ(l.ends[1].inside, 1);
  EXPECT_EQ(l.enter, -1.0f);
  EXPECT_FLOAT_EQ(l.leave, 31.0f);
  // Across the window's edge: the first end in, the far end out.
  float edge[2];
  const float far[3] = {200, 0, 0};
  projectpoint3d(&c, far, edge);
  zstrline m;
  m.ends[1].point[0] = 200.0f;
  classifystretchline(&c, nullptr, 1, m, w);
  EXPECT_EQ(m.ends[0].inside, 1);
  EXPECT_EQ(m.ends[1].inside, 0);
  EXPECT_EQ(m.enter, -1.0f);
  EXPECT_NEAR(m.leave, 200.0f * 50.0f / (edge[0] - centre[0]), 0.05f);
  // Mode 2 marks only the ends found inside, with 2.
  m.ends[1].inside = 1;
  classifystretchline(&c, nullptr, 2, m, w);
  EXPECT_EQ(m.ends[0].inside, 2);
  EXPECT_EQ(m.ends[1].inside, 1);
}

}  // namespace

TEST_F(StretchModel, GroupLinesAddedFarthestFirstOutsideTheChosenBands) {
  // A 100 x 40 face, a slot line inside it and a line 20 beyond its top.
  const float seg[6][4] = {{0, 0, 100, 0}, {100, 0, 100, 40}, {0, 40, 100, 40},
                           {0, 0, 0, 40},  {30, 20, 70, 20},  {0, 60, 100, 60}};
  zfolddesign* d = design({foldtest::square(0, 0, 100)});
  zstrface f;
  f.face = d->facelist;
  for (int k = 0; k < 6; ++k) {
    for (int e = 0; e < 2; ++e) {
      zstrnode n;
      n.p2[0] = n.p3[0] = seg[k][2 * e];
      n.p2[1] = n.p3[1] = seg[k][2 * e + 1];
      s_.nodes.push_back(n);
    }
    zstrline l = line2d(seg[k][0], seg[k][1], seg[k][2], seg[k][3], f.face);
    l.node[0] = 2 * k;
    l.node[1] = 2 * k + 1;
    s_.lines.push_back(l);
    if (k < 5) f.lines.push_back(k);
  }
  s_.faces.push_back(f);
  zstrgroup g;
  g.faces = {0};
  for (bool noframe : {true, false}) {
    s_.faces[0].lines = {0, 1, 2, 3, 4};
    // The longest line first, then the one standing farthest from it; the
    // slot inside the band between them and the sides touching it stay out.
    std::vector<int32_t> lines;
    EXPECT_EQ(nextgroupline(&s_, g, 0.0f, noframe, lines), 1) << noframe;
    EXPECT_EQ(lines, (std::vector<int32_t>{0, 2})) << noframe;
    EXPECT_EQ(nextgroupline(&s_, g, 0.0f, noframe, lines), 0) << noframe;
    // A line beyond the band is taken, unless the threshold is beyond it.
    s_.faces[0].lines.push_back(5);
    std::vector<int32_t> far = lines;
    EXPECT_EQ(nextgroupline(&s_, g, 25.0f, noframe, far), 0) << noframe;
    EXPECT_EQ(nextgroupline(&s_, g, 0.0f, noframe, lines), 1) << noframe;
    EXPECT_EQ(lines.back(), 5) << noframe;
  }
  zstrgroup none;
  std::vector<int32_t> lines;
  EXPECT_EQ(nextgroupline(&s_, none, 0.0f, true, lines), 0);
}

namespace {

// The flat point of a scene point in a face placed by t.
void flatof(const zmatrix3d& t, zpt3 p, float out[2]) {
  const zpt3 q = invxformpt3d(p, t);
  out[0] = q.x;
  out[1] = q.y;
}

}  // namespace

TEST_F(StretchModel, MemberFacesMapFromTheGroupsFirstFace) {
  struct {
    const char* what;
    zmatrix3d member;
    float normal[3];
  } cases[] = {
      {"turned a quarter and moved", {{0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 2, 0}}, {0, 0, 1}},
      {"folded back onto the plane", {{1, 0, 0, 0, -1, 0, 0, 0, -1, 3, 0, 0}}, {0, 0, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s_ = zstretchset{};
    s_.dragdir[0] = 0.6f;
    s_.dragdir[1] = 0.8f;
    s_.dragdir[2] = 0.0f;
    s_.faces.resize(2);
    s_.faces[1].saved = c.member;
    for (int k = 0; k < 3; ++k) s_.faces[1].normal[k] = c.normal[k];
    // The member's outline as lines in its own frame, its corners as nodes.
    const float corners[4][2] = {{0, 0}, {12, 0}, {12, 5}, {0, 5}};
    for (int k = 0; k < 4; ++k) {
      zstrnode n;
      const zpt3 p = xformflatpt(corners[k][0], corners[k][1], c.member);
      n.p3[0] = p.x, n.p3[1] = p.y, n.p3[2] = p.z;
      s_.nodes.push_back(n);
      const float* e = corners[(k + 1) % 4];
      zstrline l = line2d(corners[k][0], corners[k][1], e[0], e[1], nullptr);
      l.node[0] = k;
      l.node[1] = (k + 1) % 4;
      s_.lines.push_back(l);
      s_.faces[1].lines.push_back(k);
    }
    zstrgroup g;
    g.klass = 1;
    g.faces = {0, 1};
    for (int k = 0; k < 4; ++k) {
      zstrentry e;
      e.node = k;
      g.entries.push_back(e);
    }
    s_.groups = {g};
    const float view[3] = {0, 0, -1};
    facetransformsofgroups(&s_, view);
    const ztransform_tag& own = s_.faces[0].grouptransform;
    EXPECT_FLOAT_EQ(own.m11, 1.0f);
    EXPECT_FLOAT_EQ(own.tx, 0.0f);
    // Any point of the first face lands where the member has it.
    const ztransform_tag& t = s_.faces[1].grouptransform;
    for (const float* q : {corners[0], corners[2]}) {
      const float p[2] = {q[0] + 3.0f, q[1] - 7.0f};
      float want[2];
      flatof(c.member, xformflatpt(p[0], p[1], s_.faces[0].saved), want);
      EXPECT_NEAR(t.tx + t.m11 * p[0] + t.m12 * p[1], want[0], 1e-3f);
      EXPECT_NEAR(t.ty + t.m21 * p[0] + t.m22 * p[1], want[1], 1e-3f);
    }
    for (const zstrentry& e : s_.groups[0].entries) {
      EXPECT_EQ(e.face, 1);
      EXPECT_NEAR(e.local[0], corners[e.node][0], 1e-4f);
      EXPECT_NEAR(e.local[1], corners[e.node][1], 1e-4f);
    }
    // A rigid group stretches along the drag.
    EXPECT_FLOAT_EQ(s_.groups[0].dragdir[1], 0.8f);
    EXPECT_FLOAT_EQ(s_.groups[0].stretchdot, 0.0f);
  }
}

TEST_F(StretchModel, GroupsStandingOnTheHandlesCornersFollowIt) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, 0, 10)});
  // The handle's panel lies in z = 0; a wall stands on its edge x = 10.
  const float p3[6][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 10}, {10, 10, 10}};
  for (const auto& p : p3) {
    zstrnode n;
    for (int k = 0; k < 3; ++k) n.p3[k] = p[k];
    s_.nodes.push_back(n);
  }
  zstrgroup handle;
  handle.klass = 4;
  handle.face = d->facelist;
  handle.dragdir[0] = 1.0f;
  handle.corners = {0, 1, 2, 3};
  zstrgroup wall;
  wall.klass = 3;
  wall.face = d->facelist->next;
  wall.normal[0] = 1.0f;
  wall.normal[2] = 0.0f;
  wall.corners = {1, 3, 4, 5};
  const float flat[4][2] = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};  // of nodes 1, 3, 4, 5 in the wall
  for (int k = 0; k < 4; ++k) {
    zstrentry e;
    e.node = wall.corners[static_cast<size_t>(k)];
    e.p2[0] = flat[k][0];
    e.p2[1] = flat[k][1];
    wall.entries.push_back(e);
  }
  zstrgroup parallel = wall, apart = wall, seen = wall;
  parallel.normal[0] = 0.0f;  // lies in the handle's plane
  parallel.normal[2] = 1.0f;
  for (zstrentry& e : apart.entries) e.node = e.node == 1 ? 4 : e.node == 3 ? 5 : e.node;  // shares no corner
  seen.klass = 0;
  seen.viewdot = 0.5f;  // seen too squarely to follow
  s_.groups = {handle, wall, parallel, apart, seen};
  const float view[3] = {0, 0, 1};
  EXPECT_EQ(followpickedgroup(&s_, view), 0);  // no handle picked
  s_.handlegroup = 0;
  s_.handlepoint = 2;  // node 2: the handle reaches 10 along the side
  EXPECT_EQ(followpickedgroup(&s_, view), 1);
  const zstrgroup& g = s_.groups[1];
  EXPECT_EQ(g.klass, 5);
  EXPECT_EQ(g.entries[static_cast<size_t>(g.handleentry)].node, 1);
  EXPECT_EQ(g.entries[static_cast<size_t>(g.handleentry2)].node, 3);
  EXPECT_FLOAT_EQ(g.range[0], 0.0f);
  EXPECT_FLOAT_EQ(g.range[1], 1.0f);
  const float weights[4] = {0, 1, 0, 1};
  const int16_t marks[4] = {1, 1, 0, 0};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(g.entries[k].weight, weights[k]) << k;
    EXPECT_EQ(g.entries[k].mark, marks[k]) << k;
  }
  for (size_t k = 2; k < 5; ++k) EXPECT_EQ(s_.groups[k].klass, k == 4 ? 0 : 3) << k;
}

TEST_F(StretchModel, OnlyADeformedGroupTurnsItsDesign) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  const float up[3] = {0, 0, 1};
  for (const int32_t klass : {4, 5}) {
    SCOPED_TRACE(klass);
    zstrgroup g;
    g.klass = klass;
    g.face = d->facelist;
    g.high[0] = 10.0f;
    g.dragdir[0] = 1.0f;
    g.faces = {0};
    s_.groups = {g};
    s_.designs = {{d, 0.0f}};
    s_.faces.resize(1);
    s_.faces[0].face = d->facelist;
    s_.faces[0].design = d;
    movepanelgroups(&s_, up, 10.0f);
    // Both lift at the far end; a follower leaves its design's turn alone.
    EXPECT_NEAR(s_.groups[0].movednormal[2], std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(s_.designs[0].angle, klass == 4 ? 0.785398f : 0.0f, 1e-4f);
  }
}
