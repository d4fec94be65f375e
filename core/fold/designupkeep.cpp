/*
 * Repairs the pointers and numbers that tie animation frames, copies and board images to a 3D
 * document's designs once those designs have changed. Designs and animations are both reached
 * through the document's foldmodel. Faces and folds of an old design are matched to those of its
 * new version by place, since neither their pointers nor their list numbers need carry over. That
 * matching reads the old design, so finishreplaceundo and movefacedata must run while it is still
 * allocated. The pruning functions belong after designs have left the list, as they drop the
 * entries that name them.
 */
#include "core/fold/designupkeep.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/fold/bendpose.h"
#include "core/fold/designmoves.h"
#include "core/fold/editservices.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/replacedesign.h"
#include "core/fold/sharedgroups.h"
#include "core/fold/tearaway.h"
#include "core/fold/tearends.h"
#include "core/fold/tearpath.h"
#include "core/fold/tearsteps.h"
#include "core/fold/undo3d.h"
#include "core/geom/geomtypes.h"
#include "core/graphics/images.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

// The fold is looked for by address along the working chain of each listed design and is not read
// itself, so the pointer may belong to a fold already freed.
bool foldworked(zdoc_tag* doc, const zfold* fold) {
  if (fold == nullptr) return false;
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    for (const zfold* f = d->workingfolds; f != nullptr; f = f->working)
      if (f == fold) return true;
  return false;
}

// The step to r->next is taken after visit returns, so a visitor may change what a record holds
// but must not free the record. The pending record is on neither chain, and callers that need it
// handle it themselves.
template <typename Visit>
void eachframe(z3dstate* s, Visit visit) {
  for (z3danimation* a = s->animlist; a != nullptr; a = a->next)
    for (z3dchange* r : {a->behind, a->ahead})
      for (; r != nullptr; r = r->next) visit(r);
}

// A design without a masterp is its own master, so masterof(d) == d is the test for an original
// and equal results mean two designs belong to one family.
const zfolddesign* masterof(const zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

}  // namespace

void prunechangerecord(zdoc_tag* doc, int clear, z3dchange* record) {
  if (doc == nullptr || doc->foldmodel == nullptr || record == nullptr) return;
  // The cursor holds the address of the link leading to the entry, so the head is removed like any
  // other entry. After a removal the cursor stays put, because the link already leads to the next
  // entry.
  for (z3dchangedesign** at = &record->designs; *at != nullptr;) {
    z3dchangedesign* e = *at;
    if (designexists(doc, e->design)) {
      if (clear != 0) e->basefacenumber = 0;
      at = &e->next;
      continue;
    }
    *at = e->next;
    releasechangedesign(&e);
  }
  // Fold entries are judged by their fold alone, not by their design: an entry goes when its fold
  // has left the working chains even though its design is still listed. A null fold goes too.
  for (z3dchangefold** at = &record->folds; *at != nullptr;) {
    z3dchangefold* e = *at;
    if (foldworked(doc, e->fold)) {
      at = &e->next;
      continue;
    }
    *at = e->next;
    releasechangefold(&e);
  }
  // A frame that kept the bend of a face of a design that is gone would
  // write into the freed face when it is stepped to.
  for (z3dchangecurve** at = &record->curves; *at != nullptr;) {
    z3dchangecurve* e = *at;
    if (designexists(doc, e->design)) {
      at = &e->next;
      continue;
    }
    *at = e->next;
    delete e;
  }
}

void repointundorecords(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  eachframe(s, [&](z3dchange* r) { prunechangerecord(doc, 0, r); });
  freechange(&s->pending);
}

void prunechangerecords(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  eachframe(s, [&](z3dchange* r) { prunechangerecord(doc, 0, r); });
  prunechangerecord(doc, 0, s->pending);
}

void repointframes(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  eachframe(doc->foldmodel, [](z3dchange* r) {
    for (z3dchangedesign* e = r->designs; e != nullptr; e = e->next)
      if (e->design != nullptr) e->basefacenumber = static_cast<int16_t>(getfacenumber(e->design, e->design->basefacep));
  });
}

int countboardimageuses(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  std::vector<std::pair<zimage*, int32_t>> seen;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    // Copies are passed over, so a board shown by an original with two copies counts once for each
    // tile and not three times.
    if (masterof(d) != d || d->facesection == nullptr) continue;
    zitemtree* board = findsubsection(d->facesection, "BOARD");
    if (board == nullptr) continue;
    for (int number : {100, 200, 300}) {
      zitemtree* node = nullptr;
      finditembynum(board, number, &node);
      if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr || node->item->type != ITEM_IMAGE)
        continue;
      zimage* image = static_cast<zimageitem*>(node->item)->shared;
      if (image == nullptr) continue;
      bool known = false;
      for (auto& e : seen)
        if (e.first == image) {
          ++e.second;
          known = true;
          break;
        }
      // An image on tiles 100 and 200 of one design and tile 100 of another ends with boarduses 3
      // and adds 1 to the result. Once the list is full, new images are ignored while those
      // already in it go on being counted. An image not met here keeps its earlier boarduses.
      if (!known && seen.size() < static_cast<size_t>(kMaxBoardImages)) seen.emplace_back(image, 1);
    }
  }
  for (const auto& e : seen) e.first->boarduses = e.second;
  return static_cast<int>(seen.size());
}

void movefacedata(zfolddesign* source, zfolddesign* target) {
  if (source == nullptr || target == nullptr) return;
  for (zfoldface *s = source->facelist, *t = target->facelist; s != nullptr && t != nullptr; s = s->next, t = t->next) {
    // When both faces hold the same mesh nothing may be done: freeing the target's would destroy
    // the one about to be taken. Pool meshes are not freed one by one. A source face without a
    // mesh leaves the target with none.
    if (s->mesh != t->mesh) {
      if (t->mesh != nullptr && t->mesh->inpool == 0) freefacemesh(t->mesh);
      t->mesh = s->mesh;
      s->mesh = nullptr;
      if (zfacemesh* m = t->mesh; m != nullptr) {
        // The mesh still names the source design and its folds, so both are turned to the target
        // here; nearestfoldto reads the old fold to find its place.
        m->design = target;
        for (int k = 0; k < m->nadjacent && m->adjacent != nullptr; ++k)
          if (m->adjacent[k] != nullptr && target->foldlist != nullptr)
            m->adjacent[k] = nearestfoldto(target, m->adjacent[k]);
      }
    }
    if (s->savedoutline != t->savedoutline) {
      idelitemlist_impl(&t->savedoutline);
      t->savedoutline = s->savedoutline;
      s->savedoutline = nullptr;
    }
    t->outlinestate = s->outlinestate;
  }
}

void refreshcopies(zdoc_tag* doc, zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return;
  buildsharedgroups(design);
  if (design->matefolds == nullptr && design->basefacep != nullptr) makebaseface(doc, design, design->basefacep, 0);
  // The source is the family's master even when the design passed in is itself a copy; that design
  // and the master are then both left out of the loop.
  zfolddesign* master = const_cast<zfolddesign*>(masterof(design));
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d == design || d == master || masterof(d) != master) continue;
    // The new faces and folds must be in place first, because the counts, point groups and fold
    // order are worked out from them, and the pose comes last.
    refreshdesignfrom(doc, master, d);
    countfoldsfaces(d);
    buildsharedgroups(d);
    if (d->basefacep != nullptr) makebaseface(doc, d, d->basefacep, 0);
    reposedesign(doc, d);
  }
}

bool repeatpiecetear(zdoc_tag* doc, zfolddesign* old, zfolddesign* fresh) {
  if (doc == nullptr || doc->foldmodel == nullptr || old == nullptr || fresh == nullptr || old->tearpart == 0)
    return false;
  zfoldface* sliver = lastsliverface(old);
  if (sliver == nullptr) return false;
  // The number of folds on the sliver picks the kind of tear below: one means the sliver hangs at
  // the end of the piece, two or more that it lies between neighbours.
  int touching = 0;
  for (const zfold* f = old->foldlist; f != nullptr; f = f->masterlink)
    if (f->firstface == sliver || f->secondface == sliver) ++touching;
  if (touching == 0) return false;
  zcoord_tag inside{};
  findinsidepointchain(sliver->outlineitems, &inside);
  // The tear of the old piece from the sliver gives where the tear runs;
  // the new design is torn from the same place along it.
  zTearAwayAnimData was{};
  was.design = old;
  was.startface = sliver;
  was.startpoint[0] = inside.x;
  was.startpoint[1] = inside.y;
  was.selstep = -1;
  findtearpath(doc, &was);
  // The match may be null; it is tested only after the first path has been cleared, so that both
  // paths are released on every way out.
  zfoldface* face = matchitembyplace(sliver, fresh->facelist);
  zTearAwayAnimData t{};
  t.design = fresh;
  t.startface = face;
  t.selstep = -1;
  for (int k = 0; k < 2; ++k) {
    t.startpoint[k] = was.startpoint[k];
    t.endpoint[k] = was.endpoint[k];
  }
  t.endmode = was.endmode;
  cleartearawaydata(&was);
  if (face == nullptr || findtearpath(doc, &t) == nullptr || t.chainfound <= 0) {
    cleartearawaydata(&t);
    return false;
  }
  if (touching == 1) tearnextpiece(doc, nullptr, &t);
  else tearstripout(doc, &t);
  marktearablesteps(&t, false);
  cleartearawaydata(&t);
  return true;
}

namespace {

// Numbers count from 1, so 0 or a number past the end gives null.
zfoldface* nthface(zfolddesign* d, int n) {
  int k = 1;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next, ++k)
    if (k == n) return f;
  return nullptr;
}

bool inlist(zfolddesign* from, const zfolddesign* d) {
  for (; from != nullptr; from = from->next)
    if (from == d) return true;
  return false;
}

}  // namespace

int finishreplaceundo(zdoc_tag* doc, zfolddesign* first, std::vector<zreplacepair>* pairs) {
  if (doc == nullptr || doc->foldmodel == nullptr || pairs == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  // The pieces of a replaced group were left out of the pairing: each finds
  // the old piece of its file that lies where it does.
  bool grouped = false;
  for (const zreplacepair& p : *pairs) grouped = grouped || (p.fresh != nullptr && p.fresh->teargroup != 0);
  if (grouped)
    for (zfolddesign* n = first; n != nullptr; n = n->next) {
      if (n->teargroup == 0) continue;
      bool paired = false;
      // Built anew for each piece, because pairs grows in this loop and an old piece just paired
      // must not be given to a second new one.
      std::vector<zfolddesign*> taken;
      for (const zreplacepair& p : *pairs) {
        paired = paired || p.fresh == n;
        taken.push_back(p.old);
      }
      if (paired) continue;
      int score = -1;
      float offset[2] = {0, 0};
      zfolddesign* o = bestmatchdesign(doc, first, n->designname, n, taken, &score, offset);
      // Both offsets must be under 0.1: (0.05, -0.02) is paired, while (0.05, 0.1) is not.
      if (o != nullptr && std::fabs(offset[0]) < 0.1f && std::fabs(offset[1]) < 0.1f)
        pairs->push_back({o, n, {offset[0], offset[1]}, score});
    }

  int carried = 0;
  for (zfolddesign* o = s->designlist; o != nullptr && o != first; o = o->next) {
    zfolddesign* n = pairednewdesign(*pairs, 0, pairs->size(), o);
    if (n == nullptr) continue;
    // The tear comes before the matching below, so that the base face and angles are looked up
    // among the faces and folds the torn design ends with. A piece that cannot be torn still gets
    // the rest.
    repeatpiecetear(doc, o, n);
    n->invisible = o->invisible;
    if (zfoldface* f = o->basefacep != nullptr ? matchitembyplace(o->basefacep, n->facelist) : nullptr) {
      n->basefacep = f;
      f->facetransform = o->basefacep->facetransform;
      ++carried;
    }
    copyfoldangles(o, n);
  }

  // Frames that named an old design name its new version.
  for (z3danimation* a = s->animlist; a != nullptr; a = a->next)
    for (z3dchange* r : {a->behind, a->ahead})
      for (; r != nullptr; r = r->next) {
        for (z3dchangedesign* e = r->designs; e != nullptr; e = e->next) {
          zfolddesign* n = pairednewdesign(*pairs, 0, pairs->size(), e->design);
          if (n == nullptr || !inlist(first, n)) continue;
          // The old face is found before e->design is changed, as the number counts in the old
          // list. Number 3 means the old design's third face; if its match is fifth in the new
          // list, 5 is stored. Number 0 stands for the old design's present base face, and 0 is
          // stored when no match is found.
          zfoldface* was = e->basefacenumber > 0 ? nthface(e->design, e->basefacenumber) : e->design->basefacep;
          zfoldface* f = was != nullptr ? matchitembyplace(was, n->facelist) : nullptr;
          e->design = n;
          e->basefacenumber = static_cast<int16_t>(f != nullptr ? getfacenumber(n, f) : 0);
        }
        for (z3dchangecurve* e = r->curves; e != nullptr; e = e->next) {
          zfolddesign* n = pairednewdesign(*pairs, 0, pairs->size(), e->design);
          if (n == nullptr || !inlist(first, n)) continue;
          zfoldface* f = e->face != nullptr ? matchitembyplace(e->face, n->facelist) : nullptr;
          // Without a matching face the entry is left whole on the old design, so its design and
          // face still belong together.
          if (f == nullptr) continue;
          e->design = n;
          e->face = f;
        }
        for (z3dchangefold* e = r->folds; e != nullptr; e = e->next) {
          zfolddesign* n = pairednewdesign(*pairs, 0, pairs->size(), e->design);
          if (n == nullptr || !inlist(first, n) || n->foldlist == nullptr || e->fold == nullptr) continue;
          e->fold = nearestfoldto(n, e->fold);
          e->design = n;
        }
      }
  return carried;
}

void foldmaterefs(zdoc_tag* doc, zfoldmate* mates) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  // The fold-angle step takes its value in degrees: the bends of the
  // mates go to a quarter turn.
  constexpr float kQuarterTurn = 90.0f;
  bool any = false;
  for (zfoldmate* m = mates; m != nullptr; m = m->next) {
    if (m->kind != 1 || m->design == nullptr) continue;
    for (const zfoldmate::zmateref& r : m->refs) {
      if (r.kind != 2) continue;
      zfold* fold = nthfold(m->design->workingfolds, r.foldnumber);
      if (fold == nullptr) continue;
      any = true;
      // Emptied before each toggle, so that the selection holds this one fold and the angle step
      // does not turn folds picked earlier.
      clear3dselection(doc, &s->foldselection);
      togglefoldsel(doc, m->design, fold);
      zfoldsolution solution;
      if (propagatefoldangles(doc, 1, kQuarterTurn, &solution) == 1) {
        applyfoldangles(doc, &solution, 0, kQuarterTurn);
        // Folding again at once lets the next reference start from the pose this one produced.
        refolddesignfaces(doc, m->design);
      }
      freefoldsolution(&solution);
    }
  }
  // When no reference led to a fold, the user's selection has not been touched and is kept.
  if (any) clear3dselection(doc, &s->foldselection);
}

void copyoutlinestocopies(zdoc_tag* doc, zfolddesign* design) {
  if (doc == nullptr || design == nullptr) return;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) shareoutlinewithcopies(doc, design, f);
}
