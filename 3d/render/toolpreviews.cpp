#include "3d/render/toolpreviews.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "3d/render/camera.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/textmesh.h"
#include "3d/render/thicklines.h"
#include "3d/scene/drag3d.h"
#include "3d/scene/glueflaps.h"
#include "core/fold/camera3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/tabslots.h"
#include "core/fold/toolrecords.h"
#include "core/geom/geomtypes.h"
#include "core/model/doc.h"

namespace {

constexpr uint32_t kPreviewColour = 0x7F00u;
constexpr uint32_t kPlaneColour = 0x0000FFu;
constexpr float kPlaneAlpha = 0.3f;
constexpr int kMaxFlapPoints = 4096;
constexpr uint32_t kFeedbackColour = 0x6400u;
constexpr float kSectionTextPixels = 11.0f;

void queueline(const z3dcamera* camera, const float* a, const float* b, float pixels, uint32_t colour) {
  queuethickline(camera, a, b, pixels, colour, 2);
}

}  // namespace

void queueaddpanelpreview(const z3dstate* st, const z3dcamera* camera) {
  const zpaneltool* p = st->paneldata;
  if (p == nullptr || !(p->length >= 0.005f) || p->selected == 0) return;
  if (st->copypaneldata != nullptr && st->copypaneldata->state != 2) return;
  queueline(camera, p->hinge[0], p->corner1, 1.3f, kPreviewColour);
  queueline(camera, p->corner1, p->corner2, 1.3f, kPreviewColour);
  queueline(camera, p->corner2, p->hinge[1], 1.3f, kPreviewColour);
}

void queuecopypanelpreview(const z3dstate* st, const z3dcamera* camera) {
  const zcopypanel* c = st->copypaneldata;
  if (c == nullptr || c->state != 2 || st->paneldata != nullptr) return;
  for (size_t k = 0; k + 5 < c->preview.size(); k += 6)
    queueline(camera, &c->preview[k], &c->preview[k + 3], 1.3f, kPreviewColour);
}

void queuetabslotpreview(const z3dstate* st, const z3dcamera* camera) {
  const ztabslottool* t = st->tabslotdata;
  if (t == nullptr || t->entries == nullptr) return;
  for (int index : {t->tab, t->slot < 0 ? -1 : 200 + t->slot}) {
    if (index < 0 || index >= 400) continue;
    const ztabslot& e = t->entries[index];
    if (e.design == nullptr || e.face == nullptr) continue;
    ztabslotaxis axis{};
    zpt3 corners[4];
    try {
      tabslotaxis(e.design, &e, true, &axis, corners);
    } catch (...) {
      continue;
    }
    float w[4][3];
    for (int k = 0; k < 4; ++k) {
      const zpt3 p = xformpt3d(corners[k], e.design->transform);
      w[k][0] = p.x, w[k][1] = p.y, w[k][2] = p.z;
    }
    for (int k = 0; k < 4; ++k) queueline(camera, w[k], w[(k + 1) % 4], 1.3f, kPreviewColour);
  }
}

void drawdragplane(const z3dstate* st, const z3dcamera* camera) {
  const zplanedrag* p = st->planedragdata;
  if (p == nullptr || p->active == 0 || p->plane.planeoutline == nullptr) return;
  std::vector<zcoord_tag> flat;
  flatoutlinepoints(p->plane.planeoutline, &flat);
  if (flat.size() < 3) return;
  ztextmesh m;
  m.contours.emplace_back();
  for (const zcoord_tag& c : flat) m.contours.back().insert(m.contours.back().end(), {c.x, c.y});
  if (!fillcontours(&m)) return;
  const zmatrix3d& t = p->plane.planexform;
  zfoldmaterial look{};
  setmaterialfromcolour(&look, kPlaneColour, 30.0f);
  loadmodelmatrix(camera, nullptr);
  glEnable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  const GLboolean culled = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
  const GLboolean blended = glIsEnabled(GL_BLEND);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  setColor(look, kPlaneAlpha);
  const float n[3] = {t.m[6], t.m[7], t.m[8]};
  glBegin(GL_TRIANGLES);
  glNormal3f(n[0], n[2], -n[1]);
  for (uint32_t i : m.triangles) {
    const zpt3 q = xformflatpt(m.points[2 * i], m.points[2 * i + 1], t);
    glVertex3f(q.x, q.z, -q.y);
  }
  glEnd();
  glDepthMask(GL_TRUE);
  if (!blended) glDisable(GL_BLEND);
  if (culled) glEnable(GL_CULL_FACE);
}

void crosssectiondragline(zdoc_tag* doc, const z3dcamera* camera) {
  const z3dstate* st = doc->foldmodel;
  if (st->csecactive == 0 || !(st->csecdragthick >= 0.0f)) return;
  const float depth = 0.45f * camera->distance;
  float a[3], b[3];
  pixeltoworld3d(camera, st->csecdragstart[0], st->csecdragstart[1], depth, a);
  pixeltoworld3d(camera, st->csecdragend[0], st->csecdragend[1], depth, b);
  const float pixel = pixelsize3d(camera, a);
  const float wide = pixel > 0.0f ? st->csecdragthick / pixel : 0.0f;
  queuethickline(camera, a, b, std::isfinite(wide) ? std::fmax(wide, 1.2f) : 1.2f, kFeedbackColour, 2);
  if (st->csecdragtext.empty()) return;
  char face[64];
  int style = 1;
  textmeshface(doc, nullptr, face, sizeof face, &style);
  const ztextmesh text = buildtextmesh(face, style, st->csecdragtext.data(),
                                       static_cast<int>(st->csecdragtext.size()), 1.0f);
  if (text.empty()) return;
  float at[3], right[3], up[3];
  const float d = 0.995f * depth;
  pixeltoworld3d(camera, st->csecdragpos[0], st->csecdragpos[1], d, at);
  const float h = kSectionTextPixels * pixelsize3d(camera, at);
  {
    float r[3], u[3];
    pixeltoworld3d(camera, st->csecdragpos[0] + 1.0f, st->csecdragpos[1], d, r);
    pixeltoworld3d(camera, st->csecdragpos[0], st->csecdragpos[1] - 1.0f, d, u);
    for (int k = 0; k < 3; ++k) right[k] = r[k] - at[k], up[k] = u[k] - at[k];
    const float lr = std::sqrt(right[0] * right[0] + right[1] * right[1] + right[2] * right[2]);
    const float lu = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    if (!(lr > 0.0f) || !(lu > 0.0f)) return;
    for (int k = 0; k < 3; ++k) right[k] /= lr, up[k] /= lu;
  }
  // Standing on the point, running right from it.
  float c[3];
  for (int k = 0; k < 3; ++k) c[k] = at[k] + right[k] * (text.width * h / 2) + up[k] * (h / 2);
  loadmodelmatrix(camera, nullptr);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glColor3ub(0x00, 0xFF, 0x00);
  glBegin(GL_TRIANGLES);
  for (uint32_t i : text.triangles) {
    const float x = text.points[2 * i] * h, y = text.points[2 * i + 1] * h;
    glVertex3f(c[0] + right[0] * x + up[0] * y, c[2] + right[2] * x + up[2] * y, -(c[1] + right[1] * x + up[1] * y));
  }
  glEnd();
  glEnable(GL_LIGHTING);
}

uint32_t glueflapcolour(const zfoldmate* flap) {
  const bool kind3 = flap->kind == 3;
  if (flap->engaged == 0) return kind3 ? 0x0000BFu : 0xFF0000u;
  return kind3 ? 0x00BF00u : 0x3F7F00u;
}

void queueglueflaps(zdoc_tag* doc, const z3dcamera* camera) {
  const z3dstate* st = doc->foldmodel;
  if (st->showmates == 0 && st->showmate == 0) return;
  const int dragmode = drag3d().dragmode;
  const bool carried = dragmode == 1 || dragmode == 3;
  std::vector<float> pts(3 * kMaxFlapPoints);
  for (const zfolddesign* d = st->designlist; d != nullptr; d = d->next) {
    if (d->invisible != 0 || (carried && d->moving != 0)) continue;
    for (const zfoldmate* m = d->mates; m != nullptr; m = m->next) {
      if (m->face == nullptr || m->design != d || (m->shape == nullptr && m->markers == nullptr)) continue;
      const int n = glueflappoints(m, pts.data(), kMaxFlapPoints);
      if (n < 2) continue;
      const uint32_t colour = glueflapcolour(m);
      for (int k = 0; k < n; ++k) {
        const int j = (k + 1) % n;
        if (j == 0 && n < 3) break;
        queueline(camera, &pts[3 * k], &pts[3 * j], 1.3f, colour);
      }
    }
  }
}
