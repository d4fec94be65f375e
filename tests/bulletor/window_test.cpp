/*
 * Tests the message window in three layers: the slide-in geometry and its ticks, the image button,
 * and the window that loads pages. The geometry functions are pure and are checked with plain
 * numbers, while the animator moves a real widget, by hand-driven ticks or by its timer. The
 * window tests load from a local PushServer and pump the event loop through waitFor, because pages
 * arrive asynchronously.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMouseEvent>
#include <memory>

#include "bulletor/httpserver.h"
#include "bulletor/pushmsgdlg.h"
#include "bulletor/testutil.h"

// The bottom is the available area's lower edge less 3: 0 + 1040 - 3 = 1037, and with a panel at
// the top 40 + 1040 - 3 = 1077. The right edge follows the same rule, so on the second screen x is
// 1920 + 1280 - 3 - 339 = 2858.
TEST(SlideIn, EndsThreePixelsAboveThePanelsOrTheBottomEdge) {
  struct Case {
    QRect screen, available;
    int height, bottom;
  } cases[] = {
      {QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), 200, 1037},
      {QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080), 200, 1077},
      {QRect(0, 0, 1920, 1080), QRect(0, 40, 1920, 1040), 150, 1077},   // panel at the top
      {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 990), 210, 987},
  };
  for (const Case& c : cases) {
    const QSize size(339, c.height);
    const QPoint target = NotifyWindowAnimator::targetFor(c.screen, c.available, size);
    EXPECT_EQ(target.y() + c.height, c.bottom);
    EXPECT_EQ(target.x() + size.width(), c.available.x() + c.available.width() - 3);
    const QPoint start = NotifyWindowAnimator::startFor(c.screen, c.available, size);
    EXPECT_EQ(start.x(), target.x());
    // The start uses the whole screen's lower edge, not the available one, so the window begins
    // fully out of sight below any panel.
    EXPECT_EQ(start.y(), c.screen.y() + c.screen.height());
  }
}

TEST(SlideIn, TwentyFiveTicksAndOneEndExactlyAtTheTarget) {
  QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  window.resize(339, 211);
  window.show();
  struct Listener : NotifyWindowAnimator::Listener {
    int started = 0, finished = 0;
    void onAnimationStart() override { ++started; }
    void onAnimationFinish() override { ++finished; }
  } listener;
  NotifyWindowAnimator animator(&window, &listener);
  // 1080 - 40 - 3 - 211 = 826 from 1080: 254 pixels, not a multiple of 25.
  animator.start(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), false);
  EXPECT_FALSE(window.isVisible());   // hidden first
  EXPECT_EQ(listener.started, 1);
  EXPECT_EQ(window.pos(), QPoint(1920 - 3 - 339, 1080));
  // Each tick moves 254 / 25 = 10 whole pixels, so 25 of them reach 1080 - 250 = 830. The 26th
  // sets the exact target, 826, and ends the run.
  for (int i = 0; i < 25; ++i) animator.tick();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(animator.running());
  EXPECT_EQ(window.pos(), QPoint(1578, 1080 - 25 * 10));   // truncated steps fall short
  animator.tick();
  EXPECT_FALSE(animator.running());
  EXPECT_EQ(listener.finished, 1);
  EXPECT_EQ(window.pos(), QPoint(1578, 826));
  EXPECT_EQ(window.pos().y() + window.height(), 1037);
}

TEST(SlideIn, RunsOnItsOwnTimer) {
  QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  window.resize(100, 100);
  NotifyWindowAnimator animator(&window);
  animator.start(QRect(0, 0, 800, 600), QRect(0, 0, 800, 600));
  ASSERT_TRUE(waitFor([&] { return !animator.running(); }, 3000));
  // 800 - 3 - 100 = 697 and 600 - 3 - 100 = 497.
  EXPECT_EQ(window.pos(), QPoint(697, 497));
}

TEST(CloseButton, DrawsOnlyWithAllThreeImages) {
  CHoverImgButton button;
  button.loadImages(PushMsgDlg::kNormalImage, PushMsgDlg::kHoverImage, PushMsgDlg::kPressedImage);
  ASSERT_TRUE(button.complete());
  EXPECT_EQ(button.size(), QSize(20, 19));
  ASSERT_NE(button.current(), nullptr);
  const QImage normal = button.current()->toImage();
  button.setDown(true);
  ASSERT_NE(button.current(), nullptr);
  EXPECT_NE(button.current()->toImage(), normal);
  button.setDown(false);

  CHoverImgButton missing;
  // One id without an image makes the whole set incomplete, so current() is null even though the
  // normal image exists.
  missing.loadImages(PushMsgDlg::kNormalImage, 999999, PushMsgDlg::kPressedImage);
  EXPECT_FALSE(missing.complete());
  EXPECT_EQ(missing.current(), nullptr);
  missing.resize(20, 19);
  QImage canvas(20, 19, QImage::Format_ARGB32);
  canvas.fill(Qt::transparent);
  // Empty render flags leave out the window background and the children, so a changed pixel could
  // only come from the button's own painting.
  missing.render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
  EXPECT_EQ(canvas.pixel(10, 9), QColor(Qt::transparent).rgba());
}

TEST(MessageWindow, StaysPutForNoAddressOrAnotherServer) {
  PushServer server;
  PushMsgDlg window(server.base(), false);
  EXPECT_FALSE(window.testAttribute(Qt::WA_ShowWithoutActivating) == false);
  // QRect::topRight() is the last pixel inside, at left + width - 1, so this leaves one free
  // column at the right and one free row at the top.
  EXPECT_EQ(window.closeButton()->geometry().topRight(), QPoint(window.width() - 2, 1));
  window.postAddress("");
  window.postAddress("http://127.0.0.2:1/quorbyx/v1/push_message?rand=1");
  window.navigate(server.base() + ".evil/x");
  // The condition never holds, so this simply runs the event loop for 200 ms and gives a wrongly
  // queued load time to show up.
  waitFor([] { return false; }, 200);
  EXPECT_EQ(server.requests().size(), 0u);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.pagesShown(), 0);
}

TEST(MessageWindow, LinksOpenOutsideOnlyForWebAddresses) {
  PushServer server;
  PushMsgDlg window(server.base(), false);
  std::vector<QUrl> opened;
  // The opener is static, shared by every window, and captures a local by reference, so it is
  // reset at the end of the test.
  PushMsgDlg::setLinkOpener([&](const QUrl& u) { opened.push_back(u); });
  window.navigate(server.base() + "/quorbyx/v1/push_message?rand=5");
  ASSERT_TRUE(waitFor([&] { return window.pagesShown() == 1; }));
  // The relative link is resolved against the address of the page shown, which is why a page is
  // loaded first.
  window.openLink(QUrl("/more"));
  window.openLink(QUrl("file:///etc/passwd"));
  window.openLink(QUrl("javascript:alert(1)"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toString().toStdString(), server.base() + "/more");
  // Closing takes it off the screen.
  ASSERT_TRUE(waitFor([&] { return window.isVisible(); }));
  window.closeButton()->click();
  EXPECT_FALSE(window.isVisible());
  PushMsgDlg::setLinkOpener(nullptr);
}

TEST(MessageWindow, GoesAtOnceWhileItsPageHangs) {
  PushServer server;
  PushServer::Answer hang;
  hang.hang = true;
  server.set(hang);
  auto window = std::make_unique<PushMsgDlg>(server.base(), false);
  window->navigate(server.base() + "/quorbyx/v1/push_message?rand=7");
  // Waiting for the request makes sure the window is destroyed with a transfer really under way.
  ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }));
  QElapsedTimer clock;
  clock.start();
  window.reset();
  EXPECT_LT(clock.elapsed(), 1000);
  server.release();
}
