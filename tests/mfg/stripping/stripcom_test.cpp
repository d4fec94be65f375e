// Stripping component commands on a small male board: the reference line's
// angle, type names, deleting with repeats, moving and copying, and the
// refusal of section paths too long to keep.
#include <cmath>

#include "mfg/stripping/stripcom.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

// Adds to StripTest what these tests share: a component with both a footprint and a reference
// line, and the text that names a component to the commands, which is its parent's path and its
// number in hundredths.
class StripComTest : public StripTest {
 protected:
  // A pin: footprint square (190) and a reference line (203), at x.
  zitemtree* pin(zitemtree* parent, const char* name, int number, float x, int16_t cls = 701) {
    // The line takes its number after box has added the footprint, so the two cannot collide, and
    // updateancestors comes last because the tests read extents straight away. At x = 10 the pin
    // spans 10 to 14 by 0 to 4, with its centre at (12, 2) and the middle of its reference line at
    // (12, 0).
    zitemtree* s = addsection(parent, name, number, cls);
    box(s, x, 0, x + 4, 4, 190);
    additemnode(&doc, line(lastitemnum(s) + 1, x, 0, x + 4, 0, 203), s, nullptr);
    updateancestors(s);
    return s;
  }
  // Number 1 gives "(:MSTRIP,0.01)". The buffer holds 63 characters and snprintf cuts the rest, so
  // a test with a long path has to build its reference itself.
  static std::string ref(int number, const char* path = ":MSTRIP") {
    char text[64];
    std::snprintf(text, sizeof text, "(%s,%4.2f)", path, number * 0.01);
    return text;
  }
};

TEST_F(StripComTest, AngleIsMeasuredFromTheNearerEnd) {
  zitemtree* m = make(":MSTRIP");
  zitemtree* s = addsection(m, "PIN1", 1, 701);
  additemnode(&doc, line(1, 10, 0, 0, 0, 203), s, nullptr);  // drawn right to left
  updateancestors(s);
  zcoord_tag nearleft{0.5f, 0.2f}, nearright{9.5f, 0};
  // The line runs from x = 10 to x = 0. A point near 0 makes that end the start, so the angle
  // looks right and is 0; a point near 10, or no point, keeps the drawn direction, a half turn.
  EXPECT_NEAR(StripComAngle(&doc, ref(1).c_str(), &nearleft), 0.0, 1e-3);
  // The absolute value is taken because a half turn may come out as 180 or -180.
  EXPECT_NEAR(std::fabs(StripComAngle(&doc, ref(1).c_str(), &nearright)), 180.0, 1e-3);
  EXPECT_NEAR(std::fabs(StripComAngle(&doc, ref(1).c_str(), nullptr)), 180.0, 1e-3);
  // An unused number and an unknown path both yield 0.0, which is also the answer for a level
  // line, so the value alone does not tell a caller that nothing was found.
  EXPECT_EQ(StripComAngle(&doc, ref(9).c_str(), nullptr), 0.0);
  EXPECT_EQ(StripComAngle(&doc, "(:NOSUCH,1.00)", nullptr), 0.0);
  EXPECT_TRUE(msgok());
}

TEST_F(StripComTest, CentreAndTypeNames) {
  zitemtree* m = make(":MSTRIP");
  pin(m, "PIN1", 1, 0, 700);
  pin(m, "PIN2", 2, 10, 705);
  pin(m, "PIN3", 3, 20, 705);
  text("STCOM.C5.W$", "STRIPPER");
  zcoord_tag c{};
  ASSERT_EQ(StripComCenter(&doc, ref(2).c_str(), &c), 1);
  EXPECT_NEAR(c.x, 12, 1e-4);
  EXPECT_NEAR(c.y, 2, 1e-4);
  // The centre still holds 12 from the call above, so the zero checked next shows that a failed
  // lookup clears the output.
  EXPECT_EQ(StripComCenter(&doc, ref(8).c_str(), &c), 0);
  EXPECT_EQ(c.x, 0);
  char names[10][260] = {};
  int kind = -1;
  float width = -1;
  char root[16];
  // The path ":" with the number of MSTRIP names the whole board section rather than one pin, so
  // the types come from the pins inside it.
  std::snprintf(root, sizeof root, "(:,%4.2f)", m->firstnum * 0.01);
  // Three pins give two names because class 705 occurs twice and is listed once. Class 705 takes
  // its name from the C5 text set above, and class 700 comes out as GENERIC.
  ASSERT_EQ(StripComProperties(&doc, root, names, &kind, &width), 2);
  EXPECT_STREQ(names[0], "GENERIC");
  EXPECT_STREQ(names[1], "STRIPPER");
  EXPECT_EQ(kind, 1);
}

TEST_F(StripComTest, CopyInModeThreeTakesTheNextNumber) {
  zitemtree* m = make(":MSTRIP");
  pin(m, "PIN3", 3, 0);
  pin(m, "PIN7", 7, 30);
  char text[kComponentRefSize] = "junk";
  zcoord_tag by{0, 10};
  // The copy gets one more than the highest number in use, 7 + 1 = 8, and not the free 4 after the
  // original. The text starts as junk so that the new reference must really have been written.
  ASSERT_EQ(StripComMove(&doc, &view, ref(3).c_str(), 0, 3, &by, 0.0, 0, text), 1);
  EXPECT_STREQ(text, "(:MSTRIP,0.08)");
  zitemtree* copy = sec(":MSTRIP:PIN8");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->firstnum, 8);
  EXPECT_EQ(copy->header->classcode, 701);
  EXPECT_NEAR(copy->extent.ymin, 10, 1e-4);
  EXPECT_NEAR(sec(":MSTRIP:PIN3")->extent.ymin, 0, 1e-4) << "the original stays";
  // Mode 2 moves by a distance along the direction.
  zcoord_tag along{1, 0};
  // The direction (1, 0) times the distance 5 takes the pin from 0..4 to 5..9 in x. The turn below
  // starts from this place.
  ASSERT_EQ(StripComMove(&doc, &view, ref(3).c_str(), 0, 2, &along, 0.0, 5, nullptr), 1);
  EXPECT_NEAR(sec(":MSTRIP:PIN3")->extent.xmin, 5, 1e-4);
  // Mode 1 turns about the point.
  zcoord_tag about{5, 0};
  // Turning by 90 degrees about (5, 0) sends the corner (9, 4) to (1, 4) and leaves (5, 0) where
  // it is, so the pin now spans 1 to 5 in x and 0 to 4 in y.
  ASSERT_EQ(StripComMove(&doc, &view, ref(3).c_str(), 0, 1, &about, 90.0, 0, nullptr), 1);
  EXPECT_NEAR(sec(":MSTRIP:PIN3")->extent.xmin, 1, 1e-3);
  EXPECT_NEAR(sec(":MSTRIP:PIN3")->extent.ymax, 4, 1e-3);
  EXPECT_EQ(steps(), 3);
  EXPECT_EQ(StripComMove(&doc, &view, ref(5).c_str(), 0, 0, &by, 0.0, 0, nullptr), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(StripComTest, DeleteWithRepeatsCountsTheCopies) {
  oneup(0, 0);
  oneup(20, 0);
  oneup(40, 0);
  zitemtree* m = make(":MSTRIP");
  pin(m, "PIN1", 1, 0);
  pin(m, "PIN2", 2, 20);
  pin(m, "PIN3", 3, 40);
  pin(m, "PIN4", 4, 60, 702);  // another class: no repeat
  pin(m, "PIN5", 5, 5);        // the same pin elsewhere on the first one-up
  pin(m, "PIN6", 6, 70);       // on no one-up
  // Repeats are pins of the same class at the same offset on another one-up. PIN1, PIN2 and PIN3
  // each sit at offset 0 on the one-ups at 0, 20 and 40, while PIN5 sits at offset 5. The result
  // counts the named pin too, hence 3.
  ASSERT_EQ(StripComDelete(&doc, &view, ref(1).c_str(), 1), 3);
  EXPECT_EQ(names(m), (std::vector<std::string>{"PIN4", "PIN5", "PIN6"}));
  undosteps(&doc, false);
  clearmsg();
  EXPECT_EQ(names(m).size(), 6u);
  // With repeats off only PIN2 goes, although PIN1 and PIN3 are back and would match it.
  ASSERT_EQ(StripComDelete(&doc, &view, ref(2).c_str(), 0), 1);
  EXPECT_EQ(names(m).size(), 5u);
  EXPECT_EQ(StripComDelete(&doc, &view, "(:MSTRIP,0.09)", 1), 0);
  EXPECT_TRUE(msgok());
}

TEST_F(StripComTest, PathsLongerThanTheirTextAreRefused) {
  // Nested sections whose path passes 255 characters.
  std::string path = ":MSTRIP";
  // The path has 7 + 25 * 11 = 282 characters before the pin's own name is added.
  for (int i = 0; i < 25; ++i) path += ":LEVELNAME" + std::to_string(i % 10);
  zitemtree* deep = make(path);
  zitemtree* p = pin(deep, "PIN1", 1, 0);
  char text[kComponentPathSize];
  EXPECT_FALSE(componentpath(p, text));
  std::string r = "(" + path + ",0.01)";
  // Taken after the pin is in place, so the comparison below shows that the refused commands left
  // no partial change.
  const std::string before = state();
  zcoord_tag by{0, 10};
  char out[kComponentRefSize] = {};
  EXPECT_EQ(StripComMove(&doc, &view, r.c_str(), 0, 3, &by, 0.0, 0, out), 0);
  EXPECT_EQ(StripComMove(&doc, &view, r.c_str(), 1, 0, &by, 0.0, 0, out), 0);
  EXPECT_EQ(StripComDelete(&doc, &view, r.c_str(), 0), 0);
  EXPECT_EQ(state(), before);
  EXPECT_STREQ(out, "");
  // A path that fits is kept whole.
  zitemtree* q = pin(make(":MSTRIP"), "PIN2", 2, 0);
  ASSERT_TRUE(componentpath(q, text));
  EXPECT_STREQ(text, ":MSTRIP:PIN2");
}

}  // namespace

namespace {

TEST_F(StripComTest, ItemrefFindsTheComponentAndItsInsert) {
  zitemtree* m = make(":MSTRIP");
  zitemtree* outer = pin(m, "PIN1", 1, 0);
  zitemtree* inner = addsection(outer, "RULE2", 20, 702);
  additemnode(&doc, line(1, 1, 1, 3, 1, 203), inner, nullptr);
  updateancestors(inner);
  zitemtree* hole = addsection(make(":FSTRIP:STRIPIN"), "H1", 100, 950);
  box(hole, -5, -5, 10, 10);
  updateancestors(hole);
  char path[kComponentPathSize];
  char refout[kComponentRefSize];
  zcoord_tag origin{};
  // The origin is the middle of the reference line, (2, 0), and not the footprint's centre at (2,
  // 2).
  ASSERT_EQ(StripComOrigin(&doc, ref(1).c_str(), &origin), 1);
  EXPECT_NEAR(origin.x, 2, 1e-4);
  EXPECT_NEAR(origin.y, 0, 1e-4);
  // With 1 the innermost component holding the item is reported, here RULE2, which is number 20 in
  // PIN1. With 0, as below, it is the outermost one, PIN1.
  EXPECT_EQ(StripComItemref(&doc, "(:MSTRIP:PIN1:RULE2,0.01)", 1, path, refout), 1);
  EXPECT_STREQ(path, ":MSTRIP:PIN1:RULE2");
  EXPECT_STREQ(refout, "(:MSTRIP:PIN1,0.20)");
  EXPECT_EQ(StripComItemref(&doc, "(:MSTRIP:PIN1:RULE2,0.01)", 0, path, refout), 1);
  EXPECT_STREQ(path, ":MSTRIP:PIN1");
  EXPECT_STREQ(refout, "(:MSTRIP,0.01)");
  // An origin just outside an insert (2 past its side) is still guided by
  // it; one far outside every insert, and no component at all, are not.
  pin(m, "PIN5", 5, 10);
  EXPECT_EQ(StripComItemref(&doc, ref(5).c_str(), 0, path, refout), 1);
  pin(m, "PIN3", 3, 40);
  // The origin is at x = 42, 32 past the insert's side at 10. The result separates three cases: 1
  // for a component guided by an insert, 2 for one without an insert, and 0 when the item is in no
  // component.
  EXPECT_EQ(StripComItemref(&doc, ref(3).c_str(), 0, path, refout), 2);
  zitemtree* plain = addsection(m, "X4", 4, 12);
  additemnode(&doc, line(1, 0, 0, 1, 0), plain, nullptr);
  updateancestors(plain);
  EXPECT_EQ(StripComItemref(&doc, "(:MSTRIP:X4,0.01)", 0, path, refout), 0);
  zenviron env{};
  initenviron(&doc, inner, &env);
  EXPECT_EQ(componentkind(&env, 1), 1);
  EXPECT_TRUE(msgok());
}

}  // namespace

namespace {

TEST_F(StripComTest, ComponentsWithoutReferenceOrFootprint) {
  zitemtree* m = make(":MSTRIP");
  zitemtree* bare = addsection(m, "PIN1", 1, 701);
  additemnode(&doc, line(1, 0, 0, 4, 4, 1), bare, nullptr);
  updateancestors(bare);
  zcoord_tag p{0, 0};
  // The only line slopes at 45 degrees but is not of type 203, so it does not count as a reference
  // line and the angle stays 0.
  EXPECT_EQ(StripComAngle(&doc, ref(1).c_str(), &p), 0.0);
  zcoord_tag c{};
  ASSERT_EQ(StripComCenter(&doc, ref(1).c_str(), &c), 1);
  EXPECT_NEAR(c.x, 2, 1e-4) << "the section's own extent stands in";
  EXPECT_TRUE(msgok());
}

}  // namespace
