// Side profiles of the die edge (the strip lines that leave the die to the
// left and right), the following of the die outline between two of them,
// and the female board outline built from them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/followpath.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/offsets.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/stripping/femaleboard.h"
#include "mfg/stripping/stripping.h"

namespace {

constexpr float kTol = 0.005f;
// How far meetsdie lengthens an item at both ends before looking for crossings, so that a strip
// line drawn slightly short of the die still counts as meeting it.
constexpr float kReach = 0.79375f;
constexpr float kPi = 3.14159265f;

// A line item with a radius above zero is an arc; zero or less means straight. Other item types
// are never straight here, so the result also tells callers that asline may be used.
bool straight(const zitem* it) { return it->type == ITEM_LINE && !(asline(it)->geom.radius > 0.0f); }

// The outermost crossing of the item (reaching a little past its ends)
// with the die items; false when it meets none.
bool meetsdie(const zitem* item, const zitem* die, bool left, zcoord_tag* at) {
  const zgeomline& g = asline(item)->geom;
  const float len = g.length;
  if (!(len > kTol)) return false;
  const zcoord_tag u{(g.endx - g.startx) / len, (g.endy - g.starty) / len};
  // Both ends move outward along the unit direction u. An item from (0,0) to (10,0) is therefore
  // tested from x = -0.79375 to x = 10.79375.
  zcoord_tag s{g.startx - kReach * u.x, g.starty - kReach * u.y};
  zcoord_tag e{g.endx + kReach * u.x, g.endy + kReach * u.y};
  zgeomline reach{};
  makegeomline(&s, &e, &reach);
  bool found = false;
  for (const zitem* d = die; d != nullptr; d = d->next) {
    if (d->type != ITEM_LINE) continue;
    int16_t n = 0;
    zcoord_tag p1{}, p2{};
    intwithin(&reach, &asline(d)->geom, kTol, &n, &p1, &p2);
    clearmsg();
    for (int k = 0; k < n; ++k) {
      const zcoord_tag p = k == 0 ? p1 : p2;
      // Keeps the least x for the left side and the greatest for the right, over all die items and
      // both possible crossings. The caller's point is written only on a hit, so a failed call
      // leaves it as it was.
      if (!found || (left ? p.x < at->x : p.x > at->x)) *at = p;
      found = true;
    }
  }
  return found;
}

// A chain stopping short of the die where other chains leave it meets the
// die through them: the far item of a chain that begins at its die-side
// end (that chain's last) or ends there (its first).
bool joinsdie(const zitemgroup* chains, const zitemgroup* own, const zitem* die, bool left, zcoord_tag* at) {
  // The chain must hold at least one item; getdieedgeprofiles passes over empty groups before it
  // calls this.
  const zitem* last = own->items;
  while (last->next != nullptr) last = last->next;
  zcoord_tag s{}, e{};
  itemstartpt(own->items, &s);
  itemendpt(last, &e);
  // The die-side end is the one nearer the middle: the greater x on the left, the smaller on the
  // right. A left chain from x = -50 to x = 0 gives x = 0, whichever way it is drawn.
  const zcoord_tag end = (left ? s.x > e.x : s.x < e.x) ? s : e;
  auto at_end = [&](zcoord_tag p) { return std::fabs(p.x - end.x) <= kTol && std::fabs(p.y - end.y) <= kTol; };
  for (const zitemgroup* g = chains; g != nullptr; g = g->next) {
    if (g == own || g->items == nullptr) continue;
    const zitem* first = g->items;
    const zitem* tail = first;
    while (tail->next != nullptr) tail = tail->next;
    zcoord_tag gs{}, ge{};
    itemstartpt(first, &gs);
    itemendpt(tail, &ge);
    // The touching chain may run either way, so the item tested against the die is the one at its
    // other end. Only one such step is taken: a die reached through two further chains is not
    // found.
    const zitem* far = at_end(gs) ? tail : at_end(ge) ? first : nullptr;
    if (far != nullptr && far->type == ITEM_LINE && meetsdie(far, die, left, at)) return true;
  }
  return false;
}

// An entry together with the x of its chain's outermost extent. The entry owns its chain copy
// until it is handed to the caller or dropped by keepoutermost.
struct sideentry {
  zedgeprofile entry;
  float outer;
};

// Drops the chains that stop well short of the outermost one, and frees their items. The outermost
// chain is at distance zero from itself, so a side that had entries still has one afterwards.
void keepoutermost(std::vector<sideentry>* side, bool left) {
  if (side->empty()) return;
  float b = side->front().outer;
  float c = 0.0f;
  for (const sideentry& s : *side) {
    b = left ? std::min(b, s.outer) : std::max(b, s.outer);
    c = std::max(c, std::fabs(s.outer - s.entry.x));
  }
  std::vector<sideentry> kept;
  for (sideentry& s : *side) {
    // The allowance grows with the longest reach c from die to outer end. On the left, with
    // entries at x = 0 and outer ends at -100, -98 and -60, c is 100 and the limit 35: -98 stays,
    // and -60, being 40 away, goes.
    if (std::fabs(s.outer - b) <= 5.0f + 0.3f * c) kept.push_back(s);
    else idelitemlist_impl(&s.entry.chain);
  }
  *side = kept;
}

}  // namespace

// Fills both arrays sorted by rising y, so index 0 is the lowest entry and the last the highest;
// the other functions rely on that order. Each array needs room for 100 entries. The chains in
// them are copies that the caller must release with freeedgeprofiles.
void getdieedgeprofiles(const zitem* die, const zitem* strip, int* leftcount, zedgeprofile* left, int* rightcount,
                        zedgeprofile* right) {
  *leftcount = *rightcount = 0;
  if (die == nullptr || strip == nullptr) return;
  zsize_tag de{};
  itemlistextent(die, &de);
  // The splitting below changes the list it is given, so it works on a copy and the strip list
  // stays whole for the later pass over its lines.
  zitem* copy = icopyitemlist_impl(strip, nullptr);
  splitlistatcrossings(&copy);
  clearmsg();
  zitemgroup* chains = makeitemchains(nullptr, 2, copy);
  std::vector<sideentry> sides[2];
  for (zitemgroup* g = chains; g != nullptr; g = g->next) {
    zitem* chain = g->items;
    if (chain == nullptr) continue;
    // The longest line item decides whether a chain is a side profile: it must be straight, level
    // and longer than 0.1. Short jogs or arcs elsewhere in the chain do not rule it out.
    const zitem* longest = nullptr;
    for (const zitem* it = chain; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE && (longest == nullptr || asline(it)->geom.length > asline(longest)->geom.length))
        longest = it;
    if (longest == nullptr || !straight(longest)) continue;
    const zgeomline& lg = asline(longest)->geom;
    if (std::fabs(lg.starty - lg.endy) > kTol || !(lg.length > 0.1f)) continue;
    const float xmin = std::min(lg.startx, lg.endx);
    const float xmax = std::max(lg.startx, lg.endx);
    // Both sides are tried for each chain, since one strip line running right across the die gives
    // an entry on the left and another on the right.
    for (int s = 0; s < 2; ++s) {
      const bool isleft = s == 0;
      // The longest line itself has to pass the die's extent on this side; a chain that gets
      // outside only by its shorter items is left out.
      if (isleft ? !(xmin < de.xmin - kTol) : !(xmax > de.xmax + kTol)) continue;
      const zitem* last = chain;
      while (last->next != nullptr) last = last->next;
      zcoord_tag at{};
      // The first test that succeeds sets the entry point: the chain's first item, then its last,
      // and only then a neighbouring chain that carries it to the die.
      if (!meetsdie(chain, die, isleft, &at) && !meetsdie(last, die, isleft, &at) &&
          !joinsdie(chains, g, die, isleft, &at))
        continue;
      // Matches the arrays of 100 that the callers in this file pass in; further entries on a side
      // are ignored.
      if (sides[s].size() >= 100) continue;
      zsize_tag ce{};
      itemlistextent(chain, &ce);
      sideentry e{{at.x, at.y, icopyitemlist_impl(chain, nullptr)}, isleft ? ce.xmin : ce.xmax};
      // Inserts before the first entry that lies higher. With entries at y = 10 and 30, a new 20
      // goes between them, and a second 10 goes after the first.
      auto pos = std::find_if(sides[s].begin(), sides[s].end(), [&](const sideentry& o) { return o.entry.y > at.y; });
      sides[s].insert(pos, e);
    }
  }
  // This has to come before the pass below, which takes the front entry as the lowest: a short
  // chain still in the list could otherwise be the one that gets moved.
  keepoutermost(&sides[0], true);
  keepoutermost(&sides[1], false);
  // A strip line rising from the lowest entry's height further out, up to
  // the die or a crossing line, takes that entry down to its foot.
  if (!sides[0].empty() && !sides[1].empty()) {
    for (const zitem* v = strip; v != nullptr; v = v->next) {
      if (!straight(v) || asline(v)->typecode != 93) continue;
      const zgeomline& g = asline(v)->geom;
      zcoord_tag bottom{g.startx, g.starty};
      zcoord_tag top{g.endx, g.endy};
      if (top.y < bottom.y) std::swap(top, bottom);
      const float dy = top.y - bottom.y;
      // Accepts lines leaning less than 1 in 10. A rise of 20 with 1.5 sideways gives 0.075 and
      // passes; 3 sideways gives 0.15 and does not. Testing dy first keeps the division away from
      // zero.
      if (!(dy > 0.1f) || !(std::fabs(top.x - bottom.x) / dy < 0.1f)) continue;
      bool held = false;
      for (const zitem* list : {die, strip})
        for (const zitem* it = list; it != nullptr && !held; it = it->next) {
          if (it == v || it->type != ITEM_LINE) continue;
          const zgeomline& h = asline(it)->geom;
          // Every die item counts as a cut rule, special rules included.
          const bool ok = list == die || asline(it)->typecode == 1 ||
                          (straight(it) && std::fabs(h.endx - h.startx) > 0.1f);
          // The upper end must lie within 0.1 of some other accepted item; a line that ends free
          // in the waste moves no entry.
          if (ok && iperplinedist_impl(top, it) <= 0.1f) held = true;
        }
      if (!held) continue;
      for (int s = 0; s < 2; ++s) {
        // A reference, so a later strip line is compared with the entry as already moved. Each
        // move goes outward, and the line furthest out at this height ends up deciding.
        sideentry& low = sides[s].front();
        if (std::fabs(bottom.y - low.entry.y) > 0.01f) continue;
        if (s == 0 ? !(bottom.x < low.entry.x) : !(bottom.x > low.entry.x)) continue;
        low.entry.x = bottom.x;
        low.entry.y = bottom.y;
        // The chain that holds the line.
        for (zitemgroup* g2 = chains; g2 != nullptr; g2 = g2->next) {
          if (g2->items == nullptr) continue;
          // The chains hold pieces cut at crossings while this line comes from the uncut list, so
          // its ends may lie in different chains. The midpoint picks the chain to take.
          zcoord_tag m{(g.startx + g.endx) * 0.5f, (g.starty + g.endy) * 0.5f};
          if (idistfromlines_impl(m, g2->items) > kTol) continue;
          // The entry owns its old chain, which must go before the pointer is replaced. When no
          // chain holds the midpoint, the entry keeps the chain it had.
          idelitemlist_impl(&low.entry.chain);
          low.entry.chain = icopyitemlist_impl(g2->items, nullptr);
          break;
        }
      }
    }
  }
  // The entries hold their own copies, so the groups can be released before the results are
  // written out.
  freeitemgroups(chains);
  for (const sideentry& s : sides[0]) left[(*leftcount)++] = s.entry;
  for (const sideentry& s : sides[1]) right[(*rightcount)++] = s.entry;
}

int getdieedgetops(const zitem* die, const zitem* strip, zedgeprofile* tops) {
  int count = 0;
  if (die == nullptr || strip == nullptr) return 0;
  zsize_tag de{};
  itemlistextent(die, &de);
  for (const zitem* it = strip; it != nullptr; it = it->next) {
    if (!straight(it)) continue;
    const zgeomline& g = asline(it)->geom;
    if (std::fabs(g.starty - g.endy) > kTol || !(g.length > 0.1f)) continue;
    if (!(std::max(g.starty, g.endy) > de.ymax)) continue;
    zcoord_tag at{};
    // The least-x crossing with the die.
    if (!meetsdie(it, die, true, &at) || count >= 100) continue;
    // Insertion sort within the caller's array: entries with a greater x shift up one place, which
    // leaves the result in rising x. The array needs room for 100.
    int k = count;
    while (k > 0 && tops[k - 1].x > at.x) {
      tops[k] = tops[k - 1];
      --k;
    }
    // These entries carry no chain, so the caller has no items to free for them.
    tops[k] = {at.x, at.y, nullptr};
    ++count;
  }
  return count;
}

void freeedgeprofiles(zedgeprofile* entries, int count) {
  for (int k = 0; k < count; ++k) idelitemlist_impl(&entries[k].chain);
}

void getdieedgeends(const zitem* die, const zitem* strip, zedgeprofile* left, int* leftcount, zcoord_tag* leftfirst,
                    zcoord_tag* leftlast, zedgeprofile* right, int* rightcount, zcoord_tag* rightfirst,
                    zcoord_tag* rightlast) {
  // Callers that want only the points need not keep the chains.
  zedgeprofile ownleft[100];
  // Local arrays stand in for a side whose array the caller left null, as getdieedgeprofiles needs
  // somewhere to write.
  zedgeprofile ownright[100];
  zedgeprofile* l = left != nullptr ? left : ownleft;
  zedgeprofile* r = right != nullptr ? right : ownright;
  int nl = 0;
  int nr = 0;
  getdieedgeprofiles(die, strip, &nl, l, &nr, r);
  // With no entries on a side, its first and last points are not written, so callers must look at
  // the count before using them.
  if (nl > 0) {
    *leftfirst = {l[0].x, l[0].y};
    *leftlast = {l[nl - 1].x, l[nl - 1].y};
  }
  if (nr > 0) {
    *rightfirst = {r[0].x, r[0].y};
    *rightlast = {r[nr - 1].x, r[nr - 1].y};
  }
  *leftcount = nl;
  *rightcount = nr;
  // Only chains in the local arrays are freed here; those in an array the caller supplied belong
  // to the caller.
  if (left == nullptr) freeedgeprofiles(ownleft, nl);
  if (right == nullptr) freeedgeprofiles(ownright, nr);
}

// Returns the first path that sets off and arrives in roughly the wanted directions, moved by the
// offset, or null when no tolerance gives one. The caller owns the result.
zitem* followdieoutline(zitemtree* tree, zcoord_tag from, zcoord_tag to, float startangle, float endangle,
                        float offset) {
  // Tried in rising order, so the tightest tolerance that yields an acceptable path wins and wide
  // gaps are bridged only when nothing closer works.
  static const float tolerances[] = {0.005f, 0.0127f, 0.127f, 0.79375f, 1.5875f, 2.0f, 2.5f, 3.0f};
  for (float tol : tolerances) {
    // Every caller walks the die anticlockwise, the waste on its right:
    // keeping furthest right holds the outer edge where a cut leaves it
    // inward, and a strip line it wanders out along comes back as a retrace.
    zitem* path = followpathdefault(tree, from, startangle, to, 1, tol);
    clearmsg();
    if (path == nullptr) continue;
    markretraces(&path);
    clearmsg();
    // Checked a second time because markretraces takes the list by address and may leave nothing
    // of it.
    if (path == nullptr) continue;
    zcoord_tag t{};
    const zcoord_tag s = itemstartpoint(path);
    itangentvec_impl(&asline(path)->geom, &s, &t);
    // The dot product turns away paths that set off backwards while letting sideways starts
    // through. For a start angle of pi/2, a path heading right scores about 0 and passes; one
    // heading straight down scores -1 and fails.
    bool ok = t.x * std::cos(startangle) + t.y * std::sin(startangle) >= -0.1f;
    // An end angle below -2 pi switches off the arrival test.
    if (ok && endangle >= -2 * kPi) {
      const zitem* last = path;
      while (last->next != nullptr) last = last->next;
      zcoord_tag e{};
      itemendpt(last, &e);
      itangentvec_impl(&asline(last)->geom, &e, &t);
      ok = t.x * std::cos(endangle) + t.y * std::sin(endangle) >= -0.1f;
    }
    if (!ok) {
      idelitemlist_impl(&path);
      continue;
    }
    // The offset makes a new chain, so the followed path is deleted. If offsetting yields null,
    // that null is returned and no wider tolerance is tried.
    if (std::fabs(offset) > kTol) {
      zitem* moved = offsetchaincopy(offset, 1, 0, path);
      clearmsg();
      idelitemlist_impl(&path);
      return moved;
    }
    return path;
  }
  return nullptr;
}

// Widens the joining tolerance for two items offset by p and q that meet at a sharp angle. With
// one item level, the other at 45 degrees, p = 2 and q = 3, the two sums are 6.243 and 5.828, so
// the result is about 6.248.
float cornerallowance(const zitem* a, const zitem* b, float p, float q) {
  // Folds the direction into the half circle from 0 to pi, so the way an item is drawn does not
  // matter: 225 and 45 degrees both give 45.
  auto direction = [](const zitem* it) {
    zcoord_tag s{}, e{};
    itemstartpt(it, &s);
    itemendpt(it, &e);
    float d = std::atan2(e.y - s.y, e.x - s.x);
    while (d < 0.0f) d += kPi;
    while (d >= kPi) d -= kPi;
    return d;
  };
  if (a == nullptr || b == nullptr) return 0.0f;
  float theta = direction(a) + direction(b);
  if (theta > kPi) theta -= kPi;
  const float sine = std::sin(theta);
  const float tangent = std::tan(theta);
  // Right and obtuse angles give zero, and callers then fall back on their own tolerance through
  // std::max. The test also keeps the divisions below away from a zero sine or tangent.
  if (std::fabs(theta - kPi / 2) <= kTol || !(sine > kTol) || !(tangent > kTol)) return 0.0f;
  return std::max(p / tangent + q / sine, q / tangent + p / sine) + kTol;
}

// Joins two items in chain order: the end of the first and the start of the second move to their
// common point. On false neither item has been changed, so a caller may try again with another
// pair.
bool trimtomeet(zitem* first, zitem* second, float tolerance) {
  if (first == nullptr || second == nullptr || first->type != ITEM_LINE || second->type != ITEM_LINE) return false;
  zgeomline& a = asline(first)->geom;
  zgeomline& b = asline(second)->geom;
  zcoord_tag at{};
  bool found = false;
  if (straight(first) && straight(second)) {
    // The crossing of two straight lines can lie beyond the items themselves, so it counts only
    // when its projection onto each item is within the tolerance.
    lineintersect4pts({a.startx, a.starty}, {a.endx, a.endy}, {b.startx, b.starty}, {b.endx, b.endy}, &found, &at);
    if (found) {
      float pa = 0.0f, da = 0.0f, pb = 0.0f, db = 0.0f;
      zcoord_tag na{}, nb{};
      projpointitem(at, first, &na, &pa, &da);
      projpointitem(at, second, &nb, &pb, &db);
      found = std::hypot(na.x - at.x, na.y - at.y) <= tolerance && std::hypot(nb.x - at.x, nb.y - at.y) <= tolerance;
    }
  } else {
    // With an arc involved, the items are intersected directly within the tolerance, and the first
    // of the reported points is used.
    int16_t n = 0;
    zcoord_tag p2{};
    intwithin(&a, &b, tolerance, &n, &at, &p2);
    clearmsg();
    found = n > 0;
  }
  if (!found) return false;
  setgeomlineend(1, &at, &a);
  setgeomlineend(2, &at, &b);
  return true;
}

// Returns 1 and hands the closed outline to the caller, or a negative code with the outline left
// null: -2, -5 and -6 for missing entries, -7 for a die path or closing side that fails, -8 for a
// join on the left and -9 for one on the right.
int followingoutline(zdoc_tag* doc, const zitem* die, const zitem* strip, zlowerboardparams* p, zitem** outline,
                     zboardtops* tops) {
  (void)doc;
  *outline = nullptr;
  if (tops != nullptr) tops->valid = false;
  zedgeprofile left[100];
  zedgeprofile right[100];
  int nl = 0;
  int nr = 0;
  getdieedgeprofiles(die, strip, &nl, left, &nr, right);
  int result = 1;
  // No entry on either side gives -2 and on just one side -5. Following the sides alone needs a
  // lowest and a highest entry on both, hence -6 for fewer than two.
  if (nl == 0 && nr == 0) result = -2;
  else if (nl == 0 || nr == 0) result = -5;
  else if (p->stripsides != 0 && p->stripback == 0 && (nl < 2 || nr < 2)) result = -6;
  if (result < 0) {
    freeedgeprofiles(left, nl);
    freeedgeprofiles(right, nr);
    return result;
  }
  // Offset ends no longer touch, so joins may bridge three times the larger offset: offsets of 2
  // and 1 give 6.005.
  const float e = 3.0f * std::max(std::fabs(p->boardoffset), std::fabs(p->baroffset)) + kTol;
  zcoord_tag lfirst{left[0].x, left[0].y}, llast{left[nl - 1].x, left[nl - 1].y};
  zcoord_tag rfirst{right[0].x, right[0].y}, rlast{right[nr - 1].x, right[nr - 1].y};
  // With only the back stripped, the path starts and ends at the highest entries, so first and
  // last become the same point on each side.
  if (p->stripback != 0 && p->stripsides == 0) {
    lfirst = llast;
    rfirst = rlast;
  }
  // Die and strip copies go into one tree, so the path can also run along strip lines where they
  // continue the outline.
  zitem* all = icopyitemlist_impl(die, nullptr);
  iappitemlist_impl(icopyitemlist_impl(strip, nullptr), &all);
  zitemtree* tree = nullptr;
  treefromchain(nullptr, all, &tree);
  clearmsg();
  const bool sidesonly = p->stripsides != 0 && p->stripback == 0;
  zitem* rightpath = nullptr;
  zitem* leftpath = nullptr;
  zitem* toppath = nullptr;
  if (sidesonly) {
    // Anticlockwise travel: up the right side from lowest to highest entry, then down the left
    // from highest to lowest. The angles pi/2 and 3 pi/2 ask for exactly those headings.
    rightpath = followdieoutline(tree, rfirst, rlast, kPi / 2, kPi / 2, -p->boardoffset);
    leftpath = followdieoutline(tree, llast, lfirst, 3 * kPi / 2, 3 * kPi / 2, -p->boardoffset);
    if (rightpath == nullptr || leftpath == nullptr) result = -7;
  } else {
    toppath = followdieoutline(tree, rfirst, lfirst, kPi / 2, 3 * kPi / 2, -p->boardoffset);
    if (toppath == nullptr) result = -7;
  }
  if (tree != nullptr) ideletetree_impl(&tree);
  // Side stubs: from the die out to the board side.
  auto stub = [&](const zedgeprofile& entry, bool isleft) -> zitem* {
    zitem* chain = icopyitemlist_impl(entry.chain, nullptr);
    zcoord_tag s{}, t{};
    chainends(chain, &s, &t);
    // Turns the copy so that it starts at the end nearer the die entry; the cut and the stretch
    // below rely on it running outward.
    if (std::hypot(s.x - entry.x, s.y - entry.y) > std::hypot(t.x - entry.x, t.y - entry.y)) reverseitemlist(&chain);
    zitem* longest = chain;
    for (zitem* it = chain; it != nullptr; it = it->next)
      if (asline(it)->geom.length > asline(longest)->geom.length) longest = it;
    // Everything beyond the longest item is dropped, and that item is then stretched or shortened
    // to the board side at its own end height.
    idelitemlist_impl(&longest->next);
    zgeomline& g = asline(longest)->geom;
    const zcoord_tag end{isleft ? p->xmin : p->xmax, g.endy};
    setgeomlineend(1, &end, &g);
    if (std::fabs(p->baroffset) > kTol) {
      zitem* moved = offsetchaincopy(-p->baroffset, 1, 0, chain);
      clearmsg();
      idelitemlist_impl(&chain);
      chain = moved;
    }
    return chain;
  };
  zitem* chain = nullptr;
  if (result == 1) {
    const int li = p->stripsides != 0 ? 0 : nl - 1;
    const int ri = p->stripsides != 0 ? 0 : nr - 1;
    zitem* ls = stub(left[li], true);
    zitem* rs = stub(right[ri], false);
    // An offset that leaves nothing makes a stub null. Both stubs are then released in the else
    // branch below, as neither has joined the chain.
    if (ls == nullptr || rs == nullptr) result = ls == nullptr ? -8 : -9;
    if (result == 1) {
      // The right stub runs outward; the chain runs from the board side in.
      reverseitemlist(&rs);
      auto last = [](zitem* l) {
        while (l != nullptr && l->next != nullptr) l = l->next;
        return l;
      };
      if (sidesonly) {
        const float ry = rlast.y + p->baroffset;
        zitem* rline = newlinexy(rlast.x, ry, p->xmax, ry);
        // A failed join only records the code. The pieces are still appended, so the chain owns
        // them all and one deletion at the end releases everything.
        if (!trimtomeet(last(rs), rightpath, e) || !trimtomeet(last(rightpath), rline, e)) result = -9;
        chain = rs;
        iappitemlist_impl(rightpath, &chain);
        rightpath = nullptr;
        appenditem(&chain, rline);
        const float ly = llast.y + p->baroffset;
        zcoord_tag at{};
        itemendpt(last(chain), &at);
        appenditem(&chain, newlinexy(at.x, at.y, p->xmax, p->ymax));
        zitem* top = newlinexy(p->xmax, p->ymax, p->xmin, p->ymax);
        zitem* down = newlinexy(p->xmin, p->ymax, p->xmin, ly);
        // The last item is noted before the top edge is appended, because makecorner needs the two
        // neighbours and last(chain) would then give the top edge itself.
        zitem* before = last(chain);
        appenditem(&chain, top);
        makecorner(before, top, p->cornerkind, p->cornersize);
        appenditem(&chain, down);
        makecorner(top, down, p->cornerkind, p->cornersize);
        zitem* lline = newlinexy(p->xmin, ly, llast.x, ly);
        appenditem(&chain, lline);
        // Testing the result first keeps an earlier -9 from being replaced by -8.
        if (result == 1 && (!trimtomeet(lline, leftpath, e) || !trimtomeet(last(leftpath), ls, e))) result = -8;
        iappitemlist_impl(leftpath, &chain);
        leftpath = nullptr;
        iappitemlist_impl(ls, &chain);
      } else {
        // An offset path meets a stub at a sharp corner farther out than
        // the offsets themselves; an end item too short to reach it goes.
        const float p1 = std::fabs(p->boardoffset);
        const float q1 = std::max(std::fabs(p->boardoffset), std::fabs(p->baroffset));
        auto droplast = [&](zitem** list) {
          zitem** link = list;
          while (*link != nullptr && (*link)->next != nullptr) link = &(*link)->next;
          // A list with a single item is left alone, so the path never becomes empty.
          if (link == list) return;
          idelitemlist_impl(link);
        };
        // An item that is not a line counts as length zero, and so as short enough to drop when it
        // cannot be joined.
        auto length = [](const zitem* it) { return it->type == ITEM_LINE ? asline(it)->geom.length : 0.0f; };
        zitem* pathend = last(toppath);
        if (!trimtomeet(pathend, ls, std::max(e, cornerallowance(pathend, ls, p1, q1)))) {
          if (toppath->next != nullptr && length(pathend) < e) {
            droplast(&toppath);
            if (!trimtomeet(last(toppath), ls, e)) result = -8;
          } else {
            result = -8;
          }
        }
        if (result == 1) {
          zitem* stubend = last(rs);
          if (!trimtomeet(stubend, toppath, std::max(e, cornerallowance(stubend, toppath, p1, q1)))) {
            if (toppath->next != nullptr && length(toppath) < e) {
              zitem* first = toppath;
              toppath = first->next;
              // Unlinking the first item before deleting it keeps the rest of the path, which
              // toppath already points to.
              first->next = nullptr;
              idelitemlist_impl(&first);
              if (!trimtomeet(stubend, toppath, e)) result = -9;
            } else {
              result = -9;
            }
          }
        }
        // Order of travel: in along the right stub, round the die, out along the left stub.
        chain = rs;
        iappitemlist_impl(toppath, &chain);
        toppath = nullptr;
        iappitemlist_impl(ls, &chain);
      }
    } else {
      idelitemlist_impl(&ls);
      idelitemlist_impl(&rs);
    }
  }
  if (result == 1) {
    // Closing down both sides and along the bottom.
    zitem* up = newlinexy(p->xmax, p->ymin, p->xmax, rfirst.y - p->baroffset);
    // Runs downward from the left stub's height to the board's bottom, while the line on the right
    // runs upward; both follow the anticlockwise order of the chain.
    zitem* downl = newlinexy(p->xmin, lfirst.y - p->baroffset, p->xmin, p->ymin);
    zitem* lastitem = chain;
    while (lastitem->next != nullptr) lastitem = lastitem->next;
    if (!trimtomeet(up, chain, 20.0f) || !trimtomeet(lastitem, downl, 20.0f)) {
      result = -7;
      // These two lines are not in the chain yet, so they have to be freed separately when a join
      // fails.
      idelitemlist_impl(&up);
      idelitemlist_impl(&downl);
    } else {
      zitem* bottom = newlinexy(p->xmin, p->ymin, p->xmax, p->ymin);
      up->next = chain;
      chain = up;
      appenditem(&chain, downl);
      appenditem(&chain, bottom);
      makecorner(downl, bottom, p->cornerkind, p->cornersize);
      makecorner(chain, nullptr, p->cornerkind, p->cornersize);
    }
  }
  // Paths that joined the chain were set to null at that point, so only those left unused are
  // deleted here.
  idelitemlist_impl(&rightpath);
  idelitemlist_impl(&leftpath);
  idelitemlist_impl(&toppath);
  freeedgeprofiles(left, nl);
  freeedgeprofiles(right, nr);
  if (result < 0) {
    idelitemlist_impl(&chain);
    return result;
  }
  *outline = chain;
  if (tops != nullptr) {
    // The top points are usable only when both sides have an entry above the lowest one; with a
    // single entry, top and bottom would be the same point.
    tops->valid = nl > 1 && nr > 1;
    tops->left = llast;
    tops->right = rlast;
  }
  return 1;
}

void addboardtabs(zdoc_tag* doc, const zlowerboardparams* p, const zcoord_tag* lefttop, const zcoord_tag* righttop) {
  if (lefttop == nullptr || righttop == nullptr) return;
  // A named separator file takes the place of the plain tabs: it is placed at both top points,
  // with x reversed at the right one.
  if (p->separatorws[0] != '\0') {
    const ztransform_tag mirrored{righttop->x, righttop->y, -1, 0, 0, 1};
    const ztransform_tag plain{lefttop->x, lefttop->y, 1, 0, 0, 1};
    addfiletoboardedge(doc, 2, p->separatorws, &mirrored);
    addfiletoboardedge(doc, 2, p->separatorws, &plain);
    return;
  }
  if (!(p->tabmode > 0 && p->tabwidth > kTol)) return;
  // The tab is centred on the top point's height: a width of 20 at y = 100 covers y from 90 to
  // 110.
  const float h = p->tabwidth * 0.5f;
  auto rect = [&](float x0, float x1, float y) {
    zitem* r = makerectchain(x0, y - h, x1, y + h);
    for (zitem* it = r; it != nullptr; it = it->next) asline(it)->typecode = 180;
    addtoboardedge(doc, 2, &r);
  };
  // Each tab reaches from the board's side 15 past the side's top point
  // into the die's edge, so that it holds across the strip's end.
  rect(righttop->x - 15.0f, p->xmax, righttop->y);
  rect(p->xmin, lefttop->x + 15.0f, lefttop->y);
}
