/*
 * Records changes to folded 3D designs as lists of entries for design placements, folds and curved
 * faces, and applies a record by trading its values with the live ones. The add functions link
 * entries into a record, mergechange combines two records, and swapchange leaves the replaced
 * values in the record it applied. Records, design entries and fold entries come from three pools
 * shared by the code here and must go back to them, while curve entries and saved data live on the
 * heap. freechange empties a record before giving it back, whereas releasechange gives back the
 * record alone.
 */
#include "core/fold/foldchanges.h"

#include <cstdlib>
#include <cstring>

#include "core/fold/displaydata.h"
#include "core/fold/foldpool.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

// A bend record's third value defaults to this when a face has no bend data; refreshchange and
// swapchange must agree on it.
constexpr float kPif = 3.14159265f;

zpool3d<z3dchange, &z3dchange::next> gchanges;
zpool3d<z3dchangedesign, &z3dchangedesign::next> gchangedesigns;
zpool3d<z3dchangefold, &z3dchangefold::next> gchangefolds;

// The head moves on before the entry is given back, because the pool is built over the same next
// member that links this list. The caller's pointer ends up null.
void freedesignentries(z3dchangedesign** list) {
  while (*list != nullptr) {
    z3dchangedesign* n = *list;
    *list = n->next;
    gchangedesigns.give(n);
  }
}

void freefoldentries(z3dchangefold** list) {
  while (*list != nullptr) {
    z3dchangefold* n = *list;
    *list = n->next;
    gchangefolds.give(n);
  }
}

void freecurveentries(z3dchangecurve** list) {
  while (*list != nullptr) {
    z3dchangecurve* n = *list;
    *list = n->next;
    delete n;
  }
}

// A design with a base face is posed by that face's transform; its own transform counts only when
// there is none. livepose makes the same choice for writing, so the two must stay in step.
const zmatrix3d& poseof(const zfolddesign* d) {
  return d->basefacep != nullptr ? d->basefacep->facetransform : d->transform;
}

zmatrix3d* livepose(zfolddesign* d) {
  return d->basefacep != nullptr ? &d->basefacep->facetransform : &d->transform;
}

// Face numbers start at 1 and follow list order, so 2 gives the second face. Zero, a negative
// number or one past the end gives null.
zfoldface* facebynumber(zfolddesign* d, int n) {
  int k = 1;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next, ++k)
    if (k == n) return f;
  return nullptr;
}

// Raised and lowered only by the matching new and free functions below, so a node created or
// deleted any other way throws the count off.
int32_t glivesaved = 0;
int32_t gliveitemrecords = 0;

void freeranges(zdesignrange** list) {
  while (*list != nullptr) {
    zdesignrange* n = *list;
    *list = n->next;
    delete n;
  }
}

void freeblocknodes(z3dblocknode** list) {
  while (*list != nullptr) {
    z3dblocknode* n = *list;
    *list = n->next;
    // The points go through free and the node through delete, so points must come from the malloc
    // family.
    std::free(n->points);
    delete n;
  }
}

void freefacenumbers(z3dfacenumber** list) {
  while (*list != nullptr) {
    z3dfacenumber* n = *list;
    *list = n->next;
    delete n;
  }
}

}  // namespace

z3dsaveddesign* newsaveddesign() {
  ++glivesaved;
  return new z3dsaveddesign;
}

// Faces, folds and mates are owned by the saved design and go before it. An empty list is fine,
// and the caller's head is null afterwards.
void freesaveddesigns(z3dsaveddesign** list) {
  if (list == nullptr) return;
  while (*list != nullptr) {
    z3dsaveddesign* n = *list;
    *list = n->next;
    freefacelist(&n->faces);
    freefoldlist(&n->folds);
    freematelist(&n->mates);
    delete n;
    --glivesaved;
  }
}

z3ditemrecord* new3ditemrecord() {
  ++gliveitemrecords;
  return new z3ditemrecord;
}

void free3ditemrecord(z3ditemrecord* record) {
  if (record == nullptr) return;
  // The arrays are released with free, so each must be null or come from malloc or calloc.
  for (float*& a : record->arrays) {
    std::free(a);
    a = nullptr;
  }
  delete record;
  --gliveitemrecords;
}

// Which record a version owns depends on its contents: if after is set, only after is freed,
// whatever the mode. Without it, before is freed in mode 1 and left alone in other modes, where
// something else must own it.
void freeitemversions(z3ditemversion** list, int mode) {
  if (list == nullptr) return;
  while (*list != nullptr) {
    z3ditemversion* n = *list;
    *list = n->next;
    if (n->after != nullptr)
      free3ditemrecord(n->after);
    else if (mode == 1)
      free3ditemrecord(n->before);
    delete n;
  }
}

void freeblockrecord(z3dblockrecord** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  z3dblockrecord* b = *slot;
  freeblocknodes(&b->blocks1);
  freeblocknodes(&b->blocks2);
  idelitemlist_impl(&b->items);
  delete b;
  *slot = nullptr;
}

int32_t livesaveddesigns() { return glivesaved; }
int32_t liveitemrecords() { return gliveitemrecords; }

z3dchange* newchange() { return gchanges.take(); }

// Frees what the record owns and resets its fields, but keeps the record itself usable and in its
// list.
void clearchange(z3dchange* r) {
  if (r == nullptr) return;
  freedesignentries(&r->designs);
  freefoldentries(&r->folds);
  freecurveentries(&r->curves);
  // The design copies are designs removed by the step: they go as a
  // compared-design list would.
  if (r->designcopies != nullptr) freedesignlist(&r->designcopies, 0);
  while (r->mates != nullptr) {
    z3dmatechange* m = r->mates;
    r->mates = m->next;
    delete m;
  }
  freesaveddesigns(&r->saved1);
  freesaveddesigns(&r->saved2);
  // Only the first item list is freed in mode 1, so its versions with no after give up their
  // before record. In the other two, before is left untouched.
  freeitemversions(&r->itemlists[0], 1);
  freeitemversions(&r->itemlists[1], 0);
  freeitemversions(&r->itemlists[2], 0);
  for (zdesignrange*& l : r->rangelists) freeranges(&l);
  freeblockrecord(&r->blockrecord);
  freefacenumbers(&r->facenumbers);
  if (r->wholestate != nullptr) {
    freedesignlist(&r->wholestate->designs, 0);
    delete r->wholestate;
    r->wholestate = nullptr;
  }
  // The reset below would wipe the link too and cut off the rest of a list this record belongs to,
  // so it is carried across.
  z3dchange* link = r->next;
  *r = z3dchange{};
  r->next = link;
}

void freechange(z3dchange** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  clearchange(*slot);
  gchanges.give(*slot);
  *slot = nullptr;
}

// Entries still attached are not freed here, so they must have been freed or taken over by another
// owner first.
void releasechange(z3dchange** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  gchanges.give(*slot);
  *slot = nullptr;
}

void freechangelist(z3dchange** list) {
  if (list == nullptr) return;
  while (*list != nullptr) {
    z3dchange* r = *list;
    *list = r->next;
    // The successor is already held by the list head, so the record is detached before it goes
    // back to the pool.
    r->next = nullptr;
    freechange(&r);
  }
}

// Judges by the lists and pointers alone: an entry whose values equal the live ones still makes
// the record non-empty. Null counts as empty.
bool changeempty(const z3dchange* r) {
  if (r == nullptr) return true;
  if (r->designs != nullptr || r->folds != nullptr || r->curves != nullptr || r->saved1 != nullptr ||
      r->saved2 != nullptr || r->designcopies != nullptr || r->mates != nullptr || r->blockrecord != nullptr ||
      r->facenumbers != nullptr || r->wholestate != nullptr)
    return false;
  for (int i = 0; i < 3; ++i)
    if (r->itemlists[i] != nullptr || r->rangelists[i] != nullptr) return false;
  return true;
}

z3dchangedesign* newchangedesign() { return gchangedesigns.take(); }
void releasechangedesign(z3dchangedesign** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  gchangedesigns.give(*slot);
  *slot = nullptr;
}
z3dchangefold* newchangefold() { return gchangefolds.take(); }
void releasechangefold(z3dchangefold** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  gchangefolds.give(*slot);
  *slot = nullptr;
}
int32_t livechangedesigns() { return gchangedesigns.live; }
int32_t livechangefolds() { return gchangefolds.live; }
int32_t freechanges() { return gchanges.onfree(); }

void drainchangepools() {
  gchanges.drain();
  gchangedesigns.drain();
  gchangefolds.drain();
}

// Adds the source's design, fold and curve entries to the target, creating the target if needed,
// even when the source is null. An entry whose design, fold or face the target already has is
// skipped, so the target's values win. Entries are copied, and the source stays as it was.
void mergechange(const z3dchange* s, z3dchange** t) {
  if (t == nullptr) return;
  if (*t == nullptr) *t = newchange();
  if (s == nullptr) return;
  z3dchange* target = *t;
  for (const z3dchangedesign* e = s->designs; e != nullptr; e = e->next) {
    bool known = false;
    // This walk does two jobs: it looks for a duplicate and leaves tail at the end of the list, so
    // new designs are appended in source order.
    z3dchangedesign** tail = &target->designs;
    for (; *tail != nullptr; tail = &(*tail)->next)
      if ((*tail)->design == e->design) known = true;
    if (known) continue;
    z3dchangedesign* c = newchangedesign();
    *c = *e;
    // The copy brought the source's link along; left in place, it would join the target to the
    // source's list.
    c->next = nullptr;
    *tail = c;
  }
  for (const z3dchangefold* e = s->folds; e != nullptr; e = e->next) {
    bool known = false;
    for (const z3dchangefold* k = target->folds; k != nullptr && !known; k = k->next) known = k->fold == e->fold;
    if (known) continue;
    z3dchangefold* c = newchangefold();
    *c = *e;
    // Folds are put in front, which reverses them: source A, B merged into a target holding C
    // gives B, A, C. Curves behave the same way.
    c->next = target->folds;
    target->folds = c;
  }
  for (const z3dchangecurve* e = s->curves; e != nullptr; e = e->next) {
    bool known = false;
    for (const z3dchangecurve* k = target->curves; k != nullptr && !known; k = k->next) known = k->face == e->face;
    if (known) continue;
    z3dchangecurve* c = new z3dchangecurve(*e);
    c->next = target->curves;
    target->curves = c;
  }
}

// Overwrites the entries' stored values with the current live state, without changing any design.
// The held values of folds and the base face numbers are left as they are.
void refreshchange(z3dchange* r) {
  if (r == nullptr) return;
  for (z3dchangefold* e = r->folds; e != nullptr; e = e->next) {
    if (e->fold == nullptr) continue;
    e->values[0] = e->fold->angle;
    e->values[1] = e->fold->angle2;
    e->values[2] = e->fold->value3;
  }
  for (z3dchangecurve* e = r->curves; e != nullptr; e = e->next) {
    if (e->face == nullptr) continue;
    if (e->face->bendrecord != nullptr) {
      std::memcpy(e->bend, e->face->bendrecord, sizeof e->bend);
    } else {
      // A face without a bend record is stored as 0, 0, pi, 0, 0, the same values swapchange gives
      // a new one.
      for (float& v : e->bend) v = 0.0f;
      e->bend[2] = kPif;
    }
  }
  for (z3dchangedesign* e = r->designs; e != nullptr; e = e->next) {
    if (e->design == nullptr) continue;
    e->placement = poseof(e->design);
    e->invisible = e->design->invisible;
  }
}

// Takes the middle of the outline's bounding box and carries it into 3D with the face's transform.
// A null face gives the origin; a face with no outline gives its transform's translation.
void facecentre3d(zdoc_tag*, zfolddesign*, zfoldface* face, float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  if (face == nullptr) return;
  float cx = 0.0f, cy = 0.0f;
  if (face->outlinesection != nullptr) {
    const zsize_tag& e = face->outlinesection->extent;
    cx = (e.xmin + e.xmax) * 0.5f;
    cy = (e.ymin + e.ymax) * 0.5f;
  }
  const float* m = face->facetransform.m;
  // The flat point has no third coordinate, so m[6] to m[8] drop out. With x from 0 to 10 and y
  // from 2 to 6 the centre is (5, 4), and out[0] is 5*m[0] + 4*m[3] + m[9].
  for (int i = 0; i < 3; ++i) out[i] = m[i] * cx + m[3 + i] * cy + m[9 + i];
}

// The arguments are the values to apply at the next swap, while held keeps the fold's current
// ones. The fold itself is not changed, and the record must not be null.
z3dchangefold* addfoldchange(z3dchange* r, zfolddesign* design, zfold* fold, float angle, float angle2,
                             float value3) {
  z3dchangefold* e = newchangefold();
  e->fold = fold;
  e->design = design;
  e->values[0] = angle;
  e->values[1] = angle2;
  e->values[2] = value3;
  if (fold != nullptr) {
    e->held[0] = fold->angle;
    e->held[1] = fold->angle2;
    e->held[2] = fold->value3;
  }
  e->next = r->folds;
  r->folds = e;
  return e;
}

// The entry starts with the design's current pose and visibility, so the caller must edit it for a
// swap to change either. It is appended, keeping designs in the order they were added.
z3dchangedesign* adddesignchange(z3dchange* r, zfolddesign* design) {
  z3dchangedesign* e = newchangedesign();
  e->design = design;
  if (design != nullptr) {
    e->placement = poseof(design);
    e->invisible = design->invisible;
  }
  z3dchangedesign** tail = &r->designs;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = e;
  return e;
}

z3dchangecurve* addcurvechange(z3dchange* r, zfolddesign* design, zfoldface* face, const float bend[5]) {
  z3dchangecurve* e = new z3dchangecurve;
  e->face = face;
  e->design = design;
  std::memcpy(e->bend, bend, sizeof e->bend);
  e->next = r->curves;
  r->curves = e;
  return e;
}

// Trades the stored values with the live ones, then refolds. A fold at 30 with 90 stored goes to
// 90 and leaves 30 in the entry, so a second swap turns it back.
void swapchange(zdoc_tag* doc, z3dchange* r) {
  if (r == nullptr) return;
  // Placements and base faces first: the folds are turned from the base face.
  for (z3dchangedesign* e = r->designs; e != nullptr; e = e->next) {
    zfolddesign* d = e->design;
    if (d == nullptr) continue;
    // Zero or less leaves the base face alone. This comes before the pose is exchanged because
    // poseof and livepose follow basefacep.
    if (e->basefacenumber > 0) {
      zfoldface* f = facebynumber(d, e->basefacenumber);
      const int16_t old = static_cast<int16_t>(getfacenumber(d, d->basefacep));
      if (f != nullptr) d->basefacep = f;
      e->basefacenumber = old;
    }
    const zmatrix3d kept = poseof(d);
    *livepose(d) = e->placement;
    e->placement = kept;
    const int16_t inv = d->invisible;
    d->invisible = e->invisible;
    e->invisible = inv;
  }
  for (z3dchangefold* e = r->folds; e != nullptr; e = e->next) {
    zfold* f = e->fold;
    if (f == nullptr) continue;
    const float live[3] = {f->angle, f->angle2, f->value3};
    f->angle = e->values[0];
    f->angle2 = e->values[1];
    f->value3 = e->values[2];
    for (int i = 0; i < 3; ++i) e->values[i] = e->held[i] = live[i];
  }
  for (z3dchangecurve* e = r->curves; e != nullptr; e = e->next) {
    zfoldface* f = e->face;
    if (f == nullptr) continue;
    // The exchange below needs live values to trade, so a face without a record first gets the
    // default one. It keeps that record after later swaps.
    if (f->bendrecord == nullptr) {
      f->bendrecord = static_cast<float*>(std::calloc(5, sizeof(float)));
      f->bendrecord[2] = kPif;
    }
    for (int i = 0; i < 5; ++i) {
      const float v = f->bendrecord[i];
      f->bendrecord[i] = e->bend[i];
      e->bend[i] = v;
    }
  }
  // Every design whose pose the record touched is folded again.
  auto refold = [&](zfolddesign* d) {
    // Without a document the values are still exchanged but nothing is refolded, and designs that
    // have vertex data are passed over.
    if (d == nullptr || doc == nullptr || d->vertexdata != nullptr) return;
    refolddesignfaces(doc, d);
  };
  for (z3dchangedesign* e = r->designs; e != nullptr; e = e->next) refold(e->design);
  // A design met in the design list or in an earlier fold entry has been refolded already. Three
  // fold entries on one design outside the design list cause a single refold, at the first of
  // them.
  for (z3dchangefold* e = r->folds; e != nullptr; e = e->next) {
    bool done = false;
    for (z3dchangedesign* k = r->designs; k != nullptr && !done; k = k->next) done = k->design == e->design;
    for (z3dchangefold* k = r->folds; k != e && !done; k = k->next) done = k->design == e->design;
    if (!done) refold(e->design);
  }
}
