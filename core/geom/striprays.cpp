/*
 * Shoots rays from a point and reports the nearest rule, or side of the base box, that they meet.
 * The section and its filter feed a near search, each rule found is crossed with the ray by
 * itemraymeets, and the closest crossing is kept in a zraybest that finishray turns into the hit
 * and the snapped point. With an offset the ray is crossed with offset copies of the rule instead,
 * so that it stops short of it. stripgridbendray adds a shifted start before the ray and a
 * comparison with the plain ray after it. Directions must be unit vectors, since dot products
 * along them are used as lengths.
 */
#include "core/geom/striprays.h"

#include <cmath>
#include <cstring>

#include "core/geom/intersect.h"
#include "core/geom/itemintersect.h"
#include "core/geom/offsets.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/tangents.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kNearRule = 0.254f;
// Cosine of the angle between ray and rule normal from which the ray counts as square to the rule;
// 0.99 is about 8 degrees. STRIP.GRID.BEND overrides it.
constexpr float kSquareLimit = 0.99f;
constexpr const char* kRuleClasses = "0..2,100..";
constexpr const char* kStripRules = "1,19,93,94,96";

float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }
zcoord_tag sub(zcoord_tag a, zcoord_tag b) { return {a.x - b.x, a.y - b.y}; }

// A variable that cannot be read counts as 0, so a margin that is not set leaves the box side
// where it is.
float lengthvar(zdoc_tag* doc, const char* name) {
  float v = 0.0f;
  if (getrealvarbyname(doc, name, &v) == 0) return 0.0f;
  return v * doc->unitscale;
}

// A construction line through the point along the direction: the search
// path of a ray.
zitem* raypath(zcoord_tag start, zcoord_tag dir) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_CONLINE);
  zconitem* c = ascon(item);
  c->kind = 0;
  c->point = start;
  c->vector = dir;
  return item;
}

// Where to search: a section looked up from the working section, or the
// working section with the die and strip layers.
struct zraysearch {
  zenviron env{};
  bool layers = false;
  bool found = true;
};

zraysearch raysection(zdoc_tag* doc, const char* path, int length) {
  zraysearch r;
  if (path == nullptr) {
    r.env = doc->workenv;
    r.layers = true;
    return r;
  }
  // The lookup succeeded when the first character of the code is blank and a node was found; a
  // failure is passed on through found, not as a message.
  char code[6];
  lookupsection(length, path, &doc->workenv, &r.env, code);
  if (code[0] != ' ' || r.env.node == nullptr) r.found = false;
  return r;
}

// The best crossing of the ray so far and what it hit.
struct zraybest {
  // item is a copy of what was hit and must be freed by whoever ends the ray: finishray does so,
  // and callers that leave early on a message do it themselves.
  float t = 1e30f;
  zcoord_tag hit{};
  zitem* item = nullptr;    // the rule as found (owned), or a side of the box
  bool rule = false;
};

// pieces is what the ray is crossed with (the rule or one offset copy of it), plain the rule
// without offset, and found the item to copy into best when a crossing wins.
void takecrossings(zcoord_tag start, zcoord_tag dir, float offset, const zitem* pieces, const zitem* plain,
                   const zitem* found, zraybest* best) {
  for (const zitem* p = pieces; p != nullptr; p = p->next) {
    zcoord_tag points[kMaxRayPoints];
    const int n = itemraymeets(start, dir, p, points);
    for (int k = 0; k < n; ++k) {
      const zcoord_tag q = points[k];
      // Crossings this close to the start belong to the rule the ray leaves from, or to its offset
      // copy.
      if (pointdistance(q, start) < offset + kTol) continue;
      const float t = dot(sub(q, start), dir);
      if (offset > kTol) {
        // The crossing must come before the rule itself.
        zcoord_tag nearest{};
        // With offset 2 and a rule straight across the ray at 10, the copies are met at 8 and 12.
        // The nearest rule point is at 10 for both, so 8 is kept and 12, already past the rule, is
        // dropped.
        float pos = 0.0f;
        if (nearestlinepos(plain, q, &nearest, &pos) == nullptr) continue;
        if (dot(sub(nearest, start), dir) < t + kTol) continue;
      }
      if (t > kTol && t < best->t) {
        best->t = t;
        best->hit = q;
        idelitemlist_impl(&best->item);
        best->item = icopyitemlist_impl(found, nullptr);
        best->rule = true;
      }
    }
  }
}

// The ray against the rules of a search (section env, or the working
// section with the die and strip layers).
void rulehits(zdoc_tag* doc, const zraysearch& where, const zseldata* filter, zcoord_tag start, zcoord_tag dir,
              float offset, zraybest* best) {
  zitem* path = raypath(start, dir);
  zsearch* s = nullptr;
  // The search reaches out by the offset, because a ray that passes just beside a rule can still
  // cross the rule's offset copy.
  startnearsearch(&where.env, path, offset + kTol, filter, 0, &identitytrans, 1, &s);
  if (s != nullptr && where.layers) collectdiestriplayers(doc, s);
  zitem* it = nullptr;
  while (s != nullptr && msgok()) {
    nextnearitem(&s, &it);
    if (it == nullptr) break;
    if (it->type != ITEM_LINE && it->type != ITEM_BEZIER) {
      ideleteitem_impl(&it);
      continue;
    }
    zitem* found = it;
    zitem* plain = icopyitem_impl(found);
    // The expansion can turn one item into several, so plain is treated as a list from here on,
    // while found stays the single item as it was read.
    expandbeziers(doc, &plain);
    if (offset <= kTol) {
      takecrossings(start, dir, offset, plain, plain, found, best);
    } else {
      // Which side faces the start depends on the direction the rule was drawn in, so both are
      // tried and takecrossings sorts them out.
      for (float side : {offset, -offset}) {
        zitem* moved = offsetchaincopy(side, 0, 0, plain);
        if (!msgok()) {
          idelitemlist_impl(&moved);
          break;
        }
        takecrossings(start, dir, offset, moved, plain, found, best);
        idelitemlist_impl(&moved);
      }
    }
    idelitemlist_impl(&plain);
    ideleteitem_impl(&found);
  }
  // A message can stop the loop with the search still open, so it is closed here.
  if (s != nullptr) endsearch(&s);
  ideleteitem_impl(&path);
}

// Consumes best->item. On a miss both points are the start and the result is 0; otherwise snapped
// is the point of the rule or box side nearest to the crossing.
int finishray(zcoord_tag start, zcoord_tag dir, zraybest* best, zcoord_tag* hit, zcoord_tag* snapped) {
  if (best->item == nullptr) {
    *hit = *snapped = start;
    return 0;
  }
  zcoord_tag nearest = best->hit;
  float pos = 0.0f;
  if (nearestlinepos(best->item, best->hit, &nearest, &pos) == nullptr) nearest = best->hit;
  *hit = best->hit;
  *snapped = nearest;
  if (best->rule) {
    const zcoord_tag d = sub(nearest, start);
    // When the nearest rule point lies on the ray itself, the hit moves from the offset crossing
    // to the rule: a square approach with offset 2 to a rule at 10 gives 10, not 8. A slanted
    // approach keeps the crossing.
    if (std::fabs(dir.x * d.y - dir.y * d.x) < kTol) *hit = nearest;
  }
  idelitemlist_impl(&best->item);
  return 1;
}

// The caller releases the filter with idelseldata_impl.
void rulefilter(zseldata* filter, const char* types) { parsetypeset(filter, kRuleClasses, types); }

// The nearest rule to the point on which it projects inside the rule.
bool nearestrule(zdoc_tag* doc, zcoord_tag p, zgeomline* rule) {
  zseldata filter;
  rulefilter(&filter, kStripRules);
  zitem* spot = nullptr;
  allocitem(&spot, ITEM_LINE);
  // A line that starts and ends at the point serves as the shape to search around.
  asline(spot)->geom = zgeomline{0.0f, -1.0f, p.x, p.y, p.x, p.y, 0.0f, 0.0f, 0.0f};
  zsearch* s = nullptr;
  startnearsearch(&doc->workenv, spot, kNearRule, &filter, 0, &identitytrans, 1, &s);
  if (s != nullptr) collectdiestriplayers(doc, s);
  zitem* it = nullptr;
  bool found = false;
  float best = 0.0f;
  float bestpos = 0.0f;
  while (s != nullptr) {
    nextnearitem(&s, &it);
    if (it == nullptr) break;
    if (it->type == ITEM_LINE) {
      const zgeomline& g = asline(it)->geom;
      zcoord_tag nearest{};
      float pos = 0.0f, sd = 0.0f;
      iprojpoint_impl(p, &g, &nearest, &pos, &sd);
      if (pos >= -kTol && pos <= g.length + kTol && (!found || std::fabs(sd) < best)) {
        found = true;
        best = std::fabs(sd);
        bestpos = pos;
        *rule = g;
      }
    }
    ideleteitem_impl(&it);
  }
  if (s != nullptr) endsearch(&s);
  ideleteitem_impl(&spot);
  idelseldata_impl(&filter);
  // The test for lying inside is made on the winner, not on the candidates: a point nearest to a
  // rule's end gives false even if a farther rule would take it. rule may have been written all
  // the same.
  return found && bestpos > kTol && bestpos < rule->length - kTol;
}

}  // namespace

// Crosses the item with a finite piece of the ray's line, placed around the item. That piece can
// reach behind the start, so callers must check the distance along dir themselves.
int itemraymeets(zcoord_tag start, zcoord_tag dir, const zitem* item, zcoord_tag points[kMaxRayPoints]) {
  zsize_tag e{};
  iitemextent_impl(item, &e);
  if (e.xmin >= UNSETEXTENT) return 0;
  const zcoord_tag c{(e.xmin + e.xmax) / 2.0f, (e.ymin + e.ymax) / 2.0f};
  zgeomline ray{};
  ray.radius = -1.0f;
  ray.startx = start.x;
  ray.starty = start.y;
  ray.endx = start.x + 100.0f * dir.x;
  ray.endy = start.y + 100.0f * dir.y;
  ray.length = 100.0f;
  zcoord_tag foot{};
  float pos = 0.0f, sd = 0.0f;
  iprojpoint_impl(c, &ray, &foot, &pos, &sd);
  // Half of width plus height is at least half the box's diagonal, so the piece spans the whole
  // item: a 6 by 8 box gives 7 where 5 would do.
  const float h = ((e.xmax - e.xmin) + (e.ymax - e.ymin)) / 2.0f;
  const zcoord_tag a{foot.x - h * dir.x, foot.y - h * dir.y};
  const zcoord_tag b{foot.x + h * dir.x, foot.y + h * dir.y};
  zitem* line = newlineitem(&a, &b);
  int16_t count = 0;
  intentry entries[kMaxIntEntries];
  intitems(line, item, kTol, &count, entries);
  ideleteitem_impl(&line);
  for (int k = 0; k < count; ++k) points[k] = {entries[k].x, entries[k].y};
  return count;
}

void stripbasebox(zdoc_tag* doc, zsize_tag* extent) {
  clearextent(extent);
  if (doc == nullptr) return;
  // Stays 3, the die, when STRIP.BASE cannot be read; any value other than 1 or 2 also selects the
  // die.
  float base = 3.0f;
  getrealvarbyname(doc, "STRIP.BASE", &base);
  const int which = static_cast<int>(std::lround(base));
  const char* path = which == 1 ? ":SHEET" : which == 2 ? ":L1" : ":DIE";
  zseldata filter;
  if (which == 1) iinitseldata_impl(&filter);
  else rulefilter(&filter, which == 2 ? "1..9,13,19,93,94,96,223..224,251..256" : "1..9,12..13,170..179,223..224,251..256");
  zenviron env{};
  char code[6];
  lookupsection(static_cast<int>(std::strlen(path)), path, &doc->workenv, &env, code);
  if (code[0] == ' ' && env.node != nullptr) {
    zsearch* s = nullptr;
    startnearsearch(&env, nullptr, kTol, &filter, 0, &identitytrans, 1, &s);
    zitem* it = nullptr;
    while (s != nullptr) {
      nextnearitem(&s, &it);
      if (it == nullptr) break;
      if (it->type == ITEM_LINE || it->type == ITEM_BEZIER) {
        zsize_tag e{};
        iitemextent_impl(it, &e);
        unionextent(&e, extent);
      }
      ideleteitem_impl(&it);
    }
    if (s != nullptr) endsearch(&s);
  }
  idelseldata_impl(&filter);
  // An empty box is returned unset, before the margins could turn the marker value into something
  // that looks like a real extent.
  if (extent->xmin >= UNSETEXTENT) return;
  const float left = lengthvar(doc, "STRIP.LEFT"), right = lengthvar(doc, "STRIP.RIGHT");
  const float top = lengthvar(doc, "STRIP.TOP"), bottom = lengthvar(doc, "STRIP.BOT");
  // Margins widen the box of the sheet or L1 but narrow that of the die: with left 10 and right
  // 20, a die from 0 to 500 becomes 10 to 480, a sheet -10 to 520.
  const float sign = which == 1 || which == 2 ? 1.0f : -1.0f;
  extent->xmin -= sign * left;
  extent->xmax += sign * right;
  extent->ymin -= sign * bottom;
  extent->ymax += sign * top;
}

int stripruleray(zdoc_tag* doc, const zsize_tag* box, bool onlyl1, zcoord_tag start, zcoord_tag dir,
                 float offset, zcoord_tag* hit, zcoord_tag* snapped) {
  *hit = *snapped = start;
  if (doc == nullptr) return 0;
  const zraysearch where = onlyl1 ? raysection(doc, ":L1", 3) : raysection(doc, nullptr, 0);
  zraybest best;
  // A section that is not found skips the rules but not the box, which can still stop the ray.
  if (where.found) {
    zseldata filter;
    rulefilter(&filter, kStripRules);
    rulehits(doc, where, &filter, start, dir, offset, &best);
    idelseldata_impl(&filter);
  }
  if (!msgok()) {
    idelitemlist_impl(&best.item);
    return 0;
  }
  zsize_tag base{};
  if (box != nullptr) base = *box;
  else stripbasebox(doc, &base);
  if (base.xmin < UNSETEXTENT) {
    zitem* sides = makesizerect(&base, 14);
    bool done = false;
    for (zitem* side = sides; side != nullptr && !done; side = side->next) {
      zcoord_tag points[kMaxRayPoints];
      const int n = itemraymeets(start, dir, side, points);
      for (int k = 0; k < n && !done; ++k) {
        const float t = dot(sub(points[k], start), dir);
        // best.t still holds the distance of the nearest rule, so a box side wins only when it
        // comes before that rule.
        if (t > kTol && t < best.t) {
          best.t = t;
          best.hit = points[k];
          idelitemlist_impl(&best.item);
          best.item = icopyitem_impl(side);
          best.item->next = nullptr;
          best.rule = false;
          done = true;
        }
      }
    }
    idelitemlist_impl(&sides);
  }
  return finishray(start, dir, &best, hit, snapped);
}

// Finds where a slanted ray leaving a rule should start so that it begins one offset away from the
// rule. Without an offset, a rule under the point or a suitable angle, raystart is simply the
// start. Mode 1 may also move start along the rule.
void gridbendstart(zdoc_tag* doc, int mode, zcoord_tag* start, float angle, float offset, zcoord_tag* raystart) {
  *raystart = *start;
  if (doc == nullptr || !(offset > kTol)) return;
  zgeomline rule{};
  if (!nearestrule(doc, *start, &rule) || !msgok()) return;
  zcoord_tag n;
  if (rule.radius < 0.0f) {
    const zcoord_tag u = unitvector(rule.endx - rule.startx, rule.endy - rule.starty);
    n = {u.y, -u.x};
  } else {
    n = unitvector(start->x - rule.centrex, start->y - rule.centrey);
    // The sign of n does not affect the outcome: the angle test uses the size of s, and the shift
    // at the end takes its side from the sign of s.
    if (rule.sweep < 0.0f) n = {-n.x, -n.y};
  }
  const zcoord_tag d{static_cast<float>(std::cos(static_cast<double>(angle))),
                     static_cast<float>(std::sin(static_cast<double>(angle)))};
  const float s = dot(n, d);
  float limit = kSquareLimit;
  float bend = 0.0f;
  if (getrealvarbyname(doc, "STRIP.GRID.BEND", &bend) != 0)
    limit = static_cast<float>(std::cos(static_cast<double>(bend) * 0.017453292519943295));
  // s is the cosine between ray and normal, so this leaves out rays running nearly along the rule
  // and rays nearly square to it. With STRIP.GRID.BEND at 30 the limit is 0.866: a ray 20 degrees
  // off the normal (0.94) is left alone, one at 40 (0.77) is shifted.
  if (std::fabs(s) <= 0.05f || std::fabs(s) >= limit) return;
  if (mode == 1) {
    zitem* body = nullptr;
    allocitem(&body, ITEM_LINE);
    asline(body)->geom = rule;
    asline(body)->typecode = 14;
    // A straight rule's copy is met offset / |s| along the ray, 2 offsets for |s| = 0.5, so 15
    // offsets cover all but very flat rays.
    const zcoord_tag end{start->x + 15.0f * offset * d.x, start->y + 15.0f * offset * d.y};
    zgeomline ray{};
    makegeomline(start, &end, &ray);
    for (float side : {offset, -offset}) {
      zitem* moved = nullptr;
      zcoord_tag a{}, b{};
      offsetitem(body, side, 0, kTol, &moved, &a, &b);
      if (moved == nullptr) continue;
      int16_t count = 0;
      zcoord_tag p1{}, p2{};
      iintersect_impl(&ray, &asline(moved)->geom, &count, &p1, &p2);
      ideleteitem_impl(&moved);
      if (count > 0) {
        *raystart = p1;
        zcoord_tag foot{};
        float pos = 0.0f, sd = 0.0f;
        iprojpoint_impl(p1, &rule, &foot, &pos, &sd);
        *start = foot;
        break;
      }
    }
    ideleteitem_impl(&body);
    return;
  }
  // Outside mode 1 start stays and the ray shifts sideways: the same example gives raystart (0,2).
  // The sign of s picks the side the ray heads for.
  const float k = s < 0.0f ? -offset : offset;
  *raystart = {start->x + k * n.x, start->y + k * n.y};
}

// Shoots the shifted ray, then checks it against a plain ray from the given start and falls back
// to that one when the two disagree too much.
int stripgridbendray(zdoc_tag* doc, int mode, const zsize_tag* box, zcoord_tag* start, float angle, float offset,
                     zcoord_tag* raystart, zcoord_tag* hit, zcoord_tag* snapped) {
  // Kept because gridbendstart can move start, and the fallback has to restore it.
  const zcoord_tag given = *start;
  gridbendstart(doc, mode, start, angle, offset, raystart);
  if (!msgok()) return 0;
  const zcoord_tag d{static_cast<float>(std::cos(static_cast<double>(angle))),
                     static_cast<float>(std::sin(static_cast<double>(angle)))};
  int result = stripruleray(doc, box, false, *raystart, d, offset, hit, snapped);
  if (!msgok() || !(offset > kTol)) return result;
  zcoord_tag plainhit{}, plainsnap{};
  const int plain = stripruleray(doc, box, false, given, d, 0.0f, &plainhit, &plainsnap);
  if (!msgok()) return result;
  const float m = pointdistance(given, plainhit);
  const float f = pointdistance(given, *hit);
  // With offset 2 and a plain distance of 50, the shifted hit is accepted between 41 and 53 from
  // the given start. A plain ray that misses returns the start as its hit, so m is 0 and the
  // result is that miss, even if the shifted ray met something.
  if (m >= 1.5f * offset && f > m - 4.5f * offset && f < m + 1.5f * offset) return result;
  *start = *raystart = given;
  *hit = *snapped = plainhit;
  return plain;
}

int sectionruleray(zdoc_tag* doc, const char* path, int pathlength, const char* ruletypes, zcoord_tag start,
                   zcoord_tag dir, float offset, zcoord_tag* hit, zcoord_tag* snapped) {
  *hit = *snapped = start;
  if (doc == nullptr) return 0;
  // A null path becomes an empty one, because raysection takes null as the working section with
  // the die and strip layers.
  const zraysearch where = raysection(doc, path != nullptr ? path : "", path != nullptr ? pathlength : 0);
  if (!where.found) return 0;
  zseldata filter;
  rulefilter(&filter, ruletypes);
  zraybest best;
  rulehits(doc, where, &filter, start, dir, offset, &best);
  idelseldata_impl(&filter);
  if (!msgok()) {
    idelitemlist_impl(&best.item);
    return 0;
  }
  // No box is tried here, so a ray that meets no rule returns 0 with both points at the start.
  return finishray(start, dir, &best, hit, snapped);
}

// The angle is in radians. With offset 0 the ray is crossed with the rules themselves, and the
// snapped point is dropped.
int sectionrulerayangle(zdoc_tag* doc, const char* path, int pathlength, const char* ruletypes, zcoord_tag start,
                        float angle, zcoord_tag* hit) {
  const zcoord_tag d{static_cast<float>(std::cos(static_cast<double>(angle))),
                     static_cast<float>(std::sin(static_cast<double>(angle)))};
  zcoord_tag snapped{};
  return sectionruleray(doc, path, pathlength, ruletypes, start, d, 0.0f, hit, &snapped);
}
