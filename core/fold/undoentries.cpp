/*
 * Fills, maintains and frees the steps of the 3D undo and redo lists, and holds the design and
 * mesh helpers that go with them. The head of the undo list is the step being recorded; the
 * recording functions append to it and do nothing when handed a null step, so a caller need not
 * test for one. Entries mostly point at live designs, folds and faces, so they have to be pruned
 * or repointed when those are removed or replaced. What has been taken out of the model belongs to
 * the step and is freed with it. Copies of a design are recognised by a shared master, and torn
 * pieces by a shared group number.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/fold/bendpose.h"
#include "core/fold/conlines3d.h"
#include "core/fold/designmoves.h"
#include "core/fold/designsnapshot.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldtransform.h"
#include "core/fold/foldscene.h"
#include "core/fold/replacedesign.h"
#include "core/fold/smoothnormals.h"
#include "core/fold/undo3d.h"
#include "core/model/doc.h"
#include "korvid/context.h"

// Frees only what the step took over. Designs, folds and faces named by the angle, design, link
// and bend entries belong to the model and are left alone.
z3dundostep::~z3dundostep() {
  delete scale;
  for (zaddedmodel& m : models) delete m.kept;
  for (zstepparts& p : removedparts) delete p.kept;
  while (pending != nullptr) {
    zpendingundo* next = pending->next;
    delete pending;
    pending = next;
  }
  freedesignlist(&removed, 0);
  // A nonzero flag means that the step owns the line; with zero the line is not the step's to
  // delete.
  for (zundoconline& c : conlines)
    if (c.flag != 0) delete c.line;
  while (snapshots != nullptr) {
    zdesignsnapshot* next = snapshots->next;
    delete snapshots;
    snapshots = next;
  }
  while (groups != nullptr) {
    zdesignrange* next = groups->next;
    delete groups;
    groups = next;
  }
}

z3dundostep* open3dundostep(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return nullptr;
  return doc->foldmodel->undohead;
}

// Merges just the first pending record into the step, so several pending records need several
// calls. Its angles go in front as one block with their order kept, matching the newest-first
// order of recordfold; its designs go to the end.
void closependingundo(zdoc_tag* doc) {
  z3dundostep* undo = open3dundostep(doc);
  if (undo == nullptr || undo->pending == nullptr) return;
  zpendingundo* p = undo->pending;
  undo->pending = p->next;
  undo->angles.insert(undo->angles.begin(), p->angles.begin(), p->angles.end());
  undo->designs.insert(undo->designs.end(), p->designs.begin(), p->designs.end());
  delete p;
}

// Entries go in at the front, so reading from the start meets the latest change first. Repeated
// folds are not filtered out: the same fold may have several entries.
void recordfold(z3dundostep* undo, zfolddesign* design, zfold* fold) {
  if (undo == nullptr || fold == nullptr) return;
  undo->angles.insert(undo->angles.begin(), {design, fold, fold->angle, fold->angle2, fold->value3});
}

void recordlink(z3dundostep* undo, zfolddesign* design, zlinkentry* link) {
  if (undo == nullptr || design == nullptr || link == nullptr) return;
  // The first record of a link wins. A second one would store the state after an earlier change in
  // the same step.
  for (const zundolink& e : undo->links)
    if (e.link == link) return;
  undo->links.push_back({design, link, {link->anchor[0], link->anchor[1]}, link->placement});
}

void recorddesign(z3dundostep* undo, zfolddesign* design) {
  if (undo == nullptr || design == nullptr) return;
  // The design must already be out of the document's list, because its link is cut here and the
  // step owns it from now on.
  design->next = nullptr;
  zfolddesign** at = &undo->removed;
  while (*at != nullptr) at = &(*at)->next;
  *at = design;
}

void recordgroups(zdoc_tag* doc, z3dundostep* undo, int n) {
  if (undo == nullptr || doc == nullptr || doc->foldmodel == nullptr) return;
  zdesignrange** at = &undo->groups;
  while (*at != nullptr) at = &(*at)->next;
  for (const zdesignrange* g = doc->foldmodel->ranges; g != nullptr; g = g->next) {
    // Only ranges that start after design n are copied. With n = 3, ranges starting at 2, 4 and 6
    // give copies of the last two, even if the first one reaches past 3.
    if (g->first <= n) continue;
    *at = new zdesignrange{g->first, g->last, g->extentflag, nullptr};
    at = &(*at)->next;
  }
}

// The step takes over the given list and frees the one it held, so the argument must not be that
// same list. With a null step the list stays with the caller.
void setundogroups(zdesignrange* groups, z3dundostep* undo) {
  if (undo == nullptr) return;
  while (undo->groups != nullptr) {
    zdesignrange* next = undo->groups->next;
    delete undo->groups;
    undo->groups = next;
  }
  undo->groups = groups;
}

// Compares addresses without reading the design, so it may be asked about one that has already
// been freed.
bool designexists(zdoc_tag* doc, const zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return false;
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d == design) return true;
  return false;
}

// Counts from 1; a number below 1 or past the end of the list gives null.
zfolddesign* nthdesign(zdoc_tag* doc, int n) {
  if (doc == nullptr || doc->foldmodel == nullptr || n < 1) return nullptr;
  zfolddesign* d = doc->foldmodel->designlist;
  for (int i = 1; d != nullptr && i < n; ++i) d = d->next;
  return d;
}

namespace {

// Searches the working folds, not foldlist, so a fold that is only in foldlist counts as absent.
bool foldindoc(zdoc_tag* doc, const zfold* fold) {
  if (fold == nullptr || doc == nullptr || doc->foldmodel == nullptr) return false;
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    for (const zfold* f = d->workingfolds; f != nullptr; f = f->working)
      if (f == fold) return true;
  return false;
}

}  // namespace

bool foldinanydesign(const zfold* fold) { return foldindoc(getcurdoc(), fold); }

void pruneundorecord(zdoc_tag* doc, int clear, z3dundostep* undo) {
  if (undo == nullptr) return;
  // Entries still pending name the same designs and folds: they would
  // outlive them as well.
  auto prune = [&](std::vector<zundodesign>& ds, std::vector<zundoangle>& fs) {
    ds.erase(std::remove_if(ds.begin(), ds.end(), [&](const zundodesign& e) { return !designexists(doc, e.design); }),
             ds.end());
    if (clear != 0)
      for (zundodesign& e : ds) e.baseface = 0;
    // Pointers are only compared here: a gone fold may be freed already.
    fs.erase(std::remove_if(fs.begin(), fs.end(), [&](const zundoangle& e) { return !foldindoc(doc, e.fold); }),
             fs.end());
  };
  prune(undo->designs, undo->angles);
  for (zpendingundo* p = undo->pending; p != nullptr; p = p->next) prune(p->designs, p->angles);
}

zfolddesign* groupmaindesign(zdoc_tag* doc, zfolddesign* design, bool* hasgroup) {
  // Set before the early return, so the caller gets an answer for a null or ungrouped design too.
  if (hasgroup != nullptr) *hasgroup = design != nullptr && design->teargroup != 0;
  if (design == nullptr || design->tearpart == 0 || doc == nullptr || doc->foldmodel == nullptr) return design;
  zfolddesign* main = design;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->teargroup == design->teargroup && d->tearpart == 0) main = d;
  return main;
}

void usegroupmain(zdoc_tag* doc, zfolddesign** design) {
  if (design != nullptr) *design = groupmaindesign(doc, *design, nullptr);
}

bool groupshown(zdoc_tag* doc, const zfolddesign* design) {
  if (design == nullptr || design->teargroup == 0 || doc == nullptr || doc->foldmodel == nullptr) return false;
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->teargroup == design->teargroup && d->invisible == 0) return true;
  return false;
}

int groupnumberfor(zdoc_tag* doc, const zfolddesign* design, const zfolddesign* other) {
  if (other == nullptr || other->teargroup <= 0) return 0;
  if (design != nullptr && design->teargroup > 0) return design->teargroup;
  int highest = 0;
  if (doc != nullptr && doc->foldmodel != nullptr)
    for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr && d != other; d = d->next)
      highest = std::max<int>(highest, d->teargroup);
  return highest + 1;
}

void recordconline(z3dundostep* undo, z3dconlinerec* line, int16_t kind, int16_t flag) {
  if (undo == nullptr || line == nullptr) return;
  // The midpoint of the flat line is stored too: ends (0, 0) and (4, 2) give (2, 1).
  undo->conlines.push_back({line, kind, flag,
                            {(line->flatstart[0] + line->flatend[0]) / 2, (line->flatstart[1] + line->flatend[1]) / 2}});
}

void recordsolidpart(z3dundostep* undo, int32_t model, int32_t part, const z3dmesh* mesh) {
  if (undo == nullptr || mesh == nullptr || mesh->hasvectors == 0) return;
  undo->parts.push_back({model, part, mesh->hasvectors, mesh->vectors});
}

void recomputepartnormals(z3dmesh* part) {
  if (part == nullptr) return;
  part->hasvectors = 0;
  part->vectors.clear();
  smoothnormals(part);
}

void transformsolid(const zmatrix3d& t, bool normals, z3dmodel* solid) {
  if (solid == nullptr) return;
  const float* m = t.m;
  auto turn = [&](float* p, bool move) {
    const float x = p[0], y = p[1], z = p[2];
    // The matrix is stored by columns, with the shift in m[9] to m[11]. Normals are directions and
    // must not be shifted. The old x, y and z are copied first because p is overwritten during the
    // loop.
    for (int r = 0; r < 3; ++r) p[r] = m[r] * x + m[3 + r] * y + m[6 + r] * z + (move ? m[9 + r] : 0.0f);
  };
  for (z3dmesh& part : solid->meshes) {
    for (size_t i = 0; i + 2 < part.vertices.size(); i += 3) turn(&part.vertices[i], true);
    if (!normals || part.hasvectors == 0) continue;
    for (size_t i = 0; i + 2 < part.vectors.size(); i += 3) {
      float* n = &part.vectors[i];
      turn(n, false);
      // A scaling matrix changes the length: doubling turns (0, 0, 1) into (0, 0, 2), which is
      // brought back to length 1. A normal of almost no length is left as it is, to avoid dividing
      // by zero.
      const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (l > 1e-12f)
        for (int r = 0; r < 3; ++r) n[r] /= l;
    }
  }
}

// Replaces the design by the first other listed one that shares its vertex data or, if it has
// none, its master. Without a match it stays unchanged. The listed designs are read here, so they
// must still exist.
void findcopypartner(const std::vector<zundodesign>& list, zfolddesign** design) {
  if (design == nullptr || *design == nullptr) return;
  const zfolddesign* d = *design;
  const zfolddesign* master = d->masterp != nullptr ? d->masterp : d;
  for (const zundodesign& e : list) {
    const zfolddesign* c = e.design;
    if (c == nullptr || c == d) continue;
    const bool partner = d->vertexdata != nullptr ? c->vertexdata == d->vertexdata
                                                  : (c->masterp != nullptr ? c->masterp : c) == master;
    if (partner) {
      *design = e.design;
      return;
    }
  }
}

zfolddesign* pairednewdesign(const std::vector<zreplacepair>& table, size_t first, size_t end,
                             const zfolddesign* old) {
  zfolddesign* found = nullptr;
  // The search runs on to the end, so the last match wins: pairs A-B and A-C give C for A. The end
  // is clipped to the table size.
  for (size_t i = first; i < end && i < table.size(); ++i)
    if (table[i].old == old) found = table[i].fresh;
  return found;
}

namespace {

// Numbers faces from 1, which leaves 0 to mean that the face is null or not in this design.
int facenumber(const zfolddesign* d, const zfoldface* face) {
  int n = 1;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next, ++n)
    if (f == face) return n;
  return 0;
}

}  // namespace

void setbasefacenumbers(zdoc_tag* doc, z3dundostep* undo) {
  (void)doc;
  if (undo == nullptr) return;
  for (zundodesign& e : undo->designs)
    if (e.design != nullptr) e.baseface = facenumber(e.design, e.design->basefacep);
}

void repointundorefs(zdoc_tag* doc, zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return;
  for (z3dundostep* head : {doc->foldmodel->undohead, doc->foldmodel->redohead})
    for (z3dundostep* u = head; u != nullptr; u = u->next) {
      for (zundoangle& e : u->angles) {
        e.design = design;
        if (design->foldlist != nullptr && e.fold != nullptr) e.fold = nearestfoldto(design, e.fold);
      }
      for (zundobend& b : u->bends) {
        if (b.face == nullptr) continue;
        // Design and face change together; a bend without a matching face keeps both old values.
        if (zfoldface* f = matchitembyplace(b.face, design->facelist); f != nullptr) {
          b.design = design;
          b.face = f;
        }
      }
    }
}

z3ddim* recorddimchange(z3dundostep* undo, z3ddim* dim, int mode) {
  if (undo == nullptr || dim == nullptr) return nullptr;
  zdimundo entry;
  // Mode 3 is stored as kind 1, mode 1 as kind 2 and any other mode as kind 3.
  entry.kind = mode == 3 ? 1 : mode == 1 ? 2 : 3;
  entry.dim = *dim;
  undo->dims.push_back(entry);
  // Mode 1 uses up the caller's dimension, which is why the copy is made first. The caller must go
  // on with the returned pointer to the stored copy.
  if (mode == 1) delete dim;
  return mode == 3 ? nullptr : &undo->dims.back().dim;
}

void setdesignpositions(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d->vertexdata != nullptr) continue;
    // A design without a master becomes its own, so copies all get the number of their shared
    // master.
    if (d->masterp == nullptr) d->masterp = d;
    d->designnumber = getdesignnumber(doc, d->masterp);
  }
}

void repointcopyfolds(zdoc_tag* doc, zfolddesign* design, const zfoldface* oldface, const zfoldface* newface) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return;
  const zfolddesign* master = design->masterp != nullptr ? design->masterp : design;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if ((d->masterp != nullptr ? d->masterp : d) != master) continue;
    // Each copy has faces of its own, so both faces are translated into that copy before its folds
    // are compared. The design itself is among those visited.
    zfoldface* from = parallelface(design, d, oldface);
    zfoldface* to = parallelface(design, d, newface);
    if (from == nullptr || to == nullptr) continue;
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
      if (f->firstface == from) f->firstface = to;
      else if (f->secondface == from) f->secondface = to;
    }
  }
}

void resetfoldstate(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return;
  std::vector<std::array<float, 2>> creases;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->excluded == 1) f->excluded = 0;
    // Crease positions are noted before the base face is set again, since the folds may be
    // different objects afterwards. A fold within 0.005 on both axes gets the kind back: a crease
    // at x = 1.000 matches 1.004 but not 1.006.
    if (f->linekind == 5) creases.push_back({f->refpoint[0], f->refpoint[1]});
  }
  makebaseface(doc, design, design->basefacep, 2);
  // The pose leaves out the folds the new fold order keeps out again.
  reposedesign(doc, design);
  // The order may have split and joined folds again: the crease kind goes
  // by where the fold stands, not by the record.
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    for (const std::array<float, 2>& p : creases)
      if (std::fabs(f->refpoint[0] - p[0]) <= 0.005f && std::fabs(f->refpoint[1] - p[1]) <= 0.005f) {
        f->linekind = 5;
        break;
      }
}

void refreshmeshes(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  z3dstate* s = doc->foldmodel;
  // One design without faces stops the whole refresh before any mesh is released. The loop below
  // relies on this when it reads the first face.
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (d->facelist == nullptr) {
      s->edgemeshflag = 0;
      return;
    }
  bool any = false;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    // The first face's mesh decides for the whole design.
    const zfacemesh* first = d->facelist->mesh;
    if (first == nullptr || first->ready != 0) continue;
    // The records go back to their pool as ready ones, the state a taken
    // record starts in.
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
      if (f->mesh != nullptr && f->mesh->inpool == 0) f->mesh->ready = 1;
    releasefacemeshes(doc, d);
    any = true;
  }
  if (any) refreshall3d(doc);
}

// Moves the mesh into one owned by the step, leaving the caller's part emptied but still in its
// place. With a null step nothing is moved.
void undoremovepart(z3dundostep* undo, int32_t model, size_t place, z3dmesh&& part) {
  if (undo == nullptr) return;
  undo->removedparts.push_back({model, place, new z3dmesh(std::move(part))});
}
