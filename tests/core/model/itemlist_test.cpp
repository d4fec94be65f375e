// Item lists and item groups (run under ASan for the ownership rules).
#include "core/model/itemlist.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/lang/message.h"
#include "core/model/extent.h"
#include "designfixture.h"

namespace {

// Makes a straight line on the x axis, so its length is x1 - x0 and its radius field -1. The
// caller owns the item until it is put in a list.
zitem* line(float x0, float x1, uint16_t num = 0, int16_t code = 1) {
  zitem* i = nullptr;
  allocitem(&i, ITEM_LINE);
  zlineitem* l = asline(i);
  l->itemnum = num;
  l->typecode = code;
  l->geom = {x1 - x0, -1.0f, x0, 0, x1, 0, 0, 0, 0};
  return i;
}

// Opens a section in a flat item list. Nesting is expressed by order alone: the items up to the
// matching end marker belong to the section.
zitem* secref(uint16_t num = 0) {
  zitem* i = newsectionitem();
  assection(i)->itemnum = num;
  return i;
}

zitem* secend() {
  zitem* i = nullptr;
  allocitem(&i, ITEM_SECEND);
  return i;
}

// Links the items in the order written and gives the list to the caller. The tail is kept between
// calls, and an empty list of items gives null.
zitem* build(std::initializer_list<zitem*> items) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zitem* i : items) appenditemtail(i, &head, &tail);
  return head;
}

// Type and item number of each item, "L10" for a line numbered 10, "S" for
// a section reference, "E" for an end marker.
std::string describe(const zitem* list) {
  std::string s;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (!s.empty()) s += ' ';
    switch (i->type) {
      case ITEM_LINE: s += 'L' + std::to_string(getitemnumber(i)); break;
      case ITEM_SECTION: s += 'S'; break;
      case ITEM_SECEND: s += 'E'; break;
      default: s += '?'; break;
    }
  }
  return s;
}

TEST(ItemList, AppendPushAndDelete) {
  zitem* list = nullptr;
  EXPECT_EQ(appenditem(&list, line(0, 1, 1)), nullptr);  // first item: no previous last
  zitem* first = list;
  EXPECT_EQ(appenditem(&list, line(1, 2, 2)), first);
  pushitem(&list, line(5, 6, 3));
  // Pushing null changes nothing, as the count of 3 below confirms.
  pushitem(&list, nullptr);
  EXPECT_EQ(describe(list), "L3 L1 L2");
  EXPECT_EQ(countlist(list), 3);
  zitem* last = nullptr;
  // EXPECT_EQ takes last by reference, so the comparison sees the pointer that lastitem has just
  // stored.
  EXPECT_EQ(lastitem(list, &last), last);
  EXPECT_EQ(getitemnumber(last), 2);

  zitem* more = build({line(0, 1, 7), line(0, 1, 8)});
  // The items move into the list and are not copied, so more must not be freed on its own
  // afterwards.
  iappitemlist_impl(more, &list);
  EXPECT_EQ(describe(list), "L3 L1 L2 L7 L8");
  // Removes L8 from the end and then L3 from the front, which leaves L1 L2 L7 and makes L2 the
  // second item.
  dellastitem(&list);
  EXPECT_EQ(delfirstitem(&list), 1);
  zitem* second = list->next;
  // Given a separate pointer to the item, the call unlinks and deletes it and sets that pointer to
  // null.
  delitemfromlist(&list, &second);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(describe(list), "L1 L7");
  // Given the list's own links, the item they hold goes and the list closes up.
  iappitemlist_impl(build({line(0, 1, 9), line(0, 1, 10)}), &list);
  // The list is L1 L7 L9 L10 here and the link passed holds L7. The same link must hold L9
  // afterwards instead of being left null.
  delitemfromlist(&list, &list->next);
  EXPECT_EQ(describe(list), "L1 L9 L10");
  delitemfromlist(&list, &list);
  EXPECT_EQ(describe(list), "L9 L10");
  iappitemlist_impl(build({line(0, 1, 1), line(0, 1, 7)}), &list);
  delitemfromlist(&list, &list);
  delitemfromlist(&list, &list);
  EXPECT_EQ(describe(list), "L1 L7");
  zitem* keep = list;
  // Detaches the item without deleting it, so the test has to delete keep itself.
  unlinkitem(keep, &list);
  EXPECT_EQ(keep->next, nullptr);
  EXPECT_EQ(describe(list), "L7");
  ideleteitem_impl(&keep);
  idelitemlist_impl(&list);
  EXPECT_EQ(list, nullptr);
  // An empty list is allowed: there is nothing to delete, and delfirstitem reports that with 0.
  EXPECT_EQ(delfirstitem(&list), 0);
  dellastitem(&list);

  zitem* empty = nullptr;
  zitem* added = build({line(0, 1, 4)});
  iappitemlist_impl(added, &empty);
  EXPECT_EQ(empty, added);
  idelitemlist_impl(&empty);
}

TEST(ItemList, CopyIsIndependent) {
  zitem* list = build({line(0, 1, 1), secref(2), line(1, 2, 3), secend()});
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(list, &tail);
  EXPECT_EQ(describe(copy), "L1 S L3 E");
  EXPECT_EQ(tail->type, ITEM_SECEND);
  EXPECT_NE(copy, list);
  // The copy has its own geometry, so the source keeps its start of 0. Deleting both lists
  // afterwards would free an item twice if they shared one.
  asline(copy)->geom.startx = 99;
  EXPECT_EQ(asline(list)->geom.startx, 0.0f);
  idelitemlist_impl(&list);
  idelitemlist_impl(&copy);
  // tail still points into the copy just deleted; copying an empty list must reset it to null.
  EXPECT_EQ(icopyitemlist_impl(nullptr, &tail), nullptr);
  EXPECT_EQ(tail, nullptr);
}

TEST(ItemList, RuleTypesAndSectionMembers) {
  zitem* list = build({line(0, 1, 1, 5), line(0, 1, 2, 7), line(0, 1, 3, 5)});
  // Matching items are moved to a list of their own in their old order, and the rest closes up.
  // Both lists then have to be freed.
  zitem* fives = extractitemsbyrule(5, &list);
  EXPECT_EQ(describe(fives), "L1 L3");
  EXPECT_EQ(describe(list), "L2");
  EXPECT_EQ(extractitemsbyrule(9, &list), nullptr);
  delitemsoftype(5, &fives);  // every item matches
  EXPECT_EQ(fives, nullptr);
  idelitemlist_impl(&list);

  // Direct members after a reference item: a, sub-section (counted once), b.
  zitem* sec = build({secref(), line(0, 1, 1), secref(2), line(0, 1, 3), secend(), line(0, 1, 4),
                      secend(), line(0, 1, 9)});
  // Counting starts after the opening reference and stops at its end marker. L1, the inner section
  // and L4 make 3; L3 belongs to the inner section and L9 comes after the end.
  EXPECT_EQ(countsectionmembers(sec->next), 3);
  idelitemlist_impl(&sec);

  zitem* wrapped = build({line(0, 1, 1)});
  // The list pointer is changed to the new section reference, so wrapped still names the head.
  wrapinsection(&wrapped);
  EXPECT_EQ(describe(wrapped), "S L1 E");
  EXPECT_EQ(assection(wrapped)->typecode, 1000);
  // The name is compared over its full ten characters, blanks included, because it is not
  // terminated.
  EXPECT_EQ(std::string(assection(wrapped)->name, 10), "G         ");
  idelitemlist_impl(&wrapped);
}

TEST(ItemList, ReverseNestedRenumbers) {
  struct Case {
    bool renumber;
    const char* want;
  };
  // With renumbering the numbers stay in their places and the items move beneath them; without it
  // each line takes its own number along. The section markers stay at the ends in both cases.
  for (const Case& c : {Case{true, "S L10 L20 L30 E"}, Case{false, "S L30 L20 L10 E"}}) {
    zitem* in = build({secref(5), line(0, 1, 10), line(1, 2, 20), line(2, 3, 30), secend()});
    zitem* out = nullptr;
    // false as the first argument leaves the input in place, so both lists are freed below.
    reversenestedlist(false, &in, c.renumber, &out);
    EXPECT_EQ(describe(out), c.want);
    EXPECT_EQ(describe(in), "S L10 L20 L30 E");  // copied, input intact
    // c comes first and runs backwards.
    EXPECT_EQ(asline(out->next)->geom.startx, 3.0f);
    // The line from 2 to 3 has its ends exchanged as well, so the path as a whole runs backwards.
    EXPECT_EQ(asline(out->next)->geom.endx, 2.0f);
    idelitemlist_impl(&in);
    idelitemlist_impl(&out);
  }
}

TEST(ItemList, ReverseNestedKeepsNesting) {
  // a, [b, [c], d], e with the inner sections renumbered always.
  zitem* in = build({line(0, 1, 1), secref(2), line(0, 1, 10), secref(20), line(0, 1, 5), secend(),
                     line(0, 1, 30), secend(), line(0, 1, 3)});
  zitem* out = nullptr;
  reversenestedlist(false, &in, true, &out);
  // Inside the section the numbers ascend again as 10, 20, 30, the inner section holding 20. L3
  // and L1 at the top level keep their own numbers even so.
  EXPECT_EQ(describe(out), "L3 S L10 S L5 E L30 E L1");
  idelitemlist_impl(&out);
  // true as the first argument uses up the input: its pointer becomes null and out holds the
  // single remaining list.
  reversenestedlist(true, &in, false, &out);
  EXPECT_EQ(in, nullptr);
  EXPECT_EQ(describe(out), "L3 S L30 S L5 E L10 E L1");
  idelitemlist_impl(&out);

  reversenestedlist(true, &in, true, &out);
  EXPECT_EQ(out, nullptr);  // empty in, empty out, no markers

  zitem* emptysec = build({secref(), secend()});
  reversenestedlist(true, &emptysec, false, &out);
  EXPECT_EQ(describe(out), "S E");
  idelitemlist_impl(&out);
}

TEST(ItemGroup, RecyclingAndOwnership) {
  zitemgroup* g = allocitemgroup();
  g->items = build({line(0, 1, 1)});
  g->uservals[0] = 5;
  g->extent = {1, 2, 3, 4};
  g->edgeClass = 7;
  zitemgroup* keep = g;
  // Saved before the release, because the record's pointer to its items is gone afterwards while
  // the items live on.
  zitem* items = g->items;
  freeitemgroup(&g);  // the record only: its items are the caller's
  EXPECT_EQ(g, nullptr);
  // No other group is allocated or released in between, so the record given back last is the one
  // expected here.
  zitemgroup* again = allocitemgroup();
  EXPECT_EQ(again, keep);  // taken back from the free list
  EXPECT_EQ(again->items, nullptr);
  EXPECT_EQ(again->next, nullptr);
  // Nothing of its last use is left: a region kind or extent carried over
  // would mislead the code that takes the record.
  EXPECT_EQ(again->uservals[0], 0);
  EXPECT_EQ(again->extent.xmax, 0.0f);
  EXPECT_EQ(again->edgeClass, 0);
  idelitemlist_impl(&items);
  freeitemgroup(&again);
}

TEST(ItemGroup, ListsOfGroups) {
  zitemgroup* list = nullptr;
  // The value 5 occurs twice so that the choice between equal sizes can be checked.
  float sizes[] = {2, 5, 5, 1};
  for (float s : sizes) {
    zitemgroup* g = allocitemgroup();
    g->items = build({line(0, s, static_cast<uint16_t>(s))});
    // The extents have no height, so every area would be 0; the largest group can only be told by
    // its length or width.
    g->extent = {0, s, 0, 0};
    appenditemgroup(g, &list);
  }
  // A null group is ignored, and the count stays at 4.
  appenditemgroup(nullptr, &list);
  EXPECT_EQ(countitemgroups(list), 4);
  // The items of the groups are copied into one flat list, which is freed apart from the groups.
  zitem* copies = copyitemgroups(list);
  EXPECT_EQ(describe(copies), "L2 L5 L5 L1");
  idelitemlist_impl(&copies);

  zitemgroup* second = list->next;
  zitemgroup* third = second->next;
  keeplargestitemgroup(&list);  // equal sizes: the earlier stays
  EXPECT_EQ(list, second);
  EXPECT_EQ(countitemgroups(list), 1);
  (void)third;

  zitemgroup* empty = allocitemgroup();
  appenditemgroup(empty, &list);
  zitemgroup* other = allocitemgroup();
  other->items = build({line(0, 1, 9)});
  appenditemgroup(other, &list);
  // The group without items goes from the middle, leaving the 5 wide group and other.
  dropemptyitemgroups(&list);
  EXPECT_EQ(countitemgroups(list), 2);
  EXPECT_EQ(unlinkitemgroup(second, &list), other);  // returns the group that followed
  EXPECT_EQ(list, other);
  EXPECT_EQ(second->next, nullptr);
  // Unlinking cleared second->next, so this call ends after one group and does not reach other,
  // which is still in list.
  freeitemgroups(second);
  freeitemgroups(list);
}

TEST(ItemGroup, MergeJoinsInOrder) {
  zitemgroup* list = nullptr;
  for (float x : {0.0f, 1.0f}) {
    zitemgroup* g = allocitemgroup();
    g->items = build({line(x, x + 1, static_cast<uint16_t>(x + 1))});
    appenditemgroup(g, &list);
  }
  // The two lines meet at x = 1. Their items become one list owned by the caller, and the group
  // list is left null.
  zitem* all = mergeitemgroups(&list);
  clearmsg();  // the gap closing of the chain code may not be there yet
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(describe(all), "L1 L2");
  idelitemlist_impl(&all);
}

using SectionRuleListTest = DesignTest;

TEST_F(SectionRuleListTest, CopiesOfOneRuleTypeInSearchOrder) {
  zitemtree* a = addsection(doc.rootsection, "A", 100);
  // This line() takes the item number, both end points and the type code, unlike the helper with
  // two x values used above.
  additemnode(&doc, line(100, 0, 0, 1, 0, 5), a, nullptr);
  additemnode(&doc, line(200, 0, 0, 1, 0, 1), a, nullptr);
  additemnode(&doc, line(300, 0, 0, 1, 0, 5), a, nullptr);
  addsection(a, "B", 400);
  additemnode(&doc, line(100, 0, 0, 1, 0, 5), sec("A:B"), nullptr);
  zitem* list = sectionrulelist(&doc, "A", 5);
  EXPECT_TRUE(msgok());
  std::vector<int> got;
  for (zitem* i = list; i != nullptr; i = i->next) got.push_back(getitemnumber(i));
  // Item 200 has type 1 and is left out. The second 100 comes from the nested section B and
  // follows A's own items, so the order is that of the search and not of the numbers.
  EXPECT_EQ(got, (std::vector<int>{100, 300, 100}));
  idelitemlist_impl(&list);
  // An unknown section name gives an empty result without raising a message.
  EXPECT_EQ(sectionrulelist(&doc, "NOPE", 5), nullptr);
  EXPECT_TRUE(msgok());

  // Curves come expanded into lines and arcs of their rule type.
  zitem* curve = nullptr;
  allocitem(&curve, ITEM_BEZIER);
  ashdr(curve)->itemnum = 500;
  ashdr(curve)->typecode = 7;
  asbezier(curve)->p[3] = {4, 0};
  additemnode(&doc, curve, sec("A"), nullptr);
  list = sectionrulelist(&doc, "A", 7);
  EXPECT_TRUE(msgok());
  ASSERT_NE(list, nullptr);
  for (zitem* i = list; i != nullptr; i = i->next) {
    EXPECT_EQ(i->type, ITEM_LINE);
    EXPECT_EQ(ashdr(i)->typecode, 7);
  }
  idelitemlist_impl(&list);
}

}  // namespace
