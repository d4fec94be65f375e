/*
 * Keeps a snap line's ends in the coordinates of whatever holds it and turns them back into scene
 * points on demand. Adding applies the inverse of the holder's placement and reading applies the
 * placement as it stands then, so a line follows its holder without being updated. Both go through
 * holderpose, so the two directions agree on the holder.
 */
#include "3d/scene/snaplines.h"

#include <algorithm>
#include <cmath>

#include "core/fold/foldscene.h"
#include "core/fold/foldrecords.h"
#include "core/fold/helpers3d.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/model/doc.h"

namespace {

// The placement the line's ends are kept in.
const zmatrix3d* holderpose(zfolddesign* design, int face) {
  // The holder is the scene without a design, the design itself for a face of 0 or less, else the
  // numbered face. Null means that face was not found, which both callers treat as failure.
  if (design == nullptr) return &kIdentity3d;
  if (face <= 0) return &design->transform;
  zfoldface* f = getfacebynumber(design, face);
  return f != nullptr ? &f->facetransform : nullptr;
}

bool finite(const float p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

}  // namespace

bool addsnapline3d(zdoc_tag* doc, zfolddesign* design, const float a[3], const float b[3]) {
  if (doc == nullptr || doc->foldmodel == nullptr || a == nullptr || b == nullptr || !finite(a) || !finite(b))
    return false;
  if (design != nullptr && !designexists(doc, design)) return false;
  zsnapline3d line;
  line.design = design;
  // A folded design keeps it on its base face (its first face while it has
  // none), a placed model on itself.
  if (design != nullptr && design->vertexdata == nullptr && design->facelist != nullptr)
    line.face = design->basefacep != nullptr
                    ? static_cast<int16_t>(std::clamp(getfacenumber(design, design->basefacep), 1, 32767))
                    : 1;
  const zmatrix3d* pose = holderpose(design, line.face);
  if (pose == nullptr) return false;
  // With a face shifted by 10 along x, scene point (12, 0, 0) is stored as (2, 0, 0); once the
  // shift is 15 it reads back as (17, 0, 0).
  const zmatrix3d back = inverse3d(*pose);
  for (int e = 0; e < 2; ++e) {
    const float* p = e == 0 ? a : b;
    const zpt3 q = xformpt3d({p[0], p[1], p[2]}, back);
    line.ends[e][0] = q.x, line.ends[e][1] = q.y, line.ends[e][2] = q.z;
  }
  doc->foldmodel->snaplines.push_back(line);
  return true;
}

bool snaplineends3d(zdoc_tag* doc, const zsnapline3d& line, float ends[2][3]) {
  if (doc == nullptr || doc->foldmodel == nullptr) return false;
  if (line.design != nullptr && !designexists(doc, line.design)) return false;
  const zmatrix3d* pose = holderpose(line.design, line.face);
  if (pose == nullptr) return false;
  for (int e = 0; e < 2; ++e) {
    const zpt3 q = xformpt3d({line.ends[e][0], line.ends[e][1], line.ends[e][2]}, *pose);
    ends[e][0] = q.x, ends[e][1] = q.y, ends[e][2] = q.z;
    // A false result can leave ends partly written.
    if (!finite(ends[e])) return false;
  }
  return true;
}

void dropsnaplines3d(zdoc_tag* doc, const zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return;
  auto& lines = doc->foldmodel->snaplines;
  // Only addresses are compared. Lines held by the scene have a null design and stay.
  lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const zsnapline3d& l) { return l.design == design; }),
              lines.end());
}
