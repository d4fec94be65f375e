#include "3d/edit/conlineselect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "3d/scene/selection.h"
#include "3d/scene/snap3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldservices.h"
#include "core/fold/pick3d.h"
#include "core/fold/toolrecords.h"
#include "korvid/context.h"
#include "core/fold/conlinegeometry.h"
#include "core/fold/conlines3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/picture3d.h"
#include "core/model/doc.h"
#include "core/model/view.h"

namespace {

// The lists are kept kind 1 first, kind 0 second.
int listofkind(int kind) { return kind == 1 ? 0 : 1; }

// Whether the segment a-b meets the closed box (parametric clipping).
bool segmentmeetsbox(const float a[2], const float b[2], float x0, float y0, float x1, float y1) {
  float t0 = 0.0f, t1 = 1.0f;
  const float d[2] = {b[0] - a[0], b[1] - a[1]};
  const float lo[2] = {x0, y0}, hi[2] = {x1, y1};
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0.0f) {
      if (a[k] < lo[k] || a[k] > hi[k]) return false;
      continue;
    }
    float ta = (lo[k] - a[k]) / d[k], tb = (hi[k] - a[k]) / d[k];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

int selectconline(zdoc_tag* doc, z3dconlinerec* line, int kind) {
  if (doc == nullptr || doc->foldmodel == nullptr || line == nullptr) return 0;
  zselnode3d** slot = &doc->foldmodel->conlinesel[listofkind(kind)];
  for (; *slot != nullptr; slot = &(*slot)->next)
    if ((*slot)->second == line) return 2;
  zselnode3d* n = newselnode();
  n->design = line->design;
  n->face = line->face;
  n->second = line;
  *slot = n;
  return 1;
}

int iSelectWindow3Dconline_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x1, int y1, int x2, int y2,
                                int which) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || view == nullptr) return 0;
  z3dcamera cam = view->camera;
  if (view->winwidth > 0) cam.words[0] = view->winwidth;
  if (view->winheight > 0) cam.words[1] = view->winheight;
  const float xa = static_cast<float>(std::min(x1, x2)), xb = static_cast<float>(std::max(x1, x2));
  const float ya = static_cast<float>(std::min(y1, y2)), yb = static_cast<float>(std::max(y1, y2));
  int result = 0;
  for (int kind : {0, 1}) {
    const bool wanted = kind == 0 ? (which == 0 || which >= 2) : (which == 1 || which >= 2);
    if (!wanted) continue;
    for (z3dconlinerec* l = s->conlines[listofkind(kind)]; l != nullptr; l = l->next) {
      if (l->face == nullptr) continue;
      float a3[3], b3[3], n[3], a[2], b[2];
      conlineends(&cam, l, a3, b3, n);
      projectpoint3d(&cam, a3, a);
      projectpoint3d(&cam, b3, b);
      if (!std::isfinite(a[0] + a[1] + b[0] + b[1])) continue;
      if (segmentmeetsbox(a, b, xa, ya, xb, yb) && selectconline(doc, l, kind) == 1) result = 1;
    }
  }
  return result;
}

void iSelectFolddes_impl(zdoc_tag* doc, zview_tag*, zfolddesign* design) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || design == nullptr) return;
  toggle3ddesign(doc, design);
  refreshselstate3d(s);
  s->selchanged = 1;
}

int iSelect3dAngleFrom_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x, int y, float tol) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || view == nullptr || !std::isfinite(tol)) return 0;
  clear3dselection(doc, &s->designselection);
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  setcurdoc(doc);
  setcurview(view);
  z3dsnap snap;
  const bool found = snap3d(doc, view, static_cast<float>(x), static_cast<float>(y), std::max(0.0f, tol),
                            kSnapEdgeDirection, &snap);
  setcurdoc(saveddoc);
  setcurview(savedview);
  if (!found) return 0;
  const float d[3] = {snap.ends[1][0] - snap.ends[0][0], snap.ends[1][1] - snap.ends[0][1],
                      snap.ends[1][2] - snap.ends[0][2]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // An edge this short gives no direction to measure angles from.
  if (!(len >= 0.1f)) return 0;
  if (s->conlinedata == nullptr) s->conlinedata = new z3dconlinetool{};
  for (int k = 0; k < 3; ++k) s->conlinedata->refdir[k] = d[k] / len;
  return 1;
}

int iSelect3Dconline_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int x, int y, float tol, int flags) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || view == nullptr || !std::isfinite(tol)) return 0;
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  setcurdoc(doc);
  setcurview(view);
  const int fold = iSelectFold_impl(wnd, x, y, tol, 0);
  z3dsnap snap;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const bool snapped = fold == 0 && snap3d(doc, view, fx, fy, std::max(0.0f, tol), kSnapEdgeEnds, &snap);
  setcurdoc(saveddoc);
  setcurview(savedview);
  if (fold != 0) return fold;
  z3dcamera cam = view->camera;
  if (view->winwidth > 0) cam.words[0] = view->winwidth;
  if (view->winheight > 0) cam.words[1] = view->winheight;
  // The search looks at kind 0 as list 0 and kind 1 as list 1, so that the
  // list it reports is the kind.
  std::vector<z3dconline> lines[2];
  std::vector<z3dconlinerec*> recs[2];
  for (int kind : {0, 1})
    for (z3dconlinerec* l = s->conlines[listofkind(kind)]; l != nullptr; l = l->next) {
      if (l->face == nullptr) continue;
      z3dconline c{};
      c.design = l->design;
      c.face = l->face;
      c.kind = l->linekind;
      float n[3];
      conlineends(&cam, l, c.ends[0], c.ends[1], n);
      lines[kind].push_back(c);
      recs[kind].push_back(l);
    }
  const z3dconlinelist lists[3] = {{lines[0].data(), static_cast<int32_t>(lines[0].size())},
                                   {lines[1].data(), static_cast<int32_t>(lines[1].size())},
                                   {nullptr, 0}};
  const z3dconline* hit = nullptr;
  int kind = -1;
  pickconline(&cam, lists, std::max(0.0f, tol), snapped ? snap.depth : 1e10f, fx, fy, flags, nullptr, &hit, nullptr,
              &kind);
  if (hit == nullptr || kind < 0 || kind > 1) return 0;
  return selectconline(doc, recs[kind][static_cast<size_t>(hit - lines[kind].data())], kind);
}
