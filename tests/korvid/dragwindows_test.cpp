// Rubber-band feedback in the command layer's own graphics window while the
// input loop waits for a point.
#include "headlesswindows.h"
#include "korvid/dragstate.h"
#include "korvid/rubberband.h"

namespace {

int changedpixels(const qb::RasterDC& a, const qb::RasterDC& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.getpixel(x, y) != b.getpixel(x, y);
  return n;
}

class DragWindowsTest : public HeadlessWindowsTest {
 protected:
  void TearDown() override {
    endrubberitems();
    initcmddrag();
    HeadlessWindowsTest::TearDown();
  }
};

TEST_F(DragWindowsTest, FeedbackFollowsThePointerUntilThePointIsTaken) {
  const qb::RasterDC before = *host_->recorder(graphics_);
  beginrubberband(20, 20, 0, 0);
  int full = 0;
  addrubbersegment(10, 10, 60, 10, &full);
  addrubbersegment(60, 10, 60, 50, &full);
  host_->postmousemove(graphics_, 40, 40);
  host_->postmousemove(graphics_, 70, 30);
  host_->postbutton(graphics_, qb::kMsgLButtonDown, 70, 30);
  const zinputrequest r = wait(kInputSelect);
  EXPECT_EQ(r.mode, kInputPoint) << "a rubber band makes it a wait for a point";
  EXPECT_EQ(r.character, 3);
  // The segments followed the pointer to its last place ...
  EXPECT_EQ(grubber.anchorx, 70);
  EXPECT_EQ(grubber.segments[0][0], 60);
  EXPECT_EQ(gcmddrag.window, 1);
  // ... and the picture is what it was before.
  EXPECT_EQ(changedpixels(before, *host_->recorder(graphics_)), 0);
  EXPECT_EQ(gcmddrag.lastx, kNoDragPosition);
  // The pointer was asked back to the rubber band's anchor first.
  const qb::winpoint anchor = host_->clienttoscreen(graphics_, {20, 20});
  EXPECT_EQ(host_->lastwarp().x, anchor.x);
  EXPECT_EQ(host_->lastwarp().y, anchor.y);
  EXPECT_TRUE(msgok());
}

TEST_F(DragWindowsTest, ElementFeedbackThatIsNotBuiltDoesNotFailTheWait) {
  beginrubberband(0, 0, 0, kFormValue);
  host_->postmousemove(graphics_, 40, 40);
  host_->postchar(graphics_, 'a');
  const zinputrequest r = wait(kInputPoint);
  EXPECT_EQ(r.character, 'a');
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
}

}  // namespace
