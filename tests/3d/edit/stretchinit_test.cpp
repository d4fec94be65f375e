// Setting up stretch by window on cartons in the 3D view: which designs
// take part, the lines made of their folds and cut edges, the window's
// classification and what refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../renderfixture.h"
#include "3d/edit/stretchsolve.h"
#include "3d/scene/selection.h"
#include "core/mfg/loops.h"
#include "core/fold/displaydata.h"
#include "core/fold/facedomains.h"
#include "core/model/sectiontree.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/picture3d.h"
#include "core/fold/stretchrecord.h"
#include "core/fold/render3d.h"
#include "core/fold/toolrecords.h"
#include "core/fold/undo3d.h"
#include "core/fold/foldorder.h"
#include "core/lang/message.h"
#include "core/model/itemextent.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;

class StretchInit : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    window800();
    view_->camera.elevation = 1.5f;  // nearly straight down
  }
  void TearDown() override {
    iClearStretchByWindow_impl(doc_);
    RenderDocTest::TearDown();
  }
  // The stretch window around the scene rectangle, in window pixels.
  void window(float x0, float y0, float x1, float y1) {
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (float x : {x0, x1})
      for (float y : {y0, y1}) {
        const float p[3] = {x, y, 0};
        float w[2];
        projectpoint3d(&view_->camera, p, w);
        for (int k = 0; k < 2; ++k) {
          lo[k] = std::min(lo[k], w[k]);
          hi[k] = std::max(hi[k], w[k]);
        }
      }
    state()->dragrect[0] = lo[0];
    state()->dragrect[1] = lo[1];
    state()->dragrect[2] = hi[0];
    state()->dragrect[3] = hi[1];
  }
  int init() { return iInitStretchByWindow_impl(doc_, view_, nullptr, 0, 0); }
  // The stretch runs along the scene's x axis.
  void alongx() {
    state()->curaxis = 1;
    state()->axisvec[0] = 1.0f;
    state()->axisvec[1] = state()->axisvec[2] = 0.0f;
  }
  // Two flat panels 100 and 60 long, the stretch along x and the window
  // over the first panel's far end and the whole second panel.
  zfolddesign* flatpair() {
    zfolddesign* d = tube({100, 60}, 40, kPi);
    alongx();
    window(80, -40, 260, 90);
    return d;
  }
  // Two flat panels 100 and 60 long and, far above them, a panel 30 wide
  // glued on the given one of them at (x, 20): own is the entry of the
  // panels' side, other the glued panel's, its corner placed on the
  // anchor. The stretch runs along x.
  struct zgluedpair {
    zfolddesign* d;
    zfolddesign* e;
    zlinkentry* own;
    zlinkentry* other;
  };
  zgluedpair gluedpair(zfoldface* (*panel)(zfolddesign*), float x) {
    zgluedpair g{tube({100, 60}, 40, kPi), tube({30}, 20, kPi), new zlinkentry{}, new zlinkentry{}};
    zmatrix3d away = kIdentity3d;
    away.m[10] = 900.0f;
    transformdesign(away, g.e);
    alongx();
    g.own->kind = g.other->kind = 1;
    g.own->face = panel(g.d);
    g.own->design = g.d;
    g.own->anchor[0] = x;
    g.own->anchor[1] = 20.0f;
    g.other->face = g.e->facelist;
    g.other->design = g.e;
    g.other->placement = ztransform_tag{x, 20, 1, 0, 0, 1};
    g.own->partner = g.other;
    g.other->partner = g.own;
    g.d->links = g.own;
    g.e->links = g.other;
    return g;
  }
  static zfoldface* firstpanel(zfolddesign* d) { return d->facelist; }
  static zfoldface* secondpanel(zfolddesign* d) { return d->facelist->next; }
  zstretchset* set() { return state()->stretchdata != nullptr ? state()->stretchdata->set : nullptr; }
};

TEST_F(StretchInit, NothingToStretchRefuses) {
  EXPECT_EQ(iInitStretchByWindow_impl(nullptr, view_, nullptr, 0, 0), 0);
  zfolddesign* d = tube({100, 60}, 40, kPi);
  window(500, 500, 600, 600);  // around nothing
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(state()->designselection, nullptr);
  EXPECT_EQ(state()->stretchdata, nullptr);
  window(50, 20, 50, 20);  // no size
  EXPECT_EQ(init(), 0);
  // Only a solid selected.
  int stand = 0;
  d->vertexdata = reinterpret_cast<zvertexrecord*>(&stand);
  toggle3ddesign(doc_, d);
  window(-10, -10, 200, 60);
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(state()->stretchdata, nullptr);
  d->vertexdata = nullptr;
}

TEST_F(StretchInit, FoldsAndCutEdgesInPiecesOfTheirFaces) {
  zfolddesign* d = tube({100, 60}, 40, kPi);
  window(80, -40, 260, 90);  // over the second panel and the fold
  const int r = init();
  ASSERT_GE(r, 1);
  zstretchset* s = set();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->designs.size(), 1u);
  EXPECT_EQ(s->faces.size(), 2u);
  int folds = 0;
  float longest[2] = {0, 0};
  for (const zstrline& l : s->lines) {
    if (l.fold != nullptr) {
      ++folds;
      continue;
    }
    const float len = std::hypot(l.line[2] - l.line[0], l.line[3] - l.line[1]);
    const int face = l.facea == d->facelist ? 0 : 1;
    longest[face] = std::max(longest[face], len);
  }
  EXPECT_EQ(folds, 1);
  // Mean widths 2 x 4000 / 280 and 2 x 2400 / 200.
  EXPECT_LE(longest[0], 0.3f * 8000.0f / 280.0f + 1e-3f);
  EXPECT_GT(longest[0], 0.3f * 8000.0f / 280.0f - 1.0f);
  EXPECT_LE(longest[1], 0.3f * 24.0f + 1e-3f);
  // Every end joined into a node placed in the scene; the window (the box
  // of the turned rectangle on the screen) holds the nodes on the second
  // panel's side and none at the far end of the first.
  for (const zstrline& l : s->lines) {
    ASSERT_GE(l.node[0], 0);
    EXPECT_EQ(s->nodes[static_cast<size_t>(l.node[0])].placed, 1);
  }
  bool in = false, out = false;
  for (const zstrnode& n : s->nodes) {
    if (n.side != 0) {
      in = true;
      EXPECT_GT(n.p2[0], 20.0f);
    } else {
      out = out || n.p2[0] < 20.0f;
    }
  }
  EXPECT_TRUE(in);
  EXPECT_TRUE(out);
  EXPECT_EQ(s->done, 0);
  // The two flat panels form one coplanar group.
  EXPECT_EQ(s->groups.size(), 1u);
  EXPECT_EQ(s->faces[0].group, s->faces[1].group);
  EXPECT_FLOAT_EQ(s->ratio, 1.0f);
  // A second set-up replaces the first.
  EXPECT_GE(init(), 1);
  EXPECT_EQ(set()->designs.size(), 1u);
}

TEST_F(StretchInit, CopiesOfOneMasterStretchOnce) {
  zfolddesign* m = tube({100, 60}, 40, kPi);
  zfolddesign* c = tube({100, 60}, 40, kPi);
  window(80, -40, 260, 90);  // fitting the camera settles the copies: made after it
  // Its display data was made while it was a master of its own: it goes
  // before the design becomes a copy, which only shares its master's.
  releasemasterdisplay(doc_, c);
  c->masterp = m;
  toggle3ddesign(doc_, m);
  toggle3ddesign(doc_, c);
  ASSERT_GE(init(), 1);
  ASSERT_EQ(set()->designs.size(), 1u);
  EXPECT_EQ(state()->stretchdata->ndesigns, 1);
}

TEST_F(StretchInit, ACutEdgeOfTwoFacesGivesALineForEach) {
  // Two panels joined by a fold along half their common edge; the other
  // half is a slit, a cut edge of both.
  zfolddesign* d = design({foldtest::outline({{0, 0}, {20, 0}, {20, 10}, {20, 20}, {0, 20}}),
                           foldtest::outline({{20, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 10}})});
  fold(d, d->facelist, d->facelist->next, 20, 0, 20, 10, kPi);
  toggle3ddesign(doc_, d);
  window(10, -5, 60, 30);
  ASSERT_GE(init(), 1);
  zstretchset* s = set();
  int ona = 0, onb = 0;
  for (const zstrline& l : s->lines) {
    if (l.fold != nullptr || std::fabs(l.line[0] - 20.0f) > 1e-3f || std::fabs(l.line[2] - 20.0f) > 1e-3f) continue;
    EXPECT_LE(std::fabs(l.line[3] - l.line[1]), 3.0f + 1e-3f);
    if (l.facea == d->facelist) ++ona;
    else if (l.facea == d->facelist->next) ++onb;
  }
  // Pieces of at most 0.3 x 10 (both faces' mean width) along the 10 long
  // slit: 4 for each face.
  EXPECT_EQ(ona, 4);
  EXPECT_EQ(onb, 4);
  EXPECT_TRUE(msgok());
}

// The right end of a face's outline.
float rightof(const zfoldface* f) {
  float x = -1e30f;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next)
    x = std::max({x, asline(i)->geom.startx, asline(i)->geom.endx});
  return x;
}

TEST_F(StretchInit, DraggingLengthensTheCutPanelAndCarriesTheOneInside) {
  zfolddesign* d = tube({100, 60}, 40, kPi);
  alongx();
  // A hole in the second panel, near its far side.
  newloop(&d->facelist->next->loops);
  d->facelist->next->loops->items = foldtest::square(140, 15, 10);
  // A dimension from the first panel's far corner to the second's.
  auto* dim = new z3ddim{};
  dim->exte[0] = dim->end[0] = 160.0f;
  dim->value = 160.0f;
  state()->dims3d.push_back(dim);
  window(80, -40, 260, 90);
  ASSERT_GE(init(), 1);
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  zfold* f = d->foldlist;
  EXPECT_EQ(set()->dims.size(), 1u);
  state()->dragfield = 1;
  iStretchByWindow_impl(doc_, 10.0f, 3);  // a preview moves no outline
  EXPECT_FLOAT_EQ(rightof(b), 160.0f);
  EXPECT_EQ(state()->dragfield, 0);  // the pending drag value is answered
  EXPECT_FLOAT_EQ(state()->stretchamount, 10.0f);
  iStretchByWindow_impl(doc_, 10.0f, 0);
  EXPECT_NEAR(rightof(a), 110.0f, 1e-4f);
  EXPECT_NEAR(rightof(b), 170.0f, 1e-4f);
  EXPECT_NEAR(f->start[0], 110.0f, 1e-4f);
  EXPECT_EQ(set()->state, 1);
  EXPECT_NEAR(dim->exte[0], 170.0f, 1e-4f);  // its end follows the corner
  EXPECT_NEAR(asline(b->loops->items)->geom.startx, 150.0f, 1e-4f);  // the hole goes with its panel
  EXPECT_FLOAT_EQ(dim->exts[0], 0.0f);
  EXPECT_NEAR(dim->value, 170.0f, 1e-3f);
  // Every step starts again from the set-up's geometry.
  iStretchByWindow_impl(doc_, -5.0f, 1);
  EXPECT_NEAR(rightof(b), 155.0f, 1e-4f);
  iStretchByWindow_impl(doc_, 0.0f, 0);
  EXPECT_FLOAT_EQ(rightof(a), 100.0f);
  EXPECT_FLOAT_EQ(rightof(b), 160.0f);
  EXPECT_FLOAT_EQ(f->start[0], 100.0f);
  iStretchByWindow_impl(doc_, 4.0f, 2);
  EXPECT_EQ(set()->state, 2);
  EXPECT_NEAR(rightof(b), 164.0f, 1e-4f);
  // With its design gone from the scene the record stretches nothing.
  state()->designlist = d->next;
  iStretchByWindow_impl(doc_, 9.0f, 0);
  state()->designlist = d;
  EXPECT_NEAR(rightof(b), 164.0f, 1e-4f);
  // Clearing the tool in the middle of a drag keeps what the drag reached.
  iStretchByWindow_impl(doc_, 7.0f, 0);
  iClearStretchByWindow_impl(doc_);
  EXPECT_EQ(state()->stretchdata, nullptr);
  EXPECT_NEAR(rightof(b), 167.0f, 1e-4f);
}

// A panel whose corners take shares of the drag (a gradient between its
// neighbours, or a follower of the handle) moves each corner by its part,
// and keeps the corners it shares with its neighbour where they go.
TEST_F(StretchInit, CornersOfAGradedPanelMoveByTheirWeights) {
  zfolddesign* d = flatpair();
  ASSERT_GE(init(), 1);
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  zstretchset* s = set();
  int32_t group = -1;
  for (const zstrface& e : s->faces)
    if (e.face == b) group = e.group;
  ASSERT_GE(group, 0);
  zstrgroup& g = s->groups[static_cast<size_t>(group)];
  ASSERT_FALSE(g.entries.empty());
  for (zstrentry& e : g.entries) e.weight = s->nodes[static_cast<size_t>(e.node)].p3[0] > 150.0f ? 0.5f : 1.0f;
  const int32_t was = g.klass;
  g.klass = 4;
  g.graded = 1;
  iStretchByWindow_impl(doc_, 10.0f, 0);
  EXPECT_NEAR(rightof(a), 110.0f, 1e-4f);
  EXPECT_NEAR(rightof(b), 165.0f, 1e-4f);  // its far side takes half the drag
  EXPECT_NEAR(d->foldlist->start[0], 110.0f, 1e-4f);
  // Weights that are no shares of the drag leave the panel to its sides.
  g.graded = 0;
  iStretchByWindow_impl(doc_, 10.0f, 0);
  EXPECT_NEAR(rightof(b), 170.0f, 1e-4f);
  g.klass = was;
}

// A panel the window cuts, pulled partly out of its plane, lengthens to
// the new reach of its moving end: that end goes d along the drag and keeps
// its height e off it, so the panel's flat length becomes sqrt(d^2 + e^2).
// Every corner of the moving end goes by that one change along the drag's
// direction in the plane: the panels keep their right angles.
TEST_F(StretchInit, ACutPanelLengthensToTheReachOfItsMovingEnd) {
  struct {
    float tilt;    // of the drag out of the panels' plane
    float amount;
  } cases[] = {{0.0f, 10.0f}, {kPi / 3, 10.0f}, {kPi / 3, -10.0f}, {kPi / 2, 10.0f}};
  for (const auto& c : cases) {
    iClearStretchByWindow_impl(doc_);
    freesellist(&state()->designselection);
    zfolddesign* d = tube({100, 60}, 40, kPi);
    toggle3ddesign(doc_, d);
    state()->curaxis = 1;
    state()->axisvec[0] = std::cos(c.tilt);
    state()->axisvec[1] = 0.0f;
    state()->axisvec[2] = std::sin(c.tilt);
    window(80, -40, 260, 90);
    ASSERT_GE(init(), 1);
    const zstretchset* s = set();
    ASSERT_EQ(s->groups.size(), 1u);
    ASSERT_EQ(s->groups[0].klass, 4);  // its corners lie on both sides of the window's edge
    ASSERT_EQ(s->groups[0].graded, 0);
    {
      // It stretches in its own plane from its far moving corner, pulled
      // towards a staying corner just beyond the moving corners' spread
      // (the window's near edge slants across the panel in this view).
      const zstrgroup& g = s->groups[0];
      auto pt = [](const float* v) { return zpt3{v[0], v[1], v[2]}; };
      EXPECT_NEAR(vec3::len(pt(g.dragdir)), 1.0f, 1e-5f);
      EXPECT_NEAR(vec3::dot(pt(g.dragdir), pt(g.normal)), 0.0f, 1e-5f);
      bool pulled = false;
      for (const zstrentry& e : g.entries) {
        const zpt3 q = xformflatpt(e.p2[0], e.p2[1], g.face->facetransform);
        if (s->nodes[static_cast<size_t>(e.node)].side != g.majority &&
            vec3::dot(vec3::unit(vec3::sub(q, pt(g.ref)), 1e-12f), pt(g.dragdir)) > 0.99999f)
          pulled = true;
      }
      EXPECT_TRUE(pulled);
    }
    iStretchByWindow_impl(doc_, c.amount, 0);
    // From its staying end (x = 0) the panel reaches 160 along x.
    const float cu = std::cos(c.tilt), dd = 160.0f * cu + c.amount, e = 160.0f * std::sin(c.tilt);
    const float change = cu < 1e-3f ? 0.0f : std::sqrt(dd * dd + e * e) - 160.0f;
    zfoldface* a = d->facelist;
    zfoldface* b = a->next;
    EXPECT_NEAR(rightof(b), 160.0f + change, 1e-3f) << c.tilt;
    EXPECT_NEAR(rightof(a), 100.0f + change, 1e-3f) << c.tilt;
    // It turns about the hinge across x as far as its moving end rose.
    const float rise = std::atan2(c.amount * std::sin(c.tilt), 160.0f + c.amount * cu);
    if (cu > 1e-3f) { EXPECT_NEAR(std::fabs(s->designs[0].angle), std::fabs(rise), 1e-4f) << c.tilt; }
    // The panel turns about that hinge alone: it does not lean sideways
    // (the group's own drag direction runs from a corner across the slanted
    // window edge).
    const zpt3 na = vec3::unit(vec3::rotateonly({0, 0, 1}, d->facelist->facetransform), 1e-12f);
    if (cu > 1e-3f) {
      EXPECT_NEAR(na.y, 0.0f, 1e-4f) << c.tilt;
      EXPECT_NEAR(std::fabs(na.x), std::fabs(std::sin(rise)), 1e-4f) << c.tilt;
    }
    for (const zfoldface* f : {a, b})
      for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
        const zgeomline& g = asline(i)->geom;
        for (float y : {g.starty, g.endy}) EXPECT_NEAR(std::fabs(y - 20.0f), 20.0f, 1e-4f) << c.tilt;
        if (std::fabs(g.starty - g.endy) > 1.0f) { EXPECT_NEAR(g.startx, g.endx, 1e-4f) << c.tilt; }
      }
    iStretchByWindow_impl(doc_, 0.0f, 0);
    EXPECT_FLOAT_EQ(rightof(b), 160.0f);
  }
}

TEST_F(StretchInit, TheFaceSectionTakesTheStretchedOutline) {
  zfolddesign* d = tube({100, 60}, 40, kPi);
  alongx();
  zfoldface* b = d->facelist->next;
  zitemtree* section = newnamedtreenode("FACE2");
  b->outlinesection = section;
  refillfacesection(b);
  EXPECT_NEAR(section->extent.xmax, 160.0f, 1e-4f);
  // Its inside lines in the face's own section.
  zitemtree* face = newnamedtreenode("FACE2");
  zitemtree* inside = newnamedtreenode("INSIDE");
  addsectionnode(inside, "INSIDE", 200, face);
  b->facesection = face;
  b->insidelines = newlinexy(110, 20, 150, 20);
  refillinsidesection(b);
  EXPECT_NEAR(inside->extent.xmax, 150.0f, 1e-4f);
  window(80, -40, 260, 90);
  ASSERT_GE(init(), 1);
  iStretchByWindow_impl(doc_, 10.0f, 0);
  EXPECT_NEAR(section->extent.xmax, 170.0f, 1e-4f);
  EXPECT_NEAR(inside->extent.xmin, 120.0f, 1e-4f);
  EXPECT_NEAR(inside->extent.xmax, 160.0f, 1e-4f);
  iStretchByWindow_impl(doc_, 0.0f, 0);
  EXPECT_NEAR(section->extent.xmax, 160.0f, 1e-4f);
  EXPECT_NEAR(inside->extent.xmax, 150.0f, 1e-4f);
  iClearStretchByWindow_impl(doc_);
  b->outlinesection = nullptr;
  b->facesection = nullptr;
  ideletetree_impl(&section);
  ideletetree_impl(&face);
}

TEST_F(StretchInit, FoldsBetweenPanelsWideEnoughSplitTheirAngles) {
  struct {
    float middle;
    size_t entries;
  } cases[] = {{60, 2}, {2, 0}};
  for (const auto& c : cases) {
    iClearStretchByWindow_impl(doc_);
    freesellist(&state()->designselection);
    zfolddesign* d = tube({100, c.middle, 100}, 40, kPi / 2);
    toggle3ddesign(doc_, d);
    window(-300, -300, 300, 300);
    ASSERT_GE(init(), 1);
    const zstretchset* s = set();
    ASSERT_EQ(s->foldtable.size(), c.entries) << c.middle;
    for (const zstrfoldentry& e : s->foldtable) {
      EXPECT_GT(e.far[0], 2.25f);
      EXPECT_NEAR(e.split[0], 0.0f, 1e-4f);
      EXPECT_NEAR(e.split[1], 0.0f, 1e-4f);
      EXPECT_NEAR(e.split[2], 0.0f, 1e-4f);  // the groups' turn is the whole fold
    }
  }
}

TEST_F(StretchInit, AFoldedCartonRefoldsWithTheStretchedPanel) {
  zfolddesign* d = tube({100, 60, 100}, 40, kPi / 2);
  toggle3ddesign(doc_, d);
  window(-400, -400, 400, 400);
  ASSERT_GE(init(), 1);
  zstretchset* s = set();
  // The middle panel's far half moves, along its own length in the scene.
  zfoldface* middle = d->facelist->next;
  zfoldface* last = middle->next;
  for (zstrnode& n : s->nodes) n.side = static_cast<int16_t>(n.p2[0] > 130.0f ? 1 : 0);
  const zpt3 along = vec3::rotateonly({1, 0, 0}, middle->facetransform);
  s->dragdir[0] = along.x, s->dragdir[1] = along.y, s->dragdir[2] = along.z;
  const zpt3 before = xformflatpt(260, 0, last->facetransform);
  iStretchByWindow_impl(doc_, 10.0f, 0);
  EXPECT_NEAR(rightof(middle), 170.0f, 1e-4f);
  const zpt3 after = xformflatpt(270, 0, last->facetransform);
  EXPECT_NEAR(after.x - before.x, 10.0f * along.x, 1e-3f);
  EXPECT_NEAR(after.y - before.y, 10.0f * along.y, 1e-3f);
  EXPECT_NEAR(after.z - before.z, 10.0f * along.z, 1e-3f);
  // The folds keep their angles.
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) EXPECT_NEAR(f->angle, kPi / 2, 1e-6f);
}

TEST_F(StretchInit, StretchSettings) {
  iSetStretchDragMode_impl(doc_, 3);
  ASSERT_NE(set(), nullptr);
  EXPECT_EQ(set()->stretchmode, 3);
  set()->lengthfactor = 10.0f;
  set()->offsetbase = 1.0f;
  EXPECT_NEAR(iSetStretchAngle_impl(doc_, 0, 2.0f * kPi + 0.1f), 10.0f * std::tan(0.1f) - 1.0f, 1e-4f);
  EXPECT_NEAR(set()->angle, 0.1f, 1e-5f);
  // Beyond 75 degrees the angle is kept and the normalised angle is the value.
  EXPECT_NEAR(iSetStretchAngle_impl(doc_, 0, 80.0f * kPi / 180.0f), 80.0f * kPi / 180.0f, 1e-5f);
  EXPECT_NEAR(set()->angle, 0.1f, 1e-5f);
  EXPECT_EQ(iSetStretchReference_impl(doc_, view_, nullptr, 400, 300, 5.0f), 0);  // nothing to snap to
  EXPECT_EQ(set()->hasreference, 0);
}

// The reference snaps on its own document and view whatever pair is
// current, onto an edge end, and leaves the caller's pair current.
TEST_F(StretchInit, TheReferenceSnapsForItsOwnDocument) {
  tube({100, 60}, 40, kPi);
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  const float corner[3] = {0, 0, 0};
  float w[2];
  projectpoint3d(&view_->camera, corner, w);
  zdoc_tag other{};
  setcurdoc(&other);
  setcurview(nullptr);
  EXPECT_EQ(iSetStretchReference_impl(doc_, view_, nullptr, static_cast<int>(std::lround(w[0])),
                                      static_cast<int>(std::lround(w[1])), 8.0f),
            1);
  EXPECT_EQ(getcurdoc(), &other);
  EXPECT_EQ(getcurview(), nullptr);
  setcurdoc(doc_);
  setcurview(view_);
  ASSERT_NE(set(), nullptr);
  EXPECT_EQ(set()->hasreference, 1);
  EXPECT_LT(std::hypot(set()->reference[0], set()->reference[1], set()->reference[2]), 1.0f);
}

TEST_F(StretchInit, PointsBetweenAStayingAndAMovingEdgeStretchInProportion) {
  zfolddesign* d = tube({100, 60}, 40, kPi);
  alongx();
  // A hole in the middle of the first panel, whose near side stays.
  newloop(&d->facelist->loops);
  d->facelist->loops->items = foldtest::square(40, 15, 10);
  // And a line drawn on it from the staying side to the fold.
  d->facelist->insidelines = newlinexy(0, 30, 100, 30);
  // The fold as drawn.
  idelitemlist_impl(&d->foldlist->drawnline);
  d->foldlist->drawnline = newlinexy(100, 0, 100, 40);
  // A link entry anchored on it.
  d->links = new zlinkentry{};
  d->links->face = d->facelist;
  d->links->design = d;
  d->links->anchor[0] = 50.0f;
  d->links->anchor[1] = 20.0f;
  window(60, -40, 260, 90);
  ASSERT_GE(init(), 1);
  zfoldface* a = d->facelist;
  iStretchByWindow_impl(doc_, 10.0f, 0);
  EXPECT_NEAR(rightof(a), 110.0f, 1e-3f);
  float lo = 1e30f, hi = -1e30f;
  for (const zitem* i = a->loops->items; i != nullptr; i = i->next) {
    lo = std::min({lo, asline(i)->geom.startx, asline(i)->geom.endx});
    hi = std::max({hi, asline(i)->geom.startx, asline(i)->geom.endx});
  }
  // Between the left side (staying) and the fold (moving by 10).
  EXPECT_NEAR(lo, 44.0f, 1e-3f);
  EXPECT_NEAR(hi, 55.0f, 1e-3f);
  EXPECT_NEAR(asline(a->insidelines)->geom.startx, 0.0f, 1e-3f);
  EXPECT_NEAR(asline(a->insidelines)->geom.endx, 110.0f, 1e-3f);
  EXPECT_NEAR(d->links->anchor[0], 55.0f, 1e-3f);
  EXPECT_NEAR(d->links->anchor[1], 20.0f, 1e-3f);
  EXPECT_NEAR(asline(d->foldlist->drawnline)->geom.startx, 110.0f, 1e-3f);
  EXPECT_NEAR(asline(d->foldlist->drawnline)->geom.endy, 40.0f, 1e-3f);
  // Back at the start value the hole is where it was, exactly.
  iStretchByWindow_impl(doc_, 0.0f, 0);
  EXPECT_FLOAT_EQ(asline(a->loops->items)->geom.startx, 40.0f);
  EXPECT_FLOAT_EQ(d->links->anchor[0], 50.0f);
}

TEST_F(StretchInit, ACommittedStretchIsUndoneAndRedoneWhole) {
  zfolddesign* d = flatpair();
  ASSERT_GE(init(), 1);
  const int before = undorecords3d(doc_);
  iStretchByWindow_impl(doc_, 6.0f, 0);
  EXPECT_EQ(undorecords3d(doc_), before);  // a drag step is not an undo step
  iStretchByWindow_impl(doc_, 8.0f, 2);
  EXPECT_EQ(undorecords3d(doc_), before + 1);
  EXPECT_NEAR(rightof(d->facelist->next), 168.0f, 1e-3f);
  iClearStretchByWindow_impl(doc_);
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_FLOAT_EQ(rightof(d->facelist), 100.0f);
  EXPECT_FLOAT_EQ(rightof(d->facelist->next), 160.0f);
  EXPECT_FLOAT_EQ(d->foldlist->start[0], 100.0f);
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_NEAR(rightof(d->facelist->next), 168.0f, 1e-3f);
  EXPECT_NEAR(d->foldlist->start[0], 108.0f, 1e-3f);
}

TEST_F(StretchInit, AStretchSetUpBeforeAnUndoStretchesNothing) {
  zfolddesign* d = flatpair();
  ASSERT_GE(init(), 1);
  iStretchByWindow_impl(doc_, 8.0f, 2);
  ASSERT_EQ(apply3dundo(0), 1);
  // The record names the faces the undo put aside.
  iStretchByWindow_impl(doc_, 3.0f, 0);
  EXPECT_FLOAT_EQ(rightof(d->facelist->next), 160.0f);
}

TEST_F(StretchInit, AFoldBesideATurnedPanelTakesItsTurn) {
  zfolddesign* d = tube({100, 60}, 40, kPi / 2);
  toggle3ddesign(doc_, d);
  window(-400, -400, 400, 400);
  ASSERT_GE(init(), 1);
  zstretchset* s = set();
  zfold* f = d->foldlist;
  int32_t groups[2] = {-1, -1};
  for (const zstrface& e : s->faces) {
    if (e.face == f->firstface) groups[0] = e.group;
    if (e.face == f->secondface) groups[1] = e.group;
  }
  ASSERT_GE(groups[0], 0);
  ASSERT_GE(groups[1], 0);
  ASSERT_NE(groups[0], groups[1]);
  // The second panel turned by 0.2 about the fold line.
  const zpt3 u = vec3::unit(vec3::sub(xformflatpt(f->end[0], f->end[1], f->firstface->facetransform),
                                      xformflatpt(f->start[0], f->start[1], f->firstface->facetransform)),
                            1e-12f);
  zstrgroup& g = s->groups[static_cast<size_t>(groups[1])];
  g.klass = 4;
  const zpt3 n{g.normal[0], g.normal[1], g.normal[2]};
  const zpt3 turned = vec3::add(vec3::add(vec3::mul(n, std::cos(0.2f)), vec3::mul(vec3::cross(u, n), std::sin(0.2f))),
                                vec3::mul(u, vec3::dot(u, n) * (1.0f - std::cos(0.2f))));
  g.movednormal[0] = turned.x, g.movednormal[1] = turned.y, g.movednormal[2] = turned.z;
  applystretchgeometry(s, 1.0f);
  EXPECT_NEAR(std::fabs(f->angle - kPi / 2), 0.2f, 1e-4f);
  applystretchgeometry(s, 0.0f);
  EXPECT_FLOAT_EQ(f->angle, kPi / 2);
}

TEST_F(StretchInit, ABaseFaceOnATurningPanelTurnsAboutItsHingeAndTakesItsDesignAlong) {
  zfolddesign* d = tube({100, 60}, 40, kPi / 2);
  toggle3ddesign(doc_, d);
  window(-400, -400, 400, 400);
  ASSERT_GE(init(), 1);
  zstretchset* s = set();
  const zstrface& base = s->faces[0];
  ASSERT_EQ(base.reachedby, nullptr);
  ASSERT_GE(base.group, 0);
  zstrgroup& g = s->groups[static_cast<size_t>(base.group)];
  zfoldface* a = base.face;
  zfoldface* b = a->next;
  // The hinge at the panel's far-left corner, across its length.
  const zpt3 hinge = xformflatpt(0, 0, base.saved);
  const zpt3 along = vec3::rotateonly({1, 0, 0}, base.saved);
  g.ref[0] = hinge.x, g.ref[1] = hinge.y, g.ref[2] = hinge.z;
  g.dragdir[0] = along.x, g.dragdir[1] = along.y, g.dragdir[2] = along.z;
  const zpt3 n = vec3::unit(vec3::rotateonly({0, 0, 1}, base.saved), 1e-12f);
  g.normal[0] = n.x, g.normal[1] = n.y, g.normal[2] = n.z;
  const zpt3 axis = vec3::unit(vec3::cross(n, along), 1e-12f);
  const zpt3 nb = vec3::unit(vec3::rotateonly({0, 0, 1}, b->facetransform), 1e-12f);
  const float foldangle = d->foldlist->angle;

  struct {
    int klass;
    float angle;
    bool turns;
  } cases[] = {{4, 0.2f, true}, {4, -0.3f, true}, {4, 5e-6f, false}, {1, 0.2f, false}, {3, 0.2f, false}};
  for (const auto& c : cases) {
    g.klass = c.klass;
    s->designs[0].angle = c.angle;
    stretchsolve(doc_, s, 0);
    const zpt3 m = vec3::unit(vec3::rotateonly({0, 0, 1}, a->facetransform), 1e-12f);
    if (!c.turns) {
      for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(a->facetransform.m[k], base.saved.m[k]) << c.klass << " " << c.angle;
      continue;
    }
    // The turn is the one the group measured: the far end rises to the
    // normal's side for a positive angle.
    const zpt3 cr = vec3::cross(n, m);
    EXPECT_NEAR(vec3::dot(cr, axis), -std::sin(c.angle), 1e-5f) << c.angle;
    EXPECT_NEAR(vec3::dot(m, n), std::cos(c.angle), 1e-5f) << c.angle;
    const zpt3 h = xformflatpt(0, 0, a->facetransform);
    EXPECT_NEAR(dist3d(h, hinge), 0.0f, 1e-3f) << c.angle;
    // The other panel keeps its fold and turns with it.
    EXPECT_FLOAT_EQ(d->foldlist->angle, foldangle);
    const zpt3 mb = vec3::unit(vec3::rotateonly({0, 0, 1}, b->facetransform), 1e-12f);
    EXPECT_NEAR(vec3::dot(mb, nb), std::cos(c.angle), 1e-5f) << c.angle;
  }
}

TEST_F(StretchInit, AGluedDesignFollowsTheStretchedFaceItIsGluedTo) {
  const auto [d, e, own, other] = gluedpair(secondpanel, 140.0f);
  window(80, -40, 260, 90);
  ASSERT_GE(init(), 1);
  ASSERT_EQ(set()->designs.size(), 1u);
  iStretchByWindow_impl(doc_, 0.0f, 0);
  const zpt3 at0 = xformflatpt(0, 0, e->facelist->facetransform);
  EXPECT_NEAR(at0.x, 140.0f, 1e-3f);
  EXPECT_NEAR(at0.y, 20.0f, 1e-3f);
  iStretchByWindow_impl(doc_, 10.0f, 0);
  const zpt3 at10 = xformflatpt(0, 0, e->facelist->facetransform);
  EXPECT_NEAR(at10.x, 150.0f, 1e-3f);
  EXPECT_NEAR(at10.y, 20.0f, 1e-3f);
  EXPECT_NEAR(at10.z, at0.z, 1e-4f);
  // A closure partner keeps its own place; so does a link that is no glue.
  other->kind = 3;
  iStretchByWindow_impl(doc_, 4.0f, 0);
  EXPECT_NEAR(xformflatpt(0, 0, e->facelist->facetransform).x, 150.0f, 1e-3f);
  other->kind = 1;
  own->kind = 0;
  iStretchByWindow_impl(doc_, 6.0f, 0);
  EXPECT_NEAR(xformflatpt(0, 0, e->facelist->facetransform).x, 150.0f, 1e-3f);
  own->kind = 1;
  iStretchByWindow_impl(doc_, 6.0f, 0);
  EXPECT_NEAR(xformflatpt(0, 0, e->facelist->facetransform).x, 146.0f, 1e-3f);
  // Committed, the stretch is taken back with the glued design's place.
  iStretchByWindow_impl(doc_, 8.0f, 2);
  EXPECT_NEAR(xformflatpt(0, 0, e->facelist->facetransform).x, 148.0f, 1e-3f);
  iClearStretchByWindow_impl(doc_);
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_NEAR(xformflatpt(0, 0, e->facelist->facetransform).y, 900.0f, 1e-3f);
  // The link stands where it stood, on a face the design holds again.
  EXPECT_FLOAT_EQ(own->anchor[0], 140.0f);
  EXPECT_FLOAT_EQ(own->anchor[1], 20.0f);
  EXPECT_FLOAT_EQ(other->placement.tx, 140.0f);
  EXPECT_EQ(own->face, d->facelist->next);
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_NEAR(xformflatpt(0, 0, e->facelist->facetransform).x, 148.0f, 1e-3f);
  EXPECT_NEAR(xformflatpt(0, 0, e->facelist->facetransform).y, 20.0f, 1e-3f);
  EXPECT_NEAR(own->anchor[0], 148.0f, 1e-3f);
  EXPECT_NEAR(other->placement.tx, 148.0f, 1e-3f);
  EXPECT_EQ(own->face, d->facelist->next);
  // A stretch after the redo starts from the stretched anchor.
  iClearStretchByWindow_impl(doc_);
  window(80, -40, 260, 90);
  ASSERT_GE(init(), 1);
  iStretchByWindow_impl(doc_, 2.0f, 0);
  EXPECT_NEAR(own->anchor[0], 150.0f, 1e-3f);
}

// A design glued along a fold whose far end the window takes turns with
// the fold line in its face, and the fold it is glued along stays its own:
// the link finds it again by its number, with the crease as the partner
// sees it.
TEST_F(StretchInit, AGlueAlongATurningFoldTurnsWithItAndKeepsItsCrease) {
  const auto [d, e, own, other] = gluedpair(firstpanel, 100.0f);
  own->fold = d->foldlist;
  own->placement = ztransform_tag{5, 0, 1, 0, 0, 1};
  window(80, 30, 260, 90);  // the fold's upper end, not its lower
  ASSERT_GE(init(), 1);
  zstretchset* s = set();
  ASSERT_EQ(s->bends.size(), 1u);
  EXPECT_EQ(s->bends[0].foldnumber, 1);
  EXPECT_EQ(s->bends[0].facenumber, 1);
  own->fold = nullptr;  // as a restore would leave it
  iStretchByWindow_impl(doc_, 10.0f, 0);
  const zfold* f = d->foldlist;
  ASSERT_NEAR(f->start[0], 100.0f, 1e-3f);
  ASSERT_NEAR(f->end[0], 110.0f, 1e-3f);
  const float turn = std::atan2(-10.0f, 40.0f);
  EXPECT_NEAR(other->placement.m11, std::cos(turn), 1e-4f);
  EXPECT_NEAR(other->placement.m21, std::sin(turn), 1e-4f);
  EXPECT_NEAR(other->placement.m12, -std::sin(turn), 1e-4f);
  EXPECT_NEAR(other->placement.tx, own->anchor[0], 1e-4f);  // its corner stays on the anchor
  EXPECT_NEAR(other->placement.ty, own->anchor[1], 1e-4f);
  EXPECT_EQ(own->fold, d->foldlist);
  const zstrbend& b = s->bends[0];
  EXPECT_EQ(b.fold, d->foldlist);
  EXPECT_EQ(b.face, d->facelist);
  EXPECT_NEAR(b.ends[0], 105.0f, 1e-3f);
  EXPECT_NEAR(b.ends[2], 115.0f, 1e-3f);
  EXPECT_NEAR(b.ends[3], 40.0f, 1e-3f);
  EXPECT_NEAR(b.length, std::hypot(10.0f, 40.0f), 1e-3f);
  EXPECT_NEAR(b.direction[0], 10.0f / std::hypot(10.0f, 40.0f), 1e-4f);
  iStretchByWindow_impl(doc_, 0.0f, 0);
  EXPECT_FLOAT_EQ(other->placement.m11, 1.0f);
  EXPECT_FLOAT_EQ(other->placement.tx, 100.0f);
  EXPECT_NEAR(s->bends[0].ends[2], 105.0f, 1e-4f);
  // An entry whose link the design no longer holds keeps its crease.
  s->bends[0].link = other;
  EXPECT_EQ(rebindbendentries(s, d), 0);
  EXPECT_NE(s->bends[0].crease, nullptr);
}

// The undo of a stretch trades the design's folds for the copies it kept;
// the links glued along them, the design's own and its partner's far end,
// follow by number, on the way back and forward again.
TEST_F(StretchInit, LinksGluedAlongAFoldFollowTheFoldsAnUndoPutsBack) {
  const auto [d, e, own, other] = gluedpair(firstpanel, 100.0f);
  own->fold = d->foldlist;
  other->otherdesign = d;
  other->otherfold = d->foldlist;
  window(80, 30, 260, 90);
  ASSERT_GE(init(), 1);
  iStretchByWindow_impl(doc_, 10.0f, 2);
  iClearStretchByWindow_impl(doc_);
  const zfold* stretched = d->foldlist;
  ASSERT_EQ(apply3dundo(0), 1);
  ASSERT_NE(d->foldlist, stretched);
  EXPECT_EQ(own->fold, d->foldlist);
  EXPECT_EQ(other->otherfold, d->foldlist);
  EXPECT_FLOAT_EQ(own->fold->end[0], 100.0f);
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_EQ(d->foldlist, stretched);
  EXPECT_EQ(own->fold, stretched);
  EXPECT_EQ(other->otherfold, stretched);
  // Undone again and the redo dropped, the stretched folds are gone: the
  // links still stand on folds of the design.
  ASSERT_EQ(apply3dundo(0), 1);
  ASSERT_NE(push3dundo(state(), 1), nullptr);
  dropopenundo(doc_);
  EXPECT_EQ(state()->redohead, nullptr);
  ASSERT_EQ(own->fold, d->foldlist);
  ASSERT_EQ(other->otherfold, d->foldlist);
  EXPECT_FLOAT_EQ(own->fold->end[0], 100.0f);
  EXPECT_FLOAT_EQ(other->otherfold->end[0], 100.0f);
}

// The joint records naming the stretched design's fold and faces, its own
// and one of the glued design's held by the glue, follow them by number
// through undo and redo; with the redo dropped they still name the
// design's own.
TEST_F(StretchInit, JointRecordsFollowTheFoldsAndFacesAnUndoPutsBack) {
  const auto [d, e, own, other] = gluedpair(firstpanel, 100.0f);
  own->fold = d->foldlist;
  zfoldjoint* tie = takejointrecord();
  tie->nfolds = 1;
  tie->nfaces = 2;
  d->joints = tie;
  zfoldjoint* ring = takejointrecord();
  ring->kind = 2;
  ring->partner = d;
  ring->nfolds = 1;
  ring->nfaces = 2;
  e->joints = ring;
  other->joints.push_back(ring);
  other->njoints = 1;
  tie->folds[0] = ring->folds[0] = d->foldlist;
  tie->faces[0] = ring->faces[0] = d->facelist;
  tie->faces[1] = d->facelist->next;
  ring->faces[1] = e->facelist;
  auto expectnamed = [&](const char* when) {
    ASSERT_EQ(d->joints, tie) << when;
    ASSERT_EQ(e->joints, ring) << when;
    EXPECT_EQ(tie->folds[0], d->foldlist) << when;
    EXPECT_EQ(ring->folds[0], d->foldlist) << when;
    EXPECT_EQ(tie->faces[0], d->facelist) << when;
    EXPECT_EQ(tie->faces[1], d->facelist->next) << when;
    EXPECT_EQ(ring->faces[0], d->facelist) << when;
    EXPECT_EQ(ring->faces[1], e->facelist) << when;
  };
  window(80, 30, 260, 90);
  ASSERT_GE(init(), 1);
  iStretchByWindow_impl(doc_, 10.0f, 2);
  iClearStretchByWindow_impl(doc_);
  const zfold* stretched = d->foldlist;
  expectnamed("stretched");
  ASSERT_EQ(apply3dundo(0), 1);
  ASSERT_NE(d->foldlist, stretched);
  expectnamed("undo");
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_EQ(d->foldlist, stretched);
  expectnamed("redo");
  ASSERT_EQ(apply3dundo(0), 1);
  ASSERT_NE(push3dundo(state(), 1), nullptr);
  dropopenundo(doc_);
  EXPECT_EQ(state()->redohead, nullptr);
  expectnamed("redo dropped");
  EXPECT_FLOAT_EQ(tie->folds[0]->end[0], 100.0f);
  ASSERT_EQ(other->joints.size(), 1u);
  EXPECT_EQ(other->joints[0], ring);
}

TEST_F(StretchInit, PanelsSquareToTheSceneAxesArePlates) {
  struct {
    float angle;
    int16_t second;
  } cases[] = {{kPi / 2, 1}, {kPi, 1}, {kPi * 3 / 4, 0}};
  for (const auto& c : cases) {
    iClearStretchByWindow_impl(doc_);
    freesellist(&state()->designselection);
    zfolddesign* d = tube({100, 60}, 40, c.angle);
    toggle3ddesign(doc_, d);
    window(-400, -400, 400, 400);
    ASSERT_GE(init(), 1);
    const zstretchset* s = set();
    for (const zstrface& f : s->faces) {
      if (f.design != d) continue;
      EXPECT_EQ(f.thinplate, f.face == d->facelist ? 1 : c.second) << c.angle;
    }
  }
}

TEST_F(StretchInit, LoopsAlongAFoldStretchWithTheFaceOfTheirSide) {
  zfolddesign* d = tube({100, 60}, 40, kPi);
  alongx();
  zfold* f = d->foldlist;
  // The first panel stretches up to the fold; the second moves whole.
  newloop(&f->sideloops[0]);
  f->sideloops[0]->items = foldtest::outline({{85, 10}, {100, 10}, {100, 30}, {85, 30}});
  newloop(&f->sideloops[1]);
  f->sideloops[1]->items = foldtest::outline({{100, 2}, {150, 2}, {150, 38}, {100, 38}});
  window(80, -40, 260, 90);
  ASSERT_GE(init(), 1);
  auto span = [](const zholesec* h) {
    zsize_tag b{};
    itemlistextent(h->items, &b);
    return std::pair<float, float>{b.xmin, b.xmax};
  };
  iStretchByWindow_impl(doc_, 10.0f, 0);
  EXPECT_NEAR(span(f->sideloops[0]).first, 93.5f, 1e-3f);
  EXPECT_NEAR(span(f->sideloops[0]).second, 110.0f, 1e-3f);
  EXPECT_NEAR(span(f->sideloops[1]).first, 110.0f, 1e-3f);
  EXPECT_NEAR(span(f->sideloops[1]).second, 160.0f, 1e-3f);
  // It moved whole with its panel, every corner alike.
  EXPECT_NEAR(std::fabs(calcchainarea(f->sideloops[1]->items)), 50.0f * 36.0f, 0.05f);
  iStretchByWindow_impl(doc_, 0.0f, 0);
  EXPECT_FLOAT_EQ(span(f->sideloops[1]).second, 150.0f);
  EXPECT_FLOAT_EQ(span(f->sideloops[0]).first, 85.0f);
}

// A cut-out across a fold, a half on each side meeting on the fold line,
// is made again about the stretched fold: the half on the stretching panel
// does not widen with it, and the halves stay together.
TEST_F(StretchInit, ACutOutAcrossAFoldStaysWholeAboutTheStretchedFold) {
  zfolddesign* d = tube({100, 60}, 40, kPi);
  alongx();
  zfold* f = d->foldlist;
  auto open = [](std::initializer_list<zcoord_tag> pts) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    const std::vector<zcoord_tag> p(pts);
    for (size_t k = 0; k + 1 < p.size(); ++k) appenditemtail(newlinexy(p[k].x, p[k].y, p[k + 1].x, p[k + 1].y), &head, &tail);
    return head;
  };
  newloop(&f->sideloops[0]);
  f->sideloops[0]->items = open({{100, 10}, {90, 10}, {90, 30}, {100, 30}});
  newloop(&f->sideloops[1]);
  f->sideloops[1]->items = open({{100, 30}, {110, 30}, {110, 10}, {100, 10}});
  window(80, -40, 260, 90);
  ASSERT_GE(init(), 1);
  auto box = [](const zholesec* h) {
    zsize_tag b{};
    itemlistextent(h->items, &b);
    return b;
  };
  iStretchByWindow_impl(doc_, 10.0f, 0);
  ASSERT_NEAR(f->start[0], 110.0f, 1e-3f);
  const zsize_tag one = box(f->sideloops[0]), two = box(f->sideloops[1]);
  EXPECT_NEAR(one.xmin, 100.0f, 1e-3f);
  EXPECT_NEAR(one.xmax, 110.0f, 1e-3f);
  EXPECT_NEAR(two.xmin, 110.0f, 1e-3f);
  EXPECT_NEAR(two.xmax, 120.0f, 1e-3f);
  EXPECT_NEAR(one.ymin, 10.0f, 1e-3f);
  EXPECT_NEAR(two.ymax, 30.0f, 1e-3f);
  // The halves meet where they met, on the fold.
  EXPECT_NEAR(asline(f->sideloops[0]->items)->geom.startx, asline(f->sideloops[1]->items->next->next)->geom.endx, 1e-4f);
  iStretchByWindow_impl(doc_, 0.0f, 0);
  EXPECT_FLOAT_EQ(box(f->sideloops[0]).xmin, 90.0f);
}

TEST_F(StretchInit, ATurnedViewTakesTheMirrorImageTheOtherWay) {
  // The window holds the right end only; turned, its mirror image across
  // the design's middle holds the left end, which is pulled the other way.
  struct {
    int modeb;
    int16_t mirrored;
    float left;
  } cases[] = {{0, 0, 0.0f}, {1, 1, -10.0f}};
  for (const auto& c : cases) {
    iClearStretchByWindow_impl(doc_);
    freesellist(&state()->designselection);
    zfolddesign* d = tube({100, 60}, 40, kPi);
    toggle3ddesign(doc_, d);
    alongx();
    window(140, -40, 175, 90);
    ASSERT_GE(iInitStretchByWindow_impl(doc_, view_, nullptr, 0, c.modeb), 1);
    zstretchset* s = set();
    EXPECT_EQ(s->mirrored, c.mirrored);
    EXPECT_FLOAT_EQ(s->dragdir[0], 1.0f);
    auto leftof = [](const zfoldface* f) {
      float x = 1e30f;
      for (const zitem* i = f->outlineitems; i != nullptr; i = i->next)
        x = std::min({x, asline(i)->geom.startx, asline(i)->geom.endx});
      return x;
    };
    iStretchByWindow_impl(doc_, 10.0f, 0);
    EXPECT_NEAR(rightof(d->facelist->next), 170.0f, 1e-3f) << c.modeb;
    EXPECT_NEAR(leftof(d->facelist), c.left, 1e-3f) << c.modeb;
    iStretchByWindow_impl(doc_, 0.0f, 0);
    EXPECT_FLOAT_EQ(leftof(d->facelist), 0.0f);
  }
}

TEST_F(StretchInit, TheToolSettingsOutliveANewSetUp) {
  tube({100, 60}, 40, kPi);
  iSetStretchDragMode_impl(doc_, 3);
  ASSERT_NE(set(), nullptr);
  set()->hasreference = 1;
  set()->reference[0] = 50.0f;
  set()->reference[1] = 20.0f;
  window(80, -40, 260, 90);
  ASSERT_GE(init(), 1);
  const zstretchset* s = set();
  EXPECT_EQ(s->stretchmode, 3);
  ASSERT_EQ(s->hasreference, 1);
  EXPECT_FLOAT_EQ(s->reference[0], 50.0f);
  const zpt3 v = vec3::unit(vec3::sub(zpt3{view_->camera.target[0], view_->camera.target[1], view_->camera.target[2]},
                                      zpt3{view_->camera.eye[0], view_->camera.eye[1], view_->camera.eye[2]}),
                            1e-12f);
  const zpt3 off = vec3::sub(zpt3{50, 20, 0}, zpt3{view_->camera.eye[0], view_->camera.eye[1], view_->camera.eye[2]});
  EXPECT_NEAR(s->refdepth, vec3::dot(off, v), 1e-2f);
  EXPECT_GT(s->refdepth, 0.0f);
}

TEST_F(StretchInit, ARoundedCornerTheWindowCutsStaysRound) {
  zfolddesign* d = tube({100, 60}, 40, kPi);
  alongx();
  zfoldface* b = d->facelist->next;
  idelitemlist_impl(&b->outlineitems);
  b->outlineitems = foldtest::outline({{100, 0}, {150, 0}, {160, 10}, {160, 40}, {100, 40}});
  zgeomline& g = asline(b->outlineitems->next)->geom;
  g.centrex = 150.0f, g.centrey = 10.0f, g.radius = 10.0f, g.sweep = kPi / 2;
  calcgeomlength(&g);
  // The window takes the right side and the arc's upper part.
  window(156, -40, 260, 90);
  ASSERT_GE(init(), 1);
  iStretchByWindow_impl(doc_, 10.0f, 0);
  const zgeomline& a = asline(b->outlineitems->next)->geom;
  EXPECT_NEAR(a.startx, 160.0f, 1e-3f);
  EXPECT_NEAR(a.starty, 0.0f, 1e-3f);
  EXPECT_NEAR(a.endx, 170.0f, 1e-3f);
  EXPECT_NEAR(a.endy, 10.0f, 1e-3f);
  EXPECT_NEAR(a.radius, 10.0f, 1e-3f);
  EXPECT_NEAR(asline(b->outlineitems)->geom.endx, 160.0f, 1e-3f);
  iStretchByWindow_impl(doc_, 0.0f, 0);
  EXPECT_FLOAT_EQ(asline(b->outlineitems->next)->geom.startx, 150.0f);
}

}  // namespace
