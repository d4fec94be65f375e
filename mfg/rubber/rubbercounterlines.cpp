// Rubber cut back at the counter plate's periphery lines: the lines of the
// one-up layer chained (crease end lines spliced in where they bridge the
// periphery) and the pieces they cross trimmed to keep clear of them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/chainhelpers.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/lang/varstore.h"
#include "core/model/search.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberchains.h"
#include "mfg/rubber/rubbermerge.h"
#include "mfg/rubber/rubberpiecerepair.h"
#include "mfg/rubber/rubberselect.h"
#include "mfg/rubber/rubbertree.h"

using laserpath::codeof;
using laserpath::copychain;
using laserpath::dist;
using laserpath::endof;
using laserpath::freechain;
using laserpath::same;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;
constexpr int kCreaseEnd = 102;
constexpr int kPeriphery = 103;

void setcode(zitem* it, int code) {
  if (it->type >= ITEM_LINE) static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(code);
}

// Where the point falls along the chain, and how far it lies from it.
float alongchain(zitem* chain, zcoord_tag p, zcoord_tag* foot) {
  float pos = 0;
  nearestitem(chain, p, foot, &pos);
  return pos;
}

// The guide spliced into the periphery line between the points of the line
// nearest its two ends, replacing the stretch between them.
void splice(zitem** line, zitem* guide) {
  zcoord_tag fa{}, fb{};
  const float pa = alongchain(*line, laserpath::chainstart(guide), &fa);
  const float pb = alongchain(*line, laserpath::chainend(guide), &fb);
  if (pa > pb) {
    reverseitemlist(&guide);
    std::swap(fa, fb);
  }
  zitem* rest = cutchainatpoint(fa, line);
  clearmsg();
  zitem* tail = rest != nullptr ? cutchainatpoint(fb, &rest) : nullptr;
  clearmsg();
  freechain(&rest);
  // The guide's ends moved onto the cut points.
  zitem* last = laserpath::tailof(guide);
  if (guide->type == ITEM_LINE) {
    asline(guide)->geom.startx = fa.x;
    asline(guide)->geom.starty = fa.y;
    calcgeomlength(&asline(guide)->geom);
  }
  if (last->type == ITEM_LINE) {
    asline(last)->geom.endx = fb.x;
    asline(last)->geom.endy = fb.y;
    calcgeomlength(&asline(last)->geom);
  }
  laserpath::append(line, guide);
  laserpath::append(line, tail);
}

zitemtree* treeof(const zitem* items) {
  zitemtree* tree = nullptr;
  if (items != nullptr) treeadditems(nullptr, copychain(items), 1, &tree);
  return tree;
}

int wherein(const zitem* loop, zcoord_tag p) {
  zitemtree* tree = treeof(loop);
  if (tree == nullptr) return 2;
  const int r = pointinloop(&p, tree, kTol);
  ideletetree_impl(&tree);
  clearmsg();
  return r;
}

bool crosses(const zitem* a, const zitem* b) {
  zitemtree* ta = treeof(a);
  zitemtree* tb = treeof(b);
  const bool found = ta != nullptr && tb != nullptr && treesintersect(ta, tb);
  ideletetree_impl(&ta);
  ideletetree_impl(&tb);
  clearmsg();
  return found;
}

// The counter items of the one-up layer by the rule types: those of the
// crease end type apart, the others as the line list.
void searchcounteritems(zdoc_tag* doc, const char* types, zitem** lines, zitem** ends) {
  *lines = *ends = nullptr;
  if (doc == nullptr || doc->rootsection == nullptr) return;
  zitemtree* layer = rubbertree::child(doc->rootsection, "L1");
  if (layer == nullptr) return;
  zseldata filter;
  parsetypeset(&filter, "0,9,1000..", types);
  zenviron env;
  initenviron(doc, layer, &env);
  zsearch* state = nullptr;
  startnearsearch(&env, nullptr, kTol, &filter, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    item->next = nullptr;
    const int code = codeof(item);
    if (item->type != ITEM_LINE || code < 100 || code > kPeriphery) {
      ideleteitem_impl(&item);
      continue;
    }
    // The plate's bridges stay on the plate: the lines become rubber cuts.
    refreshlinelist(item);
    asline(item)->pointage = 0;
    calcgeomlength(&asline(item)->geom);
    appenditem(code == kCreaseEnd ? ends : lines, item);
  }
  if (state != nullptr) endsearch(&state);
  idelseldata_impl(&filter);
  clearmsg();
}

// Each crease end chain whose two ends lie within 0.75 of the counter
// chain nearest its start replaces the stretch of that chain between them;
// the crease end chains are used up.
void splicecreaseends(std::vector<zitem*>* chains, std::vector<zitem*>* guides) {
  for (zitem*& guide : *guides) {
    const zcoord_tag s = laserpath::chainstart(guide), e = laserpath::chainend(guide);
    zitem** nearest = nullptr;
    float best = 0.75f;
    for (zitem*& line : *chains) {
      zsize_tag ext{};
      itemlistextent(line, &ext);
      if (s.x < ext.xmin - 0.75f || s.x > ext.xmax + 0.75f || s.y < ext.ymin - 0.75f || s.y > ext.ymax + 0.75f)
        continue;
      const float d = idistfromlines_impl(s, line);
      if (d <= best) {
        best = d;
        nearest = &line;
      }
    }
    if (nearest != nullptr && idistfromlines_impl(e, *nearest) <= 0.75f) {
      rotateChainFarStart(s, nearest);
      splice(nearest, guide);
      guide = nullptr;
    }
    freechain(&guide);
  }
  guides->clear();
}

// The largest region of the loops: an outer loop with the loops lying in
// it as its holes. Its net area, and a copy of its items, each loop joined
// and closed within the tolerance.
float largestregion(const zholesec* loops, float tol, zitem** items) {
  *items = nullptr;
  std::vector<const zholesec*> v;
  for (const zholesec* l = loops; l != nullptr; l = l->next)
    if (l->items != nullptr) v.push_back(l);
  std::vector<float> area;
  for (const zholesec* l : v) area.push_back(std::fabs(calcchainarea(l->items)));
  std::vector<int> owner(v.size(), -1);
  for (size_t k = 0; k < v.size(); ++k) {
    const zcoord_tag on = startof(v[k]->items);
    for (size_t j = 0; j < v.size(); ++j)
      if (j != k && area[j] > area[k] && wherein(v[j]->items, on) == 1 &&
          (owner[k] < 0 || area[j] < area[static_cast<size_t>(owner[k])]))
        owner[k] = static_cast<int>(j);
  }
  float best = -1;
  int pick = -1;
  for (size_t k = 0; k < v.size(); ++k) {
    if (owner[k] >= 0) continue;
    float net = area[k];
    for (size_t j = 0; j < v.size(); ++j)
      if (owner[j] == static_cast<int>(k)) net -= area[j];
    if (net > best) {
      best = net;
      pick = static_cast<int>(k);
    }
  }
  if (pick < 0) return 0;
  auto closed = [&](const zholesec* l) {
    zitem* c = copychain(l->items);
    mergeandclose(&c, tol, 0);
    clearmsg();
    return c;
  };
  *items = closed(v[static_cast<size_t>(pick)]);
  for (size_t j = 0; j < v.size(); ++j)
    if (owner[j] == pick) laserpath::append(items, closed(v[j]));
  return best;
}

}  // namespace

zitemgroup* getCounterLines(zdoc_tag* doc) {
  zitem* lines = nullptr;
  zitem* ends = nullptr;
  searchcounteritems(doc, "102,103", &lines, &ends);
  std::vector<zitem*> periphery = connectedChains(lines, 0.01f);
  std::vector<zitem*> guides = connectedChains(ends, kTol);
  splicecreaseends(&periphery, &guides);
  zitemgroup* out = nullptr;
  for (zitem* line : periphery) {
    closeSmallGaps(1.3f, &line);
    for (zitem* it = line; it != nullptr; it = it->next) setcode(it, 221);
    mergeandclose(&line, 0.01f, 0);
    clearmsg();
    if (line == nullptr) continue;
    zitemgroup* g = newedgegroup();
    g->items = line;
    refreshedgegroup(g);
    appenditemgroup(g, &out);
  }
  return out;
}

zitemtree* findCounterLoopNear(zdoc_tag* doc, float r, zcoord_tag p, zitemtree* element, float* distance) {
  if (distance != nullptr) *distance = 1e10f;
  zsize_tag window{p.x - r, p.x + r, p.y - r, p.y + r};
  if (element != nullptr) window = {std::min(window.xmin, element->extent.xmin), std::max(window.xmax, element->extent.xmax),
                                    std::min(window.ymin, element->extent.ymin), std::max(window.ymax, element->extent.ymax)};
  float kind = 0;
  if (doc != nullptr && getrealvarbyname(doc, "CNTP.TYPE", &kind) != 1) kind = 0;
  clearmsg();
  zitem* lines = nullptr;
  zitem* ends = nullptr;
  searchcounteritems(doc, static_cast<int>(kind) == 1 ? "100,101" : "102,103", &lines, &ends);
  // Whole chains through the window, so that a loop reaching into it is
  // found entire.
  auto inwindow = [&](std::vector<zitem*> found) {
    std::vector<zitem*> kept;
    for (zitem* c : found) {
      zsize_tag e{};
      itemlistextent(c, &e);
      if (extentsoverlap(&e, &window)) kept.push_back(c);
      else freechain(&c);
    }
    return kept;
  };
  std::vector<zitem*> chains = inwindow(connectedChains(lines, 0.01f));
  std::vector<zitem*> guides = inwindow(connectedChains(ends, kTol));
  splicecreaseends(&chains, &guides);
  zitem* all = nullptr;
  for (zitem* c : chains) {
    closeSmallGaps(1.3f, &c);
    laserpath::append(&all, c);
  }
  if (all == nullptr) return nullptr;
  closeSmallGaps(1.3f, &all);
  for (zitem* it = all; it != nullptr; it = it->next) setcode(it, 221);
  mergeandclose(&all, 0.01f, 0);
  clearmsg();
  if (all == nullptr) return nullptr;
  if (distance != nullptr) *distance = idistfromlines_impl(p, all);
  zitemtree* tree = nullptr;
  treeadditems(nullptr, all, 1, &tree);
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(7, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  const zholesec* best = nullptr;
  float bestd = 1e30f;
  for (const zholesec* l = loops; l != nullptr; l = l->next) {
    if (l->items == nullptr) continue;
    const float d = idistfromlines_impl(p, l->items);
    if (d < bestd) {
      bestd = d;
      best = l;
    }
  }
  zitemtree* out = nullptr;
  if (best != nullptr) treeadditems(nullptr, copychain(best->items), 1, &out);
  deletelooplist(&loops);
  return out;
}

int cutAtCounterLines(zdoc_tag* doc, const zRubberParams* params, zitemgroup** pieces) {
  zitemgroup* lines = getCounterLines(doc);
  if (lines == nullptr) return 0;
  zitem* all = nullptr;
  for (zitemgroup* g = lines; g != nullptr; g = g->next) laserpath::append(&all, copychain(g->items));
  freeitemgroups(lines);
  zitemtree* tree = nullptr;
  treeadditems(nullptr, all, 1, &tree);
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(7, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearmsg();
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  const float d = params != nullptr ? params->counterLineOffset : 0.0f;
  for (const zholesec* l = loops; l != nullptr && pieces != nullptr; l = l->next) {
    if (l->items == nullptr) continue;
    // A loop inside a larger one is a hole of the counter plate (a point on
    // it tells: an inside point of the outer loop may fall in its hole).
    bool hole = false;
    const zcoord_tag on = startof(l->items);
    const float size = outlinearea(l->items);
    for (const zholesec* o = loops; o != nullptr && !hole; o = o->next)
      hole = o != l && o->items != nullptr && outlinearea(o->items) > size && wherein(o->items, on) == 1;
    zitem* loop = copychain(l->items);
    // Counter-clockwise either way: an outer loop grows by the offset, a
    // hole (the plate's boundary run the other way) shrinks by it.
    if (calcchainarea(loop) < 0) reverseitemlist(&loop);
    zitem* moved = offsetchaincopy(hole ? -d : d, 0, 0, loop);
    clearmsg();
    freechain(&loop);
    if (moved == nullptr) continue;
    for (zitem* it = moved; it != nullptr; it = it->next) setcode(it, 221);
    zsize_tag me{};
    itemlistextent(moved, &me);
    for (zitemgroup* g = *pieces; g != nullptr; g = g->next) {
      if (g->items == nullptr || !extentsoverlap(&g->extent, &me)) continue;
      zholesec* result = nullptr;
      if (hole) {
        zcoord_tag p{};
        findinsidepointchain(g->items, &p);
        clearmsg();
        if (wherein(moved, p) != 1) continue;
        combineloops(moved, nullptr, copychain(g->items), nullptr, 0, &result);
      } else {
        if (!crosses(g->items, moved)) continue;
        combineloops(moved, nullptr, copychain(g->items), nullptr, 2, &result);
      }
      clearmsg();
      zitem* items = nullptr;
      const float area = largestregion(result, 0.07f, &items);
      const float was = outlinearea(g->items);
      const bool keep = items == nullptr || area > 0.9999f * was || (!hole && area < 0.5f * was);
      if (!keep && items != nullptr) {
        freechain(&g->items);
        g->items = items;
        items = nullptr;
        refreshedgegroup(g);
      }
      freechain(&items);
      deletelooplist(&result);
    }
    freechain(&moved);
  }
  deletelooplist(&loops);
  return 1;
}
