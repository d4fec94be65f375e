/*
 * Builds and repairs the closed loops that lie inside a face around its folds, as linked chains of
 * items. The main path starts from the side chains of a fold: each long enough chain is copied,
 * closed with a cap where it is open, tidied, and returned as a hole, with a zone along the bend
 * added where the fold line leaves the ring. The other entry points work in place on loops made
 * earlier, adding strips, snapping ends, dropping duplicates and splitting at joints or bend
 * lines. Chains are passed by pointer to their head, since reversing, splitting or dropping items
 * can change it. Helpers that join lists take over what they are given, so items needed twice are
 * copied first.
 */
#include "core/fold/innerloops.h"

#include <cmath>
#include <vector>

#include "core/fold/creaseprofile.h"
#include "core/fold/displaydata.h"
#include "core/fold/curvefolds.h"
#include "core/fold/edgefolds.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/facevertices.h"
#include "core/fold/fitfold.h"
#include "core/fold/foldscene.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/offsets.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

// From core/mfg/crossings.h, whose curve types clash with the fold curve
// helpers' own.
void intersecttreestyped(zitemtree* a, zitemtree* b, float margin, int type);

namespace {

// Compares per axis, so the tolerance is a square and not a circle: points 0.004 apart in both x
// and y are still the same.
bool samepoint(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }
float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Takes over add, which may be a whole chain; a null add changes nothing.
void append(zitem** list, zitem* add) {
  zitem** slot = list;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = add;
}
void appendgroup(zitemlistnode** chain, zitemlistnode* g) {
  while (*chain != nullptr) chain = &(*chain)->next;
  *chain = g;
}
zitemlistnode* group(zitem* items, int kind) {
  zitemlistnode* g = alloclistnode();
  g->items = items;
  g->value = kind;
  return g;
}
// The profile is applied while the line still runs from p to q, and the result is turned
// afterwards. With reverse set the same curve therefore comes back running from q to p, ready to
// follow an item that ends at q.
zitem* resampled(zcoord_tag p, zcoord_tag q, int code, const float* profile, bool reverse) {
  zitem* l = straightline(p, q, code);
  resamplebyprofile(profile, false, &l);
  if (reverse) reverseitemlist(&l);
  return l;
}

// The codes that count towards foldlength; 7 and 10 to 14, for example, do not.
bool ringfoldcode(int t) {
  return (t >= 2 && t <= 6) || t == 8 || t == 9 || t == 15 || t == 206 || t == 223 || t == 224 || (t >= 251 && t <= 256);
}

// The loop's extent with the bulges of its arcs.
void extentof(const zitem* list, float e[4]) {
  zsize_tag box{};
  itemlistextent(list, &box);
  e[0] = box.xmin, e[1] = box.xmax, e[2] = box.ymin, e[3] = box.ymax;
}

// Decides which of two coinciding loops dropduplicateloops keeps.
float foldlength(const zitem* list) {
  float l = 0.0f;
  for (const zitem* it = list; it != nullptr; it = it->next)
    if (ringfoldcode(itemrule(it))) l += itemlength(it);
  return l;
}

}  // namespace

// Handles loops with exactly one fold-coded item, and that a straight line. Such a loop gains a
// strip of width b on the left of the fold, returned as three groups and also added to the tab
// loops as one rectangle. For a fold from (0,0) to (10,0) with b = 2, the rectangle reaches up to
// y = 2, c is 0.5, and the corner pieces meet the middle at x = 0.5 and x = 9.5 on the fold.
zitemlistnode* freefoldstrips(zfolddesign* design, zitemlistnode** tabloops) {
  zitemlistnode* result = nullptr;
  zitemlistnode* added = nullptr;
  for (zitemlistnode* loop = *tabloops; loop != nullptr; loop = loop->next) {
    zitem* f = nullptr;
    int folds = 0;
    for (zitem* it = loop->items; it != nullptr; it = it->next)
      if (foldcodedrule(itemrule(it))) ++folds, f = it;
    if (folds != 1 || f->type != ITEM_LINE) continue;
    const int code = itemrule(f);
    float p[6] = {0, 0, 0, 0, 0, 0};
    // The negated comparison also turns away a NaN width, not just zero and negative ones.
    if (!creaseinsets(design, code, nullptr, p) || !(p[5] > 0.0f)) continue;
    const float b = p[5], c = b / 4;
    const zcoord_tag t = starttangent(f);
    // The right-hand normal of the fold; subtracting it below puts d and ff on the left.
    const zcoord_tag n{t.y, -t.x};
    const zcoord_tag s = itemstart(f), e = itemend(f);
    const zcoord_tag d{s.x - b * n.x, s.y - b * n.y}, ff{e.x - b * n.x, e.y - b * n.y};
    const zcoord_tag g = pointalongitem(f, c), j = pointalongitem(f, itemlength(f) - c);
    zitem* rect = straightline(s, g, code);
    append(&rect, straightline(g, j, code));
    append(&rect, straightline(j, e, code));
    append(&rect, straightline(e, ff, 14));
    append(&rect, straightline(ff, d, 14));
    append(&rect, straightline(d, s, 14));
    zitemlistnode* node = alloclistnode();
    node->items = rect;
    node->value = 3;
    appendgroup(&added, node);
    // Runs ff, d, g, j and back to ff. The curve from g to d is reversed here and used forwards in
    // the first group, so both groups share the same edge in opposite directions.
    zitem* middle = straightline(ff, d, 14);
    append(&middle, resampled(g, d, 14, p, true));
    append(&middle, straightline(g, j, code));
    append(&middle, resampled(j, ff, 14, p, false));
    appendgroup(&result, group(middle, 2));
    zitem* first = straightline(d, s, 14);
    append(&first, straightline(s, g, code));
    append(&first, resampled(g, d, 14, p, false));
    appendgroup(&result, group(first, 1));
    zitem* last = straightline(e, ff, 14);
    append(&last, resampled(j, ff, 14, p, true));
    append(&last, straightline(j, e, code));
    appendgroup(&result, group(last, 1));
  }
  // Attached after the walk, so the loop above sees just the loops it was given. added may be null
  // here.
  appendgroup(tabloops, added);
  return result;
}

// Moves loop joints onto the closest group item end less than 0.01 away; the groups themselves
// stay unchanged. On equal distances the first one found wins.
void snaploopstogroups(const zitemlistnode* groups, zitemlistnode* tabloops) {
  for (zitemlistnode* loop = tabloops; loop != nullptr; loop = loop->next)
    for (zitem* q = loop->items; q != nullptr; q = q->next) {
      const zcoord_tag v = itemend(q);
      zcoord_tag best{0, 0};
      float bd = 0.01f;
      bool found = false;
      for (const zitemlistnode* g = groups; g != nullptr; g = g->next)
        for (const zitem* it = g->items; it != nullptr; it = it->next) {
          const zcoord_tag e = itemend(it);
          const float d = dist(e, v);
          if (d < bd) bd = d, best = e, found = true;
        }
      if (!found) continue;
      // The last item's joint is with the first, so the loops are taken as closed. Both items at
      // the joint are moved to the same point, as moving one alone would open a gap.
      zitem* after = q->next != nullptr ? q->next : loop->items;
      setitemend(1, &best, q);
      setitemend(2, &best, after);
    }
}

// Two loops are duplicates when their extents are equal and the item starts of the earlier one all
// lie on the later one. The loop with less fold length goes; on a tie the earlier loop stays.
void dropduplicateloops(zitemlistnode** tabloops) {
  std::vector<zitemlistnode*> loops;
  for (zitemlistnode* l = *tabloops; l != nullptr; l = l->next) loops.push_back(l);
  std::vector<char> marked(loops.size(), 0);
  std::vector<std::vector<float>> ext(loops.size(), std::vector<float>(4));
  for (size_t i = 0; i < loops.size(); ++i) extentof(loops[i]->items, ext[i].data());
  for (size_t i = 0; i < loops.size(); ++i)
    for (size_t j = i + 1; j < loops.size(); ++j) {
      // Exact equality of the extents is a cheap filter ahead of the point-by-point test. A loop
      // already marked is not compared again, so it cannot cause another to be dropped.
      if (marked[i] || marked[j] || ext[i] != ext[j]) continue;
      bool on = true;
      for (zitem* it = loops[i]->items; it != nullptr && on; it = it->next) {
        zcoord_tag x{0, 0};
        nearestitem(loops[j]->items, itemstart(it), &x, nullptr);
        on = samepoint(x, itemstart(it));
      }
      if (!on) continue;
      if (foldlength(loops[i]->items) < foldlength(loops[j]->items))
        marked[i] = 1;
      else
        marked[j] = 1;
    }
  // slot is the link that leads to the current loop, and moves on only past loops that stay. With
  // A, B, C and B marked, it rests on A's next, which is then set to C.
  zitemlistnode** slot = tabloops;
  for (size_t i = 0; i < loops.size(); ++i) {
    if (!marked[i]) {
      slot = &loops[i]->next;
      continue;
    }
    *slot = loops[i]->next;
    // Cut off first, so that freeing this node does not run on into the loops behind it.
    loops[i]->next = nullptr;
    freelistchain(&loops[i]);
  }
}

// Gives the outline a joint where an inner loop's item starts close to the middle of a straight
// outline item. The joint lies on the outline at the nearest point x, not at the loop's own point.
void splitoutlineatloops(const zholesec* holes, zitem* outline) {
  for (const zholesec* h = holes; h != nullptr; h = h->next)
    for (const zitem* it = h->items; it != nullptr; it = it->next) {
      const zcoord_tag p = itemstart(it);
      zcoord_tag x{0, 0};
      zitem* q = nearestitem(outline, p, &x, nullptr);
      if (q == nullptr || q->type != ITEM_LINE) continue;
      // Staying more than 0.25 from both ends avoids slivers, and also keeps a second loop point
      // near a fresh joint from splitting there again.
      if (dist(p, x) < 0.25f && dist(x, itemstart(q)) > 0.25f && dist(x, itemend(q)) > 0.25f) {
        // The copy is made before the ends move, so it still has the far end. A line from 0 to 10
        // split at 4 leaves q as 0 to 4 and the copy as 4 to 10.
        zitem* copy = icopyitem_impl(q);
        copy->next = q->next;
        q->next = copy;
        setitemend(1, &x, q);
        setitemend(2, &x, copy);
      }
    }
}

// Bevels joints where a straight item of code 14 runs into a straight item of code 1. The list is
// reversed at the start of both passes, so joints met in either order are found and the list ends
// in its original direction. The offset changes sign with the direction, which keeps the shift on
// the same side of the ring.
void bevelcutjoints(zitem** list, const zitem*) {
  for (const float offset : {0.02f, -0.02f}) {
    reverseitemlist(list);
    zitem* first = *list;
    for (zitem* s = first; s != nullptr; s = s->next) {
      zitem* q = s->next != nullptr ? s->next : first;
      // In a list of one item the successor is the item itself, which is no joint.
      if (q == s || itemrule(s) != 14 || itemrule(q) != 1 || s->type != ITEM_LINE || q->type != ITEM_LINE) continue;
      // The bevel ends 0.06 along q, so q has to be longer than that.
      if (!(itemlength(q) > 0.06f)) continue;
      const zcoord_tag e = itemend(s), t = endtangent(s);
      // For s ending at (10,0) heading along +x with offset 0.02, a is (10,-0.02). If q goes
      // straight up from there, b is (10,0.06) and the bevel joins the two.
      const zcoord_tag a{e.x + offset * t.y, e.y - offset * t.x};
      const zcoord_tag b = pointalongitem(q, 0.06f);
      zitem* bevel = straightline(a, b, 1);
      setitemend(1, &a, s);
      setitemend(2, &b, q);
      // The new code also stops the next pass from matching this item as a 14.
      setitemrule(s, 102);
      if (q == first) {
        // The last item's successor is the first: the bevel closes the ring.
        bevel->next = nullptr;
        s->next = bevel;
        s = bevel;
      } else {
        bevel->next = q;
        s->next = bevel;
        // Stepping onto the bevel makes the walk go on with q, which may itself start another
        // joint.
        s = bevel;
      }
    }
  }
}

// Removes up to two items shorter than 0.02 from either end, but leaves at least one item. Lengths
// 0.01, 5, 0.01, 0.015 lose both outer items in the first pass and the remaining 0.01 in the
// second, leaving 5.
void dropshortends(zitem** list) {
  auto count = [](const zitem* l) {
    int n = 0;
    for (; l != nullptr; l = l->next) ++n;
    return n;
  };
  for (int pass = 0; pass < 2; ++pass) {
    if (count(*list) > 1) {
      zitem** last = list;
      while ((*last)->next != nullptr) last = &(*last)->next;
      if (itemlength(*last) < 0.02f) ideleteitem_impl(last);
    }
    if (count(*list) > 1 && itemlength(*list) < 0.02f) {
      zitem* gone = *list;
      *list = gone->next;
      gone->next = nullptr;
      ideleteitem_impl(&gone);
    }
  }
}

namespace {

// The ring turned to start with the item that starts at p, the item under p
// split first; false when p is not on the ring.
bool startringat(zitem** ring, zcoord_tag p) {
  zcoord_tag x{0, 0};
  if (nearestitem(*ring, p, &x, nullptr) == nullptr || !samepoint(x, p)) return false;
  splitlistatpoint(p, *ring);
  zitem* prev = nullptr;
  for (zitem* it = *ring; it != nullptr; prev = it, it = it->next) {
    if (!samepoint(itemstart(it), p)) continue;
    if (prev != nullptr) {
      // Joins the tail to the old head and breaks the ring before the found item: a, b, c, d
      // starting at c becomes c, d, a, b. This keeps the path connected only if the ring was
      // closed.
      zitem* tail = it;
      while (tail->next != nullptr) tail = tail->next;
      tail->next = *ring;
      prev->next = nullptr;
      *ring = it;
    }
    return true;
  }
  return false;
}

// The far side of an open side chain from e back to s, cut where the cap
// drawn on its right leaves the face outline; none when no cap is left.
zitem* capofchain(const zitem* chain, zcoord_tag s, zcoord_tag e, const zitem* outline) {
  const float chord = dist(s, e);
  zcoord_tag u{0, 0};
  // The guard avoids dividing by a near-zero chord. makeinnerloops calls this only for ends that
  // samepoint tells apart.
  if (chord >= 0.005f) u = {(e.x - s.x) / chord, (e.y - s.y) / chord};
  const zcoord_tag n{u.y, -u.x};
  // Chord coordinates: s is the origin, x runs towards e and y to the right. A negative ymin is
  // thus how far the chain reaches to the left.
  const ztransform_tag frame{-(s.x * u.x + s.y * u.y), -(s.x * n.x + s.y * n.y), u.x, u.y, n.x, n.y};
  zsize_tag ext{0, 0, 0, 0};
  transformedlistextent(chain, &frame, &ext);
  // The chord length capped at 20, but at least 2 more than the chain's reach to the left. A chord
  // of 10 gives 10; if the chain reaches 15 to the left, ymin is -15 and the depth becomes 17.
  const float depth = std::fmax(std::fmin(chord, 20.0f), 2.0f - ext.ymin);
  const zcoord_tag p1{e.x + 0.7f * depth * u.x + 0.3f * depth * n.x, e.y + 0.7f * depth * u.y + 0.3f * depth * n.y};
  const zcoord_tag p2{p1.x + 0.7f * depth * n.x, p1.y + 0.7f * depth * n.y};
  const zcoord_tag p4{s.x - 0.7f * depth * u.x + 0.3f * depth * n.x, s.y - 0.7f * depth * u.y + 0.3f * depth * n.y};
  const zcoord_tag p3{p4.x + 0.7f * depth * n.x, p4.y + 0.7f * depth * n.y};
  // For s (0,0), e (10,0) and depth 10 the cap runs through (17,-3), (17,-10), (-7,-10) and
  // (-7,-3), flaring out past both ends before it closes along the chord.
  zitem* cap = straightline(e, p1, 1);
  append(&cap, straightline(p1, p2, 1));
  append(&cap, straightline(p2, p3, 10));
  append(&cap, straightline(p3, p4, 1));
  append(&cap, straightline(p4, s, 1));
  append(&cap, straightline(s, e, 14));
  zitem* left = outline != nullptr ? subtractloops(cap, outline) : nullptr;
  idelitemlist_impl(&cap);
  if (left == nullptr) return nullptr;
  // The cut further down needs the stretch from s to e first and the way round from e to s after
  // it, which is the direction the cap was drawn in.
  if (calcchainarea(left) > 0.0f) reverseitemlist(&left);
  if (!startringat(&left, s)) {
    idelitemlist_impl(&left);
    return nullptr;
  }
  zcoord_tag x{0, 0};
  if (nearestitem(left, e, &x, nullptr) == nullptr || !samepoint(x, e)) {
    idelitemlist_impl(&left);
    return nullptr;
  }
  // Makes an item start at e, so that the walk below has a place to cut.
  splitlistatpoint(e, left);
  // From s to e goes; e round to s is the cap part.
  zitem** at = &left;
  while (*at != nullptr && !samepoint(itemstart(*at), e)) at = &(*at)->next;
  zitem* part = *at;
  *at = nullptr;
  idelitemlist_impl(&left);
  return part;
}

// The ring's self-crossings split, the temporary marks removed and the
// retraced pairs dropped.
void tidyring(zitem** ring) {
  // The ring's items go into the tree, so the ring is emptied and later refilled with copies taken
  // before the tree is deleted. It stays null when nothing is left, which the caller has to check.
  zitemtree* tree = nullptr;
  treeadditemscur(*ring, 0, &tree);
  *ring = nullptr;
  if (tree == nullptr) return;
  intersecttrees(tree, tree, 0.005f);
  zitem* all = nullptr;
  gettreeitems(tree, &all);
  zitem* copy = all != nullptr ? icopyitemlist_impl(all, nullptr) : nullptr;
  ideletetree_impl(&tree);
  unmarkitemtypes(copy);
  removeretraces(&copy);
  *ring = copy;
}

// The zone along the fold line where it leaves the ring: its own inner
// loop, and the regions between it and the cap appended to the groups.
zholesec* foldzone(zfolddesign* design, zfold* fold, int side, const zitem* ring, const zitem* cappart, zcoord_tag s,
                   zcoord_tag e, const zitem* outline, zitemlistnode** groups, bool* keep) {
  *keep = true;
  // The working fold line, when the fold has one, is where the board bends.
  const zitem* source = fold->items2 != nullptr ? fold->items2 : fold->items;
  // keep is still true here: a fold without a line gets no zone, but its ring is kept.
  if (source == nullptr) return nullptr;
  zitem* line = icopyitemlist_impl(source, nullptr);
  // The caller has swapped s and e for side 1, so the line is turned to run from s to e as well.
  if (side == 1) reverseitemlist(&line);
  const float a[2] = {s.x, s.y}, b[2] = {e.x, e.y};
  zitem* u = trimchainbetween(line, a, b);
  idelitemlist_impl(&line);
  // No stretch of the fold line joins the two ends, so the caller is told to drop the ring too.
  if (u == nullptr) {
    *keep = false;
    return nullptr;
  }
  float profile[6] = {0, 0, 0, 0, 0, 0};
  const bool quiet = msgok();
  const bool known = bendprofile(design, itemrule(source), fold, profile);
  // Clears the message of a failed lookup only if msgok held beforehand, so an earlier message is
  // not lost.
  if (quiet && !known) clearmsg();
  zitem* clipped = icopyitemlist_impl(u, nullptr);
  clipitemsbyloops(ring, 1, &clipped);
  // If clipping by the ring shortens the line by more than 0.005, part of it lies outside.
  const bool leaves = listlength(clipped) < listlength(u) - 0.005f;
  idelitemlist_impl(&clipped);
  zholesec* zone = nullptr;
  zitem* off = leaves && known && profile[5] > 0.0f ? icopyitemlist_impl(u, nullptr) : nullptr;
  if (off != nullptr) {
    dropshortends(&off);
    // A non-zero result means there is no usable offset. The test below and the release at the end
    // rely on off being null after this.
    if (offsetchain(-profile[5], 1, 0, &off) != 0) idelitemlist_impl(&off);
  }
  if (off != nullptr) {
    zcoord_tag w{0, 0}, x{0, 0};
    chainends(off, &w, &x);
    zitem* back = icopyitemlist_impl(off, nullptr);
    reverseitemlist(&back);
    // The zone runs along the fold line from s to e, across to x, back along the offset to w, and
    // home to s.
    zitem* ringitems = icopyitemlist_impl(u, nullptr);
    append(&ringitems, straightline(e, x, 14));
    append(&ringitems, icopyitemlist_impl(back, nullptr));
    append(&ringitems, straightline(w, s, 14));
    zone = allocholesec();
    zone->items = ringitems;
    // region takes over back, which is why the zone was given a copy. It closes through the cap
    // instead of the fold line: x, w, s, along the reversed cap to e, and back to x.
    zitem* region = back;
    append(&region, straightline(w, s, 14));
    zitem* capback = icopyitemlist_impl(cappart, nullptr);
    reverseitemlist(&capback);
    for (zitem* it = capback; it != nullptr; it = it->next) setitemrule(it, 14);
    append(&region, capback);
    append(&region, straightline(e, x, 14));
    zitem* left = subtractloops(region, ring);
    idelitemlist_impl(&region);
    // The loops of what is left, each a region group of its own.
    while (left != nullptr) {
      zitem* first = left;
      zitem* tail = left;
      while (tail->next != nullptr && samepoint(itemend(tail), itemstart(tail->next))) tail = tail->next;
      left = tail->next;
      tail->next = nullptr;
      // A piece whose ends do not meet encloses nothing and is discarded.
      if (!samepoint(itemstart(first), itemend(tail))) {
        idelitemlist_impl(&first);
        continue;
      }
      bevelcutjoints(&first, outline);
      appendgroup(groups, group(first, 0));
    }
  }
  idelitemlist_impl(&off);
  idelitemlist_impl(&u);
  return zone;
}

}  // namespace

// Returns the loops in the order of folds, sides and chains, a zone ahead of the ring it belongs
// to. A fold with this face on both sides contributes both. Regions beside the zones go to groups
// instead.
zholesec* makeinnerloops(zfolddesign* design, zfoldface* face, zitem* outline, zitemlistnode** groups) {
  zholesec* result = nullptr;
  zholesec** slot = &result;
  auto add = [&](zholesec* loop) {
    if (loop == nullptr) return;
    *slot = loop;
    slot = &loop->next;
  };
  for (zfold* f : facefoldsof(design, face))
    for (int side = 0; side < 2; ++side) {
      if ((side == 0 ? f->firstface : f->secondface) != face) continue;
      for (const zholesec* node = f->sideloops[side]; node != nullptr; node = node->next) {
        // A side piece shorter than 1 makes no loop of its own.
        if (node->items == nullptr || !(listlength(node->items) >= 1.0f)) continue;
        // Works on a copy, because the recoding, reversing and joining below would otherwise alter
        // the fold's own side chain.
        zitem* ring = icopyitemlist_impl(node->items, nullptr);
        for (zitem* it = ring; it != nullptr; it = it->next) {
          const int r = itemrule(it);
          if (r != 2 && r != 8 && r != 107 && r != 223 && r != 224) setitemrule(it, 1);
        }
        zcoord_tag s, e;
        chainends(ring, &s, &e);
        if (!samepoint(s, e)) {
          // An open side chain is closed by the part of a cap drawn on its
          // right that lies off the face.
          if (side == 1) {
            // Turning the chain puts the cap on its other side; s and e are swapped to match the
            // new direction.
            reverseitemlist(&ring);
            std::swap(s, e);
          }
          zitem* cap = capofchain(ring, s, e, outline);
          if (cap == nullptr) {
            idelitemlist_impl(&ring);
            continue;
          }
          // A copy is joined on because foldzone still needs the cap by itself.
          append(&ring, icopyitemlist_impl(cap, nullptr));
          tidyring(&ring);
          bool keep = true;
          zholesec* zone =
              ring != nullptr ? foldzone(design, f, side, ring, cap, s, e, outline, groups, &keep) : nullptr;
          idelitemlist_impl(&cap);
          add(zone);
          if (!keep || ring == nullptr) {
            idelitemlist_impl(&ring);
            continue;
          }
        }
        closeoutlinegapsat(&ring, 3.0f);
        zholesec* loop = allocholesec();
        loop->items = ring;
        add(loop);
      }
    }
  return result;
}

// Splits the items of both lists of loops where the bend lines cross them. The lines are copied
// since the tree takes over the list it is built from; either list may be null.
void splitloopsatbendlines(const zitem* lines, zholesec* holes, zholesec* tabloops) {
  if (lines == nullptr) return;
  zitem* copies = icopyitemlist_impl(lines, nullptr);
  zitemtree* bends = nullptr;
  buildlooptree(&copies, &bends);
  if (bends == nullptr) {
    idelitemlist_impl(&copies);
    return;
  }
  for (zholesec* list : {holes, tabloops})
    for (zholesec* h = list; h != nullptr; h = h->next) {
      if (h->items == nullptr) continue;
      // The loop's own tree holds the same items; it is built again over
      // the split ones.
      const bool treed = h->tree != nullptr;
      if (treed) releasetree(&h->tree);
      zitemtree* loop = nullptr;
      buildlooptree(&h->items, &loop);
      if (loop == nullptr) continue;
      intersecttreestyped(bends, loop, 0.02f, 0);
      // The loop gets its items back, now split, before its temporary tree is released. They stay
      // in use afterwards, unlike the copied bend lines, which go when their tree is deleted.
      gettreeitems(loop, &h->items);
      releasetree(&loop);
      if (treed) rebuildholesectree(h);
    }
  ideletetree_impl(&bends);
}
