/*
 * Section paths, reference texts, free names and walks over sections are checked against a small
 * tree in a test document. Lookups begin at a given place, climb with "^", start over at the top
 * with a leading ":" and report a six-character code, blank on success. Some calls keep that code
 * to themselves while others put it in the work record, so many cases check the returned value and
 * the message state together. Reference texts such as "(A,1.50)" tie a path to an item number, and
 * a running search can be both their source and their target.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "designfixture.h"

namespace {

class SectionPathTest : public DesignTest {
 protected:
  // The code a lookup from the node leaves, and the node it finds.
  std::string lookup(zitemtree* from, const char* text, zitemtree** found = nullptr) {
    // The start is built from a node of the test document itself, so this helper does not suit
    // nodes inside an included one.
    zenviron start;
    initenviron(&doc, from, &start);
    zenviron result;
    char code[6];
    lookupsection(static_cast<int>(std::strlen(text)), text, &start, &result, code);
    // The result is read only after a blank code; on failure its node is not looked at.
    if (found != nullptr) *found = code[0] == ' ' ? result.node : nullptr;
    // The code fills its six characters without an end mark, so the length has to be given.
    return std::string(code, 6);
  }
};

TEST_F(SectionPathTest, PathTextsResolveOrFailWithTheirCodes) {
  addsection(doc.rootsection, "L1", 100);
  addsection(doc.rootsection, "A", 200);
  addsection(sec("L1"), "X", 100);
  zitemtree* l1 = sec("L1");
  zitemtree* x = sec("L1:X");
  ASSERT_NE(x, nullptr);
  struct Case {
    zitemtree* from;
    const char* text;
    const char* code;
    // Eleven characters are still reported as a bad name, twelve as too long. A trailing colon is
    // a bad name too, while a well-formed name that is not there, or a climb above the root, gives
    // USNNOT.
    zitemtree* expect;
  } cases[] = {
      {doc.rootsection, "L1", "      ", l1},
      {doc.rootsection, "L1:", "UISNAM", nullptr},
      {doc.rootsection, "L-1", "UISNAM", nullptr},
      {doc.rootsection, "ABCDEFGHIJK", "UISNAM", nullptr},
      {doc.rootsection, "ABCDEFGHIJKL", "USNLNG", nullptr},
      {doc.rootsection, "a1", "USNNOT", nullptr},
      {doc.rootsection, "B", "USNNOT", nullptr},
      {l1, "^", "      ", doc.rootsection},
      {doc.rootsection, "^", "USNNOT", nullptr},
      {x, "^^:A", "      ", sec("A")},
      {x, ":L1:X", "      ", x},
      {x, "", "      ", x},
  };
  for (const Case& c : cases) {
    zitemtree* found = nullptr;
    EXPECT_EQ(lookup(c.from, c.text, &found), c.code) << c.text;
    EXPECT_EQ(found, c.expect) << c.text;
  }
  // The first character of a name is taken as it is.
  addsection(doc.rootsection, "a1", 300);
  zitemtree* lower = nullptr;
  EXPECT_EQ(lookup(doc.rootsection, "a1", &lower), "      ");
  EXPECT_EQ(name(lower), "a1");
}

TEST_F(SectionPathTest, AnAbsolutePathInsideAnIncludeStartsAtTheTopDocument) {
  addsection(doc.rootsection, "L1", 100);
  // The include is made by hand and its document gets a section IN, so that a path can cross from
  // one document into the other.
  zitemtree* inc = newnamedtreenode("INC");
  inc->kind = TREE_INCLUDE;
  inc->firstnum = inc->lastnum = 200;
  makeincludeplacement(inc, "PLACED.QRD", &identitytrans, &doc);
  zdoc_tag* placed = inc->header->placement->document;
  placed->rootsection = newnamedtreenode("");
  addsection(placed->rootsection, "IN", 100);
  ijointree_impl(inc, doc.rootsection);

  zenviron inside = env("INC:IN");
  ASSERT_NE(inside.node, nullptr);
  // Entering the include raises the depth to 1 and switches the document, which tells later steps
  // that they are no longer in the top one.
  EXPECT_EQ(inside.depth, 1);
  EXPECT_EQ(inside.document, placed);
  zenviron top;
  char code[6];
  lookupsection(1, ":", &inside, &top, code);
  EXPECT_EQ(code[0], ' ');
  // A lone colon leads to the root of the outermost document, not to that of the placed one in
  // which the lookup began.
  EXPECT_EQ(top.node, doc.rootsection);
  EXPECT_EQ(top.document, &doc);
  // "^" climbs out of the placed root into the section holding the include.
  zenviron up;
  // Two steps are enough to get from IN to the top root, so the placed root and the include node
  // are not climbed separately.
  lookupsection(2, "^^", &inside, &up, code);
  EXPECT_EQ(code[0], ' ');
  EXPECT_EQ(up.node, doc.rootsection);
}

// An include that cannot be entered fails the lookup in the lookup's own
// code slot: the quiet finder leaves the work record's code alone.
TEST_F(SectionPathTest, RefusedIncludeFailsOnlyTheLookupThatCrossesIt) {
  // Giving the document the file name of the include makes the placement refer back to the
  // document itself, which the check below confirms.
  std::snprintf(doc.docfilename, sizeof doc.docfilename, "SELF.QRD");
  zitemtree* inc = newnamedtreenode("SELF");
  inc->kind = TREE_INCLUDE;
  inc->firstnum = inc->lastnum = 200;
  makeincludeplacement(inc, "SELF.QRD", &identitytrans, &doc);
  ASSERT_EQ(inc->header->placement->document, &doc);
  ijointree_impl(inc, doc.rootsection);

  // Three ways of asking for the same section: findsection gives only null, lookupsection fills
  // the code slot of its caller, and findsectionbyname puts RECINC in the work record.
  EXPECT_EQ(findsection(&doc, doc.rootsection, "SELF"), nullptr);
  EXPECT_EQ(code(), "      ");
  EXPECT_EQ(lookup(doc.rootsection, "SELF"), "RECINC");
  EXPECT_EQ(code(), "      ");
  zenviron found;
  findsectionbyname("SELF", 4, &doc.workenv, &found);
  EXPECT_EQ(code(), "RECINC");
  clearmsg();
  // The include holds a use of the document: give it back first.
  zitemtree* gone = inc;
  // The node is taken out of the tree before it is deleted, so that the root does not keep a
  // pointer to it.
  unlinktreenode(gone);
  ideletetree_impl(&gone);
}

TEST_F(SectionPathTest, ScopedResolutionLooksInTheParentUnlessAtTheWorkingSection) {
  addsection(doc.rootsection, "A", 100);
  addsection(doc.rootsection, "B", 200);
  zenviron a = env("A");
  zenviron found;
  // A holds no B, so the name is found one level up, next to A.
  resolvesectionname("B", 1, &a, &found);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(found.node, sec("B"));
  // From the working section the lookup is final.
  icopyenviron_impl(&a, &doc.workenv);
  resolvesectionname("B", 1, &a, &found);
  EXPECT_EQ(code(), "USNNOT");
}

TEST_F(SectionPathTest, FreeNamesBySuffixCharacter) {
  zitemtree* s = addsection(doc.rootsection, "S", 100);
  addsection(s, "L", 100);
  // S is looked up again in every round because adding to it may move nodes. Afterwards L and L1
  // to L9 are taken, and the next suffix in line is the letter A.
  for (int i = 1; i <= 9; ++i) addsection(sec("S"), ("L" + std::to_string(i)).c_str(), 100 + 10 * i);
  zenviron where = env("S");
  // Names are ten characters padded with blanks; the eleventh place holds only the end of the C
  // string.
  char nm[11] = "L         ";
  uniquesectionname(1, &where, nm);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(std::string(nm, 10), "LA        ");

  // Every one- and two-character suffix taken: no free name.
  const char seq[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  zitemtree* t = addsection(doc.rootsection, "T", 200);
  std::vector<zitemtree*> subs;
  int number = 1;
  auto add = [&](const std::string& n) {
    zitemtree* node = newnamedtreenode(n.c_str());
    node->firstnum = node->lastnum = static_cast<int16_t>(number++);
    subs.push_back(node);
  };
  add("L");
  for (char a : std::string(seq)) add(std::string("L") + a);
  for (char a : std::string(seq))
    for (char b : std::string(seq)) add(std::string("L") + a + b);
  // The nodes carry rising numbers from 1 and are handed over in one build, which takes the place
  // of 1261 separate insertions.
  ASSERT_TRUE(buildsectioncontent(t, subs.data(), static_cast<int>(subs.size())));
  zenviron full = env("T");
  char taken[11] = "L         ";
  uniquesectionname(1, &full, taken);
  EXPECT_EQ(code(), "USNDEF");

  char unused[11] = "Q         ";
  uniquesectionname(1, &where, unused);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(std::string(unused, 10), "Q         ") << "a free name is left as it is";
  char invalid[11] = "L-        ";
  uniquesectionname(1, &where, invalid);
  EXPECT_EQ(code(), "UISNAM");
}

TEST_F(SectionPathTest, FreeNamesByNumberStartAboveTheLastNumberedSection) {
  zitemtree* s = addsection(doc.rootsection, "S", 100);
  addsection(s, "S5", 100);
  addsection(sec("S"), "S9", 200);
  zenviron where = env("S");
  char nm[11] = "S5        ";
  // S6 would be free, but numbering continues above the last section S9, so the result is S10.
  uniquesectionname(2, &where, nm);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(std::string(nm, 10), "S10       ");
  char fresh[11] = "Q7        ";
  uniquesectionname(2, &where, fresh);
  EXPECT_EQ(std::string(fresh, 10), "Q7        ") << "a free name is left as it is";
  // Ten digits do not grow into an eleventh character.
  addsection(sec("S"), "S999999999", 300);
  char longname[11] = "S999999999";
  // The next number would be 1000000000, which with its letter needs eleven characters. The call
  // fails and must leave the name as it was.
  uniquesectionname(2, &where, longname);
  EXPECT_FALSE(msgok());
  EXPECT_EQ(std::string(longname, 10), "S999999999");
  char other[11] = "S5        ";
  // The name S5 is taken, so the first argument matters here; 7 is not a known way of choosing and
  // is refused.
  uniquesectionname(7, &where, other);
  EXPECT_EQ(code(), "USNDEF");
}

TEST_F(SectionPathTest, GeneratedNamesAndReferenceTexts) {
  struct Case {
    int number;
    const char* name;
  } cases[] = {{100, "L1"}, {250, "L0250"}, {350, "L350"}, {3000, "L30"}};
  for (const Case& c : cases) {
    zitemtree* node = newtreenode();
    node->kind = TREE_SECTION;
    setgeneratedsecname(doc.rootsection, node, c.number, "L", 7);
    EXPECT_EQ(name(node), c.name);
    EXPECT_EQ(node->header->classcode, 7);
    EXPECT_EQ(node->header->parentnode, doc.rootsection);
    // The node only names the root as its parent and was never joined to it, so header and node
    // are given back by hand.
    freesechead(node->header);
    node->header = nullptr;
    pooltreenode(&node);
  }

  addsection(doc.rootsection, "A", 100);
  addline(sec("A"), 150, 0, 0, 10, 0);
  zsearch* state = nullptr;
  startnearsearch(&view.workenv, nullptr, 0.005f, nullptr, 0, nullptr, 1, &state);
  std::string text;
  zitem* item = nullptr;
  while (state != nullptr && nextnearitem(&state, &item) != nullptr && item != nullptr) {
    if (item->type == ITEM_LINE) {
      char buffer[kRefTextSize];
      // The text is made from the state of the search, so it has to be asked for while the search
      // still stands on the item.
      itemreftext(state, buffer);
      text = buffer;
    }
    ideleteitem_impl(&item);
  }
  // The number is written in hundredths: item 150 reads 1.50.
  EXPECT_EQ(text, "(A,1.50)");

  zenviron found;
  zitem* copy = nullptr;
  EXPECT_EQ(itemfromreftext(&doc, &view, "(A,1.50)", &found, &copy), 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(getitemnumber(copy), 150);
  // The item found is a copy that belongs to the caller.
  ideleteitem_impl(&copy);
}

TEST_F(SectionPathTest, ReferenceTextsOfBadShapeGiveNothing) {
  addsection(doc.rootsection, "A", 100);
  addline(sec("A"), 150, 0, 0, 10, 0);
  const std::string huge = "(A," + std::string(5000, '1') + ")";
  // Most of these break the form or the number range. "(A:B,1.5)" is well formed but names a
  // section that does not exist, and that has to fail just as quietly.
  const char* texts[] = {"(A,1)x", "A,1.5)", "(,1)", "(A,)", "(A,1e30)", "(A,-2)",
                         "(A,nan)", "(A,x)", "(A:B,1.5)", "((", huge.c_str()};
  for (const char* text : texts) {
    zenviron found;
    zitem* copy = nullptr;
    EXPECT_EQ(itemfromreftext(&doc, &view, text, &found, &copy), 0) << text;
    EXPECT_EQ(copy, nullptr);
    EXPECT_TRUE(msgok()) << "quiet: " << text;
  }
  char path[kRefTextSize];
  int number = 0;
  // The parser does report a text that is too long, although the lookup built for quiet use showed
  // no message for the same text above.
  EXPECT_EQ(parseitemreftext(huge.c_str(), path, &number), 0);
  EXPECT_EQ(code(), "UITLNG");
  clearmsg();
  // Parsing needs no such section to exist. It only splits the text and turns 2.5 into the item
  // number 250.
  EXPECT_EQ(parseitemreftext("(A:B,2.5)", path, &number), 1);
  EXPECT_STREQ(path, "A:B");
  EXPECT_EQ(number, 250);
}

TEST_F(SectionPathTest, SectionsMatchingAPatternAreDeleted) {
  addsection(doc.rootsection, "L1", 100);
  addsection(doc.rootsection, "L2", 200);
  addsection(doc.rootsection, "XL", 300);
  addsection(doc.rootsection, "A", 400);
  addsection(sec("A"), "L3", 100);
  addsection(sec("A"), "M", 200);
  // Blanks and tabs separate the words. The small l still finds L1 and L2, XL stays because the
  // match starts at the first letter, and the unknown section NOPE is passed over without a
  // message.
  const std::string words = "l= \tA:L= NOPE:L=";
  deletesectionsmatching(words.c_str(), static_cast<int>(words.size()));
  EXPECT_TRUE(msgok());
  EXPECT_EQ(sec("L1"), nullptr);
  EXPECT_EQ(sec("L2"), nullptr);
  EXPECT_NE(sec("XL"), nullptr);
  EXPECT_EQ(sec("A:L3"), nullptr);
  EXPECT_NE(sec("A:M"), nullptr);
}

// A path naming the root resolves, but the root belongs to its document:
// it stays, and the layers below it with it.
TEST_F(SectionPathTest, DeletingByPathLeavesTheRootInPlace) {
  addsection(doc.rootsection, "L1", 100);
  zitemtree* root = doc.rootsection;
  for (const char* path : {":", ""}) {
    EXPECT_EQ(deletedocsection(&doc, path), 0) << path;
    deletesectionbypath(path, static_cast<int>(std::strlen(path)));
    EXPECT_TRUE(msgok()) << path;
    EXPECT_EQ(doc.rootsection, root);
    EXPECT_NE(sec("L1"), nullptr) << path;
  }
  EXPECT_EQ(deletedocsection(&doc, ":L1"), 1);
  EXPECT_EQ(sec("L1"), nullptr);
}

TEST_F(SectionPathTest, NextSectionWalksSectionsThatHoldItems) {
  addsection(doc.rootsection, "A", 100);
  addline(sec("A"), 100, 0, 0, 1, 0);
  addsection(doc.rootsection, "B", 200);
  addsection(sec("B"), "C", 100);
  addline(sec("B:C"), 100, 0, 0, 1, 0);
  addsection(sec("B"), "D", 200);
  addsection(doc.rootsection, "E", 300);
  addsection(doc.rootsection, "F", 400);
  addline(sec("F"), 100, 0, 0, 1, 0);
  std::vector<std::string> order;
  // Null starts the walk, and the section returned last is handed back in to get the next one.
  for (zitemtree* s = nextsection(doc.rootsection, nullptr); s != nullptr; s = nextsection(doc.rootsection, s))
    order.push_back(name(s));
  // B holds only sub-sections, so it is not returned itself, but the walk still goes down into it
  // and finds C. D and E are empty and are skipped.
  EXPECT_EQ(order, (std::vector<std::string>{"A", "C", "F"}));
}

TEST_F(SectionPathTest, GroupCodesOfTheEnclosingChain) {
  zitemtree* l = addsection(doc.rootsection, "L", 100);
  zitemtree* g1 = addsection(l, "G1", 100, 1005, 11);
  g1->header->strokewidth = 0.5f;
  addsection(g1, "G2", 100, 1007, 1);
  addsection(sec("L"), "H", 200, 1003, 10);
  addsection(sec("L"), "K", 300, 1004, 0);
  addsection(sec("L:K"), "P", 100);
  struct Case {
    const char* path;
    int a, b, first, second, result;
  } cases[] = {
      {"L:G1:G2", 1, 1, 5, 7, 1},
      {"L:H", 0, 1, 0, 3, 1},
      {"L:K", 0, 0, 0, 0, 0},
      {"L:K:P", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    zenviron e = env(c.path);
    ASSERT_NE(e.node, nullptr) << c.path;
    // Starting at -1 shows that the codes are written even when nothing is found, since 0 is
    // expected then.
    int a = -1, b = -1, first = -1, second = -1;
    float width = -1;
    EXPECT_EQ(groupcodesofenviron(&e, &a, &b, &first, &second, &width), c.result) << c.path;
    EXPECT_EQ(a, c.a) << c.path;
    EXPECT_EQ(b, c.b) << c.path;
    EXPECT_EQ(first, c.first) << c.path;
    EXPECT_EQ(second, c.second) << c.path;
    if (c.a) {
      // The width is that of G1, the section behind the first code, so it is checked only where
      // there is one.
      EXPECT_FLOAT_EQ(width, 0.5f);
    }
  }
}

TEST_F(SectionPathTest, ASearchCanBeMovedOntoAReferencedItem) {
  addsection(doc.rootsection, "A", 100);
  for (int n = 100; n <= 2000; n += 100) addline(sec("A"), n, float(n), 0, float(n) + 1, 0);
  zenviron a = env("A");
  zsearch* state = nullptr;
  startnearsearch(&a, nullptr, 0.005f, nullptr, 0, nullptr, 1, &state);
  zitem* item = nullptr;
  std::vector<int> seen;
  bool moved = false;
  while (state != nullptr && nextnearitem(&state, &item) != nullptr && item != nullptr) {
    if (item->type == ITEM_LINE) {
      seen.push_back(getitemnumber(item));
      if (!moved) {
        initenviron(&doc, doc.rootsection, &doc.workenv);
        // The reference means item 1500. The search then stands on that item, so the next one
        // handed out is 1600, and 200 to 1500 are never seen.
        EXPECT_EQ(positionsearchatref(&doc, "(A,15)", state), 1);
        moved = true;
      }
    }
    ideleteitem_impl(&item);
  }
  EXPECT_EQ(seen, (std::vector<int>{100, 1600, 1700, 1800, 1900, 2000}));

  // A section the walk has not entered cannot take the search.
  addsection(doc.rootsection, "B", 200);
  addline(sec("B"), 100, 0, 0, 1, 0);
  startnearsearch(&a, nullptr, 0.005f, nullptr, 0, nullptr, 1, &state);
  // Two items are taken first so that the walk is under way in A when the reference to B is tried.
  nextnearitem(&state, &item);
  ideleteitem_impl(&item);
  nextnearitem(&state, &item);
  ideleteitem_impl(&item);
  EXPECT_EQ(positionsearchatref(&doc, "(B,1)", state), 0);
  // This search was not run to its end, so it has to be closed by hand.
  endsearch(&state);
}

TEST_F(SectionPathTest, NumberedItemsNarrowTheStepBeforeTheNextNumber) {
  addsection(doc.rootsection, "A", 100);
  addline(sec("A"), 150, 0, 0, 1, 0);
  zenviron a = env("A");
  int number = 100;
  int step = 100;
  // The line goes in as 100. The next number would be 200, but 150 lies in between, so the step
  // falls from 100 to 10 and the next number is 110.
  addnumbereditem(&a, line(0, 0, 0, 2, 0), &number, &step);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(step, 10);
  EXPECT_EQ(number, 110);
  EXPECT_EQ(numbers(sec("A")), (std::vector<int>{100, 150}));

  addline(sec("A"), 111, 0, 0, 1, 0);
  a = env("A");
  // After 110 even the smallest step of 1 meets the taken 111. The call leaves a message, sets the
  // number to 0 and leaves the step at 1.
  addnumbereditem(&a, line(0, 0, 0, 2, 0), &number, &step);
  EXPECT_EQ(code(), "WILNUM");
  EXPECT_EQ(number, 0);
  EXPECT_EQ(step, 1);
}

TEST_F(SectionPathTest, ListsWrappedAsNestedSections) {
  zitem* list = chain(2);
  prependsectionitem('S', 12, 300, &list);
  // Two items and the two marks around them make four; the wrapping changes the caller's list
  // pointer, which now begins with the section start.
  ASSERT_EQ(countlist(list), 4);
  EXPECT_EQ(list->type, ITEM_SECTION);
  EXPECT_EQ(std::string(assection(list)->name, 10), "S12       ");
  EXPECT_EQ(assection(list)->itemnum, 300);
  zitem* last = nullptr;
  lastitem(list, &last);
  EXPECT_EQ(last->type, ITEM_SECEND);
  idelitemlist_impl(&list);
}

}  // namespace
