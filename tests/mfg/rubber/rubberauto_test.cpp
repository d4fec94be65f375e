// Automatic rubbering of a layout: the whole layout, the area at a point,
// each with undo and redo, and random layouts undone to the stored tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "../../core/mfg/wastefixture.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/rubberchainservices.h"
#include "core/mfg/wasteregions.h"
#include "core/model/itemlist.h"
#include "mfg/rubber/rubberselect.h"
#include "core/mfg/laserhelpers.h"
#include "core/model/sectiontree.h"
#include "core/model/itemtrees.h"
#include "core/mfg/loops.h"
#include "core/model/handlers.h"
#include "core/model/structuredump.h"
#include "core/model/undo.h"
#include "core/model/undoexec.h"
#include "core/model/work.h"
#include "mfg/rubber/rubber.h"
#include "core/mfg/rubbercontext.h"
#include "core/model/extent.h"
#include "mfg/rubber/rubberauto.h"
#include "mfg/rubber/rubbertree.h"

namespace {

class RubberAuto : public WasteLayout {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    savedgui_ = getguirunning();
    isetguirunning_impl(0);
    gwork->parsedcmd.cmdcode = kNoCommand;
    sels[0] = zRubberTypeSelect{};
    sels[0].inUse = 1;
    sels[0].stripWidth = 1.5f;
    sels[0].ruleOffset = 0.3f;
    sels[0].rubberType = 0;
    for (int c = 0; c < kRubberEdgeClasses; ++c) sels[0].classOn[c] = 1;
    types[0] = zRubberType{};
    std::snprintf(types[0].name, sizeof types[0].name, "%s", "Soft");
    types[0].index = -1;
    params.separatorWidth = 0.2f;
    params.minPieceLength = 1;
    // An empty type list to come back to.
    definevarbyname(&doc, "RUBT.");
    setrealvarbyname(&doc, "RUBT.NTYPES", 0);
    clearmsg();
  }
  void TearDown() override {
    isetguirunning_impl(savedgui_);
    clearmsg();
    WasteLayout::TearDown();
  }
  // Two one-ups and their rules (with thickness) in the die layer.
  void layout() {
    sheet(0, 0, 100, 80);
    oneup("BOX", 10, 20);
    oneup("BOX", 40, 20);
    zitemtree* die = addsection(doc.rootsection, "DIE", 200);
    int num = 100;
    for (float dx : {10.0f, 40.0f}) {
      const float ring[2][4][2] = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {3, 7}, {7, 7}, {7, 3}}};
      for (const auto& r : ring)
        for (int k = 0; k < 4; ++k) {
          zitem* l = line(num += 10, r[k][0] + dx, r[k][1] + 20, r[(k + 1) % 4][0] + dx, r[(k + 1) % 4][1] + 20, 1);
          asline(l)->pointage = 2;
          additemnode(&doc, l, die, nullptr);
        }
    }
  }
  std::string state() {
    const std::string d = structuredump(&doc);
    const size_t at = d.find("\nWorkspace:\n");
    return at == std::string::npos ? d : d.substr(at);
  }
  int all(int typecount = 1, int count = 1) {
    return makeAllRubber(&doc, &view, types, typecount, sels, count, &params, nullptr);
  }
  // Every element "R<k>N<n>" of rules 220 and 221 inside the sheet.
  int checkelements() {
    int n = 0;
    zitemtree* rubber = rubbertree::rubber(&doc);
    foreachsectionentry(rubber, [&](zitemtree* t) {
      if (t->header == nullptr || rubbertree::nameof(t).rfind("RT", 0) != 0) return;
      foreachsectionentry(t, [&](zitemtree* e) {
        if (e->header == nullptr) return;
        ++n;
        int k = 0, m = 0;
        EXPECT_EQ(std::sscanf(rubbertree::nameof(e).c_str(), "R%dN%d", &k, &m), 2) << rubbertree::nameof(e);
        EXPECT_GE(e->extent.xmin, -0.01f);
        EXPECT_LE(e->extent.xmax, 100.01f);
        EXPECT_GE(e->extent.ymin, -0.01f);
        EXPECT_LE(e->extent.ymax, 80.01f);
        zitem* items = nullptr;
        gettreeitems(e, &items);
        for (const zitem* it = items; it != nullptr; it = it->next)
          if (it->type == ITEM_LINE) {
            const int code = asline(it)->typecode;
            EXPECT_TRUE(code == 220 || code == 221) << code;
          }
      });
    });
    return n;
  }
  bool hascovertype() {
    int n = 0;
    zRubberType* stored = getRubberTypes(&doc, &n);
    bool found = false;
    for (int k = 0; k < n; ++k) found = found || stored[k].profil == 3;
    deleteRubberTypes(stored);
    clearmsg();
    return found;
  }
  zRubberTypeSelect sels[1];
  zRubberType types[1];
  zRubberParams params{};
  int savedgui_ = 0;
};

TEST_F(RubberAuto, WholeLayoutRubberedOnceInOneStep) {
  layout();
  const std::string before = state();
  ASSERT_EQ(all(), 1);
  const int elements = checkelements();
  EXPECT_GE(elements, 1);
  EXPECT_TRUE(hascovertype());
  // The second one-up's rubber is the first one's moved across.
  std::vector<zsize_tag> first, second;
  foreachsectionentry(rubbertree::child(rubbertree::rubber(&doc), "RT1"), [&](zitemtree* e) {
    if (e->header == nullptr) return;
    if (e->extent.xmin >= 10 - 1 && e->extent.xmax <= 20 + 1) first.push_back(e->extent);
    if (e->extent.xmin >= 40 - 1 && e->extent.xmax <= 50 + 1) second.push_back(e->extent);
  });
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first.size(), second.size());
  for (const zsize_tag& a : first) {
    bool moved = false;
    for (const zsize_tag& b : second)
      moved = moved || (std::fabs(b.xmin - a.xmin - 30) < 0.01f && std::fabs(b.xmax - a.xmax - 30) < 0.01f &&
                        std::fabs(b.ymin - a.ymin) < 0.01f && std::fabs(b.ymax - a.ymax) < 0.01f);
    EXPECT_TRUE(moved);
  }
  const std::string after = state();
  // A second run replaces the first with the same rubber.
  ASSERT_EQ(all(), 1);
  EXPECT_EQ(checkelements(), elements);
  undosteps(&doc, false);
  EXPECT_EQ(state(), after);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
  redostep(&doc);
  uint8_t fed = 0;
  feedredocmd(&doc, &fed);
  clearmsg();
  EXPECT_EQ(state(), after);
}

TEST_F(RubberAuto, ABridgeTestedSelectionRubbersEachOneUpByItsOwnNicks) {
  // Two congruent one-ups whose holes carry their nicks on different
  // sides: the first at the bottom, the second at the top. Rubber goes
  // only along nicked rules, so each hole keeps its own instead of the
  // first one-up's moved across.
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  oneup("BOX", 40, 20);
  zitemtree* die = addsection(doc.rootsection, "DIE", 200);
  int num = 100;
  for (float dx : {10.0f, 40.0f}) {
    const float ring[2][4][2] = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {3, 7}, {7, 7}, {7, 3}}};
    for (int r = 0; r < 2; ++r)
      for (int k = 0; k < 4; ++k) {
        zitem* l = line(num += 10, ring[r][k][0] + dx, ring[r][k][1] + 20, ring[r][(k + 1) % 4][0] + dx,
                        ring[r][(k + 1) % 4][1] + 20, 1);
        asline(l)->pointage = 2;
        // The hole's lower rule is its fourth, the upper its second.
        if (r == 1 && ((dx < 20 && k == 3) || (dx > 20 && k == 1))) {
          zbridgedata rec{};
          rec.kind = 3;
          rec.width = 0.5f;
          rec.count = 1;
          rec.centres[0] = 2;
          rec.widths[0] = 0.5f;
          setitembridges(&rec, l);
        }
        additemnode(&doc, l, die, nullptr);
      }
  }
  sels[0].bridgeCheck = 1;
  sels[0].bridgeMode = 2;
  ASSERT_EQ(all(), 1);
  int low = 0, high = 0;
  foreachsectionentry(rubbertree::child(rubbertree::rubber(&doc), "RT1"), [&](zitemtree* e) {
    if (e->header == nullptr) return;
    // Rubber on both sides of the nicked rule: the element's middle lies on
    // the rule's side of the hole.
    const bool first = e->extent.xmax <= 25, second = e->extent.xmin >= 35;
    const float middle = (e->extent.ymin + e->extent.ymax) / 2;
    const bool bottom = middle < 25, top = middle > 25;
    EXPECT_TRUE((first && bottom) || (second && top))
        << e->extent.xmin << " " << e->extent.xmax << " " << e->extent.ymin << " " << e->extent.ymax;
    low += first && bottom;
    high += second && top;
  });
  EXPECT_GE(low, 1);
  EXPECT_GE(high, 1);
}

// A grid of congruent one-ups, large enough for the searches that file
// edges and outlines by place to matter: every one-up gets the rubber of
// the first one moved across, and as many pieces.
TEST_F(RubberAuto, AGridOfOneUpsGetsTheFirstOneUpsRubberEverywhere) {
  sheet(0, 0, 110, 110);
  zitemtree* die = addsection(doc.rootsection, "DIE", 200);
  int num = 100;
  for (int gx = 0; gx < 4; ++gx)
    for (int gy = 0; gy < 4; ++gy) {
      const float dx = 10 + 25.0f * gx, dy = 10 + 25.0f * gy;
      oneup("BOX", dx, dy);
      const float ring[2][4][2] = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {3, 7}, {7, 7}, {7, 3}}};
      for (const auto& r : ring)
        for (int k = 0; k < 4; ++k) {
          zitem* l = line(num += 10, r[k][0] + dx, r[k][1] + dy, r[(k + 1) % 4][0] + dx, r[(k + 1) % 4][1] + dy, 1);
          asline(l)->pointage = 2;
          additemnode(&doc, l, die, nullptr);
        }
    }
  ASSERT_EQ(all(), 1);
  // The pieces of each one-up, as extents relative to its corner.
  std::vector<std::vector<std::vector<float>>> cells(16);
  foreachsectionentry(rubbertree::child(rubbertree::rubber(&doc), "RT1"), [&](zitemtree* e) {
    if (e->header == nullptr) return;
    const int gx = static_cast<int>((e->extent.xmin - 5) / 25), gy = static_cast<int>((e->extent.ymin - 5) / 25);
    ASSERT_TRUE(gx >= 0 && gx < 4 && gy >= 0 && gy < 4);
    const float dx = 10 + 25.0f * gx, dy = 10 + 25.0f * gy;
    zitem* items = nullptr;
    gettreeitems(e, &items);
    cells[static_cast<size_t>(gx * 4 + gy)].push_back(
        {e->extent.xmin - dx, e->extent.xmax - dx, e->extent.ymin - dy, e->extent.ymax - dy, std::fabs(calcchainarea(items))});
  });
  for (auto& c : cells) std::sort(c.begin(), c.end());
  ASSERT_FALSE(cells[0].empty());
  for (size_t k = 1; k < cells.size(); ++k) {
    ASSERT_EQ(cells[k].size(), cells[0].size()) << k;
    for (size_t j = 0; j < cells[k].size(); ++j)
      for (size_t v = 0; v < 5; ++v) EXPECT_NEAR(cells[k][j][v], cells[0][j][v], 0.01f) << k << " " << j << " " << v;
  }
}

TEST_F(RubberAuto, NoTypesOrEntriesChangeNothing) {
  layout();
  const std::string before = state();
  EXPECT_EQ(all(0, 1), 0);
  EXPECT_EQ(all(1, 0), 0);
  zcoord_tag p{5, 5};
  EXPECT_EQ(makeRubberArea(&doc, &view, types, 0, sels, 1, &params, nullptr, 0, &p), 0);
  EXPECT_EQ(makeRubberArea(&doc, &view, types, 1, sels, 0, &params, nullptr, 0, &p), 0);
  EXPECT_EQ(state(), before);
}

// The die's rules standing above the layout make the band rubbered at the
// sheet's top: from half way between the layout's rules and the band's,
// 15 wider and higher than the band's rules.
TEST_F(RubberAuto, TheBandAboveTheLayout) {
  layout();
  zrubbercontext record;
  readlayout(&doc, nullptr, &record);
  zsize_tag band{};
  const float top = record.layoutextent.ymax;
  EXPECT_FLOAT_EQ(upperBand(&doc, &record, &band), top + 100);
  EXPECT_TRUE(isextentempty(&band));
  freelayout(&record);
  zitemtree* die = findsection(&doc, doc.rootsection, "DIE");
  const float ring[4][2] = {{20, 60}, {60, 60}, {60, 70}, {20, 70}};
  for (int k = 0; k < 4; ++k)
    additemnode(&doc, line(500 + 10 * k, ring[k][0], ring[k][1], ring[(k + 1) % 4][0], ring[(k + 1) % 4][1], 1), die,
                nullptr);
  readlayout(&doc, nullptr, &record);
  EXPECT_NEAR(upperBand(&doc, &record, &band), 45, 1e-3);
  EXPECT_NEAR(band.xmin, 5, 1e-3);
  EXPECT_NEAR(band.xmax, 75, 1e-3);
  EXPECT_NEAR(band.ymin, 45, 1e-3);
  EXPECT_NEAR(band.ymax, 85, 1e-3);
  EXPECT_NEAR(record.bandextent.ymin, 45, 1e-3);
  freelayout(&record);
  clearmsg();
}

// With the extra edge lines asked for, the layout record holds the pruned
// stripping-rule proposals, the same the record's own pruning gives;
// without them it holds none.
TEST_F(RubberAuto, ExtraEdgeLinesAreThePrunedProposals) {
  layout();
  oneup("BOX", 70, 20);
  zrubbercontext record;
  readlayout(&doc, nullptr, &record);
  EXPECT_EQ(record.striprules, nullptr);
  freelayout(&record);
  readlayout(&doc, nullptr, &record, 1);
  zrubbercontext pruned;
  initrubbercontext(&doc, nullptr, 1, &pruned);
  ASSERT_NE(record.striprules, nullptr);
  auto count = [](const zitem* l) {
    int n = 0;
    for (; l != nullptr; l = l->next) ++n;
    return n;
  };
  EXPECT_EQ(count(record.striprules), count(pruned.striprules));
  freerubbercontext(&pruned);
  freelayout(&record);
  clearmsg();
}

// The rubber of a hole goes onto the congruent one-up's hole only where the
// die there is the same.
TEST_F(RubberAuto, CongruentAreasOnlyWhereTheDieIsTheSame) {
  layout();
  auto inhole = [&](float x0) {
    int n = 0;
    foreachsectionentry(rubbertree::rubber(&doc), [&](zitemtree* t) {
      if (t->header == nullptr || rubbertree::nameof(t).rfind("RT", 0) != 0) return;
      foreachsectionentry(t, [&](zitemtree* e) {
        n += e->header != nullptr && e->extent.xmin > x0 + 2.9f && e->extent.xmax < x0 + 7.1f &&
             e->extent.ymin > 22.9f && e->extent.ymax < 27.1f;
      });
    });
    return n;
  };
  zcoord_tag p{15, 24};
  ASSERT_EQ(makeRubberArea(&doc, &view, types, 1, sels, 1, &params, nullptr, 3, &p), 1);
  EXPECT_GE(inhole(10), 1);
  EXPECT_EQ(inhole(40), inhole(10));
  undosteps(&doc, false);
  // A rule across the second hole only.
  zitem* cut = line(900, 43, 25, 47, 25, 1);
  asline(cut)->pointage = 2;
  additemnode(&doc, cut, findsection(&doc, doc.rootsection, "DIE"), nullptr);
  clearmsg();
  ASSERT_EQ(makeRubberArea(&doc, &view, types, 1, sels, 1, &params, nullptr, 3, &p), 1);
  EXPECT_GE(inhole(10), 1);
  EXPECT_EQ(inhole(40), 0);
  clearmsg();
}

TEST_F(RubberAuto, AreaAtAPointAndNoAreaAtAll) {
  layout();
  const std::string before = state();
  // A point off the sheet is taken into it: the sheet's waste round the
  // one-ups is rubbered.
  zcoord_tag far{5000, 5000};
  EXPECT_EQ(makeRubberArea(&doc, &view, types, 1, sels, 1, &params, nullptr, 0, &far), 1);
  const int outside = checkelements();
  EXPECT_GE(outside, 1);
  zcoord_tag p{15, 25};  // inside the first one-up's hole
  EXPECT_EQ(makeRubberArea(&doc, &view, types, 1, sels, 1, &params, nullptr, 3, &p), 1);
  EXPECT_GT(checkelements(), outside);
  undosteps(&doc, false);
  EXPECT_EQ(checkelements(), outside);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
}

TEST_F(RubberAuto, RandomLayoutsUndoneToTheStoredTree) {
  std::mt19937 rng(119);
  std::uniform_real_distribution<float> at(5, 90), len(1, 20);
  sheet(0, 0, 100, 80);
  zitemtree* die = addsection(doc.rootsection, "DIE", 200);
  for (int k = 0; k < 40; ++k) {
    const float x = at(rng), y = at(rng) * 0.8f, l = len(rng);
    const float a = static_cast<float>(k) * 0.9f;
    zitem* r = line(100 + k, x, y, std::fmin(99, x + l * std::cos(a)), std::fmin(79, std::fmax(1, y + l * std::sin(a))), k % 5 == 0 ? 2 : 1);
    asline(r)->pointage = static_cast<int16_t>(1 + k % 3);
    additemnode(&doc, r, die, nullptr);
  }
  const std::string before = state();
  if (all() == 1) {
    undosteps(&doc, false);
    EXPECT_EQ(state(), before);
  }
  for (int k = 0; k < 3; ++k) {
    zcoord_tag p{at(rng), at(rng) * 0.8f};
    makeRubberArea(&doc, &view, types, 1, sels, 1, &params, nullptr, 0, &p);
    clearmsg();
    undosteps(&doc, false);
    clearmsg();
    EXPECT_EQ(state(), before);
  }
  // Once more with long pieces cut and a cover laid over everything.
  params.extraEdgeLines = 1;
  params.maxLengthOutside = params.maxLengthInside = 10;
  params.splitSlotWidth = 0.5f;
  params.splitSpacing = 4;
  params.splitMode = 2;
  zRubberCoverParams cover{};
  cover.coverMode = 1;
  cover.coverRuleOffset = 0.5f;
  if (makeAllRubber(&doc, &view, types, 1, sels, 1, &params, &cover) == 1) {
    clearmsg();
    undosteps(&doc, false);
    EXPECT_EQ(state(), before);
  }
  clearmsg();
  for (int k = 0; k < 3; ++k) {
    zcoord_tag p{at(rng), at(rng) * 0.8f};
    makeRubberArea(&doc, &view, types, 1, sels, 1, &params, &cover, 3, &p);
    clearmsg();
    undosteps(&doc, false);
    clearmsg();
    EXPECT_EQ(state(), before);
  }
}

TEST_F(RubberAuto, LongPiecesComeApartWhenSplittingIsOn) {
  layout();
  const std::string before = state();
  ASSERT_EQ(all(), 1);
  const int whole = checkelements();
  undosteps(&doc, false);
  ASSERT_EQ(state(), before);
  params.extraEdgeLines = 1;
  params.maxLengthOutside = 8;
  params.maxLengthInside = 8;
  params.splitSlotWidth = 0.5f;
  params.splitSpacing = 5;
  ASSERT_EQ(all(), 1);
  EXPECT_GT(checkelements(), whole);
  foreachsectionentry(rubbertree::child(rubbertree::rubber(&doc), "RT1"), [&](zitemtree* e) {
    if (e->header == nullptr) return;
    EXPECT_LE(std::max(e->extent.xmax - e->extent.xmin, e->extent.ymax - e->extent.ymin), 12 + 2 * 1.5f + 0.6f);
  });
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
}

TEST_F(RubberAuto, RubberKeepsClearOfTheCounterLines) {
  layout();
  // A periphery line across the waste ring of the first one-up: near its
  // inner rules on the left, out past its outer rules on the right.
  zitemtree* l1 = findsection(&doc, doc.rootsection, "L1");
  ASSERT_NE(l1, nullptr);
  const float c[4][2] = {{12.1f, 22.1f}, {25, 22.1f}, {25, 27.9f}, {12.1f, 27.9f}};
  for (int k = 0; k < 4; ++k)
    additemnode(&doc, line(900 + 10 * k, c[k][0], c[k][1], c[(k + 1) % 4][0], c[(k + 1) % 4][1], 103), l1, nullptr);
  params.counterLineOffset = 0.5f;
  const std::string before = state();
  // Whether any element covers the point.
  auto covered = [&](zcoord_tag p) {
    bool in = false;
    foreachsectionentry(rubbertree::child(rubbertree::rubber(&doc), "RT1"), [&](zitemtree* e) {
      if (e->header == nullptr) return;
      zitem* items = nullptr;
      gettreeitems(e, &items);
      zitem* copy = laserpath::copychain(items);
      zitemtree* t = nullptr;
      treeadditems(nullptr, copy, 1, &t);
      in = in || pointinloop(&p, t, 0.005f) == 1;
      ideletetree_impl(&t);
    });
    clearmsg();
    return in;
  };
  // How much of the inside of the periphery loop the rubber covers, by
  // points on a grid.
  auto areainside = [&]() {
    double n = 0;
    for (float x = 12.35f; x < 25; x += 0.5f)
      for (float y = 22.35f; y < 27.9f; y += 0.5f) n += covered(zcoord_tag{x, y}) ? 1 : 0;
    return n;
  };
  double uncut = 0;
  for (int cut : {0, 1}) {
    params.counterLineCut = static_cast<uint32_t>(cut);
    ASSERT_EQ(all(), 1);
    EXPECT_TRUE(covered(zcoord_tag{11, 25})) << cut;
    if (cut == 0) {
      EXPECT_TRUE(covered(zcoord_tag{12, 25}));
      EXPECT_TRUE(covered(zcoord_tag{18.5f, 25}));
      uncut = areainside();
    } else {
      EXPECT_LT(areainside(), uncut - 4);
    }
    undosteps(&doc, false);
    EXPECT_EQ(state(), before);
  }
}

TEST_F(RubberAuto, TheCoverIsRebuiltWithTheRubber) {
  layout();
  const std::string before = state();
  zRubberCoverParams cover{};
  cover.coverMode = 1;
  cover.coverRuleOffset = 0.5f;
  ASSERT_EQ(makeAllRubber(&doc, &view, types, 1, sels, 1, &params, &cover), 1);
  zitemtree* c = rubbertree::cover(&doc);
  ASSERT_NE(c, nullptr);
  int n = 0;
  foreachsectionentry(c, [&](zitemtree* e) { n += e != c && e->header != nullptr; });
  EXPECT_GE(n, 1);
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
}

}  // namespace

namespace {

// A click above the band's lower edge rubbers the band alone: the rules
// standing over the layout get their rubber, the one-ups below none.
TEST_F(RubberAuto, AClickInTheBandRubbersTheBandAlone) {
  layout();
  zitemtree* die = findsection(&doc, doc.rootsection, "DIE");
  const float ring[4][2] = {{20, 60}, {60, 60}, {60, 70}, {20, 70}};
  for (int k = 0; k < 4; ++k) {
    zitem* l = line(500 + 10 * k, ring[k][0], ring[k][1], ring[(k + 1) % 4][0], ring[(k + 1) % 4][1], 1);
    asline(l)->pointage = 2;
    additemnode(&doc, l, die, nullptr);
  }
  zcoord_tag p{10, 75};
  ASSERT_EQ(makeRubberArea(&doc, &view, types, 1, sels, 1, &params, nullptr, 0, &p), 1);
  int inband = 0, below = 0;
  foreachsectionentry(rubbertree::rubber(&doc), [&](zitemtree* t) {
    if (t->header == nullptr || rubbertree::nameof(t).rfind("RT", 0) != 0) return;
    foreachsectionentry(t, [&](zitemtree* e) {
      if (e->header == nullptr) return;
      (e->extent.ymin >= 45 - 0.01f && e->extent.xmin >= 5 - 0.01f && e->extent.xmax <= 75 + 0.01f ? inband : below)++;
    });
  });
  EXPECT_GE(inband, 1);
  EXPECT_EQ(below, 0);
  clearmsg();
}

}  // namespace

namespace {

zitemgroup* squarepiece(float x0, float y0, float x1, float y1, int selection) {
  const zcoord_tag p[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  zitem* items = nullptr;
  for (int k = 0; k < 4; ++k) {
    zlineitem* l = newlineitem(&p[k], &p[k + 1]);
    l->typecode = 220;
    appenditem(&items, l);
  }
  zitemgroup* g = newedgegroup();
  g->items = items;
  g->selIndex = static_cast<int16_t>(selection);
  refreshedgegroup(g);
  return g;
}

}  // namespace

// Two congruent one-ups, the second 20 to the right of the first. A piece
// of a local selection stays, and so does every piece of the second one-up
// that its copy there crosses, and in turn what those pieces' copies cross;
// the rest of the second one-up's rubber goes.
TEST(RubberCongruentPrepare, LocalRubberAndWhatItsCopiesCrossStay) {
  zRubberTypeSelect sels[2]{};
  sels[1].bridgeCheck = 1;
  zrubbercontext layout{};
  zitemgroup* cg = squarepiece(0, 0, 10, 10, -1);
  zitemgroup* members = nullptr;
  for (float dx : {0.0f, 20.0f}) {
    zitemgroup* m = newedgegroup();
    m->transform = ztransform_tag{dx, 0, 1, 0, 0, 1};
    appenditemgroup(m, &members);
  }
  cg->user = members;
  layout.congruentgroups = cg;
  zpathlist one{};
  one.extent = zsize_tag{0, 10, 0, 10};
  layout.oneups = &one;
  struct piece {
    float x0, y0, x1, y1;
    int sel;
    bool stays;
    int after;
  };
  const piece cases[] = {
      {2, 2, 4, 4, 1, true, 1},           // local, first one-up
      {23, 3, 26, 6, 0, true, 1},         // crosses the local piece's copy
      {26, 7, 28, 9, 0, false, 0},        // second one-up, crosses nothing
      {7, 7, 9, 9, 0, true, 0},           // first one-up's own
      {-1, -1, 31, 11, 0, true, 0},       // round a whole one-up
      {3, 3, 5, 5, 0, true, 1},           // crosses the local piece itself
      {24.5f, 0.5f, 25.5f, 3.5f, 0, true, 1},  // crosses only the copy of the one before
  };
  zitemgroup* pieces = nullptr;
  for (const piece& c : cases) appenditemgroup(squarepiece(c.x0, c.y0, c.x1, c.y1, c.sel), &pieces);
  prepareCongruentRubber(sels, 2, &layout, &pieces);
  int found = 0;
  for (const piece& c : cases) {
    const zitemgroup* at = nullptr;
    for (const zitemgroup* g = pieces; g != nullptr; g = g->next)
      if (std::fabs(g->extent.xmin - c.x0) < 0.01f && std::fabs(g->extent.ymin - c.y0) < 0.01f) at = g;
    EXPECT_EQ(at != nullptr, c.stays) << c.x0 << " " << c.y0;
    if (at == nullptr) continue;
    ++found;
    EXPECT_EQ(at->selIndex, c.after) << c.x0 << " " << c.y0;
  }
  EXPECT_EQ(countitemgroups(pieces), found);
  freeitemgroups(pieces);
  layout.oneups = nullptr;
  freecongruentoneups(&layout.congruentgroups);
  clearmsg();
}
