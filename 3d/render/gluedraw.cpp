#include "3d/render/gluedraw.h"
#include "3d/render/dragpreview.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "3d/render/drawdesigns.h"
#include "3d/render/printimages.h"
#include "3d/render/recordgraphics.h"
#include "3d/render/solidbuffers.h"
#include "3d/render/textures.h"
#include "core/fold/displaydata.h"
#include "core/fold/renderrecord.h"
#include "core/fold/gluebody.h"
#include "core/fold/gluegroups.h"
#include "core/fold/helpers3d.h"
#include "core/model/doc.h"

namespace {

float opacity(float transparency) {
  float t = transparency;
  if (!(t > 0.0f)) return 1.0f;
  t /= 100.0f;
  return t >= 1.0f ? 0.0f : 1.0f - t;
}

// Newell's normal of a polygon of the body, (0, 0, 1) when it has no area.
zpt3 polygonnormal(const std::vector<float>& pts, const std::vector<int32_t>& poly) {
  zpt3 n{0, 0, 0};
  for (size_t i = 0; i < poly.size(); ++i) {
    const float* a = &pts[3 * static_cast<size_t>(poly[i])];
    const float* b = &pts[3 * static_cast<size_t>(poly[(i + 1) % poly.size()])];
    n.x += (a[1] - b[1]) * (a[2] + b[2]);
    n.y += (a[2] - b[2]) * (a[0] + b[0]);
    n.z += (a[0] - b[0]) * (a[1] + b[1]);
  }
  const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (!(l > 1e-12f)) return {0, 0, 1};
  return {n.x / l, n.y / l, n.z / l};
}

}  // namespace

bool drawnasgluebody(zdoc_tag* doc, const zfolddesign* d, int kind) {
  if (doc == nullptr || doc->foldmodel == nullptr || d == nullptr || d->gluegroup == nullptr) return false;
  if (kind == 1 || kind == 4 || doc->foldmodel->edgepass != 0) return false;
  const zgluegroup* g = d->gluegroup;
  if (g->designs.size() < 2 || g->faces.empty()) return false;
  const zgluebody* body = gluebodyof(doc, g->designs.front());
  return body != nullptr && !body->nodes.empty();
}

void gluefacelook(const zdoc_tag* doc, const zfolddesign* d, int record, int side, zfoldmaterial* look,
                  float* alpha) {
  const zgluegroup* g = d->gluegroup;
  const zgluefacerec* r =
      g != nullptr && record >= 0 && record < static_cast<int>(g->faces.size()) ? &g->faces[static_cast<size_t>(record)]
                                                                                : nullptr;
  const zfolddesign* owner = r != nullptr && r->design != nullptr ? r->design : d;
  *look = side == 0 || (g != nullptr && g->samebothsides != 0) ? (r != nullptr ? r->material : owner->outside)
                                                               : owner->inside;
  *alpha = opacity(r != nullptr ? r->transparency : owner->transparency);
  // A design of the group selected whole shows the whole body selected; a
  // face selected alone only itself. The record's face may have been made
  // again: its number finds the live one.
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  bool selected = false;
  if (r != nullptr && s != nullptr && r->design != nullptr) {
    const zfoldface* f = r->design->facelist;
    for (int n = 1; f != nullptr && n < r->ref; ++n) f = f->next;
    selected = f != nullptr && gluefaceselection(s, g, f) > 0;
  }
  if (selected) {
    setmaterialfromcolour(look, kHighlightColour, 0.0f);
    *alpha = 1.0f;
  }
}

namespace {

// Where a glued face's print comes from: its design's drawing record and
// the face's flat points, numbered among its design's faces as the print
// pictures number them.
struct zgluedprint {
  zrenderrecord* record = nullptr;
  const zfacemesh* mesh = nullptr;
  int32_t firstpoint = 0;
};

zgluedprint gluedprint(zdoc_tag* doc, const zgluegroup* g, const zgluefacenode& node) {
  zgluedprint p;
  if (node.record < 0 || node.record >= static_cast<int>(g->faces.size())) return p;
  const zgluefacerec& r = g->faces[static_cast<size_t>(node.record)];
  zfolddesign* owner = r.design;
  if (owner == nullptr) return p;
  zfoldface* face = owner->facelist;
  for (int n = 1; face != nullptr && n < r.ref; ++n) face = face->next;
  if (face == nullptr) return p;
  // The body's points are the face node's vertices in order.
  zfacenode* n = facenode(doc, owner, face);
  if (n == nullptr || n->mesh == nullptr || n->mesh->points == nullptr || n->mesh->npoints <= 0 ||
      static_cast<size_t>(n->mesh->nvertices) * 3 != node.points.size())
    return p;
  p.record = drawingrecord(doc, owner);
  p.mesh = n->mesh;
  p.firstpoint = facefirstpoint(owner, face);
  return p;
}

}  // namespace

void rebuildgluedprints(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  const int level = std::max<int>(s->graphicres, 1);
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (d->gluegroup == nullptr || d->facelist == nullptr || (d->masterp != nullptr && d->masterp != d)) continue;
    const zrenderrecord* r = d->renderrecord;
    if (r == nullptr || (r->images[0] == nullptr && r->images[1] == nullptr)) continue;
    releasedesignside(doc, d, 1);
    releasedesignside(doc, d, 2);
    buildprintimages(doc, d, level);
  }
}

void drawgluebody(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* d, float factor, bool ghosts,
                  const zmatrix3d* drag, bool textured) {
  if (d == nullptr || d->gluegroup == nullptr || d->gluegroup->designs.front() != d) return;
  const zgluebody* body = gluebodyof(doc, d);
  if (body == nullptr || body->nodes.empty()) return;
  const zgluegroup* g = d->gluegroup;
  // The body's points are in the leading design's frame.
  const zmatrix3d place = drag != nullptr ? followedby(d->transform, *drag) : d->transform;
  loadmodelmatrix(camera, place.m);
  glDisable(GL_TEXTURE_2D);
  // Seen the same from both sides, each surface shows from the back too;
  // otherwise a surface is seen only from its own side, so that the inside
  // never shows through the outside of a board without thickness.
  for (const zgluefacenode& node : body->nodes) {
    // A hidden design's faces are left out of the body, or shown as ghosts.
    const zfolddesign* owner = node.record >= 0 && node.record < static_cast<int>(g->faces.size())
                                   ? g->faces[static_cast<size_t>(node.record)].design
                                   : nullptr;
    const bool hidden = owner != nullptr && owner->invisible != 0;
    if (hidden && !ghosts) continue;
    const zgluedprint print = textured && !hidden ? gluedprint(doc, g, node) : zgluedprint{};
    for (size_t p = 0; p < node.polygons.size(); ++p) {
      const int side = p < node.sides.size() ? node.sides[p] : 0;
      zfoldmaterial look;
      float alpha = 1.0f;
      gluefacelook(doc, d, node.record, side == 2 ? 0 : side, &look, &alpha);
      // The face's print of that side, or of the outside when the group
      // looks the same from both sides; a face shown selected keeps the
      // plain magenta.
      const int printside = g->samebothsides != 0 ? 0 : side;
      const ztexture* tex = print.record != nullptr && side < 2 && look.diffuse != kHighlightColour
                                ? recordtexture(doc, print.record, printside)
                                : nullptr;
      if (hidden) {
        setmaterialfromcolour(&look, kHiddenColour, 0.0f);
        alpha = 0.1f;
      } else {
        alpha *= factor;
      }
      if (tex != nullptr) {
        // The picture carries the side's colour: the look only shades it.
        greymodulation(&look.diffuse, &look.ambient);
        drawSetTexture(doc, tex);
      } else {
        glDisable(GL_TEXTURE_2D);
      }
      if (side == 2 || g->samebothsides != 0) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(dragmirrors(drag) ? GL_CW : GL_CCW);
      }
      setColor(look, alpha);
      if (alpha < 1.0f) glDepthMask(GL_FALSE);
      const std::vector<int32_t>& poly = node.polygons[p];
      const zpt3 n = polygonnormal(node.points, poly);
      float q[3];
      const float nn[3] = {n.x, n.y, n.z};
      toglframe(nn, q);
      glBegin(GL_TRIANGLES);
      glNormal3fv(q);
      for (size_t k = 1; k + 1 < poly.size(); ++k)
        for (const size_t v : {size_t{0}, k, k + 1}) {
          if (tex != nullptr) {
            const int32_t at = poly[v] % print.mesh->npoints;
            float ts = 0, tt = 0;
            if (recordtexcoord(print.record, printside, print.firstpoint + at, print.mesh->points[2 * at],
                               print.mesh->points[2 * at + 1], &ts, &tt))
              glTexCoord2f(ts, tt);
          }
          toglframe(&node.points[3 * static_cast<size_t>(poly[v])], q);
          glVertex3fv(q);
        }
      glEnd();
      if (tex != nullptr) glBindTexture(GL_TEXTURE_2D, 0);
      if (alpha < 1.0f) glDepthMask(GL_TRUE);
    }
  }
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_CULL_FACE);
}
