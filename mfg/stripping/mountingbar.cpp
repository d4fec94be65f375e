// The mounting bar of the female board: a horizontal bar across the layout
// that holds the board in the stripping station. Where it crosses the waste
// the waste is cut by strip rules so that it falls past the bar; the bar
// line itself, trimmed to the outermost one-ups, is kept under
// ":FSTRIP:STRIPOUT:MOUNT".
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/func/exprchecks.h"
#include "core/geom/chaingroups.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/stripservices.h"
#include "core/mfg/overlaps.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "korvid/context.h"
#include "mfg/stripping/stripping.h"
#include "mfg/stripping/striprules.h"
#include "mfg/stripping/stripvars.h"

namespace {

constexpr float kTol = 0.005f;
// A run that an existing strip rule would shorten by more than this lies
// along that rule and is not stored a second time.
constexpr float kCovered = 0.1f;

zitemtree* pathof(zdoc_tag* doc, const char* path) {
  zitemtree* n = findsection(doc, doc->rootsection, path);
  clearmsg();
  return n;
}

// The pieces of the bar line that lie in the waste: every piece when all
// is set, else only those that run out to an end of the bar. Each piece is
// a chain of its own.
std::vector<zitem*> wastepieces(zdoc_tag* doc, const zpathlist* regions, float x0, float x1, float y, bool all) {
  std::vector<zitem*> out;
  for (const zpathlist* r = regions; r != nullptr; r = r->next) {
    if (r->items == nullptr || y < r->extent.ymin || y > r->extent.ymax) continue;
    zitem* bar = newlinexy(x0, y, x1, y);
    clipitems(r->items, nullptr, true, false, 0, &bar);
    clearmsg();
    if (bar == nullptr) continue;
    zitemgroup* pieces = additemstosection(doc, bar, 0, kTol);
    clearmsg();
    for (zitemgroup* g = pieces; g != nullptr; g = g->next) {
      if (g->items == nullptr) continue;
      zsize_tag e{};
      itemlistextent(g->items, &e);
      if (!all && std::fabs(e.xmin - x0) > kTol && std::fabs(e.xmax - x1) > kTol) continue;
      out.push_back(g->items);
      g->items = nullptr;
    }
    freeitemgroups(pieces);
  }
  return out;
}

// The runs of the rule (pieces that start where the one before ends).
std::vector<zitem*> splitruns(zitem* rule) {
  std::vector<zitem*> runs;
  zitem* tail = nullptr;
  zcoord_tag end{};
  while (rule != nullptr) {
    zitem* item = rule;
    rule = rule->next;
    item->next = nullptr;
    zcoord_tag s{};
    itemstartpt(item, &s);
    if (tail != nullptr && std::hypot(s.x - end.x, s.y - end.y) <= kTol) {
      tail->next = item;
    } else {
      runs.push_back(item);
    }
    tail = item;
    itemendpt(item, &end);
  }
  return runs;
}

// Whether the strip rules would cut more than a sliver off the run.
bool coveredby(zdoc_tag* doc, const zitem* run, zitemtree* strips) {
  if (strips == nullptr) return false;
  const float before = listlength(run);
  zitemtree* tree = nullptr;
  treefromchain(doc, icopyitemlist_impl(run, nullptr), &tree);
  clearmsg();
  if (tree == nullptr) return false;
  checkoverlapdefault(tree, strips, kTol);
  clearmsg();
  zitem* left = sectiontreelines(tree);
  const float after = listlength(left);
  idelitemlist_impl(&left);
  ideletetree_impl(&tree);
  return before - after > kCovered;
}

// The least and greatest x where the horizontal line meets the knives;
// false when it meets none.
bool outerhits(const zgeomline* bar, const zitem* knives, float* least, float* most) {
  bool hit = false;
  for (const zitem* i = knives; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    int16_t n = 0;
    zcoord_tag p1{}, p2{};
    iintersect_impl(bar, &asline(i)->geom, &n, &p1, &p2);
    clearmsg();
    for (int k = 0; k < n && k < 2; ++k) {
      const float x = k == 0 ? p1.x : p2.x;
      *least = hit ? std::min(*least, x) : x;
      *most = hit ? std::max(*most, x) : x;
      hit = true;
    }
  }
  return hit;
}

}  // namespace

int makeLowerMountingBar(zdoc_tag* doc, zview_tag* view, const char* pointText) {
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  isetcurrdocview(doc, view);
  const bool all = stripvars::real(doc, "STRIP.MBAR") > 0;
  zcoord_tag at{};
  if (pointText == nullptr || evalpointtext(pointText, &at) == 0) return 0;
  const float y = at.y;
  zitemtree* sheet = pathof(doc, "SHEET");
  if (sheet == nullptr || isextentempty(&sheet->extent)) return 0;
  const zsize_tag sheetextent = sheet->extent;
  if (!(y > sheetextent.ymin + kTol && y < sheetextent.ymax - kTol)) return 0;
  const float x0 = sheetextent.xmin - 1, x1 = sheetextent.xmax + 1;
  zpathlist* regions = getwasteregions(doc, 6, 0.0f);
  clearmsg();
  if (regions == nullptr) return 0;
  std::vector<zitem*> pieces = wastepieces(doc, regions, x0, x1, y, all);
  freepathlist(&regions);

  // The closed outlines of the one-ups (with their holes), which the strip
  // rules keep out of as the other strip-rule tools' do, and which trim the
  // bar line.
  zitem* knives = oneuploopitems(doc);
  clearmsg();
  if (!pieces.empty()) {
    zhookparams hooks{};
    stripruleparams(doc, &hooks);
    zsize_tag area{};
    if (!stripareaextent(doc, &area)) area = sheetextent;
    const float grid = gridbarlength(doc, 0);
    const float poi = stripvars::real(doc, "STRIP.POI");
    const int pointage = std::fabs(poi - 1.5f) <= 0.001f ? 255 : static_cast<int>(std::clamp(poi, 0.0f, 255.0f));
    openundostep(doc);
    // Rules already there, and those of this bar once taken, are not laid
    // a second time.
    zitemtree* strips = nullptr;
    if (zitem* existing = getstriplines(doc)) treefromchain(doc, existing, &strips);
    clearmsg();
    zitem* rules = nullptr;
    for (const zitem* piece : pieces) {
      zsize_tag e{};
      itemlistextent(piece, &e);
      zcoord_tag seed{(e.xmin + e.xmax) * 0.5f, y};
      seed.x = std::clamp(seed.x, area.xmin, area.xmax);
      int limited = 0;
      zitem* rule = makestriprule(doc, seed, 0.01f, seed, zcoord_tag{1, 0}, &sheetextent, &hooks, &area, grid, knives,
                                  &limited);
      clearmsg();
      for (zitem* run : splitruns(rule)) {
        if (coveredby(doc, run, strips)) {
          idelitemlist_impl(&run);
          continue;
        }
        if (strips == nullptr) treefromchain(doc, icopyitemlist_impl(run, nullptr), &strips);
        else
          for (const zitem* i = run; i != nullptr; i = i->next) {
            zitem* c = icopyitem_impl(i);
            c->next = nullptr;
            additemnode(doc, c, strips, nullptr);
          }
        clearmsg();
        iappitemlist_impl(run, &rules);
      }
    }
    if (strips != nullptr) ideletetree_impl(&strips);
    insertstriprules(doc, rules, view, 0, pointage, 93, 1);
    clearmsg();
  }
  for (zitem*& piece : pieces) idelitemlist_impl(&piece);

  if (zitemtree* mount = pathof(doc, ":FSTRIP:STRIPOUT:MOUNT")) {
    zitem* bar = newlinexy(x0, y, x1, y);
    asline(bar)->typecode = 0;
    asline(bar)->pointage = 0;
    float least = 0, most = 0;
    zgeomline g = asline(bar)->geom;
    if (outerhits(&g, knives, &least, &most)) {
      const zcoord_tag a{least, y}, b{most, y};
      makegeomline(&a, &b, &asline(bar)->geom);
    }
    openundostep(doc);
    const int before = lastitemnum(mount);
    insertitems(doc, bar, mount, 29900);
    const int number = lastitemnum(mount);
    clearmsg();
    if (number != before) {
      zenviron env{};
      initenviron(doc, mount, &env);
      undorecordenvitem(doc, &env, number);
    } else {
      // No number left below the section's bound: the bar stays out.
      idelitemlist_impl(&bar);
    }
  }
  idelitemlist_impl(&knives);
  return 1;
}
