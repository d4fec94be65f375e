/*
 * Builds Qt menus and menu bars from menu models, keeps both in step with the command handlers,
 * edits models by command id and matches keys against accelerator tables. The builders share one
 * recursive filler, which hooks each popup of an owned menu so that its owner is told and its
 * commands are updated just before it shows. A choice is posted to the owner as kMsgCommand,
 * whereas an accelerator sends it directly. Pop-up tracking builds its menu without an owner, so
 * the choice comes back to the caller first and is reported from one place.
 */
#include "platform/qt/menus.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QToolButton>
#include <QWidgetAction>

#include "platform/base/winstyles.h"
#include "platform/qt/internal.h"
#include "platform/qt/messages.h"

namespace qb::desk {

namespace {

// Declared ahead because fillcolumns and fillmenu call each other for nested popups.
void fillmenu(QMenu* menu, const std::vector<menuitem>& items, Window* owner);

// The actions a menu shows, those of its column grid included.
std::vector<QAction*> shownactions(QMenu* menu) {
  std::vector<QAction*> all;
  for (QAction* a : menu->actions()) {
    auto* grid = qobject_cast<QWidgetAction*>(a);
    if (grid == nullptr || grid->defaultWidget() == nullptr) {
      all.push_back(a);
      continue;
    }
    // Sub-menu buttons have a menu but no default action, so they drop out here. The sub-menus
    // themselves are children of the menu, not of the grid, so their buttons are not found either.
    for (QToolButton* b : grid->defaultWidget()->findChildren<QToolButton*>())
      if (b->defaultAction() != nullptr) all.push_back(b->defaultAction());
  }
  return all;
}

// Every command action of a menu asks its update handlers before showing.
void updateactions(QMenu* menu, Window* owner) {
  for (QAction* a : shownactions(menu)) {
    if (a->isSeparator() || a->menu() != nullptr) continue;
    const uint32_t id = a->data().toUInt();
    if (id == 0) continue;
    CommandUI ui(id);
    // Asks along the owner's command route; the answer in ui is then copied to the action.
    updatecommand(owner, ui);
    a->setEnabled(ui.enabled());
    // Checkable goes first, since an action that is not checkable shows no mark. It is never taken
    // away again: an item whose check falls to 0 is only unticked. Qt also flips a checkable
    // action when it is chosen, and this pass puts the handler's state back.
    a->setCheckable(ui.check() != 0 || a->isCheckable());
    a->setChecked(ui.check() != 0);
    if (ui.textset()) a->setText(QString::fromStdString(ui.text()));
  }
}

// Makes the action without placing it, so that a plain menu and a column button can share it. The
// id kept as its data is what updateactions and trackpopupmenu read back. With a null owner,
// choosing it posts nothing.
QAction* makecommand(QMenu* menu, const menuitem& item, Window* owner) {
  auto* a = new QAction(QString::fromStdString(item.text), menu);
  a->setData(item.id);
  a->setEnabled(item.enabled);
  if (item.checked || item.checkstyle != menucheckstyle::none) {
    a->setCheckable(true);
    a->setChecked(item.checked);
  }
  if (owner != nullptr) {
    // The slot keeps the handle, not the Window pointer, which could dangle if the window went
    // before the menu.
    const windowid h = owner->handle();
    const uint32_t id = item.id;
    QObject::connect(a, &QAction::triggered, menu, [h, id] { postmessage(h, kMsgCommand, id, 0); });
  }
  return a;
}

QAction* addcommand(QMenu* menu, const menuitem& item, Window* owner) {
  QAction* a = makecommand(menu, item, owner);
  menu->addAction(a);
  return a;
}

// A popup with column breaks: Qt menus break columns only by screen
// height, so the items stand as flat buttons in columns of one widget,
// and a choice closes the whole menu as a plain item would.
void fillcolumns(QMenu* menu, const std::vector<menuitem>& items, Window* owner) {
  auto* grid = new QWidget(menu);
  auto* row = new QHBoxLayout(grid);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  QVBoxLayout* column = nullptr;
  for (const menuitem& item : items) {
    // The first item opens a column even without a break, so column is set for all that follows.
    // Items A, B, C with a break, D give the columns A B and C D.
    if (column == nullptr || item.columnbreak) {
      column = new QVBoxLayout;
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(0);
      column->setAlignment(Qt::AlignTop);
      row->addLayout(column);
    }
    if (item.kind == menuitemkind::separator) {
      auto* line = new QFrame(grid);
      line->setFrameShape(QFrame::HLine);
      column->addWidget(line);
      continue;
    }
    auto* button = new QToolButton(grid);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (item.kind == menuitemkind::popup) {
      // The parent is the menu rather than the grid, so that walks up the parents lead from a
      // sub-menu to the popup above it.
      QMenu* sub = new QMenu(QString::fromStdString(item.text), menu);
      fillmenu(sub, item.items, owner);
      button->setText(QString::fromStdString(item.text));
      button->setMenu(sub);
      button->setPopupMode(QToolButton::InstantPopup);
    } else {
      QAction* a = makecommand(menu, item, owner);
      button->setDefaultAction(a);
      // This slot is connected after the one in makecommand, so the command is posted before the
      // menu closes. The walk goes on to the last parent and keeps the outermost QMenu, because
      // closing just the inner one would leave the others open.
      QObject::connect(a, &QAction::triggered, menu, [menu] {
        QWidget* top = menu;
        for (QWidget* p = menu; p != nullptr; p = p->parentWidget())
          if (qobject_cast<QMenu*>(p) != nullptr) top = p;
        top->close();
      });
    }
    column->addWidget(button);
  }
  // The menu itself holds a single action for the whole grid, which is why shownactions has to
  // look inside it.
  auto* action = new QWidgetAction(menu);
  action->setDefaultWidget(grid);
  menu->addAction(action);
}

// A menu's mnemonic keys as the user counts them: only items that can be
// chosen take a key. When one such item has the key it is chosen at once
// (its sub-menu opened); when several have it, each press moves to the next
// of them and Enter chooses; a greyed item never holds the key up.
class MnemonicKeys : public QObject {
 public:
  explicit MnemonicKeys(QMenu* menu) : QObject(menu) {}
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    // The cast holds because fillmenu installs this filter on QMenu objects alone.
    auto* menu = static_cast<QMenu*>(object);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    const QString typed = key->text().toUpper();
    if (typed.size() != 1 || !typed[0].isLetterOrNumber()) return false;
    // Upper case gives the plain key: typing s yields Key_S, and the mnemonic of "&Save" is Alt+S,
    // whose key() is Key_S too.
    const int wanted = QKeySequence(typed).isEmpty() ? 0 : QKeySequence(typed)[0].key();
    if (wanted == 0) return false;
    std::vector<QAction*> live;
    bool any = false;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      const QKeySequence m = QKeySequence::mnemonic(a->text());
      // The mnemonic comes as Alt with the key; inside a menu the key alone counts.
      if (m.isEmpty() || m[0].key() != wanted) continue;
      any = true;
      if (a->isEnabled()) live.push_back(a);
    }
    // With no item for the key, Qt handles it as usual. When only greyed items have it, the key is
    // swallowed and nothing happens.
    if (!any) return false;
    if (live.empty()) return true;
    if (live.size() == 1) {
      // Chosen as Enter chooses it, so that the menu closes as after any
      // choice: a menu bar opened from the keyboard gives the keys back to
      // the window that had them, where closing the popups would leave
      // them with the bar as after Esc.
      menu->setActiveAction(live.front());
      // The event passes through this filter again, but it carries no text, so the length test
      // lets it through to the menu.
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(menu, &enter);
      return true;
    }
    auto at = std::find(live.begin(), live.end(), menu->activeAction());
    // With live items A, B, C: nothing or another item active goes to A, A goes to B, and C wraps
    // round to A.
    menu->setActiveAction(at == live.end() || at + 1 == live.end() ? live.front() : *(at + 1));
    return true;
  }
};

void fillmenu(QMenu* menu, const std::vector<menuitem>& items, Window* owner) {
  // The property marks a menu that already has its key filter; a second one would handle each
  // press twice when the menu is filled again.
  if (!menu->property("qbmnemonics").toBool()) {
    menu->setProperty("qbmnemonics", true);
    menu->installEventFilter(new MnemonicKeys(menu));
  }
  // A single break anywhere moves all items of this popup into the grid; its sub-menus decide for
  // themselves.
  const bool columns =
      std::any_of(items.begin(), items.end(), [](const menuitem& m) { return m.columnbreak; });
  if (columns) fillcolumns(menu, items, owner);
  else for (const menuitem& item : items) {
    switch (item.kind) {
      case menuitemkind::separator:
        menu->addSeparator();
        break;
      case menuitemkind::popup: {
        QMenu* sub = menu->addMenu(QString::fromStdString(item.text));
        fillmenu(sub, item.items, owner);
        break;
      }
      default:
        addcommand(menu, item, owner);
        break;
    }
  }
  if (owner == nullptr) return;
  const windowid h = owner->handle();
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, h] {
    Window* w = Window::fromhandle(h);
    if (w == nullptr) return;
    // The owner hears of the popup before the update pass, so the pass sees any change its handler
    // makes to the menu. That handler may also destroy the window, hence the second handle lookup
    // before w is used again.
    w->sendmessage(kMsgInitMenuPopup, reinterpret_cast<uintptr_t>(menu), 0);
    if (Window::fromhandle(h) == w) updateactions(menu, w);
  });
  // The whole menu has closed once its outermost popup hides.
  QObject::connect(menu, &QMenu::aboutToHide, menu, [menu, h] {
    for (QWidget* p = menu->parentWidget(); p != nullptr; p = p->parentWidget())
      if (auto* m = qobject_cast<QMenu*>(p); m != nullptr && m->isVisible()) return;
    if (Window* w = Window::fromhandle(h)) w->sendmessage(kMsgMenuSelect, 0xFFFF0000u, 0);
  });
}

}  // namespace

// The parent, when there is one, deletes the menu along with itself; otherwise the caller must.
QMenu* buildmenu(const std::vector<menuitem>& items, Window* owner, QWidget* parent) {
  auto* menu = new QMenu(parent);
  fillmenu(menu, items, owner);
  return menu;
}

QMenuBar* buildmenubar(const menubar& model, Window* owner, QWidget* parent) {
  auto* bar = new QMenuBar(parent);
  for (const menuitem& item : model.items) {
    if (item.kind == menuitemkind::popup) {
      QMenu* m = bar->addMenu(QString::fromStdString(item.text));
      fillmenu(m, item.items, owner);
    } else if (item.kind == menuitemkind::command) {
      QAction* a = bar->addAction(QString::fromStdString(item.text));
      const windowid h = owner != nullptr ? owner->handle() : kNoWindow;
      const uint32_t id = item.id;
      QObject::connect(a, &QAction::triggered, bar, [h, id] { postmessage(h, kMsgCommand, id, 0); });
    }
  }
  return bar;
}

// The same pass as updateactions, but on a model. The check style changes only while the item is
// checked, so an unticked item keeps its style and makecommand still makes it checkable.
void updatemenu(std::vector<menuitem>& items, Window* owner) {
  for (menuitem& item : items) {
    if (item.kind == menuitemkind::popup) {
      updatemenu(item.items, owner);
      continue;
    }
    if (item.kind != menuitemkind::command || item.id == 0) continue;
    CommandUI ui(item.id);
    updatecommand(owner, ui);
    item.enabled = ui.enabled();
    item.checked = ui.check() != 0;
    if (ui.check() != 0) item.checkstyle = ui.radio() ? menucheckstyle::radio : menucheckstyle::checkbox;
    if (ui.textset()) item.text = ui.text();
  }
}

uint32_t trackpopupmenu(const std::vector<menuitem>& items, uint32_t flags, winpoint screen, Window* owner) {
  uint32_t chosen = 0;
  if (popupmenuhook()) {
    menubar model;
    model.items = items;
    chosen = popupmenuhook()(model, screen);
  } else {
    // No owner is passed, so the actions post nothing and no update pass runs: items show the
    // state the model gives them. The owner's widget serves only as parent.
    QMenu* menu = buildmenu(items, nullptr, owner != nullptr ? owner->widget() : nullptr);
    // Items of a column grid are chosen without exec answering them.
    for (QAction* c : shownactions(menu))
      QObject::connect(c, &QAction::triggered, menu, [c, &chosen] { chosen = c->data().toUInt(); });
    // Blocks until the menu closes, which keeps the reference to chosen in the slots valid. A null
    // answer means a dismissal, leaving 0, or a grid choice that a slot has already stored.
    QAction* a = menu->exec(QPoint(screen.x, screen.y));
    if (a != nullptr) chosen = a->data().toUInt();
    delete menu;
  }
  // For a chosen id of 40, the flag makes the call return 40 and post nothing; without it 40 is
  // posted to the owner and the call returns 1.
  if (flags & kTrackReturnCmd) return chosen;
  if (chosen != 0 && owner != nullptr) owner->postmessage(kMsgCommand, chosen, 0);
  return chosen != 0 ? 1 : 0;
}

// Depth first, and the first match wins. A popup is never matched by its own id, only searched.
// The pointer lasts until the vector holding the item changes.
menuitem* findmenuitem(std::vector<menuitem>& items, uint32_t id) {
  for (menuitem& m : items) {
    if (m.kind != menuitemkind::popup && m.kind != menuitemkind::separator && m.id == id) return &m;
    if (menuitem* found = findmenuitem(m.items, id)) return found;
  }
  return nullptr;
}

// Only the model changes, here and in the functions below; a bar already built has actions of its
// own until it is built again, as FrameWindow::refreshmenu does.
bool modifymenuitem(menubar& menu, uint32_t id, const std::string& text, uint32_t newid) {
  menuitem* m = findmenuitem(menu.items, id);
  if (m == nullptr) return false;
  m->text = text;
  m->id = newid;
  return true;
}

bool checkmenuitem(menubar& menu, uint32_t id, bool checked) {
  menuitem* m = findmenuitem(menu.items, id);
  if (m == nullptr) return false;
  m->checked = checked;
  return true;
}

bool enablemenuitem(menubar& menu, uint32_t id, bool enabled) {
  menuitem* m = findmenuitem(menu.items, id);
  if (m == nullptr) return false;
  m->enabled = enabled;
  return true;
}

namespace {
bool removefrom(std::vector<menuitem>& items, uint32_t id) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->kind != menuitemkind::popup && it->kind != menuitemkind::separator && it->id == id) {
      // Erasing invalidates the iterator, so the search ends at once and later items with the same
      // id stay. A popup left empty stays too.
      items.erase(it);
      return true;
    }
    if (removefrom(it->items, id)) return true;
  }
  return false;
}
}  // namespace

bool removemenuitem(menubar& menu, uint32_t id) { return removefrom(menu.items, id); }

// The position counts from 0 over all top-level items, not just the popups.
std::vector<menuitem>* menupopup(menubar& menu, size_t position) {
  if (position >= menu.items.size() || menu.items[position].kind != menuitemkind::popup) return nullptr;
  return &menu.items[position].items;
}

bool translateaccelerator(Window* target, const std::vector<accelerator>& table, const winmsg& msg) {
  if (target == nullptr) return false;
  const bool keydown = msg.message == kMsgKeyDown || msg.message == kMsgSysKeyDown;
  const bool character = msg.message == kMsgChar || msg.message == kMsgSysChar;
  if (!keydown && !character) return false;
  // Modifiers come from the recorded key state, so that must be up to date before this call. A
  // system key message counts as Alt by itself.
  const bool shift = getkeystate(kKeyShift) & kKeyStateDown;
  const bool control = getkeystate(kKeyControl) & kKeyStateDown;
  const bool alt = (getkeystate(kKeyMenu) & kKeyStateDown) || msg.message == kMsgSysKeyDown || msg.message == kMsgSysChar;
  for (const accelerator& a : table) {
    const bool virt = (a.flags & kAccelVirtKey) != 0;
    // Virtual-key entries answer key-down messages and the others characters, so one entry cannot
    // fire on both messages of a single press.
    if (virt != keydown || a.key != msg.wparam) continue;
    if (virt) {
      // Modifiers must match exactly: an entry for Ctrl+S does not fire on Ctrl+Shift+S. Character
      // entries compare Alt alone.
      if (((a.flags & kAccelShift) != 0) != shift || ((a.flags & kAccelControl) != 0) != control ||
          ((a.flags & kAccelAlt) != 0) != alt)
        continue;
    } else if (((a.flags & kAccelAlt) != 0) != alt) {
      continue;
    }
    // Sent, not posted, so the command has run by the time true is returned, and the target may
    // have been destroyed by it. True means an entry matched, whether or not a handler took the
    // command.
    target->sendmessage(kMsgCommand, makewparam(a.command, kNotifyAccelerator), 0);
    return true;
  }
  return false;
}

}  // namespace qb::desk
