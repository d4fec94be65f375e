#include "core/mfg/outlinejoints.h"

#include <cmath>

#include "core/geom/itemends.h"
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
