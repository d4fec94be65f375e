// Air holes of the pusher and of the upper tool, made per design loop like
// the pusher edges and cut into a row of cells with bars between when a
// hole would be longer than the maximum.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/geom/chainpos.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/looptrees.h"
#include "core/model/itemnumbers.h"
#include "core/mfg/followpath.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"
#include "mfg/blanking/blanking.h"
#include "mfg/blanking/blkplacing.h"
#include "mfg/blanking/blkvars.h"

using namespace blkplacing;

namespace {

constexpr float kTol = 0.005f;
constexpr float kLoopTol = 3.175f;

// Turns a list into a tree. Callers hand the list over and do not free it afterwards; an empty
// list gives no tree.
zitemtree* treeof(zdoc_tag* doc, zitem* items) {
  if (items == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(doc, items, 0, &tree);
  clearmsg();
  return tree;
}

// Clears the caller's pointer as well, so a second call on the same variable does nothing.
void droptree(zitemtree** tree) {
  if (*tree != nullptr) ideletetree_impl(tree);
  *tree = nullptr;
}

// Puts a finished tree under its parent. The ancestors are updated last, once the tree is linked,
// so that the parents' extents can take it in.
void hang(zitemtree* tree, zitemtree* parent, const char* name, int number, int code) {
  addsectionnode(tree, name, number, parent);
  tree->header->classcode = static_cast<int16_t>(code);
  tree->header->parentnode = parent;
  updateancestors(tree);
}

bool strictlyinside(zitemtree* tree, zcoord_tag p) {
  if (tree == nullptr) return false;
  // Only a result of 1 counts as inside; all other answers are treated as not inside, and so is a
  // missing tree.
  const int16_t w = pointinloop(&p, tree, kTol);
  clearmsg();
  return w == 1;
}

// The region about the probe inside both the contour and the cell, unless
// it crosses the grown outline.
zitem* ClipCellToContour(zdoc_tag* doc, zcoord_tag probe, zitemtree* contour, const zitem* contourItems,
                         const zitem* cellItems, zitemtree* grown) {
  // This tree serves the inside test alone. The probe must lie in both shapes, otherwise the path
  // followed below could enclose an area that is not their overlap.
  zitemtree* cell = treeof(doc, CopyLineItems(cellItems));
  const bool inside = strictlyinside(contour, probe) && strictlyinside(cell, probe);
  droptree(&cell);
  if (!inside) return nullptr;
  // The lines of both shapes go into one list, and the closed path around the probe is followed
  // through it. That path is the part of the cell that lies within the contour.
  zitem* walk = CopyLineItems(contourItems);
  iappitemlist_impl(CopyLineItems(cellItems), &walk);
  zitem* region = followclosedpath(&walk, probe);
  idelitemlist_impl(&walk);
  clearmsg();
  if (region == nullptr) return nullptr;
  if (grown != nullptr) {
    // The crossing test needs a tree, so it runs on copies, and the region stays a plain list for
    // the caller, who owns it.
    zitemtree* t = treeof(doc, CopyLineItems(region));
    const bool crosses = t != nullptr && treesintersect(t, grown);
    droptree(&t);
    clearmsg();
    if (crosses) idelitemlist_impl(&region);
  }
  return region;
}

}  // namespace

int AirHoleBars(float length, float bar, float maximum) {
  // The result is the smallest number of bars that brings each cell down to the maximum. For
  // length 1000, bar 10 and maximum 300, one bar leaves 495, two leave about 326.7 and three leave
  // 242.5, so the answer is 3.
  if (length <= maximum) return 0;
  // The cells shrink with every bar; past the point where the bars alone
  // fill the side no count helps, so the search stops there.
  for (int k = 1; k < 100000 && k * bar < length; ++k)
    if ((length - k * bar) / (k + 1) <= maximum) return k;
  // Zero also means that no count works, for instance when the bars fill the length first. The
  // caller then leaves the hole whole.
  return 0;
}

void CIPushAirHParams::InitParams() {
  use = 0;
  duplicate = 0;
  CIContourParams::InitParams();
}

int CIPushAirHParams::ReadParams(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  const float m = blkPairMrg(doc);
  // A setting of more than 0.005 to either side switches merging on; smaller values count as zero.
  merge = m < -kTol || m > kTol ? 1 : 0;
  const float h = blkPairHoff(doc);
  // A positive setting is negated and a negative one kept, so 3 and -3 both give an offset of -3.
  offset = h > kTol ? -h : h;
  slotwidth = blkPushMslot(doc);
  extend = 0;
  toframe = 0;
  innerradius = blkPairInr(doc);
  outerradius = blkPairOutr(doc);
  use = static_cast<int32_t>(blkPairUse(doc));
  duplicate = static_cast<int32_t>(blkPairBdup(doc));
  // The return value does not tell whether the tack settings could be read; that is kept in valid.
  valid = readtackparams(doc, "TACK.BLK.INTR.", 2, &tacks) ? 1 : 0;
  clearmsg();
  return 1;
}

int CIPushAirHParams::ExtendContour(zdoc_tag* doc, zcoord_tag*, zitemtree** section) {
  if (section == nullptr || *section == nullptr) return 1;
  // A point inside the contour is needed to tell ExtendContourTo which area is meant. An empty
  // contour is left alone and counts as done.
  zcoord_tag p{};
  findinsidepoint(*section, &p);
  clearmsg();
  ExtendContourTo(doc, &p, 0, ":BLKPUSHER:PUSH", 235, section);
  return 1;
}

int CIPushAirHParams::CloseSectionSlots(zdoc_tag*, zitemtree** section) {
  if (section != nullptr) CloseSlots(*section);
  return 1;
}

int CIPushAirHParams::GetContourPath(char* buf, short n) {
  // The upper flag decides which tool's naming applies, so one class serves the holes of both
  // tools.
  if (buf == nullptr) return 0;
  if (upper) blknameupperairhole(n, buf);
  else blknamepusherairhole(n, buf);
  return 1;
}

int CIPushAirHParams::BuildContour(zdoc_tag* doc, zview_tag* view, zitemtree** contour, int n) {
  if (doc == nullptr || contour == nullptr || *contour == nullptr) return 0;
  // A switched-off hole is a success with no contour. Callers must expect a null tree together
  // with a return of 1.
  if (!use) {
    droptree(contour);
    return 1;
  }
  // With merging on, the hole is not built from the design loop but taken from the lines of pusher
  // edge n, which must therefore exist by now. Without that edge the contour ends up null and the
  // result is still 1.
  if (merge) {
    char path[kBlkPathSize];
    blknamepusheredge(n, path);
    droptree(contour);
    zitemtree* edge = FindSectionByPath(doc, path);
    if (edge == nullptr) return 1;
    *contour = treeof(doc, treelinecopies(edge));
    if (*contour == nullptr) return 1;
    // The copied edge is first offset, then rounded at its inner and outer corners, and its loops
    // are formed last, from the final lines.
    OffsetContour(*contour, offset);
    RoundInner(*contour, 0, 0);
    RoundOuter(*contour, 0, 0);
    FormTreeLoops(*contour);
  } else if (!CIContourParams::BuildContour(doc, view, contour, n)) {
    return 0;
  }
  // Runs for both ways of making the contour. A hole that needs no bars comes back unchanged.
  SplitAirHole(doc, view, contour);
  return 1;
}

int CIPushAirHParams::SplitAirHole(zdoc_tag* doc, zview_tag* view, zitemtree** contour) {
  if (doc == nullptr || view == nullptr || contour == nullptr || *contour == nullptr) return 0;
  const float m = blkPairMax(doc);
  // A maximum below 0.005 means no limit, so the hole stays whole and the result is 1. With a
  // limit, a bar below 0.005 is refused with 0 and the contour is untouched.
  if (m < kTol) return 1;
  const float b = blkPairBar(doc);
  if (b < kTol) return 0;
  zitemtree* T = *contour;
  const zsize_tag e = T->extent;
  if (isextentempty(&e)) return 1;
  const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
  const int k = AirHoleBars(std::max(w, h), b, m);
  if (k == 0) return 1;
  // Bars cross the longer side only: a tall hole is cut into rows, and a wide or square one into
  // columns.
  const int rows = h > w ? k + 1 : 1, cols = h > w ? 1 : k + 1;
  // The bars are taken off before the side is shared out. A hole 1000 by 50 with bar 10 and
  // maximum 300 gets 3 bars and 4 columns of 242.5, whose left edges lie at 0, 252.5, 505 and
  // 757.5 from the hole's left side.
  const float cw = (w - (cols - 1) * b) / cols, ch = (h - (rows - 1) * b) / rows;
  // A second tree of the outline, offset by the bar width. ClipCellToContour rejects regions that
  // cross it.
  zitemtree* grown = treeof(doc, treelinecopies(T));
  if (grown != nullptr) offsetlocalloops(b, kLoopTol, 1, grown);
  clearmsg();
  zitem* outline = treelinecopies(T);
  // The cells are gathered under a new node while the old contour stays alive, because each
  // clipping still tests against it.
  zitemtree* N = newnamedtreenode("MOD");
  int cells = 0;
  for (int r = 0; r < rows; ++r) {
    // Rows are counted from the top edge downwards and columns from the left edge to the right.
    const float y0 = e.ymax - r * (b + ch);
    for (int c = 0; c < cols; ++c) {
      const float x0 = e.xmin + c * (b + cw);
      zitem* cell = makerectitems(x0, y0 - ch, x0 + cw, y0, 236);
      // An irregular outline may miss parts of a cell, so several points are tried: the corners
      // and edges two units in, then the centre and points around it. The first that gives a
      // region ends the search, so a cell yields at most one region.
      const zcoord_tag probes[12] = {{x0 + 2, y0 - 2},
                                     {x0 + cw / 2, y0 - 2},
                                     {x0 + cw - 2, y0 - 2},
                                     {x0 + cw - 2, y0 - ch / 2},
                                     {x0 + cw - 2, y0 - ch + 2},
                                     {x0 + cw / 2, y0 - ch + 2},
                                     {x0 + 2, y0 - ch + 2},
                                     {x0 + cw / 2, y0 - ch / 2},
                                     {x0 + cw / 2, y0 - ch / 2 + b},
                                     {x0 + cw / 2, y0 - ch / 2 - b},
                                     {x0 + cw / 2, y0 - 3 * ch / 4 - b},
                                     {x0 + cw / 2, y0 - ch / 4 - b}};
      zitem* region = nullptr;
      for (int p = 0; p < 12 && region == nullptr; ++p)
        region = ClipCellToContour(doc, probes[p], T, outline, cell, grown);
      idelitemlist_impl(&cell);
      if (region == nullptr) continue;
      // The region passes into the tree here and is not freed separately. Cells without a region
      // are skipped, which leaves no gap in the numbering.
      zitemtree* t = treeof(doc, region);
      if (t == nullptr) continue;
      RoundOuter(t, 0, 0);
      char name[16];
      const int a = lastitemnum(N) + 100;
      std::snprintf(name, sizeof name, "N%d", a);
      hang(t, N, name, a, 0);
      ++cells;
    }
  }
  // Two short marker lines keep the extent of the whole hole.
  zitem* marks = newlinexy(e.xmin, e.ymax, e.xmin + 0.1f, e.ymax);
  appenditem(&marks, newlinexy(e.xmax - 0.1f, e.ymin, e.xmax, e.ymin));
  setrule(marks, 99);
  if (zitemtree* t = treeof(doc, marks)) {
    const int a = lastitemnum(N) + 100;
    char name[16];
    std::snprintf(name, sizeof name, "B%d", a);
    hang(t, N, name, a, 0);
  }
  idelitemlist_impl(&outline);
  droptree(&grown);
  // The old contour can go only now, after the last clipping. The caller's pointer then takes the
  // new node.
  droptree(contour);
  *contour = N;
  clearmsg();
  return 1;
}

void CIPushAirHParams::CopyToUpperTool(zdoc_tag* doc, zview_tag* view, zplothints* hints, int n) {
  // Contour 0 has no path: the empty one would name the document's root.
  if (doc == nullptr || view == nullptr || !duplicate || n <= 0) return;
  char path[kBlkPathSize];
  GetContourPath(path, static_cast<short>(n));
  zitemtree* source = FindSectionByPath(doc, path);
  if (source == nullptr) return;
  if (upper) {
    // The upper tool's own holes are their copy: they take the upper air
    // hole's rule type where they stand. Emptying and refilling the hole
    // would record as old a section this very step made, which its undo
    // cannot find again.
    zitem* own = nullptr;
    gettreeitems(source, &own);
    // The items are those of the section itself, so the change takes effect in place. Only lines
    // of type 236 change; other types in the hole keep theirs.
    for (zitem* i = own; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE && static_cast<zlineitem*>(i)->typecode == 236) {
        zlineitem* l = static_cast<zlineitem*>(i);
        l->typecode = 232;
        l->pointage = 0;
      }
    clearmsg();
    return;
  }
  zitem* all = treelinecopies(source);
  zitem* items = nullptr;
  zitem* tail = nullptr;
  for (zitem* i = all; i != nullptr;) {
    // The link is saved and cut before the item is moved or freed. Without that, freeing one item
    // would take the rest of the list with it.
    zitem* next = i->next;
    i->next = nullptr;
    if (static_cast<zlineitem*>(i)->typecode == 236) {
      appenditemtail(i, &items, &tail);
    } else {
      idelitemlist_impl(&i);
    }
    i = next;
  }
  setlisttype(items, 0, 232, true);
  blknameupperairhole(n, path);
  int created = 0;
  // An existing section is recorded and emptied before it is refilled. One made just now has no
  // earlier contents to save.
  zitemtree* G = GetOrCreateSection(doc, path, kBlkFrameSectionCode, &created);
  if (G != nullptr && !created) {
    RecordOldSecForUndo(doc, view, hints, G);
    freetreenode(G);
    clearmsg();
  }
  zitemtree* t = G != nullptr ? treeof(doc, items) : nullptr;
  if (t == nullptr) {
    // The copies are still a loose list when no section could be had, so they are freed here. In
    // the other case they were already handed to treeof.
    if (G == nullptr) idelitemlist_impl(&items);
    return;
  }
  // Linked before the new state is recorded, so that the record includes the holes.
  hang(t, G, "MOD", lastitemnum(G) + 100, kBlkFrameSectionCode);
  RecordNewSecForUndo(doc, view, hints, G);
  clearmsg();
}
