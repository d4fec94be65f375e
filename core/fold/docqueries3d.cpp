/*
 * Answers questions about the designs and solids of a 3D document and recomputes the normals of
 * selected solids. designsolid leads from a design to its solid, and the pallet search and the
 * normals pass both rely on it to skip designs without one. For depths, facedepth picks the folds
 * that touch a face and facedepthacross measures the outline across each. iget3dDesData_impl
 * reports on a design or a solid under one common numbering, while iRecalcNormals_impl changes
 * part data and records the old normals for undo first.
 */
#include "core/fold/docqueries3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldorder.h"
#include "core/fold/modelediting.h"
#include "core/fold/smoothnormals.h"
#include "core/fold/undo3d.h"
#include "core/func/docvars.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"

namespace {

// A master has either no master link or one that points to itself.
bool ownmaster(const zfolddesign* d) { return d->masterp == nullptr || d->masterp == d; }

// A solid's parts with their points and polygons.
void countparts(const z3dmodel& m, int* parts, int* polygons, int* points) {
  *parts = static_cast<int>(m.meshes.size());
  *polygons = *points = 0;
  // The offsets hold one entry more than there are polygons: 5 offsets bound 4 polygons.
  for (const z3dmesh& p : m.meshes) {
    *points += p.vertexcount();
    *polygons += p.offsets.empty() ? 0 : static_cast<int>(p.offsets.size()) - 1;
  }
}

// An image's memory in megabytes, at three bytes a pixel.
float imagemegabytes(const zimageitem* m) {
  if (m == nullptr || m->width <= 0 || m->height <= 0) return 0.0f;
  // The width becomes a double first, so a large image cannot overflow an integer product. 1024 by
  // 1024 pixels give 3.0.
  return static_cast<float>(static_cast<double>(m->width) * m->height * 3.0 / 1048576.0);
}

}  // namespace

// The model number counts from 1: with 3 models, 3 gives the element at index 2 and 4 gives null.
// The pointer leads into the vector, so it must not be kept while models are added or removed.
z3dmodel* designsolid(zdoc_tag* doc, const zfolddesign* d) {
  if (doc == nullptr || doc->foldmodel == nullptr || d == nullptr || d->model <= 0) return nullptr;
  std::vector<z3dmodel>& models = doc->foldmodel->scene.models;
  return d->model <= static_cast<int>(models.size()) ? &models[static_cast<size_t>(d->model - 1)] : nullptr;
}

zfolddesign* findpalletdesign(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return nullptr;
  zfolddesign* found = nullptr;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    const z3dmodel* m = designsolid(doc, d);
    if (m == nullptr || m->meshes.size() < 13) continue;
    bool all = true;
    for (const z3dmesh& p : m->meshes)
      all = all && p.vertexcount() == 4 && p.offsets.size() == 2 && p.texture > 0 && !p.texcoords.empty();
    if (all) found = d;
  }
  return found;
}

// Only the start points of the outline's items are measured. For direction (0, 2) the unit vector
// is (0, 1) and v is -x, so a face from x = 0 to x = 300 has depth 300.
float facedepthacross(const zfoldface* face, const float dir[2]) {
  if (face == nullptr) return 0.0f;
  const float l = std::hypot(dir[0], dir[1]);
  // Written as a negation so that a NaN length is turned away along with zero.
  if (!(l > 0.0f)) return 0.0f;
  const float u[2] = {dir[0] / l, dir[1] / l};
  float lo = 1e30f, hi = -1e30f;
  for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) {
    const zcoord_tag p = itemstartpoint(i);
    const float v = -p.x * u[1] + p.y * u[0];
    lo = std::fmin(lo, v);
    hi = std::fmax(hi, v);
  }
  // An empty outline leaves hi below lo and gives 0.
  return hi >= lo ? hi - lo : 0.0f;
}

// The length of a fold does not matter, as facedepthacross normalizes the direction; a fold of no
// length adds 0.
float facedepth(const zfolddesign* design, const zfoldface* face) {
  if (design == nullptr || face == nullptr) return 0.0f;
  float depth = 0.0f;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if (f->firstface == face || f->secondface == face) {
      const float d[2] = {f->end[0] - f->start[0], f->end[1] - f->start[1]};
      depth = std::fmax(depth, facedepthacross(face, d));
    }
  return depth;
}

bool firstcutstart(const zitem* items, zcoord_tag* start) {
  bool found = false;
  float least = 1e10f;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || asline(i)->typecode != 1) continue;
    const zcoord_tag p = itemstartpoint(i);
    // The strict comparison keeps the first of several cuts with the same x. Without a cut, start
    // is left untouched.
    if (p.x < least) {
      least = p.x;
      if (start != nullptr) *start = p;
      found = true;
    }
  }
  return found;
}

// Designs without a solid that are their own master are numbered first, then the models. With 3
// such designs and 2 models, 4 is the first model, 5 the second, and 6 returns 0 with the data
// cleared.
int iget3dDesData_impl(zdoc_tag* doc, int number, z3ddesdata* data) {
  if (data == nullptr) return 0;
  std::memset(data, 0, sizeof *data);
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  if (number < 1) number = 1;
  int k = 0;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    // The order of the tests matters: k advances only for a design that passed the first two.
    if (d->model > 0 || !ownmaster(d) || ++k != number) continue;
    copyfieldtext(data->name, sizeof data->name, d->designname);
    for (const zfolddesign* e = s->designlist; e != nullptr; e = e->next)
      if (e->model <= 0 && (e == d || e->masterp == d)) ++data->usecount;
    countfoldsfaces(d);
    data->nfacesout = d->nfaces;
    data->nfoldsout = d->nfolds;
    for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      // A face without a mesh adds nothing to the triangle and point counts.
      if (f->mesh != nullptr) {
        data->nsecond += f->mesh->ntriangles;
        data->npoints += f->mesh->npoints;
      }
      // The board pictures live on the faces here, one for each side.
      for (const zimageitem* m : f->printimages) data->texturemb += imagemegabytes(m);
    }
    return 1;
  }
  // The solids go on with the numbering.
  const int solid = number - k;
  // After the loop k is the number of master designs passed, so solid is again a number from 1.
  if (solid < 1 || solid > static_cast<int>(s->scene.models.size())) return 0;
  const z3dmodel& m = s->scene.models[static_cast<size_t>(solid - 1)];
  // The record was zeroed above, so the last byte stays a terminator even when the name is cut
  // short.
  std::strncpy(data->name, m.name.c_str(), sizeof data->name - 1);
  for (const zfolddesign* e = s->designlist; e != nullptr; e = e->next)
    if (e->model == solid) ++data->usecount;
  countparts(m, &data->nfacesout, &data->nsecond, &data->npoints);
  // Each texture image once, however many parts it covers; twice when a
  // part shows it see-through, as both of its faces are then kept.
  std::vector<const zitem*> seen;
  // Runs parallel to seen, one flag per image.
  std::vector<bool> twice;
  for (const z3dmesh& p : m.meshes) {
    if (p.textureimage == nullptr || p.textureimage->type != ITEM_IMAGE) continue;
    const auto at = std::find(seen.begin(), seen.end(), p.textureimage);
    const size_t k = static_cast<size_t>(at - seen.begin());
    if (at == seen.end()) {
      seen.push_back(p.textureimage);
      twice.push_back(false);
    }
    if (p.value1 >= 0.5f && p.value1 < 99.5f) twice[k] = true;
  }
  for (size_t k = 0; k < seen.size(); ++k)
    data->texturemb += (twice[k] ? 2.0f : 1.0f) * imagemegabytes(reinterpret_cast<const zimageitem*>(seen[k]));
  return 1;
}

// With countonly set, the result is the number of selection entries that have a solid and nothing
// changes; after the work it is the number of distinct solids.
int iRecalcNormals_impl(zdoc_tag* doc, z3dundostep*, int countonly) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 0;
  int count = 0;
  bool parts = false;
  for (zselnode3d* n = s->designselection; n != nullptr; n = n->next)
    if (n->design != nullptr && designsolid(doc, n->design) != nullptr) {
      ++count;
      // One entry that names a part switches the whole run to named parts; otherwise each part of
      // the selected solids is redone.
      parts = parts || n->second != nullptr;
    }
  if (count == 0 || countonly != 0) return count;
  z3dundostep* undo = push3dundo(s, 1);
  std::vector<z3dmodel*> done;
  for (zselnode3d* n = s->designselection; n != nullptr; n = n->next) {
    z3dmodel* m = n->design != nullptr ? designsolid(doc, n->design) : nullptr;
    if (m == nullptr) continue;
    bool seen = false;
    // Several entries can lead to the same solid. A second round would record normals that were
    // already recomputed as the old ones.
    for (z3dmodel* d : done) seen = seen || d == m;
    if (seen) continue;
    done.push_back(m);
    // The drawn buffers hold the old normals.
    m->render.reset();
    // Undo gets the places of model and part in their vectors, not pointers to them.
    const int32_t model = static_cast<int32_t>(m - s->scene.models.data());
    for (size_t k = 0; k < m->meshes.size(); ++k) {
      z3dmesh& p = m->meshes[k];
      bool wanted = !parts;
      for (zselnode3d* q = s->designselection; q != nullptr && !wanted; q = q->next)
        wanted = q->second == &p;
      if (!wanted) continue;
      // A part without normals is recorded too, so that undo takes away
      // the ones made for it.
      if (undo != nullptr) undo->parts.push_back({model, static_cast<int32_t>(k), p.hasvectors, p.vectors});
      recomputepartnormals(&p);
    }
  }
  trim3dundo(doc);
  return static_cast<int>(done.size());
}
