/*
 * Fits a chain of cut lines to the outlines around it and rebuilds folds and faces along that
 * chain. fitcutsinfaces picks or merges the outline around a reference item and hands it to
 * fitcutsinface, which clips, trims and ties the chain in place. splitfoldbycrease opens both face
 * outlines at the fold, fits the chain to the open parts, closes each part with joinwithcut, and
 * then replaces the fold's single line by one fold per crease. Items are singly linked lists with
 * manual ownership, so a step that needs a single item unlinks it first, and lists are copied
 * where two holders each need their own.
 */
#include "core/fold/cutfitting.h"

#include <cmath>
#include <vector>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/geom/chainpos.h"
#include "core/geom/intersect.h"
#include "core/geom/segmentarcs.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/geom/points.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

// Compared per axis, not as a distance: points 0.004 apart in both x and y agree, though they lie
// about 0.0057 apart.
constexpr float kAgree = 0.005f;

bool agree(zcoord_tag a, zcoord_tag b) {
  return std::fabs(a.x - b.x) < kAgree && std::fabs(a.y - b.y) < kAgree;
}

// q starts as p, so if nearestitem writes no point, p itself comes back and onparts then holds.
zcoord_tag projection(const zitem* parts, zcoord_tag p) {
  zcoord_tag q = p;
  nearestitem(const_cast<zitem*>(parts), p, &q, nullptr);
  return q;
}

bool onparts(const zitem* parts, zcoord_tag p) { return agree(projection(parts, p), p); }

// On the drawn lines of an outline (those with a rule type), as a face is
// found around a point.
bool onlines(const zitem* outline, zcoord_tag p) {
  zcoord_tag q{};
  float position = 0;
  return nearestlinepos(outline, p, &q, &position) != nullptr && agree(q, p);
}

// chainends works on a whole list, so the item is unlinked for the call and relinked before
// returning. The item is written to despite the const, as is the reference in fitcutsinface.
zcoord_tag itemend(const zitem* item) {
  zitem* next = item->next;
  const_cast<zitem*>(item)->next = nullptr;
  zcoord_tag s{}, e{};
  chainends(item, &s, &e);
  const_cast<zitem*>(item)->next = next;
  return e;
}

zitem* cutline(zcoord_tag p, zcoord_tag q) {
  zlineitem* l = newlineitem(&p, &q);
  l->typecode = 1;
  return l;
}

}  // namespace

// Changes the chain in place and may leave it empty. Clipping happens even without a reference;
// trimming and tying need one.
void fitcutsinface(const zitem* parts, const zitem* reference, zitem** chain) {
  if (*chain == nullptr) return;
  clipitemsbyloops(parts, 1, chain);
  if (*chain == nullptr || reference == nullptr) return;
  zcoord_tag ts{}, te{};
  {
    zitem* next = reference->next;
    const_cast<zitem*>(reference)->next = nullptr;
    chainends(reference, &ts, &te);
    const_cast<zitem*>(reference)->next = next;
  }
  // When either reference end lies off the parts, the chain stays clipped but is neither trimmed
  // nor tied.
  if (!onparts(parts, ts) || !onparts(parts, te)) return;
  const float length = listlength(*chain);
  std::vector<zitem*> items;
  for (zitem* i = *chain; i != nullptr; i = i->next) items.push_back(i);
  zcoord_tag start{}, unused{};
  chainends(*chain, &start, &unused);
  // The chain's own start is the first candidate; startat -1 means that nothing is dropped at the
  // front.
  float e = idistfromlines_impl(start, parts);
  int startat = -1, endat = -1;
  float enddist = 1e10f;
  zcoord_tag endpoint{};
  float position = 0.0f;
  for (size_t k = 0; k < items.size(); ++k) {
    position += itemlength(items[k]);
    zcoord_tag x = itemend(items[k]);
    float d = idistfromlines_impl(x, parts);
    // An item counts by where its end lies along the chain. With lengths 2, 3 and 5 the ends are
    // at 2, 5 and 10: the first is a start candidate, while 5 is not below half of 10, so it and
    // 10 are end candidates.
    if (position < length * 0.5f) {
      if (d < e) {
        e = d;
        start = x;
        startat = static_cast<int>(k);
      }
    } else if (d < enddist) {
      enddist = d;
      endpoint = x;
      endat = static_cast<int>(k);
    }
  }
  // Keep the items after the start candidate and up to the end candidate.
  zitem* kept = nullptr;
  zitem* tail = nullptr;
  const int last = endat >= 0 ? endat : static_cast<int>(items.size()) - 1;
  // All links are cut first, so that deleting a dropped item cannot take its followers along and
  // each kept item is appended alone.
  for (size_t k = 0; k < items.size(); ++k) items[k]->next = nullptr;
  for (int k = 0; k < static_cast<int>(items.size()); ++k) {
    // The start candidate is the end point of item startat, so that item goes too and the chain
    // begins with the next one.
    if (k > startat && k <= last) appenditemtail(items[k], &kept, &tail);
    else idelitemlist_impl(&items[k]);
  }
  *chain = kept;
  if (kept == nullptr) return;
  // The lead line runs from the parts to the chain and the closing line from the chain to the
  // parts, so the whole chain keeps one direction.
  if (!onparts(parts, start)) {
    zitem* lead = cutline(projection(parts, start), start);
    lead->next = *chain;
    *chain = lead;
  }
  if (endat >= 0 && !onparts(parts, endpoint)) iappitemlist_impl(cutline(endpoint, projection(parts, endpoint)), chain);
}

void fitcutsinfaces(const zfolddesign* design, zitem* reference, zitem** chain) {
  if (reference == nullptr || design == nullptr) return;
  zcoord_tag x{};
  {
    zitem* next = reference->next;
    reference->next = nullptr;
    pointalongchain(reference, listlength(reference) * 0.5f, &x);
    reference->next = next;
  }
  std::vector<zfoldface*> faces;
  // Faces with a drawn line through the midpoint come first; a midpoint on a shared edge thus
  // finds the faces on both sides.
  for (zfoldface* f = design->facelist; f != nullptr && faces.size() < kMaxFacesAtPoint; f = f->next)
    if (f->outlineitems != nullptr && onlines(f->outlineitems, x)) faces.push_back(f);
  if (faces.empty()) {
    // With no line through the midpoint, faces that contain it are sought. The extent check spares
    // building a tree for faces that are clearly elsewhere.
    for (zfoldface* f = design->facelist; f != nullptr && faces.size() < kMaxFacesAtPoint; f = f->next) {
      if (f->outlineitems == nullptr || f->outlinesection == nullptr) continue;
      const zsize_tag& b = f->outlinesection->extent;
      if (!(b.xmin - kAgree <= x.x && x.x <= b.xmax + kAgree && b.ymin - kAgree <= x.y && x.y <= b.ymax + kAgree))
        continue;
      zitem* t = nullptr;
      zitemtree* tree = nullptr;
      treeadditems(nullptr, icopyitemlist_impl(f->outlineitems, &t), 1, &tree);
      if (tree != nullptr && pointinlooptest(x, tree, kAgree) == 1) faces.push_back(f);
      ideletetree_impl(&tree);
    }
  }
  if (faces.empty()) return;
  zitem* t = nullptr;
  zitem* outline = icopyitemlist_impl(faces[0]->outlineitems, &t);
  if (faces.size() > 1) {
    zitemtree* target = nullptr;
    treeadditems(nullptr, outline, 1, &target);
    for (size_t k = 1; k < faces.size(); ++k) {
      zitemtree* source = nullptr;
      treeadditems(nullptr, icopyitemlist_impl(faces[k]->outlineitems, &t), 1, &source);
      if (source != nullptr && target != nullptr) mergeitemtrees(kAgree, source, target);
      else ideletetree_impl(&source);
    }
    zitem* merged = nullptr;
    if (target != nullptr) gettreeitems(target, &merged);
    // The merged items belong to the tree, so they are copied before the tree is deleted.
    outline = icopyitemlist_impl(merged, &t);
    ideletetree_impl(&target);
  }
  fitcutsinface(outline, reference, chain);
  idelitemlist_impl(&outline);
}

namespace {

// How far a position along the item lies beyond its ends: on length 10, position 12 gives 2 and
// position 4 gives 0. An arc with a radius smaller than the excess weighs it by half again, so 2
// beyond on radius 1 gives 3.
float overshoot(const zitem* item, float position) {
  const float l = itemlength(item);
  float o = std::fabs(position - l * 0.5f) - l * 0.5f;
  const bool arc = item->type == ITEM_LINE && asline(item)->geom.radius > 0;
  if (arc && asline(item)->geom.radius < std::fabs(o)) return o * 1.5f;
  return o < 0 ? 0.0f : o;
}

zcoord_tag firstpoint(const zitem* item) {
  zcoord_tag p{};
  itemstartpt(item, &p);
  return p;
}

zcoord_tag lastpoint(const zitem* item) {
  zcoord_tag p{};
  itemendpt(item, &p);
  return p;
}

// The end of a (ending at b) and the start of b moved to where they meet;
// false when they do not.
bool meetitems(zitem* a, zitem* b) {
  if (a->type != ITEM_LINE || b->type != ITEM_LINE) return false;
  // Half the mean length of the two items: lengths 10 and 6 give 4.
  const float tol = (itemlength(a) + itemlength(b)) * 0.25f;
  int16_t count = 0;
  zcoord_tag p1{}, p2{};
  intwithin(&asline(a)->geom, &asline(b)->geom, tol, &count, &p1, &p2);
  if (count < 1) return false;
  if (count == 2) {
    // Taken from the shared intstage straight after intwithin, in the order choosejoinend indexes:
    // a and b for the first point, then a and b for the second.
    const float positions[4] = {intstage.posa1, intstage.posb1, intstage.posa2, intstage.posb2};
    choosejoinend(a, b, &p1, p2, positions);
  }
  setitemend(1, &p1, a);
  setitemend(2, &p1, b);
  return true;
}

zitem* lastof(zitem* list) {
  zitem* tail = nullptr;
  lastitem(list, &tail);
  return tail;
}

}  // namespace

// Sums the overshoot on both items for each point. If the first lies 2 beyond a and the second
// within both, 2 > 0 and the second wins; a tie keeps the first.
void choosejoinend(const zitem* a, const zitem* b, zcoord_tag* first, zcoord_tag second, const float positions[4]) {
  const float one = overshoot(a, positions[0]) + overshoot(b, positions[1]);
  const float two = overshoot(a, positions[2]) + overshoot(b, positions[3]);
  if (one > two) *first = second;
}

// The caller keeps the chain, since a copy is joined. An empty outline simply becomes that copy.
void joinwithcut(zitem** outline, bool reverse, const zitem* chain) {
  if (chain == nullptr) return;
  zitem* t = nullptr;
  zitem* q = icopyitemlist_impl(chain, &t);
  if (reverse) reverseitemlist(&q);
  if (*outline == nullptr) {
    segmentarcs(&q, 0, 0.5f);
    *outline = q;
    return;
  }
  zitem* e = lastof(*outline);
  zitem* b = *outline;
  zitem* q1 = q;
  zitem* qn = lastof(q);
  if (!meetitems(e, q1)) {
    zitem* l = cutline(lastpoint(e), firstpoint(q1));
    l->next = e->next;
    e->next = l;
  }
  // The outline is a loop, so the line from the chain's end back to the outline's first item can
  // go at the front of the list.
  if (!meetitems(qn, b)) {
    zitem* l = cutline(lastpoint(qn), firstpoint(b));
    l->next = *outline;
    *outline = l;
  }
  // Arcs are straightened after the joins, because the meeting points are worked out on the true
  // arcs.
  segmentarcs(&q, 0, 0.5f);
  iappitemlist_impl(q, outline);
}

// Takes over both creases and chain. The old fold line serves as the reference for fitting, so it
// must outlive that step and is freed afterwards.
void splitfoldbycrease(zfolddesign* design, zfold* fold, zitem* creases, zitem* chain) {
  const zcoord_tag start{fold->start[0], fold->start[1]}, end{fold->end[0], fold->end[1]};
  zitem* parts[2] = {nullptr, nullptr};
  zfoldface* faces[2] = {fold->firstface, fold->secondface};
  for (int k = 0; k < 2; ++k) {
    if (faces[k] == nullptr || faces[k]->outlineitems == nullptr) continue;
    zitem* t = nullptr;
    zitem* copy = icopyitemlist_impl(faces[k]->outlineitems, &t);
    splitchainatpoint(start, &copy);
    float fraction = 0;
    zcoord_tag q = end;
    zitem* at = copy != nullptr ? nearestchainitem(copy, end, &fraction, &q) : nullptr;
    zitem* before = nullptr;
    zitem* after = nullptr;
    if (at != nullptr) splitchainatitem(copy, q, fraction, at, &before, &after);
    idelitemlist_impl(&copy);
    // The shorter piece is the stretch along the fold and is replaced by the chain. A 10 by 4
    // rectangle folded on its long edge splits into 10 and 18, and the 18 is kept.
    if (listlength(after) > listlength(before)) {
      parts[k] = after;
      idelitemlist_impl(&before);
    } else {
      parts[k] = before;
      idelitemlist_impl(&after);
    }
  }
  const float dx = end.x - start.x, dy = end.y - start.y;
  // A fold with coinciding ends gets a zero direction, which avoids dividing by a length near
  // zero.
  if (std::fabs(dx) < kAgree && std::fabs(dy) < kAgree) {
    fold->direction[0] = fold->direction[1] = 0;
  } else {
    const float l = std::sqrt(dx * dx + dy * dy);
    fold->direction[0] = dx / l;
    fold->direction[1] = dy / l;
  }
  {
    zitem* t = nullptr;
    zitem* both = icopyitemlist_impl(parts[0], &t);
    iappitemlist_impl(icopyitemlist_impl(parts[1], &t), &both);
    if (both != nullptr) fitcutsinface(both, fold->items, &chain);
    idelitemlist_impl(&both);
  }
  if (chain != nullptr && parts[0] != nullptr) {
    zcoord_tag s{}, unused{};
    chainends(chain, &s, &unused);
    zcoord_tag r0{}, r1{};
    chainends(parts[0], &r0, &r1);
    // The part runs from r0 to r1, so the chain must begin at r1 to close it. If s lies on r0 the
    // chain is reversed; the second face takes the opposite sense.
    const bool reverse = pointdistance(s, r1) > pointdistance(s, r0);
    joinwithcut(&parts[0], reverse, chain);
    if (parts[1] != nullptr) joinwithcut(&parts[1], !reverse, chain);
  } else if (chain != nullptr && parts[1] != nullptr) {
    joinwithcut(&parts[1], false, chain);
  }
  idelitemlist_impl(&chain);
  for (int k = 0; k < 2; ++k) {
    zfoldface* f = faces[k];
    // A face whose outline could not be split keeps its old outline and section.
    if (f == nullptr || parts[k] == nullptr) {
      idelitemlist_impl(&parts[k]);
      continue;
    }
    if (f->outlinesection != nullptr) freetreenode(f->outlinesection);
    idelitemlist_impl(&f->outlineitems);
    f->outlineitems = parts[k];
    // The section gets a copy, so it and outlineitems do not share items.
    if (f->outlinesection != nullptr) {
      zitem* t = nullptr;
      insertitems(nullptr, icopyitemlist_impl(parts[k], &t), f->outlinesection, 29900);
    }
  }
  idelitemlist_impl(&fold->items);
  idelitemlist_impl(&fold->items2);
  // The first crease is detached because the fold's items hold one line; the others wait in rest.
  zitem* rest = creases != nullptr ? creases->next : nullptr;
  if (creases != nullptr) creases->next = nullptr;
  fold->items = creases;
  if (creases == nullptr) {
    linkfolds(design);
    idelitemlist_impl(&rest);
    return;
  }
  const float a = itemstartangle(creases);
  // A negative dot product means the crease runs against the fold: angle 180 degrees against
  // direction (1, 0) gives -1. The first crease decides for all of them.
  const bool turn = std::cos(a) * fold->direction[0] + std::sin(a) * fold->direction[1] < 0;
  // Expects a line with no follower, since chainends covers the whole list. Turning comes before
  // the ends are read, so start and end follow the fold's direction.
  auto setline = [&](zfold* f, zitem* l) {
    if (turn) reverseitem(l);
    f->items = l;
    zcoord_tag s{}, e{};
    chainends(l, &s, &e);
    f->start[0] = s.x;
    f->start[1] = s.y;
    f->end[0] = e.x;
    f->end[1] = e.y;
    f->mid[0] = (s.x + e.x) * 0.5f;
    f->mid[1] = (s.y + e.y) * 0.5f;
  };
  setline(fold, creases);
  // Holding the address of the last link lets new folds be appended in crease order; the guard
  // stops the walk if the list loops.
  zfold** tail = &design->foldlist;
  int guard = 0;
  while (*tail != nullptr && guard++ < 1000000) tail = &(*tail)->masterlink;
  int n = 0;
  while (rest != nullptr && n++ < 1000000) {
    zitem* l = rest;
    rest = rest->next;
    l->next = nullptr;
    zfold* f = newfold();
    f->angle = fold->angle;
    f->value = fold->value;
    f->face1 = fold->face1;
    f->face2 = fold->face2;
    f->firstface = fold->firstface;
    f->secondface = fold->secondface;
    f->foldkind = fold->foldkind;
    setline(f, l);
    f->direction[0] = fold->direction[0];
    f->direction[1] = fold->direction[1];
    *tail = f;
    tail = &f->masterlink;
  }
  linkfolds(design);
}
