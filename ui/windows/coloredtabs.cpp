/*
 * Paints each tab itself in paintEvent, in index order, and leaves the look of a single tab to the
 * overridable DrawTab. DrawTab uses up its rectangle from the left, fill first, then icon, then
 * text in what remains.
 */
#include "ui/windows/coloredtabs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

namespace qb::ui {

namespace {

// The height of a raised edge, which the unselected tabs sit below.
constexpr int kEdgeHeight = 2;

}  // namespace

// The palette is read once here, so a later palette change leaves the background as it is until
// SetBackgroundColour is called.
CColoredTabCtrl::CColoredTabCtrl(QWidget* parent)
    : QTabBar(parent), background_(QApplication::palette().color(QPalette::Button)) {}

void CColoredTabCtrl::SetBackgroundColour(QColor c) {
  background_ = c;
  update();
}

void CColoredTabCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int i = 0; i < count(); ++i) {
    const QRect r = tabRect(i);
    if (!r.isValid()) continue;
    p.save();
    DrawTab(p, i, r.normalized(), i == currentIndex());
    p.restore();
  }
}

void CColoredTabCtrl::DrawTab(QPainter& p, int index, QRect r, bool selected) {
  const QFontMetrics metrics(font());
  r.setTop(r.top() + kEdgeHeight);
  p.fillRect(r, background_);
  const QIcon icon = tabIcon(index);
  if (!icon.isNull()) {
    r.setLeft(r.left() + metrics.horizontalAdvance(QLatin1Char(' ')));
    const QSize size = iconSize();
    p.drawPixmap(r.left(), r.top(), icon.pixmap(size));
    r.setLeft(r.left() + size.width());
  }
  p.setPen(palette().color(QPalette::ButtonText));
  // A tab's text is read up to 63 characters.
  const QString text = tabText(index).left(63);
  // The selected tab takes back the two pixels, so its text is centred over the full tab height.
  if (selected) {
    r.setTop(r.top() - kEdgeHeight);
    p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text);
  } else {
    p.drawText(r, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, text);
  }
}

}  // namespace qb::ui
