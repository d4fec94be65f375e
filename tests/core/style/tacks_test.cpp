// Step marks and tacks along closed chains.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/lang/varstore.h"
#include "core/model/itemlist.h"
#include "core/style/tacks.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Six blanks are what run() gives back for a command that went through, so the tests below compare
// each drawing step with this before they rely on its items.
constexpr const char* kOk = "      ";

// Lines start with type code 1, which is neither 0 (untyped, passed over by the tacks) nor the 5
// that the step tests use for marked parts.
zitem* line(float x1, float y1, float x2, float y2) {
  zlineitem* l = newlinexy(x1, y1, x2, y2);
  l->typecode = 1;
  return l;
}

// Marked items (type code 5) of the output, with the part counts in count mode.
std::vector<int> marks(const zsteprecord& rec) {
  // Outside count mode a marked item adds a plain 1, so the size of the result is the number of
  // marks; in count mode the value is the item's bridgeset.
  std::vector<int> out;
  for (const zitem* i = rec.output; i != nullptr; i = i->next)
    if (asline(i)->typecode == 5) out.push_back(rec.countmode ? asline(i)->bridgeset : 1);
  return out;
}

// The number of parts is the length over the step of 30, rounded to the nearest whole: 100 / 30 =
// 3.33 gives three parts, 50 / 30 = 1.67 gives two. As many marks as items in the output means
// that no part is left unmarked.
TEST(Steps, LongItemsAreCutIntoMarkedParts) {
  struct Case {
    float length;
    size_t parts;
  };
  for (const Case c : {Case{100, 3}, Case{50, 2}}) {
    zsteprecord rec;
    // The same numbers appear under their variable names in the StepOutput test: step 30, mark
    // type 5, lengths 25.4 and 12.7.
    initsteprecord(&rec, 30, 5, 25.4f, 12.7f, false);
    zitem* l = line(0, 0, c.length, 0);
    stepitem(&rec, l);
    finishsteps(&rec);
    EXPECT_EQ(marks(rec).size(), c.parts) << c.length;
    EXPECT_EQ(countlist(rec.output), static_cast<int>(c.parts)) << c.length;
    freesteprecord(&rec);
    // stepitem leaves the input item with the caller, so it is deleted apart from the record and
    // its output.
    ideleteitem_impl(&l);
  }
  // 44 is under 1.5 steps: not cut, marked once as a whole at the end.
  zsteprecord rec;
  initsteprecord(&rec, 30, 5, 25.4f, 12.7f, false);
  zitem* l = line(0, 0, 44, 0);
  stepitem(&rec, l);
  finishsteps(&rec);
  EXPECT_EQ(countlist(rec.output), 1);
  freesteprecord(&rec);
  ideleteitem_impl(&l);
}

TEST(Steps, ShortItemsAreNeverMarked) {
  zsteprecord rec;
  initsteprecord(&rec, 30, 5, 25.4f, 12.7f, false);
  std::vector<zitem*> items;
  for (int k = 0; k < 10; ++k) items.push_back(line(k * 10.0f, 0, k * 10.0f + 10.0f, 0));
  for (zitem* i : items) stepitem(&rec, i);
  finishsteps(&rec);
  EXPECT_TRUE(marks(rec).empty());
  freesteprecord(&rec);
  for (zitem*& i : items) ideleteitem_impl(&i);
}

class StepOutput : public CmdTest {};

TEST_F(StepOutput, GroupsOfTheWalkCarryTheirMarks) {
  zstepoutput out{};
  // A missing variable leaves a message standing, so it has to be cleared before the parameters
  // are read a second time and msgok can mean anything.
  initstepparams(&doc_, &out);
  EXPECT_FALSE(msgok());   // no "&STEP" yet
  clearmsg();
  ASSERT_EQ(setrealvarbyname(&doc_, "&STEP", 30.0f), 1);
  ASSERT_EQ(setrealvarbyname(&doc_, "&MINLEN", 25.4f), 1);
  ASSERT_EQ(setrealvarbyname(&doc_, "&ABSLEN", 12.7f), 1);
  ASSERT_EQ(setrealvarbyname(&doc_, "&TYPE", 5.0f), 1);
  initstepparams(&doc_, &out);
  ASSERT_TRUE(msgok());
  EXPECT_EQ(out.mode, 2);
  zitem* start = nullptr;
  allocitem(&start, ITEM_SECTION);
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  std::vector<zitem*> sides = {line(0, 0, 100, 0), line(100, 0, 100, 100), line(100, 100, 0, 100), line(0, 100, 0, 0)};
  // The walk is fed in list order: section start, sides, section end. The items are gathered in
  // out.items, while the ones passed in stay with the test and are deleted one by one below.
  stepoutputitem(&out, start);
  for (zitem* l : sides) stepoutputitem(&out, l);
  stepoutputitem(&out, end);
  ASSERT_NE(out.items, nullptr);
  EXPECT_EQ(out.items->type, ITEM_SECTION);
  int marked = 0, lines = 0;
  const zitem* last = nullptr;
  for (const zitem* i = out.items; i != nullptr; i = i->next) {
    // Remembers the final item, to show that the section end still closes the output after the
    // sides have been replaced by their parts.
    last = i;
    if (i->type != ITEM_LINE) continue;
    ++lines;
    if (asline(i)->typecode == 5) ++marked;
  }
  EXPECT_EQ(lines, 12);   // each side cut into three parts, every one marked
  EXPECT_EQ(marked, 12);
  EXPECT_EQ(last->type, ITEM_SECEND);
  idelitemlist_impl(&out.items);
  ideleteitem_impl(&start);
  ideleteitem_impl(&end);
  for (zitem*& l : sides) ideleteitem_impl(&l);
  // The walk keeps its state in the global gsteprecord and not in the output structure, so it is
  // released separately here.
  freesteprecord(&gsteprecord);
  for (const char* name : {"&STEP", "&MINLEN", "&ABSLEN", "&TYPE"}) deletevarbyname(&doc_, name);
}

class Tacks : public CmdTest {
 protected:
  int tacksof(int n) {
    zbridgedata rec{};
    zlineitem* l = asline(item(n));
    // Zero is answered directly only when there is neither a kind nor a bridge record; if either
    // is present, copybridgedata works out the count.
    if (l->bridgekind <= 0 && l->bridge == nullptr) return 0;
    copybridgedata(l->bridgekind, l->bridge, &rec);
    return rec.count;
  }
};

TEST_F(Tacks, SquareOfSideHundredGetsThreeTacksPerSide) {
  ASSERT_EQ(run("FROM 0,0 TO 100,0"), kOk);
  ASSERT_EQ(run("TO 100,100"), kOk);
  ASSERT_EQ(run("TO 0,100"), kOk);
  ASSERT_EQ(run("TO 0,0"), kOk);
  // The references of a command: items 1 to 4 of the working section.
  clearcmdstate();
  // The two values are the ends of the reference range. closekeyword files what has been pushed
  // under the key, so it comes after the values and the text, and placetacks then finds its
  // references in the command state.
  pushcmdvalue(1);
  pushcmdvalue(4);
  pushcmdtext("", 0);
  closekeyword(kFreeValuesKey);
  // The 7 is the style that the TackLines tests read back, and the last value is the spacing: a
  // side of 100 at 30 takes three tacks.
  ztackrequest req{7, 0, 1.0f, 30.0f};
  placetacks(&doc_, &view_.workenv, &req);
  EXPECT_TRUE(msgok());
  for (int n : {100, 200, 300, 400}) EXPECT_EQ(tacksof(n), 3) << n;
}

// Referenced groups are entered: each group is an outline of its own.
TEST_F(Tacks, ReferencedGroupsAreTackedOutlineByOutline) {
  for (const char* square : {"FROM 0,0 TO 100,0", "FROM 200,0 TO 300,0"}) {
    // Character 5 is the first one after "FROM ", '0' for the first square and '2' for the second,
    // which gives the left edge at 0 or 200.
    const float x = square[5] == '0' ? 0.0f : 200.0f;
    ASSERT_EQ(run(square), kOk);
    char text[64];
    std::snprintf(text, sizeof text, "TO %g,100", x + 100);
    ASSERT_EQ(run(text), kOk);
    std::snprintf(text, sizeof text, "TO %g,100", x);
    ASSERT_EQ(run(text), kOk);
    std::snprintf(text, sizeof text, "TO %g,0", x);
    ASSERT_EQ(run(text), kOk);
  }
  ASSERT_EQ(run("GROUP 1..4 ITEMREF (10) SC"), kOk);
  ASSERT_EQ(run("GROUP 5..8 ITEMREF (20) SC"), kOk);
  clearcmdstate();
  pushcmdvalue(1);
  // The range 1 to 99 spans both groups, numbered 10 and 20, so the tacks can reach the sides only
  // by going into the groups.
  pushcmdvalue(99);
  pushcmdtext("", 0);
  closekeyword(kFreeValuesKey);
  ztackrequest req{7, 0, 1.0f, 30.0f};
  placetacks(&doc_, &view_.workenv, &req);
  EXPECT_TRUE(msgok());
  int groups = 0;
  for (int g : {1000, 2000}) {
    zitemtree* group = node(g);
    ASSERT_NE(group, nullptr) << g;
    ASSERT_EQ(group->kind, TREE_SECTION);
    ++groups;
    int sides = 0;
    // The numbers of the sides inside the group are not assumed: the loop tries them all and skips
    // gaps and items that are not lines. The count of four below keeps the test from passing when
    // no side was found.
    for (int n = 1; n <= 30000; ++n) {
      zitem* side = item(n, group);
      if (side == nullptr || side->type != ITEM_LINE) continue;
      ++sides;
      zbridgedata rec{};
      copybridgedata(asline(side)->bridgekind, asline(side)->bridge, &rec);
      EXPECT_EQ(rec.count, 3) << g << ' ' << n;
    }
    EXPECT_EQ(sides, 4) << g;
  }
  EXPECT_EQ(groups, 2);
}

// The square runs up, right, down and back, so its signed area is -100, clockwise. Sides 1 and 2
// change places there, while 0 stays 0. The single line of group 7 encloses nothing and keeps its
// side, as does a reference that names no item, and that leaves no message either.
TEST_F(Tacks, SideOfAClockwiseOutlineIsExchanged) {
  ASSERT_EQ(run("FROM 0,0 TO 0,10"), kOk);
  ASSERT_EQ(run("TO 10,10"), kOk);
  ASSERT_EQ(run("TO 10,0"), kOk);
  ASSERT_EQ(run("TO 0,0"), kOk);
  ASSERT_EQ(run("GROUP 1..4 ITEMREF (5) SC"), kOk);
  ASSERT_EQ(run("FROM 20,0 TO 30,0"), kOk);
  ASSERT_EQ(run("GROUP 6 ITEMREF (7) SC"), kOk);
  EXPECT_EQ(ichecktackside_impl(&view_, "(G5,1)", 1), 2);
  EXPECT_EQ(ichecktackside_impl(&view_, "(G5,1)", 2), 1);
  EXPECT_EQ(ichecktackside_impl(&view_, "(G5,1)", 0), 0);
  EXPECT_EQ(ichecktackside_impl(&view_, "(G7,1)", 1), 1);
  EXPECT_EQ(ichecktackside_impl(&view_, "(NOSUCH,1)", 1), 1);
  EXPECT_TRUE(msgok());
}

TEST(FacingTacks, MovedToAFifthOfTheirSpacing) {
  // A narrow slot: two long sides, one tack each in the middle, facing.
  zitem* a = line(0, 0, 100, 0);
  zitem* b = line(100, 0, 100, 2);
  zitem* c = line(100, 2, 0, 2);
  zitem* d = line(0, 2, 0, 0);
  // The sides must be linked, as staggerfacingtacks gets only the first one and finds the opposite
  // side along the chain.
  a->next = b;
  b->next = c;
  c->next = d;
  for (zitem* i : {a, c}) {
    zbridgedata rec{};
    rec.kind = 1;
    rec.count = 1;
    rec.width = 1.0f;
    setitembridges(&rec, i);
  }
  // Before the call both tacks sit at x = 50, only 2 apart across the slot. Each then moves to 20
  // from the start of its own side; since the sides run in opposite directions, that is x = 20 on
  // one and x = 80 on the other. Kind 3 carries such explicit centres.
  staggerfacingtacks(a);
  for (zitem* i : {a, c}) {
    zbridgedata rec{};
    copybridgedata(asline(i)->bridgekind, asline(i)->bridge, &rec);
    EXPECT_EQ(rec.kind, 3);
    ASSERT_EQ(rec.count, 1);
    EXPECT_NEAR(rec.centres[0], 20.0f, 1e-3);
  }
  zitem* list = a;
  idelitemlist_impl(&list);
}

// An untyped line that already carries bridges is passed over: it keeps
// them, and the tacks of the typed lines after it land on those lines.
TEST(TackLines, UntypedItemsKeepTheirBridgesAndDoNotShiftTheOthers) {
  zitem* loose = line(0, -50, 40, -50);
  asline(loose)->typecode = 0;
  zbridgedata own{};
  own.kind = 1;
  // Style 99 and count 2 both differ from what the request would give (7 and 3), so an overwritten
  // record shows up in either value.
  own.style = 99;
  own.count = 2;
  own.width = 3.0f;
  setitembridges(&own, loose);
  std::vector<zitem*> items{loose, line(0, 0, 100, 0), line(100, 0, 100, 100), line(100, 100, 0, 100),
                            line(0, 100, 0, 0)};
  ztackrequest req{7, 0, 1.0f, 30.0f};
  tacklineitems(items, &req);
  for (size_t k = 0; k < items.size(); ++k) {
    zbridgedata rec{};
    copybridgedata(asline(items[k])->bridgekind, asline(items[k])->bridge, &rec);
    // A result stored one place too early would put style 7 on the loose line and leave the last
    // side without tacks.
    EXPECT_EQ(rec.style, k == 0 ? 99 : 7) << k;
    EXPECT_EQ(rec.count, k == 0 ? 2 : 3) << k;
  }
  for (zitem*& i : items) ideleteitem_impl(&i);
}

// A narrow slot tacked as one outline: one tack in the middle of each long
// side, facing across the slot, so both move to a fifth of their sides.
TEST(TackLines, FacingTacksOfASlotAreMovedApart) {
  std::vector<zitem*> items{line(0, 0, 100, 0), line(100, 0, 100, 2), line(100, 2, 0, 2), line(0, 2, 0, 0)};
  // At a spacing of 80 a side of 100 takes one tack and a side of 2 takes none, hence the zero
  // count for the odd indexes below.
  ztackrequest req{7, 0, 1.0f, 80.0f};
  tacklineitems(items, &req);
  for (size_t k = 0; k < items.size(); ++k) {
    zbridgedata rec{};
    copybridgedata(asline(items[k])->bridgekind, asline(items[k])->bridge, &rec);
    if (k % 2 == 1) {
      EXPECT_EQ(rec.count, 0) << k;
      continue;
    }
    EXPECT_EQ(rec.kind, 3) << k;
    ASSERT_EQ(rec.count, 1) << k;
    EXPECT_NEAR(rec.centres[0], 20.0f, 1e-3f) << k;
  }
  for (zitem*& i : items) ideleteitem_impl(&i);
}

}  // namespace
