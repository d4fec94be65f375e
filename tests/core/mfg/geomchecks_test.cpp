// Geometry checks on small designs: the check record, group sections, the
// grouping of hits, and the point and over-run checks with their repairs.
#include "core/mfg/geomchecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/model/sectiontree.h"
#include "tests/core/model/designfixture.h"

namespace {

// Holds one check record and the anomaly list found with it. Tests go through run() and then
// fix(), or set up the record by hand when a field other than the tolerance, angle and threshold
// matters. Both members are released at the end of a test, and the pool count then has to be zero,
// so a test that builds anomaly nodes of its own must hand them to `list` or free them itself.
class GeomChecks : public DesignTest {
 protected:
  // The anomalies and the record go before the base fixture takes the design down. Tests also call
  // this by hand between rounds, so it has to cope with members that were emptied already.
  void TearDown() override {
    ideleteanomalies_impl(&list);
    iDeleteCommandData_impl(&data);
    // Zero after a release means this counts what is in use, the opposite sense to
    // pooledtreenodes(), which grows as nodes are given back.
    EXPECT_EQ(pooledanomalies(), 0) << "every anomaly and node is released";
    DesignTest::TearDown();
  }
  // Releases the record and list of the previous call first, so an anomaly pointer or value needed
  // across two runs must be copied beforehand. A negative angle keeps what the fresh record came
  // with; zero is a real angle and is set. The list returned belongs to the fixture.
  zanomaly* run(int code, float tolerance = 0.25f, float angle = -1.0f, float threshold = 0.0f) {
    iDeleteCommandData_impl(&data);
    ideleteanomalies_impl(&list);
    EXPECT_TRUE(iGetFilterCommandData_impl(&data, code));
    data.tolerance = tolerance;
    data.threshold = threshold;
    if (angle >= 0) data.angle = angle;
    list = iGetAnomalies_impl(&doc, &view, &data);
    return list;
  }
  // With `all` false the repair takes just the anomalies whose `selected` flag is set. The list is
  // passed by its address, so read it again from its head afterwards.
  void fix(bool all = true) { iFixAnomalies_impl(&doc, &view, &data, &list, all); }
  static int count(const zanomaly* a) {
    int n = 0;
    for (; a != nullptr; a = a->next) ++n;
    return n;
  }
  // Gives the item numbers in the order of the hits, so comparisons with it check that order too.
  static std::vector<int> itemnums(const zanomaly* a) {
    std::vector<int> out;
    for (const zanomalyitem* n = a->items; n != nullptr; n = n->next) out.push_back(getitemnumber(n->item));
    return out;
  }
  // Gives null both when the number is free and when it names a section, because a split item is
  // replaced by a section. Tests that follow it with -> rely on the number still being a line.
  const zlineitem* docline(zitemtree* section, int number) {
    zitemtree* n = nullptr;
    finditembynum(section, number, &n);
    return n != nullptr && n->kind == TREE_LEAF ? asline(n->item) : nullptr;
  }
  void addlinerule(zitemtree* section, int number, float x0, float y0, float x1, float y1, int16_t rule) {
    additemnode(&doc, line(number, x0, y0, x1, y1, rule), section, nullptr);
  }

  // Value-initialised, so releasing it before a check has been set up finds nothing held.
  zcommanddata data{};
  zanomaly* list = nullptr;
};

TEST_F(GeomChecks, FreshRecordsAndTheirTrees) {
  for (int code : {197}) {
    zcommanddata d{};
    initcommanddata(&d, code);
    EXPECT_FLOAT_EQ(d.angle, code == 250 ? 60.0f : 5.0f) << code;
    EXPECT_FLOAT_EQ(d.tolerance, 0.25f);
    EXPECT_FLOAT_EQ(d.threshold, 0.0f);
    EXPECT_EQ(d.code, code);
  }
  // No lines: an empty tree, and no check finds anything.
  EXPECT_TRUE(iGetFilterCommandData_impl(&data, 144));
  // An empty design is no failure: the call returns true and leaves the tree null, and the checks
  // must accept that.
  EXPECT_EQ(data.tree, nullptr);
  for (int code : {138, 144, 197, 250, 328}) EXPECT_EQ(run(code), nullptr) << code;
  iDeleteCommandData_impl(&data);
  iDeleteCommandData_impl(&data);  // nothing held: nothing done

  addline(doc.rootsection, 100, 0, 0, 10, 0);
  EXPECT_TRUE(iGetFilterCommandData_impl(&data, 144));
  ASSERT_NE(data.tree, nullptr);
  EXPECT_EQ(data.selection, nullptr);
  // The pool counts free nodes here, so releasing the record's copies must raise the number.
  const int before = pooledtreenodes();
  iDeleteCommandData_impl(&data);
  EXPECT_EQ(data.tree, nullptr);
  EXPECT_GT(pooledtreenodes(), before) << "the copies go back to the pool";

  // Reset keeps the code and the values and takes the copies again.
  EXPECT_TRUE(iGetFilterCommandData_impl(&data, 197));
  // The tolerance is changed and a second line added after the copies were taken. Two entries
  // after the reset show that the tree was copied anew, and the 0.7 that the settings were kept.
  data.tolerance = 0.7f;
  addline(doc.rootsection, 200, 0, 5, 10, 5);
  EXPECT_TRUE(iResetFilterCommandData_impl(&data));
  EXPECT_EQ(data.code, 197);
  EXPECT_FLOAT_EQ(data.tolerance, 0.7f);
  zcheckwalk walk(&data, 1);
  EXPECT_EQ(walk.entries().size(), 2u);

  // Without a loaded design both taking and resetting a record fail. The flag is put back so that
  // the rest of the test and the teardown see a loaded design.
  doc.loaded = 0;
  zcommanddata other{};
  EXPECT_FALSE(iGetFilterCommandData_impl(&other, 144));
  EXPECT_FALSE(iResetFilterCommandData_impl(&data));
  doc.loaded = 1;
}

// What lies on a locked layer is neither checked nor repaired; with the lock
// taken off it is checked again.
TEST_F(GeomChecks, LockedLayersAreLeftOut) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addsection(doc.rootsection, "O1", 200);
  addline(sec(":O1"), 100, 0, 5, 10, 5);
  addline(sec(":O1"), 200, 5, 0, 5, 10);
  // A lock counts only for overlays up to the value of ZNOL, so without this line the lock flag
  // set next would have no effect.
  setrealvarbyname(&doc, "ZNOL", 1);
  doc.overlaylocks[1] = 1;
  EXPECT_TRUE(iGetFilterCommandData_impl(&data, 144));
  {
    // The inner block ends the walk before run() releases the record it was built from.
    zcheckwalk walk(&data, 1);
    ASSERT_EQ(walk.entries().size(), 1u);
    EXPECT_EQ(getitemnumber(walk.entries()[0].item), 100);
  }
  // The crossing of the two locked lines is no anomaly.
  EXPECT_EQ(run(144), nullptr);
  doc.overlaylocks[1] = 0;
  // The copies are taken with the locks as they stand at that moment, so clearing the lock shows
  // up only after a reset: one line of the base design plus two of the overlay.
  EXPECT_TRUE(iResetFilterCommandData_impl(&data));
  zcheckwalk walk(&data, 1);
  EXPECT_EQ(walk.entries().size(), 3u);
  doc.overlaylocks[1] = 0;
}

// groupsection() works from the path text: it goes down to the group and drops what follows. The
// first path is not a section of this design as a whole, yet gives :L1; the third has no group in
// it and gives null without raising a message.
TEST_F(GeomChecks, GroupSections) {
  addsection(doc.rootsection, "L1", 100);
  addsection(doc.rootsection, "O3", 200);
  addsection(sec(":O3"), "U1", 100);
  addsection(sec(":O3:U1"), "X", 100);
  addsection(doc.rootsection, "SHEET", 300);
  EXPECT_EQ(groupsection(":L1O3:U1"), sec(":L1"));
  EXPECT_EQ(groupsection(":O3:U1:X"), sec(":O3:U1"));
  EXPECT_EQ(groupsection(":SHEET"), nullptr);
  EXPECT_TRUE(msgok());
  // Two items belong together in one group, or in one section.
  addline(sec(":O3:U1"), 200, 0, 0, 1, 0);
  addline(sec(":O3:U1:X"), 100, 0, 0, 1, 0);
  addline(sec(":SHEET"), 100, 0, 0, 1, 0);
  addline(doc.rootsection, 400, 0, 0, 1, 0);
  EXPECT_TRUE(iGetFilterCommandData_impl(&data, 144));
  zcheckwalk walk(&data, 1);
  // One line in the group, one in a section below it, one in a plain section and one at the root.
  ASSERT_EQ(walk.entries().size(), 4u);
  std::vector<zitemtree*> secs;
  for (const auto& e : walk.entries()) secs.push_back(e.section);
  // Four entries make six pairs. The group and the section inside it share a group; the plain
  // section and the root have none and are different sections, so they pair with nothing.
  int together = 0;
  for (size_t i = 0; i < secs.size(); ++i)
    for (size_t j = i + 1; j < secs.size(); ++j) together += belongtogether(secs[i], secs[j]) ? 1 : 0;
  EXPECT_EQ(together, 1) << "only the two of :O3:U1";
}

TEST_F(GeomChecks, SplitsOfAnXAndATee) {
  addline(doc.rootsection, 1200, 0, 0, 10, 10);
  addline(doc.rootsection, 1300, 0, 10, 10, 0);
  addline(doc.rootsection, 1400, 20, 0, 30, 0);
  addline(doc.rootsection, 1500, 25, 0, 25, 5);  // a T: ends on 1400
  addline(doc.rootsection, 1600, 40, 0, 50, 0);
  addline(doc.rootsection, 1700, 40.003f, -1, 40.003f, 1);  // crosses within 0.005 of 1600's end
  ASSERT_EQ(count(run(144)), 3);
  EXPECT_EQ(itemnums(list), (std::vector<int>{1200, 1300}));
  EXPECT_NEAR(list->shape[0], 5.0f, 1e-4f);
  EXPECT_EQ(itemnums(list->next), (std::vector<int>{1400}));
  EXPECT_EQ(itemnums(list->next->next), (std::vector<int>{1700}));
  // Taken before the repair because all three anomalies together must add a single step.
  const int steps = doc.undo.undocount;
  fix();
  EXPECT_EQ(doc.undo.undocount, steps + 1) << "one undo step";
  // A split item becomes a section named W and its old number, which keeps that number as its
  // place and holds the pieces as 100, 200. Items that were not cut get no such section.
  zitemtree* w = sec(":W1200");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->firstnum, 1200);
  EXPECT_EQ(numbers(w), (std::vector<int>{100, 200}));
  EXPECT_NE(sec(":W1300"), nullptr);
  EXPECT_NE(sec(":W1400"), nullptr);
  EXPECT_EQ(sec(":W1500"), nullptr);
  EXPECT_EQ(sec(":W1600"), nullptr);
  // The pieces run from the end back: 100 is the part at the item's end.
  EXPECT_FLOAT_EQ(docline(w, 100)->geom.endx, 10.0f);
  EXPECT_FLOAT_EQ(docline(w, 200)->geom.startx, 0.0f);
}

TEST_F(GeomChecks, ShortItemsNeverSplit) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 5, -0.02f, 5, 0.02f);
  EXPECT_EQ(run(144), nullptr);
}

// After a partial repair the list holds both what was left and what was done. The chosen crossing
// of two items takes two entries afterwards, so two anomalies become three, while the first stays
// unrepaired under its number 1.
TEST_F(GeomChecks, SplitRegroupingTakesOnlyTheChosen) {
  addline(doc.rootsection, 100, 0, 0, 10, 10);
  addline(doc.rootsection, 200, 0, 10, 10, 0);
  addline(doc.rootsection, 300, 20, 0, 30, 10);
  addline(doc.rootsection, 400, 20, 10, 30, 0);
  ASSERT_EQ(count(run(144)), 2);
  // The selection flag is set by the caller; fix(false) acts on the crossing of 300 and 400 alone.
  list->next->selected = 1;
  fix(false);
  ASSERT_EQ(count(list), 3);
  EXPECT_EQ(list->number, 1) << "the one not chosen keeps its place";
  EXPECT_EQ(list->done, 0);
  EXPECT_EQ(itemnums(list), (std::vector<int>{100, 200}));
  EXPECT_EQ(list->next->done, 1);
  EXPECT_EQ(sec(":W100"), nullptr);
  EXPECT_NE(sec(":W300"), nullptr);
  EXPECT_NE(sec(":W400"), nullptr);
}

// The repair compares the kind of each anomaly with the code of the record. With the code changed
// after detection nothing matches, so the split is not marked done and the design stays as it was.
TEST_F(GeomChecks, RepairsOnlyTheRecordsKind) {
  addline(doc.rootsection, 100, 0, 0, 10, 10);
  addline(doc.rootsection, 200, 0, 10, 10, 0);
  ASSERT_EQ(count(run(144)), 1);
  data.code = 197;
  fix();
  EXPECT_EQ(list->done, 0);
  EXPECT_EQ(sec(":W100"), nullptr);
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{100, 200}));
}

// The ends of 200 and 300 are 0.32 apart, more than the tolerance of 0.25, but both lie 0.22 from
// the end of 100, so the three make one anomaly. The horizontal line fixes y at 0, since moving
// its end up or down would tilt it; x is left open by the test, which asks only that the moved
// ends agree on it.
TEST_F(GeomChecks, MergesOntoTheHorizontal) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);        // horizontal, ends at (10, 0)
  addline(doc.rootsection, 200, 10.2f, 0.1f, 15, 8);  // starts near it
  addline(doc.rootsection, 300, 10.1f, -0.2f, 12, -9);
  ASSERT_EQ(count(run(197)), 1);
  EXPECT_EQ(list->count, 3);
  EXPECT_FLOAT_EQ(list->shape[1], 0.0f) << "y of the horizontal line";
  // An anomaly carries its own functions for checking and previewing, which take the anomaly
  // itself as argument.
  EXPECT_TRUE(list->isvalid(list));
  zitem* preview = list->preview(list);
  EXPECT_EQ(countlist(preview), 3);
  // The preview is a list of new items that the caller has to delete; it is not part of the
  // anomaly.
  idelitemlist_impl(&preview);
  fix();
  const float x = list->shape[0];
  EXPECT_FLOAT_EQ(docline(doc.rootsection, 100)->geom.endx, x);
  EXPECT_FLOAT_EQ(docline(doc.rootsection, 200)->geom.startx, x);
  EXPECT_FLOAT_EQ(docline(doc.rootsection, 300)->geom.starty, 0.0f);
  EXPECT_FLOAT_EQ(docline(doc.rootsection, 300)->geom.endy, -9.0f) << "the far end stays";
}

// The threshold decides between reporting and repairing during detection: a value strictly below
// it is mended on the spot and left out of the list. The result may thus be null although the
// design was changed.
TEST_F(GeomChecks, ThresholdRepairsWhileDetecting) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10, 0.1f, 10, 8);
  // Threshold 0: reported, nothing moved.
  ASSERT_EQ(count(run(197)), 1);
  // Copied out because the next run() deletes the anomaly it is read from.
  const float value = list->value;
  EXPECT_FLOAT_EQ(docline(doc.rootsection, 200)->geom.starty, 0.1f);
  // Equal to the value: still reported.
  EXPECT_EQ(count(run(197, 0.25f, -1, value)), 1);
  EXPECT_FLOAT_EQ(docline(doc.rootsection, 200)->geom.starty, 0.1f);
  // Above: repaired at once and not listed.
  EXPECT_EQ(run(197, 0.25f, -1, value + 0.01f), nullptr);
  EXPECT_FLOAT_EQ(docline(doc.rootsection, 200)->geom.starty, 0.0f);
}

// A pile of tiny items at one point: the hits fill one anomaly after the
// other instead of each starting one of its own once the first is full, and
// the repair clears the pile.
TEST_F(GeomChecks, MergesOfAPileFillTheirAnomalies) {
  // Both ends of a 0.001 long line lie within the tolerance of the pile, yet the counts add up to
  // 2500, so an item enters once and not once per end. One anomaly holds at most 1000 hits: 1000,
  // 1000 and the remaining 500.
  for (int i = 0; i < 2500; ++i) addline(doc.rootsection, 1 + i, 5, 5, 5.001f, 5);
  ASSERT_EQ(count(run(197)), 3);
  EXPECT_EQ(list->count, 1000);
  EXPECT_EQ(list->next->count, 1000);
  EXPECT_EQ(list->next->next->count, 500);
  fix();
  // Moving both ends of an item to one point would leave it without length, so the merge deletes
  // it, here the whole pile.
  EXPECT_TRUE(numbers(doc.rootsection).empty());
}

// The line rises by 1 degree, 0.01745 radians, over a length of 20, so its end is 0.349 off the
// axis. It is reported when both limits are above that: a tolerance of 0.25 fails on the distance
// and an angle of 0.01 on the slope. The exactly horizontal line is never a hit.
TEST_F(GeomChecks, NearAxisLines) {
  const float a = 1.0f * 3.14159265f / 180.0f;
  addline(doc.rootsection, 100, 0, 0, 20 * std::cos(a), 20 * std::sin(a));
  addline(doc.rootsection, 200, 0, 10, 20, 10);  // exactly horizontal
  struct {
    float tol, angle;
    int want;
  } cases[] = {{0.5f, 0.1f, 1}, {0.25f, 0.1f, 0}, {0.5f, 0.01f, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(count(run(138, c.tol, c.angle)), c.want) << c.tol << " " << c.angle;
  }
  run(138, 0.5f, 0.1f);
  ASSERT_NE(list, nullptr);
  // Marked as not fixable, so asking to repair everything still leaves the line at its slope.
  EXPECT_EQ(list->fixable, 0);
  EXPECT_NEAR(list->value, 20 * std::sin(a), 1e-3f);
  fix();
  EXPECT_FLOAT_EQ(docline(doc.rootsection, 100)->geom.endy, 20 * std::sin(a)) << "reported only";
}

TEST_F(GeomChecks, ShortLines) {
  addline(doc.rootsection, 100, 0, 0, 0.2f, 0);         // lone
  addline(doc.rootsection, 200, 10, 0, 30, 0);
  addline(doc.rootsection, 300, 30, 0, 30.2f, 0);       // hangs off 200
  addline(doc.rootsection, 400, 50, 0, 51, 0);          // 1 long, both ends joined
  addline(doc.rootsection, 500, 49, 1, 50, 0);
  addline(doc.rootsection, 600, 51, 0, 52, 1);
  ASSERT_EQ(count(run(328)), 2);
  EXPECT_EQ(itemnums(list), (std::vector<int>{100}));
  EXPECT_EQ(itemnums(list->next), (std::vector<int>{300}));
  // The place reported is the middle of the short line: x from 0 to 0.2 gives 0.1.
  EXPECT_NEAR(list->shape[0], 0.1f, 1e-6f);
  fix();
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{200, 400, 500, 600}));
}

// The value is the distance from the stray end to the crossing, here from (5, -0.1) to (5, 0). The
// repair moves that end alone, and a second run has to find nothing, or repairs would repeat for
// ever.
TEST_F(GeomChecks, OverAndUnderRuns) {
  // Over-run: a vertical end 0.1 past a horizontal.
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 5, 5, 5, -0.1f);
  // The angle is in radians and is the least angle at which two lines are compared: 1.0 is about
  // 57 degrees, so a right angle passes.
  ASSERT_EQ(count(run(250, 0.25f, 1.0f)), 1);
  EXPECT_EQ(itemnums(list), (std::vector<int>{200}));
  EXPECT_NEAR(list->value, 0.1f, 1e-5f);
  fix();
  EXPECT_FLOAT_EQ(docline(doc.rootsection, 200)->geom.endy, 0.0f);
  EXPECT_FLOAT_EQ(docline(doc.rootsection, 200)->geom.starty, 5.0f);
  EXPECT_EQ(run(250, 0.25f, 1.0f), nullptr) << "it lies on the line now";
}

// An end that stops short is treated like one that runs past: it is moved to where the line would
// meet the other.
TEST_F(GeomChecks, UnderRunsAndAngles) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 5, 5, 5, 0.1f);  // stops 0.1 short
  // 20 degrees to the horizontal, its end 0.1 past it.
  const float a = 20.0f * 3.14159265f / 180.0f;
  addline(doc.rootsection, 300, 30, 0, 40, 0);
  // The end lies 0.1 past the horizontal measured along the line, well within the tolerance. The
  // angle of 20 degrees, 0.35 radians, is below the 1.0 asked for, and that alone keeps the line
  // out.
  addline(doc.rootsection, 400, 35 + 5 * std::cos(a), 5 * std::sin(a), 35 - 0.1f * std::cos(a), -0.1f * std::sin(a));
  ASSERT_EQ(count(run(250, 0.25f, 1.0f)), 1);
  EXPECT_EQ(itemnums(list), (std::vector<int>{200}));
  fix();
  EXPECT_FLOAT_EQ(docline(doc.rootsection, 200)->geom.endy, 0.0f);
}

// One end runs 0.1 past the horizontal from above, the other stops 0.05 short of it from below.
// Both belong at (5, 0), so they are two hits of one anomaly and not two anomalies.
TEST_F(GeomChecks, TwoEndsToOneCrossing) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 5, 5, 5, -0.1f);
  addline(doc.rootsection, 300, 5, -5, 5, -0.05f);
  ASSERT_EQ(count(run(250, 0.25f, 1.0f)), 1);
  EXPECT_EQ(itemnums(list), (std::vector<int>{200, 300}));
}

// Builds a hit by hand to reach the end-moving code directly. The point given to newanomalyitem()
// picks the end: (0, 0) is the start of the line, hence atstart 1.
TEST_F(GeomChecks, MovingAnEndOntoTheOtherDeletes) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  EXPECT_TRUE(iGetFilterCommandData_impl(&data, 250));
  zcheckwalk walk(&data, 1);
  ASSERT_EQ(walk.entries().size(), 1u);
  // The node takes over this copy and frees it with itself, so the item of the record's tree must
  // not be handed to it. The link is cleared so that the node holds one item and no tail of a
  // list.
  zitem* copy = icopyitem_impl(walk.entries()[0].item);
  copy->next = nullptr;
  zanomalyitem* node = newanomalyitem(walk.entries()[0].section, copy, 0, 0);
  EXPECT_EQ(node->atstart, 1);
  // The start is moved to where the line already ends. An item without length may not remain, so
  // it is deleted from the design.
  moveanomalyend(node, {10, 0});
  EXPECT_TRUE(numbers(doc.rootsection).empty());
  // An item that is gone is passed over silently.
  moveanomalyend(node, {5, 0});
  // Deletes the item from the design and not the node, which therefore still has to be freed
  // below.
  deleteanomalyitem(node);
  EXPECT_TRUE(msgok());
  freeanomalyitems(&node);
}

// Two hits at the same place would normally be gathered into one anomaly. They come from one item
// here, so they are kept apart; otherwise a repair would act twice on the same item within one
// anomaly.
TEST_F(GeomChecks, TwoHitsOfOneItemNeverShare) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  EXPECT_TRUE(iGetFilterCommandData_impl(&data, 197));
  zcheckwalk walk(&data, 1);
  const zcheckentry& e = walk.entries()[0];
  zanomalyitem* hits = nullptr;
  for (int k = 0; k < 2; ++k) {
    zitem* c = icopyitem_impl(e.item);
    c->next = nullptr;
    zanomalyitem* h = newanomalyitem(e.section, c, 5, 0);
    // Each hit is put in front of the last, giving the singly linked list that gatheranomalies()
    // takes over; from then on the fixture frees the hits through `list`.
    h->next = hits;
    hits = h;
  }
  // The record was taken as a merge check; its code is changed so that it agrees with the kind
  // passed to the gathering.
  data.code = 250;
  list = gatheranomalies(hits, &data, 250);
  EXPECT_EQ(count(list), 2);
  EXPECT_EQ(list->next->number, 2);
}

TEST_F(GeomChecks, DoubleLinesOverlapping) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 6, 0, 16, 0);
  addline(doc.rootsection, 300, 0, 10.3f, 10, 10.3f);  // 0.3 above 100's twin
  addline(doc.rootsection, 400, 0, 10, 10, 10);
  addline(doc.rootsection, 500, 30, 0, 40, 0);
  addline(doc.rootsection, 600, 30, 0, 30 + 10 * std::cos(0.5236f), 10 * std::sin(0.5236f));  // 30 degrees
  ASSERT_EQ(count(run(82, 0.25f, 0.1f)), 1) << "each pair once; apart or at an angle: none";
  EXPECT_EQ(itemnums(list), (std::vector<int>{100, 200}));
  EXPECT_NEAR(list->value, 0.0f, 1e-5f);
  // The two new items are the lines as they will be after the repair, worked out during detection.
  // With equal rules the first is cut back to 0..6 and the second keeps 6..16, so the doubled part
  // is covered once.
  ASSERT_EQ(countlist(list->newitems), 2);
  fix();
  const zlineitem* first = docline(doc.rootsection, 100);
  EXPECT_FLOAT_EQ(first->geom.startx, 0.0f);
  EXPECT_NEAR(first->geom.endx, 6.0f, 1e-4f);
  EXPECT_FLOAT_EQ(docline(doc.rootsection, 200)->geom.startx, 6.0f);
  EXPECT_FLOAT_EQ(docline(doc.rootsection, 200)->geom.endx, 16.0f);
}

// With different rules the line of the higher rule gives way, whichever is longer. The short line
// lies wholly within the long one, so cutting the long one leaves two pieces and cutting the short
// one leaves nothing.
TEST_F(GeomChecks, DoubleLineCutsTheHigherCode) {
  struct {
    int16_t shortrule, longrule;
  } cases[] = {{1, 2}, {2, 1}};
  for (const auto& c : cases) {
    // A fresh design each round; the saved current pair stays the one from
    // before the test.
    TearDown();
    // SetUp must follow the TearDown before it directly, since everything below needs a design to
    // write to.
    SetUp();
    addlinerule(doc.rootsection, 100, 3, 0, 5, 0, c.shortrule);
    addlinerule(doc.rootsection, 200, 0, 0, 10, 0, c.longrule);
    addline(doc.rootsection, 201, 50, 50, 60, 50);  // the number above is taken
    ASSERT_EQ(count(run(82, 0.25f, 0.1f)), 1) << c.shortrule;
    fix();
    if (c.shortrule < c.longrule) {
      EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{100, 200, 201, 202}));
      EXPECT_NEAR(docline(doc.rootsection, 200)->geom.endx, 3.0f, 1e-4f);
      EXPECT_NEAR(docline(doc.rootsection, 201)->geom.startx, 5.0f, 1e-4f);
      EXPECT_FLOAT_EQ(docline(doc.rootsection, 202)->geom.startx, 50.0f) << "moved up by one";
    } else {
      EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{200, 201}));
    }
    ideleteanomalies_impl(&list);
    iDeleteCommandData_impl(&data);
  }
}

// A design placed from another file: its items are never cut, and a pair of
// them both placed is left alone.
TEST_F(GeomChecks, DoubleLinesSpareIncludedItems) {
  // A second design owned by the test and placed in the first through a section item that refers
  // to it by file name. It must outlive the tree of `doc`, which is why the end of the test takes
  // things down by hand.
  zdoc_tag placed{};
  initdoc(&placed);
  std::strncpy(placed.docfilename, "PLACED.DES", sizeof placed.docfilename - 1);
  placed.rootsection = newnamedtreenode("");
  // Of a higher rule than the design's own line: by rules alone it would be
  // the one cut.
  additemnode(&placed, line(100, 0, 0, 10, 0, 2), placed.rootsection, nullptr);
  additemnode(&placed, line(200, 0, 5, 10, 5), placed.rootsection, nullptr);
  additemnode(&placed, line(300, 6, 5, 16, 5), placed.rootsection, nullptr);
  zitem* ref = newsectionitem();
  zsectionitem* s = assection(ref);
  s->itemnum = 500;
  std::memcpy(s->name, "INC", 3);
  s->include = 1;
  std::strncpy(s->u.filename, placed.docfilename, sizeof s->u.filename - 1);
  s->placement = identitytrans;
  addincludenode(ref, &placed, doc.rootsection);
  // The reference is deleted straight after the node was made, so the tree does not depend on this
  // item.
  ideleteitem_impl(&ref);
  addline(doc.rootsection, 100, 6, 0, 16, 0);  // on the placed 100

  // Both pairs overlap from x = 6 to 10: the design's own line with the placed one at y = 0, and
  // two placed lines at y = 5.
  ASSERT_EQ(count(run(82, 0.25f, 0.1f)), 2);
  fix();
  EXPECT_EQ(list->done, 1);
  // Done means dealt with and not changed: the pair inside the placed design is marked so too,
  // although its lines stay as they were.
  EXPECT_EQ(list->next->done, 1);
  const zlineitem* own = docline(doc.rootsection, 100);
  ASSERT_NE(own, nullptr);
  EXPECT_NEAR(own->geom.startx, 10.0f, 1e-4f) << "the design's own line is cut";
  EXPECT_FLOAT_EQ(own->geom.endx, 16.0f);
  EXPECT_FLOAT_EQ(docline(placed.rootsection, 100)->geom.endx, 10.0f) << "the placed one is not";
  EXPECT_EQ(numbers(placed.rootsection), (std::vector<int>{100, 200, 300}));
  EXPECT_FLOAT_EQ(docline(placed.rootsection, 200)->geom.endx, 10.0f) << "both placed: left alone";
  EXPECT_FLOAT_EQ(docline(placed.rootsection, 300)->geom.startx, 6.0f);

  // The order matters: the anomalies and the record first, then the tree that refers to the placed
  // design, and the placed design last. A new empty root is put in, and both work environments are
  // set to it, because they would otherwise still refer to the deleted tree when the base fixture
  // takes over.
  ideleteanomalies_impl(&list);
  iDeleteCommandData_impl(&data);
  ideletetree_impl(&doc.rootsection);
  doc.rootsection = newnamedtreenode("");
  initenviron(&doc, doc.rootsection, &doc.workenv);
  initenviron(&doc, doc.rootsection, &view.workenv);
  freedoc(&placed);
}

// In layout mode ends that meet a placed design's end move to it; the
// anomaly stays one that may be repaired however its hits came in.
TEST_F(GeomChecks, MergesWithAPlacedEndMoveToIt) {
  zdoc_tag placed{};
  initdoc(&placed);
  std::strncpy(placed.docfilename, "PLACED.DES", sizeof placed.docfilename - 1);
  placed.rootsection = newnamedtreenode("");
  additemnode(&placed, line(100, 0, 0, 10, 0), placed.rootsection, nullptr);
  zitem* ref = newsectionitem();
  zsectionitem* s = assection(ref);
  s->itemnum = 100;
  std::memcpy(s->name, "INC", 3);
  s->include = 1;
  std::strncpy(s->u.filename, placed.docfilename, sizeof s->u.filename - 1);
  s->placement = identitytrans;
  addincludenode(ref, &placed, doc.rootsection);
  ideleteitem_impl(&ref);
  // Numbered after the placed design, so that its hit comes second.
  addline(doc.rootsection, 600, 10.1f, 0, 20, 0);

  // The record is set up here and not through run(), because the layout flag has to be set between
  // taking the record and searching.
  iDeleteCommandData_impl(&data);
  ASSERT_TRUE(iGetFilterCommandData_impl(&data, 197));
  data.layout = 1;
  list = iGetAnomalies_impl(&doc, &view, &data);
  ASSERT_EQ(count(list), 1);
  ASSERT_EQ(list->count, 2);
  EXPECT_TRUE(sectionisincluded(list->items->section)) << "the placed end comes first";
  EXPECT_EQ(list->fixable, 1);
  // The ends are at 10.0 and 10.1. A point between them would require moving the placed end, so
  // the target is exactly 10.
  EXPECT_FLOAT_EQ(list->shape[0], 10.0f) << "the placed end stays where it is";
  zitem* preview = mergepreview(list);
  ASSERT_NE(preview, nullptr);
  // Items shown for a repairable anomaly carry type code 83; the next test finds 84 on those that
  // may not be repaired.
  EXPECT_EQ(ashdr(preview)->typecode, 83);
  idelitemlist_impl(&preview);

  ideleteanomalies_impl(&list);
  iDeleteCommandData_impl(&data);
  // Taken down in the same order as in the test above and for the same reasons: the tree before
  // the placed design it refers to, then a new root for both environments.
  ideletetree_impl(&doc.rootsection);
  doc.rootsection = newnamedtreenode("");
  initenviron(&doc, doc.rootsection, &doc.workenv);
  initenviron(&doc, doc.rootsection, &view.workenv);
  freedoc(&placed);
}

// In layout mode a gap row inside a placed design may not be refilled: it is
// marked so, and its display shows it as such; the design's own row may.
TEST_F(GeomChecks, GapRowsInsidePlacedDesignsAreShownUnfixable) {
  zdoc_tag placed{};
  initdoc(&placed);
  std::strncpy(placed.docfilename, "PLACED.DES", sizeof placed.docfilename - 1);
  placed.rootsection = newnamedtreenode("");
  additemnode(&placed, line(100, 0, 0, 10, 0), placed.rootsection, nullptr);
  additemnode(&placed, line(200, 10.1f, 0, 20.1f, 0), placed.rootsection, nullptr);
  additemnode(&placed, line(300, 20.2f, 0, 30.2f, 0), placed.rootsection, nullptr);
  zitem* ref = newsectionitem();
  zsectionitem* s = assection(ref);
  s->itemnum = 500;
  std::memcpy(s->name, "INC", 3);
  s->include = 1;
  std::strncpy(s->u.filename, placed.docfilename, sizeof s->u.filename - 1);
  s->placement = identitytrans;
  addincludenode(ref, &placed, doc.rootsection);
  ideleteitem_impl(&ref);
  addline(doc.rootsection, 100, 0, 50, 10, 50);
  addline(doc.rootsection, 200, 10.1f, 50, 20.1f, 50);
  addline(doc.rootsection, 300, 20.2f, 50, 30.2f, 50);

  iDeleteCommandData_impl(&data);
  ASSERT_TRUE(iGetFilterCommandData_impl(&data, 118));
  // Set after the record is taken and before the search, which run() leaves no room for.
  data.layout = 1;
  list = iGetAnomalies_impl(&doc, &view, &data);
  ASSERT_EQ(count(list), 2);
  int fixable = 0;
  for (const zanomaly* a = list; a != nullptr; a = a->next) {
    ASSERT_NE(a->displayitems, nullptr);
    // The placed row lies at y = 0 and the own one at y = 50, so the height tells them apart
    // whatever order they are found in.
    const bool inside = a->items->item != nullptr && asline(a->items->item)->geom.starty < 25.0f;
    EXPECT_EQ(a->fixable, inside ? 0 : 1);
    EXPECT_EQ(ashdr(a->displayitems)->typecode, inside ? 84 : 83);
    fixable += a->fixable;
  }
  EXPECT_EQ(fixable, 1);

  ideleteanomalies_impl(&list);
  iDeleteCommandData_impl(&data);
  ideletetree_impl(&doc.rootsection);
  doc.rootsection = newnamedtreenode("");
  initenviron(&doc, doc.rootsection, &doc.workenv);
  initenviron(&doc, doc.rootsection, &view.workenv);
  freedoc(&placed);
}

// A hundred overlays of one design, each with the same X: every line is
// split once at the common crossing, in one undo step; pieces of a row that
// lie in different overlays never make a gap row.
TEST_F(GeomChecks, AHundredOverlays) {
  // Sections are numbered 100 to 10000, so that each overlay has its own place under the root.
  for (int o = 1; o <= 100; ++o) {
    const std::string name = "O" + std::to_string(o);
    addsection(doc.rootsection, name.c_str(), 100 * o);
    zitemtree* u = addsection(sec((":" + name).c_str()), "U1", 100);
    addline(u, 100, 0, 0, 10, 10);
    addline(u, 200, 0, 10, 10, 0);
    // Even overlays hold the piece from 20 to 30 and odd ones that from 30.1 to 40.1. Were the
    // overlays looked at together, the gaps of 0.1 would make rows.
    addline(u, 300, 20 + 10.1f * (o % 2), 0, 30 + 10.1f * (o % 2), 0);
  }
  EXPECT_EQ(run(118), nullptr) << "the row's pieces lie in different overlays";
  ASSERT_EQ(count(run(144)), 1);
  // Two crossing lines in each of a hundred overlays, all through (5, 5), so one anomaly holds 200
  // hits, and its repair splits every line inside its own overlay.
  EXPECT_EQ(list->count, 200);
  const int steps = doc.undo.undocount;
  fix();
  EXPECT_EQ(doc.undo.undocount, steps + 1);
  for (int o : {1, 50, 100}) {
    const std::string u = ":O" + std::to_string(o) + ":U1";
    EXPECT_NE(sec((u + ":W100").c_str()), nullptr) << o;
    EXPECT_NE(sec((u + ":W200").c_str()), nullptr) << o;
  }
  EXPECT_EQ(run(144), nullptr);
}

TEST_F(GeomChecks, LockedOverlaysAreLeftAlone) {
  // An X in overlay 2 and one in the base design: with overlay 2 locked
  // only the base design's crossing is found; a lock flag beyond the
  // design's overlays ("ZNOL") locks nothing.
  addsection(doc.rootsection, "O2", 200);
  zitemtree* u = addsection(sec(":O2"), "U1", 100);
  addline(u, 100, 0, 0, 10, 10);
  addline(u, 200, 0, 10, 10, 0);
  addline(doc.rootsection, 300, 20, 0, 30, 10);
  addline(doc.rootsection, 400, 20, 10, 30, 0);
  setrealvarbyname(&doc, "ZNOL", 2);
  doc.overlaylocks[2] = 1;
  ASSERT_EQ(count(run(144)), 1);
  EXPECT_EQ(itemnums(list), (std::vector<int>{300, 400}));
  // The lock flag of overlay 2 stays set; lowering ZNOL to 1 puts it out of range, so the second
  // crossing is found again. run() takes a new record each time, so no reset is needed.
  setrealvarbyname(&doc, "ZNOL", 1);
  EXPECT_EQ(count(run(144)), 2);
  doc.overlaylocks[2] = 0;
}

// Three pieces with gaps of 0.1 make one row, reported once with the gap as its value. The display
// line spans the whole row, from 0 to 30.2.
TEST_F(GeomChecks, GapRows) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10.1f, 0, 20.1f, 0);
  addline(doc.rootsection, 300, 20.2f, 0, 30.2f, 0);
  ASSERT_EQ(count(run(118)), 1);
  EXPECT_EQ(itemnums(list), (std::vector<int>{100, 200, 300}));
  EXPECT_NEAR(list->value, 0.1f, 1e-4f);
  EXPECT_NE(list->newitems, nullptr);
  ASSERT_NE(list->displayitems, nullptr);
  EXPECT_NEAR(itemlength(list->displayitems), 30.2f, 1e-3f);
}

// Each case spoils one condition of a row: the second piece has another rule, or lies 0.15 to the
// side. The offset is below the tolerance of 0.25 and still parts the pieces, so lying in line is
// judged more strictly than the gap.
TEST_F(GeomChecks, NoRowsAcrossRulesOrOffTheLine) {
  struct {
    int16_t rule;
    float offset;
  } cases[] = {{2, 0.0f}, {1, 0.15f}};
  for (const auto& c : cases) {
    // A fresh design each round; the saved current pair stays the one from
    // before the test.
    TearDown();
    SetUp();
    addline(doc.rootsection, 100, 0, 0, 10, 0);
    addlinerule(doc.rootsection, 200, 10.1f, c.offset, 20.1f, c.offset, c.rule);
    EXPECT_EQ(run(118), nullptr) << c.rule << " " << c.offset;
    ideleteanomalies_impl(&list);
    iDeleteCommandData_impl(&data);
  }
}

// The middles of the gaps are at 5.05 and 15.15, which is a quarter and three quarters of 20.2.
// That is where two even bridges would sit, so the row becomes one rule with two bridges and not
// several pieces.
TEST_F(GeomChecks, EvenGapsBecomeOneBridgedRule) {
  // Gaps where two even bridges of a 20.2 long rule sit.
  addline(doc.rootsection, 100, 0, 0, 5, 0);
  addline(doc.rootsection, 200, 5.1f, 0, 15.1f, 0);
  addline(doc.rootsection, 300, 15.2f, 0, 20.2f, 0);
  EXPECT_TRUE(iGetFilterCommandData_impl(&data, 118));
  // These two fields have no argument in run(), so the record is taken and searched by hand.
  data.fields.gap.slack = 0.05f;
  data.fields.gap.spread = 0.01f;
  list = iGetAnomalies_impl(&doc, &view, &data);
  ASSERT_EQ(count(list), 1);
  ASSERT_EQ(countlist(list->newitems), 1);
  const zlineitem* rule = asline(list->newitems);
  EXPECT_NEAR(rule->geom.length, 20.2f, 1e-3f);
  ASSERT_NE(rule->bridge, nullptr);
  EXPECT_EQ(rule->bridge->count, 2);
  EXPECT_NEAR(rule->bridge->width, 0.1f, 1e-4f);
  fix();
  // The rule made takes the number of the first piece; the other two are gone.
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{100}));
  EXPECT_NEAR(docline(doc.rootsection, 100)->geom.length, 20.2f, 1e-3f);
  ASSERT_NE(docline(doc.rootsection, 100)->bridge, nullptr);
  EXPECT_EQ(docline(doc.rootsection, 100)->bridge->count, 2);
}

// Segments of a counter-clockwise arc about (cx, cy), numbered from `first`.
void polyarc(DesignTest* t, zdoc_tag* doc, int first, int n, float cx, float cy, float r, float a0, float a1) {
  // Neighbours share an end, because q of one segment is worked out like p of the next. Twelve
  // segments over a quarter circle turn by 7.5 degrees each. With a1 below a0 the segments run
  // clockwise. The numbers go up by 100 and have to fit in 16 bits.
  for (int i = 0; i < n; ++i) {
    const float p = a0 + (a1 - a0) * i / n, q = a0 + (a1 - a0) * (i + 1) / n;
    zlineitem* l = newlinexy(cx + r * std::cos(p), cy + r * std::sin(p), cx + r * std::cos(q), cy + r * std::sin(q));
    l->itemnum = static_cast<uint16_t>(first + 100 * i);
    l->typecode = 1;
    additemnode(doc, l, doc->rootsection, nullptr);
  }
  (void)t;
}

// The arc replaces all twelve segments under the number of the first. It must keep the ends of the
// chain, hence the tight limit on endy, while the radius may differ slightly because the segments
// are chords.
TEST_F(GeomChecks, ArcsFromShortLines) {
  polyarc(this, &doc, 100, 12, 0, 0, 10, 0, 1.5707964f);
  ASSERT_EQ(count(run(366)), 1);
  EXPECT_EQ(list->count, 12);
  ASSERT_EQ(countlist(list->newitems), 1);
  const zgeomline& g = asline(list->newitems)->geom;
  EXPECT_NEAR(g.radius, 10.0f, 0.05f);
  EXPECT_GT(g.sweep, 1.5f);
  EXPECT_LT(list->value, 0.25f);
  fix();
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{100}));
  const zlineitem* arc = docline(doc.rootsection, 100);
  EXPECT_NEAR(arc->geom.radius, 10.0f, 0.05f);
  EXPECT_NEAR(arc->geom.endy, 10.0f, 1e-3f);
}

// Neither chain gives an arc: two segments are too few to be taken for one, and three in a
// straight line have no curve to fit.
TEST_F(GeomChecks, ChainsOfTwoAndStraightRuns) {
  polyarc(this, &doc, 100, 2, 0, 0, 10, 0, 0.5f);
  addline(doc.rootsection, 1000, 20, 0, 21, 0);
  addline(doc.rootsection, 1100, 21, 0, 22, 0);
  addline(doc.rootsection, 1200, 22, 0, 23, 0);
  EXPECT_EQ(run(366), nullptr);
}

// Building the chains changes the design itself: the item without length is deleted and its
// neighbours are joined across it. Rule 600 starts at (2, 0), so the run of four is cut there into
// two and two, and 600 makes a chain by itself.
TEST_F(GeomChecks, ChainsDropZeroLengthItemsAndCutAtOtherRules) {
  addline(doc.rootsection, 100, 0, 0, 1, 0);
  addline(doc.rootsection, 200, 1, 0, 2, 0);
  addline(doc.rootsection, 300, 2, 0, 2, 0);  // no length, touching
  addline(doc.rootsection, 400, 2, 0, 3, 0);
  addline(doc.rootsection, 500, 3, 0, 4, 0);
  addlinerule(doc.rootsection, 600, 2, 0, 2, 5, 2);  // another rule starts at (2, 0)
  EXPECT_TRUE(iGetFilterCommandData_impl(&data, 366));
  zcheckchain* chains = nullptr;
  EXPECT_TRUE(buildcheckchains(&data, &chains));
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{100, 200, 400, 500, 600}));
  std::vector<int> sizes;
  for (zcheckchain* c = chains; c != nullptr; c = c->next) sizes.push_back(c->count);
  EXPECT_EQ(sizes, (std::vector<int>{2, 2, 1})) << "cut where the other rule starts";
  // The chains belong to the caller and are not freed with the record.
  releasechains(&chains);
}

// The arc leaves (10, 0) almost upright and the straight lines leave it to the right, so all eight
// items first form one chain. The joints within the arc turn by 0.1 radians and the corner by
// about 1.5; with the threshold of 0.3 only the corner cuts.
TEST_F(GeomChecks, SmoothingCutsAtCorners) {
  // An L of two arcs' worth of short lines: the corner splits it.
  polyarc(this, &doc, 100, 6, 0, 0, 10, 0, 0.6f);
  addline(doc.rootsection, 5000, 10, 0, 13, 0);
  addline(doc.rootsection, 5100, 13, 0, 16, 0);
  EXPECT_TRUE(iGetFilterCommandData_impl(&data, 332));
  zcheckchain* chains = nullptr;
  buildcheckchains(&data, &chains);
  ASSERT_NE(chains, nullptr);
  ASSERT_EQ(chains->next, nullptr);
  EXPECT_EQ(chains->count, 8);
  data.threshold = 0.3f;
  // Cuts in place: the first chain stays at the head and the part cut off is linked behind it.
  splitchainsatcorners(chains, &data);
  std::vector<int> sizes;
  for (zcheckchain* c = chains; c != nullptr; c = c->next) sizes.push_back(c->count);
  EXPECT_EQ(sizes.size(), 2u) << "cut at the corner only";
  releasechains(&chains);
  run(332, 0.25f, -1, 0.3f);
  ASSERT_GE(count(list), 1);
  EXPECT_EQ(list->kind, 332);
}

TEST_F(GeomChecks, RefilledRowsMakeRoomWithoutLosingTheNextRow) {
  // Numbers without room between them: a refill that needs one rule more
  // moves the numbers after it up, and the next row is still found.
  for (int row = 0; row < 2; ++row) {
    const float y = 10.0f * row;
    addline(doc.rootsection, 100 + 3 * row, 0, y, 10, y);
    addline(doc.rootsection, 101 + 3 * row, 10.1f, y, 20.1f, y);
    addline(doc.rootsection, 102 + 3 * row, 20.2f, y, 30.2f, y);
  }
  ASSERT_EQ(count(run(118)), 2);
  // Both rows have the same lengths and gaps, so they must get the same number of new rules. The
  // count is kept for the check after the repair.
  const int made = countlist(list->newitems);
  ASSERT_EQ(countlist(list->next->newitems), made);
  fix();
  EXPECT_EQ(list->done, 1);
  EXPECT_EQ(list->next->done, 1);
  EXPECT_EQ(numbers(doc.rootsection).size(), static_cast<size_t>(2 * made));
  EXPECT_EQ(run(118), nullptr) << "both rows refilled";
  float total = 0;
  for (int n : numbers(doc.rootsection)) total += docline(doc.rootsection, n)->geom.length;
  // The lengths of the rules add up to the full rows, 30.2 each, so the new rules leave no gap
  // between them.
  EXPECT_NEAR(total, 2 * 30.2f, 1e-3f);
}

// The half circles meet at (10, 0), where the direction turns from down to up. The threshold of
// 1e6 keeps that corner from cutting the chain, so the fitting itself has to find the place to
// change from one arc to the next.
TEST_F(GeomChecks, SmoothingFollowsTwoHumpsWithTwoArcs) {
  // Two half circles side by side, both over the top: two arcs.
  polyarc(this, &doc, 100, 8, 0, 0, 10, 3.14159265f, 0.0f);
  for (int i = 0; i < 8; ++i) {
    const float p = 3.14159265f - 3.14159265f * i / 8, q = 3.14159265f - 3.14159265f * (i + 1) / 8;
    addline(doc.rootsection, 2000 + 100 * i, 20 + 10 * std::cos(p), 10 * std::sin(p), 20 + 10 * std::cos(q),
            10 * std::sin(q));
  }
  ASSERT_EQ(count(run(332, 0.25f, -1, 1e6f)), 2);
  EXPECT_EQ(list->count + list->next->count, 16) << "every item in one of the arcs";
  // With eight segments to a half circle the middle of each chord lies 0.19 inside the circle, so
  // the radius found may be a little off 10.
  EXPECT_NEAR(asline(list->newitems)->geom.radius, 10.0f, 0.3f);
  EXPECT_NEAR(asline(list->next->newitems)->geom.radius, 10.0f, 0.3f);
  fix();
  EXPECT_EQ(numbers(doc.rootsection).size(), 2u);
}

// Runs the nine checks together. Records, lists and codes are parallel arrays, and the tests use
// fixed places in them: 0 splits, 1 merges, 5 short lines, 7 and 8 the two arc fits. A list that
// still holds the marker from sentinel() was not written by the pass, which differs from null, a
// check that ran and found nothing.
class AllChecks : public GeomChecks {
 protected:
  void SetUp() override {
    GeomChecks::SetUp();
    // The order is the one the combined pass is given its records in, so it must not be changed
    // without the places used in the tests.
    const int codes[9] = {144, 197, 250, 138, 82, 328, 118, 366, 332};
    for (int i = 0; i < 9; ++i) records[i] = zcommanddata{}, codes_[i] = codes[i];
  }
  void TearDown() override {
    // The marker is a static object and must not go to the pool. The lists and records are
    // released before the base teardown, which counts what is still in use.
    for (auto& l : lists)
      if (l != sentinel()) ideleteanomalies_impl(&l);
    for (auto& r : records) iDeleteCommandData_impl(&r);
    GeomChecks::TearDown();
  }
  // Takes new records, frees the old lists and marks every slot before the pass. The pass
  // overwrites the slots without freeing them, so old lists must be gone by then. A failed ASSERT
  // in here leaves this function only, and the test goes on.
  void runall(bool withfits) {
    for (int i = 0; i < 9; ++i) {
      iDeleteCommandData_impl(&records[i]);
      ASSERT_TRUE(iGetFilterCommandData_impl(&records[i], codes_[i]));
      if (lists[i] != sentinel()) ideleteanomalies_impl(&lists[i]);
      lists[i] = sentinel();
    }
    iGetAllAnomalies_impl(&doc, &view, records, lists, withfits);
  }
  // One shared object, so its address can serve as a mark. Walked as a list it would look like one
  // blank anomaly, so compare with it before walking.
  static zanomaly* sentinel() {
    static zanomaly s{};
    return &s;
  }
  zcommanddata records[9];
  zanomaly* lists[9] = {};
  int codes_[9] = {};
};

// The same short lines as in ShortLines, but the combined pass reports only the lone one; one
// joined to a longer line is left out. The two arc fits run only when asked for, so their slots
// keep the marker after the first pass.
TEST_F(AllChecks, FitsOnlyWhenAskedAndShortChains) {
  addline(doc.rootsection, 100, 0, 0, 0.2f, 0);     // lone: short here
  addline(doc.rootsection, 200, 10, 0, 30, 0);
  addline(doc.rootsection, 300, 30, 0, 30.2f, 0);   // hangs off 200: not short here
  runall(false);
  EXPECT_EQ(lists[7], sentinel());
  EXPECT_EQ(lists[8], sentinel());
  ASSERT_EQ(count(lists[5]), 1);
  EXPECT_EQ(itemnums(lists[5]), (std::vector<int>{100}));
  EXPECT_EQ(count(lists[0]), 0);
  runall(true);
  EXPECT_NE(lists[7], sentinel());
  EXPECT_NE(lists[8], sentinel());
}

// The combined pass deletes the item without length before it looks for anomalies and then takes
// every record's copies again. Without that the records would still hold 200 and could report an
// item that is no longer in the design.
TEST_F(AllChecks, ZeroLengthItemsGoAndTheTreesAreTakenAgain) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  addline(doc.rootsection, 200, 10, 0, 10, 0);
  addline(doc.rootsection, 300, 10, 0.1f, 10, 8);
  runall(false);
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{100, 300}));
  for (int i = 0; i < 9; ++i) {
    zcheckwalk walk(&records[i], 2);
    EXPECT_EQ(walk.entries().size(), 2u) << i;
    for (const zanomaly* a = lists[i] == sentinel() ? nullptr : lists[i]; a != nullptr; a = a->next)
      for (const zanomalyitem* n = a->items; n != nullptr; n = n->next) EXPECT_NE(getitemnumber(n->item), 200);
  }
  EXPECT_EQ(count(lists[1]), 1) << "the merge of 100 and 300";
}

// Feeds the checks items without length, an end that is not a number, huge coordinates and doubled
// lines. No particular anomalies are expected: the test asks that the passes end, that each repair
// makes one undo step, and that the teardown finds nothing left in use.
TEST_F(AllChecks, DamagedDesignsEndAndFreeEverything) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> at(0.0f, 20.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  int number = 100;
  for (int i = 0; i < 300; ++i) {
    const float x = at(rng), y = at(rng);
    switch (i % 6) {
      case 0: addline(doc.rootsection, number, x, y, x, y); break;
      case 1: addline(doc.rootsection, number, x, y, x + 0.2f, y + 0.1f); break;
      case 2: addline(doc.rootsection, number, x, y, nan, y); break;
      case 3: addline(doc.rootsection, number, x, y, 1e30f, -1e30f); break;
      default: addline(doc.rootsection, number, x, y, at(rng), at(rng)); break;
    }
    ++number;
    // Two identical lines are added to every seventh round, taking two numbers more, so that
    // numbers stay unique.
    if (i % 7 == 0) {  // doubled
      addline(doc.rootsection, number, x, y, x + 3, y + 1);
      addline(doc.rootsection, number + 1, x, y, x + 3, y + 1);
      number += 2;
    }
  }
  for (int pass = 0; pass < 2; ++pass) {
    runall(true);
    clearmsg();
    // Items deleted after detection are passed over by the repairs.
    for (int k = 0; k < 40; ++k) deleteitembynum(doc.rootsection, 100 + 7 * k);
    for (int i = 0; i < 9; ++i) {
      const int steps = doc.undo.undocount;
      iFixAnomalies_impl(&doc, &view, &records[i], &lists[i], true);
      // Checked for all nine lists in both passes, so a repair makes its one step even when items
      // of its list were deleted above.
      EXPECT_EQ(doc.undo.undocount, steps + 1) << i;
    }
  }
  clearmsg();
}

// The 1500 lines of length 2 all cross at the origin, which is over a million pairs, with 20000
// items without length on top. The message tells the user that the pile was given up, and the pass
// still has to end.
TEST_F(AllChecks, APileAtOnePointEnds) {
  for (int i = 0; i < 1500; ++i) {
    const float a = 0.001f * i;
    addline(doc.rootsection, 100 + i, -std::cos(a), -std::sin(a), std::cos(a), std::sin(a));
  }
  for (int i = 0; i < 20000; ++i) addline(doc.rootsection, 1600 + i, 0, 0, 0, 0);
  runall(true);
  EXPECT_TRUE(msgis("UCKPIL")) << "the pile is not examined pair by pair";
  clearmsg();
  // The 1500 lines stay, their ends lying 1 away from the pile, and so does one of the items
  // without length.
  EXPECT_EQ(numbers(doc.rootsection).size(), 1501u) << "the items of no length touching others went";
}

}  // namespace

namespace {

// Every field a caller can read of the anomalies of a list, folded into one
// number (FNV-1a over the bytes), with the item paths and numbers.
struct zfold {
  uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
  }
  template <class T>
  void add(const T& v) {
    // Folds the bytes as they lie in memory, so T has to be a plain value; a pointer would fold an
    // address that changes from run to run.
    bytes(&v, sizeof v);
  }
  // Folds the whole chain behind the item, so list order counts. Items that are not lines add
  // their type and number only.
  void items(const zitem* i) {
    for (; i != nullptr; i = i->next) {
      add(static_cast<int>(i->type));
      add(getitemnumber(i));
      if (i->type == ITEM_LINE) {
        add(asline(i)->geom);
        add(asline(i)->typecode);
      }
    }
  }
};

// Order, grouping and coordinates all go into the number, so a difference in the last bit of one
// float changes it. An empty list gives the start value.
uint64_t foldlist(const zanomaly* list) {
  zfold f;
  for (const zanomaly* a = list; a != nullptr; a = a->next) {
    f.add(a->kind);
    f.add(a->keyword);
    f.add(a->shape);
    f.add(a->count);
    f.add(a->value);
    f.add(a->done);
    f.add(a->selected);
    f.add(a->fixable);
    f.add(a->number);
    for (const zanomalyitem* n = a->items; n != nullptr; n = n->next) {
      char path[kCheckPathSize];
      // The section goes in as its path, since its address differs between runs.
      nodepathtext(n->section, path);
      f.bytes(path, std::strlen(path));
      f.add(n->x);
      f.add(n->y);
      f.add(n->atstart);
      f.add(n->chainstart);
      f.items(n->item);
    }
    f.items(a->newitems);
    f.items(a->displayitems);
  }
  return f.h;
}

// The eight faulty figures of the check benchmarks, on a grid, each copy
// shaken a little (fixed seed), with a stretch of another rule type, arcs
// and random short lines among them.
class CheckResults : public AllChecks {
 protected:
  void build() {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> shake(-0.03f, 0.03f), at(0.0f, 700.0f), len(0.05f, 3.0f),
        turn(0.0f, 6.2831853f);
    // Runs through the whole design, so no two items share a number: 30 items in each of 49 copies
    // and 400 loose lines make 1870. Draws come from one generator, so adding or moving a draw
    // shifts the coordinates after it and with them the expected values.
    int number = 1;
    auto seg = [&](float x0, float y0, float x1, float y1, int16_t rule = 1) {
      additemnode(&doc, line(number++, x0, y0, x1, y1, rule), doc.rootsection, nullptr);
    };
    // Seven by seven copies, 100 apart, so that figures of different copies do not reach each
    // other.
    for (int c = 0; c < 49; ++c) {
      const float ox = 100.0f * (c % 7) + shake(rng), oy = 100.0f * (c / 7) + shake(rng);
      // A new draw of up to 0.03 either way at each call, small enough to leave the faults as they
      // are: a gap of 0.1 becomes 0.07 to 0.13, still under the tolerance of 0.25.
      auto j = [&]() { return shake(rng); };
      seg(ox, oy, ox + 10, oy);
      seg(ox + 6 + j(), oy, ox + 16, oy);
      seg(ox + 35, oy, ox + 45, oy);
      seg(ox + 45.1f + j(), oy, ox + 55.1f, oy);
      // In every fifth copy the last piece has another rule, so the row has to end after two
      // pieces there.
      seg(ox + 55.2f + j(), oy, ox + 65.2f, oy, c % 5 == 0 ? 2 : 1);
      // About 1 degree over a length of 20 gives an offset near 0.35, which is why the axis check
      // runs with a tolerance of 0.5 here.
      const float a = (1.0f + j()) * 3.14159265f / 180.0f;
      seg(ox, oy + 15, ox + 20 * std::cos(a), oy + 15 + 20 * std::sin(a));
      seg(ox + 35, oy + 15, ox + 42.07f + j(), oy + 22.07f);
      seg(ox + 35, oy + 22.07f, ox + 42.07f, oy + 15 + j());
      seg(ox, oy + 30, ox + 10, oy + 30);
      seg(ox + 10.1f + j(), oy + 30, ox + 20, oy + 30);
      seg(ox + 35, oy + 30, ox + 45, oy + 30);
      seg(ox + 40, oy + 35, ox + 40 + j(), oy + 29.9f + j());
      seg(ox, oy + 45, ox + 20, oy + 45);
      seg(ox + 20, oy + 45, ox + 20.2f + j(), oy + 45);
      // An arc with a line ending short of it, one running over it near its
      // end and one ending on it.
      {
        const float cx = ox + 75, cy = oy + 30, rr = 5.0f + j(), s0 = 0.1f + j(), s1 = 1.4f + j();
        zlineitem* arc = newlinexy(cx + rr * std::cos(s0), cy + rr * std::sin(s0), cx + rr * std::cos(s1),
                                   cy + rr * std::sin(s1));
        // newlinexy() gives a straight line, so the arc is filled in by hand. The fields must
        // agree with one another: the length is radius times sweep, about 5 * 1.3 = 6.5, and the
        // ends are those of the same two angles.
        arc->geom.radius = rr;
        arc->geom.centrex = cx;
        arc->geom.centrey = cy;
        arc->geom.sweep = s1 - s0;
        arc->geom.length = rr * (s1 - s0);
        arc->itemnum = static_cast<uint16_t>(number++);
        arc->typecode = 1;
        additemnode(&doc, arc, doc.rootsection, nullptr);
        seg(cx, cy, cx + (rr - 0.1f + j()) * std::cos(0.7f), cy + (rr - 0.1f) * std::sin(0.7f));
        seg(cx + 1, cy + 1, cx + (rr + 0.12f) * std::cos(1.1f), cy + (rr + 0.12f + j()) * std::sin(1.1f));
        seg(cx + rr * std::cos(s1), cy + rr * std::sin(s1), cx - 3, cy + rr + 2);
      }
      const float r = 10.0f + 4.0f * j();
      for (int i = 0; i < 12; ++i) {
        const float p = 1.5707964f * i / 12, q = 1.5707964f * (i + 1) / 12;
        // Every seventh copy's run has a corner and another rule type halfway.
        const int16_t rule = c % 7 == 3 && i >= 6 ? 3 : 1;
        // The second half of the curve is flattened in these copies. At 45 degrees the first half
        // ends about 7.1 up and the second starts about 5.7 up, so the run cannot go on across the
        // change.
        const float k = c % 7 == 3 && i >= 6 ? 0.8f : 1.0f;
        seg(ox + 35 + r * std::cos(p), oy + 45 + k * r * std::sin(p), ox + 35 + r * std::cos(q),
            oy + 45 + k * r * std::sin(q), rule);
      }
    }
    for (int i = 0; i < 400; ++i) {
      const float x = at(rng), y = at(rng), l = len(rng), t = turn(rng);
      seg(x, y, x + l * std::cos(t), y + l * std::sin(t), static_cast<int16_t>(1 + i % 3));
    }
  }
  // Sets the limits used for the expected values. The angle is turned from degrees to radians, 5
  // becoming about 0.087, so this must be applied once to a fresh record; two of the codes then
  // replace it outright.
  void setup(zcommanddata* r, int code) {
    r->tolerance = code == 138 ? 0.5f : 0.25f;
    r->angle *= 3.14159265f / 180.0f;
    if (code == 138) r->angle = 0.1f;
    if (code == 250) r->angle = 1.0f;
  }
  // Gives eighteen numbers: the nine lists of the combined pass, then those of the nine single
  // checks in the same order. The combined pass comes first because it may remove items from the
  // design that the single checks then no longer see.
  std::vector<uint64_t> folds() {
    std::vector<uint64_t> out;
    for (int i = 0; i < 9; ++i) {
      iDeleteCommandData_impl(&records[i]);
      EXPECT_TRUE(iGetFilterCommandData_impl(&records[i], codes_[i]));
      setup(&records[i], codes_[i]);
      if (lists[i] != sentinel()) ideleteanomalies_impl(&lists[i]);
      // Null and not the marker, because foldlist() would take the marker for an anomaly.
      lists[i] = nullptr;
    }
    iGetAllAnomalies_impl(&doc, &view, records, lists, true);
    for (auto& l : lists) out.push_back(foldlist(l));
    for (int i = 0; i < 9; ++i) {
      // Called for the fresh record it leaves in `data`. Its list was found with the angle not yet
      // converted, so it is dropped and the search repeated after setup().
      run(codes_[i], codes_[i] == 138 ? 0.5f : 0.25f);
      setup(&data, codes_[i]);
      data.tolerance = codes_[i] == 138 ? 0.5f : 0.25f;
      ideleteanomalies_impl(&list);
      list = iGetAnomalies_impl(&doc, &view, &data);
      out.push_back(foldlist(list));
    }
    return out;
  }
};

// Goes through the tree from left to right, so the order of the items in the design is part of the
// result. Sections add nothing of their own, only the items below them.
void folditems(const zitemtree* n, zfold* f) {
  if (n == nullptr) return;
  if (n->kind == TREE_LEAF) {
    f->items(n->item);
    return;
  }
  folditems(n->left, f);
  folditems(n->right, f);
}

// The anomalies of the combined pass and of each single check on a fixed
// design, as the checks found them before their searches were made faster,
// and the splits of every other one of them with the design they leave.
TEST_F(CheckResults, SameAnomaliesAsBefore) {
  // The splits come last because they change the design the eighteen folds are taken from.
  build();
  std::vector<uint64_t> got = folds();
  run(kCheckSplit);
  // Picks the anomalies with odd numbers, so the fold covers a list in which repaired and
  // unrepaired ones are mixed.
  for (zanomaly* a = list; a != nullptr; a = a->next) a->selected = a->number % 2;
  fix(false);
  got.push_back(foldlist(list));
  zfold design;
  folditems(doc.rootsection, &design);
  got.push_back(design.h);
  // In the order of folds(), then the list after the splits and the design. The two groups of nine
  // agree except in the sixth place, the short lines, where the combined pass leaves out those
  // joined to a longer line.
  const std::vector<uint64_t> want = {
      0xf8221954196b9122ull,
      0x2fd28ee7cdbb972aull,
      0xb49c2f14077c802full,
      0xfb1b9f3ed851c536ull,
      0x35308b440995e260ull,
      0xbbe1c0afcd28d5efull,
      0x36522de41dfeb804ull,
      0x908d150485ec521full,
      0x14650fb0739d0383ull,
      0xf8221954196b9122ull,
      0x2fd28ee7cdbb972aull,
      0xb49c2f14077c802full,
      0xfb1b9f3ed851c536ull,
      0x35308b440995e260ull,
      0xeab24b995cbc47d3ull,
      0x36522de41dfeb804ull,
      0x908d150485ec521full,
      0x14650fb0739d0383ull,
      0xa8468f7ca744b543ull,
      0xe5603c30e3d81b8eull,
  };
  // Stops the test on a differing count, since the loop below reads both vectors by the same
  // index.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;
  clearmsg();
}

}  // namespace
