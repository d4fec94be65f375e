// Selection lists: adding and toggling items keeps ranges compact against the
// items that exist; groups break up; redraw areas and ordering.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/model/plothints.h"
#include "core/model/selectionlists.h"
#include "core/model/selitems.h"
#include "designfixture.h"

namespace {

using Ranges = std::vector<std::pair<int, int>>;

class SelectionLists : public DesignTest {
 protected:
  void TearDown() override {
    idelselitemlst_impl(&list);
    DesignTest::TearDown();
  }
  zenviron rootenv() {
    zenviron e;
    initenviron(&doc, doc.rootsection, &e);
    return e;
  }
  static Ranges ranges(const zselitemref* e) {
    Ranges out;
    for (const zitemrangenode* r = e != nullptr ? e->ranges : nullptr; r != nullptr; r = r->next)
      out.emplace_back(r->from, r->to);
    return out;
  }
  int toggle(int level, const zenviron& e, int n, zplothints* hints = nullptr, const zitem* item = nullptr) {
    return iaddtoselection(level, &e, n, nullptr, 0, item, &list, hints);
  }
  zselitemref* list = nullptr;
};

TEST_F(SelectionLists, RangesStayCompactAgainstExistingItems) {
  addline(doc.rootsection, 100, 0, 0, 1, 0);
  addline(doc.rootsection, 300, 0, 1, 1, 1);
  const zenviron e = rootenv();
  // 200 does not exist: 100 and 300 form one range at once.
  EXPECT_EQ(toggle(1, e, 100), 1);
  EXPECT_EQ(toggle(1, e, 300), 1);
  EXPECT_EQ(ranges(list), (Ranges{{100, 300}}));

  addline(doc.rootsection, 200, 0, 2, 1, 2);
  EXPECT_EQ(toggle(1, e, 200), 2);
  EXPECT_EQ(ranges(list), (Ranges{{100, 100}, {300, 300}}));
  EXPECT_EQ(toggle(0, e, 300), 0);  // level 0 only adds
  EXPECT_EQ(toggle(1, e, 200), 1);  // joins both neighbours
  EXPECT_EQ(ranges(list), (Ranges{{100, 300}}));

  EXPECT_EQ(toggle(1, e, 100), 2);
  EXPECT_EQ(ranges(list), (Ranges{{200, 300}}));
  EXPECT_EQ(toggle(1, e, 300), 2);
  EXPECT_EQ(toggle(1, e, 200), 2);
  EXPECT_EQ(list, nullptr);  // the last range takes its entry with it
}

TEST_F(SelectionLists, SeparateItemsGiveSeparateRangesUntilTheGapIsSelected) {
  for (int n : {100, 200, 300}) addline(doc.rootsection, n, 0, n / 100.0f, 1, n / 100.0f);
  const zenviron e = rootenv();
  toggle(1, e, 100);
  toggle(1, e, 300);
  EXPECT_EQ(ranges(list), (Ranges{{100, 100}, {300, 300}}));
  toggle(1, e, 200);
  EXPECT_EQ(ranges(list), (Ranges{{100, 300}}));
}

TEST_F(SelectionLists, InertLevelsChangeNothing) {
  addline(doc.rootsection, 100, 0, 0, 1, 0);
  const zenviron e = rootenv();
  for (int level : {51, 53, 56}) EXPECT_EQ(toggle(level, e, 100), 0);
  EXPECT_EQ(list, nullptr);
}

TEST_F(SelectionLists, ToggledItemOfSelectedGroupBreaksTheGroup) {
  zitemtree* group = addsection(doc.rootsection, "G", 500, 750);
  addline(group, 100, 0, 0, 1, 0);
  addline(group, 200, 1, 0, 2, 0);
  addline(group, 300, 2, 0, 3, 0);
  const zenviron root = rootenv();
  zenviron inner = root;
  inner.node = group;
  EXPECT_EQ(toggle(3, root, 500), 1);
  EXPECT_EQ(toggle(3, inner, 200), 2);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->env.node, group);
  EXPECT_EQ(ranges(list), (Ranges{{100, 100}, {300, 300}}));
  EXPECT_EQ(list->next, nullptr);  // the group's own entry is gone
}

TEST_F(SelectionLists, HintsCollectNewItemsAndAreasOfRemovedOnes) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  const zenviron e = rootenv();
  zplothints hints;
  iinitplothints_impl(&hints);
  zitemtree* node = nullptr;
  finditembynum(doc.rootsection, 100, &node);
  EXPECT_EQ(toggle(1, e, 100, &hints, node->item), 1);
  EXPECT_EQ(ranges(hints.selitems), (Ranges{{100, 100}}));
  EXPECT_EQ(toggle(1, e, 100, &hints, node->item), 2);
  ASSERT_NE(hints.extents, nullptr);
  EXPECT_NEAR(hints.extents->box.xmax, 10.005f, 1e-4f);

  // An unbounded construction line repaints everything.
  zconitem con{};
  con.type = ITEM_CONLINE;
  con.kind = 0;
  con.vector = {1, 0};
  EXPECT_EQ(toggle(1, e, 100, &hints, &con), 1);
  EXPECT_EQ(toggle(1, e, 100, &hints, &con), 2);
  EXPECT_EQ(hints.redrawall, 1);
  iclearplothints_impl(&hints);
  idelselitemlst_impl(&hints.selitems);
  freeboxlist(&hints.extents);
}

TEST_F(SelectionLists, ManyRangesGiveOneRedrawArea) {
  zselection sel;
  initselection(1, &sel);
  for (int i = 1; i <= 24; ++i) addline(doc.rootsection, i * 100, float(i) * 10, 0, float(i) * 10 + 1, 0);
  const zenviron e = rootenv();
  for (int i = 1; i <= 24; i += 2) iaddtoselection(1, &e, i * 100, nullptr, 0, nullptr, &sel.refs, nullptr);
  EXPECT_EQ(ranges(sel.refs).size(), 12u);
  zplothints hints;
  iinitplothints_impl(&hints);
  endselection(&sel, &hints);
  EXPECT_EQ(sel.refs, nullptr);
  EXPECT_EQ(hints.selchanged, 1);
  ASSERT_NE(hints.extents, nullptr);
  EXPECT_EQ(hints.extents->next, nullptr);
  EXPECT_NEAR(hints.extents->box.xmin, 9.995f, 1e-4f);
  EXPECT_NEAR(hints.extents->box.xmax, 231.005f, 1e-3f);
  freeboxlist(&hints.extents);
}

TEST_F(SelectionLists, RedrawAreasMergeOverlappingBoxes) {
  zboxnode* areas = nullptr;
  const zsize_tag a{0, 1, 0, 1}, b{0.5f, 2, 0.5f, 2}, c{10, 11, 10, 11};
  addredrawarea(&a, false, &areas);
  addredrawarea(&c, false, &areas);
  addredrawarea(&b, false, &areas);
  int count = 0;
  for (zboxnode* n = areas; n != nullptr; n = n->next) ++count;
  EXPECT_EQ(count, 2);
  freeboxlist(&areas);
}

TEST_F(SelectionLists, AppendedRangesAndSortedEntries) {
  zitemtree* a = addsection(doc.rootsection, "A", 300);
  zitemtree* b = addsection(doc.rootsection, "B", 200);
  zenviron ea = rootenv(), eb = rootenv();
  ea.node = a;
  eb.node = b;
  zselection sel;
  initselection(1, &sel);
  zselitemref* last = nullptr;
  zitemrangenode* cursor = appendselrange(&ea, 100, &sel.refs, &last, nullptr);
  cursor = appendselrange(&ea, 0, &sel.refs, &last, cursor);
  appendselrange(&eb, 400, &sel.refs, &last, cursor);
  EXPECT_EQ(ranges(sel.refs), (Ranges{{100, 100}, {0, 30001}}));
  isortselsecs_impl(&sel);
  EXPECT_EQ(sel.refs->env.node, b);
  EXPECT_EQ(sel.refs->next->env.node, a);
  endselection(&sel, nullptr);
}

}  // namespace
