// Perforation paths of the sample table ("PERFS"): the perforation-like
// rules cleaned, resequenced into runs and cut back at their ends; inside
// cuts that touch the one-up outline turned to start on it; and the split
// of an item at a point.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/reseq.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/mfg/toolpaths.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

using namespace samplegeom;

namespace {

// Shared scratch for keepnicks, which overwrites it at each call. The bridge data passed in must
// therefore not be this object, or its nick count would be zeroed before it is read.
zbridgedata gsplit;  // large; the core runs on one thread

// Visits the left branch before the right, so items come in tree order. An include node ends the
// descent, so what hangs below it is not seen.
template <typename F>
void walkleaves(const zitemtree* n, F&& fn) {
  if (n == nullptr || n->kind == TREE_INCLUDE) return;
  if (n->kind == TREE_LEAF) {
    if (n->item != nullptr) fn(n->item);
    return;
  }
  walkleaves(n->left, fn);
  walkleaves(n->right, fn);
}

// Walks by the address of the link, so removing the first item needs no special case. The
// successor is stored in the link before the item is deleted.
void dropitems(zitem** list, bool (*drop)(const zitem*)) {
  for (zitem** l = list; *l != nullptr;) {
    zitem* it = *l;
    if (drop(it)) {
      *l = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      l = &it->next;
    }
  }
}

// Nicks of the item between two positions, moved by the shift.
void keepnicks(zitem* item, const zbridgedata& from, float lo, float hi, float shift, bool dropfirst) {
  // The whole record is copied first, so everything besides the nicks carries over; then the nick
  // list is refilled. With lo 40, hi 100 and shift 40, a nick at 55 lands at 15.
  zbridgedata& r = gsplit;
  r = from;
  r.nickcount = 0;
  for (int k = 0; k < std::min<int>(from.nickcount, kMaxNicks); ++k) {
    const float p = from.nickcentres[k];
    // Both limits are inclusive, so a nick exactly on the cut passes for both halves of a split.
    if (p < lo || p > hi) continue;
    r.nickcentres[r.nickcount] = p - shift;
    r.nickwidths[r.nickcount] = from.nickwidths[k];
    ++r.nickcount;
  }
  // Takes out a nick sitting on the new start. The first half has kept that nick at its end, so it
  // would otherwise be there twice.
  if (dropfirst && r.nickcount > 0 && r.nickcentres[0] < kTol) {
    for (int k = 1; k < r.nickcount; ++k) {
      r.nickcentres[k - 1] = r.nickcentres[k];
      r.nickwidths[k - 1] = r.nickwidths[k];
    }
    --r.nickcount;
  }
  // With no nicks and no other bridge count left, null is passed instead of an empty record.
  setitembridges(r.nickcount > 0 || r.count > 0 ? &r : nullptr, item);
}

}  // namespace

// Shortens the item to the part before the point and returns a new item for the rest, or null when
// the item is not a line item. The new item is not linked to anything; the caller has to link or
// delete it.
zitem* splititemat(zitem* item, zcoord_tag point) {
  if (!isline(item)) return nullptr;
  zlineitem* line = asline(item);
  // Copied by value, because line->geom is overwritten below while both pieces are still cut from
  // the full geometry.
  const zgeomline orig = line->geom;
  float off = 0, d = 0;
  project(orig, point, &off, &d);
  // A point beyond either end is pulled back to that end, which leaves one piece with zero length.
  d = std::clamp(d, 0.0f, orig.length);
  static zbridgedata held;
  const bool nicked = igetbridgedata_impl(item, &held) == 1 && held.nickcount > 0;
  // Copied before the item is shortened, so the second piece starts with the same attributes.
  zitem* copy = icopyitem_impl(item);
  copy->next = nullptr;
  setpiece(orig, 0, d, &line->geom);
  setpiece(orig, d, orig.length, &asline(copy)->geom);
  if (nicked) {
    const zbridgedata h = held;
    keepnicks(copy, h, d, orig.length, d, true);
    keepnicks(item, h, 0, d, 0, false);
  }
  return copy;
}

// Shortens from the end alone; starts stay where they are, so the direction left by the
// resequencing decides which end is cut back.
void trimperfends(zitem* list, float cutback) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    zgeomline& g = asline(i)->geom;
    const float L = g.length;
    float D = L - cutback;
    // Keeps a stub of 0.2 when the cutback would leave less: length 10 with cutback 3 gives 7, but
    // length 3 with cutback 2.9 gives 0.2.
    if (cutback > L - 0.2f) D = 0.2f;
    zcoord_tag e;
    if (isarc(i)) {
      const float r = std::hypot(g.startx - g.centrex, g.starty - g.centrey);
      float a0 = r < 1e-6f ? 1.5707963f : std::atan2(g.starty - g.centrey, g.startx - g.centrex);
      if (a0 < 0) a0 += 6.2831853f;
      // Arc length over radius gives the angle, and the sign of the sweep gives the direction.
      // With radius 10 and D 5 the new end lies 0.5 radians from the start.
      const float a = g.sweep > 0 ? a0 + D / r : a0 - D / r;
      e = {g.centrex + r * std::cos(a), g.centrey + r * std::sin(a)};
      g.endx = e.x;
      g.endy = e.y;
      g.sweep = (g.sweep > 0 ? 1.0f : -1.0f) * D / r;
      g.length = D;
      continue;
    }
    // A straight item without length has no direction to scale, and the division below would fail.
    if (L <= 0) continue;
    e = {g.startx + (D / L) * (g.endx - g.startx), g.starty + (D / L) * (g.endy - g.starty)};
    g.endx = e.x;
    g.endy = e.y;
    g.length = D;
  }
}

// Collects copies of the perforation-like rules into three runs, prepares each run on its own,
// then joins them into one list that becomes the "PERFS" section. The source items are not
// changed. Without a section or a matching rule nothing is added.
void makeperfpaths(const zsampleparams* settings, const zenviron* sectionenv) {
  if (sectionenv == nullptr || sectionenv->node == nullptr) return;
  zitem* runs[3] = {nullptr, nullptr, nullptr};
  zitem* tails[3] = {nullptr, nullptr, nullptr};
  walkleaves(sectionenv->node, [&](const zitem* it) {
    if (!isline(it)) return;
    const int code = rulecode(it);
    const int run = code == 3 ? 0 : (code == 4 || code == 7) ? 1 : code == 9 ? 2 : -1;
    if (run < 0) return;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    setrule(c, code == 3 ? 3 : code == 9 ? 128 : 4);
    appenditemtail(c, &runs[run], &tails[run]);
  });
  if (runs[0] == nullptr && runs[1] == nullptr && runs[2] == nullptr) return;
  const float cutback = settings != nullptr ? settings->perfcutback : 0.0f;
  const zdoc_tag* cur = getcurdoc();
  const float unit = cur != nullptr ? cur->unitscale : 25.4f;
  zitem* all = nullptr;
  for (int r = 0; r < 3; ++r) {
    if (runs[r] == nullptr) continue;
    dropitems(&runs[r], [](const zitem* i) { return lengthof(i) < kTol; });
    insertgaplinks(&runs[r]);
    reseqlines(0, unit, &runs[r]);
    // Items of code 0 may go only after reseqlines has worked on the list with its gap links in
    // place.
    dropitems(&runs[r], [](const zitem* i) { return rulecode(i) == 0; });
    expandbeziers(sectionenv->document, &runs[r]);
    joincollinearitems(0, nullptr, 0.0254f, &runs[r]);
    // Trimmed after the collinear items are joined, or each segment of a straight run would lose
    // its own end. Run 0 gets the full cutback, the others half: 3 becomes 1.5.
    trimperfends(runs[r], r == 0 ? cutback : cutback * 0.5f);
    iappitemlist_impl(runs[r], &all);
  }
  if (all == nullptr) return;
  addlistsection(sectionenv->document, all, "PERFS", lastitemnum(sectionenv->node) + 100, sectionenv->node);
}

// Prunes the tree with a box of 0.01 around the point, then measures the exact distance at the
// leaves. The search ends at the first hit.
bool pointonitems(zcoord_tag point, const zenviron* env) {
  if (env == nullptr || env->node == nullptr) return false;
  const zsize_tag box{point.x - 0.01f, point.x + 0.01f, point.y - 0.01f, point.y + 0.01f};
  bool found = false;
  struct walk {
    static void node(const zitemtree* n, const zsize_tag& box, zcoord_tag p, bool* found) {
      if (n == nullptr || *found || n->kind == TREE_INCLUDE) return;
      const bool meets = n->extent.xmin <= box.xmax && box.xmin <= n->extent.xmax && n->extent.ymin <= box.ymax &&
                         box.ymin <= n->extent.ymax;
      if (n->kind == TREE_LEAF) {
        if (meets && isline(n->item) && distancetoitem(asline(n->item)->geom, p) <= kTol) *found = true;
        return;
      }
      // An inverted extent (xmin above xmax) says nothing about the children, so such a branch is
      // searched instead of skipped.
      if (n->extent.xmin <= n->extent.xmax && !meets) return;
      node(n->left, box, p, found);
      node(n->right, box, p, found);
    }
  };
  walk::node(env->node, box, point, &found);
  return found;
}

// Turns or splits the chains under "INSIDE" so that they start on the items of l1env. A chain
// whose end is not on them is left alone, wherever it starts.
void orientinsidecuts(const zsampleparams* settings, const zenviron* l1env, zitemtree* cuts) {
  zitemtree* inside = samplesubsection(cuts, "INSIDE");
  if (inside == nullptr) return;
  // Gathered first, so the tree is not being walked while replacesectionitems changes it.
  std::vector<zitemtree*> subs;
  foreachsectionentry(inside, [&](zitemtree* n) {
    if (n->header != nullptr && n->kind != TREE_INCLUDE && n->firstnum <= 30000) subs.push_back(n);
  });
  for (zitemtree* S : subs) {
    zitem* items = gettreeitems(S, nullptr);
    if (items == nullptr) continue;
    zcoord_tag P, E;
    chainends(items, &P, &E);
    const bool atstart = pointonitems(P, l1env);
    const bool atend = pointonitems(E, l1env);
    if (!atend) continue;
    zitem* chain = icopyitemlist_impl(items, nullptr);
    if (!atstart) {
      // Only the end touches, so reversing the whole chain makes it start there.
      reverseitemlist(&chain);
    } else {
      // Both ends touch, so one direction cannot serve both. Without splitcuts the working copy is
      // dropped and the section stays as it was.
      if (settings == nullptr || settings->splitcuts == 0) {
        idelitemlist_impl(&chain);
        continue;
      }
      // The first item keeps its direction and the rest is reversed: A, B, C becomes A, then C and
      // B turned round, so both parts start on an outer end.
      if (chain->next != nullptr) {
        zitem* rest = chain->next;
        chain->next = nullptr;
        reverseitemlist(&rest);
        chain->next = rest;
      } else {
        const zgeomline& g = asline(chain)->geom;
        // A single item is halved instead. A line of length 40 becomes 0 to 20 followed by 40 to
        // 20.
        zitem* second = splititemat(chain, pointalong(g, g.length / 2));
        if (second != nullptr) {
          reverseitem(second);
          chain->next = second;
        }
      }
    }
    replacesectionitems(S == nullptr ? nullptr : (l1env != nullptr ? l1env->document : nullptr), S, chain);
  }
}
