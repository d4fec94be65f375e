#include "3d/edit/stretchsolve.h"

#include <algorithm>
#include <cmath>

#include "3d/scene/snap3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/stretchrecord.h"
#include "core/fold/stretchsetup.h"
#include "core/fold/toolrecords.h"
#include "core/fold/undo3d.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/mfg/samplegeom.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/view.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kAngleLimit = 1.3091713f;  // 75.01 degrees

zstretchset* stretchset(zdoc_tag* doc, bool make) {
  z3dstate* st = doc != nullptr ? doc->foldmodel : nullptr;
  if (st == nullptr) return nullptr;
  if (st->stretchdata == nullptr) {
    if (!make) return nullptr;
    st->stretchdata = new zstretch{};
  }
  if (st->stretchdata->set == nullptr && make) st->stretchdata->set = new zstretchset{};
  return st->stretchdata->set;
}

// The stretch direction in a face's flat frame (its in-plane part).
void flatdirection(const zmatrix3d& t, const float d[3], float out[2]) {
  const float* m = t.m;
  out[0] = m[0] * d[0] + m[1] * d[1] + m[2] * d[2];
  out[1] = m[3] * d[0] + m[4] * d[1] + m[5] * d[2];
}

// How a flat point of a face moves: +1 with the window's inside, -1 with
// its second side, 0 stays; by the node of the face's lines at the point.
float movesign(const zstretchset* s, const zstrface& f, float x, float y) {
  for (int32_t li : f.lines) {
    const zstrline& l = s->lines[static_cast<size_t>(li)];
    for (int32_t n : l.node) {
      if (n < 0) continue;
      const zstrnode& node = s->nodes[static_cast<size_t>(n)];
      if (std::fabs(node.p2[0] - x) <= 0.01f && std::fabs(node.p2[1] - y) <= 0.01f)
        return node.side == 1 ? 1.0f : node.side == 2 ? -1.0f : 0.0f;
    }
  }
  return 0.0f;
}

struct zfaceshift {
  float shift[2] = {0, 0};  // of the face's anchor
  float anchor = 0.0f;      // the anchor's move sign
  float dir[2] = {0, 0};    // amount x the stretch direction in the plane
};

void moved(const zstretchset* s, const zstrface& f, const zfaceshift& fs, float x, float y, float out[2]) {
  const float k = movesign(s, f, x, y) - fs.anchor;
  out[0] = x + fs.shift[0] + k * fs.dir[0];
  out[1] = y + fs.shift[1] + k * fs.dir[1];
}

}  // namespace

void savestretchgeometry(zstretchset* s) {
  s->outlines.assign(s->faces.size(), {});
  for (size_t k = 0; k < s->faces.size(); ++k)
    for (zitem* i = s->faces[k].face->outlineitems; i != nullptr; i = i->next)
      if (samplegeom::isline(i)) s->outlines[k].push_back({i, asline(i)->geom});
  s->holes.assign(s->faces.size(), {});
  for (size_t k = 0; k < s->faces.size(); ++k)
    for (zholesec* h = s->faces[k].face->loops; h != nullptr; h = h->next) {
      std::vector<zstretchset::saveditem> loop;
      for (zitem* i = h->items; i != nullptr; i = i->next)
        if (samplegeom::isline(i)) loop.push_back({i, asline(i)->geom});
      s->holes[k].push_back(std::move(loop));
    }
  s->folds.clear();
  for (const zstrdesign& d : s->designs)
    for (zfold* f = d.design->foldlist; f != nullptr; f = f->masterlink) {
      zstretchset::savedfold sf{};
      sf.fold = f;
      std::copy(f->start, f->start + 2, sf.start);
      std::copy(f->end, f->end + 2, sf.end);
      std::copy(f->direction, f->direction + 2, sf.direction);
      std::copy(f->line, f->line + 4, sf.line);
      std::copy(f->mid, f->mid + 2, sf.mid);
      std::copy(f->middle, f->middle + 2, sf.middle);
      std::copy(f->refpoint, f->refpoint + 2, sf.refpoint);
      for (zitem* i = f->items; i != nullptr; i = i->next)
        if (samplegeom::isline(i)) sf.items.push_back({i, asline(i)->geom});
      s->folds.push_back(sf);
    }
}

void applystretchgeometry(zstretchset* s, float amount) {
  if (s->outlines.size() != s->faces.size()) return;
  std::vector<zfaceshift> shifts(s->faces.size());
  for (size_t k = 0; k < s->faces.size(); ++k) {
    const zstrface& f = s->faces[k];
    float d[2];
    flatdirection(f.saved, s->dragdir, d);
    shifts[k].dir[0] = amount * d[0];
    shifts[k].dir[1] = amount * d[1];
    if (f.reachedby == nullptr) continue;
    // The face hangs on the fold it was reached by: it takes the parent's
    // move at the fold.
    size_t parent = 0;
    zfoldface* other = f.reachedby->firstface == f.face ? f.reachedby->secondface : f.reachedby->firstface;
    while (parent < k && !(s->faces[parent].face == other && s->faces[parent].design == f.design)) ++parent;
    if (parent >= k) continue;
    const zstretchset::savedfold* sf = nullptr;
    for (const auto& c : s->folds)
      if (c.fold == f.reachedby) sf = &c;
    if (sf == nullptr) continue;
    float p[2];
    moved(s, s->faces[parent], shifts[parent], sf->start[0], sf->start[1], p);
    shifts[k].shift[0] = p[0] - sf->start[0];
    shifts[k].shift[1] = p[1] - sf->start[1];
    shifts[k].anchor = movesign(s, s->faces[parent], sf->start[0], sf->start[1]);
  }
  for (size_t k = 0; k < s->faces.size(); ++k) {
    const zstrface& f = s->faces[k];
    for (const zstretchset::saveditem& si : s->outlines[k]) {
      zgeomline g = si.geom;
      float a[2], b[2];
      moved(s, f, shifts[k], g.startx, g.starty, a);
      moved(s, f, shifts[k], g.endx, g.endy, b);
      const bool arc = g.radius > 0.0f && g.sweep != 0.0f;
      g.startx = a[0];
      g.starty = a[1];
      g.endx = b[0];
      g.endy = b[1];
      if (arc) {
        // An arc carried whole keeps its centre with it; a stretched one
        // is fitted to its new ends.
        const float dx = a[0] - si.geom.startx, dy = a[1] - si.geom.starty;
        g.centrex += dx;
        g.centrey += dy;
        if (std::fabs(b[0] - si.geom.endx - dx) > 1e-5f || std::fabs(b[1] - si.geom.endy - dy) > 1e-5f)
          fixarccentre(&g);
      }
      calcgeomlength(&g);
      asline(si.item)->geom = g;
    }
    // A hole moves whole, as the outline corner nearest to its middle.
    if (k < s->holes.size())
      for (const std::vector<zstretchset::saveditem>& loop : s->holes[k]) {
        if (loop.empty() || s->outlines[k].empty()) continue;
        float c[2] = {0, 0};
        for (const zstretchset::saveditem& si : loop) {
          c[0] += si.geom.startx;
          c[1] += si.geom.starty;
        }
        c[0] /= static_cast<float>(loop.size());
        c[1] /= static_cast<float>(loop.size());
        const zgeomline* nearest = &s->outlines[k][0].geom;
        for (const zstretchset::saveditem& si : s->outlines[k])
          if (std::hypot(si.geom.startx - c[0], si.geom.starty - c[1]) <
              std::hypot(nearest->startx - c[0], nearest->starty - c[1]))
            nearest = &si.geom;
        float to[2];
        moved(s, f, shifts[k], nearest->startx, nearest->starty, to);
        const float dx = to[0] - nearest->startx, dy = to[1] - nearest->starty;
        for (const zstretchset::saveditem& si : loop) {
          zgeomline g = si.geom;
          g.startx += dx;
          g.starty += dy;
          g.endx += dx;
          g.endy += dy;
          g.centrex += dx;
          g.centrey += dy;
          asline(si.item)->geom = g;
        }
      }
    f.face->changed = 1;
  }
  // Folds move with the face that reached the other across them, or with
  // their first face.
  for (const zstretchset::savedfold& sf : s->folds) {
    size_t at = s->faces.size();
    for (size_t k = 0; k < s->faces.size() && at == s->faces.size(); ++k)
      if (s->faces[k].face == sf.fold->firstface || s->faces[k].face == sf.fold->secondface) {
        // Prefer the face that is not reached by this fold.
        if (s->faces[k].reachedby != sf.fold) at = k;
      }
    if (at == s->faces.size()) continue;
    const zstrface& f = s->faces[at];
    zfold* fd = sf.fold;
    float a[2], b[2];
    moved(s, f, shifts[at], sf.start[0], sf.start[1], a);
    moved(s, f, shifts[at], sf.end[0], sf.end[1], b);
    const float dx = a[0] - sf.start[0], dy = a[1] - sf.start[1];
    fd->start[0] = a[0];
    fd->start[1] = a[1];
    fd->end[0] = b[0];
    fd->end[1] = b[1];
    const float l = std::hypot(b[0] - a[0], b[1] - a[1]);
    if (l > 0.005f) {
      fd->direction[0] = (b[0] - a[0]) / l;
      fd->direction[1] = (b[1] - a[1]) / l;
    }
    const float ld[4] = {dx, dy, b[0] - sf.end[0], b[1] - sf.end[1]};
    for (int k = 0; k < 4; ++k) fd->line[k] = sf.line[k] + ld[k];
    for (int k = 0; k < 2; ++k) {
      fd->mid[k] = 0.5f * (sf.mid[k] * 2.0f + ld[k] + ld[k + 2]);
      fd->middle[k] = 0.5f * (sf.middle[k] * 2.0f + ld[k] + ld[k + 2]);
      fd->refpoint[k] = sf.refpoint[k] + ld[k];
    }
    for (const zstretchset::saveditem& si : sf.items) {
      zgeomline g = si.geom;
      float p[2], q[2];
      moved(s, f, shifts[at], g.startx, g.starty, p);
      moved(s, f, shifts[at], g.endx, g.endy, q);
      g.startx = p[0];
      g.starty = p[1];
      g.endx = q[0];
      g.endy = q[1];
      calcgeomlength(&g);
      asline(si.item)->geom = g;
    }
  }
}

namespace {

// The 3D dimensions follow the stretch: an end tied to a line end moves
// with its node, an end inside the window by the amount, the rest stays;
// the measured value follows along the dimension's direction.
void stretchattachments(z3dstate* st, zstretchset* s) {
  for (zstrdim& a : s->dims) {
    if (std::find(st->dims3d.begin(), st->dims3d.end(), a.dim) == st->dims3d.end()) continue;
    float d[2][3] = {};
    for (int k = 0; k < 2; ++k) {
      const zstrdimend& e = a.ends[k];
      if (e.line >= 0 && static_cast<size_t>(e.line) < s->lines.size() && (e.lineend == 1 || e.lineend == 2)) {
        const zstrend& le = s->lines[static_cast<size_t>(e.line)].ends[e.lineend - 1];
        for (int c = 0; c < 3; ++c) d[k][c] = le.work[c] - le.point[c];
      } else if (e.flag != 0) {
        for (int c = 0; c < 3; ++c) d[k][c] = s->amount * s->dragdir[c];
      }
    }
    z3ddim& m = *a.dim;
    const z3ddim& o = a.copy;
    for (int c = 0; c < 3; ++c) {
      m.exts[c] = o.exts[c] + d[0][c];
      m.extpick[c] = o.extpick[c] + d[0][c];
      m.start[c] = o.start[c] + d[0][c];
      m.exte[c] = o.exte[c] + d[1][c];
      m.end[c] = o.end[c] + d[1][c];
      m.textpoint[c] = o.textpoint[c] + 0.5f * (d[0][c] + d[1][c]);
    }
    const zpt3 was = vec3::sub(zpt3{o.end[0], o.end[1], o.end[2]}, zpt3{o.start[0], o.start[1], o.start[2]});
    const float l = vec3::len(was);
    if (l > 1e-6f) {
      const zpt3 now = vec3::sub(zpt3{m.end[0], m.end[1], m.end[2]}, zpt3{m.start[0], m.start[1], m.start[2]});
      m.value = o.value * vec3::dot(now, vec3::mul(was, 1.0f / l)) / l;
      m.textwidth = 0.0f;
    }
  }
}

}  // namespace

void iStretchByWindow_impl(zdoc_tag* doc, float value, int mode) {
  zstretchset* s = stretchset(doc, false);
  if (s == nullptr || !std::isfinite(value)) return;
  z3dstate* st = doc->foldmodel;
  // A design deleted since the set-up leaves the record naming its faces:
  // nothing is stretched until the tool is set up again.
  for (const zstrdesign& d : s->designs)
    if (!designexists(doc, d.design)) return;
  st->redraw = 1;
  st->stretchamount = value;
  s->amount = value - s->startvalue;
  for (zstrline& l : s->lines)
    for (int k = 0; k < 2; ++k) {
      const zstrnode& n = s->nodes[static_cast<size_t>(l.node[k])];
      const float f = n.side == 1 ? s->amount : n.side == 2 ? -s->amount : 0.0f;
      for (int c = 0; c < 3; ++c) l.ends[k].work[c] = l.ends[k].point[c] + f * s->dragdir[c];
    }
  propagatestretch(s, s->dragdir);
  movepanelgroups(s, s->dragdir, s->amount);
  if (mode >= 3) return;
  applystretchgeometry(s, s->amount);
  for (const zstrdesign& d : s->designs) refolddesignfaces(doc, d.design);
  stretchattachments(st, s);
  if (mode == 2) s->state = 2;
  else if (s->state == 0) s->state = 1;
  // A stretch under way is made permanent when the tool is cleared.
  st->stretchdata->mode = static_cast<int16_t>(mode == 2 ? 0 : 1);
}

void iSetStretchDragMode_impl(zdoc_tag* doc, int mode) {
  zstretchset* s = stretchset(doc, true);
  if (s != nullptr) s->stretchmode = mode;
}

void iSetStretchAngle_impl(zdoc_tag* doc, int mode, float x) {
  zstretchset* s = stretchset(doc, true);
  if (s == nullptr || !std::isfinite(x)) return;
  float a = std::fmod(x, 2.0f * kPi);
  if (a > kPi) a -= 2.0f * kPi;
  else if (a <= -kPi) a += 2.0f * kPi;
  float v = a;
  if (std::fabs(a) < kAngleLimit) {
    s->angle = a;
    float t = std::tan(a);
    if (s->orientation == 2) t = -t;
    v = s->lengthfactor * t - s->offsetbase;
    iStretchByWindow_impl(doc, v, 3);
  }
  if (mode == 2) iStretchByWindow_impl(doc, v, 2);
}

int iSetStretchReference_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x, int y, float tol) {
  zstretchset* s = stretchset(doc, true);
  if (s == nullptr || view == nullptr) return 0;
  if (!std::isfinite(tol) || tol < 0.0f) tol = 0.0f;
  z3dsnap snap;
  if (!snap3d(doc, view, static_cast<float>(x), static_cast<float>(y), std::min(tol, 1e6f), kSnapEdgeEnds, &snap))
    return 0;
  for (int k = 0; k < 3; ++k) s->reference[k] = snap.point[k];
  s->hasreference = 1;
  return 1;
}
