/*
 * Runs short hand-written sequences of compiled command code through the interpreter and checks
 * what it leaves behind: keyword slots, values and texts, the verb, the last opcode and the
 * position. Code reaches it by two paths: emitted into the memory code pages, or written to a
 * temporary file with a header and a table of contents. Results, messages and compile pages live
 * in global state, so the cases that run several sequences clear the command state and start the
 * pages again in between. Positions in both paths are block number times 1024 plus offset, with
 * blocks counted from one.
 */
#include "core/lang/controllevels.h"
#include "core/lang/icode.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/formrecords.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "korvid/context.h"
#include "langtestutil.h"

namespace {

using bytes = std::vector<uint8_t>;

class IcodeTest : public ::testing::Test {
 protected:
  // The memory pages and the command state are shared by the whole process, so a case starts from
  // an empty store and no verb. Without kNoCommand a verb left by earlier code could pass for one
  // the case had reached.
  void SetUp() override {
    ensurecore();
    resetstore();
    clearcmdstate();
    gwork->parsedcmd.cmdcode = kNoCommand;
    startmemorycode();
    // mkdtemp writes the final name over the X's, so the template has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/icodeXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    gwork->stopflag = 0;
    resetcontrollevels();  // a TRY run by a case opens a control level
    clearcmdstate();
    gwork->parsedcmd.cmdcode = kNoCommand;
    resetstore();
    // Cases fill the memory code pages up to the last one; later compiles
    // in this process must start from the first page again.
    startmemorycode();
    // Six blanks are the code for no message; the cases compare msgcode() with the same six
    // blanks.
    setmsg("      ");
    std::filesystem::remove_all(dir_);
  }
  void emit(const bytes& code) { emiticode(code.data(), static_cast<int>(code.size())); }
  // Runs memory code from the start of page 52.
  int32_t runmemory() {
    // kBlockSize is 1024, the first position of block 1, and kCodePageFirst is the page that
    // counts as block 1. A run that consumes five bytes therefore ends at 1029.
    int32_t pos = kBlockSize;
    runicode(0, 0, &pos, kCodePageFirst);
    return pos;
  }
  // A compiled file: header of the given version, table of contents with
  // entry 1 = (code start, code end), and the code in block 2.
  std::string makefile(int version, const bytes& code, const std::vector<std::array<int32_t, 3>>& extra = {}) {
    // Block 1 holds the header and the table, block 2 the code. The code may have at most 1024
    // bytes, and the table has room for 101 entries, (1024 - 14) / 10.
    std::string b(2 * kBlockSize, '\0');
    std::memcpy(b.data(), "I-code ", 7);
    std::memcpy(b.data() + 7, "CM ", 3);
    b[10] = static_cast<char>(4100 >> 8);
    b[11] = static_cast<char>(4100 & 255);
    b[12] = static_cast<char>(version >> 8);
    b[13] = static_cast<char>(version & 255);
    // Writes the most significant byte first. The value becomes unsigned before the shift, so no
    // sign bits are drawn in.
    auto put32 = [&](size_t at, int32_t v) {
      for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (24 - 8 * i)) & 255);
    };
    // Byte 1024 of the file is position 2048, because block 1 starts at position 1024. The end is
    // one past the last byte: six bytes of code give 2048 to 2054.
    std::vector<std::array<int32_t, 3>> toc = {{1, 2048, 2048 + static_cast<int32_t>(code.size())}};
    toc.insert(toc.end(), extra.begin(), extra.end());
    // The table starts at byte 14, which is position 1024 + 14 = 1038, the number the cases pass
    // to runicode and readicode. An entry takes ten bytes: two for its number, four for the start
    // and four for the end.
    size_t at = 14;
    for (const auto& e : toc) {
      b[at] = static_cast<char>(e[0] >> 8);
      b[at + 1] = static_cast<char>(e[0] & 255);
      put32(at + 2, e[1]);
      put32(at + 6, e[2]);
      at += 10;
    }
    std::memcpy(b.data() + kBlockSize, code.data(), code.size());
    std::string path = dir_ + "/code" + std::to_string(++files_) + ".i";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a case opens it.
    std::ofstream(path, std::ios::binary) << b;
    return path;
  }
  uint8_t openfile(const std::string& path) {
    uint8_t fc = getfilecode(kFileBlockRead, kCmdFileRead, path.c_str(), "");
    // ASSERT_NE would not compile here, since it returns without a value; a zero code is reported
    // and still handed back.
    EXPECT_NE(fc, 0);
    return fc;
  }
  std::string dir_;
  int files_ = 0;
};

TEST_F(IcodeTest, KeywordValuesAndVerbOfMemoryCode) {
  // 9 pushes 0, 10 pushes 1, and 62 closes both under ALL. The pair 223, 25 is the verb, whose
  // opcode 793 is 3 * 256 + 25.
  emit({9, 10, 62, 223, 25, 1});
  int32_t pos = runmemory();
  ASSERT_EQ(msgcode(), "      ");
  const zparsedcmd& pc = gwork->parsedcmd;
  EXPECT_EQ(keywordofcode(62), KEY_ALL);
  EXPECT_TRUE(haskey(KEY_ALL));
  const zkeyslot& k = keyslot(KEY_ALL);
  EXPECT_EQ(k.valuecount, 2);
  EXPECT_EQ(cmdvalue(k.firstvalue), 0.0f);
  EXPECT_EQ(cmdvalue(k.firstvalue + 1), 1.0f);
  EXPECT_EQ(pc.cmdcode, VERB_VERSION);
  EXPECT_EQ(gwork->curopcode, 793);
  EXPECT_EQ(pos, kBlockSize + 5);  // after the verb; the end is not reached
}

// A text run as a statement that ends without a verb lets the code go on;
// one that reaches a verb stops the code with that verb.
TEST_F(IcodeTest, TextRunAsAStatement) {
  struct Case {
    std::string text;
    int verb;
    // Opcode 5 runs the text on the stack as a statement. CLEAR stops there, so 5 stays the
    // current opcode; after the assignment the run goes on to the pair 223, 25 and ends with 793.
    int opcode;
  } cases[] = {{"SET ZQRUN=1", VERB_VERSION, 793}, {"CLEAR", VERB_CLEAR, 5}};
  // The assignment needs a document to hold its variable.
  auto* doc = new zdoc_tag;
  initdoc(doc);
  doc->loaded = 1;
  zdoc_tag* saved = getcurdoc();
  setcurdoc(doc);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    clearcmdstate();
    startmemorycode();
    // The length goes into a single byte, so a text here can have at most 255 characters.
    bytes code = {169, static_cast<uint8_t>(c.text.size())};
    code.insert(code.end(), c.text.begin(), c.text.end());
    code.insert(code.end(), {5, 10, 223, 25, 1});
    emit(code);
    runmemory();
    ASSERT_EQ(msgcode(), "      ");
    EXPECT_EQ(gwork->parsedcmd.cmdcode, c.verb);
    EXPECT_EQ(gwork->curopcode, c.opcode);
  }
  setcurdoc(saved);
  freedoc(doc);
  delete doc;
}

TEST_F(IcodeTest, ValuesBeforeTheFirstKeywordGoToTheFreeSlot) {
  // push 2, push 144 -> 300, push float 1.5, push text "AB", verb VERSION
  emit({11, 144, 1, 44, 160, 0x3F, 0xC0, 0, 0, 169, 2, 'A', 'B', 223, 25});
  runmemory();
  ASSERT_EQ(msgcode(), "      ");
  const zkeyslot& k = keyslot(kFreeValuesKey);
  ASSERT_EQ(k.valuecount, 3);
  EXPECT_EQ(cmdvalue(k.firstvalue + 1), 300.0f);
  EXPECT_EQ(cmdvalue(k.firstvalue + 2), 1.5f);
  ASSERT_EQ(k.textcount, 1);
  int len = 0;
  const char* t = cmdtextslot(k.firsttext, &len);
  EXPECT_EQ(std::string(t, static_cast<size_t>(len)), "AB");
}

// The sentinel's own number closes the values before the first keyword;
// 60, in the keyword range but no keyword's number, is damaged code.
TEST_F(IcodeTest, OnlyTheSentinelClosesLeadingValues) {
  // push 2, close the leading values, push 1, keyword ALL, verb VERSION
  emit({11, 61, 10, 62, 223, 25});
  runmemory();
  ASSERT_EQ(msgcode(), "      ");
  ASSERT_EQ(keyslot(kFreeValuesKey).valuecount, 1);
  EXPECT_EQ(cmdvalue(keyslot(kFreeValuesKey).firstvalue), 2.0f);
  ASSERT_EQ(keyslot(KEY_ALL).valuecount, 1);
  EXPECT_EQ(cmdvalue(keyslot(KEY_ALL).firstvalue), 1.0f);
  clearcmdstate();
  startmemorycode();
  emit({9, 60, 223, 25});
  runmemory();
  EXPECT_EQ(msgcode(), "AICODE");
}

TEST_F(IcodeTest, InstructionThatWouldCrossAPageStartsOnTheNext) {
  // The thousand bytes are only reserved, so they are filled with no-ops for the run to pass over.
  // The push then takes offset 1000, and 24 more bytes would end at 1001 + 24 = 1025, one past the
  // page.
  allocicode(1000);
  std::memset(icodeslot(), kOpNop, 1000);
  emit({kOpPush2});
  allocicode(24);  // up to 1,025: does not fit
  EXPECT_EQ(gwork->compilepage, kCodePageFirst + 1);
  EXPECT_EQ(gwork->prevoffset, 0);
  EXPECT_EQ(gwork->prevpos, 2 * kBlockSize);
  EXPECT_EQ(gwork->compilepos, 2 * kBlockSize + 24);
  for (int i = 1001; i < kBlockSize; ++i) EXPECT_EQ(pagedata(kCodePageFirst)[i], 0) << i;
  std::memset(icodeslot(), kOpNop, 24);
  emit({144, 0, 7, 223, 25});
  int32_t pos = runmemory();
  ASSERT_EQ(msgcode(), "      ");
  // The second page starts at 2048; 24 no-ops, three bytes of push and two of verb make 29.
  // Finding both 2 and 7 shows that the run crossed the zeroed rest of the first page.
  EXPECT_EQ(pos, 2 * kBlockSize + 29);
  EXPECT_EQ(gwork->parsedcmd.valuecount, 2);
  EXPECT_EQ(cmdvalue(1), 2.0f);
  EXPECT_EQ(cmdvalue(2), 7.0f);
}

TEST_F(IcodeTest, CodeExactlyFillingAPageAndTheLastPage) {
  allocicode(kBlockSize);
  EXPECT_EQ(gwork->compilepage, kCodePageFirst);
  allocicode(1);
  EXPECT_EQ(gwork->compilepage, kCodePageFirst + 1);
  EXPECT_EQ(gwork->prevoffset, 0);
  ASSERT_EQ(msgcode(), "      ");
  // The page before holds one byte already, so a full block never fits beside it and takes a page
  // of its own. The loop ends with the last page full, and one byte more gives EXPLNG.
  for (int p = kCodePageFirst + 2; p <= kCodePageLast; ++p) allocicode(kBlockSize);
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_EQ(gwork->compilepage, kCodePageLast);
  allocicode(1);
  EXPECT_EQ(msgcode(), "EXPLNG");
}

TEST_F(IcodeTest, JumpsAndBreakRequest) {
  // jump +0; push 0; jump-if-zero +2 (pops, skips the push 1 and 2); push 2; verb
  emit({150, 0, 0, 0, 0, 9, 151, 0, 0, 0, 2, 10, 10, 11, 223, 25});
  runmemory();
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_EQ(gwork->parsedcmd.valuecount, 1);
  EXPECT_EQ(cmdvalue(1), 2.0f);

  // The code is still in the pages and runs again from its start. The stop leaves the position on
  // the first jump, though its opcode 150 has already been noted.
  clearcmdstate();
  gwork->stopflag = 1;
  int32_t pos = runmemory();
  EXPECT_EQ(msgcode(), "ZZSTOP");
  EXPECT_EQ(pos, kBlockSize);
  EXPECT_EQ(gwork->curopcode, 150);
}

TEST_F(IcodeTest, InvalidAndLaterInstructions) {
  struct Case {
    bytes code;
    const char* msg;
  };
  // The UIDMIS cases run short of values; 151, for example, finds nothing to pop. A two-byte
  // opcode can be invalid as well: 221, 2 is refused as CICODE, while 221, 3 is known and fails
  // for want of a value.
  const Case cases[] = {
      {{15}, "CICODE"},           {{53}, "CICODE"},       {{226}, "CICODE"},
      {{221, 2}, "CICODE"},       {{9, 16}, "UIDMIS"},    {{221, 3}, "UIDMIS"},
      {{13}, "UIDMIS"},           {{151, 0, 0, 0, 0}, "UIDMIS"},
      {{130, 1}, "UIDPOS"},       {{152, 0, 0, 0, 5}, "      "},
  };
  for (const Case& c : cases) {
    clearmsg();
    clearcmdstate();
    startmemorycode();
    emit(c.code);
    emit({1});
    runmemory();
    EXPECT_EQ(msgcode(), c.msg) << int(c.code[0]);
  }
}

TEST_F(IcodeTest, LocalNamesOfTheListRun) {
  struct Case {
    bytes code;
    const char* msg;
    int values, texts;
  };
  // 130 pushes a number and 131 a text. For 130 the list ends between 210 and 211; a name past it
  // gives UIVUND and pushes nothing.
  const Case cases[] = {
      {{130, 201}, "      ", 1, 0}, {{130, 210}, "      ", 1, 0}, {{131, 205}, "      ", 0, 1},
      {{130, 211}, "UIVUND", 0, 0}, {{131, 255}, "UIVUND", 0, 0},
  };
  for (const Case& c : cases) {
    clearmsg();
    clearcmdstate();
    startmemorycode();
    emit(c.code);
    emit({1});
    runmemory();
    EXPECT_EQ(msgcode(), c.msg) << int(c.code[1]);
    EXPECT_EQ(gwork->parsedcmd.valuecount, c.values) << int(c.code[1]);
    EXPECT_EQ(gwork->parsedcmd.textcount, c.texts) << int(c.code[1]);
  }
}

TEST_F(IcodeTest, ContainerVersions) {
  bytes code = {144, 0, 5, 223, 25, 1};
  struct Case {
    int version;
    const char* msg;
    int oldtext;
  };
  // 1000 and 1100 are the lowest and highest versions accepted here. 1101 gets a code of its own,
  // UICODE, while 999 and 2000 are refused as AICODE. The accepted files below 1100 are marked as
  // having old text.
  const Case cases[] = {{1003, "      ", 1}, {1100, "      ", 0}, {1000, "      ", 1},
                        {1101, "UICODE", 0}, {2000, "AICODE", 0}, {999, "AICODE", 0}};
  for (const Case& c : cases) {
    clearmsg();
    clearcmdstate();
    uint8_t fc = openfile(makefile(c.version, code));
    // Starting from position 0 makes the run take its start from entry 1 of the table, so it ends
    // at 2048 + 5.
    int32_t pos = 0;
    runicode(fc, 1038, &pos, 0);
    EXPECT_EQ(msgcode(), c.msg) << c.version;
    if (msgok()) {
      EXPECT_EQ(gwork->parsedcmd.cmdcode, VERB_VERSION);
      EXPECT_EQ(pos, 2048 + 5);
      EXPECT_EQ(cmdvalue(1), 5.0f);
    }
    EXPECT_EQ(filecodeentry(fc)->oldtext, c.oldtext) << c.version;
  }
}

TEST_F(IcodeTest, TableOfContentsEntries) {
  // Entries are found by their number and not by their place: 4 is in the second place, and asking
  // for 2 fails with ATABLE.
  uint8_t fc = openfile(makefile(1100, {1}, {{{4, 7, 9}}}));
  int32_t a = 0, b = 0;
  readicode(fc, 1038, 4, &a, &b);
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 9);
  readicode(fc, 1038, 2, &a, &b);
  EXPECT_EQ(msgcode(), "ATABLE");

  clearmsg();
  std::string p = dir_ + "/plain.i";
  std::ofstream(p, std::ios::binary) << std::string(kBlockSize, 'x');
  uint8_t plain = openfile(p);
  readicode(plain, 1038, 1, &a, &b);
  EXPECT_EQ(msgcode(), "NICODE");
}

TEST_F(IcodeTest, FailureInFileCodeNamesItsCommand) {
  // push 1, invalid 15, keyword, verb VERSION
  uint8_t fc = openfile(makefile(1100, {10, 15, 62, 223, 25, 1}));
  // The failed run looks ahead to the verb and names VERSION, but keeps 15 as the opcode. It does
  // so when the running level's file is the one that failed, so the level is pointed at this file
  // and put back at the end.
  zexeclevel& level = gwork->execlevels[gwork->execlevel];
  const uint8_t levelfile = level.filecode;
  level.filecode = fc;
  int32_t pos = 0;
  runicode(fc, 1038, &pos, 0);
  EXPECT_EQ(msgcode(), "CICODE");
  EXPECT_EQ(gwork->parsedcmd.cmdcode, VERB_VERSION);
  EXPECT_EQ(gwork->curopcode, 15);
  // Code of a file the running level does not run names no command.
  clearmsg();
  clearcmdstate();
  gwork->parsedcmd.cmdcode = kNoCommand;
  level.filecode = 0;
  pos = 0;
  runicode(fc, 1038, &pos, 0);
  EXPECT_EQ(msgcode(), "CICODE");
  EXPECT_EQ(gwork->parsedcmd.cmdcode, kNoCommand);
  level.filecode = levelfile;
}

TEST_F(IcodeTest, MenuDefinitionsOpenAndEndInCode) {
  initpromptarea();
  emit({6});
  emit({1});
  runmemory();
  EXPECT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(gwork->parsedcmd.cmdcode, VERB_MTITLE);
  EXPECT_EQ(promptarea.formnumber, 1);
  ASSERT_EQ(gcontrol.count, 1);
  EXPECT_EQ(gcontrol.levels[1].kind, kCtlMenuTitle);
  // Another definition inside it.
  clearcmdstate();
  startmemorycode();
  // The control level opened by the first run is still there, because neither clearcmdstate nor
  // startmemorycode closes it. That open level is what makes this second definition fail.
  emit({9, 6});
  emit({1});
  runmemory();
  EXPECT_EQ(msgcode(), "AENDME");
  // Its end: a form without an item that takes the cursor is closed.
  clearmsg();
  clearcmdstate();
  startmemorycode();
  emit({2});
  emit({1});
  runmemory();
  EXPECT_EQ(msgcode(), "NOSEED");
  EXPECT_EQ(gwork->parsedcmd.cmdcode, VERB_ENDMENU);
  EXPECT_EQ(promptarea.formnumber, 0);
  EXPECT_EQ(gcontrol.count, 0);
  // The message and the prompt area are global, so both are put back for the cases that follow.
  clearmsg();
  initpromptarea();
}

}  // namespace
