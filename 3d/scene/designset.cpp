#include "3d/scene/designset.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "3d/edit/arrayrefresh.h"
#include "3d/render/foldmodelservices.h"
#include "3d/scene/drag3d.h"
#include "3d/scene/mirrorrebuild.h"
#include "3d/scene/selection.h"
#include "3d/scene/snaplines.h"
#include "core/model/itemlist.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/editservices.h"
#include "core/fold/designsecs.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/frameposes.h"
#include "core/fold/gluegroups.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/selqueries.h"
#include "core/fold/solidgroups.h"
#include "core/fold/toolrecords.h"
#include "core/fold/undo3d.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

bool finite3(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

zfolddesign* masterof(zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

// The selected designs in design-list order, each once.
std::vector<zfolddesign*> selecteddesigns(z3dstate* s) {
  std::vector<zfolddesign*> out;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (design3dselected(s, d)) out.push_back(d);
  return out;
}

void clearselection(z3dstate* s) {
  freesellist(&s->designselection);
  refreshselstate3d(s);
}

// The designs, none of them selected yet, join the selection at its end:
// one walk of the list however many there are.
void selectdesigns(zdoc_tag* doc, const std::vector<zfolddesign*>& designs) {
  z3dstate* s = doc->foldmodel;
  zselnode3d** tail = &s->designselection;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (zfolddesign* d : designs) {
    zselnode3d* n = newselnode();
    n->design = d;
    *tail = n;
    tail = &n->next;
    d->selected = 1;
  }
  s->hasselection = s->designselection != nullptr ? 1 : 0;
  s->selshown = 1;
  dropdragbitmap(doc);
}

int facenumber(const zfolddesign* d, const zfoldface* face) {
  int k = 1;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next, ++k)
    if (f == face) return k;
  return 0;
}

zfoldface* nthface(zfolddesign* d, int n) {
  zfoldface* f = d->facelist;
  for (int k = 1; f != nullptr && k < n; ++k) f = f->next;
  return n > 0 ? f : nullptr;
}

}  // namespace

zfolddesign* duplicatedesign(zdoc_tag* doc, zfolddesign* s) {
  if (doc == nullptr || doc->foldmodel == nullptr || s == nullptr) return nullptr;
  zfolddesign* c = newfolddesign();
  // What the design owns is copied piece by piece; the flat design's
  // sections and the placed model are shared. A lofted body's copy shares
  // the model's print groups too: they stay in the body's section, and its
  // copy's section stays empty until the body goes and hands them over.
  // The board, grain, flute and print flags as every copy of a design
  // takes them; the GPU data is the copy's own, made when it is drawn.
  copydesignproperties(s, true, c);
  c->meshbuffers = nullptr;
  c->vertexdata = nullptr;
  c->thickness = s->thickness;
  c->thickness2 = s->thickness2;
  std::memcpy(c->reals3, s->reals3, sizeof c->reals3);
  c->outside = s->outside;
  c->inside = s->inside;
  c->colour1 = s->colour1;
  c->colour2 = s->colour2;
  c->transparency = s->transparency;
  c->model = s->model;
  c->transform = s->transform;
  c->invisible = s->invisible;
  c->sourcedoc = s->sourcedoc;
  c->flatorigin[0] = s->flatorigin[0];
  c->flatorigin[1] = s->flatorigin[1];
  std::memcpy(c->flutecode, s->flutecode, sizeof c->flutecode);
  std::memcpy(c->boarddesc, s->boarddesc, sizeof c->boarddesc);
  std::memcpy(c->designname, s->designname, sizeof c->designname);
  // The extra items are the copy's own, so that either design can go alone;
  // the print settings and flag word go with them.
  c->itemlist = icopyitemlist_impl(s->itemlist, nullptr);
  c->flagword = s->flagword;
  c->printcount = s->printcount;
  c->printreals[0] = s->printreals[0];
  c->printreals[1] = s->printreals[1];
  c->printcolours[0] = s->printcolours[0];
  c->printcolours[1] = s->printcolours[1];
  c->facesection = s->facesection;
  // A folded design that names no master is its own: the copy names it.
  if (s->master == 0 && s->model == 0) {
    int n = 1;
    for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr && d != s; d = d->next) ++n;
    s->master = n;
  }
  c->masterp = masterof(s);
  if (s->model == 0) {
    c->master = s->master;
    c->designnumber = s->designnumber;
  }
  copydesignfaces(s, c);
  copydesignfolds(doc, s, c, true, true, nullptr, nullptr);
  // Its mate folds, glue flaps and bends, as the original has them.
  copydesignflaps(s, c);
  copybenddata(s, c);
  c->basefacep = nthface(c, facenumber(s, s->basefacep));
  c->baseface = s->baseface;
  countfoldsfaces(c);
  appenddesign(doc->foldmodel, c);
  return c;
}

namespace {

// Copies the selected designs count times, each copy placed by place(i,
// original, copy); one undo step, or with joinopen the step already open.
// Nothing is made for a count the design list cannot take.
// finish runs once the copies have their sections, inside the step.
template <typename Place>
std::vector<zfolddesign*> copyselectionby(zdoc_tag* doc, int count, Place place, bool joinopen = false,
                                          const std::function<void()>& finish = nullptr) {
  std::vector<zfolddesign*> made;
  if (doc == nullptr || doc->foldmodel == nullptr || count < 1 || count > kMaxCopies3d) return made;
  z3dstate* s = doc->foldmodel;
  const std::vector<zfolddesign*> sel = selecteddesigns(s);
  if (sel.empty()) return made;
  const int oldcount = designcount(doc);
  if (static_cast<long long>(count) * static_cast<long long>(sel.size()) + oldcount > kMaxCopies3d) return made;
  // The array copy tool's open step takes its copies too.
  z3dundostep* undo = push3dundo(s, 1);
  const bool own = undo != nullptr;
  if (!own && joinopen) undo = getopenundo(doc);
  if (undo == nullptr) return made;
  made.reserve(static_cast<size_t>(count) * sel.size());
  for (int i = 1; i <= count; ++i)
    for (zfolddesign* d : sel) {
      zfolddesign* c = duplicatedesign(doc, d);
      place(i, d, c);
      recordaddeddesign(undo, c);
      posenewdesign(doc, c);
      made.push_back(c);
    }
  // Every design owns a "D%d" section in list order; the numbering drops
  // to steps of 1 when steps of 10 would run out.
  adddesignsecs(doc, nullptr, oldcount, 1, static_cast<int>(made.size()));
  s->bboxpending = 0;
  if (finish) finish();
  recordgroups(doc, undo, oldcount);
  if (own) trim3dundo(doc);
  dropdragbitmap(doc);
  return made;
}

void selectcopies(zdoc_tag* doc, const std::vector<zfolddesign*>& made) {
  if (made.empty()) return;
  clearselection(doc->foldmodel);
  selectdesigns(doc, made);
}

// A placed model mirrored: the copy gets a model of its own whose points
// are mirrored in x with every polygon run reversed, so that its faces
// still face outwards; its placement takes the mirror on the model's side,
// which leaves it a turn, not a reflection.
void mirrorsolid(zdoc_tag* doc, zfolddesign* c, const zmatrix3d& mirror) {
  std::vector<z3dmodel>& models = doc->foldmodel->scene.models;
  if (c->model <= 0 || c->model > static_cast<int>(models.size())) return;
  z3dmodel m = models[static_cast<size_t>(c->model - 1)];
  for (z3dmesh& part : m.meshes) {
    for (size_t k = 0; k < part.vertices.size(); k += 3) part.vertices[k] = -part.vertices[k];
    if (part.hasvectors)
      for (size_t k = 0; k < part.vectors.size(); k += 3) part.vectors[k] = -part.vectors[k];
    const size_t runs = part.offsets.size();
    for (size_t k = 0; k + 1 < runs; ++k) {
      const size_t a = static_cast<size_t>(std::max(0, part.offsets[k]));
      const size_t b = static_cast<size_t>(std::max(0, part.offsets[k + 1]));
      if (a < b && b <= part.indices.size())
        std::reverse(part.indices.begin() + static_cast<std::ptrdiff_t>(a),
                     part.indices.begin() + static_cast<std::ptrdiff_t>(b));
    }
  }
  models.push_back(std::move(m));
  c->model = static_cast<int32_t>(models.size());
  recordaddedmodel(getopenundo(doc), c);
  zmatrix3d t = followedby(c->transform, mirror);
  for (int k = 0; k < 3; ++k) t.m[k] = -t.m[k];
  c->transform = t;
}

}  // namespace

bool mirrorcopytransform(const zdoc_tag* doc, float distance, zmatrix3d* out) {
  if (doc == nullptr || doc->foldmodel == nullptr || out == nullptr || !std::isfinite(distance)) return false;
  const z3dstate* s = doc->foldmodel;
  const double l = std::hypot(s->axisvec[0], s->axisvec[1], s->axisvec[2]);
  if (!(l > 1e-6) || !std::isfinite(l)) return false;
  const double n[3] = {s->axisvec[0] / l, s->axisvec[1] / l, s->axisvec[2] / l};
  double along = 0.0;
  for (int k = 0; k < 3; ++k) along += s->pickpt[k] * n[k];
  if (!std::isfinite(along)) return false;
  // The mirror in the plane through the axis point across the axis, then
  // the distance along the axis: the same as the mirror in the plane half
  // the distance on.
  zmatrix3d m;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m.m[c * 3 + r] = static_cast<float>((r == c ? 1.0 : 0.0) - 2.0 * n[r] * n[c]);
  for (int k = 0; k < 3; ++k) m.m[9 + k] = static_cast<float>((2.0 * along + distance) * n[k]);
  *out = m;
  return true;
}

int copyselection3d(zdoc_tag* doc, int count, float dx, float dy, float dz) {
  if (!finite3(dx, dy, dz)) return 0;
  const std::vector<zfolddesign*> made = copyselectionby(doc, count, [&](int i, zfolddesign*, zfolddesign* c) {
    shiftdesign(doc, c, dx * static_cast<float>(i), dy * static_cast<float>(i), dz * static_cast<float>(i));
  });
  selectcopies(doc, made);
  return static_cast<int>(made.size());
}

bool mirrorableselection3d(const zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return false;
  const z3dstate* s = doc->foldmodel;
  bool any = false;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (!design3dselected(s, d)) continue;
    any = true;
    if (d->model > 0) continue;
    if (!mirrorablefolded(d) && !mirrorrebuildable(d)) return false;
    // A glued body is mirrored whole: a copy glued to a design left
    // unmirrored could not stand glued to it.
    if (d->gluegroup != nullptr)
      for (const zfolddesign* g : d->gluegroup->designs)
        if (!design3dselected(s, g)) return false;
  }
  return any;
}

int mirrorselection3d(zdoc_tag* doc, float distance) {
  zmatrix3d mirror;
  if (!mirrorcopytransform(doc, distance, &mirror)) return 0;
  // A folded design is mirrored through its flat design: a plain one
  // record by record, one with bends or curved folds by converting its
  // mirrored flat design again. One that can be neither is not copied at
  // all, nor part of a glued body.
  if (!mirrorableselection3d(doc)) {
    if (doc->foldmodel->designselection != nullptr) setmsg("MIRFLD");
    return 0;
  }
  // Designs that are converted again are converted first: one whose
  // conversion fails refuses the whole mirror before anything is copied.
  std::vector<std::unique_ptr<zmirrorconversion>> conversions;
  for (zfolddesign* d : selecteddesigns(doc->foldmodel)) {
    if (d->model > 0 || mirrorablefolded(d)) continue;
    conversions.push_back(std::make_unique<zmirrorconversion>(d));
    if (!conversions.back()->ready()) {
      setmsg("MIRFLD");
      return 0;
    }
  }
  auto conversionof = [&](const zfolddesign* d) -> zmirrorconversion* {
    for (const auto& c : conversions)
      if (c->original() == d) return c.get();
    return nullptr;
  };
  std::vector<std::pair<zfolddesign*, zfolddesign*>> folded;
  const std::vector<zfolddesign*> made = copyselectionby(
      doc, 1,
      [&](int, zfolddesign* d, zfolddesign* c) {
        if (c->model > 0) mirrorsolid(doc, c, mirror);
        else folded.emplace_back(d, c);
      },
      false,
      [&] {
        for (const auto& [d, c] : folded)
          if (zmirrorconversion* m = conversionof(d)) m->apply(doc, c, mirror);
          else mirrorfoldedcopy(doc, d, c, mirror);
        mirrorteargroups(doc, folded);
        // The frames took the copies' poses before they were mirrored.
        for (const auto& [d, c] : folded) posenewdesign(doc, c);
        // Glued copies form their own body, as their originals do.
        if (mirrorlinks(folded) > 0) formgluegroups(doc);
      });
  selectcopies(doc, made);
  return static_cast<int>(made.size());
}

int arraycopyselection3d(zdoc_tag* doc, float step) {
  if (doc == nullptr || doc->foldmodel == nullptr || !std::isfinite(step)) return 0;
  const zarraycopy* a = doc->foldmodel->arraycopydata;
  const int copies = arraycopycount(a);
  if (copies < 1) return 0;
  const float* axis = doc->foldmodel->axisvec;
  // The array keeps its selection: the tool goes on with the originals.
  const std::vector<zfolddesign*> made = copyselectionby(doc, copies, [&](int i, zfolddesign*, zfolddesign* c) {
    float v[3] = {0, 0, 0};
    arraycopyoffset(a, i, v);
    const float f = static_cast<float>(i) * step;
    shiftdesign(doc, c, v[0] + f * axis[0], v[1] + f * axis[1], v[2] + f * axis[2]);
  }, true);
  return static_cast<int>(made.size());
}

// After the selection moved as a whole: the designs glued to it follow
// (closures of the selected folds and designs solved again), and the
// shadow, cast from where they stood, goes.
static void settlemoveddesigns(zdoc_tag* doc) {
  refoldselectedgroups(doc);
  iClearShadow_impl(doc);
}

bool moveselection3d(zdoc_tag* doc, float dx, float dy, float dz) {
  if (doc == nullptr || doc->foldmodel == nullptr || !finite3(dx, dy, dz)) return false;
  z3dstate* s = doc->foldmodel;
  const std::vector<zfolddesign*> sel = selecteddesigns(s);
  if (sel.empty()) return false;
  if (push3dundo(s, 1) == nullptr) return false;
  takeselposes(doc);
  for (zfolddesign* d : sel) shiftdesign(doc, d, dx, dy, dz);
  settlemoveddesigns(doc);
  const float offset[3] = {dx, dy, dz};
  carrycollisionstops(doc, offset);
  trim3dundo(doc);
  // A plane picked for dragging over no longer lies where the designs are.
  deleteplanedrag(&s->planedragdata);
  dropdragbitmap(doc);
  s->bboxpending = 0;
  return true;
}

bool rotateselection3d(zdoc_tag* doc, const float point[3], const float axis[3], float angle) {
  if (doc == nullptr || doc->foldmodel == nullptr || !std::isfinite(angle)) return false;
  if (!finite3(point[0], point[1], point[2]) || !finite3(axis[0], axis[1], axis[2])) return false;
  const zpt3 a = {axis[0], axis[1], axis[2]};
  if (!(vec3::len(a) > 1e-6f)) return false;
  z3dstate* s = doc->foldmodel;
  const std::vector<zfolddesign*> sel = selecteddesigns(s);
  if (sel.empty()) return false;
  const zpt3 u = vec3::unitover(a);
  const float ua[3] = {u.x, u.y, u.z};
  // The fold turn is flat at pi: a turn by the angle is the fold turn of
  // the angle plus pi.
  const zmatrix3d t = foldrotation3d(ua, point, angle + 3.14159265f);
  if (push3dundo(s, 1) == nullptr) return false;
  takeselposes(doc);
  for (zfolddesign* d : sel) transformdesign(t, d);
  settlemoveddesigns(doc);
  carrycollisionstops(doc, nullptr);
  trim3dundo(doc);
  dropdragbitmap(doc);
  s->bboxpending = 0;
  return true;
}

bool groupselection3d(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return false;
  z3dstate* s = doc->foldmodel;
  std::vector<zfolddesign*> all, sel, rest;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    all.push_back(d);
    (design3dselected(s, d) ? sel : rest).push_back(d);
  }
  if (sel.size() < 2) return false;
  // Already exactly one group: a range that covers the selection and no
  // more.
  for (const zdesignrange* r = s->ranges; r != nullptr; r = r->next) {
    if (r->last - r->first + 1 != static_cast<int>(sel.size())) continue;
    bool same = true;
    for (zfolddesign* d : sel) {
      const int k = designposition(s->designlist, d);
      same = same && k >= r->first && k <= r->last;
    }
    if (same) return false;
  }
  z3dundostep* undo = push3dundo(s, 1);
  if (undo == nullptr) return false;
  recordgroups(doc, undo, 0);
  undo->order = all;
  undo->groupsall = 1;
  // New numbers: the unselected designs first, the selected ones last, each
  // part in its old order; existing ranges follow their designs.
  std::vector<int> newnumber(all.size() + 1, 0);
  {
    int k = 0;
    for (zfolddesign* d : rest) newnumber[designposition(s->designlist, d)] = ++k;
    for (zfolddesign* d : sel) newnumber[designposition(s->designlist, d)] = ++k;
  }
  for (zdesignrange* r = s->ranges; r != nullptr; r = r->next) {
    if (r->first >= 1 && r->first < static_cast<int>(newnumber.size())) r->first = static_cast<int16_t>(newnumber[r->first]);
    if (r->last >= 1 && r->last < static_cast<int>(newnumber.size())) r->last = static_cast<int16_t>(newnumber[r->last]);
    if (r->first > r->last) std::swap(r->first, r->last);
  }
  zfolddesign** tail = &s->designlist;
  for (zfolddesign* d : rest) {
    *tail = d;
    tail = &d->next;
  }
  for (zfolddesign* d : sel) {
    *tail = d;
    tail = &d->next;
  }
  *tail = nullptr;
  s->ranges = new zdesignrange{static_cast<int16_t>(rest.size() + 1), static_cast<int16_t>(all.size()), 1, s->ranges};
  // The step restores the old ranges and the old design order, so that the
  // ranges' numbers name the same designs again after the undo.
  trim3dundo(doc);
  clearselection(s);
  selectdesigns(doc, sel);
  dropdragbitmap(doc);
  return true;
}

int selectedkinds3d(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  int kinds = 0;
  for (zselnode3d* n = doc->foldmodel->designselection; n != nullptr; n = n->next) {
    if (n->design == nullptr) continue;
    // Placed models and glued bodies are solids; folded designs cartons.
    kinds |= n->design->vertexdata != nullptr || n->design->model > 0 || n->design->gluegroup != nullptr ? 2 : 1;
  }
  return kinds;
}

void regroupfordelete(zdoc_tag* doc, z3dundostep* undo) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  // New numbers as if the selected designs went to the end of the list.
  std::vector<int> number(1, 0);
  int kept = 0;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    number.push_back(0);
    if (!design3dselected(s, d)) number.back() = ++kept;
  }
  int k = kept, n = 0;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    ++n;
    if (design3dselected(s, d)) number[n] = ++k;
  }
  const int count = static_cast<int>(number.size()) - 1;
  zdesignrange* gone = nullptr;
  zdesignrange** gonetail = &gone;
  for (zdesignrange** r = &s->ranges; *r != nullptr;) {
    zdesignrange* g = *r;
    if (g->first >= 1 && g->first <= count) g->first = static_cast<int16_t>(number[g->first]);
    if (g->last >= 1 && g->last <= count) g->last = static_cast<int16_t>(number[g->last]);
    if (g->first > kept) {
      *r = g->next;
      g->next = nullptr;
      *gonetail = g;
      gonetail = &g->next;
    } else {
      r = &g->next;
    }
  }
  // The step owns the groups that went; without a step they are freed.
  if (undo != nullptr) {
    zdesignrange** tail = &undo->groups;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = gone;
  } else {
    while (gone != nullptr) {
      zdesignrange* next = gone->next;
      delete gone;
      gone = next;
    }
  }
}

void dropgroupsbeyond(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  const int n = designcount(doc);
  for (zdesignrange** r = &doc->foldmodel->ranges; *r != nullptr;) {
    if ((*r)->first > n || (*r)->last > n) {
      zdesignrange* g = *r;
      *r = g->next;
      delete g;
    } else {
      r = &(*r)->next;
    }
  }
}

void mastersfirst(zfolddesign** list) {
  if (list == nullptr) return;
  auto position = [&](const zfolddesign* d) {
    int k = 0;
    for (const zfolddesign* p = *list; p != nullptr; p = p->next, ++k)
      if (p == d) return k;
    return -1;
  };
  // Each pass moves one master that stands after a copy of it to the
  // front; a master moved once never stands after its copies again.
  for (;;) {
    zfolddesign* late = nullptr;
    int k = 0;
    for (zfolddesign* d = *list; d != nullptr; d = d->next, ++k)
      if (d->masterp != nullptr && d->masterp != d && position(d->masterp) > k) late = d->masterp;
    if (late == nullptr) return;
    for (zfolddesign** p = list; *p != nullptr; p = &(*p)->next)
      if (*p == late) {
        *p = late->next;
        break;
      }
    late->next = *list;
    *list = late;
  }
}

// ---------------------------------------------------------------- services

// Copies and turns take whole designs: parts picked in them are let go.
void icopy3doffset_impl(float dx, float dy, float dz) {
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->designselection != nullptr) reorderdesignsel(doc);
  droppieceselection(doc);
  copyselection3d(getcurdoc(), 1, dx, dy, dz);
}

void icopy3ddesigns_impl(int mirror, int count, float step) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr || !std::isfinite(step)) return;
  if (doc->foldmodel->designselection != nullptr) reorderdesignsel(doc);
  droppieceselection(doc);
  z3dstate* s = doc->foldmodel;
  int made = 0;
  if (s->arraycopydata != nullptr) made = arraycopyselection3d(doc, step);
  else if (mirror != 0) made = mirrorselection3d(doc, step);
  else made = copyselection3d(doc, count, s->axisvec[0] * step, s->axisvec[1] * step, s->axisvec[2] * step);
  if (made == 0) return;
  // The axis goes on with the first copy, so that the next copy starts
  // from there.
  for (int i = 0; i < 3; ++i) {
    s->pickpt[i] += s->axisvec[i] * step;
    drag3d().axisorigin[i] = s->pickpt[i];
  }
}

void idel3ddesign_impl(zfolddesign* design) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr || !designexists(doc, design)) return;
  z3dundostep* undo = push3dundo(doc->foldmodel, 1);
  if (undo == nullptr) return;
  dropsnaplines3d(doc, design);
  dropdesignconlines(doc, design, nullptr);
  deletedesign(doc, design, undo);
  trim3dundo(doc);
  refreshselstate3d(doc->foldmodel);
}

void idel3ddesigns_impl() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr || doc->foldmodel->designselection == nullptr) return;
  z3dstate* s = doc->foldmodel;
  z3dundostep* undo = push3dundo(s, 1);
  if (undo == nullptr) return;
  if (partselected(s->designselection)) {
    // Parts picked out of a model leave the model, its snap lines and its
    // con-lines standing.
    deleteselparts(doc, undo);
  } else {
    regroupfordelete(doc, undo);
    // Snap lines and con-lines go with the designs they are held with.
    for (zfolddesign* d : selecteddesigns(s)) dropsnaplines3d(doc, d);
    dropselectionconlines(doc);
    deletedesigns(doc, undo);
  }
  trim3dundo(doc);
  clearselection(s);
}

void igroup3d_impl() {
  zdoc_tag* doc = getcurdoc();
  // Parts picked out of placed models are gathered into a model of their
  // own. Models and their numbers change under the steps kept so far,
  // which could no longer be applied: the undo history ends here.
  if (doc != nullptr && doc->foldmodel != nullptr && partselected(doc->foldmodel->designselection)) {
    free3dundo(doc);
    groupsolidparts(doc);
    return;
  }
  groupselection3d(doc);
}

int iget3dNumberDes_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  int n = 0;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->masterp == nullptr || d->masterp == d) ++n;
  return n + static_cast<int>(doc->foldmodel->scene.models.size());
}

int is3dheavy(zdoc_tag* doc) {
  const int n = iget3dNumberDes_impl(doc);
  if (n > 20) return 1;
  if (n <= 0) return 0;
  // Texture memory counts in whole megabytes, each design's share cut off.
  int64_t texture = 0, polygons = 0, copies = 0, load = 0;
  for (int k = 1; k <= n; ++k) {
    z3ddesdata data;
    if (iget3dDesData_impl(doc, k, &data) == 0) continue;
    if (std::isfinite(data.texturemb) && data.texturemb > 0.0f)
      texture = static_cast<int64_t>(static_cast<double>(texture) + data.texturemb);
    polygons += data.nsecond;
    copies += data.usecount;
    load += static_cast<int64_t>(data.usecount) * data.nsecond;
  }
  return texture > 100 || polygons > 50000 || copies > 50 || load > 150000 ? 1 : 0;
}

int iIsSelectedCartons_impl(zdoc_tag* doc) { return selectedkinds3d(doc); }

int iGetSelectedFolddes_impl(zdoc_tag* doc, zfolddesign** design) {
  if (design != nullptr) *design = nullptr;
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  const std::vector<zfolddesign*> sel = selecteddesigns(doc->foldmodel);
  if (sel.empty()) return 0;
  if (design != nullptr) *design = sel.front();
  if (sel.size() > 1) return 3;
  return sel.front()->foldlist != nullptr ? 1 : 2;
}

int iCheck3DExternal_impl() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  const auto& models = doc->foldmodel->scene.models;
  // Glued bodies that came from outside files: 2 when all name one file.
  const std::string* file = nullptr;
  bool differ = false;
  for (zselnode3d* n = doc->foldmodel->designselection; n != nullptr; n = n->next) {
    if (n->design == nullptr || n->design->gluegroup == nullptr || n->design->gluegroup->source.empty()) continue;
    const std::string& f = n->design->gluegroup->source;
    if (file == nullptr) file = &f;
    else if (f != *file) differ = true;
  }
  if (file != nullptr) return differ ? 1 : 2;
  for (zselnode3d* n = doc->foldmodel->designselection; n != nullptr; n = n->next)
    if (n->design != nullptr && n->design->model > 0 && n->design->model <= static_cast<int>(models.size()) &&
        !models[n->design->model - 1].name.empty())
      return 1;
  return 0;
}

int icheckgroup3dexternal_impl() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  const auto& models = s->scene.models;
  const std::vector<zfolddesign*> sel = selecteddesigns(s);
  if (sel.empty()) return 0;
  auto name = [&](const zfolddesign* d) -> const std::string* {
    if (d->model <= 0 || d->model > static_cast<int>(models.size())) return nullptr;
    return &models[d->model - 1].name;
  };
  bool ingroup = false;
  for (zfolddesign* d : sel) {
    int f = 0, l = 0;
    ingroup = ingroup || designrange3d(s, designposition(s->designlist, d), &f, &l);
  }
  const std::string* first = name(sel.front());
  if (!ingroup || first == nullptr || first->empty()) return 0;
  for (zfolddesign* d : sel) {
    const std::string* n = name(d);
    if (n == nullptr || *n != *first) return 0;
  }
  return 1;
}

// ---------------------------------------------------------------- moves

void imove3ddesigns_impl(float distance) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr || !std::isfinite(distance)) return;
  z3dstate* s = doc->foldmodel;
  const float d[3] = {s->axisvec[0] * distance, s->axisvec[1] * distance, s->axisvec[2] * distance};
  if (!moveselection3d(doc, d[0], d[1], d[2])) return;
  // The view stays where it is: the designs move in it.
  if (zview_tag* view = getcurview()) view->fitstate = 0;
  // The axis travels with the designs, and is set up from there next.
  for (int i = 0; i < 3; ++i) {
    s->pickpt[i] += d[i];
    drag3d().axisorigin[i] = s->pickpt[i];
  }
}

bool imove3doffset_impl(float dx, float dy, float dz) { return moveselection3d(getcurdoc(), dx, dy, dz); }

void irotate3ddesigns_impl(float angle) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  droppieceselection(doc);
  if (!rotateselection3d(doc, s->pickpt, s->axisvec, angle)) return;
  if (zview_tag* view = getcurview()) view->fitstate = 0;
}
