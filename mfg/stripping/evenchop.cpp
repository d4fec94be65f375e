// The even-chop tool: a row of chop rules (strip rules of rule type 96) at
// even spacing from a first line, either dividing the gap to a second line
// (none on the second line itself) or at a given spacing up to a free point.
#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/stripservices.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "mfg/stripping/striprules.h"

namespace {

zcoord_tag startof(const zitem* i) {
  zcoord_tag p{};
  itemstartpt(i, &p);
  return p;
}
zcoord_tag endof(const zitem* i) {
  zcoord_tag p{};
  itemendpt(i, &p);
  return p;
}

}  // namespace

CIEvenChop::CIEvenChop()
    : document(nullptr),
      tolerance(0),
      spacing(0),
      distance(0),
      second{},
      snapped{},
      count(0),
      state(0),
      first(nullptr),
      direction{},
      chopdirection{},
      firstpoint{},
      outlines(nullptr),
      sheet{} {}

CIEvenChop::~CIEvenChop() {
  idelitemlist_impl(&outlines);
  idelitemlist_impl(&first);
}

zitem* CIEvenChop::PickLine(zdoc_tag* doc, zcoord_tag point, float tol, zcoord_tag* out) {
  const zsize_tag window{point.x - tol, point.x + tol, point.y - tol, point.y + tol};
  zitem* lines = collectdieitems(doc, "1,19,93,94,96", &window);
  zitem* best = nullptr;
  float bestdist = tol;
  for (zitem* i = lines; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zcoord_tag s = startof(i), e = endof(i);
    const float len = std::hypot(e.x - s.x, e.y - s.y);
    if (len <= 0) continue;
    const float along = ((point.x - s.x) * (e.x - s.x) + (point.y - s.y) * (e.y - s.y)) / len;
    const float t = std::fmax(0.0f, std::fmin(len, along));
    const zcoord_tag p{s.x + t * (e.x - s.x) / len, s.y + t * (e.y - s.y) / len};
    const float d = std::hypot(point.x - p.x, point.y - p.y);
    if (d <= bestdist) {
      bestdist = d;
      best = i;
      if (out != nullptr) {
        if (t <= tol) *out = s;
        else if (len - t <= tol) *out = e;
        else *out = p;
      }
    }
  }
  zitem* picked = nullptr;
  if (best != nullptr) {
    picked = icopyitem_impl(best);
    picked->next = nullptr;
  }
  idelitemlist_impl(&lines);
  return picked;
}

int CIEvenChop::SelectFirstLine(zdoc_tag* doc, zcoord_tag* point, float tol) {
  if (state != 0) {
    idelitemlist_impl(&outlines);
    state = 0;
  }
  idelitemlist_impl(&first);
  document = doc;
  tolerance = tol;
  if (doc == nullptr || point == nullptr || doc->rootsection == nullptr) return 0;
  first = PickLine(doc, *point, tol, &firstpoint);
  if (first == nullptr) return 0;
  itangentvec_impl(&asline(first)->geom, &firstpoint, &direction);
  const float len = std::hypot(direction.x, direction.y);
  if (len > 0) direction = zcoord_tag{direction.x / len, direction.y / len};
  chopdirection = zcoord_tag{-direction.y, direction.x};
  zitemtree* l1 = findsubsection(doc->rootsection, "L1");
  zitemtree* sh = findsubsection(doc->rootsection, "SHEET");
  clearmsg();
  if (l1 == nullptr || sh == nullptr) {
    idelitemlist_impl(&first);
    return 0;
  }
  sheet = sh->extent;
  outlines = oneuploopitems(doc);
  state = 1;
  return 1;
}

bool CIEvenChop::Measure(zcoord_tag point, float* sp) {
  second = point;
  snapped = point;
  if (*sp < 0.1f || state == 0) {
    count = 0;
    return false;
  }
  zitem* line = PickLine(document, point, tolerance, &snapped);
  const bool online = line != nullptr;
  idelitemlist_impl(&line);
  if (!online) {
    snapped.x = std::fmin(std::fmax(snapped.x, sheet.xmin), sheet.xmax);
    snapped.y = std::fmin(std::fmax(snapped.y, sheet.ymin), sheet.ymax);
  }
  float d = chopdirection.x * (snapped.x - firstpoint.x) + chopdirection.y * (snapped.y - firstpoint.y);
  if (d < 0) {
    chopdirection = zcoord_tag{-chopdirection.x, -chopdirection.y};
    d = -d;
  }
  distance = d;
  count = static_cast<int>((d - 0.005f) / *sp + 1);
  if (online && count > 0) {
    *sp = d / static_cast<float>(count);
    --count;
  }
  return online;
}

void CIEvenChop::Offsets(float sp, int n, float* out) const {
  for (int i = 1; i <= n; ++i) out[i - 1] = static_cast<float>(i) * sp;
}

zitem* CIEvenChop::MakeChopRules(float sp, int n) {
  if (sp < 0.1f || state == 0) return nullptr;
  count = n;
  spacing = sp;
  zhookparams hooks{};
  stripruleparams(document, &hooks);
  zsize_tag area{};
  if (!stripareaextent(document, &area)) area = sheet;
  const float grid = gridbarlength(document, 0);
  zitem* out = nullptr;
  for (int i = 1; i <= n; ++i) {
    const zcoord_tag base{firstpoint.x + static_cast<float>(i) * sp * chopdirection.x,
                          firstpoint.y + static_cast<float>(i) * sp * chopdirection.y};
    int limited = 0;
    zitem* rule =
        makestriprule(document, second, tolerance, base, direction, &sheet, &hooks, &area, grid, outlines, &limited);
    // A rule comes in pieces (its lead-in, the trace, hooks): all of it.
    if (rule != nullptr) iappitemlist_impl(rule, &out);
  }
  return out;
}

int CIEvenChop::SecondClick(zcoord_tag* point, float tol, float* dist, int* n, zitem** rules) {
  if (rules != nullptr) *rules = nullptr;
  tolerance = tol;
  state = state == 0 ? 0 : 2;
  float sp = spacing;
  const bool online = point != nullptr && Measure(*point, &sp);
  if (online) state = 3;
  spacing = sp;
  if (rules != nullptr) *rules = MakeChopRules(sp, count);
  if (n != nullptr) *n = count;
  if (dist != nullptr) *dist = distance;
  return online ? 1 : 3;
}

int CIEvenChop::GetDragLines(zcoord_tag* point, float sp, zitem** rules, int* n) {
  if (rules != nullptr) *rules = nullptr;
  if (n != nullptr) *n = 0;
  spacing = sp;
  if (sp < 0.1f || first == nullptr || point == nullptr) return 0;
  float drawn = sp;
  Measure(*point, &drawn);
  if (count > 0 && rules != nullptr) *rules = MakeChopRules(drawn, count);
  spacing = sp;
  if (n != nullptr) *n = count;
  return 1;
}

int CIEvenChop::ChangeNumber(int n, zitem** rules) {
  if (rules != nullptr) *rules = nullptr;
  if (n <= 0) return 0;
  spacing = distance / static_cast<float>(n + 1);
  if (rules != nullptr) *rules = MakeChopRules(spacing, n);
  count = n;
  return 1;
}

int CIEvenChop::ChangeSpacingNumber(float sp, int n, zitem** rules) {
  if (rules != nullptr) *rules = MakeChopRules(sp, n);
  spacing = sp;
  count = n;
  return 1;
}

void CIEvenChop::InsertChopLines(zitem* rules, zview_tag* view) {
  insertstriprules(document, rules, view, 1, 0x8000, 96, 1);
}
