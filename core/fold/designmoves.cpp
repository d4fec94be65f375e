#include "core/fold/designmoves.h"
#include "core/fold/editservices.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/fold/bendpose.h"
#include "core/fold/conlines3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldfitting.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldsolver.h"
#include "core/fold/refoldservices.h"
#include "core/fold/replacedesign.h"
#include "core/fold/undo3d.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/linkrecords.h"
#include "core/fold/matelabels.h"
#include "core/geom/itemends.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

// The display data of a design's faces that are going: a design of the
// document shares meshes and nodes with its master and copies, so the group
// lets go; one outside the list (a change record's) shares nothing.
void releaseoldfaces(zdoc_tag* doc, zfolddesign* t) {
  bool listed = false;
  if (doc != nullptr && doc->foldmodel != nullptr)
    for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr && !listed; d = d->next) listed = d == t;
  if (listed) {
    releasemasterdisplay(doc, t);
    return;
  }
  releasedesignfaces(doc, t);
  if (t->masterp == nullptr || t->masterp == t) releasefacemeshes(doc, t);
  freefacenodes(t);
}

zitem* copyitems(zitem* list) {
  if (list == nullptr) return nullptr;
  zitem* tail = nullptr;
  return icopyitemlist_impl(list, &tail);
}

void movepoint(float* p, const float off[2]) {
  p[0] += off[0];
  p[1] += off[1];
}

float linelength(const zfold* f) { return std::hypot(f->end[0] - f->start[0], f->end[1] - f->start[1]); }

bool matesatplace(const zfold* p, const zfold* q) {
  return q != nullptr && std::fabs(q->refpoint[0] - p->refpoint[0]) <= 0.005f &&
         std::fabs(q->refpoint[1] - p->refpoint[1]) <= 0.005f;
}

// The bend of a copied fold: its faces by list position, its strips' points
// duplicated. The strips still name the source's domains until the copy's
// face tables exist and they are redirected.
zbend* copybend(const zbend* b, zfolddesign* s, zfolddesign* t) {
  if (b == nullptr) return nullptr;
  zbend* c = newbend();
  *c = *b;
  c->face1 = parallelface(s, t, b->face1);
  c->face2 = parallelface(s, t, b->face2);
  for (int i = 0; i < 3; ++i) {
    const zbendstrip& from = b->strips[i];
    zbendstrip& to = c->strips[i];
    to.points = nullptr;
    if (from.points != nullptr && from.nmade > 0) {
      to.points = new zbendpoint[from.nmade];
      std::copy(from.points, from.points + from.nmade, to.points);
    } else {
      to.nmade = to.npoints = 0;
    }
  }
  return c;
}


// The records of a source design and their counterparts in its copy, by
// which the pointers between bends and face tables are carried across.
struct zbendpairs {
  std::vector<std::pair<zfold*, zfold*>> folds;      // both carry a bend
  std::vector<std::pair<zfoldface*, zfoldface*>> faces;

  zbendstrip* strip(const zbendstrip* p) const {
    if (p == nullptr) return nullptr;
    for (const auto& [a, b] : folds)
      for (int i = 0; i < 3; ++i)
        if (p == &a->bend->strips[i]) return &b->bend->strips[i];
    return nullptr;
  }
  zbendpoint* point(const zbendpoint* p) const {
    if (p == nullptr) return nullptr;
    for (const auto& [a, b] : folds)
      for (int i = 0; i < 3; ++i) {
        const zbendstrip& from = a->bend->strips[i];
        const zbendstrip& to = b->bend->strips[i];
        if (from.points != nullptr && p >= from.points && p < from.points + from.nmade && to.points != nullptr &&
            p - from.points < to.nmade)
          return to.points + (p - from.points);
      }
    return nullptr;
  }
  zfolddomain* domain(const zfolddomain* d) const {
    if (d == nullptr) return nullptr;
    for (const auto& [a, b] : faces)
      if (a->facebend != nullptr && b->facebend != nullptr && d >= a->facebend->domains &&
          d < a->facebend->domains + kMaxDomains)
        return b->facebend->domains + (d - a->facebend->domains);
    return nullptr;
  }
};

// The pairs of folds of the two designs with bends: the fold lists pairwise
// in order, and the mate folds that match within 0.005.
zbendpairs bendpairs(zfolddesign* s, zfolddesign* t) {
  zbendpairs out;
  for (zfold *p = s->foldlist, *q = t->foldlist; p != nullptr && q != nullptr; p = p->masterlink, q = q->masterlink)
    if (p->bend != nullptr && q->bend != nullptr) out.folds.emplace_back(p, q);
  for (zfold* p = s->matefolds; p != nullptr; p = p->masterlink) {
    zfold* q = nearestfoldlike(t, false, true, p);
    if (p->bend != nullptr && matesatplace(p, q) && q->bend != nullptr) out.folds.emplace_back(p, q);
  }
  for (zfoldface *a = s->facelist, *b = t->facelist; a != nullptr && b != nullptr; a = a->next, b = b->next)
    out.faces.emplace_back(a, b);
  return out;
}

zfold* mapped(zfolddesign* s, zfolddesign* t, const zfold* f) { return f != nullptr ? mapfold(s, t, f) : nullptr; }

zfacebend* copybentface(zfolddesign* s, zfolddesign* t, const zfacebend* b, const zbendpairs& pairs) {
  zfacebend* c = newfacebend();
  *c = *b;
  c->poollink = nullptr;
  for (int i = 0; i < kMaxDomains; ++i) {
    const zfolddomain& from = b->domains[i];
    zfolddomain& to = c->domains[i];
    to.outline = copyitems(from.outline);
    to.tree = nullptr;
    if (to.outline != nullptr) treeadditemscur(copyitems(to.outline), 0, &to.tree);
    to.strip = pairs.strip(from.strip);
    to.strip2 = pairs.strip(from.strip2);
    to.folda = mapped(s, t, from.folda);
    to.foldb = mapped(s, t, from.foldb);
    to.foldc = mapped(s, t, from.foldc);
    to.foldd = mapped(s, t, from.foldd);
    to.foldb2 = mapped(s, t, from.foldb2);
    to.rulings = nullptr;
    to.nrulings = 0;
    if (from.rulings != nullptr && from.nrulings > 0) {
      to.nrulings = from.nrulings;
      to.rulings = new zbendruling[from.nrulings];
      for (int k = 0; k < from.nrulings; ++k) {
        to.rulings[k] = from.rulings[k];
        to.rulings[k].a = pairs.point(from.rulings[k].a);
        to.rulings[k].b = pairs.point(from.rulings[k].b);
      }
    }
  }
  c->folds = nullptr;
  c->transforms = nullptr;
  if (b->nentries > 0) {
    c->folds = new zfold*[b->nentries];
    c->transforms = new zmatrix3d[b->nentries];
    for (int k = 0; k < b->nentries; ++k) {
      c->folds[k] = mapped(s, t, b->folds != nullptr ? b->folds[k] : nullptr);
      c->transforms[k] = b->transforms != nullptr ? b->transforms[k] : kIdentity3d;
    }
  } else {
    c->nentries = 0;
  }
  // The copy's joints are its own: the bend pass hangs them on its faces.
  c->jointlink = nullptr;
  c->tablecap = c->nentries;
  c->bendfold = mapped(s, t, b->bendfold);
  c->secondfold = mapped(s, t, b->secondfold);
  return c;
}

void redirectstrips(zbend* b, const zbendpairs& pairs) {
  if (b == nullptr) return;
  for (zbendstrip& st : b->strips) {
    st.domain1 = pairs.domain(st.domain1);
    st.domain2 = pairs.domain(st.domain2);
  }
}

}  // namespace

void copyownedfoldparts(const zfold* p, zfold* q) {
  q->items = copyitems(p->items);
  q->items2 = copyitems(p->items2);
  q->items3 = copyitems(p->items3);
  q->drawnline = copyitems(p->drawnline);
  for (int i = 0; i < 2; ++i) q->sideloops[i] = p->sideloops[i] != nullptr ? copyholesec(p->sideloops[i]) : nullptr;
  q->bend = nullptr;
  // The curved-fold record is the source's own: the copy's next refold
  // makes its own, and the two are freed apart.
  q->curverecord = nullptr;
}

// ---------------------------------------------------------------- moves

void transformdesign(const zmatrix3d& t, zfolddesign* g) {
  if (g == nullptr) return;
  if (g->vertexdata != nullptr) {
    g->transform = followedby(g->transform, t);
    orthonormalise3d(&g->transform);
    return;
  }
  for (zfoldface* f = g->facelist; f != nullptr; f = f->next) {
    f->facetransform = followedby(f->facetransform, t);
    orthonormalise3d(&f->facetransform);
  }
  for (zfold* list : {g->foldlist, g->matefolds})
    for (zfold* f = list; f != nullptr; f = f->masterlink) {
      f->frame = followedby(f->frame, t);
      orthonormalise3d(&f->frame);
    }
}

void transformselection(zdoc_tag* doc, const zmatrix3d& t) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  open3dundo(doc);
  // The step holds where the designs stood, so that undo puts them back.
  takeselposes(doc);
  for (zselnode3d* n = doc->foldmodel->designselection; n != nullptr; n = n->next) transformdesign(t, n->design);
  refoldmatedgroups(doc, doc->foldmodel->designselection, doc->foldmodel->foldselection);
  trim3dundo(doc);
}

void transformdesignframes(zdoc_tag* doc, const zmatrix3d& t, zfolddesign* g) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (z3danimation* a = doc->foldmodel->animlist; a != nullptr; a = a->next)
    for (z3dchange* list : {a->behind, a->ahead})
      for (z3dchange* r = list; r != nullptr; r = r->next)
        for (z3dchangedesign* e = r->designs; e != nullptr; e = e->next)
          if (e->design == g) e->placement = followedby(t, e->placement);
}

void shiftdesign(zdoc_tag*, zfolddesign* g, float dx, float dy, float dz) {
  if (g == nullptr) return;
  const float d[3] = {dx, dy, dz};
  if (g->vertexdata != nullptr) {
    for (int i = 0; i < 3; ++i) g->transform.m[9 + i] += d[i];
  } else {
    for (zfoldface* f = g->facelist; f != nullptr; f = f->next)
      for (int i = 0; i < 3; ++i) f->facetransform.m[9 + i] += d[i];
  }
  for (zfold* f = g->foldlist; f != nullptr; f = f->masterlink)
    for (int i = 0; i < 3; ++i) f->frame.m[9 + i] += d[i];
}

void shiftdesigns(zdoc_tag* doc, zfolddesign* first, float dx, float dy, float dz) {
  for (zfolddesign* g = first; g != nullptr; g = g->next) shiftdesign(doc, g, dx, dy, dz);
}

void foldlinesorigin(const zfold* list, float out[2]) {
  out[0] = out[1] = 1e10f;
  for (const zfold* f = list; f != nullptr; f = f->masterlink) {
    for (const float* p : {f->start, f->end}) {
      if (p[0] < out[0]) out[0] = p[0];
      if (p[1] < out[1]) out[1] = p[1];
    }
  }
}

void shiftfoldlines(const float off[2], zfold* list) {
  const ztransform_tag t{off[0], off[1], 1, 0, 0, 1};
  for (zfold* f = list; f != nullptr; f = f->masterlink) {
    movepoint(f->start, off);
    movepoint(f->end, off);
    movepoint(f->refpoint, off);
    for (zitem* items : {f->items, f->items2, f->items3})
      if (items != nullptr) itransitemlist_impl(&t, items);
  }
}

// ---------------------------------------------------------------- matching by place

float placedistance(float ax, float ay, float bx, float by) {
  const float dx = std::fabs(ax - bx), dy = std::fabs(ay - by);
  if (dx < (dy + 0.005f) * 1e-6f) return dy;
  if (dy < (dx + 0.005f) * 1e-6f) return dx;
  return std::sqrt(dx * dx + dy * dy);
}

zfoldface* parallelface(zfolddesign* a, zfolddesign* b, const zfoldface* face) {
  if (a == nullptr || b == nullptr) return nullptr;
  zfoldface* g = b->facelist;
  for (const zfoldface* f = a->facelist; f != nullptr && g != nullptr; f = f->next, g = g->next)
    if (f == face) return g;
  return nullptr;
}

float placescore(zfoldface* f, zfoldface* g) {
  const zsize_tag& e = f->outlinesection->extent;
  const zsize_tag& h = g->outlinesection->extent;
  float d = placedistance((e.xmin + e.xmax) * 0.5f, (e.ymin + e.ymax) * 0.5f, (h.xmin + h.xmax) * 0.5f,
                          (h.ymin + h.ymax) * 0.5f);
  if (d < 2.0f) {
    const float corner = std::fabs(h.xmin - e.xmin) + std::fabs(h.ymin - e.ymin);
    if (corner > d) d = corner;
    if (d < 2.0f) {
      zcoord_tag p{}, q{};
      findinsidepointex(f->outlinesection, false, &p);
      findinsidepointex(g->outlinesection, false, &q);
      const float in = placedistance(p.x, p.y, q.x, q.y);
      if (in > d) d = in;
    }
  }
  return d;
}

zfoldface* matchitembyplace(zfoldface* f, zfoldface* list) {
  if (f == nullptr || f->outlinesection == nullptr) return nullptr;
  zfoldface* best = nullptr;
  float score = 0.0f;
  for (zfoldface* g = list; g != nullptr; g = g->next) {
    if (g->outlinesection == nullptr) continue;
    const float d = placescore(f, g);
    if (best == nullptr || d < score) {
      best = g;
      score = d;
    }
  }
  return best;
}

zfold* nearestfoldto(zfolddesign* d, const zfold* fold) {
  if (d == nullptr || fold == nullptr) return nullptr;
  zfold* best = nullptr;
  float bd = 0.0f;
  for (zfold* g = d->foldlist; g != nullptr; g = g->masterlink) {
    const float dist = placedistance(g->refpoint[0], g->refpoint[1], fold->refpoint[0], fold->refpoint[1]);
    if (best == nullptr || dist < bd) {
      best = g;
      bd = dist;
    }
  }
  return best;
}

zfold* nearestfoldlike(zfolddesign* d, bool folds, bool matefolds, const zfold* f) {
  if (d == nullptr || f == nullptr) return nullptr;
  float best = 1e10f;
  zfold* found = nullptr;
  if (folds)
    for (zfold* g = d->foldlist; g != nullptr; g = g->masterlink) {
      if (g->excluded != f->excluded) continue;
      const float dist = placedistance(g->refpoint[0], g->refpoint[1], f->refpoint[0], f->refpoint[1]);
      if (dist < best) {
        found = g;
        const float dl = std::fabs(linelength(g) - linelength(f));
        best = dist > dl ? dist : dl;
      }
    }
  if (matefolds)
    for (zfold* g = d->matefolds; g != nullptr; g = g->masterlink) {
      const float dist = placedistance(g->refpoint[0], g->refpoint[1], f->refpoint[0], f->refpoint[1]);
      if (dist < best) {
        found = g;
        best = dist;
      }
    }
  return found;
}

zfold* mapfold(zfolddesign* a, zfolddesign* b, const zfold* f) {
  if (a == nullptr || b == nullptr || f == nullptr) return nullptr;
  for (const zfold* m = a->matefolds; m != nullptr; m = m->masterlink)
    if (m == f) return nearestfoldlike(b, false, true, f);
  return nearestfoldlike(b, true, false, f);
}

zfold* nearestfoldin(zfold* fold, zfold* list) {
  if (list == nullptr) return fold;
  zfold* best = nullptr;
  float bd = 0.0f;
  for (zfold* g = list; g != nullptr; g = g->masterlink) {
    const float dist = placedistance(g->refpoint[0], g->refpoint[1], fold->refpoint[0], fold->refpoint[1]);
    if (best == nullptr || dist < bd) {
      best = g;
      bd = dist;
    }
  }
  return best;
}

zfoldmate* nearestmate(zfolddesign* d, const zfoldmate* mate) {
  if (d == nullptr || mate == nullptr) return nullptr;
  zfoldmate* best = nullptr;
  float bd = 0.0f;
  for (zfoldmate* m = d->mates; m != nullptr; m = m->next) {
    const float dist = placedistance(m->point[0], m->point[1], mate->point[0], mate->point[1]);
    if (best == nullptr || dist < bd) {
      best = m;
      bd = dist;
    }
  }
  return best;
}

// ---------------------------------------------------------------- deep copies

void copydesignfaces(zfolddesign* s, zfolddesign* t) {
  if (s == nullptr || t == nullptr) return;
  zfoldface** slot = &t->facelist;
  *slot = nullptr;
  for (const zfoldface* f = s->facelist; f != nullptr; f = f->next) {
    zfoldface* c = newfoldface();
    // The sections are the flat design's and are shared; what a face owns
    // is copied so that either face can go alone.
    c->outlinesection = f->outlinesection;
    c->printitems = f->printitems;
    c->backprintitems = f->backprintitems;
    c->facesection = f->facesection;
    c->outline2 = f->outline2;
    c->outlineitems = copyitems(f->outlineitems);
    c->graphicssection = f->graphicssection;
    c->graphicsitems = copyitems(f->graphicsitems);
    if (f->bendrecord != nullptr) {
      c->bendrecord = static_cast<float*>(std::malloc(5 * sizeof(float)));
      std::memcpy(c->bendrecord, f->bendrecord, 5 * sizeof(float));
    }
    c->facetransform = f->facetransform;
    c->kind = f->kind;
    c->outlinevalue = f->outlinevalue;
    c->outlinetype = f->outlinetype;
    c->bendshaped = f->bendshaped;
    c->outlinefitted = f->outlinefitted;
    *slot = c;
    slot = &c->next;
  }
  countfoldsfaces(t);
}

void copydesignfolds(zdoc_tag* doc, zfolddesign* s, zfolddesign* t, bool fresh, bool exact, zfoldface* oldfaces,
                     zfold* oldfolds) {
  if (s == nullptr || t == nullptr) return;
  zfold* appended = nullptr;
  zfold** tail = &appended;
  for (zfold* p = s->foldlist; p != nullptr; p = p->masterlink) {
    zfold* q = fresh ? nullptr : nearestfoldlike(t, true, false, p);
    const bool reused = q != nullptr;
    if (q == nullptr) q = newfold();
    zfold* links[2] = {q->masterlink, q->working};
    const float kept[3] = {q->angle, q->angle2, q->value3};
    const zmatrix3d keptframe = q->frame;
    char* oldname = q->name;
    // What the reused fold owns goes before the copy takes its place.
    if (reused) freefoldcontents(q);
    *q = *p;
    copyownedfoldparts(p, q);
    q->name = p->name != nullptr ? strdup(p->name) : nullptr;
    q->sideitem[0] = q->sideitem[1] = nullptr;
    q->sideface[0] = q->sideface[1] = nullptr;
    q->jointlast = nullptr;
    // The copy's curved-fold faces are its own, never the source's.
    q->curveface = parallelface(s, t, p->curveface);
    q->recordedface = parallelface(s, t, p->recordedface);
    q->firstface = matchitembyplace(p->firstface, t->facelist);
    q->secondface = matchitembyplace(p->secondface, t->facelist);
    if (q->firstface == nullptr) q->firstface = parallelface(s, t, p->firstface);
    if (q->secondface == nullptr) q->secondface = parallelface(s, t, p->secondface);
    if (reused) {
      std::free(oldname);
      q->masterlink = links[0];
      q->working = links[1];
      q->angle = kept[0];
      q->angle2 = kept[1];
      q->value3 = kept[2];
      q->frame = keptframe;
    } else {
      q->masterlink = nullptr;
      q->working = nullptr;
      *tail = q;
      tail = &q->masterlink;
    }
    if (oldfaces != nullptr && oldfolds != nullptr) {
      zfoldface* a = matchitembyplace(q->firstface, oldfaces);
      zfoldface* b = matchitembyplace(q->secondface, oldfaces);
      zfold* o = nullptr;
      for (zfold* g = oldfolds; g != nullptr && o == nullptr; g = g->masterlink)
        if (g->firstface == a && g->secondface == b) o = g;
      if (o == nullptr && !exact) o = nearestfoldin(q, oldfolds);
      if (o != nullptr && o != q) {
        q->angle = o->angle;
        q->angle2 = o->angle2;
        q->value3 = o->value3;
        if (q->name == nullptr && o->name != nullptr) q->name = strdup(o->name);
        // Frames that named the old fold name this one.
        if (doc != nullptr && doc->foldmodel != nullptr && doc->foldmodel->curanim != nullptr)
          for (z3dchange* list : {doc->foldmodel->curanim->behind, doc->foldmodel->curanim->ahead})
            for (z3dchange* r = list; r != nullptr; r = r->next)
              for (z3dchangefold* e = r->folds; e != nullptr; e = e->next)
                if (e->fold == o) e->fold = q;
      }
    }
    // Matched loosely, the copy may run against the faces it found: it is
    // turned round so that its first face lies on its left again.
    if (!exact) reversefoldifswapped(q);
  }
  if (appended != nullptr) {
    zfold** end = &t->foldlist;
    while (*end != nullptr) end = &(*end)->masterlink;
    *end = appended;
  }
  linkfolds(t);
  t->nfolds = s->nfolds;
}

void copymatefolds(zfolddesign* s, zfolddesign* t) {
  if (s == nullptr || t == nullptr) return;
  for (zfold* p = s->matefolds; p != nullptr; p = p->masterlink) {
    zfold* q = nearestfoldlike(t, false, true, p);
    if (matesatplace(p, q)) {
      // The existing mate fold takes the source's bend.
      freebend(q);
      q->bend = copybend(p->bend, s, t);
      continue;
    }
    q = newfold();
    *q = *p;
    copyownedfoldparts(p, q);
    q->masterlink = q->working = nullptr;
    q->name = p->name != nullptr ? strdup(p->name) : nullptr;
    q->sourcefold = mapfold(s, t, p->sourcefold);
    q->design = t;
    q->firstface = matchitembyplace(p->firstface, t->facelist);
    q->secondface = nullptr;
    q->bend = copybend(p->bend, s, t);
    zfold** end = &t->matefolds;
    while (*end != nullptr) end = &(*end)->masterlink;
    *end = q;
  }
}

void copybenddata(zfolddesign* s, zfolddesign* t) {
  if (s == nullptr || t == nullptr) return;
  for (zfold *p = s->foldlist, *q = t->foldlist; p != nullptr && q != nullptr; p = p->masterlink, q = q->masterlink) {
    freebend(q);
    q->bend = copybend(p->bend, s, t);
  }
  const zbendpairs pairs = bendpairs(s, t);
  for (const auto& [a, b] : pairs.faces) {
    freefacebend(b);
    if (a->facebend != nullptr) b->facebend = copybentface(s, t, a->facebend, pairs);
  }
  for (zfold* q = t->foldlist; q != nullptr; q = q->masterlink) redirectstrips(q->bend, pairs);
  copylinkrecords(s, t);
}

void remapmatefoldbends(zfolddesign* s, zfolddesign* t) {
  if (s == nullptr || t == nullptr) return;
  const zbendpairs pairs = bendpairs(s, t);
  for (zfold* p = s->matefolds; p != nullptr; p = p->masterlink) {
    if (p->bend == nullptr) continue;
    zfold* q = nearestfoldlike(t, false, true, p);
    if (matesatplace(p, q)) redirectstrips(q->bend, pairs);
  }
}

void copydesignmates(zfolddesign* s, zfolddesign* t) {
  if (s == nullptr || t == nullptr) return;
  zfoldmate** slot = &t->mates;
  while (*slot != nullptr) slot = &(*slot)->next;
  for (const zfoldmate* m = s->mates; m != nullptr; m = m->next) {
    zfoldmate* c = newfoldmate();
    *c = *m;
    c->shape = copyitems(m->shape);
    c->markers = copyitems(m->markers);
    c->items3 = copyitems(m->items3);
    c->partner = nullptr;
    c->partnerdesign = nullptr;
    c->engaged = 0;
    c->glue = nullptr;  // the source's pair holds it
    c->design = t;
    c->face = matchitembyplace(m->face, t->facelist);
    // The record copy still names the source's next label on its face: the
    // copy joins its own face's chain instead, so that the face lets go of
    // it when freed.
    c->facenext = nullptr;
    addfacematelabel(c, c->face);
    c->fold = m->fold != nullptr ? nearestfoldto(t, m->fold) : nullptr;
    c->next = nullptr;
    *slot = c;
    slot = &c->next;
  }
}

void refreshdesignfrom(zdoc_tag* doc, zfolddesign* s, zfolddesign* t, int attachmode) {
  if (s == nullptr || t == nullptr) return;
  zfold* oldfolds = t->foldlist;
  zfoldface* oldbase = t->basefacep;
  zfoldface* oldfaces = t->facelist;
  const bool same = s->foldlist != nullptr && t->foldlist != nullptr && s->nfolds == t->nfolds;
  float so[2], to[2];
  bool compare = true;
  bool shifted = false;
  if (same) {
    foldlinesorigin(s->foldlist, so);
    foldlinesorigin(t->foldlist, to);
  } else if (s->foldlist == nullptr && t->foldlist == nullptr) {
    so[0] = s->flatorigin[0];
    so[1] = s->flatorigin[1];
    to[0] = t->flatorigin[0];
    to[1] = t->flatorigin[1];
  } else {
    compare = false;
  }
  if (compare) {
    const float off[2] = {so[0] - to[0], so[1] - to[1]};
    if (!(std::fabs(off[0]) < 0.005f && std::fabs(off[1]) < 0.005f)) {
      shifted = true;
      shiftfoldlines(off, t->foldlist);
      // The flat design moved under the folded one: the folded design is
      // carried back by the base face's turn of that move.
      const zmatrix3d& base = oldbase != nullptr ? oldbase->facetransform : t->transform;
      zmatrix3d move = kIdentity3d;
      for (int i = 0; i < 3; ++i) move.m[9 + i] = -(base.m[i] * off[0] + base.m[3 + i] * off[1]);
      transformdesign(move, t);
      transformdesignframes(doc, move, t);
    }
  }
  t->facelist = nullptr;
  copydesignfaces(s, t);
  if (!same) t->foldlist = nullptr;
  copydesignfolds(doc, s, t, !same, true, oldfaces, same ? nullptr : oldfolds);
  copymatefolds(s, t);
  copybenddata(s, t);
  remapmatefoldbends(s, t);
  t->basefacep = matchitembyplace(oldbase, t->facelist);
  bool bendschanged = false;
  for (zfoldface* o = oldfaces; o != nullptr; o = o->next) {
    zfoldface* n = matchitembyplace(o, t->facelist);
    if (n == nullptr) continue;
    n->facetransform = o->facetransform;
    // The bend face mark goes with the bend values it keeps: the fresh
    // build does not know which faces the placed design bends.
    n->bendshaped = o->bendshaped;
    const bool had = n->bendrecord != nullptr;
    if (o->bendrecord != nullptr) {
      bendschanged = bendschanged || !had || std::memcmp(n->bendrecord, o->bendrecord, 5 * sizeof(float)) != 0;
      if (n->bendrecord == nullptr) n->bendrecord = static_cast<float*>(std::malloc(5 * sizeof(float)));
      std::memcpy(n->bendrecord, o->bendrecord, 5 * sizeof(float));
    } else {
      bendschanged = bendschanged || had;
      std::free(n->bendrecord);
      n->bendrecord = nullptr;
    }
  }
  // The solver sets up what the copied data lacks; the old faces and, when
  // the structure changed, the old folds go, with the display data of both
  // face lists.
  solverdesignsetup(doc, t);
  // Mates, mate folds and link records still naming the old faces and folds
  // move onto the new ones while both are whole. A copy refreshed from its
  // master, whose faces are the master's, keeps its mates by place as they
  // are; one without mates takes the master's.
  if (attachmode < 0 && t->mates != nullptr) {
    for (zfoldmate* m = t->mates; m != nullptr; m = m->next) {
      // Moved off the old face's label chain onto the new face's: freeing
      // the old faces below must leave the mate on a live face.
      movefacelabel(m, matchitembyplace(m->face, t->facelist));
      if (!same) m->fold = mapfold(s, t, m->fold);
    }
    attachmode = 0;
  }
  if (attachmode < 0) attachmode = s->mates != nullptr ? 2 : 0;
  carryattachments(doc, attachmode, same ? nullptr : oldfolds, oldfaces, s, t);
  // Con-lines on the old faces move to the new face at the same place.
  if (doc != nullptr && doc->foldmodel != nullptr)
    for (z3dconlinerec* list : doc->foldmodel->conlines)
      for (z3dconlinerec* l = list; l != nullptr; l = l->next)
        if (l->design == t && l->face != nullptr)
          for (zfoldface* o = oldfaces; o != nullptr; o = o->next)
            if (o == l->face) {
              l->face = matchitembyplace(o, t->facelist);
              break;
            }
  // The old faces' meshes and node lists go with them; a copy shares its
  // master's, so the whole group lets go and draws again.
  zfoldface* fresh = t->facelist;
  t->facelist = oldfaces;
  releaseoldfaces(doc, t);
  t->facelist = fresh;
  freefacelist(&oldfaces);
  if (!same) freefoldlist(&oldfolds);
  countfoldsfaces(t);
  if (bendschanged && t->vertexdata == nullptr) updatebendfaces(doc, t);
  addpointgroups(doc, t);
  releasedesignfaces(doc, t);
  // The base face carries the pose; the others follow it through their
  // folds again. A design whose flat design stayed keeps every transform
  // (the faces took them over); its display is made again when drawn.
  if ((shifted || !same) && t->basefacep != nullptr && t->vertexdata == nullptr) refolddesignfaces(doc, t);
}

std::vector<zfolddesign*> distinctmasters(zfolddesign* const* designs, int count) {
  std::vector<zfolddesign*> out;
  for (int i = 0; i < count; ++i) {
    if (designs[i] == nullptr) continue;
    zfolddesign* m = designs[i]->masterp != nullptr ? designs[i]->masterp : designs[i];
    bool seen = false;
    for (const zfolddesign* o : out) seen = seen || o == m;
    if (!seen) out.push_back(m);
  }
  return out;
}

void applysavedangles(zdoc_tag*, const std::vector<zsavedangle>& list) {
  for (const zsavedangle& e : list) {
    if (e.active <= 0 || e.fold == nullptr) continue;
    zfolddesign* d = e.design != nullptr ? e.design : e.fold->design;
    // A fold that another drives follows it; its own saved angle would
    // undo the joint.
    if (drivinglink(d, e.fold) != nullptr) continue;
    e.fold->angle = e.angle;
    markfoldfaceschanged(e.fold);
    propagatelinkedangle(e.angle, d, e.fold);
  }
}
