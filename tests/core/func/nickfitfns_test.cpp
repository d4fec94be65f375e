// Bridge and nick positions of rules, the census of nick widths and the
// stock size of a manufacturing layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/func/systemvalues.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "exprfixture.h"

namespace {

class NickFitTest : public ExprDocTest {
 protected:
  void SetUp() override {
    ExprDocTest::SetUp();
    initenviron(&doc_, root(), &doc_.workenv);
  }
  // A straight cut rule with explicit bridges and nicks of one width.
  void rule(zitemtree* sec, int number, float x1, float y1, float x2, float y2, std::vector<float> bridges,
            std::vector<float> nicks, float nickwidth) {
    zitem* it = nullptr;
    allocitem(&it, ITEM_LINE);
    zlineitem* l = asline(it);
    l->itemnum = static_cast<uint16_t>(number);
    l->typecode = 1;
    l->pointage = 2;
    l->geom = zgeomline{std::hypot(x2 - x1, y2 - y1), -1.0f, x1, y1, x2, y2, 0, 0, 0};
    zbridgedata rec;
    std::memset(&rec, 0, sizeof rec);
    rec.kind = 3;
    rec.count = static_cast<int16_t>(bridges.size());
    rec.width = 3;
    for (size_t i = 0; i < bridges.size(); ++i) rec.centres[i] = bridges[i];
    rec.nickcount = static_cast<int16_t>(nicks.size());
    rec.nickwidth = nickwidth;
    for (size_t i = 0; i < nicks.size(); ++i) rec.nickcentres[i] = nicks[i];
    setitembridges(&rec, it);
    additemnode(&doc_, it, sec, nullptr);
  }
};

TEST_F(NickFitTest, BridgeAndNickPositions) {
  rule(root(), 1, 0, 0, 100, 0, {30, 70}, {10, 40, 90}, 0.5f);
  EXPECT_FLOAT_EQ(real("XORD(BRIPOS((0.01),2))"), 70);
  EXPECT_FLOAT_EQ(real("XORD(NICKPOS((0.01),3))"), 90);
  for (const char* bad : {"BRIPOS((0.01),3)", "NICKPOS((0.01),0)", "NICKPOS((0.01),4)"}) {
    real(std::string("XORD(") + bad + ")");
    EXPECT_TRUE(failedwith("UIDVAL")) << bad << ": " << failed_;
  }
}

TEST_F(NickFitTest, NickCensusCountsAJointOnce) {
  // Two rules meeting at (100,0) with a nick on the joint, and one more
  // rule with a narrower width.
  rule(root(), 1, 0, 0, 100, 0, {}, {50, 100}, 0.5f);
  rule(root(), 2, 100, 0, 200, 0, {}, {0, 60}, 0.5f);
  rule(root(), 3, 0, 50, 100, 50, {}, {20, 70}, 0.3f);
  EXPECT_FLOAT_EQ(real("NTHNICKN(1)"), 2);
  EXPECT_NEAR(real("NTHNICKW(1)"), 0.3f, 1e-6);
  EXPECT_FLOAT_EQ(real("NTHNICKN(2)"), 3);
  EXPECT_NEAR(real("NTHNICKW(2)"), 0.5f, 1e-6);
  EXPECT_FLOAT_EQ(real("NTHNICKN(1.7)"), 2) << "the entry number is cut, not rounded";
  // Entries are counted from 1: outside them there is nothing to read.
  for (const char* bad : {"NTHNICKN(3)", "NTHNICKN(0)", "NTHNICKN(0.9)", "NTHNICKW(-1)"}) {
    real(bad);
    EXPECT_TRUE(failedwith("UIDVAL")) << bad << ": " << failed_;
  }
}

TEST_F(NickFitTest, LayerStockSizeLessTheLaserExpansion) {
  useinch();
  zitemtree* die = section(root(), "DIE", 1);
  line(die, 100, 0, 0, 500, 0);
  line(die, 101, 0, 0, 0, 300);
  EXPECT_FLOAT_EQ(layerstocksize(1, 'X'), 500);
  ASSERT_EQ(run("DEFINE DIE. DIE.LASER DIE.EXPAND;SET DIE.LASER = 1;SET DIE.EXPAND = 0.1"), 1) << msg_;
  EXPECT_NEAR(layerstocksize(1, 'X'), 494.92f, 1e-3);
  EXPECT_NEAR(layerstocksize(1, 'Y'), 294.92f, 1e-3);
  EXPECT_FLOAT_EQ(layerstocksize(2, 'X'), 0) << "no female stripping layer";
  // The die board's size as a process variable, in the document's unit.
  EXPECT_NEAR(real("#DIESIZEX"), 494.92f / 25.4f, 1e-4);
  EXPECT_FLOAT_EQ(real("#LOWSIZEY"), 0);
  EXPECT_TRUE(msgok());
}

// The layer's items are chosen by rule type: "1.." leaves out rule type 0
// (and what is not a rule at all), the varnish layer's "0.." takes it in.
TEST_F(NickFitTest, LayerStockSizeCountsTheRuleTypesOfItsSet) {
  useinch();
  zitemtree* die = section(root(), "DIE", 1);
  line(die, 100, 0, 0, 500, 0);
  line(die, 101, 0, 0, 0, 300);
  line(die, 102, 0, 0, 900, 700, 0);
  zitemtree* marks = section(die, "MARKS", 200);
  line(marks, 100, 0, 0, 1200, 0);
  EXPECT_FLOAT_EQ(layerstocksize(1, 'X'), 500);
  EXPECT_FLOAT_EQ(layerstocksize(1, 'Y'), 300);
  zitemtree* varnish = section(root(), "VARNISH", 2);
  line(varnish, 100, 0, 0, 40, 0, 0);
  line(varnish, 101, 0, 0, 0, 30);
  EXPECT_FLOAT_EQ(layerstocksize(5, 'X'), 40);
  EXPECT_TRUE(msgok());
}

TEST_F(NickFitTest, OneUpsOnTheLayout) {
  layout();
  zitemtree* l1 = section(root(), "L1", 200);
  place(l1, "L1O1", 400, "BOX.QRD", 0, 0);
  place(l1, "L1O2", 500, "BOX.QRD", 300, 0);
  EXPECT_FLOAT_EQ(real("NUMBERUP(0)"), 2);
  // This layout is embedded in no other document.
  EXPECT_FLOAT_EQ(real("NUMBERUP(1)"), 0);
}

}  // namespace

namespace {

TEST_F(NickFitTest, PicksNameTheItemOrItsDivision) {
  zitemtree* sub = section(root(), "SUB", 5);
  initenviron(&doc_, root(), &doc_.workenv);
  line(sub, 3, 0, 0, 10, 0);
  line(root(), 1, 0, 20, 10, 20);
  zview_tag view{};
  iinitview_impl(&view);
  initenviron(&doc_, root(), &view.workenv);
  setcurview(&view);
  doc_.displayed = 1;
  EXPECT_EQ(text("NEARPlot(5,20.001)"), "(0.01)") << failed_;
  EXPECT_EQ(text("NEARPlot(50,50)"), "") << failed_;
  EXPECT_EQ(text("DIVPlot(2.5,20)"), " DIV(0.01,0.25)") << failed_;
  // A given item keeps the section it was named in.
  const std::string division = text("DIVPlot(2.5,0,(SUB,0.03))");
  EXPECT_EQ(division, " DIV((SUB,0.03),0.25)") << failed_;
  EXPECT_FLOAT_EQ(real("XORD(" + division + ")"), 2.5f) << failed_;
  setcurview(nullptr);
  freeview(&view);
}

}  // namespace
