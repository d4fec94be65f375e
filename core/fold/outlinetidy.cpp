/*
 * Prepares the faces and folds of a design in one fixed sequence, run by tidyfoldfaces. The steps
 * here that work on a face's own lists first mark items to go with rule code 0; a rebuild then
 * copies the list without them, frees the old one and passes the result on to the other copies of
 * the design. Pointers into a list therefore do not outlive a rebuild. Once the faces are settled
 * the folds are dropped, rebuilt from the outlines and cleaned, with a roster taken before each
 * drop so that the loss of a fold can be settled afterwards.
 */
#include "core/fold/outlinetidy.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/facemeshbuild.h"
#include "core/fold/facerepair.h"
#include "core/fold/foldfitting.h"
#include "core/fold/foldlines.h"
#include "core/fold/foldrefs.h"
#include "core/fold/foldscene.h"
#include "core/fold/sideloops.h"
#include "core/fold/sidepieces.h"
#include "core/geom/chainhelpers.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/looptrees.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"

namespace {

constexpr float kAgree = 0.005f;
constexpr float kDetourMatch = 0.012f;

// Null and items of other types read as 0, so they end up neither as a cut in cutonedetour nor as
// a line to test in dropfacelinesonoutline.
int16_t rulecode(const zitem* i) {
  return i != nullptr && i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN ? static_cast<const zitemhdr*>(i)->typecode
                                                                            : 0;
}

void setrulecode(zitem* i, int16_t code) {
  if (i != nullptr && i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN) static_cast<zitemhdr*>(i)->typecode = code;
}

zcoord_tag endof(const zitem* i) {
  zcoord_tag p{};
  itemendpt(i, &p);
  return p;
}

// Tested on each axis, which reaches further at the corners than a distance: an offset of (0.01,
// 0.01) passes at 0.012 though it is 0.0141 long.
bool agreeswithin(zcoord_tag a, zcoord_tag b, float t) { return std::fabs(a.x - b.x) <= t && std::fabs(a.y - b.y) <= t; }

zitem* withoutrule0(const zitem* list) {
  zitem* copy = icopyitemlist_impl(list, nullptr);
  delitemsoftype(0, &copy);
  return copy;
}

void rebuildoutline(zdoc_tag* doc, zfolddesign* design, zfoldface* face) {
  zitem* copy = withoutrule0(face->outlineitems);
  idelitemlist_impl(&face->outlineitems);
  face->outlineitems = copy;
  if (face->outlinesection != nullptr) {
    freetreenode(face->outlinesection);
    // The section gets a second copy, because the face owns the first and frees it at the next
    // rebuild.
    insertitems(doc, icopyitemlist_impl(copy, nullptr), face->outlinesection, 29900);
  }
  shareoutlinewithcopies(doc, design, face);
}

// The face is the at-th of its design (from 1).
void rebuildlines(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int at) {
  zitem* copy = withoutrule0(face->insidelines);
  idelitemlist_impl(&face->insidelines);
  face->insidelines = copy;
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  const zfolddesign* master = design->masterp != nullptr ? design->masterp : design;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    // Copies are told by a common master; a design without one counts as its own master.
    if (d == design || (d->masterp != nullptr ? d->masterp : d) != master) continue;
    zfoldface* g = d->facelist;
    // Faces of the copies are matched by position, so this relies on every copy listing its faces
    // in the same order.
    for (int i = 1; g != nullptr && i < at; ++i) g = g->next;
    if (g == nullptr || g == face) continue;
    idelitemlist_impl(&g->insidelines);
    g->insidelines = icopyitemlist_impl(copy, nullptr);
  }
}

zsize_tag extentof(const zitem* list) {
  zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zcoord_tag ps[3];
    itemstartpt(i, &ps[0]);
    itemendpt(i, &ps[1]);
    igetmidpt_impl(i, &ps[2]);
    for (const zcoord_tag& p : ps) {
      e.xmin = std::min(e.xmin, p.x);
      e.xmax = std::max(e.xmax, p.x);
      e.ymin = std::min(e.ymin, p.y);
      e.ymax = std::max(e.ymax, p.y);
    }
    // An arc is given the box of its full circle. The extent can come out too large but not too
    // small, so the overlap test at worst lets through a search that finds nothing.
    if (i->type == ITEM_LINE && asline(i)->geom.radius > 0.0f) {
      const zgeomline& g = asline(i)->geom;
      e.xmin = std::min(e.xmin, g.centrex - g.radius);
      e.xmax = std::max(e.xmax, g.centrex + g.radius);
      e.ymin = std::min(e.ymin, g.centrey - g.radius);
      e.ymax = std::max(e.ymax, g.centrey + g.radius);
    }
  }
  return e;
}

// One pass over the outline; true when a detour was cut out.
bool cutonedetour(zitem* outline) {
  const float total = listlength(outline);
  for (zitem* r = outline; r != nullptr && r->next != nullptr; r = r->next) {
    const zcoord_tag R = endof(r);
    float d = 0.0f;
    zitem* s = nullptr;
    bool allcuts = true;
    for (zitem* w = r->next; w != nullptr; w = w->next) {
      // Checked before the next length is added, so the closing item may carry the run past 3: 2.5
      // + 1.4 = 3.9 is still taken, while 2.5 + 2 = 4.5 fails the limit of 4 below.
      if (d >= 3.0f) break;
      d += itemlength(w);
      if (rulecode(w) != 1) allcuts = false;
      if (agreeswithin(endof(w), R, kDetourMatch)) {
        s = w;
        break;
      }
    }
    if (s == nullptr || !allcuts) continue;
    const float gap = pointdistance(R, endof(s));
    if (!(d > 0.02f && d < 4.0f && d < 0.1f * total && gap < kDetourMatch && gap < 0.2f * d)) continue;
    for (zitem* w = r->next; w != s;) {
      w = w->next;
      setrulecode(w, 0);
    }
    // A gap of 0.005 or more is bridged by the first detour item. If r ends at (10, 0) and the run
    // goes to (11, 0) and back to (10.01, 0), that item is kept with its end set to (10.01, 0) and
    // the second is marked. With a gap of 0.001 both are marked.
    if (gap >= kAgree && r->next != s) {
      const zcoord_tag e = endof(s);
      setitemend(1, &e, r->next);
    } else {
      setrulecode(r->next, 0);
    }
    return true;
  }
  return false;
}

}  // namespace

void clearoutlinebridges(zfolddesign* design) {
  if (design == nullptr) return;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    refreshlinelist(f->outlineitems);
    for (zitem* i = f->outlineitems; i != nullptr; i = i->next) setsidepiececlass(i, 0);
  }
}

void dropfacelinesonoutline(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return;
  int at = 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    ++at;
    bool changed = false;
    for (zitem* i = f->insidelines; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE && rulecode(i) == 14) {
        setrulecode(i, 0);
        changed = true;
      }
    if (f->insidelines != nullptr && f->outlineitems != nullptr) {
      const zsize_tag a = extentof(f->outlineitems), b = extentof(f->insidelines);
      const bool touch = a.xmin <= b.xmax + kAgree && b.xmin <= a.xmax + kAgree && a.ymin <= b.ymax + kAgree &&
                         b.ymin <= a.ymax + kAgree;
      for (zitem* i = f->insidelines; touch && i != nullptr; i = i->next) {
        if (rulecode(i) == 0) continue;
        zcoord_tag m{}, q{};
        igetmidpt_impl(i, &m);
        // A line is judged by its midpoint alone. It stays when the nearest outline item is itself
        // marked 99.
        const zitem* on = nearestitem(f->outlineitems, m, &q, nullptr);
        if (on != nullptr && agreeswithin(m, q, kAgree) && rulecode(on) != 99) {
          setrulecode(i, 0);
          changed = true;
        }
      }
    }
    // Done after both loops, since it frees the list they walk.
    if (changed) rebuildlines(doc, design, f, at);
  }
}

void dropoutlinedetours(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return;
  // A rebuild replaces the outline list, so each pass starts again from the face's new first item.
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    // Each cut removes items, so the passes end.
    while (f->outlineitems != nullptr && cutonedetour(f->outlineitems)) rebuildoutline(doc, design, f);
  }
}

void tidyfoldfaces(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return;
  clearoutlinebridges(design);
  dropfacelinesonoutline(doc, design);
  dropoutlinedetours(doc, design);
  repairfaceoutlines(doc, design);
  refitfoldfaces(doc, design);
  // A fold that goes leaves nothing naming it.
  std::vector<zfoldroster> roster = takefoldroster(design);
  dropunattachedfolds(design);
  settledroppedfolds(doc, design, roster);
  // Each fold line is rebuilt from its faces' outlines; a fold that holds no
  // line joins nothing and goes with the empty ones below.
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->items == nullptr) continue;
    orientfold(f);
    buildfoldline(doc, design, f);
  }
  // masterlink is the link to the next fold of the list. This loop starts only when all fold lines
  // are built.
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) cleanfoldloops(doc, design, f);
  roster = takefoldroster(design);
  dropemptyfolds(design);
  settledroppedfolds(doc, design, roster);
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    zfoldface* face = f->firstface != nullptr ? f->firstface : f->secondface;
    // The second face's outline serves when the first face is missing. Snapping can move vertices,
    // so spikes and direction are dealt with after it.
    if (face != nullptr) snapchainvertices(&f->items, face->outlineitems);
    dropchainspikes(f);
    orientfold(f);
  }
}
