// Starting a 3D construction line: the edges of the face under the pointer
// near it become the candidates the drag chooses from.
#include <algorithm>
#include <cmath>

#include "3d/scene/snap3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/picklines.h"
#include "core/fold/toolrecords.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"

// Gives 1 once at least one candidate edge is stored, else 0. The design selection is emptied even
// when nothing is found, while a tool record left by an earlier start is kept as it was in that
// case.
int iStart3dConLine_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x, int y, float tol, int mode) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || view == nullptr) return 0;
  if (!std::isfinite(tol) || tol < 0.0f) tol = 0.0f;
  tol = std::min(tol, 1e6f);
  clear3dselection(doc, &s->designselection);
  z3dcamera cam = view->camera;
  // Only the local copy of the camera takes the window's size, so the view's own camera stays
  // unchanged; a size of 0 keeps what the camera holds.
  if (view->winwidth > 0) cam.words[0] = view->winwidth;
  if (view->winheight > 0) cam.words[1] = view->winheight;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // The snap and the edge search answer for this document and view, the
  // caller's pair is put back after them.
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  setcurdoc(doc);
  setcurview(view);
  z3dsnap snap;
  zpickline records[6];
  int n = 0;
  const bool snapped = snap3d(doc, view, fx, fy, tol, kSnapEdgeEnds, &snap) && snap.face != nullptr;
  if (snapped) n = picklines(doc, &cam, tol, 1e10f, fx, fy, mode > 0, records);
  setcurdoc(saveddoc);
  setcurview(savedview);
  // Left only after the caller's current document and view are back in place.
  if (!snapped) return 0;
  std::vector<zpickline> found;
  for (int k = 0; k < n; ++k)
    if (records[k].face == snap.face) found.push_back(records[k]);
  if (found.empty()) return 0;
  completepicklines(&cam, found.data(), static_cast<int>(found.size()));
  // Nearest to the pointer on the screen first.
  std::stable_sort(found.begin(), found.end(),
                   [](const zpickline& a, const zpickline& b) { return a.snapdistance < b.snapdistance; });
  // The record is made once and used again by later starts; it is reset below, so the count begins
  // at 0.
  if (s->conlinedata == nullptr) s->conlinedata = new z3dconlinetool{};
  z3dconlinetool* t = s->conlinedata;
  *t = z3dconlinetool{};
  t->mode = static_cast<int16_t>(mode);
  t->notmode2 = static_cast<int16_t>(mode != 2 ? 1 : 0);
  for (const zpickline& r : found) {
    // The candidates come nearest first, so when the table is full it is the farthest ones that
    // are dropped.
    if (t->count >= kConlineEntries) break;
    z3dconlineentry& e = t->entries[t->count++];
    e.design = r.design;
    e.face = r.face;
    e.start2d[0] = r.snap[0];
    e.start2d[1] = r.snap[1];
    const zpt3 p = xformflatpt(r.snap[0], r.snap[1], r.face->facetransform);
    e.start3d[0] = p.x;
    e.start3d[1] = p.y;
    e.start3d[2] = p.z;
    for (int k = 0; k < 3; ++k) {
      e.normal[k] = r.normal[k];
      e.direction[k] = r.dir3d[k];
    }
    for (int k = 0; k < 2; ++k) {
      e.edge[0][k] = r.start[k];
      e.edge[1][k] = r.end[k];
    }
    const float ex = r.end[0] - r.start[0], ey = r.end[1] - r.start[1];
    const float el = std::hypot(ex, ey);
    // A unit vector along the edge: from (0, 0) to (3, 4) it is (0.6, 0.8). An edge without length
    // gets (1, 0) in place of a division by 0.
    e.edgedir[0] = el > 0.0f ? ex / el : 1.0f;
    e.edgedir[1] = el > 0.0f ? ey / el : 0.0f;
  }
  t->chosen = -1;
  t->steps = 0;
  t->lastlength = t->lastangle = 0.0f;
  return 1;
}
