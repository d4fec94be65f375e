/*
 * Joins, closes and searches lists of item groups, each a chain of items with two ends and a
 * stored extent. The joins read the ends through groupends and reverse chains until the end of one
 * faces the start of the next, then move the items across and free the emptied group, so a pointer
 * to the later group of a pair is stale after a join. Joining and closing leave the stored extent
 * as it was; refreshgroup has to run before pointnearanygroup relies on it. The path search works
 * on copies, so the pool keeps its groups, though merged and in another order.
 */
#include "core/fold/itemgroups.h"

#include <cmath>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kAgree = 0.005f;

// The test is per axis, not by distance: points 0.004 apart in both x and y agree although they
// lie about 0.0057 apart.
bool agree(zcoord_tag a, zcoord_tag b) {
  return std::fabs(a.x - b.x) < kAgree && std::fabs(a.y - b.y) < kAgree;
}

zitem* straightline(zcoord_tag p, zcoord_tag q, int rulecode) {
  zlineitem* l = newlineitem(&p, &q);
  l->typecode = static_cast<int16_t>(rulecode);
  return l;
}

// A straight line carrying the rule type and second code of `like`.
zitem* linelike(const zitem* like, zcoord_tag p, zcoord_tag q) {
  zlineitem* l = newlineitem(&p, &q);
  if (like != nullptr && like->type >= ITEM_LINE && like->type <= ITEM_FILEWIN) {
    // The type range is checked before the cast to the item header, and pointage is copied from
    // line items alone; for other types the new line keeps the values it was made with.
    l->typecode = static_cast<const zitemhdr*>(like)->typecode;
    if (like->type == ITEM_LINE) l->pointage = static_cast<const zlineitem*>(like)->pointage;
  }
  return l;
}

void appendlist(zitem* add, zitem** list) { iappitemlist_impl(add, list); }

}  // namespace

bool groupends(const zitemgroup* group, zcoord_tag* start, zcoord_tag* end) {
  if (group == nullptr || group->items == nullptr) return false;
  chainends(group->items, start, end);
  return true;
}

bool groupisclosed(const zitemgroup* group) {
  zcoord_tag s{}, e{};
  return groupends(group, &s, &e) && agree(s, e);
}

void refreshgroup(zitemgroup* group) {
  // An empty group gets a zero box, which would hold points at the origin, so readers of the
  // extent have to test items first.
  if (group->items == nullptr) {
    group->extent = zsize_tag{0, 0, 0, 0};
    return;
  }
  itemlistextent(group->items, &group->extent);
}

// Stops after one join because the list and the ends have changed by then; a caller wanting all
// joins repeats it until it returns false, which must come since each join removes a group.
bool joinneargroups(zitemgroup** list, float tol) {
  for (zitemgroup* r = *list; r != nullptr; r = r->next) {
    zcoord_tag s{}, e{};
    if (!groupends(r, &s, &e)) continue;
    for (zitemgroup* p = r->next; p != nullptr; p = p->next) {
      zcoord_tag ps{}, pe{};
      if (!groupends(p, &ps, &pe)) continue;
      float dss = pointdistance(s, ps), dse = pointdistance(s, pe);
      float des = pointdistance(e, ps), dee = pointdistance(e, pe);
      float m1 = std::fmin(dss, dse), m2 = std::fmin(des, dee);
      if (!(m1 < tol || m2 < tol)) continue;
      // The end of r nearer to p has to come last in r. With r from (0,0) to (10,0) and p from
      // (-1,0) to (-5,0), m1 is 1 and m2 is 11, so r is turned round; dss 1 is below dse 5, so p
      // stays and its start follows (0,0).
      if (m1 < m2) {
        reverseitemlist(&r->items);
        if (dss > dse) reverseitemlist(&p->items);
      } else if (dee < des) {
        reverseitemlist(&p->items);
      }
      appendlist(p->items, &r->items);
      // The items now belong to r, so p lets go of them before it is freed.
      p->items = nullptr;
      unlinkitemgroup(p, list);
      freeitemgroup(&p);
      return true;
    }
  }
  return false;
}

bool closegroup(zitemgroup* group, float tol, float factor) {
  zcoord_tag s{}, e{};
  if (!groupends(group, &s, &e)) return false;
  float d = pointdistance(s, e);
  float length = listlength(group->items);
  // With tol 3, factor 0.1 and length 20 the gap must stay under 2: a gap of 1.5 is closed and
  // reported, one of 0.4 is closed but returns false, and one of 2.5 is left open.
  if (tol > d && d > kAgree && d < length * factor) {
    appendlist(straightline(e, s, 1), &group->items);
    return d > 0.5f;
  }
  return false;
}

zitemgroup* longestgroup(zitemgroup* list) {
  zitemgroup* best = nullptr;
  float bestlength = 0.0f;
  for (zitemgroup* g = list; g != nullptr; g = g->next) {
    float length = listlength(g->items);
    if (length > bestlength) {
      bestlength = length;
      best = g;
    }
  }
  return best;
}

bool joinclosestgroups(zitemgroup** list, float tol) {
  zitemgroup* bq = nullptr;
  zitemgroup* br = nullptr;
  bool reverseq = false, reverser = false;
  float best = tol;
  for (zitemgroup* q = *list; q != nullptr; q = q->next) {
    zcoord_tag qs{}, qe{};
    // Closed groups take no part, otherwise a finished ring would be opened into a longer chain.
    if (!groupends(q, &qs, &qe) || agree(qs, qe)) continue;
    for (zitemgroup* r = q->next; r != nullptr; r = r->next) {
      zcoord_tag rs{}, re{};
      if (!groupends(r, &rs, &re) || agree(rs, re)) continue;
      float t = pointdistance(qs, rs), v = pointdistance(qs, re);
      float a = pointdistance(qe, rs), c = pointdistance(qe, re);
      float m1 = std::fmin(t, v), m2 = std::fmin(a, c), m = std::fmin(m1, m2);
      // Starting from tol with a strict comparison, the first pair wins a tie, and a gap of
      // exactly tol does not count.
      if (m < best) {
        best = m;
        bq = q;
        br = r;
        if (m1 < m2) {
          reverseq = true;
          reverser = v < t;
        } else {
          reverseq = false;
          reverser = c < a;
        }
      }
    }
  }
  bool joined = false;
  if (bq != nullptr) {
    if (reverseq) reverseitemlist(&bq->items);
    if (reverser) reverseitemlist(&br->items);
    // The ends are read again because the reversals may have swapped them.
    zcoord_tag qs{}, qe{}, rs{}, re{};
    groupends(bq, &qs, &qe);
    groupends(br, &rs, &re);
    if (!agree(qe, rs)) appendlist(straightline(qe, rs, 1), &bq->items);
    appendlist(br->items, &bq->items);
    br->items = nullptr;
    unlinkitemgroup(br, list);
    freeitemgroup(&br);
    joined = true;
  }
  // Closing runs even when no pair was joined, and the return value does not report it. With a
  // wide tol a group that still has others beside it stays open, since once closed it would be
  // skipped by later joins.
  if (tol < 10.0f) {
    for (zitemgroup* g = *list; g != nullptr; g = g->next) closegroup(g, tol, 0.1f);
  } else if (*list != nullptr && (*list)->next == nullptr) {
    closegroup(*list, tol, 0.1f);
  }
  return joined;
}

// The extents are not computed here, so call refreshgroup on these groups before testing points
// against them.
zitemgroup* foldlinegroups(const zfolddesign* design, const zfoldface* face) {
  zitemgroup* out = nullptr;
  zitemgroup** tail = &out;
  if (design == nullptr) return nullptr;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->firstface != face && f->secondface != face) continue;
    zitemgroup* g = allocitemgroup();
    g->items = straightline(zcoord_tag{f->start[0], f->start[1]}, zcoord_tag{f->end[0], f->end[1]}, 2);
    *tail = g;
    tail = &g->next;
  }
  return out;
}

zitemgroup* groupsfromlists(zitem* const* lists, int count) {
  zitemgroup* out = nullptr;
  zitemgroup** tail = &out;
  // An empty list still yields a group, which keeps the groups in step with the indices of lists.
  for (int i = 0; i < count; ++i) {
    zitemgroup* g = allocitemgroup();
    zitem* t = nullptr;
    g->items = icopyitemlist_impl(lists[i], &t);
    refreshgroup(g);
    *tail = g;
    tail = &g->next;
  }
  return out;
}

bool pointnearanygroup(zcoord_tag point, const zitemgroup* list) {
  for (const zitemgroup* g = list; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    const zsize_tag& x = g->extent;
    // The box test comes first and is the tighter one beside a level line: at y 0 a point 0.008
    // above is turned away here, although it is within the 0.01 tested below.
    if (!(x.xmin - kAgree < point.x && point.x < x.xmax + kAgree && x.ymin - kAgree < point.y &&
          point.y < x.ymax + kAgree))
      continue;
    zcoord_tag q{};
    float position = 0.0f;
    if (nearestitem(g->items, point, &q, &position) == nullptr) continue;
    double dx = static_cast<double>(point.x) - q.x, dy = static_cast<double>(point.y) - q.y;
    if (std::sqrt(dx * dx + dy * dy) < 0.01) return true;
  }
  return false;
}

// Depth-first walk that takes the first pool group with an end near the current point and backs up
// when none is left. A group moves to the used list on its first visit and is not tried again,
// even after its copy is dropped.
zitem* findgrouppath(zitemgroup** pool, zcoord_tag from, zcoord_tag to) {
  if (pointdistance(from, to) < kAgree) return nullptr;
  for (zitemgroup* g = *pool; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    mergechain(g->items, 1, kAgree);
    refreshgroup(g);
  }
  constexpr float kEnter = 2.0f;
  std::vector<zitem*> stack;
  zitemgroup* used = nullptr;
  zitemgroup** usedtail = &used;
  zcoord_tag current = from;
  bool found = false;
  // Every step either uses up a pool group or pops one copy, so the walk
  // ends after at most twice the pool's size.
  for (;;) {
    zitemgroup* hit = nullptr;
    bool reversed = false;
    for (zitemgroup* g = *pool; g != nullptr; g = g->next) {
      zcoord_tag s{}, e{};
      if (!groupends(g, &s, &e)) continue;
      float ds = pointdistance(current, s), de = pointdistance(current, e);
      if (ds < kEnter || de < kEnter) {
        hit = g;
        reversed = de < ds;
        break;
      }
    }
    if (hit != nullptr) {
      // Checked before unlinking, so the group that would go too deep stays in the pool.
      if (static_cast<int>(stack.size()) >= kMaxGroupPathDepth) break;  // too deep: no path
      unlinkitemgroup(hit, pool);
      *usedtail = hit;
      usedtail = &hit->next;
      zitem* t = nullptr;
      zitem* copy = icopyitemlist_impl(hit->items, &t);
      // Only the copy is turned to run away from the current point; the pool group keeps its
      // direction.
      if (reversed) reverseitemlist(&copy);
      stack.push_back(copy);
      zcoord_tag s{}, e{};
      chainends(copy, &s, &e);
      current = e;
      if (pointdistance(current, to) < kEnter) {
        found = true;
        break;
      }
      continue;
    }
    if (stack.empty()) break;
    // Dead end: the last copy is dropped and the walk resumes from the end of the one before, or
    // from the starting point.
    idelitemlist_impl(&stack.back());
    stack.pop_back();
    if (stack.empty()) {
      current = from;
    } else {
      zcoord_tag s{}, e{};
      chainends(stack.back(), &s, &e);
      current = e;
    }
  }
  zitem* path = nullptr;
  if (found) {
    for (zitem* copy : stack) appendlist(copy, &path);
    // The path owns the copies now; clearing the stack keeps the release loop below from freeing
    // them.
    stack.clear();
    zcoord_tag s{}, e{};
    chainends(path, &s, &e);
    // From (0,0) to (11,0) over a group from (1.5,0) to (10,0), both gaps are under 2, so a
    // lead-in of 1.5 and a lead-out of 1 are added.
    if (!agree(s, from)) {
      zitem* lead = linelike(path, from, s);
      lead->next = path;
      path = lead;
    }
    if (!agree(e, to)) appendlist(linelike(path, e, to), &path);
  }
  for (zitem*& copy : stack) idelitemlist_impl(&copy);
  // The used groups go back to the end of the pool, in the order used.
  zitemgroup** end = pool;
  while (*end != nullptr) end = &(*end)->next;
  *end = used;
  return path;
}
