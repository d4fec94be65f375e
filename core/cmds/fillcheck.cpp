// Whether a set of lines can be filled as a colour area: it must close into
// loops without crossing itself.
#include "core/cmds/fillcheck.h"

#include <cmath>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/lang/message.h"

namespace {

// Decides fillability in two stages on a temporary tree of the referenced items. First, copies of
// the items are joined into chains and different chains are tested against each other; a crossing
// leaves markers and ends the check. Otherwise the tree goes through loop forming, and the length
// found in loops is compared with the total length. Messages raised on the way are cleared, so the
// caller learns the outcome from the result and the markers alone.
constexpr int kMaxMarkers = 20;
constexpr float kEndClearance = 0.015f;
constexpr float kPi = 3.14159265f;

// Extents that merely touch count as overlapping.
bool overlap(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// Where two line or arc items cross: up to two points with their positions
// along each item.
struct zcrossing {
  zcoord_tag point;
  float posa, posb;
};

int crossings(const zgeomline& a, const zgeomline& b, zcrossing out[2]) {
  int16_t count = 0;
  zcoord_tag p1{}, p2{};
  intwithin(&a, &b, 0.0f, &count, &p1, &p2);
  if (count <= 0) return 0;
  // The positions come from the shared intersection stage, which the next intersection overwrites,
  // so they are copied out at once.
  out[0] = {intstage.pta1, intstage.posa1, intstage.posb1};
  if (count > 1) out[1] = {intstage.pta2, intstage.posa2, intstage.posb2};
  return count > 1 ? 2 : 1;
}

zitem* marker(float x, float y, float size) {
  const float r = size / 2.0f;
  // The circle starts and ends at its lowest point. For size 4 the radius is 2 and the length
  // about 12.57.
  const zcoord_tag low{x, y - r};
  zlineitem* c = newlineitem(&low, &low);
  c->typecode = 14;
  c->geom.radius = r;
  c->geom.centrex = x;
  c->geom.centrey = y;
  c->geom.sweep = 2.0f * kPi;
  c->geom.length = kPi * size;
  return c;
}

}  // namespace

bool crossingmarkers(const zsize_tag* extent, const zitemgroup* chains, zitem** markers) {
  const float size = 0.02f * ((extent->xmax - extent->xmin) + (extent->ymax - extent->ymin));
  int made = 0;
  for (const zitemgroup* a = chains; a != nullptr && made < kMaxMarkers; a = a->next) {
    const float alen = listlength(a->items);
    // Starting after a takes each pair of chains once and never tests a chain against itself.
    for (const zitemgroup* b = a->next; b != nullptr && made < kMaxMarkers; b = b->next) {
      if (!overlap(a->extent, b->extent)) continue;
      const float blen = listlength(b->items);
      float apos = 0.0f;
      for (const zitem* i = a->items; i != nullptr && made < kMaxMarkers; i = i->next) {
        const float ilen = itemlength(i);
        float bpos = 0.0f;
        // When i is not a line this loop is skipped, but its length is still added to apos so
        // later positions stay right.
        for (const zitem* j = b->items; i->type == ITEM_LINE && j != nullptr && made < kMaxMarkers; j = j->next) {
          const float jlen = itemlength(j);
          zcrossing found[2];
          const int n = j->type == ITEM_LINE ? crossings(asline(i)->geom, asline(j)->geom, found) : 0;
          for (int k = 0; k < n && made < kMaxMarkers; ++k) {
            // Adding the lengths of the earlier items turns a position on one item into a position
            // along the whole chain. The clearance therefore applies at the chain's two ends, not
            // at joints inside it.
            const float pa = apos + found[k].posa, pb = bpos + found[k].posb;
            if (pa > kEndClearance && pa < alen - kEndClearance && pb > kEndClearance && pb < blen - kEndClearance) {
              appenditem(markers, marker(found[k].point.x, found[k].point.y, size));
              ++made;
            }
          }
          bpos += jlen;
        }
        apos += ilen;
      }
    }
  }
  return made > 0;
}

int icheckfilllines_impl(zdoc_tag* doc, zview_tag* /*view*/, zselitemref* refs, zitem** markers) {
  if (doc == nullptr || refs == nullptr || markers == nullptr) return 0;
  zsearch* state = nullptr;
  startsearch(&refs->env, nullptr, refs, 0, &identitytrans, nullptr, 2, &state);
  if (state == nullptr) {
    clearmsg();
    return 0;
  }
  zitemtree* tree = nullptr;
  treefromsearch(&state, 0, &tree, nullptr);
  clearmsg();
  if (tree == nullptr || treenodeempty(tree)) {
    if (tree != nullptr) ideletetree_impl(&tree);
    return 0;
  }
  // The extent is copied because the tree may be gone after loop forming.
  const zsize_tag extent = tree->extent;
  zitem* items = nullptr;
  gettreeitems(tree, &items);
  const float total = listlength(items);
  zitem* tail = nullptr;
  // Chaining relinks what it is given, so it gets copies and the tree's own items stay intact for
  // formloops.
  zitem* copies = icopyitemlist_impl(items, &tail);
  zitemgroup* chains = additemstosection(doc, copies, 0, 0.005f);
  const bool crossed = crossingmarkers(&extent, chains, markers);
  freeitemgroups(chains);
  clearmsg();
  if (crossed) {
    ideletetree_impl(&tree);
    return 2;
  }
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  formloops(0, 0.254f, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gaps);
  // Loop forming receives the address of the tree pointer and may leave it null.
  if (tree != nullptr) ideletetree_impl(&tree);
  clearmsg();
  // Two sums are kept: all length in loops, and the same without code 99. With a total of 100, 97
  // in loops passes the first test, but if 5 of those are code 99, only 92 counts and the result
  // is 2.
  float inloops = 0.0f, counted = 0.0f;
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    zitem* list = r->items;
    if (list == nullptr && r->tree != nullptr) gettreeitems(r->tree, &list);
    for (const zitem* i = list; i != nullptr; i = i->next) {
      const float l = itemlength(i);
      inloops += l;
      if (static_cast<const zitemhdr*>(i)->typecode != 99) counted += l;
    }
  }
  deletelooplist(&loops);
  // Stray bits of under 4% are taken as drafting leftovers.
  if (total - inloops >= 0.04f * total) return 2;
  return counted >= 0.96f * total ? 1 : 2;
}
