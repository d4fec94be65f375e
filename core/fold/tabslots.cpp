/*
 * Supplies the geometry behind finding, placing and picking tabs and slots. tabslotaxis puts an
 * entry into the scene, and both the alignment frames and the screen distance build on it. Outline
 * pieces are measured through evenly spaced samples of their items, while the tests against chains
 * rest on nearestonchain and pointitemdistance. The polygon routines compare two panels, either by
 * their heights in plan or in the frame of one of them. Item lists are owned by the caller, but
 * measuretabpiece frees a piece it rejects and mergecollinearruns replaces items in place.
 */
#include "core/fold/tabslots.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/fold/facebends.h"
#include "core/fold/faceloops.h"
#include "core/fold/chaincleanup.h"
#include "core/fold/boxtree.h"
#include "core/fold/displaydata.h"
#include "core/fold/faceboxes.h"
#include "core/fold/foldscene.h"
#include "core/fold/picture3d.h"
#include "core/geom/congruence.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

using namespace vec3;

void tabslotaxis(zfolddesign* design, const ztabslot* e, bool usewidth, ztabslotaxis* out, zpt3 corners[4]) {
  // The half extent is at least 2, so a depth of 3 gives 2 and not 1.5; the three face points must
  // be far enough apart to yield a direction.
  const float f = std::fmax(2.0f, 0.5f * (usewidth && e->kind > 3 ? e->width : e->depth));
  // The entry's direction turned a quarter clockwise: (1, 0) becomes (0, -1).
  const float px = e->direction[1], py = -e->direction[0];
  const float p1[2] = {e->position[0] - f * px, e->position[1] - f * py};
  const float p2[2] = {e->position[0] + f * px, e->position[1] + f * py};
  zpt3 a{}, b{}, c{}, n{}, unused{};
  getfacepoint3d(design, e->face, p1, &a, &unused);
  getfacepoint3d(design, e->face, p2, &b, &unused);
  getfacepoint3d(design, e->face, e->position, &c, &n);
  // An entry joined from two walls lies midway between them, so its stored centre replaces the
  // point on the face.
  if (e->kind == 1 || e->kind == 3) c = e->centre;
  zpt3 across = unit(sub(b, a), 1e-7f);
  zpt3 along = unit(cross(across, n), 1e-7f);
  // For kinds up to 3 the rectangle starts at the centre and extends 2f to one side; for the
  // others the centre lies between a and b.
  if (e->kind <= 3) {
    if (e->kind == 3) across = e->direction3d;
    a = c;
    b = vec3::along(a, across, 2.0f * f);
  }
  *out = {c, n, along, across, {a, b}};
  if (corners != nullptr) {
    // The corners go round the rectangle in order, which tabslotscreendist needs when it joins
    // neighbours into edges.
    const zpt3 h = mul(along, 0.5f * e->length);
    corners[0] = sub(a, h);
    corners[1] = add(a, h);
    corners[2] = add(b, h);
    corners[3] = sub(b, h);
  }
}

void tabslotframe(zfolddesign* design, const ztabslot* e, int corner, ztabslotframe* out) {
  ztabslotaxis x{};
  tabslotaxis(design, e, false, &x, nullptr);
  const zpt3 l = x.along, c = x.across, n = x.normal;
  const zpt3 ml = mul(l, -1.0f), mc = mul(c, -1.0f), mn = mul(n, -1.0f);
  // Keeps any corner number within the four frames: 5 becomes 1.
  corner &= 3;
  if (e->kind < 4) {
    // Successive frames are quarter turns about the across axis, which stays second in all of
    // them. With the three axes square to one another the frames are right-handed, so matching two
    // of them turns a design but does not mirror it.
    const zpt3 frames[4][3] = {{l, c, n}, {n, c, ml}, {ml, c, mn}, {mn, c, l}};
    for (int i = 0; i < 3; ++i) out->axes[i] = frames[corner][i];
    out->origin = x.centre;
    return;
  }
  // A slot through the board has only two ways in.
  if (e->kind == 5) corner &= 2;
  // The second axis is the face normal or its opposite, the third the across direction either way.
  // Masking with 2 leaves frames 0 and 2, which share the normal's sense.
  const zpt3 frames[4][3] = {{l, n, mc}, {ml, mn, mc}, {ml, n, c}, {l, mn, c}};
  for (int i = 0; i < 3; ++i) out->axes[i] = frames[corner][i];
  // The origin is set back half a caliper against the second axis, so frames that go in from
  // opposite sides start on opposite sides of the centre.
  out->origin = sub(x.centre, mul(out->axes[1], 0.5f * design->caliper()));
}

int lineintersect2d(const float a[2], const float da[2], const float b[2], const float db[2], float out[2]) {
  // With unit directions d is the sine of the angle between the lines, so lines within about 0.6
  // degrees count as parallel and leave out unwritten. Lines through (0, 0) along (1, 0) and (3,
  // -2) along (0, 1) give d = 1, t = 3 and the point (3, 0).
  const float d = da[0] * db[1] - da[1] * db[0];
  if (std::fabs(d) < 0.01f) return 0;
  const float t = ((b[0] - a[0]) * db[1] - (b[1] - a[1]) * db[0]) / d;
  out[0] = a[0] + da[0] * t;
  out[1] = a[1] + da[1] * t;
  return 1;
}

namespace {

constexpr int kSamples = 8;

zcoord_tag startof(const zitem* item) {
  zcoord_tag p{};
  itemstartpt(item, &p);
  return p;
}
zcoord_tag endof(const zitem* item) {
  zcoord_tag p{};
  itemendpt(item, &p);
  return p;
}

// Points along the item, both ends included.
void samples(const zitem* item, zcoord_tag out[kSamples + 1]) {
  zcurveseg seg;
  itemgeom(item, &seg);
  for (int i = 0; i <= kSamples; ++i) curvepoint(&seg, static_cast<float>(i) / kSamples, &out[i]);
}

zcoord_tag midof(const zitem* item) {
  zcoord_tag m{};
  igetmidpt_impl(item, &m);
  return m;
}

// An empty chain gives 1e30 and leaves nearest as it was.
float chaindistance(const zitem* chain, zcoord_tag p, zcoord_tag* nearest) {
  return nearestonchain(chain, p, nearest, nullptr);
}

// Twice the signed area of the closed polygon through the items' points
// (the last point joins the first), counter-clockwise positive.
float loopareax2(const zitem* items, float c, float s, float tx, float ty) {
  // Summed in double because the products of large coordinates nearly cancel. The point repeated
  // where two items join adds nothing.
  double sum = 0.0;
  zcoord_tag first{}, prev{};
  bool any = false;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag pts[kSamples + 1];
    samples(i, pts);
    for (int k = 0; k <= kSamples; ++k) {
      const zcoord_tag p{c * pts[k].x - s * pts[k].y + tx, s * pts[k].x + c * pts[k].y + ty};
      if (!any) {
        first = prev = p;
        any = true;
        continue;
      }
      sum += static_cast<double>(prev.x) * p.y - static_cast<double>(p.x) * prev.y;
      prev = p;
    }
  }
  // Closes the polygon, so the chain itself may be open.
  if (any) sum += static_cast<double>(prev.x) * first.y - static_cast<double>(first.x) * prev.y;
  return static_cast<float>(sum);
}

bool insideloop(const zitem* items, zcoord_tag p) {
  bool inside = false;
  zcoord_tag first{}, prev{};
  bool any = false;
  auto edge = [&](zcoord_tag a, zcoord_tag b) {
    // Counts crossings of a ray towards positive x. Testing one end with strict greater and the
    // other with its negation counts a shared vertex once and rules out level edges, so the
    // division cannot be by zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y)) inside = !inside;
  };
  for (const zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag pts[kSamples + 1];
    samples(i, pts);
    for (int k = 0; k <= kSamples; ++k) {
      if (!any) {
        first = prev = pts[k];
        any = true;
        continue;
      }
      edge(prev, pts[k]);
      prev = pts[k];
    }
  }
  if (any) edge(prev, first);
  return inside;
}

}  // namespace

// Measures an outline piece standing on a base line and decides whether it is deep and full enough
// for a tab, or for a slot when slot is set. On false the piece is freed and the caller's pointer
// nulled, though length, depth and even mid and dir may already be written.
bool measuretabpiece(zfolddesign* design, zitem** piece, const float basedir[2], bool insideloss, bool slot,
                     float margin, float mindepth, float* length, float* depth, float mid[2], float dir[2]) {
  if (piece == nullptr || *piece == nullptr) return false;
  // The rotation that lays the base along -x, and the move that puts the
  // piece's end at the origin.
  const float dl = std::hypot(basedir[0], basedir[1]);
  const float bx = dl > 0.0f ? basedir[0] / dl : 1.0f, by = dl > 0.0f ? basedir[1] / dl : 0.0f;
  const float c = -bx, s = by;  // turns (bx, by) to (-1, 0)
  zcoord_tag start{}, end{};
  chainends(*piece, &start, &end);
  // For a piece from (0, 0) to (10, 0) with base (1, 0), c is -1 and tx is 10: the start lands at
  // x = 10, the end at the origin, and a point (5, -3) at (5, 3). Tabs thus rise to positive y and
  // slots sink to negative y.
  const float tx = -(c * end.x - s * end.y), ty = -(s * end.x + c * end.y);
  auto place = [&](zcoord_tag p) { return zcoord_tag{c * p.x - s * p.y + tx, s * p.x + c * p.y + ty}; };
  const float h = place(start).x;
  if (length != nullptr) *length = h;
  float high = -1e30f, low = 1e30f, xmin = 1e30f, xmax = -1e30f;
  for (const zitem* i = *piece; i != nullptr; i = i->next) {
    zcoord_tag pts[kSamples + 1];
    samples(i, pts);
    for (const zcoord_tag& q : pts) {
      const zcoord_tag p = place(q);
      high = std::fmax(high, p.y);
      low = std::fmin(low, p.y);
      xmin = std::fmin(xmin, p.x);
      xmax = std::fmax(xmax, p.x);
    }
  }
  // The caliper less thickness2 shifts the base level when the inside loss is to be allowed for;
  // otherwise the shift is 0.
  const float l = insideloss && design != nullptr ? design->caliper() - design->thickness2 : 0.0f;
  const float d = slot ? -l - low : high - l;
  if (depth != nullptr) *depth = d;
  bool ok = slot ? -l - low > mindepth : high > mindepth;
  if (ok) {
    // The closing line from the end back to the start adds no area of its
    // own: the polygon closes there.
    const float area = 0.5f * loopareax2(*piece, c, s, tx, ty);
    // The area must beat a rectangle of the base length and the least depth, which rejects spikes.
    // For length 10 and depth 2 the limit is 20: a 10 by 3 block passes with 30, a triangle of
    // height 3 fails with 15. A slot's area is negative, so its comparison is mirrored.
    ok = slot ? -(h * mindepth) > area : area > h * mindepth;
  }
  if (ok) {
    const zcoord_tag m{0.5f * h, slot ? 0.5f * (low - l) : l};
    // Back by the inverse of the placing rotation.
    const float mx = m.x - tx, my = m.y - ty;
    if (mid != nullptr) {
      mid[0] = c * mx + s * my;
      mid[1] = -s * mx + c * my;
    }
    if (dir != nullptr) {
      // This is the base direction made unit length, since c is -bx and s is by.
      dir[0] = -c;
      dir[1] = s;
    }
    // The piece may reach past either end of its base by a tenth of the length plus the margin:
    // length 10 and margin 1 allow x from -2 to 12.
    const float over = 0.1f * h + margin;
    ok = xmin >= -over && xmax <= h + over;
  }
  if (!ok) {
    idelitemlist_impl(piece);
    *piece = nullptr;
  }
  return ok;
}

// Judges items by their middles alone, so one that merely touches the chain with its ends does not
// pass. An empty item list passes as long as there is a chain.
bool allnearchain(const zitem* chain, float distance, const zitem* items) {
  if (chain == nullptr) return false;
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (chaindistance(chain, midof(i), nullptr) > distance + 0.005f) return false;
  return true;
}

// Looks at starts and middles but not at ends; in a connected list an item's end is the next one's
// start. An empty list gives false.
bool anynearchain(const zitem* items, const zitem* chain, float distance) {
  if (chain == nullptr) return false;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    const zcoord_tag start = startof(i);
    if (chaindistance(chain, start, nullptr) <= distance || chaindistance(chain, midof(i), nullptr) <= distance)
      return true;
  }
  return false;
}

bool snapendstochain(zitem* items, const zitem* chain, float distance) {
  if (chain == nullptr) return false;
  bool moved = false;
  for (zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag q{};
    const zcoord_tag a = startof(i);
    // An end already exactly on the chain is not written, so the result is true just when
    // something really moved.
    if (chaindistance(chain, a, &q) <= distance && (q.x != a.x || q.y != a.y)) {
      setitemend(2, &q, i);
      moved = true;
    }
    // The end is read after the start was set, since moving one end may reshape the item.
    const zcoord_tag b = endof(i);
    if (chaindistance(chain, b, &q) <= distance && (q.x != b.x || q.y != b.y)) {
      setitemend(1, &q, i);
      moved = true;
    }
  }
  return moved;
}

bool nearloops(const zitemgroup* loops, const float point[2]) {
  const zcoord_tag p{point[0], point[1]};
  for (const zitemgroup* g = loops; g != nullptr; g = g->next) {
    // Empty groups are skipped; they enclose nothing and have no nearest item.
    if (g->items == nullptr) continue;
    if (insideloop(g->items, p)) return true;
    const zitem* nearest = nullptr;
    float best = 1e30f;
    for (const zitem* i = g->items; i != nullptr; i = i->next) {
      zcoord_tag q{};
      const float d = pointitemdistance(i, p, &q);
      if (d < best) {
        best = d;
        nearest = i;
      }
    }
    // On the loop within 0.005 counts as inside it.
    if (nearest != nullptr && (best <= 0.005f || best < 0.2f * itemlength(nearest))) return true;
  }
  return false;
}

void mergecollinearruns(zitem** chain) {
  if (chain == nullptr) return;
  // Walks the links rather than the items, so a merged line can be put in place of the run's first
  // item even at the head of the chain.
  for (zitem** at = chain; *at != nullptr; at = &(*at)->next) {
    zitem* first = *at;
    const zcoord_tag a = startof(first);
    // The run grows while every inner end lies near the line from its
    // start to its last end.
    zitem* last = first;
    for (zitem* next = first->next; next != nullptr; next = next->next) {
      const zcoord_tag b = endof(next);
      const float dx = b.x - a.x, dy = b.y - a.y;
      const float len = std::hypot(dx, dy);
      // A run that comes back to its own start has no direction to measure against, and dividing
      // by len would fail.
      if (len < 1e-6f) break;
      bool straight = true;
      // Every earlier end is tested again, because the line from a to b swings as the run grows
      // and small deviations could otherwise add up.
      for (const zitem* i = first; i != next && straight; i = i->next) {
        const zcoord_tag e = endof(i);
        straight = std::fabs((e.x - a.x) * dy - (e.y - a.y) * dx) / len <= 0.1f;
      }
      // The items themselves must lie along it too, not only their ends.
      for (const zitem* i = first; i != next->next && straight; i = i->next) {
        const zcoord_tag m = midof(i);
        // An arc with both ends on the line but its middle more than 0.1 away stops the run here.
        straight = std::fabs((m.x - a.x) * dy - (m.y - a.y) * dx) / len <= 0.1f;
      }
      if (!straight) break;
      last = next;
    }
    if (last == first) continue;
    const zcoord_tag b = endof(last);
    zlineitem* line = newlineitem(&a, &b);
    // The merged line takes the rule of the run's first item when that is a line.
    if (first->type == ITEM_LINE) line->typecode = static_cast<const zitemhdr*>(first)->typecode;
    line->next = last->next;
    // The run is cut from the rest before it is freed, or the remaining chain would be freed with
    // it.
    last->next = nullptr;
    idelitemlist_impl(&first);
    *at = line;
  }
}

void extentabove(float level, const zitem* first, const zitem* stop, zsize_tag* out) {
  // If nothing is added the extent stays inverted, with xmin above xmax, which tells a caller that
  // it is empty.
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  auto add = [&](zcoord_tag p) {
    e.xmin = std::fmin(e.xmin, p.x);
    e.xmax = std::fmax(e.xmax, p.x);
    e.ymin = std::fmin(e.ymin, p.y);
    e.ymax = std::fmax(e.ymax, p.y);
  };
  // The stop item itself is left out; a null stop means the whole list.
  for (const zitem* i = first; i != nullptr && i != stop; i = i->next) {
    zcoord_tag pts[kSamples + 1];
    samples(i, pts);
    float top = -1e30f, bottom = 1e30f;
    for (const zcoord_tag& p : pts) {
      top = std::fmax(top, p.y);
      bottom = std::fmin(bottom, p.y);
    }
    // Items that do not rise more than 0.02 above the level are ignored, so one lying on the level
    // adds nothing.
    if (top <= level + 0.02f) continue;
    if (bottom >= level - 0.02f) {
      for (const zcoord_tag& p : pts) add(p);
      continue;
    }
    for (int k = 0; k < kSamples; ++k) {
      const zcoord_tag p = pts[k], q = pts[k + 1];
      // Only steps that reach or cross the level go on, and level steps are left out because the
      // next line divides by the height difference. From (0, 2) to (4, 6) at level 3, t is 0.25
      // and the point (1, 3).
      if ((p.y - level) * (q.y - level) > 0.0f || p.y == q.y) continue;
      const float t = (level - p.y) / (q.y - p.y);
      add({p.x + t * (q.x - p.x), level});
    }
  }
  *out = e;
}

namespace {

// Carries the centre of the face's bounding node into the scene by its transform. The radius is
// passed on unchanged, which holds as long as the transform does not scale. A face without a node
// has no sphere.
bool facesphere(const zfoldface* f, zpt3* centre, float* radius) {
  const zfacenode* n = f->curnode;
  if (n == nullptr) return false;
  const float* m = f->facetransform.m;
  const float* c = n->centre;
  *centre = {m[0] * c[0] + m[3] * c[1] + m[6] * c[2] + m[9], m[1] * c[0] + m[4] * c[1] + m[7] * c[2] + m[10],
             m[2] * c[0] + m[5] * c[1] + m[8] * c[2] + m[11]};
  *radius = n->radius;
  return true;
}

}  // namespace

// A coarse test: true means that two faces' bounding spheres overlap, not that the faces meet.
// Faces without a sphere are passed over, and a design touches itself.
bool designstouch(const zfolddesign* a, const zfolddesign* b) {
  if (a == nullptr || b == nullptr) return false;
  if (a == b) return true;
  for (const zfoldface* f = a->facelist; f != nullptr; f = f->next) {
    zpt3 cf{};
    float rf = 0.0f;
    if (!facesphere(f, &cf, &rf)) continue;
    for (const zfoldface* g = b->facelist; g != nullptr; g = g->next) {
      zpt3 cg{};
      float rg = 0.0f;
      if (facesphere(g, &cg, &rg) && len(sub(cf, cg)) < rf + rg) return true;
    }
  }
  return false;
}

namespace {

float segmentdistance2d(const float p[2], const float a[2], const float b[2]) {
  const float dx = b[0] - a[0], dy = b[1] - a[1];
  const float l2 = dx * dx + dy * dy;
  float t = l2 > 0.0f ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2 : 0.0f;
  // Clamping keeps the nearest point on the segment; without it the distance would be to the
  // endless line.
  t = std::fmin(1.0f, std::fmax(0.0f, t));
  return std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
}

}  // namespace

float tabslotscreendist(z3dcamera* camera, float x, float y, float tolerance, zfolddesign* design,
                        const ztabslot* entry) {
  ztabslotaxis axis{};
  zpt3 corners[4];
  // Asks for the width-based extent, so for kinds above 3 the pick area follows the entry's width.
  tabslotaxis(design, entry, true, &axis, corners);
  float s[4][2];
  for (int i = 0; i < 4; ++i) {
    const float p[3] = {corners[i].x, corners[i].y, corners[i].z};
    projectpoint3d(camera, p, s[i]);
  }
  // The board's depth at the first corner, as the screen shows it.
  const zpt3 deep = add(corners[0], mul(axis.normal, 0.5f * (design != nullptr ? design->caliper() : 0.0f)));
  const float dp[3] = {deep.x, deep.y, deep.z};
  float ds[2];
  projectpoint3d(camera, dp, ds);
  // The length on screen of half a caliper along the normal, added below to the picking reach.
  const float b = std::hypot(ds[0] - s[0][0], ds[1] - s[0][1]);
  const float c[2] = {x, y};
  bool inside = false;
  float d = 1e30f;
  for (int i = 0; i < 4; ++i) {
    const float* p = s[i];
    const float* q = s[(i + 1) % 4];
    if ((p[1] > y) != (q[1] > y) && x < p[0] + (q[0] - p[0]) * (y - p[1]) / (q[1] - p[1])) inside = !inside;
    d = std::fmin(d, segmentdistance2d(c, p, q));
  }
  if (inside || d <= 0.005f) return 0.0f;
  // A point just past the tolerance but within the board's shown depth is reported as exactly the
  // tolerance. With tolerance 5 and b = 3, a distance of 7 returns 5, while 9 returns 9.
  if (d > tolerance && d < tolerance + b) return tolerance;
  return d;
}

// Returns the first face in list order whose outline listsmatchdefault accepts, or null when there
// is none.
zfoldface* facewithoutline(const zitem* items, zfoldface* first) {
  for (zfoldface* f = first; f != nullptr; f = f->next)
    if (listsmatchdefault(items, nullptr, f->outlineitems)) return f;
  return nullptr;
}

bool allonrulefolds(const zfolddesign* design, const zitem* items) {
  if (design == nullptr) return false;
  // Items may lie off the fold line by a caliper plus 0.1: with caliper 3, by up to 3.1.
  const float reach = design->caliper() + 0.1f;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    const zcoord_tag m = midof(i);
    bool on = false;
    for (const zfold* f = design->foldlist; f != nullptr && !on; f = f->masterlink) {
      // The rule is read through the item header, and only folds whose first item is a line are
      // considered.
      if (f->items == nullptr || f->items->type != ITEM_LINE) continue;
      const int16_t rule = static_cast<const zitemhdr*>(f->items)->typecode;
      if (rule != 4 && rule != 8) continue;
      on = chaindistance(f->items, m, nullptr) <= reach;
    }
    // One item away from all such folds settles the answer; an empty list gives true.
    if (!on) return false;
  }
  return true;
}

bool allonneighbourface(const zfolddesign* design, const zitem* items) {
  if (design == nullptr || items == nullptr) return false;
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag pts[kSamples + 1];
    samples(i, pts);
    for (const zcoord_tag& p : pts) {
      box.xmin = std::fmin(box.xmin, p.x);
      box.xmax = std::fmax(box.xmax, p.x);
      box.ymin = std::fmin(box.ymin, p.y);
      box.ymax = std::fmax(box.ymax, p.y);
    }
  }
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    // Only faces with a nonzero neighbour value and an outline are candidates.
    if (f->neighbour == 0 || f->outlineitems == nullptr) continue;
    // The extents rule out distant faces before the costly distance tests. A face without an
    // outline section is measured in full.
    if (f->outlinesection != nullptr) {
      const zsize_tag& e = f->outlinesection->extent;
      if (e.xmin > box.xmax || e.xmax < box.xmin || e.ymin > box.ymax || e.ymax < box.ymin) continue;
    }
    // All items must lie on the same face; items spread over two faces do not pass.
    bool all = true;
    for (const zitem* i = items; i != nullptr && all; i = i->next)
      all = chaindistance(f->outlineitems, midof(i), nullptr) <= 0.1f;
    if (all) return true;
  }
  return false;
}

namespace {

// An outline edge in plan with the heights of its ends.
struct zplanedge {
  float x0, y0, z0, x1, y1, z1;
};

std::vector<zplanedge> planedges(const zpolygonrec* p) {
  std::vector<zplanedge> out;
  // A record with an outline is described by its edges, one without by the triangle of its three
  // corners.
  if (p->outline != nullptr) {
    for (const zpolyedge* e = p->outline; e != nullptr; e = e->next)
      out.push_back({e->start[0], e->start[1], e->startheight, e->end[0], e->end[1], e->endheight});
    return out;
  }
  for (int i = 0; i < 3; ++i) {
    const zpt3& u = p->corners[i];
    const zpt3& v = p->corners[(i + 1) % 3];
    out.push_back({u.x, u.y, u.z, v.x, v.y, v.z});
  }
  return out;
}

// The heights of the polygon's edges passing over (x, y): within 0.01
// across and 0.005 beyond their ends; an upright edge gives both ends.
bool heightsat(const std::vector<zplanedge>& edges, float x, float y, float* lo, float* hi) {
  bool any = false;
  auto take = [&](float z) {
    *lo = any ? std::fmin(*lo, z) : z;
    *hi = any ? std::fmax(*hi, z) : z;
    any = true;
  };
  for (const zplanedge& e : edges) {
    const float dx = e.x1 - e.x0, dy = e.y1 - e.y0;
    const float l = std::hypot(dx, dy);
    // An edge this short in plan is treated as upright: it has no usable direction, so closeness
    // to its foot decides and both its heights count.
    if (l < 0.005f) {
      if (std::hypot(x - e.x0, y - e.y0) <= 0.01f) {
        take(e.z0);
        take(e.z1);
      }
      continue;
    }
    const float along = ((x - e.x0) * dx + (y - e.y0) * dy) / l;
    const float across = std::fabs((x - e.x0) * dy - (y - e.y0) * dx) / l;
    if (across > 0.01f || along < -0.005f || along > l + 0.005f) continue;
    // Just beyond an end the height of that end is used and not one extrapolated past it.
    const float t = std::fmin(1.0f, std::fmax(0.0f, along / l));
    take(e.z0 + t * (e.z1 - e.z0));
  }
  return any;
}

bool insideplan(const std::vector<zplanedge>& edges, float x, float y) {
  bool inside = false;
  for (const zplanedge& e : edges)
    if ((e.y0 > y) != (e.y1 > y) && x < e.x0 + (e.x1 - e.x0) * (y - e.y0) / (e.y1 - e.y0)) inside = !inside;
  return inside;
}

void widen(float d, float* low, float* high) {
  *low = std::fmin(*low, d);
  *high = std::fmax(*high, d);
}

}  // namespace

// Gives the range of height differences between two polygons where they overlap in plan. Mode 2
// compares triangles where their longest edges meet; the other modes follow a's edges over b. When
// nothing is measured the result is false and the range stays inverted, with low above high.
bool partgap(const zpolygonrec* a, const zpolygonrec* b, int mode, float* low, float* high) {
  *low = 1e11f;
  *high = -1e11f;
  if (a == nullptr || b == nullptr) return false;
  bool measured = false;
  if (mode == 2) {
    // Mode 2 works on plain triangles, so a record with an outline is turned down.
    if (a->outline != nullptr || b->outline != nullptr) return false;
    const std::vector<zplanedge> ea = planedges(a), eb = planedges(b);
    auto longest = [](const std::vector<zplanedge>& e) {
      size_t best = 0;
      float bl = -1.0f;
      for (size_t i = 0; i < e.size(); ++i) {
        // The length includes the height difference, so a steep edge can win although it looks
        // short in plan. The first of equal edges is kept.
        const float l = std::sqrt((e[i].x1 - e[i].x0) * (e[i].x1 - e[i].x0) + (e[i].y1 - e[i].y0) * (e[i].y1 - e[i].y0) +
                                  (e[i].z1 - e[i].z0) * (e[i].z1 - e[i].z0));
        if (l > bl) {
          bl = l;
          best = i;
        }
      }
      return e[best];
    };
    const zplanedge la = longest(ea), lb = longest(eb);
    std::vector<std::pair<float, float>> points;
    const float pa[2] = {la.x0, la.y0}, da[2] = {la.x1 - la.x0, la.y1 - la.y0};
    const float pb[2] = {lb.x0, lb.y0}, db[2] = {lb.x1 - lb.x0, lb.y1 - lb.y0};
    const float cr = da[0] * db[1] - da[1] * db[0];
    bool crossed = false;
    if (std::fabs(cr) > 1e-9f) {
      // s is the position along a's edge and t along b's. From (0, 0) by (10, 0) and from (4, -2)
      // by (0, 8), cr is 80, s is 0.4 and t is 0.25, so they meet at (4, 0).
      const float s = ((pb[0] - pa[0]) * db[1] - (pb[1] - pa[1]) * db[0]) / cr;
      const float t = ((pb[0] - pa[0]) * da[1] - (pb[1] - pa[1]) * da[0]) / cr;
      if (s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f) {
        points.push_back({pa[0] + s * da[0], pa[1] + s * da[1]});
        crossed = true;
      }
    }
    if (!crossed) {
      // The ends of each lying on the other, inside it by more than 0.005.
      auto ends = [&](const zplanedge& on, const zplanedge& of) {
        const float dx = on.x1 - on.x0, dy = on.y1 - on.y0;
        const float l = std::hypot(dx, dy);
        // An edge upright in plan has no direction to measure along, so no point can lie on it.
        if (l < 1e-6f) return;
        const float xy[2][2] = {{of.x0, of.y0}, {of.x1, of.y1}};
        for (const auto& q : xy) {
          const float x = q[0], y = q[1];
          const float along = ((x - on.x0) * dx + (y - on.y0) * dy) / l;
          const float across = std::fabs((x - on.x0) * dy - (y - on.y0) * dx) / l;
          if (across <= 0.01f && along > 0.005f && along < l - 0.005f) points.push_back({x, y});
        }
      };
      ends(la, lb);
      ends(lb, la);
    }
    for (const auto& [x, y] : points) {
      float alo = 0, ahi = 0, blo = 0, bhi = 0;
      if (!heightsat(ea, x, y, &alo, &ahi) || !heightsat(eb, x, y, &blo, &bhi)) continue;
      // The two calls cover the least and greatest gap: with a at heights 0 to 1 and b at 3 to 5
      // the range is 2 to 5.
      widen(blo - ahi, low, high);
      widen(bhi - alo, low, high);
      measured = true;
    }
    return measured;
  }
  const std::vector<zplanedge> ea = planedges(a), eb = planedges(b);
  // Mode 1 measures downwards, so a gap is positive where b lies below a.
  const float sign = mode == 1 ? -1.0f : 1.0f;
  for (const zplanedge& e : ea) {
    const float dx = e.x1 - e.x0, dy = e.y1 - e.y0;
    // Where the edge crosses b's outline, in order along it.
    std::vector<float> cuts = {0.0f, 1.0f};
    for (const zplanedge& f : eb) {
      const float fx = f.x1 - f.x0, fy = f.y1 - f.y0;
      const float cr = dx * fy - dy * fx;
      if (std::fabs(cr) < 1e-12f) continue;
      const float s = ((f.x0 - e.x0) * fy - (f.y0 - e.y0) * fx) / cr;
      const float t = ((f.x0 - e.x0) * dy - (f.y0 - e.y0) * dx) / cr;
      if (s > 0.0f && s < 1.0f && t >= 0.0f && t <= 1.0f) cuts.push_back(s);
    }
    // Sorted, the cuts divide the edge into pieces that lie wholly inside or wholly outside b, so
    // testing the middle of a piece decides it all.
    std::sort(cuts.begin(), cuts.end());
    const float l = std::hypot(dx, dy);
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
      const float s0 = cuts[k], s1 = cuts[k + 1];
      // Slivers are skipped, since two crossings at nearly the same place would make the inside
      // test unreliable.
      if ((s1 - s0) * l <= 0.005f) continue;
      const float sm = 0.5f * (s0 + s1);
      if (!insideplan(eb, e.x0 + sm * dx, e.y0 + sm * dy)) continue;
      // The ends of a piece are enough when b is flat, because the difference then changes evenly
      // between them.
      for (const float s : {s0, s1}) {
        const float x = e.x0 + s * dx, y = e.y0 + s * dy;
        const float za = e.z0 + s * (e.z1 - e.z0);
        widen(sign * (polygonzat(b, x, y) - za), low, high);
        measured = true;
      }
    }
  }
  // A polygon b lying wholly inside a gives false, as only a's edges are walked and none of them
  // passes over b.
  return measured;
}

bool findedgefrom(zfolddesign* design, const zfoldface* face, bool reverse, const float from[2], const float to[2],
                  zgeomline* line) {
  if (face == nullptr || face->outlineitems == nullptr) return false;
  zitem* copy = icopyitemlist_impl(face->outlineitems, nullptr);
  // The copy is split into loops here and the loops taken out of it are freed at once, leaving the
  // outer outline in copy. The face's own items are not changed.
  zholesec* others = buildfaceloops(design != nullptr ? design->caliper() : 0.0f, &copy);
  CleanUpHoleSecStruct_impl(&others);
  // Edges are looked at as cuts: creases and cuts merge alike.
  for (zitem* i = copy; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE || i->type == ITEM_BEZIER) static_cast<zitemhdr*>(i)->typecode = 1;
  mergeandclose(&copy, 0.005f, 0);
  // Reversing swaps starts and ends, so it must come before the ends are compared with from and
  // to.
  if (reverse) reverseitemlist(&copy);
  // Equal points mean that just the start of the edge is asked for, and its other end is free.
  const bool onepoint = from[0] == to[0] && from[1] == to[1];
  const zitem* found = nullptr;
  for (const zitem* i = copy; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || itemlength(i) <= 1.5f) continue;
    const zcoord_tag a = startof(i), b = endof(i);
    if (std::hypot(a.x - from[0], a.y - from[1]) > 0.1f) continue;
    // The search goes on after a match, so the last fitting edge is the one returned.
    if (onepoint || std::hypot(b.x - to[0], b.y - to[1]) <= 0.1f) found = i;
  }
  // The geometry is copied out before the list that holds it is freed.
  if (found != nullptr && line != nullptr) *line = static_cast<const zlineitem*>(found)->geom;
  idelitemlist_impl(&copy);
  return found != nullptr;
}

zitem* partoutline(const zpolygonrec* p) {
  if (p == nullptr) return nullptr;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // The heights are dropped, so an upright edge becomes a line of no length. The caller owns the
  // returned list.
  for (const zplanedge& e : planedges(p)) appenditemtail(newlinexy(e.x0, e.y0, e.x1, e.y1), &head, &tail);
  return head;
}

float pointitemdistance(const zitem* item, const zcoord_tag& p, zcoord_tag* nearest) {
  zcoord_tag q{};
  float best = 1e30f;
  if (item->type == ITEM_LINE) {
    float at = 0.0f;
    best = nearestonitem(item, p, &q, &at);
  } else {
    // Curves are measured against 32 chords, so the distance and the nearest point are approximate
    // there, while lines go to nearestonitem. The item must not be null.
    constexpr int kSteps = 32;
    zcurveseg seg;
    itemgeom(item, &seg);
    zcoord_tag prev{};
    curvepoint(&seg, 0.0f, &prev);
    for (int k = 1; k <= kSteps; ++k) {
      zcoord_tag cur{};
      curvepoint(&seg, static_cast<float>(k) / kSteps, &cur);
      const float dx = cur.x - prev.x, dy = cur.y - prev.y;
      const float l2 = dx * dx + dy * dy;
      // A chord without length is treated as its start point, which avoids a division by zero.
      float t = l2 > 0.0f ? ((p.x - prev.x) * dx + (p.y - prev.y) * dy) / l2 : 0.0f;
      t = std::fmin(1.0f, std::fmax(0.0f, t));
      const zcoord_tag c{prev.x + t * dx, prev.y + t * dy};
      const float d = std::hypot(p.x - c.x, p.y - c.y);
      if (d < best) {
        best = d;
        q = c;
      }
      prev = cur;
    }
  }
  if (nearest != nullptr) *nearest = q;
  return best;
}

namespace {

// The boundary of a polygon record as scene points: its outline's edge
// starts with their heights, else its three corners.
std::vector<zpt3> panelcorners(const zpolygonrec* p) {
  std::vector<zpt3> out;
  for (const zpolyedge* e = p->outline; e != nullptr; e = e->next) out.push_back({e->start[0], e->start[1], e->startheight});
  if (out.empty()) out.assign(p->corners, p->corners + 3);
  return out;
}

float segmentdistance2d(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
  float t = l2 > 1e-12f ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

// True when all corners of b lie within the tolerance of a's plane and at least one lies on a. The
// order of the panels matters: a large b that covers a without having a corner on it gives false.
bool panelonpanel(const zpolygonrec* a, const zpolygonrec* b, float tolerance) {
  if (a == nullptr || b == nullptr) return false;
  // Panel a's own frame: its normal up, its first edge along x.
  const zpt3 o = a->corners[0];
  const zpt3 n = vec3::unit(a->normal, 1e-9f);
  zpt3 x = vec3::sub(a->corners[1], o);
  // The part of the edge along the normal is taken out, so the flat axes stay square to it even if
  // the normal is slightly off.
  x = vec3::unit(vec3::sub(x, vec3::mul(n, vec3::dot(x, n))), 1e-9f);
  const zpt3 y = vec3::cross(n, x);
  std::vector<std::pair<float, float>> outline;
  for (const zpt3& p : panelcorners(a)) {
    const zpt3 d = vec3::sub(p, o);
    outline.emplace_back(vec3::dot(d, x), vec3::dot(d, y));
  }
  const std::vector<zpt3> corners = panelcorners(b);
  for (const zpt3& p : corners)
    if (std::fabs(vec3::dot(vec3::sub(p, o), n)) > tolerance) return false;
  for (const zpt3& p : corners) {
    const zpt3 d = vec3::sub(p, o);
    const float u = vec3::dot(d, x), v = vec3::dot(d, y);
    bool inside = false;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
      const auto [ui, vi] = outline[i];
      const auto [uj, vj] = outline[j];
      // Nearness to an edge is tested first, so a corner just outside the outline still counts as
      // on the panel.
      if (segmentdistance2d(u, v, uj, vj, ui, vi) <= tolerance) return true;
      if ((vi > v) != (vj > v) && u < (uj - ui) * (v - vi) / (vj - vi) + ui) inside = !inside;
    }
    if (inside) return true;
  }
  return false;
}

// Compares the chain's items one by one and keeps the first of equal distances. An empty chain
// returns 1e30 with at and on unwritten, so callers should check the distance before using them.
float nearestonchain(const zitem* chain, const zcoord_tag& p, zcoord_tag* at, const zitem** on) {
  float best = 1e30f;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    zcoord_tag q{};
    const float d = pointitemdistance(i, p, &q);
    if (d < best) {
      best = d;
      if (at != nullptr) *at = q;
      if (on != nullptr) *on = i;
    }
  }
  return best;
}
