// The command language end to end: statements run through iexecommands on a
// loaded design document, and the values they leave in its variables.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "core/lang/dispatch.h"
#include "core/lang/execloop.h"
#include "core/lang/msgfile.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "langtestutil.h"
#include "loadeddoc.h"

namespace {

class LanguageTest : public LoadedDocTest {};

TEST_F(LanguageTest, AssignmentsOfOneTextShareTheirVariables) {
  ASSERT_EQ(run("SET A = 2*3;SET B = A+1"), 1) << msg_;
  EXPECT_STREQ(msg_, "");
  EXPECT_FLOAT_EQ(var("A"), 6);
  EXPECT_FLOAT_EQ(var("B"), 7);
}

struct zvaluecase {
  const char* statement;
  float value;
};

TEST_F(LanguageTest, OperatorsAndNumericFunctionsOnAMetricDocument) {
  const zvaluecase cases[] = {
      {"SET A=(2 AND 3)", 2},        {"SET A=(5 OR 0)", 1},
      {"SET A=1=1.00005", 1},        {"SET A=1=1.0001", 0},
      {"SET A=1<=1.00005", 1},       {"SET A=100000*100000/2", 5e9f},
      {"SET A=COS(720)", 1},         {"SET A=INCH(1)", 25},
      {"SET A=INCH(0.01)", 0.3f},    {"SET A=SLEngth('')", 0},
      {"SET A=MOD(-1,3)", 2},        {"SET A=INTeger(2.99995)", 3},
      {"SET A=INTeger(-1.5)", -2},   {"SET A=INCH(0.25)", 6.5f},
  };
  for (const zvaluecase& c : cases) {
    ASSERT_EQ(run(c.statement), 1) << c.statement << ": " << msg_;
    EXPECT_FLOAT_EQ(var("A"), c.value) << c.statement;
  }
}

TEST_F(LanguageTest, UnitFunctionsOnAnInchDocument) {
  useinch();
  const zvaluecase cases[] = {
      {"SET A=MM(10)", 0.375f}, {"SET A=MM(4)", 0.15625f}, {"SET A=MM(100)", 3.9375f},
  };
  for (const zvaluecase& c : cases) {
    ASSERT_EQ(run(c.statement), 1) << c.statement << ": " << msg_;
    EXPECT_FLOAT_EQ(var("A"), c.value) << c.statement;
  }
}

TEST_F(LanguageTest, FailingArithmeticStopsTheText) {
  const struct {
    const char* statement;
    const char* code;
  } cases[] = {
      {"SET A=0/0", "UIDIVZ"},
      {"SET A=100000*1000000/10", "UIDIVZ"},
      {"SET A=COS(720.01)", "UIDARG"},
      {"SET A=POWer(-2,0.5)", "UIDARG"},
      {"SET A=POWer(0,-1)", "UIDIVZ"},
      {"SET A=POWer(10,11)", "UIDVAL"},
      {"SET A=TAN(90)", "UIDARG"},
  };
  for (const auto& c : cases) expectfails(c.statement, c.code);
  // The statement after a failing one does not run.
  ASSERT_EQ(run("SET B=1"), 1);
  expectfails("SET A=0/0;SET B=2", "UIDIVZ");
  EXPECT_FLOAT_EQ(var("B"), 1);
}

TEST_F(LanguageTest, AngleOfTwoPoints) {
  ASSERT_EQ(run("SET A=ANGle((0,0),(-1,0));SET B=ANGle((0,0),(0,-1))"), 1) << msg_;
  EXPECT_FLOAT_EQ(var("A"), 180);
  EXPECT_FLOAT_EQ(var("B"), 270);
}

// The wait is rounded to whole seconds; the statement itself is run with a
// value that rounds to no wait, so the test never sleeps.
TEST_F(LanguageTest, PauseWaitsWholeSeconds) {
  EXPECT_EQ(pauseseconds(1.5f), 2);
  EXPECT_EQ(pauseseconds(1.4f), 1);
  EXPECT_EQ(pauseseconds(-3), 0);
  EXPECT_EQ(pauseseconds(3e9f), 0);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run("PAUSE 0.4;SET A=1"), 1) << msg_;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
  EXPECT_FLOAT_EQ(var("A"), 1);
}

// An item reference is a section path and a number: 0.05 is item 5.
class ItemRefTest : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    doc_.rootsection = newnamedtreenode("");
    initenviron(&doc_, doc_.rootsection, &doc_.workenv);
    addline(doc_.rootsection, 5, 0, 0, 30, 40);
    zitemtree* a = newnamedtreenode("A");
    a->firstnum = a->lastnum = 150;
    ijointree_impl(a, doc_.rootsection);
    addline(findsection(&doc_, doc_.rootsection, "A"), 150, 0, 0, 12, 0);
  }
  void addline(zitemtree* section, int number, float x1, float y1, float x2, float y2) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_LINE);
    zlineitem* l = asline(item);
    l->itemnum = static_cast<uint16_t>(number);
    l->geom = zgeomline{};
    l->geom.startx = x1;
    l->geom.starty = y1;
    l->geom.endx = x2;
    l->geom.endy = y2;
    l->geom.length = std::hypot(x2 - x1, y2 - y1);
    l->geom.radius = -1;
    zitemtree* node = nullptr;
    additemnode(&doc_, item, section, &node);
  }
};

TEST_F(ItemRefTest, LengthOfAReferencedItem) {
  ASSERT_EQ(run("SET L=LENgth(0.05)"), 1) << msg_;
  EXPECT_FLOAT_EQ(var("L"), 50);
  ASSERT_EQ(run("SET L=LENgth(A,1.5)"), 1) << msg_;
  EXPECT_FLOAT_EQ(var("L"), 12);
  // Numbers between two item numbers are refused when the value is popped.
  expectfails("SET L=LENgth(0.011*5)", "UILINV");
  expectfails("SET L=LENgth(A,0.055)", "UILINV");
  expectfails("SET L=LENgth(0.06)", "UILNEX");
  expectfails("SET L=LENgth(B,0.05)", "USNNOT");
}

TEST_F(ItemRefTest, ReferenceTextsNameItems) {
  zenviron env;
  zitem* item = nullptr;
  ASSERT_EQ(itemfromreftext(&doc_, nullptr, "(A,1.50)", &env, &item), 1);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(ashdr(item)->itemnum, 150);
  ideleteitem_impl(&item);
  for (const char* bad : {"(A,1.60)", "(B,1.50)", "A,1.50)", "(,)"}) {
    EXPECT_EQ(itemfromreftext(&doc_, nullptr, bad, &env, &item), 0) << bad;
    EXPECT_EQ(item, nullptr);
    EXPECT_TRUE(msgok()) << bad;
  }
  // A missing number is reported; a sub-section comes back as a section item.
  initenviron(&doc_, doc_.rootsection, &env);
  copysectionitem(&env, 6, &item);
  EXPECT_EQ(item, nullptr);
  EXPECT_TRUE(msgis("UILNEX"));
  clearmsg();
  copysectionitem(&env, 150, &item);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->type, ITEM_SECTION);
  EXPECT_EQ(std::string(assection(item)->name, 10), "A         ");
  EXPECT_EQ(assection(item)->include, 0);
  ideleteitem_impl(&item);
}

TEST_F(ItemRefTest, TransformedSectionsGiveTopLevelCopies) {
  zenviron env;
  initenviron(&doc_, doc_.rootsection, &env);
  env.hastransform = 1;
  env.transform = ztransform_tag{100, 0, 1, 0, 0, 1};
  zitem* item = nullptr;
  copysectionitem(&env, 5, &item);
  ASSERT_NE(item, nullptr);
  EXPECT_FLOAT_EQ(asline(item)->geom.startx, 100);
  EXPECT_FLOAT_EQ(asline(item)->geom.endx, 130);
  ideleteitem_impl(&item);
  // The tree keeps its own coordinates.
  copyitembypath("", 0, 5, &item, &env);
  ASSERT_NE(item, nullptr);
  EXPECT_FLOAT_EQ(asline(item)->geom.startx, 0);
  ideleteitem_impl(&item);
}

}  // namespace
