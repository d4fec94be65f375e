// The parsed command: filling it, its limits, and the keyword value getters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "korvid/context.h"
#include "platform/base/codepage.h"
#include "tests/core/lang/langtestutil.h"

namespace {

// The parsed command sits in the global work record. clearcmdstate empties it but keeps the
// command code, so the code is saved and restored separately.
class ParsedCmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    savedcode = gwork->parsedcmd.cmdcode;
    savedtextlen = gwork->cmdtextlen;
    saveddoc = getcurdoc();
    // Without a current document the unit conversions do not depend on what an earlier test left
    // open.
    setcurdoc(nullptr);
    clearcmdstate();
    clearmsg();
  }
  void TearDown() override {
    clearcmdstate();
    clearmsg();
    gwork->parsedcmd.cmdcode = savedcode;
    gwork->cmdtextlen = savedtextlen;
    setcurdoc(saveddoc);
  }

  // Keyword k with the given values.
  static void keyvalues(int k, std::initializer_list<float> values) {
    // Values are pushed first and claimed by the close that follows, so anything pushed earlier
    // and not yet closed would go to this keyword too.
    for (float v : values) pushcmdvalue(v);
    closekeyword(k);
  }
  static void keytext(int k, const std::string& text) {
    pushcmdtext(text.data(), static_cast<int>(text.size()));
    closekeyword(k);
  }

  int32_t savedcode = kNoCommand;
  int16_t savedtextlen = 0;
  zdoc_tag* saveddoc = nullptr;
};

TEST_F(ParsedCmdTest, CloseKeywordClaimsWhatWasPushedSinceThePreviousOne) {
  pushcmdvalue(1);
  pushcmdvalue(2);
  pushcmdvalue(3);
  closekeyword(KEY_AT);
  const zkeyslot& at = keyslot(KEY_AT);
  EXPECT_EQ(at.firstvalue, 1);
  EXPECT_EQ(at.valuecount, 3);
  // Positions count from 1, and a keyword without texts still gets the position the next text
  // would take. Only textcount tells whether there is one.
  EXPECT_EQ(at.firsttext, 1);
  EXPECT_EQ(at.textcount, 0);

  pushcmdtext("AB", 2);
  pushcmdvalue(7);
  // Open means that values or texts have been pushed which no keyword has claimed yet.
  EXPECT_TRUE(cmdvaluesopen());
  closekeyword(KEY_SECTION);
  EXPECT_FALSE(cmdvaluesopen());
  const zkeyslot& sec = keyslot(KEY_SECTION);
  // Three values belong to KEY_AT, so this one is the fourth; the text is still the first, because
  // values and texts are numbered apart.
  EXPECT_EQ(sec.firstvalue, 4);
  EXPECT_EQ(sec.valuecount, 1);
  EXPECT_EQ(sec.firsttext, 1);
  EXPECT_EQ(sec.textcount, 1);
  EXPECT_TRUE(haskey(KEY_AT));
  EXPECT_TRUE(haskey(KEY_SECTION));
  EXPECT_FALSE(haskey(KEY_TOP));
  // The first word of the set tells how many words of 32 keywords are in use; by this formula a
  // keyword numbered 40 would give 40 / 32 + 1 = 2.
  EXPECT_EQ(gwork->parsedcmd.keyset[0], static_cast<uint32_t>(KEY_SECTION / 32 + 1));

  // A keyword closed with nothing pushed is present all the same, with a count of 0. That is how
  // bare keywords are recorded.
  closekeyword(kFreeValuesKey);
  EXPECT_TRUE(haskey(kFreeValuesKey));
  EXPECT_EQ(keyslot(kFreeValuesKey).valuecount, 0);
  // A keyword number outside the slots is refused with a message.
  closekeyword(291);
  EXPECT_EQ(msgcode(), "UIDVAL");
}

TEST_F(ParsedCmdTest, ClearEmptiesEverythingButTheCommandCode) {
  gwork->parsedcmd.cmdcode = 12;
  keyvalues(KEY_AT, {1, 2});
  keytext(KEY_TOP, "X");
  gwork->parsedcmd.varnamecount = 3;
  std::strcpy(gwork->parsedcmd.filevarname, "F.WS");
  clearcmdstate();
  const zparsedcmd& p = gwork->parsedcmd;
  EXPECT_EQ(p.cmdcode, 12);
  EXPECT_EQ(p.valuecount, 0);
  EXPECT_EQ(p.textcount, 0);
  EXPECT_EQ(p.textlen, 0);
  EXPECT_EQ(p.valuemark, 0);
  EXPECT_EQ(p.textmark, 0);
  // A zero here is enough for haskey to find no keyword. The slots are checked as well, since
  // getters read their counts directly.
  EXPECT_EQ(p.keyset[0], 0u);
  EXPECT_EQ(p.varnamecount, 0);
  EXPECT_EQ(p.filevarname[0], '\0');
  EXPECT_FALSE(haskey(KEY_AT));
  // A keyword given last time reads as absent, not with stale values.
  EXPECT_EQ(p.keyslots[KEY_AT].valuecount, 0);
  EXPECT_EQ(p.keyslots[KEY_TOP].textcount, 0);
}

TEST_F(ParsedCmdTest, LengthsAndPointsAreStoredInDocumentUnits) {
  // Without a document the length goes in as given, a point in inches.
  pushcmdlength(50.8f);
  pushcmdpoint(25.4f, 50.8f);
  EXPECT_FLOAT_EQ(cmdvalue(1), 50.8f);
  EXPECT_FLOAT_EQ(cmdvalue(2), 1.0f);
  EXPECT_FLOAT_EQ(cmdvalue(3), 2.0f);
  EXPECT_EQ(cmdvalue(4), 0.0f);  // beyond the count
  EXPECT_EQ(cmdvalue(0), 0.0f);
}

TEST_F(ParsedCmdTest, FillersRefuseBeyondTheirLimits) {
  for (int i = 0; i < kMaxCmdValues; ++i) pushcmdvalue(static_cast<float>(i));
  EXPECT_TRUE(msgok());
  EXPECT_EQ(gwork->parsedcmd.valuecount, kMaxCmdValues);
  pushcmdvalue(1);
  EXPECT_EQ(msgcode(), "UIDSUR");
  EXPECT_EQ(gwork->parsedcmd.valuecount, kMaxCmdValues);
  clearmsg();
  // Two places are freed because a point takes two values. When it does not fit, the point is
  // refused whole and the count stays at the limit.
  popcmdvalue();
  popcmdvalue();
  pushcmdpoint(1, 2);  // exactly fills the array again
  EXPECT_TRUE(msgok());
  pushcmdpoint(1, 2);
  EXPECT_EQ(msgcode(), "UIDSUR");
  EXPECT_EQ(gwork->parsedcmd.valuecount, kMaxCmdValues);
  clearmsg();

  // Empty texts use up slots but no characters, so the limit on the number of texts is reached
  // before that of the text store.
  for (int i = 0; i < kMaxCmdTexts; ++i) pushcmdtext("", 0);
  EXPECT_TRUE(msgok());
  pushcmdtext("A", 1);
  EXPECT_EQ(msgcode(), "UIDSUR");
  EXPECT_EQ(gwork->parsedcmd.textcount, kMaxCmdTexts);
  clearcmdstate();
  clearmsg();

  // One character short of the store, so the append fills it exactly. After that append and push
  // both fail with UITBUF, and neither changes the count or the length.
  std::string full(kCmdTextStoreSize - 1, 'x');
  pushcmdtext(full.data(), static_cast<int>(full.size()));
  appendcmdtext("y", 1);  // the last character of the store
  EXPECT_TRUE(msgok());
  EXPECT_EQ(gwork->parsedcmd.textlen, kCmdTextStoreSize);
  appendcmdtext("z", 1);
  EXPECT_EQ(msgcode(), "UITBUF");
  clearmsg();
  pushcmdtext("z", 1);
  EXPECT_EQ(msgcode(), "UITBUF");
  EXPECT_EQ(gwork->parsedcmd.textcount, 1);
  EXPECT_EQ(gwork->parsedcmd.textlen, kCmdTextStoreSize);
}

TEST_F(ParsedCmdTest, TextStackPushAppendPop) {
  pushcmdtext("AB", 2);
  appendcmdtext("CD", 2);
  pushcmdtext("E", 1);
  int len = 0;
  // The append lengthened the latest slot instead of opening a new one. The slot is read by its
  // length, since the next text follows directly in the store.
  EXPECT_EQ(std::string(cmdtextslot(1, &len), 4), "ABCD");
  EXPECT_EQ(len, 4);
  // Popping gives back the characters as well as the slot, so the length returns from 5 to 4.
  popcmdtext();
  EXPECT_EQ(gwork->parsedcmd.textcount, 1);
  EXPECT_EQ(gwork->parsedcmd.textlen, 4);
  EXPECT_EQ(cmdtextslot(2, &len), nullptr);
  EXPECT_EQ(len, 0);
}

struct zintcase {
  float value;
  int expected;
  const char* code;  // blank for success
};

TEST_F(ParsedCmdTest, WholeNumberGetters) {
  // A value close enough to a whole number is rounded: 2.98 becomes 3, but 2.97 is refused. The
  // range is tested before wholeness, so 30000.5 gives UIDVAL and not UIDINT.
  const zintcase intcases[] = {
      {2.98f, 3, "      "},  {2.97f, 0, "UIDINT"},     {-30000.0f, -30000, "      "},
      {30000.5f, 0, "UIDVAL"}, {-2.98f, -3, "      "}, {30000.0f, 30000, "      "},
      {-30000.5f, 0, "UIDVAL"}, {0.02f, 0, "      "},
  };
  for (const zintcase& c : intcases) {
    clearcmdstate();
    clearmsg();
    pushcmdvalue(c.value);
    // Starting from 99 shows that a refused value sets the result to 0 and does not leave the old
    // one.
    int16_t out = 99;
    getkeyint(1, &out);
    EXPECT_EQ(msgcode(), c.code) << c.value;
    EXPECT_EQ(out, c.expected) << c.value;
  }

  // Counts allow the same small error but nothing below zero beyond it: -0.01 reads as 0, -0.03 is
  // out of range.
  const zintcase countcases[] = {
      {-0.01f, 0, "      "}, {-0.03f, 0, "UIDVAL"}, {30000.0f, 30000, "      "},
      {30000.2f, 0, "UIDVAL"}, {5.5f, 0, "UIDINT"}, {17.01f, 17, "      "},
  };
  for (const zintcase& c : countcases) {
    clearcmdstate();
    clearmsg();
    keyvalues(KEY_TIMES, {c.value});
    int16_t out = 99;
    // This getter takes the position of a value, while the 32-bit one below takes the keyword;
    // both must judge the value alike.
    getkeycount(keyslot(KEY_TIMES).firstvalue, &out);
    EXPECT_EQ(msgcode(), c.code) << c.value;
    EXPECT_EQ(out, c.expected) << c.value;
    clearmsg();
    int32_t out32 = 99;
    getkeycount32(KEY_TIMES, &out32);
    EXPECT_EQ(msgcode(), c.code) << c.value;
    EXPECT_EQ(out32, c.expected) << c.value;
  }
}

TEST_F(ParsedCmdTest, KeywordIntegerKeepsItsOwnCodeWhenShown) {
  // One above the upper limit of 30000. A value out of range clears the result, and a keyword not
  // given has a code of its own, UIDMIS.
  keyvalues(KEY_TYPE, {30001});
  int16_t out = 5;
  getkeyinteger(KEY_TYPE, &out);
  EXPECT_EQ(msgcode(), "UIDVAL");
  EXPECT_EQ(out, 0);
  clearmsg();
  getkeyinteger(KEY_LEVEL, &out);  // not given
  EXPECT_EQ(msgcode(), "UIDMIS");
}

TEST_F(ParsedCmdTest, Pointage) {
  struct zcase {
    float value;
    int16_t expected;
    const char* code;
  };
  // 1.5 is the one fraction with a meaning and is stored as 255. Other fractions report UIDINT but
  // still store the rounded value, as 3.5 gives 4, whereas a value out of range leaves the result
  // alone.
  const zcase cases[] = {
      {1.5f, 255, "      "},   {1.505f, 255, "      "}, {250.0f, 250, "      "}, {250.2f, -1, "UIDVAL"},
      {-0.2f, -1, "UIDVAL"},  {2.0f, 2, "      "},      {3.5f, 4, "UIDINT"},     {-0.05f, 0, "UIDINT"},
  };
  for (const zcase& c : cases) {
    clearcmdstate();
    clearmsg();
    keyvalues(KEY_POINTAGE, {c.value});
    int16_t out = -1;
    // The getter takes no keyword; it reads KEY_POINTAGE itself.
    getkeybyte(&out);
    EXPECT_EQ(msgcode(), c.code) << c.value;
    EXPECT_EQ(out, c.expected) << c.value;
  }
}

TEST_F(ParsedCmdTest, Hundredths) {
  struct zcase {
    float value;
    int16_t plain;      // -1: "UILINV", out unchanged
    int16_t allowzero;  // getkeyhundredths2
  };
  // The value times 100 must be whole: 3.5 gives 350, while 1.234 would give 123.4 and is refused.
  // Up to 300 it is stored directly. Huge values such as 1e10 are stored as 30001, so 300.01,
  // which would give the same number, must be refused.
  const zcase cases[] = {
      {0.01f, 1, 1},        {0.005f, -1, -1},    {1e10f, 30001, 30001}, {3.5f, 350, 350}, {300.0f, 30000, 30000},
      {300.01f, -1, -1},    {0.0f, -1, 0},       {-0.01f, -1, -1},      {1.234f, -1, -1}, {2e10f, 30001, 30001},
  };
  for (const zcase& c : cases) {
    clearcmdstate();
    clearmsg();
    pushcmdvalue(c.value);
    int16_t out = -1;
    getkeyhundredths(1, &out);
    EXPECT_EQ(out, c.plain) << c.value;
    EXPECT_EQ(msgcode(), c.plain == -1 ? "UILINV" : "      ") << c.value;
    clearmsg();
    // The second getter differs only in taking 0, so the result is reset to tell a stored 0 from
    // an untouched one.
    out = -1;
    getkeyhundredths2(1, &out);
    EXPECT_EQ(out, c.allowzero) << c.value;
    EXPECT_EQ(msgcode(), c.allowzero == -1 ? "UILINV" : "      ") << c.value;
  }

  clearcmdstate();
  clearmsg();
  keyvalues(KEY_ITEM, {3.5f, 1e10f});
  int16_t a = 0, b = 0;
  getkeyhundredpair(KEY_ITEM, &a, &b);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(a, 350);
  EXPECT_EQ(b, 30001);
  clearcmdstate();
  // With a single value given, the second result is set to 0 and no message is raised.
  keyvalues(KEY_ITEM, {2});
  getkeyitemnum(KEY_ITEM, &a, 25.4f, &b);
  EXPECT_EQ(a, 200);
  EXPECT_EQ(b, 0);
  clearcmdstate();
  // The first value is good, but 0.001 is a tenth of a hundredth, and one bad value fails the
  // pair.
  keyvalues(KEY_ITEM, {2, 0.001f});
  getkeyhundredpair(KEY_ITEM, &a, &b);
  EXPECT_EQ(msgcode(), "UILINV");
}

TEST_F(ParsedCmdTest, AnglesLengthsPointsAndBoxes) {
  float out = -1;
  // Degrees go in and radians come out: two full turns are 4 pi. At -721 the angle is refused and
  // the result keeps its old value.
  keyvalues(KEY_ROTATE, {720});
  getkeyangle(KEY_ROTATE, 25.4f, &out);
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(out, 4 * M_PI, 1e-5);
  clearcmdstate();
  keyvalues(KEY_ROTATE, {-721});
  out = -1;
  getkeyangle(KEY_ROTATE, 25.4f, &out);
  EXPECT_EQ(msgcode(), "UIDVAL");
  EXPECT_EQ(out, -1);
  clearmsg();

  clearcmdstate();
  // The size is judged after conversion: 40000 * 25.4 = 1016000 is too large, while the same 40000
  // with a factor of 1 passes.
  keyvalues(KEY_LENGTH, {40000});
  getkeylength(KEY_LENGTH, 25.4f, &out);
  EXPECT_EQ(msgcode(), "UILSIZ");
  EXPECT_FLOAT_EQ(out, 1016000.0f);  // stored all the same
  clearmsg();
  getkeylength(KEY_LENGTH, 1.0f, &out);
  EXPECT_TRUE(msgok());

  clearcmdstate();
  keyvalues(KEY_POSITION, {2, -1});
  zcoord_tag p{9, 9};
  getkeypoint(KEY_POSITION, 25.4f, &p);
  EXPECT_FLOAT_EQ(p.x, 50.8f);
  EXPECT_FLOAT_EQ(p.y, -25.4f);
  clearcmdstate();
  // Only the second coordinate is too large, yet the first is not stored either. A point is taken
  // whole or not at all, unlike the length above.
  keyvalues(KEY_POSITION, {1, 2e6f});
  p = {9, 9};
  getkeypoint(KEY_POSITION, 1.0f, &p);
  EXPECT_EQ(msgcode(), "UILSIZ");
  EXPECT_EQ(p.x, 9);
  clearmsg();
  clearcmdstate();
  keyvalues(KEY_POSITION, {1});
  getkeypoint(KEY_POSITION, 1.0f, &p);
  EXPECT_EQ(msgcode(), "UIDMIS");
  clearmsg();

  clearcmdstate();
  // The corners are given crosswise. With ordering on they become (2, 1) and (5, 4); with it off
  // they keep their order and are only scaled, so 5 * 2 = 10 comes first.
  keyvalues(KEY_WINDOW, {5, 1, 2, 4});
  zcoord_tag a{}, b{};
  getkeybox(KEY_WINDOW, 1.0f, true, &a, &b);
  EXPECT_EQ(a.x, 2);
  EXPECT_EQ(a.y, 1);
  EXPECT_EQ(b.x, 5);
  EXPECT_EQ(b.y, 4);
  getkeybox(KEY_WINDOW, 2.0f, false, &a, &b);
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(b.y, 8);
}

TEST_F(ParsedCmdTest, Justification) {
  struct zcase {
    std::vector<int> keys;
    int16_t expected;  // -1: "UIDSUR", out unchanged
  };
  // The code is 3 * row + column, with top, center, bottom as rows 0 to 2 and left, middle, right
  // as columns 0 to 2. A direction not given counts as the middle: KEY_LEFT alone is 3 * 1 + 0 =
  // 3, KEY_TOP alone 0 + 1 = 1. With no keyword the result is untouched, and opposite sides are
  // refused.
  const zcase cases[] = {
      {{KEY_TOP, KEY_RIGHT}, 2}, {{KEY_CENTER}, 4},          {{}, 77},         {{KEY_TOP, KEY_BOTTOM}, -1},
      {{KEY_LEFT, KEY_RIGHT}, -1}, {{KEY_BOTTOM, KEY_LEFT}, 6}, {{KEY_LEFT}, 3}, {{KEY_TOP}, 1},
      {{KEY_CENTER, KEY_RIGHT}, 5},
  };
  for (const zcase& c : cases) {
    clearcmdstate();
    clearmsg();
    for (int k : c.keys) closekeyword(k);
    int16_t out = 77;
    getjustification(&out);
    if (c.expected == -1) {
      EXPECT_EQ(msgcode(), "UIDSUR");
      EXPECT_EQ(out, 77);
    } else {
      EXPECT_TRUE(msgok());
      EXPECT_EQ(out, c.expected);
    }
  }
}

TEST_F(ParsedCmdTest, TextGettersCaseAndDoubleByteCharacters) {
  // In code page 936 the byte 0xB0 leads a two-byte character. Its second byte, 0x61, has the
  // value of the letter a, so changing case byte by byte would damage it.
  qb::setsyscodepage(936);
  keytext(KEY_GET, "ab\xB0\x61z");
  char buf[16];
  getkeytext(KEY_GET, buf, sizeof buf);
  EXPECT_STREQ(buf, "AB\xB0\x61Z");  // the trail byte 0x61 is not a letter
  // Texts are given in upper case unless this keyword is present. It is closed without values, so
  // only its presence counts.
  closekeyword(KEY_LOWERCASE);
  getkeytext(KEY_GET, buf, sizeof buf);
  EXPECT_STREQ(buf, "ab\xB0\x61z");
  // The text has 5 bytes and needs a sixth for the terminator; when it does not fit, the buffer is
  // left as an empty string.
  getkeytext(KEY_GET, buf, 5);
  EXPECT_EQ(msgcode(), "UITBUF");
  EXPECT_STREQ(buf, "");
  clearmsg();
  getkeytext(KEY_PIPE, buf, sizeof buf);  // not given: empty
  EXPECT_STREQ(buf, "");

  char t[260];
  // KEY_LOWERCASE is still set, but this getter gives upper case regardless. It also writes the
  // last of the 260 bytes, so callers must provide the full size.
  gettokenupper(KEY_GET, t);
  EXPECT_STREQ(t, "AB\xB0\x61Z");
  EXPECT_EQ(t[259], '\0');
  getfirsttext260(t);
  EXPECT_STREQ(t, "AB\xB0\x61Z");
  getfirsttext(buf, sizeof buf);
  EXPECT_STREQ(buf, "AB\xB0\x61Z");
}

TEST_F(ParsedCmdTest, BoundedTextGetters) {
  struct zcase {
    int length;
    bool line;   // getkeyline: at most 132
    bool path;   // getkeypath: at most 259
    int padded;  // getkeypathpadded result
    bool longtext;  // getkeylongtext: at most 4,095
  };
  // Lengths come in pairs around each limit: the last that fits and the first that does not.
  const zcase cases[] = {
      {0, true, true, 0, true},       {132, true, true, 0, true},      {133, false, true, 0, true},
      {259, false, true, 0, true},    {260, false, false, 260, true},  {4095, false, false, 260, true},
      {4096, false, false, 260, false},
  };
  // Room for the longest text tried, 4096 characters, so that a getter that did not stop at its
  // limit would still stay inside the buffer.
  std::vector<char> out(4200);
  for (const zcase& c : cases) {
    clearcmdstate();
    clearmsg();
    keytext(KEY_OUTPUT, std::string(static_cast<size_t>(c.length), 'q'));
    int16_t count = -1;
    getkeyline(KEY_OUTPUT, out.data(), &count);
    EXPECT_EQ(msgcode(), c.line ? "      " : "UITBUF") << c.length;
    EXPECT_EQ(count, c.line ? c.length : 0);
    clearmsg();
    getkeypath(KEY_OUTPUT, out.data());
    EXPECT_EQ(msgcode(), c.path ? "      " : "UITBUF") << c.length;
    if (c.path) {
      EXPECT_EQ(std::strlen(out.data()), static_cast<size_t>(c.length));
    }
    clearmsg();
    // A path that fits gives 0 and a longer one 260. This getter raises no message, so the return
    // value is the only sign of a path too long.
    EXPECT_EQ(getkeypathpadded(KEY_OUTPUT, out.data()), c.padded) << c.length;
    EXPECT_TRUE(msgok());
    getkeylongtext(KEY_OUTPUT, out.data(), &count);
    EXPECT_EQ(msgcode(), c.longtext ? "      " : "UITBUF") << c.length;
    clearmsg();
    // Here the limit comes from the caller, and the text is chosen by slot, not by keyword.
    getslotchars(1, out.data(), &count, 300);
    EXPECT_EQ(msgcode(), c.length <= 300 ? "      " : "UITBUF") << c.length;
  }
}

TEST_F(ParsedCmdTest, StarRepeatsTheNearestEarlierSection) {
  pushcmdtext("LAYER1", 6);
  pushcmdtext("*", 1);
  pushcmdtext("*", 1);
  closekeyword(KEY_SECTION);
  char buf[16];
  // Slot 2 is a star as well, so the search goes on back to slot 1, and the length returned is
  // that of the text found.
  EXPECT_EQ(getslottext(3, buf, sizeof buf), 6);
  EXPECT_EQ(std::string(buf, 6), "LAYER1");
  // The repeated text, not the star, must fit: 6 characters do not go into 3, so the result is 0.
  EXPECT_EQ(getslottext(2, buf, 3), 0);
  EXPECT_EQ(msgcode(), "UITBUF");
  clearmsg();

  clearcmdstate();
  keytext(KEY_SECTION, "*");  // no earlier slot: stays "*"
  EXPECT_EQ(getslottext(1, buf, sizeof buf), 1);
  EXPECT_EQ(buf[0], '*');

  clearcmdstate();
  // The star also finds a text given under KEY_SNAME, so the search is not confined to the slots
  // of its own keyword.
  keytext(KEY_SNAME, "MG13");
  keytext(KEY_SECTION, "*");
  char name[10];
  int16_t count = 0;
  getkeyname(KEY_SECTION, name, &count);
  // Names fill a field of 10 padded with blanks and have no terminator; count tells how many
  // characters were really given.
  EXPECT_EQ(std::string(name, 10), "MG13      ");
  EXPECT_EQ(count, 4);
  keytext(KEY_STYLE, "ELEVENCHARS");
  getkeyname(KEY_STYLE, name, &count);
  EXPECT_EQ(msgcode(), "UITBUF");
  clearmsg();

  clearcmdstate();
  // Ten characters fill the name exactly. One more is refused with UIDINV, not with the UITBUF of
  // the other text getters.
  keytext(kFreeValuesKey, "ABCDEFGHIJ");
  getvarnametext(name);
  EXPECT_EQ(std::string(name, 10), "ABCDEFGHIJ");
  clearcmdstate();
  keytext(kFreeValuesKey, "ABCDEFGHIJK");
  getvarnametext(name);
  EXPECT_EQ(msgcode(), "UIDINV");
}

TEST_F(ParsedCmdTest, LongStringReplacesTheOldOne) {
  zlongstring* head = nullptr;
  // The getter is handed a string that already holds text, so it must replace it and not treat the
  // pointer as unset. The caller still owns the result and frees it.
  makelongstr("old", 3, &head);
  keytext(KEY_COMMENT, "a new comment");
  getkeylongstr(KEY_COMMENT, &head);
  char buf[32];
  int16_t len = 0;
  igettextstr_impl(head, buf, &len);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), "a new comment");
  freelongstr(&head);
}

TEST_F(ParsedCmdTest, NamedArgumentsOfWith) {
  // WITh A=2.5 B$="xy" C=7: reals and texts are counted apart.
  const char* names[] = {"A", "B$", "C"};
  for (const char* n : names) {
    // parsevarpath reads the name from the command text, by positions counted from 1, so each name
    // has to be placed there before it is parsed.
    setcmdtext(n);
    zvarname& var = gwork->parsedcmd.varnames[gwork->parsedcmd.varnamecount++];
    ASSERT_TRUE(parsevarpath(1, static_cast<int>(std::strlen(n)), &var) >= 0);
    ASSERT_TRUE(msgok());
  }
  // The values go in the order of the names, but reals and texts form separate lists: C is the
  // third name yet the second real, and B$ is the first text.
  pushcmdvalue(2.5f);
  pushcmdtext("xy", 2);
  pushcmdvalue(7);
  closekeyword(KEY_WITH);

  float v = 0;
  EXPECT_TRUE(findnamedreal("A", &v));
  EXPECT_FLOAT_EQ(v, 2.5f);
  EXPECT_TRUE(findnamedreal("C", &v));
  EXPECT_FLOAT_EQ(v, 7.0f);
  // A text name is not found as a real, and AB does not match A: the whole name must agree.
  EXPECT_FALSE(findnamedreal("B$", &v));
  EXPECT_FALSE(findnamedreal("AB", &v));
  char buf[8];
  EXPECT_TRUE(findnamedtext("B$", buf, sizeof buf));
  EXPECT_STREQ(buf, "xy");
  // Two characters and a terminator need 3 bytes, so a buffer of 2 fails with a message, unlike a
  // name that is simply not found.
  EXPECT_FALSE(findnamedtext("B$", buf, 2));
  EXPECT_EQ(msgcode(), "UITBUF");
}

}  // namespace
