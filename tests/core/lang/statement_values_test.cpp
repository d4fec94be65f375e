// Statements run whole through iexecommands on a loaded design document:
// word operators written without brackets, the comparison tolerances, the
// division limit, the unit constants on both kinds of document, pauses out of
// range, and texts joined beyond the value stack's text store.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/lang/execloop.h"
#include "core/lang/msgfile.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "langtestutil.h"
#include "loadeddoc.h"

namespace {

class StatementValues : public LoadedDocTest {
 protected:
  // Reads a variable and leaves no message behind for the next statement.
  float var(const char* name) {
    const float v = LoadedDocTest::var(name);
    clearmsg();
    return v;
  }
  struct valuecase {
    const char* statement;
    float value;
  };
  void expectvalues(std::initializer_list<valuecase> cases) {
    for (const valuecase& c : cases) {
      ASSERT_EQ(run(c.statement), 1) << c.statement << ": " << msg_;
      EXPECT_FLOAT_EQ(var("A"), c.value) << c.statement;
    }
  }
};

// A blank before a word operator is the operator, not a value separator, so
// these need no brackets; AND keeps the left operand's own value.
TEST_F(StatementValues, WordOperatorsAtTheTopLevel) {
  expectvalues({{"SET A=2 AND 3", 2},
                {"SET A=5 OR 0", 1},
                {"SET A=0 OR 0", 0},
                {"SET A=2 AND 0", 0},
                {"SET A=NOT 0", 1},
                {"SET A=1 OR 0 AND 0", 1}});  // OR(1, AND(0, 0))
}

// Every comparison allows 0.0001 either way.
TEST_F(StatementValues, ComparisonTolerances) {
  expectvalues({{"SET A=1=1.00005", 1},
                {"SET A=1=1.0001", 0},
                {"SET A=1<>1.0001", 1},
                {"SET A=1<>1.00005", 0},
                {"SET A=1<1.00005", 0},
                {"SET A=1<=1.00005", 1},
                {"SET A=1>=0.99995", 1},
                {"SET A=1>0.99995", 0},
                {"SET A=(1 = 1.00005)", 1}});
}

// 1e10 / 2 and 1e11 / 10 with the operands computed (there are no exponent
// literals): the quotient limit is |a| >= |b| x 10^10.
TEST_F(StatementValues, DivisionLimit) {
  expectvalues({{"SET A=10000*1000000/2", 5e9f}, {"SET A=-7/2", -3.5f}});
  for (const char* s : {"SET A=0/0", "SET A=10000*10000000/10", "SET A=1/0"}) {
    EXPECT_EQ(run(s), 0) << s;
    EXPECT_EQ(std::string(msg_), textof("UIDIVZ")) << s;
  }
}

// INCH acts only on a metric document and MM only on an inch document.
TEST_F(StatementValues, UnitConstantsByDocumentUnit) {
  expectvalues({{"SET A=INCH(1)", 25}, {"SET A=INCH(-1)", -25}, {"SET A=MM(10)", 10}});
  doc_.unitscale = 25.4f;
  expectvalues({{"SET A=MM(10)", 0.375f},
                {"SET A=MM(4)", 0.15625f},
                {"SET A=MM(3)", 0.125f},
                {"SET A=MM(100)", 3.9375f},
                {"SET A=INCH(1)", 1}});
}

// A negative wait, or one whose milliseconds overflow, does not wait at all
// and the text goes on.
TEST_F(StatementValues, PauseOutOfRangeDoesNotWait) {
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run("PAUSE -3;PAUSE -1.5;PAUSE 100000*100000;PAUSE 2147484;SET A=1"), 1) << msg_;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FLOAT_EQ(var("A"), 1);
}

// Joined texts longer than the 4,096-character text store are refused with
// a code, never written past the store.
TEST_F(StatementValues, JoinedTextsBeyondTheTextStore) {
  const std::string half(2500, 'a');
  ASSERT_EQ(run("SET T$='" + half + "'"), 1) << msg_;
  // Texts separated by a blank are joined.
  ASSERT_EQ(run("SET U$=T$ 'b';SET A=SLEngth(U$)"), 1) << msg_;
  EXPECT_FLOAT_EQ(var("A"), 2501);
  EXPECT_EQ(run("SET U$=T$ T$"), 0);
  EXPECT_EQ(std::string(msg_), textof("UITBUF"));
  ASSERT_EQ(run("SET A=SLEngth(T$)"), 1) << msg_;
  EXPECT_FLOAT_EQ(var("A"), 2500);
}

}  // namespace
