#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "tests/core/model/designfixture.h"

namespace {

class SelItemsTest : public DesignTest {
 protected:
  // Three references to items 1, 2 and 3 of the root.
  zselitemref* three() {
    const zenviron e = env("");
    zselitemref* list = nullptr;
    for (int n = 1; n <= 3; ++n) appendselitemref(makeselitemref(&e, n), &list);
    return list;
  }
  static std::vector<int> firsts(const zselitemref* list) {
    std::vector<int> out;
    for (; list != nullptr; list = list->next) out.push_back(list->ranges->from);
    return out;
  }
};

TEST_F(SelItemsTest, CopiesFromTheSkippedReferenceOn) {
  zselitemref* list = three();
  struct Case {
    int count;
    int skip;
    std::vector<int> copied;
  };
  const Case cases[] = {{0, 2, {3}}, {0, 3, {}}, {0, 0, {1, 2, 3}}, {2, 0, {1, 2}}, {-1, 1, {2, 3}}, {1, 1, {2}}};
  for (const Case& c : cases) {
    zselitemref* out = nullptr;
    EXPECT_EQ(icopyselitemlst_impl(&out, list, c.count, c.skip), static_cast<int>(c.copied.size()));
    EXPECT_EQ(firsts(out), c.copied) << c.count << " " << c.skip;
    // A deep copy: its ranges are its own.
    if (out != nullptr) {
      EXPECT_NE(out->ranges, list->ranges);
    }
    idelselitemlst_impl(&out);
  }
  idelselitemlst_impl(&list);
}

TEST_F(SelItemsTest, ReleasedListsGoBackToTheirPools) {
  const zenviron e = env("");
  const int refs = pooledselitemrefs();
  const int ranges = pooledrangenodes();
  zselitemref* ref = makeselitemref(&e, 100);
  EXPECT_EQ(ref->ranges->from, 100);
  EXPECT_EQ(ref->ranges->to, 100);
  EXPECT_EQ(idelselitemlst_impl(&ref), &ref);
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(pooledselitemrefs(), refs > 0 ? refs : 1);
  EXPECT_EQ(pooledrangenodes(), ranges > 0 ? ranges : 1);
  // Taken again from the pool, not made anew.
  zselitemref* again = makeselitemrefrange(&e, 1, 5);
  EXPECT_EQ(pooledselitemrefs(), (refs > 0 ? refs : 1) - 1);
  idelselitemlst_impl(&again);
}

TEST_F(SelItemsTest, ManufacturingLayersAsTheyExist) {
  addsection(doc.rootsection, "L1", 100);
  addsection(doc.rootsection, "DIE", 200);
  addsection(doc.rootsection, "L1O1", 300);
  addsection(doc.rootsection, "L1O3", 400);
  auto s = std::make_unique<zsearch>();
  auto numbers = [&] {
    std::vector<int> out;
    for (int i = 0; i < s->refcount; ++i) out.push_back(s->reffrom[i]);
    return out;
  };
  collectmfglayers(&doc, 0, s.get());
  EXPECT_EQ(numbers(), (std::vector<int>{200, 300}));
  collectmfglayers(&doc, -2, s.get());
  EXPECT_EQ(numbers(), (std::vector<int>{100, 200, 300}));
  collectdiestriplayers(&doc, s.get());
  EXPECT_EQ(numbers(), (std::vector<int>{100, 200}));
  // RULEPATH counts only when it holds items.
  addsection(doc.rootsection, "RULEPATH", 500);
  collectrulepathlayers(&doc, s.get());
  EXPECT_EQ(numbers(), (std::vector<int>{100, 200}));
  addline(sec(":RULEPATH"), 100, 0, 0, 1, 1);
  collectrulepathlayers(&doc, s.get());
  EXPECT_EQ(numbers(), (std::vector<int>{500}));
  EXPECT_EQ(layeritemnumber(&doc, "NOSUCH"), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(SelItemsTest, ZeroLengthRulesCountedAndDeletedOnlyWithTheFlag) {
  addline(doc.rootsection, 100, 0, 0, 0.001f, 0);
  addline(doc.rootsection, 200, 0, 0, 5, 0);
  addsection(doc.rootsection, "A", 300);
  addline(sec(":A"), 100, 1, 1, 1, 1);
  EXPECT_EQ(iDeleteZeroLength_impl(&doc, 0), 2);
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{100, 200, 300}));
  EXPECT_EQ(numbers(sec(":A")), (std::vector<int>{100}));
  EXPECT_EQ(iDeleteZeroLength_impl(&doc, 1), 2);
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{200, 300}));
  EXPECT_TRUE(numbers(sec(":A")).empty());
  EXPECT_EQ(iDeleteZeroLength_impl(&doc, 1), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(SelItemsTest, BoxListsMergeOnlyStrictOverlaps) {
  auto list = [](std::initializer_list<zsize_tag> boxes) {
    zboxnode* head = nullptr;
    zboxnode** tail = &head;
    for (const zsize_tag& b : boxes) {
      zboxnode* n = allocboxnode();
      n->box = b;
      *tail = n;
      tail = &n->next;
    }
    return head;
  };
  auto count = [](const zboxnode* l) {
    int n = 0;
    for (; l != nullptr; l = l->next) ++n;
    return n;
  };
  bool merged = true;
  zboxnode* touching = list({{0, 1, 0, 1}, {1, 2, 0, 1}});
  mergeboxlist(&touching, &merged);
  EXPECT_FALSE(merged);
  EXPECT_EQ(count(touching), 2);
  freeboxlist(&touching);

  zboxnode* overlapping = list({{0, 1, 0, 1}, {5, 6, 5, 6}, {0.5f, 2, 0.5f, 2}});
  mergeboxlist(&overlapping, &merged);
  EXPECT_TRUE(merged);
  ASSERT_EQ(count(overlapping), 2);
  EXPECT_EQ(overlapping->box.xmax, 2.0f);
  freeboxlist(&overlapping);

  zboxnode* many = nullptr;
  for (int i = 0; i < 11; ++i) {
    zboxnode* n = allocboxnode();
    n->box = {float(3 * i), float(3 * i + 1), 0, 1};
    n->next = many;
    many = n;
  }
  mergeboxlist(&many, &merged);
  EXPECT_FALSE(merged);
  ASSERT_EQ(count(many), 1);
  EXPECT_EQ(many->box.xmin, 0.0f);
  EXPECT_EQ(many->box.xmax, 31.0f);
  freeboxlist(&many);
}

// A range is deleted through its end: the last item of a range used to stay.
TEST_F(SelItemsTest, SelectedRangesAreDeletedThroughTheirEnd) {
  for (int n : {100, 200, 300, 400}) addline(doc.rootsection, n, float(n), 0, float(n) + 1, 0);
  const zenviron e = env("");
  zselection sel{6, makeselitemrefrange(&e, 100, 300)};
  EXPECT_EQ(deleteselectedranges(&doc, &sel, false), 3);
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{400}));
  // A pass over what is gone deletes nothing, which ends the repeated search.
  EXPECT_EQ(deleteselectedranges(&doc, &sel, false), 0);
  idelselitemlst_impl(&sel.refs);
}

TEST_F(SelItemsTest, ReferencesDeleteTheirItemsWithBeforeImages) {
  addsection(doc.rootsection, "A", 100);
  for (int n : {1, 2, 3}) addline(sec(":A"), n, float(n), 0, float(n) + 1, 0);
  addline(doc.rootsection, 200, 0, 0, 1, 1);
  const zenviron a = env(":A");
  const zenviron root = env("");
  zselitemref* list = makeselitemrefrange(&a, 2, 3);
  appendselitemref(makeselitemref(&root, 200), &list);
  clearcmdstate();
  beginundostep(&doc);
  openundostep(&doc);
  deleteitemsbyrefs(&doc, list);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(numbers(sec(":A")), (std::vector<int>{1}));
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{100}));
  int snaps = 0;
  for (const zundosnap* s = doc.undo.undolist->commands->before; s != nullptr; s = s->next) ++snaps;
  EXPECT_EQ(snaps, 2);
  endundostep(&doc);
  idelselitemlst_impl(&list);
}

}  // namespace

namespace {

// Group sections recode what they hold for output; a stroked group keeps its
// code for the groups inside it, and the code stays after the group ends.
TEST_F(SelItemsTest, OutputListRecodesByGroupSections) {
  addline(doc.rootsection, 50, 0, 0, 1, 0);
  asline(sec("")->left->item)->typecode = 3;
  addsection(doc.rootsection, "G", 100, 1005, 12);
  addline(sec(":G"), 100, 0, 0, 1, 1);
  // A text of a special code keeps its code in the thousands.
  zitem* t = nullptr;
  allocitem(&t, ITEM_TEXT);
  ashdr(t)->itemnum = 200;
  ashdr(t)->typecode = 45;
  astext(t)->cell = ztextcell{2.5f, 0, 0, 1, 1, 0, 0};
  astext(t)->widthscale = 1.0f;
  additemnode(&doc, t, sec(":G"), nullptr);
  addsection(sec(":G"), "H", 300, 1007);
  additemnode(&doc, line(100, 0, 0, 2, 2, 4), sec(":G:H"), nullptr);
  additemnode(&doc, line(200, 0, 0, 3, 3, 2), doc.rootsection, nullptr);
  addsection(doc.rootsection, "K", 300, 798);
  addline(sec(":K"), 100, 0, 0, 4, 4);
  additemnode(&doc, line(400, 0, 0, 5, 5, 99), doc.rootsection, nullptr);

  zitem* list = nullptr;
  const zenviron e = env("");
  collectplotitems(&e, &list);
  ASSERT_TRUE(msgok());
  std::vector<int> codes;
  for (const zitem* i = list; i != nullptr; i = i->next) codes.push_back(ashdr(const_cast<zitem*>(i))->typecode);
  EXPECT_EQ(codes, (std::vector<int>{3, 1005, 6005, 1005, 1005}));
  idelitemlist_impl(&list);
}

TEST_F(SelItemsTest, ItemsBlockFromSectionNames) {
  addsection(doc.rootsection, "S", 100);
  addsection(doc.rootsection, "T", 200);
  zseldata filter;
  iinitseldata_impl(&filter);
  const char* const names[] = {"S", "MISSING", "", "T"};
  setitemsfromsectionnames(&doc, 4, names, &filter);
  EXPECT_TRUE(msgok());
  const zselblock* block = findselblock(&filter, SELK_ITEMS);
  ASSERT_NE(block, nullptr);
  std::vector<std::pair<int, int>> ranges;
  for (const zselblock* r = block; r != nullptr; r = r->nextrange) ranges.emplace_back(r->u.i.rangefrom, r->u.i.rangeto);
  EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{10, 20}, {100, 100}, {200, 200}}));
  // Again: the block is emptied of its other ranges first.
  setitemsfromsectionnames(&doc, 1, names, &filter);
  ranges.clear();
  for (const zselblock* r = findselblock(&filter, SELK_ITEMS); r != nullptr; r = r->nextrange)
    ranges.emplace_back(r->u.i.rangefrom, r->u.i.rangeto);
  EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{10, 20}, {100, 100}}));
  idelseldata_impl(&filter);
}

}  // namespace
