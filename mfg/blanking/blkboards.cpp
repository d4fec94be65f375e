// The boards of the lower and upper blanking tools, the combination holes
// of the lower tool, the upper board's check against the machine, and the
// sub-sections of a section turned into components.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/stripboards.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/tacks.h"
#include "mfg/blanking/blanking.h"
#include "mfg/blanking/blkframe.h"
#include "mfg/blanking/blkplacing.h"
#include "mfg/blanking/blkvars.h"
#include "mfg/stripping/stripping.h"

using namespace blkplacing;

namespace {

// GetSizeOfSection wants a pointer to a whole path array, so the text is first copied into one of
// that size. A result other than 1 counts as no extent.
bool extentof(zdoc_tag* doc, const char* path, zsize_tag* box) {
  char p[kBlkPathSize];
  std::snprintf(p, sizeof p, "%s", path);
  return GetSizeOfSection(doc, &p, box) == 1;
}

// Tacks of the family on the section's lines, or no bridges at all.
void tacksorclear(zdoc_tag* doc, zitemtree* section, const char* prefix, int side) {
  ztackparams t{};
  if (readtackparams(doc, prefix, side, &t)) {
    const ztackrequest request{static_cast<int16_t>(t.type), t.side, t.width, t.distance};
    applytacks(doc, section, &request);
  } else {
    clearsectionbridges(doc, section);
  }
  clearmsg();
}

// A board edge: the section made or emptied (its old items recorded), the
// outline of the parameters as "FIXED" at 1 beside an empty "GEOM" at 2, and
// the board mark; the section is recorded as new.
zitemtree* makeboardedge(zdoc_tag* doc, zview_tag* view, zplothints* hints, const char* path,
                         const zupperboardparams& p, int16_t rule, int boardtype, bool outline) {
  int created = 0;
  zitemtree* edge = GetOrCreateSection(doc, path, kBlkFrameSectionCode, &created);
  if (edge == nullptr) return nullptr;
  // Only a section that was there before has old content. It has to be recorded before
  // freetreenode empties it, or undo would have nothing to bring back.
  if (!created) {
    RecordOldSecForUndo(doc, view, hints, edge);
    freetreenode(edge);
  }
  if (outline) {
    zcoord_tag ref{0, 0};
    getReferencePt(doc, &ref);
    zitem* items = makecorneredrect(p.xmin, p.ymin, p.xmax, p.ymax, p.cornerkind, p.cornersize);
    clearmsg();
    setrule(items, rule);
    zitemtree* tree = nullptr;
    if (items != nullptr) treeadditems(doc, items, 0, &tree);
    if (tree != nullptr) {
      tacksorclear(doc, tree, "TACK.BLK.EXTR.", 1);
      addsectionnode(tree, "FIXED", 1, edge);
      tree->header->classcode = kBlkFrameSectionCode;
      tree->header->parentnode = edge;
      updateancestors(tree);
      addboardsection(edge, "GEOM", 2, kBlkFrameSectionCode);
      // The mark sits at the middle of the lower edge, measured from the reference point: with
      // xmin 100, xmax 500 and a reference x of 50 it goes to 250.
      addboardmark(doc, boardtype, (p.xmin + p.xmax) / 2 - ref.x, p.ymin - ref.y, &p.mark);
    }
    clearmsg();
  }
  edge = FindSectionByPath(doc, path);
  // This is reached without an outline too, so an edge section that was merely emptied is also
  // recorded as new.
  if (edge != nullptr) RecordNewSecForUndo(doc, view, hints, edge);
  return edge;
}

// Returns false when there is nothing to remove, which callers may ignore. The root section is
// refused. The order matters: the section is recorded while still in place, then unlinked from its
// parent, and only then freed.
bool removesection(zdoc_tag* doc, zview_tag* view, zplothints* hints, const char* path) {
  zitemtree* s = FindSectionByPath(doc, path);
  if (s == nullptr || s == doc->rootsection) return false;
  RecordOldSecForUndo(doc, view, hints, s);
  unlinktreenode(s);
  ideletetree_impl(&s);
  clearmsg();
  return true;
}

}  // namespace

// The board is measured from four extents: the inner frame, the whole frame, the layout and the
// sheet edge. They are fetched before params is touched, so when one is missing the result is -1
// and the caller's values stay as they were.
int GetLowerBlkBoardParams(zdoc_tag* doc, zupperboardparams* params) {
  if (doc == nullptr || params == nullptr) return -1;
  zsize_tag I, F, L, S;
  if (GetBlankingFrameInnerDim(doc, &I) != 1 || !extentof(doc, ":BLKFRAME:FRAME", &F) || !GetLayoutSize(doc, &L) ||
      !extentof(doc, ":SHEET:EDGE", &S))
    return -1;
  zupperboardparams& p = *params;
  p = zupperboardparams{};
  p.suggestion = 1;
  p.position = 2;
  p.leftmargin = blkLedgeLeft(doc);
  p.rightmargin = blkLedgeRight(doc);
  p.topmargin = blkLedgeTop(doc);
  const float bottom = blkLedgeBottom(doc);
  // The thicknesses the frame itself is built with.
  const float cthks = blksidethick(doc);
  const float cthkr = blkrearthick(doc);
  const float cthkf = blkfrontthick(doc);
  // The type chooses the line that the margin is added to: 1 is the inner frame moved out by the
  // side thickness, 2 the outer frame, and other values the inner frame itself. With an inner xmin
  // of 100, a margin of 10 and a thickness of 20, type 1 gives 70 and the default 90. The right
  // and top sides follow the same scheme with the sign turned.
  switch (blkLedgeLtype(doc)) {
    case 1: p.xmin = I.xmin - p.leftmargin - cthks; break;
    case 2: p.xmin = F.xmin - p.leftmargin; break;
    default: p.xmin = I.xmin - p.leftmargin; break;
  }
  switch (blkLedgeRtype(doc)) {
    case 1: p.xmax = I.xmax + p.rightmargin + cthks; break;
    case 2: p.xmax = F.xmax + p.rightmargin; break;
    default: p.xmax = I.xmax + p.rightmargin; break;
  }
  switch (blkLedgeTtype(doc)) {
    case 1: p.ymax = I.ymax + p.topmargin + cthkr; break;
    case 2: p.ymax = F.ymax + p.topmargin; break;
    default: p.ymax = I.ymax + p.topmargin; break;
  }
  // The lower side has its own choices: 3 measures from the layout and 4 from the sheet edge.
  // Values other than 1, 3 and 4 fall back to the inner frame.
  switch (blkLedgeBtype(doc)) {
    case 1: p.ymin = I.ymin - bottom - cthkf; break;
    case 3: p.ymin = L.ymin - bottom; break;
    case 4: p.ymin = S.ymin - bottom; break;
    default: p.ymin = I.ymin - bottom; break;
  }
  p.cornerkind = static_cast<int>(blkLedgeCrad(doc));
  // The corner size is stored in the document's unit and multiplied by its scale, so a stored 2 at
  // a scale of 10 becomes 20.
  p.cornersize = blkLedgeVcrad(doc) * doc->unitscale;
  readboardmarkparams(doc, blkLowerEdgePrefix(), &p.mark);
  clearmsg();
  return 1;
}

// Unlike the lower board, this one can do without a layout. The bounds then start from 0 and the
// board consists of its margins alone: left 10 and right 15 give x from -10 to 15.
int GetUpperBlkBoardParams(zdoc_tag* doc, zupperboardparams* params) {
  if (doc == nullptr || params == nullptr) return -1;
  zsize_tag L;
  // Clearing the extent makes the emptiness test below treat a failed read like an empty layout.
  if (!GetLayoutSize(doc, &L)) clearextent(&L);
  const bool layout = !isextentempty(&L);
  // The margins and the suggested size are made to agree with the layout
  // before they are read.
  if (layout) blkupperboardsize(doc, L.xmin, L.xmax, L.ymin, L.ymax);
  zupperboardparams& p = *params;
  p = zupperboardparams{};
  p.suggestion = blkUedgeSugg(doc);
  p.position = 1;
  p.leftmargin = blkUedgeLeft(doc);
  p.rightmargin = blkUedgeRight(doc);
  p.topmargin = blkUedgeTop(doc);
  const float lx0 = layout ? L.xmin : 0, lx1 = layout ? L.xmax : 0;
  const float ly0 = layout ? L.ymin : 0, ly1 = layout ? L.ymax : 0;
  p.xmin = lx0 - p.leftmargin;
  p.xmax = lx1 + p.rightmargin;
  p.ymin = ly0 - blkUedgeBot(doc);
  p.ymax = ly1 + p.topmargin;
  p.cornerkind = static_cast<int>(blkUedgeCrad(doc));
  p.cornersize = blkUedgeVcrad(doc) * doc->unitscale;
  readboardmarkparams(doc, blkUpperEdgePrefix(), &p.mark);
  clearmsg();
  return 1;
}

// Returns 1 when the edge was made, -3 without a document or when the section cannot be made, and
// -4 when the measurements are missing.
int MakeLowerBlkBoardEdge(zdoc_tag* doc, zview_tag* view, zplothints* hints) {
  if (doc == nullptr) return -3;
  currentpair pair(doc, view);
  zupperboardparams p{};
  if (GetLowerBlkBoardParams(doc, &p) != 1) return -4;
  // For blank type 2 the section is still created or emptied, but it gets no outline and no board
  // mark.
  const bool outline = static_cast<int>(blkBlktyp(doc)) != 2;
  return makeboardedge(doc, view, hints, ":BLKLTOOL:EDGE", p, 227, 4, outline) != nullptr ? 1 : -3;
}

// The edge is drawn before its size is judged, so a 0 means "drawn, but outside the height or
// width limits", not "nothing made". The negative results are the ones that mean no board.
int MakeUpperBlkBoardEdge(zdoc_tag* doc, zview_tag* view, zplothints* hints) {
  if (doc == nullptr) return -3;
  currentpair pair(doc, view);
  zupperboardparams p{};
  if (GetUpperBlkBoardParams(doc, &p) != 1) return -4;
  if (makeboardedge(doc, view, hints, ":BLKUTOOL:EDGE", p, 231, 5, true) == nullptr) return -3;
  const float w = p.xmax - p.xmin, h = p.ymax - p.ymin;
  // The size just drawn is written back as the suggested one, so the stored suggestion agrees with
  // the board in the drawing.
  blksetUedgeSugwid(doc, w);
  blksetUedgeSughgt(doc, h);
  float maxh = 0, maxw = 0;
  blkuppermaxsize(doc, &maxh, &maxw);
  return h >= blkUedgeMinhgt(doc) && h <= maxh && w <= maxw ? 1 : 0;
}

// Gives 3 for too low, 2 for too high, 1 for too wide and 0 for a fit. A limit of 0 or less is not
// applied. The height is judged before the width, so a board 1200 wide and 800 high against maxima
// of 1000 and 700 reports 2. Width and height are filled in for these results, but stay untouched
// for -3 and -4.
int CheckUpperBoardSizeForSelectedMachine(zdoc_tag* doc, float& width, float& height) {
  if (doc == nullptr) return -3;
  zupperboardparams p{};
  if (GetUpperBlkBoardParams(doc, &p) != 1) return -4;
  width = p.xmax - p.xmin;
  height = p.ymax - p.ymin;
  const float minh = blkUedgeMinhgt(doc);
  float maxh = 0, maxw = 0;
  blkuppermaxsize(doc, &maxh, &maxw);
  if (minh > 0 && minh > height) return 3;
  if (maxh > 0 && maxh < height) return 2;
  if (maxw > 0 && maxw < width) return 1;
  return 0;
}

// Gathers the lines of the grid, the blank holes and the hardware, forms loops from them and hangs
// the result below the lower tool as "COMBO". An older combination goes first, also for blank
// types other than 1, where nothing replaces it and the result is still 1.
int MakeBlkComboHole(zdoc_tag* doc, zview_tag* view, zplothints* hints) {
  if (doc == nullptr || view == nullptr || hints == nullptr || FindSectionByPath(doc, ":BLKLTOOL") == nullptr)
    return 0;
  currentpair pair(doc, view);
  removesection(doc, view, hints, ":BLKLTOOL:COMBO");
  if (static_cast<int>(blkBlktyp(doc)) != 1) return 1;
  zitem* gathered = CollectSectionItems(doc, ":BLKFRAME:GRID", "242", nullptr, nullptr);
  iappitemlist_impl(CollectSectionItems(doc, ":BLKLTOOL:LHOLE", "228", nullptr, nullptr), &gathered);
  iappitemlist_impl(CollectSectionItems(doc, ":BLKFRAME:BLKHWARE", "242", nullptr, nullptr), &gathered);
  zitem* loops = nullptr;
  if (gathered != nullptr) {
    zitemtree* tree = nullptr;
    treeadditems(doc, gathered, 0, &tree);
    if (tree != nullptr) {
      zitem* gaps = nullptr;
      float area = 0, net = 0;
      int32_t open = 0;
      buildloops(3, 0.254f, tree, &gaps, &area, &net, &open);
      // The unused gap lines are handed out as a list of their own and have to be freed here.
      idelitemlist_impl(&gaps);
      zitem* own = nullptr;
      // gettreeitems hands out the tree's own items, so the loops are copied before the tree is
      // freed.
      gettreeitems(tree, &own);
      loops = CopyLineItems(own);
      ideletetree_impl(&tree);
    }
    clearmsg();
  }
  if (loops != nullptr) {
    setrule(loops, 228);
    zitemtree* tree = nullptr;
    treeadditems(doc, loops, 0, &tree);
    zitemtree* ltool = FindSectionByPath(doc, ":BLKLTOOL");
    const int n = lastitemnum(ltool) + 1;
    // When the lower tool has no number left, the finished tree was never hung anywhere and is
    // freed in the other branch.
    if (tree != nullptr && n <= kMaxItemNumber) {
      ztackparams t{};
      if (readtackparams(doc, "TACK.BLK.INTR.", 2, &t)) {
        const ztackrequest request{static_cast<int16_t>(t.type), t.side, t.width, t.distance};
        applytacks(doc, tree, &request);
      }
      addsectionnode(tree, "COMBO", n, ltool);
      tree->header->classcode = kBlkFrameSectionCode;
      tree->header->parentnode = ltool;
      updateancestors(tree);
      RecordNewSecForUndo(doc, view, hints, tree);
    } else if (tree != nullptr) {
      ideletetree_impl(&tree);
    }
    clearmsg();
  }
  // The blank holes now belong to the combination outline.
  removesection(doc, view, hints, ":BLKLTOOL:LHOLE");
  return 1;
}

// Given a parameter object, the work is passed to it entirely. Otherwise the items of each
// numbered sub-section of the source become a named entry of the target, with the class code taken
// from the comp section, and the source is emptied at the end.
int MakeComponentOutOfEachSubsec(zdoc_tag* doc, zview_tag* view, zplothints* hints, char (*comp)[551],
                                 char (*source)[551], char (*target)[551], char (*format)[10], CIWspParams* params) {
  if (params != nullptr) return params->MakeComponentOutOfEachSubsec(doc, view, hints, comp, source, target, format);
  if (doc == nullptr || view == nullptr || hints == nullptr || comp == nullptr || source == nullptr ||
      target == nullptr || format == nullptr)
    return 0;
  currentpair pair(doc, view);
  zitemtree* src = FindSectionByPath(doc, *source);
  zitemtree* cmp = FindSectionByPath(doc, *comp);
  if (src == nullptr || src->header == nullptr || cmp == nullptr || FindSectionByPath(doc, *target) == nullptr)
    return 0;
  const int16_t code = cmp->header != nullptr ? cmp->header->classcode : 0;
  char fmt[11];
  // The format field holds ten characters and may fill them without a terminator, so it is copied
  // and terminated before it is used as a format.
  std::memcpy(fmt, *format, 10);
  fmt[10] = '\0';
  int n = 0, next = 0;
  // The search goes on from n, which moves forward before any of the skips below; otherwise a
  // skipped entry would be found again without end. A next number of 0 or above the limit ends the
  // walk.
  while (nextitemnumafter(src, n, &next), next > 0 && next <= kMaxItemNumber) {
    n = next;
    zitemtree* sub = nullptr;
    finditembynum(src, n, &sub);
    if (sub == nullptr || sub->header == nullptr || sub->kind == TREE_LEAF) continue;
    zitem* own = nullptr;
    gettreeitems(sub, &own);
    if (own == nullptr) continue;
    // The items in the sub-section stay the tree's own, so a copy goes on to the target.
    zitem* copy = icopyitemlist_impl(own, nullptr);
    PlacePartDimension(doc, 245, 244, 100, false, copy, 100, false);
    // The target is looked up in every round and its last number read afresh, so the names count
    // upwards: with a last number of 4 and the format "P%d" the next entry is "P5".
    zitemtree* tgt = FindSectionByPath(doc, *target);
    const int number = lastitemnum(tgt) + 1;
    char name[kBlkPathSize];
    const int len = std::snprintf(name, sizeof name, fmt, number);
    // A section name has room for ten characters. A longer or empty one is passed over, and its
    // copy is freed.
    if (len <= 0 || len > 10) {
      idelitemlist_impl(&copy);
      continue;
    }
    insertnamedas(doc, view, hints, tgt, name, number, copy, code);
    // The insertion has changed the document's tree, so the source node is found again by its path
    // instead of being kept across it.
    src = FindSectionByPath(doc, *source);
  }
  src = FindSectionByPath(doc, *source);
  if (src != nullptr) {
    RecordOldSecForUndo(doc, view, hints, src);
    freetreenode(src);
  }
  clearmsg();
  return 1;
}
