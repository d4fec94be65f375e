#include "3d/render/recordgraphics.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <unordered_set>

#include "3d/render/drawdesigns.h"
#include "3d/render/glcontext.h"
#include "3d/render/printimages.h"
#include "3d/render/renderstate.h"
#include "3d/render/textures.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/fold/renderrecord.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/sectionpath.h"

namespace {

int64_t gmade = 0;

// Every handle a record holds, so that a context that goes can take their
// names without walking documents that may be gone. The handles stay with
// their records (name 0) until the records release them.
std::unordered_set<ztexture*>& livetextures() {
  static std::unordered_set<ztexture*> s;
  return s;
}
std::unordered_set<zindexhandle*>& liveindices() {
  static std::unordered_set<zindexhandle*> s;
  return s;
}

zfolddesign* masterof(zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

const zimageitem* setimage(const zrenderrecord* r, int set) {
  const zitem* it = set == 2 ? r->edgeimage : r->images[set];
  return it != nullptr && it->type == ITEM_IMAGE ? static_cast<const zimageitem*>(it) : nullptr;
}

bool glready() { return renderstate().context != nullptr && makeglcurrent(); }

void dropindex(zindexhandle** h) {
  if (*h == nullptr) return;
  if ((*h)->name != 0 && glready()) glDeleteBuffers(1, &(*h)->name);
  liveindices().erase(*h);
  delete *h;
  *h = nullptr;
}

void droptexture(ztexture** t) {
  if (*t == nullptr) return;
  livetextures().erase(*t);
  // A texture whose context went has no name left to delete.
  if ((*t)->name == 0) {
    delete *t;
    *t = nullptr;
    return;
  }
  deletetexture(t);
}

zindexhandle* makeindex(const int32_t* indices, int64_t count) {
  if (indices == nullptr || count <= 0 || count > INT32_MAX) return nullptr;
  GLuint name = 0;
  glGenBuffers(1, &name);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * 4), indices, GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  if (checkglerror("createbuffersets::Below glBufferData") != GL_NO_ERROR) {
    glDeleteBuffers(1, &name);
    return nullptr;
  }
  auto* h = new zindexhandle{name, static_cast<int32_t>(count)};
  liveindices().insert(h);
  ++gmade;
  return h;
}

// The set's index buffer over its triangle array, when it has none.
void ensureindex(void** slot, const int32_t* indices, int64_t count) {
  if (*slot != nullptr) {
    auto* h = static_cast<zindexhandle*>(*slot);
    if (h->name != 0) return;
    dropindex(&h);
    *slot = nullptr;
  }
  *slot = makeindex(indices, count);
}

}  // namespace

bool rendereractive(zdoc_tag* doc) {
  const zglrenderstate& s = renderstate();
  // GL work on records is done only inside a frame: outside one the
  // renderer's context must not be made current beside a toolkit's.
  return doc != nullptr && s.context != nullptr && s.drawing != 0 && s.contextreleasepending == 0 &&
         s.suspended == 0;
}

void buildsurfacetexture(zdoc_tag* doc, zfolddesign* design, int surface) {
  if (doc == nullptr || design == nullptr || (surface != 0 && surface != 1)) return;
  zfolddesign* m = masterof(design);
  zrenderrecord* r = m->renderrecord;
  if (r == nullptr || !rendereractive(doc)) return;
  // The surface's picture is its print image, which shows the board
  // picture where there is no print.
  if (setimage(r, surface) == nullptr) buildprintimages(doc, m, 1);
  recordtexture(doc, r, surface);
}

void createbuffersets(zdoc_tag* doc, zfolddesign* design) {
  if (doc == nullptr || design == nullptr) return;
  zrenderrecord* r = masterof(design)->renderrecord;
  if (r == nullptr || !rendereractive(doc) || !makeglcurrent()) return;
  for (int set = 0; set < 3; ++set) recordtexture(doc, r, set);
  ensureindex(&r->sets[0].indexbuffer, r->surface0, 3ll * r->nsurface0);
  ensureindex(&r->sets[1].indexbuffer, r->surface1, 3ll * r->nsurface1);
  ensureindex(&r->sets[2].indexbuffer, r->edge, 3ll * r->nedge);
  for (int i = 0; i < r->nfurther && r->further != nullptr; ++i)
    ensureindex(&r->further[i].indexbuffer, r->further[i].triangles, 3ll * r->further[i].ntriangles);
}

void releaseindexbuffer(void** handle) {
  if (handle == nullptr) return;
  auto* h = static_cast<zindexhandle*>(*handle);
  dropindex(&h);
  *handle = nullptr;
}

void releasetexture(void** handle) {
  if (handle == nullptr) return;
  auto* t = static_cast<ztexture*>(*handle);
  droptexture(&t);
  *handle = nullptr;
}

void rebuildsidetextures(zfolddesign* design, int side) {
  if (design == nullptr || (side != 1 && side != 2)) return;
  // A new print picture replaces the side's print section whole: the faces
  // would otherwise keep the one that went, and the drawing reads its print
  // from them.
  const char* name = side == 1 ? "PRINT" : "BACKPRINT";
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    zitemtree* found = f->facesection != nullptr ? findsubsection(f->facesection, name) : nullptr;
    (side == 1 ? f->printitems : f->backprintitems) = found;
  }
  clearmsg();
}

void renewdesigntextures(zdoc_tag* doc, zfolddesign* design, int side) {
  if (design == nullptr || (side != 1 && side != 2)) return;
  zfolddesign* m = masterof(design);
  // The copies are drawn from the master's sections, each through its own
  // face records.
  rebuildsidetextures(m, side);
  z3dstate* st = doc != nullptr ? doc->foldmodel : nullptr;
  if (st != nullptr)
    for (zfolddesign* d = st->designlist; d != nullptr; d = d->next)
      if (d != m && d->masterp == m) rebuildsidetextures(d, side);
  // The next frame renders the side's picture and makes its texture again.
  releasedesignside(doc, m, side);
}

void renewprinttexture(zdoc_tag* doc, zfolddesign* design, int side) { renewdesigntextures(doc, design, side); }

zrenderrecord* drawingrecord(zdoc_tag* doc, zfolddesign* design) {
  if (doc == nullptr || design == nullptr) return nullptr;
  zfolddesign* m = masterof(design);
  if (m->renderrecord == nullptr) {
    try {
      buildrenderrecord(doc, m);
    } catch (...) {
      // A broken design is drawn without its print.
      droprenderrecord(doc, m);
      return nullptr;
    }
  }
  return m->renderrecord;
}

const ztexture* recordtexture(zdoc_tag* doc, zrenderrecord* r, int set) {
  if (r == nullptr || set < 0 || set > 2) return nullptr;
  void*& slot = r->sets[set].texture;
  if (slot != nullptr) {
    auto* t = static_cast<ztexture*>(slot);
    if (t->name != 0) return t;
    releasetexture(&slot);
  }
  const zimageitem* im = setimage(r, set);
  if (im == nullptr || im->pixels == nullptr || !rendereractive(doc) || !makeglcurrent()) return nullptr;
  // The pictures are made in powers of two already: their own proportions.
  ztexture* t = makeTexture(doc, im, -2.0f, false);
  if (t == nullptr) return nullptr;
  livetextures().insert(t);
  ++gmade;
  slot = t;
  return t;
}

ztexture* onedrawtexture(zdoc_tag* doc, zrenderrecord* r, int set) {
  if (r == nullptr || set < 0 || set > 2 || !docoutofmemory(doc)) return nullptr;
  if (const auto* kept = static_cast<const ztexture*>(r->sets[set].texture); kept != nullptr && kept->name != 0)
    return nullptr;
  const zimageitem* im = setimage(r, set);
  if (im == nullptr || im->pixels == nullptr || !rendereractive(doc) || !makeglcurrent()) return nullptr;
  ztexture* t = makeTexture(doc, im, set == 2 ? -1.0f : -2.0f, true);
  if (t != nullptr && t->name == 0) deletetexture(&t);
  return t;
}

bool recordtexcoord(const zrenderrecord* r, int side, int32_t index, float x, float y, float* s, float* t) {
  if (r == nullptr || (side != 0 && side != 1)) return false;
  const zimageitem* im = setimage(r, side);
  if (im == nullptr) return false;
  if (r->atlascoords[side] != nullptr) {
    if (index < 0 || index >= r->natlascoords[side]) return false;
    *s = r->atlascoords[side][2 * index];
    *t = r->atlascoords[side][2 * index + 1];
    return true;
  }
  return imagetexcoord(im, side, x, y, s, t);
}

bool imagetexcoord(const zimageitem* im, int side, float x, float y, float* s, float* t) {
  if (im == nullptr) return false;
  zsize_tag e{};
  imageextent(im, &e);
  const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
  if (!(w > 0.0f) || !(h > 0.0f)) return false;
  *s = side == 0 ? (e.xmax - x) / w : (x - e.xmin) / w;
  *t = (e.ymax - y) / h;
  return true;
}

void releasedesignside(zdoc_tag* doc, zfolddesign* design, int side) {
  if (design == nullptr || side < 1 || side > 3) return;
  zfolddesign* m = masterof(design);
  // Every design drawn from the master's pictures builds its buffers anew.
  releasefacenodes(m, doc);
  z3dstate* st = doc != nullptr ? doc->foldmodel : nullptr;
  if (st != nullptr)
    for (zfolddesign* d = st->designlist; d != nullptr; d = d->next)
      if (d != m && d->masterp == m) releasefacenodes(d, doc);
  const int set = side - 1;
  // The pictures of single faces were drawn from the side's print and over
  // its colour as well.
  if (set < 2)
    for (zfoldface* f = m->facelist; f != nullptr; f = f->next) {
      releaseimagetexture(f->printimages[set]);
      destroyimageitem(&f->printimages[set]);
    }
  zrenderrecord* r = m->renderrecord;
  if (r == nullptr) return;
  releasetexture(&r->sets[set].texture);
  freerecordimage(set == 2 ? &r->edgeimage : &r->images[set]);
  // The board's edge shows the inside's liners: it goes with that side.
  if (set == 1) {
    releasetexture(&r->sets[2].texture);
    freerecordimage(&r->edgeimage);
  }
  if (set < 2) {
    delete[] r->atlascoords[set];
    r->atlascoords[set] = nullptr;
    r->natlascoords[set] = 0;
    // Its board picture may have changed: the laid-out one is made again.
    if (r->flatpictures[set] != nullptr) r->flatstate[set] = 3;
  }
}

void releaserecordsides(zfolddesign* master) {
  zrenderrecord* r = master != nullptr ? master->renderrecord : nullptr;
  if (r == nullptr) return;
  for (int set = 0; set < 2; ++set) {
    releasetexture(&r->sets[set].texture);
    freerecordimage(&r->images[set]);
    delete[] r->atlascoords[set];
    r->atlascoords[set] = nullptr;
    r->natlascoords[set] = 0;
  }
}

void releaserecordnames(bool live) {
  if (live && !glready()) live = false;
  for (ztexture* t : livetextures()) {
    if (live && t->name != 0) glDeleteTextures(1, &t->name);
    t->name = 0;
  }
  for (zindexhandle* h : liveindices()) {
    if (live && h->name != 0) glDeleteBuffers(1, &h->name);
    h->name = 0;
  }
}

int64_t recordtexturesmade() { return gmade; }
