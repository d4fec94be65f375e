/*
 * Opens a separate tree window in place of a combo's own list and carries the choice back by
 * posted messages. A click on the arrow calls ShowPopup, which builds the tree and posts
 * kMsgTreeCreated; the listener then fills it. A choice posts kMsgChoiceMade, and the popup closes
 * when the listener accepts it. The messages are posted, not handled on the spot, because hiding
 * the popup destroys the tree that may still be inside its own event. The items hold bare pointers
 * to objects which the popup owns and frees when its window is destroyed.
 */
#include "ui/controls/treecombo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTreeWidget>

#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"

namespace {

constexpr int kObjectRole = Qt::UserRole + 1;

// Null for no item and for an item inserted without an object.
CTreeComboObject* objectof(const QTreeWidgetItem* item) {
  return item != nullptr ? static_cast<CTreeComboObject*>(item->data(0, kObjectRole).value<void*>()) : nullptr;
}

int screenheight() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s != nullptr ? s->geometry().height() : 0;
}

}  // namespace

// ---- the tree

QTreeWidget* CPopupTreeForCombo::tree() const { return qobject_cast<QTreeWidget*>(widget()); }

// The item keeps the bare pointer, so it is read before the object is moved into objects_. Growth
// of the vector moves only the owning pointers, and the address in the item stays good. Without a
// tree the result is null and the object is freed on return.
QTreeWidgetItem* CPopupTreeForCombo::InsertItem(const std::string& text, QTreeWidgetItem* parent,
                                                std::unique_ptr<CTreeComboObject> object) {
  QTreeWidget* t = tree();
  if (t == nullptr) return nullptr;
  auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(t);
  item->setText(0, QString::fromStdString(text));
  item->setData(0, kObjectRole, QVariant::fromValue<void*>(object.get()));
  if (object != nullptr) objects_.push_back(std::move(object));
  return item;
}

// setCurrentItem signals the change before it returns, so the flag must be off during the call.
// The former value is put back because the call may come from within the user's own click or key.
void CPopupTreeForCombo::SetCurrentItem(QTreeWidgetItem* item) {
  if (QTreeWidget* t = tree()) {
    const bool was = userinput_;
    userinput_ = false;
    t->setCurrentItem(item);
    userinput_ = was;
  }
}

CTreeComboObject* CPopupTreeForCombo::CurrentObject() const {
  QTreeWidget* t = tree();
  return t != nullptr ? objectof(t->currentItem()) : nullptr;
}

std::string CPopupTreeForCombo::CurrentText() const {
  QTreeWidget* t = tree();
  return t != nullptr && t->currentItem() != nullptr ? t->currentItem()->text(0).toStdString() : std::string();
}

void CPopupTreeForCombo::connectsignals() {
  QTreeWidget* t = tree();
  if (t == nullptr) return;
  // Only what the user does counts as a choice; the filler's own current
  // item does not.
  QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
    if (userinput_ && now != nullptr && ownercombo != nullptr) ownercombo->postmessage(CBRDTreeCombo::kMsgChoiceMade);
  });
  QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [this](QTreeWidgetItem*, int) {
    if (ownercombo != nullptr) ownercombo->postmessage(CBRDTreeCombo::kMsgChoiceMade);
  });
}

intptr_t CPopupTreeForCombo::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgDestroy: {
      // The base takes its turn first, so the objects are still there while the window is being
      // torn down.
      const intptr_t r = qb::desk::Window::windowproc(message, wparam, lparam);
      objects_.clear();
      return r;
    }
    case qb::kMsgKillFocus: {
      const intptr_t r = qb::desk::Window::windowproc(message, wparam, lparam);
      // Focus going back to the combo is its arrow's business.
      if (ownercombo != nullptr && static_cast<qb::windowid>(wparam) != ownercombo->handle())
        ownercombo->postmessage(CBRDTreeCombo::kMsgTreeLostFocus);
      return r;
    }
    case qb::kMsgLButtonDown:
    case qb::kMsgKeyDown: {
      if (message == qb::kMsgLButtonDown) {
        QTreeWidget* t = tree();
        if (t != nullptr && t->currentItem() != nullptr && ownercombo != nullptr) {
          // The click comes in the tree's coordinates, while itemAt expects those of the viewport.
          const QPoint at = t->viewport()->mapFrom(t, QPoint(qb::xparam(lparam), qb::yparam(lparam)));
          QTreeWidgetItem* hit = t->itemAt(at);
          // Clicking the current item again chooses it again.
          if (hit != nullptr && objectof(hit) == objectof(t->currentItem()))
            ownercombo->postmessage(CBRDTreeCombo::kMsgChoiceMade);
        }
      }
      // The tree changes its current item inside the default processing, so the flag is up for
      // just that call. Changes at other times are not taken for a choice.
      userinput_ = true;
      const intptr_t r = qb::desk::Window::windowproc(message, wparam, lparam);
      userinput_ = false;
      return r;
    }
    default:
      return qb::desk::Window::windowproc(message, wparam, lparam);
  }
}

// ---- the combo

CBRDTreeCombo::~CBRDTreeCombo() { HidePopup(); }

// With a combo from 880 to 900, a height of 200 and a screen of 1080, the popup would end at 1100,
// so it goes above, from 680 to 880. One ending exactly at the screen's bottom also goes above.
qb::winrect CBRDTreeCombo::PopupRect(const qb::winrect& combo, int width, int height, int screenh) {
  qb::winrect r;
  r.left = combo.left;
  r.right = combo.left + width;
  if (combo.bottom + height < screenh) {
    r.top = combo.bottom;
    r.bottom = combo.bottom + height;
  } else {
    r.top = combo.top - height;
    r.bottom = combo.top;
  }
  return r;
}

bool CBRDTreeCombo::ShowPopup() {
  if (!exists()) return false;
  const qb::winrect r = PopupRect(windowrect(), popupwidth, popupheight, screenheight());
  if (popup_.exists()) return true;
  popup_.ownercombo = this;
  QWidget* w = qb::desk::makecontrol("SysTreeView32",
                                     qb::kStylePopup | qb::kStyleVisible | qb::kStyleClipSiblings | qb::kStyleBorder,
                                     "", nullptr);
  auto* t = qobject_cast<QTreeWidget*>(w);
  if (t == nullptr) {
    delete w;
    return false;
  }
  t->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  t->setHeaderHidden(true);
  t->setRootIsDecorated(true);
  t->setDragDropMode(QAbstractItemView::NoDragDrop);
  t->setGeometry(r.left, r.top, r.width(), r.height());
  // A tree that could not be attached has no owner yet and is deleted here.
  if (!popup_.attach(t, nullptr, 0)) {
    delete t;
    return false;
  }
  // This needs the attached widget, since tree() finds the tree through it.
  popup_.connectsignals();
  t->show();
  // The tree is filled after ShowPopup has returned; the popup may have closed by then, which is
  // why the handler asks again whether it exists.
  postmessage(kMsgTreeCreated);
  return true;
}

bool CBRDTreeCombo::HidePopup() {
  if (popup_.exists()) popup_.destroywindow();
  return true;
}

void CBRDTreeCombo::SetChoice(std::unique_ptr<CTreeComboObject> object, const std::string& text, int value) {
  // This frees the object of the choice before, so a pointer from an earlier ChosenObject() is no
  // longer usable.
  chosen_ = std::move(object);
  chosenvalue = value;
  settext(text);
  const int index = addstring(text);
  if (index >= 0) setcursel(index);
}

intptr_t CBRDTreeCombo::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgLButtonDown:
    case qb::kMsgLButtonDblClk: {
      const qb::winrect c = clientrect();
      // Only the arrow square opens the tree; the combo's own list never does.
      if (qb::xparam(lparam) >= c.width() - c.height() && parent() != nullptr) {
        dropped = dropped == 0 ? 1 : 0;
        // The tree posts nothing when the focus goes back to the combo, so a click on the arrow
        // still finds the popup open and closes it. Were it hidden by then, the same click would
        // open it again.
        if (popup_.exists()) HidePopup();
        else ShowPopup();
      }
      return 0;
    }
    case qb::kMsgLButtonUp:
      return 0;
    case qb::kMsgKillFocus: {
      const intptr_t r = qb::desk::ComboBox::windowproc(message, wparam, lparam);
      // Focus moving into the popup must not close it; focus going anywhere else does.
      if (!popup_.exists() || static_cast<qb::windowid>(wparam) != popup_.handle()) HidePopup();
      return r;
    }
    case kMsgChoiceMade:
      if (listener != nullptr && listener->AcceptChoice(this, sourcekey)) HidePopup();
      return 0;
    case kMsgTreeCreated:
      if (listener != nullptr && popup_.exists()) listener->FillTree(this, sourcekey, sourceoption);
      return 0;
    case kMsgTreeLostFocus:
      HidePopup();
      return 0;
    default:
      return qb::desk::ComboBox::windowproc(message, wparam, lparam);
  }
}
