// The four-fold frame across link entries, the meeting point of four fold
// lines (arcs among them) and the master segment of a curved fold.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldsolver.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

constexpr float kPi = 3.14159265f;

// An arc item about the centre from one point to the other, counter-
// clockwise for a positive sense.
zitem* arcitem(float cx, float cy, float sx, float sy, float ex, float ey, float sense) {
  zlineitem* l = newlinexy(sx, sy, ex, ey);
  l->geom.centrex = cx;
  l->geom.centrey = cy;
  l->geom.radius = std::hypot(sx - cx, sy - cy);
  l->geom.sweep = sense;
  calcgeomlength(&l->geom);
  return l;
}

zfoldface* nthface(zfolddesign* d, int n) {
  zfoldface* f = d->facelist;
  while (n-- > 0) f = f->next;
  return f;
}

class FoldFrames : public FoldDocTest {
 protected:
  zfold* line(zfolddesign* d, zfoldface* a, zfoldface* b, float sx, float sy, float ex, float ey) {
    zfold* f = fold(d, a, b, sx, sy, ex, ey, kPi);
    setfoldline(f);
    return f;
  }
  // Four squares closed into a ring by four fold lines, panel widths 10,
  // 20, 10 and 20.
  zfolddesign* ring(zfold** f, zfoldface** faces) {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10), foldtest::square(40, 0, 10),
                             foldtest::square(60, 0, 10)});
    const float x[4] = {0, 10, 30, 20};
    for (int i = 0; i < 4; ++i) faces[i] = nthface(d, i);
    for (int i = 0; i < 4; ++i) f[i] = line(d, faces[i], faces[(i + 1) % 4], x[i], 100.0f * i, x[i], 100.0f * i + 50);
    return d;
  }
};

TEST_F(FoldFrames, OneDesignFrameWidthsAndConventions) {
  zfold* f[4];
  zfoldface* faces[4];
  zfolddesign* d = ring(f, faces);
  zfourfoldslot frame[5];
  fourfoldframe(d, f, faces, frame);
  const float widths[4] = {10, 20, 10, 20};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(frame[i].width, widths[i], 1e-4) << i;
    EXPECT_EQ(frame[i].design, d);
    EXPECT_EQ(frame[i].link, nullptr);
    EXPECT_GE(frame[i].convention, 0);
    EXPECT_LE(frame[i].convention, 3);
  }
  // Around the slot orientation picks: 0, 3, 1, then 2 or 3.
  int e = 0;
  while (e < 4 && frame[e].convention != 0) ++e;
  ASSERT_LT(e, 4);
  EXPECT_EQ(frame[(e + 1) % 4].convention, 3);
  EXPECT_EQ(frame[(e + 2) % 4].convention, 1);
  EXPECT_FALSE(commonpoint(d, frame, nullptr));
  // A fold line shorter than 0.005 has no direction: the widths beside it
  // are measured across its neighbours' directions alone.
  zfold* dot = line(d, faces[1], faces[2], 10, 200, 10, 200.004f);
  zfold* g[4] = {f[0], dot, f[2], f[3]};
  fourfoldframe(d, g, faces, frame);
  EXPECT_EQ(frame[1].dir[0], 0.0f);
  EXPECT_EQ(frame[1].dir[1], 0.0f);
  EXPECT_NEAR(frame[0].width, 10, 1e-4);
  EXPECT_NEAR(frame[1].width, 20, 1e-4);
}

// The orientation is kept from frame to frame of the same folds; an edit in
// place of what it reads (an outline line turned round, a fold's middle
// moved) is seen, and the frame answers as a fresh orientation does.
TEST_F(FoldFrames, KeptOrientationFollowsEditsInPlace) {
  zfold* f[4];
  zfoldface* faces[4];
  zfolddesign* d = ring(f, faces);
  auto conventions = [&](zfourfoldslot* frame) {
    std::vector<int> c;
    for (int i = 0; i < 4; ++i) c.push_back(frame[i].convention);
    return c;
  };
  // The frame as built (a kept orientation where there is one) against an
  // orientation worked out afresh from the same slots.
  auto check = [&](const char* what) {
    zfourfoldslot frame[5], fresh[5];
    fourfoldframe(d, f, faces, frame);
    for (int i = 0; i < 5; ++i) fresh[i] = frame[i];
    for (int i = 0; i < 4; ++i) fresh[i].convention = -1;
    orientfourfoldframe(fresh);
    EXPECT_EQ(conventions(frame), conventions(fresh)) << what;
    return conventions(frame);
  };
  const std::vector<int> first = check("first");
  EXPECT_EQ(check("again"), first);
  // Each outline line nearest a fold turned round in place, one at a time;
  // at least one of them turns the frame's conventions.
  int turned = 0;
  for (int k = 0; k < 4; ++k)
    for (const zfold* g : {f[k], f[(k + 1) % 4]}) {
      zitem* near = nearestitem(faces[k]->outlineitems, zcoord_tag{g->middle[0], g->middle[1]}, nullptr, nullptr);
      ASSERT_NE(near, nullptr);
      zgeomline& geom = static_cast<zlineitem*>(near)->geom;
      std::swap(geom.startx, geom.endx);
      std::swap(geom.starty, geom.endy);
      if (check("turned") != first) ++turned;
      std::swap(geom.startx, geom.endx);
      std::swap(geom.starty, geom.endy);
      EXPECT_EQ(check("turned back"), first);
    }
  EXPECT_GT(turned, 0);
  // A fold's middle moved across to another side of its face.
  const float keep = f[1]->middle[1];
  f[1]->middle[1] = -1000.0f;
  check("moved");
  f[1]->middle[1] = keep;
  EXPECT_EQ(check("moved back"), first);
}

// An outline made longer or shorter in place is met by the kept
// orientation too: an item taken out, and a line nearer a fold put at the
// end (the others as they were), each answer as a fresh orientation does.
TEST_F(FoldFrames, KeptOrientationFollowsItemsAddedAndTakenOut) {
  zfold* f[4];
  zfoldface* faces[4];
  zfolddesign* d = ring(f, faces);
  auto check = [&](const char* what) {
    zfourfoldslot frame[5], fresh[5];
    fourfoldframe(d, f, faces, frame);
    for (int i = 0; i < 5; ++i) fresh[i] = frame[i];
    orientfourfoldframe(fresh);
    std::vector<int> c;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(frame[i].convention, fresh[i].convention) << what << " " << i;
      c.push_back(frame[i].convention);
    }
    return c;
  };
  const std::vector<int> first = check("first");
  int changed[2] = {0, 0};
  for (int k = 0; k < 4; ++k) {
    zitem** list = &faces[k]->outlineitems;
    // Each item taken out in turn.
    for (zitem** at = list; *at != nullptr; at = &(*at)->next) {
      zitem* out = *at;
      *at = out->next;
      if (check("taken out") != first) ++changed[0];
      *at = out;
      EXPECT_EQ(check("put back"), first);
    }
    // A line nearer each fold than its nearest item, turned round, at the end.
    for (const zfold* g : {f[k], f[(k + 1) % 4]}) {
      const zcoord_tag m{g->middle[0], g->middle[1]};
      zcoord_tag on{};
      const zitem* near = nearestitem(*list, m, &on, nullptr);
      ASSERT_NE(near, nullptr);
      const zgeomline& geom = static_cast<const zlineitem*>(near)->geom;
      const float dx = 0.1f * (m.x - on.x), dy = 0.1f * (m.y - on.y);
      zitem* added = newlinexy(geom.endx + dx, geom.endy + dy, geom.startx + dx, geom.starty + dy);
      zitem* tail = lastitem(*list);
      tail->next = added;
      if (check("added") != first) ++changed[1];
      tail->next = nullptr;
      EXPECT_EQ(check("taken off"), first);
      added->next = nullptr;
      idelitemlist_impl(&added);
    }
  }
  EXPECT_GT(changed[0], 0);
  EXPECT_GT(changed[1], 0);
}

// The frame's walk is kept from frame to frame of the same folds: a fold
// line turned in place about its middle, another face or fold in a slot, and the
// frame answers as one built afresh over new records of the same geometry.
TEST_F(FoldFrames, KeptFrameFollowsEditsInPlace) {
  const float x[4] = {0, 10, 30, 20};
  auto ring = [&](zfold** f, zfoldface** faces, float tilt) {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10), foldtest::square(40, 0, 10),
                             foldtest::square(60, 0, 10)});
    for (int i = 0; i < 4; ++i) faces[i] = nthface(d, i);
    for (int i = 0; i < 4; ++i)
      f[i] = line(d, faces[i], faces[(i + 1) % 4], x[i] - (i == 2 ? tilt : 0), 100.0f * i, x[i] + (i == 2 ? tilt : 0),
                  100.0f * i + 50);
    return d;
  };
  auto same = [](const zfourfoldslot* a, const zfourfoldslot* b, const char* what) {
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(a[i].width, b[i].width) << what << " " << i;
      EXPECT_EQ(a[i].dir[0], b[i].dir[0]) << what << " " << i;
      EXPECT_EQ(a[i].dir[1], b[i].dir[1]) << what << " " << i;
      EXPECT_EQ(a[i].side, b[i].side) << what << " " << i;
      EXPECT_EQ(a[i].convention, b[i].convention) << what << " " << i;
      EXPECT_EQ(a[i].angle, b[i].angle) << what << " " << i;
    }
  };
  zfold* f[4];
  zfoldface* faces[4];
  zfolddesign* d = ring(f, faces, 0);
  zfourfoldslot before[5], frame[5], fresh[5];
  fourfoldframe(d, f, faces, before);
  fourfoldframe(d, f, faces, frame);
  same(frame, before, "again");
  // The third fold turned in place about its middle.
  for (const float tilt : {4.0f, -4.0f}) {
    f[2]->start[0] = x[2] - tilt;
    f[2]->end[0] = x[2] + tilt;
    setfoldline(f[2]);
    fourfoldframe(d, f, faces, frame);
    zfold* g[4];
    zfoldface* gfaces[4];
    zfolddesign* e = ring(g, gfaces, tilt);
    fourfoldframe(e, g, gfaces, fresh);
    same(frame, fresh, tilt > 0 ? "tilted" : "tilted the other way");
    EXPECT_NE(frame[1].width, before[1].width);
  }
  f[2]->start[0] = f[2]->end[0] = x[2];
  setfoldline(f[2]);
  fourfoldframe(d, f, faces, frame);
  same(frame, before, "turned back");
  // A slot's face given differently, and another fold in a slot.
  zfoldface* swapped[4] = {faces[0], faces[1], faces[2], faces[2]};
  fourfoldframe(d, f, swapped, frame);
  EXPECT_EQ(frame[3].face, faces[2]);
  fourfoldframe(d, f, faces, frame);
  same(frame, before, "face restored");
  zfold* other = line(d, faces[2], faces[3], 40, 200, 40, 250);
  zfold* h[4] = {f[0], f[1], other, f[3]};
  fourfoldframe(d, h, faces, frame);
  EXPECT_NE(frame[1].width, before[1].width);
  fourfoldframe(d, f, faces, frame);
  same(frame, before, "fold restored");
}

// A tube's solve asks for the frame in brief: from every start, afresh and
// kept, and after a fold line turned in place, the brief answers what the
// whole frame does.
TEST_F(FoldFrames, BriefFrameAnswersAsTheWholeOne) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10), foldtest::square(40, 0, 10),
                           foldtest::square(60, 0, 10)});
  const float x[4] = {0, 10, 30, 20};
  zfoldjoint joint{};
  joint.kind = 2;
  joint.nfolds = joint.nfaces = 4;
  zfold* f[4];
  for (int i = 0; i < 4; ++i) joint.faces[i] = nthface(d, i);
  for (int i = 0; i < 4; ++i)
    joint.folds[i] = f[i] = line(d, joint.faces[i], joint.faces[(i + 1) % 4], x[i], 100.0f * i, x[i], 100.0f * i + 50);
  zfoldangleentry entries[4];
  zfoldsolution sol{};
  sol.entries = entries;
  sol.nentries = sol.capentries = 4;
  zjointstate st{};
  st.joint = &joint;
  const float angles[4] = {1.0f, -2.0f, 2.5f, 0.3f};
  for (int t = 0; t < 4; ++t) {
    entries[t] = zfoldangleentry{};
    entries[t].fold = f[t];
    entries[t].design = d;
    entries[t].status = static_cast<int16_t>(t % 3);
    entries[t].angle = angles[t];
    st.slots[t] = t + 1;
  }
  auto check = [&](const char* what) {
    std::vector<float> widths;
    for (int start = 0; start < 4; ++start) {
      zfourfoldbrief brief[4];
      buildfourfoldbrief(st, &sol, start, 2, nullptr, brief);
      zfourfoldslot whole[5];
      buildfourfoldframe(st, &sol, nullptr, start, whole, 2, nullptr);
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(brief[i].fold, whole[i].fold) << what << " " << start << " " << i;
        EXPECT_EQ(brief[i].pair, whole[i].pair) << what << " " << start << " " << i;
        EXPECT_EQ(brief[i].width, whole[i].width) << what << " " << start << " " << i;
        EXPECT_EQ(brief[i].angle, whole[i].angle) << what << " " << start << " " << i;
        EXPECT_EQ(brief[i].convention, whole[i].convention) << what << " " << start << " " << i;
        widths.push_back(brief[i].width);
      }
    }
    return widths;
  };
  const std::vector<float> first = check("afresh");
  EXPECT_EQ(check("kept"), first);
  f[2]->start[0] = x[2] - 4;
  f[2]->end[0] = x[2] + 4;
  setfoldline(f[2]);
  EXPECT_NE(check("turned"), first);
  f[2]->start[0] = f[2]->end[0] = x[2];
  setfoldline(f[2]);
  EXPECT_EQ(check("turned back"), first);
}

// More frames than are kept at once, their table growing as they come and
// let go past its bound: each ring, asked again after all the others,
// answers as it did when first built.
TEST_F(FoldFrames, ManyKeptFramesEachAnswerAsBuilt) {
  constexpr int kRings = 4200;
  std::vector<std::vector<zfold*>> folds(kRings);
  std::vector<std::vector<zfoldface*>> faces(kRings);
  std::vector<std::vector<float>> widths(kRings);
  std::vector<zfolddesign*> designs(kRings);
  for (int r = 0; r < kRings; ++r) {
    const float w = 10.0f + 0.5f * static_cast<float>(r % 17);
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10), foldtest::square(40, 0, 10),
                             foldtest::square(60, 0, 10)});
    designs[r] = d;
    const float x[4] = {0, w, 30, 20};
    faces[r].resize(4);
    folds[r].resize(4);
    for (int i = 0; i < 4; ++i) faces[r][i] = nthface(d, i);
    for (int i = 0; i < 4; ++i)
      folds[r][i] = line(d, faces[r][i], faces[r][(i + 1) % 4], x[i], 100.0f * i, x[i], 100.0f * i + 50);
    zfourfoldslot frame[5];
    fourfoldframe(d, folds[r].data(), faces[r].data(), frame);
    for (int i = 0; i < 4; ++i) widths[r].push_back(frame[i].width);
    EXPECT_NEAR(frame[0].width, w, 1e-4) << r;
  }
  for (int r = 0; r < kRings; ++r) {
    zfourfoldslot frame[5];
    fourfoldframe(designs[r], folds[r].data(), faces[r].data(), frame);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(frame[i].fold, folds[r][i]) << r;
      EXPECT_EQ(frame[i].width, widths[r][i]) << r << " " << i;
    }
  }
}

// A tube whose last two panels lie in a glued design placed 200 along x:
// the links' placements carry them back into the first design's plane.
TEST_F(FoldFrames, FrameCarriesLinkedFoldsThroughPlacements) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10)});
  zfolddesign* o = design({foldtest::square(220, 0, 10), foldtest::square(240, 0, 10)});
  zfoldface *a = nthface(d, 0), *b = nthface(d, 1), *c = nthface(o, 0), *e = nthface(o, 1);
  zfold* f0 = line(d, e, a, 0, 0, 0, 50);
  zfold* f1 = line(d, a, b, 10, 100, 10, 150);
  zfold* f2 = line(o, b, c, 230, 200, 230, 250);
  zfold* f3 = line(o, c, e, 220, 300, 220, 350);
  auto* out = new zlinkentry;
  auto* back = new zlinkentry;
  out->kind = back->kind = 1;
  out->active = back->active = 1;
  out->fold = f2;
  out->design = o;
  out->otherdesign = o;
  out->face = b;
  out->partner = back;
  out->placement = ztransform_tag{-200, 0, 1, 0, 0, 1};
  back->fold = f3;
  back->design = d;
  back->otherdesign = d;
  back->face = c;
  back->partner = out;
  back->placement = ztransform_tag{200, 0, 1, 0, 0, 1};
  out->next = d->links;
  d->links = out;
  back->next = o->links;
  o->links = back;
  zfold* folds[4] = {f0, f1, f2, f3};
  zfoldface* faces[4] = {a, b, c, e};
  zfourfoldslot frame[5];
  fourfoldframe(d, folds, faces, frame);
  const float widths[4] = {10, 20, 10, 20};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(frame[i].width, widths[i], 1e-3) << i;
  EXPECT_EQ(frame[0].design, d);
  EXPECT_EQ(frame[1].design, d);
  EXPECT_EQ(frame[2].design, o);
  EXPECT_EQ(frame[3].design, o);
  EXPECT_EQ(frame[2].link, out);
  EXPECT_EQ(frame[3].link, back);
  EXPECT_FLOAT_EQ(frame[2].transform.tx, -200);
  EXPECT_FLOAT_EQ(frame[3].transform.tx, -200);
  // Back in the first design the running transform is the identity again.
  EXPECT_FLOAT_EQ(frame[4].transform.tx, 0);
  // The ring's steps run +10, +20, -10 and, closing on the start fold, -20
  // across the folds: the two last point back, and the link between the
  // last slot and the start crosses no side.
  const int sides[4] = {1, 0, 0, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frame[i].side, sides[i]) << i;
  EXPECT_EQ(frame[2].convention & 2, 2);
  EXPECT_EQ(frame[3].convention & 2, 0);
  EXPECT_FALSE(commonpoint(d, frame, nullptr));
  // Without the placements the glued panels stand 200 away.
  out->placement = back->placement = ztransform_tag{0, 0, 1, 0, 0, 1};
  fourfoldframe(d, folds, faces, frame);
  EXPECT_GT(frame[1].width, 200);
  // Every slot's convention is one of the four; a frame of linked folds
  // takes crossing and parity, never the orientation by outlines.
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(frame[i].convention, 0);
    EXPECT_LE(frame[i].convention, 3);
  }
  EXPECT_EQ(frame[0].convention & 2, 0);
  EXPECT_EQ(frame[1].convention & 2, 0);
}

TEST_F(FoldFrames, CommonPointOfStraightAndArcLines) {
  zfolddesign* d = design({foldtest::square(-50, -50, 50), foldtest::square(0, -50, 50), foldtest::square(0, 0, 50),
                           foldtest::square(-50, 0, 50)});
  d->reals3[1] = 0.5f;
  zfoldface* faces[4];
  for (int i = 0; i < 4; ++i) faces[i] = nthface(d, i);
  zfold* f[4];
  f[0] = line(d, faces[0], faces[1], 0, 0, 0, -50);
  f[1] = line(d, faces[1], faces[2], 0, 0, 50, 0);
  f[2] = line(d, faces[2], faces[3], 0, 0, 0, 50);
  f[3] = line(d, faces[3], faces[0], 0, 0, -50, 0);
  zfourfoldslot frame[5];
  fourfoldframe(d, f, faces, frame);
  float p[2] = {1, 1};
  EXPECT_TRUE(commonpoint(d, frame, p));
  EXPECT_NEAR(p[0], 0, 1e-4);
  EXPECT_NEAR(p[1], 0, 1e-4);
  // The last fold becomes a quarter arc of radius 50 about (-50, 50) from
  // (0, 50) to (-50, 0): it only touches the axes, far from their meeting
  // point, which it no longer passes near.
  f[3]->items = arcitem(-50, 50, 0, 50, -50, 0, -1);
  f[3]->shape = 2;
  fourfoldframe(d, f, faces, frame);
  EXPECT_FALSE(commonpoint(d, frame, nullptr));
  // An arc through the point keeps it: radius 50 about (-50, 0) through
  // (0, 0), leaving it straight up.
  idelitemlist_impl(&f[3]->items);
  f[3]->items = arcitem(-50, 0, 0, 0, -50, 50, 1);
  fourfoldframe(d, f, faces, frame);
  EXPECT_TRUE(commonpoint(d, frame, p));
  EXPECT_NEAR(p[0], 0, 1e-3);
  EXPECT_NEAR(p[1], 0, 1e-3);
}

TEST_F(FoldFrames, MasterSegmentFoundAlongItsCurve) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10)});
  zfoldface *a = nthface(d, 0), *b = nthface(d, 1);
  // Master one: a half circle of radius 20 about the origin whose chord
  // (the x axis) passes far from its top.
  zfold* m1 = line(d, a, b, 20, 0, -20, 0);
  m1->kind = 1;
  m1->items3 = arcitem(0, 0, 20, 0, -20, 0, 1);
  // Master two: a straight fold at y = 15.
  zfold* m2 = line(d, a, b, -20, 15, 20, 15);
  m2->kind = 1;
  zfold* seg = line(d, a, b, -1, 20, 1, 20);
  seg->kind = 2;
  seg->refpoint[0] = 0;
  seg->refpoint[1] = 20;
  EXPECT_EQ(nearestcurvefold(d, seg), m1);
  zfold* plain = line(d, a, b, 0, 0, 1, 0);
  EXPECT_EQ(nearestcurvefold(d, plain), plain);
}

// A ring of four glued folds has no fold to start a frame from: no joint,
// and the ordering goes on.
TEST_F(FoldFrames, ARingOfGluedFoldsMakesNoJoint) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10), foldtest::square(40, 0, 10),
                           foldtest::square(60, 0, 10)});
  zfolddesign* o = design({foldtest::square(200, 0, 10)});
  d->reals3[1] = 0.5f;
  const float x[4] = {0, 10, 30, 20};
  zfold* f[4];
  for (int i = 0; i < 4; ++i)
    f[i] = line(d, nthface(d, i), nthface(d, (i + 1) % 4), x[i], 100.0f * i, x[i], 100.0f * i + 50);
  for (zfold* g : f) {
    auto* l = new zlinkentry;
    l->kind = 1;
    l->active = 1;
    l->fold = g;
    l->design = d;
    l->otherdesign = o;
    l->next = d->links;
    d->links = l;
  }
  EXPECT_TRUE(guardedbaseface(doc_, d, nthface(d, 0), 1));
  EXPECT_EQ(d->joints, nullptr);
  EXPECT_EQ(d->nfolds, 4);
}

// Four folds meeting at the origin, the last two in a glued design placed
// 200 along x: carried back by the placements they make the same sectors.
TEST_F(FoldFrames, PointJointSectorsAcrossALink) {
  const float deg[4] = {0, 80, 180, 280};
  zfolddesign* d = design({foldtest::square(0, 0, 1), foldtest::square(0, 0, 1)});
  zfolddesign* o = design({foldtest::square(200, 0, 1), foldtest::square(200, 0, 1)});
  zfold* plain[4];
  zfold* split[4];
  for (int i = 0; i < 4; ++i) {
    const float c = 50 * std::cos(deg[i] * kPi / 180), s = 50 * std::sin(deg[i] * kPi / 180);
    plain[i] = line(d, nthface(d, 0), nthface(d, 1), 0, 0, c, s);
    const float shift = i < 2 ? 0.0f : 200.0f;
    split[i] = line(i < 2 ? d : o, nthface(i < 2 ? d : o, 0), nthface(i < 2 ? d : o, 1), shift, 0, shift + c, s);
  }
  const float origin[2] = {0, 0};
  float s0[4], c0[4];
  jointsectorangles(origin, plain, 4, s0, c0);
  auto* out = new zlinkentry;
  auto* back = new zlinkentry;
  out->kind = back->kind = 1;
  out->active = back->active = 1;
  out->fold = split[2];
  out->design = o;
  out->otherdesign = o;
  out->partner = back;
  out->placement = ztransform_tag{-200, 0, 1, 0, 0, 1};
  back->fold = split[3];
  back->design = d;
  back->otherdesign = d;
  back->partner = out;
  back->placement = ztransform_tag{200, 0, 1, 0, 0, 1};
  out->next = d->links;
  d->links = out;
  back->next = o->links;
  o->links = back;
  zfoldangleentry e[4];
  zfoldsolution sol{};
  sol.entries = e;
  sol.nentries = sol.capentries = 4;
  zjointstate st{};
  for (int i = 0; i < 4; ++i) {
    e[i] = zfoldangleentry{};
    e[i].fold = split[i];
    e[i].design = i < 2 ? d : o;
    e[i].link = i == 2 ? out : i == 3 ? back : nullptr;
    e[i].angle = kPi;
    st.slots[i] = i + 1;
  }
  zfoldface* faces[4] = {nthface(d, 0), nthface(d, 1), nthface(o, 0), nthface(o, 1)};
  zfourfoldslot frame[5];
  buildfourfoldframe(st, &sol, faces, 0, frame, 6, nullptr);
  float s1[4], c1[4];
  jointsectorangles(origin, frame, s1, c1);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(c1[k], c0[k], 1e-5) << k;
    EXPECT_NEAR(std::fabs(s1[k]), std::fabs(s0[k]), 1e-5) << k;
  }
}

// A design whose folds turn leaves the prepared-design list; one that does
// not move stays on it.
TEST_F(FoldFrames, TurnedDesignIsPreparedAgain) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
  zfolddesign* still = design({foldtest::square(50, 0, 10)});
  d->reals3[1] = 0.5f;
  zfold* f = line(d, nthface(d, 0), nthface(d, 1), 0, 0, 10, 0);
  makebaseface(doc_, d, nthface(d, 0), 1);
  state()->prepareddesigns = {d, still, d};
  d->prepared = still->prepared = 1;
  togglefoldsel(doc_, d, f);
  iSetFoldAngle_impl(doc_, 0, 90);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(d->prepared, 0);
  EXPECT_EQ(still->prepared, 1);
  EXPECT_EQ(state()->prepareddesigns, std::vector<zfolddesign*>{still});
  clearfoldsel(doc_);
}

}  // namespace

namespace {

// The last link of a frame is the last in the frame's own order, which
// begins at the start position: a ring of two designs glued at two joins
// names the other join when it starts on the last fold.
TEST_F(FoldFrames, LastLinkFollowsTheFramesOwnOrder) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10)});
  zfolddesign* o = design({foldtest::square(220, 0, 10), foldtest::square(240, 0, 10)});
  zfoldface *a = nthface(d, 0), *b = nthface(d, 1), *c = nthface(o, 0), *e = nthface(o, 1);
  zfold* folds[4] = {line(d, e, a, 0, 0, 0, 50), line(d, a, b, 10, 100, 10, 150),
                     line(o, b, c, 230, 200, 230, 250), line(o, c, e, 220, 300, 220, 350)};
  auto* out = new zlinkentry;
  auto* back = new zlinkentry;
  out->kind = back->kind = 1;
  out->active = back->active = 1;
  out->fold = folds[2];
  out->design = out->otherdesign = o;
  out->face = b;
  out->partner = back;
  out->placement = ztransform_tag{-200, 0, 1, 0, 0, 1};
  back->fold = folds[3];
  back->design = back->otherdesign = d;
  back->face = c;
  back->partner = out;
  back->placement = ztransform_tag{200, 0, 1, 0, 0, 1};
  out->next = d->links;
  d->links = out;
  back->next = o->links;
  o->links = back;
  zfoldangleentry entries[4];
  zfoldsolution sol{};
  sol.entries = entries;
  sol.nentries = sol.capentries = 4;
  zjointstate st{};
  for (int t = 0; t < 4; ++t) {
    entries[t] = zfoldangleentry{};
    entries[t].fold = folds[t];
    entries[t].design = t < 2 ? d : o;
    entries[t].link = t == 2 ? out : t == 3 ? back : nullptr;
    entries[t].angle = kPi;
    st.slots[t] = t + 1;
  }
  zfoldface* faces[4] = {a, b, c, e};
  const zlinkentry* want[4] = {back, back, back, out};
  for (int start = 0; start < 4; ++start) {
    zfourfoldslot frame[5];
    zlinkentry* last = nullptr;
    buildfourfoldframe(st, &sol, faces, start, frame, 2, &last);
    EXPECT_EQ(last, want[start]) << start;
    EXPECT_EQ(frame[3].link, entries[(start + 3) % 4].link) << start;
  }
}

}  // namespace
