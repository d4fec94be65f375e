// Resequencing of tool paths into runs: geometry kept, runs continuous,
// reversal only where the rules allow, "LINES" sections of at most 100 items.
#include "core/mfg/reseq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

using seg = std::array<long, 4>;

zitem* line(float x0, float y0, float x1, float y1, int rule = 2) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = static_cast<int16_t>(rule);
  return l;
}

struct list {
  zitem* head = nullptr;
  zitem** tail = &head;
  ~list() { idelitemlist_impl(&head); }
  void add(zitem* i) {
    *tail = i;
    tail = &i->next;
  }
  std::vector<const zitem*> all() const {
    std::vector<const zitem*> v;
    for (const zitem* i = head; i != nullptr; i = i->next) v.push_back(i);
    return v;
  }
  std::vector<const zlineitem*> lines() const {
    std::vector<const zlineitem*> v;
    for (const zitem* i : all())
      if (i->type == ITEM_LINE) v.push_back(asline(i));
    return v;
  }
};

long q(float v) { return std::lround(v * 1000.0f); }
seg key(const zlineitem* l, bool oriented) {
  seg s{q(l->geom.startx), q(l->geom.starty), q(l->geom.endx), q(l->geom.endy)};
  if (!oriented && std::make_pair(s[2], s[3]) < std::make_pair(s[0], s[1])) s = {s[2], s[3], s[0], s[1]};
  return s;
}
std::vector<seg> keys(const list& l, bool oriented) {
  std::vector<seg> v;
  for (const zlineitem* i : l.lines()) v.push_back(key(i, oriented));
  std::sort(v.begin(), v.end());
  return v;
}
int penups(const list& l) {
  int n = 0;
  const auto ls = l.lines();
  for (size_t k = 1; k < ls.size(); ++k)
    n += std::hypot(ls[k]->geom.startx - ls[k - 1]->geom.endx, ls[k]->geom.starty - ls[k - 1]->geom.endy) > 0.005f;
  return n;
}
std::string name(const zitem* s) { return std::string(assection(s)->name, 10); }

TEST(Reseq, ClosedRectangleIsOneRunInOneSection) {
  list l;
  // Drawn in a scattered order and partly backwards.
  l.add(line(10, 0, 10, 5));
  l.add(line(0, 5, 0, 0));
  l.add(line(10, 5, 0, 5));
  l.add(line(10, 0, 0, 0));
  clearmsg();
  reseqlines(1, 25.4f, &l.head);
  ASSERT_TRUE(msgok());
  const auto all = l.all();
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all.front()->type, ITEM_SECTION);
  EXPECT_EQ(name(all.front()), "LINES1    ");
  EXPECT_EQ(all.back()->type, ITEM_SECEND);
  const auto ls = l.lines();
  EXPECT_EQ(penups(l), 0);
  EXPECT_NEAR(ls.front()->geom.startx, ls.back()->geom.endx, 1e-5f);
  EXPECT_NEAR(ls.front()->geom.starty, ls.back()->geom.endy, 1e-5f);
  const float x = ls.front()->geom.startx, y = ls.front()->geom.starty;
  EXPECT_TRUE((x == 0 || x == 10) && (y == 0 || y == 5));
}

TEST(Reseq, SeparateLinesNeedOnePenUpAndTwoSections) {
  for (int mode : {0, 1}) {
    list l;
    l.add(line(0, 0, 10, 0));
    l.add(line(0, 20, 10, 20));
    reseqlines(mode, 25.4f, &l.head);
    EXPECT_EQ(penups(l), 1) << mode;
    int sections = 0;
    for (const zitem* i : l.all()) sections += i->type == ITEM_SECTION;
    EXPECT_EQ(sections, mode == 1 ? 2 : 0) << mode;
  }
}

// A line from (0,0) to (10,0) and a second path whose end lies nearest to
// (10,0): the walk enters it at its end, and whether it is turned round
// depends on its rules and the mode.
TEST(Reseq, RunsAreReversedOnlyWhereAllowed) {
  struct tcase {
    const char* what;
    int mode;
    int rule;
    bool zigzag;  // five items from (26,0) to (20,0), else one from (30,0) to (20,0)
    bool reversed;
  };
  const tcase cases[] = {
      {"plain rule", 0, 2, false, true},     {"mode 3 keeps", 3, 2, false, false},
      {"short open 12", 0, 12, false, true}, {"five items, gap 6, rule 10", 0, 10, true, false},
      {"special rule", 0, 50, false, false}, {"plain zigzag", 0, 2, true, true},
  };
  for (const tcase& c : cases) {
    list l;
    l.add(line(0, 0, 10, 0));
    if (c.zigzag) {
      const float pts[6][2] = {{26, 0}, {26, 5}, {24, 5}, {22, 5}, {20, 5}, {20, 0}};
      for (int k = 0; k < 5; ++k) l.add(line(pts[k][0], pts[k][1], pts[k + 1][0], pts[k + 1][1], c.rule));
    } else {
      l.add(line(30, 0, 20, 0, c.rule));
    }
    reseqlines(c.mode, 25.4f, &l.head);
    const auto ls = l.lines();
    ASSERT_EQ(ls.size(), c.zigzag ? 6u : 2u) << c.what;
    EXPECT_EQ(ls[0]->geom.startx, 0.0f) << c.what;
    EXPECT_EQ(ls[1]->geom.startx == 20.0f, c.reversed) << c.what;
  }
}

// Builds a closed polygon of n items through (0,0), on the side sign.
void polygon(list* l, int n, float sign) {
  const double r = 50.0, pi = 3.14159265358979323846;
  auto at = [&](int k) {
    const double a = pi + 2 * pi * k / n;
    return std::array<float, 2>{static_cast<float>(sign * (r + r * std::cos(a))), static_cast<float>(r * std::sin(a))};
  };
  for (int k = 0; k < n; ++k) {
    auto p = at(k), e = at(k + 1);
    if (k == 0) p = {0, 0};
    if (k + 1 == n) e = {0, 0};
    l->add(line(p[0], p[1], e[0], e[1]));
  }
}

TEST(Reseq, RunsAreNeverSplitAcrossSections) {
  {
    list l;
    for (int k = 0; k < 150; ++k) l.add(line(k, 0, k + 1, 0));
    reseqlines(1, 25.4f, &l.head);
    const auto all = l.all();
    ASSERT_EQ(all.size(), 152u);
    EXPECT_EQ(name(all.front()), "LINES1    ");
  }
  // Two loops of 60 and 50 items through one node follow one another
  // without a pen-up, but not in one section.
  list l;
  polygon(&l, 60, 1);
  polygon(&l, 50, -1);
  reseqlines(1, 25.4f, &l.head);
  std::vector<int> sizes;
  for (const zitem* i : l.all()) {
    if (i->type == ITEM_SECTION) sizes.push_back(0);
    else if (i->type == ITEM_LINE) ++sizes.back();
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{50, 60}));
  EXPECT_EQ(penups(l), 0);
}

TEST(Reseq, OnlyTextsFindNothing) {
  list l;
  zitem* t = nullptr;
  allocitem(&t, ITEM_TEXT);
  l.add(t);
  clearmsg();
  reseqlines(0, 25.4f, &l.head);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "WILNON");
  clearmsg();
  zitem* none = nullptr;
  reseqlines(0, 25.4f, &none);  // an empty list is left alone
  EXPECT_TRUE(msgok());
  EXPECT_EQ(none, nullptr);
}

TEST(Reseq, DamagedEndsJoinNothing) {
  list l;
  l.add(line(0, 0, 10, 0));
  l.add(line(std::nanf(""), 0, 10, 0));
  l.add(line(1e30f, 0, 10, 0));
  reseqlines(0, 25.4f, &l.head);
  EXPECT_EQ(l.lines().size(), 3u);
}

TEST(Reseq, ByRuleDropsOtherItemsAndOrdersTheRuleGroups) {
  list l;
  l.add(line(0, 0, 1, 0, 5));
  zitem* t = nullptr;
  allocitem(&t, ITEM_TEXT);
  l.add(t);
  l.add(line(0, 1, 1, 1, 2));
  l.add(line(0, 2, 1, 2, 400));  // beyond the table: group 0
  l.add(line(1, 1, 2, 1, 2));
  reseqbyrule(25.4f, &l.head);
  std::vector<int> rules;
  for (const zitem* i : l.all()) rules.push_back(static_cast<const zitemhdr*>(i)->typecode);
  EXPECT_EQ(rules, (std::vector<int>{400, 2, 2, 5}));
}

// Random grids of shared-edge segments and stray lines: every mode gives back
// the same segments, turned round only in the reversible modes.
TEST(Reseq, RandomInputKeepsItsGeometryInEveryMode) {
  std::mt19937 rng(106);
  for (int round = 0; round < 20; ++round) {
    for (int mode = 0; mode <= 4; ++mode) {
      list l;
      std::uniform_int_distribution<int> cell(0, 6), count(1, 40);
      const int n = count(rng);
      int depth = 0;
      for (int k = 0; k < n; ++k) {
        if ((mode == 2 || mode == 4) && rng() % 7 == 0) {
          if (depth == 0) {
            l.add(newsectionitem());
            ++depth;
          } else {
            zitem* e = nullptr;
            allocitem(&e, ITEM_SECEND);
            l.add(e);
            --depth;
          }
        }
        const float x = static_cast<float>(cell(rng)), y = static_cast<float>(cell(rng));
        if (rng() % 2) l.add(line(x, y, x + 1, y, 2 + static_cast<int>(rng() % 3) * 5));
        else l.add(line(x, y + 1, x, y, 2));
      }
      if (depth > 0) {
        zitem* e = nullptr;
        allocitem(&e, ITEM_SECEND);
        l.add(e);
      }
      const bool oriented = mode >= 3;
      const auto before = keys(l, oriented);
      clearmsg();
      reseqlines(mode, 25.4f, &l.head);
      ASSERT_TRUE(msgok()) << round << " " << mode;
      EXPECT_EQ(keys(l, oriented), before) << round << " " << mode;
      int open = 0;
      for (const zitem* i : l.all()) {
        if (i->type == ITEM_SECTION) ++open;
        if (i->type == ITEM_SECEND) --open;
        ASSERT_GE(open, 0);
      }
      EXPECT_EQ(open, 0);
      if (mode == 0 || mode == 3 || mode == 4) {
        for (const zitem* i : l.all()) EXPECT_EQ(i->type, ITEM_LINE);
      }
    }
  }
}

// The order and the directions of the result, pinned on fixed-seed sets large
// enough to go through every stage of the pen-up pairing (thousands of odd
// ends down to the last few), with many equal distances (ends on a coarse
// lattice, coincident ends of different shapes) so that the pairing's choice
// among ties is pinned too. Any change to the pairing's search must leave
// these figures as they are.
uint64_t fingerprint(const list& l) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint32_t v) {
    for (int b = 0; b < 4; ++b) {
      h ^= (v >> (8 * b)) & 0xffu;
      h *= 1099511628211ull;
    }
  };
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  for (const zitem* i : l.all()) {
    mix(static_cast<uint32_t>(i->type));
    if (i->type != ITEM_LINE) continue;
    const zlineitem* a = asline(i);
    mix(a->itemnum);
    mix(bits(a->geom.startx));
    mix(bits(a->geom.starty));
    mix(bits(a->geom.endx));
    mix(bits(a->geom.endy));
  }
  return h;
}

struct pinnedcase {
  unsigned seed;
  int mode;
  int shapes;   // closed rectangles and open shared-edge grids
  int strays;   // loose lines
  float lattice;  // 0: free coordinates; else ends rounded to this step
  uint64_t expected;
};

void pinnedinput(const pinnedcase& c, list* l) {
  std::mt19937 rng(c.seed);
  std::uniform_real_distribution<float> at(0.0f, 400.0f), len(0.5f, 12.0f);
  const bool units = c.mode == 2 || c.mode == 4;
  const int rules[] = {2, 2, 2, 1, 10, 12, 45, 5};
  auto snap = [&](float v) { return c.lattice > 0 ? std::round(v / c.lattice) * c.lattice : v; };
  uint16_t number = 0;
  auto add = [&](float x0, float y0, float x1, float y1) {
    zitem* i = rng() % 2 ? line(snap(x0), snap(y0), snap(x1), snap(y1), rules[rng() % 8])
                         : line(snap(x1), snap(y1), snap(x0), snap(y0), rules[rng() % 8]);
    asline(i)->itemnum = ++number;
    l->add(i);
  };
  for (int k = 0; k < c.shapes; ++k) {
    const float x = at(rng), y = at(rng), w = len(rng), h = len(rng);
    if (units) l->add(newsectionitem());
    if (k % 3 == 2) {
      // Two cells sharing an edge, the far side left open.
      add(x, y, x + w, y);
      add(x + w, y, x + 2 * w, y);
      add(x, y, x, y + h);
      add(x + w, y, x + w, y + h);
      add(x, y + h, x + w, y + h);
    } else {
      add(x, y, x + w, y);
      add(x + w, y, x + w, y + h);
      add(x + w, y + h, x, y + h);
      add(x, y + h, x, y);
    }
    if (units) {
      zitem* e = nullptr;
      allocitem(&e, ITEM_SECEND);
      l->add(e);
    }
  }
  for (int k = 0; k < c.strays; ++k) {
    const float x = at(rng), y = at(rng);
    add(x, y, x + len(rng) - 6.0f, y + len(rng) - 6.0f);
  }
}

TEST(Reseq, PinnedOrderAndDirections) {
  const pinnedcase cases[] = {
      {1, 0, 300, 1400, 0.0f, 15572496023999108645ull},
      {2, 0, 200, 900, 1.0f, 7791501639429973580ull},
      {3, 0, 40, 2600, 5.0f, 15080019622744791629ull},
      {4, 1, 500, 600, 0.5f, 3454707053544496589ull},
      {5, 2, 600, 700, 0.0f, 7130113515596327285ull},
      {6, 2, 300, 900, 2.0f, 18065030359027680859ull},
      {7, 3, 250, 1200, 0.0f, 12473024587476033978ull},
      {8, 4, 400, 800, 1.0f, 1226922595313296972ull},
      {9, 0, 20, 150, 1.0f, 498682906557947144ull},
      {10, 0, 5, 40, 0.0f, 7579787659274212133ull},
      {11, 1, 3, 9, 1.0f, 9514826020826024211ull},
      {12, 0, 800, 0, 4.0f, 251233536653266265ull},
  };
  for (const pinnedcase& c : cases) {
    list l;
    pinnedinput(c, &l);
    clearmsg();
    reseqlines(c.mode, 25.4f, &l.head);
    EXPECT_TRUE(msgok()) << c.seed;
    EXPECT_EQ(fingerprint(l), c.expected) << "seed " << c.seed;
  }
}

}  // namespace

TEST(Reseq, CountPastSixteenBitsStillResequences) {
  // 65536 items wrap the 16-bit item count to 0; they are still found.
  list l;
  for (int k = 0; k < 65536; ++k)
    l.add(line(static_cast<float>(k % 256) * 20,
               static_cast<float>(k / 256) * 20,
               static_cast<float>(k % 256) * 20 + 10,
               static_cast<float>(k / 256) * 20));
  clearmsg();
  reseqlines(0, 25.4f, &l.head);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(l.lines().size(), 65536u);
}
