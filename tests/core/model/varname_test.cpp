/*
 * Checks how variable names are read from the command text, packed into one 32-bit number and
 * turned back into text, and how dotted paths are built from such names. The names pass through
 * the shared work record: a helper writes the text there, the scanner reads it by position, and
 * failures come back as a message code and an error column in the same record. The fixture
 * therefore saves and restores these fields around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/model/varname.h"
#include "core/model/work.h"

namespace {

// Puts text at positions 1..n of the command text.
int puttext(const std::string& text) {
  std::memset(gwork->cmdtext, ' ', 64);
  std::memcpy(gwork->cmdtext, text.data(), text.size());
  gwork->cmdtextlen = static_cast<int16_t>(text.size());
  return static_cast<int>(text.size());
}

struct VarNameTest : ::testing::Test {
  // The tests write the command text; other tests expect it as start-up left it.
  char savedtext[kCmdTextSize + 1];
  int16_t savedlen = 0;
  int16_t savedcolumn = 0;
  void SetUp() override {
    std::memcpy(savedtext, gwork->cmdtext, sizeof savedtext);
    savedlen = gwork->cmdtextlen;
    savedcolumn = gwork->errorcolumn;
    clearmsg();
  }
  void TearDown() override {
    std::memcpy(gwork->cmdtext, savedtext, sizeof savedtext);
    gwork->cmdtextlen = savedlen;
    gwork->errorcolumn = savedcolumn;
    clearmsg();
  }

  // Scans a name; returns the message code ("" on success).
  std::string scan(const std::string& text, int32_t* out) {
    clearmsg();
    int n = puttext(text);
    bool ok = scanvarname(1, n, out);
    // The return value and the message state must agree, so a failure without a message, or a
    // message on success, is caught for each scanned text.
    EXPECT_EQ(ok, msgok()) << text;
    return msgok() ? std::string() : std::string(gwork->messagecode, 6);
  }

  std::string unpack(int32_t packed) {
    char buf[16];
    // The filler shows how far the unpacking wrote. Positions count from 1, so buf[pout] is the
    // character just behind the last one reported and must still be '~'. The limit of 7 is an
    // ampersand plus six characters.
    std::memset(buf, '~', sizeof buf);
    int pout = 0;
    iunpackvname_impl(packed, 1, &pout, buf);
    EXPECT_LE(pout, 7);
    EXPECT_EQ(buf[pout], '~') << "wrote past the last position it reported";
    return std::string(buf, static_cast<size_t>(pout));
  }
};

TEST_F(VarNameTest, PacksSingleLetterWithSignFromAmpersand) {
  int32_t v = 0;
  EXPECT_EQ(scan("A", &v), "");
  // The letter A has code 1 in the first of five base-37 places, and the sixth place counts to 39:
  // 1 * 37^4 * 39 = 73092279. The value is negative without an ampersand and positive with one.
  EXPECT_EQ(v, -73092279);
  EXPECT_EQ(scan("&A", &v), "");
  EXPECT_EQ(v, 73092279);
  EXPECT_EQ(scan("a", &v), "");
  EXPECT_EQ(v, -73092279);
}

TEST_F(VarNameTest, NameTable) {
  struct Case {
    const char* text;
    const char* code;     // "" = scans
    const char* back;     // text that unpacking gives
    int32_t kind;
  };
  // The suffix decides the kind and counts towards the six characters, so ABCDE$ fits and ABCDEF$
  // does not; a leading ampersand is not counted. A suffix in the middle is a bad name, and one
  // with nothing before it is a missing name.
  const Case cases[] = {
      {"AB$", "", "AB$", VARKIND_TEXT},
      {"lay.", "", "LAY.", VARKIND_RECORD},
      {"ABCDEF", "", "ABCDEF", VARKIND_REAL},
      {"ABCDE$", "", "ABCDE$", VARKIND_TEXT},
      {"ABCDE.", "", "ABCDE.", VARKIND_RECORD},
      {"Z9Z9Z9", "", "Z9Z9Z9", VARKIND_REAL},
      {"&TP1.", "", "&TP1.", VARKIND_RECORD},
      {"ABCDEFG", "UIVLNG", "", 0},
      {"ABCDEF$", "UIVLNG", "", 0},
      {"1A", "UIVNAM", "", 0},
      {"A-B", "UIVNAM", "", 0},
      {"A$B", "UIVNAM", "", 0},
      {"A.B", "UIVNAM", "", 0},
      {"$", "UIDMIS", "", 0},
      {".", "UIDMIS", "", 0},
      {"&", "UIDMIS", "", 0},
  };
  for (const Case& c : cases) {
    // A start value that must survive a failed scan.
    int32_t v = 12345;
    std::string code = scan(c.text, &v);
    EXPECT_EQ(code, c.code) << c.text;
    if (code.empty()) {
      EXPECT_EQ(unpack(v), c.back) << c.text;
      EXPECT_EQ(varnamekind(v), c.kind) << c.text;
    } else {
      EXPECT_EQ(v, 12345) << c.text << ": output written on failure";
      // The column is the end of the scanned text, not the offending character: 1A reports 2
      // although the digit stands at 1.
      EXPECT_EQ(gwork->errorcolumn, static_cast<int>(std::strlen(c.text))) << c.text;
    }
  }
}

TEST_F(VarNameTest, PackingPlacesSuffixInLastCode) {
  int32_t v = 0;
  ASSERT_EQ(scan("AB$", &v), "");
  // A and B give 1 * 37 + 2 = 39, the three empty places multiply by 37 each, and the suffix $
  // adds code 37 in the last place: 39 * 50653 * 39 + 37 = 77043250, negated.
  EXPECT_EQ(v, -((((1 * 37 + 2) * 37) * 37 * 37) * 39 + 37));
  ASSERT_EQ(scan("ABCDEF", &v), "");
  // Negated first because the remainder takes the sign of the dividend. The 6 is the code of F.
  EXPECT_EQ(-v % 39, 6);
}

TEST_F(VarNameTest, SpecialAndOddValuesStayWithinSixCharacters) {
  EXPECT_EQ(unpack(1), "#W.");
  EXPECT_EQ(unpack(-1), "#W.");
  // The texts do not matter here, only the bounds checked inside unpack. INT32_MIN is included
  // because it has no positive counterpart in 32 bits.
  for (int32_t odd : {0, 2, 38, -39, INT32_MIN, INT32_MAX}) unpack(odd);
}

TEST_F(VarNameTest, PathsParseAndFormatBack) {
  struct Case {
    const char* text;
    int16_t count;
    bool relative;
    int32_t kind;
    const char* back;
  };
  // A leading dot makes the path relative and adds no part, while a trailing dot is the record
  // suffix of the last part.
  const Case cases[] = {
      {"A", 1, false, VARKIND_REAL, "A"},
      {".X.Y", 2, true, VARKIND_REAL, ".X.Y"},
      {"LAY.FIL3.NAME$", 3, false, VARKIND_TEXT, "LAY.FIL3.NAME$"},
      {"&R.S.", 2, false, VARKIND_RECORD, "&R.S."},
      {"A.B.C.D.E.F$", 6, false, VARKIND_TEXT, "A.B.C.D.E.F$"},
  };
  for (const Case& c : cases) {
    clearmsg();
    zvarpath path{};
    int n = puttext(c.text);
    EXPECT_EQ(parsevarpath(1, n, &path), c.kind) << c.text;
    ASSERT_TRUE(msgok()) << c.text;
    EXPECT_EQ(path.count, c.count) << c.text;
    EXPECT_EQ(path.relative != 0, c.relative) << c.text;
    EXPECT_EQ(path.kind, c.kind) << c.text;
    char buf[64];
    int pout = 0;
    formatvarname(&path, 5, &pout, buf);
    // Output starts at position 5, which is index 4, so a path ending at position pout has pout -
    // 4 characters.
    EXPECT_EQ(std::string(buf + 4, static_cast<size_t>(pout - 4)), c.back) << c.text;
  }
}

TEST_F(VarNameTest, PathFailures) {
  struct Case {
    const char* text;
    const char* code;
    int column;
  };
  // Six parts are allowed, so the seventh, G at position 13, fails. For A.1B the column is the end
  // of the part, 4, not the digit at 3.
  const Case cases[] = {
      {"A..B", "UIDMIS", 3},
      {"A.&B", "UIDINV", 3},
      {".&A", "UIDINV", 2},
      {"A.B.C.D.E.F.G", "UIVLNG", 13},
      {"A.1B", "UIVNAM", 4},
      {".", "UIDMIS", 1},
  };
  for (const Case& c : cases) {
    clearmsg();
    zvarpath path{};
    int n = puttext(c.text);
    EXPECT_EQ(parsevarpath(1, n, &path), 0) << c.text;
    EXPECT_EQ(std::string(gwork->messagecode, 6), c.code) << c.text;
    EXPECT_EQ(gwork->errorcolumn, c.column) << c.text;
    EXPECT_EQ(path.kind, 0) << c.text;
    EXPECT_LE(path.count, kMaxVarPathParts) << c.text;
  }
}

TEST_F(VarNameTest, PackLVarName) {
  int32_t v = 0, w = 0;
  ASSERT_TRUE(packlvarname(12, &v));
  // The name is built in the command text itself, so these checks precede the scan, which would
  // write the same text.
  EXPECT_EQ(std::string(gwork->cmdtext, 4), "L12$");
  EXPECT_EQ(gwork->cmdtextlen, 4);
  EXPECT_EQ(scan("L12$", &w), "");
  EXPECT_EQ(v, w);
  // L123456$ would need eight characters, two more than a name can hold.
  EXPECT_FALSE(packlvarname(123456, &v));
  EXPECT_TRUE(msgis("UIVLNG"));
}

}  // namespace
