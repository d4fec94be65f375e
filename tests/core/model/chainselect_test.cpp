// Chains of connected lines, selections by rule type and item kind, and the
// compacting of fully selected sections.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/model/chainselect.h"
#include "core/model/picking.h"
#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "designfixture.h"

namespace {

using Ranges = std::vector<std::pair<int, int>>;

Ranges rangesof(const zselitemref* e) {
  Ranges out;
  for (const zitemrangenode* r = e != nullptr ? e->ranges : nullptr; r != nullptr; r = r->next)
    out.emplace_back(r->from, r->to);
  return out;
}

class ChainSelect : public DesignTest {
 protected:
  void TearDown() override {
    idelselitemlst_impl(&sel.refs);
    DesignTest::TearDown();
  }
  void rule(int number, float x0, float y0, float x1, float y1, int16_t code = 1) {
    additemnode(&doc, line(number, x0, y0, x1, y1, code), doc.rootsection, nullptr);
  }
  const zitem* item(int number) {
    zitemtree* node = nullptr;
    finditembynum(doc.rootsection, number, &node);
    return node != nullptr ? node->item : nullptr;
  }
  Ranges chainof(int number, int pickmode) {
    zenviron env{};
    initenviron(&doc, doc.rootsection, &env);
    zselitemref* list = followchain(&env, item(number), 1, pickmode);
    Ranges r = rangesof(list);
    idelselitemlst_impl(&list);
    return r;
  }
  zselection sel{1, nullptr};
};

TEST_F(ChainSelect, ChainsStopAtJunctionsAndChangesOfRuleType) {
  // A closed rectangle, picked at any of its sides.
  rule(100, 0, 0, 1, 0);
  rule(200, 1, 0, 1, 1);
  rule(300, 0, 1, 1, 1);  // drawn against the chain's direction
  rule(400, 0, 1, 0, 0);
  EXPECT_EQ(chainof(300, 3), (Ranges{{100, 400}}));
  // An open run with a T at (3,5) and a branch of another rule type at (6,5).
  rule(1000, 0, 5, 1, 5);
  rule(1100, 1, 5, 3, 5);
  rule(1200, 3, 5, 5, 5);
  rule(1300, 3, 5, 3, 9);
  rule(2000, 5, 7, 6, 7);
  rule(2100, 6, 7, 8, 7);
  rule(2200, 6, 7, 6, 9, 5);
  rule(2300, 8, 7, 9, 7, 5);
  struct Case {
    int picked, pickmode;
    Ranges chain;
  } cases[] = {
      {1000, 3, {{1000, 1100}}},      // stops at the T
      {1200, 3, {{1200, 1200}}},      // the T is behind it
      {2000, 3, {{2000, 2100}}},      // the other rule type is not looked at
      {2000, 2, {{2000, 2000}}},      // ... but is a branch with pick mode 2
      {2100, 2, {{2100, 2100}}},      // a single line of another type stops too
  };
  for (const Case& c : cases) EXPECT_EQ(chainof(c.picked, c.pickmode), c.chain) << c.picked << " mode " << c.pickmode;
}

TEST_F(ChainSelect, TheViewsClassesAndRuleTypesKeepLinesOutExceptAtLevelFour) {
  rule(100, 0, 0, 1, 0);
  rule(200, 1, 0, 2, 0);
  rule(400, 5, 5, 6, 5, 12);
  zitemtree* g = addsection(doc.rootsection, "G", 300, 7);
  additemnode(&doc, line(100, 2, 0, 3, 0), g, nullptr);
  parsetypeset(&view.viewfilter, "0", "1..9");
  zenviron env{};
  initenviron(&doc, doc.rootsection, &env);
  const auto chain = [&](int level) {
    std::vector<std::pair<const zitemtree*, Ranges>> out;
    zselitemref* list = followchain(&env, item(100), level, 3);
    for (const zselitemref* e = list; e != nullptr; e = e->next) out.emplace_back(e->env.node, rangesof(e));
    idelselitemlst_impl(&list);
    return out;
  };
  // Level 1 walks what the view shows: the section of class 7 is not.
  const auto one = chain(1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].second, (Ranges{{100, 200}}));
  // Level 4 takes every item.
  const auto four = chain(4);
  ASSERT_EQ(four.size(), 2u);
  EXPECT_TRUE(four[0].first == g || four[1].first == g);
  // The selections of the view keep to its classes and rule types too.
  igettypesel_impl(1, &sel);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->env.node, doc.rootsection);
  EXPECT_EQ(sel.refs->next, nullptr);
  EXPECT_EQ(rangesof(sel.refs), (Ranges{{100, 200}}));
  iselectalllines_impl(&sel);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(sel.refs->next, nullptr);
  EXPECT_EQ(rangesof(sel.refs), (Ranges{{100, 200}}));  // the rule type 12 line is left out
}

TEST_F(ChainSelect, PicksEnterAChainOnceAndToggleItWhole) {
  rule(100, 0, 0, 1, 0);
  rule(200, 1, 0, 1, 1);
  rule(300, 1, 1, 0, 1);
  rule(400, 0, 1, 0, 0);
  rule(500, 5, 5, 6, 6);
  // A window over two sides of the rectangle takes the whole chain once.
  EXPECT_EQ(iselect_window_impl({-0.5f, -0.5f}, {1.5f, 0.5f}, nullptr, 3, 0, 0, &sel, nullptr, nullptr), 1);
  ASSERT_NE(sel.refs, nullptr);
  EXPECT_EQ(rangesof(sel.refs), (Ranges{{100, 400}}));
  // A point pick on the selected chain removes it.
  EXPECT_EQ(iselect_item_impl({0.5f, 0.0f}, 0.1f, 3, 0, &sel, nullptr, nullptr), 2);
  EXPECT_EQ(sel.refs, nullptr);
  // A partly selected chain ends wholly selected.
  zenviron env{};
  initenviron(&doc, doc.rootsection, &env);
  iaddtoselection(1, &env, 200, nullptr, 0, nullptr, &sel.refs, nullptr);
  iaddtoselection(1, &env, 500, nullptr, 0, nullptr, &sel.refs, nullptr);
  EXPECT_EQ(iselect_item_impl({0.0f, 0.5f}, 0.1f, 3, 0, &sel, nullptr, nullptr), 1);
  EXPECT_EQ(rangesof(sel.refs), (Ranges{{100, 500}}));
}

TEST_F(ChainSelect, SelectionsByRuleTypeAndKindLeaveGroupsOfOneUnitAlone) {
  rule(100, 0, 0, 1, 0, 1);
  rule(200, 0, 1, 1, 1, 2);
  zitemtree* g = addsection(doc.rootsection, "G", 300);
  additemnode(&doc, line(100, 0, 2, 1, 2, 2), g, nullptr);
  zitemtree* unit = addsection(doc.rootsection, "U", 400, 1005);
  additemnode(&doc, line(100, 0, 3, 1, 3, 2), unit, nullptr);
  zenviron env{};
  initenviron(&doc, doc.rootsection, &env);
  selectlinesoftype(&env, nullptr, 2, &sel);
  ASSERT_NE(sel.refs, nullptr);
  int entries = 0;
  for (const zselitemref* e = sel.refs; e != nullptr; e = e->next) {
    ++entries;
    EXPECT_NE(e->env.node, sec("U"));
    EXPECT_EQ(rangesof(e), (Ranges{{e->env.node == doc.rootsection ? 200 : 100, e->env.node == doc.rootsection ? 200 : 100}}));
  }
  EXPECT_EQ(entries, 2);
  selectitemsofkind(&env, nullptr, ITEM_TEXT, &sel);
  EXPECT_EQ(sel.refs, nullptr);
  EXPECT_EQ(sel.mode, 1);

  // Masks never, construction lines only when asked for.
  zconitem* con = nullptr;
  allocitem(reinterpret_cast<zitem**>(&con), ITEM_CONLINE);
  con->itemnum = 500;
  con->vector = {1, 0};
  additemnode(&doc, con, doc.rootsection, nullptr);
  zitem* mask = nullptr;
  allocitem(&mask, ITEM_MASK);
  static_cast<zitemhdr*>(mask)->itemnum = 600;
  additemnode(&doc, mask, doc.rootsection, nullptr);
  zselection all{1, makeselitemrefrange(&env, 0, kWholeSectionTo)};
  for (int construction : {0, 1}) {
    zitem* items = selectionitems(&all, construction, 0);
    int cons = 0, masks = 0;
    for (const zitem* i = items; i != nullptr; i = i->next) {
      cons += i->type == ITEM_CONLINE;
      masks += i->type == ITEM_MASK;
    }
    EXPECT_EQ(cons, construction);
    EXPECT_EQ(masks, 0);
    idelitemlist_impl(&items);
  }
  idelselitemlst_impl(&all.refs);

  // Knife selections keep rule lines: code 1 (1..199 when asked), or in a
  // layout of kind 6 the codes 100..111 but 104.
  zenviron root{};
  initenviron(&doc, doc.rootsection, &root);
  zselection knives{20, makeselitemrefrange(&root, 0, kWholeSectionTo)};
  rule(700, 0, 5, 1, 5, 104);
  rule(800, 0, 6, 1, 6, 105);
  auto lines = [&](int allrules) {
    zitem* items = selectionitems(&knives, 0, allrules);
    std::vector<int> codes;
    for (const zitem* i = items; i != nullptr; i = i->next) codes.push_back(static_cast<const zitemhdr*>(i)->typecode);
    idelitemlist_impl(&items);
    return codes;
  };
  EXPECT_EQ(lines(0), (std::vector<int>{1}));
  EXPECT_EQ(lines(1), (std::vector<int>{1, 2, 2, 2, 104, 105}));  // sections too
  doc.docmode = 6;
  EXPECT_EQ(lines(0), (std::vector<int>{105}));
  doc.docmode = 0;
  idelselitemlst_impl(&knives.refs);
}

TEST_F(ChainSelect, FullySelectedSectionsFoldIntoTheirParentButNotIntoTheRoot) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  zitemtree* g = addsection(l1, "G", 100);
  zitemtree* h = addsection(g, "H", 300);
  additemnode(&doc, line(100, 0, 0, 1, 0), sec("L1:G:H"), nullptr);
  additemnode(&doc, line(200, 1, 0, 2, 0), sec("L1:G:H"), nullptr);
  additemnode(&doc, line(100, 0, 5, 1, 5), sec("L1:G"), nullptr);
  (void)l1;
  (void)g;
  (void)h;
  zenviron henv = env("L1:G:H");
  zselection s{1, makeselitemrefrange(&henv, 100, 200)};
  zselitemref* out = nullptr;
  ioptfullsecs_impl(&s, 1, &out);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->env.node, sec("L1:G"));
  EXPECT_EQ(rangesof(out), (Ranges{{300, 300}}));
  EXPECT_EQ(out->next, nullptr);
  // The selection itself is left as it was.
  EXPECT_EQ(s.refs->env.node, sec("L1:G:H"));
  idelselitemlst_impl(&out);
  // A whole layer stays a layer, and so does a section directly in one.
  zenviron genv = env("L1:G");
  zselitemref* whole = makeselitemrefrange(&genv, 100, 300);
  idelselitemlst_impl(&s.refs);
  s.refs = whole;
  ioptfullsecs_impl(&s, 1, &out);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->env.node, sec("L1:G"));
  idelselitemlst_impl(&out);
  idelselitemlst_impl(&s.refs);
}

}  // namespace
