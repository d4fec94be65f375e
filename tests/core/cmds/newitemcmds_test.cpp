// Holes, Bezier items, masks, file windows and touching circles by command:
// the items each statement makes and the codes of those that cannot.
#include <cmath>
#include <vector>

#include "cmdfixture.h"
#include "core/geom/primitives.h"

namespace {

using NewItems = CmdTest;

// Runs the statements that make holes, Bezier items, masks, file windows and touching circles,
// then reads the new items from the section tree and compares their fields. Six blanks mean
// success; a refused statement gives its six-letter code and must leave nothing behind. Several
// tests note the view's current item first, because a new item or group takes that number. The
// helper here looks up the stored numbers 100 to 2000 in steps of 100 and keeps the lines it finds
// in that order, passing over gaps, sections and other item types.
std::vector<const zlineitem*> linesof(zitemtree* section) {
  std::vector<const zlineitem*> out;
  for (int n = 100; n <= 2000; n += 100) {
    zitemtree* found = nullptr;
    finditembynum(section, n, &found);
    if (found != nullptr && found->kind == TREE_LEAF && found->item->type == ITEM_LINE)
      out.push_back(asline(found->item));
  }
  return out;
}

TEST_F(NewItems, HoleShapes) {
  // The last column is the number of lines in the hole's group, 0 for a refused statement. A round
  // hole is 1 circle and a 10 by 30 hole 4 pieces. A CSDIAM larger than the hole adds a second
  // outline, 1 + 1 or 4 + 4, while 8 on a hole of 10 adds none. LENGTH 4 adds two lines to a round
  // hole, and 0.008 is too short to add any.
  struct Case {
    const char* text;
    const char* code;
    int items;
  } cases[] = {
      {"ADDHOLE POSITION 0,0 DIAMETER 10", "      ", 1},
      {"ADDHOLE POSITION 0,0 DIAMETER 10 DIAMETERY 10.005", "      ", 1},
      {"ADDHOLE POSITION 0,0 DIAMETER 10 DIAMETERY 30", "      ", 4},
      {"ADDHOLE POSITION 0,0 DIAMETER 30 DIAMETERY 10", "      ", 4},
      {"ADDHOLE POSITION 0,0 DIAMETER 10 LENGTH 4 CMTYPE 7", "      ", 3},
      {"ADDHOLE POSITION 0,0 DIAMETER 10 DIAMETERY 30 LENGTH 4", "      ", 8},
      {"ADDHOLE POSITION 0,0 DIAMETER 10 LENGTH 0.008", "      ", 1},
      {"ADDHOLE POSITION 0,0 DIAMETER 10 CSDIAM 12 CSSUBTYPE 2", "      ", 2},
      {"ADDHOLE POSITION 0,0 DIAMETER 10 CSDIAM 8 CSSUBTYPE 2", "      ", 1},
      {"ADDHOLE POSITION 0,0 DIAMETER 10 DIAMETERY 30 CSDIAM 12 CSSUBTYPE 2", "      ", 8},
      {"ADDHOLE POSITION 0,0 DIAMETER 10 CSSUBTYPE 2", "UIKNAM", 0},
      {"ADDHOLE POSITION 0,0 DIAMETER 10 CSDIAM 12", "UIDMIS", 0},
      {"ADDHOLE POSITION 0,0 DIAMETER 0.008", "VSMALL", 0},
      {"ADDHOLE POSITION 0,0 DIAMETER 10 DIAMETERY 0.001", "VSMALL", 0},
      {"ADDHOLE DIAMETER 10", "UIDMIS", 0},
      {"ADDHOLE POSITION 2000000,0 DIAMETER 10", "UILSIZ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The group is stored under the number that is current before the statement, so it has to be
    // read first.
    const int before = view_.curitem;
    ASSERT_EQ(run(c.text), c.code);
    zitemtree* group = node(before);
    if (c.items == 0) {
      EXPECT_EQ(group, nullptr);
      continue;
    }
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->header, nullptr);
    EXPECT_EQ(std::string(group->header->name, 2), "RH");
    EXPECT_EQ(group->header->classcode, 1000);
    EXPECT_EQ(static_cast<int>(linesof(group).size()), c.items);
  }
}

TEST_F(NewItems, HoleGeometry) {
  ASSERT_EQ(run("ADDHOLE POSITION 0,0 DIAMETER 10 CSDIAM 12 CSSUBTYPE 2 LENGTH 4"), "      ");
  // The order is fixed: the hole's circle, the larger CSDIAM circle, then the two lines of LENGTH
  // 4.
  auto items = linesof(node(100));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_FLOAT_EQ(items[0]->geom.radius, 5);
  EXPECT_FLOAT_EQ(items[0]->geom.startx, -5);
  // The sign is left open, so the circle may run either way round.
  EXPECT_NEAR(std::fabs(items[0]->geom.sweep), 6.2831853, 1e-5);
  EXPECT_FLOAT_EQ(items[1]->geom.radius, 6);
  EXPECT_EQ(items[1]->bridgeset, 2);
  EXPECT_EQ(items[2]->typecode, 0);
  EXPECT_EQ(items[2]->bridge, nullptr);
  EXPECT_FLOAT_EQ(items[2]->geom.length, 4);

  ASSERT_EQ(run("ADDHOLE POSITION 0,0 DIAMETER 10 DIAMETERY 30"), "      ");
  items = linesof(node(200));
  ASSERT_EQ(items.size(), 4u);
  // The round ends keep the smaller radius, 5, and their centres lie (30 - 10) / 2 = 10 above and
  // below the position. The straight sides join them at x 5 and x -5.
  EXPECT_FLOAT_EQ(items[0]->geom.centrey, 10);
  EXPECT_FLOAT_EQ(items[0]->geom.radius, 5);
  EXPECT_FLOAT_EQ(items[1]->geom.startx, 5);
  EXPECT_FLOAT_EQ(items[1]->geom.endx, 5);
  EXPECT_FLOAT_EQ(items[2]->geom.centrey, -10);
  EXPECT_FLOAT_EQ(items[3]->geom.startx, -5);
  // The outline runs round without gaps.
  for (size_t i = 0; i < items.size(); ++i) {
    const zgeomline& a = items[i]->geom;
    // The remainder pairs the last piece with the first, so the closing joint is checked too.
    const zgeomline& b = items[(i + 1) % items.size()]->geom;
    EXPECT_NEAR(a.endx, b.startx, 1e-4);
    EXPECT_NEAR(a.endy, b.starty, 1e-4);
  }
}

TEST_F(NewItems, BezierEndsControlsAndCurrentState) {
  ASSERT_EQ(run("FROM 0,0 TO 3,4"), "      ");
  // Without FROM the curve starts at the current point (3,4). Without controls each control point
  // falls on its own end, which gives x 3, 3, 10, 10.
  ASSERT_EQ(run("BEZIER TO 10,0"), "      ");
  zitem* i = item(200);
  ASSERT_NE(i, nullptr);
  ASSERT_EQ(i->type, ITEM_BEZIER);
  const zbezieritem* b = asbezier(i);
  EXPECT_FLOAT_EQ(b->p[0].x, 3);
  EXPECT_FLOAT_EQ(b->p[1].x, 3);
  EXPECT_FLOAT_EQ(b->p[2].x, 10);
  EXPECT_FLOAT_EQ(b->p[3].x, 10);
  EXPECT_FLOAT_EQ(view_.lastangle, 1.5707964f);
  // The length is that of the leg from the second control point to the end, which is zero when the
  // two coincide; the angle is still set to a quarter turn.
  EXPECT_FLOAT_EQ(view_.curlength, 0);
  ASSERT_EQ(run("BEZIER FROM 0,0 TO 10,0 CONTROL1 0,5 CONTROL2 10,-5 TYPE 3 SUBTYPE 4"), "      ");
  b = asbezier(item(300));
  EXPECT_FLOAT_EQ(b->p[2].y, -5);
  EXPECT_EQ(b->typecode, 3);
  EXPECT_EQ(b->flag, 4);
  // The last leg runs from (10,-5) to (10,0): straight up, 5 long.
  EXPECT_NEAR(view_.lastangle, 3.1415927f / 2, 1e-5);
  EXPECT_FLOAT_EQ(view_.curlength, 5);
  const int before = view_.curitem;
  EXPECT_EQ(run("BEZIER FROM 0,0"), "UIDMIS");
  // Number 1 is taken by the first line. Neither refused statement may move the current item on.
  EXPECT_EQ(run("BEZIER TO 1,1 ITEM 1"), "UILEXT");
  EXPECT_EQ(view_.curitem, before);
  EXPECT_EQ(run("BEZIER TO 1,1 CONTROL1 2000000,0"), "UILSIZ");
}

// Two points are opposite corners in either order: (10,20) and (0,0) give the centre (5,10), width
// 20 along y and length 10 along x. AT 90 swaps width and length. A single point is the centre,
// with 5.08 for a size not given.
TEST_F(NewItems, MaskPositionAndNumbering) {
  struct Case {
    const char* text;
    const char* code;
    float x, y, w, l;
  } cases[] = {
      {"MASK 10,20 0,0", "      ", 5, 10, 20, 10},
      {"MASK 0,20 10,0", "      ", 5, 10, 20, 10},
      {"MASK 3,4", "      ", 3, 4, 5.08f, 5.08f},
      {"MASK POSITION 1,2 WIDTH 3 LENGTH 4", "      ", 1, 2, 3, 4},
      {"MASK 0,0 10,20 AT 90", "      ", 5, 10, 10, 20},
      {"MASK", "UIPMIS", 0, 0, 0, 0},
      {"MASK 1,1 WIDTH 0.001", "VSMALL", 0, 0, 0, 0},
      {"MASK 1,1 LENGTH 0.001", "UIRERR", 0, 0, 0, 0},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string code = run(c.text);
    // Masks are numbered 1, 2, 3 and not in hundreds. A refused case uses up no number, so the
    // next one looks at the same place.
    zitem* i = item(made + 1);
    if (c.code[0] != ' ') {
      EXPECT_EQ(code, c.code);
      EXPECT_EQ(i, nullptr);
      continue;
    }
    ASSERT_EQ(code, c.code);
    ++made;
    ASSERT_NE(i, nullptr);
    ASSERT_EQ(i->type, ITEM_MASK);
    const zmaskitem* m = asmask(i);
    EXPECT_NEAR(m->pos.x, c.x, 1e-4);
    EXPECT_NEAR(m->pos.y, c.y, 1e-4);
    EXPECT_NEAR(m->width, c.w, 1e-4);
    EXPECT_NEAR(m->length, c.l, 1e-4);
  }
  // Masks take the lowest free internal numbers and leave the current item.
  EXPECT_EQ(view_.curitem, 100);
}

// The first free number taken from the view's next number turns numbering
// off (the warning WILNUM); the mask is made and one undo takes it back.
TEST_F(NewItems, AMaskOnTheNextNumberTurnsNumberingOff) {
  // Lines at 1, 2 and 4 leave 3 as the lowest free number, and the current item is set to 3 below
  // so that the mask takes just that one.
  for (int n : {1, 2, 4}) {
    zlineitem* l = newlinexy(0, static_cast<float>(n), 10, static_cast<float>(n));
    l->itemnum = static_cast<uint16_t>(n);
    l->typecode = 1;
    additemnode(&doc_, l, doc_.rootsection, nullptr);
  }
  view_.numberingon = 1;
  view_.curitem = 3;
  // The warning is shown, not handed back as a failure.
  ASSERT_EQ(run("MASK 5,5"), "      ");
  ASSERT_NE(item(3), nullptr);
  EXPECT_EQ(item(3)->type, ITEM_MASK);
  EXPECT_EQ(view_.curitem, 0);
  EXPECT_EQ(view_.numberingon, 0);
  ASSERT_EQ(run("UNDO"), "      ");
  EXPECT_EQ(item(3), nullptr);
  EXPECT_NE(item(4), nullptr);
}

TEST_F(NewItems, FileWindowRecord) {
  const int before = view_.curitem;
  EXPECT_EQ(run("FILEWIN FILENUM 3"), "UIDMIS");
  ASSERT_EQ(run("FILEWIN WINDOW 0,0,20,10 TYPE 21 FILENUM 3 LAYERS 2 5 SCALE 0.5 OFFSET 2"), "      ");
  zitem* i = item(before);
  ASSERT_NE(i, nullptr);
  ASSERT_EQ(i->type, ITEM_FILEWIN);
  const zfilewinitem* w = asfilewin(i);
  EXPECT_EQ(w->typecode, 21);
  EXPECT_EQ(w->filetype, 2);
  EXPECT_EQ(w->filenum, 3);
  EXPECT_EQ(w->ivals[0], 2);
  EXPECT_EQ(w->ivals[1], 5);
  EXPECT_FLOAT_EQ(w->scale, 0.5f);
  EXPECT_FLOAT_EQ(w->margin, 2);
  EXPECT_FLOAT_EQ(w->corner2.x, 20);
  EXPECT_FLOAT_EQ(w->corner2.y, 10);
  // A second layer number beyond the field is refused like the first.
  const int next = view_.curitem;
  // 3000000000 is more than a signed 32-bit number can hold (2147483647).
  EXPECT_EQ(run("FILEWIN WINDOW 0,0,20,10 LAYERS 2 3000000000"), "UIDVAL");
  EXPECT_EQ(item(next), nullptr);
}

TEST_F(NewItems, TouchingCircle) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_EQ(run("FROM 0,0 TO 0,10"), "      ");
  ASSERT_EQ(run("FROM 10,0 TO 10,10"), "      ");
  ASSERT_EQ(run("TEXT 'A' POSITION 5,5"), "      ");
  const int before = view_.curitem;
  int found = 0;
  for (int n = 0; n < 8; ++n) {
    // The leading number picks one of several solutions. Those that give no circle are passed
    // over, so the test does not depend on which number yields which circle.
    if (run("CONTOUCH " + std::to_string(n) + " 1 2 3") != "      ") continue;
    // The statement has moved the current item on by 100, so the new circle is one step back.
    const zconitem* c = con(view_.curitem - 100);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, 1);
    // Lines x 0, x 10 and y 0 are touched by circles of radius 5 around (5,5) and (5,-5); the one
    // inside the three sides is wanted.
    if (std::fabs(c->point.x - 5) < 1e-3 && std::fabs(c->point.y - 5) < 1e-3) {
      EXPECT_NEAR(c->vector.y, -5, 1e-3);
      ++found;
    }
  }
  EXPECT_GT(found, 0);
  // Item 4 is the text, which a circle cannot touch.
  EXPECT_EQ(run("CONTOUCH 0 1 2 4"), "UILDAT");
  (void)before;
}

}  // namespace
