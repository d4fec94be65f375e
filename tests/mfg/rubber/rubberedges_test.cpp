// Die rules collected as rubber edges with their thickness table, and runs
// of bridged creases joined into one edge.
#include "mfg/rubber/rubberedges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "core/mfg/loops.h"
#include "core/mfg/rubberedits.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/ruletypes.h"
#include "rubberfixture.h"

namespace {

class RubberEdges : public RubberTest {
 protected:
  zitem* rule(float x0, float y0, float x1, float y1, int16_t code, int16_t pointage) {
    zitem* l = line(0, x0, y0, x1, y1, code);
    static_cast<zlineitem*>(l)->pointage = pointage;
    return l;
  }
  static int count(const zitem* list) {
    int n = 0;
    for (; list != nullptr; list = list->next) ++n;
    return n;
  }
  static int code(const zitem* it) { return static_cast<const zitemhdr*>(it)->typecode; }
};

TEST_F(RubberEdges, ThicknessTableAndFlagBytes) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 100);
  int n = 100;
  for (int16_t p : {2, 3, 2, 0}) {
    zitem* l = rule(0, float(n), 10, float(n), 1, p);
    static_cast<zlineitem*>(l)->itemnum = static_cast<uint16_t>(n);
    additemnode(&doc, l, die, nullptr);
    n += 100;
  }
  float table[kMaxRubberThicknesses];
  int entries = 0;
  zitem* edges = getdieedges(&doc, nullptr, table, &entries, nullptr);
  ASSERT_EQ(entries, 2);
  EXPECT_NEAR(table[0], 0.71f, 0.005f);
  EXPECT_NEAR(table[1], 1.07f, 0.005f);
  // The rule without thickness is no edge.
  ASSERT_EQ(count(edges), 3);
  for (zitem* e = edges; e != nullptr; e = e->next) {
    const zlineitem* l = static_cast<const zlineitem*>(e);
    EXPECT_EQ(l->typecode, 0);
    EXPECT_EQ(l->pointage, 0);
    EXPECT_EQ(l->bridgeset, l->geom.starty == 200 ? 1 : 0);
  }
  idelitemlist_impl(&edges);
  EXPECT_TRUE(msgok());
  // Without a document nothing, and without a table no classes.
  EXPECT_EQ(getdieedges(nullptr, nullptr, table, &entries, nullptr), nullptr);
}

TEST_F(RubberEdges, AFullTableAnswersTheNearestEntry) {
  float table[kMaxRubberThicknesses + 1];
  table[kMaxRubberThicknesses] = -99;
  int n = 0;
  for (int k = 0; k < kMaxRubberThicknesses; ++k) EXPECT_EQ(adddistinctvalue(float(k), table, &n), k);
  EXPECT_EQ(adddistinctvalue(3.004f, table, &n), 3);
  EXPECT_EQ(adddistinctvalue(10.4f, table, &n), 10);
  EXPECT_EQ(adddistinctvalue(1000.0f, table, &n), kMaxRubberThicknesses - 1);
  EXPECT_EQ(n, kMaxRubberThicknesses);
  EXPECT_EQ(table[kMaxRubberThicknesses], -99);
}

TEST_F(RubberEdges, BridgedCreaseRunsBecomeOneEdge) {
  // Four creases of 10 with gaps of 5 on y = 0, each gap spanned by a cut.
  auto build = [&](bool spanfirst, bool spansecond) {
    zitem* edges = nullptr;
    for (int k = 0; k < 4; ++k) appenditem(&edges, rule(15.0f * k, 0, 15.0f * k + 10, 0, 6, 0));
    for (int k = 0; k < 3; ++k) {
      if ((k == 0 && !spanfirst) || (k == 1 && !spansecond)) continue;
      appenditem(&edges, rule(15.0f * k + 10, 0, 15.0f * k + 15, 0, 0, 0));
    }
    return edges;
  };
  zitem* edges = build(true, true);
  joinbridgedruns(&edges);
  ASSERT_EQ(count(edges), 5);
  EXPECT_EQ(code(edges), 10);
  EXPECT_FLOAT_EQ(static_cast<zlineitem*>(edges)->geom.length, 55);
  for (zitem* e = edges->next; e != nullptr; e = e->next) EXPECT_EQ(code(e), 22);
  idelitemlist_impl(&edges);
  // The first gap unspanned: no edge, nothing changed.
  edges = build(false, true);
  joinbridgedruns(&edges);
  EXPECT_EQ(count(edges), 6);
  EXPECT_EQ(code(edges), 6);
  idelitemlist_impl(&edges);
  // The second gap unspanned: two edges over two creases each.
  edges = build(true, false);
  joinbridgedruns(&edges);
  ASSERT_GE(count(edges), 2);
  EXPECT_EQ(code(edges), 10);
  EXPECT_EQ(code(edges->next), 10);
  EXPECT_FLOAT_EQ(static_cast<zlineitem*>(edges)->geom.length + static_cast<zlineitem*>(edges->next)->geom.length,
                  50);
  idelitemlist_impl(&edges);
}

TEST_F(RubberEdges, OnlyCutsReachingAGapSpoilItsRun) {
  // Two creases bridged by a cut, with a short cut across the gap's side.
  auto run = [&](float from) {
    zitem* edges = nullptr;
    appenditem(&edges, rule(0, 0, 10, 0, 6, 0));
    appenditem(&edges, rule(15, 0, 25, 0, 6, 0));
    appenditem(&edges, rule(10, 0, 15, 0, 0, 0));
    appenditem(&edges, rule(12, from, 12, 3, 0, 0));
    joinbridgedruns(&edges);
    const int first = code(edges);
    idelitemlist_impl(&edges);
    return first;
  };
  EXPECT_EQ(run(0.5f), 10);  // ends short of the gap line: no say
  EXPECT_EQ(run(-0.5f), 6);  // crosses it with an end close by: spoiled
}

TEST_F(RubberEdges, SmallHelpers) {
  const zsize_tag box{0, 10, 0, 5};
  EXPECT_TRUE(pointinextent({10.004f, 5}, &box));
  EXPECT_FALSE(pointinextent({10.006f, 5}, &box));
  zitem* square = rule(0, 0, 10, 0, 1, 2);
  appenditem(&square, rule(10, 0, 10, 10, 1, 2));
  appenditem(&square, rule(10, 10, 0, 10, 1, 2));
  appenditem(&square, rule(0, 10, 0, 0, 1, 2));
  // A square holds pi / 4 of the circle of its length.
  EXPECT_FALSE(iscircleitem(square));
  setitemsflag(square, 7);
  EXPECT_EQ(static_cast<zlineitem*>(square->next)->bridgeset, 7);
  EXPECT_NEAR(getrulethickness(&doc, square), 0.7112f, 1e-5f);
  static_cast<zlineitem*>(square)->pointage = 255;
  EXPECT_NEAR(getrulethickness(&doc, square), 0.5334f, 1e-6f);
  idelitemlist_impl(&square);
  zitemgroup* groups = nullptr;
  for (int k = 0; k < 3; ++k) {
    zitemgroup* g = allocitemgroup();
    std::memset(g, 0, sizeof *g);
    if (k == 1) g->items = rule(0, 0, 1, 0, 1, 0);
    appenditemgroup(g, &groups);
  }
  dropEmptyGroups(&groups);
  ASSERT_NE(groups, nullptr);
  EXPECT_EQ(groups->next, nullptr);
  freeitemgroups(groups);
}

// The die loop round a click: the rules' own loop, one found beyond the
// rules a ray to the right crosses, or none out in the open.
TEST_F(RubberEdges, DieLoopAroundAPoint) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 100);
  int n = 100;
  auto add = [&](float x0, float y0, float x1, float y1, int16_t code) {
    zitem* l = rule(x0, y0, x1, y1, code, 2);
    static_cast<zlineitem*>(l)->itemnum = static_cast<uint16_t>(n);
    additemnode(&doc, l, die, nullptr);
    n += 10;
  };
  // A 40 x 20 box of cut rules.
  add(0, 0, 40, 0, 1);
  add(40, 0, 40, 20, 1);
  add(40, 20, 0, 20, 1);
  add(0, 20, 0, 0, 1);
  zitem* loop = dieloopat(&doc, nullptr, zcoord_tag{10, 10});
  ASSERT_NE(loop, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(loop)), 800, 0.5f);
  idelitemlist_impl(&loop);
  EXPECT_EQ(dieloopat(&doc, nullptr, zcoord_tag{60, 10}), nullptr);
  EXPECT_EQ(dieloopat(&doc, nullptr, zcoord_tag{10, 50}), nullptr);
  // A crease across the box: it halves the loop, unless the region the
  // loop is looked for in leaves it out.
  add(20, 1, 20, 18, 2);
  zitem* region = nullptr;
  appenditem(&region, rule(0, 0, 15, 0, 1, 2));
  appenditem(&region, rule(15, 0, 15, 20, 1, 2));
  appenditem(&region, rule(15, 20, 0, 20, 1, 2));
  appenditem(&region, rule(0, 20, 0, 0, 1, 2));
  for (const auto& [within, area] : {std::pair{region, 800.0f}, std::pair{static_cast<zitem*>(nullptr), 400.0f}}) {
    loop = dieloopat(&doc, within, zcoord_tag{10, 10});
    ASSERT_NE(loop, nullptr);
    EXPECT_NEAR(std::fabs(calcchainarea(loop)), area, 0.5f);
    idelitemlist_impl(&loop);
  }
  idelitemlist_impl(&region);
  EXPECT_TRUE(msgok());
}

// A crease short of the region's edge is drawn out to meet it, by at most
// the limit; a crease far off stays as it is.
TEST_F(RubberEdges, FoldRulesExtendedToTheRegion) {
  zitem* region = nullptr;
  appenditem(&region, rule(0, 0, 40, 0, 1, 2));
  appenditem(&region, rule(40, 0, 40, 20, 1, 2));
  appenditem(&region, rule(40, 20, 0, 20, 1, 2));
  appenditem(&region, rule(0, 20, 0, 0, 1, 2));
  zitem* edges = nullptr;
  appenditem(&edges, rule(3, 10, 36, 10, 2, 2));   // 3 and 4 short of the sides
  appenditem(&edges, rule(20, 50, 30, 50, 2, 2));  // outside: dropped
  appenditem(&edges, rule(0, 30, 5, 30, 1, 2));    // no fold rule: stays
  mergefoldrules(&doc, region, &edges);
  ASSERT_EQ(count(edges), 2);
  const zgeomline& g = static_cast<const zlineitem*>(edges->next)->geom;
  EXPECT_NEAR(g.startx, 0, 1e-4f);
  EXPECT_NEAR(g.endx, 40, 1e-4f);
  EXPECT_EQ(code(edges), 1);
  idelitemlist_impl(&edges);
  zitem* far = rule(10, 10, 20, 10, 2, 2);
  extendrulestomeet(region, nullptr, far, 7, 7);
  EXPECT_NEAR(static_cast<const zlineitem*>(far)->geom.startx, 10, 1e-4f);
  EXPECT_NEAR(static_cast<const zlineitem*>(far)->geom.endx, 20, 1e-4f);
  zitem* limited = rule(2, 5, 20, 5, 2, 2);
  extendrulestomeet(region, nullptr, limited, 7, 1);
  EXPECT_NEAR(static_cast<const zlineitem*>(limited)->geom.startx, 1, 1e-4f);
  idelitemlist_impl(&far);
  idelitemlist_impl(&limited);
  idelitemlist_impl(&region);
}

}  // namespace

namespace {

// Each die rule is gathered once, whichever of the die's sections the
// document lacks.
class DieRulesOnce : public RubberEdges, public ::testing::WithParamInterface<std::vector<const char*>> {};

TEST_P(DieRulesOnce, EachRuleGatheredOnce) {
  int expected = 0;
  int num = 100;
  for (const char* name : GetParam()) {
    // Built the way a reader files a section: the items as a tree first.
    zitem* chain = nullptr;
    zitem* tail = nullptr;
    for (int k = 0; k < 3; ++k) {
      const float x = static_cast<float>(k), y = static_cast<float>(num);
      appenditemtail(rule(x, y, x + 1, y, 1, 2), &chain, &tail);
      ++expected;
    }
    zitemtree* tree = nullptr;
    treeadditems(&doc, chain, 0, &tree);
    addsectionnode(tree, name, num, doc.rootsection);
    num += 100;
  }
  zitem* found = collectdierules(&doc);
  EXPECT_EQ(count(found), expected);
  idelitemlist_impl(&found);
}

INSTANTIATE_TEST_SUITE_P(Sections, DieRulesOnce,
                         ::testing::Values(std::vector<const char*>{"DIE"}, std::vector<const char*>{"L1"},
                                           std::vector<const char*>{"STRIP"}, std::vector<const char*>{"L1", "DIE"},
                                           std::vector<const char*>{"DIE", "STRIP"},
                                           std::vector<const char*>{"L1", "DIE", "STRIP"}));

}  // namespace

namespace {

TEST_F(RubberEdges, SpecialRulesAreHandedOverTogetherWithTheirOwnRubber) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 100);
  // A plain cut, then two patterned rules ending the die.
  const float ys[] = {0, 20, 20};
  const int16_t codes[] = {1, 19, 19};
  const float xs[][2] = {{0, 10}, {0, 10}, {10, 20}};
  for (int k = 0; k < 3; ++k) {
    zitem* l = rule(xs[k][0], ys[k], xs[k][1], ys[k], codes[k], 2);
    static_cast<zlineitem*>(l)->itemnum = static_cast<uint16_t>(100 * (k + 1));
    additemnode(&doc, l, die, nullptr);
  }
  zRubberParams params{};
  float table[kMaxRubberThicknesses];
  int entries = 0;
  zitemgroup* extras = nullptr;
  zitem* edges = getdieedges(&doc, &params, table, &entries, &extras);
  ASSERT_EQ(count(edges), 3);
  int patterned = 0;
  for (const zitem* e = edges; e != nullptr; e = e->next) patterned += code(e) == 12 ? 1 : 0;
  EXPECT_EQ(patterned, 2);
  // Patterned rules of class 12 get no rubber of their own.
  EXPECT_EQ(extras, nullptr);
  idelitemlist_impl(&edges);
  freeitemgroups(extras);
}

TEST_F(RubberEdges, TheSameSpecialRuleInTwoSectionsMakesTwoChains) {
  // One curved special rule in each of two one-ups: each gets its own
  // rubber, not one band run across from the first to the second.
  zitemtree* die = addsection(doc.rootsection, "DIE", 100);
  for (int k = 0; k < 2; ++k) {
    zitemtree* oneup = addsection(die, k == 0 ? "A" : "B", 100 * (k + 1));
    zitem* l = rule(0, 40.0f * k, 50, 40.0f * k, 5, 2);
    static_cast<zlineitem*>(l)->itemnum = 100;
    additemnode(&doc, l, oneup, nullptr);
  }
  zRubberParams params{};
  float table[kMaxRubberThicknesses];
  int entries = 0;
  zitemgroup* extras = nullptr;
  zitem* edges = getdieedges(&doc, &params, table, &entries, &extras);
  EXPECT_EQ(count(edges), 2);
  ASSERT_NE(extras, nullptr);
  ASSERT_NE(extras->next, nullptr);
  EXPECT_EQ(extras->next->next, nullptr);
  EXPECT_LT(extras->extent.ymax - extras->extent.ymin, 5);
  idelitemlist_impl(&edges);
  freeitemgroups(extras);
}

TEST_F(RubberEdges, ACurvedSpecialRuleIsBoundInItsOwnRubber) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 100);
  zitem* l = rule(0, 0, 50, 0, 5, 2);
  static_cast<zlineitem*>(l)->itemnum = 100;
  additemnode(&doc, l, die, nullptr);
  zRubberParams params{};
  float table[kMaxRubberThicknesses];
  int entries = 0;
  zitemgroup* extras = nullptr;
  zitem* edges = getdieedges(&doc, &params, table, &entries, &extras);
  ASSERT_EQ(count(edges), 1);
  EXPECT_EQ(code(edges), 10);
  ASSERT_NE(extras, nullptr);
  // Half the thickness plus an offset of half the thickness to each side.
  EXPECT_NEAR(extras->extent.ymax, 0.7112f, 0.02f);
  EXPECT_NEAR(extras->extent.ymin, -0.7112f, 0.02f);
  for (const zitem* it = extras->items; it != nullptr; it = it->next) EXPECT_EQ(code(it), 220);
  idelitemlist_impl(&edges);
  freeitemgroups(extras);
  // Without parameters the curved rule is a plain edge of its class.
  entries = 0;
  extras = nullptr;
  edges = getdieedges(&doc, nullptr, table, &entries, &extras);
  ASSERT_EQ(count(edges), 1);
  EXPECT_EQ(code(edges), 10);
  EXPECT_EQ(extras, nullptr);
  idelitemlist_impl(&edges);
}

}  // namespace

namespace {

// A zipper of teeth every 10 design units, standing up from the rule.
class RubberPlacedPatterns : public RubberEdges {
 protected:
  void SetUp() override {
    RubberEdges::SetUp();
    deftypesrecord(&doc);
    definevarbyname(&doc, "TYPES.TP1.");
    const std::pair<const char*, float> members[] = {{"TCODE", 41}, {"ZIPPER", 10}, {"BASE", 4}, {"RUN", 3},
                                                     {"LAND", 0},   {"WIDTH", 2},   {"BURNTP", 0}};
    for (const auto& m : members) {
      char path[40];
      std::snprintf(path, sizeof path, "TYPES.TP1.%s", m.first);
      setrealvarbyname(&doc, path, m.second);
    }
    setrealvarbyname(&doc, "TYPES.NTYPE", 1);
    clearmsg();
  }
  // The edges of a 40 long zipper along x (along y when upright) placed
  // with the transform.
  zsize_tag edgesunder(const ztransform_tag* placement, int* pieces, bool upright = false) {
    zitem* chain = upright ? rule(0, 0, 0, 40, 41, 2) : rule(0, 0, 40, 0, 41, 2);
    float table[kMaxRubberThicknesses];
    int entries = 0;
    zitem* edges = buildspecialchains(&doc, nullptr, table, &entries, chain, nullptr, placement);
    idelitemlist_impl(&chain);
    zsize_tag e{};
    itemlistextent(edges, &e);
    *pieces = count(edges);
    idelitemlist_impl(&edges);
    return e;
  }
};

// The pattern is laid out in the one-up's own units and sense: a one-up
// drawn at twice its size has half as many teeth along the same world
// length, each twice as high, and a mirrored one-up has them on the other
// side.
TEST_F(RubberPlacedPatterns, PatternsFollowTheirPlacement) {
  int plain = 0, scaled = 0, mirrored = 0;
  const zsize_tag a = edgesunder(nullptr, &plain);
  ASSERT_GT(plain, 4);
  ASSERT_GT(a.ymax, 0.5f);
  EXPECT_NEAR(a.ymin, 0, 0.01f);
  const ztransform_tag twice{0, 0, 2, 0, 0, 2};
  const zsize_tag b = edgesunder(&twice, &scaled);
  EXPECT_NEAR(b.ymax, 2 * a.ymax, 0.02f);
  EXPECT_NEAR(b.xmax, a.xmax, 0.02f);
  EXPECT_LT(scaled, plain);
  const ztransform_tag flipped{0, 0, 1, 0, 0, -1};
  const zsize_tag c = edgesunder(&flipped, &mirrored);
  EXPECT_EQ(mirrored, plain);
  EXPECT_NEAR(c.ymin, -a.ymax, 0.02f);
  EXPECT_NEAR(c.ymax, 0, 0.01f);
  // A one-up turned a quarter round keeps its teeth on the left of the
  // rule; turned and mirrored, they stand on its right.
  struct {
    ztransform_tag placement;
    float xmin, xmax;
  } const upright[] = {{{0, 0, 0, -1, 1, 0}, -a.ymax, 0}, {{0, 0, 0, 1, 1, 0}, 0, a.ymax}};
  for (const auto& u : upright) {
    int turned = 0;
    const zsize_tag d = edgesunder(&u.placement, &turned, true);
    EXPECT_EQ(turned, plain);
    EXPECT_NEAR(d.xmin, u.xmin, 0.02f);
    EXPECT_NEAR(d.xmax, u.xmax, 0.02f);
    EXPECT_NEAR(d.ymax, a.xmax, 0.02f);
  }
}

// Collected from the die, a zipper in a one-up placed mirrored has its
// teeth on the other side of the rule, as the one-up shows them.
TEST_F(RubberPlacedPatterns, CollectedFromAMirroredOneUp) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 100);
  float reach[2] = {0, 0};
  const char* files[] = {"ZIPUP", "ZIPDOWN"};
  for (int k = 0; k < 2; ++k) {
    zitemtree* n = newnamedtreenode("N");
    n->kind = TREE_INCLUDE;
    n->firstnum = n->lastnum = static_cast<int16_t>(100 * (k + 1));
    const ztransform_tag t{0, 0, 1, 0, 0, k == 0 ? 1.0f : -1.0f};
    makeincludeplacement(n, files[k], &t, &doc);
    zdoc_tag* d = n->header->placement->document;
    ASSERT_NE(d, nullptr);
    if (d->rootsection == nullptr) d->rootsection = newnamedtreenode("");
    zitemtree* g = addsection(d->rootsection, "GEOM", 100);
    zitem* l = rule(0, 0, 40, 0, 41, 2);
    static_cast<zlineitem*>(l)->itemnum = 100;
    additemnode(d, l, g, nullptr);
    ijointree_impl(n, die);
    float table[kMaxRubberThicknesses];
    int entries = 0;
    zitem* edges = getdieedges(&doc, nullptr, table, &entries, nullptr);
    ASSERT_GT(count(edges), 4);
    zsize_tag e{};
    itemlistextent(edges, &e);
    reach[k] = std::fabs(e.ymax) > std::fabs(e.ymin) ? e.ymax : e.ymin;
    idelitemlist_impl(&edges);
    unlinktreenode(n);
    ideletetree_impl(&n);
  }
  EXPECT_GT(reach[0], 0.5f);
  EXPECT_NEAR(reach[1], -reach[0], 0.02f);
}

}  // namespace

namespace {

// A rule lying along a stripping rule takes its code, a curved cut along a
// curved stripping rule too.
TEST_F(RubberEdges, RulesAlongStrippingRules) {
  auto quarter = [&](int16_t code) {
    zitem* a = line(0, 10, 0, 0, 10, code);
    zgeomline& g = static_cast<zlineitem*>(a)->geom;
    g.centrex = 0;
    g.centrey = 0;
    g.radius = 10;
    g.sweep = 3.14159265f / 2;
    calcgeomlength(&g);
    return a;
  };
  zitem* strips = line(0, 0, -20, 40, -20, 93);
  appenditem(&strips, line(0, 0, -30, 40, -30, 94));
  appenditem(&strips, quarter(93));
  struct Case {
    zitem* edge;
    int want;
  };
  const Case cases[] = {
      {line(0, 10, -20, 30, -20, 1), 2},  // along the straight 93
      {line(0, 30, -30, 10, -30, 1), 3},  // along the 94, the other way
      {line(0, 20, -25, 20, -15, 1), 0},  // across the 93
      {quarter(1), 2},                    // along the curved 93
      {line(0, 10, 0, 0, 10, 1), 0},      // the chord of that curve
  };
  for (const Case& c : cases) {
    EXPECT_EQ(striprulecode(strips, c.edge), c.want);
    zitem* e = c.edge;
    idelitemlist_impl(&e);
  }
  idelitemlist_impl(&strips);
}

}  // namespace
