/*
 * Draws and tracks the program's picture buttons. The split and PNG buttons put an event filter on
 * their Qt widget that takes over its paint event, while their windowproc keeps a hover flag and
 * asks for a repaint when it changes. The filter holds the button's window id and looks the owner
 * up at each paint to read its state. The remaining buttons rely on the toolkit's bitmaps and only
 * adjust their focus or pushed state.
 */
#include "ui/common/controls/buttons.h"

#include <QAbstractButton>
#include <QIcon>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPixmap>
#include <QWidget>

#include "platform/base/resources.h"
#include "platform/base/winstyles.h"

namespace {

// A missing or unreadable resource gives a null image of size 0 x 0, which callers test for or use
// as "no picture".
QImage resourceimage(uint32_t id) {
  const auto bytes = qb::res::image(id);
  QImage image;
  if (!bytes.empty()) image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
  return image;
}

// CSplitButton::DropIcon in the header repeats this number; the two must stay the same, because
// the face paints the picture DropIcon names.
constexpr uint32_t kDropMark = 12479;

// A PNG button draws itself: its picture, a frame while the pointer is
// over it and the focus mark; never its text, which stays its name.
class PngFace : public QObject {
 public:
  // The widget is the parent, so Qt deletes the filter together with it.
  PngFace(QObject* parent, qb::windowid button) : QObject(parent), button_(button) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* b = qobject_cast<QAbstractButton*>(watched);
    auto* owner = dynamic_cast<CPngButton*>(qb::desk::Window::fromhandle(button_));
    // False hands the event on to the widget's normal painting, as happens for a button whose
    // picture is not loaded.
    if (b == nullptr || owner == nullptr || b->icon().isNull()) return false;
    QPainter p(b);
    const QRect r = b->rect();
    const QPalette& pal = b->palette();
    p.fillRect(r, pal.color(QPalette::Button));
    // The frame shows only under the pointer, sunk while pushed.
    if (owner->IsHovered()) {
      const bool down = b->isDown();
      p.setPen(pal.color(down ? QPalette::Dark : QPalette::Light));
      p.drawLine(r.topLeft(), r.topRight());
      p.drawLine(r.topLeft(), r.bottomLeft());
      p.setPen(pal.color(down ? QPalette::Light : QPalette::Dark));
      p.drawLine(r.bottomLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomRight());
    }
    if (b->hasFocus()) {
      QPen dots(pal.color(QPalette::WindowText), 1, Qt::DotLine);
      p.setPen(dots);
      // A one-pixel outline drawn by drawRect reaches one pixel past the rectangle's size, so -2
      // at the right and bottom leaves the same one-pixel margin as 1 at the left and top.
      p.drawRect(r.adjusted(1, 1, -2, -2));
    }
    // Three pixels stay free on each side, matching the 6 that SizeToIcon adds. A picture larger
    // than the remaining space is scaled down into it; a smaller one is never enlarged.
    const QSize size(std::max(1, r.width() - 6), std::max(1, r.height() - 6));
    const QPixmap picture = b->icon().pixmap(b->iconSize(), b->isEnabled() ? QIcon::Normal : QIcon::Disabled);
    p.drawPixmap(QRect(QPoint(3, 3), size.boundedTo(picture.size())), picture);
    return true;
  }

 private:
  qb::windowid button_;
};

// A split button draws itself: its background, the border (always unless
// flat, else only while pushed or under the pointer), the main icon at the
// left, the drop mark at the right and the caption centred between them.
class SplitFace : public QObject {
 public:
  SplitFace(QObject* parent, qb::windowid button) : QObject(parent), button_(button) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* b = qobject_cast<QAbstractButton*>(watched);
    auto* owner = dynamic_cast<CSplitButton*>(qb::desk::Window::fromhandle(button_));
    if (b == nullptr || owner == nullptr) return false;
    QPainter p(b);
    const QRect r = b->rect();
    const QPalette& pal = b->palette();
    const bool pushed = b->isDown(), disabled = !b->isEnabled(), hot = pushed || owner->IsHovered();
    const qb::colorref bg = owner->BackgroundColor();
    p.fillRect(r, owner->HasBackgroundColor() ? QColor(qb::redof(bg), qb::greenof(bg), qb::blueof(bg))
                                              : pal.color(QPalette::Button));
    // Light edges at the top left and dark ones at the bottom right look raised; pushing swaps
    // them, so the button looks sunk.
    auto frame = [&](const QRect& e) {
      p.setPen(pal.color(pushed ? QPalette::Dark : QPalette::Light));
      p.drawLine(e.topLeft(), e.topRight());
      p.drawLine(e.topLeft(), e.bottomLeft());
      p.setPen(pal.color(pushed ? QPalette::Light : QPalette::Dark));
      p.drawLine(e.bottomLeft(), e.bottomRight());
      p.drawLine(e.topRight(), e.bottomRight());
    };
    const int dropw = owner->DropIconWidth();
    if (hot || !owner->IsFlat()) {
      if (dropw <= 0) {
        frame(r);
      } else {
        // Two frames with one free column between them. In a button 100 wide with a mark 10 wide,
        // right() is 99, the main frame ends at 84 and the drop frame starts at 86, which is also
        // the left edge DropRect gives.
        frame(QRect(QPoint(r.left(), r.top()), QPoint(r.right() - dropw - 5, r.bottom())));
        frame(QRect(QPoint(r.right() - dropw - 3, r.top()), r.bottomRight()));
      }
    }
    // Icon, mark and caption all move one pixel right and down while pushed.
    const int shift = pushed ? 1 : 0;
    QRect text = r;
    if (!b->icon().isNull()) {
      const QSize s = b->iconSize();
      const QPixmap icon = b->icon().pixmap(s, disabled ? QIcon::Disabled : QIcon::Normal);
      p.drawPixmap(r.left() + 3 + shift, (r.height() - s.height()) / 2 + shift, icon);
      // The caption's area starts where the icon ends: 3 pixels of margin plus the icon's width.
      text.setLeft(r.left() + s.width() + 3);
    }
    if (dropw > 0) {
      const QImage mark = resourceimage(owner->DropIcon());
      p.drawImage(r.right() + 1 - dropw - 3 + shift, (r.height() - mark.height()) / 2 + shift, mark);
      text.setRight(text.right() + 3 - dropw);
    }
    if (!b->text().isEmpty()) {
      text.translate(shift - 5, shift);
      const int flags = Qt::AlignCenter | Qt::TextWordWrap;
      // A disabled caption is drawn twice, a light copy one pixel lower right and the dark one
      // over it, for an engraved look.
      if (disabled) {
        p.setPen(pal.color(QPalette::Light));
        p.drawText(text.translated(1, 1), flags, b->text());
        p.setPen(pal.color(QPalette::Dark));
      } else {
        p.setPen(pal.color(QPalette::ButtonText));
      }
      p.drawText(text, flags, b->text());
    }
    return true;
  }

 private:
  qb::windowid button_;
};

}  // namespace

// ---------------------------------------------------------------- split buttons

void CSplitButton::drawnbyitself() {
  // Without a widget nothing is installed, so the button paints itself only once one of the
  // setters has been called on an existing control.
  QWidget* w = widget();
  if (w == nullptr || w->findChild<SplitFace*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) return;
  w->installEventFilter(new SplitFace(w, handle()));
}

void CSplitButton::SetIcon(uint32_t imageid) {
  drawnbyitself();
  icon_ = 0;
  iconwidth_ = iconheight_ = 0;
  auto* b = qobject_cast<QAbstractButton*>(widget());
  if (imageid == 0) {
    if (b != nullptr) b->setIcon(QIcon());
    return;
  }
  const QImage image = resourceimage(imageid);
  if (image.isNull()) return;
  icon_ = imageid;
  iconwidth_ = image.width();
  iconheight_ = image.height();
  if (b != nullptr) {
    b->setIcon(QIcon(QPixmap::fromImage(image)));
    // The face takes both the pixmap's size and the caption's left edge from iconSize, so it has
    // to be the image's own size.
    b->setIconSize(image.size());
  }
}

void CSplitButton::ShowDropIcon(bool show) {
  drawnbyitself();
  if (!show) {
    // A width of 0 is what marks the drop part as absent for the painting, DropRect and the click
    // test.
    dropwidth_ = dropheight_ = 0;
    invalidate(true);
    return;
  }
  // The mark is already loaded, so neither a reload nor a repaint is needed.
  if (dropwidth_ > 0) return;
  const QImage image = resourceimage(kDropMark);
  dropwidth_ = image.width();
  dropheight_ = image.height();
  invalidate(true);
}

void CSplitButton::SetBackgroundColor(qb::colorref colour) {
  drawnbyitself();
  background_ = colour;
  hasbackground_ = true;
  if (QWidget* w = widget()) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Button, QColor(qb::redof(colour), qb::greenof(colour), qb::blueof(colour)));
    w->setPalette(palette);
  }
  invalidate(true);
}

qb::winrect CSplitButton::DropRect() const {
  if (dropwidth_ <= 0) return {};
  const qb::winrect c = clientrect();
  // Right and bottom lie outside the area: for a client width of 100 and a mark of 10 the drop
  // part covers columns 86 to 99. A change here needs the same change in the frames SplitFace
  // draws.
  return {c.right - dropwidth_ - 4, c.top, c.right, c.bottom};
}

intptr_t CSplitButton::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgLButtonDown: {
      const qb::winpoint p{qb::xparam(lparam), qb::yparam(lparam)};
      const qb::winrect d = DropRect();
      // A press on the drop part ends here and never reaches the base class, so the main button is
      // neither pushed nor clicked by it.
      if (dropwidth_ > 0 && p.x >= d.left && p.x < d.right && p.y >= d.top && p.y < d.bottom) {
        // The corner is converted to the screen, ready for a popup placed directly below the drop
        // part.
        OnDropDown(clienttoscreen({d.left, d.bottom}));
        return 0;
      }
      break;
    }
    case qb::kMsgMouseMove: {
      const qb::winpoint p{qb::xparam(lparam), qb::yparam(lparam)};
      const qb::winrect c = clientrect();
      // The position is tested because moves can also arrive from outside the button while it
      // holds the mouse during a press.
      const bool over = p.x >= 0 && p.y >= 0 && p.x < c.right && p.y < c.bottom;
      // A drag that started elsewhere does not light the button up.
      if ((wparam & qb::kButtonLeft) != 0 && !hover_) break;
      if (over != hover_) {
        hover_ = over;
        // The leave message is what clears the flag once the pointer is gone, so it is requested
        // anew on each entry.
        if (over) trackmouseleave();
        invalidate(true);
      }
      break;
    }
    case qb::kMsgMouseLeave:
      hover_ = false;
      invalidate(true);
      break;
    default:
      break;
  }
  return qb::desk::Button::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- buttons that keep their look

intptr_t CNoKillFocusButton::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The pushed look survives the focus going elsewhere.
  if (message == qb::kMsgKillFocus) return 0;
  return qb::desk::Button::windowproc(message, wparam, lparam);
}

bool AttachStyleButton(CNoKillFocusButton& button, uint32_t id, qb::desk::Window* parent, bool italic) {
  // A button already attached is not taken over again, so this can be called repeatedly to reload
  // its pictures.
  if (!button.exists() && !button.subclassdlgitem(id, parent)) return false;
  // The up picture is given twice, for the normal and the focused state; the second number is the
  // pushed picture and the last the greyed one.
  const bool loaded = italic ? button.loadbitmaps(684, 12013, 684, 12014) : button.loadbitmaps(12155, 682, 12155, 683);
  if (loaded) button.sizetocontent();
  return loaded;
}

void ShowStylePushed(qb::desk::Button* button, bool on) {
  if (button == nullptr) return;
  // Check and pushed state are separate in the toolkit: the check holds the value and the state
  // selects the picture.
  button->setcheck(on ? qb::kChecked : qb::kUnchecked);
  button->setstate(on);
}

bool CEditExpTreeBut::LoadExpressionBitmaps() { return loadbitmaps(341, 343, 341, 345); }

void CToggleButton::SetPushed(bool on) {
  // The pushed picture follows, not only the toolkit's look.
  setstate(on);
}

// ---------------------------------------------------------------- PNG buttons

bool CPngButton::LoadPng(uint32_t imageid) {
  // Minus one means no picture and makes SizeToIcon do nothing. The old icon is removed before
  // loading, so after a failure the face steps aside and the button is painted normally with its
  // text.
  width_ = height_ = -1;
  auto* b = qobject_cast<QAbstractButton*>(widget());
  if (b != nullptr) {
    b->setIcon(QIcon());
    b->setProperty("qbpictureonly", false);
  }
  const QImage image = resourceimage(imageid);
  if (image.isNull()) return false;
  width_ = image.width();
  height_ = image.height();
  if (b != nullptr) {
    b->setIcon(QIcon(QPixmap::fromImage(image)));
    b->setIconSize(image.size());
    if (b->findChild<PngFace*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
      b->installEventFilter(new PngFace(b, handle()));
    // Tells those who lay buttons out that this one shows no text.
    b->setProperty("qbpictureonly", true);
    b->update();
  }
  return true;
}

void CPngButton::SizeToIcon() {
  if (width_ < 0 || height_ < 0) return;
  QWidget* w = widget();
  if (w == nullptr) return;
  // Room for the 3-pixel margin the face keeps on each side: a 24 x 24 picture makes a 30 x 30
  // button.
  w->resize(width_ + 6, height_ + 6);
}

void CPngButton::SetToolTipText(const std::string& text) {
  tip_ = text;
  if (QWidget* w = widget()) w->setToolTip(QString::fromStdString(text));
}

intptr_t CPngButton::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgMouseMove:
      // Only the first move after entering repaints and asks for the leave message; later moves
      // change nothing.
      if (!hover_) {
        hover_ = true;
        trackmouseleave();
        invalidate(true);
      }
      break;
    case qb::kMsgMouseLeave:
      hover_ = false;
      invalidate(true);
      break;
    default:
      break;
  }
  return qb::desk::Button::windowproc(message, wparam, lparam);
}
