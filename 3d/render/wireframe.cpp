#include "3d/render/wireframe.h"

#include <GL/gl.h>

#include <cmath>

#include "3d/render/drawdesigns.h"
#include "core/fold/camera3d.h"
#include "core/fold/docqueries3d.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/geom/listhelpers.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/style/plotstyles.h"

namespace {

constexpr int kKeepColour = 0x7FFF;
constexpr float kLongestPiece = 4.0f;

bool notdrawn(int code) { return code == 99 || code == 101 || code == 102; }

void append(zitem* item, zitem** head, zitem** tail) {
  item->next = nullptr;
  if (*tail != nullptr) {
    (*tail)->next = item;
  } else {
    *head = item;
  }
  *tail = item;
}

zlineitem* straight(float x0, float y0, float x1, float y1, int16_t code) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  if (l != nullptr) l->typecode = code;
  return l;
}

// A line or arc as straight pieces of at most 4 units.
void pieces(const zlineitem* l, zitem** head, zitem** tail) {
  const zgeomline& g = l->geom;
  if (!(std::fabs(g.sweep) > 0.0f) || !(g.radius > 0.0f)) {
    if (zlineitem* s = straight(g.startx, g.starty, g.endx, g.endy, l->typecode)) append(s, head, tail);
    return;
  }
  const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  const float arc = std::fabs(g.sweep) * g.radius;
  const int n = std::max(1, std::min(4096, static_cast<int>(std::ceil(arc / kLongestPiece))));
  float px = g.startx, py = g.starty;
  for (int k = 1; k <= n; ++k) {
    float x, y;
    if (k == n) {
      x = g.endx, y = g.endy;
    } else {
      const float a = a0 + g.sweep * static_cast<float>(k) / n;
      x = g.centrex + g.radius * std::cos(a);
      y = g.centrey + g.radius * std::sin(a);
    }
    if (zlineitem* s = straight(px, py, x, y, l->typecode)) append(s, head, tail);
    px = x, py = y;
  }
}

void glcolourof(uint32_t c) { glColor3ub(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

uint32_t wirelinecolour(zview_tag* view, const zitem* line) {
  if (view == nullptr || line == nullptr || line->type != ITEM_LINE) return 0;
  const uint32_t c = static_cast<uint32_t>(igetplotstylecolor_impl(view, static_cast<const zitemhdr*>(line)->typecode)) &
                     0xFFFFFFu;
  const uint32_t back = view->camera.background & 0xFFFFFFu;
  if (c != back) return c;
  return back == 0xFFFFFFu ? 0u : 0xFFFFFFu;
}

void wireframelists(const zfoldface* face, bool foldlinesshown, zitem** outline, zitem** creases) {
  *outline = *creases = nullptr;
  zitem* otail = nullptr;
  zitem* ctail = nullptr;
  for (const zitem* i = face != nullptr ? face->outlineitems : nullptr; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zlineitem* l = static_cast<const zlineitem*>(i);
    if (notdrawn(l->typecode)) continue;
    if (foldlinesshown && isfoldtype(l->typecode) != 0) {
      pieces(l, creases, &ctail);
    } else {
      pieces(l, outline, &otail);
    }
  }
}

void drawWireFrameFace(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera, zfolddesign* d, zfoldface* face,
                       bool highlight, bool hiddenshown, const zmatrix3d* drag) {
  if (view == nullptr || doc == nullptr || doc->foldmodel == nullptr || d == nullptr || face == nullptr) return;
  zitem* outline = nullptr;
  zitem* creases = nullptr;
  wireframelists(face, doc->foldmodel->creasepink != 0, &outline, &creases);
  loadmodelmatrix(camera, drag != nullptr ? drag->m : nullptr);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_COLOR_MATERIAL);
  glBegin(GL_LINES);
  auto end = [&](float x, float y, float out[3]) {
    const float p[2] = {x, y};
    zpt3 q, n;
    try {
      getfacepoint3d(d, face, p, &q, &n);
    } catch (...) {
      return false;
    }
    q = xformpt3d(q, d->transform);
    out[0] = q.x, out[1] = q.z, out[2] = -q.y;
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
  };
  for (int layer = 0; layer < 2; ++layer) {
    uint32_t colour = 0;
    for (const zitem* i = layer == 0 ? outline : creases; i != nullptr; i = i->next) {
      const zlineitem* l = static_cast<const zlineitem*>(i);
      if (l->typecode != kKeepColour) {
        if (highlight) {
          colour = kHighlightColour;
        } else if (hiddenshown) {
          colour = kHiddenColour;
        } else {
          colour = layer == 0 ? 0u : wirelinecolour(view, i);
        }
      }
      float a[3], b[3];
      if (!end(l->geom.startx, l->geom.starty, a) || !end(l->geom.endx, l->geom.endy, b)) continue;
      glcolourof(colour);
      glVertex3fv(a);
      glVertex3fv(b);
    }
  }
  glEnd();
  glDisable(GL_COLOR_MATERIAL);
  glEnable(GL_LIGHTING);
  idelitemlist_impl(&outline);
  idelitemlist_impl(&creases);
}

uint32_t wiresolidcolour(uint32_t partcolour, bool hiddenshown, bool magenta) {
  if (magenta) return kHighlightColour;
  if (hiddenshown) return kHiddenColour;
  partcolour &= 0xFFFFFFu;
  return partcolour == 0xFFFFFFu ? 0xC8C8C8u : partcolour;
}

void drawWireFrameSolid(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* d, bool highlight, bool hiddenshown,
                        const zmatrix3d* drag) {
  const z3dmodel* model = doc != nullptr && d != nullptr && d->model > 0 ? designsolid(doc, d) : nullptr;
  if (model == nullptr) return;
  const zmatrix3d place = drag != nullptr ? followedby(d->transform, *drag) : d->transform;
  for (float v : place.m)
    if (!std::isfinite(v)) return;
  // Parts picked one by one are the highlight; a design picked whole
  // highlights all of them.
  const z3dstate* s = doc->foldmodel;
  bool anypart = false;
  for (const zselnode3d* n = s != nullptr ? s->designselection : nullptr; n != nullptr && !anypart; n = n->next)
    for (const z3dmesh& part : model->meshes)
      if (n->second == &part) anypart = true;
  loadmodelmatrix(camera, nullptr);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_COLOR_MATERIAL);
  std::vector<zpt3> loop;
  for (const z3dmesh& part : model->meshes) {
    bool picked = !anypart;
    for (const zselnode3d* n = anypart ? s->designselection : nullptr; n != nullptr && !picked; n = n->next)
      picked = n->second == &part;
    glcolourof(wiresolidcolour(part.colour.base, hiddenshown, highlight && picked));
    const int32_t nv = part.vertexcount();
    for (size_t k = 0; k + 1 < part.offsets.size(); ++k) {
      const int32_t a = part.offsets[k], b = part.offsets[k + 1];
      if (a < 0 || b > static_cast<int32_t>(part.indices.size()) || b - a < 2) continue;
      // A polygon with a corner that is not a number or far out of range
      // is left out whole.
      loop.clear();
      for (int32_t i = a; i < b; ++i) {
        if (part.indices[i] < 0 || part.indices[i] >= nv) break;
        const float* v = &part.vertices[3 * static_cast<size_t>(part.indices[i])];
        const zpt3 q = xformpt3d(zpt3{v[0], v[1], v[2]}, place);
        if (!(std::fabs(q.x) < 1e20f && std::fabs(q.y) < 1e20f && std::fabs(q.z) < 1e20f)) break;
        loop.push_back(q);
      }
      if (loop.size() != static_cast<size_t>(b - a)) continue;
      glBegin(GL_LINE_LOOP);
      for (const zpt3& q : loop) glVertex3f(q.x, q.z, -q.y);
      glEnd();
    }
  }
  glDisable(GL_COLOR_MATERIAL);
  glEnable(GL_LIGHTING);
}
