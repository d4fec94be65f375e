#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/vocab.h"
#include "core/model/work.h"

namespace {

static_assert(VERB_CLOSE == 43 && VERB_OPEN == 242 && VERB_PROMPT == 273 && VERB_REDO == 286 &&
              VERB_UNDO == 357 && VERB_DUPLICATE == 91 && VERB_PUNCH == 275);
static_assert(KEY_CONTINUE == 46 && KEY_DELETE == 65 && KEY_FILE == 107 && KEY_GET == 124 &&
              KEY_ITEM == 139 && KEY_ITEMREF == 140 && KEY_NOGRAPHICS == 175 && KEY_OFF == 178 &&
              KEY_ON == 182 && KEY_OUTPUT == 189 && KEY_POINTSEL == 201 && KEY_REPRINT == 215 &&
              KEY_TO == 264 && KEY_TO_2 == 265 && KEY_INCLUDE == 135 && KEY_INCLUDE_2 == 136);

// The lookups read the work record's command text and message code: use the
// started core's record when there is one (restoring what the tests touch),
// else a private zero-filled one.
class VocabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (gwork == nullptr) {
      owned_ = new zwork_tag();
      gwork = owned_;
    } else {
      std::memcpy(savedcode_, gwork->messagecode, sizeof savedcode_);
      std::memcpy(savedtext_, gwork->cmdtext, sizeof savedtext_);
      savedlen_ = gwork->cmdtextlen;
      savedcolumn_ = gwork->errorcolumn;
    }
    buildverbcodemap();
    buildkeywordcodemap();
    buildfunctioncodemap();
    clearmsg();
  }
  void TearDown() override {
    if (owned_ != nullptr) {
      delete owned_;
      gwork = nullptr;
    } else {
      std::memcpy(gwork->messagecode, savedcode_, sizeof savedcode_);
      std::memcpy(gwork->cmdtext, savedtext_, sizeof savedtext_);
      gwork->cmdtextlen = savedlen_;
      gwork->errorcolumn = savedcolumn_;
    }
  }
  // As the lexer hands a word over: upper-cased into a blank-padded field.
  static std::string field(const char* word) {
    std::string f(kVocabWordLen, ' ');
    for (size_t i = 0; word[i] != '\0' && i < f.size(); ++i)
      f[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
    return f;
  }
  // Places text at position 1 of the command text.
  static void settext(const char* text) {
    std::memset(gwork->cmdtext, ' ', sizeof gwork->cmdtext);
    std::memcpy(gwork->cmdtext, text, std::strlen(text));
    gwork->cmdtextlen = static_cast<int16_t>(std::strlen(text));
  }
  static std::string upperword(const char* entry) {
    std::string s(entry, kVocabWordLen);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }

  zwork_tag* owned_ = nullptr;
  char savedcode_[sizeof gwork->messagecode] = {};
  char savedtext_[sizeof gwork->cmdtext] = {};
  int16_t savedlen_ = 0;
  int16_t savedcolumn_ = 0;
};

TEST_F(VocabTest, TablesHoldTheirSentinelsAndPaddedWords) {
  EXPECT_STREQ(verbtable[kImpliedDrawVerb].word, "~~~IL~~~~~");
  EXPECT_EQ(verbtable[kImpliedDrawVerb].icode, 128);
  EXPECT_STREQ(verbtable[kNoVerb].word, "~~null~~~~");
  EXPECT_STREQ(keywordtable[kNoKeyword].word, "~~~~~~~~~~");
  EXPECT_EQ(keywordtable[kNoKeyword].icode, 61);
  for (int i = 294; i < kFirstOperator; ++i) {
    EXPECT_STREQ(functionnames[i].word, "          ");
    EXPECT_EQ(functionnames[i].icode, 0);
  }
  EXPECT_STREQ(functionnames[OP_TCONCAT].word, "TCONcat   ");
  EXPECT_EQ(functionnames[OP_TCONCAT].icode, 16);
  EXPECT_EQ(functionnames[OP_UADD].icode, 0);
  EXPECT_STREQ(functionnames[OP_CONCATINT].word, "CONCATINT ");
  EXPECT_EQ(functionnames[OP_CONCATINT].icode, 35);
  EXPECT_EQ(OP_CONCATINT - kFirstOperator + 1, kOperatorCount);
  EXPECT_STREQ(procvarnames[0], "X         ");
  EXPECT_STREQ(procvarnames[kProcVarCount - 1], "VERLS     ");
  EXPECT_STREQ(reservedwords[0], "ARC");
  EXPECT_STREQ(reservedwords[kReservedWordCount - 1], "WSCALE");

  auto padded = [](const char* w) { return std::strlen(w) == size_t(kVocabWordLen); };
  for (const auto& e : verbtable) EXPECT_TRUE(padded(e.word)) << e.word;
  for (const auto& e : keywordtable) EXPECT_TRUE(padded(e.word)) << e.word;
  for (const auto& e : functionnames) EXPECT_TRUE(padded(e.word)) << e.word;
  for (const auto& w : procvarnames) EXPECT_TRUE(padded(w)) << w;
}

TEST_F(VocabTest, CitedIndexesNameTheirWords) {
  struct Cited { const zvocabword* table; int index; const char* word; };
  const Cited cases[] = {
      {verbtable, 43, "CLOse"},       {verbtable, 242, "OPEn"},       {verbtable, 273, "PROmpt"},
      {verbtable, 286, "REDO"},       {verbtable, 357, "UNDO"},       {verbtable, 91, "DUPlicate"},
      {verbtable, 275, "PUNch"},      {keywordtable, 46, "CONTinue"}, {keywordtable, 65, "DELete"},
      {keywordtable, 107, "FILe"},    {keywordtable, 124, "GET"},     {keywordtable, 139, "ITEm"},
      {keywordtable, 140, "ITEMREF"}, {keywordtable, 175, "NOGRAPHics"}, {keywordtable, 178, "OFF"},
      {keywordtable, 182, "ON"},      {keywordtable, 189, "OUTput"},  {keywordtable, 201, "POINTSEL"},
      {keywordtable, 215, "REPrint"}, {keywordtable, 264, "TO"},      {keywordtable, 265, "TO"},
      {keywordtable, 135, "INClude"}, {keywordtable, 136, "INClude"},
  };
  for (const auto& c : cases) {
    std::string w(c.table[c.index].word);
    EXPECT_EQ(w.substr(0, w.find(' ')), c.word) << c.index;
  }
}

// Verbs and functions 0..293 are in ascending upper-cased order, keyword
// blocks by first letter, apart from the words known to stand elsewhere; the
// first-letter indexes point at the start of each ordered block.
TEST_F(VocabTest, OrderAndFirstLetterIndexes) {
  auto outoforder = [](const int16_t* list, int n, int i) {
    for (int k = 0; k < n; ++k)
      if (list[k] == i) return true;
    return false;
  };
  std::string prev;
  for (int i = 0; i < kImpliedDrawVerb; ++i) {
    if (outoforder(verbsoutoforder, kVerbsOutOfOrder, i)) continue;
    const std::string w = upperword(verbtable[i].word);
    EXPECT_LT(prev, w) << i;
    prev = w;
  }
  prev.clear();
  for (int i = 0; i < kBuiltinFunctionCount; ++i) {
    const std::string w = upperword(functionnames[i].word);
    EXPECT_LT(prev, w) << i;
    prev = w;
  }
  char prevletter = 'A';
  for (int i = 0; i < kNoKeyword; ++i) {
    if (outoforder(keywordsoutoforder, kKeywordsOutOfOrder, i)) continue;
    EXPECT_LE(prevletter, keywordtable[i].word[0]) << i;
    prevletter = keywordtable[i].word[0];
  }
  for (int i = 0; i < kVerbsOutOfOrder; ++i) EXPECT_EQ(verbtable[verbsoutoforder[i]].word[0], 'K');
  EXPECT_STREQ(keywordtable[keywordsoutoforder[0]].word, "RUXOSVG   ");

  struct Index { const int32_t* first; int none; const char* empty; const char* (*word)(int); };
  const Index indexes[] = {
      {verbfirstletter, kNoVerb, "QY", [](int i) { return verbtable[i].word; }},
      {keywordfirstletter, kNoKeyword, "QXYZ", [](int i) { return keywordtable[i].word; }},
      {functionfirstletter, kNoFunction, "GKQZ", [](int i) { return functionnames[i].word; }},
  };
  for (const auto& x : indexes) {
    for (int l = 0; l < 26; ++l) {
      const char letter = static_cast<char>('A' + l);
      if (std::strchr(x.empty, letter)) {
        EXPECT_EQ(x.first[l], x.none) << letter;
        continue;
      }
      ASSERT_LT(x.first[l], x.none) << letter;
      EXPECT_EQ(x.word(x.first[l])[0], letter);
      if (x.first[l] > 0) {
        EXPECT_LT(x.word(x.first[l] - 1)[0], letter);
      }
    }
  }
  EXPECT_EQ(keywordfirstletter['R' - 'A'], KEY_RADIUSS);
  EXPECT_EQ(verbfirstletter['K' - 'A'], VERB_KERF);
}

TEST_F(VocabTest, VerbAbbreviations) {
  struct Case { const char* word; int expected; };
  const Case cases[] = {
      {"AC", kNoVerb},          {"ACT", VERB_ACTION},        {"ACTION", VERB_ACTION},
      {"action", VERB_ACTION},  {"ACTIONS", kNoVerb},        {"DS", VERB_DS},
      {"DSET", VERB_DSET},      {"DSETC", VERB_DSETCOORD},   {"CHANGETEX", VERB_CHANGETEXT},
      {"CHANGE", VERB_CHANGE},     {"CHA", VERB_CHANGE},        {"SCANCFF", VERB_SCANCFF2},
      {"CLO", VERB_CLOSE},      {"RADIUS", VERB_RADIUS},     {"UNDO", VERB_UNDO},
      {"KMS", VERB_KMS},        {"KMVAREXE", VERB_KMVAREXE}, {"KMVARSET", VERB_KMVARSET},
      {"KMVAR", kNoVerb},       {"KNI", VERB_KNIFE},         {"LOOPWIN", VERB_LOOPWIN},
      {"LREPLACE", VERB_LREPLACE}, {"ZOO", VERB_ZOOM},       {"ZOOMS", kNoVerb},
      {"1ACT", kNoVerb},        {"#DO", kNoVerb},            {"QUIT", kNoVerb},
      {"YES", kNoVerb},
  };
  for (const auto& c : cases) EXPECT_EQ(findverb(field(c.word).c_str()), c.expected) << c.word;
  EXPECT_TRUE(msgok());
}

TEST_F(VocabTest, KeywordAbbreviations) {
  struct Case { const char* word; int expected; };
  const Case cases[] = {
      {"HOR", KEY_HORIZONTAL},     {"HORIZONTA", KEY_HORIZONTAL}, {"HORIZONTAL", KEY_HORIZONTAL},
      {"NOGRAPH", KEY_NOGRAPHICS}, {"NOGRAPHIC", KEY_NOGRAPHICS}, {"NOGRAPHICS", KEY_NOGRAPHICS},
      {"HORIZONTALS", kNoKeyword},
      {"NOGRA", kNoKeyword},       {"COL", kNoKeyword},           {"COLOR", KEY_COLOR},
      {"COLORS", KEY_COLORS},      {"color", KEY_COLOR},          {"TOL", KEY_TOLINE},
      {"TO", KEY_TO},              {"TOP", KEY_TOP},              {"CEN", KEY_CENTER},
      {"CENTER", KEY_CENTER},      {"CENTRE", KEY_CENTRE},        {"CENTERX", KEY_CENTERX},
      {"BRIDGE", KEY_BRIDGES},     {"BRI", KEY_BRIDGES},          {"ITEM", KEY_ITEMS},
      {"ITEMREF", KEY_ITEMREF},    {"RAD", KEY_RADIUSS},          {"RADIUS", KEY_RADIUSS},
      {"RADIUSSS", kNoKeyword},    {"CLASS", KEY_CLASS},          {"CLASSES", KEY_CLASSES},
      {"CONTROL", KEY_CONTROL1},   {"DDES", KEY_DDES2},           {"INC", KEY_INCLUDE},
      {"RUXOSVG", KEY_RUXOSVG},    {"ruxosvg", KEY_RUXOSVG},      {"KMFLAT", KEY_KMFLAT},
      {"KMONEUP", KEY_KMONEUP},    {"EPSF", KEY_EPSF},            {"EXC", KEY_EXCEPT},
      {"LOW", KEY_LOWERCASE},      {"MAN", KEY_MANDATORY},        {"WSIDE", KEY_WSIDE},
      {"1TO", kNoKeyword},         {"~~", kNoKeyword},            {"A", kNoKeyword},
      {"", kNoKeyword},            {"\xB0\x61T", kNoKeyword},     {"ZZ", kNoKeyword},
  };
  for (const auto& c : cases) EXPECT_EQ(findkeyword(c.word), c.expected) << c.word;
  EXPECT_EQ(findkeyword(nullptr), kNoKeyword);
  EXPECT_EQ(findkeywordpadded(field("CEN").c_str()), KEY_CENTER);
  EXPECT_TRUE(msgok());
}

// The scan against its plain statement: the first entry in table order, from
// the letter's first entry on, that begins with the word and has no capital
// right after it. Every prefix of every word, and each with one letter too
// many, is tried.
TEST_F(VocabTest, ScanAgreesWithFirstAcceptingEntry) {
  auto accepts = [](const char* entry, const std::string& w) {
    for (size_t j = 0; j < w.size(); ++j)
      if (std::toupper(static_cast<unsigned char>(entry[j])) != w[j]) return false;
    return !std::isupper(static_cast<unsigned char>(entry[w.size()]));
  };
  struct Table {
    const zvocabword* t; const int32_t* first; int none; int (*find)(const char*);
    const int16_t* outoforder; int outofordercount;
  };
  const Table tables[] = {
      {verbtable, verbfirstletter, kNoVerb, findverb, verbsoutoforder, kVerbsOutOfOrder},
      {keywordtable, keywordfirstletter, kNoKeyword, findkeywordpadded, keywordsoutoforder,
       kKeywordsOutOfOrder}};
  for (const auto& tb : tables) {
    for (int e = 0; e < tb.none; ++e) {
      const std::string full = upperword(tb.t[e].word);
      if (full[0] < 'A' || full[0] > 'Z') continue;  // the implied drawing command
      for (size_t len = 2; len <= kVocabWordLen; ++len) {
        for (const char extra : {'\0', 'X', '2'}) {
          std::string w = full.substr(0, len);
          if (extra != '\0') {
            if (len == kVocabWordLen) continue;
            w += extra;
          }
          if (w.find(' ') != std::string::npos) continue;
          int expected = tb.none;
          for (int i = tb.first[w[0] - 'A']; i < tb.none && expected == tb.none; ++i)
            if (accepts(tb.t[i].word, w)) expected = i;
          for (int k = 0; k < tb.outofordercount && expected == tb.none; ++k)
            if (accepts(tb.t[tb.outoforder[k]].word, w)) expected = tb.outoforder[k];
          EXPECT_EQ(tb.find(field(w.c_str()).c_str()), expected) << w;
        }
      }
    }
  }
}

TEST_F(VocabTest, KeywordAtSpansOfTheCommandText) {
  settext("MOVE cen TO 5 horizontal x");
  int out = -1;
  findkeywordat(6, 8, &out);
  EXPECT_EQ(out, KEY_CENTER);
  findkeywordat(10, 11, &out);
  EXPECT_EQ(out, KEY_TO);
  findkeywordat(15, 24, &out);  // all 10 characters
  EXPECT_EQ(out, KEY_HORIZONTAL);
  findkeywordat(15, 25, &out);  // 11 characters
  EXPECT_EQ(out, kNoKeyword);
  findkeywordat(15, 23, &out);
  EXPECT_EQ(out, KEY_HORIZONTAL);
  findkeywordat(26, 26, &out);  // 1 character
  EXPECT_EQ(out, kNoKeyword);
  findkeywordat(0, 3, &out);
  EXPECT_EQ(out, kNoKeyword);
  findkeywordat(kCmdTextSize, kCmdTextSize + 2, &out);
  EXPECT_EQ(out, kNoKeyword);
  EXPECT_TRUE(msgok());
}

TEST_F(VocabTest, FunctionNames) {
  settext("cen CENTRE CONTROL CONTROL1 ALIGNOSCAL ABSOLUTEX 1AB GET A");
  struct Case { int start, end, expected; };
  const Case cases[] = {
      {1, 3, FUNC_CENTER},   {5, 10, FUNC_CENTRE},      {12, 18, kNoFunction},
      {20, 27, FUNC_CONTROL1}, {29, 38, FUNC_ALIGNOSCAL}, {40, 42, FUNC_ABSOLUTE},
      {40, 47, FUNC_ABSOLUTE}, {40, 48, kNoFunction},    {50, 52, kNoFunction},
      {54, 56, kNoFunction}, {58, 58, kNoFunction},     {0, 2, kNoFunction},
      {29, 39, kNoFunction},
  };
  for (const auto& c : cases) {
    clearmsg();
    gwork->errorcolumn = 4095;
    int out = -1;
    findfunction(c.start, c.end, &out);
    EXPECT_EQ(out, c.expected) << c.start << ".." << c.end;
    if (c.expected == kNoFunction) {
      EXPECT_TRUE(msgis("UIDFUN")) << c.start;
      EXPECT_EQ(gwork->errorcolumn, c.end);
    } else {
      EXPECT_TRUE(msgok()) << c.start;
    }
  }
}

TEST_F(VocabTest, ReservedWordsAreCaseAndLengthExact) {
  struct Case { const char* text; int expected; };
  const Case cases[] = {
      {"ARC", 1},  {"arc", 0},    {"Arc", 0},   {"AR", 0},     {"ARCS", 0},
      {"POINTA", 1}, {"WSCALE", 1}, {"TOLINE", 1}, {"TOLINES", 0}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(icheckreserveword_impl(c.text), c.expected) << c.text;
  EXPECT_EQ(icheckreserveword_impl(nullptr), 0);
}

TEST_F(VocabTest, VerbOfCode) {
  for (int n : {0, 99, 100, 129, 699, 1042, -5, 40000}) {
    clearmsg();
    EXPECT_EQ(verbofcode(n), kNoVerb) << n;
    EXPECT_TRUE(msgis("AICODE")) << n;
  }
  clearmsg();
  EXPECT_EQ(verbofcode(101), VERB_ACTION);
  EXPECT_EQ(verbofcode(128), kImpliedDrawVerb);
  EXPECT_EQ(verbofcode(710), VERB_CLOSE);
  EXPECT_EQ(verbofcode(1041), VERB_PLACEUPD);
  EXPECT_TRUE(msgok());
  // Every numbered verb comes back; a number in range that names no verb is
  // damaged code.
  for (int n = 700; n <= kVerbCodeMax; ++n) {
    clearmsg();
    const int v = verbofcode(n);
    if (v == kNoVerb) {
      EXPECT_TRUE(msgis("AICODE")) << n;
    } else {
      EXPECT_EQ(verbtable[v].icode, n);
    }
  }
  for (int i = 0; i < kVerbCount; ++i) {
    if (verbtable[i].icode > 2) {
      EXPECT_EQ(verbofcode(verbtable[i].icode), i) << i;
    }
  }
}

// The lookup answers by its own code alone: one pending from earlier is
// gone after a successful lookup and replaced after a failed one.
TEST_F(VocabTest, VerbOfCodeStartsFromABlankCode) {
  setmsg("UIVUND");
  EXPECT_EQ(verbofcode(758), VERB_OPEN);
  EXPECT_TRUE(msgok());
  setmsg("UIVUND");
  EXPECT_EQ(verbofcode(99), kNoVerb);
  EXPECT_TRUE(msgis("AICODE"));
}

TEST_F(VocabTest, KeywordAndFunctionCodeMaps) {
  EXPECT_EQ(keywordofcode(69), KEY_CENTER);
  EXPECT_EQ(keywordofcode(87), KEY_TO);
  EXPECT_EQ(keywordofcode(88), KEY_TO_2);
  EXPECT_EQ(keywordofcode(61), kNoKeyword);
  EXPECT_EQ(keywordofcode(0), kNoKeyword);
  EXPECT_EQ(keywordofcode(696), KEY_TOOL);
  EXPECT_EQ(keywordofcode(697), kNoKeyword);
  EXPECT_EQ(keywordofcode(1158), KEY_COMMENT);
  EXPECT_EQ(keywordofcode(1159), kNoKeyword);
  for (int i = 0; i < kKeywordCount; ++i) {
    if (i != KEY_CENTRE && keywordtable[i].icode > 0) {
      EXPECT_EQ(keywordofcode(keywordtable[i].icode), i) << i;
    }
  }

  EXPECT_EQ(functionofcode(38), FUNC_CENTRE);
  EXPECT_EQ(functionofcode(16), OP_TCONCAT);
  EXPECT_EQ(functionofcode(499), FUNC_LOWERCASE);
  EXPECT_EQ(functionofcode(500), kNoFunction);
  EXPECT_EQ(functionofcode(1334), FUNC_BLKBRDSIZY);
  EXPECT_EQ(functionofcode(0), kNoFunction);
  for (int i = 0; i < kFunctionNameCount; ++i) {
    if (i != FUNC_CENTER && functionnames[i].icode > 0) {
      EXPECT_EQ(functionofcode(functionnames[i].icode), i) << i;
    }
  }
  // Building again changes nothing.
  buildkeywordcodemap();
  EXPECT_EQ(keywordofcode(69), KEY_CENTER);
}

TEST_F(VocabTest, KeptArgumentsAndDrawingKeywords) {
  int kept = 0;
  for (int i = -1; i <= kFunctionNameCount; ++i) kept += keepsfunctionargs(i) ? 1 : 0;
  EXPECT_EQ(kept, kKeptArgFunctionCount);
  EXPECT_TRUE(keepsfunctionargs(FUNC_AT));
  EXPECT_TRUE(keepsfunctionargs(FUNC_WSCALE));
  EXPECT_FALSE(keepsfunctionargs(FUNC_ABSOLUTE));

  int drawing = 0;
  for (int i = 0; i < kKeywordCount; ++i) drawing += isdrawingkeyword(i) ? 1 : 0;
  EXPECT_EQ(drawing, kDrawingKeywordCount);
  EXPECT_TRUE(isdrawingkeyword(KEY_TO_2));
  EXPECT_TRUE(isdrawingkeyword(KEY_THROARC));
  EXPECT_FALSE(isdrawingkeyword(KEY_ABOUT));
}

}  // namespace
