#include "core/lang/lexer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/langinit.h"
#include "core/lang/vocab.h"
#include "langtestutil.h"

namespace {

class LexerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    clearmsg();
    gwork->scanpos = 0;
  }
  void TearDown() override {
    clearmsg();
    gwork->scanpos = 0;
    gwork->nextcmdlen = 0;
    gwork->cmdtextlen = 0;
    gwork->errorcolumn = 4095;
    gwork->parsedcmd.cmdcode = kNoCommand;
  }
};

TEST_F(LexerTest, ResetLexerGivesStartValues) {
  setpending("ZOOM");
  gwork->scanpos = 7;
  setmsg("UICNAM");
  gwork->errorcolumn = 3;
  gwork->parsedcmd.cmdcode = 5;
  resetlexer();
  EXPECT_EQ(msgcode()[0], ' ');
  EXPECT_EQ(gwork->errorcolumn, 4095);
  EXPECT_EQ(gwork->cmdtextlen, 0);
  EXPECT_EQ(gwork->nextcmdlen, 0);
  EXPECT_EQ(gwork->scanpos, 0);
  EXPECT_EQ(gwork->wordlen, 0);
  EXPECT_EQ(gwork->parsedcmd.cmdcode, kNoCommand);
}

TEST_F(LexerTest, PendingTextWalksItsStatements) {
  setpending("ACT;;ZOO");
  readcommand(0);
  EXPECT_EQ(msgcode(), "      ");
  EXPECT_EQ(gwork->parsedcmd.cmdcode, 0);  // ACTion
  EXPECT_EQ(cmdtext(), "ACT");
  readcommand(0);
  EXPECT_EQ(msgcode(), "      ");
  EXPECT_EQ(gwork->parsedcmd.cmdcode, 376);
  EXPECT_EQ(gwork->wordlen, 0);
  readcommand(0);
  EXPECT_EQ(msgcode(), "      ");
  EXPECT_EQ(gwork->parsedcmd.cmdcode, 374);  // ZOOm
  EXPECT_EQ(cmdtext(), "ZOO");
}

TEST_F(LexerTest, FirstWordToCommandCode) {
  struct Case {
    const char* text;
    int code;
    const char* msg;
  };
  const std::vector<Case> cases = {
      {"TO 10 20", 375, "      "},      // drawing keyword: the whole statement is the argument
      {"MACHINE", 376, "      "},       // a macro word left for substitution
      {"MA", 376, "UICNAM"},            // no verb, no keyword, too short for the exemption
      {"MACX", 376, "      "},
      {"X", 376, "UICNAM"},             // one letter
      {"A[1]", 376, "      "},          // "[" anywhere clears the code
      {"changetext", VERB_CHANGETEXT, "      "},  // all ten characters of the entry
      {"CHANGETEXTS", 376, "UICNAM"},   // eleven never are
      {"AC", 376, "UICNAM"},            // ACTion needs ACT
      {"action", 0, "      "},          // any case
      {"ACTIONS", 376, "UICNAM"},
      {"1ZOO", 376, "UICNAM"},
      {"   ", 376, "      "},           // empty statement
      {"", 376, "      "},
  };
  for (const Case& c : cases) {
    clearmsg();
    setpending(c.text);
    readcommand(0);
    EXPECT_EQ(gwork->parsedcmd.cmdcode, c.code) << c.text;
    EXPECT_EQ(msgcode(), c.msg) << c.text;
  }
}

// Every entry of the verb, keyword and function tables whose word fills all
// ten characters is found by its full spelling, in any letter case, through
// the lookups that read typed text.
TEST_F(LexerTest, FullTenLetterSpellingsOfEveryTable) {
  auto full = [](const char* entry) {
    std::string s(entry, kVocabWordLen);
    return s.find(' ') == std::string::npos && s[0] >= 'A' && s[0] <= 'Z' ? s : std::string();
  };
  // Lower-case, then every other letter raised: no spelling depends on case.
  auto spellings = [](const std::string& w) {
    std::string lower = w, mixed = w;
    for (size_t i = 0; i < w.size(); ++i) {
      lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(w[i])));
      mixed[i] = static_cast<char>(i % 2 ? std::toupper(static_cast<unsigned char>(w[i])) : lower[i]);
    }
    return std::vector<std::string>{lower, mixed};
  };
  int verbs = 0, keywords = 0, functions = 0;
  for (int v = 0; v < kImpliedDrawVerb; ++v) {
    const std::string w = full(verbtable[v].word);
    if (w.empty()) continue;
    ++verbs;
    for (const std::string& s : spellings(w)) {
      clearmsg();
      setpending(s + " 1");
      readcommand(0);
      EXPECT_EQ(gwork->parsedcmd.cmdcode, v) << s;
      EXPECT_EQ(msgcode(), "      ") << s;
    }
  }
  for (int k = 0; k < kNoKeyword; ++k) {
    const std::string w = full(keywordtable[k].word);
    if (w.empty()) continue;
    ++keywords;
    for (const std::string& s : spellings(w)) {
      EXPECT_EQ(findkeyword(s.c_str()), k) << s;
      setcmdtext("X " + s + " 1");
      int found = -1;
      findkeywordat(3, 12, &found);
      EXPECT_EQ(found, k) << s;
    }
  }
  for (int f = 0; f < kBuiltinFunctionCount; ++f) {
    const std::string w = full(functionnames[f].word);
    if (w.empty()) continue;
    ++functions;
    for (const std::string& s : spellings(w)) {
      clearmsg();
      setcmdtext(s + "(1)");
      int found = -1;
      findfunction(1, 10, &found);
      EXPECT_EQ(found, f) << s;
      EXPECT_EQ(msgcode(), "      ") << s;
    }
  }
  EXPECT_EQ(verbs, 9);  // CHANGETEXt ... UNGROUPALl
  EXPECT_EQ(keywords, 2);  // HORizontal, NOGRAPHics
  EXPECT_GE(functions, 10);
}

TEST_F(LexerTest, ImpliedDrawingStartsAtTheWord) {
  setpending("  TO 10 20  ");
  readcommand(0);
  EXPECT_EQ(gwork->parsedcmd.cmdcode, 375);
  EXPECT_EQ(gwork->wordstart, 3);
  EXPECT_EQ(gwork->nextpos, gwork->wordstart);
  EXPECT_EQ(gwork->restpos, 6);
  EXPECT_EQ(gwork->cmdtextlen, 10);  // trailing blanks trimmed
  EXPECT_EQ(gwork->stmtlen, 12);     // as taken
}

TEST_F(LexerTest, StatementSplitting) {
  struct Case {
    const char* line;
    std::vector<std::string> statements;
  };
  const std::vector<Case> cases = {
      {"A; B", {"A", " B"}},
      {"T 'a;b' ; C", {"T 'a;b' ", " C"}},
      {"T \"x!y;z\"", {"T \"x!y;z\""}},
      {"T 'it\"s' ;D", {"T 'it\"s' ", "D"}},
      {"ZOOM ! comment; not a statement", {"ZOOM "}},
      {"!all comment", {""}},
      {"A [!x] ; B", {"A [!x] ", " B"}},
      {"A;", {"A", ""}},
  };
  for (const Case& c : cases) {
    gwork->scanpos = 0;
    std::string line = c.line;
    for (const std::string& want : c.statements) {
      splitstatement(line.data(), static_cast<int>(line.size()));
      EXPECT_EQ(cmdtext(), want) << c.line;
    }
  }
  // After a comment the line is done: the next call yields nothing.
  gwork->scanpos = 0;
  std::string line = "A ! x; B";
  splitstatement(line.data(), static_cast<int>(line.size()));
  EXPECT_EQ(gwork->scanpos, kLineDone);
  splitstatement(line.data(), static_cast<int>(line.size()));
  EXPECT_EQ(gwork->cmdtextlen, 0);
  // So also on a pending text of full length, whose last character lies
  // just past the "done" position.
  std::string full = "ZOO ! note";
  full.resize(kPendingTextSize, ' ');
  full.back() = 'X';
  setpending(full);
  readcommand(0);
  EXPECT_EQ(cmdtext(), "ZOO");
  readcommand(0);
  EXPECT_EQ(gwork->cmdtextlen, 0);
  EXPECT_EQ(gwork->parsedcmd.cmdcode, kNoCommand);
  EXPECT_EQ(msgcode(), "      ");
}

TEST_F(LexerTest, TabInPendingTextIsNoBlank) {
  setpending("\tZOO");
  readcommand(0);
  EXPECT_EQ(gwork->wordstart, 1);
  EXPECT_EQ(gwork->wordlen, 4);
  EXPECT_EQ(msgcode(), "UICNAM");
}

TEST_F(LexerTest, NextWordOnBlanksKeepsTheLength) {
  setcmdtext("     ");
  nextword();
  EXPECT_EQ(gwork->wordlen, 0);
  EXPECT_EQ(gwork->cmdtextlen, 5);
  EXPECT_EQ(gwork->restpos, 0);
  EXPECT_EQ(gwork->nextpos, 6);
}

TEST_F(LexerTest, NextWordStepsOverDoubleByteCharacters) {
  // The trail byte 0x20 never occurs in GBK, but 0x40..0x7E do: a double-byte
  // character whose trail byte is a letter stays inside the word.
  setcmdtext("\xB0\x41Z REST");
  nextword();
  EXPECT_EQ(gwork->wordstart, 1);
  EXPECT_EQ(gwork->wordlen, 3);
  EXPECT_EQ(gwork->restpos, 5);
  // A lead byte as the last byte of the line does not reach past it.
  setcmdtext("AB\xB0");
  nextword();
  EXPECT_EQ(gwork->wordlen, 3);
  EXPECT_EQ(gwork->wordend, 4);
}

TEST_F(LexerTest, SkipBlanksBack) {
  const char* text = "AB   C  ";
  EXPECT_EQ(skipblanksback(text, 1, 8), 6);
  EXPECT_EQ(skipblanksback(text, 3, 5), 2);   // all blank: low - 1
  EXPECT_EQ(skipblanksback(text, 5, 3), 3);   // pos below low
  EXPECT_EQ(skipblanksback(text, 1, 2), 2);
  const char* dbcs = "A\xB0\x20  ";  // a lead byte with a blank-looking trail
  EXPECT_EQ(skipblanksback(dbcs, 1, 5), 2);
}

TEST_F(LexerTest, GetSingleInt) {
  struct Case {
    const char* text;
    const char* msg;
    int16_t value;
  };
  const std::vector<Case> cases = {
      {"LABEL 12", "      ", 12},
      {"LABEL 32767", "      ", 32767},
      {"LABEL 32768", "UIDVAL", -1},
      {"LABEL 99999999999", "UIDVAL", -1},
      {"LABEL", "UIDMIS", -1},
      {"LABEL 1 2", "UIDSUR", -1},
      {"LABEL 1X", "UIDINV", -1},
  };
  for (const Case& c : cases) {
    clearmsg();
    setcmdtext(c.text);
    nextword();
    int16_t out = -1;
    getsingleint(&out);
    EXPECT_EQ(msgcode(), c.msg) << c.text;
    EXPECT_EQ(out, c.value) << c.text;
  }
}

TEST_F(LexerTest, CheckSectionName) {
  struct Case {
    const char* text;
    const char* msg;
    int column;
  };
  const std::vector<Case> cases = {
      {"PANEL1", "      ", 4095},
      {"panel1", "      ", 4095},
      {"^ABC", "UISCOM", 1},
      {"AB:C", "UISCOM", 3},
      {"AB-C", "UISNAM", 3},
      {"ABCDEFGHIJK", "USNLNG", 11},
      {"ABCDEFGHIJ", "      ", 4095},
  };
  for (const Case& c : cases) {
    clearmsg();
    gwork->errorcolumn = 4095;
    setcmdtext(c.text);
    checksectionname(static_cast<int>(std::strlen(c.text)));
    EXPECT_EQ(msgcode(), c.msg) << c.text;
    EXPECT_EQ(gwork->errorcolumn, c.column) << c.text;
  }
}

TEST_F(LexerTest, CheckCodePattern) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"UIVUND", "      "}, {"UI????", "      "}, {"ui9und", "      "},
      {"UI VUN", "UIEINV"}, {"UI*UND", "UIEINV"}};
  for (const auto& [text, msg] : cases) {
    clearmsg();
    checkcodepattern(text);
    EXPECT_EQ(msgcode(), msg) << text;
  }
}

// A slot filled by hand stands for a command file whose channel is not open.
TEST_F(LexerTest, StoreSourceLine) {
  static zioslot slot{};
  slot = zioslot{};
  std::string line = "ZOOM\t1";
  storesourceline(&slot, line.data(), static_cast<int>(line.size()));
  EXPECT_EQ(msgcode(), "      ");
  EXPECT_EQ(std::string(slot.text, static_cast<size_t>(slot.textlen)), "ZOOM 1");

  clearmsg();
  line = "A\x01" "B";
  storesourceline(&slot, line.data(), static_cast<int>(line.size()));
  EXPECT_EQ(msgcode(), "INVCHR");
  EXPECT_EQ(std::string(slot.text, static_cast<size_t>(slot.textlen)), line);

  clearmsg();
  line = "\xB0\x09X";  // a double-byte character is copied as it is
  storesourceline(&slot, line.data(), static_cast<int>(line.size()));
  EXPECT_EQ(msgcode(), "      ");
  EXPECT_EQ(std::string(slot.text, static_cast<size_t>(slot.textlen)), line);

  clearmsg();
  line = "A & B";  // an "&" that is not last continues nothing
  storesourceline(&slot, line.data(), static_cast<int>(line.size()));
  EXPECT_EQ(std::string(slot.text, static_cast<size_t>(slot.textlen)), line);
  EXPECT_EQ(slot.linecounter, 0);

  // A continuation without a channel joins nothing; the "&" is dropped.
  clearmsg();
  line = "ZOOM &";
  storesourceline(&slot, line.data(), static_cast<int>(line.size()));
  EXPECT_EQ(std::string(slot.text, static_cast<size_t>(slot.textlen)), "ZOOM ");
  EXPECT_EQ(slot.linecounter, 1);
}

// Lines long enough to be told a word at a time, each with one character
// that is not printable ASCII at another place of a word (first, inside,
// last, and in the bytes after the last whole word).
TEST_F(LexerTest, StoreSourceLineFindsEveryByteOutsidePrintableAscii) {
  static zioslot slot{};
  const struct {
    const char* c;
    bool invalid;
  } chars[] = {{"\t", false},  {"\x01", true}, {"\x1F", true},     {"\x7F", true},
               {"\x80", true}, {" ", false},   {"\xB0\xA1", false}, {"~", false}};
  for (const auto& c : chars) {
    for (size_t at : {0u, 5u, 7u, 8u, 15u, 16u, 21u}) {
      std::string line(22, 'x');
      line.replace(at, 1, c.c);
      slot = zioslot{};
      clearmsg();
      storesourceline(&slot, line.data(), static_cast<int>(line.size()));
      std::string want = line;
      if (want[at] == '\t') want[at] = ' ';
      const std::string where = std::to_string(static_cast<unsigned char>(c.c[0])) + " at " + std::to_string(at);
      EXPECT_EQ(std::string(slot.text, static_cast<size_t>(slot.textlen)), want) << where;
      EXPECT_EQ(msgcode(), c.invalid ? "INVCHR" : "      ") << where;
    }
  }
  clearmsg();
}

TEST_F(LexerTest, StoreSourceLineKeepsTheSlotBound) {
  static zioslot slot{};
  slot = zioslot{};
  std::string line(5000, 'A');
  storesourceline(&slot, line.data(), static_cast<int>(line.size()));
  EXPECT_EQ(msgcode(), "UITBUF");
  EXPECT_EQ(slot.textlen, kInputLineSize);
}

TEST_F(LexerTest, UnboundFileCodeReportsTheMissingFile) {
  readcommand(3);
  EXPECT_EQ(msgcode(), "UIFMIS");
  EXPECT_EQ(gwork->failedfilecode, 3);
}

TEST_F(LexerTest, FuzzedPendingTextNeverCrashes) {
  std::mt19937 rng(20240611u);
  std::uniform_int_distribution<int> lenpick(0, 300);
  std::uniform_int_distribution<int> bytepick(0, 255);
  const char alphabet[] = " ;!'\"[&\tAZaz09MAC\xB0\x81\xFE";
  std::uniform_int_distribution<int> alpick(0, static_cast<int>(sizeof alphabet) - 2);
  for (int round = 0; round < 3000; ++round) {
    int len = (round % 50 == 0) ? kPendingTextSize : lenpick(rng);
    std::string text(static_cast<size_t>(len), ' ');
    for (char& c : text) c = (round & 1) ? static_cast<char>(bytepick(rng)) : alphabet[alpick(rng)];
    setpending(text);
    for (int step = 0; step < 50; ++step) {
      clearmsg();
      readcommand(0);
      ASSERT_GE(gwork->cmdtextlen, 0);
      ASSERT_LE(gwork->cmdtextlen, kCmdTextSize);
      ASSERT_GE(gwork->parsedcmd.cmdcode, 0);
      ASSERT_LE(gwork->parsedcmd.cmdcode, 376);
      if (gwork->scanpos >= gwork->nextcmdlen) break;
    }
  }
}

}  // namespace
