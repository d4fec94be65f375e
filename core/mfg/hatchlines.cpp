#include "core/mfg/hatchlines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

void itemcodes(const zitem* item, int* rulecode, int* pointage, int* subtype) {
  if (item == nullptr) return;
  if (item->type == ITEM_LINE) {
    const zlineitem* l = asline(item);
    *rulecode = l->typecode;
    *pointage = l->pointage;
    *subtype = l->bridgeset;
  } else if (item->type == ITEM_BEZIER) {
    const zbezieritem* b = asbezier(item);
    *rulecode = b->typecode;
    *pointage = b->pointage;
    *subtype = b->flag;
  } else {
    *rulecode = static_cast<const zitemhdr*>(item)->typecode;
  }
}

void transformlist(const ztransform_tag* t, zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) itranspitem_impl(t, i);
}

}  // namespace

zitem* cliplinesbyloops(zholesec* groups, zitem* lines) {
  // Lines that miss a group's extent across their direction cannot reach
  // inside it: each group is clipped with the lines of its own band only.
  // The lines come in rising y (their order of laying), so a band is found by
  // bisection and the work stays proportional to the lines that matter.
  std::vector<zitem*> sorted;
  for (zitem* l = lines; l != nullptr; l = l->next) sorted.push_back(l);
  auto ylow = [](const zitem* i) {
    const zgeomline& g = asline(i)->geom;
    return std::min(g.starty, g.endy);
  };
  auto yhigh = [](const zitem* i) {
    const zgeomline& g = asline(i)->geom;
    return std::max(g.starty, g.endy);
  };
  const bool ordered = std::is_sorted(sorted.begin(), sorted.end(),
                                      [&](const zitem* a, const zitem* b) { return ylow(a) < ylow(b); }) &&
                       std::all_of(sorted.begin(), sorted.end(), [&](const zitem* i) { return yhigh(i) - ylow(i) < 1e-3f; });
  zitem* result = nullptr;
  zitem* resulttail = nullptr;
  zholesec* g = groups;
  while (g != nullptr) {
    zholesec* next = g->next;
    if (!sorted.empty()) {
      size_t from = 0, to = sorted.size();
      if (ordered) {
        zsize_tag e;
        loopextent(g, &e);
        from = static_cast<size_t>(std::lower_bound(sorted.begin(), sorted.end(), e.ymin - 0.01f,
                                                    [&](const zitem* a, float y) { return ylow(a) < y; }) -
                                   sorted.begin());
        to = static_cast<size_t>(std::upper_bound(sorted.begin(), sorted.end(), e.ymax + 0.01f,
                                                  [&](float y, const zitem* a) { return y < ylow(a); }) -
                                 sorted.begin());
      }
      zitem* batch = nullptr;
      zitem* tail = nullptr;
      for (size_t k = from; k < to; ++k) {
        zitem* copy = icopyitem_impl(sorted[k]);
        copy->next = nullptr;
        appenditemtail(copy, &batch, &tail);
      }
      if (batch != nullptr) {
        clipitemsbyloops(g->items, 1, &batch);
        if (batch != nullptr) {
          if (result == nullptr) result = batch;
          else resulttail->next = batch;
          resulttail = batch;
          while (resulttail->next != nullptr) resulttail = resulttail->next;
        }
      }
    }
    g->next = nullptr;
    deleteloop(&g);
    g = next;
  }
  idelitemlist_impl(&lines);
  return result;
}

void hatchlinesinloops(zitemtree** loops, zitemtree* target, float spacing, float angle, float tolerance,
                       bool cross, bool takecodes, int rulecode, int pointage, int subtype) {
  if (loops == nullptr || *loops == nullptr) return;
  if (std::fabs(spacing) < kMinHatchSpacing || target == nullptr) {
    ideletetree_impl(loops);
    return;
  }
  zitem* items = nullptr;
  gettreeitems(*loops, &items);
  releasetree(loops);
  if (items == nullptr) return;
  if (takecodes) itemcodes(items, &rulecode, &pointage, &subtype);
  // The lines are laid horizontally in a frame turned by minus the angle.
  ztransform_tag turn;
  rottransf(-angle, &turn);
  transformlist(&turn, items);
  zitemtree* tree = nullptr;
  buildlooptree(&items, &tree);
  if (tree == nullptr) return;
  const zsize_tag e = tree->extent;
  zitem* gapitems = nullptr;
  float gross = 0, net = 0;
  int32_t openparts = 0;
  zholesec* groups = nullptr;
  int16_t count = 0, strokeflag = 0;
  formloops(0, tolerance, &tree, &gapitems, &gross, &net, &openparts, &groups, &count, &strokeflag);
  ideletetree_impl(&tree);
  idelitemlist_impl(&gapitems);
  if (groups == nullptr) return;
  mergeloopgroups(groups);
  zitem* lines = nullptr;
  zitem* tail = nullptr;
  const float step = std::fabs(spacing);
  const int upper = cross ? 30000 : 15000;
  auto lay = [&](long k, float y) {
    zlineitem* line = (k & 1) != 0 ? newlinexy(e.xmin, y, e.xmax, y) : newlinexy(e.xmax, y, e.xmin, y);
    line->typecode = static_cast<int16_t>(rulecode);
    line->pointage = static_cast<int16_t>(pointage);
    line->bridgeset = static_cast<uint8_t>(subtype);
    appenditemtail(line, &lines, &tail);
  };
  if (spacing < 0.0f) {
    const float y = e.ymin + step;
    if (y < e.ymax) lay(1, y);
  } else {
    // Lines are laid only across the loops' own bands: a line between them
    // meets no loop. A line inside a band gives at least one piece (bar the
    // one touching each band's edge), so once the lines outnumber what the
    // section can number twice over the fill cannot be placed and no more
    // are laid: the work stays bounded by what can come out.
    std::vector<std::pair<float, float>> bands;
    for (const zholesec* g = groups; g != nullptr; g = g->next) {
      zsize_tag b;
      loopextent(g, &b);
      if (b.ymin <= b.ymax) bands.emplace_back(b.ymin, b.ymax);
    }
    std::sort(bands.begin(), bands.end());
    const long most = 2L * upper + 2L * static_cast<long>(bands.size());
    long laid = 0, next = 1;
    bool full = false;
    for (size_t i = 0; i < bands.size() && !full; ++i) {
      float lo = bands[i].first, hi = bands[i].second;
      while (i + 1 < bands.size() && bands[i + 1].first <= hi) hi = std::max(hi, bands[++i].second);
      // Start a little below the band's first line; the float test below
      // settles which lines lie in it.
      const double from = std::floor((static_cast<double>(lo) - e.ymin) / step) - 2.0;
      long k = next;
      if (from > static_cast<double>(k) && from < 4e18) k = static_cast<long>(from);
      for (;; ++k) {
        const float y = e.ymin + static_cast<float>(k) * step;
        if (!(y < e.ymax) || y > hi) break;
        next = k + 1;
        if (y < lo) continue;
        if (++laid > most) {
          full = true;
          break;
        }
        lay(k, y);
      }
      if (!(e.ymin + static_cast<float>(next) * step < e.ymax)) break;
    }
    if (full) {
      idelitemlist_impl(&lines);
      deletelooplist(&groups);
      setmsg("UILSPA");
      return;
    }
  }
  zitem* kept = cliplinesbyloops(groups, lines);
  if (kept == nullptr) return;
  ztransform_tag back;
  rottransf(angle, &back);
  transformlist(&back, kept);
  zdoc_tag* doc = getcurdoc();
  insertitems(doc, kept, target, cross ? 30000 : 15000);
  if (!msgok()) {
    idelitemlist_impl(&kept);
    return;
  }
  zview_tag* view = getcurview();
  if (view != nullptr && view->workenv.node == target) advancecuritemnum(target);
}
