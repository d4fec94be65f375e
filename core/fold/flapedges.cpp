/*
 * Grows regions by strips lying between a rule-107 line and a rule-4 line, and keeps what is left
 * of the rule-107 line as flap edges. buildflaps works on copies: it joins the two lines into a
 * closed loop, cuts that loop back along an offset of the rule-4 line and merges it with the
 * regions it borders. surfaceoffset feeds the distance of that cut, and closetoflapedge ties the
 * leftover edges to the new outline. A list pointer is set to null once its list has been handed
 * on, so the clean-up ending a pass can run on it.
 */
#include "core/fold/flapedges.h"

#include <cmath>
#include <initializer_list>

#include "core/fold/foldscene.h"
#include "core/fold/extralines.h"
#include "core/fold/proximity.h"
#include "core/fold/tearregions.h"
#include "core/fold/unfolded.h"
#include "core/geom/chainpos.h"
#include "core/geom/projections.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr int kFlapRule = 107;

// The item type is checked first because the rule code is read through a header cast. When no
// rule-107 item is found the answer is false and out stays unset, so callers must test the answer
// before using the point.
bool nearestflapend(const zitem* loop, zcoord_tag p, zcoord_tag* out, float* distance) {
  bool found = false;
  *distance = 1e10f;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    if (i->type < ITEM_LINE || i->type > ITEM_FILEWIN || static_cast<const zitemhdr*>(i)->typecode != kFlapRule)
      continue;
    zcoord_tag s{}, e{};
    itemends(i, &s, &e);
    for (zcoord_tag c : {s, e}) {
      float d = pointdistance(c, p);
      if (d < *distance) {
        *distance = d;
        *out = c;
        found = true;
      }
    }
  }
  return found;
}

zitem* flapline(zcoord_tag p, zcoord_tag q) {
  zlineitem* l = newlineitem(&p, &q);
  l->typecode = kFlapRule;
  return l;
}

}  // namespace

// Both ends are read before anything is linked, so the line put in front does not disturb the
// second search. A gap of 0.005 or less counts as touching and gets no line; a gap of 12 gets one,
// a gap of 30 none.
void closetoflapedge(const zitem* loop, zitem** chain) {
  if (*chain == nullptr) return;
  zcoord_tag s{}, e{}, q{};
  float d = 0.0f;
  chainends(*chain, &s, &e);
  if (nearestflapend(loop, s, &q, &d) && d > 0.005f && d < 30.0f) {
    zitem* l = flapline(q, s);  // runs into the chain's start
    l->next = *chain;
    *chain = l;
  }
  if (nearestflapend(loop, e, &q, &d) && d > 0.005f && d < 30.0f) iappitemlist_impl(flapline(e, q), chain);
}

namespace {

constexpr float kSame = 0.005f;

zitem* copyall(const zitem* list) {
  zitem* t = nullptr;
  return icopyitemlist_impl(list, &t);
}

// The tree takes over the copy, so the caller frees only the tree; the copy is freed here just
// when no tree came of it.
zitemtree* treeofcopy(const zitem* list) {
  zitem* c = copyall(list);
  if (c == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, c, 1, &tree);
  if (tree == nullptr) idelitemlist_impl(&c);
  return tree;
}

// Ends closer than 0.005 give the zero vector, whose dot product is 0, so buildflaps then leaves
// the flap line's direction alone.
zcoord_tag unitof(const zitem* chain) {
  zcoord_tag s{}, e{};
  chainends(chain, &s, &e);
  const float d = pointdistance(s, e);
  if (d < kSame) return {0, 0};
  return {(e.x - s.x) / d, (e.y - s.y) / d};
}

int rulecodeof(const zitem* i) { return i->type == ITEM_LINE ? static_cast<const zitemhdr*>(i)->typecode : 0; }

zcoord_tag midpointof(const zitem* i) {
  zcoord_tag m{};
  igetmidpt_impl(i, &m);
  return m;
}

bool onitems(zitem* items, zcoord_tag p) {
  zcoord_tag q{};
  if (nearestitem(items, p, &q, nullptr) == nullptr) return false;
  return std::fabs(q.x - p.x) < kSame && std::fabs(q.y - p.y) < kSame;
}

}  // namespace

float surfaceoffset(const zfolddesign* design) {
  if (design == nullptr) return 0.0f;
  int drawflute = 0;
  if (showflute(design, &drawflute)) return -design->caliper();
  return -0.1f * std::fmax(design->caliper(), 0.2f);
}

// The first matching region in list order survives each merge, so the list head stays the same,
// but pointers held to later regions may no longer be valid.
bool buildflaps(const zfolddesign* design, const zitem* outline, zitemgroup* r4, const zitemgroup* r107,
                zregion** regions) {
  if (r4 == nullptr || r107 == nullptr || outline == nullptr || regions == nullptr) return false;
  zitemtree* otree = treeofcopy(outline);
  if (otree == nullptr) return false;
  bool grownany = false;
  for (const zitemgroup* g = r107; g != nullptr; g = g->next) {
    const zsize_tag& a = g->extent;
    const zsize_tag& b = otree->extent;
    if (!(a.xmax > b.xmin && b.xmax > a.xmin && a.ymax > b.ymin && b.ymax > a.ymin)) continue;
    zitem* s = copyall(g->items);
    clipitemsbyloops(outline, 1, &s);
    if (s == nullptr) continue;
    zitemgroup* d = nearestgrouptochain(s, r4);
    zitem* p4 = d != nullptr ? copyall(d->items) : nullptr;
    if (p4 != nullptr) clipitemsbyloops(outline, 1, &p4);
    if (p4 == nullptr) {
      idelitemlist_impl(&s);
      continue;
    }
    const zcoord_tag u4 = unitof(p4), u7 = unitof(s);
    // The lines must run opposite ways or the connectors would cross. With the rule-4 line from
    // (0,0) to (10,0) and the flap line from (0,5) to (10,5) the dot product is 1, so the flap
    // line is turned and the connectors run (10,0) to (10,5) and (0,5) to (0,0).
    if (u4.x * u7.x + u4.y * u7.y > 0) reverseitemlist(&s);
    // The loop between the two lines.
    zcoord_tag p4s{}, p4e{}, ss{}, se{};
    chainends(p4, &p4s, &p4e);
    chainends(s, &ss, &se);
    zitem* h = copyall(p4);
    iappitemlist_impl(flapline(p4e, ss), &h);
    iappitemlist_impl(copyall(s), &h);
    iappitemlist_impl(flapline(se, p4s), &h);
    int removed = 0;
    deleteshortitems(&h, &removed, kSame);
    // The source lines turn with the loop, as the side on which p4 is offset follows its
    // direction.
    if (calcchainarea(h) < 0) {
      reverseitemlist(&h);
      reverseitemlist(&s);
      reverseitemlist(&p4);
    }
    zitemtree* htree = treeofcopy(h);
    zcoord_tag inside{};
    if (htree != nullptr) findinsidepointex(htree, false, &inside);
    const bool within = htree != nullptr && pointinlooptest(inside, otree, kSame) == 1;
    ideletetree_impl(&htree);
    if (!within) {
      idelitemlist_impl(&s);
      idelitemlist_impl(&p4);
      idelitemlist_impl(&h);
      continue;
    }
    // The strip is cut back along the rule-4 line's offset.
    const float w = surfaceoffset(design);
    // A surface offset of -3 gives a distance of 2.5 and one of -0.3 gives -0.2, so the sign can
    // change with the board.
    zitem* l = offsetchaincopy(-(w + 0.5f), 1, 0, p4);
    reverseitemlist(&l);
    if (l != nullptr) clipitemsbyloops(h, 1, &l);
    const float p4length = listlength(p4);
    idelitemlist_impl(&p4);
    if (l == nullptr || !(listlength(l) > p4length * 0.5f)) {
      idelitemlist_impl(&s);
      idelitemlist_impl(&l);
      idelitemlist_impl(&h);
      continue;
    }
    zcoord_tag ls{}, le{};
    chainends(l, &ls, &le);
    // The closed loop is made to begin at the cut line's end, then cut at its start. The part kept
    // runs from le round the rule-4 side to ls, and l, appended below, runs from ls back to le and
    // closes it.
    splitchainatpoint(le, &h);
    zitem* before = nullptr;
    zitem* after = nullptr;
    splitchainnear(h, ls, &before, &after);
    idelitemlist_impl(&h);
    idelitemlist_impl(&after);
    h = before;
    for (zitem* i = l; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      static_cast<zitemhdr*>(i)->typecode = kFlapRule;
      setextramark(i, 0);
    }
    iappitemlist_impl(l, &h);
    // The regions bordering the rule-4 side from beside the strip take it in.
    zregion* grown = nullptr;
    for (zregion** link = regions; *link != nullptr;) {
      zregion* m = *link;
      zitemtree* mtree = treeofcopy(m->items);
      bool borders = false, beside = true;
      // One rule-4 item on the region's outline is enough, but no rule-107 item may fail the
      // outside test. As h is replaced after a merge, later regions are tested against the grown
      // outline.
      for (zitem* i = h; i != nullptr; i = i->next) {
        const int r = rulecodeof(i);
        if (r == 4 && !borders && onitems(m->items, midpointof(i))) borders = true;
        if (r == kFlapRule && beside && (mtree == nullptr || pointinlooptest(midpointof(i), mtree, kSame) != 2))
          beside = false;
      }
      if (!(borders && beside) || mtree == nullptr) {
        ideletetree_impl(&mtree);
        link = &m->next;
        continue;
      }
      zitemtree* target = treeofcopy(h);
      if (target == nullptr) {
        ideletetree_impl(&mtree);
        link = &m->next;
        continue;
      }
      mergeitemtrees(kSame, mtree, target);
      zitem* merged = nullptr;
      gettreeitems(target, &merged);
      idelitemlist_impl(&h);
      h = copyall(merged);
      ideletetree_impl(&target);
      if (grown == nullptr) {
        grown = m;
        link = &m->next;
      } else {
        *link = m->next;
        m->next = nullptr;
        freeregion(m);
      }
    }
    if (grown != nullptr) {
      grownany = true;
      // What of the flap line stays outside the strip are its flap edges.
      zitemtree* a1 = treeofcopy(h);
      zitemtree* a2 = nullptr;
      treeadditems(nullptr, s, 1, &a2);
      s = nullptr;
      // Each piece is judged below by its midpoint alone, so the flap line has to be cut where it
      // crosses the strip first.
      if (a1 != nullptr && a2 != nullptr) intersecttrees(a1, a2, kSame);
      if (a2 != nullptr) {
        gettreeitems(a2, &s);
        s = copyall(s);
        ideletetree_impl(&a2);
      }
      ideletetree_impl(&a1);
      unmarkitemtypes(s);
      zitemtree* ht = treeofcopy(h);
      for (zitem** link = &s; *link != nullptr;) {
        zitem* i = *link;
        if (ht == nullptr || pointinlooptest(midpointof(i), ht, kSame) != 2) {
          *link = i->next;
          i->next = nullptr;
          idelitemlist_impl(&i);
        } else {
          link = &i->next;
        }
      }
      ideletetree_impl(&ht);
      idelitemlist_impl(&grown->items);
      grown->items = h;
      h = nullptr;
      if (s != nullptr) {
        closetoflapedge(grown->items, &s);
        iappitemlist_impl(s, &grown->flapedges);
        s = nullptr;
      }
      setregionextent(grown);
    }
    idelitemlist_impl(&h);
    idelitemlist_impl(&s);
  }
  ideletetree_impl(&otree);
  return grownany;
}
