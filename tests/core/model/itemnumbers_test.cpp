/*
 * Checks how items are numbered within a section, found by number and selected by number. The
 * tests build sections in the fixture's document and compare tree searches, step widths and the
 * view's current number with a std::set or with values worked out by hand. The view, the command
 * input and the message code keep their state between calls, so they are set or cleared before a
 * case that depends on them. The selection tests first point view.workenv at the working section
 * and then read the chosen ranges back as text through refsof.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/lang/longstr.h"
#include "core/model/itemnumbers.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/sectionpath.h"
#include "designfixture.h"

namespace {

using ItemNumbersTest = DesignTest;

TEST_F(ItemNumbersTest, NextAndPreviousNumbersMatchTheNumbersHeld) {
  // Numbers inserted in random order give trees of every shape.
  std::mt19937 rng(15);
  std::vector<int> held;
  // The first number is 7 and the gaps are 1 to 150, so there are values below, between and above
  // the numbers held for the searches to meet.
  for (int n = 7; n <= 30000; n += 1 + static_cast<int>(rng() % 150)) held.push_back(n);
  std::shuffle(held.begin(), held.end(), rng);
  zitemtree* a = addsection(doc.rootsection, "A", 100);
  for (size_t i = 0; i < held.size(); ++i) {
    // Every 17th entry, from index 3 on, is an empty section instead of a line, so both kinds of
    // node are searched. A:S3, used further down, comes from here.
    if (i % 17 == 3) {
      addsection(a, ("S" + std::to_string(i)).c_str(), held[i]);
    } else {
      addline(a, held[i], float(i), 0, float(i) + 1, 0);
    }
  }
  // The section is looked up again after the insertions, so the searches start from its present
  // node.
  a = sec("A");
  const std::set<int> numbers(held.begin(), held.end());
  for (int n = 0; n <= 30001; ++n) {
    auto up = numbers.lower_bound(n);
    // Both searches count n itself if it is held. Past the last number the answer is 30001, one
    // above the highest possible, and before the first it is 0.
    const int next = up == numbers.end() ? 30001 : *up;
    auto down = numbers.upper_bound(n);
    const int prev = down == numbers.begin() ? 0 : *std::prev(down);
    int out = -1;
    ASSERT_EQ(nextitemnum(a, n, &out), next) << n;
    ASSERT_EQ(out, next);
    ASSERT_EQ(previtemnum(a, n, &out), prev) << n;
  }
  EXPECT_EQ(lastitemnum(a), *numbers.rbegin());
  int out = -1;
  EXPECT_EQ(previtemnumbefore(a, 0, &out), 0);
  // The before and after forms exclude the number given: from 7 this one gives the second number
  // held, where nextitemnum would give 7 again.
  EXPECT_EQ(nextitemnumafter(a, *numbers.begin(), &out), *std::next(numbers.begin()));
  // Both ends of the range are counted, as lower_bound and upper_bound on the set do.
  zitemrange range{1000, 2000, 0};
  countnumsinrange(a, &range);
  EXPECT_EQ(range.count, static_cast<int>(std::distance(numbers.lower_bound(1000), numbers.upper_bound(2000))));
  EXPECT_EQ(lastitemnum(sec("A:S3")), 0) << "an empty section";
  // One walk gives the numbers of a range in order, each with the node the
  // search by number finds.
  for (const auto& [from, to] : {std::pair{1, 30000}, {1000, 2000}, {7, 7}, {4000, 3000}, {29990, 30000}}) {
    std::vector<int> walked;
    foreachnumbernode(a, from, to, [&](int n, zitemtree* node) {
      zitemtree* found = nullptr;
      finditembynum(a, n, &found);
      EXPECT_EQ(node, found) << n;
      walked.push_back(n);
    });
    // For a reversed range upper_bound(to) would lie before lower_bound(from), which is no valid
    // iterator pair, so the same iterator is used twice to give an empty list.
    const std::vector<int> expected(numbers.lower_bound(from), from <= to ? numbers.upper_bound(to) : numbers.lower_bound(from));
    EXPECT_EQ(walked, expected) << from << ".." << to;
  }
}

TEST_F(ItemNumbersTest, Steps) {
  // In the cases without a preferred step, the result is the largest of 100, 10, 5, 2 and 1 for
  // which low + count * step does not pass high. Thus 4 items from 100 to 120 get 5, since 100 + 4
  // * 5 is exactly 120. Two items between 100 and 101 get 0 and a message.
  struct Case {
    int low, high, count, preferred, step;
    bool room;
  } cases[] = {
      {100, 150, 2, 0, 10, true},  {100, 150, 2, 5, 5, true},   {100, 101, 2, 0, 0, false},
      {100, 150, 0, 0, 100, true}, {0, 29900, 400, 0, 10, true}, {0, 29900, 29900, 0, 1, true},
      {100, 120, 4, 0, 5, true},   {100, 108, 2, 0, 2, true},
  };
  for (const Case& c : cases) {
    clearmsg();
    int out = -1;
    EXPECT_EQ(itemnumberstep(c.low, c.high, c.count, c.preferred, &out), c.step);
    EXPECT_EQ(out, c.step);
    EXPECT_EQ(msgok(), c.room) << c.low << ".." << c.high;
  }
  clearmsg();
  // The limit is 29,900: 29850 + 10 * 5 reaches it exactly, whereas 100 more items do not fit even
  // in steps of 1.
  EXPECT_EQ(autonumberstep(29850, 10), 5);
  EXPECT_EQ(autonumberstep(29850, 100), 0);
  EXPECT_EQ(autonumberstep(100, 0), 100);
  EXPECT_EQ(autonumberstep(29950, 1), 0) << "no room above 29,900, never a step downwards";
  EXPECT_EQ(autonumberstep(29990, 3), 0);

  // The pairs sit on both sides of each limit, where count * step may be at most 29,900: 299 * 100
  // fits, 300 * 100 does not, and 2991 * 10 is again too much.
  for (const auto& [count, step] : std::vector<std::pair<int, int>>{
           {0, 100}, {299, 100}, {300, 10}, {2990, 10}, {2991, 1}, {29900, 1}}) {
    zitem* list = chain(count);
    int out = -1;
    EXPECT_EQ(liststepbysize(list, &out), step) << count;
    // The automatic step never numbers past 30,000.
    if (count > 0) {
      EXPECT_LE(kFirstItemNumber + (count - 1) * step, kMaxItemNumber) << count;
    }
    idelitemlist_impl(&list);
  }
}

TEST_F(ItemNumbersTest, TheCurrentNumberAdvancesOrSwitchesOff) {
  addline(doc.rootsection, 350, 0, 0, 1, 0);
  view.curitem = 300;
  view.itemstep = 100;
  // The step of 100 would lead from 300 to 400, past the item at 350. It is narrowed to 10, and
  // the current number becomes 310.
  nextcuritemnum();
  EXPECT_TRUE(msgok());
  EXPECT_EQ(view.itemstep, 10);
  EXPECT_EQ(view.curitem, 310);

  // With 301 taken there is no number left between 300 and the next item. Numbering is switched
  // off with a message and the step falls back to the default.
  addline(doc.rootsection, 301, 0, 0, 1, 0);
  view.curitem = 300;
  view.itemstep = 100;
  view.defaultstep = 50;
  nextcuritemnum();
  EXPECT_EQ(code(), "WILNUM");
  EXPECT_EQ(view.numberingon, 0);
  EXPECT_EQ(view.curitem, 0);
  EXPECT_EQ(view.itemstep, 50);
  clearmsg();

  view.itemstep = 100;
  // The results fit the default step of 50 and not the 100 set above: 350 + 50 = 400, and the
  // advance then gives 450.
  resetcuritemnum(&view.workenv);
  EXPECT_EQ(view.curitem, 400);
  advancecuritemnum(view.workenv.node);
  EXPECT_EQ(view.curitem, 450);

  // A number of 0 switches numbering off; any number from an item, such as 700, switches it on.
  setviewnumbering(0, 10, 1, 2, 3);
  EXPECT_EQ(view.numberingon, 0);
  EXPECT_EQ(view.curitem, 0);
  setviewnumbering(700, 10, 1, 2, 3);
  EXPECT_EQ(view.numberingon, 1);
  EXPECT_EQ(view.curitem, 700);
  EXPECT_FLOAT_EQ(view.lastpoint.y, 2.0f);

  int n = -1;
  curnextitemnum(302, &n);
  EXPECT_EQ(n, 350);
  curprevitemnum(349, &n);
  EXPECT_EQ(n, 301);
  // Passes over the items from 301 to 349, so 350 is the next one found.
  curnextitemnumskip(300, 301, 349, &n);
  EXPECT_EQ(n, 350);
  // Just 301 is counted: 300 was the current number of the view, not an item.
  zitemrange one{300, 301, 0};
  curcountnumsinrange(&one);
  EXPECT_EQ(one.count, 1);
  curlastitemnum(&n);
  EXPECT_EQ(n, 350);
  setcurview(nullptr);
  curnextitemnum(1, &n);
  EXPECT_EQ(n, 0) << "no view: cleared";
}

TEST_F(ItemNumbersTest, TheCommandsItemNumberIsTaken) {
  addline(doc.rootsection, 300, 0, 0, 1, 0);
  view.curitem = 500;
  view.itemstep = 20;
  view.defaultstep = 100;
  // The value is in hundreds, so 2.5 names item 250. The outputs receive the number and step that
  // held before the call, 500 and 20.
  pushcmdvalue(2.5f);
  closekeyword(KEY_ITEM);
  int current = 0, step = 0;
  float last[2] = {0, 0};
  float angle = 0;
  takecmditemnumber(&current, &step, last, &angle);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(current, 500);
  EXPECT_EQ(step, 20);
  EXPECT_EQ(view.curitem, 250);
  // The default step of 100 would go from 250 to 350, beyond the item at 300.
  EXPECT_EQ(view.itemstep, 10) << "narrowed before 300";

  // The previous value has to be cleared first. 3.0 then names item 300, which is already in the
  // section and so is refused.
  clearcmdstate();
  pushcmdvalue(3.0f);
  closekeyword(KEY_ITEM);
  takecmditemnumber(&current, &step, last, &angle);
  EXPECT_EQ(code(), "UILEXT");

  clearcmdstate();
  clearmsg();
  view.numberingon = 0;
  takecmditemnumber(&current, &step, last, &angle);
  EXPECT_EQ(code(), "UILCUR");
  // A pending code of the caller comes back.
  setmsg("WILNUM");
  view.numberingon = 1;
  takecmditemnumber(&current, &step, last, &angle);
  EXPECT_EQ(code(), "WILNUM");
}

TEST_F(ItemNumbersTest, ListMembersAreNumberedAtTheirOwnLevel) {
  zitem* list = chain(2);
  zitem* inner = chain(2);
  // Turns the inner chain into a section, so its lines lie one level below the list's own members.
  prependsectionitem('S', 1, 0, &inner);
  iappitemlist_impl(inner, &list);
  iappitemlist_impl(chain(1), &list);
  int next = 100;
  numberlistmembers(list, 50, &next);
  std::vector<int> got;
  // End markers are skipped. The section itself takes 200, its two lines read 0, and the line
  // after it goes on with 250, so the next number is 300.
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type != ITEM_SECEND) got.push_back(getitemnumber(i));
  EXPECT_EQ(got, (std::vector<int>{100, 150, 200, 0, 0, 250}));
  EXPECT_EQ(next, 300);
  idelitemlist_impl(&list);
}

TEST_F(ItemNumbersTest, TheNextIncludeInDocumentOrder) {
  addsection(doc.rootsection, "A", 100);
  addline(sec("A"), 100, 0, 0, 1, 0);
  addsection(doc.rootsection, "B", 200);
  addline(sec("B"), 100, 0, 0, 1, 0);
  zitemtree* inc = newnamedtreenode("INC");
  inc->kind = TREE_INCLUDE;
  // The node is built by hand, so its number has to be entered before it is joined to the tree;
  // first and last are equal for a single number.
  inc->firstnum = inc->lastnum = 200;
  makeincludeplacement(inc, "PLACED.QRD", &identitytrans, &doc);
  ijointree_impl(inc, sec("B"));

  zenviron e = env("A");
  int found = 0;
  // The search starts in A, which holds no include, and carries on into B. The environment is
  // moved to the section where the include was found.
  nextplacedsection(0, &found, &e);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(found, 200);
  EXPECT_EQ(e.node, sec("B"));
  // found is passed by value as the starting number and by address for the result. Nothing follows
  // 200 in B, so the search ends with a message.
  nextplacedsection(found, &found, &e);
  EXPECT_EQ(code(), "UILNXT");
}

// The references of a selection as "section from-to" entries.
std::vector<std::string> refsof(const zselection& s) {
  std::vector<std::string> out;
  for (const zselitemref* r = s.refs; r != nullptr; r = r->next)
    for (const zitemrangenode* g = r->ranges; g != nullptr; g = g->next) {
      // Takes the first three characters of the blank-padded name: section A prints as A and two
      // blanks, and a name like L1O2 would be cut.
      const std::string n = r->env.node != nullptr && r->env.node->header != nullptr
                                ? std::string(r->env.node->header->name, 3)
                                : std::string("?");
      out.push_back(n + " " + std::to_string(g->from) + "-" + std::to_string(g->to));
    }
  return out;
}

TEST_F(ItemNumbersTest, AnItemOfALayoutsOneUpIsSelected) {
  doc.docmode = 3;
  zitemtree* oneup = addsection(doc.rootsection, "L1O2", 100);
  addline(oneup, 500, 0, 0, 1, 0);
  initenviron(&doc, oneup, &view.workenv);
  // Makes sure that the section really counts as a one-up, since otherwise the selection would not
  // take the path meant here.
  ASSERT_GE(getoneupindex(&doc, oneup), 0);
  zselection s{};
  EXPECT_EQ(iaddselectitem_impl(&s, nullptr, &view.workenv, 500), 1);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(refsof(s).size(), 1u);
  idelselitemlst_impl(&s.refs);
}

TEST_F(ItemNumbersTest, FirstAndLastItemsOfTheWorkingSection) {
  zitemtree* a = addsection(doc.rootsection, "A", 100);
  addline(a, 300, 0, 0, 1, 0);
  addline(a, 700, 0, 0, 1, 0);
  // Added last but numbered in the middle, so the last item has to be found by number and not by
  // order of insertion.
  addline(a, 500, 0, 0, 1, 0);
  initenviron(&doc, sec("A"), &view.workenv);
  zselection s{};
  // Filled with other values, so that the checks show the call setting each field it is asked
  // about.
  zselsummary summary{1, 2, 3, 4};
  EXPECT_EQ(iselectfirstitemref_impl(&s, &summary), 1);
  EXPECT_EQ(summary.kind, 256);
  EXPECT_EQ(summary.value1, 0);
  EXPECT_EQ(summary.flag, 0);
  EXPECT_EQ(iselectfirstitemref_impl(&s, nullptr), 0) << "present already";
  EXPECT_EQ(iAppendLastItemref_impl(&s), 1);
  EXPECT_EQ(s.mode, 1);
  EXPECT_EQ(refsof(s), (std::vector<std::string>{"A   300-300", "A   700-700"}));
  // Item 500 closes the gap between the two single ranges. As 300, 500 and 700 follow one another
  // in the section, they become one range.
  EXPECT_EQ(iaddselectitem_impl(&s, nullptr, &view.workenv, 500), 1);
  EXPECT_EQ(refsof(s), (std::vector<std::string>{"A   300-700"}));
  // The last item alone, the list emptied first.
  EXPECT_EQ(iselectlastitemref_impl(&s, &summary), 1);
  EXPECT_EQ(refsof(s), (std::vector<std::string>{"A   700-700"}));
  EXPECT_TRUE(msgok());
  // An empty working section gives nothing.
  zitemtree* e = addsection(doc.rootsection, "E", 200);
  initenviron(&doc, e, &view.workenv);
  idelselitemlst_impl(&s.refs);
  EXPECT_EQ(iselectfirstitemref_impl(&s, nullptr), 0);
  EXPECT_EQ(iAppendLastItemref_impl(&s), 0);
  EXPECT_EQ(s.refs, nullptr);
  EXPECT_EQ(iselectfirstitemref_impl(nullptr, &summary), 0);
  EXPECT_EQ(summary.kind, 256);
  EXPECT_TRUE(msgok());
}

TEST_F(ItemNumbersTest, LastItemAfterAPasteOntoALayoutLayer) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  addline(l1, 100, 0, 0, 1, 0);
  addline(l1, 200, 0, 0, 1, 0);
  addline(l1, 300, 0, 0, 1, 0);
  initenviron(&doc, sec("L1"), &view.workenv);
  // Only the paste command 973 on exactly the layer :L1 counts as a paste here. :L12 begins with
  // the same characters and must not match, and 974 is a different command.
  struct Case {
    int verb;
    const char* path;
    bool pasted;
  } cases[] = {{973, ":L1", true}, {973, ":L12", false}, {973, ":A1", false}, {974, ":L1", false}};
  for (const Case& c : cases) {
    zundosnap range{};
    makelongstr(c.path, static_cast<int>(std::strlen(c.path)), &range.path);
    range.first = 200;
    range.last = 300;
    zundocmd cmd{};
    cmd.code = c.verb;
    cmd.after = &range;
    zundostep step{};
    step.commands = &cmd;
    // The undo list is made of local records: a step, its command and the range of numbers 200 to
    // 300 on the path.
    doc.undo.undolist = &step;
    zselection s{};
    EXPECT_EQ(iselectlastitemref_impl(&s, nullptr), 1) << c.path;
    if (c.pasted) {
      EXPECT_EQ(s.mode, 20);
      // The last item is listed again after the pasted range, and the two overlapping ranges are
      // not merged.
      EXPECT_EQ(refsof(s), (std::vector<std::string>{"L1  200-300", "L1  300-300"}));
    } else {
      EXPECT_EQ(s.mode, 1) << c.path;
      EXPECT_EQ(refsof(s), (std::vector<std::string>{"L1  300-300"})) << c.path;
    }
    idelselitemlst_impl(&s.refs);
    // The step goes out of scope at the end of this pass, so the document must let go of it first.
    doc.undo.undolist = nullptr;
    freelongstr(&range.path);
  }
}

TEST_F(ItemNumbersTest, LastPastedOneUps) {
  zselection s{};
  EXPECT_EQ(iselectlastoneuppaste_impl(&s, nullptr), 0) << "no layer, no paste section";
  addsection(doc.rootsection, "L1", 100);
  addsection(doc.rootsection, "PASTE", 200);
  EXPECT_EQ(iselectlastoneuppaste_impl(&s, nullptr), 0) << "nothing pasted";
  addsection(sec("PASTE"), "G", 100);
  zplacement placement{};
  for (int k = 1; k <= 3; ++k) addsection(sec("PASTE:G"), ("U" + std::to_string(k)).c_str(), 100 * k);
  zitemtree* const ups[] = {sec("PASTE:G:U1"), sec("PASTE:G:U2"), sec("PASTE:G:U3")};
  for (zitemtree* u : ups) {
    ASSERT_NE(u, nullptr);
    // The three one-ups share one local placement, which is taken off them at the end of the test.
    u->header->placement = &placement;
  }
  int placed = 400;
  addsection(sec("L1"), "O1", placed);
  // Three pasted one-ups need three numbers in steps of 100 above the highest on the layer. After
  // 29700 they end at 30000, which is still allowed. After 29800 the third would be 30100, so the
  // result is 2 and nothing is selected.
  struct Case {
    int highest;  // of :L1
    int result;
    std::vector<std::string> refs;
  } cases[] = {
      // The one-ups to come hold no items yet: one range stands for them.
      {400, 1, {"L1  500-700"}},
      {29700, 1, {"L1  29800-30000"}},
      {29800, 2, {}},
  };
  for (const Case& c : cases) {
    // Moves O1 by deleting it and adding it again, so each case has one known highest number on
    // the layer.
    deleteitembynum(sec("L1"), placed);
    placed = c.highest;
    addsection(sec("L1"), "O1", placed);
    zselsummary summary{1, 2, 3, 4};
    EXPECT_EQ(iselectlastoneuppaste_impl(&s, &summary), c.result) << c.highest;
    EXPECT_EQ(summary.kind, 256);
    EXPECT_EQ(refsof(s), c.refs) << c.highest;
    if (!c.refs.empty()) {
      EXPECT_EQ(s.mode, 20);
    }
    idelselitemlst_impl(&s.refs);
  }
  // placement dies with the test body while the sections stay in the fixture's document, so the
  // pointers are cleared first.
  for (zitemtree* u : ups) u->header->placement = nullptr;
}

}  // namespace
