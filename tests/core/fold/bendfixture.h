// Bent folds built by hand: a curved crease along an arc and a straight
// crease, with their bend points and side normals as the bend builder
// leaves them.
#pragma once

#include <cmath>

#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"

namespace bendtest {

constexpr double kPiD = 3.14159265358979;

// Fills a bend of the given lines along the arc about (cx, cy) of radius r
// from angle a0 to a1 (radians), n points per line (the lines share their
// junction point). Side 1 (the first face, inside the arc) takes the
// inward radial normal, side 2 the outward one.
inline void arcbend(zfold* f, zfoldface* inside, zfoldface* outside, float cx, float cy, float r, double a0,
                    double a1, int lines, int n) {
  f->bend = newbend();
  f->bend->face1 = inside;
  f->bend->face2 = outside;
  f->bend->nstrips = lines;
  const int total = lines * (n - 1);
  for (int l = 0; l < lines; ++l) {
    makestrippoints(&f->bend->strips[l], n);
    for (int i = 0; i < n; ++i) {
      const double t = a0 + (a1 - a0) * (l * (n - 1) + i) / total;
      zbendpoint& p = f->bend->strips[l].points[i];
      p.x = static_cast<float>(cx + r * std::cos(t));
      p.y = static_cast<float>(cy + r * std::sin(t));
      p.n1[0] = static_cast<float>(-std::cos(t));
      p.n1[1] = static_cast<float>(-std::sin(t));
      p.n2[0] = -p.n1[0];
      p.n2[1] = -p.n1[1];
    }
  }
}

// A straight bend of one line of n points from (x0, y) to (x1, y); side 1
// looks down (-y), side 2 up.
inline void straightbend(zfold* f, zfoldface* below, zfoldface* above, float x0, float x1, float y, int n) {
  f->bend = newbend();
  f->bend->face1 = below;
  f->bend->face2 = above;
  f->bend->nstrips = 1;
  makestrippoints(&f->bend->strips[0], n);
  for (int i = 0; i < n; ++i) {
    zbendpoint& p = f->bend->strips[0].points[i];
    p.x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(n - 1);
    p.y = y;
    p.n1[1] = -1;
    p.n2[1] = 1;
  }
}

// Fixture C on a design of two faces (a 100 x 60 panel, the flap above
// it): caliper 0.5, the faces joined along an arc of radius 50 over 60
// degrees as the conversion hands it: the master segment carries the bend,
// a further segment refers to it. fold(d, a, b, sx, sy, ex, ey, angle)
// makes a fold.
template <class Fold>
void curvedcrease(zfolddesign* d, Fold fold, int lines, zfold** master, zfold** further) {
  d->reals3[1] = 0.5f;
  zfoldface *panel = d->facelist, *flap = d->facelist->next;
  const float cx = 50, cy = 10, r = 50;
  const double a0 = kPiD / 3, a1 = 2 * kPiD / 3;
  *master = fold(d, panel, flap, cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1),
                 cy + r * std::sin(a1), 3.14159265f);
  (*master)->kind = 1;
  (*master)->shape = 2;
  arcbend(*master, panel, flap, cx, cy, r, a0, a1, lines, lines == 2 ? 16 : 31);
  *further = fold(d, panel, flap, 75, 53.3f, 60, 58.9f, 3.14159265f);
  (*further)->kind = 2;
  straightbend(*further, panel, flap, 60, 75, 58, 5);
}

// A tube of four panels in a row (faces 0 to 3 of the design, 10 wide) and
// a glue flap (face 4) on the last, glued back onto the first panel through
// a pair of link entries: at 90 degrees on every fold the flap lies on the
// first panel. The frame's slots are the four folds, the last one linked.
template <class Fold>
void gluedtube(zdoc_tag* doc, zfolddesign* d, Fold fold, zfourfoldslot* frame, zfold** folds, float gluewidth) {
  zfoldface* f[5];
  zfoldface* g = d->facelist;
  for (auto& x : f) x = g, g = g->next;
  const float right = 3.14159265f / 2;
  for (int i = 0; i < 4; ++i) {
    const float x = 10.0f * static_cast<float>(i + 1);
    folds[i] = fold(d, f[i], f[i + 1], x, 0, x, 10, right);
  }
  makebaseface(doc, d, f[0], 1);
  for (int i = 0; i < 4; ++i) folds[i]->angle = right;
  for (zfold* x = d->foldlist; x != nullptr; x = x->masterlink) calcft(doc, d, x, false);
  zlinkentry* l = new zlinkentry;
  zlinkentry* p = new zlinkentry;
  l->kind = p->kind = 1;
  // The flap's outside is glued to the first panel's inside.
  l->side = 1;
  p->side = 2;
  l->active = p->active = 1;
  l->face = f[4];
  l->design = p->design = d;
  l->anchor[0] = 40 + gluewidth / 2, l->anchor[1] = 5;
  p->face = f[0];
  p->anchor[0] = 10 - gluewidth / 2, p->anchor[1] = 5;
  l->partner = p;
  p->partner = l;
  l->next = p;
  d->links = l;
  for (int i = 0; i < 4; ++i) {
    frame[i].fold = folds[i];
    frame[i].design = d;
    frame[i].convention = 0;
  }
  frame[3].link = l;
}

// Length of a bend line, flat and posed.
inline void linelengths(const zbendstrip& s, double* flat, double* posed) {
  *flat = *posed = 0;
  for (int i = 1; i < s.npoints; ++i) {
    const zbendpoint &a = s.points[i - 1], &b = s.points[i];
    *flat += std::hypot(b.x - a.x, b.y - a.y);
    *posed += std::sqrt((b.p3[0] - a.p3[0]) * (b.p3[0] - a.p3[0]) + (b.p3[1] - a.p3[1]) * (b.p3[1] - a.p3[1]) +
                        (b.p3[2] - a.p3[2]) * (b.p3[2] - a.p3[2]));
  }
}

// The largest |z|, the largest gap between 3D and 2D side normals and the
// largest drift of a point from its flat place.
inline void flatness(const zbend* b, double* z, double* normals, double* drift = nullptr) {
  *z = *normals = 0;
  if (drift != nullptr) *drift = 0;
  for (int l = 0; l < b->nstrips; ++l)
    for (int i = 0; i < b->strips[l].npoints; ++i) {
      const zbendpoint& p = b->strips[l].points[i];
      *z = std::fmax(*z, std::fabs(p.p3[2]));
      if (drift != nullptr)
        *drift = std::fmax(*drift, std::fmax(std::fabs(p.p3[0] - p.x), std::fabs(p.p3[1] - p.y)));
      const double g = std::fmax(std::fmax(std::fabs(p.n13[0] - p.n1[0]), std::fabs(p.n13[1] - p.n1[1])),
                                 std::fmax(std::fabs(p.n23[0] - p.n2[0]), std::fabs(p.n23[1] - p.n2[1])));
      *normals = std::fmax(*normals, std::fmax(g, std::fmax(std::fabs(p.n13[2]), std::fabs(p.n23[2]))));
    }
}

}  // namespace bendtest
