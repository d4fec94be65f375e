/*
 * Stretches a picture resource over a static control, or resizes the control to the picture's own
 * pixel size.
 */
#include "ui/common/controls/bmpstatic.h"

#include <QLabel>
#include <QPixmap>

#include "platform/base/resources.h"

void CBMPStatic::SetBitmapId(uint32_t id) {
  setimage(id);
  if (auto* label = qobject_cast<QLabel*>(widget())) label->setScaledContents(true);
}

bool SizeToBitmap(CBMPStatic* control) {
  if (control == nullptr || !control->exists() || control->BitmapId() == 0) return false;
  const auto bytes = qb::res::image(control->BitmapId());
  QPixmap picture;
  if (bytes.empty() || !picture.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "PNG")) return false;
  // The window rectangle is in screen coordinates but movewindow takes the parent's, so the corner
  // is converted to keep the control in place.
  const qb::winrect r = control->windowrect();
  qb::winpoint at{r.left, r.top};
  if (const qb::desk::Window* parent = control->parent()) at = parent->screentoclient(at);
  control->movewindow(at.x, at.y, picture.width(), picture.height());
  return true;
}
