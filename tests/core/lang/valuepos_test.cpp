/*
 * Checks how capturevalue cuts the value of one keyword into numbered pieces and files them in
 * gwork->capturetable. A fixture test puts a line into the command text, sets the verb and capture
 * state in gwork, and passes 1-based inclusive bounds to capturevalue. The table holds positions
 * rather than text, so its pieces have to be read back before the command text is replaced. Count
 * and state live in the shared gwork, which is why the fixture sets them before a test and clears
 * them after it. The last test drives the separator, field and bracket scanners directly.
 */
#include "core/lang/valuepos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "langtestutil.h"

namespace {

struct Entry {
  std::string text;
  int keyword;
  int component;
  // In the expected rows 1 goes with numbers such as coordinates and radii, 0 with the unitless
  // SCALE, and -1 appears only in capture state 2, for text taken whole such as CEN(O1,2).
  int kind;
  bool operator==(const Entry& o) const {
    return text == o.text && keyword == o.keyword && component == o.component && kind == o.kind;
  }
};

// GoogleTest prints an Entry through this operator when a comparison fails, in the same brace form
// as the expected rows.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "{\"" << e.text << "\", " << e.keyword << ", " << e.component << ", " << e.kind << "}";
}

class ValuePos : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    gwork->capturecount = 0;
    gwork->capturestate = 1;
  }
  // Capture is left switched off with an empty table and no verb, because gwork outlives the
  // fixture and a later test in the same process would otherwise go on capturing.
  void TearDown() override {
    gwork->capturestate = 0;
    gwork->capturecount = 0;
    gwork->parsedcmd.cmdcode = kNoVerb;
    setcmdtext("");
  }
  // Captures the value of one keyword group of the line: the value is the
  // text after the first occurrence of `after` up to `upto` (or the end).
  void capture(int verb, const std::string& line, int keyword, const std::string& after,
               const std::string& upto = "") {
    setcmdtext(line);
    gwork->parsedcmd.cmdcode = verb;
    const size_t at = line.find(after);
    // A failed ASSERT leaves only this helper, so the calling test runs on with nothing captured.
    ASSERT_NE(at, std::string::npos);
    // Turns the 0-based find result into a 1-based position. In "LINE TO 10,20" the text "TO " is
    // found at 5, so start is 5 + 3 + 1 = 9, the digit 1, and end is 13. For "LINE TO " start is 9
    // and end 8, which is how an empty value arrives.
    const int start = static_cast<int>(at + after.size()) + 1;
    int end = static_cast<int>(line.size());
    if (!upto.empty()) end = static_cast<int>(line.find(upto, at + after.size()));
    capturevalue(keyword, start, end);
  }
  std::vector<Entry> entries() const {
    std::vector<Entry> out;
    for (int i = 0; i < gwork->capturecount; ++i) {
      const zcaptureentry& e = gwork->capturetable[i];
      // Positions are 1-based and inclusive at both ends: start 9 and end 10 read two characters
      // from offset 8.
      out.push_back({std::string(gwork->cmdtext + e.start - 1, static_cast<size_t>(e.end - e.start + 1)),
                     e.keyword, e.component, e.kind});
    }
    return out;
  }
};

struct CaptureCase {
  const char* what;
  int state;
  int verb;
  const char* line;
  int keyword;
  const char* after;
  std::vector<Entry> want;
};

// Some rows change only the state, the verb or the keyword, since all three decide the result: X
// is an axis word after TO but an ordinary first component after FROM, and BLEND files its number
// under KEY_RADIUS although no keyword was passed.
TEST_F(ValuePos, SplitsValuesIntoComponents) {
  const CaptureCase cases[] = {
      {"point", 1, kImpliedDrawVerb, "LINE TO 10,20", KEY_TO, "TO ", {{"10", KEY_TO, 1, 1}, {"20", KEY_TO, 2, 1}}},
      {"point with trailing blank", 1, kImpliedDrawVerb, "LINE TO 10 20 ", KEY_TO, "TO ",
       {{"10", KEY_TO, 1, 1}, {"20", KEY_TO, 2, 1}}},
      {"axis X", 1, kImpliedDrawVerb, "LINE TO X 5", KEY_TO, "TO ", {{"5", KEY_TO, 1, 1}}},
      {"axis Y", 1, kImpliedDrawVerb, "LINE TO y 5", KEY_TO, "TO ", {{"5", KEY_TO, 2, 1}}},
      {"axis word only for the axis keywords", 1, kImpliedDrawVerb, "LINE FROM X 5", KEY_FROM, "FROM ",
       {{"X", KEY_FROM, 1, 1}, {"5", KEY_FROM, 2, 1}}},
      {"enclosing brackets", 1, kImpliedDrawVerb, "LINE TO ((A+1,B))", KEY_TO, "TO ",
       {{"A+1", KEY_TO, 1, 1}, {"B", KEY_TO, 2, 1}}},
      {"brackets that do not enclose", 1, kImpliedDrawVerb, "LINE TO (A)+(B),3", KEY_TO, "TO ",
       {{"(A)+(B)", KEY_TO, 1, 1}, {"3", KEY_TO, 2, 1}}},
      {"LENXORD", 1, kImpliedDrawVerb, "LINE TO lenxord(A+1,B)", KEY_TO, "TO ",
       {{"A+1", KEY_TO, 1, 1}, {"B", KEY_TO, 2, 1}}},
      {"LENXORD second argument after a blank", 1, kImpliedDrawVerb, "LINE TO LENXORD(A, B)", KEY_TO, "TO ",
       {{"A", KEY_TO, 1, 1}, {" B", KEY_TO, 2, 1}}},
      {"LENXORD of one argument", 1, kImpliedDrawVerb, "LINE TO LENXORD(A)", KEY_TO, "TO ", {}},
      {"VECBYANG", 1, kImpliedDrawVerb, "LINE TO VECBYANG(7,45)", KEY_TO, "TO ", {{"7", KEY_TO, 1, 1}}},
      {"MIDOFFSET", 1, kImpliedDrawVerb, "LINE TO MIDOFFSET(O1,2,3)", KEY_TO, "TO ", {{"2,3", KEY_TO, 2, 1}}},
      {"coordinate variable", 1, kImpliedDrawVerb, "LINE TO P1", KEY_TO, "TO ", {}},
      {"other function", 1, kImpliedDrawVerb, "LINE TO CEN(O1,2)", KEY_TO, "TO ", {}},
      {"other function, replacement", 2, kImpliedDrawVerb, "LINE TO CEN(O1,2)", KEY_TO, "TO ",
       {{"CEN(O1,2)", KEY_TO, 1, -1}}},
      {"whole unitless", 1, kImpliedDrawVerb, "LINE SCALE 2", KEY_SCALE, "SCALE ", {{"2", KEY_SCALE, 1, 0}}},
      {"whole length", 1, kImpliedDrawVerb, "LINE RADIUS 2.5", KEY_RADIUS, "RADIUS ", {{"2.5", KEY_RADIUS, 1, 1}}},
      {"not captured for the verb", 1, VERB_PANEL, "PANEL ROTATE 90", KEY_ROTATE, "ROTATE ", {}},
      {"HEADSIZE of PANEL", 1, VERB_PANEL, "PANEL HEADSIZE 3", KEY_HEADSIZE, "HEADSIZE ",
       {{"3", KEY_HEADSIZE, 1, 1}}},
      {"nothing for CHOP", 1, VERB_CHOP, "CHOP AT 3", KEY_AT, "AT ", {}},
      {"BLEED offset", 1, VERB_BLEED, "BLEED OFFSET 1 2,3 4 5", KEY_OFFSET, "OFFSET ",
       {{"1", KEY_OFFSET, 1, 1}, {" 2", KEY_OFFSET, 2, 1}, {",3", KEY_OFFSET, 3, 1}, {" 4", KEY_OFFSET, 4, 1}}},
      {"ANGLEOFF third field", 1, VERB_ANGLEOFF, "ANGLEOFF O1 O2 12.5", kNoKeyword, "ANGLEOFF ",
       {{" 12.5", kNoKeyword, 3, 1}}},
      {"BLEnd one number", 1, VERB_BLEND, "BLEND 5", kNoKeyword, "BLEND ", {{"5", KEY_RADIUS, 1, 1}}},
      {"BLEnd number and references", 1, VERB_BLEND, "BLEND 5 O1 O2", kNoKeyword, "BLEND ",
       {{"5", KEY_RADIUS, 1, 1}}},
      {"BLEnd, replacement", 2, VERB_BLEND, "BLEND 5 O1 O2", kNoKeyword, "BLEND ",
       {{"5", KEY_RADIUS, 1, 1}, {"O1", kNoKeyword, 1, -1}, {"O2", kNoKeyword, 2, -1}}},
      {"THRough of CONstruct, replacement", 2, VERB_CONSTRUCT, "CONSTRUCT THROUGH 4 O1 3,4", KEY_THROUGH,
       "THROUGH ", {{"O1", KEY_THROUGH, 1, -1}, {"3,4", KEY_THROUGH, 2, -1}}},
      {"THRough of CONstruct, type check", 1, VERB_CONSTRUCT, "CONSTRUCT THROUGH 4 O1 3,4", KEY_THROUGH,
       "THROUGH ", {}},
      {"CONstruct leading value without separator", 2, VERB_CONSTRUCT, "CONSTRUCT O1", kNoKeyword,
       "CONSTRUCT ", {{"O1", kNoKeyword, 1, -1}}},
      {"NICKADD STEp pair", 1, VERB_NICKADD, "NICKADD STEP 5,6", KEY_STEP, "STEP ",
       {{"5", KEY_STEP, 1, 1}, {"6", KEY_STEP, 2, 1}}},
      {"NICKADD STEp without separator", 1, VERB_NICKADD, "NICKADD STEP 5", KEY_STEP, "STEP ",
       {{"5", KEY_STEP, 1, 1}}},
      {"NICKADD CORner without separator", 1, VERB_NICKADD, "NICKADD CORNER P1", KEY_CORNER, "CORNER ", {}},
      {"STEp of another verb", 1, kImpliedDrawVerb, "LINE STEP 5", KEY_STEP, "STEP ", {}},
      {"empty value", 1, kImpliedDrawVerb, "LINE TO ", KEY_TO, "TO ", {}},
  };
  for (const CaptureCase& c : cases) {
    // Entries are appended behind the current count, so without this reset a row would also see
    // the entries of the rows before it.
    gwork->capturecount = 0;
    gwork->capturestate = static_cast<int16_t>(c.state);
    capture(c.verb, c.line, c.keyword, c.after);
    EXPECT_EQ(entries(), c.want) << c.what;
  }
}

TEST_F(ValuePos, NamedValuesInReplacementState) {
  gwork->capturestate = 2;
  // Position 10 is the B of BOX, the word after the verb.
  gwork->nextpos = 10;
  capture(VERB_GEOMTOOL, "GEOMTOOL BOX WITH L=10 W=2.5 LONGNAME=3 X= =4", KEY_WITH, "WITH ");
  // Only L=10 and W=2.5 are kept. LONGNAME=3, the empty X= and the nameless =4 leave no entry, and
  // neither do they stop the scan with a message.
  EXPECT_EQ(entries(), (std::vector<Entry>{{"10", KEY_WITH, 1, 1}, {"2.5", KEY_WITH, 1, 1}}));
}

TEST_F(ValuePos, TableFullDropsSilently) {
  // One free slot is left: the first value takes it, and the second leaves the count where it is
  // without raising a message.
  gwork->capturecount = kCaptureEntries - 1;
  capture(kImpliedDrawVerb, "LINE SCALE 2", KEY_SCALE, "SCALE ");
  EXPECT_EQ(gwork->capturecount, kCaptureEntries);
  capture(kImpliedDrawVerb, "LINE SCALE 3", KEY_SCALE, "SCALE ");
  EXPECT_EQ(gwork->capturecount, kCaptureEntries);
  EXPECT_TRUE(msgok());
  // A split value needs room for both of its entries.
  gwork->capturecount = kCaptureEntries - 1;
  capture(kImpliedDrawVerb, "LINE TO 1,2", KEY_TO, "TO ");
  EXPECT_EQ(gwork->capturecount, kCaptureEntries - 1);
}

TEST_F(ValuePos, OffSwitchCapturesNothing) {
  // The switch is turned off after SetUp has set it to 1, and the same line that gives two entries
  // in state 1 now gives none.
  gwork->capturestate = 0;
  capture(kImpliedDrawVerb, "LINE TO 10,20", KEY_TO, "TO ");
  EXPECT_EQ(gwork->capturecount, 0);
}

// What the replacement service does with the table: every captured number
// is rewritten in place, from the last entry back so that earlier positions
// stay valid.
TEST_F(ValuePos, RewritesAStatementInPlace) {
  std::string line = "LINE FROM 1,2 TO X 30 RADIUS 4";
  setcmdtext(line);
  gwork->parsedcmd.cmdcode = kImpliedDrawVerb;
  capturevalue(KEY_FROM, 11, 14);   // "1,2 "
  capturevalue(KEY_TO, 18, 22);     // "X 30 "
  capturevalue(KEY_RADIUS, 30, 30);  // "4"
  // FROM gives two entries, while TO and RADIUS give one each; the loop below relies on them
  // standing in text order.
  ASSERT_EQ(gwork->capturecount, 4);
  // Going forwards would break the stored positions: replacing the 1 at column 11 by "(1*U1)" adds
  // five characters and would move the 2 from column 13 to 18.
  for (int i = gwork->capturecount - 1; i >= 0; --i) {
    const zcaptureentry& e = gwork->capturetable[i];
    const size_t from = static_cast<size_t>(e.start - 1);
    const size_t n = static_cast<size_t>(e.end - e.start + 1);
    const std::string number = line.substr(from, n);
    line.replace(from, n, "(" + number + "*U" + std::to_string(e.component) + ")");
  }
  EXPECT_EQ(line, "LINE FROM (1*U1),(2*U2) TO X (30*U1) RADIUS (4*U1)");
}

// Uses plain TEST without the fixture, so it has to call ensurecore itself before touching the
// command text.
TEST(ValuePosScan, SeparatorsAndFields) {
  ensurecore();
  setcmdtext("F(A, B) C");
  int bracket = 0;
  int pos = 0;
  firstseparator(1, 9, &bracket, &pos);
  // The comma at 4 and the blank at 5 lie inside the brackets and do not count as separators; the
  // expected position 7 is the closing bracket. The flag is 1 for a bracketed stretch and -1
  // below, where a closing bracket has no partner.
  EXPECT_EQ(bracket, 1);
  EXPECT_EQ(pos, 7);
  setcmdtext("A) B");
  firstseparator(1, 4, &bracket, &pos);
  EXPECT_EQ(bracket, -1);
  int fs = 0;
  int fe = 0;
  setcmdtext(" ,AB,C");
  nextfield(1, 6, &fs, &fe);
  // The leading blank and comma are skipped, so the field is AB at 3 to 4 and stops before the
  // next comma.
  EXPECT_EQ(fs, 3);
  EXPECT_EQ(fe, 4);
  setcmdtext("((A)+(B))");
  int s = 1;
  int e = 9;
  stripbrackets(&s, &e);
  // Only the outer pair goes. What remains, "(A)+(B)", also begins and ends with a bracket, but
  // those two do not belong together, so stripping has to stop there.
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 8);
  setcmdtext("");
}

}  // namespace
