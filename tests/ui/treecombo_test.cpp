// The tree drop-down combo: where the tree opens, the arrow square that
// opens and closes it, and choices by keyboard and by clicking the current
// item again.
#include "ui/controls/treecombo.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "platform/base/winstyles.h"
#include "platform/qt/messages.h"

namespace {

class Owner : public qb::desk::Window {
 public:
  // top lets a test push the window, and the combo in it, towards the lower screen edge.
  explicit Owner(int top = 0) {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, top, 400, top + 120};
    create(p);
  }
  ~Owner() override { destroywindow(); }
};

// Each object counts itself in *alive, so the counter shows whether the combo frees what it was
// given.
struct Paper : CTreeComboObject {
  explicit Paper(std::string n, int* alive) : name(std::move(n)), alive(alive) { ++*alive; }
  ~Paper() override { --*alive; }
  std::string name;
  int* alive;
};

class Source : public ITreeComboSource {
 public:
  // The papers put into the tree point at alive, so the tests declare the source before the combo:
  // the combo's destructor then still finds the counter.
  int fills = 0, alive = 0;
  std::vector<std::string> accepted;
  bool accept = true;
  void FillTree(CBRDTreeCombo* combo, int key, int option) override {
    ++fills;
    EXPECT_EQ(key, 7);
    EXPECT_EQ(option, 3);
    CPopupTreeForCombo& t = combo->Popup();
    // The group has no object of its own, so a filled tree holds three papers, not four.
    QTreeWidgetItem* group = t.InsertItem("Board", nullptr, nullptr);
    for (const char* n : {"White", "Kraft", "Grey"}) t.InsertItem(n, group, std::make_unique<Paper>(n, &alive));
    group->setExpanded(true);
    // White becomes current while filling, which must not count as a choice. It is also where the
    // first arrow key starts, so Down reaches Kraft.
    t.SetCurrentItem(group->child(0));
  }
  bool AcceptChoice(CBRDTreeCombo* combo, int key) override {
    EXPECT_EQ(key, 7);
    // Noted before the answer is given, so a refused choice is listed as well.
    accepted.push_back(combo->Popup().CurrentText());
    return accept;
  }
};

void clickcombo(CBRDTreeCombo& combo, int x) {
  combo.sendmessage(qb::kMsgLButtonDown, 0, qb::makelparam(x, 5));
  combo.sendmessage(qb::kMsgLButtonUp, 0, qb::makelparam(x, 5));
  // The pump runs what the click left in the queue, so callers can check the popup straight away.
  qb::desk::pumpmessages();
}

bool makecombo(CBRDTreeCombo* combo, Owner* owner) {
  QWidget* w = qb::desk::makecontrol("COMBOBOX", qb::kStyleChild | qb::kStyleVisible | qb::kComboDropDownList, "",
                                     owner->widget());
  if (w == nullptr || !combo->attach(w, owner, 300)) return false;
  // At 200 wide, x = 195 falls on the arrow square and x = 20 on the text.
  combo->movewindow(10, 10, 200, 24);
  return true;
}

TEST(TreeCombo, OpensBelowUnlessTheScreenEndsThenAbove) {
  const qb::winrect combo{10, 100, 210, 124};
  const qb::winrect below = CBRDTreeCombo::PopupRect(combo, 200, 200, 600);
  EXPECT_EQ(below.top, 124);
  EXPECT_EQ(below.bottom, 324);
  EXPECT_EQ(below.left, 10);
  EXPECT_EQ(below.right, 210);
  // Here 400 + 200 = 600 just reaches the limit, and that already counts as not fitting. The tree
  // then ends at the combo's top: 390 - 200 = 190.
  const qb::winrect above = CBRDTreeCombo::PopupRect({10, 390, 210, 400}, 200, 200, 600);
  EXPECT_EQ(above.top, 190);
  EXPECT_EQ(above.bottom, 390);
}

TEST(TreeCombo, TheArrowOpensAndClosesTheTreeWhichTheOwnerFills) {
  Owner owner;
  Source source;
  {
    CBRDTreeCombo combo;
    ASSERT_TRUE(makecombo(&combo, &owner));
    combo.listener = &source;
    combo.sourcekey = 7;
    combo.sourceoption = 3;
    clickcombo(combo, 20);  // the text part
    EXPECT_FALSE(combo.PopupOpen());
    EXPECT_EQ(combo.dropped, 0);
    clickcombo(combo, 195);
    ASSERT_TRUE(combo.PopupOpen());
    EXPECT_EQ(combo.dropped, 1);
    EXPECT_EQ(source.fills, 1);
    EXPECT_EQ(source.alive, 3);
    EXPECT_TRUE(source.accepted.empty());  // the filler's current item is no choice
    const qb::winrect cr = combo.windowrect();
    const qb::winrect pr = combo.Popup().windowrect();
    EXPECT_EQ(pr.left, cr.left);
    EXPECT_EQ(pr.width(), 200);
    clickcombo(combo, 195);
    EXPECT_FALSE(combo.PopupOpen());
    EXPECT_EQ(combo.dropped, 0);
    EXPECT_EQ(source.alive, 0);  // the tree's objects go with it

    // The arrow keys choose at once; an accepted choice closes the tree.
    clickcombo(combo, 195);
    ASSERT_TRUE(combo.PopupOpen());
    EXPECT_EQ(source.fills, 2);
    QTreeWidget* tree = combo.Popup().tree();
    ASSERT_NE(tree, nullptr);
    // A refusal keeps the tree open, which lets the next steps use the same tree.
    source.accept = false;
    QTest::keyClick(tree, Qt::Key_Down);
    qb::desk::pumpmessages();
    EXPECT_EQ(source.accepted, std::vector<std::string>{"Kraft"});
    EXPECT_TRUE(combo.PopupOpen());
    // Clicking the current item again chooses it again.
    source.accept = true;
    // visualItemRect answers in viewport coordinates, while the click is sent in those of the tree
    // widget, hence the mapping.
    const QRect at = tree->visualItemRect(tree->currentItem());
    const QPoint p = tree->viewport()->mapTo(tree, at.center());
    combo.Popup().sendmessage(qb::kMsgLButtonDown, 0, qb::makelparam(p.x(), p.y()));
    qb::desk::pumpmessages();
    EXPECT_EQ(source.accepted, (std::vector<std::string>{"Kraft", "Kraft"}));
    EXPECT_FALSE(combo.PopupOpen());

    // The owner's choice shows as the combo's text; a new one replaces it.
    int alive = 0;
    combo.SetChoice(std::make_unique<Paper>("Kraft", &alive), "Kraft", 12);
    EXPECT_EQ(combo.chosenvalue, 12);
    EXPECT_EQ(combo.getlbtext(combo.getcursel()), "Kraft");
    combo.SetChoice(std::make_unique<Paper>("Grey", &alive), "Grey", 13);
    // The second choice frees the first paper, so of the two made here one is left.
    EXPECT_EQ(alive, 1);
    clickcombo(combo, 195);
    EXPECT_TRUE(combo.PopupOpen());
  }
  // Destroying the combo with its tree open frees everything.
  EXPECT_EQ(source.alive, 0);
}

TEST(TreeCombo, ACloseToTheBottomComboOpensAboveItself) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const int h = screen->geometry().height();
  // The combo sits 10 below the owner's top and is 24 high, so at most 80 - 34 = 46 pixels remain
  // under it, too few for a tree 200 high.
  Owner owner(h - 80);
  Source source;
  CBRDTreeCombo combo;
  ASSERT_TRUE(makecombo(&combo, &owner));
  combo.listener = &source;
  combo.sourcekey = 7;
  combo.sourceoption = 3;
  clickcombo(combo, 195);
  ASSERT_TRUE(combo.PopupOpen());
  const qb::winrect cr = combo.windowrect();
  const qb::winrect pr = combo.Popup().windowrect();
  EXPECT_EQ(pr.bottom, cr.top);
  EXPECT_EQ(pr.height(), 200);
  // The tree losing the focus closes it.
  combo.Popup().sendmessage(qb::kMsgKillFocus, owner.handle(), 0);
  qb::desk::pumpmessages();
  EXPECT_FALSE(combo.PopupOpen());
}

}  // namespace
