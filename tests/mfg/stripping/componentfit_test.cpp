// Component fitting: the best angle stays within a quarter turn and prefers
// no turn on ties, guide stretches, and snapping to candidate segments.
#include <cmath>

#include "core/geom/itemends.h"
#include "mfg/stripping/componentfit.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

class ComponentFitTest : public StripTest {};

TEST_F(ComponentFitTest, BestAngleWithinAQuarterTurn) {
  // A flat footprint 2 above a flat guide: no turn is best.
  zitem* stretch = line(0, -5, 0, 5, 0);
  zitem* foot = line(0, -3, 2, 3, 2);
  float angle = 1;
  EXPECT_NEAR(bestfitangle(stretch, foot, &angle), 2.0f, 1e-3);
  EXPECT_NEAR(angle, 0.0f, 1e-3);
  idelitemlist_impl(&stretch);
  // A guide rising steeply: the footprint turns with it, but never past 45
  // degrees.
  for (float slope : {0.3f, 3.0f, -3.0f}) {
    SCOPED_TRACE(slope);
    stretch = line(0, -5, -5 * slope, 5, 5 * slope);
    bestfitangle(stretch, foot, &angle);
    EXPECT_LE(std::fabs(angle), 0.7854f);
    if (std::fabs(slope) < 1) EXPECT_NEAR(angle, std::atan(slope), 0.02f);
    else EXPECT_NEAR(std::fabs(angle), 0.7854f, 0.01f);
    idelitemlist_impl(&stretch);
  }
  idelitemlist_impl(&foot);
}

TEST_F(ComponentFitTest, StretchUnderTheFootprint) {
  zitem* guide = line(0, -20, 0, -2, 0);
  guide->next = line(0, -2, 0, 2, 1);
  guide->next->next = line(0, 2, 1, 20, 1);
  guide->next->next->next = line(0, 5, 5, -5, 5);  // runs leftward: dropped
  zitem* stretch = guidestretch(guide, 6);
  ASSERT_NE(stretch, nullptr);
  int n = 0;
  for (zitem* i = stretch; i != nullptr; i = i->next) ++n;
  EXPECT_EQ(n, 3);
  zcoord_tag s{}, e{};
  chainends(stretch, &s, &e);
  EXPECT_NEAR(s.x, -3, 1e-4);
  EXPECT_NEAR(e.x, 3, 1e-4);
  idelitemlist_impl(&stretch);
  idelitemlist_impl(&guide);
}

TEST_F(ComponentFitTest, SnappingToCandidates) {
  zcoord_tag starts[3] = {{0, 0}, {1e10f, 0}, {0, 20}};
  zcoord_tag dirs[3] = {{1, 0}, {1, 0}, {1, 0}};
  float lengths[3] = {10, 10, 10};
  EXPECT_EQ(compactcandidates(starts, dirs, lengths, 3), 2);
  EXPECT_FLOAT_EQ(starts[1].y, 20);
  zcoord_tag s{}, d{};
  float len = 0;
  // Behind the start within the reach across: a fifth of the cross distance.
  EXPECT_EQ(snapcandidate(starts, dirs, lengths, 2, 2, zcoord_tag{-0.1f, 1.5f}, 0.4f, &s, &d, &len), 1);
  EXPECT_FLOAT_EQ(s.y, 0);
  EXPECT_EQ(snapcandidate(starts, dirs, lengths, 2, 2, zcoord_tag{5, 1.5f}, 0.4f, &s, &d, &len), 0);
  EXPECT_EQ(snapcandidate(starts, dirs, lengths, 2, 2, zcoord_tag{5, 19.8f}, 0.4f, &s, &d, &len), 1);
  EXPECT_FLOAT_EQ(s.y, 20);
  ztransform_tag t{};
  rotationabout(0, 1, zcoord_tag{1, 1}, &t);
  EXPECT_NEAR(t.tx + t.m11 * 2 + t.m12 * 1, 1, 1e-5);
  EXPECT_NEAR(t.ty + t.m21 * 2 + t.m22 * 1, 2, 1e-5);
}

}  // namespace

namespace {

TEST_F(ComponentFitTest, LowerProfileIsOneRunBelowTheAxis) {
  // A square -2..2 around the origin, drawn from its top right corner.
  zitem* sq = line(0, 2, 2, -2, 2);
  sq->next = line(0, -2, 2, -2, -2);
  sq->next->next = line(0, -2, -2, 2, -2);
  sq->next->next->next = line(0, 2, -2, 2, 2);
  zitem* low = lowerprofile(sq);
  int n = 0;
  for (zitem* i = low; i != nullptr; i = i->next) ++n;
  EXPECT_EQ(n, 3);
  zcoord_tag s{}, e{};
  chainends(low, &s, &e);
  EXPECT_NEAR(s.x, -2, 1e-4);
  EXPECT_NEAR(s.y, 0, 1e-4);
  EXPECT_NEAR(e.x, 2, 1e-4);
  EXPECT_NEAR(e.y, 0, 1e-4);
  idelitemlist_impl(&low);
  idelitemlist_impl(&sq);
  zitem* above = line(0, 0, 1, 5, 1);
  EXPECT_EQ(lowerprofile(above), nullptr);
  idelitemlist_impl(&above);
}

}  // namespace

namespace {

class ComponentCandidatesTest : public StripTest {
 protected:
  // A closed rectangle, counter-clockwise.
  static zitem* rect(float x0, float y0, float x1, float y1) {
    zitem* l = line(1, x0, y0, x1, y0);
    l->next = line(2, x1, y0, x1, y1);
    l->next->next = line(3, x1, y1, x0, y1);
    l->next->next->next = line(4, x0, y1, x0, y0);
    return l;
  }
};

TEST_F(ComponentCandidatesTest, SlotCornersGiveCentredSegments) {
  zitem* guide = rect(0, 0, 4.2f, 20);
  zitem* foot = rect(-2, 0, 2, 8);  // upright, half size 2, free length 4
  zcoord_tag starts[kMaxCandidates], dirs[kMaxCandidates];
  float lengths[kMaxCandidates];
  int vertical = -1;
  float half = 0;
  zcoord_tag corner{}, opposite{};
  const int n = componentcandidates(guide, foot, &vertical, &half, &corner, &opposite, starts, dirs, lengths);
  EXPECT_EQ(vertical, 1);
  EXPECT_NEAR(half, 2, 1e-5);
  EXPECT_NEAR(corner.x, 0, 1e-5);
  EXPECT_NEAR(corner.y, 2, 1e-5);
  ASSERT_EQ(n, 2);
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(starts[k].x, 2.1f, 1e-2) << "centred across the slot";
    EXPECT_NEAR(std::fabs(dirs[k].y), 1, 1e-5);
    EXPECT_NEAR(lengths[k], 4, 1e-3);
  }
  EXPECT_NEAR(std::fmin(starts[0].y, starts[1].y), 2, 1e-2);
  EXPECT_NEAR(std::fmax(starts[0].y, starts[1].y), 18, 1e-2);
  // The cursor just behind a start snaps with a fifth of its cross distance.
  zcoord_tag s{}, d{};
  float len = 0;
  const zcoord_tag cursor{starts[0].x + 1.0f, starts[0].y - 0.1f * dirs[0].y};
  EXPECT_EQ(snapcandidate(starts, dirs, lengths, n, half, cursor, 0.5f, &s, &d, &len), 1);
  idelitemlist_impl(&guide);
  idelitemlist_impl(&foot);
}

TEST_F(ComponentCandidatesTest, NoRoomOrNoClosedFootprintGivesNone) {
  zcoord_tag starts[kMaxCandidates], dirs[kMaxCandidates];
  float lengths[kMaxCandidates];
  zitem* narrow = rect(0, 0, 3, 20);
  zitem* foot = rect(-2, 0, 2, 8);
  EXPECT_EQ(componentcandidates(narrow, foot, nullptr, nullptr, nullptr, nullptr, starts, dirs, lengths), 0);
  zitem* shortslot = rect(0, 0, 4.2f, 6);  // no room for the free length
  EXPECT_EQ(componentcandidates(shortslot, foot, nullptr, nullptr, nullptr, nullptr, starts, dirs, lengths), 0);
  zitem* wide = rect(0, 0, 4.2f, 20);
  zitem* open = line(0, -2, 0, 2, 0);
  EXPECT_EQ(componentcandidates(wide, open, nullptr, nullptr, nullptr, nullptr, starts, dirs, lengths), 0);
  EXPECT_EQ(componentcandidates(nullptr, foot, nullptr, nullptr, nullptr, nullptr, starts, dirs, lengths), 0);
  for (zitem* l : {narrow, foot, shortslot, wide, open}) idelitemlist_impl(&l);
  EXPECT_TRUE(msgok());
}

TEST_F(ComponentCandidatesTest, OnlyConnectedRunsLongerThanTheLengthAreKept) {
  // A large loop and a small one apart from it: the small one goes.
  zitem* list = rect(0, 0, 10, 10);
  zitem* tail = list;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = rect(20, 0, 21, 1);
  longgroups(8, &list);
  float kept = 0;
  int n = 0;
  for (const zitem* i = list; i != nullptr; i = i->next, ++n) {
    zcoord_tag a{}, b{};
    itemstartpt(i, &a);
    itemendpt(i, &b);
    kept += std::hypot(b.x - a.x, b.y - a.y);
    EXPECT_LE(a.x, 10.0f);
  }
  EXPECT_EQ(n, 4);
  EXPECT_NEAR(kept, 40, 1e-3);
  longgroups(50, &list);
  EXPECT_EQ(list, nullptr);
}

TEST_F(ComponentCandidatesTest, RaysAndFootprintLeavingTheGuide) {
  zitem* guide = rect(0, 0, 10, 10);
  EXPECT_NEAR(rayclipped(zcoord_tag{2, 5}, zcoord_tag{1, 0}, 100, guide), 8, 1e-4);
  EXPECT_NEAR(rayclipped(zcoord_tag{2, 5}, zcoord_tag{1, 0}, 3, guide), 3, 1e-4);
  EXPECT_NEAR(pairclearance(guide, zcoord_tag{2, 5}, zcoord_tag{1, 0}, 1.5707964f), 5, 1e-4);
  EXPECT_GE(rayclipped(zcoord_tag{20, 5}, zcoord_tag{1, 0}, 1e10f, guide), 1e10f);
  zcoord_tag starts[2] = {{2, 5}, {9, 5}};
  const zcoord_tag dirs[2] = {{1, 0}, {1, 0}};
  float lengths[2] = {};
  EXPECT_EQ(raylengths(starts, dirs, 4, 3.995f, guide, lengths, 2), 1);
  EXPECT_NEAR(lengths[0], 4, 1e-4);
  EXPECT_EQ(starts[1].x, 1e10f) << "a ray the guide cuts short is dropped";
  zitem* foot = rect(-2, 0, 2, 4);
  const ztransform_tag in{5, 1, 1, 0, 0, 1}, touching{2, 0, 1, 0, 0, 1}, out{9, 1, 1, 0, 0, 1};
  EXPECT_EQ(footprintleaves(&in, foot, guide), 0);
  EXPECT_EQ(footprintleaves(&touching, foot, guide), 0) << "lying on the guide is not leaving it";
  EXPECT_EQ(footprintleaves(&out, foot, guide), 1);
  idelitemlist_impl(&guide);
  idelitemlist_impl(&foot);
}

}  // namespace

namespace {

TEST_F(ComponentCandidatesTest, DepthDownToTheGuideAndTheLocalFrame) {
  zitem* guide = line(0, -10, 0, 10, 0);
  zitem* foot = rect(-1, 0, 1, 4);  // turned a quarter: 4 wide, lower half 1 deep
  zcoord_tag point{0, 5};
  float depth = 0;
  zcoord_tag down{0, -1};
  ASSERT_EQ(fitdepth(guide, foot, 0, 0, &point, &down, &depth), 1);
  EXPECT_NEAR(depth, -4, 1e-4);
  EXPECT_NEAR(point.x, 0, 1e-4);
  EXPECT_NEAR(point.y, 1, 1e-4);
  // The turned footprint is 4 wide about its own centre: a guide just
  // wider than that holds it, one narrower does not.
  zitem* snug = line(0, -2.1f, 0, 2.1f, 0);
  point = zcoord_tag{0, 5};
  EXPECT_EQ(fitdepth(snug, foot, 0, 0, &point, &down, &depth), 1);
  idelitemlist_impl(&snug);
  zitem* shortguide = line(0, -1, 0, 1, 0);
  point = zcoord_tag{0, 5};
  EXPECT_EQ(fitdepth(shortguide, foot, 0, 0, &point, &down, &depth), 0);
  EXPECT_EQ(depth, 100);
  EXPECT_NEAR(point.y, 5, 1e-6);
  // A tilted guide: the local frame runs along it.
  zitem* tilted = line(0, 0, 0, 10, 10);
  ztransform_tag toframe{};
  zitem* stretch = localguide(zcoord_tag{4, 6}, tilted, 2, &toframe);
  ASSERT_NE(stretch, nullptr);
  zcoord_tag s{}, e{};
  itemstartpt(stretch, &s);
  itemendpt(stretch, &e);
  EXPECT_NEAR(s.x, -1, 1e-3);
  EXPECT_NEAR(e.x, 1, 1e-3);
  EXPECT_NEAR(s.y, 0, 1e-3);
  EXPECT_NEAR(e.y, 0, 1e-3);
  for (zitem* l : {guide, foot, shortguide, tilted, stretch}) idelitemlist_impl(&l);
}

}  // namespace

namespace {

TEST_F(ComponentCandidatesTest, ChannelBetweenFacingKnives) {
  zitem* knives = line(1, 0, 0, 20, 0, 1);
  knives->next = line(4, 20, 0, 20, 3, 1);     // the end wall the footprint runs up to
  knives->next->next = line(2, 20, 3, 0, 3, 1);  // facing, 3 apart
  knives->next->next->next = line(3, 0, 12, 20, 12, 1);  // same way as the first: no pair
  zitem* layout = rect(5, -5, 30, 10);
  for (zitem* i = layout; i != nullptr; i = i->next) static_cast<zitemhdr*>(i)->typecode = 2;
  zitem* foot = rect(-1, 0, 1, 3);  // half height 1.5: channels 1.5 to 3.75 wide
  zcoord_tag starts[kMaxCandidates], dirs[kMaxCandidates];
  float lengths[kMaxCandidates];
  int count = 0;
  channelcandidates(knives, layout, foot, starts, dirs, lengths, &count);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(starts[0].x, 5, 1e-3) << "starts where the layout cuts it short";
  EXPECT_NEAR(starts[0].y, 1.5f, 1e-3);
  EXPECT_NEAR(dirs[0].x, 1, 1e-5);
  EXPECT_NEAR(lengths[0], 15, 1e-3);
  // Once more: the same line is not added twice.
  channelcandidates(knives, layout, foot, starts, dirs, lengths, &count);
  EXPECT_EQ(count, 1);
  // Without a wall ahead the footprint has nothing to sit against.
  zitem* open = line(1, 0, 0, 20, 0, 1);
  open->next = line(2, 20, 3, 0, 3, 1);
  count = 0;
  channelcandidates(open, layout, foot, starts, dirs, lengths, &count);
  EXPECT_EQ(count, 0);
  idelitemlist_impl(&open);
  // Knives too far apart for the footprint give no channel.
  zitem* wide = line(1, 0, 0, 20, 0, 1);
  wide->next = line(2, 20, 6, 0, 6, 1);
  count = 0;
  channelcandidates(wide, layout, foot, starts, dirs, lengths, &count);
  EXPECT_EQ(count, 0);
  for (zitem* l : {knives, layout, foot, wide}) idelitemlist_impl(&l);
}

}  // namespace

namespace {

// The footprint comes down onto the guide, stops the gap short of it, and
// with a maximum below the depth asked for keeps 1.6 times its half height
// away from it; the direction out is normalised.
TEST_F(ComponentCandidatesTest, DepthLimitedByGapAndMaximum) {
  struct {
    float maximum, gap, given, y;
  } cases[] = {
      {0, 0, 10, 1},      // no maximum: down onto the guide
      {0, 0.5f, 10, 1.5f},
      {2, 0, 10, 3.2f},   // limited: 1.6 x half of 4 above the guide
      {2, 0, 1, 1},       // the maximum is not below the depth: no limit
      {20, 0, 10, 1},
  };
  zitem* guide = line(0, -10, 0, 10, 0);
  zitem* foot = rect(-1, 0, 1, 4);
  for (const auto& c : cases) {
    zcoord_tag point{0, 5}, down{0, -2};
    float depth = c.given;
    ASSERT_EQ(fitdepth(guide, foot, c.maximum, c.gap, &point, &down, &depth), 1) << c.maximum << " " << c.gap;
    EXPECT_NEAR(depth, -4, 1e-4);
    EXPECT_NEAR(point.x, 0, 1e-4);
    EXPECT_NEAR(point.y, c.y, 1e-3) << c.maximum << " " << c.gap << " " << c.given;
    EXPECT_NEAR(down.x, 0, 1e-6);
    EXPECT_NEAR(down.y, -1, 1e-6);
  }
  // A closed guide limits from its inside.
  zitem* hole = rect(-10, -10, 10, 0.0f);
  zcoord_tag point{0, -5}, up{0, 1};
  float depth = 10;
  ASSERT_EQ(fitdepth(hole, foot, 2, 0, &point, &up, &depth), 1);
  EXPECT_NEAR(point.y, -3.2f, 1e-3);
  for (zitem* l : {guide, foot, hole}) idelitemlist_impl(&l);
  EXPECT_TRUE(msgok());
}

}  // namespace
