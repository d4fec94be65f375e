// Air holes of the upper tool and the pusher drawn by two points.
#include <cmath>
#include <cstdio>

#include "core/geom/bezierexpand.h"
#include "core/geom/chainhelpers.h"
#include "core/geom/curves.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/style/tacks.h"
#include "mfg/blanking/blanking.h"
#include "mfg/blanking/blkplacing.h"
#include "mfg/blanking/blkvars.h"
#include "mfg/stripping/stripping.h"

using namespace blkplacing;

namespace {

// The hole items (consumed) with their tacks as a section tree; none when
// no tree can be made (the items are freed).
zitemtree* tackedhole(zdoc_tag* doc, zitem* items) {
  ztackparams t{};
  const bool tacks = readtackparams(doc, "TACK.STRIP.AHOLE.", 1, &t);
  clearmsg();
  if (!tacks) refreshlinelist(items);
  zitemtree* tree = nullptr;
  treeadditems(doc, items, 0, &tree);
  if (tree == nullptr) return nullptr;
  if (tacks) {
    const ztackrequest request{static_cast<int16_t>(t.type), t.side, t.width, t.distance};
    applytacks(doc, tree, &request);
  }
  clearmsg();
  return tree;
}

// The hole as the next "N<n>" entry of the section; n, 0 when not placed.
unsigned int placehole(zdoc_tag* doc, zview_tag* view, zplothints* hints, const char* path, zitem* items,
                       int16_t rule) {
  // A null list means AirHoleItems had nothing to draw. The test stands before GetOrCreateSection,
  // so a hole without size does not leave a new, empty section behind.
  if (items == nullptr) return 0;
  setrule(items, rule);
  int created = 0;
  zitemtree* parent = GetOrCreateSection(doc, path, 0, &created);
  if (parent == nullptr) {
    idelitemlist_impl(&items);
    return 0;
  }
  zitemtree* tree = tackedhole(doc, items);
  if (tree == nullptr) return 0;
  // The number continues from the parent's last one, and both the node and its name use it: after
  // a last number of 3 the hole is entered as 4 and named from 4.
  const int n = lastitemnum(parent) + 1;
  char name[kBlkTextSize];
  blknameairhole(n, name);
  // The tree does not hang below the parent yet, so freeing it here is enough and the section
  // stays as it was.
  if (n > kMaxItemNumber) {
    ideletetree_impl(&tree);
    return 0;
  }
  addsectionnode(tree, name, n, parent);
  tree->header->classcode = 1000;
  tree->header->parentnode = parent;
  updateancestors(tree);
  // Recorded last, when the node is linked and its class code and parent are set.
  RecordNewSecForUndo(doc, view, hints, tree);
  return static_cast<unsigned int>(n);
}

}  // namespace

// A shape of -1 stands for "not read": AirHoleItems refuses a negative shape, so no hole is drawn
// before ReadParams has succeeded.
void CIBlkAirHParams::ClearParams() {
  clearextent(&upperboard);
  shape = -1;
  inpusher = 0;
  inupper = 0;
}

// Clearing comes first, so a failed read leaves shape at -1 and both tool flags at 0 instead of
// the values of an earlier document. The read fails without a document or when the upper board's
// edge has no size to report.
int CIBlkAirHParams::ReadParams(zdoc_tag* doc) {
  ClearParams();
  char path[kBlkPathSize] = ":BLKUTOOL:EDGE";
  if (doc == nullptr || !GetSizeOfSection(doc, &path, &upperboard)) return 0;
  shape = static_cast<int32_t>(blkPairShape(doc));
  inpusher = static_cast<int32_t>(blkPairInp(doc));
  inupper = static_cast<int32_t>(blkPairInu(doc));
  return 1;
}

// For shape 2 the first point is the centre and the second lies on the circle; for the other
// shapes the two are opposite corners of the bounding box. The caller owns the returned list. Null
// comes back for unread parameters, when neither tool takes holes, and for points that span
// nothing.
zitem* CIBlkAirHParams::AirHoleItems(zdoc_tag* doc, zcoord_tag p1, zcoord_tag p2) {
  if (doc == nullptr || shape < 0 || (inpusher == 0 && inupper == 0)) return nullptr;
  zitem* items = nullptr;
  if (shape == 2) {
    // The distance between the points is the radius, so it is doubled for the diameter: (0,0) and
    // (3,4) are 5 apart and give a circle of 10.
    const float d = 2 * std::hypot(p2.x - p1.x, p2.y - p1.y);
    if (d <= 0) return nullptr;
    items = newcircle(&p1, d, 232);
  } else {
    // Sorting the coordinates lets the second point lie in any direction from the first: (30,5)
    // and (10,25) give x from 10 to 30 and y from 5 to 25.
    const float x0 = std::fmin(p1.x, p2.x), x1 = std::fmax(p1.x, p2.x);
    const float y0 = std::fmin(p1.y, p2.y), y1 = std::fmax(p1.y, p2.y);
    // A hole without area is no hole.
    if (x1 - x0 <= 0 || y1 - y0 <= 0) return nullptr;
    if (shape == 1) {
      items = ellipsebeziers(x0, y0, x1, y1, 232);
      listexpandbeziers(doc, &items);
    } else {
      items = makerectitems(x0, y0, x1, y1, 232);
    }
  }
  clearmsg();
  setrule(items, 232);
  return items;
}

// Tests a copy of the items, so the caller's list survives. No items count as valid, while items
// that cannot be made into a tree do not.
int CIBlkAirHParams::IsValid(zdoc_tag* doc, zitem* items) {
  if (doc == nullptr) return 0;
  if (items == nullptr) return 1;
  zitem* copy = icopyitemlist_impl(items, nullptr);
  zitemtree* tree = nullptr;
  treeadditems(doc, copy, 0, &tree);
  if (tree == nullptr) {
    clearmsg();
    return 0;
  }
  bool bad = false;
  const struct {
    const char* path;
    bool use;
  } against[] = {{":BLKUTOOL:SOP", inupper != 0},
                 {":BLKPUSHER:SOP", inpusher != 0},
                 {":BLKUTOOL:IDT", inupper != 0},
                 {":BLKPUSHER:IDT", inpusher != 0},
                 {":BLKPUSHER:PUSH", inpusher != 0}};
  // A section counts only when its tool takes the hole, and a section that is not there is no
  // obstacle. After the first hit the remaining ones are not searched.
  for (const auto& a : against)
    if (!bad && a.use)
      if (zitemtree* s = FindSectionByPath(doc, a.path)) bad = treesintersect(tree, s);
  ideletetree_impl(&tree);
  clearmsg();
  return bad ? 0 : 1;
}

// The return value tells whether there are lines to show, and valid tells whether the hole may
// stand there. Both are needed: a hole in a forbidden place still returns 1 with its lines, but
// with valid at 0. The lines belong to the caller.
int CIBlkAirHParams::GetDragLines(zdoc_tag* doc, const zcoord_tag& p1, const zcoord_tag& p2, zitem** items,
                                  int& valid) {
  if (items != nullptr) *items = nullptr;
  valid = 1;
  if (doc == nullptr || items == nullptr) return 0;
  *items = AirHoleItems(doc, p1, p2);
  if (*items == nullptr) return 0;
  valid = IsValid(doc, *items);
  return 1;
}

// The hole is built separately for each tool, because placehole consumes the list it gets. A
// number stays 0 for a tool that got no hole, and the result is 1 as soon as one tool got its
// hole.
int CIBlkAirHParams::Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag p1, zcoord_tag p2,
                            unsigned int& pushernum, unsigned int& uppernum) {
  pushernum = uppernum = 0;
  if (doc == nullptr || view == nullptr || hints == nullptr) return 0;
  currentpair pair(doc, view);
  int result = 0;
  if (inupper != 0) {
    uppernum = placehole(doc, view, hints, ":BLKUTOOL:AIRH", AirHoleItems(doc, p1, p2), 232);
    if (uppernum > 0) result = 1;
  }
  if (inpusher != 0) {
    pushernum = placehole(doc, view, hints, ":BLKPUSHER:AIRH", AirHoleItems(doc, p1, p2), 236);
    if (pushernum > 0) return 1;
  }
  return result;
}
