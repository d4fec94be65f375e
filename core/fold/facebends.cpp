/*
 * Manages the memory of face tables and fold bends, and sets, tests and clears a document's
 * recorded fold failure. Face tables come from a pool and are emptied before they go back to it;
 * bends come from the heap and are counted by gbends.
 */
#include "core/fold/facebends.h"

#include <cstdlib>
#include <cstring>

#include "core/fold/docsetup3d.h"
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
  // Every slot is emptied whatever ndomains says, so no owned memory goes back into the pool with
  // the record.
  for (zfolddomain& d : t->domains) freedomaincontents(&d);
  delete[] t->folds;
  delete[] t->transforms;
  t->folds = nullptr;
  t->transforms = nullptr;
  t->tablecap = 0;
  face->facebend = nullptr;
  gfacebends.give(t);
}

zbend* newbend() {
  ++gbends;
  return new zbend{};
}

void freebend(zfold* fold) {
  if (fold == nullptr || fold->bend == nullptr) return;
  // Strips have no destructor, so the points of all three are freed here first.
  for (zbendstrip& s : fold->bend->strips) delete[] s.points;
  delete fold->bend;
  fold->bend = nullptr;
  --gbends;
}

int32_t livefacebends() { return gfacebends.live; }
int32_t livebends() { return gbends; }

// Pointers into the old points, such as a ruling's a and b, are dead after this call. A count of 0
// or less leaves none.
void makestrippoints(zbendstrip* strip, int32_t n) {
  delete[] strip->points;
  strip->points = n > 0 ? new zbendpoint[n]{} : nullptr;
  strip->nmade = strip->npoints = n > 0 ? n : 0;
}

void drainbendpools() { gfacebends.drain(); }

void setfolderror(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int kind) {
  // The bends-valid flag goes even when the record already holds an
  // earlier failure.
  if (design != nullptr) design->bendsvalid = 0;
  recordfoldfailure(doc, design, face, kind);
}

bool folderrorset(const zdoc_tag* doc) {
  return doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->failface != nullptr;
}

void clearfolderror(zdoc_tag* doc) {
  if (doc != nullptr) clearfoldfailure(doc->foldmodel);
}
