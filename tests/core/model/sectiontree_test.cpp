#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/restorehelpers.h"
#include "korvid/context.h"

namespace {

zitem* makeline(int number, float x0, float y0, float x1, float y1) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->itemnum = static_cast<uint16_t>(number);
  l->typecode = 1;
  l->geom.radius = -1.0f;
  l->geom.startx = x0;
  l->geom.starty = y0;
  l->geom.endx = x1;
  l->geom.endy = y1;
  l->geom.length = std::hypot(x1 - x0, y1 - y0);
  return item;
}

zitem* makeconline(int number) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_CONLINE);
  zconitem* c = ascon(item);
  c->itemnum = static_cast<uint16_t>(number);
  c->vector = {1.0f, 0.0f};
  return item;
}

zitem* makesubsection(int number, const char* name) {
  zitem* item = newsectionitem();
  zsectionitem* s = assection(item);
  s->itemnum = static_cast<uint16_t>(number);
  std::memcpy(s->name, name, std::strlen(name));
  return item;
}

// The node of an item number directly in a section (descends by number
// ranges; section and include nodes below the root are single numbers).
zitemtree* findnumber(zitemtree* section, int number) {
  zitemtree* n = section;
  for (;;) {
    zitemtree* next = (n->right != nullptr && n->right->firstnum <= number) ? n->right : n->left;
    if (next == nullptr) return nullptr;
    if (next->kind == TREE_LEAF || next->header != nullptr) return next->firstnum == number ? next : nullptr;
    n = next;
  }
}

struct Check {
  int leaves = 0;
  int depth = 0;
};

// Checks the ordering, number, extent, kind and parent invariants of a
// section's own tree (sub-sections are single numbers here).
void checknode(const zitemtree* n, const zitemtree* parent, int level, Check* c) {
  ASSERT_EQ(n->parent, parent);
  c->depth = std::max(c->depth, level);
  if (n->kind == TREE_LEAF || (n->header != nullptr && level > 0)) {
    ++c->leaves;
    EXPECT_EQ(n->firstnum, n->lastnum);
    return;
  }
  const zitemtree* l = n->left;
  const zitemtree* r = n->right;
  if (l == nullptr) return;
  ASSERT_NO_FATAL_FAILURE(checknode(l, n, level + 1, c));
  if (r == nullptr) return;
  ASSERT_NO_FATAL_FAILURE(checknode(r, n, level + 1, c));
  EXPECT_LT(l->lastnum, r->firstnum) << "left numbers must lie below right numbers";
  if (n->header == nullptr) {
    EXPECT_EQ(n->firstnum, l->firstnum);
    EXPECT_EQ(n->lastnum, r->lastnum);
    const int32_t kind = (l->kind >= TREE_SECTION || r->kind >= TREE_SECTION) ? TREE_SECTION : TREE_INNER;
    EXPECT_EQ(n->kind, kind);
  }
  zsize_tag u = l->extent;
  unionextent(&r->extent, &u);
  EXPECT_TRUE(extentsequal(&u, &n->extent));
  EXPECT_EQ(n->hasconstr, (l->hasconstr | r->hasconstr));
}

struct SectionTreeTest : ::testing::Test {
  zdoc_tag doc{};
  zview_tag* savedview = nullptr;
  zdoc_tag* saveddoc = nullptr;
  zitemtree* root = nullptr;
  void SetUp() override {
    saveddoc = getcurdoc();
    savedview = getcurview();
    clearmsg();
    initdoc(&doc);
    setcurdoc(&doc);
    setcurview(nullptr);
    root = newnamedtreenode("L1");
  }
  void TearDown() override {
    ideletetree_impl(&root);
    freedoc(&doc);
    setcurdoc(saveddoc);
    setcurview(savedview);
    clearmsg();
  }
  zitemtree* add(zitem* item) {
    zitemtree* n = nullptr;
    additemnode(&doc, item, root, &n);
    return n;
  }
};

TEST_F(SectionTreeTest, AscendingInsertKeepsOrderAndFindsEveryItem) {
  doc.tempitems = 1;
  for (int n = 100; n <= 3000; n += 100) add(makeline(n, n * 0.01f, 0.0f, n * 0.01f, 1.0f));
  EXPECT_EQ(doc.tempitems, 0);
  Check c;
  ASSERT_NO_FATAL_FAILURE(checknode(root, nullptr, 0, &c));
  EXPECT_EQ(c.leaves, 30);
  EXPECT_LE(c.depth, 8);
  for (int n = 100; n <= 3000; n += 100) {
    zitemtree* node = findnumber(root, n);
    ASSERT_NE(node, nullptr) << n;
    EXPECT_EQ(getitemnumber(node->item), n);
  }
  EXPECT_EQ(findnumber(root, 150), nullptr);
  EXPECT_FLOAT_EQ(root->extent.xmin, 1.0f);
  EXPECT_FLOAT_EQ(root->extent.xmax, 30.0f);
  EXPECT_EQ(root->kind, TREE_SECTION);
}

TEST_F(SectionTreeTest, RandomOrderInsertAndUnlinkKeepInvariants) {
  std::vector<int> numbers;
  for (int n = 1; n <= 2000; ++n) numbers.push_back(n * 10);
  std::mt19937 rng(7);
  std::shuffle(numbers.begin(), numbers.end(), rng);
  for (int n : numbers) add(makeline(n, 0.0f, n * 0.001f, 1.0f, n * 0.001f));
  Check c;
  ASSERT_NO_FATAL_FAILURE(checknode(root, nullptr, 0, &c));
  EXPECT_EQ(c.leaves, 2000);
  for (int n : numbers) ASSERT_NE(findnumber(root, n), nullptr) << n;
  // Take every other number out again.
  for (size_t i = 0; i < numbers.size(); i += 2) {
    zitemtree* node = findnumber(root, numbers[i]);
    ASSERT_NE(node, nullptr);
    unlinktreenode(node);
    EXPECT_EQ(node->parent, nullptr);
    freeleafnode(&node);
  }
  Check after;
  ASSERT_NO_FATAL_FAILURE(checknode(root, nullptr, 0, &after));
  EXPECT_EQ(after.leaves, 1000);
  for (size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_EQ(findnumber(root, numbers[i]) != nullptr, i % 2 == 1) << numbers[i];
  }
}

TEST_F(SectionTreeTest, UnlinkingTheOnlyItemEmptiesTheSection) {
  zitemtree* n = add(makeconline(100));
  EXPECT_EQ(root->hasconstr, 1);
  unlinktreenode(n);
  EXPECT_EQ(root->left, nullptr);
  EXPECT_EQ(root->right, nullptr);
  EXPECT_TRUE(isextentempty(&root->extent));
  EXPECT_EQ(root->hasconstr, 0);
  freeleafnode(&n);
  EXPECT_EQ(n, nullptr);
}

TEST_F(SectionTreeTest, ConstructionLinesOnlyGiveEmptyExtent) {
  for (int n = 100; n <= 500; n += 100) add(makeconline(n));
  EXPECT_TRUE(isextentempty(&root->extent));
  EXPECT_EQ(root->hasconstr, 1);
  Check c;
  ASSERT_NO_FATAL_FAILURE(checknode(root, nullptr, 0, &c));
}

TEST_F(SectionTreeTest, UnlinkOneOfTwoChildrenRemovesTheLevel) {
  for (int n = 100; n <= 400; n += 100) add(makeline(n, 0, 0, n * 0.01f, 0));
  zitemtree* leaf = findnumber(root, 300);
  ASSERT_NE(leaf, nullptr);
  zitemtree* parent = leaf->parent;
  ASSERT_EQ(parent->header, nullptr);
  zitemtree* sibling = parent->left == leaf ? parent->right : parent->left;
  zitem* siblingitem = sibling->item;
  const int pooled = pooledtreenodes();
  unlinktreenode(leaf);
  EXPECT_EQ(parent->kind, TREE_LEAF);
  EXPECT_EQ(parent->item, siblingitem);
  EXPECT_EQ(pooledtreenodes(), pooled + 1);
  freeleafnode(&leaf);
  Check c;
  ASSERT_NO_FATAL_FAILURE(checknode(root, nullptr, 0, &c));
  EXPECT_EQ(c.leaves, 3);
  EXPECT_FLOAT_EQ(root->extent.xmax, 4.0f);
}

TEST_F(SectionTreeTest, SubSectionIsSplitNotEnteredAndReferencesFollow) {
  add(makeline(100, 0, 0, 1, 0));
  zitemtree* sub = add(makesubsection(200, "SUB"));
  ASSERT_EQ(sub->kind, TREE_SECTION);
  EXPECT_EQ(sub->header->parentnode, root);
  zitemtree* inner = nullptr;
  additemnode(&doc, makeline(100, 5, 5, 6, 6), sub, &inner);
  // The sub-section lies below the root: new numbers around it split it.
  doc.workenv.node = sub;
  add(makeline(300, 0, 1, 1, 1));
  EXPECT_EQ(sub->header, nullptr);
  add(makeline(250, 0, 2, 1, 2));
  add(makeline(150, 0, 3, 1, 3));
  zitemtree* moved = findnumber(root, 200);
  ASSERT_NE(moved, nullptr);
  ASSERT_NE(moved->header, nullptr);
  EXPECT_EQ(std::memcmp(moved->header->name, "SUB       ", 10), 0);
  EXPECT_EQ(doc.workenv.node, moved);
  EXPECT_EQ(moved->left->parent, moved);
  EXPECT_EQ(moved->left->item, inner->item);
  Check c;
  ASSERT_NO_FATAL_FAILURE(checknode(root, nullptr, 0, &c));
  EXPECT_EQ(c.leaves, 5);
  EXPECT_EQ(root->kind, TREE_SECTION);
  // The section's own content lies outside the numbers of the parent.
  EXPECT_FLOAT_EQ(root->extent.xmax, 6.0f);
}

// A split moves a big section's record: the sections nested at any depth
// among its items follow it, and theirs stay with them.
TEST_F(SectionTreeTest, SplitSectionKeepsNestedSectionsParents) {
  add(makeline(100, 0, 0, 1, 0));
  zitemtree* sub = add(makesubsection(200, "SUB"));
  for (int n = 100; n <= 4000; n += 100) additemnode(&doc, makeline(n, 5, 5, 6, 6), sub, nullptr);
  zitemtree* early = nullptr;
  zitemtree* late = nullptr;
  zitemtree* deep = nullptr;
  additemnode(&doc, makesubsection(150, "EARLY"), sub, &early);
  additemnode(&doc, makesubsection(3950, "LATE"), sub, &late);
  additemnode(&doc, makesubsection(100, "DEEP"), late, &deep);
  add(makeline(300, 0, 1, 1, 1));
  add(makeline(250, 0, 2, 1, 2));
  add(makeline(150, 0, 3, 1, 3));
  zitemtree* moved = findnumber(root, 200);
  ASSERT_NE(moved, nullptr);
  ASSERT_NE(moved->header, nullptr);
  zitemtree* e = findnumber(moved, 150);
  zitemtree* l = findnumber(moved, 3950);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(l, nullptr);
  ASSERT_NE(e->header, nullptr);
  ASSERT_NE(l->header, nullptr);
  EXPECT_EQ(e->header->parentnode, moved);
  EXPECT_EQ(l->header->parentnode, moved);
  zitemtree* d = findnumber(l, 100);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->header, nullptr);
  EXPECT_EQ(d->header->parentnode, l);
  Check c;
  ASSERT_NO_FATAL_FAILURE(checknode(root, nullptr, 0, &c));
}

TEST_F(SectionTreeTest, WrappedContentHangsBelowTheNewInnerSection) {
  add(makeline(100, 0, 0, 1, 0));
  add(makesubsection(200, "SUB"));
  additemnode(&doc, makeline(100, 5, 5, 6, 6), findnumber(root, 200), nullptr);
  add(makeline(300, 0, 1, 1, 1));
  zitemtree* inner = wrapsectioncontent(root);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(root->left, inner);
  EXPECT_EQ(root->right, nullptr);
  EXPECT_EQ(inner->parent, root);
  EXPECT_EQ(inner->header->parentnode, root);
  // The moved sub-section and every moved node now belong to the inner one.
  zitemtree* sub = findnumber(inner, 200);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->header->parentnode, inner);
  Check c;
  ASSERT_NO_FATAL_FAILURE(checknode(inner, root, 0, &c));
  EXPECT_EQ(c.leaves, 3);
}

TEST_F(SectionTreeTest, Class991SectionBesideALeafGivesItsOwnExtent) {
  zitem* s = makesubsection(100, "G");
  assection(s)->typecode = kSectionClassOwnExtent;
  assection(s)->extent = {0.0f, 1.0f, 0.0f, 1.0f};
  add(s);
  add(makeline(200, 10.0f, 10.0f, 11.0f, 11.0f));
  ASSERT_NE(root->left->header, nullptr);
  ASSERT_EQ(root->right->kind, TREE_LEAF);
  EXPECT_FLOAT_EQ(root->extent.xmax, 1.0f);
  EXPECT_FLOAT_EQ(root->extent.ymax, 1.0f);
}

TEST_F(SectionTreeTest, NamesArePaddedToTenCharacters) {
  zitemtree* nine = newnamedtreenode("ABCDEFGHI");
  zitemtree* ten = newnamedtreenode("ABCDEFGHIJ");
  EXPECT_EQ(std::memcmp(nine->header->name, "ABCDEFGHI ", 10), 0);
  EXPECT_EQ(std::memcmp(ten->header->name, "ABCDEFGHIJ", 10), 0);
  // addsectionnode stops at a blank or control character.
  addsectionnode(nine, "NEW NAME", 500, root);
  EXPECT_EQ(std::memcmp(nine->header->name, "NEW       ", 10), 0);
  EXPECT_EQ(nine->firstnum, 500);
  EXPECT_EQ(nine->header->parentnode, root);
  EXPECT_EQ(root->left, nine);
  ideletetree_impl(&ten);
}

TEST_F(SectionTreeTest, LeafTurnedIntoSectionKeepsItsItem) {
  zitem* slot = makeline(100, 0, 0, 2, 0);
  zitemtree* leaf = makeitemnode(&doc, &slot);
  zitem* item = leaf->item;
  addsectionnode(leaf, "S1", 700, root);
  EXPECT_EQ(leaf->kind, TREE_SECTION);
  ASSERT_NE(leaf->left, nullptr);
  EXPECT_EQ(leaf->left->item, item);
  EXPECT_EQ(leaf->left->parent, leaf);
  EXPECT_EQ(findnumber(root, 700), leaf);
  zitem* ref = sectionitemfromnode(leaf);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(getitemnumber(ref), 700);
  EXPECT_EQ(std::memcmp(assection(ref)->name, "S1        ", 10), 0);
  EXPECT_EQ(assection(ref)->include, 0);
  EXPECT_FLOAT_EQ(assection(ref)->extent.xmax, 2.0f);
  ideleteitem_impl(&ref);
}

TEST_F(SectionTreeTest, TreeItemsChainInNumberOrderAndReleaseKeepsThem) {
  zitemtree* tree = nullptr;
  int counter = 0;
  for (int i = 0; i < 50; ++i) addnextnumbered(&doc, makeline(0, 0, 0, 1, 0), &counter, &tree);
  EXPECT_EQ(counter, 50);
  zitem* chain = nullptr;
  gettreeitems(tree, &chain);
  int expect = 1;
  for (zitem* i = chain; i != nullptr; i = i->next) EXPECT_EQ(getitemnumber(i), expect++);
  EXPECT_EQ(expect, 51);
  releasetree(&tree);
  EXPECT_EQ(tree, nullptr);
  // The items outlive the tree.
  while (chain != nullptr) {
    zitem* next = chain->next;
    ideleteitem_impl(&chain);
    chain = next;
  }
}

TEST_F(SectionTreeTest, ImagesCountTheirHolders) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_IMAGE);
  zimageitem shared{};
  shared.usecount = 1;
  asimage(item)->shared = reinterpret_cast<zimage*>(&shared);
  asimage(item)->itemnum = 100;
  zitemtree* leaf = add(item);
  EXPECT_EQ(shared.usecount, 2);
  unlinktreenode(leaf);
  freeleafnode(&leaf);
  EXPECT_EQ(shared.usecount, 1);
}

TEST_F(SectionTreeTest, IncludesHoldTheirDocument) {
  for (int kind : {2, 1}) {
    zdoc_tag* embedded = addembeddoc(&doc, "INC.DES");
    embedded->dockind = kind;
    zitem* ref = makesubsection(300, "INC");
    assection(ref)->include = 1;
    std::strcpy(assection(ref)->u.filename, "INC.DES");
    assection(ref)->placement = {10.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    assection(ref)->extent = {0.0f, 1.0f, 0.0f, 1.0f};
    zitemtree* inc = add(ref);  // consumes the reference item
    ASSERT_EQ(inc->kind, TREE_INCLUDE);
    ASSERT_NE(inc->header->placement, nullptr);
    EXPECT_EQ(inc->header->placement->document, embedded);
    EXPECT_EQ(embedded->usecount, 1);
    // The document has no tree yet: the node keeps the item's extent.
    EXPECT_FLOAT_EQ(inc->extent.xmax, 1.0f);
    zitem* back = sectionitemfromnode(inc);
    EXPECT_EQ(assection(back)->include, 1);
    EXPECT_STREQ(assection(back)->u.filename, "INC.DES");
    EXPECT_FLOAT_EQ(assection(back)->placement.tx, 10.0f);
    ideleteitem_impl(&back);
    unlinktreenode(inc);
    freeleafnode(&inc);
    const bool stillthere = igetdocdata1_impl(&doc, "INC.DES") != nullptr;
    EXPECT_EQ(stillthere, kind != 2) << "kind " << kind;
  }
}

TEST_F(SectionTreeTest, IncludeExtentFollowsTheEmbeddedTree) {
  zdoc_tag* embedded = addembeddoc(&doc, "BOX.DES");
  embedded->rootsection = newnamedtreenode("");
  additemnode(embedded, makeline(100, 0, 0, 2, 0), embedded->rootsection, nullptr);
  additemnode(embedded, makeline(200, 0, 0, 0, 1), embedded->rootsection, nullptr);
  // A quarter turn transforms the root box.
  const ztransform_tag quarter{5.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f};
  zitemtree* inc = newtreenode();
  inc->kind = TREE_INCLUDE;
  makeincludeplacement(inc, "BOX.DES", &quarter, &doc);
  EXPECT_EQ(embedded->usecount, 1);
  EXPECT_FLOAT_EQ(inc->extent.xmin, 4.0f);
  EXPECT_FLOAT_EQ(inc->extent.xmax, 5.0f);
  EXPECT_FLOAT_EQ(inc->extent.ymin, 0.0f);
  EXPECT_FLOAT_EQ(inc->extent.ymax, 2.0f);
  // 45 degrees: the items are measured one by one.
  const float c = std::sqrt(0.5f);
  inc->header->placement->transform = {0.0f, 0.0f, c, -c, c, c};
  includeextent(embedded, inc, inc->header->placement);
  EXPECT_NEAR(inc->extent.xmin, -c, 1e-5f);
  EXPECT_NEAR(inc->extent.xmax, 2 * c, 1e-5f);
  EXPECT_NEAR(inc->extent.ymax, 2 * c, 1e-5f);
  ideletetree_impl(&inc);
  EXPECT_EQ(embedded->usecount, 0);
}

TEST_F(SectionTreeTest, ReadingAnEmbeddedDesignRefreshesTheIncludesAboveIt) {
  zdoc_tag* embedded = addembeddoc(&doc, "BOX.DES");
  embedded->rootsection = newnamedtreenode("");
  additemnode(embedded, makeline(100, 0, 0, 2, 0), embedded->rootsection, nullptr);
  const ztransform_tag shift{5.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  zitemtree* inc = newtreenode();
  inc->kind = TREE_INCLUDE;
  makeincludeplacement(inc, "BOX.DES", &shift, &doc);
  EXPECT_FLOAT_EQ(inc->extent.xmax, 7.0f);
  doc.rootsection = inc;
  // The design is read again, larger: the top document's include follows.
  additemnode(embedded, makeline(200, 0, 0, 9, 0), embedded->rootsection, nullptr);
  refreshembeddedextents(embedded);
  EXPECT_FLOAT_EQ(inc->extent.xmax, 14.0f);
  doc.rootsection = nullptr;
  ideletetree_impl(&inc);
}

TEST_F(SectionTreeTest, PoolsReuseNodes) {
  zitemtree* a = newtreenode();
  const int pooled = pooledtreenodes();
  pooltreenode(&a);
  EXPECT_EQ(pooledtreenodes(), pooled + 1);
  zitemtree* b = newtreenode();
  EXPECT_EQ(pooledtreenodes(), pooled);
  EXPECT_TRUE(isextentempty(&b->extent));
  EXPECT_EQ(b->left, nullptr);
  pooltreenode(&b);
}

}  // namespace

// The one-pass build gives the same content, extent and lookups as item by
// item insertion, with a depth of the logarithm of the count; the sub-section
// among the nodes makes the path to it kind 2 and names the section as its
// parent; afterwards the section is an ordinary tree that takes more items.
TEST_F(SectionTreeTest, BulkBuildIsBalancedAndKeepsInvariants) {
  zitemtree* seq = newnamedtreenode("SEQ");
  std::vector<zitemtree*> nodes;
  for (int n = 1; n <= 1000; ++n) {
    const float x = static_cast<float>(n % 37), y = static_cast<float>(n % 11);
    zitem* item = n == 500 ? makesubsection(n, "SUB") : n % 7 == 0 ? makeconline(n) : makeline(n, x, y, x + 1, y - 2);
    zitem* copy = n == 500 ? makesubsection(n, "SUB") : icopyitem_impl(item);
    zitemtree* added = nullptr;
    additemnode(&doc, copy, seq, &added);
    nodes.push_back(makeitemnode(&doc, &item));
  }
  ASSERT_TRUE(buildsectioncontent(root, nodes.data(), static_cast<int>(nodes.size())));
  Check c;
  ASSERT_NO_FATAL_FAILURE(checknode(root, nullptr, 0, &c));
  EXPECT_EQ(c.leaves, 1000);
  EXPECT_LE(c.depth, 11);
  EXPECT_TRUE(extentsequal(&root->extent, &seq->extent));
  EXPECT_EQ(root->hasconstr, 1);
  EXPECT_EQ(root->kind, TREE_SECTION);
  zitemtree* sub = findnumber(root, 500);
  ASSERT_NE(sub, nullptr);
  ASSERT_NE(sub->header, nullptr);
  EXPECT_EQ(sub->header->parentnode, root);
  for (zitemtree* p = sub->parent; p != root; p = p->parent) EXPECT_EQ(p->kind, TREE_SECTION);
  for (int n = 1; n <= 1000; ++n) ASSERT_NE(findnumber(root, n), nullptr) << n;
  // Flattened, both trees hold the same items in the same order.
  zitem* a = gettreeitems(root, nullptr);
  zitem* b = gettreeitems(seq, nullptr);
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) ASSERT_EQ(getitemnumber(a), getitemnumber(b));
  EXPECT_EQ(a, b);
  // A full section is refused; later items go in one by one.
  EXPECT_FALSE(buildsectioncontent(root, nodes.data(), 1));
  add(makeline(2000, 100.0f, 100.0f, 101.0f, 101.0f));
  Check after;
  ASSERT_NO_FATAL_FAILURE(checknode(root, nullptr, 0, &after));
  EXPECT_EQ(after.leaves, 1001);
  EXPECT_FLOAT_EQ(root->extent.xmax, 101.0f);
  ideletetree_impl(&seq);
}

// Numbers that do not rise (a damaged file) leave everything as it was; one
// node becomes the only child, as insertion would make it.
TEST_F(SectionTreeTest, BulkBuildRefusesUnorderedNumbersAndTakesASingleNode) {
  zitem* items[3] = {makeline(300, 0, 0, 1, 1), makeline(200, 0, 0, 2, 2), makeline(200, 0, 0, 3, 3)};
  zitemtree* nodes[3];
  for (int k = 0; k < 3; ++k) nodes[k] = makeitemnode(&doc, &items[k]);
  EXPECT_FALSE(buildsectioncontent(root, nodes, 2));
  EXPECT_FALSE(buildsectioncontent(root, nodes + 1, 2));
  EXPECT_EQ(root->left, nullptr);
  EXPECT_TRUE(isextentempty(&root->extent));
  ASSERT_TRUE(buildsectioncontent(root, nodes + 1, 1));
  EXPECT_EQ(root->left, nodes[1]);
  EXPECT_EQ(root->right, nullptr);
  EXPECT_EQ(nodes[1]->parent, root);
  EXPECT_FLOAT_EQ(root->extent.xmax, 2.0f);
  freeleafnode(&nodes[0]);
  freeleafnode(&nodes[2]);
}

namespace {

// Leaves below a node; false (with a failure) where a headerless inner node
// does not split its leaves as halving does, the first half taking the odd
// one.
int halvedleaves(const zitemtree* n, bool* halved) {
  if (n->kind == TREE_LEAF) return 1;
  const int left = halvedleaves(n->left, halved);
  const int right = n->right != nullptr ? halvedleaves(n->right, halved) : 0;
  if (n->right != nullptr && left != (left + right + 1) / 2) *halved = false;
  return left + right;
}

}  // namespace

// Every size builds the halving shape, small runs and long ones alike, with
// the numbers in order and every node's number range and parent right.
TEST_F(SectionTreeTest, BulkBuildHalvesEveryRun) {
  for (int count : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 15, 16, 17, 31, 33, 100, 1000, 4097}) {
    zitemtree* top = newnamedtreenode("H");
    std::vector<zitemtree*> nodes;
    for (int n = 1; n <= count; ++n) {
      zitem* item = makeline(n, static_cast<float>(n % 13), 0, 1, static_cast<float>(n % 5));
      nodes.push_back(makeitemnode(&doc, &item));
    }
    ASSERT_TRUE(buildsectioncontent(top, nodes.data(), count)) << count;
    bool halved = true;
    EXPECT_EQ(halvedleaves(top, &halved), count);
    EXPECT_TRUE(halved) << count;
    Check c;
    ASSERT_NO_FATAL_FAILURE(checknode(top, nullptr, 0, &c)) << count;
    EXPECT_EQ(c.leaves, count);
    int n = 0;
    for (zitem* a = gettreeitems(top, nullptr); a != nullptr; a = a->next) ASSERT_EQ(getitemnumber(a), ++n);
    EXPECT_EQ(n, count);
    ideletetree_impl(&top);
  }
}

namespace {

// A plain recursive walk: the leaves' items in tree order, and the count of
// nodes.
void plainleaves(zitemtree* n, std::vector<zitem*>* items, int* nodes) {
  if (n == nullptr) return;
  ++*nodes;
  if (n->kind == TREE_LEAF) {
    if (n->item != nullptr) items->push_back(n->item);
    return;
  }
  plainleaves(n->left, items, nodes);
  plainleaves(n->right, items, nodes);
}

// Trees of many shapes: balanced builds of every small size and some large
// ones, random insertions with sub-sections nested several deep (a section
// node holding a lone leaf, empty sections), and a single leaf.
zitemtree* randomtree(zdoc_tag* doc, std::mt19937* random, int shape) {
  std::uniform_int_distribution<int> pick(0, 99);
  if (shape == 0) {
    zitem* item = makeline(100, 0, 0, 1, 1);
    return makeitemnode(doc, &item);
  }
  zitemtree* top = newnamedtreenode("T");
  if (shape == 1) {
    const int count = 1 + pick(*random) * 41 % 3000;
    std::vector<zitemtree*> nodes;
    for (int n = 1; n <= count; ++n) {
      zitem* item = n % 5 == 0 ? makeconline(n) : makeline(n, static_cast<float>(n % 13), 0, 1, 1);
      nodes.push_back(makeitemnode(doc, &item));
    }
    EXPECT_TRUE(buildsectioncontent(top, nodes.data(), count));
    return top;
  }
  std::vector<zitemtree*> sections{top};
  std::vector<int> numbers(4000);
  for (int k = 0; k < 4000; ++k) numbers[k] = k + 1;
  std::shuffle(numbers.begin(), numbers.end(), *random);
  const int count = 1 + pick(*random) * 20;
  for (int k = 0; k < count; ++k) {
    zitemtree* into = sections[static_cast<size_t>(pick(*random)) % sections.size()];
    const int n = numbers[static_cast<size_t>(k)];
    zitemtree* added = nullptr;
    if (pick(*random) < 4) {
      additemnode(doc, makesubsection(n, "SUB"), into, &added);
      if (added != nullptr) sections.push_back(added);
    } else {
      additemnode(doc, makeline(n, static_cast<float>(k % 17), 1, 2, 3), into, &added);
    }
  }
  return top;
}

// The order in which a plain walk releases a tree: each section's inner
// nodes (parent first, right before left), its content from the right, then
// its own node.
std::vector<zitemtree*> plainreleaseorder(zitemtree* root) {
  std::vector<zitemtree*> out;
  struct task {
    zitemtree* node;
    bool opened;
  };
  std::vector<task> work{{root, false}};
  while (!work.empty()) {
    const task t = work.back();
    work.pop_back();
    if (t.opened || t.node->kind == TREE_LEAF) {
      out.push_back(t.node);
      continue;
    }
    work.push_back({t.node, true});
    std::vector<zitemtree*> content, walk;
    if (t.node->left != nullptr) walk.push_back(t.node->left);
    if (t.node->right != nullptr) walk.push_back(t.node->right);
    while (!walk.empty()) {
      zitemtree* q = walk.back();
      walk.pop_back();
      if (q->kind == TREE_LEAF || q->header != nullptr) {
        content.push_back(q);
        continue;
      }
      if (q->left != nullptr) walk.push_back(q->left);
      if (q->right != nullptr) walk.push_back(q->right);
      out.push_back(q);
    }
    for (size_t k = content.size(); k-- > 0;) work.push_back({content[k], false});
  }
  return out;
}

}  // namespace

// Gathering walks several subtrees side by side and releasing gathers the
// nodes before it lets them go: on trees of every shape the items come in
// the order of a plain recursive walk (appended to a list already begun),
// a released tree gives every node back to the pool and keeps its items,
// and a deleted one frees them (the sanitizers check the records). The
// next build takes the pool's lowest free nodes in rising order, whatever
// order the release gave them back in: the released nodes are among them
// up to the highest one taken.
TEST_F(SectionTreeTest, WalksBySubtreesMatchAPlainWalkOnRandomTrees) {
  std::mt19937 random(20261218);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    zitemtree* tree = randomtree(&doc, &random, round % 3);
    std::vector<zitem*> expect;
    int nodes = 0;
    plainleaves(tree, &expect, &nodes);
    zitem* before = makeline(1, 0, 0, 1, 0);
    zitem* headtail[2] = {before, before};
    flattentree(tree, headtail);
    std::vector<zitem*> got;
    for (zitem* i = before->next; i != nullptr && got.size() < expect.size(); i = i->next) got.push_back(i);
    EXPECT_EQ(headtail[0], before);
    EXPECT_EQ(headtail[1], expect.empty() ? before : expect.back());
    ASSERT_EQ(got, expect);
    ideleteitem_impl(&before);
    zitem* list = gettreeitems(tree, nullptr);
    got.clear();
    for (zitem* i = list; i != nullptr; i = i->next) got.push_back(i);
    ASSERT_EQ(got, expect);
    const int pooled = pooledtreenodes();
    const std::vector<zitemtree*> order = plainreleaseorder(tree);
    ASSERT_EQ(static_cast<int>(order.size()), nodes);
    if (round % 2 == 0) {
      releasetree(&tree);
      EXPECT_EQ(pooledtreenodes(), pooled + nodes);
      idelitemlist_impl(&list);
    } else {
      ideletetree_impl(&tree);
      EXPECT_EQ(pooledtreenodes(), pooled + nodes);
    }
    EXPECT_EQ(tree, nullptr);
    if (nodes < 1000) {
      std::vector<zitemtree*> taken;
      for (int k = 0; k < nodes; ++k) taken.push_back(newtreenode());
      ASSERT_TRUE(std::is_sorted(taken.begin(), taken.end()));
      std::vector<zitemtree*> released = order;
      std::sort(released.begin(), released.end());
      for (zitemtree* n : released) {
        if (n > taken.back()) break;
        ASSERT_TRUE(std::binary_search(taken.begin(), taken.end(), n)) << n;
      }
      for (zitemtree*& n : taken) pooltreenode(&n);
    }
  }
}

namespace {
// The section a node lies in: the first node with a section record above it.
const zitemtree* owningsection(const zitemtree* n) {
  for (n = n->parent; n != nullptr && n->header == nullptr;) n = n->parent;
  return n;
}
}  // namespace

TEST_F(SectionTreeTest, LeavesAddedAfterAFirstSubSectionStayInTheirSection) {
  zitemtree* sub = add(makesubsection(200, "SUB"));
  zitemtree* inner = nullptr;
  additemnode(&doc, makeline(100, 5, 5, 6, 6), sub, &inner);
  additemnode(&doc, makeline(300, 5, 6, 6, 7), sub, nullptr);
  // Numbers of the sub-section's own items, and an unnumbered item, too.
  const int numbers[] = {300, 400, 100, 250, 150, 0};
  std::vector<zitemtree*> leaves;
  for (const int n : numbers) leaves.push_back(add(makeline(n, 0, 0, 1, static_cast<float>(n))));
  for (size_t i = 0; i < leaves.size(); ++i) {
    ASSERT_NE(leaves[i], nullptr);
    EXPECT_EQ(owningsection(leaves[i]), root) << numbers[i];
  }
  zitemtree* moved = findnumber(root, 200);
  ASSERT_NE(moved, nullptr);
  ASSERT_NE(moved->header, nullptr);
  EXPECT_EQ(owningsection(inner), moved);
  Check c;
  ASSERT_NO_FATAL_FAILURE(checknode(root, nullptr, 0, &c));
  EXPECT_EQ(c.leaves, 7);
}

namespace {

// A design held by a static object is freed after the thread's own objects
// are gone, as a program's documents are at exit.
struct HeldDesign {
  zdoc_tag doc{};
  zitemtree* root = nullptr;
  HeldDesign() {
    initdoc(&doc);
    setcurdoc(&doc);
    setcurview(nullptr);
    root = newnamedtreenode("L1");
    for (int k = 1; k <= 400; ++k) {
      zitemtree* n = nullptr;
      additemnode(&doc, makeline(k, static_cast<float>(k), 0.0f, static_cast<float>(k) + 0.5f, 1.0f), root, &n);
    }
  }
  ~HeldDesign() {
    setcurdoc(&doc);
    ideletetree_impl(&root);
    freedoc(&doc);
  }
};

TEST(SectionTreeAtExit, ADesignFreedByAStaticObjectAtExitEndsCleanly) {
  EXPECT_EXIT(
      {
        static HeldDesign held;
        // A design freed first: the thread's scratch of the walk is made.
        { HeldDesign first; }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
