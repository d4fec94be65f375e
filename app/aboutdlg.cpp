#include "app/aboutdlg.h"

#include <QWidget>

#include "app/kmapp.h"
#include "platform/base/resources.h"

namespace {
constexpr uint32_t kPicture = 1201, kVersion = 1202, kNotices = 1200;
constexpr uint32_t kPictureImage = 415;
}  // namespace

bool CAboutDlg::oninitdialog() {
  // The window takes the picture's size with its frame around it.
  const qb::winrect outer = windowrect(), inner = clientrect();
  const int frameh = (outer.bottom - outer.top) - (inner.bottom - inner.top);
  const int framew = (outer.right - outer.left) - (inner.right - inner.left);
  movewindow(outer.left, outer.top, kPictureWidth + framew, kPictureHeight + frameh, true);
  if (picture_.subclassdlgitem(kPicture, this)) {
    picture_.setimage(kPictureImage);
    picture_.movewindow(0, 0, kPictureWidth, kPictureHeight, true);
  }
  if (notices_.subclassdlgitem(kNotices, this)) {
    notices_.movewindow(kNoticesLeft, kNoticesTop, kNoticesRight - kNoticesLeft, kNoticesBottom - kNoticesTop, true);
    notices_.settext(std::string(qb::res::string(2536)));
    notices_.setsel(0, 0);
    if (QWidget* w = notices_.widget())
      w->setStyleSheet("color: #ffffff; background-color: #ff5e00; border: none;");
  }
  // The version line, white on the picture, ends at the notices' right edge.
  if (version_.subclassdlgitem(kVersion, this)) {
    std::string text = std::string(qb::res::string(2537)) + " ";
    if (CKMApp* app = GetKMApp()) text += app->GetVersionText();
    version_.settext(text);
    version_.movewindow(0, kVersionTop, kVersionRight, 20, true);
    if (QWidget* w = version_.widget()) {
      w->setStyleSheet("color: #ffffff; background: transparent;");
      w->raise();
    }
  }
  // Centred on the owner (the main window), else where it stands.
  if (qb::desk::Window* owner = parent()) {
    const qb::winrect o = owner->windowrect(), me = windowrect();
    const int w = me.right - me.left, h = me.bottom - me.top;
    movewindow(o.left + ((o.right - o.left) - w) / 2, o.top + ((o.bottom - o.top) - h) / 2, w, h, true);
  }
  settext(std::string(qb::res::string(22032)));
  return true;
}
