// Rules on top of one another and rules that cross: found, cut and repaired.
#include "core/mfg/overlaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/crossings.h"
#include "core/model/environ.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/refresh.h"
#include "core/model/selfilter.h"
#include "tests/core/mfg/loopfixtures.h"

namespace {

using loopfix::join;
using loopfix::line;
using loopfix::treeof;

std::vector<zitem*> itemsof(zitemtree* tree) {
  zitem* list = nullptr;
  gettreeitems(tree, &list);
  std::vector<zitem*> v;
  for (zitem* it = list; it != nullptr; it = it->next) v.push_back(it);
  return v;
}

TEST(Overlaps, CollinearRulesAreCutAtTheEndsOfTheirCommonStretch) {
  zitemtree* a = treeof(line(0, 0, 10, 0));
  zitemtree* b = treeof(line(4, 0, 12, 0));
  intersecttreesoverlap(1000, a, b);
  std::vector<float> cuts;
  for (zitemtree* t : {a, b})
    for (zitem* it : itemsof(t)) {
      cuts.push_back(asline(it)->geom.startx);
      cuts.push_back(asline(it)->geom.endx);
    }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end(), [](float x, float y) { return std::fabs(x - y) < 1e-4f; }),
             cuts.end());
  EXPECT_EQ(cuts, (std::vector<float>{0, 4, 10, 12}));
  EXPECT_EQ(itemsof(a).size(), 2u);
  EXPECT_EQ(itemsof(b).size(), 2u);
  ideletetree_impl(&a);
  ideletetree_impl(&b);
}

TEST(Overlaps, OverlappedAndCrossedRules) {
  struct Case {
    zitem* items;
    bool crossings;
    uint8_t overlapped, crossed;
  } cases[] = {
      {join(line(0, 0, 10, 0, 5), line(0, 0, 10, 0, 1)), false, 1, 0},
      {join(line(0, 0, 10, 0, 5), line(10, 0, 0, 0, 1)), false, 1, 0},  // reversed
      {join(line(0, 0, 10, 0), line(5, -5, 5, 5)), true, 0, 1},
      {join(line(0, 0, 10, 0), line(5, -5, 5, 5)), false, 0, 0},
  };
  for (const Case& c : cases) {
    zitemtree* t = treeof(c.items);
    zseldata all;
    iinitseldata_impl(&all);
    checkoverlaprule(t, t, &all, 0.005f, false, c.crossings, 32767);
    EXPECT_EQ(goverlap.overlapped, c.overlapped);
    EXPECT_EQ(goverlap.crossed, c.crossed);
    ideletetree_impl(&t);
    clearmsg();
  }
  // Repaired: of two identical rules the one of the higher rule type goes.
  zitemtree* t = treeof(join(line(0, 0, 10, 0, 5), line(0, 0, 10, 0, 1)));
  checkoverlapdefault(t, t, 0.005f);
  const std::vector<zitem*> left = itemsof(t);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(asline(left[0])->typecode, 1);
  ideletetree_impl(&t);
  EXPECT_TRUE(msgok());
}

TEST(Crossings, TheTableStopsAtItsMaximumWhateverEachPairAdds) {
  // A circle crossed by a line gives two points a pair: the table of 10
  // (entries up to the maximum less 3) must not be overrun by a pair.
  zitem* lines = nullptr;
  for (int k = 0; k < 8; ++k) lines = join(lines, line(-10, -4.0f + static_cast<float>(k), 10, -4.0f + static_cast<float>(k)));
  zitemtree* a = treeof(lines);
  zitemtree* b = treeof(loopfix::arc(0, 0, 5, 0, 6.2831855f));
  zcoord_tag table[10];
  int16_t count = 0;
  collectcrossings(10, a, 0.005f, b, table, &count);
  EXPECT_LE(count, 8);
  EXPECT_GE(count, 7);
  ideletetree_impl(&a);
  ideletetree_impl(&b);
}

}  // namespace

namespace {
TEST(Overlaps, StretchesAskedForAsASelectionAreHighlighted) {
  zitemtree* t = treeof(join(line(0, 0, 10, 0, 5), line(4, 0, 6, 0, 1)));
  for (const int mode : {1, 2}) {
    static zoverlaptest rec;
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    initenviron(nullptr, t, &rec.first);
    initenviron(nullptr, t, &rec.second);
    iinitseldata_impl(&rec.filter);
    rec.segments = static_cast<uint8_t>(mode);
    goverlap.tolerance = 0.005f;
    goverlap.repair = 0;
    goverlap.crossflag = 0;
    goverlap.marker = 32767;
    iclearrefreshlists();
    EXPECT_EQ(overlaptest(false, &rec), 1);
    int highlighted = 0;
    for (int i = 0; i < gwork->refreshlistcount; ++i)
      for (const zitem* it = gwork->refreshlists[i]; it != nullptr; it = it->next) ++highlighted;
    if (mode == 1) {
      EXPECT_EQ(highlighted, rec.segmentcount) << "the view's highlighted items";
      EXPECT_EQ(rec.segmentlist, nullptr);
    } else {
      EXPECT_EQ(highlighted, 0);
      EXPECT_EQ(countlist(rec.segmentlist), rec.segmentcount) << "the record's list";
    }
    EXPECT_GE(rec.segmentcount, 1);
    idelitemlist_impl(&rec.segmentlist);
    idelseldata_impl(&rec.filter);
    iclearrefreshlists();
  }
  ideletetree_impl(&t);
  clearmsg();
}

TEST(Overlaps, ARuleDrawnTwiceIsKeptOnce) {
  zitemtree* t = treeof(join(line(50, 0, 50, 50, 2), line(50, 0, 50, 50, 2)));
  checkoverlapdefault(t, t, 0.1f);
  EXPECT_EQ(itemsof(t).size(), 1u);
  ideletetree_impl(&t);
  zitemtree* r = treeof(join(line(50, 0, 50, 50, 2), line(50, 50, 50, 0, 2)));
  checkoverlapdefault(r, r, 0.1f);
  EXPECT_EQ(itemsof(r).size(), 1u);
  ideletetree_impl(&r);
}
}  // namespace

namespace {
// Two face sections each drawing the crease they share: one copy stays,
// whichever section it is met in first.
TEST(Overlaps, ACreaseTwoSectionsShareIsKeptOnce) {
  for (bool reversed : {false, true}) {
    zitemtree* root = newtreenode();
    zitemtree* u1 = newtreenode();
    addsectionnode(u1, "U1", 15000, root);
    zitemtree* f1 = treeof(join(line(0, 0, 50, 0), join(line(50, 0, 50, 50, 2), line(50, 50, 0, 50))));
    zitemtree* f2 = treeof(join(reversed ? line(50, 50, 50, 0, 2) : line(50, 0, 50, 50, 2), line(100, 0, 100, 50)));
    addsectionnode(f1, "FACE1", 10, u1);
    addsectionnode(f2, "FACE2", 20, u1);
    updateancestors(f1);
    updateancestors(f2);
    ASSERT_EQ(itemsof(f1).size() + itemsof(f2).size(), 5u);
    checkoverlapdefault(u1, u1, 0.1f);
    int creases = 0, lines = 0;
    for (zitemtree* t : {f1, f2})
      for (zitem* it : itemsof(t)) {
        ++lines;
        creases += asline(it)->typecode == 2;
      }
    EXPECT_EQ(creases, 1) << reversed;
    EXPECT_EQ(lines, 4) << reversed;
    ideletetree_impl(&root);
  }
}
}  // namespace

namespace {
// The filter limits the test as it limits a search: sections of a class it
// leaves out and, at the top level, sections outside its item ranges (the
// layers a view shows) keep their doubled rules.
TEST(Overlaps, OnlySectionsTheFilterTakesInAreRepaired) {
  struct Case {
    int from, to;           // the filter's item range, from 0: none
    size_t left[3];         // rules left in sections 100, 200 and 300 (class 5)
  } cases[] = {
      {0, 0, {1, 1, 2}},
      {100, 100, {1, 2, 2}},
      {150, 300, {2, 1, 2}},
  };
  for (const Case& c : cases) {
    zitemtree* root = newtreenode();
    zitemtree* u1 = newtreenode();
    addsectionnode(u1, "U1", 15000, root);
    zitemtree* s[3];
    for (int k = 0; k < 3; ++k) {
      const float x = 10.0f * static_cast<float>(k);
      s[k] = treeof(join(line(x, 0, x, 50, 2), line(x, 0, x, 50, 2)));
      addsectionnode(s[k], ("S" + std::to_string(k + 1)).c_str(), 100 * (k + 1), u1);
      updateancestors(s[k]);
    }
    s[2]->header->classcode = 5;
    zseldata filter;
    parsetypeset(&filter, "0..2,100..", nullptr);
    if (c.from > 0) appendselrange(&filter, SELK_ITEMS, c.from, c.to);
    checkoverlap(nullptr, nullptr, u1, u1, &filter, 0.1f, true);
    EXPECT_TRUE(msgok()) << c.from;
    // The sections' rules told apart by where they lie.
    size_t left[3] = {};
    for (zitem* it : itemsof(u1)) ++left[static_cast<int>(asline(it)->geom.startx / 10.0f + 0.5f)];
    for (int k = 0; k < 3; ++k) EXPECT_EQ(left[k], c.left[k]) << c.from << " section " << k + 1;
    idelseldata_impl(&filter);
    ideletetree_impl(&root);
    clearmsg();
  }
}
}  // namespace

namespace {

// The stretches one pair of one set gives, as the record's list.
std::vector<zgeomline> stretches(zitem* items) {
  zitemtree* t = treeof(items);
  static zoverlaptest rec;
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  initenviron(nullptr, t, &rec.first);
  initenviron(nullptr, t, &rec.second);
  iinitseldata_impl(&rec.filter);
  rec.segments = 2;
  goverlap.tolerance = 0.005f;
  goverlap.repair = 0;
  goverlap.crossflag = 0;
  goverlap.marker = 32767;
  overlaptest(false, &rec);
  std::vector<zgeomline> out;
  for (const zitem* it = rec.segmentlist; it != nullptr; it = it->next) out.push_back(asline(it)->geom);
  idelitemlist_impl(&rec.segmentlist);
  idelseldata_impl(&rec.filter);
  ideletetree_impl(&t);
  clearmsg();
  return out;
}

}  // namespace

// A stretch is where the two items lie on one another: the covered end of
// a rule covered from one end, and an arc's short way between the ends of
// the arc lying along it even when the two run in opposite senses.
TEST(Overlaps, StretchesAreTheCoveredParts) {
  {
    const std::vector<zgeomline> s = stretches(join(line(0, 0, 10, 0, 1), line(6, 0, 14, 0, 5)));
    // (A set against itself meets the pair from both sides.)
    ASSERT_FALSE(s.empty());
    for (const zgeomline& g : s) {
      EXPECT_NEAR(std::min(g.startx, g.endx), 6.0f, 1e-4);
      EXPECT_NEAR(std::max(g.startx, g.endx), 10.0f, 1e-4);
      EXPECT_NEAR(g.length, 4.0f, 1e-4);
    }
  }
  {
    const float pi = 3.14159265f;
    const std::vector<zgeomline> s =
        stretches(join(loopfix::arc(0, 0, 10, 0, pi, 1), loopfix::arc(0, 0, 10, 2 * pi / 3, -pi / 3, 5)));
    ASSERT_FALSE(s.empty());
    for (const zgeomline& g : s) {
      EXPECT_NEAR(g.length, 10 * pi / 3, 1e-3);
      EXPECT_GT(g.sweep, 0.0f);
    }
  }
}
