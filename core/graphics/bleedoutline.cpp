#include "core/graphics/bleedoutline.h"

#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/followpath.h"
#include "core/graphics/fillpanel.h"
#include "core/graphics/panellines.h"
#include "core/graphics/ruleoffsets.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/selfilter.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

bool varnishoutline(const zitem* outline) {
  if (outline == nullptr) return false;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    const int c = ashdr(const_cast<zitem*>(i))->typecode;
    if (c != 85 && c != 213) return false;
  }
  return true;
}

void setrule(zitem* list, int code) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || asline(i)->typecode == 99) continue;
    asline(i)->typecode = static_cast<int16_t>(code);
    asline(i)->pointage = 0;
    asline(i)->bridgeset = 0;
  }
}

}  // namespace

int bleedrulecode(zdoc_tag* doc) {
  const zview_tag* view = getcurview();
  const zitemtree* n = view != nullptr ? view->workenv.node : (doc != nullptr ? doc->workenv.node : nullptr);
  // The layer: the section on the working path just below the root.
  while (n != nullptr && n->header != nullptr && n->header->parentnode != nullptr &&
         n->header->parentnode->header != nullptr && n->header->parentnode->header->parentnode != nullptr)
    n = n->header->parentnode;
  return n != nullptr && n->header != nullptr && n->header->parentnode != nullptr && n->header->classcode == 16 ? 212
                                                                                                               : 11;
}

int makebleedoutline(zdoc_tag* doc, const zbleedrequest& r, std::vector<zitem*>* panels, zitem** result) {
  *result = nullptr;
  panels->clear();
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  const float f = r.usegiven ? std::fmax(std::fabs(r.d1), std::fabs(r.d2)) : 0.0f;
  std::vector<zitem*> excluded, varnish;
  auto fail = [&]() {
    for (zitem*& p : *panels) idelitemlist_impl(&p);
    panels->clear();
    for (zitem*& e : excluded) idelitemlist_impl(&e);
    for (zitem*& v : varnish) idelitemlist_impl(&v);
    idelitemlist_impl(result);
    return 0;
  };
  for (int i = 0; i < r.count && msgok(); ++i) {
    zitem* outline = nullptr;
    if (r.outlines != nullptr) outline = icopyitemlist_impl(r.outlines[i], nullptr);
    else if (r.points != nullptr) outline = loopatpoint(doc, nullptr, r.points[i], r.filter);
    if (!msgok() || outline == nullptr) break;
    if (r.perrule) {
      straightenbleedarcs(&outline, f);
      for (zitem* it = outline; it != nullptr; it = it->next)
        if (it->type == ITEM_LINE) asline(it)->pointage = 1;
    } else if (!varnishoutline(outline)) {
      setrule(outline, 14);
    }
    if (varnishoutline(outline)) {
      zitem* inset = std::fabs(r.d4) > 0.005f ? offsetchaincopy(-r.d4, 0, 0, outline)
                                              : icopyitemlist_impl(outline, nullptr);
      if (inset != nullptr) varnish.push_back(inset);
    } else {
      excluded.push_back(icopyitemlist_impl(outline, nullptr));
    }
    panels->push_back(outline);
  }
  if (!msgok()) return fail();
  // The design's outer outline less the panels taken out.
  zholesec* outer = nullptr;
  if (!designoutline(doc, doc->rootsection, r.filter, &outer) || outer == nullptr) {
    fail();
    return msgok() ? 2 : 0;
  }
  zitem* rest = loopstoitems(outer);
  setrule(rest, 14);
  for (zitem*& e : excluded) {
    if (rest == nullptr) break;
    if (chainmatches(rest, e, 0.01f) && chainmatches(e, rest, 0.01f)) {
      idelitemlist_impl(&rest);
      break;
    }
    zholesec* loops = nullptr;
    combineloops(rest, nullptr, e, nullptr, 1, &loops);
    e = nullptr;
    if (!msgok()) clearmsg();
    idelitemlist_impl(&rest);
    keeplargestloop(&loops);
    rest = loops != nullptr ? loopstoitems(loops) : nullptr;
  }
  // Pushed outward by the bleed through the chain offsets; the per-rule
  // distances then move the runs of each rule.
  if (rest != nullptr && std::fabs(r.d1) > 0.005f) {
    zitem* out = offsetchaincopy(r.d1, 0, 0, rest);
    idelitemlist_impl(&rest);
    rest = out;
  }
  if (rest != nullptr && r.perrule && msgok()) perrulebleedoutline(&rest, r.d1, r.d2, r.d3, r.d4);
  if (!msgok()) {
    idelitemlist_impl(&rest);
    return fail();
  }
  for (zitem*& v : varnish) {
    if (rest == nullptr) break;
    zholesec* loops = nullptr;
    combineloops(rest, nullptr, v, nullptr, 1, &loops);
    v = nullptr;
    if (!msgok()) clearmsg();
    idelitemlist_impl(&rest);
    keeplargestloop(&loops);
    rest = loops != nullptr ? loopstoitems(loops) : nullptr;
  }
  for (zitem*& e : excluded) idelitemlist_impl(&e);
  for (zitem*& v : varnish) idelitemlist_impl(&v);
  setrule(rest, bleedrulecode(doc));
  *result = rest;
  return rest != nullptr ? 1 : 0;
}

zitem* outerboundarychain(const zenviron* env, const zseldata* filter, float tolerance) {
  if (env == nullptr || env->node == nullptr) return nullptr;
  zenviron copy = *env;
  zseldata all;
  iinitseldata_impl(&all);
  return followoutline(&copy, filter != nullptr ? filter : &all, tolerance > 0.0f ? tolerance : 0.005f);
}

namespace {

bool chainopen(const zitem* chain) {
  if (chain == nullptr) return false;
  zcoord_tag a{}, b{};
  chainends(chain, &a, &b);
  return std::fabs(a.x - b.x) > 0.005f || std::fabs(a.y - b.y) > 0.005f;
}

}  // namespace

bool joinnearestopenends(zholesec** loops, float tolerance) {
  if (loops == nullptr) return false;
  zholesec* bestA = nullptr;
  zholesec* bestB = nullptr;
  bool endA = false, endB = false;
  float best = tolerance;
  for (zholesec* a = *loops; a != nullptr; a = a->next) {
    if (a->tree != nullptr || !chainopen(a->items)) continue;
    zcoord_tag as{}, ae{};
    chainends(a->items, &as, &ae);
    for (zholesec* b = a->next; b != nullptr; b = b->next) {
      if (b->tree != nullptr || !chainopen(b->items)) continue;
      zcoord_tag bs{}, be{};
      chainends(b->items, &bs, &be);
      const zcoord_tag pa[2] = {as, ae}, pb[2] = {bs, be};
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
          const float d = std::hypot(pa[i].x - pb[j].x, pa[i].y - pb[j].y);
          if (d <= best) {
            best = d;
            bestA = a;
            bestB = b;
            endA = i == 1;
            endB = j == 1;
          }
        }
    }
  }
  if (bestA == nullptr) return false;
  // A's end meets B's start: reverse as needed, bridge, then append.
  if (!endA) reverseitemlist(&bestA->items);
  if (endB) reverseitemlist(&bestB->items);
  zcoord_tag s{}, e{}, bs{}, be{};
  chainends(bestA->items, &s, &e);
  chainends(bestB->items, &bs, &be);
  if (std::fabs(e.x - bs.x) > 0.005f || std::fabs(e.y - bs.y) > 0.005f) {
    zitem* bridge = nullptr;
    newruleline(&e, &bs, 1, 0, &bridge);
    iappitemlist_impl(bridge, &bestA->items);
  }
  iappitemlist_impl(bestB->items, &bestA->items);
  bestB->items = nullptr;
  removeloop(bestB, loops);  // pools the emptied record
  return true;
}

void setbleedsectionclass(zitemtree* node) {
  if (node != nullptr && node->header != nullptr && msgok()) node->header->classcode = 1000;
}
