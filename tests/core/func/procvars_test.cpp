// Process variables read through compiled expressions: constants, unit
// factors, the digitised position, the terminal record, the texts of the
// document and labels, and the faults of names without a value.
#include "core/func/procvars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <unistd.h>

#include "core/func/valuestack.h"
#include "core/ws/wssave.h"
#include "core/model/terminal.h"
#include "core/model/view.h"
#include "core/style/labeltables.h"
#include "exprfixture.h"

namespace {

// Adds a current view and the terminal record to the document fixture. Both are reached through
// globals, so the teardown resets the record and detaches view_ before the fixture goes away.
class ProcVarsTest : public ExprDocTest {
 protected:
  void TearDown() override {
    gterminal = zterminal{};
    setcurview(nullptr);
    ExprDocTest::TearDown();
  }
  // A view whose digitised position is (x, y) with the angle (radians).
  void digitise(float x, float y, float angle) {
    iinitview_impl(&view_);
    // Without this flag the point would not count as digitised.
    view_.curpointset = 1;
    view_.lastpoint = {x, y};
    view_.lastangle = angle;
    setcurview(&view_);
  }
  zview_tag view_{};
};

TEST_F(ProcVarsTest, ConstantsAndUnitFactorsInBothUnits) {
  struct Case {
    const char* expr;
    float mm;
    float inch;
  };
  const Case cases[] = {
      {"#I", 25.4f, 1.0f},          {"#M", 1.0f, 1.0f / 25.4f}, {"#SCUT", 120, 120},
      {"#SCPEN", 134, 134},         {"#LASER1", 140, 140},      {"#LASER20", 159, 159},
      {"#DEFAULT", 1e21f, 1e21f},   {"#OUTSCALE", 0.5f, 0.5f},  {"#BITMAPPED", 1, 1},
      {"#ALIgned", 0, 0},           {"#VERsion", 10020, 10020}, {"#VERLS", 0, 0},
      {"#LBSKG", 0.45359236f, 0.45359236f},
      // Names without a value of their own still give one real.
      {"#ANOMCOUNT+#ANOMSEL+#ANOMALL+7", 7, 7},
  };
  for (const Case& c : cases) {
    // Set again for each row because the inch half of the row before changed it.
    doc_.unitscale = 1.0f;
    EXPECT_FLOAT_EQ(real(c.expr), c.mm) << c.expr << failed_;
    useinch();
    EXPECT_FLOAT_EQ(real(c.expr), c.inch) << c.expr << failed_;
  }
}

TEST_F(ProcVarsTest, DigitisedPositionAndItsFailures) {
  // No view is current yet. The position and the angle report this with different codes.
  EXPECT_TRUE(std::isnan(real("#X")));
  EXPECT_TRUE(failedwith("UIDPOS"));
  EXPECT_TRUE(std::isnan(real("#A")));
  EXPECT_TRUE(failedwith("UILCUR"));

  // An angle this large is refused, while the position of the same point still reads.
  digitise(50.0f, 20.0f, 1e11f);
  EXPECT_FLOAT_EQ(real("#X"), 50.0f);
  useinch();
  EXPECT_FLOAT_EQ(real("#X"), 50.0f / 25.4f);
  EXPECT_TRUE(std::isnan(real("#A")));
  EXPECT_TRUE(failedwith("UIDANG"));

  // The angle is normalised to (-180, 180].
  digitise(0.0f, 0.0f, 3.0f * 3.14159265f / 2.0f);
  EXPECT_NEAR(real("#A"), -90.0f, 1e-3f);
  // Item numbers are stored in hundredths, so 250 reads as 2.5.
  view_.curitem = 250;
  EXPECT_FLOAT_EQ(real("#C"), 2.5f);
}

TEST_F(ProcVarsTest, TerminalRecord) {
  struct Case {
    uint8_t key;
    float value;
  };
  for (const Case& c : {Case{3, 1}, Case{29, 2}, Case{30, 3}, Case{31, 4}, Case{10, 5}, Case{65, 6}}) {
    gterminal.termkey = c.key;
    EXPECT_FLOAT_EQ(real("#TERMKEY"), c.value) << int(c.key);
  }
  // One stored answer code feeds both variables, so at most the matching one reads 1.
  gterminal.answercode = kAnswerNext;
  EXPECT_FLOAT_EQ(real("#NEXt"), 1.0f);
  EXPECT_FLOAT_EQ(real("#ACCept"), 0.0f);
  EXPECT_FLOAT_EQ(real("#SELection"), 204.0f);
}

TEST_F(ProcVarsTest, StoredCreatingVersion) {
  struct Case {
    int16_t version;
    float real;
    const char* text;
  };
  // Version 0 gives 0 and an empty text. The number is not always the start of the range in the
  // text: 10010 gives 3.25 for 3.25-4.2x, but 10005 gives 3.0 for 1.x-3.1x.
  const Case cases[] = {{0, 0, ""},
                        {10005, 3.0f, "PlenorCAD 1.x-3.1x"},
                        {10010, 3.25f, "PlenorCAD 3.25-4.2x"},
                        {10012, 4.41f, "PlenorCAD 4.41-5.2x"},
                        {10020, 6.0f, "PlenorCAD 6.0-6.33"},
                        {10640, 6.64f, "PlenorCAD 6.64"}};
  for (const Case& c : cases) {
    doc_.creatingversion = c.version;
    EXPECT_FLOAT_EQ(real("#VERLS"), c.real) << c.version;
    EXPECT_EQ(text("#VERLS$"), c.text) << c.version;
  }
}

TEST_F(ProcVarsTest, NumbersThatNameNoVariable) {
  // Compiled code carrying such a number is damaged: a code, and for a text
  // still exactly one new text.
  clearcmdstate();
  pvreal(196);
  EXPECT_TRUE(msgis("AICODE"));
  // Unlike the text case below, a real that fails here pushes nothing.
  EXPECT_EQ(realtop(), 0);
  clearmsg();
  pvtext(57);
  EXPECT_TRUE(msgis("AICODE"));
  EXPECT_EQ(texttop(), 1);
  clearmsg();
  clearcmdstate();
}

TEST_F(ProcVarsTest, UnitAndSideTexts) {
  doc_.unitscale = 1.0f;
  EXPECT_EQ(text("#UNITAB$"), "mm");
  EXPECT_EQ(text("#UNIT$"), "millimeters");
  useinch();
  EXPECT_EQ(text("#UNITAB$"), "in");
  EXPECT_EQ(text("#UNIT$"), "inches");
  // The front end's translation replaces the label.
  isetguilabel(kLabelIn, "zoll");
  EXPECT_EQ(text("#UNITAB$"), "zoll");
  // The label table is shared by all tests, so the built-in words are put back.
  initlabeltables();

  struct Case {
    float side;
    const char* sidep;
    const char* side2;
  };
  // The two texts split at different places: only a negative side is printed, and only a positive
  // one is inside. Side 0 is therefore unprinted and outside.
  for (const Case& c : {Case{-1, "printed", "outside"}, Case{0, "unprinted", "outside"},
                        Case{1, "unprinted", "inside"}}) {
    setrealvarbyname(&doc_, "SIDE", c.side);
    EXPECT_EQ(text("#SIDEP$"), c.sidep) << c.side;
    EXPECT_EQ(text("#SIDE$"), c.side2) << c.side;
  }
  EXPECT_EQ(text("#OPTCURsor$"), "ON");
  EXPECT_EQ(text("#CONsole$"), "X");
  EXPECT_EQ(text("#SYStem$"), "MS");
  // The plotters are the plot drivers, then the EPSF output; no punch
  // driver is carried.
  EXPECT_EQ(text("#PLOtters$"), "PRTMANu EPSFOUTd");
  EXPECT_EQ(text("#PUNch$"), "");
}

TEST_F(ProcVarsTest, JustificationAndFormatTexts) {
  // Codes run row by row, three to a row, so code 5 is the middle row's right. The top and bottom
  // centre texts end in a blank.
  const char* const justified[] = {"Top Left", "Top ",        "Top Right",
                                   "Left",     "Center",      "Right",
                                   "Bottom Left", "Bottom ", "Bottom Right"};
  for (int code = 0; code <= 8; ++code) {
    doc_.drawdefaults.justification = static_cast<int16_t>(code);
    EXPECT_EQ(text("#JUStify$"), justified[code]) << code;
  }
  struct Case {
    char letter;
    int count;
    const char* text;
  };
  // A count of 3 is left out for 'F' and '`', while 'Q' with 2 writes it before its slashes. '.'
  // puts a point after the count, 'D' writes the count alone, and 'U' gives an empty text.
  const Case formats[] = {{'F', 3, "/"},  {'Q', 2, "2//"}, {'D', 2, "2"}, {'.', 4, "4."},
                          {'`', 3, "`"},  {'U', 99, ""},    {'D', 12, "12"}};
  for (const Case& c : formats) {
    doc_.drawdefaults.numformat = c.letter;
    doc_.drawdefaults.numdecimals = static_cast<int16_t>(c.count);
    EXPECT_EQ(text("#BFORmat$"), c.text) << c.letter << c.count;
  }
}

TEST_F(ProcVarsTest, ErrorTextNeedsAFailedCommand) {
  // A command that succeeds leaves no error code behind, so reading the text is itself an error.
  ASSERT_EQ(run("SET A=1"), 1);
  EXPECT_EQ(text("#Error$"), "<failed>");
  EXPECT_TRUE(failedwith("UIENON"));
  // The code is six characters without a terminator, hence the copy of exactly six.
  std::memcpy(gwork->expr.lastcode, "UIDVAL", 6);
  EXPECT_EQ(text("#Error$"), "UIDVAL");
}

TEST_F(ProcVarsTest, DateAndTimeTexts) {
  std::tm t{};
  // tm counts years from 1900 and months from 0, so 107 and 2 mean March 2007.
  t.tm_year = 107;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 4;
  t.tm_sec = 7;
  char out[16];
  datetext(t, out);
  EXPECT_STREQ(out, "03/05/2007");
  timetext(t, out);
  EXPECT_STREQ(out, "09:04:07");
  // Years before 2000 also get four digits.
  t.tm_year = 99;
  datetext(t, out);
  EXPECT_STREQ(out, "03/05/1999");
}

TEST_F(ProcVarsTest, TextThatDoesNotFitTheStackStillTakesOneEntry) {
  // Fill the text pool to its last few characters.
  clearcmdstate();
  // Leaves at most three characters free, too few for the eleven needed.
  const std::string filler(kCmdTextStoreSize - 3, 'x');
  pushtext(filler.data(), static_cast<int>(filler.size()));
  ASSERT_TRUE(msgok());
  doc_.unitscale = 1.0f;
  pvtext(TPV_UNIT);  // "millimeters" needs 11
  EXPECT_TRUE(msgis("UITBUF"));
  // The filler and the entry for the refused text. Code that pops one text per variable stays in
  // step even after the failure.
  EXPECT_EQ(texttop(), 2);
  clearmsg();
  clearcmdstate();
}

TEST_F(ProcVarsTest, LineEndDirections) {
  zitem* it = nullptr;
  allocitem(&it, ITEM_LINE);
  zlineitem* l = asline(it);
  l->geom = zgeomline{10.0f, -1.0f, 0.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f};
  // Angles come back in degrees and run up to 360: the second case is 270, not -90.
  EXPECT_NEAR(lineendangle(it, 0), 90.0f, 1e-3f);
  l->geom = zgeomline{10.0f, -1.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_NEAR(lineendangle(it, 1), 270.0f, 1e-3f);
  ideleteitem_impl(&it);
  allocitem(&it, ITEM_TEXT);
  // An item that is no line has no direction; the result is 0 together with a message.
  EXPECT_FLOAT_EQ(lineendangle(it, 0), 0.0f);
  EXPECT_TRUE(msgis("UILDAT"));
  clearmsg();
  ideleteitem_impl(&it);
}

// The found line is the first item of the duplicate-item design that is no
// construction line.
TEST_F(ProcVarsTest, FoundLineOfTheDuplicateItemDesign) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's directory.
  const fs::path dir = fs::path(::testing::TempDir()) / ("dupitem_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path saved = fs::current_path();
  zdoc_tag design{};
  iinitdoc_impl(&design);
  zitemtree* r = root(&design);
  zitem* con = nullptr;
  allocitem(&con, ITEM_CONLINE);
  // Comes first in the design, so the search has to pass over it to reach item 200.
  ashdr(con)->itemnum = 100;
  ascon(con)->vector = {1.0f, 0.0f};
  additemnode(&design, con, r, nullptr);
  // Runs from (5, 40) to (5, 0), which gives the length 40 and the direction 270 at both ends
  // expected below.
  line(r, 200, 5, 40, 5, 0, 2, 3, &design);  // along -y
  ASSERT_EQ(savedesignfile(&design, (dir / "DUPITEM.QRD").string().c_str(), 4), 1);
  // From here on the values can come only from the saved file.
  freedoc(&design);
  // The design is looked up in the current directory, so the test has to move there.
  fs::current_path(dir);
  EXPECT_NEAR(real("#FLINEAT"), 270.0f, 1e-3f) << failed_;
  EXPECT_NEAR(real("#FLINEFIN"), 270.0f, 1e-3f);
  EXPECT_FLOAT_EQ(real("#FLINELEN"), 40.0f);
  EXPECT_FLOAT_EQ(real("#FLINETYPE"), 2.0f);
  EXPECT_FLOAT_EQ(real("#FLINERAD"), 0.0f);
  // Go back before the directory is removed, so that the process does not stay in a deleted one.
  // This also takes the design out of reach for the last check.
  fs::current_path(saved);
  fs::remove_all(dir);
  // Without the design there is no found line.
  EXPECT_FLOAT_EQ(real("#FLINEAT"), 0.0f);
}

}  // namespace
