/*
 * Lets a Qt list widget show rows that the program paints itself. createlist() or subclasslist()
 * obtains the widget, and takeover() then installs a RowDelegate on it. When Qt paints a row, the
 * delegate has paintrow() fill a listdrawitem and call drawitem() on an off-screen context, then
 * copies that image into the list. The data words are kept in the widget's own items, so they go
 * when their row goes.
 */
#include "platform/qt/ownerlists.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QStyledItemDelegate>

#include "platform/base/winstyles.h"
#include "platform/qt/qtdc.h"

namespace qb::desk {

namespace {

colorref fromqt(const QColor& c) { return rgbcolor(c.red(), c.green(), c.blue()); }

// Hands each row's painting to the list's drawitem().
class RowDelegate : public QStyledItemDelegate {
 public:
  RowDelegate(OwnerDrawListBox* owner, QObject* parent) : QStyledItemDelegate(parent), owner_(owner) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    // A row without area has nothing to show and would ask for an image without pixels.
    if (r.width() <= 0 || r.height() <= 0) return;
    // The context has its own origin, so drawitem() finds the row at 0,0 wherever the list has
    // scrolled it. A row 120 by 16 at y 48 is painted as 0,0,120,16 and copied to y 48.
    QtDC dc(r.width(), r.height(), getsyscolour(syscolour::window));
    owner_->paintrow(&dc, index.row(), winrect{0, 0, r.width(), r.height()},
                     (option.state & QStyle::State_Selected) != 0, (option.state & QStyle::State_HasFocus) != 0);
    painter->drawImage(r.topLeft(), dc.image());
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    (void)option;
    // A row is as wide as the list shows it: no sideways scrolling.
    auto* l = qobject_cast<QListWidget*>(owner_->widget());
    const int width = l != nullptr ? l->viewport()->width() : 0;
    return QSize(width > 0 ? width : 1, owner_->measureitem(index.row()));
  }

 private:
  // Not owned: the list box must live for as long as the widget can still ask for painting.
  OwnerDrawListBox* owner_;
};

QListWidget* listof(const Window* w) { return qobject_cast<QListWidget*>(w->widget()); }

}  // namespace

colorref getsyscolour(syscolour which) {
  const QPalette pal = QApplication::palette();
  switch (which) {
    case syscolour::window: return fromqt(pal.color(QPalette::Base));
    case syscolour::windowtext: return fromqt(pal.color(QPalette::Text));
    case syscolour::highlight: return fromqt(pal.color(QPalette::Highlight));
    case syscolour::highlighttext: return fromqt(pal.color(QPalette::HighlightedText));
    case syscolour::graytext: return fromqt(pal.color(QPalette::Disabled, QPalette::Text));
  }
  // Reached only by a value outside the enumeration, which gives white.
  return rgbcolor(255, 255, 255);
}

const MessageMap* OwnerDrawListBox::classmap() {
  static const MessageMap map{ListBox::classmap(), {}};
  return &map;
}

bool OwnerDrawListBox::createlist(const winrect& rect, Window* parent, uint32_t id, uint32_t style) {
  if (exists() || parent == nullptr || parent->widget() == nullptr) return false;
  QWidget* w = makecontrol("listbox", style | kListOwnerDrawFixed, std::string(), parent->widget());
  if (w == nullptr) return false;
  w->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  // attach() comes before takeover(), which finds the list through widget(). If it fails, the new
  // control is deleted so that no stray child stays in the parent.
  if (!attach(w, parent, id)) {
    delete w;
    return false;
  }
  connectnotifications(this, "listbox", style);
  takeover();
  w->show();
  return true;
}

bool OwnerDrawListBox::subclasslist(uint32_t id, Window* parent) {
  if (!subclassdlgitem(id, parent)) return false;
  takeover();
  return true;
}

void OwnerDrawListBox::takeover() {
  if (QListWidget* l = listof(this)) {
    // setItemDelegate() does not take ownership; the list, as the delegate's parent, deletes it.
    l->setItemDelegate(new RowDelegate(this, l));
    // Qt may now measure one row and use its size for all, so differing heights from measureitem()
    // count only after setvariableheights().
    l->setUniformItemSizes(true);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
}

void OwnerDrawListBox::setvariableheights() {
  // A second call finds the flag already cleared and spares the list a new layout.
  if (QListWidget* l = listof(this); l != nullptr && l->uniformItemSizes()) {
    l->setUniformItemSizes(false);
    l->doItemsLayout();
  }
}

void OwnerDrawListBox::setitemheight(int height) {
  if (height < 1) return;
  itemheight_ = height;
  if (QListWidget* l = listof(this)) l->doItemsLayout();
}

void OwnerDrawListBox::setitemdata(int index, uintptr_t data) {
  QListWidget* l = listof(this);
  if (l == nullptr || index < 0 || index >= l->count()) return;
  // Stored as a 64-bit number, which holds a data word on 32-bit and 64-bit platforms alike.
  l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
}

uintptr_t OwnerDrawListBox::getitemdata(int index) const {
  QListWidget* l = listof(this);
  if (l == nullptr || index < 0 || index >= l->count()) return 0;
  // A row that was never given a word answers 0, as does an index out of range, so 0 alone does
  // not tell whether the row exists.
  return static_cast<uintptr_t>(l->item(index)->data(Qt::UserRole).toULongLong());
}

bool OwnerDrawListBox::getsel(int index) const {
  QListWidget* l = listof(this);
  return l != nullptr && index >= 0 && index < l->count() && l->item(index)->isSelected();
}

void OwnerDrawListBox::clearselection() {
  if (QListWidget* l = listof(this)) {
    // The list's own signals are held back, so slots connected to them do not take this for a
    // choice by the user.
    const QSignalBlocker block(l);
    l->clearSelection();
    l->setCurrentRow(-1);
  }
}

void OwnerDrawListBox::paintrow(QtDC* dc, int index, const winrect& rect, bool selected, bool focused) {
  listdrawitem item;
  item.index = index;
  item.data = getitemdata(index);
  item.action = kDrawEntire;
  // A selected row that also has the focus gets 0x1 | 0x10 = 0x11; test the bits, not the whole
  // value.
  item.state = (selected ? static_cast<uint32_t>(kItemSelected) : 0u) | (focused ? static_cast<uint32_t>(kItemFocus) : 0u);
  item.dc = dc;
  item.rect = rect;
  drawitem(item);
}

}  // namespace qb::desk
