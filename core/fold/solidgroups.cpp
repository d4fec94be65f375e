#include "core/fold/solidgroups.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/fold/deletedesigns.h"
#include "core/fold/displaydata.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/docqueries3d.h"
#include "core/fold/editservices.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/replacedesign.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/model/doc.h"

namespace {

// A part's points carried by a transform (its normals, when it has them,
// turned with it).
void movepart(z3dmesh* part, const zmatrix3d& t) {
  for (size_t k = 0; k + 2 < part->vertices.size(); k += 3) {
    const zpt3 p = xformpt3d({part->vertices[k], part->vertices[k + 1], part->vertices[k + 2]}, t);
    part->vertices[k] = p.x;
    part->vertices[k + 1] = p.y;
    part->vertices[k + 2] = p.z;
  }
  for (size_t k = 0; k + 2 < part->vectors.size(); k += 3) {
    const zpt3 n = vec3::unit(vec3::rotateonly({part->vectors[k], part->vectors[k + 1], part->vectors[k + 2]}, t),
                              1e-12f);
    part->vectors[k] = n.x;
    part->vectors[k + 1] = n.y;
    part->vectors[k + 2] = n.z;
  }
}

}  // namespace

zfolddesign* groupsolidparts(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return nullptr;
  std::vector<z3dmodel>& models = s->scene.models;
  // The selected parts, by model; the first selected design is the target.
  struct picked {
    zfolddesign* design;
    int model;
    size_t part;
  };
  std::vector<picked> parts;
  zfolddesign* target = nullptr;
  for (zselnode3d* n = s->designselection; n != nullptr; n = n->next) {
    zfolddesign* d = n->design;
    z3dmodel* m = designsolid(doc, d);
    if (m == nullptr || n->second == nullptr) continue;
    for (size_t k = 0; k < m->meshes.size(); ++k) {
      if (static_cast<void*>(&m->meshes[k]) != n->second) continue;
      bool seen = false;
      for (const picked& p : parts) seen = seen || (p.model == d->model && p.part == k);
      if (!seen) parts.push_back({d, d->model, k});
      if (target == nullptr) target = d;
    }
  }
  if (target == nullptr || parts.empty()) return nullptr;
  // The selection names parts that are about to move.
  clear3dselection(doc, &s->designselection);
  const zmatrix3d intotarget = inverse3d(target->transform);
  // The new design stands where the target stands, with a model record of
  // its own (a name no other record has) and its own design section; the
  // record starts without parts and takes the moved ones.
  zfolddesign* made = copydesignwithsolid(doc, target);
  if (made == nullptr || made->model < 1) return nullptr;
  {
    z3dmodel& fresh = models[static_cast<size_t>(made->model - 1)];
    fresh.meshes.clear();
    fresh.render.reset();
  }
  std::vector<z3dmesh> grouped;
  std::vector<int> givers;
  // Taken out from the highest index down so that the others stay valid.
  std::vector<picked> order = parts;
  std::stable_sort(order.begin(), order.end(), [](const picked& a, const picked& b) {
    return a.model != b.model ? a.model < b.model : a.part > b.part;
  });
  std::vector<std::pair<size_t, z3dmesh>> taken;
  for (const picked& p : order) {
    z3dmodel& m = models[static_cast<size_t>(p.model - 1)];
    z3dmesh part = std::move(m.meshes[p.part]);
    m.meshes.erase(m.meshes.begin() + static_cast<std::ptrdiff_t>(p.part));
    // What was built to draw the model still holds the part.
    m.render.reset();
    if (p.design != target) movepart(&part, followedby(p.design->transform, intotarget));
    // Kept in the order the parts were selected.
    size_t rank = 0;
    while (rank < parts.size() && !(parts[rank].model == p.model && parts[rank].part == p.part)) ++rank;
    taken.emplace_back(rank, std::move(part));
    if (std::find(givers.begin(), givers.end(), p.model) == givers.end()) givers.push_back(p.model);
  }
  std::sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& t : taken) grouped.push_back(std::move(t.second));
  // The designs that gave parts are drawn anew.
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (std::find(givers.begin(), givers.end(), d->model) != givers.end()) releasedesignfaces(doc, d);
  models[static_cast<size_t>(made->model - 1)].meshes = std::move(grouped);
  auto looklike = [](zfolddesign* to, const zfolddesign* from) {
    to->colour1 = from->colour1;
    to->colour2 = from->colour2;
    to->transparency = from->transparency;
    std::memcpy(to->reals3, from->reals3, sizeof to->reals3);
    std::memcpy(to->designname, from->designname, sizeof to->designname);
  };
  looklike(made, target);
  // Every other placing of the target's model lost the parts as well: each
  // gets the new model where it stands, with a design section of its own.
  std::vector<zfolddesign*> placings;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (d != target && d != made && d->model == target->model) placings.push_back(d);
  for (zfolddesign* d : placings) {
    zfolddesign* c = newdesigncopy(doc, d, true, made->model);
    if (c != nullptr) looklike(c, d);
  }
  // Models left empty go with their designs; the later models move down.
  std::sort(givers.begin(), givers.end(), [](int a, int b) { return a > b; });
  for (int g : givers) deletesolid(doc, g);
  findunfoldedsecs(doc);
  return made;
}

int deleteselparts(zdoc_tag* doc, z3dundostep* undo) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 0;
  std::vector<z3dmodel>& models = s->scene.models;
  std::vector<std::pair<int, size_t>> parts;
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next) {
    const z3dmodel* m = n->second != nullptr ? designsolid(doc, n->design) : nullptr;
    if (m == nullptr) continue;
    for (size_t k = 0; k < m->meshes.size(); ++k)
      if (static_cast<const void*>(&m->meshes[k]) == n->second &&
          std::find(parts.begin(), parts.end(), std::make_pair(n->design->model, k)) == parts.end())
        parts.emplace_back(n->design->model, k);
  }
  if (parts.empty()) return 0;
  // The selection names the parts about to go.
  clear3dselection(doc, &s->designselection);
  // From the highest place down, so that the places still to take stay
  // valid and the way back puts them in from the lowest up.
  std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  });
  for (const auto& [model, place] : parts) {
    z3dmodel& m = models[static_cast<size_t>(model - 1)];
    z3dmesh part = std::move(m.meshes[place]);
    m.meshes.erase(m.meshes.begin() + static_cast<std::ptrdiff_t>(place));
    // What was built to draw the model still holds the part.
    m.render.reset();
    undoremovepart(undo, model, place, std::move(part));
  }
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (std::any_of(parts.begin(), parts.end(), [&](const auto& p) { return p.first == d->model; }))
      releasedesignfaces(doc, d);
  clearshadow(doc);
  return static_cast<int>(parts.size());
}

void syncwithmaster(zdoc_tag* doc, zfolddesign* d) {
  if (doc == nullptr || doc->foldmodel == nullptr || d == nullptr || d->model != 0 || d->vertexdata != nullptr)
    return;
  zfolddesign* m = d->masterp;
  if (m == nullptr || m == d) return;
  if (finddessec(doc, m) == nullptr) {
    adddessec(doc, m);
    finddessec(doc, m);
  }
  bool missing = false;
  for (const zfoldface* f = m->facelist; f != nullptr; f = f->next) missing = missing || f->facesection == nullptr;
  if (missing) getfacesec(doc, m);
  refindfacesecs(m);
  d->facesection = m->facesection;
  // The sections are the master's and shared; the outline items each face
  // owns stay its own.
  const zfoldface* g = m->facelist;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    f->facesection = g != nullptr ? g->facesection : nullptr;
    f->outlinesection = g != nullptr ? g->outlinesection : nullptr;
    f->printitems = g != nullptr ? g->printitems : nullptr;
    f->backprintitems = g != nullptr ? g->backprintitems : nullptr;
    f->outline2 = g != nullptr ? g->outline2 : nullptr;
    if (g != nullptr) g = g->next;
  }
}
