/*
 * Checks how a six-character message code becomes the text shown to the user. The text comes from
 * the file named by the ERRORFILE setting when it has a line for the code, and otherwise from a
 * built-in wording or the code itself. Outside the GUI it is framed by marks that depend on the
 * code; with guirunning set it stays bare. The result also depends on the file name last set, the
 * undefined variable and the exit text in the work record, all of them global, so the fixture
 * resets or restores what it touches.
 */
#include "core/lang/msgfile.h"

#include "core/lang/lexer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korvid/channels.h"
#include "korvid/settings.h"
#include "langtestutil.h"

namespace {

// Starts each test with no GUI, no message file and no pending code, so a test adds only the
// condition it is about.
class MessageLookup : public ::testing::Test {
 protected:
  int16_t savedlen = 0;
  void SetUp() override {
    ensurecore();
    savedgui = guirunning;
    guirunning = 0;
    // A message file named in the environment of whoever runs the tests would otherwise replace
    // the fallback texts expected here.
    unsetenv("ERRORFILE");
    clearsettingoverrides();
    setmsgfilename("");
    clearmsg();
    savedlen = gwork->cmdtextlen;
  }
  void TearDown() override {
    // The undefined variable's name is formed in the command text buffer.
    gwork->cmdtextlen = savedlen;
    guirunning = savedgui;
    clearsettingoverrides();
    setmsgfilename("");
    if (!path.empty()) std::remove(path.c_str());
    clearmsg();
  }
  // Writes the bytes unchanged, line ends included, to a unique temporary file and points
  // ERRORFILE at it. TearDown removes the file through path.
  void writefile(const std::string& content) {
    char name[] = "/tmp/qbmsgXXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
    path = name;
    setsettingoverride("ERRORFILE", path.c_str());
  }
  // The text is taken by its returned length, so no terminator is needed.
  std::string lookup(const char* code) {
    char text[kMsgTextSize];
    int16_t len = -1;
    lookupmessage(code, text, &len);
    return std::string(text, static_cast<size_t>(len));
  }
  int savedgui = 1;
  std::string path;
};

TEST_F(MessageLookup, WithoutAMessageFile) {
  EXPECT_EQ(lookup("PVCUTS"), "+++ Process variable CUTS not present +++");
  // The wording has 33 characters, and the two marks with their blanks add 8.
  EXPECT_EQ(lookup("PVCUTS").size(), 41u);
  EXPECT_EQ(lookup("UICNAM"), "+++ UICNAM +++");
  EXPECT_EQ(lookup("WILNON"), "--- WILNON ---");
  EXPECT_EQ(lookup("AICODE"), "*** AICODE ***");
  guirunning = 1;
  EXPECT_EQ(lookup("PVCUTS"), "Process variable CUTS not present");
  EXPECT_EQ(lookup("UICNAM"), "UICNAM");
  EXPECT_EQ(msgcode()[0], ' ');  // the lookup leaves the pending code alone
}

TEST_F(MessageLookup, ZmexitUsesTheWorkRecordText) {
  const std::string text = "End of file looking for menu";
  // Copied without a terminator; zmexitlen alone says where the text ends.
  std::memcpy(gwork->zmexittext, text.data(), text.size());
  gwork->zmexitlen = static_cast<int16_t>(text.size());
  EXPECT_EQ(lookup("ZMEXIT"), text);  // never framed
  gwork->zmexitlen = 0;
}

TEST_F(MessageLookup, FromTheMessageFile) {
  // The lines cover the awkward cases: a blank line, a code one letter short that must not match
  // UICNAM, codes with no text, and a code given twice, where the first line wins. The carriage
  // returns must not reach the text.
  writefile(
      "\r\n"
      "UICNA\r\n"
      "WILNON No items found\r\n"
      "AICODE Compiled code is damaged\r\n"
      "UFANEX File does not exist\r\n"
      "UIEMPT\r\n"
      "UISHRT#\r\n"
      "UICNAM Command name not recognised\r\n"
      "UICNAM A later line never wins\r\n");
  EXPECT_EQ(lookup("UICNAM"), "+++ Command name not recognised +++");
  EXPECT_EQ(lookup("WILNON"), "--- No items found ---");
  EXPECT_EQ(lookup("AICODE"), "*** Compiled code is damaged ***");
  EXPECT_EQ(lookup("UISHRT"), "+++  +++");  // a 7-character line: empty text
  EXPECT_EQ(lookup("UIEMPT"), "+++  +++");
  EXPECT_EQ(lookup("UIDVAL"), "+++ UIDVAL +++");  // not in the file
  // The file name set last is added to the UFANEX text, but WILNON below stays without it.
  setmsgfilename("A.TXT");
  EXPECT_EQ(lookup("UFANEX"), "+++ File does not exist: A.TXT +++");
  guirunning = 1;
  EXPECT_EQ(lookup("WILNON"), "No items found");
}

TEST_F(MessageLookup, UndefinedVariableName) {
  writefile("UIVUND Variable undefined\n");
  guirunning = 1;
  // &X: a level variable is a positive key; X (code 24) packs to 24 * 37^4 * 39.
  gwork->undefinedvar = 24 * 73092279;
  char text[kMsgTextSize];
  int16_t len = 0;
  getinterrmsg_impl("UIVUND", text, &len);
  EXPECT_EQ(std::string(text, static_cast<size_t>(len)), "Variable undefined &X");

  char terminated[200] = "Some text";
  // appendundefname receives no code, so the pending one is set first. It extends the text in
  // place, which is why the buffer is much larger than the text.
  setmsg("UIVUND");
  appendundefname(terminated);
  EXPECT_STREQ(terminated, "Some text &X");
  clearmsg();
  gwork->undefinedvar = 0;
}

}  // namespace
