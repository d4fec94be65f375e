#include "core/fold/pick3d.h"

#include <algorithm>
#include <cmath>

#include "core/fold/boxtree.h"
#include "core/fold/camera3d.h"
#include "core/fold/contacts.h"
#include "core/fold/tabslots.h"
#include "core/mfg/loops.h"
#include "foldfixture.h"

using foldtest::square;

namespace {

// Looking along +y from the origin, 100 pixels square, 2 units a pixel.
z3dcamera camera() {
  z3dcamera c{};
  c.words[0] = 100;
  c.words[1] = 100;
  c.distance = 100.0f;
  c.viewangle = 1.5707964f;
  c.view = kIdentity3d;
  return c;
}

z3dconline line(float x0, float z0, float x1, float z1, zfoldface* face = nullptr) {
  z3dconline l{};
  l.face = face;
  l.ends[0][0] = x0;
  l.ends[0][1] = 50;
  l.ends[0][2] = z0;
  l.ends[1][0] = x1;
  l.ends[1][1] = 50;
  l.ends[1][2] = z1;
  return l;
}

}  // namespace

class Pick3dTest : public FoldDocTest {};

TEST(Pick3d, KindZeroWinsTiesAndSixCandidatesAreKept) {
  z3dcamera c = camera();
  const z3dconline zero = line(-20, 0, 20, 0), one = line(-20, 0, 20, 0);
  const z3dconlinelist lists[3] = {{&zero, 1}, {&one, 1}, {nullptr, 0}};
  const z3dconline* got = nullptr;
  int kind = -1;
  // The line runs through the window's middle row.
  const float d = pickconline(&c, lists, 5.0f, 0.0f, 50.0f, 52.0f, 2, nullptr, &got, nullptr, &kind);
  EXPECT_NEAR(d, 2.0f, 1e-3f);
  EXPECT_EQ(got, &zero);
  EXPECT_EQ(kind, 0);
  // List 1 alone, and none within a tolerance of 0.
  EXPECT_EQ(pickconline(&c, lists, 5.0f, 0.0f, 50.0f, 52.0f, 1, nullptr, &got, nullptr, &kind), d + 0.005f);
  EXPECT_EQ(got, &one);
  EXPECT_EQ(pickconline(&c, lists, 0.0f, 0.0f, 50.0f, 52.0f, 2, nullptr, &got, nullptr, &kind), 1e11f);
  EXPECT_EQ(got, nullptr);

  zconlinepicks picks{};
  z3dconline seven[7];
  for (int i = 0; i < 7; ++i) addconlinepick(&picks, &seven[i], 0, static_cast<float>(7 - i));
  ASSERT_EQ(picks.count, 6);
  EXPECT_EQ(picks.line[0], &seven[6]);
  EXPECT_EQ(picks.distance[5], 6.0f);  // the farthest fell out
  addconlinepick(&picks, &seven[0], 0, 9.0f);
  EXPECT_EQ(picks.distance[5], 6.0f);
}

TEST(Pick3d, SecondLineIsTheNextOnTheSameFace) {
  z3dcamera c = camera();
  zfoldface a, b;
  const z3dconline lines[3] = {line(-20, 0, 20, 0, &a), line(-20, 2, 20, 2, &b), line(-20, -4, 20, -4, &a)};
  const z3dconlinelist lists[3] = {{lines, 3}, {nullptr, 0}, {nullptr, 0}};
  const z3dconline *got = nullptr, *second = nullptr;
  pickconline(&c, lists, 10.0f, 0.0f, 50.0f, 50.0f, 0, nullptr, &got, &second, nullptr);
  EXPECT_EQ(got, &lines[0]);
  EXPECT_EQ(second, &lines[2]);
  // The face filter leaves the others out.
  pickconline(&c, lists, 10.0f, 0.0f, 50.0f, 50.0f, 0, &b, &got, &second, nullptr);
  EXPECT_EQ(got, &lines[1]);
  EXPECT_EQ(second, nullptr);
}

TEST(Pick3d, ScaleAndOffset) {
  z3dcamera c = camera();
  EXPECT_NEAR(pixelscale(&c), 2.0f, 1e-5f);
  zfolddesign d;
  struct Case {
    float caliper, offset;
  } cases[] = {{3.0f, 1.5f}, {0.05f, 0.15f}, {0.8f, 0.8f}};
  for (const Case& k : cases) {
    d.reals3[1] = k.caliper;
    EXPECT_FLOAT_EQ(pickoffset(&d), k.offset);
  }
}

TEST_F(Pick3dTest, FaceContainingTakesTheFirstOnACommonEdge) {
  zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10)});
  zfoldface* first = d->facelist;
  zfoldface* second = first->next;
  const float edge[2] = {10, 5}, inside[2] = {15, 5}, far[2] = {30, 5}, left[2] = {-3, 5};
  EXPECT_EQ(facecontaining(edge, d), first);
  EXPECT_EQ(facecontaining(inside, d), second);
  EXPECT_EQ(facecontaining(far, d), second);
  EXPECT_EQ(facecontaining(left, d), first);
  EXPECT_EQ(facecontaining(edge, nullptr), nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(Pick3dTest, FacePointsOfAFlatFace) {
  zfolddesign* d = design({square(0, 0, 100)});
  zfoldface* f = d->facelist;
  // The face stands in the plane y = 50 facing the eye: flat (x, y) is
  // scene (x, 50, y).
  f->facetransform = {{1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 50, 0}};
  const float q[3] = {30, 50, 40};
  float flat[2], p[3], n[3];
  EXPECT_EQ(facepointof3d(d, f, q, flat, p, n), 1);
  EXPECT_NEAR(flat[0], 30.0f, 1e-4f);
  EXPECT_NEAR(flat[1], 40.0f, 1e-4f);
  EXPECT_NEAR(n[1], -1.0f, 1e-6f);

  z3dcamera c = camera();
  float hit[3], under[2];
  facepointunderpixel(&c, d, f, 75.0f, 25.0f, hit, under);
  EXPECT_NEAR(hit[0], 50.0f, 1e-3f);
  EXPECT_NEAR(hit[1], 50.0f, 1e-3f);
  EXPECT_NEAR(hit[2], 50.0f, 1e-3f);
  EXPECT_NEAR(under[0], 50.0f, 1e-3f);
  EXPECT_NEAR(under[1], 50.0f, 1e-3f);

  zfolddesign* picked = nullptr;
  zfoldface* face = nullptr;
  float at[2];
  ASSERT_TRUE(pickfaceunder(doc_, &c, 75.0f, 25.0f, &picked, &face, at));
  EXPECT_EQ(picked, d);
  EXPECT_EQ(face, f);
  EXPECT_NEAR(at[0], 50.0f, 1e-3f);
  // Off the face, and a hidden design is not picked.
  EXPECT_FALSE(pickfaceunder(doc_, &c, 10.0f, 25.0f, &picked, &face, at));
  EXPECT_EQ(face, nullptr);
  d->invisible = 1;
  EXPECT_FALSE(pickfaceunder(doc_, &c, 75.0f, 25.0f, &picked, &face, at));
  EXPECT_TRUE(msgok());
}

TEST(Pick3d, NearestContactSegment) {
  z3dcamera c = camera();
  const float a[3] = {-20, 50, 0}, b[3] = {20, 50, 0}, e[3] = {-20, 50, 4}, f[3] = {20, 50, 4};
  zcontactseg* list = newcontactseg(a, b, nullptr);
  list->next = newcontactseg(e, f, nullptr);  // two pixels higher on the screen
  zcontactseg* got = nullptr;
  EXPECT_NEAR(nearestcontact(&c, list, 5.0f, 50.0f, 49.0f, &got), 1.0f, 1e-4f);
  EXPECT_EQ(got, list);
  EXPECT_NEAR(nearestcontact(&c, list, 5.0f, 50.0f, 47.5f, &got), 0.5f, 1e-4f);
  EXPECT_EQ(got, list->next);
  EXPECT_EQ(nearestcontact(&c, list, 5.0f, 50.0f, 90.0f, &got), 1e11f);
  EXPECT_EQ(got, nullptr);
  freecontacts(&list);
}

TEST(Pick3d, BoxNodeOfAHoleWallIsTheFaceBeside) {
  // A face node with two face children (the two surfaces) beside the hole
  // node under their common face node.
  zboxtree* top = newboxnode();
  zboxtree* hole = newboxnode();
  zboxtree* faces = newboxnode();
  zboxtree* low = newboxnode();
  zboxtree* high = newboxnode();
  zboxtree* leaf = newboxnode();
  top->kind = 1;
  hole->kind = 2;
  faces->kind = 0;
  low->kind = high->kind = 1;
  low->box[5] = 0.0f;
  high->box[5] = 1.0f;
  top->left = hole;
  top->right = faces;
  hole->parent = faces->parent = top;
  faces->left = low;
  faces->right = high;
  low->parent = high->parent = faces;
  hole->left = leaf;
  leaf->parent = hole;
  leaf->payload = newpolygonrecord();
  leaf->payload->normal = {1, 0, 0};  // a wall
  EXPECT_EQ(pickboxnode(nullptr, leaf, true), high);
  EXPECT_EQ(pickboxnode(nullptr, leaf, false), low);
  leaf->payload->normal = {0, 0, 1};  // the floor of the hole stands for itself
  EXPECT_EQ(pickboxnode(nullptr, leaf, true), hole);
  zboxtree* loose = newboxnode();  // nothing set above it
  EXPECT_EQ(pickboxnode(nullptr, loose, true), nullptr);
  EXPECT_EQ(countpolypoints(top), 3);
  freeboxnode(loose);
  freeboxnode(top);
}

TEST_F(Pick3dTest, NearestTabOrSlotMarker) {
  zfolddesign* d = design({square(0, 0, 100)});
  d->reals3[1] = 0.5f;
  d->facelist->facetransform = {{1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 50, 0}};
  ztabslot markers[2] = {};
  markers[0] = {d, d->facelist, 0, 10, 10, 5, {20, 20}, {1, 0}, {}, {}};
  markers[1] = {d, d->facelist, 0, 10, 10, 5, {80, 80}, {1, 0}, {}, {}};
  z3dcamera c = camera();
  // Flat (80, 80) is scene (80, 50, 80): the pixel (90, 10).
  EXPECT_EQ(nearestslotrecord(&c, 90.0f, 10.0f, 3.0f, markers, 2), 1);
  EXPECT_EQ(nearestslotrecord(&c, 60.0f, 40.0f, 3.0f, markers, 2), 0);
  EXPECT_EQ(nearestslotrecord(&c, 75.0f, 25.0f, 3.0f, markers, 2), -1);
  EXPECT_EQ(nearestslotrecord(nullptr, 90.0f, 10.0f, 3.0f, markers, 2), -1);
  const float q[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(quaddistance(q, 5, 5), 0.0f);
  EXPECT_FLOAT_EQ(quaddistance(q, 13, 5), 3.0f);
  EXPECT_TRUE(msgok());
}

TEST(Pick3d, SnapPrefersAContactSegmentNearlyAsNear) {
  z3dcamera c = camera();
  const z3dconline l = line(-20, 0, 20, 0);
  const z3dconlinelist lists[3] = {{&l, 1}, {nullptr, 0}, {nullptr, 0}};
  // A contact 0.004 pixels farther off than the line: 0.002 units lower.
  const float a[3] = {-20, 50, -0.008f}, b[3] = {20, 50, -0.008f};
  zcontactseg* seg = newcontactseg(a, b, nullptr);
  zsnaprecord snap{};
  EXPECT_EQ(snapnearestline(&c, lists, seg, 50.0f, 49.0f, 3.0f, 0.0f, &snap), 2);
  EXPECT_NEAR(snap.slots[2].point[2], -0.008f, 1e-6f);
  EXPECT_EQ(snap.slots[3].value, -1.0f);
  // Farther off by more: the line wins.
  seg->start[2] = seg->end[2] = -0.1f;
  EXPECT_EQ(snapnearestline(&c, lists, seg, 50.0f, 49.0f, 3.0f, 0.0f, &snap), 1);
  EXPECT_NEAR(snap.slots[1].point[0], 20.0f, 1e-6f);
  EXPECT_EQ(snapnearestline(&c, lists, seg, 50.0f, 10.0f, 3.0f, 0.0f, &snap), 0);
  freecontacts(&seg);
}

namespace {

// A flat face standing in the plane y = at, flat (x, y) at scene (x, at, y):
// on the screen x from 50 to 100, y from 50 up to 0.
zmatrix3d standing(float at) { return {{1, 0, 0, 0, 0, 1, 0, 1, 0, 0, at, 0}}; }

zitem* loopof(std::initializer_list<zcoord_tag> pts) { return foldtest::outline(pts); }

}  // namespace

TEST_F(Pick3dTest, PanelLinePointFillsEverySnapSlot) {
  zfolddesign* d = design({square(0, 0, 100)});
  d->facelist->facetransform = standing(50);
  z3dcamera c = camera();
  zsnaprecord snap{};
  // Near the bottom edge: its middle, flat (50, 0) at scene (50, 50, 0).
  ASSERT_EQ(snappanelline(doc_, &c, 75.0f, 51.0f, 3.0f, 0.0f, &snap), 1);
  EXPECT_NEAR(snap.distance, 1.0f, 1e-3f);
  for (const auto& slot : snap.slots) {
    EXPECT_NEAR(slot.point[0], 50.0f, 1e-4f);
    EXPECT_NEAR(slot.point[1], 50.0f, 1e-3f);  // lifted a little towards the eye
    EXPECT_LT(slot.point[1], 50.0f);
    EXPECT_NEAR(slot.screen[0], 75.0f, 1e-3f);
    EXPECT_EQ(slot.value, -1.0f);
  }
  EXPECT_EQ(snap.owner[0], d);
  EXPECT_EQ(snap.owner[1], d->facelist);
  // Off every line; a design being dragged over a plane.
  EXPECT_EQ(snappanelline(doc_, &c, 75.0f, 25.0f, 3.0f, 0.0f, &snap), 0);
  d->selected = 1;
  state()->editmode = 1;
  EXPECT_EQ(snappanelline(doc_, &c, 75.0f, 51.0f, 3.0f, 0.0f, &snap), 0);
  state()->editmode = 0;
  EXPECT_EQ(snappanelline(doc_, &c, 75.0f, 51.0f, 3.0f, 0.0f, &snap), 1);
  EXPECT_TRUE(msgok());
}

TEST_F(Pick3dTest, TabSlotUnderTheCursorNotBehindTheGivenFace) {
  // Eight outline items and a 10 x 3 slot hole about flat (80, 80).
  zfolddesign* d = design({loopof({{0, 0}, {50, 0}, {100, 0}, {100, 50}, {100, 100}, {50, 100}, {0, 100}, {0, 50}})});
  d->reals3[1] = 0.5f;
  zfoldface* f = d->facelist;
  f->facetransform = standing(50);
  zholesec* h = allocholesec();
  h->items = loopof({{75, 78.5f}, {85, 78.5f}, {85, 81.5f}, {75, 81.5f}});
  f->loops = h;
  // A plain face nearer the eye, over the same place.
  zfolddesign* front = design({square(0, 0, 100)});
  front->facelist->facetransform = standing(30);
  z3dcamera c = camera();
  ztabslot got{};
  // Flat (80, 80) is scene (80, 50, 80): the pixel (90, 10).
  ASSERT_EQ(picktabslot(doc_, &c, 90.0f, 10.0f, 3.0f, nullptr, nullptr, &got), 1);
  EXPECT_EQ(got.face, f);
  EXPECT_EQ(got.kind, 4);
  EXPECT_NEAR(got.position[0], 80.0f, 1e-3f);
  EXPECT_EQ(picktabslot(doc_, &c, 60.0f, 40.0f, 3.0f, nullptr, nullptr, &got), 0);
  EXPECT_EQ(picktabslot(doc_, &c, 90.0f, 10.0f, 0.0f, nullptr, nullptr, &got), 0);
  // Behind the face given it is hidden; on the face given it is taken.
  EXPECT_EQ(picktabslot(doc_, &c, 90.0f, 10.0f, 3.0f, front, front->facelist, &got), 0);
  EXPECT_EQ(picktabslot(doc_, &c, 90.0f, 10.0f, 3.0f, d, f, &got), 1);
  EXPECT_TRUE(msgok());
}

TEST_F(Pick3dTest, NearestBoxHandleOfTheBoxesShown) {
  zfolddesign* d = design({square(0, 0, 100)});
  d->facelist->facetransform = standing(50);
  z3dcamera c = camera();
  zboxhandle h{};
  zfolddesign* owner = nullptr;
  // Its box's corner (0, 50, 0) shows at the pixel (50, 50); the box is off.
  EXPECT_EQ(nearestboxhandle(doc_, &c, 51.0f, 50.0f, 3.0f, &h, &owner), 0);
  d->extentflag = 1;
  ASSERT_EQ(nearestboxhandle(doc_, &c, 51.0f, 50.0f, 3.0f, &h, &owner), 1);
  EXPECT_EQ(owner, d);
  EXPECT_EQ(h.kind, 0);
  EXPECT_EQ(h.index, 0);
  EXPECT_NEAR(h.distance, 1.0f, 1e-3f);
  EXPECT_NEAR(h.point[2], 0.0f, 1e-3f);
  EXPECT_EQ(nearestboxhandle(doc_, &c, 60.0f, 40.0f, 3.0f, &h, &owner), 0);
  // Not while the design is dragged; the measuring box is still there.
  d->selected = 1;
  state()->editmode = 1;
  EXPECT_EQ(nearestboxhandle(doc_, &c, 51.0f, 50.0f, 3.0f, &h, &owner), 0);
  state()->bboxflag = 1;
  const float box[6] = {0, 50, 0, 100, 60, 100};
  std::copy(box, box + 6, state()->bbox);
  ASSERT_EQ(nearestboxhandle(doc_, &c, 51.0f, 50.0f, 3.0f, &h, &owner), 1);
  EXPECT_EQ(h.kind, 2);
  EXPECT_EQ(owner, state()->designlist);
  // A design group's box counts whether or not its own box is on.
  state()->bboxflag = 0;
  state()->ranges = new zdesignrange{1, 1, 0, nullptr};
  ASSERT_EQ(nearestboxhandle(doc_, &c, 51.0f, 50.0f, 3.0f, &h, &owner), 1);
  EXPECT_EQ(h.kind, 1);
  EXPECT_EQ(h.owner, state()->ranges);
  delete state()->ranges;
  state()->ranges = nullptr;
  state()->editmode = 0;
  EXPECT_TRUE(msgok());
}
