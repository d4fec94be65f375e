// Hole faces, the face purge, fold line checks and thin faces of a new 3D
// design.
#include "core/fold/faceholes.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/fold/creaseprofile.h"
#include "core/fold/curvedfolds.h"
#include "core/fold/foldgaps.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldsplit.h"
#include "core/fold/outlinetidy.h"
#include "core/fold/unfolded.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/segmentarcs.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/itemextent.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// The points round the first loop of an outline (arcs sampled).
std::vector<zcoord_tag> firstloop(const zitem* chain) {
  std::vector<zcoord_tag> p;
  const zitem* prev = nullptr;
  for (const zitem* i = chain; i != nullptr; prev = i, i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    if (prev != nullptr && prev->type == ITEM_LINE) {
      const zgeomline& q = asline(prev)->geom;
      if (std::fabs(q.endx - g.startx) >= 0.005f || std::fabs(q.endy - g.starty) >= 0.005f) break;
    }
    if (g.radius > 0 && std::fabs(g.sweep) > 1e-4f) {
      for (int k = 0; k < 16; ++k) {
        zcoord_tag q{};
        ipointonline_impl(&g, g.length * static_cast<float>(k) / 16.0f, &q);
        p.push_back(q);
      }
    } else {
      p.push_back({g.startx, g.starty});
    }
  }
  return p;
}

bool inside(const std::vector<zcoord_tag>& poly, zcoord_tag q) {
  bool in = false;
  const size_t n = poly.size();
  if (n < 3) return false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const zcoord_tag a = poly[i], b = poly[j];
    if ((a.y > q.y) != (b.y > q.y)) {
      const float x = (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x;
      if (q.x < x) in = !in;
    }
  }
  return in;
}

int countfaces(const zfolddesign* d) {
  int n = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) ++n;
  return n;
}

int countfolds(const zfolddesign* d) {
  int n = 0;
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) ++n;
  return n;
}

bool twofaced(const zfold* f) {
  return f->firstface != nullptr && f->secondface != nullptr && f->firstface != f->secondface;
}

void unlinkface(zfolddesign* d, zfoldface* face) {
  for (zfoldface** slot = &d->facelist; *slot != nullptr; slot = &(*slot)->next)
    if (*slot == face) {
      *slot = face->next;
      face->next = nullptr;
      return;
    }
}

// The face leaves the design; folds still naming it lose that side, so
// that nothing points at a released record.
void removeface(zfolddesign* d, zfoldface* face) {
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (f->firstface == face) f->firstface = nullptr;
    if (f->secondface == face) f->secondface = nullptr;
  }
  if (d->basefacep == face) d->basefacep = nullptr;
  unlinkface(d, face);
  freefoldface(face);
}

void unlinkfold(zfolddesign* d, zfold* fold) {
  for (zfold** slot = &d->foldlist; *slot != nullptr; slot = &(*slot)->masterlink)
    if (*slot == fold) {
      *slot = fold->masterlink;
      fold->masterlink = nullptr;
      freefold(fold);
      return;
    }
}

zcoord_tag tangent(const zgeomline& g, zcoord_tag at) {
  if (g.radius > 0) {
    const float r = g.radius;
    const float s = g.sweep < 0 ? -1.0f : 1.0f;
    return {-(at.y - g.centrey) / r * s, (at.x - g.centrex) / r * s};
  }
  const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
  if (!(l > 0)) return {0, 0};
  return {(g.endx - g.startx) / l, (g.endy - g.starty) / l};
}

}  // namespace

zfoldface* smallestfaceat(zfoldface* faces, zcoord_tag p, const zfoldface* skip) {
  zfoldface* best = nullptr;
  float area = 1e20f;
  for (zfoldface* f = faces; f != nullptr; f = f->next) {
    if (f == skip || f->hole != 0) continue;
    if (!inside(firstloop(f->outlineitems), p)) continue;
    const float a = calcchainarea(f->outlineitems);
    if (a < area) {
      area = a;
      best = f;
    }
  }
  return best;
}

bool absorbholes(zfolddesign* d) {
  bool absorbed = false;
  if (countfaces(d) >= 2) {
    std::unordered_map<zfoldface*, zfoldface*> parent;
    for (zfoldface* h = d->facelist; h != nullptr; h = h->next) {
      if (h->hole == 0 || h->outlineitems == nullptr || h->outlineitems->type != ITEM_LINE) continue;
      // A point just off the hole's first edge, on the side away from the
      // hole (its left, the hole running clockwise): the material round it.
      const zgeomline& g = asline(h->outlineitems)->geom;
      zcoord_tag m{};
      ipointonline_impl(&g, g.length * 0.5f, &m);
      const zcoord_tag t = tangent(g, m);
      parent[h] = smallestfaceat(d->facelist, {m.x - t.y * 0.01f, m.y + t.x * 0.01f}, h);
    }
    float total = 0.0f;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) total += std::fabs(calcchainarea(f->outlineitems));
    for (zfoldface* h = d->facelist; h != nullptr; h = h->next) {
      if (h->hole == 0) continue;
      const float a = calcchainarea(h->outlineitems);
      if (std::fabs(a) > 3.0f * (total - std::fabs(a))) {
        h->hole = 0;
        if (a < 0) reverseitemlist(&h->outlineitems);
      }
    }
    for (zfoldface* h = d->facelist; h != nullptr;) {
      zfoldface* next = h->next;
      if (h->hole != 0) {
        zfoldface* p = parent[h];
        if (p != nullptr && p->hole == 0) {
          zitem* tail = nullptr;
          zitem* copy = icopyitemlist_impl(h->outlineitems, &tail);
          iappitemlist_impl(copy, &p->outlineitems);
          p->kind = 1;
          p->multiloop = 2;
        } else {
          p = nullptr;
        }
        for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
          if (f->firstface == h) f->firstface = p;
          if (f->secondface == h) f->secondface = p;
        }
        removeface(d, h);
        absorbed = true;
      }
      h = next;
    }
  }
  purgefaces(d);
  return absorbed;
}

void purgefaces(zfolddesign* d) {
  if (countfaces(d) < 2) return;
  if (d->foldlist != nullptr) {
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
      if (!twofaced(f)) continue;
      for (zfoldface* face : {f->firstface, f->secondface}) {
        if (face->kind == 0) {
          face->kind = 11;
        } else if (face->kind > 10) {
          ++face->kind;
        }
      }
    }
    int c = 11;
    if (countfolds(d) >= 4 && countfaces(d) >= 5) {
      c = 12;
      auto anchored = [](const zfoldface* f) { return f->kind == 1 || f->kind > 11; };
      for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
        if (!twofaced(f)) continue;
        if (anchored(f->firstface) && f->secondface->kind == 11) {
          f->secondface->kind = 12;
        } else if (anchored(f->secondface) && f->firstface->kind == 11) {
          f->firstface->kind = 12;
        }
      }
    }
    for (zfoldface* face = d->facelist; face != nullptr;) {
      zfoldface* next = face->next;
      if (face->kind < 1 || face->kind > 9) {
        const int was = face->kind;
        face->kind = 0;
        if (was < c) {
          zfold* last = nullptr;
          for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
            if (f->firstface == face || f->secondface == face) last = f;
          if (last != nullptr) unlinkfold(d, last);
          removeface(d, face);
        }
      }
      face = next;
    }
    return;
  }
  zfoldface* keep = nullptr;
  float best = -1e30f;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    const float a = calcchainarea(f->outlineitems);
    if (a > best) {
      best = a;
      keep = f;
    }
  }
  for (zfoldface* f = d->facelist; f != nullptr;) {
    zfoldface* next = f->next;
    if (f != keep) removeface(d, f);
    f = next;
  }
}

namespace {

// A fold leaving the design leaves its working list too: the list must not
// go on naming a record back in the pool.
void unlinkworking(zfolddesign* d, const zfold* f) {
  for (zfold** w = &d->workingfolds; *w != nullptr; w = &(*w)->working)
    if (*w == f) {
      *w = f->working;
      return;
    }
}

}  // namespace

zitem* cutretracedloops(zitem** list) {
  zitem* cut = nullptr;
  zitem* cuttail = nullptr;
  if (list == nullptr) return nullptr;
  auto rule = [](const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; };
  zitem** slot = list;
  while (*slot != nullptr) {
    zitem* p = *slot;
    if (rule(p) != 99) {
      slot = &p->next;
      continue;
    }
    zcoord_tag ps{}, pe{};
    itemends(p, &ps, &pe);
    zitem* q = p->next;
    for (; q != nullptr; q = q->next) {
      if (rule(q) != 99) continue;
      zcoord_tag qs{}, qe{};
      itemends(q, &qs, &qe);
      if (std::fabs(qe.x - ps.x) < 0.005f && std::fabs(qe.y - ps.y) < 0.005f) break;
    }
    if (q == nullptr) {
      slot = &p->next;
      continue;
    }
    // The run between the two retraced items is a loop of its own.
    zitem* between = p->next != q ? p->next : nullptr;
    if (between != nullptr) {
      zitem* last = between;
      while (last->next != q) last = last->next;
      last->next = nullptr;
      zitem* t = nullptr;
      for (zitem* i = between; i != nullptr; i = i->next) t = i;
      if (cuttail == nullptr) cut = between;
      else cuttail->next = between;
      cuttail = t;
    }
    *slot = q->next;
    p->next = nullptr;
    q->next = nullptr;
    idelitemlist_impl(&p);
    idelitemlist_impl(&q);
  }
  return cut;
}

int checkfoldline(zfold* f) {
  if (f->items == nullptr) return 0;
  const float len = listlength(f->items);
  const zcoord_tag s{f->start[0], f->start[1]}, e{f->end[0], f->end[1]};
  const float d = pointdistance(s, e);
  zcoord_tag u{0, 0};
  if (d >= 0.005f) u = {(e.x - s.x) / d, (e.y - s.y) / d};
  if (0.65f * len > d) return 1;
  bool bad = false;
  zitem* first = nullptr;
  zitem* last = nullptr;
  zcoord_tag prevte{0, 0};
  for (zitem* i = f->items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    const zcoord_tag ts = tangent(g, {g.startx, g.starty}), te = tangent(g, {g.endx, g.endy});
    if (i != f->items && prevte.x * ts.x + prevte.y * ts.y < 0.6f) bad = true;
    if (g.radius > 0 && ashdr(i)->typecode == 3 && std::fabs(g.sweep) > 0.785398f && g.radius < 20.0f) bad = true;
    if (std::fabs(ts.x * u.x + ts.y * u.y) > 0.573f && std::fabs(te.x * u.x + te.y * u.y) > 0.573f) {
      if (first == nullptr) first = i;
      last = i;
    }
    prevte = te;
  }
  if (first == nullptr || bad) return 1;
  const bool whole = first == f->items && last->next == nullptr;
  zitem* keep = first;
  zitem* after = last->next;
  last->next = nullptr;
  for (zitem* i = f->items; i != first;) {
    zitem* n = i->next;
    i->next = nullptr;
    idelitemlist_impl(&i);
    i = n;
  }
  idelitemlist_impl(&after);
  f->items = keep;
  // The ends follow the chain that is left, the fold keeping its direction;
  // a kind the solver set stays.
  const float dir[2] = {f->direction[0], f->direction[1]};
  const int16_t kind = f->foldkind;
  auto reorient = [&] {
    setfoldgeometry(f);
    f->direction[0] = dir[0];
    f->direction[1] = dir[1];
    orientfold(f);
  };
  if (!whole) reorient();
  else orientfold(f);
  // Only the trim along the fold's direction shortens it: a hook taken off
  // below leaves the fold as long as it was.
  const float nd = pointdistance({f->start[0], f->start[1]}, {f->end[0], f->end[1]});
  // A hook drawn on at an end goes too, but not from the main fold of a
  // gusset, whose ends the solver placed.
  const zitem* before = f->items;
  const bool hooked = f->shape != 4 && f->items->next != nullptr && [&] {
    int n = 0;
    for (const zitem* i = f->items; i != nullptr; i = i->next) ++n;
    dropfoldhooks(&f->items);
    for (const zitem* i = f->items; i != nullptr; i = i->next) --n;
    return n != 0 || f->items != before;
  }();
  if (hooked) reorient();
  f->foldkind = f->shape == 4 ? kind : static_cast<int16_t>(foldkindof(f->items));
  return nd < d - 0.005f ? 2 : 0;
}

void dropbadfolds(zfolddesign* d, int limit) {
  for (zfold** slot = &d->foldlist; *slot != nullptr;) {
    zfold* f = *slot;
    const int r = checkfoldline(f);
    if (r > 0 && r <= limit) {
      *slot = f->masterlink;
      f->masterlink = nullptr;
      unlinkworking(d, f);
      freefold(f);
    } else {
      slot = &f->masterlink;
    }
  }
}

void dropthinfaces(zfolddesign* d) {
  constexpr int kMaxThin = 20;
  constexpr uint8_t kThin = 99;
  std::vector<zfoldface*> thin;
  std::vector<uint8_t> wasmarked;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    const float l = listlength(f->outlineitems);
    const float a = calcchainarea(f->outlineitems);
    if (!(0.5f * l > a)) continue;
    // A face whose outline runs out and back along a joined gap is judged
    // without the loops those runs close off.
    zitem* rest = icopyitemlist_impl(f->outlineitems, nullptr);
    zitem* loops = cutretracedloops(&rest);
    const bool stillthin = loops == nullptr || 0.5f * listlength(rest) > calcchainarea(rest);
    idelitemlist_impl(&loops);
    idelitemlist_impl(&rest);
    if (!stillthin) continue;
    if (static_cast<int>(thin.size()) >= kMaxThin) break;
    thin.push_back(f);
    wasmarked.push_back(f->marker);
    f->marker = kThin;
  }
  if (thin.empty()) return;
  // Thin faces that hold the design together stay.
  for (zfoldface* t : thin)
    if (t->marker == kThin) thinfacesarebridge(d, t);
  // The design's last face is never taken away.
  int removed = 0;
  const int faces = countfaces(d);
  for (size_t k = 0; k < thin.size(); ++k) {
    zfoldface* t = thin[k];
    if (t->marker == kThin && faces - removed > 1) {
      ++removed;
      continue;
    }
    t->marker = wasmarked[k];
    thin[k] = nullptr;
  }
  for (zfoldface* t : thin) {
    if (t == nullptr) continue;
    for (zfold** slot = &d->foldlist; *slot != nullptr;) {
      zfold* f = *slot;
      if (f->firstface == t || f->secondface == t) {
        *slot = f->masterlink;
        f->masterlink = nullptr;
        unlinkworking(d, f);
        freefold(f);
      } else {
        slot = &f->masterlink;
      }
    }
    removeface(d, t);
  }
  d->nfolds = static_cast<int16_t>(countfolds(d));
}

namespace {

bool tabrule(int code) { return code == 2 || code == 8 || code == 223 || code == 224; }

// A line whose ends and middle all lie on the fold's items.
bool liesalong(const zitem* i, const zitem* fold) {
  if (i->type != ITEM_LINE) return false;
  const zgeomline& g = asline(i)->geom;
  zcoord_tag m{};
  ipointonline_impl(&g, g.length * 0.5f, &m);
  for (zcoord_tag p : {zcoord_tag{g.startx, g.starty}, zcoord_tag{g.endx, g.endy}, m})
    if (!(idistfromlines_impl(p, fold) < 0.02f)) return false;
  return true;
}

// The outline's items lying along the fold's items become one straight line
// from the first one's start to the last one's end.
void straightenalong(zfoldface* face, const zitem* fold) {
  if (face == nullptr) return;
  auto along = [&](const zitem* i) { return liesalong(i, fold); };
  std::vector<zitem*> v;
  for (zitem* i = face->outlineitems; i != nullptr; i = i->next) v.push_back(i);
  const size_t n = v.size();
  if (n < 2) return;
  // Start the walk just after an item off the fold, so that a run along it
  // is never broken by the list's start.
  size_t first = n;
  for (size_t k = 0; k < n; ++k)
    if (!along(v[k])) {
      first = (k + 1) % n;
      break;
    }
  if (first == n) return;
  std::vector<zitem*> out;
  for (size_t j = 0; j < n;) {
    zitem* i = v[(first + j) % n];
    if (!along(i)) {
      out.push_back(i);
      ++j;
      continue;
    }
    size_t e = j;
    while (e + 1 < n && along(v[(first + e + 1) % n])) ++e;
    zitem* last = v[(first + e) % n];
    const zcoord_tag s{asline(i)->geom.startx, asline(i)->geom.starty};
    const zcoord_tag t{asline(last)->geom.endx, asline(last)->geom.endy};
    zlineitem* l = newlineitem(&s, &t);
    l->typecode = ashdr(i)->typecode;
    l->itemnum = ashdr(i)->itemnum;
    out.push_back(l);
    for (size_t x = j; x <= e; ++x) {
      zitem* gone = v[(first + x) % n];
      gone->next = nullptr;
      idelitemlist_impl(&gone);
    }
    j = e + 1;
  }
  face->outlineitems = nullptr;
  zitem* tail = nullptr;
  for (zitem* i : out) {
    i->next = nullptr;
    appenditemtail(i, &face->outlineitems, &tail);
  }
}

}  // namespace

namespace {

// The outline rotated so that its items along the fold come last; empty
// when the outline has none or they do not form one run.
bool splitatrun(zfoldface* face, const zitem* fold, std::vector<zitem*>* rest, std::vector<zitem*>* run) {
  auto along = [&](const zitem* i) { return liesalong(i, fold); };
  std::vector<zitem*> v;
  for (zitem* i = face->outlineitems; i != nullptr; i = i->next) v.push_back(i);
  const size_t n = v.size();
  size_t start = n;
  for (size_t k = 0; k < n; ++k)
    if (along(v[k]) && !along(v[(k + n - 1) % n])) {
      if (start != n) return false;  // two runs
      start = k;
    }
  if (start == n) return false;
  size_t len = 0;
  while (len < n && along(v[(start + len) % n])) ++len;
  if (len == n) return false;
  for (size_t k = len; k < n; ++k) rest->push_back(v[(start + k) % n]);
  for (size_t k = 0; k < len; ++k) run->push_back(v[(start + k) % n]);
  return true;
}

zitem* linkitems(const std::vector<zitem*>& v) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zitem* i : v) {
    i->next = nullptr;
    appenditemtail(i, &head, &tail);
  }
  return head;
}

bool segmentscross(const zgeomline& a, const zitem* list) {
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    int16_t n = 0;
    zcoord_tag p1{}, p2{};
    intwithin(&a, &asline(i)->geom, 0.005f, &n, &p1, &p2);
    if (n > 0) return true;
  }
  return false;
}

}  // namespace

bool curvedcreasetabs(zfolddesign* d) {
  bool any = straightencurvedfolds(d);
  std::vector<zfoldface*> tabfaces;
  std::vector<zfold*> tabfolds;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (f->foldkind != 2 || f->items == nullptr || !tabrule(ashdr(f->items)->typecode)) continue;
    // Straightened above: nothing to cut a tab for.
    if (f->items->next == nullptr && f->items->type == ITEM_LINE && asline(f->items)->geom.radius <= 0.0f) continue;
    bool straighten = false;
    struct zplan {
      int side;
      zfoldface* u;
      std::vector<zitem*> rest, run;
      zcoord_tag a, b, c1, c2;
    };
    std::vector<zplan> plans;
    for (int side = 0; side < 2 && !straighten; ++side) {
      zfoldface* u = side == 0 ? f->firstface : f->secondface;
      if (u == nullptr || u->kind == 2) continue;
      zplan pl;
      pl.side = side;
      pl.u = u;
      if (!splitatrun(u, f->items, &pl.rest, &pl.run)) continue;
      const zcoord_tag a{asline(pl.run.front())->geom.startx, asline(pl.run.front())->geom.starty};
      const zcoord_tag b{asline(pl.run.back())->geom.endx, asline(pl.run.back())->geom.endy};
      const float len = pointdistance(a, b);
      if (!(len >= 0.005f)) continue;
      const zcoord_tag ux{(b.x - a.x) / len, (b.y - a.y) / len}, ny{-ux.y, ux.x};
      // How far the crease bulges into the face: the greatest height of its
      // items over the chord, taken from their extent in the chord's frame
      // (an arc's top lies between its ends).
      float bulge = 0.0f;
      const ztransform_tag frame{-(a.x * ux.x + a.y * ux.y), -(a.x * ny.x + a.y * ny.y), ux.x, ux.y, ny.x, ny.y};
      for (const zitem* i : pl.run) {
        zitem* copy = icopyitem_impl(i);
        copy->next = nullptr;
        itranspitem_impl(&frame, copy);
        zsize_tag box{};
        iitemextent_impl(copy, &box);
        ideleteitem_impl(&copy);
        if (std::isfinite(box.ymax)) bulge = std::max(bulge, box.ymax);
      }
      // The tab stands clear of the crease by its depth (the sixth inset,
      // a depth below the board's face).
      float insets[6] = {};
      const float depth = creaseinsets(d, ashdr(f->items)->typecode, nullptr, insets) ? -insets[5] : 0.0f;
      clearmsg();
      const float y = (std::isfinite(depth) ? depth : 0.0f) + bulge + 3.0f + 0.13f * len;
      auto at = [&](float xl, float yl) { return zcoord_tag{a.x + xl * ux.x + yl * ny.x, a.y + xl * ux.y + yl * ny.y}; };
      const zcoord_tag c1 = at(0.1f * y, y), c2 = at(len - 0.1f * y, y);
      // The cut through the face from a to b, trimmed at its ends so that
      // meeting the face's edge where the crease ends is no crossing.
      const zcoord_tag a0 = at(0.0f, 0.0f);
      zitem* cut = newlineitem(&a0, &c1);
      cut->next = newlineitem(&c1, &c2);
      cut->next->next = newlineitem(&c2, &b);
      trimchainends(cut);
      bool crosses = false;
      for (const zitem* i = cut; i != nullptr && !crosses; i = i->next)
        crosses = segmentscross(asline(i)->geom, u->outlineitems);
      idelitemlist_impl(&cut);
      if (!(0.2f * y < len) || crosses) {
        straighten = true;
        break;
      }
      pl.a = a;
      pl.b = b;
      pl.c1 = c1;
      pl.c2 = c2;
      plans.push_back(std::move(pl));
    }
    for (size_t k = 0; k < plans.size() && !straighten; ++k) {
      zplan& pl = plans[k];
      auto lineof = [](zcoord_tag p, zcoord_tag q, int16_t code) {
        zlineitem* l = newlineitem(&p, &q);
        l->typecode = code;
        return static_cast<zitem*>(l);
      };
      // The face goes round the tab; the tab is the crease and the cut back.
      std::vector<zitem*> uitems = pl.rest;
      uitems.push_back(lineof(pl.a, pl.c1, 102));
      uitems.push_back(lineof(pl.c1, pl.c2, 101));
      uitems.push_back(lineof(pl.c2, pl.b, 102));
      std::vector<zitem*> titems = pl.run;
      titems.push_back(lineof(pl.b, pl.c2, 102));
      titems.push_back(lineof(pl.c2, pl.c1, 101));
      titems.push_back(lineof(pl.c1, pl.a, 102));
      pl.u->outlineitems = linkitems(uitems);
      zfoldface* tab = newfoldface();
      tab->outlineitems = linkitems(titems);
      tab->kind = 2;
      tab->multiloop = 1;
      tabfaces.push_back(tab);
      zfold* top = newfold();
      top->items = lineof(pl.c1, pl.c2, 101);
      setfoldgeometry(top);
      top->firstface = tab;
      top->secondface = pl.u;
      top->angle = 3.1415927f;
      tabfolds.push_back(top);
      (pl.side == 0 ? f->firstface : f->secondface) = tab;
      any = true;
    }
    if (straighten) {
      straightenalong(f->firstface, f->items);
      straightenalong(f->secondface, f->items);
      const zcoord_tag s{f->start[0], f->start[1]}, e{f->end[0], f->end[1]};
      zlineitem* l = newlineitem(&s, &e);
      l->typecode = ashdr(f->items)->typecode;
      idelitemlist_impl(&f->items);
      f->items = l;
      setfoldgeometry(f);
      f->foldkind = 0;
      any = true;
    }
  }
  // Tab faces first, in the reverse order of making; tab folds last.
  for (zfoldface* t : tabfaces) {
    t->next = d->facelist;
    d->facelist = t;
  }
  zfold** slot = &d->foldlist;
  while (*slot != nullptr) slot = &(*slot)->masterlink;
  for (zfold* t : tabfolds) {
    *slot = t;
    slot = &t->masterlink;
  }
  return any;
}

bool straightencurvedfolds(zfolddesign* d) {
  bool any = false;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (f->foldkind != 2 || f->items == nullptr || !tabrule(ashdr(f->items)->typecode)) continue;
    const float len = listlength(f->items);
    const zcoord_tag s{f->start[0], f->start[1]}, e{f->end[0], f->end[1]};
    const float chord = pointdistance(s, e);
    zitem* seg = segmentcopy(f->items, 0.0f, 0.5f);
    const int segments = countlist(seg);
    idelitemlist_impl(&seg);
    // A crease curved more than this would need a tab cut for it to fold.
    const bool curved = len > 1.01f * chord;
    if (curved && segments > 1) continue;
    straightenalong(f->firstface, f->items);
    straightenalong(f->secondface, f->items);
    zlineitem* l = newlineitem(&s, &e);
    l->typecode = ashdr(f->items)->typecode;
    idelitemlist_impl(&f->items);
    f->items = l;
    setfoldgeometry(f);
    // Barely curved, it is a straight crease from now on; one curved
    // segment stays a curved crease, folding along its chord.
    f->foldkind = curved ? 2 : 0;
    any = true;
  }
  return any;
}
