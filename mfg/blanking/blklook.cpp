// Rays into blanking sections: the look of the placing tools and the
// trimming and extending of grid bars to the frame.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/primitives.h"
#include "core/geom/striprays.h"
#include "core/lang/message.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/style/changeservices.h"
#include "core/model/doc.h"
#include "core/model/propdefaults.h"
#include "korvid/context.h"
#include "core/style/dimfields.h"
#include "mfg/blanking/blanking.h"
#include "mfg/blanking/blkvars.h"

namespace {

// DoLook takes its angle in degrees. The other functions here measure and pass angles in radians,
// so this factor is applied nowhere else in them.
constexpr float kDegrees = 0.01745329f;
constexpr float kPi = 3.14159265f;

// Brings an angle into the half-open range above -pi up to and including pi, one full turn per
// pass. An angle of 3.5 becomes about -2.783, and -pi itself becomes pi, so one direction has one
// value.
float reduce(float a) {
  while (a > kPi) a -= 2 * kPi;
  while (a <= -kPi) a += 2 * kPi;
  return a;
}

// The stop on the ray from the line's midpoint, moved by the grid offset
// that applies where it lies; false without a stop.
bool stopalong(zdoc_tag* doc, zcoord_tag from, float angle, zcoord_tag* stop) {
  // Rule type 242 stops the ray only while blkGridTtgrid is on; 245 and 239 do so in both cases.
  char types[32];
  if (blkGridTtgrid(doc)) std::snprintf(types, sizeof types, "245,239,242");
  else std::snprintf(types, sizeof types, "245,239");
  zcoord_tag hit{};
  const int found = sectionrulerayangle(doc, ":BLKFRAME", 9, types, from, angle, &hit);
  clearmsg();
  if (!found) return false;
  // The offset depends on where the ray stopped. At or beyond the left or right inner edge, within
  // 0.005, it is blkGridFoh, at the bottom or top blkGridFov, and elsewhere blkGridGo. The sides
  // are tested first, so they win in a corner. Without inner dimensions the bare hit is returned.
  zsize_tag inner;
  if (GetBlankingFrameInnerDim(doc, &inner) == 1) {
    constexpr float t = 0.005f;
    float offset = blkGridGo(doc);
    if (hit.x <= inner.xmin + t || hit.x >= inner.xmax - t) offset = blkGridFoh(doc);
    else if (hit.y <= inner.ymin + t || hit.y >= inner.ymax - t) offset = blkGridFov(doc);
    // The shift runs along the ray, so a positive offset goes past the stop and a negative one
    // stays short of it. At angle 0, a hit at x 500 with offset -2 gives 498.
    hit.x += offset * std::cos(angle);
    hit.y += offset * std::sin(angle);
  }
  *stop = hit;
  return true;
}

// Searches depth first for the leaf that holds this very item, by pointer and not by content.
// Includes are not entered, so an item that lives inside a placed design is not found.
zitemtree* leafof(zitemtree* n, const zitem* item) {
  if (n == nullptr) return nullptr;
  if (n->kind == TREE_LEAF) return n->item == item ? n : nullptr;
  if (n->kind == TREE_INCLUDE) return nullptr;
  if (zitemtree* l = leafof(n->left, item)) return l;
  return leafof(n->right, item);
}

void refreshleaf(zitemtree* section, const zitem* item) {
  zitemtree* leaf = leafof(section, item);
  if (leaf == nullptr) return;
  iitemextent_impl(item, &leaf->extent);
  updateancestors(leaf);
}

zcoord_tag midpoint(const zgeomline& g) { return {(g.startx + g.endx) / 2, (g.starty + g.endy) / 2}; }

}  // namespace

// Gives the direction of travel at the start, in radians. A bezier uses the line from its first to
// its second control point. For other item types the result is false and angle keeps its old
// value.
bool ItemStartAngle(const zitem* item, float& angle) {
  if (item == nullptr) return false;
  if (item->type == ITEM_LINE) {
    angle = reduce(iatang_impl(&static_cast<const zlineitem*>(item)->geom));
    return true;
  }
  if (item->type == ITEM_BEZIER) {
    const auto* bz = static_cast<const zbezieritem*>(item);
    const zcoord_tag a = bz->p[0], b = bz->p[1];
    angle = reduce(std::atan2(b.y - a.y, b.x - a.x));
    return true;
  }
  return false;
}

// Also measured in the direction of travel, so a bezier looks from its third control point to its
// fourth, not back into the curve.
bool ItemEndAngle(const zitem* item, float& angle) {
  if (item == nullptr) return false;
  if (item->type == ITEM_LINE) {
    angle = reduce(ifinishang_impl(&static_cast<const zlineitem*>(item)->geom));
    return true;
  }
  if (item->type == ITEM_BEZIER) {
    const auto* bz = static_cast<const zbezieritem*>(item);
    angle = reduce(std::atan2(bz->p[3].y - bz->p[2].y, bz->p[3].x - bz->p[2].x));
    return true;
  }
  return false;
}

float PointAngle(zcoord_tag p, zcoord_tag q) { return std::atan2(q.y - p.y, q.x - p.x); }

// Signed distance from p to q measured along the angle, in radians. From (0,0) to (3,4) at angle 0
// it is 3, and a q that lies behind p gives a negative value.
float ProjectOnDirection(float angle, zcoord_tag p, zcoord_tag q) {
  return (q.x - p.x) * std::cos(angle) + (q.y - p.y) * std::sin(angle);
}

int DoLook(zdoc_tag* doc, const char* path, int pathLength, const char* ruleTypes, zcoord_tag from, float angle,
           zcoord_tag& hit) {
  // The path is given with a length, so it must really hold that many characters before any
  // terminator. A longer claim returns 0 before a ray is cast.
  if (doc == nullptr || path == nullptr || ruleTypes == nullptr || pathLength <= 0 ||
      pathLength >= kBlkPathSize || static_cast<int>(strnlen(path, pathLength)) < pathLength)
    return 0;
  const int found = sectionrulerayangle(doc, path, pathLength, ruleTypes, from, angle * kDegrees, &hit);
  clearmsg();
  return found ? 1 : 0;
}

bool ExtendGridBarEnd(zdoc_tag* doc, zitem* item) {
  if (doc == nullptr || item == nullptr || item->type != ITEM_LINE) return false;
  zgeomline& g = static_cast<zlineitem*>(item)->geom;
  zcoord_tag stop{};
  // The ray starts at the midpoint, not at the end. A stop inside the bar therefore trims it and
  // one beyond the end extends it, with the same code.
  if (!stopalong(doc, midpoint(g), ifinishang_impl(&g), &stop)) return false;
  // A shift of 0.005 or less leaves the line alone. The result is still true, since it reports
  // that a stop was found and not that the line moved.
  if (std::hypot(stop.x - g.endx, stop.y - g.endy) > 0.005f) {
    g.endx = stop.x;
    g.endy = stop.y;
    calcitemlength(item);
  }
  return true;
}

bool ExtendGridBarStart(zdoc_tag* doc, zitem* item) {
  if (doc == nullptr || item == nullptr || item->type != ITEM_LINE) return false;
  zgeomline& g = static_cast<zlineitem*>(item)->geom;
  zcoord_tag stop{};
  // Half a turn added to the start direction makes the ray look backwards from the midpoint,
  // towards the start of the bar.
  if (!stopalong(doc, midpoint(g), iatang_impl(&g) + 3.1415923f, &stop)) return false;
  if (std::hypot(stop.x - g.startx, stop.y - g.starty) > 0.005f) {
    g.startx = stop.x;
    g.starty = stop.y;
    calcitemlength(item);
  }
  return true;
}

int TrimExtendGridBar(zdoc_tag* doc, zview_tag* view, zplothints* hints, char* path) {
  if (doc == nullptr || path == nullptr || strnlen(path, kBlkPathSize) >= static_cast<size_t>(kBlkPathSize)) return 0;
  char final[kBlkPathSize];
  // GetFinalSubSection lengthens the path in its buffer, so it works on a copy and the caller's
  // path stays as given.
  std::strcpy(final, path);
  if (GetFinalSubSection(doc, final) != 1) return 0;
  zitemtree* s = FindSectionByPath(doc, final);
  if (s == nullptr) return 0;
  zitem* own = nullptr;
  gettreeitems(s, &own);
  if (own == nullptr) return 0;
  isetcurrdocview(doc, view);
  // The old state has to be recorded before an end moves, because the items changed below are the
  // ones the tree itself holds.
  RecordOldSecForUndo(doc, view, hints, s);
  // With a single item, first and last are the same line. Its start is moved first, and the end is
  // then sought from the new midpoint.
  zitem* last = own;
  while (last->next != nullptr) last = last->next;
  if (own->type == ITEM_LINE) ExtendGridBarStart(doc, own);
  if (last->type == ITEM_LINE) ExtendGridBarEnd(doc, last);
  // The moved ends change the extents the tree holds for them.
  refreshleaf(s, own);
  refreshleaf(s, last);
  RecordNewSecForUndo(doc, view, hints, s);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
  return 1;
}

bool AddVerticalDimension(zdoc_tag* doc, float x1, float y1, float x2, float y2, zitem** items, float offset) {
  (void)offset;
  if (doc == nullptr || items == nullptr) return false;
  zitem* d = newpartdimension(doc);
  if (d == nullptr) return false;
  zdimitem* dim = asdim(d);
  dim->pts.a = {x1, y1};
  dim->pts.b = {x2, y2};
  dim->pts.g = {1.5707964f, 0};
  dim->pts.h = {x2, y2};
  dim->value = std::hypot(x2 - x1, y2 - y1);
  // The text sits well left of the line, laid out as the dimension itself
  // places it whatever the document's text mode: that is set for the build
  // only.
  int16_t& mode = doc->propdefaults.dim.postype;
  // mode refers to the document's own setting, so it must be put back after the rebuild. A return
  // added in between would leave the document changed.
  const int16_t oldmode = mode;
  mode = 0;
  dimpostype(dim) = mode;
  setdimtextpos(dim, zcoord_tag{x1 - 40.0f, y1});
  rebuilddimension(doc, d);
  clearmsg();
  mode = oldmode;
  appenditem(items, d);
  return true;
}
