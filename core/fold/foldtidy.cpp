// The fold record passes of a 3D design: dropping folds that join nothing
// or hold no line, orienting a fold from its line, settling folds that join
// the same two faces, and bringing a panel line's fold up to date after its
// panel was re-formed.
#include <cmath>
#include <vector>

#include "core/fold/baseface.h"
#include "core/fold/foldmerge.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/outlinetidy.h"
#include "core/fold/sidepieces.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kNear = 0.005f;
// A fold the solver gave a bend sign of its own stays even with one face.
constexpr float kSignKept = 1e-5f;
// A panel line's fold runs along a face outline when its middle lies this
// close to it.
constexpr float kAlongOutline = 0.1f;

// One pass over the master list, unlinking and releasing every record the
// test rejects; the kept records keep their order.
template <typename Reject>
void dropfolds(zfolddesign* design, Reject reject) {
  for (zfold** at = &design->foldlist; *at != nullptr;) {
    zfold* f = *at;
    if (!reject(f)) {
      at = &f->masterlink;
      continue;
    }
    *at = f->masterlink;
    f->masterlink = nullptr;
    freefold(f);
  }
  linkfolds(design);
}

float chainlength(const zitem* items) {
  float total = 0.0f;
  for (const zitem* i = items; i != nullptr; i = i->next) total += itemlength(i);
  return total;
}

bool inlist(const zfold* list, const zfold* f) {
  for (const zfold* g = list; g != nullptr; g = g->masterlink)
    if (g == f) return true;
  return false;
}

bool inlist(const zfoldface* list, const zfoldface* f) {
  for (const zfoldface* g = list; g != nullptr; g = g->next)
    if (g == f) return true;
  return false;
}

// The point at a fraction of an item, by its own geometry.
zcoord_tag pointat(const zitem* i, float f) {
  const zgeomline* g = &asline(i)->geom;
  if (g->radius > 0.0f) {
    const float a = std::atan2(g->starty - g->centrey, g->startx - g->centrex) + g->sweep * f;
    return {g->centrex + g->radius * std::cos(a), g->centrey + g->radius * std::sin(a)};
  }
  return {g->startx + (g->endx - g->startx) * f, g->starty + (g->endy - g->starty) * f};
}

// A copy of the stretch of a chain of line items between two positions
// along it.
zitem* stretchof(const zitem* chain, float from, float to) {
  zitem* out = nullptr;
  zitem** tail = &out;
  float at = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    const float len = itemlength(i);
    const float s = at, e = at + len;
    at = e;
    if (i->type != ITEM_LINE || len <= 0.0f || e <= from + kNear || s >= to - kNear) continue;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    if (to < e - kNear) {
      const zcoord_tag p = pointat(i, (to - s) / len);
      setitemend(1, &p, c);
    }
    if (from > s + kNear) {
      const zcoord_tag p = pointat(i, (from - s) / len);
      setitemend(2, &p, c);
    }
    *tail = c;
    tail = &c->next;
  }
  return out;
}

// The stretch of a closed outline between the points nearest to the
// fold's ends, the shorter way round, run from the fold's start to its end.
zitem* outlinestretch(zitem* outline, zcoord_tag s, zcoord_tag e) {
  const float total = listlength(outline);
  float ps = 0.0f, pe = 0.0f;
  if (nearestitem(outline, s, nullptr, &ps) == nullptr || nearestitem(outline, e, nullptr, &pe) == nullptr)
    return nullptr;
  const bool forward = pe >= ps ? pe - ps <= total - (pe - ps) : total - (ps - pe) <= ps - pe;
  const float a = forward ? ps : pe, b = forward ? pe : ps;
  zitem* out = nullptr;
  if (a <= b) {
    out = stretchof(outline, a, b);
  } else {
    out = stretchof(outline, a, total + 1.0f);
    zitem* rest = stretchof(outline, -1.0f, b);
    iappitemlist_impl(rest, &out);
  }
  if (!forward && out != nullptr) reverseitemlist(&out);
  return out;
}

int itemcount(const zitem* list) {
  int n = 0;
  for (const zitem* i = list; i != nullptr; i = i->next) ++n;
  return n;
}

}  // namespace

void dropunattachedfolds(zfolddesign* design) {
  if (design == nullptr) return;
  dropfolds(design, [](const zfold* f) {
    return (f->firstface == nullptr || f->secondface == nullptr) && !(std::fabs(f->cutangle) > kSignKept);
  });
}

void dropemptyfolds(zfolddesign* design) {
  if (design == nullptr) return;
  dropfolds(design, [](const zfold* f) { return f->items == nullptr; });
}

void orientfold(zfold* fold) {
  if (fold == nullptr || fold->items == nullptr) return;
  zcoord_tag s{}, e{};
  chainends(fold->items, &s, &e);
  const float l = std::hypot(e.x - s.x, e.y - s.y);
  // A record that has a direction keeps it; a fresh one takes the chain's.
  if (l >= kNear && (e.x - s.x) / l * fold->direction[0] + (e.y - s.y) / l * fold->direction[1] < 0.0f)
    std::swap(s, e);
  fold->start[0] = s.x;
  fold->start[1] = s.y;
  fold->end[0] = e.x;
  fold->end[1] = e.y;
  fold->direction[0] = l >= kNear ? (e.x - s.x) / l : 0.0f;
  fold->direction[1] = l >= kNear ? (e.y - s.y) / l : 0.0f;
}

void settlesharedfolds(zdoc_tag* doc, zfolddesign* design) {
  // The folds of an edited design may be named elsewhere (undo steps,
  // selections, links, mates): a fold merged away hands them to the fold
  // that takes it in. Folds that hold only their ends have no line to be
  // merged by and are only settled.
  bool lines = design != nullptr;
  for (const zfold* f = lines ? design->foldlist : nullptr; f != nullptr && lines; f = f->masterlink)
    lines = f->items != nullptr;
  mergecollinearfolds(doc, design, lines);
}

void updatepanelfold(zdoc_tag* doc, zfolddesign* design, zfold* fold) {
  (void)doc;
  // The re-forming may have released the fold: only a fold still in the
  // design is touched.
  if (design == nullptr || fold == nullptr || !inlist(design->foldlist, fold)) return;
  orientfold(fold);
  zcoord_tag mid{fold->start[0], fold->start[1]};
  if (fold->items != nullptr) pointalongchain(fold->items, 0.5f * chainlength(fold->items), &mid);
  fold->mid[0] = mid.x;
  fold->mid[1] = mid.y;
  // A face the re-forming replaced is found again: the one whose outline
  // runs along the fold's middle, other than the fold's other face.
  zfoldface** ends[2] = {&fold->firstface, &fold->secondface};
  for (int k = 0; k < 2; ++k) {
    if (*ends[k] != nullptr && inlist(design->facelist, *ends[k])) continue;
    zfoldface* other = *ends[1 - k];
    zfoldface* best = nullptr;
    float bestd = kAlongOutline;
    for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
      if (f == other || f->outlineitems == nullptr) continue;
      const float d = idistfromlines_impl(mid, f->outlineitems);
      if (d < bestd) {
        bestd = d;
        best = f;
      }
    }
    *ends[k] = best;
  }
  for (int k = 0; k < 2; ++k)
    if (fold->sideface[k] != nullptr && !inlist(design->facelist, fold->sideface[k])) fold->sideface[k] = nullptr;
}

void rebuildfoldfromfaces(zdoc_tag* doc, zfolddesign* design, zfold* fold) {
  if (design == nullptr || fold == nullptr || fold->items == nullptr) return;
  zcoord_tag s{}, e{};
  chainends(fold->items, &s, &e);
  const float span = std::hypot(e.x - s.x, e.y - s.y);
  zfoldface* faces[2] = {fold->firstface, fold->secondface};
  zitem* runs[2] = {nullptr, nullptr};
  for (int k = 0; k < 2; ++k) {
    zfoldface* f = faces[k];
    if (f == nullptr || f->outlineitems == nullptr) continue;
    zsize_tag box{};
    itemlistextent(f->outlineitems, &box);
    if (!((box.xmax - box.xmin) + (box.ymax - box.ymin) + 0.2f > span)) continue;
    // A face that encloses almost nothing marks its design as bad.
    if (std::fabs(calcchainarea(f->outlineitems)) < 0.005f * listlength(f->outlineitems))
      addbaddesign(design, doc, f, false);
    runs[k] = outlinestretch(f->outlineitems, s, e);
  }
  if (runs[0] == nullptr || runs[1] == nullptr) {
    idelitemlist_impl(&runs[0]);
    idelitemlist_impl(&runs[1]);
    return;
  }
  // Where one outline leaves the other along the fold the run is bridged
  // and kept as a side piece.
  bool bridged = false, bridged2 = false;
  zholesec* pieces1 = arcifyruns(&runs[0], runs[1], &bridged);
  zholesec* pieces2 = arcifyruns(&runs[1], runs[0], &bridged2);
  bridged = bridged || bridged2;
  spliceruns(pieces1, runs[0], &pieces2);
  spliceruns(pieces2, runs[0], &pieces1);
  CleanUpHoleSecStruct_impl(&fold->sideloops[0]);
  CleanUpHoleSecStruct_impl(&fold->sideloops[1]);
  fold->sideloops[0] = pieces1;
  fold->sideloops[1] = pieces2;
  fold->sideface[0] = faces[0];
  fold->sideface[1] = faces[1];
  // The fold's bent-edge mark: an outline run along it was bridged.
  if (bridged && (pieces1 != nullptr || pieces2 != nullptr)) fold->bendedges = 1;
  // The rebuilt chain of fewer items is the fold's line (the first face's
  // on equal counts).
  const int pick = runs[0] != nullptr && (runs[1] == nullptr || itemcount(runs[0]) <= itemcount(runs[1])) ? 0 : 1;
  if (runs[pick] != nullptr) {
    idelitemlist_impl(&fold->items);
    fold->items = runs[pick];
    runs[pick] = nullptr;
  }
  idelitemlist_impl(&runs[0]);
  idelitemlist_impl(&runs[1]);
}
