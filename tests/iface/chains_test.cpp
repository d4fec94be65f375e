// The exported distances, rays, joints and small tests: values as the
// front end sees them, and the default pair left current by the bracketed
// ones.
#include <gtest/gtest.h>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/selitems.h"
#include "iface/chains.h"
#include "korvid/context.h"

namespace {

// Checks the exported geometry calls against values that can be worked out by hand on short lines.
// There is no fixture: the tests build their items with newlinexy and delete them at the end. The
// third test also clears the default pair first, because it then checks that two calls given a
// document leave none current.
TEST(IfaceChains, ProjectionsAndDistances) {
  zitem* list = newlinexy(0, 0, 10, 0);
  const zcoord_tag p{15, 3};
  zcoord_tag on{};
  float pos = 0, dist = 0, length = 0;
  iprojpoint2(&p, list, &on, &pos, &dist, &length);
  EXPECT_FLOAT_EQ(on.x, 10.0f);
  EXPECT_FLOAT_EQ(pos, 10.0f);
  // The nearest point stops at the line's end: from (15, 3) to (10, 0) is sqrt(25 + 9) = 5.830952,
  // while the unbounded carrier would give 3.
  EXPECT_NEAR(dist, 5.830952f, 1e-5f);
  EXPECT_FLOAT_EQ(length, 10.0f);
  EXPECT_NEAR(idistfromlines(&p, list), 5.830952f, 1e-5f);
  EXPECT_EQ(idistfromlines(&p, nullptr), 1e11f);
  EXPECT_NEAR(iperplinedist({5, -2}, list), 2.0f, 1e-6f);
  EXPECT_EQ(iscale3pts({1, 1}, {1, 1}, {3, 3}), 0.0f);
  // Only the part along the base counts: 15 / 10 = 1.5, and the offset of 3 drops out. Equal base
  // points, as above, give 0 instead of a division by zero.
  EXPECT_NEAR(iscale3pts({0, 0}, {10, 0}, {15, 3}), 1.5f, 1e-6f);
  idelitemlist_impl(&list);
}

TEST(IfaceChains, CircleOfThreeLinesAndArrowArcs) {
  zgeomline a{}, b{}, c{};
  const zcoord_tag o{0, 0}, x{4, 0}, y{0, 3};
  makegeomline(&o, &x, &a);
  makegeomline(&x, &y, &b);
  makegeomline(&y, &o, &c);
  float cx = 0, cy = 0, r = 0;
  ASSERT_EQ(itouch3lines(&a, &b, &c, 0, &cx, &cy, &r), 1);
  // A right triangle with sides 3, 4 and 5 has the inner radius (3 + 4 - 5) / 2 = 1, so the centre
  // lies at (1, 1).
  EXPECT_NEAR(cx, 1.0f, 1e-5f);
  EXPECT_NEAR(cy, 1.0f, 1e-5f);
  EXPECT_NEAR(r, 1.0f, 1e-5f);
  zitem* line = newlinexy(0, 0, 1, 0);
  zcoord_tag centre{};
  EXPECT_EQ(igetarrowradcen(line, &centre, &r), 0);
  ideleteitem_impl(&line);
}

TEST(IfaceChains, JoinsRaysAndSelectionsKeepTheContext) {
  zitem* a = newlinexy(0, 0, 10, 0);
  zitem* b = newlinexy(10, 1, 10, 10);
  zitem* parallel = newlinexy(0, 2, 10, 2);
  // The lines do not touch, since b starts at y = 1, but their carriers meet at (10, 0), which is
  // already a's end.
  EXPECT_EQ(itrymergeintersect(a, b), 1);
  EXPECT_EQ(itrymergeintersect(a, parallel), 0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(asline(a)->geom.endx, 10.0f);

  zdoc_tag doc{};
  setdefaultdocview(nullptr, nullptr);
  const zcoord_tag p{0, 5}, q{1, 5}, near{10, 5};
  zcoord_tag hit{};
  // p and q only give the direction: the ray along y = 5 meets b at (10, 5), well beyond q.
  EXPECT_EQ(iisitemintersect(&doc, nullptr, &p, &q, b, &near, 0.1f, &hit), 1);
  EXPECT_FLOAT_EQ(hit.x, 10.0f);
  EXPECT_EQ(iisitemintersect(&doc, nullptr, &p, &q, parallel, &near, 0.1f, &hit), 0);
  EXPECT_EQ(getcurdoc(), nullptr);
  zselection none{};
  EXPECT_EQ(icheckselclassdocplot(&doc, nullptr, &none), 0);
  EXPECT_EQ(getcurdoc(), nullptr);
  ideleteitem_impl(&a);
  ideleteitem_impl(&b);
  ideleteitem_impl(&parallel);
}

TEST(IfaceChains, FoldTypesAndVariableKinds) {
  zitem* crease = newlinexy(0, 0, 1, 0);
  asline(crease)->typecode = 2;
  EXPECT_EQ(ifoldtypefn(crease, 1), 1);
  asline(crease)->typecode = 1;
  EXPECT_EQ(ifoldtypefn(crease, 2), 0);
  EXPECT_EQ(ifoldtypefn(nullptr, 224), 1);
  ideleteitem_impl(&crease);
  EXPECT_EQ(inamevartype(-37), 1);
  EXPECT_EQ(inamevartype(76), 1);
  EXPECT_EQ(inamevartype(38), 2);
  EXPECT_EQ(inamevartype(1), 0);
}

}  // namespace
