// Picks of the 3D view that hand a design to an operation: the face of a
// flat design under a point, marking a design's extent box, and the design
// to intersect.
#include "core/fold/intersect3d.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "3d/render/basefaceplot.h"
#include "3d/render/foldmodelservices.h"
#include "3d/scene/selection.h"
#include "core/fold/fold3dtypes.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "korvid/context.h"

namespace {

// Whether the point lies inside the closed outline through the ends of the
// items (crossings of a ray to the right).
bool insideoutline(const zitem* items, float x, float y) {
  std::vector<zcoord_tag> p;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag c;
    itemstartpt(i, &c);
    p.push_back(c);
  }
  if (p.size() < 3) return false;
  float xmin = p[0].x, xmax = p[0].x, ymin = p[0].y, ymax = p[0].y;
  for (const zcoord_tag& c : p) {
    xmin = std::fmin(xmin, c.x), xmax = std::fmax(xmax, c.x);
    ymin = std::fmin(ymin, c.y), ymax = std::fmax(ymax, c.y);
  }
  // Strictly inside the extent first.
  if (!(x > xmin && x < xmax && y > ymin && y < ymax)) return false;
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    if ((p[i].y > y) != (p[j].y > y)) {
      const float cx = p[j].x + (y - p[j].y) * (p[i].x - p[j].x) / (p[i].y - p[j].y);
      if (x < cx) in = !in;
    }
  return in;
}

}  // namespace

zfoldface* ifindface_impl(int, zfolddesign* design, zcoord3d point) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr || !std::isfinite(point.x) || !std::isfinite(point.y))
    return nullptr;
  // A plot shown from the inside is mirrored: the point goes back.
  if (basefacedialoglist() != nullptr && dialogsideflip(nullptr)) point.x = -point.x;
  // The base-face dialog's list stands for all of its designs.
  const bool whole = design == nullptr || design == basefacedialoglist();
  for (zfolddesign* d = design != nullptr ? design : doc->foldmodel->designlist; d != nullptr;
       d = whole ? d->next : nullptr)
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
      if (f->hole == 0 && insideoutline(f->outlineitems, point.x, point.y)) return f;
  return nullptr;
}

bool iextend3ddesign_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x, int y, float tol, int force) {
  if (doc == nullptr || doc->foldmodel == nullptr) return false;
  zfolddesign* d = pick3ddesign(doc, view, x, y, tol, nullptr, nullptr);
  if (d == nullptr) return false;
  z3dstate* s = doc->foldmodel;
  const int n = designposition(s->designlist, d);
  zdesignrange* group = nullptr;
  for (zdesignrange* r = s->ranges; r != nullptr && group == nullptr; r = r->next)
    if (n >= r->first && n <= r->last) group = r;
  if (group == nullptr || force != 0) d->extentflag = 1;
  else group->extentflag = 1;
  return true;
}

int iIntersect3DDesign_impl(zwnddata_tag*, int x, int y, float tol, float angle, int a, int b, void* name) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  zfolddesign* d = pick3ddesign(doc, getcurview(), x, y, tol, nullptr, nullptr);
  if (d == nullptr) return 0;
  if (d->facelist == nullptr) return -1;
  const int r = intersect3ddesign(d, angle, a, b, 1);
  if (name != nullptr) {
    char* out = static_cast<char*>(name);
    std::strncpy(out, d->designname, sizeof d->designname - 1);
    out[sizeof d->designname - 1] = '\0';
  }
  return r;
}
