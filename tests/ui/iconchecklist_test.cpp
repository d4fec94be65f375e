// The icon check list of the tool bar dialogs: checks by click and space
// bar, disabled lines, and all lines on or off at once.
#include "ui/common/controls/iconchecklist.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QListWidget>

#include <algorithm>
#include <string>

#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/base/winstyles.h"
#include "platform/qt/qtdc.h"

namespace {

class Owner : public qb::desk::Window {
 public:
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 300, 300};
    create(p);
  }
  ~Owner() override { destroywindow(); }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == kMsgAllChecksSet || message == kMsgCheckChanged) got.push_back({message, static_cast<int>(lparam)});
    return qb::desk::Window::windowproc(message, wparam, lparam);
  }
  std::vector<std::pair<uint32_t, int>> got;
};

qb::winpoint centre(const qb::winrect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

struct Fixture {
  Owner owner;
  CIconCheckList list;
  Fixture() {
    EXPECT_TRUE(list.createlist({10, 10, 250, 250}, &owner, 2001, static_cast<uint32_t>(qb::kListNotify) | qb::kStyleChild | qb::kStyleVisible));
    list.SetClickable(true);
    list.AddItem("标准", 25401, qb::rgbcolor(192, 192, 192), true);
    list.AddItem("尺寸", 25403, qb::rgbcolor(192, 192, 192), false);
    list.AddItem("视图", 25405, qb::rgbcolor(192, 192, 192), true);
    list.RecalcIconRects();
  }
  void click(int line) {
    const qb::winpoint p = centre(list.IconRect(line));
    list.sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, qb::makelparam(p.x, p.y));
    list.sendmessage(qb::kMsgLButtonUp, 0, qb::makelparam(p.x, p.y));
  }
};

TEST(IconCheckList, ClicksOnTheIconCellToggleItsCheck) {
  Fixture f;
  EXPECT_EQ(f.list.CellWidth(), 20) << "clickable cells are 4 pixels larger";
  const qb::winrect r = f.list.IconRect(1);
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.right - r.left, 20);
  EXPECT_GT(f.list.IconRect(2).top, r.top);
  f.click(1);
  EXPECT_EQ(f.list.GetCheck(1), 1);
  ASSERT_EQ(f.owner.got.size(), 1u);
  EXPECT_EQ(f.owner.got[0].first, kMsgCheckChanged);
  // Beside the cell nothing changes.
  const qb::winpoint beside{r.right + 30, (r.top + r.bottom) / 2};
  f.list.sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, qb::makelparam(beside.x, beside.y));
  f.list.sendmessage(qb::kMsgLButtonUp, 0, qb::makelparam(beside.x, beside.y));
  EXPECT_EQ(f.list.GetCheck(1), 1);
  // A disabled line is unchecked and takes no click; the space bar still
  // toggles the current line.
  f.list.SetEnabled(0, false);
  EXPECT_EQ(f.list.GetCheck(0), 0);
  f.click(0);
  EXPECT_EQ(f.list.GetCheck(0), 0);
  f.list.setcursel(0);
  f.list.sendmessage(qb::kMsgKeyDown, qb::kKeySpace, 0);
  EXPECT_EQ(f.list.GetCheck(0), 0) << "key-down does nothing";
  f.list.sendmessage(qb::kMsgKeyUp, qb::kKeySpace, 0);
  EXPECT_EQ(f.list.GetCheck(0), 1);
  EXPECT_THROW(f.list.GetCheck(3), std::out_of_range);
  EXPECT_THROW(f.list.IsEnabled(-1), std::out_of_range);
  // A list that is not clickable ignores the mouse and the space bar.
  f.list.SetClickable(false);
  f.list.RecalcIconRects();
  f.click(2);
  f.list.setcursel(2);
  f.list.sendmessage(qb::kMsgKeyUp, qb::kKeySpace, 0);
  EXPECT_EQ(f.list.GetCheck(2), 1);
}

TEST(IconCheckList, AllOnOrOffLeavesDisabledLines) {
  Fixture f;
  f.list.SetEnabled(1, false);
  f.list.SetAllChecks(1);
  EXPECT_EQ(f.list.GetCheck(0), 1);
  EXPECT_EQ(f.list.GetCheck(1), 0) << "a disabled line stays off";
  f.list.SetAllChecks(0);
  EXPECT_EQ(f.list.GetCheck(0), 0);
  EXPECT_EQ(f.list.GetCheck(2), 0);
  EXPECT_EQ(f.list.IsEnabled(1), 0);
  ASSERT_EQ(f.owner.got.size(), 2u);
  EXPECT_EQ(f.owner.got[1], (std::pair<uint32_t, int>{kMsgAllChecksSet, 0}));
  EXPECT_EQ(CreateToolbarPalette().size(), 48u);
  EXPECT_EQ(CreateToolbarPalette()[47], qb::rgbcolor(153, 102, 153));
}

// A line is as high as its text wrapped beside the cell needs, at least the
// cell, and never 256 pixels or more: whole text lines below that.
TEST(IconCheckList, LinesTakeTheHeightOfTheirWrappedText) {
  Fixture f;
  std::string longer, longest;
  for (int n = 0; n < 12; ++n) longer += "word ";
  for (int n = 0; n < 400; ++n) longest += "word ";
  f.list.AddItem(longer, 25406, qb::rgbcolor(192, 192, 192), false);
  f.list.AddItem(longest, 25407, qb::rgbcolor(192, 192, 192), false);
  const QFontMetrics fm(f.list.widget()->font());
  EXPECT_EQ(f.list.measureitem(0), std::max(f.list.CellHeight(), fm.height()));
  EXPECT_GE(f.list.measureitem(3), 2 * fm.height()) << "wrapped onto more lines";
  const int cut = f.list.measureitem(4);
  EXPECT_LT(cut, 256);
  EXPECT_EQ(cut % fm.height(), 0) << "whole lines";
  auto* l = qobject_cast<QListWidget*>(f.list.widget());
  EXPECT_EQ(l->visualItemRect(l->item(3)).height(), f.list.measureitem(3)) << "the list shows the lines so";
}

// The cell shows the line's picture centred over its colour; a checked
// line's picture sits a pixel lower and to the right.
TEST(IconCheckList, TheCellShowsItsLinesPicture) {
  Fixture f;
  QImage picture(16, 15, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  picture.setPixel(0, 0, qRgb(0, 0, 255));
  f.list.SetLineImage(0, picture);
  f.list.SetLineImage(1, picture);
  for (int line : {0, 1}) {
    qb::desk::QtDC dc(100, 40);
    qb::desk::listdrawitem item;
    item.index = line;
    item.data = static_cast<uintptr_t>(line);
    item.dc = &dc;
    item.rect = {0, 0, 100, 24};
    f.list.drawitem(item);
    // The cell (4 + 1 pixels in, 20 x 19) centres a 16 x 15 picture 2 pixels in.
    const int shift = f.list.GetCheck(line) != 0 ? 1 : 0;
    const QImage shown = dc.image();
    EXPECT_EQ(shown.pixel(6 + shift, 2 + shift) & 0xFFFFFF, qRgb(0, 0, 255) & 0xFFFFFF) << line;
    EXPECT_EQ(shown.pixel(7 + shift, 3 + shift) & 0xFFFFFF, qRgb(192, 192, 192) & 0xFFFFFF) << line;
  }
  // With the focus the text part is framed: its top left corner is marked.
  auto corner = [&](bool focused) {
    qb::desk::QtDC dc(100, 40);
    f.list.paintrow(&dc, 0, qb::winrect{0, 0, 100, 24}, false, focused);
    return dc.image().pixel(f.list.CellWidth() + 8, 0) & 0xFFFFFF;
  };
  EXPECT_NE(corner(true), corner(false));
}

// Page Down puts the current line at the top and moves the selection to the
// last line that still fits on the page.
TEST(IconCheckList, PageDownStartsThePageAtTheCurrentLine) {
  Fixture f;
  for (int n = 0; n < 30; ++n) f.list.AddItem("bar " + std::to_string(n), 25401, qb::rgbcolor(192, 192, 192), false);
  auto* l = qobject_cast<QListWidget*>(f.list.widget());
  ASSERT_NE(l, nullptr);
  const int rowheight = l->visualItemRect(l->item(0)).height();
  ASSERT_GT(rowheight, 0);
  const int fits = l->viewport()->height() / rowheight;
  ASSERT_GT(fits, 1);
  f.list.setcursel(2);
  f.list.sendmessage(qb::kMsgKeyDown, qb::kKeyNext, 0);
  EXPECT_EQ(l->indexAt(QPoint(1, 1)).row(), 2);
  EXPECT_EQ(f.list.getcursel(), 2 + fits - 1);
  // On the last line nothing moves.
  f.list.setcursel(f.list.getcount() - 1);
  f.list.sendmessage(qb::kMsgKeyDown, qb::kKeyNext, 0);
  EXPECT_EQ(f.list.getcursel(), f.list.getcount() - 1);
}

}  // namespace
