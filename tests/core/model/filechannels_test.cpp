// Numbered file channels: choosing a channel, opening for output and input,
// long lines, control characters, closing, and the console output file.
#include "core/model/filechannels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/context.h"

namespace {

std::string readfile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileChannelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearmsg();
    initdoc(&doc_);
    doc_.loaded = 1;
    saved_ = getcurdoc();
    setcurdoc(&doc_);
    base_ = ::testing::TempDir() + "chan_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override {
    clearmsg();
    for (int c = 1; c <= kChannelCount; ++c) {
      if (gwork->channeltable[c].device != nullptr) closechannelno(c);
      gwork->channeltable[c].mode = CHANNEL_CLOSED;
    }
    clearmsg();
    clearcmdstate();
    gwork->parsedcmd.cmdcode = kNoCommand;
    setcurdoc(saved_);
    freedoc(&doc_);
    for (const std::string& f : made_) std::remove(f.c_str());
  }
  std::string file(const char* tail) {
    made_.push_back(base_ + tail);
    return made_.back();
  }
  // A command of verb with a keyword text and, when given, FILe n (or FILe
  // without a number when n is 0).
  void command(int verb, int key, const std::string& text, int filekey = -1) {
    clearmsg();
    clearcmdstate();
    gwork->parsedcmd.cmdcode = verb;
    if (key >= 0) {
      pushcmdtext(text.data(), static_cast<int>(text.size()));
      closekeyword(key);
    }
    if (filekey > 0) pushcmdvalue(static_cast<float>(filekey));
    if (filekey >= 0) closekeyword(KEY_FILE);
  }
  std::string code() {
    const std::string c = msgok() ? "      " : std::string(gwork->messagecode, 6);
    clearmsg();
    return c;
  }
  zdoc_tag doc_{};
  zdoc_tag* saved_ = nullptr;
  std::string base_;
  std::vector<std::string> made_;
};

TEST_F(FileChannelsTest, FileTakesTheLowestClosedChannelFromThree) {
  zchannel* t = gwork->channeltable;
  t[3].mode = CHANNEL_INPUT;
  t[5].mode = CHANNEL_OUTPUT;
  command(VERB_OPEN, KEY_OUTPUT, file("a.txt"), 0);
  EXPECT_EQ(pickchannel(2), 4);
  for (int c = 3; c <= 8; ++c) t[c].mode = CHANNEL_INPUT;
  EXPECT_EQ(pickchannel(2), 0);
  EXPECT_EQ(code(), "UFCFUL");
  // Without FILe the default, which must be closed.
  command(VERB_OPEN, KEY_OUTPUT, file("b.txt"));
  t[2].mode = CHANNEL_OUTPUT;
  EXPECT_EQ(pickchannel(2), 0);
  EXPECT_EQ(code(), "UIFOPN");
  for (int c = 2; c <= 8; ++c) t[c].mode = CHANNEL_CLOSED;
}

TEST_F(FileChannelsTest, LinesWrittenOnAChosenChannelReadBackWhole) {
  const std::string name = file("lines.txt");
  // OPEn FILe OUTput name into the target variable CH.
  command(VERB_OPEN, KEY_OUTPUT, name, 0);
  savecmdline("CH", 2);
  zvarpath target{};
  parsevarpath(1, 2, &target);
  restorecmdline();
  gwork->parsedcmd.varnames[0] = target;
  gwork->parsedcmd.varnamecount = 1;
  openoutputfile();
  ASSERT_EQ(code(), "      ");
  float ch = 0;
  getrealvarbyname(&doc_, "CH", &ch);
  EXPECT_EQ(ch, 3.0f);
  ASSERT_EQ(gwork->channeltable[3].mode, CHANNEL_OUTPUT);

  const std::string longline(4000, 'x');
  command(VERB_PUT, -1, "", 3);
  writeoutputline(longline.data(), static_cast<int>(longline.size()));
  EXPECT_EQ(code(), "      ");
  writeoutputline("a\tb\fc", 5);
  EXPECT_EQ(code(), "      ");
  // 5,000 characters are more than a line holds; FILe 0 writes nothing.
  const std::string toolong(5000, 'y');
  writeoutputline(toolong.data(), 5000);
  EXPECT_EQ(code(), "UITBUF");
  clearcmdstate();
  gwork->parsedcmd.cmdcode = VERB_PUT;
  pushcmdvalue(0.0f);
  closekeyword(KEY_FILE);
  writeoutputline("never", 5);
  EXPECT_EQ(code(), "      ");
  command(VERB_CLOSE, KEY_OUTPUT, "", 3);
  closeoutputfile();
  EXPECT_EQ(code(), "      ");
  EXPECT_EQ(gwork->channeltable[3].mode, CHANNEL_CLOSED);
  EXPECT_EQ(readfile(name), longline + "\r\na\tb\fc\r\n");

  // Read back on channel 1: the long line whole, then the tab as a blank
  // and the form feed kept with "INVCHR".
  command(VERB_OPEN, KEY_GET, name);
  openinputfile();
  ASSERT_EQ(code(), "      ");
  command(VERB_GET, -1, "");
  readchanneltext();
  EXPECT_EQ(code(), "      ");
  EXPECT_EQ(std::string(gwork->inputline, static_cast<size_t>(gwork->inputlinelen)), longline);
  readchanneltext();
  EXPECT_EQ(code(), "INVCHR");
  EXPECT_EQ(std::string(gwork->inputline, static_cast<size_t>(gwork->inputlinelen)), "a b\fc");
  readchanneltext();
  EXPECT_EQ(code(), "UIFEOF");
  // Character by character up to the first control character.
  command(VERB_CLOSE, KEY_GET, "");
  closeinputfile(1);
  command(VERB_OPEN, KEY_GET, name);
  openinputfile();
  clearcmdstate();
  gwork->parsedcmd.cmdcode = VERB_GET;
  closekeyword(KEY_DN);
  readchanneltext();
  EXPECT_EQ(code(), "      ");
  EXPECT_EQ(gwork->inputlinelen, 4000);
  EXPECT_EQ(gwork->inputlineend, '\r');
  int slot = 0;
  checkfileslot(CHANNEL_INPUT, &slot);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(code(), "      ");
}

TEST_F(FileChannelsTest, WrongDirectionAndClosingTheUndoLogChannel) {
  const std::string name = file("out.txt");
  command(VERB_OPEN, KEY_OUTPUT, name);
  openoutputfile();
  ASSERT_EQ(code(), "      ");
  ASSERT_EQ(gwork->channeltable[2].mode, CHANNEL_OUTPUT);
  // Reading channel 2 while it is open for output.
  command(VERB_GET, -1, "", 2);
  readchanneltext();
  EXPECT_EQ(code(), "UFROPN");
  command(VERB_GET, -1, "", 9);
  EXPECT_EQ(getchannel(CHANNEL_INPUT), -1);
  EXPECT_EQ(code(), "UIDVAL");
  // The undo log writes to channel 2; closing it switches the log off.
  doc_.undo.logchannel = 2;
  closechannelno(2);
  EXPECT_EQ(code(), "      ");
  EXPECT_EQ(doc_.undo.logchannel, 0);
  EXPECT_EQ(gwork->channeltable[2].device, nullptr);
}

TEST_F(FileChannelsTest, OutputOfOtherCommandsRedirectsTheConsoleUntilClosed) {
  const std::string name = file("console.txt");
  command(VERB_LIST, KEY_OUTPUT, name);
  openoutputfile();
  ASSERT_EQ(code(), "      ");
  EXPECT_EQ(gwork->outputopen, 1);
  outline("into the file");
  command(VERB_LIST, -1, "");
  closeoutputfile();
  EXPECT_EQ(code(), "      ");
  EXPECT_EQ(gwork->outputopen, 0);
  EXPECT_NE(readfile(name).find("into the file"), std::string::npos);
}

}  // namespace
