// Rule lengths by rule type on the layers a layout measures, cumulative
// crease positions, unit conversions and the cost-centre variables.
#include "core/func/rulelength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/func/valuestack.h"
#include "core/mfg/estimate.h"
#include "exprfixture.h"

namespace {

class RuleLengthTest : public ExprDocTest {};

TEST_F(RuleLengthTest, LengthsOfADesignByRuleType) {
  zitemtree* r = root();
  line(r, 100, 0, 0, 100, 0, 1);
  line(r, 200, 0, 0, 0, 50, 1);
  line(r, 300, 10, 0, 10, 50, 2);
  EXPECT_FLOAT_EQ(real("RULELEN(\"TYPE 1\")"), 150.0f);
  EXPECT_FLOAT_EQ(real("LENTYPE(2)"), 50.0f);
  EXPECT_FLOAT_EQ(real("RULELEN(\"TYPE 999\")"), 0.0f);
  // A text that is no selection gives 0 and no code.
  EXPECT_FLOAT_EQ(real("RULELEN(\"TYPE ZQX\")"), 0.0f) << failed_;
  EXPECT_FLOAT_EQ(real("RULELEN(\"TYPE ((\")"), 0.0f) << failed_;
  useinch();
  EXPECT_FLOAT_EQ(real("RULELEN(\"TYPE 1\")"), 150.0f / 25.4f);
  // The value stacks are as before: the result lands in its expression.
  EXPECT_FLOAT_EQ(real("2+LENTYPE(2)*3"), 2.0f + 150.0f / 25.4f);
}

TEST_F(RuleLengthTest, LayoutsMeasureTheirLayers) {
  layout();
  zitemtree* r = root();
  struct Layer {
    const char* name;
    int number;
    float length;
  };
  for (const Layer& l : {Layer{"L1", 100, 1000}, Layer{"DIE", 200, 50}, Layer{"STRIP", 300, 20},
                         Layer{"FSTRIP", 400, 100}, Layer{"MSTRIP", 500, 5}}) {
    zitemtree* s = section(r, l.name, l.number);
    line(s, 100, 0, 0, l.length, 0, 180);
    line(s, 200, 0, 10, l.length, 10, 1);
  }
  // A stripping rule type measures the stripping layers.
  EXPECT_FLOAT_EQ(real("LENTYPE(180)"), 100.0f + 20.0f + 5.0f);
  EXPECT_FLOAT_EQ(real("LENTYPE(1)"), 1000.0f + 20.0f + 50.0f);
  EXPECT_FLOAT_EQ(real("UPPBLEN(3)"), 0.0f) << failed_;
}

TEST_F(RuleLengthTest, CumulativeCreasePositions) {
  // An empty design has no positions.
  EXPECT_FLOAT_EQ(real("NCUMES(1)"), -1.0f);
  zitemtree* r = root();
  line(r, 100, 0, 0, 100, 0, 1);
  line(r, 200, 0, 60, 100, 60, 1);
  // Without creases the two edges of the design.
  EXPECT_FLOAT_EQ(real("NCUMES(1)"), 1.0f);
  line(r, 300, 30, 0, 30, 60, 2);
  line(r, 400, 30.003f, 0, 30.003f, 60, 2);  // within 0.005 of the first: one position
  line(r, 500, 70, 0, 70, 60, 2);
  EXPECT_FLOAT_EQ(real("NCUMES(1)"), 3.0f);
  EXPECT_FLOAT_EQ(real("CUMEVAL(1,2)"), 70.0f);
  // Counted from the other edge on the printed side.
  setrealvarbyname(&doc_, "SIDE", -1.0f);
  EXPECT_FLOAT_EQ(real("CUMEVAL(1,1)"), 30.0f);
  EXPECT_TRUE(std::isnan(real("CUMEVAL(1,4)")));
  EXPECT_TRUE(failedwith("UIDVAL"));
}

TEST_F(RuleLengthTest, UnitConversions) {
  struct Case {
    const char* expr;
    float mm;
    float inch;
  };
  const Case cases[] = {{"LENUNIT(25.4,4)", 1.0f, 25.4f},    {"AREAUNIT(645.16,4)", 1.0f, 645.16f},
                        {"LENUNIT(304.8,7)", 1.0f, 25.4f},   {"LENUNIT(5,0)", 5.0f, 5.0f},
                        {"LENUNIT(1000,3)", 1.0f, 25.4f},    {"AREAUNIT(100,2)", 1.0f, 645.16f}};
  for (const Case& c : cases) {
    doc_.unitscale = 1.0f;
    EXPECT_NEAR(real(c.expr), c.mm, 1e-4f) << c.expr;
    useinch();
    EXPECT_NEAR(real(c.expr), c.inch, 1e-3f) << c.expr;
  }
}

TEST_F(RuleLengthTest, CostCentreVariables) {
  EXPECT_FLOAT_EQ(real("PVAR(SPEED)"), 0.0f) << failed_;
  layout();
  zlayestim* c = newestimatecontext(&doc_);
  zcostcentre press{};
  press.type = 4;
  std::strcpy(press.paramname, "SPEED");
  press.pvalue = 9000;
  zcostcentre second = press;
  second.pvalue = 8000;
  press.entries = {second};
  c->centres = {press};
  zdoc_tag box_{};
  zdoc_tag* design = &box_;
  iinitdoc_impl(design);
  design->loaded = 1;
  ASSERT_EQ(setrealvarbyname(design, "DEPTH", 42.0f), 1);
  zestentry box{};
  box.design = design;
  c->designs = {box};
  c->curcentre = 0;
  c->evalquantity = 1;
  gwork->expr.costcentredoc = &doc_;
  EXPECT_FLOAT_EQ(real("PVAR(SPEED)"), 8000.0f);
  EXPECT_FLOAT_EQ(real("PVAR(speed)"), 8000.0f);
  // Seven characters are never a parameter name.
  EXPECT_FLOAT_EQ(real("PVAR(SPEEDXX)"), 0.0f);
  EXPECT_FLOAT_EQ(real("DESVAR(DEPTH)"), 42.0f);
  gwork->expr.costcentredoc = nullptr;
  EXPECT_FLOAT_EQ(real("DESVAR(DEPTH)"), 0.0f);
  releaseestimcontext(&doc_);
  freedoc(design);
}

}  // namespace
