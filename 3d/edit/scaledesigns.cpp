// Scaling the selected 3D designs to the sizes of the scale dialog: the
// external models they carry are scaled, each model once, and the designs
// are placed again so that the scale keeps the dialog's centre where it is.
#include <algorithm>
#include <cmath>
#include <vector>

#include "3d/render/boundingbox.h"
#include "core/fold/camera3d.h"
#include "core/fold/designextent.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldtransform.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/toolrecords.h"
#include "core/fold/undo3d.h"
#include "core/model/doc.h"
#include "core/model/view.h"

namespace {

// Factors this close to each other scale alike.
constexpr float kUniform = 1e-5f;

struct zscaledmodel {
  zfolddesign* design;      // the first selected design that carries it
  zvertexrecord* solid;
};

// The distinct models of the selected designs, each with its first design.
std::vector<zscaledmodel> selectedmodels(const z3dstate* s) {
  std::vector<zscaledmodel> models;
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next) {
    zfolddesign* d = n->design;
    if (d == nullptr || d->vertexdata == nullptr) continue;
    const bool known = std::any_of(models.begin(), models.end(), [&](const zscaledmodel& m) {
      return m.solid == d->vertexdata || (d->model > 0 && m.design->model == d->model);
    });
    if (!known) models.push_back({d, d->vertexdata});
  }
  return models;
}

// Where the design stands: a placed model by its own placement, a folded
// design by its base face (else its first face).
zmatrix3d placementof(const zfolddesign* d) {
  if (d->vertexdata == nullptr) {
    const zfoldface* f = d->basefacep != nullptr ? d->basefacep : d->facelist;
    if (f != nullptr) return f->facetransform;
  }
  return d->transform;
}

// The step a later undo takes the scale back with: the designs' placements,
// the solids it rescales and the extent of the designs before it.
void recordscale(zdoc_tag* doc, z3dstate* s, const std::vector<zscaledmodel>& models) {
  z3dundostep* step = push3dundo(s, 1);
  if (step == nullptr) return;
  step->scale = new zundoscale;
  float extent[6] = {1e11f, 1e11f, 1e11f, -1e11f, -1e11f, -1e11f};
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next) {
    zfolddesign* d = n->design;
    if (d == nullptr) continue;
    step->scale->placements.push_back({d, placementof(d)});
    float e[6];
    designextent3d(doc, d, d, true, nullptr, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]);
    if (e[0] > e[3]) continue;
    for (int k = 0; k < 3; ++k) {
      extent[k] = std::min(extent[k], e[k]);
      extent[3 + k] = std::max(extent[3 + k], e[3 + k]);
    }
  }
  for (const zscaledmodel& m : models) step->scale->solids.push_back(m.solid);
  if (extent[0] <= extent[3])
    for (int k = 0; k < 6; ++k) step->scale->extent[k] = extent[k];
  trim3dundo(doc);
}

// The model's points, part spheres and drawn meshes scaled along its own
// axes; a scale that is not the same on every axis turns the surfaces, so
// their normals are made again.
void scalemodel(z3dstate* s, const zscaledmodel& m, const float f[3], float largest, bool uneven) {
  const float grow = std::fabs(largest);
  for (zvertexblock* part = m.solid->blocks; part != nullptr; part = part->next) {
    for (int32_t i = 0; part->points != nullptr && i < part->count; ++i)
      for (int k = 0; k < 3; ++k) part->points[3 * i + k] *= f[k];
    for (int k = 0; k < 3; ++k) part->centre[k] *= f[k];
    part->radius *= grow;
  }
  for (int k = 0; k < 3; ++k) m.solid->centre[k] *= f[k];
  m.solid->radius *= grow;
  const int32_t model = m.design->model;
  if (model <= 0 || static_cast<size_t>(model) > s->scene.models.size()) return;
  for (z3dmesh& mesh : s->scene.models[static_cast<size_t>(model) - 1].meshes) {
    for (size_t i = 0; i + 2 < mesh.vertices.size(); i += 3)
      for (size_t k = 0; k < 3; ++k) mesh.vertices[i + k] *= f[k];
    if (uneven && mesh.hasvectors != 0) recomputepartnormals(&mesh);
  }
}

}  // namespace

int iScale3Ddesigns_impl(zdoc_tag* doc, zview_tag* view, zscalerec* scale) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || scale == nullptr) return 0;
  const float* newsize = scale->sizes[1];
  float* oldsize = scale->sizes[2];
  float f[3];
  for (int k = 0; k < 3; ++k) {
    // Without an old size (a caller that gives the factors alone) the
    // record's own scale of the axis holds, else the axis keeps its size; a
    // factor that is no number or not above zero would collapse or mirror
    // the models.
    const float given = scale->factors[1 + k];
    f[k] = std::fabs(oldsize[k]) > 0.0f ? newsize[k] / oldsize[k] : (given != 0.0f ? given : 1.0f);
    if (!std::isfinite(f[k]) || !(f[k] > 0.0f)) return 0;
  }
  const bool uneven = std::fabs(f[0] - f[1]) > kUniform || std::fabs(f[0] - f[2]) > kUniform;
  const float largest = std::max({f[0], f[1], f[2]});
  // Folded board keeps its sizes: with no model selected there is nothing
  // to scale.
  const std::vector<zscaledmodel> models = selectedmodels(s);
  if (models.empty()) return 0;
  if (scale->applied == 0) recordscale(doc, s, models);
  for (const zscaledmodel& m : models) scalemodel(s, m, f, largest, uneven);
  // Each model's position goes through the scale about the centre; its
  // orientation stays.
  const float* origin = scale->centre;
  for (zselnode3d* n = s->designselection; n != nullptr; n = n->next) {
    zfolddesign* d = n->design;
    if (d == nullptr || d->vertexdata == nullptr) continue;
    const zmatrix3d at = placementof(d);
    zmatrix3d shift = kIdentity3d;
    for (int k = 0; k < 3; ++k) shift.m[9 + k] = (origin[k] + f[k] * (at.m[9 + k] - origin[k])) - at.m[9 + k];
    transformdesign(shift, d);
  }
  s->bbox[0] = 1.0f;
  s->bbox[3] = 0.0f;
  clearshadowgrid(doc);
  if (view != nullptr && (largest > 1.25f || largest < 0.6f)) {
    setperspective(doc, view, 1, 0.5f);
    setcamera3d(doc, view, view->winwidth, view->winheight, 1, 0.3f);
  }
  for (int k = 0; k < 3; ++k) oldsize[k] = newsize[k];
  scale->applied = 1;
  refreshall3d(doc);
  return 1;
}
