// The console output line: the append rule, flushes, redirection and the
// number writers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "korvid/channels.h"

namespace {

// Sets up the shared work area once per process; later tests find gwork set and reuse it.
void ensurecore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

// One entry per flush, so tests can check where a line was broken and not just which bytes came
// out.
std::vector<std::string> gflushed;

// Copies by length, because the bytes include control codes and are not taken as a terminated
// string.
void capture(const uint8_t* bytes, int length) {
  gflushed.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

class ConsoleLineTest : public ::testing::Test {
 protected:
  // The sink is installed after the reset, an order that the cursor test repeats when it starts
  // over halfway.
  void SetUp() override {
    ensurecore();
    resetconsoleline();
    gflushed.clear();
    setconsolesink(capture);
  }
  void TearDown() override { resetconsoleline(); }

  // Flushes what is left and returns every flushed line joined.
  std::string all() {
    // Flushes first, since a short text stays in the line buffer. The collected lines are not
    // cleared, so a test that calls this again empties gflushed itself.
    flushoutline();
    std::string s;
    for (const std::string& l : gflushed) s += l;
    return s;
  }
};

TEST_F(ConsoleLineTest, EightyFirstByteFlushesTheLine) {
  std::string eighty(80, 'x');
  outtext(eighty.c_str());
  EXPECT_TRUE(gflushed.empty());  // exactly 80 bytes stay
  EXPECT_EQ(gconsole.length, 80);
  outchar('y');
  ASSERT_EQ(gflushed.size(), 1u);
  // The byte that overflows the line goes out with it: the flushed line has 81 bytes and nothing
  // is carried over.
  EXPECT_EQ(gflushed[0], eighty + "y");
  EXPECT_EQ(gconsole.length, 0);
}

TEST_F(ConsoleLineTest, CursorAddressNeverStraddlesAFlush) {
  // The address takes three bytes and 78 + 3 is over 80, so the 78 bytes go out first and the
  // address opens the next line.
  outtext(std::string(78, 'a').c_str());
  outposition(5, 2);
  ASSERT_EQ(gflushed.size(), 1u);
  EXPECT_EQ(gflushed[0], std::string(78, 'a'));
  ASSERT_EQ(gconsole.length, 3);
  EXPECT_EQ(gconsole.text[0], kConCursor);
  // Both coordinates are sent with 8 added: 5 becomes 13 and 2 becomes 10.
  EXPECT_EQ(gconsole.text[1], 13);
  EXPECT_EQ(gconsole.text[2], 10);
  // A flush forced by lack of room is not a line end, so the line counter stays at 0.
  EXPECT_EQ(gconsole.linecounter, 0);
  // At 77 bytes the address still fits the line.
  resetconsoleline();
  setconsolesink(capture);
  gflushed.clear();
  outtext(std::string(77, 'a').c_str());
  outposition(0, 0);
  EXPECT_TRUE(gflushed.empty());
  EXPECT_EQ(gconsole.length, 80);
}

TEST_F(ConsoleLineTest, ControlBytes) {
  outchar(kConBell);  // dropped while the bell flag is 0
  EXPECT_EQ(gconsole.length, 0);
  gconsole.bell = 1;
  outchar(kConBell);
  EXPECT_EQ(gconsole.length, 1);
  outchar(kConClearAll);
  EXPECT_EQ(gconsole.linecounter, 1);
  outchar(kConFlush);  // CLG flushes at once
  ASSERT_EQ(gflushed.size(), 1u);
  // The flush code is stored before the line goes out, so it is the last byte the sink receives.
  EXPECT_EQ(gflushed[0], std::string("\x07\x92\x93"));
  EXPECT_EQ(gconsole.length, 0);
}

TEST_F(ConsoleLineTest, OutlineEndsAndCountsTheLine) {
  outline("AB");
  ASSERT_EQ(gflushed.size(), 1u);
  // The end-of-line byte, 3, is part of the flushed text; newline sends it alone.
  EXPECT_EQ(gflushed[0], std::string("AB\x03"));
  EXPECT_EQ(gconsole.linecounter, 1);
  newline();
  EXPECT_EQ(gflushed[1], std::string("\x03"));
  EXPECT_EQ(gconsole.linecounter, 2);
}

TEST_F(ConsoleLineTest, StandardOutputKeepsPrintableBytesOnly) {
  // Redirection to the standard output: the bell is filtered even when it
  // rings, a leading cursor address is dropped.
  fflush(stdout);
  std::string path = ::testing::TempDir() + "conline_" + std::to_string(getpid()) + "_stdout.txt";
  FILE* saved = stdout;
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The stream itself is swapped, so writes to the standard output land in the file. It is put
  // back after popoutput and before the file is closed, so that stdout never points to a closed
  // stream.
  stdout = f;
  gconsole.bell = 1;
  pushoutput(nullptr, 2);
  outtext("AB");
  outchar(kConBell);
  outline("");
  outposition(1, 1);
  outline("C");
  popoutput();
  stdout = saved;
  std::fclose(f);
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // The end-of-line byte becomes a plain line feed here, whereas the channel in the next test gets
  // carriage return and line feed.
  EXPECT_EQ(ss.str(), "AB\nC\n");
  std::remove(path.c_str());
  EXPECT_EQ(gwork->outputopen, 0);
  EXPECT_TRUE(gflushed.empty());
}

TEST_F(ConsoleLineTest, FileRedirectionWritesLinesToTheChannel) {
  std::string path = ::testing::TempDir() + "conline_" + std::to_string(getpid()) + "_file.txt";
  zdevice* chan = nullptr;
  newdevice(&chan);
  ASSERT_NE(chan, nullptr);
  // Six blanks mean success, as with message codes; the seventh byte is the terminator.
  char code[7] = "      ";
  assignchannel(path.c_str(), 0, chan, code);
  openchannel(false, true, true, false, chan, code);
  ASSERT_EQ(code[0], ' ');
  pushoutput(chan, 4);
  outline("LINE 1");
  // Unfinished text and the empty outline after it make one line, not two.
  outtext("LINE 2");
  outline("");
  // Output is taken off the channel before the channel is closed and freed. The "back" line at the
  // end shows that it reaches the sink again.
  popoutput();
  closechannel(chan, code);
  freedevice(&chan);
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "LINE 1\r\nLINE 2\r\n");
  std::remove(path.c_str());
  EXPECT_TRUE(gflushed.empty());
  outline("back");
  EXPECT_EQ(gflushed.size(), 1u);
}

TEST_F(ConsoleLineTest, NumberWriters) {
  struct row {
    int code;
    // The last digit is the third part, the two before it the middle, and the rest the first:
    // 12345 gives 12, 34 and 5. The middle keeps two digits, so 0 prints as 0.00.0.
    const char* text;
  } versions[] = {{1605, "1.60.5"}, {12345, "12.34.5"}, {0, "0.00.0"}, {9999, "9.99.9"}};
  for (const row& r : versions) {
    gflushed.clear();
    outversion(r.code);
    EXPECT_EQ(all(), r.text) << r.code;
  }
  gflushed.clear();
  outrealorbig(2e10f, 1.0f);
  EXPECT_EQ(all(), " BIG");
  gflushed.clear();
  outrealorbig(1e10f, 25.4f);
  EXPECT_EQ(all(), " BIG");
  gflushed.clear();
  outrealorbig(2.5f, 1.0f);
  std::string s = all();
  EXPECT_NE(s.find("2.5"), std::string::npos) << s;
  gflushed.clear();
  // The number is set to the right in a width of 4, hence two blanks before 42.
  outnumber(42.0, 4, 0);
  EXPECT_EQ(all(), "  42");
}

TEST_F(ConsoleLineTest, Names) {
  // Blanks inside the name are dropped as well as those at the end, and a name of blanks alone
  // prints as ":". The last variant below prints all ten characters unchanged.
  outname10("AB CD     ");
  EXPECT_EQ(all(), "ABCD");
  gflushed.clear();
  outname10("          ");
  EXPECT_EQ(all(), ":");
  gflushed.clear();
  outname10nb("  X       ");
  EXPECT_EQ(all(), "X");
  gflushed.clear();
  outname10all("AB        ");
  EXPECT_EQ(all(), "AB        ");
}

TEST_F(ConsoleLineTest, LinePrefixAtTheTopLevelIsZero) {
  int16_t saved = gwork->execlevel;
  // The level is shared state, so it is saved and put back. The check between is an EXPECT, which
  // does not leave the test on failure, so the restore is always reached.
  gwork->execlevel = 0;
  outlineprefix();
  EXPECT_EQ(all(), "   0: ");
  gwork->execlevel = saved;
}

}  // namespace

namespace {

TEST_F(ConsoleLineTest, AnswerTakesTwoPrintableKeysAndEditsWithDel) {
  gconsole.bell = 1;
  // A and B are stored, C is one too many, DEL removes B, D takes its place, 1 is refused and 3
  // ends the input. In the expected echo the literal is split before D, because "\x08D" would be
  // read as one longer hex escape.
  const char keys[] = {'A', 'B', 'C', 127, 'D', '\x01', 3};
  settypeahead(keys, sizeof keys);
  char answer[4];
  int n = 0;
  readanswer(answer, &n);
  // The answer is read by its count n, not as a terminated string.
  EXPECT_EQ(std::string(answer, static_cast<size_t>(n)), "AD");
  // A third printable key and a control key ring the bell; DEL is echoed.
  EXPECT_EQ(all(), std::string("AB\x07\x08 \x08" "D\x07\x03"));
  // DEL with nothing stored rings the bell.
  gflushed.clear();
  // With nothing stored there is nothing to erase, so no backspace is echoed; key 3 still ends the
  // input and gives an empty answer.
  const char del[] = {127, 3};
  settypeahead(del, sizeof del);
  readanswer(answer, &n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(all(), std::string("\x07\x03"));
}

}  // namespace
