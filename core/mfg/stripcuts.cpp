// The cut lines and nicks of the sample output of every output sub-document
// gathered into "SCUTS" at the output root, duplicate nicks dropped and
// short cut pieces at nicks absorbed into their longer neighbours.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/mfg/overlaps.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

using namespace samplegeom;

namespace {

constexpr int kSampleCut = 120;
// Serves during collection to tell cuts found under a STRIP section from the others;
// collectstripcuts turns it back into 120 before the cuts are filed.
constexpr int kStripRule = 93;
constexpr int kNickRule = 17;

// Boxes that merely touch count as meeting.
bool boxmeets(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// Calls fn for each leaf whose extent meets the box, skipping whole branches that lie clear of it.
// fn may change an item but must not rebuild the tree, as the walk is still inside it.
template <typename F>
void leavesin(zitemtree* n, const zsize_tag& box, F&& fn) {
  if (n == nullptr || n->kind == TREE_INCLUDE) return;
  if (n->kind == TREE_LEAF) {
    if (n->item != nullptr && boxmeets(n->extent, box)) fn(n);
    return;
  }
  // An inner node whose extent is inverted tells nothing about its contents, so it is entered
  // instead of skipped.
  if (n->extent.xmin <= n->extent.xmax && !boxmeets(n->extent, box)) return;
  leavesin(n->left, box, fn);
  leavesin(n->right, box, fn);
}

template <typename F>
void allleaves(zitemtree* n, F&& fn) {
  leavesin(n, {-1e30f, 1e30f, -1e30f, 1e30f}, fn);
}

// gettreeitems links items the tree still owns. The copy outlives the deletion of the tree.
zitem* treeitemscopy(zitemtree* t) { return icopyitemlist_impl(gettreeitems(t, nullptr), nullptr); }

}  // namespace

// Marks duplicates with rule 0 and then rebuilds the tree from the items left. Nothing is deleted
// while pointers into the old tree are in use.
void dropduplicatenicks(znicktreeholder* holder) {
  if (holder == nullptr || holder->tree == nullptr) return;
  zitemtree* tree = holder->tree;
  std::vector<zitem*> nicks;
  allleaves(tree, [&](zitemtree* n) { nicks.push_back(n->item); });
  bool dropped = false;
  for (zitem* P : nicks) {
    // A nick already dropped has rule 0 and may not drop others, so the first of a group of
    // duplicates survives.
    if (rulecode(P) <= 0 || !isline(P)) continue;
    const zgeomline& g = asline(P)->geom;
    zsize_tag box{std::fmin(g.startx, g.endx) - kTol, std::fmax(g.startx, g.endx) + kTol,
                  std::fmin(g.starty, g.endy) - kTol, std::fmax(g.starty, g.endy) + kTol};
    leavesin(tree, box, [&](zitemtree* n) {
      zitem* Q = n->item;
      if (Q == P || !isline(Q) || rulecode(Q) <= 0) return;
      float o1 = 0, a = 0, o2 = 0, b = 0;
      project(g, startof(Q), &o1, &a);
      project(g, endof(Q), &o2, &b);
      // Q is a duplicate when both its ends lie within 0.1 of P's line and their stretches
      // overlap. Against a P of length 10, a Q from 8 to 14 along it is dropped, while one from 10
      // to 16 only touches and stays.
      if (o1 >= 0.1f || o2 >= 0.1f) return;
      const float d = std::fmin(a, b), e = std::fmax(a, b);
      if (d < g.length && e > 0) {
        setrule(Q, 0);
        dropped = true;
      }
    });
  }
  if (!dropped) return;
  zitem* items = treeitemscopy(tree);
  for (zitem** l = &items; *l != nullptr;) {
    zitem* it = *l;
    if (rulecode(it) == 0) {
      *l = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      l = &it->next;
    }
  }
  ideletetree_impl(&holder->tree);
  if (items != nullptr) treeadditems(nullptr, items, 0, &holder->tree);
}

// For each nick the longest and the shortest cut running parallel to it nearby are found. If the
// short one is under 1.2 times R and shares an end with the long one, the long cut is extended
// over it and the short one removed. With a nick of length 1 and an extra of 0.5, R is 1.5 and the
// limit 1.8.
void mergenickcuts(const zsampleparams* settings, zdoc_tag* doc, zitemtree* nicktree, zitemtree* cuttree) {
  if (nicktree == nullptr || cuttree == nullptr) return;
  const float A = nickextra(settings, doc, true);
  std::vector<zitem*> nicks;
  allleaves(nicktree, [&](zitemtree* n) { nicks.push_back(n->item); });
  for (zitem* N : nicks) {
    if (!isline(N)) continue;
    const zgeomline& g = asline(N)->geom;
    const float R = g.length + A;
    const zcoord_tag T = starttangent(N);
    const zcoord_tag M = pointalong(g, g.length / 2);
    const zsize_tag box{std::fmin(g.startx, g.endx) - R, std::fmax(g.startx, g.endx) + R,
                        std::fmin(g.starty, g.endy) - R, std::fmax(g.starty, g.endy) + R};
    zitemtree* longest = nullptr;
    zitemtree* shortest = nullptr;
    float ll = -1, sl = 1e10f;
    leavesin(cuttree, box, [&](zitemtree* n) {
      zitem* F = n->item;
      if (!isline(F)) return;
      const zgeomline& f = asline(F)->geom;
      zcoord_tag U;
      if (isarc(F)) {
        // The direction of the arc at the middle of the nick, at right angles to the radius
        // through M.
        U = {(f.centrey - M.y) / f.radius, (M.x - f.centrex) / f.radius};
        if (f.sweep < 0) U = {-U.x, -U.y};
      } else {
        U = f.length > 0 ? zcoord_tag{(f.endx - f.startx) / f.length, (f.endy - f.starty) / f.length} : zcoord_tag{0, 0};
      }
      // The cross product of the two directions is the sine of their angle, so cuts more than
      // about 3 degrees off the nick are ignored. A cut of no length has U = (0, 0) and passes, so
      // it can be absorbed.
      if (std::fabs(cross(T, U)) >= 0.05f) return;
      if (f.length > ll) {
        ll = f.length;
        longest = n;
      }
      if (f.length < sl) {
        sl = f.length;
        shortest = n;
      }
    });
    // One node in both roles means there was a single candidate and nothing to join.
    if (longest == nullptr || shortest == nullptr || longest == shortest || !(sl < 1.2f * R)) continue;
    zgeomline& L = asline(longest->item)->geom;
    const zgeomline& S = asline(shortest->item)->geom;
    // The ends are copied before L is changed. For L from (0, 0) to (20, 0) and S from (20, 0) to
    // (21.5, 0), S starts where L ends, so L's end moves to (21.5, 0).
    const zcoord_tag ss{S.startx, S.starty}, se{S.endx, S.endy}, ls{L.startx, L.starty}, le{L.endx, L.endy};
    // An arc keeps its sense and its sweep follows the moved end.
    if (same(ss, le)) {
      setgeomlineend(1, &se, &L);
    } else if (same(ss, ls)) {
      setgeomlineend(2, &se, &L);
    } else if (same(se, le)) {
      setgeomlineend(1, &ss, &L);
    } else if (same(se, ls)) {
      setgeomlineend(2, &ss, &L);
    } else {
      continue;
    }
    // The searches for the nicks still to come see the grown piece.
    itemextent(nullptr, longest->item, 1, &longest->extent);
    updateancestors(longest);
    // Taken out of the tree before it is deleted. Later nicks search the tree again and hold no
    // pointer to this node.
    unlinktreenode(shortest);
    ideletetree_impl(&shortest);
  }
}

// Takes over the list in *nicks and sets it to null, also when there is no output root. The
// finished nick tree goes to holder, whose owner must delete it; without a holder it is deleted at
// the end.
void collectstripcuts(const zsampleparams* settings, zdoc_tag* doc, zitemtree* outroot, zitem** nicks,
                      znicktreeholder* holder) {
  if (holder != nullptr) holder->tree = nullptr;
  if (outroot == nullptr) {
    if (nicks != nullptr) idelitemlist_impl(nicks);
    return;
  }
  zitem* cuts = nullptr;
  zitem* cuttail = nullptr;
  zitem* nicklist = nicks != nullptr ? *nicks : nullptr;
  if (nicks != nullptr) *nicks = nullptr;
  bool instrip = false;
  zitem* nicktail = nullptr;
  if (nicklist != nullptr) lastitem(nicklist, &nicktail);
  zenviron env;
  initenviron(doc, outroot, &env);
  // The callback owns every copy it gets: cuts and nicks join their lists, and anything else falls
  // through to the deletion.
  searchsectioncopies(&env, [&](zitem* c, int level) {
    c->next = nullptr;
    const bool path = c->type == ITEM_LINE || c->type == ITEM_BEZIER;
    if (c->type == ITEM_SECTION) {
      if (level <= 2 && std::memcmp(assection(c)->name, "STRIP", 5) == 0) instrip = true;
    } else if (path && rulecode(c) == kSampleCut) {
      if (instrip) setrule(c, kStripRule);
      appenditemtail(c, &cuts, &cuttail);
      return;
    } else if (path && rulecode(c) == kNickRule) {
      appenditemtail(c, &nicklist, &nicktail);
      return;
    }
    ideleteitem_impl(&c);
  });
  clearmsg();
  zitemtree* cuttree = nullptr;
  if (cuts != nullptr) treeadditems(doc, cuts, 0, &cuttree);
  znicktreeholder local{nullptr};
  znicktreeholder* h = holder != nullptr ? holder : &local;
  if (nicklist != nullptr) treeadditems(doc, nicklist, 0, &h->tree);
  if (h->tree != nullptr) dropduplicatenicks(h);
  // The sub-documents' own sample sections go once their contents have been copied above; the
  // other way round there would be nothing left to gather.
  if (doc != nullptr)
    for (zdoc_tag* d = doc->docchainnext; d != nullptr; d = d->docchainnext) {
      if (d->dockind != 5 || d->rootsection == nullptr) continue;
      for (const char* name : {"SCUT", "SPERFCUT", "NICKS"}) deletesamplesection(d->rootsection, name);
    }
  if (cuttree != nullptr) {
    checkoverlapdefault(cuttree, cuttree, 0.0254f);
    if (h->tree != nullptr) {
      // Overlaps among the cuts and against the nicks are settled before the merging compares
      // lengths.
      checkoverlapdefault(cuttree, h->tree, 0.0254f);
      mergenickcuts(settings, doc, h->tree, cuttree);
    }
    clearmsg();
  }
  const int highest = lastitemnum(outroot);
  zitem* list = nullptr;
  if (cuttree != nullptr) {
    list = treeitemscopy(cuttree);
    ideletetree_impl(&cuttree);
  }
  zitem* strip = nullptr;
  zitem* striptail = nullptr;
  // Moves the cuts marked 93 to a list of their own and restores rule 120, so that "SCUTS" starts
  // with them and the other cuts follow.
  for (zitem** l = &list; *l != nullptr;) {
    zitem* it = *l;
    if (rulecode(it) == kStripRule) {
      *l = it->next;
      it->next = nullptr;
      setrule(it, kSampleCut);
      appenditemtail(it, &strip, &striptail);
    } else {
      l = &it->next;
    }
  }
  iappitemlist_impl(list, &strip);
  if (strip != nullptr) addlistsection(doc, strip, "SCUTS", highest + 10, outroot);
  if (holder == nullptr && local.tree != nullptr) ideletetree_impl(&local.tree);
}
