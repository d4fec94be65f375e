#include "core/fold/facebends.h"

#include <cstdlib>
#include <cstring>

#include "core/fold/foldpool.h"
#include "core/fold/foldscene.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

zpool3d<zfacebend, &zfacebend::poollink> gfacebends;
int32_t gbends = 0;

}  // namespace

zfacebend* newfacebend() { return gfacebends.take(); }

void freedomaincontents(zfolddomain* d) {
  delete[] d->rulings;
  d->rulings = nullptr;
  d->nrulings = 0;
  // The tree is built over a copy of the outline.
  if (d->tree != nullptr) ideletetree_impl(&d->tree);
  idelitemlist_impl(&d->outline);
}

void freefacebend(zfoldface* face) {
  if (face == nullptr || face->facebend == nullptr) return;
  zfacebend* t = face->facebend;
  for (zfolddomain& d : t->domains) freedomaincontents(&d);
  delete[] t->folds;
  delete[] t->transforms;
  t->folds = nullptr;
  t->transforms = nullptr;
  face->facebend = nullptr;
  gfacebends.give(t);
}

zbend* newbend() {
  ++gbends;
  return new zbend{};
}

void freebend(zfold* fold) {
  if (fold == nullptr || fold->bend == nullptr) return;
  for (zbendstrip& s : fold->bend->strips) delete[] s.points;
  delete fold->bend;
  fold->bend = nullptr;
  --gbends;
}

int32_t livefacebends() { return gfacebends.live; }
int32_t livebends() { return gbends; }

void makestrippoints(zbendstrip* strip, int32_t n) {
  delete[] strip->points;
  strip->points = n > 0 ? new zbendpoint[n]{} : nullptr;
  strip->nmade = strip->npoints = n > 0 ? n : 0;
}

void drainbendpools() { gfacebends.drain(); }

void setfolderror(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int kind) {
  if (design != nullptr) design->bendsvalid = 0;
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  zfoldfailure& f = doc->foldmodel->foldfailure;
  if (f.face != nullptr) return;
  f.kind = kind;
  f.design = design;
  // A failure without a face still counts as recorded.
  f.face = face != nullptr ? face : reinterpret_cast<zfoldface*>(design);
  f.outline = face != nullptr ? icopyitemlist_impl(face->outlineitems, nullptr) : nullptr;
}

bool folderrorset(const zdoc_tag* doc) {
  return doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->foldfailure.face != nullptr;
}

void clearfolderrorrecord(z3dstate* state) {
  if (state == nullptr) return;
  idelitemlist_impl(&state->foldfailure.outline);
  state->foldfailure = zfoldfailure{};
}

void clearfolderror(zdoc_tag* doc) {
  if (doc != nullptr) clearfolderrorrecord(doc->foldmodel);
}
