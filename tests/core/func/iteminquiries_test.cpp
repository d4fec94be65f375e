// What the item inquiries of expressions read from each kind of item, and
// which kinds they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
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

namespace {

// Bridge count and width come from the line's bridge data as its own bridge
// kind reads the shared record: a line of bridge kind 0 has no bridges
// whatever record it still points to, and a record of nicks alone gives no
// bridge width.
TEST_F(ItemInquiriesTest, BridgeInquiriesReadTheLinesBridgeData) {
  zitemtree* r = root();
  doc_.unitscale = 1.0f;
  auto bridged = [&](int number, int kindbyte, int count, float width, int nicks) {
    zitem* it = make(ITEM_LINE, number);
    zlineitem* l = asline(it);
    l->typecode = 1;
    l->pointage = 2;
    l->geom = zgeomline{};
    l->geom.endx = 100.0f;
    l->geom.radius = -1.0f;
    l->geom.length = 100.0f;
    zbridgedata rec{};
    rec.kind = 3;
    rec.count = static_cast<int16_t>(count);
    rec.width = width;
    rec.nickcount = static_cast<int16_t>(nicks);
    rec.nickwidth = 1.0f;
    for (int k = 0; k < count; ++k) rec.centres[k] = 20.0f + 30.0f * static_cast<float>(k);
    for (int k = 0; k < nicks; ++k) rec.nickcentres[k] = 10.0f + 30.0f * static_cast<float>(k);
    setitembridges(&rec, it);
    l->bridgekind = static_cast<uint8_t>(kindbyte);
    add(r, it);
  };
  bridged(1, 3, 2, 3.0f, 0);
  bridged(2, 0, 2, 3.0f, 0);
  bridged(3, 3, 0, 3.0f, 2);
  struct {
    const char* expr;
    float value;
  } cases[] = {
      {"BRIdges((0.01))", 2}, {"WIDth((0.01))", 3},
      {"BRIdges((0.02))", 0}, {"WIDth((0.02))", 0},
      {"BRIdges((0.03))", 0}, {"WIDth((0.03))", 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(real(c.expr), c.value, 1e-4f) << c.expr << " " << failed_;
}

}  // namespace
