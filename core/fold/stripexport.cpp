#include "core/fold/stripexport.h"

#include <algorithm>

#include "core/fold/displaydata.h"
#include "core/fold/editservices.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/fold/tearbase.h"
#include "core/model/doc.h"

bool gstripexport = false;

namespace {

// The face of the master that the entry's face stands for: the one sharing
// its face section, or the face itself in its own master.
zfoldface* masterface(zfolddesign* master, zfoldface* face) {
  for (zfoldface* f = master->facelist; f != nullptr; f = f->next)
    if (f == face || (face->facesection != nullptr && f->facesection == face->facesection)) return f;
  return nullptr;
}

void gather(const z3dchange* frames, zstripexport* r) {
  for (const z3dchange* c = frames; c != nullptr; c = c->next)
    for (const z3dchangecurve* e = c->curves; e != nullptr; e = e->next) {
      if (e->design == nullptr || e->face == nullptr) continue;
      zfolddesign* master = e->design->masterp != nullptr ? e->design->masterp : e->design;
      zfoldface* face = masterface(master, e->face);
      if (face == nullptr) continue;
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
  restorestripexport(nullptr, r);
  gstripexport = true;
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  z3danimation* anim = s != nullptr ? s->curanim : nullptr;
  if (anim == nullptr || anim->framecount <= 0) return 0;
  gather(anim->behind, r);
  gather(anim->ahead, r);
  if (r->strips.empty()) return 0;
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
  r->firstcopy = first;
  r->ncopied = static_cast<int>(masters.size());
  return r->ncopied;
}

void restorestripexport(zdoc_tag*, zstripexport* r) {
  gstripexport = false;
  if (r == nullptr) return;
  for (zfolddesign* d : r->listed) d->invisible = 0;
  for (zstriprecord& k : r->strips) freestriprecord(&k);
  *r = zstripexport{};
}
