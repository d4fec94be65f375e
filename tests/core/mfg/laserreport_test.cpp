// The laser-process error report files chains under codes with markers
// round small and open ones, never loses or leaks a chain, and the view
// fills made from the markers go again by code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/outgroups.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/steelcounter.h"
#include "core/model/doc.h"
#include "core/mfg/nickpath.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/plothints.h"
#include "core/model/view.h"

namespace {

// The four lines run counterclockwise from the lower left corner, and the modulo brings the last
// one back to the first corner, so the loop is closed. The caller owns the list until it hands it
// on.
zitem* square(float x, float y, float side) {
  zitem* list = nullptr;
  const zcoord_tag c[4] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
  for (int k = 0; k < 4; ++k) appenditem(&list, newlineitem(&c[k], &c[(k + 1) % 4]));
  return list;
}

// The type test comes first because asline may be applied to line items alone; other kinds are
// skipped.
int countrule(const zitem* list, int16_t rule) {
  int n = 0;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && asline(i)->typecode == rule) ++n;
  return n;
}

class LaserReport : public DesignTest {
 protected:
  // The report needs an extent before chains are filed, as the marker limit is measured against
  // width plus height, here 100 + 100.
  void SetUp() override {
    DesignTest::SetUp();
    initlaserprocesserrors(&report);
    *laserreportextent(&report) = {0, 100, 0, 100};  // size 200
  }
  // The report's chains are freed before the base fixture is torn down.
  void TearDown() override {
    freelaserprocesserrors(&report);
    DesignTest::TearDown();
  }
  zlaserprocesserrors report;
};

// The filing call returns the new number of codes when a code is new, and 0 when its chain joins a
// code already present. Entries are numbered from 0 in filing order, so the code that returned 2
// is entry 1.
TEST_F(LaserReport, MarkersRoundSmallOpenAndPointChains) {
  // 20 + 20 = a fifth of the layout's 200: no marker.
  EXPECT_EQ(addlaserprocesserror(5, square(10, 10, 20), &report), 1);
  EXPECT_EQ(countrule(laserreportchain(&report, 0), 101), 0);
  // Slightly smaller: a marker 0.1 round it.
  EXPECT_EQ(addlaserprocesserror(6, square(50, 50, 19.9f), &report), 2);
  const zitem* chain = laserreportchain(&report, 1);
  EXPECT_GT(countrule(chain, 101), 0);
  zsize_tag e;
  itemlistextent(chain, &e);
  // The square spans 50 to 69.9, and a margin of 0.1 on both sides gives 49.9 to 70.0.
  EXPECT_NEAR(e.xmin, 49.9, 0.01);
  EXPECT_NEAR(e.xmax, 70.0, 0.01);
  // A point: the 0.1 square with its lower left corner there.
  zcoord_tag p{30, 40};
  EXPECT_EQ(addlaserprocesserror(7, newlineitem(&p, &p), &report), 3);
  // The outline returned here belongs to the caller and is freed at once; the extent below is then
  // taken from the chain still in the report.
  zitem* marker = markeroutline(laserreportchain(&report, 2), 0.1f);
  idelitemlist_impl(&marker);
  itemlistextent(laserreportchain(&report, 2), &e);
  EXPECT_NEAR(e.xmin, 30, 1e-4);
  EXPECT_NEAR(e.ymin, 40, 1e-4);
  EXPECT_NEAR(e.xmax, 30.1, 1e-4);
  EXPECT_NEAR(e.ymax, 40.1, 1e-4);
  // Codes 38 to 40 never get one.
  addlaserprocesserror(39, square(1, 1, 1), &report);
  // Four items are the bare square. It is small enough for a marker, so the code alone keeps one
  // away.
  EXPECT_EQ(countlist(laserreportchain(&report, 3)), 4);
  // An open line: a band round it, its marker items with no output index.
  zitem* line = newlinexy(0, 0, 10, 0);
  // The line gets an output index of its own, so that a marker copying it from the line would fail
  // the check for 0 below.
  asline(line)->bridgeset = 3;
  // Code 5 is already entry 0, hence the 0. Its square had no marker, so any item of type 101
  // found there now comes from the line.
  EXPECT_EQ(addlaserprocesserror(5, line, &report), 0);
  EXPECT_GT(countrule(laserreportchain(&report, 0), 101), 0);
  for (const zitem* i = laserreportchain(&report, 0); i != nullptr; i = i->next)
    if (static_cast<const zitemhdr*>(i)->typecode == 101) {
      EXPECT_EQ(outputindexof(i), 0);
    }
}

TEST_F(LaserReport, TwentyFourthCodeIsFreedNotFiled) {
  // Sides of 50 add up to 100, well over the marker limit of 40, so the chains hold nothing but
  // their squares.
  for (int code = 1; code <= kLaserCodes; ++code)
    EXPECT_EQ(addlaserprocesserror(code, square(0, 0, 50), &report), code);
  // With all code slots taken, a new code is refused and the count stays. The square is still
  // given up by the caller, which must not free it.
  EXPECT_EQ(addlaserprocesserror(30, square(0, 0, 50), &report), 0);
  EXPECT_EQ(laserreportcount(&report), kLaserCodes);
  // An existing code is always filed, and one may come with no items.
  EXPECT_EQ(addlaserprocesserror(3, square(0, 0, 50), &report), 0);
  // Code 3 is entry 2, and its chain now holds the first square's four lines plus the four just
  // filed.
  EXPECT_EQ(countlist(laserreportchain(&report, 2)), 8);
  EXPECT_EQ(addlaserprocesserror(4, nullptr, &report), 0);
  // Without a report nothing takes the chain over, so it remains the caller's to free.
  zitem* kept = square(0, 0, 1);
  EXPECT_EQ(addlaserprocesserror(3, kept, nullptr), 0);
  idelitemlist_impl(&kept);
}

TEST_F(LaserReport, ChainsOfACodeKeepFilingOrder) {
  // Two codes filed in turn, the first with an empty chain at the start:
  // each chain holds its squares in the order they were filed.
  EXPECT_EQ(addlaserprocesserror(8, nullptr, &report), 1);
  // Filing in turn makes the two chains grow side by side, so an end remembered for the wrong code
  // would mix them up.
  constexpr int kEach = 400;
  for (int k = 0; k < kEach; ++k) {
    addlaserprocesserror(8, square(static_cast<float>(k), 0, 50), &report);
    addlaserprocesserror(9, square(static_cast<float>(k), 60, 50), &report);
  }
  for (int entry = 0; entry < 2; ++entry) {
    const zitem* chain = laserreportchain(&report, entry);
    EXPECT_EQ(countlist(chain), 4 * kEach);
    int k = 0;
    // Every fourth item is the first line of a square and starts at that square's x: item 8 must
    // start at 8 / 4 = 2.
    for (const zitem* i = chain; i != nullptr; i = i->next, ++k)
      if (k % 4 == 0) { ASSERT_NEAR(asline(i)->geom.startx, static_cast<float>(k / 4), 1e-4) << entry; }
  }
  // A released report's slots are reused without the old chains' ends.
  freelaserprocesserrors(&report);
  *laserreportextent(&report) = {0, 100, 0, 100};
  // Eight items after two filings show that the second square was joined to the new chain and not
  // to an end left from the freed one.
  addlaserprocesserror(8, square(0, 0, 50), &report);
  addlaserprocesserror(8, square(1, 0, 50), &report);
  EXPECT_EQ(countlist(laserreportchain(&report, 0)), 8);
}

TEST_F(LaserReport, FillsByCode) {
  zitem* items = square(0, 0, 5);
  for (zitem* i = items; i != nullptr; i = i->next) asline(i)->typecode = 101;
  iappitemlist_impl(square(20, 20, 5), &items);  // rule 1: stays in the list
  zitem* second = square(40, 40, 5);
  for (zitem* i = second; i != nullptr; i = i->next) asline(i)->typecode = 102;
  iappitemlist_impl(second, &items);
  // The squares of types 101 and 102 are taken out of the list, which leaves the four lines of
  // type 1 with the caller.
  EXPECT_TRUE(iSetLaserErrorFills_impl(&view, 7, &items));
  EXPECT_EQ(countlist(items), 4);
  zitem* none = nullptr;
  // An empty list makes no fill, so clearing code 8 below finds nothing and leaves the hints
  // without extents.
  EXPECT_FALSE(iSetLaserErrorFills_impl(&view, 8, &none));
  zplothints hints;
  iinitplothints_impl(&hints);
  EXPECT_EQ(iClearLaserErrorFills_impl(&view, 8, &hints), 0);
  EXPECT_EQ(hints.extents, nullptr);
  // Both squares were given in one call under code 7 and count as one here. Clearing them also
  // records in the hints an area to be redrawn.
  EXPECT_EQ(iClearLaserErrorFills_impl(&view, 7, &hints), 1);
  EXPECT_NE(hints.extents, nullptr);
  EXPECT_EQ(view.laserfills, nullptr);
  iclearplothints_impl(&hints);
  idelitemlist_impl(&items);
  // Fills left in a view go with it.
  zitem* more = square(0, 0, 1);
  for (zitem* i = more; i != nullptr; i = i->next) asline(i)->typecode = 101;
  iSetLaserErrorFills_impl(&view, 1, &more);
}

TEST(NickPath, NewRecordAndPointSizes) {
  auto rec = std::make_unique<znickpathdata>();
  EXPECT_EQ(rec->path, nullptr);
  EXPECT_EQ(rec->count, 0);
  EXPECT_EQ(rec->groups, 0);
  EXPECT_EQ(rec->thinned, 0);
  EXPECT_EQ(rec->positions[999], 0);
  // The record takes exactly kNickPositions values; the next one is refused and the count does not
  // move.
  for (int k = 0; k < kNickPositions; ++k) EXPECT_TRUE(rec->addposition(static_cast<float>(k)));
  EXPECT_FALSE(rec->addposition(1000));
  EXPECT_EQ(rec->count, kNickPositions);
  // Code 255 stands for 1.5 points, while 2 and 0 give their own value.
  EXPECT_FLOAT_EQ(pointsizeofcode(255), 1.5f);
  EXPECT_FLOAT_EQ(pointsizeofcode(2), 2);
  EXPECT_FLOAT_EQ(pointsizeofcode(0), 0);
}

}  // namespace

#include "wastefixture.h"

namespace {

class LaserReportLayout : public WasteLayout {};

// The same design is placed twice, and a chain in the design's coordinates must appear at the
// first placement: (1, 1) moves by (40, 20) to (41, 21), where the second would give x = 71.
TEST_F(LaserReportLayout, ChainsOfADesignFiledWhereItsFirstOneUpShowsThem) {
  oneup("BOX", 40, 20);
  oneup("BOX", 70, 20);
  zdoc_tag* design = nullptr;
  // Entries without a header or placement are passed over, and the null test keeps the first
  // design found.
  foreachsectionentry(sec(":L1"), [&](zitemtree* n) {
    if (design == nullptr && n->header != nullptr && n->header->placement != nullptr)
      design = n->header->placement->document;
  });
  ASSERT_NE(design, nullptr);
  zlaserprocesserrors report;
  initlaserprocesserrors(&report);
  *laserreportextent(&report) = {0, 100, 0, 100};
  // Code 38 gets no marker, so the chain's first item is the line itself and its start can be
  // compared directly.
  EXPECT_EQ(addlaserprocesserrorinlayout(&doc, design, 38, newlinexy(1, 1, 2, 1), &report), 1);
  const zitem* chain = laserreportchain(&report, 0);
  ASSERT_NE(chain, nullptr);
  EXPECT_NEAR(asline(chain)->geom.startx, 41, 1e-4);
  EXPECT_NEAR(asline(chain)->geom.starty, 21, 1e-4);
  // Freeing also resets the count, so the report reads as empty afterwards.
  freelaserprocesserrors(&report);
  EXPECT_EQ(laserreportcount(&report), 0);
}

TEST_F(LaserReportLayout, AnOpenCutOutOfAOneUpIsReportedWhereTheOneUpLies) {
  oneup("BOX", 40, 20);
  zdoc_tag* design = nullptr;
  foreachsectionentry(sec(":L1"), [&](zitemtree* n) {
    if (design == nullptr && n->header != nullptr && n->header->placement != nullptr)
      design = n->header->placement->document;
  });
  ASSERT_NE(design, nullptr);
  // The path call below is given the design but not the layout, so the link from the design to its
  // top document has to be in place first.
  ASSERT_EQ(design->docchaintop, &doc);
  zlaserprocesserrors report;
  initlaserprocesserrors(&report);
  *laserreportextent(&report) = {0, 100, 0, 100};
  zlineitem* a = newlinexy(1, 1, 5, 1);
  zlineitem* b = newlinexy(5, 1, 5, 4);
  a->typecode = b->typecode = 100;
  // The two lines meet at (5, 1) but the second ends at (5, 4), away from the start at (1, 1), so
  // the loop is open.
  a->next = b;
  zitem* open = a;
  EXPECT_EQ(neckoutlinepath(design, &open, -0.5f, &report), 0);
  ASSERT_EQ(laserreportcount(&report), 1);
  EXPECT_EQ(laserreportcode(&report, 0), 4);
  const zitem* chain = laserreportchain(&report, 0);
  ASSERT_NE(chain, nullptr);
  EXPECT_NEAR(asline(chain)->geom.startx, 41, 1e-4);
  EXPECT_NEAR(asline(chain)->geom.starty, 21, 1e-4);
  // The caller's loop stays where it was.
  EXPECT_FLOAT_EQ(asline(open)->geom.startx, 1);
  // The report holds a moved copy, so the caller's chain and the report are freed separately.
  idelitemlist_impl(&open);
  freelaserprocesserrors(&report);
}

// A steel counter whose channel widths allow no channel reports the
// design's extent where the layout shows the design.
TEST_F(LaserReportLayout, ASteelCounterWithoutChannelWidthIsReportedWhereTheOneUpLies) {
  oneup("BOX", 40, 20);
  zdoc_tag* design = nullptr;
  foreachsectionentry(sec(":L1"), [&](zitemtree* n) {
    if (design == nullptr && n->header != nullptr && n->header->placement != nullptr)
      design = n->header->placement->document;
  });
  ASSERT_NE(design, nullptr);
  ASSERT_EQ(design->docchaintop, &doc);
  zlaserprocesserrors report;
  initlaserprocesserrors(&report);
  // All parameters are zero, which leaves no width for a channel.
  zcounterparams p{};
  zitemtree* channels = nullptr;
  EXPECT_EQ(makesteelchannels(design, &p, 0, 0, &report, &channels), 0);
  ASSERT_EQ(laserreportcount(&report), 1);
  EXPECT_EQ(laserreportcode(&report, 0), 42);
  zsize_tag box{};
  itemlistextent(laserreportchain(&report, 0), &box);
  const zsize_tag& own = design->rootsection->extent;
  // The design's own extent is shifted by the placement of (40, 20).
  EXPECT_NEAR(box.xmin, own.xmin + 40, 1e-3);
  EXPECT_NEAR(box.ymin, own.ymin + 20, 1e-3);
  freelaserprocesserrors(&report);
}

}  // namespace

namespace {

// Output item groups: runs of equal attributes or of joined items, one
// group an item, and the output index entry a line selects.
class OutGroups : public DesignTest {
 protected:
  // Lines are 10 long on y = 0, and a gap is the space before its item: {1, 0}, {1, 5} gives 0 to
  // 10 and 15 to 25.
  zitem* run(std::initializer_list<std::pair<int16_t, float>> items) {
    zitem* list = nullptr;
    float x = 0;
    for (const auto& [rule, gap] : items) {
      x += gap;
      appenditem(&list, line(0, x, 0, x + 10, 0, rule));
      x += 10;
    }
    return list;
  }
  static int count(const zoutitemgroup* g) {
    int n = 0;
    for (; g != nullptr; g = g->next) ++n;
    return n;
  }
};

TEST_F(OutGroups, RunsByAttributesAndByJoins) {
  // The count of live groups is taken first and compared at the end, so a group that is not freed
  // shows up.
  const int live = liveoutgroups();
  // Equal types that are not neighbours stay apart: 1, 2, 1, 2 makes four groups.
  zoutitemgroup* g = groupbyattributes(run({{1, 0}, {2, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(count(g), 4);
  freeoutgroups(&g);
  // Attributes alone decide here, so the gap of 5 does not split the two lines of type 1.
  g = groupbyattributes(run({{1, 0}, {1, 5}, {2, 0}}));
  ASSERT_EQ(count(g), 2);
  EXPECT_EQ(countlist(g->items), 2);
  EXPECT_EQ(g->nopointage, 1);
  freeoutgroups(&g);
  // A gap or a changed output index ends a joined run.
  zitem* list = run({{1, 0}, {1, 0}, {1, 3}, {1, 0}, {1, 0}});
  asline(list->next->next->next->next)->bridgeset = 2;
  asline(list)->pointage = 3;
  asline(list->next)->pointage = 3;
  g = groupconnected(list, 7);
  ASSERT_EQ(count(g), 3);
  EXPECT_EQ(countlist(g->items), 2);
  EXPECT_EQ(g->nopointage, 0);
  EXPECT_EQ(g->value, 7);
  EXPECT_EQ(g->tablevalue, 1);
  freeoutgroups(&g);
  // The two lines join and are alike, yet each gets its own group with the given value 4.
  g = groupeachitem(run({{1, 0}, {1, 0}}), 4);
  ASSERT_EQ(count(g), 2);
  EXPECT_EQ(g->tablelist, outtablemarker());
  EXPECT_EQ(g->next->value, 4);
  freeoutgroups(&g);
  EXPECT_EQ(liveoutgroups(), live);
}

TEST_F(OutGroups, TheEntryOfTheOutputIndex) {
  doc.outindexcount = 2;
  doc.outindextable = static_cast<zoutindexentry*>(std::calloc(2, sizeof(zoutindexentry)));
  doc.outindextable[1].value = 40;
  doc.outindextable[1].list = line(0, 0, 0, 1, 1);
  zoutitemgroup* list = nullptr;
  // The index counts from 1, so 2 selects table entry 1; 3 lies past the two entries, and 0 still
  // gives a group.
  for (uint8_t index : {2, 3, 0}) {
    zitem* item = line(0, 0, 0, 5, 0);
    asline(item)->bridgeset = index;
    appendoutitemgroup(&doc, &item, &list);
    // The group takes the item over and clears the caller's pointer.
    EXPECT_EQ(item, nullptr);
  }
  ASSERT_EQ(count(list), 3);
  EXPECT_EQ(list->value, 2);
  EXPECT_EQ(list->tablevalue, 40);
  // The pointers are equal, so the group refers to the table's own list and not to a copy.
  EXPECT_EQ(list->tablelist, doc.outindextable[1].list);
  EXPECT_EQ(list->next->value, 3);  // beyond the table
  EXPECT_EQ(list->next->tablevalue, 0);
  EXPECT_EQ(list->next->tablelist, nullptr);
  freeoutgroups(&list);
  zitem* mixed = run({{1, 0}});
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  appenditem(&mixed, text);
  appenditem(&mixed, run({{5, 0}}));
  // The text sits between two lines, so removing it must relink the list around it.
  keeplinesonly(&mixed);
  EXPECT_EQ(countlist(mixed), 2);
  idelitemlist_impl(&mixed);
}

}  // namespace
