/*
 * Records drawing calls as a Windows metafile in a growing byte vector. Before a shape is written,
 * the sync methods compare the wanted pen, brush, font and modes with those the file already has,
 * and write records only for the differences. While a path is open, points collect in path_ until
 * a fill or stroke turns them into polygon or polyline records; Beziers are flattened into short
 * lines. close() frees the objects, writes the end record and fills in the header reserved at the
 * start, after which drawing calls add nothing.
 */
#include "platform/base/metafiledc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace qb {

namespace {

// Record functions of the format.
enum : uint16_t {
  kEof = 0x0000,
  kSetBkColor = 0x0201,
  kSetBkMode = 0x0102,
  kSetMapMode = 0x0103,
  kSetRop2 = 0x0104,
  kSetPolyFillMode = 0x0106,
  kSetTextColor = 0x0209,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kSetTextAlign = 0x012E,
  kSaveDc = 0x001E,
  kRestoreDc = 0x0127,
  kIntersectClipRect = 0x0416,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kSetPixel = 0x041F,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kPatBlt = 0x061D,
  kTextOut = 0x0521,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kPolyPolygon = 0x0538,
  kArc = 0x0817,
  kStretchDib = 0x0F43,
  kSelectObject = 0x012D,
  kDeleteObject = 0x01F0,
  kCreatePen = 0x02FA,
  kCreateBrush = 0x02FC,
  kCreateFont = 0x02FB,
};

// Nine 16-bit words, the same total that the put calls in close() write.
constexpr size_t kHeaderBytes = 18;

// Coordinates are stored as signed 16-bit words. An outlying value sticks to the edge instead of
// wrapping to the other side: 40000 becomes 32767, where plain truncation would give -25536.
int32_t clamp16(int32_t v) { return std::clamp<int32_t>(v, -32768, 32767); }

dcpoint clampedpoint(dcpoint p) { return dcpoint{clamp16(p.x), clamp16(p.y)}; }

constexpr double kPi = 3.14159265358979323846;

// Negating INT32_MIN would overflow, so it gives INT32_MAX.
int32_t magnitude(int32_t v) { return v == INT32_MIN ? INT32_MAX : (v < 0 ? -v : v); }

int32_t tocoord(double v) {
  // NaN fails the comparison with itself and gives 0; clamping could not remove it, and converting
  // it to an integer has no defined result.
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)));
}

}  // namespace

// Builds the 22 bytes that go in front of a metafile to give its size and units per inch. The last
// word is the exclusive-or of the ten before it: with width, height and units all 0 it is 0xCDD7
// xor 0x9AC6 = 0x5711.
std::vector<uint8_t> placeableheader(uint16_t width, uint16_t height, uint16_t unitsperinch) {
  const uint16_t words[10] = {0xCDD7, 0x9AC6, 0, 0, 0, width, height, unitsperinch, 0, 0};
  std::vector<uint8_t> out(22, 0);
  uint16_t sum = 0;
  for (int i = 0; i < 10; ++i) {
    out[2 * i] = static_cast<uint8_t>(words[i]);
    out[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    sum ^= words[i];
  }
  out[20] = static_cast<uint8_t>(sum);
  out[21] = static_cast<uint8_t>(sum >> 8);
  return out;
}

MetafileDC::MetafileDC(int32_t width, int32_t height) : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  // The header is filled in when the recording closes.
  bytes_.assign(kHeaderBytes, 0);
}

// ---------------------------------------------------------------- records

void MetafileDC::beginrecord(uint16_t function) {
  // The size is not known yet, so a zero holds its place until endrecord() fills it in. Only one
  // start is remembered, so records cannot nest.
  recordstart_ = bytes_.size();
  dword(0);
  word(function);
}

void MetafileDC::word(int32_t v) {
  // The cast keeps the low 16 bits, so -1 goes out as FF FF. Writing byte by byte, low byte first,
  // gives the same file on any host.
  const uint16_t u = static_cast<uint16_t>(v);
  bytes_.push_back(static_cast<uint8_t>(u));
  bytes_.push_back(static_cast<uint8_t>(u >> 8));
}

void MetafileDC::dword(uint32_t v) {
  word(static_cast<int32_t>(v & 0xFFFF));
  word(static_cast<int32_t>(v >> 16));
}

void MetafileDC::endrecord() {
  // Sizes are counted in 16-bit words, so an odd byte is padded. The count includes the size and
  // function fields: a record with one parameter word has size 4. The largest size is kept for the
  // header.
  if ((bytes_.size() - recordstart_) & 1) bytes_.push_back(0);
  const uint32_t words = static_cast<uint32_t>((bytes_.size() - recordstart_) / 2);
  for (int i = 0; i < 4; ++i) bytes_[recordstart_ + i] = static_cast<uint8_t>(words >> (8 * i));
  maxrecord_ = std::max(maxrecord_, words);
}

void MetafileDC::point(int32_t x, int32_t y) {
  word(clamp16(y));
  word(clamp16(x));
}

void MetafileDC::record(uint16_t function, std::initializer_list<int32_t> words) {
  beginrecord(function);
  for (int32_t w : words) word(w);
  endrecord();
}

// Creation records carry no index: a player puts each new object in the lowest free entry of its
// table, and this search must give the same number. With a pen in 0 and a brush in 1, a new pen
// gets 2; once 0 is deleted, the next object gets 0.
int MetafileDC::newobject() {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i]) {
      slots_[i] = true;
      return static_cast<int>(i);
    }
  slots_.push_back(true);
  return static_cast<int>(slots_.size() - 1);
}

void MetafileDC::deleteobject(int slot) {
  // A slot of -1 means that nothing of this kind has been created yet.
  if (slot < 0) return;
  record(kDeleteObject, {slot});
  slots_[static_cast<size_t>(slot)] = false;
}

namespace {

// Turns a palette reference into plain RGB, as the file gets no palette. An index beyond the
// palette gives black.
colorref resolvein(const std::vector<colorref>& palette, colorref c) {
  if (!ispaletteref(c)) return c & 0x00FFFFFFu;
  const size_t i = c & 0xFFFF;
  return i < palette.size() ? palette[i] & 0x00FFFFFFu : 0;
}

}  // namespace

// Takes the pen as an argument so that fills can ask for a null pen without touching pen_. The
// next syncpen() then sees the difference and writes the real pen again.
void MetafileDC::usepen(const dcpen& pen) {
  uint32_t style = pen.style & kPenKindMask;
  // The format knows solid, dash, dot and null lines; user dashes come out solid.
  if (style != kPenSolid && style != kPenDash && style != kPenDot && style != kPenNull) style = kPenSolid;
  // A cosmetic pen is written with width 0, which stands for one pixel at any scale, whatever its
  // width field says. A geometric pen is at least 1 wide.
  const int32_t width = (pen.style & kPenGeometric) ? std::max(pen.width, 1) : 0;
  const filepen want{style, width, resolvein(palette_, pen.color)};
  if (haspen_ && filepen_.style == want.style && filepen_.width == want.width && filepen_.color == want.color) return;
  const int slot = newobject();
  beginrecord(kCreatePen);
  word(static_cast<int32_t>(style | (pen.style & (kPenCapMask | kPenJoinMask))));
  word(clamp16(width));
  // The width is stored as a point whose y is not used.
  word(0);
  dword(want.color);
  endrecord();
  record(kSelectObject, {slot});
  // The old pen goes last, because an object must not be deleted while it is selected. The brush
  // and the font follow the same order.
  deleteobject(penslot_);
  penslot_ = slot;
  filepen_ = want;
  haspen_ = true;
}

void MetafileDC::syncpen() { usepen(pen_); }

void MetafileDC::syncbrush() {
  // Patterns count as solid, and a hollow brush gets colour 0 below, so hollow brushes that differ
  // only in colour compare equal and write no new record.
  const dcbrushkind kind = brush_.kind == dcbrushkind::hollow ? dcbrushkind::hollow : dcbrushkind::solid;
  // A pattern brush comes out in its first pattern colour.
  const colorref color =
      kind == dcbrushkind::hollow
          ? 0
          : resolvein(palette_, brush_.kind == dcbrushkind::pattern ? brush_.pattern[0] : brush_.color);
  if (hasbrush_ && filebrushkind_ == kind && filebrushcolor_ == color) return;
  const int slot = newobject();
  beginrecord(kCreateBrush);
  word(kind == dcbrushkind::hollow ? 1 : 0);
  dword(color);
  word(0);
  endrecord();
  record(kSelectObject, {slot});
  deleteobject(brushslot_);
  brushslot_ = slot;
  filebrushkind_ = kind;
  filebrushcolor_ = color;
  hasbrush_ = true;
}

void MetafileDC::syncfont() {
  if (hasfont_ && filefont_.height == font_.height && filefont_.width == font_.width &&
      filefont_.escapement == font_.escapement && filefont_.weight == font_.weight &&
      filefont_.italic == font_.italic && filefont_.charset == font_.charset && filefont_.face == font_.face)
    return;
  const int slot = newobject();
  beginrecord(kCreateFont);
  word(clamp16(font_.height));
  word(clamp16(font_.width));
  // Written twice, as escapement and as orientation, so the characters turn together with their
  // baseline.
  word(clamp16(font_.escapement));
  word(clamp16(font_.escapement));
  word(clamp16(font_.weight));
  bytes_.push_back(font_.italic ? 1 : 0);
  bytes_.push_back(0);  // underline
  bytes_.push_back(0);  // strike-out
  bytes_.push_back(static_cast<uint8_t>(font_.charset == 1 ? 134 : font_.charset));  // 1: the GBK character set
  bytes_.push_back(0);
  bytes_.push_back(0);
  bytes_.push_back(0);
  bytes_.push_back(0);
  // The face name field is 32 bytes, zero-filled. At most 31 bytes are copied, so a terminating
  // zero remains.
  char face[32] = {};
  std::memcpy(face, font_.face.data(), std::min<size_t>(font_.face.size(), 31));
  bytes_.insert(bytes_.end(), face, face + 32);
  endrecord();
  record(kSelectObject, {slot});
  deleteobject(fontslot_);
  fontslot_ = slot;
  filefont_ = font_;
  hasfont_ = true;
}

// Writes the modes that differ from the file's. While modesknown_ is false, at the start and after
// a restore, everything is written. Later, text colour and alignment wait until a text needs them,
// so changing them between lines costs no records.
void MetafileDC::syncmodes(bool text) {
  if (!modesknown_ || filerop_ != rop_) {
    record(kSetRop2, {modeofrop(rop_)});
    filerop_ = rop_;
  }
  if (!modesknown_ || filefill_ != fillmode_) {
    // In the file 1 is alternate and 2 is winding.
    record(kSetPolyFillMode, {fillmode_ == dcfillmode::winding ? 2 : 1});
    filefill_ = fillmode_;
  }
  if (!modesknown_ || filebkmode_ != bkmode_) {
    record(kSetBkMode, {bkmode_ == dcbkmode::transparent ? 1 : 2});
    filebkmode_ = bkmode_;
  }
  const colorref bk = resolvein(palette_, bkcolor_);
  if (!modesknown_ || filebkcolor_ != bk) {
    beginrecord(kSetBkColor);
    dword(bk);
    endrecord();
    filebkcolor_ = bk;
  }
  if (text) {
    const colorref tc = resolvein(palette_, textcolor_);
    if (!modesknown_ || filetextcolor_ != tc) {
      beginrecord(kSetTextColor);
      dword(tc);
      endrecord();
      filetextcolor_ = tc;
    }
    if (!modesknown_ || filealign_ != align_) {
      // 24 aligns texts by their baseline, 0 by their top left corner.
      record(kSetTextAlign, {align_ == dcalign::baseline ? 24 : 0});
      filealign_ = align_;
    }
  }
  if (!modesknown_) {
    // Text state is first written along with the other modes.
    const colorref tc = resolvein(palette_, textcolor_);
    // With text set, the block above has already written both records.
    if (!text) {
      beginrecord(kSetTextColor);
      dword(tc);
      endrecord();
      record(kSetTextAlign, {align_ == dcalign::baseline ? 24 : 0});
    }
    filetextcolor_ = tc;
    filealign_ = align_;
  }
  modesknown_ = true;
}

void MetafileDC::polyrecord(uint16_t function, const dcpoint* points, int count) {
  // A record holds at most 32767 points; longer figures continue in the next.
  while (count > 0) {
    // Each further record repeats the last point of the one before, so the line has no gap. 40000
    // points give a record of 32767 and, after moving on by 32766, one of 7234.
    const int n = std::min(count, 32767);
    beginrecord(function);
    word(n);
    for (int i = 0; i < n; ++i) {
      const dcpoint p = clampedpoint(points[i]);
      // Point arrays hold x before y, unlike the parameters of single-point records.
      word(p.x);
      word(p.y);
    }
    endrecord();
    // Without this exit one point would remain, and since count would then shrink by n - 1 = 0,
    // the loop would never end.
    if (n == count) break;
    // Polylines carry on from their last point.
    points += n - 1;
    count -= n - 1;
  }
}

// Puts the rings into one record, so that the fill mode can leave holes where they overlap;
// separate polygons would paint over each other. Rings of fewer than 2 or more than 32767 points
// are left out. The counts of all rings come first, then the points.
void MetafileDC::polypolygon(const std::vector<std::vector<dcpoint>>& rings) {
  std::vector<const std::vector<dcpoint>*> kept;
  for (const auto& r : rings)
    if (r.size() >= 2 && r.size() <= 32767) kept.push_back(&r);
  if (kept.empty()) return;
  beginrecord(kPolyPolygon);
  word(static_cast<int32_t>(kept.size()));
  for (const auto* r : kept) word(static_cast<int32_t>(r->size()));
  for (const auto* r : kept)
    for (dcpoint p : *r) {
      p = clampedpoint(p);
      word(p.x);
      word(p.y);
    }
  endrecord();
}

// ---------------------------------------------------------------- state

void MetafileDC::setmapmode(int mode) {
  if (closed_) return;
  record(kSetMapMode, {mode});
  record(kSetWindowOrg, {0, 0});
  // Window origin and extent match the surface, so one logical unit is one pixel of it. The height
  // comes first because parameters are stored in reverse order.
  record(kSetWindowExt, {clamp16(height_), clamp16(width_)});
}

void MetafileDC::setcliprect(const dcrect* rect) {
  if (closed_) return;
  // The format can only narrow the clipping, not widen it. Each clipping rectangle therefore sits
  // between a save and a restore, and the previous one is undone before the next is set.
  if (clipped_) {
    // The clipping of the file goes back to the whole window; the objects
    // selected since the save come back with it and are written again.
    record(kRestoreDc, {-1});
    // The slot numbers are kept, because the objects still occupy the file's table and are deleted
    // once their successors are selected.
    haspen_ = hasbrush_ = hasfont_ = false;
    modesknown_ = false;
  }
  clipped_ = rect != nullptr;
  if (rect == nullptr) return;
  clip_ = *rect;
  record(kSaveDc, {});
  record(kIntersectClipRect, {clamp16(rect->bottom), clamp16(rect->right), clamp16(rect->top), clamp16(rect->left)});
}

int MetafileDC::getclipbox(dcrect* rect) const {
  dcrect r{0, 0, width_, height_};
  if (clipped_) {
    r.left = std::max(r.left, clip_.left);
    r.top = std::max(r.top, clip_.top);
    r.right = std::min(r.right, clip_.right);
    r.bottom = std::min(r.bottom, clip_.bottom);
  }
  // The rectangle is written even when nothing is visible, and its edges may then cross: a clip
  // from 50 to 60 on a surface 40 wide gives left 50 and right 40.
  if (rect != nullptr) *rect = r;
  return r.left < r.right && r.top < r.bottom ? kRegionSimple : kRegionNull;
}

// ---------------------------------------------------------------- lines

void MetafileDC::addfigurepoints(const dcpoint* points, int count) {
  if (count <= 0) return;
  // Without an open figure, a new one begins at the current position. After closefigure() that is
  // the start of the closed figure, so a following lineto() continues from there.
  if (path_.empty() || path_.back().closed || path_.back().points.empty()) {
    path_.push_back(figure{});
    path_.back().points.push_back(cur_);
  }
  path_.back().points.insert(path_.back().points.end(), points, points + count);
}

void MetafileDC::drawfigure(const std::vector<dcpoint>& points) {
  if (points.size() < 2 || closed_) return;
  if (inpath_) {
    // The first point is skipped because the figure already holds it, either from moveto() or as
    // the current position that addfigurepoints() puts in. Callers must start their points there.
    addfigurepoints(points.data() + 1, static_cast<int>(points.size() - 1));
    return;
  }
  syncmodes(false);
  syncpen();
  polyrecord(kPolyline, points.data(), static_cast<int>(points.size()));
}

void MetafileDC::moveto(int32_t x, int32_t y) {
  cur_ = dcpoint{x, y};
  if (closed_) return;
  if (inpath_) {
    // In a path every move begins a new figure and leaves the one before it open. A figure that
    // never gets a second point is dropped when the path is painted.
    path_.push_back(figure{});
    path_.back().points.push_back(cur_);
    return;
  }
  // Parameters are stored last argument first, hence y before x here and bottom, right, top, left
  // for boxes.
  record(kMoveTo, {clamp16(y), clamp16(x)});
}

void MetafileDC::lineto(int32_t x, int32_t y) {
  const dcpoint to{x, y};
  if (!closed_) {
    if (inpath_) {
      addfigurepoints(&to, 1);
    } else {
      syncmodes(false);
      syncpen();
      record(kLineTo, {clamp16(y), clamp16(x)});
    }
  }
  // Set last, since addfigurepoints() may need the old position as the start of a new figure.
  cur_ = to;
}

void MetafileDC::polyline(const dcpoint* points, int count) {
  if (points == nullptr || count < 2) return;
  if (inpath_) {
    moveto(points[0].x, points[0].y);
    addfigurepoints(points + 1, count - 1);
    return;
  }
  if (closed_) return;
  syncmodes(false);
  syncpen();
  polyrecord(kPolyline, points, count);
}

void MetafileDC::polygon(const dcpoint* points, int count, dcfillmode mode) {
  if (points == nullptr || count < 2 || closed_) return;
  const dcfillmode saved = fillmode_;
  // The requested mode stands in for fillmode_ just while syncmodes() writes it. filefill_
  // remembers it, so the next shape in the standing mode writes that one back.
  fillmode_ = mode;
  syncmodes(false);
  fillmode_ = saved;
  syncpen();
  syncbrush();
  // Splitting would close each part as a polygon of its own, so larger polygons are not written.
  if (count <= 32767) polyrecord(kPolygon, points, count);
}

void MetafileDC::fillpolygon(const dcpoint* points, int count, dcfillmode mode) {
  if (points == nullptr || count < 2 || closed_) return;
  const dcfillmode saved = fillmode_;
  fillmode_ = mode;
  syncmodes(false);
  fillmode_ = saved;
  // A polygon record also draws its outline, so a null pen is selected for a fill alone.
  dcpen none;
  none.style = kPenNull;
  usepen(none);
  syncbrush();
  if (count <= 32767) polyrecord(kPolygon, points, count);
}

void MetafileDC::rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (closed_) return;
  syncmodes(false);
  syncpen();
  syncbrush();
  record(kRectangle, {clamp16(bottom), clamp16(right), clamp16(top), clamp16(left)});
}

void MetafileDC::fillrect(const dcrect& rect, colorref color) {
  if (closed_) return;
  const dcbrush saved = brush_;
  // The brush is swapped for a moment so that syncbrush() writes this colour. No modes are
  // written, because the record carries its own raster operation.
  brush_ = dcbrush{};
  brush_.color = color;
  syncbrush();
  brush_ = saved;
  beginrecord(kPatBlt);
  dword(kBlitPatCopy);
  // Subtracted in 64 bits, because edges far apart would overflow 32: 2000000000 less -2000000000
  // is 4000000000, which is then clamped to 32767.
  word(clamp16(static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(rect.bottom) - rect.top, -32768, 32767))));
  word(clamp16(static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(rect.right) - rect.left, -32768, 32767))));
  word(clamp16(rect.top));
  word(clamp16(rect.left));
  endrecord();
}

void MetafileDC::ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (closed_) return;
  syncmodes(false);
  syncpen();
  syncbrush();
  record(kEllipse, {clamp16(bottom), clamp16(right), clamp16(top), clamp16(left)});
}

void MetafileDC::arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys, int32_t xe,
                     int32_t ye) {
  if (closed_) return;
  if (inpath_) {
    // In a path the arc is its flattened points.
    const double cx = (static_cast<double>(left) + right) / 2.0, cy = (static_cast<double>(top) + bottom) / 2.0;
    const double rx = (static_cast<double>(right) - left) / 2.0, ry = (static_cast<double>(bottom) - top) / 2.0;
    // Screen y grows downwards, so it is subtracted from the centre to make angles run
    // counter-clockwise as seen.
    double a0 = std::atan2(cy - ys, xs - cx), a1 = std::atan2(cy - ye, xe - cx);
    // An end angle at or before the start gets a full turn: from 90 to 0 degrees becomes 90 to
    // 360, a sweep of 270. Equal rays give the whole ellipse.
    if (a1 <= a0) a1 += 2 * kPi;
    // About one segment for every 4 pixels of arc, between 2 and 720: a full circle of radius 100
    // is 628 long and gets 628 / 4 + 2 = 159.
    const int n = static_cast<int>(std::clamp((a1 - a0) * std::max(std::fabs(rx), std::fabs(ry)) / 4 + 2, 2.0, 720.0));
    std::vector<dcpoint> pts;
    for (int i = 0; i <= n; ++i) {
      const double a = a0 + (a1 - a0) * i / n;
      pts.push_back(dcpoint{tocoord(cx + rx * std::cos(a)),
                            tocoord(cy - ry * std::sin(a))});
    }
    // The loop made n + 1 points: the first starts a new figure, the other n continue it.
    moveto(pts[0].x, pts[0].y);
    addfigurepoints(pts.data() + 1, n);
    return;
  }
  syncmodes(false);
  syncpen();
  record(kArc, {clamp16(ye), clamp16(xe), clamp16(ys), clamp16(xs), clamp16(bottom), clamp16(right), clamp16(top),
                clamp16(left)});
}

// Adds points along one Bezier curve but not p0, which the caller already has. p0 must be passed
// by value: callers give the last element of the vector that out grows, and a reference to it
// would dangle after a reallocation.
void MetafileDC::flattenbezier(dcpoint p0, const dcpoint* c, std::vector<dcpoint>* out) const {
  auto d = [](dcpoint a, dcpoint b) {
    return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
  };
  const double len = d(p0, c[0]) + d(c[0], c[1]) + d(c[1], c[2]);
  // The length of the control polygon is never less than that of the curve, so it gives a cautious
  // number of steps: three legs of 30 make 90 / 4 = 22 segments.
  const int n = std::clamp(static_cast<int>(len / 4), 1, 256);
  for (int i = 1; i <= n; ++i) {
    // At the last step t is exactly 1 and u is 0, so the curve ends on its end point and the next
    // group joins without a gap.
    const double t = static_cast<double>(i) / n, u = 1 - t;
    const double x = u * u * u * p0.x + 3 * u * u * t * c[0].x + 3 * u * t * t * c[1].x + t * t * t * c[2].x;
    const double y = u * u * u * p0.y + 3 * u * u * t * c[0].y + 3 * u * t * t * c[1].y + t * t * t * c[2].y;
    out->push_back(dcpoint{tocoord(x), tocoord(y)});
  }
}

void MetafileDC::polybezier(const dcpoint* points, int count) {
  if (points == nullptr || count < 4) return;
  // drawfigure() drops the first point in a path, so it has to be placed here.
  if (inpath_) moveto(points[0].x, points[0].y);
  std::vector<dcpoint> pts{points[0]};
  // Each group starts at the end of the one before. An incomplete last group is ignored: of 6
  // points, the first 4 make a curve and the other 2 are skipped.
  for (int i = 1; i + 2 < count; i += 3) flattenbezier(pts.back(), points + i, &pts);
  drawfigure(pts);
  cur_ = pts.back();
}

void MetafileDC::polybezierto(const dcpoint* points, int count) {
  if (points == nullptr || count < 3) return;
  std::vector<dcpoint> pts{cur_};
  for (int i = 0; i + 2 < count; i += 3) flattenbezier(pts.back(), points + i, &pts);
  drawfigure(pts);
  cur_ = pts.back();
}

void MetafileDC::polydraw(const dcpoint* points, const uint8_t* kinds, int count) {
  if (points == nullptr || kinds == nullptr) return;
  // The run always starts with the current position and gathers connected points until a move, a
  // closed figure or the end draws it.
  std::vector<dcpoint> run{cur_};
  dcpoint start = cur_;
  auto flushrun = [&]() {
    // A run of a single point draws nothing, so several moves in a row leave no trace.
    drawfigure(run);
    run.assign(1, cur_);
  };
  for (int i = 0; i < count; ++i) {
    const uint8_t kind = kinds[i] & static_cast<uint8_t>(~kPointCloseFigure);
    if (kind == kPointMoveTo) {
      flushrun();
      cur_ = points[i];
      start = cur_;
      if (inpath_) moveto(cur_.x, cur_.y);
      run.assign(1, cur_);
      continue;
    }
    if (kind == kPointBezierTo) {
      // A curve that lacks points ends the loop; what was gathered before it is still drawn.
      if (i + 2 >= count) break;
      flattenbezier(run.back(), points + i, &run);
      // Now i is at the last point of the group, so the close flag tested below is the one on the
      // curve's end.
      i += 2;
    } else {
      run.push_back(points[i]);
    }
    cur_ = run.back();
    if (kinds[i] & kPointCloseFigure) {
      // Runs are drawn as open polylines, so closing adds the start as a real point: move A, line
      // B, line C with the close flag gives A, B, C, A.
      run.push_back(start);
      cur_ = start;
      flushrun();
    }
  }
  flushrun();
}

void MetafileDC::anglearc(int32_t x, int32_t y, int32_t radius, float startdegrees, float sweepdegrees) {
  if (!std::isfinite(startdegrees) || !std::isfinite(sweepdegrees) || radius < 0) return;
  // Sweeps are limited to ten turns either way.
  const double a0 = startdegrees * kPi / 180, sweep = std::clamp<double>(sweepdegrees, -3600, 3600) * kPi / 180;
  const int n = static_cast<int>(std::clamp(std::fabs(sweep) * radius / 4 + 1, 1.0, 720.0));
  // The current position comes first, so the first segment is the line leading to the start of the
  // arc.
  std::vector<dcpoint> pts{cur_};
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + sweep * i / n;
    pts.push_back(dcpoint{tocoord(x + radius * std::cos(a)),
                          tocoord(y - radius * std::sin(a))});
  }
  drawfigure(pts);
  cur_ = pts.back();
}

// ---------------------------------------------------------------- paths

void MetafileDC::beginpath() {
  path_.clear();
  inpath_ = true;
}

void MetafileDC::abortpath() {
  path_.clear();
  inpath_ = false;
}

void MetafileDC::closefigure() {
  if (!path_.empty() && !path_.back().points.empty()) {
    // Only a mark: strokepath() adds the closing line, while fills close each ring by themselves.
    // The current position returns to the figure's start.
    path_.back().closed = true;
    cur_ = path_.back().points.front();
  }
}

void MetafileDC::fillpath() {
  inpath_ = false;
  if (!closed_) {
    std::vector<std::vector<dcpoint>> rings;
    for (const figure& f : path_) rings.push_back(f.points);
    syncmodes(false);
    dcpen none;
    none.style = kPenNull;
    usepen(none);
    syncbrush();
    polypolygon(rings);
  }
  path_.clear();
}

void MetafileDC::strokepath() {
  inpath_ = false;
  if (!closed_) {
    syncmodes(false);
    syncpen();
    for (figure& f : path_) {
      // The outline is an open polyline, so the first point is added again. Changing the figure
      // does no harm, as the path is cleared below.
      if (f.closed && !f.points.empty()) f.points.push_back(f.points.front());
      if (f.points.size() >= 2) polyrecord(kPolyline, f.points.data(), static_cast<int>(f.points.size()));
    }
  }
  path_.clear();
}

void MetafileDC::strokeandfillpath() {
  inpath_ = false;
  if (!closed_) {
    std::vector<std::vector<dcpoint>> rings;
    for (const figure& f : path_) rings.push_back(f.points);
    syncmodes(false);
    syncpen();
    syncbrush();
    // One record both fills and outlines, and it closes each ring, so figures left open get a
    // closing line too.
    polypolygon(rings);
  }
  path_.clear();
}

// ---------------------------------------------------------------- pixels

bool MetafileDC::bitblt(int32_t x, int32_t y, int32_t width, int32_t height, const DeviceContext* src, int32_t sx,
                        int32_t sy, uint32_t rop) {
  if (closed_) return true;
  // A recording has no pixels to copy from, so only operations without a source can succeed here;
  // kBlitSrcCopy from this context returns false.
  if (src == nullptr || src == this) return patblt(x, y, width, height, rop);
  // Multiplied in 64 bits, so huge sizes cannot overflow past the limit of 16777216 pixels.
  if (rop != kBlitSrcCopy || width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > (1 << 24))
    return false;
  std::vector<uint8_t> bgr(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  size_t at = 0;
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c) {
      const colorref p = src->getpixel(sx + c, sy + r);
      bgr[at++] = static_cast<uint8_t>(blueof(p));
      bgr[at++] = static_cast<uint8_t>(greenof(p));
      bgr[at++] = static_cast<uint8_t>(redof(p));
    }
  stretchbgr(x, y, width, height, bgr.data(), width, height);
  return true;
}

bool MetafileDC::patblt(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) {
  if (rop != kBlitPatCopy && rop != kBlitPatInvert && rop != kBlitDstInvert && rop != kBlitBlackness &&
      rop != kBlitWhiteness)
    return false;
  if (closed_) return true;
  syncbrush();
  beginrecord(kPatBlt);
  dword(rop);
  word(clamp16(height));
  word(clamp16(width));
  word(clamp16(y));
  word(clamp16(x));
  endrecord();
  return true;
}

void MetafileDC::setpixel(int32_t x, int32_t y, colorref color) {
  if (closed_) return;
  beginrecord(kSetPixel);
  dword(resolvein(palette_, color));
  word(clamp16(y));
  word(clamp16(x));
  endrecord();
}

void MetafileDC::blitbgrrow(int32_t x, int32_t y, const uint8_t* bgr, int count) {
  if (bgr == nullptr || count <= 0) return;
  stretchbgr(x, y, count, 1, bgr, count, 1);
}

void MetafileDC::blitindexrow(int32_t x, int32_t y, const uint8_t* indexes, int count, const colorref* table,
                              int tablecount) {
  if (indexes == nullptr || count <= 0) return;
  std::vector<uint8_t> bgr(static_cast<size_t>(count) * 3);
  for (int i = 0; i < count; ++i) {
    // Table entries may themselves be palette references. An index beyond the table gives black.
    const colorref c = table != nullptr && indexes[i] < tablecount ? resolvein(palette_, table[indexes[i]]) : 0;
    bgr[3 * i] = static_cast<uint8_t>(blueof(c));
    bgr[3 * i + 1] = static_cast<uint8_t>(greenof(c));
    bgr[3 * i + 2] = static_cast<uint8_t>(redof(c));
  }
  stretchbgr(x, y, count, 1, bgr.data(), count, 1);
}

void MetafileDC::stretchbgr(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* bgr, int32_t width,
                            int32_t height) {
  if (closed_ || bgr == nullptr || width <= 0 || height <= 0) return;
  // Rows are padded to whole groups of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) rounded down
  // to a multiple of 4 is 16.
  const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
  // A record's size is counted in 32 bits of words.
  if (row * static_cast<size_t>(height) > 0x7FFFFF00u) return;
  beginrecord(kStretchDib);
  dword(kBlitSrcCopy);
  word(0);  // colours are RGB
  // The source size and origin come first, then the size and place on the surface, each with the
  // vertical value before the horizontal one.
  word(clamp16(height));
  word(clamp16(width));
  word(0);
  word(0);
  word(clamp16(h));
  word(clamp16(w));
  word(clamp16(y));
  word(clamp16(x));
  // A 40-byte bitmap header follows: width, height, one plane, 24 bits, no compression and the
  // size of the pixel data. The positive height means that the bottom row comes first.
  dword(40);
  dword(static_cast<uint32_t>(width));
  dword(static_cast<uint32_t>(height));
  word(1);
  word(24);
  dword(0);
  dword(static_cast<uint32_t>(row * static_cast<size_t>(height)));
  dword(0);
  dword(0);
  dword(0);
  dword(0);
  // Rows bottom-up, padded to 4 bytes.
  for (int32_t r = height - 1; r >= 0; --r) {
    const uint8_t* p = bgr + static_cast<size_t>(r) * static_cast<size_t>(width) * 3;
    bytes_.insert(bytes_.end(), p, p + static_cast<size_t>(width) * 3);
    for (size_t pad = static_cast<size_t>(width) * 3; pad < row; ++pad) bytes_.push_back(0);
  }
  endrecord();
}

// ---------------------------------------------------------------- text

void MetafileDC::textout(int32_t x, int32_t y, const char* text, int count) {
  // The length is stored in a signed 16-bit word, so longer texts are not written.
  if (closed_ || text == nullptr || count <= 0 || count > 32767) return;
  syncmodes(true);
  syncfont();
  beginrecord(kTextOut);
  word(count);
  bytes_.insert(bytes_.end(), text, text + count);
  // The pad byte keeps the coordinates on a word boundary and is not part of the count: 3
  // characters are followed by one zero.
  if (count & 1) bytes_.push_back(0);
  word(clamp16(y));
  word(clamp16(x));
  endrecord();
}

bool MetafileDC::textextent(const char* text, int count, int32_t* width, int32_t* height) const {
  if (text == nullptr || count < 0) return false;
  const int32_t h = magnitude(font_.height);
  // There is no font to measure, so each byte counts as one cell, 0.6 of the height wide unless
  // the font names a width. Height -20 gives cells of 12, and 5 bytes with an extra spacing of 1
  // give 5 x 13 = 65.
  const int32_t cell = font_.width != 0 ? magnitude(font_.width) : static_cast<int32_t>(std::lround(0.6 * h));
  if (width != nullptr)
    *width = static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(count) * (static_cast<int64_t>(cell) + extraspacing_), INT32_MIN, INT32_MAX));
  if (height != nullptr) *height = h;
  return true;
}

dctextmetrics MetafileDC::textmetrics() const {
  dctextmetrics m;
  m.height = magnitude(font_.height);
  m.ascent = static_cast<int32_t>(std::lround(0.8 * m.height));
  // Taken as the remainder, so that ascent and descent add up to the height despite rounding: 25
  // gives 20 and 5.
  m.descent = m.height - m.ascent;
  m.avecharwidth = font_.width != 0 ? magnitude(font_.width) : static_cast<int32_t>(std::lround(0.6 * m.height));
  return m;
}

// ---------------------------------------------------------------- end

const std::vector<uint8_t>& MetafileDC::close() {
  // Closing again returns the same bytes without a second end record.
  if (closed_) return bytes_;
  // Balances the save that the current clipping rectangle left open.
  if (clipped_) record(kRestoreDc, {-1});
  // Objects are freed before the end so that a player's table is empty.
  deleteobject(penslot_);
  deleteobject(brushslot_);
  deleteobject(fontslot_);
  penslot_ = brushslot_ = fontslot_ = -1;
  record(kEof, {});
  closed_ = true;
  // Counted after the end record, since the header gives the size of the whole file, its own 9
  // words included.
  const uint32_t words = static_cast<uint32_t>(bytes_.size() / 2);
  std::vector<uint8_t> head;
  // The bytes go straight into the reserved header; head only grows to keep track of the position.
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_[head.size() + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    head.resize(head.size() + static_cast<size_t>(n));
  };
  put(1, 2);       // in memory
  put(9, 2);       // header words
  put(0x0300, 2);  // version
  put(words, 4);
  // The most objects alive at one time, not the number created: slots are reused and the list
  // never shrinks. A player sizes its table by this.
  put(static_cast<uint32_t>(slots_.size()), 2);
  put(maxrecord_, 4);
  put(0, 2);
  return bytes_;
}

}  // namespace qb
