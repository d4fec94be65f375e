// Construction lines and circles by command: the records each statement
// adds, the codes of the statements that cannot build one, and the angle,
// divide and trim commands over them.
#include <cmath>

#include "cmdfixture.h"
#include "core/lang/varstore.h"
#include "core/model/itemnumbers.h"

namespace {

using Constructions = CmdTest;

TEST_F(Constructions, KeywordAndValueForms) {
  // Kind 0 is a line, stored as a point and a unit direction; kind 1 is a circle, stored as its
  // centre and a vector as long as its radius. OFFSET 2 makes radius 5 into 7, and OFFSET2 2 makes
  // it 3. Points 10 apart need a radius of at least 5: with 5 the centre is midway at (5,0), with
  // 4 the statement is refused. Kind -1 marks the refused rows.
  struct Case {
    const char* text;
    const char* code;
    int kind;
    float px, py, vx, vy;
  } cases[] = {
      {"CONSTRUCT 50 1", "      ", 0, 50, 0, 0, 1},
      {"CONSTRUCT 50 2", "      ", 0, 0, 50, 1, 0},
      {"CONSTRUCT X 7", "      ", 0, 7, 0, 0, 1},
      {"CONSTRUCT FROM 0,0 AT 45", "      ", 0, 0, 0, 0.70710678f, 0.70710678f},
      {"CONSTRUCT FROM 1,1 TO 1,5", "      ", 0, 1, 1, 0, 1},
      {"CONSTRUCT CENTER 10,10 RADIUS 5", "      ", 1, 10, 10, 0, -5},
      {"CONSTRUCT CENTER 0,0 RADIUS 5 OFFSET 2", "      ", 1, 0, 0, 0, -7},
      {"CONSTRUCT CENTER 0,0 RADIUS 5 OFFSET2 2", "      ", 1, 0, 0, 0, -3},
      {"CONSTRUCT CENTER 0,0 DIAMETER 4", "      ", 1, 0, 0, 0, -2},
      {"CONSTRUCT FROM 0,0 TO 10,0 RADIUS 5", "      ", 1, 5, 0, -5, 0},
      {"CONSTRUCT 3 1 OFFSET 2", "      ", 0, 5, 0, 0, 1},
      {"CONSTRUCT FROM 0,0 TO 0,10 OFFSET2 2", "      ", 0, 2, 0, 0, 1},
      {"CONSTRUCT FROM 0,0 TO 10,0 OFFSET2 2", "      ", 0, 0, -2, 1, 0},
      {"CONSTRUCT FROM 0,0 TO 10,0 OFFSET -2", "      ", 0, 0, -2, 1, 0},
      {"CONSTRUCT FROM 0,0 TO 10,0 RADIUS 4", "UILCON", -1, 0, 0, 0, 0},
      {"CONSTRUCT FROM 0,0 TO 10,0 BY 1,1", "UILDEF", -1, 0, 0, 0, 0},
      {"CONSTRUCT CENTER 0,0 TO 1,1", "UILDEF", -1, 0, 0, 0, 0},
      {"CONSTRUCT FROM 3,3", "UILUND", -1, 0, 0, 0, 0},
      {"CONSTRUCT FROM 3,3 TO 3,3", "UILSHT", -1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The number the next item will get. A row that builds something is looked up under it, and a
    // refused row must leave it unmoved, so numbering has no gaps.
    const int before = view_.curitem;
    ASSERT_EQ(run(c.text), c.code);
    if (c.kind < 0) {
      EXPECT_EQ(view_.curitem, before);
      continue;
    }
    const zconitem* k = con(before);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->kind, c.kind);
    EXPECT_EQ(k->typecode, 34);
    EXPECT_NEAR(k->point.x, c.px, 1e-4);
    EXPECT_NEAR(k->point.y, c.py, 1e-4);
    EXPECT_NEAR(k->vector.x, c.vx, 1e-4);
    EXPECT_NEAR(k->vector.y, c.vy, 1e-4);
  }
}

// CDEFAULT sets the type for later constructions; a TYPE in the statement itself wins over it.
TEST_F(Constructions, TypeFromDefaultsAndKeyword) {
  ASSERT_EQ(run("CDEFAULT TYPE 40"), "      ");
  ASSERT_EQ(run("CONSTRUCT 1 1"), "      ");
  ASSERT_EQ(run("CONSTRUCT 2 1 TYPE 7"), "      ");
  EXPECT_EQ(con(100)->typecode, 40);
  EXPECT_EQ(con(200)->typecode, 7);
}

TEST_F(Constructions, AngleDivisionAndStrips) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 0,10"), "      ");
  // Dividing by n adds n-1 lines: the right angle in three gives lines at 30 and 60 degrees, both
  // through the corner at the origin.
  ASSERT_EQ(run("CONANGLE 1 2 TIMES 3"), "      ");
  const zconitem* a = con(300);
  const zconitem* b = con(400);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(std::atan2(a->vector.y, a->vector.x), 3.14159265 / 6, 1e-4);
  EXPECT_NEAR(std::atan2(b->vector.y, b->vector.x), 3.14159265 / 3, 1e-4);
  EXPECT_NEAR(a->point.x, 0, 1e-4);
  EXPECT_NEAR(a->point.y, 0, 1e-4);
  // A count of 1 is an error here, whereas CONDIVIDE accepts it and adds nothing.
  EXPECT_EQ(run("CONANGLE 1 2 TIMES 1"), "UIDINV");

  ASSERT_EQ(run("FROM 0,10 TO 10,10"), "      ");
  const int strip = view_.curitem;
  // Items 3 and 4 are the constructions from above, so the new line is item 5. It runs parallel to
  // item 1, so there is no angle to divide; the strip between y = 0 and y = 10 is halved at y = 5
  // instead.
  ASSERT_EQ(run("CONANGLE 1 5 TIMES 2"), "      ");
  const zconitem* s = con(strip);
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(s->point.y, 5, 1e-4);
  EXPECT_NEAR(s->vector.x, 1, 1e-4);
  EXPECT_NEAR(s->vector.y, 0, 1e-4);
}

TEST_F(Constructions, DivideSegmentsAndItems) {
  // Four parts need three constructions, at x = 2.5, 5 and 7.5, each at right angles to the
  // segment.
  ASSERT_EQ(run("CONDIVIDE (0,0) (10,0) TIMES 4"), "      ");
  for (int i = 0; i < 3; ++i) {
    const zconitem* k = con(100 + 100 * i);
    ASSERT_NE(k, nullptr);
    EXPECT_NEAR(k->point.x, 2.5f * (i + 1), 1e-4);
    EXPECT_NEAR(k->vector.x, 0, 1e-4);
    EXPECT_NEAR(k->vector.y, 1, 1e-4);
  }
  const int next = view_.curitem;
  EXPECT_EQ(run("CONDIVIDE (0,0) (10,0) TIMES 1"), "      ");
  // An unmoved number shows that dividing into one part added nothing, though the code was blank.
  EXPECT_EQ(view_.curitem, next);

  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  // The current number has already moved on by 100, so the line just drawn is one step back.
  // Commands take the number without its last two digits, hence the division by 100 below.
  const int line = view_.curitem - 100;
  ASSERT_EQ(run("CONDIVIDE " + std::to_string(line / 100) + " TIMES 2"), "      ");
  const zconitem* k = con(line + 100);
  ASSERT_NE(k, nullptr);
  EXPECT_NEAR(k->point.x, 5, 1e-4);
  // Dividing an item gives the direction (0,-1), while the same segment given as two points gave
  // (0,1) above.
  EXPECT_NEAR(k->vector.y, -1, 1e-4);
}

TEST_F(Constructions, GroupedUnderItemref) {
  ASSERT_EQ(run("CONDIVIDE (0,0) (10,0) TIMES 4 ITEMREF 5"), "      ");
  zitemtree* group = node(500);
  ASSERT_NE(group, nullptr);
  ASSERT_NE(group->header, nullptr);
  // The name is a blank-padded field, so its first five characters are compared.
  EXPECT_EQ(std::string(group->header->name, 5), "COND5");
  ASSERT_EQ(run("CONDIVIDE (0,0) (10,0) TIMES 100 ITEMREF 6"), "      ");
  // Bounds wide enough to take in the whole section, with the count starting at zero. TIMES 100
  // must leave 99 constructions in the group, none lost however many there are.
  zitemrange range{1, 30000, 0};
  countnumsinrange(node(600), &range);
  EXPECT_EQ(range.count, 99);
}

TEST_F(Constructions, TrimconMakesARuleOfTheConstruction) {
  ASSERT_EQ(run("CONSTRUCT 0 2"), "      ");
  ASSERT_EQ(run("TRIMCON 1 POSITION 20,0"), "      ");
  // The rule takes over the construction's number. geom gives null for a construction, so a result
  // here already shows that the item changed its type.
  const zgeomline* g = geom(100);
  ASSERT_NE(g, nullptr);
  EXPECT_NEAR(g->endx, 20, 1e-3);
  EXPECT_NEAR(g->endy, 0, 1e-3);
  // The rule's type comes from the drawing defaults, not from the construction it replaces.
  EXPECT_EQ(asline(item(100))->typecode, doc_.drawdefaults.linetype);
  EXPECT_NEAR(view_.lastpoint.x, 20, 1e-3);
  EXPECT_EQ(run("TRIMCON 1"), "UIDMIS");
  EXPECT_EQ(run("TRIMCON 9 POSITION 1,1"), "UILNEX");
}

TEST_F(Constructions, ExtendKeepsTemporaryConstructionsOnTheView) {
  EXPECT_EQ(run("EXTEND"), "      ");
  ASSERT_EQ(run("EXTEND X 5"), "      ");
  // The construction goes on the view's own list and takes no number in the design, so item 100
  // must not exist. A bare EXTEND then empties the list, and it is also accepted when there is
  // nothing to empty.
  ASSERT_NE(view_.extlist1, nullptr);
  EXPECT_EQ(item(100), nullptr);
  ASSERT_EQ(run("EXTEND"), "      ");
  EXPECT_EQ(view_.extlist1, nullptr);
}

TEST_F(Constructions, ThroughElements) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("CONSTRUCT THROUGH 1 (0,0) (5,5)"), "      ");
  const zconitem* line = con(200);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->kind, 0);
  EXPECT_NEAR(line->vector.x, 0.70710678f, 1e-4);
  ASSERT_EQ(run("CONSTRUCT THROUGH 1 1 (5,3) RADIUS 2"), "      ");
  const zconitem* circle = con(300);
  ASSERT_NE(circle, nullptr);
  EXPECT_NE(circle->kind, 0);
  EXPECT_NEAR(std::hypot(circle->vector.x, circle->vector.y), 2, 1e-3);
  EXPECT_NEAR(std::fabs(circle->point.y), 2, 1e-3);
  EXPECT_EQ(run("CONSTRUCT THROUGH 1 1 (5,3) 2 RADIUS 2"), "UICCOD");
}

// THRough is typed as the solution number and the elements alone; the
// compiler appends the code that tells references from points, and every
// verb reading the list must find it there, whatever the mix of elements.
TEST_F(Constructions, ThroughFormsOfEveryVerb) {
  // The NEAR rows need a displayed design: they are refused without it, as the last test shows.
  doc_.displayed = 1;
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 0,10"), "      ");
  enum Made { kNothing, kConstruction, kArc };
  // x, y: a circle's or arc's centre, a line's point; size: the radius, or
  // a line's direction in degrees; stored: what the statement leaves in T$.
  struct Case {
    const char* text;
    const char* code;
    Made made;
    float x, y, size;
    const char* stored = nullptr;
  } cases[] = {
      {"CONSTRUCT THROUGH 1 1 2 RADIUS 3", "      ", kConstruction, -3, 3, 3},
      {"CONSTRUCT THROUGH 1 (5,4) 1 RADIUS 3", "      ", kConstruction, 7.8284271f, 3, 3},
      {"CONSTRUCT THROUGH 2 1 (5,4) RADIUS 3", "      ", kConstruction, 2.1715729f, 3, 3},
      {"CONSTRUCT THROUGH 1 (0,0) (5,5)", "      ", kConstruction, 0, 0, 45},
      {"EXTGEOM THROUGH 1 1 2 RADIUS 3", "      ", kArc, -3, 3, 3},
      {"EXTGEOM THROUGH 1 (1) (2) RADIUS 3", "      ", kArc, -3, 3, 3},
      {"EXTGEOM THROUGH 1 (5,4) 1 RADIUS 3", "      ", kArc, 7.8284271f, 3, 3},
      {"EXTGEOM THROUGH 2 1 (5,4) RADIUS 3", "      ", kArc, 2.1715729f, 3, 3},
      // A typed code is one more element: three are refused.
      {"CONSTRUCT THROUGH 1 (5,4) 1 21 RADIUS 3", "UICCOD", kNothing, 0, 0, 0},
      {"CONSTRUCT THROUGH 1 1 (5,4) 2 RADIUS 3", "UICCOD", kNothing, 0, 0, 0},
      // Four words after EXTGEOM's THRough are three references.
      {"EXTGEOM THROUGH 1 (5,4) 1 21 RADIUS 3", "UISNAM", kNothing, 0, 0, 0},
      {"CONSTRUCT THROUGH 1 (5,4) 99 RADIUS 3", "UILNEX", kNothing, 0, 0, 0},
      {"EXTGEOM THROUGH 1 1 2", "UILCON", kNothing, 0, 0, 0},
      {"CONSTRUCT THROUGH 1 1", "UIDMIS", kNothing, 0, 0, 0},
      // EXTEND's THRough value is a point: the rest is left over.
      {"EXTEND THROUGH 1 (5,4) 1 RADIUS 3", "UIDSUR", kNothing, 0, 0, 0},
      // NEAr leaves the THRough text that builds the same, in a variable
      // that did not exist before; the THRough row after it types that text.
      {"CONSTRUCT NEAR 5,0.1 0.1,5 RADIUS 2 VARIABLE T$", "      ", kConstruction, 2, 2, 2, "2 (1) (2)"},
      {"CONSTRUCT THROUGH 2 (1) (2) RADIUS 2", "      ", kConstruction, 2, 2, 2},
      {"CONSTRUCT NEAR 0.1,5 5,0.1 RADIUS 2 VARIABLE T$", "      ", kConstruction, 2, 2, 2, "3 (2) (1)"},
      {"CONSTRUCT THROUGH 3 (2) (1) RADIUS 2", "      ", kConstruction, 2, 2, 2},
      // A number variable is refused, and the text stays as it was.
      {"CONSTRUCT NEAR 5,0.1 0.1,5 RADIUS 2 VARIABLE N", "UIVTYP", kNothing, 0, 0, 0, "3 (2) (1)"},
  };
  // The order of the rows matters: they share one design, and the first row that names T$ creates
  // it for those that follow.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int before = view_.curitem;
    ASSERT_EQ(run(c.text), c.code);
    // Checked before the outcome is sorted out, because the last row is refused and must still
    // find the earlier text in T$.
    if (c.stored != nullptr) {
      char text[256] = "";
      ASSERT_EQ(gettextvarbyname(&doc_, "T$", text, sizeof text), 1);
      EXPECT_STREQ(text, c.stored);
    }
    if (c.made == kNothing) {
      EXPECT_EQ(view_.curitem, before);
      EXPECT_EQ(item(before), nullptr);
      continue;
    }
    // EXTGEOM leaves an arc among the ordinary line items, so it is read through geom; con would
    // give null for it.
    if (c.made == kArc) {
      const zgeomline* g = geom(before);
      ASSERT_NE(g, nullptr);
      EXPECT_NEAR(g->radius, c.size, 1e-3);
      EXPECT_NEAR(g->centrex, c.x, 1e-3);
      EXPECT_NEAR(g->centrey, c.y, 1e-3);
      continue;
    }
    const zconitem* k = con(before);
    ASSERT_NE(k, nullptr);
    EXPECT_NEAR(k->point.x, c.x, 1e-3);
    EXPECT_NEAR(k->point.y, c.y, 1e-3);
    // A line is compared by its angle in degrees, 57.29578 being 180/π; a circle by the length of
    // its vector, since the direction of that vector does not matter.
    if (k->kind == 0) {
      EXPECT_NEAR(std::atan2(k->vector.y, k->vector.x) * 57.29578f, c.size, 1e-3);
    } else {
      EXPECT_NEAR(std::hypot(k->vector.x, k->vector.y), c.size, 1e-3);
    }
  }
}

TEST_F(Constructions, ChangeOfAConstruction) {
  ASSERT_EQ(run("CONSTRUCT CENTER 0,0 RADIUS 5"), "      ");
  ASSERT_EQ(run("CONSTRUCT 3 1"), "      ");
  ASSERT_EQ(run("CHANGE 1 RADIUS 3 TYPE 40 CENTER 1,1"), "      ");
  const zconitem* c = con(100);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->typecode, 40);
  EXPECT_NEAR(c->point.x, 1, 1e-4);
  EXPECT_NEAR(std::hypot(c->vector.x, c->vector.y), 3, 1e-4);
  // The returned code is not compared; the direction of item 2, still (0,1), is the proof that it
  // was left alone.
  run("CHANGE 2 RADIUS 3");  // a line has no radius: passed over
  EXPECT_NEAR(con(200)->vector.y, 1, 1e-4);
}

}  // namespace

namespace {

TEST_F(Constructions, NearFormPicksTheItemsUnderItsPoints) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 0,10"), "      ");
  const int next = view_.curitem;
  doc_.displayed = 0;
  EXPECT_EQ(run("CONSTRUCT NEAR 5,0.1 0.1,5 RADIUS 2"), "UIPNOC");
  doc_.displayed = 1;
  // Nothing under a point: a warning, and nothing is added.
  run("CONSTRUCT NEAR 50,50 0.1,5 RADIUS 2");
  // The code of the warning is not checked, so the free number is what shows that nothing was
  // added.
  EXPECT_EQ(con(next), nullptr);
  // Each point lies 0.1 from one of the lines and picks it. The circle of radius 2 touching both,
  // on the side where the points lie, has its centre at (2,2).
  ASSERT_EQ(run("CONSTRUCT NEAR 5,0.1 0.1,5 RADIUS 2"), "      ");
  const zconitem* k = con(next);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->kind, 1);
  EXPECT_NEAR(k->point.x, 2, 1e-4);
  EXPECT_NEAR(k->point.y, 2, 1e-4);
}

}  // namespace
