// What the item inquiries of expressions read from each kind of item, and
// which kinds they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "itemfixture.h"

namespace {

class ItemInquiriesTest : public ItemExprTest {};

TEST_F(ItemInquiriesTest, EachKindAnswersOrIsRefused) {
  zitemtree* r = root();
  doc_.unitscale = 1.0f;
  arc(r, 1, 0, 0, 10, 0, -1.5707963f);  // clockwise quarter circle
  conline(r, 2, 0, {1, 2}, {0.5f, 0});
  conline(r, 3, 1, {0, 0}, {4, 0});
  section(r, "S", 5);
  textitem(r, 6, "T", 0, {3, 4}, 1, 2.5f);
  zitem* turned = make(ITEM_TEXT, 8);
  astext(turned)->cell.angle = 0.5235988f;
  astext(turned)->cell.slant = -0.1745329f;
  makelongstr("U", 1, &astext(turned)->text);
  add(r, turned);
  bezier(r, 7, {0, 0}, {0, 3}, {2, 2}, {3, 3});

  struct Case {
    const char* expr;
    float value;
    const char* code;  // nullptr: the value is read
  } cases[] = {
      {"RADius((0.01))", -10, nullptr},
      // The end of a construction line lies 100 of its vectors along.
      {"XORD(END((0.02)))", 51, nullptr},
      {"YORD(END((0.02)))", 2, nullptr},
      {"XORD(STArt((0.02)))", 1, nullptr},
      {"AT((0.02))", 0, nullptr},
      {"RADius((0.02))", 0, "UILARC"},
      // A construction arc has no start or end point.
      {"XORD(STArt((0.03)))", 0, "UILDAT"},
      {"XORD(END((0.03)))", 0, "UILDAT"},
      {"TYPe((0.05))", 0, "UILDAT"},
      {"SIZe((0.06))", 2.5f, nullptr},
      {"XORD(POSition((0.06)))", 3, nullptr},
      {"WSCALE((0.06))", 1, nullptr},
      {"VALue((0.06))", 0, "UILTXT"},
      {"LENgth((0.06))", 0, "UILDAT"},
      {"AT((0.07))", 90, nullptr},
      {"FINish((0.07))", 45, nullptr},
      {"XORD(CONTROL2((0.07)))", 2, nullptr},
      {"WIDth((0.07))", 0, nullptr},
      {"BRIdges((0.07))", 0, nullptr},
      {"RADius((0.07))", 0, "UILDAT"},
      {"ORIent((0.08))", 30, nullptr},
      {"SLAnt((0.08))", -10, nullptr},
      {"ORIent((0.07))", 0, "UILTXT"},
      {"XORD(CONTROL1((0.01)))", 0, "UILDAT"},
  };
  for (const Case& c : cases) {
    const float v = real(c.expr);
    if (c.code == nullptr) {
      EXPECT_NEAR(v, c.value, 1e-3f) << c.expr << " " << failed_;
    } else {
      EXPECT_TRUE(failedwith(c.code)) << c.expr << " gave " << v << " " << failed_;
    }
  }
}

}  // namespace
