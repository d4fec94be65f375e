// Drop lists: the chosen entries as indexes and as text, "所有", dropping
// and closing, and choices made with Ctrl held.
#include "ui/common/controls/droplists.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <vector>

#include "platform/base/winstyles.h"
#include "platform/qt/messages.h"

namespace {

// A plain visible parent; its client area is the origin for the list's position.
class Owner : public qb::desk::Window {
 public:
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 400, 300};
    create(p);
  }
  ~Owner() override { destroywindow(); }
};

// Logs each call to ShowSiblings and does not pass it to the base class, so a test can check the
// order of opening and closing.
class Recording : public CDropListBox {
 public:
  void ShowSiblings(bool dropped) override { shown.push_back(dropped); }
  std::vector<bool> shown;
};

// Gives null if the list's widget is of another class.
QListWidget* listof(CDropListBox& d) { return qobject_cast<QListWidget*>(d.List().widget()); }

// Fills a list with seven entries, "所有" being the last at index 6. A failed ASSERT here leaves
// only this helper, and the calling test runs on.
void makelist(Recording& d, Owner& owner) {
  qb::winpoint at{20, 30};
  // Goes into Create as the position and comes back as the size, 120 by 16.
  ASSERT_TRUE(d.Create(at, &owner, 1688, 1689, 120, 16));
  EXPECT_EQ(at.x, 120);
  EXPECT_EQ(at.y, 16);
  // The fourth entry starts with two spaces, which the short text must trim after cutting.
  for (const char* t : {"alpha", "beta", "gamma", "  delta long", "eps", "zeta"}) d.AddString(t);
  d.AddString("所有");
  // The data differ from the indexes by 100, so a mix-up of the two would show.
  for (int k = 0; k < 7; ++k) d.SetItemData(k, 100 + k);
}

TEST(DropLists, ChosenEntriesAsIndexesDataAndText) {
  Owner owner;
  Recording d;
  makelist(d, owner);
  const qb::winrect box = d.windowrect();
  EXPECT_EQ(box.bottom - box.top, 17) << "only the edit row shows";
  EXPECT_NE(d.getdlgitem(1651), nullptr);
  qb::desk::Window* button = d.getdlgitem(1652);
  ASSERT_NE(button, nullptr);
  // The drop button stands 19 pixels from the right, as large as its arrow.
  const qb::winrect b = button->windowrect();
  EXPECT_EQ(d.screentoclient({b.left, b.top}).x, 120 - 19);
  EXPECT_EQ(b.right - b.left, 15);
  EXPECT_EQ(b.bottom - b.top, 14);
  EXPECT_EQ(owner.getdlgitem(1689), &d);

  // Each call adds to the selection. The result lists the indexes in ascending order with a space
  // after each one, the last included.
  for (int k : {0, 3, 5}) d.SelectItem(k);
  EXPECT_EQ(d.GetSelectedIndices(), "0 3 5 ");
  EXPECT_EQ(d.GetSelectedItemData(), "100 103 105 ");
  int count = 0;
  EXPECT_EQ(d.GetSelection(&count), "0 3 5 ");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(d.ApplySelection(), "0 3 5 ");
  EXPECT_EQ(d.EditBox().text(), "alpha,  delta long,zeta");
  EXPECT_EQ(d.ApplySelectionShort(), "0 3 5 ");
  // "  delta long" is cut to "  del" and only then trimmed to "del"; trimming first would have
  // given "delta".
  EXPECT_EQ(d.EditBox().text(), "alpha,del,zeta") << "first five characters, trimmed";
  EXPECT_EQ(d.GetEditText(), "alpha,del,zeta");

  // Entries 0, 3 and 5 are still chosen, yet index 6 beside them makes both lists empty.
  d.SelectItem(6);
  EXPECT_EQ(d.GetSelectedIndices(), "") << "\"所有\" chosen means every entry";
  EXPECT_EQ(d.GetSelectedItemData(), "");
  // With nothing chosen the edit field shows "所有", but GetEditText turns that word back into an
  // empty string.
  d.ClearSelection();
  EXPECT_EQ(d.EditBox().text(), "所有");
  EXPECT_EQ(d.GetEditText(), "");
  EXPECT_EQ(d.GetSelection(&count), "");
  EXPECT_EQ(count, 0);
  d.SetReadOnly();
  EXPECT_TRUE(qobject_cast<QLineEdit*>(d.EditBox().widget())->isReadOnly());
}

TEST(DropLists, DroppingGrowsBothAndTellsTheSiblings) {
  Owner owner;
  Recording d;
  makelist(d, owner);
  // The drop height is added to the closed height: 17 + 90 = 107 for the whole control and 1 + 90
  // = 91 for the list.
  d.SetDropHeight(90);
  // The drop button opens it.
  d.sendmessage(qb::kMsgCommand, qb::makewparam(1652, qb::kNotifyButtonClicked), 0);
  ASSERT_TRUE(d.IsDropped());
  EXPECT_EQ(d.windowrect().bottom - d.windowrect().top, 17 + 90);
  EXPECT_EQ(d.List().windowrect().bottom - d.List().windowrect().top, 1 + 90);
  EXPECT_EQ(d.windowrect().top, owner.clienttoscreen({0, 30}).y) << "the top stays";
  // A plain click on an entry applies and closes.
  d.SelectItem(1);
  // The list's notification is sent by hand, with the control id in the low word and the code in
  // the high word.
  d.sendmessage(qb::kMsgCommand, qb::makewparam(1688, qb::kNotifyListSelChange), 0);
  EXPECT_FALSE(d.IsDropped());
  EXPECT_EQ(d.EditBox().text(), "beta");
  EXPECT_EQ(d.windowrect().bottom - d.windowrect().top, 17);
  EXPECT_EQ(d.shown, (std::vector<bool>{true, false}));
}

TEST(DropLists, AChoiceWithCtrlHeldWaitsForTheKey) {
  Owner owner;
  Recording d;
  makelist(d, owner);
  d.ToggleDrop();
  QWidget* list = d.List().widget();
  // The key goes through the list's widget so that the desk's key state learns of it; the
  // assertion checks this before the test relies on it.
  QTest::keyPress(list, Qt::Key_Control);
  ASSERT_TRUE(qb::desk::getkeystate(qb::kKeyControl) & qb::kKeyStateDown);
  d.SelectItem(0);
  d.SelectItem(2);
  d.sendmessage(qb::kMsgCommand, qb::makewparam(1688, qb::kNotifyListSelChange), 0);
  EXPECT_EQ(d.EditBox().text(), "") << "nothing applied while Ctrl is held";
  EXPECT_TRUE(d.IsDropped());
  // Releasing the key applies both entries at once and closes the list.
  QTest::keyRelease(list, Qt::Key_Control);
  EXPECT_EQ(d.EditBox().text(), "alpha,gamma");
  EXPECT_TRUE(d.List().ModifierReleased());
  EXPECT_FALSE(d.IsDropped());
  // The key state is shared beyond this list, so it is reset for the tests that follow.
  qb::desk::resetkeystate();
}

TEST(DropLists, ThePointerChoosesTheEntryUnderIt) {
  Owner owner;
  Recording d;
  makelist(d, owner);
  d.ToggleDrop();
  QListWidget* l = listof(d);
  // Positions are worked out from the real row height, which depends on the font. Two rows and one
  // pixel down is entry 2; forty rows down is past all seven entries.
  const int row = l->sizeHintForRow(0);
  d.List().sendmessage(qb::kMsgMouseMove, 0, qb::makelparam(5, row * 2 + 1));
  EXPECT_EQ(d.GetSelectedIndices(), "2 ");
  // GetSelection reports index 6 itself, whereas GetSelectedIndices would return an empty string
  // for "所有".
  d.List().sendmessage(qb::kMsgMouseMove, 0, qb::makelparam(5, row * 40));
  EXPECT_EQ(d.GetSelection(nullptr), "6 ") << "below the last entry: the last";
  // Two chosen entries stay as they are.
  d.SelectItem(0);
  // The pointer is over entry 0. Following it would leave only that entry chosen, but with two
  // chosen the selection is kept.
  d.List().sendmessage(qb::kMsgMouseMove, 0, qb::makelparam(5, 1));
  EXPECT_EQ(d.GetSelection(nullptr), "0 6 ");
}

}  // namespace
