/*
 * Pulls chains of items onto the fold lines of a whole design and readies a face for rebuilding.
 * Fitting first collects the straight lines to aim at, then moves chain ends onto the nearest one
 * within reach. Inner runs are grouped, fitted one group at a time, clipped to the outline and
 * joined into one list again. Chain items are changed in place, while the design is only read.
 */
#include "core/fold/piecefit.h"

#include <cmath>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/foldscene.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kSame = 0.005f;
constexpr float kFoldMatch = 0.015f;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }

bool straight(const zitem* i) { return isline(i) && asline(i)->geom.radius < 0.0f; }

zcoord_tag startof(const zitem* i) { return {asline(i)->geom.startx, asline(i)->geom.starty}; }
zcoord_tag endof(const zitem* i) { return {asline(i)->geom.endx, asline(i)->geom.endy}; }

bool near(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kSame && std::fabs(a.y - b.y) <= kSame; }

}  // namespace

int fitchaintofolds(const zfolddesign* design, const zitem* tearlines, zitem* chain) {
  if (design == nullptr || chain == nullptr) return 0;
  std::vector<const zitem*> targets;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    for (const zitem* c = f->items; c != nullptr; c = c->next)
      if (straight(c)) targets.push_back(c);
  for (const zitem* t = tearlines; t != nullptr; t = t->next)
    if (straight(t) && asline(t)->typecode == 0) targets.push_back(t);
  if (targets.empty()) return 0;
  int moved = 0;
  for (zitem* i = chain; i != nullptr; i = i->next) {
    if (!straight(i)) continue;
    for (int side = 0; side < 2; ++side) {
      // p is a copy, so the search for neighbours below still finds them after item i itself has
      // moved.
      const zcoord_tag p = side == 0 ? startof(i) : endof(i);
      // Starting at the limit and accepting equality lets an end exactly at the limit match, and
      // of two equally near lines the later one wins. An end at (10, 0.012) over a fold along y =
      // 0 is 0.012 away and moves to (10, 0).
      float best = kFoldMatch;
      zcoord_tag onto = p;
      bool found = false;
      for (const zitem* t : targets) {
        zcoord_tag q{};
        const float d = nearestonitem(t, p, &q, nullptr);
        if (d <= best) {
          best = d;
          onto = q;
          found = true;
        }
      }
      if (!found || (onto.x == p.x && onto.y == p.y)) continue;
      // Every straight end at the point moves, so the chain stays joined.
      for (zitem* j = chain; j != nullptr; j = j->next) {
        if (!straight(j)) continue;
        if (near(startof(j), p)) setitemend(2, &onto, j);
        if (near(endof(j), p)) setitemend(1, &onto, j);
      }
      ++moved;
    }
  }
  return moved;
}

void fitrunstopiece(zdoc_tag* doc, const zfolddesign* design, const zitem* outline, zitem** inner) {
  if (inner == nullptr || *inner == nullptr) return;
  zitem* list = *inner;
  *inner = nullptr;
  zitemgroup* runs = groupitemchains(doc, &list, 0, 0.0f, kSame);
  if (runs == nullptr) {
    // Not grouped: the items stay one run.
    if (list == nullptr) return;
    runs = allocitemgroup();
    runs->items = list;
  }
  // An outline of zero area cannot bound the runs, so they are then fitted but left unclipped.
  const bool clip = outline != nullptr && std::fabs(calcchainarea(outline)) > 0.0f;
  for (zitemgroup* g = runs; g != nullptr; g = g->next) {
    fitchaintofolds(design, nullptr, g->items);
    if (clip && g->items != nullptr) clipitemsbyloops(outline, 1, &g->items);
  }
  dropemptyitemgroups(&runs);
  *inner = mergeitemgroups(&runs);
}

void setupfacederived(zfoldface* face) {
  if (face == nullptr) return;
  idelitemlist_impl(&face->savedoutline);
  face->has107 = 0;
  for (const zitem* i = face->insidelines; i != nullptr && face->has107 == 0; i = i->next)
    if (isline(i) && asline(i)->typecode == 107) face->has107 = 1;
  face->changed = 1;
}
