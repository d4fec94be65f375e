#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/model/environ.h"
#include "core/model/work.h"
#include "core/model/selfilter.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/search.h"
#include "core/model/work.h"
#include "core/lang/longstr.h"
#include "core/style/bridgemarks.h"
#include "core/style/bridgesplit.h"
#include "core/style/ruleornaments.h"
#include "core/style/plotconvert.h"
#include "core/style/specialrules.h"
#include "stylefixture.h"

namespace {

struct zspan {
  float from, to;
};

void bridge(zitem* line, std::initializer_list<float> centres, float width) {
  static zbridgedata rec;
  std::memset(&rec, 0, sizeof rec);
  rec.kind = 3;
  for (float c : centres) rec.centres[rec.count++] = c;
  rec.width = width;
  setitembridges(&rec, line);
  asline(line)->bridgekind = 3;
}

// Spans along x of the straight line items of a list (y ignored).
std::vector<zspan> spans(const zitem* list) {
  std::vector<zspan> out;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    out.push_back(zspan{std::min(g.startx, g.endx), std::max(g.startx, g.endx)});
  }
  return out;
}

class Bridges : public StyleTest {};

TEST_F(Bridges, SplittingAtBridges) {
  zitem* cut = rule(0, 0, 100, 0, 1);
  bridge(cut, {25, 75}, 3);
  EXPECT_TRUE(splitatbridges(kSplitAtBridges, nullptr, 1.0f, &cut));
  const std::vector<zspan> s = spans(cut);
  ASSERT_EQ(s.size(), 3u);
  const float want[3][2] = {{0, 23.5f}, {26.5f, 73.5f}, {76.5f, 100}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(s[static_cast<size_t>(i)].from, want[i][0], 1e-4f);
    EXPECT_NEAR(s[static_cast<size_t>(i)].to, want[i][1], 1e-4f);
    EXPECT_EQ(asline(itemsof(cut)[static_cast<size_t>(i)])->bridge, nullptr);
  }
  idelitemlist_impl(&cut);
  // A crease's bridge at its end takes mode bit 1.
  zitem* crease = rule(0, 0, 50, 0, 2);
  bridge(crease, {1}, 4);
  EXPECT_FALSE(splitatbridges(kSplitAtBridges, nullptr, 1.0f, &crease));
  EXPECT_EQ(countlist(crease), 1);
  EXPECT_TRUE(splitatbridges(kSplitAtBridges | kSplitCreaseEnds, nullptr, 1.0f, &crease));
  ASSERT_EQ(countlist(crease), 1);
  EXPECT_NEAR(spans(crease)[0].from, 3.0f, 1e-4f);
  idelitemlist_impl(&crease);
  // A line whose only bridge is wider than itself goes.
  zitem* shortline = rule(0, 0, 2, 0, 1);
  bridge(shortline, {1}, 5);
  EXPECT_TRUE(splitatbridges(kSplitAtBridges, nullptr, 1.0f, &shortline));
  EXPECT_EQ(shortline, nullptr);
}

TEST_F(Bridges, PatternPiecesTakeTheBridges) {
  entry(1, {{"TCODE", 41}, {"GENTP", 1}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}, {"LANEND", 1}});
  const zruletype* r = findruletype(&doc, 41);
  zitem* pieces = nullptr;
  zitem* tail = nullptr;
  for (float x = 0; x < 10; x += 2) appenditemtail(rule(x, 0, x + 1, 0, 1), &pieces, &tail);
  zbridgedata rec{};
  rec.kind = 3;
  rec.count = 2;
  rec.centres[0] = 2.5f;   // on the piece 2..3, too wide for it
  rec.centres[1] = 6.5f;   // narrow: the piece 6..7 is split
  rec.varying = 1;
  rec.widths[0] = 1.0f;
  rec.widths[1] = 0.2f;
  const zgeomline line = asline(pieces)->geom;
  zgeomline whole = line;
  whole.endx = 10;
  whole.length = 10;
  applybridgestopattern(kSplitAtBridges, whole, rec, r, 1.0f, &pieces);
  const std::vector<zspan> s = spans(pieces);
  ASSERT_EQ(s.size(), 5u);
  EXPECT_NEAR(s[1].from, 4.0f, 1e-4f);
  EXPECT_NEAR(s[2].to, 6.4f, 1e-4f);
  EXPECT_NEAR(s[3].from, 6.6f, 1e-4f);
  idelitemlist_impl(&pieces);
}

TEST_F(Bridges, MarksByTheirStyle) {
  static znickmarking table;
  std::memset(&table, 0, sizeof table);
  table.count = 2;
  table.styles[0] = zbridgemarkstyle{1.0f, 1, -1.0f, 1.0f, 0, 0, 0, {}, 0, nullptr};
  table.styles[1] = zbridgemarkstyle{1e6f, 4, 0.0f, 2.0f, 2.0f, 0, 0, {}, 0, nullptr};
  zitem* line = rule(0, 0, 0, 100, 1);
  bridge(line, {20, 60}, 0.5f);
  zitem* marks = makebridgemarks(&doc, nullptr, line, &table, nullptr, false);
  ASSERT_EQ(countlist(marks), 2);
  // A tick across the vertical line at the bridge's centre.
  const zgeomline& g = asline(marks)->geom;
  EXPECT_NEAR(g.starty, 20.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(g.endx - g.startx), 2.0f, 1e-4f);
  EXPECT_EQ(ashdr(marks)->typecode, 17);
  idelitemlist_impl(&marks);
  idelitemlist_impl(&line);
  // Wider bridges take the next style: a tick and the width as a label, of
  // at most 19 characters however wide the bridge.
  for (float width : {5.0f, 1.234567e9f}) {
    line = rule(0, 0, 4 * width, 0, 1);
    bridge(line, {2 * width}, width);
    marks = makebridgemarks(&doc, nullptr, line, &table, nullptr, false);
    ASSERT_EQ(countlist(marks), 2) << width;
    ASSERT_EQ(marks->next->type, ITEM_TEXT);
    const int length = longstrlen(astext(marks->next)->text);
    EXPECT_GE(length, 1);
    EXPECT_LE(length, 19);
    idelitemlist_impl(&marks);
    idelitemlist_impl(&line);
  }
  // A label font the document lacks gives font 20 and is not added to it.
  std::snprintf(table.fontname, sizeof table.fontname, "%s", "TTF R");
  line = rule(0, 0, 20, 0, 1);
  bridge(line, {10}, 5.0f);
  marks = makebridgemarks(&doc, nullptr, line, &table, nullptr, false);
  ASSERT_EQ(countlist(marks), 2);
  EXPECT_EQ(ashdr(marks->next)->typecode, 20);
  EXPECT_FALSE(varexists(&doc, "TYPES.F1."));
  idelitemlist_impl(&marks);
  idelitemlist_impl(&line);
  EXPECT_EQ(makebridgemarks(&doc, nullptr, nullptr, &table, nullptr, false), nullptr);
}

// Two cuts meeting at x 50, walked by a section search that marks their
// bridges: a bridge reaching across the joint, held by both lines at one
// centre, is marked once at its full width wherever its centre lies; a
// bridge only one line holds is marked on the part that lies on that line.
TEST_F(Bridges, ABridgeAcrossAJointIsMarkedOnceInASectionWalk) {
  static znickmarking table;
  std::memset(&table, 0, sizeof table);
  table.count = 1;
  table.styles[0] = zbridgemarkstyle{1e6f, 1, -1.0f, 1.0f, 0, 0, 0, {}, 0, nullptr};
  struct Case {
    const char* name;
    float first, second;  // centres on each line; NAN: none
    std::vector<float> ticks;
  };
  const Case cases[] = {
      {"centre on the joint", 50.0f, 0.0f, {50.0f}},
      {"centre on the first line", 49.0f, -1.0f, {49.0f}},
      {"centre on the second line", 51.0f, 1.0f, {51.0f}},
      {"held by the first line only", 50.0f, NAN, {49.25f}},
  };
  int number = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "J" + std::to_string(number);
    zitemtree* top = addsection(doc.rootsection, name.c_str(), number++);
    zitem* a = line(100, 0, 0, 50, 0);
    zitem* b = line(200, 50, 0, 100, 0);
    bridge(a, {c.first}, 3.0f);
    if (!std::isnan(c.second)) bridge(b, {c.second}, 3.0f);
    additemnode(&doc, a, top, nullptr);
    additemnode(&doc, b, top, nullptr);
    zenviron env;
    initenviron(&doc, top, &env);
    zseldata sel;
    iinitseldata_impl(&sel);
    zsearch* s = nullptr;
    startsearch(&env, &sel, nullptr, 0, &identitytrans, nullptr, 0, &s);
    idelseldata_impl(&sel);
    ASSERT_NE(s, nullptr) << code();
    s->marknicks = 1;
    s->nickmarking = &table;
    std::vector<float> ticks;
    zitem* item = nullptr;
    for (nextsearchitem(&s, &item); item != nullptr; nextsearchitem(&s, &item)) {
      if (item->type == ITEM_LINE && ashdr(item)->typecode == 17)
        ticks.push_back(std::round(asline(item)->geom.startx * 100.0f) / 100.0f);
      ideleteitem_impl(&item);
    }
    ASSERT_TRUE(msgok()) << code();
    EXPECT_EQ(ticks, c.ticks);
  }
}

class Ornaments : public StyleTest {};

TEST_F(Ornaments, ZipperTeeth) {
  entry(1, {{"TCODE", 41}, {"ZIPPER", 10}, {"BASE", 4}, {"RUN", 3}, {"LAND", 0}, {"WIDTH", 2}, {"BURNTP", 0}});
  const zruletype* r = findruletype(&doc, 41);
  ASSERT_EQ(r->kind, RKIND_ZIPPER);
  zitem* chain = rule(0, 0, 35, 0, 41);
  makezipper(1.0f, false, r, &chain);
  std::vector<float> flanks;
  float lastend = 0;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    EXPECT_EQ(ashdr(const_cast<zitem*>(i))->typecode, 1);
    if (std::fabs(g.starty - 2.0f) < 1e-4f) flanks.push_back(g.startx);
    lastend = g.endx;
  }
  EXPECT_EQ(flanks, (std::vector<float>{0, 10, 20, 30}));
  EXPECT_NEAR(lastend, 35.0f, 1e-4f);
  idelitemlist_impl(&chain);
}

// With a second step and a blend, the corner between each tooth's base and
// its second step is rounded: the base stops short, an arc of the blend
// radius carries on tangent to both, and the step starts after it.
TEST_F(Ornaments, ZipperSecondStepCornersAreRounded) {
  entry(1, {{"TCODE", 41}, {"ZIPPER", 10}, {"BASE", 4}, {"RUN", 3}, {"LAND", 0}, {"WIDTH", 2}, {"BLEND", 0.5},
            {"RUN2", 2}, {"WIDTH2", 1}, {"BURNTP", 0}});
  const zruletype* r = findruletype(&doc, 41);
  ASSERT_EQ(r->kind, RKIND_ZIPPER);
  zitem* chain = rule(0, 0, 35, 0, 41);
  makezipper(1.0f, false, r, &chain);
  // The tangent setback of a 0.5 blend on a turn of atan(1/2).
  const float t = 0.5f * std::tan(std::atan2(1.0f, 2.0f) / 2.0f);
  std::vector<float> corners;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    if (g.radius <= 0.0f || std::fabs(g.centrey - 0.5f) > 1e-3f || std::fabs(g.starty) > 1e-3f) continue;
    const zitem* next = i->next;
    if (next == nullptr) continue;
    // Starts on the base line and hands over to the rising second step.
    EXPECT_NEAR(g.radius, 0.5f, 1e-3f);
    EXPECT_NEAR(asline(next)->geom.startx, g.endx, 1e-3f);
    EXPECT_GT(asline(next)->geom.endy, asline(next)->geom.starty);
    corners.push_back(std::round((g.startx + t) * 100.0f) / 100.0f);
  }
  // Teeth at 0, 10 and 20 keep their second steps; the one at 30 is cut at
  // the end of the line before its corner.
  EXPECT_EQ(corners, (std::vector<float>{7, 17, 27}));
  idelitemlist_impl(&chain);
}

TEST_F(Ornaments, TackBridges) {
  entry(1, {{"TCODE", 41}, {"GENTP", 1}, {"TACKBR", 5}, {"WIDTH", 3}, {"TACKL", 1}, {"TACKR", 1}});
  const zruletype* r = findruletype(&doc, 41);
  ASSERT_EQ(r->kind, RKIND_TACKBR);
  zitem* item = rule(0, 0, 20, 0, 41);
  maketackbridge(1.0f, false, &item, r);
  std::vector<zitem*> out = itemsof(item);
  ASSERT_EQ(out.size(), 6u);  // two rule parts and four legs
  EXPECT_NEAR(asline(out.front())->geom.endx, 7.5f, 1e-4f);
  EXPECT_NEAR(asline(out.back())->geom.startx, 12.5f, 1e-4f);
  for (zitem* i : out) EXPECT_EQ(ashdr(i)->typecode, 1);
  EXPECT_NEAR(asline(out[1])->geom.endx, 8.5f, 1e-4f);  // a leg runs (5 - 3) / 2 along
  idelitemlist_impl(&item);
  zitem* shortline = rule(0, 0, 4, 0, 41);
  maketackbridge(1.0f, false, &shortline, r);
  EXPECT_EQ(countlist(shortline), 1);
  EXPECT_EQ(ashdr(shortline)->typecode, 1);
  idelitemlist_impl(&shortline);
}

class Expansion : public StyleTest {
 protected:
  void SetUp() override {
    StyleTest::SetUp();
    entry(1, {{"TCODE", 41}, {"GENTP", 3}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}, {"LANEND", 1}}, "Perf");
  }
  // Starts of the cut pieces along x (or y for the vertical part).
  static std::vector<float> starts(const zitem* list, bool vertical) {
    std::vector<float> out;
    for (const zitem* i = list; i != nullptr; i = i->next) {
      const zgeomline& g = asline(i)->geom;
      const bool isvertical = std::fabs(g.startx - g.endx) < 1e-4f;
      if (isvertical == vertical) out.push_back(std::round((vertical ? g.starty : g.startx) * 1000.0f) / 1000.0f);
    }
    return out;
  }
};

TEST_F(Expansion, PerforationRunsOnAcrossAStraightJoint) {
  zitem* list = rule(0, 0, 5, 0, 41);
  list->next = rule(5, 0, 10, 0, 41);
  list = expandrulelist(&doc, false, list);
  EXPECT_EQ(starts(list, false), (std::vector<float>{0, 2, 4, 6, 8}));
  for (const zitem* i = list; i != nullptr; i = i->next) EXPECT_EQ(ashdr(const_cast<zitem*>(i))->typecode, 1);
  idelitemlist_impl(&list);
  // A turn restarts the pattern on the second line.
  list = rule(0, 0, 5, 0, 41);
  list->next = rule(5, 0, 5, 5, 41);
  list = expandrulelist(&doc, false, list);
  EXPECT_EQ(starts(list, true), (std::vector<float>{0, 2, 4}));
  idelitemlist_impl(&list);
}

TEST_F(Expansion, AThirdLineAtTheJointRestartsThePattern) {
  additemnode(&doc, line(100, 0, 0, 5, 0, 41), doc.rootsection, nullptr);
  additemnode(&doc, line(200, 5, 0, 10, 0, 41), doc.rootsection, nullptr);
  additemnode(&doc, line(300, 5, 0, 5, 5, 1), doc.rootsection, nullptr);
  zitem* list = rule(0, 0, 5, 0, 41);
  list->next = rule(5, 0, 10, 0, 41);
  list = expandrulelist(&doc, false, list);
  EXPECT_EQ(starts(list, false), (std::vector<float>{0, 2, 4, 5, 7, 9}));
  idelitemlist_impl(&list);
}

TEST_F(Expansion, ModesAndTheSimplifiedLevel) {
  entry(2, {{"TCODE", 42}, {"GENTP", 7}, {"WAVE", 4}, {"WIDTH", 1}});
  entry(3, {{"TCODE", 43}, {"GENTP", 8}, {"ZIGZAG", 4}, {"WIDTH", 1}});
  entry(4, {{"TCODE", 44}, {"GENTP", 1}, {"SIDBEV", 1}, {"WIDTH", 0}});
  zsearch* s = newdocsearchstate(&doc, nullptr);
  auto feed = [&](int mode, int code, bool* changed) {
    zitem* list = rule(0, 0, 20, 0, code);
    zitem* last = nullptr;
    expandspecialrule(&doc, s, mode, false, &list, changed, false, nullptr, &last);
    zitem* rest = nullptr;
    bool more = false;
    expandspecialrule(&doc, s, mode, false, &rest, &more, false, nullptr, &last);
    iappitemlist_impl(rest, &list);
    return list;
  };
  bool changed = false;
  zitem* out = feed(kExpandBevels, 42, &changed);
  EXPECT_TRUE(changed);
  ASSERT_EQ(countlist(out), 1);
  EXPECT_EQ(ashdr(out)->typecode, 7);
  idelitemlist_impl(&out);
  out = feed(kExpandNone, 42, &changed);
  ASSERT_EQ(countlist(out), 1);
  EXPECT_EQ(ashdr(out)->typecode, 42);
  idelitemlist_impl(&out);
  out = feed(kExpandFull, 42, &changed);
  EXPECT_GT(countlist(out), 5);  // the waves
  idelitemlist_impl(&out);
  s->patternlevel = 2;
  out = feed(kExpandFull, 43, &changed);
  ASSERT_EQ(countlist(out), 1);
  EXPECT_EQ(ashdr(out)->typecode, 8);
  idelitemlist_impl(&out);
  out = feed(kExpandFull, 44, &changed);  // side bevels are not simplified
  ASSERT_GE(countlist(out), 1);
  EXPECT_EQ(ashdr(out)->typecode, 1);
  EXPECT_FLOAT_EQ(asline(out)->geom.startx, 0.0f);
  idelitemlist_impl(&out);
  // Flushing an empty stream changes nothing.
  zitem* none = nullptr;
  zitem* last = nullptr;
  changed = true;
  EXPECT_EQ(expandspecialrule(&doc, s, kExpandFull, false, &none, &changed, false, nullptr, &last), nullptr);
  EXPECT_FALSE(changed);
  endsearch(&s);
}

// The chain still pending when the stream is flushed keeps its bridges, as
// a chain ended by the next item does.
TEST_F(Expansion, TheFlushedChainKeepsItsBridges) {
  for (const bool byflush : {false, true}) {
    SCOPED_TRACE(byflush ? "flushed" : "ended by the next item");
    zsearch* s = newdocsearchstate(&doc, nullptr);
    s->rulebridgemode = kSplitAtBridges;
    zitem* list = rule(0, 0, 10, 0, 41);
    bridge(list, {4.5f}, 0.2f);
    bool changed = false;
    zitem* last = nullptr;
    expandspecialrule(&doc, s, kExpandFull, false, &list, &changed, false, nullptr, &last);
    EXPECT_EQ(list, nullptr);  // waiting in the chain
    zitem* out = nullptr;
    if (byflush) {
      flushspecialrules(&doc, s, &out, false, nullptr);
    } else {
      expandspecialrule(&doc, s, kExpandFull, false, &out, &changed, false, nullptr, &last);
    }
    const std::vector<zspan> got = spans(out);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_NEAR(got[2].to, 4.4f, 1e-4f);
    EXPECT_NEAR(got[3].from, 4.6f, 1e-4f);
    idelitemlist_impl(&out);
    endsearch(&s);
  }
}

TEST_F(Expansion, ALabelledRuleIsDrawnInItsGenericTypeWhenAskedFor) {
  entry(2, {{"TCODE", 42}, {"GENTP", 3}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}, {"LANEND", 1}}, "Labelled");
  entry(3, {{"TCODE", 43}, {"GENTP", 3}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}, {"LANEND", 1}}, "Plain");
  definevarbyname(&doc, "TYPES.TP2.LABEL$");
  settextvarbyname(&doc, "TYPES.TP2.LABEL$", "PERF");
  clearmsg();
  const uint8_t saved[3] = {coresettings->rulelabels[0], coresettings->rulelabels[1], coresettings->rulelabels[2]};
  const float size = coresettings->rulelabelsize, spacing = coresettings->rulelabelspacing;
  coresettings->rulelabels[1] = 1;  // above the line: the chain stays whole
  coresettings->rulelabelsize = 1;
  coresettings->rulelabelspacing = 5;
  // Fed, then flushed as a plot with rule labels flushes.
  auto plot = [&](int code, bool generic, int* labelcount) {
    coresettings->rulelabels[2] = generic ? 1 : 0;
    zsearch* s = newdocsearchstate(&doc, nullptr);
    zitem* list = rule(0, 0, 20, 0, code);
    bool changed = false;
    zitem* last = nullptr;
    list = expandspecialrule(&doc, s, kExpandFull, false, &list, &changed, false, nullptr, &last);
    zitem* labels = nullptr;
    flushspecialrules(&doc, s, &list, true, &labels);
    *labelcount = countlist(labels);
    idelitemlist_impl(&labels);
    endsearch(&s);
    return list;
  };
  int labels = 0;
  zitem* out = plot(42, true, &labels);
  EXPECT_GT(labels, 0);
  ASSERT_EQ(countlist(out), 1) << "the chain as it came";
  EXPECT_EQ(ashdr(out)->typecode, 3);
  EXPECT_FLOAT_EQ(asline(out)->geom.endx, 20.0f);
  idelitemlist_impl(&out);
  // The option off: labelled and laid out.
  out = plot(42, false, &labels);
  EXPECT_GT(labels, 0);
  EXPECT_GT(countlist(out), 5);
  idelitemlist_impl(&out);
  // A rule without a label is laid out whatever the option says.
  out = plot(43, true, &labels);
  EXPECT_EQ(labels, 0);
  EXPECT_GT(countlist(out), 5);
  idelitemlist_impl(&out);
  for (int k = 0; k < 3; ++k) coresettings->rulelabels[k] = saved[k];
  coresettings->rulelabelsize = size;
  coresettings->rulelabelspacing = spacing;
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(Expansion, LandsAtTheEnds) {
  entry(2, {{"TCODE", 42}, {"GENTP", 3}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0.5f}, {"LANEND", 0}});
  entry(3, {{"TCODE", 43}, {"GENTP", 3}, {"CUT", 1.5f}, {"GAP", 1}, {"LAND", -0.5f}, {"LANEND", 0}});
  zitem* list = expandrulelist(&doc, false, rule(0, 0, 10, 0, 42));
  std::vector<zspan> s = spans(list);
  ASSERT_FALSE(s.empty());
  EXPECT_NEAR(s.front().from, 10.0f - s.back().to, 1e-3f);  // centred: equal ends
  idelitemlist_impl(&list);
  list = expandrulelist(&doc, false, rule(0, 0, 10.3f, 0, 43));
  s = spans(list);
  ASSERT_FALSE(s.empty());
  EXPECT_NEAR(s.front().from, 0.0f, 1e-4f);  // the cuts reach both ends
  EXPECT_NEAR(s.back().to, 10.3f, 1e-4f);
  idelitemlist_impl(&list);
  // A segmented perforation with a negative land also cuts to both ends.
  entry(4, {{"TCODE", 44}, {"MPERF", 4}, {"LEN1", 3}, {"TYP1", 1}, {"LEN2", 1}, {"TYP2", 0}, {"LAND", -0.5f},
            {"WIDTH", 0}});
  settextvarbyname(&doc, "TYPES.TP4.WNAME$", "PERFS");
  list = expandrulelist(&doc, false, rule(0, 0, 10.3f, 0, 44));
  s = spans(list);
  ASSERT_FALSE(s.empty());
  EXPECT_NEAR(s.front().from, 0.0f, 1e-4f);
  EXPECT_NEAR(s.back().to, 10.3f, 1e-4f);
  idelitemlist_impl(&list);
}

}  // namespace

// The sample table cuts a rule by the tool its line type word names: whole
// as one line of the tool's code, as its pattern pieces with the cuts
// marked as coded, or not at all.
TEST_F(Expansion, SampleTableToolsRecodeTheRule) {
  // Gap types: none for the perforation (41), a crease in the gaps of 42.
  entry(2, {{"TCODE", 42}, {"GENTP", 6}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}, {"LANEND", 1}}, "Inch");
  entry(3, {{"TCODE", 43}, {"GENTP", 5}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}, {"LANEND", 1}, {"GAPTP", 2}},
        "CutCrease");
  const auto saved = gwork->samplesettings;
  struct zcase {
    const char* what;
    int code;
    int word;       // the line type word of the rule's generic type
    int tool;
    float longest;  // the longest perforating cut
    std::vector<int> codes;
  };
  const std::vector<zcase> cases = {
      {"tool 8 drops the rule", 41, 1, 8, 5.0f, {}},
      {"tool 2 cuts the whole line", 41, 1, 2, 5.0f, {121}},
      {"tool 9 keeps the cuts", 41, 1, 9, 5.0f, {3, 3, 3, 3, 3}},
      {"tool 10 over the longest cut works as 9", 41, 1, 10, 0.5f, {3, 3, 3, 3, 3}},
      {"tool 10 creases the gaps of a perforation", 41, 1, 10, 5.0f, {2, 3, 3, 3, 3, 3}},
      {"tool 9 fills the gaps of an inch perforation", 42, 17, 9, 5.0f, {2, 2, 2, 2, 2, 3, 3, 3, 3, 3}},
      {"tool 10 puts the template in place of creases", 43, 4, 10, 5.0f, {2, 3, 3, 3, 3, 3}},
  };
  for (const zcase& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t& w : gwork->samplesettings.linetypes) w = 1000;
    gwork->samplesettings.linetypes[c.word] = c.tool;
    gwork->samplesettings.overcutgap = c.longest;
    zitem* list = rule(0, 0, 10, 0, c.code);
    bool changed = false;
    zitem* last = nullptr;
    expandspecialrule(&doc, nullptr, kExpandSample, false, &list, &changed, false, nullptr, &last);
    std::vector<int> codes;
    float covered = 0.0f;
    for (const zitem* i = list; i != nullptr; i = i->next) {
      const zitemhdr* h = static_cast<const zitemhdr*>(i);
      codes.push_back(h->typecode);
      if (h->typecode == 3) {
        EXPECT_EQ(h->itemnum, 32767);
      } else {
        covered += asline(i)->geom.length;
      }
    }
    EXPECT_EQ(codes, c.codes);
    if (!c.codes.empty() && c.codes.front() != 3) {
      EXPECT_NEAR(covered, c.codes.size() == 10 ? 5.0f : 10.0f, 1e-3f);
    }
    idelitemlist_impl(&list);
  }
  gwork->samplesettings = saved;
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(Expansion, PlotConversionOfOneSpecialRule) {
  // A perforation draws as its cut pieces; the rule itself is untouched and
  // a plain cut has nothing to convert.
  zitem* perf = rule(0, 0, 10, 0, 41);
  zitem* drawn = expandspecialruleforplot(&doc, &doc, 0.0f, perf);
  EXPECT_EQ(starts(drawn, false), (std::vector<float>{0, 2, 4, 6, 8}));
  for (const zitem* i = drawn; i != nullptr; i = i->next) EXPECT_EQ(ashdr(const_cast<zitem*>(i))->typecode, 1);
  EXPECT_EQ(ashdr(perf)->typecode, 41);
  EXPECT_EQ(perf->next, nullptr);
  idelitemlist_impl(&drawn);
  // The rule types are the source's: a document without them leaves the
  // rule as it is.
  zdoc_tag other{};
  iinitdoc_impl(&other);
  zitem* none = expandspecialruleforplot(&doc, &other, 0.0f, perf);
  EXPECT_EQ(none, nullptr);
  idelitemlist_impl(&none);
  idestroydoc_impl(&other);
  clearmsg();
  zitem* cut = rule(0, 0, 10, 0, 1);
  EXPECT_EQ(expandspecialruleforplot(&doc, nullptr, 0.0f, cut), nullptr);
  EXPECT_EQ(expandspecialruleforplot(&doc, nullptr, 0.0f, nullptr), nullptr);
  idelitemlist_impl(&cut);
  idelitemlist_impl(&perf);
}

TEST_F(Expansion, PlotConversionWritesTheRuleTypeLabelAlongTheRule) {
  // The label is written along the rule at the size asked, the rule's
  // pattern cut away under it; a rule the table neither expands nor labels
  // stays untouched.
  settextvarbyname(&doc, "TYPES.TP1.LABEL$", "PERF");
  coresettings->rulelabels[0] = 1;
  coresettings->rulelabels[1] = 0;  // centred on the line: cut under it
  coresettings->rulelabels[2] = 0;
  coresettings->rulelabelsize = 10;
  coresettings->rulelabelspacing = 20;
  zitem* perf = rule(0, 0, 100, 0, 41);
  zitem* drawn = expandspecialruleforplot(&doc, &doc, 4.0f, perf);
  ASSERT_NE(drawn, nullptr) << code();
  std::vector<const ztextitem*> labels;
  for (const zitem* i = drawn; i != nullptr; i = i->next)
    if (i->type == ITEM_TEXT) labels.push_back(astext(const_cast<zitem*>(i)));
  ASSERT_GE(labels.size(), 2u);
  for (const ztextitem* t : labels) EXPECT_FLOAT_EQ(t->cell.size, 4.0f) << "at the size asked";
  // The settings' spacing 20 scaled with the size: 8 between labels.
  EXPECT_NEAR(labels[1]->cell.anchorx - labels[0]->cell.anchorx - labels[0]->cell.width, 8.0f, 1e-3f);
  int pieces = 0;
  for (const zitem* i = drawn; i != nullptr; i = i->next) {
    if (i->type == ITEM_TEXT) continue;
    const zgeomline& g = asline(i)->geom;
    EXPECT_EQ(ashdr(const_cast<zitem*>(i))->typecode, 1);
    ++pieces;
    for (const ztextitem* t : labels)
      EXPECT_FALSE(g.startx > t->cell.anchorx - 1 && g.endx < t->cell.anchorx + 1)
          << "a cut piece under the label at " << t->cell.anchorx;
  }
  EXPECT_GT(pieces, 20);
  EXPECT_LT(pieces, 50) << "fewer cut pieces than the bare perforation's 50";
  idelitemlist_impl(&drawn);
  EXPECT_EQ(ashdr(perf)->typecode, 41);
  idelitemlist_impl(&perf);
  EXPECT_TRUE(msgok()) << code();
}

namespace {

// Rules whose pattern cannot be laid in a sane number of pieces (far ends,
// damaged geometry, a vanishing pitch, a great length) are left as their
// plain rule, and the expansion comes to an end.
TEST_F(Expansion, RulesBeyondTheirPatternAreLeftAsTheyStand) {
  entry(2, {{"TCODE", 42}, {"GENTP", 3}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}, {"LANEND", 1}}, "Fine");
  entry(3, {{"TCODE", 43}, {"GENTP", 3}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}, {"LANEND", 1}}, "None");
  entry(4, {{"TCODE", 44}, {"GENTP", 7}, {"WAVE", 4}, {"WIDTH", 1}});
  entry(5, {{"TCODE", 45}, {"ZIPPER", 10}, {"BASE", 4}, {"RUN", 3}, {"LAND", 0}, {"WIDTH", 2}, {"BURNTP", 0}});
  // Perforations whose pitch vanishes (a table damaged past its checks).
  zruletype* fine = findruletype(&doc, 42);
  zruletype* none = findruletype(&doc, 43);
  ASSERT_TRUE(fine != nullptr && none != nullptr && fine->kind == RKIND_PLAIN && none->kind == RKIND_PLAIN);
  fine->repeatlen = fine->param1 = 1e-30f;
  fine->param2.real = 0;
  none->repeatlen = 0;
  const float nan = std::nanf("");
  const struct {
    float x0, y0, x1, y1;
    int code;
    bool left;   // must stay unexpanded; otherwise only come to an end
  } cases[] = {
      {0, 0, 1e30f, 0, 41, true},   {-1e30f, 5, 1e30f, 5, 44, true}, {0, 0, 1e30f, 0, 45, true},
      {0, 0, nan, 0, 41, true},     {nan, nan, 10, 0, 44, true},     {0, 0, 10, nan, 45, true},
      {0, 0, 10, 0, 42, true},      {0, 0, 10, 0, 43, false},        {0, 0, 1e9f, 0, 41, true},
      {0, 0, 0, 1e9f, 44, true},    {0, 0, 1e9f, 0, 45, true},       {1e30f, 0, 1e30f, 10, 41, false},
  };
  zsearch* s = newdocsearchstate(&doc, nullptr);
  for (const auto& c : cases) {
    const std::string label = std::to_string(c.code) + " (" + std::to_string(c.x0) + "," + std::to_string(c.y0) +
                              ")-(" + std::to_string(c.x1) + "," + std::to_string(c.y1) + ")";
    for (zsearch* search : {static_cast<zsearch*>(nullptr), s}) {
      zitem* list = rule(c.x0, c.y0, c.x1, c.y1, c.code);
      const zgeomline before = asline(list)->geom;
      bool changed = false;
      zitem* last = nullptr;
      expandspecialrule(&doc, search, kExpandFull, false, &list, &changed, false, nullptr, &last);
      zitem* rest = nullptr;
      bool more = false;
      expandspecialrule(&doc, search, kExpandFull, false, &rest, &more, false, nullptr, &last);
      iappitemlist_impl(rest, &list);
      EXPECT_TRUE(msgok()) << label << ": " << code();
      if (c.left) {
        EXPECT_FALSE(changed || more) << label;
        ASSERT_EQ(countlist(list), 1) << label;
        EXPECT_EQ(ashdr(list)->typecode, c.code) << label;
        EXPECT_EQ(std::memcmp(&asline(list)->geom, &before, sizeof before), 0) << label;
      }
      idelitemlist_impl(&list);
      clearmsg();
    }
  }
  // A bad rule between two good ones of its type leaves them their pattern.
  zitem* list = rule(0, 0, 10, 0, 41);
  list->next = rule(10, 0, 1e30f, 0, 41);
  list->next->next = rule(0, 5, 10, 5, 41);
  list = expandrulelist(&doc, false, list);
  EXPECT_EQ(starts(list, false), (std::vector<float>{0, 2, 4, 6, 8, 10, 0, 2, 4, 6, 8}));
  idelitemlist_impl(&list);
  // The plot conversion draws such a rule as itself.
  zitem* far = rule(0, 0, 1e30f, 0, 41);
  EXPECT_EQ(expandspecialruleforplot(&doc, &doc, 0.0f, far), nullptr);
  idelitemlist_impl(&far);
  endsearch(&s);
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace
