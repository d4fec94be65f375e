// Pin and tack settings read from the board variables, shaped pins from
// worksheet files, and pin positions along outlines.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/geom/primitives.h"
#include "core/mfg/stripboards.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/ws/wssave.h"
#include "mfg/stripping/maleboard.h"
#include "tests/core/cmds/ruledesignfile.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

// Checks how stored board variables become pin and tack parameters, and where pins land along an
// outline. Tests of the first fixture store variables in the document, call a reader and compare
// its result code and the struct it filled; some first write a worksheet file into a temporary
// directory. Variables stay set until the test ends, so later steps build on earlier ones. The
// second fixture draws an outline, asks for pin positions and checks their number, distances and
// order. The last test measures plain geometry and needs no document.
class PinParams : public StripTest {
 protected:
  void TearDown() override {
    // Tests also call this themselves between reads, so it has to accept a p that was already
    // freed or that a failed read left without items.
    freepinparams(&p);
    // dir is empty unless the test made a directory, and the check keeps remove_all from being
    // handed an empty path.
    if (!dir.empty()) std::filesystem::remove_all(dir);
    StripTest::TearDown();
  }
  // A worksheet file of a rectangle of rule 190 and a cross of rule 1.
  std::string worksheet(float w, float h) {
    // The process id keeps test programs running side by side out of each other's files. Setting
    // dir here is also what makes TearDown remove the directory, and tests build further file
    // names from it.
    dir = ::testing::TempDir() + "pins_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    zdoc_tag ws{};
    initdoc(&ws);
    ws.loaded = 1;
    ws.rootsection = newnamedtreenode("");
    initenviron(&ws, ws.rootsection, &ws.workenv);
    additemnode(&ws, line(100, 0, 0, w, 0, 190), ws.rootsection, nullptr);
    additemnode(&ws, line(200, w, 0, w, h, 190), ws.rootsection, nullptr);
    additemnode(&ws, line(300, w, h, 0, h, 190), ws.rootsection, nullptr);
    additemnode(&ws, line(400, 0, h, 0, 0, 190), ws.rootsection, nullptr);
    // The four 190 lines close into the pin's outline. This short line lies inside them and is the
    // one item left over as the pin itself.
    additemnode(&ws, line(500, 1, 1, 2, 1, 1), ws.rootsection, nullptr);
    const std::string file = dir + "/PIN.QRD";
    EXPECT_EQ(savedesignfile(&ws, file.c_str(), 0), 1);
    freedoc(&ws);
    // The worksheet document is gone by now, so the fixture's document is made current again.
    // Clearing the message lets a later msgok() judge the reader alone.
    setcurdoc(&doc);
    clearmsg();
    return file;
  }
  void pintable() {
    // Both sizes lie close to 6, by 0.005 and 0.02. The clearances 8 and 10 tell which pin a read
    // has picked.
    real("MSTRP.AUTO.PINS.PIN1.SIZE", 5.995f);
    real("MSTRP.AUTO.PINS.PIN1.CLRN", 8);
    real("MSTRP.AUTO.PINS.PIN1.MALE", 7);
    real("MSTRP.AUTO.PINS.PIN1.FMALE", 9);
    real("MSTRP.AUTO.PINS.PIN2.SIZE", 6.02f);
    real("MSTRP.AUTO.PINS.PIN2.CLRN", 10);
  }
  // Zeroed so that TearDown can free it even when no read has filled it.
  zpinparams p{};
  std::string dir;
};

// The codes expected across these tests: 1 is a complete read, 0 a missing basic setting, 2 values
// that are too small or incomplete, 3 a worksheet without usable items, and 4 no pin matching the
// name.
TEST_F(PinParams, ResultCodesOfTheFamilies) {
  real("BLK.SOP.DIST", 0.5f);
  EXPECT_EQ(readpinparams(&doc, 3, nullptr, &p), 2);

  // Mode 1 needs its spacing whatever else is set.
  real("MSTRP.AUTO.BPIN.PNUM", 1);
  real("MSTRP.AUTO.BPIN.PIN1.SIZE", 5);
  real("MSTRP.AUTO.BPIN.PIN1.CLRN", 6);
  EXPECT_EQ(readpinparams(&doc, 1, nullptr, &p), 0);
  real("MSTRP.AUTO.BPIN.DIST", 40);
  EXPECT_EQ(readpinparams(&doc, 1, nullptr, &p), 1);
  EXPECT_FLOAT_EQ(p.spacing, 40);
  // Released before the next read fills the same struct.
  freepinparams(&p);

  // No name and no default pin number.
  EXPECT_EQ(readpinparams(&doc, 0, nullptr, &p), 0);
  // A circular pin of 0.05.
  real("MSTRP.AUTO.PINS.PNUM", 1);
  // Number, size and clearance are all present here, so the result is 2 for an unusable size and
  // not 0 for a missing one.
  real("MSTRP.AUTO.PINS.PIN1.SIZE", 0.05f);
  real("MSTRP.AUTO.PINS.PIN1.CLRN", 2);
  EXPECT_EQ(readpinparams(&doc, 0, nullptr, &p), 2);
  // Rule pins need an arm length and a shape kind.
  real("MSTRP.AUTO.PINS.PIN1.SIZE", 3);
  // PNUM 1 and the clearance of 2 still hold from the step before; what keeps this read from
  // succeeding is the two settings added next.
  EXPECT_EQ(readpinparams(&doc, 2, nullptr, &p), 2);
  real("MSTRP.PSTRP.CUTL", 4);
  real("MSTRP.PSTRP.RND", 1);
  EXPECT_EQ(readpinparams(&doc, 2, nullptr, &p), 1);
  EXPECT_FLOAT_EQ(p.rulepinarm, 4);
}

TEST_F(PinParams, NumericNamePicksTheFirstPinWithinTheTolerance) {
  pintable();
  text("MSTRP.AUTO.PINS.PPNAM$", "6");
  ASSERT_EQ(readpinparams(&doc, 0, nullptr, &p), 1);
  EXPECT_FLOAT_EQ(p.size, 5.995f);
  EXPECT_FLOAT_EQ(p.clearanceheight, 8);
  EXPECT_FLOAT_EQ(p.clearancewidth, 8);
  EXPECT_EQ(p.circular, 1);
  // Three circles of the pin, the male and the female, and the clearance.
  ASSERT_EQ(countlist(p.pinitems), 3);
  EXPECT_EQ(asline(p.pinitems)->typecode, 188);
  // The variables hold diameters and the circles radii: MALE 7 gives 3.5 here, and the clearance
  // of 8 gives the outline's radius of 4 below.
  EXPECT_NEAR(asline(p.pinitems->next)->geom.radius, 3.5f, 1e-4);
  EXPECT_EQ(asline(p.pinitems->next->next)->typecode, 189);
  ASSERT_NE(p.outline, nullptr);
  EXPECT_EQ(asline(p.outline)->typecode, 190);
  EXPECT_NEAR(asline(p.outline)->geom.radius, 4.0f, 1e-4);
  freepinparams(&p);

  // Pins whose worksheets differ from the name are passed over to the end.
  text("MSTRP.AUTO.PINS.PIN1.WS$", "A.QRD");
  text("MSTRP.AUTO.PINS.PIN2.WS$", "B.QRD");
  // PIN1 still has the size 5.995 that matched "6" above. Once a pin names a worksheet, its size
  // no longer makes it match.
  EXPECT_EQ(readpinparams(&doc, 0, nullptr, &p), 4);
}

TEST_F(PinParams, ShapedPinTallerThanWideComesBackTurned) {
  text("MSTRP.AUTO.PINS.PPNAM$", worksheet(4, 10));
  ASSERT_EQ(readpinparams(&doc, 0, &doc, &p), 1);
  EXPECT_EQ(p.turned, 1);
  EXPECT_EQ(p.circular, 0);
  // The worksheet is 4 wide and 10 high. The quarter turn swaps the two, so the longer side always
  // reads as the width.
  EXPECT_NEAR(p.clearanceheight, 4, 1e-4);
  EXPECT_NEAR(p.clearancewidth, 10, 1e-4);
  zsize_tag e{};
  itemlistextent(p.outline, &e);
  // Opposite limits that add up to zero mean the shape was moved to be centred on the origin:
  // about -5 to 5 in x and -2 to 2 in y.
  EXPECT_NEAR(e.xmin + e.xmax, 0, 1e-4);
  EXPECT_NEAR(e.ymin + e.ymax, 0, 1e-4);
  ASSERT_EQ(countlist(p.pinitems), 1);
  freepinparams(&p);

  // A missing file gives no items.
  text("MSTRP.AUTO.PINS.PPNAM$", dir + "/NONE.QRD");
  EXPECT_EQ(readpinparams(&doc, 0, nullptr, &p), 3);
  EXPECT_EQ(p.outline, nullptr);
  EXPECT_TRUE(msgok());
}

// A parametric worksheet is rebuilt from its log with the source design's
// standard-design values; its log never reaches outside the worksheet.
TEST_F(PinParams, ParametricWorksheetRebuiltWithTheSourceValues) {
  // This test writes its files without worksheet(), so it has to set dir itself for TearDown to
  // clean up.
  dir = ::testing::TempDir() + "pinws_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  zruledesignvars vars;
  vars.records = {"STDV.", "STDV.M1.", "STDV.M1.V1."};
  vars.reals = {{"STDV.NMEN", 1}, {"STDV.M1.NVAR", 1}, {"STDV.M1.V1.TYPE", 0}, {"H", 3}};
  vars.texts = {{"STDV.M1.EXE$", "PINMENU"}, {"STDV.M1.V1.VAR$", "H"}};
  const std::vector<std::string> rectangle = {"FROM 0,0 TO 8,0 TYPE 190", "FROM 8,0 TO 8,H TYPE 190",
                                              "FROM 8,H TO 0,H TYPE 190", "FROM 0,H TO 0,0 TYPE 190",
                                              "FROM 1,1 TO 2,1 TYPE 1"};
  const std::string file = dir + "/PINH.QRD";
  writeruledesign(file, rectangle, vars);
  text("MSTRP.AUTO.PINS.PPNAM$", file);
  // The worksheet stores H as 3 and the source design now has 5. The rebuilt rectangle is 8 by 5,
  // already wider than high, so width and height are not swapped.
  real("H", 5);
  ASSERT_EQ(readpinparams(&doc, 0, &doc, &p), 1);
  EXPECT_NEAR(p.clearancewidth, 8, 1e-4);
  EXPECT_NEAR(p.clearanceheight, 5, 1e-4) << "the source's H, not the worksheet's own 3";
  EXPECT_EQ(countlist(p.pinitems), 1);
  // The read must leave the caller's document current; the same is checked after the failed read
  // below.
  EXPECT_EQ(getcurdoc(), &doc);
  freepinparams(&p);

  const std::string touched = dir + "/DID";
  std::vector<std::string> hostile = rectangle;
  // Goes in third, after two sides of the rectangle, so the command stands in the middle of a log
  // that otherwise rebuilds well.
  hostile.insert(hostile.begin() + 2, "DO 'touch " + touched + "'");
  const std::string bad = dir + "/PINDO.QRD";
  writeruledesign(bad, hostile, vars);
  text("MSTRP.AUTO.PINS.PPNAM$", bad);
  EXPECT_EQ(readpinparams(&doc, 0, &doc, &p), 3);
  // The command would have created this file, so its absence shows that the command was not run.
  // The read gives up the whole worksheet, not just that line.
  EXPECT_FALSE(std::filesystem::exists(touched));
  EXPECT_EQ(p.outline, nullptr);
  EXPECT_EQ(getcurdoc(), &doc);
  EXPECT_TRUE(msgok());
}

// Worksheet pin kinds are read from the whole list of names, however long
// it grows; a name that does not load drops only its own kind.
TEST_F(PinParams, PinKindsReadEveryListedWorksheet) {
  const std::string file = worksheet(4, 10);
  const std::string missing = dir + "/" + std::string(240, 'N') + ".QRD";
  // The missing name comes first and is over 240 characters long, so the good name is found only
  // if the list is read far past that length.
  text("MSTRP.AUTO.PINS.PPNAM$", missing + ";" + file);
  float spacing = 0;
  zpinkind* kinds = nullptr;
  const int n = readpinkinds(&doc, false, &spacing, &kinds);
  // Stops the test here when nothing was read, before kinds[0] is used.
  ASSERT_EQ(n, 1);
  EXPECT_EQ(std::string(kinds[0].worksheet), file);
  EXPECT_NE(kinds[0].outline, nullptr);
  freepinkinds(kinds, n);
}

TEST_F(PinParams, ShapeWithoutClosedOutline) {
  zitem* items = nullptr;
  appenditem(&items, line(0, 0, 0, 5, 0, 190));
  appenditem(&items, line(0, 5, 0, 5, 5, 190));
  zitem* outline = nullptr;
  // The two sides run from (0,0) to (5,5) and do not return, so there is no closed outline. The
  // list is taken from the caller even on failure: items comes back null.
  EXPECT_EQ(splitshapeoutline(&items, true, &outline, nullptr, nullptr, 190), 5);
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(outline, nullptr);
  // items is null by now, and an empty list has its own code, 3 instead of 5.
  EXPECT_EQ(splitshapeoutline(&items, true, &outline, nullptr, nullptr, 190), 3);
}

TEST_F(PinParams, TackWidthAndDistanceLimits) {
  ztackparams t{};
  real("TACK.STRIP.EXTR.TWID", 0.01f);
  real("TACK.STRIP.EXTR.TKDIS", 1000);
  EXPECT_FALSE(readtackparams(&doc, "TACK.STRIP.EXTR.", 1, &t));
  real("TACK.STRIP.EXTR.TWID", 0.5f);
  real("TACK.STRIP.EXTR.TYPE", 2.7f);
  EXPECT_TRUE(readtackparams(&doc, "TACK.STRIP.EXTR.", 1, &t));
  // The stored 2.7 is cut to 2, not rounded to 3.
  EXPECT_EQ(t.type, 2);
  EXPECT_EQ(t.side, 1);
  real("TACK.STRIP.EXTR.SIDE", 3);
  EXPECT_TRUE(readtackparams(&doc, "TACK.STRIP.EXTR.", 1, &t));
  // A side of 3 does not fail the read; it is replaced by 0.
  EXPECT_EQ(t.side, 0);
  // The width is still 0.5, so this distance is smaller than the tack itself.
  real("TACK.STRIP.EXTR.TKDIS", 0.4f);
  EXPECT_FALSE(readtackparams(&doc, "TACK.STRIP.EXTR.", 1, &t));
}

// Both lists are members so that TearDown frees them even when an ASSERT ends a test early.
class PinPositions : public StripTest {
 protected:
  void TearDown() override {
    freepincandidates(&found);
    idelitemlist_impl(&outline);
    StripTest::TearDown();
  }
  zpincandidate* found = nullptr;
  zitem* outline = nullptr;
};

TEST_F(PinPositions, CircleSpreadsNineEvenly) {
  const zcoord_tag c{0, 0};
  // The second argument is the diameter, about 318.31, which makes the circumference 1000.
  outline = newcircle(&c, 1000.0f / 3.14159265f, 1);
  found = findpinpositions(&doc, outline, 1, 100, 2, false);
  // Pin centres lie on a radius of about 158.15. Nine pins stand about 108 apart in a straight
  // line, while ten would stand about 97.7 apart, below the spacing of 100.
  ASSERT_EQ(countlist(found), 9);
  for (zpincandidate* a = found; a != nullptr; a = a->next) {
    EXPECT_NEAR(std::hypot(a->centre.x, a->centre.y), 1000.0f / 3.14159265f / 2 - 1, 0.01);
    zpincandidate* prev = nullptr;
    zpincandidate* next = nullptr;
    // next is used without a null check, for the last candidate too, so the neighbours have to
    // wrap round the ring.
    candidateneighbours(found, a, &prev, &next);
    EXPECT_GE(std::hypot(next->centre.x - a->centre.x, next->centre.y - a->centre.y), 100);
  }
}

TEST_F(PinPositions, PinOutlinesGetNoPins) {
  appenditem(&outline, line(0, 0, 0, 50, 0, 190));
  appenditem(&outline, line(0, 50, 0, 50, 50, 190));
  appenditem(&outline, line(0, 50, 50, 0, 50, 190));
  appenditem(&outline, line(0, 0, 50, 0, 0, 190));
  // Sides of 50 have room for pins at a spacing of 10; it is the rule type 190 that rules them
  // out.
  EXPECT_EQ(findpinpositions(&doc, outline, 1, 10, 2, false), nullptr);
}

TEST_F(PinPositions, SquareOfCutRulesKeepsItsSpacing) {
  appenditem(&outline, line(0, 0, 0, 300, 0, 1));
  appenditem(&outline, line(0, 300, 0, 300, 300, 1));
  appenditem(&outline, line(0, 300, 300, 0, 300, 1));
  appenditem(&outline, line(0, 0, 300, 0, 0, 1));
  found = findpinpositions(&doc, outline, 2, 100, 5, false);
  ASSERT_GE(countlist(found), 8);
  for (zpincandidate* a = found; a != nullptr; a = a->next) {
    // A pin of radius 2 keeps its centre at least 2 inside each side, so between 2 and 298, with
    // 0.01 allowed for rounding.
    EXPECT_GE(a->centre.x, 1.99f);
    EXPECT_LE(a->centre.x, 298.01f);
    EXPECT_GE(a->centre.y, 1.99f);
    EXPECT_LE(a->centre.y, 298.01f);
    // Compares all pairs and not just neighbours in the list, since pins on two sides can come
    // close at a corner.
    for (zpincandidate* b = a->next; b != nullptr; b = b->next)
      EXPECT_GE(std::hypot(a->centre.x - b->centre.x, a->centre.y - b->centre.y), 5 - 0.01);
  }
}

// Rings of many short rules, the corners alternately out and in, so that
// the close candidates are thinned one by one and a removal often takes
// away the nearest partner of another candidate. The pins are those the
// plain thinning gave (every pair measured again after each removal).
TEST_F(PinPositions, DenseRingsThinAsBefore) {
  struct Case {
    int items;
    float radius, spacing, width;
    int otherrule;   // every seventh item of this rule (0: none)
    int pins;
    double sumx, sumy, sumposition;
    int sumkind;
  };
  const Case cases[] = {
      {600, 1, 100, 5, 0, 119, 22875.177, -399449.217, 73255.248, 0},
      {1200, 1, 20, 5, 0, 240, -18367.365, -3473354.743, 296818.250, 0},
      {1200, 1, 100, 25, 0, 55, -16808.024, -166184.001, 66042.970, 0},
      {1200, 2, 60, 12, 2, 103, -1766.869, -682898.769, 128305.306, 0},
      {1200, 1, 30, 8, kRuleBoardMod, 170, -48543.760, -1767177.816, 209556.802, 0},
      {1200, 0.5f, 8, 3, 2, 600, -114430.995, -21855239.935, 747385.982, 0},
  };
  for (const Case& c : cases) {
    zitem* tail = nullptr;
    // Gives each item about 2 of the circumference: 600 items make a radius of about 191.
    const float radius = 2.0f * static_cast<float>(c.items) / 6.2831853f;
    auto at = [&](int k) {
      // The remainder makes the end of the last item the very same point as the start of the
      // first, so the ring closes exactly. The item count must be even, or the in and out corners
      // would not alternate across that joint.
      const float a = 6.2831853f * static_cast<float>(k % c.items) / static_cast<float>(c.items);
      const float r = k % 2 == 0 ? radius : radius - 0.6f;
      return zcoord_tag{r * std::cos(a), r * std::sin(a)};
    };
    for (int k = 0; k < c.items; ++k) {
      const zcoord_tag p = at(k), q = at(k + 1);
      zlineitem* l = newlinexy(p.x, p.y, q.x, q.y);
      l->typecode = c.otherrule != 0 && k % 7 == 3 ? static_cast<int16_t>(c.otherrule) : 1;
      appenditemtail(l, &outline, &tail);
    }
    found = findpinpositions(&doc, outline, c.radius, c.spacing, c.width, false);
    int pins = 0, sumkind = 0;
    double sumx = 0, sumy = 0, sumposition = 0;
    for (const zpincandidate* a = found; a != nullptr; a = a->next) {
      ++pins;
      // Weighted by the place in the list: the order counts too.
      sumx += pins * static_cast<double>(a->centre.x);
      sumy += pins * static_cast<double>(a->centre.y);
      sumposition += a->position;
      sumkind += a->kind;
    }
    SCOPED_TRACE(c.items);
    EXPECT_EQ(pins, c.pins);
    EXPECT_NEAR(sumx, c.sumx, 1e-5 * std::fabs(c.sumx) + 0.5);
    EXPECT_NEAR(sumy, c.sumy, 1e-5 * std::fabs(c.sumy) + 0.5);
    EXPECT_NEAR(sumposition, c.sumposition, 1e-5 * std::fabs(c.sumposition) + 0.05);
    EXPECT_EQ(sumkind, c.sumkind);
    freepincandidates(&found);
    // The next case appends to the same outline with a fresh tail, so the list must be empty
    // again.
    idelitemlist_impl(&outline);
  }
}

TEST(PinGeometry, LineDeviationAndEdgeDirection) {
  // The sign tells the side: a point to the right of the direction from first to last point counts
  // as positive.
  EXPECT_FLOAT_EQ(linedeviation({0, 0}, {5, -2}, {10, 0}), 2);
  EXPECT_FLOAT_EQ(linedeviation({0, 0}, {5, 2}, {10, 0}), -2);
  // With end points only 0.001 apart there is no usable direction, and the result is 0 instead of
  // a division by almost nothing.
  EXPECT_FLOAT_EQ(linedeviation({0, 0}, {5, 2}, {0.001f, 0}), 0);

  zitem* items = nullptr;
  appenditem(&items, newlinexy(0, 0, 10, 0));
  appenditem(&items, newlinexy(10, 0, 10, 10));
  for (zitem* it = items; it != nullptr; it = it->next) static_cast<zlineitem*>(it)->typecode = 1;
  zcoord_tag d{};
  edgedirectionat({5, 1}, false, items, &d);
  EXPECT_NEAR(d.x, 1, 1e-5);
  EXPECT_NEAR(d.y, 0, 1e-5);
  // Beyond the corner the second side leads.
  edgedirectionat({12, 5}, false, items, &d);
  EXPECT_NEAR(d.x, 0, 1e-5);
  EXPECT_NEAR(d.y, 1, 1e-5);
  idelitemlist_impl(&items);
}

}  // namespace
