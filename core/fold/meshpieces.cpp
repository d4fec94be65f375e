// Clean-up of the finished groups of a face mesh: inner-loop regions trimmed
// against the groups they overlap, and strip pieces lying along one fold
// line joined into one.
#include <cmath>
#include <vector>

#include "core/fold/curvefolds.h"
#include "core/fold/edgefolds.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/foldorder.h"
#include "core/fold/meshgroups.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"

// From core/mfg/crossings.h, whose curve types clash with the fold curve
// helpers' own.
void treescross(zitemtree* a, zitemtree* b, bool* found);

namespace {

// The box starts inside out, so the first point sets all four sides, and the box of an empty list
// overlaps no ordinary box.
struct zbox {
  float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
};
zbox boxof(const zitem* l) {
  zbox b;
  for (const zitem* it = l; it != nullptr; it = it->next)
    for (const zcoord_tag p : {itemstart(it), itemend(it)}) {
      b.x0 = std::fmin(b.x0, p.x), b.x1 = std::fmax(b.x1, p.x);
      b.y0 = std::fmin(b.y0, p.y), b.y1 = std::fmax(b.y1, p.y);
    }
  return b;
}
// The comparisons are strict, so boxes that only share an edge do not overlap: for x from 0 to 1
// against 1 to 2, the test 1 < 1 fails.
bool overlap(const zbox& a, const zbox& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }
// Each axis is tested by itself, so points 0.004 apart in both x and y still count as one.
bool near5(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }

// Some item of one list crosses an item of the other away from both ends.
bool outlinescross(const zitem* a, const zitem* b) {
  for (const zitem* p = a; p != nullptr; p = p->next)
    for (const zitem* q = b; q != nullptr; q = q->next) {
      if (p->type != ITEM_LINE || q->type != ITEM_LINE) continue;
      int16_t count = 0;
      zcoord_tag x1{0, 0}, x2{0, 0};
      iintersect_impl(&asline(p)->geom, &asline(q)->geom, &count, &x1, &x2);
      for (int k = 0; k < count && k < 2; ++k) {
        const zcoord_tag x = k == 0 ? x1 : x2;
        // The crossing is compared with the ends of p alone, so the order of the two lists
        // matters; shareanarea asks both ways round.
        if (!near5(x, itemstart(p)) && !near5(x, itemend(p))) return true;
      }
    }
  return false;
}

float areaof(const zitem* l) { return l != nullptr ? std::fabs(calcchainarea(l)) : 0.0f; }

// Whether the outlines cross, tested on section trees over copies of the
// two lists, arcs and curves as well as lines.
bool treesofcross(const zitem* a, const zitem* b) {
  zitemtree* ta = nullptr;
  zitemtree* tb = nullptr;
  // The trees get copies, so deleting them below leaves both groups' own items alone.
  treeadditemscur(icopyitemlist_impl(a, nullptr), 0, &ta);
  treeadditemscur(icopyitemlist_impl(b, nullptr), 0, &tb);
  bool found = false;
  if (ta != nullptr && tb != nullptr) treescross(ta, tb, &found);
  if (ta != nullptr) ideletetree_impl(&ta);
  if (tb != nullptr) ideletetree_impl(&tb);
  return found;
}

// The list cut into runs joined end to start within 0.005; the run with the
// greatest width plus height is kept.
zitem* largestchain(zitem* list) {
  // The list is used up: the winning run is returned and the others are deleted. Size starts below
  // zero so that even a run without extent can win, and of equal runs the first stays.
  zitem* best = nullptr;
  float size = -1.0f;
  while (list != nullptr) {
    zitem* first = list;
    zitem* tail = list;
    while (tail->next != nullptr && near5(itemend(tail), itemstart(tail->next))) tail = tail->next;
    list = tail->next;
    // The run is cut off before it is measured, because boxof and the deletion both walk to the
    // end of the list.
    tail->next = nullptr;
    const zbox b = boxof(first);
    const float s = (b.x1 - b.x0) + (b.y1 - b.y0);
    if (s > size) {
      idelitemlist_impl(&best);
      best = first, size = s;
    } else {
      idelitemlist_impl(&first);
    }
  }
  return best;
}

int countof(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

}  // namespace

// The loops of a less those of b, as one item list; none when nothing is
// left. A failing subtraction leaves no message behind.
zitem* subtractloops(const zitem* a, const zitem* b) {
  zitemtree* from = nullptr;
  zitemtree* cut = nullptr;
  treeadditemscur(icopyitemlist_impl(a, nullptr), 0, &from);
  treeadditemscur(icopyitemlist_impl(b, nullptr), 0, &cut);
  // An empty list on either side gives the same null as a subtraction that leaves nothing, so
  // callers that must tell these apart check their lists first.
  if (from == nullptr || cut == nullptr) {
    if (from != nullptr) ideletetree_impl(&from);
    if (cut != nullptr) ideletetree_impl(&cut);
    return nullptr;
  }
  // The message state is read before the subtraction, so only a message raised by it is cleared
  // and an earlier one stays.
  const bool quiet = msgok();
  subtractitemtree(0.005f, cut, from);
  if (quiet) clearmsg();
  zitem* items = nullptr;
  gettreeitems(from, &items);
  // The items still belong to the tree, so they are copied before it is deleted.
  zitem* left = items != nullptr ? icopyitemlist_impl(items, nullptr) : nullptr;
  ideletetree_impl(&from);
  return left;
}

// Returns false only when the loop has been unlinked from loopgroups and freed; the caller must
// not touch it after that.
bool trimloopgroup(zitemlistnode* loop, zitemlistnode* group, zitemlistnode** loopgroups, float size) {
  // For a loop of three items with an area below size squared the roles are swapped and the group
  // is cut by the loop. With size 0.2 the limit is 0.04.
  const bool small = countof(loop->items) == 3 && size * size > calcchainarea(loop->items);
  if (small) {
    const float before = areaof(group->items);
    zitem* left = subtractloops(group->items, loop->items);
    // The result is taken only when it removes more than one percent. From an area of 10, a rest
    // of 9.95 is thrown away and 9.8 replaces the group's items; an empty rest leaves the group as
    // it was.
    if (left != nullptr && areaof(left) < 0.99f * before) {
      idelitemlist_impl(&group->items);
      group->items = left;
    } else {
      idelitemlist_impl(&left);
    }
    return true;
  }
  if (!treesofcross(loop->items, group->items)) return true;
  const float before = areaof(loop->items);
  zitem* left = subtractloops(loop->items, group->items);
  // A null rest counts as area 0, so a loop that vanished completely passes this test and is
  // removed below. The negated form also keeps the loop when an area is not a number.
  if (!(areaof(left) < 0.99f * before)) {
    idelitemlist_impl(&left);
    return true;
  }
  if (areaof(left) < 0.001f) {
    idelitemlist_impl(&left);
    for (zitemlistnode** at = loopgroups; *at != nullptr; at = &(*at)->next)
      if (*at == loop) {
        *at = loop->next;
        // The link is cleared so that freeing the loop does not take the rest of the list with it.
        loop->next = nullptr;
        freelistchain(&loop);
        return false;
      }
    return true;
  }
  for (zitem* it = left; it != nullptr; it = it->next) setitemrule(it, 14);
  idelitemlist_impl(&loop->items);
  // The group holds a single path, so when the cut leaves several runs only the largest stays.
  loop->items = largestchain(left);
  return true;
}

void trimloopgroups(zitemlistnode** loopgroups, const zfolddesign* design, zitemlistnode* chain) {
  const float a = edgewidth(design);
  for (zitemlistnode* l = *loopgroups; l != nullptr;) {
    // The next loop is read first because trimloopgroup may free this one.
    zitemlistnode* next = l->next;
    bool alive = true;
    for (zitemlistnode* g = chain; g != nullptr && alive; g = g->next) {
      if (g == l || l->items == nullptr || g->items == nullptr) continue;
      // The boxes are taken afresh for each pair, since an earlier trim may have changed the items
      // of either group.
      if (!overlap(boxof(l->items), boxof(g->items))) continue;
      alive = trimloopgroup(l, g, loopgroups, a);
    }
    l = next;
  }
}

// Matching pieces are taken off the chain, joined pairwise along each fold line and put back at
// its end, so the order of the chain changes. Only neighbours in piece order are tried, so pieces
// along one line join when they stand in the chain in the line's direction.
void joinfoldpieces(const zfolddata* folddata, int32_t nfolddata, zitemlistnode** chain) {
  // The four-item pieces with one fold item leave the chain.
  struct zpiece {
    zitemlistnode* group;
    // Set once the group has passed to a later entry; both entries then point to the same group,
    // and this one must be skipped.
    bool joined;
  };
  std::vector<zpiece> pieces;
  auto folditem = [](const zitemlistnode* g) {
    zitem* f = nullptr;
    for (zitem* it = g->items; it != nullptr; it = it->next)
      if (foldcodedrule(itemrule(it))) f = it;
    return f;
  };
  for (zitemlistnode** at = chain; *at != nullptr;) {
    zitemlistnode* g = *at;
    int folds = 0;
    for (const zitem* it = g->items; it != nullptr; it = it->next) folds += foldcodedrule(itemrule(it)) ? 1 : 0;
    if ((g->value == 3 || g->value == 4) && countof(g->items) == 4 && folds == 1) {
      *at = g->next;
      g->next = nullptr;
      pieces.push_back({g, false});
    } else {
      at = &g->next;
    }
  }
  if (pieces.empty()) return;
  // Turns the ring so that the given item comes first, without changing its path. The item must be
  // in the list, or the search runs off its end.
  auto rotateto = [](zitemlistnode* g, zitem* first) {
    if (g->items == first) return;
    zitem* tail = g->items;
    while (tail->next != nullptr) tail = tail->next;
    zitem* before = g->items;
    while (before->next != first) before = before->next;
    before->next = nullptr;
    tail->next = g->items;
    g->items = first;
  };
  for (int32_t d = 0; d < nfolddata; ++d)
    for (const zitem* line = folddata[d].line; line != nullptr; line = line->next) {
      std::vector<size_t> on;
      for (size_t k = 0; k < pieces.size(); ++k) {
        if (pieces[k].joined) continue;
        const zitem* f = folditem(pieces[k].group);
        zcoord_tag m{0, 0};
        igetmidpt_impl(f, &m);
        if (iperplinedist_impl(m, line) < 0.005f) on.push_back(k);
      }
      for (size_t i = 0; i + 1 < on.size(); ++i) {
        zitemlistnode* p = pieces[on[i]].group;
        zitemlistnode* q = pieces[on[i + 1]].group;
        zitem* pf = folditem(p);
        zitem* qf = folditem(q);
        rotateto(p, pf);
        rotateto(q, qf);
        // p: fold, joint side, far side, other side; q likewise.
        zitem* joint = p->items->next;
        zitem* far = joint->next;
        zitem* qlast = q->items->next->next->next;
        // The pieces must share a whole side. With p's fold from (0,0) to (1,0) and its joint side
        // up to (1,0.2), q's fold has to start at (1,0) and q's last side at (1,0.2).
        if (!near5(itemend(pf), itemstart(qf)) || !near5(itemstart(far), itemstart(qlast))) continue;
        rotateto(p, far);  // far, other, fold, joint
        pf->next = nullptr;  // the joint side goes
        ideleteitem_impl(&joint);
        q->items->next->next->next = nullptr;
        ideleteitem_impl(&qlast);
        // p's fold item is stretched to the end of q's, and q's two remaining sides follow it. Two
        // pieces of four items thus give one of five: far side, other side, long fold, then q's
        // two sides.
        const zcoord_tag e = itemend(qf);
        setitemend(1, &e, pf);
        pf->next = qf->next;
        qf->next = nullptr;
        ideleteitem_impl(&qf);
        // q's sides now belong to p, so q is emptied before it is freed.
        q->items = nullptr;
        freelistchain(&q);
        // The joined group moves to the later entry so that the next pair goes on from it: of
        // pieces 0, 1 and 2, entry 1 holds 0+1 after the first step and entry 2 holds all three
        // after the second.
        pieces[on[i + 1]].group = p;
        pieces[on[i]].joined = true;
      }
    }
  zitemlistnode** tail = chain;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (const zpiece& k : pieces) {
    if (k.joined) continue;
    *tail = k.group;
    tail = &k.group->next;
  }
}

namespace {

// The rules that make an item the key edge of a strip region. Rule 1 is not among them, as
// splitbendstripregions takes it only when none of these is found.
bool bendkeyrule(int t) {
  return (t >= 2 && t <= 6) || t == 8 || t == 9 || t == 15 || t == 206 || t == 223 || t == 224 ||
         (t >= 251 && t <= 256) || t == 101 || t == 103 || t == 108 || t == 109;
}

// Takes over the first item, which must run from d to a; three rule-14 lines from a through b and
// c to d close the ring. Sides under 0.005 are then cleared away, so the result can have fewer
// than four items.
zitem* quadof(zitem* first, zcoord_tag a, zcoord_tag b, zcoord_tag c, zcoord_tag d) {
  zitem* head = first;
  zitem* tail = first;
  tail->next = nullptr;
  for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, d}}) {
    zitem* l = straightline(p, q, 14);
    tail->next = l;
    tail = l;
  }
  int count = 0;
  deleteshortitems(&head, &count, 0.005f);
  return head;
}

// The point lies inside the ring, more than 0.005 from its outline.
bool wellinside(const zitem* ring, zcoord_tag p) {
  bool in = false;
  for (const zitem* it = ring; it != nullptr; it = it->next) {
    const zcoord_tag a = itemstart(it), b = itemend(it);
    // Counts the crossings to the left of the point, reading each item as its chord. A vertex
    // level with the point counts for one of two items passing through it, and level items are
    // skipped, so the division never meets a zero height.
    if ((a.y > p.y) != (b.y > p.y) && p.x > a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x)) in = !in;
  }
  return in && idistfromlines_impl(p, ring) > 0.005f;
}

// The two rings share some area: a vertex or item middle of one lies well
// inside the other, or their outlines cross. Rings that only touch share
// none.
bool shareanarea(const zitem* a, const zitem* b) {
  for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, a}})
    for (const zitem* it = p; it != nullptr; it = it->next) {
      zcoord_tag m{0, 0};
      igetmidpt_impl(it, &m);
      if (wellinside(q, itemstart(it)) || wellinside(q, m)) return true;
    }
  // Two strips can cross with no vertex or item middle of one inside the other, so the crossing
  // test has to follow.
  return outlinescross(a, b) || outlinescross(b, a);
}

// The group takes over the new items; with null it stays in the chain empty until cutbendregions
// drops it.
void emptyinto(zitemlistnode* g, zitem* items) {
  idelitemlist_impl(&g->items);
  g->items = items;
}

}  // namespace

// Each kind-2 region with a key edge is replaced by a row of quads. From the key edge the outline
// is followed both ways at once, and points the same number of steps away are joined across.
void splitbendstripregions(const zfolddesign* design, zitemlistnode* chain) {
  for (zitemlistnode* g = chain; g != nullptr; g = g->next) {
    if (g->value != 2 || g->items == nullptr) continue;
    std::vector<zitem*> v;
    for (zitem* it = g->items; it != nullptr; it = it->next) v.push_back(it);
    const int n = static_cast<int>(v.size());
    int p = -1;
    for (int k = 0; k < n; ++k)
      if (bendkeyrule(itemrule(v[static_cast<size_t>(k)]))) p = k;
    // Rule 1 is the second choice; a region without either keeps its kind and its items. In both
    // searches the last match wins.
    if (p < 0)
      for (int k = 0; k < n; ++k)
        if (itemrule(v[static_cast<size_t>(k)]) == 1) p = k;
    if (p < 0) continue;
    zitem* key = v[static_cast<size_t>(p)];
    const int code = itemrule(key);
    // For a narrow region the quad between steps 1 and 2 is left out of the row.
    const bool narrow = code == 4 || code == 9 ||
                        (design->bentfolds == 1 && std::fabs(foldradiusatitem(design, key)) > 1e-5f);
    // Wraps round the ring in both directions. The added n is needed because the remainder of a
    // negative number is negative: with n = 12 and p = 0, k = -1 gives item 11.
    auto at = [&](int k) { return v[static_cast<size_t>(((p + k) % n + n) % n)]; };
    zcoord_tag A[6], B[6];
    A[0] = itemend(key);
    B[0] = itemstart(key);
    // In a ring of twelve items with the key at 0, A takes the ends of items 1 to 5 and B the
    // starts of items 11 to 7, which leaves item 6 as the far end.
    for (int k = 1; k <= 5; ++k) A[k] = itemend(at(k)), B[k] = itemstart(at(-k));
    // The key edge is copied because the region's own items, the key among them, are deleted once
    // the quads are built.
    zitem* first = icopyitem_impl(key);
    first->next = nullptr;
    zitemlistnode* after = g->next;
    zitemlistnode* tail = g;
    zitem* firstquad = quadof(first, A[0], A[1], B[1], B[0]);
    for (int i = 1; i < 5; ++i) {
      if (narrow && i == 1) continue;
      zitem* side = straightline(B[i], A[i], 14);
      zitemlistnode* q = alloclistnode();
      q->items = quadof(side, A[i], A[i + 1], B[i + 1], B[i]);
      q->value = 3;
      tail->next = q;
      tail = q;
    }
    tail->next = after;
    emptyinto(g, firstquad);
    g->value = 4;
    // The walk goes on after the new quads.
    g = tail;
  }
}

namespace {

// The loop's items split where they cross the region's outline, so that the
// loop carries a vertex under every crossing; the region's items stay.
void splitloopatregion(zholesec* loop, const zitem* region) {
  if (loop->items == nullptr || region == nullptr) return;
  zitemtree* ta = nullptr;
  zitemtree* tb = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(region, nullptr), 1, &ta);
  treeadditems(nullptr, loop->items, 1, &tb);
  // The loop's own items went into the tree, so the record lets go of them until they are read
  // back with their new vertices.
  loop->items = nullptr;
  if (ta != nullptr && tb != nullptr) intersecttrees(ta, tb, 0.005f);
  if (tb != nullptr) gettreeitems(tb, &loop->items);
  unmarkitemtypes(loop->items);
  // The loop owns its items again, so its tree is released without them, while the region's tree
  // is deleted along with its copy.
  releasetree(&tb);
  if (ta != nullptr) ideletetree_impl(&ta);
}

}  // namespace

void cutbendregions(const zfolddesign* design, zholesec* loops, float meshsize, zitemlistnode** chain) {
  // This has to come first, so that the loops below cut the quads and not the whole strip.
  splitbendstripregions(design, *chain);
  // The records are kept, not their item lists, because splitloopatregion replaces a loop's items
  // during the cuts.
  std::vector<std::pair<zholesec*, zbox>> cutters;
  for (zholesec* l = loops; l != nullptr; l = l->next)
    if (l->cls != 3 && l->items != nullptr) cutters.push_back({l, boxof(l->items)});
  // Region by region, each loop in turn cuts every piece the region has
  // become so far; the pieces follow the region in the chain. Without a
  // closed loop nothing is cut, but the regions are still smoothed and
  // the empty ones dropped.
  for (zitemlistnode* g = *chain; g != nullptr && !cutters.empty(); g = g->next) {
    if (g->value < 2 || g->value > 4 || g->items == nullptr) continue;
    std::vector<zitemlistnode*> pieces{g};
    std::vector<zbox> boxes{boxof(g->items)};
    zitemlistnode* after = g->next;
    for (const auto& [l, lb] : cutters) {
      // The count is fixed before the cuts, so pieces made by this loop are not cut by it again;
      // the next loop meets them all.
      const size_t n = pieces.size();
      for (size_t k = 0; k < n; ++k) {
        zitemlistnode* r = pieces[k];
        if (r->items == nullptr || !overlap(boxes[k], lb)) continue;
        // A loop that only touches the region leaves it as it is.
        if (!shareanarea(r->items, l->items)) {
          splitloopatregion(l, r->items);
          r->value = 3;
          continue;
        }
        zitem* left = subtractloops(r->items, l->items);
        // The loop is split while the region's old items still exist, as the next step deletes
        // them. When nothing is left of the region, the loop needs no vertices on it.
        if (left != nullptr) splitloopatregion(l, r->items);
        emptyinto(r, nullptr);
        bool firstloop = true;
        while (left != nullptr) {
          zitem* head = left;
          zitem* end = left;
          while (end->next != nullptr && near5(itemend(end), itemstart(end->next))) end = end->next;
          left = end->next;
          end->next = nullptr;
          zitemlistnode* q = r;
          // The first run takes the place of the piece that was cut and every further one gets a
          // group of its own. The boxes must grow in step with the pieces, as both are read by the
          // same index.
          if (!firstloop) {
            q = alloclistnode();
            pieces.push_back(q);
            boxes.push_back({});
          }
          q->items = head;
          q->value = 3;
          if (firstloop) boxes[k] = boxof(head);
          else boxes.back() = boxof(head);
          firstloop = false;
        }
      }
    }
    zitemlistnode* tail = g;
    for (size_t k = 1; k < pieces.size(); ++k) {
      tail->next = pieces[k];
      tail = pieces[k];
    }
    tail->next = after;
    // The walk skips the pieces just linked in, which have already met every loop.
    g = tail;
  }
  for (zitemlistnode* g = *chain; g != nullptr; g = g->next) {
    if (g->value == 1 || g->items == nullptr) continue;
    // Thin regions are passed over. One of 10 by 0.01 has area 0.1 against a limit of about 0.3
    // and stays as it is; one of 10 by 1 has area 10 against 0.33 and is smoothed.
    if (std::fabs(calcchainarea(g->items)) > 0.015f * listlength(g->items))
      mergeshortitems(&g->items, 0.5f * meshsize, 0.025f);
  }
  // Walking by the link itself lets the first group of the chain be dropped like any other.
  for (zitemlistnode** at = chain; *at != nullptr;) {
    zitemlistnode* g = *at;
    if (g->items != nullptr) {
      at = &g->next;
      continue;
    }
    *at = g->next;
    g->next = nullptr;
    freelistchain(&g);
  }
}
