// Included designs of a layout found by name or by file name.
#include <gtest/gtest.h>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "iface/itemmakers.h"
#include "iface/layoutnames.h"
#include "tests/core/model/designfixture.h"

namespace {

// Drives the layout lookups and item builders through their exported functions and compares the
// answers with small designs built in place. The fixture's doc starts without the variables or
// curves a test needs, so a test adds them, asks, changes one thing and asks again. Results come
// back as return values, while failures would show in the shared message record, which is why
// clearmsg goes before the calls and msgok after them.
class IfaceLayoutNames : public DesignTest {};

TEST_F(IfaceLayoutNames, DesignsByNameOrFileIgnoringCase) {
  definevarbyname(&doc, "LAY.");
  // The count is kept as a real number and rounded when read, so 2.6 must come back as 3; cutting
  // it would give 2 and lose the last design.
  setrealvarbyname(&doc, "LAY.N1UPS", 2.6f);
  for (int i = 1; i <= 3; ++i) {
    char rec[32], var[40];
    std::snprintf(rec, sizeof rec, "LAY.FIL%d.", i);
    definevarbyname(&doc, rec);
    std::snprintf(var, sizeof var, "LAY.FIL%d.NAME$", i);
    settextvarbyname(&doc, var, i == 2 ? "Lid" : i == 3 ? "Tray" : "Base");
    std::snprintf(var, sizeof var, "LAY.FIL%d.ONAME$", i);
    settextvarbyname(&doc, var, i == 2 ? "C:\\D\\LID.QRD" : "C:\\D\\OTHER.QRD");
  }
  clearmsg();
  EXPECT_EQ(iLAYGetNum1Ups(&doc), 3);
  struct {
    const char* name;
    const char* file;
    int index;
  } cases[] = {
      {"LID", nullptr, 2},          {"base", "", 1},  {"Tray", nullptr, 3},
      {"Base", "c:\\d\\lid.qrd", 2}, {"Lid", "X.QRD", -1}, {"None", nullptr, -1},
  };
  // A file name that isn't empty decides alone: "Base" with the file of design 2 gives 2, and
  // "Lid" with an unknown file gives -1 although the name exists. With a null or empty file the
  // name is used.
  for (const auto& c : cases) EXPECT_EQ(iLAYGetEmbIndex(&doc, c.name, c.file), c.index) << c.name;
  EXPECT_TRUE(msgok());

  setrealvarbyname(&doc, "LAY.N1UPS", 1.0f);
  EXPECT_EQ(iLAYGetEmbIndex(&doc, "Tray", nullptr), -1);  // past the count
  deletevarbyname(&doc, "LAY.N1UPS");
  clearmsg();
  EXPECT_EQ(iLAYGetNum1Ups(&doc), 0);
  EXPECT_EQ(iLAYGetNum1Ups(nullptr), 0);
  EXPECT_EQ(iLAYGetEmbIndex(nullptr, "Lid", nullptr), -1);
  EXPECT_TRUE(msgok());
}

TEST(IfaceItemMakers, TwoLinesJoinedAndBezierInflections) {
  zitem* lines = nullptr;
  imaketwolines({0, 0}, {3, 4}, {3, 10}, &lines);
  ASSERT_NE(lines, nullptr);
  ASSERT_NE(lines->next, nullptr);
  EXPECT_EQ(lines->next->next, nullptr);
  // The joint (3, 4) ends the first line and starts the second, so the lengths are 5 (a 3-4-5
  // triangle) and 10 - 4 = 6.
  EXPECT_FLOAT_EQ(asline(lines)->geom.length, 5.0f);
  EXPECT_FLOAT_EQ(asline(lines->next)->geom.starty, 4.0f);
  EXPECT_FLOAT_EQ(asline(lines->next)->geom.length, 6.0f);
  zcoord_tag points[4];
  EXPECT_EQ(igetBezierInflectC(lines, points), 0);  // not a Bezier
  idelitemlist_impl(&lines);
  zitem* s = nullptr;
  allocitem(&s, ITEM_BEZIER);
  zbezieritem* b = asbezier(s);
  b->p[0] = {0, 0};
  b->p[1] = {1, 2};
  b->p[2] = {2, -2};
  b->p[3] = {3, 0};
  // The heights 0, 2, -2, 0 make the curve change its bend halfway, at x = 1.5. The check only
  // asks that a point lies strictly between the ends.
  const int n = igetBezierInflectC(s, points);
  EXPECT_GE(n, 1);
  for (int i = 0; i < n; ++i) {
    EXPECT_GT(points[i].x, 0.0f);
    EXPECT_LT(points[i].x, 3.0f);
  }
  ideleteitem_impl(&s);
}

TEST_F(IfaceLayoutNames, IncludedDesignDocumentOnlyWhenNamed) {
  EXPECT_EQ(iLAYGetEmbDocData(&doc, 1), nullptr);
  EXPECT_EQ(iLAYGetEmbDocData(nullptr, 1), nullptr);
  EXPECT_TRUE(msgok());
}

TEST_F(IfaceLayoutNames, AngleAtTheEndOfTheLastCurveOfTheCurrentOverlay) {
  zitemtree* s = addsection(doc.rootsection, "S", 100);
  zitemtree* u = addsection(s, "U", 100);
  EXPECT_FLOAT_EQ(igetcurrentangle(&doc), 0.0f);  // nothing drawn
  addline(u, 100, 0, 0, 10, 0);
  addline(u, 200, 10, 0, 10, -5);  // heading down
  // Straight down is given as three quarter turns, about 4.712, not as minus one quarter.
  EXPECT_NEAR(igetcurrentangle(&doc), 3.0f * 1.5707963f, 1e-5f);
  zitem* b = nullptr;
  allocitem(&b, ITEM_BEZIER);
  asbezier(b)->itemnum = 300;
  asbezier(b)->p[0] = {10, -5};
  asbezier(b)->p[1] = {12, -5};
  asbezier(b)->p[2] = {14, -3};
  asbezier(b)->p[3] = {14, -3};  // the last control point repeats the end
  zitemtree* leaf = nullptr;
  additemnode(&doc, b, u, &leaf);
  // With p[2] equal to p[3] the last control leg has no direction, so the angle must come from
  // p[1] to the end: (12, -5) to (14, -3) is 45 degrees, 0.7853982.
  EXPECT_NEAR(igetcurrentangle(&doc), 0.7853982f, 1e-5f);
  EXPECT_FLOAT_EQ(igetcurrentangle(nullptr), 0.0f);
  EXPECT_TRUE(msgok());
}

TEST(IfaceItemMakers, DefaultTextItemAtAPoint) {
  zitem* t = imakedeftextitem({5, 6}, 2.5f, 0.5f, 4, "AB");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->type, ITEM_TEXT);
  const ztextitem* text = astext(t);
  EXPECT_EQ(text->typecode, 20);
  EXPECT_EQ(text->justify, 4);
  EXPECT_FLOAT_EQ(text->cell.anchorx, 5.0f);
  EXPECT_FLOAT_EQ(text->cell.size, 2.5f);
  EXPECT_FLOAT_EQ(text->cell.angle, 0.5f);
  EXPECT_FLOAT_EQ(text->widthscale, 1.0f);
  EXPECT_GT(text->cell.width, 0.0f);  // measured
  ideleteitem_impl(&t);
  // A justification of 42 isn't kept but replaced by 6, while the 4 above was taken as given.
  t = imakedeftextitem({0, 0}, 1, 0, 42, "A");
  EXPECT_EQ(astext(t)->justify, 6);
  ideleteitem_impl(&t);
  EXPECT_EQ(imakedeftextitem({0, 0}, 1, 0, 4, nullptr), nullptr);
}

}  // namespace
