/*
 * Turns device-context drawing calls into the pages of a PDF, through a QPainter on a QPdfWriter.
 * A job runs startdoc(), then startpage() and endpage() for each page, then enddoc(); nothing
 * reaches the painter unless a page is open. Shapes become a QPainterPath that drawpath() paints
 * after setting pen, brush and clip. After beginpath(), lines and curves are collected in
 * recording_ instead, until the path is filled, stroked or dropped. Coordinates are pixels at dpi_
 * with y running down, and current_ is the position from which lineto(), polybezierto() and
 * anglearc() go on.
 */
#include "platform/qt/pdfprinterdc.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

#include "platform/base/codepage.h"
#include "platform/qt/internal.h"
#include "platform/qt/qtdc.h"

namespace qb::desk {

namespace {

QColor qcolour(colorref c) { return QColor(redof(c), greenof(c), blueof(c)); }

constexpr double kPi = 3.14159265358979323846;

// A font of the page in its device pixels, drawn as the windows draw it (a
// face the desktop lacks in the stand-in sans serif), smooth.
QFont pagefont(const dcfont& f) { return qfontof(f, false); }

}  // namespace

// The state of pens, brushes and fonts is kept by the raster base, on a
// page of one pixel per inch that is never drawn on.
PdfPrinterDC::PdfPrinterDC(float widthmm, float heightmm, int32_t dpi, std::string path)
    : RasterPrinterDC(widthmm, heightmm, 1, 1, true),
      dpi_(dpi > 0 ? dpi : 600),
      widthpx_(static_cast<int32_t>(std::lround(widthmm / 25.4 * dpi_))),
      heightpx_(static_cast<int32_t>(std::lround(heightmm / 25.4 * dpi_))),
      path_(std::move(path)) {}

PdfPrinterDC::~PdfPrinterDC() {
  // The painter must let go of the writer while both still exist; in the destructor's body no
  // member has been destroyed yet.
  if (painter_ && painter_->isActive()) painter_->end();
}

void PdfPrinterDC::setmargins(float leftmm, float topmm, float rightmm, float bottommm) {
  // Millimetres to device pixels, a negative margin counting as 0: 12.7 mm at 600 dpi is 12.7 /
  // 25.4 * 600 = 300.
  auto px = [this](float mm) { return static_cast<int32_t>(std::lround(std::max(0.0f, mm) / 25.4 * dpi_)); };
  printable_ = dcrect{px(leftmm), px(topmm), widthpx_ - px(rightmm), heightpx_ - px(bottommm)};
  // Margins that leave no area switch this limit off instead of clipping everything away.
  hasprintable_ = printable_.right > printable_.left && printable_.bottom > printable_.top;
}

// Keeps a copy of the rectangle, so the caller's may go; null lifts the clip. With no page open it
// is only remembered, and startpage() applies it.
void PdfPrinterDC::applyclip(const dcrect* rect) {
  hasclip_ = rect != nullptr;
  if (hasclip_) clip_ = *rect;
  // -1 matches no real growth, so useclip() cannot take the old clip for the current one.
  appliedgrow_ = -1;
  useclip(0);
}

// Sets the painter's clip to the printable area, widened by grow pixels on each side, cut with the
// caller's clip. Only the printable area grows; the caller's rectangle stays exact. appliedgrow_
// remembers the last growth so that a run of similar shapes does not set the clip again, and
// whoever changes the clip must therefore reset it to -1.
void PdfPrinterDC::useclip(int32_t grow) {
  if (!pageopen_ || grow == appliedgrow_) return;
  appliedgrow_ = grow;
  if (!hasclip_ && !hasprintable_) {
    painter_->setClipping(false);
    return;
  }
  QRect r;
  if (hasprintable_)
    r = QRect(QPoint(printable_.left - grow, printable_.top - grow),
              QPoint(printable_.right + grow, printable_.bottom + grow));
  if (hasclip_) {
    const QRect own(clip_.left, clip_.top, clip_.right - clip_.left, clip_.bottom - clip_.top);
    r = hasprintable_ ? r.intersected(own) : own;
  }
  painter_->setClipRect(r);
}

bool PdfPrinterDC::startdoc(const std::string& name, const std::string& output) {
  // One document at a time: a second call before enddoc() is refused without touching the running
  // one.
  if (writer_ || !RasterPrinterDC::startdoc(name, output)) return false;
  // A given output replaces the constructor's path, for later documents as well.
  if (!output.empty()) path_ = output;
  if (path_.empty()) return false;
  writer_ = std::make_unique<QPdfWriter>(QString::fromStdString(path_));
  writer_->setTitle(QString::fromStdString(toutf8(name)));
  writer_->setCreator(QStringLiteral("Quorbyx"));
  writer_->setResolution(dpi_);
  // With zero margins pixel 0,0 is the corner of the sheet, which is what printable_ is measured
  // from. The margins of setmargins() act through the clip alone and do not shift the drawing.
  writer_->setPageLayout(QPageLayout(QPageSize(QSizeF(pagewidthmm(), pageheightmm()), QPageSize::Millimeter),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  pagecount_ = 0;
  return true;
}

bool PdfPrinterDC::enddoc() {
  if (!writer_) return false;
  if (pageopen_) endpage();
  bool ok = true;
  // Ending the painter completes the PDF, so its answer is part of the result. The painter goes
  // before the writer it paints on.
  if (painter_) ok = painter_->end();
  painter_.reset();
  writer_.reset();
  RasterPrinterDC::enddoc();
  // A document in which no page was started counts as failed.
  return ok && pagecount_ > 0;
}

bool PdfPrinterDC::startpage() {
  if (!writer_ || pageopen_) return false;
  // begin() opens the first page by itself, so newPage() is called only from the second page on;
  // calling it for the first too would leave a blank sheet in front.
  if (!painter_) {
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(writer_.get())) {
      // Dropping the painter lets the next startpage() try begin() again.
      painter_.reset();
      return false;
    }
  } else if (!writer_->newPage()) {
    return false;
  }
  pageopen_ = true;
  ++pagecount_;
  painter_->setRenderHint(QPainter::Antialiasing, true);
  // Bitmaps keep their exact colours: lossy compression greys small images.
  painter_->setRenderHint(QPainter::LosslessImageRendering, true);
  // Forces the clip to be set for the new page, including one given while no page was open.
  appliedgrow_ = -1;
  useclip(0);
  return true;
}

// Only marks the page as closed. The writer moves to a new sheet in the next startpage(), so no
// empty page follows the last one.
bool PdfPrinterDC::endpage() {
  if (!pageopen_) return false;
  pageopen_ = false;
  return true;
}

void PdfPrinterDC::usepen(bool stroke) {
  const dcpen& p = pen();
  if (!stroke || (p.style & kPenKindMask) == kPenNull) {
    painter_->setPen(Qt::NoPen);
    return;
  }
  QPen q(qcolour(p.color));
  // At least one pixel: Qt takes width 0 for a cosmetic pen, whose line does not follow the width
  // given.
  q.setWidthF(p.width > 1 ? p.width : 1.0);
  switch (p.style & kPenCapMask) {
    case kPenCapSquare: q.setCapStyle(Qt::SquareCap); break;
    case kPenCapFlat: q.setCapStyle(Qt::FlatCap); break;
    default: q.setCapStyle(Qt::RoundCap); break;
  }
  switch (p.style & kPenJoinMask) {
    case kPenJoinBevel: q.setJoinStyle(Qt::BevelJoin); break;
    case kPenJoinMiter: q.setJoinStyle(Qt::MiterJoin); q.setMiterLimit(miterlimit()); break;
    default: q.setJoinStyle(Qt::RoundJoin); break;
  }
  if ((p.style & kPenKindMask) == kPenUserDash && !p.dashes.empty()) {
    QList<qreal> d;
    // Qt counts dashes in pen widths, not in pixels: a dash of 6 with a pen 3 wide becomes 2. A
    // length of 0 is raised to 1 pixel first.
    for (uint32_t v : p.dashes) d.append(std::max<qreal>(v, 1) / q.widthF());
    // Qt wants pairs of dash and gap, so an odd list repeats its last entry: 2, 1, 1 becomes 2, 1,
    // 1, 1.
    if (d.size() % 2 != 0) d.append(d.back());
    q.setDashPattern(d);
  } else if ((p.style & kPenKindMask) == kPenDash) {
    q.setStyle(Qt::DashLine);
  } else if ((p.style & kPenKindMask) == kPenDot) {
    q.setStyle(Qt::DotLine);
  }
  painter_->setPen(q);
}

void PdfPrinterDC::usebrush(bool fill) {
  const dcbrush& b = brush();
  // A pattern brush is reduced to one plain colour, the first of its pattern.
  if (!fill || b.kind == dcbrushkind::hollow) painter_->setBrush(Qt::NoBrush);
  else painter_->setBrush(QBrush(qcolour(b.kind == dcbrushkind::pattern ? b.pattern[0] : b.color)));
}

// The common end of the path-drawing methods. The pen is set before the clip because the clip's
// growth is read back from the painter's pen.
void PdfPrinterDC::drawpath(const QPainterPath& path, bool stroke, bool fill) {
  if (!pageopen_) return;
  usepen(stroke);
  usebrush(fill);
  // A line that lies on the edge of the printable area keeps its whole
  // width; a line that crosses it ends there.
  const bool pen = stroke && painter_->pen().style() != Qt::NoPen;
  // Half the pen, rounded up: a pen 5 wide gives 3, so a printable area starting at 300 is clipped
  // at 297. Without a visible pen nothing grows.
  useclip(pen ? static_cast<int32_t>(std::ceil(painter_->pen().widthF() / 2)) : 0);
  painter_->drawPath(path);
}

// The base class is told too, so that the state it keeps matches; applyclip() is what affects the
// PDF.
void PdfPrinterDC::setcliprect(const dcrect* rect) {
  RasterPrinterDC::setcliprect(rect);
  applyclip(rect);
}

void PdfPrinterDC::moveto(int32_t x, int32_t y) {
  current_ = {x, y};
  if (recording_) recording_->moveTo(x, y);
}

void PdfPrinterDC::lineto(int32_t x, int32_t y) {
  if (recording_) {
    recording_->lineTo(x, y);
  } else if (pageopen_) {
    QPainterPath p;
    p.moveTo(current_.x, current_.y);
    p.lineTo(x, y);
    drawpath(p, true, false);
  }
  // Moves on in every case, recorded, drawn or with no page open, so that the next lineto() joins
  // here.
  current_ = {x, y};
}

void PdfPrinterDC::polyline(const dcpoint* points, int count) {
  if (count < 2) return;
  QPainterPath p;
  p.moveTo(points[0].x, points[0].y);
  for (int k = 1; k < count; ++k) p.lineTo(points[k].x, points[k].y);
  // addPath() adds the points as a separate figure, and current_ stays where it was.
  if (recording_) recording_->addPath(p);
  else drawpath(p, true, false);
}

void PdfPrinterDC::polygon(const dcpoint* points, int count, dcfillmode mode) {
  if (count < 2) return;
  QPolygonF poly;
  for (int k = 0; k < count; ++k) poly << QPointF(points[k].x, points[k].y);
  QPainterPath p;
  p.addPolygon(poly);
  // addPolygon() leaves the figure open; without closing, the edge from the last point to the
  // first would not be stroked.
  p.closeSubpath();
  p.setFillRule(mode == dcfillmode::winding ? Qt::WindingFill : Qt::OddEvenFill);
  drawpath(p, true, true);
}

void PdfPrinterDC::fillpolygon(const dcpoint* points, int count, dcfillmode mode) {
  // Fewer than three points enclose nothing, whereas polygon() can still stroke the line between
  // two.
  if (count < 3) return;
  QPolygonF poly;
  for (int k = 0; k < count; ++k) poly << QPointF(points[k].x, points[k].y);
  QPainterPath p;
  p.addPolygon(poly);
  p.closeSubpath();
  p.setFillRule(mode == dcfillmode::winding ? Qt::WindingFill : Qt::OddEvenFill);
  drawpath(p, false, true);
}

void PdfPrinterDC::rectangle(int32_t l, int32_t t, int32_t r, int32_t b) {
  QPainterPath p;
  p.addRect(QRectF(l, t, r - l, b - t));
  drawpath(p, true, true);
}

void PdfPrinterDC::fillrect(const dcrect& rect, colorref color) {
  if (!pageopen_) return;
  // No pen is involved, so the clip goes back to the exact printable area even if a wide line has
  // just widened it.
  useclip(0);
  painter_->fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), qcolour(color));
}

void PdfPrinterDC::ellipse(int32_t l, int32_t t, int32_t r, int32_t b) {
  QPainterPath p;
  p.addEllipse(QRectF(l, t, r - l, b - t));
  drawpath(p, true, true);
}

void PdfPrinterDC::arc(int32_t l, int32_t t, int32_t r, int32_t b, int32_t xs, int32_t ys, int32_t xe, int32_t ye) {
  // Counter-clockwise on the page from the start radial to the end one;
  // the page's y runs down, so angles are measured with y turned up.
  const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
  const double a0 = std::atan2(cy - ys, xs - cx) * 180.0 / kPi;
  double a1 = std::atan2(cy - ye, xe - cx) * 180.0 / kPi;
  double sweep = a1 - a0;
  // Keeps the sweep above 0 and up to 360, so the arc runs counter-clockwise. From the top (90) to
  // the right (0) gives -90, made 270; equal radials give 0, made a full turn.
  if (sweep <= 0) sweep += 360.0;
  QPainterPath p;
  // Starts at the arc itself; a plain arcTo() would first draw a line from the path's origin.
  p.arcMoveTo(QRectF(l, t, r - l, b - t), a0);
  p.arcTo(QRectF(l, t, r - l, b - t), a0, sweep);
  if (recording_) recording_->addPath(p);
  else drawpath(p, true, false);
}

void PdfPrinterDC::polybezier(const dcpoint* points, int count) {
  if (count < 4) return;
  QPainterPath p;
  p.moveTo(points[0].x, points[0].y);
  // The first point is the start and each further three make one curve: 7 points give two curves,
  // and an eighth would be ignored. current_ is neither used nor moved.
  for (int k = 1; k + 2 < count; k += 3)
    p.cubicTo(points[k].x, points[k].y, points[k + 1].x, points[k + 1].y, points[k + 2].x, points[k + 2].y);
  if (recording_) recording_->addPath(p);
  else drawpath(p, true, false);
}

void PdfPrinterDC::polybezierto(const dcpoint* points, int count) {
  QPainterPath p;
  p.moveTo(current_.x, current_.y);
  // Here the start is current_, so the points come in plain threes and each curve's end becomes
  // the new position. One or two left over are ignored.
  for (int k = 0; k + 2 < count; k += 3) {
    p.cubicTo(points[k].x, points[k].y, points[k + 1].x, points[k + 1].y, points[k + 2].x, points[k + 2].y);
    current_ = points[k + 2];
  }
  // connectPath() continues the open figure, where addPath() would begin a new one and break the
  // outline for filling.
  if (recording_) recording_->connectPath(p);
  else drawpath(p, true, false);
}

void PdfPrinterDC::anglearc(int32_t x, int32_t y, int32_t radius, float start, float sweep) {
  const QRectF box(x - radius, y - radius, 2.0 * radius, 2.0 * radius);
  QPainterPath p;
  p.moveTo(current_.x, current_.y);
  // arcTo() first draws a line from current_ to the arc's start, then turns counter-clockwise for
  // a positive sweep. With centre 100,100, radius 50, start 0 and sweep 90, the line goes to
  // 150,100 and the arc ends at 100,50.
  p.arcTo(box, start, sweep);
  const QPointF end = p.currentPosition();
  // The end is rounded to whole pixels, so a following line may start up to half a pixel away in x
  // and y.
  current_ = {static_cast<int32_t>(std::lround(end.x())), static_cast<int32_t>(std::lround(end.y()))};
  if (recording_) recording_->connectPath(p);
  else drawpath(p, true, false);
}

// Drops a path still being recorded and starts the new one at the current position, so that a
// lineto() without a moveto() has its proper start.
void PdfPrinterDC::beginpath() {
  recording_ = std::make_unique<QPainterPath>();
  recording_->moveTo(current_.x, current_.y);
  pathdone_ = false;
}

void PdfPrinterDC::endpath() { pathdone_ = recording_ != nullptr; }

void PdfPrinterDC::abortpath() {
  recording_.reset();
  pathdone_ = false;
}

void PdfPrinterDC::closefigure() {
  if (recording_) recording_->closeSubpath();
}

void PdfPrinterDC::fillpath() {
  if (!recording_) return;
  // Taking the path out of recording_ ends the recording and uses the path up: a second fill or
  // stroke needs a new beginpath(). With no page open the path is lost undrawn.
  std::unique_ptr<QPainterPath> p = std::move(recording_);
  p->setFillRule(fillmode() == dcfillmode::winding ? Qt::WindingFill : Qt::OddEvenFill);
  drawpath(*p, false, true);
}

void PdfPrinterDC::strokepath() {
  if (!recording_) return;
  std::unique_ptr<QPainterPath> p = std::move(recording_);
  drawpath(*p, true, false);
}

// Filling and then stroking by two calls would not work, as the first consumes the path; this one
// does both in a single drawing.
void PdfPrinterDC::strokeandfillpath() {
  if (!recording_) return;
  std::unique_ptr<QPainterPath> p = std::move(recording_);
  p->setFillRule(fillmode() == dcfillmode::winding ? Qt::WindingFill : Qt::OddEvenFill);
  drawpath(*p, true, true);
}

void PdfPrinterDC::setpixel(int32_t x, int32_t y, colorref color) {
  if (!pageopen_) return;
  useclip(0);
  painter_->fillRect(QRect(x, y, 1, 1), qcolour(color));
}

void PdfPrinterDC::textout(int32_t x, int32_t y, const char* text, int count) {
  if (!pageopen_ || text == nullptr || count <= 0) return;
  // Must stay ahead of save(): set after it, the clip would be undone by restore() while
  // appliedgrow_ still claimed it was in force.
  useclip(0);
  const dcfont& f = font();
  QFont q = pagefont(f);
  if (spacing_ != 0) q.setLetterSpacing(QFont::AbsoluteSpacing, spacing_);
  const QString s = QString::fromStdString(toutf8(std::string(text, static_cast<size_t>(count))));
  painter_->save();
  painter_->setFont(q);
  painter_->setPen(qcolour(textcolor()));
  // Moving the origin first makes the text turn about x,y rather than about the corner of the
  // page.
  painter_->translate(x, y);
  // The escapement is in tenths of a degree counter-clockwise, and Qt turns clockwise: 900 becomes
  // -90, text running up the page.
  painter_->rotate(-f.escapement / 10.0);
  const QFontMetricsF m(q, writer_.get());
  // drawText() places the baseline. For top alignment it is moved down by the ascent, along the
  // turned axes; otherwise y is the baseline itself.
  const double base = textalign() == dcalign::top ? m.ascent() : 0.0;
  painter_->drawText(QPointF(0, base), s);
  painter_->restore();
}

std::vector<dcfont> PdfPrinterDC::enumfonts(const std::string& face, int charset) const {
  // The page draws with the desktop's fonts: the same faces as its windows.
  QtDC probe(1, 1);
  return probe.enumfonts(face, charset);
}

bool PdfPrinterDC::textextent(const char* text, int count, int32_t* w, int32_t* h) const {
  // A count of 0 is allowed and gives width 0 with the font's full height. No page or document
  // need be open.
  if (text == nullptr || count < 0 || w == nullptr || h == nullptr) return false;
  QFont q = pagefont(font());
  // The same letter spacing as in textout(), so that the measured width includes it.
  if (spacing_ != 0) q.setLetterSpacing(QFont::AbsoluteSpacing, spacing_);
  const QFontMetricsF m(q);
  *w = static_cast<int32_t>(std::lround(
      m.horizontalAdvance(QString::fromStdString(toutf8(std::string(text, static_cast<size_t>(count)))))));
  *h = static_cast<int32_t>(std::lround(m.height()));
  return true;
}

dctextmetrics PdfPrinterDC::textmetrics() const {
  const QFontMetricsF m(pagefont(font()));
  dctextmetrics t;
  t.height = static_cast<int32_t>(std::lround(m.height()));
  t.ascent = static_cast<int32_t>(std::lround(m.ascent()));
  t.descent = static_cast<int32_t>(std::lround(m.descent()));
  t.avecharwidth = static_cast<int32_t>(std::lround(m.averageCharWidth()));
  return t;
}

// Unpacks the bitmap into a 32-bit image and draws its source rectangle scaled into the target.
// False means nothing was drawn: no open page, no bits, an empty size, or a depth other than 1, 4,
// 8 or 24.
bool PdfPrinterDC::stretchdib(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                              int32_t sh, const dibinfo& info, const uint8_t* bits, uint32_t rop) {
  (void)rop;
  if (!pageopen_ || bits == nullptr || info.width <= 0 || info.height == 0) return false;
  const int bc = info.bitcount;
  if (bc != 1 && bc != 4 && bc != 8 && bc != 24) return false;
  const int64_t row = dibrowbytes(info.width, bc);
  if (row < 0) return false;
  const int32_t rows = std::abs(info.height);
  QImage image(info.width, rows, QImage::Format_RGB32);
  if (image.isNull()) return false;
  for (int32_t r = 0; r < rows; ++r) {
    // A positive height means rows stored bottom up, a negative one top down. With height 3 the
    // image's row 0 is read from stored row 2, with -3 from row 0.
    const int32_t stored = info.height < 0 ? r : rows - 1 - r;
    // row is 64 bits wide, so the offset into a large bitmap is not computed in 32 bits.
    const uint8_t* src = bits + row * stored;
    QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(r));
    for (int32_t c = 0; c < info.width; ++c) {
      colorref col;
      if (bc == 24) {
        // The bytes are stored as blue, green, red.
        col = rgbcolor(src[c * 3 + 2], src[c * 3 + 1], src[c * 3]);
      } else {
        int index;
        if (bc == 8) index = src[c];
        else if (bc == 4) index = (src[c / 2] >> ((c % 2) ? 0 : 4)) & 15;
        else index = (src[c / 8] >> (7 - c % 8)) & 1;
        // An index beyond the colour table gives black instead of reading past its end.
        col = index < static_cast<int>(info.colours.size()) ? info.colours[index] : rgbcolor(0, 0, 0);
      }
      out[c] = qRgb(redof(col), greenof(col), blueof(col));
    }
  }
  useclip(0);
  painter_->drawImage(QRectF(x, y, w, h), image, QRectF(sx, sy, sw, sh));
  return true;
}

}  // namespace qb::desk
