// The male board: element sections and their numbering, the free area of a
// region, pin and push-rule kinds and lengths, the board edge and rebuild,
// air holes, tooling and repeats at a female hole.
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cmds/worksheetdocs.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/componentrecode.h"
#include "core/mfg/loops.h"
#include "core/mfg/stripcomponents.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/upperboard.h"
#include "core/mfg/wasteregions.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "mfg/stripping/maleboard.h"
#include "tests/core/cmds/ruledesignfile.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

class MaleBoard : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    for (const char* s : {":FSTRIP:STRIPOUT:DIE:FIXED", ":FSTRIP:STRIPIN", ":FSTRIP:CARRY", ":MSTRIP:STRIPIN",
                          ":MSTRIP:STRIPOUT:GUL", ":MSTRIP:STRIPOUT:DIE"})
      make(s);
  }
  zitem* rect(float x0, float y0, float x1, float y1, int16_t rule) { return makerectitems(x0, y0, x1, y1, rule); }
  // Copies of the line items of the section and its sub-sections.
  static zitem* lines(zitemtree* s) {
    zitem* out = nullptr;
    collect(s, &out);
    return out;
  }
  static void collect(zitemtree* s, zitem** out) {
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header != nullptr) {
        collect(n, out);
      } else if (n->kind == TREE_LEAF && n->item->type == ITEM_LINE) {
        zitem* c = icopyitem_impl(n->item);
        c->next = nullptr;
        appenditem(out, c);
      }
    });
  }
  static int rulecount(zitemtree* s, int16_t rule) {
    zitem* l = lines(s);
    int n = 0;
    for (zitem* it = l; it != nullptr; it = it->next) n += asline(it)->typecode == rule;
    idelitemlist_impl(&l);
    return n;
  }
};

// A block outline loses its narrow necks, and a piece beyond a neck too
// small to hold a block goes with it.
TEST_F(MaleBoard, NarrowPartsAndTheSmallPiecesBeyondThemGo) {
  const float pts[][2] = {{0, 0},   {40, 0},  {40, 18}, {50, 18}, {50, 15}, {60, 15},
                          {60, 25}, {50, 25}, {50, 22}, {40, 22}, {40, 40}, {0, 40}};
  auto outline = [&] {
    zitem* items = nullptr;
    for (int k = 0; k < 12; ++k) {
      const zcoord_tag a{pts[k][0], pts[k][1]}, b{pts[(k + 1) % 12][0], pts[(k + 1) % 12][1]};
      appenditem(&items, newlineitem(&a, &b));
    }
    return items;
  };
  zsize_tag e{};
  // The 10 by 10 piece keeps 4 by 4 inside the 6 wide set-back: under 50.
  zitem* items = outline();
  EXPECT_EQ(removenarrowparts(&doc, 6, 50, &items), 1);
  itemlistextent(items, &e);
  EXPECT_NEAR(e.xmin, 0, 0.01);
  EXPECT_NEAR(e.ymax, 40, 0.01);
  EXPECT_LT(e.xmax, 41) << "the small piece beyond the neck stays";
  // The set-back grown back rounds the block's corners off; they come back
  // as the outline had them, and the cut across the neck is straight (a
  // short point into it stays).
  EXPECT_GT(calcchainarea(items), 1600);
  EXPECT_LT(calcchainarea(items), 1604);
  int corners = 0;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    EXPECT_FALSE(asline(const_cast<zitem*>(it))->geom.radius > 0.0f);
    zcoord_tag a{};
    itemstartpt(it, &a);
    for (const float* c : {pts[0], pts[1], pts[10], pts[11]}) corners += std::hypot(a.x - c[0], a.y - c[1]) < 0.01f;
  }
  EXPECT_EQ(corners, 4);
  idelitemlist_impl(&items);
  // A smaller least area keeps it as a piece of its own.
  items = outline();
  EXPECT_EQ(removenarrowparts(&doc, 6, 10, &items), 2);
  itemlistextent(items, &e);
  EXPECT_NEAR(e.xmax, 60, 0.01);
  idelitemlist_impl(&items);
  // Nothing large enough anywhere: nothing is left.
  items = outline();
  EXPECT_EQ(removenarrowparts(&doc, 6, 2000, &items), 0);
  EXPECT_EQ(items, nullptr);
  clearmsg();
}

// A concave construction arc of a rebuilt block's outline becomes its two
// tangent legs and the line between them; a convex one, or an arc of
// another rule, stays.
TEST_F(MaleBoard, ConcaveConstructionArcsBecomeCorners) {
  auto outline = [&](int16_t rule, bool convex) {
    zitem* items = newlinexy(0, 0, 20, 0);
    appenditem(&items, newlinexy(20, 0, 20, 10));
    zlineitem* arc = newchordarc(20, 10, 10, 20, convex ? 10.0f : -10.0f);
    arc->typecode = rule;
    appenditem(&items, arc);
    appenditem(&items, newlinexy(10, 20, 0, 20));
    appenditem(&items, newlinexy(0, 20, 0, 0));
    return items;
  };
  zitem* items = outline(14, false);
  ASSERT_LT(asline(items->next->next)->geom.sweep, 0.0f);
  chamferconcavearcs(&items);
  int arcs = 0;
  for (const zitem* it = items; it != nullptr; it = it->next) arcs += asline(const_cast<zitem*>(it))->geom.radius > 0;
  EXPECT_EQ(arcs, 0);
  EXPECT_EQ(countlist(items), 7);
  // The first leg runs from the arc's start along its tangent, 10 tan(pi/8).
  bool leg = false;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    const zgeomline& g = asline(const_cast<zitem*>(it))->geom;
    leg = leg || (std::fabs(g.startx - 20) < 1e-3 && std::fabs(g.starty - 10) < 1e-3 &&
                  std::fabs(g.endx - (20 - 10 * std::tan(0.3926991f))) < 1e-3 && std::fabs(g.endy - 10) < 1e-3);
  }
  EXPECT_TRUE(leg);
  idelitemlist_impl(&items);
  for (const auto& [rule, convex] : {std::pair{int16_t{14}, true}, std::pair{int16_t{1}, false}}) {
    items = outline(rule, convex);
    chamferconcavearcs(&items);
    EXPECT_EQ(countlist(items), 5) << rule;
    idelitemlist_impl(&items);
  }
  clearmsg();
}

TEST_F(MaleBoard, ElementSectionsAreNumberedAfterTheHighest) {
  zitemtree* in = sec(":MSTRIP:STRIPIN");
  // A push rule with an alignment mark: RULE100, its mark in ALIGN.
  zitem* items = newlinexy(0, 0, 20, 0);
  asline(items)->typecode = 186;
  zitem* mark = newlinexy(0, -1, 20, -1);
  asline(mark)->typecode = 203;
  appenditem(&items, mark);
  zitemtree* rule = addmaleelement(&doc, false, nullptr, false, items, nullptr, nullptr, nullptr);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(name(rule), "RULE100");
  EXPECT_EQ(rule->firstnum, 100);
  EXPECT_EQ(rule->header->classcode, 1000);
  zitemtree* align = sec(":MSTRIP:STRIPIN:RULE100:ALIGN");
  ASSERT_NE(align, nullptr);
  EXPECT_EQ(align->header->classcode, 99);
  EXPECT_EQ(rulecount(align, 203), 1);

  // After a section numbered 120 the next is 121; pins and blocks alike.
  addsection(in, "PIN120", 120, 700);
  EXPECT_EQ(name(makeelementsection(&doc, "BLK", 1000, nullptr, in)), "BLK121");
  zitemtree* pin = addmaleelement(&doc, true, nullptr, false, rect(0, 0, 2, 2, 190), nullptr, nullptr, nullptr);
  EXPECT_EQ(name(pin), "PIN122");
  EXPECT_EQ(pin->header->classcode, 700);
  zitemtree* named = addmaleelement(&doc, true, nullptr, true, rect(0, 0, 2, 2, 190), nullptr, "P.QRD", nullptr);
  EXPECT_EQ(name(named), "PIN100");
  EXPECT_EQ(named->header->classcode, 1000);
  EXPECT_EQ(named->header->parentnode, sec(":MSTRIP:STRIPOUT:GUL"));
  EXPECT_EQ(nextelementnumber(nullptr), 100);
}

// Placed mirrored, a pin whose outline is symmetric is the pin turned
// half round: what it holds inside keeps its handedness.
TEST_F(MaleBoard, AMirroredSymmetricPinIsTurnedInstead) {
  auto place = [&](bool outline) {
    zitem* items = rect(0, 0, 4, 2, outline ? 190 : 191);
    zitem* mark = newlinexy(1, 1, 1, 1.5f);
    asline(mark)->typecode = 189;
    appenditem(&items, mark);
    const ztransform_tag mirror{10, 0, -1, 0, 0, 1};
    zitemtree* pin = addmaleelement(&doc, true, nullptr, false, items, nullptr, nullptr, &mirror);
    zitem* l = lines(pin);
    std::vector<float> at;
    for (zitem* it = l; it != nullptr; it = it->next)
      if (asline(it)->typecode == 189) at = {asline(it)->geom.startx, asline(it)->geom.starty, asline(it)->geom.endy};
    idelitemlist_impl(&l);
    return at;
  };
  EXPECT_EQ(place(true), (std::vector<float>{9, 1, 0.5f}));
  // Without an element outline there is no symmetry to keep: mirrored.
  EXPECT_EQ(place(false), (std::vector<float>{9, 1, 1.5f}));
}

// Tooling keeps off the carriers: a region's carrier edge moves in by the
// carrier offset, its neighbours cut back to meet it.
TEST_F(MaleBoard, CarrierEdgesMoveInByTheDistance) {
  auto extent = [&](float distance, bool carrier) {
    zitem* piece = rect(0, 0, 20, 10, 1);
    for (zitem* it = piece; it != nullptr && carrier; it = it->next)
      if (asline(it)->geom.startx == 20 && asline(it)->geom.endx == 20) asline(it)->typecode = 94;
    zitem* kept = keepoffcarriers(&doc, piece, distance);
    zsize_tag e{};
    itemlistextent(kept, &e);
    const float a = std::fabs(calcchainarea(kept));
    idelitemlist_impl(&kept);
    clearmsg();
    return std::vector<float>{e.xmin, e.xmax, e.ymin, e.ymax, a};
  };
  using row = std::vector<float>;
  const row moved = extent(2, true);
  ASSERT_EQ(moved.size(), 5u);
  EXPECT_NEAR(moved[1], 18, 0.01);
  EXPECT_NEAR(moved[4], 180, 0.1);
  EXPECT_EQ(extent(0, true), (row{0, 20, 0, 10, 200}));
  EXPECT_EQ(extent(2, false), (row{0, 20, 0, 10, 200}));
}

TEST_F(MaleBoard, ModifierPinGoesToTheFemaleBoard) {
  ASSERT_EQ(sec(":FSTRIP:MOD"), nullptr);
  zitem* items = rect(0, 0, 5, 5, 180);
  zitem* mark = newlinexy(0, 0, 5, 0);
  asline(mark)->typecode = 203;
  appenditem(&items, mark);
  zitemtree* m = addmaleelement(&doc, true, nullptr, false, items, nullptr, "MOD.QRD", nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(name(m), "M100");
  EXPECT_EQ(m->header->parentnode, sec(":FSTRIP:MOD"));
  EXPECT_EQ(rulecount(m, 203), 0);
  EXPECT_EQ(rulecount(m, 180), 4);
}

TEST_F(MaleBoard, PinOfABlockNeedsTheBlockElement) {
  zitemtree* in = sec(":MSTRIP:STRIPIN");
  zitemtree* blk = makeelementsection(&doc, "BLK", 1000, nullptr, in);
  zitemtree* outline = addsection(blk, "BLK", 100, 950);
  zpinparams pin{};
  clearpinparams(&pin);
  const zcoord_tag o{0, 0};
  pin.pinitems = newcircle(&o, 4, 189);
  pin.outline = newcircle(&o, 6, 190);
  const ztransform_tag at{10, 10, 1, 0, 0, 1};
  zitemtree* p = makepinsection(&doc, &pin, &at, outline);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(name(p), "PIN101");
  EXPECT_EQ(p->header->classcode, 952);
  EXPECT_NEAR(p->extent.xmin, 7, 1e-4);
  // A section outside any block element gets none.
  EXPECT_EQ(makepinsection(&doc, &pin, &at, addsection(in, "X", 5000, 0)), nullptr);
  freepinparams(&pin);
}

TEST_F(MaleBoard, FreeAreaIsGivenUpOverTwentyElements) {
  zitemtree* in = sec(":MSTRIP:STRIPIN");
  zitem* region = rect(0, 0, 300, 20, 1);
  // An empty region is free as a whole.
  zitemtree* whole = freeregionarea(&doc, region, false, 0);
  ASSERT_NE(whole, nullptr);
  EXPECT_NE(boardchild(whole, "F1"), nullptr);
  ideletetree_impl(&whole);
  for (int i = 0; i < 21; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "PIN%d", 100 + i);
    zitemtree* s = addsection(in, text, 100 + i, 700);
    box(s, 5 + 14 * i, 8, 9 + 14 * i, 12, 190);
  }
  std::vector<zitem*> outlines(300);
  std::vector<zitemtree*> sections(300);
  EXPECT_EQ(findelementsinregion(&doc, region, false, 300, outlines.data(), sections.data()), 21);
  for (int i = 0; i < 21; ++i) idelitemlist_impl(&outlines[i]);
  EXPECT_EQ(freeregionarea(&doc, region, false, 0), nullptr);
  EXPECT_EQ(gwork->messagecode[0], ' ');
  // Twenty leave a free area.
  zitemtree* last = sec(":MSTRIP:STRIPIN:PIN120");
  deleteitembynum(sec(":MSTRIP:STRIPIN"), last->firstnum);
  zitemtree* free = freeregionarea(&doc, region, false, 0);
  EXPECT_NE(free, nullptr);
  if (free != nullptr) ideletetree_impl(&free);
  idelitemlist_impl(&region);
}

TEST_F(MaleBoard, RegionCoveredWholeLeavesAnEmptyFreeArea) {
  zitem* region = rect(0, 0, 60, 20, 1);
  box(addsection(sec(":MSTRIP:STRIPIN"), "PIN100", 100, 700), -5, -5, 65, 25, 190);
  zitemtree* free = freeregionarea(&doc, region, false, 0);
  ASSERT_NE(free, nullptr);
  EXPECT_TRUE(treenodeempty(free));
  ideletetree_impl(&free);
  idelitemlist_impl(&region);
  clearmsg();
}

TEST_F(MaleBoard, JoinReachFollowsThePinSpacing) {
  const struct {
    float dist, reach;
  } rows[] = {{10, 25}, {20, 36}, {0, 25}, {-1, 25}};
  for (const auto& r : rows) {
    real("MSTRP.AUTO.PINS.DIST", r.dist);
    EXPECT_FLOAT_EQ(freeareareach(&doc), r.reach) << r.dist;
  }
  EXPECT_FLOAT_EQ(boxdistance({0, 1, 0, 1}, {4, 5, 5, 6}), 5.0f);
  EXPECT_FLOAT_EQ(boxdistance({0, 2, 0, 2}, {1, 3, 1, 3}), 0.0f);
}

TEST_F(MaleBoard, RuleSettingsAndLengthLaw) {
  const struct {
    float poi;
    int code;
    float width;
  } rows[] = {{1.5f, 255, 0.5334f}, {2, 2, 0.7112f}, {1.45f, 255, 0.51562f}, {3, 3, 1.0668f}};
  for (const auto& r : rows) {
    real("MSTRP.AUTO.RULE.POI", r.poi);
    zruleparams p{};
    EXPECT_EQ(readruleparams(&doc, false, false, nullptr, &p), 0);  // no OFF
    EXPECT_EQ(p.pointage, r.code);
    EXPECT_NEAR(p.width, r.width, 1e-4);
    EXPECT_FLOAT_EQ(p.minl, 12.7f);
    freeruleparams(&p);
  }
  doc.unitscale = 25.4f;
  real("MSTRP.AUTO.XRULE.OFF", 1);
  real("MSTRP.AUTO.XRULE.ROFF", 1);
  zruleparams x{};
  EXPECT_EQ(readruleparams(&doc, true, false, nullptr, &x), 1);
  EXPECT_FLOAT_EQ(x.minl, 4.0f);
  EXPECT_EQ(x.defaultprofile, 1);
  EXPECT_FLOAT_EQ(x.roff, 25.4f + 0.005f);
  freeruleparams(&x);

  zrulekind k{};
  k.minlength = 10;
  k.step = 5;
  k.variable = 1;
  EXPECT_FLOAT_EQ(rulelength(&k, 23), 20);
  EXPECT_FLOAT_EQ(rulelength(&k, 8), 10);
  k.step = 0;
  EXPECT_FLOAT_EQ(rulelength(&k, 23), 23);
  k.variable = 0;
  EXPECT_FLOAT_EQ(rulelength(&k, 23), 10);
}

TEST_F(MaleBoard, LongRulesAreCutIntoNearlyEqualParts) {
  std::vector<zitem*> chains{newlinexy(0, 0, 250, 0), newlinexy(0, 10, 90, 10)};
  splitlongrules(10, 100, &chains);
  ASSERT_EQ(chains.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(listlength(chains[i]), 250.0f / 3, 0.01) << i;
  EXPECT_NEAR(listlength(chains[3]), 90, 1e-3);
  for (zitem*& c : chains) idelitemlist_impl(&c);
  // A maximum under 5 cuts nothing.
  std::vector<zitem*> one{newlinexy(0, 0, 250, 0)};
  splitlongrules(10, 4, &one);
  EXPECT_EQ(one.size(), 1u);
  idelitemlist_impl(&one[0]);
}

TEST_F(MaleBoard, PinKindsSortedByRadius) {
  real("MSTRP.AUTO.PINS.NUM", 3);
  const float use[] = {1, 0, 1};
  const float clrn[] = {6, 8, 10};
  for (int i = 0; i < 3; ++i) {
    char pre[64];
    std::snprintf(pre, sizeof pre, "MSTRP.AUTO.PINS.PIN%d.", i + 1);
    real(std::string(pre) + "USE", use[i]);
    real(std::string(pre) + "SIZE", clrn[i] - 1 + (i == 0 ? 0.005f : 0.02f));
    real(std::string(pre) + "CLRN", clrn[i]);
  }
  float spacing = 0;
  zpinkind* kinds = nullptr;
  const int n = readpinkinds(&doc, false, &spacing, &kinds);
  ASSERT_EQ(n, 2);
  EXPECT_FLOAT_EQ(kinds[0].radius, 5);
  EXPECT_FLOAT_EQ(kinds[1].radius, 3);
  freepinkinds(kinds, n);

  // At the outer edge a number picks the pin of that size within 0.01.
  text("MSTRP.AUTO.PINS.EXTNM$", "5.0");
  ASSERT_EQ(readpinkinds(&doc, true, &spacing, &kinds), 1);
  EXPECT_FLOAT_EQ(kinds[0].radius, 3);
  freepinkinds(kinds, 1);
  text("MSTRP.AUTO.PINS.EXTNM$", "9.0");
  EXPECT_EQ(readpinkinds(&doc, true, &spacing, &kinds), 0);  // 9.02 and no worksheet "9.0"
  real("MSTRP.AUTO.PINS.NUM", 0);
  EXPECT_EQ(readpinkinds(&doc, false, &spacing, &kinds), 0);
  EXPECT_EQ(kinds, nullptr);
}

TEST_F(MaleBoard, PinFarFromTheBlockEdgeStaysWhereGiven) {
  zitemtree* blk = makeelementsection(&doc, "BLK", 1000, nullptr, sec(":MSTRIP:STRIPIN"));
  box(addsection(blk, "BLK", 100, 950), 0, 0, 100, 100, 184);
  zpinparams pin{};
  clearpinparams(&pin);
  const zcoord_tag o{0, 0};
  pin.outline = newcircle(&o, 6, 190);
  pin.circular = 1;
  pin.mode = 1;
  zitemtree* section = nullptr;
  ztransform_tag t{};
  EXPECT_EQ(fitpin(&doc, &pin, {50, 50}, 1, false, &section, &t, nullptr), 4);
  EXPECT_FLOAT_EQ(t.tx, 50);
  EXPECT_FLOAT_EQ(t.ty, 50);
  // Near the edge a round pin moves in onto its inset.
  EXPECT_EQ(fitpin(&doc, &pin, {1, 50}, 0.5f, false, &section, &t, nullptr), 1);
  EXPECT_NEAR(t.tx, 3, 1e-3);
  freepinparams(&pin);
  // No block and no outline.
  zpinparams none{};
  clearpinparams(&none);
  EXPECT_EQ(fitpin(&doc, &none, {50, 50}, 1, false, &section, &t, nullptr), 5);
}

TEST_F(MaleBoard, BoardEdgeFromThePressLimits) {
  doc.unitscale = 25.4f;
  box(make(":L1"), 0, 0, 500, 300);
  real("MSTRP.SUGG", 1);
  real("MSTRP.X1", 0);
  real("MSTRP.X2", 0);
  real("MSTRP.Y2", 0);
  real("MSTRP.YOFF", 1);
  real("DPRS.UMAXW", 1000 / 25.4f);
  real("DPRS.UMAXH", 700 / 25.4f);
  ASSERT_EQ(MakeUpperBoardEdge(&doc), 1);
  zitem* edge = lines(sec(":MSTRIP:STRIPOUT:DIE:FIXED"));
  zsize_tag e{};
  itemlistextent(edge, &e);
  EXPECT_NEAR(e.xmin, -250, 0.01);
  EXPECT_NEAR(e.xmax, 750, 0.01);
  EXPECT_NEAR(e.ymin, 25.4, 0.01);
  EXPECT_NEAR(e.ymax, 725.4, 0.01);
  for (zitem* it = edge; it != nullptr; it = it->next) EXPECT_EQ(asline(it)->typecode, 183);
  idelitemlist_impl(&edge);
  EXPECT_NEAR(get("MSTRP.XD"), 39.3701, 1e-3);
  EXPECT_NEAR(get("MSTRP.YD"), 27.5591, 1e-3);
  EXPECT_NEAR(get("MSTRP.LEDGE"), 1, 1e-4);
}

TEST_F(MaleBoard, RebuildNeedsEveryBoardSection) {
  // Without margins the board cannot be read.
  EXPECT_EQ(MakeUpperBoardEdge(&doc), -4);
  real("MSTRP.X1", 1);
  real("MSTRP.X2", 1);
  real("MSTRP.Y2", 1);
  zitemtree* gul = sec(":MSTRIP:STRIPOUT:GUL");
  deleteitembynum(sec(":MSTRIP:STRIPOUT"), gul->firstnum);
  const std::string before = state();
  EXPECT_EQ(MakeUpperBoard(&doc, &view, nullptr, 1, 0), -3);
  EXPECT_EQ(MakeUpperBoard(&doc, &view, nullptr, 0, 0), -3);
  EXPECT_EQ(state(), before);
  EXPECT_EQ(steps(), 0);
  make(":MSTRIP:STRIPOUT:GUL");
  EXPECT_EQ(MakeUpperBoard(&doc, &view, nullptr, 1, 1), 1);
  endundostep(&doc);
  EXPECT_NE(sec(":MSTRIP:STRIPOUT:DIE:FIXED"), nullptr);
}

TEST_F(MaleBoard, AirHoles) {
  make(":MSTRIP:AIRH");
  zcoord_tag a{10, 20}, b{2, 5};
  MakeAirHole(&doc, &view, &a, &b, 0, 1);
  MakeAirHole(&doc, &view, &b, &a, 0, 1);
  zitemtree* airh = sec(":MSTRIP:AIRH");
  ASSERT_EQ(names(airh), (std::vector<std::string>{"H100", "H101"}));
  zitemtree* h0 = sec(":MSTRIP:AIRH:H100");
  zitemtree* h1 = sec(":MSTRIP:AIRH:H101");
  EXPECT_EQ(h0->header->classcode, 953);
  for (zitemtree* h : {h0, h1}) {
    EXPECT_FLOAT_EQ(h->extent.xmin, 2);
    EXPECT_FLOAT_EQ(h->extent.xmax, 10);
    EXPECT_FLOAT_EQ(h->extent.ymin, 5);
    EXPECT_FLOAT_EQ(h->extent.ymax, 20);
    EXPECT_EQ(rulecount(h, 191), 4);
  }
  // A circle about the first corner through the second.
  addsection(airh, "H150", 150, 953);
  zcoord_tag c{50, 50}, r{53, 54};
  MakeAirHole(&doc, &view, &c, &r, 0, 3);
  zitemtree* circle = sec(":MSTRIP:AIRH:H151");
  ASSERT_NE(circle, nullptr);
  EXPECT_NEAR(circle->extent.xmax - circle->extent.xmin, 10, 1e-3);
  EXPECT_NEAR(circle->extent.xmin, 45, 1e-3);
  // An ellipse fills the rectangle.
  zcoord_tag e1{0, 0}, e2{20, 10};
  MakeAirHole(&doc, &view, &e1, &e2, 0, 2);
  zitemtree* ellipse = sec(":MSTRIP:AIRH:H152");
  ASSERT_NE(ellipse, nullptr);
  EXPECT_NEAR(ellipse->extent.xmax, 20, 0.01);
  EXPECT_NEAR(ellipse->extent.ymax, 10, 0.01);
  EXPECT_EQ(steps(), 4);
  // A hole of no size, and a board without its sections, make nothing.
  MakeAirHole(&doc, &view, &e1, &e1, 0, 1);
  EXPECT_EQ(steps(), 4);
}

TEST_F(MaleBoard, NothingAtAPointOutsideHolesAndDieEdge) {
  box(make(":L1"), 0, 0, 100, 100);
  box(sec(":L1"), 30, 30, 70, 70);
  const std::string before = state();
  zcoord_tag p{-500, -500};
  EXPECT_EQ(MakeUpperHole(&doc, &view, nullptr, &p, 0, 0), 0);
  EXPECT_EQ(RepeatUpperHole(&doc, &view, &p, 5, 1, 0), 0);
  EXPECT_EQ(DeleteUpperInHole(&doc, &view, &p, 0, 2), 0);
  EXPECT_EQ(state(), before);
}

TEST_F(MaleBoard, RegionWithABlockThatGetsTooFewPins) {
  zitem* region = rect(0, 0, 60, 60, 1);
  real("MSTRP.AUTO.USEB", 1);
  real("MSTRP.AUTO.BLK.OFF", 1);
  real("MSTRP.AUTO.BLK.MINA", 1);
  EXPECT_FLOAT_EQ(get("MSTRP.AUTO.BLK.MINA") * 645.16f, 645.16f);
  // Without block-pin settings no block is made.
  EXPECT_EQ(makeregiontooling(&doc, nullptr, false, region, nullptr, 0), -10);
  // A pin larger than the block fits nowhere: the block is dropped.
  real("MSTRP.AUTO.BPIN.DIST", 20);
  real("MSTRP.AUTO.BPIN.PNUM", 1);
  real("MSTRP.AUTO.BPIN.PIN1.SIZE", 4);
  real("MSTRP.AUTO.BPIN.PIN1.CLRN", 100);
  EXPECT_EQ(makeregiontooling(&doc, nullptr, false, region, nullptr, 0), -17);
  EXPECT_EQ(entries(sec(":MSTRIP:STRIPIN")), 0);
  // With rules asked for too the region goes on.
  real("MSTRP.AUTO.USER", 1);
  EXPECT_EQ(makeregiontooling(&doc, nullptr, false, region, nullptr, 0), 1);
  EXPECT_EQ(entries(sec(":MSTRIP:STRIPIN")), 0);
  // Blocks only (shape kind 4) need no pins.
  EXPECT_EQ(makeregiontooling(&doc, nullptr, false, region, nullptr, 4), 1);
  ASSERT_EQ(names(sec(":MSTRIP:STRIPIN")).size(), 1u);
  EXPECT_EQ(rulecount(sec(":MSTRIP:STRIPIN"), 184), 4);
  // A pin that fits: the block keeps two or more.
  real("MSTRP.AUTO.BPIN.PIN1.CLRN", 6);
  real("MSTRP.AUTO.USER", 0);
  EXPECT_EQ(makeregiontooling(&doc, nullptr, false, region, nullptr, 0), 1);
  zitemtree* kept = sec(":MSTRIP:STRIPIN:BLK101");
  ASSERT_NE(kept, nullptr);
  EXPECT_GE(names(kept).size(), 3u);
  idelitemlist_impl(&region);
}

// All or nothing: a block that loses a narrow spur of about 2 % of its
// area in one piece is not made; one whose narrow neck of the same share
// parts it in two is (the two-piece allowance is 3 %).
TEST_F(MaleBoard, AllOrNothingBlocksAllowLessLossInOnePiece) {
  real("MSTRP.AUTO.BPIN.DIST", 20);
  real("MSTRP.AUTO.BPIN.PNUM", 1);
  real("MSTRP.AUTO.BPIN.PIN1.SIZE", 4);
  real("MSTRP.AUTO.BPIN.PIN1.CLRN", 6);
  real("MSTRP.AUTO.BLK.ALL", 1);
  auto polygon = [](const std::vector<std::array<float, 2>>& pts) {
    zitem* items = nullptr;
    for (size_t k = 0; k < pts.size(); ++k) {
      const auto& a = pts[k];
      const auto& b = pts[(k + 1) % pts.size()];
      appenditem(&items, newlinexy(a[0], a[1], b[0], b[1]));
    }
    return items;
  };
  struct Case {
    const char* what;
    std::vector<std::array<float, 2>> pts;
    bool made;
  };
  const Case cases[] = {
      {"spur", {{0, 0}, {40, 0}, {40, 18}, {50, 18}, {50, 22}, {40, 22}, {40, 40}, {0, 40}}, false},
      {"neck",
       {{0, 0}, {40, 0}, {40, 18}, {50, 18}, {50, 0}, {90, 0}, {90, 40}, {50, 40}, {50, 22}, {40, 22}, {40, 40},
        {0, 40}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zitem* outline = polygon(c.pts);
    int status = 1;
    zitemtree* block = makeblock(&doc, &outline, false, 6.0f, 10.0f, 0, &status);
    EXPECT_EQ(block != nullptr, c.made);
    EXPECT_EQ(status, 1);
    idelitemlist_impl(&outline);
  }
  // Without the rule the spur's block is made.
  real("MSTRP.AUTO.BLK.ALL", 0);
  zitem* outline = polygon(cases[0].pts);
  int status = 1;
  EXPECT_NE(makeblock(&doc, &outline, false, 6.0f, 10.0f, 0, &status), nullptr);
  idelitemlist_impl(&outline);
}

TEST_F(MaleBoard, EdgeToolingOnlyAlongTheFemaleEdge) {
  // The female outline runs along y = 0 from x = 0 to 100.
  zitemtree* fixed = sec(":FSTRIP:STRIPOUT:DIE:FIXED");
  additemnode(&doc, line(100, 0, 0, 100, 0, 175), fixed, nullptr);
  real("MSTRP.AUTO.EXT.GTYP", 1);
  real("MSTRP.SLOTW", 2);
  // A run of 100: samples every 5 from 15 to 85. Along the edge for the
  // first 25 of it only: samples at 15 and 20 are near, the rest are not.
  zitem* run = newlinexy(0, 0.5f, 25, 0.5f);
  appenditem(&run, newlinexy(25, 0.5f, 25, 50.5f));
  appenditem(&run, newlinexy(25, 50.5f, 0, 50.5f));
  appenditem(&run, newlinexy(0, 50.5f, 0, 75.5f));
  EXPECT_FALSE(runfollowsfemaleedge(&doc, run));
  zitem* along = newlinexy(0, 1, 100, 1);
  EXPECT_TRUE(runfollowsfemaleedge(&doc, along));
  idelitemlist_impl(&along);
  // The whole region: no tooling where the run leaves the edge.
  const std::string before = state();
  EXPECT_EQ(makeedgetooling(&doc, nullptr, 2, run), 0);
  EXPECT_EQ(state(), before);
  idelitemlist_impl(&run);
  // Without the female outline: -1.
  deleteitembynum(sec(":FSTRIP:STRIPOUT:DIE"), fixed->firstnum);
  zitem* r = rect(0, 0, 100, 20, 1);
  EXPECT_EQ(makeedgetooling(&doc, nullptr, 2, r), -1);
  idelitemlist_impl(&r);
}

// A region made of two pieces (its outline jumps from one to the other)
// gets its block in the piece at the point only.
TEST_F(MaleBoard, AGappedRegionGetsItsBlockInThePieceAtThePoint) {
  real("MSTRP.AUTO.BPIN.DIST", 20);
  real("MSTRP.AUTO.BPIN.PNUM", 1);
  real("MSTRP.AUTO.BPIN.PIN1.SIZE", 4);
  real("MSTRP.AUTO.BPIN.PIN1.CLRN", 6);
  real("MSTRP.AUTO.BLK.OFF", 1);
  zitem* region = rect(0, 0, 40, 40, 1);
  iappitemlist_impl(rect(100, 0, 140, 40, 1), &region);
  const zcoord_tag at{120, 20};
  ASSERT_EQ(makeregiontooling(&doc, nullptr, false, region, &at, 4), 1);
  std::vector<float> left;
  foreachsectionentry(sec(":MSTRIP:STRIPIN"), [&](zitemtree* e) {
    if (e->header != nullptr) left.push_back(e->extent.xmin);
  });
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NEAR(left[0], 101, 0.01);
  idelitemlist_impl(&region);
}

TEST_F(MaleBoard, BlockEdgesTakeTheBridgesOfTheFemaleOutlineTheyFollow) {
  real("MSTRP.AUTO.BPIN.DIST", 20);
  real("MSTRP.AUTO.BPIN.PNUM", 1);
  real("MSTRP.AUTO.BPIN.PIN1.SIZE", 4);
  real("MSTRP.AUTO.BPIN.PIN1.CLRN", 6);
  // Bridges at 20 and 40 along the first (bottom) side of a closed outline.
  auto bridgedbox = [&](zitemtree* s, float x0, float y0, float x1, float y1, int16_t rule) {
    box(s, x0, y0, x1, y1, rule);
    zitemtree* bottom = nullptr;
    foreachsectionentry(s, [&](zitemtree* n) {
      if (bottom == nullptr && n->kind == TREE_LEAF && n->item->type == ITEM_LINE) bottom = n;
    });
    zbridgedata rec{};
    igetbridgedata_impl(bottom->item, &rec);
    rec.kind = 3;
    rec.style = 3;
    rec.count = 2;
    rec.width = 3;
    rec.centres[0] = 20;
    rec.centres[1] = 40;
    rec.widths[0] = rec.widths[1] = 3;
    setitembridges(&rec, bottom->item);
  };
  // The bridges of each line of a block's outline, bottom side first.
  auto blockbridges = [&](zitemtree* block) {
    std::vector<int> out;
    zitem* l = lines(block);
    for (zitem* it = l; it != nullptr; it = it->next) {
      zbridgedata rec{};
      igetbridgedata_impl(it, &rec);
      out.push_back(rec.count);
    }
    idelitemlist_impl(&l);
    return out;
  };
  const std::vector<int> bottomonly{2, 0, 0, 0};
  int status = 0;

  // Away from any hole and from the die edge no bridges are carried.
  bridgedbox(make(":FSTRIP:STRIPOUT:DIE:FIXED"), 0, 0, 300, 300, kRuleBoardFixed);
  zitem* free = rect(101, 101, 159, 159, 1);
  zitemtree* plain = makeblock(&doc, &free, false, 0.0f, 10.0f, 4, &status);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(blockbridges(plain), (std::vector<int>{0, 0, 0, 0}));

  // Inside a female hole: the hole's bridges, on the side along them, once
  // each, however often the block is made there.
  bridgedbox(make(":FSTRIP:STRIPIN:H1"), 0, 0, 60, 60, 176);
  real("MSTRP.AUTO.USEB", 1);
  real("MSTRP.AUTO.BLK.OFF", 1);
  real("MSTRP.AUTO.BLK.MINA", 1);
  zitem* region = rect(0, 0, 60, 60, 1);
  for (int made = 2; made <= 3; ++made) {
    ASSERT_EQ(makeregiontooling(&doc, nullptr, false, region, nullptr, 4), 1);
    const std::vector<std::string> blocks = names(sec(":MSTRIP:STRIPIN"));
    ASSERT_EQ(blocks.size(), static_cast<size_t>(made));
    EXPECT_EQ(blockbridges(sec((":MSTRIP:STRIPIN:" + blocks.back()).c_str())), bottomonly) << blocks.back();
  }
  idelitemlist_impl(&region);

  // Along the gutter: the board outline's.
  zitem* gutter = rect(10, 2, 90, 40, 1);
  zitemtree* edge = makeblock(&doc, &gutter, true, 0.0f, 10.0f, 4, &status);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(blockbridges(edge), bottomonly);
}

}  // namespace

TEST_F(MaleBoard, PushRulesKeepTheRuleOffsetFromTheRegionEdge) {
  real("MSTRP.AUTO.RULE.OFF", 0.5f);
  real("MSTRP.AUTO.RULE.MIN", 20);
  real("MSTRP.AUTO.RULE.POI", 2);
  zitem* piece = rect(0, 0, 100, 60, 1);
  struct Case {
    float roff;
    float expected;  // how far the rules stand from the edge
  };
  // Without a rule offset above the half width the rules stand at the half
  // width; a rule offset of 3 moves them to 3; one that leaves no room for
  // a rule at all keeps the last pass that did.
  const float h = 0.5f * 2 * 0.3556f + 0.5f;
  for (const Case& c : {Case{0, h}, Case{3, 3}, Case{29.5f, 29.5f}, Case{40, h + 0.4f * (40 - h)}}) {
    SCOPED_TRACE(c.roff);
    real("MSTRP.AUTO.RULE.ROFF", c.roff);
    zruleparams params{};
    ASSERT_EQ(readruleparams(&doc, false, false, nullptr, &params), 1);
    int placed = 0;
    const int r = autorulesinregion(&doc, nullptr, false, &params, 0, nullptr, piece, &placed);
    freeruleparams(&params);
    zitem* made = lines(sec(":MSTRIP:STRIPIN"));
    zsize_tag e{};
    itemlistextent(made, &e);
    idelitemlist_impl(&made);
    if (c.roff == 40) {
      // 0.4 of the way: the rules' room is 60 - 2 * 16.5 across.
      EXPECT_EQ(r, 1);
      EXPECT_NEAR(e.ymin, c.expected, 0.05);
    } else if (c.roff == 29.5f) {
      // The room is a slot 1 across: its two long sides, closer than the
      // rule's width, become one rule along its middle.
      EXPECT_EQ(r, 1);
      EXPECT_EQ(placed, 1);
      EXPECT_NEAR(e.xmin, c.expected, 0.05);
      EXPECT_NEAR(e.ymin, 30, 0.05);
      EXPECT_NEAR(e.ymax, 30, 0.05);
    } else {
      EXPECT_EQ(r, 1);
      EXPECT_GT(placed, 0);
      EXPECT_NEAR(e.xmin, c.expected, 0.05);
      EXPECT_NEAR(e.ymin, c.expected, 0.05);
    }
    freetreenode(sec(":MSTRIP:STRIPIN"));
    clearmsg();
  }
  idelitemlist_impl(&piece);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

// A piece's sides that come from another element (its clearance outline)
// or the sheet lay no push rule; its sides of die rules (carrier and strip
// rules too) do.
TEST_F(MaleBoard, PushRulesRunAlongTheDieRulesOnly) {
  real("MSTRP.AUTO.RULE.OFF", 0.5f);
  real("MSTRP.AUTO.RULE.MIN", 20);
  real("MSTRP.AUTO.RULE.POI", 2);
  const zcoord_tag pts[4] = {{0, 0}, {100, 0}, {100, 60}, {0, 60}};
  const int16_t rules[4] = {1, 94, 190, 93};
  zitem* piece = nullptr;
  for (int k = 0; k < 4; ++k) {
    zlineitem* l = newlineitem(&pts[k], &pts[(k + 1) % 4]);
    l->typecode = rules[k];
    appenditem(&piece, l);
  }
  zruleparams params{};
  ASSERT_EQ(readruleparams(&doc, false, false, nullptr, &params), 1);
  int placed = 0;
  EXPECT_EQ(autorulesinregion(&doc, nullptr, false, &params, 0, nullptr, piece, &placed), 1);
  freeruleparams(&params);
  zitem* made = lines(sec(":MSTRIP:STRIPIN"));
  bool bottom = false, right = false, left = false, top = false;
  for (const zitem* it = made; it != nullptr; it = it->next) {
    zcoord_tag a{}, b{};
    itemstartpt(it, &a);
    itemendpt(it, &b);
    const bool level = std::fabs(a.y - b.y) < 0.01f, upright = std::fabs(a.x - b.x) < 0.01f;
    bottom = bottom || (level && a.y < 30);
    top = top || (level && a.y > 30);
    right = right || (upright && a.x > 50);
    left = left || (upright && a.x < 50);
  }
  idelitemlist_impl(&made);
  idelitemlist_impl(&piece);
  EXPECT_TRUE(bottom);
  EXPECT_TRUE(right);
  EXPECT_TRUE(left);
  EXPECT_FALSE(top) << "no rule along the other element's outline";
  clearmsg();
}

// A piece with die-rule sides to lay rules along has been worked even when
// every side is too short for a rule; one with none to lay along has not.
TEST_F(MaleBoard, AutoRulesReportAWorkedPathEvenWithoutRules) {
  real("MSTRP.AUTO.RULE.OFF", 0.5f);
  real("MSTRP.AUTO.RULE.MIN", 20);
  real("MSTRP.AUTO.RULE.POI", 2);
  zruleparams params{};
  ASSERT_EQ(readruleparams(&doc, false, false, nullptr, &params), 1);
  for (const auto& [rule, expected] : {std::pair{1, 1}, std::pair{190, 0}}) {
    SCOPED_TRACE(rule);
    zitem* piece = rect(0, 0, 10, 10, static_cast<int16_t>(rule));
    int placed = -1;
    EXPECT_EQ(autorulesinregion(&doc, nullptr, false, &params, 0, nullptr, piece, &placed), expected);
    EXPECT_EQ(placed, 0);
    zitem* made = lines(sec(":MSTRIP:STRIPIN"));
    EXPECT_EQ(made, nullptr);
    idelitemlist_impl(&made);
    idelitemlist_impl(&piece);
  }
  freeruleparams(&params);
  clearmsg();
}

TEST_F(MaleBoard, PinCoverageWeighsPinsAgainstTheSpanOfTheirFigure) {
  zitem* piece = rect(0, 0, 120, 26, 1);
  // The top is where another element was taken out of the region: the one
  // open side the pins' figure is measured against.
  for (zitem* it = piece; it != nullptr; it = it->next)
    if (asline(it)->geom.starty > 25 && asline(it)->geom.endy > 25) asline(it)->typecode = 190;
  zpinkind kinds[2]{};
  const float radii[2] = {12, 3};
  for (int i = 0; i < 2; ++i) {
    const zcoord_tag o{0, 0};
    kinds[i].outline = newcircle(&o, 2 * radii[i], 190);
    kinds[i].items = newcircle(&o, radii[i], 188);
    kinds[i].radius = radii[i];
  }
  auto radiusplaced = [&](bool coverage, int* count) {
    *count = placeautopins(&doc, false, 20, 2, kinds, piece, coverage);
    zitem* made = lines(sec(":MSTRIP:STRIPIN"));
    float r = 0;
    for (zitem* it = made; it != nullptr; it = it->next)
      if (asline(it)->typecode == 190) r = asline(it)->geom.radius;
    // Every pin stands inside the piece, on the path its radius in.
    zsize_tag e{};
    itemlistextent(made, &e);
    EXPECT_GE(e.xmin, -0.01f);
    EXPECT_GE(e.ymin, -0.01f);
    EXPECT_LE(e.xmax, 120.01f);
    EXPECT_LE(e.ymax, 26.01f);
    idelitemlist_impl(&made);
    freetreenode(sec(":MSTRIP:STRIPIN"));
    clearmsg();
    return r;
  };
  int without = 0, with = 0;
  // Without coverage the largest kind with any position is used.
  EXPECT_NEAR(radiusplaced(false, &without), 12, 1e-3);
  EXPECT_GT(without, 0);
  // In a narrow piece the small kind's many pins and the span of their
  // figure outweigh the large kind's few.
  EXPECT_NEAR(radiusplaced(true, &with), 3, 1e-3);
  EXPECT_GT(with, 2 * without);
  // A piece that is all cut has no open side to weigh against: coverage
  // does not count, and the largest kind is used as without it.
  for (zitem* it = piece; it != nullptr; it = it->next) asline(it)->typecode = 1;
  EXPECT_NEAR(radiusplaced(true, &with), 12, 1e-3);
  EXPECT_EQ(with, without);
  for (auto& k : kinds) {
    idelitemlist_impl(&k.items);
    idelitemlist_impl(&k.outline);
  }
  idelitemlist_impl(&piece);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST_F(MaleBoard, WorksheetComponentsTakeTheDocumentsClasses) {
  zdoc_tag ws{};
  initdoc(&ws);
  ws.loaded = 1;
  ws.rootsection = newnamedtreenode("");
  initenviron(&ws, ws.rootsection, &ws.workenv);
  setcurdoc(&ws);
  definevarbyname(&ws, "STCOM.");
  definevarbyname(&ws, "STCOM.C5.");
  ASSERT_EQ(settextvarbyname(&ws, "STCOM.C5.W$", "PUSHER"), 1);
  setcurdoc(&doc);
  clearmsg();
  // The document already names one component, so PUSHER becomes its second.
  zitemtree* el = makeelementsection(&doc, "RULE", 1000, nullptr, sec(":MSTRIP:STRIPIN"));
  addsection(el, "GT100", 100, 705);
  addsection(el, "GT200", 200, 707);
  addsection(el, "ALIGN", 300, 99);
  auto child = [&](int number) {
    zitemtree* found = nullptr;
    foreachsectionentry(el, [&](zitemtree* n) {
      if (n->header != nullptr && n->firstnum == number) found = n;
    });
    return found;
  };
  zitemtree* named = child(100);
  zitemtree* unnamed = child(200);
  zitemtree* align = child(300);
  ASSERT_TRUE(named != nullptr && unnamed != nullptr && align != nullptr);
  EXPECT_EQ(componentclassof(&doc, "OTHER"), 1);
  EXPECT_EQ(recodestripcomponents(&doc, &ws, "WS", nullptr, 1, el), 1);
  EXPECT_EQ(named->header->classcode, 702);
  EXPECT_EQ(unnamed->header->classcode, 707);  // not named by the worksheet
  EXPECT_EQ(align->header->classcode, 99);
  EXPECT_EQ(el->header->classcode, 1000);
  // Recoding again finds the file already in the table.
  named->header->classcode = 705;
  EXPECT_EQ(recodestripcomponents(&doc, &ws, "WS", nullptr, 1, el), 1);
  EXPECT_EQ(named->header->classcode, 702);
  EXPECT_EQ(recodestripcomponents(&doc, nullptr, "WS", nullptr, 1, el), 0);
  freedoc(&ws);
  setcurdoc(&doc);
  clearmsg();
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST_F(MaleBoard, FemaleModifiersJoinTheRegionGrownByTheKindsOffset) {
  // A modifier square overlapping the right side of a region.
  box(sec(":FSTRIP:STRIPOUT:DIE:FIXED"), 0, 0, 1, 1, 183);
  zitemtree* mod = addsection(make(":FSTRIP:MOD"), "M100", 100, 1000);
  box(mod, 90, 40, 120, 60, 180);
  real("MSTRP.AUTO.AMODB", 2);
  struct Case {
    int kind;
    float xmax;
    float area;
  };
  // Grown by 2 the square is 24 high past the region, its outer corners
  // rounded.
  const float rounded = 2 * (4 - static_cast<float>(M_PI));
  for (const Case& c : {Case{0, 120, 10000 + 20 * 20}, Case{1, 122, 10000 + 22 * 24 - rounded}}) {
    SCOPED_TRACE(c.kind);
    zitem* outline = rect(0, 0, 100, 100, 1);
    reverseitemlist(&outline);  // clockwise, as it came
    applyfemalemodifiers(&doc, c.kind, &outline);
    zsize_tag e{};
    itemlistextent(outline, &e);
    EXPECT_NEAR(e.xmax, c.xmax, 0.01);
    EXPECT_NEAR(e.xmin, 0, 0.01);
    EXPECT_LT(calcchainarea(outline), 0.0f);  // still clockwise
    EXPECT_NEAR(std::fabs(calcchainarea(outline)), c.area, 0.05);
    idelitemlist_impl(&outline);
  }
  // A region far from every modifier is left as it is.
  zitem* far = rect(500, 500, 600, 600, 1);
  applyfemalemodifiers(&doc, 1, &far);
  EXPECT_NEAR(std::fabs(calcchainarea(far)), 10000, 1e-2);
  idelitemlist_impl(&far);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST_F(MaleBoard, WasteOutsideTheFemaleBoardGetsToolingOfItsOwn) {
  // Two one-ups, 100 square with a 60 square window each; the female board
  // covers the first.
  zitemtree* l1 = make(":L1");
  for (int k = 0; k < 2; ++k) {
    zitemtree* n = newnamedtreenode("N");
    n->kind = TREE_INCLUDE;
    n->firstnum = n->lastnum = static_cast<int16_t>(10 + 10 * k);
    const ztransform_tag t{120.0f * k, 0, 1, 0, 0, 1};
    makeincludeplacement(n, "WINDOW", &t, &doc);
    zdoc_tag* d = n->header->placement->document;
    if (d->rootsection == nullptr) {
      d->rootsection = newnamedtreenode("");
      zitemtree* g = addsection(d->rootsection, "GEOM", 100);
      box(g, 0, 0, 100, 100);
      box(g, 20, 20, 80, 80);
    }
    l1 = sec(":L1");
    ijointree_impl(n, l1);
  }
  box(make(":SHEET"), -30, -30, 250, 130, 14);
  zitemtree* fixed = sec(":FSTRIP:STRIPOUT:DIE:FIXED");
  EXPECT_EQ(interiorwasteregions(&doc), nullptr);
  box(fixed, -5, -5, 105, 105, 175);
  zpathlist* loose = interiorwasteregions(&doc);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->next, nullptr);
  EXPECT_NEAR(loose->extent.xmin, 140, 0.01);
  EXPECT_NEAR(loose->extent.xmax, 200, 0.01);
  freepathlist(&loose);
  clearmsg();
  // A female board over both one-ups, one of its sides along the die's
  // edge, leaves no waste of its own.
  zitemtree* wide = make(":FSTRIP:STRIPOUT:DIE:WIDE");
  box(wide, 0, -5, 225, 105, 175);
  EXPECT_TRUE(dieinsidefemale(&doc, wide));
  EXPECT_FALSE(dieinsidefemale(&doc, fixed));

  // The rebuild lays push rules in the second window only.
  real("MSTRP.X1", 1);
  real("MSTRP.X2", 1);
  real("MSTRP.Y2", 1);
  real("MSTRP.AUTO.USER", 1);
  real("MSTRP.AUTO.RULE.OFF", 0.5f);
  real("MSTRP.AUTO.RULE.MIN", 20);
  real("MSTRP.AUTO.RULE.POI", 2);
  ASSERT_EQ(MakeUpperBoard(&doc, &view, nullptr, 1, 0), 1);
  zitem* made = lines(sec(":MSTRIP:STRIPIN"));
  ASSERT_NE(made, nullptr);
  zsize_tag e{};
  itemlistextent(made, &e);
  EXPECT_GT(e.xmin, 140);
  EXPECT_LT(e.xmax, 200);
  idelitemlist_impl(&made);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST_F(MaleBoard, RulesAlongAPathAreCutTrimmedAndKeptApart) {
  real("MSTRP.AUTO.RULE.OFF", 0.5f);
  real("MSTRP.AUTO.RULE.MIN", 10);
  real("MSTRP.AUTO.RULE.MINL", 5);
  real("MSTRP.AUTO.RULE.POI", 2);
  real("MSTRP.AUTO.RULE.SPC", 3);
  zruleparams params{};
  ASSERT_EQ(readruleparams(&doc, false, false, nullptr, &params), 1);
  zitem* region = rect(-100, -100, 200, 200, 1);
  auto run = [&](zitem* path) {
    freetreenode(sec(":MSTRIP:STRIPIN"));
    const int n = rulesalongpath(&doc, nullptr, false, &params, region, path);
    idelitemlist_impl(&path);
    return n;
  };
  auto polyline = [](std::initializer_list<zcoord_tag> pts) {
    zitem* out = nullptr;
    const zcoord_tag* prev = nullptr;
    for (const zcoord_tag& p : pts) {
      if (prev != nullptr) {
        zlineitem* l = newlineitem(prev, &p);
        l->typecode = 1;
        appenditem(&out, l);
      }
      prev = &p;
    }
    return out;
  };
  // A path doubling back on itself is two rules, not one.
  EXPECT_EQ(run(polyline({{0, 0}, {50, 0}, {0, 10}})), 2);
  // A right-angled path stays one bent rule.
  EXPECT_EQ(run(polyline({{0, 0}, {50, 0}, {50, 40}})), 1);
  EXPECT_EQ(rulecount(sec(":MSTRIP:STRIPIN"), 186), 2);
  // A short stretch running 1 beside a long one: the long one gives way
  // sqrt(3^2 - 1^2) beyond it at both ends and is split in two.
  zitem* side = polyline({{0, 0}, {60, 0}});
  zitem* beside = newlinexy(20, 1, 30, 1);
  asline(beside)->typecode = 1;
  appenditem(&side, beside);
  EXPECT_EQ(run(side), 3);
  zitem* made = lines(sec(":MSTRIP:STRIPIN"));
  float longest = 0;
  for (const zitem* it = made; it != nullptr; it = it->next) longest = std::max(longest, itemlength(it));
  EXPECT_NEAR(longest, 60 - 30 - std::sqrt(8.0f), 0.01);
  idelitemlist_impl(&made);
  // Items shorter than the least rule length make nothing.
  EXPECT_EQ(run(polyline({{0, 0}, {4, 0}})), 0);
  freeruleparams(&params);
  // With a rule offset beyond the half width an arc of the path becomes
  // straight chords, close to it and none shorter than the least rule
  // length (which the regrouping would drop).
  real("MSTRP.AUTO.RULE.ROFF", 2);
  ASSERT_EQ(readruleparams(&doc, false, false, nullptr, &params), 1);
  zlineitem* arc = newlinexy(20, 0, 0, 20);
  arc->typecode = 1;
  arc->geom.centrex = 0;
  arc->geom.centrey = 0;
  arc->geom.radius = 20;
  arc->geom.sweep = 3.14159265f / 2;
  calcgeomlength(&arc->geom);
  EXPECT_EQ(run(arc), 1);
  made = lines(sec(":MSTRIP:STRIPIN"));
  int pieces = 0;
  for (const zitem* it = made; it != nullptr; it = it->next, ++pieces) {
    EXPECT_FALSE(asline(const_cast<zitem*>(it))->geom.radius > 0);
    EXPECT_GE(itemlength(it), 5.0f);
    zcoord_tag a{};
    itemstartpt(it, &a);
    EXPECT_NEAR(std::hypot(a.x, a.y), 20, 0.01);
  }
  EXPECT_GE(pieces, 4);
  idelitemlist_impl(&made);
  freeruleparams(&params);
  // A kink within the clearance is cut short: the items either side meet
  // where their lines cross; the end left short of the clearance is then
  // pulled in line with the rest.
  real("MSTRP.AUTO.RULE.ROFF", 0.5f * 2 * 0.3556f + 0.5f + 7.5f);
  ASSERT_EQ(readruleparams(&doc, false, false, nullptr, &params), 1);
  EXPECT_EQ(run(polyline({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, -10}})), 1);
  made = lines(sec(":MSTRIP:STRIPIN"));
  ASSERT_EQ(countlist(made), 1);
  {
    zcoord_tag a{}, b{};
    itemstartpt(made, &a);
    itemendpt(made, &b);
    EXPECT_LT(std::hypot(a.x, a.y), 0.01f);
    EXPECT_LT(std::hypot(b.x - 5, b.y + 10), 0.01f);
  }
  idelitemlist_impl(&made);
  // Another rule passing within the spacing of the crossing keeps the kink
  // as it is.
  {
    zitem* kinked = polyline({{-20, 0}, {10, 0}, {10, 5}, {5, 5}, {5, -30}});
    zitem* other = polyline({{4, 2}, {-30, 60}});
    iappitemlist_impl(other, &kinked);
    run(kinked);
    zitem* all = lines(sec(":MSTRIP:STRIPIN"));
    bool kink = false;
    for (const zitem* it = all; it != nullptr; it = it->next) {
      zcoord_tag a{}, b{};
      itemstartpt(it, &a);
      itemendpt(it, &b);
      if (std::fabs(a.y - 5) < 0.01f && std::fabs(b.y - 5) < 0.01f) kink = true;
    }
    EXPECT_TRUE(kink);
    idelitemlist_impl(&all);
  }
  // Longer ends stay items of their own, meeting at the crossing.
  EXPECT_EQ(run(polyline({{-20, 0}, {10, 0}, {10, 5}, {5, 5}, {5, -30}})), 1);
  made = lines(sec(":MSTRIP:STRIPIN"));
  EXPECT_EQ(countlist(made), 2);
  for (const zitem* it = made; it != nullptr; it = it->next) {
    zcoord_tag a{}, b{};
    itemstartpt(it, &a);
    itemendpt(it, &b);
    EXPECT_LT(std::max(a.y, b.y), 0.01f);
  }
  idelitemlist_impl(&made);
  freeruleparams(&params);
  idelitemlist_impl(&region);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

// A profile drawn from its "L" is rebuilt at the rule length the first
// kind's law gives the path (20 + 15 k up to the 60 available: 50), and
// stands against the end that does not run into another rule; a profile
// that ignores its "L" leaves the path a plain rule.
TEST_F(MaleBoard, StretchingProfileAlongAPathIsRebuiltAtTheRuleLength) {
  const std::string dir = ::testing::TempDir() + "maleboard_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  zruledesignvars vars;
  vars.records = {"STDV.", "STDV.M1.", "STDV.M1.V1."};
  vars.reals = {{"STDV.NMEN", 1}, {"STDV.M1.NVAR", 1}, {"STDV.M1.V1.TYPE", 0}, {"L", 50}};
  vars.texts = {{"STDV.M1.EXE$", "RULEMENU"}, {"STDV.M1.V1.VAR$", "L"}};
  const auto log = [](const std::string& w) {
    const std::string h = w + "/10+1";
    return std::vector<std::string>{"FROM 0,0 TO " + w + ",0 TYPE 190", "FROM " + w + ",0 TO " + w + "," + h + " TYPE 190",
                                    "FROM " + w + "," + h + " TO 0," + h + " TYPE 190", "FROM 0," + h + " TO 0,0 TYPE 190",
                                    "FROM 0,0.5 TO " + w + ",0.5 TYPE 186"};
  };
  const std::string stretching = dir + "/RULEL.QRD", fixed = dir + "/RULE30.QRD";
  writeruledesign(stretching, log("L"), vars);
  writeruledesign(fixed, log("30"), vars);
  real("MSTRP.AUTO.RULE.OFF", 0.5f);
  real("MSTRP.AUTO.RULE.MIN", 10);
  real("MSTRP.AUTO.RULE.MINL", 5);
  real("MSTRP.AUTO.RULE.POI", 2);
  real("MSTRP.AUTO.RULE.SPC", 3);
  real("MSTRP.AUTO.RULE.R1.MINL", 20);
  real("MSTRP.AUTO.RULE.R1.INC", 15);
  zitem* region = rect(-100, -100, 200, 200, 1);
  zitemtree* in = sec(":MSTRIP:STRIPIN");
  // The sections the call made (after the blocking rule, when there is one).
  auto made = [&](int skip) {
    std::vector<zitemtree*> out;
    foreachsectionentry(in, [&](zitemtree* s) {
      if (s->header != nullptr && skip-- <= 0) out.push_back(s);
    });
    return out;
  };
  struct Case {
    const char* what;
    bool blocked;
    float blockx;  // where another rule crosses the path
    bool ownopen;  // the settings do not hold the worksheet open
    float from, to;
  };
  const Case cases[] = {{"free path: on the middle", false, 0, false, 5, 55},
                        {"end runs into a rule: against the start", true, 60, false, 0, 50},
                        {"start runs into a rule: against the end", true, 0, false, 10, 60},
                        {"worksheet opened by the call itself", true, 60, true, 0, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freetreenode(in);
    text("MSTRP.AUTO.RULE.DNAME$", stretching);
    zruleparams params{};
    ASSERT_EQ(readruleparams(&doc, false, false, nullptr, &params), 1);
    ASSERT_NE(params.worksheet, nullptr);
    if (c.ownopen) {
      closeworksheetdoc(params.worksheet);
      params.worksheet = nullptr;
    }
    if (c.blocked) {
      zitem* other = newlinexy(c.blockx, -10, c.blockx, 10);
      asline(other)->typecode = 186;
      ASSERT_NE(addmaleelement(&doc, false, nullptr, false, other, nullptr, nullptr, nullptr), nullptr);
    }
    zitem* path = newlinexy(0, 0, 60, 0);
    asline(path)->typecode = 1;
    EXPECT_EQ(rulesalongpath(&doc, nullptr, false, &params, region, path), 1);
    idelitemlist_impl(&path);
    EXPECT_EQ(getcurdoc(), &doc);
    const std::vector<zitemtree*> sections = made(c.blocked ? 1 : 0);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sectionname(sections[0]).substr(0, 4), "RULE");
    zitem* items = lines(sections[0]);
    zitem* rule = extractitemsbyrule(186, &items);
    zsize_tag e{};
    itemlistextent(rule, &e);
    EXPECT_NEAR(e.xmin, c.from, 1e-3);
    EXPECT_NEAR(e.xmax, c.to, 1e-3);
    // Rebuilt at 50, not stretched: the outline is 50 / 10 + 1 high.
    itemlistextent(items, &e);
    EXPECT_NEAR(e.xmax - e.xmin, 50, 1e-3);
    EXPECT_NEAR(e.ymax - e.ymin, 6, 1e-3);
    EXPECT_NEAR(e.ymin + e.ymax, 0, 1e-3);
    idelitemlist_impl(&rule);
    idelitemlist_impl(&items);
    freeruleparams(&params);
  }
  // A fixed profile: the path's own plain rule, no outline.
  freetreenode(in);
  text("MSTRP.AUTO.RULE.DNAME$", fixed);
  zruleparams params{};
  ASSERT_EQ(readruleparams(&doc, false, false, nullptr, &params), 1);
  EXPECT_EQ(params.worksheet, nullptr);
  zitem* path = newlinexy(0, 0, 60, 0);
  asline(path)->typecode = 1;
  EXPECT_EQ(rulesalongpath(&doc, nullptr, false, &params, region, path), 1);
  idelitemlist_impl(&path);
  EXPECT_EQ(rulecount(in, 190), 0);
  zitem* items = lines(in);
  EXPECT_NEAR(listlength(items), 60, 1e-3);
  idelitemlist_impl(&items);
  freeruleparams(&params);
  idelitemlist_impl(&region);
  std::filesystem::remove_all(dir);
  clearmsg();
}

TEST_F(MaleBoard, OuterRegionSidesGoOutToTheEdgeKindsLimits) {
  box(make(":SHEET"), -30, -30, 160, 70, 14);
  struct row {
    int kind;
    float right, top;
  };
  for (const row& r : {row{0, 160, 70}, row{2, 175, 85}, row{3, 168, 78}}) {
    SCOPED_TRACE(r.kind);
    // Waste right of the die: construction sides below, right and above,
    // the die's rule on the left.
    zitem* outline = nullptr;
    const zcoord_tag pts[4] = {{100, -10}, {150, -10}, {150, 60}, {100, 60}};
    for (int k = 0; k < 4; ++k) {
      zlineitem* l = newlineitem(&pts[k], &pts[(k + 1) % 4]);
      l->typecode = k == 3 ? 1 : 14;
      appenditem(&outline, l);
    }
    fitouterregion(&doc, r.kind, &outline);
    zsize_tag e{};
    itemlistextent(outline, &e);
    EXPECT_NEAR(e.xmax, r.right, 1e-3);
    EXPECT_NEAR(e.ymax, r.top, 1e-3);
    EXPECT_NEAR(e.ymin, -10, 1e-3);  // the bottom stays
    EXPECT_NEAR(e.xmin, 100, 1e-3);
    // Still one closed loop round the same side, the die's rule untouched.
    EXPECT_NEAR(calcchainarea(outline), (r.right - 100) * (r.top + 10), 0.05);
    int dierules = 0;
    for (const zitem* it = outline; it != nullptr; it = it->next) {
      zcoord_tag end{}, next{};
      itemendpt(it, &end);
      itemstartpt(it->next != nullptr ? it->next : outline, &next);
      EXPECT_LT(std::hypot(end.x - next.x, end.y - next.y), 0.01);
      if (asline(it)->typecode == 1) {
        ++dierules;
        EXPECT_NEAR(itemlength(it), 70, 1e-3);
      }
    }
    EXPECT_EQ(dierules, 1);
    idelitemlist_impl(&outline);
  }
  // Strip items ending the die side, on no profile of the die, are set off
  // sideways by the side offset and then count as cut rules. Past pins only
  // the board-edge blocks take the gutter's offsets; the other kinds keep the
  // cross rules' ones.
  real("MSTRP.BSOFF", 7);
  real("MSTRP.AUTO.XRULE.BSOFF", 2);
  zitem* outline = nullptr;
  const zcoord_tag pts[6] = {{100, -10}, {150, -10}, {150, 60}, {100, 60}, {100, 40}, {100, 0}};
  const int16_t rules[6] = {14, 14, 14, 93, 1, 93};
  for (int k = 0; k < 6; ++k) {
    zlineitem* l = newlineitem(&pts[k], &pts[(k + 1) % 6]);
    l->typecode = rules[k];
    appenditem(&outline, l);
  }
  fitouterregion(&doc, 4, &outline);
  bool lower = false, upper = false;
  for (const zitem* it = outline; it != nullptr; it = it->next) {
    EXPECT_NE(asline(const_cast<zitem*>(it))->typecode, 93);
    zcoord_tag a{}, b{}, next{};
    itemstartpt(it, &a);
    itemendpt(it, &b);
    itemstartpt(it->next != nullptr ? it->next : outline, &next);
    EXPECT_LT(std::hypot(b.x - next.x, b.y - next.y), 0.01);
    if (std::fabs(a.x - 98) < 1e-3f && std::fabs(b.x - 98) < 1e-3f && std::fabs(b.y + 10) < 1e-3f) lower = true;
    if (std::fabs(a.x - 102) < 1e-3f && std::fabs(b.x - 102) < 1e-3f && std::fabs(a.y - 60) < 1e-3f) upper = true;
  }
  EXPECT_TRUE(lower);
  EXPECT_TRUE(upper);
  idelitemlist_impl(&outline);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST_F(MaleBoard, RegionsMeetingAtAStripItemMergeIntoOne) {
  auto loop = [](std::initializer_list<zcoord_tag> pts, int strip) {
    zpathlist* r = newpathnode();
    const std::vector<zcoord_tag> p(pts);
    for (size_t k = 0; k < p.size(); ++k) {
      zlineitem* l = newlineitem(&p[k], &p[(k + 1) % p.size()]);
      l->typecode = static_cast<int16_t>(static_cast<int>(k) == strip ? 93 : 1);
      appenditem(&r->items, l);
    }
    itemlistextent(r->items, &r->extent);
    return r;
  };
  zpathlist* a = loop({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1);
  zpathlist* b = loop({{10, 0}, {20, 0}, {20, 10}, {10, 10}}, 3);
  zpathlist* c = loop({{50, 0}, {60, 0}, {60, 10}, {50, 10}}, 1);
  // No strip item of c through the point: nothing changes.
  EXPECT_FALSE(mergeloopsat({10, 10}, a, c));
  EXPECT_EQ(countlist(a->items), 4);
  ASSERT_TRUE(mergeloopsat({10, 10}, a, b));
  EXPECT_EQ(countlist(a->items), 6);
  EXPECT_NEAR(calcchainarea(a->items), 200, 1e-3);
  EXPECT_NEAR(a->extent.xmax, 20, 1e-4);
  for (const zitem* it = a->items; it != nullptr; it = it->next) EXPECT_NE(asline(const_cast<zitem*>(it))->typecode, 93);
  for (zpathlist* r : {a, b, c}) freepathnode(&r);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST_F(MaleBoard, BoardRegionCornersAreRoundedOrCutBetweenItsSides) {
  real("MSTRP.X1", 1);
  real("MSTRP.X2", 1);
  real("MSTRP.Y2", 1);
  real("MSTRP.SUGG", 2);
  real("MSTRP.XD", 400);
  real("MSTRP.YD", 200);
  real("MSTRP.VCRAD", 6);
  real("MSTRP.AUTO.EXT.SIDE", 2);
  real("MSTRP.AUTO.EXT.BACK", 2);
  real("MSTRP.AUTO.EXT.GTYP", 1);
  for (const int kind : {0, 2, 3}) {
    SCOPED_TRACE(kind);
    real("MSTRP.CRAD", kind);
    zupperboardparams board{};
    ASSERT_EQ(getUpperBoardParams(&doc, &board), 1);
    // Waste right of the die reaching beyond the board: construction sides
    // below, right and above.
    const float x0 = board.xmax - 60, y0 = board.ymin + 20;
    zitem* outline = nullptr;
    const zcoord_tag pts[4] = {{x0, y0}, {board.xmax + 10, y0}, {board.xmax + 10, board.ymax + 10}, {x0, board.ymax + 10}};
    for (int k = 0; k < 4; ++k) {
      zlineitem* l = newlineitem(&pts[k], &pts[(k + 1) % 4]);
      l->typecode = k == 3 ? 1 : 14;
      appenditem(&outline, l);
    }
    fitouterregion(&doc, 1, &outline);
    zsize_tag e{};
    itemlistextent(outline, &e);
    EXPECT_NEAR(e.xmax, board.xmax - 2, 1e-3);
    EXPECT_NEAR(e.ymax, board.ymax - 2, 1e-3);
    // Corners of the size less the mean edge offset: two of them, one at
    // each end of the moved side.
    int arcs = 0, items = 0;
    for (const zitem* it = outline; it != nullptr; it = it->next, ++items) {
      const zgeomline& g = asline(const_cast<zitem*>(it))->geom;
      if (g.radius > 0.0f) {
        ++arcs;
        EXPECT_NEAR(g.radius, 4, 1e-3);
      }
      zcoord_tag end{}, next{};
      itemendpt(it, &end);
      itemstartpt(it->next != nullptr ? it->next : outline, &next);
      EXPECT_LT(std::hypot(end.x - next.x, end.y - next.y), 0.01);
    }
    const float w = board.xmax - 2 - x0, h = board.ymax - 2 - y0;
    const float area = std::fabs(calcchainarea(outline));
    if (kind == 0) {
      EXPECT_EQ(items, 4);
      EXPECT_NEAR(area, w * h, 0.1);
    } else {
      EXPECT_EQ(items, 6);
      EXPECT_EQ(arcs, kind == 2 ? 2 : 0);
      const float cut = kind == 2 ? 2 * (16 - 4 * static_cast<float>(M_PI)) : 2 * 8;
      EXPECT_NEAR(area, w * h - cut, 0.1);
    }
    idelitemlist_impl(&outline);
  }
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST_F(MaleBoard, OuterRegionFollowsTheDieFromItsFirstProfilePoint) {
  // A die 250 by 50 with a strip item off each side.
  zitemtree* l1 = make(":L1");
  box(l1, 0, 0, 250, 50);
  additemnode(&doc, line(lastitemnum(l1) + 1, -20, 20, 0, 20, 93), l1, nullptr);
  additemnode(&doc, line(lastitemnum(l1) + 1, 250, 25, 290, 25, 93), l1, nullptr);
  // The region above it: its run along the die from the left profile point
  // makes a detour 10 high over the top; construction sides beyond.
  auto region = [](bool detour) {
    std::vector<std::pair<zcoord_tag, int>> pts = {{{0, 20}, 1}, {{0, 50}, 1}};
    if (detour) {
      for (const zcoord_tag p : {zcoord_tag{100, 50}, zcoord_tag{100, 60}, zcoord_tag{150, 60}, zcoord_tag{150, 50}})
        pts.push_back({p, 1});
    }
    pts.push_back({{250, 50}, 1});
    pts.push_back({{250, 25}, 14});
    pts.push_back({{300, 25}, 14});
    pts.push_back({{300, 100}, 14});
    pts.push_back({{-50, 100}, 14});
    pts.push_back({{-50, 20}, 14});
    zitem* out = nullptr;
    for (size_t k = 0; k < pts.size(); ++k) {
      zlineitem* l = newlineitem(&pts[k].first, &pts[(k + 1) % pts.size()].first);
      l->typecode = static_cast<int16_t>(pts[k].second);
      appenditem(&out, l);
    }
    return out;
  };
  zitem* outline = region(true);
  const float before = listlength(outline);
  EXPECT_TRUE(extendalongdie(&doc, &outline));
  EXPECT_NEAR(listlength(outline), before - 20, 0.01);
  zsize_tag e{};
  itemlistextent(outline, &e);
  EXPECT_NEAR(e.ymax, 100, 1e-3);
  for (const zitem* it = outline; it != nullptr; it = it->next) {
    zcoord_tag a{}, b{}, next{};
    itemstartpt(it, &a);
    itemendpt(it, &b);
    EXPECT_FALSE(std::fabs(a.y - 60) < 1e-3f && std::fabs(b.y - 60) < 1e-3f) << "the detour is gone";
    itemstartpt(it->next != nullptr ? it->next : outline, &next);
    EXPECT_LT(std::hypot(b.x - next.x, b.y - next.y), 0.01);
  }
  EXPECT_NEAR(std::fabs(calcchainarea(outline)), 350 * 80 - 250 * 30 - 50 * 5, 0.5);
  idelitemlist_impl(&outline);
  // Already along the die, or not through a profile point: unchanged.
  outline = region(false);
  const float straight = listlength(outline);
  EXPECT_FALSE(extendalongdie(&doc, &outline));
  EXPECT_NEAR(listlength(outline), straight, 1e-3);
  idelitemlist_impl(&outline);
  zitem* away = makerectitems(400, 0, 500, 100, 1);
  EXPECT_FALSE(extendalongdie(&doc, &away));
  EXPECT_EQ(countlist(away), 4);
  idelitemlist_impl(&away);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST_F(MaleBoard, LongRulesAreAlsoCutWhereTheirStretchRepeatsAlongTheDie) {
  // Three one-ups in a row along the female die outline.
  zitemtree* die = make(":FSTRIP:STRIPOUT:DIE");
  for (int k = 0; k < 3; ++k) box(die, 100.0f * k, 0, 100.0f * k + 100, 50, 175);
  auto lengths = [](std::vector<zitem*>& chains) {
    std::vector<float> out;
    for (zitem*& c : chains) {
      out.push_back(std::round(listlength(c) * 100) / 100);
      idelitemlist_impl(&c);
    }
    return out;
  };
  // Cut once at the middle; the stretch about it repeats on the other two
  // one-ups, whose images cut the rule too.
  std::vector<zitem*> chains{newlinexy(10, -5, 290, -5)};
  splitlongrules(&doc, 10, 150, &chains);
  EXPECT_EQ(lengths(chains), (std::vector<float>{40, 100, 100, 40}));
  // Without the document only the even cut.
  chains = {newlinexy(10, -5, 290, -5)};
  splitlongrules(10, 150, &chains);
  EXPECT_EQ(lengths(chains), (std::vector<float>{140, 140}));
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

namespace {

// A rule pin by a small outward arc of the waste stands at the arc's
// middle, whether the click lies nearest the arc or nearest the straight
// side running into it, rather than at the corner where they meet.
TEST(RulePin, StandsAtTheMiddleOfANearArc) {
  auto seg = [](float x0, float y0, float x1, float y1) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = 1;
    return static_cast<zitem*>(l);
  };
  zitem* region = nullptr;
  appenditem(&region, seg(0, 0, 19, 0));
  zlineitem* arc = newlinexy(19, 0, 21, 0);
  arc->typecode = 1;
  arc->geom.centrex = 20;
  arc->geom.centrey = 0;
  arc->geom.radius = 1;
  arc->geom.sweep = 3.14159265f;
  calcgeomlength(&arc->geom);
  appenditem(&region, arc);
  appenditem(&region, seg(21, 0, 40, 0));
  appenditem(&region, seg(40, 0, 40, 40));
  appenditem(&region, seg(40, 40, 0, 40));
  appenditem(&region, seg(0, 40, 0, 0));
  zpinparams params{};
  params.mode = 2;
  params.rulepinarm = 2;
  params.rulepinshape = 0;
  const zcoord_tag clicks[] = {{18.5f, 1.5f}, {20, -0.5f}};
  for (const zcoord_tag& click : clicks) {
    SCOPED_TRACE(testing::Message() << click.x << "," << click.y);
    ztransform_tag t{};
    zitem* items = nullptr;
    ASSERT_EQ(makerulepin(click, region, nullptr, false, &params, &t, &items), 1);
    EXPECT_NEAR(t.tx, 20, 1e-3);
    EXPECT_NEAR(t.ty, -1, 1e-3);
    // Turned into the waste, square to the side.
    zcoord_tag tip{};
    transpoint(0, 1, &t, &tip);
    EXPECT_NEAR(tip.x - t.tx, 0, 1e-3);
    EXPECT_NEAR(tip.y - t.ty, 1, 1e-3);
    idelitemlist_impl(&items);
  }
  idelitemlist_impl(&region);
}

}  // namespace

namespace {

// A gutter region 100 wide above the female edge (y = 0): its bottom runs
// along the edge, its other three sides are construction lines.
zitem* gutterregion(float stub, float gap = 0.0f) {
  zitem* r = nullptr;
  auto add = [&](float x0, float y0, float x1, float y1, int16_t rule) {
    zitem* l = newlinexy(x0, y0, x1, y1);
    asline(l)->typecode = rule;
    appenditem(&r, l);
  };
  add(0, 1, 100, 1, 93);
  if (stub > 0.0f) add(100, 1, 100 + stub, 1, 93);
  add(100 + stub + gap, 1, 100 + stub + gap, 40, 14);
  add(100 + stub + gap, 40, 0, 40, 14);
  add(0, 40, 0, 1, 14);
  return r;
}

}  // namespace

TEST_F(MaleBoard, EdgeBlocksAreTackedAndSlottedAlongTheDie) {
  additemnode(&doc, line(100, -50, 0, 150, 0, 175), sec(":FSTRIP:STRIPOUT:DIE:FIXED"), nullptr);
  real("MSTRP.AUTO.BPIN.DIST", 20);
  real("MSTRP.AUTO.BPIN.PNUM", 1);
  real("MSTRP.AUTO.BPIN.PIN1.SIZE", 4);
  real("MSTRP.AUTO.BPIN.PIN1.CLRN", 6);
  real("MSTRP.SLOTW", 1);
  real("MSTRP.GLOFF", 2);
  real("MSTRP.AUTO.EXT.WIDTH", 3);
  real("TACK.STRIP.EXTR.TYPE", 1);
  real("TACK.STRIP.EXTR.TWID", 1);
  real("TACK.STRIP.EXTR.TKDIS", 30);
  real("TACK.STRIP.INTR.TYPE", 1);
  real("TACK.STRIP.INTR.TWID", 1);
  real("TACK.STRIP.INTR.TKDIS", 30);
  // The bottom of the block and the tacks on its bottom and on the rest.
  struct made {
    float bottom;
    int bottomtacks;
    int othertacks;
    float top;
  };
  auto build = [&](int style, float stub, float gap) {
    real("MSTRP.AUTO.EXT.GTYP", static_cast<float>(style));
    zitem* region = gutterregion(stub, gap);
    int status = makeedgetooling(&doc, nullptr, 5, region);
    idelitemlist_impl(&region);
    EXPECT_EQ(status, 1);
    const std::vector<std::string> blocks = names(sec(":MSTRIP:STRIPOUT:GUL"));
    made m{1e9f, 0, 0, -1e9f};
    if (blocks.empty()) return m;
    zitem* l = lines(sec((":MSTRIP:STRIPOUT:GUL:" + blocks.back()).c_str()));
    zsize_tag e{};
    itemlistextent(l, &e);
    m.bottom = e.ymin;
    m.top = e.ymax;
    for (zitem* it = l; it != nullptr; it = it->next) {
      zbridgedata rec{};
      igetbridgedata_impl(it, &rec);
      const zgeomline& g = asline(it)->geom;
      (std::fabs(g.starty - e.ymin) < 0.01f && std::fabs(g.endy - e.ymin) < 0.01f ? m.bottomtacks : m.othertacks) +=
          rec.count;
    }
    idelitemlist_impl(&l);
    deleteitembynum(sec(":MSTRIP:STRIPOUT"), sec(":MSTRIP:STRIPOUT:GUL")->firstnum);
    make(":MSTRIP:STRIPOUT:GUL");
    return m;
  };
  // Plain: the block keeps the gutter offset from the die; only its
  // construction sides take the exterior tacks.
  const made plain = build(1, 0.0f, 0.0f);
  EXPECT_NEAR(plain.bottom, 3, 0.05);
  EXPECT_EQ(plain.bottomtacks, 0);
  EXPECT_GT(plain.othertacks, 0);
  // Slotted: the edge width more is cut away along the die, and the face
  // to the slot is tacked as an interior edge.
  const made slotted = build(2, 0.0f, 0.0f);
  EXPECT_NEAR(slotted.bottom, 6, 0.05);
  EXPECT_GT(slotted.bottomtacks, 0);
  EXPECT_GT(slotted.othertacks, 0);
  // A stub at the end of the die side that leaves a gap before the
  // construction side: the offset fails with it and is made without it.
  const made stubbed = build(1, 2.0f, 0.5f);
  EXPECT_NEAR(stubbed.bottom, 3, 0.05);
  // Only the die side is set in: the construction sides stay where the
  // region has them, and where they reach past the sheet the block stops at
  // it.
  EXPECT_NEAR(plain.top, 40, 0.05);
  box(make(":SHEET"), -20, -20, 120, 30, 14);
  const made onsheet = build(1, 0.0f, 0.0f);
  EXPECT_NEAR(onsheet.top, 30, 0.05);
  EXPECT_NEAR(onsheet.bottom, 3, 0.05);
}

// A closed rule path whose small loop takes in its start is cut short there
// too: the loop is found past the chain's end.
TEST(RulePathClearance, ALoopOverTheStartOfAClosedPathIsCut) {
  const float pts[7][2] = {{3, -3}, {3, 0}, {100, 0}, {100, 100}, {0, 100}, {0, -3}, {3, -3}};
  zitem* chain = nullptr;
  for (int k = 0; k < 6; ++k) appenditem(&chain, newlinexy(pts[k][0], pts[k][1], pts[k + 1][0], pts[k + 1][1]));
  clearrulepath(nullptr, nullptr, {}, 0.0f, 1000.0f, 5.0f, &chain);
  EXPECT_EQ(countlist(chain), 4);
  zsize_tag e{};
  itemlistextent(chain, &e);
  EXPECT_NEAR(e.xmin, 0, 0.01);
  EXPECT_NEAR(e.ymin, 0, 0.01);
  EXPECT_NEAR(listlength(chain), 400, 0.05);
  idelitemlist_impl(&chain);
}

// A worksheet kind whose worksheet stretches is rebuilt at the length it is
// laid at, and brings its rule types; one that does not is stretched.
TEST_F(MaleBoard, StretchingWorksheetKindsAreRebuiltAtTheirLength) {
  const std::string dir = ::testing::TempDir() + "malekinds_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  zruledesignvars vars;
  // The worksheet has a rule type of its own (code 41, "Side").
  vars.records = {"STDV.", "STDV.M1.", "STDV.M1.V1.", "TYPES.", "TYPES.TP1."};
  vars.reals = {{"STDV.NMEN", 1},       {"STDV.M1.NVAR", 1},     {"STDV.M1.V1.TYPE", 0}, {"L", 50},
                {"TYPES.NTYPE", 1},     {"TYPES.TP1.TCODE", 41}, {"TYPES.TP1.GENTP", 13}, {"TYPES.TP1.WIDTH", 2}};
  vars.texts = {{"STDV.M1.EXE$", "RULEMENU"}, {"STDV.M1.V1.VAR$", "L"}, {"TYPES.TP1.NAME$", "Side"}};
  const auto log = [](const std::string& w) {
    const std::string h = w + "/200+1";
    return std::vector<std::string>{"FROM 0,0 TO " + w + ",0 TYPE 190", "FROM " + w + ",0 TO " + w + "," + h + " TYPE 190",
                                    "FROM " + w + "," + h + " TO 0," + h + " TYPE 190", "FROM 0," + h + " TO 0,0 TYPE 190",
                                    "FROM 0,0.5 TO " + w + ",0.5 TYPE 186", "FROM 0,0.2 TO 5,0.2 TYPE 41"};
  };
  const std::string stretching = dir + "/KINDL.QRD";
  writeruledesign(stretching, log("L"), vars);
  real("MSTRP.AUTO.RULE.OFF", 0.5f);
  real("MSTRP.AUTO.RULE.MIN", 10);
  real("MSTRP.AUTO.RULE.MINL", 5);
  real("MSTRP.AUTO.RULE.POI", 2);
  real("MSTRP.AUTO.RULE.SPC", 3);
  real("MSTRP.AUTO.RULE.NUM", 1);
  text("MSTRP.AUTO.RULE.R1.NAME$", stretching);
  real("MSTRP.AUTO.RULE.R1.MINL", 20);
  real("MSTRP.AUTO.RULE.R1.VARL", 1);
  zrulekind* kinds = nullptr;
  const int count = readrulekinds(&doc, &kinds);
  ASSERT_EQ(count, 1);
  EXPECT_NE(kinds[0].document, nullptr);
  zruleparams params{};
  ASSERT_EQ(readruleparams(&doc, false, false, nullptr, &params), 1);
  zitem* piece = rect(0, 0, 100, 2, 1);
  int placed = 0;
  EXPECT_EQ(autorulesinregion(&doc, nullptr, false, &params, count, kinds, piece, &placed), 1);
  // The channel's one element: its clearance is as high as the worksheet
  // makes it at the rule's length, not the 1.1 of its least length.
  std::vector<zitemtree*> made;
  foreachsectionentry(sec(":MSTRIP:STRIPIN"), [&](zitemtree* s) {
    if (s->header != nullptr) made.push_back(s);
  });
  ASSERT_EQ(made.size(), 1u);
  zitem* items = lines(made[0]);
  zitem* rule = extractitemsbyrule(186, &items);
  zitem* outline = extractitemsbyrule(190, &items);
  zsize_tag r{}, e{};
  itemlistextent(rule, &r);
  itemlistextent(outline, &e);
  EXPECT_GT(r.xmax - r.xmin, 90);
  EXPECT_NEAR(e.ymax - e.ymin, (r.xmax - r.xmin) / 200 + 1, 0.01);
  // The worksheet's own rule type came with the element.
  int side = 0;
  for (int n = 1; n <= static_cast<int>(get("TYPES.NTYPE")); ++n) {
    char name[260] = "";
    gettextvarbyname(&doc, ("TYPES.TP" + std::to_string(n) + ".NAME$").c_str(), name, 259);
    if (std::string(name) == "Side") side = static_cast<int>(get("TYPES.TP" + std::to_string(n) + ".TCODE"));
  }
  EXPECT_GT(side, 0);
  int marked = 0;
  for (zitem* it = items; it != nullptr; it = it->next) marked += asline(it)->typecode == side;
  EXPECT_EQ(marked, 1);
  idelitemlist_impl(&rule);
  idelitemlist_impl(&outline);
  idelitemlist_impl(&items);
  idelitemlist_impl(&piece);
  freeruleparams(&params);
  freerulekinds(kinds, count);
  std::filesystem::remove_all(dir);
  clearmsg();
}
