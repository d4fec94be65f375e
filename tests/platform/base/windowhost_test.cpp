// The window host interface as the headless host serves it, and the byte
// stream input source.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/platform/base/headlesshost.h"
#include "platform/base/streaminput.h"
#include "platform/base/winmsg.h"

namespace {

using namespace qb;

// A global, because the window procedure is a plain function with no object to record into. SetUp
// empties it for each test.
std::vector<uint32_t> seen;
intptr_t recordingproc(windowid window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  seen.push_back(message);
  // Validating clears the damage; without it the repaint would stay due and be handed out again.
  if (message == kMsgPaint) windowhost()->validate(window);
  (void)wparam;
  (void)lparam;
  return 0;
}

class HeadlessHostTest : public ::testing::Test {
 protected:
  // The host is installed globally because recordingproc reaches it through windowhost(), and the
  // class is registered here because createwindow refuses an unknown class name.
  void SetUp() override {
    seen.clear();
    setwindowhost(&host_);
    windowclassinfo c;
    c.name = "Test";
    c.proc = recordingproc;
    ASSERT_TRUE(host_.registerclass(c));
  }
  // host_ dies with the fixture, so the global pointer must not outlive it.
  void TearDown() override { setwindowhost(nullptr); }
  HeadlessHost host_;
};

TEST(WindowMessages, ParametersPackSignedCoordinates) {
  // Each coordinate gets 16 bits: -5 is stored as 0xFFFB, and reading it without its sign would
  // give 65531.
  const intptr_t lp = makelparam(-5, 300);
  EXPECT_EQ(xparam(lp), -5);
  EXPECT_EQ(yparam(lp), 300);
  EXPECT_EQ(loword(makewparam(1207, 0)), 1207);
  EXPECT_EQ(hiword(makewparam(0, 7)), 7);
  // The low bits of a system command can carry extra data, here 3, and are dropped before
  // comparing.
  EXPECT_EQ(syscommandof(kSysClose | 3), kSysClose);
}

TEST(WindowMessages, KeysGiveTheirCharactersWithAndWithoutShift) {
  struct Case {
    uint32_t key;
    bool shift;
    int character;
  } cases[] = {{kKeyA, false, 'a'}, {kKeyA, true, 'A'},       {kKey0 + 1, true, '!'},
               {kKey0 + 6, true, '^'}, {kKeyOemSlash, true, '?'}, {kKeyOemQuote, false, '\''},
               {kKeyOemGrave, false, '`'}, {kKeyF1, false, 0},    {kKeyEnd, false, 0}};
  // Keys that type nothing, such as F1 and End, give 0.
  for (const Case& c : cases) EXPECT_EQ(keycharacter(c.key, c.shift), c.character) << c.key;
}

TEST_F(HeadlessHostTest, WindowsAreCreatedSizedAndDestroyedThroughTheirProcedure) {
  EXPECT_EQ(host_.createwindow("Nope", "x", 0, 0, 10, 10), kNoWindow);
  const windowid w = host_.createwindow("Test", "T", 10, 20, 200, 100);
  ASSERT_NE(w, kNoWindow);
  EXPECT_EQ(seen, (std::vector<uint32_t>{kMsgCreate, kMsgSize}));
  // The client area lies inside the borders and below the caption and the menu bar.
  EXPECT_EQ(host_.clientsize(w).width, 198);
  EXPECT_EQ(host_.clientsize(w).height, 78);
  host_.setmenubar(w, menubar{});
  EXPECT_EQ(host_.clientsize(w).height, 58);
  // The terms are the window's top, the caption, the border and the menu bar.
  EXPECT_EQ(host_.clienttoscreen(w, {0, 0}).y, 20 + 20 + 1 + 20);
  // Drops what was recorded so far, so that the next check sees the destroy message alone.
  seen.clear();
  host_.destroywindow(w);
  EXPECT_EQ(seen, std::vector<uint32_t>{kMsgDestroy});
  EXPECT_FALSE(host_.iswindow(w));
}

TEST_F(HeadlessHostTest, ARepaintComesOnceNothingElseWaitsWithTheMergedDamage) {
  const windowid w = host_.createwindow("Test", "T", 0, 0, 200, 100);
  // Their union takes the smallest left and top and the largest right and bottom: 1, 2, 30, 12.
  const winrect a{1, 2, 10, 12}, b{20, 5, 30, 8};
  host_.invalidate(w, &a, true);
  host_.invalidate(w, &b, true);
  host_.postchar(w, 'x');
  InputEventSource& events = host_.events();
  winmsg m;
  ASSERT_TRUE(events.waitmessage(&m));
  // The character was posted after both invalidations and still comes first.
  EXPECT_EQ(m.message, kMsgChar);
  ASSERT_TRUE(events.waitmessage(&m));
  EXPECT_EQ(m.message, kMsgPaint);
  winrect r;
  ASSERT_TRUE(host_.updaterect(w, &r));
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 12);
  // Runs recordingproc, which validates the window; otherwise the wait below would get another
  // repaint instead of the end.
  host_.dispatchmessage(m);
  // The script is used up: the end of input, not a wait.
  EXPECT_FALSE(events.waitmessage(&m));
  EXPECT_FALSE(events.peekmessage(&m, false));
}

TEST_F(HeadlessHostTest, KeysCarryTheirModifiersAsTheyAreTaken) {
  const windowid w = host_.createwindow("Test", "T", 0, 0, 200, 100);
  host_.postkey(w, kKeyA, false, true);
  InputEventSource& events = host_.events();
  std::vector<std::pair<uint32_t, bool>> order;
  winmsg m;
  while (events.waitmessage(&m)) {
    if (m.message == kMsgChar) {
      // 0x41 with its upper bits masked off by 0x1F leaves 1.
      EXPECT_EQ(m.wparam, 1u);  // Ctrl with A types 1
    }
    // The key state is read right after a message is taken. It must match that point in the
    // script: Ctrl is down at the character and up again after the last message.
    order.push_back({m.message, host_.keydown(kKeyControl)});
  }
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order[2].first, static_cast<uint32_t>(kMsgChar));
  EXPECT_TRUE(order[2].second);
  EXPECT_FALSE(order.back().second);
}

TEST_F(HeadlessHostTest, MessageBoxesGoToTheHostAndWithoutOneToStandardError) {
  showmessagebox("hello", "Caption", messageicon::information);
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0].caption, "Caption");
  // With no host set, the box falls back to one line of caption, colon and text.
  setwindowhost(nullptr);
  ::testing::internal::CaptureStderr();
  showmessagebox("hello", "Caption", messageicon::information);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Caption: hello\n");
}

TEST(StreamInput, EveryByteIsOneCharacterAndTheEndOfTheStreamEndsTheInput) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  StreamEventSource source(fds[0]);
  winmsg m;
  // Nothing written yet: a look does not wait.
  EXPECT_FALSE(source.peekmessage(&m, false));
  ASSERT_EQ(write(fds[1], "a\n\xB0", 3), 3);
  // Looking with false leaves the message in place, so the loop below still gets 'a' first.
  ASSERT_TRUE(source.peekmessage(&m, false));
  EXPECT_EQ(m.wparam, static_cast<uintptr_t>('a'));
  std::vector<uintptr_t> got;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(source.waitmessage(&m));
    EXPECT_EQ(m.message, kMsgChar);
    EXPECT_EQ(m.window, kNoWindow);
    got.push_back(m.wparam);
  }
  // 0xB0 must arrive as 176; a byte widened with its sign would become a huge number.
  EXPECT_EQ(got, (std::vector<uintptr_t>{'a', '\n', 0xB0}));
  // Closing the write end is what ends the stream for the reader.
  close(fds[1]);
  EXPECT_FALSE(source.waitmessage(&m));
  // Asked again, the source must report the end again and not block.
  EXPECT_FALSE(source.waitmessage(&m));
  EXPECT_TRUE(source.ended());
  close(fds[0]);
}

}  // namespace

namespace {

// Filled by recordbox, which as a plain function needs a global to write to.
std::vector<std::string> hooked;
void recordbox(const std::string& text, const std::string& caption, qb::messageicon) {
  hooked.push_back(caption + "|" + text);
}

TEST_F(HeadlessHostTest, TheMessageBoxHookTakesBoxesBeforeTheHost) {
  hooked.clear();
  qb::setmessageboxhook(recordbox);
  qb::showmessagebox("text", "caption", qb::messageicon::information);
  // The hook is global and TearDown resets the host alone, so it has to be taken out here.
  qb::setmessageboxhook(nullptr);
  qb::showmessagebox("later", "host", qb::messageicon::information);
  ASSERT_EQ(hooked.size(), 1u);
  EXPECT_EQ(hooked[0], "caption|text");
  // One box, not two: the one the hook took was not passed on to the host.
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0].text, "later");
}

}  // namespace
