/*
 * Checks the geometry behind tabs and slots: the marker and frame drawn for an entry, its distance
 * from the cursor, the measuring of a tab piece, and the outline, panel and gap tests that work on
 * item chains and polygons. Most designs, faces and folds are plain stack objects linked by hand,
 * with item chains allocated for them. Each such test therefore frees its own chains, and several
 * unhook their stack objects before these go out of scope. Expected values are worked out from
 * small round figures, with the caliper kept in reals3[1].
 */
#include "core/fold/tabslots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fold/boxtree.h"
#include "core/fold/camera3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

// A tab 6 long at (10, 10) running along x on an untransformed face, so flat and scene coordinates
// agree. Tests change only the fields they are about, above all the kind, which decides how the
// entry is read.
struct TabSlotOnFlatFace : ::testing::Test {
  zfolddesign design;
  zfoldface face;  // lies on the plane z = 0, its normal (0, 0, -1)
  ztabslot entry{};
  void SetUp() override {
    design.reals3[1] = 0.6f;
    entry.design = &design;
    entry.face = &face;
    entry.length = 6.0f;
    entry.width = 3.0f;
    entry.depth = 1.0f;
    entry.position[0] = entry.position[1] = 10.0f;
    entry.direction[0] = 1.0f;
  }
};

// Compares to 1e-5 on each axis, as the points come out of float products.
void expectpoint(zpt3 p, float x, float y, float z) {
  EXPECT_NEAR(p.x, x, 1e-5f);
  EXPECT_NEAR(p.y, y, 1e-5f);
  EXPECT_NEAR(p.z, z, 1e-5f);
}

}  // namespace

TEST_F(TabSlotOnFlatFace, SmallTabsGetAMarkerFourAcross) {
  for (int kind : {0, 2}) {
    entry.kind = kind;
    ztabslotaxis a{};
    zpt3 c[4];
    tabslotaxis(&design, &entry, true, &a, c);
    // Across is the normal crossed with along: (0, 0, -1) x (1, 0, 0) = (0, -1, 0). Turning the
    // face over would therefore send the marker to the other side.
    expectpoint(a.across, 0, -1, 0);
    expectpoint(a.along, 1, 0, 0);
    // The across line starts at the tab's centre and runs 2 x 2 across.
    expectpoint(a.ends[0], 10, 10, 0);
    expectpoint(a.ends[1], 10, 6, 0);
    // The corners reach half the length either side of the centre, 10 - 3 = 7 and 10 + 3 = 13, and
    // span the whole across line from y 10 to 6. The depth of 1 is too small to set that size.
    expectpoint(c[0], 7, 10, 0);
    expectpoint(c[2], 13, 6, 0);
  }
}

TEST_F(TabSlotOnFlatFace, HoleSlotsSpanTheirWidthAboutTheirCentre) {
  entry.kind = 4;
  entry.width = 8.0f;
  ztabslotaxis a{};
  // Half the width of 8 goes each side of the centre: 10 + 4 = 14 and 10 - 4 = 6. The corner array
  // is optional, and null skips it.
  tabslotaxis(&design, &entry, true, &a, nullptr);
  expectpoint(a.ends[0], 10, 14, 0);
  expectpoint(a.ends[1], 10, 6, 0);
  // Without the width the depth decides, at least 2 each side.
  tabslotaxis(&design, &entry, false, &a, nullptr);
  expectpoint(a.ends[0], 10, 12, 0);
}

TEST_F(TabSlotOnFlatFace, JoinedWallsUseTheirStoredCentreAndDirection) {
  entry.kind = 3;
  entry.centre = {1, 2, 3};
  entry.direction3d = {0, 0, 1};
  ztabslotaxis a{};
  // The position and face direction play no part for a joined entry: the line starts at the stored
  // centre and runs 4 along direction3d, from z = 3 to z = 7.
  tabslotaxis(&design, &entry, false, &a, nullptr);
  expectpoint(a.ends[0], 1, 2, 3);
  expectpoint(a.ends[1], 1, 2, 7);
}

TEST_F(TabSlotOnFlatFace, FramesTurnWithTheLeadingCorner) {
  entry.kind = 0;
  ztabslotframe f{};
  // The three axes form a right-handed set: N x across = (0, 0, -1) x (0, -1, 0) = (-1, 0, 0),
  // which is why the last one is minus along.
  tabslotframe(&design, &entry, 1, &f);
  expectpoint(f.axes[0], 0, 0, -1);  // N
  expectpoint(f.axes[1], 0, -1, 0);  // across
  expectpoint(f.axes[2], -1, 0, 0);  // -along
  expectpoint(f.origin, 10, 10, 0);

  entry.kind = 5;
  ztabslotframe two{}, three{};
  tabslotframe(&design, &entry, 2, &two);
  tabslotframe(&design, &entry, 3, &three);
  // For kind 5, corners 2 and 3 share one set of axes, so only one of them needs its values
  // checked.
  for (int i = 0; i < 3; ++i) expectpoint(three.axes[i], two.axes[i].x, two.axes[i].y, two.axes[i].z);
  expectpoint(two.axes[1], 0, 0, -1);
  // Into the board: half the caliper against the second axis.
  expectpoint(two.origin, 10, 10, 0.3f);
}

TEST(LineIntersect, CrossingAndNearlyParallel) {
  const float a[2] = {0, 0}, da[2] = {1, 0}, b[2] = {5, -3}, db[2] = {0, 1};
  float p[2];
  // The directions have length 1, yet the crossing lies 5 along the first line and 3 along the
  // second: these are endless lines, not segments.
  ASSERT_EQ(lineintersect2d(a, da, b, db, p), 1);
  EXPECT_FLOAT_EQ(p[0], 5.0f);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
  // Half a degree between the directions already counts as parallel, which is reported as 0
  // instead of a crossing very far away.
  const float r = 0.5f * 3.14159265f / 180.0f;
  const float dc[2] = {std::cos(r), std::sin(r)};
  EXPECT_EQ(lineintersect2d(a, da, b, dc, p), 0);
}

namespace {

zcoord_tag itemstart(const zitem* item) {
  zcoord_tag p{};
  itemstartpt(item, &p);
  return p;
}
zcoord_tag itemend(const zitem* item) {
  zcoord_tag p{};
  itemendpt(item, &p);
  return p;
}

zitem* polyline(std::initializer_list<zcoord_tag> pts) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const std::vector<zcoord_tag> p(pts);
  // Each neighbouring pair of points gives one line. Writing the test as i + 1 < size keeps it
  // from wrapping round when there are no points; fewer than two points give a null chain. The
  // caller owns the result.
  for (size_t i = 0; i + 1 < p.size(); ++i) appenditemtail(newlinexy(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y), &head, &tail);
  return head;
}

}  // namespace

TEST(TabPieces, MeasuredAlongTheirBase) {
  zfolddesign design;
  design.reals3[1] = 0.6f;
  design.thickness2 = 0.2f;
  // The base is the unit direction from the piece's first point to its last. A tab's middle lies
  // on the base, while a slot's lies half its depth in, at -1.5 for a depth of 3. The inside loss
  // here takes 0.4 off the depth, 3 to 2.6, and moves the middle in by the same 0.4.
  struct Case {
    const char* what;
    std::vector<zcoord_tag> piece;
    float base[2];
    bool loss, slot;
    bool ok;
    float length, depth, mid[2];
  } cases[] = {
      {"tab", {{10, 0}, {10, 3}, {0, 3}, {0, 0}}, {-1, 0}, false, false, true, 10, 3, {5, 0}},
      {"turned a quarter", {{0, 10}, {-3, 10}, {-3, 0}, {0, 0}}, {0, -1}, false, false, true, 10, 3, {0, 5}},
      {"inside loss", {{10, 0}, {10, 3}, {0, 3}, {0, 0}}, {-1, 0}, true, false, true, 10, 2.6f, {5, 0.4f}},
      {"slot", {{10, 0}, {10, -3}, {0, -3}, {0, 0}}, {-1, 0}, false, true, true, 10, 3, {5, -1.5f}},
      {"too shallow", {{10, 0}, {10, 0.5f}, {0, 0.5f}, {0, 0}}, {-1, 0}, false, false, false, 10, 0.5f, {0, 0}},
      // Beyond a tenth of its length plus the margin past its base.
      {"overhang", {{10, 0}, {10, 3}, {-2, 3}, {-2, 0}, {0, 0}}, {-1, 0}, false, false, false, 10, 3, {0, 0}},
      {"slot facing out", {{10, 0}, {10, 3}, {0, 3}, {0, 0}}, {-1, 0}, false, true, false, 10, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    zitem* piece = nullptr;
    zitem* tail = nullptr;
    for (size_t i = 0; i + 1 < c.piece.size(); ++i)
      appenditemtail(newlinexy(c.piece[i].x, c.piece[i].y, c.piece[i + 1].x, c.piece[i + 1].y), &piece, &tail);
    float length = 0, depth = 0, mid[2] = {0, 0}, dir[2] = {0, 0};
    const bool ok = measuretabpiece(&design, &piece, c.base, c.loss, c.slot, 0.5f, 1.0f, &length, &depth, mid, dir);
    EXPECT_EQ(ok, c.ok) << c.what;
    // The length is filled in even for a refused piece. It is taken between the ends of the chain,
    // so the overhanging piece measures 10 although it reaches from x = 10 to x = -2.
    EXPECT_NEAR(length, c.length, 1e-4f) << c.what;
    if (c.ok) {
      EXPECT_NEAR(depth, c.depth, 1e-4f) << c.what;
      EXPECT_NEAR(mid[0], c.mid[0], 1e-4f) << c.what;
      EXPECT_NEAR(mid[1], c.mid[1], 1e-4f) << c.what;
      EXPECT_NEAR(dir[0], c.base[0], 1e-5f) << c.what;
      EXPECT_NEAR(dir[1], c.base[1], 1e-5f) << c.what;
      ASSERT_NE(piece, nullptr) << c.what;
      idelitemlist_impl(&piece);
    } else {
      // A refused piece comes back as null, so there is nothing left to free; an accepted one
      // stays with the caller, who frees it above.
      EXPECT_EQ(piece, nullptr) << c.what;
    }
  }
}

TEST(OutlineTests, ItemsNearAChain) {
  zitem* chain = polyline({{0, 0}, {10, 0}});
  zitem* close = polyline({{1, 0.05f}, {4, 0.05f}});
  zitem* far = polyline({{1, 1}, {4, 1}});
  EXPECT_TRUE(allnearchain(chain, 0.1f, close));
  EXPECT_FALSE(allnearchain(chain, 0.1f, far));
  // With no chain there is nothing to be near, so the answer is false and not vacuously true.
  EXPECT_FALSE(allnearchain(nullptr, 0.1f, close));
  // The two run exactly 1 apart, so a distance equal to the tolerance still counts.
  EXPECT_TRUE(anynearchain(far, chain, 1.0f));
  EXPECT_FALSE(anynearchain(far, chain, 0.5f));

  zitem* post = polyline({{2, 0.05f}, {2, 5}});
  // Only the end 0.05 off the chain moves onto it; the other, 5 away, stays. The result tells
  // whether something moved, so the same call again gives false.
  EXPECT_TRUE(snapendstochain(post, chain, 0.1f));
  EXPECT_NEAR(itemstart(post).y, 0.0f, 1e-6f);
  EXPECT_NEAR(itemend(post).y, 5.0f, 1e-6f);
  EXPECT_FALSE(snapendstochain(post, chain, 0.1f));
  for (zitem* l : {chain, close, far, post}) idelitemlist_impl(&l);
}

TEST(OutlineTests, PointsNearLoops) {
  zitemgroup* loop = allocitemgroup();
  loop->items = foldtest::square(0, 0, 10);
  // A point inside the loop counts however far the sides are: (5, 5) is 5 from each. Outside, a
  // fifth of a side of 10 allows 2, so 11.5 passes at 1.5 off and 12.5 fails at 2.5.
  struct Case {
    float x, y;
    bool near;
  } cases[] = {{5, 5, true}, {11.5f, 5, true}, {12.5f, 5, false}, {-1, -1, true}, {30, 30, false}};
  for (const Case& c : cases) {
    const float p[2] = {c.x, c.y};
    EXPECT_EQ(nearloops(loop, p), c.near) << c.x << "," << c.y;
  }
  // A loop of short items: within 0.005 of it still counts, beyond that
  // only a fifth of the nearest item's length does.
  idelitemlist_impl(&loop->items);
  loop->items = foldtest::square(0, 0, 0.02f);
  // The points lie 0.004 and 0.006 to the right of the loop, either side of the 0.005 limit.
  const float on[2] = {0.024f, 0.01f}, off[2] = {0.026f, 0.01f};
  EXPECT_TRUE(nearloops(loop, on));
  EXPECT_FALSE(nearloops(loop, off));
  idelitemlist_impl(&loop->items);
  freeitemgroup(&loop);
}

TEST(OutlineTests, CollinearRunsBecomeOneLine) {
  // Each long side has a middle point 0.05 out of line, a bend of about one degree, so six lines
  // become three. The corner further down bends by about 23 degrees and is kept.
  zitem* chain = polyline({{0, 0}, {5, 0.05f}, {10, 0}, {10, 10}, {10.05f, 15}, {10, 20}, {0, 20}});
  mergecollinearruns(&chain);
  ASSERT_EQ(countlist(chain), 3);
  EXPECT_EQ(itemend(chain).x, 10.0f);
  EXPECT_EQ(itemend(chain).y, 0.0f);
  EXPECT_EQ(itemend(chain->next).y, 20.0f);
  // A real corner stays.
  zitem* corner = polyline({{0, 0}, {5, 1}, {10, 0}});
  mergecollinearruns(&corner);
  EXPECT_EQ(countlist(corner), 2);
  idelitemlist_impl(&chain);
  idelitemlist_impl(&corner);
}

TEST(OutlineTests, ExtentAboveALevel) {
  zitem* items = polyline({{0, 0}, {10, 0}});
  items->next = polyline({{0, 5}, {4, 5}});
  items->next->next = polyline({{6, 0}, {6, 4}});
  zsize_tag e{};
  // The item at y = 0 is left out, the one at y = 5 counts whole, and the upright one at x = 6
  // counts from the level up. That gives x 0 to 6 and y 2 to 5.
  extentabove(2.0f, items, nullptr, &e);
  EXPECT_NEAR(e.xmin, 0.0f, 1e-5f);
  EXPECT_NEAR(e.xmax, 6.0f, 1e-5f);
  EXPECT_NEAR(e.ymin, 2.0f, 1e-5f);
  EXPECT_NEAR(e.ymax, 5.0f, 1e-5f);
  // Stopping before the crossing item leaves only the item above.
  extentabove(2.0f, items, items->next->next, &e);
  EXPECT_NEAR(e.xmax, 4.0f, 1e-5f);
  extentabove(9.0f, items, nullptr, &e);
  // When nothing reaches the level the extent comes back inverted, so a caller must test xmin
  // against xmax before using it.
  EXPECT_GT(e.xmin, e.xmax);
  idelitemlist_impl(&items);
}

TEST(OutlineTests, DesignsTouchWhereFaceSpheresMeet) {
  zfolddesign a, b;
  zfoldface fa, fb;
  zfacenode na, nb;
  na.radius = nb.radius = 5.0f;
  nb.centre[0] = 3.0f;
  fa.curnode = &na;
  fb.curnode = &nb;
  EXPECT_FALSE(designstouch(&a, &b));  // no faces
  // A design touches itself even without faces, whereas two different designs need a pair of faces
  // to meet.
  EXPECT_TRUE(designstouch(&a, &a));
  a.facelist = &fa;
  b.facelist = &fb;
  // Face b stands 3 + 4 along x in the scene: 7 apart, radii 10.
  fb.facetransform.m[9] = 4.0f;
  EXPECT_TRUE(designstouch(&a, &b));
  // The centre now stands at 3 + 8 = 11, beyond the two radii of 5 + 5.
  fb.facetransform.m[9] = 8.0f;
  EXPECT_FALSE(designstouch(&a, &b));
  // Turned a half turn about z the centre comes back to -3 + 8.
  fb.facetransform = {{-1, 0, 0, 0, -1, 0, 0, 0, 1, 8, 0, 0}};
  // The centre is turned before it is moved, so the distance is 5. Adding the move alone would
  // give 11 and miss the contact.
  EXPECT_TRUE(designstouch(&a, &b));
  a.facelist = b.facelist = nullptr;
  fa.curnode = fb.curnode = nullptr;
}

TEST_F(TabSlotOnFlatFace, ScreenDistanceOfTheMarker) {
  // The face tilted half way up towards a parallel camera looking along y.
  const float c = std::cos(0.7853982f), s = std::sin(0.7853982f);
  face.facetransform = {{1, 0, 0, 0, c, s, 0, -s, c, 0, 0, 0}};
  z3dcamera camera{};
  camera.words[0] = camera.words[1] = 100;
  camera.distance = 100.0f;
  camera.viewangle = 1.5707964f;
  camera.view = kIdentity3d;
  // One unit shows as half a pixel here, so the marker's x 7 to 13 appears at 53.5 to 56.5. The
  // cursor at 55 is over it; at 60 it is 3.5 off, and at 70 it is 13.5 off.
  EXPECT_EQ(tabslotscreendist(&camera, 55, 47, 3, &design, &entry), 0.0f);
  design.reals3[1] = 0.0f;
  EXPECT_NEAR(tabslotscreendist(&camera, 60, 47, 3, &design, &entry), 3.5f, 1e-3f);
  // Without board depth the tolerance does not alter the distance: 3 and 1 both give 3.5.
  EXPECT_NEAR(tabslotscreendist(&camera, 60, 47, 1, &design, &entry), 3.5f, 1e-3f);
  // A thick board shows its depth beside the marker: within it the cursor
  // counts as at the tolerance.
  design.reals3[1] = 20.0f;
  EXPECT_EQ(tabslotscreendist(&camera, 60, 47, 3, &design, &entry), 3.0f);
  EXPECT_NEAR(tabslotscreendist(&camera, 70, 47, 3, &design, &entry), 13.5f, 1e-3f);
}

TEST(OutlineTests, FacesByOutlineAndItemsOnBentFolds) {
  zfolddesign design;
  design.reals3[1] = 0.5f;
  zfoldface a, b;
  a.outlineitems = foldtest::square(0, 0, 10);
  b.outlineitems = foldtest::square(20, 0, 10);
  a.next = &b;
  zitem* wanted = foldtest::square(20, 0, 10);
  // The match is made on geometry, as wanted is a separate chain with the same shape as b's
  // outline.
  EXPECT_EQ(facewithoutline(wanted, &a), &b);
  EXPECT_EQ(facewithoutline(wanted, nullptr), nullptr);
  zitem* none = foldtest::square(40, 0, 10);
  EXPECT_EQ(facewithoutline(none, &a), nullptr);

  zfold bent, sharp;
  bent.items = polyline({{10, 0}, {10, 10}});
  // The type code of a fold's items decides whether the fold counts: code 4 does, and code 2 does
  // not even for an item lying right on it. The sharp fold is listed first, so the search has to
  // go on to the next.
  static_cast<zitemhdr*>(bent.items)->typecode = 4;
  sharp.items = polyline({{0, 0}, {0, 10}});
  static_cast<zitemhdr*>(sharp.items)->typecode = 2;
  design.foldlist = &sharp;
  sharp.masterlink = &bent;
  zitem* near = polyline({{10.5f, 2}, {10.5f, 8}});
  zitem* onsharp = polyline({{0, 2}, {0, 8}});
  // The item is 0.5 off the fold, inside the caliper of 0.5 plus 0.1.
  EXPECT_TRUE(allonrulefolds(&design, near));
  EXPECT_FALSE(allonrulefolds(&design, onsharp));
  design.reals3[1] = 0.3f;  // 0.5 off is beyond 0.3 + 0.1
  EXPECT_FALSE(allonrulefolds(&design, near));
  design.foldlist = nullptr;
  sharp.masterlink = nullptr;
  for (zitem* l : {a.outlineitems, b.outlineitems, wanted, none, bent.items, sharp.items, near, onsharp})
    idelitemlist_impl(&l);
  // The loop above frees through copies of the pointers, so the members still hold the old
  // addresses and have to be cleared by hand.
  bent.items = sharp.items = nullptr;
  a.outlineitems = b.outlineitems = nullptr;
  a.next = nullptr;
}

namespace {

// The outline stays null, which marks the record as a plain triangle; a polygon gets its edges
// attached afterwards. The normal follows the order of the corners by the right-hand rule.
zpolygonrec triangle(zpt3 a, zpt3 b, zpt3 c) {
  zpolygonrec p{};
  p.corners[0] = a;
  p.corners[1] = b;
  p.corners[2] = c;
  const zpt3 n = vec3::unit(vec3::cross(vec3::sub(b, a), vec3::sub(c, a)), 1e-9f);
  p.normal = n;
  return p;
}

}  // namespace

TEST(PartGaps, UprightTrianglesWhereTheirLongestEdgesMeet) {
  // Two walls along x: a from 0 to 10 at heights 0 .. 5, b from 6 to 16
  // standing 1 higher.
  zpolygonrec a = triangle({0, 0, 0}, {10, 0, 0}, {0, 0, 5});
  zpolygonrec b = triangle({6, 0, 1}, {16, 0, 1}, {16, 0, 6});
  float low = 0, high = 0;
  ASSERT_TRUE(partgap(&a, &b, 2, &low, &high));
  // At x = 6 a spans 0 .. 2, b 1 .. 1; at x = 10 a spans 0 .. 0, b 1 .. 3.
  EXPECT_NEAR(low, -1.0f, 1e-4f);
  EXPECT_NEAR(high, 3.0f, 1e-4f);
  // Apart they meet nowhere.
  zpolygonrec far = triangle({20, 0, 1}, {30, 0, 1}, {30, 0, 6});
  EXPECT_FALSE(partgap(&a, &far, 2, &low, &high));
  // Mode 2 is for triangles only: the limits stay where they start.
  zpolyedge edge{{0, 0}, {1, 0}, 0, 0, nullptr};
  b.outline = &edge;
  EXPECT_FALSE(partgap(&a, &b, 2, &low, &high));
  // A refused pair leaves the starting limits behind, low far above high, so they mean nothing
  // unless the call returned true.
  EXPECT_EQ(low, 1e11f);
  EXPECT_EQ(high, -1e11f);
}

TEST(PartGaps, AnUprightPolygonOverAFloor) {
  // A wall over x 0 .. 10 at y = 5, its foot at z = 2, over a floor
  // sloping up by 0.1 along x inside the square 2 .. 8.
  zpolygonrec wall = triangle({0, 5, 2}, {10, 5, 2}, {0, 5, 7});
  // These corners only fix the plane z = 0.1 x; the area that counts is the square given by the
  // outline.
  zpolygonrec floor = triangle({0, 0, 0}, {10, 0, 1}, {0, 10, 0});
  zpolyedge e[4] = {{{2, 2}, {8, 2}, 0, 0, nullptr}, {{8, 2}, {8, 8}, 0, 0, nullptr},
                    {{8, 8}, {2, 8}, 0, 0, nullptr}, {{2, 8}, {2, 2}, 0, 0, nullptr}};
  for (int i = 0; i < 3; ++i) e[i].next = &e[i + 1];
  floor.outline = e;
  float low = 0, high = 0;
  ASSERT_TRUE(partgap(&wall, &floor, 0, &low, &high));
  // The floor at x = 2 and 8 is 0.2 and 0.8 high; the wall's foot there
  // is at 2, its slanting top edge at 6 and 3. The upright edge at x = 0
  // stays outside the floor.
  EXPECT_NEAR(low, -5.8f, 1e-4f);
  EXPECT_NEAR(high, -1.2f, 1e-4f);
  ASSERT_TRUE(partgap(&wall, &floor, 1, &low, &high));
  EXPECT_NEAR(low, 1.2f, 1e-4f);
  EXPECT_NEAR(high, 5.8f, 1e-4f);
  floor.outline = nullptr;
}

TEST(OutlineTests, EdgesFoundFromAPoint) {
  zfolddesign design;
  zfoldface face;
  // The right side in two pieces merges into one edge; a short cut of 1
  // is never taken.
  face.outlineitems = polyline({{0, 0}, {10, 0}, {10, 4}, {10, 10}, {1, 10}, {0, 10}, {0, 0}});
  // Equal from and to points ask for whatever edge starts there, and 0.05 off the corner is still
  // close enough. The join at (10, 4) vanishes in the merge, so no edge ends there. With reverse
  // set, the edge is followed against the outline.
  struct Case {
    bool reverse;
    float from[2], to[2];
    bool found;
    float end[2];
  } cases[] = {
      {false, {10, 0}, {10, 10}, true, {10, 10}},
      {false, {10.05f, 0}, {10.05f, 0}, true, {10, 10}},  // any end
      {false, {10, 0}, {10, 4}, false, {}},
      {true, {10, 10}, {10, 0}, true, {10, 0}},
      {false, {1, 10}, {0, 10}, false, {}},
      {false, {5, 5}, {5, 5}, false, {}},
  };
  for (const Case& c : cases) {
    zgeomline line{};
    EXPECT_EQ(findedgefrom(&design, &face, c.reverse, c.from, c.to, &line), c.found) << c.from[0] << "," << c.from[1];
    if (!c.found) continue;
    EXPECT_NEAR(line.endx, c.end[0], 1e-4f);
    EXPECT_NEAR(line.endy, c.end[1], 1e-4f);
  }
  idelitemlist_impl(&face.outlineitems);

  zpolygonrec tri{};
  tri.corners[1] = {4, 0, 1};
  tri.corners[2] = {0, 3, 2};
  zitem* o = partoutline(&tri);
  EXPECT_EQ(countlist(o), 3);
  // Heights are dropped: seen flat the corners are (0, 0), (4, 0) and (0, 3), with sides 4, 5 and
  // 3 adding up to 12.
  EXPECT_NEAR(listlength(o), 12.0f, 1e-4f);
  idelitemlist_impl(&o);
}

TEST(OutlineTests, ItemsAlongANeighbourFace) {
  zfolddesign design;
  zfoldface plain, beside;
  plain.outlineitems = foldtest::square(0, 0, 10);
  beside.outlineitems = foldtest::square(20, 0, 10);
  design.facelist = &plain;
  plain.next = &beside;
  zitem* onplain = polyline({{0.05f, 2}, {0.05f, 8}});
  zitem* onbeside = polyline({{20.05f, 2}, {20.05f, 8}});
  zitem* off = polyline({{20.5f, 2}, {20.5f, 8}});
  // Only faces marked as neighbours count.
  EXPECT_FALSE(allonneighbourface(&design, onbeside));
  beside.neighbour = 1;
  // Lying 0.05 off the marked face's side counts and 0.5 off does not. The item beside the
  // unmarked face fails though it is just as close, and an empty chain gives false.
  EXPECT_TRUE(allonneighbourface(&design, onbeside));
  EXPECT_FALSE(allonneighbourface(&design, onplain));
  EXPECT_FALSE(allonneighbourface(&design, off));
  EXPECT_FALSE(allonneighbourface(&design, nullptr));
  for (zitem* l : {plain.outlineitems, beside.outlineitems, onplain, onbeside, off}) idelitemlist_impl(&l);
  plain.outlineitems = beside.outlineitems = nullptr;
  plain.next = nullptr;
  design.facelist = nullptr;
}

TEST(OutlineTests, PanelsLyingOnPanels) {
  // A 10 x 10 panel on the floor, its outline edges at height 0.
  zpolygonrec floor = triangle({0, 0, 0}, {10, 0, 0}, {10, 10, 0});
  zpolyedge edges[4] = {{{0, 0}, {10, 0}, 0, 0, nullptr},
                        {{10, 0}, {10, 10}, 0, 0, nullptr},
                        {{10, 10}, {0, 10}, 0, 0, nullptr},
                        {{0, 10}, {0, 0}, 0, 0, nullptr}};
  for (int i = 0; i < 3; ++i) edges[i].next = &edges[i + 1];
  floor.outline = &edges[0];
  struct c {
    const char* what;
    zpolygonrec panel;
    bool on;
  };
  // One corner within the outline is enough, or one outside it by less than the tolerance, as
  // 10.002 is against 0.005. All three corners must lie in the plane, though: the last panel has
  // two on the floor and still fails for the third at height 3.
  const c cases[] = {
      {"a corner inside", triangle({5, 5, 0.001f}, {15, 5, 0}, {15, 15, 0}), true},
      {"a corner on the edge", triangle({10.002f, 5, 0}, {15, 5, 0}, {15, 15, 0}), true},
      {"all corners outside", triangle({11, 5, 0}, {15, 5, 0}, {15, 15, 0}), false},
      {"raised off the plane", triangle({5, 5, 1}, {15, 5, 1}, {15, 15, 1}), false},
      {"one corner lifted", triangle({5, 5, 0}, {6, 5, 0}, {6, 5, 3}), false},
  };
  for (const c& k : cases) EXPECT_EQ(panelonpanel(&floor, &k.panel, 0.005f), k.on) << k.what;
  floor.outline = nullptr;
}
