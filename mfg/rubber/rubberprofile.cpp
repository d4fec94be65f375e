/*
 * Builds the closed outline of a rubber band laid along one rule, straight or arc, which widens in
 * up to two chamfered steps from each end towards the middle. profilerubber drives it: it draws a
 * copy of the rule out to nearby items, has profileband lay the outline, and then cuts that to the
 * one-up, the waste regions, the obstacles and the crossing edges. profileband asks profilesteps
 * for the measures at each end and strings the corners together with the two append functions.
 * Returned chains belong to the caller.
 */
#include "mfg/rubber/rubberprofile.h"

#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "core/model/item.h"
#include "core/lang/message.h"
#include "core/mfg/wasteregions.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberedges.h"

namespace {

constexpr float kDegree = 0.01745329f;

// Half widths, measured to either side of the rule: g at its end, f after the first chamfer, h in
// the middle. a1 and a2 are the chamfer angles in radians.
struct steps {
  float g, f, h, a1, a2;
};

// The steps add up: base 2, step one 1 and step two 3 give g 2, f 3, h 6. Above class 20 the A set
// takes its h from the B sums, so an A end and a B end reach the same half width.
steps stepsof(const zRubberParams* p, bool setb, int edgeclass) {
  steps s{};
  if (setb) {
    s = {p->creaseBaseB, p->creaseBaseB + p->creaseStep1B, 0, p->creaseAngle1B * kDegree, p->creaseAngle2B * kDegree};
    s.h = s.f + p->creaseStep2B;
  } else {
    s = {p->creaseBaseA, p->creaseBaseA + p->creaseStep1A, 0, p->creaseAngle1A * kDegree, p->creaseAngle2A * kDegree};
    s.h = edgeclass > 20 ? p->creaseBaseB + p->creaseStep1B + p->creaseStep2B : s.f + p->creaseStep2A;
  }
  return s;
}

zitem* profileband(const zRubberParams* params, const zrubbercontext* layout, int edgeclass, const zitem* rule);

}  // namespace

// Works on copies, so region and piece stay as they are. Without largestonly the items of all
// resulting loops come back in one list; no loop gives null.
zitem* combinedloops(const zitem* region, const zitem* piece, int mode, bool largestonly) {
  zholesec* loops = nullptr;
  zitem* a = icopyitemlist_impl(region, nullptr);
  combineloops(a, nullptr, icopyitemlist_impl(piece, nullptr), nullptr, static_cast<int16_t>(mode), &loops);
  idelitemlist_impl(&a);
  clearmsg();
  zitem* out = nullptr;
  float best = -1;
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    zitem* flat = r->items;
    if (r->tree != nullptr) gettreeitems(r->tree, &flat);
    if (flat == nullptr) continue;
    // Loops may run either way round, so the absolute area is compared. Starting best at -1 lets
    // even a loop of zero area be taken.
    const float ar = std::fabs(calcchainarea(flat));
    if (largestonly) {
      if (ar > best) {
        idelitemlist_impl(&out);
        out = icopyitemlist_impl(flat, nullptr);
        best = ar;
      }
    } else {
      iappitemlist_impl(icopyitemlist_impl(flat, nullptr), &out);
    }
  }
  deletelooplist(&loops);
  return out;
}

namespace {

// Only straight or arc line items are dropped for being short; other item types stay whatever
// their length.
void droptinyitems(zitem** list) {
  for (zitem** slot = list; *slot != nullptr;) {
    zitem* it = *slot;
    if (it->type == ITEM_LINE && static_cast<zlineitem*>(it)->geom.length < 0.005f) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      slot = &it->next;
    }
  }
}

// Distances from the rule's end to where each chamfer finishes, as rise times cotangent. With g 2,
// f 3, h 6 and both angles 45 degrees, m is 1 and l is 4. Angles near zero are caught first, as
// the sine would make the division blow up.
void lengths(const steps& s, float* m, float* l) {
  *m = s.a1 < 0.005f ? 0.0f : (s.f - s.g) * std::cos(s.a1) / std::sin(s.a1);
  *l = s.a2 < 0.00001f ? *m : *m + (s.h - s.f) * std::cos(s.a2) / std::sin(s.a2);
}

}  // namespace

// The last item supplies the starting point and the pattern for the new line, so an empty list
// stays empty.
void appendlineto(zcoord_tag point, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  const zitem* last = laserpath::tailof(*list);
  appenditem(list, laserpath::straightcopy(last, laserpath::endof(last), point));
}

// Appends an arc about the rule's centre, or a plain line when the rule is straight. The point
// should be as far from the centre as the list's end, because the radius is taken from that end
// alone.
void appendparallelto(const zgeomline* rule, zcoord_tag point, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  if (rule == nullptr || rule->radius < 0 || rule->sweep == 0) {
    appendlineto(point, list);
    return;
  }
  const zitem* last = laserpath::tailof(*list);
  const zcoord_tag from = laserpath::endof(last);
  zitem* arc = laserpath::straightcopy(last, from, point);
  zgeomline& g = static_cast<zlineitem*>(arc)->geom;
  const double cx = rule->centrex, cy = rule->centrey;
  const double sign = rule->sweep > 0 ? 1.0 : -1.0;
  // The turn from the start to the point about the centre: with the rule
  // when it lies within the rule's sweep, else back against it.
  const double twopi = 6.283185307179586;
  double turn = sign * (std::atan2(point.y - cy, point.x - cx) - std::atan2(from.y - cy, from.x - cx));
  turn = std::fmod(turn, twopi);
  if (turn < 0) turn += twopi;
  // Example: the rule sweeps +90 degrees and the edge runs from 80 back to 10. The turn comes out
  // as 290, more than 90, so the sweep becomes -(360 - 290) = -70.
  const double sweep = turn <= std::fabs(rule->sweep) + 1e-3 ? sign * turn : -sign * (twopi - turn);
  g.centrex = rule->centrex;
  g.centrey = rule->centrey;
  g.radius = static_cast<float>(std::hypot(from.x - cx, from.y - cy));
  g.sweep = static_cast<float>(sweep);
  // The item was made as a straight chord, so its length must be worked out again once the arc
  // values are in.
  calcgeomlength(&g);
  appenditem(list, arc);
}

// Gives the chamfer distances m and l and the half widths g, f and h for one end of the rule. A
// nonzero side forces the B set for classes above 20.
void profilesteps(const zRubberParams* params, const zrubbercontext* layout, float length, int edgeclass, int side,
                  int end, float* m, float* l, float* g, float* f, float* h) {
  const bool flat = layout != nullptr && layout->covermode != 0 && layout->coverflag == 0;
  if (flat) {
    *g = *f = *h = params->flatWidth;
    *m = *l = 0;
    return;
  }
  // With side 0, class 21 uses A at end 0 and B at end 1, class 22 uses B at both, and class 23
  // uses B at end 0 and A at end 1.
  bool setb = edgeclass > 20 && (side != 0 || (end == 0 && edgeclass > 21) || (end == 1 && edgeclass < 23));
  steps s = stepsof(params, setb, edgeclass);
  lengths(s, m, l);
  const float c = length / 2;
  // An A profile too long for half the rule gives way to B first; only if that does not fit either
  // is it cut short below.
  if (c < *l && edgeclass > 20 && !setb) {
    s = stepsof(params, true, edgeclass);
    lengths(s, m, l);
  }
  if (c < *l) {
    // Cuts the profile off at mid-rule. With g 2, f 3, h 6 and 45 degrees (m 1, l 4), a length of
    // 6 gives c 3, so h is 3 + 2 = 5 and l is 3. A length of 1.5 ends within the first chamfer: f
    // and h are both 2.75.
    if (c < *m) {
      s.h = s.f = s.g + c * std::tan(s.a1);
      *l = *m = c;
    } else {
      s.h = s.f + (c - *m) * std::tan(s.a2);
      *l = c;
    }
  }
  *g = s.g;
  *f = s.f;
  *h = s.h;
}

zitem* profilerubber(zdoc_tag* doc, const zRubberParams* params, const zrubbercontext* layout, int edgeclass,
                     const zitem* neighbours, const zitemgroup* obstacles, const zitemgroup* edges, const zitem* rule) {
  if (params == nullptr || rule == nullptr || rule->type != ITEM_LINE) return nullptr;
  // The one-up that holds the rule: the rule drawn out to the items it
  // nearly meets there.
  const zpathlist* oneup = nullptr;
  // A copy is drawn out, since the caller's rule is const and is still needed unchanged for the
  // notches.
  zitem* drawn = icopyitem_impl(rule);
  drawn->next = nullptr;
  {
    zcoord_tag mid{};
    igetmidpt_impl(rule, &mid);
    zsize_tag re;
    iitemextent_impl(rule, &re);
    for (const zpathlist* o = layout != nullptr ? layout->oneups : nullptr; o != nullptr; o = o->next) {
      if (o->extent.xmax < re.xmin || re.xmax < o->extent.xmin || o->extent.ymax < re.ymin || re.ymax < o->extent.ymin)
        continue;
      zitemtree* tree = nullptr;
      treeadditems(nullptr, icopyitemlist_impl(o->items, nullptr), 1, &tree);
      // The search runs on after a hit, so if several one-ups hold the midpoint the last one is
      // used.
      if (tree != nullptr && pointinloop(&mid, tree, 0.005f) == 1) oneup = o;
      ideletetree_impl(&tree);
    }
    if (oneup != nullptr) extendrulestomeet(oneup->items, edges, drawn, 6, 1.5f);
  }
  zitem* band = profileband(params, layout, edgeclass, drawn);
  ideleteitem_impl(&drawn);
  clearmsg();
  if (band == nullptr) return nullptr;
  if (oneup != nullptr) {
    zitem* within = combinedloops(oneup->items, band, 0, true);
    idelitemlist_impl(&band);
    if (within == nullptr) return nullptr;
    band = within;
  }
  if (layout != nullptr && layout->oneups != nullptr) clipwasteregions(layout, 0, 0, 2, &band);
  if (obstacles != nullptr) {
    // A copy goes into the group, so the band itself survives if the finishing leaves nothing or
    // splits it.
    zitemgroup* one = allocitemgroup();
    one->items = icopyitemlist_impl(band, nullptr);
    one->next = nullptr;
    one->edgeKind = 0;
    one->edgeFlag = 0;
    finishRubberGroups(doc, layout, obstacles, 1, &one);
    // Only a single remaining group with items replaces the band. Its items pointer is cleared
    // before the group is freed, so that the list has one owner.
    if (one != nullptr && one->next == nullptr && one->items != nullptr) {
      idelitemlist_impl(&band);
      band = one->items;
      one->items = nullptr;
    }
    freeitemgroups(one);
  }
  droptinyitems(&band);
  notchcrossingitems(neighbours, rule, &band);
  cutcrossingedges(edges, &band);
  const bool flat = layout != nullptr && layout->covermode != 0 && layout->coverflag == 0;
  // The codes are set again after the cuts, so that any line items these added carry them too.
  for (zitem* it = band; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zlineitem* l = static_cast<zlineitem*>(it);
    l->typecode = static_cast<int16_t>(flat ? 220 : 221);
    l->pointage = 0;
  }
  return band;
}

namespace {

// Runs along the left side of the rule, across the far end and back along the right side. Rules of
// 1.01 or shorter get no band.
zitem* profileband(const zRubberParams* params, const zrubbercontext* layout, int edgeclass, const zitem* rule) {
  const zgeomline& geom = static_cast<const zlineitem*>(rule)->geom;
  const float length = geom.length;
  if (length <= 1.01f) return nullptr;
  float m0, l0, g0, f0, h0, m1, l1, g1, f1, h1;
  profilesteps(params, layout, length, edgeclass, 0, 0, &m0, &l0, &g0, &f0, &h0);
  profilesteps(params, layout, length, edgeclass, 0, 1, &m1, &l1, &g1, &f1, &h1);
  // A step that narrows instead of widening makes a distance negative. Both ends are then redone
  // with the B set.
  if (edgeclass > 20 && (m0 < 0 || l0 < 0 || m1 < 0 || l1 < 0)) {
    profilesteps(params, layout, length, edgeclass, 1, 0, &m0, &l0, &g0, &f0, &h0);
    profilesteps(params, layout, length, edgeclass, 1, 1, &m1, &l1, &g1, &f1, &h1);
  }
  // The middle edges run parallel to the rule and need one half width, so the larger of the two
  // ends is used for both.
  const float h = std::fmax(h0, h1);
  // The point s along the rule, off to its left.
  const bool arc = geom.radius >= 0 && geom.sweep != 0;
  const float ux = (geom.endx - geom.startx) / length, uy = (geom.endy - geom.starty) / length;
  const double sign = geom.sweep > 0 ? 1.0 : -1.0;
  const double a0 = std::atan2(geom.starty - geom.centrey, geom.startx - geom.centrex);
  // Left of a counterclockwise arc is towards the centre: with radius 50, an offset of 3 lies at
  // radius 47, and for a clockwise arc at 53.
  auto at = [&](float s, float off) {
    if (!arc) return zcoord_tag{geom.startx + ux * s - uy * off, geom.starty + uy * s + ux * off};
    const double a = a0 + sign * s / geom.radius;
    const double r = geom.radius - sign * off;
    return zcoord_tag{static_cast<float>(geom.centrex + r * std::cos(a)),
                      static_cast<float>(geom.centrey + r * std::sin(a))};
  };
  zitem* band = laserpath::straightcopy(rule, at(0, g0), at(m0, f0));
  appendlineto(at(l0, h), &band);
  appendparallelto(&geom, at(length - l1, h), &band);
  appendlineto(at(length - m1, f1), &band);
  appendlineto(at(length, g1), &band);
  appendlineto(at(length, -g1), &band);
  appendlineto(at(length - m1, -f1), &band);
  appendlineto(at(length - l1, -h), &band);
  appendparallelto(&geom, at(l0, -h), &band);
  appendlineto(at(m0, -f0), &band);
  appendlineto(at(0, -g0), &band);
  // Ends exactly on the first point, which closes the outline.
  appendlineto(at(0, g0), &band);
  // Steps without chamfers leave zero-length pieces.
  for (zitem** slot = &band; *slot != nullptr;) {
    zitem* it = *slot;
    if (static_cast<zlineitem*>(it)->geom.length < 0.005f) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      slot = &it->next;
    }
  }
  const bool flat = layout != nullptr && layout->covermode != 0 && layout->coverflag == 0;
  for (zitem* it = band; it != nullptr; it = it->next) {
    // The pieces were patterned on the rule, so any bridge data that came along is cleared.
    zlineitem* l = static_cast<zlineitem*>(it);
    l->typecode = static_cast<int16_t>(flat ? 220 : 221);
    l->pointage = 0;
    l->bridgeset = 0;
    l->bridge = nullptr;
    l->bridgekind = 0;
  }
  return band;
}

}  // namespace
