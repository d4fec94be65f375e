// The cutting steps of the sample-table tool paths on small hand-made
// "CUTS" trees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/toolpaths.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

struct seg {
  float x0, y0, x1, y1;
  int rule;
};

zitem* ln(float x0, float y0, float x1, float y1, int rule = 1) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = static_cast<int16_t>(rule);
  return l;
}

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

std::vector<seg> segs(const zitem* l) {
  std::vector<seg> out;
  for (; l != nullptr; l = l->next) {
    const zgeomline& g = asline(l)->geom;
    out.push_back({g.startx, g.starty, g.endx, g.endy, asline(l)->typecode});
  }
  return out;
}

void expectseg(const seg& s, float x0, float y0, float x1, float y1) {
  EXPECT_NEAR(s.x0, x0, 1e-3f);
  EXPECT_NEAR(s.y0, y0, 1e-3f);
  EXPECT_NEAR(s.x1, x1, 1e-3f);
  EXPECT_NEAR(s.y1, y1, 1e-3f);
}

class SampleCuts : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    settings = zsampleparams{};
    settings.nickgaps = 1;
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
    return samplesubsection(parent, name);
  }
  static std::vector<std::string> children(zitemtree* node) {
    std::vector<std::string> out;
    foreachsectionentry(node, [&](zitemtree* n) {
      if (n->header != nullptr) out.push_back(name(n) + "@" + std::to_string(n->firstnum));
    });
    return out;
  }
  static zitem* itemsof(zitemtree* node) { return gettreeitems(node, nullptr); }

  zsampleparams settings{};
  int pathsbefore = 0;
};

// ---- Nicks -----------------------------------------------------------------

TEST_F(SampleCuts, NickGapsCutTheItemAroundEachNick) {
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
    splitatnicks(&settings, &items, &nicks);
    const auto got = segs(items);
    ASSERT_EQ(got.size(), r.pieces.size()) << r.at;
    for (size_t k = 0; k < got.size(); ++k) {
      expectseg(got[k], r.pieces[k].x0, 0, r.pieces[k].x1, 0);
      EXPECT_EQ(got[k].rule, 1);
    }
    for (zitem* i = items; i != nullptr; i = i->next) EXPECT_EQ(nickcount(i), 0);
    ASSERT_EQ(countlist(nicks), 1);
    expectseg(segs(nicks)[0], r.nick.x0, 0, r.nick.x1, 0);
    EXPECT_EQ(segs(nicks)[0].rule, 17);
    idelitemlist_impl(&items);
    idelitemlist_impl(&nicks);
  }
}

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

  settings.nickgaps = 1;
  item = ln(0, 5, 10, 5);
  setnicks(item, {2.0f, 8.0f}, 1.0f);
  put(cuts, "F2", 200, item);
  makenicks(&settings, &env);
  zitemtree* nicks = samplesubsection(section, "NICKS");
  ASSERT_NE(nicks, nullptr);
  EXPECT_EQ(nicks->firstnum, 310);
  EXPECT_EQ(countlist(itemsof(nicks)), 2);
  EXPECT_EQ(countlist(itemsof(samplesubsection(cuts, "F2"))), 3);
}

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
  for (int mode : {0, 1}) {
    zitem* l = list({ln(0, 0, 1, 0), ln(1, 0, 2, 0), ln(2, 0, 3, 0)});
    joincollinearitems(mode, nullptr, 0.0254f, &l);
    ASSERT_EQ(countlist(l), 1) << mode;
    expectseg(segs(l)[0], 0, 0, 3, 0);
    idelitemlist_impl(&l);
  }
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
  const zgeomline g = asline(arc)->geom;
  const float ex = g.endx, ey = g.endy, tx = -std::sin(1.0f), ty = std::cos(1.0f);
  zitem* l = list({arc, ln(ex, ey, ex + 2 * tx, ey + 2 * ty)});
  joincollinearitems(1, nullptr, 0.0254f, &l);
  EXPECT_EQ(countlist(l), 2);
  idelitemlist_impl(&l);
  l = list({ln(0, 0, 1, 0), ln(1, 0, 2, 0)});
  asline(l->next)->pointage = 3;
  joincollinearitems(0, nullptr, 0.0254f, &l);
  EXPECT_EQ(countlist(l), 2);
  idelitemlist_impl(&l);
}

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

// ---- Cut-line groups -----------------------------------------------------------

class CutGroups : public SampleCuts {
 protected:
  zitemtree* cutsection(std::initializer_list<zitem*> items) {
    return put(doc.rootsection, "SCUT", 100, list(items));
  }
  std::vector<int> groupsizes(zitemtree* cut) {
    std::vector<int> out;
    foreachsectionentry(cut, [&](zitemtree* n) {
      if (n->header != nullptr) out.push_back(countlist(gettreeitems(n, nullptr)));
    });
    return out;
  }
};

TEST_F(CutGroups, CollinearLinesJoinAcrossGapsUpToTheLimit) {
  struct row {
    float gap, maxjoin;
    std::vector<int> sizes;
  } rows[] = {{0.5f, 1.0f, {3}}, {0.5f, 0.4f, {1, 1}}};
  for (const row& r : rows) {
    zitemtree* cut = cutsection({ln(0, 0, 2, 0, 120), ln(2 + r.gap, 0, 4, 0, 120)});
    groupcutlines(&doc, nullptr, r.maxjoin, cut);
    EXPECT_EQ(groupsizes(cut), r.sizes) << r.maxjoin;
    if (r.sizes.size() == 1) {
      zitem* items = gettreeitems(samplesubsection(cut, "G1"), nullptr);
      for (zitem* i = items; i != nullptr; i = i->next) EXPECT_EQ(ashdr(i)->typecode, 120);
      EXPECT_EQ(children(cut), std::vector<std::string>{"G1@100"});
    }
    deletesamplesection(doc.rootsection, "SCUT");
  }
}

TEST_F(CutGroups, NickAcrossTheGapKeepsGroupsApart) {
  zitemtree* cut = cutsection({ln(0, 0, 2, 0, 120), ln(2.5f, 0, 4, 0, 120)});
  zitemtree* nicks = nullptr;
  treeadditems(&doc, ln(2.0f, 0, 2.5f, 0, 17), 0, &nicks);
  groupcutlines(&doc, nicks, 1.0f, cut);
  EXPECT_EQ(groupsizes(cut), (std::vector<int>{1, 1}));
  ideletetree_impl(&nicks);
}

TEST_F(CutGroups, RightAngleSplitsAndShortGapsJoinAlongsideOtherCuts) {
  zitemtree* cut = cutsection({ln(0, 0, 2, 0, 120), ln(2, 0, 2, 2, 120)});
  groupcutlines(&doc, nullptr, 1.0f, cut);
  EXPECT_EQ(groupsizes(cut), (std::vector<int>{1, 1}));
  deletesamplesection(doc.rootsection, "SCUT");

  struct row {
    float gap;
    size_t groups;
  } rows[] = {{0.05f, 2}, {0.5f, 3}};
  for (const row& r : rows) {
    const float m = 2 + r.gap / 2;
    cut = cutsection({ln(0, 0, 2, 0, 120), ln(2 + r.gap, 0, 4, 0, 120), ln(m - 0.02f, 0.01f, m + 0.02f, 0.01f, 120)});
    groupcutlines(&doc, nullptr, 1.0f, cut);
    EXPECT_EQ(groupsizes(cut).size(), r.groups) << r.gap;
    deletesamplesection(doc.rootsection, "SCUT");
  }
}

TEST_F(CutGroups, TooManyGroupsLeaveTheSectionAsItWas) {
  zitem* items = nullptr;
  zitem* tail = nullptr;
  for (int k = 0; k < 30000; ++k) {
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

}  // namespace
