/*
 * Asks which generic type stands behind a rule code and rewrites lists of items accordingly, then
 * tests the list helpers that remove, copy and mark items by type. Two special rules, codes 41 and
 * 42, are set up as variables for the query tests. The helper test needs no design and works on
 * one list that shrinks step by step, so its later counts depend on the earlier deletions.
 */
#include "core/style/ruleitems.h"
#include "core/style/rulequeries.h"
#include "stylefixture.h"

namespace {

class RuleQueries : public StyleTest {
 protected:
  void SetUp() override {
    StyleTest::SetUp();
    // GENTP 4 does not stay 4 in the rule table: items of code 41 come out as generic type 15
    // further down.
    entry(1, {{"TCODE", 41}, {"GENTP", 4}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}}, "Partial crease");
    entry(2, {{"TCODE", 42}, {"GENTP", 2}, {"CUT", 1}, {"GAP", 1}, {"LAND", 0}}, "Crease perf");
  }
};

TEST_F(RuleQueries, GenericTypesAndCreases) {
  zitem* arc = rule(0, 0, 10, 0, 5);
  zitem* special = rule(0, 0, 10, 0, 42);
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  ashdr(text)->typecode = 42;
  EXPECT_EQ(igetgenerictype_impl(&doc, arc), 5);
  EXPECT_EQ(igetgenerictype_impl(&doc, special), 2);
  // A text has no generic type, even when it carries the code of a special rule.
  EXPECT_EQ(igetgenerictype_impl(&doc, text), 0);
  EXPECT_EQ(generictypeofcode(&doc, 60), 0);  // special without a record
  EXPECT_TRUE(iisCreaseType_impl(&doc, 41));
  EXPECT_FALSE(iisCreaseType_impl(&doc, 1));
  for (zitem* i : {arc, special, text}) ideleteitem_impl(&i);
}

TEST_F(RuleQueries, SpecialCodesTakeTheirGenericTypes) {
  zitem* list = rule(0, 0, 1, 0, 3);
  list->next = rule(1, 0, 2, 0, 42);
  // Only the first item decides whether anything happens, so the 42 behind a plain 3 is left
  // alone.
  setspecialrulebasetype(&doc, list);  // the first item is not special
  EXPECT_EQ(ashdr(list->next)->typecode, 42);
  std::swap(ashdr(list)->typecode, ashdr(list->next)->typecode);
  setspecialrulebasetype(&doc, list);  // every item takes the first's generic type
  EXPECT_EQ(ashdr(list)->typecode, 2);
  EXPECT_EQ(ashdr(list->next)->typecode, 2);
  ashdr(list)->typecode = 41;
  ashdr(list->next)->typecode = 60;
  // Unlike the call above, this one resolves each item by its own code.
  setitemsgenerictype(&doc, list);
  EXPECT_EQ(ashdr(list)->typecode, 15);
  EXPECT_EQ(ashdr(list->next)->typecode, 1);  // no record
  EXPECT_EQ(itembefore(list, list->next), list);
  EXPECT_EQ(itembefore(list, list), nullptr);
  idelitemlist_impl(&list);
}

TEST(RuleItems, CleaningAndMarking) {
  zitem* list = nullptr;
  zitem* tail = nullptr;
  // At 0.001 long this is the only item short enough for deletetinyitems.
  appenditemtail(newlinexy(0, 0, 0.001f, 0), &list, &tail);
  zitem* typed = newlinexy(0, 0, 5, 0);
  ashdr(typed)->typecode = 5;
  appenditemtail(typed, &list, &tail);
  zitem* unpointed = newlinexy(0, 0, 5, 0);
  ashdr(unpointed)->typecode = 5;
  asline(unpointed)->pointage = 0;
  asline(typed)->pointage = 2;
  appenditemtail(unpointed, &list, &tail);
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  ashdr(text)->typecode = 45;
  appenditemtail(text, &list, &tail);
  int removed = 0;
  deletetinyitems(&list, &removed);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(countlist(list), 3);
  // The item with pointage 0 goes although it has a type. The text, last in the list, is what the
  // call returns.
  EXPECT_EQ(deleteuntypeditems(true, &list), text);
  EXPECT_EQ(countlist(list), 2);
  EXPECT_EQ(list, typed);
  zitem* copies = copyitemsoftype(5, list);
  EXPECT_EQ(countlist(copies), 1);
  // The copies are a list of their own and have to be freed apart from the source.
  idelitemlist_impl(&copies);
  EXPECT_EQ(copyitemsoftype(9, list), nullptr);
  markitemcode(7, text);
  // The mark is added to a thousands part that depends on the old code: 45 gives 6000, 5 gives
  // 1000, and 79 would give 40000.
  EXPECT_EQ(ashdr(text)->typecode, 6007);
  markitemcode(7, typed);
  EXPECT_EQ(ashdr(typed)->typecode, 1007);
  ashdr(text)->typecode = 79;
  markitemcode(400, text);
  EXPECT_EQ(ashdr(text)->typecode, 79);  // 40400 does not fit
  setitemsrule(list, 3, 8);
  EXPECT_EQ(asline(list)->pointage, 3);
  EXPECT_EQ(ashdr(list->next)->typecode, 8);
  idelitemlist_impl(&list);
}

}  // namespace
