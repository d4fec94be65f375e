/*
 * Checks the undo log of a document by scanning it, saving it to a text file, restoring it from
 * one and copying it to a second document. A test fills the log with numbered SET commands in
 * blocks, runs one operation, then compares the codes and texts that a fresh scan delivers with
 * the expected list. In those codes 1 opens a block, 4 continues it, 2 closes it and 3 is a block
 * of one command. A scan must be begun before commands are fetched from it, and it ends with
 * kLogEnd.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/doc.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "core/ws/cmdlog.h"
#include "korvid/context.h"

namespace {

// Holds two separate documents, so that a log restored or copied into other can be compared with
// its source in doc. The unique_ptr holders own the memory; doc and other are plain aliases for
// passing to the core functions.
struct CmdLogTest : ::testing::Test {
  std::unique_ptr<zdoc_tag> holder = std::make_unique<zdoc_tag>();
  zdoc_tag* doc = holder.get();
  std::unique_ptr<zdoc_tag> holder2 = std::make_unique<zdoc_tag>();
  zdoc_tag* other = holder2.get();
  zdoc_tag* saveddoc = nullptr;
  zview_tag* savedview = nullptr;
  std::vector<std::string> files;

  // Makes doc the current document with no current view, and keeps the previous pair for TearDown
  // to put back.
  void SetUp() override {
    saveddoc = getcurdoc();
    savedview = getcurview();
    setcurview(nullptr);
    clearmsg();
    iinitdoc_impl(doc);
    iinitdoc_impl(other);
    setcurdoc(doc);
  }
  // The parsed command and the message live in global state, so they are cleared here or they
  // would carry over into the next test. Files are removed by name, and a name that was never
  // created does no harm.
  void TearDown() override {
    idestroydoc_impl(doc);
    idestroydoc_impl(other);
    clearcmdstate();
    gwork->parsedcmd.cmdcode = kNoCommand;
    setcurdoc(saveddoc);
    setcurview(savedview);
    clearmsg();
    for (const auto& f : files) std::remove(f.c_str());
  }
  // Process id and test name keep concurrent runs apart; tag separates several files within one
  // test. The name is also registered for removal, so a test need not delete its file.
  std::string path(const char* tag) {
    std::string p = ::testing::TempDir() + "cmdlog_" + std::to_string(getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + tag + ".log";
    files.push_back(p);
    return p;
  }
  // Binary mode keeps the line ends exactly as given, which the case with carriage returns depends
  // on.
  std::string writefile(const std::string& body, const char* tag = "") {
    std::string p = path(tag);
    std::ofstream(p, std::ios::binary) << body;
    return p;
  }
  // Returns an empty string for a missing file as well as for an empty one.
  static std::string readfile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Blocks of the given sizes, oldest first, commands "SET Vn=n".
  void makeblocks(zdoc_tag* d, const std::vector<int>& sizes) {
    // The number runs on across blocks, so sizes {1, 3} give V0, then V1 to V3. It starts at 0
    // again on every call.
    int n = 0;
    for (int size : sizes) {
      for (int i = 0; i < size; ++i) {
        // Size 1 gives type 3, size 2 gives 1, 2 and size 3 gives 1, 4, 2.
        const int type = size == 1 ? 3 : i == 0 ? 1 : i == size - 1 ? 2 : 4;
        const std::string t = "SET V" + std::to_string(n) + "=" + std::to_string(n);
        ++n;
        iaddundocmd_impl(d, nullptr, type, t.c_str());
      }
    }
    d->undo.stepopen = 0;
  }
  // Codes and texts of a full undo scan.
  std::vector<std::pair<int, std::string>> scan(zdoc_tag* d) {
    std::vector<std::pair<int, std::string>> out;
    zlogscan s{};
    // A return of 0 means there is nothing to scan, so an empty log yields an empty list.
    if (beginlogscan(d, &s) == 0) return out;
    char text[kLogTextSize];
    for (int c = igetnextresizecmd_impl(&s, text); c != kLogEnd; c = igetnextresizecmd_impl(&s, text))
      out.emplace_back(c, text);
    return out;
  }
};

TEST_F(CmdLogTest, OneCommandStepScansAndSaves) {
  makeblocks(doc, {1});
  auto got = scan(doc);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, kLogBlockOnly);
  EXPECT_EQ(got[0].second, "SET V0=0");
  const std::string p = path("");
  EXPECT_EQ(isavecmdlogfile_impl(doc, p.c_str()), 1);
  EXPECT_EQ(readfile(p), "!BEGINUNDO\nSET V0=0\n!EOF\n");
}

TEST_F(CmdLogTest, BlocksScanOldestFirstAndCount) {
  makeblocks(doc, {1, 3, 2});
  auto got = scan(doc);
  const std::vector<std::pair<int, std::string>> want = {
      {3, "SET V0=0"}, {1, "SET V1=1"}, {4, "SET V2=2"}, {2, "SET V3=3"}, {1, "SET V4=4"}, {2, "SET V5=5"}};
  EXPECT_EQ(got, want);
  // Starting at -1 shows whether the call really stored its results, since 0 is a valid count.
  int steps = -1, blocks = -1, commands = -1;
  EXPECT_EQ(igetcmdloginfo_impl(doc, &steps, &blocks, &commands), 1);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(blocks, 3);
  EXPECT_EQ(commands, 6);
  EXPECT_TRUE(msgok());

  zlogscan s{};
  // The second argument is the number of commands to pass over: with 5 of the 6 skipped, the first
  // one fetched is V5, which closes its block. Skipping 7 goes past the end and returns 0.
  EXPECT_EQ(ibeginresizescan_impl(doc, 5, &s), 1);
  char text[kLogTextSize];
  EXPECT_EQ(igetnextresizecmd_impl(&s, text), 2);
  EXPECT_STREQ(text, "SET V5=5");
  EXPECT_EQ(ibeginresizescan_impl(doc, 7, &s), 0);
}

TEST_F(CmdLogTest, EmptyLog) {
  int steps = -1, blocks = -1, commands = -1;
  EXPECT_EQ(igetcmdloginfo_impl(doc, &steps, &blocks, &commands), 0);
  EXPECT_EQ(blocks, 0);
  EXPECT_EQ(commands, 0);
  zlogscan s{};
  EXPECT_EQ(ibeginresizescan_impl(doc, 0, &s), 0);
  const std::string p = path("");
  EXPECT_EQ(isavecmdlogfile_impl(doc, p.c_str()), 0);
  EXPECT_EQ(readfile(p), "");
}

TEST_F(CmdLogTest, RedoScanRunsInRedoOrder) {
  makeblocks(doc, {2, 1});
  imoveundotoredo_impl(doc);
  zlogscan s{};
  ASSERT_EQ(beginlogscan(doc, &s), 1);
  char text[kLogTextSize];
  std::vector<std::pair<int, std::string>> got;
  for (int c = igetnextresizeredocmd_impl(&s, text); c != kLogEnd; c = igetnextresizeredocmd_impl(&s, text))
    got.emplace_back(c, text);
  // Same order as the commands were entered, with the block codes unchanged by the move to the
  // redo list.
  const std::vector<std::pair<int, std::string>> want = {{1, "SET V0=0"}, {2, "SET V1=1"}, {3, "SET V2=2"}};
  EXPECT_EQ(got, want);
}

TEST_F(CmdLogTest, SaveAndRestoreRoundTrip) {
  makeblocks(doc, {1, 3, 2});
  const std::string p = path("");
  ASSERT_EQ(isavecmdlogfile_impl(doc, p.c_str()), 1);
  int line = -1;
  EXPECT_EQ(irestorecmdlogfile_impl(other, p.c_str(), &line), 1);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(scan(other), scan(doc));
  // Restored steps are not counted, although three blocks came in; icopylogfile_impl does count
  // them, giving 3 for the same log.
  EXPECT_EQ(other->undo.undocount, 0);
  EXPECT_EQ(other->undo.stepopen, 0);
  // The step that received a block's last command carries the block mark.
  EXPECT_EQ(other->undo.undolist->selectlast, 1);
  // The list runs newest first, so this is the oldest step, the one holding only V0.
  EXPECT_EQ(other->undo.undolist->next->next->selectlast, 0);
}

TEST_F(CmdLogTest, LogFileNamesAreCoreTexts) {
  makeblocks(doc, {2});
  const std::string stem = ::testing::TempDir() + "cmdlog_" + std::to_string(getpid());
  const std::string core = stem + "\xB2\xE2\xCA\xD4.log";  // the name in the core's code page
  const std::string system = stem + "\u6D4B\u8BD5.log";
  // Only the system name is registered, because that is the name the file has on disk.
  files.push_back(system);
  ASSERT_EQ(isavecmdlogfile_impl(doc, core.c_str()), 1);
  EXPECT_FALSE(readfile(system).empty());
  int line = -1;
  EXPECT_EQ(irestorecmdlogfile_impl(other, core.c_str(), &line), 1);
  EXPECT_EQ(scan(other), scan(doc));
}

// Reading: block starts, markers, empty lines and line numbers.
TEST_F(CmdLogTest, ReaderCodesAndLines) {
  struct Case {
    const char* body;
    std::vector<std::pair<int, int>> codelines;  // code, line
  };
  const Case cases[] = {
      {"SET A=1\nSET B=2\nSET C=3\n", {{4, 1}, {4, 2}, {2, 3}}},
      {"!BEGINUNDO\nSET A=1\n!EOF\n", {{3, 2}}},
      {"!BEGINUNDO\n!BEGINUNDO\n\nSET A=1\nSET B=2\n", {{1, 4}, {2, 5}}},
      {"!BEGINUNDOX\nSET A=1\n!EOF\nSET B=2\n!BEGINUNDO\nSET C=3\n", {{1, 2}, {2, 4}, {3, 6}}},
      {"!BEGINUNDO\r\nSET A=1\r\n", {{3, 2}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const std::string p = writefile(c.body);
    FILE* f = std::fopen(p.c_str(), "r");
    ASSERT_NE(f, nullptr);
    int linecount = 0, code = 0;
    char text[kLogTextSize];
    std::vector<std::pair<int, int>> got;
    while (readlogentry(f, &linecount, text, &code) > 0) got.emplace_back(code, linecount);
    std::fclose(f);
    EXPECT_EQ(got, c.codelines) << c.body;
  }
}

TEST_F(CmdLogTest, FileWithoutBlockStartsIsOneBlock) {
  const std::string p = writefile("SET A=1\nSET B=2\nSET C=3\n");
  int line = -1;
  ASSERT_EQ(irestorecmdlogfile_impl(doc, p.c_str(), &line), 1);
  ASSERT_NE(doc->undo.undolist, nullptr);
  EXPECT_EQ(doc->undo.undolist->next, nullptr);
  EXPECT_EQ(doc->undo.undolist->selectlast, 1);
  auto got = scan(doc);
  ASSERT_EQ(got.size(), 3u);
  // The reader alone reports 4 for this first command, as no marker precedes it; after the restore
  // it opens the block with 1.
  EXPECT_EQ(got[0].first, 1);
  EXPECT_EQ(got[2].first, 2);
}

TEST_F(CmdLogTest, BadCommandLeavesLogUnchanged) {
  makeblocks(doc, {2});
  const auto before = scan(doc);
  const std::string p = writefile("!BEGINUNDO\nSET A=1\n\n!BEGINUNDO\nNOSUCHVERBX 1 2\nSET B=2\n");
  int line = -1;
  EXPECT_EQ(irestorecmdlogfile_impl(doc, p.c_str(), &line), 2);
  EXPECT_EQ(line, 5);
  EXPECT_EQ(scan(doc), before);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(irestorecmdlogfile_impl(doc, (p + ".missing").c_str(), &line), 0);
  // The missing file also resets line, which still held 5 from the failed check.
  EXPECT_EQ(line, 0);
}

// A line too long for the reader's buffer must not become several commands.
TEST_F(CmdLogTest, OverlongLineFailsTheCheck) {
  makeblocks(doc, {1});
  const auto before = scan(doc);
  const std::string longline = "SET A=1" + std::string(4200, ' ') + "+2";
  const std::string p = writefile("!BEGINUNDO\nSET B=1\n" + longline + "\nSET C=1\n");
  int line = -1;
  EXPECT_EQ(irestorecmdlogfile_impl(doc, p.c_str(), &line), 2);
  EXPECT_EQ(line, 3);
  EXPECT_EQ(scan(doc), before);
  // Exactly 4,095 characters are still one line for the reader.
  const std::string fits = "SET A=1" + std::string(4095 - 9, ' ') + "+2";
  ASSERT_EQ(fits.size(), 4095u);
  const std::string q = writefile("!BEGINUNDO\n" + fits + "\nSET B=2\n", "b");
  FILE* f = std::fopen(q.c_str(), "r");
  ASSERT_NE(f, nullptr);
  int linecount = 0, code = 0;
  char text[kLogTextSize];
  EXPECT_EQ(readlogentry(f, &linecount, text, &code), 1);
  EXPECT_EQ(std::string(text), fits);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(linecount, 2);
  EXPECT_EQ(readlogentry(f, &linecount, text, &code), 1);
  EXPECT_STREQ(text, "SET B=2");
  EXPECT_EQ(linecount, 3);
  std::fclose(f);
}

TEST_F(CmdLogTest, EmptyCommandOpeningABlock) {
  // Oldest entry of the step is the empty command (no text).
  iaddundocmd_impl(doc, nullptr, 1, "SET A=1");
  iaddundocmd_impl(doc, nullptr, 2, "SET B=2");
  // Commands within a step are also linked newest first: the head is B, and its next is A.
  zundocmd* oldest = doc->undo.undolist->commands->next;
  freelongstr(&oldest->text);
  oldest->code = kUndoEmptyCode;
  doc->undo.stepopen = 0;
  const std::string p = path("");
  ASSERT_EQ(isavecmdlogfile_impl(doc, p.c_str()), 1);
  EXPECT_EQ(readfile(p), "!BEGINUNDO\nSET B=2\n!EOF\n");

  // The copy drops the empty command with its code: the block's last
  // command begins a step of its own.
  setcurdoc(doc);
  icopylogfile_impl(doc, other);
  auto got = scan(other);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, 3);
  EXPECT_EQ(other->undo.undocount, 1);
  // The copy must leave the current document as it was, even though it writes to another one.
  EXPECT_EQ(getcurdoc(), doc);
}

TEST_F(CmdLogTest, CopyKeepsBlocksAndCountsBegunSteps) {
  makeblocks(doc, {1, 3, 2});
  // Gives the target a log of its own, which the copy has to replace rather than extend.
  makeblocks(other, {2});
  icopylogfile_impl(doc, other);
  EXPECT_EQ(scan(other), scan(doc));
  EXPECT_EQ(other->undo.undocount, 3);
  EXPECT_EQ(other->undo.redolist, nullptr);
}

// The scan record keeps the steps and commands still ahead of it: beginning
// it again after the log changed must follow the new log, not what it held.
TEST_F(CmdLogTest, ScanBegunAgainFollowsTheChangedLog) {
  makeblocks(doc, {2, 1});
  zlogscan s{};
  char text[kLogTextSize];
  ASSERT_EQ(beginlogscan(doc, &s), 1);
  ASSERT_EQ(igetnextresizecmd_impl(&s, text), kLogBlockFirst);
  // New steps, the newest taken away again, and a step left without commands.
  for (int type : {1, 4, 2, 3}) {
    const std::string t = "SET W" + std::to_string(type) + "=1";
    iaddundocmd_impl(doc, nullptr, type, t.c_str());
  }
  doc->undo.stepopen = 0;
  zundostep* newest = doc->undo.undolist;
  // Unlinks the newest step, the single W3, before freeing it, so that the rest of the log is no
  // longer reachable from it.
  doc->undo.undolist = newest->next;
  newest->next = nullptr;
  freeundostep(newest);
  --doc->undo.undocount;
  // With W3 gone the head is the W block, so its next is the step of V2. That step stays in the
  // list without commands, and the scan must pass over it.
  freeundocmdlist(&doc->undo.undolist->next->commands);
  // Drains the existing record s, whereas scan() begins a new one each time.
  auto rest = [&] {
    std::vector<std::pair<int, std::string>> out;
    for (int c = igetnextresizecmd_impl(&s, text); c != kLogEnd; c = igetnextresizecmd_impl(&s, text))
      out.emplace_back(c, text);
    return out;
  };
  ASSERT_EQ(beginlogscan(doc, &s), 1);
  const std::vector<std::pair<int, std::string>> want = {
      {1, "SET V0=0"}, {2, "SET V1=1"}, {1, "SET W1=1"}, {4, "SET W4=1"}, {2, "SET W2=1"}};
  EXPECT_EQ(rest(), want);
  EXPECT_EQ(scan(doc), want);

  // Stopped inside a long block, then the whole log replaced by a shorter one.
  makeblocks(doc, {40});
  ASSERT_EQ(beginlogscan(doc, &s), 1);
  // Five older commands come first, so ten fetches stop at the fifth of the forty, with 35 still
  // ahead in the record.
  for (int i = 0; i < 10; ++i) ASSERT_NE(igetnextresizecmd_impl(&s, text), kLogEnd);
  const std::string p = writefile("!BEGINUNDO\nSET A=1\n!BEGINUNDO\nSET B=2\nSET C=3\n");
  int line = -1;
  ASSERT_EQ(irestorecmdlogfile_impl(doc, p.c_str(), &line), 1);
  ASSERT_EQ(beginlogscan(doc, &s), 1);
  const std::vector<std::pair<int, std::string>> read = {{3, "SET A=1"}, {1, "SET B=2"}, {2, "SET C=3"}};
  EXPECT_EQ(rest(), read);

  // An emptied log ends the record's scan at once.
  freeundolist(doc, &doc->undo.undolist);
  doc->undo.undocount = 0;
  EXPECT_EQ(beginlogscan(doc, &s), 0);
  // Even a begin that returns 0 must drop what the record held, or this fetch would follow freed
  // steps.
  EXPECT_EQ(igetnextresizecmd_impl(&s, text), kLogEnd);
}

// A scan begun after a given step: the oldest (null), a middle one, the
// newest, and one of another log.
TEST_F(CmdLogTest, ScanFromAStep) {
  makeblocks(doc, {1, 3, 2});
  makeblocks(other, {1});
  zundostep* newest = doc->undo.undolist;
  zundostep* middle = newest->next;
  zundostep* oldest = middle->next;
  struct Case {
    zundostep* after;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {nullptr, {"SET V0=0", "SET V1=1", "SET V2=2", "SET V3=3", "SET V4=4", "SET V5=5"}},
      {oldest, {"SET V1=1", "SET V2=2", "SET V3=3", "SET V4=4", "SET V5=5"}},
      {middle, {"SET V4=4", "SET V5=5"}},
      {newest, {}},
      {other->undo.undolist, {}},
  };
  char text[kLogTextSize];
  for (const Case& c : cases) {
    zlogscan s{};
    // The result is not checked: where nothing follows the given step, or the step belongs to
    // another log, the first fetch must already return kLogEnd.
    beginlogscanfrom(doc, &s, c.after);
    std::vector<std::string> got;
    while (igetnextresizecmd_impl(&s, text) != kLogEnd) got.emplace_back(text);
    EXPECT_EQ(got, c.texts);
  }
}

}  // namespace
