// Separators on rubber pieces: counts, positions, switches and selections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/model/itemlist.h"
#include "core/style/ruletypes.h"
#include "mfg/rubber/rubberseparators.h"
#include "rubberfixture.h"

namespace {

class RubberSeparators : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    real("RUBP.USESEP", 1);
    real("RUBP.DSTSEP", 20);
    real("RUBP.SEPIST", 5);
    real("RUBP.SEPWD", 1);
    real("RUBP.SEPTYP", 1);
    real("RUBP.NSELS", 1);
    real("RUBP.RS1.ROFF", 3);
    real("RUBP.RS1.WIDTH", 5);
    real("RUBT.NTYPES", 1);
    real("RUBT.R1.PROFIL", 0);
  }
  void TearDown() override {
    freeitemgroups(groups);
    groups = nullptr;
    RubberTest::TearDown();
  }
  // A piece whose listed items are chained; selection 0, type 0.
  zitemgroup* piece(zitem* items, int selection = 0) {
    zitemgroup* g = allocitemgroup();
    g->next = nullptr;
    g->items = items;
    g->uservals[0] = 0;
    g->selIndex = static_cast<int16_t>(selection);
    appenditemgroup(g, &groups);
    return g;
  }
  // A w x h box, the bottom edge of the rule type, the others plain.
  static zitem* strip(float w, float h, int bottom = 220, int others = 2) {
    zitem* list = nullptr;
    appenditem(&list, line(0, 0, 0, w, 0, static_cast<int16_t>(bottom)));
    appenditem(&list, line(0, w, 0, w, h, static_cast<int16_t>(others)));
    appenditem(&list, line(0, w, h, 0, h, static_cast<int16_t>(others)));
    appenditem(&list, line(0, 0, h, 0, 0, static_cast<int16_t>(others)));
    return list;
  }
  void place(int mode = 0) {
    zRubberParams params;
    zRubberTypeSelect* sels = nullptr;
    zRubberType* types = nullptr;
    int ns = 0, nt = 0;
    readrubberparams(&doc, &params, &sels, &ns, &types, &nt);
    placerubberseparators(&doc, &params, nullptr, sels, ns, types, nt, false, mode, groups);
    std::free(sels);
    std::free(types);
  }
  static std::vector<float> positions(const zitem* it) {
    zbridgedata rec{};
    igetbridgedata_impl(it, &rec);
    return std::vector<float>(rec.centres, rec.centres + rec.count);
  }
  static int total(const zitemgroup* g) {
    int n = 0;
    for (const zitem* it = g->items; it != nullptr; it = it->next) n += static_cast<int>(positions(it).size());
    return n;
  }
  zitemgroup* groups = nullptr;
  // An L-shaped strip 5 wide: its outer edges are rubber edges meeting at a
  // sharp corner at the origin, the inner edges meet at (5, 5); a chamfer
  // marked "g" may cut the inner corner.
  static zitem* lstrip(bool chamfer) {
    zitem* list = nullptr;
    const float c = chamfer ? 1.0f : 0.0f;
    appenditem(&list, line(0, 0, 0, 50, 0, 220));
    appenditem(&list, line(0, 50, 0, 50, 5, 2));
    appenditem(&list, line(0, 50, 5, 5 + c, 5, 221));
    if (chamfer) {
      zitem* g = line(0, 6, 5, 5, 6, 221);
      asline(g)->bridgeset = 'g';
      appenditem(&list, g);
    }
    appenditem(&list, line(0, 5, 5 + c, 5, 50, 221));
    appenditem(&list, line(0, 5, 50, 0, 50, 2));
    appenditem(&list, line(0, 0, 50, 0, 0, 220));
    return list;
  }
};

TEST_F(RubberSeparators, StraightEdgeGetsEvenlySpacedSeparatorsWithStyleWidthAndDepth) {
  zitemgroup* g = piece(strip(100, 20));
  place();
  const std::vector<float> p = positions(g->items);
  const std::vector<float> want{5, 23, 41, 59, 77, 95};
  ASSERT_EQ(p.size(), want.size());
  for (size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(p[k], want[k], 0.01) << k;
  zbridgedata rec{};
  igetbridgedata_impl(g->items, &rec);
  EXPECT_EQ(rec.kind, 3);
  EXPECT_EQ(rec.style, 31);
  EXPECT_FLOAT_EQ(rec.width, 1);
  EXPECT_FLOAT_EQ(rec.nickwidth, 3);
  EXPECT_EQ(total(g), 6);  // the plain sides get none
}

// A thick rule of the die running 2 along a rubber edge cuts the
// separators' depth back to its steel; a rule of another class, one that
// does not run parallel, or one in a tooling section leaves the depth alone.
TEST_F(RubberSeparators, DepthStopsAtAParallelThickRuleOfTheDie) {
  struct row {
    int16_t rule;
    int16_t sectionclass;
    float y1;  // the rule's far end height: -2 parallel, else leaning
    float depth;
  };
  const float thick = 2 * 0.3556f;
  for (const row& r : {row{5, 0, -2, 2 - thick / 2}, row{255, 0, -2, 2 - 0.5334f / 2}, row{1, 0, -2, 3},
                       row{5, 950, -2, 3}, row{5, 0, -7, 3}}) {
    zitemtree* die = addsection(doc.rootsection, "DIE", 4000);
    zitemtree* into = r.sectionclass != 0 ? addsection(die, "T", 4100, r.sectionclass) : die;
    zitem* rule = line(4110, -10, -2, 110, r.y1, r.rule);
    asline(rule)->pointage = r.rule == 255 ? 255 : 2;
    additemnode(&doc, rule, into, nullptr);
    zitemgroup* g = piece(strip(100, 20));
    place();
    zbridgedata rec{};
    igetbridgedata_impl(g->items, &rec);
    EXPECT_NEAR(rec.nickwidth, r.depth, 1e-4) << r.rule << " " << r.sectionclass << " " << r.y1;
    freeitemgroups(groups);
    groups = nullptr;
    unlinktreenode(die);
    ideletetree_impl(&die);
  }
}

// A special rule's steel is its rule type's own slot width when the type
// burns it (burn type 1) and that width exceeds the tolerance; a width of
// just the tolerance is no steel; otherwise its point size counts.
TEST_F(RubberSeparators, SpecialRuleSteelIsItsOwnBurntWidth) {
  struct row {
    int16_t burn;
    int32_t kind;
    float slot;
    float depth;
  };
  const float points = 2 * 0.3556f;
  for (const row& r : {row{1, RKIND_PLAIN, 1.0f, 2 - 0.5f}, row{0, RKIND_PLAIN, 1.0f, 2 - points / 2},
                       row{1, RKIND_PLAIN, 0.005f, 3}}) {
    zruletype special{};
    special.code = 45;
    special.gentype = 5;  // a thick cut family: class 10
    special.kind = r.kind;
    special.burntype = r.burn;
    special.slotwidth = r.slot;
    zruletype* saved = doc.ruletypes;
    doc.ruletypes = &special;
    zitemtree* die = addsection(doc.rootsection, "DIE", 4000);
    zitem* rule = line(4110, -10, -2, 110, -2, 45);
    asline(rule)->pointage = 2;
    additemnode(&doc, rule, die, nullptr);
    zitem* thick = collectthickrules(&doc, false);
    EXPECT_EQ(thick != nullptr, r.depth != 3) << r.burn << " " << r.kind << " " << r.slot;
    idelitemlist_impl(&thick);
    zitemgroup* g = piece(strip(100, 20));
    place();
    zbridgedata rec{};
    igetbridgedata_impl(g->items, &rec);
    EXPECT_NEAR(rec.nickwidth, r.depth, 1e-4) << r.burn << " " << r.kind << " " << r.slot;
    freeitemgroups(groups);
    groups = nullptr;
    unlinktreenode(die);
    ideletetree_impl(&die);
    doc.ruletypes = saved;
  }
}

TEST_F(RubberSeparators, ClockwiseOutlineIsTurnedAndPlainRulesBecomeRubberEdges) {
  zitem* list = strip(100, 20, 1, 1);
  reverseitemlist(&list);
  zitemgroup* g = piece(list);
  place();
  for (const zitem* it = g->items; it != nullptr; it = it->next) EXPECT_EQ(laserpath::codeof(it), 220);
  // Counter-clockwise again: the first item runs along the bottom to the right.
  EXPECT_GT(total(g), 0);
}

TEST_F(RubberSeparators, NoSeparatorsWhenSwitchedOffOrNotWanted) {
  struct Case {
    const char* what;
    float usesep, sltsep, slot, profile;
    float edge;
  };
  const Case cases[] = {
      {"separators off", 0, 1, 0, 0, 100},
      {"slotted selection without slot separators", 1, 0, 1, 0, 100},
      {"profile 2", 1, 1, 0, 2, 100},
      {"edge under 1.25 w", 1, 1, 0, 0, 1.2f},
  };
  for (const Case& c : cases) {
    real("RUBP.USESEP", c.usesep);
    real("RUBP.SLTSEP", c.sltsep);
    real("RUBP.RS1.USESLT", c.slot);
    real("RUBT.R1.PROFIL", c.profile);
    freeitemgroups(groups);
    groups = nullptr;
    zitemgroup* g = piece(strip(c.edge, 20, 220, c.usesep == 0 ? 1 : 2));
    place();
    EXPECT_EQ(total(g), 0) << c.what;
    if (c.usesep == 0) {  // nothing is retyped either
      EXPECT_EQ(laserpath::codeof(g->items->next), 1) << c.what;
    }
  }
}

TEST_F(RubberSeparators, UnselectedPieceGetsNone) {
  zitemgroup* g = piece(strip(100, 20), -1);
  place();
  EXPECT_EQ(total(g), 0);
}

// A short edge wants two separators, a wide piece three: three fit on a
// 45-long edge and stay only when the piece is wide. An auxiliary cut
// standing off the piece makes it wide, though its loops leave it out.
TEST_F(RubberSeparators, AuxiliaryCutsCountWhenAPieceIsTestedForWidth) {
  for (bool cut : {false, true}) {
    freeitemgroups(groups);
    groups = nullptr;
    zitem* list = strip(45, 5);
    if (cut) appenditem(&list, line(0, 10, -10, 12, -10, 99));
    zitemgroup* g = piece(list);
    place();
    EXPECT_EQ(total(g), cut ? 3 : 2) << cut;
    for (const zitem* it = g->items; it != nullptr; it = it->next) EXPECT_NE(laserpath::codeof(it), 99);
  }
}

TEST_F(RubberSeparators, FullCircleGetsAtLeastThree) {
  for (float diameter : {6.0f, 20.0f, 60.0f}) {
    freeitemgroups(groups);
    groups = nullptr;
    const zcoord_tag c{0, 0};
    zitemgroup* g = piece(newcircle(&c, diameter, 220));
    place();
    EXPECT_GE(total(g), 3) << diameter;
  }
}

TEST_F(RubberSeparators, OpenOutsComeBackAtTheEndInModeOneEvenWhenSwitchedOff) {
  real("RUBP.USESEP", 0);
  zitem* list = strip(100, 20);
  appenditem(&list, line(0, 50, 0, 50, 10, 221));  // an open-out cut and its return
  appenditem(&list, line(0, 50, 10, 50, 0, 221));
  // Move the open-out pair to the front so that its place changes.
  zitem* first = list;
  zitem* open = first->next->next->next->next;
  first->next->next->next->next = nullptr;
  open->next->next = first;
  zitemgroup* g = piece(open);
  place(1);
  std::vector<int> codes;
  for (const zitem* it = g->items; it != nullptr; it = it->next) codes.push_back(laserpath::codeof(it));
  EXPECT_EQ(codes, (std::vector<int>{220, 2, 2, 2, 221, 221}));
}

TEST_F(RubberSeparators, VeryLongEdgeNeverOverrunsItsTables) {
  real("RUBP.DSTSEP", 2);
  real("RUBP.SEPIST", 1);
  real("RUBP.SEPWD", 0.2f);
  zitemgroup* g = piece(strip(20000, 20));
  place();
  const int n = total(g);
  EXPECT_GT(n, 0);
  EXPECT_LE(n, kMaxBridges);
}

TEST(RubberSeparatorThinning, RemovesTheMostCrowdedPositionFirst) {
  struct Case {
    std::vector<float> in;
    float spacing;
    bool closed;
    int target;
    std::vector<float> out;
  };
  const Case cases[] = {
      {{0, 1, 10, 20, 30}, 0, false, 4, {0, 10, 20, 30}},
      {{0, 10, 11, 20, 30}, 0, false, 3, {0, 20, 30}},
      {{0, 10, 20, 30}, 0, false, 4, {0, 10, 20, 30}},
      {{5}, 0, true, 0, {5}},  // a closed edge keeps its last one
      {{0, 10, 20, 30}, 8, false, 0, {0, 10, 20, 30}},  // nothing closer than spacing / 2
  };
  for (const Case& c : cases) {
    std::vector<float> p = c.in;
    const int n = thinseparatorpositions(p.data(), static_cast<int>(p.size()), c.spacing, 0, false, 30, 0, c.closed,
                                         nullptr, c.target);
    p.resize(static_cast<size_t>(n));
    EXPECT_EQ(p, c.out);
  }
}

TEST(RubberSeparatorThinning, StraightRunsAndJointsOfTheChain) {
  // Two straight items meeting at 30, 60 long in all.
  zitem* chain = nullptr;
  appenditem(&chain, newlinexy(0, 0, 30, 0));
  appenditem(&chain, newlinexy(30, 0, 30, 30));
  EXPECT_TRUE(isstraightspan(chain, 60, 5, 25));
  EXPECT_FALSE(isstraightspan(chain, 60, 25, 35));
  EXPECT_FALSE(isstraightspan(chain, 60, -1, 5));
  EXPECT_FALSE(isstraightspan(chain, 60, 50, 61));
  EXPECT_TRUE(isstraightspan(chain, 60, 29.999f, 30.002f));
  struct Case {
    const char* what;
    std::vector<float> in;
    float spacing, span;
    bool check;
    int target;
    std::vector<float> out;
  };
  const Case cases[] = {
      // 10 stands 7 clear of both neighbours on one straight item: it goes;
      // 18 and 40 have the joint between their neighbours and stay.
      {"straight run", {2, 10, 18, 40, 50}, 8, 20, false, 0, {2, 18, 40, 50}},
      {"span limit too short", {2, 10, 18, 40, 50}, 8, 8, false, 0, {2, 10, 18, 40, 50}},
      // 29 lies 1 before the joint: held there, the next most crowded goes.
      {"near the joint", {10, 29, 50}, 0, 0, true, 2, {29, 50}},
      {"joint not checked", {10, 29, 50}, 0, 0, false, 2, {10, 50}},
  };
  for (const Case& c : cases) {
    std::vector<float> p = c.in;
    const int n = thinseparatorpositions(p.data(), static_cast<int>(p.size()), c.spacing, c.span, c.check, 60, 1,
                                         false, chain, c.target);
    p.resize(static_cast<size_t>(n));
    EXPECT_EQ(p, c.out) << c.what;
  }
  idelitemlist_impl(&chain);
}

TEST_F(RubberSeparators, SelectionOfATypeIsTheLastMatchingOne) {
  text("RUBP.RS1.TYPE$", "foam");
  text("RUBP.RS2.TYPE$", "lib\\foam@");
  text("RUBP.RS3.TYPE$", "cork");
  EXPECT_EQ(findrubberselection(&doc, "foam"), 2);
  EXPECT_EQ(findrubberselection(&doc, "x\\cork"), 3);
  EXPECT_EQ(findrubberselection(&doc, "Foam"), -1);
  EXPECT_EQ(rubberselectionindex(&doc, "felt"), 0);
  char a[] = "dir\\sub\\name@";
  basetypename(a);
  EXPECT_STREQ(a, "name");
}

// The merge and join readers take a type's width and slot flag from the
// selection that names it exactly: a library path or a trailing at-sign
// belongs to another selection.
TEST_F(RubberSeparators, SelectionByTypeNameMatchesExactly) {
  text("RUBP.RS1.TYPE$", "foam");
  text("RUBP.RS2.TYPE$", "lib\\foam@");
  text("RUBP.RS3.TYPE$", "cork");
  text("RUBP.RS4.TYPE$", "foam@");
  EXPECT_EQ(findselectionbytype(&doc, "foam"), 1);
  EXPECT_EQ(findselectionbytype(&doc, "foam@"), 4);
  EXPECT_EQ(findselectionbytype(&doc, "lib\\foam@"), 2);
  EXPECT_EQ(findselectionbytype(&doc, "Cork"), 0);
  EXPECT_EQ(findselectionbytype(&doc, "felt"), 0);
}

int countitems(const zitem* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

TEST_F(RubberSeparators, CornerOpenOutRunsFromTheInnerCornerTowardsTheOuterOne) {
  for (bool chamfer : {false, true}) {
    SCOPED_TRACE(chamfer ? "chamfered" : "sharp");
    zitemgroup* g = piece(lstrip(chamfer));
    zRubberParams params{};
    params.cornerOpenOutGap = 1;
    zRubberTypeSelect sel{};
    sel.stripWidth = 5;
    zRubberType type{};
    // Mode 0 only counts.
    EXPECT_EQ(addcorneropenouts(&doc, &params, &sel, 1, &type, 1, 0, g), 1);
    EXPECT_EQ(countitems(g->items), chamfer ? 7 : 6);
    EXPECT_EQ(addcorneropenouts(&doc, &params, &sel, 1, &type, 1, 1, g), 1);
    ASSERT_EQ(countitems(g->items), 8);
    // The inner edge now ends at the inner corner and the open-out follows.
    zitem* inner = g->items->next->next;
    EXPECT_NEAR(asline(inner)->geom.endx, 5, 1e-4);
    EXPECT_NEAR(asline(inner)->geom.endy, 5, 1e-4);
    const zgeomline& cut = asline(inner->next)->geom;
    const zgeomline& back = asline(inner->next->next)->geom;
    EXPECT_EQ(laserpath::codeof(inner->next), 221);
    EXPECT_EQ(laserpath::codeof(inner->next->next), 221);
    EXPECT_NEAR(cut.startx, 5, 1e-4);
    EXPECT_NEAR(cut.starty, 5, 1e-4);
    EXPECT_NEAR(cut.length, std::sqrt(50.0f) - 1, 1e-3);
    EXPECT_NEAR(cut.endx, cut.endy, 1e-4);
    EXPECT_FLOAT_EQ(back.startx, cut.endx);
    EXPECT_FLOAT_EQ(back.endx, cut.startx);
    EXPECT_EQ(laserpath::codeof(inner->next->next->next), 221);
    EXPECT_NEAR(asline(inner->next->next->next)->geom.starty, 5, 1e-4);
    freeitemgroups(groups);
    groups = nullptr;
  }
}

TEST_F(RubberSeparators, CornerOpenOutsOnlyWhereTheyFit) {
  struct Case {
    const char* what;
    int profile;
    float width;
    int found;
  };
  // Width 25: the edges are not 2.5 widths long; profile 2 gets none; width
  // 2: the inner corner lies more than three widths away.
  const Case cases[] = {{"profile 2", 2, 5, 0}, {"too wide", 0, 25, 0}, {"too far", 0, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zitemgroup* g = piece(lstrip(false));
    zRubberParams params{};
    zRubberTypeSelect sel{};
    sel.stripWidth = c.width;
    zRubberType type{};
    type.profil = c.profile;
    EXPECT_EQ(addcorneropenouts(&doc, &params, &sel, 1, &type, 1, 1, g), c.found);
    EXPECT_EQ(countitems(g->items), 6);
    freeitemgroups(groups);
    groups = nullptr;
  }
}

TEST_F(RubberSeparators, PlacementCutsCornerOpenOutsWhenAskedInModeZero) {
  real("RUBP.USESEP", 0);
  for (int on : {0, 1}) {
    zitemgroup* g = piece(lstrip(false));
    zRubberParams params;
    zRubberTypeSelect* sels = nullptr;
    zRubberType* types = nullptr;
    int ns = 0, nt = 0;
    readrubberparams(&doc, &params, &sels, &ns, &types, &nt);
    EXPECT_EQ(params.cornerOpenOuts, 0u);  // the variables never switch them on
    params.cornerOpenOuts = static_cast<uint32_t>(on);
    placerubberseparators(&doc, &params, nullptr, sels, ns, types, nt, false, 0, groups);
    EXPECT_EQ(countitems(g->items), on ? 8 : 6);
    std::free(sels);
    std::free(types);
    freeitemgroups(groups);
    groups = nullptr;
  }
}

TEST_F(RubberSeparators, RandomBadOutlinesNeverBreakThePlacement) {
  // Open, self-crossing outlines with zero-length edges, open-out pairs and
  // chamfer marks, placed in both modes with corner open-outs on.
  std::mt19937 rng(20261221u);
  std::uniform_real_distribution<float> coord(-50, 50);
  std::uniform_int_distribution<int> vertices(1, 9), pick(0, 5);
  const int16_t codes[] = {220, 220, 221, 1, 2, 99};
  for (int round = 0; round < 150; ++round) {
    zitem* list = nullptr;
    const int n = vertices(rng);
    float x = coord(rng), y = coord(rng);
    const float x0 = x, y0 = y;
    for (int k = 0; k < n; ++k) {
      const bool repeat = pick(rng) == 0;  // a zero-length edge
      const float nx = repeat ? x : coord(rng), ny = repeat ? y : coord(rng);
      zitem* it = line(0, x, y, nx, ny, codes[pick(rng)]);
      if (pick(rng) == 0) asline(it)->bridgeset = 'g';
      appenditem(&list, it);
      if (pick(rng) == 0) {
        appenditem(&list, line(0, nx, ny, nx + 3, ny + 1, 221));
        appenditem(&list, line(0, nx + 3, ny + 1, nx, ny, 221));
      }
      x = nx;
      y = ny;
    }
    if (pick(rng) < 4) appenditem(&list, line(0, x, y, x0, y0, 220));
    piece(list);
    zRubberParams params;
    zRubberTypeSelect* sels = nullptr;
    zRubberType* types = nullptr;
    int ns = 0, nt = 0;
    readrubberparams(&doc, &params, &sels, &ns, &types, &nt);
    params.cornerOpenOuts = 1;
    params.cornerOpenOutGap = 0.5f;
    placerubberseparators(&doc, &params, nullptr, sels, ns, types, nt, false, round % 2, groups);
    for (const zitem* it = groups->items; it != nullptr; it = it->next) {
      const zgeomline& g = asline(it)->geom;
      ASSERT_TRUE(std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) &&
                  std::isfinite(g.endy))
          << round;
      EXPECT_LE(positions(it).size(), static_cast<size_t>(kMaxBridges)) << round;
    }
    std::free(sels);
    std::free(types);
    freeitemgroups(groups);
    groups = nullptr;
    EXPECT_EQ(gwork->messagecode[0], ' ') << round;
  }
}

}  // namespace

namespace {

// One edited piece's chain: its old separators always go; new ones come only
// when separators are on and its type names a selection.
TEST_F(RubberSeparators, ChainOfAnEditedPieceLosesItsOldSeparators) {
  text("RUBT.R1.NAME$", "foam");
  text("RUBP.RS1.TYPE$", "foam");
  struct tcase {
    float usesep;
    size_t want;  // separators on the bottom edge afterwards
  };
  for (const tcase& c : {tcase{1, 6}, tcase{0, 0}}) {
    real("RUBP.USESEP", c.usesep);
    zitem* chain = strip(100, 20);
    zbridgedata old{};
    old.kind = 3;
    old.count = 1;
    old.width = 2;
    old.widths[0] = 2;
    old.centres[0] = 50;
    setitembridges(&old, chain->next);
    zRubberParams params;
    zRubberTypeSelect* sels = nullptr;
    zRubberType* types = nullptr;
    int ns = 0, nt = 0;
    readrubberparams(&doc, &params, &sels, &ns, &types, &nt);
    replacechainseparators(&doc, &params, sels, ns, types, nt, 0, &chain);
    std::free(sels);
    std::free(types);
    ASSERT_NE(chain, nullptr);
    size_t bottom = 0, others = 0;
    for (const zitem* it = chain; it != nullptr; it = it->next)
      (laserpath::codeof(it) == 220 ? bottom : others) += positions(it).size();
    EXPECT_EQ(bottom, c.want) << c.usesep;
    EXPECT_EQ(others, 0u) << c.usesep;
    idelitemlist_impl(&chain);
  }
}

// An edited piece's chain is cut back to the creases of the die as well as
// to its thick cuts, as the congruent pieces of a set are.
TEST_F(RubberSeparators, EditedChainStopsAtAParallelCrease) {
  text("RUBT.R1.NAME$", "foam");
  text("RUBP.RS1.TYPE$", "foam");
  zitemtree* die = addsection(doc.rootsection, "DIE", 4000);
  zitem* crease = line(4110, -10, -2, 110, -2, 2);
  asline(crease)->pointage = 2;
  additemnode(&doc, crease, die, nullptr);
  zRubberParams params;
  zRubberTypeSelect* sels = nullptr;
  zRubberType* types = nullptr;
  int ns = 0, nt = 0;
  readrubberparams(&doc, &params, &sels, &ns, &types, &nt);
  zitem* chain = strip(100, 20);
  replacechainseparators(&doc, &params, sels, ns, types, nt, 0, &chain);
  std::free(sels);
  std::free(types);
  zbridgedata rec{};
  ASSERT_NE(chain, nullptr);
  igetbridgedata_impl(chain, &rec);
  EXPECT_EQ(rec.count, 6);
  EXPECT_NEAR(rec.nickwidth, 2 - 0.3556f, 1e-4);
  idelitemlist_impl(&chain);
}

}  // namespace
