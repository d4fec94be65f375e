// The blanker frame around the layout: its inner opening, the four frame
// pieces (rectangles, or the piece designs of a kit frame), the centre, lock
// and corner designs with their dimensions, the side strips, and the check
// of the layout against the selected machine's frame.
#include <cmath>
#include <cstring>

#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/mfg/blanking.h"
#include "core/lang/message.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/looptrees.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"
#include "mfg/blanking/blanking.h"
#include "mfg/blanking/blkframe.h"
#include "mfg/blanking/blkvars.h"

namespace {

constexpr int16_t kRuleInner = 207;
constexpr int16_t kRuleFrame = 239;

struct currentpair {
  currentpair(zdoc_tag* doc, zview_tag* view) { isetcurrdocview(doc, view); }
  ~currentpair() { isetcurrdocview(nullptr, nullptr); }
};

void setrule(zitem* items, int16_t rule) {
  for (zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) {
      auto* l = static_cast<zlineitem*>(i);
      l->typecode = rule;
      setitembridges(nullptr, i);
    }
}

zitem* rect(float x1, float y1, float x2, float y2) {
  zitem* r = makerectchain(x1, y1, x2, y2);
  setrule(r, kRuleFrame);
  return r;
}

// The items (consumed) as the next sub-section of the frame; false when
// there are none or no number is left.
bool addpiece(zdoc_tag* doc, zitemtree* frame, const char* name, zitem* items, int16_t code = 0) {
  if (items == nullptr) return false;
  const int number = lastitemnum(frame) + 1;
  zitemtree* tree = nullptr;
  if (number <= kMaxItemNumber) treeadditems(doc, items, 0, &tree);
  else idelitemlist_impl(&items);
  if (tree == nullptr) return false;
  addsectionnode(tree, name, number, frame);
  tree->header->classcode = code;
  tree->header->parentnode = frame;
  updateancestors(tree);
  return true;
}

bool sheetbottom(zdoc_tag* doc, float* y) {
  zitemtree* edge = FindSectionByPath(doc, ":SHEET:EDGE");
  if (edge == nullptr) return false;
  *y = isextentempty(&edge->extent) ? 0.0f : edge->extent.ymin;
  return true;
}

// Dimensions made as for the locks and corners: one at the point per angle,
// the n-th placed from the part's reference lines.
void adddimensions(zdoc_tag* doc, zitem** items, float x, float y, const float* angles, int count) {
  for (int k = 0; k < count; ++k)
    if (AddPartDimension(doc, x, y, angles[k], items, 100))
      PlacePartDimension(doc, 245, 244, 0, k > 0, *items, 100, false);
}

struct frameplan {
  zsize_tag inner;
  float reference;
  float front, rear, side;
  float usableheight, usablewidth;
};

void makepiecerects(zdoc_tag* doc, bool trim, const frameplan& f, zitemtree* frame) {
  const zsize_tag& i = f.inner;
  const float width = i.xmax - i.xmin;
  float h = 0;
  if (!(trim && f.usablewidth >= width + 2 * f.side)) h = (f.usablewidth - width - 2 * f.side) / 2;
  zitem* items = rect(i.xmin - f.side, f.reference, i.xmin, f.reference + f.usableheight);
  iappitemlist_impl(rect(i.xmax, f.reference, i.xmax + f.side, f.reference + f.usableheight), &items);
  iappitemlist_impl(rect(i.xmin - f.side - h, i.ymin - f.front, i.xmax + f.side + h, i.ymin), &items);
  iappitemlist_impl(rect(i.xmin - f.side - h, i.ymax, i.xmax + f.side + h, i.ymax + f.rear), &items);
  addpiece(doc, frame, "PIECES", items);
}

bool placepiecedesigns(zdoc_tag* doc, const frameplan& f, zitemtree* frame) {
  const zsize_tag& i = f.inner;
  const float cx = i.xmin + std::fabs(i.xmax - i.xmin) / 2;
  char name[kBlkTextSize];
  bool all = true;
  blkFrameFfrnt(doc, name);
  all &= addpiece(doc, frame, "PCFRNT", PlacePieceDesign(name, cx, i.ymin, false, false));
  blkFrameFrear(doc, name);
  all &= addpiece(doc, frame, "PCREAR", PlacePieceDesign(name, cx, i.ymax, false, false));
  blkFrameFside(doc, name);
  all &= addpiece(doc, frame, "PCLEFT", PlacePieceDesign(name, i.xmin, f.reference, false, false));
  all &= addpiece(doc, frame, "PCRGHT", PlacePieceDesign(name, i.xmax, f.reference, true, false));
  return all;
}

void placecentre(zdoc_tag* doc, bool kit, const frameplan& f, zitemtree* frame) {
  char name[kBlkTextSize];
  blkFrameCentre(doc, kit ? 1 : 0, name);
  addpiece(doc, frame, "CENTER", PlacePieceDesign(name, (f.inner.xmin + f.inner.xmax) / 2, f.inner.ymin - f.front,
                                                  false, false));
}

void placelocks(zdoc_tag* doc, bool kit, const frameplan& f, zitemtree* frame) {
  char name[kBlkTextSize];
  blkFrameQuickLock(doc, kit ? 1 : 0, name);
  zitem* left = PlacePieceDesign(name, f.inner.xmin, f.reference, false, false);
  if (left != nullptr) {
    const float angle = 90;
    adddimensions(doc, &left, f.inner.xmin, f.reference, &angle, 1);
    int16_t code = 0;
    if (kit) {
      char lockkit[kBlkTextSize];
      blkFrameQlkit(doc, lockkit);
      code = static_cast<int16_t>(lockkit[0] != '\0' ? blankingclasscode(doc, lockkit) : 0);
    }
    addpiece(doc, frame, "QLOCKL", left, code);
  }
  addpiece(doc, frame, "QLOCKR", PlacePieceDesign(name, f.inner.xmax, f.reference, true, false));
}

void placecorners(zdoc_tag* doc, bool kit, const frameplan& f, zitemtree* frame) {
  char name[kBlkTextSize];
  blkFrameCorner(doc, kit ? 1 : 0, name);
  if (name[0] == '\0') return;
  zitem* design = loadtemplines(name);
  clearmsg();
  if (design == nullptr) return;
  const zsize_tag& i = f.inner;
  struct corner {
    const char* name;
    float x, y;
    bool mx, my;
    float angles[2];
    int count;
  };
  const corner corners[4] = {{"CRNBL", i.xmin, i.ymin, false, false, {-90, 0}, 1},
                             {"CRNTL", i.xmax, i.ymin, true, false, {90, 0}, 1},
                             {"CRNBR", i.xmin, i.ymax, false, true, {90, 180}, 2},
                             {"CRNTR", i.xmax, i.ymax, true, true, {-90, 180}, 2}};
  for (const corner& c : corners) {
    zitem* placed = PlaceItemCopy(design, c.x, c.y, c.mx, c.my);
    if (placed == nullptr) continue;
    adddimensions(doc, &placed, c.x, c.y, c.angles, c.count);
    addpiece(doc, frame, c.name, placed);
  }
  idelitemlist_impl(&design);
}


}  // namespace

zitem* PlaceItemCopy(const zitem* items, float x, float y, bool mirrorX, bool mirrorY) {
  if (items == nullptr) return nullptr;
  zitem* copy = icopyitemlist_impl(items, nullptr);
  const ztransform_tag t{x, y, mirrorX ? -1.0f : 1.0f, 0, 0, mirrorY ? -1.0f : 1.0f};
  return itransitemlist_impl(&t, copy);
}

zitem* PlacePieceDesign(const char* path, float x, float y, bool mirrorX, bool mirrorY) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  zitem* design = loadtemplines(path);
  clearmsg();
  if (design == nullptr) return nullptr;
  zitem* placed = PlaceItemCopy(design, x, y, mirrorX, mirrorY);
  idelitemlist_impl(&design);
  return placed;
}

int GetBlankingFrameInnerDim(zdoc_tag* doc, zsize_tag* box) {
  zitemtree* s = FindSectionByPath(doc, ":BLKFRAME:FRAME:INNER");
  if (s == nullptr || box == nullptr) return -1;
  *box = s->extent;
  return 1;
}

int GetBlankingFrameDim(zdoc_tag* doc, zsize_tag* box) {
  zitemtree* s = FindSectionByPath(doc, ":BLKFRAME:FRAME");
  if (s == nullptr || box == nullptr) return -1;
  *box = s->extent;
  return 1;
}

short CalcNumberOfPushers(zdoc_tag* doc) {
  zitemtree* s = FindSectionByPath(doc, ":BLKPUSHER:PUSH");
  return s != nullptr ? static_cast<short>(lastitemnum(s)) : 0;
}

int CheckFrameSizeForSelectedMachine(zdoc_tag* doc, float& layoutWidth, float& layoutHeight, float& maxWidth,
                                     float& maxHeight) {
  layoutWidth = layoutHeight = maxWidth = maxHeight = 0;
  zsize_tag l;
  float sheet = 0;
  if (doc == nullptr || !GetLayoutSize(doc, &l) || !sheetbottom(doc, &sheet)) return -1;
  layoutWidth = l.xmax - l.xmin;
  layoutHeight = l.ymax - l.ymin;
  blkframesizeformachine(doc, sheet, l.ymin, &maxWidth, &maxHeight);
  clearmsg();
  return blkframefitcheck(layoutWidth, layoutHeight, maxWidth, maxHeight);
}

int RebuildFrame(zdoc_tag* doc, zview_tag* view, zplothints* hints) {
  if (doc == nullptr || view == nullptr || hints == nullptr) return -1;
  currentpair pair(doc, view);
  int created = 0;
  zitemtree* ltool = GetOrCreateSection(doc, ":BLKLTOOL:FRAME", kBlkFrameSectionCode, &created);
  if (ltool != nullptr && !created) {
    RecordOldSecForUndo(doc, view, hints, ltool);
    freetreenode(ltool);
  }
  zitemtree* frame = GetOrCreateSection(doc, ":BLKFRAME:FRAME", kBlkFrameSectionCode, &created);
  if (frame == nullptr) return -3;
  zsize_tag l;
  float sheet = 0;
  if (!GetLayoutSize(doc, &l) || !sheetbottom(doc, &sheet)) return -1;

  frameplan f{};
  if (!blkframeoffset(doc, sheet, l.ymin, &f.reference)) f.reference = 0;
  f.usableheight = blkfrontheight(doc);
  f.usablewidth = blkfrontwidth(doc);
  f.front = blkfrontthick(doc);
  f.rear = blkrearthick(doc);
  f.side = blksidethick(doc);
  const float left = blkFrameLeft(doc), right = blkFrameRight(doc);
  const float top = blkFrameTop(doc), bottom = blkFrameBottom(doc);
  f.inner = {l.xmin - left, l.xmax + right, l.ymin - bottom, l.ymax + top};

  if (!created) RecordOldSecForUndo(doc, view, hints, frame);
  freetreenode(frame);
  zitem* inner = makerectchain(f.inner.xmin, f.inner.ymin, f.inner.xmax, f.inner.ymax);
  setrule(inner, kRuleInner);
  addpiece(doc, frame, "INNER", inner);

  const bool kit = blkframeuseskit(doc);
  int16_t kitcode = 0;
  if (kit) {
    char name[kBlkTextSize];
    blkFrameFkp(doc, name);
    kitcode = static_cast<int16_t>(name[0] != '\0' ? blankingclasscode(doc, name) : 0);
    // A piece design that cannot be read leaves the whole rectangles.
    if (!placepiecedesigns(doc, f, frame)) makepiecerects(doc, false, f, frame);
  } else {
    makepiecerects(doc, blkFrameTrmhor(doc), f, frame);
  }
  int result = FindSectionByPath(doc, ":BLKFRAME:FRAME:PIECES") != nullptr ||
                       FindSectionByPath(doc, ":BLKFRAME:FRAME:PCFRNT") != nullptr
                   ? 1
                   : 0;
  placecentre(doc, kit, f, frame);
  placelocks(doc, kit, f, frame);
  placecorners(doc, kit, f, frame);
  PlaceFrameLibraryParts(doc, f.inner, f.front, f.rear, f.side, frame, ltool);

  RecordNewSecForUndo(doc, view, hints, frame);
  if (frame->header != nullptr) frame->header->classcode = kitcode;
  if (ltool != nullptr) RecordNewSecForUndo(doc, view, hints, ltool);
  clearmsg();

  if (bottom + f.front > l.ymin - f.reference) result = 0;
  if (top + (l.ymax - f.reference) + f.rear > f.usableheight + 0.005f) result = 0;
  if (left + (l.xmax - l.xmin) + right + 2 * f.side > f.usablewidth + 0.005f) result = 0;
  return result;
}

namespace {

// The rule-239 extent of the design's lines; false when it has no lines.
bool pieceextent(const char* path, zsize_tag* e) {
  clearextent(e);
  if (path == nullptr || path[0] == '\0') return false;
  zitem* lines = loadtemplines(path);
  clearmsg();
  if (lines == nullptr) return false;
  for (const zitem* i = lines; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && static_cast<const zlineitem*>(i)->typecode == kRuleFrame) {
      zsize_tag ie;
      iitemextent_impl(i, &ie);
      unionextent(&ie, e);
    }
  idelitemlist_impl(&lines);
  return true;
}

float widthof(const zsize_tag& e) { return isextentempty(&e) ? 0.0f : e.xmax - e.xmin; }
float heightof(const zsize_tag& e) { return isextentempty(&e) ? 0.0f : e.ymax - e.ymin; }

// Front or rear: the thickness from the height, the usable width the
// smaller of the two pieces' widths.
bool setendpiece(zdoc_tag* doc, char* path, bool front) {
  if (doc == nullptr || path == nullptr) return false;
  if (front) blksetFrameFfrnt(doc, path);
  else blksetFrameFrear(doc, path);
  zsize_tag e;
  if (!pieceextent(path, &e)) return false;
  if (front) blksetFrameCthkf(doc, heightof(e));
  else blksetFrameCthkr(doc, heightof(e));
  const float own = widthof(e);
  char other[kBlkTextSize];
  if (front) blkFrameFrear(doc, other);
  else blkFrameFfrnt(doc, other);
  zsize_tag o;
  float otherwidth = pieceextent(other, &o) ? widthof(o) : 0.0f;
  if (otherwidth < 0.005f) otherwidth = own;
  blksetFrameFpcusw(doc, std::fmin(own, otherwidth));
  return true;
}

}  // namespace

bool BlkFrameRequirements_SetFrontPiece(zdoc_tag* doc, char* path) { return setendpiece(doc, path, true); }
bool BlkFrameRequirements_SetRearPiece(zdoc_tag* doc, char* path) { return setendpiece(doc, path, false); }

bool BlkFrameRequirements_SetSidePiece(zdoc_tag* doc, char* path) {
  if (doc == nullptr || path == nullptr) return false;
  blksetFrameFside(doc, path);
  zsize_tag e;
  if (!pieceextent(path, &e)) return false;
  blksetFrameCthks(doc, widthof(e));
  blksetFrameFpcush(doc, heightof(e));
  return true;
}
