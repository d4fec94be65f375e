// Making the rule path layer from the die rules, the small-loop closing of
// the optimisation, and the rule length of bent rule.
#include "core/mfg/rulepathmake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/mfg/rulelength.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/selitems.h"
#include "core/style/ruletypes.h"
#include "core/style/typevars.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Adds one rule type with code 40 + n, so type 1 has code 41 and type 2 code 42. The record and
// its subrecord have to exist before their variables are set by the full dotted name.
void addtype(zdoc_tag* d, int n, const char* name, float generic) {
  deftypesrecord(d);
  const std::string p = "TYPES.TP" + std::to_string(n) + ".";
  definetypessubrecord(d, ("TP" + std::to_string(n) + ".").c_str());
  setrealvarbyname(d, (p + "TCODE").c_str(), static_cast<float>(40 + n));
  setrealvarbyname(d, (p + "GENTP").c_str(), generic);
  settextvarbyname(d, (p + "NAME$").c_str(), name);
  // NTYPE is only ever raised, so it holds the highest number added and not how many types there
  // are. Adding types 1, 2 and 4 leaves it at 4 with a gap at 3.
  float count = 0;
  getrealvarbyname(d, "TYPES.NTYPE", &count);
  if (count < n) setrealvarbyname(d, "TYPES.NTYPE", static_cast<float>(n));
}

// Starts as a line of no length at (cx + r, cy), which circlegeomline turns into a full circle.
// Pointage 2 matches the row in data[0], so make() picks the circle up.
zitem* circle(int number, float cx, float cy, float r) {
  zlineitem* l = newlinexy(cx + r, cy, cx + r, cy);
  circlegeomline(&l->geom, cx, cy, r);
  l->itemnum = static_cast<uint16_t>(number);
  l->typecode = 1;
  l->pointage = 2;
  return l;
}

class RulePathMake : public DesignTest {
 protected:
  // Sets up one rule type and one map row. Rules of pointage 2 become CUTPATH, code 41, or past
  // the switch angle of 45 degrees BENDPATH, code 42 with pointage 3. clearmsg comes after the
  // type definitions, so a test starts without a message from them.
  void SetUp() override {
    DesignTest::SetUp();
    addtype(&doc, 1, "CUTPATH", 1);
    addtype(&doc, 2, "BENDPATH", 1);
    freeruletypes(&doc);
    clearmsg();
    die = addsection(doc.rootsection, "DIE", 100);
    data[0] = zruletypedata{1, 1, 2, 0, {}};
    std::strcpy(map[0].primary, "CUTPATH");
    std::strcpy(map[0].alternate, "BENDPATH");
    map[0].primarypointage = 2;
    map[0].alternatepointage = 3;
    map[0].switchangle = 45.0f;
    // No parameter variable is defined at this point, so params holds the defaults, among them the
    // maximum circle diameter of 127.
    readrulepathparams(&doc, &params);
  }
  void add(zitem* item) { additemnode(&doc, item, die, nullptr); }
  void addrule(int number, float x0, float y0, float x1, float y1) {
    zitem* l = line(number, x0, y0, x1, y1);
    asline(l)->pointage = 2;
    add(l);
  }
  // Runs the layer maker with the fixture's single type row and map row. Without a selection the
  // layer is made again from the start; with one, new paths are added to what is there.
  void make(int alternate = 1, const zselitemref* selection = nullptr) {
    imakerulepathlayer_impl(&doc, alternate, 1, data, map, 1, &params, selection);
  }
  // Returns the nodes under RULE that have a header, in section order, and an empty vector when
  // there is no layer. The nodes belong to the document and make() may replace them, so fetch them
  // again after each call.
  std::vector<zitemtree*> paths() {
    std::vector<zitemtree*> out;
    zitemtree* rule = sec(":RULEPATH:RULE");
    if (rule != nullptr)
      foreachsectionentry(rule, [&](zitemtree* n) {
        if (n->header != nullptr) out.push_back(n);
      });
    return out;
  }
  // Starts from rulepathitems, so a start marker at the head of the path is not counted.
  static std::vector<zitem*> items(zitemtree* path) {
    std::vector<zitem*> out;
    for (zitem* i = rulepathitems(path); i != nullptr; i = i->next) out.push_back(i);
    return out;
  }
  zitemtree* die = nullptr;
  zruletypedata data[1] = {};
  zrulemapentry map[1] = {};
  zrulepathparams params{};
};

TEST_F(RulePathMake, CirclesByTheMaximumDiameter) {
  add(circle(100, 0, 0, 50));
  make();
  ASSERT_TRUE(msgok()) << code();
  std::vector<zitemtree*> p = paths();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(name(p[0]), "PATH1");
  EXPECT_EQ(p[0]->header->classcode, kRulePathClass);
  std::vector<zitem*> it = items(p[0]);
  ASSERT_EQ(it.size(), 1u) << "a small circle stays one item";
  // The diameter of 100 is within the maximum of 127, so the circle is not split and takes the
  // alternate type with its pointage from the map row.
  EXPECT_EQ(ashdr(it[0])->typecode, 42) << "alternate type";
  EXPECT_EQ(asline(it[0])->pointage, 3);

  // Larger than the maximum: split where its tangent runs at 45 degrees.
  deleteitembynum(die, 100);
  // A radius of 75 gives a diameter of 150, over the maximum of 127.
  add(circle(100, 0, 0, 75));
  make();
  p = paths();
  std::vector<zitem*> all;
  for (zitemtree* t : p)
    for (zitem* i : items(t)) all.push_back(i);
  // The circle starts at (75, 0), in the middle of a steep stretch. Cuts at 45, 135, 225 and 315
  // degrees therefore give five pieces and not four, the first and last being the two halves of
  // that stretch.
  ASSERT_EQ(all.size(), 5u);
  float total = 0;
  for (zitem* i : all) total += asline(i)->geom.length;
  EXPECT_NEAR(total, 2 * kPi * 75, 0.05f);
  for (zitem* i : all) {
    const zgeomline& g = asline(i)->geom;
    // Seen from the centre, each end lies at x = 75 * 0.7071, about 53.03 to either side, or at x
    // = 75 where the circle starts.
    for (const float px : {g.startx - g.centrex, g.endx - g.centrex}) {
      const bool atsplit = std::fabs(std::fabs(px) - 75 * std::sqrt(0.5f)) < 0.01f || std::fabs(px - 75) < 0.01f;
      EXPECT_TRUE(atsplit) << px;
    }
  }
  EXPECT_EQ(p.size(), 4u) << "the two steep pieces meeting at the circle's start chain; steep and flat never";
}

TEST_F(RulePathMake, FlagClearGivesPrimaryAndNumbersAgain) {
  add(circle(100, 0, 0, 50));
  addrule(200, 100, 0, 100, 40);
  // With the flag clear, both the small circle and the vertical line get code 41, although either
  // would take the alternate type with the flag set.
  make(0);
  std::vector<zitemtree*> p = paths();
  ASSERT_EQ(p.size(), 2u);
  for (zitemtree* t : p)
    for (zitem* i : items(t)) EXPECT_EQ(ashdr(i)->typecode, 41);
  make(0);
  p = paths();
  ASSERT_EQ(p.size(), 2u) << "the layer is made again, not added to";
  EXPECT_EQ(name(p[0]), "PATH1");
  EXPECT_EQ(name(p[1]), "PATH2");
  EXPECT_EQ(p[0]->firstnum, 100);
  EXPECT_EQ(p[1]->firstnum, 110);
  EXPECT_NE(sec(":RULEPATH:GEOM"), nullptr) << "the layer has its GEOM section without other items";
  // A path without a congruent twin is a group of its own: its items are
  // renumbered like those of repeated paths.
  ASSERT_FALSE(items(p[1]).empty());
  // This is the item number inside the path and is separate from the path's own number, 110.
  EXPECT_EQ(ashdr(items(p[1])[0])->itemnum, 30000);
}

TEST_F(RulePathMake, SpecialRuleCodesStopAtTheFirstMissingName) {
  // Type 4 is added with no type 3, so NTYPE is 4 but the third name is missing. The lookup ends
  // at that gap and never reaches LATE, which would have code 44.
  addtype(&doc, 4, "LATE", 1);
  clearmsg();
  const struct {
    const char* name;
    int code;
  } cases[] = {
      {"CUTPATH", 41}, {"BENDPATH", 42}, {"LATE", -1}, {"CUTPATH ", -1}, {"cutpath", -1}, {"", -1},
  };
  // Names must match exactly: a trailing blank or another case gives -1, and so does a null
  // document below. A name that isn't found is a plain result and raises no message.
  for (const auto& c : cases) EXPECT_EQ(specialrulecode(&doc, c.name), c.code) << "'" << c.name << "'";
  EXPECT_EQ(specialrulecode(nullptr, "CUTPATH"), -1);
  EXPECT_TRUE(msgok());
}

TEST_F(RulePathMake, RowsOfOneMappingChainTogether) {
  // Two rules of one type and two pointages, end to end.
  addrule(100, 0, 0, 50, 0);
  // This rule continues the first at (50, 0) but has pointage 3, so it is picked up by the second
  // type row and not the first.
  zitem* other = line(200, 50, 0, 100, 0);
  asline(other)->pointage = 3;
  add(other);
  zruletypedata two[2] = {data[0], data[0]};
  two[1].pointage = 3;
  for (int samemapping : {1, 0}) {
    zrulemapentry rows[2] = {map[0], map[0]};
    // Both rows still name the same types, but one now maps to pointage 2 and the other to 4. That
    // difference alone keeps the two rules in separate chains.
    if (samemapping == 0) rows[1].primarypointage = 4;
    // The selection is null, so the second pass makes the layer anew and its count isn't affected
    // by the paths of the first.
    imakerulepathlayer_impl(&doc, 1, 2, two, rows, 2, &params, nullptr);
    ASSERT_TRUE(msgok()) << code();
    const std::vector<zitemtree*> p = paths();
    if (samemapping != 0) {
      ASSERT_EQ(p.size(), 1u) << "one group, one chain";
      EXPECT_EQ(items(p[0]).size(), 2u);
    } else {
      EXPECT_EQ(p.size(), 2u) << "rows of different mappings never share a chain";
    }
  }
}

TEST_F(RulePathMake, OrientationAndSplitLines) {
  // The rule is drawn from x = 50 back to 0, against the direction the finished paths must run in.
  addrule(100, 50, 0, 0, 0);
  zitem* s = line(200, 20, -10, 20, 10, 174);
  add(s);
  params.flags[2] = 0;
  // The split line at x = 20 cuts the rule into pieces of 20 and 30. They stay two paths although
  // they meet end to end, and both are turned to run from left to right.
  make();
  std::vector<zitemtree*> p = paths();
  ASSERT_EQ(p.size(), 2u) << "the rule is cut at the split line";
  for (zitemtree* t : p) {
    std::vector<zitem*> it = items(t);
    ASSERT_EQ(it.size(), 1u);
    EXPECT_LT(asline(it[0])->geom.startx, asline(it[0])->geom.endx) << "runs towards growing x";
  }
  EXPECT_NE(sec(":RULEPATH:GEOM"), nullptr) << "the split line kept as geometry";
}

TEST_F(RulePathMake, RuleMapCountsAreChecked) {
  addrule(100, 0, 0, 50, 0);
  // One type row against two map rows: the counts must agree, or the call stops with RPMAPC.
  imakerulepathlayer_impl(&doc, 1, 1, data, map, 2, &params, nullptr);
  EXPECT_EQ(code(), "RPMAPC");
  clearmsg();
  // Here both counts are 41 and agree, so the refusal comes from the size alone.
  std::vector<zrulemapentry> big(41, map[0]);
  std::vector<zruletypedata> bigdata(41, data[0]);
  imakerulepathlayer_impl(&doc, 1, 41, bigdata.data(), big.data(), 41, &params, nullptr);
  EXPECT_EQ(code(), "RPMAPC") << "more rows than the map holds";
  clearmsg();
  // Neither refused call has left a layer behind, so the counts are checked before anything is
  // created.
  EXPECT_EQ(sec(":RULEPATH"), nullptr);
  // An unknown rule is simply not a path.
  data[0].pointage = 4;
  make();
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(paths().empty());
}

TEST(RulePathLoops, SmallClosedShapesBecomeOnePiece) {
  // A shape closes when it fits either limit. A height within 12.7 gives a primary piece: 15 x 8
  // and 25 x 8. Failing that, a width within 19.05 gives an alternate one: 10 x 15. The 25 x 15
  // shape fits neither, stays as four chains, and its class goes from 2 to 6.
  zrulepathparams params{};
  params.rotarywidth = 19.05f;
  params.flatheight = 12.7f;
  struct zcase {
    float w, h;
    int chains;
    int alternate;
    int cls;
  } cases[] = {{15, 8, 1, 0, 2}, {25, 8, 1, 0, 2}, {25, 15, 4, 0, 6}, {10, 15, 1, 1, 2}};
  for (const zcase& c : cases) {
    zitemgroup* list = nullptr;
    const float x[5] = {0, c.w, c.w, 0, 0}, y[5] = {0, 0, c.h, c.h, 0};
    for (int k = 0; k < 4; ++k) {
      zitemgroup* g = allocitemgroup();
      zlineitem* l = newlinexy(x[k], y[k], x[k + 1], y[k + 1]);
      // The horizontal sides start as primary, code 41, and the vertical ones as alternate, code
      // 42. After closing, the piece has one type, so half of the sides must have changed theirs.
      l->typecode = k % 2 == 0 ? 41 : 42;
      g->items = l;
      g->uservals[kChainAlternate] = static_cast<int16_t>(k % 2);
      g->uservals[kChainClass] = 2;
      // Each group is put in front, so the list holds the sides in reverse order of drawing. The
      // closing has to find the loop by its end points and not by list order.
      g->next = list;
      list = g;
    }
    closesmallloops(&params, &list);
    ASSERT_EQ(countitemgroups(list), c.chains) << c.w << "x" << c.h;
    EXPECT_EQ(list->uservals[kChainClass], c.cls);
    if (c.chains == 1) {
      EXPECT_EQ(list->uservals[kChainAlternate], c.alternate);
      EXPECT_EQ(countlist(list->items), 4);
      EXPECT_EQ(ashdr(list->items)->typecode, c.alternate != 0 ? 42 : 41);
    }
    // The items go first, since the groups hold the only pointers to them.
    for (zitemgroup* g = list; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(list);
  }
}

class RuleLength : public DesignTest {};

TEST_F(RuleLength, TableAndConversions) {
  zpathbritune t{};
  t.pitch = 0;
  zrulelengthtable table{};
  zlineitem* a = newlinexy(0, 0, 10, 0);
  zlineitem* b = newlinexy(10, 0, 10, 10);
  zlineitem* arc = newlinexy(10, 10, 10, 10);
  circlegeomline(&arc->geom, 10, 15, 5);
  a->next = b;
  // With a stretch of 1 and no rule length expression the table stays empty, and both conversions
  // then return the length unchanged. Direction 1 goes from path to rule length, direction 2 back.
  buildrulelengthtable(a, &doc, &t, 1.0f, &table);
  EXPECT_EQ(table.count, 0) << "nothing to correct";
  EXPECT_FLOAT_EQ(convertpathlength(7.5f, 1, &table), 7.5f);
  EXPECT_FLOAT_EQ(convertpathlength(7.5f, 2, &table), 7.5f);

  b->next = arc;
  // The expression is worked out with the arc's radius of 5 and adds 2.5. The path measures 20 +
  // 10 * pi, about 51.42, and the rule about 53.92.
  std::strcpy(t.rulelength, "RLRAD*0.5");
  buildrulelengthtable(a, &doc, &t, 1.0f, &table);
  ASSERT_GE(table.count, 2);
  const float total = 20 + 2 * kPi * 5;
  EXPECT_NEAR(table.path[table.count - 1], total, 1e-3f);
  EXPECT_NEAR(table.rule[table.count - 1], total + 2.5f, 1e-3f) << "half the radius of the arc, nothing at corners";
  // A length of 15 lies on the second line, ahead of the arc, so no correction applies yet.
  // Lengths past the end are held at the last table value.
  EXPECT_NEAR(convertpathlength(15.0f, 1, &table), 15.0f, 1e-4f);
  EXPECT_NEAR(convertpathlength(1000.0f, 1, &table), total + 2.5f, 1e-3f) << "beyond the end";

  // Only one corner counts, the 90 degrees between the line along x and the line along y. The
  // circle adds its sweep of 360.
  std::strcpy(t.rulelength, "RLANG");
  buildrulelengthtable(a, &doc, &t, 1.0f, &table);
  EXPECT_NEAR(table.rule[table.count - 1], total + 90 + 360, 0.05f) << "the corner and the sweep in degrees";
  // 12 lies on the second line, just past the corner at 10, so the way there and back has to take
  // the corner's correction in and out again.
  const float there = convertpathlength(12.0f, 1, &table);
  EXPECT_NEAR(convertpathlength(there, 2, &table), 12.0f, 1e-3f);

  // The expression breaks off after the plus sign. The table is still built, with plain path
  // lengths, and the failure must not leave a message in the document.
  std::strcpy(t.rulelength, "RLRAD+");
  buildrulelengthtable(a, &doc, &t, 1.0f, &table);
  EXPECT_NEAR(table.rule[table.count - 1], total, 1e-3f) << "a failing expression adds nothing";
  EXPECT_TRUE(msgok());

  // A stretch across the turn lengthens what runs along y only.
  t.rulelength[0] = '\0';
  arc->next = nullptr;
  // This cuts the circle off the list, so it has to be deleted on its own at the end.
  b->next = nullptr;
  buildrulelengthtable(a, &doc, &t, 2.0f, &table);
  // The entries are the start, the joint and the end. The first line runs along x and keeps its
  // 10; the second runs along y and doubles to 20, so the rule ends at 30.
  ASSERT_EQ(table.count, 3);
  EXPECT_NEAR(table.rule[1], 10, 1e-4f);
  EXPECT_NEAR(table.rule[2], 30, 1e-4f);
  zitem* list = a;
  idelitemlist_impl(&list);
  zitem* c = arc;
  idelitemlist_impl(&c);
}

}  // namespace

namespace {

// Builds one chain of straight items through the points, so n points give n - 1 items and fewer
// than two give an empty chain. The extent is worked out from the finished list. The caller owns
// the result and passes it to freechains.
zitemgroup* chainof(std::vector<std::vector<float>> pts, int16_t code, int alternate, int cls) {
  zitemgroup* g = allocitemgroup();
  zitem* head = nullptr;
  zitem** link = &head;
  for (size_t k = 0; k + 1 < pts.size(); ++k) {
    zlineitem* l = newlinexy(pts[k][0], pts[k][1], pts[k + 1][0], pts[k + 1][1]);
    l->typecode = code;
    *link = l;
    link = &l->next;
  }
  g->items = head;
  itemlistextent(head, &g->extent);
  g->uservals[kChainAlternate] = static_cast<int16_t>(alternate);
  g->uservals[kChainClass] = static_cast<int16_t>(cls);
  return g;
}

// Deletes the items of each group before the groups themselves, and works for a single chain as
// well as a list.
void freechains(zitemgroup* list) {
  for (zitemgroup* g = list; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
  freeitemgroups(list);
}

// Links the groups from back to front, so the list comes out in the order of the vector. An
// existing next pointer of a group is overwritten.
zitemgroup* listof(std::vector<zitemgroup*> v) {
  zitemgroup* head = nullptr;
  for (auto it = v.rbegin(); it != v.rend(); ++it) {
    (*it)->next = head;
    head = *it;
  }
  return head;
}

TEST(RulePathJoins, ContinuingChainsJoinButNotAtSplitLines) {
  for (int mode : {0, 1, 2}) {
    zitemgroup* list = listof({chainof({{0, 0}, {10, 0}}, 41, 0, 1), chainof({{10, 0}, {20, 0}}, 41, 0, 1)});
    // Both chains run the same way and share (10, 0), so they join into one chain of two items in
    // all three modes.
    joinchains(nullptr, mode, &list);
    ASSERT_EQ(countitemgroups(list), 1) << mode;
    EXPECT_EQ(countlist(list->items), 2);
    freechains(list);
  }
  // The split line, type 174, passes through the shared end at x = 10. It is handed over
  // separately from the chains.
  zlineitem* split = newlinexy(10, -5, 10, 5);
  split->typecode = 174;
  zitemgroup* list = listof({chainof({{0, 0}, {10, 0}}, 41, 0, 1), chainof({{10, 0}, {20, 0}}, 41, 0, 1)});
  joinchains(split, 1, &list);
  EXPECT_EQ(countitemgroups(list), 2) << "an end on a split line is never joined";
  freechains(list);
  // A chain ending inside another is a branch, not a continuation.
  list = listof({chainof({{0, 0}, {20, 0}}, 41, 0, 1), chainof({{10, 0}, {10, 10}}, 41, 0, 1)});
  joinchains(nullptr, 0, &list);
  EXPECT_EQ(countitemgroups(list), 2);
  freechains(list);
  // The split line was only looked at by joinchains and still belongs to the test.
  zitem* s = split;
  idelitemlist_impl(&s);
}

TEST(RulePathJoins, ShortPiecesMergeIntoTheirNeighbours) {
  zrulepathparams params{};
  params.rotarywidth = 19.05f;
  params.flatheight = 12.7f;
  params.rotaryhorizontal = 12.7f;
  params.flatvertical = 9.525f;
  // A short primary piece between two long primary pieces in a straight
  // run, and a lone piece of class 0 that can merge nowhere.
  zitemgroup* list = listof({chainof({{0, 0}, {30, 0}}, 41, 0, 1), chainof({{30, 0}, {32, 0}}, 41, 0, 1),
                             chainof({{32, 0}, {60, 0}}, 41, 0, 1), chainof({{0, 50}, {5, 50}}, 41, 0, 0)});
  // The pieces measure 30, 2, 28 and 5. The piece of 2 goes into the straight run, giving 30 + 2 +
  // 28 = 60; the piece of 5 touches nothing and stays alone.
  mergeshortpieces(&params, nullptr, 0, &list);
  ASSERT_EQ(countitemgroups(list), 2);
  EXPECT_NEAR(listlength(list->items), 60, 1e-3f);
  EXPECT_EQ(list->next->uservals[kChainClass], 0) << "what merged nowhere comes last";
  freechains(list);
}

}  // namespace

namespace {

TEST(RulePathStart, ClosedPathsStartOnTheirSymmetry) {
  zrulepathparams params{};
  params.flatvertical = 9.525f;
  params.rotaryhorizontal = 12.7f;
  zitemgroup* g = chainof({{0, 0}, {40, 0}, {40, 10}, {0, 10}, {0, 0}}, 41, 0, 1);
  zitemgroup* rows[1] = {g};
  choosepathstart(&params, rows, 1, g);
  zcoord_tag s{}, e{};
  chainends(g->items, &s, &e);
  // The 40 x 10 rectangle began at the corner (0, 0) and now begins halfway along its top side.
  // That side is cut in two there, and the total length stays 2 * (40 + 10) = 100.
  EXPECT_NEAR(s.x, 20, 1e-3f);
  EXPECT_NEAR(s.y, 10, 1e-3f) << "the middle of the last side the mirror keeps";
  EXPECT_NEAR(listlength(g->items), 100, 1e-3f);
  freechains(g);
  // Open chains are left alone; a closed one with no long item keeps its start.
  zitemgroup* o = chainof({{0, 0}, {5, 0}, {5, 5}}, 41, 0, 1);
  zitemgroup* orow[1] = {o};
  choosepathstart(&params, orow, 1, o);
  chainends(o->items, &s, &e);
  EXPECT_NEAR(s.x, 0, 1e-4f);
  freechains(o);
  // All sides are 3 long, below both 9.525 and 12.7, so none can carry the start and the path
  // keeps its own.
  zitemgroup* small = chainof({{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}}, 41, 0, 1);
  zitemgroup* srow[1] = {small};
  choosepathstart(&params, srow, 1, small);
  chainends(small->items, &s, &e);
  // No point of the square has a negative coordinate, so a sum of 0 means that both are 0.
  EXPECT_NEAR(s.x + s.y, 0, 1e-4f);
  freechains(small);
}

}  // namespace

namespace {

TEST_F(RulePathMake, WithASelectionTheLayerGrows) {
  addrule(100, 0, 0, 50, 0);
  addrule(200, 0, 20, 50, 20);
  // Ranges hold their first and last number, both included, so this one selects rule 100 alone and
  // the later one, 100 to 200, both rules.
  zitemrangenode first{100, 100, nullptr};
  zselitemref ref{};
  ref.env = env(":DIE");
  ref.ranges = &first;
  make(1, &ref);
  ASSERT_EQ(paths().size(), 1u);
  // Both rules selected now: the one already made is not added twice.
  zitemrangenode both{100, 200, nullptr};
  ref.ranges = &both;
  make(1, &ref);
  std::vector<zitemtree*> p = paths();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(name(p[1]), "PATH2") << "numbering goes on";
  EXPECT_EQ(p[1]->firstnum, 110);
  // A start at y = 20 shows that the added path is rule 200 and not a second copy of rule 100.
  EXPECT_NEAR(asline(items(p[1])[0])->geom.starty, 20, 1e-4f);
  // Without a selection the layer is made again from the start.
  make(1, nullptr);
  EXPECT_EQ(paths().size(), 2u);
  EXPECT_EQ(name(paths()[0]), "PATH1");
}

}  // namespace

namespace {

TEST(RulePathLoops, ASingleItemBetweenTwoRunsJoinsThem) {
  zrulepathparams params{};
  params.rotarywidth = 50;
  params.flatheight = 50;
  // This chain runs round the loop but leaves a gap of 4 between (12, 8) and (8, 8), which the
  // next chain fills. The last two are straight runs of 18 that end on either side of the gap.
  zitemgroup* a = chainof({{8, 8}, {0, 8}, {0, 0}, {20, 0}, {20, 8}, {12, 8}}, 41, 0, 2);
  zitemgroup* b = chainof({{12, 8}, {8, 8}}, 41, 0, 2);
  zitemgroup* c = chainof({{30, 8}, {12, 8}}, 41, 0, 1);
  zitemgroup* d = chainof({{8, 8}, {-10, 8}}, 41, 0, 1);
  zitemgroup* list = listof({c, d, a, b});
  // The short piece could close the loop or link the two straight runs. It links them, giving 18 +
  // 4 + 18 = 40, and the open loop is left as the second chain.
  closesmallloops(&params, &list);
  // The short piece went with the straight run through it; the rest of the
  // loop stays as it was.
  bool through = false;
  for (zitemgroup* g = list; g != nullptr; g = g->next)
    if (std::fabs(listlength(g->items) - 40.0f) < 1e-3f) through = true;
  EXPECT_TRUE(through);
  EXPECT_EQ(countitemgroups(list), 2);
  freechains(list);
}

}  // namespace

namespace {

TEST(RulePathLoops, ALineOfTheListClosesTheRunItContinues) {
  zrulepathparams params{};
  params.rotarywidth = 50;
  params.flatheight = 50;
  zitemgroup* a = chainof({{8, 8}, {0, 8}, {0, 0}, {20, 0}, {20, 8}, {12, 8}}, 41, 0, 2);
  zitemgroup* b = chainof({{12, 8}, {8, 8}}, 41, 0, 2);
  zitemgroup* l = chainof({{12, 8}, {8, 8}}, 41, 0, 1);
  zitemgroup* far = chainof({{100, 100}, {110, 100}}, 41, 0, 1);
  zitemgroup* list = listof({far, l, a, b});
  // The open run measures 8 + 8 + 20 + 8 + 8 = 52 and two chains of 4 fit its gap. Only one goes
  // in, so four chains become three and the run measures 56.
  closesmallloops(&params, &list);
  // The line went into the run that goes on at both its ends.
  ASSERT_EQ(countitemgroups(list), 3);
  EXPECT_EQ(list, far) << "the list keeps its order";
  bool joined = false;
  for (zitemgroup* g = list; g != nullptr; g = g->next)
    if (std::fabs(listlength(g->items) - 56.0f) < 1e-3f) joined = true;
  EXPECT_TRUE(joined);
  freechains(list);
}

TEST(RulePathLoops, ManyLoopsCloseEachOnItsOwn) {
  // Thousands of small squares among as many other chains: each square
  // becomes one piece, the other chains stay as they were.
  zrulepathparams params{};
  params.rotarywidth = 19.05f;
  params.flatheight = 12.7f;
  std::vector<zitemgroup*> chains;
  const int n = 2000;
  for (int k = 0; k < n; ++k) {
    // Squares of side 5 stand on a grid of 10, fifty to a row. The single line of each cell is 2
    // from its own square and 3 from the next, so no chain touches one of another cell.
    const float x = static_cast<float>(k % 50) * 10.0f, y = static_cast<float>(k / 50) * 10.0f;
    const float px[5] = {x, x + 5, x + 5, x, x}, py[5] = {y, y, y + 5, y + 5, y};
    for (int s = 0; s < 4; ++s) chains.push_back(chainof({{px[s], py[s]}, {px[s + 1], py[s + 1]}}, 41, 0, 2));
    chains.push_back(chainof({{x + 7, y + 1}, {x + 7, y + 4}}, 41, 0, 0));
  }
  zitemgroup* list = listof(chains);
  closesmallloops(&params, &list);
  int squares = 0, others = 0;
  for (zitemgroup* g = list; g != nullptr; g = g->next) {
    if (countlist(g->items) == 4 && std::fabs(listlength(g->items) - 20.0f) < 1e-3f) ++squares;
    if (countlist(g->items) == 1 && std::fabs(listlength(g->items) - 3.0f) < 1e-3f) ++others;
  }
  EXPECT_EQ(squares, n);
  EXPECT_EQ(others, n);
  // Five chains per cell, 10000 in all, come down to one square and one line per cell.
  EXPECT_EQ(countitemgroups(list), 2 * n);
  freechains(list);
}

}  // namespace

namespace {

// A cut path whose first joint is smooth keeps that joint and then has its
// other joint rebalanced before any later path is looked at: the longer
// neighbour there gives up a piece of the cut-path length.
TEST(RulePathCuts, AJointThatStaysIsFollowedByTheOtherEnd) {
  zrulepathparams params{};
  params.rotaryhorizontal = 12.7f;
  params.flatvertical = 9.525f;
  zrulemaptable table{};
  table.count = 1;
  table.rows[0].primarycode = 41;
  table.rows[0].alternatecode = 42;
  table.rows[0].angle = kPi / 4;
  zrulemapentry entry{};
  // Half of the difference to the next cut path test: here the joint may give up a piece of 5.
  entry.cutlength = 5.0f;
  entry.cutmode = 0;
  zitemgroup* list = listof({chainof({{0, 0}, {20, 0}}, 41, 0, 2), chainof({{-30, 0}, {0, 0}}, 41, 0, 2),
                             chainof({{20, 0}, {50, 5}}, 41, 0, 2)});
  // The first joint, at (0, 0), is straight and stays. At (20, 0) the neighbour rises by 5 over
  // 30, so the joint bends; that neighbour is 30.41 long against 20 and gives up 5, leaving 25.41.
  optimisecutpaths(&params, &entry, &table, nullptr, &list);
  std::vector<float> lengths;
  for (zitemgroup* g = list; g != nullptr; g = g->next)
    for (zitem* i = g->items; i != nullptr; i = i->next) lengths.push_back(itemlength(i));
  // Sorting makes the check independent of which chain holds which item: 5, 20, 25.41 and 30.
  std::sort(lengths.begin(), lengths.end());
  ASSERT_EQ(lengths.size(), 4u);
  EXPECT_NEAR(lengths[0], 5, 1e-3f) << "the piece that moved";
  EXPECT_NEAR(lengths[1], 20, 1e-3f) << "the middle path gave nothing";
  EXPECT_NEAR(lengths[2], std::hypot(30.0f, 5.0f) - 5, 1e-3f) << "the slanting neighbour gave";
  EXPECT_NEAR(lengths[3], 30, 1e-3f) << "the smooth joint stayed";
  freechains(list);
}

}  // namespace

namespace {

TEST(RulePathCuts, NoCutPathLengthMovesNothing) {
  zrulepathparams params{};
  params.rotaryhorizontal = 12.7f;
  params.flatvertical = 9.525f;
  zrulemaptable table{};
  table.count = 1;
  table.rows[0].primarycode = 41;
  table.rows[0].alternatecode = 42;
  table.rows[0].angle = kPi / 4;
  // The chains are those of the test above, but the cut length stays 0.
  zrulemapentry entry{};
  zitemgroup* list = listof({chainof({{0, 0}, {20, 0}}, 41, 0, 2), chainof({{-30, 0}, {0, 0}}, 41, 0, 2),
                             chainof({{20, 0}, {50, 5}}, 41, 0, 2)});
  optimisecutpaths(&params, &entry, &table, nullptr, &list);
  int items = 0;
  // Counts the items and also checks each length, so a cut that split off an empty piece would
  // fail here.
  for (zitemgroup* g = list; g != nullptr; g = g->next)
    for (zitem* i = g->items; i != nullptr; i = i->next, ++items) EXPECT_GT(itemlength(i), 0.005f);
  EXPECT_EQ(items, 3);
  freechains(list);
}

}  // namespace
