/*
 * Finds the smallest vertical distance from the top of one tree node's items to the underside of
 * another's, and separately reduces a chain to a profile by cutting off the pockets where it
 * doubles back along x. For the gap, two cursors walk the nodes' left-to-right items side by side,
 * and overlapping pairs are measured at the ends of their shared x range and, where an arc is
 * involved, at the x where both run parallel. One zprofilegap carries the current pair, its
 * spacing and the smallest gap so far. The chain part splits arcs, trims, closes pockets with
 * vertical lines found through the global intstage, then merges.
 */
#include "core/geom/nestprofiles.h"

#include <algorithm>
#include <cmath>

#include "core/geom/arcsplit.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;
// Start value of the minimum; profileverticalgap takes anything above 1e10 to mean that no pair
// was measured.
constexpr float kNoGap = 1e11f;
constexpr float kDefaultClearance = 25.4f;

bool lefttoright(const zitem* i) {
  return i->type == ITEM_LINE && asline(i)->geom.endx > asline(i)->geom.startx;
}

// The items of one node: a leaf's own item, or the copies of a search.
struct zcursor {
  zitemtree* node = nullptr;
  zsearch* search = nullptr;
  zitem* item = nullptr;      // the current item; a copy when it came from the search
  zsize_tag extent{};
  bool fromleaf = false;

  void start(zitemtree* n) {
    node = n;
    // A leaf lends the tree's own item, which must not be freed here, and yields it at most once.
    // Any other node yields copies that the cursor owns.
    if (n->kind == TREE_LEAF) {
      fromleaf = true;
      if (n->item != nullptr && lefttoright(n->item)) {
        item = n->item;
        extent = n->extent;
      }
      return;
    }
    zenviron env;
    initenviron(getcurdoc(), n, &env);
    startnearsearch(&env, nullptr, kTol, nullptr, 0, &identitytrans, 1, &search);
    profilenextline(&item, &search, &extent);
  }
  void advance() {
    if (fromleaf) {
      item = nullptr;
      return;
    }
    profilenextline(&item, &search, &extent);
  }
  ~zcursor() {
    // The gap loop stops as soon as one side runs out, so the other cursor may still hold a copy
    // and an open search.
    if (!fromleaf && item != nullptr) ideleteitem_impl(&item);
    if (search != nullptr) endsearch(&search);
  }
};

float lineyat(const zgeomline& g, float x, float* slope) {
  const float dx = g.endx - g.startx;
  *slope = dx != 0.0f ? (g.endy - g.starty) / dx : 0.0f;
  return g.starty + (x - g.startx) * *slope;
}

bool strictlyinside(float x, const zprofilegap* s) { return x > s->x0 && x < s->x1; }

zgeomline& geomof(zitem* i) { return asline(i)->geom; }

void makestraight(zitem* i, zcoord_tag end) {
  // The start point is kept and enters the length, so a caller that moves the start must do so
  // before this call.
  zgeomline& g = geomof(i);
  g.radius = -1.0f;
  g.sweep = 0.0f;
  g.endx = end.x;
  g.endy = end.y;
  g.length = pointdistance({g.startx, g.starty}, end);
}

// Frees the items after `from` up to and including `to` and links `from`
// to what followed `to`.
void freebetween(zitem* from, zitem* to) {
  zitem* i = from->next;
  // Read before the loop, because `to` itself is freed in it.
  zitem* after = to->next;
  while (i != nullptr) {
    zitem* n = i->next;
    const bool last = i == to;
    ideleteitem_impl(&i);
    if (last) break;
    i = n;
  }
  from->next = after;
}

}  // namespace

void profilenextline(zitem** current, zsearch** search, zsize_tag* extent) {
  // When the search runs out nothing new is stored in *current, so the callers' loops end only
  // because this deletion leaves the pointer null.
  if (*current != nullptr) ideleteitem_impl(current);
  zitem* it = nullptr;
  while (*search != nullptr) {
    nextnearitem(search, &it);
    if (it == nullptr) break;
    if (lefttoright(it)) {
      iitemextent_impl(it, extent);
      *current = it;
      return;
    }
    ideleteitem_impl(&it);
  }
}

void profilegapatx(zdoc_tag* doc, zprofilegap* s, float x) {
  if (!(s->x1 - s->x0 > kTol)) return;
  bool apply = s->clearance;
  float c = s->c;
  const int16_t codea = static_cast<const zitemhdr*>(s->a)->typecode;
  const int16_t codeb = static_cast<const zitemhdr*>(s->b)->typecode;
  // With no document, or a negative code on either item, the spacing already in the state applies.
  // With two codes of zero or more the table alone decides: if there is no table, or a code is at
  // or past kRuleSpacingCodes, the pair is measured without clearance.
  if (s->clearance && doc != nullptr && codea >= 0 && codeb >= 0) {
    apply = false;
    if (doc->rulespacing != nullptr && codea < kRuleSpacingCodes && codeb < kRuleSpacingCodes) {
      c = doc->rulespacing->spacing[codea][codeb];
      // The state keeps the spacing: the next pair's quick test uses it.
      s->c = c;
      apply = true;
    }
  }
  float slopea = 0.0f, slopeb = 0.0f;
  const zgeomline& ga = asline(s->a)->geom;
  const zgeomline& gb = asline(s->b)->geom;
  float ya, yb;
  // An item this narrow has no usable slope, so its least favourable height counts: the top for A
  // and, below, the bottom for B.
  if (s->ea.xmax - s->ea.xmin < kTol) {
    ya = s->ea.ymax;
  } else if (s->arca) {
    // Rounding at the arc's edge can make the difference slightly negative, hence the floor of
    // zero. The circle has two heights at x: A takes the upper one unless it lies above the arc's
    // extent. On a lower half circle with centre y 0 and radius 10, 10 exceeds the extent's top of
    // 0, so -10 is used.
    const float t = realsqrt(std::max(0.0f, ga.radius * ga.radius - (x - ga.centrex) * (x - ga.centrex)));
    ya = ga.centrey + t;
    if (ya > s->ea.ymax + kTol) ya = ga.centrey - t;
  } else {
    ya = lineyat(ga, x, &slopea);
  }
  if (s->eb.xmax - s->eb.xmin < kTol) {
    yb = s->eb.ymin;
  } else if (s->arcb) {
    const float t = realsqrt(std::max(0.0f, gb.radius * gb.radius - (x - gb.centrex) * (x - gb.centrex)));
    yb = gb.centrey - t;
    if (yb < s->eb.ymin - kTol) yb = gb.centrey + t;
  } else {
    yb = lineyat(gb, x, &slopeb);
  }
  float gap = yb - ya;
  if (apply) {
    if (!s->arca && !s->arcb && std::fabs(slopea - slopeb) < 1e-5f) {
      // Between parallel lines a perpendicular spacing c takes c * sqrt(1 + m * m) vertically:
      // slope 0.75 and c 25.4 need 31.75. The cap of 2 on the slope keeps steep lines from
      // demanding an unbounded gap.
      const float m = std::min(std::fabs(slopea), 2.0f);
      gap -= c * realsqrt(1.0f + m * m);
    } else {
      gap -= c;
    }
  }
  if (gap < s->best) s->best = gap;
}

void profilegaparcs(zdoc_tag* doc, zprofilegap* s) {
  const zgeomline& ga = asline(s->a)->geom;
  const zgeomline& gb = asline(s->b)->geom;
  // For an item running left to right, a positive sweep is the underside of its circle and a
  // negative one the top, so the signed radius tells which side faces the other arc.
  const float ca = ga.sweep > 0.0f ? ga.radius : -ga.radius;
  const float cb = gb.sweep > 0.0f ? gb.radius : -gb.radius;
  const float d = ca - cb;
  // The x where both arcs have the same slope, at which the gap can have its extreme. With centres
  // at 0 and 10 and signed radii -5 and 5 this gives 0 + 10 * -5 / -10 = 5. Equal signed radii
  // would divide by zero, so the midpoint stands in.
  const float x = std::fabs(d) > kTol ? ga.centrex + (gb.centrex - ga.centrex) * ca / d
                                      : (ga.centrex + gb.centrex) / 2.0f;
  if (strictlyinside(x, s)) profilegapatx(doc, s, x);
  profilegapatx(doc, s, s->x0);
  profilegapatx(doc, s, s->x1);
}

float profileverticalgap(zdoc_tag* doc, zitemtree* a, zitemtree* b, bool clearance) {
  if (a == nullptr || b == nullptr) return kNoGap;
  zprofilegap s{};
  s.clearance = clearance;
  s.best = kNoGap;
  s.c = clearance ? kDefaultClearance : 0.0f;
  const zsize_tag& na = a->extent;
  const zsize_tag& nb = b->extent;
  if (std::max(na.xmin, nb.xmin) < std::min(na.xmax, nb.xmax)) {
    zcursor ca, cb;
    ca.start(a);
    cb.start(b);
    while (ca.item != nullptr && cb.item != nullptr) {
      s.a = ca.item;
      s.b = cb.item;
      s.ea = ca.extent;
      s.eb = cb.extent;
      s.x0 = std::max(s.ea.xmin, s.eb.xmin);
      s.x1 = std::min(s.ea.xmax, s.eb.xmax);
      s.arca = asline(s.a)->geom.radius > 0.0f;
      s.arcb = asline(s.b)->geom.radius > 0.0f;
      // The distance between the two extents, less the last spacing used, must undercut the best
      // gap before the pair is worth measuring.
      if (s.best > s.eb.ymin - s.ea.ymax - s.c && s.x1 > s.x0 - kTol) {
        const zgeomline& ga = asline(s.a)->geom;
        const zgeomline& gb = asline(s.b)->geom;
        if (s.arca && s.arcb) {
          profilegaparcs(doc, &s);
        } else {
          if (s.arca || s.arcb) {
            const zgeomline& arc = s.arca ? ga : gb;
            const zgeomline& line = s.arca ? gb : ga;
            float x;
            const float chord = pointdistance({line.startx, line.starty}, {line.endx, line.endy});
            if (chord < kTol) {
              x = std::max(na.xmin, nb.xmin);
            } else {
              // (u, v) is the line's unit direction, and the arc is parallel to it one radius from
              // the centre along the normal. For an arc of A with centre x 50 and radius 10
              // against direction (0.8, 0.6), x is 50 - 6 = 44.
              const float u = (line.endx - line.startx) / chord;
              const float v = (line.endy - line.starty) / chord;
              const float r = arc.radius;
              // A's lowest-reaching point faces B's line from below; B's from above.
              if (s.arca) x = u > 0.0f ? arc.centrex - r * v : arc.centrex + r * v;
              else x = u > 0.0f ? arc.centrex + r * v : arc.centrex - r * v;
            }
            if (strictlyinside(x, &s)) profilegapatx(doc, &s, x);
          }
          profilegapatx(doc, &s, s.x0);
          profilegapatx(doc, &s, s.x1);
        }
      }
      // The item that ends first can meet nothing further on the other side, so its cursor moves;
      // on a tie B's does. This holds only while both cursors deliver their items in order of
      // increasing x.
      if (s.eb.xmax > s.ea.xmax) ca.advance();
      else cb.advance();
    }
    if (s.best <= 1e10f) return s.best;
  }
  // No pair was measured, so the nodes' whole extents decide: A from y 0 to 10 and B from 12 to 30
  // give min(20, 12) = 12, or -13.4 with clearance.
  float gap = std::min(nb.ymax - na.ymax, nb.ymin - na.ymin);
  if (clearance) gap -= kDefaultClearance;
  return gap;
}

// Items ending at x0 or starting at x1 would shrink to nothing and are dropped whole, which may
// empty the chain. The outer ends left are then moved onto the bounds, keeping the height of the
// end nearer the bound: a start at (2, 7) with x0 = 5 becomes (5, 7). Every item must be a line or
// arc, since geomof does not test the type.
void trimchaintox(zitem** chain, float x0, float x1) {
  while (*chain != nullptr && std::fabs(geomof(*chain).endx - x0) < kTol) delfirstitem(chain);
  if (*chain == nullptr) return;
  {
    zgeomline& g = geomof(*chain);
    const float y = std::fabs(g.startx - x0) <= std::fabs(g.endx - x0) ? g.starty : g.endy;
    const zcoord_tag p{x0, y};
    setgeomlineend(2, &p, &g);
  }
  zitem* last = nullptr;
  lastitem(*chain, &last);
  while (last != nullptr && std::fabs(geomof(last).startx - x1) < kTol) {
    dellastitem(chain);
    last = nullptr;
    if (*chain == nullptr) return;
    lastitem(*chain, &last);
  }
  if (last == nullptr) return;
  zgeomline& g = geomof(last);
  const float y = std::fabs(g.endx - x1) <= std::fabs(g.startx - x1) ? g.endy : g.starty;
  const zcoord_tag p{x1, y};
  setgeomlineend(1, &p, &g);
}

void chainprofile(zitem** chain, bool trim, float x0, float x1) {
  if (*chain == nullptr) return;
  splitlargearcs(*chain);
  if (trim) trimchaintox(chain, x0, x1);
  if (*chain == nullptr) return;
  auto rightward = [](const zitem* i) { return geomof(const_cast<zitem*>(i)).endx > geomof(const_cast<zitem*>(i)).startx; };
  auto leftward = [](const zitem* i) { return geomof(const_cast<zitem*>(i)).endx < geomof(const_cast<zitem*>(i)).startx; };
  zitem* q = *chain;
  while (q != nullptr && q->next != nullptr) {
    // The walk carries the direction of the item just passed; before the
    // first there is none, which counts as not rightward.
    const bool qright = q != *chain && rightward(q);
    zitem* next = q->next;
    if (rightward(next) == qright) {
      q = next;
      continue;
    }
    const float c = geomof(q).endx, d = geomof(q).endy;
    zitem* m = nullptr;
    if (qright) {
      // No break here: the last match is wanted, the one nearest before q. The forward search
      // below stops at its first match for the same reason.
      for (zitem* i = *chain; i != q; i = i->next)
        if (leftward(i) && geomof(i).endx <= c && geomof(i).startx >= c) m = i;
    } else {
      for (zitem* i = next; i != nullptr; i = i->next)
        if (leftward(i) && geomof(i).endx <= c && geomof(i).startx >= c && geomof(i).starty < d) {
          m = i;
          break;
        }
    }
    if (m == nullptr) {
      q = next;
      continue;
    }
    // The stage is global, so every input is set again before the call. The first line is a
    // vertical through the turning point, treated as unbounded; the second is m within its own
    // ends. If they do not meet, m's start serves as the crossing.
    zintstage& st = intstage;
    st.linea = zgeomline{200000.0f, -1.0f, c, -100000.0f, c, 100000.0f, 0.0f, 0.0f, 0.0f};
    st.lineb = geomof(m);
    st.tol = kTol;
    st.unbounda = 1;
    st.unboundb = 0;
    const int found = intortouch();
    const zcoord_tag h = found > 0 ? st.ptb1 : zcoord_tag{geomof(m).startx, geomof(m).starty};
    // A pocket is closed only when m passes below the turning point; otherwise the chain stays as
    // it is and the walk goes on.
    if (!(h.y < d)) {
      q = next;
      continue;
    }
    if (qright) {
      const zcoord_tag mend = h;
      setgeomlineend(1, &mend, &geomof(m));
      // With q ending at (40, 30) and m running from (60, 10) to (20, 10), m now stops at (40, 10)
      // and this copy of it becomes the upright from there to (40, 30), replacing everything from
      // after m through q.
      zitem* copy = icopyitem_impl(m);
      zgeomline& g = geomof(copy);
      g.startx = h.x;
      g.starty = h.y;
      makestraight(copy, {c, d});
      freebetween(m, q);   // q's next now follows m
      copy->next = m->next;
      m->next = copy;
      q = copy;
    } else {
      setgeomlineend(2, &h, &geomof(m));
      if (next != m) {
        // Items after q's next up to m go; m stays.
        zitem* i = next->next;
        while (i != m) {
          zitem* n = i->next;
          ideleteitem_impl(&i);
          i = n;
        }
        next->next = m;
      }
      // next already starts at the turning point, so it is reused as the upright down to m's new
      // start.
      makestraight(next, h);
      q = next;
    }
  }
  // Joins pieces that the cuts left in line with each other; the first item keeps its record, so
  // *chain stays valid.
  mergechain(*chain, 1, kTol);
}
