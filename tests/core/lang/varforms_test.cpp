/*
 * Checks the code bytes and message codes produced when variable names are compiled for lists,
 * prompts, formats, subroutine arguments and declarations. The compile helper runs the whole path:
 * prepare sets up the command text, verb and separator marks and starts empty memory code, the
 * form under test writes its code, and written copies the bytes out of the first code page.
 * Expected bytes are built from packed name keys with ref, word and cat. A message stays set until
 * it is cleared, so a failing case has to be followed by reset before the next compile.
 */
#include "core/lang/varforms.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/assign.h"
#include "core/lang/blockstore.h"
#include "core/lang/codegen.h"
#include "core/lang/exprparse.h"
#include "core/lang/icode.h"
#include "core/lang/lexer.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocab.h"
#include "langtestutil.h"

namespace {

using bytes = std::vector<uint8_t>;

// Spells a 32-bit value as four bytes, highest first. The cast to unsigned keeps the shifts plain
// for negative keys: -37 becomes 255, 255, 255, 219.
bytes word(int32_t w) {
  uint32_t u = static_cast<uint32_t>(w);
  return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
          static_cast<uint8_t>(u)};
}

bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& b : parts) out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Scans the name with the real scanner so that expected keys follow its packing. The scanner reads
// the command text, so the current text is put back afterwards and ref can be used between a
// compile and later checks. EXPECT is used because ASSERT cannot return from a function with a
// result.
int32_t packed(const std::string& name) {
  std::string saved = cmdtext();
  setcmdtext(name);
  int32_t key = 0;
  EXPECT_TRUE(scanvarname(1, static_cast<int>(name.size()), &key)) << name;
  setcmdtext(saved);
  return key;
}

// A reference by name is five bytes: 159 and the packed key.
bytes ref(const std::string& name) { return cat({{159}, word(packed(name))}); }

class VarFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    clearmsg();
    gwork->errorcolumn = kExprPosNotSet;
    clearcmdstate();
    savedbinding_ = gvarbinding;
    // An empty binding makes declarations compile to name references; the slot table test switches
    // it on for itself.
    gvarbinding = zvarbinding{};
  }
  void TearDown() override {
    clearmsg();
    releasescan();
    clearcmdstate();
    startmemorycode();
    gvarbinding = savedbinding_;
    gwork->parsedcmd.cmdcode = kNoCommand;
    gwork->cmdtextlen = 0;
  }

  // Puts "VERB value" into the command text with the separator marks the
  // keyword compiler sets (the last blank of a run, every comma) and returns
  // the value's span.
  static void prepare(const std::string& verb, const std::string& value, int* start, int* end) {
    const std::string text = verb + " " + value;
    setcmdtext(text);
    // The verb must be looked up before the form runs, because some forms behave differently by
    // verb: compilelookvars takes three plain names for LOOK but a single record for SAVE.
    nextword();
    lookupverb();
    ASSERT_TRUE(msgok()) << text;
    const int len = static_cast<int>(text.size());
    std::memset(gwork->sepmarks, 0, sizeof gwork->sepmarks);
    for (int p = 1; p <= len; ++p) {
      char c = text[p - 1];
      // In "A  B" only the second blank is marked, so a run of blanks counts as one separator. A
      // blank at the very end is marked as well.
      if (c == ',' || (c == ' ' && (p == len || text[p] != ' '))) gwork->sepmarks[p] = 1;
    }
    // The place just past the text is marked too, so the last name ends at a separator like the
    // others.
    gwork->sepmarks[len + 1] = 1;
    *start = static_cast<int>(verb.size()) + 2;
    *end = len;
    startmemorycode();
    // The page is cleared so that bytes of an earlier compile cannot pass for new code.
    std::memset(pagedata(kCodePageFirst), 0, kBlockSize);
  }
  static bytes written() {
    const uint8_t* p = pagedata(kCodePageFirst);
    // The first code byte has position kBlockSize, so the distance from there to compilepos is the
    // number of bytes written.
    return bytes(p, p + (gwork->compilepos - kBlockSize));
  }
  template <typename F>
  static bytes compile(const std::string& verb, const std::string& value, F form) {
    // Both start at zero because a failed ASSERT in prepare returns before they are set.
    int s = 0, e = 0;
    prepare(verb, value, &s, &e);
    form(s, e);
    releasescan();
    return written();
  }
  // Needed after each expected failure: prepare asserts that no message is set, so a leftover one
  // would fail the next compile.
  static void reset() {
    clearmsg();
    gwork->errorcolumn = kExprPosNotSet;
  }

  zvarbinding savedbinding_{};
};

TEST_F(VarFormsTest, VariableNameLists) {
  // With the limit 6, four and six names pass, while three and five end in UIDMIS.
  auto plot = [](int s, int e) { compilevarnames(s, e, 6, VARKIND_REAL); };
  EXPECT_EQ(compile("PLOT VARIABLE", "A B C D", plot), cat({ref("A"), ref("B"), ref("C"), ref("D")}));
  EXPECT_TRUE(msgok());
  compile("PLOT VARIABLE", "A B C D E F", plot);
  EXPECT_TRUE(msgok()) << msgcode();
  compile("PLOT VARIABLE", "A B C D E", plot);
  EXPECT_EQ(msgcode(), "UIDMIS");
  reset();
  compile("PLOT VARIABLE", "A, B, C", plot);
  EXPECT_EQ(msgcode(), "UIDMIS");
  reset();
  auto one = [](int s, int e) { compilevarnames(s, e, 1, VARKIND_REAL); };
  compile("AREA VARIABLE", "A B", one);
  EXPECT_EQ(msgcode(), "UIKNAM");
  EXPECT_EQ(gwork->errorcolumn, 17);  // the end of the name too many
  reset();
  compile("AREA VARIABLE", "A$", one);
  EXPECT_EQ(msgcode(), "UIVTYP");
  reset();
  auto texts = [](int s, int e) { compilevarnames(s, e, 2, VARKIND_TEXT); };
  EXPECT_EQ(compile("LOOPONEUP VARIABLE", "A$,B$", texts), cat({ref("A$"), ref("B$")}));
  EXPECT_TRUE(msgok()) << msgcode();
}

TEST_F(VarFormsTest, TextVariableAndLookNames) {
  // A name for the handler to fill, not the variable's value.
  EXPECT_EQ(compile("CONSTRUCT", "T$", [](int s, int e) { compiletextvarref(s, e); }), ref("T$"));
  compile("CONSTRUCT", "T", [](int s, int e) { compiletextvarref(s, e); });
  EXPECT_EQ(msgcode(), "UIVTYP");
  reset();

  // LOOK accepts three names and reports the fourth; SAVE accepts one record name, so a plain A
  // has the wrong type and a second record is surplus.
  auto look = [](int s, int e) { compilelookvars(s, e); };
  EXPECT_EQ(compile("LOOK", "A B C", look), cat({ref("A"), ref("B"), ref("C")}));
  compile("LOOK", "A B C D", look);
  EXPECT_EQ(msgcode(), "UIDSUR");
  EXPECT_EQ(gwork->errorcolumn, 12);  // two past the third name
  reset();
  EXPECT_EQ(compile("SAVE", "R.", look), ref("R."));
  compile("SAVE", "A", look);
  EXPECT_EQ(msgcode(), "UIVTYP");
  reset();
  compile("SAVE", "R. S.", look);
  EXPECT_EQ(msgcode(), "UIDSUR");
}

TEST_F(VarFormsTest, PromptVariablesWithDefaults) {
  auto prompt = [](int s, int e) { compilepromptvars(s, e); };
  bytes got = compile("GET", "A(5) B$('x'), C D$", prompt);
  ASSERT_TRUE(msgok()) << msgcode();
  // C and D$ have no default, and their bytes differ by type: 12 before the real name and 14
  // before the text name. The code for the default of A is not compared.
  const bytes tail = cat({{12}, ref("C"), {14}, ref("D$")});
  // Without this check, stepping back by the length of tail could start before the beginning of a
  // shorter result.
  ASSERT_GE(got.size(), tail.size());
  EXPECT_EQ(bytes(got.end() - static_cast<long>(tail.size()), got.end()), tail);
  // The default stands ahead of its variable: 169, the length 1, the character, then the reference
  // to B$.
  const bytes text = cat({{169, 1, 'x'}, ref("B$")});
  EXPECT_NE(std::search(got.begin(), got.end(), text.begin(), text.end()), got.end());

  struct {
    const char* value;
    const char* code;
  } failures[] = {
      {"A B C D E F G H I J K", "UIVNUM"},  // an eleventh item
      {"A(5", "UIDCLO"},
      {"R.", "UIVTYP"},
      {"", "UIDMIS"},
  };
  for (const auto& f : failures) {
    compile("GET", f.value, prompt);
    EXPECT_EQ(msgcode(), f.code) << f.value;
    reset();
  }
  compile("GET", "A B C D E F G H I J", prompt);
  EXPECT_TRUE(msgok()) << msgcode();
}

TEST_F(VarFormsTest, PromptFormats) {
  auto format = [](int s, int e) { compilepromptformat(s, e); };
  struct {
    const char* value;
    bytes code;
  } cases[] = {
      {"A:10:2", cat({ref("A"), {132, 162}})},           // D: 16 x 10 + 2
      {"A:10", cat({ref("A"), {144, 32, 160}})},         // Q: 8,192 + 160
      {"A:10/", cat({ref("A"), {144, 16, 160}})},        // F: 4,096 + 160
      {"A:10:3`", cat({ref("A"), {144, 64, 163}})},      // backquote: 16,384 + 163
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compile("MPROMPT VARIABLE", c.value, format), c.code) << c.value;
    EXPECT_TRUE(msgok()) << c.value << " " << msgcode();
    reset();
  }
  struct {
    const char* value;
    const char* code;
  } failures[] = {{"A:0", "UIDVAL"}, {"A:133", "UIDVAL"}, {"A:10:7", "UIDVAL"}, {"A", "UIDMIS"}, {"R.:5", "UIVTYP"}};
  for (const auto& f : failures) {
    compile("MPROMPT VARIABLE", f.value, format);
    EXPECT_EQ(msgcode(), f.code) << f.value;
    reset();
  }
}

TEST_F(VarFormsTest, SubroutineArguments) {
  auto with = [](int s, int e) { compilewithlist(s, e); };
  bytes got = compile("GOSUB X WITH", "A 'txt' 2", with);
  ASSERT_TRUE(msgok()) << msgcode();
  // A name by reference, a text and a number as anonymous values.
  EXPECT_EQ(got, cat({ref("A"), {169, 3, 't', 'x', 't', 159}, word(-37), {11, 159}, word(0)}));
  compile("GOSUB X WITH", "A (", with);
  EXPECT_FALSE(msgok());
}

TEST_F(VarFormsTest, DeclarationsByName) {
  auto declare = [](int s, int e) { compilevardeclarations(s, e); };
  EXPECT_EQ(compile("DEFINE", "&A &B$", declare), cat({ref("&A"), ref("&B$")}));
  // The verb is still set, so the declaration is left to be carried out at run time; with slot
  // tables it becomes kNoCommand instead.
  EXPECT_EQ(gwork->parsedcmd.cmdcode, VERB_DEFINE);
  EXPECT_EQ(compile("PARAMETER", "&P", declare), ref("&P"));
  EXPECT_TRUE(msgok()) << msgcode();
  struct {
    const char* verb;
    const char* value;
    const char* code;
  } failures[] = {
      {"PARAMETER", "A", "UIVWSP"},   {"PARAMETER", ".A", "UIVTYP"}, {"PARAMETER", "&R.X", "UIVTYP"},
      {"RECORD", "A", "UIVTYP"},      {"RECORD", "A. B. C. D. E. F. G. H. I.", "UIVNUM"},
      {"OLDVAR", "A B", "UIVNUM"},    {"MVARIABLE", "R.", "UIVTYP"},
  };
  for (const auto& f : failures) {
    compile(f.verb, f.value, declare);
    EXPECT_EQ(msgcode(), f.code) << f.verb << " " << f.value;
    reset();
  }
}

TEST_F(VarFormsTest, DeclarationsIntoSlotTables) {
  // A command file being compiled: both slot tables are data files.
  const std::string path =
      ::testing::TempDir() + "varforms_slots_" + std::to_string(getpid()) + ".tmp";
  uint8_t fc = getfilecode(kFileBlockWrite, kCmdFileWrite, path.c_str(), "");
  ASSERT_NE(fc, 0) << msgcode();
  gvarbinding.on = 1;
  gvarbinding.local = {fc, 0};
  gvarbinding.global = {fc, 0};
  const uint8_t savedfile = gwork->compilefilecode;
  gwork->compilefilecode = fc;
  int s = 0, e = 0;
  prepare("DEFINE", "&A &B", &s, &e);
  // prepare has just started memory code, so the file code is set again to make the form see a
  // command file being compiled.
  gwork->compilefilecode = fc;
  compilevardeclarations(s, e);
  EXPECT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(gwork->parsedcmd.cmdcode, kNoCommand);  // nothing left for run time
  EXPECT_EQ(gvarbinding.local.count, 2);
  // Parameters come before any other declaration.
  prepare("PARAMETER", "&P", &s, &e);
  gwork->compilefilecode = fc;
  compilevardeclarations(s, e);
  // PARAMETER alone is accepted in the test before; here it fails because DEFINE has already
  // declared &A and &B.
  EXPECT_EQ(msgcode(), "UMCPOS");
  reset();
  // The compile file code is put back before fc is released, so that it does not go on naming a
  // released file.
  gwork->compilefilecode = savedfile;
  startmemorycode();
  releasefilecode(fc);
  std::remove(path.c_str());
}

}  // namespace
