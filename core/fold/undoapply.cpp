// Opening, closing and applying the steps of the 3D undo list. A step holds
// the values on the other side of its change; applying it exchanges them
// with the live ones, so the same step goes back again the other way.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/bendpose.h"
#include "core/fold/camera3d.h"
#include "core/fold/designextent.h"
#include "core/fold/designmoves.h"
#include "core/fold/designsnapshot.h"
#include "core/fold/displaydata.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/designsecs.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/gluegroups.h"
#include "core/fold/helpers3d.h"
#include "core/fold/mates.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/refold.h"
#include "core/fold/refoldservices.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "korvid/context.h"

namespace {

void freesteps(z3dundostep** list) {
  while (*list != nullptr) {
    z3dundostep* next = (*list)->next;
    delete *list;
    *list = next;
  }
}

int facenumberof(const zfolddesign* d, const zfoldface* face) {
  int k = 1;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next, ++k)
    if (f == face) return k;
  return 0;
}

// The face a design's placement is read from: its base face, else its
// first face; none for a design of vertices, placed as a whole.
zfoldface* placementface(zfolddesign* d) {
  if (d->vertexdata != nullptr) return nullptr;
  return d->basefacep != nullptr ? d->basefacep : d->facelist;
}

zundopose poseofdesign(zfolddesign* d) {
  zundopose p{d, static_cast<int16_t>(facenumberof(d, d->basefacep)), d->invisible, kIdentity3d};
  zfoldface* f = placementface(d);
  p.placement = f != nullptr ? f->facetransform : d->transform;
  return p;
}

// The move in the scene that brings the design from where it stands to
// the pose.
zmatrix3d posemove(const zundopose& p) {
  zfoldface* f = placementface(p.design);
  const zmatrix3d& now = f != nullptr ? f->facetransform : p.design->transform;
  zmatrix3d t = followedby(inverse3d(now), p.placement);
  orthonormalise3d(&t);
  return t;
}

// The pose's base face is made the base face again, so that its placement
// is read from the face it was taken from.
void restorebaseface(zdoc_tag* doc, const zundopose& p) {
  zfolddesign* d = p.design;
  if (d->vertexdata != nullptr || p.baseface <= 0) return;
  zfoldface* f = d->facelist;
  for (int k = 1; f != nullptr && k < p.baseface; ++k) f = f->next;
  if (f != nullptr && f != d->basefacep) guardedbaseface(doc, d, f, 0);
}

void applypose(zdoc_tag* doc, const zundopose& p) {
  zfolddesign* d = p.design;
  restorebaseface(doc, p);
  transformdesign(posemove(p), d);
  if (d->invisible == p.hidden) return;
  // What was built to draw it no longer matches its state.
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) releasefacenode(doc, d, f);
  d->invisible = p.hidden;
  // A glued design coming back takes its place from its partners.
  if (p.hidden == 0 && d->gluegroup.group != nullptr) refolddesignfaces(doc, d);
}

// Designs the step changed are posed again with their mated partners,
// which follow them.
void resolvemated(zdoc_tag* doc, const std::vector<zfolddesign*>& designs) {
  zselnode3d* list = nullptr;
  zselnode3d** tail = &list;
  for (zfolddesign* d : designs) {
    if (!designexists(doc, d)) continue;
    zselnode3d* n = newselnode();
    n->design = d;
    *tail = n;
    tail = &n->next;
  }
  if (list == nullptr) return;
  refoldmatedgroups(doc, list, nullptr);
  freesellist(&list);
}

void unlinkdesign(z3dstate* s, zfolddesign* design) {
  for (zfolddesign** at = &s->designlist; *at != nullptr; at = &(*at)->next)
    if (*at == design) {
      *at = design->next;
      design->next = nullptr;
      return;
    }
}

// Designs a step takes out of the document go out of the selections and
// the state's references with them: the step owns them now, and frees them
// when it is dropped.
void forgettakenout(zdoc_tag* doc, const zfolddesign* out) {
  if (out == nullptr) return;
  z3dstate* s = doc->foldmodel;
  auto gone = [out](const zfolddesign* d) {
    for (const zfolddesign* o = out; o != nullptr; o = o->next)
      if (o == d) return true;
    return false;
  };
  // The design selection is emptied, as after any change of the design set.
  clear3dselection(doc, &s->designselection);
  s->hasselection = 0;
  // Nor is any design selected through a glued partner any more.
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) d->selected = 0;
  for (zselnode3d** n = &s->foldselection; *n != nullptr;) {
    if (!gone((*n)->design)) {
      n = &(*n)->next;
      continue;
    }
    zselnode3d* dead = *n;
    *n = dead->next;
    dead->next = nullptr;
    freesellist(&dead);
  }
  std::erase_if(s->bendselection, [&](const z3dstate::zbendsel& b) { return gone(b.design); });
  for (zfolddesign** p : {&s->focusdesign, &s->csecdesign, &s->sectiondesign, &s->basefacedesign})
    if (gone(*p)) *p = nullptr;
}

// The ranges whose first or last number lies beyond n move, in order, from
// the list to the step, in place of the copies the step kept of them.
void movegroupsbeyond(zdesignrange** ranges, zdesignrange** kept, int n) {
  while (*kept != nullptr) {
    zdesignrange* next = (*kept)->next;
    delete *kept;
    *kept = next;
  }
  zdesignrange** tail = kept;
  for (zdesignrange** at = ranges; *at != nullptr;) {
    zdesignrange* g = *at;
    if (g->first <= n && g->last <= n) {
      at = &g->next;
      continue;
    }
    *at = g->next;
    g->next = nullptr;
    *tail = g;
    tail = &g->next;
  }
}

void addchanged(std::vector<zfolddesign*>* list, zfolddesign* d) {
  if (d != nullptr && std::find(list->begin(), list->end(), d) == list->end()) list->push_back(d);
}

// A dimension of the step changes sides: one made goes out and is kept as
// deleted, one deleted comes back at the end of the list, a changed one
// trades its values with the live one of its number.
void applydimundo(z3dstate* s, zdimundo* e) {
  auto live = std::find_if(s->dims3d.begin(), s->dims3d.end(),
                           [&](const z3ddim* d) { return d->number == e->dim.number; });
  if (e->kind == 1) {
    if (live == s->dims3d.end()) return;
    z3ddim* d = *live;
    s->dims3d.erase(live);
    s->dimsel.erase(std::remove(s->dimsel.begin(), s->dimsel.end(), d), s->dimsel.end());
    e->dim = *d;
    delete d;
    e->kind = 2;
  } else if (e->kind == 2) {
    if (live != s->dims3d.end()) return;
    s->dims3d.push_back(new z3ddim(e->dim));
    e->kind = 1;
  } else if (e->kind == 3 && live != s->dims3d.end()) {
    std::swap(**live, e->dim);
  }
  s->dimselection = static_cast<int32_t>(s->dimsel.size());
}

// A frame's values become a step of the undo list ahead of the frame's
// being applied, so that applying it can be taken back. Nothing while a
// step is open.
void pushframeundo(zdoc_tag* doc, const z3dchange* frame);

// Frame offsets trade places as the frame is passed.
void tradeframeoffset(z3danimation* a, z3dchange* r) {
  for (int i = 0; i < 3; ++i) std::swap(a->curoffset[i], r->frameoffset[i]);
}

// Applies a frame of an animation or the pending frame (modes 2 to 5).
int applyframe(zdoc_tag* doc, int mode);

}  // namespace

zundopose currentpose(zfolddesign* design) { return poseofdesign(design); }

void setfoldangleundo(zdoc_tag* doc, zview_tag* view, zfolddesign* design, zfold* fold, float angle, bool redraw) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr || fold == nullptr || !std::isfinite(angle))
    return;
  z3dstate* s = doc->foldmodel;
  // The solver folds the fold selection: a selection of this fold alone
  // stands in for the user's, which comes back afterwards.
  zselnode3d* kept = s->foldselection;
  zselnode3d* n = newselnode();
  n->design = design;
  n->fold = fold;
  n->second = fold;
  s->foldselection = n;
  // The solver reads the angle with the user's sign.
  const float stored = fold->angle;
  fold->angle = angle;
  const float degrees = closureangle(fold) / 0.01745329f;
  fold->angle = stored;
  std::vector<zsavedangle> reached;
  const int r = setfoldanglesdeg(doc, 1, degrees, &reached);
  if (r == 1) {
    applysavedangles(doc, reached);
    refoldselection(doc, true);
    if (redraw && view != nullptr) s->redraw = 1;
  }
  freesellist(&s->foldselection);
  s->foldselection = kept;
  fold->angle = angle;
}

void undoremovealldims(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr || doc->foldmodel->dims3d.empty()) return;
  z3dstate* s = doc->foldmodel;
  z3dundostep* undo = getopenundo(doc);
  const bool own = undo == nullptr;
  if (own) undo = push3dundo(s, 1);
  if (undo == nullptr) return;
  std::vector<z3ddim*> dims;
  dims.swap(s->dims3d);
  s->dimsel.clear();
  s->dimselection = 0;
  // Entries are given back newest first: the last dimension is noted first
  // so that they come back in their order.
  for (auto d = dims.rbegin(); d != dims.rend(); ++d) recorddimchange(undo, *d, 1);
  if (own) trim3dundo(doc);
}

void mergeundointopending(zdoc_tag* doc, const z3dundostep* step) {
  if (doc == nullptr || doc->foldmodel == nullptr || step == nullptr) return;
  if (step->poses.empty() && step->angles.empty() && step->bends.empty()) return;
  z3dchange* add = newchange();
  for (const zundopose& p : step->poses) {
    if (p.design == nullptr) continue;
    z3dchangedesign* e = adddesignchange(add, p.design);
    e->basefacenumber = p.baseface;
    e->invisible = p.hidden;
    e->placement = p.placement;
  }
  // Oldest first, so that the entries keep the step's newest-first order.
  for (auto a = step->angles.rbegin(); a != step->angles.rend(); ++a)
    if (a->fold != nullptr) addfoldchange(add, a->design, a->fold, a->angle, a->angle2, a->value3);
  for (auto b = step->bends.rbegin(); b != step->bends.rend(); ++b)
    if (b->face != nullptr) addcurvechange(add, b->design, b->face, b->record);
  mergechange(add, &doc->foldmodel->pending);
  freechange(&add);
}


z3dundostep* push3dundo(z3dstate* state, int value) {
  if (state == nullptr) return nullptr;
  if (state->undoopen != 0) {
    state->undoopen = 3;
    return nullptr;
  }
  freesteps(&state->redohead);
  z3dundostep* step = new z3dundostep;
  step->state = static_cast<int16_t>(value);
  step->next = state->undohead;
  state->undohead = step;
  state->undoopen = static_cast<uint8_t>(value);
  return step;
}

z3dundostep* getopenundo(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr || doc->foldmodel->undoopen == 0) return nullptr;
  return doc->foldmodel->undohead;
}

void dropopenundo(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  if (s->undoopen == 0) return;
  if (z3dundostep* step = s->undohead) {
    s->undohead = step->next;
    delete step;
  }
  s->undoopen = 0;
}

void recordaddeddesign(z3dundostep* undo, zfolddesign* design) {
  if (undo != nullptr && design != nullptr) undo->added.push_back(design);
}

void recordaddedmodel(z3dundostep* undo, zfolddesign* design) {
  if (undo != nullptr && design != nullptr && design->model > 0) undo->models.push_back({design, nullptr});
}

namespace {

// The solids the step made leave the scene, newest first. Designs name a
// solid by its place in the list, so only one at the end can go; the
// steps are undone newest first, which keeps them there.
void takeoutmodels(zdoc_tag* doc, z3dundostep* step) {
  std::vector<z3dmodel>& models = doc->foldmodel->scene.models;
  for (auto it = step->models.rbegin(); it != step->models.rend(); ++it) {
    if (it->kept != nullptr || !designexists(doc, it->design) ||
        it->design->model != static_cast<int32_t>(models.size()))
      continue;
    it->kept = new z3dmodel(std::move(models.back()));
    // What was built to draw it is made again when it comes back.
    it->kept->render.reset();
    models.pop_back();
  }
}

// The kept solids come back at the end of the list, their designs naming
// their new places.
void putbackmodels(z3dstate* s, z3dundostep* step) {
  std::vector<z3dmodel>& models = s->scene.models;
  for (z3dundostep::zaddedmodel& m : step->models) {
    if (m.kept == nullptr) continue;
    models.push_back(std::move(*m.kept));
    delete m.kept;
    m.kept = nullptr;
    m.design->model = static_cast<int32_t>(models.size());
  }
}

// Parts the step took out go back into their models at their places, from
// the lowest place up (out: parts it put back go out again, from the
// highest down); the list moves to the other side. Designs of a model
// whose parts moved are drawn anew, and the selection lets go of parts,
// whose places may have shifted.
void moveparts(zdoc_tag* doc, z3dundostep* step, bool out) {
  z3dstate* s = doc->foldmodel;
  std::vector<z3dmodel>& models = s->scene.models;
  std::vector<z3dundostep::zstepparts>& from = out ? step->addedparts : step->removedparts;
  std::vector<z3dundostep::zstepparts>& to = out ? step->removedparts : step->addedparts;
  std::sort(from.begin(), from.end(), [&](const auto& a, const auto& b) {
    return a.model != b.model ? a.model < b.model : (out ? a.place > b.place : a.place < b.place);
  });
  std::vector<int32_t> touched;
  for (z3dundostep::zstepparts& p : from) {
    if (p.model < 1 || static_cast<size_t>(p.model) > models.size()) continue;
    std::vector<z3dmesh>& meshes = models[static_cast<size_t>(p.model) - 1].meshes;
    if (out) {
      if (p.place >= meshes.size()) continue;
      p.kept = new z3dmesh(std::move(meshes[p.place]));
      meshes.erase(meshes.begin() + static_cast<std::ptrdiff_t>(p.place));
    } else {
      if (p.kept == nullptr) continue;
      const size_t at = std::min(p.place, meshes.size());
      meshes.insert(meshes.begin() + static_cast<std::ptrdiff_t>(at), std::move(*p.kept));
      delete p.kept;
      p.kept = nullptr;
      p.place = at;
    }
    models[static_cast<size_t>(p.model) - 1].render.reset();
    to.push_back(p);
    if (std::find(touched.begin(), touched.end(), p.model) == touched.end()) touched.push_back(p.model);
  }
  from.clear();
  if (touched.empty()) return;
  for (zselnode3d* n = s->designselection; n != nullptr; n = n->next)
    if (n->design != nullptr && std::find(touched.begin(), touched.end(), n->design->model) != touched.end())
      n->second = nullptr;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (std::find(touched.begin(), touched.end(), d->model) != touched.end()) releasedesignfaces(doc, d);
}

void takeposes(zdoc_tag* doc, bool selectedonly) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  if ((s->undoopen != 1 && s->undoopen != 2) || s->undohead == nullptr || s->undohead->posestaken != 0) return;
  z3dundostep* step = s->undohead;
  if (selectedonly) {
    for (zselnode3d* n = s->designselection; n != nullptr; n = n->next)
      if (n->design != nullptr) step->poses.push_back(poseofdesign(n->design));
  } else {
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) step->poses.push_back(poseofdesign(d));
  }
  step->posestaken = 1;
}

int countlisted(const z3dstate* s) {
  int n = 0;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) ++n;
  return n;
}

}  // namespace

void undoscalestep(zdoc_tag* doc, z3dundostep* undo) {
  if (doc == nullptr || doc->foldmodel == nullptr || undo == nullptr || undo->scale == nullptr) return;
  z3dstate* s = doc->foldmodel;
  zundoscale& r = *undo->scale;
  for (zundoscale::placement& p : r.placements) {
    if (p.design == nullptr || !designexists(doc, p.design)) continue;
    zfoldface* f = placementface(p.design);
    if (f == nullptr) {
      std::swap(p.design->transform, p.transform);
      continue;
    }
    // A folded design stands where its base face does: the whole design
    // moves with it.
    const zmatrix3d now = f->facetransform;
    zmatrix3d t = followedby(inverse3d(now), p.transform);
    orthonormalise3d(&t);
    transformdesign(t, p.design);
    p.transform = now;
  }
  // The extent is taken over the step's own designs: the selection it was
  // made on is cleared below, and the way back has to find it again.
  float now[6] = {1e11f, 1e11f, 1e11f, -1e11f, -1e11f, -1e11f};
  bool any = false;
  for (const zundoscale::placement& p : r.placements) {
    if (p.design == nullptr || !designexists(doc, p.design)) continue;
    float e[6];
    designextent3d(doc, p.design, p.design, true, nullptr, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]);
    if (e[0] > e[3]) continue;
    any = true;
    for (int k = 0; k < 3; ++k) {
      now[k] = std::min(now[k], e[k]);
      now[3 + k] = std::max(now[3 + k], e[3 + k]);
    }
  }
  if (any) {
    float ratio[3];
    bool usable = true;
    for (int k = 0; k < 3; ++k) {
      const float kept = r.extent[3 + k] - r.extent[k], size = now[3 + k] - now[k];
      ratio[k] = size > 1e-6f && kept > 1e-6f ? kept / size : 1.0f;
      usable = usable && std::isfinite(ratio[k]);
    }
    const bool uneven = std::fabs(ratio[0] - ratio[1]) > 1e-5f || std::fabs(ratio[0] - ratio[2]) > 1e-5f ||
                        std::fabs(ratio[1] - ratio[2]) > 1e-5f;
    if (!uneven) ratio[1] = ratio[2] = ratio[0];
    // The parts' points are scaled in the solid's own frame, their
    // spheres with them (the radius by the largest ratio, so that it still
    // holds the part).
    const float grow = std::max({std::fabs(ratio[0]), std::fabs(ratio[1]), std::fabs(ratio[2])});
    for (zvertexrecord* solid : r.solids) {
      if (!usable || solid == nullptr) continue;
      for (zvertexblock* part = solid->blocks; part != nullptr; part = part->next) {
        for (int32_t i = 0; part->points != nullptr && i < part->count; ++i)
          for (int k = 0; k < 3; ++k) part->points[3 * i + k] *= ratio[k];
        for (int k = 0; k < 3; ++k) part->centre[k] *= ratio[k];
        part->radius *= grow;
      }
      for (int k = 0; k < 3; ++k) solid->centre[k] *= ratio[k];
      solid->radius *= grow;
    }
    // The meshes the solids are drawn from go with them, each model once.
    std::vector<int32_t> models;
    for (const zundoscale::placement& p : r.placements) {
      if (!usable || p.design == nullptr || p.design->model <= 0 ||
          std::find(r.solids.begin(), r.solids.end(), p.design->vertexdata) == r.solids.end() ||
          std::find(models.begin(), models.end(), p.design->model) != models.end())
        continue;
      models.push_back(p.design->model);
      if (static_cast<size_t>(p.design->model) > s->scene.models.size()) continue;
      for (z3dmesh& mesh : s->scene.models[static_cast<size_t>(p.design->model) - 1].meshes) {
        for (size_t i = 0; i + 2 < mesh.vertices.size(); i += 3)
          for (size_t k = 0; k < 3; ++k) mesh.vertices[i + k] *= ratio[k];
        // A stretch along one axis turns the surfaces: their normals are
        // made again.
        if (uneven && mesh.hasvectors != 0) recomputepartnormals(&mesh);
      }
    }
    for (int k = 0; k < 6; ++k) r.extent[k] = now[k];
  }
  clear3dselection(doc, &s->designselection);
  refreshall3d(doc);
}

void takeallposes(zdoc_tag* doc) { takeposes(doc, false); }
void takeselposes(zdoc_tag* doc) { takeposes(doc, true); }

int apply3dundo(int mode) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  // Frames are change records of their own, applied by exchange.
  if (mode >= 2 && mode <= 5) return applyframe(doc, mode);
  if (mode != 0 && mode != 1) return 0;
  z3dundostep** from = mode == 0 ? &s->undohead : &s->redohead;
  z3dundostep** to = mode == 0 ? &s->redohead : &s->undohead;
  z3dundostep* step = *from;
  if (step == nullptr) return 0;
  std::vector<zfolddesign*> changed;

  // A scale step places its designs itself: its poses are left alone.
  const bool poses = step->scale == nullptr && !step->poses.empty();
  // The poses on this side of the change, for the way back.
  std::vector<zundopose> current;
  if (poses)
    for (const zundopose& p : step->poses)
      if (p.design != nullptr) current.push_back(poseofdesign(p.design));

  // Only the first kind of design-set change a step holds is applied.
  bool designset = false;
  if (step->removed != nullptr) {
    // Each master comes back before its copies, so that a copy never names
    // a master standing after it in the list.
    std::vector<zfolddesign*> taken, back;
    for (zfolddesign* d = step->removed; d != nullptr; d = d->next) taken.push_back(d);
    step->removed = nullptr;
    auto put = [&](zfolddesign* d) {
      if (std::find(back.begin(), back.end(), d) == back.end()) back.push_back(d);
    };
    for (zfolddesign* d : taken) {
      zfolddesign* m = d->masterp;
      if (m != nullptr && m != d && std::find(taken.begin(), taken.end(), m) != taken.end()) put(m);
      put(d);
    }
    // They come back unselected: the selection was emptied as they went.
    for (zfolddesign* d : back) d->selected = 0;
    const int before = countlisted(s);
    for (zfolddesign* d : back) appenddesign(s, d);
    putbackmodels(s, step);
    // The groups that went with them come back at the front of the list.
    if (step->groupsall == 0 && step->groups != nullptr) {
      zdesignrange** tail = &step->groups;
      while (*tail != nullptr) tail = &(*tail)->next;
      *tail = s->ranges;
      s->ranges = step->groups;
      step->groups = nullptr;
    }
    step->added = back;
    designset = true;
    // Designs back at the end own a section each again; a copy's is empty.
    ensuredesignsecs(doc, before, countlisted(s));
    if (!back.empty()) {
      findallfacesecs(doc, back.front());
      clearmsg();
    }
  } else if (!step->added.empty()) {
    takeoutmodels(doc, step);
    zfolddesign** tail = &step->removed;
    for (zfolddesign* d : step->added) {
      if (!designexists(doc, d)) continue;
      unlinkdesign(s, d);
      *tail = d;
      tail = &d->next;
    }
    step->added.clear();
    designset = true;
    forgettakenout(doc, step->removed);
    // Groups reaching past the designs left go with the designs taken out,
    // and come back with them.
    if (step->groupsall == 0) movegroupsbeyond(&s->ranges, &step->groups, countlisted(s));
    // The empty sections the added designs were given go with them; the
    // designs kept for the way back forget them.
    const std::vector<zitemtree*> dropped = dropemptydesignsecs(doc, countlisted(s));
    for (zfolddesign* d = step->removed; d != nullptr && !dropped.empty(); d = d->next) {
      if (std::find(dropped.begin(), dropped.end(), d->facesection) == dropped.end()) continue;
      d->facesection = nullptr;
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->facesection = nullptr;
    }
  } else if (step->snapshots == nullptr && !step->removedparts.empty()) {
    moveparts(doc, step, false);
    designset = true;
  } else if (step->snapshots == nullptr && !step->addedparts.empty()) {
    moveparts(doc, step, true);
    designset = true;
  }

  if (!step->order.empty()) {
    // Designs still listed take the kept order; any the step does not know
    // follow in their present order.
    std::vector<zfolddesign*> now, relinked;
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) now.push_back(d);
    for (zfolddesign* d : step->order)
      if (std::find(now.begin(), now.end(), d) != now.end() &&
          std::find(relinked.begin(), relinked.end(), d) == relinked.end())
        relinked.push_back(d);
    for (zfolddesign* d : now)
      if (std::find(relinked.begin(), relinked.end(), d) == relinked.end()) relinked.push_back(d);
    zfolddesign** tail = &s->designlist;
    for (zfolddesign* d : relinked) {
      *tail = d;
      tail = &d->next;
    }
    *tail = nullptr;
    step->order = now;
  }
  if (step->groupsall != 0) std::swap(s->ranges, step->groups);

  std::vector<zfolddesign*> posed;
  if (poses) {
    for (const zundopose& p : step->poses)
      if (p.design != nullptr && designexists(doc, p.design)) {
        applypose(doc, p);
        addchanged(&changed, p.design);
        addchanged(&posed, p.design);
      }
    // A step that moved the whole scene as one takes the box and the
    // dimensions back with it.
    carrybox3d(doc, current);
    step->poses = current;
  }

  // The recorded angles are reached through the solver, so that what hangs
  // on a fold follows it; the recorded values then stand as they were.
  std::vector<std::array<float, 3>> before;
  before.reserve(step->angles.size());
  for (const zundoangle& e : step->angles) {
    const bool live = e.fold != nullptr && e.design != nullptr && designexists(doc, e.design);
    before.push_back(live ? std::array<float, 3>{e.fold->angle, e.fold->angle2, e.fold->value3}
                          : std::array<float, 3>{e.angle, e.angle2, e.value3});
    if (live) clearchangemarks(e.design);
  }
  for (size_t k = 0; k < step->angles.size(); ++k) {
    zundoangle& e = step->angles[k];
    if (e.fold == nullptr || e.design == nullptr || !designexists(doc, e.design)) continue;
    setfoldangleundo(doc, getcurview(), e.design, e.fold, e.angle, false);
    e.fold->angle = e.angle;
    e.fold->angle2 = e.angle2;
    e.fold->value3 = e.value3;
    e.angle = before[k][0];
    e.angle2 = before[k][1];
    e.value3 = before[k][2];
    addchanged(&changed, e.design);
  }

  for (auto e = step->dims.rbegin(); e != step->dims.rend(); ++e) applydimundo(s, &*e);
  std::vector<zfolddesign*> bent;
  for (zundobend& b : step->bends) {
    if (b.face == nullptr || b.design == nullptr || !designexists(doc, b.design)) continue;
    float*& r = b.face->bendrecord;
    if (r == nullptr) {
      r = static_cast<float*>(std::calloc(5, sizeof(float)));
      if (r == nullptr) continue;
      r[2] = r[3] = r[4] = 3.14159265f;
    }
    for (int i = 0; i < 5; ++i) std::swap(r[i], b.record[i]);
    releasefacenode(doc, b.design, b.face);
    addchanged(&bent, b.design);
    addchanged(&changed, b.design);
  }
  for (zfolddesign* d : bent) updatebendfaces(doc, d);
  for (zundopart& part : step->parts) {
    if (part.model < 0 || part.model >= static_cast<int32_t>(s->scene.models.size())) continue;
    z3dmodel& m = s->scene.models[static_cast<size_t>(part.model)];
    if (part.part < 0 || part.part >= static_cast<int32_t>(m.meshes.size())) continue;
    z3dmesh& mesh = m.meshes[static_cast<size_t>(part.part)];
    std::swap(mesh.vectors, part.vectors);
    std::swap(mesh.hasvectors, part.hasvectors);
    // The drawn buffers were built with the normals just swapped out.
    m.render.reset();
  }
  for (zlinkentry* l : step->gluelinks) {
    if (l == nullptr) continue;
    l->active = static_cast<uint8_t>(l->active != 0 ? 0 : 1);
    if (l->design != nullptr && designexists(doc, l->design)) addchanged(&changed, l->design);
  }
  // Link entries go back to where they stood on their faces; an entry its
  // design no longer holds is left alone.
  for (zundolink& e : step->links) {
    if (e.link == nullptr || e.design == nullptr || !designexists(doc, e.design)) continue;
    const zlinkentry* l = e.design->links;
    while (l != nullptr && l != e.link) l = l->next;
    if (l == nullptr) continue;
    for (int k = 0; k < 2; ++k) std::swap(e.link->anchor[k], e.anchor[k]);
    std::swap(e.link->placement, e.placement);
    addchanged(&changed, e.design);
  }
  // Designs that came or went take their glue with them.
  if (!step->gluelinks.empty() || designset) formgluegroups(doc);
  // Flaps glued by the step come apart on the way back and join again on
  // the way forward; the angles were given back above.
  for (zundomate& e : step->mates) {
    if (!matelisted(doc, e.mate) || !matelisted(doc, e.partner)) continue;
    if (e.mate->engaged != 0) unmatemate(doc, e.mate, nullptr);
    else if (e.partner->engaged == 0) relinkmate(doc, e.mate, e.partner, e.transform);
    addchanged(&changed, e.mate->design);
    addchanged(&changed, e.partner->design);
  }

  // Designs whose faces the step re-formed trade them with its copies; they
  // are folded again there.
  std::vector<zfolddesign*> swapped;
  releasesnapshotmates(doc, step->snapshots);
  for (zdesignsnapshot* snap = step->snapshots; snap != nullptr; snap = snap->next)
    if (swapdesignsnapshot(doc, snap)) addchanged(&swapped, snap->design);
  // Con-lines the step took out come back at the end of their list, and
  // those it put in go out again.
  for (zundoconline& c : step->conlines) {
    if (c.line == nullptr) continue;
    z3dconlinerec** list = &s->conlines[c.kind == 1 ? 0 : 1];
    if (c.flag != 0) {
      if (!designexists(doc, c.line->design)) continue;
      z3dconlinerec** end = list;
      while (*end != nullptr) end = &(*end)->next;
      c.line->next = nullptr;
      *end = c.line;
      c.flag = 0;
    } else {
      for (z3dconlinerec** at = list; *at != nullptr; at = &(*at)->next)
        if (*at == c.line) {
          *at = c.line->next;
          c.line->next = nullptr;
          c.flag = 1;
          break;
        }
    }
  }
  if (!step->conlines.empty()) relinkconlinefaces(doc);
  if (step->scale != nullptr) undoscalestep(doc, step);

  *from = step->next;
  step->next = *to;
  *to = step;
  // What the step now holds is where the shown frame stood before it.
  if (s->curanim != nullptr) mergeundointopending(doc, step);

  if (designset) {
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) refolddesignfaces(doc, d);
    clearshadow(doc);
  } else if (!changed.empty()) {
    for (zfolddesign* d : changed)
      if (std::find(swapped.begin(), swapped.end(), d) == swapped.end()) refolddesignfaces(doc, d);
    resolvemated(doc, changed);
    clearshadow(doc);
  }
  // Designs that traded their faces with the step cast another shadow.
  if (!swapped.empty()) clearshadow(doc);
  // Designs put back in place bring their mated partners along, whatever
  // else the step held.
  if (designset) resolvemated(doc, posed);
  dropdragbitmap(doc);
  return 1;
}

namespace {

void pushframeundo(zdoc_tag* doc, const z3dchange* frame) {
  z3dstate* s = doc->foldmodel;
  z3dundostep* step = push3dundo(s, 1);
  if (step == nullptr) return;
  for (const z3dchangedesign* e = frame->designs; e != nullptr; e = e->next)
    if (e->design != nullptr && designexists(doc, e->design)) step->poses.push_back(poseofdesign(e->design));
  step->posestaken = step->poses.empty() ? 0 : 1;
  // The step's fold and bend entries are newest first, as the frame's.
  for (const z3dchangefold* e = frame->folds; e != nullptr; e = e->next)
    if (e->fold != nullptr && e->design != nullptr && designexists(doc, e->design))
      step->angles.push_back({e->design, e->fold, e->fold->angle, e->fold->angle2, e->fold->value3});
  for (const z3dchangecurve* e = frame->curves; e != nullptr; e = e->next) {
    if (e->face == nullptr || e->design == nullptr || !designexists(doc, e->design)) continue;
    zundobend b{e->design, e->face, {0, 0, 3.14159274f, 3.14159274f, 3.14159274f}};
    if (e->face->bendrecord != nullptr) std::copy(e->face->bendrecord, e->face->bendrecord + 5, b.record);
    step->bends.push_back(b);
  }
  // A frame's step holds no designs: it is closed as it stands, outside
  // the frame it was made from.
  s->undoopen = 0;
}

int applyframe(zdoc_tag* doc, int mode) {
  z3dstate* s = doc->foldmodel;
  z3danimation* a = nullptr;
  z3dchange* r = nullptr;
  if (mode == 5) {
    a = findanimation(doc, 1);
    if (a != nullptr) r = a->ahead;
  } else if (mode == 4) {
    r = s->pending;
  } else {
    a = s->curanim;
    if (a != nullptr) r = mode == 2 ? a->behind : a->ahead;
  }
  if (r == nullptr) return 0;
  pushframeundo(doc, r);
  if (mode == 5) {
    // The configuration keeps its placements and fold values; only its
    // bends trade places.
    std::vector<z3dchangedesign> kept;
    for (const z3dchangedesign* e = r->designs; e != nullptr; e = e->next) kept.push_back(*e);
    swapchange(doc, r);
    size_t k = 0;
    for (z3dchangedesign* e = r->designs; e != nullptr && k < kept.size(); e = e->next, ++k) {
      z3dchangedesign* next = e->next;
      *e = kept[k];
      e->next = next;
    }
    for (z3dchangefold* e = r->folds; e != nullptr; e = e->next)
      if (e->fold != nullptr) {
        e->values[0] = e->fold->angle;
        e->values[1] = e->fold->angle2;
        e->values[2] = e->fold->value3;
      }
  } else if (mode == 4) {
    swapchange(doc, r);
    freechange(&s->pending);
  } else if (mode == 2) {
    a->behind = r->next;
    swapchange(doc, r);
    r->next = a->ahead;
    a->ahead = r;
    tradeframeoffset(a, r);
  } else {
    a->ahead = r->next;
    swapchange(doc, r);
    r->next = a->behind;
    a->behind = r;
    tradeframeoffset(a, r);
  }
  if (mode == 2 || mode == 3) {
    // Stepping through the animation carries mated partners along.
    std::vector<zfolddesign*> changed;
    for (const z3dchangedesign* e = r->designs; e != nullptr; e = e->next) addchanged(&changed, e->design);
    for (const z3dchangefold* e = r->folds; e != nullptr; e = e->next) addchanged(&changed, e->design);
    for (const z3dchangecurve* e = r->curves; e != nullptr; e = e->next) addchanged(&changed, e->design);
    if (!changed.empty()) {
      resolvemated(doc, changed);
      clearshadow(doc);
    }
  }
  dropdragbitmap(doc);
  return 1;
}

}  // namespace

int applyconfigurationpose(zdoc_tag* doc) {
  return doc != nullptr && doc->foldmodel != nullptr ? applyframe(doc, 5) : 0;
}
