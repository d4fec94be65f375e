// The tools' control strip: its hint by the pointer's horizontal position,
// its width, the group dialogs placed at a page's item, and the splitter
// bar held within its limits with a frame that leaves no trace.
#include "ui/common/controls/controlstrip.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/qtdc.h"

namespace {

class Host : public qb::desk::Window {
 public:
  Host() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 400, 30};
    create(p);
  }
  ~Host() override { destroywindow(); }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == kMsgSplitterMoved) {
      moved.push_back(static_cast<int>(wparam));
      EXPECT_EQ(lparam, 0);
    }
    return qb::desk::Window::windowproc(message, wparam, lparam);
  }
  std::vector<int> moved;
};

template <class B>
bool place(B& b, qb::desk::Window& parent, uint32_t id, const qb::winrect& r, const char* cls = "BUTTON") {
  QWidget* w = qb::desk::makecontrol(cls, qb::kStyleChild | qb::kStyleVisible, "x", parent.widget());
  if (w == nullptr || !b.attach(w, &parent, id)) return false;
  w->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  w->show();
  return true;
}

// Two buttons side by side, a third below the first, a label after a gap.
class Strip : public CControlsWindow {
 public:
  explicit Strip(bool setwidth) : setwidth_(setwidth) {}
  int BuildControls(qb::desk::Window* host) override {
    (void)host;
    if (!place(a, *this, 22530, {10, 2, 40, 12}) || !place(b, *this, 22531, {60, 2, 90, 22}) ||
        !place(below, *this, 22532, {10, 14, 40, 24}) || !place(label, *this, 22118, {120, 2, 170, 22}, "STATIC"))
      return 0;
    for (uint32_t id : {22530u, 22531u, 22532u, 22118u}) AddHintId(id);
    if (setwidth_) SetStripWidth(170 + 4);
    return 1;
  }
  CCtlButton a, b;
  CCtlBitmapNoKillFocus below;
  CCtlStatic label;

 private:
  bool setwidth_;
};

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

TEST(ControlStrip, HintFollowsTheHorizontalPositionOnly) {
  Host host;
  Strip strip(true);
  ASSERT_TRUE(strip.CreateAndFit(&host));
  EXPECT_EQ(strip.dlgctrlid(), kControlStripId);
  EXPECT_EQ(strip.clientrect().width(), 174) << "trimmed to the width the build set";
  EXPECT_EQ(strip.clientrect().height(), host.clientrect().height());
  struct Case {
    int x, y;
    std::string hint;
  } cases[] = {
      {20, 5, res(22530)},
      {20, 20, res(22530)},  // over the lower button: the first one in that range answers
      {75, 10, res(22531)},
      {100, 10, ""},  // the gap clears the hint
      {150, 10, res(22118)},
      {300, 10, ""},
  };
  for (const Case& c : cases) {
    strip.sendmessage(qb::kMsgMouseMove, 0, qb::makelparam(c.x, c.y));
    EXPECT_EQ(strip.LastHint(), c.hint) << c.x << "," << c.y;
  }
  // A move over a control arrives in the control's own coordinates and is
  // answered in the strip's.
  strip.b.sendmessage(qb::kMsgMouseMove, 0, qb::makelparam(5, 5));
  EXPECT_EQ(strip.LastHint(), res(22531));
  strip.label.sendmessage(qb::kMsgMouseMove, 0, qb::makelparam(100, 5));
  EXPECT_EQ(strip.LastHint(), "") << "x 220 of the strip lies beside every control";
  // A hidden control does not answer; the one below the first then does.
  strip.a.showwindow(qb::kShowHide);
  strip.sendmessage(qb::kMsgMouseMove, 0, qb::makelparam(20, 5));
  EXPECT_EQ(strip.LastHint(), res(22532));
  strip.destroywindow();
}

TEST(ControlStrip, WidthAndHostEdgeCases) {
  Host host;
  Strip unset(false);
  ASSERT_TRUE(unset.CreateAndFit(&host));
  EXPECT_EQ(unset.StripWidth(), host.clientrect().right) << "a strip that never sets its width is as wide as the host";
  EXPECT_EQ(unset.clientrect().width(), host.clientrect().width());
  unset.destroywindow();

  // No host: nothing is made and the calls answer as if done.
  Strip none(true);
  EXPECT_EQ(none.CreateInHost(nullptr), 1);
  EXPECT_TRUE(none.CreateAndFit(nullptr));
  EXPECT_TRUE(none.UpdateInHost(nullptr, 0));
  EXPECT_FALSE(none.exists());

  // The base builds nothing: the strip spans the host, and an update the
  // subclass does not answer fails.
  CControlsWindow plain;
  EXPECT_EQ(plain.CreateInHost(&host), 0);
  EXPECT_TRUE(plain.exists());
  EXPECT_EQ(plain.StripWidth(), host.clientrect().right);
  EXPECT_FALSE(plain.UpdateInHost(&host, 0));
  for (int i = 0; i < CControlsWindow::kMaxHints; ++i) EXPECT_TRUE(plain.AddHintId(1000 + static_cast<uint32_t>(i)));
  EXPECT_FALSE(plain.AddHintId(2000)) << "room for twenty hint ids";
  plain.ShowHintAt(5, 5);
  EXPECT_EQ(plain.LastHint(), "") << "registered ids without controls are skipped";
  EXPECT_EQ(plain.FocusValueEdit(), nullptr);
  plain.destroywindow();
}

TEST(CtrlGroupDlg, PlacedAtTheParentsItem) {
  qb::desk::Dialog page(473);
  ASSERT_TRUE(page.createmodeless(nullptr));
  CCtrlGroupDlg group(648, &page);
  ASSERT_TRUE(group.CreateGroup());
  const qb::winrect size = group.windowrect();
  ASSERT_TRUE(group.PlaceAtItem(2476, 3, 4));
  qb::desk::Window* item = page.getdlgitem(2476);
  ASSERT_NE(item, nullptr);
  const qb::winpoint at = page.screentoclient({item->windowrect().left, item->windowrect().top});
  const qb::winpoint got = page.screentoclient({group.windowrect().left, group.windowrect().top});
  EXPECT_EQ(got.x, at.x + 3);
  EXPECT_EQ(got.y, at.y + 4);
  EXPECT_EQ(group.windowrect().width(), size.width());
  EXPECT_EQ(group.windowrect().height(), size.height());
  EXPECT_FALSE(group.PlaceAtItem(9999, 0, 0));
  group.destroywindow();
  page.destroywindow();
}

TEST(VerSplitter, DragStopsAtItsLimitsAndReportsTheCentre) {
  Host host;
  host.movewindow(0, 0, 400, 200);
  CVerSplitter bar;
  ASSERT_TRUE(place(bar, host, 3000, {200, 10, 206, 190}));
  bar.SetLimits(50, 30);
  const QImage before = host.picture().copy();
  struct Case {
    int to;  // x in the bar's client area, from its left edge
    int centre;
  } cases[] = {{-500, 50}, {-100, 103}, {0, 203}, {500, 370}};
  for (const Case& c : cases) {
    bar.sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, qb::makelparam(3, 50));
    EXPECT_TRUE(bar.IsDragging());
    bar.sendmessage(qb::kMsgMouseMove, qb::kButtonLeft, qb::makelparam(c.to / 2, 60));
    bar.sendmessage(qb::kMsgMouseMove, qb::kButtonLeft, qb::makelparam(c.to + 3, 60));
    const qb::winrect t = bar.TrackRect();
    EXPECT_EQ(t.width(), 6);
    EXPECT_EQ(t.top, 10) << "the bar moves sideways only";
    bar.sendmessage(qb::kMsgLButtonUp, 0, qb::makelparam(c.to + 3, 60));
    EXPECT_FALSE(bar.IsDragging());
    ASSERT_FALSE(host.moved.empty());
    EXPECT_EQ(host.moved.back(), c.centre) << c.to;
  }
  EXPECT_EQ(host.moved.size(), 4u);
  EXPECT_TRUE(host.picture() == before) << "the tracking frame is gone after the drag";
}

TEST(VerSplitter, DragFrameDrawnTwiceLeavesNoTrace) {
  Host host;
  host.movewindow(0, 0, 100, 100);
  {
    qb::desk::ClientDC dc(host);
    dc->fillrect({0, 0, 100, 100}, qb::rgbcolor(10, 120, 200));
  }
  const QImage before = host.picture().copy();
  {
    qb::desk::ClientDC dc(host);
    DrawDragFrame(dc.dc(), {10, 10, 60, 40});
  }
  const QImage framed = host.picture().copy();
  EXPECT_FALSE(framed == before);
  // Dithered: neighbouring pixels of the top edge differ.
  EXPECT_NE(framed.pixel(20, 10), framed.pixel(21, 10));
  EXPECT_EQ(framed.pixel(30, 25), before.pixel(30, 25)) << "only the frame changes";
  {
    qb::desk::ClientDC dc(host);
    DrawDragFrame(dc.dc(), {10, 10, 60, 40});
  }
  EXPECT_TRUE(host.picture() == before);
}

}  // namespace
