/*
 * Finishes rule paths by editing their item chains in place. Both splitting stages take fraction
 * and point from crossingsof and cut through splitatcrossing, which leaves the second half next in
 * the chain; the die-stop stage then also parts the chain there into a new group. Document
 * variables are read in short blocks through varreader, whose destructor restores the shared work
 * area. Hooks belong after bridges: setchopbridges treats every line item alike and would also
 * bridge hook pieces longer than its limit.
 */
#include "core/mfg/chopbridges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/chop.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"

namespace {

constexpr float kPi = 3.14159265f;

// Document variables read without leaving a code or touching the echo.
class varreader {
 public:
  // The echo text and the message state are saved before the first lookup can change them; a
  // negative text length is taken as empty.
  explicit varreader(zdoc_tag* doc)
      : doc_(doc), echo_(gwork->cmdtext, static_cast<size_t>(std::max<int16_t>(gwork->cmdtextlen, 0))),
        wasok_(msgok()) {}
  ~varreader() {
    std::memcpy(gwork->cmdtext, echo_.data(), echo_.size());
    gwork->cmdtextlen = static_cast<int16_t>(echo_.size());
    // A message is cleared only when none was pending at construction, so a code left by an
    // earlier step survives the reads.
    if (wasok_) clearmsg();
  }
  bool has(const char* name) { return doc_ != nullptr && varexists(doc_, name); }
  float get(const char* name, float fallback) {
    if (!has(name)) return fallback;
    float v = 0;
    // One that is there but holds no number counts as 0.
    return getrealvarbyname(doc_, name, &v) != 0 ? v : 0.0f;
  }

 private:
  zdoc_tag* doc_;
  std::string echo_;
  bool wasok_;
};

// Solves a.start + ta * r = b.start + tb * s with cross products. For a from (0,0) to (10,0) and b
// from (4,-2) to (4,6), den is 80, ta is 32 / 80 = 0.4 and tb is 20 / 80 = 0.25, so they meet at
// (4,0).
bool crossinglines(const zgeomline& a, const zgeomline& b, float* ta, float* tb) {
  const float rx = a.endx - a.startx, ry = a.endy - a.starty, sx = b.endx - b.startx, sy = b.endy - b.starty;
  const float den = rx * sy - ry * sx;
  // Parallel lines and lines of no length give a den near 0 and leave before the division;
  // collinear lines that overlap therefore count as not crossing.
  if (std::fabs(den) < 1e-12f) return false;
  const float wx = b.startx - a.startx, wy = b.starty - a.starty;
  *ta = (wx * sy - wy * sx) / den;
  *tb = (wx * ry - wy * rx) / den;
  return *ta >= 0 && *ta <= 1 && *tb >= 0 && *tb <= 1;
}

// A negative radius marks a straight line; arcs carry a positive one.
bool straight(const zitem* i) { return i->type == ITEM_LINE && asline(i)->geom.radius < 0; }

// The item split at the fraction: it ends there and a copy starts there.
void splititemat(zitem* item, float t) {
  zlineitem* l = asline(item);
  const zcoord_tag p{l->geom.startx + t * (l->geom.endx - l->geom.startx),
                     l->geom.starty + t * (l->geom.endy - l->geom.starty)};
  // Copied while the item still has its old end, so the copy keeps that end and only its start has
  // to move.
  zitem* copy = icopyitem_impl(item);
  asline(copy)->geom.startx = p.x;
  asline(copy)->geom.starty = p.y;
  calcitemlength(copy);
  l->geom.endx = p.x;
  l->geom.endy = p.y;
  calcitemlength(l);
  // Linked directly behind the item, so the chain still runs end to start through the split.
  copy->next = item->next;
  item->next = copy;
}

// An arc item split at a point of its circle: it ends there and a copy
// starts there, each with its part of the sweep.
void splitarcat(zitem* item, zcoord_tag p) {
  zlineitem* l = asline(item);
  zgeomline& g = l->geom;
  const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  // The angle from the start to the point, wound below into the direction of the sweep. In
  // degrees, with the start at 170, a sweep of +40 and the point at -170, the difference -340
  // becomes +20, which leaves 20 for each part.
  float d = std::atan2(p.y - g.centrey, p.x - g.centrex) - a0;
  const float turn = 2 * 3.14159265358979f;
  if (g.sweep > 0) {
    while (d < 0) d += turn;
    while (d > turn) d -= turn;
  } else {
    while (d > 0) d -= turn;
    while (d < -turn) d += turn;
  }
  zitem* copy = icopyitem_impl(item);
  zgeomline& c = asline(copy)->geom;
  c.startx = p.x;
  c.starty = p.y;
  // Needs the full sweep, so it must come before g.sweep is cut down to d.
  c.sweep = g.sweep - d;
  c.length = g.radius * std::fabs(c.sweep);
  g.endx = p.x;
  g.endy = p.y;
  g.sweep = d;
  g.length = g.radius * std::fabs(d);
  copy->next = item->next;
  item->next = copy;
}

// The crossings of two line or arc items, in order along the first: the
// fraction along it and the point. Straight pairs are met exactly, others
// through the item intersection.
int crossingsof(const zitem* a, const zitem* b, float* t, zcoord_tag* at) {
  // Both output arrays must hold kMaxIntEntries entries. Items that are not lines or arcs give no
  // crossing.
  if (a->type != ITEM_LINE || b->type != ITEM_LINE) return 0;
  if (straight(a) && straight(b)) {
    float ta = 0, tb = 0;
    if (!crossinglines(asline(a)->geom, asline(b)->geom, &ta, &tb)) return 0;
    const zgeomline& g = asline(a)->geom;
    t[0] = ta;
    at[0] = {g.startx + ta * (g.endx - g.startx), g.starty + ta * (g.endy - g.starty)};
    return 1;
  }
  int16_t count = 0;
  intentry entries[kMaxIntEntries];
  intitems(a, b, 0.005f, &count, entries);
  int n = 0;
  for (int k = 0; k < count && k < kMaxIntEntries; ++k) {
    const intentry& e = entries[k];
    // A parameter outside 0 to 1 lies beyond the end of one of the items, on its extension.
    if (e.t1 < 0 || e.t1 > 1 || e.t2 < 0 || e.t2 > 1) continue;
    t[n] = e.t1;
    at[n] = {e.x, e.y};
    ++n;
  }
  return n;
}

// The item split at a crossing found by crossingsof.
void splitatcrossing(zitem* item, float t, zcoord_tag p) {
  // A line is cut by the fraction alone; an arc takes the point, from which its angle is worked
  // out.
  if (straight(item))
    splititemat(item, t);
  else
    splitarcat(item, p);
}

bool overlap(const zsize_tag& a, const zsize_tag& b) {
  // Boxes that merely touch count as overlapping.
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

}  // namespace

int pointsizecode(float value) {
  // Tested before the truncation, which would turn 1.5 into 1. Values from about 1.495 to 1.505
  // give 255, while 2.9 gives 2.
  if (std::fabs(value - 1.5f) <= 0.005f) return 255;
  return static_cast<int>(value);
}

void splitpathsatcrossings(zitemgroup* paths, zitemgroup* others) {
  // The overlap test below reads the stored extents, so both lists are brought up to date first. A
  // split adds no new ground, so they hold for the whole run.
  for (zitemgroup* g = paths; g != nullptr; g = g->next) itemlistextent(g->items, &g->extent);
  for (zitemgroup* g = others; g != nullptr; g = g->next) itemlistextent(g->items, &g->extent);
  for (zitemgroup* r = paths; r != nullptr; r = r->next)
    for (zitemgroup* q = others; q != nullptr; q = q->next) {
      // The same list may be passed twice; a path is then not tested against itself.
      if (q == r || !overlap(r->extent, q->extent)) continue;
      // Ends both item loops after one split, so neither goes on with crossings found before the
      // chain changed. The path stays one group, with one more item.
      bool split = false;
      for (zitem* qi = q->items; qi != nullptr && !split; qi = qi->next) {
        for (zitem* ri = r->items; ri != nullptr && !split; ri = ri->next) {
          float ts[kMaxIntEntries];
          zcoord_tag ps[kMaxIntEntries];
          const int n = crossingsof(ri, qi, ts, ps);
          const float len = itemlength(ri);
          for (int k = 0; k < n && !split; ++k) {
            // The fractions are turned into lengths: on an item 10 long a crossing at 0.04 is 0.4
            // from the start and is passed over, one at 0.5 splits it.
            if (ts[k] * len <= 0.5f || (1 - ts[k]) * len <= 0.5f) continue;
            splitatcrossing(ri, ts[k], ps[k]);
            split = true;
          }
        }
      }
    }
}

void splitatdiestops(const zchopparams& p, zitemgroup** paths) {
  if (paths == nullptr) return;
  for (const zitem* stop = p.diestops; stop != nullptr; stop = stop->next) {
    if (stop->type != ITEM_LINE) continue;
    zsize_tag se;
    iitemextent_impl(stop, &se);
    for (zitemgroup* g = *paths; g != nullptr; g = g->next) {
      itemlistextent(g->items, &g->extent);
      if (!overlap(g->extent, se)) continue;
      zcoord_tag s, e;
      chainends(g->items, &s, &e);
      for (zitem* i = g->items; i != nullptr; i = i->next) {
        float ts[kMaxIntEntries];
        zcoord_tag ps[kMaxIntEntries];
        const int count = crossingsof(i, stop, ts, ps);
        int k = 0;
        for (; k < count; ++k) {
          auto same = [&](zcoord_tag a) {
            return std::fabs(a.x - ps[k].x) <= 0.005f && std::fabs(a.y - ps[k].y) <= 0.005f;
          };
          // A crossing at either end of the whole path is passed over: breaking there would leave
          // one of the two parts empty.
          if (!same(s) && !same(e)) break;
        }
        if (k == count) continue;
        const float ta = ts[k];
        zitem* rest = nullptr;
        // A crossing within 0.005 of an item's end breaks the chain between two items instead of
        // splitting off a sliver.
        if (ta * itemlength(i) <= 0.005f) {
          // At the item's start: the path breaks before it.
          zitem** link = &g->items;
          while (*link != i) link = &(*link)->next;
          *link = nullptr;
          rest = i;
        } else if ((1 - ta) * itemlength(i) <= 0.005f) {
          rest = i->next;
          i->next = nullptr;
        } else {
          splitatcrossing(i, ta, ps[k]);
          rest = i->next;
          i->next = nullptr;
        }
        zitemgroup* n = allocitemgroup();
        n->items = rest;
        itemlistextent(rest, &n->extent);
        itemlistextent(g->items, &g->extent);
        // Placed directly behind g, the rest is the next group visited for this same stop. It now
        // starts at the crossing just used, which the end test ignores, so a stop that crosses a
        // path twice breaks it twice.
        n->next = g->next;
        g->next = n;
        break;
      }
    }
  }
}

void setchopbridges(zdoc_tag* doc, const zchopparams& p, zitemgroup* paths) {
  float poi, nbri, wbri;
  {
    // The inner block ends the reader's life, and so restores echo and message state, before any
    // item is touched.
    varreader vars(doc);
    const float unit = doc != nullptr ? doc->unitscale : 25.4f;
    poi = vars.get("STRIP.POI", 2);
    nbri = vars.get("STRIP.NBRI", 6);
    // A given width is in document units and is scaled; the default 6.35 is already a world
    // length.
    wbri = vars.has("STRIP.WBRI") ? vars.get("STRIP.WBRI", 0) * unit : 6.35f;
  }
  const int code = pointsizecode(poi);
  // Items up to this length carry no bridge. With a width and slant of 6.35 the limit is 12.695,
  // so a piece of exactly 12.7 still gets bridges; a larger slant raises the limit.
  const float e = std::max(2 * wbri - 0.005f, p.slant);
  const zbritune* tune = doc != nullptr ? &doc->bridging : nullptr;
  zbridgedata rec{};
  for (zitemgroup* g = paths; g != nullptr; g = g->next)
    for (zitem* i = g->items; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      zlineitem* l = asline(i);
      l->pointage = static_cast<int16_t>(code);
      const float len = itemlength(i);
      if (len <= e) {
        setitembridges(nullptr, i);
        continue;
      }
      // Cleared for each item, so no count or width carries over from the one before.
      std::memset(&rec, 0, sizeof rec);
      rec.kind = 1;
      // The variable acts as a switch: below 2 it means one bridge of the given width, or none
      // when that width is about 0; from 2 up the number itself is not used and the tables decide
      // by length.
      if (nbri < 2) {
        if (wbri > 0.005f) {
          rec.count = 1;
          rec.width = wbri;
        } else {
          rec.kind = 0;
        }
      } else if (tune != nullptr) {
        // CHOP reads the straight-rule count thresholds for every piece.
        rec.count = static_cast<int16_t>(bridgecountbylength(tune, false, len));
        rec.width = bridgewidthbylength(tune, len);
      }
      // Every bridge of a CHOP rule has the path's one width; a long rule
      // the table gives no bridge still carries the computed kind.
      setitembridgesuniform(rec.kind != 0 ? &rec : nullptr, i);
    }
}

void makehook(int sidemode, int type, float d, float c, zitemgroup* path) {
  if (std::fabs(d) <= 0.005f || path == nullptr || path->items == nullptr) return;
  zitem* last = path->items;
  while (last->next != nullptr) last = last->next;
  if (last->type != ITEM_LINE) return;
  zlineitem* l = asline(last);
  const zcoord_tag e{l->geom.endx, l->geom.endy};
  zcoord_tag u;
  itangentvec_impl(&l->geom, &e, &u);
  const float ul = std::hypot(u.x, u.y);
  // Without a direction at the end there is no side to turn to, and the path is left unchanged.
  if (ul <= 0) return;
  u = {u.x / ul, u.y / ul};
  bool right;
  if (sidemode == 1 || sidemode == 2) {
    right = sidemode == 1;
  } else {
    // The side follows the direction of travel, so that hooks fall the same way whichever way a
    // rule runs. In mode 3 ends heading (1,0) turn right and ends heading (-1,0) turn left, and
    // both hooks point to (0,-1); vertical ends both hook towards (1,0). Mode 4 gives the opposite
    // sides.
    const int test = u.x < -0.6f ? 1 : u.x > 0.6f ? 0 : (u.y < 0 ? 1 : 0);
    right = sidemode == 3 ? test == 0 : test == 1;
  }
  const zcoord_tag n = right ? zcoord_tag{u.y, -u.x} : zcoord_tag{-u.y, u.x};
  zcoord_tag hs = e;
  zcoord_tag he{e.x + d * n.x, e.y + d * n.y};
  zitem* arc = nullptr;
  // An item no longer than the radius would be turned backwards by the
  // shortening, so its corner stays square.
  if (c > 0.005f && c < d && itemlength(last) > c + 0.005f) {
    zcoord_tag ee, v;
    if (l->geom.radius < 0) {
      ee = {e.x - c * u.x, e.y - c * u.y};
      v = u;
    } else {
      // Along the circle: the end turned back by the angle c / radius.
      zgeomline& g = l->geom;
      // Moves the sweep towards 0 whatever its sign; the length test above keeps it from passing
      // through 0.
      g.sweep = g.sweep < 0 ? g.sweep + c / g.radius : g.sweep - c / g.radius;
      const float rx = g.startx - g.centrex, ry = g.starty - g.centrey;
      ee = {g.centrex + rx * std::cos(g.sweep) - ry * std::sin(g.sweep),
            g.centrey + rx * std::sin(g.sweep) + ry * std::cos(g.sweep)};
      // The direction changes along an arc, so it is taken again at the shortened end for the
      // corner to leave it smoothly.
      itangentvec_impl(&g, &ee, &v);
      const float vl = std::hypot(v.x, v.y);
      v = vl > 0 ? zcoord_tag{v.x / vl, v.y / vl} : u;
    }
    l->geom.endx = ee.x;
    l->geom.endy = ee.y;
    calcitemlength(last);
    // The quarter turn leaves the corner across the shortened end's own
    // direction, and the hook keeps its length from the old end.
    const zcoord_tag m = right ? zcoord_tag{v.y, -v.x} : zcoord_tag{-v.y, v.x};
    // For an end at (100,0) heading (1,0), a right hook of 6.35 and radius 3.175: the rule now
    // ends at (96.825,0), the centre is (96.825,-3.175), and the hook runs from (100,-3.175) to
    // (100,-6.35), the same tip as with a square corner.
    const zcoord_tag centre{ee.x + c * m.x, ee.y + c * m.y};
    hs = {centre.x + c * v.x, centre.y + c * v.y};
    he = {hs.x + (d - c) * m.x, hs.y + (d - c) * m.y};
    arc = icopyitem_impl(last);
    setitembridges(nullptr, arc);
    zlineitem* a = asline(arc);
    a->geom.startx = ee.x;
    a->geom.starty = ee.y;
    a->geom.endx = hs.x;
    a->geom.endy = hs.y;
    a->geom.centrex = centre.x;
    a->geom.centrey = centre.y;
    a->geom.radius = c;
    a->geom.sweep = right ? -kPi / 2 : kPi / 2;
    a->geom.length = c * kPi / 2;
    // Marks the corner arc alone; a square corner gets no such mark, whatever the type.
    if (type == 2 || type == 4) a->bridgekind = 4;
  }
  // Copied from the rule to take over its other attributes; its bridges and geometry are then
  // replaced.
  zitem* hook = icopyitem_impl(last);
  setitembridges(nullptr, hook);
  zlineitem* h = asline(hook);
  makegeomline(&hs, &he, &h->geom);
  h->typecode = l->typecode;
  hook->next = nullptr;
  if (arc != nullptr) {
    arc->next = hook;
    last->next = arc;
  } else {
    last->next = hook;
  }
  itemlistextent(path->items, &path->extent);
}

void addchophooks(zdoc_tag* doc, const zchopparams& p, zitemgroup* paths) {
  float len, rad;
  int type, place, side;
  {
    varreader vars(doc);
    const float unit = doc != nullptr ? doc->unitscale : 25.4f;
    // When the variable is absent the length is 0 and makehook returns at once, so rules of no
    // standard length stay without a hook.
    len = vars.get("STRIP.HKLEN", 0) * unit;
    rad = vars.get("STRIP.HKRAD", 0) * unit;
    type = static_cast<int>(vars.get("STRIP.HKTYP", 0));
    place = static_cast<int>(vars.get("STRIP.HKPLC", 0));
    side = vars.has("STRIP.LTA") && vars.get("STRIP.LTA", 0) < 0 ? 4 : 3;
  }
  zitemtree* s = doc != nullptr && doc->rootsection != nullptr ? findsection(doc, doc->rootsection, "SHEET") : nullptr;
  // The sheet's extent tells inner ends from outer ones; without that section no path is changed.
  if (s == nullptr) return;
  const zsize_tag sh = s->extent;
  auto in = [&](zcoord_tag q) {
    return q.x >= sh.xmin - 0.005f && q.x <= sh.xmax + 0.005f && q.y >= sh.ymin - 0.005f && q.y <= sh.ymax + 0.005f;
  };
  for (zitemgroup* g = paths; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    zcoord_tag a, b;
    chainends(g->items, &a, &b);
    // Paths wholly on the sheet, wholly off it or merely passing over it have both ends alike and
    // are left alone.
    if (in(a) == in(b)) continue;
    const zcoord_tag outer = in(a) ? b : a;
    int standard = -1;
    if (g->items->next == nullptr) {
      // The outer end lies off the sheet, so its distance to the sheet's
      // four sides is its distance to the nearest point of the rectangle.
      const float ox = std::max({sh.xmin - outer.x, 0.0f, outer.x - sh.xmax});
      const float oy = std::max({sh.ymin - outer.y, 0.0f, outer.y - sh.ymax});
      const float dd = std::hypot(ox, oy);
      // The most a rule may lose to reach a standard length. With its outer end 10 off the sheet
      // and a hook radius of 3.175 this is 1.82, so a rule of 39 can drop to 38.1 but not to 25.4.
      // The first enabled length that fits is taken.
      const float m = dd / 2 - p.hookradius - 0.005f;
      const float pl = listlength(g->items);
      for (int j = 0; j < 4 && standard < 0; ++j)
        if (p.use[j] && pl > p.standard[j] - 0.005f && m > pl - p.standard[j]) standard = j;
    }
    // Turns the path to run from the sheet outwards, because the shortening and makehook both work
    // on the end of the last item.
    if (in(b)) reverseitemlist(&g->items);
    zitem* last = g->items;
    while (last->next != nullptr) last = last->next;
    zcoord_tag u{0, 0};
    if (last->type == ITEM_LINE) {
      const zcoord_tag e{asline(last)->geom.endx, asline(last)->geom.endy};
      itangentvec_impl(&asline(last)->geom, &e, &u);
      const float ul = std::hypot(u.x, u.y);
      if (ul > 0) u = {u.x / ul, u.y / ul};
    }
    // Place 3 hooks every such rule and place 1 just those cut to a standard length; other values
    // hook all but ends heading steeply down, with a y direction of -0.6 or less.
    const bool make = place == 3 ? true : place == 1 ? standard >= 0 : u.y > -0.6f;
    if (standard >= 0) {
      if (make)
        for (zitem* i = g->items; i != nullptr; i = i->next) setitembridges(nullptr, i);
      zlineitem* l = asline(last);
      const float sl = p.standard[standard];
      // A standard length is chosen only for a path of one item, so setting this item's length
      // sets that of the whole rule. The start on the sheet stays put and the outer end moves.
      if (l->geom.radius < 0) {
        l->geom.endx = l->geom.startx + u.x * sl;
        l->geom.endy = l->geom.starty + u.y * sl;
        calcitemlength(last);
      } else if (l->geom.radius > 0.005f) {
        // Along the arc: the start turned about the centre by length / radius.
        const float turn = (l->geom.sweep < 0 ? -sl : sl) / l->geom.radius;
        const float rx = l->geom.startx - l->geom.centrex, ry = l->geom.starty - l->geom.centrey;
        l->geom.endx = l->geom.centrex + rx * std::cos(turn) - ry * std::sin(turn);
        l->geom.endy = l->geom.centrey + rx * std::sin(turn) + ry * std::cos(turn);
        l->geom.sweep = turn;
        calcitemlength(last);
      }
      // Standard rules turn right with the run's own hook length and radius; the others below use
      // the document's variables and a side chosen by direction.
      if (make) makehook(1, type, p.hooklength, p.hookradius, g);
    } else if (make) {
      makehook(side, type, len, rad, g);
    }
    // Needed here too, since a rule may have been shortened without a hook being made.
    itemlistextent(g->items, &g->extent);
  }
}
