/*
 * Runs a dialog that edits one line of text and gathers helpers for window placement, fonts,
 * transparent drawing and reading text files. The dialog copies text_ into the edit at the start
 * and takes it back on OK, where the validator, if set, can keep the dialog open. The helpers
 * share no state with the dialog. CWCStdioFile owns one open file at a time: Open has to succeed
 * before ReadString can return lines.
 */
#include "ui/common/controls/simplelinedlg.h"

#include <QFont>
#include <QGuiApplication>
#include <QWidget>
#include <QScreen>
#include <algorithm>
#include <stdexcept>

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
  // Stored before the validator is asked, so GetText also returns a refused entry.
  text_ = getdlgitemtext(kLineEdit);
  if (validator_ == nullptr || validator_->Validate(text_)) qb::desk::Dialog::onok();
}

qb::winrect RectFromOriginSize(qb::winpoint origin, int32_t width, int32_t height) {
  return {origin.x, origin.y, origin.x + width, origin.y + height};
}

bool EnsureWindowOnMonitor(qb::desk::Window* window) {
  if (window == nullptr || !window->exists()) return false;
  const qb::winrect r = window->windowrect();
  // The monitor nearest to the window: the one it overlaps most, else the
  // one whose area lies closest to it.
  const QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  QScreen* screen = nullptr;
  long long best = -1;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->geometry();
    const QRect shared = g.intersected(rect);
    // QRect's right and bottom are the last pixels inside. A screen ending at 1919 and a window
    // starting at 2000 beside it give dx 81, dy 0 and a score of -6562.
    const long long dx = std::max({0, g.left() - rect.right(), rect.left() - g.right()});
    const long long dy = std::max({0, g.top() - rect.bottom(), rect.top() - g.bottom()});
    // Overlap counts before any distance.
    const long long score = shared.isEmpty() ? -(dx * dx + dy * dy) - 1 : 1LL << 40 | (static_cast<long long>(shared.width()) * shared.height());
    // The null test lets the first screen in even with a score below -1; on a tie the earlier
    // screen stays.
    if (screen == nullptr || score > best) screen = s, best = score;
  }
  if (screen == nullptr) return false;
  const QRect work = screen->availableGeometry();
  if (work.intersects(rect)) return true;
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  // The max comes last, so a window larger than the work area keeps its left and top edges in
  // view. A window 300 wide at 2000 goes to 1620 on a work area that ends at 1919.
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

void DrawTransparentBitmap(qb::DeviceContext* dc, int32_t x, int32_t y, int32_t width, int32_t height,
                           const qb::DeviceContext* bitmap, int32_t sourcex, int32_t sourcey,
                           qb::colorref transparent, const std::vector<qb::colorref>* palette) {
  (void)palette;
  if (dc == nullptr || bitmap == nullptr || width <= 0 || height <= 0) return;
  const qb::colorref key = transparent & 0xFFFFFFu;
  std::vector<uint8_t> run;
  for (int32_t row = 0; row < height; ++row) {
    const int32_t sy = sourcey + row;
    if (sy < 0 || sy >= bitmap->height()) continue;
    int32_t start = -1;
    run.clear();
    // Sends the collected pixels, columns start to end - 1, as one row of blue, green and red
    // bytes. For key, red, red, key it is called at column 3 and paints two pixels from x + 1.
    auto flush = [&](int32_t end) {
      if (start >= 0 && end > start) dc->blitbgrrow(x + start, y + row, run.data(), end - start);
      start = -1;
      run.clear();
    };
    for (int32_t col = 0; col < width; ++col) {
      const int32_t sx = sourcex + col;
      const bool inside = sx >= 0 && sx < bitmap->width();
      const qb::colorref c = inside ? bitmap->getpixel(sx, sy) & 0xFFFFFFu : key;
      if (c == key) {
        flush(col);
        continue;
      }
      if (start < 0) start = col;
      run.push_back(static_cast<uint8_t>(qb::blueof(c)));
      run.push_back(static_cast<uint8_t>(qb::greenof(c)));
      run.push_back(static_cast<uint8_t>(qb::redof(c)));
    }
    // A run that reaches the right edge has no key pixel after it to send it.
    flush(width);
  }
}

void CWCStdioFile::SetFilePath(const char* name) {
  if (name == nullptr) throw std::invalid_argument("CWCStdioFile::SetFilePath");
  path_ = name;
}

bool CWCStdioFile::Open(const char* name) {
  Close();
  SetFilePath(name);
  file_ = std::fopen(name, "rb");
  return file_ != nullptr;
}

// An empty line returns true with line empty, and a last line without a line end is still
// returned. One carriage return at the end is dropped.
bool CWCStdioFile::ReadString(std::string& line) {
  line.clear();
  if (file_ == nullptr) return false;
  int c = 0;
  bool any = false;
  while ((c = std::fgetc(file_)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

void CWCStdioFile::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}
