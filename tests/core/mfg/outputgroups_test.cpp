// Output classes come from the tooling layer's name or class; ordered paths
// are written as numbered, named sections, grouped by key on request; item
// lists come back in travel order.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/primitives.h"
#include "core/mfg/toolpaths.h"
#include "core/model/environ.h"
#include "core/model/itemlist.h"

namespace {

ztextitem* newtext() {
  zitem* i = nullptr;
  allocitem(&i, ITEM_TEXT);
  return astext(i);
}

class OutputGroups : public DesignTest {
 protected:
  zpathnode* chainpath(float x, int key, int pen = 0) {
    zitem* l = line(0, x, 0, x + 1, 0);
    asline(l)->bridgeset = static_cast<uint8_t>(pen);
    zpathnode* n = newpathnode(l);
    n->groupkey = key;
    n->orderflag = 1;
    return n;
  }
  struct entry {
    std::string name;
    int number;
  };
  static std::vector<entry> sections(zitemtree* node) {
    std::vector<entry> out;
    foreachsectionentry(node, [&](zitemtree* n) {
      if (n->header != nullptr) out.push_back({name(n), n->firstnum});
    });
    return out;
  }
};

TEST_F(OutputGroups, ClassesByLayerNameOrCounterClass) {
  struct {
    const char* layer;
    int16_t classcode;
    int expect;
  } cases[] = {{"DIE", 0, 18},    {"FSTRIP", 0, 178}, {"MSTRIP", 0, 193}, {"GUILL", 0, 197},
               {"BLANK", 0, 201}, {"COUNTER", 0, 107}, {"PLATE", 9, 107}, {"DIEBOARD", 0, 18},
               {"FSTRIP 2", 0, 18}};
  int number = 100;
  for (const auto& c : cases) {
    zitemtree* layer = addsection(doc.rootsection, c.layer, number, c.classcode);
    zitemtree* inner = addsection(layer, "G1", 100);
    number += 100;
    zenviron e;
    initenviron(&doc, inner, &e);
    EXPECT_EQ(outputclass(&e), c.expect) << c.layer;
  }
}

TEST_F(OutputGroups, GroupsByKeyEachNumberedFromAHundred) {
  zitemtree* out = addsection(doc.rootsection, "OUT", 100);
  zpathnode* list = nullptr;
  appendpathlist(&list, chainpath(0, 3));
  appendpathlist(&list, chainpath(10, 0));
  appendpathlist(&list, chainpath(20, 0));
  const int live = livetoolpaths();
  writeoutputgroups(&list, out, 2);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(livetoolpaths(), live - 3);
  auto groups = sections(out);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].name, "GROUP0");
  EXPECT_EQ(groups[0].number, 50);
  EXPECT_EQ(groups[1].name, "GROUP3");
  EXPECT_EQ(groups[1].number, 300);
  auto g0 = sections(sec(":OUT:GROUP0"));
  ASSERT_EQ(g0.size(), 2u);
  EXPECT_EQ(g0[0].name, "G1");
  EXPECT_EQ(g0[0].number, 100);
  EXPECT_EQ(g0[1].name, "G2");
  auto g3 = sections(sec(":OUT:GROUP3"));
  ASSERT_EQ(g3.size(), 1u);
  EXPECT_EQ(g3[0].number, 100);
}

TEST_F(OutputGroups, StationPensNameTheChains) {
  zitemtree* out = addsection(doc.rootsection, "OUT", 100);
  zpathnode* list = nullptr;
  appendpathlist(&list, chainpath(0, 0, 227));
  appendpathlist(&list, chainpath(10, 0, 219));
  writeoutputgroups(&list, out, -3);
  auto s = sections(out);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].name, "S3A2C1");
  EXPECT_EQ(s[1].name, "G2");
  // The station pen is taken off the chain it named.
  zitem* items = gettreeitems(sec(":OUT:S3A2C1"), nullptr);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(asline(items)->bridgeset, 0);
}

TEST_F(OutputGroups, PensWidthsAndPathNames) {
  zitemtree* out = addsection(doc.rootsection, "OUT", 100);
  zpathnode* list = chainpath(0, 7);
  list->nowidth = 1;
  writeoutputgroups(&list, out, 1);
  zitem* items = gettreeitems(sec(":OUT:G1"), nullptr);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(asline(items)->bridgeset, 7);
  EXPECT_EQ(asline(items)->pointage, 0);
  // Untyped items go first with code -2: a chain of them leaves nothing.
  zpathnode* untyped = chainpath(5, 0);
  ashdr(untyped->items)->typecode = 0;
  zitemtree* out2 = addsection(doc.rootsection, "OUT2", 200);
  writeoutputgroups(&untyped, out2, -2);
  EXPECT_TRUE(sections(out2).empty());
  // An empty list writes nothing.
  zpathnode* none = nullptr;
  writeoutputgroups(&none, out2, 0);
  EXPECT_TRUE(sections(out2).empty());
}

TEST_F(OutputGroups, ChainsBeyondTheNumbersAddNothing) {
  // 29,801 chains of 1 and 300 items in turn cannot be packed into fewer.
  zitemtree* out = addsection(doc.rootsection, "OUT", 100);
  zpathnode* list = nullptr;
  zpathnode** tail = &list;
  const int live = livetoolpaths();
  for (int k = 0; k < 29801; ++k) {
    zitem* items = nullptr;
    zitem* last = nullptr;
    const int n = k % 2 == 0 ? 1 : 300;
    for (int m = 0; m < n; ++m) appenditemtail(newlinexy(float(m), float(k), float(m) + 1, float(k)), &items, &last);
    zpathnode* p = newpathnode(items);
    *tail = p;
    tail = &p->next;
  }
  writeoutputgroups(&list, out, -1);
  EXPECT_EQ(code(), "UILSPA");
  EXPECT_EQ(list, nullptr);
  EXPECT_TRUE(sections(out).empty());
  EXPECT_EQ(livetoolpaths(), live);
}

TEST_F(OutputGroups, TextItemsAreTakenOutInOrder) {
  zitem* list = nullptr;
  appenditem(&list, line(0, 0, 0, 1, 0));
  ztextitem* t1 = newtext();
  ztextitem* t2 = newtext();
  appenditem(&list, t1);
  appenditem(&list, line(0, 1, 0, 2, 0));
  appenditem(&list, t2);
  zitem* texts = taketextitems(&list);
  ASSERT_EQ(countlist(texts), 2);
  EXPECT_EQ(texts, t1);
  EXPECT_EQ(texts->next, t2);
  EXPECT_EQ(countlist(list), 2);
  idelitemlist_impl(&texts);
  idelitemlist_impl(&list);
}

// ---- Item sequencing ----------------------------------------------------------

TEST_F(OutputGroups, SequencingKeepsTwinsInListOrderAndNeverTurnsTexts) {
  zitem* a = line(1, 0, 0, 1, 0);
  zitem* b = line(2, 0, 0, 1, 0);
  zitem* c = line(3, 20, 0, 21, 0);
  zitem* list = nullptr;
  for (zitem* i : {c, a, b}) appenditem(&list, i);
  sequenceanyitems(&list, true);
  ASSERT_EQ(countlist(list), 3);
  // The twins come back in their list order.
  std::vector<zitem*> order;
  for (zitem* i = list; i != nullptr; i = i->next) order.push_back(i);
  const auto ia = std::find(order.begin(), order.end(), a) - order.begin();
  const auto ib = std::find(order.begin(), order.end(), b) - order.begin();
  EXPECT_LT(ia, ib);
  idelitemlist_impl(&list);

  // A text's travel line cannot be turned round: the text comes back whole
  // and, being first, its line runs left to right.
  ztextitem* t = newtext();
  t->cell.anchorx = 0;
  t->cell.anchory = 0;
  t->cell.width = 10;
  t->cell.height = 2;
  t->cell.size = 2;
  list = nullptr;
  appenditem(&list, t);
  zitem* far = line(4, 100, 0, 101, 0);
  appenditem(&list, far);
  sequenceanyitems(&list, true);
  EXPECT_EQ(countlist(list), 2);
  EXPECT_TRUE(list == t || list->next == t);
  idelitemlist_impl(&list);

  // A single item comes back alone; the list sequencer may turn a line.
  list = line(5, 3, 0, 0, 0);
  sequenceitemlist(&list, true);
  ASSERT_EQ(countlist(list), 1);
  idelitemlist_impl(&list);
  zitem* empty = nullptr;
  sequenceitemlist(&empty, true);
  sequenceanyitems(&empty, true);
  EXPECT_EQ(empty, nullptr);
}

TEST_F(OutputGroups, SequencingJoinsTouchingLines) {
  zitem* list = nullptr;
  appenditem(&list, line(1, 2, 0, 3, 0));
  appenditem(&list, line(2, 0, 0, 1, 0));
  appenditem(&list, line(3, 2, 0, 1, 0));  // against the run
  sequenceitemlist(&list, true);
  ASSERT_EQ(countlist(list), 3);
  zitem* prev = nullptr;
  for (zitem* i = list; i != nullptr; prev = i, i = i->next) {
    if (prev == nullptr) continue;
    EXPECT_NEAR(asline(prev)->geom.endx, asline(i)->geom.startx, 1e-5);
  }
  idelitemlist_impl(&list);
}

}  // namespace

namespace {

class OutputGroupsBadInput : public DesignTest {};

TEST_F(OutputGroupsBadInput, DamagedPathsAreWrittenOrDroppedNeverLost) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::mt19937 rng(9);
  zitemtree* out = addsection(doc.rootsection, "OUT", 100);
  for (int round = 0; round < 20; ++round) {
    const int live = livetoolpaths();
    zpathnode* list = nullptr;
    const int n = static_cast<int>(rng() % 40);
    for (int k = 0; k < n; ++k) {
      float c[4];
      for (float& v : c) v = rng() % 6 == 0 ? nan : rng() % 6 == 1 ? 1e30f : float(rng() % 50);
      zitem* items = rng() % 5 == 0 ? nullptr : line(0, c[0], c[1], c[2], c[3], static_cast<int16_t>(rng() % 3));
      zpathnode* p = newpathnode(items);
      p->groupkey = static_cast<int>(rng() % 3);
      p->orderflag = 1;
      appendpathlist(&list, p);
    }
    writeoutputgroups(&list, out, static_cast<int>(rng() % 9) - 3);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(livetoolpaths(), live);
    clearmsg();
  }
}

}  // namespace
