/*
 * Offers separate helpers that share no state. The window helpers find a screen's work area and
 * leave the arithmetic to FitRectIntoArea, which corrects each edge that sticks out, or to
 * KeepRectOnArea, which acts only on a rectangle wholly outside. The design helpers wrap core
 * calls and convert names from UTF-8 before comparing them with the core's. The picture helpers
 * work on QImage pixels, with colours turned from 0x00BBGGRR into the form of each pixel format.
 */
#include "ui/common/util/fronthelpers.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <sys/utsname.h>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/closeups.h"
#include "app/designwindow.h"
#include "app/kmapp.h"
#include "app/msgboxes.h"
#include "app/splash.h"
#include "core/geom/geomtypes.h"
#include "core/model/doc.h"
#include "iface/annotations.h"
#include "iface/docvars.h"
#include "iface/pointdrags.h"
#include "iface/viewsettings.h"
#include "platform/base/winstyles.h"
#include "platform/qt/window.h"
#include "iface/expressions.h"
#include "iface/measuring.h"
#include "iface/stdmenus.h"
#include "platform/base/codepage.h"
#include "ui/common/util/filepaths.h"

namespace {

// The rule types that draw the design.
constexpr const char* kDrawnTypes = "1..9 13 41..79 93 94 96";
// Sizes the menu list and is also the limit passed to the core, so the two cannot drift apart.
constexpr int kMaxMenus = 200;

// A colorref has red in its low byte, a QRgb in bits 16 to 23: 0x000000FF becomes 0xFFFF0000. The
// alpha is opaque, so comparisons mask it off.
QRgb torgb(qb::colorref c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Keeps the top five bits of each channel, so 255 becomes 31 and pure red gives 0x7C00. The top
// bit of the word stays 0.
uint16_t to555(qb::colorref c) {
  const unsigned r = (c & 0xFF) >> 3, g = ((c >> 8) & 0xFF) >> 3, b = ((c >> 16) & 0xFF) >> 3;
  return static_cast<uint16_t>(b | (g << 5) | (r << 10));
}

}  // namespace

void InvalidateAllViews() {
  CKMApp* app = GetKMApp();
  if (app == nullptr) return;
  for (const auto& window : app->OpenWindows()) {
    // A window may have no view, and a close-up may be listed without its window existing; both
    // are passed over.
    CKMView* view = window != nullptr ? window->View() : nullptr;
    if (view == nullptr) continue;
    view->Invalidate(true);
    for (CZoomWnd* closeup : view->GetCloseUps())
      if (closeup != nullptr && closeup->exists()) closeup->invalidate(true);
  }
}

bool RefuseEditInsideOneUp(const zselitemref* items) {
  if (!ihasinconeupitems(items)) return false;
  ShowAppMessageBoxById(23043, qb::kBoxOk | qb::kBoxIconWarning, qb::kNoWindow);
  return true;
}

bool GetCoreSelectState(const zdoc_tag* doc) { return doc != nullptr && doc->selectionflag > 0; }

bool StorePrintItems(zdoc_tag* doc, const zprintitem* items, int currentid) {
  isetprintitems(doc, items);
  if (currentid >= 0) isetcurrentprintitemid(doc, currentid);
  return false;
}

bool UpdateDimValue(zdoc_tag* doc, zview_tag* view, zboxnode** hints) {
  // The core re-measures the dimensions under the node it is given: the
  // whole design is its root.
  if (doc == nullptr) return false;
  return iupddimvalue(doc, view, doc->rootsection, hints);
}

// Width and height are read before an edge moves, since they depend on the edges. With an area
// from 0 to 100, a rectangle from 90 to 130 moves to 60 to 100. One that is 120 wide ends at -20
// to 100: the right and bottom corrections come last and win over left and top.
bool FitRectIntoArea(const qb::winrect& area, qb::winrect* rect) {
  const qb::winrect was = *rect;
  const int w = rect->width(), h = rect->height();
  if (rect->left < area.left) rect->left = area.left;
  if (rect->left + w > area.right) rect->left = area.right - w;
  if (rect->top < area.top) rect->top = area.top;
  if (rect->top + h > area.bottom) rect->top = area.bottom - h;
  rect->right = rect->left + w;
  rect->bottom = rect->top + h;
  return rect->left == was.left && rect->top == was.top;
}

bool FitRectIntoWorkArea(qb::desk::Window* window, qb::winrect* rect) {
  if (window != nullptr && window->widget() != nullptr) {
    MonitorInfo info;
    // Without its screen's information (said in a box) the rectangle stays.
    if (!GetWindowMonitorInfo(window, &info)) return true;
    return FitRectIntoArea(info.work, rect);
  }
  // Without a window the screen under the rectangle's centre counts; a centre that lies on no
  // screen falls back to the primary one.
  QScreen* screen = QGuiApplication::screenAt(QPoint((rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2));
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return true;
  const QRect a = screen->availableGeometry();
  // The far edges are computed as left plus width, because QRect::right() and bottom() lie one
  // pixel short of the exclusive edge used here.
  return FitRectIntoArea({a.left(), a.top(), a.left() + a.width(), a.top() + a.height()}, rect);
}

bool KeepRectOnArea(const qb::winrect& area, qb::winrect* rect) {
  // The comparisons are strict, so a rectangle that merely touches an edge of the area counts as
  // outside and is moved.
  const bool meets = rect->left < area.right && rect->right > area.left && rect->top < area.bottom &&
                     rect->bottom > area.top;
  if (meets) return false;
  const int w = rect->width(), h = rect->height();
  // The maximum is taken last, so a rectangle larger than the area keeps its left and top edges
  // visible, the reverse of FitRectIntoArea: 120 wide in an area from 0 to 100 starts at 0.
  rect->left = std::max(area.left, std::min(rect->left, area.right - w));
  rect->top = std::max(area.top, std::min(rect->top, area.bottom - h));
  rect->right = rect->left + w;
  rect->bottom = rect->top + h;
  return true;
}

bool KeepWindowOnMonitor(qb::desk::Window* window) {
  if (window == nullptr || !window->exists()) return false;
  qb::winrect r = window->windowrect();
  MonitorInfo info;
  if (!GetWindowMonitorInfo(window, &info)) return false;
  if (!KeepRectOnArea(info.work, &r)) return false;
  // The flags limit the call to the position, so the two zeros are not taken as a new size.
  window->setwindowpos(r.left, r.top, 0, 0, qb::kPlaceNoSize | qb::kPlaceNoZOrder | qb::kPlaceNoActivate);
  return true;
}

bool HasParametricPrompts(zdoc_tag* doc) {
  (void)doc;
  return false;
}

void GetOsVersion(int* platform, int* major, int* minor) {
  *platform = 2;
  *major = *minor = 0;
  // A release such as "6.5.0-generic" gives 6 and 5. When uname fails, both numbers stay 0.
  utsname u{};
  if (uname(&u) == 0) std::sscanf(u.release, "%d.%d", major, minor);
}

bool HasNoDrawnItems(zdoc_tag* doc, zview_tag* view) {
  zsize_tag e{};
  icalcextent(doc, view, kDrawnTypes, &e);
  // Both spans must be small: a single horizontal line has no height, but its width still makes
  // the design count as drawn.
  return e.xmax - e.xmin < 0.005f && e.ymax - e.ymin < 0.005f;
}

bool FindParametricVariable(zdoc_tag* doc, const std::string& name, int* menu, int* variable) {
  *menu = 0;
  *variable = 0;
  // Conversion comes before upper-casing, and only a to z are changed, so accented letters keep
  // their code page bytes. The comparison below is exact.
  std::string wanted = qb::fromutf8(name);
  for (char& c : wanted)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const int menus = inumbervqmenus(doc);
  for (int m = 1; m <= menus; ++m) {
    // The count of radio variables is asked first; the plain count is used only when a menu has
    // none.
    int n = inumbervqradiovars(doc, 0, m);
    if (n <= 0) n = inumbervqvars(doc, 0, m);
    for (int i = 1; i <= n; ++i) {
      // Cleared for each variable, so the name of the one before cannot be matched by mistake.
      char text[64] = {};
      igetvqvarname(doc, m, i, text);
      if (wanted == text) {
        *menu = m;
        *variable = i;
        return true;
      }
    }
  }
  return false;
}

int FindVQMenuByName(zdoc_tag* doc, const std::string& name) {
  std::vector<zstdmenuinfo> list(kMaxMenus);
  const int n = igetvqmenudata(doc, nullptr, kMaxMenus, list.data());
  const std::string wanted = qb::fromutf8(name);
  // Bounded by both the returned count and the list's size, in case the core reports more menus
  // than the list holds.
  for (int m = 0; m < n && m < kMaxMenus; ++m) {
    // A title may fill its whole field without a terminator, so its length is measured within the
    // field and the bytes are compared. Case matters here, unlike in FindParametricVariable.
    const size_t len = strnlen(list[static_cast<size_t>(m)].title, sizeof list[0].title);
    if (len == wanted.size() && std::memcmp(list[static_cast<size_t>(m)].title, wanted.data(), len) == 0) return m + 1;
  }
  return 0;
}

float ScaleByMarkerSizeFactor(zdoc_tag* doc, float size) {
  if (doc == nullptr) return size;
  const float factor = igetmsizefactor(doc, 1.0f / 0.254f);
  // Also keeps the division below away from zero.
  if (factor < 0.005f) return size;
  // The two 0.254 cancel, which leaves size / (factor * 1016). With a factor of 1 / 0.254 the
  // divisor is 4000, so a size of 8 becomes 0.002.
  return 0.254f * size / (factor * 1016.0f) / 0.254f;
}

bool ReplaceBitmapColour(QImage& image, qb::colorref from, qb::colorref to) {
  const int depth = image.depth();
  if (depth == 8 && image.format() == QImage::Format_Indexed8) {
    const QVector<QRgb> table = image.colorTable();
    int fi = -1, ti = -1;
    for (int i = 0; i < table.size(); ++i) {
      if (fi < 0 && (table[i] & 0xFFFFFF) == (torgb(from) & 0xFFFFFF)) fi = i;
      if (ti < 0 && (table[i] & 0xFFFFFF) == (torgb(to) & 0xFFFFFF)) ti = i;
    }
    // Pixels are given the index of the target colour and the table stays as it is, so both
    // colours must already be in it.
    if (fi < 0 || ti < 0) return true;
    for (int y = 0; y < image.height(); ++y) {
      uchar* row = image.scanLine(y);
      for (int x = 0; x < image.width(); ++x)
        if (row[x] == fi) row[x] = static_cast<uchar>(ti);
    }
    return true;
  }
  if (depth == 16 && image.format() == QImage::Format_RGB555) {
    const uint16_t f = to555(from), t = to555(to);
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<uint16_t*>(image.scanLine(y));
      // The unused top bit is ignored in the comparison, and a replaced pixel gets it as 0.
      for (int x = 0; x < image.width(); ++x)
        if ((row[x] & 0x7FFF) == f) row[x] = t;
    }
    return true;
  }
  if (depth == 24 || depth == 32) {
    const QRgb f = torgb(from) & 0xFFFFFF, t = torgb(to);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        // Only the colour bits change; the pixel keeps its own alpha.
        if ((p & 0xFFFFFF) == f) image.setPixel(x, y, (p & 0xFF000000u) | (t & 0xFFFFFF));
      }
    return true;
  }
  return false;
}

bool LoadImageFileToBitmap(const std::string& path, QImage* out, const qb::winsize* box) {
  std::string found;
  const std::string file = FileExistsOnPath(path, &found) ? found : path;
  QImageReader reader(QString::fromStdString(file));
  QImage image = reader.read();
  if (image.isNull()) return false;
  // One matching dimension is enough to return the picture as read: 32 x 20 in a box of 32 x 32
  // stays 32 x 20.
  if (box == nullptr || box->width <= 0 || box->height <= 0 || image.width() == box->width || image.height() == box->height) {
    *out = image;
    return true;
  }
  QImage boxed(box->width, box->height, QImage::Format_RGB32);
  boxed.fill(qRgb(192, 192, 192));
  QPainter p(&boxed);
  // Each direction is handled on its own, so squeezing can change the proportions: 20 x 100 in a
  // box of 40 x 40 is drawn 20 x 40 at x 10, y 0.
  const int w = std::min(image.width(), box->width);
  const int h = std::min(image.height(), box->height);
  const int x = box->width >= image.width() ? (box->width - image.width()) / 2 : 0;
  const int y = box->height >= image.height() ? (box->height - image.height()) / 2 : 0;
  p.drawImage(QRect(x, y, w, h), image);
  // Ended here so that nothing is still painting on the image when it is handed out.
  p.end();
  *out = boxed;
  return true;
}

void TrueTypeStyleFlags(bool bold, bool italic, int flags[3]) {
  const int table[4][3] = {{1, 1, 1}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  // Row 0 is regular, 1 bold, 2 italic and 3 both, so the order of the table's rows must match
  // these weights.
  const int k = (bold ? 1 : 0) + (italic ? 2 : 0);
  std::copy(table[k], table[k] + 3, flags);
}

std::vector<TrueTypeFace> ListTrueTypeFaces() {
  std::vector<TrueTypeFace> faces;
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isScalable(family)) continue;
    TrueTypeFace face;
    face.name = family.toStdString();
    // Each call overwrites all three flags, so a face ends with those of its family's last style;
    // a family without styles keeps 0 0 0.
    for (const QString& style : QFontDatabase::styles(family)) {
      // A face already listed takes the flags of each further style.
      TrueTypeStyleFlags(QFontDatabase::bold(family, style), QFontDatabase::italic(family, style), face.flags);
    }
    faces.push_back(std::move(face));
  }
  return faces;
}
