// Crops and clips of image items, and the mapping of fractions of an image
// onto its four corners (which need not form a parallelogram once an image
// has been placed in perspective).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/fold/foldmodel.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/model/work.h"

namespace {

// Sides shorter than this count as having no direction, and clipping ignores overhangs up to this
// size.
constexpr float kTiny = 0.005f;

float euclid(zcoord_tag a, zcoord_tag b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Nearly axis-parallel distances are taken along the axis, so that a far
// meeting point does not lose the small difference to rounding.
float axisdistance(zcoord_tag a, zcoord_tag b) {
  // For dx = 1000 and dy = 0.0005 the limit is about 0.001, so the result is exactly 1000. Adding
  // kTiny keeps the limit above zero when both differences are 0.
  const float dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y);
  if (dy < 1e-6f * (dx + kTiny)) return dx;
  if (dx < 1e-6f * (dy + kTiny)) return dy;
  return std::hypot(dx, dy);
}

// Points closer than 0.005 give the zero vector, which avoids dividing by a tiny length; a step
// along it then stays in place.
zcoord_tag unitfrom(zcoord_tag from, zcoord_tag to) {
  const float d = euclid(from, to);
  if (d < kTiny) return zcoord_tag{0, 0};
  return zcoord_tag{(to.x - from.x) / d, (to.y - from.y) / d};
}

// Where the line a0-a1 meets the line b0-b1; false for a side shorter than
// 0.005 or sides closer to parallel than a sine of 1e-5.
bool linesmeetat(zcoord_tag a0, zcoord_tag a1, zcoord_tag b0, zcoord_tag b1, zcoord_tag* out) {
  const float ax = a1.x - a0.x, ay = a1.y - a0.y, bx = b1.x - b0.x, by = b1.y - b0.y;
  const float la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  if (la < kTiny || lb < kTiny) return false;
  const float cross = ax * by - ay * bx;
  if (std::fabs(cross) / (la * lb) < 1e-5f) return false;
  // t is the position along line a, where 0 is a0 and 1 is a1; it may lie outside that range
  // because whole lines are met, not segments. For (0,0)-(2,0) and (1,1)-(1,3), cross is 4 and t
  // is 2 / 4 = 0.5, giving (1,0).
  const float t = ((b0.x - a0.x) * by - (b0.y - a0.y) * bx) / cross;
  *out = zcoord_tag{a0.x + t * ax, a0.y + t * ay};
  return true;
}

zcoord_tag along(zcoord_tag p, zcoord_tag dir, float d) { return zcoord_tag{p.x + d * dir.x, p.y + d * dir.y}; }

// Describes one direction of the image: the edge from-to with its pixel count, the two sides that
// cross that direction, and the point where the edge meets the opposite edge o0-o1. For parallel
// edges found is 0 and tofrom and toto stay zero.
void halfof(zcoord_tag from, zcoord_tag to, int32_t pixels, zcoord_tag s1a, zcoord_tag s1b, zcoord_tag s2a,
            zcoord_tag s2b, zcoord_tag o0, zcoord_tag o1, zquadhalf* h) {
  *h = zquadhalf{};
  h->from = from;
  h->to = to;
  h->pixels = pixels;
  h->length1 = euclid(s1a, s1b);
  h->length2 = euclid(s2a, s2b);
  h->dir1 = unitfrom(s1a, s1b);
  h->dir2 = unitfrom(s2a, s2b);
  h->found = linesmeetat(from, to, o0, o1, &h->meet) ? 1 : 0;
  if (h->found) {
    h->tofrom = zcoord_tag{from.x - h->meet.x, from.y - h->meet.y};
    h->toto = zcoord_tag{to.x - h->meet.x, to.y - h->meet.y};
  }
}

}  // namespace

// Corners 2 and 3 bound the first pixel row and corners 0 and 1 the last, with 0 and 2 at the
// first column. v is where the two row edges meet and w where the two column edges meet; parallel
// edges have no such point and are mapped linearly. k0 and k2 are chosen so that fraction 1 lands
// on the far corner.
void initquadmap(const zimageitem* image, zquadmap* map) {
  *map = zquadmap{};
  for (int k = 0; k < 4; ++k) map->p[k] = image->corners[k];
  const zcoord_tag* p = map->p;
  map->hasv = linesmeetat(p[0], p[1], p[2], p[3], &map->v) ? 1 : 0;
  map->hasw = linesmeetat(p[2], p[0], p[3], p[1], &map->w) ? 1 : 0;
  if (map->hasv) {
    map->d0 = euclid(map->v, p[0]);
    map->d2 = euclid(map->v, p[2]);
    map->dir0 = unitfrom(map->v, p[0]);
    map->dir2 = unitfrom(map->v, p[2]);
    const float v1 = axisdistance(map->v, p[1]), v3 = axisdistance(map->v, p[3]);
    map->k0 = v1 > 0.0f ? map->d0 / v1 - 1.0f : 0.0f;
    map->k2 = v3 > 0.0f ? map->d2 / v3 - 1.0f : 0.0f;
  }
}

// Places u on both row edges, then v on the line from a to b. Distances from the meeting point
// shrink or grow as d / (k * u + 1), which keeps perspective spacing. With d0 = 300 and the far
// corner at 200, k0 is 0.5, and u = 0.5 gives 300 / 1.25 = 240, not the linear 250. u = 1 gives
// 200 exactly.
void quadmappoint(const zquadmap* map, float u, float v, zcoord_tag* out) {
  const zcoord_tag* p = map->p;
  zcoord_tag a, b;
  if (!map->hasv) {
    a = zcoord_tag{p[2].x + u * (p[3].x - p[2].x), p[2].y + u * (p[3].y - p[2].y)};
    b = zcoord_tag{p[0].x + u * (p[1].x - p[0].x), p[0].y + u * (p[1].y - p[0].y)};
  } else {
    const float q2 = map->k2 * u + 1.0f, q0 = map->k0 * u + 1.0f;
    a = along(p[2], map->dir2, (q2 != 0.0f ? map->d2 / q2 : 0.0f) - map->d2);
    b = along(p[0], map->dir0, (q0 != 0.0f ? map->d0 / q0 : 0.0f) - map->d0);
  }
  if (!map->hasw) {
    *out = zcoord_tag{a.x + v * (b.x - a.x), a.y + v * (b.y - a.y)};
    return;
  }
  // The same rule in the other direction, worked out per point since a and b change with u: v = 0
  // gives a and v = 1 gives b.
  const float l = euclid(map->w, a), m = axisdistance(map->w, b);
  const float q = m > 0.0f ? (l / m - 1.0f) * v + 1.0f : 0.0f;
  *out = along(a, unitfrom(map->w, a), (q != 0.0f ? l / q : 0.0f) - l);
}

void initquadhalves(const zimageitem* image, zquadhalf* columns, zquadhalf* rows) {
  const zcoord_tag* p = image->corners;
  halfof(p[0], p[1], image->width, p[2], p[0], p[3], p[1], p[2], p[3], columns);
  halfof(p[2], p[0], image->height, p[3], p[2], p[1], p[0], p[3], p[1], rows);
}

// Cuts the image to rows firstrow to endrow and columns firstcolumn to endcolumn, ends excluded,
// and moves corners and window so that the remaining pixels keep their place. Ranges are clamped
// to the image; an empty range, missing pixels or a failed allocation returns false before any
// size, corner or window is changed.
bool cropimage(int32_t firstrow, int32_t firstcolumn, int32_t endrow, int32_t endcolumn, int release,
               zimageitem* image) {
  if (image == nullptr) return false;
  decodeimagedata(image);
  if (image->pixels == nullptr || image->width <= 0 || image->height <= 0) return false;
  firstrow = std::clamp(firstrow, 0, image->height);
  endrow = std::clamp(endrow, 0, image->height);
  firstcolumn = std::clamp(firstcolumn, 0, image->width);
  endcolumn = std::clamp(endcolumn, 0, image->width);
  if (endrow <= firstrow || endcolumn <= firstcolumn) return false;
  const int32_t w = endcolumn - firstcolumn, h = endrow - firstrow;
  const int32_t rowbytes = imagerowbytes(w, imagebits(image));
  if (rowbytes <= 0) return false;
  uint8_t* pixels = allocimageblock(static_cast<int64_t>(rowbytes) * h);
  if (pixels == nullptr) {
    notefailure(65);
    return false;
  }
  // Rows go through one byte per pixel (three for RGB) on both sides.
  const int per = image->pixelkind == 4 ? 3 : 1;
  // A plain struct copy, so pixel format fields carry over for putimagerowpixels. Its other
  // pointers still refer to the old image's data and must not be freed through it.
  zimageitem cropped = *image;
  cropped.width = w;
  cropped.height = h;
  cropped.rowbytes = rowbytes;
  cropped.pixels = pixels;
  std::vector<uint8_t> row(static_cast<size_t>(image->width) * per);
  for (int32_t r = 0; r < h; ++r) {
    if (!getimagerowpixels(image, firstrow + r, row.data())) continue;
    putimagerowpixels(&cropped, r, row.data() + static_cast<size_t>(firstcolumn) * per);
  }
  zquadmap map;
  initquadmap(image, &map);
  const float fw = static_cast<float>(image->width), fh = static_cast<float>(image->height);
  // Fractions of the uncropped size. Columns 25 to 75 of 100 give u from 0.25 to 0.75, and the new
  // corners are these positions on the old quadrilateral, also when it is in perspective.
  const float u0 = firstcolumn / fw, u1 = endcolumn / fw, v0 = firstrow / fh, v1 = endrow / fh;
  quadmappoint(&map, u0, v1, &cropped.corners[0]);
  quadmappoint(&map, u1, v1, &cropped.corners[1]);
  quadmappoint(&map, u0, v0, &cropped.corners[2]);
  quadmappoint(&map, u1, v0, &cropped.corners[3]);
  // Rows count down from the top, so v is taken off the top value. Keeping rows 0 to 50 of 200 in
  // a window from 0 to 1 gives bottom 0.75 and top 1.
  const float left = image->window[0], right = image->window[1], bottom = image->window[2], top = image->window[3];
  cropped.window[0] = left + (right - left) * u0;
  cropped.window[1] = left + (right - left) * u1;
  cropped.window[3] = top - (top - bottom) * v0;
  cropped.window[2] = top - (top - bottom) * v1;
  // Each picture owns its palette node: the old entry may go on freeing its own.
  cropped.palette = nullptr;
  if (image->palette != nullptr && (image->pixelkind == 5 || image->pixelkind == 6)) {
    cropped.palette = inewimagepal_impl(image->palette->count);
    if (cropped.palette != nullptr)
      std::memcpy(cropped.palette->entries, image->palette->entries,
                  sizeof(uint16_t) * 3 * static_cast<size_t>(image->palette->count));
  }
  // The release has to come after the last read of the old pixels, corners and palette. With
  // release 0 neither call is made and the old data is left as it is.
  zimage* old = image->shared;
  if (release != 0) {
    if (old != nullptr) {
      releaseimageref(image);
    } else {
      // An image of nobody else: what it held goes now.
      freeimage(image);
    }
  }
  // Fields are taken over one by one, because the struct copy was made before the release and
  // still holds the old source and shared pointers. Those are cleared below, since they belong to
  // the uncropped picture.
  image->width = cropped.width;
  image->height = cropped.height;
  image->rowbytes = cropped.rowbytes;
  image->pixels = cropped.pixels;
  image->palette = cropped.palette;
  std::memcpy(image->corners, cropped.corners, sizeof image->corners);
  std::memcpy(image->window, cropped.window, sizeof image->window);
  image->unitflag = 1;
  image->decoded = 1;
  image->encoding = 0;
  image->source = nullptr;
  image->sourcelen = 0;
  image->shared = nullptr;
  countimage();
  loadimagedata(0, release, image);
  return true;
}

// Returns a new item for every non-null image and leaves the given one as it is. The copy is
// uncropped when a rectangle is missing, when the extent lies within the box, or when it is
// thinner than 0.005, which also rules out dividing by zero.
zimageitem* clipimageitem(const zsize_tag* extent, const zsize_tag* box, const zimageitem* image, int topdown) {
  if (image == nullptr) return nullptr;
  zimageitem* copy = asimage(icopyitem_impl(image));
  if (extent == nullptr || box == nullptr) return copy;
  const bool out = extent->xmin < box->xmin - kTiny || extent->xmax > box->xmax + kTiny ||
                   extent->ymin < box->ymin - kTiny || extent->ymax > box->ymax + kTiny;
  const float ew = extent->xmax - extent->xmin, eh = extent->ymax - extent->ymin;
  if (!out || ew < kTiny || eh < kTiny) return copy;
  const float w = static_cast<float>(image->width), h = static_cast<float>(image->height);
  const auto clampto = [](float v, int32_t hi) { return std::clamp(static_cast<int32_t>(v), 0, hi); };
  // Rounding goes outwards, so pixels cut by the box edge are kept. For an extent of 0 to 100, a
  // box of 10 to 55 and 64 columns, 6.4 becomes 6 and 35.2 becomes 36.
  const int32_t c0 = clampto(std::floor((box->xmin - extent->xmin) / ew * w), image->width);
  const int32_t c1 = clampto(std::ceil((box->xmax - extent->xmin) / ew * w), image->width);
  float r0f, r1f;
  // topdown says whether row 0 lies at ymax or at ymin. For an extent of 0 to 100, a box of 50 to
  // 100 and 200 rows, it selects rows 0 to 100 when set and 100 to 200 otherwise.
  if (topdown != 0) {
    r0f = (extent->ymax - box->ymax) / eh * h;
    r1f = (extent->ymax - box->ymin) / eh * h;
  } else {
    r0f = (box->ymin - extent->ymin) / eh * h;
    r1f = (box->ymax - extent->ymin) / eh * h;
  }
  const int32_t r0 = clampto(std::floor(r0f), image->height), r1 = clampto(std::ceil(r1f), image->height);
  cropimage(r0, c0, r1, c1, 0, copy);
  return copy;
}
