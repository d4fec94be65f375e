/*
 * Builds item trees from item chains and from searches, then checks the numbering, order and depth
 * of what comes out. The fixture keeps one tree at a time: a test frees it before building the
 * next, and teardown frees the last. The recursive leaf count is the check most tests share, since
 * it also tests the numbers of a section and then of the sub-sections below it, each on its own. A
 * chain handed to a builder is owned by the tree from then on, while a chain that was refused or
 * left over is freed by the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "designfixture.h"

namespace {

class ItemTreesTest : public DesignTest {
 protected:
  // Tests that free their tree midway rely on the delete call setting the pointer back to null;
  // otherwise the tree would be freed a second time here.
  void TearDown() override {
    if (tree != nullptr) ideletetree_impl(&tree);
    DesignTest::TearDown();
  }
  // Every section of the tree numbers its members 1..30,000, rising; the
  // count of leaves below.
  static int checked(const zitemtree* section) {
    // Numbers are compared within one section only. A sub-section starts its own numbering, so its
    // members may repeat numbers used by the parent.
    std::vector<int> n = numbers(section);
    for (size_t i = 0; i < n.size(); ++i) {
      EXPECT_GE(n[i], 1);
      EXPECT_LE(n[i], kMaxItemNumber);
      // The strict comparison catches duplicates as well as numbers out of order.
      if (i > 0) {
        EXPECT_LT(n[i - 1], n[i]);
      }
    }
    int leaves = 0;
    // Passing true for the top node matters: with false the walk would take the section's own
    // header for a sub-section, call this check on the same node again and never end.
    walk(section, true, &leaves);
    return leaves;
  }
  // The direct sub-sections in number order.
  static std::vector<const zitemtree*> subsections(const zitemtree* n) {
    std::vector<const zitemtree*> out;
    subs(n, true, &out);
    return out;
  }
  zitemtree* tree = nullptr;

 private:
  static void walk(const zitemtree* n, bool top, int* leaves) {
    if (n == nullptr) return;
    if (n->kind == TREE_LEAF) {
      ++*leaves;
      return;
    }
    // A header marks a section of its own. It goes back through the full check, so its numbers are
    // tested too, and its leaves join the total; nodes without a header merely link two halves.
    if (!top && n->header != nullptr) {
      *leaves += checked(n);
      return;
    }
    walk(n->left, false, leaves);
    walk(n->right, false, leaves);
  }
  // Stops at the first header on the way down, so sections nested inside a sub-section are not
  // listed. Going left before right is what yields number order.
  static void subs(const zitemtree* n, bool top, std::vector<const zitemtree*>* out) {
    if (n == nullptr || n->kind == TREE_LEAF) return;
    if (!top && n->header != nullptr) {
      out->push_back(n);
      return;
    }
    subs(n->left, false, out);
    subs(n->right, false, out);
  }
};

TEST_F(ItemTreesTest, LongChainsSplitIntoNumberedSubSections) {
  // The longest chain that stays one section: numbered from 1 in steps of 1, it ends at 29,900.
  tree = treefromitems(&doc, chain(29900));
  EXPECT_EQ(checked(tree), 29900);
  EXPECT_TRUE(subsections(tree).empty());
  EXPECT_EQ(lastitemnum(tree), 29900);
  ideletetree_impl(&tree);

  tree = treefromitems(&doc, chain(29901));
  EXPECT_EQ(checked(tree), 29901);
  // One item more forces the split: 29,901 = 10 x 2,990 + 1, so ten full parts and an eleventh
  // with a single item, named S1 to S11 and numbered 1 to 11.
  std::vector<const zitemtree*> parts = subsections(tree);
  ASSERT_EQ(parts.size(), 11u);
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(name(parts[i]), "S" + std::to_string(i + 1));
    EXPECT_EQ(parts[i]->firstnum, static_cast<int>(i + 1));
    EXPECT_EQ(checked(parts[i]), i < 10 ? 2990 : 1);
  }
}

TEST_F(ItemTreesTest, AutomaticStepsByChainLength) {
  // Numbering starts at 100 and takes the widest of the steps 100, 10 and 1 that keeps the last
  // number in range. At step 100, 299 items end at 29,900, but 300 would reach 30,000 and get step
  // 10. At step 10, 2,990 items end at 29,990, while 2,992 would end at 30,010 and get step 1.
  struct Case {
    int count;
    int second;  // the number of the second item
  } cases[] = {{299, 200}, {300, 110}, {2990, 110}, {2992, 101}, {3000, 101}, {29900, 101}};
  for (const Case& c : cases) {
    // Step 0 asks for the automatic choice.
    treeadditems(&doc, chain(c.count), 0, &tree);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(checked(tree), c.count);
    std::vector<int> n = numbers(tree);
    EXPECT_EQ(n[0], 100);
    EXPECT_EQ(n[1], c.second) << c.count;
    ideletetree_impl(&tree);
  }
  // Chains that no step numbers within 30,000 are split, whatever was asked.
  for (const auto& [count, step] : std::vector<std::pair<int, int>>{{29901, 0}, {400, 100}, {31000, 1}}) {
    // From 100 on, 29,901 items at step 1 would end at 30,000, 400 at step 100 at 40,000, and
    // 31,000 at step 1 at 31,099. The recursive count still has to find every item once.
    treeadditems(&doc, chain(count), step, &tree);
    EXPECT_EQ(checked(tree), count) << count;
    ideletetree_impl(&tree);
  }
  // An empty chain gives no tree rather than an empty section.
  EXPECT_EQ(treeadditems(&doc, nullptr, 0, &tree), nullptr);
  // A lone item is its own tree.
  tree = treefromnumbered(&doc, chain(1));
  EXPECT_EQ(tree->kind, TREE_LEAF);
  EXPECT_EQ(tree->firstnum, 1);
}

// Chains are read once into an array and built from it: over random
// lengths (across the split at 29,900) and steps, every builder keeps each
// item once, in chain order, with the numbering rules checked above.
TEST_F(ItemTreesTest, BuildersKeepChainOrderOnRandomChains) {
  std::mt19937 random(40);
  std::uniform_int_distribution<int> length(1, 34000);
  std::uniform_int_distribution<int> steps(0, 120);
  for (int round = 0; round < 12; ++round) {
    // The first three rounds use lengths 1, 2 and 3, so the smallest trees are covered whatever
    // the generator draws.
    const int n = round < 3 ? round + 1 : length(random);
    SCOPED_TRACE(n);
    for (int builder = 0; builder < 3; ++builder) {
      zitem* items = chain(n);
      std::vector<zitem*> order;
      // The order is noted before the build, because the builder takes the chain over.
      for (zitem* i = items; i != nullptr; i = i->next) order.push_back(i);
      // Without an out pointer the tree is taken from the return value.
      if (builder == 0) tree = treeadditems(&doc, items, steps(random), nullptr);
      else if (builder == 1) tree = treefromnumbered(&doc, items);
      else tree = treeofgroups(&doc, items);
      ASSERT_NE(tree, nullptr);
      EXPECT_EQ(checked(tree), n);
      std::vector<zitem*> got;
      // The item pointers themselves are compared, so a builder that copied items would fail here.
      // The collected chain still belongs to the tree and is not freed separately.
      for (zitem* i = gettreeitems(tree, nullptr); i != nullptr; i = i->next) got.push_back(i);
      EXPECT_EQ(got, order) << "builder " << builder;
      ideletetree_impl(&tree);
    }
  }
}

TEST_F(ItemTreesTest, RenumberingASectionChoosesItsStepOrRefuses) {
  zitemtree* a = addsection(doc.rootsection, "A", 100);
  // The step is the first of 100, 10, 5, 2 and 1 that fits the total, old and new items together.
  // For 150 items step 100 ends at 15,000. For 5,000, step 10 would end at 50,090, so step 5 is
  // used and ends at 25,095. For 20,000 only step 1 fits, ending at 20,099.
  struct Case {
    int before, added, step;
  } cases[] = {{100, 50, 100}, {0, 400, 10}, {4000, 1000, 5}, {0, 10000, 2}, {10000, 10000, 1}};
  for (const Case& c : cases) {
    // One section serves all cases. Its content is cleared and both links are set to null, so no
    // case sees nodes of the case before.
    cleartreenode(a);
    a->left = a->right = nullptr;
    if (c.before > 0) {
      std::vector<zitemtree*> nodes;
      zitem* items = chain(c.before);
      int n = 1;
      while (items != nullptr) {
        // Each item is cut out of the chain before it gets a node of its own; the walk must have
        // moved on by then, since the link is cleared. The old numbers 1, 2, 3 and so on differ
        // from those expected later, which shows that the old items are renumbered too.
        zitem* i = items;
        items = items->next;
        i->next = nullptr;
        ashdr(i)->itemnum = static_cast<uint16_t>(n++);
        nodes.push_back(makeitemnode(&doc, &i));
      }
      ASSERT_TRUE(buildsectioncontent(a, nodes.data(), static_cast<int>(nodes.size())));
    }
    appendandrenumber(&doc, a, chain(c.added));
    EXPECT_TRUE(msgok());
    std::vector<int> n = numbers(a);
    ASSERT_EQ(static_cast<int>(n.size()), c.before + c.added);
    EXPECT_EQ(n[0], 100);
    EXPECT_EQ(n[1] - n[0], c.step) << c.before + c.added;
    EXPECT_EQ(checked(a), c.before + c.added);
  }
  // Above 29,800 items in all nothing changes.
  const std::vector<int> before = numbers(a);
  // The last case left 20,000 items in the section, so 9,801 more make 29,801, one above the
  // limit. After the refusal the chain is still the caller's to free.
  zitem* more = chain(9801);
  appendandrenumber(&doc, a, more);
  EXPECT_EQ(code(), "UILSPA");
  EXPECT_EQ(numbers(a), before);
  idelitemlist_impl(&more);
}

TEST_F(ItemTreesTest, InsertedItemsFollowTheHighestNumber) {
  zitemtree* a = addsection(doc.rootsection, "A", 100);
  addline(a, 1000, 0, 0, 1, 0);
  // With step 0 the insertion picks the step itself: 100 for the three items below, 10 for the
  // 400.
  view.itemstep = 0;
  insertitems(&doc, chain(3), sec("A"), 29900);
  EXPECT_EQ(numbers(sec("A")), (std::vector<int>{1000, 1100, 1200, 1300}));
  addsection(doc.rootsection, "B", 200);
  // An empty section has no highest number to follow, so numbering starts at 100.
  insertitems(&doc, chain(400), sec("B"), 30000);
  std::vector<int> n = numbers(sec("B"));
  EXPECT_EQ(n.front(), 100);
  EXPECT_EQ(n[1], 110);
  addsection(doc.rootsection, "C", 300);
  // At step 1 the last of these gets 100 + 29,899 = 29,999.
  insertitems(&doc, chain(29900), sec("C"), 30000);
  EXPECT_EQ(checked(sec("C")), 29900) << "starting at 100 still fits below the bound";
  // Two more do not: started at 100 the last would pass 30,000.
  zitem* toomany = chain(29902);
  addsection(doc.rootsection, "D", 400);
  insertitems(&doc, toomany, sec("D"), 30000);
  EXPECT_EQ(code(), "UILSPA");
  // The refusal comes before anything is inserted: the section is still empty.
  EXPECT_EQ(lastitemnum(sec("D")), 0);
  idelitemlist_impl(&toomany);
}

TEST_F(ItemTreesTest, GroupsAndRunsKeepTheTreeShallow) {
  tree = treeofgroups(&doc, chain(10000));
  std::vector<const zitemtree*> groups = subsections(tree);
  ASSERT_EQ(groups.size(), 100u);
  for (size_t g = 0; g < groups.size(); ++g) {
    EXPECT_EQ(groups[g]->firstnum, static_cast<int>(100 * (g + 1)));
    EXPECT_EQ(checked(groups[g]), 100);
  }
  // Halving 100 groups takes 7 levels and halving 100 items another 7, about 14 in all. The bound
  // leaves a little room but fails for a tree that grows to one side.
  EXPECT_LE(treedepth(tree), 17);
  ideletetree_impl(&tree);

  // Three chains of lines end to end, 500 each, far apart: three runs.
  zitem* all = nullptr;
  for (int r = 0; r < 3; ++r) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (int i = 0; i < 500; ++i)
      appenditemtail(line(0, float(i), 100.0f * r, float(i + 1), 100.0f * r), &head, &tail);
    iappitemlist_impl(head, &all);
  }
  tree = treeofruns(&doc, all);
  std::vector<const zitemtree*> runs = subsections(tree);
  ASSERT_EQ(runs.size(), 3u);
  for (const zitemtree* r : runs) EXPECT_EQ(checked(r), 500);
  ideletetree_impl(&tree);
  // These 1,000 items stay direct members of a single section, with no sub-section around them.
  tree = treeofruns(&doc, chain(1000));
  EXPECT_EQ(checked(tree), 1000);
  EXPECT_TRUE(subsections(tree).empty());
}

TEST_F(ItemTreesTest, BucketsOnlyTakeItemsThatFitTheirCells) {
  // Every line spans four cells of a 10 x 10 grid: nothing is placed.
  zitem* spanning = nullptr;
  zitem* tail = nullptr;
  // The lines are numbered 1 to 50, so the loop below can tell that the returned chain kept both
  // its items and its order.
  for (int i = 0; i < 50; ++i) appenditemtail(line(i + 1, 0, float(i) / 5, 4, float(i) / 5), &spanning, &tail);
  const zsize_tag box{0, 10, 0, 10};
  zitemtree* result = nullptr;
  zitem* rest = bucketchain(&box, 10, 10, spanning, &result);
  EXPECT_EQ(result, nullptr);
  int expect = 1;
  for (zitem* i = rest; i != nullptr; i = i->next) EXPECT_EQ(getitemnumber(i), expect++);
  EXPECT_EQ(expect, 51);
  idelitemlist_impl(&rest);

  // Short lines, one per cell and some more: rows of cells.
  zitem* small = nullptr;
  // The tail still points into the chain just freed and must be reset before a new chain is begun.
  tail = nullptr;
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c) appenditemtail(line(0, c + 0.2f, r + 0.2f, c + 0.4f, r + 0.4f), &small, &tail);
  // This line runs through the whole bottom row, fits no single cell and is the one item handed
  // back.
  appenditemtail(line(0, 0.1f, 0.1f, 9.9f, 0.1f), &small, &tail);
  rest = bucketchain(&box, 10, 10, small, &result);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(countlist(rest), 1);
  // Rows become sub-sections and their cells sub-sections of those. Names count from 0 but numbers
  // from 100, so the row at index 3 has number 400.
  std::vector<const zitemtree*> rows = subsections(result);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(name(rows[0]), "S0");
  EXPECT_EQ(rows[3]->firstnum, 400);
  EXPECT_EQ(subsections(rows[3]).size(), 10u);
  EXPECT_EQ(checked(result), 100);
  idelitemlist_impl(&rest);
  ideletetree_impl(&result);
}

TEST_F(ItemTreesTest, GridTreesHoldEveryItemShallowly) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> at(0.0f, 1000.0f);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int i = 0; i < 20000; ++i) {
    const float x = at(rng);
    const float y = at(rng) / 2;
    // Every fiftieth line is 300 high instead of 1. Those 400 lines do not fit the cells that suit
    // the short ones, so a single pass is not enough.
    appenditemtail(line(0, x, y, x + 1, y + (i % 50 == 0 ? 300.0f : 1.0f)), &head, &tail);
  }
  tree = treeofgrid(&doc, head);
  EXPECT_EQ(checked(tree), 20000);
  // A perfectly balanced tree of 20,000 leaves needs 15 levels; the grid may cost at most twice
  // that.
  EXPECT_LE(treedepth(tree), 30);
  std::vector<const zitemtree*> passes = subsections(tree);
  ASSERT_GE(passes.size(), 2u);
  EXPECT_EQ(name(passes[0]), "B1");
}

TEST_F(ItemTreesTest, TreesFromSearchesByMode) {
  zitemtree* a = addsection(doc.rootsection, "A", 100);
  addline(a, 100, 0, 0, 10, 0);
  addsection(a, "E", 200);
  zitem* con = nullptr;
  allocitem(&con, ITEM_CONLINE);
  ashdr(con)->itemnum = 300;
  ascon(con)->vector = zcoord_tag{1, 0};
  additemnode(&doc, con, sec("A"), nullptr);
  addsection(sec("A"), "F", 400);
  addline(sec("A:F"), 100, 5, 5, 6, 6);
  // Moves everything by 100 in x and leaves the scale alone.
  const ztransform_tag shift{100, 0, 1, 0, 0, 1};
  zenviron e = env("A");

  // The direct copy keeps all members, the empty section E and the construction line included,
  // unlike the search below.
  tree = treeofsection(&e, &shift);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(name(tree), "A");
  EXPECT_EQ(numbers(tree), (std::vector<int>{100, 200, 300, 400}));
  ideletetree_impl(&tree);

  zsearch* state = nullptr;
  startsearch(&e, nullptr, nullptr, 0, &shift, nullptr, 0, &state);
  // The call runs the search to its end and clears the state pointer, so each tree needs a newly
  // started search.
  treefromsearch(&state, 0, &tree, nullptr);
  EXPECT_EQ(state, nullptr);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(numbers(tree), (std::vector<int>{100, 400})) << "no empty section, no construction line";
  // The line that started at x = 0 now starts at 100, so the shift reached the extent as well.
  EXPECT_FLOAT_EQ(tree->extent.xmin, 100.0f);

  // A section search over nothing kept gives no tree.
  zitemtree* only = addsection(doc.rootsection, "O", 200);
  // A copy is added because the original construction line already belongs to section A, and two
  // trees must not own one item.
  additemnode(&doc, icopyitem_impl(con), only, nullptr);
  zenviron o = env("O");
  startsearch(&o, nullptr, nullptr, 0, nullptr, nullptr, 0, &state);
  zitemtree* none = nullptr;
  treefromsearch(&state, 0, &none, nullptr);
  EXPECT_EQ(none, nullptr);
}

TEST_F(ItemTreesTest, GroupsAndRule99LinesInTreesFromSearches) {
  // A graphics group (class 991) holding a stroked group (1001) and then a
  // line of its own: the line is still inside the outer group.
  zitemtree* a = addsection(doc.rootsection, "A", 100);
  zitemtree* g = addsection(a, "G", 100, 991);
  zitemtree* h = addsection(g, "H", 100, 1001, 1);
  addline(h, 100, 0, 0, 1, 0);
  addline(g, 200, 0, 1, 1, 1);
  addline(a, 200, 0, 2, 1, 2);
  zenviron e = env("A");
  zsearch* state = nullptr;
  startsearch(&e, nullptr, nullptr, 0, nullptr, nullptr, 2, &state);
  treefromsearch(&state, 4, &tree, nullptr);
  ASSERT_NE(tree, nullptr);
  // The 100 is the outer group itself; the line numbered 200 directly in A is missing.
  EXPECT_EQ(numbers(tree), std::vector<int>{100}) << "outside a group mode 4 keeps no line";
  std::vector<const zitemtree*> gs = subsections(tree);
  ASSERT_EQ(gs.size(), 1u);
  EXPECT_EQ(numbers(gs[0]), (std::vector<int>{100, 200})) << "the line after the inner group stays";
  ideletetree_impl(&tree);

  // A line of rule type 99 joins whole as rule type 1 where bridges are cut.
  zitemtree* b = addsection(doc.rootsection, "B", 200);
  zitem* l = line(100, 0, 0, 10, 0, 99);
  auto rec = std::make_unique<zbridgedata>();
  igetbridgedata_impl(l, rec.get());
  rec->kind = 3;
  rec->style = 3;
  rec->count = 1;
  rec->width = 2;
  rec->centres[0] = 5;
  rec->widths[0] = 2;
  setitembridges(rec.get(), l);
  additemnode(&doc, l, b, nullptr);
  zenviron eb = env("B");
  startsearch(&eb, nullptr, nullptr, 0, nullptr, nullptr, 2, &state);
  treefromsearch(&state, 7, &tree, nullptr);
  ASSERT_NE(tree, nullptr);
  // Cutting at the bridge would leave two pieces of length 4. One number and the full length of 10
  // show that the line was kept in one piece.
  ASSERT_EQ(numbers(tree), std::vector<int>{100});
  zitemtree* leaf = nullptr;
  finditembynum(tree, 100, &leaf);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(asline(leaf->item)->typecode, 1);
  EXPECT_FLOAT_EQ(asline(leaf->item)->geom.length, 10.0f);
}

TEST_F(ItemTreesTest, IncludesStayIncludesOnlyWhereTheModeKeepsThem) {
  zitemtree* a = addsection(doc.rootsection, "A", 100);
  zitemtree* inc = newnamedtreenode("INC");
  inc->kind = TREE_INCLUDE;
  inc->firstnum = inc->lastnum = 200;
  makeincludeplacement(inc, "PLACED.QRD", &identitytrans, &doc);
  // The placed design starts without a root section here, so the test makes one and adds a line
  // before the extent of the include is worked out.
  zdoc_tag* placed = inc->header->placement->document;
  placed->rootsection = newnamedtreenode("");
  additemnode(placed, line(100, 0, 0, 3, 0), placed->rootsection, nullptr);
  includeextent(placed, inc, inc->header->placement);
  ijointree_impl(inc, a);
  addline(sec("A"), 100, 0, 0, 1, 0);
  zenviron e = env("A");
  // Mode 3 keeps the include with its placement. Mode 2 turns it into a plain section, whose
  // header has no placement and which holds the items themselves.
  for (int mode : {3, 2}) {
    zsearch* state = nullptr;
    startsearch(&e, nullptr, nullptr, 0, nullptr, nullptr, 2, &state);
    treefromsearch(&state, mode, &tree, nullptr);
    ASSERT_NE(tree, nullptr);
    std::vector<const zitemtree*> subs = subsections(tree);
    ASSERT_EQ(subs.size(), 1u);
    if (mode == 3) {
      EXPECT_NE(subs[0]->header->placement, nullptr);
    } else {
      EXPECT_EQ(subs[0]->header->placement, nullptr);
      EXPECT_EQ(numbers(subs[0]), std::vector<int>{100}) << "the placed items copied in";
    }
    ideletetree_impl(&tree);
  }
}

TEST_F(ItemTreesTest, CommandReferencesWaitForTheirGetter) {
  // The command's references come from their getter (pending until the
  // records work lands); an empty design gives no tree either way.
  zenviron e = env("");
  EXPECT_EQ(treeofcmditemsall(&e, 0), nullptr);
  // Either no message or NOTIMP passes; any other code fails and is printed.
  EXPECT_TRUE(msgok() || code() == "NOTIMP") << code();
}

}  // namespace
