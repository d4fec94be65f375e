#include "3d/render/floorshadow.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <new>

#include "3d/render/drawdesigns.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "3d/render/textures.h"
#include "core/fold/foldscene.h"
#include "core/fold/measure3d.h"
#include "core/model/doc.h"

namespace {

// One texture for the grid last drawn: a new grid (or a rebuilt one, which
// takes a new serial) replaces it.
struct zshadowtexture {
  uint64_t serial = 0;
  ztexture* texture = nullptr;
};

zshadowtexture& cache() {
  static zshadowtexture c;
  return c;
}

int64_t gshadowtextures = 0;

bool gridusable(const zshadowgrid* g) {
  return g != nullptr && g->rows > 0 && g->columns > 0 &&
         g->cells.size() == static_cast<size_t>(g->rows) * static_cast<size_t>(g->columns) && g->xmin < g->xmax &&
         g->ymin < g->ymax;
}

ztexture* shadowtexture(zdoc_tag* doc, const zshadowgrid* g) {
  zshadowtexture& c = cache();
  if (c.texture != nullptr && c.serial == g->serial) return c.texture;
  releaseshadowtexture(true);
  uint8_t* alpha = new (std::nothrow) uint8_t[g->cells.size()];
  if (alpha == nullptr) return nullptr;
  shadowalpha(*g, alpha);
  // Not forced: once graphics memory has run out the scene draws without
  // a shadow rather than push the device further.
  c.texture = makeGLtexture1(doc, alpha, g->rows, g->columns, false, true);
  if (c.texture == nullptr) return nullptr;
  c.serial = g->serial;
  ++gshadowtextures;
  return c.texture;
}

}  // namespace

void shadowalpha(const zshadowgrid& grid, uint8_t* out) {
  for (size_t i = 0; i < grid.cells.size(); ++i) out[i] = static_cast<uint8_t>(255 - grid.cells[i]);
}

void releaseshadowtexture(bool live) {
  zshadowtexture& c = cache();
  forgettexture(&c.texture, live);
  c.serial = 0;
}

void dropshadowtextureof(const zshadowgrid* grid) {
  zshadowtexture& c = cache();
  // Outside a frame the context may not be made current: the texture
  // object stays until the next frame replaces it.
  if (grid != nullptr && c.serial == grid->serial) c.serial = 0;
}

int64_t shadowtexturesmade() { return gshadowtextures; }

void drawShadow(zdoc_tag* doc, const z3dcamera* camera) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || camera == nullptr) return;
  if (camera->background == 0x10000u || s->shadowmode <= 0 || s->hideshadows != 0) return;
  const zshadowgrid* g = s->shadowgrid;
  if (!gridusable(g)) return;
  ztexture* t = shadowtexture(doc, g);
  if (t == nullptr) return;
  const bool lit = glIsEnabled(GL_LIGHTING) == GL_TRUE;
  loadmodelmatrix(camera, nullptr);
  glDisable(GL_LIGHTING);
  // Bound like every other texture of the scene, so that the document's
  // image filter reaches a grid made before the filter was changed.
  drawSetTexture(doc, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  // Seen from below the floor there is no shadow.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
  // Row 0 of the grid lies along maximum y.
  const float corners[4][5] = {{g->xmin, g->ymin, g->floorz, 0.0f, 1.0f},
                               {g->xmax, g->ymin, g->floorz, 1.0f, 1.0f},
                               {g->xmin, g->ymax, g->floorz, 0.0f, 0.0f},
                               {g->xmax, g->ymax, g->floorz, 1.0f, 0.0f}};
  const int order[6] = {0, 1, 2, 1, 3, 2};
  const float up[3] = {0.0f, 0.0f, 1.0f};
  float n[3];
  toglframe(up, n);
  glBegin(GL_TRIANGLES);
  for (int i : order) {
    float p[3];
    toglframe(corners[i], p);
    glNormal3fv(n);
    glTexCoord2f(corners[i][3], corners[i][4]);
    glVertex3fv(p);
  }
  glEnd();
  glDisable(GL_CULL_FACE);
  drawSetTexture(doc, nullptr);
  glDepthMask(GL_TRUE);
  if (lit) glEnable(GL_LIGHTING);
  checkglerror("drawShadow");
}
