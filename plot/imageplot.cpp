/*
 * Draws an image item, placed by its four corners, on a screen or plotter channel, and makes
 * upright resampled copies of images. Both jobs rest on initimagemapping, which builds the mapping
 * from the unit square to the corners and inverts it, so that imagemappoint turns an output point
 * into a place in the image. plotimageitem brings image and clip box into device orientation, cuts
 * the outline to the box and fills it row by row. resampleimage fills a rectangle in the same way,
 * but blends neighbouring pixels and keeps its copies in a cache list that owns them until
 * releaseimagecontext.
 */
#include "plot/imageplot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/graphics/images.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/outdevices.h"
#include "korvid/plotdevice.h"
#include "korvid/screendraw.h"
#include "korvid/viewdraw.h"
#include "plot/itemdraw.h"
#include "plot/plotstate.h"

namespace {

// Slack for comparing cached regions, and the size an area must exceed to be resampled.
constexpr float kTol = 0.005f;

using zpolygon = std::vector<zcoord_tag>;

// Sutherland-Hodgman against one side of the box.
zpolygon clipside(const zpolygon& in, int side, float value) {
  zpolygon out;
  auto inside = [&](const zcoord_tag& p) {
    switch (side) {
      case 0: return p.x >= value;
      case 1: return p.x <= value;
      case 2: return p.y >= value;
      default: return p.y <= value;
    }
  };
  // Called for a pair with one end inside and the other outside, so the two coordinates differ and
  // the divisor is not zero. With a.x 2, b.x 10 and value 4, t is 0.25.
  auto cross = [&](const zcoord_tag& a, const zcoord_tag& b) {
    const bool vertical = side < 2;
    const double t = vertical ? (value - a.x) / (static_cast<double>(b.x) - a.x)
                              : (value - a.y) / (static_cast<double>(b.y) - a.y);
    return zcoord_tag{static_cast<float>(a.x + t * (b.x - a.x)), static_cast<float>(a.y + t * (b.y - a.y))};
  };
  for (size_t i = 0; i < in.size(); ++i) {
    const zcoord_tag& a = in[i];
    const zcoord_tag& b = in[(i + 1) % in.size()];
    const bool ia = inside(a), ib = inside(b);
    // The vertex goes in before the crossing, which keeps the points in outline order whether the
    // edge leaves or enters.
    if (ia) out.push_back(a);
    if (ia != ib) out.push_back(cross(a, b));
  }
  return out;
}

// Each side cuts what the side before it left. An outline wholly outside comes back empty.
zpolygon clipbox(zpolygon p, const zsize_tag& box) {
  p = clipside(p, 0, box.xmin);
  if (!p.empty()) p = clipside(p, 1, box.xmax);
  if (!p.empty()) p = clipside(p, 2, box.ymin);
  if (!p.empty()) p = clipside(p, 3, box.ymax);
  return p;
}

// Leftmost and rightmost x of the polygon on the line at y.
bool rowspan(const zpolygon& p, double y, double* left, double* right) {
  *left = 1e10;
  *right = -1e10;
  for (size_t i = 0; i < p.size(); ++i) {
    const zcoord_tag& a = p[i];
    const zcoord_tag& b = p[(i + 1) % p.size()];
    // Both ends count, so a row through a vertex meets both edges there. The double hit does no
    // harm, as the smallest and largest x are all that is kept.
    if ((a.y <= y && b.y >= y) || (b.y <= y && a.y >= y)) {
      double x;
      // A level edge has no single crossing: it gives both its ends, and the division by its
      // height is avoided.
      if (std::fabs(static_cast<double>(b.y) - a.y) < 1e-12) {
        *left = std::min({*left, static_cast<double>(a.x), static_cast<double>(b.x)});
        *right = std::max({*right, static_cast<double>(a.x), static_cast<double>(b.x)});
        continue;
      }
      x = a.x + (y - a.y) * (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
      *left = std::min(*left, x);
      *right = std::max(*right, x);
    }
  }
  // False when no edge was met, with left still 1e10 and right -1e10, and when the row touches a
  // single point.
  return *left < *right;
}

// Solves the 8 x 8 system of the square-to-quad homography.
bool squaretoquad(const zcoord_tag q[4], double m[9]) {
  // Unit square corners (0,0) (1,0) (1,1) (0,1) onto q[0..3].
  const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y, x2 = q[2].x, y2 = q[2].y, x3 = q[3].x,
               y3 = q[3].y;
  // Both sums are zero for a parallelogram, which leaves g and h at 0 and the mapping affine. The
  // corners (0,0) (4,0) (5,2) (0,2) give sx 1, den -10, g 0 and h -0.2, and the square's corner
  // (1,1) lands at x = 4 / 0.8 = 5.
  const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
  const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
  double g = 0, h = 0;
  if (std::fabs(sx) > 1e-9 || std::fabs(sy) > 1e-9) {
    const double den = dx1 * dy2 - dx2 * dy1;
    // den is the cross product of the two edges meeting at q[2]; it vanishes when q[1], q[2] and
    // q[3] lie on a line.
    if (std::fabs(den) < 1e-12) return false;
    g = (sx * dy2 - dx2 * sy) / den;
    h = (dx1 * sy - sx * dy1) / den;
  }
  // Stored by rows: three terms for x, three for y, three for the common divisor. At (1, 0) x
  // comes out as (x1 + g * x1) / (1 + g), which is x1 again.
  m[0] = x1 - x0 + g * x1;
  m[1] = x3 - x0 + h * x3;
  m[2] = x0;
  m[3] = y1 - y0 + g * y1;
  m[4] = y3 - y0 + h * y3;
  m[5] = y0;
  m[6] = g;
  m[7] = h;
  m[8] = 1;
  return true;
}

// Cofactors over the determinant, both matrices stored by rows. For an affine mapping the
// determinant is the parallelogram's signed area, so a 2 by 3 image gives 6 or -6, and one
// squashed to a line is refused here.
bool invert3(const double a[9], double out[9]) {
  const double det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                     a[2] * (a[3] * a[7] - a[4] * a[6]);
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  out[0] = (a[4] * a[8] - a[5] * a[7]) / det;
  out[1] = (a[2] * a[7] - a[1] * a[8]) / det;
  out[2] = (a[1] * a[5] - a[2] * a[4]) / det;
  out[3] = (a[5] * a[6] - a[3] * a[8]) / det;
  out[4] = (a[0] * a[8] - a[2] * a[6]) / det;
  out[5] = (a[2] * a[3] - a[0] * a[5]) / det;
  out[6] = (a[3] * a[7] - a[4] * a[6]) / det;
  out[7] = (a[1] * a[6] - a[0] * a[7]) / det;
  out[8] = (a[0] * a[4] - a[1] * a[3]) / det;
  return true;
}

// The sign follows the direction in which the outline turns, so the caller takes the absolute
// value.
double polygonarea(const zpolygon& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const zcoord_tag& u = p[i];
    const zcoord_tag& v = p[(i + 1) % p.size()];
    a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
  }
  return a / 2;
}

// The edges of a clip group's outline in device coordinates: lines as
// they are, arcs and Beziers by short chords.
struct zedge {
  double x0, y0, x1, y1;
};

// Each item gives edges of its own and nothing is added between items. Their order and direction
// do not matter to outlinespans, which just counts crossings. Item types other than lines and
// Beziers give no edges.
std::vector<zedge> outlineedges(const zitem* path, const ztransform_tag& t) {
  std::vector<zedge> edges;
  std::vector<zcoord_tag> points;
  auto map = [&](double x, double y) {
    return zcoord_tag{static_cast<float>(t.tx + t.m11 * x + t.m12 * y), static_cast<float>(t.ty + t.m21 * x + t.m22 * y)};
  };
  for (const zitem* it = path; it != nullptr; it = it->next) {
    points.clear();
    if (it->type == ITEM_LINE) {
      const zgeomline& g = asline(it)->geom;
      if (g.radius <= 0.0f || std::fabs(g.sweep) < 1e-6f) {
        points.push_back(map(g.startx, g.starty));
        points.push_back(map(g.endx, g.endy));
      } else {
        const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
        // One chord for about each 64th of a half turn: a sweep of 1 radian makes 20.37 steps and
        // so 21 chords. The limits keep at least 2 and at most 512. The sign of the sweep gives
        // the direction below.
        const int n = std::clamp(static_cast<int>(std::fabs(g.sweep) / (3.14159265 / 64)) + 1, 2, 512);
        for (int k = 0; k <= n; ++k) {
          const double a = a0 + g.sweep * k / n;
          points.push_back(map(g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)));
        }
      }
    } else if (it->type == ITEM_BEZIER) {
      zcoord_tag curve[33];
      iBezierPoints_impl(it, 32, curve);
      for (const zcoord_tag& c : curve) points.push_back(map(c.x, c.y));
    }
    for (size_t k = 1; k < points.size(); ++k)
      edges.push_back({points[k - 1].x, points[k - 1].y, points[k].x, points[k].y});
  }
  return edges;
}

// The runs of a row inside the outline (even-odd), cut to [left, right].
void outlinespans(const std::vector<zedge>& edges, double y, double left, double right,
                  std::vector<std::pair<double, double>>* spans) {
  spans->clear();
  std::vector<double> xs;
  for (const zedge& e : edges) {
    // An edge counts when one end is at or below y and the other above it. A vertex where the
    // outline passes through the row is thus counted once, and level edges drop out before the
    // division by their height.
    if ((e.y0 <= y) == (e.y1 <= y)) continue;
    xs.push_back(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
  }
  std::sort(xs.begin(), xs.end());
  // Sorted crossings pair up as entry and exit: 2, 5, 8 and 11 cut to 3..9 give 3..5 and 8..9. A
  // last crossing without a partner is ignored.
  for (size_t k = 0; k + 1 < xs.size(); k += 2) {
    const double a = std::max(xs[k], left), b = std::min(xs[k + 1], right);
    if (b > a) spans->emplace_back(a, b);
  }
}

}  // namespace

bool initimagemapping(const zimageitem* image, zimagemap* map) {
  // Clearing first keeps ok false on each early return, and imagemappoint refuses such a map.
  std::memset(static_cast<void*>(map), 0, sizeof *map);
  // Outline order: bottom left, bottom right, top right, top left (the
  // corners 1, 2, 4, 3). In the unit square v grows downwards, so the square
  // runs from the top left.
  map->c[0] = image->corners[0];
  map->c[1] = image->corners[1];
  map->c[2] = image->corners[3];
  map->c[3] = image->corners[2];
  for (const zcoord_tag& c : map->c)
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || std::fabs(c.x) > 1e9f || std::fabs(c.y) > 1e9f) return false;
  // (u, v) = (0, 0) top left, (1, 0) top right, (1, 1) bottom right, (0, 1) bottom left.
  const zcoord_tag q[4] = {map->c[3], map->c[2], map->c[1], map->c[0]};
  double fwd[9];
  if (!squaretoquad(q, fwd)) return false;
  map->projective = std::fabs(fwd[6]) > 1e-9 || std::fabs(fwd[7]) > 1e-9;
  if (!map->projective) {
    // Parallel opposite sides: the bilinear mapping is this affine one.
    fwd[6] = fwd[7] = 0;
  }
  // The inverse is what drawing needs: each output pixel asks for its place in the image, so
  // enlarging leaves no holes between pixels.
  if (!invert3(fwd, map->h)) return false;
  map->ok = true;
  return true;
}

bool imagemappoint(const zimagemap* map, double x, double y, double* u, double* v) {
  if (!map->ok) return false;
  const double* h = map->h;
  // For an affine map w is 1. For a projective one it reaches zero along a line that has no place
  // in the image. The result may lie outside 0..1; callers test that themselves.
  const double w = h[6] * x + h[7] * y + h[8];
  if (std::fabs(w) < 1e-15) return false;
  *u = (h[0] * x + h[1] * y + h[2]) / w;
  *v = (h[3] * x + h[4] * y + h[5]) / w;
  return std::isfinite(*u) && std::isfinite(*v);
}

zimagecache* findcacheentry(zimagecache* cache, const void* id, const zsize_tag* region, float resolution) {
  for (zimagecache* e = cache; e != nullptr; e = e->next) {
    if (e->id != id) continue;
    if (e->extent.xmin > region->xmin + kTol || e->extent.xmax < region->xmax - kTol ||
        e->extent.ymin > region->ymin + kTol || e->extent.ymax < region->ymax - kTol)
      continue;
    // Slightly coarser entries still serve: a request for 300 accepts about 297 and up. The first
    // fit is taken, not the finest.
    if (e->resolution >= 0.99f * resolution) return e;
  }
  return nullptr;
}

void addcacheentry(zimagecache** cache, const void* id, const zsize_tag* region, float resolution) {
  zimagecache* e = new zimagecache{id, *region, resolution, nullptr, *cache};
  *cache = e;
}

void mergecacheentry(zimagecache** cache, const void* id, const zsize_tag* region, float resolution) {
  zsize_tag grown = *region;
  float res = resolution;
  bool merged = false;
  auto overlaps = [](const zsize_tag& a, const zsize_tag& b) {
    return a.xmin <= b.xmax + kTol && b.xmin <= a.xmax + kTol && a.ymin <= b.ymax + kTol && b.ymin <= a.ymax + kTol;
  };
  zimagecache* keep = nullptr;
  for (zimagecache** p = cache; *p != nullptr;) {
    zimagecache* e = *p;
    // grown widens during the walk, so one merge can lead to the next: the region 0..10 meeting
    // 8..20 becomes 0..20 and then also takes in 18..30.
    if (e->id == id && overlaps(e->extent, grown)) {
      grown = zsize_tag{std::min(grown.xmin, e->extent.xmin), std::max(grown.xmax, e->extent.xmax),
                        std::min(grown.ymin, e->extent.ymin), std::max(grown.ymax, e->extent.ymax)};
      res = std::max(res, e->resolution);
      if (keep == nullptr) {
        keep = e;
        // p steps past the entry that is kept. For a removed entry it stays put, because it then
        // already points at the follower.
        p = &e->next;
      } else {
        *p = e->next;
        if (e->copy != nullptr) destroyimageitem(&e->copy);
        delete e;
      }
      merged = true;
      continue;
    }
    p = &e->next;
  }
  if (!merged) {
    addcacheentry(cache, id, region, resolution);
    return;
  }
  keep->extent = grown;
  keep->resolution = res;
}

// Frees the copies along with their entries, so pointers that resampleimage returned are invalid
// from here on. The caller's list pointer ends up null.
void freeimagecache(zimagecache** cache) {
  while (*cache != nullptr) {
    zimagecache* e = *cache;
    *cache = e->next;
    if (e->copy != nullptr) destroyimageitem(&e->copy);
    delete e;
  }
}

void sampleimagecolour(const zimageitem* image, double u, double v, uint8_t rgb[3]) {
  // Pixel centres lie at half steps: with 4 columns, u 0.5 gives 1.5, halfway between columns 1
  // and 2. Clamping repeats the border pixel over the outer half pixel. Width and height must be
  // at least 1.
  const double fx = std::clamp(u * image->width - 0.5, 0.0, static_cast<double>(image->width - 1));
  const double fy = std::clamp(v * image->height - 0.5, 0.0, static_cast<double>(image->height - 1));
  const int32_t c0 = static_cast<int32_t>(fx), r0 = static_cast<int32_t>(fy);
  const int32_t c1 = std::min(c0 + 1, image->width - 1), r1 = std::min(r0 + 1, image->height - 1);
  const double ax = fx - c0, ay = fy - r0;
  uint8_t q[4][3];
  const int32_t at[4][2] = {{r0, c0}, {r0, c1}, {r1, c0}, {r1, c1}};
  // A pixel that cannot be read enters the blend as white.
  for (int k = 0; k < 4; ++k)
    if (!getimagepixel(image, at[k][0], at[k][1], q[k])) q[k][0] = q[k][1] = q[k][2] = 255;
  for (int i = 0; i < 3; ++i) {
    const double top = q[0][i] + (q[1][i] - q[0][i]) * ax;
    const double bottom = q[2][i] + (q[3][i] - q[2][i]) * ax;
    rgb[i] = static_cast<uint8_t>(std::clamp(top + (bottom - top) * ay + 0.5, 0.0, 255.0));
  }
}

// The copy returned belongs to the cache, and the caller must not free it. Null means that no copy
// was made: unusable input or corners, an area cut away, or too many pixels.
zimageitem* resampleimage(const zimageitem* image, zimagecache** context, const zsize_tag* window, double pixelsize,
                          const zitem* clip) {
  if (image == nullptr || context == nullptr || image->width <= 0 || image->height <= 0 || image->pixels == nullptr ||
      !(pixelsize > 1e-4) || !std::isfinite(pixelsize))
    return nullptr;
  zimagemap map;
  if (!initimagemapping(image, &map)) return nullptr;
  // The area: the image's extent, cut to the window and to the clip's extent.
  zsize_tag area{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zcoord_tag& c : image->corners) {
    area.xmin = std::min(area.xmin, c.x);
    area.xmax = std::max(area.xmax, c.x);
    area.ymin = std::min(area.ymin, c.y);
    area.ymax = std::max(area.ymax, c.y);
  }
  // Boxes that do not meet leave a minimum above its maximum; the size test further down then sees
  // a negative width or height.
  auto cut = [&](const zsize_tag& e) {
    area.xmin = std::max(area.xmin, e.xmin);
    area.xmax = std::min(area.xmax, e.xmax);
    area.ymin = std::max(area.ymin, e.ymin);
    area.ymax = std::min(area.ymax, e.ymax);
  };
  if (window != nullptr) cut(*window);
  if (clip != nullptr) {
    zsize_tag all{1e30f, -1e30f, 1e30f, -1e30f};
    for (const zitem* it = clip; it != nullptr; it = it->next) {
      zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
      iitemextent_impl(it, &e);
      if (!(e.xmin <= e.xmax) || !(e.ymin <= e.ymax)) continue;
      all = {std::min(all.xmin, e.xmin), std::max(all.xmax, e.xmax), std::min(all.ymin, e.ymin),
             std::max(all.ymax, e.ymax)};
    }
    // The clip cuts by its bounding box alone, without following its outline. When none of its
    // items has an extent, it cuts nothing.
    if (all.xmin <= all.xmax) cut(all);
  }
  const double w = static_cast<double>(area.xmax) - area.xmin, h = static_cast<double>(area.ymax) - area.ymin;
  if (!(w > kTol) || !(h > kTol)) return nullptr;
  // Rounded to whole pixels, at least one: a width of 100 at 0.3 gives 333 columns. Sampling then
  // divides the area by that count, about 0.3003 each, so the copy fills it exactly.
  const double columns = std::max(1.0, std::floor(w / pixelsize + 0.5));
  const double rows = std::max(1.0, std::floor(h / pixelsize + 0.5));
  // Memory is bounded whatever resolution is asked: such an image is
  // written as it is.
  if (columns * rows * 3 > static_cast<double>(kImageBytesMax)) return nullptr;
  const float resolution = static_cast<float>(25.4 / pixelsize);
  zimagecache* known = findcacheentry(*context, image->pixels, &area, resolution);
  // The copy found may cover more than the area asked for; its own corners tell where it lies.
  if (known != nullptr && known->copy != nullptr) return known->copy;
  // Colour pixels stored as they read (polarity 0 would read them back
  // as their complements).
  zimageitem* copy =
      newimage(static_cast<int32_t>(columns), static_cast<int32_t>(rows), 24, static_cast<int32_t>(resolution + 0.5f), 2);
  if (copy == nullptr) return nullptr;
  makegreypalette(image);
  std::vector<uint8_t> row(static_cast<size_t>(copy->width) * 3);
  for (int32_t r = 0; r < copy->height; ++r) {
    for (int32_t c = 0; c < copy->width; ++c) {
      uint8_t* px = &row[static_cast<size_t>(c) * 3];
      // Samples at pixel centres, with row 0 at the top: an area from y 0 to 10 in 5 rows is read
      // first at y 9.
      const double x = area.xmin + (c + 0.5) * w / copy->width, y = area.ymax - (r + 0.5) * h / copy->height;
      double u = -1, v = -1;
      // The area is upright while the image may be turned or slanted, so parts of it can fall
      // outside the image. These become white.
      if (imagemappoint(&map, x, y, &u, &v) && u >= 0 && u < 1 && v >= 0 && v < 1) {
        sampleimagecolour(image, u, v, px);
      } else {
        px[0] = px[1] = px[2] = 255;
      }
    }
    putimagerowpixels(copy, r, row.data());
  }
  copy->corners[0] = {area.xmin, area.ymin};
  copy->corners[1] = {area.xmax, area.ymin};
  copy->corners[2] = {area.xmin, area.ymax};
  copy->corners[3] = {area.xmax, area.ymax};
  copy->fourcorner = 1;
  // The new entry goes to the head of the list, and storing the copy right after relies on that.
  addcacheentry(context, image->pixels, &area, resolution);
  (*context)->copy = copy;
  return copy;
}

void releaseimagecontext(zimagecache** context) { freeimagecache(context); }

void requestdeviceimage(zdoc_tag* doc, zview_tag* view, const zimageitem* image) {
  (void)doc;
  if (image == nullptr || image->sourcecode != 1 || image->name == nullptr) return;
  char name[261];
  const int n = copylongtext(image->name, name, static_cast<int>(sizeof name));
  // The buffer has 261 bytes, so the terminator goes to index 260 at the latest and a longer name
  // is cut.
  name[n < 260 ? n : 260] = '\0';
  if (!testfileexists(name)) return;
  if (gplot.requesthook != nullptr) gplot.requesthook(65, view != nullptr ? 1 : 0);
}

void plotimageitem(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, zclipgroup* group, zimageitem* image) {
  if (ch == nullptr || image == nullptr) return;
  int16_t level = 0;
  float px = 1.0f, py = 1.0f;
  int32_t rows = 0, columns = 0;
  zplotdevice* driver = ch->type == 2 ? static_cast<zplotdevice*>(ch->device) : nullptr;
  ztransform_tag orient{0, 0, 1, 0, 0, 1};
  if (ch->type == 2) {
    plotdeviceinquireint(driver, 1411, &level);
    if (level <= 0) return;
    int16_t o = 0;
    plotdeviceinquireint(driver, 1412, &o);
    plotdeviceinquirereal(driver, 1413, &px);
    plotdeviceinquirereal(driver, 1414, &py);
    if (!(px > 0) || !(py > 0)) return;
    const zsize_tag& e = ch->extent;
    // At this level the page is turned or mirrored so that its edge lands three pixels from the
    // origin. With orientation 0, ymax 200 and px 0.1, y 200 maps to x 0.3 and y 0 to x 200.3.
    if (level <= 1) {
      if (o == 0) orient = {3 * px + e.ymax, 3 * py + e.xmax, 0, -1, -1, 0};
      else if (o == 1) orient = {3 * px + e.xmax, 3 * py - e.ymin, -1, 0, 0, 1};
      else orient = {3 * py - e.ymin, 3 * px - e.xmin, 0, 1, 1, 0};
    }
    rows = static_cast<int32_t>(std::min(1e6f, std::fabs(e.ymax - e.ymin) / py));
    columns = static_cast<int32_t>(std::min(1e6f, std::fabs(e.xmax - e.xmin) / px));
  } else if (ch->type == 0) {
    const int kind = gwork->devicekind;
    if (kind == 3) {
      rows = 99;
      columns = 100;
    } else if (kind < 4) {
      px = py = 0.29f;
      const zscreenstate* s = view != nullptr ? view->screenstate : nullptr;
      rows = viewpixelheight(view);
      // A view lent to a plot into another window (document plots) draws
      // in that window's columns, as in its rows.
      const zwnddata_tag* target = s == nullptr ? getoutputwindow() : nullptr;
      columns = s != nullptr ? s->wnd.width : (target != nullptr ? target->width : 0);
    } else {
      // px and py stay 1 here, so the channel's extent is itself a count of pixels.
      rows = static_cast<int32_t>(std::min(1e6f, std::max(0.0f, ch->extent.ymax)));
      columns = static_cast<int32_t>(std::min(1e6f, std::max(0.0f, ch->extent.xmax)));
    }
  } else {
    return;
  }
  if (ch->flags[0] != 0) return;
  if (ch->type == 0) {
    flushpolyline();
    resetcolors();
  }
  if (image->width <= 0 || image->height <= 0) return;
  // The image in device orientation.
  zimageitem placed = *image;
  zsize_tag clip = ch->extent2;
  if (ch->type == 2) {
    for (zcoord_tag& c : placed.corners) {
      const zcoord_tag p = c;
      c = {orient.tx + orient.m11 * p.x + orient.m12 * p.y, orient.ty + orient.m21 * p.x + orient.m22 * p.y};
    }
    // Two opposite corners are enough because orient maps axes onto axes, without slant. Mirroring
    // can swap the limits, which the minima and maxima below put right.
    const zcoord_tag a{orient.tx + orient.m11 * clip.xmin + orient.m12 * clip.ymin,
                       orient.ty + orient.m21 * clip.xmin + orient.m22 * clip.ymin};
    const zcoord_tag b{orient.tx + orient.m11 * clip.xmax + orient.m12 * clip.ymax,
                       orient.ty + orient.m21 * clip.xmax + orient.m22 * clip.ymax};
    clip = {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
  }
  zimagemap map;
  if (!initimagemapping(&placed, &map)) return;
  zpolygon outline(map.c, map.c + 4);
  const zpolygon region = clipbox(outline, clip);
  if (region.size() < 3 || std::fabs(polygonarea(region)) < 1e-9) return;
  int xrep = 1, yrep = 1;
  if (ch->type == 2) {
    plotdevicesetint(driver, 1250, 1);
    int16_t replicate = 0;
    plotdeviceinquireint(driver, 1415, &replicate);
    if (replicate != 0) {
      const double side1 = std::hypot(map.c[1].x - map.c[0].x, map.c[1].y - map.c[0].y);
      const double side2 = std::hypot(map.c[3].x - map.c[0].x, map.c[3].y - map.c[0].y);
      // The mean size of one source pixel on the output. An image of 100 by 50 pixels placed at 40
      // by 20 gives 0.4; with px 0.1 each sample is repeated 4 times and px becomes 0.4, so rows
      // and columns below count such blocks.
      const double pix = std::sqrt(side1 * side2 / (static_cast<double>(image->width) * image->height));
      xrep = std::max(1, static_cast<int>(std::lround(pix / px)));
      yrep = std::max(1, static_cast<int>(std::lround(pix / py)));
      xrep = std::min(xrep, 64);
      yrep = std::min(yrep, 64);
      px *= static_cast<float>(xrep);
      py *= static_cast<float>(yrep);
    }
  }
  makegreypalette(image);
  double ymin = 1e30, ymax = -1e30;
  for (const zcoord_tag& p : region) {
    ymin = std::min(ymin, static_cast<double>(p.y));
    ymax = std::max(ymax, static_cast<double>(p.y));
  }
  const bool screen = ch->type == 0;
  auto rowof = [&](double y) {
    // Screen rows count from the top, plotter rows upwards with y. On 600 screen rows at 0.29, y
    // 29.1 lies in step 100 and so in row 500; the loop below reads that row at its centre,
    // 29.145.
    const double r = std::floor(y / py);
    return screen ? static_cast<double>(rows) - r : r;
  };
  double first = rowof(ymax), last = rowof(ymin);
  // On a plotter the largest y has the largest row number, so the two ends arrive in reverse.
  if (first > last) std::swap(first, last);
  if (screen) {
    first = std::max(first, 0.0);
    last = std::min(last, static_cast<double>(rows - 1));
  }
  // Written as a negation so that a NaN ends here too, before it can reach the loop.
  if (!(last - first < 1e6)) return;
  // Inside a clip group only what lies within the group's outline is drawn;
  // an outline that encloses nothing (its points on a line) is no outline,
  // and a group without one shows nothing of the image.
  const zitem* path = group != nullptr && group->active ? group->path : nullptr;
  // The area needed grows with the number of items: an outline of 4 items must enclose at least
  // 0.02.
  if (path != nullptr && !(std::fabs(calcchainarea(path)) >= 0.005f * listlength(path))) path = nullptr;
  if (group != nullptr && group->active && path == nullptr) return;
  const bool clipped = path != nullptr;
  // The edges go through the same orientation as the image, so that their crossings and the
  // region's row limits share one coordinate system.
  const std::vector<zedge> edges =
      clipped ? outlineedges(path, ch->type == 2 ? orient : ztransform_tag{0, 0, 1, 0, 0, 1}) : std::vector<zedge>{};
  std::vector<std::pair<double, double>> spans;
  std::vector<uint8_t> buffer;
  for (double row = last; row >= first && msgok(); row -= 1.0) {
    const double y = screen ? (rows - row + 0.5) * py : (row + 0.5) * py;
    double left, right;
    if (!rowspan(region, y, &left, &right)) continue;
    if (clipped) {
      // An outline can cross a row several times, and each run is drawn on its own.
      outlinespans(edges, y, left, right, &spans);
    } else {
      spans.assign(1, {left, right});
    }
    for (const auto& [spanleft, spanright] : spans) {
    // Rounding selects the pixels whose centres lie in the span, with c1 just past the last: a
    // span from 2.3 to 5.6 pixels gives 2 and 6, with centres 2.5 to 5.5. Runs that touch
    // therefore neither overlap nor leave a gap.
    int32_t c0 = static_cast<int32_t>(std::lround(spanleft / px));
    int32_t c1 = static_cast<int32_t>(std::lround(spanright / px));
    if (screen) {
      c0 = std::max<int32_t>(c0, 0);
      c1 = std::min<int32_t>(c1, columns - 1);
    }
    if (c1 - c0 < 1 || c1 - c0 > 1000000) continue;
    const int32_t n = c1 - c0;
    // The buffer takes the row's span, however wide the device row is.
    buffer.assign(static_cast<size_t>(n) * 3, 0);
    for (int32_t i = 0; i < n; ++i) {
      const double x = (c0 + i + 0.5) * px;
      double u, v;
      if (!imagemappoint(&map, x, y, &u, &v)) continue;
      // The strict upper limits keep the indices in range: u 0.999 in 200 columns gives 199. The
      // pixel is taken as it is, without the blending resampleimage uses.
      if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
      const int32_t col = static_cast<int32_t>(u * image->width);
      const int32_t r = static_cast<int32_t>(v * image->height);
      getimagepixel(image, r, col, &buffer[static_cast<size_t>(i) * 3]);
    }
    // Repetition counts go to the plotter driver alone, which gets one row for yrep device rows.
    // The screen path has both counts at 1.
    if (screen || gwork->devicekind >= 4) {
      drawrgbscanline(static_cast<int32_t>(row), c0, buffer.data(), n);
    } else {
      plotdevicergbrow(driver, static_cast<int32_t>(row), c0, buffer.data(), n, xrep, yrep);
    }
    }
  }
  (void)doc;
}
