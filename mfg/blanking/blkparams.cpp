// The common operations of the blanking parameter objects and the
// dimensions that tie a blanking part to the layout.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/mfg/looptrees.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/propdefaults.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/changeservices.h"
#include "core/style/dimfields.h"
#include "core/style/dimfit.h"
#include "core/style/fonts.h"
#include "korvid/context.h"
#include "mfg/blanking/blanking.h"

namespace {

constexpr float kDegrees = 0.01745329f;
constexpr float kPointTol = 0.005f;

// Relies on the four dimension types having consecutive numbers.
bool isdimension(const zitem* i) { return i != nullptr && i->type >= ITEM_DIM1 && i->type <= ITEM_DIM4; }

// The layout extent, the empty extent without one.
zsize_tag layoutbox(zdoc_tag* doc) {
  zsize_tag box;
  GetLayoutSize(doc, &box);
  return box;
}

// Covers each return path of a scope. The destructor sets the null pair and not the previous one,
// so an inner scope also ends the pair of an outer one.
struct currentpair {
  currentpair(zdoc_tag* doc, zview_tag* view) { isetcurrdocview(doc, view); }
  ~currentpair() { isetcurrdocview(nullptr, nullptr); }
};

}  // namespace

// ---------------------------------------------------------------- part dimensions

bool SetPartDimension(zdoc_tag* doc, zitem* item, float angle, float x, float y, float offset) {
  if (doc == nullptr || !isdimension(item)) return false;
  zdimitem* dim = asdim(item);
  const zsize_tag l = layoutbox(doc);
  const float cx = (l.xmin + l.xmax) / 2;
  const float cy = (l.ymin + l.ymax) / 2;
  zdimpoints& p = dim->pts;
  zcoord_tag text{};
  // The angle is in degrees, and only its sine counts: 0 and 180 both give a horizontal dimension,
  // while an angle clearly off the horizontal gives a vertical one.
  if (std::fabs(std::sin(angle * kDegrees)) < kPointTol) {
    // Horizontal case, measured from the layout's centre line to x, with the text on the side away
    // from the centre. With a layout of 0 to 1000 both ways, point (200,700) and offset 100, the
    // line runs from (500,700) to (200,700), the text sits at (350,800) and the value is 300.
    const float off = y > cy ? offset : -offset;
    p.a = {cx, y};
    p.b = {x, y};
    p.g = {0, off};
    text = {(cx + x) / 2, y + off};
  } else {
    // Vertical case, measured from the layout's bottom edge up to y. The same point gives a line
    // from (200,0) to (200,700), the text at (100,350) and the value 700.
    p.a = {x, l.ymin};
    p.b = {x, y};
    p.g = {1.5707964f, 0};
    text = {x < cx ? x - offset : x + offset, (l.ymin + y) / 2};
  }
  p.h = {x, y};
  dim->value = std::hypot(p.b.x - p.a.x, p.b.y - p.a.y);
  // The text stands free beside the measured line and across it, whatever
  // the document's own dimension settings: those are set for the build
  // only.
  zdimprops& defaults = doc->propdefaults.dim;
  const float oldrot = defaults.rot;
  const int16_t oldpos = defaults.postype;
  defaults.rot = 1002.0f;
  defaults.postype = 2;
  dimpostype(dim) = defaults.postype;
  dim->cell.angle = readabledimangle(dim) - 1.5707964f;
  setdimtextpos(dim, text);
  rebuilddimension(doc, item);
  clearmsg();
  defaults.rot = oldrot;
  defaults.postype = oldpos;
  return true;
}

zitem* newpartdimension(zdoc_tag* doc) {
  // Makes an unplaced dimension that carries the document's default style. The caller owns it and
  // must still set its points and value before it is rebuilt.
  if (doc == nullptr) return nullptr;
  zitem* d = nullptr;
  allocitem(&d, ITEM_DIM1);
  if (d == nullptr) return nullptr;
  zdimitem* dim = asdim(d);
  dim->pts.kind = ITEM_DIM1;
  const zdimprops& defaults = doc->propdefaults.dim;
  // A unit scale within 0.005 of 1 counts as metric. That one test picks the text size, the text
  // width and the unit code, so the three stay in step.
  const bool metric = std::fabs(doc->unitscale - 1.0f) <= kPointTol;
  dim->cell.size = metric ? defaults.msize : defaults.size;
  // Set before the lookup, so that there is a usable number if the lookup writes none.
  int16_t font = kFallbackFontNumber;
  findfontnumber(doc, defaults.fontfile, defaults.fontname, &font);
  clearmsg();
  dim->typecode = font;
  dimheadtype(dim) = defaults.headtype;
  dimheadclass(dim) = defaults.headsize;
  dimswidth(dim) = metric ? defaults.mwidth : defaults.width;
  dimpostype(dim) = defaults.postype;
  dimunits(dim) = metric ? 2 : 1;
  return d;
}

bool AddPartDimension(zdoc_tag* doc, float x, float y, float angle, zitem** items, float offset) {
  // The list must already hold an item; an empty one is refused before a dimension is made.
  if (doc == nullptr || items == nullptr || *items == nullptr) return false;
  zitem* d = newpartdimension(doc);
  if (d == nullptr) return false;
  // Until it is appended, the new dimension belongs to this function, so a failure has to free it
  // here.
  if (!SetPartDimension(doc, d, angle, x, y, offset)) {
    idelitemlist_impl(&d);
    return false;
  }
  appenditem(items, d);
  return true;
}

bool PlacePartDimension(zdoc_tag* doc, int typeA, int typeB, int spare, bool second, zitem* items, float offset,
                        bool fromBottom) {
  (void)spare;
  if (doc == nullptr || items == nullptr || typeA < 0) return false;
  zitem* dim = nullptr;
  bool skipped = false;
  for (zitem* i = items; i != nullptr && dim == nullptr; i = i->next) {
    if (!isdimension(i)) continue;
    // With second set, the first dimension in the list is passed over once and the next one is
    // taken.
    if (second && !skipped) {
      skipped = true;
      continue;
    }
    dim = i;
  }
  // A list without the wanted dimension is no failure: there is nothing to move, and the result is
  // true.
  if (dim == nullptr) return true;
  zsize_tag e;
  clearextent(&e);
  bool reference = false;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const int t = static_cast<const zitemhdr*>(i)->typecode;
    // A negative typeB switches off the second type, so it cannot match a line by chance.
    if (t == typeA || (typeB >= 0 && t == typeB)) {
      zsize_tag ie;
      iitemextent_impl(i, &ie);
      unionextent(&ie, &e);
      reference = true;
    }
  }
  // Without a line of the wanted types, the box of all the lines stands in. The flag stays false,
  // which later selects the middle of that box and not one of its edges.
  if (!reference)
    for (const zitem* i = items; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE) {
        zsize_tag ie;
        iitemextent_impl(i, &ie);
        unionextent(&ie, &e);
      }
  if (isextentempty(&e)) return true;
  const zdimpoints& p = asdim(dim)->pts;
  float dist = 0, angle = 0;
  distangle(p.a, p.b, &dist, &angle);
  // The dimension keeps the direction it has now, read from its two measured points. Points within
  // 0.005 of each other have no usable direction and count as horizontal.
  const bool vertical = dist > kPointTol && std::fabs(std::sin(angle)) >= std::fabs(std::cos(angle));
  const zsize_tag l = layoutbox(doc);
  zcoord_tag r;
  if (fromBottom) {
    r = {(e.xmin + e.xmax) / 2, e.ymin};
  } else if (!reference) {
    r = {(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2};
  } else if (vertical) {
    // Picks the side of the part that lies nearer to the layout's border. In a layout from 0 to
    // 1000, a part from 700 to 800 has gaps of 700 and 200, so its right edge is used.
    r = e.xmin - l.xmin > l.xmax - e.xmax ? zcoord_tag{e.xmax, e.ymax} : zcoord_tag{e.xmin, e.ymin};
  } else {
    // The same choice between bottom and top: a larger gap below the part than above it selects
    // the top edge.
    r = e.ymin - l.ymin > l.ymax - e.ymax ? zcoord_tag{e.xmin, e.ymax} : zcoord_tag{e.xmax, e.ymin};
  }
  return SetPartDimension(doc, dim, vertical ? 90.0f : 0.0f, r.x, r.y, offset);
}

// ---------------------------------------------------------------- protocol

int CIWspParams::GetTrans(const zcoord_tag& pos, const float& angle, ztransform_tag& t) {
  // The angle is in degrees. After the position come the four rotation terms, which at 90 degrees
  // are 0, -1, 1 and 0.
  const float c = std::cos(angle * kDegrees);
  const float s = std::sin(angle * kDegrees);
  t = {pos.x, pos.y, c, -s, s, c};
  return 1;
}

int CIWspParams::IsValid3(zdoc_tag* doc, const zcoord_tag& pos, const float& angle) {
  if (doc == nullptr) return 0;
  ztransform_tag t;
  GetTrans(pos, angle, t);
  // The component is built only for the test and freed again, so the document gains no items from
  // the question.
  zitem* items = BuildComponent(doc, t);
  if (items == nullptr) return 0;
  const int valid = IsValid(doc, items);
  idelitemlist_impl(&items);
  return valid;
}

int CIWspParams::GetDragLines(zdoc_tag* doc, const zcoord_tag& pos, float angle, zitem** items, int& valid) {
  // Both outputs are cleared first, so an early return leaves no stale list or verdict behind.
  if (items != nullptr) *items = nullptr;
  valid = 0;
  if (doc == nullptr || items == nullptr) return 0;
  ztransform_tag t;
  if (!GetTrans(pos, angle, t)) return 0;
  *items = BuildComponent(doc, t);
  if (*items == nullptr) return 0;
  // An invalid position still returns 1 and hands over the lines. The caller reads valid for the
  // verdict and frees the list.
  valid = IsValid(doc, *items);
  return 1;
}

int CIWspParams::PlaceDimension(zdoc_tag* doc, zitem* items) {
  return PlacePartDimension(doc, 245, 244, 100, false, items, 100, false) ? 1 : 0;
}

int CIWspParams::PlaceComponentDimension(zdoc_tag* doc, zitem* items) {
  return PlacePartDimension(doc, 245, 244, 100, false, items, 100, false) ? 1 : 0;
}

int CIWspParams::MakeComponentOutOfEachSubsec(zdoc_tag* doc, zview_tag* view, zplothints* hints, char (*comp)[551],
                                              char (*source)[551], char (*target)[551], char (*format)[10]) {
  if (doc == nullptr || view == nullptr || hints == nullptr || comp == nullptr || source == nullptr ||
      target == nullptr || format == nullptr)
    return 0;
  currentpair pair(doc, view);
  zitemtree* src = FindSectionByPath(doc, *source);
  zitemtree* cmp = FindSectionByPath(doc, *comp);
  zitemtree* tgt = FindSectionByPath(doc, *target);
  if (src == nullptr || src->header == nullptr || cmp == nullptr || tgt == nullptr) return 0;
  const int16_t code = cmp->header != nullptr ? cmp->header->classcode : 0;
  // The format field holds ten characters and need not end in a terminator, so it is copied into
  // eleven bytes.
  char fmt[11];
  std::memcpy(fmt, *format, 10);
  fmt[10] = '\0';
  int made = 0;
  int n = 0;
  int next = 0;
  // The comma fetches the next number before it is tested. The walk ends at zero or above the
  // highest item number, and going by number lets it go on after the trees change.
  while (nextitemnumafter(src, n, &next), next > 0 && next <= kMaxItemNumber) {
    n = next;
    zitemtree* sub = nullptr;
    finditembynum(src, n, &sub);
    if (sub == nullptr || sub->header == nullptr || sub->kind == TREE_LEAF || !AcceptsSubsection(doc, sub)) continue;
    zitem* own = nullptr;
    gettreeitems(sub, &own);
    if (own == nullptr || !IsValid(doc, own)) continue;
    // A copy is placed and the source's own items stay put. PlaceSubsectionCopy takes the copy
    // over and also frees it when it fails, so it must not be freed here.
    zitem* copy = icopyitemlist_impl(own, nullptr);
    PlaceComponentDimension(doc, copy);
    if (!PlaceSubsectionCopy(doc, view, hints, copy, *target, fmt, code)) continue;
    ++made;
    // Adding to the target changes the document's trees, so the source is looked up afresh and not
    // kept across the change.
    src = FindSectionByPath(doc, *source);
  }
  // A walk that made nothing leaves the source as it was.
  if (made > 0) {
    // The old state is recorded before the source is emptied. The emptying covers the whole
    // section, including sub-sections the walk passed over.
    src = FindSectionByPath(doc, *source);
    RecordOldSecForUndo(doc, view, hints, src);
    freetreenode(src);
  }
  clearmsg();
  return 1;
}

int CIWspParams::ResetDimension(zdoc_tag* doc, char* path) {
  zitemtree* s = FindSectionByPath(doc, path);
  if (s == nullptr) return 0;
  zdimitem* dim = nullptr;
  int n = 0;
  int next = 0;
  // Stops at the first linear dimension in number order. Entries that are sections yield no leaf
  // items and are skipped.
  while (dim == nullptr && (nextitemnumafter(s, n, &next), next > 0 && next < kNoItemAbove)) {
    n = next;
    // Only a linear dimension measures the part against the layout.
    zitem* i = GetLeafItems(s, n);
    if (i != nullptr && i->type == ITEM_DIM1) dim = asdim(i);
  }
  if (dim == nullptr) return 0;
  zdimpoints& p = dim->pts;
  float dist = 0, angle = 0;
  distangle(p.a, p.b, &dist, &angle);
  const zsize_tag l = layoutbox(doc);
  // A dimension at least as steep as it is wide is treated as vertical. Its first point moves
  // straight below the second, onto the layout's bottom edge: with b at (300,700) and the bottom
  // at 0, a becomes (300,0).
  if (std::fabs(std::sin(angle)) >= std::fabs(std::cos(angle))) {
    p.a.x = p.b.x;
    p.g.x = p.h.x;
    p.a.y = p.g.y = l.ymin;
  } else {
    p.a.y = p.b.y;
    p.g.y = p.h.y;
    // A horizontal dimension starts from the layout's vertical centre line, the same base that
    // SetPartDimension uses.
    p.a.x = p.g.x = (l.xmin + l.xmax) / 2;
  }
  return 1;
}

bool CIWspParams::PlaceSubsectionCopy(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitem* items,
                                      const char* target, const char* format, int16_t code) {
  zitemtree* tgt = FindSectionByPath(doc, target);
  // The copy goes in behind the last entry. With 4 as the last number and a format of "N%d", the
  // section becomes N5.
  const int number = lastitemnum(tgt) + 1;
  char name[kBlkPathSize];
  const int len = std::snprintf(name, sizeof name, format, number);
  zitemtree* tree = nullptr;
  // The made name may have at most ten characters. A longer one, a number above the limit or a
  // missing target frees the items, so the list is consumed either way.
  if (tgt != nullptr && number <= kMaxItemNumber && len > 0 && len <= 10) treeadditems(doc, items, 0, &tree);
  else idelitemlist_impl(&items);
  if (tree == nullptr) return false;
  addsectionnode(tree, name, number, tgt);
  tree->header->classcode = code;
  tree->header->parentnode = tgt;
  updateancestors(tree);
  // Recorded last, once the section has its place, code and extents, so the undo data describes
  // the finished section.
  RecordNewSecForUndo(doc, view, hints, tree);
  return true;
}

bool CrossesSection(zitemtree* items, zitemtree* section) { return SectionsCross(items, section, -1); }
