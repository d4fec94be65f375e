// Deleting a hole or a panel of a 3D design by pointing at it: the change
// is made in the master design and folded into its copies, as one undo
// step.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/conlines3d.h"
#include "core/fold/deletecreases.h"
#include "core/fold/designmoves.h"
#include "core/fold/facebends.h"
#include "core/fold/faceloops.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldrefs.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/outlinerepair.h"
#include "core/fold/pick3d.h"
#include "core/fold/picture3d.h"
#include "core/fold/refold.h"
#include "core/fold/release3d.h"
#include "core/fold/tearbase.h"
#include "core/fold/designsnapshot.h"
#include "core/fold/undo3d.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/projections.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"

namespace {

zfolddesign* masterof(zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

bool carriesfold(const zitem* loop) {
  for (const zitem* i = loop; i != nullptr; i = i->next)
    if ((i->type == ITEM_LINE || i->type == ITEM_BEZIER) && isfoldtype(static_cast<const zitemhdr*>(i)->typecode) != 0)
      return true;
  return false;
}

// The loop's corners and item middles as the window shows them on the
// picked face.
std::vector<zcoord_tag> screenpolygon(z3dcamera* camera, zfolddesign* d, zfoldface* f, const zitem* loop) {
  std::vector<zcoord_tag> poly;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    zcoord_tag s{}, e{}, m{};
    itemends(i, &s, &e);
    igetmidpt_impl(i, &m);
    for (const zcoord_tag& q : {s, m}) {
      const float p[2] = {q.x, q.y};
      zpt3 at{}, n{};
      getfacepoint3d(d, f, p, &at, &n);
      const float v[3] = {at.x, at.y, at.z};
      float w[2];
      projectpoint3d(camera, v, w);
      poly.push_back({w[0], w[1]});
    }
  }
  return poly;
}

// 0 inside or on the edge, else the distance to the edge.
float polygondistance(const std::vector<zcoord_tag>& poly, zcoord_tag p) {
  const size_t n = poly.size();
  if (n == 0) return 1e30f;
  bool in = false;
  float best = 1e30f;
  for (size_t k = 0, j = n - 1; k < n; j = k++) {
    const zcoord_tag a = poly[j], b = poly[k];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    zcoord_tag near{};
    best = std::fmin(best, segmentdistance2d(a, b, p, &near));
  }
  return in || best < 1e-3f ? 0.0f : best;
}

int faceindex(const zfolddesign* d, const zfoldface* face) {
  int n = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next, ++n)
    if (f == face) return n;
  return -1;
}

zfoldface* nthface(zfolddesign* d, int n) {
  zfoldface* f = d->facelist;
  while (f != nullptr && n-- > 0) f = f->next;
  return f;
}

// The master's face standing where the picked design's face stands: copies
// keep their faces in the master's order.
zfoldface* masterface(zfolddesign* d, zfoldface* f, zfolddesign* m) {
  return d == m ? f : nthface(m, faceindex(d, f));
}

zsize_tag boxof(const zitem* list) {
  zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zsize_tag b{};
    iitemextent_impl(i, &b);
    e = {std::min(e.xmin, b.xmin), std::max(e.xmax, b.xmax), std::min(e.ymin, b.ymin), std::max(e.ymax, b.ymax)};
  }
  return e;
}

// Two loops standing at one place: their boxes agree within 0.01.
bool sameplace(const zitem* list, const zsize_tag& box) {
  if (list == nullptr) return false;
  const zsize_tag e = boxof(list);
  return std::fabs(e.xmin - box.xmin) <= 0.01f && std::fabs(e.xmax - box.xmax) <= 0.01f &&
         std::fabs(e.ymin - box.ymin) <= 0.01f && std::fabs(e.ymax - box.ymax) <= 0.01f;
}

void freeloops(zholesec* l) {
  while (l != nullptr) {
    zholesec* next = l->next;
    deleteloop(&l);
    l = next;
  }
}

}  // namespace

int iDeleteHole_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x, int y, float tol) {
  if (doc == nullptr || view == nullptr || doc->foldmodel == nullptr) return 0;
  zfolddesign* d = nullptr;
  zfoldface* f = nullptr;
  float flat[2];
  if (!pickfaceunder(doc, &view->camera, static_cast<float>(x), static_cast<float>(y), &d, &f, flat)) return 0;
  zfolddesign* m = masterof(d);
  zfoldface* mf = masterface(d, f, m);
  if (mf == nullptr || mf->outlineitems == nullptr) return 0;
  // The copy keeps the outer boundary; the loops formed beside it are the
  // holes the command can take away.
  zitem* outer = icopyitemlist_impl(mf->outlineitems, nullptr);
  zholesec* loops = buildfaceloops(m->caliper(), &outer);
  const zcoord_tag mouse{static_cast<float>(x), static_cast<float>(y)};
  // The holes of a face are the inner loops of its outline and the hole
  // loops the conversion keeps beside it (the face's own list).
  zholesec* chosen = nullptr;
  zholesec* chosenkept = nullptr;
  float nearest = tol;
  auto consider = [&](zholesec* l, zholesec* kept) {
    const float dist = polygondistance(screenpolygon(&view->camera, d, f, l->items), mouse);
    if (dist < nearest || (dist == 0.0f && nearest > 0.0f)) {
      nearest = dist;
      chosen = kept == nullptr ? l : nullptr;
      chosenkept = kept;
    }
    return dist == 0.0f;
  };
  bool inside = false;
  for (zholesec* l = loops; l != nullptr && !inside; l = l->next)
    if (l->items != nullptr) inside = consider(l, nullptr);
  for (zholesec* l = mf->loops; l != nullptr && !inside; l = l->next)
    if (l->items != nullptr) inside = consider(l, l);
  const zitem* chosenitems = chosenkept != nullptr ? chosenkept->items : chosen != nullptr ? chosen->items : nullptr;
  if (chosenitems == nullptr || carriesfold(chosenitems)) {
    freeloops(loops);
    idelitemlist_impl(&outer);
    return 0;
  }
  // The step keeps the master's faces and folds as they were.
  push3dundo(doc->foldmodel, 1);
  recorddesignsnapshot(doc, m);
  // A hole the conversion keeps beside the face may be in its outline too:
  // both go, or the face keeps the hole.
  zsize_tag box = boxof(chosenitems);
  bool outlinechanged = false;
  for (zholesec** at = &loops; *at != nullptr;) {
    zholesec* l = *at;
    if (l == chosen || sameplace(l->items, box)) {
      *at = l->next;
      deleteloop(&l);
      outlinechanged = true;
      continue;
    }
    at = &l->next;
  }
  for (zholesec** at = &mf->loops; *at != nullptr;) {
    zholesec* l = *at;
    if (l == chosenkept || sameplace(l->items, box)) {
      *at = l->next;
      deleteloop(&l);
      continue;
    }
    at = &l->next;
  }
  if (!outlinechanged) {
    freeloops(loops);
    idelitemlist_impl(&outer);
    freedesign3ddata(doc, m);
    mf->changed = 1;
    refolddesign(doc, m, false);
    trim3dundo(doc);
    return 1;
  }
  freedesign3ddata(doc, m);
  replacefaceoutline(doc, mf, &outer, loops);
  freeloops(loops);
  idelitemlist_impl(&outer);
  mf->changed = 1;
  refolddesign(doc, m, false);
  trim3dundo(doc);
  return 1;
}

namespace {

// The faces split around the picked face: each face reached across a fold
// of the picked face without passing it gets that fold's branch number
// (from 1); the picked face and faces no fold path reaches stay 0.
struct branches {
  std::vector<int> of;       // by face index
  std::vector<int> size;     // faces per branch, from branch 1 at 1
  std::vector<zfold*> entry; // the fold each branch was entered by
};

branches splitbranches(zfolddesign* d, zfoldface* picked) {
  branches b;
  int n = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) ++n;
  b.of.assign(n, 0);
  b.size.push_back(0);
  b.entry.push_back(nullptr);
  const int pi = faceindex(d, picked);
  for (zfold* start = d->foldlist; start != nullptr; start = start->masterlink) {
    zfoldface* other = start->firstface == picked ? start->secondface
                       : start->secondface == picked ? start->firstface : nullptr;
    if (other == nullptr || other == picked) continue;
    const int oi = faceindex(d, other);
    if (oi < 0 || b.of[oi] != 0) continue;
    const int branch = static_cast<int>(b.size.size());
    b.size.push_back(0);
    b.entry.push_back(start);
    std::vector<int> stack{oi};
    b.of[oi] = branch;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      ++b.size[branch];
      zfoldface* face = nthface(d, at);
      for (zfold* g = d->foldlist; g != nullptr; g = g->masterlink) {
        zfoldface* next = g->firstface == face ? g->secondface : g->secondface == face ? g->firstface : nullptr;
        if (next == nullptr) continue;
        const int ni = faceindex(d, next);
        if (ni < 0 || ni == pi || b.of[ni] != 0) continue;
        b.of[ni] = branch;
        stack.push_back(ni);
      }
    }
  }
  return b;
}

bool touches(const zfold* g, const zfoldface* f) { return g->firstface == f || g->secondface == f; }

// The fold removed from the design and from every copy of its master.
void removefoldeverywhere(zdoc_tag* doc, zfolddesign* m, zfold* fold) {
  for (zfolddesign* c = doc->foldmodel->designlist; c != nullptr; c = c->next) {
    if (c == m || c->masterp != m) continue;
    if (zfold* g = matchingfold(fold, c)) {
      removefoldfromdesign(c, g);
      clearfoldrefs(doc, c, g);
    }
  }
  removefoldfromdesign(m, fold);
  // Nothing may go on naming the freed folds.
  clearfoldrefs(doc, m, fold);
}

void removefaceeverywhere(zdoc_tag* doc, zfolddesign* m, zfoldface* face) {
  const int at = faceindex(m, face);
  for (zfolddesign* c = doc->foldmodel->designlist; c != nullptr; c = c->next) {
    if (c == m || c->masterp != m) continue;
    if (zfoldface* cf = nthface(c, at)) {
      if (c->basefacep == cf) c->basefacep = nullptr;
      for (zfold* g = c->foldlist; g != nullptr;) {
        zfold* next = g->masterlink;
        if (touches(g, cf)) {
          removefoldfromdesign(c, g);
          clearfoldrefs(doc, c, g);
        }
        g = next;
      }
      // The face sections are the master's, shared by its copies.
      cf->facesection = nullptr;
      cf->outlinesection = nullptr;
      removefaceconlines(doc, getopenundo(doc), cf);
      forgetbendselection(doc, cf);
      removefacefromdesign(c, cf);
    }
  }
  forgetbendselection(doc, face);
  removefacefromdesign(m, face);
}

}  // namespace

int iDeletePanel_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x, int y, float) {
  if (doc == nullptr || view == nullptr || doc->foldmodel == nullptr) return 0;
  zfolddesign* d = nullptr;
  zfoldface* f = nullptr;
  float flat[2];
  if (!pickfaceunder(doc, &view->camera, static_cast<float>(x), static_cast<float>(y), &d, &f, flat)) return 0;
  zfolddesign* m = masterof(d);
  zfoldface* picked = masterface(d, f, m);
  if (picked == nullptr || m->foldlist == nullptr) return 0;
  const branches b = splitbranches(m, picked);
  int kept = 0;
  for (size_t k = 1; k < b.size.size(); ++k)
    if (kept == 0 || b.size[k] > b.size[kept]) kept = static_cast<int>(k);
  if (kept == 0) return 0;
  zfold* cut = b.entry[kept];
  zfoldface* neighbour = cut->firstface == picked ? cut->secondface : cut->firstface;

  // The step keeps the master's faces and folds as they were.
  push3dundo(doc->foldmodel, 1);
  recorddesignsnapshot(doc, m);
  // Where the panel hung the neighbour's edge becomes a cut.
  std::vector<zcoord_tag> middles;
  for (const zitem* i = cut->items; i != nullptr; i = i->next) {
    zcoord_tag c{};
    igetmidpt_impl(i, &c);
    middles.push_back(c);
  }
  if (middles.empty())
    middles.push_back({cut->start[0] + (cut->end[0] - cut->start[0]) / 2, cut->start[1] + (cut->end[1] - cut->start[1]) / 2});
  bool recut = false;
  for (zitem* i = neighbour->outlineitems; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    zitem* keep = i->next;
    i->next = nullptr;
    for (const zcoord_tag& c : middles)
      if (idistfromlines_impl(c, i) <= 0.02f) {
        ashdr(i)->typecode = 1;
        recut = true;
      }
    i->next = keep;
  }
  // Display data is reached through the face lists: it goes before faces do.
  freedesign3ddata(doc, m);
  if (recut) neighbour->changed = 1;
  std::vector<zfoldface*> doomed;
  int n = 0;
  for (zfoldface* face = m->facelist; face != nullptr; face = face->next, ++n)
    if (b.of[n] != kept) doomed.push_back(face);
  bool basegone = false;
  // From the last: a section unlinked from the tree can move the entries
  // after it, never those before.
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    zfoldface* face = *it;
    if (face == m->basefacep) basegone = true;
    for (zfold* g = m->foldlist; g != nullptr;) {
      zfold* next = g->masterlink;
      if (touches(g, face)) removefoldeverywhere(doc, m, g);
      g = next;
    }
    removefaceconlines(doc, getopenundo(doc), face);
    removefaceeverywhere(doc, m, face);
  }
  if (basegone || m->basefacep == nullptr) m->basefacep = neighbour;
  m->baseface = static_cast<int16_t>(faceindex(m, m->basefacep) + 1);
  for (zfolddesign* c = doc->foldmodel->designlist; c != nullptr; c = c->next)
    if (c != m && c->masterp == m) {
      c->basefacep = parallelface(m, c, m->basefacep);
      c->baseface = m->baseface;
    }
  refolddesign(doc, m, false);
  trim3dundo(doc);
  return 1;
}
