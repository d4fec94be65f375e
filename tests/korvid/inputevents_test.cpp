// Input units: key translation, picks from the graphics window turned into
// text, pending menu picks, pointer tabs and the end of typed input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "headlesswindows.h"
#include "korvid/context.h"
#include "korvid/handlers.h"
#include "korvid/inputevents.h"
#include "korvid/runcommand.h"
#include "platform/base/streaminput.h"

namespace {

// A rule: pattern length + 32, pattern, replacement length + 32, replacement.
std::string rule(const std::string& pattern, const std::string& replacement) {
  std::string r;
  r += static_cast<char>(32 + pattern.size());
  r += pattern;
  r += static_cast<char>(32 + replacement.size());
  r += replacement;
  return r;
}

struct Translated {
  std::string text;
  bool matched;
};

Translated translate(const std::string& input) {
  char text[kPickTextMax + 1];
  std::memcpy(text, input.data(), input.size());
  int16_t n = static_cast<int16_t>(input.size());
  bool matched = false, failed = false;
  translatekeys(0, 0, text, &n, &matched, &failed);
  return {std::string(text, static_cast<size_t>(n)), matched};
}

TEST(KeyTranslation, RulesReplaceWaitOrPassTheInput) {
  const std::string rules = rule("xy", "|P") + rule("|?ac", "|?aA") + rule("|/", "|!") + rule("q", "|K");
  setkeytable(0, 0, rules.data(), static_cast<int>(rules.size()));
  struct Case {
    std::string input;
    std::string text;
    bool matched;
  } cases[] = {
      {"x", "x", false},          // a beginning of "xy" waits
      {"xy", "\4", true},
      {"c", "C", true},           // a range remembers its character
      {"\3", "\t", true},
      {"q", "?", true},           // an unknown replacement code
      {"Z", "Z", true},           // no rule: taken as it is
      {"\x1A", "\x1A", true},     // control characters pass untranslated
      {"\xB0", "\xB0", true},
  };
  for (const Case& c : cases) {
    const Translated t = translate(c.input);
    EXPECT_EQ(t.text, c.text) << c.input;
    EXPECT_EQ(t.matched, c.matched) << c.input;
  }
  freekeytables();
}

TEST(KeyTranslation, ARuleRunningPastItsEntryEndsTheEntry) {
  // The second rule's pattern would run past the entry's 60 characters.
  std::string raw = rule("a", "b") + std::string(1, static_cast<char>(32 + 70)) + "c";
  addkeyentry(0, 0, raw.data(), static_cast<int>(raw.size()));
  EXPECT_EQ(translate("a").text, "b");
  EXPECT_EQ(translate("c").text, "c");
  freekeytables();
}

class Picks : public HeadlessWindowsTest {
 protected:
  void SetUp() override {
    HeadlessWindowsTest::SetUp();
    saveddoc_ = getcurdoc();
    savedview_ = getcurview();
    iinitdoc_impl(&doc_);
    doc_.loaded = 1;
    iinitview_impl(&view_);
    setcurdoc(&doc_);
    setcurview(&view_);
    gcmdoptions.menupick = 1;
  }
  void TearDown() override {
    setcurview(savedview_);
    setcurdoc(saveddoc_);
    freeview(&view_);
    freedoc(&doc_);
    gwork->execlevels[0].pickdevice = 1;
    HeadlessWindowsTest::TearDown();
  }
  std::string read(int device, int mode, int maximum = 4095) {
    char text[kPickTextMax + 1];
    int16_t n = 0;
    readinput(device, mode, maximum, text, &n, nullptr);
    return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
  }
  void click(int x, int y) { host_->postbutton(graphics_, qb::kMsgLButtonDown, x, y); }

  zdoc_tag doc_{};
  zview_tag view_{};
  zdoc_tag* saveddoc_ = nullptr;
  zview_tag* savedview_ = nullptr;
};

TEST_F(Picks, PointCodesWriteCoordinatesWithABlankBeforeANegativeX) {
  const std::string rules = rule("|/", "|P");
  setkeytable(1, 1, rules.data(), static_cast<int>(rules.size()));
  // The window's origin lies 50 units right of the world's.
  view_.disptrans1 = {50.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  const int32_t h = host_->clientsize(graphics_).height + 1;
  click(100, h - 100);  // 29, 29 in window units: -21, 29 in the world
  EXPECT_EQ(read(1, 1), " -21.00,29.00");
  click(200, h - 100);  // 58 - 50 = 8
  EXPECT_EQ(read(1, 1), "8.00,29.00");
  EXPECT_TRUE(msgok());
  freekeytables();
}

// A point digitised as the answer of PROmpt gives its variables the point
// itself, not the point as its text rounds it.
TEST_F(Picks, ADigitisedAnswerGivesTheExactPoint) {
  // The pick writes its point and ends the line.
  const std::string rules = rule("|/", "|P\3");
  setkeytable(1, 1, rules.data(), static_cast<int>(rules.size()));
  doc_.unitscale = 1.0f;
  doc_.displayed = 1;
  // Three world units to a window unit: the point has more decimals than
  // its text shows.
  view_.disptrans1 = {0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 3.0f};
  const int16_t device = gwork->execlevels[0].inputdevice;
  gwork->execlevels[0].inputdevice = 1;
  const int32_t h = host_->clientsize(graphics_).height + 1;
  click(37, h - 41);
  char result[7] = "      ";
  iruncommand_impl(&doc_, &view_, nullptr, "DEFINE PX PY;PROMPT 'P' POINTSEL VAR PX PY", result);
  setcurdoc(&doc_);
  setcurview(&view_);
  EXPECT_EQ(std::string(result, 6), "      ");
  float x = 0, y = 0;
  getrealvarbyname(&doc_, "PX", &x);
  getrealvarbyname(&doc_, "PY", &y);
  ASSERT_EQ(gcmdoptions.haslastpick, 1);
  EXPECT_EQ(x, gcmdoptions.lastpick.x);
  EXPECT_EQ(y, gcmdoptions.lastpick.y);
  EXPECT_NEAR(x, 37 * 0.29f / 3.0f, 1e-4);
  EXPECT_NE(x, std::round(x * 100.0f) / 100.0f);
  gwork->execlevels[0].inputdevice = device;
  freekeytables();
}

TEST_F(Picks, FailedPicksAddAmbiguousOncePerUnit) {
  // Every pick lands on a menu cell and comes back as a tab.
  gcmdoptions.menucells = 200;
  const std::string rules = rule("a", "|Px|P");
  setkeytable(0, 0, rules.data(), static_cast<int>(rules.size()));
  host_->postchar(text_, 'a');
  click(5, 5);
  click(6, 6);
  const std::string text = read(0, 0);
  EXPECT_EQ(text, "AMBIGUOUS x");
  freekeytables();
}

TEST_F(Picks, APendingMenuPickReturnsAtTheNextPointerReadWithoutWaiting) {
  gcmdoptions.menucells = 200;
  gcmdoptions.screenmenus = 1;
  click(7, 9);
  char key[4];
  int16_t n = 0;
  bool ispick = false;
  zcoord_tag point{};
  readinputevent(1, kInputSelect, key, &n, &ispick, &point);
  ASSERT_TRUE(msgok());
  EXPECT_EQ(key[0], '\t');
  EXPECT_EQ(gcmdoptions.pending.key, 3);
  // Nothing more is posted: the pending pick comes back at once.
  zcoord_tag p{};
  int k = 0, button = 0, column = 0, row = 0;
  readpointerevent(kInputSelect, 2, &p, &k, &button, &column, &row);
  ASSERT_TRUE(msgok());
  EXPECT_EQ(k, 3);
  EXPECT_EQ(column, 100);
  EXPECT_FLOAT_EQ(p.x, 7 * 0.29f);
  EXPECT_EQ(gcmdoptions.pending.key, 0);
}

TEST_F(Picks, ATabFromAPointerEndsTheCommand) {
  gcmdoptions.menucells = 200;
  click(1, 1);
  EXPECT_EQ(read(1, 0), "EXIT\3");
  click(1, 1);
  EXPECT_EQ(read(1, 0, 4), "\x1D");
}

TEST_F(Picks, APickWithoutAPickDeviceFails) {
  gwork->execlevels[0].pickdevice = 0;
  click(1, 1);
  read(1, 0);
  EXPECT_TRUE(msgis("UDGDEF"));
}

TEST_F(Picks, PointPicksNeedADocumentAndATabExits) {
  gcmdoptions.menucells = 200;
  zcoord_tag p{};
  click(1, 1);
  pickpoint(nullptr, &p);
  EXPECT_TRUE(msgis("ZZEXIT"));
  clearmsg();
  doc_.loaded = 0;
  pickpoint(nullptr, &p);
  EXPECT_TRUE(msgis("UIPNOC"));
}

TEST(PickText, TextBeyondItsBufferFailsTheUnit) {
  char text[kPickTextMax + 1];
  std::memset(text, 'x', sizeof text);
  text[kPickTextMax - 5] = 4;  // coordinates that no longer fit
  int16_t n = static_cast<int16_t>(kPickTextMax - 4);
  bool failed = false;
  expandpickcodes(0, true, {1.0f, 2.0f}, text, &n, &failed, nullptr);
  EXPECT_TRUE(failed);
  EXPECT_TRUE(msgis("UITLNG"));
  EXPECT_EQ(n, 0);
  clearmsg();
}

TEST(TypedInput, LinesComeFromTheKeyboardUntilItsInputEnds) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "SET A=1\nxy", 10), 10);
  close(fds[1]);
  qb::StreamEventSource keyboard(fds[0]);
  qb::setinputsource(&keyboard);
  const uint8_t echo = gwork->echo;
  gwork->echo = 0;
  char text[kInputLineSize + 1];
  int16_t n = 0;
  prepareinput();
  readinputline(text, &n);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(std::string(text, static_cast<size_t>(n)), "SET A=1");
  // A last line without its end is cut short by the end of the input.
  readinputline(text, &n);
  EXPECT_TRUE(msgis("UIFEOF"));
  clearmsg();
  readinputline(text, &n);
  EXPECT_TRUE(msgis("UIFEOF"));
  clearmsg();
  gwork->echo = echo;
  qb::setinputsource(nullptr);
  close(fds[0]);
  // No keyboard at all: the input is at an end at once.
  readinputline(text, &n);
  EXPECT_TRUE(msgis("UIFEOF"));
  EXPECT_EQ(n, 0);
  clearmsg();
}

}  // namespace
