// WORK, ITEM and LAST, SCROLL, REORDER, REVERSE and SEQUENCE on small
// designs, with what they print at the console.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/lang/consoleline.h"
#include "core/model/itemnumbers.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Six blanks are the code run() gives on success; the failures below are compared with their own
// six-letter codes.
constexpr const char* kOk = "      ";

// Console output of the running test. It lives outside the fixture because the sink is a free
// function with no access to the test object.
std::string gout;
void capture(const uint8_t* bytes, int length) {
  // Byte 3 is stored as a newline, so expected texts can be written with \n.
  for (int i = 0; i < length; ++i) gout.push_back(bytes[i] == 3 ? '\n' : static_cast<char>(bytes[i]));
}

class ItemOrder : public CmdTest {
 protected:
  // The buffer is emptied before the sink is installed, so a test starts without text from the one
  // before it.
  void SetUp() override {
    CmdTest::SetUp();
    gout.clear();
    saved_ = setconsolesink(capture);
  }
  void TearDown() override {
    // Flushing comes first, while capture is still installed. Otherwise text waiting in the line
    // buffer would go to the restored sink.
    flushoutline();
    setconsolesink(saved_);
    CmdTest::TearDown();
  }
  // Returns what was printed since the last call and empties the buffer. A bare out() therefore
  // discards the output of the setup, so that the next check sees one command only.
  std::string out() {
    flushoutline();
    std::string text = gout;
    gout.clear();
    return text;
  }
  // A line numbered n (typed) from a to b.
  void line(const std::string& n, const std::string& a, const std::string& b) {
    // ITEM fixes the number and FROM then draws at it. The number must be free, since ITEM answers
    // UILEXT for one in use.
    ASSERT_EQ(run("ITEM " + n + " CP"), kOk) << n;
    ASSERT_EQ(run("FROM " + a + " TO " + b), kOk) << n;
  }
  static void expectline(const zgeomline* g, float sx, float sy, float ex, float ey, const char* what) {
    ASSERT_NE(g, nullptr) << what;
    EXPECT_NEAR(g->startx, sx, 1e-4) << what;
    EXPECT_NEAR(g->starty, sy, 1e-4) << what;
    EXPECT_NEAR(g->endx, ex, 1e-4) << what;
    EXPECT_NEAR(g->endy, ey, 1e-4) << what;
  }
  // Collects the numbers in use in ascending order, in the root section unless another is given. A
  // result above kMaxItemNumber means no item is left and ends the walk.
  std::vector<int> numbers(zitemtree* section = nullptr) {
    std::vector<int> all;
    zitemtree* s = section != nullptr ? section : doc_.rootsection;
    for (int n = nextitemnum(s, 1, nullptr); n <= kMaxItemNumber; n = nextitemnum(s, n + 1, nullptr)) all.push_back(n);
    return all;
  }
  // One edit as its own undo step, as the front end brackets it (the step
  // the drawing before it left open is closed first).
  std::string step(const std::string& text) {
    EXPECT_EQ(run("ENDUNDO"), kOk);
    EXPECT_EQ(run("BEGINUNDO"), kOk);
    // The code is kept while the step is closed, so a failing command does not leave the step
    // open. One UNDO afterwards takes back this edit alone.
    const std::string code = run(text);
    EXPECT_EQ(run("ENDUNDO"), kOk);
    return code;
  }
  consolesink saved_ = nullptr;
};

TEST_F(ItemOrder, ItemAndLastSetTheNextNumber) {
  line("12.34", "0,0", "10,0");
  out();
  EXPECT_EQ(run("ITEM 12.34"), "UILEXT");
  ASSERT_EQ(run("ITEM 12.5"), kOk);
  EXPECT_EQ(view_.curitem, 1250);
  EXPECT_EQ(view_.numberingon, 1);
  // Without CP the current point moves to the end of the line before the new number: 12.34 ends at
  // 10,0.
  EXPECT_NE(out().find("  Current position:   10.00,   0.00"), std::string::npos);
  ASSERT_EQ(run("ITEM 1 1 INITIAL"), kOk);
  ASSERT_EQ(run("LAST"), kOk);
  // LAST goes to the next multiple of the step above the last item: with step 100, 1234 leads to
  // 1300 and not to 1334.
  EXPECT_EQ(view_.curitem, 1300);
  EXPECT_EQ(view_.itemstep, 100);
  out();
  // INITIAL sets the document's first number and the step, nothing else.
  ASSERT_EQ(run("ITEM 12 1 INITIAL"), kOk);
  EXPECT_EQ(doc_.defcuritem, 1200);
  EXPECT_EQ(view_.defaultstep, 100);
  EXPECT_EQ(view_.curitem, 1300);
  // CP keeps the current point.
  view_.lastpoint = {7.0f, 7.0f};
  ASSERT_EQ(run("ITEM 50 CP"), kOk);
  EXPECT_FLOAT_EQ(view_.lastpoint.x, 7.0f);
  EXPECT_EQ(out(), "");
  // In turn: a number with more than two decimals, a number out of range, and a step below 0.01,
  // the smallest that hundredths can hold.
  for (const char* bad : {"ITEM 12.345", "ITEM 30001", "ITEM 5 0.001"}) EXPECT_EQ(run(bad), "UILINV") << bad;
}

TEST_F(ItemOrder, AStepOfZeroCountsAsTheSmallestStep) {
  line("12.34", "0,0", "10,0");
  for (const char* initial : {"ITEM 5 INITIAL", "LAST INITIAL"}) {
    ASSERT_EQ(run(initial), kOk) << initial;
    EXPECT_EQ(view_.defaultstep, 1) << initial;
    ASSERT_EQ(run("LAST"), kOk) << initial;
    // With the step taken as 1, the number after 1234 is 1235. The line drawn there is deleted
    // again so that the second pass starts from the same last item.
    EXPECT_EQ(view_.curitem, 1235) << initial;
    ASSERT_EQ(run("FROM 0,0 TO 0,10"), kOk) << initial;
    EXPECT_NE(item(1235), nullptr) << initial;
    ASSERT_EQ(run("DELETE 12.35"), kOk) << initial;
  }
}

TEST_F(ItemOrder, LastPastTheLastNumberSwitchesNumberingOff) {
  line("299.99", "0,0", "10,0");
  // The step is 7 hundredths. The next multiple of 7 above 29999 is 30002, beyond the last number,
  // so numbering goes off though the command succeeds.
  ASSERT_EQ(run("ITEM 1 0.07 INITIAL"), kOk);
  EXPECT_EQ(run("LAST"), kOk);  // the warning is no failure
  EXPECT_EQ(view_.numberingon, 0);
}

TEST_F(ItemOrder, WorkListsAndMovesTheWorkingSection) {
  ASSERT_EQ(run("SECTION BOX"), kOk);
  ASSERT_EQ(run("WORK :"), kOk);
  out();
  ASSERT_EQ(run("WORK"), kOk);
  EXPECT_EQ(out(), "Working section is top section.\n");
  zitemtree* top = view_.workenv.node;
  EXPECT_EQ(run("WORK :NOSUCH"), "USNNOT");
  // An unknown name must leave the working section where it was.
  EXPECT_EQ(view_.workenv.node, top);
  ASSERT_EQ(run("WORK :BOX"), kOk);
  EXPECT_EQ(out(), "Working section is :BOX\n");
  EXPECT_NE(view_.workenv.node, top);
  ASSERT_EQ(run("FROM 0,0 TO 5,5"), kOk);
  // The line went into BOX as its item 1, and the top section gained none.
  EXPECT_EQ(item(100), nullptr);
  EXPECT_NE(item(100, view_.workenv.node), nullptr);
  ASSERT_EQ(run("WORK :"), kOk);
  EXPECT_EQ(view_.workenv.node, top);
}

TEST_F(ItemOrder, WorkKeepsTheCurrentNumberAndPoint) {
  ASSERT_EQ(run("SECTION BOX"), kOk);
  ASSERT_EQ(run("WORK :"), kOk);
  for (const char* work : {"WORK :", "WORK :BOX"}) {
    SCOPED_TRACE(work);
    // "WORK :" has six characters, so index 6 is its terminator; for "WORK :BOX" it is the B. The
    // two passes thus use different numbers, 7 and 8.
    const int n = work[6] == 0 ? 7 : 8;
    ASSERT_EQ(run("ITEM " + std::to_string(n) + " CP"), kOk);
    // Set directly to a point that no drawn line has, so a WORK that reset it would show up.
    view_.lastpoint = {3.0f, 4.0f};
    ASSERT_EQ(run(work), kOk);
    EXPECT_EQ(view_.curitem, n * 100);
    EXPECT_FLOAT_EQ(view_.lastpoint.x, 3.0f);
    ASSERT_EQ(run("FROM 0,0 TO 5,5"), kOk);
    EXPECT_NE(item(n * 100, view_.workenv.node), nullptr);
    ASSERT_EQ(run("WORK :"), kOk);
  }
}

TEST_F(ItemOrder, ScrollWithoutAConsoleWindowDoesNothing) {
  for (const char* text : {"SCROLL 5", "SCROLL 20"}) EXPECT_EQ(run(text), kOk) << text;
  EXPECT_EQ(out(), "");
}

TEST_F(ItemOrder, ReverseMirrorsNumbersAndDirections) {
  line("1", "0,0", "10,0");
  line("2", "10,0", "10,5");
  line("3", "10,5", "0,5");
  ASSERT_EQ(run("ITEM 2.5 CP"), kOk);
  out();
  ASSERT_EQ(run("REVERSE 1 3"), kOk);
  // The current number lies inside the range and is mirrored with it: 1 + 3 - 2.5 = 1.5.
  EXPECT_EQ(out(), "  3 items reversed.\n  Current line number:   1.50\n");
  expectline(geom(100), 0, 5, 10, 5, "first");
  expectline(geom(200), 10, 5, 10, 0, "second");
  expectline(geom(300), 10, 0, 0, 0, "third");
  EXPECT_EQ(view_.curitem, 150);
  // A range of one item has no numbers to exchange, so only the direction turns. The current
  // number, 1.5, is outside it and is not reported.
  ASSERT_EQ(run("REVERSE 2 2"), kOk);
  EXPECT_EQ(out(), "  1 item reversed.\n");
  expectline(geom(200), 10, 0, 10, 5, "one item");
  ASSERT_EQ(run("REVERSE 1..3"), kOk);
  expectline(geom(100), 0, 0, 10, 0, "range form");
  out();
  ASSERT_EQ(run("REVERSE 5 9"), kOk);
  // A range without items is a success that reports zero, unlike descending bounds or a third
  // number.
  EXPECT_EQ(out(), "  0 items reversed.\n");
  EXPECT_EQ(run("REVERSE 3 1"), "UIRERR");
  EXPECT_EQ(run("REVERSE 1 2 3"), "UIDSUR");
}

TEST_F(ItemOrder, ReverseInANamedSectionLeavesTheViewWhereItWas) {
  ASSERT_EQ(run("SECTION BOX"), kOk);
  line("1", "0,0", "1,0");
  line("2", "1,0", "2,0");
  ASSERT_EQ(run("WORK :"), kOk);
  zitemtree* top = view_.workenv.node;
  zitemtree* box = node(100);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(run("REVERSE (BOX,1) (BOX,2)"), kOk);
  EXPECT_EQ(view_.workenv.node, top);
  zitem* first = item(100, box);
  ASSERT_NE(first, nullptr);
  // BOX's second line ran from x = 1 to x = 2. Reversed and renumbered as the first, it starts at
  // 2.
  EXPECT_NEAR(asline(first)->geom.startx, 2.0f, 1e-4);
  EXPECT_EQ(run("REVERSE (NOSUCH,1) 2"), "USNNOT");
  EXPECT_EQ(view_.workenv.node, top);
}

TEST_F(ItemOrder, ReorderMovesARangeToNewNumbers) {
  line("5", "0,0", "1,0");
  line("6", "1,0", "2,0");
  line("7", "2,0", "3,0");
  ASSERT_EQ(run("REORDER 5 7 ITEM 20"), kOk);
  EXPECT_EQ(numbers(), (std::vector<int>{2000, 2100, 2200}));
  expectline(geom(2100), 1, 0, 2, 0, "middle");
  EXPECT_EQ(view_.curitem, 2300);
  // Inside the moved range numbers are free; the step narrows to fit below
  // the next item.
  line("24", "5,0", "6,0");
  // The target 21 lies within the range being moved, so its own items do not block it. At step 1
  // they end at 23, just below item 24.
  ASSERT_EQ(run("REORDER 20 22 ITEM 21"), kOk);
  EXPECT_EQ(numbers(), (std::vector<int>{2100, 2200, 2300, 2400}));
  // At step 1 the second item would be 24.5, past item 24. The step drops to 0.1, which gives
  // 23.5, 23.6 and 23.7.
  ASSERT_EQ(run("REORDER 21 23 ITEM 23.5"), kOk);
  EXPECT_EQ(numbers(), (std::vector<int>{2350, 2360, 2370, 2400}));
  expectline(geom(2350), 0, 0, 1, 0, "order kept");
  struct Case {
    const char* text;
    const char* code;
  };
  for (const Case c : {Case{"REORDER 1 2 3 ITEM 5", "UIDSUR"}, Case{"REORDER 23.5 23.7", "UIDMIS"},
                       Case{"REORDER 23.5 23.7 ITEM 24", "UILEXT"}, Case{"REORDER 23.7 23.5 ITEM 5", "UIRERR"},
                       Case{"REORDER 1 2 ITEM 5", kOk}, Case{"REORDER 23.5 24 ITEM 299.99", "UIRNUM"}}) {
    // An empty source range succeeds without effect. Target 24 is taken by an item outside the
    // range, and from 299.99 there is no room for four items. The numbers are compared after each
    // case, so a refusal halfway through a move would be noticed.
    EXPECT_EQ(run(c.text), c.code) << c.text;
    EXPECT_EQ(numbers(), (std::vector<int>{2350, 2360, 2370, 2400})) << c.text;
  }
}

TEST_F(ItemOrder, ReorderAndReverseAreUndone) {
  line("5", "0,0", "1,0");
  line("6", "1,0", "2,0");
  ASSERT_EQ(step("REORDER 5 6 ITEM 20"), kOk);
  ASSERT_EQ(run("UNDO"), kOk);
  EXPECT_EQ(numbers(), (std::vector<int>{500, 600}));
  expectline(geom(600), 1, 0, 2, 0, "reorder undone");
  ASSERT_EQ(step("REVERSE 5 6"), kOk);
  expectline(geom(500), 2, 0, 1, 0, "reversed");
  ASSERT_EQ(run("UNDO"), kOk);
  EXPECT_EQ(numbers(), (std::vector<int>{500, 600}));
  expectline(geom(500), 0, 0, 1, 0, "reverse undone");
}

TEST_F(ItemOrder, ReorderLayoutNumbersAndNamesTheSubSections) {
  for (const char* name : {"B", "A"}) {
    ASSERT_EQ(run(std::string("SECTION ") + name), kOk);
    ASSERT_EQ(run("WORK :"), kOk);
  }
  // Moves the two sections off 1 and 2 first, so that LAYOUT has something to renumber.
  ASSERT_EQ(run("REORDER 1 2 ITEM 7"), kOk);
  ASSERT_EQ(run("REORDER 0 300 LAYOUT"), kOk);
  EXPECT_EQ(numbers(), (std::vector<int>{100, 200}));
  // Names are blank-padded to ten characters, and the new ones follow the new numbers, replacing B
  // and A.
  EXPECT_EQ(std::string(node(100)->header->name, 10), "N1        ");
  EXPECT_EQ(std::string(node(200)->header->name, 10), "N2        ");
  EXPECT_EQ(view_.curitem, 300);
}

TEST_F(ItemOrder, ReorderLayoutPastTheNumberLimitChangesNothing) {
  for (int i = 0; i < 301; ++i) {
    // The typed quotient gives 0.01, 0.02 up to 3.01, which lets 301 sections fit. LAYOUT hands
    // out whole numbers, and the last section would need 301, stored as 30100.
    ASSERT_EQ(run("ITEM " + std::to_string(i + 1) + "/100 CP"), kOk) << i;
    ASSERT_EQ(run("SECTION S" + std::to_string(i)), kOk) << i;
    ASSERT_EQ(run("WORK :"), kOk);
  }
  const std::vector<int> before = numbers();
  ASSERT_EQ(before.size(), 301u);
  EXPECT_EQ(run("REORDER 0 300 LAYOUT"), "UILFUL");
  EXPECT_EQ(numbers(), before);
}

TEST_F(ItemOrder, SequenceChainsCopiesFromAPoint) {
  line("1", "0,0", "10,0");
  line("2", "10,5", "10,0");
  line("3", "10,5", "0,5");
  // Sets the number at which the sequence's section is created, and that number also gives it the
  // name SEQ12.
  ASSERT_EQ(run("ITEM 12 CP"), kOk);
  ASSERT_EQ(step("SEQUENCE 1 2 3 FROM 0,0"), kOk);
  zitemtree* seq = node(1200);
  ASSERT_NE(seq, nullptr);
  ASSERT_NE(seq->header, nullptr);
  EXPECT_EQ(std::string(seq->header->name, 10), "SEQ12     ");
  std::vector<int> inside = numbers(seq);
  ASSERT_EQ(inside.size(), 3u);
  expectline(&asline(item(inside[0], seq))->geom, 0, 0, 10, 0, "first");
  expectline(&asline(item(inside[1], seq))->geom, 10, 0, 10, 5, "second reversed");
  expectline(&asline(item(inside[2], seq))->geom, 10, 5, 0, 5, "third");
  // Only the copy is turned; the line in the top section keeps its direction.
  expectline(geom(200), 10, 5, 10, 0, "original kept");
  ASSERT_EQ(run("UNDO"), kOk);
  EXPECT_EQ(node(1200), nullptr);
  EXPECT_EQ(numbers(), (std::vector<int>{100, 200, 300}));
}

TEST_F(ItemOrder, SequenceFailsWithoutChangeWhenALineIsNeverReached) {
  line("1", "0,0", "10,0");
  line("2", "50,50", "60,60");
  const std::vector<int> before = numbers();
  EXPECT_EQ(run("SEQUENCE 1 2 FROM 0,0"), "UKFEND");
  EXPECT_EQ(run("SEQUENCE 1 2"), "UIDMIS");
  EXPECT_EQ(run("SEQUENCE 1 FROM 2000000,0"), "UILSIZ");
  EXPECT_EQ(run("SEQUENCE 1 7 FROM 0,0"), "UILNEX");
  EXPECT_EQ(numbers(), before);
}

}  // namespace
