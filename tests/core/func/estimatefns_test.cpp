// The layout estimating functions against an estimating context the test
// fills: which figure each function reads, its unit conversion, the cost
// centres per quantity, the inks, and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/func/builtins.h"
#include "core/func/valuestack.h"
#include "core/mfg/estimate.h"
#include "exprfixture.h"

namespace {

class EstimateTest : public ExprDocTest {
 protected:
  void SetUp() override {
    ExprDocTest::SetUp();
    layout();
    c_ = newestimatecontext(&doc_);
    zestentry box{};
    std::strcpy(box.name, "BOX");
    box.ordered = 5000;
    box.yield = 5100.7f;
    box.delivered = 5050;
    zestentry lid = box;
    std::strcpy(lid.name, "LID");
    lid.ordered = 2000;
    c_->designs = {box, lid};
    c_->figures.boardarea = 1.5f;  // three sheets of 1 m by 0.5 m
    c_->figures.numsheets = 3;
    c_->figures.costtotal = 812.5f;
    c_->figures.rulelength = 2540.0f;
    c_->figuresvalid = 1;
    c_->figuresdesign = 0;
    zcostcentre press{};
    press.type = 2;
    std::strcpy(press.name, "Press");
    std::strcpy(press.paramname, "SPEED");
    press.pvalue = 9000;
    press.mkrtime = 1.5f;
    press.runwaste = 40;
    press.runsheets = 900;
    press.mkrsheets = 100;
    zcostcentre glue{};
    glue.type = 4;
    std::strcpy(glue.name, "Gluer");
    glue.mkrtime = 0.5f;
    glue.costhour = 60;
    zcostcentre second = glue;
    second.costhour = 75;
    glue.entries = {second};
    c_->centres = {press, glue};
    c_->ninks = 1;
    std::strcpy(c_->inks[0].name, "Cyan");
    c_->inks[0].cost = 4;
    c_->inks[0].coverage = 50;
    c_->inks[0].weight = 2;
  }
  zlayestim* c_ = nullptr;
};

TEST_F(EstimateTest, FiguresOfTheCurrentDesign) {
  EXPECT_FLOAT_EQ(real("BOARDAREA(0)"), 1500000.0f) << failed_;
  EXPECT_FLOAT_EQ(real("NUMSHEETS(1)"), 3.0f);
  EXPECT_FLOAT_EQ(real("COSTTOT(0)"), 812.5f);
  EXPECT_FLOAT_EQ(real("RULELENQ(0)"), 2540.0f);
  setrealvarbyname(&doc_, "WGHARA", 300.0f);
  c_->figures.boardarea = 2.0f;
  EXPECT_NEAR(real("BOARDWT(0)"), 0.0006f, 1e-9f);

  useinch();
  c_->figures.boardarea = 1.5f;
  EXPECT_NEAR(real("BOARDAREA(0)"), 2325.0f, 0.1f);
  EXPECT_FLOAT_EQ(real("RULELENQ(0)"), 100.0f);
}

TEST_F(EstimateTest, DesignNumbers) {
  // Beyond the layout's designs: a failure with 0.
  EXPECT_TRUE(std::isnan(real("BOARDAREA(3)")));
  EXPECT_TRUE(failedwith("UIDVAL"));
  // Design 0 on a two-design layout at quantity 0: the number of designs.
  EXPECT_FLOAT_EQ(real("ITEMORD(0)"), 2.0f);
  // Another design makes the estimator recompute its figures; this context
  // prices no run, so they are 0.
  EXPECT_FLOAT_EQ(real("BOARDAREA(2)"), 0.0f) << failed_;
  // With its figures at hand design 2 becomes current, and design 0 then
  // names it.
  c_->figuresdesign = 1;
  c_->figures.boardarea = 2.0f;
  EXPECT_FLOAT_EQ(real("ITEMORD(2)"), 2000.0f);
  EXPECT_FLOAT_EQ(real("BOARDAREA(0)"), 2000000.0f);
  EXPECT_EQ(c_->curdesign, 1);
}

TEST_F(EstimateTest, CostCentresAndTheirQuantityEntries) {
  EXPECT_EQ(text("CCNAME(1)"), "Press");
  EXPECT_FLOAT_EQ(real("CCTYPE(2)"), 4.0f);
  EXPECT_FLOAT_EQ(real("RUNWASTE(1)"), 40.0f);
  EXPECT_FLOAT_EQ(real("COSTHOUR(2)"), 60.0f);
  // The second quantity of a centre of type 4 has an entry of its own.
  gwork->expr.costcentrequantity = 2;
  EXPECT_FLOAT_EQ(real("COSTHOUR(2)"), 75.0f);
  gwork->expr.costcentrequantity = 0;
  EXPECT_FLOAT_EQ(real("MKRT(1,0)"), 1.5f);
  // Beyond the list: an empty name without a code; the figures fail.
  EXPECT_EQ(text("CCNAME(9)"), "");
  EXPECT_TRUE(failed_.empty());
  EXPECT_TRUE(std::isnan(real("COSTHOUR(9)")));
  EXPECT_TRUE(failedwith("UIDVAL"));
}

TEST_F(EstimateTest, InksWeighTheRunOfThePress) {
  EXPECT_EQ(text("INKNAME(1)"), "Cyan");
  EXPECT_FLOAT_EQ(real("INKCOVER(1)"), 50.0f);
  // Without an active press the weight is 0.
  EXPECT_FLOAT_EQ(real("INKTOTWT(0)"), 0.0f);
  c_->centres[0].active = 1;
  // Two one-ups of 250,000 mm2 each on 1,000 sheets, weight 2, 50 %.
  zitemtree* l1 = section(root(), "L1", 100);
  place(l1, "L1O1", 100, "BOX.QRD", 0, 0);
  place(l1, "L1O2", 200, "BOX.QRD", 600, 0);
  c_->designs[0].design = igetdocdata1_impl(&doc_, "BOX.QRD");
  ASSERT_NE(c_->designs[0].design, nullptr);
  c_->designs[0].area = 250000.0f;
  EXPECT_FLOAT_EQ(real("INKWT(1,0)"), 0.5f);
  EXPECT_FLOAT_EQ(real("INKNCOST(1,0)"), 2.0f);
  EXPECT_FLOAT_EQ(real("INKTOTWT(0)"), 0.5f);

  // Ink 0: a failure and an empty text all the same.
  clearcmdstate();
  pushreal(0.0f);
  callbuiltin(FUNC_INKNAME);
  EXPECT_TRUE(msgis("UIDVAL"));
  ASSERT_EQ(texttop(), 1);
  int length = -1;
  EXPECT_NE(cmdtextslot(1, &length), nullptr);
  EXPECT_EQ(length, 0);
  clearmsg();
  clearcmdstate();
}

TEST_F(EstimateTest, SheetFigures) {
  zitemtree* sheet = section(root(), "SHEET", 300);
  line(sheet, 100, 0, 0, 1000, 0, 98);
  line(sheet, 200, 1000, 0, 1000, 700, 98);
  EXPECT_FLOAT_EQ(real("SHTSIZEX(0)"), 1000.0f);
  EXPECT_FLOAT_EQ(real("SHTSIZEY(0)"), 700.0f);
  EXPECT_TRUE(std::isnan(real("NUP(0)")));
  EXPECT_TRUE(failedwith("UIDVAL"));
  c_->hassheet = 1;
  c_->sheet = zestsheet{800, 600, 12};
  EXPECT_FLOAT_EQ(real("SHTSIZEX(0)"), 800.0f);
  EXPECT_FLOAT_EQ(real("NUP(0)"), 12.0f);
}

TEST_F(EstimateTest, DocumentsWithoutAContext) {
  // A document that is no layout has none.
  doc_.docmode = 1;
  EXPECT_TRUE(std::isnan(real("BOARDAREA(0)")));
  EXPECT_TRUE(failedwith("UIDVAL"));
  // A layout gets one from its variables through the estimator.
  doc_.docmode = 3;
  releaseestimcontext(&doc_);
  EXPECT_FLOAT_EQ(real("BOARDAREA(0)"), 0.0f) << failed_;
  EXPECT_NE(getestimatecontext(&doc_), nullptr);
}

}  // namespace
