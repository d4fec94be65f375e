// The colour palette and its button: the grid's size and cells, finding a
// colour, the messages of opening and closing, and a close by a click
// elsewhere that the next click on the button only acknowledges.
#include "ui/common/controls/colourlist.h"
#include "ui/common/controls/dropdowns.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"

namespace {

// A parent window that keeps the opened and closed messages of its controls in order of arrival,
// so the tests can check both how many came and what they carried.
class Owner : public qb::desk::Window {
 public:
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {100, 100, 500, 400};
    create(p);
  }
  ~Owner() override { destroywindow(); }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    // The lparam is kept only for the closed message, where it is the index of the chosen row; an
    // opened message is stored with 0. Every message still goes on to the base class.
    if (message == kMsgDropDownOpened || message == kMsgDropDownClosed)
      got.push_back({message, message == kMsgDropDownClosed ? static_cast<int>(lparam) : 0});
    return qb::desk::Window::windowproc(message, wparam, lparam);
  }
  std::vector<std::pair<uint32_t, int>> got;
};

// For a cell from 5 to 25 this gives 15, well away from the gaps between cells.
qb::winpoint centre(const qb::winrect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Packs a client position the way mouse messages carry it in their lparam.
intptr_t at(qb::winpoint p) { return qb::makelparam(p.x, p.y); }

TEST(DropDowns, ThePaletteGridAndItsColours) {
  Owner owner;
  CDropDownListBox list;
  ASSERT_TRUE(list.CreateList(static_cast<uint32_t>(qb::kStyleVisible) | qb::kListNotify, {0, 0, 20, 20}, &owner, 7292));
  FillColourList(&list, 0, nullptr, false, 0);
  // Forty table colours at 0 to 39 and the text row at 40.
  ASSERT_EQ(list.GetCount(), 41);
  const qb::winsize size = list.GetLayoutSize();
  // Eight cells of 20, seven gaps of 2 and a margin of 5 on both sides: 160 + 14 + 10 = 184.
  EXPECT_EQ(size.width, 184);
  // Five rows of colours and the text row: 6 * 20 + 5 * 2 + 2 * 5 = 140.
  EXPECT_EQ(size.height, 140);
  list.movewindow(0, 0, size.width, size.height);
  // Eight cells a row, then the text row on a row of its own.
  EXPECT_EQ(list.GetItemRect(0).left, 5);
  EXPECT_EQ(list.GetItemRect(0).top, 5);
  EXPECT_EQ(list.GetItemRect(1).left, 5 + 20 + 2);
  EXPECT_EQ(list.GetItemRect(8).left, 5);
  EXPECT_EQ(list.GetItemRect(8).top, 5 + 22);
  EXPECT_EQ(list.GetItemRect(40).top, 5 + 5 * 22);
  // Row 13 is the sixth cell of the second line. Its left is 5 + 5 * 22 = 115 and its top 5 + 22 =
  // 27, so the point tested is 125, 37.
  EXPECT_EQ(list.HitTest(centre(list.GetItemRect(13))), 13);
  // This point lies in the 5-pixel margin, which belongs to no cell.
  EXPECT_EQ(list.HitTest({1, 1}), -1);
  // The four numbers are cyan, magenta, yellow and black in percent. Full black is the first table
  // colour and no ink at all, white, is the last; a colour outside the table gives -1.
  EXPECT_EQ(list.FindColor(0, 0, 0, 100), 0);
  EXPECT_EQ(list.FindColor(0, 0, 0, 0), 39);
  EXPECT_EQ(list.FindColor(1, 2, 3, 4), -1);
  EXPECT_EQ(list.CellColour(0), CmykToColour(0, 0, 0, 100));
  EXPECT_EQ(list.CellColour(39), CmykToColour(0, 0, 0, 0));
  EXPECT_EQ(list.CellColour(39), qb::rgbcolor(255, 255, 255));
  EXPECT_EQ(list.GetText(40), "CMYK 颜色...");
  list.sendmessage(qb::kMsgMouseMove, 0, at(centre(list.GetItemRect(9))));
  EXPECT_EQ(list.HotItem(), 9);

  // A default row first moves every table colour down by one.
  CDropDownListBox withdefault;
  ASSERT_TRUE(withdefault.CreateList(qb::kStyleVisible, {0, 0, 20, 20}, &owner, 7293));
  FillColourList(&withdefault, qb::rgbcolor(1, 2, 3), nullptr, true, 0);
  EXPECT_EQ(withdefault.GetCount(), 42);
  EXPECT_EQ(withdefault.FindColor(0, 0, 0, 100), 1);
  EXPECT_EQ(withdefault.GetItemData(0), qb::rgbcolor(1, 2, 3));
  EXPECT_GT(withdefault.GetLayoutSize().height, size.height) << "the default row adds a row";
}

TEST(DropDowns, TheColourButtonOpensAndClosesItsPalette) {
  Owner owner;
  CDropDownButton button;
  ASSERT_TRUE(button.CreateButton({200, 40, 232, 62}, &owner, 1004));
  button.SetUp(true, nullptr, 0, 0, 12019, qb::rgbcolor(255, 0, 255), true);
  // Without a list nothing opens.
  button.sendmessage(qb::kMsgLButtonUp, 0, 0);
  EXPECT_TRUE(owner.got.empty());
  // Clicked once more without a list, so that any message or state left by these clicks would
  // upset the count of exactly one message after the real opening.
  button.sendmessage(qb::kMsgLButtonUp, 0, 0);
  // Creating the popup does not show it; the next click does.
  ASSERT_EQ(button.CreateDropDownDlg(), 1);
  CDropDownDlg* popup = button.GetDropDownDlg();
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->isvisible());

  button.sendmessage(qb::kMsgLButtonUp, 0, 0);
  ASSERT_EQ(owner.got.size(), 1u);
  EXPECT_EQ(owner.got[0].first, kMsgDropDownOpened);
  EXPECT_TRUE(popup->isvisible());
  EXPECT_EQ(popup->windowrect().right, button.windowrect().right) << "right-aligned under the button";
  // The popup overlaps the bottom of the button by two pixels.
  EXPECT_EQ(popup->windowrect().top, button.windowrect().bottom - 2);
  EXPECT_EQ(popup->clientrect().right, 184);
  EXPECT_EQ(button.FaceLook(), CDropDownButton::Look::sunken) << "sunk while its list shows";

  // A colour chosen in the palette closes it with its index.
  CDropDownListBox& list = popup->List();
  // The point is in the list's own client coordinates, and releasing the button is enough to
  // choose. The owner must then get the closed message with index 5.
  list.sendmessage(qb::kMsgLButtonUp, 0, at(centre(list.GetItemRect(5))));
  ASSERT_EQ(owner.got.size(), 2u);
  EXPECT_EQ(owner.got[1], (std::pair<uint32_t, int>{kMsgDropDownClosed, 5}));
  EXPECT_FALSE(popup->isvisible());
  EXPECT_FALSE(button.IsDropped());
  EXPECT_NE(button.FaceLook(), CDropDownButton::Look::sunken);

  // Opened again, then a click elsewhere takes the focus from the list.
  button.sendmessage(qb::kMsgLButtonUp, 0, 0);
  ASSERT_EQ(owner.got.size(), 3u);
  // Losing the focus hides the popup without telling the owner and leaves a flag that GetState
  // returns. The flag keeps the click that took the focus from opening the list again at once.
  list.sendmessage(qb::kMsgKillFocus, 0, 0);
  EXPECT_FALSE(popup->isvisible());
  EXPECT_TRUE(button.GetState());
  EXPECT_EQ(owner.got.size(), 3u) << "closed without a message";
  // The next click only clears the flag; the one after opens.
  button.sendmessage(qb::kMsgLButtonUp, 0, 0);
  EXPECT_FALSE(button.GetState());
  EXPECT_FALSE(popup->isvisible());
  EXPECT_EQ(owner.got.size(), 3u);
  button.sendmessage(qb::kMsgLButtonUp, 0, 0);
  EXPECT_TRUE(popup->isvisible());
  ASSERT_EQ(owner.got.size(), 4u);
  EXPECT_EQ(owner.got[3].first, kMsgDropDownOpened);
}

TEST(DropDowns, TheCustomRowAsksTheColourDialog) {
  Owner owner;
  CDropDownListBox list;
  ASSERT_TRUE(list.CreateList(qb::kStyleVisible, {0, 0, 20, 20}, &owner, 7292));
  FillColourList(&list, 0, nullptr, false, 0);
  // Rows 0 to 39 are table colours and are accepted without the dialog, whose hook is set only
  // further down. Row 40 asks the dialog; 41 and -1 lie outside the list and are refused.
  EXPECT_TRUE(ChooseDropDownColour(&list, 0));
  EXPECT_TRUE(ChooseDropDownColour(&list, 39));
  EXPECT_FALSE(ChooseDropDownColour(&list, 41));
  EXPECT_FALSE(ChooseDropDownColour(&list, -1));
  // The hook captures this by reference, so changing it between two calls switches the same hook
  // from Cancel to OK.
  int answer = qb::kAnswerCancel;
  // The hook takes the place of the user in the modal dialog. Fields 9140, 9141 and 9142 come back
  // as c, m and y, and 9139 as k.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    d.setdlgitemtext(9140, "10");
    d.setdlgitemtext(9141, "20");
    d.setdlgitemtext(9142, "30");
    d.setdlgitemtext(9139, "0");
    if (answer == qb::kAnswerOk) d.onok();
    else d.oncancel();
    return d.result();
  });
  EXPECT_FALSE(ChooseDropDownColour(&list, 40)) << "cancelled";
  int c, m, y, k;
  // After the cancel c is -1, although rows 0 and 39 were chosen before and the dialog's fields
  // were filled in.
  list.GetCurrentColor(&c, &m, &y, &k);
  EXPECT_EQ(c, -1);
  answer = qb::kAnswerOk;
  EXPECT_TRUE(ChooseDropDownColour(&list, 40));
  // The hook refers to locals of this test and must be removed before they go.
  qb::desk::setmodalhook(nullptr);
  list.GetCurrentColor(&c, &m, &y, &k);
  EXPECT_EQ((std::vector<int>{c, m, y, k}), (std::vector<int>{10, 20, 30, 0}));
}

}  // namespace
