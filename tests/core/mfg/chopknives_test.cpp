// Chop knives in the waste of a die: regions within the sheet window
// chopped by a grid, knives joined, bridged and stored as "CHOP", and the
// corner candidates of a region.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/chopknives.h"
#include "core/mfg/loops.h"
#include "wastefixture.h"

namespace {

class ChopKnives : public WasteLayout {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    doc.unitscale = 1;
  }
  static zchopsettings settings() {
    zchopsettings s{};
    s.stepx = s.stepy = 76.2f;
    s.slant = 6.35f;
    s.corneroffset = 6.35f;
    s.gap = 5;
    s.fixedstep = 152.4f;
    s.stripwidth = 19.05f;
    s.bridgemode = 1;
    return s;
  }
  // The rules to chop in a section "DIE" that the view works in.
  void square(float x0, float y0, float x1, float y1) {
    zitemtree* die = addsection(doc.rootsection, "DIE", 900);
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k)
      additemnode(&doc, line(100 + 10 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], 1), die, nullptr);
    initenviron(&doc, findsection(&doc, doc.rootsection, "DIE"), &view.workenv);
  }
  std::vector<zitem*> chopitems() {
    std::vector<zitem*> out;
    zitemtree* chop = findsection(&doc, view.workenv.node, "CHOP");
    std::function<void(zitemtree*)> walk = [&](zitemtree* n) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr) out.push_back(n->item);
        return;
      }
      walk(n->left);
      walk(n->right);
    };
    if (chop != nullptr) walk(chop);
    return out;
  }
  static int bridgecount(const zitem* item) {
    auto r = std::make_unique<zbridgedata>();
    igetbridgedata_impl(item, r.get());
    return r->kind != 0 ? r->count : 0;
  }
};

TEST_F(ChopKnives, RegionsInTheWindowChoppedByTheGrid) {
  square(0, 0, 300, 200);
  sheet(-10, -10, 100, 100);  // the region reaches outside the window
  const zchopsettings s = settings();
  EXPECT_FALSE(ichop_knives_impl(&doc, &view, &s));
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(chopitems().empty());
  deletedocsection(&doc, ":SHEET");
  sheet(-10, -10, 310, 210);
  ASSERT_TRUE(ichop_knives_impl(&doc, &view, &s));
  std::vector<zitem*> knives = chopitems();
  ASSERT_FALSE(knives.empty());
  for (zitem* k : knives) {
    EXPECT_EQ(asline(k)->typecode, 96);
    EXPECT_EQ(asline(k)->pointage, 2);
    const zgeomline& g = asline(k)->geom;
    // Inside the region, clear of its sides by the slant length.
    for (float x : {g.startx, g.endx}) EXPECT_TRUE(x > 6.3f && x < 293.7f) << x;
    for (float y : {g.starty, g.endy}) EXPECT_TRUE(y > 6.3f && y < 193.7f) << y;
  }
}

TEST_F(ChopKnives, JoinedBridgedAndStored) {
  definevarbyname(&doc, "STRIP.");
  definevarbyname(&doc, "STRIP.POI");
  ASSERT_EQ(setrealvarbyname(&doc, "STRIP.POI", 1.5f), 1);
  zitem* list = newlinexy(0, 0, 5, 0);
  appenditem(&list, newlinexy(5, 0, 10, 0));
  appenditem(&list, newlinexy(0, 20, 0, 26));
  storechopknives(&doc, &view, 5, 2, list);
  EXPECT_TRUE(msgok());
  std::vector<zitem*> knives = chopitems();
  ASSERT_EQ(knives.size(), 2u);
  for (zitem* k : knives) {
    EXPECT_EQ(asline(k)->pointage, 255);
    const float len = asline(k)->geom.length;
    if (std::fabs(len - 10) < 0.01f) EXPECT_EQ(bridgecount(k), 1);  // the two collinear as one
    else EXPECT_EQ(bridgecount(k), 0) << len;                       // 5 is not under 4.8
  }
  storechopknives(&doc, &view, 5, 2, nullptr);
  EXPECT_TRUE(msgis("UILCON"));
  clearmsg();
}

TEST_F(ChopKnives, SquareCorners) {
  zitem* region = makerectitems(0, 0, 200, 200, 1);
  const zsize_tag frame{-100, 300, -100, 300};
  std::vector<zchopcorner> c = cornercandidates(region, false, frame);
  ASSERT_EQ(c.size(), 4u);
  for (const zchopcorner& k : c) EXPECT_EQ(k.cls, 1);
  EXPECT_NEAR(wastefraction(region, {0, 0}, 1), 0.25, 0.03);
  EXPECT_NEAR(wastefraction(region, {100, 0}, 1), 0.5, 0.03);
  // Seen as a hole the corners hold the waste outside: none counts.
  EXPECT_TRUE(cornercandidates(region, true, frame).empty());
  idelitemlist_impl(&region);
  // Two sharp corners 10 apart along the region: the one farther from the
  // centre stays and takes the distance of the other.
  std::vector<zchopcorner> ring{{{0, 0}, 1, 2, 50}, {{10, 0}, 1, 3, 10}, {{200, 0}, 1, 0, 190}};
  mergecorners(&ring, {100, 100});
  ASSERT_EQ(ring.size(), 2u);
  EXPECT_FLOAT_EQ(ring[0].point.x, 0);
  EXPECT_FLOAT_EQ(ring[1].distance, 200);
  std::vector<zchopcorner> mixed{{{0, 0}, 2, 0, 100}, {{30, 0}, 1, 0, 30}};
  mergecorners(&mixed, {100, 100});
  ASSERT_EQ(mixed.size(), 1u);
  EXPECT_EQ(mixed[0].cls, 2);  // an arc corner keeps the sharp one after it away
}

}  // namespace
