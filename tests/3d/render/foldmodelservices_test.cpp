// The 3D services the fold model calls: view defaults, board pictures,
// interval lists and the squaring of near-axis rotations.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "../renderfixture.h"
#include "3d/render/edgepass.h"
#include "3d/render/foldmodelservices.h"
#include "core/fold/designmoves.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/linkrecords.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/model/extent.h"
#include "korvid/context.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/graphics/images.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"

namespace {

using FoldModelServices = RenderDocTest;

TEST_F(FoldModelServices, ViewDefaultsOverwriteAndEmptyPicturesLoadNothing) {
  // The variable holds 77 before the call and must read 30 after it, so the defaults replace a
  // value that is already set instead of filling in missing ones.
  setrealvarbyname(doc_, "FOLD.VANGLE", 77);
  setfoldviewdefaults(doc_);
  const char* names[4] = {"FOLD.LANGLE", "FOLD.LELEV", "FOLD.VANGLE", "FOLD.VELEV"};
  const float want[4] = {-10, 55, 30, 30};
  for (int i = 0; i < 4; ++i) {
    float v = 0;
    getrealvarbyname(doc_, names[i], &v);
    EXPECT_EQ(v, want[i]) << names[i];
  }
  // The three picture names exist but are empty. That counts as success: the call returns 1 and
  // leaves no message behind.
  definevarbyname(doc_, "BRD.");
  for (const char* n : {"BRD.OIMG$", "BRD.IIMG$", "BRD.EIMG$"}) settextvarbyname(doc_, n, "");
  EXPECT_EQ(loadboardpictures(doc_, doc_, carton()), 1);
  EXPECT_TRUE(msgok());
}

TEST(IntervalLists, MergeInsertAndFullLists) {
  float list[kMaxIntervals][2];
  int n = 0;
  // The intervals go in out of order, yet the list stays sorted by start, so 1 to 2 lands in front
  // of 5 to 6. The count is passed by address because an insertion can raise it, leave it or lower
  // it.
  insertinterval(5, 6, list, &n);
  insertinterval(1, 2, list, &n);
  insertinterval(10, 12, list, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(list[0][0], 1);
  EXPECT_EQ(list[1][0], 5);
  // One interval overlapping two merges them into one.
  insertinterval(1.5f, 5.5f, list, &n);
  // 1.5 to 5.5 touches both 1 to 2 and 5 to 6, so the three become 1 to 6 and the count falls from
  // 3 to 2. The interval 10 to 12 is left alone, which makes 6 to 10 the one gap between
  // neighbours.
  ASSERT_EQ(n, 2);
  EXPECT_EQ(list[0][0], 1);
  EXPECT_EQ(list[0][1], 6);
  float gs = 0, ge = 0;
  largestgap(list, n, &gs, &ge);
  EXPECT_EQ(gs, 6);
  EXPECT_EQ(ge, 10);

  n = 0;
  // These intervals are ten apart and one long, so none of them merge and the list fills exactly
  // to its limit. The last start of 190 checked below corresponds to twenty entries, 19 * 10.
  for (int i = 0; i < kMaxIntervals; ++i) insertinterval(i * 10.0f, i * 10.0f + 1, list, &n);
  ASSERT_EQ(n, kMaxIntervals);
  // With the list full, an interval that overlaps nothing is dropped: the count stays and the last
  // entry is still the one starting at 190. The array has no room for another entry, so writing it
  // would run past the end.
  insertinterval(500, 501, list, &n);
  EXPECT_EQ(n, kMaxIntervals);
  EXPECT_EQ(list[kMaxIntervals - 1][0], 190);
  // A full list still accepts an interval that merges. 0.5 to 10.5 joins 0 to 1 and 10 to 11 into
  // 0 to 11, which frees one place.
  insertinterval(0.5f, 10.5f, list, &n);
  EXPECT_EQ(n, kMaxIntervals - 1);
  EXPECT_EQ(list[0][1], 11);
}

TEST(SquareRotation, ThreeDegreesSnapFourDoNot) {
  for (float degrees : {3.0f, 4.0f}) {
    const float a = degrees * 0.01745329f;
    // The matrix is a turn about z with its axis images in rows and its translation from m[9] on.
    // The limit for snapping lies between the two angles tried: 3 degrees returns 1 and 4 degrees
    // returns 0.
    zmatrix3d m = kIdentity3d;
    m.m[0] = std::cos(a);
    m.m[1] = std::sin(a);
    m.m[3] = -std::sin(a);
    m.m[4] = std::cos(a);
    // The offset is there to show that it does not reach the result: the correcting matrix is a
    // pure turn, with 0 in m[9].
    m.m[9] = 5;
    zmatrix3d q{};
    const int r = squarerotation(m, &q);
    EXPECT_EQ(r, degrees < 3.5f ? 1 : 0) << degrees;
    if (r == 1) {
      // The turn brings the matrix onto the axes.
      EXPECT_NEAR(q.m[0], std::cos(a), 1e-6);
      // The sine has the opposite sign to the one put into m, so q is the reverse turn, and
      // applying it after m cancels the angle.
      EXPECT_NEAR(q.m[1], -std::sin(a), 1e-6);
      EXPECT_EQ(q.m[9], 0.0f);
    }
  }
  EXPECT_EQ(brightestchannel(0x102030u), 0x30);
}

}  // namespace

namespace {

using DesignServices = RenderDocTest;

TEST_F(DesignServices, AFaceBoxSpansTheBoardAroundItsPlacedOutline) {
  zfolddesign* d = tube({15, 100}, 40, 3.14159265f, 0.5f);
  float box[6];
  ASSERT_TRUE(facebox3d(d, d->facelist, box));
  // The box is given as the three minima followed by the three maxima. The board is 0.5 thick and
  // lies half on either side of the outline's plane, hence z from -0.25 to 0.25 on a face of 15 by
  // 40.
  const float want[6] = {0, 0, -0.25f, 15, 40, 0.25f};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(box[k], want[k], 1e-4f) << k;
  // Placed elsewhere, the box goes along.
  zfoldface* f = d->facelist;
  // m[11] is the z part of the face's placement, so the box moves from -0.25..0.25 to 6.75..7.25.
  // This shows the box is worked out from the current transform at the time of the call.
  f->facetransform.m[11] = 7;
  ASSERT_TRUE(facebox3d(d, f, box));
  EXPECT_NEAR(box[2], 6.75f, 1e-4f);
  EXPECT_NEAR(box[5], 7.25f, 1e-4f);
  // A face with no outline has no box; the call reports that by returning false, so callers must
  // test the result before they read the array.
  zfoldface bare;
  EXPECT_FALSE(facebox3d(d, &bare, box));
}

TEST_F(DesignServices, DesignsMovedAlikeShareAGroupAndItsCentre) {
  zfolddesign* a = tube({20}, 10, 3.14159265f);
  zfolddesign* b = tube({20}, 10, 3.14159265f);
  zfolddesign* c = tube({20}, 10, 3.14159265f);
  // This shift comes before the old placements are recorded, so it sets the designs apart without
  // counting as movement. Grouping compares the old placement with the present one: a and b both
  // moved by (100, 0, 0), c by (0, 0, 5).
  shiftdesign(doc_, b, 0, 30, 0);
  zmovedentry e[3];
  zfolddesign* all[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    e[i].design = all[i];
    e[i].oldplacement = designplacement3d(all[i]);
  }
  shiftdesign(doc_, a, 100, 0, 0);
  shiftdesign(doc_, b, 100, 0, 0);
  shiftdesign(doc_, c, 0, 0, 5);
  groupmovedcentres(doc_, e, 3);
  EXPECT_EQ(e[0].group, 1);
  EXPECT_EQ(e[1].group, 1);
  EXPECT_EQ(e[2].group, 2);
  // The centre of a and b together (x 100..120, y 0..40), in each one's frame.
  for (int i = 0; i < 2; ++i) {
    // Centres are stored in each design's own frame, so a and b hold different numbers for the
    // same point. Taking them through the present placement has to give (110, 20) for both.
    const zpt3 w = xformpt3d({e[i].centre[0], e[i].centre[1], e[i].centre[2]}, designplacement3d(all[i]));
    EXPECT_NEAR(w.x, 110, 0.01f) << i;
    EXPECT_NEAR(w.y, 20, 0.01f) << i;
  }
  // c is alone in its group, so its centre is simply the middle of its own 20 by 10 face, and its
  // shift in z does not show in its own frame.
  EXPECT_NEAR(e[2].centre[0], 10, 0.01f);
  EXPECT_NEAR(e[2].centre[1], 5, 0.01f);
}

TEST_F(DesignServices, BoardPropertiesAreCopiedAndColoursOnlyWhenAsked) {
  zfolddesign* from = tube({20}, 10, 3.14159265f, 0.8f, 0x00112233u);
  from->grain = 1;
  from->fluteflag = 1;
  std::strcpy(from->flutecode, "B");
  std::strcpy(from->boarddesc, "kraft");
  from->transparency = 0.5f;
  for (bool colours : {false, true}) {
    zfolddesign to;
    copydesignproperties(from, colours, &to);
    EXPECT_EQ(to.caliper(), 0.8f);
    EXPECT_EQ(to.nfaces, from->nfaces);
    EXPECT_EQ(to.grain, 1);
    EXPECT_STREQ(to.flutecode, "B");
    EXPECT_STREQ(to.boarddesc, "kraft");
    // The colours must be equal exactly when they were asked for, so one check covers both passes.
    // Transparency goes with the colours: without them it keeps the new design's 0.
    EXPECT_EQ(to.outside.diffuse == from->outside.diffuse, colours);
    EXPECT_EQ(to.transparency, colours ? 0.5f : 0.0f);
  }
}

TEST_F(DesignServices, MembershipOfDesignAndFaceLists) {
  zfolddesign* a = tube({20, 20}, 10, 3.14159265f);
  zfolddesign* b = tube({20}, 10, 3.14159265f);
  zfolddesign loose;
  EXPECT_TRUE(inlist(b, state()->designlist));
  EXPECT_FALSE(inlist(&loose, state()->designlist));
  EXPECT_FALSE(inlist(static_cast<const zfolddesign*>(nullptr), state()->designlist));
  EXPECT_TRUE(inlist(a->facelist->next, a->facelist));
  // Membership goes by address and not by shape: this face measures 20 by 10 just like the first
  // face of a, yet it is not in that list.
  EXPECT_FALSE(inlist(b->facelist, a->facelist));
}

TEST(OutlineServices, OutlinesMatchOnceStretchedToTheSameWidth) {
  zitem* narrow = foldtest::outline({{0, 0}, {10, 0}, {10, 5}, {0, 5}});
  struct Case {
    std::initializer_list<zcoord_tag> other;
    bool match;
  } cases[] = {
      {{{20, 0}, {40, 0}, {40, 5}, {20, 5}}, true},      // wider, elsewhere
      {{{20, 0}, {40, 0}, {40, 6}, {20, 6}}, false},     // taller too
      {{{0, 0}, {10, 0}, {10, 5}, {0, 5.5f}}, false},    // not the same shape
  };
  for (const Case& c : cases) {
    zitem* o = foldtest::outline(c.other);
    // The narrow outline is 10 wide and 5 high. Doubling its width makes it match the first case,
    // 20 by 5, wherever that one lies; height is not stretched, so 20 by 6 fails.
    EXPECT_EQ(outlinesmatchbywidth(narrow, o), c.match);
    idelitemlist_impl(&o);
  }
  EXPECT_FALSE(outlinesmatchbywidth(narrow, nullptr));
  idelitemlist_impl(&narrow);
}

TEST(OutlineServices, TwoItemsStandingForOneBecomeOneArc) {
  auto chain = [](std::initializer_list<std::array<float, 4>> lines) {
    zitem* head = nullptr;
    // The slot points at the link to be filled next, first the head and then the last item's next,
    // so the lines stay in the order given and the first needs no special case. The caller owns
    // the list.
    zitem** slot = &head;
    for (const auto& l : lines) {
      *slot = newlinexy(l[0], l[1], l[2], l[3]);
      slot = &(*slot)->next;
    }
    return head;
  };
  auto count = [](const zitem* i) {
    int n = 0;
    for (; i != nullptr; i = i->next) ++n;
    return n;
  };
  // The second chain split a side in two: merged, the rest walks on.
  zitem* a = chain({{0, 0, 10, 0}, {10, 0, 10, 5}});
  zitem* b = chain({{0, 0, 4, 0}, {4, 0, 10, 0}, {10, 0, 10, 5}});
  // The side from 0 to 10 is whole in the first chain and cut at x = 4 in the second. The two
  // pieces become one line of length 10, the remaining sides pair up, and null says the first
  // chain was walked to its end.
  EXPECT_EQ(mergespliteditems(a, b), nullptr);
  EXPECT_EQ(count(b), 2);
  EXPECT_NEAR(itemlength(b), 10, 1e-4f);
  // Split in the first chain instead.
  zitem* c = chain({{0, 0, 4, 0}, {4, 0, 10, 0}});
  zitem* d = chain({{0, 0, 10, 0}});
  mergespliteditems(c, d);
  // Counting from c works after the merge because the surviving item is the one at the head. The
  // caller's head pointer therefore remains valid for freeing the list below.
  EXPECT_EQ(count(c), 1);
  // Ends at another height: nothing merges, and the first chain's rest is given.
  zitem* e = chain({{0, 0, 10, 0}, {10, 0, 20, 0}});
  zitem* f = chain({{0, 0, 4, 0}, {4, 0, 10, 3}});
  EXPECT_EQ(mergespliteditems(e, f), e->next->next);
  EXPECT_EQ(count(f), 2);
  for (zitem* l : {a, b, c, d, e, f}) idelitemlist_impl(&l);
}

TEST_F(DesignServices, BufferHandlesAndScratchAreGivenBack) {
  zfolddesign* d = tube({20}, 10, 3.14159265f);
  zposebuffers r;
  // The handles are plain numbers put in by hand, spread over different sets and faces with unused
  // entries between them. Release has to reach all of them and set them back to 0, which marks a
  // buffer as absent.
  r.sets[0].gpu = 5;
  r.sets[2].gpu = 6;
  zposeface faces[2];
  faces[1].gpu = 7;
  r.faces = faces;
  r.nfaces = 2;
  releasevbbuffers(&r);
  EXPECT_EQ(r.sets[0].gpu + r.sets[2].gpu + faces[1].gpu, 0u);
  zfacenode* n = newfacenode();
  n->buffer = 3;
  n->buffers[1] = 4;
  d->facelist->nodelist = n;
  freesoliddata(d);
  EXPECT_EQ(n->buffer + n->buffers[1], 0u);
  // The node is unhooked first because the next line frees it, and the face must not go on
  // pointing at freed memory when the fixture takes the design down.
  d->facelist->nodelist = nullptr;
  freefacenode(n);
  edgepassgroups().resize(50);
  faceidentitytable().resize(20);
  free3dscratch();
  // Capacity is checked instead of size: clearing a vector empties it but keeps its storage, and
  // the point here is that the memory itself is released.
  EXPECT_EQ(edgepassgroups().capacity(), 0u);
  EXPECT_EQ(faceidentitytable().capacity(), 0u);
}

}  // namespace

namespace {

constexpr float kRad = 0.01745329f;

// Designs built face by face: walls standing on the floor and flat panels.
// A face whose print section lost its outline fill gets it back; a face
// that has one keeps just that one, however often the prints are refreshed.
TEST_F(DesignServices, AFaceLackingItsOutlineFillGetsItBackOnce) {
  zfolddesign* d = tube({15, 100}, 40, 1.5707964f);
  ASSERT_TRUE(adddessec(doc_, d));
  zfoldface* a = d->facelist;
  auto fills = [](zitemtree* print) {
    int n = 0;
    foreachsectionentry(print, [&](zitemtree* e) { n += isoutlinefill(e) ? 1 : 0; });
    return n;
  };
  ASSERT_EQ(fills(a->next->printitems), 1);
  // Emptying the section and its extent leaves the PRINT node itself in place. The refresh must
  // fill that same node again, as the last check compares its address with the face's pointer.
  cleartreenode(a->printitems);
  clearextent(&a->printitems->extent);
  ASSERT_EQ(fills(a->printitems), 0);
  refreshfaceprints();
  refreshfaceprints();
  EXPECT_EQ(fills(a->printitems), 1);
  EXPECT_EQ(fills(a->next->printitems), 1);
  EXPECT_EQ(findsubsection(a->facesection, "PRINT"), a->printitems);
}

// A face whose outside holds a curve is put back as loops numbered from
// 29,900, its outline fill made again; a face of lines keeps its numbers.
TEST_F(DesignServices, AFaceWithCurvesIsPutBackAsLoops) {
  zfolddesign* d = tube({15, 100}, 40, 1.5707964f);
  ASSERT_TRUE(adddessec(doc_, d));
  zfoldface* a = d->facelist;
  zbezieritem* b = nullptr;
  allocitem(reinterpret_cast<zitem**>(&b), ITEM_BEZIER);
  b->typecode = 14;
  b->itemnum = 500;
  // The curve runs from one top corner of the 15 by 40 face to the other and bulges above the edge
  // at y = 40. This one item makes the refresh treat the face as curved, while its neighbour has
  // straight sides.
  b->p[0] = {15, 40};
  b->p[1] = {10, 50};
  b->p[2] = {5, 50};
  b->p[3] = {0, 40};
  additemnode(doc_, b, a->outlinesection, nullptr);
  // The section's own number is 100: its items' numbers are below it.
  const int16_t before = a->next->outlinesection->left->firstnum;
  refreshfaceprints();
  ASSERT_NE(a->outlinesection->left, nullptr);
  EXPECT_GE(a->outlinesection->left->firstnum, 29900);
  EXPECT_LE(a->outlinesection->left->lastnum, 30000);
  EXPECT_EQ(a->next->outlinesection->left->firstnum, before);
  int fills = 0;
  foreachsectionentry(a->printitems, [&](zitemtree* e) { fills += isoutlinefill(e) ? 1 : 0; });
  EXPECT_EQ(fills, 1);
  EXPECT_TRUE(msgok());
}

// A design whose faces and folds were built again: copies of its faces in
// place of the old ones (kept aside), its fold moved a little off the old
// one, which stays alive for the rebinding.
class Rebinding : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    d_ = tube({15, 100}, 40, 1.5707964f);
    ASSERT_TRUE(adddessec(doc_, d_));
    zfolddesign* copy = newfolddesign();
    copydesignfaces(d_, copy);
    oldfaces_ = d_->facelist;
    d_->facelist = copy->facelist;
    // The faces now belong to d_. Without clearing this pointer, freeing the copy would free them
    // too and leave d_ with a dangling list.
    copy->facelist = nullptr;
    freefolddesign(copy);
    zfold* f = d_->foldlist;
    f->firstface = d_->facelist;
    f->secondface = d_->facelist->next;
    f->refpoint[0] = 15;
    f->refpoint[1] = 20;
    // The old fold lies half a unit from the present one at (15, 20) and belongs to no design.
    // References to it must therefore be carried over by position, since the two folds are
    // different objects.
    oldfold_ = newfold();
    oldfold_->refpoint[0] = 15.5f;
    oldfold_->refpoint[1] = 20;
  }
  // No design owns the old faces and the old fold once SetUp has swapped them out, so they are
  // freed here, after the test has finished rebinding against them.
  void TearDown() override {
    freefacelist(&oldfaces_);
    freefold(oldfold_);
    RenderDocTest::TearDown();
  }
  // Makes a flap at a point on a face and puts it at the front of the design's list, so the flap
  // made last is the head. The face may belong to the old list or the new one; that is what the
  // tests vary.
  zfoldmate* flap(zfolddesign* d, zfoldface* face, float x, float y) {
    zfoldmate* m = newfoldmate();
    m->design = d;
    m->face = face;
    m->point[0] = x;
    m->point[1] = y;
    m->next = d->mates;
    d->mates = m;
    return m;
  }
  static void pair(zfoldmate* a, zfoldmate* b) {
    a->partner = b;
    a->partnerdesign = b->design;
    b->partner = a;
    b->partnerdesign = a->design;
  }
  zfolddesign* d_ = nullptr;
  zfoldface* oldfaces_ = nullptr;
  zfold* oldfold_ = nullptr;
};

TEST_F(Rebinding, FlapsOnTheirFacesStayAndFoldReferencesFollow) {
  zfoldmate* kept = flap(d_, oldfaces_, 5, 20);
  zfoldmate* off = flap(d_, oldfaces_->next, 200, 20);  // beside its face
  pair(kept, off);
  kept->fold = oldfold_;
  auto* ref = new zlinkentry;
  ref->face = oldfaces_->next;
  ref->fold = oldfold_;
  // This entry has no face, so it cannot be rebound and leaves the list. Since the two entries are
  // partners, the one that stays must also lose its partner pointer, as the flap above does when
  // its partner is dropped.
  auto* empty = new zlinkentry;
  ref->partner = empty;
  empty->partner = ref;
  ref->next = empty;
  d_->links = ref;
  rebindflapsandfolds(doc_, 0, oldfold_, oldfaces_, nullptr, d_);
  ASSERT_EQ(d_->mates, kept);
  EXPECT_EQ(kept->next, nullptr);
  EXPECT_EQ(kept->face, d_->facelist);
  EXPECT_EQ(kept->fold, d_->foldlist);
  EXPECT_EQ(kept->partner, nullptr);
  ASSERT_EQ(d_->links, ref);
  EXPECT_EQ(ref->next, nullptr);
  EXPECT_EQ(ref->face, d_->facelist->next);
  EXPECT_EQ(ref->fold, d_->foldlist);
  EXPECT_EQ(ref->partner, nullptr);
}

TEST_F(Rebinding, RebuiltFlapsKeepTheirPartnersOnlyWhereTheyStayed) {
  zfolddesign* other = tube({20}, 10, 3.14159265f);
  zfoldmate* there = flap(other, other->facelist, 5, 5);
  zfoldmate* old = flap(d_, oldfaces_, 5, 20);
  pair(old, there);
  old->engaged = 1;
  zfoldmate* moved = flap(d_, oldfaces_->next, 60, 20);
  zfoldmate* elsewhere = flap(other, other->facelist, 8, 5);
  pair(moved, elsewhere);
  zfolddesign* data = newfolddesign();
  // The rebuilt flaps sit on the new faces but in a separate design. This one is 0.05 from its old
  // place and counts as the same flap; the other is 0.5 away, from 60 to 60.5, and counts as new.
  zfoldmate* same = flap(data, d_->facelist, 5.05f, 20);
  zfoldmate* far = flap(data, d_->facelist->next, 60.5f, 20);
  rebindflapsandfolds(doc_, 2, oldfold_, oldfaces_, data, d_);
  // The flaps have changed owner, so the source list must be empty; otherwise freeing data at the
  // end would take away flaps that d_ now holds.
  EXPECT_EQ(data->mates, nullptr);
  EXPECT_EQ(d_->mates, far);  // the rebuilt list, as built
  EXPECT_EQ(same->design, d_);
  EXPECT_EQ(same->partner, there);
  EXPECT_EQ(same->engaged, 1);
  // The link is mended from both ends: the flap on the other design now points at the rebuilt one
  // instead of the old. Where no flap matched, the far end is cleared so that it does not refer to
  // one that is gone.
  EXPECT_EQ(there->partner, same);
  EXPECT_EQ(far->partner, nullptr);
  EXPECT_EQ(elsewhere->partner, nullptr);
  freefolddesign(data);
}

TEST_F(Rebinding, TheRingsGlueGoesOnToTheRebuiltFlap) {
  zfolddesign* other = tube({20}, 10, 3.14159265f);
  zfoldmate* panel = flap(other, other->facelist, 5, 5);
  zfoldmate* old = flap(d_, oldfaces_, 5, 20);
  pair(old, panel);
  auto* own = new zlinkentry;
  auto* theirs = new zlinkentry;
  own->face = oldfaces_;
  own->design = d_;
  own->partner = theirs;
  theirs->face = other->facelist;
  theirs->design = other;
  theirs->partner = own;
  d_->links = own;
  other->links = theirs;
  // Glue is held as a pair of entries, one in each design's list, and each flap points at the
  // entry of its own side. The rebuilt flap must take over the existing entry, or the pairing with
  // the other design's entry would be lost.
  old->glue = own;
  panel->glue = theirs;
  zfolddesign* data = newfolddesign();
  zfoldmate* rebuilt = flap(data, d_->facelist, 5.05f, 20);
  rebindflapsandfolds(doc_, 2, oldfold_, oldfaces_, data, d_);
  ASSERT_EQ(d_->mates, rebuilt);
  EXPECT_EQ(rebuilt->partner, panel);
  EXPECT_EQ(rebuilt->glue, own);
  ASSERT_EQ(d_->links, own);  // the entry itself stays, on the new face
  EXPECT_EQ(own->face, d_->facelist);
  EXPECT_EQ(own->partner, theirs);
  EXPECT_EQ(panel->glue, theirs);
  freefolddesign(data);
}

TEST_F(Rebinding, AFlapThatDoesNotComeBackTakesItsGlueAndRingRecordsAlong) {
  // Mode 2 with nothing rebuilt near the flap, mode 0 with the flap beside
  // its face: either way the pair's glue entries leave both designs' lists
  // and the ring record its closing made goes back to the pool.
  for (const int mode : {2, 0}) {
    zfolddesign* other = tube({20}, 10, 3.14159265f);
    zfoldmate* panel = flap(other, other->facelist, 5, 5);
    zfoldmate* gone = mode == 2 ? flap(d_, oldfaces_, 5, 20) : flap(d_, oldfaces_->next, 200, 20);
    pair(gone, panel);
    gone->engaged = panel->engaged = 1;
    auto* own = new zlinkentry;
    auto* theirs = new zlinkentry;
    own->face = oldfaces_;
    own->design = d_;
    own->partner = theirs;
    theirs->face = other->facelist;
    theirs->design = other;
    theirs->partner = own;
    // The list head is kept before the new entry goes in front of it, so the check after rebinding
    // can ask for the earlier list again, in either mode.
    zlinkentry* const before = d_->links;
    own->next = d_->links;
    d_->links = own;
    other->links = theirs;
    gone->glue = own;
    panel->glue = theirs;
    zfoldjoint* ring = takelinkrecord();
    ring->kind = 2;
    ring->partner = other;
    ring->next = d_->joints;
    d_->joints = ring;
    // The ring record is reachable from five places: both flaps, both glue entries and the
    // design's joints. Each reference has to go before the record can be reused, or a later ring
    // would show up on flaps it has nothing to do with.
    for (zfoldmate* m : {gone, panel}) m->links.push_back(ring);
    for (zlinkentry* e : {own, theirs}) addjointtolink(ring, e);
    zfolddesign* data = nullptr;
    if (mode == 2) {
      data = newfolddesign();
      flap(data, d_->facelist->next, 60, 20);
    }
    rebindflapsandfolds(doc_, mode, oldfold_, oldfaces_, data, d_);
    EXPECT_EQ(panel->partner, nullptr) << mode;
    EXPECT_EQ(panel->glue, nullptr) << mode;
    EXPECT_TRUE(panel->links.empty()) << mode;
    EXPECT_EQ(other->links, nullptr) << mode;
    EXPECT_EQ(d_->links, before) << mode;
    // The record is compared by address and not read, because it has gone back to the pool by now
    // and its contents no longer belong to this test.
    for (const zfoldjoint* j = d_->joints; j != nullptr; j = j->next) EXPECT_NE(j, ring) << mode;
    if (data != nullptr) freefolddesign(data);
  }
}

// Builds designs from separately placed faces, so that walls can stand at chosen angles and
// distances without a fold sequence behind them.
class SceneFitting : public RenderDocTest {
 protected:
  zfolddesign* design() {
    zfolddesign* d = newfolddesign();
    // This is the board thickness the expected numbers rest on: walls 100 apart leave 99.5 free.
    d->reals3[1] = 0.5f;
    appenddesign(state(), d);
    return d;
  }
  // A face of length x height set up by its axis images and origin.
  zfoldface* face(zfolddesign* d, float length, float height, zpt3 xaxis, zpt3 yaxis, zpt3 at) {
    zfoldface* f = newfoldface();
    f->outlineitems = foldtest::outline({{0, 0}, {length, 0}, {length, height}, {0, height}});
    // The third axis is the cross product of the other two, which keeps the frame right-handed. An
    // outline point (x, y) then lands at x times xaxis plus y times yaxis plus the origin.
    const zpt3 z = vec3::cross(xaxis, yaxis);
    f->facetransform = {{xaxis.x, xaxis.y, xaxis.z, yaxis.x, yaxis.y, yaxis.z, z.x, z.y, z.z, at.x, at.y, at.z}};
    zfoldface** slot = &d->facelist;
    while (*slot != nullptr) slot = &(*slot)->next;
    *slot = f;
    countfoldsfaces(d);
    return f;
  }
  // Four walls of a 100 x 60 tray, 40 high; turned about z by the angle.
  zfolddesign* tray(float turn = 0.0f, bool sides = true) {
    zfolddesign* d = design();
    const float c = std::cos(turn), s = std::sin(turn);
    const zpt3 ex{c, s, 0}, ey{-s, c, 0}, up{0, 0, 1};
    face(d, 100, 40, ex, up, {0, 0, 0});
    // The opposite wall starts 60 along the turned y axis, which is (-60s, 60c), and the second
    // side wall 100 along the turned x axis. At no turn these are (0, 60, 0) and (100, 0, 0).
    face(d, 100, 40, ex, up, {-60 * s, 60 * c, 0});
    if (sides) {
      face(d, 60, 40, ey, up, {0, 0, 0});
      face(d, 60, 40, ey, up, {100 * c, 100 * s, 0});
    }
    return d;
  }
};

TEST_F(SceneFitting, FreeSpaceBetweenTheWallsOfADesign) {
  struct Case {
    float turn;
    bool sides;
    int result;
  } cases[] = {
      {0.0f, true, 1},          // square walls: gaps both ways
      {1.0f * kRad, true, 1},   // nearly square: squared, then the gaps
      {1.0f * kRad, false, 2},  // squared, but no walls along y
      {0.0f, false, 2},
      {6.0f * kRad, true, 0},   // too far off to square: no lists of walls
  };
  for (const Case& c : cases) {
    zfolddesign* d = tray(c.turn, c.sides);
    float gaps[4] = {0, 0, 0, 0};
    EXPECT_EQ(freespaceinside(doc_, d, 0.0f, gaps), c.result) << c.turn << c.sides;
    // The gaps are read as low and high x, then low and high y, and are checked just for result 1.
    // Half the thickness of 0.5 comes off at either wall, so 100 becomes 99.5 and 60 becomes 59.5.
    if (c.result == 1) {
      EXPECT_NEAR(gaps[1] - gaps[0], 99.5f, 0.05f);
      EXPECT_NEAR(gaps[3] - gaps[2], 59.5f, 0.05f);
    }
    // Squaring changes the design itself and not a copy: the sine of one degree in m[1], about
    // 0.017, is gone afterwards, even when the result is 2.
    if (c.turn > 0 && c.result != 0) { EXPECT_NEAR(d->facelist->facetransform.m[1], 0.0f, 1e-5f); }  // squared
  }
  // Flat panels are no walls.
  zfolddesign* flat = design();
  face(flat, 50, 50, {1, 0, 0}, {0, 1, 0}, {0, 0, 0});
  float gaps[4];
  EXPECT_EQ(freespaceinside(doc_, flat, 0.0f, gaps), 0);
}

TEST_F(SceneFitting, ADesignIsSetOnTheSceneFloorCentredAndTurnedToFit) {
  // The fitting call takes no document, so the current one has to be set before it; it is reset at
  // the end so that later tests do not inherit it.
  setcurdoc(doc_);
  float* e = state()->sceneextent;
  const float box[6] = {0, 0, 10, 200, 100, 50};
  std::copy(box, box + 6, e);
  struct Case {
    float width, depth;
    bool turned;
  } cases[] = {{150, 90, false}, {90, 150, true}};
  // The box is 200 by 100 across its floor. 150 by 90 fits as it is; 90 by 150 is too deep for the
  // 100, so it gets a quarter turn and its depth of 150 then lies along x.
  for (const Case& c : cases) {
    zfolddesign* d = design();
    zfoldface* f = face(d, c.width, c.depth, {1, 0, 0}, {0, 1, 0}, {-40, 300, 7});
    fitdesigninscene(d, f);
    float b[6];
    ASSERT_TRUE(facebox3d(d, f, b));
    EXPECT_NEAR((b[0] + b[3]) / 2, 100, 1e-3f);
    EXPECT_NEAR((b[1] + b[4]) / 2, 50, 1e-3f);
    EXPECT_NEAR(b[5], 10, 1e-3f);  // its top on the box's floor
    EXPECT_NEAR(b[3] - b[0], c.turned ? c.depth : c.width, 1e-3f);
  }
  // A box lying along y and z has x up: the design keeps its own turn and
  // stands on the box's low x, centred across y and z.
  state()->sceneaxes[0] = 2;
  state()->sceneaxes[1] = 3;
  zfolddesign* d = design();
  zfoldface* f = face(d, 20, 20, {1, 0, 0}, {0, 1, 0}, {0, 0, 0});
  fitdesigninscene(d, f);
  float b[6];
  ASSERT_TRUE(facebox3d(d, f, b));
  EXPECT_NEAR(b[3] - b[0], 20.0f, 1e-3f);
  EXPECT_NEAR(b[3], 0.0f, 1e-3f);  // on the box's low x
  EXPECT_NEAR((b[1] + b[4]) / 2, 50, 1e-3f);
  EXPECT_NEAR((b[2] + b[5]) / 2, 30, 1e-3f);
  // Without a scene box nothing moves.
  const float unset[6] = {1e11f, 1e11f, 1e11f, -1e11f, -1e11f, -1e11f};
  std::copy(unset, unset + 6, e);
  const zmatrix3d before = f->facetransform;
  fitdesigninscene(d, f);
  // The comparison is byte for byte, without a tolerance: an extent whose minima lie above its
  // maxima means there is no box, and the transform must not even be recomputed.
  EXPECT_EQ(std::memcmp(&before, &f->facetransform, sizeof before), 0);
  setcurdoc(nullptr);
}

TEST_F(SceneFitting, TheStepBeforeJoinsTheNewestUndoStep) {
  setcurdoc(doc_);
  const float box[6] = {0, 0, 0, 100, 100, 50};
  std::copy(box, box + 6, state()->sceneextent);
  zfolddesign* d = design();
  zfoldface* f = face(d, 20, 20, {1, 0, 0}, {0, 1, 0}, {0, 0, 0});
  z3dundostep* older = new z3dundostep;
  older->poses.push_back({d, 1, 0, kIdentity3d});
  older->added.push_back(d);
  z3dundostep* newest = new z3dundostep;
  newest->poses.push_back({d, 1, 0, kIdentity3d});
  newest->next = older;
  state()->undohead = newest;
  fitdesigninscene(d, f);
  // The newest step stays the head and takes in the one behind it: one pose from each makes 2, the
  // added design comes from the older step, and nothing follows any more.
  ASSERT_EQ(state()->undohead, newest);
  EXPECT_EQ(newest->next, nullptr);
  EXPECT_EQ(newest->poses.size(), 2u);
  EXPECT_EQ(newest->added.size(), 1u);
  setcurdoc(nullptr);
}

}  // namespace

// A named section of the class under the parent (board pictures' helper;
// its header clashes with the renderer's).
zitemtree* addsubsection(zdoc_tag* doc, zitemtree* parent, const char* name, int number, int classcode);

namespace {

// The print pictures of a flat design marked in its 3D design's section.
class PrintImages : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    // The document is raw zeroed memory set up by initdoc, so TearDown has to undo it in two
    // steps: freedoc for what it holds, then free for the block from calloc.
    flat_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(flat_);
    flat_->loaded = 1;
    if (flat_->rootsection == nullptr) flat_->rootsection = newnamedtreenode("");
    d_ = tube({100}, 60, 3.14159265f);
    zitemtree* unfolded = findsubsection(doc_->rootsection, "UNFOLDED");
    ASSERT_NE(unfolded, nullptr);
    d_->facesection = addsubsection(doc_, unfolded, "D1", 10, 0);
    addsubsection(doc_, addsubsection(doc_, d_->facesection, "FACE1", 10, 0), "OUTSIDE", 10, 0);
    clearmsg();
  }
  void TearDown() override {
    freedoc(flat_);
    std::free(flat_);
    RenderDocTest::TearDown();
  }
  // A picture in a new layer of the class, its corners in order.
  void picture(int classcode, std::initializer_list<zcoord_tag> corners) {
    ++layers_;
    // Each picture gets a layer of its own with a fresh name and number, so several pictures of
    // one class can stand side by side in the same document.
    zitemtree* layer = addsubsection(flat_, flat_->rootsection, ("L" + std::to_string(layers_)).c_str(),
                                     100 * layers_, classcode);
    zimageitem* im = newimage(4, 4, 24, 72, 0);
    ASSERT_NE(im, nullptr);
    int k = 0;
    for (const zcoord_tag& c : corners) im->corners[k++] = c;
    im->fourcorner = 1;
    additemnode(flat_, im, layer, nullptr);
    clearmsg();
  }
  // Looks through the design's section for the mask item with this number and gives null if there
  // is none. The search does not stop at a hit, so with duplicates the last one is returned.
  const zmaskitem* mark(uint16_t number) {
    const zmaskitem* found = nullptr;
    foreachsectionentry(d_->facesection, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF && n->item != nullptr && n->item->type == ITEM_MASK && asmask(n->item)->itemnum == number)
        found = asmask(n->item);
    });
    return found;
  }
  // The extent is given as low and high x, then low and high y, and matches the 100 by 60 design.
  // The result is the number of pictures marked.
  int run() { return addprintimageitems(doc_, flat_, zsize_tag{0, 100, 0, 60}, nullptr, d_); }
  zdoc_tag* flat_ = nullptr;
  zfolddesign* d_ = nullptr;
  int layers_ = 0;
};

// The corners start at the low left and go up first, which is what upright means here. The picture
// is 30 wide and 40 high with its centre at (25, 30), the position and length the marks must show.
const std::initializer_list<zcoord_tag> kUpright = {{10, 10}, {10, 50}, {40, 50}, {40, 10}};

TEST_F(PrintImages, AnUprightPictureOfEachSideIsMarked) {
  picture(8, kUpright);
  picture(17, kUpright);
  EXPECT_EQ(run(), 2);
  const zmaskitem* out = mark(30000);
  const zmaskitem* in = mark(29999);
  ASSERT_NE(out, nullptr);
  ASSERT_NE(in, nullptr);
  EXPECT_FLOAT_EQ(out->pos.x, 25);
  EXPECT_FLOAT_EQ(out->pos.y, 30);
  EXPECT_FLOAT_EQ(out->dir.x, 1);
  EXPECT_FLOAT_EQ(out->length, 40);
  EXPECT_FLOAT_EQ(in->dir.x, -1);  // seen from the inside
}

TEST_F(PrintImages, PicturesThatCannotBeTakenAreLeft) {
  struct Case {
    int classcode;
    std::initializer_list<zcoord_tag> corners;
  } cases[] = {
      {12, {{10, 10}, {40, 10}, {40, 50}, {10, 50}}},    // lying on its side
      {12, {{90, 10}, {90, 70}, {120, 70}, {120, 10}}},  // beyond the design
      {5, kUpright},                                       // not a print layer
  };
  // The second picture reaches x = 120 and y = 70 on a design of 100 by 60. All three layers stay
  // in the document, so the second run below meets them again beside the two new pictures.
  for (const Case& c : cases) picture(c.classcode, c.corners);
  EXPECT_EQ(run(), 0);
  // Two pictures of one side: neither is taken.
  picture(12, kUpright);
  picture(8, kUpright);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(mark(30000), nullptr);
}

}  // namespace
