/*
 * Reworks the item lists that bound a face (its outline, inner loops and holes) so that a mesh can
 * be laid over them with vertices where folds, holes and neighbouring faces need them. The lists
 * are singly linked and mostly edited in place: pieces are trimmed, split or merged, and slots are
 * spliced into nearby holes. The region steps under cutholes instead work on copies held in trees
 * and swap the outline only for a usable result, so item pointers into the old outline do not
 * survive it. A hole's tree goes over its items, which is why matchholevertices, splicehole and
 * notchloop rebuild it after relinking them. Lengths and gaps are compared with small fixed
 * tolerances, mostly 0.005.
 */
#include "core/fold/meshoutline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/edgefolds.h"
#include "core/fold/foldscene.h"
#include "core/geom/chainpos.h"
#include "core/geom/listhelpers.h"
#include "core/geom/mergechains.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/itemshapes.h"
#include "core/lang/message.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/model/itemtrees.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

int16_t rule(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

// Only trimpass uses this set of rules, to choose the item it may move; the merging functions
// further down ask isfoldtype instead.
bool foldrule(int t) {
  return (t >= 2 && t <= 6) || t == 8 || t == 9 || t == 15 || t == 206 || t == 223 || t == 224 ||
         (t >= 251 && t <= 256);
}

// Reads the list as a closed ring, so the last item is followed by the first. A list of one item
// gives the item itself, which trimpass has to test for.
zitem* nextof(zitem* list, zitem* i) { return i->next != nullptr ? i->next : list; }

// One pass over the list in its present direction.
void trimpass(zitem** list) {
  // Looks for a fold r, a cut s shorter than 0.07 and another cut t in a row. Where r and t can
  // meet near r's end, both are brought to that point and s is deleted. After a success r stays
  // put, so its new successor is tried at once.
  for (zitem* r = *list; r != nullptr;) {
    zitem* s = nextof(*list, r);
    zitem* t = nextof(*list, s);
    // The ring wraps, so in a list of one or two items r, s and t are not three different items;
    // such a list is left alone.
    if (s == r || t == r || t == s || !foldrule(rule(r)) || rule(s) != 1 || rule(t) != 1 ||
        !(itemlength(s) < 0.07f)) {
      r = r->next;
      continue;
    }
    const zgeomline& rg = asline(r)->geom;
    const zgeomline& tg = asline(t)->geom;
    int16_t count = 0;
    zcoord_tag p1{0, 0}, p2{0, 0};
    intwithin(&rg, &tg, 0.07f, &count, &p1, &p2);
    bool done = false;
    for (int k = 0; k < count && k < 2 && !done; ++k) {
      const zcoord_tag x = k == 0 ? p1 : p2;
      zcoord_tag nearest{0, 0};
      float pos = 0, sd = 0;
      iprojpoint_impl(x, &rg, &nearest, &pos, &sd);
      const float len = itemlength(r);
      // The meeting point must lie on r's line and close to its end. With r 10 long, positions
      // 9.975 to 10.005 pass, so r loses at most 0.025 or gains at most 0.005.
      if (std::fabs(sd) > 0.005f || pos < len - 0.025f || pos > len + 0.005f) continue;
      // Selector 1 moves an item's end and 2 its start, here and throughout. When r is the last
      // item, s is the list head, so the unlinking starts from the caller's list pointer and may
      // change it.
      setitemend(1, &x, r);
      setitemend(2, &x, t);
      // Take s out of the list.
      zitem** slot = list;
      while (*slot != s) slot = &(*slot)->next;
      *slot = s->next;
      s->next = nullptr;
      ideleteitem_impl(&s);
      done = true;
    }
    if (!done) r = r->next;
  }
}

}  // namespace

// Each pass sees only a fold followed by cuts, so the list is reversed before both: the first pass
// finds the corners at the folds' other ends, and the second reversal restores the original
// direction. The head may be a different item afterwards.
void trimfoldcorners(zitem** outline) {
  if (outline == nullptr || *outline == nullptr) return;
  for (int pass = 0; pass < 2; ++pass) {
    reverseitemlist(outline);
    trimpass(outline);
  }
}

namespace {

// Starts inside out, so the first point added sets all four sides. A box with no points stays
// inverted.
struct zextent {
  float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
  void add(zcoord_tag p) {
    x0 = std::fmin(x0, p.x), x1 = std::fmax(x1, p.x);
    y0 = std::fmin(y0, p.y), y1 = std::fmax(y1, p.y);
  }
};

// Only the ends of the items are counted; a curved item can bulge past this box.
zextent extentof(const zitem* list) {
  zextent e;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zcoord_tag a{0, 0}, b{0, 0};
    itemstartpt(i, &a);
    itemendpt(i, &b);
    e.add(a);
    e.add(b);
  }
  return e;
}

}  // namespace

// Sends a horizontal ray left from the leftmost point of each chosen hole and splits the outline
// item it meets first, giving the outline a vertex level with the hole. New pieces go in behind
// the item they came from, so the caller's head pointer stays valid.
void splitholerays(const zholesec* holes, zitem* outline) {
  if (outline == nullptr || holes == nullptr) return;
  const zextent box = extentof(outline);
  const float h = box.y1 - box.y0;
  // The margin is a quarter of the height for low outlines, a sixtieth for very tall ones and 25
  // between. Height 80 gives 20, height 600 gives 25 and height 3000 gives 50.
  const float m = h / 4 < 25 ? h / 4 : h / 60 > 25 ? h / 60 : 25.0f;
  // The holes that are not to the right of another hole at their height.
  struct zkept {
    const zholesec* hole;
    zextent e;
  };
  std::vector<zkept> kept;
  for (const zholesec* hs = holes; hs != nullptr; hs = hs->next) {
    if (hs->items == nullptr) continue;
    const zextent e = extentof(hs->items);
    if (kept.empty()) {
      kept.push_back({hs, e});
      continue;
    }
    // A hole that overlaps no kept hole in height is added. One that overlaps is dropped if it
    // starts further right than any of those it overlaps; otherwise it takes the place of the last
    // of them only, and the others stay. With a kept hole starting at x 10, an overlapping one at
    // x 4 replaces it and one at x 12 is dropped.
    int last = -1;
    bool right = false;
    for (size_t k = 0; k < kept.size(); ++k) {
      if (e.y1 < kept[k].e.y0 || e.y0 > kept[k].e.y1) continue;
      last = static_cast<int>(k);
      right = right || e.x0 > kept[k].e.x0;
    }
    if (last < 0) kept.push_back({hs, e});
    else if (!right) kept[static_cast<size_t>(last)] = {hs, e};
  }
  for (const zkept& k : kept) {
    zcoord_tag l{1e30f, 0};
    for (const zitem* i = k.hole->items; i != nullptr; i = i->next) {
      zcoord_tag p{0, 0};
      itemendpt(i, &p);
      if (p.x < l.x) l = p;
    }
    // The ray runs one unit past the left side of the box, so it does not stop short on an item at
    // the very edge.
    zlineitem* ray = newlinexy(l.x, l.y, box.x0 - 1, l.y);
    zitem* best = nullptr;
    zcoord_tag hit{0, 0};
    for (zitem* i = outline; i != nullptr; i = i->next) {
      zcoord_tag a{0, 0}, b{0, 0};
      itemstartpt(i, &a);
      itemendpt(i, &b);
      // Only items running downwards qualify, and they must reach more than m above and below the
      // ray. That keeps both pieces of the split taller than m.
      if (!(a.y > l.y + m && b.y < l.y - m)) continue;
      int16_t count = 0;
      zcoord_tag p1{0, 0}, p2{0, 0};
      iintersect_impl(&ray->geom, &asline(i)->geom, &count, &p1, &p2);
      for (int c = 0; c < count && c < 2; ++c) {
        const zcoord_tag p = c == 0 ? p1 : p2;
        // Of the crossings at least 0.005 left of the hole, the rightmost is the one nearest to
        // it.
        if (p.x <= l.x - 0.005f && (best == nullptr || p.x > hit.x)) {
          best = i;
          hit = p;
        }
      }
    }
    zitem* r = ray;
    ideleteitem_impl(&r);
    if (best == nullptr) continue;
    zitem* after = best->next;
    // The item is cut off from its successors first because the list copy would otherwise take the
    // whole rest of the outline. Afterwards best keeps the upper part and the copy the lower.
    best->next = nullptr;
    zitem* copy = icopyitemlist_impl(best, nullptr);
    best->next = copy;
    copy->next = after;
    setitemend(1, &hit, best);
    setitemend(2, &hit, copy);
  }
}

namespace {

// The tolerance holds for x and y separately, so two points nearly 0.007 apart on a diagonal still
// count as equal.
bool near5(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }
zcoord_tag startof(const zitem* i) {
  zcoord_tag p{0, 0};
  itemstartpt(i, &p);
  return p;
}
zcoord_tag endof(const zitem* i) {
  zcoord_tag p{0, 0};
  itemendpt(i, &p);
  return p;
}
// Measures to the endless line through a and b, not to the stretch between them. For p (1, 2), a
// (0, 0) and b (4, 0) it is 8 / 4 = 2. When a and b coincide it falls back to the distance from a.
float linedistance(zcoord_tag p, zcoord_tag a, zcoord_tag b) {
  const float dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
  if (!(l > 0.0f)) return std::hypot(p.x - a.x, p.y - a.y);
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / l;
}
// The item becomes one straight line from its start to the point.
void straightento(zitem* item, zcoord_tag end) {
  if (item->type != ITEM_LINE) return;
  const zcoord_tag s = startof(item);
  zgeomline& g = asline(item)->geom;
  g.startx = s.x, g.starty = s.y;
  g.endx = end.x, g.endy = end.y;
  // A radius not above zero is what mergeoutlinejoints takes for a straight piece. The length is
  // stored in the item as well and has to follow the new ends.
  g.radius = -1.0f;
  g.sweep = 0.0f;
  g.length = std::hypot(end.x - s.x, end.y - s.y);
}
// The item must have a successor; there is no test for it here.
void deletenext(zitem* item) {
  zitem* gone = item->next;
  item->next = gone->next;
  gone->next = nullptr;
  ideleteitem_impl(&gone);
}
// Tells whether some fold of the face has a vertex at j, which mergefoldbreaks must then keep. A
// fold's items2 list replaces its items list where it exists, and only item ends are compared
// there; for the first side loops both the start and the end of the chain count.
bool foldvertexat(const zfolddesign* design, const zfoldface* face, zcoord_tag j) {
  for (const zfold* f : facefoldsof(design, face)) {
    for (const zitem* it = f->items2 != nullptr ? f->items2 : f->items; it != nullptr; it = it->next)
      if (near5(endof(it), j)) return true;
    for (const zholesec* s = f->sideloops[0]; s != nullptr; s = s->next) {
      if (s->items == nullptr) continue;
      const zitem* last = s->items;
      while (last->next != nullptr) last = last->next;
      if (near5(startof(s->items), j) || near5(endof(last), j)) return true;
    }
  }
  return false;
}

}  // namespace

// Joins neighbouring straight pieces of the same fold rule when their joint is less than 0.01 off
// the line between the outer ends and no fold has a vertex there. The list is taken as open, so
// its last and first items are not joined.
void mergefoldbreaks(const zfolddesign* design, const zfoldface* face, zitem* outline) {
  for (zitem* a = outline; a != nullptr && a->next != nullptr;) {
    zitem* b = a->next;
    const int r = rule(a);
    if (r != rule(b) || isfoldtype(r) == 0 || a->type != ITEM_LINE || b->type != ITEM_LINE) {
      a = b;
      continue;
    }
    const zcoord_tag j = endof(a), e = endof(b);
    if (!(linedistance(j, startof(a), e) < 0.01f) || foldvertexat(design, face, j)) {
      a = b;
      continue;
    }
    // The end e was read before b is deleted. The loop then stays on a, so a run of several pieces
    // collapses into one.
    straightento(a, e);
    deletenext(a);
  }
}

// Carries the cut rule from inner loops over to the outline. The outline item nearest the middle
// of a cut becomes a cut itself if it passes through that middle and is less than three times as
// long: a cut of 10 marks an item of 29 but not one of 30.
void markloopcuts(const zholesec* innerloops, zitem* outline) {
  for (const zholesec* l = innerloops; l != nullptr; l = l->next)
    for (const zitem* it = l->items; it != nullptr; it = it->next) {
      if (rule(it) != 1) continue;
      zcoord_tag m{0, 0};
      igetmidpt_impl(it, &m);
      zcoord_tag q{0, 0};
      zitem* o = nearestitem(outline, m, &q, nullptr);
      if (o == nullptr || !near5(q, m) || rule(o) == 1 || !(itemlength(o) < 3.0f * itemlength(it))) continue;
      static_cast<zitemhdr*>(o)->typecode = 1;
    }
}

// Splits the rule-102 lines of the holes at mesh points of other faces that lie on them, so that
// the meshes share vertices along the edge. Only faces standing before this one in the design's
// list are read.
void matchholevertices(const zfolddesign* design, const zfoldface* face, zholesec* holes) {
  for (zholesec* h = holes; h != nullptr; h = h->next) {
    bool changed = false;
    for (zitem* q = h->items; q != nullptr; q = q->next) {
      if (rule(q) != 102 || q->type != ITEM_LINE) continue;
      const zgeomline& g = asline(q)->geom;
      // The line's box widened by the tolerance rejects most mesh points before the costlier
      // projection.
      const float x0 = std::fmin(g.startx, g.endx) - 0.005f, x1 = std::fmax(g.startx, g.endx) + 0.005f;
      const float y0 = std::fmin(g.starty, g.endy) - 0.005f, y1 = std::fmax(g.starty, g.endy) + 0.005f;
      const float len = itemlength(q);
      std::vector<float> at;
      for (const zfoldface* f = design->facelist; f != nullptr && f != face; f = f->next) {
        const zfacemesh* m = f->mesh;
        if (m == nullptr || m->points == nullptr) continue;
        // Every point on the edge splits it: one left out would leave a
        // crack between the two meshes.
        for (int i = 0; i < m->npoints; ++i) {
          const zcoord_tag p{m->points[2 * i], m->points[2 * i + 1]};
          if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) continue;
          zcoord_tag n{0, 0};
          float pos = 0.0f, d = 0.0f;
          if (!projpointitem(p, q, &n, &pos, &d) || !(std::fabs(d) < 0.005f)) continue;
          // Points within 0.005 of either end are left out since a vertex is there already. The
          // insertion keeps the positions ascending, as the splitting below relies on; equal
          // positions may both enter and are filtered there.
          if (pos > 0.005f && pos < len - 0.005f) at.insert(std::upper_bound(at.begin(), at.end(), pos), pos);
        }
      }
      if (at.empty()) continue;
      // The tree goes over the old items; the hole gets a new one below.
      releasetree(&h->tree);
      // Split at each position in turn, the copy following the item.
      std::vector<zcoord_tag> pts;
      // The positions count along the whole of q, and the first split shortens q, so all of them
      // are turned into points beforehand.
      for (float pos : at) pts.push_back(pointalongitem(q, pos));
      zitem* piece = q;
      for (const zcoord_tag& p : pts) {
        if (near5(p, startof(piece)) || near5(p, endof(piece))) continue;
        zitem* after = piece->next;
        piece->next = nullptr;
        zitem* copy = icopyitemlist_impl(piece, nullptr);
        piece->next = copy;
        copy->next = after;
        setitemend(1, &p, piece);
        setitemend(2, &p, copy);
        piece = copy;
      }
      // Moves on to the last piece, so the pieces just made are not examined again.
      q = piece;
      changed = true;
    }
    if (changed) rebuildholesectree(h);
  }
}

// Removes needless joints between straight outline pieces of one rule. A joint stays where an item
// of the chain ends, as the groups need that vertex. Where a rule-99 excursion hangs at the joint,
// it is first moved along to the far end of the next piece.
void mergeoutlinejoints(const zitemlistnode* chain, zitem* outline) {
  auto groupendat = [&](zcoord_tag j) {
    for (const zitemlistnode* g = chain; g != nullptr; g = g->next)
      for (const zitem* it = g->items; it != nullptr; it = it->next)
        if (near5(endof(it), j)) return true;
    return false;
  };
  for (zitem* q = outline; q != nullptr && q->next != nullptr;) {
    zitem* s = q->next;
    // Markers, real gaps and joints used by the chain are stepped over.
    if (rule(q) == 99 || !near5(startof(s), endof(q)) || groupendat(endof(q))) {
      q = s;
      continue;
    }
    if (rule(s) == 99) {
      const int r = rule(q);
      if (!(isfoldtype(r) != 0 || r == 101 || r == 103 || r == 108 || r == 109)) {
        q = s;
        continue;
      }
      // The excursion from s back to q's end, and the item after it.
      zitem* back = s;
      while (back != nullptr && !(rule(back) == 99 && near5(endof(back), endof(q)))) back = back->next;
      if (back == nullptr) {
        q = s;
        continue;
      }
      zitem* u = back->next;
      // The excursion closes the list, so nothing follows that could be joined to q.
      if (u == nullptr) break;
      if (rule(u) != r) {
        q = u;
        continue;
      }
      // u moves up to follow q, the excursion after it, now hung at u's end.
      back->next = u->next;
      // With an excursion s to back, the order q, s .. back, u, v becomes q, u, s .. back, v. Both
      // markers then have to be moved to u's end, or the path would jump.
      q->next = u;
      u->next = s;
      const zcoord_tag e = endof(u);
      setitemend(2, &e, s);
      setitemend(1, &e, back);
      s = u;
    }
    // Only pieces of one rule join: a crease running on into a cut keeps
    // its cut.
    if (rule(q) == rule(s) && q->type == ITEM_LINE && s->type == ITEM_LINE && !(asline(q)->geom.radius > 0.0f) &&
        !(asline(s)->geom.radius > 0.0f) && linedistance(endof(q), startof(q), endof(s)) < 0.005f) {
      // After the join q is kept as the current item, so the next joint is tested against the
      // lengthened piece, and an excursion just moved is met again.
      straightento(q, endof(s));
      deletenext(q);
      continue;
    }
    q = s;
  }
}

namespace {

void allcuts(zitem* list) {
  for (zitem* it = list; it != nullptr; it = it->next) static_cast<zitemhdr*>(it)->typecode = 1;
}

zsize_tag extentof2(const zitem* l) {
  zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zitem* it = l; it != nullptr; it = it->next)
    for (const zcoord_tag p : {startof(it), endof(it)}) {
      e.xmin = std::fmin(e.xmin, p.x), e.xmax = std::fmax(e.xmax, p.x);
      e.ymin = std::fmin(e.ymin, p.y), e.ymax = std::fmax(e.ymax, p.y);
    }
  return e;
}

// The item of the list starting at the point, the nearest item split there
// first when the point lies inside it.
zitem* startingat(zitem* list, zcoord_tag p) {
  splitlistatpoint(p, list);
  zitem* best = nullptr;
  float bd = 1e30f;
  for (zitem* it = list; it != nullptr; it = it->next) {
    const zcoord_tag s = startof(it);
    const float d = std::hypot(s.x - p.x, s.y - p.y);
    if (d < bd) bd = d, best = it;
  }
  return best;
}

// The point at the distance along the closed chain from the point on it,
// forwards or backwards, wrapping.
zcoord_tag alongring(zitem* ring, zcoord_tag from, float by) {
  const float total = listlength(ring);
  // A ring without length would make the remainder below meaningless, so the point comes back
  // unchanged.
  if (!(total > 0.0f)) return from;
  zcoord_tag q{0, 0};
  float pos = 0.0f;
  nearestitem(ring, from, &q, &pos);
  // The remainder keeps the sign of its first operand, hence the correction. On a ring of 10,
  // going -0.2 from position 0.1 gives -0.1 and then 9.9.
  float at = std::fmod(pos + by, total);
  if (at < 0.0f) at += total;
  zcoord_tag out = from;
  pointalongchain(ring, at, &out);
  return out;
}

}  // namespace

// Opens the slot and the hole where they face each other and links them with two straight lines
// into one loop. The slot must be a closed chain; its items then belong to the hole, except the
// one removed. On the early return they remain the caller's.
void splicehole(zitem* slot, zholesec* hole) {
  if (slot == nullptr || hole == nullptr || hole->items == nullptr) return;
  // The slot item whose middle lies nearest the hole leaves the chain, which
  // then runs on from its end round to its start.
  zitem* pick = nullptr;
  float best = 1e30f;
  for (zitem* it = slot; it != nullptr; it = it->next) {
    zcoord_tag m{0, 0};
    igetmidpt_impl(it, &m);
    const float d = idistfromlines_impl(m, hole->items);
    if (d < best) best = d, pick = it;
  }
  zitem* chain = pick->next;
  zitem* tail = chain;
  if (tail != nullptr) {
    while (tail->next != nullptr) tail = tail->next;
  }
  // Turns the ring so that it starts after the removed item: a, b, pick, c becomes c, a, b. When
  // pick is the first item, the rest is already in order.
  if (pick != slot) {
    zitem* before = slot;
    while (before->next != pick) before = before->next;
    before->next = nullptr;
    if (tail != nullptr) tail->next = slot;
    else chain = slot;
  }
  pick->next = nullptr;
  // The chain now starts where pick ended and ends where pick started; both points must be read
  // before pick is deleted.
  const zcoord_tag s = endof(pick), p = startof(pick);
  ideleteitem_impl(&pick);
  allcuts(chain);
  // The hole's own items are reworked; its tree goes over them and is built
  // again at the end.
  if (hole->tree != nullptr) {
    gettreeitems(hole->tree, &hole->items);
    releasetree(&hole->tree);
  }
  zcoord_tag Ps{0, 0}, Pp{0, 0};
  nearestitem(hole->items, s, &Ps, nullptr);
  nearestitem(hole->items, p, &Pp, nullptr);
  // Nearly equal points would leave no opening in the hole. They are moved 0.2 apart each way:
  // with both at position 5.0, Ps goes to 4.8 and Pp to 5.2, and the stretch between them is what
  // gets dropped.
  if (std::hypot(Ps.x - Pp.x, Ps.y - Pp.y) < 0.1f) {
    Ps = alongring(hole->items, Ps, -0.2f);
    Pp = alongring(hole->items, Pp, 0.2f);
  }
  // The hole from Pp round to Ps; the stretch from Ps back to Pp goes.
  zitem* first = startingat(hole->items, Pp);
  if (first != nullptr) makefirstitem(first, &hole->items);
  // Called only for the split it makes, so that some item ends exactly at Ps for the walk below.
  startingat(hole->items, Ps);
  zitem* last = hole->items;
  while (last->next != nullptr && !near5(endof(last), Ps)) last = last->next;
  zitem* dropped = last->next;
  last->next = nullptr;
  idelitemlist_impl(&dropped);
  // The loop closes as Pp round to Ps, across to s, along the slot to p and back to Pp.
  last->next = straightline(Ps, s, 1);
  last = last->next;
  last->next = chain;
  while (last->next != nullptr) last = last->next;
  last->next = straightline(p, Pp, 1);
  for (zitem* it = hole->items; it != nullptr; it = it->next) {
    static_cast<zitemhdr*>(it)->typecode = 1;
    if (it->type == ITEM_LINE) asline(it)->pointage = 0;
  }
  mergechain(hole->items, 0, 0.01f);
  rebuildholesectree(hole);
}

// Takes the sections whose first item has rule 80 out of the list, splices each into the nearest
// hole within reach and appends the rest at the end. The result is the link at which those
// appended slots begin, which holds null when there are none. Since slots leave the list first,
// they are joined to holes and not to each other.
zholesec** joinnearholes(const zfolddesign* design, zholesec** holes) {
  // The width is held between 0.08 and 0.36. A caliper of 5 gives 0.15 and a reach of 0.32; a
  // caliper of 1 gives 0.08 and a reach of 0.18.
  const float b = std::fmin(std::fmax(0.03f * design->caliper(), 0.08f), 0.36f);
  const float join = 2.0f * b + 0.02f;
  zholesec* slots = nullptr;
  zholesec** slottail = &slots;
  for (zholesec** at = holes; *at != nullptr;) {
    zholesec* h = *at;
    if (h->items == nullptr || rule(h->items) != 80) {
      at = &h->next;
      continue;
    }
    *at = h->next;
    h->next = nullptr;
    mergeandclose(&h->items, 0.005f, 0);
    *slottail = h;
    slottail = &h->next;
  }
  zholesec* kept = nullptr;
  zholesec** keptslot = &kept;
  while (slots != nullptr) {
    zholesec* slot = slots;
    slots = slot->next;
    slot->next = nullptr;
    if (slot->items == nullptr) {
      releaseholesec(slot);
      continue;
    }
    // Nearness is measured from two points only: the start of the first item and the end of the
    // second, or of the first if it is alone.
    const zcoord_tag a = startof(slot->items);
    const zcoord_tag c = slot->items->next != nullptr ? endof(slot->items->next) : endof(slot->items);
    const zsize_tag se = extentof2(slot->items);
    zholesec* target = nullptr;
    float bd = 1e30f;
    for (zholesec* h = *holes; h != nullptr; h = h->next) {
      if (h->items == nullptr) continue;
      const zsize_tag he = extentof2(h->items);
      if (he.xmin > se.xmax + join || he.xmax < se.xmin - join || he.ymin > se.ymax + join || he.ymax < se.ymin - join)
        continue;
      const float d = std::fmin(idistfromlines_impl(a, h->items), idistfromlines_impl(c, h->items));
      if (d < bd) bd = d, target = h;
    }
    if (target != nullptr && bd <= join) {
      zitem* items = slot->items;
      // The items pass to the target hole, so the section has to let go of them before it is
      // released.
      slot->items = nullptr;
      splicehole(items, target);
      releaseholesec(slot);
      continue;
    }
    allcuts(slot->items);
    *keptslot = slot;
    keptslot = &slot->next;
  }
  zholesec** end = holes;
  while (*end != nullptr) end = &(*end)->next;
  *end = kept;
  return end;
}

namespace {

bool onlist(zcoord_tag p, const zitem* list) { return idistfromlines_impl(p, list) < 0.005f; }

}  // namespace

// Removes inner items that run along a hole's boundary and reports whether any went. Start, end
// and middle must all lie on the same hole; an item that merely links two points of the boundary
// is kept, because its middle is off it.
bool dropholeitems(const zholesec* holes, zitem** inner) {
  std::vector<std::pair<zextent, const zitem*>> outlines;
  for (const zholesec* h = holes; h != nullptr; h = h->next)
    if (h->items != nullptr) outlines.push_back({extentof(h->items), h->items});
  bool dropped = false;
  for (zitem** at = inner; *at != nullptr;) {
    zitem* it = *at;
    zcoord_tag s{0, 0}, e{0, 0}, m{0, 0};
    itemstartpt(it, &s);
    itemendpt(it, &e);
    igetmidpt_impl(it, &m);
    bool on = false;
    for (const auto& outline : outlines) {
      const zextent& box = outline.first;
      const zitem* items = outline.second;
      auto within = [&](zcoord_tag p) {
        return p.x > box.x0 - 0.005f && p.x < box.x1 + 0.005f && p.y > box.y0 - 0.005f && p.y < box.y1 + 0.005f;
      };
      // The box spans item ends only and a curved boundary can bulge past it, so the middle gets
      // just the distance test.
      if (within(s) && within(e) && onlist(s, items) && onlist(e, items) && onlist(m, items)) on = true;
      if (on) break;
    }
    if (!on) {
      at = &it->next;
      continue;
    }
    *at = it->next;
    it->next = nullptr;
    idelitemlist_impl(&it);
    dropped = true;
  }
  return dropped;
}

// The face takes over the list and frees its old one, so the list passed in must not be the one
// the face already holds.
void setfaceinneritems(zfoldface* face, zitem* items) {
  idelitemlist_impl(&face->insidelines);
  face->insidelines = items;
}

// Makes one section per group, an empty one for an empty group, so positions in the result match
// those in the chain. The items are copies and belong to the result; no tree is built.
zholesec* holesfromgroups(const zitemlistnode* chain) {
  zholesec* head = nullptr;
  zholesec** slot = &head;
  for (const zitemlistnode* g = chain; g != nullptr; g = g->next) {
    zitem* items = g->items != nullptr ? icopyitemlist_impl(g->items, nullptr) : nullptr;
    if (items != nullptr && items->next != nullptr) joinitemchains(0.01f, &items);
    zholesec* l = allocholesec();
    l->items = items;
    *slot = l;
    slot = &l->next;
  }
  return head;
}

// Gives the outline a vertex wherever a chain starts or ends on one of its straight items. The
// outline is searched afresh for each point, so a second point on the same item finds the right
// piece.
void splitatchainends(const zitemlistnode* chains, zitem* outline) {
  for (const zitemlistnode* g = chains; g != nullptr && outline != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    const zitem* last = g->items;
    while (last->next != nullptr) last = last->next;
    zcoord_tag ends[2];
    itemstartpt(g->items, &ends[0]);
    itemendpt(last, &ends[1]);
    for (const zcoord_tag p : ends) {
      zcoord_tag x{0, 0};
      zitem* near = nearestitem(outline, p, &x, nullptr);
      float along = 0.0f, d = 0.0f;
      if (near == nullptr || near->type != ITEM_LINE || !projpointitem(p, near, &x, &along, &d)) continue;
      if (!(std::fabs(x.x - p.x) < 0.005f && std::fabs(x.y - p.y) < 0.005f)) continue;
      // Points within 0.1 of an item's end make no split, which avoids tiny pieces: on an item of
      // 10, only positions between 0.1 and 9.9 count.
      if (!(along > 0.1f && along < itemlength(near) - 0.1f)) continue;
      zitem* copy = icopyitem_impl(near);
      copy->next = near->next;
      near->next = copy;
      setitemend(1, &x, near);
      setitemend(2, &x, copy);
    }
  }
}

// Applies splitholerays to the groups of value 0, whose holes are part of the path itself as
// excursions between rule-99 markers. They are copied out as temporary sections, the group's own
// items are split, and the copies are freed.
void splitexcursionrays(zitemlistnode* chain) {
  for (zitemlistnode* g = chain; g != nullptr; g = g->next) {
    if (g->value != 0 || g->items == nullptr) continue;
    // Each run from a marker item leaving a point to a marker item coming
    // back to it is an excursion; its items stand for a hole of the region.
    zholesec* excursions = nullptr;
    zholesec** slot = &excursions;
    for (const zitem* a = g->items; a != nullptr; a = a->next) {
      if (rule(a) != 99) continue;
      zcoord_tag from{0, 0};
      itemstartpt(a, &from);
      const zitem* b = a->next;
      for (; b != nullptr; b = b->next) {
        zcoord_tag to{0, 0};
        itemendpt(b, &to);
        if (rule(b) == 99 && std::fabs(to.x - from.x) < 0.005f && std::fabs(to.y - from.y) < 0.005f) break;
      }
      // Without a returning marker this item starts no excursion, and the search goes on from the
      // next one.
      if (b == nullptr || b == a) continue;
      zitem* items = nullptr;
      zitem* tail = nullptr;
      for (const zitem* it = a; it != b->next; it = it->next) {
        zitem* c = icopyitem_impl(it);
        c->next = nullptr;
        appenditemtail(c, &items, &tail);
      }
      zholesec* l = allocholesec();
      l->items = items;
      *slot = l;
      slot = &l->next;
      // Continues behind the returning marker, which would otherwise be taken for the start of
      // another excursion.
      a = b;
    }
    if (excursions != nullptr) splitholerays(excursions, g->items);
    CleanUpHoleSecStruct_impl(&excursions);
  }
}

namespace {

// Shared by the subtracting, merging and loop forming and by the test of holes against the
// outline, so that these agree on what touches.
constexpr float kCutTol = 0.005f;

zitem* copylist(const zitem* l) { return l != nullptr ? icopyitemlist_impl(l, nullptr) : nullptr; }

// A region tree over a copy of the list; none for an empty list.
zitemtree* regionof(const zitem* l) {
  zitemtree* t = nullptr;
  zitem* c = copylist(l);
  if (c != nullptr) treeadditemscur(c, 0, &t);
  return t;
}
zitem* regionitems(zitemtree* t) {
  if (t == nullptr) return nullptr;
  zitem* items = nullptr;
  gettreeitems(t, &items);
  // The copy outlives the tree, so callers can drop the tree straight away.
  return copylist(items);
}
void droptree(zitemtree** t) {
  if (*t != nullptr) ideletetree_impl(t);
}

// The area of a list of closed loops (holes counted against their outer
// loop), whatever the order of the loops.
float regionarea(const zitem* l) {
  if (l == nullptr) return 0.0f;
  double sum = 0.0;
  // All loops are summed about one anchor with their signs, so a hole has to run against its outer
  // loop. A 10 x 10 loop with a 2 x 2 hole gives 96 that way; run in the same direction the areas
  // would add up to 104. Items other than lines add nothing.
  const zcoord_tag anchor = startof(l);
  for (const zitem* it = l; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) addlineareaterm(asline(it)->geom, anchor, &sum);
  return static_cast<float>(std::fabs(0.5 * sum));
}

// The loop operations of the region code may leave a message for an empty
// result; that is no fault of the mesh.
struct zquiet {
  // Remembers the state before the operation. A message that was already standing is not cleared
  // and still reaches whoever looks for it.
  bool quiet = msgok();
  ~zquiet() {
    if (quiet) clearmsg();
  }
};

// Changes the region in place; the loop itself is only copied. An empty loop leaves the region as
// it was.
void subtractregion(const zitem* loop, zitemtree* region) {
  zitemtree* cut = regionof(loop);
  if (cut == nullptr || region == nullptr) {
    droptree(&cut);
    return;
  }
  const zquiet quiet;
  subtractitemtree(kCutTol, cut, region);
}

// The loops the items form, grouped with their holes and stored back as
// one region; its items.
zitem* formedregion(const zitem* items) {
  zitemtree* t = regionof(items);
  if (t == nullptr) return nullptr;
  {
    const zquiet quiet;
    formloopclasses(kCutTol, t);
  }
  zitem* out = regionitems(t);
  droptree(&t);
  return out;
}

void turn(zitem** items, bool clockwise) {
  if (*items == nullptr) return;
  // A positive area stands for a counter-clockwise chain. A chain with zero area is left as it
  // runs.
  const float a = calcchainarea(*items);
  if ((clockwise && a > 0.0f) || (!clockwise && a < 0.0f)) reverseitemlist(items);
}

// The outline loop first, the holes after it, nested and bridged into one
// path. Each hole is turned clockwise where it stands, its tree rebuilt, so
// that what reads the holes after the cut sees them as the outline took
// them.
zitem* bridgedoutline(const zitem* outline, const std::vector<zholesec*>& holes) {
  zholesec* loops = nullptr;
  zholesec** slot = &loops;
  auto add = [&](zitem* items) {
    if (items == nullptr) return;
    zholesec* r = allocholesec();
    r->items = items;
    *slot = r;
    slot = &r->next;
  };
  zitem* outer = copylist(outline);
  turn(&outer, false);
  add(outer);
  for (zholesec* h : holes) {
    // The items are fetched back from the tree before it is released, then turned, and only then
    // is the new tree built over them.
    if (h->tree != nullptr) gettreeitems(h->tree, &h->items);
    releasetree(&h->tree);
    turn(&h->items, true);
    rebuildholesectree(h);
    add(copylist(h->items));
  }
  int16_t counter = 0;
  nestloops(1, &loops, &counter);
  mergeloopgroups(loops);
  return loopstoitems(loops);
}

// An empty list passes, so callers that need items must test for null themselves.
bool finitelist(const zitem* l) {
  for (const zitem* it = l; it != nullptr; it = it->next) {
    const zcoord_tag s = startof(it), e = endof(it);
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(e.x) || !std::isfinite(e.y)) return false;
  }
  return true;
}

// Takes ownership of the items and frees the old outline. A null result changes nothing, so a
// failed step cannot wipe the outline.
void takeoutline(zitem** outline, zitem* items) {
  if (items == nullptr) return;
  idelitemlist_impl(outline);
  *outline = items;
}

}  // namespace

// Pulls neighbouring ends together where the gap is within the tolerance and returns true if a
// larger one remains. The list is read as a single ring: two separate loops in it count as open,
// because the step from one to the other is a gap.
bool closegaps(zitem* ring, float tolerance) {
  bool open = false;
  for (zitem* it = ring; it != nullptr; it = it->next) {
    zitem* next = it->next != nullptr ? it->next : ring;
    const zcoord_tag e = endof(it), s = startof(next);
    const float gap = std::hypot(e.x - s.x, e.y - s.y);
    // Written this way round so that a gap that is not a number also counts as open.
    if (!(gap <= tolerance)) {
      open = true;
      continue;
    }
    if (gap == 0.0f || next == it) continue;
    // The shorter item moves.
    if (itemlength(it) <= itemlength(next)) setitemend(1, &s, it);
    else setitemend(2, &e, next);
  }
  return open;
}

// Returns -1 if no start point is inside the outline, 0 if some are inside and some outside, and
// otherwise the number of points on the boundary, at most 10. Two inside and two on it give 2;
// four on it give -1. All inside gives 0 as well. The array needs room for ten points.
int looppointsides(const zitem* items, zitemtree* outlinetree, zcoord_tag* points) {
  int in = 0, out = 0, kept = 0;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    zcoord_tag p = startof(it);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || outlinetree == nullptr) {
      ++out;
      continue;
    }
    const int16_t k = pointinloop(&p, outlinetree, 0.03f);
    if (k == 1) {
      ++in;
    } else if (k == 0) {
      if (kept < 10) points[kept++] = p;
    } else {
      ++out;
    }
  }
  if (in == 0) return -1;
  if (out > 0) return 0;
  return kept;
}

// Returns true if the loop should be skipped and false if it is to be subtracted. A loop that lies
// inside but touches the outline is first opened there by a notch up to 0.03 wide, so that the
// subtraction breaks through to the outside. This alters the loop's own items.
bool notchloop(const zfolddesign* design, zitemtree* outlinetree, zholesec* loop) {
  if (loop == nullptr || loop->items == nullptr) return true;
  zcoord_tag points[10];
  const int sides = looppointsides(loop->items, outlinetree, points);
  if (sides < 0) return true;
  if (sides == 0) return false;
  // A thin loop lies along the outline rather than cutting into it.
  const float caliper = design != nullptr ? design->caliper() : 0.0f;
  // With caliper 3, a strip of 100 x 2 has area 200 against 0.5 x 204 x 3 = 306 and is skipped.
  // Without a design the caliper is 0 and no loop counts as thin.
  if (std::fabs(calcchainarea(loop->items)) < 0.5f * listlength(loop->items) * caliper) return true;
  zitem* outline = nullptr;
  gettreeitems(outlinetree, &outline);
  // The boundary point nearest the outline and the outline item there.
  int pick = -1;
  float best = 1e30f;
  zitem* at = nullptr;
  float pos = 0.0f;
  for (int i = 0; i < sides; ++i)
    for (zitem* o = outline; o != nullptr; o = o->next) {
      zcoord_tag q{0, 0};
      float s = 0.0f, d = 0.0f;
      if (!projpointitemdist(o, points[i], &q, &s, &d)) continue;
      if (std::fabs(d) < best) best = std::fabs(d), pick = i, at = o, pos = s;
    }
  if (pick < 0 || at == nullptr) return false;
  const zcoord_tag p = points[pick];
  // The loop item ending there and the one after it.
  zitem* e = nullptr;
  for (zitem* it = loop->items; it != nullptr && e == nullptr; it = it->next)
    if (near5(endof(it), p)) e = it;
  if (e == nullptr) return false;
  zitem* f = e->next != nullptr ? e->next : loop->items;
  // A loop of one item has no second item whose start could be moved.
  if (f == e) return false;
  const float len = itemlength(at);
  // The notch is clamped to the outline item, so near a corner it gets narrower: at position 0.01
  // on an item of 5 it runs from 0 to 0.025.
  zcoord_tag a = pointalongitem(at, std::max(0.0f, pos - 0.015f));
  zcoord_tag b = pointalongitem(at, std::min(len, pos + 0.015f));
  // The loop item ends on the side of the point it comes from.
  const zcoord_tag from = startof(e);
  if (std::hypot(b.x - from.x, b.y - from.y) < std::hypot(a.x - from.x, a.y - from.y)) std::swap(a, b);
  if (near5(a, b)) return false;
  // Item e now stops at a, f starts at b, and this copy of e spans the notch between them, keeping
  // e's rule.
  zitem* bridge = icopyitem_impl(e);
  setitemend(1, &a, e);
  setitemend(2, &b, f);
  setitemends(&a, &b, bridge);
  bridge->next = e->next;
  e->next = bridge;
  if (loop->tree != nullptr) rebuildholesectree(loop);
  return false;
}

// Works in three stages, each starting from the outline the last one left: inner loops are
// subtracted, the regions of the loop groups are merged back in, and the holes are joined to the
// outline. A stage without a usable result leaves the outline's shape as it was. The holes stay
// the caller's, though the bridging may turn them.
void cutholes(zholesec* innerloops, const zitemlistnode* loopgroups, zitem** outline, const zfolddesign* design,
              zholesec* holes) {
  if (*outline == nullptr || !finitelist(*outline)) return;
  // The inner loops come out of the outline's region, notched open where
  // they only touch it.
  if (innerloops != nullptr) {
    zitem* before = copylist(*outline);
    zitemtree* region = regionof(*outline);
    for (zholesec* l = innerloops; l != nullptr && region != nullptr; l = l->next)
      if (finitelist(l->items) && !notchloop(design, region, l)) subtractregion(l->items, region);
    zitem* cut = regionitems(region);
    droptree(&region);
    if (cut != nullptr) {
      takeoutline(outline, cut);
      idelitemlist_impl(&before);
    } else {
      takeoutline(outline, before);
    }
  }
  // Their regions go back in, unless a merge loses area.
  for (const zitemlistnode* g = loopgroups; g != nullptr; g = g->next) {
    if (g->items == nullptr || !finitelist(g->items)) continue;
    const float area = regionarea(*outline);
    zitemtree* region = regionof(*outline);
    zitemtree* add = regionof(g->items);
    if (region == nullptr || add == nullptr) {
      droptree(&region);
      droptree(&add);
      continue;
    }
    {
      const zquiet quiet;
      mergeitemtrees(kCutTol, add, region);
    }
    zitem* merged = regionitems(region);
    droptree(&region);
    // A union should not be smaller than what it started from. With an area of 1000 before, a
    // merged result under 990 is thrown away.
    if (merged != nullptr && regionarea(merged) >= 0.99f * area) takeoutline(outline, merged);
    else idelitemlist_impl(&merged);
  }
  if (holes == nullptr) return;
  // Holes that have no point inside the outline are not the face's.
  std::vector<zholesec*> kept;
  {
    zitemtree* region = regionof(*outline);
    for (zholesec* h = holes; h != nullptr; h = h->next) {
      if (h->items == nullptr || !finitelist(h->items)) continue;
      bool inside = false;
      for (const zitem* it = h->items; it != nullptr && !inside && region != nullptr; it = it->next) {
        zcoord_tag p = startof(it);
        // One start point strictly inside is enough; a hole that only touches the outline is not
        // kept.
        inside = pointinloop(&p, region, kCutTol) == 1;
      }
      if (inside) kept.push_back(h);
    }
    droptree(&region);
  }
  if (kept.empty()) return;
  // This list still belongs to the caller's outline and is freed only by the final swap, so every
  // attempt below can start from it again.
  zitem* old = *outline;
  const float oldlength = listlength(old);
  // The holes joined to the outline and the loops formed over them.
  zitem* all = copylist(old);
  {
    zitem** tail = &all;
    while (*tail != nullptr) tail = &(*tail)->next;
    for (const zholesec* h : kept) {
      *tail = copylist(h->items);
      while (*tail != nullptr) tail = &(*tail)->next;
    }
  }
  zitem* formed = formedregion(all);
  idelitemlist_impl(&all);
  // Joining holes adds their edges to the path, so a result no longer than the old outline has
  // lost them. closegaps also rejects a result of several separate loops, which sends ordinary
  // detached holes on to the bridging.
  bool gap = formed == nullptr || !(listlength(formed) > oldlength + kCutTol) || closegaps(formed, 0.01f);
  if (gap) {
    idelitemlist_impl(&formed);
    formed = bridgedoutline(old, kept);
    gap = formed == nullptr || closegaps(formed, 0.01f);
  }
  if (gap) {
    // One hole at a time out of the old outline, each kept only when the
    // area falls by about the hole's.
    idelitemlist_impl(&formed);
    zitem* base = copylist(old);
    for (const zholesec* h : kept) {
      const float area = regionarea(base), hole = std::fabs(calcchainarea(h->items));
      zitemtree* region = regionof(base);
      subtractregion(h->items, region);
      zitem* left = regionitems(region);
      droptree(&region);
      // Only a lower limit is tested: from an area of 1000 and a hole of 100, at least 891 must be
      // left. A hole that fails is skipped and the next one starts from the same base.
      if (left != nullptr && regionarea(left) >= 0.99f * (area - hole)) {
        idelitemlist_impl(&base);
        base = left;
      } else {
        idelitemlist_impl(&left);
      }
    }
    formed = formedregion(base);
    idelitemlist_impl(&base);
  }
  // If even the last attempt gives nothing with length, the outline stays as it was before the
  // holes.
  if (formed != nullptr && listlength(formed) > 0.0f) takeoutline(outline, formed);
  else idelitemlist_impl(&formed);
}
