// The folding solver's steps as the fold model runs them: the refold's
// preparation, fold domains, bends, pose and copies; the angle of the fold
// selection; the follow-up passes after folds turned; the design a mated
// group is folded from and the placing of a design at its partner's mate.
// Each is made of the solver's own passes; a stand-in installed in gstandins
// (the tests' failing solvers) answers instead.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/bendpoints.h"
#include "core/fold/bendpose.h"
#include "core/fold/bendrulings.h"
#include "core/fold/curvefolds.h"
#include "core/fold/designmoves.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/facedomains.h"
#include "core/fold/faceframe.h"
#include "core/fold/fitfold.h"
#include "core/fold/foldfitting.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldsolver.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/labelhome.h"
#include "core/fold/refold.h"
#include "core/fold/refoldservices.h"
#include "core/fold/release3d.h"
#include "core/model/doc.h"
#include "korvid/context.h"

zrefoldstandins gstandins;

namespace {

constexpr float kDegree = 0.01745329f;

bool hasfacebends(const zfolddesign* d) {
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
    if (f->facebend != nullptr) return true;
  return false;
}

float userangle(const zfold* f, float radians) {
  if (f->reversedangle == 0) return radians;
  return radians == 0.0f ? -1e-7f : -radians;
}

// Two boards glued face to face: the partner's middle stands half of both
// boards away along the mate's face normal, +1 or -1. A label on the inside
// (side 2) has its partner below it. Seen from either mate of a pair the
// answer agrees: mirrored pairs face each other, so both take the same
// side; others take opposite ones, and where neither label says, the
// pair's kind-3 mate lies on top.
float gluedside(const zfoldmate* m, const zfoldmate* p, bool mirrored) {
  const bool min = m->side == 2, pin = p->side == 2;
  if (mirrored) return min || pin ? -1.0f : 1.0f;
  if (min) return -1.0f;
  if (pin) return 1.0f;
  return m->kind == 3 ? -1.0f : 1.0f;
}

// The move that lays the partner's face at its mate onto the mate's face:
// a flat point q of the mate's face and its image under the pair's flat
// transform meet in space. A mirrored pair (both on the inside) turns the
// partner over.
bool matecorrection(zfoldmate* m, zmatrix3d* out) {
  zfoldmate* p = m->partner;
  if (p == nullptr || p->design == nullptr || p->face == nullptr || m->design == nullptr || m->face == nullptr)
    return false;
  const float* t = m->transform;
  const float det = t[0] * t[3] - t[1] * t[2];
  if (!(std::fabs(det) > 1e-6f)) return false;
  zmatrix3d l = kIdentity3d;
  l.m[0] = t[0];
  l.m[1] = t[1];
  l.m[3] = t[2];
  l.m[4] = t[3];
  l.m[8] = det > 0 ? 1.0f : -1.0f;
  l.m[9] = t[4];
  l.m[10] = t[5];
  zmatrix3d fm{}, fp{};
  facexformat(m->design, m->face, zcoord_tag{m->point[0], m->point[1]}, &fm);
  facexformat(p->design, p->face, zcoord_tag{p->point[0], p->point[1]}, &fp);
  zmatrix3d wanted = followedby(inverse3d(l), fm);
  const float off = (m->design->caliper() + p->design->caliper()) / 2 * gluedside(m, p, det < 0);
  if (off != 0.0f && std::isfinite(off)) {
    float n[3] = {fm.m[6], fm.m[7], fm.m[8]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 1e-6f)
      for (int k = 0; k < 3; ++k) wanted.m[9 + k] += off * n[k] / len;
  }
  *out = followedby(inverse3d(fp), wanted);
  return true;
}

bool nearidentity(const zmatrix3d& c) {
  for (int k = 0; k < 12; ++k)
    if (std::fabs(c.m[k] - kIdentity3d.m[k]) > (k < 9 ? 1e-6f : 1e-5f)) return false;
  return true;
}

// Faces made since the last fitting have outlines that only roughly meet
// their fold lines: every fold fits its two faces, in fold-list order, once
// for the faces as built. Copies share their master's outlines and take
// the fitted ones from it.
void fitdesignoutlines(zdoc_tag* doc, zfolddesign* design) {
  if (iscopydesign(design)) return;
  bool due = false;
  for (const zfoldface* f = design->facelist; f != nullptr && !due; f = f->next) due = f->outlinefitted == 0;
  if (!due) return;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) fitfoldoutlines(doc, design, f);
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) f->outlinefitted = 1;
}

// Between the two point passes of the curved folds: each section of a
// curved fold's other side wants the points its first side was given, so
// that the two sides' strips pair point for point. 1 when a count changed.
int pairsidecounts(zfolddesign* design) {
  int changed = 0;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->kind != 1 || f->curverecord == nullptr) continue;
    zcurvefoldrec* r = static_cast<zcurvefoldrec*>(f->curverecord);
    if (r->other == nullptr) continue;
    for (int k = 0; k < r->count; ++k) {
      const zcurvesection& first = r->sections[k];
      const int32_t want = std::max<int32_t>(4, first.allocated > 0 ? first.allocated : first.wanted);
      if (r->other[k].wanted != want) {
        r->other[k].wanted = want;
        changed = 1;
      }
    }
  }
  return changed;
}

}  // namespace

// ---- the refold

void solverprepare(zdoc_tag* doc, zfolddesign* design) {
  if (gstandins.solverprepare != nullptr) return gstandins.solverprepare(doc, design);
  if (design == nullptr || design->vertexdata != nullptr) return;
  // Domains and bends were made for the faces as they were: the set-up
  // makes them again.
  freedesign3ddata(doc, design);
  if (!folderrorset(doc)) fitdesignoutlines(doc, design);
  // The curved folds' sections follow their segments as they are now.
  makecurvefoldrecords(design);
}

int solverfolddomains(zfolddesign* design, int mode) {
  if (gstandins.solverfolddomains != nullptr) return gstandins.solverfolddomains(design, mode);
  if (design == nullptr || design->vertexdata != nullptr) return 0;
  if (mode == 2) return pairsidecounts(design);
  if (mode != 1) return 0;
  // One sweep of the bend records; the refold repeats it over all designs
  // until none grows a record or a strip.
  zdoc_tag* doc = getcurdoc();
  if (folderrorset(doc)) return 0;
  zfacefoldindex index;
  makefacefoldindex(design, &index);
  bool any = false;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next)
    if (needsdomains(doc, design, 1, f, &index)) any = true;
  return any ? 1 : 0;
}

void solverdesignsetup(zdoc_tag* doc, zfolddesign* design) {
  if (gstandins.solverdesignsetup != nullptr) return gstandins.solverdesignsetup(doc, design);
  if (design == nullptr || design->vertexdata != nullptr || folderrorset(doc)) return;
  fitdesignoutlines(doc, design);
  // Tables already there (a refreshed copy takes its master's) stand; the
  // refold's preparation has freed those of a design it folds again.
  if (hasfacebends(design)) return;
  finddesigndomains(doc, design);
  if (folderrorset(doc)) return;
  if (hasfacebends(design)) makebends(doc, design, false);
  if (!folderrorset(doc)) design->bendsvalid = 1;
}

bool solverdesignrefresh(zdoc_tag* doc, zfolddesign* design, bool bendless) {
  if (design == nullptr || design->vertexdata != nullptr || folderrorset(doc)) return true;
  // Nothing to pose and no face frames: only the mate folds are left to ask.
  if (bendless) {
    for (const zfold* f = design->matefolds; f != nullptr; f = f->masterlink)
      if (f->bend != nullptr) return solverdesignrefresh(doc, design, false);
    return false;
  }
  // The bends posed for the present angles, then the faces' tables. The
  // faces are asked for a bend on the same walk, side by side with the
  // folds: in a large design without bends the two lists' loads then
  // overlap instead of meeting each record from memory twice in turn.
  // Posing a bend leaves the faces' bends as they are.
  bool bent = false, facebends = false;
  const zfoldface* face = design->facelist;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (face != nullptr) {
      facebends = face->facebend != nullptr;
      face = facebends ? nullptr : face->next;
    }
    if (f->bend != nullptr) {
      posebend(design, f);
      bent = true;
    }
  }
  for (; face != nullptr && !facebends; face = face->next) facebends = face->facebend != nullptr;
  // Mate folds take their bends from the folds they stand for.
  for (const zfold* f = design->matefolds; f != nullptr && !bent; f = f->masterlink) bent = f->bend != nullptr;
  if (!bent && !facebends) return false;
  // A row end whose posed 3D directions came out broken takes its
  // neighbour's before the bends are carried to linked designs.
  if (bent) fixbend3dnormals(design);
  copylinkedbends(design);
  computebends3d(doc, design);
  return true;
}

void computedesignpose(zdoc_tag* doc, zfolddesign* design) {
  if (gstandins.computedesignpose != nullptr) return gstandins.computedesignpose(doc, design);
  if (design == nullptr || design->vertexdata != nullptr || folderrorset(doc)) return;
  // A fold whose values were reset under it shows its faces anew: their
  // nodes were matched by fold angle alone and would be taken again as they
  // were.
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->posedue == 0) continue;
    for (zfoldface* face : {f->firstface, f->secondface})
      if (face != nullptr) releasefacenode(doc, design, face);
  }
  // A fold failure on the way is the refold's stop.
  for (zfold* f = design->foldlist; f != nullptr && !folderrorset(doc); f = f->masterlink)
    if (f->excluded != 1) calcft(doc, design, f, false);
  if (folderrorset(doc)) return;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) f->posedue = 0;
}

void clearposemarks(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zselnode3d* g = doc->foldmodel->foldselection; g != nullptr; g = g->next) {
    zfolddesign* d = g->design;
    if (d == nullptr) continue;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->changed = 0;
    for (zfold* f = d->workingfolds; f != nullptr; f = f->working) f->posedue = 0;
  }
}

void solverrecompute(zdoc_tag* doc, zfolddesign* design) {
  if (gstandins.solverrecompute != nullptr) return gstandins.solverrecompute(doc, design);
  if (design == nullptr || design->vertexdata != nullptr) return;
  solverdesignrefresh(doc, design);
  computedesignpose(doc, design);
  if (folderrorset(doc)) return;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next)
    if (f->changed != 0 && f->curnode == nullptr) makeref(doc, design, f, 1);
}

bool foldagainstfaces(zfold* fold) {
  if (gstandins.foldagainstfaces != nullptr) return gstandins.foldagainstfaces(fold);
  return fold != nullptr && foldsidesswapped(fold);
}

// ---- angles

int setfoldanglesdeg(zdoc_tag* doc, int mode, float degrees, std::vector<zsavedangle>* out) {
  if (gstandins.setfoldanglesdeg != nullptr) return gstandins.setfoldanglesdeg(doc, mode, degrees, out);
  if (out != nullptr) out->clear();
  if (doc == nullptr || doc->foldmodel == nullptr || !std::isfinite(degrees)) return 2;
  zfoldsolution s;
  // The folds stay as they are: the caller stores what comes back.
  s.setleft = 0;
  if (propagatefoldangles(doc, mode, degrees, &s) == 2) {
    freefoldsolution(&s);
    return 2;
  }
  const float radians = degrees * kDegree;
  std::vector<zsavedangle> reached;
  for (int32_t k = 0; k < s.nentries; ++k) {
    const zfoldangleentry& e = s.entries[k];
    if (e.status > 0 && e.fold != nullptr) reached.push_back({e.fold, e.design, 1, e.angle});
  }
  const size_t solved = reached.size();
  for (zselnode3d* g = doc->foldmodel->foldselection; g != nullptr; g = g->next)
    for (zselnode3d* n = g; n != nullptr; n = n->chain) {
      if (n->fold == nullptr) continue;
      bool listed = false;
      for (size_t k = 0; k < solved && !listed; ++k) listed = reached[k].fold == n->fold;
      if (!listed) reached.push_back({n->fold, n->design, 1, userangle(n->fold, radians)});
    }
  freefoldsolution(&s);
  if (out != nullptr) *out = std::move(reached);
  return 1;
}

// ---- after folds turned

void solverfollowup(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr || design->vertexdata != nullptr || folderrorset(doc)) return;
  // The bend faces' frames and vertices follow the new pose.
  updatebendfaces(doc, design);
}

zfolddesign* leadingdesign(zdoc_tag*, zfolddesign* const* group, int count) {
  if (group == nullptr || count <= 0) return nullptr;
  // The design the change started from leads, unless it is given as
  // vertex data, which only follows.
  for (int i = 0; i < count; ++i)
    if (group[i] != nullptr && group[i]->vertexdata == nullptr) return group[i];
  return group[0];
}

void resolvemate(zdoc_tag*, zfoldmate* mate) {
  if (mate == nullptr || mate->engaged <= 0 || mate->partner == nullptr) return;
  zfolddesign* other = mate->partner->design;
  if (other == nullptr || other == mate->design) return;
  zmatrix3d c{};
  if (!matecorrection(mate, &c) || nearidentity(c)) return;
  transformdesign(c, other);
}

// ---- surfaces

int attachmate(zdoc_tag* doc, zfoldmate* mate) {
  if (gstandins.attachmate != nullptr) return gstandins.attachmate(doc, mate);
  return rehomematelabel(doc, false, mate);
}
