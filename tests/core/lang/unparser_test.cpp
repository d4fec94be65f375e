// Keywords and leading values written back as command text.
#include "core/lang/unparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/compilecmd.h"
#include "core/lang/errorreport.h"
#include "core/lang/icode.h"
#include "core/lang/keycompile.h"
#include "core/lang/keygetters.h"
#include "core/lang/lexer.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/model/varname.h"
#include "korvid/context.h"
#include "tests/core/lang/langtestutil.h"

namespace {

// Checks that parsed commands can be written back as command text. Most tests fill gwork's parsed
// command by hand: they set the verb, push values and texts, then close the keyword that owns
// them, and unparse returns what was written to the command text. The last test goes the whole way
// round, compiling a statement, rebuilding it and compiling the result again. All of this works on
// the shared gwork, so SetUp and TearDown clear the command state and messages and put the former
// verb code back.
class Unparser : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    savedcode_ = gwork->parsedcmd.cmdcode;
    clearcmdstate();
    clearmsg();
  }
  void TearDown() override {
    clearcmdstate();
    clearmsg();
    gwork->parsedcmd.cmdcode = savedcode_;
    gwork->cmdtextlen = 0;
  }
  static void values(std::initializer_list<float> vs) {
    for (float v : vs) pushcmdvalue(v);
  }
  static void text(const std::string& t) { pushcmdtext(t.data(), static_cast<int>(t.size())); }
  static std::string unparse(int k, float magnitude = 1.0f) {
    unparsekeyword(k, magnitude);
    return cmdtext();
  }
  int32_t savedcode_ = kNoCommand;
};

TEST_F(Unparser, KeywordNamesAndValueForms) {
  struct zcase {
    int verb;
    int keyword;
    std::vector<float> values;
    std::vector<std::string> texts;
    const char* want;
  };
  // Item ranges are pairs of low and high: {5, 1e10} has an open end and becomes "5..", while {0,
  // 8, 3, 3} gives "..8" and then a plain 3 because both ends are equal. The verb matters as much
  // as the keyword: NEAR drops its point under DRAG and writes it under LIST. NEGATE names its
  // axes by value, 2 for Y alone and 3 for X and Y.
  const zcase cases[] = {
      {VERB_LIST, KEY_ITEMS, {5, 1e10f}, {}, "ITE 5.."},
      {VERB_LIST, KEY_ITEMS, {0, 8, 3, 3}, {}, "ITE ..8 3"},
      {VERB_LIST, KEY_COLOR, {}, {}, "COLOR"},
      {VERB_LIST, KEY_COLOR, {3, 2.5f}, {}, "COLOR 3 2.5"},
      {VERB_SAVE, KEY_FILE, {}, {"a.qrd"}, "FILE a.qrd"},
      {VERB_PUT, KEY_FILE, {2}, {}, "FILE 2"},
      {VERB_COPY, KEY_FROM, {1, -2}, {}, "FROM (1,-2)"},
      {VERB_COPY, KEY_NEGATE, {3}, {}, "NEG X Y"},
      {VERB_COPY, KEY_NEGATE, {2}, {}, "NEG Y"},
      {VERB_COPY, KEY_ABOUTLINE, {3.5f}, {"A:B"}, "ABOUTLINE (A:B,3.5)"},
      {VERB_DRAG, KEY_NEAR, {1, 2}, {}, "NEAR"},
      {VERB_LIST, KEY_NEAR, {1, 2}, {}, "NEAR (1,2)"},
      {VERB_TEXT, KEY_FONT, {}, {"it's"}, "FONT \"it's\""},
      {VERB_LIST, KEY_AXIS, {}, {}, "AXIS"},
  };
  for (const zcase& c : cases) {
    clearcmdstate();
    gwork->parsedcmd.cmdcode = c.verb;
    for (float v : c.values) pushcmdvalue(v);
    for (const std::string& t : c.texts) text(t);
    // Closing comes after the pushes, since it hands the values and texts gathered so far to this
    // keyword.
    closekeyword(c.keyword);
    EXPECT_EQ(unparse(c.keyword), c.want);
    EXPECT_TRUE(msgok());
  }
}

TEST_F(Unparser, TextLiterals) {
  struct zcase {
    std::string text;
    const char* want;
  };
  // Double quotes are the default, single quotes are used when the text holds double ones, and a
  // text with both kinds doubles the inner double quotes. Control codes stand outside the quotes
  // by name, or by number as with 0x9f, which is 159. In the cursor address the bytes 0x14 (20)
  // and 0x10 (16) appear as 12 and 8, each 8 less. The literal "A\x89" "B" is split because B is a
  // hex digit and would be read as part of the escape.
  const zcase cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"say \"hi\"", "'say \"hi\"'"},
      {"it's \"x\"", "\"it's \"\"x\"\"\""},
      {"A\x89" "B", "\"A\" #RED$ \"B\""},
      {"\x07" "x", "#BEE$ \"x\""},
      {"\x9f", "#159"},
      {"\x94\x14\x10" "Z", "#DCA12.8$ \"Z\""},
      // A cursor address cut short by the end of the text.
      {"A\x94\x14", "\"A\" #DCA12$"},
      {"A\x94", "\"A\" #DCA$"},
  };
  for (const zcase& c : cases) {
    char buffer[64];
    int length = 0;
    ASSERT_TRUE(quotetext(c.text.data(), static_cast<int>(c.text.size()), buffer, &length, sizeof buffer));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), c.want);
  }
  // The quoted form of abcd needs six characters, so four are too few; the call fails and length
  // stays 0.
  char small[4];
  int length = 0;
  EXPECT_FALSE(quotetext("abcd", 4, small, &length, sizeof small));
  EXPECT_EQ(length, 0);
}

TEST_F(Unparser, LeadingValuesByVerb) {
  struct zcase {
    int verb;
    std::vector<float> values;
    std::vector<std::string> texts;
    const char* want;
  };
  const zcase cases[] = {
      {VERB_UNITS, {1}, {}, " I"},
      {VERB_UNITS, {0}, {}, " M"},
      {VERB_OPTION, {6}, {}, " BRIDGES ON"},
      {VERB_OPTION, {9}, {}, " PLOTFIT OFF"},
      {VERB_SELECTION, {5, 8, 1, 1e10f}, {"A", ""}, " (A,5)..(A,8) (1).."},
      {VERB_DELETE, {2.5f, 2.5f}, {""}, " (2.5)"},
      {VERB_ZOOM, {1, 2, 3, 4}, {}, " (1,2) (3,4)"},
      {VERB_FORMAT, {4096 + 3}, {}, " 3/"},
      {VERB_SEARCH, {0, 1, 3}, {"lib", "lib", ""}, " lib,T I =,L"},
      {VERB_EXECUTE, {}, {"MYFILE"}, " MYFILE"},
      {VERB_PRINT, {}, {"a", "b"}, " \"a\" \"b\""},
      {VERB_TRANSFORM, {1, 2, 1}, {}, " (1,2)"},
      {VERB_ANGLEOFF, {3, 1.5f, 2}, {}, " 3  1.5 2"},  // each value once
      {VERB_BYE, {1}, {}, ""},
  };
  for (const zcase& c : cases) {
    clearcmdstate();
    gwork->parsedcmd.cmdcode = c.verb;
    for (float v : c.values) pushcmdvalue(v);
    for (const std::string& t : c.texts) text(t);
    // kFreeValuesKey is the slot for values that stand before any keyword.
    closekeyword(kFreeValuesKey);
    EXPECT_EQ(unparse(kFreeValuesKey), c.want) << c.want;
  }
}

TEST_F(Unparser, NumbersTakeTheFormatOfTheMagnitude) {
  gwork->parsedcmd.cmdcode = VERB_LIST;
  values({0.5f});
  closekeyword(KEY_WIDTH);
  EXPECT_EQ(unparse(KEY_WIDTH, 1.0f), "WID 0.5");
  // The value is the same 0.5; only the magnitude passed in decides between decimals and
  // fractions.
  EXPECT_EQ(unparse(KEY_WIDTH, 25.4f), "WID 1/2");  // fractions for inch documents
}

TEST_F(Unparser, VariablePathsFromTheNameList) {
  gwork->parsedcmd.cmdcode = VERB_SELECTION;
  // Closing with nothing pushed marks the keyword as present. Variable names are kept in varnames,
  // apart from the values and texts, so the name and its count are filled in separately.
  closekeyword(KEY_VARIABLE);
  zvarname& name = gwork->parsedcmd.varnames[0];
  name = zvarname{};
  setcmdtext("R.X$");
  // Columns count from 1 and the last one is included, so 1 to 4 covers all of R.X$.
  parsevarpath(1, 4, &name);
  gwork->parsedcmd.varnamecount = 1;
  EXPECT_EQ(unparse(KEY_VARIABLE), "VAR R.X$");
}

TEST_F(Unparser, ATextPastTheLineIsLeftOut) {
  gwork->parsedcmd.cmdcode = VERB_PRINT;
  // Each text costs its length plus a blank and two quotes. The first takes 2003, the second would
  // add 2103 and pass the end of the line, and the third needs only 4 and still fits after the
  // first.
  text(std::string(2000, 'a'));
  text(std::string(2100, 'b'));
  text("c");
  closekeyword(kFreeValuesKey);
  const std::string line = unparse(kFreeValuesKey);
  EXPECT_EQ(msgcode(), "UITBUF");
  EXPECT_EQ(line.size(), 2003u + 4u);  // the first and the last text
  EXPECT_EQ(line.substr(line.size() - 4), " \"c\"");
}

TEST_F(Unparser, ReferencesAfterOneLeftOutAreWrittenWhole) {
  gwork->parsedcmd.cmdcode = VERB_SELECTION;
  // Each text owns two numbers, and a high end of 0 means a single item. The first reference takes
  // 2 + 4000 + 3 = 4005 characters and the second would add 95 more, so it is left out. The third
  // must still open with its own blank and bracket, as " (3)", and not continue from the one that
  // is missing.
  values({1, 0, 2, 0, 3, 0});
  text(std::string(4000, 'a'));
  text(std::string(90, 'b'));  // passes the line's limit
  text("");
  closekeyword(kFreeValuesKey);
  // Confirms that pushing the long texts raised nothing, so the UITBUF below comes from the
  // unparsing.
  ASSERT_TRUE(msgok());
  const std::string line = unparse(kFreeValuesKey);
  EXPECT_EQ(msgcode(), "UITBUF");
  EXPECT_EQ(line.size(), 4005u + 4u);
  EXPECT_EQ(line.substr(line.size() - 8), "a,1) (3)");
}

// A caller writes the keyword to show it beside the failure it found.
TEST_F(Unparser, APendingFailureKeepsTheValuesAndStaysTheReport) {
  gwork->parsedcmd.cmdcode = VERB_LIST;
  values({3.5f});
  closekeyword(KEY_TYPE);
  setmsg("UIDINT");
  EXPECT_EQ(unparse(KEY_TYPE), "TYPE 3.5");
  EXPECT_EQ(msgcode(), "UIDINT");

  clearcmdstate();
  gwork->parsedcmd.cmdcode = VERB_PRINT;
  // This text cannot fit, which would normally leave UITBUF; the code that was already pending has
  // to survive it.
  text(std::string(4100, 'a'));
  closekeyword(kFreeValuesKey);
  setmsg("UIDINT");
  unparse(kFreeValuesKey);
  EXPECT_EQ(msgcode(), "UIDINT");
}

TEST_F(Unparser, NumberFormatOfTheFormatKeyword) {
  // getkeynumformat changes the shared core settings when a FORMAT keyword is present, so the old
  // ones are noted here to prove at the end that they are back.
  const char letter = coresettings->inchformat;
  const int16_t decimals = coresettings->inchdecimals;
  int32_t code = 0;
  // Without a FORMAT keyword the code is made from the settings in force.
  getkeynumformat(25.4f, &code);
  EXPECT_EQ(code, 4096 + 3);  // fractions, 3 digits
  values({12288 + 2});
  closekeyword(KEY_FORMAT);
  getkeynumformat(25.4f, &code);
  EXPECT_EQ(code, 12288 + 2);
  EXPECT_EQ(coresettings->inchformat, '.');
  EXPECT_EQ(coresettings->inchdecimals, 2);
  // Writes back the code read at the start. Later tests expect fractions for inches, so leaving
  // the decimal format in place would change their results.
  setnumformat(25.4f, 4096 + 3);
  EXPECT_EQ(coresettings->inchformat, letter);
  EXPECT_EQ(coresettings->inchdecimals, decimals);
}

}  // namespace


namespace {

// The keywords and leading values of a compiled statement, read back from
// the parsed command: what a rebuilt text must compile into again.
std::string parsedvalues() {
  std::string s;
  for (int k = 0; k <= kFreeValuesKey; ++k) {
    // A keyword that is present without values still leaves a mark, "[12: |]" for key 12, so
    // losing a bare keyword in the rebuilt text shows up as a difference. The free values slot is
    // judged by its counts instead, in the check below.
    if (k < kFreeValuesKey && !haskey(k)) continue;
    const zkeyslot& slot = keyslot(k);
    if (k == kFreeValuesKey && slot.valuecount == 0 && slot.textcount == 0) continue;
    s += "[" + std::to_string(k) + ":";
    for (int i = 0; i < slot.valuecount; ++i) s += " " + std::to_string(cmdvalue(slot.firstvalue + i));
    s += " |";
    for (int i = 0; i < slot.textcount; ++i) {
      int n = 0;
      const char* t = cmdtextslot(slot.firsttext + i, &n);
      s += " '" + std::string(t != nullptr ? t : "", static_cast<size_t>(n)) + "'";
    }
    s += "]";
  }
  const zparsedcmd& pc = gwork->parsedcmd;
  // The second bound keeps the loop inside the varnames array whatever the count says.
  for (int i = 0; i < pc.varnamecount && i < kMaxCmdVarNames; ++i) {
    char name[64];
    int last = 0;
    formatvarname(&pc.varnames[i], 1, &last, name);
    s += " var " + std::string(name, static_cast<size_t>(last));
  }
  return s;
}

// Compiles and runs a statement's values as the command loop does; the
// parsed values, or where it failed.
std::string compilerun(const std::string& text) {
  clearmsg();
  gwork->errorcolumn = 4095;
  gwork->listvarcount = 0;
  setcmdtext(text);
  // lookupverb works on the word that nextword has just scanned, so the two calls stay in this
  // order.
  nextword();
  lookupverb();
  // Failures begin with a word, while parsed values begin with a bracket or a blank; the caller
  // tells them apart by that first character.
  if (!msgok()) return "lookup " + msgcode();
  startmemorycode();
  compilekeywords();
  if (!msgok()) return "compile " + msgcode();
  // The end code stops runicode; without it the run would go on into whatever an earlier, longer
  // statement left in the code memory.
  emitopcode(kOpEnd);
  // Emptied between compiling and running, so that parsedvalues reports only what the run put
  // there.
  clearcmdstate();
  // Has to agree with the position where startmemorycode begins placing code.
  int32_t pos = 1024;
  runicode(0, 0, &pos, kCodePageFirst);
  if (!msgok()) return "run " + msgcode();
  return parsedvalues();
}

}  // namespace

// A command rebuilt from its parsed values (as a trace of compiled code
// shows it) compiles back into the same values.
TEST_F(Unparser, RebuiltCommandsReadBackAsTheSameValues) {
  // Only the values of these statements are compiled and run; no verb handler is called, so
  // entries such as EXIT or DELETE have no effect here. A new value form for a verb or keyword
  // belongs in this list.
  const char* statements[] = {
      // Leading values whose form follows what they compile into.
      "ANGLEOFF 3 1.5 2", "ANGLEOFFC 2 1 4", "CONTOUCH 1 (A,2) (3) (B,4)", "CHAMFER (3) (A,4)",
      "BLEND3 (1) (2) (3)", "CONANGLE (1) (2)", "CONDIVIDE (1,2) (3,4)", "CONDIVIDE (A,4)",
      "CREATE XFILE 3", "MSETINIT 1..3", "SHORTCRE (3)", "CHECKBIT 3", "WINDOW (1,2) (3,4)",
      "ALIGNHOR (3) (5)", "ALIGNVER (A,3)..(A,5)", "COMPPLOT (3)", "READTABLE (3)",
      "DETAIL (3)..(5)", "BRIADD (3)", "EXTLINE (A,3)", "TRIMP (2)", "NICKADD (4)",
      "MERGEARC (3) (5)", "MERGELINE (3)..(6)", "SEQUENCE (1) (2) (3)", "DIRECTORY abc", "EXIT 'bye'", "HELP xyz",
      "JOINFILLS S1", "WORK S1:S2", "OLD S1", "LV A B", "DIGIT A B", "PLOT S1", "PASTE 2",
      "MDOWNARROW 3", "RULETABLE RT1", "STYLE SX", "SAVE File.x", "GEOMTOOL G1", "DO ls -l", "VERSION 3.1", "ENVELOPE (A,2)", "SAMPLEACT 4..6",
      // The common forms.
      "DELETE (A,5)..(A,8) 3", "SELECTION 4..", "ZOOM (1,2) (3,4)", "UNITS I", "UNITS M",
      "OPTION BRIDGES ON", "SEARCH a,I b,W c,L", "FORMAT 3/", "FORMAT 2.", "BLEND 2 (3) (4)",
      "CORNER 1.5", "CONSTRUCT X 1", "CONSTRUCT (3)", "DISTANCE (1) (2)", "DISTANCE (1,2) (3,4)",
      "TRANSFORM (1,2)", "TRANSFORM (3)..(5)", "INTERSECT (1) (A,2)", "PRINT 'a' \"b\"",
      "EXECUTE MYFILE", "SPLINEARC (1,2) (3,4) (5,6) (7,8)", "ITEM 3 4", "GOTO 3", "TRACE ZOOM DELETE", "TRACE ALL EXCEPT ZOO", "JOURNAL OFF", "INPUT CURSOR", "INPUT STYLUS DEFAULT", "MAP CURSOR MFILE SECONDARY", "MAP DIG MF",
      "TUNE BW 1 2 3", "TUNE TFILE 1 2", "TUNE ZOOMSIZE 4", "MACRO MA1 = ZOOM 2", "DICTIONARY YES", "DICTIONARY GET DF",
      "DICTIONARY LIST", "DV A B$", "MVARIABLE C",
      // Keywords, some in the form their verb gives them.
      "TEXT 'hi' AT (1,2) SIZE 3", "ARC CENTER (1,2) RADIUS 3 FROM (0,0) TO (1,1)",
      "TO (1,2) WIDTH 3 TYPE 2", "DRAG 3 AXIS 1", "DRAG 3 HORIZONTAL 2", "CHOP 3 EXTEND 1 2 3",
      "FIXGAPS 3 MOVE 2 STRETCH 1", "EXTLINE 3 ENDPT (4)", "MOVELASSO 3 STARTPT (A,5)",
      "CLOSE FILE 3", "PLACEHOLD 3 LONG (4)", "PLACEHOLD 3 DIVPT (1,2)", "PLACEHOLD 3 DN 2", "PLACEHOLD 3 LN 4",
      "PLACEUPD 3 DN 2", "PANELUPD 3 CP 2", "SAVE F.X EPSF 2", "GROUP 3 SC 4", "MATE 3 TRANSPT 2", "MATE 3 LN 1",
      "COPY 3 LOOP 2", "DETAIL 3 OPTIONAL 1", "OUTCMDEXE 'x' OPTIONAL 1", "FOLLOW CHECK 1 2", "PLACEHOLD 3 DLENGTH 1 2",
      "ALIGN AXIS X (1,2) (3,4)", "ALIGN AXIS Y (0,0) (0,5)", "TACK 3 BRIDGE END", "TACK 3 BRIDGE 2",
      "NICKADD (3) BRIDGE BOTHENDS", "CONSTRUCT (3) THROUGH 2 (1) (A,2) (3,4)", "CONSTRUCT (3) THROUGH 1 (1,2) (5)",
      "EXTGEOM THROUGH 1 (1) (2) (3)", "EXTGEOM THROUGH 2 (1) (3,4)", "SAVE F.X DXF abc", "SHARPEN 3 NEAR 2", "COLOR 3 CMYK 1 2 3 4 'ink'", "PLOT S1 FONT fx.f",
      "LAYOUT 2 HORIZONTAL (3)", "BLEED (1,2) INITIAL 1", "PLACEHOLD 3 PNG ab.png", "GROUP 3 ONEUP 2", "BRIADD 3 ONEUP 1",
      "MOVEOVER 3 POSITION 'x'", "FASTKEY 'k' SELECTION abc", "PANEL (1,2) SELECTION (3)..(5)", "TEXT 'x' FONT 'a' 'b'", "COPY 3 RULE 2", "PLOT S1 RULE 1", "DRAG 3 DSNHORIZ 2", "DRAG 3 DSNVERT 1.5", "LOOPADD 3 OLD 2", "OPEN EMBED ab.c", "EXTLINE 3 ENDPT (4) (5)", "EXTLINE 3 STARTPT (4)..(6)", "ALIGNHOR 3 ENDPT (4) (5)",
      "PASTE 2 ENDPT (4)", "PLACEHOLD 3 ENDPT 2", "TRIM 3 ITEMREF (4) (5)",
      "DOUBLELN 3 TCN (4) (5)", "FITIMAGE 3 TCN (4) (5)", "PASTE 2 ITEMREF (4) (6)", "COPY 3 ABOUTLINE (4) (5)",
      "PLOT S1 ITEMREF (4) (5)", "DIMENSION 3 FORMAT2 2.", "LIST 3 ITEMS 4..",
  };
  static char buffer[kCmdTextSize + 2];
  for (const char* statement : statements) {
    const std::string first = compilerun(statement);
    // An empty result counts as a failure too, because two empty strings would compare equal and
    // prove nothing.
    if (first.empty() || (first[0] != '[' && first[0] != ' ')) {
      ADD_FAILURE() << statement << ": " << first;
      continue;
    }
    int length = 0;
    // Reads the parsed command that compilerun has just left, so it must come before the second
    // compilerun, which clears it.
    commandtext(buffer, &length);
    const std::string rebuilt(buffer, static_cast<size_t>(length));
    // Compares values and not wording, so the rebuilt text may abbreviate a keyword or quote a
    // text differently.
    EXPECT_EQ(compilerun(rebuilt), first) << statement << " rebuilt as " << rebuilt;
  }
  // The last statement leaves its message state, error column and code in gwork; they are reset
  // for the tests that follow.
  clearmsg();
  gwork->errorcolumn = 4095;
  startmemorycode();
}
