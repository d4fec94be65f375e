/*
 * Works on the start point that one closed path, or two paths meeting end to end, have along their
 * loop, and on small marks placed on a path. A search by distance yields one or two path numbers,
 * a snapping step turns the cursor into a point on their loop and draws a marker there, and the
 * change step cuts a path at such a point and restarts it or hands the cut piece to its partner.
 * Geometry is worked out on copied item lists, and the tree is altered inside an undo step whose
 * ranges are saved before and recorded after the edit. Marks go the same way: one function builds
 * the lines at a snapped position, another files such a list in the layer under free numbers.
 */
#include "core/mfg/rulepathwrap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/centrepaths.h"
#include "core/mfg/rulepathbridging.h"
#include "core/mfg/rulepathedit.h"
#include "core/mfg/rulepathlayer.h"
#include "core/mfg/rulepathmake.h"
#include "core/mfg/rulepathbits.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/style/ruletypes.h"

namespace {

using rulepathbits::kSame;
using rulepathbits::coincide;
using rulepathbits::lastof;
using rulepathbits::ends;
using rulepathbits::lengthof;

constexpr int16_t kMarkCode = 18;
constexpr int16_t kWrapMarkerCode = 14;

// Links add itself at the tail, without copying it, so from then on add belongs to the list. A
// null add changes nothing and an empty list simply becomes add, which lets callers pass either
// half of a split path unchecked.
void append(zitem** list, zitem* add) {
  if (add == nullptr) return;
  if (*list == nullptr) {
    *list = add;
  } else {
    lastof(*list)->next = add;
  }
}

// The type number is the code less 40, so code 43 reads TYPES.TP3.ROTARY. A variable that is
// missing, unreadable or not above zero counts as not rotary.
bool rotarytype(zdoc_tag* doc, int code) {
  if (!isspecialcode(code)) return false;
  char var[40];
  std::snprintf(var, sizeof var, "TYPES.TP%d.ROTARY", code - 40);
  float v = 0.0f;
  const bool ok = varexists(doc, var) && getrealvarbyname(doc, var, &v) != 0;
  clearmsg();
  return ok && v > 0.0f;
}

// The distance runs from the searched point to its foot on the path. The pointage is that of the
// path's first item, and closed means that the two ends of the path coincide.
struct zcand {
  int number;
  float distance;
  int pointage;
  bool closed;
};

// The paths near the point in the order of the rule section, each taken
// while it lies within 0.005 of the least distance met so far; skip, a
// given open first path, is never a candidate (it is no partner of itself)
// and lowers nothing.
std::vector<zcand> candidates(zdoc_tag* doc, zcoord_tag point, float tolerance, int skip = 0) {
  std::vector<zcand> out;
  zitemtree* rule = rulepathsection(doc);
  if (rule == nullptr) return out;
  float least = 1e30f;
  foreachsectionentry(rule, [&](zitemtree* n) {
    // Leaving the lambda skips this entry only and the walk goes on, so once 100 candidates are
    // held the remaining entries are passed over.
    if (out.size() >= 100 || !isrulepathnode(n)) return;
    zitem* items = rulepathitems(n);
    if (items == nullptr) return;
    zcoord_tag foot{};
    if (projectalong(items, point, &foot) < 0.0f) return;
    const float d = pointdistance(foot, point);
    // With a least distance of 0.5 so far, a path at 0.503 is still taken and one at 0.51 is not.
    // A later path at 0.2 lowers the limit but does not remove the earlier ones, so callers must
    // still compare distances.
    if (d > tolerance || d > least + kSame) return;
    // Tested before least is lowered, so a path of another generic type cannot push out the ones
    // that count.
    if (pathgenerictype(doc, static_cast<zitemhdr*>(items)->typecode) != 1) return;
    zcoord_tag s{}, e{};
    ends(items, &s, &e);
    const bool closed = coincide(s, e);
    // A given path that is closed stays in the list, since it can form the loop with itself.
    if (n->firstnum == skip && !closed) return;
    out.push_back({n->firstnum, d, asline(items)->pointage, closed});
    least = std::min(least, d);
  });
  return out;
}

// Only the tangent angle at that distance along the list is wanted; the point found with it is
// dropped.
float angleat(const zitem* items, float position) {
  zcoord_tag p{};
  return pointandangleat(items, position, &p);
}

// The loop of the two paths as one list (copies), first's direction kept.
zitem* looplist(zitemtree* a, zitemtree* b, bool* meets) {
  *meets = true;
  // Copies are used because the cases below reverse and relink items, which must not touch the
  // lists in the tree. The caller frees the result.
  zitem* first = icopyitemlist_impl(rulepathitems(a), nullptr);
  if (a == b || b == nullptr) return first;
  zitem* second = icopyitemlist_impl(rulepathitems(b), nullptr);
  zcoord_tag fs{}, fe{}, ss{}, se{};
  ends(first, &fs, &fe);
  ends(second, &ss, &se);
  // The cases are tried in turn and the first match decides, also when the paths meet at both
  // ends. Here both start at the joint J: first runs J to X and second J to Y, so turning first
  // round gives X to J to Y.
  if (coincide(fs, ss)) {
    reverseitemlist(&first);
    append(&first, second);
  } else if (coincide(fe, ss)) {
    append(&first, second);
  } else if (coincide(fs, se)) {
    // First starts where second ends, so second leads and the joined list begins with it.
    append(&second, first);
    first = second;
  } else if (coincide(fe, se)) {
    reverseitemlist(&second);
    append(&first, second);
  } else {
    *meets = false;
    // No ends coincide: both copies are freed here and the caller gets null with meets false, so
    // there is nothing left for it to release.
    idelitemlist_impl(&first);
    idelitemlist_impl(&second);
    return nullptr;
  }
  return first;
}

zitem* marker(zcoord_tag at, float angle, float scale) {
  // Dividing by the scale makes up for the view's magnification. At scale 1 the half width is 2.03
  // and the half height 0.812, at scale 2 they are 1.015 and 0.406; a scale of zero or less counts
  // as 1.
  const float c = 2.03f / (scale > 0.0f ? scale : 1.0f), d = 0.4f * c;
  const float px[5] = {-c, c, c, -c, -c}, py[5] = {-d, d, -d, d, -d};
  ztransform_tag t{};
  rottransf(angle, &t);
  t.tx = at.x;
  t.ty = at.y;
  zitem* out = nullptr;
  // Five corners joined by four lines give two upright sides and two crossing diagonals, a bow tie
  // centred on the point and turned to the path's angle.
  for (int k = 0; k < 4; ++k) {
    zcoord_tag p{}, q{};
    transpoint(px[k], py[k], &t, &p);
    transpoint(px[k + 1], py[k + 1], &t, &q);
    zlineitem* l = newlinexy(p.x, p.y, q.x, q.y);
    l->typecode = kWrapMarkerCode;
    append(&out, l);
  }
  return out;
}

// Keeps the offered position nearest the cursor, shared by the different sources of snap points,
// which offer to it one after another.
struct zbest {
  bool have = false;
  float distance = 0.0f;
  zcoord_tag point{};
  float angle = 0.0f;
  void offer(zcoord_tag p, float a, zcoord_tag cursor) {
    const float d = pointdistance(p, cursor);
    // The strict comparison leaves an equal later offer out, so the order in which the sources are
    // asked settles ties.
    if (!have || d < distance) {
      have = true;
      distance = d;
      point = p;
      angle = a;
    }
  }
};

void offerpits(zdoc_tag* doc, zitemtree* path, const zpathbritune* st, float stretch, zcoord_tag cursor, zbest* b) {
  // Without a pitch mode there are no pits, and nothing is offered.
  if (st == nullptr || st->mode == 0) return;
  float p0 = 0.0f;
  const int n = getpitgrid(doc, path, st, stretch, &p0);
  if (n <= 0) return;
  // Every pit of the path, through one rule length table.
  zitem* items = rulepathitems(path);
  zrulelengthtable table{};
  buildrulelengthtable(items, doc, st, stretch, &table);
  for (int k = 1; k <= n; ++k) {
    zcoord_tag p{};
    // Pits lie one pitch apart from the first at p0: with p0 1 and pitch 3 the first three are at
    // 1, 4 and 7. These are rule lengths, so the table has to turn each into a distance along the
    // path before the point can be looked up.
    const float at = convertpathlength(static_cast<float>(k - 1) * st->pitch + p0, 2, &table);
    const float a = pointandangleat(items, at, &p);
    b->offer(p, a, cursor);
  }
}

// The ends of the design's lines, arcs and Beziers near the cursor (the
// view's filter passing them): of each item its end nearer the cursor. A
// nearer end lowers the distance the later ones must beat; it is taken
// only when it lies on the path (a crossing rule ending on it, or the
// path's own joint), with the path's tangent there.
void snaptoitemends(zdoc_tag* doc, const zseldata* filter, float tolerance, zcoord_tag cursor, const zitem* path,
                    zbest* b) {
  if (doc == nullptr || doc->rootsection == nullptr || path == nullptr) return;
  zenviron env{};
  initenviron(doc, doc->rootsection, &env);
  // The search window is a square reaching one tolerance from the cursor to each side, so an end
  // in its corner can lie up to about 1.41 tolerances away.
  const zsize_tag box{cursor.x - tolerance, cursor.x + tolerance, cursor.y - tolerance, cursor.y + tolerance};
  zitem* window = windowitemfromextent(&box);
  zsearch* state = nullptr;
  startnearsearch(&env, window, kSame, filter, 0, nullptr, 1, &state);
  // Starts from the best position offered earlier, so an item end must beat it to be looked at.
  // With 0.8 to beat, an end at 0.5 off the path lowers the limit to 0.5, and an end at 0.6 on the
  // path is then passed over.
  float running = b->have ? b->distance : 1e30f;
  while (state != nullptr) {
    zitem* item = nullptr;
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      zcoord_tag s{}, e{};
      itemendpts(item, &s, &e);
      const zcoord_tag end = pointdistance(s, cursor) <= pointdistance(e, cursor) ? s : e;
      const float d = pointdistance(end, cursor);
      if (d < running) {
        running = d;
        zcoord_tag foot{};
        const float pos = projectalong(path, end, &foot);
        // The foot must match the end within kSame in x and in y, otherwise the end only lies near
        // the path and not on it.
        if (pos >= 0.0f && std::fabs(foot.x - end.x) < kSame && std::fabs(foot.y - end.y) < kSame) {
          b->have = true;
          b->distance = d;
          b->point = end;
          b->angle = angleat(path, pos);
        }
      }
    }
    // The search hands over each item for this loop to free, whether or not it was used.
    ideleteitem_impl(&item);
  }
  // The loop can also be left by the break with the search still open; only then is there a state
  // to end.
  if (state != nullptr) endsearch(&state);
  ideleteitem_impl(&window);
  clearmsg();
}

// The path's items replaced (its code and pointage, subtype 0, flat arcs
// straight) with a marker in pitch mode, then bridged from it.
void rewrite(zdoc_tag* doc, zitemtree* path, zitem* items, const zitem* model, const zpathbritune* st, float stretch,
             const zcoord_tag* markerat) {
  // The model supplies the receiving path's own code and pointage, so a piece that came from
  // another path takes on the look of the path it now belongs to. Without a model, or with one
  // that is no line item, the values fall to 0 as shown.
  const int16_t code = model != nullptr ? static_cast<const zitemhdr*>(model)->typecode : 0;
  const int16_t pointage = model != nullptr && model->type == ITEM_LINE ? asline(model)->pointage : 0;
  for (zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    ashdr(i)->typecode = code;
    asline(i)->pointage = pointage;
    asline(i)->bridgeset = 0;
    const zgeomline& g = asline(i)->geom;
    // A full circle is left alone: its ends coincide, so there is no chord to straighten it onto.
    // With radius 10 this holds from a length of about 62.83 less kSame.
    if (g.radius > 0.0f && g.length + kSame > 6.2831853f * g.radius) continue;
    zitem* next = i->next;
    // The item is unlinked for the call so that it is treated alone and the rest of the list stays
    // as it is, then linked in again.
    i->next = nullptr;
    straightenflatarcs(i);
    i->next = next;
  }
  const bool pitch = st != nullptr && st->mode != 0;
  replacepathitems(doc, path, items, pitch ? markerat : nullptr);
  if (st != nullptr) {
    // Bridging follows the replacement because it works on the items now in the path. With no
    // settings given the path stays unbridged, since its bridge sets were cleared above.
    zitemtree* nodes[1] = {path};
    bridgerulepathlist(doc, rulepathsection(doc), nodes, 1, st, !pitch, false, stretch, false);
  }
}

}  // namespace

// Returns how many paths were found: 0 for none, 1 for a single open path, 2 for a pair, where a
// closed path paired with itself gives the same number twice. With a given path only second is
// written.
int findwrappaths(zdoc_tag* doc, zcoord_tag point, float tolerance, int given, int16_t* first, int16_t* second) {
  const std::vector<zcand> c = candidates(doc, point, tolerance, given);
  if (c.empty()) return 0;
  if (given != 0) {
    int pointage = -1;
    zitemtree* g = findrulepathnode(doc, given);
    // Stays -1 when the given path is missing or empty, so that the first pass will normally match
    // nothing and the second decides by distance alone.
    if (g != nullptr && rulepathitems(g) != nullptr) pointage = asline(rulepathitems(g))->pointage;
    // Equal pointage goes before distance: for a given path of pointage 2, a candidate of pointage
    // 2 at 0.004 wins over one of pointage 3 at 0.001. Only if none matches does the second pass
    // take the nearest of all.
    for (int pass = 0; pass < 2; ++pass) {
      const zcand* best = nullptr;
      for (const zcand& e : c) {
        if (pass == 0 && e.pointage != pointage) continue;
        if (best == nullptr || e.distance < best->distance) best = &e;
      }
      if (best != nullptr) {
        if (second != nullptr) *second = static_cast<int16_t>(best->number);
        return 2;
      }
    }
    return 0;
  }
  // The first pass pairs paths of equal pointage, the second takes any two. The loops also pair a
  // path with itself, which is allowed only when it is closed.
  for (int pass = 0; pass < 2; ++pass) {
    const zcand *ba = nullptr, *be = nullptr;
    float bd = 0.0f;
    for (const zcand& a : c)
      for (const zcand& e : c) {
        if (pass == 0 && e.pointage != a.pointage) continue;
        float d;
        if (&e == &a) {
          if (!a.closed) continue;
          d = a.distance;
        } else {
          // A pair is as near as its nearer member. For open paths at 0.002 and 0.004 both orders
          // give 0.002, and the strict comparison below keeps the order met first, that of the
          // rule section.
          d = std::min(e.distance, a.distance);
        }
        if (ba == nullptr || d < bd) {
          ba = &a;
          be = &e;
          bd = d;
        }
      }
    if (ba != nullptr) {
      if (first != nullptr) *first = static_cast<int16_t>(ba->number);
      if (second != nullptr) *second = static_cast<int16_t>(be->number);
      return 2;
    }
  }
  // A single path: the nearest (the earlier of equals).
  const zcand* nearest = &c.front();
  for (const zcand& a : c)
    if (a.distance < nearest->distance) nearest = &a;
  // Two candidates would have paired in the second pass, and a closed one with itself, so this is
  // reached with one open path. second is left unwritten.
  if (first != nullptr) *first = static_cast<int16_t>(nearest->number);
  return 1;
}

// Returns the number of positions written, 0 when a path or the section is missing, and -1 when
// the two paths do not meet. Either output array may be null, and nothing is written past
// capacity.
int wrapsnappositions(zdoc_tag* doc, int first, int second, float x, int capacity, zcoord_tag* points,
                      float* angles) {
  if (rulepathsection(doc) == nullptr) return 0;
  zitemtree* a = findrulepathnode(doc, first);
  zitemtree* b = second != 0 ? findrulepathnode(doc, second) : a;
  if (a == nullptr || b == nullptr) return 0;
  bool meets = true;
  zitem* loop = looplist(a, b, &meets);
  if (!meets) return -1;
  // Done on the copies only: code, pointage and bridges are made alike because just the geometry
  // matters to the merge that follows.
  for (zitem* i = loop; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    ashdr(i)->typecode = 1;
    asline(i)->pointage = 0;
    asline(i)->bridgeset = 0;
  }
  // Pieces of one line or arc snap as one; a loop whose ends meet is closed
  // across its start.
  for (zitem* i = loop; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    if (g.radius > 0.0f && g.length + kSame > 6.2831853f * g.radius) continue;
    zitem* next = i->next;
    i->next = nullptr;
    straightenflatarcs(i);
    i->next = next;
  }
  mergeandclose(&loop, 0.02f, 0);
  clearmsg();
  int n = 0;
  auto put = [&](zcoord_tag p, float ang) {
    if (n >= capacity) return;
    if (points != nullptr) points[n] = p;
    if (angles != nullptr) angles[n] = ang;
    ++n;
  };
  for (zitem* i = loop; i != nullptr && n < capacity; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    const float l = g.length;
    // A copy cut off from the list lets the angle be measured from this item's own start rather
    // than from the start of the loop.
    zitem* one = icopyitem_impl(i);
    one->next = nullptr;
    // Two positions x in from either end, given together or not at all. For x 10 the item must be
    // at least 11.5 long: a length of 50 gives 10 and 40, a length of 11 gives neither.
    if (x > kSame && l >= 1.05f * x + 1.0f && capacity - n >= 2) {
      zcoord_tag p{};
      ipointonline_impl(&g, x, &p);
      put(p, angleat(one, x));
      ipointonline_impl(&g, l - x, &p);
      put(p, angleat(one, l - x));
    }
    if (l > 1.0f) {
      zcoord_tag m{};
      ipointonline_impl(&g, l / 2.0f, &m);
      put(m, angleat(one, l / 2.0f));
    }
    // The last item is compared with the first, so the joint across the start of the loop is
    // judged like the others. A loop of one item is compared with itself.
    const zitem* next = i->next != nullptr ? i->next : loop;
    zcoord_tag t0{}, t1{};
    itemtangentat(i, 1, &t0);
    itemtangentat(next, 0, &t1);
    // A joint is offered only where the path runs on almost straight: for unit tangents 0.95 is a
    // turn of about 18 degrees. Corners are left out.
    if (dotprod(t0, t1) >= 0.95f) {
      zcoord_tag s{}, e{};
      itemendpts(i, &s, &e);
      put(e, angleat(one, l));
    }
    ideleteitem_impl(&one);
  }
  idelitemlist_impl(&loop);
  return n;
}

// Returns the marker as a new list for the caller to free, or null when nothing lies within twice
// the tolerance of the cursor; snapped is written only on success.
zitem* snapwrappos(zdoc_tag* doc, const ztransform_tag* view, int first, int second, float tolerance,
                   float enddistance, zcoord_tag cursor, const zpathbritune* st1, const zpathbritune* st2,
                   float stretch, zcoord_tag* snapped, const zseldata* filter) {
  zitemtree* a = findrulepathnode(doc, first);
  zitemtree* b = second != 0 ? findrulepathnode(doc, second) : a;
  if (a == nullptr || b == nullptr) return nullptr;
  zbest best;
  std::vector<zcoord_tag> pts(300);
  std::vector<float> angs(300);
  const int n = wrapsnappositions(doc, first, second, enddistance, 300, pts.data(), angs.data());
  // When the paths do not meet, n is -1 and the loop does not run.
  for (int k = 0; k < n; ++k) best.offer(pts[static_cast<size_t>(k)], angs[static_cast<size_t>(k)], cursor);
  offerpits(doc, a, st1, stretch, cursor, &best);
  if (b != a) offerpits(doc, b, st2, stretch, cursor, &best);
  {
    // The ends on the loop: the first path's items followed by the second's.
    bool meets = true;
    zitem* loop = looplist(a, b, &meets);
    // Paths that do not meet are strung together unjoined, so their item ends can still be snapped
    // to. The fallback below does need a joined loop and gives up without one.
    if (loop == nullptr) {
      loop = icopyitemlist_impl(rulepathitems(a), nullptr);
      if (b != a) append(&loop, icopyitemlist_impl(rulepathitems(b), nullptr));
    }
    snaptoitemends(doc, filter, tolerance, cursor, loop, &best);
    idelitemlist_impl(&loop);
  }
  zcoord_tag at{};
  float angle = 0.0f;
  // A snap position in reach wins over the bare foot of the cursor even when the foot is nearer:
  // with tolerance 1, a midpoint 1.8 away is taken although the path passes at 0.3.
  if (best.have && best.distance <= 2.0f * tolerance) {
    at = best.point;
    angle = best.angle;
  } else {
    bool meets = true;
    zitem* loop = looplist(a, b, &meets);
    if (loop == nullptr) return nullptr;
    zcoord_tag foot{};
    const float pos = projectalong(loop, cursor, &foot);
    if (pos < 0.0f || pointdistance(foot, cursor) > 2.0f * tolerance) {
      idelitemlist_impl(&loop);
      return nullptr;
    }
    at = foot;
    angle = angleat(loop, pos);
    idelitemlist_impl(&loop);
  }
  if (snapped != nullptr) *snapped = at;
  // The root of the determinant is the length scale of the view whatever its rotation or
  // mirroring: a view that doubles lengths has a determinant of 4 in size and gives 2.
  const float scale = view != nullptr ? std::sqrt(std::fabs(view->m11 * view->m22 - view->m12 * view->m21)) : 1.0f;
  return marker(at, angle, scale);
}

// Returns 0 when nothing was changed, 1 when closed paths were restarted, 2 when a stretch moved
// between the paths of a pair, and 3 or 4 when a first or a second path was used up and deleted.
// Over several pairs the last deletion decides.
int changewrappoint(zdoc_tag* doc, int first, int second, zcoord_tag point, const zpathbritune* st1,
                    const zpathbritune* st2, float stretch, bool congruent) {
  zitemtree* rule = rulepathsection(doc);
  zitemtree* a = findrulepathnode(doc, first);
  if (rule == nullptr || a == nullptr) return 0;
  const bool single = second == 0 || second == first;
  zitemtree* b = single ? a : findrulepathnode(doc, second);
  if (b == nullptr) return 0;
  if (single) {
    zcoord_tag s{}, e{};
    if (rulepathitems(a) == nullptr) return 0;
    ends(rulepathitems(a), &s, &e);
    if (!coincide(s, e)) return 0;
  }
  // The pairs are kept as item numbers, not node pointers, and looked up again whenever needed,
  // because the tree is altered from pair to pair.
  std::vector<std::pair<int, int>> pairs;
  if (single) {
    std::vector<zitemtree*> nodes(kMaxRulePathNodes);
    const int n = rulepathcopies(doc, congruent, true, first, nodes.data());
    clearmsg();
    for (int k = 0; k < n; ++k) pairs.emplace_back(nodes[static_cast<size_t>(k)]->firstnum, nodes[static_cast<size_t>(k)]->firstnum);
  } else {
    std::vector<zitemtree*> na(kMaxRulePathNodes), nb(kMaxRulePathNodes);
    const int n = congruent ? pairrulepaths(doc, true, first, second, na.data(), nb.data()) : 1;
    clearmsg();
    if (!congruent) {
      pairs.emplace_back(first, second);
    } else {
      // A copy for which only one of the two partners was found is dropped.
      for (int k = 0; k < n; ++k)
        if (na[static_cast<size_t>(k)] != nullptr && nb[static_cast<size_t>(k)] != nullptr)
          pairs.emplace_back(na[static_cast<size_t>(k)]->firstnum, nb[static_cast<size_t>(k)]->firstnum);
    }
  }
  if (pairs.empty()) return 0;
  // Which path is cut, decided on the given pair.
  zitem* ai = rulepathitems(a);
  zcoord_tag fa{}, fb{};
  const float da = projectalong(ai, point, &fa);
  float db = -1.0f;
  bool cutfirst = true;
  if (!single) {
    zitem* bi = rulepathitems(b);
    db = projectalong(bi, point, &fb);
    const float ta = pointdistance(fa, point), tb = pointdistance(fb, point);
    if (ta <= kSame && tb <= kSame) {
      // On both: measured from the joint where the pair meets (first start
      // with second start, first end with second start, first start with
      // second end, first end with second end), the first is cut when the
      // point lies farther along the second, so that the shorter stretch
      // changes paths.
      zcoord_tag as{}, ae{}, bs{}, be{};
      ends(ai, &as, &ae);
      ends(bi, &bs, &be);
      bool jointatastart = true, jointatbstart = true;
      if (coincide(as, bs)) {
      } else if (coincide(ae, bs)) {
        jointatastart = false;
      } else if (coincide(as, be)) {
        jointatbstart = false;
      } else if (coincide(ae, be)) {
        jointatastart = jointatbstart = false;
      }
      const float alonga = jointatastart ? da : lengthof(ai) - da;
      const float alongb = jointatbstart ? db : lengthof(bi) - db;
      // Example: the first path is 100 long with the joint at its end and the point at 70, so 30
      // from the joint; on the second, which starts at the joint, the point is at 50. As 50
      // exceeds 30 the first is cut and its last 30 move.
      cutfirst = alongb > alonga;
    } else {
      // The point is off at least one of the paths, so the nearer one is cut; at equal distances
      // it is the second.
      cutfirst = ta < tb;
    }
  }
  // The copies are cut at the same distance along them as the given path:
  // the point lies on the given pair only.
  const float cutat = cutfirst ? da : db;
  // A negative distance means that the projection found no foot. This leaves before the undo step
  // is opened.
  if (cutat < 0.0f) return 0;
  // Pairs that do not meet are skipped: with none left nothing is changed
  // and no undo step is made.
  auto meets = [&](int pn, int qn) {
    zitem* pi = rulepathitems(findrulepathnode(doc, pn));
    zitem* qi = rulepathitems(findrulepathnode(doc, qn));
    if (pi == nullptr || qi == nullptr) return false;
    if (single) return true;
    zcoord_tag ps{}, pe{}, qs{}, qe{};
    ends(pi, &ps, &pe);
    ends(qi, &qs, &qe);
    return coincide(ps, qs) || coincide(pe, qs) || coincide(ps, qe) || coincide(pe, qe);
  };
  if (std::none_of(pairs.begin(), pairs.end(), [&](const auto& pq) { return meets(pq.first, pq.second); })) return 0;
  openundostep(doc);
  zitemtree* layer = nullptr;
  {
    zenviron env{};
    if (igetsecenv_impl(doc, ":RULEPATH", &env) != 0) layer = env.node;
    clearmsg();
  }
  // The whole rule section is saved before the first change, and the matching record comes after
  // the last one, deletions included, so that undo covers them together.
  if (layer != nullptr) undosaverangein(nullptr, doc, layer, rule->firstnum, rule->firstnum);
  int result = 0;
  std::vector<int> gone;
  for (const auto& [pn, qn] : pairs) {
    zitemtree* p = findrulepathnode(doc, pn);
    zitemtree* q = findrulepathnode(doc, qn);
    if (p == nullptr || q == nullptr) continue;
    zitem* pitems = rulepathitems(p);
    if (pitems == nullptr || rulepathitems(q) == nullptr) continue;
    pitems = rulepathitems(p);
    zcoord_tag pmark{}, qmark{};
    zcoord_tag ps{}, pe{};
    ends(pitems, &ps, &pe);
    // The start marker has to be read before the items are replaced. A path without one is treated
    // as if it were marked at its start.
    if (!getstartmarker(p, &pmark)) pmark = ps;
    if (single) {
      // Only a closed path can start anew anywhere: an open one restarted
      // would jump from its end back to its start.
      if (!coincide(ps, pe)) continue;
      zitem* copy = icopyitemlist_impl(pitems, nullptr);
      // After the split copy holds the stretch up to the cut and after the rest; swapping them
      // moves the start to the cut. For a path 100 long cut at 30 the order becomes 30 to 100,
      // then 0 to 30.
      zitem* after = splitpathat(&copy, cutat);
      append(&after, copy);
      zitem* model = icopyitem_impl(pitems);
      model->next = nullptr;
      rewrite(doc, p, after, model, st1, stretch, &pmark);
      ideleteitem_impl(&model);
      result = 1;
      continue;
    }
    zitem* qitems = rulepathitems(q);
    zcoord_tag qs{}, qe{};
    ends(qitems, &qs, &qe);
    if (!getstartmarker(q, &qmark)) qmark = qs;
    int joint = 0;  // 1 ps=qs, 2 pe=qs, 3 ps=qe, 4 pe=qe
    if (coincide(ps, qs)) {
      joint = 1;
    } else if (coincide(pe, qs)) {
      joint = 2;
    } else if (coincide(ps, qe)) {
      joint = 3;
    } else if (coincide(pe, qe)) {
      joint = 4;
    }
    if (joint == 0) continue;
    // The point where the pair meets now. It lies inside the lengthened path afterwards and so can
    // no longer serve as a start.
    const zcoord_tag oldjoint = joint == 1 || joint == 3 ? ps : pe;
    zitem* pc = icopyitemlist_impl(pitems, nullptr);
    zitem* qc = icopyitemlist_impl(qitems, nullptr);
    // Taken per path before either is rewritten, so that each list gets back the code and pointage
    // of its own path, moved piece included.
    zitem* pmodel = icopyitem_impl(pitems);
    pmodel->next = nullptr;
    zitem* qmodel = icopyitem_impl(qitems);
    qmodel->next = nullptr;
    const bool pjointstart = joint == 1 || joint == 3;
    const bool qjointstart = joint == 1 || joint == 2;
    zcoord_tag cutpoint{};
    if (cutfirst) {
      pointandangleat(pc, cutat, &cutpoint);
      zitem* after = splitpathat(&pc, cutat);
      zitem* piece;
      // The piece is the part between the joint and the cut, and pc keeps the rest. If the cut
      // takes the whole path, pc ends up null, which is dealt with below.
      if (pjointstart) {
        piece = pc;  // from the joint to the cut
        pc = after;
      } else {
        piece = after;  // from the cut to the joint
      }
      // The piece joins the second at the joint, keeping its direction.
      const bool piecestartsatjoint = pjointstart;
      // If the second starts at the joint, the piece must end there and go in front; otherwise it
      // must start there and go behind. Both starting at the joint, with the first cut at 30: its
      // first 30 are reversed and lead the second, which grows from 80 to 110.
      if (qjointstart) {
        if (piecestartsatjoint) reverseitemlist(&piece);
        append(&piece, qc);
        qc = piece;
      } else {
        if (!piecestartsatjoint) reverseitemlist(&piece);
        append(&qc, piece);
      }
    } else {
      // The cut lies where the point projects onto the second path: the
      // stretch from the joint to it moves over (a point at the far end
      // takes the whole path).
      pointandangleat(qc, cutat, &cutpoint);
      zitem* after = splitpathat(&qc, cutat);
      zitem* piece;
      if (qjointstart) {
        piece = qc;
        qc = after;
      } else {
        piece = after;
      }
      // The same joining with the roles exchanged: the piece comes from the second path and the
      // first one receives it.
      const bool piecestartsatjoint = qjointstart;
      if (pjointstart) {
        if (piecestartsatjoint) reverseitemlist(&piece);
        append(&piece, pc);
        pc = piece;
      } else {
        if (!piecestartsatjoint) reverseitemlist(&piece);
        append(&pc, piece);
      }
    }
    // Chooses where a path's marker goes. The old place is kept while it still lies on the path;
    // if it was the old joint, or went over with the piece, the cut point takes its place.
    auto markerfor = [&](zitem* items, zcoord_tag old) {
      zcoord_tag foot{};
      const bool on = items != nullptr && projectalong(items, old, &foot) >= 0.0f && coincide(foot, old);
      return coincide(old, oldjoint) || !on ? cutpoint : old;
    };
    const zcoord_tag pm = markerfor(pc, pmark), qm = markerfor(qc, qmark);
    if (pc == nullptr) {
      // Only noted here: the deletion waits until the pairs are done, so that no node disappears
      // while others are still being looked up.
      gone.push_back(pn);
      result = 3;
    } else {
      rewrite(doc, findrulepathnode(doc, pn), pc, pmodel, st1, stretch, &pm);
    }
    if (qc == nullptr) {
      gone.push_back(qn);
      result = 4;
    } else {
      // Looked up by number again, since q was fetched before the first path was rewritten.
      rewrite(doc, findrulepathnode(doc, qn), qc, qmodel, st2, stretch, &qm);
    }
    if (result == 0) result = 2;
    ideleteitem_impl(&pmodel);
    ideleteitem_impl(&qmodel);
  }
  // The section is fetched afresh after the rewrites, then the emptied paths are removed and the
  // ancestors updated, all before the undo record is taken.
  rule = rulepathsection(doc);
  for (int number : gone) deleteitembynum(rule, number);
  updateancestors(rule);
  if (layer != nullptr) undorecordrangein(nullptr, doc, layer, rule->firstnum, rule->firstnum);
  return result;
}

// Returns the mark as a new list for the caller to free, or null when the path is missing, empty
// or more than twice the tolerance away.
zitem* snapmarkpos(zdoc_tag* doc, int path, zcoord_tag point, float tolerance, const zpathbritune* st, int shape,
                   float size, const zseldata* filter) {
  zitemtree* p = findrulepathnode(doc, path);
  if (p == nullptr) return nullptr;
  zitem* items = rulepathitems(p);
  if (items == nullptr) return nullptr;
  zbest best;
  // Pits count as snap positions only for rotary types; other types snap to item ends or to the
  // foot of the cursor.
  if (rotarytype(doc, static_cast<zitemhdr*>(items)->typecode))
    offerpits(doc, p, st, rotarystretchfactor(doc), point, &best);
  snaptoitemends(doc, filter, tolerance, point, items, &best);
  zcoord_tag at{};
  float angle = 0.0f;
  if (best.have && best.distance <= 2.0f * tolerance) {
    at = best.point;
    angle = best.angle;
  } else {
    zcoord_tag foot{};
    const float pos = projectalong(items, point, &foot);
    if (pos < 0.0f || pointdistance(foot, point) > 2.0f * tolerance) return nullptr;
    at = foot;
    angle = angleat(items, pos);
  }
  // The mark's y axis points to the cursor's side.
  const zcoord_tag dir{std::cos(angle), std::sin(angle)};
  // A negative cross product puts the cursor on the right of the path's direction. Turning by half
  // a circle is no mirroring, so the side arm of an L shape then points the other way along the
  // path as well.
  if (icross_prod_impl(dir, {point.x - at.x, point.y - at.y}) < 0.0f) angle += 3.14159265f;
  const float g = size, h = 0.35f * g;
  // Each entry is one line as x, y of its start and x, y of its end, in the mark's own axes with
  // the snapped point at the origin. For size 10, h is 3.5, and shape 3 is a V from (-3.5, 10) to
  // the origin and up to (3.5, 10).
  std::vector<std::array<float, 4>> lines;
  switch (shape) {
    case 1: lines = {{0, 0, 0, g}}; break;
    case 2: lines = {{0, -g, 0, g}}; break;
    case 3: lines = {{-h, g, 0, 0}, {0, 0, h, g}}; break;
    case 4: lines = {{-h, -g, h, g}, {-h, g, h, -g}}; break;
    case 5: lines = {{0, 0, 0, g}, {0, g, -g / 2, g}}; break;
    default: lines = {{0, 0, 0, g}, {0, g, g / 2, g}}; break;
  }
  ztransform_tag t{};
  rottransf(angle, &t);
  t.tx = at.x;
  t.ty = at.y;
  zitem* out = nullptr;
  for (const auto& ln : lines) {
    zcoord_tag a{}, b{};
    transpoint(ln[0], ln[1], &t, &a);
    transpoint(ln[2], ln[3], &t, &b);
    zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
    l->typecode = kMarkCode;
    append(&out, l);
  }
  return out;
}

namespace {

// Names are compared as ten characters filled with blanks and without a terminator, so GEOM is
// matched with six blanks behind it. Longer names are cut to ten, and the first match wins.
zitemtree* childnamed(zitemtree* parent, const char* name) {
  char padded[10];
  std::memset(padded, ' ', sizeof padded);
  std::memcpy(padded, name, std::min(std::strlen(name), sizeof padded));
  zitemtree* found = nullptr;
  foreachsectionentry(parent, [&](zitemtree* n) {
    if (found == nullptr && n->header != nullptr && std::memcmp(n->header->name, padded, 10) == 0) found = n;
  });
  return found;
}

// The highest number among the entries, wherever it stands, or 0 for an empty section.
int lastnumber(zitemtree* s) {
  int last = 0;
  foreachsectionentry(s, [&](zitemtree* n) { last = std::max(last, static_cast<int>(n->firstnum)); });
  return last;
}

zitemtree* joinnew(zitemtree* parent, const char* name, int number, int16_t cls) {
  zitemtree* sec = newnamedtreenode(name);
  sec->firstnum = sec->lastnum = static_cast<int16_t>(number);
  sec->header->classcode = cls;
  ijointree_impl(sec, parent);
  // The node is looked up by its number after joining, so that callers go on with the one the tree
  // holds; sec itself is returned only if the lookup finds nothing.
  zitemtree* placed = nullptr;
  finditembynum(parent, number, &placed);
  return placed != nullptr ? placed : sec;
}

}  // namespace

bool addrulepathmark(zdoc_tag* doc, zitem* items) {
  if (doc == nullptr || items == nullptr) return false;
  zenviron env{};
  const bool found = igetsecenv_impl(doc, ":RULEPATH", &env) != 0 && env.node != nullptr;
  clearmsg();
  if (!found) {
    // The list was handed over with the call, so a refusal frees it here.
    idelitemlist_impl(&items);
    return false;
  }
  zitemtree* layer = env.node;
  // Where the mark goes is settled before the undo step opens, so that a
  // layer whose mark sections are all full is refused without an empty step.
  zitemtree* geom = childnamed(layer, "GEOM");
  zitemtree* section = nullptr;
  int lastmark = 0;
  if (geom != nullptr)
    foreachsectionentry(geom, [&](zitemtree* n) {
      // Mark sections are those numbered from 15000 whose name begins with U; the one with the
      // highest number is kept.
      if (n->header != nullptr && n->header->name[0] == 'U' && n->firstnum >= 15000 && n->firstnum >= lastmark) {
        lastmark = n->firstnum;
        section = n;
      }
    });
  // The last mark section until it reaches 29000, then the next.
  const bool fresh = section == nullptr || lastnumber(section) >= 29000;
  const int freshnumber = section == nullptr ? 15000 : lastmark + 10;
  if (fresh && freshnumber > 29990) {
    idelitemlist_impl(&items);
    setmsg("UILSPA");
    return false;
  }
  openundostep(doc);
  if (geom == nullptr) {
    // The range is saved while number 100 is still absent and recorded once the section exists, so
    // that undo can take the section away again.
    undosaverangein(nullptr, doc, layer, 100, 100);
    geom = joinnew(layer, "GEOM", 100, 0);
    undorecordrangein(nullptr, doc, layer, 100, 100);
  }
  if (fresh) {
    char name[24];
    std::snprintf(name, sizeof name, "U%d", (freshnumber - 15000) / 10 + 1);
    undosaverangein(nullptr, doc, geom, freshnumber, freshnumber);
    section = joinnew(geom, name, freshnumber, 0);
    undorecordrangein(nullptr, doc, geom, freshnumber, freshnumber);
  }
  int last = lastnumber(section);
  // An empty section starts at 100, and later marks follow in steps of ten, so 100 is followed by
  // 110.
  const int number = last < 91 ? 100 : last + 10;
  zbridgedata none{};
  for (zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) {
      ashdr(i)->typecode = kMarkCode;
      setitembridges(&none, i);
    }
  undosaverangein(nullptr, doc, section, number, number);
  // A single line is filed directly under the mark's number. Several lines get a section of their
  // own with that number, so a mark takes one number either way: the one at 110 is named G2.
  if (items->next == nullptr) {
    ashdr(items)->itemnum = static_cast<uint16_t>(number);
    additemnode(doc, items, section, nullptr);
  } else {
    char name[24];
    std::snprintf(name, sizeof name, "G%d", (number - 100) / 10 + 1);
    zitemtree* g = joinnew(section, name, number, 1000);
    int k = 100;
    for (zitem* i = items; i != nullptr;) {
      // The successor is read and the link cut first, because each item is passed on alone and
      // belongs to the tree afterwards. Inside the group they are numbered 100, 110, 120 and so
      // on.
      zitem* next = i->next;
      i->next = nullptr;
      ashdr(i)->itemnum = static_cast<uint16_t>(k);
      k += 10;
      additemnode(doc, i, g, nullptr);
      i = next;
    }
  }
  undorecordrangein(nullptr, doc, section, number, number);
  return true;
}
