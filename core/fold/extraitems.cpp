/*
 * Works the extra item groups into a folded design, with applyextraitems as the way in. Groups are
 * first split where folds end; then tear lines are copied to a tear list, and the pieces that
 * follow a group's first item are hung on the fold beneath it, in a table with one row per fold.
 * The rows are thinned out round holes and then used to rewrite the folds' own items. Only after
 * that do the faces get their extras and the tear chains cut them into regions, so both see the
 * changed folds.
 */
#include "core/fold/extraitems.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/cutfitting.h"
#include "core/fold/designpieces.h"
#include "core/fold/extralines.h"
#include "core/fold/faceregions.h"
#include "core/fold/faceextras.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/itemgroups.h"
#include "core/fold/tearregions.h"
#include "core/geom/boxcells.h"
#include "core/geom/chaingroups.h"
#include "core/lang/message.h"
#include "core/geom/chainpos.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"

namespace {

constexpr float kAgree = 0.005f;
// Walks over item lists stop here whatever the list claims to hold.
constexpr int kMaxWalk = 1000000;

bool agree(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kAgree && std::fabs(a.y - b.y) < kAgree; }

// Points that agree give the zero vector, which avoids dividing by a vanishing length and makes
// the callers' direction test come out as 0, so nothing is reversed.
zcoord_tag unitfrom(zcoord_tag a, zcoord_tag b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  if (std::fabs(dx) < kAgree && std::fabs(dy) < kAgree) return {0, 0};
  const float l = std::sqrt(dx * dx + dy * dy);
  return {dx / l, dy / l};
}

// Distance where one difference is negligible against the other: the
// larger one, so that near-axis distances do not pick up rounding.
float pointdist(zcoord_tag a, zcoord_tag b) {
  const float dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
  const float big = dx > dy ? dx : dy, small = dx > dy ? dy : dx;
  // With a larger difference of 100, a smaller one up to about 0.0001 is ignored.
  if (small <= (big + kAgree) * 1e-6f) return big;
  return std::sqrt(dx * dx + dy * dy);
}

zcoord_tag startof(const zitem* list) {
  zcoord_tag s{}, e{};
  chainends(list, &s, &e);
  return s;
}
zcoord_tag endof(const zitem* list) {
  zcoord_tag s{}, e{};
  chainends(list, &s, &e);
  return e;
}
zcoord_tag itemstart(const zitem* item) {
  zcoord_tag p{};
  itemstartpt(item, &p);
  return p;
}
zcoord_tag itemend(const zitem* item) {
  zcoord_tag p{};
  itemendpt(item, &p);
  return p;
}

zcoord_tag projectonto(zitem* list, zcoord_tag p, float* position = nullptr) {
  zcoord_tag q = p;
  float pos = 0;
  // With no nearest item the answer is a point far outside any design, so comparing it with the
  // original point fails instead of matching by accident.
  if (nearestitem(list, p, &q, &pos) == nullptr) q = {1e10f, 1e10f};
  if (position != nullptr) *position = pos;
  return q;
}

zitem* detach(zitem** list) {
  zitem* i = *list;
  if (i == nullptr) return nullptr;
  *list = i->next;
  i->next = nullptr;
  return i;
}

int rulecode(const zitem* i) { return ashdr(const_cast<zitem*>(i))->typecode; }

// The midpoint of an item as the fold-end split reads it.
zcoord_tag midofitem(const zitem* item) {
  zcoord_tag m{};
  igetmidpt_impl(item, &m);
  return m;
}

// The point half way along the group's items.
zcoord_tag groupmidpoint(const zitem* items) {
  const float half = listlength(items) * 0.5f;
  float walked = 0;
  int n = 0;
  for (const zitem* i = items; i != nullptr && n < kMaxWalk; i = i->next, ++n) {
    const float l = itemlength(i);
    if (walked + l >= half && i->type == ITEM_LINE) {
      zitem* next = i->next;
      // The item is cut off from its list for the call so that the distance is measured on it
      // alone, and is linked back before returning. For items of 10 and 30 the half is 20, which
      // lies 10 along the second.
      const_cast<zitem*>(i)->next = nullptr;
      zcoord_tag p{};
      pointalongchain(const_cast<zitem*>(i), half - walked, &p);
      const_cast<zitem*>(i)->next = next;
      return p;
    }
    walked += l;
  }
  zcoord_tag e{};
  if (items != nullptr) e = endof(items);
  return e;
}

bool curvedfold(const zfold* f) { return f->foldkind == 2; }

// The normal of a line item at the point: to the right of a straight line,
// outward (inward for a clockwise sweep) on an arc.
zcoord_tag normalat(const zitem* item, zcoord_tag p) {
  if (item == nullptr || item->type != ITEM_LINE) return {0, 0};
  const zgeomline& g = asline(item)->geom;
  // A negative radius marks a straight line. One running from (0,0) to (0,5) gives the normal
  // (1,0), to its right. A line without length or an arc of radius 0 has no normal and gives the
  // zero vector.
  if (g.radius < 0) {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float l = std::sqrt(dx * dx + dy * dy);
    if (!(l > 0)) return {0, 0};
    return {dy / l, -dx / l};
  }
  if (!(g.radius > 0)) return {0, 0};
  zcoord_tag n{(p.x - g.centrex) / g.radius, (p.y - g.centrey) / g.radius};
  if (!(g.sweep > 0)) n = {-n.x, -n.y};
  return n;
}

// The item, or its Bezier control point, at the end or start.
zcoord_tag bridgeend(const zitem* item, bool end) { return end ? itemend(item) : itemstart(item); }

zitem* line(zcoord_tag a, zcoord_tag b, int rule) {
  zlineitem* l = newlineitem(&a, &b);
  l->typecode = static_cast<int16_t>(rule);
  return l;
}

void setlinerule(zitem* list, int rule) {
  int n = 0;
  for (zitem* i = list; i != nullptr && n < kMaxWalk; i = i->next, ++n) {
    ashdr(i)->typecode = static_cast<int16_t>(rule);
    if (i->type == ITEM_LINE) {
      setextraclass(i, 0);
      setextramark(i, 0);
    }
  }
}

bool extentsoverlap(const zsize_tag& a, const zsize_tag& b) {
  return a.xmax > b.xmin && b.xmax > a.xmin && a.ymax > b.ymin && b.ymax > a.ymin;
}

// The true extent of the items (an arc's own bounds, not its circle's): a
// group beside the faces whose arc's circle would reach them is no group
// of theirs.
void itemsextent(const zitem* items, zsize_tag* box) { itemlistextent(items, box); }

// The box a point must lie in to be on a group's first item (a line or an
// arc: its circle's box), grown well past the agreement distance; false
// for a group without one. A fold end splits only the extra items it lies
// on, and a design has about as many of those as folds: the boxes keep the
// projections to the few that can be.
bool reachbox(const zitemgroup* group, zsize_tag* box) {
  constexpr float kReach = 1.0f;
  const zitem* item = group->items;
  if (item == nullptr || item->type != ITEM_LINE) return false;
  const zgeomline& g = asline(item)->geom;
  zsize_tag b{};
  // Written as a negation so that a radius that is not a number also comes here and spoils the
  // box; splitextrasatfoldends then puts that group on its always list instead of losing it. A
  // straight line from (0,0) to (10,0) gets the box -1 to 11 by -1 to 1.
  if (!(g.radius < 0.0f)) {
    b = {g.centrex - g.radius, g.centrex + g.radius, g.centrey - g.radius, g.centrey + g.radius};
  } else {
    b = {std::fmin(g.startx, g.endx), std::fmax(g.startx, g.endx), std::fmin(g.starty, g.endy),
         std::fmax(g.starty, g.endy)};
  }
  *box = {b.xmin - kReach, b.xmax + kReach, b.ymin - kReach, b.ymax + kReach};
  return true;
}

bool finitebox(const zsize_tag& b) {
  return std::isfinite(b.xmin) && std::isfinite(b.xmax) && std::isfinite(b.ymin) && std::isfinite(b.ymax);
}

}  // namespace

// Broken means a gap of more than 0.01 between neighbours or a change of rule. An empty chain or a
// single item is not broken.
bool chainbroken(const zitem* chain) {
  int n = 0;
  for (const zitem* i = chain; i != nullptr && i->next != nullptr && n < kMaxWalk; i = i->next, ++n) {
    if (pointdist(itemend(i), itemstart(i->next)) > 0.01f) return true;
    if (rulecode(i) != rulecode(i->next)) return true;
  }
  return false;
}

// Only the item's two ends are tested, each against the nearest point of a group, so an item that
// merely crosses a group in its middle does not count.
bool touchesextras(const zitem* item, const zitemgroup* groups) {
  if (item == nullptr) return false;
  const zcoord_tag s = itemstart(item), e = itemend(item);
  for (const zitemgroup* g = groups; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    zcoord_tag q{};
    if (nearestitem(g->items, s, &q, nullptr) != nullptr && pointdist(q, s) <= 0.1f) return true;
    if (nearestitem(g->items, e, &q, nullptr) != nullptr && pointdist(q, e) <= 0.1f) return true;
  }
  return false;
}

// Returns the row of the first fold that passes through the item's midpoint, or -1. The ends are
// not compared, so the item may be longer or shorter than the fold. Curved folds are passed over.
int findfoldunder(const zfoldextras* table, int count, const zitem* item) {
  if (count <= 0 || table == nullptr || item == nullptr) return -1;
  const zcoord_tag m = midofitem(item);
  for (int k = 0; k < count; ++k) {
    const zfold* f = table[k].fold;
    if (f == nullptr || curvedfold(f) || f->items == nullptr) continue;
    zcoord_tag q{};
    if (nearestitem(f->items, m, &q, nullptr) == nullptr) continue;
    if (agree(q, m)) return k;
  }
  return -1;
}

void splitextrasatfoldends(const zfolddesign* design, zitemgroup* groups) {
  // A split must leave more than this on both sides. A caliper of 3 gives 4, so an item 100 long
  // is split only between 4 and 96 along it, and one of 8 or less is not split at all.
  const float margin = design->caliper() * 0.5f + 2.5f;
  // The groups by number (the list's order, then as they are split off),
  // filed by their reach boxes; a damaged box is tried at every end.
  std::vector<zitemgroup*> byid;
  std::vector<zsize_tag> boxes;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    zsize_tag b{};
    if (!reachbox(g, &b)) continue;
    byid.push_back(g);
    boxes.push_back(b);
  }
  if (byid.empty()) return;
  zboxcells cells(zboxcells::widthfor(boxes));
  std::vector<int> always;
  // Called again after a split, because the group's first item, and with it the reach box, has
  // changed.
  auto file = [&](int id) {
    zsize_tag b{};
    if (!reachbox(byid[static_cast<size_t>(id)], &b)) {
      cells.erase(id);
      return;
    }
    if (finitebox(b)) {
      cells.insert(id, b);
    } else {
      cells.erase(id);
      if (std::find(always.begin(), always.end(), id) == always.end()) always.push_back(id);
    }
  };
  for (size_t k = 0; k < byid.size(); ++k) file(static_cast<int>(k));
  std::vector<int> near;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    for (int which = 0; which < 2; ++which) {
      const zcoord_tag p = which == 0 ? zcoord_tag{f->start[0], f->start[1]} : zcoord_tag{f->end[0], f->end[1]};
      near.clear();
      cells.meeting(zsize_tag{p.x, p.x, p.y, p.y}, 0.0f, &near);
      near.insert(near.end(), always.begin(), always.end());
      // The cells and the always list may name the same group, and sorting also makes the groups
      // be tried in numbered order.
      std::sort(near.begin(), near.end());
      near.erase(std::unique(near.begin(), near.end()), near.end());
      for (int id : near) {
        zitemgroup* g = byid[static_cast<size_t>(id)];
        zitem* t = g->items;
        if (t == nullptr || t->type != ITEM_LINE) continue;
        zcoord_tag q{};
        float d = 0, dist = 0;
        if (!projpointitem(p, t, &q, &d, &dist) || !(std::fabs(dist) < kAgree) || !(margin < d) ||
            !(d < itemlength(t) - margin))
          continue;
        zitem* first = nullptr;
        zitem* second = nullptr;
        // The first item is cut loose so that splitting and freeing it leaves its followers alone.
        // They are shared out by where their midpoints project on it: with the split at 40, a
        // piece at 25 stays with the first half and one at 60 goes to the second. A piece at
        // exactly 40 stays with the first.
        if (rulecode(t) != 0 && t->next != nullptr) {
          zitem* rest = t->next;
          t->next = nullptr;
          zitem* before = nullptr;
          zitem* after = nullptr;
          zitem* btail = nullptr;
          zitem* atail = nullptr;
          int n = 0;
          while (rest != nullptr && n++ < kMaxWalk) {
            zitem* i = detach(&rest);
            zcoord_tag iq{};
            float id2 = 0, idist = 0;
            projpointitem(midofitem(i), t, &iq, &id2, &idist);
            if (id2 > d) appenditemtail(i, &after, &atail);
            else appenditemtail(i, &before, &btail);
          }
          idelitemlist_impl(&rest);
          splitchainnear(t, q, &first, &second);
          idelitemlist_impl(&t);
          iappitemlist_impl(before, &first);
          iappitemlist_impl(after, &second);
        } else {
          splitchainnear(t, q, &first, &second);
          idelitemlist_impl(&g->items);
        }
        g->items = first;
        zitemgroup* n = allocitemgroup();
        n->items = second;
        n->user = nullptr;
        for (int16_t& v : n->uservals) v = 0;
        n->userreals[0] = n->userreals[1] = 0;
        // The second half goes right behind the first, so the list keeps its order along the line.
        n->next = g->next;
        g->next = n;
        setgroupextent(g);
        setgroupextent(n);
        // Both halves meet later ends where they now lie; the new one is
        // not tried at this end.
        file(id);
        byid.push_back(n);
        file(static_cast<int>(byid.size() - 1));
      }
    }
  }
}

// For each face with holes that is the first face of at least two folds carrying groups, counts
// the items of marked groups whose midpoint lies within 0.01 of a hole's outline. From 100 items
// on, all those groups are dropped from the face's folds: 60 on one fold and 40 on another are
// dropped, 60 and 39 stay. The count takes in folds on either side of the face.
void dropbreaksonholes(const zfolddesign* design, zfoldextras* table, int count) {
  for (const zfoldface* face = design->facelist; face != nullptr; face = face->next) {
    if (face->loops == nullptr) continue;
    int carrying = 0;
    for (int k = 0; k < count; ++k)
      if (table[k].fold != nullptr && table[k].fold->firstface == face && table[k].groups != nullptr) ++carrying;
    if (carrying < 2) continue;
    auto counted = [&](const zitemgroup* g) {
      if (g->uservals[0] != 1 || g->items == nullptr) return false;
      const zcoord_tag m = groupmidpoint(g->items);
      for (const zholesec* h = face->loops; h != nullptr; h = h->next) {
        zcoord_tag q{};
        if (h->items != nullptr && nearestitem(h->items, m, &q, nullptr) != nullptr && pointdist(q, m) <= 0.01f)
          return true;
      }
      return false;
    };
    long total = 0;
    for (int k = 0; k < count; ++k) {
      const zfold* f = table[k].fold;
      if (f == nullptr || (f->firstface != face && f->secondface != face)) continue;
      for (const zitemgroup* g = table[k].groups; g != nullptr; g = g->next)
        if (counted(g)) total += countlist(g->items);
    }
    if (total < 100) continue;
    for (int k = 0; k < count; ++k) {
      const zfold* f = table[k].fold;
      if (f == nullptr || (f->firstface != face && f->secondface != face)) continue;
      for (zitemgroup* g = table[k].groups; g != nullptr;) {
        zitemgroup* next = g->next;
        if (counted(g)) {
          unlinkitemgroup(g, &table[k].groups);
          idelitemlist_impl(&g->items);
          freeitemgroup(&g);
        }
        g = next;
      }
    }
  }
}

// Moves one end of a line item to where a line through the point, reaching 50 either way along the
// direction, meets it, and returns the new end. The direction must be a unit vector for that reach
// to hold. Without a crossing, or for an item that is not a line, the end stays put and is
// returned as it was.
zcoord_tag extendtoitem(int end, zcoord_tag point, zcoord_tag direction, zitem* item) {
  const zcoord_tag old = end == 1 ? itemend(item) : itemstart(item);
  if (item == nullptr || item->type != ITEM_LINE) return old;
  zcoord_tag a{point.x - 50 * direction.x, point.y - 50 * direction.y};
  zcoord_tag b{point.x + 50 * direction.x, point.y + 50 * direction.y};
  zlineitem* probe = newlineitem(&a, &b);
  int16_t count = 0;
  zcoord_tag p1{}, p2{};
  intwithin(&probe->geom, &asline(item)->geom, kAgree, &count, &p1, &p2);
  zitem* dead = probe;
  idelitemlist_impl(&dead);
  if (count < 1) return old;
  setitemend(end == 1 ? 1 : 2, &p1, item);
  return p1;
}

// Closes the gaps in the chain in place and returns copies of the bridging pieces, without the
// legs that lead to them. The caller owns that list. The chain keeps its bridges even when null is
// returned, so it has to be passed on or freed either way.
zitem* detourchain(zitem** chain, zitem* reference, int rule) {
  if (chain == nullptr || *chain == nullptr) return nullptr;
  // Without a reference, or with one whose first item is a class 3 line, gaps are closed by one
  // straight line.
  const bool detour = reference != nullptr && !(reference->type == ITEM_LINE && extraclass(reference) == 3);
  zitem* result = nullptr;
  zitem* rtail = nullptr;
  int bridges = 0;
  bool consistent = true, haveoffset = false;
  float offset0 = 0;
  int n = 0;
  for (zitem* p = *chain; p != nullptr && p->next != nullptr && n < kMaxWalk; ++n) {
    zitem* q = p->next;
    zcoord_tag a = bridgeend(p, true), b = bridgeend(q, false);
    if (agree(a, b)) {
      p = q;
      continue;
    }
    zitem* bridge = nullptr;
    zitem* middle = nullptr;
    if (!detour) {
      middle = line(a, b, rule);
      bridge = middle;
    } else {
      float sa = 0, sb = 0;
      zcoord_tag pa{}, pb{};
      zitem* ia = nearestitem(reference, a, &pa, &sa);
      zitem* ib = nearestitem(reference, b, &pb, &sb);
      zcoord_tag na = normalat(ia, pa), nb = normalat(ib, pb);
      // The mean signed distance of the gap's two ends from the reference, along its normals. Ends
      // 2 and 2 off give 2, so the middle piece joins them directly and both legs have no length;
      // ends 2 and 0 off give 1, and each leg is 1 long.
      const float w = ((a.x - pa.x) * na.x + (a.y - pa.y) * na.y + (b.x - pb.x) * nb.x + (b.y - pb.y) * nb.y) * 0.5f;
      if (!haveoffset) {
        offset0 = w;
        haveoffset = true;
      } else if (std::fabs(w - offset0) > kAgree) {
        consistent = false;
      }
      // A gap shorter than 1 along the reference is widened evenly to 1, and the neighbours' ends
      // are moved to match. From 10 to 10.4 the half step is 0.3, giving 9.7 to 10.7.
      if (sb - sa < 1.0f) {
        const float h = (1.0f - (sb - sa)) * 0.5f;
        // The widened detour keeps the normals of the gap's own ends.
        pointalongchain(reference, sa - h, &pa);
        pointalongchain(reference, sb + h, &pb);
        a = extendtoitem(1, pa, na, p);
        b = extendtoitem(2, pb, nb, q);
      }
      const zcoord_tag a2{pa.x + w * na.x, pa.y + w * na.y}, b2{pb.x + w * nb.x, pb.y + w * nb.y};
      zitem* first = line(a, a2, 1);
      middle = line(a2, b2, rule);
      zitem* last = line(b2, b, 1);
      first->next = middle;
      middle->next = last;
      bridge = first;
    }
    // Copied before the short items are removed, since the middle piece may be among them.
    zitem* copy = icopyitem_impl(middle);
    copy->next = nullptr;
    appenditemtail(copy, &result, &rtail);
    ++bridges;
    int removed = 0;
    deleteshortitems(&bridge, &removed, kAgree);
    // If nothing is left of the bridge, the two neighbours simply stay linked as they were.
    if (bridge != nullptr) {
      zitem* btail = nullptr;
      lastitem(bridge, &btail);
      btail->next = q;
      p->next = bridge;
    }
    p = q;
  }
  // A single bridge, or bridges at differing offsets from the reference, do not count as a crease
  // line. Straight bridges record no offset, so for them only the number matters.
  if (bridges > 1 && consistent) return result;
  idelitemlist_impl(&result);
  return nullptr;
}

void applyfoldcreases(zfolddesign* design, zfoldextras* table, int count) {
  for (int k = 0; k < count; ++k) {
    zfold* f = table[k].fold;
    zitemgroup*& groups = table[k].groups;
    if (f == nullptr || groups == nullptr) continue;
    const zcoord_tag dir = f->items != nullptr ? unitfrom(startof(f->items), endof(f->items)) : zcoord_tag{0, 0};
    if (table[k].rule13) {
      zitem* chain = copyitemgroups(groups);
      if (chain != nullptr) {
        const zcoord_tag v = unitfrom(startof(chain), endof(chain));
        if (v.x * dir.x + v.y * dir.y < 0) reverseitemlist(&chain);
      }
      // If creases are found, the fold is split along them and both lists are handed over, so
      // neither is freed here. Otherwise the copy is freed and the row is treated like any other.
      zitem* creases = detourchain(&chain, f->items, 2);
      if (creases != nullptr) {
        freeitemgroups(groups);
        groups = nullptr;
        splitfoldbycrease(design, f, creases, chain);
        continue;
      }
      idelitemlist_impl(&chain);
    }
    f->mixed = 1;
    for (zitemgroup* g = groups; g != nullptr; g = g->next) {
      if (g->items == nullptr) continue;
      const zcoord_tag v = unitfrom(startof(g->items), endof(g->items));
      // The item must run the same way as the fold, because its end is looked for only in the part
      // of the fold that comes after its start.
      if (v.x * dir.x + v.y * dir.y < 0) reverseitemlist(&g->items);
      int n = 0;
      while (g->items != nullptr && n++ < kMaxWalk) {
        zitem* item = detach(&g->items);
        const int r = rulecode(item);
        const zcoord_tag s = itemstart(item), e = itemend(item);
        // An item counts only when both its ends lie on the fold. The fold is then cut at them and
        // put together again with the item's rule on the stretch between: on a fold from 0 to 100,
        // an item of rule 1 from 30 to 50 leaves 0 to 30 as it was, 30 to 50 with rule 103, and 50
        // to 100 as it was.
        const bool on = f->items != nullptr && agree(projectonto(f->items, s), s) && agree(projectonto(f->items, e), e);
        if (on) {
          zitem* before = nullptr;
          zitem* after = nullptr;
          splitchainnear(f->items, s, &before, &after);
          idelitemlist_impl(&f->items);
          f->items = before;
          if (after != nullptr) {
            zitem* middle = nullptr;
            zitem* rest = nullptr;
            splitchainnear(after, e, &middle, &rest);
            idelitemlist_impl(&after);
            setlinerule(middle, r == 1 || r == 4 || r == 9 ? 103 : r);
            iappitemlist_impl(middle, &f->items);
            iappitemlist_impl(rest, &f->items);
          }
        }
        idelitemlist_impl(&item);
      }
    }
    freeitemgroups(groups);
    groups = nullptr;
  }
}

// Takes over the groups, which end up owned by the design; on the early return nothing is taken. A
// group skipped in the loop below still goes to the faces and the design.
void applyextraitems(zitemgroup* groups, zdoc_tag* doc, zfold* openfolds, zfolddesign* design, zitem** tearlist) {
  if (groups == nullptr || design == nullptr) return;
  // Starts inside out so that the first face sets it. If no face has an outline it stays so, and
  // no group overlaps it.
  zsize_tag faces{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    zsize_tag b{};
    if (f->outlinesection != nullptr) {
      b = f->outlinesection->extent;
    } else if (f->outlineitems != nullptr) {
      itemsextent(f->outlineitems, &b);
    } else {
      continue;
    }
    faces.xmin = std::fmin(faces.xmin, b.xmin);
    faces.xmax = std::fmax(faces.xmax, b.xmax);
    faces.ymin = std::fmin(faces.ymin, b.ymin);
    faces.ymax = std::fmax(faces.ymax, b.ymax);
  }
  std::vector<zfoldextras> table;
  // The splitting comes before the loop over the groups, so that each half finds the fold under
  // its own midpoint.
  if (design->foldlist != nullptr) {
    splitextrasatfoldends(design, groups);
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) table.push_back(zfoldextras{f, nullptr, false});
  }
  const int nfolds = static_cast<int>(table.size());
  zitem* tears = nullptr;
  int attached = 0;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    zitem* t = g->items;
    if (t == nullptr) continue;
    const int r = rulecode(t);
    const int c = t->type == ITEM_LINE ? extraclass(t) : 0;
    if (r <= 0 || r == 107) continue;
    zsize_tag box{};
    itemsextent(g->items, &box);
    if (!extentsoverlap(box, faces)) continue;
    if (c == 3 || c == 4 || c == 5 || r == 205) {
      // A rule 13 group is parted into its cuts and its rule 13 items. The cuts are fitted to the
      // faces, their gaps are bridged along the rule 13 items, and the joined chain becomes the
      // tear; the separate bridge copies are not needed.
      if (r == 13) {
        zitem* w = copyitemsoftype(1, t);
        zitem* m = copyitemsoftype(13, t);
        if (w != nullptr) {
          fitcutsinfaces(design, t, &w);
          zitem* bridges = detourchain(&w, m, 105);
          idelitemlist_impl(&bridges);
          iappitemlist_impl(w, &tears);
        }
        idelitemlist_impl(&m);
      } else {
        zitem* copy = icopyitem_impl(t);
        copy->next = nullptr;
        if (r != 4) ashdr(copy)->typecode = 1;
        iappitemlist_impl(copy, &tears);
      }
    }
    if (c == 3) continue;
    const int k = findfoldunder(table.data(), nfolds, t);
    if (k < 0) continue;
    zitem* tail = nullptr;
    zitem* rest = icopyitemlist_impl(t->next, &tail);
    // Only followers that are interrupted, change rule or begin with a fold type alter the fold;
    // one continuous run of another single rule leaves it as it is.
    if (rest != nullptr && (chainbroken(rest) || isfoldtype(rulecode(rest)) != 0)) {
      zfold* f = table[k].fold;
      const zitem* first = nullptr;
      for (const zitem* i = f->items; i != nullptr && first == nullptr; i = i->next)
        if (i->type == ITEM_LINE) first = i;
      if (first != nullptr && (rulecode(first) == 251 || rulecode(first) == 252)) {
        const int code = rulecode(first);
        for (zitem* i = f->items; i != nullptr; i = i->next)
          if (i->type == ITEM_LINE && rulecode(i) == code) ashdr(i)->typecode = 3;
      }
      zitemgroup* a = allocitemgroup();
      a->items = rest;
      a->user = nullptr;
      for (int16_t& v : a->uservals) v = 0;
      // This mark is what dropbreaksonholes looks for.
      a->uservals[0] = isfoldtype(r) != 0 && c == 2 ? 1 : 0;
      refreshgroup(a);
      appenditemgroup(a, &table[k].groups);
      table[k].rule13 = r == 13;
      ++attached;
    } else {
      idelitemlist_impl(&rest);
    }
  }
  if (attached > 0) {
    dropbreaksonholes(design, table.data(), nfolds);
    applyfoldcreases(design, table.data(), nfolds);
  }
  for (zfoldextras& e : table) freeitemgroups(e.groups);
  addextrastofaces(doc, design, groups);
  // The old groups go only once the faces have been given the new ones.
  freeitemgroups(design->extragroups);
  design->extragroups = groups;
  // The faces cut into regions along the tear chains, and the regions that
  // hang together made the design's pieces.
  zitem* tail = nullptr;
  // The chains are built from a copy, because the tears themselves may still go to the caller.
  zitem* list = icopyitemlist_impl(tears, &tail);
  zitemgroup* chains = list != nullptr ? groupitemchains(nullptr, &list, 1, 0.8726645f, kAgree) : nullptr;
  idelitemlist_impl(&list);
  clearmsg();
  for (zitemgroup* g = chains; g != nullptr; g = g->next) refreshgroup(g);
  zregion* regions = chains != nullptr ? designtearregions(doc, design, groups, &chains) : nullptr;
  // The chains are freed only after the pieces have been stored from them and the regions.
  storedesignpieces(design, regions, chains, openfolds);
  freeitemgroups(chains);
  clearmsg();
  // The piece builder takes the tear list when asked for.
  if (tearlist != nullptr) {
    iappitemlist_impl(tears, tearlist);
  } else {
    idelitemlist_impl(&tears);
  }
}

// Copies the groups in order, each with its own items, so that either list can be freed without
// the other. The remaining fields are taken over as they are, which means a user pointer leads to
// the same data in both.
zitemgroup* copyextragroups(const zitemgroup* groups) {
  zitemgroup* head = nullptr;
  zitemgroup** tail = &head;
  for (const zitemgroup* g = groups; g != nullptr; g = g->next) {
    zitemgroup* c = allocitemgroup();
    zitemgroup* keep = c->next;
    *c = *g;
    c->next = keep;
    zitem* t = nullptr;
    c->items = icopyitemlist_impl(g->items, &t);
    c->next = nullptr;
    *tail = c;
    tail = &c->next;
  }
  return head;
}
