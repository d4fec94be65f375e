// Kinds of the waste regions: female and male stripping marks, the edges
// of the layout, the pockets of single one-ups, and two classes that
// alternate across strip lines (with corridors where both are demanded).
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/boardbits.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loopform.h"
#include "core/mfg/wastegraph.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

// Slack, in layout units, for pairing male rules with a region's window in markmale. A gap of
// 0.004 between the two boxes still counts as meeting, one of 0.006 does not.
constexpr float kTol = 0.005f;

// Copies of the section's items of the rule types, Beziers expanded; a
// failed look-up leaves no code and gives nothing.
zitem* sectionrules(zdoc_tag* doc, const char* path, std::initializer_list<int16_t> rules) {
  // The message state is sampled first so that only an error raised by these look-ups is cleared.
  // One that was already pending stays for the caller to see.
  const bool wasok = msgok();
  zitem* all = nullptr;
  for (int16_t r : rules) iappitemlist_impl(sectionrulelist(doc, path, r), &all);
  if (wasok) clearmsg();
  return all;
}

// Boxes that just touch count as overlapping. This is only a cheap filter before the exact
// clipping.
bool overlapsgrown(const zsize_tag& a, const zsize_tag& b, float grow) {
  return a.xmin <= b.xmax + grow && a.xmax >= b.xmin - grow && a.ymin <= b.ymax + grow && a.ymax >= b.ymin - grow;
}

// What of the items lies inside the closed boundary; the items are used up.
float lengthinside(const zitem* boundary, zitem* items) {
  // The items are freed on this path too, so callers never free what they passed in, whatever the
  // result.
  if (boundary == nullptr || items == nullptr) {
    idelitemlist_impl(&items);
    return 0;
  }
  const bool wasok = msgok();
  // The clip works through the list pointer, so what is left in items afterwards is the part to
  // measure.
  clipitemsbyloops(boundary, nullptr, true, false, 0, false, &items);
  if (wasok) clearmsg();
  const float inside = listlength(items);
  idelitemlist_impl(&items);
  return inside;
}

// Any kind outside this set acts as class B when propagatewasteclass works out what a neighbour
// must be.
bool classa(int32_t kind) { return kind == 2 || kind == 3 || kind == 4 || kind == 8; }

// The male stripping rules of a layout, read once per classification.
struct malerules {
  // Set once the section exists, even when it holds no matching rules. While it is false, callers
  // skip markmale altogether.
  bool present = false;
  std::vector<zitem*> items;  // each with its extent
  std::vector<zsize_tag> extents;
  malerules() = default;
  malerules(const malerules&) = delete;
  malerules& operator=(const malerules&) = delete;
  // Each entry is a list of one item, so it is freed on its own. Copying is disabled because two
  // holders would free the same items twice.
  ~malerules() {
    for (zitem* i : items) idelitemlist_impl(&i);
  }
};

void readmale(zdoc_tag* doc, malerules* m) {
  if (doc == nullptr || doc->rootsection == nullptr) return;
  if (findsection(doc, doc->rootsection, "MSTRIP") == nullptr) return;
  m->present = true;
  zitem* all = sectionrules(doc, ":MSTRIP", {92, 180, 181, 184, 185, 186, 187, 188, 189});
  while (all != nullptr) {
    zitem* i = all;
    all = all->next;
    // Cutting the link makes the extent cover this item alone, and lets the destructor free
    // entries one by one without running into the next.
    i->next = nullptr;
    zsize_tag e;
    itemlistextent(i, &e);
    m->items.push_back(i);
    m->extents.push_back(e);
  }
}

// Kind 4 when any part of the rules in the region's window lies inside its
// boundary.
void markmale(const malerules& m, zpathlist* region) {
  // Copies go into the test because lengthinside uses its items up, while the rules are needed
  // again for the next region.
  zitem* found = nullptr;
  for (size_t k = 0; k < m.items.size(); ++k)
    if (overlapsgrown(m.extents[k], region->extent, kTol)) iappitemlist_impl(icopyitem_impl(m.items[k]), &found);
  if (found == nullptr) return;
  zitem* boundary = regionitemscopy(region);
  // The kind is overwritten only on a hit, so callers set their fallback kind first and call this
  // afterwards.
  if (lengthinside(boundary, found) > 0) region->kind = WASTE_MALE;
  idelitemlist_impl(&boundary);
}

// Walking by the address of each link makes removing the head no special case. The result is null
// when the region is not in the list, and appendregion needs a real region, so callers pass only
// members.
zpathlist* unlinkregion(zpathlist** list, zpathlist* region) {
  for (zpathlist** p = list; *p != nullptr; p = &(*p)->next)
    if (*p == region) {
      *p = region->next;
      region->next = nullptr;
      return region;
    }
  return nullptr;
}

// The link is cleared first because appending takes a whole chain; a stale one would drag the
// region's old followers along.
void appendregion(zpathlist** list, zpathlist* region) {
  region->next = nullptr;
  appendpathlist(list, region);
}

// The closed loops of the female stripping board's outlines that start
// with a hole outline rule, in the order of their loop sections.
struct femaleloop {
  zitem* items;
  zsize_tag extent;
};

std::vector<femaleloop> femaleloops(zdoc_tag* doc) {
  std::vector<femaleloop> loops;
  zitem* rules = sectionrules(doc, ":FSTRIP", {175, 176});
  if (rules == nullptr) return loops;
  zitemtree* tree = newnamedtreenode("");
  zitemtree* items = nullptr;
  treeadditems(doc, rules, 0, &items);
  if (items != nullptr) ijointree_impl(items, tree);
  zitem* gapitems = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  const bool wasok = msgok();
  buildloops(zloopbuild{7, 0.0254f, tree, &gapitems, &gross, &net, &open});
  idelitemlist_impl(&gapitems);
  if (wasok) clearmsg();
  for (int number : boardbits::entrynumbers(tree)) {
    if (number > 30000) break;
    zitemtree* q = boardbits::entry(tree, number);
    if (!boardbits::issection(q)) continue;
    zitem* loop = boardbits::copyofsection(q);
    if (loop == nullptr) continue;
    // A loop qualifies by its first item alone. Those kept belong to the caller, which frees them
    // after matching.
    if (!boardbits::isrule(loop) || boardbits::ruleof(loop) != 176) {
      idelitemlist_impl(&loop);
      continue;
    }
    femaleloop f{loop, {}};
    itemlistextent(loop, &f.extent);
    loops.push_back(f);
  }
  ideletetree_impl(&tree);
  return loops;
}

// The share of the region's boundary that lies inside the loop.
double shareinside(const zpathlist* region, const zitem* loop) {
  zitem* boundary = regionitemscopy(region);
  const float total = listlength(boundary);
  // A region without boundary length gives 0, which also avoids dividing by zero.
  if (total <= 0) {
    idelitemlist_impl(&boundary);
    return 0;
  }
  return lengthinside(loop, boundary) / total;
}

// With move set, marked regions leave the list and come back as one chain, the female matches
// first and then the layout edges. Without it, kinds are only written in place and the edge step
// is skipped.
zpathlist* markstripregions(zdoc_tag* doc, const malerules& male, bool move, zpathlist** list) {
  zpathlist* first = nullptr;
  bool anymale = false;
  if (doc != nullptr && doc->rootsection != nullptr && findsection(doc, doc->rootsection, "FSTRIP") != nullptr) {
    std::vector<femaleloop> loops = femaleloops(doc);
    for (femaleloop& loop : loops) {
      const zsize_tag& f = loop.extent;
      for (zpathlist* r = *list; r != nullptr; r = r->next) {
        if (!(r->extent.xmin < f.xmax && r->extent.xmax > f.xmin && r->extent.ymin < f.ymax && r->extent.ymax > f.ymin))
          continue;
        // At least six tenths of the boundary must lie inside the loop: 6 of 10 units passes, 5.9
        // does not. The small slack keeps rounding from rejecting an exact 0.6.
        if (shareinside(r, loop.items) < 0.6 - 1e-5) continue;
        r->kind = WASTE_FEMALE;
        if (male.present) markmale(male, r);
        if (r->kind == WASTE_MALE) anymale = true;
        if (move) {
          r->taken = 1;
          appendregion(&first, unlinkregion(list, r));
        }
        // A loop claims at most the first region that fits. Stopping here is also necessary after
        // a move, since the region's link no longer leads through the list.
        break;
      }
    }
    for (femaleloop& loop : loops) idelitemlist_impl(&loop.items);
  }
  if (!move) return nullptr;
  // Starts inside out so that the first region sets all four sides. Female matches have already
  // been moved out and do not count towards the bounds.
  zsize_tag u{1e11f, -1e11f, 1e11f, -1e11f};
  for (zpathlist* r = *list; r != nullptr; r = r->next) {
    u.xmin = std::min(u.xmin, r->extent.xmin);
    u.xmax = std::max(u.xmax, r->extent.xmax);
    u.ymin = std::min(u.ymin, r->extent.ymin);
    u.ymax = std::max(u.ymax, r->extent.ymax);
  }
  zpathlist* second = nullptr;
  for (zpathlist* r = *list; r != nullptr;) {
    zpathlist* next = r->next;
    const zsize_tag& e = r->extent;
    if (e.xmin <= u.xmin + 0.005f || e.xmax >= u.xmax - 0.005f || e.ymin <= u.ymin + 0.005f ||
        e.ymax >= u.ymax - 0.005f) {
      r->kind = WASTE_CLASSB;
      r->taken = 1;
      if (male.present) markmale(male, r);
      if (r->kind == WASTE_MALE) anymale = true;
      appendregion(&second, unlinkregion(list, r));
    }
    r = next;
  }
  // Front and back edges are told apart only when no region was marked male. With the lowest ymin
  // at 0, an edge region starting at 0.003 stays class B and one starting at 0.01 becomes a back
  // edge.
  if (!anymale)
    for (zpathlist* r = second; r != nullptr; r = r->next)
      r->kind = r->extent.ymin <= u.ymin + 0.005f ? WASTE_CLASSB : WASTE_BACKEDGE;
  appendpathlist(&first, second);
  return first;
}

// A region is a pocket when it has no sheet piece and all its pieces that name a source name the
// same one. Pieces without a source are ignored, but at least one must have one. Pockets join the
// strip and edge regions as the starting seeds.
zpathlist* markpockets(zdoc_tag* doc, const malerules& male, zpathlist** list) {
  zpathlist* moved = markstripregions(doc, male, true, list);
  for (zpathlist* r = *list; r != nullptr;) {
    zpathlist* next = r->next;
    const zpathlist* source = nullptr;
    bool pocket = true;
    for (zpathpiece* p = r->pieces; p != nullptr && pocket; p = p->next) {
      if (p->kind == PIECE_SHEET) pocket = false;
      if (p->source == nullptr) continue;
      if (source != nullptr && p->source != source) pocket = false;
      source = p->source;
    }
    if (pocket && source != nullptr) {
      r->kind = WASTE_CLASSA;
      r->taken = 1;
      appendregion(&moved, unlinkregion(list, r));
    }
    r = next;
  }
  return moved;
}

// Check mode: true when a neighbour of the region in the list is demanded
// two classes, or one other than its own. Move mode: the region's
// neighbours in the list move to the output with the class implied.
bool propagatewasteclass(zpathlist* region, bool check, zpathlist** list, zpathlist** output) {
  const bool rega = classa(region->kind);
  for (zpathlist* n = *list; n != nullptr;) {
    zpathlist* next = n->next;
    if (n == region) {
      n = next;
      continue;
    }
    int implied = -1;  // 1 class A, 0 class B
    bool conflict = false;
    for (zpathpiece* p = n->pieces; p != nullptr; p = p->next) {
      if (p->partner == nullptr || p->partner->owner != region) continue;
      // The class flips across a strip piece and carries over any other. From a class A region, a
      // strip piece demands B and another piece A; from a class B region it is the reverse.
      const int c = rega != (p->kind == PIECE_STRIP) ? 1 : 0;
      if (implied >= 0 && implied != c) conflict = true;
      implied = c;
    }
    if (implied >= 0) {
      if (check) {
        const int own = (n->kind < 5 || n->kind == 8) ? 1 : 0;
        // A neighbour already marked as a conflict is not held against the region for its own
        // class, so a mismatched pair need not mark both sides. Two opposite demands on one
        // neighbour still count.
        if (conflict || (own != implied && n->kind != WASTE_CONFLICT)) return true;
      } else {
        // With mixed demands the last piece decides here. The clash is picked up by a later check,
        // when the neighbour becomes the seed or in the final pass.
        n->kind = implied == 1 ? WASTE_CLASSA : WASTE_CLASSB;
        appendregion(output, unlinkregion(list, n));
      }
    }
    n = next;
  }
  return false;
}

bool inlist(const zpathlist* list, const zpathlist* r) {
  for (; list != nullptr; list = list->next)
    if (list == r) return true;
  return false;
}

// Each conflict region is taken out and, if it has at most two links, the chains leading from it
// are relabelled and grouped behind it. Every pass removes a conflict from the list, so the search
// ends; the groups go to the tail.
void relabelconflicts(zpathlist** list) {
  zpathlist* tailgroups = nullptr;
  for (;;) {
    zpathlist* r = *list;
    while (r != nullptr && r->kind != WASTE_CONFLICT) r = r->next;
    if (r == nullptr) break;
    unlinkregion(list, r);
    zpathlist* group = r;
    zpathlist* nodes[10];
    int32_t kinds[10];
    const int links = regionneighbours(r, nodes, kinds);
    if (links <= 2) {
      int distinct = 0;
      for (int k = 0; k < 10 && k < links; ++k)
        if (nodes[k] != nullptr) distinct = k + 1;
      for (int k = 0; k < distinct; ++k) {
        zpathlist* cur = nodes[k];
        int32_t kind = kinds[k] > 0 ? WASTE_CORRIDOR : WASTE_CONFLICT;
        for (int guard = 0; cur != nullptr && guard < 100000; ++guard) {
          // Regions fixed by the marking steps end the walk, as do those already moved to a group.
          // The latter also stops the second walk when both sides lead round the same ring.
          if (!inlist(*list, cur) || cur->taken) break;
          zpathlist* cn[10];
          int32_t ck[10];
          const int cl = regionneighbours(cur, cn, ck);
          if (cl < 1 || cl > 2) break;
          unlinkregion(list, cur);
          cur->kind = kind;
          appendregion(&group, cur);
          zpathlist* next = nullptr;
          int32_t nk = 0;
          // The region just left is no longer in the list, so the walk cannot turn back.
          for (int j = 0; j < 10 && j < cl; ++j)
            if (cn[j] != nullptr && inlist(*list, cn[j])) {
              next = cn[j];
              nk = ck[j];
            }
          // Swaps corridor and conflict, which relies on their two values adding up to 13.
          if (nk > 0) kind = 13 - kind;
          cur = next;
        }
      }
    }
    appendpathlist(&tailgroups, group);
  }
  appendpathlist(list, tailgroups);
}

}  // namespace

// The caller owns the copy. When a region has pieces, their items are joined in piece order and
// its own item list is not read.
zitem* regionitemscopy(const zpathlist* region) {
  if (region == nullptr) return nullptr;
  if (region->pieces == nullptr) return icopyitemlist_impl(region->items, nullptr);
  zitem* head = nullptr;
  for (const zpathpiece* p = region->pieces; p != nullptr; p = p->next)
    iappitemlist_impl(icopyitemlist_impl(p->items, nullptr), &head);
  return head;
}

// The result counts linking pieces, not regions: two pieces facing one neighbour give 2 links but
// one entry in nodes. Counting stops at 10, which keeps both arrays in bounds. A neighbour's kind
// comes from the first piece facing it, and kinds is filled only where nodes is set.
int regionneighbours(zpathlist* region, zpathlist** nodes, int32_t* kinds) {
  int links = 0;
  int distinct = 0;
  for (int k = 0; k < 10; ++k) nodes[k] = nullptr;
  for (zpathpiece* p = region->pieces; p != nullptr && links < 10; p = p->next) {
    if (p->partner == nullptr || p->partner->owner == nullptr || p->partner->owner == region) continue;
    ++links;
    zpathlist* n = p->partner->owner;
    bool seen = false;
    for (int k = 0; k < distinct; ++k) seen = seen || nodes[k] == n;
    if (!seen) {
      nodes[distinct] = n;
      kinds[distinct] = p->kind;
      ++distinct;
    }
  }
  return links;
}

void markenclosedregions(zdoc_tag* doc, zpathlist* list) {
  if (list == nullptr) return;
  malerules male;
  readmale(doc, &male);
  // Passing the address of the local parameter is enough, because without moving, the list's head
  // never changes.
  markstripregions(doc, male, false, &list);
}

void markmaleregion(zdoc_tag* doc, zpathlist* region) {
  malerules m;
  readmale(doc, &m);
  if (m.present) markmale(m, region);
}

int malestripmode(zdoc_tag* doc) {
  float v = 0;
  getrealvarbyname(doc, "MSTRP.AUTO.EXT.ETYP", &v);
  // The value is truncated, so 1.9 gives 3 and 2.0 gives 2. A variable that is left unset keeps 0
  // and gives 3.
  return static_cast<int>(v) <= 1 ? 3 : 2;
}

// Fixed regions from markpockets seed the spread: each seed is checked against its neighbours,
// then hands classes to those still in the list, which become seeds themselves. The regions are
// relinked, so the order of the list changes and the caller must use the new head.
void classifywasteregions(zdoc_tag* doc, zpathlist** list) {
  if (list == nullptr) return;
  for (zpathlist* r = *list; r != nullptr; r = r->next) {
    r->kind = WASTE_UNCLASSIFIED;
    // From here on, taken means the class was fixed by a mark. Such a region skips the check
    // against waiting seeds and the final pass, and it stops a corridor walk.
    r->taken = 0;
  }
  malerules male;
  readmale(doc, &male);
  zpathlist* seeds = markpockets(doc, male, list);
  zpathlist* classified = nullptr;
  while (*list != nullptr && seeds != nullptr) {
    // The seed reaching highest goes first; on a tie the earlier one in the list stays.
    zpathlist* seed = seeds;
    for (zpathlist* s = seeds->next; s != nullptr; s = s->next)
      if (s->extent.ymax > seed->extent.ymax) seed = s;
    unlinkregion(&seeds, seed);
    bool conflict = false;
    if (!seed->taken) conflict = propagatewasteclass(seed, true, &seeds, nullptr);
    if (!conflict) conflict = propagatewasteclass(seed, true, &classified, nullptr);
    appendregion(&classified, seed);
    if (conflict)
      seed->kind = WASTE_CONFLICT;
    else
      propagatewasteclass(seed, false, list, &seeds);
  }
  // Seeds left over when the list ran empty were never checked, so the pass after this covers them
  // too.
  appendpathlist(&classified, seeds);
  for (zpathlist* r = classified; r != nullptr; r = r->next)
    if (r->kind != WASTE_CONFLICT && !r->taken && propagatewasteclass(r, true, &classified, nullptr))
      r->kind = WASTE_CONFLICT;
  // Regions that no seed reached stay unclassified and go to the end.
  appendpathlist(&classified, *list);
  *list = classified;
  relabelconflicts(list);
}
