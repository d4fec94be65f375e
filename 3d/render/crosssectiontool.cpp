// Drawing a cross section into the 3D scene: the section lines in the
// window plane of the view, snapped to the scene's box, to each other and
// to the walls standing across the section, the drag line shown before a
// line is added, and the finish that keeps the section as a design or
// throws it away.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "3d/render/boundingbox.h"
#include "3d/render/crosssection.h"
#include "3d/render/designlinks.h"
#include "3d/render/dragbitmap.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/pipeline.h"
#include "3d/render/renderstate.h"
#include "3d/scene/projection.h"
#include "3d/scene/snap3d.h"
#include "core/fold/creaseprofile.h"
#include "core/fold/crosssection3d.h"
#include "core/fold/designextent.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/frameposes.h"
#include "core/fold/helpers3d.h"
#include "core/fold/intersect3d.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

struct zv {
  float x, y;
};
zv operator+(zv a, zv b) { return {a.x + b.x, a.y + b.y}; }
zv operator-(zv a, zv b) { return {a.x - b.x, a.y - b.y}; }
zv operator*(zv a, float s) { return {a.x * s, a.y * s}; }
float dot(zv a, zv b) { return a.x * b.x + a.y * b.y; }
float cross(zv a, zv b) { return a.x * b.y - a.y * b.x; }
float len(zv a) { return std::hypot(a.x, a.y); }
zv unit(zv a) {
  const float l = len(a);
  return l > 1e-9f ? a * (1.0f / l) : zv{1, 0};
}

constexpr float kPiF = 3.14159265f;
// The rule types of the crease a section board turns at.
constexpr int kOutsideCrease = 2, kInsideCrease = 8;

zv startof(const zitem* i) { return {asline(i)->geom.startx, asline(i)->geom.starty}; }
zv endof(const zitem* i) { return {asline(i)->geom.endx, asline(i)->geom.endy}; }
void setend(zitem* i, zv p) {
  zgeomline& g = asline(i)->geom;
  g.endx = p.x;
  g.endy = p.y;
  g.length = std::hypot(g.endx - g.startx, g.endy - g.starty);
}
void reverse(zitem* i) {
  zgeomline& g = asline(i)->geom;
  std::swap(g.startx, g.endx);
  std::swap(g.starty, g.endy);
}
zitem* lineitem(zv a, zv b) { return newlinexy(a.x, a.y, b.x, b.y); }

z3dstate* curstate() {
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->foldmodel : nullptr;
}

// The window-plane extent of the scene box.
struct zplanebox {
  float xmin = 0, ymin = 0, xmax = -1, ymax = -1;
  bool valid() const { return xmin <= xmax && ymin <= ymax; }
};

// The section stands in the document's bounding box: the one the user
// may have sized, else the designs' extent.
bool scenebox(zdoc_tag* doc, float box[6]) {
  if (!ensurebbox(doc)) return false;
  std::memcpy(box, doc->foldmodel->bbox, 6 * sizeof(float));
  return true;
}

zplanebox projectedbboxplane(zdoc_tag* doc, const zview_tag* view) {
  zplanebox r;
  float box[6];
  if (view == nullptr || !scenebox(doc, box)) return r;
  r = {1e30f, 1e30f, -1e30f, -1e30f};
  for (int k = 0; k < 8; ++k) {
    const float p[3] = {box[(k & 1) ? 3 : 0], box[(k & 2) ? 4 : 1], box[(k & 4) ? 5 : 2]};
    float q[2];
    windowplanepoint(view, p, q);
    r.xmin = std::min(r.xmin, q[0]);
    r.xmax = std::max(r.xmax, q[0]);
    r.ymin = std::min(r.ymin, q[1]);
    r.ymax = std::max(r.ymax, q[1]);
  }
  return r;
}

// The pick distance in model units: the snap distance (pixels) at the
// view's scale.
float pickdistance(zdoc_tag* doc, zview_tag* view) {
  const float px = snapoptions3d().distance;
  if (view == nullptr || !(px > 0.0f)) return 0.0f;
  z3dcamera cam = view->camera;
  const float scale = view3dpixelscale(doc, &cam);
  return scale > 0.0f ? px / scale : 0.0f;
}

bool tooshort(float caliper, zv a, zv b) {
  const float m = std::clamp(caliper - 0.005f, 0.2f, 2.0f);
  return len(b - a) < m;
}

// The section line at a free end of a panel near the point: reversed says
// it is to be turned round so that the end is its end.
zitem* findsectionend(z3dstate* s, zv p, float c, bool cont, bool* reversed) {
  *reversed = false;
  const zitem* best = nullptr;
  bool beststart = false;
  float bestd = 2.0f * c + 0.005f;
  for (const zitem* i = s->csecpanels; i != nullptr; i = i->next) {
    const bool freestart = i == s->csecpanels || [&] {
      const zitem* before = nullptr;
      for (const zitem* k = s->csecpanels; k != i; k = k->next) before = k;
      return before == nullptr || len(startof(i) - endof(before)) > c + 0.005f;
    }();
    const bool freeend = i->next == nullptr || len(startof(i->next) - endof(i)) > c + 0.005f;
    if (freestart && len(startof(i) - p) < bestd) {
      bestd = len(startof(i) - p);
      best = i;
      beststart = true;
    }
    if (freeend && len(endof(i) - p) < bestd) {
      bestd = len(endof(i) - p);
      best = i;
      beststart = false;
    }
  }
  if (best == nullptr) return nullptr;
  const zv m = (startof(best) + endof(best)) * 0.5f;
  zitem* line = nullptr;
  float lined = 1e30f;
  zv foot{};
  for (zitem* l = s->cseclines; l != nullptr; l = l->next) {
    const zv a = startof(l), d = endof(l) - a;
    const float t = std::clamp(dot(m - a, d) / std::max(dot(d, d), 1e-12f), 0.0f, 1.0f);
    const zv q = a + d * t;
    if (len(q - m) < lined) {
      lined = len(q - m);
      line = l;
      foot = q;
    }
  }
  if (line == nullptr || len(foot - m) > 0.005f) return nullptr;
  const bool same = dot(endof(line) - startof(line), endof(best) - startof(best)) >= 0.0f;
  *reversed = same == beststart;
  if (!cont) {
    zitem* last = s->cseclines;
    while (last != nullptr && last->next != nullptr) last = last->next;
    const zv e = *reversed ? startof(line) : endof(line);
    if (line == last && len(e - zv{s->csecpoint[0], s->csecpoint[1]}) < 0.005f) return nullptr;
  }
  return line;
}

// The segment moved onto the box walls: a segment along a wall and within
// its band lies h inside it; else its start moves along it to the wall
// nearest the start.
void snaptoboxwalls(const zplanebox& b, float c, float f, zv* s, zv* e) {
  if (!b.valid()) return;
  const float h = c * 0.5f;
  const zv d = *e - *s;
  const bool alongx = std::fabs(d.x) >= std::fabs(d.y);
  const float lo = alongx ? b.ymin : b.xmin, hi = alongx ? b.ymax : b.xmax;
  float& s1 = alongx ? s->y : s->x;
  float& e1 = alongx ? e->y : e->x;
  if (std::fabs(s1 - lo) <= f && std::fabs(e1 - lo) <= f) {
    s1 = e1 = lo + h;
    return;
  }
  if (std::fabs(s1 - hi) <= f && std::fabs(e1 - hi) <= f) {
    s1 = e1 = hi - h;
    return;
  }
  // The wall across the segment nearest its start: the board's end touches it.
  const zv u = unit(d);
  float bestd = f;
  zv moved = *s;
  const float walls[4] = {b.xmin, b.xmax, b.ymin, b.ymax};
  for (int k = 0; k < 4; ++k) {
    const bool xwall = k < 2;
    const float gap = xwall ? walls[k] - s->x : walls[k] - s->y;
    const float ux = xwall ? u.x : u.y;
    if (std::fabs(gap) > bestd || std::fabs(ux) < 0.1f) continue;
    bestd = std::fabs(gap);
    moved = *s + u * (gap / ux);
  }
  *s = moved;
}

// The end point moved so that the line from s meets the other board o
// with its end against o's near face (a T-joint); false when it does not
// apply.
bool tjointsnap(zv s, zv* e, float c1, float c2, float pick, const zitem* o) {
  const zv a = startof(o), b = endof(o);
  const zv k = *e - s, od = b - a;
  const float kl = len(k), ol = len(od);
  if (kl < 1e-6f || ol < 1e-6f) return false;
  const zv ku = k * (1.0f / kl), ou = od * (1.0f / ol);
  const float sine = cross(ku, ou);
  if (std::fabs(sine) < 0.1f) return false;
  const zv n{-ou.y, ou.x};
  // The face of o towards s.
  const float side = dot(s - a, n) >= 0.0f ? 1.0f : -1.0f;
  const zv facept = a + n * (side * c2 * 0.5f);
  const float denom = dot(ku, n);
  if (std::fabs(denom) < 1e-6f) return false;
  const float t = dot(facept - s, n) / denom;
  const zv q = s + ku * t;
  const float along = dot(q - a, ou);
  if (along < -c1 * 0.5f || along > ol + c1 * 0.5f) return false;
  if (t < c1 || t > kl + pick || t <= kl - pick - c2) return false;
  *e = q;
  return true;
}

// Both ends moved onto the distance s from line o when the segment runs
// beside it at about that distance.
void parallelsnap(z3dstate* s, float spacing, float pick, const zitem* o, zv* a, zv* b) {
  const zv p = startof(o), d = unit(endof(o) - p);
  const zv n{-d.y, d.x};
  const float ds = dot(*a - p, n), de = dot(*b - p, n);
  bool r = false;
  const bool freestart = findsectionend(s, *a, spacing, false, &r) != nullptr;
  const float limit = freestart ? 0.15f * spacing + 0.005f : spacing * 0.5f + 0.005f;
  if (std::fabs(std::fabs(ds) - spacing) >= limit) return;
  if (std::fabs(std::fabs(de) - spacing) > pick || (ds < 0.0f) != (de < 0.0f)) return;
  const float sign = ds < 0.0f ? -1.0f : 1.0f;
  if (!freestart) *a = *a + n * (sign * spacing - ds);
  *b = *b + n * (sign * spacing - de);
}

}  // namespace

zitem* facemidline(const zview_tag* view, const zfolddesign* d, const zfoldface* face) {
  float lo = 1e30f, hi = -1e30f, ylo = 1e30f, yhi = -1e30f;
  for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    lo = std::min({lo, g.startx, g.endx});
    hi = std::max({hi, g.startx, g.endx});
    ylo = std::min({ylo, g.starty, g.endy});
    yhi = std::max({yhi, g.starty, g.endy});
  }
  if (!(lo < hi)) return nullptr;
  const zmatrix3d t = followedby(face->facetransform, d->transform);
  const float ym = (ylo + yhi) * 0.5f;
  const zpt3 a = xformflatpt(lo, ym, t), b = xformflatpt(hi, ym, t);
  const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
  float wa[2], wb[2];
  windowplanepoint(view, pa, wa);
  windowplanepoint(view, pb, wb);
  if (std::hypot(wb[0] - wa[0], wb[1] - wa[1]) < 1e-4f) return nullptr;
  return lineitem({wa[0], wa[1]}, {wb[0], wb[1]});
}

namespace {

// The fold angle of the turn from direction a to direction b (units): pi
// for running straight on, brought into (-pi, pi].
float turnangle(zv a, zv b) {
  float f = kPiF - std::atan2(cross(a, b), dot(a, b));
  while (f > kPiF) f -= 2.0f * kPiF;
  while (f <= -kPiF) f += 2.0f * kPiF;
  return f;
}

// Where a board continuing line l at the turn f starts: the joint point
// moved by the crease's offset across both boards, (dn - dl) turned a
// quarter. The crease is an inside one for a negative turn.
zv continuedstart(const zfolddesign* board, zv j, zv dl, zv dn, float f) {
  const float g = board != nullptr ? foldoffset(board, f, f < 0.0f ? kInsideCrease : kOutsideCrease) : 0.0f;
  const zv d = dn - dl;
  return j + zv{d.y, -d.x} * (std::isfinite(g) ? g : 0.0f);
}

// The window-plane extent (xmin, ymin, xmax, ymax) of the crease's cross
// section at the turn, placed at the joint along the line it continues.
bool jointextent(const zfolddesign* board, float turn, zv j, zv dl, float ext[4]) {
  zitem* chain = creaseprofilechain(board, turn, turn < 0.0f ? kInsideCrease : kOutsideCrease);
  if (chain == nullptr) return false;
  const zv n{-dl.y, dl.x};
  ext[0] = ext[1] = 1e30f;
  ext[2] = ext[3] = -1e30f;
  auto extend = [&](float x, float y) {
    const zv q = j + dl * x + n * y;
    ext[0] = std::min(ext[0], q.x), ext[1] = std::min(ext[1], q.y);
    ext[2] = std::max(ext[2], q.x), ext[3] = std::max(ext[3], q.y);
  };
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    extend(g.startx, g.starty);
    extend(g.endx, g.endy);
  }
  idelitemlist_impl(&chain);
  return ext[0] <= ext[2] && std::isfinite(ext[0]) && std::isfinite(ext[3]);
}

// The point moved by the gap between a side of the extent and the same
// side of the box, when that side lies within reach (x and y apart; the
// reaches trade places for a direction from the start mostly along y).
// True when it moved.
bool snapextenttobox(const zplanebox& b, const zv* start, const float ext[4], float rx, float ry, zv* p) {
  if (!b.valid()) return false;
  if (start != nullptr) {
    const zv d = *p - *start;
    if (std::fabs(d.y) > std::fabs(d.x)) std::swap(rx, ry);
  }
  float dx = 0.0f, dy = 0.0f;
  if (std::fabs(ext[0] - b.xmin) <= rx) dx = b.xmin - ext[0];
  else if (std::fabs(ext[2] - b.xmax) <= rx) dx = b.xmax - ext[2];
  if (std::fabs(ext[1] - b.ymin) <= ry) dy = b.ymin - ext[1];
  else if (std::fabs(ext[3] - b.ymax) <= ry) dy = b.ymax - ext[3];
  if (std::fabs(dx) < 1e-6f && std::fabs(dy) < 1e-6f) return false;
  *p = *p + zv{dx, dy};
  return true;
}

// The segment from s0 to p snapped: continuing line l (or none), the box,
// the other lines. Gives start, end and the joint point. A continued line
// takes three passes, each starting again from the start the one before
// found.
void snapsectionsegment(zdoc_tag* doc, zview_tag* view, zitem* l, zv s0, zv p, int mode, zv* S, zv* E, zv* J) {
  z3dstate* s = doc->foldmodel;
  const float c = s->seccaliper, h = c * 0.5f;
  const float e = pickdistance(doc, view);
  const float f = std::max(h + 0.005f, e);
  const zplanebox box = projectedbboxplane(doc, view);
  // The board the section is built of (its caliper when not made yet).
  zfolddesign standin;
  standin.reals3[1] = c;
  const zfolddesign* board = s->csecdesign != nullptr ? s->csecdesign : &standin;
  *E = p;
  int passes = 1;
  if (l == nullptr) {
    *S = s0;
    snaptoboxwalls(box, c, f, S, E);
    *J = *S;
  } else {
    *J = endof(l);
    *S = *J;
    passes = 3;
  }
  const zv dl = l != nullptr ? unit(endof(l) - startof(l)) : zv{1, 0};
  float firstturn = 0.0f;
  for (int pass = 0; pass < passes; ++pass) {
    if (l != nullptr) {
      zv dn = unit(p - *S);
      float turn = turnangle(dl, dn);
      if (std::fabs(turn) < 1e-4f) turn = turn < 0.0f ? -1e-4f : 1e-4f;
      if (pass == 0) {
        firstturn = turn;
      } else if ((turn < 0.0f) != (firstturn < 0.0f) && std::fabs(turn) < 1.0f) {
        // Nearly folded back past the line: kept on the first pass's side.
        turn = firstturn < 0.0f ? -1e-4f : 1e-4f;
        dn = dl * -1.0f;
      }
      // The crease against the box walls: the joint follows the box unless
      // the boards it meets hold it.
      float ext[4];
      zv moved = *J;
      const zv lstart = startof(l);
      const float reach = std::min(0.8f * c, 10.0f);
      if (jointextent(board, turn, *J, dl, ext) &&
          snapextenttobox(box, mode <= 6 ? &lstart : nullptr, ext, reach, reach, &moved)) {
        bool held = false;
        zv q = moved;
        for (zitem* o = s->cseclines; o != nullptr && !held; o = o->next)
          if (o != l) held = tjointsnap(lstart, &q, c, c, e, o);
        for (zfolddesign* d = s->designlist; d != nullptr && !held; d = d->next) {
          if (d->insection == 0 || d == s->csecdesign) continue;
          for (zfoldface* face = d->facelist; face != nullptr && !held; face = face->next) {
            zitem* wall = facemidline(view, d, face);
            if (wall == nullptr) continue;
            held = tjointsnap(lstart, &q, c, d->caliper(), e, wall);
            idelitemlist_impl(&wall);
          }
        }
        if (!held) *J = moved;
      }
      *S = continuedstart(board, *J, dl, dn, turn);
      *E = p;
    }
    for (zitem* o = s->cseclines; o != nullptr; o = o->next)
      if (o != l) parallelsnap(s, c, e, o, S, E);
    // Beside a wall of a design standing across the section: the two
    // boards' half calipers apart.
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
      if (d->insection == 0 || d == s->csecdesign) continue;
      for (zfoldface* face = d->facelist; face != nullptr; face = face->next) {
        zitem* wall = facemidline(view, d, face);
        if (wall == nullptr) continue;
        parallelsnap(s, (d->caliper() + c) * 0.5f, e, wall, S, E);
        idelitemlist_impl(&wall);
      }
    }
    // The end against the walls and the other boards.
    const zv before = *E;
    if (box.valid() && mode <= 10) {
      zv ee = *E, ss = *S;
      snaptoboxwalls(box, c, std::max(0.8f * c, e), &ee, &ss);
      if (len(ee - *E) < std::max(0.8f * c, e)) *E = ee;
    }
    bool joined = false;
    for (zitem* o = s->cseclines; o != nullptr && !joined; o = o->next)
      if (o != l) joined = tjointsnap(*S, E, c, c, e, o);
    // The walls of the designs standing across the section: each face by
    // its line half way up.
    for (zfolddesign* d = s->designlist; d != nullptr && !joined; d = d->next) {
      if (d->insection == 0 || d == s->csecdesign) continue;
      for (zfoldface* face = d->facelist; face != nullptr && !joined; face = face->next) {
        zitem* wall = facemidline(view, d, face);
        if (wall == nullptr) continue;
        joined = tjointsnap(*S, E, c, d->caliper(), e, wall);
        idelitemlist_impl(&wall);
      }
    }
    if (!joined && len(*E - before) > 0.4f * c && len(*E - before) > e) *E = before;
  }
}

zv curpoint(const z3dstate* s) { return {s->csecpoint[0], s->csecpoint[1]}; }

zitem* lastline(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// The drag segment for the cursor: start, end and thickness (-1 none).
float sectiondragsegment(zdoc_tag* doc, zview_tag* view, int snapoff, zv p, zv* a, zv* b) {
  z3dstate* s = doc->foldmodel;
  if (snapoff != 0) {
    *a = curpoint(s);
    *b = p;
    return 0.0f;
  }
  bool r1 = false, r2 = false;
  zitem* l = findsectionend(s, curpoint(s), s->seccaliper, false, &r1);
  zitem* lp = findsectionend(s, p, s->seccaliper, false, &r2);
  if (l != nullptr && r1) reverse(l);
  zv S, E, J;
  snapsectionsegment(doc, view, l, curpoint(s), p, lp != nullptr ? 9 : 0, &S, &E, &J);
  snapsectionsegment(doc, view, l, S, E, lp != nullptr ? 9 : 0, &S, &E, &J);
  if (l != nullptr && r1) reverse(l);
  *a = S;
  *b = E;
  if (tooshort(s->seccaliper, S, E)) return -1.0f;
  return s->seccaliper;
}

// The design's in-section mark: no fold across the depth axis, and its
// extent along the depth reaching through the section's slab.
void marksectiondesigns(zdoc_tag* doc, zview_tag* view) {
  z3dstate* s = doc->foldmodel;
  float r[3], u[3], v[3];
  if (!sectionaxes(view, r, u, v)) return;
  float box[6];
  if (!scenebox(doc, box)) return;
  auto along = [&](const float b[6], float* lo, float* hi) {
    *lo = 1e30f;
    *hi = -1e30f;
    for (int k = 0; k < 8; ++k) {
      const float p[3] = {b[(k & 1) ? 3 : 0], b[(k & 2) ? 4 : 1], b[(k & 4) ? 5 : 2]};
      const float d = p[0] * v[0] + p[1] * v[1] + p[2] * v[2];
      *lo = std::min(*lo, d);
      *hi = std::max(*hi, d);
    }
  };
  float lo = 0, hi = 0;
  along(box, &lo, &hi);
  const float c = (lo + hi) * 0.5f;
  const float slo = c - s->secwidth * 0.5f, shi = c + s->secwidth * 0.5f;
  const zpt3 vv{v[0], v[1], v[2]};
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    d->insection = 0;
    if (d == s->csecdesign || d->vertexdata != nullptr || d->model > 0) continue;
    bool across = false;
    for (const zfold* f = d->foldlist; f != nullptr && !across; f = f->masterlink) {
      if (f->excluded != 0 || f->secondface == nullptr) continue;
      const zmatrix3d t = followedby(f->secondface->facetransform, d->transform);
      const zpt3 dir = vec3::rotateonly({f->direction[0], f->direction[1], 0.0f}, t);
      across = std::fabs(vec3::dot(dir, vv)) <= 0.999f;
    }
    if (across) continue;
    float e[6];
    designextent3d(doc, d, d, true, nullptr, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]);
    float dlo = 0, dhi = 0;
    along(e, &dlo, &dhi);
    d->insection = static_cast<int16_t>(dlo < slo + 0.005f && dhi > shi - 0.005f ? 1 : 0);
  }
}

// A built section answers one more than its breaks, so that a line added
// is never taken for one refused.
int rebuild() { return buildcrosssectiondesign() + 1; }

}  // namespace

float iCSecGetBBDepth_impl() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  z3dstate* s = curstate();
  if (s == nullptr) return 0.0f;
  s->csecactive = 1;
  // A dimension being moved gives way to the section.
  s->dimmode = 0;
  float r[3], u[3], v[3];
  if (!sectionaxes(view, r, u, v)) return 0.0f;
  // A box without extent counts as not computed and is measured again.
  if (!(s->bbox[0] < s->bbox[3])) {
    s->bbox[0] = 1.0f;
    s->bbox[3] = -1.0f;
  }
  float box[6];
  if (!scenebox(doc, box)) return 0.0f;
  const int k = std::fabs(v[0]) > 0.5f ? 0 : (std::fabs(v[1]) > 0.5f ? 1 : 2);
  const float depth = box[k + 3] - box[k];
  return depth > 0.0f ? depth : 0.0f;
}

void iCSecUpdate_impl() {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = curstate();
  if (s == nullptr) return;
  zfolddesign* d = getsectiondesign(doc);
  if (d == nullptr) return;
  loadsectionsettings(doc, d);
  marksectiondesigns(doc, getcurview());
  if (s->cseclines != nullptr) buildcrosssectiondesign();
}

void iCSecMoveTo_impl(int point[2]) {
  z3dstate* s = curstate();
  if (s == nullptr || point == nullptr) return;
  s->csecpoint[0] = static_cast<float>(point[0]);
  s->csecpoint[1] = static_cast<float>(point[1]);
  if (s->cseclines == nullptr) {
    s->csecstart[0] = s->csecpoint[0];
    s->csecstart[1] = s->csecpoint[1];
  }
}

int iCSecLine_impl(zcoord_tag* point, float dx, float dy) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  z3dstate* s = curstate();
  if (s == nullptr || point == nullptr || !std::isfinite(point->x) || !std::isfinite(point->y)) return 0;
  if (!std::isfinite(dx) || !std::isfinite(dy)) dx = dy = 0.0f;
  const zv P{point->x, point->y};
  bool r1 = false, r2 = false;
  zitem* l = findsectionend(s, curpoint(s), s->seccaliper, true, &r1);
  zitem* lp = findsectionend(s, P, s->seccaliper, false, &r2);
  if (lp == l) lp = nullptr;
  if (l != nullptr && r1) reverse(l);
  if (lp != nullptr && r2) reverse(lp);
  auto turnback = [&] {
    if (l != nullptr && r1) reverse(l);
    if (lp != nullptr && r2) reverse(lp);
  };
  const int mode = lp != nullptr ? 7 : 6;
  zv S, T, J;
  snapsectionsegment(doc, view, l, curpoint(s), P, mode, &S, &T, &J);
  snapsectionsegment(doc, view, l, S, T, mode, &S, &T, &J);
  if (tooshort(s->seccaliper, S, T)) {
    turnback();
    return 0;
  }
  if (s->cseclines != nullptr) {
    zitem* tail = nullptr;
    s->csecundo.push_back(icopyitemlist_impl(s->cseclines, &tail));
  }
  if (l != nullptr) setend(l, J);
  if (lp != nullptr) {
    // Meeting the end of another line: that line's end comes to the joint.
    zv S2, T2, J2;
    snapsectionsegment(doc, view, lp, T, P, 8, &S2, &T2, &J2);
    if (len(T2 - P) < len(T - P)) {
      T = T2;
      setend(lp, J2);
    }
  }
  if (len(T - P) < 0.005f && (dx != 0.0f || dy != 0.0f)) T = S + zv{dx, dy};
  s->csecpoint[0] = T.x;
  s->csecpoint[1] = T.y;
  turnback();
  zitem* line = lineitem(S, T);
  zitem* tail = lastline(s->cseclines);
  if (tail == nullptr) s->cseclines = line;
  else tail->next = line;
  return rebuild();
}

int iCSecUndoLine_impl() {
  z3dstate* s = curstate();
  if (s == nullptr || s->cseclines == nullptr) return 0;
  idelitemlist_impl(&s->cseclines);
  if (!s->csecundo.empty()) {
    s->cseclines = s->csecundo.back();
    s->csecundo.pop_back();
  }
  if (const zitem* last = lastline(s->cseclines)) {
    s->csecpoint[0] = endof(last).x;
    s->csecpoint[1] = endof(last).y;
  } else {
    s->csecpoint[0] = s->csecstart[0];
    s->csecpoint[1] = s->csecstart[1];
  }
  const int r = rebuild();
  dropdragbitmapifany3d(getcurdoc());
  // The rebuilt section has new faces; what the context holds for the old
  // ones is let go rather than patched.
  if (guseopengl) releaserendercontext();
  return r;
}

int iCSecGetEnd_impl(int mode, zcoord_tag* point, zcoord_tag* end) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = curstate();
  if (s == nullptr || point == nullptr || end == nullptr) return 0;
  bool r = false;
  zitem* l = findsectionend(s, curpoint(s), s->seccaliper, true, &r);
  if (l == nullptr) {
    *end = {s->csecpoint[0], s->csecpoint[1]};
    return 0;
  }
  if (r) reverse(l);
  zv S, E, J;
  snapsectionsegment(doc, getcurview(), l, curpoint(s), {point->x, point->y}, mode, &S, &E, &J);
  snapsectionsegment(doc, getcurview(), l, S, E, mode, &S, &E, &J);
  if (r) reverse(l);
  *end = {E.x, E.y};
  return 1;
}

zcoord_tag* iCSecGetDragLines_impl(int snapoff, zcoord_tag* points) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = curstate();
  if (s == nullptr || points == nullptr) return nullptr;
  const zv p{points[0].x, points[0].y};
  zv a, b;
  const float thick = sectiondragsegment(doc, getcurview(), snapoff, p, &a, &b);
  if (thick < 0.0f) return nullptr;
  if (snapoff != 0) {
    points[0] = {s->csecpoint[0], s->csecpoint[1]};
    points[1] = {p.x, p.y};
    return points;
  }
  // The two faces of the board and its far end.
  const zv u = unit(b - a), n{-u.y, u.x};
  const float h = thick * 0.5f;
  const zv q[6] = {a + n * h, b + n * h, b + n * h, b - n * h, b - n * h, a - n * h};
  for (int i = 0; i < 6; ++i) points[i] = {q[i].x, q[i].y};
  return points;
}

void iCSecSetDragLine_impl(int, int snapoff, int mode, int, int point[2], const char* text) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = curstate();
  if (s == nullptr || point == nullptr) return;
  const zv p{static_cast<float>(point[0]), static_cast<float>(point[1])};
  zv a, b;
  s->csecdragthick = sectiondragsegment(doc, getcurview(), snapoff, p, &a, &b);
  s->csecdragstart[0] = a.x;
  s->csecdragstart[1] = a.y;
  s->csecdragend[0] = b.x;
  s->csecdragend[1] = b.y;
  s->csecdragmode = static_cast<int16_t>(mode);
  // The text goes where the cursor is.
  s->csecdragpos[0] = p.x;
  s->csecdragpos[1] = p.y;
  s->csecdragtext = text != nullptr ? text : "";
  if (s->dragoverlay == 0 && s->rectdrag == 0 && s->bboxdrag == 0 && s->dimmode == 0) s->dragoverlay = 1;
}

void iCSecClearDrag_impl(zcsecdrag* drag, zcoord_tag* point) {
  z3dstate* s = curstate();
  if (s == nullptr) return;
  s->csecdragthick = -1.0f;
  for (int i = 0; i < 2; ++i) s->csecdragstart[i] = s->csecdragend[i] = 0.0f;
  if (drag != nullptr && point != nullptr) {
    const ztransform_tag inv = invertedtrans(drag->transform);
    zcoord_tag out{};
    transpoint(point->x, point->y, &inv, &out);
    *point = out;
  }
}

int iCSecFinish_impl(int keep, float t, int a, int b, char* name) {
  zdoc_tag* doc = getcurdoc();
  z3dstate* s = curstate();
  if (s == nullptr) return 0;
  // The picture held while the line was dragged shows the section as it
  // was drawn: it goes with the drag.
  freedragbitmap3d(doc);
  s->csecactive = 0;
  zfolddesign* d = s->csecdesign;
  int result = 0;
  if (d != nullptr) {
    int place = 0, k = 0;
    for (zfolddesign* e = s->designlist; e != nullptr; e = e->next) {
      ++k;
      if (e == d) place = k;
    }
    d->masterp = d;
    d->master = 0;
    if (place > 0) d->designnumber = place;
    if (name != nullptr) name[0] = '\0';
    bool drop = keep == 0 || place == 0;
    if (!drop) {
      z3dundostep* undo = push3dundo(s, 1);
      result = intersect3ddesign(d, t, a, b, 0);
      if (result != 0) {
        s->nbases = place;
        setrealvarbyname(doc, "FOLD.NBASES", static_cast<float>(place));
        uniquedesignname(doc, "CrossSection", d);
        if (name != nullptr) std::snprintf(name, 260, "%s", d->designname);
        recordaddeddesign(undo, d);
        // An animation shown keeps the new board where it stands in every
        // frame, and the scene box takes it in.
        posenewdesign(doc, d);
        s->bboxpending = 0;
        trim3dundo(doc);
      } else {
        // A section that could not be cut in is not kept, nor its step.
        dropopenundo(doc);
        drop = true;
      }
    }
    if (drop) {
      // Thrown away: the design and its section go.
      char code[6];
      std::memcpy(code, gwork->messagecode, sizeof code);
      zitemtree* sec = d->facesection;
      for (zfolddesign** p = &s->designlist; *p != nullptr; p = &(*p)->next)
        if (*p == d) {
          *p = d->next;
          break;
        }
      releasedesignfaces(doc, d);
      invalidatedesign(doc, d);
      d->next = nullptr;
      d->facesection = nullptr;
      freedesignlist(&d, 0);
      if (sec != nullptr) {
        unlinktreenode(sec);
        ideletetree_impl(&sec);
      }
      findunfoldedsecs(doc);
      if (keep == 0) {
        result = 1;
      } else {
        std::memcpy(gwork->messagecode, code, sizeof code);
      }
    }
  }
  restorethindesigns(doc);
  freecrosssection(s);
  return result;
}
