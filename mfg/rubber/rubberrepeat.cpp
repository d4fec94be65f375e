// Selected rubber elements repeated onto the congruent die places: each
// copy replaces whatever rubber of any type it overlaps there.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/geom/congruence.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubberedits.h"
#include "core/mfg/rubbersections.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/model/selitems.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberchains.h"
#include "mfg/rubber/rubbertree.h"

namespace {

constexpr float kTol = 0.005f;
constexpr int kMaxNumber = 30000;

int typenumber(const zitemtree* section) {
  int t = 0;
  const std::string name = rubbertree::nameof(section);
  return name.rfind("RT", 0) == 0 && std::sscanf(name.c_str(), "RT%d", &t) == 1 ? t : 0;
}

zitem* itemsof(zitemtree* node) {
  zitem* items = nullptr;
  gettreeitems(node, &items);
  return laserpath::copychain(items);
}

// The two outlines, their doubled split lines left out, have a part in
// common.
bool overlap(const zitem* a, const zitem* b) {
  zitem* ca = laserpath::copychain(a);
  zitem* cb = laserpath::copychain(b);
  dropDoubleSplits(&ca);
  dropDoubleSplits(&cb);
  bool common = false;
  if (ca != nullptr && cb != nullptr) {
    zholesec* result = nullptr;
    combineloops(ca, nullptr, cb, nullptr, 0, &result);
    cb = nullptr;
    for (const zholesec* l = result; l != nullptr && !common; l = l->next)
      common = l->items != nullptr && std::fabs(calcchainarea(l->items)) > kTol;
    deletelooplist(&result);
  }
  clearmsg();
  laserpath::freechain(&ca);
  laserpath::freechain(&cb);
  return common;
}

// Sections RT<n> with n - 1 at or above `recorded` are in the open step
// whole; an element deleted from a lower type is saved on its own, or undo
// could not bring it back.
void deleteoverlapped(zdoc_tag* doc, const zitem* outline, const zsize_tag& extent, int recorded) {
  zitemtree* rubber = rubbertree::rubber(doc);
  const int last = rubber != nullptr ? maxrubbertype(rubber) : 0;
  for (int n = 1; n <= last; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "RT%d", n);
    zitemtree* type = rubbertree::child(rubbertree::rubber(doc), name);
    if (type == nullptr) continue;
    std::vector<int> doomed;
    foreachsectionentry(type, [&](zitemtree* e) {
      if (e->header == nullptr || !boxesoverlap(&e->extent, &extent, kTol)) return;
      zitem* items = itemsof(e);
      if (overlap(items, outline)) doomed.push_back(e->firstnum);
      laserpath::freechain(&items);
    });
    for (int k : doomed) {
      zitemtree* e = rubbertree::childat(type, k);
      if (e == nullptr) continue;
      if (n - 1 < recorded) undosavesection(doc, e);
      unlinktreenode(e);
      ideletetree_impl(&e);
    }
  }
}

}  // namespace

void repeatElement(zdoc_tag* doc, int congruent, int kind, const zitemgroup* places, zitemtree* element,
                   const ztransform_tag* skip, zitemgroup** pieces, int recorded) {
  if (doc == nullptr || element == nullptr || pieces == nullptr) return;
  const int k = rubbertypeofelement(element) - 1;
  if (k < 0) return;
  zitem* y = itemsof(element);
  if (y == nullptr) return;
  zsize_tag own = element->extent;
  if (own.xmin >= UNSETEXTENT) itemlistextent(y, &own);
  zitemgroup* found = nullptr;
  // The copies of a changed element come with their places; a repeat finds
  // the die places congruent to the element.
  if (places == nullptr && kind == 1) found = findCongruentPlacements(doc, congruent, 1, 3.0f, y);
  else if (places == nullptr && kind == 2) found = congruentrubberelements(doc, congruent, element);
  clearmsg();
  for (const zitemgroup* p = places != nullptr ? places : found; p != nullptr; p = p->next) {
    if (skip != nullptr && sametransform(&p->transform, skip)) continue;
    zitem* moved = laserpath::copychain(y);
    itransitemlist_impl(&p->transform, moved);
    if (calcchainarea(moved) < 0) reverseitemlist(&moved);
    // Its own place (a copy landing on itself) is left alone.
    if (overlap(moved, y)) {
      laserpath::freechain(&moved);
      continue;
    }
    // The rubber there is looked for within the element's own extent
    // carried over; the new piece keeps the extent of its items.
    zsize_tag carried{};
    itransextent_impl(&p->transform, &own, &carried);
    deleteoverlapped(doc, moved, carried, recorded);
    zsize_tag extent{};
    itemlistextent(moved, &extent);
    zitemgroup* g = allocitemgroup();
    g->items = moved;
    g->extent = extent;
    g->uservals[0] = static_cast<int16_t>(k);
    g->uservals[1] = g->uservals[2] = g->uservals[3] = 0;
    appenditemgroup(g, pieces);
  }
  freeitemgroups(found);
  laserpath::freechain(&y);
}

void repeatRubberElements(zdoc_tag* doc, zview_tag* view, int congruent, zselitemref* sel) {
  int mintype = 1000;
  getSelectedTypeMin(sel, &mintype);
  if (doc == nullptr || mintype >= 1000) return;
  std::vector<std::pair<zitemtree*, int>> chosen;
  for (zselitemref* ref = sel; ref != nullptr; ref = ref->next) {
    if (typenumber(ref->env.node) == 0) continue;
    foreachsectionentry(ref->env.node, [&](zitemtree* n) {
      if (n->header == nullptr || n->firstnum > kMaxNumber) return;
      for (const zitemrangenode* r = ref->ranges; r != nullptr; r = r->next)
        if (n->firstnum >= r->from && n->firstnum <= r->to) {
          chosen.emplace_back(ref->env.node, n->firstnum);
          break;
        }
    });
  }
  // Several elements at once are repeated by translation only, never onto
  // mirrored places.
  const int mode = chosen.size() < 2 ? congruent : (congruent != 0 ? 1 : 0);
  // The type sections are recorded whole from one below the lowest selected
  // type on.
  const int from = mintype - 1;
  beginrubberedit(doc, view);
  saverubbertypes(doc, from);
  zitemgroup* pieces = nullptr;
  for (const auto& c : chosen) {
    zitemtree* element = rubbertree::childat(c.first, c.second);
    if (element != nullptr) repeatElement(doc, mode, 1, nullptr, element, &identitytrans, &pieces, from);
  }
  putrubberelmts(doc, pieces, nullptr, false);
  freeitemgroups(pieces);
  renamerubberelmts(doc, from, false);
  undorubbertypes(doc, from, true);
  endrubberedit();
  clearmsg();
}

bool isMirrorSymmetric(int congruent, zitemtree* element, ztransform_tag* transform) {
  if (element == nullptr || congruent < 2) return false;
  zitem* items = itemsof(element);
  if (items == nullptr) return false;
  const float cx = (element->extent.xmin + element->extent.xmax) / 2;
  const float cy = (element->extent.ymin + element->extent.ymax) / 2;
  const ztransform_tag mirrors[2] = {{2 * cx, 0, -1, 0, 0, 1}, {0, 2 * cy, 1, 0, 0, -1}};
  const int tries = congruent >= 3 ? 2 : 1;
  bool found = false;
  for (int k = 0; k < tries && !found; ++k) {
    zitem* moved = laserpath::copychain(items);
    itransitemlist_impl(&mirrors[k], moved);
    reverseitemlist(&moved);
    // The mirror image runs along the element's own outline, however its
    // sides happen to be divided into items.
    found = samechain(moved, items);
    laserpath::freechain(&moved);
    if (found && transform != nullptr) *transform = mirrors[k];
  }
  laserpath::freechain(&items);
  return found;
}
