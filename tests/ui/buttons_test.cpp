// The split, toggle and PNG buttons: the drop part's own click, a pushed
// look that survives the focus, icons from PNG resources with a tool tip
// and a frame only under the pointer.
#include "ui/common/controls/buttons.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include "platform/base/winstyles.h"

namespace {

class Owner : public qb::desk::Window {
 public:
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 300, 200};
    create(p);
  }
  ~Owner() override { destroywindow(); }
};

template <class B>
bool make(B& b, Owner& owner, uint32_t id, const qb::winrect& r) {
  QWidget* w = qb::desk::makecontrol("BUTTON", qb::kStyleChild | qb::kStyleVisible, "按钮", owner.widget());
  if (w == nullptr || !b.attach(w, &owner, id)) return false;
  w->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  qb::desk::connectnotifications(&b, "BUTTON", qb::kStyleChild);
  return true;
}

class Split : public CSplitButton {
 public:
  void OnDropDown(qb::winpoint screen) override {
    ++drops;
    at = screen;
  }
  int drops = 0;
  qb::winpoint at{};
};

TEST(Buttons, TheSplitButtonsDropPartIsATargetOfItsOwn) {
  Owner owner;
  Split split;
  ASSERT_TRUE(make(split, owner, 1, {10, 10, 110, 40}));
  split.sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, qb::makelparam(95, 15));
  EXPECT_EQ(split.drops, 0) << "without a drop mark it is a plain button";
  const QImage plain = split.widget()->grab().toImage();
  split.ShowDropIcon(true);
  EXPECT_NE(plain, split.widget()->grab().toImage()) << "the drop mark is drawn";
  ASSERT_TRUE(split.HasDropIcon());
  const qb::winrect d = split.DropRect();
  EXPECT_EQ(d.right, 100);
  split.sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, qb::makelparam(d.left + 1, 15));
  EXPECT_EQ(split.drops, 1);
  EXPECT_EQ(split.at.y, split.clienttoscreen({0, d.bottom}).y);
  split.sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, qb::makelparam(5, 15));
  EXPECT_EQ(split.drops, 1) << "the main part does not drop";
  split.ShowDropIcon(false);
  EXPECT_FALSE(split.HasDropIcon());
  split.SetIcon(12801);
  EXPECT_EQ(split.IconWidth(), 16);
  // Flat: the border shows only under the pointer.
  const QColor face = split.widget()->palette().color(QPalette::Button);
  EXPECT_EQ(split.widget()->grab().toImage().pixelColor(0, 0), face);
  split.sendmessage(qb::kMsgMouseMove, qb::kButtonLeft, qb::makelparam(5, 5));
  EXPECT_FALSE(split.IsHovered()) << "a drag from elsewhere";
  split.sendmessage(qb::kMsgMouseMove, 0, qb::makelparam(5, 5));
  EXPECT_TRUE(split.IsHovered());
  EXPECT_NE(split.widget()->grab().toImage().pixelColor(0, 0), face);
  // With the drop mark the two parts get frames of their own, a pixel
  // apart: the main part ends before right - mark - 5, the drop part
  // starts at right - mark - 4.
  split.ShowDropIcon(true);
  const int right = split.clientrect().right, mark = split.DropRect().right - split.DropRect().left - 4;
  const QImage framed = split.widget()->grab().toImage();
  EXPECT_NE(framed.pixelColor(right - mark - 6, 15), face) << "the main part's right edge";
  EXPECT_EQ(framed.pixelColor(right - mark - 5, 15), face) << "the gap";
  EXPECT_NE(framed.pixelColor(right - mark - 4, 15), face) << "the drop part's left edge";
  split.sendmessage(qb::kMsgMouseLeave, 0, 0);
  EXPECT_FALSE(split.IsHovered());
}

TEST(Buttons, TogglesKeepTheirLookAndPngButtonsTheirPicture) {
  Owner owner;
  CToggleButton toggle;
  ASSERT_TRUE(make(toggle, owner, 2, {10, 50, 40, 80}));
  toggle.SetPushed(true);
  toggle.sendmessage(qb::kMsgKillFocus, 0, 0);
  EXPECT_TRUE(toggle.IsPushed());
  EXPECT_TRUE(qobject_cast<QAbstractButton*>(toggle.widget())->isDown());

  CPngButton png;
  ASSERT_TRUE(make(png, owner, 7832, {50, 50, 60, 60}));
  EXPECT_FALSE(png.LoadPng(99999));
  png.SizeToIcon();
  EXPECT_EQ(png.widget()->width(), 10) << "no picture, no resizing";
  ASSERT_TRUE(png.LoadPng(12801));
  png.SizeToIcon();
  EXPECT_EQ(png.widget()->width(), 22);
  EXPECT_EQ(png.widget()->height(), 22);
  // With its picture the button shows no text: its face is the same
  // whatever its name.
  png.widget()->resize(60, 30);
  png.settext("Dele");
  const QImage named = png.widget()->grab().toImage();
  png.settext("");
  EXPECT_EQ(named, png.widget()->grab().toImage());
  png.SizeToIcon();
  png.SetToolTipText("删除视图样式");
  EXPECT_EQ(png.widget()->toolTip().toStdString(), "删除视图样式");
  EXPECT_FALSE(png.IsHovered());
  png.sendmessage(qb::kMsgMouseMove, 0, qb::makelparam(3, 3));
  EXPECT_TRUE(png.IsHovered());
  png.sendmessage(qb::kMsgMouseLeave, 0, 0);
  EXPECT_FALSE(png.IsHovered());
}

}  // namespace
