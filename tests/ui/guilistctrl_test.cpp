// The report list: clicks across rows, Shift and Ctrl, and whole-row bands.
#include "ui/controls/guilistctrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

#include "platform/base/winstyles.h"
#include "platform/qt/ownerlists.h"
#include "platform/qt/qtdc.h"

namespace {

// Drives a report list with mouse events sent straight to its viewport, and draws one of its rows
// into a memory surface to look at the pixels. The fixture builds a shown window with two columns
// and six rows, and its destructor destroys that window. Selection is read back as one digit per
// row, row 0 first. Each test makes its own fixture, so no selection carries over.
struct Report {
  qb::desk::Window parent;
  CGuiListCtrl list;
  Report() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlappedWindow;
    p.rect = {0, 0, 400, 300};
    EXPECT_TRUE(parent.create(p));
    EXPECT_TRUE(list.createlist({0, 0, 400, 300}, &parent, 3527));
    list.insertcolumn(0, "属性", 50);
    // The columns end at 50 + 150 = 200, half the width of the list, which leaves room to click
    // and draw to their right.
    list.insertcolumn(1, "说明", 150);
    for (int r = 0; r < 6; ++r) {
      list.insertitem(r, std::to_string(r));
      list.setitemtext(r, 1, "row " + std::to_string(r));
    }
    parent.widget()->show();
    parent.widget()->activateWindow();
    // The window is shown and its events are handled first, because click() asks the tree where
    // its rows lie.
    QApplication::processEvents();
  }
  ~Report() { parent.destroywindow(); }
  // A click at x across row r.
  void click(int r, int x, Qt::KeyboardModifiers mods) {
    auto* t = qobject_cast<QTreeWidget*>(list.widget());
    const QRect row = t->visualItemRect(t->topLevelItem(r));
    const QPointF at(x, row.center().y());
    QMouseEvent press(QEvent::MouseButtonPress, at, t->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(t->viewport(), &press);
    // By the time of the release no button is down, hence NoButton for the held buttons.
    QMouseEvent release(QEvent::MouseButtonRelease, at, t->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(t->viewport(), &release);
  }
  std::string selected() {
    std::string s;
    for (int r = 0; r < list.getitemcount(); ++r) s += list.getitemstate(r, qb::desk::kRowSelected) ? '1' : '0';
    return s;
  }
};

TEST(GuiListCtrl, ClicksAcrossRowsWithShiftAndCtrl) {
  Report rep;
  EXPECT_EQ(rep.list.columns[19].kind, 2);
  rep.click(1, 120, Qt::NoModifier);
  EXPECT_EQ(rep.selected(), "010000");
  // Shift extends from row 1, the last plain click, to row 4, at an x well past the columns' end
  // at 200.
  rep.click(4, 380, Qt::ShiftModifier);
  EXPECT_EQ(rep.selected(), "011110") << "right of the last column still hits the row";
  // Ctrl toggles the one row and leaves the others: row 2 goes off here, row 5 comes on next and
  // takes the focus.
  rep.click(2, 10, Qt::ControlModifier);
  EXPECT_EQ(rep.selected(), "010110");
  rep.click(5, 10, Qt::ControlModifier);
  EXPECT_EQ(rep.selected(), "010111");
  EXPECT_EQ(rep.list.getitemstate(5, qb::desk::kRowFocused), qb::desk::kRowFocused);
  // A plain click drops the whole selection and keeps only its own row.
  rep.click(3, 60, Qt::NoModifier);
  EXPECT_EQ(rep.selected(), "000100");
}

TEST(GuiListCtrl, RowsAreBandsToTheRightEdge) {
  Report rep;
  EXPECT_FALSE(rep.list.getcolumn(2, nullptr));
  EXPECT_EQ(rep.list.getcolumnwidth(1), 150);
  rep.list.setitemstate(2, qb::desk::kRowSelected, qb::desk::kRowSelected);
  qb::desk::QtDC dc(400, 16);
  qb::desk::reportdrawitem item;
  item.row = 2;
  item.state = rep.list.getitemstate(2, qb::desk::kRowSelected | qb::desk::kRowFocused);
  item.dc = &dc;
  // The row's rectangle ends at 200 but the client area at 400, so the band has to be painted on
  // to pixel 399.
  item.rect = {0, 0, 200, 16};
  item.clientright = 400;
  rep.list.drawitem(item);
  const qb::colorref band = qb::desk::getsyscolour(qb::desk::syscolour::highlight);
  EXPECT_EQ(dc.getpixel(399, 8), band);
  EXPECT_EQ(dc.getpixel(250, 0), band);
  int ink = 0;
  // Starts past the first column's 50 pixels; a pixel that differs from the band colour counts as
  // text.
  for (int x = 51; x < 200; ++x)
    for (int y = 0; y < 16; ++y) ink += dc.getpixel(x, y) != band;
  EXPECT_GT(ink, 0) << "the second column's text";
}

}  // namespace
