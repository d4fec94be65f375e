#include "core/mfg/doublelines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/geom/itempieces.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/doubleknives.h"
#include "core/mfg/loops.h"
#include "core/mfg/overlaps.h"
#include "core/mfg/nickbridgecmds.h"
#include "core/model/chainselect.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/itemfilter.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"

namespace {

constexpr float kSame = 0.005f;

// Copies of the line items that pass the filter (its classes, rule types
// and the rest of its blocks, not only its item kinds), in the coordinates
// of the environment.
zitem* filteredlines(const zenviron* env, const zseldata* filter, int rangesmode) {
  zseldata all{};
  iinitseldata_impl(&all);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  zsearch* state = nullptr;
  startnearsearch(env, nullptr, kSame, filter != nullptr ? filter : &all, rangesmode, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE) {
      item->next = nullptr;
      appenditemtail(item, &out, &tail);
    } else {
      ideleteitem_impl(&item);
    }
  }
  idelseldata_impl(&all);
  clearmsg();
  return out;
}

bool examined(const zitem* i) {
  // Superseded rules and negligible items are never double lines.
  const int r = static_cast<const zitemhdr*>(i)->typecode;
  return i->type == ITEM_LINE && r != 99 && asline(i)->geom.length > kSame;
}

// The stretch of a along which b lies.
zitem* commonstretch(const zlineitem* a, const zlineitem* b) {
  zcoord_tag foot{0, 0};
  float s0 = 0, s1 = 0, d = 0;
  projpointitem(zcoord_tag{b->geom.startx, b->geom.starty}, a, &foot, &s0, &d);
  projpointitem(zcoord_tag{b->geom.endx, b->geom.endy}, a, &foot, &s1, &d);
  const float lo = std::max(0.0f, std::min(s0, s1)), hi = std::min(a->geom.length, std::max(s0, s1));
  if (hi - lo <= kSame) return nullptr;
  return linepiece(a, a->typecode, lo, hi);
}

}  // namespace

void makedoublelinefilter(zseldata* out) {
  iinitseldata_impl(out);
  parsetypeset(out, "0..2,1000..", "1..9,13,15,16,93..94,96,203..204");
}

namespace {

// The stretches where two of the items lie on one another.
zitem* stretchesof(const zitem* items, float tolerance) {
  std::vector<const zitem*> lines;
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (examined(i)) lines.push_back(i);
  std::vector<zsize_tag> ext(lines.size());
  for (size_t k = 0; k < lines.size(); ++k) segmentextent(&asline(lines[k])->geom, &ext[k]);
  std::vector<size_t> order(lines.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return ext[x].xmin < ext[y].xmin; });
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const float tol = tolerance + kSame;
  for (size_t i = 0; i < order.size(); ++i) {
    const zsize_tag& a = ext[order[i]];
    for (size_t j = i + 1; j < order.size(); ++j) {
      const zsize_tag& b = ext[order[j]];
      if (b.xmin > a.xmax + tol) break;
      if (b.ymin > a.ymax + tol || a.ymin > b.ymax + tol) continue;
      const zlineitem* la = asline(lines[order[i]]);
      const zlineitem* lb = asline(lines[order[j]]);
      float d = 0;
      if (!rulescoincide(la->geom, lb->geom, tol, &d)) continue;
      zitem* s = commonstretch(la, lb);
      if (s == nullptr) continue;
      s->next = nullptr;
      if (tail == nullptr) {
        head = s;
      } else {
        tail->next = s;
      }
      tail = s;
    }
  }
  return head;
}

}  // namespace

zitem* finddoublestretches(const zenviron* env, const zseldata* filter, float tolerance) {
  if (env == nullptr || env->node == nullptr) return nullptr;
  // Superseded groups (class 99) and tool groups (900..999) are never
  // looked into, whatever the caller's filter lets through.
  zseldata own{};
  iinitseldata_impl(&own);
  copywithnongroupclasses(filter, &own);
  // The rule path layer is made from the die rules and lies on them by
  // design: searched with them, every rule of a die with rule paths would
  // be a double line. Only its own top-level section is passed over.
  int rangesmode = 0;
  zdoc_tag* doc = env->document;
  if (doc != nullptr && env->node == doc->rootsection && msgok()) {
    // A design without the layer is the common case: the look-up's code
    // goes, and the code the check came with stays as it was.
    char code[sizeof gwork->messagecode];
    std::memcpy(code, gwork->messagecode, sizeof code);
    zenviron layer;
    if (igetsecenv_impl(doc, ":RULEPATH", &layer) != 0 && layer.node != nullptr) {
      removeselblock(&own, SELK_ITEMS);
      removeselvalue(&own, SELK_ITEMS, layer.node->firstnum);
      rangesmode = 1;
    }
    std::memcpy(gwork->messagecode, code, sizeof code);
  }
  zitem* items = filteredlines(env, &own, rangesmode);
  idelseldata_impl(&own);
  zitem* head = stretchesof(items, tolerance);
  idelitemlist_impl(&items);
  return head;
}

int icheckdoublelines_impl(zdoc_tag* doc, float tolerance) {
  if (doc == nullptr || doc->workenv.node == nullptr) return 0;
  zseldata filter{};
  makedoublelinefilter(&filter);
  zitem* found = finddoublestretches(&doc->workenv, &filter, tolerance >= 0.0f ? tolerance : 0.0f);
  idelseldata_impl(&filter);
  const int any = found != nullptr ? 1 : 0;
  idelitemlist_impl(&found);
  return any;
}

void removelistoverlaps(float tolerance, zitem** list) { checkitemlistoverlap(tolerance, list); }

zitem* igetdoublelines_impl(zdoc_tag* doc, const zseldata* filter, float tolerance) {
  if (doc == nullptr || doc->workenv.node == nullptr) return nullptr;
  return finddoublestretches(&doc->workenv, filter, tolerance >= 0.0f ? tolerance : 0.0f);
}

zitem* listdoublelines(const zitem* list) {
  zitem* head = stretchesof(list, kSame);
  // Stretches found from more than two rules lie on one another in turn.
  removelistoverlaps(kSame, &head);
  return head;
}

namespace {

bool continuesrun(const zlineitem* prev, const zlineitem* next) {
  if (prev->typecode != next->typecode || prev->pointage != next->pointage || prev->bridgekind == 4 ||
      next->bridgekind == 4)
    return false;
  const zgeomline& a = prev->geom;
  const zgeomline& b = next->geom;
  if (std::fabs(a.endx - b.startx) > kSame || std::fabs(a.endy - b.starty) > kSame) return false;
  if ((a.radius < 0) != (b.radius < 0)) return false;
  if (a.radius < 0) {
    // One straight line: the far end of the next piece on the first's carrier.
    const float dx = a.endx - a.startx, dy = a.endy - a.starty;
    const float l = std::hypot(dx, dy);
    if (l < kSame) return false;
    const float off = std::fabs((b.endx - a.startx) * dy - (b.endy - a.starty) * dx) / l;
    const float dot = (b.endx - b.startx) * dx + (b.endy - b.starty) * dy;
    return off <= kSame && dot > 0;
  }
  return std::fabs(a.centrex - b.centrex) <= kSame && std::fabs(a.centrey - b.centrey) <= kSame &&
         std::fabs(a.radius - b.radius) <= kSame && (a.sweep > 0) == (b.sweep > 0);
}

void mergerun(zdoc_tag* doc, zitemtree* section, const std::vector<zitemtree*>& run) {
  zenviron env;
  initenviron(doc, section, &env);
  zlineitem* first = asline(run.front()->item);
  // The bridges and nicks of the pieces stay where they were along the rule.
  std::vector<zgap> bridges, nicks;
  bool any = false;
  float at = 0;
  auto rec = std::make_unique<zbridgedata>();
  for (zitemtree* n : run) {
    const zlineitem* l = asline(n->item);
    copybridgedata(l->bridgekind, l->bridge, rec.get());
    for (const zgap& g : readgaps(rec.get(), false, l->geom.length)) bridges.push_back({at + g.at, g.width});
    for (const zgap& g : readgaps(rec.get(), true, l->geom.length)) nicks.push_back({at + g.at, g.width});
    any = any || l->bridge != nullptr;
    at += l->geom.length;
  }
  const zlineitem* last = asline(run.back()->item);
  openundostep(doc);
  undosaverange(doc, &env, run.front()->firstnum, run.back()->firstnum);
  copybridgedata(first->bridgekind, first->bridge, rec.get());
  first->geom.endx = last->geom.endx;
  first->geom.endy = last->geom.endy;
  if (first->geom.radius > 0) {
    float sweep = 0;
    for (zitemtree* n : run) sweep += asline(n->item)->geom.sweep;
    first->geom.sweep = sweep;
  }
  calcgeomlength(&first->geom);
  if (any) {
    rec->varying = 1;
    writegaps(rec.get(), false, bridges);
    writegaps(rec.get(), true, nicks);
    if (rec->count <= 0) rec->kind = 0;
    setitembridges(rec.get(), first);
  }
  segmentextent(&first->geom, &run.front()->extent);
  updateancestors(run.front());
  std::vector<int> gone;
  for (size_t k = 1; k < run.size(); ++k) gone.push_back(run[k]->firstnum);
  for (int n : gone) deleteitembynum(section, n);
  undorecordenvitem(doc, &env, run.front()->firstnum);
}

}  // namespace

int mergesplitrules(zdoc_tag* doc, zitemtree* section, const zseldata* filter) {
  if (section == nullptr) return 0;
  int merged = 0;
  std::vector<std::vector<zitemtree*>> runs;
  std::vector<zitemtree*> run;
  std::vector<zitemtree*> subsections;
  auto close = [&] {
    if (run.size() >= 2 && (filter == nullptr || itempassesselfilter(doc, *filter, run.front()->item)))
      runs.push_back(run);
    run.clear();
  };
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF) {
      close();
      if (n->header != nullptr && n->header->placement == nullptr && n->kind != TREE_INCLUDE) subsections.push_back(n);
      return;
    }
    if (n->item == nullptr || n->item->type != ITEM_LINE) {
      close();
      return;
    }
    if (!run.empty() && !continuesrun(asline(run.back()->item), asline(n->item))) close();
    run.push_back(n);
  });
  close();
  for (const auto& r : runs) {
    mergerun(doc, section, r);
    ++merged;
  }
  for (zitemtree* s : subsections) merged += mergesplitrules(doc, s, filter);
  return merged;
}

void cleandoublelines(zdoc_tag* doc, float tolerance) {
  if (doc == nullptr || doc->rootsection == nullptr) return;
  zseldata filter{};
  makedoublelinefilter(&filter);
  mergesplitrules(doc, doc->rootsection, &filter);
  zenviron env;
  initenviron(doc, doc->rootsection, &env);
  checkoverlap(&env, doc, doc->rootsection, doc->rootsection, &filter, tolerance, false);
  idelseldata_impl(&filter);
}

int inogapexists_impl(zdoc_tag* doc, const zseldata* filter, const zenviron* section) {
  if (doc == nullptr || section == nullptr || section->node == nullptr) return 0;
  // The caller's filter is searched through a copy that leaves graphics
  // out, as a typed rule set does; Beziers and everything else found go to
  // the loop former, which closes loops over lines and Beziers alike.
  zseldata copy{};
  iinitseldata_impl(&copy);
  if (filter != nullptr) icopyseldata_impl(filter, &copy);
  copy.graphicsmode = 2;
  zitem* items = nullptr;
  zitem* tail = nullptr;
  zsearch* state = nullptr;
  startnearsearch(section, nullptr, kSame, &copy, 0, &identitytrans, 1, &state);
  zitem* found = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &found);
    if (found == nullptr) break;
    found->next = nullptr;
    appenditemtail(found, &items, &tail);
  }
  if (state != nullptr) endsearch(&state);
  idelseldata_impl(&copy);
  if (items == nullptr) {
    clearmsg();
    return 0;
  }
  zitemtree* tree = nullptr;
  treeadditems(doc, items, 0, &tree);
  zitem* gaps = nullptr;
  zholesec* loops = nullptr;
  float gross = 0.0f, net = 0.0f;
  int32_t open = 0;
  int16_t count = 0, stroke = 0;
  // A sixteenth of an inch closes what a die maker would close.
  formloops(0, 1.5875f, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  const int closed = loops != nullptr ? 1 : 0;
  idelitemlist_impl(&gaps);
  CleanUpHoleSecStruct_impl(&loops);
  if (tree != nullptr) ideletetree_impl(&tree);
  clearmsg();
  return closed;
}
