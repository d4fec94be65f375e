// The steel counter frame of a manufacturing document and the one-up that
// holds a design's steel counter.
#include "core/mfg/counterframe.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>

#include "core/geom/primitives.h"
#include "core/mfg/creaseendgaps.h"
#include "core/mfg/itemchains.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/lang/varstore.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/laserreport.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/ws/wssave.h"
#include "tests/core/cmds/ruledesignfile.h"
#include "tests/core/model/designfixture.h"
#include "tests/core/model/undofixture.h"

namespace {

// Fixture for tests that build their sheet straight in doc. They add sections, put rules in them,
// run the counter code and look the resulting sections up by path with sec(). The counter code
// tells rules apart by typecode, so the type given to a rule decides what part it plays in a test.
class CounterFrame : public DesignTest {
 protected:
  // Adds one straight rule to section s. The caller picks the number n, which should differ from
  // the others in that section because items are deleted by number. It is stored in 16 bits, so it
  // must stay below 65536.
  void rule(zitemtree* s, int n, float x1, float y1, float x2, float y2, int16_t type) {
    zlineitem* l = newlinexy(x1, y1, x2, y2);
    l->itemnum = static_cast<uint16_t>(n);
    l->typecode = type;
    additemnode(&doc, l, s, nullptr);
  }
};

// placebyposition gives the shift that moves the geometry into place, not the final position, so
// each expected value is target minus present coordinate. The extents are written xmin, xmax,
// ymin, ymax.
TEST(CounterPlacement, PositionCodes) {
  const zsize_tag frame{0, 100, 0, 50};
  const zsize_tag geometry{10, 30, 10, 20};
  // Code 4 brings the centres together: the frame's is (50, 25) and the geometry's (20, 15), so
  // the shift is (30, 10).
  const zcoord_tag centre = placebyposition(frame, geometry, 4, 0);
  EXPECT_FLOAT_EQ(centre.x, 50 - 20);
  EXPECT_FLOAT_EQ(centre.y, 25 - 15);
  // Code 0 is the top left corner, here with a margin of 2. The left edge goes from 10 to 2 and
  // the top edge from 20 to 48, which is a shift of (-8, 28).
  const zcoord_tag topleft = placebyposition(frame, geometry, 0, 2);
  EXPECT_FLOAT_EQ(topleft.x, 2 - 10);
  EXPECT_FLOAT_EQ(topleft.y, 48 - 20);
  // Code 8 is the bottom right corner without a margin: right edge 30 to 100, bottom edge 10 to 0,
  // so the shift is (70, -10).
  const zcoord_tag bottomright = placebyposition(frame, geometry, 8, 0);
  EXPECT_FLOAT_EQ(bottomright.x, 100 - 30);
  EXPECT_FLOAT_EQ(bottomright.y, 0 - 10);
}

TEST_F(CounterFrame, PlacedByTheStripWhenTheDieHasNoRules) {
  zitemtree* strip = addsection(doc.rootsection, "STRIP", 200);
  rule(strip, 100, 0, 0, 200, 0, 1);
  rule(strip, 200, 200, 0, 200, 80, 1);
  addsection(doc.rootsection, "DIE", 300);
  zcounterparams p{};
  // With fpos 1 the frame is meant to follow the die. DIE exists but is empty, so the call files
  // error 35 and still makes a frame, placed by the strip instead.
  p.fpos = 1;
  p.fwid = 50;
  p.fhei = 40;
  p.foffy = -5;
  zlaserprocesserrors errors{};
  initlaserprocesserrors(&errors);
  zsize_tag frame{};
  makecounterframe(&doc, &p, &errors, &frame);
  ASSERT_EQ(laserreportcount(&errors), 1);
  EXPECT_EQ(laserreportcode(&errors, 0), 35);
  // The strip runs from 0 to 200, so its middle is 100 and a frame 50 wide starts at 100 - 25 =
  // 75. The lower edge is the strip's 0 plus foffy, -5.
  EXPECT_FLOAT_EQ(frame.xmin, 75.0f) << "centred on the strip";
  EXPECT_FLOAT_EQ(frame.ymin, -5.0f);
  ASSERT_NE(sec(":COUNTER:FRAME"), nullptr);
  EXPECT_NE(sec(":COUNTER:GEOM"), nullptr);
  EXPECT_FLOAT_EQ(sec(":COUNTER:FRAME")->extent.xmax, 125.0f);
  freelaserprocesserrors(&errors);
  // With die rules the frame follows the die, and a second run replaces it.
  rule(sec(":DIE"), 100, 300, 10, 400, 10, 170);
  // The report is set up afresh after being freed, so the count below belongs to the second run
  // alone.
  initlaserprocesserrors(&errors);
  makecounterframe(&doc, &p, &errors, &frame);
  EXPECT_EQ(laserreportcount(&errors), 0);
  // The die rule runs from 300 to 400, so the middle is 350 and the frame starts at 350 - 25 =
  // 325.
  EXPECT_FLOAT_EQ(frame.xmin, 325.0f);
  EXPECT_FLOAT_EQ(sec(":COUNTER:FRAME")->extent.xmin, 325.0f);
  freelaserprocesserrors(&errors);
}

// Frame type 1 takes the frame design's counter rules as the frame and
// moves its other items with it; a design that cannot be read leaves the
// rectangle.
TEST_F(CounterFrame, TheFrameDesignGivesTheFrame) {
  // Each item is cut out of the chain before it is added to the document, so next has to be read
  // first. Without clearing i->next the item would go in with the rest of the chain still hanging
  // on it.
  for (zitem* i = makerectchain(100, 100, 160, 130); i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    // Being static, n keeps its value from pass to pass, so the four sides are numbered 110, 120,
    // 130 and 140.
    static int n = 100;
    asline(i)->typecode = 103;
    asline(i)->itemnum = static_cast<uint16_t>(n += 10);
    additemnode(&doc, i, doc.rootsection, nullptr);
    i = next;
  }
  // The item that is not part of the frame starts at x 110, 10 to the right of the frame's left
  // side. That distance is what shows later whether it moved along.
  rule(doc.rootsection, 900, 110, 110, 120, 110, 1);
  // The process number in the directory name keeps test processes that run at the same time from
  // writing to each other's files.
  const std::string dir = ::testing::TempDir() + "frame_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/FRAME.QRD";
  ASSERT_EQ(savedesignfile(&doc, file.c_str(), 0), 1);
  // The sheet is emptied once the design is saved, so a frame found later can only come from the
  // file. All numbers used so far are multiples of 10 below 1000. The strip is added afterwards,
  // as its number 200 would be swept away too.
  for (int n = 0; n < 1000; n += 10) deleteitembynum(doc.rootsection, n);
  zitemtree* strip = addsection(doc.rootsection, "STRIP", 200);
  rule(strip, 100, 0, 0, 200, 0, 1);
  zcounterparams p{};
  p.ftype = 1;
  p.fwid = 50;
  p.fhei = 40;
  std::snprintf(p.ffrws, sizeof p.ffrws, "%s", file.c_str());
  zsize_tag frame{};
  makecounterframe(&doc, &p, nullptr, &frame);
  // The design's rectangle is 60 by 30 and overrides fwid and fhei. Centred on the strip's middle
  // at 100 it spans 70 to 130, which means its items moved by -30 in x.
  EXPECT_FLOAT_EQ(frame.xmin, 70.0f) << "the design's 60 wide frame centred on the strip";
  EXPECT_FLOAT_EQ(frame.xmax, 130.0f);
  EXPECT_FLOAT_EQ(frame.ymin, 0.0f);
  EXPECT_FLOAT_EQ(frame.ymax, 30.0f);
  ASSERT_NE(sec(":COUNTER:FRAME"), nullptr);
  zitem* items = copysectionitems(sec(":COUNTER:FRAME"));
  int count = 0, moved = 0;
  for (zitem* i = items; i != nullptr; i = i->next) {
    ++count;
    // The extra item started at 110, so after the shift of -30 it must start at 80. The frame's
    // own sides are type 103 and are not counted here.
    if (asline(i)->typecode == 1 && std::fabs(asline(i)->geom.startx - 80.0f) < 1e-3f) ++moved;
  }
  idelitemlist_impl(&items);
  // Four sides of the frame and the one extra item.
  EXPECT_EQ(count, 5);
  EXPECT_EQ(moved, 1) << "the other item moves with the frame";
  // The file does not exist, so the call falls back to the plain rectangle and the width is fwid,
  // 50, again instead of the design's 60.
  std::snprintf(p.ffrws, sizeof p.ffrws, "%s", (dir + "/MISSING.QRD").c_str());
  makecounterframe(&doc, &p, nullptr, &frame);
  EXPECT_FLOAT_EQ(frame.xmax - frame.xmin, 50.0f);
  std::filesystem::remove_all(dir);
}

// The name must leave a place that a channel rule crosses, and must stay put with a false result
// when there is no free place to be found.
TEST_F(CounterFrame, FreeSpaceAwayFromChannels) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  rule(l1, 100, -50, 2, 50, 2, 100);  // a channel side through the name
  zitem* name = makerectchain(-5, 0, 5, 4);
  ASSERT_TRUE(placeinfreespace(&doc, nullptr, name, 2));
  zsize_tag e{};
  itemlistextent(name, &e);
  // The channel side lies at y 2, so the name has to be wholly above 5 or wholly below -1.
  EXPECT_TRUE(e.ymin > 2 + 3 || e.ymax < 2 - 3) << "clear of the channel by the margin";
  EXPECT_LT(std::fabs(e.ymin), 75.0f + 5.0f);
  idelitemlist_impl(&name);
  // Rules every 3 everywhere around: nowhere to go.
  for (int k = 0; k < 80; ++k) rule(l1, 200 + k * 10, -120, -120 + k * 3.0f, 120, -120 + k * 3.0f, 100);
  // The rules lie 3 apart from y -120 to 117 and the name is 4 high, so at any height in that band
  // it crosses at least one of them.
  zitem* boxed = makerectchain(-5, 0, 5, 4);
  EXPECT_FALSE(placeinfreespace(&doc, nullptr, boxed, 2));
  // The name's extent is taken again to show that a failed search does not leave it at the last
  // place tried.
  itemlistextent(boxed, &e);
  EXPECT_FLOAT_EQ(e.xmin, -5.0f) << "left where it was";
  idelitemlist_impl(&boxed);
}

// A milled channel's outline blocks its inside, not only its rules; an
// open run of channel rules only the cells it passes.
TEST_F(CounterFrame, FreeSpaceOutsideAChannelPocket) {
  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed);
    zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
    // Three sides of an 80 by 80 square round the origin. The name at -5..5 by 0..4 touches none
    // of them, so only the fourth side, which closes the outline, can make its place a blocked
    // one.
    rule(l1, 100, -40, -40, 40, -40, 110);
    rule(l1, 110, 40, -40, 40, 40, 110);
    rule(l1, 120, 40, 40, -40, 40, 110);
    if (closed) rule(l1, 130, -40, 40, -40, -40, 110);
    zitem* name = makerectchain(-5, 0, 5, 4);
    ASSERT_TRUE(placeinfreespace(&doc, nullptr, name, 2));
    zsize_tag e{};
    itemlistextent(name, &e);
    if (closed) {
      EXPECT_TRUE(e.xmin > 40 || e.xmax < -40 || e.ymin > 40 || e.ymax < -40) << "out of the pocket";
    } else {
      EXPECT_FLOAT_EQ(e.xmin, -5.0f) << "nothing blocks it where it is";
      EXPECT_FLOAT_EQ(e.ymin, 0.0f);
    }
    idelitemlist_impl(&name);
    // L1 is removed so that the next pass builds its own, without the closing side.
    deleteitembynum(doc.rootsection, 100);
  }
}

TEST_F(CounterFrame, OneUpOfTheSteelCounter) {
  // The first call finds no steel counter one-up and makes one, section O1 of class 9 with a U1
  // inside. It returns the one-up's count, which ZNOL holds as well.
  EXPECT_EQ(findcounteroneup(&doc), 1);
  ASSERT_NE(sec(":O1:U1"), nullptr);
  EXPECT_EQ(sec(":O1")->header->classcode, 9);
  // Starts at 0 so that a variable that could not be read does not pass for the expected 1.
  float n = 0;
  getrealvarbyname(&doc, "ZNOL", &n);
  EXPECT_EQ(n, 1.0f);
  EXPECT_EQ(findcounteroneup(&doc), 1) << "found again, not made twice";
}

TEST_F(CounterFrame, ANewOneUpIsListedByThePrintItems) {
  // Record variables: each level of the name first.
  for (const char* v : {"TYPES.", "TYPES.I1.", "TYPES.I2.", "TYPES.NITEMS", "TYPES.I1.OV$", "TYPES.I2.OV$"})
    definevarbyname(&doc, v);
  setrealvarbyname(&doc, "TYPES.NITEMS", 2);
  // One print item already lists a layer and the other lists none. The new number is appended
  // after a blank in the first, giving "0 1", and stands alone in the second, giving "1".
  settextvarbyname(&doc, "TYPES.I1.OV$", "0");
  settextvarbyname(&doc, "TYPES.I2.OV$", "");
  clearmsg();
  ASSERT_EQ(findcounteroneup(&doc), 1);
  char text[64] = "";
  gettextvarbyname(&doc, "TYPES.I1.OV$", text, sizeof text - 1);
  EXPECT_STREQ(text, "0 1");
  gettextvarbyname(&doc, "TYPES.I2.OV$", text, sizeof text - 1);
  EXPECT_STREQ(text, "1");
  clearmsg();
}

// The one-up follows the design's layers, and the print items name it by
// its section number, not by its one-up count.
TEST_F(CounterFrame, ANewOneUpAfterOtherLayersIsListedByItsNumber) {
  // With sections at 100 and 500 the one-up goes to 600 and is listed as 6. Its one-up count is
  // still 1, so the two numbers differ here and a mix-up would show.
  addsection(doc.rootsection, "S", 100);
  addsection(doc.rootsection, "ART", 500);
  for (const char* v : {"TYPES.", "TYPES.I1.", "TYPES.NITEMS", "TYPES.I1.OV$"}) definevarbyname(&doc, v);
  setrealvarbyname(&doc, "TYPES.NITEMS", 1);
  settextvarbyname(&doc, "TYPES.I1.OV$", "5");
  clearmsg();
  ASSERT_EQ(findcounteroneup(&doc), 1);
  ASSERT_NE(sec(":O1"), nullptr);
  EXPECT_EQ(sec(":O1")->firstnum, 600);
  char text[64] = "";
  gettextvarbyname(&doc, "TYPES.I1.OV$", text, sizeof text - 1);
  EXPECT_STREQ(text, "5 6") << "the one-up's layer, not the base section's";
  clearmsg();
}

// A channel of a design's steel counter laid out on the sheet that the
// frame cuts into is an error; one inside the frame is not.
TEST_F(CounterFrame, FrameCuttingIntoAChannel) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  zitemtree* n = newnamedtreenode("N");
  n->kind = TREE_INCLUDE;
  n->firstnum = n->lastnum = 10;
  // The placement moves the design 100 to the right without turning or scaling it, so the channel
  // drawn at 10..20 in the design lies at 110..120 on the sheet.
  const ztransform_tag t{100, 0, 1, 0, 0, 1};
  makeincludeplacement(n, "CHANNELED", &t, &doc);
  zdoc_tag* d = n->header->placement->document;
  ASSERT_NE(d, nullptr);
  if (d->rootsection == nullptr) d->rootsection = newnamedtreenode("");
  zitemtree* o1 = addsection(d->rootsection, "O1", 1000);
  // Class 9 is what marks a one-up as a steel counter, the same class that findcounteroneup gives
  // the one it makes.
  o1->header->classcode = 9;
  zitemtree* c1 = addsection(addsection(addsection(o1, "U1", 15000), "CHANNELS", 100), "C1", 100);
  int num = 100;
  for (zitem* i = makerectchain(10, 10, 20, 12); i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    asline(i)->typecode = 110;
    asline(i)->itemnum = static_cast<uint16_t>(num += 10);
    additemnode(d, i, c1, nullptr);
    i = next;
  }
  l1 = findsection(&doc, doc.rootsection, "L1");
  // The include joins the sheet only here, when the design behind it already has its channel.
  ijointree_impl(n, l1);
  // The frame design may carry more than the frame: a cut round the
  // channel's place is no bound of the frame.
  struct Case {
    // A right side at 115 runs through the channel at 110..120 and is an error, while one at 150
    // leaves the channel inside. The third case adds a type 1 rectangle at 105..125 by 5..15 round
    // the channel, which must not be taken for the frame's bound.
    float right;
    int errors;
    bool extra;
  } cases[] = {{115, 1, false}, {150, 0, false}, {150, 0, true}};
  int k = 0;
  for (const Case& c : cases) {
    const std::string name = "F" + std::to_string(++k);
    // Each case gets a section of its own, and only that section is handed to the check, so the
    // frames of earlier cases do not count.
    zitemtree* frame = addsection(doc.rootsection, name.c_str(), 20000 + 1000 * k);
    num = 100;
    for (zitem* i = makerectchain(100, 0, c.right, 50); i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      asline(i)->typecode = 103;
      asline(i)->itemnum = static_cast<uint16_t>(num += 10);
      additemnode(&doc, i, frame, nullptr);
      i = next;
    }
    // Without the extra cut the chain is null and the loop does not run. The numbers go on from
    // the frame's four sides, so none occurs twice in the section.
    for (zitem* i = c.extra ? makerectchain(105, 5, 125, 15) : nullptr; i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      asline(i)->typecode = 1;
      asline(i)->itemnum = static_cast<uint16_t>(num += 10);
      additemnode(&doc, i, frame, nullptr);
      i = next;
    }
    zlaserprocesserrors errors{};
    initlaserprocesserrors(&errors);
    checkframechannels(&doc, frame, &errors);
    ASSERT_EQ(laserreportcount(&errors), c.errors) << c.right;
    if (c.errors > 0) {
      EXPECT_EQ(laserreportcode(&errors, 0), 36);
    }
    freelaserprocesserrors(&errors);
  }
}

TEST_F(CounterFrame, EachDesignKeepsTheParametersItsCounterWasMadeWith) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  zitemtree* n = newnamedtreenode("N");
  n->kind = TREE_INCLUDE;
  n->firstnum = n->lastnum = 10;
  const ztransform_tag t{0, 0, 1, 0, 0, 1};
  makeincludeplacement(n, "PARAMDESIGN", &t, &doc);
  zdoc_tag* d = n->header->placement->document;
  ASSERT_NE(d, nullptr);
  d->loaded = 1;
  if (d->rootsection == nullptr) d->rootsection = newnamedtreenode("");
  l1 = findsection(&doc, doc.rootsection, "L1");
  ijointree_impl(n, l1);
  zcounterparams p{};
  // Only the designs' counters are made. The frame stays off, so neither a strip nor a die is
  // needed.
  p.makecounters = 1;
  p.chwwg = 1.25f;
  p.chwxg = 1.5f;
  makesteelcountersmfg(&doc, &p, 0, nullptr);
  clearmsg();
  // Starts out zeroed, so the two values checked below can only have been read back from the
  // design d.
  zcounterparams back{};
  irescounterparams_impl(d, &back);
  clearmsg();
  EXPECT_NEAR(back.chwwg, 1.25f, 1e-5f);
  EXPECT_NEAR(back.chwxg, 1.5f, 1e-5f);
}

// The pick-up holes of the die reference design: one group per hole, the
// counter side into "COUNTER:CPH", the die side into "DIE:LPH"; a frame
// too small to hold them gives error 33 (filed once with both groups),
// unless a loop of die rules holds them.
TEST_F(CounterFrame, PickUpHoleGroups) {
  // The reference design: two holes, each a counter square round a die cut.
  for (const float x : {0.0f, 30.0f}) {
    // The first square's sides get 110 to 140 and the second's 410 to 440, with the die cuts
    // following at 150 and 450. This keeps the numbers of the two holes apart in the one section.
    int n = static_cast<int>(x) * 10 + 100;
    for (zitem* i = makerectchain(x, 0, x + 4, 4); i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      asline(i)->typecode = 100;
      asline(i)->itemnum = static_cast<uint16_t>(n += 10);
      additemnode(&doc, i, doc.rootsection, nullptr);
      i = next;
    }
    // The die cut lies wholly inside its counter square, which is what makes the two belong to one
    // hole.
    rule(doc.rootsection, n + 10, x + 1, 2, x + 3, 2, 1);
  }
  const std::string dir = ::testing::TempDir() + "pickup_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/PICKUP.QRD";
  ASSERT_EQ(savedesignfile(&doc, file.c_str(), 0), 1);
  for (int n = 0; n < 1000; n += 10) deleteitembynum(doc.rootsection, n);
  zitemtree* strip = addsection(doc.rootsection, "STRIP", 200);
  rule(strip, 100, 0, -50, 200, -50, 1);
  addsection(doc.rootsection, "DIE", 400);
  struct Case {
    float width;
    int errors, holes;
    // The two holes together are 34 wide. A frame of 120 holds them. A frame of 10 does not, which
    // gives the error and no groups at all. With the same narrow frame a loop of die rules round
    // the holes is enough to have them made.
    bool dieloop;  // a die rule of type 12 closing a loop round the holes
  } cases[] = {{120, 0, 2, false}, {10, 1, 0, false}, {10, 0, 2, true}};
  view.itemstep = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    SCOPED_TRACE(c.dieloop);
    // The loop is added only in the last case. It stays in DIE afterwards, so a case without a
    // loop must come before this one.
    if (c.dieloop) {
      int n = 100;
      for (zitem* i = makerectchain(30, -60, 170, 40); i != nullptr;) {
        zitem* next = i->next;
        i->next = nullptr;
        asline(i)->typecode = 12;
        asline(i)->itemnum = static_cast<uint16_t>(n += 10);
        additemnode(&doc, i, sec(":DIE"), nullptr);
        i = next;
      }
    }
    zcounterparams p{};
    p.makeframe = 1;
    p.fwid = c.width;
    p.fhei = 80;
    p.fdie = 1;
    std::snprintf(p.fdiws, sizeof p.fdiws, "%s", file.c_str());
    zlaserprocesserrors errors{};
    initlaserprocesserrors(&errors);
    makesteelcountersmfg(&doc, &p, 0, &errors);
    ASSERT_EQ(laserreportcount(&errors), c.errors);
    for (int k = 0; k < c.errors; ++k) EXPECT_EQ(laserreportcode(&errors, k), 33);
    // Compared as a whole, so a case without holes also fails if a group was made after all.
    EXPECT_EQ(sec(":COUNTER:CPH:CPH2") != nullptr, c.holes == 2);
    EXPECT_EQ(sec(":DIE:LPH:CPH1") != nullptr, c.holes == 2);
    if (c.holes == 2) {
      // The first group has number 100, so with a step of 10 the second has 110.
      EXPECT_EQ(sec(":COUNTER:CPH:CPH2")->firstnum, 100 + view.itemstep) << "numbered by the view's step";
      EXPECT_EQ(sec(":DIE:LPH:CPH2")->firstnum, 100 + view.itemstep);
    }
    freelaserprocesserrors(&errors);
    // Both places the holes went to are cleared, or the next case would find the groups of this
    // one. The die side may not have been made, hence the test before it is deleted.
    deleteitembynum(doc.rootsection, sec(":COUNTER")->firstnum);
    if (sec(":DIE:LPH") != nullptr) deleteitembynum(sec(":DIE"), sec(":DIE:LPH")->firstnum);
  }
  // Made again without pick-up holes, the counter keeps none of the old.
  deleteitembynum(doc.rootsection, sec(":DIE")->firstnum);
  // A fresh DIE without the loop rules, so the holes now depend on the frame of 120 alone.
  addsection(doc.rootsection, "DIE", 400);
  zcounterparams p{};
  p.makeframe = 1;
  p.fwid = 120;
  p.fhei = 80;
  p.fdie = 1;
  std::snprintf(p.fdiws, sizeof p.fdiws, "%s", file.c_str());
  makesteelcountersmfg(&doc, &p, 0, nullptr);
  ASSERT_NE(sec(":COUNTER:CPH:CPH1"), nullptr);
  ASSERT_NE(sec(":DIE:LPH:CPH1"), nullptr);
  // The counter is not deleted between the two calls. The second one must itself empty CPH and
  // LPH; both sections stay, but without their groups.
  p.fdie = 0;
  makesteelcountersmfg(&doc, &p, 0, nullptr);
  clearmsg();
  ASSERT_NE(sec(":COUNTER:CPH"), nullptr);
  EXPECT_EQ(sec(":COUNTER:CPH:CPH1"), nullptr);
  ASSERT_NE(sec(":DIE:LPH"), nullptr);
  EXPECT_EQ(sec(":DIE:LPH:CPH1"), nullptr);
  clearmsg();
  std::filesystem::remove_all(dir);
}

// One hole whose die cut reaches two counter squares: each side is grouped
// by itself, so the counter side gives two sections and the die side one.
TEST_F(CounterFrame, EachSideOfTheHolesIsGroupedByItself) {
  int n = 100;
  // Squares at 0..4 and 6..10. The numbering runs on across both, 110 to 180.
  for (const float x : {0.0f, 6.0f})
    for (zitem* i = makerectchain(x, 0, x + 4, 4); i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      asline(i)->typecode = 100;
      asline(i)->itemnum = static_cast<uint16_t>(n += 10);
      additemnode(&doc, i, doc.rootsection, nullptr);
      i = next;
    }
  // The cut from x 2 to 8 starts in the first square and ends in the second, so it ties both to a
  // single die side group.
  rule(doc.rootsection, n + 10, 2, 2, 8, 2, 1);
  const std::string dir = ::testing::TempDir() + "pickupsides_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/PICKUP.QRD";
  ASSERT_EQ(savedesignfile(&doc, file.c_str(), 0), 1);
  for (int k = 0; k < 1000; k += 10) deleteitembynum(doc.rootsection, k);
  zitemtree* strip = addsection(doc.rootsection, "STRIP", 200);
  rule(strip, 100, 0, -50, 200, -50, 1);
  addsection(doc.rootsection, "DIE", 400);
  zcounterparams p{};
  p.makeframe = 1;
  p.fwid = 120;
  p.fhei = 80;
  p.fdie = 1;
  std::snprintf(p.fdiws, sizeof p.fdiws, "%s", file.c_str());
  zlaserprocesserrors errors{};
  initlaserprocesserrors(&errors);
  makesteelcountersmfg(&doc, &p, 0, &errors);
  EXPECT_EQ(laserreportcount(&errors), 0);
  freelaserprocesserrors(&errors);
  EXPECT_NE(sec(":COUNTER:CPH:CPH1"), nullptr);
  EXPECT_NE(sec(":COUNTER:CPH:CPH2"), nullptr);
  EXPECT_NE(sec(":DIE:LPH:CPH1"), nullptr);
  EXPECT_EQ(sec(":DIE:LPH:CPH2"), nullptr);
  clearmsg();
  std::filesystem::remove_all(dir);
}

// A counter made for laid-out designs joins the view's selection where it
// limits sections: the one-ups' class 9 and the counter layer's number.
TEST_F(CounterFrame, TheViewSelectionTakesInTheCounter) {
  zitemtree* strip = addsection(doc.rootsection, "STRIP", 200);
  rule(strip, 100, 0, 0, 200, 0, 1);
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  zitemtree* n = newnamedtreenode("N");
  n->kind = TREE_INCLUDE;
  n->firstnum = n->lastnum = 10;
  const ztransform_tag t{100, 0, 1, 0, 0, 1};
  makeincludeplacement(n, "PLAIN", &t, &doc);
  ASSERT_NE(n->header->placement->document, nullptr);
  ijointree_impl(n, l1);
  zcounterparams p{};
  p.makeframe = 1;
  p.fwid = 50;
  p.fhei = 40;
  for (const bool limited : {true, false}) {
    SCOPED_TRACE(limited);
    // Each pass sets up its own filter, so the second starts without any limit.
    idelseldata_impl(&view.viewfilter);
    if (limited) {
      // Neither range is wide enough by itself: class 9 lies outside 0..2, so the check below
      // passes only if the call added it.
      appendselrange(&view.viewfilter, SELK_ITEMS, 100, 200);
      appendselrange(&view.viewfilter, SELK_CLASSES, 0, 2);
    }
    zlaserprocesserrors errors{};
    initlaserprocesserrors(&errors);
    imakesteelcountermfg_impl(&doc, &p, 0, &errors);
    ASSERT_EQ(laserreportcount(&errors), 0);
    freelaserprocesserrors(&errors);
    ASSERT_NE(sec(":COUNTER"), nullptr);
    EXPECT_TRUE(selkindhasvalue(&view.viewfilter, SELK_CLASSES, 9));
    EXPECT_TRUE(selkindhasvalue(&view.viewfilter, SELK_ITEMS, sec(":COUNTER")->firstnum));
    // A filter without a block for a kind lets all of its values through. Adding the counter's
    // number to such a filter would create a block and so hide everything else, which is why no
    // block may appear in the second pass.
    EXPECT_EQ(findselblock(&view.viewfilter, SELK_ITEMS) != nullptr, limited) << "an open filter stays open";
  }
  idelseldata_impl(&view.viewfilter);
}

// The name is its rule design evaluated in the document (a prompted
// formula reads the document's variable), built and centred in the frame.
TEST_F(CounterFrame, TheNameIsARuleDesignOfTheDocument) {
  const std::string dir = ::testing::TempDir() + "cntname_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/CNTNAME.QRD";
  zruledesignvars vars;
  vars.records = {"STDV.", "STDV.M1.", "STDV.M1.V1."};
  // W has the value 4 in the rule design itself, while its formula NW*2 reads NW from the
  // document. As NW is 6 there, the name must come out 12 wide and not 4.
  vars.reals = {{"STDV.NMEN", 1}, {"STDV.M1.NVAR", 1}, {"STDV.M1.GTPRM", 1}, {"STDV.M1.V1.TYPE", 0}, {"W", 4}};
  vars.texts = {{"STDV.M1.EXE$", "NAMEMENU"}, {"STDV.M1.V1.VAR$", "W"}, {"STDV.M1.V1.FORM$", "NW*2"}};
  writeruledesign(file, {"FROM 0,0 TO W,0 TYPE 1", "FROM W,0 TO W,3 TYPE 1"}, vars);
  definevarbyname(&doc, "NW");
  setrealvarbyname(&doc, "NW", 6.0f);
  zitemtree* strip = addsection(doc.rootsection, "STRIP", 200);
  rule(strip, 100, 0, 0, 200, 0, 1);
  addsection(doc.rootsection, "L1", 300);
  zcounterparams p{};
  p.makeframe = 1;
  p.fwid = 50;
  p.fhei = 40;
  p.fname = 1;
  p.fnpos = 4;
  for (const bool found : {true, false}) {
    SCOPED_TRACE(found);
    // The second pass names a file that does not exist. The counter must then be made without a
    // name and without an error.
    std::snprintf(p.fnaws, sizeof p.fnaws, "%s", (dir + (found ? "/CNTNAME.QRD" : "/NONAME.QRD")).c_str());
    zlaserprocesserrors errors{};
    initlaserprocesserrors(&errors);
    imakesteelcountermfg_impl(&doc, &p, 0, &errors);
    EXPECT_EQ(laserreportcount(&errors), 0);
    freelaserprocesserrors(&errors);
    EXPECT_TRUE(msgok());
    // Evaluating the rule design works with another document, so the caller's document and view
    // must be the current ones again afterwards, also when the design was not found.
    EXPECT_EQ(getcurdoc(), &doc);
    EXPECT_EQ(getcurview(), &view);
    zitemtree* name = sec(":COUNTER:NAME");
    if (!found) {
      EXPECT_EQ(name, nullptr) << "a name design that is not there is left out";
      continue;
    }
    ASSERT_NE(name, nullptr);
    // This refers to the section's own extent, so it has to be used before the counter is deleted
    // at the end of the pass.
    const zsize_tag& e = name->extent;
    EXPECT_NEAR(e.xmax - e.xmin, 12.0f, 1e-3f) << "the width the document's value gave";
    EXPECT_NEAR(e.ymax - e.ymin, 3.0f, 1e-3f);
    // Centred on the frame, the free-space search moving it by whole cells.
    EXPECT_NEAR((e.xmin + e.xmax) / 2, 100.0f, 1.5f + 1e-3f);
    // The frame is 75..125 by 0..40, so the middle is (100, 20). The tolerance of 1.5 leaves room
    // for the shift to a whole cell.
    EXPECT_NEAR((e.ymin + e.ymax) / 2, 20.0f, 1.5f + 1e-3f);
    // The counter goes, so a name found in the second pass could not be the one left from the
    // first.
    deleteitembynum(doc.rootsection, sec(":COUNTER")->firstnum);
  }
  std::filesystem::remove_all(dir);
}

// A name with no free place anywhere near is error 34, shown by its extent
// where the frame put it.
TEST_F(CounterFrame, ANameWithNoFreePlaceIsShownWhereTheFramePutIt) {
  const std::string dir = ::testing::TempDir() + "cntnoplace_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/CNTNAME.QRD";
  writeruledesign(file, {"FROM 0,0 TO 12,0 TYPE 1", "FROM 12,0 TO 12,3 TYPE 1"}, {});
  zitemtree* strip = addsection(doc.rootsection, "STRIP", 200);
  rule(strip, 100, 0, 0, 200, 0, 1);
  addsection(doc.rootsection, "L1", 300);
  // One milled pocket round all the name can reach; its sides lie beyond
  // the search's window.
  rule(strip, 110, -100, -110, 300, -110, 110);
  // These pocket rules sit in the strip's own section, yet the name is expected in a frame
  // starting at y 0, not at -110. Rules of type 110 must therefore not count when the strip places
  // the frame.
  rule(strip, 120, 300, -110, 300, 150, 110);
  rule(strip, 130, 300, 150, -100, 150, 110);
  rule(strip, 140, -100, 150, -100, -110, 110);
  zcounterparams p{};
  p.makeframe = 1;
  p.fwid = 50;
  p.fhei = 40;
  p.fname = 1;
  p.fnpos = 4;
  std::snprintf(p.fnaws, sizeof p.fnaws, "%s", file.c_str());
  zlaserprocesserrors errors{};
  initlaserprocesserrors(&errors);
  imakesteelcountermfg_impl(&doc, &p, 0, &errors);
  ASSERT_EQ(laserreportcount(&errors), 1);
  EXPECT_EQ(laserreportcode(&errors, 0), 34);
  zsize_tag e{};
  // The error carries a chain of items to show on screen. It belongs to the report, so it is read
  // before the report is freed.
  itemlistextent(laserreportchain(&errors, 0), &e);
  // The name is 12 by 3 and the frame's middle is (100, 20), which gives 94..106 by 18.5..21.5.
  EXPECT_NEAR(e.xmin, 94.0f, 0.2f) << "centred in the frame (75..125 by 0..40)";
  EXPECT_NEAR(e.xmax, 106.0f, 0.2f);
  EXPECT_NEAR(e.ymin, 18.5f, 0.2f);
  EXPECT_NEAR(e.ymax, 21.5f, 0.2f);
  EXPECT_EQ(asline(laserreportchain(&errors, 0))->typecode, 14);
  freelaserprocesserrors(&errors);
  std::filesystem::remove_all(dir);
}

// Fixture for tests of what a call leaves behind when its changes are taken back. It does not
// derive from CounterFrame, so rules are built by hand here.
class CounterFrameUndo : public UndoDesignTest {};

// A call that filed an error is undone whole; one without errors stays.
TEST_F(CounterFrameUndo, FailedCallLeavesNoTrace) {
  zitemtree* strip = addsection(doc.rootsection, "STRIP", 200);
  zlineitem* l = newlinexy(0, 0, 200, 0);
  l->itemnum = 100;
  l->typecode = 1;
  additemnode(&doc, l, strip, nullptr);
  addsection(doc.rootsection, "L1", 300);
  addsection(doc.rootsection, "DIE", 400);
  zcounterparams p{};
  p.makeframe = 1;
  p.fwid = 50;
  p.fhei = 40;
  // The failing call comes first and the good one runs on the same sheet, so the second pass also
  // shows that the first left nothing in the way. DIE is empty, so fpos 1 gives error 35, while
  // fpos 0 places the frame by the strip without one.
  for (const int fpos : {1, 0}) {
    p.fpos = fpos;
    zlaserprocesserrors errors{};
    initlaserprocesserrors(&errors);
    clearcmdstate();
    imakesteelcountermfg_impl(&doc, &p, 0, &errors);
    if (fpos == 1) {
      ASSERT_EQ(laserreportcount(&errors), 1);
      EXPECT_EQ(laserreportcode(&errors, 0), 35);
      EXPECT_EQ(sec(":COUNTER"), nullptr) << "the frame and its layer undone";
    } else {
      EXPECT_EQ(laserreportcount(&errors), 0);
      ASSERT_NE(sec(":COUNTER:FRAME"), nullptr);
      EXPECT_FLOAT_EQ(sec(":COUNTER:FRAME")->extent.xmin, 75.0f);
    }
    freelaserprocesserrors(&errors);
  }
}

// The designs' steel counters belong to the call as well: a call that
// failed takes them back, one that did not leaves each design's step
// closed.
TEST_F(CounterFrameUndo, AFailedCallTakesBackTheDesignsCounters) {
  zitemtree* strip = addsection(doc.rootsection, "STRIP", 200);
  zlineitem* l = newlinexy(0, 0, 200, 0);
  l->itemnum = 100;
  l->typecode = 1;
  additemnode(&doc, l, strip, nullptr);
  zitemtree* l1 = addsection(doc.rootsection, "L1", 300);
  addsection(doc.rootsection, "DIE", 400);
  zitemtree* n = newnamedtreenode("N");
  n->kind = TREE_INCLUDE;
  n->firstnum = n->lastnum = 10;
  const ztransform_tag t{0, 0, 1, 0, 0, 1};
  makeincludeplacement(n, "UNDONECOUNTER", &t, &doc);
  zdoc_tag* d = n->header->placement->document;
  ASSERT_NE(d, nullptr);
  d->loaded = 1;
  if (d->rootsection == nullptr) d->rootsection = newnamedtreenode("");
  // The design is a 40 by 30 blank with one rule of type 2 down its middle at x 20, which is the
  // line the steel counter gets its channel for.
  zitemtree* u = addsection(addsection(d->rootsection, "S", 100), "U", 100);
  int num = 100;
  for (const auto& [x0, y0, x1, y1, type] : {std::tuple{0.f, 0.f, 40.f, 0.f, 1}, {40.f, 0.f, 40.f, 30.f, 1},
                                             {40.f, 30.f, 0.f, 30.f, 1}, {0.f, 30.f, 0.f, 0.f, 1},
                                             {20.f, 0.f, 20.f, 30.f, 2}}) {
    zlineitem* r = newlinexy(x0, y0, x1, y1);
    r->itemnum = static_cast<uint16_t>(num += 100);
    r->typecode = static_cast<int16_t>(type);
    r->pointage = 2;
    additemnode(d, r, u, nullptr);
  }
  l1 = findsection(&doc, doc.rootsection, "L1");
  ijointree_impl(n, l1);
  zcounterparams p{};
  p.makecounters = 1;
  p.makeframe = 1;
  p.fwid = 220;
  p.fhei = 60;
  p.foffy = -5;
  p.pntw = p.pntx = 2;
  p.chwwg = 1.0f;
  p.chwxg = 1.2f;
  p.cespwm = 0.5f;
  p.cespwf = 0.2f;
  p.cemcl = 0.5f;
  p.cbdl = 0.5f;
  p.cbwf = 0.2f;
  p.cbtspt = 2;
  p.wgal = 15;
  // Looks the channel up anew on each use, as undoing may have removed the section. The message is
  // cleared because a channel that is not found is an expected result here.
  auto channel = [&] {
    zitemtree* c = findsection(d, d->rootsection, ":O1:U1:CHANNELS:C1");
    clearmsg();
    return c;
  };
  for (const int fpos : {1, 0}) {
    SCOPED_TRACE(fpos);
    p.fpos = fpos;
    zlaserprocesserrors errors{};
    initlaserprocesserrors(&errors);
    clearcmdstate();
    imakesteelcountermfg_impl(&doc, &p, 0, &errors);
    clearmsg();
    // Checked in both passes: a step left open in the design would take in whatever is changed
    // there next.
    EXPECT_EQ(d->undo.stepopen, 0) << "the design's step is closed";
    if (fpos == 1) {
      ASSERT_EQ(laserreportcount(&errors), 1);
      EXPECT_EQ(laserreportcode(&errors, 0), 35);
      EXPECT_EQ(channel(), nullptr) << "the design's channels undone with the frame";
      EXPECT_EQ(findsection(d, d->rootsection, ":O1"), nullptr) << "the one-up made for them too";
      clearmsg();
      // Making the one-up and keeping the parameters also define variables in the design, so
      // taking back the sections alone would not be enough.
      EXPECT_FALSE(varexists(d, "ZNOL"));
      EXPECT_FALSE(varexists(d, "O1N$"));
      EXPECT_FALSE(varexists(d, "CNTP.")) << "nor does the design keep the parameters";
      clearmsg();
    } else {
      EXPECT_EQ(laserreportcount(&errors), 0);
      // The same design and parameters do give a channel when nothing fails, so its absence in the
      // first pass comes from the undo and not from a design that yields none.
      EXPECT_NE(channel(), nullptr);
    }
    freelaserprocesserrors(&errors);
  }
}

}  // namespace
