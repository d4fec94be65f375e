/*
 * Splits torn designs into pieces and has a new design built from each piece. findtearpieces
 * groups the tear lines into chains, has the regions between them stored on the design, and copies
 * each region into an entry with its outline and cut folds. addtearpieces does this for every
 * design that has a tear list, then hands the results to buildtearpieces through a callback, and
 * frees them once that returns. The entries own their copies but merely point at their source
 * faces, so the pieces must be released with freetearpieces.
 */
#include "core/fold/tearfinder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/fold/designpieces.h"
#include "core/fold/faceregions.h"
#include "core/fold/extralines.h"
#include "core/fold/foldmodel.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/itemgroups.h"
#include "core/fold/tearregions.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"

namespace {

constexpr float kSame = 0.005f;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
int ruleof(const zitem* i) { return isline(i) ? asline(i)->typecode : 0; }

zitem* copyof(const zitem* list) {
  zitem* tail = nullptr;
  return icopyitemlist_impl(list, &tail);
}

// A copy of a region's fold for an entry: its line, ends and number.
zfold* copycutfold(const zfold* f) {
  zfold* c = newfold();
  c->items = copyof(f->items);
  for (int k = 0; k < 2; ++k) {
    c->start[k] = f->start[k];
    c->end[k] = f->end[k];
    c->mid[k] = f->mid[k];
  }
  c->order = f->order;
  return c;
}

}  // namespace

// The outer vector has one element per piece, the inner one an entry per region of that piece. An
// empty result means the design does not come apart. The caller owns both the entries and the list
// in tearlines, which is null after any early return.
std::vector<std::vector<ztearpiecefaceentry>> findtearpieces(zdoc_tag* doc3d, zfolddesign* design,
                                                            const zitem* tearlist, zitem** tearlines) {
  std::vector<std::vector<ztearpiecefaceentry>> out;
  if (tearlines != nullptr) *tearlines = nullptr;
  if (design == nullptr) return out;
  // Cleared first, so that each early return below leaves the design with no tear parts.
  design->tearparts = 0;
  // Pieces already stored on the design are used again, and in that case the tear list is not read
  // at all.
  if (design->npieces == 0) {
    if (tearlist == nullptr || design->facelist == nullptr) return out;
    // Grouping works on a copy, as the list belongs to the caller, who frees it later.
    zitem* list = copyof(tearlist);
    zitemgroup* chains = groupitemchains(doc3d, &list, 1, 0.8726645f, kSame);
    idelitemlist_impl(&list);
    clearmsg();
    if (chains == nullptr) return out;
    for (zitemgroup* g = chains; g != nullptr; g = g->next) refreshgroup(g);
    zregion* regions = designtearregions(doc3d, design, design->extragroups, &chains);
    // The regions are handed over to the design here and are not freed in this function, while the
    // chains are.
    storedesignpieces(design, regions, chains, nullptr);
    freeitemgroups(chains);
    clearmsg();
  }
  // A single piece means that the tear separates nothing.
  if (design->npieces < 2 || design->pieces == nullptr) return out;
  for (int k = 0; k < design->npieces; ++k) {
    std::vector<ztearpiecefaceentry> entries;
    for (const zregion* r = design->pieces[k]; r != nullptr; r = r->next) {
      ztearpiecefaceentry e;
      e.source = r->face;
      e.outline = copyof(r->items);
      for (const zfold* f = r->folds; f != nullptr; f = f->masterlink) e.cutfolds.push_back(copycutfold(f));
      entries.push_back(std::move(e));
    }
    out.push_back(std::move(entries));
  }
  // The field has 16 bits, so the count is capped at 32767 before the cast.
  design->tearparts = static_cast<int16_t>(std::min<size_t>(out.size(), 32767));
  // The piece outlines follow the tear rules as drawn: their own rule
  // types, each followed by the cuts along it.
  if (tearlines != nullptr)
    for (const zitemgroup* g = design->extragroups; g != nullptr; g = g->next) {
      const zitem* t = g->items;
      if (!isline(t)) continue;
      const int r = ruleof(t), c = extraclass(t);
      // A group is judged by its first item. Rule 205 is taken whatever its class, other positive
      // rules need class 3, 4 or 5, and rule 107 is left out even with one of these.
      if (r <= 0 || r == 107 || !(c == 3 || c == 4 || c == 5 || r == 205)) continue;
      iappitemlist_impl(copyof(g->items), tearlines);
    }
  return out;
}

// The source faces are not touched. The vector ends up empty, so a second call does nothing.
void freetearpieces(std::vector<std::vector<ztearpiecefaceentry>>* pieces) {
  if (pieces == nullptr) return;
  for (std::vector<ztearpiecefaceentry>& p : *pieces)
    for (ztearpiecefaceentry& e : p) {
      idelitemlist_impl(&e.outline);
      idelitemlist_impl(&e.added);
      for (zfold*& f : e.cutfolds) freefold(f);
      e.cutfolds.clear();
    }
  pieces->clear();
}

// Takes over the tear lists: they are freed and the vector is emptied even when no design comes
// apart, so the caller must not use them afterwards.
void addtearpieces(zdoc_tag* doc3d, zdoc_tag* source, zfolddesign* first,
                   std::vector<std::pair<zfolddesign*, zitem*>>* tearlists) {
  struct zfound {
    zfolddesign* design;
    std::vector<std::vector<ztearpiecefaceentry>> pieces;
    zitem* tearlines;
  };
  std::vector<zfound> found;
  for (zfolddesign* d = first; d != nullptr && tearlists != nullptr; d = d->next) {
    const zitem* list = nullptr;
    for (const std::pair<zfolddesign*, zitem*>& t : *tearlists)
      if (t.first == d) list = t.second;
    if (list == nullptr) continue;
    zitem* lines = nullptr;
    std::vector<std::vector<ztearpiecefaceentry>> p = findtearpieces(doc3d, d, list, &lines);
    if (p.empty()) {
      idelitemlist_impl(&lines);
      continue;
    }
    // The pieces are moved, so from here on found alone owns them and the tear lines.
    found.push_back(zfound{d, std::move(p), lines});
  }
  if (tearlists != nullptr) {
    for (std::pair<zfolddesign*, zitem*>& t : *tearlists) idelitemlist_impl(&t.second);
    tearlists->clear();
  }
  if (found.empty()) return;
  // The callback refers to found directly and picks the entry whose design is the one being built.
  // The pieces must therefore stay alive until buildtearpieces has returned, and they are freed
  // after it.
  buildtearpieces(doc3d, first, [&](zfolddesign* whole, int* maxdesignno) {
    for (zfound& f : found)
      if (f.design == whole) buildpiecedesigns(doc3d, source, whole, f.pieces, f.tearlines, maxdesignno);
  });
  for (zfound& f : found) {
    freetearpieces(&f.pieces);
    idelitemlist_impl(&f.tearlines);
  }
  clearmsg();
}
