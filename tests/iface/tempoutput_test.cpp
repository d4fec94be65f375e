// The temporary output of die and strip tooling through the exports: the
// layer ":TEMPOUTPUT" with its groups, registration marks, the tile test,
// die split names and saw types.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/style/ruletypes.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/outputslot.h"
#include "core/mfg/outputupkeep.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/toolpaths.h"
#include "core/model/itemtrees.h"
#include "core/model/textitems.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "iface/mfgoutput.h"
#include "tests/core/model/designfixture.h"

namespace {

// Builds small layers in a document, runs the temporary-output exports on them and reads back the
// tree left at ":TEMPOUTPUT". A test usually draws with rect or addline, calls make, looks
// sections up by path with sec and counts rule codes with codes and count. Besides the tree, a run
// leaves results in the laser report, the tooling slot, gwork and sub-documents chained to the
// document, so these are reset or checked too. TempOutputOneUps adds an embedded design that is
// placed on a layer and goes out through shared sub-documents.
class TempOutput : public DesignTest {
 protected:
  zlaserprocesserrors errors{};
  void SetUp() override {
    DesignTest::SetUp();
    initlaserprocesserrors(&errors);
    // The slot keeps the address of a tooling record, not a copy, and tests pass records that live
    // on their own stack. It is cleared before and after each test so that no run sees the address
    // of a record that is gone.
    setoutputtoolingslot(nullptr);
  }
  void TearDown() override {
    freelaserprocesserrors(&errors);
    setoutputtoolingslot(nullptr);
    DesignTest::TearDown();
  }
  // Adds a rectangle as four separate lines of one rule code, numbered in steps of 10 from first:
  // a start of 100 gives 100, 110, 120 and 130. Callers therefore space their rectangles by at
  // least 40 within a section to keep the numbers apart.
  void rect(zitemtree* section, int first, float x0, float y0, float x1, float y1, int code) {
    int n = first;
    for (zitem* i = makerectitems(x0, y0, x1, y1, code); i != nullptr;) {
      // The successor is saved before the link is cut, because each line goes into the tree as an
      // item of its own and must not drag the rest of the chain along.
      zitem* next = i->next;
      i->next = nullptr;
      ashdr(i)->itemnum = static_cast<uint16_t>(n);
      n += 10;
      additemnode(&doc, i, section, nullptr);
      i = next;
    }
  }
  // Rule codes of the lines below the node, in walk order.
  static std::vector<int> codes(const zitemtree* node) {
    std::vector<int> out;
    // A local struct with a static function can call itself by name. The walk goes left before
    // right, which gives the order of the codes.
    struct walk {
      static void go(const zitemtree* n, std::vector<int>* c) {
        // Ends the recursion at absent children and also accepts a section that was not found:
        // codes(sec(path)) is then an empty list instead of a crash. A count of 0 alone therefore
        // does not prove that the section exists.
        if (n == nullptr) return;
        if (n->kind == TREE_LEAF) {
          if (n->item != nullptr && n->item->type == ITEM_LINE) c->push_back(asline(n->item)->typecode);
          return;
        }
        go(n->left, c);
        go(n->right, c);
      }
    };
    walk::go(node, &out);
    return out;
  }
  static int count(const std::vector<int>& v, int code) {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (int c : v) n += c == code;
    return n;
  }
  // Calls the export with the fixture's document, view and report and passes null for the records
  // a test cannot choose here. Tests that need one of those, such as the second graphics record,
  // call imaketempoutput themselves. The settings are handed on by pointer, and a run may write to
  // them.
  int make(int final, int kind, std::vector<const char*> names, zoutputsettings* settings,
           zoutputtooling* tooling) {
    std::vector<char*> list;
    for (const char* n : names) list.push_back(const_cast<char*>(n));
    // The identity placement: the first two values are the shift, here none, and the other four
    // the unit matrix.
    ztransform_tag t{0, 0, 1, 0, 0, 1};
    return imaketempoutput(&doc, &view, final, kind, static_cast<int>(list.size()), list.data(), nullptr, nullptr,
                           settings, tooling, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &errors, &t);
  }
};

// Two rectangles go in, one of cuts (code 1) and one of board edges (code 170), so four lines of
// each code must come out while the source layer still holds its eight. Both optional records are
// null, which the export has to accept.
TEST_F(TempOutput, DieWithoutToolingOutputsCutsAndBoardEdges) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  rect(die, 100, 0, 0, 10, 10, 1);
  rect(die, 200, -5, -5, 15, 15, 170);
  EXPECT_EQ(make(0, 3, {":DIE"}, nullptr, nullptr), 0);
  zitemtree* out = sec(":TEMPOUTPUT");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->firstnum, 29200);
  EXPECT_EQ(out->header->classcode, 99);
  const std::vector<int> c = codes(out);
  EXPECT_EQ(count(c, 1), 4);
  EXPECT_EQ(count(c, 170), 4);
  // The edges went out with the rules (die pass 1), not as die chains.
  EXPECT_EQ(sec(":TEMPOUTPUT:DIE"), nullptr);
  EXPECT_NE(sec(":TEMPOUTPUT:STRIP"), nullptr);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_EQ(laserreportcount(&errors), 0);
  // The original layer is untouched.
  EXPECT_EQ(codes(sec(":DIE")).size(), 8u);
}

// Calls the export directly because make always passes null for the graphics record. Both values
// must still be found in gwork after the run has returned.
TEST_F(TempOutput, LimitWordAndSecondGraphicsRecordAreKeptForThePlot) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  rect(die, 100, 0, 0, 10, 10, 1);
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.outputlimit = 1234567;
  int graphics = 0;
  char name[] = ":DIE";
  char* names[] = {name};
  ztransform_tag t{0, 0, 1, 0, 0, 1};
  imaketempoutput(&doc, &view, 0, 3, 1, names, nullptr, nullptr, &settings, nullptr, nullptr, nullptr, &graphics,
                  nullptr, nullptr, nullptr, nullptr, &errors, &t);
  EXPECT_EQ(gwork->outputlimit, 1234567);
  EXPECT_EQ(gwork->outputgraphics2, &graphics);
  // gwork outlives the test, so the address of the local variable must not stay in it.
  gwork->outputgraphics2 = nullptr;
}

TEST_F(TempOutput, WithoutSettingsTheLimitWordStartsAtItsDefault) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  rect(die, 100, 0, 0, 10, 10, 1);
  // Any value other than the default would do: it lets the check tell a reset from a word that the
  // run never wrote.
  gwork->outputlimit = 77;
  char name[] = ":DIE";
  char* names[] = {name};
  ztransform_tag t{0, 0, 1, 0, 0, 1};
  imaketempoutput(&doc, &view, 0, 3, 1, names, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, &errors, &t);
  EXPECT_EQ(gwork->outputlimit, 15000000);
}

// The same layer as in the test without tooling, but as kind 1. There the edges travel with the
// rules in "STRIP" and no "DIE" is made; here "STRIP" keeps the four cuts and the four edges form
// a "DIE" section, which takes the source layer's number 400.
TEST_F(TempOutput, KindOneKeepsTheBoardEdgesAsDieChains) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  rect(die, 100, 0, 0, 10, 10, 1);
  rect(die, 200, -5, -5, 15, 15, 170);
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.edgemask = 15;
  EXPECT_EQ(make(0, 1, {":DIE"}, &settings, nullptr), 0);
  const std::vector<int> strip = codes(sec(":TEMPOUTPUT:STRIP"));
  EXPECT_EQ(count(strip, 1), 4);
  EXPECT_EQ(count(strip, 170), 0);
  zitemtree* edges = sec(":TEMPOUTPUT:DIE");
  ASSERT_NE(edges, nullptr);
  EXPECT_EQ(edges->firstnum, 400);
  EXPECT_EQ(count(codes(edges), 170), 4);
}

TEST_F(TempOutput, KindsSevenAndEightTurnPathModeOneIntoThree) {
  addsection(doc.rootsection, "DIE", 400);
  for (int kind : {7, 8, 3}) {
    // Fresh for each kind, because the run writes the changed mode back into the caller's record.
    // Without this, the 3 written for kind 7 would still be there for kind 3, which is the control
    // that must keep its 1.
    zoutputsettings settings{};
    settings.pathmode = 1;
    make(0, kind, {":DIE"}, &settings, nullptr);
    EXPECT_EQ(settings.pathmode, kind == 3 ? 1 : 3) << kind;
  }
}

// Under a plot style a perforation of the die also goes out as its drawing,
// with the other items in "T"; the rule itself stays a rule.
TEST_F(TempOutput, UnderAPlotStyleDieSpecialRulesAlsoGoAsTheirDrawing) {
  deftypesrecord(&doc);
  ASSERT_TRUE(definetypessubrecord(&doc, "TP1."));
  setrealvarbyname(&doc, "TYPES.NTYPE", 1.0f);
  // Rule 41 repeats a cut of 1 and a gap of 1, a period of 2. On the line of length 10 drawn
  // below, this gives the five pieces expected in "T".
  const std::pair<const char*, float> perf[] = {
      {"TYPES.TP1.TCODE", 41}, {"TYPES.TP1.GENTP", 3}, {"TYPES.TP1.CUT", 1},
      {"TYPES.TP1.GAP", 1},    {"TYPES.TP1.LAND", 0},  {"TYPES.TP1.LANEND", 1}};
  for (const auto& [name, value] : perf) setrealvarbyname(&doc, name, value);
  settextvarbyname(&doc, "TYPES.TP1.NAME$", "Perf");
  clearmsg();
  doc.unitscale = 1.0f;
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  additemnode(&doc, line(100, 0, 20, 10, 20, 41), die, nullptr);
  int plotstyle = 0;
  // The plain pass comes first as the control: without a style there is no "T" at all, while the
  // rule in "STRIP" is there once in both passes.
  for (bool styled : {false, true}) {
    zoutputsettings settings{};
    settings.pathmode = 3;
    settings.plotstyle = styled ? &plotstyle : nullptr;
    make(0, 3, {":DIE"}, &settings, nullptr);
    zitemtree* out = sec(":TEMPOUTPUT");
    ASSERT_NE(out, nullptr);
    zitemtree* t = findsubsection(out, "T");
    clearmsg();
    if (styled) {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(codes(t).size(), 5u);
    } else {
      EXPECT_EQ(t, nullptr);
    }
    EXPECT_EQ(count(codes(findsubsection(out, "STRIP")), 41), 1);
    clearmsg();
    setcurdoc(&doc);
    ideletetempoutput_impl(&doc, 0, nullptr);
    clearmsg();
    // The layer must be gone before the styled pass. A second run without a deletion leaves the
    // first layer in place, and sec would find that one again.
    ASSERT_EQ(sec(":TEMPOUTPUT"), nullptr);
    clearmsg();
  }
}

TEST_F(TempOutput, ToolingRecordIsKeptAndReportStartsEmpty) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  rect(die, 100, 0, 0, 10, 10, 1);
  zoutputtooling tooling{};
  // Puts an old entry into the report. The run has to empty it first, so the single entry found
  // afterwards is code 18 from the run itself and not this 30.
  addlaserprocesserror(30, nullptr, &errors);
  make(0, 3, {":DIE"}, nullptr, &tooling);
  // Compares addresses: the slot refers to the caller's record, which must therefore stay alive
  // for as long as the slot is read.
  EXPECT_EQ(outputtoolingslot(), &tooling);
  ASSERT_EQ(laserreportcount(&errors), 1);
  EXPECT_EQ(laserreportcode(&errors, 0), 18);
  EXPECT_NE(sec(":TEMPOUTPUT"), nullptr);
}

TEST_F(TempOutput, TinyItemsAreReportedWhenAsked) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  rect(die, 100, 0, 0, 10, 10, 1);
  // A line only 0.001 long, the one item of this layer that is short enough to be reported as
  // tiny.
  addline(die, 500, 3, 3, 3.001f, 3);
  zoutputtooling tooling{};
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.edgemask = 15;
  settings.tinycheck = 1;
  make(0, 3, {":DIE"}, &settings, &tooling);
  bool tiny = false;
  // Searches the whole report, since a run may add other codes as well. The 41 here is a report
  // code and has nothing to do with rule code 41, the perforation used in other tests.
  for (int k = 0; k < laserreportcount(&errors); ++k) tiny = tiny || laserreportcode(&errors, k) == 41;
  EXPECT_TRUE(tiny);
}

TEST_F(TempOutput, MissingLayersAndBadInputGiveAnEmptyLayer) {
  // Layer names that name nothing, a NaN window and no settings.
  const float window[4] = {NAN, 1, 2, 3};
  char* names[] = {const_cast<char*>(":NOSUCH"), nullptr};
  ztransform_tag t{0, 0, 1, 0, 0, 1};
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  // This layer exists but is not among the names asked for, so neither its lines nor its width of
  // 1e30 may show up in the output.
  rect(die, 100, 0, 0, 1e30f, 10, 1);
  // Combines several kinds of bad input in a finishing run: an unknown layer, a null entry within
  // the count of 2, a window with a NaN, and null for settings, tooling and transform. The answer
  // is still 0, and the layer is made but holds no lines.
  EXPECT_EQ(imaketempoutput(&doc, &view, 1, 3, 2, names, window, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, &errors, nullptr),
            0);
  zitemtree* out = sec(":TEMPOUTPUT");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(codes(out).empty());
  // Without a document there is nothing to attach a layer to; with the view, names and report null
  // as well, the call just answers 0.
  EXPECT_EQ(imaketempoutput(nullptr, nullptr, 0, 3, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &t),
            0);
}

TEST_F(TempOutput, RegistrationMarks) {
  float at[2] = {0, 0};
  // Without a temporary output nothing is made.
  iAddRegistrationMark(&doc, at, 0, 10, 0, 7);
  EXPECT_EQ(sec(":TEMPOUTPUT"), nullptr);
  addsection(doc.rootsection, "DIE", 400);
  make(0, 3, {":DIE"}, nullptr, nullptr);
  zitemtree* out = sec(":TEMPOUTPUT");
  ASSERT_NE(out, nullptr);
  zsize_tag tile{-20, 20, -20, 20};
  // The "DIE" layer has no items, so the tile is empty before any mark is made. This is the base
  // for the same check with marks present.
  EXPECT_EQ(iistileempty(&doc, &tile), 1);
  iAddRegistrationMark(&doc, at, 0, 10, 0, 7);
  zitemtree* mark = sec(":TEMPOUTPUT:REGMARKS:MARK1");
  ASSERT_NE(mark, nullptr);
  // Marks are numbered in tens within "REGMARKS": "MARK1" is 10 and "MARK2" is 20.
  EXPECT_EQ(mark->firstnum, 10);
  std::vector<zgeomline> lines;
  foreachsectionentry(mark, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) lines.push_back(asline(n->item)->geom);
  });
  ASSERT_EQ(lines.size(), 2u);
  // The size of 10 is the full length of an arm pair, so around the origin the lines run from -5
  // to 5. The horizontal line comes first and the vertical one second.
  EXPECT_FLOAT_EQ(lines[0].startx, -5);
  EXPECT_FLOAT_EQ(lines[0].endx, 5);
  EXPECT_FLOAT_EQ(lines[0].starty, 0);
  EXPECT_FLOAT_EQ(lines[1].starty, -5);
  EXPECT_FLOAT_EQ(lines[1].endy, 5);
  EXPECT_FLOAT_EQ(lines[1].startx, 0);
  // A cross with an open centre that leaves nothing to draw is refused.
  iAddRegistrationMark(&doc, at, 2, 4, 2, 7);
  // With size 4 the half length of 2 is used up by the opening of 2. With size 10 below, the half
  // length of 5 leaves something on all four sides, hence four lines. The refused mark also uses
  // up no name or number: the next one is "MARK2" with 20.
  EXPECT_EQ(sec(":TEMPOUTPUT:REGMARKS:MARK2"), nullptr);
  at[0] = 30;
  iAddRegistrationMark(&doc, at, 2, 10, 2, 7);
  zitemtree* second = sec(":TEMPOUTPUT:REGMARKS:MARK2");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->firstnum, 20);
  EXPECT_EQ(codes(second).size(), 4u);
  iAddRegistrationMark(&doc, at, 1, 6, 0, 7);
  zitemtree* circle = sec(":TEMPOUTPUT:REGMARKS:MARK3");
  ASSERT_NE(circle, nullptr);
  // A tile holding only marks is empty.
  EXPECT_EQ(iistileempty(&doc, &tile), 1);
  // Takes away the whole "REGMARKS" section but leaves the temporary output around it, so new
  // marks could be added to the same layer.
  EXPECT_EQ(iRemoveAllRegMarks(&doc), nullptr);
  EXPECT_EQ(sec(":TEMPOUTPUT:REGMARKS"), nullptr);
  EXPECT_NE(sec(":TEMPOUTPUT"), nullptr);
  clearmsg();
}

// The cut square covers 0 to 10 and lies inside the first tile. The mark of size 10 at (50, 50)
// covers 45 to 55 and is the one thing inside the second, which must still count as empty.
TEST_F(TempOutput, TileWithOutputIsNotEmpty) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  rect(die, 100, 0, 0, 10, 10, 1);
  make(0, 3, {":DIE"}, nullptr, nullptr);
  float at[2] = {50, 50};
  iAddRegistrationMark(&doc, at, 0, 10, 0, 7);
  zsize_tag inside{-1, 11, -1, 11};
  zsize_tag marksonly{40, 60, 40, 60};
  EXPECT_EQ(iistileempty(&doc, &inside), 0);
  EXPECT_EQ(iistileempty(&doc, &marksonly), 1);
}

// A board of 20 x 20 is divided by one vertical and one horizontal split line at 10, giving four
// pieces of 10 x 10. One small square lies in the bottom left piece and one in the top right, so
// the first and the fourth piece have cuts and the second has none.
TEST_F(TempOutput, DieSplitOutputNamesPiecesRowByRow) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  rect(die, 100, 2, 2, 8, 8, 1);
  rect(die, 200, 12, 12, 18, 18, 1);
  rect(die, 300, 0, 0, 20, 20, 170);
  addline(die, 400, 10, 0, 10, 20);
  addline(die, 410, 0, 10, 20, 10);
  for (int n : {400, 410}) {
    zitemtree* leaf = nullptr;
    finditembynum(die, n, &leaf);
    ASSERT_NE(leaf, nullptr);
    // addline takes no rule code, so the line is looked up by its number and turned into a split
    // line (174) afterwards.
    asline(leaf->item)->typecode = 174;
  }
  zoutputtooling tooling{};
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.edgemask = 15;
  make(0, 3, {":DIE"}, &settings, &tooling);
  for (const char* path : {":TEMPOUTPUT:SPLIT1", ":TEMPOUTPUT:SPLIT2", ":TEMPOUTPUT:SPLIT3", ":TEMPOUTPUT:SPLIT4"})
    EXPECT_NE(sec(path), nullptr) << path;
  zitemtree* first = sec(":TEMPOUTPUT:SPLIT1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->firstnum, 100);
  // The bottom left piece holds the square cut there, as die paths.
  EXPECT_EQ(count(codes(sec(":TEMPOUTPUT:SPLIT1:DIE")), 1), 4);
  // This path may name no section at all; codes then gives an empty list and the count is 0 either
  // way.
  EXPECT_EQ(count(codes(sec(":TEMPOUTPUT:SPLIT2:DIE")), 1), 0);
  EXPECT_EQ(count(codes(sec(":TEMPOUTPUT:SPLIT4:DIE")), 1), 4);
  // Row by row from the bottom, left to right.
  const float corners[4][2] = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
  for (int k = 0; k < 4; ++k) {
    char path[32];
    std::snprintf(path, sizeof path, ":TEMPOUTPUT:SPLIT%d", k + 1);
    zitemtree* piece = sec(path);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->firstnum, 100 * (k + 1));
    const std::vector<int> c = codes(piece);
    // Whatever in a piece is not a cut has to be a board edge or a split line; any other code
    // would make the two sides differ.
    EXPECT_EQ(count(c, 170) + count(c, 174), static_cast<int>(c.size()) - count(c, 1)) << path;
    EXPECT_NEAR(piece->extent.xmin, corners[k][0], 0.01f) << path;
    EXPECT_NEAR(piece->extent.ymin, corners[k][1], 0.01f) << path;
  }
  // The front end measures the pieces back: two rows of two.
  zsize_tag boxes[6];
  // Values that no count can have, so the checks below show that the call really wrote both.
  int across = -1, down = -1;
  EXPECT_EQ(igetdiesplitrects(&doc, 6, boxes, &across, &down), 4);
  EXPECT_EQ(across, 2);
  EXPECT_EQ(down, 2);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(boxes[k].xmin, corners[k][0], 0.01f) << k;
    EXPECT_NEAR(boxes[k].ymin, corners[k][1], 0.01f) << k;
    EXPECT_NEAR(boxes[k].xmax, corners[k][0] + 10, 0.01f) << k;
  }
  // With room for two boxes the call stops at two, and the rows and columns are counted from those
  // alone: the bottom row, two across and one down. The full size therefore needs an array large
  // enough for all pieces.
  EXPECT_EQ(igetdiesplitrects(&doc, 2, boxes, &across, &down), 2);
  EXPECT_EQ(across, 2);
  EXPECT_EQ(down, 1);
}

TEST_F(TempOutput, AFinishedSplitOutputSucceeds) {
  // The finishing checks of a final run end without a failure of their own.
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  rect(die, 100, 2, 2, 8, 8, 1);
  rect(die, 300, 0, 0, 20, 20, 170);
  addline(die, 400, 10, 0, 10, 20);
  zitemtree* leaf = nullptr;
  finditembynum(die, 400, &leaf);
  ASSERT_NE(leaf, nullptr);
  asline(leaf->item)->typecode = 174;
  zoutputtooling tooling{};
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.edgemask = 15;
  settings.splitcount = 1;
  make(1, 3, {":DIE"}, &settings, &tooling);
  // Six spaces are the blank message code. Nothing clears the buffer between the run and this
  // check, so a code left by the finishing steps would show up here.
  EXPECT_EQ(std::string(gwork->messagecode, 6), "      ");
  EXPECT_NE(sec(":TEMPOUTPUT:SPLIT1"), nullptr);
}

TEST_F(TempOutput, ASecondFinishedRunLeavesTheFirstLayerAlone) {
  // Without a deletion in between, the second run's finishing checks are
  // for its own layer; the layer of the first run is not touched.
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  rect(die, 100, 2, 2, 8, 8, 1);
  rect(die, 300, 0, 0, 20, 20, 170);
  addline(die, 400, 10, 0, 10, 20);
  zitemtree* leaf = nullptr;
  finditembynum(die, 400, &leaf);
  ASSERT_NE(leaf, nullptr);
  asline(leaf->item)->typecode = 174;
  zoutputtooling tooling{};
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.edgemask = 15;
  settings.splitcount = 1;
  make(1, 3, {":DIE"}, &settings, &tooling);
  zitemtree* first = sec(":TEMPOUTPUT");
  ASSERT_NE(first, nullptr);
  // A lead-in line before a cut, as a finished run leaves them.
  zitemtree* kept = addsection(first, "KEPT", 29000);
  // Two touching lines, from 30 to 31 and on to 40. The first becomes the lead-in (code 173)
  // below, so the old layer holds something that a finishing step could change.
  addline(kept, 100, 30, 0, 31, 0);
  addline(kept, 110, 31, 0, 40, 0);
  // Set back to null so that the assertion tests this lookup and not the leaf found in the die
  // above.
  leaf = nullptr;
  finditembynum(kept, 100, &leaf);
  ASSERT_NE(leaf, nullptr);
  asline(leaf->item)->typecode = 173;
  make(1, 3, {":DIE"}, &settings, &tooling);
  // The leaf belongs to the first layer, so reading it here relies on the second run having
  // neither freed nor rebuilt that layer.
  EXPECT_EQ(asline(leaf->item)->typecode, 173);
  // A lookup by path still finds the older layer, not one made by the second run. To read a new
  // output by path, delete the previous one first.
  EXPECT_EQ(sec(":TEMPOUTPUT"), first);
}

TEST_F(TempOutput, SectionExtentsByMode) {
  zitemtree* out = addsection(doc.rootsection, "OUT", 100);
  rect(out, 100, 0, 0, 10, 10, 1);
  zitemtree* graphics = addsection(out, "G1", 500);
  // Class code 992 is what marks a section as a graphics group for the modes below.
  graphics->header->classcode = 992;
  rect(graphics, 100, 20, 20, 30, 40, 1);
  updateancestors(graphics);
  zsize_tag box{};
  // Mode 2 leaves the graphics group out, mode 1 takes only it, mode 0 both.
  EXPECT_EQ(igetsamplesize2(&doc, 2, ":OUT", &box), 1);
  EXPECT_NEAR(box.xmax, 10, 0.01f);
  EXPECT_NEAR(box.ymax, 10, 0.01f);
  EXPECT_EQ(igetsamplesize2(&doc, 1, ":OUT", &box), 1);
  EXPECT_NEAR(box.xmin, 20, 0.01f);
  EXPECT_NEAR(box.ymax, 40, 0.01f);
  // The union of both parts: the left edge 0 comes from the square and the top edge 40 from the
  // graphics group.
  EXPECT_EQ(igetsamplesize2(&doc, 0, ":OUT", &box), 1);
  EXPECT_NEAR(box.xmin, 0, 0.01f);
  EXPECT_NEAR(box.ymax, 40, 0.01f);
  // A page of graphics groups only is measured on the second try.
  zitemtree* temp = addsection(doc.rootsection, "TEMPOUTPUT", 29200);
  zitemtree* page = addsection(temp, "PAGE1", 100);
  zitemtree* g = addsection(page, "G1", 100);
  g->header->classcode = 992;
  rect(g, 100, 5, 5, 15, 25, 1);
  updateancestors(g);
  char name[16] = {};
  // The page index counts from 0 while the section names count from 1, so index 0 is "PAGE1". The
  // group inside covers 5 to 15 by 5 to 25.
  EXPECT_EQ(igetoutputpagerect(&doc, 0, &box, name), 1);
  EXPECT_STREQ(name, "PAGE1");
  EXPECT_NEAR(box.xmin, 5, 0.01f);
  EXPECT_NEAR(box.ymax, 25, 0.01f);
  // A section that is not found answers 0 without raising a message. The box is still written: its
  // xmin becomes 1e11 in place of the 5 left by the previous call, so a caller must look at the
  // answer before using the box.
  EXPECT_EQ(igetsamplesize2(&doc, 0, ":NOSUCH", &box), 0);
  EXPECT_EQ(box.xmin, 1e11f);
  EXPECT_TRUE(msgok());
}

// A design of one 10 x 10 cut square, placed twice on ":L1".
class TempOutputOneUps : public TempOutput {
 protected:
  // Tests add rules, texts, layers and rule types to this document before they ask for output. Its
  // name "BOX.QRD" is what place and makeoutputsubdoc use to refer to it.
  zdoc_tag* design = nullptr;
  void SetUp() override {
    TempOutput::SetUp();
    design = addembeddoc(&doc, "BOX.QRD");
    design->loaded = 1;
    design->rootsection = newnamedtreenode("");
    initenviron(design, design->rootsection, &design->workenv);
    for (zitem* i = makerectitems(0, 0, 10, 10, 1); i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      ashdr(i)->itemnum = static_cast<uint16_t>(100 + 10 * (next != nullptr));
      additemnode(design, i, design->rootsection, nullptr);
      i = next;
    }
  }
  // Puts an include of the design on the layer, moved x to the right. The number ends up in the
  // output's names, so that 500 as the first one-up gives "N1G500". The print item is stored as
  // the header's class code and helps decide which one-ups can share a sub-document.
  void place(zitemtree* l1, int number, float x, int printitem) {
    const ztransform_tag shift{x, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    zitemtree* oneup = newtreenode();
    oneup->kind = TREE_INCLUDE;
    makeincludeplacement(oneup, "BOX.QRD", &shift, &doc);
    oneup->firstnum = oneup->lastnum = static_cast<int16_t>(number);
    oneup->header->classcode = static_cast<int16_t>(printitem);
    ijointree_impl(oneup, l1);
  }
  std::vector<std::string> subdocnames() {
    std::vector<std::string> out;
    // Lists the chained documents in chain order and takes kind 5 only. The embedded design has
    // another kind and is left out.
    for (zdoc_tag* d = doc.docchainnext; d != nullptr; d = d->docchainnext)
      if (d->dockind == 5) out.emplace_back(d->docfilename);
    return out;
  }
};

// For a sample table the design's texts take the table's text class, and
// past the seventh class they stay out of the sub-document.
TEST_F(TempOutputOneUps, SampleTextsTakeTheTextClassWord) {
  zitem* text = nullptr;
  newtextitem(nullptr, 0.0f, 1.0f, "AB", 2, zcoord_tag{2, 2}, ztextsas{3.0f, 0.0f, 0.0f}, 20, &text);
  ASSERT_NE(text, nullptr);
  ashdr(text)->itemnum = 300;
  additemnode(design, text, design->rootsection, nullptr);
  zoutputsettings settings{};
  settings.pathmode = 2;
  zsampleparams sample{};
  for (const int word : {3, 8}) {
    // Word 13 of the sample table carries the text class. 3 is within the seven classes and 8 is
    // the first value past them, so the two passes lie on either side of the limit.
    sample.LineType[13] = word;
    zsubdocrequest req;
    req.settings = &settings;
    req.kind = 3;
    req.sample = &sample;
    zdoc_tag* sub = makeoutputsubdoc(&doc, "BOX.QRD", 1, req);
    ASSERT_NE(sub, nullptr) << word;
    int square = 0, others = 0;
    // A std::function can capture itself by reference, which lets the lambda recurse; a variable
    // declared with auto could not be used in its own initialiser.
    std::function<void(const zitemtree*)> walk = [&](const zitemtree* n) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item == nullptr) return;
        if (n->item->type == ITEM_LINE && asline(n->item)->typecode == 1) ++square;
        else ++others;
        return;
      }
      walk(n->left);
      walk(n->right);
    };
    walk(sub->rootsection);
    EXPECT_EQ(square, 4) << word;
    // The four lines of the square are there in both passes. Other items, here the text in
    // whatever form it takes, are expected only while the class is at most 7.
    EXPECT_EQ(others > 0, word <= 7) << word;
    // makeoutputsubdoc is called directly here and no output layer takes the result over, so the
    // test deletes it on every pass.
    deletedoc(sub);
    clearmsg();
  }
}

// In path mode 2 the texts reach the tool as single lines cut with the
// rules, in mode 3 (plain output) they stay texts.
TEST_F(TempOutputOneUps, SubDocumentTextsAreSingleLinesInPathModeTwo) {
  zitem* text = nullptr;
  newtextitem(nullptr, 0.0f, 1.0f, "AB", 2, zcoord_tag{2, 2}, ztextsas{3.0f, 0.0f, 0.0f}, 20, &text);
  ASSERT_NE(text, nullptr);
  ashdr(text)->itemnum = 300;
  additemnode(design, text, design->rootsection, nullptr);
  for (const int mode : {2, 3}) {
    zoutputsettings settings{};
    settings.pathmode = mode;
    zsubdocrequest req;
    req.settings = &settings;
    req.kind = 3;
    zdoc_tag* sub = makeoutputsubdoc(&doc, "BOX.QRD", 1, req);
    ASSERT_NE(sub, nullptr) << mode;
    int texts = 0, lines = 0;
    std::function<void(const zitemtree*)> walk = [&](const zitemtree* n) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr) {
          texts += n->item->type == ITEM_TEXT;
          lines += n->item->type == ITEM_LINE;
        }
        return;
      }
      walk(n->left);
      walk(n->right);
    };
    walk(sub->rootsection);
    EXPECT_EQ(texts, mode == 2 ? 0 : 1) << mode;
    // The square alone accounts for four lines. More than four means that the letters have become
    // lines, and exactly four that the text is still a text item.
    EXPECT_EQ(lines > 4, mode == 2) << "the square and the letters, mode " << mode;
    deletedoc(sub);
    clearmsg();
  }
}

// The lines of a sub-document, and whether they stand as plain rules in
// the group "GROUP1" of "S" rather than as paths.
struct zsubdoclines {
  int lines = 0;
  bool grouped = false;
};

// Counts line items through the whole tree, whatever their section, and then tests for "S:GROUP1".
// A missing "S" counts as not grouped. The message buffer is cleared at the end because the group
// is legitimately absent in some cases.
zsubdoclines subdoclines(zdoc_tag* sub) {
  zsubdoclines out;
  std::function<void(const zitemtree*)> walk = [&](const zitemtree* n) {
    if (n == nullptr) return;
    if (n->kind == TREE_LEAF) {
      out.lines += n->item != nullptr && n->item->type == ITEM_LINE;
      return;
    }
    walk(n->left);
    walk(n->right);
  };
  walk(sub->rootsection);
  zitemtree* s = findsubsection(sub->rootsection, "S");
  out.grouped = s != nullptr && findsubsection(s, "GROUP1") != nullptr;
  clearmsg();
  return out;
}

// A sample table and a mirrored one-up get the rules in a group, to make
// their own paths of; the first die passes with two tool groups cut a
// rule between its bridges.
TEST_F(TempOutputOneUps, SubDocumentRulesAsPathsOrGroups) {
  // A fifth rule beside the square, 10 long, with one bridge of width 1 centred at 5. The bridge
  // covers 4.5 to 5.5, so cutting the rule there leaves two pieces, 0 to 4.5 and 5.5 to 10.
  zitem* bridged = line(100, 0, -5, 10, -5, 1);
  zbridgedata data{};
  data.kind = 3;
  data.count = 1;
  data.width = 1;
  data.centres[0] = 5;
  setitembridges(&data, bridged);
  ashdr(bridged)->itemnum = 200;
  additemnode(design, bridged, design->rootsection, nullptr);
  zsampleparams sample{};
  sample.LineType[13] = 3;
  struct zcase {
    const char* what;
    bool sample, mirror;
    int diepass, toolgroups;
    zsubdoclines want;
  };
  // The square gives four lines and the bridged rule one, so 5 is the count with the rule whole
  // and 6 with it cut at its bridge. Die passes 1 and 2 reach 6 with two tool groups; with one
  // group pass 2 stays at 5. The line count is compared for grouped results only, so the 5 in the
  // "paths" row is not checked.
  const zcase cases[] = {
      {"paths", false, false, 0, 0, {5, false}},
      {"sample", true, false, 0, 0, {5, true}},
      {"mirrored", false, true, 0, 0, {5, true}},
      {"die pass 2, two groups", false, true, 2, 2, {6, true}},
      {"die pass 2, one group", false, true, 2, 1, {5, true}},
      {"die pass 1, two groups", false, true, 1, 2, {6, true}},
  };
  for (const zcase& c : cases) {
    zoutputsettings settings{};
    settings.pathmode = 2;
    settings.toolgroups = c.toolgroups;
    zsubdocrequest req;
    req.settings = &settings;
    req.kind = 3;
    req.sample = c.sample ? &sample : nullptr;
    req.mirror = c.mirror;
    req.diepass = c.diepass;
    zdoc_tag* sub = makeoutputsubdoc(&doc, "BOX.QRD", 1, req);
    ASSERT_NE(sub, nullptr) << c.what;
    const zsubdoclines got = subdoclines(sub);
    EXPECT_EQ(got.grouped, c.want.grouped) << c.what;
    // A bridge cuts its rule into two pieces; its mark is no line.
    if (c.want.grouped) { EXPECT_EQ(got.lines, c.want.lines) << c.what; }
    deletedoc(sub);
    clearmsg();
  }
}

// With a special-rule record a grouped sub-document holds the special
// rules as their plain pieces.
TEST_F(TempOutputOneUps, GroupedSpecialRulesAreExpandedWithASpecialRuleRecord) {
  deftypesrecord(design);
  ASSERT_TRUE(definetypessubrecord(design, "TP1."));
  setrealvarbyname(design, "TYPES.NTYPE", 1.0f);
  const std::pair<const char*, float> perf[] = {
      {"TYPES.TP1.TCODE", 41}, {"TYPES.TP1.GENTP", 3}, {"TYPES.TP1.CUT", 1},
      {"TYPES.TP1.GAP", 1},    {"TYPES.TP1.LAND", 0},  {"TYPES.TP1.LANEND", 1}};
  for (const auto& [name, value] : perf) setrealvarbyname(design, name, value);
  settextvarbyname(design, "TYPES.TP1.NAME$", "Perf");
  additemnode(design, line(300, 0, 20, 10, 20, 41), design->rootsection, nullptr);
  design->unitscale = 1.0f;
  int specials = 0;
  // Without the record the perforation stays one line of code 41 among five lines. With it, that
  // line is gone and its pieces take its place, so the total must exceed 5. Asking for a mirrored
  // one-up is what puts the rules in a group here.
  for (const bool record : {false, true}) {
    zoutputsettings settings{};
    settings.pathmode = 2;
    zsubdocrequest req;
    req.settings = &settings;
    req.kind = 3;
    req.mirror = true;
    req.specials = record ? &specials : nullptr;
    zdoc_tag* sub = makeoutputsubdoc(&doc, "BOX.QRD", 1, req);
    ASSERT_NE(sub, nullptr) << record;
    const std::vector<int> out = codes(sub->rootsection);
    EXPECT_EQ(count(out, 41), record ? 0 : 1) << record;
    EXPECT_GT(static_cast<int>(out.size()), record ? 5 : 4) << record;
    deletedoc(sub);
    clearmsg();
  }
}

// A counter takes only the layers that the one-up's print item prints.
TEST_F(TempOutputOneUps, CounterSubDocumentsTakeThePrintItemsLayers) {
  additemnode(design, line(100, 0, 20, 10, 20, 1), addsection(design->rootsection, "A", 100), nullptr);
  additemnode(design, line(100, 0, 30, 10, 30, 1), addsection(design->rootsection, "B", 200), nullptr);
  definevarbyname(design, "TYPES.");
  definevarbyname(design, "TYPES.I1.");
  setrealvarbyname(design, "TYPES.I1.ID", 1.0f);
  // Print item 1 prints layer "1", which is "A" with section number 100; layer "B" has number 200
  // and is not in the list. The 1 passed to makeoutputsubdoc below is this print item.
  settextvarbyname(design, "TYPES.I1.OV$", "1");
  setrealvarbyname(design, "TYPES.NITEMS", 1.0f);
  clearmsg();
  for (const bool counter : {false, true}) {
    zoutputsettings settings{};
    settings.pathmode = 2;
    zsubdocrequest req;
    req.settings = &settings;
    req.kind = 3;
    req.mirror = true;
    req.counter = counter;
    zdoc_tag* sub = makeoutputsubdoc(&doc, "BOX.QRD", 1, req);
    ASSERT_NE(sub, nullptr) << counter;
    std::vector<float> heights;
    std::function<void(const zitemtree*)> walk = [&](const zitemtree* n) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        // The lines of the square reach no higher than 10, so the limit of 20 leaves just the
        // marker lines of the two layers: 20 stands for "A" and 30 for "B".
        if (n->item != nullptr && n->item->type == ITEM_LINE && asline(n->item)->geom.starty >= 20)
          heights.push_back(asline(n->item)->geom.starty);
        return;
      }
      walk(n->left);
      walk(n->right);
    };
    walk(sub->rootsection);
    // As a counter the sub-document holds layer "A" alone; otherwise the print item's layer list
    // is not applied and both heights appear.
    EXPECT_EQ(heights, counter ? std::vector<float>{20} : (std::vector<float>{20, 30})) << counter;
    deletedoc(sub);
    clearmsg();
  }
}

TEST_F(TempOutputOneUps, OneUpsOfOneDesignShareASubDocument) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  place(l1, 500, 0, 1);
  place(l1, 510, 20, 1);
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.subdocs = 1;
  settings.edgemask = 15;
  make(0, 3, {":L1"}, &settings, nullptr);
  // Two one-ups, but one entry: both have the same design and print item. With a single variant
  // the sub-document keeps the design's name without a number added.
  EXPECT_EQ(subdocnames(), std::vector<std::string>{"BOX.QRD"});
  zitemtree* out = sec(":TEMPOUTPUT:L1");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->firstnum, 100);
  std::vector<std::string> names;
  std::vector<int> numbers;
  foreachsectionentry(out, [&](zitemtree* n) {
    if (n->kind != TREE_INCLUDE) return;
    names.push_back(name(n));
    numbers.push_back(n->firstnum);
    // An assertion that fails here leaves the lambda only, and the walk goes on with the next
    // entry. It still keeps the next line from following a null placement.
    ASSERT_NE(n->header->placement, nullptr);
    EXPECT_EQ(n->header->placement->document->dockind, 5);
  });
  // A name joins the place in the output sequence with the number in the source layer: the second
  // one-up, number 510, becomes "N2G510". The nodes themselves are renumbered from 100 in steps of
  // 10.
  EXPECT_EQ(names, (std::vector<std::string>{"N1G500", "N2G510"}));
  EXPECT_EQ(numbers, (std::vector<int>{100, 110}));
  // The sub-document holds the square as paths under "S".
  zdoc_tag* sub = doc.docchainnext;
  ASSERT_EQ(sub->dockind, 5);
  EXPECT_EQ(count(codes(findsubsection(sub->rootsection, "S")), 1), 4);
}

// Only the die and strip run places one-ups: a graphics run over the same
// layout leaves them to the sub-documents and makes no "L1" of its own.
TEST_F(TempOutputOneUps, GraphicsRunsPlaceNoOneUps) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  place(l1, 500, 0, 1);
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.subdocs = 1;
  char layer[] = ":L1";
  char* names[] = {layer};
  zoutputtreerequest req;
  req.mode = 3;
  req.count = 1;
  req.names = names;
  req.settings = &settings;
  req.kind = 3;
  // Starts at -1 so that the 0 expected below must have been written by the call.
  int lowest = -1;
  zitemtree* root = makeoutputtree(req, nullptr, &lowest);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(findsubsection(root, "L1"), nullptr);
  EXPECT_EQ(lowest, 0);
  clearmsg();
  // The tree is returned on its own and not joined to the document, so the test has to delete it.
  ideletetree_impl(&root);
}

TEST_F(TempOutputOneUps, SubDocumentsTakeTheDesignsRuleTypes) {
  deftypesrecord(design);
  ASSERT_TRUE(definetypessubrecord(design, "TP1."));
  setrealvarbyname(design, "TYPES.NTYPE", 1.0f);
  setrealvarbyname(design, "TYPES.TP1.TCODE", 7.0f);
  setrealvarbyname(design, "TYPES.TP1.WIDTH", 0.7f);
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  place(l1, 500, 0, 1);
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.subdocs = 1;
  make(0, 3, {":L1"}, &settings, nullptr);
  zdoc_tag* sub = doc.docchainnext;
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->dockind, 5);
  // Starts at -1 because some of the expected values are 0, which a variable that was never read
  // could otherwise match.
  float v = -1;
  EXPECT_EQ(getrealvarbyname(sub, "TYPES.TP1.TCODE", &v), 1);
  EXPECT_EQ(v, 7.0f);
  EXPECT_EQ(getrealvarbyname(sub, "TYPES.NTYPE", &v), 1);
  EXPECT_EQ(v, 1.0f);
  // "ZNOL" and "TYPES.NITEMS" were never set on the design in this test, yet the sub-document has
  // both, with the value 0.
  EXPECT_EQ(getrealvarbyname(sub, "ZNOL", &v), 1);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(getrealvarbyname(sub, "TYPES.NITEMS", &v), 1);
  EXPECT_EQ(v, 0.0f);
  // The design it shows, kept apart from the one-up links of layouts.
  EXPECT_EQ(sub->sourcedoc, design);
  EXPECT_EQ(sub->subdoconeup, 1);
  EXPECT_EQ(sub->oneupdoc, nullptr);
  EXPECT_EQ(sub->value4, 0);
  // Beyond the variables, the lookup by code must give a usable rule type in the sub-document too,
  // with the same width and kind as the design's own.
  const zruletype* r = findruletype(sub, 7);
  const zruletype* own = findruletype(design, 7);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(r->width, own->width);
  EXPECT_EQ(r->kind, own->kind);
  clearmsg();
}

TEST_F(TempOutputOneUps, UnderAPlotStyleSpecialRulesAlsoGoAsTheirDrawing) {
  // A perforation of the design's own rule types beside the square.
  deftypesrecord(design);
  ASSERT_TRUE(definetypessubrecord(design, "TP1."));
  setrealvarbyname(design, "TYPES.NTYPE", 1.0f);
  const std::pair<const char*, float> perf[] = {
      {"TYPES.TP1.TCODE", 41}, {"TYPES.TP1.GENTP", 3}, {"TYPES.TP1.CUT", 1},
      {"TYPES.TP1.GAP", 1},    {"TYPES.TP1.LAND", 0},  {"TYPES.TP1.LANEND", 1}};
  for (const auto& [name, value] : perf) setrealvarbyname(design, name, value);
  settextvarbyname(design, "TYPES.TP1.NAME$", "Perf");
  additemnode(design, line(300, 0, 20, 10, 20, 41), design->rootsection, nullptr);
  design->unitscale = 1.0f;
  int plotstyle = 0;
  for (bool styled : {false, true}) {
    zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
    place(l1, 500, 0, 1);
    zoutputsettings settings{};
    settings.pathmode = 3;
    settings.subdocs = 1;
    settings.plotstyle = styled ? &plotstyle : nullptr;
    make(0, 3, {":L1"}, &settings, nullptr);
    zdoc_tag* sub = doc.docchainnext;
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->dockind, 5);
    // The drawing goes out with the texts, as paths of its own under "S".
    const std::vector<int> out = codes(findsubsection(sub->rootsection, "S"));
    clearmsg();
    // The square's four cuts are there in both passes. The style adds the perforation's drawing as
    // cuts of code 1: a period of 2 over a length of 10 gives five more, nine in all.
    EXPECT_EQ(count(out, 1), styled ? 4 + 5 : 4) << styled;
    ideletetempoutput_impl(&doc, 0, nullptr);
    // The source layer goes as well, because the loop adds "L1" anew at its top. The styled pass
    // then starts from the same state as the plain one.
    removesectionatpath(":L1");
    clearmsg();
  }
}

// Print items that print other layers need sub-documents of their own;
// print items that print the same layers share one.
TEST_F(TempOutputOneUps, DifferentPrintItemsGetNumberedSubDocuments) {
  additemnode(design, line(100, 0, 20, 10, 20, 1), addsection(design->rootsection, "A", 100), nullptr);
  additemnode(design, line(100, 0, 30, 10, 30, 1), addsection(design->rootsection, "B", 200), nullptr);
  definevarbyname(design, "TYPES.");
  // Pairs of print item and the layers it prints: items 1 and 3 print layer "A", item 2 prints
  // "B".
  const std::pair<int, const char*> items[] = {{1, "1"}, {2, "2"}, {3, "1"}};
  for (int k = 0; k < 3; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "TYPES.I%d.", k + 1);
    definevarbyname(design, name);
    std::snprintf(name, sizeof name, "TYPES.I%d.ID", k + 1);
    setrealvarbyname(design, name, static_cast<float>(items[k].first));
    std::snprintf(name, sizeof name, "TYPES.I%d.OV$", k + 1);
    settextvarbyname(design, name, items[k].second);
  }
  setrealvarbyname(design, "TYPES.NITEMS", 3.0f);
  clearmsg();
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  place(l1, 500, 0, 1);
  place(l1, 510, 20, 2);
  place(l1, 520, 40, 1);
  place(l1, 530, 60, 3);
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.subdocs = 1;
  make(0, 3, {":L1"}, &settings, nullptr);
  // The one-ups use print items 1, 2, 1 and 3. The first, third and fourth print the same layer
  // and share "BOX1.QRD"; the second gets "BOX2.QRD". What is printed decides, not the item's
  // number, and the names are numbered because there is more than one variant.
  EXPECT_EQ(subdocnames(), (std::vector<std::string>{"BOX1.QRD", "BOX2.QRD"}));
}

TEST_F(TempOutputOneUps, MissingDesignsAreDropped) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  place(l1, 500, 0, 1);
  const ztransform_tag shift{50.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  zitemtree* missing = newtreenode();
  missing->kind = TREE_INCLUDE;
  // The include names a document that was never added, so there is no design to make a
  // sub-document from. The run must go on with the one-up at 0 and leave this one out.
  makeincludeplacement(missing, "NOSUCH.QRD", &shift, &doc);
  missing->firstnum = missing->lastnum = 510;
  ijointree_impl(missing, l1);
  clearmsg();
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.subdocs = 1;
  make(0, 3, {":L1"}, &settings, nullptr);
  zitemtree* out = sec(":TEMPOUTPUT:L1");
  ASSERT_NE(out, nullptr);
  int includes = 0;
  foreachsectionentry(out, [&](zitemtree* n) { includes += n->kind == TREE_INCLUDE; });
  EXPECT_EQ(includes, 1);
}

TEST_F(TempOutputOneUps, SequenceFromTheTopRightCorner) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  place(l1, 500, 0, 1);
  place(l1, 510, 20, 1);
  place(l1, 520, 40, 1);
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.subdocs = 1;
  // With corner 2 and pattern 1 the sequence starts at the right. The one-ups stand at 0, 20 and
  // 40, so the output order is 520, 510, 500, the reverse of their numbers.
  settings.oneupcorner = 2;
  settings.oneuppattern = 1;
  make(0, 3, {":L1"}, &settings, nullptr);
  std::vector<std::string> names;
  foreachsectionentry(sec(":TEMPOUTPUT:L1"), [&](zitemtree* n) {
    if (n->kind == TREE_INCLUDE) names.push_back(name(n));
  });
  EXPECT_EQ(names, (std::vector<std::string>{"N1G520", "N2G510", "N3G500"}));
}

TEST_F(TempOutputOneUps, SequenceFollowsTheDesignsAsPlaced) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  place(l1, 500, 0, 1);
  place(l1, 510, 20, 1);
  place(l1, 520, 40, 1);
  // Stale boxes, all alike: only the placed designs tell the order.
  foreachsectionentry(l1, [&](zitemtree* n) {
    // The boxes now tie, so a sequence based on them could not produce the order from right to
    // left expected below. The shifts of 0, 20 and 40 in the placements are untouched and have to
    // decide.
    if (n->kind == TREE_INCLUDE) n->extent = {0, 10, 0, 10};
  });
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.subdocs = 1;
  settings.oneupcorner = 2;
  settings.oneuppattern = 1;
  make(0, 3, {":L1"}, &settings, nullptr);
  std::vector<std::string> names;
  foreachsectionentry(sec(":TEMPOUTPUT:L1"), [&](zitemtree* n) {
    if (n->kind == TREE_INCLUDE) names.push_back(name(n));
  });
  EXPECT_EQ(names, (std::vector<std::string>{"N1G520", "N2G510", "N3G500"}));
}

TEST_F(TempOutputOneUps, OneUpsOfGroupedOutputFollowTheOthers) {
  // Two sub-documents: "A" whose output starts with the group 3, "B" with
  // plain chains.
  auto subdoc = [&](const char* name, const char* first, int number) {
    zdoc_tag* d = addembeddoc(&doc, name);
    d->loaded = 1;
    d->rootsection = newnamedtreenode("");
    initenviron(d, d->rootsection, &d->workenv);
    d->dockind = 5;
    d->subdoconeup = 1;
    zitemtree* s = addsection(d->rootsection, "S", 100);
    addsection(s, first, number);
    return d;
  };
  std::vector<zdoc_tag*> subs{subdoc("A.QRD", "GROUP3", 300), subdoc("B.QRD", "G1", 100)};
  // The group is read from the name of the first section in "S": "GROUP3" gives 3. A plain chain
  // section such as "G1" gives -1, and so does a null document.
  EXPECT_EQ(firstoutputgroup(subs[0]), 3);
  EXPECT_EQ(firstoutputgroup(subs[1]), -1);
  EXPECT_EQ(firstoutputgroup(nullptr), -1);
  zitem* oneups = nullptr;
  zitem* tail = nullptr;
  int number = 500;
  for (const char* name : {"A.QRD", "B.QRD", "A.QRD"}) {
    zsectionitem* s = assection(newsectionitem());
    s->include = 1;
    std::snprintf(s->u.filename, sizeof s->u.filename, "%s", name);
    s->placement = identitytrans;
    s->extent = {0, 10, 0, 10};
    s->typecode = 1;
    s->itemnum = static_cast<uint16_t>(number);
    number += 10;
    // Appending at the tail keeps the one-ups in the order 500, 510, 520, the order the sequence
    // check starts from.
    appenditemtail(s, &oneups, &tail);
  }
  zitemtree* root = newnamedtreenode("");
  zitemtree* l1 = makeoneuplayer(subs, &oneups, nullptr, nullptr, root);
  ASSERT_NE(l1, nullptr);
  std::vector<std::string> names;
  foreachsectionentry(l1, [&](zitemtree* n) {
    if (n->kind == TREE_INCLUDE) names.push_back(name(n));
  });
  // "B" has group -1 and therefore comes first although its one-up is second in the list. The two
  // one-ups of "A" follow in their own order, 500 before 520. The number after N is given after
  // this sorting, the one after G is the source number.
  EXPECT_EQ(names, (std::vector<std::string>{"N1G510", "N2G500", "N3G520"}));
  ideletetree_impl(&root);
}

TEST_F(TempOutputOneUps, GroupsWithToolsOfTheirOwnBecomeSubDocumentsOfTheirOwn) {
  // "A" starts with groups 1, 2 and 4; the tool marks give tools to mark 4
  // only, so group 4 goes out alone and group 2 stays, renamed.
  zdoc_tag* a = addembeddoc(&doc, "A.QRD");
  a->loaded = 1;
  a->rootsection = newnamedtreenode("");
  initenviron(a, a->rootsection, &a->workenv);
  a->dockind = 5;
  a->subdoconeup = 1;
  zitemtree* s = addsection(a->rootsection, "S", 100);
  // The section numbers are the group times 100. "GROUPX" has no group in its name, but its number
  // 200 makes it group 2, which is the name it has after the run. The line lengths of 1, 2 and 4
  // differ by group as well.
  for (const auto& [gname, number] : {std::pair<const char*, int>{"GROUP1", 100}, {"GROUPX", 200}, {"GROUP4", 400}})
    addline(addsection(s, gname, number), 100, 0, 0, static_cast<float>(number) / 100, 0);
  int tool = 0;
  zpassrecord passes[4] = {};
  // The pass records count from 0 and the marks from 1, so entry 3 belongs to mark 4, the one mark
  // that has tool data.
  passes[3].tooldata = &tool;
  zoutputtooling tooling{};
  tooling.passcount = 4;
  tooling.passes = passes;
  std::vector<zdoc_tag*> subs{a};
  zitem* oneups = nullptr;
  zitem* tail = nullptr;
  for (int number : {500, 510}) {
    zsectionitem* o = assection(newsectionitem());
    o->include = 1;
    std::snprintf(o->u.filename, sizeof o->u.filename, "%s", "A.QRD");
    o->placement = identitytrans;
    o->extent = {0, 10, 0, 10};
    o->typecode = 1;
    o->itemnum = static_cast<uint16_t>(number);
    appenditemtail(o, &oneups, &tail);
  }
  zitemtree* root = newnamedtreenode("");
  zitemtree* l1 = makeoneuplayer(subs, &oneups, nullptr, nullptr, root, &tooling);
  ASSERT_NE(l1, nullptr);
  // The list is extended by the call: the sub-document split off from "A" is appended, so callers
  // must read the list again afterwards.
  ASSERT_EQ(subs.size(), 2u);
  zdoc_tag* g4 = subs[1];
  EXPECT_STREQ(g4->docfilename, "A_g4");
  EXPECT_EQ(g4->dockind, 5);
  EXPECT_EQ(g4->subdoconeup, 1);
  // Looked up again because the section was changed by the call; the pointer from the setup is not
  // relied on.
  s = findsubsection(a->rootsection, "S");
  std::vector<std::string> left;
  foreachsectionentry(s, [&](zitemtree* n) { left.push_back(name(n)); });
  EXPECT_EQ(left, (std::vector<std::string>{"GROUP1", "GROUP2"}));
  std::vector<std::string> moved;
  foreachsectionentry(findsubsection(g4->rootsection, "S"), [&](zitemtree* n) { moved.push_back(name(n)); });
  EXPECT_EQ(moved, std::vector<std::string>{"GROUP4"});
  // Both one-ups show group 1 of "A", then both show "A_g4".
  std::vector<std::pair<std::string, zdoc_tag*>> shown;
  foreachsectionentry(l1, [&](zitemtree* n) {
    if (n->kind == TREE_INCLUDE) shown.push_back({name(n), n->header->placement->document});
  });
  // Two one-ups over two sub-documents make four includes. The second round repeats the source
  // numbers 500 and 510, while the count after N runs on from 1 to 4.
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, zdoc_tag*>>{
                       {"N1G500", a}, {"N2G510", a}, {"N3G500", g4}, {"N4G510", g4}}));
  ideletetree_impl(&root);
  // The output links its sub-documents to the document, which frees them.
  g4->docchaintop = &doc;
  // Walks to the end of the chain and links the new sub-document there, so the documents already
  // chained stay linked.
  zdoc_tag** link = &doc.docchainnext;
  while (*link != nullptr) link = &(*link)->docchainnext;
  *link = g4;
}

// The male stripping layer joins the selection with the rule types of the
// strip type; without the layer the selection stays as it was.
TEST_F(TempOutput, MaleStrippingLayerTakesTheRuleTypesOfItsStripType) {
  struct zcase {
    int striptype;
    std::vector<int> types;  // of 184, 185, 180, 181
  };
  const zcase cases[] = {{1, {184}}, {2, {180, 181}}, {3, {184, 185, 180, 181}}, {0, {184, 180, 181}}};
  zseldata untouched{};
  iinitseldata_impl(&untouched);
  // addmstriplayer takes a selection but no document, so the layer is looked for in the current
  // one, which has to be set here and cleared at the end.
  setcurdoc(&doc);
  addmstriplayer(&untouched, 1);
  // There is no "MSTRIP" layer yet. The selection must not even gain an empty block of items or
  // types.
  EXPECT_EQ(findselblock(&untouched, SELK_ITEMS), nullptr);
  EXPECT_EQ(findselblock(&untouched, SELK_TYPES), nullptr);
  idelseldata_impl(&untouched);
  zitemtree* board = addsection(doc.rootsection, "MSTRIP", 1900);
  rect(board, 100, 0, 0, 10, 10, 184);
  for (const zcase& c : cases) {
    zseldata selection{};
    iinitseldata_impl(&selection);
    // The starting types are 0 to 1, 84 and 183 to 194. The call is expected to take out 0, 84 and
    // the span from 183 to 194, then put back those of 184 and 185 that the strip type calls for.
    // Type 1 must stay throughout.
    appendselrange(&selection, SELK_TYPES, 0, 1);
    appendselrange(&selection, SELK_TYPES, 84, 84);
    appendselrange(&selection, SELK_TYPES, 183, 194);
    appendselrange(&selection, SELK_ITEMS, 100, 100);
    addmstriplayer(&selection, c.striptype);
    // The layer is added by its section number 1900, beside the range 100 that was already
    // selected.
    EXPECT_TRUE(selkindhasvalue(&selection, SELK_ITEMS, 1900)) << c.striptype;
    std::vector<int> got;
    for (int t : {184, 185, 180, 181})
      if (selkindhasvalue(&selection, SELK_TYPES, t)) got.push_back(t);
    EXPECT_EQ(got, c.types) << c.striptype;
    for (int t : {0, 84, 183, 190, 194}) EXPECT_FALSE(selkindhasvalue(&selection, SELK_TYPES, t)) << t;
    EXPECT_TRUE(selkindhasvalue(&selection, SELK_TYPES, 1)) << c.striptype;
    idelseldata_impl(&selection);
  }
  setcurdoc(nullptr);
}

TEST_F(TempOutputOneUps, LabelHeight) {
  // 10 / 7 / 0.7 is about 2.04 and stays below the limit of 5. With 100 the same formula gives
  // about 20.4, so the limit of 5 is the answer.
  EXPECT_FLOAT_EQ(oneuplabelheight(10, 6, 5), 10.0f / 7 / 0.7f);
  EXPECT_FLOAT_EQ(oneuplabelheight(100, 6, 5), 5.0f);
}

// Three tool groups meet here: the one-up's rules are group 3, the board edges group 1 and the
// creases group 4. The edges lie below the one-up's lowest group and go to "DIEB"; the creases lie
// above it and go to "L1:K1". Nothing is left over for a "DIE" section.
TEST_F(TempOutputOneUps, DieChainsBelowTheOneUpsLowestGroupGoToDieb) {
  // Tool groups follow the rules' pens: the design's rules are group 3, the
  // board edge group 1 and the die's own creases group 4.
  auto setpens = [](zitemtree* section, int code, int pen) {
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF && n->item->type == ITEM_LINE && asline(n->item)->typecode == code)
        asline(n->item)->bridgeset = static_cast<uint8_t>(pen);
    });
  };
  // The pens are set on the design itself, before the run makes its sub-document, which is how
  // "GROUP3" comes to stand in its "S".
  setpens(design->rootsection, 1, 3);
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  place(l1, 500, 0, 1);
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  rect(die, 100, -5, -5, 60, 20, 170);
  rect(die, 200, 30, 0, 40, 10, 2);
  setpens(die, 170, 1);
  setpens(die, 2, 4);
  zoutputfilter filter{};
  filter.paircount = 1;
  filter.pairs[0] = {0, 0, 1, 0};
  zoutputtooling tooling{};
  tooling.tools[0].kind = 1;
  tooling.filtercount = 1;
  tooling.filters = &filter;
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.subdocs = 1;
  settings.edgemask = 15;
  settings.toolgroups = 1;
  make(0, 3, {":L1", ":DIE"}, &settings, &tooling);
  zdoc_tag* sub = doc.docchainnext;
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->dockind, 5);
  EXPECT_NE(findsubsection(findsubsection(sub->rootsection, "S"), "GROUP3"), nullptr);
  clearmsg();
  zitemtree* dieb = sec(":TEMPOUTPUT:DIEB");
  ASSERT_NE(dieb, nullptr);
  // 99 sorts the section just ahead of "L1", which has number 100, so the lower groups come before
  // the one-ups.
  EXPECT_EQ(dieb->firstnum, 99);
  EXPECT_EQ(codes(dieb).size(), 4u);
  // The creases of group 4 belong to the one-up whose groups start below.
  EXPECT_EQ(sec(":TEMPOUTPUT:DIE"), nullptr);
  zitemtree* k1 = sec(":TEMPOUTPUT:L1:K1");
  ASSERT_NE(k1, nullptr);
  EXPECT_EQ(k1->firstnum, 101);
  EXPECT_EQ(codes(k1).size(), 4u);
  // Without one-ups' groups above 1 nothing is split off.
  zpathnode* none = nullptr;
  // Starts at 7 to show that the call writes 0 even when it has nothing to split off.
  int number = 7;
  EXPECT_EQ(splitoffbelowgroup(&none, 3, sec(":TEMPOUTPUT:STRIP"), &number), nullptr);
  EXPECT_EQ(number, 0);
  // The filter is a local record, so the selection data inside it is released by the test.
  idelseldata_impl(&filter.filter);
}

TEST_F(TempOutputOneUps, IncludesShowFilteredCopies) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  place(l1, 500, 0, 1);
  place(l1, 510, 20, 1);
  zdoc_tag* copy = filtereddesigncopy(nullptr, 0, design, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->dockind, 5);
  // Asking again with the same arguments gives the same copy back, so one-ups of one design do not
  // multiply the documents.
  EXPECT_EQ(filtereddesigncopy(nullptr, 0, design, nullptr), copy);
  EXPECT_EQ(count(codes(copy->rootsection), 1), 4);
  setcurdoc(&doc);
  // The answer is the number of includes turned to a copy, here both one-ups of the layer.
  EXPECT_EQ(filterincludes(nullptr, 0, l1, nullptr, 1, 5, nullptr), 2);
  foreachsectionentry(l1, [&](zitemtree* n) {
    if (n->kind == TREE_INCLUDE) {
      EXPECT_EQ(n->header->placement->document, copy);
    }
  });
  // One use for each include. The two direct requests for the copy above did not count as uses.
  EXPECT_EQ(copy->usecount, 2);
  // The one-ups' labels.
  EXPECT_NE(findsubsection(l1, "T"), nullptr);
  clearmsg();
}

TEST_F(TempOutputOneUps, RandomLayoutsLeaveNothingBehind) {
  // Fixed seed: one-ups, die rules, board edges and split lines at random,
  // some with coordinates that are not numbers or far out of range.
  unsigned seed = 12345;
  auto next = [&] {
    // Unsigned arithmetic wraps on overflow, which the generator relies on. The lowest eight bits
    // repeat quickly in such a generator, so they are shifted out and the next sixteen are used.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xffff;
  };
  auto coord = [&] {
    // About one value in 97 is a NaN and one in 89 is 1e30; the rest lie between -50 and 349, in
    // and around the board of 300 x 200.
    const unsigned r = next();
    if (r % 97 == 0) return NAN;
    if (r % 89 == 0) return 1e30f;
    return static_cast<float>(r % 400) - 50.0f;
  };
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  for (int k = 0; k < 12; ++k) place(l1, 500 + 10 * k, static_cast<float>(next() % 300), 1 + static_cast<int>(next() % 2));
  rect(die, 100, 0, 0, 300, 200, 170);
  int number = 200;
  const int codes[] = {1, 2, 174, 215, 18, 140, 99};
  for (int k = 0; k < 60; ++k) {
    zitem* l = line(number, coord(), coord(), coord(), coord(), static_cast<int16_t>(codes[next() % 7]));
    asline(l)->pointage = static_cast<int16_t>(next() % 3);
    number += 10;
    additemnode(&doc, l, die, nullptr);
  }
  // Taken after the setup and before the first run. Comparing with these counts instead of 0 keeps
  // the check valid even if something else is alive at this point.
  const int paths = livetoolpaths();
  const int searches = livesearchstates();
  zoutputtooling tooling{};
  tooling.tools[0].kind = 1;
  for (int run = 0; run < 6; ++run) {
    zoutputsettings settings{};
    // The settings vary with the run number: path modes go 1, 2, 3 twice, the odd runs use
    // sub-documents and the finishing step, run 4 alone asks for splits and run 5 alone has an
    // edge mask of 5. The kinds go from 1 to 6, and runs 0 and 3 have no tooling record.
    settings.pathmode = 1 + run % 3;
    settings.subdocs = run % 2;
    settings.splitcount = run == 4 ? 2 : 0;
    settings.edgemask = run == 5 ? 5 : 15;
    settings.oneupcorner = run % 5;
    settings.oneuppattern = 1 + run % 4;
    make(run % 2, 1 + run, {":L1", ":DIE"}, &settings, run % 3 == 0 ? nullptr : &tooling);
    EXPECT_NE(sec(":TEMPOUTPUT"), nullptr) << run;
    // The output and its sub-documents go again.
    zitemtree* out = findsection(&doc, doc.rootsection, "TEMPOUTPUT");
    // The node leaves the document's tree before it is deleted, or the tree would keep a link to
    // freed memory.
    unlinktreenode(out);
    ideletetree_impl(&out);
    for (zdoc_tag* d = doc.docchainnext; d != nullptr;) {
      // Saved first, since deleting the document frees the link that leads to the next one.
      zdoc_tag* after = d->docchainnext;
      if (d->dockind == 5) deletedoc(d);
      d = after;
    }
    // Released and set up again so that the errors of one run do not pile up in the next.
    freelaserprocesserrors(&errors);
    initlaserprocesserrors(&errors);
    clearmsg();
    EXPECT_EQ(livetoolpaths(), paths) << run;
    EXPECT_EQ(livesearchstates(), searches) << run;
  }
}

TEST_F(TempOutput, DropoutCheckThroughTheExport) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  rect(l1, 100, 0, 0, 50, 30, 1);
  // gwork is shared with the tests that run later, so its flag is put back after both passes.
  const uint8_t saved = gwork->dropoutflag;
  for (uint8_t flag : {uint8_t{1}, uint8_t{0}}) {
    gwork->dropoutflag = flag;
    freelaserprocesserrors(&errors);
    const int n = iCheckDropouts(&doc, &view, &errors);
    std::vector<int> found;
    for (int k = 0; k < laserreportcount(&errors); ++k) found.push_back(laserreportcode(&errors, k));
    EXPECT_EQ(n, static_cast<int>(found.size()));
    // The flag decides whether code 18 is reported. Code 38 appears with it on or off, and the
    // return value equals the number of entries in both passes.
    if (flag != 0) EXPECT_EQ(found, (std::vector<int>{18, 38}));
    else EXPECT_EQ(found, (std::vector<int>{38}));
  }
  gwork->dropoutflag = saved;
  zitem* marks = nullptr;
  zitem* zeros = igetpointage0lines(&doc, &view, &view.viewfilter, &marks);
  // The four lines returned are a list of their own, changed to rule code 100. The layer still has
  // its four lines, so they are copies and the caller has to delete them.
  EXPECT_EQ(codes(sec(":L1")).size(), 4u);
  int n = 0;
  for (zitem* i = zeros; i != nullptr; i = i->next) {
    ++n;
    EXPECT_EQ(ashdr(i)->typecode, 100);
  }
  EXPECT_EQ(n, 4);
  EXPECT_EQ(marks, nullptr);
  idelitemlist_impl(&zeros);
}

TEST_F(TempOutput, DieItemsAreCutAtTheSplitLines) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  rect(die, 100, 0, 0, 20, 10, 170);
  addline(die, 200, 10, 0, 10, 10);
  // Runs from 4 to 16 across the split at 10, so it becomes 4 to 10 on the left and 10 to 16 on
  // the right. The line from 2 to 6 lies wholly on the left, which makes two cuts there and one on
  // the right.
  addline(die, 210, 4, 5, 16, 5);
  addline(die, 220, 2, 2, 6, 2);
  // Damaged items go nowhere.
  addline(die, 230, NAN, 1, 3, 1);
  addline(die, 240, -1e30f, 3, 1e30f, 3);
  zitemtree* leaf = nullptr;
  finditembynum(die, 200, &leaf);
  ASSERT_NE(leaf, nullptr);
  asline(leaf->item)->typecode = 174;
  zoutputtooling tooling{};
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.edgemask = 15;
  make(0, 3, {":DIE"}, &settings, &tooling);
  zitemtree* left = sec(":TEMPOUTPUT:SPLIT1:DIE");
  zitemtree* right = sec(":TEMPOUTPUT:SPLIT2:DIE");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  // The cut across the split goes half to each piece, ending on the split.
  EXPECT_EQ(count(codes(left), 1), 2);
  EXPECT_EQ(count(codes(right), 1), 1);
  // The section starts at the short cut's 2 and not at the board's left edge 0, so no edge of the
  // board is counted in this box. A damaged line that slipped through would also push these limits
  // out.
  EXPECT_NEAR(left->extent.xmin, 2, 0.01f);
  EXPECT_NEAR(left->extent.xmax, 10, 0.01f);
  EXPECT_NEAR(right->extent.xmin, 10, 0.01f);
  EXPECT_NEAR(right->extent.xmax, 16, 0.01f);
}

// A chain of a prepared split keeps its pen as its tool group; its
// pointage (the width flag) is cleared with it.
TEST_F(TempOutput, PreparedSplitChainsKeepTheirPens) {
  zitemtree* prep = addsection(doc.rootsection, "PREP", 500);
  zitemtree* one = addsection(prep, "SPLIT1", 100);
  addline(addsection(one, "A", 100), 100, 0, 0, 20, 0);
  addline(addsection(one, "B", 200), 100, 0, 10, 20, 10);
  const int pens[2] = {3, 5};
  int k = 0;
  for (const char* path : {":PREP:SPLIT1:A", ":PREP:SPLIT1:B"}) {
    zitemtree* leaf = nullptr;
    finditembynum(sec(path), 100, &leaf);
    ASSERT_NE(leaf, nullptr);
    asline(leaf->item)->pointage = 2;
    // The counter moves on with each path, so the chain in "A" at y = 0 gets pen 3 and the one in
    // "B" at y = 10 gets pen 5.
    asline(leaf->item)->bridgeset = static_cast<uint8_t>(pens[k++]);
  }
  zoutputtooling tooling{};
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.edgemask = 15;
  settings.splitcount = 1;
  // The splits are taken ready-made from the layer named here. The ":DIE" passed to make names no
  // layer in this test, so the chains found in the output can come only from "PREP".
  std::strcpy(settings.splitsection, ":PREP");
  make(1, 3, {":DIE"}, &settings, &tooling);
  zitemtree* split = sec(":TEMPOUTPUT:SPLIT1");
  ASSERT_NE(split, nullptr);
  std::vector<std::pair<float, int>> found;  // (y, pen)
  std::function<void(const zitemtree*)> walk = [&](const zitemtree* n) {
    if (n == nullptr) return;
    if (n->kind == TREE_LEAF) {
      if (n->item == nullptr || n->item->type != ITEM_LINE) return;
      const zlineitem* l = asline(n->item);
      EXPECT_EQ(l->pointage, 0);
      found.push_back({l->geom.starty, l->bridgeset});
      return;
    }
    walk(n->left);
    walk(n->right);
  };
  walk(split);
  // Pairs sort by their first value, the height, so the order in which the output holds the chains
  // does not matter to the checks: entry 0 is the chain at y = 0.
  std::sort(found.begin(), found.end());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].second, 3);
  EXPECT_EQ(found[1].second, 5);
}

TEST_F(TempOutput, SplitSectionNames) {
  char name[16] = {};
  // The return value is the length of the name: "SPLIT" and two digits make 7. The second call
  // writes a shorter name into the same buffer, so it must also end the string, or the old 2 would
  // remain.
  EXPECT_EQ(igetdiesplitsec(12, name), 7);
  EXPECT_STREQ(name, "SPLIT12");
  EXPECT_EQ(igetdiesplitsec(1, name), 6);
  EXPECT_STREQ(name, "SPLIT1");
}

TEST_F(TempOutput, FinishedSawCutsEndInsideTheirHolesAndCrowdedHolesAreReported) {
  // Prepared splits: in the first a saw cut (code 142, 2 wide) leaves a
  // start hole of radius 2; the second holds two holes 4.6 apart.
  zitemtree* prep = addsection(doc.rootsection, "PREP", 500);
  zitemtree* one = addsection(prep, "SPLIT1", 100);
  zitemtree* two = addsection(prep, "SPLIT2", 200);
  // The circles have a diameter of 4, so radius 2. The centres at 50 and 54.6 are 4.6 apart, which
  // leaves 0.6 between the two rims; the hole at 0 is alone in its split.
  const zcoord_tag centres[3] = {{0, 0}, {50, 0}, {54.6f, 0}};
  for (int k = 0; k < 3; ++k) {
    zitem* h = newcircle(&centres[k], 4, 144);
    ashdr(h)->itemnum = static_cast<uint16_t>(100 + 10 * k);
    additemnode(&doc, h, k == 0 ? one : two, nullptr);
  }
  addline(one, 200, 0, 0, 20, 0);
  zitemtree* leaf = nullptr;
  finditembynum(one, 200, &leaf);
  ASSERT_NE(leaf, nullptr);
  asline(leaf->item)->typecode = 142;
  zoutputtooling tooling{};
  tooling.tools[2].kind = 6;  // code 142, a saw cutting 2 wide
  const float width = 2.0f, size = 1.0f;
  // The field is an integer that carries the bits of a float for these tools. An assignment would
  // convert the number instead of keeping its bits, so the bytes are copied.
  std::memcpy(&tooling.tools[2].value, &width, sizeof width);
  // The link counts from 1: 5 means entry 4, the tool of code 144. An entry's rule code is 140
  // plus its index.
  tooling.tools[2].linked = 5;
  tooling.tools[4].kind = 2;  // code 144, its start holes
  std::memcpy(&tooling.tools[4].value, &size, sizeof size);
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.edgemask = 15;
  settings.splitcount = 1;
  settings.sawflag = 1;
  settings.sawvalue = 0.5f;
  std::strcpy(settings.splitsection, ":PREP");
  make(1, 3, {":DIE"}, &settings, &tooling);
  zitemtree* out = sec(":TEMPOUTPUT");
  ASSERT_NE(out, nullptr);
  const zgeomline* cut = nullptr;
  const zgeomline* hole = nullptr;
  struct walk {
    static void go(const zitemtree* n, const zgeomline** c, const zgeomline** h) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item == nullptr || n->item->type != ITEM_LINE) return;
        const zlineitem* l = asline(n->item);
        if (l->typecode == 142) *c = &l->geom;
        // Takes the first hole left of 20, which is the saw's start hole. The crowded pair starts
        // at 50 and must not be picked up here.
        if (l->typecode == 144 && l->geom.centrex < 20 && *h == nullptr) *h = &l->geom;
        return;
      }
      go(n->left, c, h);
      go(n->right, c, h);
    }
  };
  walk::go(out, &cut, &hole);
  ASSERT_NE(cut, nullptr);
  ASSERT_NE(hole, nullptr);
  // Drawn back by sqrt(2^2 - 1^2) - 0.5, the hole with it.
  const float back = std::sqrt(3.0f) - 0.5f;
  // The hole's radius is 2 and half the saw's width is 1, so the cut's corners meet the rim
  // sqrt(3), about 1.732, from the centre. Less the 0.5 from the settings, the start moves from 0
  // to about 1.232. The smaller end is taken because the cut may run in either direction.
  EXPECT_NEAR(std::fmin(cut->startx, cut->endx), back, 1e-3f);
  EXPECT_NEAR(std::fmax(cut->startx, cut->endx), 20, 1e-3f);
  EXPECT_NEAR(hole->centrex, back, 1e-3f);
  EXPECT_NEAR(hole->radius, 2, 1e-4f);
  int crowded = 0;
  // The two crowded holes give one entry for the pair, not one for each hole.
  for (int k = 0; k < laserreportcount(&errors); ++k) crowded += laserreportcode(&errors, k) == 19;
  EXPECT_EQ(crowded, 1);
}

TEST_F(TempOutput, SawnDieCutsGetStartHoles) {
  // A die cut in pieces: the saw's cut is pierced at an end, where a start
  // hole of the saw's hole rule is made.
  zitemtree* die = addsection(doc.rootsection, "DIE", 400);
  rect(die, 100, 0, 0, 100, 100, 170);
  addline(die, 500, 20, 50, 80, 50);
  zitemtree* leaf = nullptr;
  finditembynum(die, 500, &leaf);
  ASSERT_NE(leaf, nullptr);
  asline(leaf->item)->typecode = 142;
  zoutputtooling tooling{};
  tooling.tools[2].kind = 6;
  tooling.tools[2].linked = 5;
  tooling.tools[4].kind = 2;
  const float size = 3.0f;
  std::memcpy(&tooling.tools[4].value, &size, sizeof size);
  zoutputsettings settings{};
  settings.pathmode = 3;
  settings.edgemask = 15;
  settings.splitcount = 1;
  settings.diesawvalues[0] = 1;
  settings.diesawvalues[1] = 20;
  settings.diesawvalues[2] = 200;
  make(0, 3, {":DIE"}, &settings, &tooling);
  zitemtree* out = sec(":TEMPOUTPUT");
  ASSERT_NE(out, nullptr);
  std::vector<zcoord_tag> holes;
  struct walk {
    static void go(const zitemtree* n, std::vector<zcoord_tag>* h) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item == nullptr || n->item->type != ITEM_LINE) return;
        const zlineitem* l = asline(n->item);
        // Rule 144 alone is not enough: the radius tells a circle from a straight line of the same
        // code.
        if (l->typecode == 144 && l->geom.radius > 0) h->push_back({l->geom.centrex, l->geom.centrey});
        return;
      }
      go(n->left, h);
      go(n->right, h);
    }
  };
  walk::go(out, &holes);
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_NEAR(holes[0].y, 50, 1e-3f);
  // Either end of the cut from 20 to 80 is a valid place to pierce, so the test leaves the choice
  // open and asks for exactly one hole on the line y = 50.
  EXPECT_TRUE(std::fabs(holes[0].x - 20) < 1e-3f || std::fabs(holes[0].x - 80) < 1e-3f) << holes[0].x;
}

TEST_F(TempOutput, SawTypesFromTheToolingRecord) {
  zoutputtooling tooling{};
  tooling.tools[2].kind = 6;  // code 142
  // This tool's value is set as a plain integer and must come out as 25, whereas the start-hole
  // tool below stores the bits of a float in the same field.
  tooling.tools[2].value = 25;
  tooling.tools[2].linked = 5;
  tooling.tools[2].sawextra = 9;
  tooling.tools[4].kind = 2;  // code 144, a start-hole tool
  const float size = 3.5f;
  std::memcpy(&tooling.tools[4].value, &size, sizeof size);
  tooling.tools[7].kind = 6;  // code 147, linked to a tool that makes no holes
  tooling.tools[7].linked = 9;
  tooling.tools[8].kind = 1;
  zoutputfilter filters[2] = {};
  filters[0].paircount = 1;
  filters[0].pairs[0].tool = 3;
  filters[1].paircount = 2;
  filters[1].pairs[0].tool = 7;
  filters[1].pairs[1].tool = 5;
  // The tool in a pair counts from 1 like the links, so this pair speaks of entry 4, code 144. It
  // stands second in the second filter, so the search has to go past the first pair and the first
  // filter to find its value 4.
  filters[1].pairs[1].value = 4;
  tooling.filtercount = 2;
  tooling.filters = filters;
  zsawtype types[4] = {};
  // Two of the four tools set up are saws (kind 6), so there are two results, in the order of the
  // tools. The hole tool and the one of kind 1 appear only through the links.
  ASSERT_EQ(iCreateSawTypeData(&tooling, types, 4), 2);
  EXPECT_EQ(types[0].sawcode, 142);
  EXPECT_EQ(types[0].sawvalue, 25);
  EXPECT_EQ(types[0].holecode, 144);
  EXPECT_EQ(types[0].holefilter, 4);
  EXPECT_FLOAT_EQ(types[0].minholesize, 3.5f);
  EXPECT_EQ(types[0].sawextra, 9);
  EXPECT_EQ(types[1].sawcode, 147);
  EXPECT_EQ(types[1].holecode, 148);
  // The link 9 leads to entry 8, so the hole code is still 148. That tool has kind 1 and not 2, so
  // there is no hole size to take and the size stays 0.
  EXPECT_EQ(types[1].minholesize, 0.0f);
  // The answer is the number of entries written, not the number of saws: with room for one it is
  // 1. A missing tooling record gives 0.
  EXPECT_EQ(iCreateSawTypeData(&tooling, types, 1), 1);
  EXPECT_EQ(iCreateSawTypeData(nullptr, types, 4), 0);
}

}  // namespace
