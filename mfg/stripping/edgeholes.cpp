// A click at the die edge cuts the female board outline back along the die
// there: the stretch of the stored outline across the region gives way to
// the region's own outline, the outline on either side follows the die
// again up to the neighbouring side profiles, and the pieces are joined.
// When the pieces do not meet closely the whole outline is built again.
#include <cmath>
#include <initializer_list>

#include "core/geom/chainhelpers.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/stripservices.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "mfg/stripping/femaleboard.h"
#include "mfg/stripping/stripping.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kPi = 3.14159265f;
// Pieces further apart than this are not joined locally.
constexpr float kJoinGap = 10.0f;

zcoord_tag endpoint(const zitem* chain) {
  zcoord_tag s{}, e{};
  chainends(chain, &s, &e);
  return e;
}
zcoord_tag startpoint(const zitem* chain) {
  zcoord_tag s{}, e{};
  chainends(chain, &s, &e);
  return s;
}
float distance(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The point at the length along the chain.
zcoord_tag pointalong(const zitem* chain, float at) {
  zcoord_tag p = startpoint(chain);
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    const float len = itemlength(it);
    if (at <= len || it->next == nullptr) {
      ipointonline_impl(&asline(it)->geom, std::fmax(0.0f, std::fmin(at, len)), &p);
      return p;
    }
    at -= len;
  }
  return p;
}

// Both straight and running the same way or against each other.
bool parallelends(const zitem* a, const zitem* b) {
  if (a->type != ITEM_LINE || b->type != ITEM_LINE) return false;
  const zgeomline& g = asline(a)->geom;
  const zgeomline& h = asline(b)->geom;
  if (!(g.radius < 0.0f) || !(h.radius < 0.0f) || !(g.length > kTol) || !(h.length > kTol)) return false;
  const float cross = (g.endx - g.startx) * (h.endy - h.starty) - (g.endy - g.starty) * (h.endx - h.startx);
  return std::fabs(cross) <= 1e-3f * g.length * h.length;
}

void giverule(zitem* list, const zitem* from) {
  for (zitem* it = list; it != nullptr; it = it->next) {
    asline(it)->typecode = asline(from)->typecode;
    asline(it)->pointage = asline(from)->pointage;
  }
}

}  // namespace

int edgeholeneighbours(zdoc_tag* doc, int side, int index, bool* firstmissing, bool* secondmissing, zcoord_tag* p1,
                       zcoord_tag* p3, zcoord_tag* p2, zcoord_tag* p4) {
  *firstmissing = *secondmissing = true;
  zitem* die = collectdieitems(doc, "1", nullptr);
  if (die == nullptr) return -1;
  zitem* strip = collectdieitems(doc, "93", nullptr);
  if (strip == nullptr) {
    idelitemlist_impl(&die);
    return -2;
  }
  zedgeprofile left[100];
  zedgeprofile right[100];
  zedgeprofile top[100];
  int nl = 0, nr = 0;
  getdieedgeprofiles(die, strip, &nl, left, &nr, right);
  const int nt = getdieedgetops(die, strip, top);
  auto at = [](const zedgeprofile& e) { return zcoord_tag{e.x, e.y}; };
  auto pair = [](bool* missing, zcoord_tag* a, zcoord_tag* b, bool present, zcoord_tag from, zcoord_tag to) {
    *missing = !present;
    if (present) {
      *a = from;
      *b = to;
    }
  };
  const int k = index;
  switch (side) {
    case 1:
      if (k >= 1 && k < nr) pair(firstmissing, p1, p3, true, at(right[k - 1]), at(right[k]));
      if (k + 2 < nr) pair(secondmissing, p2, p4, true, at(right[k + 1]), at(right[k + 2]));
      else if (k + 1 < nr && nt > 0) pair(secondmissing, p2, p4, true, at(right[k + 1]), at(top[nt - 1]));
      break;
    case 2:
      if (nr >= 2) pair(firstmissing, p1, p3, true, at(right[nr - 2]), at(right[nr - 1]));
      if (nt >= 2) pair(secondmissing, p2, p4, true, at(top[nt - 1]), at(top[nt - 2]));
      else if (nt == 1 && nl > 0) pair(secondmissing, p2, p4, true, at(top[0]), at(left[nl - 1]));
      break;
    case 3:
      if (nr >= 2) pair(firstmissing, p1, p3, true, at(right[nr - 2]), at(right[nr - 1]));
      if (nl >= 2) pair(secondmissing, p2, p4, true, at(left[nl - 1]), at(left[nl - 2]));
      break;
    case 4:
      if (k + 2 < nt) pair(firstmissing, p1, p3, true, at(top[k + 2]), at(top[k + 1]));
      else if (k + 1 < nt && nr > 0) pair(firstmissing, p1, p3, true, at(right[nr - 1]), at(top[k + 1]));
      if (k >= 1 && k < nt) pair(secondmissing, p2, p4, true, at(top[k]), at(top[k - 1]));
      else if (k == 0 && nt > 0 && nl > 0) pair(secondmissing, p2, p4, true, at(top[0]), at(left[nl - 1]));
      break;
    case 5:
      if (nt >= 2) pair(firstmissing, p1, p3, true, at(top[1]), at(top[0]));
      else if (nt == 1 && nr > 0) pair(firstmissing, p1, p3, true, at(right[nr - 1]), at(top[0]));
      if (nl >= 2) pair(secondmissing, p2, p4, true, at(left[nl - 1]), at(left[nl - 2]));
      break;
    case 6:
      if (k + 2 < nl) pair(firstmissing, p1, p3, true, at(left[k + 2]), at(left[k + 1]));
      else if (k + 1 < nl && nt > 0) pair(firstmissing, p1, p3, true, at(top[0]), at(left[k + 1]));
      if (k >= 1 && k < nl) pair(secondmissing, p2, p4, true, at(left[k]), at(left[k - 1]));
      break;
    default:
      break;
  }
  freeedgeprofiles(left, nl);
  freeedgeprofiles(right, nr);
  freeedgeprofiles(top, nt);
  idelitemlist_impl(&die);
  idelitemlist_impl(&strip);
  return 1;
}

bool retraceoutlinealongdie(zdoc_tag* doc, zcoord_tag p, zcoord_tag q, bool reversed, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return false;
  zitem* items = collectdieitems(doc, "1,93", nullptr);
  if (items == nullptr) return false;
  zitemtree* tree = nullptr;
  treefromchain(nullptr, items, &tree);
  clearmsg();
  if (tree == nullptr) return false;
  const float leave = std::atan2(q.y - p.y, q.x - p.x) + kPi / 4;
  zitem* path = followdieoutline(tree, p, q, leave, -10.0f, 0.0f);
  ideletetree_impl(&tree);
  if (path == nullptr) return false;
  float d = 0.0f;
  const bool found = commondistance(true, *chain, path, &d);
  clearmsg();
  if (!found) {
    idelitemlist_impl(&path);
    return false;
  }
  zitem* copy = icopyitemlist_impl(*chain, nullptr);
  if (reversed) {
    reverseitemlist(&copy);
    reverseitemlist(&path);
  }
  // The first item that runs beside the path at that distance.
  int index = 0;
  const zitem* beside = nullptr;
  for (const zitem* it = copy; it != nullptr && beside == nullptr; it = it->next, ++index) {
    zcoord_tag s{}, m{}, e{};
    itemstartpt(it, &s);
    itemendpt(it, &e);
    igetmidpt_impl(it, &m);
    bool all = true;
    for (const zcoord_tag& pt : {s, m, e}) all = all && std::fabs(idistfromlines_impl(pt, path) - d) <= kTol;
    if (all) beside = it;
  }
  bool ok = beside != nullptr;
  if (ok && index > 1) {
    zitem* moved = std::fabs(d) <= kTol ? icopyitemlist_impl(path, nullptr)
                                         : offsetchaincopy(reversed ? d : -d, 1, 0, path);
    clearmsg();
    zcoord_tag cut{};
    itemstartpt(beside, &cut);
    if (moved != nullptr) {
      zitem* after = cutchainatpoint(cut, &moved);
      clearmsg();
      idelitemlist_impl(&after);
    }
    if (moved == nullptr) {
      ok = false;
    } else {
      giverule(moved, *chain);
      // The items before the one beside the path give way to it.
      zitem** link = &copy;
      while (*link != beside) link = &(*link)->next;
      zitem* rest = *link;
      *link = nullptr;
      idelitemlist_impl(&copy);
      zitem* last = moved;
      while (last->next != nullptr) last = last->next;
      last->next = rest;
      copy = moved;
    }
  }
  idelitemlist_impl(&path);
  if (ok && index > 1) {
    if (reversed) reverseitemlist(&copy);
    idelitemlist_impl(chain);
    *chain = copy;
  } else {
    idelitemlist_impl(&copy);
  }
  return ok;
}

bool joinoutlinepieces(zitem** a, zitem** b, bool trimfirst) {
  if (a == nullptr || b == nullptr || *a == nullptr || *b == nullptr) return false;
  const float c = distance(endpoint(*a), startpoint(*b));
  float d = 2.0f * c + 1.0f;
  if (d > 0.5f * listlength(*a) || d > 0.5f * listlength(*b)) d = 0.0f;
  zitem* last = *a;
  while (last->next != nullptr) last = last->next;
  bool joined = false;
  if (trimfirst && last->type == ITEM_LINE && (*b)->type == ITEM_LINE) {
    int16_t n = 0;
    zcoord_tag p1{}, p2{};
    intwithin(&asline(last)->geom, &asline(*b)->geom, std::fmax(d, kTol), &n, &p1, &p2);
    clearmsg();
    if (n > 0) {
      setgeomlineend(1, &p1, &asline(last)->geom);
      setgeomlineend(0, &p1, &asline(*b)->geom);
      last->next = *b;
      joined = true;
    }
  }
  if (!joined) {
    // A cut d before its end and B d after its start, bridged by a line.
    // Ends that run side by side are bridged where they are: backing off
    // along them would take the bridge across the region.
    if (parallelends(last, *b)) d = 0.0f;
    if (d > kTol) {
      zitem* cuta = icopyitemlist_impl(*a, nullptr);
      zitem* tail = cutchainatpoint(pointalong(*a, listlength(*a) - d), &cuta);
      clearmsg();
      idelitemlist_impl(&tail);
      zitem* headb = icopyitemlist_impl(*b, nullptr);
      zitem* restb = cutchainatpoint(pointalong(*b, d), &headb);
      clearmsg();
      idelitemlist_impl(&headb);
      if (cuta != nullptr && restb != nullptr) {
        idelitemlist_impl(a);
        idelitemlist_impl(b);
        *a = cuta;
        *b = restb;
      } else {
        idelitemlist_impl(&cuta);
        idelitemlist_impl(&restb);
      }
    }
    const zcoord_tag from = endpoint(*a), to = startpoint(*b);
    zitem* bridge = nullptr;
    if (distance(from, to) > kTol) {
      bridge = icopyitem_impl(*a);
      bridge->next = nullptr;
      makegeomline(&from, &to, &asline(bridge)->geom);
    }
    last = *a;
    while (last->next != nullptr) last = last->next;
    if (bridge != nullptr) {
      last->next = bridge;
      last = bridge;
    }
    last->next = *b;
  }
  *b = nullptr;
  return c < kJoinGap;
}

int rebuildlowerfixededge(zdoc_tag* doc, zview_tag* view, const zitem* region, const zitem* outline, int side,
                          int index) {
  const int level = getboardeditlevel(doc, view);
  auto rebuild = [&]() {
    const int r = makelowerboard(doc, true, false, true);
    setboardeditlevel(level);
    return r;
  };
  zitemtree* fixed = findsection(doc, doc->rootsection, ":FSTRIP:STRIPOUT:DIE:FIXED");
  clearmsg();
  zitem* stored = fixed != nullptr ? sectiontreelines(fixed) : nullptr;
  if (stored == nullptr || region == nullptr || outline == nullptr) {
    idelitemlist_impl(&stored);
    return rebuild();
  }
  if (calcchainarea(stored) < 0.0f) reverseitemlist(&stored);
  // The stored outline restarted half way round from the region, then cut
  // at the points nearest to the region's ends: A runs up to the region's
  // start, B on from its end.
  const zcoord_tag rs = startpoint(region), re = endpoint(region);
  zcoord_tag ns{}, ne{};
  float pos = 0.0f;
  nearestitem(stored, rs, &ns, &pos);
  nearestitem(stored, re, &ne, &pos);
  zitem* a = stored;
  zitem* fromstart = cutchainatpoint(ns, &a);
  clearmsg();
  // fromstart runs from the region's start on round to the outline's end,
  // a from the outline's start to it: round the loop, that is A after B.
  iappitemlist_impl(a, &fromstart);
  a = fromstart;
  zitem* b = cutchainatpoint(ne, &a);
  clearmsg();
  // a now runs from the region's start to its end (the dropped stretch).
  idelitemlist_impl(&a);
  if (b == nullptr) return rebuild();
  const float total = listlength(b);
  a = b;
  b = cutchainatpoint(pointalong(a, total * 0.5f), &a);
  clearmsg();
  // B (b's piece from the region's end) is a; A the rest, b.
  zitem* after = a;
  zitem* before = b;
  if (after == nullptr || before == nullptr) {
    idelitemlist_impl(&after);
    idelitemlist_impl(&before);
    return rebuild();
  }
  bool firstmissing = true, secondmissing = true;
  zcoord_tag p1{}, p3{}, p2{}, p4{};
  const int result = edgeholeneighbours(doc, side, index, &firstmissing, &secondmissing, &p1, &p3, &p2, &p4);
  bool ok = result == 1;
  if (ok && !firstmissing) ok = retraceoutlinealongdie(doc, p1, p3, true, &before);
  if (ok && !secondmissing) ok = retraceoutlinealongdie(doc, p2, p4, false, &after);
  if (ok) {
    zitem* middle = icopyitemlist_impl(outline, nullptr);
    const bool near1 = joinoutlinepieces(&before, &middle, firstmissing);
    const bool near2 = joinoutlinepieces(&before, &after, secondmissing);
    if (near1 && near2) {
      giverule(before, outline);
      replacefixededge(doc, before);
      setboardeditlevel(level);
      return result;
    }
    idelitemlist_impl(&middle);
  }
  idelitemlist_impl(&before);
  idelitemlist_impl(&after);
  return rebuild();
}
