/*
 * Lets go of the buffers that folded designs are drawn from and keeps the pool of pose buffer
 * records. A pose record can serve several designs: leaveposebuffers takes one design off it, and
 * with the last user gone releaseposebuffers empties the record and releaseposebuffersrecord pools
 * it. The sweeps over a master's group and over the whole document do this for each design in a
 * first pass, then free nodes and mesh buffers in a second. Clearing a selection also leaves a
 * mode in glastmode for lastunselectmode to report.
 */
#include "core/fold/displaydata.h"

#include <cstdlib>

#include "core/fold/docqueries3d.h"
#include "core/fold/foldpool.h"
#include "core/fold/foldrecords.h"
#include "core/fold/gluegroups.h"
#include "core/fold/render3d.h"
#include "core/fold/sharedgroups.h"
#include "core/model/doc.h"

void freedisplaypools_meshes();

namespace {

zpool3d<zposebuffers, &zposebuffers::next> gposes;
int glastmode = 0;

void freeset(zbufferset* s) {
  std::free(s->first);
  std::free(s->second);
  *s = zbufferset{};
}

bool uses(const zfolddesign* d, const zposebuffers* r) { return d->posebuffers == r; }

// The link is cleared on removal because the pool chains its records through the same next field.
// A record that is not in the list is left alone.
void unlinkowned(zfolddesign* d, zposebuffers* r) {
  for (zposebuffers** slot = &d->ownedposes; *slot != nullptr; slot = &(*slot)->next) {
    if (*slot == r) {
      *slot = r->next;
      r->next = nullptr;
      return;
    }
  }
}

// The next pointer is read after f returns, so f may strip a design but must not delete it or take
// it out of the list.
template <class F>
void eachdesign(zdoc_tag* doc, F&& f) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) f(d);
}

// Without everything, only the gpu handles of the sets are zeroed and the arrays stay allocated.
void freemeshbuffers(zfolddesign* d, bool everything) {
  if (d->meshbuffers == nullptr) return;
  for (zbufferset& s : d->meshbuffers->sets) s.gpu = 0;
  if (!everything) return;
  for (zbufferset& s : d->meshbuffers->sets) freeset(&s);
  for (int i = 0; i < d->meshbuffers->nfaces; ++i) {
    std::free(d->meshbuffers->faces[i].first);
    std::free(d->meshbuffers->faces[i].second);
  }
  std::free(d->meshbuffers->faces);
  delete d->meshbuffers;
  d->meshbuffers = nullptr;
}

}  // namespace

zposebuffers* newposebuffers() { return gposes.take(); }

void releaseposebuffersrecord(zposebuffers* r) {
  // The mark makes a second release do nothing; otherwise one record would enter the pool twice.
  if (r == nullptr || r->inpool) return;
  r->inpool = 1;
  gposes.give(r);
}

int32_t posebuffersonfree() { return gposes.onfree(); }

void freedisplaypools() {
  gposes.drain();
  freedisplaypools_meshes();
}

void releaseposebuffers(zdoc_tag* doc, zposebuffers* r, bool freeall) {
  if (r == nullptr) return;
  for (zbufferset& s : r->sets) s.gpu = 0;
  for (int i = 0; i < r->nfaces && r->faces != nullptr; ++i) r->faces[i].gpu = 0;
  if (!freeall) return;
  // Read before freeset clears the pointers: only a record whose first set was filled is then
  // detached from the designs that show it.
  const bool hadfirst = r->sets[0].first != nullptr;
  for (zbufferset& s : r->sets) freeset(&s);
  for (int i = 0; i < r->nfaces && r->faces != nullptr; ++i) {
    std::free(r->faces[i].first);
    std::free(r->faces[i].second);
  }
  std::free(r->faces);
  r->faces = nullptr;
  r->nfaces = 0;
  if (hadfirst) {
    eachdesign(doc, [&](zfolddesign* d) {
      if (d->posebuffers == r) d->posebuffers = nullptr;
      unlinkowned(d, r);
    });
  }
}

// With designs A and B on one record owned by A, A leaving makes B the owner and frees nothing; B
// leaving after that empties the record and pools it.
void leaveposebuffers(zdoc_tag* doc, zfolddesign* design, bool release) {
  if (release) freemeshbuffers(design, false);
  zposebuffers* r = design->posebuffers;
  if (r == nullptr) return;
  design->posebuffers = nullptr;
  zfolddesign* other = nullptr;
  eachdesign(doc, [&](zfolddesign* d) {
    if (other == nullptr && d != design && uses(d, r)) other = d;
  });
  if (other != nullptr) {
    if (r->owner == design) r->owner = other;
    return;
  }
  zfolddesign* master = design->masterp != nullptr ? design->masterp : design;
  // The owned list hangs on the master, so a copy's record is unlinked there, and before pooling,
  // which reuses the link.
  unlinkowned(master, r);
  releaseposebuffers(doc, r, true);
  releaseposebuffersrecord(r);
}

void releasedesignfaces(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return;
  leavegluegroup(doc, design, 0);
  // A design given as vertices draws from its solid's buffers, which the
  // renderer builds again on the next draw.
  if (design->vertexdata != nullptr) {
    freevertexbuffers(designsolid(doc, design));
    return;
  }
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) releasefacenode(doc, design, f);
  leaveposebuffers(doc, design, false);
}

void releasemasterdisplay(zdoc_tag* doc, zfolddesign* design) {
  zfolddesign* master = design->masterp != nullptr ? design->masterp : design;
  auto group = [&](zfolddesign* d) { return d == master || d->masterp == master || d == design; };
  eachdesign(doc, [&](zfolddesign* d) {
    if (!group(d)) return;
    releasefacemeshes(doc, d);
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) releasefacenode(doc, d, f);
    leaveposebuffers(doc, d, true);
  });
  // A separate pass: by now each design of the group has released its face nodes and left its pose
  // record.
  eachdesign(doc, [&](zfolddesign* d) {
    if (!group(d)) return;
    freefacenodes(d);
    if (d->posebuffers != nullptr) {
      releaseposebuffers(doc, d->posebuffers, true);
      releaseposebuffersrecord(d->posebuffers);
      d->posebuffers = nullptr;
    }
    freemeshbuffers(d, true);
    // The solver's point groups were made from the meshes that went.
    freesharedgroups(d);
  });
}

// The flag only decides whether releasefacemeshes runs; face nodes, pose records and mesh buffers
// go either way.
void rebuildall3d(zdoc_tag* doc, bool meshes) {
  eachdesign(doc, [&](zfolddesign* d) {
    if (d->vertexdata != nullptr) freevertexbuffers(designsolid(doc, d));
    if (meshes) releasefacemeshes(doc, d);
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) releasefacenode(doc, d, f);
    leaveposebuffers(doc, d, true);
  });
  eachdesign(doc, [&](zfolddesign* d) {
    freefacenodes(d);
    if (d->posebuffers != nullptr) {
      releaseposebuffers(doc, d->posebuffers, true);
      releaseposebuffersrecord(d->posebuffers);
      d->posebuffers = nullptr;
    }
    freemeshbuffers(d, true);
    // The solver's point groups were made from the meshes that went.
    freesharedgroups(d);
  });
}

void unselectdesigns(zdoc_tag*, zselnode3d** slot) {
  if (slot == nullptr) return;
  // Becomes 1 when an entry has second set. It is worked out before freesellist, which takes the
  // entries away.
  int mode = 0;
  for (zselnode3d* n = *slot; n != nullptr; n = n->next)
    if (n->second != nullptr) mode = 1;
  for (zselnode3d* n = *slot; n != nullptr; n = n->next)
    if (n->design != nullptr) n->design->selected = 0;
  glastmode = mode;
  freesellist(slot);
}

void clear3dselection(zdoc_tag* doc, zselnode3d** slot) {
  unselectdesigns(doc, slot);
  // The picture kept for a drag still shows the designs as selected.
  releasedragbitmap(doc);
}

int lastunselectmode() { return glastmode; }

// Counts from 1 along the working links, so n = 3 follows two of them. Zero, a negative n or a
// chain that ends too early gives null.
zfold* nthfold(zfold* chain, int n) {
  if (n <= 0) return nullptr;
  zfold* f = chain;
  for (int i = 1; f != nullptr && i < n; ++i) f = f->working;
  return f;
}

void releasefacehighlights(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zselnode3d* n = doc->foldmodel->faceselection; n != nullptr; n = n->next) {
    // The field is untyped, so the cast is needed for a proper delete. The selection entry itself
    // stays.
    delete static_cast<zhighlightbuffers*>(n->highlight);
    n->highlight = nullptr;
  }
}
