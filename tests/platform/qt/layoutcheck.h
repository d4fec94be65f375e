// What is wrong with a dialog's layout as it is shown: a control whose text
// does not fit in it, a control outside the dialog, two controls over each
// other. Shared by the template check and the tests of dialogs that move
// their controls when they open.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/base/winstyles.h"
#include "platform/qt/window.h"

namespace qbtest {

// The text as a control shows it: "&X" is X, "&&" one "&".
inline QString shownmnemonictext(const QString& t) {
  QString out;
  for (qsizetype k = 0; k < t.size(); ++k) {
    if (t[k] == u'&' && k + 1 < t.size()) ++k;
    out += t[k];
  }
  return out;
}

namespace detail {

// The style options a button paints with, taken through a pointer to the
// member: the widgets are not of these types, so a cast to one would be
// undefined.
struct PushPeek : QPushButton {
  using QPushButton::initStyleOption;
};
struct CheckPeek : QCheckBox {
  using QCheckBox::initStyleOption;
};
struct RadioPeek : QRadioButton {
  using QRadioButton::initStyleOption;
};

inline std::string describe(const QWidget* w) {
  const char* kind = w->metaObject()->className();
  QString text;
  if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
  else if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
  else if (auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title();
  const QRect r = w->geometry();
  return std::string(kind) + " \"" + text.toStdString() + "\" at " + std::to_string(r.x()) + "," +
         std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
}

// The part of the control its text is drawn in, and the text; false for a
// control without a text of its own to fit.
inline bool textroom(QWidget* w, QRect* room, QString* text, int* flags) {
  *flags = Qt::TextShowMnemonic;
  if (auto* l = qobject_cast<QLabel*>(w)) {
    if (!l->pixmap().isNull() || l->text().isEmpty()) return false;
    *room = l->contentsRect();
    *text = l->text();
    // Only a label with a buddy reads "&" as a mnemonic.
    *flags = (l->wordWrap() ? Qt::TextWordWrap : 0) | (l->buddy() != nullptr ? Qt::TextShowMnemonic : 0);
    return true;
  }
  if (auto* g = qobject_cast<QGroupBox*>(w)) {
    if (g->title().isEmpty()) return false;
    // The title sits on the frame's top, a character in from either edge.
    const QFontMetrics fm(g->font());
    const int in = fm.averageCharWidth();
    *room = QRect(in, 0, g->width() - 2 * in, fm.height());
    *text = g->title();
    return true;
  }
  if (auto* b = qobject_cast<QPushButton*>(w)) {
    // An owner-drawn button draws itself; its text is only its name.
    const qb::desk::Window* win = qb::desk::Window::fromwidget(b);
    if (win != nullptr && (win->style() & qb::kButtonKindMask) == qb::kButtonOwnerDraw) return false;
    // So does a button whose face is its picture.
    if (b->property("qbpictureonly").toBool()) return false;
    if (b->text().isEmpty()) return false;
    QStyleOptionButton o;
    (b->*(&PushPeek::initStyleOption))(&o);
    *room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &o, b);
    if (!b->icon().isNull()) room->setLeft(room->left() + b->iconSize().width() + 4);
    *text = b->text();
    return true;
  }
  if (auto* b = qobject_cast<QCheckBox*>(w)) {
    if (b->text().isEmpty()) return false;
    QStyleOptionButton o;
    (b->*(&CheckPeek::initStyleOption))(&o);
    *room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &o, b);
    *text = b->text();
    return true;
  }
  if (auto* b = qobject_cast<QRadioButton*>(w)) {
    if (b->text().isEmpty()) return false;
    QStyleOptionButton o;
    (b->*(&RadioPeek::initStyleOption))(&o);
    *room = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &o, b);
    *text = b->text();
    return true;
  }
  return false;
}

// A group box, a frame or a picture that other controls lie on.
inline bool isframe(const QWidget* w) {
  if (qobject_cast<const QGroupBox*>(w) != nullptr) return true;
  if (auto* l = qobject_cast<const QLabel*>(w)) {
    const qb::desk::Window* win = qb::desk::Window::fromwidget(l);
    const uint32_t kind = win != nullptr ? win->style() & qb::kStaticKindMask : 0;
    return kind == qb::kStaticBitmap || kind == qb::kStaticIcon;
  }
  auto* f = qobject_cast<const QFrame*>(w);
  return f != nullptr && f->metaObject() == &QFrame::staticMetaObject;
}

// A control that heads a group box: it lies on the box's top edge, within
// its width (a check box that switches the group, say).
inline bool headsgroup(const QWidget* group, const QWidget* w) {
  if (qobject_cast<const QGroupBox*>(group) == nullptr) return false;
  const QRect g = group->geometry(), r = w->geometry();
  const int band = QFontMetrics(group->font()).height();
  return r.left() >= g.left() && r.right() <= g.right() && r.top() <= g.top() + band && r.bottom() <= g.top() + band + r.height() &&
         r.bottom() >= g.top();
}

// A box over one cell of a list or tree, as the list edits that cell in
// place: it covers the cell exactly.
inline bool editsacell(const QWidget* view, const QWidget* w) {
  auto* v = qobject_cast<const QAbstractItemView*>(view);
  if (v == nullptr || v->model() == nullptr || v->viewport() == nullptr) return false;
  const QAbstractItemModel* m = v->model();
  for (int row = 0; row < m->rowCount(v->rootIndex()); ++row)
    for (int column = 0; column < m->columnCount(v->rootIndex()); ++column) {
      const QRect cell = v->visualRect(m->index(row, column, v->rootIndex()));
      if (cell.isEmpty()) continue;
      const QRect shown(v->viewport()->mapTo(v->parentWidget(), cell.topLeft()), cell.size());
      if (shown == w->geometry()) return true;
    }
  return false;
}

}  // namespace detail

// Every fault of the dialog's visible controls (its direct children), one
// line each; empty when the layout is sound.
inline std::vector<std::string> layoutfaults(QWidget* dialog) {
  std::vector<std::string> out;
  std::vector<QWidget*> controls;
  for (QObject* o : dialog->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w == nullptr || w->isWindow() || !w->isVisibleTo(dialog)) continue;
    controls.push_back(w);
  }
  const QRect inside(QPoint(0, 0), dialog->size());
  for (QWidget* w : controls) {
    const std::string me = detail::describe(w);
    if (!inside.contains(w->geometry())) out.push_back(me + ": outside the dialog's " +
                                                      std::to_string(inside.width()) + "x" +
                                                      std::to_string(inside.height()));
    QRect room;
    QString text;
    int flags = 0;
    if (detail::textroom(w, &room, &text, &flags)) {
      const QFontMetrics fm(w->font());
      const QString shown = (flags & Qt::TextShowMnemonic) ? shownmnemonictext(text) : text;
      QRect need;
      if (flags & Qt::TextWordWrap) {
        need = fm.boundingRect(QRect(0, 0, std::max(1, room.width()), 100000), Qt::TextWordWrap, shown);
        // A word too long for a line stays whole and runs past the edge.
        for (const QString& word : shown.split(u' ', Qt::SkipEmptyParts))
          need.setWidth(std::max(need.width(), fm.horizontalAdvance(word)));
      } else {
        need = QRect(0, 0, fm.horizontalAdvance(shown), fm.height());
      }
      if (need.width() > room.width() || need.height() > room.height())
        out.push_back(me + ": its text needs " + std::to_string(need.width()) + "x" + std::to_string(need.height()) +
                      ", has " + std::to_string(room.width()) + "x" + std::to_string(room.height()));
    }
  }
  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const QRect a = controls[i]->geometry(), b = controls[j]->geometry();
      if (!a.intersects(b)) continue;
      // A frame holds what lies wholly inside it, and a group box its head.
      if (detail::isframe(controls[i]) && a.contains(b)) continue;
      if (detail::isframe(controls[j]) && b.contains(a)) continue;
      if (detail::headsgroup(controls[i], controls[j]) || detail::headsgroup(controls[j], controls[i])) continue;
      if (detail::editsacell(controls[i], controls[j]) || detail::editsacell(controls[j], controls[i])) continue;
      // Two controls at one place are alternatives the dialog shows one at
      // a time.
      if (a == b) continue;
      out.push_back(detail::describe(controls[i]) + " overlaps " + detail::describe(controls[j]));
    }
  return out;
}

}  // namespace qbtest
