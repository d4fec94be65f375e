// The sample-table output: crease gap bridging, rule expansion by the line
// type settings, tool layers, creases, counter channels and the driver, on
// small hand-made output sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/sampleoutput.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

// The item belongs to the caller until it is put in a section. Rule and pointage are narrowed to
// 16 bits. The default pointage of 2 matters for creases, as a crease with pointage 0 gets an
// entry in the error report.
zitem* ln(float x0, float y0, float x1, float y1, int rule = 1, int pointage = 2) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = static_cast<int16_t>(rule);
  l->pointage = static_cast<int16_t>(pointage);
  return l;
}

// Starts as a dummy unit line whose geometry is then overwritten. The sweep is in radians and the
// arc begins to the right of its centre: circle(0, 0, 10, 1.5707963) runs from (10,0) to (0,10)
// with length 15.7. A sweep of 6.2831853 brings the end back to the start, a full circle.
zitem* circle(float cx, float cy, float r, float sweep, int rule = 1) {
  zitem* i = ln(0, 0, 1, 0, rule);
  zgeomline& g = asline(i)->geom;
  g.radius = r;
  g.centrex = cx;
  g.centrey = cy;
  g.startx = cx + r;
  g.starty = cy;
  g.endx = cx + r * std::cos(sweep);
  g.endy = cy + r * std::sin(sweep);
  g.sweep = sweep;
  g.length = std::fabs(sweep) * r;
  return i;
}

// Links the items in the order given; no items give a null list. The caller owns the list and
// frees it with idelitemlist_impl.
zitem* list(std::initializer_list<zitem*> items) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zitem* i : items) appenditemtail(i, &head, &tail);
  return head;
}

// End points and code copied out of a line item, so a result can still be checked after the items
// themselves have been freed or sorted.
struct seg {
  float x0, y0, x1, y1;
  int rule;
};

// Items other than lines are skipped, so the result can be shorter than countlist of the same
// list, for example when a list begins with a section item.
std::vector<seg> segs(const zitem* l) {
  std::vector<seg> out;
  for (; l != nullptr; l = l->next) {
    if (l->type != ITEM_LINE) continue;
    const zgeomline& g = asline(l)->geom;
    out.push_back({g.startx, g.starty, g.endx, g.endy, asline(l)->typecode});
  }
  return out;
}

// The header holds ten characters padded with blanks, so the length is given outright and the
// padding is taken off the end. The node must have a header; item entries have none, which is why
// callers test for it first.
std::string name(const zitemtree* n) {
  std::string s(n->header->name, 10);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Gives each test a document and neutral settings that it changes where needed. gtest builds a new
// fixture object for each test, so the item counter and the settings start afresh every time.
class SampleOutput : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    settings = zsampleparams{};
    // With 1000 a rule goes through expansion unchanged, so a test sees an effect just from the
    // entries it sets itself.
    for (int& v : settings.LineType) v = 1000;
    settings.nickgaps = 1;
    settings.looptolerance = 0.1;
    settings.CutStrippingRules = 1;
    // Type 3 makes no channels along the creases, though class 0 still gets its corner marks when
    // the output has an extent.
    for (auto& c : settings.counterclasses) c.CreaseType = 3;
    nodes = pooledtreenodes();
  }
  // Sections of the output node in order, as "NAME@number".
  static std::vector<std::string> layers(zitemtree* node) {
    // The walk also visits the entries of single items, which have a null header and are left out
    // here.
    std::vector<std::string> out;
    foreachsectionentry(node, [&](zitemtree* n) {
      if (n->header != nullptr) out.push_back(name(n) + "@" + std::to_string(n->firstnum));
    });
    return out;
  }
  static zitem* itemsof(zitemtree* node) { return gettreeitems(node, nullptr); }
  // Builds the section that a run works on, numbering the items 10, 20, 30 and so on. The counter
  // is not reset between calls, so a second section in the same test carries on from the last
  // number. The number is kept in 16 bits, which is enough for 6,553 items in one test.
  zitemtree* out(std::initializer_list<zitem*> items) {
    zitemtree* n = addsection(doc.rootsection, "OUT", 100);
    for (zitem* i : items) {
      // An item may still be linked to others; it has to stand alone before it becomes an entry of
      // its own.
      i->next = nullptr;
      ashdr(i)->itemnum = static_cast<uint16_t>(++number * 10);
      additemnode(&doc, i, n, nullptr);
    }
    return n;
  }
  // The environment refers to the fixture's document. For a section of another document the
  // document member must be replaced afterwards, as the sub-document test does.
  zenviron envof(zitemtree* n) {
    zenviron e{};
    initenviron(&doc, n, &e);
    return e;
  }
  zsampleparams settings{};
  int number = 0;
  int nodes = 0;
};

// A layer too long for one section is cut into its runs of connected items.
TEST_F(SampleOutput, LongLayersSplitIntoRunsOfConnectedItems) {
  zitemtree* n = addsection(doc.rootsection, "OUT", 100);
  // 1,100 separate cuts, then a chain of 150 connected ones.
  int k = 0;
  auto add = [&](zitem* i) {
    i->next = nullptr;
    ashdr(i)->itemnum = static_cast<uint16_t>(++k * 10);
    additemnode(&doc, i, n, nullptr);
  };
  // Each cut is 1 long and the next starts 1 further on, with rows 2 apart, so no end meets
  // another and every cut is a run by itself.
  for (int j = 0; j < 1100; ++j) add(ln(static_cast<float>(j % 100) * 2, static_cast<float>(j / 100) * 2,
                                        static_cast<float>(j % 100) * 2 + 1, static_cast<float>(j / 100) * 2, 1));
  // Here each cut starts where the last one ended, which makes one path of 150 items. It is longer
  // than a sub-section of 100 and must still not be divided.
  for (int j = 0; j < 150; ++j) add(ln(static_cast<float>(j), 50, static_cast<float>(j + 1), 50, 1));
  zenviron e = envof(n);
  makesampletoollayers(&settings, &e, false, false, nullptr);
  ASSERT_EQ(layers(n), (std::vector<std::string>{"SCUT@100"}));
  // The check above has shown that the output holds one layer, so the last section the walk meets
  // is that layer.
  zitemtree* cut = nullptr;
  foreachsectionentry(n, [&](zitemtree* s) { cut = s; });
  std::vector<std::string> want;
  for (int r = 1; r <= 12; ++r) want.push_back("S" + std::to_string(r) + "@" + std::to_string(r * 100));
  // Eleven runs of 100 separate cuts; the chain is the twelfth, whole.
  EXPECT_EQ(layers(cut), want);
  // 1,100 separate cuts and 150 in the chain: splitting may neither lose nor double an item.
  EXPECT_EQ(countlist(itemsof(cut)), 1250);
  // The section is taken off the document before it is freed. Tests that make several sections
  // reuse the name OUT and number 100, so the old one has to be gone by then.
  unlinktreenode(n);
  ideletetree_impl(&n);
}

// ---- Crease gap bridging ---------------------------------------------------

TEST_F(SampleOutput, CreaseGapsJoinByWhatLiesInTheGap) {
  // A blank: the outer loop from (0,0) to (100,50).
  auto cuttree = [&](bool cutalong) {
    // Builds a tree that hangs on no document: CUTS holds OUTSIDE, which holds the loop L1. The
    // optional cut from x 40 to 60 at y 20 covers the gap, which is centred on x 50, and lies
    // along the creases of the rows at that height.
    zitemtree* t = newnamedtreenode("CUTS");
    zitemtree* outside = newnamedtreenode("OUTSIDE");
    zitemtree* loop = nullptr;
    treeadditems(&doc, list({ln(0, 0, 100, 0), ln(100, 0, 100, 50), ln(100, 50, 0, 50), ln(0, 50, 0, 0)}), 0, &loop);
    addsectionnode(loop, "L1", 100, outside);
    addsectionnode(outside, "OUTSIDE", 100, t);
    if (cutalong) additemnode(&doc, ln(40, 20, 60, 20), t, nullptr);
    updateancestors(t);
    return t;
  };
  // A y of 20 is on the blank and 70 is beyond its top edge at 50. The gap is centred on x 50, so
  // a gap of 2 leaves creases from 30 to 49 and from 51 to 70. One piece means the gap was
  // bridged, two that it was left open.
  struct row {
    const char* what;
    float y, gap;
    bool cut;
    float overcut, open;
    size_t pieces;
  } rows[] = {
      {"tiny gap, whatever crosses it", 20, 0.05f, false, 0.1f, 0, 1},
      {"cut along, first pass", 20, 2.0f, true, 2.0f, 0, 1},
      {"cut along, open-gap pass", 20, 2.0f, true, 0, 2.0f, 2},
      {"cut along, over-cut too short", 20, 2.0f, true, 1.5f, 0, 2},
      {"open waste", 70, 2.0f, false, 0, 2.0f, 1},
      {"open on the blank", 20, 2.0f, false, 0, 2.0f, 2},
  };
  for (const row& r : rows) {
    zitemtree* t = cuttree(r.cut);
    // The third crease is 0.08 long and is not part of the expected counts, so the call has to
    // drop it as well as join the others.
    zitem* l = list({ln(30, r.y, 50 - r.gap / 2, r.y, 122), ln(50 + r.gap / 2, r.y, 70, r.y, 122),
                     ln(10, r.y + 1, 10.08f, r.y + 1, 122)});
    // The limits include their own value: a gap of 2.0 over a cut is bridged by an over-cut of 2.0
    // but not by 1.5. The open-gap limit of 2.0 bridges the same gap in the waste, but not on the
    // blank or along a cut.
    bridgecreasegaps(false, t, r.overcut, r.open, 0.5f, &l);
    const auto got = segs(l);
    ASSERT_EQ(got.size(), r.pieces) << r.what;
    // A bridged crease must span from the start of the first piece to the end of the second, not
    // just swallow one of them.
    if (r.pieces == 1) {
      EXPECT_NEAR(got[0].x0, 30, 1e-3) << r.what;
      EXPECT_NEAR(got[0].x1, 70, 1e-3) << r.what;
    }
    idelitemlist_impl(&l);
    ideletetree_impl(&t);
  }
  // Overlapping pieces become one covering both.
  zitem* l = list({ln(0, 0, 10, 0, 122), ln(8, 0, 15, 0, 122)});
  // Both limits are zero and there is no cut tree, so nothing but the overlap from 8 to 10 can
  // cause the join.
  bridgecreasegaps(false, nullptr, 0, 0, 0, &l);
  ASSERT_EQ(countlist(l), 1);
  EXPECT_NEAR(segs(l)[0].x1, 15, 1e-3);
  idelitemlist_impl(&l);
}

// ---- Rule expansion --------------------------------------------------------

// The expanded items go straight into the section below 29,600; a rule cut
// into more pieces than that keeps every piece, nested in sub-sections.
TEST_F(SampleOutput, ExpandedItemsAreNumberedBelowTheLimit) {
  // A period of 1 with a gap at both ends gives the largest n for which n * 0.5 + (n + 1) * 0.5
  // fits the rule. Length 10 allows 9 cuts; length 30,000 allows 29,999, more than there are
  // numbers below the limit.
  settings.GPerfCutLen = 0.5f;
  settings.GPerfGapLen = 0.5f;
  settings.LineType[1] = 9;
  struct Case {
    float length;
    int pieces;
    bool nested;
  };
  for (const Case& c : {Case{10, 9, false}, Case{30000, 29999, true}}) {
    zitemtree* n = out({ln(0, 0, c.length, 0, 3)});
    zenviron e = envof(n);
    expandsamplerules(&settings, &e, nullptr);
    EXPECT_TRUE(msgok()) << code();
    EXPECT_EQ(countlist(itemsof(n)), c.pieces);
    int subsections = 0, highest = 0;
    // Entries without a header are items directly in this section, and their firstnum is the item
    // number. Items inside sub-sections are not looked at here, so the highest number applies to
    // this level alone.
    foreachsectionentry(n, [&](zitemtree* s) {
      if (s->header != nullptr) ++subsections;
      else highest = std::max(highest, static_cast<int>(s->firstnum));
    });
    EXPECT_EQ(subsections > 0, c.nested) << c.length;
    EXPECT_LE(highest, 29600);
    unlinktreenode(n);
    ideletetree_impl(&n);
  }
}

TEST_F(SampleOutput, RuleExpansionFollowsTheLineTypeSettings) {
  settings.GPerfCutLen = 1.0f;
  settings.GPerfGapLen = 0.5f;
  settings.GCCCutLen = 1.0f;
  settings.GCCCreaseLen = 1.0f;
  // The rule is the code of the item, linetype the entry of LineType to set and value what to put
  // there. The codes are expected in list order, and firststart is the x at which the first piece
  // begins.
  struct row {
    int rule, linetype, value;
    std::vector<int> codes;
    float firststart;
  } rows[] = {
      {3, 1, 9, {3, 3, 3, 3, 3, 3}, 0.75f},
      // Cut 1, crease 1 over 10: four cuts from 1.5, five crease pieces round them.
      {5, 4, 9, {2, 2, 2, 2, 2, 3, 3, 3, 3}, 0.0f},
      {5, 4, 10, {2, 3, 3, 3, 3}, 0.0f},
      {207, 12, 9, {134}, 0.0f},
      {207, 12, 5, {125}, 0.0f},
      {1, 1, 8, {1}, 0.0f},  // cuts pass whatever the settings
      {3, 1, 8, {}, 0.0f},
      {3, 1, 1000, {3}, 0.0f},
      {12, 1, 9, {}, 0.0f},
      {93, 1, 9, {93}, 0.0f},
  };
  for (const row& r : rows) {
    // The whole table is put back to 1000 first, or the entry set by an earlier row would still
    // act on this one.
    for (int& v : settings.LineType) v = 1000;
    settings.LineType[r.linetype] = r.value;
    zitemtree* n = out({ln(0, 0, 10, 0, r.rule)});
    zenviron e = envof(n);
    expandsamplerules(&settings, &e, nullptr);
    const auto got = segs(itemsof(n));
    // The sizes must agree before the loop below indexes the expected codes by the pieces found.
    ASSERT_EQ(got.size(), r.codes.size()) << r.rule << " " << r.value;
    for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k].rule, r.codes[k]) << r.rule << " piece " << k;
    // Some settings drop the rule altogether, and then there is no first piece to look at.
    if (!got.empty()) {
      EXPECT_NEAR(got[0].x0, r.firststart, 1e-3) << r.rule;
    }
    unlinktreenode(n);
    ideletetree_impl(&n);
  }
}

TEST_F(SampleOutput, CurvedPerforationIsCutAlongItsLength) {
  settings.GPerfCutLen = 1.0f;
  settings.GPerfGapLen = 0.5f;
  settings.LineType[1] = 9;
  zitem* b = nullptr;
  allocitem(&b, ITEM_BEZIER);
  // The control points are evenly spaced on a straight line, so distance along the curve grows
  // evenly with the parameter. The cuts must therefore fall where they would on a straight rule of
  // length 10.
  for (int k = 0; k < 4; ++k) asbezier(b)->p[k] = zcoord_tag{10.0f * static_cast<float>(k) / 3.0f, 0};
  ashdr(b)->typecode = 3;
  zitemtree* n = out({b});
  zenviron e = envof(n);
  expandsamplerules(&settings, &e, nullptr);
  std::vector<std::pair<float, float>> got;
  for (zitem* i = itemsof(n); i != nullptr; i = i->next) {
    ASSERT_EQ(i->type, ITEM_BEZIER);
    EXPECT_EQ(ashdr(i)->typecode, 3);
    got.emplace_back(asbezier(i)->p[0].x, asbezier(i)->p[3].x);
  }
  // The same pattern as for a straight rule: six cuts of 1 with gaps of 0.5, the first from 0.75
  // to 1.75 and the last from 8.25 to 9.25, leaving 0.75 at the far end.
  ASSERT_EQ(got.size(), 6u);
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_NEAR(got[k].first, 0.75f + 1.5f * static_cast<float>(k), 2e-2) << k;
    EXPECT_NEAR(got[k].second, 1.75f + 1.5f * static_cast<float>(k), 2e-2) << k;
  }
}

// Lengths that are zero, negative, not a number or far too small must neither divide by zero nor
// loop without end. With value 9 the gaps of this rule are pieces too, so n cuts come with n + 1
// gap pieces: the cap of 100,000 cuts gives 200,001.
TEST_F(SampleOutput, PatternLengthsThatMakeNoPeriodGiveOnePiece) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct row {
    float cut, gap;
    int value;
    size_t pieces;
  } rows[] = {
      {0, 0, 9, 1},       // one gap piece over the whole rule
      {0, 0, 10, 1},      // only the full copy
      {nan, nan, 9, 1},
      {-1, -2, 9, 1},
      {20, 30, 9, 1},     // the rule is shorter than its gap
      {1e-9f, 1e-9f, 9, 200001},  // capped: 100,000 cuts and their gaps
  };
  for (const row& r : rows) {
    settings.GPerfInChannelCutLen = r.cut;
    settings.GPerfInChannelGapLen = r.gap;
    // Rule 6 is governed by entry 17 and takes the in-channel lengths, not the general perforation
    // lengths used in the tests above.
    settings.LineType[17] = r.value;
    zitemtree* n = out({ln(0, 0, 10, 0, 6)});
    zenviron e = envof(n);
    expandsamplerules(&settings, &e, nullptr);
    EXPECT_EQ(static_cast<size_t>(countlist(itemsof(n))), r.pieces) << r.cut;
    unlinktreenode(n);
    ideletetree_impl(&n);
    // A message raised by one set of lengths must not be carried over into the next row.
    clearmsg();
  }
}

// ---- Tool layers -----------------------------------------------------------

TEST_F(SampleOutput, ToolLayersByCodeGrainAndDrillSize) {
  // The diameter is compared with the limit and the circle must be closed. Radius 1.9 gives 3.8
  // and is drilled; radius 2.1 gives 4.2 and is cut. The arc of radius 1.0 is small enough but
  // sweeps just 3.0 radians, so it is cut too.
  settings.DrillDiam = 4.0f;
  settings.GrainAngleTol = 5.0f;
  setrealvarbyname(&doc, "GRAIN", 2);
  clearmsg();
  zitemtree* n = out({ln(0, 0, 10, 0, 1), circle(50, 50, 1.9f, 6.2831853f), circle(60, 50, 2.1f, 6.2831853f),
                      circle(70, 50, 1.0f, 3.0f), ln(0, 10, 20, 10, 2), ln(0, 10, 0, 30, 2), ln(5, 5, 6, 5, 17)});
  zenviron e = envof(n);
  makesampletoollayers(&settings, &e, false, false, nullptr);
  EXPECT_EQ(layers(n), (std::vector<std::string>{"SCREASE@100", "SXCREASE@200", "SDRILL@300", "SCUT@400",
                                                 "NICKS@500"}));
  zitemtree* drill = nullptr;
  foreachsectionentry(n, [&](zitemtree* s) {
    if (s->header != nullptr && name(s) == "SDRILL") drill = s;
  });
  ASSERT_NE(drill, nullptr);
  // A drilled circle is replaced by a line of no length at its centre: both ends are at x 50 and
  // the code is 137.
  const auto d = segs(itemsof(drill));
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NEAR(d[0].x0, 50, 1e-3);
  EXPECT_NEAR(d[0].x1, 50, 1e-3);
  EXPECT_EQ(d[0].rule, 137);
  unlinktreenode(n);
  ideletetree_impl(&n);

  // Grain 1: the horizontal crease is the cross-grain one.
  setrealvarbyname(&doc, "GRAIN", 1);
  // The same horizontal crease as before, alone in its section, so the one layer that results
  // shows how it was classed.
  n = out({ln(0, 10, 20, 10, 2)});
  e = envof(n);
  makesampletoollayers(&settings, &e, false, false, nullptr);
  EXPECT_EQ(layers(n), (std::vector<std::string>{"SXCREASE@100"}));
  unlinktreenode(n);
  ideletetree_impl(&n);

  // A crease bending from horizontal to vertical is judged at both ends.
  zitem* bend = circle(0, 0, 10, 1.5707963f, 2);
  // The tolerance is passed as a sine, here of 5 degrees, about 0.087. The arc runs vertically at
  // (10,0) and horizontally at (0,10), so looking at a single end would give an answer that
  // depends on its direction.
  EXPECT_EQ(grainclasscode(bend, 2, 0, 1, std::sin(5 * 0.01745329f)), 1);
  ideleteitem_impl(&bend);

  // Items already in sample codes are left as they are.
  n = out({ln(0, 0, 10, 0, 120), ln(0, 5, 10, 5, 122)});
  e = envof(n);
  makesampletoollayers(&settings, &e, false, false, nullptr);
  EXPECT_TRUE(layers(n).empty());
  EXPECT_EQ(countlist(itemsof(n)), 2);
  unlinktreenode(n);
  ideletetree_impl(&n);
}

TEST_F(SampleOutput, LongLayerIsCutOnlyWherePathsBreak) {
  // A connected run of 300 cuts, then 900 separate ones: the run stays
  // whole, the separate cuts go in sub-sections of a hundred.
  std::vector<zitem*> items;
  // Each cut begins at the end of the one before, so the first 300 items have no break between
  // them. The 900 that follow are 1 apart and break after each item.
  for (int k = 0; k < 300; ++k) items.push_back(ln(k, 0, k + 1, 0));
  for (int k = 0; k < 900; ++k) items.push_back(ln(k * 2.0f, 50, k * 2.0f + 1, 50));
  zitemtree* n = addsection(doc.rootsection, "OUT", 100);
  for (zitem* i : items) {
    i->next = nullptr;
    ashdr(i)->itemnum = static_cast<uint16_t>(++number * 10);
    additemnode(&doc, i, n, nullptr);
  }
  zenviron e = envof(n);
  makesampletoollayers(&settings, &e, false, false, nullptr);
  ASSERT_EQ(layers(n), (std::vector<std::string>{"SCUT@100"}));
  zitemtree* cut = nullptr;
  foreachsectionentry(n, [&](zitemtree* s) { cut = s; });
  std::vector<std::string> parts;
  std::vector<int> sizes;
  foreachsectionentry(cut, [&](zitemtree* s) {
    // The layer can be walked for its sub-sections and its own items alike; just the former count
    // as parts.
    if (s->header == nullptr) return;
    parts.push_back(name(s));
    sizes.push_back(countlist(itemsof(s)));
  });
  // One part for the connected run and 900 / 100 = 9 for the rest. The count is asserted so that
  // front and back are not taken from an empty vector.
  ASSERT_EQ(parts.size(), 10u);
  EXPECT_EQ(parts.front(), "S1");
  EXPECT_EQ(parts.back(), "S10");
  EXPECT_EQ(sizes.front(), 300);
  for (size_t k = 1; k < sizes.size(); ++k) EXPECT_EQ(sizes[k], 100) << parts[k];
  unlinktreenode(n);
  ideletetree_impl(&n);
}

TEST_F(SampleOutput, TextsKeepTheirPlaceInAResequencedLayer) {
  zitem* t = nullptr;
  allocitem(&t, ITEM_TEXT);
  // The anchor at x 10 lies between the end of the first line at 5 and the start of the second at
  // 11, so its place is the middle both by list order and by position.
  astext(t)->cell.anchorx = 10;
  astext(t)->cell.anchory = 0;
  zitem* l = list({ln(0, 0, 5, 0, 124), t, ln(11, 0, 20, 0, 124)});
  // Takes the address of the head because resequencing may put another item first.
  reseqkeeptexts(&l);
  ASSERT_EQ(countlist(l), 3);
  EXPECT_EQ(l->next->type, ITEM_TEXT);
  idelitemlist_impl(&l);
}

// ---- Creases ---------------------------------------------------------------

TEST_F(SampleOutput, CreasesJoinCutBackAndDouble) {
  // The first two creases meet at x 10 and become one from 0 to 20, which ends as 1 to 19. The
  // crease from 50 to 51 cannot lose 1 at each end, so it is shortened by 0.4 at each and keeps a
  // length of 0.2.
  settings.CreaseCutBack = 1.0f;
  zitemtree* n = out({ln(0, 0, 10, 0, 2), ln(10, 0, 20, 0, 2), ln(50, 0, 51, 0, 2), ln(0, 20, 10, 20, 223)});
  zenviron e = envof(n);
  // The three lists come back through these pointers and belong to the caller, who frees them
  // apart from the section.
  zitem* normal = nullptr;
  zitem* sech = nullptr;
  zitem* reverse = nullptr;
  makesamplecreases(&settings, &e, nullptr, nullptr, nullptr, &normal, &sech, &reverse);
  zitemtree* creases = nullptr;
  foreachsectionentry(n, [&](zitemtree* s) {
    if (s->header != nullptr && name(s) == "CREASES") creases = s;
  });
  ASSERT_NE(creases, nullptr);
  std::vector<seg> got = segs(itemsof(creases));
  // The checks below use fixed positions, so the pieces are ordered by height and then by x
  // instead of relying on the order of the layer. The ends are compared through fmin and fmax as a
  // crease may be drawn either way.
  std::sort(got.begin(), got.end(), [](const seg& a, const seg& b) { return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0; });
  ASSERT_EQ(got.size(), 3u);
  // Joined, cut back only at the outer ends.
  EXPECT_NEAR(std::fmin(got[0].x0, got[0].x1), 1, 1e-3);
  EXPECT_NEAR(std::fmax(got[0].x0, got[0].x1), 19, 1e-3);
  EXPECT_EQ(got[0].rule, 122);
  // Short: (1 - 0.2) / 2 off each end.
  EXPECT_NEAR(std::fmin(got[1].x0, got[1].x1), 50.4f, 1e-3);
  EXPECT_NEAR(std::fmax(got[1].x0, got[1].x1), 50.6f, 1e-3);
  EXPECT_EQ(got[2].rule, 225);
  // Two and one make up the three finished creases: rule 223 counts apart from the normal ones.
  EXPECT_EQ(countlist(normal), 2);
  EXPECT_EQ(countlist(sech), 1);
  EXPECT_EQ(reverse, nullptr);
  // The section's own creases lost their code.
  for (const seg& s : segs(itemsof(n))) EXPECT_TRUE(s.rule == 0 || s.rule >= 122) << s.rule;
  idelitemlist_impl(&normal);
  idelitemlist_impl(&sech);
  unlinktreenode(n);
  ideletetree_impl(&n);

  // Double pass with a fixed offset of 0.5: 0.25 either side, the second
  // backwards.
  settings = zsampleparams{};
  // The settings were cleared, so the cut-back is zero and both passes keep the full length from 0
  // to 10.
  settings.DoublePass = 1;
  settings.FixedOffsetOn = 1;
  settings.FixedOffset = 0.5f;
  n = out({ln(0, 0, 10, 0, 2)});
  e = envof(n);
  makesamplecreases(&settings, &e, nullptr, nullptr, nullptr, &normal, &sech, &reverse);
  creases = nullptr;
  foreachsectionentry(n, [&](zitemtree* s) {
    if (s->header != nullptr && name(s) == "CREASES") creases = s;
  });
  ASSERT_NE(creases, nullptr);
  got = segs(itemsof(creases));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(got[0].y0, 0.25f, 1e-3);
  EXPECT_NEAR(got[0].x0, 0, 1e-3);
  // The second pass lies on the other side of the crease and starts at x 10, where the first one
  // ended.
  EXPECT_NEAR(got[1].y0, -0.25f, 1e-3);
  EXPECT_NEAR(got[1].x0, 10, 1e-3);
  idelitemlist_impl(&normal);
  unlinktreenode(n);
  ideletetree_impl(&n);
}

TEST_F(SampleOutput, CreaseWithoutPointageIsReportedAndGoesOn) {
  zlaserprocesserrors errors{};
  initlaserprocesserrors(&errors);
  // The first crease has pointage 0 and the second has a pointage but no length. Neither may stop
  // the step.
  zitemtree* n = out({ln(0, 0, 10, 0, 2, 0), ln(0, 5, 0, 5, 2)});
  zenviron e = envof(n);
  zitem* normal = nullptr;
  zitem* sech = nullptr;
  zitem* reverse = nullptr;
  makesamplecreases(&settings, &e, nullptr, nullptr, &errors, &normal, &sech, &reverse);
  // At least one entry is asked for, not an exact count; the code is checked on the first one. The
  // crease must still come out in the normal list, so the report does not replace the output.
  EXPECT_GE(laserreportcount(&errors), 1);
  EXPECT_EQ(laserreportcode(&errors, 0), 17);
  EXPECT_GE(countlist(normal), 1);
  idelitemlist_impl(&normal);
  freelaserprocesserrors(&errors);
  unlinktreenode(n);
  ideletetree_impl(&n);
}

// ---- Counter channels ------------------------------------------------------

TEST_F(SampleOutput, CounterChannelOutlinesAndRouterPasses) {
  zcounterclass& c = settings.counterclasses[0];
  c.GrainWidth = 3.0f;
  c.CounterCutBack = 1.0f;
  c.ChannelAngle = 90.0f;
  c.CreaseType = 1;
  // Method 1 at 90 degrees: a rectangle with A and B on its short sides.
  zitem* creases = list({ln(0, 0, 20, 0, 122, 0), ln(0, 10, 3, 10, 122, 0)});
  zitem* got = makecounterchannels(&settings, 0, &creases, nullptr);
  std::vector<seg> s = segs(got);
  // Two long sides, and two short sides each divided in two at A or B, make six lines. A grain
  // width of 3 puts the long sides 1.5 from the crease.
  ASSERT_EQ(s.size(), 6u);  // the short crease gets no channel
  // The limits start far outside the drawing so that the first line replaces them.
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  int onaxis = 0;
  for (const seg& p : s) {
    EXPECT_EQ(p.rule, 131);
    x0 = std::fmin(x0, std::fmin(p.x0, p.x1));
    x1 = std::fmax(x1, std::fmax(p.x0, p.x1));
    y0 = std::fmin(y0, std::fmin(p.y0, p.y1));
    y1 = std::fmax(y1, std::fmax(p.y0, p.y1));
    // Counts a line once if either end is on the crease line. The four halves of the short sides
    // do that; the long sides do not touch it.
    onaxis += std::fabs(p.y0) < 1e-4f || std::fabs(p.y1) < 1e-4f ? 1 : 0;
  }
  EXPECT_NEAR(x0, 1, 1e-3);  // A and B one counter cut-back in from the ends
  EXPECT_NEAR(x1, 19, 1e-3);
  EXPECT_NEAR(y0, -1.5f, 1e-3);
  EXPECT_NEAR(y1, 1.5f, 1e-3);
  EXPECT_EQ(onaxis, 4);  // the pointed ends meet the crease line at A and B
  // The head of the result is a section item, which segs passes over; that is why it does not show
  // in the count of six.
  EXPECT_EQ(got->type, ITEM_SECTION);
  idelitemlist_impl(&got);
  idelitemlist_impl(&creases);

  // Method 2: a channel 3.0 wide with a 1.0 router: four passes.
  c.CreaseType = 2;
  // The router's centre may go no nearer the channel edge than half its width, so the passes lie
  // between -1.0 and 1.0. Four passes are 2/3 apart, less than the router's width of 1, so
  // neighbouring passes overlap.
  c.RouterWidth = 1.0f;
  creases = list({ln(0, 0, 20, 0, 122, 0)});
  got = makecounterchannels(&settings, 0, &creases, nullptr);
  // Strokes that are not parallel to the crease are left out, so just the passes themselves are
  // measured.
  std::vector<float> offsets;
  for (const seg& p : segs(got))
    if (std::fabs(p.y0 - p.y1) < 1e-4f) offsets.push_back(p.y0);
  ASSERT_EQ(offsets.size(), 4u);
  EXPECT_NEAR(offsets[0], -1.0f, 1e-3);
  EXPECT_NEAR(offsets[1], -1.0f / 3, 1e-3);
  EXPECT_NEAR(offsets[2], 1.0f / 3, 1e-3);
  EXPECT_NEAR(offsets[3], 1.0f, 1e-3);
  idelitemlist_impl(&got);
  idelitemlist_impl(&creases);

  // Class 0 adds eight corner marks when the output has an extent.
  c.CreaseType = 3;
  // A single diagonal line is enough to give the output an extent of 100 by 50.
  zitemtree* n = out({ln(0, 0, 100, 50, 1)});
  zenviron e = envof(n);
  got = makecounterchannels(&settings, 0, nullptr, &e);
  EXPECT_EQ(countlist(got), 8);
  for (const seg& p : segs(got)) EXPECT_EQ(p.rule, 134);
  idelitemlist_impl(&got);
  // Class 1 has the same type 3 but adds no marks, so the result is an empty list.
  got = makecounterchannels(&settings, 1, nullptr, &e);
  EXPECT_EQ(got, nullptr);
  unlinktreenode(n);
  ideletetree_impl(&n);
}

// ---- Driver ----------------------------------------------------------------

TEST_F(SampleOutput, DesignRunMakesToolLayersAndSetsTheFixedAngles) {
  settings.LineType[1] = 9;
  settings.GPerfCutLen = 2.0f;
  settings.GPerfGapLen = 1.0f;
  settings.overcutgap = 2.5f;
  zitemtree* n = out({ln(0, 0, 100, 0), ln(100, 0, 100, 50), ln(100, 50, 0, 50), ln(0, 50, 0, 0),
                      ln(0, 25, 100, 25, 2), ln(50, 0, 50, 25, 3)});
  // The error report is optional; null is passed here. The run writes the fixed angle and its
  // cosine back into the settings it was given, and copies the line types and over-cut gap to the
  // shared gwork.
  makesampleoutput(&settings, n, nullptr);
  EXPECT_DOUBLE_EQ(settings.fixedangle, 25.0);
  EXPECT_NEAR(settings.cos25, 0.906308, 1e-6);
  EXPECT_EQ(gwork->samplesettings.linetypes[1], 9);
  EXPECT_FLOAT_EQ(gwork->samplesettings.overcutgap, 2.5f);
  const auto got = layers(n);
  ASSERT_FALSE(got.empty());
  bool cut = false, crease = false, perf = false;
  // A search with rfind that may start just at position 0 tests for a prefix. The number after the
  // @ is left open, as are further layers.
  for (const std::string& s : got) {
    cut = cut || s.rfind("SCUT@", 0) == 0;
    crease = crease || s.rfind("SCREASE@", 0) == 0 || s.rfind("SXCREASE@", 0) == 0;
    perf = perf || s.rfind("SPERFCUT@", 0) == 0;
  }
  EXPECT_TRUE(cut);
  EXPECT_TRUE(crease);
  EXPECT_TRUE(perf);
  unlinktreenode(n);
  ideletetree_impl(&n);
}

// No drawing is checked here. Each run has to get through odd mixtures of settings and geometry,
// and the counts at the end show that nothing is left behind.
TEST_F(SampleOutput, RandomCartonsGoThroughTheWholeRun) {
  std::mt19937 rng(114);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const int rules[] = {1, 1, 2, 3, 5, 7, 8, 223, 207, 13, 98, 93};
  auto run = [&](unsigned seed) {
  rng.seed(seed);
  for (int round = 0; round < 20; ++round) {
    // Gives whole numbers from -1 up to about 12, so values with and without a meaning for a rule
    // are both tried.
    for (int& v : settings.LineType) v = static_cast<int>(u(rng) * 14) - 1;
    // Ranges from -0.5 to 2.5, so some rounds have a negative cut length. The gap and the crease
    // lengths can come close to zero.
    settings.GPerfCutLen = u(rng) * 3 - 0.5f;
    settings.GPerfGapLen = u(rng) * 2;
    settings.GCCCutLen = u(rng) * 2;
    settings.GCCCreaseLen = u(rng) * 2;
    settings.CreaseCutBack = u(rng);
    settings.DoublePass = static_cast<int16_t>(round % 4);
    settings.FixedOffsetOn = 1;
    settings.FixedOffset = u(rng);
    settings.SecondCrease = static_cast<int16_t>(round % 2);
    settings.opengap = u(rng) * 3;
    settings.overcutgap = u(rng) * 3;
    settings.DrillDiam = u(rng) * 5;
    for (auto& c : settings.counterclasses) {
      c.CreaseType = static_cast<int16_t>(round % 4);
      c.GrainWidth = u(rng) * 3;
      c.CounterCutBack = u(rng) * 2;
      c.ChannelAngle = u(rng) * 90;
      c.RouterWidth = u(rng);
    }
    std::vector<zitem*> items;
    for (int k = 0; k < 40; ++k) {
      // All coordinates are multiples of 5 in a small area, which makes lines meet, overlap and
      // cross often. The length may be zero, so items without extent occur as well.
      const float x = std::floor(u(rng) * 20) * 5, y = std::floor(u(rng) * 10) * 5;
      const bool horizontal = u(rng) < 0.5f;
      const float len = std::floor(u(rng) * 6) * 5;
      items.push_back(ln(x, y, horizontal ? x + len : x, horizontal ? y : y + len, rules[k % 12],
                         static_cast<int>(u(rng) * 4)));
    }
    items.push_back(circle(30, 30, u(rng) * 3, 6.2831853f));
    zitemtree* n = addsection(doc.rootsection, "OUT", 100);
    int num = 0;
    // The items are numbered from 10 again in every round, apart from the fixture's counter,
    // because the rounds together would pass the 16-bit range.
    for (zitem* i : items) {
      ashdr(i)->itemnum = static_cast<uint16_t>(++num * 10);
      additemnode(&doc, i, n, nullptr);
    }
    zlaserprocesserrors errors{};
    initlaserprocesserrors(&errors);
    makesampleoutput(&settings, n, &errors);
    // Messages are expected with such input and are thrown away so that they do not reach the next
    // round.
    clearmsg();
    freelaserprocesserrors(&errors);
    unlinktreenode(n);
    ideletetree_impl(&n);
  }
  };
  run(114);
  run(115);
  // Steady state: the same runs again take nothing more from the pools.
  const int pooled = pooledtreenodes();
  run(114);
  run(115);
  EXPECT_EQ(pooledtreenodes(), pooled);
  EXPECT_EQ(livecornerruns(), 0);
}

}  // namespace

namespace {

TEST_F(SampleOutput, LayoutStripAndSubDocumentsEachGetTheirRun) {
  doc.docmode = 3;
  settings.CutStrippingRules = 0;
  zitemtree* root = addsection(doc.rootsection, "OUT", 100);
  zitemtree* strip = addsection(root, "STRIP", 100);
  int k = 0;
  // One item for each case: a plain cut, a rule-98 line that the strip keeps, and a rule-93 line
  // that it does not.
  for (zitem* i : {ln(0, 0, 10, 0, 1), ln(0, 5, 10, 5, 98), ln(0, 9, 10, 9, 93)}) {
    ashdr(i)->itemnum = static_cast<uint16_t>(++k * 10);
    additemnode(&doc, i, strip, nullptr);
  }
  // Without output sub-documents the strip is reduced to its rule-98 items
  // (which no tool layer takes) and the whole root is run again: no cut is
  // left anywhere, and no "SCUTS".
  makesampleoutput(&settings, root, nullptr);
  zenviron e = envof(root);
  int cuts = 0;
  searchsectioncopies(&e, [&](zitem* c, int) {
    // Code 1 is a cut as drawn and 120 a cut already turned into its sample code; both are counted
    // so that a cut cannot hide by having been converted.
    if (c->type == ITEM_LINE && (asline(c)->typecode == 1 || asline(c)->typecode == 120)) ++cuts;
    // The callback is handed copies that it must free itself. The link is cleared first so that
    // the copy is a single item when it is deleted.
    c->next = nullptr;
    ideleteitem_impl(&c);
  });
  EXPECT_EQ(cuts, 0);
  EXPECT_EQ(samplesubsection(root, "SCUTS"), nullptr);

  // With an output sub-document its root is processed and the strip cuts are
  // collected into "SCUTS".
  zdoc_tag* sub = addembeddoc(&doc, "SUB.DES");
  sub->dockind = 5;
  sub->loaded = 1;
  sub->rootsection = newnamedtreenode("");
  // The sub-document needs its own environment on its own root, since it does not go through the
  // fixture's set-up.
  initenviron(sub, sub->rootsection, &sub->workenv);
  zitem* cut = ln(0, 0, 20, 0, 1);
  ashdr(cut)->itemnum = 10;
  additemnode(sub, cut, sub->rootsection, nullptr);
  zitemtree* root2 = addsection(doc.rootsection, "OUT2", 200);
  zitemtree* strip2 = addsection(root2, "STRIP", 100);
  zitem* scut = ln(0, 0, 5, 0, 1);
  ashdr(scut)->itemnum = 10;
  additemnode(&doc, scut, strip2, nullptr);
  settings.CutStrippingRules = 1;
  makesampleoutput(&settings, root2, nullptr);
  // The sub-document's cut went through its run (no raw cut is left) and
  // its cut layer was taken away for the cut job at the root.
  bool subcut = false;
  foreachsectionentry(sub->rootsection, [&](zitemtree* n) {
    if (n->header != nullptr && name(n) == "SCUT") subcut = true;
  });
  EXPECT_FALSE(subcut);
  int rawcuts = 0;
  zenviron se = envof(sub->rootsection);
  // envof has filled in the fixture's document, so the sub-document is put in its place before its
  // section is searched.
  se.document = sub;
  searchsectioncopies(&se, [&](zitem* c, int) {
    if (c->type == ITEM_LINE && asline(c)->typecode == 1) ++rawcuts;
    c->next = nullptr;
    ideleteitem_impl(&c);
  });
  EXPECT_EQ(rawcuts, 0);
  // The strip's cut must have moved, not been copied: it is found under SCUTS at the root, and the
  // strip has no SCUT layer any more.
  EXPECT_NE(samplesubsection(root2, "SCUTS"), nullptr);
  EXPECT_EQ(samplesubsection(samplesubsection(root2, "STRIP"), "SCUT"), nullptr);
  clearmsg();
}

}  // namespace

namespace {

// The finished creases of a crease step run over the section's items.
std::vector<seg> creaserun(zdoc_tag* d, zitemtree* n, zsampleparams* s, zitemtree* cuts,
                           const zitem* notches) {
  zenviron e{};
  initenviron(d, n, &e);
  zitem* a = nullptr;
  zitem* b = nullptr;
  zitem* c = nullptr;
  makesamplecreases(s, &e, cuts, notches, nullptr, &a, &b, &c);
  // The result is read from the CREASES section, whose items are separate from these three lists,
  // so the lists can be freed before it is read.
  idelitemlist_impl(&a);
  idelitemlist_impl(&b);
  idelitemlist_impl(&c);
  zitemtree* creases = nullptr;
  foreachsectionentry(n, [&](zitemtree* x) {
    if (x->header != nullptr && name(x) == "CREASES") creases = x;
  });
  // If the step made no CREASES section the result is empty, which a caller's size check then
  // reports.
  return creases != nullptr ? segs(gettreeitems(creases, nullptr)) : std::vector<seg>{};
}

TEST_F(SampleOutput, CreaseJointsAreCutBackAtCornersAndWhereCutsTouch) {
  settings.CreaseCutBack = 1.0f;
  // A corner: both creases lose the cut-back at the corner too.
  zitemtree* n = out({ln(0, 0, 10, 0, 2), ln(10, 0, 10, 10, 2)});
  std::vector<seg> got = creaserun(&doc, n, &settings, nullptr, nullptr);
  // Each crease of 10 loses 1 at its free end and 1 at the corner, so 2 * 8 = 16 remains. The
  // lengths are summed with hypot because the two run in different directions.
  ASSERT_EQ(got.size(), 2u);
  float total = 0;
  for (const seg& s : got) total += std::hypot(s.x1 - s.x0, s.y1 - s.y0);
  EXPECT_NEAR(total, 16.0f, 1e-3);
  unlinktreenode(n);
  ideletetree_impl(&n);
  // In line but touched by a cut at the joint: cut back there as well. The
  // creases are drawn so that they do not join into one first (different
  // pointages).
  n = out({ln(0, 0, 10, 0, 2, 2), ln(10, 0, 20, 0, 2, 3)});
  // This tree hangs on no document, so it is deleted directly without being unlinked first.
  zitemtree* cuts = newnamedtreenode("CUTS");
  zitem* cut = ln(10, 0, 10, -10, 1);
  ashdr(cut)->itemnum = 10;
  additemnode(&doc, cut, cuts, nullptr);
  // With the cut ending at the joint the total is 16 again; the section without it further down
  // gives 20 - 2 = 18, so the difference of 2 comes from the cut alone.
  got = creaserun(&doc, n, &settings, cuts, nullptr);
  total = 0;
  for (const seg& s : got) total += std::hypot(s.x1 - s.x0, s.y1 - s.y0);
  EXPECT_NEAR(total, 16.0f, 1e-3);
  ideletetree_impl(&cuts);
  unlinktreenode(n);
  ideletetree_impl(&n);
  // Without the cut they run straight on: only the outer ends lose length.
  n = out({ln(0, 0, 10, 0, 2, 2), ln(10, 0, 20, 0, 2, 3)});
  got = creaserun(&doc, n, &settings, nullptr, nullptr);
  total = 0;
  for (const seg& s : got) total += std::hypot(s.x1 - s.x0, s.y1 - s.y0);
  EXPECT_NEAR(total, 18.0f, 1e-3);
  unlinktreenode(n);
  ideletetree_impl(&n);
}

// A negative cut-back lengthens the free ends instead.
TEST_F(SampleOutput, NegativeCreaseCutBackLengthensFreeEnds) {
  // The ends move outwards by 0.5, so 0 to 10 becomes -0.5 to 10.5. The second crease of 0.1 grows
  // to 0.1 + 2 * 0.5 = 1.1; the scaling that protects short creases from a positive cut-back does
  // not apply.
  settings.CreaseCutBack = -0.5f;
  zitemtree* n = out({ln(0, 0, 10, 0, 2), ln(0, 20, 0.1f, 20, 2)});
  std::vector<seg> got = creaserun(&doc, n, &settings, nullptr, nullptr);
  std::sort(got.begin(), got.end(), [](const seg& a, const seg& b) { return a.y0 < b.y0; });
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(std::fmin(got[0].x0, got[0].x1), -0.5f, 1e-3);
  EXPECT_NEAR(std::fmax(got[0].x0, got[0].x1), 10.5f, 1e-3);
  // Shorter than 0.2 as well: each end still grows by the whole 0.5.
  EXPECT_NEAR(std::fabs(got[1].x1 - got[1].x0), 1.1f, 1e-3);
  unlinktreenode(n);
  ideletetree_impl(&n);
}

// A cut crossing a crease splits both of them; two creases crossing split
// each other.
TEST_F(SampleOutput, CreasesAndTheCutsTheyCrossAreSplitAtTheCrossing) {
  settings.CreaseCutBack = 1.0f;
  // The horizontal crease is crossed at x 10 by the cut and at x 15 by the other crease, which
  // gives 0 to 10, 10 to 15 and 15 to 20. Taking 1 off each end leaves 1 to 9, 11 to 14 and 16 to
  // 19. The vertical crease is split at y 0.
  zitemtree* n = out({ln(0, 0, 20, 0, 2), ln(15, -5, 15, 5, 2)});
  zitemtree* cuts = newnamedtreenode("CUTS");
  zitem* cut = ln(10, -5, 10, 5, 1);
  ashdr(cut)->itemnum = 10;
  additemnode(&doc, cut, cuts, nullptr);
  std::vector<seg> got = creaserun(&doc, n, &settings, cuts, nullptr);
  // Each piece is cut back at the crossings as at a free end.
  std::vector<std::pair<float, float>> horizontal, vertical;
  for (const seg& s : got) {
    if (std::fabs(s.y0 - s.y1) < 1e-3f)
      horizontal.emplace_back(std::fmin(s.x0, s.x1), std::fmax(s.x0, s.x1));
    else
      vertical.emplace_back(std::fmin(s.y0, s.y1), std::fmax(s.y0, s.y1));
  }
  // Sorting by the lower end lets the pieces be compared one by one with the expected ones,
  // whatever order they were made in.
  std::sort(horizontal.begin(), horizontal.end());
  std::sort(vertical.begin(), vertical.end());
  const std::vector<std::pair<float, float>> wanth{{1, 9}, {11, 14}, {16, 19}}, wantv{{-4, -1}, {1, 4}};
  ASSERT_EQ(horizontal.size(), wanth.size());
  ASSERT_EQ(vertical.size(), wantv.size());
  for (size_t k = 0; k < wanth.size(); ++k) {
    EXPECT_NEAR(horizontal[k].first, wanth[k].first, 1e-3);
    EXPECT_NEAR(horizontal[k].second, wanth[k].second, 1e-3);
  }
  for (size_t k = 0; k < wantv.size(); ++k) {
    EXPECT_NEAR(vertical[k].first, wantv[k].first, 1e-3);
    EXPECT_NEAR(vertical[k].second, wantv[k].second, 1e-3);
  }
  // The cut tree passed in is changed by the step. Its cut is now two pieces meeting at y 0, each
  // still reaching out to 5: cuts are split at a crossing but not shortened, and keep their code.
  const std::vector<seg> cutpieces = segs(gettreeitems(cuts, nullptr));
  ASSERT_EQ(cutpieces.size(), 2u);
  for (const seg& s : cutpieces) {
    EXPECT_NEAR(std::fmin(std::fabs(s.y0), std::fabs(s.y1)), 0.0f, 1e-3);
    EXPECT_NEAR(std::fmax(std::fabs(s.y0), std::fabs(s.y1)), 5.0f, 1e-3);
    EXPECT_EQ(s.rule, 1);
  }
  ideletetree_impl(&cuts);
  unlinktreenode(n);
  ideletetree_impl(&n);
}

TEST_F(SampleOutput, CreaseOnARecompressionNotchBecomesTwoPartialCutPaths) {
  // A re-compression reference (side code 2) with a notch offset of 0.5.
  zitem* ref = ln(0, 0, 10, 0, 45, 2);
  asline(ref)->geom.centrex = 0;
  asline(ref)->geom.centrey = 0.5f;
  zitemtree* n = out({ln(0, 0, 10, 0, 2)});
  std::vector<seg> got = creaserun(&doc, n, &settings, nullptr, ref);
  // The crease at y 0 is replaced by two lines, one at 0.5 and one at -0.5, so the offset is used
  // on both sides of it.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].rule, 265);
  EXPECT_EQ(got[1].rule, 265);
  EXPECT_NEAR(got[0].y0, 0.5f, 1e-3);
  EXPECT_NEAR(got[1].y0, -0.5f, 1e-3);
  // The step just reads the reference, which is in no tree, so the test has to free it.
  ideleteitem_impl(&ref);
  unlinktreenode(n);
  ideletetree_impl(&n);
}

}  // namespace
