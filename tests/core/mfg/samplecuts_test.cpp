// The cutting steps of the sample-table tool paths on small hand-made
// "CUTS" trees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/loops.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/toolpaths.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/lang/varstore.h"
#include "core/style/ruletypes.h"

namespace {

// A line item reduced to its end points and rule, so that expected results can be written as short
// literals. The radius and sweep of an arc are not kept.
struct seg {
  float x0, y0, x1, y1;
  int rule;
};

zitem* ln(float x0, float y0, float x1, float y1, int rule = 1) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = static_cast<int16_t>(rule);
  return l;
}

// Starts from a dummy line and overwrites its geometry. Angles are in radians, and a positive
// sweep runs counter-clockwise from a0. The ends, sweep and length are all derived from the same
// arguments so that they agree: radius 10 and sweep 1.0 give a length of 10.
zitem* arcitem(float cx, float cy, float r, float a0, float sweep, int rule = 1) {
  zitem* i = ln(0, 0, 1, 0, rule);
  zgeomline& g = asline(i)->geom;
  g.radius = r;
  g.centrex = cx;
  g.centrey = cy;
  g.startx = cx + r * std::cos(a0);
  g.starty = cy + r * std::sin(a0);
  g.endx = cx + r * std::cos(a0 + sweep);
  g.endy = cy + r * std::sin(a0 + sweep);
  g.sweep = sweep;
  g.length = std::fabs(sweep) * r;
  return i;
}

// Centres are distances along the item from its start, and all nicks get the same width. The
// record is static, so it is reset on each call; otherwise nicks of an earlier item would stay in
// it.
void setnicks(zitem* item, std::vector<float> centres, float width) {
  static zbridgedata rec;
  rec = zbridgedata{};
  rec.nickcount = static_cast<int16_t>(centres.size());
  rec.nickwidth = width;
  for (size_t k = 0; k < centres.size(); ++k) {
    rec.nickcentres[k] = centres[k];
    rec.nickwidths[k] = width;
  }
  setitembridges(&rec, item);
}

int nickcount(const zitem* item) {
  static zbridgedata rec;
  igetbridgedata_impl(item, &rec);
  return rec.nickcount;
}

zitem* list(std::initializer_list<zitem*> items) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zitem* i : items) appenditemtail(i, &head, &tail);
  return head;
}

// Reads each item through asline, so the list may hold line items only. Curves have to be checked
// through asbezier instead.
std::vector<seg> segs(const zitem* l) {
  std::vector<seg> out;
  for (; l != nullptr; l = l->next) {
    const zgeomline& g = asline(l)->geom;
    out.push_back({g.startx, g.starty, g.endx, g.endy, asline(l)->typecode});
  }
  return out;
}

// Compares start with start and end with end, so a piece that lies in the right place but runs the
// other way fails.
void expectseg(const seg& s, float x0, float y0, float x1, float y1) {
  EXPECT_NEAR(s.x0, x0, 1e-3f);
  EXPECT_NEAR(s.y0, y0, 1e-3f);
  EXPECT_NEAR(s.x1, x1, 1e-3f);
  EXPECT_NEAR(s.y1, y1, 1e-3f);
}


// Rule type entry i of the document's table.
void ruletypeentry(zdoc_tag* d, int i, const std::vector<std::pair<const char*, float>>& members) {
  deftypesrecord(d);
  char path[64];
  std::snprintf(path, sizeof path, "TYPES.TP%d.", i);
  definevarbyname(d, path);
  for (const auto& m : members) {
    std::snprintf(path, sizeof path, "TYPES.TP%d.%s", i, m.first);
    setrealvarbyname(d, path, m.second);
  }
  float n = 0;
  getrealvarbyname(d, "TYPES.NTYPE", &n);
  // The count is only ever raised, so entries may be written in any order.
  if (n < static_cast<float>(i)) setrealvarbyname(d, "TYPES.NTYPE", static_cast<float>(i));
  // Drops any message left by the definitions, so that a later msgok() or code() speaks for the
  // step under test alone.
  clearmsg();
}

// Counts the live tool paths before and after each test, so a step that does not give its paths
// back fails in TearDown even when the test body passes.
class SampleCuts : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    settings = zsampleparams{};
    settings.nickgaps = 1;
    // 0.4363323 radians are 25 degrees.
    settings.cos25 = std::cos(0.4363323);
    pathsbefore = livetoolpaths();
  }
  void TearDown() override {
    EXPECT_EQ(livetoolpaths(), pathsbefore);
    DesignTest::TearDown();
  }
  // A sub-section holding the list.
  zitemtree* put(zitemtree* parent, const char* name, int number, zitem* items) {
    addlistsection(&doc, items, name, number, parent);
    // The new section is found again by its name, so the name should not be in use under the same
    // parent already.
    return samplesubsection(parent, name);
  }
  // A design placed in the section at (dx, dy), holding the items.
  zdoc_tag* placedesign(zitemtree* section, int number, float dx, float dy, std::initializer_list<zitem*> items) {
    zdoc_tag* design = addembeddoc(&doc, "PART.DES");
    // The design is built in memory: it is marked as loaded and given its own root and environment
    // by hand, which the steps need in order to walk into it from the including section.
    design->loaded = 1;
    design->rootsection = newnamedtreenode("");
    initenviron(design, design->rootsection, &design->workenv);
    int k = 0;
    for (zitem* i : items) {
      // Items are numbered 100, 200 and so on in the order of the list.
      ashdr(i)->itemnum = static_cast<uint16_t>(100 * ++k);
      additemnode(design, i, design->rootsection, nullptr);
    }
    zitem* inc = newsectionitem();
    zsectionitem* si = assection(inc);
    // The name is a fixed field of ten characters padded with blanks; the terminating zero of the
    // literal is not copied.
    std::memcpy(si->name, "O1        ", 10);
    si->itemnum = static_cast<uint16_t>(number);
    si->include = 1;
    // The offset comes first, then an identity matrix: the design is shifted by (dx, dy) and
    // neither turned nor scaled.
    si->placement = ztransform_tag{dx, dy, 1, 0, 0, 1};
    addincludenode(inc, design, section);
    // The include item only serves the call above and is deleted here; the section works with its
    // own node.
    ideleteitem_impl(&inc);
    return design;
  }
  // Gives "NAME@number" for each named sub-section in tree order, so one comparison checks names,
  // numbers and order. Entries without a header are plain items and are skipped.
  static std::vector<std::string> children(zitemtree* node) {
    std::vector<std::string> out;
    foreachsectionentry(node, [&](zitemtree* n) {
      if (n->header != nullptr) out.push_back(name(n) + "@" + std::to_string(n->firstnum));
    });
    return out;
  }
  // The list still belongs to the tree: callers read it and must not free it.
  static zitem* itemsof(zitemtree* node) { return gettreeitems(node, nullptr); }

  zsampleparams settings{};
  int pathsbefore = 0;
};

// ---- Nicks -----------------------------------------------------------------

TEST_F(SampleCuts, NickGapsCutTheItemAroundEachNick) {
  // A nick of width 1 centred at 5 takes out 4.5 to 5.5. The extra gap of 0.3 lengthens it on the
  // start side only, to 4.2. A nick at 0.2 would begin at -0.3 and is held to the start of the
  // item. The removed stretch comes back as a nick item of rule 17.
  struct row {
    float at, extra;
    std::vector<seg> pieces;
    seg nick;
  } rows[] = {
      {5.0f, 0.0f, {{0, 0, 4.5f, 0, 1}, {5.5f, 0, 10, 0, 1}}, {4.5f, 0, 5.5f, 0, 17}},
      {5.0f, 0.3f, {{0, 0, 4.2f, 0, 1}, {5.5f, 0, 10, 0, 1}}, {4.2f, 0, 5.5f, 0, 17}},
      // The piece before a nick at the start has no length and goes.
      {0.2f, 0.0f, {{0.7f, 0, 10, 0, 1}}, {0, 0, 0.7f, 0, 17}},
  };
  for (const row& r : rows) {
    settings.nickgapadd = r.extra;
    zitem* items = ln(0, 0, 10, 0);
    setnicks(items, {r.at}, 1.0f);
    zitem* nicks = nullptr;
    // The list is passed by address because its head can change: with the nick at 0.2 the list
    // begins with the piece after the gap.
    splitatnicks(&settings, &items, &nicks);
    const auto got = segs(items);
    ASSERT_EQ(got.size(), r.pieces.size()) << r.at;
    for (size_t k = 0; k < got.size(); ++k) {
      expectseg(got[k], r.pieces[k].x0, 0, r.pieces[k].x1, 0);
      EXPECT_EQ(got[k].rule, 1);
    }
    // The nicks must be gone from the pieces, or a later pass would cut the same gaps again.
    for (zitem* i = items; i != nullptr; i = i->next) EXPECT_EQ(nickcount(i), 0);
    ASSERT_EQ(countlist(nicks), 1);
    expectseg(segs(nicks)[0], r.nick.x0, 0, r.nick.x1, 0);
    EXPECT_EQ(segs(nicks)[0].rule, 17);
    idelitemlist_impl(&items);
    idelitemlist_impl(&nicks);
  }
}

// With gaps off the nick data is still removed from the cuts, but the line stays whole and no
// NICKS section appears. With gaps on, the same section is processed a second time with a new path
// added.
TEST_F(SampleCuts, NickGapsOffKeepGeometryAndMakeNoNicks) {
  settings.nickgaps = 0;
  zitemtree* section = addsection(doc.rootsection, "ONEUP", 100);
  zitemtree* cuts = put(section, "CUTS", 300, nullptr);
  zitem* item = ln(0, 0, 10, 0);
  setnicks(item, {5.0f}, 1.0f);
  put(cuts, "F1", 100, item);
  zenviron env;
  initenviron(&doc, section, &env);
  makenicks(&settings, &env);
  EXPECT_EQ(samplesubsection(section, "NICKS"), nullptr);
  zitem* got = itemsof(samplesubsection(cuts, "F1"));
  ASSERT_EQ(countlist(got), 1);
  expectseg(segs(got)[0], 0, 0, 10, 0);
  EXPECT_EQ(nickcount(got), 0);

  // F1 lost its nicks in the first pass, so the two nick items found below can only come from F2.
  settings.nickgaps = 1;
  item = ln(0, 5, 10, 5);
  setnicks(item, {2.0f, 8.0f}, 1.0f);
  put(cuts, "F2", 200, item);
  makenicks(&settings, &env);
  zitemtree* nicks = samplesubsection(section, "NICKS");
  ASSERT_NE(nicks, nullptr);
  // The new section goes just behind CUTS, which has number 300.
  EXPECT_EQ(nicks->firstnum, 310);
  EXPECT_EQ(countlist(itemsof(nicks)), 2);
  // Nicks of width 1 at 2 and 8 leave 0 to 1.5, 2.5 to 7.5 and 8.5 to 10.
  EXPECT_EQ(countlist(itemsof(samplesubsection(cuts, "F2"))), 3);
}

// A nick of width 5 at 1 would reach from -1.5 to 3.5, past both ends of an item only 3 long, and
// two nicks share that centre. The number of pieces is left open; what must hold is that no piece
// is shorter than 0.005 and no nick longer than the item, within a small tolerance.
TEST_F(SampleCuts, CoincidentAndOversizedNicksNeverLeaveZeroPieces) {
  zitem* items = ln(0, 0, 3, 0);
  setnicks(items, {1.0f, 1.0f, 2.9f}, 5.0f);
  zitem* nicks = nullptr;
  splitatnicks(&settings, &items, &nicks);
  for (zitem* i = items; i != nullptr; i = i->next) EXPECT_GE(itemlength(i), 0.005f);
  for (zitem* i = nicks; i != nullptr; i = i->next) EXPECT_LE(itemlength(i), 3.0f + 1e-3f);
  idelitemlist_impl(&items);
  idelitemlist_impl(&nicks);
}

// ---- Collinear pieces --------------------------------------------------------

TEST_F(SampleCuts, CollinearPiecesMerge) {
  // Lines that touch end to end are joined in both modes; the modes differ only once there is a
  // gap, as the rows below show.
  for (int mode : {0, 1}) {
    zitem* l = list({ln(0, 0, 1, 0), ln(1, 0, 2, 0), ln(2, 0, 3, 0)});
    joincollinearitems(mode, nullptr, 0.0254f, &l);
    ASSERT_EQ(countlist(l), 1) << mode;
    expectseg(segs(l)[0], 0, 0, 3, 0);
    idelitemlist_impl(&l);
  }
  // Mode 1 bridges a gap of 0.5 but not one of 1.5. Mode 0 does not bridge the gap of 0.5 at all.
  struct row {
    float gap;
    int mode;
    int count;
  } rows[] = {{0.5f, 1, 1}, {1.5f, 1, 2}, {0.5f, 0, 2}};
  for (const row& r : rows) {
    zitem* l = list({ln(0, 0, 2, 0), ln(2 + r.gap, 0, 5, 0)});
    joincollinearitems(r.mode, nullptr, 0.0254f, &l);
    EXPECT_EQ(countlist(l), r.count) << r.gap << " " << r.mode;
    idelitemlist_impl(&l);
  }
  // An arc and a line that touches it, and pieces of different pointage.
  zitem* arc = arcitem(0, 0, 5, 0, 1.0f);
  // The tangent of the arc at its end angle 1.0 is (-sin 1, cos 1), so the line carries on from
  // the arc without a bend. Direction and contact would allow a join; the different shapes must
  // prevent it.
  const zgeomline g = asline(arc)->geom;
  const float ex = g.endx, ey = g.endy, tx = -std::sin(1.0f), ty = std::cos(1.0f);
  zitem* l = list({arc, ln(ex, ey, ex + 2 * tx, ey + 2 * ty)});
  joincollinearitems(1, nullptr, 0.0254f, &l);
  EXPECT_EQ(countlist(l), 2);
  idelitemlist_impl(&l);
  l = list({ln(0, 0, 1, 0), ln(1, 0, 2, 0)});
  // The lines touch and are collinear, so the differing pointage is all that keeps them apart.
  asline(l->next)->pointage = 3;
  joincollinearitems(0, nullptr, 0.0254f, &l);
  EXPECT_EQ(countlist(l), 2);
  idelitemlist_impl(&l);
}

// The third line of OUT starts at (1, 0), exactly where the two pieces meet. With the environment
// this branch blocks the join. With a null environment nothing is looked up, and the same
// unchanged list merges into one line.
TEST_F(SampleCuts, TJunctionKeepsPiecesApartWhenAnEnvironmentIsGiven) {
  zitemtree* out = addsection(doc.rootsection, "OUT", 100);
  addline(out, 1, 0, 0, 1, 0);
  addline(out, 2, 1, 0, 2, 0);
  addline(out, 3, 1, 0, 1, 1);
  zenviron env;
  initenviron(&doc, out, &env);
  zitem* l = list({ln(0, 0, 1, 0), ln(1, 0, 2, 0)});
  joincollinearitems(0, &env, 0.0254f, &l);
  EXPECT_EQ(countlist(l), 2);
  joincollinearitems(0, nullptr, 0.0254f, &l);
  EXPECT_EQ(countlist(l), 1);
  idelitemlist_impl(&l);
}

// Blocking by code goes by the plain rule behind a special one: table type 4 becomes rule 15 and
// is seen by code 4, while table type 2 stays rule 2 and is seen by code 2. Code 4 also matches
// rule 4 itself.
TEST_F(SampleCuts, CodedJointTestsSeeSpecialRulesAsTheirPlainRules) {
  // A special rule drawn as crease-like rule 15 (generic type 4 of the
  // table) and one drawn as rule 2.
  ruletypeentry(&doc, 1, {{"TCODE", 45}, {"GENTP", 4}});
  ruletypeentry(&doc, 2, {{"TCODE", 46}, {"GENTP", 2}});
  // Confirms that the table was read as intended before the rows below rely on it.
  ASSERT_NE(findruletype(&doc, 45), nullptr);
  ASSERT_EQ(findruletype(&doc, 45)->gentype, 15);
  struct row {
    int rule;
    int16_t sectionclass;
    int code;
    bool blocked;
  } rows[] = {
      {45, 100, 4, true},   // expanded into 15
      {15, 100, 4, true},   // plain 15
      {4, 100, 4, true},    // a half-cut crease itself
      {15, 100, 2, false},
      {46, 100, 4, false},  // expanded into 2
      {46, 100, 2, true},
      {45, 0, 4, false},    // sections below class 100 are not looked at
      {45, 100, 0, false},  // uncoded tests look for crossings, not rules
  };
  // The joint is the gap from x = 2 to x = 2.5 between these two lines; they are not part of any
  // section.
  zitem* first = ln(0, 0, 2, 0);
  zitem* second = ln(2.5f, 0, 5, 0);
  for (const row& r : rows) {
    zitemtree* section = addsection(doc.rootsection, "JOINT", 100);
    zitemtree* inner = addsection(section, "RULES", 100, r.sectionclass);
    // The possible blocker stands upright at x = 2.25, so it crosses the middle of the gap.
    additemnode(&doc, line(1, 2.25f, -1, 2.25f, 1, static_cast<int16_t>(r.rule)), inner, nullptr);
    updateancestors(inner);
    zenviron env;
    initenviron(&doc, section, &env);
    EXPECT_EQ(jointblocked(&env, first, 2.0f, second, 1, r.code), r.blocked)
        << r.rule << " " << r.sectionclass << " " << r.code;
    EXPECT_TRUE(msgok());
    // Removed after each row, so that the blocker of one row cannot influence the next.
    deletesamplesection(doc.rootsection, "JOINT");
  }
  idelitemlist_impl(&first);
  idelitemlist_impl(&second);
}

// ---- Cut-line groups -----------------------------------------------------------

class CutGroups : public SampleCuts {
 protected:
  // The section always has the same name, so a test that builds several must delete SCUT in
  // between.
  zitemtree* cutsection(std::initializer_list<zitem*> items) {
    return put(doc.rootsection, "SCUT", 100, list(items));
  }
  // Gives the number of items in each named group, in tree order. Lines left directly in the
  // section are not counted. Two lines joined across a gap give 3, because the piece that bridges
  // the gap is an item too.
  std::vector<int> groupsizes(zitemtree* cut) {
    std::vector<int> out;
    foreachsectionentry(cut, [&](zitemtree* n) {
      if (n->header != nullptr) out.push_back(countlist(gettreeitems(n, nullptr)));
    });
    return out;
  }
};

// The same gap of 0.5 is joined under a limit of 1.0 and left open under 0.4. The last two rows
// move the lines to -1000.3 and 7.9, since the result must not depend on where on the sheet the
// cuts lie.
TEST_F(CutGroups, CollinearLinesJoinAcrossGapsUpToTheLimit) {
  struct row {
    float gap, maxjoin, at;
    std::vector<int> sizes;
  } rows[] = {{0.5f, 1.0f, 0, {3}}, {0.5f, 0.4f, 0, {1, 1}}, {0.5f, 1.0f, -1000.3f, {3}}, {0.5f, 1.0f, 7.9f, {3}}};
  for (const row& r : rows) {
    const float a = r.at;
    zitemtree* cut = cutsection({ln(a, a, a + 2, a, 120), ln(a + 2 + r.gap, a, a + 4, a, 120)});
    groupcutlines(&doc, nullptr, r.maxjoin, cut);
    EXPECT_EQ(groupsizes(cut), r.sizes) << r.maxjoin;
    if (r.sizes.size() == 1) {
      zitem* items = gettreeitems(samplesubsection(cut, "G1"), nullptr);
      // The bridging piece must carry rule 120 like the cuts it joins.
      for (zitem* i = items; i != nullptr; i = i->next) EXPECT_EQ(ashdr(i)->typecode, 120);
      EXPECT_EQ(children(cut), std::vector<std::string>{"G1@100"});
    }
    deletesamplesection(doc.rootsection, "SCUT");
  }
}

TEST_F(CutGroups, NickAcrossTheGapKeepsGroupsApart) {
  // A straight nick, and the curved nick of a curved strip rule.
  zitem* curve = nullptr;
  allocitem(&curve, ITEM_BEZIER);
  asbezier(curve)->typecode = 17;
  // The curve begins and ends 0.2 above the cut line and sags to it in the middle: at its half-way
  // point y is (0.2 - 0.2 - 0.2 + 0.2) / 8 = 0 and x is 2.25. Its ends and the straight line
  // between them stay clear of the gap, so a test on the chord alone would miss it.
  const zcoord_tag p[4] = {{2.0f, 0.2f}, {2.2f, -0.2f / 3}, {2.3f, -0.2f / 3}, {2.5f, 0.2f}};
  for (int k = 0; k < 4; ++k) asbezier(curve)->p[k] = p[k];
  for (zitem* nick : {ln(2.0f, 0, 2.5f, 0, 17), curve}) {
    zitemtree* cut = cutsection({ln(0, 0, 2, 0, 120), ln(2.5f, 0, 4, 0, 120)});
    zitemtree* nicks = nullptr;
    // Each nick moves into a tree of its own, which is freed at the end of the round together with
    // the nick.
    treeadditems(&doc, nick, 0, &nicks);
    groupcutlines(&doc, nicks, 1.0f, cut);
    EXPECT_EQ(groupsizes(cut), (std::vector<int>{1, 1})) << nick->type;
    ideletetree_impl(&nicks);
    deletesamplesection(doc.rootsection, "SCUT");
  }
}

// The grouping gets no nicks here, so the outline can only be found through the document. The row
// without a layout shows that the gap would otherwise be joined.
TEST_F(CutGroups, AOneUpOutlineAcrossTheGapKeepsGroupsApart) {
  // Cut lines either side of the left edge of a one-up placed at (10, 0).
  struct row {
    bool layout;
    std::vector<int> sizes;
  } rows[] = {{false, {3}}, {true, {1, 1}}};
  for (const row& r : rows) {
    zitemtree* l1 = nullptr;
    if (r.layout) {
      l1 = addsection(doc.rootsection, "L1", 50);
      placedesign(l1, 100, 10, 0, {ln(0, 0, 10, 0, 1), ln(10, 0, 10, 10, 1), ln(10, 10, 0, 10, 1), ln(0, 10, 0, 0, 1)});
    }
    // The gap runs from 9.75 to 10.25, within the limit of 1.0, and the outline's left edge at x =
    // 10 passes through its middle.
    zitemtree* cut = cutsection({ln(7, 5, 9.75f, 5, 120), ln(10.25f, 5, 13, 5, 120)});
    groupcutlines(&doc, nullptr, 1.0f, cut);
    EXPECT_TRUE(msgok()) << code();
    EXPECT_EQ(groupsizes(cut), r.sizes) << r.layout;
    deletesamplesection(doc.rootsection, "SCUT");
    if (l1 != nullptr) deletesamplesection(doc.rootsection, "L1");
  }
}

// Touching ends alone do not make a group: the two lines share the corner (2, 0) but stand at a
// right angle, so each gets its own.
TEST_F(CutGroups, RightAngleSplitsAndShortGapsJoinAlongsideOtherCuts) {
  zitemtree* cut = cutsection({ln(0, 0, 2, 0, 120), ln(2, 0, 2, 2, 120)});
  groupcutlines(&doc, nullptr, 1.0f, cut);
  EXPECT_EQ(groupsizes(cut), (std::vector<int>{1, 1}));
  deletesamplesection(doc.rootsection, "SCUT");

  // With a gap of 0.05 the long lines are joined in spite of the short cut, which gives their
  // group and the short one. With a gap of 0.5 the short cut keeps them apart, which gives three.
  struct row {
    float gap;
    size_t groups;
  } rows[] = {{0.05f, 2}, {0.5f, 3}};
  for (const row& r : rows) {
    const float m = 2 + r.gap / 2;
    // A short cut across the middle of the gap, 5 degrees off its line: it
    // runs along the gap but is never joined itself.
    cut = cutsection({ln(0, 0, 2, 0, 120), ln(2 + r.gap, 0, 4, 0, 120), ln(m - 0.02f, -0.0017f, m + 0.02f, 0.0017f, 120)});
    groupcutlines(&doc, nullptr, 1.0f, cut);
    EXPECT_EQ(groupsizes(cut).size(), r.groups) << r.gap;
    deletesamplesection(doc.rootsection, "SCUT");
  }
}

// The step of 10 set in the view must not show up in the group numbers, which go up by 100.
TEST_F(CutGroups, GroupsAreNumberedInRoundStepsWhateverTheViewIncrement) {
  view.itemstep = 10;
  zitemtree* cut = cutsection({ln(0, 0, 2, 0, 120), ln(2, 0, 2, 2, 120)});
  groupcutlines(&doc, nullptr, 1.0f, cut);
  EXPECT_EQ(children(cut), (std::vector<std::string>{"G1@100", "G2@200"}));
  deletesamplesection(doc.rootsection, "SCUT");
}

// Running out of section numbers has to be noticed before the section is changed. The test expects
// the message, the same number of items as before and no group left behind.
TEST_F(CutGroups, TooManyGroupsLeaveTheSectionAsItWas) {
  zitem* items = nullptr;
  zitem* tail = nullptr;
  for (int k = 0; k < 30000; ++k) {
    // Short diagonals on a grid of 200 columns spaced 3 apart. The next diagonal on the same line
    // begins about 2.8 further on, beyond the limit of 1.0, so nothing joins and 30000 groups
    // would be needed.
    const float x = static_cast<float>(k % 200) * 3.0f, y = static_cast<float>(k / 200) * 3.0f;
    appenditemtail(ln(x, y, x + 1, y + 1, 120), &items, &tail);
  }
  zitemtree* cut = put(doc.rootsection, "SCUT", 100, items);
  const int before = countlist(gettreeitems(cut, nullptr));
  groupcutlines(&doc, nullptr, 1.0f, cut);
  EXPECT_EQ(code(), "UILSPA");
  EXPECT_EQ(countlist(gettreeitems(cut, nullptr)), before);
  bool anygroup = false;
  foreachsectionentry(cut, [&](zitemtree* n) { anygroup = anygroup || (n->header != nullptr && name(n)[0] == 'G'); });
  EXPECT_FALSE(anygroup);
  clearmsg();
}

// ---- Cutting order ---------------------------------------------------------------

zitem* square(float x, float y, float size, int rule = 1) {
  // Runs counter-clockwise from (x, y): bottom, right, top, left. Several tests rely on this order
  // and on the start in the lower left corner.
  return list({ln(x, y, x + size, y, rule), ln(x + size, y, x + size, y + size, rule),
               ln(x + size, y + size, x, y + size, rule), ln(x, y + size, x, y, rule)});
}

// The longest line, 10 long, is cut at its middle (6, 1). Everything up to there keeps its
// direction; the rest is taken from the far end and reversed. Both halves therefore run towards
// (6, 1), and five items become six.
TEST_F(SampleCuts, SplitLongestItemCutsFromBothEndsTowardsItsMiddle) {
  // A, B, P (longest), Q, D along a staircase.
  zitem* c = list({ln(0, 0, 1, 0), ln(1, 0, 1, 1), ln(1, 1, 11, 1), ln(11, 1, 11, 2), ln(11, 2, 12, 2)});
  splitlongestitem(&c);
  const auto got = segs(c);
  ASSERT_EQ(got.size(), 6u);
  expectseg(got[0], 0, 0, 1, 0);
  expectseg(got[1], 1, 0, 1, 1);
  expectseg(got[2], 1, 1, 6, 1);
  expectseg(got[3], 12, 2, 11, 2);
  expectseg(got[4], 11, 2, 11, 1);
  expectseg(got[5], 11, 1, 6, 1);
  idelitemlist_impl(&c);
}

TEST_F(SampleCuts, OpenChainWithBothEndsOnOneSideIsClosedAlongThatSide) {
  // A U shape open at the bottom: both ends lie on the bottom of its box.
  zitem* u = list({ln(0, 0, 0, 10), ln(0, 10, 10, 10), ln(10, 10, 10, 0)});
  // The result is a separate chain, and the input stays with the caller, so both are freed below.
  // The same holds for a chain that is closed already.
  zitem* closed = closeopenchain(u, 1.0f);
  ASSERT_NE(closed, nullptr);
  zcoord_tag s, e;
  chainends(closed, &s, &e);
  EXPECT_NEAR(s.x, e.x, 1e-3f);
  EXPECT_NEAR(s.y, e.y, 1e-3f);
  // The route runs down from (10,0) to the box bottom, along it, and up.
  const auto got = segs(closed);
  // The three sides of the U are followed by three closing pieces. These have rule 0, which tells
  // them from real cuts, and dip no more than 2 below the box.
  ASSERT_EQ(got.size(), 6u);
  for (size_t k = 3; k < got.size(); ++k) {
    EXPECT_EQ(got[k].rule, 0);
    EXPECT_LE(std::fmin(got[k].y0, got[k].y1), 0.0f + 1e-3f);
    EXPECT_GE(std::fmin(got[k].y0, got[k].y1), -2.0f - 1e-3f);
  }
  idelitemlist_impl(&closed);
  // A closed chain comes back as a copy.
  zitem* sq = square(0, 0, 5);
  closed = closeopenchain(sq, 1.0f);
  EXPECT_EQ(countlist(closed), 4);
  idelitemlist_impl(&closed);
  idelitemlist_impl(&sq);
  idelitemlist_impl(&u);
}

// Without an INSIDE section the non-loop paths are moved into a new one and renamed. The order is
// chosen so that the last hole ends close to where the outline begins, which keeps the move to the
// outline short.
TEST_F(SampleCuts, HolePathsGoUnderANewInsideAndEndNearTheOuterStart) {
  zitemtree* cuts = addsection(doc.rootsection, "CUTS", 300);
  zitemtree* outside = put(cuts, "OUTSIDE", 100, nullptr);
  put(outside, "F1", 100, square(0, 0, 100));
  zitemtree* nonloops = put(cuts, "NONLOOPS", 200, nullptr);
  // Three slits; the one nearest the outline's start (0,0) must come last.
  put(nonloops, "N1", 100, ln(10, 10, 12, 10));
  put(nonloops, "N2", 200, ln(80, 80, 82, 80));
  put(nonloops, "N3", 300, ln(50, 50, 52, 50));
  zenviron env;
  initenviron(&doc, cuts, &env);
  orderholepaths(&env);
  EXPECT_EQ(samplesubsection(cuts, "NONLOOPS"), nullptr);
  zitemtree* inside = samplesubsection(cuts, "INSIDE");
  ASSERT_NE(inside, nullptr);
  // 80 is below the 100 of OUTSIDE, so the holes come before the outline.
  EXPECT_EQ(inside->firstnum, 80);
  EXPECT_EQ(children(inside), (std::vector<std::string>{"H1@100", "H2@200", "H3@300"}));
  zitem* last = gettreeitems(samplesubsection(inside, "H3"), nullptr);
  // The slit near the start spans x = 10 to 12. Its direction is left open, so the smaller of its
  // two ends is checked.
  EXPECT_LT(std::fmin(asline(last)->geom.startx, asline(last)->geom.endx), 13.0f);
  // The outline path is renamed as well: F1 is now H1.
  EXPECT_EQ(children(outside), std::vector<std::string>{"H1@100"});
}

// A large INSIDE section with no outline beside it must come out in the order it went in.
TEST_F(SampleCuts, TwoThousandHolePathsKeepTheirOrder) {
  zitemtree* cuts = addsection(doc.rootsection, "CUTS", 300);
  zitemtree* inside = put(cuts, "INSIDE", 100, nullptr);
  for (int k = 0; k < 2000; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "H%d", k + 1);
    // 7919 and 2000 have no common factor, so k * 7919 % 2000 gives each value from 0 to 1999
    // once, in scrambled order. Two exchanged paths, or paths sorted by position, would show up at
    // once.
    const float x = static_cast<float>((k * 7919) % 2000);
    put(inside, name, k + 1, ln(x, 0, x, 1));
  }
  zenviron env;
  initenviron(&doc, cuts, &env);
  orderholepaths(&env);
  std::vector<float> xs;
  foreachsectionentry(inside, [&](zitemtree* n) { xs.push_back(asline(gettreeitems(n, nullptr))->geom.startx); });
  ASSERT_EQ(xs.size(), 2000u);
  for (int k = 0; k < 2000; ++k) EXPECT_EQ(xs[static_cast<size_t>(k)], static_cast<float>((k * 7919) % 2000)) << k;
}

// ---- Non-loop networks --------------------------------------------------------------

TEST_F(SampleCuts, JunctionJoinsItsTwoLongestBranches) {
  // Three branches of length 5, 3 and 1 leave the junction at (0, 0). The two longest become one
  // chain that passes through it, and the shortest stays on its own.
  zitemtree* cuts = addsection(doc.rootsection, "CUTS", 300);
  zitemtree* nonloops = put(cuts, "NONLOOPS", 200, nullptr);
  put(nonloops, "N1", 100, ln(0, 0, 5, 0));
  put(nonloops, "N2", 200, ln(0, 0, 0, 3));
  put(nonloops, "N3", 300, ln(0, 0, -1, 0));
  zenviron env;
  initenviron(&doc, cuts, &env);
  joinnonloopbranches(&env);
  std::vector<std::vector<seg>> chains;
  foreachsectionentry(nonloops, [&](zitemtree* n) { chains.push_back(segs(gettreeitems(n, nullptr))); });
  ASSERT_EQ(chains.size(), 2u);
  // The tree order of the chains is not under test, so the longer one is brought to the front.
  std::sort(chains.begin(), chains.end(), [](auto& a, auto& b) { return a.size() > b.size(); });
  ASSERT_EQ(chains[0].size(), 2u);
  // The branch of length 3 runs into the junction, the one of 5 leaves it.
  expectseg(chains[0][0], 0, 3, 0, 0);
  expectseg(chains[0][1], 0, 0, 5, 0);
  EXPECT_EQ(chains[1].size(), 1u);
}

// The right side of the loop is made of two lines that meet at (100, 50), so the chain touches the
// loop at a joint between items.
TEST_F(SampleCuts, ChainsTouchingLoopsMergeIntoThem) {
  settings.junctionmode = 0;
  zitemtree* cuts = addsection(doc.rootsection, "CUTS", 300);
  zitemtree* outside = put(cuts, "OUTSIDE", 100, nullptr);
  zitemtree* loop = put(outside, "F1", 100,
                        list({ln(0, 0, 100, 0), ln(100, 0, 100, 50), ln(100, 50, 100, 100), ln(100, 100, 0, 100),
                              ln(0, 100, 0, 0)}));
  zitemtree* nonloops = put(cuts, "NONLOOPS", 200, nullptr);
  // Starts on the loop's second side: reversed to run towards the loop.
  put(nonloops, "N1", 100, ln(100, 50, 90, 50));
  zenviron env;
  initenviron(&doc, cuts, &env);
  attachnonloops(&settings, &env);
  // The only chain has gone into the loop, and the empty section is removed with it.
  EXPECT_EQ(samplesubsection(cuts, "NONLOOPS"), nullptr);
  // OUTSIDE was created with number 100 and is renumbered by the step.
  EXPECT_EQ(outside->firstnum, 200);
  const auto got = segs(gettreeitems(loop, nullptr));
  ASSERT_EQ(got.size(), 6u);
  // Cut from its free end into the loop right after the item ending there.
  expectseg(got[2], 90, 50, 100, 50);
  expectseg(got[1], 100, 0, 100, 50);

  // A chain touching no loop stays.
  nonloops = put(cuts, "NONLOOPS", 250, nullptr);
  // Lies inside the square but touches none of its sides, so its section has to survive.
  put(nonloops, "N1", 100, ln(40, 40, 45, 45));
  attachnonloops(&settings, &env);
  EXPECT_NE(samplesubsection(cuts, "NONLOOPS"), nullptr);
}

// ---- Perforations and inside cuts ---------------------------------------------------

TEST_F(SampleCuts, PerforationsAreCodedOrderedAndCutBack) {
  settings.perfcutback = 1.0f;
  zitemtree* section = addsection(doc.rootsection, "ONEUP", 100);
  additemnode(&doc, line(1, 0, 50, 5, 50, 9), section, nullptr);
  additemnode(&doc, line(2, 0, 0, 5, 0, 3), section, nullptr);
  additemnode(&doc, line(3, 0, 10, 5, 10, 4), section, nullptr);
  additemnode(&doc, line(4, 0, 20, 1, 20, 3), section, nullptr);
  additemnode(&doc, line(5, 0, 30, 5, 30, 1), section, nullptr);
  zenviron env;
  initenviron(&doc, section, &env);
  makeperfpaths(&settings, &env);
  zitemtree* perfs = samplesubsection(section, "PERFS");
  ASSERT_NE(perfs, nullptr);
  // The last item of the section has number 5, and PERFS follows 100 after it.
  EXPECT_EQ(perfs->firstnum, 105);
  const auto got = segs(gettreeitems(perfs, nullptr));
  ASSERT_EQ(got.size(), 4u);
  std::vector<int> rules;
  for (const seg& g : got) rules.push_back(g.rule);
  EXPECT_EQ(rules.back(), 128);
  int checked = 0;
  for (const seg& g : got) {
    const float len = std::hypot(g.x1 - g.x0, g.y1 - g.y0);
    float want = 4.5f;  // codes 4 and 128 lose half the cut-back
    // Rule 3 loses the full cut-back of 1.0, so 5 becomes 4. The line that is only 1 long would
    // vanish and is held at 0.2 instead.
    if (g.rule == 3) want = g.y0 == 0 ? 4.0f : 0.2f;
    EXPECT_NEAR(len, want, 1e-3f) << g.rule << " at " << g.y0;
    ++checked;
  }
  EXPECT_EQ(checked, 4);
  zitemtree* plain = addsection(doc.rootsection, "PLAIN", 200);
  additemnode(&doc, line(1, 0, 0, 5, 0, 1), plain, nullptr);
  // A section without perforations gets no PERFS section, not even an empty one.
  initenviron(&doc, plain, &env);
  makeperfpaths(&settings, &env);
  EXPECT_EQ(samplesubsection(plain, "PERFS"), nullptr);
}

// The arc is 10 long, and 1.0 is the total taken off, not the amount for each end. Its new end
// must still lie 10 from the centre, which would fail if the ends were moved along a straight
// line.
TEST_F(SampleCuts, TrimmedArcKeepsItsCircle) {
  zitem* a = arcitem(0, 0, 10, 0, 1.0f);
  trimperfends(a, 1.0f);
  const zgeomline& g = asline(a)->geom;
  EXPECT_NEAR(std::hypot(g.endx, g.endy), 10.0f, 1e-3f);
  EXPECT_NEAR(g.length, 9.0f, 1e-3f);
  idelitemlist_impl(&a);
}

// H1 joins two sides of the outline and is split at its middle (5, 5), so both halves run inwards.
// H2 touches the outline only at its end (5, 0) and is turned round to start there.
TEST_F(SampleCuts, InsideCutWithBothEndsOnTheOutlineCutsFromBothEnds) {
  settings.splitcuts = 1;
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  zitem* outline = square(0, 0, 10);
  for (zitem* i = outline; i != nullptr;) {
    // Each side is unhooked and its successor kept first, because the items are added to the
    // section one at a time.
    zitem* n = i->next;
    i->next = nullptr;
    additemnode(&doc, i, l1, nullptr);
    i = n;
  }
  zitemtree* cuts = addsection(doc.rootsection, "CUTS", 300);
  zitemtree* inside = put(cuts, "INSIDE", 100, nullptr);
  zitemtree* both = put(inside, "H1", 100, ln(0, 5, 10, 5));
  zitemtree* oneend = put(inside, "H2", 200, ln(5, 2, 5, 0));
  zenviron l1env;
  initenviron(&doc, l1, &l1env);
  // The environment is that of the outline's section; the paths to be changed are in a different
  // one.
  orientinsidecuts(&settings, &l1env, cuts);
  auto got = segs(gettreeitems(both, nullptr));
  ASSERT_EQ(got.size(), 2u);
  expectseg(got[0], 0, 5, 5, 5);
  expectseg(got[1], 10, 5, 5, 5);
  got = segs(gettreeitems(oneend, nullptr));
  ASSERT_EQ(got.size(), 1u);
  expectseg(got[0], 5, 0, 5, 2);
}

// ---- Loop start, fillets, right turns -----------------------------------------------

TEST_F(SampleCuts, FilletsRoundRightAnglesButNotShallowTurns) {
  settings.makefillets = 1;
  settings.cornerradius = 1.0f;
  settings.minfilletlength = 0.1f;
  zitem* l = list({ln(0, 0, 5, 0), ln(5, 0, 5, 5)});
  filletcorners(&settings, &l);
  // The lines on both sides of the corner are shortened, and the fillet goes between them as a new
  // item.
  ASSERT_EQ(countlist(l), 3);
  EXPECT_NEAR(asline(l->next)->geom.radius, 1.0f, 1e-3f);
  idelitemlist_impl(&l);
  // The item after the corner loses its first 1.0; its nick stays at (5, 3).
  l = list({ln(0, 0, 5, 0), ln(5, 0, 5, 5)});
  setnicks(l->next, {3.0f}, 1.0f);
  filletcorners(&settings, &l);
  ASSERT_EQ(countlist(l), 3);
  static zbridgedata rec;
  ASSERT_EQ(igetbridgedata_impl(l->next->next, &rec), 1);
  ASSERT_EQ(rec.nickcount, 1);
  // The shortened line starts at (5, 1), so the nick's distance from its start has to drop from 3
  // to 2 for the nick to stay where it was.
  EXPECT_NEAR(asline(l->next->next)->geom.starty + rec.nickcentres[0], 3.0f, 1e-3f);
  idelitemlist_impl(&l);
  // A turn of 3 degrees, given in radians; no arc is put in and both lines stay.
  const float a = 3.0f * 0.01745329f;
  l = list({ln(0, 0, 5, 0), ln(5, 0, 5 + 5 * std::cos(a), 5 * std::sin(a))});
  filletcorners(&settings, &l);
  EXPECT_EQ(countlist(l), 2);
  idelitemlist_impl(&l);
}

// The negative angle bends the second line clockwise, to the right. At 20 degrees the turn is left
// alone; at 90 degrees the line running into it is reversed, so that it starts at x = 10.
TEST_F(SampleCuts, OnlySharpRightTurnsAreReversed) {
  struct row {
    float degrees;
    bool reversed;
  } rows[] = {{20, false}, {90, true}};
  for (const row& r : rows) {
    const float a = -r.degrees * 0.01745329f;
    zitem* l = list({ln(0, 0, 10, 0), ln(10, 0, 10 + 10 * std::cos(a), 10 * std::sin(a))});
    EXPECT_EQ(isrightturn(l, l->next), r.reversed);
    reverseintorightturns(&l);
    EXPECT_EQ(asline(l)->geom.startx == 10.0f, r.reversed) << r.degrees;
    idelitemlist_impl(&l);
  }
}

// A curve between two right turns is halved and its second half reversed,
// like a line.
TEST_F(SampleCuts, CurvesIntoRightTurnsAreReversedToo) {
  zitem* q = nullptr;
  allocitem(&q, ITEM_BEZIER);
  asbezier(q)->typecode = 1;
  // The control points lie evenly about x = 5 on a straight line, so half-way along the curve x is
  // (0 + 9 + 21 + 10) / 8 = 5.
  const zcoord_tag p[4] = {{0, 0}, {3, 0}, {7, 0}, {10, 0}};
  for (int k = 0; k < 4; ++k) asbezier(q)->p[k] = p[k];
  zitem* l = list({ln(0, -10, 0, 0), q, ln(10, 0, 10, -10)});
  reverseintorightturns(&l);
  ASSERT_EQ(countlist(l), 4);
  // The second half runs back from the right turn at (10, 0) to the middle. The first half before
  // it keeps its direction, so the two end at the same point.
  const zitem* half = l->next->next;
  ASSERT_EQ(half->type, ITEM_BEZIER);
  EXPECT_NEAR(asbezier(half)->p[0].x, 10.0f, 1e-3f);
  EXPECT_NEAR(asbezier(half)->p[3].x, 5.0f, 1e-3f);
  EXPECT_NEAR(asbezier(l->next)->p[3].x, 5.0f, 1e-3f);
  idelitemlist_impl(&l);
}

// The nick covers 29.5 to 30.5 of the bottom side, and the loop is made to start at its far edge.
// The bottom side is split there, so four items become five.
TEST_F(SampleCuts, LoopStartsInTheNickFarthestFromTheCorners) {
  zitem* loop = square(0, 0, 100);
  setnicks(loop, {30.0f}, 1.0f);
  std::vector<zcornerrun*> runs;
  const zcoord_tag corners[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  zcornerrun* head = nullptr;
  // Built from the last corner to the first, because each run is put at the head; the finished
  // list is in loop order. The position is the distance along the loop, 100 for each side.
  for (int k = 3; k >= 0; --k) {
    zcornerrun* r = newcornerrun();
    r->startpt = corners[k];
    r->endpt = corners[(k + 1) % 4];
    r->position = 100.0f * static_cast<float>(k);
    r->next = head;
    head = r;
  }
  restartatnick(head, &loop);
  EXPECT_NEAR(asline(loop)->geom.startx, 30.5f, 1e-3f);
  EXPECT_NEAR(asline(loop)->geom.starty, 0.0f, 1e-3f);
  EXPECT_EQ(countlist(loop), 5);
  while (head != nullptr) {
    // The successor is read before the run goes back to the pool.
    zcornerrun* n = head->next;
    poolcornerrun(head);
    head = n;
  }
  idelitemlist_impl(&loop);
  // Without nicks the start stays.
  loop = square(0, 0, 100);
  restartatnick(nullptr, &loop);
  EXPECT_EQ(asline(loop)->geom.startx, 0.0f);
  idelitemlist_impl(&loop);
}

// ---- Corner treatment -----------------------------------------------------------------

TEST_F(SampleCuts, CornerTreatmentGuardsAndRuns) {
  zitemtree* loops = addsection(doc.rootsection, "OUTSIDE", 100);
  // Three settings that must leave the loop exactly as it was: an angle of 0, an angle of 179.9
  // and method 0.
  struct row {
    double angle, width;
    int method;
    bool changes;
  } rows[] = {{0.0, 1.0, 1, false}, {179.9, 1.0, 1, false}, {90.0, 1.0, 0, false}};
  for (const row& r : rows) {
    settings.cornerangle = r.angle;
    settings.cornerwidth = r.width;
    settings.cornermethod = r.method;
    zitemtree* loop = put(loops, "F1", 100, square(0, 0, 10));
    const auto before = segs(gettreeitems(loop, nullptr));
    treatloopcorners(&doc, &settings, 0, loop);
    const auto after = segs(gettreeitems(loop, nullptr));
    ASSERT_EQ(before.size(), after.size()) << r.angle;
    for (size_t k = 0; k < before.size(); ++k) expectseg(after[k], before[k].x0, before[k].y0, before[k].x1, before[k].y1);
    deletesamplesection(loops, "F1");
  }
  settings.cornerangle = 120.0;
  settings.cornerwidth = 1.0;
  settings.cornermethod = 1;
  zitemtree* loop = put(loops, "F1", 100, square(0, 0, 10));
  treatloopcorners(&doc, &settings, 0, loop);
  // With a limit of 120 degrees the four right angles of the square count as corners. The runs
  // built for them must all be back in the pool afterwards.
  EXPECT_EQ(lastcornerrunscount(), 4);
  EXPECT_EQ(livecornerruns(), 0);
}

TEST_F(SampleCuts, SharpCornersAreCutIntoFromBothSides) {
  // Each side of the square in three pieces: the last one arrives at the
  // corner and is cut backwards from it.
  zitem* sq = nullptr;
  zitem* tail = nullptr;
  const float c[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  for (int k = 0; k < 4; ++k) {
    const float dx = (c[k + 1][0] - c[k][0]) / 10, dy = (c[k + 1][1] - c[k][1]) / 10;
    // The pieces run from 0 to 1, 1 to 9 and 9 to 10 along each side, so the outer ones are
    // exactly as long as the corner width.
    for (auto [a, b] : {std::pair{0, 1}, std::pair{1, 9}, std::pair{9, 10}})
      appenditemtail(ln(c[k][0] + a * dx, c[k][1] + a * dy, c[k][0] + b * dx, c[k][1] + b * dy), &sq, &tail);
  }
  settings.cornerangle = 120.0;
  settings.cornerwidth = 1.0;
  settings.cornermethod = 1;
  zitemtree* loops = addsection(doc.rootsection, "OUTSIDE", 100);
  zitemtree* loop = put(loops, "F1", 100, sq);
  treatloopcorners(&doc, &settings, 0, loop);
  const auto got = segs(gettreeitems(loop, nullptr));
  ASSERT_EQ(got.size(), 12u);
  int reversed = 0;
  for (const seg& g : got) {
    // Every piece keeps its place on the outline.
    const bool onside = std::fabs(g.y0 - g.y1) < 1e-3f || std::fabs(g.x0 - g.x1) < 1e-3f;
    EXPECT_TRUE(onside);
    const bool atcorner = (std::fabs(g.x0) < 1e-3f || std::fabs(g.x0 - 10) < 1e-3f) &&
                          (std::fabs(g.y0) < 1e-3f || std::fabs(g.y0 - 10) < 1e-3f);
    const float len = std::hypot(g.x1 - g.x0, g.y1 - g.y0);
    if (atcorner && std::fabs(len - 1) < 1e-3f) {
      // A corner piece: cut away from the corner it arrives at.
      const float ex = g.x1 - g.x0, ey = g.y1 - g.y0;
      // The square runs counter-clockwise, so the bottom side goes right, the right side up, the
      // top left and the left side down. A piece that runs against the direction of its side has
      // been reversed.
      const bool backwards = (ex < -0.5f && g.y0 < 1e-3f) || (ey < -0.5f && g.x0 > 9.999f) ||
                             (ex > 0.5f && g.y0 > 9.999f) || (ey > 0.5f && g.x0 < 1e-3f);
      if (backwards) ++reversed;
    }
  }
  // One piece for each corner. The pieces that leave the corners already run away from them and
  // keep their direction.
  EXPECT_EQ(reversed, 4);
  EXPECT_EQ(livecornerruns(), 0);
}

// ---- Item classes ---------------------------------------------------------------------

TEST_F(SampleCuts, TextsOnlyGiveJustOther) {
  zitemtree* section = addsection(doc.rootsection, "ONEUP", 100);
  zitem* t = nullptr;
  allocitem(&t, ITEM_TEXT);
  ashdr(t)->itemnum = 1;
  additemnode(&doc, t, section, nullptr);
  // The return value is the CUTS section, and it is null when nothing was sorted into it.
  EXPECT_EQ(classifysampleitems(&doc, section, nullptr), nullptr);
  EXPECT_EQ(children(section), std::vector<std::string>{"OTHER@100"});
}

// Rules 93, 94 and 96 are treated as cuts along with rule 1, rule 9 goes to PERFA and rule 2 to
// OTHER. The cuts are sorted before the comparison because their order is not under test.
TEST_F(SampleCuts, RuleTypesSortIntoCutsPerforationsAndOther) {
  zitemtree* section = addsection(doc.rootsection, "ONEUP", 100);
  const int rules[] = {93, 94, 96, 9, 2, 1};
  for (int k = 0; k < 6; ++k)
    additemnode(&doc, line(k + 1, 0, 10.0f * k, 5, 10.0f * k, static_cast<int16_t>(rules[k])), section, nullptr);
  zitemtree* cuts = classifysampleitems(&doc, section, nullptr);
  ASSERT_NE(cuts, nullptr);
  EXPECT_EQ(children(section), (std::vector<std::string>{"OTHER@100", "PERFA@200", "CUTS@300"}));
  std::vector<int> cutrules;
  for (const seg& g : segs(gettreeitems(cuts, nullptr))) cutrules.push_back(g.rule);
  std::sort(cutrules.begin(), cutrules.end());
  EXPECT_EQ(cutrules, (std::vector<int>{1, 93, 94, 96}));
  EXPECT_EQ(segs(gettreeitems(samplesubsection(section, "PERFA"), nullptr))[0].rule, 9);
}

// The line at y = 50 lies on the notch and is the first item of the section, so the section's own
// order would put it first. The notch list is only read and stays with the caller.
TEST_F(SampleCuts, CutsOnANotchComeLast) {
  zitemtree* section = addsection(doc.rootsection, "ONEUP", 100);
  additemnode(&doc, line(1, 10, 50, 20, 50), section, nullptr);
  additemnode(&doc, line(2, 0, 0, 10, 0), section, nullptr);
  additemnode(&doc, line(3, 0, 10, 10, 10), section, nullptr);
  zitem* notch = ln(0, 50, 100, 50, 41);
  zitemtree* cuts = classifysampleitems(&doc, section, notch);
  ASSERT_NE(cuts, nullptr);
  const auto got = segs(gettreeitems(cuts, nullptr));
  ASSERT_EQ(got.size(), 3u);
  expectseg(got.back(), 10, 50, 20, 50);
  idelitemlist_impl(&notch);
}

// The design is placed at (0, 20), and its items are sorted by rule like those of the section.
// They arrive in the section's coordinates, so the perforation at y = 1 is found at y = 21.
TEST_F(SampleCuts, IncludedDesignsAreClassifiedInPlace) {
  zitemtree* section = addsection(doc.rootsection, "ONEUP", 100);
  additemnode(&doc, line(1, 0, 0, 10, 0), section, nullptr);
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  placedesign(section, 200, 0, 20, {ln(0, 0, 5, 0, 1), ln(0, 1, 5, 1, 9), text});
  zitemtree* cuts = classifysampleitems(&doc, section, nullptr);
  ASSERT_NE(cuts, nullptr);
  EXPECT_EQ(children(section), (std::vector<std::string>{"OTHER@100", "PERFA@200", "CUTS@300"}));
  auto got = segs(gettreeitems(cuts, nullptr));
  ASSERT_EQ(got.size(), 2u);
  std::sort(got.begin(), got.end(), [](const seg& a, const seg& b) { return a.y0 < b.y0; });
  expectseg(got[0], 0, 0, 10, 0);
  expectseg(got[1], 0, 20, 5, 20);
  const auto perfs = segs(gettreeitems(samplesubsection(section, "PERFA"), nullptr));
  ASSERT_EQ(perfs.size(), 1u);
  expectseg(perfs[0], 0, 21, 5, 21);
  EXPECT_EQ(countlist(gettreeitems(samplesubsection(section, "OTHER"), nullptr)), 1);
}

TEST_F(SampleCuts, NotchReferencesFollowTheRuleTypeTable) {
  ASSERT_EQ(setrealvarbyname(&doc, "CAL", 1.0f), 1);
  ruletypeentry(&doc, 1, {{"TCODE", 41}, {"VNOTCH", 1}, {"VANGLE", 45}, {"VSIDE", 1}});
  ruletypeentry(&doc, 2, {{"TCODE", 42}, {"HNOTCH", 1}, {"VANGLE", 45}, {"VSIDE", 1}});
  ruletypeentry(&doc, 3, {{"TCODE", 43}, {"RECOMP", 1}, {"VANGLE", 0.5f}});
  ruletypeentry(&doc, 4, {{"TCODE", 44}, {"WIDTH", 1}});
  const zruletype* h = findruletype(&doc, 42);
  const zruletype* r = findruletype(&doc, 43);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(findruletype(&doc, 41)->kind, RKIND_NOTCH);
  ASSERT_EQ(h->kind, RKIND_NOTCH);
  ASSERT_EQ(r->kind, RKIND_RECOMP);
  // The table works out the widths, so the expected notch points below are built from them and not
  // from fixed numbers.
  const float hw = h->width, rw = r->width;
  // With a width near zero a missing offset would go unnoticed in the centre checks.
  ASSERT_GT(std::fabs(hw), 0.1f);
  ASSERT_GT(std::fabs(rw), 0.1f);
  zitemtree* section = addsection(doc.rootsection, "ONEUP", 100);
  additemnode(&doc, line(1, 0, 0, 10, 0, 41), section, nullptr);
  additemnode(&doc, line(2, 0, 5, 10, 5, 42), section, nullptr);
  additemnode(&doc, line(3, 0, 8, 0, 18, 43), section, nullptr);
  additemnode(&doc, line(4, 0, 30, 10, 30, 44), section, nullptr);  // a plain rule
  additemnode(&doc, line(5, 0, 40, 10, 40, 45), section, nullptr);  // no entry
  additemnode(&doc, line(6, 0, 50, 10, 50, 1), section, nullptr);
  // A notch of a placed design comes in the section's coordinates.
  placedesign(section, 300, 100, 0, {ln(0, 0, 10, 0, 41)});
  zenviron env;
  initenviron(&doc, section, &env);
  zitem* refs = collectnotchrefs(&env);
  // Two notch rules and one re-compression rule of the section, and one notch of the placed
  // design. The plain rule 44, the undefined rule 45 and rule 1 are passed over.
  ASSERT_EQ(countlist(refs), 4);
  const zlineitem* v = asline(refs);
  const zlineitem* hn = asline(refs->next);
  const zlineitem* rc = asline(refs->next->next);
  const zlineitem* inc = asline(refs->next->next->next);
  // Side 1 without the offset flag: only the second code changes.
  EXPECT_EQ(v->typecode, 41);
  EXPECT_EQ(v->pointage, 1);
  expectseg(segs(refs)[0], 0, 0, 10, 0);
  // With the offset flag the rule runs backwards and its centre is the
  // notch point: the new start moved along the normal at the old start.
  EXPECT_EQ(hn->pointage, 1);
  expectseg(segs(refs->next)[0], 10, 5, 0, 5);
  EXPECT_NEAR(hn->geom.centrex, 10, 1e-3f);
  // The rule ran from (0, 5) to (10, 5) and now starts at (10, 5). The notch point lies at a right
  // angle to it, hw below that new start.
  EXPECT_NEAR(hn->geom.centrey, 5 - hw, 1e-3f);
  // A re-compression rule always carries its point; side 0 keeps the direction.
  EXPECT_EQ(rc->pointage, 2);
  expectseg(segs(refs->next->next)[0], 0, 8, 0, 18);
  // The rule runs upwards from (0, 8), so its right-angle offset is along x.
  EXPECT_NEAR(rc->geom.centrex, rw, 1e-3f);
  EXPECT_NEAR(rc->geom.centrey, 8, 1e-3f);
  EXPECT_EQ(inc->pointage, 1);
  expectseg(segs(refs->next->next->next)[0], 100, 0, 110, 0);
  idelitemlist_impl(&refs);
}

// ---- Strip cuts ------------------------------------------------------------------------

TEST_F(SampleCuts, IdenticalNicksCollapseToOne) {
  // The first two nicks are identical and one of them goes; the third lies elsewhere and stays.
  znicktreeholder holder{nullptr};
  treeadditems(&doc, list({ln(0, 0, 1, 0, 17), ln(0, 0, 1, 0, 17), ln(5, 0, 6, 0, 17)}), 0, &holder.tree);
  dropduplicatenicks(&holder);
  ASSERT_NE(holder.tree, nullptr);
  EXPECT_EQ(countlist(gettreeitems(holder.tree, nullptr)), 2);
  ideletetree_impl(&holder.tree);
}

// The cuts end up in one SCUTS section just behind the last entry. The cut of B, which follows
// STRIP in the section, comes before that of A.
TEST_F(SampleCuts, StripCutsComeFirstAndSubDocumentsLoseTheirCutLayers) {
  zitemtree* out = addsection(doc.rootsection, "OUT", 100);
  put(out, "A", 100, ln(0, 0, 1, 0, 120));
  put(out, "STRIP", 200, nullptr);
  put(out, "B", 300, ln(5, 5, 6, 5, 120));
  zdoc_tag* sub = addembeddoc(&doc, "sub1");
  sub->dockind = 5;
  sub->rootsection = newnamedtreenode("");
  for (const char* name : {"SCUT", "SPERFCUT", "NICKS", "KEEP"}) put(sub->rootsection, name, 100, nullptr);
  znicktreeholder holder{nullptr};
  zitem* nicks = nullptr;
  collectstripcuts(&settings, &doc, out, &nicks, &holder);
  // There were no nicks, so no tree is made for them.
  EXPECT_EQ(holder.tree, nullptr);
  zitemtree* scuts = samplesubsection(out, "SCUTS");
  ASSERT_NE(scuts, nullptr);
  EXPECT_EQ(scuts->firstnum, 310);
  const auto got = segs(gettreeitems(scuts, nullptr));
  ASSERT_EQ(got.size(), 2u);
  expectseg(got[0], 5, 5, 6, 5);
  EXPECT_EQ(got[0].rule, 120);
  EXPECT_EQ(got[1].rule, 120);
  // The cut and nick layers are taken out of the sub-document, while a layer of another name is
  // kept.
  EXPECT_EQ(children(sub->rootsection), std::vector<std::string>{"KEEP@100"});

  // With nothing to collect the sub-documents still lose their layers.
  put(sub->rootsection, "SCUT", 200, nullptr);
  zitemtree* empty = addsection(doc.rootsection, "EMPTY", 200);
  collectstripcuts(&settings, &doc, empty, &nicks, &holder);
  EXPECT_EQ(children(sub->rootsection), std::vector<std::string>{"KEEP@100"});
  EXPECT_EQ(samplesubsection(empty, "SCUTS"), nullptr);
}

// Rule 120 goes to SCUTS and rule 17 to the nick tree, while rule 1 is left out. Both results come
// in the coordinates of the sheet, 20 above the design's own. The nick tree belongs to the caller,
// who frees it.
TEST_F(SampleCuts, StripCutsAndNicksOfPlacedDesignsAreCollected) {
  zitemtree* out = addsection(doc.rootsection, "OUT", 100);
  put(out, "A", 100, ln(0, 0, 1, 0, 120));
  placedesign(out, 200, 0, 20, {ln(0, 0, 4, 0, 120), ln(4, 0, 5, 0, 17), ln(0, 3, 4, 3, 1)});
  znicktreeholder holder{nullptr};
  zitem* nicks = nullptr;
  collectstripcuts(&settings, &doc, out, &nicks, &holder);
  zitemtree* scuts = samplesubsection(out, "SCUTS");
  ASSERT_NE(scuts, nullptr);
  auto got = segs(gettreeitems(scuts, nullptr));
  ASSERT_EQ(got.size(), 2u);
  std::sort(got.begin(), got.end(), [](const seg& a, const seg& b) { return a.y0 < b.y0; });
  expectseg(got[0], 0, 0, 1, 0);
  expectseg(got[1], 0, 20, 4, 20);
  ASSERT_NE(holder.tree, nullptr);
  const auto n = segs(gettreeitems(holder.tree, nullptr));
  ASSERT_EQ(n.size(), 1u);
  expectseg(n[0], 4, 20, 5, 20);
  ideletetree_impl(&holder.tree);
}

// The piece from 10 to 10.5 lies between the long cut and a nick. It is dropped, and the long cut
// is extended to 10.5 so that it still reaches the nick.
TEST_F(SampleCuts, ShortPieceAtANickIsAbsorbed) {
  zitemtree* cuts = nullptr;
  treeadditems(&doc, list({ln(0, 0, 10, 0, 120), ln(10, 0, 10.5f, 0, 120)}), 0, &cuts);
  zitemtree* nicks = nullptr;
  treeadditems(&doc, ln(10.5f, 0, 11.5f, 0, 17), 0, &nicks);
  mergenickcuts(&settings, &doc, nicks, cuts);
  const auto got = segs(gettreeitems(cuts, nullptr));
  ASSERT_EQ(got.size(), 1u);
  expectseg(got[0], 0, 0, 10.5f, 0);
  ideletetree_impl(&cuts);
  ideletetree_impl(&nicks);
  // On a circle the longer arc's sweep grows with its moved end.
  treeadditems(&doc, list({arcitem(0, 0, 10, 0, 1.0f, 120), arcitem(0, 0, 10, 1.0f, 0.05f, 120)}), 0, &cuts);
  // The same case on a circle of radius 10: the short arc of sweep 0.05 is 0.5 long, and the nick
  // starts where it ends. The joined arc has sweep 1.0 + 0.05 and length 10.5.
  treeadditems(&doc, arcitem(0, 0, 10, 1.05f, 0.1f, 17), 0, &nicks);
  mergenickcuts(&settings, &doc, nicks, cuts);
  zitem* left = gettreeitems(cuts, nullptr);
  ASSERT_EQ(countlist(left), 1);
  EXPECT_NEAR(asline(left)->geom.sweep, 1.05f, 1e-3f);
  EXPECT_NEAR(asline(left)->geom.length, 10.5f, 1e-2f);
  EXPECT_NEAR(asline(left)->geom.endx, 10 * std::cos(1.05f), 1e-3f);
  ideletetree_impl(&cuts);
  ideletetree_impl(&nicks);
}

// ---- Numbering limits and damaged networks -------------------------------------------

TEST_F(SampleCuts, HoleAndChainSectionsThatCannotBeNumberedLeaveEverythingAsItWas) {
  zitemtree* target = addsection(doc.rootsection, "INSIDE", 100);
  zpathnode* list = nullptr;
  // Points at the link to be filled next, so nodes are appended in order without walking the list.
  zpathnode** tail = &list;
  std::vector<zitem*> chains;
  for (int k = 0; k < 30000; ++k) {
    *tail = newpathnode(ln(static_cast<float>(k), 0, static_cast<float>(k), 1));
    tail = &(*tail)->next;
    chains.push_back(ln(static_cast<float>(k), 0, static_cast<float>(k), 1));
  }
  EXPECT_FALSE(writeholesections(target, &list));
  EXPECT_EQ(code(), "UILSPA");
  // After a failure the nodes still belong to the caller, complete and in one list, so they are
  // freed here. The chains further down are handled in the same way.
  EXPECT_EQ(countpathlist(list), 30000);
  EXPECT_TRUE(children(target).empty());
  freepathnodes(&list);
  clearmsg();
  EXPECT_FALSE(writenonloopsections(chains.data(), static_cast<int>(chains.size()), target));
  EXPECT_EQ(code(), "UILSPA");
  EXPECT_TRUE(children(target).empty());
  for (zitem*& c : chains) idelitemlist_impl(&c);
  clearmsg();
}

// Runs the steps one after another on random input, where only crashes, leftover nodes and
// leftover tool paths are looked for, not particular shapes.
class SampleCutsRandom : public SampleCuts {
 protected:
  // One run of every step over a random cut network.
  void runall(unsigned seed) {
    // The network depends on the seed alone, so a second run with the same seed repeats the first.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> cell(0, 10);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    zitemtree* section = addsection(doc.rootsection, "ONEUP", 100);
    int number = 1;
    for (int k = 0; k < 60; ++k) {
      // Ends fall on a coarse grid of 5, which makes shared ends, crossings, overlaps and lines of
      // no length likely.
      const float x0 = 5.0f * cell(rng), y0 = 5.0f * cell(rng);
      const float x1 = 5.0f * cell(rng), y1 = 5.0f * cell(rng);
      const int rules[] = {1, 1, 1, 3, 9, 93, 2};
      zitem* l = line(number++, x0, y0, x1, y1, static_cast<int16_t>(rules[k % 7]));
      // Lines without length get no nicks, since the positions are fractions of the length. The
      // two nicks may overlap each other or reach past an end.
      if (unit(rng) < 0.4f && itemlength(l) > 0) {
        const float len = itemlength(l);
        setnicks(l, {len * unit(rng), len * unit(rng)}, 0.5f + 3.0f * unit(rng));
      }
      additemnode(&doc, l, section, nullptr);
    }
    // A closed square so that loops exist, with a slit touching it.
    for (zitem* i = square(100, 100, 40); i != nullptr;) {
      zitem* n = i->next;
      i->next = nullptr;
      ashdr(i)->itemnum = static_cast<uint16_t>(number++);
      additemnode(&doc, i, section, nullptr);
      i = n;
    }
    additemnode(&doc, line(number++, 120, 100, 120, 120), section, nullptr);
    zenviron env;
    initenviron(&doc, section, &env);
    zitem* notches = collectnotchrefs(&env);
    zitemtree* cuts = classifysampleitems(&doc, section, notches);
    idelitemlist_impl(&notches);
    makeperfpaths(&settings, &env);
    if (cuts != nullptr) {
      zitem* gaps = nullptr;
      float gross = 0, net = 0;
      int32_t open = 0;
      buildloops(1, static_cast<float>(settings.looptolerance), cuts, &gaps, &gross, &net, &open);
      idelitemlist_impl(&gaps);
      // A random network may well raise messages; they are dropped so that they do not carry over
      // into the next step.
      clearmsg();
      makenicks(&settings, &env);
      zenviron cutsenv;
      // Ordering the loops works inside CUTS, while orienting the inside cuts needs the
      // environment of the whole one-up.
      initenviron(&doc, cuts, &cutsenv);
      ordercutloops(&settings, &cutsenv);
      orientinsidecuts(&settings, &env, cuts);
    }
    clearmsg();
    // Strip cuts and groups over the whole tree.
    zitemtree* scut = addsection(doc.rootsection, "SCUT", 200);
    for (int k = 0; k < 80; ++k) {
      const float x0 = 2.0f * cell(rng), y0 = 2.0f * cell(rng);
      // Each direction adds 0, 2 or 4, so lines of no length and identical lines occur here too.
      additemnode(&doc, line(k + 1, x0, y0, x0 + 2.0f * (cell(rng) % 3), y0 + 2.0f * (cell(rng) % 3), 120), scut,
                  nullptr);
    }
    znicktreeholder holder{nullptr};
    zitem* nicks = nullptr;
    // Collects from the root, so cuts of any section of the document are taken in.
    collectstripcuts(&settings, &doc, doc.rootsection, &nicks, &holder);
    zitemtree* scuts = samplesubsection(doc.rootsection, "SCUTS");
    groupcutlines(&doc, holder.tree, 1.0f, scuts);
    if (holder.tree != nullptr) ideletetree_impl(&holder.tree);
    clearmsg();
    // All sections go again, so that each run starts from the same empty document and gives its
    // nodes back.
    deletesamplesection(doc.rootsection, "ONEUP");
    deletesamplesection(doc.rootsection, "SCUT");
    deletesamplesection(doc.rootsection, "SCUTS");
    EXPECT_EQ(livecornerruns(), 0);
  }
};

TEST_F(SampleCutsRandom, EveryStepSurvivesRandomNetworksAndGivesBackItsNodes) {
  settings.looptolerance = 0.1;
  settings.cornerwidth = 1.0;
  settings.cornerangle = 100.0;
  settings.cornermethod = 1;
  settings.cornerjoindist = 2.0;
  settings.splitcuts = 1;
  settings.junctionmode = 1;
  settings.perfcutback = 0.5f;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    settings.makefillets = seed % 2;
    settings.cornerradius = 0.5f;
    runall(seed);
  }
  // Steady state: the same runs again take nothing more from the pools.
  const int pooled = pooledtreenodes();
  for (unsigned seed = 1; seed <= 12; ++seed) {
    settings.makefillets = seed % 2;
    runall(seed);
  }
  EXPECT_EQ(pooledtreenodes(), pooled);
}

}  // namespace
