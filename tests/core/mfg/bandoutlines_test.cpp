// Bands around items and chains, and hatch lines in loops.
#include "core/mfg/bandoutlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/hatchlines.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "tests/core/model/designfixture.h"

namespace {

class BandOutlines : public DesignTest {};

TEST_F(BandOutlines, LineBandIsTwoSidesAndTwoCaps) {
  zitem* l = line(0, 0, 0, 10, 0, 2);
  zitem* o = itemoutline(l, false, 1);
  ASSERT_NE(o, nullptr);
  std::vector<float> lengths, radii;
  for (zitem* i = o; i != nullptr; i = i->next) {
    lengths.push_back(asline(i)->geom.length);
    radii.push_back(asline(i)->geom.radius);
  }
  ASSERT_EQ(lengths.size(), 4u);
  EXPECT_NEAR(lengths[0], 10, 1e-4);
  EXPECT_NEAR(radii[1], 1, 1e-5);
  EXPECT_NEAR(lengths[2], 10, 1e-4);
  EXPECT_NEAR(radii[3], 1, 1e-5);
  EXPECT_NEAR(calcchainarea(o), 20 + 3.14159265f, 1e-3);
  idelitemlist_impl(&o);
  // A following item flattens the far end.
  l->next = line(0, 10, 0, 20, 0, 2);
  o = itemoutline(l, true, 1);
  EXPECT_LT(asline(o->next->next->next)->geom.radius, 0);
  EXPECT_NEAR(calcchainarea(o), 20 + 3.14159265f / 2, 1e-3);
  idelitemlist_impl(&o);
  idelitemlist_impl(&l);
}

// A half-circle arc of radius 0.5 about the origin, counter-clockwise from
// (0.5, 0) to (-0.5, 0): at a distance of 1 its inner side has no offset.
zitem* smallarc(float sweep) {
  zlineitem* a = newlinexy(0.5f, 0, -0.5f, 0);
  a->typecode = 2;
  a->geom.radius = 0.5f;
  a->geom.centrex = 0;
  a->geom.centrey = 0;
  a->geom.sweep = sweep;
  a->geom.length = 0.5f * std::fabs(sweep);
  if (sweep < 0) {
    a->geom.startx = -0.5f;
    a->geom.endx = 0.5f;
  }
  return a;
}

TEST_F(BandOutlines, MissingSideClosedByCrossingCaps) {
  // The band is the outer half disc of 1.5 and the two end discs of 1 below
  // the axis less their common lens: 9 pi / 8 + pi - (pi / 3 - sqrt(3) / 4).
  const float expected = 9 * 3.14159265f / 8 + 3.14159265f - (3.14159265f / 3 - std::sqrt(3.0f) / 4);
  for (float sweep : {3.14159265f, -3.14159265f}) {
    zitem* arc = smallarc(sweep);
    zitem* o = itemoutline(arc, false, 1);
    ASSERT_NE(o, nullptr) << sweep;
    EXPECT_EQ(countlist(o), 3) << "the present side and two caps";
    EXPECT_NEAR(std::fabs(calcchainarea(o)), expected, 2e-3) << sweep;
    // Closed: each item starts where the one before ends.
    for (zitem* i = o; i != nullptr; i = i->next) {
      const zitem* n = i->next != nullptr ? i->next : o;
      EXPECT_NEAR(asline(i)->geom.endx, asline(n)->geom.startx, 1e-3) << sweep;
      EXPECT_NEAR(asline(i)->geom.endy, asline(n)->geom.starty, 1e-3) << sweep;
    }
    for (zitem* i = o; i != nullptr; i = i->next) EXPECT_GE(asline(i)->geom.radius, 0) << "no straight stand-in";
    idelitemlist_impl(&o);
    // Followed by another item: the far cap, cut at the crossing, is flat.
    arc->next = line(0, 0, 0, 0, 5, 2);
    o = itemoutline(arc, true, 1);
    ASSERT_NE(o, nullptr) << sweep;
    ASSERT_EQ(countlist(o), 3) << sweep;
    int straights = 0;
    for (zitem* i = o; i != nullptr; i = i->next) straights += asline(i)->geom.radius < 0 ? 1 : 0;
    EXPECT_EQ(straights, 1) << sweep;
    idelitemlist_impl(&o);
    idelitemlist_impl(&arc);
  }
}

TEST_F(BandOutlines, ChainBands) {
  zitem* dot = line(0, 5, 5, 5.001f, 5, 2);
  chainoutline(&doc, 2, &dot);
  ASSERT_NE(dot, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(dot)), 3.14159265f, 1e-3) << "a circle of w / 2";
  idelitemlist_impl(&dot);

  zitem* chain = line(0, 0, 0, 10, 0, 2);
  chain->next = line(0, 10, 0, 10, 10, 2);
  chainoutline(&doc, 2, &chain);
  ASSERT_NE(chain, nullptr);
  // Two bands of 10 by 2 with round ends, joined at the corner.
  const float a = std::fabs(calcchainarea(chain));
  EXPECT_GT(a, 40);
  EXPECT_LT(a, 40 + 3.14159265f);
  idelitemlist_impl(&chain);
}

TEST_F(BandOutlines, HatchLinesAlternate) {
  auto square = [&] {
    zitem* items = line(0, 0, 0, 10, 0, 1);
    appenditem(&items, line(0, 10, 0, 10, 10, 1));
    appenditem(&items, line(0, 10, 10, 0, 10, 1));
    appenditem(&items, line(0, 0, 10, 0, 0, 1));
    zitemtree* tree = nullptr;
    treeadditems(&doc, items, 0, &tree);
    return tree;
  };
  zitemtree* target = addsection(doc.rootsection, "H", 100);
  zitemtree* loops = square();
  hatchlinesinloops(&loops, target, 3, 0, 0.005f, false, false, 5, 2, 0);
  std::vector<zgeomline> got;
  foreachsectionentry(target, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) got.push_back(asline(n->item)->geom);
  });
  ASSERT_EQ(got.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(got[k].starty, 3.0f * (k + 1), 1e-4);
    EXPECT_EQ(got[k].startx < got[k].endx, k % 2 == 0) << "zig-zag order";
  }
  zitemtree* other = addsection(doc.rootsection, "G", 200);
  loops = square();
  hatchlinesinloops(&loops, other, 0.01f, 0, 0.005f, false, false, 5, 2, 0);
  EXPECT_EQ(loops, nullptr);
  EXPECT_EQ(other->left, nullptr) << "too fine a spacing gives nothing";
}

// Lines are laid where the loops are, so loops far apart fill as near ones
// do, and a fill far beyond what a section can number stops at once.
TEST_F(BandOutlines, HatchLinesFarApartAndTooMany) {
  auto square = [&](float x, float y, float side) {
    zitem* items = line(0, x, y, x + side, y, 1);
    appenditem(&items, line(0, x + side, y, x + side, y + side, 1));
    appenditem(&items, line(0, x + side, y + side, x, y + side, 1));
    appenditem(&items, line(0, x, y + side, x, y, 1));
    return items;
  };
  zitem* both = square(0, 0, 1);
  iappitemlist_impl(square(0, 20000.5f, 1), &both);
  zitemtree* loops = nullptr;
  treeadditems(&doc, both, 0, &loops);
  zitemtree* target = addsection(doc.rootsection, "H", 100);
  hatchlinesinloops(&loops, target, 0.3f, 0, 0.005f, false, false, 5, 2, 0);
  EXPECT_TRUE(msgok());
  int near = 0, far = 0;
  foreachsectionentry(target, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF) return;
    const float y = asline(n->item)->geom.starty;
    if (y > 0 && y < 1) ++near;
    else if (y > 20000.5f && y < 20001.5f) ++far;
    else ADD_FAILURE() << y;
  });
  EXPECT_EQ(near, 3);
  EXPECT_EQ(far, 3);

  loops = nullptr;
  treeadditems(&doc, square(0, 0, 100000), 0, &loops);
  zitemtree* full = addsection(doc.rootsection, "F", 200);
  hatchlinesinloops(&loops, full, 0.02f, 0, 0.005f, false, false, 5, 2, 0);
  EXPECT_TRUE(msgis("UILSPA"));
  clearmsg();
  EXPECT_EQ(loops, nullptr);
  EXPECT_EQ(full->left, nullptr);
}

}  // namespace
