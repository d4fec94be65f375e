#include "core/mfg/outlinejoints.h"

#include <cmath>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/rulechains.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

int16_t findjointdefinition(const zdieparams* params, float distance) {
  if (params == nullptr || params->composites == nullptr) return -1;
  for (int i = 0; i < params->ncomposites; ++i) {
    const zcompositedef& def = params->composites[i];
    const zcompnode* flagnode = nullptr;
    const zcompnode* rulenode = nullptr;
    for (const zcompnode* n = def.nodes; n != nullptr; n = n->next) {
      if (n->kind == 9) flagnode = n;
      else if (n->kind == 10 || n->kind == 11) rulenode = n;
    }
    if (rulenode == nullptr || rulenode->code1 != 179 || rulenode->code2 != 179) continue;
    if (def.ruleindex < 1 || def.ruleindex > kDieRuleDefs) continue;
    if (!(std::fabs(params->rules[def.ruleindex - 1].width - distance) < 0.01f)) continue;
    return flagnode != nullptr ? flagnode->code1 : 0;
  }
  return -1;
}

zitemgroup* takelongestgroup(int code, zitemgroup** list) {
  zitemgroup* best = nullptr;
  float bestlen = 0;
  for (zitemgroup* g = *list; g != nullptr; g = g->next) {
    if (g->items == nullptr || chainrulecode(g->items) != code) continue;
    const float len = listlength(g->items);
    if (len > bestlen) {
      best = g;
      bestlen = len;
    }
  }
  if (best != nullptr) unlinkitemgroup(best, list);
  return best;
}

void rotatepastgaps(zitemgroup* list) {
  for (zitemgroup* g = list; g != nullptr; g = g->next) {
    zitem* chain = g->items;
    if (chain == nullptr || chainrulecode(chain) != kGapPieceCode) continue;
    zitem* prev = chain;
    while (prev->next != nullptr && chainrulecode(prev->next) == kGapPieceCode) prev = prev->next;
    if (prev->next == nullptr) continue;
    zitem* start = prev->next;
    prev->next = nullptr;
    zitem* tail = start;
    while (tail->next != nullptr) tail = tail->next;
    tail->next = chain;
    g->items = start;
  }
}

namespace {

zcurvepoint tangentof(const zitem* item, float t) {
  zcurveseg seg;
  itemgeom(item, &seg);
  zcurvepoint p{};
  curvepointtan(&seg, t, &p);
  return p;
}

int codeof(const zitem* item) { return static_cast<const zitemhdr*>(item)->typecode; }

// A straight piece between the points with the attributes of the item.
zitem* straightlike(const zitem* like, zcoord_tag a, zcoord_tag b) {
  zlineitem* l = newlineitem(&a, &b);
  l->typecode = static_cast<const zitemhdr*>(like)->typecode;
  if (like->type == ITEM_LINE) {
    l->pointage = asline(like)->pointage;
    l->bridgeset = asline(like)->bridgeset;
  } else if (like->type == ITEM_BEZIER) {
    l->pointage = asbezier(like)->pointage;
    l->bridgeset = asbezier(like)->flag;
  }
  return l;
}

}  // namespace

void addtransitionpieces(zitem** chain, int code, float length) {
  if (chain == nullptr || *chain == nullptr || (*chain)->next == nullptr) return;
  zitem* p = *chain;
  while (p != nullptr) {
    zitem* q = p->next != nullptr ? p->next : *chain;
    zitem* after = p->next;
    const bool pm = codeof(p) == code, qm = codeof(q) == code;
    if (pm != qm) {
      zitem* piece = nullptr;
      if (pm) {
        zcoord_tag s;
        itemstartpt(q, &s);
        const zcurvepoint t = tangentof(q, 0);
        const zcoord_tag from{s.x - t.tx * length, s.y - t.ty * length};
        piece = straightlike(q, from, s);
        setitemend(1, &from, p);
      } else {
        zcoord_tag e;
        itemendpt(p, &e);
        const zcurvepoint t = tangentof(p, 1);
        const zcoord_tag to{e.x + t.tx * length, e.y + t.ty * length};
        piece = straightlike(p, e, to);
        setitemend(2, &to, q);
      }
      piece->next = p->next;
      p->next = piece;
    }
    p = after;
  }
}
