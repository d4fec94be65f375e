#include "ui/common/controls/simplelinedlg.h"

#include <QFont>
#include <QGuiApplication>
#include <QWidget>
#include <QScreen>
#include <algorithm>

namespace {
constexpr uint32_t kLineTemplate = 12818;
constexpr uint32_t kLineEdit = 7838;
}  // namespace

CSimpleLineDialog::CSimpleLineDialog(qb::desk::Window* parent) : qb::desk::Dialog(kLineTemplate), parent_(parent) {}

bool CSimpleLineDialog::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  setdlgitemtext(kLineEdit, text_);
  if (Window* w = getdlgitem(kLineEdit)) w->setfocus();
  return false;
}

void CSimpleLineDialog::onok() {
  text_ = getdlgitemtext(kLineEdit);
  if (validator_ == nullptr || validator_->Validate(text_)) qb::desk::Dialog::onok();
}

qb::winrect RectFromOriginSize(qb::winpoint origin, int32_t width, int32_t height) {
  return {origin.x, origin.y, origin.x + width, origin.y + height};
}

bool EnsureWindowOnMonitor(qb::desk::Window* window) {
  if (window == nullptr || !window->exists()) return false;
  const qb::winrect r = window->windowrect();
  const QPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  QScreen* screen = QGuiApplication::screenAt(centre);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return false;
  const QRect work = screen->availableGeometry();
  const QRect mine(r.left, r.top, r.right - r.left, r.bottom - r.top);
  if (work.intersects(mine)) return true;
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  const int32_t x = std::max<int32_t>(work.left(), std::min<int32_t>(work.right() + 1 - w, r.left));
  const int32_t y = std::max<int32_t>(work.top(), std::min<int32_t>(work.bottom() + 1 - h, r.top));
  window->setwindowpos(x, y, 0, 0, qb::kPlaceNoSize | qb::kPlaceNoZOrder | qb::kPlaceNoActivate);
  return true;
}

QFont CreateFontLike(const qb::desk::Window* window) {
  QFont font;
  if (window != nullptr && window->widget() != nullptr) font = window->widget()->font();
  font.setWeight(QFont::Normal);
  font.setPixelSize(11);
  return font;
}

QFont CreateKeyFont() {
  QFont font;
  font.setPixelSize(20);
  font.setWeight(QFont::Light);
  return font;
}
