// Tear points split before offsetting, edge splits at end projections and
// the section copy limited to an area.
#include "core/fold/tearpoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <cmath>

#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

zitem* line(float x0, float y0, float x1, float y1, int16_t code = 1) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = code;
  return l;
}

std::vector<std::pair<int, float>> pieces(const zitem* list) {
  std::vector<std::pair<int, float>> out;
  for (const zitem* i = list; i != nullptr; i = i->next) out.push_back({asline(i)->typecode, asline(i)->geom.length});
  return out;
}

void expectpieces(const zitem* list, const std::vector<std::pair<int, float>>& want) {
  const auto got = pieces(list);
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].first, want[k].first) << k;
    EXPECT_NEAR(got[k].second, want[k].second, 1e-4f) << k;
  }
}

TEST(TearPoints, SplitAtTheMidpointOrLevelWithTheReference) {
  zitem* list = line(0, 0, 10, 0, 105);
  list->next = line(10, 0, 10, 5);
  splittearpoints(0, nullptr, list);
  expectpieces(list, {{105, 5}, {105, 5}, {1, 5}});
  idelitemlist_impl(&list);

  // The reference's midpoint at x = 3 is where the offset copy splits.
  zitem* ref = line(1, 1, 5, 1);
  list = line(0, 0, 10, 0, 105);
  splittearpoints(0, ref, list);
  expectpieces(list, {{105, 3}, {105, 7}});
  idelitemlist_impl(&list);
  // A tear point shorter than 0.2 is split at its own midpoint whatever the reference.
  list = line(0, 0, 0.15f, 0, 105);
  splittearpoints(0, ref, list);
  expectpieces(list, {{105, 0.075f}, {105, 0.075f}});
  idelitemlist_impl(&list);
  idelitemlist_impl(&ref);
}

TEST(TearPoints, WithTheFlagTheOuterEndsBecomeShortCuts) {
  zitem* list = line(0, 0, 4, 0, 105);
  list->next = line(4, 0, 8, 0, 105);
  splittearpoints(1, nullptr, list);
  expectpieces(list, {{1, 0.02f}, {105, 1.98f}, {105, 1.98f}, {1, 0.02f},
                      {1, 0.02f}, {105, 1.98f}, {105, 1.98f}, {1, 0.02f}});
  idelitemlist_impl(&list);
}

TEST(TearPoints, EndProjectionsSplitTheNearestItemsButNeverTearPoints) {
  zitem* a = line(0, 5, 4, 0.01f);
  zitem* b = line(0, 0, 10, 0);
  b->next = line(10, 0, 10, 10);
  splitatendprojections(a, b, 1.0f, 0.06f);
  expectpieces(b, {{1, 4}, {1, 6}, {1, 10}});
  idelitemlist_impl(&b);
  b = line(0, 0, 10, 0, 105);
  splitatendprojections(a, b, 1.0f, 0.06f);
  expectpieces(b, {{105, 10}});
  idelitemlist_impl(&b);
  // Beyond the window nothing splits.
  b = line(0, 3, 10, 3);
  zitem* far = line(0, 9, 4, 9);
  splitatendprojections(far, b, 1.0f, 0.06f);
  expectpieces(b, {{1, 10}});
  idelitemlist_impl(&b);
  idelitemlist_impl(&far);
  idelitemlist_impl(&a);
}

// Edge chains split where their own side chain and the previous edge's side
// chain end; the margins keep splits off the item ends, creases never split.
TEST(TearPoints, EdgesSplitWhereTheNeighbouringSideChainsEnd) {
  struct Case {
    const char* what;
    int16_t code;
    float ownend, previousend;
    std::vector<std::pair<int, float>> want;
  };
  const std::vector<Case> cases = {
      {"both ends inside", 1, 7.0f, 0.03f, {{1, 0.03f}, {1, 6.97f}, {1, 3}}},
      {"tear point", 105, 7.0f, 0.03f, {{105, 0.03f}, {105, 6.97f}, {105, 3}}},
      {"own end near the item's end", 1, 9.99f, 5.0f, {{1, 5}, {1, 5}}},
      {"own end near the item's start", 1, 0.05f, 9.95f, {{1, 10}}},
      {"previous end near the start", 1, 5.0f, 0.01f, {{1, 5}, {1, 5}}},
      {"crease", 2, 7.0f, 0.03f, {{2, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zedgechains records[2];
    records[0].edge = line(0, 0, 10, 0, c.code);
    records[0].side = line(c.ownend, 3, c.ownend, 0.5f);
    records[1].edge = line(10, 0, 10, 10, 2);
    records[1].side = line(c.previousend, 3, c.previousend, 0.2f);
    splitatneighbourends(records, 2);
    expectpieces(records[0].edge, c.want);
    expectpieces(records[1].edge, {{2, 10}});
    for (zedgechains& r : records) {
      idelitemlist_impl(&r.edge);
      idelitemlist_impl(&r.side);
    }
  }
}

// A thin loop whose second item the notch chain ends on is cut at both
// ends: the pieces between become loops of their own, closed through the
// midpoints, and the item along the first side splits level with them.
TEST(TearPoints, NotchLoopsAreCutWhereTheChainEndsOnTheirSecondItem) {
  zitem* chain = line(5, 0, 5, 5, 2);
  chain->next = line(7, 5, 7, 0, 2);
  zitemgroup* loops = allocitemgroup();
  loops->uservals[0] = 5;
  loops->items = line(20, 2, 0, 0);
  zitem* tail = loops->items;
  for (zitem* i : {line(0, 0, 20, 0), line(20, 0, 20, 1), line(20, 1, 20, 2)}) {
    tail->next = i;
    tail = i;
  }
  // A loop of another kind is left alone.
  loops->next = allocitemgroup();
  loops->next->uservals[0] = 0;  // a pooled group keeps its last user's kind
  loops->next->items = icopyitemlist_impl(loops->items, nullptr);
  zitem* further = line(20, 2, 0, 0);
  notchloops(chain, loops, further);

  std::vector<zitemgroup*> groups;
  for (zitemgroup* g = loops; g != nullptr; g = g->next) groups.push_back(g);
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(countlist(groups[0]->items), 6);
  EXPECT_EQ(countlist(groups[1]->items), 4);
  EXPECT_EQ(countlist(groups[2]->items), 4);
  EXPECT_EQ(countlist(groups[3]->items), 6);
  EXPECT_EQ(groups[2]->uservals[0], 5);
  EXPECT_EQ(groups[3]->uservals[0], 5);
  // Every loop stays closed, and the pieces add up to the whole.
  float area = 0.0f;
  for (zitemgroup* g : groups) {
    if (g == groups[1]) continue;
    zitem* lastitem = g->items;
    while (lastitem->next != nullptr) lastitem = lastitem->next;
    EXPECT_NEAR(asline(g->items)->geom.startx, asline(lastitem)->geom.endx, 1e-4f);
    EXPECT_NEAR(asline(g->items)->geom.starty, asline(lastitem)->geom.endy, 1e-4f);
    area += std::fabs(calcchainarea(g->items));
  }
  EXPECT_NEAR(area, 20.0f, 1e-3f);
  EXPECT_NEAR(groups[2]->extent.xmax, 5.0f, 1e-4f);
  EXPECT_EQ(countlist(further), 3);
  idelitemlist_impl(&further);
  idelitemlist_impl(&chain);
  freeitemgroups(loops);
}

class FilteredSectionCopy : public FoldDocTest {};

TEST_F(FilteredSectionCopy, FSectionsAreRenumberedAndFarSectionsLeftOut) {
  zitemtree* root = newnamedtreenode("PRINT");
  auto section = [&](const char* name, int number, float x) {
    zitemtree* s = newnamedtreenode(name);
    zitem* l = line(x, 0, x + 1, 1);
    static_cast<zitemhdr*>(l)->itemnum = 100;
    additemnode(doc_, l, s, nullptr);
    addsectionnode(s, name, number, root);
    return s;
  };
  section("F7", 300, 0);
  section("F2", 310, 2);
  section("LOGO", 320, 4);
  section("F9", 330, 6);
  section("FAR", 340, 500);
  zitem* plain = line(0, 0, 2, 0);
  static_cast<zitemhdr*>(plain)->itemnum = 100;
  additemnode(doc_, plain, root, nullptr);
  const zsize_tag box{0, 10, 0, 10};
  zitemtree* copy = copysectionwithin(root, &box);
  ASSERT_NE(copy, nullptr);
  std::vector<std::pair<std::string, int>> seen;
  int leaves = 0;
  foreachsectionentry(copy, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      ++leaves;
      return;
    }
    std::string name(n->header->name, sizeof n->header->name);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    seen.push_back({name, n->firstnum});
  });
  EXPECT_EQ(leaves, 1);
  const std::vector<std::pair<std::string, int>> want = {{"F1", 100}, {"F2", 101}, {"LOGO", 320}, {"F3", 102}};
  EXPECT_EQ(seen.size(), want.size());
  for (const auto& w : want) EXPECT_NE(std::find(seen.begin(), seen.end(), w), seen.end()) << w.first;
  EXPECT_EQ(copysectionwithin(nullptr, &box), nullptr);
  ideletetree_impl(&copy);
  ideletetree_impl(&root);
}

}  // namespace
