/*
 * Works on the outlines, folds and edges that panels are made of, both flat and in space. Some
 * functions draw, resize, place or repeat a panel's items, others choose or measure its angle, and
 * others search for the face, fold or side it belongs to. Derived data follows its source: a
 * fold's ends and middle come from its item chain, and an edge's space data from its flat end
 * points, so code that moves or turns an edge finishes by refreshing it. New rectangles carry type
 * code 1, or 2 on a base that folds, and the searches rely on such codes.
 */
#include "core/fold/panelgeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/fold/facebends.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/geom/chainpos.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/itemshapes.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/chainutils.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kPi = 3.14159265f;

// The limit lies 0.00001 below pi, so rounding does not make a flat panel look folded. Angles
// above pi count as flat too, and so does NaN because the comparison is negated.
bool flatangle(float a) { return !(a < 3.1415827f); }

}  // namespace

// The rectangle is centred on x = 0 and rises from y = 0, so an edge of 40 and a length of 20 run
// from (-20, 0) to (20, 20). Its base is drawn first and is therefore the head of the list. The
// signs of both sizes are ignored.
zitem* panelrectangle(float edge, float length, int kind, float caliper) {
  const float e = std::fabs(edge) * 0.5f, l = std::fabs(length);
  const zcoord_tag p[4] = {{-e, 0.0f}, {e, 0.0f}, {e, l}, {-e, l}};
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int i = 0; i < 4; ++i) {
    zlineitem* item = newlinexy(p[i].x, p[i].y, p[(i + 1) % 4].x, p[(i + 1) % 4].y);
    item->typecode = 1;
    appenditemtail(item, &head, &tail);
  }
  // A panel shorter than the board is thick cannot fold.
  if (kind <= 1 && l > std::fmax(caliper, 0.1f)) static_cast<zlineitem*>(head)->typecode = 2;
  return head;
}

// The first source that has something to say wins, so the order of the tests is the priority. With
// two or more sides a typed angle comes first, 0 standing for none typed, and the ring, checked
// and fallback angles are not consulted.
float newpanelangle(const zpanelangles& a) {
  if (a.nsides >= 2) {
    if (a.typed != 0.0f) return a.typed;
    if (a.firstside && std::fabs(a.firstangle) > 0.005f) return a.firstangle;
    return kPi;
  }
  if (a.firstside && std::fabs(a.firstangle) > 0.005f) return a.firstangle;
  if (a.ring && !flatangle(a.checked)) return a.ringangle;
  if (!flatangle(a.checked)) return a.checked;
  // A flat fallback is returned as it is unless the side is free. One free side with no first
  // angle and with checked and fallback both pi thus reaches the 179 degrees.
  if (!flatangle(a.fallback) || !a.freeside) return a.fallback;
  return 3.1241391f;  // 179 degrees: a free panel shows that it folds
}

// Moves the right end points left by x, or the left ones right when side is false; a negative x
// widens. For an outline from -50 to 50 with x = 10 and side set, the right goes to 40, and
// centring then shifts everything by 5, giving -45 to 45.
void fitoutlinewidth(float x, bool side, bool centre, zitem* items) {
  float lo = 1e30f, hi = -1e30f;
  for (zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag s, e;
    itemstartpt(i, &s);
    itemendpt(i, &e);
    lo = std::fmin(lo, std::fmin(s.x, e.x));
    hi = std::fmax(hi, std::fmax(s.x, e.x));
  }
  // Without items the bounds keep their starting values, hi below lo.
  if (hi < lo) return;
  const float edge = side ? hi : lo;
  const float by = side ? -x : x;
  const float shift = centre ? -((side ? lo : lo + x) + (side ? hi - x : hi)) * 0.5f : 0.0f;
  for (zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag s, e;
    itemstartpt(i, &s);
    itemendpt(i, &e);
    // Only end points on the outermost x move, so inner corners keep their distance from the other
    // side.
    if (std::fabs(s.x - edge) < 0.005f) s.x += by;
    if (std::fabs(e.x - edge) < 0.005f) e.x += by;
    s.x += shift;
    e.x += shift;
    setitemends(&s, &e, i);
  }
}

float copiedpanelfit(float source, float target, float caliper) {
  const float d = source - target;
  if (d < -0.005f) return 0.0f;
  // Just a small excess is worth trimming. With a caliper of 0.5 the limit is 2.25: a source of
  // 102 on a target of 100 gives 2, and one of 103 gives 0.
  if (d >= 1.5f * caliper + 1.5f) return 0.0f;
  return d > 0.0f ? d : 0.0f;
}

// The items must be listed in order from one end of the fold to the other, since the first item's
// start and the last item's end are taken as its ends. Call this again after changing them.
void updatefoldgeometry(zfold* f) {
  if (f == nullptr || f->items == nullptr) return;
  zcoord_tag s, e;
  itemstartpt(f->items, &s);
  zitem* last = f->items;
  while (last->next != nullptr) last = last->next;
  itemendpt(last, &e);
  f->start[0] = s.x;
  f->start[1] = s.y;
  f->end[0] = e.x;
  f->end[1] = e.y;
  const float l = std::hypot(e.x - s.x, e.y - s.y);
  // The direction follows the chord from start to end. A chain that closes on itself has none and
  // gets (0, 0).
  f->direction[0] = l > 0.005f ? (e.x - s.x) / l : 0.0f;
  f->direction[1] = l > 0.005f ? (e.y - s.y) / l : 0.0f;
  float total = 0.0f;
  for (const zitem* i = f->items; i != nullptr; i = i->next) total += itemlength(i);
  zcoord_tag mid{s.x, s.y};
  // Half the length along the chain, not half the chord, so on a bent fold the middle still lies
  // on the fold.
  pointalongchain(f->items, total * 0.5f, &mid);
  f->refpoint[0] = f->mid[0] = mid.x;
  f->refpoint[1] = f->mid[1] = mid.y;
}

void inheritfoldangle(const std::vector<zfold*>& old, zfold* fold) {
  if (fold == nullptr || fold->items == nullptr) return;
  const zfold* best = nullptr;
  float bestd = 1e30f;
  for (const zfold* o : old) {
    if (o == nullptr) continue;
    const zcoord_tag p{o->start[0], o->start[1]};
    // Measured from the old fold's start to the whole new chain, so a new fold that covers just
    // part of an old one matches if that start lies on it.
    const float d = idistfromlines_impl(p, fold->items);
    if (d < bestd) {
      bestd = d;
      best = o;
    }
  }
  // Beyond 0.1 nothing matches and the fold keeps the angle it came with.
  if (best != nullptr && bestd < 0.1f) fold->angle = best->angle;
}

// Folds are compared by their reference points, which updatefoldgeometry places at the middle, so
// these must be up to date. Of equally near folds the first in the list is returned.
zfold* nearestfoldtopoint(zfolddesign* d, const float p[2]) {
  if (d == nullptr) return nullptr;
  zfold* best = nullptr;
  float bestd = 1e10f;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    const float dist = std::hypot(f->refpoint[0] - p[0], f->refpoint[1] - p[1]);
    if (dist < bestd) {
      bestd = dist;
      best = f;
    }
  }
  return best;
}

void replicateitems(const ztransform_tag* transforms, int count, zitem** list) {
  if (list == nullptr || *list == nullptr || transforms == nullptr || count <= 0) return;
  // Copied before anything is appended, so that each transform starts from the original items and
  // not from earlier copies. Four items and three transforms give a list of 16.
  zitem* base = icopyitemlist_impl(*list, nullptr);
  zitem* tail = *list;
  while (tail->next != nullptr) tail = tail->next;
  for (int k = 0; k < count; ++k) {
    zitem* copy = itransitemlist_impl(&transforms[k], icopyitemlist_impl(base, nullptr));
    tail->next = copy;
    while (tail->next != nullptr) tail = tail->next;
  }
  idelitemlist_impl(&base);
}

namespace {

// Positive on the left of the line from s along the unit direction d.
float sideof(const float s[2], const float d[2], float x, float y) {
  return d[0] * (y - s[1]) - d[1] * (x - s[0]);
}

}  // namespace

// Decides on which side of the edge the panel's material lies: 1 for the left, 2 for the right, 0
// when undecided. The outline's own direction is asked first, then the face's folds, and last how
// far the outline reaches.
int panellineside(zpaneledge* e) {
  if (e == nullptr || e->face == nullptr) return 0;
  zfoldface* f = e->face;
  const float caliper = e->design != nullptr ? e->design->reals3[1] : 0.0f;
  const float t = 1.5f * caliper + 1.5f;
  float d[2] = {e->end[0] - e->start[0], e->end[1] - e->start[1]};
  const float len = std::hypot(d[0], d[1]);
  if (len <= 0.0f) {
    // An edge without length has no sides; e->side keeps its old value here.
    e->extent = 1;
    return 0;
  }
  d[0] /= len;
  d[1] /= len;
  const zcoord_tag mid{(e->start[0] + e->end[0]) * 0.5f, (e->start[1] + e->end[1]) * 0.5f};
  int fromoutline = 0;
  if (f->outlineitems != nullptr) {
    zcoord_tag near{};
    zitem* item = nearestitem(f->outlineitems, mid, &near, nullptr);
    if (item != nullptr && std::hypot(near.x - mid.x, near.y - mid.y) <= 0.005f && item->type == ITEM_LINE) {
      zcoord_tag tangent{};
      itangentvec_impl(&static_cast<zlineitem*>(item)->geom, &near, &tangent);
      // An edge lying on an outline line takes its side from that line: 1 when both run the same
      // way, 2 when they run against each other.
      fromoutline = tangent.x * d[0] + tangent.y * d[1] < 0.0f ? 2 : 1;
    }
  }
  // How far the outline reaches on either side.
  bool first = false, second = false;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    zcoord_tag p[2];
    itemstartpt(i, &p[0]);
    itemendpt(i, &p[1]);
    for (const zcoord_tag& q : p) {
      const float s = sideof(e->start, d, q.x, q.y);
      if (s > t) first = true;
      if (s < -t) second = true;
    }
  }
  // Set before the early return that follows, so the extent is filled in even when the outline has
  // already settled the side.
  e->extent = first && second ? 2 : 1;
  if (fromoutline != 0) return e->side = static_cast<int16_t>(fromoutline);
  // The folds of the face, by where their middles lie.
  int on = 0, left = 0, right = 0;
  // The second pass runs when the first finds no fold clear of the edge. With a caliper of 0.5, t
  // is 2.25, so a fold 1.0 to the left counts as on the edge at first and as left at 0.2.
  for (float tol : {t, 0.2f}) {
    on = left = right = 0;
    for (zfold* fold = e->design != nullptr ? e->design->foldlist : nullptr; fold != nullptr; fold = fold->masterlink) {
      if (fold->firstface != f && fold->secondface != f) continue;
      const float s = sideof(e->start, d, fold->refpoint[0], fold->refpoint[1]);
      if (s > tol) ++left;
      else if (s < -tol) ++right;
      else ++on;
    }
    if (left + right > 0) break;
  }
  int side = 0;
  // A fold on the edge, or folds on both sides, leave the side open. The outline's reach is used
  // just when the face has no folds at all.
  if (on > 0 || (left > 0 && right > 0)) side = 0;
  else if (left > 0) side = 1;
  else if (right > 0) side = 2;
  else if (first != second) side = first ? 1 : 2;
  return e->side = static_cast<int16_t>(side);
}

float panelfoldanglefrom(const float o[3], const float along[3], const float across[3], const float opposite[3],
                         int edge) {
  const auto unitfrom = [&](const float p[3]) {
    float v[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A point that coincides with o gives a zero vector. The normals then vanish, atan2(0, 0) is 0
    // and the result is pi, or a degree less for edges 1 and 3.
    for (float& c : v) c = l > 0.0f ? c / l : 0.0f;
    return std::array<float, 3>{v[0], v[1], v[2]};
  };
  const auto cross = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return std::array<float, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  const auto unit = [](std::array<float, 3> v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0f)
      for (float& c : v) c /= l;
    return v;
  };
  const auto dot = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  };
  const auto a = unitfrom(along), b = unitfrom(across), c = unitfrom(opposite);
  // Normals of the two half planes that share the edge direction a. Their angle is the turn
  // between the panels, whatever the points' distances from o are.
  const auto n1 = unit(cross(a, b)), n2 = unit(cross(a, c));
  const auto w = cross(n1, n2);
  float y = std::sqrt(dot(w, w));
  // The cross product gives the size of the turn, and its direction against a gives the sign, so
  // the result can span 0 to 2 pi. With a = (1, 0, 0) and b = (0, 1, 0), c = (0, 1, 0) gives pi,
  // (0, 0, -1) gives pi / 2 and (0, 0, 1) gives 3 pi / 2.
  if (dot(w, a) > 0.0f) y = -y;
  float angle = kPi - std::atan2(y, dot(n1, n2));
  if (edge == 1 || edge == 3) angle -= 0.01745329f;
  return angle;
}

int marknestedloops(zholesec* loops) {
  // The inside test needs a tree, so those that are absent are built first. Loops without a tree,
  // or with a nesting above 2, take no part in the comparison.
  for (zholesec* l = loops; l != nullptr; l = l->next)
    if (l->nesting <= 2 && l->tree == nullptr && l->items != nullptr) rebuildholesectree(l);
  // One point of a stands for the whole loop, which holds as long as the loops do not cross.
  const auto inside = [](zholesec* a, zholesec* b) {
    zcoord_tag p{};
    findinsidepointchain(a->items, &p);
    return pointinloop(&p, b->tree, 0.005f) == 1;
  };
  for (zholesec* a = loops; a != nullptr; a = a->next) {
    if (a->nesting > 2 || a->tree == nullptr) continue;
    for (zholesec* b = a->next; b != nullptr; b = b->next) {
      if (b->nesting > 2 || b->tree == nullptr) continue;
      if (!boxesoverlap(&a->tree->extent, &b->tree->extent, 0.005f)) continue;
      if (inside(a, b)) {
        a->nesting = 2;
        b->nesting = 1;
      } else if (inside(b, a)) {
        a->nesting = 1;
        b->nesting = 2;
      }
    }
  }
  bool outer = false, inner = false;
  for (const zholesec* l = loops; l != nullptr; l = l->next) {
    outer = outer || l->nesting == 1;
    inner = inner || l->nesting == 2;
  }
  // Inner loops with no outer one around them are raised to outer. The return value of 1 tells the
  // caller that this happened.
  if (outer || !inner) return 0;
  for (zholesec* l = loops; l != nullptr; l = l->next)
    if (l->nesting == 2) l->nesting = 1;
  return 1;
}

zfoldface* nearestcutedgeface(zfoldface* faces, zitem* outline, zitem** edge) {
  if (edge != nullptr) *edge = nullptr;
  if (outline == nullptr) return nullptr;
  zfoldface* found = nullptr;
  float best = 1e30f;
  for (zfoldface* f = faces; f != nullptr; f = f->next)
    for (zitem* e = f->outlineitems; e != nullptr; e = e->next) {
      // Only straight lines of type code 1 can be the result, so fold lines of the face are passed
      // over.
      if (e->type != ITEM_LINE || static_cast<zlineitem*>(e)->typecode != 1) continue;
      zcoord_tag s, t, ns{}, nt{};
      itemstartpt(e, &s);
      itemendpt(e, &t);
      float ps = 0.0f, pt = 0.0f;
      if (nearestitem(outline, s, &ns, &ps) == nullptr || nearestitem(outline, t, &nt, &pt) == nullptr) continue;
      const float ds = std::hypot(ns.x - s.x, ns.y - s.y), dt = std::hypot(nt.x - t.x, nt.y - t.y);
      // Both ends must beat the best so far, which then becomes the smaller of the two distances.
      // After an edge with ends 3 and 4 away, the next needs both ends under 3.
      if (ds < best && dt < best && std::fabs(ps - pt) > 0.1f) {
        best = std::fmin(ds, dt);
        found = f;
        if (edge != nullptr) *edge = e;
      }
    }
  return found;
}

bool chainhitsmidx(zitem* chain) {
  if (chain == nullptr) return false;
  float lo = 1e30f, hi = -1e30f;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    zcoord_tag s, e;
    itemstartpt(i, &s);
    itemendpt(i, &e);
    lo = std::fmin(lo, std::fmin(s.x, e.x));
    hi = std::fmax(hi, std::fmax(s.x, e.x));
  }
  // Tests the point at half the chain's width on y = 0, which is where panelrectangle puts the
  // middle of its base. Such a rectangle passes when its base folds and fails when the base has
  // type code 1.
  const zcoord_tag mid{(lo + hi) * 0.5f, 0.0f};
  zcoord_tag near{};
  zitem* item = nearestitem(chain, mid, &near, nullptr);
  return item != nullptr && item->type == ITEM_LINE && std::hypot(near.x - mid.x, near.y - mid.y) <= 0.005f &&
         static_cast<zlineitem*>(item)->typecode > 1;
}

void panelrotatepoint(float x, float y, const float d[2], float angle, bool swap, float out[3]) {
  // Swapping sine and cosine is the same as using a quarter turn less the angle.
  const float c = swap ? std::sin(angle) : std::cos(angle);
  const float s = swap ? std::cos(angle) : std::sin(angle);
  out[0] = y * d[1] * s + x * d[0] * c;
  out[1] = y * d[0] * c - x * d[1] * s;
  out[2] = 0.0f;
}

namespace {

void unit3(float v[3]) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0.0f)
    for (int i = 0; i < 3; ++i) v[i] /= l;
}

}  // namespace

// Rebuilds everything that follows from the flat start and end. Call it after changing either,
// since the space points, directions and across vector are stale until then.
void refreshpaneledge(zpaneledge* e) {
  if (e == nullptr || e->design == nullptr || e->face == nullptr) return;
  zpt3 a{}, b{}, n{}, nb{};
  getfacepoint3d(e->design, e->face, e->start, &a, &n);
  getfacepoint3d(e->design, e->face, e->end, &b, &nb);
  e->start3d[0] = a.x;
  e->start3d[1] = a.y;
  e->start3d[2] = a.z;
  e->end3d[0] = b.x;
  e->end3d[1] = b.y;
  e->end3d[2] = b.z;
  // The normal is taken at the start point; the one at the end is not used.
  e->normal[0] = n.x;
  e->normal[1] = n.y;
  e->normal[2] = n.z;
  unit3(e->normal);
  for (int i = 0; i < 3; ++i) e->dir3d[i] = e->end3d[i] - e->start3d[i];
  unit3(e->dir3d);
  const float* u = e->dir3d;
  const float* w = e->normal;
  // Normal cross direction: a direction of (1, 0, 0) and a normal of (0, 0, 1) give (0, 1, 0).
  // Reversing the edge therefore reverses the across vector too.
  e->perp[0] = w[1] * u[2] - w[2] * u[1];
  e->perp[1] = w[2] * u[0] - w[0] * u[2];
  e->perp[2] = w[0] * u[1] - w[1] * u[0];
  unit3(e->perp);
  const float dx = e->end[0] - e->start[0], dy = e->end[1] - e->start[1];
  const float l = std::hypot(dx, dy);
  e->dir2d[0] = l > 0.0f ? dx / l : 0.0f;
  e->dir2d[1] = l > 0.0f ? dy / l : 0.0f;
  // A middle that was given is kept, even if it is not halfway between the ends.
  if (e->middlegiven == 0) {
    e->middle[0] = (e->start[0] + e->end[0]) * 0.5f;
    e->middle[1] = (e->start[1] + e->end[1]) * 0.5f;
  }
}

void reversepaneledge(zpaneledge* e) {
  if (e == nullptr) return;
  std::swap(e->start[0], e->end[0]);
  std::swap(e->start[1], e->end[1]);
  // The side code is left for the caller: the partner search reads it again
  // after turning the edge.
  refreshpaneledge(e);
}

bool outlinedistances(const float point[2], const float direction[2], const zfoldface* face, float tolerance,
                      float* backwards, float* forwards) {
  if (face == nullptr || face->outlineitems == nullptr) return false;
  const float l = std::hypot(direction[0], direction[1]);
  // The direction need not have unit length, but a zero or non-finite one is refused.
  if (!(l > 1e-6f) || !std::isfinite(l)) return false;
  const float ux = direction[0] / l, uy = direction[1] / l;
  // A line through the point reaching past the whole outline.
  zsize_tag box{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) {
    zsize_tag b{};
    iitemextent_impl(i, &b);
    box.xmin = std::fmin(box.xmin, b.xmin);
    box.xmax = std::fmax(box.xmax, b.xmax);
    box.ymin = std::fmin(box.ymin, b.ymin);
    box.ymax = std::fmax(box.ymax, b.ymax);
  }
  // The box's diagonal plus the distance to one of its corners is at least the distance to any
  // other corner, so the ray passes the whole box both ways.
  const float reach = std::hypot(box.xmax - box.xmin, box.ymax - box.ymin) +
                      std::hypot(point[0] - box.xmin, point[1] - box.ymin) + tolerance + 1.0f;
  zlineitem* ray = newlinexy(point[0] - ux * reach, point[1] - uy * reach, point[0] + ux * reach, point[1] + uy * reach);
  float back = 1e30f, fore = 1e30f;
  for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    int16_t n = 0;
    zcoord_tag p1{}, p2{};
    intwithin(&ray->geom, &static_cast<const zlineitem*>(i)->geom, tolerance, &n, &p1, &p2);
    for (int k = 0; k < n && k < 2; ++k) {
      const zcoord_tag& q = k == 0 ? p1 : p2;
      const float t = (q.x - point[0]) * ux + (q.y - point[1]) * uy;
      // Hits within 0.005 of the point are skipped, so a point that lies on an outline line does
      // not get a distance of 0.
      if (t > 0.005f) fore = std::fmin(fore, t);
      else if (t < -0.005f) back = std::fmin(back, -t);
    }
  }
  zitem* gone = ray;
  idelitemlist_impl(&gone);
  // Both ways must hit something, and the outputs are written only then. In a square 100 wide, a
  // point 30 from the left with direction (1, 0) gives 30 backwards and 70 forwards.
  if (!(back < 1e30f) || !(fore < 1e30f)) return false;
  if (backwards != nullptr) *backwards = back;
  if (forwards != nullptr) *forwards = fore;
  return true;
}

// The amount is a scene distance along e->perp, so the edge must have been refreshed before.
void shiftpaneledge(zpaneledge* e, float amount) {
  if (e == nullptr || e->face == nullptr || !std::isfinite(amount)) return;
  const float* m = e->face->facetransform.m;
  const float xx = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
  const float yy = m[3] * m[3] + m[4] * m[4] + m[5] * m[5];
  if (!(xx > 0.0f) || !(yy > 0.0f)) return;
  // The across direction carried into the face's own coordinates.
  const float* p = e->perp;
  // Dividing by the squared axis length takes out the face's scale. With an x axis of length 2, 10
  // along it becomes 10 * 2 / 4 = 5 face units, which is 10 in the scene again.
  const float sx = amount * (p[0] * m[0] + p[1] * m[1] + p[2] * m[2]) / xx;
  const float sy = amount * (p[0] * m[3] + p[1] * m[4] + p[2] * m[5]) / yy;
  for (float* v : {e->start, e->end, e->middle}) {
    v[0] += sx;
    v[1] += sy;
  }
  // The moved edge reaches as far as the face does along it.
  const float dx = e->end[0] - e->start[0], dy = e->end[1] - e->start[1];
  const float length = std::hypot(dx, dy);
  if (length > 1e-6f && e->design != nullptr) {
    const float u[2] = {dx / length, dy / length};
    const float mid[2] = {e->middle[0], e->middle[1]};
    float back = 0.0f, fore = 0.0f;
    // When the outline does not stop the line both ways, the ends stay where the plain shift put
    // them.
    if (outlinedistances(mid, u, e->face, 0.6f * e->design->caliper() + 1.5f, &back, &fore)) {
      e->start[0] = mid[0] - u[0] * back;
      e->start[1] = mid[1] - u[1] * back;
      e->end[0] = mid[0] + u[0] * fore;
      e->end[1] = mid[1] + u[1] * fore;
    }
  }
  refreshpaneledge(e);
}

void placepaneloutline(zitem* outline, const float base[2], const float dir[2], const float normal[2], float offset) {
  if (outline == nullptr) return;
  const float l = std::hypot(dir[0], dir[1]);
  if (!(l > 1e-6f) || !std::isfinite(l)) return;
  const float ux = dir[0] / l, uy = dir[1] / l;
  // The outline's x axis is turned onto dir and its origin goes to base plus the offset along
  // normal. With base (10, 0), dir (0, 2), normal (1, 0) and offset 3, the point (5, 0) goes to
  // (13, 5).
  const ztransform_tag t{base[0] + normal[0] * offset, base[1] + normal[1] * offset, ux, -uy, uy, ux};
  itransitemlist_impl(&t, outline);
}

// The folds get copies of the items, so the outline stays as it is, and the new folds pass to the
// caller.
std::vector<zfold*> panelfoldsof(zdoc_tag* doc, const zitem* outline, const std::vector<zfold*>& old) {
  std::vector<zfold*> out;
  const zitem* i = outline;
  while (i != nullptr) {
    if (!isfolditem(doc, i)) {
      i = i->next;
      continue;
    }
    // A run of joined items of one rule makes one fold.
    zitem* head = nullptr;
    zitem* tail = nullptr;
    const zitem* first = i;
    zcoord_tag end{};
    itemendpt(i, &end);
    appenditemtail(icopyitem_impl(i), &head, &tail);
    // Joined means that a start lies within 0.005 of the previous end in x and in y. An item that
    // is not a straight line makes a fold of its own.
    for (i = i->next; i != nullptr; i = i->next) {
      zcoord_tag s{};
      itemstartpt(i, &s);
      if (i->type != ITEM_LINE || first->type != ITEM_LINE || asline(i)->typecode != asline(first)->typecode ||
          std::fabs(s.x - end.x) > 0.005f || std::fabs(s.y - end.y) > 0.005f)
        break;
      itemendpt(i, &end);
      appenditemtail(icopyitem_impl(i), &head, &tail);
    }
    zfold* f = newfold();
    f->items = head;
    // Flat is the default and must be set before inheriting, which overwrites it only when an old
    // fold lies close enough.
    f->angle = kPi;
    updatefoldgeometry(f);
    inheritfoldangle(old, f);
    out.push_back(f);
  }
  return out;
}
