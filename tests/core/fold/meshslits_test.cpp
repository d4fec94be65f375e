// Rule lines on a face as grooves of its mesh, hole notches smoothed before
// the regions are cut, and hole walls split between notch spikes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/conversion3d.h"
#include "core/fold/edgefolds.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/surfaces3d.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "meshfixture.h"

namespace {

zitem* polyline(std::initializer_list<zcoord_tag> pts, int16_t code) {
  zitem* head = nullptr;
  const zcoord_tag* p = pts.begin();
  for (const zcoord_tag* q = p + 1; q != pts.end(); ++p, ++q) {
    zlineitem* l = newlinexy(p->x, p->y, q->x, q->y);
    l->typecode = code;
    appenditem(&head, l);
  }
  return head;
}

int countitems(const zitem* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

bool haspoint(const float* points, int n, float x, float y, float tol = 0.01f) {
  for (int i = 0; i < n; ++i)
    if (std::fabs(points[2 * i] - x) < tol && std::fabs(points[2 * i + 1] - y) < tol) return true;
  return false;
}

bool closed(const zitem* list) {
  const zitem* last = list;
  while (last->next != nullptr) last = last->next;
  const zcoord_tag s = itemstart(list), e = itemend(last);
  return std::fabs(s.x - e.x) < 0.005f && std::fabs(s.y - e.y) < 0.005f;
}

class MeshSlits : public FoldDocTest {};

TEST_F(MeshSlits, CreaseOnAFaceBecomesAGrooveTiedToTheHoleBesideIt) {
  // A crease from (30, 30) to (70, 30) on a 100 x 60 face with a hole to
  // its left: the groove goes into the outline, its cross sections become
  // slits and a ray from its left end splits the hole's right side.
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 100)}, 0.5f);
  idelitemlist_impl(&d->facelist->outlineitems);
  d->facelist->outlineitems = foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}});
  for (const bool withhole : {false, true}) {
    zfoldface* f = d->facelist;
    idelitemlist_impl(&f->insidelines);
    f->insidelines = polyline({{30, 30}, {50, 30}, {70, 30}}, 2);
    if (withhole) {
      zholesec* h = allocholesec();
      h->items = foldtest::square(5, 25, 10);
      f->loops = h;
    }
    clearmsg();
    auto b = meshtest::build(doc_, d, f);
    EXPECT_TRUE(msgok()) << withhole;
    // Three cross sections (both ends and the middle vertex) of six points.
    EXPECT_EQ(b.mesh->nslitgroups, 3) << withhole;
    // The groove's outline runs 0.75 to either side of the crease.
    EXPECT_TRUE(haspoint(b.mesh->points, b.mesh->npoints, 30, 30.75f)) << withhole;
    EXPECT_TRUE(haspoint(b.mesh->points, b.mesh->npoints, 70, 29.25f)) << withhole;
    // The hole's right side took a vertex level with the groove's left end.
    bool split = false;
    for (int i = 0; i < b.mesh->npoints; ++i) {
      const float* q = &b.mesh->points[2 * i];
      if (std::fabs(q[0] - 15) < 0.01f && q[1] > 25.5f && q[1] < 34.5f) split = true;
    }
    EXPECT_EQ(split, withhole);
    for (int t = 0; t < 3 * b.mesh->ntriangles; ++t) ASSERT_LT(b.mesh->triangles[t], b.mesh->npoints);
    b.release();
  }
}

TEST_F(MeshSlits, ACreaseListedOutOfOrderIsStillOneGroove) {
  // The crease's second half comes first in the face's inner items: joined
  // by where the items meet, it is one groove with three cross sections.
  zfolddesign* d = meshtest::design(state(), {foldtest::square(0, 0, 100)}, 0.5f);
  zfoldface* f = d->facelist;
  idelitemlist_impl(&f->outlineitems);
  f->outlineitems = foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}});
  idelitemlist_impl(&f->insidelines);
  f->insidelines = polyline({{50, 30}, {70, 30}}, 2);
  f->insidelines->next = polyline({{30, 30}, {50, 30}}, 2);
  auto b = meshtest::build(doc_, d, f);
  EXPECT_EQ(b.mesh->nslitgroups, 3);
  EXPECT_TRUE(haspoint(b.mesh->points, b.mesh->npoints, 30, 30.75f));
  EXPECT_TRUE(haspoint(b.mesh->points, b.mesh->npoints, 70, 29.25f));
  b.release();
}

TEST_F(MeshSlits, GroupItemsSplitWhereChainsEnd) {
  // A chain ending on a region's side splits it there; one ending at its
  // corner or off it splits nothing.
  zitemlistnode* region = alloclistnode();
  region->items = foldtest::square(0, 0, 10);
  zitemlistnode* chains = alloclistnode();
  chains->items = polyline({{5, 0}, {5, 5}}, 2);
  chains->next = alloclistnode();
  chains->next->items = polyline({{10, 10}, {20, 20}}, 2);
  splitgroupsatchains(nullptr, region, nullptr, &chains);
  EXPECT_EQ(countitems(region->items), 5);
  EXPECT_TRUE(closed(region->items));
  freelistchain(&chains);
  freelistchain(&region);
}

TEST_F(MeshSlits, HoleNotchesOfCutItemsSmoothedBeforeRegionsAreCut) {
  // A 0.1-deep notch in the bottom side of a cut hole is gone from the
  // region around it; a 1-deep one stays (caliper 0.5).
  struct {
    float depth;
    bool kept;
  } cases[] = {{0.1f, false}, {1.0f, true}};
  for (const auto& c : cases) {
    zitemlistnode* region = alloclistnode();
    region->items = foldtest::square(0, 0, 100);
    zholesec* hole = allocholesec();
    hole->items = foldtest::outline(
        {{40, 20}, {49.9f, 20}, {49.9f, 20 + c.depth}, {50.1f, 20 + c.depth}, {50.1f, 20}, {60, 20}, {60, 40}, {40, 40}});
    clearmsg();
    cutregionsbyholes(region, nullptr, nullptr, &hole, 0.5f);
    EXPECT_TRUE(msgok());
    bool notch = false;
    for (const zitemlistnode* g = region; g != nullptr; g = g->next)
      for (const zitem* it = g->items; it != nullptr; it = it->next) {
        const zcoord_tag s = itemstart(it);
        if (std::fabs(s.y - (20 + c.depth)) < 0.01f && s.x > 49 && s.x < 51) notch = true;
      }
    EXPECT_EQ(notch, c.kept) << c.depth;
    releaseholeseclist(&hole);
    freelistchain(&region);
  }
}

TEST_F(MeshSlits, HoleWallWithTwoSpikesSplitsInTwoAlongAnInsetPath) {
  // A cut wall ring 10 x 6 carrying a tear point and two out-and-back
  // spikes of 1: two closed wall groups, with cross lines along the path.
  auto wall = []() {
    zitem* w = polyline({{0, 0}, {4, 0}, {4, 1}, {4, 0}, {10, 0}, {10, 6}, {6, 6}, {6, 5}, {6, 6}, {0, 6}, {0, 0}}, 1);
    static_cast<zitemhdr*>(w)->typecode = 105;
    return w;
  };
  zitemlistnode* chain = alloclistnode();
  chain->items = wall();
  chain->value = 5;
  chain->next = alloclistnode();
  chain->next->items = foldtest::square(20, 0, 4);
  chain->next->value = 5;
  zitemlistnode* plain = alloclistnode();
  plain->items = wall();
  plain->value = 0;
  chain->next->next = plain;
  zitem* pending = nullptr;
  splitwallgroups(chain, &pending);
  int walls = 0;
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next) {
    if (g->value != 5) continue;
    ++walls;
    EXPECT_TRUE(closed(g->items));
  }
  EXPECT_EQ(walls, 3);
  // The halves run from one spike's tip to the other's.
  EXPECT_NEAR(itemstart(chain->items).x, 4, 1e-5);
  EXPECT_NEAR(itemstart(chain->items).y, 1, 1e-5);
  EXPECT_NEAR(itemstart(chain->next->items).x, 6, 1e-5);
  EXPECT_NEAR(itemstart(chain->next->items).y, 5, 1e-5);
  // The four-item wall and the plain region stay whole.
  EXPECT_EQ(countitems(chain->next->next->items), 4);
  EXPECT_EQ(countitems(plain->items), 10);
  EXPECT_NE(pending, nullptr);
  idelitemlist_impl(&pending);
  freelistchain(&chain);
}

}  // namespace
