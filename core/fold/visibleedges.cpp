/*
 * Finds the parts of a folded scene's edges that show in a picture whose pixels hold codes instead
 * of colours, and returns them as sections of flat lines. visibleedges feeds outline edges,
 * second-surface edges, wall corners, bend lines, silhouettes and face crossings through
 * edgevisibility, which walks each projected segment over the pixels. The resulting runs are
 * grouped into chains, cleaned, joined and numbered. An edge's code is its face's base code plus
 * its place in the outline, so the table and the picture must come from the same coding. Lists
 * change owner at each stage: runs, then chains, then the tree.
 */
#include "core/fold/visibleedges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "core/fold/camera3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/picture3d.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectiontree.h"

namespace {

// The turn of the outline (cos) from which an edge's start is a corner of
// the board's wall: 30 degrees.
constexpr float kCornerCos = 0.8660254f;

// A face lying along an edge within this carries the board past it.
constexpr float kCoverTolerance = 0.02f;

struct zp2 {
  float x, y;
};

// Puts a pixel's three bytes together with the lowest first: the bytes 0x34, 0x12, 0x00 give
// 0x1234. Rows are rowbytes apart, which may be more than three times the width. The position is
// not checked here, so callers test it with inside first.
int32_t codeat(const zcodepicture& p, int x, int y) {
  const uint8_t* q = p.pixels + static_cast<size_t>(y) * static_cast<size_t>(p.rowbytes) + 3 * static_cast<size_t>(x);
  return (static_cast<int32_t>(q[2]) << 16) | (static_cast<int32_t>(q[1]) << 8) | q[0];
}

bool inside(const zcodepicture& p, int x, int y) { return x >= 0 && y >= 0 && x < p.width && y < p.height; }

bool accepted(const zcodepicture& p, int x, int y, const int32_t* codes, int n) {
  const int32_t c = codeat(p, x, y);
  for (int i = 0; i < n; ++i)
    if (codes[i] == c) return true;
  return false;
}

// The pixel itself must lie in the picture; neighbours from the disc that fall outside are
// skipped. Looking round the pixel lets an edge count as seen when its code was drawn a pixel or
// two beside the rounded line.
bool visibleat(const zcodepicture& p, int x, int y, const int32_t* codes, int n, const zpixeldisc& disc) {
  if (accepted(p, x, y, codes, n)) return true;
  for (int k = 0; k < disc.size; ++k) {
    const int nx = x + disc.dx[k], ny = y + disc.dy[k];
    if (inside(p, nx, ny) && accepted(p, nx, ny, codes, n)) return true;
  }
  return false;
}

// The part [t0, t1] of the segment a + t (b - a) inside the box; false when
// it misses it.
bool clipsegment(zp2 a, zp2 b, float x0, float y0, float x1, float y1, float* t0, float* t1) {
  float lo = 0.0f, hi = 1.0f;
  const float d[2] = {b.x - a.x, b.y - a.y};
  const float p0[2] = {a.x, a.y};
  const float mn[2] = {x0, y0}, mx[2] = {x1, y1};
  for (int k = 0; k < 2; ++k) {
    // A segment parallel to this pair of sides would divide by zero below; it either lies between
    // them, and sets no limit, or misses the box.
    if (d[k] == 0.0f) {
      if (p0[k] < mn[k] || p0[k] > mx[k]) return false;
      continue;
    }
    // Where the segment passes the two sides, as fractions of its length. From x = -10 to x = 30
    // against a box from 0 to 20 this gives 0.25 and 0.75. The swap covers segments that run
    // towards smaller values.
    float ta = (mn[k] - p0[k]) / d[k], tb = (mx[k] - p0[k]) / d[k];
    if (ta > tb) std::swap(ta, tb);
    lo = std::max(lo, ta);
    hi = std::min(hi, tb);
    if (lo > hi) return false;
  }
  *t0 = lo;
  *t1 = hi;
  return true;
}

// A face's points and normals come in its design's own frame; the design's
// placement takes them into the scene the picture was drawn from.
zpt3 placed(const zfolddesign* d, zpt3 p) { return d != nullptr ? xformpt3d(p, d->transform) : p; }
zpt3 placedturn(const zfolddesign* d, zpt3 v) { return d != nullptr ? vec3::rotateonly(v, d->transform) : v; }

// The face's placement in the scene: its own, then its design's.
zmatrix3d sceneplacement(const zfolddesign* d, const zfoldface* f) {
  return d != nullptr ? followedby(f->facetransform, d->transform) : f->facetransform;
}

void scenepointnormal(zfolddesign* d, zfoldface* f, zcoord_tag p, zpt3* point, zpt3* normal) {
  const float q[2] = {p.x, p.y};
  // Start values that stand if getfacepoint3d leaves the point or the normal unset.
  zpt3 s{0, 0, 0}, n{0, 0, 1};
  getfacepoint3d(d, f, q, &s, &n);
  *point = placed(d, s);
  *normal = placedturn(d, n);
}

zpt3 scenepoint(zfolddesign* d, zfoldface* f, zcoord_tag p) {
  zpt3 s, n;
  scenepointnormal(d, f, p, &s, &n);
  return s;
}

bool isflat(const zfoldface* f) {
  // A mesh with more vertices than points carries a second surface behind its first npoints
  // vertices, so the face is drawn with thickness and does not count as flat, even without a bend.
  return f->facebend == nullptr && (f->mesh == nullptr || f->mesh->npoints >= f->mesh->nvertices);
}

bool meets(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= 0.005f && std::fabs(a.y - b.y) <= 0.005f; }

zcoord_tag endof(const zitem* i) {
  zcoord_tag e{};
  itemendpt(i, &e);
  return e;
}

// Within the cover tolerance of the straight item.
bool onsegment(zcoord_tag p, const zitem* item) {
  if (item->type != ITEM_LINE || asline(const_cast<zitem*>(item))->geom.radius >= 0.0f) return false;
  const zcoord_tag a = itemstartpoint(item), b = endof(item);
  const float dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  // An item without length is measured from its start point, which avoids a division by zero.
  float u = l2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0f;
  u = std::clamp(u, 0.0f, 1.0f);
  return std::hypot(a.x + u * dx - p.x, a.y + u * dy - p.y) <= kCoverTolerance;
}

void addcode(int32_t code, int32_t* codes, int* n) {
  for (int i = 0; i < *n; ++i)
    if (codes[i] == code) return;
  // The limit matches the arrays of five that the callers pass; a code beyond that is dropped
  // silently. Callers therefore add the edge's own code first.
  if (*n < 5) codes[(*n)++] = code;
}

void appendall(zitem* list, zitem** out) {
  if (list == nullptr) return;
  zitem** slot = out;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = list;
}

// Appends the list at the tail slot and moves the slot to the new end.
void splice(zitem* list, zitem*** tail) {
  if (list == nullptr) return;
  **tail = list;
  while (**tail != nullptr) *tail = &(**tail)->next;
}

int countitems(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

// The scene box (minimum x, y, z, maximum x, y, z) of a face's outline.
bool facebox(zfolddesign* d, zfoldface* f, float box[6]) {
  bool any = false;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    // Only the ends of the outline's items enter the box. An outline without items leaves the box
    // unset and gives false, so the caller must look at the result before using the box.
    for (const zcoord_tag p : {itemstartpoint(i), endof(i)}) {
      const zpt3 s = scenepoint(d, f, p);
      const float v[3] = {s.x, s.y, s.z};
      for (int k = 0; k < 3; ++k) {
        if (!any || v[k] < box[k]) box[k] = v[k];
        if (!any || v[k] > box[3 + k]) box[3 + k] = v[k];
      }
      any = true;
    }
  }
  return any;
}

// Boxes that just touch count as meeting. A box still at its start values of 1e30 and -1e30 meets
// nothing, not even itself, which is how intersectionedges passes over designs without a usable
// face.
bool boxesmeet(const float a[6], const float b[6]) {
  for (int k = 0; k < 3; ++k)
    if (a[k] > b[3 + k] || b[k] > a[3 + k]) return false;
  return true;
}

// The range of the scene line p + s u over the face's outline: from the
// first to the last crossing of the outline's items (their chords).
bool lineextentinface(const zpt3& p, const zpt3& u, const zfolddesign* design, const zfoldface* f, float* smin,
                      float* smax) {
  const zmatrix3d place = sceneplacement(design, f);
  const float* m = place.m;
  // Taken relative to the placement's origin first, because the transposed matrix undoes the turn
  // only. That holds for a placement without scaling.
  const zpt3 d = vec3::sub(p, {m[9], m[10], m[11]});
  // The transposed placement takes the line into the face's own frame.
  const float px = m[0] * d.x + m[1] * d.y + m[2] * d.z, py = m[3] * d.x + m[4] * d.y + m[5] * d.z;
  const float ux = m[0] * u.x + m[1] * u.y + m[2] * u.z, uy = m[3] * u.x + m[4] * u.y + m[5] * u.z;
  int found = 0;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    const zcoord_tag a = itemstartpoint(i), b = endof(i);
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float den = ux * ey - uy * ex;
    // An item parallel to the line has no single crossing; the items that meet its ends supply the
    // limits instead.
    if (std::fabs(den) < 1e-12f) continue;
    const float wx = a.x - px, wy = a.y - py;
    // Solves line and item for their common point. With the line starting at (-5, 5) along x and
    // an item from (0, 0) to (0, 10), den is 10, s is 5 and t is 0.5: the crossing lies 5 along
    // the line, halfway up the item.
    const float s = (wx * ey - wy * ex) / den;   // along the line
    const float t = (wx * uy - wy * ux) / den;   // along the item
    // The small margin keeps a crossing at a corner from slipping between two items. Such a corner
    // may then count for both, giving a range without length, which faceintersection rejects as
    // too short.
    if (t < -1e-6f || t > 1.0f + 1e-6f) continue;
    if (found == 0 || s < *smin) *smin = s;
    if (found == 0 || s > *smax) *smax = s;
    ++found;
  }
  return found >= 2;
}

bool joinedbyfold(const zfolddesign* d, const zfoldface* a, const zfoldface* b) {
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if ((f->firstface == a && f->secondface == b) || (f->firstface == b && f->secondface == a)) return true;
  return false;
}

float pointsegment(zcoord_tag p, const zitem* i) {
  const zcoord_tag a = itemstartpoint(i), b = endof(i);
  const float ex = b.x - a.x, ey = b.y - a.y, l2 = ex * ex + ey * ey;
  float t = l2 > 0.0f ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / l2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey));
}

bool liesalong(const zitem* i, const zitem* other) {
  // Start and middle are tested, the end is not. The test is one-sided: a short item can lie along
  // a long one without the reverse being true, so cleanedgechains asks both ways.
  zcoord_tag mid{};
  igetmidpt_impl(i, &mid);
  return pointsegment(itemstartpoint(i), other) <= 0.005f && pointsegment(mid, other) <= 0.005f;
}

// Cuts a chain that comes back on itself: an item whose end meets a later
// item's start closes a loop; the longer side of the cut stays.
bool cutloop(zitem** chain) {
  for (zitem* i = *chain; i != nullptr; i = i->next) {
    const zcoord_tag e = endof(i);
    // The search starts two items on, since the next item begins at this one's end in any
    // connected chain and would always look like a loop.
    for (zitem* j = i->next != nullptr ? i->next->next : nullptr; j != nullptr; j = j->next) {
      const zcoord_tag s = itemstartpoint(j);
      if (std::hypot(e.x - s.x, e.y - s.y) > 0.015f) continue;
      // Measured while the chain is still whole. If 20 of 50 lie behind the cut, the front 30
      // stay; with 30 behind, the front is freed and the rest becomes the chain. On a tie the
      // front stays. One call makes one cut, so the caller repeats it until it gives false.
      const float total = listlength(*chain);
      zitem* after = i->next;
      i->next = nullptr;
      if (listlength(after) > total / 2) {
        idelitemlist_impl(chain);
        *chain = after;
      } else {
        idelitemlist_impl(&after);
      }
      return true;
    }
  }
  return false;
}

// Chain ends by grid cell of the join tolerance, so that a join looks at
// the chains near an end only. Entries go stale as chains grow or are
// taken in; the caller checks each candidate against the chain as it is.
struct zendgrid {
  // The cell is as wide as the tolerance, so a point within reach lies in the same cell or one of
  // the eight around it. With 0.1, a point at x = 0.25 is in column 2, and its reach from 0.15 to
  // 0.35 covers columns 1 to 3.
  float cell;
  std::unordered_map<uint64_t, std::vector<int>> cells;
  uint64_t key(int64_t cx, int64_t cy) const {
    // Packs the low 32 bits of both indices into one key. Indices that differ only above those
    // bits share a cell, which merely brings extra candidates, as the distance is checked
    // afterwards.
    return (static_cast<uint64_t>(cx) << 32) ^ (static_cast<uint64_t>(cy) & 0xFFFFFFFFu);
  }
  int64_t index(float v) const { return static_cast<int64_t>(std::floor(v / cell)); }
  void add(zcoord_tag p, int chain) { cells[key(index(p.x), index(p.y))].push_back(chain); }
  template <typename F>
  void near(zcoord_tag p, F&& visit) const {
    const int64_t cx = index(p.x), cy = index(p.y);
    for (int64_t y = cy - 1; y <= cy + 1; ++y)
      for (int64_t x = cx - 1; x <= cx + 1; ++x) {
        const auto it = cells.find(key(x, y));
        if (it == cells.end()) continue;
        for (const int c : it->second) visit(c);
      }
  }
};

// Point n of a face's drawing mesh in the scene; false when the mesh has
// no such point.
bool meshscenepoint(const zfolddesign* d, const zfoldface* f, int n, float out[3]) {
  const zfacemesh* m = f->mesh;
  if (m == nullptr || f->curnode == nullptr || f->curnode->positions == nullptr || n < 0 || n >= m->nvertices)
    return false;
  // Positions come from the current node and lie in the face's own frame; the face's placement,
  // then the design's, takes them into the scene. The second surface's copy of point n is found at
  // n + npoints.
  const float* p = f->curnode->positions + 3 * static_cast<size_t>(n);
  const zmatrix3d place = sceneplacement(d, f);
  const float* t = place.m;
  for (int k = 0; k < 3; ++k) out[k] = t[k] * p[0] + t[3 + k] * p[1] + t[6 + k] * p[2] + t[9 + k];
  return std::isfinite(out[0] + out[1] + out[2]);
}

// The edge of the list nearest the flat point (the first of equals).
size_t nearestedge(const std::vector<zedgecode>& edges, zcoord_tag p) {
  // The list's size stands for no edge found, so a caller compares the result with the size before
  // using it as an index.
  size_t best = edges.size();
  float bestd = 0.0f;
  for (size_t k = 0; k < edges.size(); ++k) {
    if (edges[k].item == nullptr) continue;
    const float d = pointsegment(p, edges[k].item);
    if (best == edges.size() || d < bestd) best = k, bestd = d;
  }
  return best;
}

}  // namespace

// Grows each chain at its end for as long as another chain's start or end lies within the
// tolerance, and returns the number of joins. A chain that is taken in stays in the list as a
// group with null items, which later steps must skip. Start, end and last item of each chain are
// kept alongside, so a join need not walk the items grown so far.
int joinedgechains(zitemgroup* chains, int mode, float tolerance) {
  std::vector<zitemgroup*> gs;
  for (zitemgroup* g = chains; g != nullptr; g = g->next)
    if (g->items != nullptr) gs.push_back(g);
  if (gs.size() < 2 || !(tolerance > 0.0f)) return 0;
  const int n = static_cast<int>(gs.size());
  std::vector<zcoord_tag> starts(n), ends(n);
  std::vector<zitem*> lasts(n);
  zendgrid startgrid{tolerance, {}}, endgrid{tolerance, {}};
  for (int i = 0; i < n; ++i) {
    chainends(gs[i]->items, &starts[i], &ends[i]);
    zitem* l = gs[i]->items;
    while (l->next != nullptr) l = l->next;
    lasts[i] = l;
    startgrid.add(starts[i], i);
    endgrid.add(ends[i], i);
  }
  auto dist = [](zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); };
  int joins = 0;
  for (int i = 0; i < n; ++i) {
    if (gs[i]->items == nullptr) continue;
    for (;;) {
      const zcoord_tag e = ends[i];
      int best = -1;
      bool turn = false;
      float bestd = 0.0f;
      // Mode 1 turns a chain round only when none goes on unturned; mode 2
      // takes the nearest, unturned first among equals.
      auto consider = [&](int c, zcoord_tag p, bool reversed) {
        if (c == i || gs[c]->items == nullptr) return;
        const float d = dist(e, p);
        if (d > tolerance) return;
        bool better = best < 0;
        // A turned chain 0.02 away and an unturned one 0.08 away: mode 1 takes the unturned one,
        // mode 2 the nearer.
        if (!better && mode == 1 && reversed != turn) better = !reversed;
        else if (!better) better = d < bestd || (d == bestd && turn && !reversed);
        if (better) best = c, bestd = d, turn = reversed;
      };
      startgrid.near(e, [&](int c) {
        if (dist(starts[c], e) <= tolerance) consider(c, starts[c], false);
      });
      endgrid.near(e, [&](int c) {
        if (dist(ends[c], e) <= tolerance) consider(c, ends[c], true);
      });
      if (best < 0) break;
      zitemgroup* h = gs[best];
      if (turn) {
        // After the turn the stored start, end and last item must follow, as the gap closing and
        // the linking below read them.
        reverseitemlist(&h->items);
        std::swap(starts[best], ends[best]);
        zitem* l = h->items;
        while (l->next != nullptr) l = l->next;
        lasts[best] = l;
      }
      // The runs are pixel walks: the gap is closed at the joint.
      if (dist(starts[best], e) > 0.0f) imovestpt_impl(nullptr, &e, h->items);
      lasts[i]->next = h->items;
      lasts[i] = lasts[best];
      ends[i] = ends[best];
      h->items = nullptr;
      // The grown chain's new end is entered for later searches. Its old entry stays but fails the
      // distance check against the current end, and its start has not moved.
      endgrid.add(ends[i], i);
      gs[i]->extent.xmin = std::min(gs[i]->extent.xmin, h->extent.xmin);
      gs[i]->extent.xmax = std::max(gs[i]->extent.xmax, h->extent.xmax);
      gs[i]->extent.ymin = std::min(gs[i]->extent.ymin, h->extent.ymin);
      gs[i]->extent.ymax = std::max(gs[i]->extent.ymax, h->extent.ymax);
      ++joins;
    }
  }
  return joins;
}

// Lists the pixel offsets closer than 2.8 (7.84 is its square), nearest first and row by row among
// equals. The offset (2, 1) passes with 5 while (2, 2) fails with 8, which leaves 21 offsets
// including the centre.
int pixeldisc(zpixeldisc* disc) {
  struct zoff {
    int dy, dx, d2;
  };
  std::vector<zoff> offs;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx)
      if (static_cast<float>(dy * dy + dx * dx) < 7.84f) offs.push_back({dy, dx, dy * dy + dx * dx});
  std::stable_sort(offs.begin(), offs.end(), [](const zoff& a, const zoff& b) { return a.d2 < b.d2; });
  disc->size = static_cast<int32_t>(offs.size());
  for (size_t k = 0; k < offs.size(); ++k) {
    disc->dy[k] = static_cast<int8_t>(offs[k].dy);
    disc->dx[k] = static_cast<int8_t>(offs[k].dx);
  }
  return disc->size;
}

std::vector<zedgecode> outlineedgecodes(const zfoldface* face) {
  std::vector<zedgecode> out;
  if (face == nullptr) return out;
  int16_t n = 0;
  for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) {
    zedgecode e;
    e.item = i;
    // Offsets count from 1 over all items of the outline, so entry k has offset k + 1 and the base
    // code alone belongs to no edge. visibleedges also relies on entry k matching outline point k
    // of the mesh.
    e.offset = ++n;
    e.kind = i->type == ITEM_LINE || i->type == ITEM_BEZIER ? ashdr(const_cast<zitem*>(i))->typecode : 1;
    out.push_back(e);
  }
  // An edge starting where the outline turns by 30 degrees or more starts
  // at a corner of the board's wall.
  const size_t m = out.size();
  for (size_t k = 0; k < m && m > 1; ++k) {
    const zitem* a = out[(k + m - 1) % m].item;
    const zitem* b = out[k].item;
    zcoord_tag a0{}, a1{}, b0{}, b1{};
    itemends(a, &a0, &a1);
    itemends(b, &b0, &b1);
    const float ax = a1.x - a0.x, ay = a1.y - a0.y, bx = b1.x - b0.x, by = b1.y - b0.y;
    const float la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    // Compares the directions of the two chords; the modulo above sets the first edge against the
    // last. A right-angled turn has a cosine of 0 and is flagged, a turn of 10 degrees has 0.985
    // and is not. Edges without length or that do not meet get no flag.
    if (la > 0.0f && lb > 0.0f && meets(a1, b0) && (ax * bx + ay * by) / (la * lb) <= kCornerCos) out[k].flag = 1;
  }
  return out;
}

// Projects a scene segment, walks it over the picture and appends one line for each stretch where
// a pixel shows one of the codes. The walk runs in picture pixels; the lines come out in window
// units with y turned to run upwards. Bad input, a projection that is not finite and a segment
// seen end on add nothing.
void edgevisibility(z3dcamera* camera, const zcodepicture& picture, const float a[3], const float b[3],
                    const int32_t* codes, int ncodes, const zpixeldisc& disc, int kind, zitem** out) {
  if (camera == nullptr || out == nullptr || picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0)
    return;
  float sa[2], sb[2];
  projectpoint3d(camera, a, sa);
  projectpoint3d(camera, b, sb);
  const float ww = static_cast<float>(camera->words[0]), wh = static_cast<float>(camera->words[1]);
  if (!(ww > 0.0f && wh > 0.0f)) return;
  // The picture may be finer than the window: 2000 pixels for a window of 1000 give 2 pixels to
  // the unit. emit goes back through fractions of the length, so its lines do not depend on this
  // scale.
  const float kx = picture.width / ww, ky = picture.height / wh;
  const zp2 pa{sa[0] * kx, sa[1] * ky}, pb{sb[0] * kx, sb[1] * ky};
  if (!std::isfinite(pa.x + pa.y + pb.x + pb.y)) return;
  const float len = std::hypot(pb.x - pa.x, pb.y - pa.y);
  if (!(len > 0.0f)) return;
  // Only the part over the picture (and the disc's reach) is walked.
  float t0, t1;
  // Without the clipping, an end projected far outside would cost a step for each pixel on the way
  // there and could overflow the rounding to int.
  if (!clipsegment(pa, pb, -4.0f, -4.0f, picture.width + 4.0f, picture.height + 4.0f, &t0, &t1)) return;
  const zp2 ca{pa.x + t0 * (pb.x - pa.x), pa.y + t0 * (pb.y - pa.y)};
  const zp2 cb{pa.x + t1 * (pb.x - pa.x), pa.y + t1 * (pb.y - pa.y)};
  int x = static_cast<int>(std::lround(ca.x)), y = static_cast<int>(std::lround(ca.y));
  const int x1 = static_cast<int>(std::lround(cb.x)), y1 = static_cast<int>(std::lround(cb.y));
  const int dx = std::abs(x1 - x), dy = std::abs(y1 - y);
  const int sx = x1 >= x ? 1 : -1, sy = y1 >= y ? 1 : -1;
  const bool alongx = dx >= dy;
  const int longer = alongx ? dx : dy, shorter = alongx ? dy : dx;
  const float ux = (pb.x - pa.x) / len, uy = (pb.y - pa.y) / len;
  const int16_t itemkind = static_cast<int16_t>(kind == 105 || kind == 80 ? 1 : kind);
  zitem** tail = out;
  while (*tail != nullptr) tail = &(*tail)->next;
  auto emit = [&](float s0, float s1) {
    const float f0 = s0 / len, f1 = s1 / len;
    const zcoord_tag p{sa[0] + f0 * (sb[0] - sa[0]), wh - (sa[1] + f0 * (sb[1] - sa[1]))};
    const zcoord_tag q{sa[0] + f1 * (sb[0] - sa[0]), wh - (sa[1] + f1 * (sb[1] - sa[1]))};
    // A run of a single pixel starts and ends at the same distance and is dropped here, as is
    // anything else too short to draw.
    if (std::fabs(p.x - q.x) <= 0.005f && std::fabs(p.y - q.y) <= 0.005f) return;
    zlineitem* l = newlineitem(&p, &q);
    l->typecode = itemkind;
    *tail = l;
    tail = &l->next;
  };
  bool inrun = false;
  float runstart = 0.0f, runend = 0.0f;
  int error = 0;
  for (int step = 0; step <= longer; ++step) {
    const bool seen = inside(picture, x, y) && visibleat(picture, x, y, codes, ncodes, disc);
    if (seen) {
      // The pixel centre's distance along the exact line, counted from the unclipped start, so
      // rounding to pixels does not bend the result. Within 0.6 of either end it snaps to that
      // end: on a length of 100, 0.4 becomes 0 and 99.5 becomes 100. Edges seen up to a common
      // corner thus end exactly there and can be joined.
      float s = (static_cast<float>(x) - pa.x) * ux + (static_cast<float>(y) - pa.y) * uy;
      if (s < 0.6f) s = 0.0f;
      if (len - s < 0.6f) s = len;
      s = std::clamp(s, 0.0f, len);
      if (!inrun) runstart = s;
      inrun = true;
      runend = s;
    } else if (inrun) {
      emit(runstart, runend);
      inrun = false;
    }
    if (alongx) x += sx; else y += sy;
    // Integer line stepping: the sideways share adds up and a sideways step is due once it passes
    // half a step. With 10 steps along and 4 across, the first sideways step falls on the second
    // pass, and the walk ends exactly on the last pixel.
    error += shorter;
    if (2 * error > longer) {
      if (alongx) y += sy; else x += sx;
      error -= longer;
    }
  }
  // A run still open at the last pixel has met no hidden pixel to close it.
  if (inrun) emit(runstart, runend);
}

// A curved face can hide its own far side, and that outline is no cut. Among the face's edges of
// kind 14 the one whose normal stands most nearly square to the line of sight is taken, and it is
// walked as a cut if it is close enough. A face yields at most one such edge.
void silhouetteedge(const zedgeface& entry, z3dcamera* camera, const zcodepicture& picture,
                    const zpixeldisc& disc, zitem** out) {
  if (camera == nullptr || out == nullptr || entry.face == nullptr || isflat(entry.face)) return;
  const zpt3 eye{camera->eye[0], camera->eye[1], camera->eye[2]};
  const zedgecode* best = nullptr;
  float bestdot = 0.0f;
  zcoord_tag bestmid{};
  for (const zedgecode& c : entry.edges) {
    if (c.item == nullptr || c.kind != 14) continue;
    zcoord_tag mid{};
    igetmidpt_impl(c.item, &mid);
    zpt3 point{0, 0, 0}, normal{0, 0, 1};
    scenepointnormal(entry.design, entry.face, mid, &point, &normal);
    const zpt3 sight = vec3::unit(vec3::sub(point, eye), 1e-12f);
    const float dot = std::fabs(vec3::dot(vec3::unit(normal, 1e-12f), sight));
    if (!std::isfinite(dot)) continue;
    if (best == nullptr || dot < bestdot) best = &c, bestdot = dot, bestmid = mid;
  }
  // The cosine must be below 0.06, so the normal is within about 3.5 degrees of square to the
  // sight. A face seen more squarely shows no silhouette along its edges.
  if (best == nullptr || !(bestdot < 0.06f)) return;
  // The codes of the edges nearest its middle, itself among them.
  std::vector<std::pair<float, int16_t>> near;
  for (const zedgecode& c : entry.edges)
    if (c.item != nullptr) near.push_back({pointsegment(bestmid, c.item), c.offset});
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  int32_t codes[5];
  int n = 0;
  addcode(entry.basecode + best->offset, codes, &n);
  // Pixels beside the silhouette may carry the codes of neighbouring edges. The edge's own code is
  // usually among the four nearest, and addcode takes it once.
  for (size_t k = 0; k < near.size() && k < 4; ++k) addcode(entry.basecode + near[k].second, codes, &n);
  const zpt3 a = scenepoint(entry.design, entry.face, itemstartpoint(best->item));
  const zpt3 b = scenepoint(entry.design, entry.face, endof(best->item));
  const float qa[3] = {a.x, a.y, a.z}, qb[3] = {b.x, b.y, b.z};
  edgevisibility(camera, picture, qa, qb, codes, n, disc, 1, out);
}

void faceintersection(zfolddesign* da, zfolddesign* db, zfoldface* fa, zfoldface* fb, z3dcamera* camera,
                      const zcodepicture& picture, int32_t codea, int32_t codeb, const zpixeldisc& disc,
                      zitem** out) {
  if (camera == nullptr || fa == nullptr || fb == nullptr || fa->outlineitems == nullptr || fb->outlineitems == nullptr)
    return;
  zpt3 pa = scenepoint(da, fa, itemstartpoint(fa->outlineitems));
  zpt3 pb = scenepoint(db, fb, itemstartpoint(fb->outlineitems));
  const zmatrix3d placea = sceneplacement(da, fa), placeb = sceneplacement(db, fb);
  const float* ma = placea.m;
  const float* mb = placeb.m;
  zpt3 na = vec3::unit({-ma[6], -ma[7], -ma[8]}, 1e-12f);
  zpt3 nb = vec3::unit({-mb[6], -mb[7], -mb[8]}, 1e-12f);
  const float d = vec3::dot(na, nb);
  // For unit normals this is the squared sine of the angle between the faces; 0.001 is reached at
  // about 1.8 degrees. It also keeps the divisor 1 - dd * dd further down away from zero, since
  // turning a normal round does not change the square.
  if (1.0f - d * d < 0.001f) return;  // parallel faces never meet along a line
  const zpt3 eye{camera->eye[0], camera->eye[1], camera->eye[2]};
  // Both normals are made to point to the eye's side, so the shift by half the caliper goes
  // towards the viewer whichever way the face is placed.
  if (vec3::dot(na, vec3::sub(eye, pa)) < 0.0f) na = vec3::mul(na, -1.0f);
  if (vec3::dot(nb, vec3::sub(eye, pb)) < 0.0f) nb = vec3::mul(nb, -1.0f);
  // A face drawn with both surfaces shows the one half a board nearer the
  // eye: the line is sought where those surfaces cross.
  const bool thicka = !isflat(fa), thickb = !isflat(fb);
  if (thicka) {
    pa = vec3::along(pa, na, 0.5f * (da != nullptr ? da->caliper() : 0.0f));
    pb = vec3::along(pb, nb, 0.5f * (db != nullptr ? db->caliper() : 0.0f));
  }
  const float dd = vec3::dot(na, nb);
  // The point of both planes nearest the first face's point.
  const float r = vec3::dot(nb, vec3::sub(pb, pa));
  // Solves for the point pa + alpha na + beta nb that lies on both planes. For faces at right
  // angles dd is 0, so with r = 5 beta is 5 and alpha 0: the point is pa moved 5 along the second
  // normal.
  const float beta = r / (1.0f - dd * dd), alpha = -dd * beta;
  const zpt3 p = vec3::add(pa, vec3::add(vec3::mul(na, alpha), vec3::mul(nb, beta)));
  const zpt3 u = vec3::unit(vec3::cross(na, nb), 1e-12f);
  float a0, a1, b0, b1;
  if (!lineextentinface(p, u, da, fa, &a0, &a1) || !lineextentinface(p, u, db, fb, &b0, &b1)) return;
  // The line shows where it runs through both faces: ranges 0 to 10 and 6 to 15 leave 6 to 10.
  // Holes and notches inside a range are not cut out here; the walk over the picture decides what
  // is seen.
  const float s0 = std::max(a0, b0), s1 = std::min(a1, b1);
  if (!(s1 - s0 > 0.005f)) return;
  const zpt3 e0 = vec3::along(p, u, s0), e1 = vec3::along(p, u, s1);
  const float q0[3] = {e0.x, e0.y, e0.z}, q1[3] = {e1.x, e1.y, e1.z};
  int32_t codes[5];
  int n = 0;
  addcode(codea, codes, &n);
  addcode(codeb, codes, &n);
  // A thick face's second surface is coded next to its first.
  if (thicka) addcode(codea + 1, codes, &n);
  if (thickb) addcode(codeb + 1, codes, &n);
  edgevisibility(camera, picture, q0, q1, codes, n, disc, 1, out);
}

int intersectionedges(const std::vector<zedgeface>& table, z3dcamera* camera, const zcodepicture& picture,
                      const zpixeldisc& disc, zitem** out) {
  struct zgroup {
    size_t first, last;  // table entries [first, last)
    float box[6];
  };
  size_t n = 0;
  while (n < table.size() && table[n].face != nullptr) ++n;
  std::vector<std::array<float, 6>> boxes(n);
  std::vector<uint8_t> usable(n, 0);
  std::vector<zgroup> groups;
  for (size_t i = 0; i < n; ++i) {
    // Faces with a bend are left out, as the crossing is calculated from a single plane for each
    // face.
    usable[i] = table[i].face->facebend == nullptr && facebox(table[i].design, table[i].face, boxes[i].data()) ? 1 : 0;
    // Consecutive entries of one design form a group whose box rejects whole designs at once. The
    // table should list a design's faces together, because pairs joined by a fold are recognised
    // only inside one group.
    if (groups.empty() || table[groups.back().first].design != table[i].design) {
      groups.push_back({i, i + 1, {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f}});
    } else {
      groups.back().last = i + 1;
    }
    if (usable[i] != 0) {
      float* g = groups.back().box;
      for (int k = 0; k < 3; ++k) {
        g[k] = std::min(g[k], boxes[i][k]);
        g[3 + k] = std::max(g[3 + k], boxes[i][3 + k]);
      }
    }
  }
  int runs = 0;
  zitem* found = nullptr;
  zitem** foundtail = &found;
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    for (size_t gj = gi; gj < groups.size(); ++gj) {
      if (!boxesmeet(groups[gi].box, groups[gj].box)) continue;
      for (size_t i = groups[gi].first; i < groups[gi].last; ++i) {
        if (usable[i] == 0) continue;
        // Within a group the second face starts behind the first, so a pair is tried once and no
        // face meets itself.
        for (size_t j = gi == gj ? i + 1 : groups[gj].first; j < groups[gj].last; ++j) {
          if (usable[j] == 0 || table[i].face == table[j].face) continue;
          if (!boxesmeet(boxes[i].data(), boxes[j].data())) continue;
          // Faces joined by a fold meet along their crease, which is no crossing of two boards.
          if (gi == gj && joinedbyfold(table[i].design, table[i].face, table[j].face)) continue;
          zitem* got = nullptr;
          faceintersection(table[i].design, table[j].design, table[i].face, table[j].face, camera, picture,
                           table[i].basecode, table[j].basecode, disc, &got);
          runs += countitems(got);
          splice(got, &foundtail);
        }
      }
    }
  }
  appendall(found, out);
  return runs;
}

// Works on each chain in place and keeps a copy to fall back on. Merging comes first, then loops
// are cut and the rest merged again until no loop is left; each cut removes items, so this ends. A
// remaining pair drawn there and back is reduced to one item.
void cleanedgechains(zitemgroup* chains) {
  for (zitemgroup* g = chains; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    zitem* copy = icopyitemlist_impl(g->items, nullptr);
    mergechainflag(g->items, 0.005f, false);
    while (g->items != nullptr && cutloop(&g->items)) mergechainflag(g->items, 0.005f, false);
    if (countitems(g->items) == 2) {
      zitem* first = g->items;
      zitem* second = first->next;
      if (liesalong(first, second)) {
        g->items = second;
        first->next = nullptr;
        idelitemlist_impl(&first);
      } else if (liesalong(second, first)) {
        first->next = nullptr;
        idelitemlist_impl(&second);
      }
    }
    // The cleaned chain is kept only if it became shorter by more than 0.005, that is if something
    // doubled went. A chain of 50 that merely merged into fewer items still measures 50, and its
    // copy is put back with the original items.
    if (g->items != nullptr && listlength(g->items) < listlength(copy) - 0.005f) {
      idelitemlist_impl(&copy);
    } else {
      idelitemlist_impl(&g->items);
      g->items = copy;
    }
    g->extent = {1e11f, -1e11f, 1e11f, -1e11f};
    itemlistextent(g->items, &g->extent);
  }
}

// Tells whether a tear edge is a real edge of the board. It is none when another visible face has
// an outline item along it in flat coordinates and also lies against it in the folded scene; both
// are needed, since faces that touch when flat may have been folded apart. Without a scene to
// search the edge counts as real.
bool paneledgetest(zdoc_tag* doc, zfolddesign* design, zfoldface* face, const zitem* item) {
  if (design == nullptr || face == nullptr || item == nullptr) return false;
  if (doc == nullptr || doc->foldmodel == nullptr) return true;
  const zcoord_tag s = itemstartpoint(item), t = endof(item);
  zcoord_tag m{};
  igetmidpt_impl(item, &m);
  const zpt3 here = scenepoint(design, face, m);
  // Neighbours may be as far apart as the board is thick, but at least 0.02. With a caliper of
  // 0.5, a neighbour 0.3 away still carries the board on.
  const float reach = std::max(kCoverTolerance, design->caliper());
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d->invisible != 0) continue;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      if (f == face) continue;
      bool along = false;
      // Start, end and middle must lie on the same straight item; an edge covered by two shorter
      // items in turn does not count as covered.
      for (const zitem* o = f->outlineitems; o != nullptr && !along; o = o->next)
        along = onsegment(s, o) && onsegment(t, o) && onsegment(m, o);
      if (!along) continue;
      // The neighbour still lies against the edge in the scene: the board
      // goes on through it.
      const zpt3 there = scenepoint(d, f, m);
      if (std::hypot(there.x - here.x, there.y - here.y, there.z - here.z) <= reach) return false;
    }
  }
  return true;
}

namespace {

// The line across the board at the start of edge k of a face drawn with
// both surfaces coded apart, when that start is a corner of its wall: from
// the point on the first surface to the same point on the second, seen
// where a wall meeting there shows (the edge's or the one before it, on
// either surface's codes). Walked as a cut.
void corneracross(const zedgeface& e, size_t k, const zedgecode& c, const zedgecode& prev, z3dcamera* camera,
                  const zcodepicture& picture, const zpixeldisc& disc, zitem*** tail) {
  const zfacemesh* mesh = e.face->mesh;
  // The mesh point k is the start of edge k only among the outline points, hence the limit;
  // without a surface step the second surface has no codes of its own to look for.
  if (c.flag != 1 || e.surfacestep == 0 || mesh == nullptr || isflat(e.face) || k >= static_cast<size_t>(mesh->noutlinepoints))
    return;
  float a[3], b[3];
  if (!meshscenepoint(e.design, e.face, static_cast<int>(k), a) ||
      !meshscenepoint(e.design, e.face, static_cast<int>(k) + mesh->npoints, b))
    return;
  int32_t codes[5];
  int n = 0;
  // At most four codes result: this edge and the one before it, each on both surfaces.
  for (int32_t step : {0, e.surfacestep}) {
    addcode(e.basecode + c.offset + step, codes, &n);
    if (prev.item != nullptr) addcode(e.basecode + prev.offset + step, codes, &n);
  }
  zitem* got = nullptr;
  edgevisibility(camera, picture, a, b, codes, n, disc, 1, &got);
  splice(got, tail);
}

}  // namespace

zitemtree* visibleedges(zdoc_tag* doc, const std::vector<zedgeface>& table, z3dstate* state, z3dcamera* camera,
                        const zcodepicture& picture) {
  if (camera == nullptr || picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0) return nullptr;
  zpixeldisc disc;
  pixeldisc(&disc);
  zitem* runs = nullptr;
  // Points at the last link, so splice appends without walking the list from its head each time.
  zitem** runstail = &runs;
  for (const zedgeface& e : table) {
    if (e.face == nullptr) continue;
    const bool flat = isflat(e.face);
    const size_t m = e.edges.size();
    // Of a face drawn with its thickness only the cuts count: its other
    // edges lie inside the drawn board; a tear edge only where nothing
    // carries the board on past it.
    auto examined = [&](const zedgecode& c) {
      return c.item != nullptr &&
             (flat || c.kind == 1 || (c.kind == kTearEdge && paneledgetest(doc, e.design, e.face, c.item)));
    };
    for (size_t k = 0; k < m; ++k) {
      const zedgecode& c = e.edges[k];
      if (!examined(c)) continue;
      int32_t codes[5];
      int n = 0;
      addcode(e.basecode + c.offset, codes, &n);
      const zcoord_tag s = itemstartpoint(c.item), t = endof(c.item);
      const zedgecode& prev = e.edges[(k + m - 1) % m];
      const zedgecode& next = e.edges[(k + 1) % m];
      // Around a shared corner the pixels may show the neighbour's code, so it is accepted too
      // when the edges really meet. In an outline of four edges with base code 1000, the first
      // edge looks for 1001, then 1004 and 1002.
      if (prev.item != nullptr && meets(endof(prev.item), s)) addcode(e.basecode + prev.offset, codes, &n);
      if (next.item != nullptr && meets(itemstartpoint(next.item), t)) addcode(e.basecode + next.offset, codes, &n);
      const zpt3 a = scenepoint(e.design, e.face, s), b = scenepoint(e.design, e.face, t);
      const float qa[3] = {a.x, a.y, a.z}, qb[3] = {b.x, b.y, b.z};
      zitem* got = nullptr;
      edgevisibility(camera, picture, qa, qb, codes, n, disc, c.kind, &got);
      splice(got, &runstail);
      // The same cut on the face's second surface: the outline's points
      // are the mesh's first, the second surface's follow them.
      const zfacemesh* mesh = e.face->mesh;
      if (!flat && e.surfacestep != 0 && mesh != nullptr && k < mesh->noutlinepoints) {
        const int first = static_cast<int>(k) + mesh->npoints;
        // The modulo takes the last edge back to the first outline point, closing the second
        // surface's outline.
        const int second = static_cast<int>((k + 1) % mesh->noutlinepoints) + mesh->npoints;
        float ra[3], rb[3];
        if (meshscenepoint(e.design, e.face, first, ra) && meshscenepoint(e.design, e.face, second, rb)) {
          int32_t raised[5];
          for (int i = 0; i < n; ++i) raised[i] = codes[i] + e.surfacestep;
          got = nullptr;
          edgevisibility(camera, picture, ra, rb, raised, n, disc, c.kind, &got);
          splice(got, &runstail);
        }
        // Across the board at the wall's corners: at the edge's start, and
        // at its end when the edge after it is not walked itself.
        corneracross(e, k, c, prev, camera, picture, disc, &runstail);
        const size_t after = (k + 1) % m;
        // An edge that is examined draws the corner at its own start, so drawing it here as well
        // would double the line. In an outline of one edge the next is the edge itself.
        if (after != k && !examined(next)) corneracross(e, after, next, c, camera, picture, disc, &runstail);
      }
    }
    // Bend lines, each coded as the edge nearest its middle.
    const zfacemesh* mesh = e.face->mesh;
    if (!flat && mesh != nullptr && mesh->creases != nullptr && mesh->points != nullptr && m > 0) {
      for (int b = 0; b < mesh->ncreases; ++b) {
        // A crease takes three numbers: two point indices and a kind, which becomes the kind of
        // the lines. An index outside the first surface's points drops that crease.
        const int32_t ia = mesh->creases[3 * b], ib = mesh->creases[3 * b + 1];
        if (ia < 0 || ib < 0 || ia >= mesh->npoints || ib >= mesh->npoints) continue;
        const zcoord_tag fa{mesh->points[2 * ia], mesh->points[2 * ia + 1]};
        const zcoord_tag fb{mesh->points[2 * ib], mesh->points[2 * ib + 1]};
        const size_t k = nearestedge(e.edges, {(fa.x + fb.x) / 2, (fa.y + fb.y) / 2});
        if (k == m) continue;
        int32_t codes[5];
        int n = 0;
        addcode(e.basecode + e.edges[k].offset, codes, &n);
        const zedgecode& prev = e.edges[(k + m - 1) % m];
        const zedgecode& next = e.edges[(k + 1) % m];
        // Taken without the test for meeting, unlike for outline edges: a bend line runs inside
        // the face, and either neighbour of the nearest edge may show beside it.
        if (prev.item != nullptr) addcode(e.basecode + prev.offset, codes, &n);
        if (next.item != nullptr) addcode(e.basecode + next.offset, codes, &n);
        const zpt3 a = scenepoint(e.design, e.face, fa), c = scenepoint(e.design, e.face, fb);
        const float qa[3] = {a.x, a.y, a.z}, qb[3] = {c.x, c.y, c.z};
        zitem* got = nullptr;
        edgevisibility(camera, picture, qa, qb, codes, n, disc, mesh->creases[3 * b + 2], &got);
        splice(got, &runstail);
      }
    }
  }
  for (const zedgeface& e : table) {
    if (e.face == nullptr) continue;
    zitem* got = nullptr;
    silhouetteedge(e, camera, picture, disc, &got);
    splice(got, &runstail);
  }
  zitem* crossings = nullptr;
  // Beyond the limit all the crossings are dropped together, so the drawing does not keep an
  // arbitrary part of them.
  if (intersectionedges(table, camera, picture, disc, &crossings) > kMaxIntersectionRuns) {
    idelitemlist_impl(&crossings);
  }
  splice(crossings, &runstail);
  if (runs == nullptr) return nullptr;
  zitemgroup* chains = additemstosection(doc, runs, 0, 0.1f);
  clearmsg();
  cleanedgechains(chains);
  // The pass that favours unturned chains comes first, so directions are kept where possible; the
  // second goes by distance alone over what is left.
  joinedgechains(chains, 1, 0.1f);
  joinedgechains(chains, 2, 0.1f);
  int count = 0;
  for (zitemgroup* g = chains; g != nullptr; g = g->next)
    if (g->items != nullptr) ++count;
  if (count == 0) {
    freeitemgroups(chains);
    return nullptr;
  }
  int step = itemnumberstep(100, 29900, count, 0, nullptr);
  // If no step can be found the chains are numbered one by one, and the message is cleared so that
  // it does not look like a failure of the whole drawing.
  if (step <= 0) {
    clearmsg();
    step = 1;
  }
  const bool keepkinds = state != nullptr && state->edgekeepkinds != 0;
  zitemtree* root = newnamedtreenode("P");
  int chain = 0;
  for (zitemgroup* g = chains; g != nullptr; g = g->next) {
    zitem* items = g->items;
    // The items move into the tree, so the group must let go of them before the groups are freed
    // at the end.
    g->items = nullptr;
    if (items == nullptr) continue;
    // Counts the sections made so far, empty groups not included: with a step of 50, P1 gets 100
    // and P2 gets 150. Chains whose number would pass 29900 are freed and left out.
    const int number = 100 + chain * step;
    if (number > 29900) {
      idelitemlist_impl(&items);
      continue;
    }
    char name[16];
    std::snprintf(name, sizeof name, "P%d", ++chain);
    zitemtree* sec = newtreenode();
    addsectionnode(sec, name, number, nullptr);
    sec->header->classcode = 1000;
    const int itemstep = std::max(1, autostepforcount(countitems(items)));
    int itemnumber = 100;
    while (items != nullptr) {
      zitem* next = items->next;
      items->next = nullptr;
      if (items->type == ITEM_LINE || items->type == ITEM_BEZIER) {
        // Unless the state asks for the kinds to be kept, the edges all end up as cuts, whatever
        // kind they were walked with.
        if (!keepkinds) ashdr(items)->typecode = 1;
        // Numbers stop at 29999, so in a very long chain the last items share that number.
        ashdr(items)->itemnum = static_cast<uint16_t>(std::min(itemnumber, 29999));
        itemnumber += itemstep;
      }
      additemnode(doc, items, sec, nullptr);
      items = next;
    }
    ijointree_impl(sec, root);
    sec->header->parentnode = root;
  }
  freeitemgroups(chains);
  return root;
}
