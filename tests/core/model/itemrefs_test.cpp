/*
 * Checks how item references such as (:A:U3,295) are read, written and used to place items in a
 * design's section tree. Texts and commands give numbers in units while the tree holds hundredths,
 * so 1.5 is item 150. Placing tests set the current number and step in view, or push a closed
 * keyword as a command would, then read back the tree, the view and the message code. Messages and
 * command state outlive a call, so they are cleared between steps that must not affect each other.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "designfixture.h"

namespace {

class ItemRefsTest : public DesignTest {
 protected:
  // The pick is cleared first, while the design set up by the base fixture still exists.
  void TearDown() override {
    clearpickresult(&pick);
    DesignTest::TearDown();
  }
  // Leaves the command state of a reference such as (A:U2,3): path text first, then the number,
  // then the keyword that closes over both. The number is in units, so 3.0 addresses item 300.
  void itemref(const std::string& path, float number) {
    pushcmdtext(path.c_str(), static_cast<int>(path.size()));
    pushcmdvalue(number);
    closekeyword(KEY_ITEMREF);
  }
  // The formatter appends at length and moves it on, so length must start at 0, and the result is
  // cut by length rather than by a terminator.
  std::string formatted(int pointflag) {
    char buffer[kRefBufferSize];
    int length = 0;
    buffer[0] = '\0';
    formatitemreftext(buffer, &length, &pick, pointflag);
    return std::string(buffer, static_cast<size_t>(length));
  }
  // Overwrites pick.item without releasing what was there, so clear the pick before a second call.
  // number is in hundredths: 250 is written as 2.5.
  void nearest(const char* path, int number) {
    pick.item = line(number, 0, 0, 1, 0);
    std::strcpy(pick.path, path);
    pick.pathlen = static_cast<int16_t>(std::strlen(path));
  }
  zpickresult pick{};
};

// Result 1 is a U name, 2 a C name, 3 a text that names no numbered sub-section, and 0 a text too
// long to take. U names map to 14900 + 100 * n, so U1 gives 15000 and U007 gives 15600; C names
// map to 100 * n, so C149 gives 14900. U0 and U150 are out of range, and a bare U1 or :U1 fails
// because no section path stands before the name.
TEST_F(ItemRefsTest, NumberedSubSectionNames) {
  struct Case {
    const char* text;
    int result;
    const char* path;
    int number;
  } cases[] = {
      {"A:U1", 1, "A", 15000},   {"A:B:C149", 2, "A:B", 14900}, {"A:U150", 3, "", 0}, {"A:U0", 3, "", 0},
      {":U1", 3, "", 0},         {"U1", 3, "", 0},              {"A:X1", 3, "", 0},  {"A:U1A", 3, "", 0},
      {"A:U", 3, "", 0},         {"A:U00000000001", 3, "", 0},  {"A:U007", 1, "A", 15600},
  };
  for (const Case& c : cases) {
    char path[kRefPathSize];
    // Starting at -1 shows that the parser sets number to 0 even when it refuses the text.
    int pathlen = -1, namelen = -1, number = -1;
    char name[10];
    EXPECT_EQ(parsesubsectionreftext(c.text, static_cast<int>(std::strlen(c.text)), path, &pathlen, name,
                                     &namelen, &number),
              c.result)
        << c.text;
    EXPECT_STREQ(path, c.path) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
  }
  const std::string huge = std::string(5000, 'A') + ":U1";
  char path[kRefPathSize];
  int pathlen = 0, namelen = 0, number = 0;
  char name[10];
  EXPECT_EQ(parsesubsectionreftext(huge.c_str(), static_cast<int>(huge.size()), path, &pathlen, name, &namelen,
                                   &number),
            0);
  EXPECT_EQ(code(), "UITLNG");
}

TEST_F(ItemRefsTest, NextFreePositionsInNumberedSubSections) {
  char buffer[kRefBufferSize];
  // In an empty design the next free place is item 1 of the first sub-section; the second argument
  // picks the U series (0) or the C series (1).
  EXPECT_EQ(igetnextitemref_impl(-1, 0, buffer), 1);
  EXPECT_STREQ(buffer, "(:U1,1)");
  EXPECT_EQ(igetnextitemref_impl(-1, 1, buffer), 1);
  EXPECT_STREQ(buffer, "(:C1,1)");

  zitemtree* a = addsection(doc.rootsection, "A", 100);
  zitemtree* u3 = addsection(a, "U3", 15200);
  // No number after 29500 is handed out in a sub-section, so the next place rolls over to U4,
  // returned as secnum 400 and itemnum 100.
  addline(u3, 29500, 0, 0, 1, 0);
  zenviron e = env("A");
  char letter = 0;
  int secnum = 0, itemnum = 0;
  char codeslot[6];
  EXPECT_EQ(nextsubsecref(&e, 0, &letter, &secnum, &itemnum, codeslot), 1);
  EXPECT_EQ(letter, 'U');
  EXPECT_EQ(secnum, 400);
  EXPECT_EQ(itemnum, 100);

  zitemtree* u3b = sec("A:U3");
  // U3 is emptied so that 29400 becomes its last item. One step of 100 reaches 29500, which still
  // fits, so U3 stays in use.
  cleartreenode(u3b);
  u3b->left = u3b->right = nullptr;
  addline(u3b, 29400, 0, 0, 1, 0);
  EXPECT_EQ(nextsubsecref(&e, 0, &letter, &secnum, &itemnum, codeslot), 1);
  EXPECT_EQ(secnum, 300);
  EXPECT_EQ(itemnum, 29500);
  EXPECT_EQ(igetnextsecitem_impl(":A", buffer), 1);
  EXPECT_STREQ(buffer, "(:A:U3,295)");

  // The working section inside U3 refers through A; the last item of U3.
  initenviron(&doc, sec("A:U3"), &view.workenv);
  zitem* copy = nullptr;
  EXPECT_EQ(igetlastitemref_impl(-1, 0, buffer, &copy), 1);
  EXPECT_STREQ(buffer, "(:A:U3,294)");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(getitemnumber(copy), 29400);
  // The copy belongs to the caller and has to be deleted here.
  ideleteitem_impl(&copy);

  // A plain item at the last "U" number is no sub-section.
  addline(sec("A"), 15300, 0, 0, 1, 0);
  EXPECT_EQ(nextsubsecref(&e, 0, &letter, &secnum, &itemnum, codeslot), 0);
  // The code fills all six bytes without a terminator, hence the explicit length.
  EXPECT_EQ(std::string(codeslot, 6), "UILSEC");
}

// Kind -1 follows the working section, and a numbered sub-section at the end of its path is
// dropped, so A:U2 and A both give :A.
TEST_F(ItemRefsTest, ReferencePathsByKind) {
  char buffer[kRefBufferSize];
  itemrefpath(0, buffer, &doc, &view);
  EXPECT_STREQ(buffer, ":S:U");
  itemrefpath(3, buffer, &doc, &view);
  EXPECT_STREQ(buffer, ":O3");
  addsection(doc.rootsection, "A", 100);
  addsection(sec("A"), "U2", 15100);
  initenviron(&doc, sec("A:U2"), &view.workenv);
  itemrefpath(-1, buffer, &doc, &view);
  EXPECT_STREQ(buffer, ":A");
  initenviron(&doc, sec("A"), &view.workenv);
  itemrefpath(-1, buffer, &doc, &view);
  EXPECT_STREQ(buffer, ":A");
}

// An empty path is written without parentheses unless force is set. Trailing zeros of the fraction
// are dropped: 150 is 1.5, 300 is 3, and 1 is 0.01.
TEST_F(ItemRefsTest, NumbersAndPathsInParentheses) {
  struct Case {
    const char* path;
    int number;
    int force;
    const char* text;
  } cases[] = {
      {"", 150, 0, "1.5"}, {"A", 150, 0, "(A,1.5)"}, {"", 300, 1, "(3)"}, {"B", 100, 0, "(B,1)"}, {"", 1, 0, "0.01"},
  };
  for (const Case& c : cases) {
    char buffer[kRefBufferSize];
    int length = 0;
    appendparenlist(buffer, &length, c.path, static_cast<int>(std::strlen(c.path)), c.number, c.force);
    EXPECT_TRUE(msgok());
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), c.text);
  }
  // A full buffer takes nothing past its end.
  char buffer[kRefBufferSize + 8];
  std::memset(buffer, '#', sizeof buffer);
  // Three characters of room are left for the twelve of "(ABCDEF,1.5)". The eight '#' bytes past
  // kRefBufferSize would show an overrun.
  int length = kRefBufferChars - 3;
  appendparenlist(buffer, &length, "ABCDEF", 6, 150, 0);
  EXPECT_EQ(code(), "UITLNG");
  EXPECT_LE(length, kRefBufferChars);
  for (size_t i = kRefBufferSize; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#');
}

TEST_F(ItemRefsTest, PickTexts) {
  nearest("A", 250);
  pick.startorleft = 1;
  EXPECT_EQ(formatted(0), " START(A,2.5)");
  clearpickresult(&pick);
  nearest("", 300);
  EXPECT_EQ(formatted(0), " END(3)");
  pick.midpoint = 1;
  EXPECT_EQ(formatted(0), " MIDPT(3)");
  // midpoint is still set, so this also checks that centre takes precedence over it.
  pick.centre = 1;
  EXPECT_EQ(formatted(0), " CENTER(3)");
  clearpickresult(&pick);
  nearest("", 500);
  pick.division = 1;
  pick.fraction = 0.25f;
  EXPECT_EQ(formatted(1), " DIV(5,0.25)");
  // Without the point flag a division pick falls back to the bare item number, with no keyword and
  // no leading space.
  EXPECT_EQ(formatted(0), "5");
  clearpickresult(&pick);
  nearest("B", 100);
  pick.item2 = line(200, 0, 0, 1, 0);
  // Each of the two items is written with its own path: the first lies in B, the second has none
  // and stays a bare 2. startorleft now chooses LEFT or RIGHT instead of START or END.
  pick.intersection = 1;
  pick.startorleft = 1;
  EXPECT_EQ(formatted(0), " INTER((B,1),2,LEFT)");
  pick.startorleft = 0;
  EXPECT_EQ(formatted(0), " INTER((B,1),2,RIGHT)");
  // A literal text replaces the whole result, although the intersection is still set.
  std::strcpy(pick.literal, "(Q,7)");
  pick.literallen = 5;
  EXPECT_EQ(formatted(0), "(Q,7)");

  // The text stops at the buffer's end with "UITLNG".
  char buffer[kRefBufferSize];
  int length = kRefBufferChars - 2;
  // A zero length turns the literal off, so the longer intersection text is built again and meets
  // a buffer with two characters left.
  pick.literallen = 0;
  formatitemreftext(buffer, &length, &pick, 0);
  EXPECT_EQ(code(), "UITLNG");
  EXPECT_LE(length, kRefBufferChars);
}

TEST_F(ItemRefsTest, SectionNameHelpers) {
  struct Name {
    const char* name;
    int number;
  } names[] = {{"P12       ", 12}, {"P012      ", 0}, {"P0        ", 0}, {"P12X      ", 0}, {"P         ", 0},
               {"U149      ", 149}};
  // A stored name has a number only as one letter, digits without a leading zero, then blanks; the
  // other forms here give 0. The reference parser is looser and takes U007 as 7.
  for (const Name& n : names) {
    zsechead h{};
    std::memcpy(h.name, n.name, 10);
    EXPECT_EQ(namenumber(&h), n.number) << n.name;
  }
  char name[10];
  lettername(42, 'C', name);
  EXPECT_EQ(std::string(name, 10), "C42       ");

  struct P {
    const char* before;
    int number;
    const char* after;
    bool ok;
  } ps[] = {
      {"GROUPP123 ", 5, "GROUPP5   ", true},   {"GROUP     ", 17, "GROUPP17  ", true},
      {"ABCDEFGHIJ", 1, "ABCDEFGHIJ", false}, {"ABCDEFGH  ", 123, "ABCDEFGH  ", false},
      {"ABCDEFGHP1", 9, "ABCDEFGHP9", true},
  };
  // An existing P number is replaced; otherwise P and the digits follow the last letter, within
  // ten characters. ABCDEFGH leaves two blanks but P123 needs four, so the call fails, raises a
  // message and leaves the name as it was.
  for (const P& p : ps) {
    clearmsg();
    char n[10];
    std::memcpy(n, p.before, 10);
    EXPECT_EQ(setpnumber(p.number, n), p.ok) << p.before;
    EXPECT_EQ(std::string(n, 10), p.after);
    EXPECT_EQ(msgok(), p.ok);
  }
  clearmsg();
}

TEST_F(ItemRefsTest, GroupSections) {
  // G is made with 1004 and is reported below as group 4. H, with stroke 20, lets the climb go on
  // to G.
  zitemtree* g = addsection(doc.rootsection, "G", 100, 1004, 11);
  addsection(g, "H", 100, 0, 20);
  addsection(sec("G:H"), "K", 100, 950, 3);
  zitemtree* out = nullptr;
  groupsectionof(sec("G:H:K"), &out);
  EXPECT_EQ(out, sec("G:H:K")) << "stroke 3 stops the climb at a class that is no group";
  groupsectionof(sec("G:H"), &out);
  EXPECT_EQ(out, sec("G"));

  int group = -1, flag = -1;
  strokegroupof(sec("G:H:K"), 1, &out, &group, &flag);
  EXPECT_EQ(out, sec("G"));
  EXPECT_EQ(group, 4);
  EXPECT_EQ(flag, 1) << "K has a stroke below 10";
  strokegroupof(sec("G:H:K"), 3, &out, &group, &flag);
  EXPECT_EQ(out, sec("G"));
  EXPECT_EQ(group, 4);
  // The search includes the section it starts from, so G finds itself.
  strokegroupof(sec("G"), 4, &out, &group, &flag);
  EXPECT_EQ(out, sec("G"));
}

TEST_F(ItemRefsTest, ItemsArePlacedAtTheCurrentNumber) {
  view.curitem = 100;
  view.itemstep = 100;
  zitemtree* into = additematcurrent(0, nullptr, line(0, 0, 0, 1, 0), 0, 0);
  EXPECT_EQ(into, doc.rootsection);
  EXPECT_EQ(numbers(doc.rootsection), std::vector<int>{100});
  EXPECT_EQ(view.curitem, 200);

  // A number given by the command goes before the current number: the item lands at 150 and
  // curitem stays at 200.
  pushcmdvalue(1.5f);
  closekeyword(KEY_ITEM);
  additematcurrent(0, nullptr, line(0, 0, 0, 1, 0), 0, 0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{100, 150}));
  EXPECT_EQ(view.curitem, 200);
  // The command state still holds 1.5, so this asks for 150 again, which is now in use.
  EXPECT_EQ(additematcurrent(0, nullptr, line(0, 0, 0, 1, 0), 0, 0), nullptr);
  EXPECT_EQ(code(), "UILEXT");
  clearmsg();
  clearcmdstate();

  // A named list becomes a sub-section numbered after the name.
  zlineitem body{};
  zitem* drawn = line(0, 0, 0, 3, 4);
  body.geom = asline(drawn)->geom;
  ideleteitem_impl(&drawn);
  view.curitem = 400;
  zitem* placed = addlineatcurrent(&body);
  ASSERT_NE(placed, nullptr);
  // The number used is written back into the caller's record, and the last point moves to the
  // line's end at (3,4).
  EXPECT_EQ(body.itemnum, 400);
  EXPECT_FLOAT_EQ(view.lastpoint.y, 4.0f);
  view.curitem = 500;
  // The current number 500 becomes the suffix 5. The call returns the section that holds GRP5, not
  // GRP5 itself.
  zitemtree* holder = addsectionatcurrent("GRP", 1, chain(3));
  EXPECT_EQ(holder, doc.rootsection);
  zitemtree* grp = sec("GRP5");
  ASSERT_NE(grp, nullptr);
  EXPECT_EQ(numbers(grp), (std::vector<int>{100, 200, 300}));

  // With numbering off and no number from a command, there is nowhere to place the item.
  view.numberingon = 0;
  EXPECT_EQ(additematcurrent(0, nullptr, line(0, 0, 0, 1, 0), 0, 0), nullptr);
  EXPECT_EQ(code(), "UILCUR");
}

TEST_F(ItemRefsTest, ItemRefPlacesIntoNumberedSubSections) {
  addsection(doc.rootsection, "A", 100);
  // The reference must override this value: the item goes to 300 in U2, and curitem then continues
  // from there at 400.
  view.curitem = 700;
  itemref("A:U2", 3.0f);
  zitemtree* into = additematcurrent(0, nullptr, line(0, 0, 0, 1, 0), 0, 0);
  EXPECT_TRUE(msgok());
  zitemtree* u2 = sec("A:U2");
  ASSERT_NE(u2, nullptr);
  EXPECT_EQ(u2->firstnum, 15100);
  EXPECT_EQ(into, u2);
  EXPECT_EQ(numbers(u2), std::vector<int>{300});
  EXPECT_EQ(view.workenv.node, u2) << "the working section follows";
  EXPECT_EQ(view.curitem, 400);

  // A path whose last name is no numbered sub-section leaves the numbering.
  clearcmdstate();
  addsection(doc.rootsection, "B", 200);
  // Both curitem and the working section must survive this placement, unlike the one into U2.
  view.curitem = 900;
  view.itemstep = 100;
  itemref(":B", 5.0f);
  zenviron working = view.workenv;
  EXPECT_EQ(additematcurrent(0, nullptr, line(0, 0, 0, 1, 0), 0, 0), sec("B"));
  EXPECT_EQ(numbers(sec("B")), std::vector<int>{500});
  EXPECT_EQ(view.curitem, 900);
  EXPECT_EQ(view.workenv.node, working.node);

  // A sub-section is not made over a number in use.
  clearcmdstate();
  // This plain line takes 15300, the number that U4 needs in A.
  addline(sec("A"), 15300, 0, 0, 1, 0);
  itemref("A:U4", 1.0f);
  EXPECT_EQ(additematcurrent(0, nullptr, line(0, 0, 0, 1, 0), 0, 0), nullptr);
  EXPECT_EQ(code(), "UILEXT");
}

// A named section placed by the command's own number is part of the undo
// step, once, however many routines report it.
TEST_F(ItemRefsTest, NamedSectionsGoIntoTheOpenUndoStep) {
  view.curitem = 500;
  view.itemstep = 100;
  beginundostep(&doc);
  openundostep(&doc);
  // The command's 7 overrides curitem, so the section is GRP7 at number 700.
  pushcmdvalue(7.0f);
  closekeyword(KEY_ITEM);
  ASSERT_EQ(addsectionatcurrent("GRP", 1, chain(2)), doc.rootsection);
  ASSERT_NE(sec("GRP7"), nullptr);
  const zundocmd* cmd = doc.undo.undolist->commands;
  ASSERT_NE(cmd, nullptr);
  ASSERT_NE(cmd->after, nullptr);
  // The numbers touched are kept as a list of ranges. One range ending at 700 must cover the new
  // section, and reporting 700 again must not add a second.
  EXPECT_LE(cmd->after->first, 700);
  EXPECT_EQ(cmd->after->last, 700);
  EXPECT_EQ(cmd->after->next, nullptr);

  zenviron root{};
  initenviron(&doc, doc.rootsection, &root);
  undorecordenvitem(&doc, &root, 700);
  EXPECT_EQ(cmd->after->next, nullptr) << "recorded twice";
  endundostep(&doc);
  clearcmdstate();
}

TEST_F(ItemRefsTest, ExtensionRecordsComeFromOnePool) {
  zextendrec* first = nullptr;
  newextendrec(&first);
  ASSERT_EQ(view.extlist1, first);
  allocitem(&first->item, ITEM_CONLINE);
  makelongstr("A", 1, &first->text);
  zextendrec* second = nullptr;
  newextendselrec(&second);
  EXPECT_EQ(view.extlist2, second);
  EXPECT_EQ(second->item, nullptr);
  // The list head is detached before the record is freed, so that it does not keep pointing at a
  // record in the pool.
  view.extlist1 = nullptr;
  freeextendrec(first);
  zextendrec* again = nullptr;
  newextendrec(&again);
  EXPECT_EQ(again, first) << "the freed record is handed out again";
  // The record had an item and a text when it was freed; neither may show up in its next use.
  EXPECT_EQ(again->item, nullptr);
  EXPECT_EQ(again->text, nullptr);
}

}  // namespace
