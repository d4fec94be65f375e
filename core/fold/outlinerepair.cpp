// Outline repair and joining.
#include "core/fold/outlinerepair.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/arcruns.h"
#include "core/fold/chaincleanup.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/geom/intersect.h"
#include "core/geom/chaingroups.h"
#include "core/lang/message.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/crossings.h"
#include "core/fold/designextent.h"
#include "core/fold/designmoves.h"
#include "core/fold/designupkeep.h"
#include "core/fold/editservices.h"
#include "core/fold/faceloops.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldrefs.h"
#include "core/fold/foldscene.h"
#include "core/mfg/followpath.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

// Tolerance, per axis, within which two points count as one. It is the default of same() and also
// the gap passed to the merging, looping and grouping calls further down.
constexpr float kSame = 0.005f;

// Null is accepted here, but startof, endof and lengthof cast without a test, so an item of
// unknown type has to pass this check before they are used on it.
bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
zcoord_tag startof(const zitem* i) { return {asline(i)->geom.startx, asline(i)->geom.starty}; }
zcoord_tag endof(const zitem* i) { return {asline(i)->geom.endx, asline(i)->geom.endy}; }
float lengthof(const zitem* i) { return asline(i)->geom.length; }
float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
// Each axis is compared on its own, so the match area is a square: points 0.005 apart in both x
// and y still match although they are about 0.0071 apart.
bool same(zcoord_tag a, zcoord_tag b, float tol = kSame) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}
zcoord_tag midof(const zitem* i) {
  zcoord_tag m{};
  igetmidpt_impl(i, &m);
  return m;
}

// The vector is a snapshot of the links. Erasing, inserting or rotating in it leaves the list
// untouched until relink writes the order back.
std::vector<zitem*> items(zitem* list) {
  std::vector<zitem*> v;
  for (zitem* i = list; i != nullptr; i = i->next) v.push_back(i);
  return v;
}
// Rewrites the links from the vector order and ends the chain at its last entry. An empty vector
// gives a null list. An item dropped from the vector keeps its old link, so it must be freed or
// linked elsewhere by the caller.
zitem* relink(const std::vector<zitem*>& v) {
  for (size_t k = 0; k < v.size(); ++k) v[k]->next = k + 1 < v.size() ? v[k + 1] : nullptr;
  return v.empty() ? nullptr : v.front();
}
// On a closed outline this changes just the starting item; the cyclic order, and with it the
// shape, stays the same.
void rotateto(std::vector<zitem*>& v, size_t first) { std::rotate(v.begin(), v.begin() + first, v.end()); }

float listarea(const zitem* l) { return calcchainarea(l); }

void listextent(const zitem* l, zsize_tag* e) {
  // An empty list leaves the inverted box, min 1e11 and max -1e11, which the first real extent
  // merged into it replaces.
  if (e == nullptr) return;
  *e = {1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* i = l; i != nullptr; i = i->next) {
    zsize_tag b{};
    iitemextent_impl(i, &b);
    e->xmin = std::min(e->xmin, b.xmin);
    e->xmax = std::max(e->xmax, b.xmax);
    e->ymin = std::min(e->ymin, b.ymin);
    e->ymax = std::max(e->ymax, b.ymax);
  }
}

// The item of the list nearest p and its distance.
zitem* nearestitem(zitem* list, zcoord_tag p, float* d) {
  zitem* best = nullptr;
  // If the list holds no line item, the result is null and the distance stays 1e10, so tests
  // against a small limit fail as well. Equal distances keep the earlier item because the
  // comparison is strict.
  float bd = 1e10f;
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const float x = nearestonitem(i, p, nullptr, nullptr);
    if (x < bd) {
      bd = x;
      best = i;
    }
  }
  if (d != nullptr) *d = bd;
  return best;
}

// Two outlines wound the same way pass along a shared edge in opposite directions: (0,0) to (5,0)
// on one matches (5,0) to (0,0) on the other. The test looks at the ends alone, not at the path
// between them.
bool reverseof(const zitem* p, const zitem* b) {
  return same(startof(p), endof(b)) && same(endof(p), startof(b));
}

// The new line takes its typecode from the item it stands in for, so later passes that look at
// typecode 1 treat it alike. Without such an item it gets 1.
zlineitem* closingline(const zitem* like, zcoord_tag from, zcoord_tag to) {
  zlineitem* l = newlineitem(&from, &to);
  l->typecode = like != nullptr && isline(like) ? asline(like)->typecode : 1;
  return l;
}

}  // namespace

// Twice the area over the perimeter, which comes near the real width for a long strip: 10 by 1
// gives 2 * 10 / 22, about 0.91. A zero perimeter gives 0 instead of a division by zero.
float meanwidth(const zitem* outline) {
  const float perimeter = listlength(outline);
  if (!(perimeter > 0.0f)) return 0.0f;
  return 2.0f * std::fabs(listarea(outline)) / perimeter;
}

float segmentdistance2d(zcoord_tag s, zcoord_tag e, zcoord_tag p, zcoord_tag* nearest) {
  const float dx = e.x - s.x, dy = e.y - s.y;
  const float l2 = dx * dx + dy * dy;
  // t is the position of p's foot along the segment, clamped to its ends. For (0,0) to (10,0) and
  // p (12,3), t is 1.2 and becomes 1, so the nearest point is (10,0) and the distance about 3.6. A
  // segment of no length uses its start.
  float t = l2 > 0.0f ? ((p.x - s.x) * dx + (p.y - s.y) * dy) / l2 : 0.0f;
  t = std::min(std::max(t, 0.0f), 1.0f);
  const zcoord_tag q{s.x + t * dx, s.y + t * dy};
  if (nearest != nullptr) *nearest = q;
  return dist(p, q);
}

namespace {

// The tree is built over a copy, so the caller's list stays its own and remains usable after the
// tree is merged, cut or freed. The result may be null, and callers test for it.
zitemtree* treeof(const zitem* list) {
  zitem* t = nullptr;
  zitemtree* tree = nullptr;
  treeadditems(getcurdoc(), icopyitemlist_impl(list, &t), 0, &tree);
  return tree;
}

// The items of a merged tree, taken out of it (the tree is freed).
zitem* takeitems(zitemtree** tree) {
  if (*tree == nullptr) return nullptr;
  // The items are read out first and outlive the tree, which is why it goes through releasetree
  // here and not through ideletetree_impl.
  zitem* items = gettreeitems(*tree, nullptr);
  releasetree(tree);
  return items;
}

// Outline a merged into b as loops: when the plain merge loses area (the
// two overlap or miss each other by a hair), each is first cut back by the
// other within 0.012 and merged again, and that result is taken only when it
// keeps nearly all of both; otherwise the larger outline stays. a is freed.
void mergeoutlinecopies(zitem** a, zitem** b) {
  constexpr float kMergeGap = 0.005f;
  constexpr float kCutGap = 0.012f;
  const float o = std::fabs(listarea(*a)), m = std::fabs(listarea(*b));
  zitemtree* ta = treeof(*a);
  zitemtree* tb = treeof(*b);
  zitem* merged = nullptr;
  if (ta != nullptr && tb != nullptr) {
    mergeitemtrees(kMergeGap, ta, tb);
    // The merge uses ta up and leaves its result in tb. Clearing the pointer keeps the cleanup
    // below from freeing the tree a second time.
    ta = nullptr;
    merged = takeitems(&tb);
  }
  ideletetree_impl(&ta);
  ideletetree_impl(&tb);
  const float f = std::fabs(listarea(merged));
  // The merged area must reach the area of either outline plus a fifth of the other. With areas
  // 100 and 50 the limits are 70 and 110, so a result of 105 counts as a loss and the second
  // attempt runs.
  if (o * 0.2f + m > f || f < m * 0.2f + o) {
    idelitemlist_impl(&merged);
    zitemtree* cuta = treeof(*a);
    zitemtree* cutb = treeof(*b);
    if (cuta != nullptr && cutb != nullptr) {
      // Each outline is cut by a fresh tree of the uncut other one. Using the already cut tree for
      // the second cut would make the result depend on the order.
      subtractitemtree(kCutGap, treeof(*b), cuta);
      subtractitemtree(kCutGap, treeof(*a), cutb);
      mergeitemtrees(kMergeGap, cuta, cutb);
      cuta = nullptr;
      merged = takeitems(&cutb);
    }
    ideletetree_impl(&cuta);
    ideletetree_impl(&cutb);
    const float g = std::fabs(listarea(merged));
    // The second result must hold at least 99% of the larger area, since both comparisons have to
    // pass. Otherwise a copy of the larger outline is used, and b wins a tie.
    if (!(g >= 0.99f * m && g >= 0.99f * o)) {
      idelitemlist_impl(&merged);
      zitem* t = nullptr;
      merged = icopyitemlist_impl(m >= o ? *b : *a, &t);
    }
  }
  clearmsg();
  if (merged != nullptr) {
    idelitemlist_impl(b);
    *b = merged;
  }
  idelitemlist_impl(a);
}

// The region both outlines cover goes to b: a is cut back to b's edge when
// the two share an area and what is left of a is one loop; then both are
// cut where they cross or run along each other and the cut marks cleared,
// so that the edge between them is drawn in the same pieces on both sides.
// Nothing of the edge the join looks for is taken away.
void removetreeoverlap(zitem** a, zitem** b) {
  constexpr float kLeastOverlap = 0.005f;
  zitem* t = nullptr;
  if (sharedarea(*a, *b, nullptr) >= kLeastOverlap) {
    zholesec* rest = nullptr;
    // a goes in as a copy because that argument is used up by the combination, while b is left to
    // its owner. In this mode the result is what remains of a outside b.
    combineloops(*b, nullptr, icopyitemlist_impl(*a, &t), nullptr, 2, &rest);
    // If cutting would break a into several loops or leave nothing, a is kept uncut, because the
    // join that follows works on one loop for each side.
    if (countloops(rest) == 1 && rest->items != nullptr) {
      idelitemlist_impl(a);
      *a = icopyitemlist_impl(rest->items, &t);
    }
    CleanUpHoleSecStruct_impl(&rest);
  }
  // Built after the cut above, so the trees hold a as it now stands. Both lists are replaced
  // together, or neither is when one of the trees could not be built.
  zitemtree* ta = treeof(*a);
  zitemtree* tb = treeof(*b);
  if (ta != nullptr && tb != nullptr) {
    intersecttreesoverlap(30000, ta, tb);
    idelitemlist_impl(a);
    idelitemlist_impl(b);
    *a = takeitems(&ta);
    *b = takeitems(&tb);
    unmarkitemtypes(*a);
    unmarkitemtypes(*b);
  }
  ideletetree_impl(&ta);
  ideletetree_impl(&tb);
  clearmsg();
}

// Mode 3's looser match of an item p of a onto b's nearest item nb: their
// ends meet within 0.15 the other way round, or the shorter one's far end
// lies on the longer, which is split there so that the two pieces match.
bool loosematch(zitem* p, zitem* nb) {
  constexpr float kLooseEnds = 0.15f;
  constexpr float kOnItem = 0.012f;
  // The direct match: both pairs of ends meet in reverse, each within 0.15 per axis. Nothing is
  // altered in this case.
  if (same(startof(p), endof(nb), kLooseEnds) && same(endof(p), startof(nb), kLooseEnds)) return true;
  zitem* d = lengthof(p) >= lengthof(nb) ? p : nb;
  zitem* e = d == p ? nb : p;
  // Items of nearly the same length that failed the end test are no match; the partial match needs
  // one clearly longer than the other.
  if (!(lengthof(d) > lengthof(e) + kSame)) return false;
  const zcoord_tag ds = startof(d);
  // The end of the shorter item that is farther from the longer one's start. With the longer item
  // (0,0) to (10,0) and the shorter (4,0) to (0,0), this is (4,0).
  const zcoord_tag far = dist(startof(e), ds) >= dist(endof(e), ds) ? startof(e) : endof(e);
  zcoord_tag at{};
  if (!(nearestonitem(d, far, &at, nullptr) <= kOnItem)) return false;
  // A point at either end of the longer item would leave a piece of no length, so that is treated
  // as no match.
  if (same(at, startof(d)) || same(at, endof(d))) return false;
  zitem* t = nullptr;
  zitem* rest = icopyitemlist_impl(d, &t);
  rest->next = d->next;
  d->next = rest;
  setitemend(2, &at, d);
  setitemend(1, &at, rest);
  return true;
}

}  // namespace

// Returns true when a has gone into b, with *a then null. False means there was no join, or that
// the join fell apart and *a holds the parts that do not belong with b. The lists may come back
// starting at another item, and in mode 3 tidied and cut, even when the result is false.
bool joinfaceoutlines(zitem** a, zsize_tag* extenta, zitem** b, zsize_tag* extentb, int mode, float shortlimit) {
  if (a == nullptr || b == nullptr || *a == nullptr || *b == nullptr) return false;
  if (mode != 1 && mode != 2 && mode != 3) return false;
  if (mode == 3) {
    // Mode 3 accepts rougher input, so both outlines are tidied and cut against each other before
    // the search. The cutting can leave either list empty, hence the new test after it.
    mergeandclose(a, kSame, 0);
    mergeandclose(b, kSame, 0);
    removetreeoverlap(a, b);
    if (*a == nullptr || *b == nullptr) return false;
  }
  const float lengtha = listlength(*a);
  // The first item of a that retraces an item of b.
  zitem* first = nullptr;
  zitem* common = nullptr;
  for (zitem* p = *a; p != nullptr && first == nullptr; p = p->next) {
    if (!isline(p)) continue;
    float d = 0.0f;
    // Candidates are found from the middle of p, since its ends lie on the neighbouring items of b
    // too and could pick one of those.
    zitem* nb = nearestitem(*b, midof(p), &d);
    if (mode == 3) {
      if (nb == nullptr || d > 0.012f || !loosematch(p, nb)) continue;
    } else {
      if (nb == nullptr || d > kSame || !reverseof(p, nb)) continue;
      const float l = lengthof(p);
      // A very short common item is a weak reason to join, unless it makes up a tenth of a's
      // length. In mode 1 with shortlimit 0.5 and a length of 4, an item of 0.3 fails, but one of
      // 0.45 passes by the second test.
      const bool longenough = (l >= 0.021f && !(mode == 1 && l < shortlimit)) || l >= 0.1f * lengtha;
      if (!longenough) continue;
    }
    first = p;
    common = nb;
  }
  if (common == nullptr) return false;
  // The snapshot has to come after the search, because loosematch may have added an item to the
  // list. Placing the matched item first lets the single-item join below remove it from the front.
  std::vector<zitem*> va = items(*a);
  rotateto(va, static_cast<size_t>(std::find(va.begin(), va.end(), first) - va.begin()));
  // How many items of a lie on b, and whether each retraces one exactly.
  int n = 0;
  bool mismatch = false;
  for (zitem* p : va) {
    float d = 0.0f;
    zitem* nb = nearestitem(*b, midof(p), &d);
    if (nb == nullptr || d > kSame) continue;
    ++n;
    // An item can lie on b without retracing one of its items, for example when the edge is
    // divided differently on the two sides. A single one of these rules out removing items pair by
    // pair.
    if (!reverseof(p, nb)) mismatch = true;
  }
  auto onother = [](zitem* i, zitem* list) {
    float d = 0.0f;
    return nearestitem(list, midof(i), &d) != nullptr && d <= kSame;
  };
  // If the whole of a lies on b there is nothing of a to put in place of the run, so the run
  // branch is passed over.
  bool offb = false;
  for (zitem* p : va) offb = offb || !onother(p, *b);
  if (n > 1 && !mismatch && offb) {
    // A run of common items: both runs go and a's rest takes their place.
    *a = relink(va);
    std::vector<zitem*> vb = items(*b);
    size_t off = vb.size();
    for (size_t k = 0; k < vb.size() && off == vb.size(); ++k)
      if (!onother(vb[k], *a)) off = k;
    if (off == vb.size()) return false;  // all of b lies on a
    // Starting b at an item that is not on a keeps the common run from wrapping past the end of
    // the vector, so it can be described by the plain range o to t.
    std::rotate(vb.begin(), vb.begin() + static_cast<std::ptrdiff_t>(off), vb.end());
    size_t o = vb.size();
    for (size_t k = 0; k < vb.size() && o == vb.size(); ++k)
      if (onother(vb[k], *a)) o = k;
    if (o == vb.size() || o == 0) return false;
    size_t t = o;
    while (t + 1 < vb.size() && onother(vb[t + 1], *a)) ++t;
    // b walks the shared edge against a's direction, so the last common item of b faces the first
    // one of a, and b's first faces a's last.
    zitem* facingt = nearestitem(*a, midof(vb[t]), nullptr);
    zitem* facingo = nearestitem(*a, midof(vb[o]), nullptr);
    std::vector<zitem*> va2 = items(*a);
    const size_t at = static_cast<size_t>(std::find(va2.begin(), va2.end(), facingt) - va2.begin());
    if (at == va2.size()) return false;
    std::rotate(va2.begin(), va2.begin() + static_cast<std::ptrdiff_t>(at), va2.end());
    size_t ao = 0;
    while (ao < va2.size() && va2[ao] != facingo) ++ao;
    if (ao == va2.size()) return false;
    const size_t arun = ao + 1, brun = t - o + 1;
    // The two runs must be equally long and account for the n common items counted before. If the
    // outlines also touch in a second place, the counts differ, and both lists are handed back
    // whole, merely started elsewhere.
    if (arun != brun || static_cast<int>(arun) != n) {
      *a = relink(va2);
      *b = relink(vb);
      return false;
    }
    // a's remainder takes the place of b's run. With b as b0 c1 c2 b3 (o = 1, t = 2) and a as c2'
    // c1' a2 a3 (arun = 2), the result is b0 a2 a3 b3.
    std::vector<zitem*> joined(vb.begin(), vb.begin() + static_cast<std::ptrdiff_t>(o));
    joined.insert(joined.end(), va2.begin() + static_cast<std::ptrdiff_t>(arun), va2.end());
    joined.insert(joined.end(), vb.begin() + static_cast<std::ptrdiff_t>(t + 1), vb.end());
    for (size_t k = o; k <= t; ++k) ideleteitem_impl(&vb[k]);
    for (size_t k = 0; k < arun; ++k) ideleteitem_impl(&va2[k]);
    *b = relink(joined);
    *a = nullptr;
    listextent(*b, extentb);
    // After a full join both extents describe the same outline, so a caller that holds either one
    // sees the joined size.
    if (extenta != nullptr && extentb != nullptr) *extenta = *extentb;
    // The first outline is gone into the second: the join stands.
    return true;
  }
  if (n > 1 || mismatch) {
    // Common items that do not retrace one another: the two outlines are
    // merged as loops.
    *a = relink(va);
    // Reached when several items are common but differently divided, or when a has nothing off b.
    // The merge works on areas and does not need matching pieces.
    mergeoutlinecopies(a, b);
    listextent(*b, extentb);
    if (extenta != nullptr && extentb != nullptr) *extenta = *extentb;
    startatrightmost(b, extentb);
    return true;
  }
  std::vector<zitem*> vb = items(*b);
  const size_t at = static_cast<size_t>(std::find(vb.begin(), vb.end(), common) - vb.begin());
  // With the shared item first on both sides, removing it leaves b running from the item's end
  // round to its start, and a running from there back again. Appending a to b therefore closes the
  // loop without any reordering.
  rotateto(vb, at);
  // Measured before the shared items are freed, while both lists are still closed outlines; the
  // check after the join compares against these values.
  const float areaa = listarea(*a), areab = listarea(*b);
  ideleteitem_impl(&vb.front());
  vb.erase(vb.begin());
  ideleteitem_impl(&va.front());
  va.erase(va.begin());
  vb.insert(vb.end(), va.begin(), va.end());
  *b = relink(vb);
  *a = nullptr;
  listextent(*b, extentb);
  if (extenta != nullptr && extentb != nullptr) *extenta = *extentb;
  // Area lost in the join with parts that do not hang together: the part
  // the join began with stays, the others go back to the first outline.
  if (std::fabs(listarea(*b)) < 0.95f * (std::fabs(areaa) + std::fabs(areab))) {
    zitem* rest = nullptr;
    if (firstoutlinegroup(b, &rest)) {
      *a = rest;
      listextent(*a, extenta);
      listextent(*b, extentb);
      return false;
    }
    // The attempt to group may have recut the items even though it found a single group, so the
    // extent is taken again.
    listextent(*b, extentb);
    if (extenta != nullptr && extentb != nullptr) *extenta = *extentb;
  }
  return true;
}

// Rotates the list so that it begins with the longest line item touching the right-hand edge of
// the extent. The order round the outline is kept.
void startatrightmost(zitem** list, const zsize_tag* extent) {
  if (list == nullptr || *list == nullptr) return;
  zsize_tag e{};
  if (extent != nullptr) e = *extent;
  else listextent(*list, &e);
  std::vector<zitem*> v = items(*list);
  size_t best = v.size();
  for (size_t k = 0; k < v.size(); ++k) {
    if (!isline(v[k])) continue;
    zsize_tag b{};
    iitemextent_impl(v[k], &b);
    // A given extent has to be the current one: if it is out of date, no item may touch its right
    // edge, and the list is then left as it was.
    if (std::fabs(b.xmax - e.xmax) > kSame) continue;
    if (best == v.size() || lengthof(v[k]) > lengthof(v[best])) best = k;
  }
  if (best == v.size()) return;
  rotateto(v, best);
  *list = relink(v);
}

// Folds a pair of short, nearly equal items into one when the second comes back to where the first
// began, which removes small out-and-back detours.
void mergeshortpairs(float w, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  std::vector<zitem*> v = items(*list);
  if (v.size() < 5) return;
  size_t longest = 0;
  for (size_t k = 1; k < v.size(); ++k)
    if (isline(v[k]) && (!isline(v[longest]) || lengthof(v[k]) > lengthof(v[longest]))) longest = k;
  // Starting at the longest item means that a short pair lying across the old start of the list
  // now sits side by side; the loop below does not wrap.
  rotateto(v, longest);
  const float limit = 2.0f * w;
  for (size_t k = 0; k + 1 < v.size();) {
    zitem* q = v[k];
    zitem* r = v[k + 1];
    // With w = 0.5 the limit is 1, so items of 0.30 and 0.305 qualify when the start of the first
    // lies within 0.025 of the second. Above 0.04 keeps out items so small that any neighbour
    // would be near their start.
    if (isline(q) && isline(r) && lengthof(q) < limit && lengthof(r) < limit && lengthof(q) > 0.04f &&
        std::fabs(lengthof(q) - lengthof(r)) <= 0.01f && nearestonitem(r, startof(q), nullptr, nullptr) <= 0.025f) {
      const zcoord_tag e = endof(r);
      setitemend(1, &e, q);
      ideleteitem_impl(&v[k + 1]);
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(k + 1));
      // k stays where it is, so the altered q is tested against the item that now follows it.
      continue;
    }
    ++k;
  }
  *list = relink(v);
}

void removespikes(zholesec* loops) {
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    std::vector<zitem*> v = items(l->items);
    bool changed = false;
    // A loop is not reduced below two items. The index pk wraps, so a spike formed by the last and
    // the first item is found as well.
    for (size_t k = 0; k < v.size() && v.size() > 2;) {
      zitem* q = v[k];
      const size_t pk = (k + 1) % v.size();
      zitem* p = v[pk];
      if (!isline(q) || !isline(p) || !(lengthof(q) > 0.01f) || !(lengthof(p) > 0.01f)) {
        ++k;
        continue;
      }
      zcoord_tag near{};
      float pos = 0.0f, off = 0.0f;
      // pos is how far along q the end of p falls, and off how far to the side of it.
      iprojpoint_impl(endof(p), &asline(q)->geom, &near, &pos, &off);
      // p must come back along q, ending short of q's end and close to q's start. With q 10 long
      // and p returning 9, pos is 1, below 0.2 * 19 = 3.8, so q is cut down to the 1 that remains.
      if (std::fabs(off) <= 0.015f && pos < lengthof(q) - 0.01f &&
          std::fabs(pos) < 0.2f * (lengthof(q) + lengthof(p))) {
        const zcoord_tag e = endof(p);
        setitemend(1, &e, q);
        ideleteitem_impl(&v[pk]);
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(pk));
        changed = true;
        // When the pair wrapped, the erased item was at index 0 and everything moved down by one;
        // k follows so that it still points at q.
        if (pk < k) --k;
        continue;
      }
      ++k;
    }
    l->items = relink(v);
    if (changed && l->tree != nullptr) {
      // The tree owns the items: it is rebuilt over the new chain.
      releasetree(&l->tree);
      treeadditemscur(l->items, 0, &l->tree);
    }
  }
}

// Looks for two long items running back to back and a short way apart, as the sides of a slit do,
// and divides the loop there into two. At most one pair is used in each loop; if several match,
// the last one found counts.
void splitslits(zholesec* loops) {
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    std::vector<zitem*> v = items(l->items);
    size_t ri = v.size(), pi = v.size();
    for (size_t i = 0; i < v.size(); ++i) {
      zitem* r = v[i];
      if (!isline(r) || !(lengthof(r) > 10.0f)) continue;
      for (size_t j = i + 1; j < v.size(); ++j) {
        zitem* p = v[j];
        if (!isline(p) || !(lengthof(p) > 10.0f)) continue;
        const zgeomline& g = asline(p)->geom;
        float pm = 0, om = 0, ps = 0, os = 0, pe = 0, oe = 0;
        zcoord_tag q{};
        iprojpoint_impl(midof(r), &g, &q, &pm, &om);
        iprojpoint_impl(startof(r), &g, &q, &ps, &os);
        iprojpoint_impl(endof(r), &g, &q, &pe, &oe);
        const float lr = lengthof(r);
        // r has to stay within 1.0 of p's line at its start, middle and end, and run the opposite
        // way. For p (0,0) to (100,0) and r (100,0.5) to (0,0.5), pe is 0 (limit 10) and ps is 100
        // (at least 90), so they match.
        if (std::fabs(om) <= 1.0f && std::fabs(os) <= 1.0f && std::fabs(oe) <= 1.0f && std::fabs(pe) <= 0.1f * lr &&
            ps >= g.length - 0.1f * lr) {
          ri = i;
          pi = j;
        }
      }
    }
    if (ri == v.size()) continue;
    // r and p go; the items between them make one loop, the rest the other.
    std::vector<zitem*> inner(v.begin() + static_cast<std::ptrdiff_t>(ri + 1),
                              v.begin() + static_cast<std::ptrdiff_t>(pi));
    // The outer part starts after p and wraps round to the item before r, so its chain stays in
    // walking order.
    std::vector<zitem*> outer(v.begin() + static_cast<std::ptrdiff_t>(pi + 1), v.end());
    outer.insert(outer.end(), v.begin(), v.begin() + static_cast<std::ptrdiff_t>(ri));
    zitem* r = v[ri];
    zitem* p = v[pi];
    const zcoord_tag rs = startof(r), re = endof(r), ps = startof(p), pe = endof(p);
    // When r and p are neighbours, one side would consist of a closing line alone, so the loop is
    // left as it is.
    if (inner.empty() || outer.empty()) continue;
    // The outer chain runs from p's end to r's start and the inner one from r's end to p's start.
    // Each closing line goes from the last point of its chain back to the first.
    outer.push_back(closingline(r, rs, pe));
    inner.push_back(closingline(r, ps, re));
    ideleteitem_impl(&r);
    ideleteitem_impl(&p);
    const bool hadtree = l->tree != nullptr;
    // The old tree is released before the items are linked anew and shared out between two loops;
    // each loop then gets a tree over its own chain.
    if (hadtree) releasetree(&l->tree);
    l->items = relink(outer);
    zholesec* second = nullptr;
    // The new loop starts as a copy of l to take over its other fields. Items, tree and link have
    // to be replaced at once, or both loops would refer to the same ones.
    newloop(&second);
    *second = *l;
    second->items = relink(inner);
    second->tree = nullptr;
    second->next = l->next;
    l->next = second;
    if (hadtree) {
      treeadditemscur(l->items, 0, &l->tree);
      treeadditemscur(second->items, 0, &second->tree);
    }
    // Stepping onto the new loop makes the outer walk go on with what followed l, so the inner
    // part is not searched in the same call.
    l = second;
  }
}

// Finds edges the chain walks twice in opposite directions, lines their ends up exactly and gives
// both items typecode 99. Items that already carry 99 are not taken as the first of a pair again.
void markretraces(zitem* chain) {
  std::vector<zitem*> v = items(chain);
  const size_t n = v.size();
  for (size_t k = 0; k < n; ++k) {
    zitem* item = v[(k + 1) % n];
    if (!isline(item) || asline(item)->typecode == 99) continue;
    const zgeomline& g = asline(item)->geom;
    // Limited to nearly level items longer than 1 that run towards smaller x. Of the two passes
    // along an edge, the one going left leads and the other is looked up from it.
    if (!(g.length > 1.0f) || !(g.startx > g.endx) || std::fabs(g.starty - g.endy) > 0.025f) continue;
    const size_t at = (k + 1) % n;
    size_t r = n;
    for (size_t j = at + 1; j < n; ++j)
      if (isline(v[j]) && same(startof(v[j]), endof(item), 0.025f) && same(endof(v[j]), startof(item), 0.025f)) r = j;
    if (r == n) continue;
    const zcoord_tag s = startof(item);
    // The returning item and the one after it are brought to the exact start of the first pass,
    // closing a gap of up to 0.025 per axis without opening a new one behind it.
    setitemend(1, &s, v[r]);
    setitemend(2, &s, v[(r + 1) % n]);
    asline(item)->typecode = 99;
    asline(v[r])->typecode = 99;
  }
}

namespace {

// Consecutive straight items that continue one another become one.
void mergestraight(zitem** list) {
  // A negative radius marks a straight item, so arcs are left alone. The walk does not join the
  // last item to the first, which keeps the starting point of a closed outline.
  for (zitem* i = *list; i != nullptr && i->next != nullptr;) {
    zitem* n = i->next;
    if (isline(i) && isline(n) && asline(i)->geom.radius < 0.0f && asline(n)->geom.radius < 0.0f &&
        asline(i)->typecode == asline(n)->typecode && same(endof(i), startof(n))) {
      const zgeomline& a = asline(i)->geom;
      const zgeomline& b = asline(n)->geom;
      const float la = a.length, lb = b.length;
      if (la > 0.0f && lb > 0.0f) {
        const float cross =
            ((a.endx - a.startx) * (b.endy - b.starty) - (a.endy - a.starty) * (b.endx - b.startx)) / (la * lb);
        const float dot =
            ((a.endx - a.startx) * (b.endx - b.startx) + (a.endy - a.starty) * (b.endy - b.starty)) / (la * lb);
        // Dividing by both lengths turns cross and dot into the sine and cosine of the turn. The
        // sine must be below 0.0001, and the positive cosine keeps an item that doubles back from
        // being swallowed.
        if (std::fabs(cross) < 1e-4f && dot > 0.0f) {
          const zcoord_tag e = endof(n);
          setitemend(1, &e, i);
          // i is kept as the current item, so a run of any number of pieces collapses into it one
          // after another.
          delitemfromlist(list, &i->next);
          continue;
        }
      }
    }
    i = n;
  }
}

// Gives 1e10 for a list without line items, which any ordinary tolerance rejects.
float distancetolist(const zitem* list, zcoord_tag p) {
  float best = 1e10f;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (isline(i)) best = std::min(best, nearestonitem(i, p, nullptr, nullptr));
  return best;
}

}  // namespace

// Tidies a list that may hold several separate chains: closed slivers lying along a stored edge
// are deleted, and small spikes among the leading cuts are taken out. The surviving chains are
// linked again in their old order, and the list becomes null if none is left.
void cleanoutlinechains(const zitem* storededges, float w, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  mergestraight(list);
  // Connected chains, in order.
  std::vector<std::vector<zitem*>> chains;
  for (zitem* i = *list; i != nullptr; i = i->next) {
    // A new chain begins where an item does not start at the previous one's end, and on both sides
    // of anything that is not a line.
    if (chains.empty() || !isline(i) || !isline(chains.back().back()) || !same(endof(chains.back().back()), startof(i)))
      chains.emplace_back();
    chains.back().push_back(i);
  }
  // The stored edges as chains of their own.
  std::vector<std::pair<zcoord_tag, zcoord_tag>> edgeends;
  {
    const zitem* first = nullptr;
    const zitem* last = nullptr;
    for (const zitem* e = storededges; e != nullptr; e = e->next) {
      if (!isline(e)) continue;
      // A gap between neighbouring stored edges closes the current run. Only the outer ends of a
      // run are kept, since the test below asks whether both of them lie on a sliver.
      if (last != nullptr && !same(endof(last), startof(e))) {
        edgeends.push_back({startof(first), endof(last)});
        first = nullptr;
      }
      if (first == nullptr) first = e;
      last = e;
    }
    if (first != nullptr) edgeends.push_back({startof(first), endof(last)});
  }
  std::vector<zitem*> kept;
  for (std::vector<zitem*>& c : chains) {
    if (c.empty()) continue;
    const bool closed = isline(c.front()) && isline(c.back()) && same(startof(c.front()), endof(c.back()));
    if (closed) {
      // The chain still runs on into the next one, so it is cut off here; otherwise the mean width
      // would cover the items behind it too.
      for (size_t k = 0; k < c.size(); ++k) c[k]->next = k + 1 < c.size() ? c[k + 1] : nullptr;
      const float mw = meanwidth(c.front());
      bool onedge = false;
      // Slivers are closed chains with a mean width between 0.01 and 0.725. A 20 by 0.5 strip
      // comes to about 0.49 and qualifies, whereas a 20 by 1 strip comes to about 0.95 and stays.
      if (mw > 0.01f && mw < 0.725f)
        for (const auto& e : edgeends)
          if (distancetolist(c.front(), e.first) <= 0.02f && distancetolist(c.front(), e.second) <= 0.02f)
            onedge = true;
      if (onedge) {
        for (zitem* i : c) {
          i->next = nullptr;
          ideleteitem_impl(&i);
        }
        continue;
      }
    }
    // Out-and-back spikes at the start of the chain's run of cuts.
    for (size_t k = 0; k + 1 < c.size();) {
      zitem* g = c[k];
      zitem* h = c[k + 1];
      // The first item that is not a cut ends the search, so spikes further along the chain are
      // left alone.
      if (!isline(g) || !isline(h) || asline(g)->typecode != 1 || asline(h)->typecode != 1) break;
      // Both legs must be shorter than 1.6 * w and return to within 0.025 of the start; with w =
      // 0.5 that means legs under 0.8.
      if (lengthof(g) < 1.6f * w && lengthof(h) < 1.6f * w && dist(startof(g), endof(h)) <= 0.025f) {
        const zcoord_tag e = endof(h);
        setitemend(1, &e, g);
        h->next = nullptr;
        ideleteitem_impl(&c[k + 1]);
        c.erase(c.begin() + static_cast<std::ptrdiff_t>(k + 1));
        continue;
      }
      ++k;
    }
    kept.insert(kept.end(), c.begin(), c.end());
  }
  *list = relink(kept);
}

// Works in two stages: first pairs that go out and back beside an item of typecode 102, then
// notches of three small items. Both close the gap by moving the end of a neighbouring item, so
// the outline stays connected.
void removenotches(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  std::vector<zitem*> v = items(*list);
  // Out-and-back pairs at closure connectors.
  for (size_t k = 0; v.size() >= 3 && k < v.size();) {
    const size_t kq = (k + 1) % v.size();
    zitem* p = v[k];
    zitem* q = v[kq];
    const bool connector = (isline(p) && asline(p)->typecode == 102) || (isline(q) && asline(q)->typecode == 102);
    // The pair has to contain a connector, and its second item must end where the first began.
    // Taking both away then leaves a gap of at most 0.025.
    if (!connector || !isline(p) || !isline(q) || dist(startof(p), endof(q)) > 0.025f) {
      ++k;
      continue;
    }
    const size_t kb = (k + v.size() - 1) % v.size();
    const size_t ka = (kq + 1) % v.size();
    zitem* before = v[kb];
    zitem* after = v[ka];
    // The cut before the pair is preferred for closing the gap; the item after it is moved only
    // when the one before is not a cut.
    if (isline(before) && asline(before)->typecode == 1) {
      const zcoord_tag e = endof(q);
      setitemend(1, &e, before);
    } else if (isline(after)) {
      const zcoord_tag s = startof(p);
      setitemend(2, &s, after);
    }
    // The higher index is erased first so that the lower one still points at its item. The order
    // matters when the pair wraps and kq is 0.
    const size_t hi = std::max(k, kq), lo = std::min(k, kq);
    ideleteitem_impl(&v[hi]);
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(hi));
    ideleteitem_impl(&v[lo]);
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(lo));
    if (k >= v.size()) k = 0;
  }
  // Tiny notches: out, across and back, or in, out and a stub.
  if (v.size() >= 6) {
    size_t longest = 0;
    for (size_t k = 1; k < v.size(); ++k)
      if (lengthof(v[k]) > lengthof(v[longest])) longest = k;
    std::rotate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(longest), v.end());
    // A notch closing the list needs no item after it; a stub does.
    for (size_t k = 0; k + 3 < v.size();) {
      zitem* p = v[k];
      zitem* a = v[k + 1];
      zitem* b = v[k + 2];
      zitem* c = v[k + 3];
      // Null when c is the last item. The first pattern moves only p and can do without it, while
      // the second has to move e.
      zitem* e = k + 4 < v.size() ? v[k + 4] : nullptr;
      if (dist(startof(b), endof(c)) <= 0.025f && lengthof(b) > 0.025f && lengthof(c) > 0.025f &&
          lengthof(a) < 0.07f) {
        // b goes out and c comes back to where b began, and a is the short step leading there. p
        // is lengthened to that point: with a (0,0) to (0.05,0) and the other two returning to
        // (0.05,0), p now ends at (0.05,0).
        const zcoord_tag x = endof(c);
        setitemend(1, &x, p);
      } else if (e != nullptr && dist(startof(a), endof(b)) <= 0.025f && lengthof(a) > 0.025f &&
                 lengthof(b) > 0.025f && lengthof(c) < 0.07f) {
        // Here a and b are the out-and-back pair and c is the short stub after them, so the item
        // behind the stub is pulled back to where the pair began.
        const zcoord_tag x = startof(a);
        setitemend(2, &x, e);
      } else {
        ++k;
        continue;
      }
      // The same index is erased three times because the items behind it move up. k is not
      // advanced, so p is tested again with its new neighbours.
      for (int n = 0; n < 3; ++n) {
        ideleteitem_impl(&v[k + 1]);
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(k + 1));
      }
    }
  }
  *list = relink(v);
}

// A one-way test: a must lie near b, but b may have parts far from a. The transform is applied to
// a alone, and an a without line items passes.
bool listsclose(const zitem* a, const zitem* b, float t, const ztransform_tag* transform) {
  const ztransform_tag id{0, 0, 1, 0, 0, 1};
  const ztransform_tag& m = transform != nullptr ? *transform : id;
  auto map = [&](zcoord_tag p) {
    return zcoord_tag{m.tx + m.m11 * p.x + m.m12 * p.y, m.ty + m.m21 * p.x + m.m22 * p.y};
  };
  for (const zitem* i = a; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    // The start and the middle are enough on a connected chain, because the end of one item is the
    // start of the next.
    if (distancetolist(b, map(startof(i))) > t || distancetolist(b, map(midof(i))) > t) return false;
  }
  return true;
}

// Splits the list into connected groups, keeps the first in list and hands the others to rest, or
// frees them when rest is null. The result is true when there was more than one group.
bool firstoutlinegroup(zitem** list, zitem** rest) {
  if (rest != nullptr) *rest = nullptr;
  if (list == nullptr || *list == nullptr) return false;
  // The grouping works in the current document; without one the list is
  // left whole rather than lost.
  if (getcurdoc() == nullptr) return false;
  zitemtree* tree = nullptr;
  treeadditems(getcurdoc(), *list, 0, &tree);
  *list = nullptr;
  if (tree == nullptr) return false;
  // The tree is cut against itself so that items crossing midway get a common end point, as the
  // grouping goes by touching ends.
  intersecttrees(tree, tree, kSame);
  zitem* all = nullptr;
  gettreeitems(tree, &all);
  unmarkitemtypes(all);
  // The items leave the tree for the grouping.
  releasetree(&tree);
  zitemgroup* groups = additemstosection(getcurdoc(), all, 0, kSame);
  if (groups == nullptr) return false;
  const bool several = groups->next != nullptr;
  *list = groups->items;
  groups->items = nullptr;
  zitem* others = nullptr;
  for (zitemgroup* g = groups->next; g != nullptr; g = g->next) {
    iappitemlist_impl(g->items, &others);
    // The items now belong to the collected list; clearing the pointer keeps freeitemgroups from
    // freeing them along with the group.
    g->items = nullptr;
  }
  freeitemgroups(groups);
  if (rest != nullptr) *rest = others;
  else idelitemlist_impl(&others);
  return several;
}

float sharedarea(const zitem* a, const zitem* b, float* perimeter) {
  // Set before the early return, so a caller reads 0 when one of the outlines is missing.
  if (perimeter != nullptr) *perimeter = 0.0f;
  if (a == nullptr || b == nullptr) return 0.0f;
  zitem* t = nullptr;
  zitem* ca = icopyitemlist_impl(a, &t);
  zitem* cb = icopyitemlist_impl(b, &t);
  zholesec* common = nullptr;
  // Mode 0 yields the region common to both. The second copy is used up by the call, which is why
  // ca alone is freed afterwards.
  combineloops(ca, nullptr, cb, nullptr, 0, &common);
  idelitemlist_impl(&ca);
  float area = 0.0f, length = 0.0f;
  for (const zholesec* l = common; l != nullptr; l = l->next) {
    // The size of each loop is added regardless of its winding, so loops wound in opposite
    // directions do not cancel out.
    area += std::fabs(calcchainarea(l->items));
    length += listlength(l->items);
  }
  CleanUpHoleSecStruct_impl(&common);
  clearmsg();
  if (perimeter != nullptr) *perimeter = length;
  return area;
}

bool outlinesoverlap(float caliper, const zitem* a, const zitem* b) {
  if (a == nullptr || b == nullptr) return false;
  float perimeter = 0.0f;
  const float area = sharedarea(a, b, &perimeter);
  if (!(area >= 0.005f) || !(perimeter > 0.0f)) return false;
  // The mean width of the shared region decides, not its area, so a long thin contact is no
  // overlap. With caliper 1 the limit is 4.8: a shared 100 by 5 strip gives about 4.76 and fails,
  // 100 by 6 gives about 5.66 and passes.
  return 2.0f * area / perimeter > 1.8f * caliper + 3.0f;
}

namespace {

bool insideoron(const zitem* loop, zcoord_tag q, float tol) {
  // Points on or near the edge are settled first, since the crossing count below is unreliable
  // there.
  if (distancetolist(loop, q) <= tol) return true;
  bool in = false;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const zcoord_tag a = startof(i), b = endof(i);
    // Counts crossings to the right of q. Comparing one end with > and the other the same way
    // counts a vertex shared by two items once, and it skips level items, so the division below
    // has a nonzero divisor.
    if ((a.y > q.y) != (b.y > q.y)) {
      const float x = (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x;
      if (q.x < x) in = !in;
    }
  }
  return in;
}

// Where the lines of two straight items meet within the tolerance of both.
bool meetwithin(const zitem* p, const zitem* r, float tol, zcoord_tag* x) {
  int16_t n = 0;
  zcoord_tag a{}, b{};
  intwithin(&asline(p)->geom, &asline(r)->geom, tol, &n, &a, &b);
  // Two meeting points or none give no usable corner, and x is then left untouched.
  if (n != 1) return false;
  *x = a;
  return true;
}

}  // namespace

zitemlistnode* cleanedcopy(float w, const zitemlistnode* lists) {
  // Arc runs within 0.15 rad of each other at their joints and of radius up
  // to 35 were one arc before the outline was cut up.
  constexpr float kArcJointAngle = 0.15f;
  constexpr float kArcRadiusLimit = 35.0f;
  zitemlistnode* copy = copylistchain(lists);
  for (zitemlistnode* n = copy; n != nullptr; n = n->next) {
    // Zigzags are merged first so that the arc pass sees arcs whose small joining items are gone.
    // The head may change here, so the address of the list is passed; the given lists are not
    // altered.
    mergezigzags(w, &n->items);
    mergearcruns(n->items, kArcJointAngle, kArcRadiusLimit);
  }
  return copy;
}

void mergezigzags(float w, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  mergestraight(list);
  // Items shorter than this count as jogs. The floor of 0.4 lets small jogs be found even when w
  // is tiny.
  const float t = std::max(w, 0.4f);
  // Each pass begins by reversing the list, so the pattern is tried in both directions, and after
  // the second pass the list runs the original way again.
  for (int pass = 0; pass < 2; ++pass) {
    reverseitemlist(list);
    std::vector<zitem*> v = items(*list);
    for (size_t k = 0; k + 2 < v.size();) {
      zitem* p = v[k];
      zitem* q = v[k + 1];
      zitem* r = v[k + 2];
      if (!isline(p) || !isline(q) || !isline(r) || !(lengthof(q) < t) || !(lengthof(r) > t + 0.005f)) {
        ++k;
        continue;
      }
      zcoord_tag near{};
      float pos = 0.0f, off = 0.0f;
      iprojpoint_impl(startof(q), &asline(r)->geom, &near, &pos, &off);
      zcoord_tag x{};
      // q can go when it lies along r's line, so that p and r meet without it. For p (0,5) to
      // (0,0), q to (0.2,0.01) and r on to (5,0.01), off is 0.01 and pos about -0.2; p and r then
      // meet at (0,0.01).
      if (std::fabs(off) <= 0.025f && std::fabs(pos) > 0.5f * lengthof(q) && meetwithin(p, r, 0.025f, &x)) {
        setitemend(1, &x, p);
        setitemend(2, &x, r);
        ideleteitem_impl(&v[k + 1]);
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(k + 1));
        continue;
      }
      ++k;
    }
    *list = relink(v);
  }
  // For a small w the size window below would sink to the level of the tolerances, so the second
  // pattern is not tried.
  if (w < 0.07f) return;
  const float lo = 0.3f * w, hi = 1.5f * w;
  for (int pass = 0; pass < 2; ++pass) {
    reverseitemlist(list);
    std::vector<zitem*> v = items(*list);
    for (size_t k = 0; k + 2 < v.size();) {
      zitem* p = v[k];
      zitem* q = v[k + 1];
      zitem* r = v[k + 2];
      // The second pattern is an item and an arc that returns to its start, followed by a stub
      // under 0.07. With w = 0.5 the two legs must be between 0.15 and 0.75 long. p is then
      // redrawn to the stub's end and the other two are removed.
      if (isline(p) && isline(q) && isline(r) && dist(startof(p), endof(q)) <= 0.025f && lengthof(r) < 0.07f &&
          lengthof(p) > lo && lengthof(p) < hi && lengthof(q) > lo && lengthof(q) < hi &&
          asline(q)->geom.radius >= 0.0f && asline(q)->geom.sweep < 0.0f) {
        const zcoord_tag e = endof(r);
        setitemend(1, &e, p);
        ideleteitem_impl(&v[k + 2]);
        ideleteitem_impl(&v[k + 1]);
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(k + 1), v.begin() + static_cast<std::ptrdiff_t>(k + 3));
        continue;
      }
      ++k;
    }
    *list = relink(v);
  }
}

void dropthinislands(float w, const zitem* outline, zitemtree* tree) {
  if (tree == nullptr) return;
  // The limit grows with w and stops at 10: w = 2 gives 4, and from w = 6 on it stays at 10.
  const float t = std::min(1.5f * w + 1.0f, 10.0f);
  const float own = meanwidth(outline);
  auto thin = [&](zitemtree* n) {
    zitem* list = nullptr;
    gettreeitems(n, &list);
    // The chain the walk made is the tree's own: its links are put back.
    std::vector<zitem*> v = items(list);
    const float mw = meanwidth(list);
    for (zitem* i : v) i->next = nullptr;
    // An island must also be thinner than the outline itself; otherwise a narrow part would lose
    // pieces that are as wide as it is.
    return mw < t && mw < own;
  };
  // The entries are gathered first and removed afterwards, so the tree is not changed while it is
  // being walked.
  std::vector<zitemtree*> subs;
  foreachsectionentry(tree, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF && n->header != nullptr && n->kind != TREE_INCLUDE && n->firstnum <= 30000)
      subs.push_back(n);
  });
  for (zitemtree* n : subs)
    if (thin(n)) {
      unlinktreenode(n);
      ideletetree_impl(&n);
    }
  // The top node belongs to the caller, so it is emptied and not deleted.
  if (thin(tree)) cleartreenode(tree);
}

// Takes two inside points, one from the outline as it lies and one from a copy turned a quarter,
// and gives the one nearer to the centre of the extent. A tie goes to the unturned try; without an
// outline the result is (0,0).
void insidepointnearcentre(const zitem* outline, zcoord_tag* out) {
  if (out == nullptr) return;
  *out = {0, 0};
  if (outline == nullptr) return;
  zsize_tag e{};
  listextent(outline, &e);
  const zcoord_tag centre{(e.xmin + e.xmax) * 0.5f, (e.ymin + e.ymax) * 0.5f};
  zcoord_tag found[2] = {};
  for (int turn = 0; turn < 2; ++turn) {
    zitem* t = nullptr;
    zitem* copy = icopyitemlist_impl(outline, &t);
    // Maps (x, y) to (-y, x): (3,1) becomes (-1,3), and turning back by (y, -x) gives (3,1) again.
    // The turn is about the origin, so no offset has to be undone.
    const ztransform_tag quarter{0, 0, 0, -1, 1, 0};
    if (turn == 1)
      for (zitem* i = copy; i != nullptr; i = i->next) itranspitem_impl(&quarter, i);
    zitemtree* tree = nullptr;
    treeadditems(getcurdoc(), copy, 0, &tree);
    zcoord_tag p{};
    findinsidepoint(tree, &p);
    if (tree != nullptr) ideletetree_impl(&tree);
    // Turned back: (x, y) -> (y, -x).
    found[turn] = turn == 1 ? zcoord_tag{p.y, -p.x} : p;
  }
  clearmsg();
  *out = dist(found[1], centre) < dist(found[0], centre) ? found[1] : found[0];
}

// Samples the start and the middle of each line item against the loop, with points within 0.01 of
// the edge counting as inside. It returns true when fewer than two samples are inside, that is,
// when the list is practically clear of the loop.
bool loopinsidetest(const zitem* list, const zitem* loop, bool* othersonly, bool* cutendsonly, float* inside) {
  int hits = 0, cuthits = 0, cutinside = 0, otherinside = 0, midinside = 0;
  float length = 0.0f;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const bool cut = asline(i)->typecode == 1;
    if (insideoron(loop, startof(i), 0.01f)) {
      ++hits;
      if (cut) ++cuthits;
    }
    if (insideoron(loop, midof(i), 0.01f)) {
      ++hits;
      ++midinside;
      length += lengthof(i);
      if (cut) ++cutinside;
      else ++otherinside;
    }
  }
  // True when items other than cuts have their middle inside the loop and no cut does.
  if (othersonly != nullptr) *othersonly = otherinside > 0 && cutinside == 0;
  // True when cuts merely begin inside or on the loop and no item of any kind has its middle
  // there.
  if (cutendsonly != nullptr) *cutendsonly = cuthits > 0 && midinside == 0;
  if (inside != nullptr) *inside = length;
  return hits < 2;
}

// Adds a loop to the accumulated outline if the two cross and form a single loop together.
// Otherwise the accumulated outline stays as it was and the result is false, so the caller still
// has to deal with the loop. The loop itself is not altered.
bool unionifcrossing(const zitem* loop, zitem** accumulated) {
  if (accumulated == nullptr || loop == nullptr) return false;
  zitem* t = nullptr;
  if (*accumulated == nullptr) {
    *accumulated = icopyitemlist_impl(loop, &t);
    return true;
  }
  zitem* pa = icopyitemlist_impl(*accumulated, &t);
  zitem* lb = icopyitemlist_impl(loop, &t);
  zitemtree* ta = nullptr;
  zitemtree* tb = nullptr;
  // The trees are given copies of their own, because deleting them takes the items along while pa
  // and lb are still needed for the combination.
  treeadditems(getcurdoc(), icopyitemlist_impl(pa, &t), 0, &ta);
  treeadditems(getcurdoc(), icopyitemlist_impl(lb, &t), 0, &tb);
  const bool crossing = ta != nullptr && tb != nullptr && treesintersect(ta, tb);
  if (ta != nullptr) ideletetree_impl(&ta);
  if (tb != nullptr) ideletetree_impl(&tb);
  bool joined = false;
  if (crossing) {
    zholesec* result = nullptr;
    combineloops(pa, nullptr, lb, nullptr, 3, &result);
    lb = nullptr;  // used up by the combination
    // A union with holes or separate parts cannot be held as one outline, so it is thrown away.
    if (countloops(result) == 1) {
      idelitemlist_impl(accumulated);
      *accumulated = icopyitemlist_impl(result->items, &t);
      joined = true;
    }
    CleanUpHoleSecStruct_impl(&result);
  }
  idelitemlist_impl(&pa);
  idelitemlist_impl(&lb);
  clearmsg();
  return joined;
}

void refollowoutline(zdoc_tag* doc, int side, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  const float old = listlength(*list);
  zitem* t = nullptr;
  zitem* copy = icopyitemlist_impl(*list, &t);
  // Looked up in the copy, since the tracer needs a starting item that belongs to the tree. Asking
  // the original list would give an item the tree does not contain.
  zitem* longest = longestitem(copy);
  zitemtree* tree = nullptr;
  treeadditems(doc != nullptr ? doc : getcurdoc(), copy, 0, &tree);
  if (tree == nullptr || longest == nullptr) {
    if (tree != nullptr) ideletetree_impl(&tree);
    return;
  }
  zitem* traced = followitemloop(tree, longest, side);
  ideletetree_impl(&tree);
  clearmsg();
  // A trace that stopped early or followed a small inner loop comes out too short. It replaces the
  // list only above 80% of the old length: from 100, a trace of 85 is taken and one of 75 is
  // dropped.
  if (traced != nullptr && listlength(traced) > 0.8f * old) {
    mergestraight(&traced);
    idelitemlist_impl(list);
    *list = traced;
  } else {
    idelitemlist_impl(&traced);
  }
}

// Where a straight item is followed by a small sideways jog and then carries on in nearly the same
// line, the jog is removed and both sides are drawn to a common point.
void straightenjogs(float a, float b, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  const float limit = 0.1f * a + b;
  std::vector<zitem*> v = items(*list);
  bool changed = false;
  auto unitof = [](const zitem* i) {
    const zgeomline& g = asline(i)->geom;
    const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
    return l > 0.0f ? zcoord_tag{(g.endx - g.startx) / l, (g.endy - g.starty) / l} : zcoord_tag{0, 0};
  };
  for (size_t i = 0; i + 2 < v.size(); ++i) {
    zitem* first = v[i];
    if (!isline(first) || !isline(v[i + 1]) || asline(first)->geom.radius >= 0.0f) continue;
    const zcoord_tag u = unitof(first), w = unitof(v[i + 1]);
    // The value is the sine of the turn, so the next item has to leave at between 30 and 150
    // degrees to count as the start of a jog.
    if (!(std::fabs(u.x * w.y - u.y * w.x) > 0.5f)) continue;
    const zcoord_tag e = endof(first);
    // Measures a point from the end of first: pos is the distance ahead in its direction, off the
    // distance to the side without a sign.
    auto along = [&](zcoord_tag p, float* pos, float* off) {
      *pos = (p.x - e.x) * u.x + (p.y - e.y) * u.y;
      *off = std::fabs((p.x - e.x) * u.y - (p.y - e.y) * u.x);
    };
    for (size_t j = i + 2; j < v.size() && j < i + 40; ++j) {
      zitem* back = v[j];
      if (!isline(back)) break;
      float ps = 0, os = 0, pe = 0, oe = 0;
      along(startof(back), &ps, &os);
      along(endof(back), &pe, &oe);
      // Both ends of the returning item must lie ahead and within 6% of the line: 10 ahead allows
      // 0.6 to the side. If they do not, the next item is tried.
      if (!(ps > 0.0f && pe > 0.0f && os <= 0.06f * ps && oe <= 0.06f * pe)) continue;
      bool near = true;
      for (size_t k = i + 1; k < j && near; ++k) {
        float p1 = 0, o1 = 0, p2 = 0, o2 = 0;
        along(startof(v[k]), &p1, &o1);
        along(midof(v[k]), &p2, &o2);
        // Everything between has to stay within the limit, so a real tab or notch is not
        // flattened. With a = 2 and b = 0.3 the limit is 0.5.
        near = o1 <= limit && o2 <= limit;
      }
      // A later candidate would have the same offending item in between, so looking further is
      // pointless.
      if (!near) break;
      // The two sides meet halfway across the gap: an end at (10,0) and a start at (12,0.1) give
      // (11,0.05). The point is worked out before the items between are freed.
      const zcoord_tag m{(e.x + startof(back).x) * 0.5f, (e.y + startof(back).y) * 0.5f};
      for (size_t k = i + 1; k < j; ++k) ideleteitem_impl(&v[k]);
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(i + 1), v.begin() + static_cast<std::ptrdiff_t>(j));
      setitemend(1, &m, first);
      setitemend(2, &m, back);
      changed = true;
      break;
    }
  }
  *list = relink(v);
  if (changed) mergestraight(list);
}

// Splits the face's outline into loops, cuts loops of negative area out of the positive loop
// around them and puts the result back into the face. It returns false, with the face unchanged,
// when no such pair exists.
bool subtractinnerholes(zdoc_tag* doc, zfoldface* face) {
  if (face == nullptr || face->outlineitems == nullptr) return false;
  if (doc == nullptr) doc = getcurdoc();
  zitem* t = nullptr;
  zholesec* loops = loopsof(doc, icopyitemlist_impl(face->outlineitems, &t), kSame, 7);
  std::vector<zitem*> pieces;  // each loop's items, owned here
  for (const zholesec* l = loops; l != nullptr; l = l->next) pieces.push_back(icopyitemlist_impl(l->items, &t));
  CleanUpHoleSecStruct_impl(&loops);
  bool changed = false;
  for (size_t i = 0; i < pieces.size(); ++i) {
    // The winding tells the loops apart: a negative area is a hole, a positive one an outer loop.
    // A piece already used up is null and passed over.
    if (pieces[i] == nullptr || !(calcchainarea(pieces[i]) < 0.0f)) continue;
    for (size_t j = 0; j < pieces.size(); ++j) {
      if (j == i || pieces[j] == nullptr || !(calcchainarea(pieces[j]) > 0.0f)) continue;
      // One point of the hole stands for the whole of it, with 0.02 allowed so that a hole
      // touching the outer edge still counts.
      const zcoord_tag probe = startof(pieces[i]);
      if (!insideoron(pieces[j], probe, 0.02f)) continue;
      zitemtree* hole = nullptr;
      zitemtree* outer = nullptr;
      treeadditems(doc, pieces[i], 0, &hole);
      // The tree has taken the items over. Clearing the entry keeps them from being freed or
      // appended again at the end.
      pieces[i] = nullptr;
      treeadditems(doc, pieces[j], 0, &outer);
      pieces[j] = nullptr;
      subtractitemtree(0.01f, hole, outer);
      zitem* result = nullptr;
      if (outer != nullptr) {
        gettreeitems(outer, &result);
        // The result still belongs to the tree, so it is copied before the tree is deleted. The
        // copy takes the outer loop's place, and a further hole is then cut from the reduced
        // shape.
        pieces[j] = result != nullptr ? icopyitemlist_impl(result, &t) : nullptr;
        ideletetree_impl(&outer);
      }
      changed = true;
      break;
    }
  }
  clearmsg();
  if (!changed) {
    for (zitem*& p : pieces) idelitemlist_impl(&p);
    return false;
  }
  zitem* all = nullptr;
  for (zitem*& p : pieces)
    if (p != nullptr) {
      iappitemlist_impl(p, &all);
      p = nullptr;
    }
  idelitemlist_impl(&face->outlineitems);
  face->outlineitems = all;
  // The saved outline describes the old shape and is dropped. The section is emptied, its extent
  // reset and refilled from a copy, so that it and the face's list do not share items.
  idelitemlist_impl(&face->savedoutline);
  if (face->outlinesection != nullptr) {
    cleartreenode(face->outlinesection);
    face->outlinesection->extent = {1e11f, -1e11f, 1e11f, -1e11f};
    if (all != nullptr) insertitems(doc, icopyitemlist_impl(all, &t), face->outlinesection, 29900);
  }
  return true;
}

void replacefaceoutline(zdoc_tag* doc, zfoldface* face, zitem** list, const zholesec* loops) {
  if (face == nullptr || list == nullptr) return;
  // The list is taken over and the caller's pointer cleared, while the loops are copied and stay
  // with the caller. Clearing it also means that a caller passing the face's own outline field
  // does not have these items freed further down.
  zitem* all = *list;
  *list = nullptr;
  bool hadcut = false;
  // Asked before the loops are added, so cuts found only in the loops do not bring about the
  // reordering below.
  for (const zitem* i = all; i != nullptr; i = i->next) hadcut = hadcut || (isline(i) && asline(i)->typecode == 1);
  for (const zholesec* l = loops; l != nullptr; l = l->next)
    if (l->items != nullptr) {
      zitem* tail = nullptr;
      iappitemlist_impl(icopyitemlist_impl(l->items, &tail), &all);
    }
  // Rebuilt loop by loop: each closes where an item returns to its start.
  std::vector<std::vector<zitem*>> rings;
  zholesec* rebuilt = splitclosedloops(all);
  for (zholesec* l = rebuilt; l != nullptr; l = l->next) {
    rings.push_back(items(l->items));
    // The items are held by the vector from here on, so they are detached before the loop records
    // are freed.
    l->items = nullptr;
  }
  while (rebuilt != nullptr) {
    zholesec* next = rebuilt->next;
    freeloop(&rebuilt);
    rebuilt = next;
  }
  // The ring with the leftmost starting cut is turned to begin at that cut, which gives the
  // outline a starting point that does not depend on how the list came in. The order of the rings
  // is kept.
  if (hadcut) {
    size_t ring = rings.size(), at = 0;
    float least = 1e30f;
    for (size_t r = 0; r < rings.size(); ++r)
      for (size_t k = 0; k < rings[r].size(); ++k) {
        const zitem* i = rings[r][k];
        if (isline(i) && asline(i)->typecode == 1 && asline(i)->geom.startx < least) {
          least = asline(i)->geom.startx;
          ring = r;
          at = k;
        }
      }
    if (ring < rings.size()) rotateto(rings[ring], at);
  }
  std::vector<zitem*> joined;
  for (std::vector<zitem*>& r : rings) {
    zitem* head = relink(r);
    // Done ring by ring, before they are chained, so that the end of one ring is not merged with
    // the start of the next. The head is read again from the call because the chain may have lost
    // items.
    mergestraight(&head);
    for (zitem* i = head; i != nullptr; i = i->next) joined.push_back(i);
  }
  zitem* outline = relink(joined);
  if (face->outlinesection != nullptr) {
    cleartreenode(face->outlinesection);
    face->outlinesection->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  }
  idelitemlist_impl(&face->savedoutline);
  idelitemlist_impl(&face->outlineitems);
  face->outlineitems = outline;
  if (face->outlinesection != nullptr && outline != nullptr) {
    zitem* tail = nullptr;
    insertitems(doc, icopyitemlist_impl(outline, &tail), face->outlinesection, 29900);
  }
}

namespace {

bool extentsoverlap(const zsize_tag& a, const zsize_tag& b) {
  // Boxes that merely touch count as overlapping, so neighbouring faces are passed on to the
  // closer test.
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// Every crease item's ends and middle lie within the distance of the outline.
bool creasesonoutline(const zitem* creases, const zitem* outline, float distance) {
  if (outline == nullptr) return false;
  // Without crease items there is nothing to contradict, so the result is true; a missing outline
  // gives false even then.
  for (const zitem* i = creases; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    for (const zcoord_tag p : {startof(i), midof(i), endof(i)})
      if (!(idistfromlines_impl(p, outline) <= distance)) return false;
  }
  return true;
}

// A fold stays when it has two faces, its foldkind is not 1 and its crease lies within 0.01 of the
// outlines of both. Failing any one of these makes it stale.
bool foldstays(const zfold* f) {
  constexpr float kOnOutline = 0.01f;
  return f->firstface != nullptr && f->secondface != nullptr && f->foldkind != 1 &&
         creasesonoutline(f->items, f->firstface->outlineitems, kOnOutline) &&
         creasesonoutline(f->items, f->secondface->outlineitems, kOnOutline);
}

// Takes the fold out of the design's master list and frees it.
void dropfold(zfolddesign* d, zfold* fold) {
  // Walks the addresses of the links, so removing the first fold needs no special case. The counts
  // and links of the design are renewed afterwards, even if the fold was not in the list.
  for (zfold** slot = &d->foldlist; *slot != nullptr; slot = &(*slot)->masterlink) {
    if (*slot != fold) continue;
    *slot = fold->masterlink;
    fold->masterlink = nullptr;
    freefold(fold);
    break;
  }
  countfoldsfaces(d);
  linkfolds(d);
}

// A design without a master stands for itself, so a master and its copies compare as equal.
const zfolddesign* masterdesign(const zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

}  // namespace

bool trimoverlappedfaces(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return false;
  // The faces are gathered first, so each pair is visited once whatever the handling does to the
  // outlines.
  std::vector<zfoldface*> faces;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) faces.push_back(f);
  bool changed = false;
  for (size_t i = 0; i < faces.size(); ++i)
    for (size_t j = i + 1; j < faces.size(); ++j) {
      if (!extentsoverlap(faceflatextent(faces[i]), faceflatextent(faces[j]))) continue;
      // Measured anew for each pair, because an earlier pair may already have trimmed one of these
      // faces. When the areas are equal, the face earlier in the list counts as the smaller.
      const float ai = std::fabs(listarea(faces[i]->outlineitems));
      const float aj = std::fabs(listarea(faces[j]->outlineitems));
      zfoldface* smaller = ai <= aj ? faces[i] : faces[j];
      zfoldface* larger = ai <= aj ? faces[j] : faces[i];
      if (faceoverlaphandling(doc, smaller, larger)) changed = true;
    }
  return changed;
}

// Drops the folds that no longer lie on both of their faces, then trims overlapping faces and cuts
// inner holes out. The copies are refreshed once at the end, and only if something changed.
bool removestalefolds(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return false;
  if (doc == nullptr) doc = getcurdoc();
  bool changed = false;
  for (zfold* f = design->foldlist; f != nullptr;) {
    // Read now, because f may be freed below and its link with it.
    zfold* next = f->masterlink;
    if (foldstays(f)) {
      f = next;
      continue;
    }
    // The copies lose the fold that stands for this one.
    if (doc != nullptr && doc->foldmodel != nullptr)
      for (zfolddesign* c = doc->foldmodel->designlist; c != nullptr; c = c->next) {
        if (c == design || masterdesign(c) != masterdesign(design)) continue;
        // The copies are dealt with while f still exists, since the matching fold in a copy is
        // found by comparing with it.
        if (zfold* g = nearestfoldto(c, f); g != nullptr) {
          dropfold(c, g);
          clearfoldrefs(doc, c, g);
        }
      }
    dropfold(design, f);
    // Selections, joints and undo entries naming it let go of it.
    if (doc != nullptr && doc->foldmodel != nullptr) clearfoldrefs(doc, design, f);
    changed = true;
    f = next;
  }
  // Comes after the folds are gone and before the holes are cut, so the hole step works on the
  // trimmed outlines.
  if (trimoverlappedfaces(doc, design)) changed = true;
  for (zfoldface* face = design->facelist; face != nullptr; face = face->next)
    if (subtractinnerholes(doc, face)) changed = true;
  clearmsg();
  if (changed) refreshcopies(doc, design);
  return changed;
}
