/*
 * Turns the line items of a window's edge tree into coloured world segments, then either queues
 * them or draws them at once. Both consumers start from edgeoverlaylines, which walks the tree's
 * leaves and maps each line's ends through the camera, so nothing is kept between calls and a
 * changed camera takes effect on the next one. The queued route passes on only lines whose rule is
 * not 1, while the immediate route draws them all.
 */
#include "3d/render/edgeoverlay.h"

#include <GL/gl.h>

#include <cmath>

#include "3d/render/camera.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/overlays.h"
#include "3d/render/scenegeometry.h"
#include "3d/render/wireframe.h"
#include "core/fold/camera3d.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "korvid/screendraw.h"

namespace {

// Depth first, left before right, so lines come out in tree order; null children and leaves
// without an item are skipped.
template <typename F>
void foreachleaf(const zitemtree* n, F& f) {
  if (n == nullptr) return;
  if (n->kind == TREE_LEAF) {
    if (n->item != nullptr) f(n->item);
    return;
  }
  foreachleaf(n->left, f);
  foreachleaf(n->right, f);
}

}  // namespace

std::vector<zedgeoverlayline> edgeoverlaylines(zview_tag* view, const z3dcamera* camera, const zwnddata_tag* wnd) {
  std::vector<zedgeoverlayline> out;
  if (camera == nullptr || wnd == nullptr || wnd->edgetree == nullptr || wnd->edgewidth <= 0 ||
      wnd->edgeheight <= 0)
    return out;
  const float W = static_cast<float>(camera->words[0]), H = static_cast<float>(camera->words[1]);
  const float angle = camera->viewangleinuse > 0.0f ? camera->viewangleinuse : camera->viewangle;
  // Used only as a guard: a zero distance or angle makes it infinite, a negative distance makes it
  // negative, and either yields no lines.
  const float g = H / 2.0f / (std::tan(angle / 2.0f) * camera->distance);
  if (!(W > 0.0f) || !(H > 0.0f) || !std::isfinite(g) || !(g > 0.0f)) return out;
  // An edge image 2400 pixels wide shown in a 1200 pixel window gives sx = 0.5.
  const float sx = W / static_cast<float>(wnd->edgewidth), sy = H / static_cast<float>(wnd->edgeheight);
  // Edge image pixels into the window (its rows run down, the window's
  // plane up), then onto the target plane.
  const ztransform_tag toimage{0.0f, 0.0f, sx, 0.0f, 0.0f, -sy};
  auto place = [&](const zcoord_tag& p, float w[3]) {
    const float q[2] = {p.x, p.y};
    windowpointtoworld(camera, &toimage, q, w);
  };
  auto take = [&](const zitem* item) {
    if (item->type != ITEM_LINE) return;
    zcoord_tag a{}, b{};
    itemstartpt(item, &a);
    itemendpt(item, &b);
    zedgeoverlayline l{};
    place(a, l.a);
    place(b, l.b);
    l.rule = static_cast<const zitemhdr*>(item)->typecode;
    l.colour = wirerulecolour(view, l.rule);
    out.push_back(l);
  };
  foreachleaf(wnd->edgetree, take);
  return out;
}

int queueedgetreefolds(zview_tag* view, const z3dcamera* camera, const zwnddata_tag* wnd) {
  int n = 0;
  for (const zedgeoverlayline& l : edgeoverlaylines(view, camera, wnd))
    if (l.rule != 1) n += queuepixelline(camera, l.a, l.b, 2.0f, l.colour & 0xFFFFFFu, 2);
  return n;
}

void drawedgeoverlay(zview_tag* view, const z3dcamera* camera, const zwnddata_tag* wnd) {
  const std::vector<zedgeoverlayline> lines = edgeoverlaylines(view, camera, wnd);
  if (lines.empty()) return;
  loadmodelmatrix(camera, nullptr);
  glDisable(GL_LIGHTING);
  // The lines lie on the target plane, so with the depth test on, nearer parts of the scene would
  // hide them.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glLineWidth(1.0f);
  glBegin(GL_LINES);
  for (const zedgeoverlayline& l : lines) {
    glColor3ub(l.colour & 0xFF, (l.colour >> 8) & 0xFF, (l.colour >> 16) & 0xFF);
    // World z is up here but y is up for the model matrix, hence (x, z, -y).
    glVertex3f(l.a[0], l.a[2], -l.a[1]);
    glVertex3f(l.b[0], l.b[2], -l.b[1]);
  }
  glEnd();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
}
