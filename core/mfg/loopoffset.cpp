// Loop by loop offset: every closed run of the items is offset item by item
// to the same side with round or mitred convex corners. Wherever the offset
// cannot go on (an item vanishes, a corner opens away from the offset side,
// the path turns back or bends the other way) the stretch so far is closed
// into a group of its own; the groups of all loops are then united, the
// bands' source sides counting as inside, into clean loops.
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/offsets.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/counterloops.h"
#include "core/mfg/countertune.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsetcleanup.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"

namespace {

constexpr float kTol = 0.005f;

const zgeomline& geomof(const zitem* i) { return asline(i)->geom; }
zgeomline& geomof(zitem* i) { return asline(i)->geom; }
zcoord_tag gstart(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag gend(const zgeomline& g) { return {g.endx, g.endy}; }

bool sameperaxis(zcoord_tag a, zcoord_tag b) {
  return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol;
}

float hyp(float x, float y) { return static_cast<float>(std::sqrt(double(x) * x + double(y) * y)); }

// The unit normal to the right of the direction of travel.
zcoord_tag rightnormal(const zgeomline& g, bool atend) {
  if (g.radius < 0.0f) {
    const float len = hyp(g.endx - g.startx, g.endy - g.starty);
    if (len <= 0.0f) return {0.0f, 0.0f};
    return {(g.endy - g.starty) / len, (g.startx - g.endx) / len};
  }
  const zcoord_tag p = atend ? gend(g) : gstart(g);
  zcoord_tag n{(p.x - g.centrex) / g.radius, (p.y - g.centrey) / g.radius};
  if (g.sweep <= 0.0f) n = {-n.x, -n.y};
  return n;
}

zcoord_tag tangentof(zcoord_tag normal) { return {-normal.y, normal.x}; }

void makestraight(zgeomline& g, zcoord_tag p, zcoord_tag q) {
  g.radius = -1.0f;
  g.sweep = 0.0f;
  g.startx = p.x;
  g.starty = p.y;
  g.endx = q.x;
  g.endy = q.y;
  g.centrex = 0.5f * (p.x + q.x);
  g.centrey = 0.5f * (p.y + q.y);
  g.length = hyp(q.x - p.x, q.y - p.y);
}

zitem* cornercopy(const zitem* from) {
  zitem* c = icopyitem_impl(from);
  c->next = nullptr;
  setitembridges(nullptr, c);
  return c;
}

// Every field a number of sane size.
bool usablegeom(const zgeomline& g) {
  const float v[] = {g.length, g.radius, g.startx, g.starty, g.endx, g.endy, g.centrex, g.centrey, g.sweep};
  for (float f : v)
    if (!std::isfinite(f) || std::fabs(f) > 1e12f) return false;
  return true;
}

// The walk of one call: the join context, the corner style and distance,
// and what the corners need for their final types.
struct zloopwalk {
  zloopoffset ctx;
  bool sharp = false;
  float d = 0.0f;
  // The rule type of the last corner made (the fallback of a corner whose
  // own kind cannot be told).
  int16_t remembered = 0;
  bool cornermade = false;
  // Each corner item carries, in its pointage while it is marked, an index
  // into this table of its own item's rule type and pointage: the pieces the
  // combination cuts from it are copies and keep the index.
  std::vector<std::pair<int16_t, int16_t>> owners;
  std::unordered_map<uint32_t, int16_t> ownerindex;
  zitem* piecetail = nullptr;  // the last pending piece while pieces grow
  // Counter mode: the settings the offset of each point is measured with.
  const zcountertune* tune = nullptr;
  const zitem* loop = nullptr;  // the source loop being walked
};

constexpr int16_t kCornerMark = 299;
// Corner indexes stay below the pointage that marks band pieces.
constexpr size_t kMaxOwners = 32766;

// Appends a list of pieces to the pending ones.
void addpiece(zloopwalk& w, zitem* piece) {
  zitem* last = piece;
  while (last->next != nullptr) last = last->next;
  if (w.ctx.pieces == nullptr) {
    w.ctx.pieces = piece;
  } else {
    if (w.piecetail == nullptr) {
      w.piecetail = w.ctx.pieces;
      while (w.piecetail->next != nullptr) w.piecetail = w.piecetail->next;
    }
    w.piecetail->next = piece;
  }
  w.piecetail = last;
}

// A copy of the current item marked as a corner, its own kind kept aside.
zitem* cornerpiece(zloopwalk& w, const zitem* from) {
  zitem* c = cornercopy(from);
  zlineitem* l = asline(c);
  const uint32_t key = (static_cast<uint32_t>(static_cast<uint16_t>(l->typecode)) << 16) |
                       static_cast<uint16_t>(l->pointage);
  int16_t index = 0;
  auto found = w.ownerindex.find(key);
  if (found != w.ownerindex.end()) {
    index = found->second;
  } else if (w.owners.size() < kMaxOwners) {
    index = static_cast<int16_t>(w.owners.size());
    w.owners.emplace_back(l->typecode, l->pointage);
    w.ownerindex.emplace(key, index);
  } else {
    // Beyond the table the corner shares the kind of the first corner.
    index = 0;
  }
  w.remembered = l->typecode;
  w.cornermade = true;
  l->typecode = kCornerMark;
  l->pointage = index;
  return c;
}

// The point a quarter of the item's length from its start.
zcoord_tag quarterpoint(const zgeomline& g) {
  if (g.radius > 0) {
    const double a = g.sweep * 0.25;
    const double dx = g.startx - g.centrex, dy = g.starty - g.centrey;
    return {static_cast<float>(g.centrex + std::cos(a) * dx - std::sin(a) * dy),
            static_cast<float>(g.centrey + std::sin(a) * dx + std::cos(a) * dy)};
  }
  return {g.startx + 0.25f * (g.endx - g.startx), g.starty + 0.25f * (g.endy - g.starty)};
}

// Where the path turns back, the side the earlier item lies on decides
// whether the turn is a convex cap: the signed distance (left positive) of
// its quarter point from the current item must have the distance's sign.
bool turnbackisconvex(const zgeomline& previous, const zgeomline& current, float d) {
  zcoord_tag near;
  float pos = 0.0f, sd = 0.0f;
  iprojpoint_impl(quarterpoint(previous), &current, &near, &pos, &sd);
  if (current.radius > 0 && current.sweep > 0) sd = -sd;
  return (sd > 0) == (d > 0);
}

void addcorner(zloopwalk& w, const zitem* item, zcoord_tag prevend, zcoord_tag ostart, zcoord_tag prevnormal,
               zcoord_tag normal, float cross, float dot) {
  const float d = w.d;
  float angle = hyp(dot, cross) < 1e-6f ? HALFPI_F : std::atan2(cross, dot);
  if (angle < 0) angle += TWOPI_F;
  if (d <= 0 && angle > 0) angle -= TWOPI_F;
  const zgeomline& g = geomof(item);
  if (!w.sharp) {
    zitem* arc = w.tune != nullptr ? cornercopy(item) : cornerpiece(w, item);
    zgeomline& a = geomof(arc);
    a.radius = std::fabs(d);
    a.startx = prevend.x;
    a.starty = prevend.y;
    a.endx = ostart.x;
    a.endy = ostart.y;
    a.centrex = g.startx;
    a.centrey = g.starty;
    a.sweep = angle;
    a.length = std::fabs(angle) * std::fabs(d);
    // In counter mode the corner may come back split in two halves.
    if (w.tune != nullptr) adjustcountercorner(*w.tune, w.loop, arc);
    addpiece(w, arc);
    return;
  }
  const float h = 0.5f * angle;
  float t = std::tan(h);
  if (std::fabs(std::cos(h)) < 0.1f || std::fabs(t) > 2.0f) t = 2.0f;
  const float m = std::fabs(t * d);
  const zcoord_tag pt = tangentof(prevnormal), ct = tangentof(normal);
  const zcoord_tag p1{prevend.x + m * pt.x, prevend.y + m * pt.y};
  zcoord_tag p2{ostart.x - m * ct.x, ostart.y - m * ct.y};
  const bool bevel = hyp(p1.x - p2.x, p1.y - p2.y) > kTol;
  if (!bevel) p2 = p1;
  zitem* m1 = cornerpiece(w, item);
  makestraight(geomof(m1), prevend, p1);
  addpiece(w, m1);
  if (bevel) {
    zitem* b = cornerpiece(w, item);
    makestraight(geomof(b), p1, p2);
    addpiece(w, b);
  }
  zitem* m2 = cornerpiece(w, item);
  makestraight(geomof(m2), p2, ostart);
  addpiece(w, m2);
}

// Closes the pending stretch; the pieces start afresh.
void closestretch(zloopwalk& w) {
  closeloopjoin(&w.ctx);
  w.piecetail = nullptr;
}

// One closed loop (its items linked in order) offset item by item; its
// stretches end up as closed groups in the context.
void offsetoneloop(zloopwalk& w, zitem* items) {
  const float d = w.d;
  zitem* last = items;
  while (last->next != nullptr) last = last->next;
  const zitem* prev = last;
  zcoord_tag prevnormal = rightnormal(geomof(prev), true);
  zcoord_tag prevend{geomof(prev).endx + d * prevnormal.x, geomof(prev).endy + d * prevnormal.y};
  if (w.tune != nullptr) {
    zoffsetpoint* p = newoffsetpoint();
    offsetpointat(*w.tune, items, last, geomof(last).length, p);
    prevend = p->offsetpoint;
    freeoffsetpoints(&p);
  }
  uint8_t gaprequest = 0;
  w.loop = items;
  idelitemlist_impl(&w.ctx.pieces);
  w.piecetail = nullptr;
  w.ctx.first = items;
  w.ctx.previous = last;
  w.ctx.current = items;
  bool prevempty = false;
  for (zitem* item = items; item != nullptr; item = item->next) {
    const zgeomline& g = geomof(item);
    const zcoord_tag normal = rightnormal(g, false);
    const float cross = prevnormal.x * normal.y - prevnormal.y * normal.x;
    const float dot = prevnormal.x * normal.x + prevnormal.y * normal.y;
    const float s = cross * d;
    bool gap = prevempty || gaprequest != 0 || sameperaxis(gstart(g), gstart(geomof(w.ctx.first)));
    bool convex = false;
    if (s < -kTol) {
      gap = true;
    } else if (s > kTol || dot < -0.5f) {
      convex = true;
      if (dot < -0.99f && !turnbackisconvex(geomof(prev), g, d)) {
        convex = false;
        gap = true;
      }
    } else if (w.tune == nullptr) {
      const zgeomline& pg = geomof(prev);
      if (pg.radius > 0 && g.radius > 0 && (pg.sweep > 0) != (g.sweep > 0)) gap = true;
    }
    zitem* off = nullptr;
    zcoord_tag ostart{}, oend{};
    uint8_t request = 0;
    if (w.tune != nullptr) {
      off = counteritemoffset(*w.tune, items, item, &request, &ostart, &oend);
      if (request != 0) gap = true;
    } else {
      offsetitem(item, d, 0, kTol, &off, &ostart, &oend);
    }
    w.ctx.current = item;
    w.ctx.previous = const_cast<zitem*>(prev);
    if (off == nullptr || gap) closestretch(w);
    const bool apart = std::fabs(prevend.x - ostart.x) >= kTol || std::fabs(prevend.y - ostart.y) >= kTol;
    if (convex && apart) addcorner(w, item, prevend, ostart, prevnormal, normal, cross, dot);
    if (off != nullptr) addpiece(w, off);
    prevempty = off == nullptr;
    gaprequest = request;
    prev = item;
    prevend = oend;
    prevnormal = rightnormal(g, true);
  }
  w.ctx.previous = last;
  w.ctx.current = nullptr;
  closestretch(w);
}

// Corner items take the rule type and pointage of a neighbour that
// continues them smoothly (the earlier when strictly longer); a lone corner
// takes those of the item it was made from.
void retypecornerarcs(zloopwalk& w, zitem* result) {
  std::vector<zitem*> ring;
  for (zitem* i = result; i != nullptr; i = i->next) ring.push_back(i);
  const size_t n = ring.size();
  auto iscorner = [](const zitem* i) { return asline(i)->typecode == kCornerMark; };
  auto smooth = [](const zitem* a, const zitem* b) {
    const zgeomline& ga = geomof(a);
    const zgeomline& gb = geomof(b);
    if (!sameperaxis(gend(ga), gstart(gb))) return false;
    const zcoord_tag ta = tangentof(rightnormal(ga, true)), tb = tangentof(rightnormal(gb, false));
    return ta.x * tb.x + ta.y * tb.y > 0.995f;
  };
  // Decided first, written after, so a corner's new type never makes its
  // neighbour corner look like a plain item.
  std::vector<std::pair<int16_t, int16_t>> kinds(n);
  std::vector<uint8_t> set(n, 0);
  for (size_t k = 0; k < n; ++k) {
    zitem* c = ring[k];
    if (!iscorner(c)) continue;
    const zitem* before = ring[(k + n - 1) % n];
    const zitem* after = ring[(k + 1) % n];
    const bool b = n > 1 && !iscorner(before) && smooth(before, c);
    const bool a = n > 1 && !iscorner(after) && smooth(c, after);
    const zitem* from = nullptr;
    if (b && a) from = geomof(before).length > geomof(after).length ? before : after;
    else if (b) from = before;
    else if (a) from = after;
    if (from != nullptr) {
      kinds[k] = {asline(from)->typecode, asline(from)->pointage};
    } else {
      const int16_t index = asline(c)->pointage;
      if (index >= 0 && static_cast<size_t>(index) < w.owners.size()) kinds[k] = w.owners[static_cast<size_t>(index)];
      else kinds[k] = {w.remembered, asline(c)->pointage};
    }
    set[k] = 1;
  }
  for (size_t k = 0; k < n; ++k) {
    if (!set[k]) continue;
    asline(ring[k])->typecode = kinds[k].first;
    asline(ring[k])->pointage = kinds[k].second;
  }
}


// Counter mode: the outline of a creasing counter plate around the creases
// of the items, from the counter settings. The crease-end items come first
// in the result, the plate's perimeter after them.
// Set while a counter-mode offset runs. The counter steps offset their own
// pieces in plain mode; a counter-mode call reached from inside them would
// reset and then free the settings and lists the running call still walks,
// and could call itself again without end, so it gives nothing.
bool gcounterrunning = false;

void countermodeoffset(int sharpcorners, const zitem* items, zitem** result) {
  if (gcounterrunning) return;
  struct zrunning {
    zrunning() { gcounterrunning = true; }
    ~zrunning() { gcounterrunning = false; }
  } running;
  zcountertune& tune = countertune();
  derivecountertune(&tune);
  const bool wasok = msgok();
  zitem* list = nullptr;
  zitem* listtail = nullptr;
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && usablegeom(geomof(i)) && geomof(i).length >= kTol)
      appenditemtail(icopyitem_impl(i), &list, &listtail);
  if (list == nullptr || !(tune.cutoffset > kTol)) {
    idelitemlist_impl(&list);
    clearcounterlists(&tune);
    return;
  }
  mergechain(list, 0, kTol);
  // Items without a rule type take the kind of the nearest earlier one.
  const zitem* typed = nullptr;
  bool changed = false;
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (asline(i)->typecode != 0) {
      typed = i;
    } else if (typed != nullptr) {
      asline(i)->typecode = asline(typed)->typecode;
      asline(i)->pointage = asline(typed)->pointage;
      asline(i)->bridgeset = asline(typed)->bridgeset;
      changed = true;
    }
  }
  if (changed) mergechain(list, 0, kTol);
  // Creases among the items join the settings' creases; a crease drawn
  // forth and back stays for the sorting of crease ends.
  {
    auto iscrease = [](const zitem* i) {
      const int16_t c = asline(i)->typecode;
      return c == 2 || c == 16 || c == 223 || c == 224;
    };
    auto retraces = [](const zitem* a, const zitem* b) {
      return a != nullptr && b != nullptr && sameperaxis(gend(geomof(a)), gstart(geomof(b))) &&
             sameperaxis(gstart(geomof(a)), gend(geomof(b)));
    };
    zitem* prev = nullptr;
    for (zitem** slot = &list; *slot != nullptr;) {
      zitem* i = *slot;
      if (iscrease(i) && !retraces(i, i->next) && !retraces(prev, i)) {
        *slot = i->next;
        i->next = nullptr;
        appenditem(&tune.extracreases, i);
        continue;
      }
      prev = i;
      slot = &i->next;
    }
  }
  zitem* creases = nullptr;
  makecreaseloops(&tune, &list, &creases);
  const float d = -tune.cutoffset;
  zitemtree* t1 = nullptr;
  zitemtree* t2 = nullptr;
  {
    zitem* copy = icopyitemlist_impl(list, nullptr);
    iappitemlist_impl(icopyitemlist_impl(tune.extraoutline, nullptr), &copy);
    if (copy != nullptr) treeadditems(nullptr, copy, 0, &t1);
    zitem* ccopy = icopyitemlist_impl(creases, nullptr);
    if (ccopy != nullptr) treeadditems(nullptr, ccopy, 0, &t2);
  }
  zholesec* loops = nullptr;
  chainstoloops(false, 0, true, list, &loops);
  idelitemlist_impl(&list);
  zcounterrun* runs = nullptr;
  for (zholesec* rec = loops; rec != nullptr; rec = rec->next) {
    releasetree(&rec->tree);
    if (rec->items == nullptr) continue;
    if (tune.extraoutline != nullptr && calcchainarea(rec->items) > 0) {
      // The loop's copy with its channel pieces marked.
      zitem* marked = icopyitemlist_impl(rec->items, nullptr);
      std::vector<const zitem*> zones;
      for (const zcreaseloop* c = tune.creaseloops; c != nullptr; c = c->next)
        if (c->zone != nullptr) zones.push_back(c->zone);
      clipbymanyloops(zones, false, true, 102, &marked);
      makeguardloops(tune, t2, &marked);
      idelitemlist_impl(&marked);
    }
    zcounterrun* made = makecounterruns(tune, t1, rec->items);
    if (wasok) clearmsg();
    for (zcounterrun* r = made; r != nullptr; r = r->next) {
      for (zitem* it = r->items; it != nullptr; it = it->next) {
        asline(it)->typecode = 102;
        asline(it)->pointage = 3;
        asline(it)->bridgeset = 0;
        setitembridges(nullptr, it);
      }
      removetinyarcs(&r->items);
    }
    zcounterrun** tail = &runs;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = made;
  }
  addthinloops(tune, &loops);
  // With guard loops or long crease ends the call is guarded: the guard
  // tree holds copies of every loop's items and of the guard loops' items
  // (and the tab pieces once tabs are applied).
  const bool guarded = tune.longends != nullptr || tune.guardloops != nullptr;
  zitem* guardcopies = nullptr;
  if (guarded) {
    for (const zholesec* rec = loops; rec != nullptr; rec = rec->next)
      iappitemlist_impl(icopyitemlist_impl(rec->items, nullptr), &guardcopies);
    for (zholesec* g = tune.guardloops; g != nullptr; g = g->next) {
      for (zitem* it = g->items; it != nullptr; it = it->next) {
        asline(it)->typecode = 7;
        asline(it)->pointage = 0;
        asline(it)->bridgeset = 0;
        setitembridges(nullptr, it);
      }
      iappitemlist_impl(icopyitemlist_impl(g->items, nullptr), &guardcopies);
    }
  }
  zitemtree* t3 = nullptr;
  if (guarded) rebuildguardtree(tune, guardcopies, false, &t3);
  zloopwalk w;
  w.sharp = sharpcorners != 0;
  w.d = d;
  w.tune = &tune;
  w.ctx.countermode = 1;
  w.ctx.positive = 0;
  while (loops != nullptr) {
    zholesec* rec = loops;
    loops = rec->next;
    rec->next = nullptr;
    if (rec->items != nullptr && ischainclosedtol(rec->items)) offsetoneloop(w, rec->items);
    idelitemlist_impl(&rec->items);
    freeloop(&rec);
  }
  idelitemlist_impl(&w.ctx.pieces);
  zitem* guards = tune.nocreaseends == 0 ? makecreaseguards(tune) : nullptr;
  zloopentry* entries = nullptr;
  zloopentry** entrytail = &entries;
  for (int32_t k = 0; k < w.ctx.groupcount; ++k) {
    if (w.ctx.groups[k] == nullptr) continue;
    *entrytail = new zloopentry{w.ctx.groups[k], nullptr, nullptr};
    entrytail = &(*entrytail)->next;
    w.ctx.groups[k] = nullptr;
  }
  freeloopoffset(&w.ctx);
  std::vector<zitem*> negatives, positives;
  if (entries != nullptr) {
    zholesec* combined = nullptr;
    int16_t count = 0;
    unionloops(entries, false, true, false, false, false, &combined, &count);
    while (combined != nullptr) {
      zholesec* rec = combined;
      combined = rec->next;
      rec->next = nullptr;
      if (rec->tree != nullptr) {
        zitem* taken = nullptr;
        gettreeitems(rec->tree, &taken);
        releasetree(&rec->tree);
        rec->items = taken;
      }
      zitem* l = rec->items;
      rec->items = nullptr;
      freeloop(&rec);
      if (l == nullptr) continue;
      // The finishing sequence of one combined loop.
      if (!dropcounterloops(&l)) continue;
      if (!keepcounterloop(tune, l)) {
        idelitemlist_impl(&l);
        continue;
      }
      for (zitem* it = l; it != nullptr; it = it->next)
        if (asline(it)->typecode != 102) {
          asline(it)->typecode = 103;
          asline(it)->pointage = 4;
          asline(it)->bridgeset = 0;
        }
      insertcounterruns(tune, t1, runs, &l);
      if (l == nullptr) continue;
      const bool positive = calcchainarea(l) > 0;
      finishcounterloop(tune, t1, &l);
      if (positive && tune.guardloops != nullptr) applyguardloops(tune, t1, &l);
      if (l == nullptr) continue;
      if (tune.longends != nullptr && applycreaseendtabs(tune, guarded ? t3 : t1, &l) && guarded) rebuildguardtree(tune, guardcopies, true, &t3);
      smoothcounterloop(tune, t1, guarded ? t3 : t1, &l);
      if (l == nullptr) continue;
      (calcchainarea(l) > 0 ? positives : negatives).push_back(l);
    }
  }
  zitem* tabs = nullptr;
  {
    const zitem* prev = nullptr;
    zitem* bases = nullptr;
    for (const zitem* e = tune.longends; e != nullptr; prev = e, e = e->next)
      creaseendtab(tune, prev, e->next, e, tune.nocreaseends != 0 ? 1 : 0, true, &tabs, &bases);
    // The tab bases take no part in the outline.
    idelitemlist_impl(&bases);
    idelitemlist_impl(&tune.longends);
  }
  assemblecounteroutline(tune, creases, t1, guarded ? t3 : t1, guards, &negatives, &positives, tabs, result);
  if (*result != nullptr) fuseflaggedpieces(result);
  for (zitem* l : negatives) idelitemlist_impl(&l);
  for (zitem* l : positives) idelitemlist_impl(&l);
  freecounterruns(&runs);
  idelitemlist_impl(&guards);
  idelitemlist_impl(&creases);
  ideletetree_impl(&t1);
  ideletetree_impl(&t3);
  ideletetree_impl(&t2);
  idelitemlist_impl(&guardcopies);
  clearcounterlists(&tune);
  if (wasok) clearmsg();
}

}  // namespace

void offsetloops(int countermode, int sharpcorners, float d, const zitem* items, zitem** result) {
  *result = nullptr;
  if (countermode != 0) {
    countermodeoffset(sharpcorners, items, result);
    return;
  }
  if (items == nullptr || !std::isfinite(d) || std::fabs(d) > 1e12f) return;
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (i->type != ITEM_LINE) return;
  // Items of unusable geometry, and those too short to have a direction,
  // take no part: the runs break there.
  zitem* usable = nullptr;
  zitem* usabletail = nullptr;
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (usablegeom(geomof(i)) && geomof(i).length >= kTol) appenditemtail(icopyitem_impl(i), &usable, &usabletail);
  if (usable == nullptr) return;
  zholesec* loops = nullptr;
  chainstoloops(false, 0, false, usable, &loops);
  idelitemlist_impl(&usable);

  // How many source loops turn each way (counter-clockwise, clockwise).
  int turns[2] = {0, 0};
  zloopwalk w;
  w.sharp = sharpcorners != 0;
  w.d = d;
  w.ctx.positive = d > 0 ? 1 : 0;
  while (loops != nullptr) {
    zholesec* rec = loops;
    loops = rec->next;
    rec->next = nullptr;
    releasetree(&rec->tree);
    if (rec->items != nullptr && ischainclosedtol(rec->items)) {
      const float area = calcchainarea(rec->items);
      if (area > 0) ++turns[0];
      else if (area < 0) ++turns[1];
      offsetoneloop(w, rec->items);
    }
    idelitemlist_impl(&rec->items);
    freeloop(&rec);
  }
  idelitemlist_impl(&w.ctx.pieces);

  // The closed groups of all loops combined: band pieces copied from the
  // source count as inside, and only groups that cross are cut.
  zloopentry* entries = nullptr;
  zloopentry** entrytail = &entries;
  for (int32_t k = 0; k < w.ctx.groupcount; ++k) {
    if (w.ctx.groups[k] == nullptr) continue;
    *entrytail = new zloopentry{w.ctx.groups[k], nullptr, nullptr};
    entrytail = &(*entrytail)->next;
    w.ctx.groups[k] = nullptr;
  }
  freeloopoffset(&w.ctx);
  if (entries == nullptr) return;
  zholesec* combined = nullptr;
  int16_t count = 0;
  unionloops(entries, true, true, false, true, false, &combined, &count);
  zitem* tail = nullptr;
  while (combined != nullptr) {
    zholesec* rec = combined;
    combined = rec->next;
    rec->next = nullptr;
    releasetree(&rec->tree);
    zitem* taken = rec->items;
    rec->items = nullptr;
    freeloop(&rec);
    if (taken == nullptr) continue;
    // The combination hands its loops back against the groups' turn: they
    // are turned back, and when every source loop turns one way the offset
    // loops turn that way too (a shrunk loop comes out of the bands as the
    // hole between them), so a loop offset twice moves alike both times.
    reverseitemlist(&taken);
    const int want = turns[1] == 0 ? 1 : (turns[0] == 0 ? -1 : 0);
    const float area = calcchainarea(taken);
    if ((want > 0 && area < 0) || (want < 0 && area > 0)) reverseitemlist(&taken);
    if (tail == nullptr) *result = taken;
    else tail->next = taken;
    tail = taken;
    while (tail->next != nullptr) tail = tail->next;
  }
  if (*result == nullptr) return;
  int dropped = 0;
  deleteshortitems(result, &dropped, kTol);
  if (*result == nullptr) return;
  if (w.cornermade) retypecornerarcs(w, *result);
  mergechain(*result, 0, kTol);
}
