// Fitting a push rule drawn with two clicks into its waste region: the
// clicks snapped to the band the rule's axis may use, the rule laid along
// the middle of a narrow channel or swept about the clicks' middle and
// pushed against a nearby edge, then moved, turned and lengthened in a few
// passes until its clearance outline just keeps off the region's edges,
// and finally given a length of the kind's length law.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/cmds/worksheetdocs.h"
#include "core/geom/arcsplit.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/upperboard.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/stripping/componentfit.h"
#include "mfg/stripping/maleboard.h"
#include "mfg/stripping/stripping.h"

namespace {

// Shared distance tolerance: ends closer than this count as joined, x positions within it count as
// lying on the centre line, and a line clipped by less than this still counts as whole.
constexpr float kTol = 0.005f;
constexpr float kPi = 3.14159265f;
// The refinement passes of a fitted rule and the sweep's steps each way.
constexpr int kRefinePasses = 10;
constexpr int kSweepSteps = 25;
// Arcs are measured by their chords; short enough chords keep the error
// within a few thousandths of the radius.
constexpr float kArcStep = 0.2f;
// Just beyond the clipping's boundary tolerance.
constexpr float kOffEdge = 0.025f;

zcoord_tag startof(const zitem* it) {
  zcoord_tag p{};
  itemstartpt(it, &p);
  return p;
}
zcoord_tag endof(const zitem* it) {
  zcoord_tag p{};
  itemendpt(it, &p);
  return p;
}
float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A line item list only (copies), arcs cut into short pieces.
zitem* segmented(const zitem* list) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = list; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) appenditemtail(icopyitem_impl(it), &out, &tail);
  if (out != nullptr) splitarcsbyangle(kArcStep, out);
  clearmsg();
  return out;
}

// Works on a copy, so the caller's list stays as it is. The result belongs to the caller, and an
// empty list gives null.
zitem* placed(const zitem* list, const ztransform_tag& t) {
  zitem* c = icopyitemlist_impl(list, nullptr);
  return c != nullptr ? itransitemlist_impl(&t, c) : nullptr;
}

// Maps rule coordinates to the sheet: local x runs along dir and local y to its left. dir must be
// a unit vector, since nothing here normalises it and a longer one would scale the rule.
ztransform_tag frameat(zcoord_tag origin, zcoord_tag dir) {
  return ztransform_tag{origin.x, origin.y, dir.x, -dir.y, dir.y, dir.x};
}
// A counter-clockwise turn about the origin for positive angles: a quarter turn takes (1, 0) to
// (0, 1).
ztransform_tag turnby(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return ztransform_tag{0.0f, 0.0f, c, -s, s, c};
}

// 1 inside, 2 outside the loops of the items (0 on them).
int16_t whereis(const zitem* loops, zcoord_tag p) {
  zitemtree* t = nullptr;
  // The tree is built from a copy because deleting the tree must not take the caller's loops with
  // it.
  treeadditems(nullptr, icopyitemlist_impl(loops, nullptr), 0, &t);
  // With no loops there is no tree, and the point counts as outside.
  const int16_t r = t != nullptr ? pointinloop(&p, t, kTol) : 2;
  if (t != nullptr) ideletetree_impl(&t);
  clearmsg();
  return r;
}

// The click lies where the rule's axis may not: outside a counter-clockwise
// band, inside a clockwise one.
bool wrongside(const zitem* band, bool clockwise, zcoord_tag p) {
  // A point on the band gives 0 from whereis and so is never on the wrong side, which matters for
  // clicks already snapped to it.
  return whereis(band, p) == (clockwise ? 1 : 2);
}

// The length of the line's pieces on the kept side of the loops.
float keptlength(const zitem* loops, bool keepinside, zcoord_tag a, zcoord_tag b) {
  zitem* l = newlineitem(&a, &b);
  // clipitems rewrites the list in place and may leave several pieces or none, so the length is
  // summed over what is left before it is freed.
  clipitems(loops, nullptr, keepinside, false, 0, &l);
  clearmsg();
  const float kept = listlength(l);
  idelitemlist_impl(&l);
  return kept;
}

// The items of the list whose middle lies left (or right) of x = 0, the
// list split there first.
zitem* halfof(const zitem* list, bool right) {
  zitem* c = icopyitemlist_impl(list, nullptr);
  if (c == nullptr) return nullptr;
  zsize_tag e{};
  itemlistextent(c, &e);
  // The cut makes pieces that straddle the middle end there, so each half gets its own part. The
  // list must already be free of arcs, as splitatx passes those over.
  zlineitem* cut = splitatx(&c, e, 0.0f);
  idelitemlist_impl(reinterpret_cast<zitem**>(&cut));
  zitem* out = nullptr;
  zitem* tail = nullptr;
  while (c != nullptr) {
    zitem* it = c;
    c = c->next;
    it->next = nullptr;
    // A piece whose middle is exactly at x = 0, such as an upright on the centre line, belongs to
    // neither half and is dropped.
    const float mx = 0.5f * (startof(it).x + endof(it).x);
    if (right ? mx > 0.0f : mx < 0.0f) appenditemtail(it, &out, &tail);
    else idelitemlist_impl(&it);
  }
  return out;
}

// The clearance of the shape turned by the angle to the region (both in
// rule coordinates) under it.
float clearancebelow(const zitem* shape, const zitem* region, float angle, float w) {
  // The angle decides which side is measured, because the side of interest is turned to face down.
  // Zero measures below, half a turn above, +90 degrees the left end and -90 degrees the right
  // end. The region goes in unturned, since profileclearance turns it by the same angle.
  zitem* turned = placed(shape, turnby(angle));
  zitem* lower = lowerprofile(turned);
  idelitemlist_impl(&turned);
  if (lower == nullptr) return 0.0f;
  const float c = profileclearance(lower, region, angle, w);
  idelitemlist_impl(&lower);
  return c;
}

}  // namespace

// Lengthens a shape by d about x = 0 without scaling it, so end details keep their form. The shape
// must be centred first. With d = 10, points at -20 and 20 go to -25 and 25, while a point at 0
// stays; a negative d shortens.
void stretchprofile(zitem* list, float d) {
  const float h = 0.5f * d;
  auto push = [h](float x) { return x > kTol ? x + h : x < -kTol ? x - h : x; };
  for (zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zgeomline& g = asline(it)->geom;
    // Pushing an arc's ends separately could move them by different amounts and break its radius,
    // so the centre alone decides the shift for the whole arc.
    if (g.radius > 0.0f) {
      // An arc moves whole with its centre.
      const float dx = push(g.centrex) - g.centrex;
      g.startx += dx;
      g.endx += dx;
      g.centrex += dx;
    } else {
      g.startx = push(g.startx);
      g.endx = push(g.endx);
    }
    // The geometry holds its own length, which must follow the moved ends.
    calcgeomlength(&g);
  }
}

// Takes over the chain, splits it where one item's end does not meet the next one's start, and
// hands back the run nearest the point. The other runs are freed, so pointers into the old chain
// must not be kept.
void keepnearestrun(zcoord_tag point, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  std::vector<zitem*> runs;
  zitem* list = *chain;
  *chain = nullptr;
  zitem* run = nullptr;
  zitem* tail = nullptr;
  while (list != nullptr) {
    zitem* it = list;
    list = list->next;
    it->next = nullptr;
    // The test comes before the item is appended, while tail is still the item before it.
    if (tail != nullptr && dist(endof(tail), startof(it)) > kTol) {
      runs.push_back(run);
      run = tail = nullptr;
    }
    appenditemtail(it, &run, &tail);
  }
  if (run != nullptr) runs.push_back(run);
  if (runs.size() == 1) {
    *chain = runs[0];
    return;
  }
  // If no run yields a nearest position, the first run is kept, so a chain that had items never
  // comes back empty.
  size_t best = 0;
  float bestd = 1e30f;
  for (size_t k = 0; k < runs.size(); ++k) {
    zcoord_tag n{};
    float pos = 0.0f;
    if (nearestlinepos(runs[k], point, &n, &pos) == nullptr) continue;
    const float d = dist(n, point);
    if (d < bestd) {
      bestd = d;
      best = k;
    }
  }
  for (size_t k = 0; k < runs.size(); ++k) {
    if (k == best) *chain = runs[k];
    else idelitemlist_impl(&runs[k]);
  }
}

// Each line or arc of the band offers one candidate, and the lowest score wins. If no item takes
// the click's projection, the click itself is returned.
void snappointtooutline(const zitem* band, zcoord_tag click, float size, zcoord_tag other, zcoord_tag* out) {
  *out = click;
  float best = 1e30f;
  const float ol = dist(other, click);
  for (const zitem* it = band; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zcoord_tag f{};
    float pos = 0.0f, d = 0.0f;
    if (!projpointitem(click, it, &f, &pos, &d)) continue;
    const float len = itemlength(it);
    zcoord_tag cand = f;
    // Ends take precedence over the middle, and on an item shorter than twice size the nearer end
    // wins. With length 10 and size 6, a foot at 4 goes to the start and a foot at 5.5 to the end.
    if (pos < size && pos < 0.5f * len) {
      cand = startof(it);
    } else if ((pos < size && pos >= 0.5f * len) || len - pos < size) {
      cand = endof(it);
    } else {
      zcoord_tag mid{};
      pointalongchain(const_cast<zitem*>(it), 0.5f * len, &mid);
      // Away from the ends the foot itself is the candidate, unless the item's middle is within
      // size of it.
      if (dist(mid, f) < size) cand = mid;
    }
    const float cd = dist(cand, click);
    float c = 0.0f;
    if (ol > 1e-6f && cd > 1e-6f)
      c = ((other.x - click.x) * (cand.x - click.x) + (other.y - click.y) * (cand.y - click.y)) / (ol * cd);
    // c is the cosine between the direction to the other click and the direction to the candidate,
    // so a candidate straight along the rule costs double and one square to it costs its plain
    // distance. A point 3 away sideways (score 3) beats one 2 away along the rule (score 4).
    const float score = cd * (1.0f + c * c);
    if (score < best) {
      best = score;
      *out = cand;
    }
  }
}

// Splits the straight items that cross the upright at x, in place. The returned line, one unit
// taller than the extent at both ends, is not linked into the list and is the caller's to free.
zlineitem* splitatx(zitem** items, const zsize_tag& extent, float x) {
  const zcoord_tag a{x, extent.ymin - 1.0f}, b{x, extent.ymax + 1.0f};
  zlineitem* cut = newlineitem(&a, &b);
  for (zitem* it = items != nullptr ? *items : nullptr; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zcoord_tag s = startof(it), e = endof(it);
    const float lo = std::min(s.x, e.x), hi = std::max(s.x, e.x);
    // An item must reach past x by the tolerance on both sides, so no sliver is cut off and the
    // division below never meets a near-zero width.
    if (lo > x - kTol || hi < x + kTol) continue;
    const zgeomline& g = asline(it)->geom;
    if (g.radius > 0.0f) continue;  // arcs are cut into chords before
    // Linear interpolation along the item: from (0, 0) to (10, 20) cut at x = 4, t is 0.4 and the
    // new point is (4, 8).
    const float t = (x - s.x) / (e.x - s.x);
    const zcoord_tag m{x, s.y + t * (e.y - s.y)};
    // The second part is a copy of the item, so it keeps the item's attributes.
    zitem* second = icopyitem_impl(it);
    makegeomline(&m, &e, &asline(second)->geom);
    makegeomline(&s, &m, &asline(it)->geom);
    second->next = it->next;
    it->next = second;
    // Step onto the new part, so the loop goes on with what followed the original item.
    it = second;
  }
  return cut;
}

// Finds the two levels to which a rule spanning x1 to x2 on the axis can be shifted: first has an
// edge just above it, second an edge just below it. A level that cannot be used comes back as 1e11
// or -1e11, which callers test against 1e10.
void edgesabovebelow(const zitem* items, bool side, float x1, float x2, float* first, float* second) {
  zitem* c = segmented(items);
  zsize_tag e{};
  itemlistextent(c, &e);
  // Cutting at both limits first keeps the part of an edge that runs outside the rule's span from
  // adding to its heights.
  for (float x : {x1, x2}) {
    zlineitem* cut = splitatx(&c, e, x);
    idelitemlist_impl(reinterpret_cast<zitem**>(&cut));
  }
  struct span {
    float y0, y1;
  };
  std::vector<span> parts;
  for (const zitem* it = c; it != nullptr; it = it->next) {
    const zcoord_tag s = startof(it), t = endof(it);
    const float mx = 0.5f * (s.x + t.x);
    if (mx > x1 && mx < x2) parts.push_back({std::min(s.y, t.y), std::max(s.y, t.y)});
  }
  // u and w are the bottom and top of the stack of edges touching the axis. Spans -1..2 and 2..5
  // carry w from 0 to 2 to 5 and u to -1, so the rule may go under -1 or over 5.
  float u = 0.0f, w = 0.0f;
  // Each round can only widen the stack about the axis, so rounds are few;
  // the bound keeps an endless flip impossible.
  for (size_t round = 0; round <= parts.size() + 1; ++round) {
    bool changed = false;
    for (const span& p : parts) {
      if (w >= p.y0 - 0.01f && p.y1 - 0.002f > w) {
        w = p.y1;
        changed = true;
      }
      if (u > p.y0 + 0.002f && u <= p.y1 + 0.01f) {
        u = p.y0;
        changed = true;
      }
    }
    if (!changed) break;
  }
  // Where the axis was not carried down or up by a touching edge, the nearest edge clear of it on
  // that side is taken instead: the lowest bottom above for u, the highest top below for w.
  if (!(u < 0.0f && w > 0.0f)) {
    if (u == 0.0f) {
      u = 1e11f;
      for (const span& p : parts)
        if (p.y0 > kTol) u = std::min(u, p.y0);
    }
    if (w == 0.0f) {
      w = -1e11f;
      for (const span& p : parts)
        if (p.y1 < -kTol) w = std::max(w, p.y1);
    }
  }
  // A level holds only when the rule laid there keeps wholly to the kept
  // side. It lies on an edge, which the clipping takes as boundary (within
  // its tolerance of 0.02) and drops, so it is tried just beyond that
  // tolerance off the edge.
  auto holds = [&](float level, float away) {
    if (std::fabs(level) >= 1e10f) return false;
    const float y = level + away;
    return keptlength(c, side, {x1, y}, {x2, y}) > x2 - x1 - kTol;
  };
  // u is tried a little lower and w a little higher, each away from the edge it rests on.
  if (!holds(u, -kOffEdge)) u = 1e11f;
  if (!holds(w, kOffEdge)) w = -1e11f;
  idelitemlist_impl(&c);
  *first = u;
  *second = w;
}

// Both lists are copied with arcs cut to chords before measuring. Zero stands both for touching
// and for nothing to measure, so a rule with no edge facing it is not moved.
float leastgap(const zitem* profile, const zitem* wall) {
  zitem* p = segmented(profile);
  zitem* q = segmented(wall);
  const float g = p != nullptr && q != nullptr ? fitclearance(p, q, 0.0f) : 0.0f;
  idelitemlist_impl(&p);
  idelitemlist_impl(&q);
  return g >= 1e10f ? 0.0f : g;
}

// The profile must already be turned so that the side to measure faces down; only the region is
// turned here. Profile and region get the same sideways shift, which centres the profile and
// leaves the gap between them unchanged.
float profileclearance(const zitem* profile, const zitem* region, float angle, float w) {
  zsize_tag e{};
  itemlistextent(profile, &e);
  if (isextentempty(&e)) return 0.0f;
  const float width = e.xmax - e.xmin;
  // The wall is taken narrower than the profile at both sides, so an edge beside its corners does
  // not count as under it. With a width of 10 and w of 5, 1.5 is left off each side and 7 remains.
  const float inner = std::min(std::fabs(w), 0.15f * width);
  const float shift = -0.5f * (e.xmin + e.xmax);
  const ztransform_tag move{shift, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  zitem* prof = placed(profile, move);
  zitem* reg = segmented(region);
  if (reg != nullptr) {
    const ztransform_tag t = composedtrans(turnby(angle), move);
    reg = itransitemlist_impl(&t, reg);
  }
  zitem* wall = guidestretch(reg, width - 2.0f * inner);
  const float gap = wall != nullptr ? leastgap(prof, wall) : 0.0f;
  idelitemlist_impl(&wall);
  idelitemlist_impl(&reg);
  idelitemlist_impl(&prof);
  return gap;
}

// Lays a rule of half length l along the middle of the channel between two walls. The result is
// the summed distance of the rule's ends from the clicks, smaller being better. It is 1e10 when
// there is no fit, and then transform is left untouched.
float twosidedrulefit(const zitem* band, zcoord_tag p1, zcoord_tag p2, float l, ztransform_tag* transform) {
  const float m = dist(p1, p2);
  if (m < kTol || l <= kTol) return 1e10f;
  const zcoord_tag dir{(p2.x - p1.x) / m, (p2.y - p1.y) / m};
  const ztransform_tag frame = frameat({(p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f}, dir);
  zitem* local = segmented(band);
  if (local == nullptr) return 1e10f;
  // In this frame the clicks lie on the x axis at equal distances from the origin, so the walls
  // are simply below and above.
  const ztransform_tag into = invertedtrans(frame);
  local = itransitemlist_impl(&into, local);
  zitem* below = guidestretch(local, 2.0f * l);
  // guidestretch is used for the lower wall, so the upper one is found by turning the band half
  // round. A half turn undoes itself, so the same transform brings the wall back; reversing the
  // list then makes equal fractions of both walls face each other.
  const ztransform_tag half = turnby(kPi);
  zitem* turned = placed(local, half);
  zitem* above = guidestretch(turned, 2.0f * l);
  idelitemlist_impl(&turned);
  idelitemlist_impl(&local);
  if (above != nullptr) {
    above = itransitemlist_impl(&half, above);
    reverseitemlist(&above);
  }
  const float lb = listlength(below), la = listlength(above);
  float score = 1e10f;
  // Both walls must be longer than half the rule, or the stations along them would say little
  // about the channel.
  if (lb > l && la > l) {
    auto at = [](zitem* wall, float length, float f) {
      zcoord_tag p{};
      pointalongchain(wall, f * length, &p);
      return p;
    };
    // Eleven stations, tenths of each wall's length, are compared to find the narrowest place.
    int waist = 0;
    float narrowest = 1e30f;
    for (int i = 0; i <= 10; ++i) {
      const float d = dist(at(below, lb, i / 10.0f), at(above, la, i / 10.0f));
      if (d < narrowest) {
        narrowest = d;
        waist = i;
      }
    }
    // The midpoint of two facing stations is only a first guess: the nearest point of each wall to
    // it is looked up, and the middle and width are taken between those two.
    auto middle = [&](float f, float* width) {
      const zcoord_tag a = at(below, lb, f), b = at(above, la, f);
      const zcoord_tag mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
      zcoord_tag na = a, nb = b;
      float pos = 0.0f;
      nearestlinepos(below, mid, &na, &pos);
      nearestlinepos(above, mid, &nb, &pos);
      *width = dist(na, nb);
      return zcoord_tag{(na.x + nb.x) * 0.5f, (na.y + nb.y) * 0.5f};
    };
    // k is a second station three tenths away on the side with more room, j a check station two
    // tenths away on the other side. A waist at 4 gives k = 7 and j = 2; a waist at 1 gives j =
    // -1, which is off the wall and rules out a true waist.
    const int k = waist < 6 ? waist + 3 : waist - 3;
    const int j = waist < 6 ? waist - 2 : waist + 2;
    float wt = 0.0f, wk = 0.0f, wj = 0.0f;
    const zcoord_tag mt = middle(waist / 10.0f, &wt);
    const zcoord_tag mk = middle(k / 10.0f, &wk);
    zcoord_tag d{1.0f, 0.0f};
    // A true waist is narrower than both neighbours by more than the tolerance. The rule then
    // keeps the clicks' direction through the waist's middle; otherwise it follows the line
    // between the two middles.
    const bool truewaist = j >= 0 && j <= 10 && (middle(j / 10.0f, &wj), wt + kTol < wk && wt + kTol < wj);
    if (!truewaist) {
      // The middles are ordered by station, so the direction runs the same way whichever side k
      // lies on.
      const zcoord_tag lo = k < waist ? mk : mt, hi = k < waist ? mt : mk;
      const float dl = dist(lo, hi);
      if (dl > 1e-6f) d = {(hi.x - lo.x) / dl, (hi.y - lo.y) / dl};
    }
    // A centre line nearly square to the clicks has no usable crossing with their perpendicular,
    // and the division by d.x would blow up; the score then stays at 1e10.
    if (std::fabs(d.x) > 1e-4f) {
      // The centre line through the waist's middle, taken where it crosses
      // the clicks' perpendicular.
      const float b = mt.y - d.y * mt.x / d.x;
      const ztransform_tag line = frameat({0.0f, b}, d);
      const ztransform_tag place = composedtrans(line, frame);
      zcoord_tag e1{}, e2{};
      transpoint(-l, 0.0f, &place, &e1);
      transpoint(l, 0.0f, &place, &e2);
      score = dist(e1, p1) + dist(e2, p2);
      *transform = place;
    }
  }
  idelitemlist_impl(&below);
  idelitemlist_impl(&above);
  return score;
}

namespace {

// The kind's worksheet rebuilt at the length: its rule items and its outline
// as one closed counter-clockwise chain; false when it is not kept open or
// the rebuild leaves no outline.
bool rebuiltatlength(const zruleparams* rule, float length, zitem** items, zitem** outline) {
  *items = *outline = nullptr;
  if (rule->worksheet == nullptr) return false;
  *items = worksheetitemsatlength(rule->worksheet, 1, length);
  splitshapeoutline(items, false, outline, nullptr, nullptr, kRuleElementOutline);
  clearmsg();
  if (*outline == nullptr) {
    idelitemlist_impl(items);
    return false;
  }
  // A fixed direction makes the sign of a later offset mean the same for each rebuilt outline.
  if (calcchainarea(*outline) < 0.0f) reverseitemlist(outline);
  return true;
}

}  // namespace

// Returns the rule's clearance outline at the length, centred on the origin with the rule along x,
// or null if none can be made. A rebuilt worksheet is preferred to stretching the stored outline.
// The caller frees the result.
zitem* ruleelementoutline(const zruleparams* rule, float offset, float length) {
  zitem* out = nullptr;
  zitem* rebuilt = nullptr;
  if (rule->defaultprofile != 0) {
    // The offset is already in the half height here, so the offsetting further down is left to the
    // other kinds.
    out = profilecircle(rule->profile.halfheight + offset, length, kRuleElementOutline);
  } else if (rebuiltatlength(rule, length, &rebuilt, &out)) {
    idelitemlist_impl(&rebuilt);
  } else {
    out = icopyitemlist_impl(rule->profile.outline, nullptr);
    zsize_tag own{};
    itemlistextent(rule->profile.items, &own);
    // The length is that of the items, not of the outline, which may stand out beyond them. With
    // items 30 long and an outline of 34, a length of 50 stretches the outline by 20 to 54.
    const float ownlength = isextentempty(&own) ? 0.0f : own.xmax - own.xmin;
    zsize_tag e{};
    itemlistextent(out, &e);
    if (out != nullptr) {
      // stretchprofile pushes points away from x = 0, so the outline has to be centred before it.
      const ztransform_tag c{-(e.xmin + e.xmax) * 0.5f, -(e.ymin + e.ymax) * 0.5f, 1, 0, 0, 1};
      out = itransitemlist_impl(&c, out);
      stretchprofile(out, length - ownlength);
    }
  }
  if (rule->defaultprofile == 0) {
    if (out != nullptr && std::fabs(offset) > kTol) {
      zitem* grown = offsetchaincopy(offset, 0, 0, out);
      clearmsg();
      // If the offset fails, the outline is kept at its plain size.
      if (grown != nullptr) {
        idelitemlist_impl(&out);
        out = grown;
      }
    }
  }
  zsize_tag e{};
  itemlistextent(out, &e);
  if (out != nullptr && !isextentempty(&e)) {
    // Centred once more at the end, because a rebuilt outline has not been centred yet and an
    // offset may shift the middle.
    const ztransform_tag c{-(e.xmin + e.xmax) * 0.5f, -(e.ymin + e.ymax) * 0.5f, 1, 0, 0, 1};
    out = itransitemlist_impl(&c, out);
  }
  return out;
}

// Returns the outline and the rule items in one list, laid out like ruleelementoutline so that the
// same transform places both. The caller frees it.
zitem* ruleprofileshape(const zruleparams* rule, float length) {
  zitem* out = ruleelementoutline(rule, 0.0f, length);
  if (rule->defaultprofile != 0 || rule->profile.items == nullptr) {
    // A rule without items of its own is shown as a single straight line of the full length.
    const zcoord_tag a{-0.5f * length, 0.0f}, b{0.5f * length, 0.0f};
    zlineitem* l = newlineitem(&a, &b);
    l->typecode = kRuleMaleRule;
    l->pointage = static_cast<int16_t>(rule->pointage);
    appenditem(&out, l);
    return out;
  }
  zitem* items = nullptr;
  zitem* outline = nullptr;
  if (rebuiltatlength(rule, length, &items, &outline)) {
    // Rebuilt at the length: its items centred as its outline is.
    zsize_tag e{};
    itemlistextent(outline, &e);
    idelitemlist_impl(&outline);
    // The items are moved by the outline's centre, not their own; otherwise items that sit off
    // centre in the outline would shift against it.
    const ztransform_tag c{-(e.xmin + e.xmax) * 0.5f, -(e.ymin + e.ymax) * 0.5f, 1, 0, 0, 1};
    iappitemlist_impl(itransitemlist_impl(&c, items), &out);
    return out;
  }
  // A named kind's items stretched with its outline, centred alike.
  items = icopyitemlist_impl(rule->profile.items, nullptr);
  zsize_tag oe{};
  itemlistextent(rule->profile.outline, &oe);
  zsize_tag own{};
  itemlistextent(items, &own);
  if (!isextentempty(&oe)) {
    const ztransform_tag c{-(oe.xmin + oe.xmax) * 0.5f, -(oe.ymin + oe.ymax) * 0.5f, 1, 0, 0, 1};
    items = itransitemlist_impl(&c, items);
  }
  // The growth is worked out from the items' own length, as in ruleelementoutline, so items and
  // outline stay matched.
  stretchprofile(items, length - (isextentempty(&own) ? 0.0f : own.xmax - own.xmin));
  iappitemlist_impl(items, &out);
  return out;
}

// Tests a placed rule by clipping its outline to the kept side of the region and comparing lengths
// before and after.
bool rulefitsinregion(const zitem* region, bool clockwise, const zruleparams* rule, float length,
                      const ztransform_tag& transform) {
  // Without a region nothing fits, so placepushrule then answers 3 for any type but 3.
  if (region == nullptr) return false;
  zitem* outline = ruleelementoutline(rule, 0.0f, length);
  if (outline == nullptr) return false;
  if (calcchainarea(outline) < 0.0f) reverseitemlist(&outline);
  // The outline is drawn in by 0.03 so that a rule resting on an edge still fits. The reversal
  // above is needed because the sign of the offset depends on the chain's direction. If drawing in
  // fails, the full outline is tested.
  zitem* shrunk = offsetchaincopy(-0.03f, 1, 0, outline);
  clearmsg();
  if (shrunk == nullptr) shrunk = icopyitemlist_impl(outline, nullptr);
  idelitemlist_impl(&outline);
  shrunk = itransitemlist_impl(&transform, shrunk);
  const float before = listlength(shrunk);
  clipitems(region, nullptr, !clockwise, false, 0, &shrunk);
  clearmsg();
  const float kept = listlength(shrunk);
  idelitemlist_impl(&shrunk);
  // A small loss is accepted: with a half height of 1, up to 0.2 of the outline's length may fall
  // outside.
  return kept > before - 0.2f * rule->profile.halfheight;
}

// Returns 1 when the rule may be placed and 3 when the transform and length are only for show. The
// steps build on one another: snap the clicks, search for a position, refine it, test the fit,
// join an existing rule, then apply the length law. What extra holds afterwards belongs to the
// caller.
int placepushrule(zdoc_tag* doc, const zruleparams* rule, zcoord_tag first, const zitem* existing,
                  unsigned char existingend, const zitem* region, zcoord_tag second, float firstsize, float secondsize,
                  float step, int type, ztransform_tag* transform, float* length, zitem** extra) {
  *extra = nullptr;
  const float h = rule->profile.halfheight;
  const float a = secondsize, b = firstsize;
  const bool onfirst = existing != nullptr;
  bool clockwise = false;
  zitem* band = nullptr;
  if (region != nullptr) {
    clockwise = calcchainarea(region) < 0.0f;
    // Offsetting by the half height turns limits for the rule's body into limits for its axis,
    // which can then be tested as a bare line.
    band = offsetchaincopy(-h, type == 3 ? 1 : 0, 0, region);
    clearmsg();
    keepnearestrun(first, &band);
  }
  int result = 1;
  zcoord_tag p1 = first, p2 = second;
  zitemtree* s2 = nullptr;
  unsigned char e2 = 0;
  // A rule found near the second click moves p2 onto it, and that end is then not snapped to the
  // band.
  const bool onsecond = findmalerulenear(doc, &p2, a, &s2, &e2) != nullptr;
  if (band != nullptr) {
    // Both snaps look at the clicks as they were before either moved, so the result does not
    // depend on which is snapped first.
    const zcoord_tag o1 = p1, o2 = p2;
    auto snap = [&](zcoord_tag* p, float size, zcoord_tag other) {
      zcoord_tag to{};
      snappointtooutline(band, *p, size, other, &to);
      const float d = dist(to, *p);
      if (wrongside(band, clockwise, *p)) {
        // A click on the wrong side is pulled in from farther away than one on the right side:
        // with size 2 and h = 1, from 10 instead of 2. Beyond that the rule is not placed.
        if (d < size + 8.0f * h) *p = to;
        else result = 3;
      } else if (d < size) {
        *p = to;
      }
    };
    if (!onfirst) snap(&p1, b, o2);
    if (!onsecond) snap(&p2, a, o1);
  }
  float m = dist(p1, p2);
  const float l0 = rule->profile.minlength;
  zcoord_tag d{1.0f, 0.0f};
  if (m > 1e-6f) d = {(p2.x - p1.x) / m, (p2.y - p1.y) / m};
  const zcoord_tag mid{(p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f};
  if (m < 0.25f * l0 || m < kTol) {
    // Too short to be meant: shown pushed apart to a quarter of the
    // shortest rule, and not placed.
    *length = std::max(0.25f * l0, kTol);
    *transform = frameat(mid, d);
    idelitemlist_impl(&band);
    return 3;
  }
  // The search tests a line shorter than the clicks by allow at each end, leaving the ends to the
  // refinement. It never drops below half the distance: with a = 2 and h = 1, clicks 20 apart test
  // 14, while clicks 8 apart cut allow from 3 to 2 and test 4.
  float allow = a + h;
  if (0.5f * m > m - 2.0f * allow) allow = 0.25f * m;
  const float l = 0.5f * m - allow;

  // The search: 0 straight, 1 against the edge above, 2 along the
  // channel's middle, 3 against the edge below; -1 none.
  int found = -1;
  ztransform_tag t = frameat(mid, d);
  // A rule joined at both ends is left straight between its joints, except for type 1.
  if (band != nullptr && result == 1 && (type == 0 || type == 1) && (!(onfirst && onsecond) || type == 1)) {
    if (type == 1) {
      ztransform_tag fit{};
      // The limit allows for the tested line being short by allow at both ends, plus the snap size
      // and half height at each.
      if (twosidedrulefit(band, p1, p2, l, &fit) < 2.0f * (a + h + allow)) {
        t = fit;
        found = 2;
      }
    }
    if (found < 0) {
      // The sweep reaches 25 degrees each way up to a distance of 25. Beyond that it shrinks with
      // the distance, so the ends swing about equally far: at 50 it is 12.5 degrees.
      const float half = m > 25.0f ? 10.908306f / m : 0.43633226f;
      const int steps = m < 5.0f ? 5 : kSweepSteps;
      zitem* seg = segmented(band);
      float best = 1e30f;
      for (int i = -steps; i <= steps; ++i) {
        const float angle = half * static_cast<float>(i) / static_cast<float>(steps);
        const float c = std::cos(angle), sn = std::sin(angle);
        const ztransform_tag frame = frameat(mid, {d.x * c - d.y * sn, d.x * sn + d.y * c});
        const ztransform_tag into = invertedtrans(frame);
        zitem* local = placed(seg, into);
        auto score = [&](float level) {
          zcoord_tag q1{}, q2{};
          transpoint(-l, level, &frame, &q1);
          transpoint(l, level, &frame, &q2);
          return dist(q1, p1) + dist(q2, p2);
        };
        auto take = [&](float sc, int kind, float level) {
          // A tie keeps the candidate taken earlier, so the order of the calls matters.
          if (sc >= best) return;
          best = sc;
          found = kind;
          // The level is applied in rule coordinates before the frame, which moves the rule square
          // to its swept direction.
          t = composedtrans(ztransform_tag{0.0f, level, 1, 0, 0, 1}, frame);
        };
        // The straight position counts only if the whole tested line is on the kept side.
        if (keptlength(local, !clockwise, {-l, 0.0f}, {l, 0.0f}) > 2.0f * l - kTol) take(score(0.0f), 0, 0.0f);
        float u = 0.0f, w = 0.0f;
        edgesabovebelow(local, !clockwise, -l, l, &u, &w);
        // Taking a off the score favours resting against an edge: it wins over a straight position
        // unless its ends lie farther from the clicks by a or more in total.
        if (std::fabs(u) < 1e10f) take(score(u) - a, 1, u);
        if (std::fabs(w) < 1e10f) take(score(w) - a, 3, w);
        idelitemlist_impl(&local);
      }
      idelitemlist_impl(&seg);
      if (found < 0) result = 3;
    }
  }

  float len = m;
  if (found < 0) {
    t = frameat(mid, d);
    if (type == 3 && band != nullptr) {
      // The bent rule: the shorter way along the band between the clicks.
      zitem* loop = icopyitemlist_impl(band, nullptr);
      // The closed band is opened at the first click and cut at the second, which leaves two ways
      // between them.
      splitchainatpoint(p1, &loop);
      zitem* rest = cutchainatpoint(p2, &loop);
      clearmsg();
      zitem* way = loop;
      if (rest != nullptr && (way == nullptr || listlength(rest) < listlength(way))) {
        idelitemlist_impl(&way);
        way = rest;
        // The remaining part runs from the second click back to the first, so it is reversed to
        // start at the first like the other way does.
        reverseitemlist(&way);
      } else {
        idelitemlist_impl(&rest);
      }
      setlistattrs(way, rule->pointage, kRuleMaleRule, 0);
      *extra = way;
      // The bent rule is already in sheet coordinates, so its transform is the identity.
      t = ztransform_tag{0, 0, 1, 0, 0, 1};
    } else if (type == 2 && band != nullptr) {
      // The clicks may lie on the band itself, so it is widened slightly before the test. The clip
      // then keeps what lies on the forbidden side, and 0.01 of it is enough to refuse the rule.
      zitem* wider = offsetchaincopy(0.025f, 0, 1, band);
      clearmsg();
      if (wider != nullptr) {
        zitem* line = newlineitem(&p1, &p2);
        clipitems(wider, nullptr, clockwise, false, 0, &line);
        clearmsg();
        if (listlength(line) >= 0.01f) result = 3;
        idelitemlist_impl(&line);
        idelitemlist_impl(&wider);
      }
    }
  } else {
    // The rule keeps just clear of the region: each pass measures how far
    // its outline lies from the edges beside it and ahead of its ends, and
    // moves, turns and lengthens it by what it finds.
    const bool against = found == 1 || found == 3;
    // The sign points towards the edge: up for an edge above, down for one below. Rules found
    // straight or in mid-channel skip shift and turn and are corrected at their ends alone.
    const float sgn = found == 1 ? 1.0f : -1.0f;
    const float edgeangle = found == 1 ? kPi : 0.0f;
    // Caps the sideways step of one pass, so a misleading clearance cannot throw the rule far off.
    // With a = 2, h = 1 and allow = 3 the cap is 1.
    const float limit = std::min({allow, h, a + 1.5f * h});
    zitem* reg = segmented(region);
    for (int pass = 0; pass < kRefinePasses; ++pass) {
      // The outline is made anew each pass because the length may have changed in the last one.
      zitem* outline = ruleelementoutline(rule, 0.0f, len);
      zitem* o = segmented(outline);
      idelitemlist_impl(&outline);
      const ztransform_tag into = invertedtrans(t);
      zitem* local = placed(reg, into);
      zitem* left = halfof(o, false);
      zitem* right = halfof(o, true);
      float shift = 0.0f, turn = 0.0f;
      if (against) {
        const float c = clearancebelow(o, local, edgeangle, h);
        shift = sgn * std::clamp(c, -limit, limit);
        // The difference of the two halves' clearances shows the tilt against the edge: a larger
        // gap on the right means that end must swing towards it.
        turn = clearancebelow(right, local, edgeangle, h) - clearancebelow(left, local, edgeangle, h);
        // A difference beyond allow is not taken for a tilt. The last pass does not turn, since no
        // pass would follow to correct the clearances a turn upsets.
        if (std::fabs(turn) > allow || pass == kRefinePasses - 1) turn = 0.0f;
      }
      auto correction = [&](float c) {
        // An end gap wider than h is open room and is not filled, and an overlap deeper than 1.5h
        // + a is ignored.
        if (c < -(1.5f * h + a) || c > h) return 0.0f;
        // Shift and turn in the same pass change the end gaps too, so an end correction that does
        // not clearly outweigh them is halved. With a shift of 0.4, a gap of 0.1 gives 0.05 while
        // 0.3 is used in full.
        return 2.0f * std::fabs(c) > std::fabs(shift) && 2.0f * std::fabs(c) > std::fabs(turn) ? c : 0.5f * c;
      };
      const float far = correction(clearancebelow(right, local, -0.5f * kPi, h));
      // Negated so that near and far are both displacements along x: a gap at the left end moves
      // that end towards negative x.
      const float near = -correction(clearancebelow(left, local, 0.5f * kPi, h));
      idelitemlist_impl(&left);
      idelitemlist_impl(&right);
      idelitemlist_impl(&local);
      idelitemlist_impl(&o);
      // The tilt in radians is the difference in gap over the length; the sign is reversed for an
      // edge below, where closing the right gap turns the rule clockwise.
      const float dtheta = len > kTol ? sgn * turn / len : 0.0f;
      ztransform_tag moveby = turnby(dtheta);
      // Moving the ends by near and far moves the centre by their mean. With far = 0.4 and near =
      // -0.2 the rule grows by 0.6 and its centre moves by 0.1.
      moveby.tx = 0.5f * (near + far);
      moveby.ty = shift;
      // The correction was measured in rule coordinates, so it goes before the placement in the
      // composition.
      t = composedtrans(moveby, t);
      len = std::max(len + far - near, kTol);
      if (std::fabs(far) + std::fabs(near) + std::fabs(shift) + std::fabs(turn) < 1e-4f) break;
    }
    idelitemlist_impl(&reg);
  }
  idelitemlist_impl(&band);

  if (result == 1 && type != 3) {
    if (!rulefitsinregion(region, clockwise, rule, len, t)) result = 3;
    if (result == 1 && onfirst) {
      // The join works on copies, so the fitted rule is still there for show if the extended one
      // does not fit.
      ztransform_tag jt = t;
      float jl = len;
      zcoord_tag at{};
      zlineitem* join = extendexistingrule(existing, existingend, &jl, &jt, &at);
      if (join != nullptr) {
        if (rulefitsinregion(region, clockwise, rule, jl, jt)) {
          t = jt;
          len = jl;
          *extra = join;
        } else {
          idelitemlist_impl(reinterpret_cast<zitem**>(&join));
          result = 3;
        }
      }
    }
  }
  if (result == 1 && type != 3) {
    // The length law; a new length keeps the rule's start where it is.
    const float own = rule->profile.step;
    const float s = own > 0.0f ? own : step;
    auto at = [&](float nl) {
      // The centre moves along the rule by half the change. Going from 20 to 24 shifts it by 2,
      // and the start stays at -10 in the old coordinates.
      return composedtrans(ztransform_tag{0.5f * (nl - len), 0.0f, 1, 0, 0, 1}, t);
    };
    // A rule joined to an existing one may be shorter than the least length; it goes to the step
    // rounding instead.
    if (len < l0 && !onfirst) {
      // Stretched to the least length from its start; a stretch that
      // leaves the region is shown but not placed.
      t = at(l0);
      len = l0;
      if (!rulefitsinregion(region, clockwise, rule, len, t)) result = 3;
    } else if (s > 0.0f) {
      // Rounds to the nearest whole number of steps from the least length, downwards for a shorter
      // rule. With l0 = 30 and s = 4, a length of 37 gives k = 2 and a new length of 38.
      const float k = std::trunc(std::fabs(len - l0) / s + 0.5f) * (len < l0 ? -1.0f : 1.0f);
      const float nl = l0 + k * s;
      // Lengths under one step are left alone. When the kind has no step of its own, the given
      // step is applied only if it changes the length by less than a.
      if (!(nl < s) && !(own <= 0.0f && std::fabs(nl - len) >= a)) {
        if (rulefitsinregion(region, clockwise, rule, nl, at(nl))) {
          t = at(nl);
          len = nl;
        } else if (k > 0.0f && nl >= 2.0f * s) {
          // A rule that fits neither on the step nor one step shorter has
          // no length of its law here.
          if (rulefitsinregion(region, clockwise, rule, nl - s, at(nl - s))) {
            t = at(nl - s);
            len = nl - s;
          } else {
            result = 3;
          }
        }
      }
    }
  }
  *transform = t;
  *length = len;
  clearmsg();
  return result;
}
