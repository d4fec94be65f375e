/*
 * Writes raster images into the EPSF output as PostScript colorimage blocks. epsimage asks
 * imagesampling how coarsely to sample and into how many bands to cut the image; each band gets a
 * flat affine map that approximates the image's four-corner map. epsclippiece then cuts the band
 * against the clip outline or the extent and narrows its rows and columns, epsimagehead writes the
 * matrices and epsimagehex the samples. A gsave is opened by the clipping or by the head, and each
 * must meet exactly one grestore.
 */
#include "plot/epsimage.h"

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/points.h"
#include "core/graphics/images.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "plot/epsfplot.h"
#include "plot/itemdraw.h"
#include "plot/polyclip.h"
#include "plot/vecout.h"

namespace {

constexpr double kPoints = 2.8346457;  // points a millimetre
constexpr int32_t kMostSamples = 500;
constexpr size_t kHexLine = 76;

using zpt = zclippoint;

// x' = tx + a x + b y, y' = ty + c x + d y
struct zaffine {
  double tx, ty, a, b, c, d;
  zpt map(zpt p) const { return {tx + a * p.x + b * p.y, ty + c * p.x + d * p.y}; }
  // Returns false and leaves out untouched when the map squashes the plane to a line or is not
  // finite.
  bool invert(zaffine* out) const {
    const double det = a * d - b * c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-18) return false;
    out->a = d / det;
    out->b = -b / det;
    out->c = -c / det;
    out->d = a / det;
    out->tx = -(out->a * tx + out->b * ty);
    out->ty = -(out->c * tx + out->d * ty);
    return true;
  }
};

// Width plus height of the points' bounding box, used as a measure of size for tolerances; 0 for
// no points.
double sizesum(const std::vector<zpt>& p) {
  if (p.empty()) return 0;
  double x0 = p[0].x, x1 = x0, y0 = p[0].y, y1 = y0;
  for (const zpt& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return (x1 - x0) + (y1 - y0);
}



// The attribute lets the compiler check arguments against the format. Text beyond 255 characters
// is cut.
void line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void line(const char* fmt, ...) {
  char buf[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  writeoutputtext(buf);
}

// Anything that is not a Bezier is read as a line, so callers must pass one of these two types.
zcoord_tag itemstartpoint(const zitem* i) {
  if (i->type == ITEM_BEZIER) return asbezier(i)->p[0];
  return {asline(i)->geom.startx, asline(i)->geom.starty};
}

zcoord_tag itemendpoint(const zitem* i) {
  if (i->type == ITEM_BEZIER) return asbezier(i)->p[3];
  return {asline(i)->geom.endx, asline(i)->geom.endy};
}

}  // namespace

// Consumes the list: its arcs become Beziers, the path is written in points, and the items are
// freed. Several loops may follow one another in the list and end up in one clip path.
void epsclippath(zitem** list) {
  arcstobeziers(list);
  const zitem* previous = nullptr;
  for (zitem* i = *list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    const zcoord_tag s = itemstartpoint(i);
    // A moveto is needed only where an item does not start at the end of the previous one, which
    // is also how a second loop begins its own subpath.
    if (previous == nullptr || !samepoint(s, itemendpoint(previous))) line("%7.3f %7.3f moveto", s.x * kPoints, s.y * kPoints);
    if (i->type == ITEM_LINE) {
      line("%7.3f %7.3f lineto", asline(i)->geom.endx * kPoints, asline(i)->geom.endy * kPoints);
    } else {
      const zcoord_tag* p = asbezier(i)->p;
      line("%7.3f %7.3f %7.3f %7.3f %7.3f %7.3f curveto", p[1].x * kPoints, p[1].y * kPoints, p[2].x * kPoints,
           p[2].y * kPoints, p[3].x * kPoints, p[3].y * kPoints);
    }
    previous = i;
  }
  idelitemlist_impl(list);
  // This closes the last loop; PostScript's clip closes any earlier open subpath by itself.
  line("closepath");
  line("clip");
}

namespace {

// 0 skip, 1 clipped (inside "gsave"), 2 whole; the ranges shrink to the
// clipped part.
int epsclippiece(const zimageitem* im, const zsize_tag& extent, const zclipgroup* clip, int32_t* r0, int32_t* c0,
                 int32_t* r1, int32_t* c1, zaffine* t) {
  // An active clip group without an outline shows nothing, so the piece is skipped.
  if (clip != nullptr && clip->active && clip->path == nullptr) return 0;
  // Size in millimetres. The piece's own frame has its origin at the top left corner, x along the
  // columns and y upwards, so the rows lie at negative y.
  const double w = (*c1 - *c0) * 25.4 / im->xres, h = (*r1 - *r0) * 25.4 / im->yres;
  std::vector<zpt> quad{t->map({0, -h}), t->map({w, -h}), t->map({w, 0}), t->map({0, 0})};
  counterclockwise(&quad);
  const double qsum = sizesum(quad);
  std::vector<zcurveloop> loops;
  auto keep = [&](zcurveloop part) {
    // Slivers with next to no area, relative to the piece, are dropped; they would only add stray
    // loops to the clip path.
    if (!part.empty() && std::fabs(curvelooparea(part)) > 1e-12 * qsum * qsum) loops.push_back(std::move(part));
  };
  if (clip != nullptr && clip->active) {
    // Each loop of the outline on its own: a hole stays a hole.
    std::vector<zcurveloop> rings;
    if (!outlinecurveloops(clip->path, &rings)) return 0;
    for (zcurveloop& ring : rings) keep(clipcurveloop(std::move(ring), quad));
  } else {
    std::vector<zpt> box{{extent.xmin, extent.ymin}, {extent.xmax, extent.ymin}, {extent.xmax, extent.ymax},
                         {extent.xmin, extent.ymax}};
    keep(clipcurveloop(polygonloop(quad), box));
  }
  if (loops.empty()) return 0;
  double area = 0;
  // Areas are signed, so a hole running against its outer loop subtracts from the sum.
  for (const zcurveloop& l : loops) area += curvelooparea(l);
  // A piece that lies within a hole keeps nothing.
  if (area <= 1e-6 * qsum * qsum) return 0;
  // Only a single loop can be the untouched piece. If its size and area both agree with the quad,
  // no clip is written and epsimagehead opens the gsave instead.
  if (loops.size() == 1) {
    double x0, y0, x1, y1;
    curveloopextent(loops[0], &x0, &y0, &x1, &y1);
    const double lsum = (x1 - x0) + (y1 - y0);
    if (lsum < 0.005) return 0;
    const bool cut = std::fabs(lsum - qsum) > 0.005 ||
                     std::fabs(std::fabs(curvelooparea(loops[0])) - std::fabs(polygonarea(quad))) > 0.005 * lsum;
    if (!cut) return 2;
  }
  // From here the result must be 1, because the caller relies on it to know that a gsave is open.
  line("gsave");
  zitem* path = nullptr;
  for (const zcurveloop& l : loops) iappitemlist_impl(curveloopitems(l), &path);
  arcstobeziers(&path);
  // Copied first, since epsclippath frees the list it writes.
  zitem* second = icopyitemlist_impl(path, nullptr);
  epsclippath(&path);
  // The ranges shrink to the clipped part, seen in the piece's own frame.
  zcurveloop local = itemcurves(second);
  idelitemlist_impl(&second);
  zaffine inv{};
  // Without an inverse the ranges cannot be narrowed; the full piece is then drawn under the clip
  // already written.
  if (!t->invert(&inv) || local.empty()) return 1;
  for (zclipcurve& c : local)
    for (zpt& p : c.p) p = inv.map(p);
  double x0, y0, x1, y1;
  curveloopextent(local, &x0, &y0, &x1, &y1);
  // Millimetres per column and per row; gy is negative because rows run downwards, so the top y1
  // gives the first row. At 254 rows an inch gy is -0.1: a part from y = -1.25 down to -3.01 keeps
  // rows 12 up to, but not including, 31.
  const double gx = 25.4 / im->xres, gy = -25.4 / im->yres;
  const int32_t rows = *r1 - *r0, cols = *c1 - *c0;
  // Clamped while still a double, because converting an out-of-range value to int32_t is
  // undefined.
  const int32_t dr = static_cast<int32_t>(std::clamp(std::floor(y1 / gy), 0.0, static_cast<double>(rows)));
  const int32_t dc = static_cast<int32_t>(std::clamp(std::floor(x0 / gx), 0.0, static_cast<double>(cols)));
  const int32_t r0old = *r0, c0old = *c0;
  *r1 = r0old + std::min(rows, static_cast<int32_t>(std::clamp(std::floor(y0 / gy) + 1, 0.0, 1e9)));
  *c1 = c0old + std::min(cols, static_cast<int32_t>(std::clamp(std::floor(x1 / gx) + 1, 0.0, 1e9)));
  *r0 = r0old + dr;
  *c0 = c0old + dc;
  // The frame's origin moves to the corner of the narrowed range, so the map again starts at its
  // first row and column; the linear part stays.
  const zpt origin = t->map({dc * gx, dr * gy});
  t->tx = origin.x;
  t->ty = origin.y;
  return 1;
}

void epsimagehead(const zimageitem* im, int32_t step, const zaffine& t, int32_t rows, int32_t cols, int mode) {
  // Samples are rounded up: 10 columns at step 3 give 4 samples. The drawn size below is therefore
  // that of 12 columns, so each sample keeps its true width.
  const int32_t w = (cols + step - 1) / step, h = (rows + step - 1) / step;
  const int k = im->pixelkind < 4 ? 1 : 3;
  const double sx = static_cast<double>(w) * step * 25.4 / im->xres;
  const double sy = static_cast<double>(h) * step * 25.4 / im->yres;
  // PostScript paints an image into the unit square, whose origin is at the bottom left, hence the
  // corner at -sy.
  const zpt corner = t.map({0, -sy});
  // The string holds one row of samples, k bytes each.
  line("/picstr %d string def", w * k);
  // In mode 1 epsclippiece has already opened the gsave.
  if (mode != 1) line("gsave");
  line("[ %7.5f %7.5f %7.5f %7.5f %7.3f %7.3f ] concat", t.a * sx * kPoints, t.c * sx * kPoints,
       t.b * sy * kPoints, t.d * sy * kPoints, corner.x * kPoints, corner.y * kPoints);
  line("%d %d %d", w, h, 8);
  // The image matrix flips y, because the samples are sent from the top row down.
  line("[ %7.5f %7.5f %7.5f %7.5f %7.3f %7.3f ]", static_cast<double>(w), 0.0, 0.0, -static_cast<double>(h), 0.0,
       static_cast<double>(h));
  line("{currentfile picstr readhexstring pop} false %d", k);
  line("colorimage");
}

// Takes one pixel out of each step by step block, with no averaging. The loops must yield exactly
// the sample count epsimagehead announced, or the interpreter would read the following commands as
// image data.
void epsimagehex(const zimageitem* im, int32_t step, int32_t r0, int32_t c0, int32_t r1, int32_t c1) {
  static const char kHex[] = "0123456789abcdef";
  makegreypalette(im);
  const int k = im->pixelkind < 4 ? 1 : 3;
  // RGB rows are taken whole, each byte through the grey ramp as a single
  // pixel read would give it; other kinds pixel by pixel through their grey
  // ramp or palette (grey levels repeated), the first k bytes in hex.
  const bool rgbrows = im->pixelkind == 4 && im->bits == 24;
  const uint8_t* ramp = greytable();
  std::vector<uint8_t> rgb(rgbrows ? static_cast<size_t>(im->width) * 3 : 0);
  char buffer[88];
  size_t used = 0;
  for (int32_t r = r0; r < r1; r += step) {
    // A row that cannot be read is sent as zero levels, which keeps the sample count right.
    if (rgbrows && !getimagerowpixels(im, r, rgb.data())) std::fill(rgb.begin(), rgb.end(), 0);
    for (int32_t c = c0; c < c1; c += step) {
      uint8_t pixel[3];
      const uint8_t* p = pixel;
      if (rgbrows) {
        const uint8_t* raw = rgb.data() + static_cast<size_t>(c) * 3;
        for (int i = 0; i < 3; ++i) pixel[i] = ramp[raw[i]];
      } else {
        // Zeroed first, so the bytes are defined whatever getimagepixel writes.
        pixel[0] = pixel[1] = pixel[2] = 0;
        getimagepixel(im, r, c, pixel);
      }
      for (int i = 0; i < k; ++i) {
        buffer[used++] = kHex[p[i] >> 4];
        buffer[used++] = kHex[p[i] & 15];
      }
      // Tested after each pixel: at most 76 digits are waiting and a pixel adds 6, so 82 and the
      // terminator fit the 88-byte buffer.
      if (used > kHexLine) {
        buffer[used] = '\0';
        writeoutputtext(buffer);
        used = 0;
      }
    }
    if (used > 0) {
      buffer[used] = '\0';
      writeoutputtext(buffer);
      used = 0;
    }
  }
  // Closes the gsave from epsclippiece or epsimagehead.
  writeoutputtext("grestore\n");
}

// The bound also keeps later products of coordinates well within range.
bool finitecorner(const zcoord_tag& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= 1e7f && std::fabs(p.y) <= 1e7f;
}

double dist(const zcoord_tag& a, const zcoord_tag& b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

}  // namespace

// Decides the sampling step and the number of bands. Returns false, with out reset, for a missing
// image, sizes or resolutions that are not positive, or corners that are not finite.
bool imagesampling(const zimageitem* im, bool clipped, zimagesampling* out) {
  *out = zimagesampling{};
  if (im == nullptr || im->width <= 0 || im->height <= 0 || im->xres <= 0 || im->yres <= 0) return false;
  zquadmap map;
  initquadmap(im, &map);
  for (const zcoord_tag& p : map.p)
    if (!finitecorner(p)) return false;
  out->resolution = im->pixelkind <= 0 ? 600 : 150;
  const double d = 25.4 / out->resolution;
  // The outline Q1, Q2, Q4, Q3.
  std::vector<zpt> outline{{map.p[0].x, map.p[0].y}, {map.p[1].x, map.p[1].y}, {map.p[3].x, map.p[3].y},
                           {map.p[2].x, map.p[2].y}};
  out->dots = std::max(1.0, std::fabs(polygonarea(outline)) / (d * d));
  // Pixels per output dot along one side. An image of 2400 by 1200 on 101.6 by 50.8 mm at 150 dots
  // an inch covers 600 by 300 dots, so e = 4 and every fourth pixel is sent.
  const double e = std::sqrt(static_cast<double>(im->width) * im->height / out->dots);
  out->step = im->height > e ? std::max<int32_t>(1, static_cast<int32_t>(std::floor(e))) : im->height;
  int32_t nc = 1, nr = 1;
  if (im->fourcorner > 0 || clipped || (std::fabs(im->extreals[0]) > 1e-5f && std::fabs(im->extreals[1]) > 1e-5f)) {
    const double a = dist(map.p[0], map.p[1]), b = dist(map.p[2], map.p[3]);
    const double c = dist(map.p[0], map.p[2]), f = dist(map.p[1], map.p[3]);
    // A quarter of the largest difference between opposite sides, in dots. It is 0 for a
    // parallelogram, which one affine map covers exactly, and both band counts then stay at 1.
    const double A = std::max(std::fabs(a - b), std::fabs(c - f)) * 0.25 / d;
    const double across = std::max(c, f);
    // Shares the bands out by the shape. Sides of 100 and 80 mm with 50 mm across at 150 dots an
    // inch give A = 29.5 and E = 8.3, hence 8 column bands and 4 row bands.
    const double E = across > 0 ? std::sqrt(A * std::max(a, b) / across) + 0.6 : 0.0;
    nc = E <= 0 ? 1 : std::max<int32_t>(1, static_cast<int32_t>(std::min({E, A, 1e4})));
    nr = std::max<int32_t>(1, static_cast<int32_t>(std::min(A / nc + 0.4, 1e4)));
  }
  // Wide images are cut further to limit the samples in a row: 6000 columns at step 4 give 3 bands
  // of 500.
  nc = std::max(nc, im->width / (kMostSamples * out->step));
  nr = std::max(nr, im->height / (kMostSamples * out->step));
  out->columnbands = nc;
  out->rowbands = nr;
  return true;
}

void epsimage(const zsize_tag& extent, const zclipgroup* clip, zimageitem* im) {
  // The open path and the current section are ended before raw PostScript is written between the
  // items.
  endepsfpath();
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  if (end != nullptr) vecoutitem(end);
  zimagesampling s;
  const bool clipped = clip != nullptr && clip->active;
  if (!imagesampling(im, clipped, &s)) return;
  zquadmap map;
  initquadmap(im, &map);
  const int32_t rows = im->height, cols = im->width, step = s.step;
  // Takes the row fraction first, while quadmappoint wants the column first.
  auto at = [&](double rowfraction, double columnfraction) {
    zcoord_tag p{};
    quadmappoint(&map, static_cast<float>(columnfraction), static_cast<float>(rowfraction), &p);
    return zpt{p.x, p.y};
  };
  for (int32_t i = 0; i < s.rowbands; ++i) {
    for (int32_t j = 0; j < s.columnbands; ++j) {
      // Each band but the first starts one step early and overlaps its neighbour, so no gap shows
      // between them: 1000 rows in 3 bands at step 2 give the second band rows 331 to 666. The
      // 64-bit product cannot overflow.
      int32_t r0 = std::max<int32_t>(0, static_cast<int32_t>(int64_t(i) * rows / s.rowbands) - step);
      int32_t r1 = static_cast<int32_t>(int64_t(i + 1) * rows / s.rowbands);
      int32_t c0 = std::max<int32_t>(0, static_cast<int32_t>(int64_t(j) * cols / s.columnbands) - step);
      int32_t c1 = static_cast<int32_t>(int64_t(j + 1) * cols / s.columnbands);
      if (r1 <= r0 || c1 <= c0) continue;
      // Half the band's size in millimetres, 12.7 being half an inch.
      const double hx = (c1 - c0) * 12.7 / im->xres, hy = (r1 - r0) * 12.7 / im->yres;
      const zpt p0 = at((r0 + r1) / 2.0 / rows, (c0 + c1) / 2.0 / cols);
      const zpt pc = at((r0 + r1) / 2.0 / rows, static_cast<double>(c1) / cols);
      const zpt pr = at(static_cast<double>(r0) / rows, (c0 + c1) / 2.0 / cols);
      // The slopes run from the band's centre to the middles of its right and top edges, so the
      // affine map agrees with the real one at the centre and those two points.
      zaffine t{0, 0, (pc.x - p0.x) / hx, (pr.x - p0.x) / hy, (pc.y - p0.y) / hx, (pr.y - p0.y) / hy};
      // Solved so that the band's centre, (hx, -hy) in its own frame, lands on p0.
      t.tx = p0.x - (t.a * hx - t.b * hy);
      t.ty = p0.y - (t.c * hx - t.d * hy);
      // One value that is not finite spoils the sum, so a single test covers all six.
      if (!std::isfinite(t.tx + t.ty + t.a + t.b + t.c + t.d)) continue;
      const int mode = epsclippiece(im, extent, clip, &r0, &c0, &r1, &c1, &t);
      if (mode == 0) continue;
      if (r1 <= r0 || c1 <= c0) {
        // epsimagehex will not run for this band, so the gsave from the clipping is closed here.
        if (mode == 1) line("grestore");
        continue;
      }
      epsimagehead(im, step, t, r1 - r0, c1 - c0, mode);
      epsimagehex(im, step, r0, c0, r1, c1);
    }
  }
}
