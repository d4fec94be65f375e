/*
 * Finds face outlines that are open, retraced, flat or in several pieces and replaces them.
 * repairfaceoutlines measures the outline as stored and chooses a remedy: chain its own items
 * again, build it from the fold lines around the face, or reduce it to its loops. Both rebuilding
 * routes end in installfaceoutline, which settles the turning direction, and all replacements pass
 * through installlist, which keeps the face's list and its section in step. Measuring works on the
 * stored items themselves, so it has to be finished before anything is installed.
 */
#include "core/fold/facerepair.h"

#include <cmath>
#include <vector>

#include "core/fold/baseface.h"
#include "core/fold/faceloops.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/foldscene.h"
#include "core/fold/itemgroups.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/loops.h"
#include "core/mfg/overlaps.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kAgree = 0.005f;
constexpr float kGap = 0.02f;
constexpr int kUpperNumber = 29900;

// Compares by coordinate, so points up to nearly 0.007 apart on a diagonal still agree.
bool agree(zcoord_tag a, zcoord_tag b) {
  return std::fabs(a.x - b.x) < kAgree && std::fabs(a.y - b.y) < kAgree;
}

zcoord_tag startof(const zitem* item) {
  if (item->type == ITEM_LINE) {
    const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
    return zcoord_tag{g.startx, g.starty};
  }
  zcoord_tag s{}, e{};
  // The call may run on into the following items, but the start is still this item's, so it need
  // not be cut loose as in endof.
  chainends(item, &s, &e);
  return s;
}

zcoord_tag endof(const zitem* item) {
  if (item->type == ITEM_LINE) {
    const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
    return zcoord_tag{g.endx, g.endy};
  }
  // A lone item's end: walk a one-item view.
  const zitem* next = item->next;
  zcoord_tag s{}, e{};
  const_cast<zitem*>(item)->next = nullptr;
  chainends(item, &s, &e);
  const_cast<zitem*>(item)->next = const_cast<zitem*>(next);
  return e;
}

// The type range is tested before the cast, because other items may not have this header. They
// report 0 and so also drop out of copywithout(list, 0).
int16_t rulecode(const zitem* i) {
  return i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN ? static_cast<const zitemhdr*>(i)->typecode : 0;
}

// A copy without rule type 99 items (or without rule 0 items).
zitem* copywithout(const zitem* list, int16_t code) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (rulecode(i) == code) continue;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    appenditemtail(c, &out, &tail);
  }
  return out;
}

// Takes over the items: they are gone after the call, and the groups are the caller's to free.
zitemgroup* chainsof(zdoc_tag* doc, zitem* items) {
  if (items == nullptr) return nullptr;
  zitemgroup* groups = groupitemchains(doc, &items, 0, 0.0f, kAgree);
  idelitemlist_impl(&items);
  return groups;
}

// Whether the point lies inside the closed chain.
bool inside(zcoord_tag p, const zitem* chain) {
  zitem* t = nullptr;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(chain, &t), 1, &tree);
  bool in = tree != nullptr && pointinlooptest(p, tree, kAgree) == 1;
  ideletetree_impl(&tree);
  return in;
}

void takeoutgroup(zitemgroup* g, zitemgroup** list) { unlinkitemgroup(g, list); }

// Takes ownership of the list. It must not share items with the face's present outline, which is
// deleted before the new one is set. The section receives a separate copy, and sharing comes last
// so that it works from the new outline.
void installlist(zitem* list, zfoldface* face, zdoc_tag* doc, zfolddesign* design) {
  if (face->outlinesection != nullptr) freetreenode(face->outlinesection);
  idelitemlist_impl(&face->outlineitems);
  face->outlineitems = list;
  if (face->outlinesection != nullptr && list != nullptr) {
    zitem* t = nullptr;
    zitem* copy = icopyitemlist_impl(list, &t);
    insertitems(doc, copy, face->outlinesection, kUpperNumber);
  }
  shareoutlinewithcopies(doc, design, face);
}

// Retraces over more than 30 % of the outline's length.
bool mostlyretraced(const zitem* outline) {
  zitem* t = nullptr;
  zitem* copy = icopyitemlist_impl(outline, &t);
  float l0 = listlength(copy);
  zitemtree* tree = nullptr;
  treeadditems(nullptr, copy, 1, &tree);
  if (tree == nullptr) return false;
  // What is left after removing overlaps is compared with the full length. If an outline of length
  // 20 keeps 10, that is below 14 and counts as retraced; if it keeps 15, it does not.
  checkoverlapdefault(tree, tree, kAgree);
  zitem* left = nullptr;
  gettreeitems(tree, &left);
  float l1 = listlength(left);
  ideletetree_impl(&tree);
  return l1 < 0.7f * l0;
}

}  // namespace

// Returns 1 when no chain closes, so the outline's own pieces must be joined; 2 when closed chains
// lie apart and none is inside another; and 0 otherwise. One nested pair is enough for 0, even if
// a third chain lies apart.
int outlineneedsrebuild(zdoc_tag* doc, const zitem* outline) {
  zitem* copy = copywithout(outline, 99);
  for (zitem* i = copy; i != nullptr; i = i->next) {
    // Rule, pointage and bridgeset are evened out on the copy so that they play no part in the
    // chaining; the face's items keep theirs.
    if (i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN) static_cast<zitemhdr*>(i)->typecode = 1;
    if (i->type == ITEM_LINE) {
      static_cast<zlineitem*>(i)->pointage = 0;
      static_cast<zlineitem*>(i)->bridgeset = 0;
    }
  }
  zitemgroup* groups = chainsof(doc, copy);
  std::vector<zitemgroup*> closed;
  for (zitemgroup* g = groups; g != nullptr; g = g->next)
    if (groupisclosed(g)) closed.push_back(g);
  int result = 0;
  if (closed.empty()) {
    result = 1;
  } else {
    bool nested = false, disjoint = false;
    for (size_t a = 0; a < closed.size(); ++a)
      for (size_t b = a + 1; b < closed.size(); ++b) {
        // A chain's start point stands for the whole chain, so each pair is tested both ways
        // round: either one may be the inner.
        zcoord_tag as{}, ae{}, bs{}, be{};
        groupends(closed[a], &as, &ae);
        groupends(closed[b], &bs, &be);
        if (inside(as, closed[b]->items) || inside(bs, closed[a]->items)) nested = true;
        else disjoint = true;
      }
    if (disjoint && !nested) result = 2;
  }
  freeitemgroups(groups);
  return result;
}

namespace {

// The loops of an outline that does not close; 2 (rebuild from the folds)
// when they lie apart, else the new outline in *out.
int loopsofopenoutline(const zitem* outline, zitem** out) {
  if (outline == nullptr) return 2;
  zitem* t = nullptr;
  zholesec* loops = loopsof(nullptr, icopyitemlist_impl(outline, &t), kAgree, 7, 1);
  zholesec* outer = nullptr;
  zholesec* aside = nullptr;
  while (loops != nullptr) {
    zholesec* l = loops;
    loops = l->next;
    l->next = nullptr;
    // Sorts the loops by class while keeping their order. Loops of class 1 compete for being the
    // outline; the others are set aside and added to the result unchanged.
    zholesec** slot = l->cls == 1 ? &outer : &aside;
    while (*slot != nullptr) slot = &(*slot)->next;
    *slot = l;
  }
  int result = 0;
  if (outer != nullptr && outer->next != nullptr) {
    zholesec* container = findlargestloop(outer);
    if (container == nullptr) container = outer;
    for (zholesec* l = outer; l != nullptr;) {
      // Read before the loop is taken out, since the link cannot be relied on afterwards.
      zholesec* next = l->next;
      if (l != container) {
        zcoord_tag s = l->items != nullptr ? startof(l->items) : zcoord_tag{};
        if (l->items == nullptr || !inside(s, container->items)) {
          result = 2;
          break;
        }
        // A loop inside the container is a stray inner ring: it goes.
        idelitemlist_impl(&l->items);
        removeloop(l, &outer);
      }
      l = next;
    }
  }
  if (result == 2) {
    CleanUpHoleSecStruct_impl(&outer);
    CleanUpHoleSecStruct_impl(&aside);
    return 2;
  }
  zitem* items = loopstoitems(outer);
  iappitemlist_impl(loopstoitems(aside), &items);
  *out = items;
  return items == nullptr ? 2 : 0;
}

}  // namespace

// Uses up the groups. If they enclose next to nothing, the face's present outline without its rule
// 0 items is used instead: 100 by 0.005 has area 0.5 against a limit of about 1 and falls back,
// while 100 by 0.2 has area 20 and is taken.
int installfaceoutline(zitemgroup* groups, zfoldface* face, zdoc_tag* doc, zfolddesign* design) {
  zitemgroup* list = groups;
  zitem* items = mergeitemgroups(&list);
  float area = calcchainarea(items);
  float length = listlength(items);
  if (std::fabs(area) < 0.005f * length || items == nullptr) {
    idelitemlist_impl(&items);
    // Copied now because installlist deletes the outline it comes from.
    items = copywithout(face->outlineitems, 0);
    area = calcchainarea(items);
  }
  // Outlines are stored with positive area, so a chain turning the other way is reversed.
  if (area < 0) reverseitemlist(&items);
  installlist(items, face, doc, design);
  return 1;
}

// Returns 0 and leaves the outline alone when the face has no fold lines. Otherwise ends within
// kGap are joined first, so that the wider reach of 10 is spent on real gaps.
int outlinefromfolds(zdoc_tag* doc, zfolddesign* design, zfoldface* face) {
  zitemgroup* groups = foldlinegroups(design, face);
  if (groups == nullptr) return 0;
  // Caps the joining at two tries per group plus two, 10 for 4 groups, so it ends even if a join
  // keeps reporting success.
  int bound = 2 * countitemgroups(groups) + 2;
  while (bound-- > 0 && joinneargroups(&groups, kGap)) {
  }
  bound = 2 * countitemgroups(groups) + 2;
  while (bound-- > 0 && joinclosestgroups(&groups, 10.0f)) {
  }
  return installfaceoutline(groups, face, doc, design);
}

// Returns 0 with the outline untouched if the longest chain closes, alone or by way of the others.
// If not, uncovered fold lines are added, the pieces are joined and the result is installed.
int rebuildfaceoutline(zfolddesign* design, zdoc_tag* doc, zfoldface* face) {
  zitem* copy = copywithout(face->outlineitems, 99);
  zitemtree* tree = nullptr;
  if (copy != nullptr) treeadditems(nullptr, copy, 1, &tree);
  zitem* cleaned = nullptr;
  if (tree != nullptr) {
    checkoverlapdefault(tree, tree, kAgree);
    zitem* left = nullptr;
    gettreeitems(tree, &left);
    zitem* t = nullptr;
    // Copied out because the items belong to the tree, which is deleted next.
    cleaned = icopyitemlist_impl(left, &t);
    ideletetree_impl(&tree);
  }
  zitemgroup* chains = chainsof(doc, cleaned);
  zitemgroup* longest = longestgroup(chains);
  if (longest != nullptr) {
    // Taken out of the list so that the path search from its end back to its start cannot run
    // through the chain itself. It is put back before the list is freed or used further.
    takeoutgroup(longest, &chains);
    bool fine = groupisclosed(longest);
    if (!fine && chains != nullptr) {
      zcoord_tag s{}, e{};
      groupends(longest, &s, &e);
      zitem* path = findgrouppath(&chains, e, s);
      if (path != nullptr) {
        zcoord_tag ps{}, pe{};
        chainends(path, &ps, &pe);
        fine = agree(ps, e) && agree(pe, s);
        idelitemlist_impl(&path);
      }
    }
    appenditemgroup(longest, &chains);
    if (fine) {
      freeitemgroups(chains);
      return 0;
    }
  }
  // The folds around the face where no chain covers them.
  zitemgroup* folds = foldlinegroups(design, face);
  while (folds != nullptr) {
    zitemgroup* g = folds;
    folds = g->next;
    g->next = nullptr;
    float length = listlength(g->items);
    zcoord_tag s{}, e{}, m{};
    chainends(g->items, &s, &e);
    // Fold line groups are single straight lines: the midpoint lies half way.
    m = zcoord_tag{(s.x + e.x) * 0.5f, (s.y + e.y) * 0.5f};
    // A fold counts as covered when its midpoint lies within 0.05 of a chain, or when both its
    // ends do so on one chain of fold type. For a fold of length 10 whose chain bows away by 0.3,
    // the midpoint test fails, but both ends at 0 bring best to 0. Folds added here join the
    // chains, so a second copy of the same fold is found covered.
    float best = 1e10f;
    for (zitemgroup* h = chains; h != nullptr; h = h->next) {
      if (h->items == nullptr) continue;
      float w = idistfromlines_impl(m, h->items);
      best = std::fmin(best, w);
      if (isfoldtype(rulecode(h->items)) && w < length * 0.5f) {
        float v = std::fmax(idistfromlines_impl(s, h->items), idistfromlines_impl(e, h->items));
        if (v < best) best = v;
      }
    }
    if (best < 0.05f) freeitemgroups(g);
    else appenditemgroup(g, &chains);
  }
  bool joined = false;
  int bound = 2 * countitemgroups(chains) + 2;
  while (bound-- > 0 && joinneargroups(&chains, kGap)) joined = true;
  bound = 2 * countitemgroups(chains) + 2;
  while (bound-- > 0 && joinclosestgroups(&chains, 100.0f)) joined = true;
  zitemgroup* main = longestgroup(chains);
  bool bridged = main != nullptr && closegroup(main, 1000.0f, 0.8f);
  // Joining or bridging fills in lines the drawing does not have, so the design and face are
  // handed to addbaddesign.
  if (bridged || joined) addbaddesign(design, doc, face, false);
  return installfaceoutline(chains, face, doc, design);
}

int repairfaceoutlines(zdoc_tag* doc, zfolddesign* design) {
  int result = 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    zitem* outline = f->outlineitems;
    if (outline == nullptr) continue;
    std::vector<zitem*> items;
    for (zitem* i = outline; i != nullptr; i = i->next) items.push_back(i);
    int gaps = 0, retraces = 0;
    bool closing = false;
    const zcoord_tag first = startof(items.front());
    // The last item is compared with the first, so the closing point is tested like any other
    // joint.
    for (size_t k = 0; k < items.size(); ++k) {
      const zitem* i = items[k];
      const zitem* n = items[(k + 1) % items.size()];
      float gap = pointdistance(endof(i), startof(n));
      if (gap > kGap) {
        // Back at the first point with items still to come: the first loop is complete and another
        // begins. This is not counted as a gap, and the scan stops there.
        if (agree(endof(i), first) && k + 1 < items.size()) {
          closing = true;
          break;
        }
        // The next item returns to where this one began, as in (0,0)-(5,0) followed by
        // (5,0)-(0,0). The size test keeps a lone closed item from counting as its own way back.
        ++gaps;
      } else if (agree(startof(i), endof(n)) && items.size() > 1) {
        ++retraces;
      }
    }
    bool ownchains = false, fromfolds = false;
    zitem* newoutline = nullptr;
    if (gaps == 0 && retraces > 0 && mostlyretraced(outline)) ownchains = true;
    if (gaps > 0) {
      int check = outlineneedsrebuild(doc, outline);
      ownchains = check == 1;
      fromfolds = check == 2;
    } else {
      float length = listlength(outline);
      float area = calcchainarea(outline);
      // Two squares of side 10, starting at (0,0) and (20,0), stop the scan with closing set. The
      // last end is then 20 from the first start, above both kGap and 1 % of the length 80, so the
      // loops are looked at one by one.
      float g = pointdistance(first, endof(items.back()));
      if (g > kGap && g > 0.01f * length) {
        if (closing) fromfolds = loopsofopenoutline(outline, &newoutline) == 2;
        else fromfolds = true;
      }
      // A tiny or nearly flat outline holds nothing worth keeping, so the folds decide, even when
      // the loops above gave a new outline; that one is deleted below.
      if (length < 0.2f || std::fabs(area) < 0.005f * length) fromfolds = true;
    }
    if (ownchains) {
      idelitemlist_impl(&newoutline);
      result = rebuildfaceoutline(design, doc, f);
    } else if (fromfolds) {
      idelitemlist_impl(&newoutline);
      result = outlinefromfolds(doc, design, f);
    } else if (newoutline != nullptr) {
      installlist(newoutline, f, doc, design);
      result = 1;
    } else {
      result = 0;
    }
  }
  return result;
}
