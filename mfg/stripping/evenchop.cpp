// The even-chop tool: a row of chop rules (strip rules of rule type 96) at
// even spacing from a first line, either dividing the gap to a second line
// (none on the second line itself) or at a given spacing up to a free point.
#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/stripservices.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "mfg/stripping/striprules.h"

// Builds a row of chop rules parallel to a picked line, stepping away from it at right angles.
// SelectFirstLine has to succeed first: it sets the line, its direction, the sheet and the
// outlines, and raises state from 0, without which no rules are made. GetDragLines then previews
// rules for a moving point and SecondClick settles the second point; both go through Measure,
// which turns point and spacing into distance, count and side. ChangeNumber and
// ChangeSpacingNumber rebuild the row from that stored geometry.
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

// Returns the nearest line within tol as an item the caller must free, or null, in which case out
// keeps its old value. Candidates from the search are freed here unless they become the best so
// far.
zitem* CIEvenChop::PickLine(zdoc_tag* doc, zcoord_tag point, float tol, zcoord_tag* out) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  // Any rule of the die and strip layers, in plain sections and groups.
  zseldata filter;
  parsetypeset(&filter, "0..2,1000..", "1..");
  zlineitem* probe = newlinexy(point.x, point.y, point.x, point.y);
  zitem* best = nullptr;
  float bestdist = tol;
  for (const char* name : {"L1", "DIE", "STRIP"}) {
    zitemtree* layer = findsubsection(doc->rootsection, name);
    clearmsg();
    if (layer == nullptr) continue;
    zenviron env;
    initenviron(doc, layer, &env);
    zsearch* state = nullptr;
    startnearsearch(&env, probe, tol, &filter, 0, &identitytrans, 1, &state);
    zitem* item = nullptr;
    while (state != nullptr) {
      nextnearitem(&state, &item);
      if (item == nullptr) break;
      item->next = nullptr;
      zcoord_tag on{};
      float at = 0, d = 0;
      const bool line = item->type == ITEM_LINE && projpointitem(point, item, &on, &at, &d);
      // As bestdist starts at tol and equality passes, a line exactly tol away still counts, and
      // of two equally near lines the later one found wins.
      if (line && std::fabs(d) <= bestdist) {
        bestdist = std::fabs(d);
        idelitemlist_impl(&best);
        best = item;
        if (out != nullptr) {
          zcoord_tag s{}, e{};
          itemstartpt(item, &s);
          itemendpt(item, &e);
          if (std::hypot(on.x - s.x, on.y - s.y) <= tol) *out = s;
          else if (std::hypot(on.x - e.x, on.y - e.y) <= tol) *out = e;
          else *out = on;
        }
      } else {
        ideleteitem_impl(&item);
      }
    }
    if (state != nullptr) endsearch(&state);
    clearmsg();
  }
  zitem* p = probe;
  ideleteitem_impl(&p);
  idelseldata_impl(&filter);
  return best;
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
  // The tangent is scaled to length one because offsets are later multiplied straight onto its
  // perpendicular. A direction of (1, 0) gives a chop direction of (0, 1).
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

// The return value tells whether the point hit a line, not whether measuring worked: a free point
// also gives false but leaves a usable count.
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
  // Turning the chop direction keeps distance from going negative and makes the rules run towards
  // the second point; the turned direction stays for later calls.
  if (d < 0) {
    chopdirection = zcoord_tag{-chopdirection.x, -chopdirection.y};
    d = -d;
  }
  distance = d;
  // Taking off 0.005 keeps an exact multiple from gaining a part. With d 90 and spacing 20 on a
  // line, about 5.5 truncates to 5 parts, the spacing becomes 18 and 4 rules remain, at 18, 36, 54
  // and 72. With d 0 the count is 0, which also avoids the division.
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

// The caller gets a new list, while n and sp are kept as current count and spacing; a refused call
// returns null and stores neither.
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
  // MakeChopRules has just stored the divided spacing, so the requested one is put back; otherwise
  // SecondClick would start from, say, 18 instead of 20.
  spacing = sp;
  if (n != nullptr) *n = count;
  return 1;
}

int CIEvenChop::ChangeNumber(int n, zitem** rules) {
  if (rules != nullptr) *rules = nullptr;
  if (n <= 0) return 0;
  // n rules split the gap into n + 1 parts: 4 rules over 90 give 18.
  spacing = distance / static_cast<float>(n + 1);
  if (rules != nullptr) *rules = MakeChopRules(spacing, n);
  count = n;
  return 1;
}

// Spacing and number are taken as given without looking at distance, so the row may end short of
// the second point or beyond it.
int CIEvenChop::ChangeSpacingNumber(float sp, int n, zitem** rules) {
  if (rules != nullptr) *rules = MakeChopRules(sp, n);
  spacing = sp;
  count = n;
  return 1;
}

void CIEvenChop::InsertChopLines(zitem* rules, zview_tag* view) {
  insertstriprules(document, rules, view, 1, 0x8000, 96, 1);
}
