// Chop knives in the waste of a die: regions within the sheet window
// chopped by a grid, knives joined, bridged and stored as "CHOP", and the
// corner candidates of a region.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/chopknives.h"
#include "core/mfg/loops.h"
#include "core/model/sectionpath.h"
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
    zitemtree* die = findsection(&doc, doc.rootsection, "DIE");
    clearmsg();
    if (die == nullptr) die = addsection(doc.rootsection, "DIE", 900);
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k)
      additemnode(&doc, line(number += 10, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], 1), die, nullptr);
    initenviron(&doc, findsection(&doc, doc.rootsection, "DIE"), &view.workenv);
  }
  int number = 90;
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
  // A product with a window cut out of it: the window's waste has no
  // corner to break from and is chopped by the grid, the product's corners
  // get knives outwards; no knife cuts the product.
  square(0, 0, 300, 200);
  square(60, 50, 240, 150);
  sheet(-10, -10, 100, 100);  // the regions reach outside the window
  const zchopsettings s = settings();
  EXPECT_FALSE(ichop_knives_impl(&doc, &view, &s));
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(chopitems().empty());
  deletedocsection(&doc, ":SHEET");
  sheet(-10, -10, 310, 210);
  ASSERT_TRUE(ichop_knives_impl(&doc, &view, &s));
  std::vector<zitem*> knives = chopitems();
  ASSERT_FALSE(knives.empty());
  int inwindow = 0, outside = 0;
  for (zitem* k : knives) {
    EXPECT_EQ(asline(k)->typecode, 96);
    EXPECT_EQ(asline(k)->pointage, 2);
    const zgeomline& g = asline(k)->geom;
    const float mx = (g.startx + g.endx) / 2, my = (g.starty + g.endy) / 2;
    const bool inproduct = mx > 0.01f && mx < 299.99f && my > 0.01f && my < 199.99f;
    const bool inhole = mx > 59.99f && mx < 240.01f && my > 49.99f && my < 150.01f;
    EXPECT_FALSE(inproduct && !inhole) << mx << " " << my;
    if (inhole) {
      ++inwindow;
      // Clear of the window's sides by the slant length.
      for (float x : {g.startx, g.endx}) EXPECT_TRUE(x > 66.3f && x < 233.7f) << x;
      for (float y : {g.starty, g.endy}) EXPECT_TRUE(y > 56.3f && y < 143.7f) << y;
    } else {
      ++outside;
    }
  }
  EXPECT_GT(inwindow, 0);
  EXPECT_GT(outside, 0);
}

TEST_F(ChopKnives, CornerKnivesRunToTheFrameAndAreHooked) {
  zchopsettings s = settings();
  const zsize_tag window{-100, 300, -100, 300};
  zitem* region = makerectitems(0, 0, 200, 200, 1);
  std::vector<zchopregion> all{{region, false}};
  const std::vector<zchopcorner> corners = regioncorners(all[0], all, window, {100, 100}, s);
  ASSERT_EQ(corners.size(), 4u);
  for (const zchopcorner& c : corners) {
    EXPECT_EQ(c.cls, 1);
    // Off the corner, away from the side the knife would run along, and a
    // side normal of the slant length into the waste.
    EXPECT_NEAR(std::hypot(c.start.x - c.point.x, c.start.y - c.point.y), s.corneroffset, 0.01);
    EXPECT_NEAR(std::hypot(c.normal.x, c.normal.y), s.slant, 0.01);
    EXPECT_FALSE(c.start.x > 0 && c.start.x < 200 && c.start.y > 0 && c.start.y < 200);
  }
  idelitemlist_impl(&region);
  const auto knivesof = [&](const zchopsettings& with) {
    return chopknives(makerectitems(0, 0, 200, 200, 1), window, with);
  };
  zitem* plain = knivesof(s);
  int leads = 0, knives = 0;
  for (zitem* k = plain; k != nullptr; k = k->next) {
    const zgeomline& g = asline(k)->geom;
    if (asline(k)->typecode == 99) {
      ++leads;
      continue;
    }
    ++knives;
    // From the lead's end out to the frame, never across the product.
    const bool toframe = std::fabs(g.endx + 100) < 0.01f || std::fabs(g.endx - 300) < 0.01f ||
                         std::fabs(g.endy + 100) < 0.01f || std::fabs(g.endy - 300) < 0.01f;
    EXPECT_TRUE(toframe) << g.endx << " " << g.endy;
    const float mx = (g.startx + g.endx) / 2, my = (g.starty + g.endy) / 2;
    EXPECT_FALSE(mx > 0 && mx < 200 && my > 0 && my < 200);
  }
  EXPECT_EQ(leads, 4);
  EXPECT_EQ(knives, 4);
  // Ends at the frame run out by the expand value; a hook code of 11 hooks
  // every frame end with type 1.
  s.expand = 5;
  s.extendgiven = 1;
  s.extendcount = 11;
  s.extendlengths[0] = 10;
  s.finishangle = 1.5707964f;
  zitem* hooked = knivesof(s);
  EXPECT_EQ(countlist(hooked), countlist(plain) + 4);
  int beyond = 0;
  for (zitem* k = hooked; k != nullptr; k = k->next) {
    if (asline(k)->typecode == 99) continue;
    const zgeomline& g = asline(k)->geom;
    for (float v : {g.endx, g.endy})
      if (std::fabs(v + 105) < 0.01f || std::fabs(v - 305) < 0.01f) ++beyond;
  }
  EXPECT_EQ(beyond, 4);
  // Without the tens digit a frame end by the measured side (here the
  // right one) is not hooked: two knives run out to the right.
  s.extendcount = 101;
  zitem* fewer = knivesof(s);
  EXPECT_EQ(countlist(fewer), countlist(hooked) - 2);
  idelitemlist_impl(&plain);
  idelitemlist_impl(&hooked);
  idelitemlist_impl(&fewer);
  EXPECT_TRUE(msgok());
}

TEST_F(ChopKnives, AKnifeStartingAtTheFrameRunsOutThereAndTurnsOnlyForItsHook) {
  const zsize_tag frame{-100, 300, -100, 300};
  zchopsettings s = settings();
  s.expand = 5;
  zitem* k = line(100, -100, 50, 0, 50, 96);
  chopframeends(&k, frame, s);
  ASSERT_EQ(countlist(k), 1);
  const zgeomline& g = asline(k)->geom;
  EXPECT_NEAR(g.startx, -105, 0.01);
  EXPECT_NEAR(g.endx, 0, 0.01);
  idelitemlist_impl(&k);
  // With a hook the knife is turned so that the hook is built at its end.
  s.extendgiven = 1;
  s.extendcount = 11;
  s.extendlengths[0] = 10;
  s.finishangle = 1.5707964f;
  k = line(100, -100, 50, 0, 50, 96);
  chopframeends(&k, frame, s);
  ASSERT_GT(countlist(k), 1);
  const zgeomline& h = asline(k)->geom;
  EXPECT_NEAR(h.startx, 0, 0.01);
  EXPECT_NEAR(h.endx, -105, 0.01);
  for (zitem* i = k->next; i != nullptr; i = i->next) EXPECT_EQ(asline(i)->typecode, 99);
  idelitemlist_impl(&k);
}

TEST_F(ChopKnives, RulesGatheredForChopping) {
  // A cut, a special rule without a record (read as a cut), a knife stored
  // before (left out) and a Bezier (as its lines and arcs).
  zitemtree* die = addsection(doc.rootsection, "DIE", 900);
  additemnode(&doc, line(100, 0, 0, 10, 0, 1), die, nullptr);
  additemnode(&doc, line(110, 0, 5, 10, 5, 45), die, nullptr);
  additemnode(&doc, line(120, 0, 9, 10, 9, 96), die, nullptr);
  zitem* bz = nullptr;
  allocitem(&bz, ITEM_BEZIER);
  asbezier(bz)->p[0] = {0, 20};
  asbezier(bz)->p[1] = {3, 25};
  asbezier(bz)->p[2] = {7, 15};
  asbezier(bz)->p[3] = {10, 20};
  asbezier(bz)->typecode = 1;
  asbezier(bz)->itemnum = 130;
  additemnode(&doc, bz, die, nullptr);
  zenviron env{};
  initenviron(&doc, findsection(&doc, doc.rootsection, "DIE"), &env);
  zitem* rules = gatherchoprules(&doc, &env, nullptr);
  int lines = 0, knives = 0, beziers = 0;
  for (zitem* it = rules; it != nullptr; it = it->next) {
    if (it->type == ITEM_BEZIER) ++beziers;
    else if (asline(it)->typecode == 96) ++knives;
    else ++lines;
    if (it->type == ITEM_LINE) { EXPECT_EQ(asline(it)->typecode, 1); }
  }
  EXPECT_EQ(beziers, 0);
  EXPECT_EQ(knives, 0);
  EXPECT_GT(lines, 2);  // the two lines and the Bezier's pieces
  idelitemlist_impl(&rules);
  EXPECT_TRUE(msgok());
}

TEST_F(ChopKnives, KnifeTurnedToTheAxisOfItsNormal) {
  // A knife asked to run up from the bottom right corner of a square would
  // run along its right side: its start moves off that side, and as the
  // normal of the bottom it leaves points down, so does the knife.
  const zchopsettings s = settings();
  zitem* region = makerectitems(0, 0, 200, 200, 1);
  zchopcorner c{{200, 0}, 1, 1, 0};
  c.item = region;  // the bottom side ends at the corner
  finishcorner(&c, region, false, {-100, 300, -100, 300}, s);
  EXPECT_NEAR(c.start.x, 206.35, 0.01);
  EXPECT_NEAR(c.start.y, 0, 0.01);
  EXPECT_EQ(c.direction, 3);
  EXPECT_NEAR(c.normal.x, 0, 0.01);
  EXPECT_NEAR(c.normal.y, -6.35, 0.01);
  idelitemlist_impl(&region);
}

TEST_F(ChopKnives, PathBehindAKnifeCutAtTheStepUpToARefusedCorner) {
  // A U-shaped window in a product: the knife from the left inside corner
  // crosses the narrow arm and ends on the window's rule. Following that
  // rule meets the right inside corner, whose knife down is refused as too
  // long for the step: the window is cut across at whole steps from its
  // far side up to a quarter step short of that corner, and only the
  // pieces between the cuts are left to the grid.
  zchopsettings s = settings();
  s.stepy = 50;
  const float hole[][2] = {{40, 0}, {320, 0}, {320, 200}, {200, 200}, {200, 100}, {100, 100}, {100, 200}, {40, 200}};
  zitem* rules = makerectitems(-50, -50, 400, 300, 1);
  for (int k = 0; k < 8; ++k)
    appenditem(&rules, newlinexy(hole[k][0], hole[k][1], hole[(k + 1) % 8][0], hole[(k + 1) % 8][1]));
  zitem* knives = chopknives(rules, {-200, 600, -200, 500}, s);
  std::vector<float> cuts;
  for (zitem* k = knives; k != nullptr; k = k->next) {
    const zgeomline& g = asline(k)->geom;
    const float mx = (g.startx + g.endx) / 2, my = (g.starty + g.endy) / 2;
    const bool inwindow = mx > 40 && mx < 320 && my > 0 && my < 200 && !(mx > 100 && mx < 200 && my > 100);
    const bool outside = mx < -50 || mx > 400 || my < -50 || my > 300;
    EXPECT_TRUE(inwindow || outside) << mx << " " << my;
    if (inwindow && std::fabs(g.startx - g.endx) < 0.01f && itemlength(k) > 50) {
      cuts.push_back(g.startx);
      // Inside the window by the slant length.
      EXPECT_NEAR(std::min(g.starty, g.endy), 6.35f, 0.01f);
    }
  }
  // Each piece is cut from the side of it farther from the refused corner
  // (206.35 across), at whole steps: from the left 90, 140 and 190; of the
  // piece from 140 on, from the right 270 and 220; of the piece from 190
  // to 220 none fits a quarter step short of the corner.
  std::sort(cuts.begin(), cuts.end());
  const std::vector<float> want{90, 140, 190, 220, 270};
  ASSERT_EQ(cuts.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(cuts[k], want[k], 0.01f);
  idelitemlist_impl(&knives);
}

TEST_F(ChopKnives, NarrowWindowChoppedAcrossAtTheFixedStep) {
  // A window lower than the strip width: its pieces across are sized by
  // the fixed step (three of 129.1 over the 387.3 inside the slant), not
  // by the step (five), and the cross knives are not staggered.
  zchopsettings s = settings();
  s.stripwidth = 40;
  s.atlength = 20;
  zitem* rules = makerectitems(-50, -50, 450, 80, 1);
  const float w[][2] = {{0, 0}, {400, 0}, {400, 30}, {0, 30}};
  for (int k = 0; k < 4; ++k) appenditem(&rules, newlinexy(w[k][0], w[k][1], w[(k + 1) % 4][0], w[(k + 1) % 4][1]));
  zitem* knives = chopknives(rules, {-200, 700, -200, 300}, s);
  std::vector<float> across;
  for (zitem* k = knives; k != nullptr; k = k->next) {
    const zgeomline& g = asline(k)->geom;
    const float mx = (g.startx + g.endx) / 2, my = (g.starty + g.endy) / 2;
    if (mx > 0 && mx < 400 && my > 0 && my < 30) {
      EXPECT_NEAR(g.startx, g.endx, 0.01f);
      across.push_back(g.startx);
    }
  }
  std::sort(across.begin(), across.end());
  ASSERT_EQ(across.size(), 2u);
  EXPECT_NEAR(across[0], 6.35f + 129.1f, 0.05f);
  EXPECT_NEAR(across[1], 6.35f + 2 * 129.1f, 0.05f);
  idelitemlist_impl(&knives);
}

// A region without corner knives is chopped inside itself: its grid knives
// are not run out at the frame, however near it they end.
TEST_F(ChopKnives, GridKnivesStayInsideTheirRegion) {
  zchopsettings s = settings();
  s.slant = 0.1f;
  s.gap = 0;
  s.expand = 5;
  // The window of a product, the product itself reaching past the sheet.
  zitem* rules = makerectitems(-50, 450, -50, 80, 1);
  const float w[][2] = {{0, 0}, {400, 0}, {400, 30}, {0, 30}};
  for (int k = 0; k < 4; ++k) appenditem(&rules, newlinexy(w[k][0], w[k][1], w[(k + 1) % 4][0], w[(k + 1) % 4][1]));
  zitem* knives = chopknives(rules, {-0.5f, 400.5f, -0.5f, 30.5f}, s);
  ASSERT_NE(knives, nullptr);
  for (zitem* k = knives; k != nullptr; k = k->next) {
    const zgeomline& g = asline(k)->geom;
    for (float y : {g.starty, g.endy}) EXPECT_TRUE(y > -0.01f && y < 30.01f) << y;
    for (float x : {g.startx, g.endx}) EXPECT_TRUE(x > -0.01f && x < 400.01f) << x;
  }
  idelitemlist_impl(&knives);
}

TEST_F(ChopKnives, SheetWindowFromTheCurrentSectionFirst) {
  sheet(0, 0, 500, 400);
  zitemtree* die = addsection(doc.rootsection, "DIE", 900);
  zitemtree* own = addsection(die, "SHEET", 50);
  additemnode(&doc, line(100, 10, 20, 110, 220, 14), own, nullptr);
  zsize_tag w{};
  float expand = 3;
  initenviron(&doc, doc.rootsection, &view.workenv);
  chopsheetwindow(&doc, &w, &expand);
  EXPECT_FLOAT_EQ(w.xmax, 500.0f);
  initenviron(&doc, die, &view.workenv);
  chopsheetwindow(&doc, &w, &expand);
  EXPECT_FLOAT_EQ(w.xmin, 10.0f);
  EXPECT_FLOAT_EQ(w.ymax, 220.0f);
  EXPECT_FLOAT_EQ(expand, 3.0f);
  EXPECT_TRUE(msgok());
}

TEST_F(ChopKnives, CrossKnifeEndsKeptClearOfRowEnds) {
  // A cross knife from (50,0) up to (50,100); a row ends 2 from its top
  // end and another 10 from its foot: only the top end comes back, by the
  // slant less the distance.
  zitem* cross = newlinexy(50, 0, 50, 100);
  spreadcrossends(cross, {{52, 100}, {60, 0}}, 6.35f);
  const zgeomline& g = asline(cross)->geom;
  EXPECT_NEAR(g.starty, 0.0f, 1e-4f);
  EXPECT_NEAR(g.endy, 100.0f - 4.35f, 1e-3f);
  EXPECT_NEAR(g.endx, 50.0f, 1e-4f);
  EXPECT_NEAR(itemlength(cross), 95.65f, 1e-3f);
  // A knife shorter than the pull-back stays as it is.
  zitem* stub = newlinexy(0, 0, 0, 3);
  spreadcrossends(stub, {{0, 3}}, 6.35f);
  EXPECT_NEAR(asline(stub)->geom.endy, 3.0f, 1e-4f);
  ideleteitem_impl(&cross);
  ideleteitem_impl(&stub);
}

TEST_F(ChopKnives, ArcProbesByTheSmallRadius) {
  const zcoord_tag c{100, 100};
  zitem* circle = newcircle(&c, 100, 1);
  EXPECT_EQ(arccorners(circle, false, 10, 6.35f).size(), 4u);
  EXPECT_TRUE(arccorners(circle, false, 60, 6.35f).empty());  // 55 is under 60
  idelitemlist_impl(&circle);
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
  // As a named section: at the view's next item number (one the unnamed
  // result above has not taken).
  const int at = 1000;
  view.curitem = at;
  storechopknives(&doc, &view, 5, 1, newlinexy(0, 40, 10, 40), true);
  EXPECT_TRUE(msgok());
  zitemtree* n = nullptr;
  finditembynum(view.workenv.node, at, &n);
  ASSERT_NE(n, nullptr);
  ASSERT_NE(n->header, nullptr);
  EXPECT_EQ(std::string(n->header->name, 4), "CHOP");
  EXPECT_NE(view.curitem, at);
  // A taken number is refused, not given to a second section.
  view.curitem = at;
  storechopknives(&doc, &view, 5, 1, newlinexy(0, 45, 10, 45), true);
  EXPECT_TRUE(msgis("UILEXT"));
  clearmsg();
  EXPECT_EQ(view.curitem, at);
  // A current item number past the last one a section may take: nothing
  // is added and the number stays.
  view.curitem = 30001;
  storechopknives(&doc, &view, 5, 1, newlinexy(0, 50, 10, 50), true);
  EXPECT_TRUE(msgis("UILEXT"));
  clearmsg();
  EXPECT_EQ(view.curitem, 30001);
  n = nullptr;
  finditembynum(view.workenv.node, 30001, &n);
  clearmsg();
  EXPECT_EQ(n, nullptr);
}

// The stored knives are resequenced as one list: a pen-up move goes to
// the nearest knife, not to the next one in the order they were made.
TEST_F(ChopKnives, StoredKnivesRunInOneSequence) {
  zitem* list = newlinexy(0, 0, 10, 0);
  appenditem(&list, newlinexy(100, 0, 110, 0));
  appenditem(&list, newlinexy(12, 5, 20, 5));
  storechopknives(&doc, &view, 5, 1, list);
  ASSERT_TRUE(msgok());
  std::vector<zitem*> knives = chopitems();
  ASSERT_EQ(knives.size(), 3u);
  const zgeomline& middle = asline(knives[1])->geom;
  EXPECT_NEAR(std::min(middle.startx, middle.endx), 12, 1e-3);
  EXPECT_NEAR(std::max(middle.startx, middle.endx), 20, 1e-3);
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

TEST_F(ChopKnives, RandomLayoutsGiveFiniteKnives) {
  // Overlapping, touching, tiny and round regions with random settings:
  // whatever is made is finite and the code stays clear.
  std::mt19937 rng(1077);
  std::uniform_real_distribution<float> at(-50, 250), size(0.01f, 120), unit(0, 1);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    zitem* rules = nullptr;
    const int count = 1 + static_cast<int>(unit(rng) * 6);
    for (int k = 0; k < count; ++k) {
      const float x = at(rng), y = at(rng), w = size(rng), h = size(rng);
      if (unit(rng) < 0.3f) {
        const zcoord_tag c{x, y};
        iappitemlist_impl(newcircle(&c, w, 1), &rules);
      } else {
        iappitemlist_impl(makerectitems(x, y, x + w, y + h, 1), &rules);
      }
    }
    if (unit(rng) < 0.5f) {
      // A product with a U-shaped window: knives from its inside corners
      // follow the window and break it from corners they refuse.
      const float x = at(rng), y = at(rng), w = 60 + unit(rng) * 300, h = 60 + unit(rng) * 300;
      const float a = w * (0.1f + unit(rng) * 0.35f), b = w * (0.55f + unit(rng) * 0.35f), d = h * (0.2f + unit(rng) * 0.6f);
      iappitemlist_impl(makerectitems(x - 30, y - 30, x + w + 30, y + h + 30, 1), &rules);
      const float u[][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x + b, y + h}, {x + b, y + d}, {x + a, y + d}, {x + a, y + h}, {x, y + h}};
      for (int k = 0; k < 8; ++k) appenditem(&rules, newlinexy(u[k][0], u[k][1], u[(k + 1) % 8][0], u[(k + 1) % 8][1]));
    }
    zchopsettings s = settings();
    s.stepx = 5 + unit(rng) * 100;
    s.stepy = 5 + unit(rng) * 100;
    s.atangle = (unit(rng) - 0.5f) * 0.6f;
    s.atturn = (unit(rng) - 0.5f) * 0.6f;
    s.atlength = unit(rng) * 20;
    s.smallradius = unit(rng) * 30;
    s.slant = unit(rng) * 10;
    s.expand = unit(rng) < 0.5f ? unit(rng) * 10 : 0;
    s.extendgiven = unit(rng) < 0.5f ? 1 : 0;
    s.extendcount = static_cast<int16_t>(unit(rng) * 200);
    s.extendlengths[0] = (unit(rng) - 0.5f) * 20;
    s.extendlengths[1] = unit(rng) * 5;
    s.finishangle = 0.6f + unit(rng) * 1.4f;
    const zsize_tag window = unit(rng) < 0.5f ? zsize_tag{0, 0, 0, 0} : zsize_tag{-100, 400, -100, 400};
    zitem* knives = chopknives(rules, window, s);
    for (zitem* k = knives; k != nullptr; k = k->next) {
      ASSERT_EQ(k->type, ITEM_LINE);
      const zgeomline& g = asline(k)->geom;
      for (float v : {g.startx, g.starty, g.endx, g.endy}) ASSERT_TRUE(std::isfinite(v));
    }
    storechopknives(&doc, &view, 5, 2, knives);
    clearmsg();
    deletedocsection(&doc, ":DIE:CHOP");
    clearmsg();
  }
}

}  // namespace

TEST_F(ChopKnives, AWaistedWindowIsChoppedInBothHalves) {
  // A window of two rooms joined by a passage narrower than twice the
  // slant length: drawn in by the slant length it falls into two, and each
  // half is still chopped.
  zitemtree* die = addsection(doc.rootsection, "DIE", 900);
  square(0, 0, 600, 300);
  const float w[][2] = {{40, 40},   {260, 40},  {260, 145}, {340, 145}, {340, 40},  {560, 40},
                        {560, 260}, {340, 260}, {340, 155}, {260, 155}, {260, 260}, {40, 260}};
  for (int k = 0; k < 12; ++k)
    additemnode(&doc, line(number += 10, w[k][0], w[k][1], w[(k + 1) % 12][0], w[(k + 1) % 12][1], 1), die,
                nullptr);
  initenviron(&doc, die, &view.workenv);
  sheet(-10, -10, 610, 310);
  zchopsettings s = settings();
  s.stepy = 20;  // no corner knife up or down is short enough: the grid chops it
  ASSERT_TRUE(ichop_knives_impl(&doc, &view, &s));
  int left = 0, right = 0;
  for (zitem* k : chopitems()) {
    const zgeomline& g = asline(k)->geom;
    const float mx = (g.startx + g.endx) / 2, my = (g.starty + g.endy) / 2;
    if (my > 40 && my < 260 && mx > 40 && mx < 260) ++left;
    if (my > 40 && my < 260 && mx > 340 && mx < 560) ++right;
  }
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
}
