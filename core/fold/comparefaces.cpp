/*
 * Tells whether a compared design is already in the document by counting faces that coincide after
 * one common shift. Each pair of equally sized faces proposes a shift, comparedesignfaces keeps
 * the one that brings the most faces together, and iCompareDesignFaces_impl weighs that count
 * against the size of both designs. The designs are only read.
 */
#include "core/fold/comparefaces.h"

#include <cmath>

#include "core/fold/foldscene.h"
#include "core/fold/foldsolver.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kTol = 0.05f;

bool near(float a, float b) { return std::fabs(a - b) < kTol; }

// A face without an outline section, or with an extent that is not finite, is left out of the
// matching.
bool extentof(const zfoldface* f, zsize_tag* e) {
  if (f->outlinesection == nullptr) return false;
  *e = f->outlinesection->extent;
  return std::isfinite(e->xmin) && std::isfinite(e->xmax) && std::isfinite(e->ymin) && std::isfinite(e->ymax);
}

int facecount(const zfolddesign* d) {
  int n = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) ++n;
  return n;
}

}  // namespace

int32_t comparedesignfaces(const zfolddesign* a, const zfolddesign* b, float shift[2]) {
  shift[0] = shift[1] = 0;
  int32_t best = 0;
  float bx = 0, by = 0;
  for (const zfoldface* fa = a->facelist; fa != nullptr; fa = fa->next) {
    zsize_tag ea;
    if (!extentof(fa, &ea)) continue;
    for (const zfoldface* fb = b->facelist; fb != nullptr; fb = fb->next) {
      zsize_tag eb;
      if (!extentof(fb, &eb)) continue;
      if (!near(ea.xmax - ea.xmin, eb.xmax - eb.xmin) || !near(ea.ymax - ea.ymin, eb.ymax - eb.ymin)) continue;
      // Centre to centre: a face spanning 0 to 100 in x and one spanning 250 to 350 propose dx =
      // 300 - 50 = 250.
      const float dx = (eb.xmin + eb.xmax) * 0.5f - (ea.xmin + ea.xmax) * 0.5f;
      const float dy = (eb.ymin + eb.ymax) * 0.5f - (ea.ymin + ea.ymax) * 0.5f;
      int32_t count = 0;
      for (const zfoldface* ga = a->facelist; ga != nullptr; ga = ga->next) {
        zsize_tag e;
        if (!extentof(ga, &e)) continue;
        for (const zfoldface* gb = b->facelist; gb != nullptr; gb = gb->next) {
          zsize_tag f;
          if (!extentof(gb, &f)) continue;
          if (near(e.xmin + dx, f.xmin) && near(e.xmax + dx, f.xmax) && near(e.ymin + dy, f.ymin) &&
              near(e.ymax + dy, f.ymax)) {
            ++count;
            // Leaving at the first hit lets each face of a add at most one to the count.
            break;
          }
        }
      }
      // Strictly greater, so among equal counts the shift found first is kept.
      if (count > best) best = count, bx = dx, by = dy;
    }
  }
  if (best > 0) {
    shift[0] = bx;
    shift[1] = by;
    return best;
  }
  if (a->facesection == nullptr || b->facesection == nullptr) return 0;
  const zsize_tag& e = a->facesection->extent;
  const zsize_tag& f = b->facesection->extent;
  shift[0] = (f.xmin + f.xmax) * 0.5f - (e.xmin + e.xmax) * 0.5f;
  shift[1] = (f.ymin + f.ymax) * 0.5f - (e.ymin + e.ymax) * 0.5f;
  // The shift has been written either way, but 1 needs the two extents to coincide where they
  // stand.
  return near(e.xmin, f.xmin) && near(e.xmax, f.xmax) && near(e.ymin, f.ymin) && near(e.ymax, f.ymax) ? 1 : 0;
}

int iCompareDesignFaces_impl(zcomparerec* compare, zdoc_tag* doc) {
  if (compare == nullptr || compare->designs == nullptr || doc == nullptr || doc->foldmodel == nullptr) return 0;
  for (const zfolddesign* m = doc->foldmodel->designlist; m != nullptr; m = m->next) {
    // Copies are passed over; their master answers for them.
    if (m->masterp != nullptr && m->masterp != m) continue;
    const int mf = facecount(m);
    for (const zfolddesign* d = compare->designs; d != nullptr; d = d->next) {
      float shift[2];
      const int r = comparedesignfaces(m, d, shift);
      const int df = facecount(d);
      // The fewer faces agree, the smaller both designs must be: three are enough for any size,
      // two need at most five faces on each side, one needs at most two. Two matches between
      // designs of 5 and 6 faces therefore do not count.
      if (r >= 3 || (r == 2 && mf <= 5 && df <= 5) || (r == 1 && mf <= 2 && df <= 2)) return 1;
    }
  }
  return 0;
}
