/*
 * Projects the candidate points of the panel tool into the window, keeps those near the cursor and
 * sorts them closest first. The list lives in the document's 3D state: the collector empties it
 * before any other check, so an early return leaves it empty, and the nearest query reads its
 * front element. That pointer reaches into the vector, so it holds until the next collect or free.
 */
#include "core/fold/panelsnappoints.h"

#include <algorithm>
#include <cmath>

#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/fold/picture3d.h"
#include "core/fold/toolrecords.h"
#include "core/model/doc.h"

namespace {

bool finite3(const float p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

}  // namespace

void freepanelsnappoints(zdoc_tag* doc) {
  if (doc != nullptr && doc->foldmodel != nullptr) doc->foldmodel->panelsnappoints.clear();
}

const zpanelsnappoint* nearestpanelsnappoint(const zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr || doc->foldmodel->panelsnappoints.empty()) return nullptr;
  return &doc->foldmodel->panelsnappoints.front();
}

int collectpanelsnappoints(zdoc_tag* doc, z3dcamera* camera, float x, float y, float tolerance) {
  freepanelsnappoints(doc);
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  const zpaneltool* t = s != nullptr ? s->paneldata : nullptr;
  // Written as a negated comparison so that a NaN tolerance is refused along with zero and
  // negative ones.
  if (t == nullptr || camera == nullptr || !std::isfinite(x) || !std::isfinite(y) || !(tolerance > 0.0f)) return 0;
  std::vector<zpanelsnappoint>& out = s->panelsnappoints;
  const auto offer = [&](zpanelsnappoint p) {
    if (!finite3(p.point)) return;
    float w[2];
    // A point whose projection gives no positive depth is dropped before its window position is
    // used.
    if (!(projectpoint3d(camera, p.point, w) > 0.0f)) return;
    p.px = w[0];
    p.py = w[1];
    p.dist = std::hypot(w[0] - x, w[1] - y);
    if (!(p.dist < tolerance)) return;
    // The same scene point once.
    for (const zpanelsnappoint& q : out)
      if (std::fabs(q.point[0] - p.point[0]) < 0.005f && std::fabs(q.point[1] - p.point[1]) < 0.005f &&
          std::fabs(q.point[2] - p.point[2]) < 0.005f)
        return;
    // The first offer of a place is the one kept, so a panel corner lying on a picked line's end
    // keeps the line's face.
    out.push_back(p);
  };
  // The picked lines: their ends and middles, on their faces.
  const int lines = std::clamp<int>(t->nlines, 0, 2);
  for (int k = 0; k < lines && t->selected != 0; ++k) {
    const zpaneledge& e = t->edges[k];
    if (e.design == nullptr || e.face == nullptr) continue;
    // Ends (0, 0) and (10, 4) give the middle (5, 2), still in the flat coordinates of the face.
    const float middle[2] = {0.5f * (e.start[0] + e.end[0]), 0.5f * (e.start[1] + e.end[1])};
    for (const float* f : {e.start, e.end, static_cast<const float*>(middle)}) {
      zpanelsnappoint p;
      p.design = e.design;
      p.face = e.face;
      p.flat[0] = f[0];
      p.flat[1] = f[1];
      zpt3 q{}, n{};
      getfacepoint3d(e.design, e.face, f, &q, &n);
      p.point[0] = q.x, p.point[1] = q.y, p.point[2] = q.z;
      offer(p);
    }
  }
  // The panel shown: its far corners and the middle between them.
  if (t->selected != 0 && std::isfinite(t->length) && std::fabs(t->length) > 0.005f) {
    float middle[3];
    for (int c = 0; c < 3; ++c) middle[c] = 0.5f * (t->corner1[c] + t->corner2[c]);
    for (const float* c : {t->corner1, t->corner2, static_cast<const float*>(middle)}) {
      zpanelsnappoint p;
      p.design = t->design;
      std::copy(c, c + 3, p.point);
      offer(p);
    }
  }
  // Stable, so points at equal distance stay in the order offered, line points before panel
  // points.
  std::stable_sort(out.begin(), out.end(),
                   [](const zpanelsnappoint& a, const zpanelsnappoint& b) { return a.dist < b.dist; });
  return static_cast<int>(out.size());
}
