// Arrows, texts, dimensions and intersections by command: the items each
// statement adds or changes and the codes of those that cannot.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cmdfixture.h"
#include "core/lang/controllevels.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/geom/transform.h"

namespace {

using Annotations = CmdTest;

// Gives null both for a missing item and for one of another kind, so a single null check in a test
// covers both.
const zarrowitem* arrowat(zitem* i) { return i != nullptr && i->type == ITEM_ARROW ? asarrow(i) : nullptr; }

// A positive sweep bulges below a chord running left to right, a negative one above it. Its size
// is 2 * asin(half chord / radius): radius 10 on chord 10 gives 2 * asin(0.5) = 1.0472. A radius
// under half the chord, such as 4, becomes a half circle, and 0.001 gives a straight arrow. BYX
// and BYY fix one coordinate along the angle: AT 30 BYY 1 ends at x = 1 / tan 30 = 1.7321, while
// AT 90 BYX 5 has no solution.
TEST_F(Annotations, ArrowEndsAndBulge) {
  struct Case {
    const char* text;
    const char* code;
    float ex, ey, sweep;
  } cases[] = {
      {"ARROW FROM 0,0 TO 10,0 RADIUS 5", "      ", 10, 0, 3.1415927f},
      {"ARROW FROM 0,0 TO 10,0 RADIUS 4", "      ", 10, 0, 3.1415927f},
      {"ARROW FROM 0,0 TO 10,0 RADIUS -4", "      ", 10, 0, -3.1415927f},
      {"ARROW FROM 0,0 TO 10,0 RADIUS 10", "      ", 10, 0, 1.0471976f},
      {"ARROW FROM 0,0 TO 10,0 RADIUS 0.001", "      ", 10, 0, 0},
      {"ARROW FROM 1,1 BY 2,3", "      ", 3, 4, 0},
      {"ARROW FROM 0,0 AT 45 BYX 5", "      ", 5, 5, 0},
      {"ARROW FROM 0,0 AT 30 BYY 1", "      ", 1.7320508f, 1, 0},
      {"ARROW FROM 0,0 AT 90 LENGTH 4", "      ", 0, 4, 0},
      {"ARROW FROM 0,0 TO 10,0 THROUGH 5,5", "      ", 10, 0, -3.1415927f},
      {"ARROW FROM 0,0 TO 10,0 THROUGH 5,-5", "      ", 10, 0, 3.1415927f},
      {"ARROW FROM 0,0 TO 10,0 THROUGH 5,0", "      ", 10, 0, 0},
      {"ARROW FROM 0,0 AT 90 BYX 5", "UILCON", 0, 0, 0},
      {"ARROW FROM 0,0 AT 0 BYY 5", "UILCON", 0, 0, 0},
      {"ARROW FROM 0,0 TO 5,5 BY 1,1", "UIKCON", 0, 0, 0},
      {"ARROW FROM 0,0 AT 30", "UIDMIS", 0, 0, 0},
      {"ARROW FROM 0,0 TO 2000000,0", "UILSIZ", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The current item number, read before the statement, is the number the new item will get. The
    // tests here find their items this way, and a failed statement must leave it unchanged.
    const int before = view_.curitem;
    ASSERT_EQ(run(c.text), c.code);
    if (c.code[0] != ' ') {
      EXPECT_EQ(view_.curitem, before);
      EXPECT_EQ(item(before), nullptr);
      continue;
    }
    const zarrowitem* a = arrowat(item(before));
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->end.x, c.ex, 1e-4);
    EXPECT_NEAR(a->end.y, c.ey, 1e-4);
    EXPECT_NEAR(a->sweep, c.sweep, 1e-4);
  }
}

TEST_F(Annotations, ArrowStartsAtCurrentPointWithDefaultsAndKeywords) {
  ASSERT_EQ(run("FROM 0,0 TO 7,3"), "      ");
  // Without FROM the arrow starts at 7,3, where the line before it ended.
  ASSERT_EQ(run("ARROW TO 7,10 TYPE 5 SIZE 4 SWIDTH 0.5 HEADTYPE 4"), "      ");
  const zarrowitem* a = arrowat(item(200));
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->start.x, 7);
  EXPECT_FLOAT_EQ(a->start.y, 3);
  EXPECT_EQ(a->typecode, 5);
  EXPECT_FLOAT_EQ(a->headsize, 4);
  EXPECT_FLOAT_EQ(a->width, 0.5f);
  EXPECT_EQ(a->headflags, 4);
  // Item numbers are stored in hundredths, so ITEM 50 is found as 5000. Using a number already
  // taken fails with UILEXT and does not replace the item.
  ASSERT_EQ(run("ARROW FROM 0,0 TO 1,0 ITEM 50"), "      ");
  EXPECT_NE(arrowat(item(5000)), nullptr);
  EXPECT_EQ(run("ARROW FROM 0,0 TO 1,0 ITEM 50"), "UILEXT");
}

// After an arrow the view holds its tip, its length along the curve and its heading at the tip.
// For the half circles the length is 5 * pi = 15.708, not the chord of 10. The one through 5,5
// runs over the top and arrives heading down, at 1.5 * pi, so angles are kept as positive turns
// and not as -pi / 2.
TEST_F(Annotations, DrawingContinuesFromAnArrowTip) {
  struct Case {
    const char* text;
    float length, angle;
  } cases[] = {
      {"ARROW FROM 0,0 TO 3,4", 5.0f, std::atan2(4.0f, 3.0f)},
      // A half circle bulging below the chord ends heading up.
      {"ARROW FROM 0,0 TO 10,0 RADIUS 5", 5.0f * 3.1415927f, 3.1415927f / 2.0f},
      {"ARROW FROM 0,0 TO 10,0 THROUGH 5,5", 5.0f * 3.1415927f, 1.5f * 3.1415927f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int before = view_.curitem;
    ASSERT_EQ(run(c.text), "      ");
    const zarrowitem* a = arrowat(item(before));
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(view_.lastpoint.x, a->end.x, 1e-4);
    EXPECT_NEAR(view_.lastpoint.y, a->end.y, 1e-4);
    EXPECT_NEAR(view_.curlength, c.length, 1e-3);
    EXPECT_NEAR(view_.lastangle, c.angle, 1e-3);
  }
  // The next arrow starts at the tip of the last.
  ASSERT_EQ(run("ARROW FROM 1,1 TO 2,1"), "      ");
  const int next = view_.curitem;
  ASSERT_EQ(run("ARROW BY 0,5"), "      ");
  const zarrowitem* b = arrowat(item(next));
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(b->start.x, 2.0f, 1e-4);
  EXPECT_NEAR(b->start.y, 1.0f, 1e-4);
}

TEST_F(Annotations, TextNeedsPositionAndTakesColourSection) {
  const int before = view_.curitem;
  // A text without a position is refused before it takes a number, so the next one still lands on
  // the same number.
  EXPECT_EQ(run("TEXT 'ABC'"), "UIPMIS");
  EXPECT_EQ(item(before), nullptr);
  EXPECT_EQ(view_.curitem, before);

  ASSERT_EQ(run("TEXT 'ABC' POSITION 5,5 SIZE 3"), "      ");
  zitem* t = item(before);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->type, ITEM_TEXT);
  EXPECT_FLOAT_EQ(astext(t)->cell.anchorx, 5);
  EXPECT_FLOAT_EQ(astext(t)->cell.size, 3);

  const int next = view_.curitem;
  // With a colour the number holds a section instead of the text, and the text sits inside it as
  // item 1.00.
  ASSERT_EQ(run("TEXT 'RED' POSITION 1,2 CMYK 0,100,100,0"), "      ");
  zitemtree* sub = node(next);
  ASSERT_NE(sub, nullptr);
  ASSERT_NE(sub->header, nullptr);
  char name[11] = {};
  // The section is named after its own item number in whole units: number 200 gives COLOR2.
  std::snprintf(name, sizeof name, "COLOR%d", next / 100);
  // Only as many characters as the expected name has are compared, so whatever follows in the
  // header's name field does not matter.
  EXPECT_EQ(std::string(sub->header->name, std::strlen(name)), name);
  EXPECT_GT(sub->header->classcode, 1000);
  zitem* inner = item(100, sub);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->type, ITEM_TEXT);
}

TEST_F(Annotations, ChangedColourPutsTextsIntoColourGroups) {
  const std::string ok = "      ";
  // Opens a section and returns the number it takes in its parent. The number must be read first,
  // since the statement moves the current item into the new section.
  auto section = [&](const char* name) {
    const int n = view_.curitem;
    EXPECT_EQ(run(std::string("SECTION ") + name), ok);
    return n;
  };
  const int a = section("A");
  ASSERT_EQ(run("TEXT 'ALONE' POSITION 0,0 SIZE 3"), ok);
  // Climbs back to the parent, so that A, B and UX become neighbours and not nested sections.
  ASSERT_EQ(run("OLD ^"), ok);
  const int b = section("B");
  ASSERT_EQ(run("TEXT 'BESIDE' POSITION 0,10 SIZE 3 ITEM 1"), ok);
  ASSERT_EQ(run("FROM 0,0 TO 10,0 ITEM 2"), ok);
  ASSERT_EQ(run("OLD ^"), ok);
  const int u = section("UX");
  ASSERT_EQ(run("TEXT 'TOOL' POSITION 0,20 SIZE 3 ITEM 1"), ok);
  ASSERT_EQ(run("OLD ^"), ok);
  ASSERT_EQ(run("CHAnge CMYK 0,100,100,0"), ok);
  // The text alone in A: A is the group.
  zitemtree* sa = node(a);
  ASSERT_NE(sa, nullptr);
  // A held nothing but the text, so its own header takes the class code. The same code is expected
  // of the groups made in B and UX, because all three texts got the same colour.
  const int group = sa->header->classcode;
  EXPECT_GT(group, 1000);
  ASSERT_NE(item(100, sa), nullptr);
  EXPECT_EQ(item(100, sa)->type, ITEM_TEXT);
  // Beside a line, and in a section of the tools: a group of its own takes
  // the text's place and holds it as item 1.00.
  for (int s : {b, u}) {
    // The text was item 1 in both sections, so its group is looked up at 100 and carries the name
    // COLOR1.
    zitemtree* sub = node(100, node(s));
    ASSERT_NE(sub, nullptr) << s;
    ASSERT_NE(sub->header, nullptr) << s;
    EXPECT_EQ(std::string(sub->header->name, 6), "COLOR1") << s;
    EXPECT_EQ(sub->header->classcode, group) << s;
    ASSERT_NE(item(100, sub), nullptr) << s;
    EXPECT_EQ(item(100, sub)->type, ITEM_TEXT) << s;
  }
  // UX also holds a single text, yet unlike A it stays unclassed itself and gets an inner group.
  EXPECT_EQ(node(u)->header->classcode, 0);
  // The line beside the text keeps its number and stays outside the group.
  ASSERT_NE(item(200, node(b)), nullptr);
  EXPECT_EQ(item(200, node(b))->type, ITEM_LINE);
  // One undo step takes the groups back.
  ASSERT_EQ(run("UNDO"), ok);
  EXPECT_EQ(node(a)->header->classcode, 0);
  ASSERT_NE(item(100, node(b)), nullptr);
  EXPECT_EQ(item(100, node(b))->type, ITEM_TEXT);
  ASSERT_NE(item(100, node(u)), nullptr);
  EXPECT_EQ(item(100, node(u))->type, ITEM_TEXT);
}

// Relies on the four dimension kinds having consecutive type values from ITEM_DIM1 to ITEM_DIM4.
const zdimitem* dimat(zitem* i) {
  return i != nullptr && i->type >= ITEM_DIM1 && i->type <= ITEM_DIM4 ? asdim(i) : nullptr;
}

TEST_F(Annotations, DimensionValues) {
  ASSERT_EQ(run("FROM 0,0 TO 0,30"), "      ");            // 100
  ASSERT_EQ(run("FROM 30,0 TO 30,30"), "      ");          // 200
  ASSERT_EQ(run("FROM 0,0 TO 30,40"), "      ");           // 300
  ASSERT_EQ(run("CENTER 50,50 RADIUS 12"), "      ");  // 400
  struct Case {
    const char* text;
    const char* code;
    int kind;
    float value;
  } cases[] = {
      {"DISTANCE (0,0) (30,40)", "      ", ITEM_DIM1, 50},
      {"DISTANCE (0,0) (30,40) AT 0", "      ", ITEM_DIM1, 30},
      {"DISTANCE (0,0) (30,40) UNITTYPE 1", "      ", ITEM_DIM1, 1.9685f},
      {"DISTANCE 1 2", "      ", ITEM_DIM1, 30},
      {"DISTANCE 1 (35,7)", "      ", ITEM_DIM1, 35},
      {"DISTANCE (35,7) 1", "      ", ITEM_DIM1, 35},
            {"DISTANCE 1 3", "UINPLL", 0, 0},
      {"DISTANCE (3,7) HORIZONTAL 0,2", "      ", ITEM_DIM1, 5},
      {"DISTANCE 1 VERTICAL 7,0", "      ", ITEM_DIM1, 7},
      {"DISTANCE 1 HORIZONTAL 0,0", "UINPLL", 0, 0},
      {"DISTANCE (0,0) (0,0)", "UIDZER", 0, 0},
      {"RADIUS 4", "      ", ITEM_DIM3, 12},
      {"DIAMETER 4", "      ", ITEM_DIM4, 24},
      {"RADIUS 1", "UILARC", 0, 0},
      {"ANGLE 1 3", "      ", ITEM_DIM2, 36.8699f},
      {"ANGLE 3 HORIZONTAL 0,0", "      ", ITEM_DIM2, 53.1301f},
      {"ANGLE 3 HORIZONTAL 0,0 VERTICAL 0,0", "UIDSUR", 0, 0},
      {"ANGLEOFFD 3 HORIZONTAL 0,0", "UIDMIS", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int before = view_.curitem;
    ASSERT_EQ(run(c.text), c.code);
    // Kind 0 marks the rows that must fail; they may not leave an item behind.
    if (c.kind == 0) {
      EXPECT_EQ(item(before), nullptr);
      continue;
    }
    const zdimitem* d = dimat(item(before));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->type, c.kind);
    EXPECT_NEAR(d->value, c.value, 2e-3);
  }
}

// Drawing goes on from a dimension: its end, and the direction and length
// from its last measured point to that end (a quarter turn on from the
// first measured point when the end lies on the last).
// Without a horizontal or vertical reference one end is the last line
// drawn and the other the given line or point.
TEST_F(Annotations, DimensionsFromTheLastLine) {
  ASSERT_EQ(run("FROM 0,0 TO 0,30"), "      ");  // 100
  struct Case {
    const char* text;
    int kind;
    float value;
  } cases[] = {
      {"DISTANCE 1", ITEM_DIM1, 30},
      {"DISTANCE (5,7)", ITEM_DIM1, 25},
      {"ANGLE 1", ITEM_DIM2, 36.8699f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case draws its own last line first: a distance needs one parallel to item 1, an angle a
    // slanted one.
    ASSERT_EQ(run(c.kind == ITEM_DIM2 ? "FROM 0,0 TO 30,40" : "FROM 30,0 TO 30,30"), "      ");
    const int before = view_.curitem;
    ASSERT_EQ(run(c.text), "      ");
    const zdimitem* d = dimat(item(before));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->type, c.kind);
    EXPECT_NEAR(d->value, c.value, 2e-3);
  }
}

TEST_F(Annotations, DrawingContinuesFromADimension) {
  ASSERT_EQ(run("DISTANCE (0,0) (30,40)"), "      ");
  const zdimitem* d = dimat(item(100));
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(view_.lastpoint.x, d->pts.b.x, 1e-4);
  EXPECT_NEAR(view_.lastpoint.y, d->pts.b.y, 1e-4);
  const float dx = d->pts.b.x - d->pts.h.x, dy = d->pts.b.y - d->pts.h.y;
  EXPECT_NEAR(view_.curlength, std::hypot(dx, dy), 1e-4);
  // When the end practically coincides with the last measured point, the short vector between them
  // has no usable direction. The heading is then taken from the first measured point to the end,
  // turned on by a quarter.
  if (std::hypot(dx, dy) >= 0.005f) {
    float a = std::atan2(dy, dx);
    // atan2 gives values from -pi to pi, while the view keeps angles from 0 up to but not
    // including a full turn.
    if (a < 0) a += static_cast<float>(2 * M_PI);
    EXPECT_NEAR(view_.lastangle, a, 1e-4);
  } else {
    float a = std::atan2(d->pts.b.y - d->pts.g.y, d->pts.b.x - d->pts.g.x) + static_cast<float>(M_PI / 2);
    if (a >= static_cast<float>(2 * M_PI)) a -= static_cast<float>(2 * M_PI);
    if (a < 0) a += static_cast<float>(2 * M_PI);
    EXPECT_NEAR(view_.lastangle, a, 1e-4);
  }
  EXPECT_GE(view_.lastangle, 0.0f);
  EXPECT_LT(view_.lastangle, static_cast<float>(2 * M_PI));
}

// Inside a TRY body (trap flag clear) a dimension that cannot be made is
// passed over without a failure; other failures still stop the command, and
// outside one the failure is reported.
TEST_F(Annotations, DegenerateDimensionsAreSkippedInsideATryBody) {
  ASSERT_EQ(run("FROM 0,0 TO 0,30"), "      ");
  ASSERT_EQ(run("FROM 30,0 TO 30,30"), "      ");
  const uint8_t saved = getdoctrapflag(&doc_);
  struct Case {
    uint8_t trap;
    const char* text;
    const char* code;
  } cases[] = {
      {0, "DISTANCE (0,0) (0,0)", "      "}, {0, "ANGLE 1 2", "      "},
      {1, "DISTANCE (0,0) (0,0)", "UIDZER"}, {0, "ANGLE 3 HORIZONTAL 0,0 VERTICAL 0,0", "UIDSUR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    setdoctrapflag(&doc_, c.trap);
    const int before = view_.curitem;
    EXPECT_EQ(run(c.text), c.code);
    // Skipped or failed, the statement adds no item; the flag changes only the code returned.
    EXPECT_EQ(item(before), nullptr);
  }
  setdoctrapflag(&doc_, saved);
}

// Inside a TRY body a line end too short to measure becomes a temporary
// point at its start; the last point the dimension took is marked as such.
TEST_F(Annotations, ShortLineEndsBecomeTemporaryPoints) {
  ASSERT_EQ(run("FROM 0,0 TO 0,0.05"), "      ");
  ASSERT_EQ(run("FROM 5,0 TO 5,0.05"), "      ");
  const uint8_t saved = getdoctrapflag(&doc_);
  setdoctrapflag(&doc_, 1);
  // With the trap flag set the 0.05 long line is an error, and no temporary point may be left
  // behind.
  EXPECT_EQ(run("DISTANCE 1 2"), "UILSHT");
  EXPECT_EQ(doc_.templist, nullptr);
  setdoctrapflag(&doc_, 0);
  ASSERT_EQ(run("DISTANCE 1 2"), "      ");
  setdoctrapflag(&doc_, saved);
  std::vector<int> codes;
  // The points come in list order with typecode 1 for an ordinary one and 2 for the last the
  // dimension took.
  for (const zitem* t = doc_.templist; t != nullptr; t = t->next) codes.push_back(asline(t)->typecode);
  EXPECT_EQ(codes, (std::vector<int>{1, 2}));
  EXPECT_EQ(doc_.tempchanged, 0);
  const zdimitem* d = dimat(item(300));
  ASSERT_NE(d, nullptr);
  // The points stand at the line starts, (0,0) and (5,0), hence 5.
  EXPECT_NEAR(d->value, 5, 1e-3);
}

TEST_F(Annotations, AngleOffsetDimensions) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 30,40"), "      ");
  ASSERT_EQ(run("CONSTRUCT 5 1"), "      ");
  ASSERT_EQ(run("SET V = -1"), "      ");
  ASSERT_EQ(run("ANGLEOFFD 1 VARIABLE V VERTICAL 4,0"), "      ");
  const zdimitem* d = dimat(item(400));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->type, ITEM_DIM1);
  EXPECT_NEAR(d->value, 6, 1e-4);
  // Item 3 is the construction line, which is refused here. The failure takes no number, so the
  // next dimension is item 500.
  EXPECT_EQ(run("ANGLEOFFD 3 VARIABLE V VERTICAL 4,0"), "UILDAT");
  ASSERT_EQ(run("SET V = 30"), "      ");
  ASSERT_EQ(run("ANGLEOFFD 2 VARIABLE V HORIZONTAL 0,0"), "      ");
  d = dimat(item(500));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->type, ITEM_DIM2);
  EXPECT_NEAR(d->value, 53.1301, 2e-3);
  EXPECT_EQ(run("ANGLEOFFD 2 VARIABLE V"), "UIDMIS");
}

// The offset is measured to where an arc that carries the line on would
// have its corner, not to the line's own end.
TEST_F(Annotations, AngleOffsetReachesTheApexOfAContinuingArc) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");           // 100
  ASSERT_EQ(run("FROM 10,0 TO 15,5 RADIUS 5"), "      ");  // 200, apex (15,0)
  ASSERT_EQ(run("SET V = -1"), "      ");
  ASSERT_EQ(run("ANGLEOFFD 1 VARIABLE V VERTICAL 4,0"), "      ");
  const zdimitem* d = dimat(item(300));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->type, ITEM_DIM1);
  EXPECT_NEAR(d->value, 11, 1e-3);
  EXPECT_NEAR(d->pts.a.x, 15, 1e-3);
}

// A construction line has no ends of its own: the extension line drawn to
// it starts next to the dimension line, not at the line's base point.
TEST_F(Annotations, ExtensionToAConstructionLineStartsAtTheDimensionLine) {
  ASSERT_EQ(run("FROM 0,0 TO 0,30"), "      ");  // 100
  ASSERT_EQ(run("CONSTRUCT X 20"), "      ");    // 200
  ASSERT_EQ(run("DISTANCE 1 2"), "      ");
  const zdimitem* d = dimat(item(300));
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(d->value, 20, 1e-3);
  EXPECT_NEAR(d->pts.b.x, 20, 1e-3);
  EXPECT_NEAR(d->pts.h.x, 20, 1e-3);
  // The extension line may start at most half a text height from the dimension line.
  EXPECT_LE(std::fabs(d->pts.h.y - d->pts.b.y), d->cell.size / 2 + 1e-3);
}

TEST_F(Annotations, DistancePointsAndText) {
  ASSERT_EQ(run("DISTANCE (0,0) (30,40)"), "      ");
  const zdimitem* d = dimat(item(100));
  ASSERT_NE(d, nullptr);
  // The text is anchored halfway between the measured points: (0 + 30) / 2 = 15 and (0 + 40) / 2 =
  // 20.
  EXPECT_NEAR(d->cell.anchorx, 15, 1e-3);
  EXPECT_NEAR(d->cell.anchory, 20, 1e-3);
  ASSERT_EQ(run("DISTANCE (0,0) (30,40) AT 0"), "      ");
  d = dimat(item(200));
  ASSERT_NE(d, nullptr);
  // AT 0 carries the second point level from the first, so the dimension line ends at (30,0) and
  // not at (30,40).
  EXPECT_NEAR(d->pts.b.x, 30, 1e-3);
  EXPECT_NEAR(d->pts.b.y, 0, 1e-3);
}

// The lines cross at (5,0). The first line named gives up its end and the second its start, and
// KEEP 1 or KEEP 2 leaves that one as it was. Another KEEP value fails and moves neither.
TEST_F(Annotations, IntersectMovesEnds) {
  struct Case {
    const char* keys;
    const char* code;
    // Ends expected of the first line (end) and second (start) after it.
    float ax, ay, bx, by;
  } cases[] = {
      {"", "      ", 5, 0, 5, 0},
      {" KEEP 1", "      ", 10, 0, 5, 0},
      {" KEEP 2", "      ", 5, 0, 5, -5},
      {" KEEP 5", "UIDINV", 10, 0, 5, -5},
      {" KEEP 0", "UIDINV", 10, 0, 5, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // A successful INT changes the lines, so each case rebuilds the fixture; this also makes them
    // items 100 and 200 again.
    TearDown();
    SetUp();
    ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
    ASSERT_EQ(run("FROM 5,-5 TO 5,5"), "      ");
    ASSERT_EQ(run(std::string("INT 1 2") + c.keys), c.code);
    EXPECT_NEAR(geom(100)->endx, c.ax, 1e-4);
    EXPECT_NEAR(geom(100)->endy, c.ay, 1e-4);
    // The first line starts at 0, so its stored length must equal its end's x and be updated along
    // with it.
    EXPECT_NEAR(geom(100)->length, c.ax, 1e-4);
    EXPECT_NEAR(geom(200)->startx, c.bx, 1e-4);
    EXPECT_NEAR(geom(200)->starty, c.by, 1e-4);
  }
}

TEST_F(Annotations, IntersectWithConstructionAndParallel) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");    // 100
  ASSERT_EQ(run("FROM 0,5 TO 10,5"), "      ");    // 200
  ASSERT_EQ(run("CONSTRUCT X 4"), "      ");      // 300
  // Parallel lines do not cross.
  EXPECT_EQ(run("INT 1 2"), "UILCON");
  // KEEP 1 holds the only real line still and the construction line has no end to move, so nothing
  // is left to do and UILDAT comes back.
  EXPECT_EQ(run("INT 1 3 KEEP 1"), "UILDAT");
  EXPECT_FLOAT_EQ(geom(100)->endx, 10);
  ASSERT_EQ(run("INT 3 1 KEEP 1"), "      ");
  EXPECT_NEAR(geom(100)->startx, 4, 1e-4);
  EXPECT_NEAR(geom(100)->endx, 10, 1e-4);
  ASSERT_EQ(run("INT 2 3"), "      ");
  EXPECT_NEAR(geom(200)->endx, 4, 1e-4);
  EXPECT_NEAR(geom(200)->startx, 0, 1e-4);
}

// Random statements of these verbs over a design holding items of every
// kind: each ends with a code or succeeds, a failure adds nothing and keeps
// the current item (the sanitizers watch the rest).
TEST_F(Annotations, RandomStatementsEndWithACode) {
  const std::vector<std::string> verbs = {"ARROW", "TEXT", "DISTANCE", "ANGLE", "RADIUS", "DIAMETER", "ANGLEOFFD",
                                          "INT", "ADDHOLE", "MASK", "BEZIER", "FILEWIN", "CONTOUCH", "EXTLINE",
                                          "MOVEEXT", "BLEND3", "EXTGEOM"};
  const std::string longtext(4095, 'W');
  const std::vector<std::string> tails = {"", "1", "1 2", "2 1", "1 2 3", "0 1 2 3", "5 1 2 4", "1 9", "(:NONE,1) (,2)",
                                          "(1e30,1e30) (0,0)", "(0,0) (10,0)", "'" + longtext + "'", "3 4 5", "4 5 6"};
  const std::vector<std::string> keys = {"",           " ITEM 1",       " ITEM 77",      " ITEMREF 1",   " AT 45",
                                         " AT 1e30",   " TO 3,0",       " FROM 7,0",     " BY 1,1",      " BYX 2",
                                         " BYY 1e30",  " KEEP 2",       " KEEP 9",       " LAST",        " EXTEND 3,3",
                                         " RADIUS 4",  " THROUGH 5,5",  " CENTER",       " POSITION 4,4", " SIZE 0",
                                         " SIZE 1e30", " HORIZONTAL 0,0", " VERTICAL 1,1", " UNITTYPE 3", " DIAMETER 6",
                                         " CSDIAM 9",  " CSSUBTYPE 1",  " LENGTH 1e30",  " WINDOW 0,0,5,5", " STARTPT 1",
                                         " ENDPT 2",   " BYLENGTH -3", " THROUGH 1 1 2 3", " THROUGH 1 1 2 11 0",  " CMYK 1,2,3,4", " WIDTH 2",     " TYPE 40"};
  std::mt19937 random(7);
  for (int round = 0; round < 4; ++round) {
    // Every round starts again from the same seven items, and its 80 statements then pile up on
    // that design.
    TearDown();
    SetUp();
    ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
    ASSERT_EQ(run("FROM 10,0 TO 10,10"), "      ");
    ASSERT_EQ(run("CONSTRUCT 5 1"), "      ");
    ASSERT_EQ(run("CENTER 20,20 RADIUS 3"), "      ");
    ASSERT_EQ(run("TEXT 'T' POSITION 1,1"), "      ");
    ASSERT_EQ(run("ARROW FROM 0,0 TO 1,1"), "      ");
    ASSERT_EQ(run("DISTANCE (0,0) (5,0)"), "      ");
    for (int i = 0; i < 80; ++i) {
      std::string s = verbs[random() % verbs.size()] + " " + tails[random() % tails.size()];
      s += keys[random() % keys.size()];
      s += keys[random() % keys.size()];
      const int before = view_.curitem;
      const std::string code = run(s);
      ASSERT_EQ(code.size(), 6u) << s;
      EXPECT_NE(code, "NOTIMP") << s;
      // A blank first character means success, and codes starting with W are let through here as
      // well; any other code must leave the current item where it was.
      if (code[0] != ' ' && code[0] != 'W') {
        EXPECT_EQ(view_.curitem, before) << s << " " << code;
      }
    }
  }
}

}  // namespace

namespace {

// Placed bridges move with the end that moves, once: a start moved by 5
// shifts each bridge centre back by 5 and drops those that fall off.
TEST_F(Annotations, IntersectCarriesBridgesAlongOnce) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("FROM 5,-5 TO 5,5"), "      ");
  // The braces zero the fields that are not set below.
  zbridgedata placed{};
  placed.kind = 3;
  placed.count = 2;
  placed.width = 1;
  placed.centres[0] = 3;
  placed.centres[1] = 8;
  setitembridges(&placed, item(200));
  ASSERT_EQ(run("INT 1 2"), "      ");
  ASSERT_NEAR(geom(200)->length, 5, 1e-4);
  zbridgedata after{};
  ASSERT_EQ(igetbridgedata_impl(item(200), &after), 1);
  ASSERT_EQ(after.count, 1);
  EXPECT_NEAR(after.centres[0], 3, 1e-4);
}

}  // namespace
