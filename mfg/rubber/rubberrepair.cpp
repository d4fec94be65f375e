/*
 * Repairs a linked list of edge groups, each owning a chain of items, so that chains meet at
 * shared ends and short stubs or doubled pieces go. prepareEdgeGroups at the bottom runs the
 * passes in a fixed order, and each pass edits the chains in place. The box and end tests read the
 * extent, startPt and endPt stored in a group, so a changed chain has to go through
 * refreshedgegroup before the next test relies on it. Groups are mostly emptied during a walk and
 * unlinked later by dropEmptyGroups, which is why the loops keep testing items for null.
 */
#include "mfg/rubber/rubberrepair.h"
#include "mfg/rubber/rubberchains.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/projections.h"
#include "core/mfg/centrepaths.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/laserhelpers.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberselect.h"

using laserpath::dist;
using laserpath::same;

namespace {

// Used both as a distance (a point this near a chain lies on it) and as a position along a chain
// (this near 0 or the full length counts as the chain's end).
constexpr float kTol = 0.005f;

float lengthof(const zitemgroup* g) { return g->items != nullptr ? listlength(g->items) : 0.0f; }

// An empty group is not open either, so a true result also promises that items is not null.
bool isopen(const zitemgroup* g) { return g->items != nullptr && !same(g->startPt, g->endPt); }
// Arcs share the ITEM_LINE type; a negative radius is what marks a straight one.
bool isstraight(const zitem* it) { return it->type == ITEM_LINE && asline(it)->geom.radius < 0; }
zitem* lastof(zitem* l) { return laserpath::tailof(l); }

// Cheap box test, widened by m, made before the costlier measuring along chains.
bool overlaps(const zsize_tag& a, const zsize_tag& b, float m) {
  return a.xmin <= b.xmax + m && b.xmin <= a.xmax + m && a.ymin <= b.ymax + m && b.ymin <= a.ymax + m;
}
bool boxaround(const zsize_tag& e, zcoord_tag p, float m) {
  return p.x >= e.xmin - m && p.x <= e.xmax + m && p.y >= e.ymin - m && p.y <= e.ymax + m;
}
bool isendof(const zitemgroup* g, zcoord_tag p) { return same(g->startPt, p) || same(g->endPt, p); }

// Nearest point of the chain and its position along it; false for none.
bool nearestonchain(zitem* chain, zcoord_tag p, zcoord_tag* q, float* pos, float* d) {
  // The outputs are written only on success, so a caller's defaults survive an empty chain.
  zcoord_tag n{};
  float at = 0;
  if (chain == nullptr || nearestitem(chain, p, &n, &at) == nullptr) return false;
  *q = n;
  *pos = at;
  *d = dist(n, p);
  return true;
}
// An empty chain is 1e30 away, so it fails every "nearer than" test without a separate null check.
float distfromchain(zitem* chain, zcoord_tag p) {
  zcoord_tag q{};
  float pos = 0, d = 1e30f;
  return nearestonchain(chain, p, &q, &pos, &d) ? d : 1e30f;
}

// A group made from part of another group: its data and the items.
zitemgroup* partof(const zitemgroup* like, zitem* items) { return copyedgegroup(like, items); }
// A walk standing on the earlier group meets the new one next, unless the caller steps over it.
void insertafter(zitemgroup* after, zitemgroup* g) {
  g->next = after->next;
  after->next = g;
}
void clearitems(zitemgroup* g) { laserpath::freechain(&g->items); }
void reversegroup(zitemgroup* g) {
  reverseitemlist(&g->items);
  refreshedgegroup(g);
}

// The chain cut at the point: the group keeps the part before it, the part
// after is returned.
zitem* cutat(zitemgroup* g, zcoord_tag p) {
  // The group's stored ends and box are stale after this, and its items may be null when nothing
  // lies before the point; callers deal with both.
  zitem* after = cutchainatpoint(p, &g->items);
  return after;
}
// The group cut at the point, keeping its longer part.
void keeplonger(zitemgroup* g, zcoord_tag p) {
  // A chain 5.0 long cut at 0.05 keeps the 4.95 after the cut. Equal parts keep the front one, and
  // if there is nothing before the cut the rest is taken back, so the group does not end up empty
  // while a part exists.
  zitem* after = cutat(g, p);
  if (after != nullptr && g->items != nullptr && listlength(after) > listlength(g->items)) {
    laserpath::freechain(&g->items);
    g->items = after;
  } else if (g->items == nullptr) {
    g->items = after;
  } else {
    laserpath::freechain(&after);
  }
  refreshedgegroup(g);
}

// Moves the start of the first item; the group must have items. setend does the same for the end
// of the last item.
void setstart(zitemgroup* g, zcoord_tag p) {
  setitemend(2, &p, g->items);
  refreshedgegroup(g);
}
void setend(zitemgroup* g, zcoord_tag p) {
  setitemend(1, &p, lastof(g->items));
  refreshedgegroup(g);
}
// Moves whichever end of the group is nearer to p onto p.
void movenearerend(zitemgroup* g, zcoord_tag p) {
  // With both ends equally near, the start is moved.
  if (dist(g->startPt, p) <= dist(g->endPt, p))
    setstart(g, p);
  else
    setend(g, p);
}

void refreshall(zitemgroup* list) {
  for (zitemgroup* g = list; g != nullptr; g = g->next) refreshedgegroup(g);
}

// Unit direction in which the chain leaves its start, judged by its first item alone.
zcoord_tag startdir(const zitem* chain) {
  const zcoord_tag s = laserpath::startof(chain);
  zcoord_tag q = laserpath::endof(chain);
  if (chain->type == ITEM_LINE && asline(chain)->geom.radius >= 0) {
    const zgeomline& g = asline(chain)->geom;
    // Tangent of the arc at its start.
    const float rx = g.startx - g.centrex, ry = g.starty - g.centrey;
    const float sgn = g.sweep < 0 ? -1.0f : 1.0f;
    // The radius turned a quarter towards the sweep: centre (0,0), start (1,0) and a positive
    // sweep give q = (1,1), so the direction is (0,1).
    q = {s.x - sgn * ry, s.y + sgn * rx};
  }
  const float l = dist(s, q);
  // An item without length has no direction; the zero vector avoids a division by zero and makes
  // cross products with it 0.
  if (l < 1e-9f) return {0, 0};
  return {(q.x - s.x) / l, (q.y - s.y) / l};
}


// The ends of the groups filed by square cells at least as wide as the
// tolerance they are looked up with, so that a look-up walks the groups
// near the point instead of the whole list. A group is filed again
// whenever an end moves; stale entries are harmless, since every
// candidate is measured at its current ends. Candidates come back in
// list order, so that ties go where a walk of the list would send them.
class endgrid {
 public:
  // The floor of 0.01 keeps the division in cellof valid for a tiny or zero cell. The position in
  // the list is fixed here, once.
  endgrid(zitemgroup* list, float cell) : cell_(std::max(cell, 0.01f)) {
    int n = 0;
    for (zitemgroup* g = list; g != nullptr; g = g->next) {
      order_.emplace(g, n++);
      file(g);
    }
  }
  void file(zitemgroup* g) {
    if (g->items == nullptr) return;
    // at() throws for a group that was not in the list when the grid was built, so groups added
    // later cannot be filed.
    const int at = order_.at(g);
    put(g->startPt, at, g);
    put(g->endPt, at, g);
  }
  // The groups with an end in the cells around p, once each, in list order.
  const std::vector<std::pair<int, zitemgroup*>>& near(zcoord_tag p) {
    // The result is one shared buffer, overwritten by the next call: finish with it before asking
    // again.
    found_.clear();
    const int64_t cx = cellof(p.x), cy = cellof(p.y);
    // Three by three cells reach at least one cell width from p in each direction, which covers a
    // tolerance no larger than the cell.
    for (int64_t x = cx - 1; x <= cx + 1; ++x)
      for (int64_t y = cy - 1; y <= cy + 1; ++y) {
        auto it = cells_.find(key(x, y));
        if (it != cells_.end()) found_.insert(found_.end(), it->second.begin(), it->second.end());
      }
    // Sorting on the list position restores list order and puts repeated entries side by side,
    // where unique can remove them.
    std::sort(found_.begin(), found_.end());
    found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
    return found_;
  }

 private:
  int64_t cellof(float v) const {
    const double c = std::floor(static_cast<double>(v) / cell_);
    // Wild coordinates share the outermost cells rather than overflow.
    if (!(c > -1e15)) return static_cast<int64_t>(-1e15);
    // Both tests are negated comparisons so that a NaN, which fails every comparison, is caught by
    // the first one and never reaches the cast.
    if (!(c < 1e15)) return static_cast<int64_t>(1e15);
    return static_cast<int64_t>(c);
  }
  static uint64_t key(int64_t x, int64_t y) {
    // Only the low 32 bits of each index are kept, and the mask stops a negative y from spilling
    // into the x half. Far apart cells may share a key; that merely adds candidates, which are
    // measured anyway.
    return (static_cast<uint64_t>(x) << 32) ^ (static_cast<uint64_t>(y) & 0xffffffffu);
  }
  void put(zcoord_tag p, int at, zitemgroup* g) {
    auto& v = cells_[key(cellof(p.x), cellof(p.y))];
    // Saves the second entry when both ends of a group fall in one cell; other repeats are left
    // for near to remove.
    if (v.empty() || v.back().second != g) v.emplace_back(at, g);
  }
  float cell_;
  std::unordered_map<zitemgroup*, int> order_;
  std::unordered_map<uint64_t, std::vector<std::pair<int, zitemgroup*>>> cells_;
  std::vector<std::pair<int, zitemgroup*>> found_;
};

}  // namespace

// Walks by the address of the link, so the head of the list can be unlinked like any other group.
// An empty group of these two classes has length 0 and goes as well.
void dropShortCutCreases(zitemgroup** list) {
  for (zitemgroup** slot = list; *slot != nullptr;) {
    zitemgroup* g = *slot;
    const int c = g->edgeClass;
    if ((c == 10 || c == 11) && lengthof(g) < 0.2f) {
      *slot = g->next;
      laserpath::dropgroup(&g);
    } else {
      slot = &g->next;
    }
  }
}

// Cuts the groups without a slot state where a slot group starts on them, so that a chain end
// exists there for fixSlotLines, which looks at ends and not at the middle of chains.
void cutAtSlotStarts(zitemgroup** list) {
  for (zitemgroup* s = *list; s != nullptr; s = s->next) {
    if (s->slotState == 0 || s->items == nullptr) continue;
    const zcoord_tag p = laserpath::startof(s->items);
    for (zitemgroup* g = *list; g != nullptr; g = g->next) {
      if (g->slotState != 0 || g->items == nullptr || !boxaround(g->extent, p, kTol)) continue;
      zcoord_tag q{};
      float pos = 0, d = 0;
      if (!nearestonchain(g->items, p, &q, &pos, &d) || d >= 0.04f) continue;
      const float l = listlength(g->items);
      // A cut at either end would leave an empty part: on a chain 3.0 long, a position of 2.998 is
      // past 2.995 and the chain stays whole.
      if (pos <= kTol || pos >= l - kTol) continue;
      zitem* after = cutat(g, q);
      refreshedgegroup(g);
      if (after != nullptr) {
        insertafter(g, partof(g, after));
        // Steps over the new part, which begins at this very point.
        g = g->next;
      }
    }
  }
}

// First removes slot groups folded back on themselves, in both passes and whatever the value of
// slots. With slots set, pass 0 then redraws single straight slot lines between neighbouring ends,
// and pass 1 takes the slot state from groups that lack a neighbour at either end.
void fixSlotLines(zitemgroup** list, int pass, bool slots) {
  for (zitemgroup* s = *list; s != nullptr; s = s->next) {
    if (s->slotState == 0 || countlist(s->items) != 2 || !isstraight(s->items)) continue;
    const zcoord_tag a = s->startPt, b = s->endPt;
    const float l = listlength(s->items);
    // Two items of 2.0 and 1.8 folded together have length 3.8 and ends about 0.2 apart; 0.2 is
    // below 0.4 * 3.8 = 1.52, so the pair counts as folded.
    if (!(dist(a, b) < 0.4f * l)) continue;
    // Emptied before the search, so the group cannot be found as its own neighbour.
    clearitems(s);
    zitemgroup* bg = nullptr;
    zitemgroup* kg = nullptr;
    for (zitemgroup* g = *list; g != nullptr; g = g->next) {
      if (g->items == nullptr) continue;
      const bool ta = distfromchain(g->items, a) < kTol, tb = distfromchain(g->items, b) < kTol;
      // bg bridges the two ends by a short way, under half the folded length; kg is a class 0
      // group touching exactly one of them. The bridge then continues kg by taking over its
      // selection and type.
      if (ta && tb && lengthof(g) < 0.5f * l) bg = g;
      if (ta != tb && g->edgeClass == 0 && g->slotState == 0) kg = g;
    }
    if (bg != nullptr && kg != nullptr) {
      bg->selIndex = kg->selIndex;
      bg->otherSelIndex = kg->otherSelIndex;
      bg->typeCode = kg->typeCode;
      bg->slotState = 0;
    }
  }
  dropEmptyGroups(list);
  refreshall(*list);
  if (!slots) return;
  for (zitemgroup* s = *list; s != nullptr; s = s->next) {
    if (s->slotState == 0 || s->items == nullptr) continue;
    if (pass == 0 && !(s->items->next == nullptr && isstraight(s->items))) continue;
    // The end within 0.04 of p of a group without slot state; of several groups the last in the
    // list decides. Without one, p itself is returned and found stays false.
    auto nearend = [&](zcoord_tag p, bool* found) {
      zcoord_tag best = p;
      *found = false;
      for (zitemgroup* g = *list; g != nullptr; g = g->next) {
        if (g->slotState != 0 || g->items == nullptr || !boxaround(g->extent, p, 0.04f)) continue;
        const zcoord_tag e = dist(g->startPt, p) <= dist(g->endPt, p) ? g->startPt : g->endPt;
        if (dist(e, p) < 0.04f) {
          best = e;
          *found = true;
        }
      }
      return best;
    };
    bool fs = false, fe = false;
    const zcoord_tag sp = nearend(s->startPt, &fs);
    const zcoord_tag ep = nearend(s->endPt, &fe);
    if (pass == 0) {
      // The copy is made from the old item, so the old chain may be freed only afterwards.
      zitem* line = laserpath::straightcopy(s->items, sp, ep);
      clearitems(s);
      s->items = line;
      refreshedgegroup(s);
    } else if (!fs || !fe) {
      // From here on this group counts as a neighbour for the slot groups after it, so the outcome
      // depends on list order.
      s->slotState = 0;
      const zcoord_tag a = s->startPt, b = s->endPt;
      // Later slot groups between the same two ends, in either direction, repeat this one. The
      // search starts behind s, so the outer walk's own group is not freed under it.
      for (zitemgroup** slot = &s->next; *slot != nullptr;) {
        zitemgroup* t = *slot;
        const bool between = t->items != nullptr && ((same(t->startPt, a) && same(t->endPt, b)) ||
                                                     (same(t->startPt, b) && same(t->endPt, a)));
        if (t->slotState != 0 && overlaps(t->extent, s->extent, kTol) && between) {
          *slot = t->next;
          laserpath::dropgroup(&t);
        } else {
          slot = &t->next;
        }
      }
    }
  }
}

// Tells whether a chain longer than minlength ends at the point, and changes the list to make it
// so: a chain merely passing through is cut there. Stored ends and boxes must be current on entry.
bool endOnChain(zitemgroup** list, zitemgroup* group, zcoord_tag point, float minlength) {
  bool result = false;
  for (zitemgroup* k = *list; k != nullptr; k = k->next) {
    if (k->items == nullptr || !boxaround(k->extent, point, kTol) || !(lengthof(k) > minlength)) continue;
    if (isendof(k, point)) {
      result = true;
      continue;
    }
    if (k == group) continue;
    zcoord_tag q{};
    float pos = 0, d = 0;
    if (!nearestonchain(k->items, point, &q, &pos, &d) || !same(q, point)) continue;
    zitem* after = cutat(k, q);
    // The point was at an end after all and one part is empty; the chain is put back whole.
    if (after == nullptr || k->items == nullptr) {
      if (k->items == nullptr) k->items = after;
      refreshedgegroup(k);
      continue;
    }
    zitem* shorter = after;
    // The longer part stays in the existing group, the shorter one becomes the candidate for a new
    // group.
    if (listlength(after) > listlength(k->items)) {
      shorter = k->items;
      k->items = after;
    }
    refreshedgegroup(k);
    const zcoord_tag s0 = laserpath::chainstart(shorter), s1 = laserpath::chainend(shorter);
    bool duplicate = false;
    // The shorter part is a duplicate when both its ends lie on one other chain; its middle is not
    // compared.
    for (zitemgroup* o = *list; o != nullptr && !duplicate; o = o->next)
      duplicate = o != k && o != group && o->items != nullptr && boxaround(o->extent, s0, kTol) &&
                  distfromchain(o->items, s0) < kTol && distfromchain(o->items, s1) < kTol;
    if (duplicate) {
      laserpath::freechain(&shorter);
    } else {
      insertafter(k, partof(k, shorter));
      k = k->next;
      result = true;
    }
  }
  return result;
}

// Expects current ends and boxes from the caller. Emptied groups are unlinked between the steps,
// since each step also compares a group with the rest of the list.
void tidyDieChains(zitemgroup** list) {
  // 1. Negligible arcs.
  for (zitemgroup* g = *list; g != nullptr; g = g->next) {
    straightenflatarcs(g->items);
    refreshedgegroup(g);
  }
  // 2. Short items and short end pieces.
  for (zitemgroup* g = *list; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    const float len = lengthof(g);
    // A longer closed chain has no loose end pieces to look for.
    if (!(isopen(g) || len <= 0.08f)) continue;
    const float l = itemlength(g->items);
    if (g->items->next == nullptr && l > kTol && l < 0.08f) {
      zitemgroup* h = nullptr;
      float lh = 0;
      for (zitemgroup* o = *list; o != nullptr; o = o->next) {
        if (o == g || o->items == nullptr || !overlaps(o->extent, g->extent, kTol)) continue;
        if (distfromchain(o->items, g->startPt) >= kTol || distfromchain(o->items, g->endPt) >= kTol) continue;
        const float lo = lengthof(o);
        // Among the chains that carry both ends of the short item, the longest is taken.
        if (h == nullptr || lo > lh) {
          h = o;
          lh = lo;
        }
      }
      if (h != nullptr) {
        if (lh <= l + kTol) {
          clearitems(std::fabs(lh - l) < kTol || lh < l ? h : g);
        } else {
          zcoord_tag q{};
          float ps = 0, pe = 0, d = 0;
          nearestonchain(h->items, g->startPt, &q, &ps, &d);
          nearestonchain(h->items, g->endPt, &q, &pe, &d);
          // Here h is clearly longer. If the short item covers an end stretch of h, h gives that
          // stretch up: with h 5.0 long and the item from 0 to 0.05, h keeps 4.95 and the item
          // stays. If the item lies wholly inside h, the item goes instead.
          if (ps < kTol || ps > lh - kTol)
            keeplonger(h, g->endPt);
          else if (pe > kTol && pe < lh - kTol)
            clearitems(g);
          else
            keeplonger(h, g->startPt);
        }
      }
    } else {
      zitem* first = g->items;
      // If another chain ends where the first item does, that item is only a stub sticking out
      // past the meeting point. With items of 0.03 and 2.0, the 0.03 goes and the chain starts at
      // the meeting point.
      if (itemlength(first) < 0.08f && endOnChain(list, g, laserpath::endof(first), 0.12f)) {
        delfirstitem(&g->items);
        // The test of the last item reads this group's stored ends too, so they must be renewed
        // first.
        if (g->items != nullptr) refreshedgegroup(g);
      }
      if (g->items != nullptr) {
        zitem* last = lastof(g->items);
        if (itemlength(last) < 0.08f && endOnChain(list, g, laserpath::startof(last), 0.12f))
          dellastitem(&g->items);
      }
    }
    if (g->items != nullptr) {
      refreshedgegroup(g);
      const float gap = dist(g->startPt, g->endPt);
      if (gap > kTol && gap < 0.03f) clearitems(g);
    }
  }
  dropEmptyGroups(list);
  // 4. Dangling short items joined onto the one chain they continue.
  for (zitemgroup* g = *list; g != nullptr; g = g->next) {
    if (g->items == nullptr || g->items->next != nullptr || !(itemlength(g->items) < 0.08f)) continue;
    const zcoord_tag s = g->startPt, e = g->endPt;
    const float l = itemlength(g->items);
    int na = 0, nb = 0;
    zitemgroup *a = nullptr, *b = nullptr;
    for (zitemgroup* o = *list; o != nullptr; o = o->next) {
      if (o == g || !isopen(o)) continue;
      const bool ats = isendof(o, s), ate = isendof(o, e);
      // A chain touching both ends of the item is counted at the start only.
      if (ats) {
        ++na;
        a = o;
      } else if (ate) {
        ++nb;
        b = o;
      }
    }
    // Joining needs exactly one chain at that end, since at a junction the continuation would be
    // ambiguous. The item's far end must be at least 0.004 off the chain, so that the item extends
    // it and does not double it, and the chain must be no shorter than the item.
    auto counts = [&](zitemgroup* c, int n, zcoord_tag far) {
      return c != nullptr && n == 1 && distfromchain(c->items, far) >= 0.004f && lengthof(c) >= l;
    };
    zitem* item = g->items;
    if (counts(a, na, e)) {
      // The item changes owner here; left in g it would belong to two groups.
      g->items = nullptr;
      // Item runs from s to e. Before a chain starting at s it must be turned to arrive there;
      // behind a chain ending at s it already runs the right way. The branch for e below is the
      // mirror image.
      if (same(a->startPt, s)) {
        reverseitemlist(&item);
        item->next = a->items;
        a->items = item;
      } else {
        laserpath::append(&a->items, item);
      }
      mergechain(a->items, 0, kTol);
      refreshedgegroup(a);
    } else if (counts(b, nb, s)) {
      g->items = nullptr;
      if (same(b->startPt, e)) {
        item->next = b->items;
        b->items = item;
      } else {
        reverseitemlist(&item);
        laserpath::append(&b->items, item);
      }
      mergechain(b->items, 0, kTol);
      refreshedgegroup(b);
    }
  }
  dropEmptyGroups(list);
  // 6. Ends of two chains that nearly meet.
  for (zitemgroup* p = *list; p != nullptr; p = p->next) {
    for (zitemgroup* q = p->next; q != nullptr; q = q->next) {
      if (!isopen(p) || !isopen(q) || !overlaps(p->extent, q->extent, 0.08f)) continue;
      const zcoord_tag pe[2] = {p->startPt, p->endPt}, qe[2] = {q->startPt, q->endPt};
      int bi = -1, bj = -1;
      // Starting at the limit makes this both the tolerance and the running minimum: bi stays -1
      // if no two ends are nearer than 0.08.
      float best = 0.08f;
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
          const float d = dist(pe[i], qe[j]);
          if (d < best) {
            best = d;
            bi = i;
            bj = j;
          }
        }
      if (bi < 0) continue;
      // Both chains are turned so that their near ends are their starts, which lets the code below
      // treat one case instead of four. The turn is undone at the end of the pair.
      if (bi == 1) reversegroup(p);
      if (bj == 1) reversegroup(q);
      const zcoord_tag ps = p->startPt, qs = q->startPt;
      int np = 0, nq = 0;
      for (zitemgroup* o = q->next; o != nullptr; o = o->next) {
        if (o->items == nullptr || !overlaps(o->extent, p->extent, 0.08f)) continue;
        // A chain counts once on each side, however many of its ends lie there.
        bool nearp = false, nearq = false;
        // Each end is credited to the nearer of the two starts, and to neither when the distances
        // are equal. Only chains behind q in the list are looked at.
        for (zcoord_tag e : {o->startPt, o->endPt}) {
          const float dp = dist(e, ps), dq = dist(e, qs);
          if (dp < 0.08f && dp < dq) nearp = true;
          if (dq < 0.08f && dq < dp) nearq = true;
        }
        np += nearp ? 1 : 0;
        nq += nearq ? 1 : 0;
      }
      bool jointq;
      if (np != nq) {
        // The joint goes where more other chains already hang, so fewer of them move: np = 2 and
        // nq = 1 keep p's start.
        jointq = np <= nq;
      } else {
        const zcoord_tag v{qs.x - ps.x, qs.y - ps.y};
        const zcoord_tag dp = startdir(p->items), dq = startdir(q->items);
        // On a tie, the chain bent less by the move gives way. With p leaving (0,0) along x, q
        // leaving (-0.05,0) along y, the offsets are 0 and 0.05: the joint is q's start and p
        // simply grows straight by 0.05.
        jointq = std::fabs(v.x * dp.y - v.y * dp.x) < std::fabs(v.x * dq.y - v.y * dq.x);
      }
      const zcoord_tag joint = jointq ? qs : ps;
      if (np + nq > 0)
        for (zitemgroup* o = q->next; o != nullptr; o = o->next)
          if (o->items != nullptr && overlaps(o->extent, p->extent, 0.08f) &&
              (dist(o->startPt, joint) < 0.08f || dist(o->endPt, joint) < 0.08f))
            movenearerend(o, joint);
      setstart(jointq ? p : q, joint);
      // Measured after the move, since moving a start changes the length. On equal lengths s is p.
      const float lp = lengthof(p), lq = lengthof(q);
      zitemgroup* s = lq < lp ? q : p;
      zitemgroup* g = s == p ? q : p;
      const float ls = lengthof(s), lg = lengthof(g);
      // Both chains start at the joint, so if the end of s lies on g, s doubles g's first stretch.
      // With s 0.5 and g 3.0 long, g loses that stretch and keeps 2.5. At equal lengths s is
      // emptied, and for a difference between 0.005 and 0.1 both stay as they are.
      auto shorten = [&]() {
        zcoord_tag at{}, nq2{};
        float pos = 0, d = 0;
        if (!nearestonchain(g->items, s->endPt, &nq2, &pos, &d) || d >= 0.08f || pos <= kTol) return;
        at = nq2;
        if (lg > ls + 0.1f) {
          zitem* after = cutat(g, at);
          laserpath::freechain(&g->items);
          g->items = after;
          refreshedgegroup(g);
        } else if (std::fabs(lg - ls) < kTol) {
          clearitems(s);
          // An inverted box overlaps nothing, so the emptied group also drops out of the box tests
          // until it is unlinked.
          s->extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
        }
      };
      if (ls < 1.0f) {
        shorten();
      } else if (std::fabs(lg - ls) < kTol) {
        // Both start at the joint now; which way they ran is told by their
        // former directions, and a slot edge doubling a rule the other way
        // round is kept.
        const zcoord_tag p0 = bi == 1 ? p->endPt : p->startPt, p1 = bi == 1 ? p->startPt : p->endPt;
        const zcoord_tag q0 = bj == 1 ? q->endPt : q->startPt, q1 = bj == 1 ? q->startPt : q->endPt;
        const bool between = (same(p0, q1) && same(p1, q0) && p->slotState == 0) || (same(p0, q0) && same(p1, q1));
        if (between && samechain(p->items, q->items)) shorten();
      }
      // Restores the original running direction.
      if (p->items != nullptr && bi == 1) reversegroup(p);
      if (q->items != nullptr && bj == 1) reversegroup(q);
      if (p->items != nullptr) refreshedgegroup(p);
      if (q->items != nullptr) refreshedgegroup(q);
    }
  }
  dropEmptyGroups(list);
}

// Moves each end onto the nearest end of another group within the tolerance and, with join set,
// then merges chains that continue each other. Moves take effect at once, so later groups see the
// ends already moved.
void snapChainEnds(zitemgroup** list, float tolerance, bool join) {
  endgrid grid(*list, tolerance);
  for (zitemgroup* g = *list; g != nullptr; g = g->next) {
    for (int end = 0; end < 2 && g->items != nullptr; ++end) {
      const zcoord_tag p = end == 0 ? g->startPt : g->endPt;
      float best = 1e30f;
      zcoord_tag to{};
      for (const auto& [at, o] : grid.near(p)) {
        if (o == g || o->items == nullptr) continue;
        for (zcoord_tag e : {o->startPt, o->endPt}) {
          // Only ends within the tolerance can be taken: the others are
          // passed over without measuring.
          if (std::fabs(e.x - p.x) >= tolerance || std::fabs(e.y - p.y) >= tolerance) continue;
          const float d = dist(p, e);
          if (d < best) {
            best = d;
            to = e;
          }
        }
      }
      // An end that already has a partner within 0.005 stays put: with others at 0.003 and 0.04,
      // the best is 0.003 and nothing moves.
      if (best > kTol && best < tolerance) {
        if (end == 0)
          setstart(g, to);
        else
          setend(g, to);
        // Without this a look-up near the new place could miss the group.
        grid.file(g);
      }
    }
  }
  if (!join) return;
  for (int end = 0; end < 2; ++end) {
    for (zitemgroup* g = *list; g != nullptr; g = g->next) {
      if (g->items == nullptr) continue;
      const int code = laserpath::codeof(g->items);
      // Chains with these codes keep their own groups.
      if (code == 6 || code == 10 || code == 11) continue;
      const zcoord_tag p = end == 0 ? g->startPt : g->endPt;
      int n = 0;
      zitemgroup* h = nullptr;
      for (const auto& [at, o] : grid.near(p)) {
        if (o == g || !isopen(o)) continue;
        if (same(o->startPt, p)) {
          ++n;
          h = o;
        }
        if (same(o->endPt, p)) {
          ++n;
          h = o;
        }
      }
      // Exactly one open chain may end here; two or more make a junction, which stays a junction.
      // Both chains must also start with an item of the same code.
      if (n != 1 || laserpath::codeof(h->items) != code) continue;
      const float lg = lengthof(g), lh = lengthof(h);
      const bool samesel = h->selIndex == g->selIndex && h->otherSelIndex == g->otherSelIndex;
      // Different selections are merged only if one of the chains is shorter than 0.5; the longer
      // one's data then prevails.
      if (!samesel && !(lg < 0.5f || lh < 0.5f)) continue;
      if (lg < lh) {
        // Takes over all data of the longer chain while g keeps its own items and place in the
        // list. A group of 0.3 joined to one of 2.0 thus gets the selection of the latter. The
        // copied ends and box are wrong until the refresh below.
        zitemgroup keep = *g;
        *g = *h;
        g->items = keep.items;
        g->next = keep.next;
      }
      zitem* hi = h->items;
      // Hands the items over before the chains are linked. The empty group stays in the list for
      // now, and isopen keeps it out of further joins.
      h->items = nullptr;
      if (end == 0) {
        // H must end at G's start.
        if (same(laserpath::chainstart(hi), p)) reverseitemlist(&hi);
        laserpath::append(&hi, g->items);
        g->items = hi;
      } else {
        if (same(laserpath::chainend(hi), p)) reverseitemlist(&hi);
        laserpath::append(&g->items, hi);
      }
      refreshedgegroup(g);
      grid.file(g);
    }
  }
  dropEmptyGroups(list);
}

// Where an end lies just beside another chain near one of its inner joints, the chain is split at
// that joint and the end moved onto it. Chains are divided between items here, not inside one.
void cutAtNearEnds(zitemgroup** list, float tolerance) {
  for (zitemgroup* g = *list; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    const zcoord_tag ends[2] = {g->startPt, g->endPt};
    for (int end = 0; end < 2; ++end) {
      const zcoord_tag p = ends[end];
      for (zitemgroup* h = *list; h != nullptr; h = h->next) {
        if (h == g || h->items == nullptr || g->items == nullptr || !boxaround(h->extent, p, tolerance)) continue;
        zcoord_tag q{};
        float pos = 0;
        zitem* item = nearestitem(h->items, p, &q, &pos);
        if (item == nullptr) continue;
        const float d = dist(p, q);
        // The end must be off the chain but within the tolerance, and nearer to it than to its
        // ends: at d = 0.03 the nearest point must be over 0.035 from both ends of h.
        if (!(d > kTol && d < tolerance) || !(dist(q, h->startPt) > d + kTol && dist(q, h->endPt) > d + kTol)) continue;
        const zcoord_tag is = laserpath::startof(item), ie = laserpath::endof(item);
        zcoord_tag v{};
        bool atstart = false;
        if (dist(is, q) < tolerance) {
          v = is;
          atstart = true;
        } else if (dist(ie, q) < tolerance) {
          v = ie;
        } else {
          continue;
        }
        // Cut at the joint: the part after it becomes a new group.
        zitem* after = nullptr;
        // A joint at an item's start cuts before that item, one at its end before the next. If
        // that is the head or there is no next item, h stays whole and only the end of g moves.
        zitem* cutitem = atstart ? item : item->next;
        if (cutitem == h->items) {
          after = h->items;
          h->items = nullptr;
        } else if (cutitem != nullptr) {
          zitem* before = h->items;
          while (before->next != cutitem) before = before->next;
          before->next = nullptr;
          after = cutitem;
        }
        if (after != nullptr) {
          if (h->items == nullptr) {
            h->items = after;
          } else {
            refreshedgegroup(h);
            // The part behind the joint takes over h's data and is itself tested next in this
            // walk.
            insertafter(h, partof(h, after));
          }
        }
        refreshedgegroup(h);
        if (end == 0)
          setstart(g, v);
        else
          setend(g, v);
      }
    }
  }
}

// The order matters. Stored boxes are renewed before the first test; chains are cut at slot starts
// before fixSlotLines looks for ends there; the narrow snap of 0.06 lets close partners meet
// before the wide one of 0.25; and short groups of class 10 and 11 go before the wide snap, so
// that no end is drawn to them. Only mode 2 works on slots and joins chains.
void prepareEdgeGroups(zitemgroup** list, int mode) {
  if (list == nullptr || *list == nullptr) return;
  refreshall(*list);
  const bool slots = mode == 2;
  if (slots) cutAtSlotStarts(list);
  fixSlotLines(list, 0, slots);
  tidyDieChains(list);
  snapChainEnds(list, 0.06f, slots);
  fixSlotLines(list, 1, slots);
  cutAtNearEnds(list, 0.06f);
  dropShortCutCreases(list);
  snapChainEnds(list, 0.25f, slots);
}
