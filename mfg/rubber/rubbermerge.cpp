/*
 * Pieces that overlap are settled pair by pair until little overlap remains: pairs of one type are
 * united, pairs of different types get a winner that absorbs the other or has it trimmed away
 * around it. mergeRubberPieces drives this in four passes and hands pairs to uniteSameType or
 * resolveTypeOverlap, which may empty a piece or insert new ones behind it. An outline is one flat
 * item list that may hold several closed loops in a row, so closedruns, loopsof and outlinearea
 * first take it apart. Chains returned by the helpers belong to the caller. Emptied pieces stay in
 * the list without items, and cached trees must be cleared once an outline changes.
 */
#include "mfg/rubber/rubbermerge.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/intersect.h"
#include "core/geom/mergechains.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/crossings.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberchains.h"
#include "mfg/rubber/rubberselect.h"
#include "mfg/rubber/rubberseparators.h"
#include "core/mfg/rubbervars.h"

using laserpath::codeof;
using laserpath::copychain;
using laserpath::endof;
using laserpath::freechain;
using laserpath::same;
using laserpath::startof;

namespace {

// Serves both as a distance for points and extents and as the smallest loop area worth keeping.
constexpr float kTol = 0.005f;
constexpr int16_t kMarked = 99;
// Given to the lines of the winner's offset outlines before they cut the loser, which sets these
// edges apart from its own.
constexpr int16_t kSplitEdge = 221;

// How many pieces went into this one. It lives in the group's first user value, is set to 1 before
// the passes and is added up by uniteSameType; the reference lets callers assign to it.
int16_t& mergedcount(zitemgroup* g) { return g->uservals[0]; }

// The tree is built from a copy, so the caller's chain stays as it is. The caller deletes the
// tree; an empty list gives null.
zitemtree* treeof(const zitem* items) {
  zitemtree* tree = nullptr;
  if (items != nullptr) treeadditems(nullptr, copychain(items), 1, &tree);
  return tree;
}

// Builds and drops a tree for a single question, which is costly in loops; zpiecetrees and
// zlooppoints serve the repeated tests. Results other than 1 count as not inside.
bool pointinside(zcoord_tag p, const zitem* items) {
  zitemtree* tree = treeof(items);
  if (tree == nullptr) return false;
  const int r = pointinloop(&p, tree, kTol);
  ideletetree_impl(&tree);
  clearmsg();
  return r == 1;
}

// An empty list gives (0, 0), which looks like any real point, so callers should pass a loop that
// has items.
zcoord_tag insidepoint(const zitem* items) {
  zcoord_tag p{0, 0};
  zitemtree* tree = treeof(items);
  if (tree == nullptr) return p;
  findinsidepoint(tree, &p);
  ideletetree_impl(&tree);
  clearmsg();
  return p;
}

// The closed runs of a chain, each as a copy.
std::vector<zitem*> closedruns(const zitem* items) {
  std::vector<zitem*> out;
  zitem* run = nullptr;
  zitem* tail = nullptr;
  zcoord_tag first{};
  for (const zitem* it = items; it != nullptr; it = it->next) {
    if (run == nullptr) first = startof(it);
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    appenditemtail(c, &run, &tail);
    // A run ends as soon as an item comes back to the run's first point. An item that closes on
    // itself is therefore a run of its own.
    if (same(endof(it), first)) {
      out.push_back(run);
      run = tail = nullptr;
    }
  }
  // Items left over without closing are returned as a last, open run, so the result may hold a
  // chain that is not a loop.
  if (run != nullptr) out.push_back(run);
  return out;
}

void freeall(std::vector<zitem*>* v) {
  for (zitem*& c : *v) freechain(&c);
  v->clear();
}

// The chain area carries the turning sense in its sign; sizes are compared without it.
float absarea(const zitem* loop) { return std::fabs(calcchainarea(loop)); }

// The loops of the items formed in the mode: each outer loop with the holes
// inside it, as one item list.
std::vector<zitem*> loopsof(const zitem* items, int mode) {
  std::vector<zitem*> out;
  if (items == nullptr) return out;
  zitemtree* tree = treeof(items);
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(mode, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  std::vector<zitem*> outer, holes;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    // Loops with an area below 0.005 are slivers and are left out, holes as well as outer loops.
    if (l->items == nullptr || absarea(l->items) < kTol) continue;
    (l->cls == 2 ? holes : outer).push_back(copychain(l->items));
  }
  CleanUpHoleSecStruct_impl(&loops);
  // Largest first, so a hole goes to the smallest outer loop holding it.
  std::sort(outer.begin(), outer.end(), [](const zitem* a, const zitem* b) { return absarea(a) > absarea(b); });
  // The groups share their first items with the outer loops, and holes are hung onto those same
  // chains. The outer list is therefore not freed here: its chains are what the caller receives,
  // still ordered by the area of the outer loop.
  std::vector<zitem*> groups = outer;
  for (zitem*& h : holes) {
    const zcoord_tag p = insidepoint(h);
    // The last match wins. With outer loops of area 100 and 20 that both hold the point, index 0
    // is found first and then replaced by 1, the smaller loop.
    int at = -1;
    for (size_t k = 0; k < outer.size(); ++k)
      if (pointinside(p, outer[k])) at = static_cast<int>(k);
    // A hole that lies in no outer loop bounds nothing and is dropped.
    if (at < 0) {
      freechain(&h);
      continue;
    }
    laserpath::append(&groups[static_cast<size_t>(at)], h);
    h = nullptr;
  }
  return groups;
}

// The group itself stays in the list, so pointers held by the running loops remain valid; having
// no items is what marks it as gone.
void emptypiece(zitemgroup* g) {
  freechain(&g->items);
  clearextent(&g->extent);
}

// Takes over the chain. The old items are freed first, so the new chain must not be the piece's
// own or share items with it.
void setitems(zitemgroup* g, zitem* items) {
  freechain(&g->items);
  g->items = items;
  if (g->items != nullptr) mergechainflag(g->items, kTol, false);
  refreshedgegroup(g);
}

void insertafter(zitemgroup* after, zitemgroup* g) {
  g->next = after->next;
  after->next = g;
}

// The margin widens the boxes, so pieces that merely touch still go on to the exact test.
bool extentsmeet(const zsize_tag& a, const zsize_tag& b, float margin) {
  return a.xmin <= b.xmax + margin && b.xmin <= a.xmax + margin && a.ymin <= b.ymax + margin &&
         b.ymin <= a.ymax + margin;
}

struct typeinfo {
  int selection = 0;
  int profile = 0;
  float width = 0;
  bool slotted = false;
};

// Type codes count from 0 but the variables from 1: code 0 reads RUBT.R1. The type's name leads to
// its selection, whose number then picks the width and the slot flag.
typeinfo readtype(zdoc_tag* doc, int typeindex) {
  typeinfo t;
  char name[64];
  rubbervars::text(doc, rubbervars::name("RUBT.R%d.NAME$", typeindex + 1), name, 61);
  t.profile = static_cast<int>(rubbervars::real(doc, rubbervars::name("RUBT.R%d.PROFIL", typeindex + 1)));
  t.selection = findselectionbytype(doc, name);
  t.width = rubbervars::length(doc, rubbervars::name("RUBP.RS%d.WIDTH", t.selection));
  t.slotted = rubbervars::real(doc, rubbervars::name("RUBP.RS%d.USESLT", t.selection)) > 0;
  return t;
}

// The loops of the union of two outlines: every loop of the result with its
// holes; none when the union fails.
std::vector<zitem*> unite(const zitem* a, const zitem* b) {
  std::vector<zitem*> out;
  zholesec* result = nullptr;
  // The first chain is only lent, hence the cast, while the second is handed over as a copy and is
  // not freed here. The other calls of combineloops follow the same pattern.
  combineloops(const_cast<zitem*>(a), nullptr, copychain(b), nullptr, 3, &result);
  clearmsg();
  for (zholesec* r = result; r != nullptr; r = r->next)
    if (r->items != nullptr) out.push_back(copychain(r->items));
  deletelooplist(&result);
  return out;
}

// Each loop of the two outlines combined in the mode (0 common part, 2 the
// second less the first), as a list of its own.
std::vector<zitem*> combinedlist(const zitem* a, const zitem* b, int mode) {
  std::vector<zitem*> out;
  if (a == nullptr || b == nullptr) return out;
  zholesec* result = nullptr;
  zitem* ca = copychain(a);
  combineloops(ca, nullptr, copychain(b), nullptr, static_cast<int16_t>(mode), &result);
  freechain(&ca);
  clearmsg();
  for (zholesec* r = result; r != nullptr; r = r->next) {
    zitem* flat = r->items;
    if (r->tree != nullptr) gettreeitems(r->tree, &flat);
    if (flat != nullptr && absarea(flat) >= kTol) out.push_back(copychain(flat));
  }
  deletelooplist(&result);
  return out;
}

bool loopscross(const zitem* a, const zitem* b) {
  zitemtree* ta = treeof(a);
  zitemtree* tb = treeof(b);
  bool found = false;
  if (ta != nullptr && tb != nullptr) treescross(ta, tb, &found);
  ideletetree_impl(&ta);
  ideletetree_impl(&tb);
  clearmsg();
  return found;
}

// The item cut at those of the points that lie on it, in order along it.
void cutatpoints(const zitem* it, const std::vector<zcoord_tag>& points, std::vector<zitem*>* out) {
  const float length = itemlength(it);
  std::vector<float> at;
  for (const zcoord_tag& p : points) {
    zcoord_tag n{};
    float pos = 0, d = 0;
    // Points off the item, or within 0.005 of one of its ends, are ignored, so no cut leaves an
    // empty stub.
    if (projpointitem(p, it, &n, &pos, &d) && std::fabs(d) < kTol && pos > kTol && pos < length - kTol)
      at.push_back(pos);
  }
  std::sort(at.begin(), at.end());
  zitem* rest = icopyitem_impl(it);
  rest->next = nullptr;
  float done = 0;
  for (const float a : at) {
    // Two crossings at nearly the same place give one cut.
    if (a - done <= kTol) continue;
    zitem* head = nullptr;
    zitem* tail = nullptr;
    // The remainder starts at the last cut, so positions are taken relative to it: cuts at 2 and 5
    // split first at 2 and then at 3 of what is left. If a split fails, the remainder and the last
    // position stay unchanged and the next cut still fits.
    if (!laserpath::splititemat(rest, a - done, &head, &tail)) continue;
    ideleteitem_impl(&rest);
    out->push_back(head);
    rest = tail;
    done = a;
  }
  out->push_back(rest);
}

}  // namespace

void splitByOutline(const zitem* outline, const zitem* piece, std::vector<zitem*>* loops) {
  if (outline == nullptr || piece == nullptr || loops == nullptr) return;
  std::vector<zcoord_tag> crossings;
  for (const zitem* x = outline; x != nullptr; x = x->next)
    for (const zitem* y = piece; y != nullptr; y = y->next) {
      // Crossings are computed between lines only; items of other kinds are cut just where such a
      // point happens to lie on them.
      if (x->type != ITEM_LINE || y->type != ITEM_LINE) continue;
      int16_t n = 0;
      zcoord_tag p1{}, p2{};
      iintersect_impl(&asline(x)->geom, &asline(y)->geom, &n, &p1, &p2);
      for (int k = 0; k < n; ++k) crossings.push_back(k == 0 ? p1 : p2);
    }
  std::vector<zitem*> parts;
  zitem* kept = nullptr;
  // Both testers are built once before the loop, as they answer a question for each part.
  const zlooppoints inpiece(piece);
  const zlooppoints inoutline(outline);
  for (int side = 0; side < 2; ++side)
    for (const zitem* it = side == 0 ? outline : piece; it != nullptr; it = it->next) {
      parts.clear();
      cutatpoints(it, crossings, &parts);
      for (zitem* part : parts) {
        zcoord_tag mid{};
        igetmidpt_impl(part, &mid);
        // A part has been cut at the crossings found, so its midpoint can speak for the whole of
        // it.
        const bool keep = side == 0 ? inpiece.where(mid) == 2 : inoutline.where(mid) == 1;
        if (keep) laserpath::append(&kept, part);
        else ideleteitem_impl(&part);
      }
    }
  std::vector<zitem*> formed = loopsof(kept, 7);
  freechain(&kept);
  loops->insert(loops->end(), formed.begin(), formed.end());
}

// Loops that the outline crosses are taken out of the list and freed; their parts are returned,
// the common ones first. Loops it does not cross stay in the list untouched.
std::vector<zitem*> cutLoopsByOutline(const zitem* outline, std::vector<zitem*>* loops) {
  std::vector<zitem*> inside, outside;
  if (outline == nullptr || loops == nullptr) return inside;
  for (zitem*& l : *loops) {
    if (l == nullptr || !loopscross(outline, l)) continue;
    std::vector<zitem*> common = combinedlist(outline, l, 0);
    std::vector<zitem*> apart = combinedlist(outline, l, 2);
    if (common.empty() && apart.empty()) splitByOutline(outline, l, &apart);
    inside.insert(inside.end(), common.begin(), common.end());
    outside.insert(outside.end(), apart.begin(), apart.end());
    freechain(&l);
  }
  // Closes the slots of the loops freed above, so later steps find no null entries.
  loops->erase(std::remove(loops->begin(), loops->end(), nullptr), loops->end());
  inside.insert(inside.end(), outside.begin(), outside.end());
  return inside;
}

void rejoinMergedLoops(const zitem* a, const zitem* b, std::vector<zitem*>* loops) {
  if (loops == nullptr) return;
  // Loops cut by the first outline have left the list by the time the second is applied, so they
  // are not cut twice. All cut parts wait aside until the pairwise step is over.
  std::vector<zitem*> aside = cutLoopsByOutline(a, loops);
  std::vector<zitem*> more = cutLoopsByOutline(b, loops);
  aside.insert(aside.end(), more.begin(), more.end());
  // Loops of the two pieces that still cross keep only what they share.
  const size_t bound = loops->size() * loops->size() + 1;
  // A pass replaces one crossing pair at most and then starts again, because the erasing and
  // inserting shift the indexes. The bound keeps this finite: three loops allow at most 10 passes.
  bool changed = true;
  for (size_t pass = 0; pass < bound && changed; ++pass) {
    changed = false;
    for (size_t i = 0; i < loops->size() && !changed; ++i)
      for (size_t j = i + 1; j < loops->size() && !changed; ++j) {
        if (!loopscross((*loops)[i], (*loops)[j])) continue;
        std::vector<zitem*> common = combinedlist((*loops)[i], (*loops)[j], 0);
        freechain(&(*loops)[i]);
        freechain(&(*loops)[j]);
        // The later index goes first; erasing the earlier one first would move the other.
        loops->erase(loops->begin() + static_cast<std::ptrdiff_t>(j));
        loops->erase(loops->begin() + static_cast<std::ptrdiff_t>(i));
        loops->insert(loops->end(), common.begin(), common.end());
        changed = true;
      }
  }
  loops->insert(loops->end(), aside.begin(), aside.end());
}

namespace {

// The outlines' loops side by side, the two largest merged into one loop
// where they overlap.
std::vector<zitem*> recombine(const zitem* a, const zitem* b) {
  std::vector<zitem*> la = loopsof(a, 7);
  std::vector<zitem*> lb = loopsof(b, 7);
  std::vector<zitem*> out;
  // With no loops on one side there is nothing to merge, and the other side's loops are returned
  // alone.
  if (la.empty() || lb.empty()) {
    for (zitem* l : la) out.push_back(l);
    for (zitem* l : lb) out.push_back(l);
    return out;
  }
  // Both lists come largest first. The smaller loops of both are cut where
  // the two largest outlines cross them before they join the result.
  std::vector<zitem*> rest(la.begin() + 1, la.end());
  rest.insert(rest.end(), lb.begin() + 1, lb.end());
  rejoinMergedLoops(la.front(), lb.front(), &rest);
  zitemtree* target = treeof(la.front());
  zitemtree* source = treeof(lb.front());
  // The source tree is given up to the target, so only the target is deleted afterwards.
  mergeitemtrees(kTol, source, target);
  clearmsg();
  zitem* merged = nullptr;
  gettreeitems(target, &merged);
  // loopsof works on copies, so the merged items may go with the tree on the next line.
  std::vector<zitem*> joined = loopsof(merged, 0);
  ideletetree_impl(&target);
  // If the merge forms no loop, both largest loops are returned unmerged rather than lost.
  if (joined.empty()) {
    joined.push_back(la.front());
    joined.push_back(lb.front());
  } else {
    freechain(&la.front());
    freechain(&lb.front());
  }
  out = joined;
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

void unionextentof(const std::vector<zitem*>& loops, zsize_tag* e) {
  clearextent(e);
  for (const zitem* l : loops) {
    zsize_tag x;
    itemlistextent(l, &x);
    unionextent(&x, e);
  }
}

bool unionfailed(const std::vector<zitem*>& loops, const zsize_tag& wanted, const zitem* markers) {
  if (loops.empty()) return true;
  zsize_tag e;
  unionextentof(loops, &e);
  // A real union reaches as far as both pieces did together. With a wanted xmax of 100, a result
  // ending at 99.9 lies below 99.995 and counts as failed.
  if (e.xmin > wanted.xmin + kTol || e.ymin > wanted.ymin + kTol || e.xmax < wanted.xmax - kTol ||
      e.ymax < wanted.ymax - kTol)
    return true;
  if (markers != nullptr && loops.size() == 1) {
    // A marker no longer outside the only loop: the union filled a window.
    const zlooppoints only(loops.front());
    for (const zitem* m = markers; m != nullptr; m = m->next)
      if (only.where(startof(m)) != 2) return true;
  }
  return false;
}

// Counts runs, not loops: one loop with a single hole gives 2.
size_t runcount(const std::vector<zitem*>& loops) {
  size_t n = 0;
  for (const zitem* l : loops) {
    std::vector<zitem*> runs = closedruns(l);
    n += runs.size();
    freeall(&runs);
  }
  return n;
}

float loopsarea(const std::vector<zitem*>& loops) {
  float a = 0;
  for (const zitem* l : loops) a += outlinearea(l);
  return a;
}

void uniteSameType(zitemgroup* p, zitemgroup* q) {
  // Markers are taken before the outlines are copied, because holePointsOf also rewrites the piece
  // without its marked edges, and the copies must show that state.
  zitem* markers = nullptr;
  if (hasMarkedEdge(p->items)) laserpath::append(&markers, holePointsOf(p));
  if (hasMarkedEdge(q->items)) laserpath::append(&markers, holePointsOf(q));
  zitem* a = copychain(p->items);
  zitem* b = copychain(q->items);
  // The common extent has to be read here, as emptying the pieces clears theirs.
  zsize_tag wanted = p->extent;
  unionextent(&q->extent, &wanted);
  emptypiece(p);
  emptypiece(q);
  std::vector<zitem*> loops = unite(a, b);
  if (unionfailed(loops, wanted, markers)) {
    freeall(&loops);
    loops = recombine(a, b);
  }
  // Pieces that only touch (at a corner) come back as they were: they are
  // not merged.
  if (loops.size() >= 2 && runcount(loops) == runcount({a}) + runcount({b}) &&
      std::fabs(loopsarea(loops) - outlinearea(a) - outlinearea(b)) < kTol * (1 + loopsarea(loops))) {
    // Two squares of area 4 touching at a corner come back as two runs with area 8, the same as
    // before, so both get their own outlines back. Counts and edge kinds stay as they were.
    freeall(&loops);
    setitems(p, a);
    setitems(q, b);
    freechain(&markers);
    return;
  }
  freechain(&a);
  freechain(&b);
  freechain(&markers);
  if (loops.empty()) return;
  const int16_t pcount = mergedcount(p);
  // The counts of both pieces add up: two pieces not merged before give 2.
  mergedcount(p) = static_cast<int16_t>(pcount + mergedcount(q));
  setitems(p, loops[0]);
  if (loops.size() > 1) {
    // A union of two loops keeps both groups alive, the second loop going to Q with the same total
    // count.
    setitems(q, loops[1]);
    mergedcount(q) = mergedcount(p);
  } else {
    // Only when Q vanishes into a single loop does P take over its edge kind, the higher of the
    // two, and its edge class 17.
    p->edgeKind = std::max(p->edgeKind, q->edgeKind);
    if (q->edgeClass == 17) p->edgeClass = 17;
  }
  // Every further loop is rubber too: a piece of the same type after Q.
  zitemgroup* after = q;
  for (size_t k = 2; k < loops.size(); ++k) {
    // Copied from P for its type and other fields. Inserted behind Q, the new pieces are still
    // reached by the loop in mergeRubberPieces during the same pass.
    zitemgroup* n = copyedgegroup(p, nullptr);
    setitems(n, loops[k]);
    mergedcount(n) = mergedcount(p);
    insertafter(after, n);
    after = n;
  }
}

// The trees of the pieces' outlines, each built once while the outlines
// stay as they are: a large piece (a cover frame round every one-up) is
// tested against every piece inside its extent. Emptied whenever a merge
// changes any piece.
class zpiecetrees {
 public:
  ~zpiecetrees() { clear(); }
  zitemtree* of(const zitemgroup* g) { return entry(g).tree; }
  // Where the point lies against the piece's outline (1 inside).
  int where(const zitemgroup* g, zcoord_tag p) { return entry(g).points->where(p); }
  void clear() {
    for (auto& e : trees_) ideletetree_impl(&e.second.tree);
    trees_.clear();
  }

 private:
  // The tree is a plain pointer that clear() must delete, while the point tester frees itself.
  struct zentry {
    zitemtree* tree;
    std::unique_ptr<zlooppoints> points;
  };
  // Built on first use and found again by the group's address alone, so a changed outline would go
  // unnoticed until clear() is called.
  zentry& entry(const zitemgroup* g) {
    const auto found = trees_.find(g);
    if (found != trees_.end()) return found->second;
    zentry e{treeof(g->items), std::make_unique<zlooppoints>(g->items)};
    return trees_.emplace(g, std::move(e)).first->second;
  }
  std::unordered_map<const zitemgroup*, zentry> trees_;
};

bool overlapping(const zitemgroup* p, const zitemgroup* q, zpiecetrees* trees) {
  zitemtree* tp = trees->of(p);
  zitemtree* tq = trees->of(q);
  bool found = false;
  if (tp != nullptr && tq != nullptr) treescross(tp, tq, &found);
  clearmsg();
  if (found) return true;
  // Width plus height of the extent serves as the size. If the outlines do not cross, one piece
  // can only lie within the other, and only the smaller can be the inner one: 3 by 3 gives 6
  // against 20 for 10 by 10, so a point of the former is tested in the latter.
  const float sp = p->extent.xmax - p->extent.xmin + p->extent.ymax - p->extent.ymin;
  const float sq = q->extent.xmax - q->extent.xmin + q->extent.ymax - q->extent.ymin;
  zitemtree* small = sp < sq ? tp : tq;
  const zitemgroup* large = sp < sq ? q : p;
  zcoord_tag at{0, 0};
  if (small != nullptr) findinsidepoint(small, &at);
  clearmsg();
  if ((sp < sq ? tq : tp) == nullptr) return false;
  return trees->where(large, at) == 1;
}

// The largest loop of the outline (by its extent, as formed in mode 3).
zitem* largestloop(const zitem* items) {
  // The winner of the size test is handed to the caller and the other runs are freed; of equal
  // runs the first stays. An empty outline gives null.
  std::vector<zitem*> loops = closedruns(items);
  zitem* best = nullptr;
  float size = -1;
  for (zitem*& l : loops) {
    zsize_tag e;
    itemlistextent(l, &e);
    const float s = e.xmax - e.xmin + e.ymax - e.ymin;
    if (s > size) {
      freechain(&best);
      best = l;
      size = s;
    } else {
      freechain(&l);
    }
  }
  return best;
}

float intersectionarea(const zitem* p, const zitem* q) {
  zitem* lp = largestloop(p);
  if (lp == nullptr || q == nullptr) {
    freechain(&lp);
    return 0;
  }
  const auto common = [q](zitem* loop) {
    zholesec* result = nullptr;
    combineloops(loop, nullptr, copychain(q), nullptr, 0, &result);
    clearmsg();
    float a = 0;
    for (zholesec* r = result; r != nullptr; r = r->next) a += outlinearea(r->items);
    deletelooplist(&result);
    return a;
  };
  float a = common(lp);
  // What of the other piece lies in a window of that loop is no overlap.
  std::vector<zitem*> runs = closedruns(p);
  for (size_t k = 0; k < runs.size(); ++k) {
    // Degenerate runs are skipped, as are runs that do not start inside the largest loop.
    if (std::fabs(calcchainarea(runs[k])) <= kTol || !pointinside(startof(runs[k]), lp)) continue;
    int around = 0;
    for (size_t j = 0; j < runs.size(); ++j)
      if (j != k && pointinside(startof(runs[k]), runs[j])) ++around;
    // Exactly one run around it makes a window. An island within a window has two around it and is
    // not subtracted.
    if (around != 1) continue;
    zitem* window = copychain(runs[k]);
    // The window is turned to a positive area before it is combined like the outer loop.
    if (calcchainarea(window) < 0) reverseitemlist(&window);
    // If 30 of the other piece lies in the outer loop and 10 of that in a window, 20 remains as
    // overlap.
    a -= common(window);
    freechain(&window);
  }
  freeall(&runs);
  freechain(&lp);
  return std::max(a, 0.0f);
}

}  // namespace

float outlinearea(const zitem* items) {
  std::vector<zitem*> runs = closedruns(items);
  // An outer run of +100 with a hole of -20 gives 80; traced the other way, -100 and +20 give 80
  // as well.
  float outer = 0, inner = 0;
  for (const zitem* r : runs) {
    const float a = calcchainarea(r);
    (a >= 0 ? outer : inner) += std::fabs(a);
  }
  freeall(&runs);
  // Runs of one turning sense are outer loops, the others their holes; a
  // piece traced clockwise has them the other way round.
  return outer >= inner ? outer - inner : inner - outer;
}

bool hasMarkedEdge(const zitem* items) {
  for (const zitem* it = items; it != nullptr; it = it->next) {
    if (codeof(it) == kMarked) return true;
    // A jump between neighbouring items counts as marked too. That includes the step from one loop
    // to the next, so a piece with holes answers true even without an item of code 99.
    if (it->next != nullptr && !same(endof(it), startof(it->next))) return true;
  }
  return false;
}

// Besides returning markers this changes the piece: marked edges are removed and its loops are
// formed anew and closed. The caller owns the markers, one for each hole.
zitem* holePointsOf(zitemgroup* piece) {
  if (piece == nullptr || piece->items == nullptr) return nullptr;
  delitemsoftype(kMarked, &piece->items);
  zitemtree* tree = treeof(piece->items);
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(8, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  zitem* markers = nullptr;
  zitem* items = nullptr;
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    if (l->items == nullptr) continue;
    zitem* loop = copychain(l->items);
    if (l->cls == 2) {
      // A marker is a copy of the hole's first item with its start moved inside the hole;
      // unionfailed reads just that start.
      zitem* m = icopyitem_impl(loop);
      m->next = nullptr;
      const zcoord_tag p = insidepoint(loop);
      setitemstart(&p, m);
      laserpath::append(&markers, m);
    }
    mergeandclose(&loop, kTol, 0);
    laserpath::append(&items, loop);
  }
  CleanUpHoleSecStruct_impl(&loops);
  // When no loop could be formed, the piece keeps its items, now without the marked ones.
  if (items != nullptr) setitems(piece, items);
  return markers;
}

bool isNarrowPiece(const zitemgroup* piece, float w) {
  const float width = piece->extent.xmax - piece->extent.xmin;
  const float height = piece->extent.ymax - piece->extent.ymin;
  // A piece small in both directions is narrow without further test: 12 by 12 at a width of 10,
  // where the limit is 15.
  if (width < 1.5f * w && height < 1.5f * w) return true;
  zitem* inner = largestloop(piece->items);
  if (inner == nullptr) return true;
  if (calcchainarea(inner) < 0) reverseitemlist(&inner);
  // Shrinking by 0.3 of the width from all sides makes parts thinner than 0.6 of it vanish. The
  // chain was turned to a positive area first, so that a negative distance leads inwards.
  offsetclosedchain(-0.3f * w, 0, &inner);
  clearmsg();
  bool narrow = inner == nullptr || hasMarkedEdge(inner);
  if (!narrow) {
    zsize_tag e;
    itemlistextent(inner, &e);
    // A plain shrink costs 0.6 of the width in each direction, but a lost thin arm costs more. At
    // a width of 10, a piece 50 wide shrinks to 44; below 37 an end has vanished and the piece is
    // narrow.
    narrow = e.xmax - e.xmin < width - 1.3f * w || e.ymax - e.ymin < height - 1.3f * w;
  }
  freechain(&inner);
  return narrow;
}

// Returns the first remaining part for the caller to store in the loser and inserts further parts
// as new pieces behind it; null means that nothing is left. The loser's own items are not changed
// here.
zitem* trimAroundPiece(const zRubberParams* params, const zitemgroup* winner, zitemgroup* loser, bool slotted) {
  const float gap = params != nullptr ? params->separatorWidth : 0.0f;
  std::vector<zitem*> grown = loopsof(winner->items, 3);
  // The loops bound the winner from outside, grown by the gap. The loop
  // forming keeps no windows, so they are taken from the winner's own
  // runs: a run inside an odd number of the others.
  std::vector<zitem*> outers;
  for (zitem*& g : grown) {
    std::vector<zitem*> runs = closedruns(g);
    freechain(&g);
    if (runs.empty()) continue;
    // The first run of a formed loop is its outer edge; the holes behind it are dropped, as
    // windows are handled separately below.
    zitem* outer = runs.front();
    runs.front() = nullptr;
    freeall(&runs);
    if (calcchainarea(outer) < 0) reverseitemlist(&outer);
    if (gap > kTol) offsetclosedchain(gap, 0, &outer);
    clearmsg();
    if (outer == nullptr) continue;
    for (zitem* it = outer; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE) {
        asline(it)->typecode = kSplitEdge;
        asline(it)->pointage = 101;
      }
    outers.push_back(outer);
  }
  std::vector<zitem*> own = closedruns(winner->items);
  std::vector<zitem*> windows;
  for (size_t k = 0; k < own.size(); ++k) {
    int around = 0;
    for (size_t j = 0; j < own.size(); ++j)
      if (j != k && pointinside(startof(own[k]), own[j])) ++around;
    // No run around it means an outer loop, one a window, two an island in a window. Windows move
    // to their own list and their slot is set to null, so that the freeing below passes them by.
    if (around % 2 == 1 && std::fabs(calcchainarea(own[k])) > kTol) {
      windows.push_back(own[k]);
      own[k] = nullptr;
    }
  }
  freeall(&own);
  // Cuts each of the chains by every grown outer loop that passes the test.
  const auto cutaway = [&outers](std::vector<zitem*> chains, const auto& cuts) {
    for (zitem* o : outers) {
      if (!cuts(o)) continue;
      std::vector<zitem*> next;
      for (zitem*& r : chains) {
        zholesec* result = nullptr;
        // The loser's chain is given up to the call and its slot cleared. A cut may leave several
        // parts, all of which face the next outer loop.
        combineloops(o, nullptr, r, nullptr, 2, &result);
        r = nullptr;
        clearmsg();
        for (zholesec* x = result; x != nullptr; x = x->next)
          if (x->items != nullptr) next.push_back(copychain(x->items));
        deletelooplist(&result);
      }
      chains = next;
    }
    return chains;
  };
  // What of the loser lies in a window, the gap clear of its edge, stays;
  // an island of the winner inside the window still keeps the loser out.
  std::vector<zitem*> inwindows;
  for (zitem*& window : windows) {
    zitem* shrunk = copychain(window);
    if (calcchainarea(shrunk) < 0) reverseitemlist(&shrunk);
    // Shrinking the window keeps the gap on its inner side, just as growing the outer loop does
    // outside. If the window closes up entirely, nothing of the loser stays in it.
    if (gap > kTol) offsetclosedchain(-gap, 0, &shrunk);
    clearmsg();
    if (shrunk != nullptr) {
      for (zitem* it = shrunk; it != nullptr; it = it->next)
        if (it->type == ITEM_LINE) {
          asline(it)->typecode = kSplitEdge;
          asline(it)->pointage = 101;
        }
      zholesec* common = nullptr;
      combineloops(shrunk, nullptr, copychain(loser->items), nullptr, 0, &common);
      clearmsg();
      std::vector<zitem*> parts;
      for (zholesec* x = common; x != nullptr; x = x->next)
        if (x->items != nullptr) parts.push_back(copychain(x->items));
      deletelooplist(&common);
      // Only outer loops that start within this window, its islands, may cut here; the loop around
      // the window would remove everything just kept.
      const zitem* hole = window;
      for (zitem* part : cutaway(parts, [hole](const zitem* o) { return pointinside(startof(o), hole); }))
        inwindows.push_back(part);
      freechain(&shrunk);
    }
    freechain(&window);
  }
  std::vector<zitem*> rest = cutaway({copychain(loser->items)}, [](const zitem*) { return true; });
  for (zitem* part : inwindows) rest.push_back(part);
  freeall(&outers);
  if (!slotted) {
    const float m = params != nullptr ? params->minPieceLength : 0.0f;
    // Leftovers below the square of the shortest piece length are dropped, up to a limit of 25: a
    // length of 3 gives 9, a length of 10 gives 25. Slotted types keep even the small parts.
    const float limit = std::min(m * m, 25.0f);
    for (zitem*& r : rest)
      if (r != nullptr && outlinearea(r) < limit) freechain(&r);
  }
  rest.erase(std::remove(rest.begin(), rest.end(), nullptr), rest.end());
  if (rest.empty()) return nullptr;
  zitemgroup* after = loser;
  // With three parts the loser gets the first, and two copies of it follow in order.
  for (size_t k = 1; k < rest.size(); ++k) {
    zitemgroup* n = copyedgegroup(loser, nullptr);
    setitems(n, rest[k]);
    insertafter(after, n);
    after = n;
  }
  return rest.front();
}

void resolveTypeOverlap(zdoc_tag* doc, const zRubberParams* params, zitemgroup* p, zitemgroup* q) {
  const float ap = outlinearea(p->items), aq = outlinearea(q->items);
  const float ai = intersectionarea(p->items, q->items);
  if (ai <= 0) return;
  // A negative type code means no type, so no widths or selections can be read for the pair.
  const bool typed = p->typeCode >= 0 && q->typeCode >= 0;
  typeinfo tp, tq;
  if (typed) {
    tp = readtype(doc, p->typeCode);
    tq = readtype(doc, q->typeCode);
  }
  const bool slotted = typed && (tp.slotted || tq.slotted);
  // The winner absorbs the loser when the overlap exceeds half of either piece. With slots it must
  // exceed 99.5 percent: an overlap of 60 on a piece of 100 is then trimmed instead.
  bool large = typed && (ai > 0.5f * ap || ai > 0.5f * aq);
  if (large && slotted && !(ai > 0.995f * ap || ai > 0.995f * aq)) large = false;
  const float minlen = params != nullptr ? params->minPieceLength : 0.0f;
  bool pwins = true;
  // A piece without a type wins over a typed one, and P wins if neither has a type.
  if (p->typeCode < 0) {
    pwins = true;
  } else if (q->typeCode < 0) {
    pwins = false;
  } else if (tp.profile == tq.profile) {
    if (slotted) {
      // The lower selection number wins and P wins a tie, but when one area is more than five
      // times the other, the larger piece wins regardless.
      pwins = tq.selection >= tp.selection;
      if (ap > 5 * aq || aq > 5 * ap) pwins = aq <= ap;
    } else if (ap >= minlen * tp.width && aq >= minlen * tq.width) {
      pwins = tq.selection >= tp.selection;
    } else {
      pwins = aq <= ap;
    }
  } else {
    // The piece the test found wide never absorbs the other when it wins.
    if (tp.profile == 0) {
      // With profile 0 on P the test looks at Q, and P wins if Q is narrow; otherwise P is tested
      // itself and wins if it is wide.
      pwins = isNarrowPiece(q, tq.width);
    } else {
      pwins = !isNarrowPiece(p, tp.width);
    }
    if (tp.profile == 0 ? !pwins : pwins) large = false;
  }
  zitemgroup* winner = pwins ? p : q;
  zitemgroup* loser = pwins ? q : p;
  if (large) {
    zitemtree* target = treeof(winner->items);
    zitemtree* source = treeof(loser->items);
    mergeitemtrees(0.01f, source, target);
    clearmsg();
    zitem* merged = nullptr;
    gettreeitems(target, &merged);
    // The merged items belong to the tree, so they are copied before it is deleted.
    zitem* items = copychain(merged);
    ideletetree_impl(&target);
    setitems(winner, items);
    emptypiece(loser);
    return;
  }
  zitem* kept = trimAroundPiece(params, winner, loser, slotted);
  if (kept != nullptr) setitems(loser, kept);
  else emptypiece(loser);
}

void mergeRubberPieces(zdoc_tag* doc, const zRubberParams* params, zitemgroup** pieces) {
  if (pieces == nullptr) return;
  for (zitemgroup* g = *pieces; g != nullptr; g = g->next) {
    // Extents must be current before the first pair is compared, since they decide which pairs are
    // looked at.
    refreshedgegroup(g);
    mergedcount(g) = 1;
  }
  zpiecetrees trees;
  // The first two passes unite pieces of one type, the last two admit all pairs. Each kind gets a
  // second round because a piece that grew or was trimmed may now meet one it was already compared
  // with.
  for (int pass = 1; pass <= 4; ++pass) {
    for (zitemgroup* p = *pieces; p != nullptr; p = p->next) {
      for (zitemgroup* q = p->next; q != nullptr; q = q->next) {
        // Checked for each Q, because P may have been emptied by the pair before.
        if (p->items == nullptr) break;
        if (q->items == nullptr) continue;
        if (pass <= 2 && p->typeCode != q->typeCode) continue;
        if (!extentsmeet(p->extent, q->extent, kTol)) continue;
        if (!overlapping(p, q, &trees)) continue;
        if (p->typeCode != q->typeCode) resolveTypeOverlap(doc, params, p, q);
        else uniteSameType(p, q);
        // Either outline may have changed, and new groups may exist, so all cached trees go.
        trees.clear();
      }
    }
  }
}
