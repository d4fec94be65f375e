#include "core/fold/refold.h"

#include "core/fold/outlinerebuild.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "core/fold/curvefolds.h"
#include "core/fold/designmoves.h"
#include "core/fold/displaydata.h"
#include "core/fold/docqueries3d.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldrefs.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldsolver.h"
#include "core/fold/foldtransform.h"
#include "core/fold/refoldservices.h"
#include "core/fold/render3d.h"
#include "core/geom/projections.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegree = 0.01745329f;

bool stopped(const zdoc_tag* doc) { return doc->foldmodel != nullptr && doc->foldmodel->failface != nullptr; }

int codeof(const zitem* i) { return ashdr(const_cast<zitem*>(i))->typecode; }

bool hasrule(const zitem* list, int code) {
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && codeof(i) == code) return true;
  return false;
}

bool allrule(const zitem* list, int code) {
  if (list == nullptr) return false;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && codeof(i) != code) return false;
  return true;
}

float pointtolist(zitem* list, zcoord_tag p) {
  zcoord_tag near{};
  if (nearestitem(list, p, &near, nullptr) == nullptr) return 1e30f;
  return std::hypot(near.x - p.x, near.y - p.y);
}

// Whether the outline of b comes within the distance of a's, tried at the
// ends and middles of the items of each against the other.
bool outlinesnear(zitem* a, zitem* b, float within) {
  for (int pass = 0; pass < 2; ++pass) {
    zitem* from = pass == 0 ? a : b;
    zitem* to = pass == 0 ? b : a;
    for (zitem* i = from; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      const zgeomline& g = asline(i)->geom;
      zcoord_tag mid{(g.startx + g.endx) * 0.5f, (g.starty + g.endy) * 0.5f};
      if (g.radius > 0.0f) {
        const float m = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + 0.5f * g.sweep;
        mid = {g.centrex + g.radius * std::cos(m), g.centrey + g.radius * std::sin(m)};
      }
      for (const zcoord_tag p : {zcoord_tag{g.startx, g.starty}, zcoord_tag{g.endx, g.endy}, mid})
        if (pointtolist(to, p) < within) return true;
    }
  }
  return false;
}

// A fluted or thick board folds its one-sided faces flat onto their
// neighbours: faces that hold a knife edge (4) or are all score (9) keep
// that rule all round. An all-score face beside another face is scored
// into it rather than lying on its own. The faces of every design take
// their corners along the curved folds in between.
void classifyfluted(zdoc_tag* doc, zfolddesign* d) {
  const bool fluted = !d->layerpitches.empty() || (d->flutecode[0] != '\0' && d->flutecode[0] != ' ' && d->caliper() > 0.1f);
  if (!fluted || d->vertexdata != nullptr) {
    // Every design's faces take their corners along its curved folds.
    outlineascuts(doc, d);
    return;
  }
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    f->outlinetype = hasrule(f->outlineitems, 4) ? 1 : allrule(f->outlineitems, 9) ? 2 : 0;
    if (f->outlinetype == 2)
      for (zfoldface* g = d->facelist; g != nullptr && f->outlinetype != 0; g = g->next)
        if (g != f && g->outlineitems != nullptr && outlinesnear(f->outlineitems, g->outlineitems, 0.05f))
          f->outlinetype = 0;
  }
  // The faces take their corners along the curved folds as cut edges,
  // before the marked ones are retyped.
  outlineascuts(doc, d);
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    if (f->outlinetype == 0) continue;
    for (zitem* i = f->outlineitems; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE && codeof(i) != 99) ashdr(i)->typecode = f->outlinetype == 1 ? 4 : 9;
  }
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    const int code = f->items != nullptr ? codeof(f->items) : 0;
    const bool marked = (f->firstface != nullptr && f->firstface->outlinetype != 0) ||
                        (f->secondface != nullptr && f->secondface->outlinetype != 0);
    if ((code == 4 || code == 8) && marked) {
      f->angle = kPi;
      f->sideflag = 1;
    }
  }
}

float linelength(const zfold* f) { return std::hypot(f->end[0] - f->start[0], f->end[1] - f->start[1]); }

}  // namespace

bool iscopydesign(const zfolddesign* d) { return d != nullptr && d->masterp != nullptr && d->masterp != d; }

std::vector<zfolddesign*> designarray(zfolddesign* list, bool mastersonly) {
  std::vector<zfolddesign*> out;
  for (zfolddesign* d = list; d != nullptr; d = d->next)
    if (!mastersonly || !iscopydesign(d)) out.push_back(d);
  return out;
}

void copyfaceoutlinestocopies(zdoc_tag* doc, zfolddesign* master) {
  if (doc == nullptr || doc->foldmodel == nullptr || master == nullptr) return;
  for (zfolddesign* c = doc->foldmodel->designlist; c != nullptr; c = c->next) {
    if (c == master || c->masterp != master) continue;
    zfoldface* f = c->facelist;
    for (zfoldface* m = master->facelist; m != nullptr && f != nullptr; m = m->next, f = f->next) {
      f->outlinesection = m->outlinesection;
      if (f->outlineitems == m->outlineitems) continue;
      idelitemlist_impl(&f->outlineitems);
      f->outlineitems = m->outlineitems != nullptr ? icopyitemlist_impl(m->outlineitems, nullptr) : nullptr;
    }
  }
}

namespace {

// The folds of the list that no design of the state holds any more.
std::vector<zfold*> foldsgone(const z3dstate* s, std::vector<zfold*> folds) {
  std::sort(folds.begin(), folds.end(), std::less<zfold*>());
  std::vector<char> held(folds.size(), 0);
  const auto mark = [&](zfold* f) {
    const auto at = std::lower_bound(folds.begin(), folds.end(), f, std::less<zfold*>());
    if (at != folds.end() && *at == f) held[static_cast<size_t>(at - folds.begin())] = 1;
  };
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) mark(f);
    for (zfold* f = d->matefolds; f != nullptr; f = f->masterlink) mark(f);
  }
  std::vector<zfold*> gone;
  for (size_t k = 0; k < folds.size(); ++k)
    if (held[k] == 0) gone.push_back(folds[k]);
  return gone;
}

// A copy whose master's folds changed in number takes new folds and frees
// its old ones. The refresh carries mates, joints and the current frames by
// place; the fold selection, undo entries and the other change records
// would still name the freed folds. The design's own tables were made anew
// by the refresh, so they stay.
void refreshcopyfolds(zdoc_tag* doc, zfolddesign* copy) {
  zfolddesign* master = copy->masterp;
  // As many folds as the master's: the refresh keeps the copy's own fold
  // records, and nothing needs clearing (the common case, kept cheap for
  // documents of many copies).
  if (master->foldlist != nullptr && copy->foldlist != nullptr && master->nfolds == copy->nfolds) {
    refreshdesignfrom(doc, master, copy);
    return;
  }
  std::vector<zfold*> old;
  for (zfold* f = copy->foldlist; f != nullptr; f = f->masterlink) old.push_back(f);
  refreshdesignfrom(doc, master, copy);
  // A fold reused in place, or a freed record handed out again, is live and
  // keeps what names it.
  for (zfold* f : foldsgone(doc->foldmodel, std::move(old))) clearfoldrefs(doc, nullptr, f);
}

}  // namespace

void refoldset(zdoc_tag* doc, std::vector<zfolddesign*> designs, zfolddesign* list, bool updatecopies) {
  if (doc == nullptr || doc->foldmodel == nullptr || designs.empty()) return;
  bool anycopy = false;
  for (const zfolddesign* d : designs) anycopy = anycopy || iscopydesign(d);
  if (anycopy) designs = distinctmasters(designs.data(), static_cast<int>(designs.size()));
  for (zfolddesign* d : designs) {
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
      if (f->kind == 3 || f->kind == 4) f->sideflag = 0;
    if (d->vertexdata != nullptr) {
      freevertexbuffers(designsolid(doc, d));
    } else {
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next) releasefacenode(doc, d, f);
      leaveposebuffers(doc, d, true);
    }
    classifyfluted(doc, d);
    copyfaceoutlinestocopies(doc, d);
    solverprepare(doc, d);
    curvefoldsegcounts(d, 0);
  }
  // The fold domains settle over all designs together.
  for (int pass = 0; pass < 1000; ++pass) {
    bool changed = false;
    for (zfolddesign* d : designs) changed = solverfolddomains(d, 1) != 0 || changed;
    if (!changed) break;
  }
  for (zfolddesign* d : designs) {
    if (stopped(doc)) break;
    rebuildcurvefolds(doc, d);
    copyfaceoutlinestocopies(doc, d);
    solverdesignsetup(doc, d);
  }
  for (zfolddesign* d : designs) solverdesignrefresh(doc, d);
  for (zfolddesign* d : designs) {
    computedesignpose(doc, d);
    if (stopped(doc)) return;
    releasedesignfaces(doc, d);
    releasefacenodes(d, doc);
    refreshdesign3d(doc, d);
  }
  if (!updatecopies) return;
  for (zfolddesign* c = list; c != nullptr; c = c->next)
    if (iscopydesign(c)) refreshcopyfolds(doc, c);
}

void refolddesign(zdoc_tag* doc, zfolddesign* design, bool mastersonly) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return;
  if (mastersonly && iscopydesign(design)) return;
  refoldset(doc, {design}, doc->foldmodel->designlist, true);
}

float closureangle(const zfold* f) {
  float a = f->angle;
  if (f->reversedangle != 0) a = a == 0.0f ? -1e-7f : -a;
  return a;
}

bool refoldlongest(zdoc_tag* doc, zfolddesign* design, zfold* const folds[4]) {
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr) return false;
  zfold* longest = nullptr;
  for (int k = 0; k < 4; ++k)
    if (folds[k] != nullptr && (longest == nullptr || linelength(folds[k]) > linelength(longest))) longest = folds[k];
  if (longest == nullptr) return false;
  z3dstate* s = doc->foldmodel;
  freesellist(&s->foldselection);
  zselnode3d* n = newselnode();
  n->design = design;
  n->fold = longest;
  n->second = longest;
  s->foldselection = n;
  std::vector<zsavedangle> reached;
  const int r = setfoldanglesdeg(doc, 1, closureangle(longest) / kDegree, &reached);
  if (r == 1) {
    for (const zsavedangle& a : reached)
      if (a.fold != nullptr) a.fold->angle = a.angle;
    refoldselection(doc, true);
  }
  unselectdesigns(doc, &s->foldselection);
  dropdragbitmap(doc);
  return r == 1;
}

int refoldclosures(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  // The tubes the fold order closed (four parallel folds round a ring of
  // panels) are folded again from their longest fold.
  int n = 0;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    for (zfoldjoint* j = d->joints; j != nullptr; j = j->next) {
      if (j->kind != 1 || j->nfolds != 4) continue;
      zfold* const folds[4] = {j->folds[0], j->folds[1], j->folds[2], j->folds[3]};
      if (refoldlongest(doc, d, folds)) ++n;
    }
  if (n > 0) refreshall3d(doc);
  return n;
}

void rebuildalloutlines(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (iscopydesign(d)) continue;
    // Outlines cleaned of small retraced loops and of items split where
    // nothing ends before their loops are made.
    dropretraces(doc, d);
    regroupfaceitems(doc, d);
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) rebuildfaceoutline(doc, d, f, 1);
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
      if (f->savedoutline == nullptr && f->outlineitems != nullptr)
        f->savedoutline = icopyitemlist_impl(f->outlineitems, nullptr);
  }
}

int recheckcopies(zdoc_tag* doc, zfolddesign* list, zfolddesign* master) {
  if (doc == nullptr || master == nullptr) return 0;
  int recomputed = 0;
  for (zfolddesign* c = list; c != nullptr; c = c->next) {
    if (c == master || c->masterp != master) continue;
    std::vector<zfoldface*> changed;
    const auto mark = [&](zfoldface* f) {
      if (f == nullptr) return;
      for (const zfoldface* g : changed)
        if (g == f) return;
      changed.push_back(f);
    };
    for (zfoldface* face = c->facelist; face != nullptr; face = face->next) {
      zfacenode* node = face->curnode;
      if (node == nullptr) continue;
      const zfacemesh* mesh = node->mesh;
      const int n = mesh != nullptr ? mesh->nborderfolds : 0;
      for (int k = 0; k < n; ++k) {
        zfold* f = c->foldlist;
        for (int j = 0; f != nullptr && j < mesh->borderfolds[k]; ++j) f = f->masterlink;
        if (f == nullptr || k >= node->nangles || node->angles == nullptr) {
          mark(face);
          continue;
        }
        if (std::fabs(node->angles[k] - f->angle) > 1e-5f) {
          mark(f->firstface);
          mark(f->secondface);
          // The copy's bend is posed again for the angle it holds now.
          if (f->bend != nullptr) f->bend->changed = 1;
        }
      }
      if (face->bendshaped != 0 && !samebendrecord(face->bendrecord, node->bendrecord)) mark(face);
    }
    for (zfoldface* f : changed) {
      f->changed = 1;
      releasefacenode(doc, c, f);
    }
    if (!changed.empty()) {
      solverrecompute(doc, c);
      ++recomputed;
    }
  }
  return recomputed;
}
