/*
 * Exercises the undo and redo history of one document. A command text is put into the global
 * buffers of gwork, becomes a record in the open step or in a waiting list, and the steps are then
 * closed, joined, dropped, moved to redo or flushed. The undo list runs from the newest step to
 * the oldest, and the command records of a step also start with the newest. Texts that leave the
 * history go to a log channel, here a temporary file that is read back once the channel is closed.
 * Current document, view and command state are global, so the fixture saves or clears them around
 * each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/lang/longstr.h"
#include "core/model/recordslabs.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/context.h"

namespace {

// The index into gwork's channel table; the plain 3 given as the third value of setundo means the
// same channel.
constexpr int kLogChannel = 3;

std::string text(const zlongstring* s) {
  std::string out(static_cast<size_t>(longstrlen(s)), '\0');
  int16_t n = 0;
  // An empty string has no bytes to write to, so the call is skipped and n stays 0.
  if (!out.empty()) igettextstr_impl(s, out.data(), &n);
  out.resize(static_cast<size_t>(n));
  return out;
}

// Helpers come in two layers: setcommand, setundo and endundo set up the command state the code
// under test reads, and step puts them together into one finished step. loglines ends the logging
// of a test, so it comes after the last action that should write.
struct UndoTest : ::testing::Test {
  std::unique_ptr<zdoc_tag> holder = std::make_unique<zdoc_tag>();
  zdoc_tag* doc = holder.get();
  zdoc_tag* saveddoc = nullptr;
  zview_tag* savedview = nullptr;
  int16_t savedcmdlen = 0;
  std::string logpath;
  zdevice* logdev = nullptr;

  void SetUp() override {
    saveddoc = getcurdoc();
    savedview = getcurview();
    setcurview(nullptr);
    clearmsg();
    clearcmdstate();
    // Read after clearcmdstate, so TearDown puts back the length of a cleared state.
    savedcmdlen = gwork->cmdtextlen;
    iinitdoc_impl(doc);
    setcurdoc(doc);
  }
  void TearDown() override {
    // The channel is closed before its file is removed and before the document goes. Tests without
    // a log pass through here too, since closelog does nothing when logdev is null.
    closelog();
    if (!logpath.empty()) std::remove(logpath.c_str());
    idestroydoc_impl(doc);
    clearcmdstate();
    gwork->parsedcmd.cmdcode = kNoCommand;
    // Log commands go through the command text buffer.
    gwork->cmdtextlen = savedcmdlen;
    setcurdoc(saveddoc);
    setcurview(savedview);
    clearmsg();
  }

  // Opens channel 3 for output on a temporary file.
  void openlog() {
    // The test's name is part of the path, so two tests do not share a log.
    logpath = ::testing::TempDir() + "undo_log_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    // A file left by an earlier run would add lines that this test did not write.
    std::remove(logpath.c_str());
    char code[6];
    newdevice(&logdev);
    assignchannel(logpath.c_str(), 0, logdev, code);
    // The code is six characters without a terminator; a blank in the first place means success.
    // ASSERT leaves just this helper, not the test that called it.
    ASSERT_EQ(code[0], ' ');
    openchannel(false, true, true, false, logdev, code);
    ASSERT_EQ(code[0], ' ');
    // Writers find the device through this table entry; opening the device alone would not connect
    // it with the channel number.
    gwork->channeltable[kLogChannel] = {logdev, 2};
  }
  void closelog() {
    if (logdev == nullptr) return;
    char code[6];
    closechannel(logdev, code);
    freedevice(&logdev);
    // The entry must not keep pointing to the freed device.
    gwork->channeltable[kLogChannel] = {nullptr, 0};
  }
  // The lines written to the log so far (closes the channel).
  std::vector<std::string> loglines() {
    // The file is read only after the channel is closed, so that its lines have reached the disk.
    closelog();
    std::ifstream in(logpath, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
      // The file is opened in binary mode, so a carriage return before the newline is still there
      // and is taken off.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  // The command buffer holds the statement text, as after the lexer.
  static void setcommand(const std::string& t, int32_t verb = kNoCommand) {
    // The text goes in with a terminator and with its length, since the code under test can read
    // either. There is no bounds check here, so t has to fit the buffer.
    std::memcpy(gwork->cmdtext, t.data(), t.size());
    gwork->cmdtext[t.size()] = '\0';
    gwork->cmdtextlen = static_cast<int16_t>(t.size());
    gwork->parsedcmd.cmdcode = verb;
  }
  // Runs a verb with values written without a keyword.
  void setundo(std::initializer_list<float> values) {
    // The values count by position: number of steps, size limit, log channel. Values left out keep
    // their setting, so setundo({2}) still logs to the channel chosen before.
    clearcmdstate();
    for (float v : values) pushcmdvalue(v);
    closekeyword(kFreeValuesKey);
    gwork->parsedcmd.cmdcode = VERB_SETUNDO;
    cmdsetundo(doc);
  }
  void endundo(bool cont) {
    // The state is cleared first so that CONTINUE is there only when asked for; it makes
    // endundostep join the step to the one before.
    clearcmdstate();
    if (cont) closekeyword(KEY_CONTINUE);
    gwork->parsedcmd.cmdcode = VERB_ENDUNDO;
    endundostep(doc);
  }
  // BEGINUNDO, one command record, ENDUNDO.
  void step(const std::string& t) {
    // The step has to be open before the record is added, since addundocmd puts it into the newest
    // step.
    beginundostep(doc);
    setcommand(t);
    addundocmd(doc, static_cast<int>(t.size()));
    endundo(false);
  }
  // Lists the commands of the newest step alone, newest record first; an empty history gives an
  // empty list.
  std::vector<std::string> newesttexts() {
    std::vector<std::string> out;
    if (doc->undo.undolist == nullptr) return out;
    for (const zundocmd* r = doc->undo.undolist->commands; r != nullptr; r = r->next) out.push_back(text(r->text));
    return out;
  }
  // Counts by walking the list, as a check on the separate counter undocount.
  int countsteps(const zundostep* s) {
    int n = 0;
    for (; s != nullptr; s = s->next) ++n;
    return n;
  }
};

TEST_F(UndoTest, SetUndoDropsOldestStepsToTheLogOldestFirst) {
  openlog();
  setundo({10000, 4000000, 3});
  ASSERT_TRUE(msgok());
  EXPECT_EQ(doc->undo.maxundosteps, 10000);
  EXPECT_EQ(doc->undo.undosizelimit, 4000000);
  EXPECT_EQ(doc->undo.logchannel, kLogChannel);
  for (int i = 1; i <= 5; ++i) step("C" + std::to_string(i));
  EXPECT_EQ(doc->undo.undocount, 5);
  EXPECT_EQ(countsteps(doc->undo.undolist), 5);

  // Lowering the limit takes effect at once: of five steps C4 and C5 stay, and C1 to C3 go to the
  // log in the order they were made.
  setundo({2});
  ASSERT_TRUE(msgok());
  EXPECT_EQ(doc->undo.undocount, 2);
  EXPECT_EQ(countsteps(doc->undo.undolist), 2);
  EXPECT_EQ(newesttexts(), std::vector<std::string>{"C5"});
  EXPECT_EQ(loglines(), (std::vector<std::string>{"C1", "C2", "C3"}));
}

TEST_F(UndoTest, LogTextIsCutIntoLinesOf79WithContinuation) {
  openlog();
  doc->undo.logchannel = kLogChannel;
  // Up to 80 characters fit on one line. A longer rest gives 79 characters and "&", and the
  // remainder is looked at again: 81 makes 79 and 2, while 159 makes 79 and then 80 uncut.
  struct Case {
    int length;
    std::vector<int> lines;   // line lengths without the "&"
  };
  // A one-character command used to make no line at all and was lost.
  const Case cases[] = {{1, {1}}, {2, {2}}, {79, {79}}, {80, {80}}, {81, {79, 2}}, {158, {79, 79}}, {159, {79, 80}}};
  std::string expectedall;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    std::string t;
    // The running alphabet makes a cut at the wrong place visible even when the lengths are right.
    for (int i = 0; i < c.length; ++i) t.push_back(static_cast<char>('A' + i % 26));
    writelogtext(doc, t.data(), c.length);
    size_t pos = 0;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      std::string line = t.substr(pos, static_cast<size_t>(c.lines[i]));
      pos += static_cast<size_t>(c.lines[i]);
      // The mark is added to every line but the last, so a full cut line has 80 characters with
      // it.
      if (i + 1 < c.lines.size()) line += "&";
      expected.push_back(line);
    }
  }
  EXPECT_EQ(loglines(), expected);
}

TEST_F(UndoTest, NoLogChannelOrUnopenedChannelWritesNothing) {
  openlog();
  doc->undo.logchannel = 0;
  writelogtext(doc, "ABC", 3);
  doc->undo.logchannel = 5;   // closed channel
  writelogtext(doc, "ABC", 3);
  doc->undo.logchannel = 99;  // no such channel
  writelogtext(doc, "ABC", 3);
  // openlog did open channel 3, so a line sent there by mistake would be found.
  EXPECT_TRUE(loglines().empty());
  EXPECT_TRUE(msgok());
}

TEST_F(UndoTest, ZeroStepsOpensNothingAndLogsCommandsAtOnce) {
  openlog();
  step("OLD");
  // OLD was made while no channel was set. This one command sets the limit to 0 and the channel to
  // 3, and OLD still reaches the log, so the channel must be in place before the steps are
  // dropped.
  setundo({0, 4000000, 3});
  ASSERT_TRUE(msgok());
  EXPECT_EQ(doc->undo.undocount, 0);
  EXPECT_EQ(doc->undo.undolist, nullptr);

  // With a limit of 0 no step is opened at all, so later commands have nowhere to be kept.
  beginundostep(doc);
  EXPECT_EQ(doc->undo.undolist, nullptr);
  EXPECT_EQ(doc->undo.stepopen, 0);

  setcommand("LINE 1 2", 1);
  doc->undo.startcode = 1;
  recordcmdtext(doc);
  EXPECT_EQ(doc->undo.pendingcmds, nullptr);
  EXPECT_EQ(loglines(), (std::vector<std::string>{"OLD", "LINE 1 2"}));
}

TEST_F(UndoTest, EmptyStepLeavesTheListAsItWas) {
  step("KEEP");
  zundostep* before = doc->undo.undolist;
  beginundostep(doc);
  // An open step counts already, so the number has to go down again when the step turns out to be
  // empty.
  EXPECT_EQ(doc->undo.undocount, 2);
  endundo(false);
  // The same pointer as before: the empty step was taken off and not joined to KEEP.
  EXPECT_EQ(doc->undo.undolist, before);
  EXPECT_EQ(doc->undo.undocount, 1);
  EXPECT_EQ(doc->undo.stepopen, 0);
  EXPECT_EQ(newesttexts(), std::vector<std::string>{"KEEP"});
}

TEST_F(UndoTest, ContinueJoinsThePreviousStepOrDropsTheOnlyOne) {
  openlog();
  doc->undo.logchannel = kLogChannel;
  beginundostep(doc);
  setcommand("ONLY");
  addundocmd(doc, 4);
  // There is no earlier step to join. The step leaves the history, and its command goes to the log
  // so that it is not lost.
  endundo(true);
  EXPECT_EQ(doc->undo.undolist, nullptr);
  EXPECT_EQ(doc->undo.undocount, 0);

  step("A");
  beginundostep(doc);
  setcommand("B");
  addundocmd(doc, 1);
  setcommand("C");
  addundocmd(doc, 1);
  endundo(true);
  EXPECT_EQ(doc->undo.undocount, 1);
  EXPECT_EQ(countsteps(doc->undo.undolist), 1);
  // The records of the joined step go in front of those of A, which keeps the newest first. They
  // are still in the history, so the log holds just ONLY.
  EXPECT_EQ(newesttexts(), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(loglines(), std::vector<std::string>{"ONLY"});
}

TEST_F(UndoTest, CommandsBetweenStepsTravelWithTheNextStepAndAreFlushedFirst) {
  openlog();
  doc->undo.logchannel = kLogChannel;
  setcommand("P1", 1);
  doc->undo.startcode = 1;
  recordcmdtext(doc);   // no step yet: waits in pendingcmds
  ASSERT_NE(doc->undo.pendingcmds, nullptr);

  beginundostep(doc);
  ASSERT_NE(doc->undo.undolist, nullptr);
  EXPECT_EQ(doc->undo.pendingcmds, nullptr);
  // Opening a step hands the waiting commands over to it; they are moved, not copied, so
  // pendingcmds is empty again.
  EXPECT_NE(doc->undo.undolist->pending, nullptr);
  setcommand("S1");
  addundocmd(doc, 2);
  setcommand("P2", 1);
  recordcmdtext(doc);   // step open: carried with the step
  setcommand("S2");
  addundocmd(doc, 2);
  endundo(false);
  setcommand("P3", 1);
  recordcmdtext(doc);   // step closed: waits again

  clearcmdstate();
  gwork->parsedcmd.cmdcode = VERB_FLUSHUNDO;
  cmdflushundo(doc);
  EXPECT_EQ(doc->undo.undolist, nullptr);
  EXPECT_EQ(doc->undo.undocount, 0);
  EXPECT_EQ(doc->undo.pendingcmds, nullptr);
  // For a step the carried commands come first, then its own from oldest to newest: P1, P2, S1,
  // S2. P3 was still waiting after the step was closed and comes last.
  EXPECT_EQ(loglines(), (std::vector<std::string>{"P1", "P2", "S1", "S2", "P3"}));
}

TEST_F(UndoTest, LoggeomRecordsIntoTheOpenStepOrWritesTheLog) {
  openlog();
  doc->undo.logchannel = kLogChannel;
  step("FIRST");   // a step exists
  setcommand("LOGGEOM X", VERB_LOGGEOM);
  doc->undo.startcode = VERB_LOGGEOM;
  recordcmdtext(doc);
  // FIRST is closed, and a closed step does not take the record: the text goes straight to the log
  // and recording stays off.
  EXPECT_EQ(doc->undo.recording, 0);
  beginundostep(doc);
  recordcmdtext(doc);
  // With a step open the same call adds a record and turns recording on. The log below still has
  // one line, the one from the first call.
  EXPECT_EQ(doc->undo.recording, 1);
  EXPECT_EQ(newesttexts(), std::vector<std::string>{"LOGGEOM X"});
  EXPECT_EQ(doc->undo.undolist->commands->code, VERB_LOGGEOM);
  EXPECT_EQ(loglines(), std::vector<std::string>{"LOGGEOM X"});
}

TEST_F(UndoTest, AbandonFreesOnlyTheOpenStep) {
  step("DONE");
  zundostep* done = doc->undo.undolist;
  abandonundostep(doc);   // nothing open: the finished step stays
  EXPECT_EQ(doc->undo.undolist, done);
  EXPECT_EQ(newesttexts(), std::vector<std::string>{"DONE"});

  beginundostep(doc);
  // Starts recording and puts in an empty record, with kUndoEmptyCode as its code and kUndoNoItem
  // as its item, for changes that come before a command.
  openundostep(doc);
  EXPECT_EQ(doc->undo.recording, 1);
  ASSERT_NE(doc->undo.undolist->commands, nullptr);
  EXPECT_EQ(doc->undo.undolist->commands->code, kUndoEmptyCode);
  EXPECT_EQ(doc->undo.undolist->commands->curitem, kUndoNoItem);
  openundostep(doc);   // the empty record is reused
  EXPECT_EQ(doc->undo.undolist->commands->next, nullptr);
  abandonundostep(doc);
  // The open step went with its empty record, and the finished step is the newest again.
  EXPECT_EQ(doc->undo.undolist, done);
  EXPECT_EQ(doc->undo.undocount, 1);
  EXPECT_EQ(doc->undo.stepopen, 0);
}

TEST_F(UndoTest, SetUndoKeywordsAndBadValues) {
  clearcmdstate();
  // Values are real numbers; 4.4 is taken as channel 4. FILE sets the channel alone and leaves the
  // number of steps as it was.
  pushcmdvalue(4.4f);
  closekeyword(KEY_FILE);
  cmdsetundo(doc);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(doc->undo.logchannel, 4);
  EXPECT_EQ(doc->undo.maxundosteps, kDefaultMaxUndoSteps);

  clearcmdstate();
  closekeyword(KEY_OFF);
  cmdsetundo(doc);
  EXPECT_EQ(doc->undo.undoon, 0);
  beginundostep(doc);
  // While undo is off, beginundostep opens nothing.
  EXPECT_EQ(doc->undo.undolist, nullptr);
  clearcmdstate();
  closekeyword(KEY_ON);
  cmdsetundo(doc);
  EXPECT_EQ(doc->undo.undoon, 1);

  setundo({-1});
  EXPECT_TRUE(msgis("UIDVAL"));
  EXPECT_EQ(doc->undo.maxundosteps, kDefaultMaxUndoSteps);
  clearmsg();
  // The 5 would be fine by itself, but the bad 70000 makes the whole command fail: the number of
  // steps must not change when a later value is refused.
  setundo({5, 1, 70000});
  EXPECT_TRUE(msgis("UIDVAL"));
  EXPECT_EQ(doc->undo.maxundosteps, kDefaultMaxUndoSteps);
  clearmsg();
}

TEST_F(UndoTest, LogAndLogpPlaceTextRecords) {
  openlog();
  doc->undo.logchannel = kLogChannel;
  // Runs a log verb with its text given as a free value, without a keyword.
  auto log = [&](int32_t verb, const char* t) {
    clearcmdstate();
    pushcmdtext(t, static_cast<int>(std::strlen(t)));
    closekeyword(kFreeValuesKey);
    gwork->parsedcmd.cmdcode = verb;
    cmdlog(doc);
  };
  // With no step in the history the text has no place to wait and is written to the log at once.
  log(VERB_LOG, "no step yet");
  step("S");
  // Step S is closed already, yet both verbs still reach it: LOG adds to its commands and LOGP to
  // the commands carried with it.
  log(VERB_LOG, "into commands");
  log(VERB_LOGP, "into pending");
  EXPECT_TRUE(msgok());
  EXPECT_EQ(newesttexts(), (std::vector<std::string>{"into commands", "S"}));
  EXPECT_EQ(doc->undo.undolist->commands->code, kUndoLogCode);
  ASSERT_NE(doc->undo.undolist->pending, nullptr);
  EXPECT_EQ(text(doc->undo.undolist->pending->text), "into pending");
  EXPECT_EQ(loglines(), std::vector<std::string>{"no step yet"});
}

TEST_F(UndoTest, SelectionTextsOfBoundedLength) {
  isetUndoSelection1_impl(doc, "(:L1,1)");   // no step: ignored
  step("S");
  // The limit counts one place more than the longest text: kUndoSelTextMax - 1 characters are
  // taken, kUndoSelTextMax are not.
  const std::string longest(kUndoSelTextMax - 1, 'x');
  const std::string toolong(kUndoSelTextMax, 'x');
  isetUndoSelection1_impl(doc, toolong.c_str());
  // A text that is too long is dropped whole and not cut, and an empty one adds nothing either.
  EXPECT_EQ(igetUndoSelection_impl(doc), nullptr);
  isetUndoSelection1_impl(doc, "");
  EXPECT_EQ(igetUndoSelection_impl(doc), nullptr);
  isetUndoSelection1_impl(doc, longest.c_str());
  isetUndoSelection1_impl(doc, "(:L1,2)");
  const zundosel* sel = igetUndoSelection_impl(doc);
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(text(sel->text), longest);
  ASSERT_NE(sel->next, nullptr);
  // Selection texts are appended, so they read in the order they were set, unlike command records.
  EXPECT_EQ(text(sel->next->text), "(:L1,2)");
  idelundoseltext_impl(doc);
  EXPECT_EQ(igetUndoSelection_impl(doc), nullptr);
}

TEST_F(UndoTest, MoveToRedoAndEditCommandLists) {
  step("A1");
  beginundostep(doc);
  setcommand("B1");
  addundocmd(doc, 2);
  setcommand("B2");
  addundocmd(doc, 2);
  endundo(false);
  // One call moves all steps, here both A1 and the step with B1 and B2.
  imoveundotoredo_impl(doc);
  EXPECT_EQ(doc->undo.undocount, 0);
  EXPECT_EQ(doc->undo.redocount, 2);
  ASSERT_EQ(igetnextredocmdcnt_impl(doc), 1);   // the oldest step is redone first
  // Each command takes a slot of kRedoSlotSize bytes. The 'z' filling means a missing terminator
  // would show in the comparison.
  std::vector<char> slots(static_cast<size_t>(kRedoSlotSize) * 4, 'z');
  EXPECT_EQ(igetnextredocmdlist_impl(doc, slots.data()), 1);
  EXPECT_STREQ(slots.data(), "A1");

  // Index = number of undo steps (0) names the first redo step.
  std::vector<char> texts(static_cast<size_t>(kRedoSlotSize) * 2, '\0');
  std::strcpy(texts.data(), "N1");
  std::strcpy(texts.data() + kRedoSlotSize, "N2");
  // Replaces the commands of the step instead of adding to them: A1 is gone, and N1 and N2 come
  // back in the order given.
  isetundoredocmdlist_impl(doc, nullptr, 0, texts.data(), 2);
  EXPECT_EQ(igetnextredocmdlist_impl(doc, slots.data()), 2);
  EXPECT_STREQ(slots.data(), "N1");
  EXPECT_STREQ(slots.data() + kRedoSlotSize, "N2");
  // With no undo steps and two redo steps the valid indexes are 0 and 1, so index 5 changes
  // nothing.
  isetundoredocmdlist_impl(doc, nullptr, 5, texts.data(), 1);   // outside both lists
  EXPECT_EQ(igetnextredocmdcnt_impl(doc), 2);

  // The second redo step kept its records in oldest-first order.
  const zundostep* second = doc->undo.redolist->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(text(second->commands->text), "B1");

  idelnextredo_impl(doc);
  EXPECT_EQ(doc->undo.redocount, 1);
  // The count is 2 as before, but these are now B1 and B2; the step with N1 and N2 was deleted.
  EXPECT_EQ(igetnextredocmdcnt_impl(doc), 2);

  // A new step frees the redo list.
  isetreplaceredos_impl(doc, 0);
  step("C");
  EXPECT_EQ(doc->undo.redolist, nullptr);
  EXPECT_EQ(doc->undo.redocount, 0);
}

// Only the oldest record of the newest step is compared, exactly and with regard to case. An empty
// history gives false.
TEST_F(UndoTest, RepeatedCommandComparesTheOldestRecord) {
  EXPECT_FALSE(irepeatedundocmd_impl(doc, "X"));
  beginundostep(doc);
  setcommand("OLDEST");
  addundocmd(doc, 6);
  setcommand("NEWEST");
  addundocmd(doc, 6);
  endundo(false);
  EXPECT_TRUE(irepeatedundocmd_impl(doc, "OLDEST"));
  EXPECT_FALSE(irepeatedundocmd_impl(doc, "NEWEST"));
  EXPECT_FALSE(irepeatedundocmd_impl(doc, "oldest"));
}

TEST_F(UndoTest, CopyTruncateAndResizeMark) {
  step("A");
  step("B");
  step("C");
  // The list runs C, B, A, so this is the middle step B.
  zundostep* b = doc->undo.undolist->next;
  zundostep* copy = copyundostep(doc, b);
  ASSERT_NE(copy, nullptr);
  // The copy has records of its own. It is not part of the undo list, so the test has to free it.
  EXPECT_NE(copy->commands, b->commands);
  EXPECT_EQ(text(copy->commands->text), "B");
  freeundostep(copy);

  doc->undo.resizemark = doc->undo.undolist;   // "C"
  // Takes off the steps from the newest down to, but not including, b. Only C is newer, so B and A
  // remain.
  truncateundolist(doc, b, nullptr);
  EXPECT_EQ(doc->undo.undolist, b);
  EXPECT_EQ(doc->undo.undocount, 2);
  EXPECT_EQ(doc->undo.resizemark, nullptr);   // the freed step is no longer marked

  zundostep* added = insertundostep(doc, b, "LINE 1", 6);
  ASSERT_NE(added, nullptr);
  // The new step goes behind b, on its older side, between B and A. Both this and unlinkundostep
  // have to keep undocount in step with the list.
  EXPECT_EQ(b->next, added);
  EXPECT_EQ(doc->undo.undocount, 3);
  unlinkundostep(doc, added);
  EXPECT_EQ(doc->undo.undocount, 2);
  // Behind b there is A alone again, and the list ends there.
  EXPECT_EQ(b->next->next, nullptr);

  clearundoredo(doc);
  EXPECT_EQ(doc->undo.undolist, nullptr);
  EXPECT_EQ(doc->undo.undocount, 0);
}

// Under the address sanitizer the undo records are heap blocks of their own
// (so that a use after release is still caught), and the pools stay empty.
constexpr bool kPooledRecords = !kAddressSanitizer;

TEST_F(UndoTest, PoolsReuseRecords) {
  step("A");
  clearundoredo(doc);
  // Index 0 means step records and index 1 command records, here and in the pool sizes below.
  if (!kPooledRecords) {
    // Each record released goes back to the heap at once.
    const int held = undorecordsinuse(0);
    step("B");
    EXPECT_EQ(undorecordsinuse(0), held + 1);
    EXPECT_EQ(undopoolsize(0), 0);
    clearundoredo(doc);
    EXPECT_EQ(undorecordsinuse(0), held);
    return;
  }
  // The pools outlive a document and may hold records from other tests, so the sizes are compared
  // with these starting values and not with fixed numbers.
  const int steps = undopoolsize(0);
  const int cmds = undopoolsize(1);
  EXPECT_GE(steps, 1);
  EXPECT_GE(cmds, 1);
  step("B");
  // One step with one command takes exactly one record from each pool.
  EXPECT_EQ(undopoolsize(0), steps - 1);
  EXPECT_EQ(undopoolsize(1), cmds - 1);
  clearundoredo(doc);
  // Releasing the history just returns the records to the pools; this call empties the pools
  // themselves.
  freeundopools();
  EXPECT_EQ(undopoolsize(0), 0);
  EXPECT_EQ(undopoolsize(1), 0);
}

TEST_F(UndoTest, ALogMadeAfterAShuffledReleaseLiesInTheOrderMade) {
  // The steps of one log are released in no order (the way a clean-up or a
  // trimmed history drops them); the next log's records and texts must
  // still lie in memory in the order they are made, which is the order a
  // scan reads them.
  constexpr int kSteps = 300;
  for (int i = 0; i < kSteps; ++i) step("FROM 0,0 TO " + std::to_string(100 + i) + ",50");
  std::vector<zundostep*> steps;
  for (zundostep* s = doc->undo.undolist; s != nullptr; s = s->next) steps.push_back(s);
  // Makes sure that the limit on steps has not dropped some of the 300.
  ASSERT_EQ(steps.size(), static_cast<size_t>(kSteps));
  // A fixed shuffle that is the same on each run: i = 0 swaps with 13, and i = 1 with 7932 % 300 =
  // 132.
  for (size_t i = 0; i < steps.size(); ++i) std::swap(steps[i], steps[(i * 7919 + 13) % steps.size()]);
  for (zundostep* s : steps) unlinkundostep(doc, s);
  ASSERT_EQ(doc->undo.undolist, nullptr);
  for (int i = 0; i < kSteps; ++i) step("FROM 0,0 TO " + std::to_string(500 + i) + ",50");
  std::vector<const zundostep*> made;
  std::vector<const zundocmd*> cmds;
  std::vector<const zlongstring*> texts;
  for (const zundostep* s = doc->undo.undolist; s != nullptr; s = s->next) {
    // The list starts with the newest step, so inserting at the front turns it round into the
    // order in which the steps were made.
    made.insert(made.begin(), s);
    ASSERT_NE(s->commands, nullptr);
    cmds.insert(cmds.begin(), s->commands);
    texts.insert(texts.begin(), s->commands->text);
  }
  EXPECT_EQ(text(texts.front()), "FROM 0,0 TO 500,50");
  EXPECT_EQ(text(texts.back()), "FROM 0,0 TO 799,50");
#if !defined(__SANITIZE_ADDRESS__)
  // Under the address sanitizer every record is a heap block of its own.
  auto ascending = [](const auto& v) {
    // std::less gives an order for pointers into different blocks too, which a plain < does not
    // promise.
    for (size_t i = 1; i < v.size(); ++i)
      if (!std::less<const void*>()(v[i - 1], v[i])) return false;
    return true;
  };
  EXPECT_TRUE(ascending(made));
  EXPECT_TRUE(ascending(cmds));
  EXPECT_TRUE(ascending(texts));
#endif
}

TEST_F(UndoTest, OldvarKeepsTheFirstValueOfAStep) {
  doc->loaded = 1;  // variables live only in a loaded document
  ASSERT_EQ(setrealvarbyname(doc, "WIDTH", 1.5f), 1);
  beginundostep(doc);
  gwork->parsedcmd.cmdcode = VERB_OLDVAR;
  // The first save keeps 1.5. The second one, after the change to 2.5, must add no record, or
  // undoing would bring back a value from the middle of the step.
  saveundovarbytext(doc, "WIDTH", 5);
  setrealvarbyname(doc, "WIDTH", 2.5f);
  saveundovarbytext(doc, "WIDTH", 5);
  ASSERT_NE(doc->undo.undolist->commands, nullptr);
  const zundocmd* rec = doc->undo.undolist->commands;
  EXPECT_EQ(rec->kind, 1);
  EXPECT_EQ(rec->code, VERB_OLDVAR);
  EXPECT_FLOAT_EQ(rec->value.real, 1.5f);
  EXPECT_EQ(rec->next, nullptr);

  ASSERT_EQ(settextvarbyname(doc, "NAME$", "BOX"), 1);
  // Records of old values go to the end of the list, not to the front, so rec stays the first one.
  saveundovarbytext(doc, "NAME$", 5);
  ASSERT_NE(rec->next, nullptr);   // appended after the first
  EXPECT_EQ(text(rec->next->value.text), "BOX");

  // The name is parsed from a borrowed command line, columns 1 to 6, and the line is put back
  // before the name is used.
  savecmdline("NOSUCH", 6);
  zvarname name{};
  parsevarpath(1, 6, &name);
  restorecmdline();
  ASSERT_TRUE(msgok());
  saveundovar(doc, &name);
  // A variable that does not exist has no old value to keep, so an error code is set.
  EXPECT_TRUE(msgis("UIVUND"));
  // The message is cleared so that the step is closed from a clean state; its two records keep it
  // in the history.
  clearmsg();
  endundo(false);
  EXPECT_EQ(doc->undo.undocount, 1);
}

}  // namespace
