/*
 * Finds four panels in a row round a body by stepping from face to face over the design's folds.
 * From the fold at each end of the edge the walk crosses to the neighbouring face, then looks
 * there for the next parallel fold farther along the edge's line. Both walks are joined into one
 * order, and each panel's outline yields its stretch along that line.
 */
#include "core/fold/panelring.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/toolrecords.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"

namespace {

constexpr float kNearEnd = 0.1f;
// Least cosine between two directions that still count as parallel, about 41 degrees apart.
constexpr float kParallel = 0.75f;
constexpr int kMaxWalk = 3;

float dist2(const float a[2], const float b[2]) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

bool touches(const zfold* f, const zfoldface* face) { return f->firstface == face || f->secondface == face; }

void foldends(const zfold* f, float a[2], float b[2]) {
  a[0] = f->start[0];
  a[1] = f->start[1];
  b[0] = f->end[0];
  b[1] = f->end[1];
}

// The fold across which the walk leaves the face: parallel to the one it
// came over and lying on along the edge's line, the farthest of them.
zfold* nextfold(zfolddesign* d, const zfoldface* face, const zfold* from, const float u[2], float sign) {
  float fa[2], fb[2];
  foldends(from, fa, fb);
  const float fd[2] = {fb[0] - fa[0], fb[1] - fa[1]};
  const float fl = std::hypot(fd[0], fd[1]);
  if (!(fl > 0.0f)) return nullptr;
  const float fm[2] = {0.5f * (fa[0] + fb[0]), 0.5f * (fa[1] + fb[1])};
  zfold* best = nullptr;
  float far = -1.0f;
  for (zfold* g = d->foldlist; g != nullptr; g = g->masterlink) {
    if (g == from || !touches(g, face)) continue;
    float ga[2], gb[2];
    foldends(g, ga, gb);
    const float gd[2] = {gb[0] - ga[0], gb[1] - ga[1]};
    const float gl = std::hypot(gd[0], gd[1]);
    if (!(gl > 0.0f)) continue;
    if (!(std::fabs((gd[0] * fd[0] + gd[1] * fd[1]) / (gl * fl)) > kParallel)) continue;
    const float gm[2] = {0.5f * (ga[0] + gb[0]), 0.5f * (ga[1] + gb[1])};
    const float to[2] = {gm[0] - fm[0], gm[1] - fm[1]};
    const float tl = std::hypot(to[0], to[1]);
    // Unlike the parallel test this one keeps the sign, so the walk past the start takes only
    // folds lying against u.
    if (!(tl > 0.0f) || !((to[0] * u[0] + to[1] * u[1]) * sign / tl > kParallel)) continue;
    // Distance between the middles plus half the fold's length: a fold 100 long whose middle is 40
    // away scores 90 and beats one 20 long at 60, which scores 70.
    const float score = 0.5f * gl + tl;
    if (score > far) {
      far = score;
      best = g;
    }
  }
  return best;
}

// The part of the face's outline along the line through p in direction u:
// its points within the band of it, from the lowest to the highest along u.
bool edgealong(const zfoldface* face, const float p[2], const float u[2], float band, float a[2], float b[2]) {
  float lo = 1e30f, hi = -1e30f;
  for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) {
    zcoord_tag s{}, e{};
    itemstartpt(i, &s);
    itemendpt(i, &e);
    for (const zcoord_tag& q : {s, e}) {
      const float dx = q.x - p[0], dy = q.y - p[1];
      if (std::fabs(dx * u[1] - dy * u[0]) > band) continue;
      const float t = dx * u[0] + dy * u[1];
      lo = std::min(lo, t);
      hi = std::max(hi, t);
    }
  }
  // No point in the band leaves lo above hi, and a single position makes them equal; neither gives
  // an edge.
  if (!(hi > lo)) return false;
  // Both ends are set on the line itself, so corners found off it in a wide band are projected,
  // and the result runs along u whichever way the outline runs.
  a[0] = p[0] + lo * u[0];
  a[1] = p[1] + lo * u[1];
  b[0] = p[0] + hi * u[0];
  b[1] = p[1] + hi * u[1];
  return true;
}

}  // namespace

bool panelring(zdoc_tag* doc, const zpaneledge& edge, bool wide, zpanelside out[4]) {
  zpaneltool* tool = doc != nullptr && doc->foldmodel != nullptr ? doc->foldmodel->paneldata : nullptr;
  bool found = false;
  zfolddesign* d = edge.design;
  zfoldface* face = edge.face;
  const float el = dist2(edge.start, edge.end);
  if (d != nullptr && face != nullptr && el > 0.005f && std::isfinite(el)) {
    const float u[2] = {(edge.end[0] - edge.start[0]) / el, (edge.end[1] - edge.start[1]) / el};
    const float band = wide ? 1.5f * d->caliper() + 1.5f : kNearEnd;
    // Side 0 walks on past the edge's end, side 1 back past its start.
    std::vector<zfoldface*> panels[2];
    for (int side = 0; side < 2; ++side) {
      const float* at = side == 0 ? edge.end : edge.start;
      zfold* f = nullptr;
      for (zfold* g = d->foldlist; g != nullptr && f == nullptr; g = g->masterlink) {
        if (!touches(g, face)) continue;
        float ga[2], gb[2];
        foldends(g, ga, gb);
        if (dist2(ga, at) < kNearEnd || dist2(gb, at) < kNearEnd) f = g;
      }
      zfoldface* cur = face;
      for (int step = 0; step < kMaxWalk && f != nullptr; ++step) {
        zfoldface* next = f->firstface == cur ? f->secondface : f->firstface;
        // A walk that has gone right round meets the edge's face again, and the second walk can
        // meet panels of the first; stopping here keeps a face from entering the ring twice.
        if (next == nullptr || next == face ||
            std::find(panels[0].begin(), panels[0].end(), next) != panels[0].end() ||
            std::find(panels[1].begin(), panels[1].end(), next) != panels[1].end())
          break;
        panels[side].push_back(next);
        cur = next;
        f = nextfold(d, cur, f, u, side == 0 ? 1.0f : -1.0f);
      }
    }
    if (panels[0].size() + panels[1].size() >= 3) {
      std::vector<zfoldface*> ring{face};
      for (zfoldface* p : panels[0]) ring.push_back(p);
      // The walk back holds its nearest panel first, so it is reversed: A after the end, then B
      // and C going back from the start, give face, A, C, B.
      for (auto it = panels[1].rbegin(); it != panels[1].rend(); ++it) ring.push_back(*it);
      ring.resize(4);
      found = true;
      // Sides are written as they are reached, so after a false result out may already hold some
      // of them and must not be relied on.
      for (int k = 0; k < 4 && found; ++k) {
        zpanelside& s = out[k];
        s = zpanelside{};
        s.edge.design = d;
        s.edge.face = ring[static_cast<size_t>(k)];
        if (k == 0) {
          std::copy(edge.start, edge.start + 2, s.edge.start);
          std::copy(edge.end, edge.end + 2, s.edge.end);
        } else if (!edgealong(s.edge.face, edge.start, u, band, s.edge.start, s.edge.end)) {
          found = false;
        }
        s.edge.middle[0] = 0.5f * (s.edge.start[0] + s.edge.end[0]);
        s.edge.middle[1] = 0.5f * (s.edge.start[1] + s.edge.end[1]);
        s.edge.side = edge.side;
      }
    }
  }
  // A failed search clears the flag too, but leaves nsides at its former value.
  if (tool != nullptr) {
    tool->ring = found ? 1 : 0;
    if (found) tool->nsides = 4;
  }
  return found;
}
