#include "platform/qt/qtdc.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/qt/internal.h"

namespace qb::desk {

namespace {

// The sans serif that carries the program's Chinese texts.
constexpr const char* kCjkSans = "WenQuanYi Zen Hei";

// Whether the desktop has a font family of that name.
bool installedfamily(const std::string& family) {
  static std::map<std::string, bool> known;
  const auto found = known.find(family);
  if (found != known.end()) return found->second;
  const QString want = QString::fromStdString(family);
  bool have = false;
  for (const QString& f : QFontDatabase::families())
    if (f.compare(want, Qt::CaseInsensitive) == 0) {
      have = true;
      break;
    }
  known[family] = have;
  return have;
}

QString fromcodepage(const char* text, int count) {
  if (text == nullptr || count <= 0) return QString();
  return QString::fromStdString(toutf8(std::string(text, static_cast<size_t>(count))));
}

// The family that stands in for a face of the original platform: the CJK
// sans for its dialog and Chinese faces, the metric-compatible family Debian
// installs for its Latin faces (so that a text is drawn in the face the core
// measured it by); empty for any other face.
std::string standinfamily(const std::string& face) {
  static const char* const kDialogFaces[] = {
      "ms shell dlg", "ms shell dlg 2", "ms sans serif", "system", "宋体", "新宋体", "simsun",
      "nsimsun",      "微软雅黑",       "microsoft yahei", "黑体", "simhei", "tahoma",
      "仿宋",         "fangsong",       "楷体",            "kaiti", "隶书", "lisu", "幼圆", "youyuan",
  };
  static const char* const kLatinFaces[][2] = {
      {"arial", "Liberation Sans"},            {"helvetica", "Liberation Sans"},
      {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"},
      {"courier new", "Liberation Mono"},      {"courier", "Liberation Mono"},
  };
  std::string lower = face;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.empty()) return kCjkSans;
  for (const char* f : kDialogFaces)
    if (lower == f) return kCjkSans;
  for (const auto& f : kLatinFaces)
    if (lower == f[0]) return installedfamily(f[1]) ? f[1] : kCjkSans;
  return std::string();
}

}  // namespace

std::string mapfontface(const std::string& face) {
  const std::string standin = standinfamily(face);
  if (!standin.empty()) return standin;
  // A face the desktop does not have is drawn in the sans serif that
  // carries both Chinese and Latin texts, never left to nothing.
  return installedfamily(face) ? face : kCjkSans;
}

QFont qfontof(const dcfont& f, bool aliased) {
  QFont font(QString::fromStdString(mapfontface(f.face)));
  if (aliased) font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setItalic(f.italic);
  int weight = f.weight <= 0 ? 400 : std::clamp(f.weight, 100, 900);
  font.setWeight(static_cast<QFont::Weight>(weight));
  // A negative height is the characters' own height, a positive one the
  // cell's (characters and the space above them).
  int height = f.height == 0 ? 12 : std::abs(f.height);
  font.setPixelSize(std::max(1, height));
  if (f.height > 0) {
    QFontMetrics fm(font);
    if (fm.height() > 0 && fm.height() != height)
      font.setPixelSize(std::max(1, (int)std::lround((double)height * height / fm.height())));
  }
  if (f.width > 0) {
    QFontMetrics fm(font);
    int avg = fm.averageCharWidth();
    if (avg > 0) font.setStretch(std::clamp((int)std::lround(100.0 * f.width / avg), 1, 4000));
  }
  return font;
}

bitmap makebitmap(int32_t width, int32_t height, colorref fill) {
  return std::make_shared<rastersurface>(width, height, pixelformat::xrgb32, fill & 0xFFFFFF);
}

colorref windowcolour() {
  const QColor c = QGuiApplication::palette().color(QPalette::Active, QPalette::Base);
  return rgbcolor(c.red(), c.green(), c.blue());
}

bitmap loadbitmap(uint32_t imageid, colorref background) {
  auto bytes = res::image(imageid);
  if (bytes.empty()) return nullptr;
  QImage img = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
  if (img.isNull()) return nullptr;
  bitmap b = makebitmap(img.width(), img.height(), background);
  QImage view(b->bits(), b->width(), b->height(), b->stride(), QImage::Format_RGB32);
  QPainter p(&view);
  p.drawImage(0, 0, img);
  return b;
}

QtDC::QtDC(int32_t width, int32_t height, colorref fill) : RasterDC(width, height, fill, pixelformat::xrgb32) {}

QtDC::QtDC(bitmap surface) : RasterDC(std::move(surface)) {}

QImage QtDC::image() const {
  const rastersurface& s = surf();
  if (s.format() != pixelformat::xrgb32) return QImage();
  return QImage(const_cast<uint8_t*>(s.bits()), s.width(), s.height(), s.stride(), QImage::Format_RGB32);
}

bool QtDC::savepng(const std::string& path) const {
  QImage img = image();
  return !img.isNull() && img.save(QString::fromStdString(path), "PNG");
}

std::vector<dcfont> QtDC::enumfonts(const std::string& face, int charset) const {
  std::vector<dcfont> out;
  // A face is there when the desktop has it or the family standing in for
  // it by name; any other face is not enumerated (it is still drawn, in the
  // stand-in sans serif).
  if (!installedfamily(face) && standinfamily(face).empty()) return out;
  // As the system enumerates a face: a cell 1000 high and its characters'
  // average width, which gives the callers the face's own proportions.
  dcfont f;
  f.face = face;
  f.charset = charset;
  f.height = 1000;
  QFontMetrics fm(qfontof(f, false));
  f.width = std::max(1, fm.averageCharWidth());
  out.push_back(f);
  return out;
}

// Each glyph pixel is marked and the marks applied once by the raster
// operation, so an exclusive-or text drawn twice leaves the picture as it was.
void QtDC::drawtext(int32_t x, int32_t y, const std::u32string& text) {
  if (text.empty()) return;
  QString s = QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
  QFont qf = qfontof(font());
  if (extraspacing() != 0) qf.setLetterSpacing(QFont::AbsoluteSpacing, extraspacing());
  QFontMetrics fm(qf);
  const int ascent = fm.ascent();
  const int width = fm.horizontalAdvance(s);
  const int height = fm.height();
  const double angle = font().escapement / 10.0;
  // The text's box (before rotation) has its top-left corner at the origin
  // (its baseline there with baseline alignment); rotation turns it about
  // the origin, counter-clockwise.
  const int originy = textalign() == dcalign::baseline ? ascent : 0;
  QTransform t;
  t.translate(x, y);
  t.rotate(-angle);
  t.translate(0, -originy);
  QRect box = t.mapRect(QRect(0, 0, std::max(1, width), std::max(1, height))).adjusted(-1, -1, 1, 1);
  dcrect c;
  getclipbox(&c);
  box = box.intersected(QRect(c.left, c.top, c.right - c.left, c.bottom - c.top));
  if (box.isEmpty()) return;
  if (bkmode() == dcbkmode::opaque) {
    QImage back(box.size(), QImage::Format_Grayscale8);
    back.fill(0);
    QPainter p(&back);
    p.setTransform(t * QTransform::fromTranslate(-box.left(), -box.top()));
    p.fillRect(QRect(0, 0, width, height), Qt::white);
    p.end();
    for (int j = 0; j < back.height(); ++j) {
      const uchar* row = back.constScanLine(j);
      for (int i = 0; i < back.width(); ++i)
        if (row[i] >= 128) mark(box.left() + i, box.top() + j);
    }
    applymarks(bkcolor());
  }
  // The glyphs are rendered smooth and every pixel they cover by about a
  // third or more is set: at dialog sizes the thin strokes of CJK
  // characters would drop out of a one-bit rendering or a half threshold.
  QImage mask(box.size(), QImage::Format_Grayscale8);
  mask.fill(0);
  QPainter p(&mask);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::Antialiasing, false);
  QFont smooth = qf;
  smooth.setStyleStrategy(QFont::PreferMatch);
  p.setFont(smooth);
  p.setPen(Qt::white);
  p.setTransform(t * QTransform::fromTranslate(-box.left(), -box.top()));
  p.drawText(QPointF(0, ascent), s);
  p.end();
  for (int j = 0; j < mask.height(); ++j) {
    const uchar* row = mask.constScanLine(j);
    for (int i = 0; i < mask.width(); ++i)
      if (row[i] >= 80) mark(box.left() + i, box.top() + j);
  }
  applymarks(textcolor());
}

void QtDC::textout(int32_t x, int32_t y, const char* text, int count) {
  RasterDC::textout(x, y, text, count);
  textoututf8(x, y, fromcodepage(text, count).toStdString());
}

void QtDC::textoututf8(int32_t x, int32_t y, const std::string& text) {
  std::u32string u;
  for (char32_t c : QString::fromStdString(text).toStdU32String()) u.push_back(c);
  drawtext(x, y, u);
}

bool QtDC::textextent(const char* text, int count, int32_t* width, int32_t* height) const {
  if (text == nullptr || count < 0) return false;
  return textextentutf8(fromcodepage(text, count).toStdString(), width, height);
}

bool QtDC::textextentutf8(const std::string& text, int32_t* width, int32_t* height) const {
  QFont qf = qfontof(font());
  if (extraspacing() != 0) qf.setLetterSpacing(QFont::AbsoluteSpacing, extraspacing());
  QFontMetrics fm(qf);
  QString s = QString::fromStdString(text);
  *width = fm.horizontalAdvance(s);
  *height = fm.height();
  return true;
}

dctextmetrics QtDC::textmetrics() const {
  QFontMetrics fm(qfontof(font()));
  dctextmetrics m;
  m.height = fm.height();
  m.ascent = fm.ascent();
  m.descent = fm.descent();
  m.avecharwidth = fm.averageCharWidth();
  return m;
}

}  // namespace qb::desk
