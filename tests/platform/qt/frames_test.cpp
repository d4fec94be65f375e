// Frames made from resources: title, menu, the active document's title,
// the status bar, menu edits and the bar of the active child's kind.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest/QTest>

#include "platform/base/resources.h"
#include "platform/qt/docview.h"
#include "platform/qt/menus.h"
#include "qt_fixture.h"

namespace {

using namespace qb;
using namespace qb::desk;
using qbtest::DeskTest;

menubar bar(std::initializer_list<uint32_t> ids) {
  menubar m;
  menuitem popup;
  popup.kind = menuitemkind::popup;
  popup.text = "File";
  for (uint32_t id : ids) {
    menuitem item;
    item.id = id;
    item.text = "item " + std::to_string(id);
    popup.items.push_back(item);
  }
  m.items.push_back(popup);
  return m;
}

TEST_F(DeskTest, FramesTakeTitleAndMenuFromTheirResource) {
  FrameWindow frame;
  ASSERT_TRUE(frame.loadframe(128, kStyleOverlappedWindow, 0));
  EXPECT_EQ(frame.text(), "Ruxo Quorbyx");
  ASSERT_NE(frame.menu(), nullptr);  // the main frame's own menu 128
  EXPECT_EQ(frame.menu()->items.size(), res::menu(128)->items.size());
  FrameWindow popupframe;
  ASSERT_TRUE(popupframe.loadframe(741, kStyleOverlappedWindow, 0));
  ASSERT_NE(popupframe.menu(), nullptr);
  EXPECT_EQ(popupframe.menu()->items.size(), res::menu(741)->items.size());
  EXPECT_EQ(popupframe.menu()->items[0].items[0].id, 26146u);
  EXPECT_EQ(popupframe.text(), "");
  popupframe.destroywindow();
  frame.createstatusbar({0, 1, 2});
  ASSERT_NE(frame.statusbarwidget(), nullptr);
  frame.setmessagetext("Ready");
  frame.setpanetext(2, "1:1");
  EXPECT_EQ(frame.panetext(0), "Ready");
  EXPECT_EQ(frame.panetext(2), "1:1");
  EXPECT_EQ(frame.panetext(5), "");
  auto* pane = frame.statusbarwidget()->findChild<QLabel*>("pane2");
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->text().toStdString(), "1:1");
  // A pane widens to the text it shows, with 6 pixels to spare.
  const std::string wide = "a text much wider than the pane was made";
  frame.setpanetext(2, wide);
  EXPECT_EQ(pane->minimumWidth(), pane->fontMetrics().horizontalAdvance(QString::fromStdString(wide)) + 6);
  // The layout area ends above the status bar.
  EXPECT_LT(frame.layoutrect().bottom, frame.clientrect().bottom);
  frame.destroywindow();
}

TEST_F(DeskTest, TheActiveDocumentFollowsTheFrameTitleAndBringsItsBar) {
  MdiFrame frame;
  ASSERT_TRUE(frame.loadframe(128, kStyleOverlappedWindow, kFrameAddToTitle, nullptr, winrect{0, 0, 600, 400}));
  frame.setmenu(bar({1}));
  Document a, b;
  a.settitle("A.QRD");
  b.settitle("");
  View va, vb;
  MdiChild ca, cb;
  ca.setsharedmenu(bar({2, 3}));
  ASSERT_TRUE(ca.createchild(&frame, &va, &a, "A", winrect{0, 0, 200, 100}));
  EXPECT_EQ(frame.text(), "Ruxo Quorbyx - A.QRD");
  ASSERT_NE(frame.menu(), nullptr);
  EXPECT_EQ(frame.menu()->items[0].items.size(), 2u);
  ASSERT_TRUE(cb.createchild(&frame, &vb, &b, "B", winrect{0, 0, 200, 100}));
  // A document without a title leaves the frame's alone; a child without a
  // bar of its own shows the frame's.
  EXPECT_EQ(frame.text(), "Ruxo Quorbyx");
  EXPECT_EQ(frame.menu()->items[0].items.size(), 1u);
  frame.activate(&ca);
  EXPECT_EQ(frame.text(), "Ruxo Quorbyx - A.QRD");
  frame.activate(nullptr);
  EXPECT_EQ(frame.text(), "Ruxo Quorbyx");
  EXPECT_EQ(frame.menu()->items[0].items[0].id, 1u);
  cb.destroywindow();
  ca.destroywindow();
  frame.destroywindow();
}

// A child frame given the focus passes it on to its view (the keys are the
// view's); a frame without an active view keeps it.
TEST_F(DeskTest, AFrameGivenTheFocusPassesItToItsView) {
  MdiFrame frame;
  ASSERT_TRUE(frame.loadframe(128, kStyleOverlappedWindow | kStyleVisible, kFrameAddToTitle, nullptr,
                              winrect{0, 0, 600, 400}));
  Document doc;
  View view;
  MdiChild child;
  ASSERT_TRUE(child.createchild(&frame, &view, &doc, "A", winrect{0, 0, 200, 100}));
  frame.setfocus();
  EXPECT_EQ(getfocus(), frame.handle());
  child.setfocus();
  EXPECT_EQ(getfocus(), view.handle());
  child.setactiveview(nullptr);
  frame.setfocus();
  child.setfocus();
  EXPECT_EQ(getfocus(), child.handle());
  child.destroywindow();
  frame.destroywindow();
}

// Ctrl+F6 and Ctrl+Tab go round the children in the order they were made,
// with Shift backwards; without Ctrl the keys stay the view's.
TEST_F(DeskTest, CtrlF6AndCtrlTabGoRoundTheChildFrames) {
  MdiFrame frame;
  ASSERT_TRUE(frame.loadframe(128, kStyleOverlappedWindow | kStyleVisible, kFrameAddToTitle, nullptr,
                              winrect{0, 0, 600, 400}));
  Document docs[3];
  View views[3];
  MdiChild children[3];
  for (int i = 0; i < 3; ++i) {
    docs[i].settitle(std::string(1, static_cast<char>('A' + i)));
    ASSERT_TRUE(children[i].createchild(&frame, &views[i], &docs[i], docs[i].title(), winrect{0, 0, 200, 100}));
  }
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.widget()));
  auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
    MdiChild* c = frame.activechild();
    ASSERT_NE(c, nullptr);
    QTest::keyClick(c->activeview()->widget(), key, mods);
    qb::desk::pumpmessages();
  };
  EXPECT_EQ(frame.activechild(), &children[2]);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int shown;
  } steps[] = {
      {Qt::Key_F6, Qt::ControlModifier, 0},
      {Qt::Key_Tab, Qt::ControlModifier, 1},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
      {Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier, 2},
      {Qt::Key_F6, Qt::NoModifier, 2},
      {Qt::Key_Tab, Qt::NoModifier, 2},
  };
  for (const auto& s : steps) {
    press(s.key, s.mods);
    EXPECT_EQ(frame.activechild(), &children[s.shown]) << s.key << " " << s.mods;
    EXPECT_EQ(frame.text(), "Ruxo Quorbyx - " + docs[s.shown].title());
  }
  // A hidden child is passed over.
  children[0].showwindow(kShowHide);
  press(Qt::Key_F6, Qt::ControlModifier);
  EXPECT_EQ(frame.activechild(), &children[1]);
  press(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(frame.activechild(), &children[2]);
  for (auto& c : children) c.destroywindow();
  frame.destroywindow();
}

TEST_F(DeskTest, MenuItemsAreEditedByCommand) {
  menubar m = bar({10, 11, 12});
  menuitem sub;
  sub.kind = menuitemkind::popup;
  sub.text = "More";
  menuitem deep;
  deep.id = 20;
  sub.items.push_back(deep);
  m.items[0].items.push_back(sub);
  EXPECT_TRUE(checkmenuitem(m, 20, true));
  EXPECT_TRUE(findmenuitem(m.items, 20)->checked);
  EXPECT_TRUE(enablemenuitem(m, 11, false));
  EXPECT_FALSE(findmenuitem(m.items, 11)->enabled);
  EXPECT_TRUE(modifymenuitem(m, 12, "Twelve", 13));
  EXPECT_EQ(findmenuitem(m.items, 12), nullptr);
  EXPECT_EQ(findmenuitem(m.items, 13)->text, "Twelve");
  EXPECT_TRUE(removemenuitem(m, 10));
  EXPECT_FALSE(removemenuitem(m, 10));
  EXPECT_FALSE(checkmenuitem(m, 99, true));
  ASSERT_NE(menupopup(m, 0), nullptr);
  EXPECT_EQ(menupopup(m, 0)->size(), 3u);
  EXPECT_EQ(menupopup(m, 1), nullptr);
  FrameWindow frame;
  ASSERT_TRUE(frame.loadframe(128, kStyleOverlappedWindow, 0));
  frame.setmenu(m);
  enablemenuitem(*frame.menumodel(), 13, false);
  frame.refreshmenu();
  ASSERT_NE(frame.menubarwidget(), nullptr);
  EXPECT_FALSE(findmenuitem(frame.menumodel()->items, 13)->enabled);
  frame.destroywindow();
}

// Inside a popup a mnemonic key counts only the items that can be chosen:
// the one live item with the key is chosen at once; several are stepped
// through; a key only greyed items hold does nothing.
TEST_F(DeskTest, AMnemonicChoosesTheOneLiveItemThatHoldsIt) {
  std::vector<menuitem> items;
  auto add = [&](uint32_t id, const char* text, bool enabled) {
    menuitem m;
    m.id = id;
    m.text = text;
    m.enabled = enabled;
    items.push_back(m);
  };
  add(1, "(&P)粘贴", false);
  add(2, "(&O)属性...", true);
  add(3, "(&P)视图样式...", true);
  add(4, "(&R)重复", false);
  add(5, "(&A)一", true);
  add(6, "(&A)二", true);
  QMenu* menu = buildmenu(items, nullptr, nullptr);
  for (QAction* a : menu->actions()) a->setEnabled(a->data().toUInt() != 1 && a->data().toUInt() != 4);
  std::vector<uint32_t> chosen;
  for (QAction* a : menu->actions())
    QObject::connect(a, &QAction::triggered, menu, [&chosen, a] { chosen.push_back(a->data().toUInt()); });
  menu->popup(QPoint(10, 10));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  QTest::keyClick(menu, Qt::Key_P);
  EXPECT_EQ(chosen, (std::vector<uint32_t>{3}));
  menu->popup(QPoint(10, 10));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  QTest::keyClick(menu, Qt::Key_R);
  EXPECT_TRUE(menu->isVisible());
  QTest::keyClick(menu, Qt::Key_A);
  ASSERT_NE(menu->activeAction(), nullptr);
  EXPECT_EQ(menu->activeAction()->data().toUInt(), 5u);
  QTest::keyClick(menu, Qt::Key_A);
  EXPECT_EQ(menu->activeAction()->data().toUInt(), 6u);
  EXPECT_EQ(chosen.size(), 1u);
  delete menu;
}

// A menu bar opened from the keyboard holds the keys while it is open; an
// item its mnemonics choose, in the bar's menu or in a menu below it,
// gives them back to the window that had them, as a click or Enter does.
TEST_F(DeskTest, AnItemChosenByItsMnemonicGivesTheKeysBackFromTheMenuBar) {
  menuitem line, rect, geometry, design, tools;
  line.id = 11;
  line.text = "(&L)直线";
  rect.id = 12;
  rect.text = "(&R)矩形";
  geometry.kind = menuitemkind::popup;
  geometry.text = "(&G)几何工具";
  geometry.items = {line, rect};
  design.id = 13;
  design.text = "(&D)设计检查";
  tools.kind = menuitemkind::popup;
  tools.text = "(&T)工具";
  tools.items = {design, geometry};
  menubar model;
  model.items.push_back(tools);
  QWidget top;
  auto* layout = new QVBoxLayout(&top);
  auto* edit = new QLineEdit(&top);
  layout->addWidget(edit);
  QMenuBar* bar = buildmenubar(model, nullptr, &top);
  layout->setMenuBar(bar);
  std::vector<uint32_t> chosen;
  for (QAction* a : bar->findChildren<QAction*>())
    QObject::connect(a, &QAction::triggered, &top, [&chosen, a] { chosen.push_back(a->data().toUInt()); });
  top.resize(300, 200);
  top.show();
  QApplication::setActiveWindow(&top);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
  edit->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), edit);
  // Alt+T, then D: an item of the bar's own menu.
  QTest::keyClick(edit, Qt::Key_T, Qt::AltModifier);
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), bar);
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_D);
  EXPECT_EQ(chosen, (std::vector<uint32_t>{13}));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), edit);
  // Alt+T, G, L: an item of a menu below it.
  QTest::keyClick(edit, Qt::Key_T, Qt::AltModifier);
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_G);
  QWidget* sub = QApplication::activePopupWidget();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(static_cast<QMenu*>(sub)->title().toStdString(), "(&G)几何工具");
  QTest::keyClick(sub, Qt::Key_L);
  EXPECT_EQ(chosen, (std::vector<uint32_t>{13, 11}));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), edit);
  // The keys typed next are the window's again.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
  EXPECT_EQ(edit->text().toStdString(), "1");
}

TEST_F(DeskTest, AColumnBreakStartsANewColumnOfThePopup) {
  menubar m = bar({1, 2, 3, 4, 5});
  std::vector<menuitem>& items = m.items[0].items;
  items[2].columnbreak = true;
  items[3].checked = true;
  QMenu* menu = buildmenu(items, nullptr, nullptr);
  ASSERT_EQ(menu->actions().size(), 1);
  auto* grid = qobject_cast<QWidgetAction*>(menu->actions()[0]);
  ASSERT_NE(grid, nullptr);
  auto* row = qobject_cast<QHBoxLayout*>(grid->defaultWidget()->layout());
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->count(), 2);
  EXPECT_EQ(row->itemAt(0)->layout()->count(), 2);
  EXPECT_EQ(row->itemAt(1)->layout()->count(), 3);
  std::vector<uint32_t> ids;
  for (QToolButton* b : grid->defaultWidget()->findChildren<QToolButton*>()) {
    ids.push_back(b->defaultAction()->data().toUInt());
    EXPECT_EQ(b->defaultAction()->isChecked(), ids.back() == 4) << ids.back();
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  delete menu;
  // Without a break the popup keeps its plain items.
  items[2].columnbreak = false;
  menu = buildmenu(items, nullptr, nullptr);
  EXPECT_EQ(menu->actions().size(), 5);
  delete menu;
}

}  // namespace

namespace {

using qbtest::DeskTest;

// A shown top-level window goes into the band above the others and out of
// it where it stands; a hidden one is left alone.
TEST_F(DeskTest, ShownWindowsStayAboveTheOthersWhereTheyStand) {
  qb::desk::Window w;
  qb::desk::createparams p;
  p.style = qb::kStyleOverlapped;
  p.rect = {40, 30, 240, 130};
  ASSERT_TRUE(w.create(p));
  EXPECT_FALSE(w.settopmost(true)) << "hidden";
  EXPECT_FALSE(w.istopmost());
  w.showwindow(qb::kShowNormal);
  const qb::winrect before = w.windowrect();
  ASSERT_TRUE(w.settopmost(true));
  EXPECT_TRUE(w.istopmost());
  EXPECT_TRUE(w.isvisible());
  EXPECT_EQ(w.windowrect().left, before.left);
  EXPECT_EQ(w.windowrect().top, before.top);
  EXPECT_EQ(w.windowrect().right - w.windowrect().left, before.right - before.left);
  ASSERT_TRUE(w.settopmost(false));
  EXPECT_FALSE(w.istopmost());
  EXPECT_TRUE(w.isvisible());
  w.destroywindow();
}

}  // namespace
