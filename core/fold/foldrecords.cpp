/*
 * Takes and returns the fold model's designs, faces, folds, mates and selection nodes through five
 * process-wide pools, and does the list work on them. Each free function releases what a record
 * owns, cuts pointers that other records hold to it, and then gives it to its pool. That step
 * overwrites the record's link, so the list walks read the next record first. Whole lists are
 * freed from the top: freestaterecords calls freedesignlist, which empties a design's mates, folds
 * and faces before freefolddesign takes the design. The rest numbers designs and faces, rebuilds
 * the working fold list and derives flute pitches from the board.
 */
#include "core/fold/foldrecords.h"
#include "core/geom/vec3d.h"

#include "core/graphics/images.h"
#include "core/fold/toolrecords.h"
#include "core/fold/conlines3d.h"

#include "core/fold/boardedges.h"
#include "core/fold/crosssection3d.h"
#include "core/fold/curvefolds.h"
#include "core/fold/designpieces.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/render3d.h"
#include "core/fold/renderrecord.h"
#include "core/fold/sharedgroups.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/fold/camera3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/gluegroups.h"
#include "core/fold/foldpool.h"
#include "core/fold/boardtexture.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/foldchanges.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

zpool3d<zfolddesign, &zfolddesign::next> gdesigns;
// Faces, folds and selection nodes come in blocks, so their drain does nothing while a single
// record of the kind is live. Designs and mates are allocated one by one, and their free records
// can be drained at any time.
zpool3d<zfoldface, &zfoldface::next, 32> gfaces;
zpool3d<zfold, &zfold::masterlink, 32> gfolds;
// Giving a mate back runs no destructor: its vectors keep their storage until the record is taken
// again or drained.
zpool3d<zfoldmate, &zfoldmate::next> gmates;
zpool3d<zselnode3d, &zselnode3d::next, 64> gselnodes;

bool sectionshared(const zfolddesign* from, const zitemtree* section) {
  for (const zfolddesign* d = from; d != nullptr; d = d->next)
    if (d->facesection == section) return true;
  return false;
}

// A design of the current 3D document other than the one going still
// uses the sections.
bool sectioninuse(const zfolddesign* going, const zitemtree* section) {
  const zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr) return false;
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d != going && d->facesection == section) return true;
  return false;
}

}  // namespace

// The record k carries values both ways: percent goes in, the four colours come out. The mask
// passes on the low 24 bits alone, so 0xFFA9E6FE and 0xA9E6FE give the same material.
void setmaterialfromcolour(zfoldmaterial* m, uint32_t colour, float specularpercent) {
  zmaterialcolours k{};
  k.percent = specularpercent;
  setmaterialcolors(colour & 0xFFFFFFu, &k);
  m->diffuse = k.diffuse;
  m->ambient = k.ambient;
  m->specular = k.specular;
  m->emission = k.fourth;
  m->specularpercent = specularpercent;
}

int32_t livefolddesigns() { return gdesigns.live; }
int32_t livefoldfaces() { return gfaces.live; }
int32_t livefolds() { return gfolds.live; }
int32_t liveselnodes() { return gselnodes.live; }
int32_t freefoldfaces() { return gfaces.onfree(); }

void setdesignmaterials(zfolddesign* design, uint32_t colour) {
  setmaterialfromcolour(&design->outside, colour, 0.0f);
  design->inside = design->outside;
}

zfolddesign* newfolddesign() {
  zfolddesign* d = gdesigns.take();
  // The pool hands the record out cleared, so just the fields that start at something else are set
  // from here on.
  d->flagword = -1;
  setdesignmaterials(d, 0xA9E6FEu);
  d->value2 = 2;
  ztrans3d identity;
  identitymatrix3d(&identity);
  d->transform = asmatrix3d(identity);
  return d;
}

void freefolddesign(zfolddesign* design) {
  if (design == nullptr) return;
  leavegluegroup(nullptr, design, 1);
  idelitemlist_impl(&design->sourceitems);
  idelitemlist_impl(&design->itemlist);
  idelitemlist_impl(&design->longitems);
  freeitemgroups(design->extragroups);
  design->extragroups = nullptr;
  freedesignpieces(design);
  std::free(design->closure);
  design->closure = nullptr;
  freereboardtexture(design);
  freejointlist(design);
  freesharedgroups(design);
  freecartons(nullptr, design);
  droprenderrecord(nullptr, design);
  design->carton = nullptr;
  // The entry across each join, on a design that stays, forgets this one;
  // done before any entry goes, since a join may have both ends here.
  for (zlinkentry* l = design->links; l != nullptr; l = l->next) {
    zlinkentry* across = l->partner;
    if (across == nullptr) continue;
    bool own = false;
    // Membership is tested by comparing pointers. An entry of this same design is left as it is,
    // since the loop below deletes both ends.
    for (const zlinkentry* k = design->links; k != nullptr && !own; k = k->next) own = k == across;
    // The far entry is cut only while it still points back at this one; if it has been paired with
    // another entry, that join stays.
    if (!own && across->partner == l) {
      across->partner = nullptr;
      if (across->otherdesign == design) across->otherdesign = nullptr;
    }
  }
  for (zlinkentry* l = design->links; l != nullptr;) {
    zlinkentry* next = l->next;
    delete l;
    l = next;
  }
  design->links = nullptr;
  design->extramesh = zextramesh{};
  design->extrasurface = 0;
  gdesigns.give(design);
}

// The slot is emptied before the walk. When it is the document's own design list, sectioninuse
// then finds nothing there, and sectionshared alone protects the designs still waiting. If the
// first and third of three designs share a section, the first leaves it and the third deletes it.
void freedesignlist(zfolddesign** list, int mode) {
  if (list == nullptr) return;
  zfolddesign* d = *list;
  *list = nullptr;
  while (d != nullptr) {
    zfolddesign* next = d->next;
    releasedesignfaces(nullptr, d);
    // A master's faces own their display nodes and meshes.
    if (d->masterp == nullptr || d->masterp == d) releasefacemeshes(nullptr, d);
    freefacenodes(d);
    freefoldlist(&d->foldlist);
    freefoldlist(&d->matefolds);
    // Mates go before faces because freefoldmate reads the label chain of the mate's face, which
    // must still be live.
    freematelist(&d->mates);
    freefacelist(&d->facelist);
    if (mode == 1 && d->facesection != nullptr && !sectionshared(next, d->facesection) &&
        !sectioninuse(d, d->facesection)) {
      // The sections hang in the document's tree: freed in place they would
      // leave it pointing at freed nodes.
      unlinktreenode(d->facesection);
      ideletetree_impl(&d->facesection);
    }
    d->facesection = nullptr;
    freefolddesign(d);
    d = next;
  }
}

zfoldface* newfoldface() {
  zfoldface* f = gfaces.take();
  f->outlinevalue = 1;
  return f;
}

// The labels are unhooked but not freed, as they belong to the design's mate list. A label that
// has since been moved to another face keeps that face.
void freefoldface(zfoldface* face) {
  if (face == nullptr) return;
  std::free(face->bendrecord);
  face->bendrecord = nullptr;
  idelitemlist_impl(&face->outlineitems);
  CleanUpHoleSecStruct_impl(&face->loops);
  freefacebend(face);
  idelitemlist_impl(&face->savedoutline);
  idelitemlist_impl(&face->graphicsitems);
  idelitemlist_impl(&face->insidelines);
  if (face->cuts != nullptr) ideletetree_impl(&face->cuts);
  releasefaceimagetextures(face);
  for (zimageitem*& im : face->printimages) destroyimageitem(&im);
  // Its labels outlive it on no face.
  while (zfoldmate* m = face->labels) {
    face->labels = m->facenext;
    m->facenext = nullptr;
    if (m->face == face) m->face = nullptr;
  }
  gfaces.give(face);
}

void freefacelist(zfoldface** list) {
  zfoldface* f = *list;
  *list = nullptr;
  while (f != nullptr) {
    zfoldface* next = f->next;
    freefoldface(f);
    f = next;
  }
}

zfold* newfold() { return gfolds.take(); }

// Empties a fold but leaves its name, its links and its place in the pool count, so the fold stays
// a live record of its list.
void freefoldcontents(zfold* fold) {
  idelitemlist_impl(&fold->items);
  idelitemlist_impl(&fold->items2);
  idelitemlist_impl(&fold->items3);
  freebend(fold);
  idelitemlist_impl(&fold->drawnline);
  freecurvefoldrec(&fold->curverecord);
  CleanUpHoleSecStruct_impl(&fold->sideloops[0]);
  CleanUpHoleSecStruct_impl(&fold->sideloops[1]);
}

void freefold(zfold* fold) {
  if (fold == nullptr) return;
  freefoldcontents(fold);
  std::free(fold->name);
  fold->name = nullptr;
  gfolds.give(fold);
}

void freefoldlist(zfold** list) {
  zfold* f = *list;
  *list = nullptr;
  while (f != nullptr) {
    zfold* next = f->masterlink;
    freefold(f);
    f = next;
  }
}

zfoldmate* newfoldmate() { return gmates.take(); }

zfoldmate* copymaterecord(const zfoldmate* mate) {
  zfoldmate* c = newfoldmate();
  *c = *mate;
  // The assignment above copied these pointers as they stand. Each needs its own list, or freeing
  // both mates would free the same items twice.
  c->shape = mate->shape != nullptr ? icopyitemlist_impl(mate->shape, nullptr) : nullptr;
  c->markers = mate->markers != nullptr ? icopyitemlist_impl(mate->markers, nullptr) : nullptr;
  c->items3 = mate->items3 != nullptr ? icopyitemlist_impl(mate->items3, nullptr) : nullptr;
  c->partner = nullptr;
  c->partnerdesign = nullptr;
  c->engaged = 0;
  c->links.clear();
  c->glue = nullptr;
  // The copy keeps the original's face pointer without joining that face's label chain, so
  // freefoldface will not clear it. The face must stay live until the copy is freed or given
  // another face.
  c->facenext = nullptr;
  c->next = nullptr;
  return c;
}

void freefoldmate(zfoldmate* mate) {
  if (mate == nullptr) return;
  // Its face forgets it.
  if (mate->face != nullptr)
    for (zfoldmate** slot = &mate->face->labels; *slot != nullptr; slot = &(*slot)->facenext)
      if (*slot == mate) {
        *slot = mate->facenext;
        break;
      }
  idelitemlist_impl(&mate->shape);
  idelitemlist_impl(&mate->markers);
  idelitemlist_impl(&mate->items3);
  gmates.give(mate);
}

void freematelist(zfoldmate** list) {
  zfoldmate* m = *list;
  *list = nullptr;
  while (m != nullptr) {
    zfoldmate* next = m->next;
    freefoldmate(m);
    m = next;
  }
}

zselnode3d* newselnode() { return gselnodes.take(); }

void releaseselnode(zselnode3d** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  gselnodes.give(*slot);
  *slot = nullptr;
}

void freesellist(zselnode3d** list) {
  zselnode3d* n = *list;
  *list = nullptr;
  while (n != nullptr) {
    zselnode3d* next = n->next;
    // The nodes behind this one form a list of their own, freed by recursion before the node goes
    // back; the depth follows the nesting of chains.
    zselnode3d* chained = n->chain;
    n->chain = nullptr;
    freesellist(&chained);
    gselnodes.give(n);
    n = next;
  }
}

// Meant to follow the release of the records, since a block pool with live records keeps its
// memory.
void freepools3d() {
  gfolds.drain();
  gfaces.drain();
  gdesigns.drain();
  drainjointpool();
  gmates.drain();
  gselnodes.drain();
  freedisplaypools();
  freevertexpools();
  drainbendpools();
  drainchangepools();
  drainanimationpool();
}

int getdesignnumber(zdoc_tag* doc, const zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return 0;
  int n = 1;
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next, ++n)
    if (d == design) return n;
  return 0;
}

int getfacenumber(const zfolddesign* design, const zfoldface* face) {
  if (design == nullptr || face == nullptr) return 0;
  int n = 1;
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next, ++n)
    if (f == face) return n;
  return 0;
}

void countfoldsfaces(zfolddesign* design) {
  int16_t folds = 0, faces = 0;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink) ++folds;
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next) ++faces;
  design->nfolds = folds;
  design->nfaces = faces;
}

// Makes the working list match the master list again, in the same order; whatever order the
// working links held before is lost.
void linkfolds(zfolddesign* design) {
  int16_t n = 0;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink, ++n) f->working = f->masterlink;
  design->workingfolds = design->foldlist;
  design->nfolds = n;
}

void appenddesign(z3dstate* state, zfolddesign* design) {
  zfolddesign** slot = &state->designlist;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = design;
  design->next = nullptr;
}

float flutepitchmax(const zfolddesign* design) {
  float top = 0.0f;
  for (float p : design->layerpitches)
    if (p > top) top = p;
  return top;
}

namespace {
double roundhalf(double x) { return std::floor(x + 0.5); }
}  // namespace

// Finds a length that holds a nearly whole number of waves of each layer, trying 1 to 10 times the
// largest pitch. For pitches 6 and 4, one times gives 6, where two waves of 4 miss by a third; two
// times gives 12, which fits both exactly, so 12 is returned. Without a positive pitch the result
// is 0.
float flutecommonpitch(const zfolddesign* design) {
  const double pmax = flutepitchmax(design);
  if (!(pmax > 0.0)) return 0.0f;
  int best = 1;
  double bestscore = 1e300;
  for (int k = 1; k <= 10; ++k) {
    const double l = k * pmax;
    double misfit = 0.0;
    for (float p : design->layerpitches) {
      if (!(p > 0.0f)) continue;
      // The miss is taken relative to the length, and the worst layer counts. The largest pitch
      // itself fits every multiple.
      const double f = std::fabs(roundhalf(l / p) * p - l) / l;
      if (f > misfit) misfit = f;
    }
    // Each further multiple costs 0.002, so a longer length wins only if it lowers the misfit by
    // more than that; on a tie the shorter one stays.
    const double score = k * 0.002 + misfit;
    if (score < bestscore) {
      bestscore = score;
      best = k;
    }
  }
  return static_cast<float>(best * pmax);
}

void setflutepitch(zfolddesign* design) {
  if (!design->layerpitches.empty()) {
    design->flutepitch = flutepitchmax(design);
    const double l = flutecommonpitch(design);
    // Adjusts a pitch so that a whole number of waves fills the common length. With pitches 6 and
    // 4.1 the length is 12, and 4.1 becomes 12 / 3 = 4 while 6 stays. A pitch that is not positive
    // passes through unchanged.
    auto fitted = [&](float p) {
      if (!(p > 0.0f) || !(l > 0.0)) return p;
      const double n = roundhalf(l / p);
      return n > 0.0 ? static_cast<float>(l / n) : p;
    };
    design->firstpitch = fitted(design->layerpitches.front());
    design->lastpitch = fitted(design->layerpitches.back());
    return;
  }
  const size_t len = std::strlen(design->flutecode);
  bool blank = true;
  for (size_t i = 0; i < len; ++i)
    if (design->flutecode[i] != ' ') blank = false;
  // An empty or blank code leaves the present flute pitch untouched.
  if (len == 0 || blank) return;
  // Without layers the pitch is estimated from the board's thickness: a caliper of 4 gives 10, or
  // 6 with a code of two characters. The first and last pitches are not set on this path.
  float pitch = 2.5f * design->caliper();
  if (len == 2) pitch *= 0.6f;
  design->flutepitch = pitch;
}

void setboardflutepitches(zfolddesign* design) {
  if (design == nullptr) return;
  // A negative count becomes 0, which leaves no layers and sends setflutepitch to the flute code.
  const int n = std::clamp<int>(design->board.nmediums, 0, 4);
  design->layerpitches.clear();
  for (int i = 0; i < n; ++i) design->layerpitches.push_back(design->board.flutes[i].pitch);
  setflutepitch(design);
}

// The mark is only ever set here: a fold that has gained its second face keeps an earlier mark. A
// fold with no face is marked too.
void excludeonefacefolds(zfolddesign* design) {
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if (f->firstface == nullptr || f->secondface == nullptr) f->excluded = 1;
}

// Empties the state without deleting it. Selection nodes are returned before the designs, and mode
// 0 leaves the face sections to the document's tree. The glue groups follow the designs, because
// freeing a design still makes it leave its group.
void freestaterecords(z3dstate* state) {
  if (state == nullptr) return;
  free3dundosteps(state);
  freetoolrecords(state);
  freestatechanges(state);
  freesellist(&state->foldselection);
  for (z3dconlinerec*& list : state->conlines) freeconlinelist(&list);
  freesellist(&state->designselection);
  freesellist(&state->faceselection);
  freecrosssection(state);
  freedesignlist(&state->designlist, 0);
  freegluegroups(state);
  for (z3ddim* d : state->dims3d) delete d;
  state->dims3d.clear();
  state->dimsel.clear();
  delete state->shadowgrid;
  state->shadowgrid = nullptr;
}

// The prepared mark is cleared even without a document; the list is touched only when there is a
// fold model, and every entry for the design is removed.
void invalidatedesign(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return;
  design->prepared = 0;
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  auto& list = doc->foldmodel->prepareddesigns;
  list.erase(std::remove(list.begin(), list.end(), design), list.end());
}
