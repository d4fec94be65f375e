/*
 * Swaps animated designs with bent faces for copies cut into strips, and swaps them back.
 * preparestripexport gathers what the frames bend, winds the animation back, copies the masters,
 * cuts the copies' faces, gives the animated designs substitutes and makes the converted animation
 * current. What restorestripexport needs to undo this is kept in the zstripexport record, so the
 * record has to live from one call to the other. markanimateddesigns and rebuildmarkedmeshes work
 * together through framemark: the first sets it, the second clears it.
 */
#include "core/fold/stripexport.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fold/deletedesigns.h"
#include "core/fold/designmoves.h"
#include "core/fold/designsecs.h"
#include "core/fold/displaydata.h"
#include "core/fold/editservices.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldtransform.h"
#include "core/fold/stripanim.h"
#include "core/fold/tearbase.h"
#include "core/fold/unfolded.h"
#include "core/model/doc.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/lang/message.h"

// Goes up even when preparestripexport finds nothing to bend, and stays up until
// restorestripexport runs.
bool gstripexport = false;

zfoldface* stripmasterface(zfolddesign* master, zfoldface* face) {
  if (master == nullptr || face == nullptr) return nullptr;
  // A face without a section matches only itself; two null sections do not count as shared.
  for (zfoldface* f = master->facelist; f != nullptr; f = f->next)
    if (f == face || (face->facesection != nullptr && f->facesection == face->facesection)) return f;
  return nullptr;
}

namespace {

void gather(const z3dchange* frames, zstripexport* r) {
  for (const z3dchange* c = frames; c != nullptr; c = c->next)
    for (const z3dchangecurve* e = c->curves; e != nullptr; e = e->next) {
      if (e->design == nullptr || e->face == nullptr) continue;
      zfolddesign* master = e->design->masterp != nullptr ? e->design->masterp : e->design;
      zfoldface* face = stripmasterface(master, e->face);
      if (face == nullptr) continue;
      // Both frame lists are gathered into one record, so the lookups here keep a face or design
      // seen in several frames from being entered twice.
      const bool known = std::any_of(r->strips.begin(), r->strips.end(),
                                     [&](const zstriprecord& s) { return s.masterface == face; });
      if (!known) {
        zstriprecord s;
        s.masterface = face;
        s.master = master;
        r->strips.push_back(s);
      }
      if (std::find(r->bendentries.begin(), r->bendentries.end(), e->face) == r->bendentries.end())
        r->bendentries.push_back(e->face);
      if (std::find(r->animated.begin(), r->animated.end(), e->design) == r->animated.end())
        r->animated.push_back(e->design);
    }
}

}  // namespace

int preparestripexport(zdoc_tag* doc, zstripexport* r) {
  if (r == nullptr) return 0;
  // With a null document this only makes listed designs visible again, frees the strips and
  // empties the record. It also lowers the flag, which is why the flag is raised after it.
  restorestripexport(nullptr, r);
  gstripexport = true;
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  z3danimation* anim = s != nullptr ? s->curanim : nullptr;
  if (anim == nullptr || anim->framecount <= 0) return 0;
  gather(anim->behind, r);
  gather(anim->ahead, r);
  if (r->strips.empty()) return 0;
  // The copies are made from the animation's start, where the converted
  // animation begins; the restore takes the old one back to its frame.
  r->previous = anim;
  // Has to be read before winding back. The winding itself matters because copyanimationforstrips
  // reads only the ahead list.
  r->previousframe = currentframe(anim);
  while (stepframeback(doc) != 0) {
  }
  // The masters are copied together; the copies then stand in for the
  // animated designs.
  std::vector<zfolddesign*> masters;
  for (const zstriprecord& k : r->strips)
    if (std::find(masters.begin(), masters.end(), k.master) == masters.end()) masters.push_back(k.master);
  clear3dselection(doc, &s->designselection);
  for (zfolddesign* m : masters) selectdesign(m, &s->designselection, nullptr);
  const float none[3] = {0, 0, 0};
  zfolddesign* first = copyseldesigns(doc, none, nullptr, false);
  clear3dselection(doc, &s->designselection);
  if (first == nullptr) return 0;
  findunfoldedsecs(doc);
  r->firstcopy = first;
  r->ncopied = static_cast<int>(masters.size());
  // Each copy owns its face sections, so that cutting its faces leaves the
  // master's alone.
  std::vector<std::pair<zfolddesign*, zfolddesign*>> copyof;
  for (zfolddesign* c = first; c != nullptr; c = c->next) {
    // Taken before copyfacesecs, which makes the copy its own master.
    zfolddesign* m = c->masterp;
    copyfacesecs(doc, m, c);
    c->tearparts = m->tearparts;
    copyof.emplace_back(m, c);
  }
  auto copyformaster = [&](const zfolddesign* m) -> zfolddesign* {
    for (const auto& [a, c] : copyof)
      if (a == m) return c;
    return nullptr;
  };
  for (zstriprecord& k : r->strips) {
    k.copy = copyformaster(k.master);
    k.face = k.copy != nullptr ? parallelface(k.master, k.copy, k.masterface) : nullptr;
    if (k.face != nullptr) splitbentface(doc, &k);
  }
  findunfoldedsecs(doc);
  for (const auto& [m, c] : copyof) {
    refindfacesecs(c);
    if (c->basefacep != nullptr) refolddesignfaces(doc, c);
  }
  // Every animated design gets a substitute of its own: the copy of its
  // master for the first, a copy of that copy for each further one.
  std::vector<zfolddesign*> used;
  for (zfolddesign* g : r->animated) {
    zfolddesign* m = g->masterp != nullptr ? g->masterp : g;
    zfolddesign* sub = copyformaster(m);
    if (sub == nullptr) continue;
    // With three animated designs of one master, the first takes the cut copy itself and the other
    // two take copies of it.
    if (std::find(used.begin(), used.end(), sub) != used.end()) {
      selectdesign(sub, &s->designselection, nullptr);
      sub = copyseldesigns(doc, none, nullptr, false);
      clear3dselection(doc, &s->designselection);
      if (sub == nullptr) continue;
    } else {
      used.push_back(sub);
    }
    zfoldface* base = sub->basefacep;
    if (base != nullptr && g->basefacep != nullptr) {
      // The substitute takes over the base face's transform, and the refold brings its other faces
      // in line with it.
      base->facetransform = g->basefacep->facetransform;
      refolddesignfaces(doc, sub);
    }
    // Copied before g is hidden, or the substitute would be hidden too. Only designs visible until
    // now go on the list, so the restore leaves hidden ones hidden.
    sub->invisible = g->invisible;
    if (g->invisible == 0) {
      g->invisible = 1;
      r->listed.push_back(g);
    }
    r->substitutes.emplace_back(g, sub);
  }
  findunfoldedsecs(doc);
  for (zfolddesign* d = first; d != nullptr; d = d->next) refindfacesecs(d->masterp != nullptr ? d->masterp : d);
  for (zfolddesign* d = first; d != nullptr; d = d->next)
    if (d->masterp != nullptr && d->masterp != d) sharemasterfacesecs(d);
  // The converted animation drives the strip folds from the animation's
  // start.
  r->converted = copyanimationforstrips(doc, anim, r->substitutes, r->strips);
  // If the conversion yields nothing, the old animation stays current, but the copies stay in
  // place and their number is still returned.
  if (r->converted != nullptr) {
    s->curanim = r->converted;
    refreshall3d(doc);
    markanimateddesigns(doc, r->converted);
  }
  return r->ncopied;
}

int markanimateddesigns(zdoc_tag* doc, const z3danimation* anim) {
  if (doc == nullptr || doc->foldmodel == nullptr || anim == nullptr) return 0;
  // Half a degree.
  constexpr float kTurned = 0.008726645f;
  // bendframes has set each strip fold to the angle its bend starts from, so a strip fold counts
  // here only if its bend moves away from that start.
  const auto mark = [&](const z3dchange* frames) {
    for (const z3dchange* c = frames; c != nullptr; c = c->next)
      for (const z3dchangefold* e = c->folds; e != nullptr; e = e->next)
        if (e->design != nullptr && e->fold != nullptr && std::fabs(e->values[0] - e->fold->angle) > kTurned)
          e->design->framemark = 1;
  };
  mark(anim->behind);
  mark(anim->ahead);
  int count = 0;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d->framemark != 1) continue;
    ++count;
    releasefacemeshes(doc, d);
    releasedesignfaces(doc, d);
  }
  return count;
}

void rebuildmarkedmeshes(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d->framemark == 0) continue;
    // With the mark cleared, a second call passes the design over until it is marked again.
    d->framemark = 0;
    releasefacemeshes(doc, d);
  }
}

void copyfacesecs(zdoc_tag* doc, zfolddesign* master, zfolddesign* copy) {
  if (doc == nullptr || doc->foldmodel == nullptr || master == nullptr || copy == nullptr) return;
  const int pos = getdesignnumber(doc, copy);
  if (pos > 0) {
    ensuredesignsecs(doc, pos - 1, pos);
    findunfoldedsecs(doc);
  }
  zitemtree* dsec = copy->facesection;
  // From here on the copy is its own master, even when it has no design section and the function
  // ends below without duplicates.
  copy->masterp = copy;
  copy->designnumber = pos;
  if (dsec == nullptr) return;
  // The master's own sections are found by name: the nodes it held may
  // have been rebuilt when sections joined beside them.
  refindfacesecs(master);
  for (zfoldface* g = master->facelist; g != nullptr; g = g->next) {
    if (g->facesection == nullptr) continue;
    zitemtree* dup = duplicatetree(g->facesection, nullptr);
    if (dup != nullptr) ijointree_impl(dup, dsec);
  }
  // Looked up again so that the copy's faces can find the duplicates just joined.
  refindfacesecs(copy);
}

void restorestripexport(zdoc_tag* doc, zstripexport* r) {
  gstripexport = false;
  if (r == nullptr) return;
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s != nullptr && r->converted != nullptr) freeanimation(doc, r->converted);
  if (s != nullptr && r->previous != nullptr) {
    s->curanim = r->previous;
    // Frames count from 1: for previousframe 4 this steps 3 times, or fewer if stepframeforward
    // returns 0 before that.
    for (int k = 1; k < r->previousframe && stepframeforward(doc) != 0; ++k) {
    }
  }
  if (s != nullptr && r->firstcopy != nullptr) {
    // The copies are the tail of the list from the first one on.
    bool listed = false;
    // The pointer is only compared, not followed, until the list is found to hold it, since the
    // design could have been deleted meanwhile.
    for (const zfolddesign* d = s->designlist; d != nullptr && !listed; d = d->next) listed = d == r->firstcopy;
    if (listed) {
      clear3dselection(doc, &s->designselection);
      // Everything from firstcopy to the end of the list goes, so a design appended behind the
      // copies before the restore is deleted with them.
      for (zfolddesign* d = r->firstcopy; d != nullptr; d = d->next) selectdesign(d, &s->designselection, nullptr);
      deletedesigns(doc, nullptr);
      clear3dselection(doc, &s->designselection);
    }
  }
  for (zfolddesign* d : r->listed) d->invisible = 0;
  for (zstriprecord& k : r->strips) freestriprecord(&k);
  *r = zstripexport{};
}
