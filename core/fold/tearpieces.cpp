#include "core/fold/tearpieces.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/segmentarcs.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kSame = 0.005f;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }

zfolddesign* designsof(zdoc_tag* doc3d) {
  return doc3d != nullptr && doc3d->foldmodel != nullptr ? doc3d->foldmodel->designlist : nullptr;
}

float creasedistance(const zfolddesign* design, zcoord_tag p) {
  float best = INFINITY;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    for (const zitem* c = f->items; c != nullptr; c = c->next)
      if (isline(c)) best = std::fmin(best, nearestonitem(c, p, nullptr, nullptr));
  return best;
}

zitem* copyof(const zitem* list) {
  zitem* tail = nullptr;
  return icopyitemlist_impl(list, &tail);
}

}  // namespace

void buildtearpieces(zdoc_tag* doc3d, zfolddesign* first,
                     const std::function<void(zfolddesign* whole, int* maxdesignno)>& buildpieces) {
  int maxdesign = 0, maxgroup = 0;
  for (const zfolddesign* d = designsof(doc3d); d != nullptr; d = d->next) {
    maxdesign = std::max(maxdesign, static_cast<int>(d->designnumber));
    maxgroup = std::max(maxgroup, static_cast<int>(d->teargroup));
  }
  // Pieces are appended at the end of the list: the designs to look at are
  // fixed before any is added.
  std::vector<zfolddesign*> wholes;
  for (zfolddesign* d = first; d != nullptr; d = d->next)
    if (d->tearparts > 0) wholes.push_back(d);
  for (zfolddesign* d : wholes) {
    d->teargroup = static_cast<int16_t>(++maxgroup);
    if (buildpieces) buildpieces(d, &maxdesign);
  }
}

zfolddesign* newpiecedesign(zdoc_tag* doc3d, zfolddesign* whole, int h, int* maxdesignno) {
  if (doc3d == nullptr || doc3d->foldmodel == nullptr || whole == nullptr || maxdesignno == nullptr) return nullptr;
  zfolddesign* p = newfolddesign();
  p->baseface = -1;
  p->grain = 2;
  p->transform = kIdentity3d;
  p->designnumber = ++*maxdesignno;
  p->tearpart = static_cast<int16_t>(h);
  p->teargroup = whole->teargroup;
  p->tearparts = whole->tearparts;
  p->colour1 = whole->colour1;
  p->colour2 = whole->colour2;
  p->outside = whole->outside;
  p->inside = whole->inside;
  p->specular1 = whole->specular1;
  p->specular2 = whole->specular2;
  std::memcpy(p->reals3, whole->reals3, sizeof p->reals3);
  p->fluteflag = whole->fluteflag;
  std::memcpy(p->flutecode, whole->flutecode, sizeof p->flutecode);
  std::memcpy(p->boarddesc, whole->boarddesc, sizeof p->boarddesc);
  p->board = whole->board;
  p->itemlist = copyof(whole->itemlist);
  p->tearpointsize = 0.5f;
  std::memcpy(p->designname, whole->designname, sizeof p->designname);
  p->masterp = nullptr;  // every piece is its own master
  p->invisible = 1;
  appenddesign(doc3d->foldmodel, p);
  return p;
}

void renumbergroups(zdoc_tag* doc3d, int n) {
  int highest = 0, k = 0;
  zfolddesign* d = designsof(doc3d);
  for (; d != nullptr && k < n; d = d->next, ++k) highest = std::max(highest, static_cast<int>(d->teargroup));
  for (; d != nullptr; d = d->next)
    if (d->teargroup != 0) d->teargroup = static_cast<int16_t>(d->teargroup + highest);
}

int swaptearpieces(zdoc_tag* doc3d, zfolddesign* design) {
  if (design == nullptr) return 3;
  zfolddesign* whole = design;
  bool showpieces = true;
  if (design->tearpart != 0) {
    whole = nullptr;
    for (zfolddesign* d = designsof(doc3d); d != nullptr; d = d->next)
      if (d->tearpart == 0 && d->teargroup == design->teargroup) whole = d;
    if (whole == nullptr) return 3;
    showpieces = false;
  }
  whole->invisible = static_cast<int16_t>(showpieces ? 1 : 0);
  int result = 3;
  for (zfolddesign* d = designsof(doc3d); d != nullptr; d = d->next) {
    if (d->teargroup != whole->teargroup) continue;
    releasedesignfaces(doc3d, d);
    if (d->tearpart > 0) {
      d->invisible = static_cast<int16_t>(whole->invisible == 0 ? 1 : 0);
      result = showpieces ? 1 : 2;
    }
  }
  if (result == 3) whole->invisible = 0;
  return result;
}

bool hastearpoints(const zfolddesign* design) {
  for (const zfold* f = design != nullptr ? design->foldlist : nullptr; f != nullptr; f = f->masterlink)
    for (const zitem* c = f->items; c != nullptr; c = c->next)
      if (isline(c) && asline(c)->typecode == 105) return true;
  return false;
}

void creasestocutslist(const zfolddesign* design, zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!isline(i) || asline(i)->typecode != 3) continue;
    zcoord_tag mid{};
    igetmidpt_impl(i, &mid);
    if (design->foldlist == nullptr || creasedistance(design, mid) > 0.1f) {
      asline(i)->typecode = 1;
      asline(i)->pointage = 0;
    }
  }
}

void creasestocuts(zfolddesign* design) {
  if (design == nullptr) return;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    creasestocutslist(design, f->outlineitems);
    creasestocutslist(design, f->insidelines);
    for (zholesec* h = f->loops; h != nullptr; h = h->next) creasestocutslist(design, h->items);
  }
}

void segmentfaceinner(zdoc_tag* /*doc*/, zfolddesign* design) {
  if (design == nullptr) return;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    bool arcs = false;
    for (const zitem* i = f->insidelines; i != nullptr && !arcs; i = i->next)
      arcs = isline(i) && asline(i)->geom.radius > 0.0f;
    if (!arcs) continue;
    zitem* copy = copyof(f->insidelines);
    segmentarcs(&copy, 0.5f, 1.0f);
    idelitemlist_impl(&f->insidelines);
    f->insidelines = copy;
  }
}

zfold* flatjoinfold(zfolddesign* piece, zfoldface* a, zfoldface* b, const zfold* source) {
  if (piece == nullptr || a == nullptr || b == nullptr || source == nullptr || source->items == nullptr) return nullptr;
  zfold* f = newfold();
  f->firstface = a;
  f->secondface = b;
  f->items = copyof(source->items);
  zcoord_tag s{}, e{};
  chainends(f->items, &s, &e);
  f->start[0] = s.x;
  f->start[1] = s.y;
  f->end[0] = e.x;
  f->end[1] = e.y;
  const float l = std::hypot(e.x - s.x, e.y - s.y);
  f->direction[0] = l < kSame ? 0.0f : (e.x - s.x) / l;
  f->direction[1] = l < kSame ? 0.0f : (e.y - s.y) / l;
  zcoord_tag r{};
  pointalongoffset(f->items, &r, listlength(f->items) / 2, 0.0f);
  f->refpoint[0] = r.x;
  f->refpoint[1] = r.y;
  f->angle = 3.1415927f;
  f->foldkind = static_cast<int16_t>(isline(f->items) && asline(f->items)->typecode == 206 ? 5 : 0);
  zfold** tail = &piece->foldlist;
  while (*tail != nullptr) tail = &(*tail)->masterlink;
  *tail = f;
  return f;
}
