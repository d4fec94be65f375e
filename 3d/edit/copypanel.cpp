// The copy-panel tool: the panel picked with everything hanging on it, the
// target edge picked, the copy placed on that edge by the options, and the
// copy made.
#include "3d/edit/copypanel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "3d/scene/bends.h"
#include "3d/scene/selection.h"
#include "3d/scene/snap3d.h"
#include "core/fold/copypanels.h"
#include "core/fold/facebends.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/modelediting.h"
#include "core/fold/panelcopyframe.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/pick3d.h"
#include "core/fold/render3d.h"
#include "core/fold/stackedfaces.h"
#include "core/fold/toolrecords.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/view.h"

namespace {

constexpr float kOn = 0.005f;

z3dstate* stateof(zdoc_tag* doc) { return doc != nullptr ? doc->foldmodel : nullptr; }

// The highlighted faces go; each is drawn again without its highlight.
void clearmarks(zdoc_tag* doc, z3dstate* s) {
  if (s->bendselection.empty()) return;
  for (const auto& e : s->bendselection)
    if (e.design != nullptr && e.face != nullptr) releasefacenode(doc, e.design, e.face);
  iClearSelectBend_impl(doc);
}

void finish(zdoc_tag* doc, z3dstate* s) {
  clearmarks(doc, s);
  dropdragbitmap(doc);
  s->snaplineon = 0;
  s->dragoverlay = 0;
}

// The edge's ends turned so that its face's material lies on its left.
void materialleft(zfolddesign* design, zfoldface* face, float a[2], float b[2]) {
  zpaneledge e{};
  e.design = design;
  e.face = face;
  e.start[0] = a[0];
  e.start[1] = a[1];
  e.end[0] = b[0];
  e.end[1] = b[1];
  if (panellineside(&e) == 2) {
    std::swap(a[0], b[0]);
    std::swap(a[1], b[1]);
  }
}

zfoldface* otherface(const zfold* f, const zfoldface* face) {
  return f->firstface == face ? f->secondface : f->firstface;
}

// The panel of the picked face: the faces not reached through the fold
// that leads towards the design's base face (or, without a base face, the
// fold beyond which most faces lie), with that fold as the hinge.
bool panelfaces(zfolddesign* d, zfoldface* face, std::vector<zfoldface*>* out, zfold** hinge) {
  zfoldbranches br;
  foldbranches(d, face, &br);
  if (br.folds.empty()) return false;
  int h = br.largest;
  int n = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next, ++n)
    if (f == d->basefacep && n < static_cast<int>(br.branch.size()) && br.branch[n] >= 2 && f != face)
      h = br.branch[n] - 2;
  if (h < 0) return false;
  n = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next, ++n) {
    const int b = n < static_cast<int>(br.branch.size()) ? br.branch[n] : 0;
    if (b != 0 && b != h + 2) out->push_back(f);
  }
  *hinge = br.folds[static_cast<size_t>(h)];
  return !out->empty();
}

}  // namespace

bool placecopiedpanel(zcopypanel* c) {
  if (c == nullptr || c->hinge == nullptr || c->design == nullptr || c->target == nullptr) return false;
  const zfold* h = c->hinge;
  zfoldface* body = otherface(h, c->panel);
  if (body == nullptr) return false;
  float a[2] = {h->start[0], h->start[1]}, b[2] = {h->end[0], h->end[1]};
  materialleft(c->design, body, a, b);
  // Turned the other way along the edge: the copy is the panel's mirror
  // image, its hinge run from the other end.
  c->mirror = c->option1 != 0 ? 1 : 0;
  if (c->mirror != 0) {
    std::swap(a[0], b[0]);
    std::swap(a[1], b[1]);
  }
  const float hx = b[0] - a[0], hy = b[1] - a[1];
  const float lh = std::hypot(hx, hy);
  const float ex = c->edge[1][0] - c->edge[0][0], ey = c->edge[1][1] - c->edge[0][1];
  const float le = std::hypot(ex, ey);
  if (!(lh > kOn) || !(le > kOn) || !std::isfinite(lh) || !std::isfinite(le)) return false;
  c->place[0] = a[0];
  c->place[1] = a[1];
  c->cosine = hx / lh;
  c->sine = -hy / lh;
  const int align = std::clamp(c->option2, 0, 2);
  const float along = align == 0 ? 0.0f : align == 1 ? 0.5f * (le - lh) : le - lh;
  c->position[0] = c->edge[0][0] + along * ex / le;
  c->position[1] = c->edge[0][1] + along * ey / le;
  c->alignment = static_cast<int16_t>(align);
  // What the frame in the scene is made from: the edge's way is told by
  // the outline item at its middle, and a copy turned the other way flips
  // the hinge.
  c->refpt[0] = c->targetmiduv[0];
  c->refpt[1] = c->targetmiduv[1];
  c->flip = c->mirror;
  return true;
}

int iSetCopyPanel_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int step, int option1, int x, int y,
                       float tol) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return 0;
  if (step == 1) {
    if (view == nullptr) return 0;
    zfoldface* face = nullptr;
    zfolddesign* d = pick3ddesign(doc, view, x, y, tol, &face, nullptr);
    if (d == nullptr || face == nullptr || d->foldlist == nullptr) return 0;
    std::vector<zfoldface*> faces;
    zfold* hinge = nullptr;
    if (!panelfaces(d, face, &faces, &hinge)) return 0;
    // Only the panel now picked is shown marked: a panel picked before
    // loses its marks, and picking the same panel again keeps them.
    clearmarks(doc, s);
    for (zfoldface* f : faces) {
      togglebendselection(s, d, f, 7);
      releasefacenode(doc, d, f);
    }
    dropdragbitmap(doc);
    if (s->copypaneldata == nullptr) s->copypaneldata = new zcopypanel{nullptr, nullptr, 0};
    zcopypanel* c = s->copypaneldata;
    c->design = d;
    c->panel = face;
    c->option1 = option1;
    c->state = 1;
    c->option2 = 1;
    c->hinge = hinge;
    c->target = nullptr;
    c->targetdesign = nullptr;
    // The faces from the one on the hinge on, each joined to one before it;
    // the hinge is the first fold, the one the copy hangs on its edge by.
    c->faces = faces;
    c->folds.assign(1, hinge);
    chainfacesbyfolds(d, hinge, &c->faces, &c->folds);
    s->snaplineon = 0;
    s->dragoverlay = 0;
    return 1;
  }
  int result = 0;
  if (step == 2 && view != nullptr && s->copypaneldata != nullptr && s->copypaneldata->state >= 1) {
    zcopypanel* c = s->copypaneldata;
    z3dsnap snap;
    if (snap3d(doc, view, static_cast<float>(x), static_cast<float>(y), tol, kSnapEdgeDirection, &snap) &&
        snap.face != nullptr && snap.design != nullptr && snap.edge >= 0) {
      // The snapped edge runs from the start of its outline item to the
      // start of the next.
      zitem* first = snap.face->outlineitems;
      zitem* item = first;
      for (int k = 0; k < snap.edge && item != nullptr; ++k) item = item->next;
      if (item != nullptr) {
        zitem* next = item->next != nullptr ? item->next : first;
        zcoord_tag p{}, q{};
        itemstartpt(item, &p);
        itemstartpt(next, &q);
        float a[2] = {p.x, p.y}, b[2] = {q.x, q.y};
        materialleft(snap.design, snap.face, a, b);
        c->state = 2;
        c->targetdesign = snap.design;
        c->target = snap.face;
        for (int k = 0; k < 2; ++k) {
          c->edge[0][k] = a[k];
          c->edge[1][k] = b[k];
          c->targetmiduv[k] = 0.5f * (a[k] + b[k]);
        }
        for (int k = 0; k < 3; ++k) {
          c->edge3d[0][k] = snap.ends[0][k];
          c->edge3d[1][k] = snap.ends[1][k];
        }
        zpt3 m{}, n{};
        getfacepoint3d(snap.design, snap.face, c->targetmiduv, &m, &n);
        c->targetmid[0] = m.x, c->targetmid[1] = m.y, c->targetmid[2] = m.z;
        c->targetnormal[0] = n.x, c->targetnormal[1] = n.y, c->targetnormal[2] = n.z;
        const float edge = std::hypot(snap.ends[1][0] - snap.ends[0][0], snap.ends[1][1] - snap.ends[0][1],
                                      snap.ends[1][2] - snap.ends[0][2]);
        const zfold* h = c->hinge;
        const float hinge = h != nullptr ? std::hypot(h->end[0] - h->start[0], h->end[1] - h->start[1]) : 0.0f;
        result = edge > hinge + kOn ? 2 : 1;
        if (placecopiedpanel(c)) {
          copypanelframe(doc);
          copypanelpreview(doc);
        } else {
          c->preview.clear();
        }
      }
    }
  }
  finish(doc, s);
  if (step == 0) freecopypaneldata(s);
  return result;
}

int iSetCopyPanelOptions_impl(zdoc_tag* doc, int option1, int option2, int commit) {
  z3dstate* s = stateof(doc);
  if (s == nullptr) return 0;
  if (s->copypaneldata == nullptr) s->copypaneldata = new zcopypanel{nullptr, nullptr, 0};
  zcopypanel* c = s->copypaneldata;
  c->option1 = option1;
  c->option2 = option2;
  const int has = c->faces.empty() ? 0 : 1;
  const bool placed = c->state == 2 && placecopiedpanel(c);
  if (placed) {
    copypanelframe(doc);
    copypanelpreview(doc);
  } else {
    c->preview.clear();
  }
  if (placed && commit != 0) {
    // The copy becomes part of the panel's own design only: a target edge
    // of another design, or of a face being copied, makes nothing.
    const bool own = c->targetdesign == c->design;
    const bool ontoitself = std::find(c->faces.begin(), c->faces.end(), c->target) != c->faces.end();
    if (own && !ontoitself) {
      clearmarks(doc, s);
      copypanels(doc);
    }
  }
  return has;
}
