// The command log and the standard command list in workspace files and in
// ".$" text files: blocks as written and read back, the repair of rejected
// lines, damaged areas, joined and split list lines, and the list written
// out in pieces.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <random>
#include <sstream>

#include "buildpaths.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wslog.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "layeredfixture.h"

namespace {

// Runs each test on the fixture's document doc. A typical test logs commands, saves to a temporary
// file, restores into a fresh document and compares logs and lists as plain strings. Tests that
// need damaged or hand-made files go through slurp and spill, which work on raw bytes in binary
// mode so that nothing is translated on the way.
struct WsLogTest : LayeredDesignTest {
  // Marks the design parametric before each save; the first test expects that mark back in the
  // restored document.
  std::string save() {
    doc.parametric = 1;
    const std::string file = tempfile(".QRD");
    EXPECT_EQ(savedesignfile(&doc, file.c_str(), 0), 1) << code();
    return file;
  }
  static std::string slurp(const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void spill(const std::string& f, const std::string& bytes) {
    std::ofstream out(f, std::ios::binary);
    out << bytes;
  }
  // Ends each list line with a newline, so a blank or missing line shows up as a difference in the
  // compared string.
  static std::string lines(const zdoc_tag* d) {
    std::string out;
    for (const zstdline* l = d->stdlist; l != nullptr; l = l->next) out += l->text + "\n";
    return out;
  }
  // Builds the string from the length that lookupmessage reports, and a negative length gives an
  // empty string instead of a huge size after the cast.
  static std::string message(const char* codename) {
    char text[kLogMessageSize];
    int16_t n = 0;
    lookupmessage(codename, text, &n);
    return std::string(text, static_cast<size_t>(n < 0 ? 0 : n));
  }
};

TEST_F(WsLogTest, LogAndListTravelWithTheDesign) {
  logblock({"SET ZA=1"});
  logblock({"SET ZB=1", "SET ZC=2", "SET ZD=3"});
  addstdline(&doc, "SET ZA=1", 8);
  addstdline(&doc, "\t", 1);  // a blank line of the list comes back too
  addstdline(&doc, "! <- MEN", 8);
  const std::string file = save();
  zdoc_tag fresh{};
  iinitdoc_impl(&fresh);
  // Starts at -1 so that the 0 expected below must have been written by the restore itself.
  int status = -1;
  char text[kRestoreTextSize + 1] = {};
  ASSERT_EQ(irestore_impl(nullptr, file.c_str(), nullptr, &fresh, nullptr, nullptr, nullptr, 1, text, &status, nullptr,
                     nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr),
            1);
  EXPECT_EQ(status, 0);
  // A bar marks the first command of a step: the two logblock calls come back as two steps, the
  // second holding three commands.
  EXPECT_EQ(logtext(&fresh), "|SET ZA=1\n|SET ZB=1\nSET ZC=2\nSET ZD=3\n");
  EXPECT_EQ(lines(&fresh), "SET ZA=1\n\t\n! <- MEN\n");
  EXPECT_EQ(fresh.parametric, 1);
  // The steps read from the file are in the undo list, yet the count of undoable steps stays 0.
  EXPECT_EQ(fresh.undo.undocount, 0);
  freedoc(&fresh);

  // Without playback neither comes along.
  zdoc_tag plain{};
  iinitdoc_impl(&plain);
  ASSERT_EQ(restoredesignfile(&plain, file.c_str()), 1);
  EXPECT_EQ(plain.undo.undolist, nullptr);
  EXPECT_EQ(plain.stdlist, nullptr);
  freedoc(&plain);
}

TEST_F(WsLogTest, BlockWithAnEmptyFirstCommandComesBackAsSingleSteps) {
  // The four records form one block: an empty first command, two inner ones and a last one. Once
  // saved and restored, the empty command is gone and each of the other three is a step of its
  // own, as the three bars below show.
  iaddundocmd_impl(&doc, nullptr, kLogBlockFirst, "");
  iaddundocmd_impl(&doc, nullptr, kLogBlockInner, "SET ZB=1");
  iaddundocmd_impl(&doc, nullptr, kLogBlockInner, "SET ZC=1");
  iaddundocmd_impl(&doc, nullptr, kLogBlockLast, "SET ZD=1");
  // The records were added one by one, so the test itself resets the open-step mark before saving.
  doc.undo.stepopen = 0;
  const std::string file = save();
  zdoc_tag fresh{};
  iinitdoc_impl(&fresh);
  ASSERT_EQ(restoredesignfile(&fresh, file.c_str(), 1), 1) << code();
  EXPECT_EQ(logtext(&fresh), "|SET ZB=1\n|SET ZC=1\n|SET ZD=1\n");
  freedoc(&fresh);
}

TEST_F(WsLogTest, AnEmptyLoggedCommandStillOpensItsBlock) {
  // Files written elsewhere may log a block whose first command is empty:
  // its other commands form a step of their own, not part of the step
  // before. The second block's first record is turned into an empty one
  // followed by an inner command of the same size.
  logblock({"SET ZA=1"});
  logblock({"SET ZQ=1234", "SET ZC=1"});
  const std::string file = save();
  std::string bytes = slurp(file);
  const size_t at = bytes.find("SET ZQ=1234");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes[at - 3], kLogBlockFirst);
  // A record is one code byte, a two-byte length with the high byte first, then the text. The old
  // record takes 3 + 11 = 14 bytes; the new pair takes 3 for the empty one and 3 + 8 for "SET
  // ZB=1", also 14, so everything after it keeps its position. The explicit size 6 is needed
  // because the literal holds zero bytes and would otherwise end after the first byte.
  bytes.replace(at - 3, 14, std::string("\x01\x00\x00\x04\x00\x08", 6) + "SET ZB=1");
  const std::string patched = tempfile(".e.QRD");
  spill(patched, bytes);
  zdoc_tag fresh{};
  iinitdoc_impl(&fresh);
  ASSERT_EQ(restoredesignfile(&fresh, patched.c_str(), 1), 1) << code();
  // The empty command stays as a bare bar that opens the second step. Without it, "SET ZB=1" would
  // run on as part of the step of "SET ZA=1".
  EXPECT_EQ(logtext(&fresh), "|SET ZA=1\n|\nSET ZB=1\nSET ZC=1\n");
  freedoc(&fresh);
}

TEST_F(WsLogTest, RejectedLineIsRepairedOrDroppedAndReported) {
  logblock({"SET ZA=1"});
  logblock({"CHANGE (:S:U,1.01) TO LEFT 3 4 TYPE 2"});
  logblock({"SET ZB=1"});
  const std::string file = save();
  zdoc_tag fresh{};
  iinitdoc_impl(&fresh);
  // The log is read directly here, not through a restore, to get at both the result code and the
  // message text. The design has to be opened in the file before its log can be read.
  zwsstate* st = openwsfile(file.c_str(), false, nullptr, nullptr, false);
  ASSERT_NE(st, nullptr);
  zwsdirectory dir{};
  ASSERT_EQ(openwsdesign(st, &dir), 1);
  char text[kLogMessageSize];
  EXPECT_EQ(readwslog(&fresh, st, text), kLogReadRepaired);
  closewsfile(&st);
  // The message quotes the line as it was stored, while the log holds the repaired form without "3
  // 4". Reading goes on after the repair, so the third step is there too.
  EXPECT_EQ(std::string(text), message("UIKNAM") + " - \"CHANGE (:S:U,1.01) TO LEFT 3 4 TYPE 2\"");
  EXPECT_EQ(logtext(&fresh), "|SET ZA=1\n|CHANGE (:S:U,1.01) TO LEFT TYPE 2\n|SET ZB=1\n");
  freedoc(&fresh);

  // A line no repair saves is dropped: the restore says 2.
  freeundolist(&doc, &doc.undo.undolist);
  // The list was emptied just before, so the second file holds only these two steps and the
  // unclosed parenthesis is its one bad line.
  logblock({"SET ZA=1"});
  logblock({"SET ZA=(1"});
  const std::string broken = save();
  zdoc_tag second{};
  iinitdoc_impl(&second);
  int status = -1;
  ASSERT_EQ(irestore_impl(nullptr, broken.c_str(), nullptr, &second, nullptr, nullptr, nullptr, 1, nullptr, &status,
                     nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr),
            1);
  // A dropped line does not fail the restore: the call still returns 1, and only the status tells
  // of the loss.
  EXPECT_EQ(status, kLogReadDropped);
  EXPECT_EQ(logtext(&second), "|SET ZA=1\n");
  freedoc(&second);
}

TEST_F(WsLogTest, DamagedLogRecordsFailTheRestoreAndLeaveTheDocument) {
  logblock({"SET ZQ=1"});
  addstdline(&doc, "SET ZQ=1", 8);
  const std::string file = save();
  const std::string good = slurp(file);
  const size_t at = good.find("SET ZQ=1");
  ASSERT_NE(at, std::string::npos);
  // The cases index up to 3 bytes before the text, and a smaller position would wrap around as an
  // unsigned value.
  ASSERT_GE(at, 3u);
  // Counting back from the text, 3 is the block code, 2 the high byte of the length and 1 its low
  // byte. For the 8-character text, 100 in the high byte claims 100 * 256 + 8 = 25,608 characters,
  // and 0x40 in the low byte claims 64.
  struct Case {
    const char* what;
    size_t offset;  // from the text's start
    char byte;
  } cases[] = {
      {"kind", 3, 9},         // a block code that is never written
      {"length", 2, 100},     // a text running past its area
      {"length", 1, 0x40},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    bad[at - c.offset] = c.byte;
    const std::string damaged = tempfile(std::string(".") + std::to_string(c.offset) + ".QRD");
    spill(damaged, bad);
    zdoc_tag target{};
    iinitdoc_impl(&target);
    // Gives the target some content of its own, so the checks below can tell an untouched document
    // from one that was cleared or half filled.
    target.loaded = 1;
    setrealvarbyname(&target, "KEEP", 1.0f);
    clearmsg();
    EXPECT_EQ(restoredesignfile(&target, damaged.c_str(), 1), 0) << c.what;
    EXPECT_FALSE(msgok()) << c.what;
    // The failure was provoked on purpose; its message and pending code are reset so they cannot
    // affect the later checks or the next case.
    clearmsg();
    gwork->pendingcode[0] = ' ';
    EXPECT_EQ(target.undo.undolist, nullptr) << c.what;
    EXPECT_EQ(target.stdlist, nullptr) << c.what;
    EXPECT_EQ(getroundvarbyname(&target, "KEEP"), 1) << c.what;
    EXPECT_EQ(target.rootsection, nullptr) << c.what;
    clearmsg();
    freedoc(&target);
  }
}

TEST_F(WsLogTest, TextFileLinesAreJoinedSplitAndChecked) {
  const std::string file = tempfile(".$");
  spill(file, "SET ZA=&\n1; SET ZB=2\n\n! a comment; kept whole\nSET ZC=3\n");
  char text[kLogMessageSize];
  EXPECT_EQ(readstdtextfile(&doc, file.c_str(), text), kStdReadText);
  // The "&" joins "SET ZA=" with "1", and the ";" splits off the rest, which keeps its leading
  // blank. The empty line is left out, and the ";" inside the "!" line does not split it.
  EXPECT_EQ(lines(&doc), "SET ZA=1\n SET ZB=2\n! a comment; kept whole\nSET ZC=3\n");
  EXPECT_STREQ(text, "");

  freestdlist(&doc);
  spill(file, "SET ZA=1\nZZQ 1 2\nSET ZB=2\n");
  EXPECT_EQ(readstdtextfile(&doc, file.c_str(), text), kStdRejectedText);
  // Reading ends at the rejected line: what came before it stays in the list, and "SET ZB=2" after
  // it is never added.
  EXPECT_EQ(lines(&doc), "SET ZA=1\n");
  EXPECT_NE(std::string(text).find(" - \"ZZQ 1 2\""), std::string::npos) << text;

  // A line of exactly 132 characters ending in "&" reaches its line end in
  // a read of its own; the continuation still follows it.
  freestdlist(&doc);
  // 2 + 129 + 1 = 132 characters. The expected result keeps the first 131, dropping only the "&".
  const std::string wide = "! " + std::string(129, 'x') + "&";
  spill(file, wide + "\ntail\nSET ZC=3\n");
  EXPECT_EQ(readstdtextfile(&doc, file.c_str(), text), kStdReadText) << text;
  EXPECT_EQ(lines(&doc), wide.substr(0, 131) + "tail\nSET ZC=3\n");

  // Joined lines have a bound: past 4,095 characters reading ends.
  freestdlist(&doc);
  std::string longline;
  // 34 pieces of 120 make 4,080 characters and the 35th would make 4,200, so the bound is passed
  // well before the 40 pieces end. None of the overlong line reaches the list.
  for (int i = 0; i < 40; ++i) longline += std::string(120, 'A') + "&\n";
  longline += "B\n";
  spill(file, "SET ZA=1\n" + longline);
  EXPECT_EQ(readstdtextfile(&doc, file.c_str(), text), kStdRejectedText);
  EXPECT_EQ(lines(&doc), "SET ZA=1\n");
  // Searching backwards from position 0 can match only at the start, so this checks that the text
  // begins with the message.
  EXPECT_EQ(std::string(text).rfind(message("UITBUF"), 0), 0u) << text;

  // The ".$" file stands in for a workspace that holds no list.
  freestdlist(&doc);
  const std::string design = tempfile("");
  spill(design + ".$", "SET ZA=4\n");
  files.push_back(design + ".$");
  EXPECT_EQ(readwsstdlist(nullptr, &doc, design.c_str(), text), kStdReadText);
  EXPECT_EQ(lines(&doc), "SET ZA=4\n");
  freestdlist(&doc);
  // The ".$" file is still there, but it is not picked up when the name passed in carries the
  // ".QRD" ending.
  EXPECT_EQ(readwsstdlist(nullptr, &doc, (design + ".QRD").c_str(), text), kStdReadNone);
}

TEST_F(WsLogTest, RandomTextFilesReadSafely) {
  const std::string file = tempfile(".$");
  // The fixed seed gives the same 60 files on each run, so a failure can be repeated.
  std::mt19937 random(34);
  char text[kLogMessageSize];
  for (int round = 0; round < 60; ++round) {
    std::string bytes(random() % 2000, '\0');
    for (char& c : bytes) {
      const unsigned r = random() % 10;
      // Newline, "&", ";" and the quote each get about a tenth of the bytes, far more than even
      // chance would give, so that joins and splits happen often. Zero bytes can occur as well.
      c = r == 0 ? '\n' : r == 1 ? '&' : r == 2 ? ';' : r == 3 ? '"' : static_cast<char>(random() % 256);
    }
    spill(file, bytes);
    const int result = readstdtextfile(&doc, file.c_str(), text);
    EXPECT_TRUE(result == kStdReadText || result == kStdRejectedText) << result;
    // Even a rejected file must leave no message pending; the reason is handed back in text alone.
    EXPECT_TRUE(msgok());
    for (const zstdline* l = doc.stdlist; l != nullptr; l = l->next) EXPECT_LE(l->text.size(), 4095u);
    freestdlist(&doc);
  }
}

TEST_F(WsLogTest, ListFilesWriteLongLinesInPiecesAndStopTheSecondAtTheMenuMark) {
  const std::string longline(300, 'X');
  addstdline(&doc, longline.data(), 300);
  addstdline(&doc, "! <- MEN", 8);
  addstdline(&doc, "SET ZA=1", 8);
  const std::string full = tempfile(".full");
  const std::string standard = tempfile(".std");
  ASSERT_EQ(iWriteVQLogFile_impl(&doc, full.c_str(), standard.c_str()), 0);
  // The 300 characters split as 130 + 130 + 40. With its "&" a full piece is 131 characters long.
  const std::string piece(130, 'X');
  EXPECT_EQ(slurp(full), piece + "&\n" + piece + "&\n" + std::string(40, 'X') + "\n! <- MEN\nSET ZA=1\n");
  // The second file ends before the "! <- MEN" line, so neither the mark nor "SET ZA=1" appears in
  // it, while the first file has both.
  EXPECT_EQ(slurp(standard), piece + "&\n" + piece + "&\n" + std::string(40, 'X') + "\n");
  // Read back, the pieces join into the line again.
  freestdlist(&doc);
  char text[kLogMessageSize];
  spill(standard, "SET ZA=&\n" + std::string("1") + "\n");
  EXPECT_EQ(readstdtextfile(&doc, standard.c_str(), text), kStdReadText);
  EXPECT_EQ(lines(&doc), "SET ZA=1\n");

  EXPECT_EQ(iWriteVQLogFile_impl(&doc, full.c_str(), "/nonexistent-folder/x.std"), 1);
  // The list still holds a line, so a failure on the second file must not leave a filled first
  // one. slurp returns an empty string for a missing file as well as for an empty one.
  EXPECT_EQ(slurp(full), "");

  zdoc_tag other{};
  iinitdoc_impl(&other);
  iCopyVQLogFile_impl(&doc, &other);
  EXPECT_EQ(lines(&other), "SET ZA=1\n");
  freedoc(&other);
}

TEST_F(WsLogTest, StandardsPasteAndRebuildSectionsAreCopied) {
  zitemtree* paste = addsection(doc.rootsection, "PASTE", 29100, 0);
  addline(paste, 100, 0, 0, 1, 1);
  zdoc_tag dest{};
  iinitdoc_impl(&dest);
  // The target needs a root section and a working environment of its own before the copy, because
  // the lookups below search through that environment.
  dest.loaded = 1;
  dest.rootsection = newnamedtreenode("");
  initenviron(&dest, dest.rootsection, &dest.workenv);
  icopypastefromstd_impl(&doc, &dest);
  EXPECT_TRUE(msgok());
  zenviron found{};
  char c[6];
  lookupsection(6, ":PASTE", &dest.workenv, &found, c);
  // A blank first character in the code means the section was found.
  ASSERT_EQ(c[0], ' ');
  EXPECT_EQ(found.node->firstnum, 29100);
  EXPECT_EQ(found.node->header->classcode, 99);
  EXPECT_EQ(numbers(found.node), (std::vector<int>{100}));
  lookupsection(8, ":REBUILD", &dest.workenv, &found, c);
  // The source has no REBUILD section, so none may turn up in the target; the lookup must report a
  // code.
  EXPECT_NE(c[0], ' ');
  clearmsg();
  // Makes doc the current document before dest is freed, so that the current one is not a freed
  // document.
  setcurdoc(&doc);
  freedoc(&dest);
}

TEST_F(WsLogTest, ALogReadBackGivesEachRecordBackOnceThroughEditsUndoAndClose) {
  // A log read from a file holds texts from the command-text pools beside
  // heap ones (a text too long for them, copies): however the log is then
  // edited, moved, cleared and closed, every record and text goes back to
  // where it came from exactly once (the pools abort on a second release).
  const int steps0 = undorecordsinuse(0);
  // The counts are compared with their values at the start, not with zero, so records that already
  // exist do not matter.
  const int cmds0 = undorecordsinuse(1);
  const int snaps0 = undorecordsinuse(2);
  const std::string longtext = "SET ZL$=\"" + std::string(300, 'X') + "\"";
  logblock({"SET ZA=1"});
  logblock({"SET ZB=1", "SET ZC=2", longtext});
  const std::string file = save();
  // The source log is released right after the save; from here on, the extra records in use belong
  // to fresh.
  freeundolist(&doc, &doc.undo.undolist);
  zdoc_tag fresh{};
  iinitdoc_impl(&fresh);
  ASSERT_EQ(restoredesignfile(&fresh, file.c_str(), 1), 1) << code();
  ASSERT_EQ(logtext(&fresh), "|SET ZA=1\n|SET ZB=1\nSET ZC=2\n" + longtext + "\n");
  for (int round = 0; round < 2; ++round) {
    iaddundocmd_impl(&fresh, nullptr, kLogBlockOnly, "SET ZD=4");
    // Copies a step that was read from the file and frees the copy at once. The original must keep
    // its own texts, since it is moved and cleared afterwards.
    zundostep* copy = copyundostep(&fresh, fresh.undo.undolist->next);
    freeundostep(copy);
    imoveundotoredo_impl(&fresh);
    EXPECT_EQ(fresh.undo.undolist, nullptr) << round;
    EXPECT_NE(fresh.undo.redolist, nullptr) << round;
    clearundoredo(&fresh);
    // Read once more into the design that held the cleared log.
    ASSERT_EQ(restoredesignfile(&fresh, file.c_str(), 1), 1) << code();
    // The second round starts from this log, so it must match the first exactly: no "SET ZD=4"
    // left over and no step doubled.
    EXPECT_EQ(logtext(&fresh), "|SET ZA=1\n|SET ZB=1\nSET ZC=2\n" + longtext + "\n") << round;
  }
  freedoc(&fresh);
  EXPECT_EQ(undorecordsinuse(0), steps0);
  EXPECT_EQ(undorecordsinuse(1), cmds0);
  EXPECT_EQ(undorecordsinuse(2), snaps0);
}

TEST_F(WsLogTest, SeedDesignWithLogRestores) {
  const std::string dir = std::string(QB_SOURCE_DIR) + "/tests/fuzz/corpus/restore_fuzz";
  // With the environment variable set, the seed file is written anew into the source tree and then
  // restored below; otherwise the test reads the file already there.
  if (std::getenv("QB_WRITE_FUZZ_SEEDS") != nullptr) {
    addoverlay(1);
    logblock({"SET ZA=1"});
    logblock({"SET ZB=1", "CHANGE (:S:U,1.01) TO TYPE 3", "SET ZC=1"});
    addstdline(&doc, "SET ZA=1", 8);
    addstdline(&doc, "! <- MEN", 8);
    doc.parametric = 1;
    ASSERT_EQ(savedesignfile(&doc, (dir + "/withlog.QRD").c_str(), 0), 1) << code();
  }
  zdoc_tag fresh{};
  iinitdoc_impl(&fresh);
  EXPECT_EQ(restoredesignfile(&fresh, (dir + "/withlog.QRD").c_str(), 1), 1) << code();
  EXPECT_NE(fresh.undo.undolist, nullptr);
  EXPECT_NE(fresh.stdlist, nullptr);
  freedoc(&fresh);
}

}  // namespace
