#include "core/fold/panelapply.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/edgecopies.h"
#include "core/fold/facebends.h"
#include "core/fold/baseface.h"
#include "core/fold/faceparts.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/modelediting.h"
#include "core/fold/outlinetidy.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/panelreform.h"
#include "core/fold/designsnapshot.h"
#include "core/fold/refold.h"
#include "core/fold/rangefault.h"
#include "core/fold/undo3d.h"
#include "core/fold/toolrecords.h"
#include "core/fold/boardtexture.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/model/sectionpath.h"
#include "core/lang/message.h"
#include "core/mfg/chainutils.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kOn = 0.005f;
constexpr float kPi = 3.14159265f;
constexpr int kMaxGlued = 100;

zpaneltool* toolof(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  return s != nullptr ? s->paneldata : nullptr;
}

zfolddesign* masterof(zfolddesign* d) { return d != nullptr && d->masterp != nullptr ? d->masterp : d; }

void transformlist(zitem* list, float a, float b, float c, float d) {
  if (list == nullptr) return;
  const ztransform_tag t{0, 0, a, b, c, d};
  itransitemlist_impl(&t, list);
}

float edgelength2d(const zpaneledge& e) { return std::hypot(e.end[0] - e.start[0], e.end[1] - e.start[1]); }

// The outline cut into runs of joined items of one rule.
zitemgroup* groupsof(const zitem* outline) {
  zitemgroup* head = nullptr;
  zitemgroup** slot = &head;
  const zitem* i = outline;
  while (i != nullptr) {
    zitemgroup* g = allocitemgroup();
    g->items = nullptr;
    g->next = nullptr;
    zitem* tail = nullptr;
    const int16_t rule = i->type == ITEM_LINE ? static_cast<const zlineitem*>(i)->typecode : 0;
    zcoord_tag end{};
    itemendpt(i, &end);
    appenditemtail(icopyitem_impl(i), &g->items, &tail);
    for (i = i->next; i != nullptr; i = i->next) {
      zcoord_tag s{};
      itemstartpt(i, &s);
      const int16_t r = i->type == ITEM_LINE ? static_cast<const zlineitem*>(i)->typecode : 0;
      if (r != rule || std::hypot(s.x - end.x, s.y - end.y) > kOn) break;
      itemendpt(i, &end);
      appenditemtail(icopyitem_impl(i), &g->items, &tail);
    }
    *slot = g;
    slot = &g->next;
  }
  return head;
}

void freegroups(zitemgroup** groups) {
  while (*groups != nullptr) {
    zitemgroup* g = *groups;
    *groups = g->next;
    idelitemlist_impl(&g->items);
    freeitemgroup(&g);
  }
}

std::vector<zfold*> foldsof(zfolddesign* d) {
  std::vector<zfold*> v;
  for (zfold* f = d != nullptr ? d->foldlist : nullptr; f != nullptr; f = f->masterlink) v.push_back(f);
  return v;
}

// A made face stands in the design: its own section with its outline and
// holes; the folds pointing at the working record point at it.
zfoldface* settleface(zdoc_tag* doc, zfolddesign* master, zfoldface* temp, std::vector<zfold*>& folds) {
  zfoldface* made = nullptr;
  if (temp->outlineitems != nullptr) {
    made = createface(doc, master, temp->outlineitems, nullptr, false);
    temp->outlineitems = nullptr;
  }
  if (made != nullptr && temp->loops != nullptr) {
    made->loops = temp->loops;
    temp->loops = nullptr;
    zitem* holes = copyloopitems(made->loops);
    if (holes != nullptr && made->facesection != nullptr) {
      zitemtree* in = findsubsection(made->facesection, "INSIDE");
      if (in == nullptr) in = addsubsection(doc, made->facesection, "INSIDE", 200, 0);
      if (in != nullptr) insertitems(doc, holes, in, 29900);
      else idelitemlist_impl(&holes);
      if (zitemtree* out = findsubsection(made->facesection, "OUTSIDE")) made->outlinesection = out;
    } else {
      idelitemlist_impl(&holes);
    }
  }
  for (zfold* f : folds) {
    if (f->firstface == temp) f->firstface = made;
    if (f->secondface == temp) f->secondface = made;
  }
  freefoldface(temp);
  return made;
}

void droppanels(zpaneltool* t) {
  for (zpanelnew& p : t->panels)
    for (zitem*& l : p.lists) idelitemlist_impl(&l);
  t->prepared = 0;
}

// The snapshots of the list ahead of `before` trade back with their designs
// and leave it, so that the designs stand as they were.
void putbacksnapshots(zdoc_tag* doc, zdesignsnapshot** list, const zdesignsnapshot* before) {
  while (*list != nullptr && *list != before) {
    zdesignsnapshot* s = *list;
    *list = s->next;
    s->next = nullptr;
    try {
      swapdesignsnapshot(doc, s);
    } catch (const zrangefault&) {
      // The design as it was folded before; a refold that fails now leaves
      // its faces back in place all the same.
    }
    delete s;
  }
}

}  // namespace

int balancepanelwidths(zdoc_tag* doc) {
  zpaneltool* t = toolof(doc);
  if (t == nullptr) return 0;
  const float a = edgelength2d(t->sides[0].edge), b = edgelength2d(t->sides[1].edge);
  int r = 0;
  if (a < b - kOn) r = 1;
  else if (b < a - kOn) r = 3;
  if (r == 0) return 0;
  // The panel the answer names is cut down by the difference.
  zitem* outline = t->panels[r].lists[0];
  if (outline == nullptr) return r;
  fitoutlinewidth(std::fabs(a - b), true, true, outline);
  return 0;
}

bool panelpoint(zdoc_tag* doc, int k, float u, float v, float out[3]) {
  zpaneltool* t = toolof(doc);
  if (t == nullptr || k < 0 || k > 3 || out == nullptr) return false;
  const zpanelside& side = t->sides[k];
  const zpaneledge& e = side.edge;
  if (e.design == nullptr || e.face == nullptr) return false;
  zpt3 p{}, n{};
  getfacepoint3d(e.design, e.face, e.middle, &p, &n);
  zpt3 a{e.end3d[0] - e.start3d[0], e.end3d[1] - e.start3d[1], e.end3d[2] - e.start3d[2]};
  const float al = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  if (al > 0.0f) a = {a.x / al, a.y / al, a.z / al};
  const zpt3 en{e.normal[0], e.normal[1], e.normal[2]};
  zpt3 s{en.y * a.z - en.z * a.y, en.z * a.x - en.x * a.z, en.x * a.y - en.y * a.x};
  if (t->userotated != 0) s = {t->rotatedside[0], t->rotatedside[1], t->rotatedside[2]};
  else if (side.usesidevec != 0) s = {side.sidevec[0], side.sidevec[1], side.sidevec[2]};
  const float sl = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
  if (sl > 0.0f) s = {s.x / sl, s.y / sl, s.z / sl};
  if ((t->flipmask & (1 << k)) != 0) {
    u = -u;
    v = -v;
  }
  float depth = t->depth;
  if (k == 1 && t->rotationkind != 5) depth = -depth;
  const float w = v + depth;
  out[0] = p.x + u * a.x + w * s.x;
  out[1] = p.y + u * a.y + w * s.y;
  out[2] = p.z + u * a.z + w * s.z;
  return true;
}

float panelfoldangle(zdoc_tag* doc, int k) {
  zpaneltool* t = toolof(doc);
  if (t == nullptr || k < 0 || k > 3) return kPi;
  // Measured without the turn the drag gave the panel.
  const int16_t rotated = t->userotated;
  t->userotated = 0;
  float o[3], along[3], across[3], opposite[3];
  const bool ok = panelpoint(doc, k, 0, 0, o) && panelpoint(doc, k, 10, 0, along) &&
                  panelpoint(doc, k, 0, 10, across) && panelpoint(doc, (k + 2) % 4, 0, 0, opposite);
  t->userotated = rotated;
  return ok ? panelfoldanglefrom(o, along, across, opposite, k) : kPi;
}

void matchpanelangle(zdoc_tag* doc, zpanelside* side) {
  zpaneltool* t = toolof(doc);
  if (t == nullptr || side == nullptr || side->paired < 1 || side->paired > 4) return;
  const zpanelside& other = t->sides[side->paired - 1];
  const float* a = side->edge.dir3d;
  const float* b = other.edge.dir3d;
  if (!(std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) > 0.999f)) return;
  // The distance between the two parallel edges, across them.
  const float d[3] = {other.edge.start3d[0] - side->edge.start3d[0], other.edge.start3d[1] - side->edge.start3d[1],
                      other.edge.start3d[2] - side->edge.start3d[2]};
  const float along = d[0] * a[0] + d[1] * a[1] + d[2] * a[2];
  const float across = std::sqrt(std::max(0.0f, d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - along * along));
  const float caliper = side->edge.design != nullptr ? side->edge.design->caliper() : 0.0f;
  if (std::fabs(across - t->offset) < 1.5f * caliper + 1.5f) t->sides[side->paired - 1].angle = panelfoldangle(doc, 2);
}

int applypaneltool(zdoc_tag* doc) {
  zpaneltool* t = toolof(doc);
  if (t == nullptr) return 0;
  const int nsides = std::clamp<int>(t->nsides, 0, 4);
  if (nsides == 0 || t->sides[0].edge.design == nullptr || t->sides[0].edge.face == nullptr) return 0;
  zfolddesign* first = t->sides[0].edge.design;
  const float caliper = first->caliper();
  // One panel unless the outlines were prepared.
  if (t->prepared == 0) {
    for (zpanelnew& p : t->panels)
      for (zitem*& l : p.lists) idelitemlist_impl(&l);
    if (!(std::fabs(t->edgelength) > kOn) || !std::isfinite(t->edgelength) || !std::isfinite(t->panellength) ||
        !(std::fabs(t->panellength) > kOn))
      return 0;
    t->npanels = 1;
    t->panels[0].lists[0] = panelrectangle(t->edgelength, t->panellength, t->panelkind, caliper);
  }
  const int npanels = std::clamp<int>(t->npanels, 0, 4);
  // A piece without depth or width would leave faces of no area, which the
  // refold refuses after the design was already re-formed.
  for (int k = 0; k < nsides && k < npanels; ++k) {
    const zitem* outline = t->panels[k].lists[0];
    if (outline == nullptr) continue;
    zsize_tag box{};
    itemlistextent(outline, &box);
    if (box.xmax - box.xmin > kOn && box.ymax - box.ymin > kOn) continue;
    droppanels(t);
    setmsg("PNLBAD");
    return 0;
  }
  for (int k = 0; k < npanels; ++k)
    for (int l = 0; l < 2; ++l) {
      if (t->mirror != 0) transformlist(t->panels[k].lists[l], 1, 0, 0, -1);
      else transformlist(t->panels[k].lists[l], -1, 0, 0, 1);
    }
  const bool c = npanels == 2 && t->ring == 0 &&
                 (t->sidemode == 0 || t->sidemode == 1 || t->sidemode == 3 || t->sidemode == 4);
  if (c != (t->mirror != 0))
    for (int l = 0; l < 2; ++l) transformlist(t->panels[1].lists[l], -1, 0, 0, -1);
  // Two sides meeting at an angle: the first edge makes room for the board.
  if (std::fabs(t->firstangle) > kOn && nsides > 1) {
    const float* a = t->sides[0].paneldir;
    const float* b = t->sides[1].paneldir;
    const float dot = std::clamp(a[0] * b[0] + a[1] * b[1] + a[2] * b[2], -1.0f, 1.0f);
    const float sine = std::sqrt(1.0f - dot * dot);
    if (sine > 1e-4f) shiftpaneledge(&t->sides[0].edge, caliper / sine);
  }
  // Each panel on its edge, with the folds its creases make.
  std::vector<zfold*> newfolds[4];
  for (int k = 0; k < nsides && k < npanels; ++k) {
    zpaneledge& e = t->sides[k].edge;
    zitem* outline = t->panels[k].lists[0];
    if (outline == nullptr || e.design == nullptr) continue;
    float dir[2] = {e.end[0] - e.start[0], e.end[1] - e.start[1]};
    // The panel goes away from the face's material.
    if (e.side == 1) {
      dir[0] = -dir[0];
      dir[1] = -dir[1];
    }
    const float l = std::hypot(dir[0], dir[1]);
    if (!(l > kOn)) continue;
    const zpanelside& side = t->sides[k];
    const float base[2] = {side.usebase != 0 ? side.base[0] : 0.5f * (e.start[0] + e.end[0]),
                           side.usebase != 0 ? side.base[1] : 0.5f * (e.start[1] + e.end[1])};
    const float normal[2] = {-dir[1] / l, dir[0] / l};
    placepaneloutline(outline, base, dir, normal, t->offset);
    placepaneloutline(t->panels[k].lists[1], base, dir, normal, t->offset);
  }
  for (int k = 0; k < nsides; ++k)
    if (t->sides[k].edge.design != nullptr) countfoldsfaces(t->sides[k].edge.design);
  // A panel joining two designs is repeated into the copies standing over
  // the edges.
  ztransform_tag copies[2][kMaxEdgeCopies];
  int ncopies[2] = {0, 0};
  if (nsides == 2 && t->ring == 0 && t->sides[1].edge.design != nullptr && t->sides[1].edge.design != first &&
      (t->sidemode == 2 || t->sidemode == 3)) {
    ncopies[0] = edgecopies(doc, t->sides[0].edge, copies[0]);
    if (t->sidemode == 3) ncopies[1] = edgecopies(doc, t->sides[1].edge, copies[1]);
  }
  // One undo step keeps the side designs as they were before the panels.
  z3dundostep* own = push3dundo(doc->foldmodel, 1);
  z3dundostep* step = getopenundo(doc);
  const zdesignsnapshot* before = step != nullptr ? step->snapshots : nullptr;
  // A design the step does not take a fresh snapshot of (one step already
  // open holding it, or none recording) gets one of this call's own, to go
  // back to should the panels fail.
  zdesignsnapshot* spare = nullptr;
  const auto keep = [&](zfolddesign* d) {
    recorddesignsnapshot(doc, d);
    for (const zdesignsnapshot* s = step != nullptr ? step->snapshots : nullptr; s != before; s = s->next)
      if (s->design == d) return;
    if (zdesignsnapshot* s = makedesignsnapshot(d)) {
      s->next = spare;
      spare = s;
    }
  };
  keep(masterof(first));
  if (nsides > 1 && t->sides[1].edge.design != nullptr && masterof(t->sides[1].edge.design) != masterof(first))
    keep(masterof(t->sides[1].edge.design));
  int made = 0;
  try {
    zfolddesign* second = nullptr;
    for (int k = 0; k < nsides && k < npanels; ++k) {
      zpaneledge& e = t->sides[k].edge;
      if (t->panels[k].lists[0] == nullptr || e.design == nullptr) continue;
      zfolddesign* master = masterof(e.design);
      if (k > 0 && e.design != first) second = e.design;
      if (k < 2 && ncopies[k] > 0) replicateitems(copies[k], ncopies[k], &t->panels[k].lists[0]);
      const std::vector<zfold*> old = foldsof(master);
      newfolds[k] = panelfoldsof(doc, t->panels[k].lists[0], old);
      zitemgroup* groups = groupsof(t->panels[k].lists[0]);
      zfoldface* refs[2] = {e.face, nullptr};
      if (t->existingfold != nullptr) {
        refs[0] = t->existingfold->firstface;
        refs[1] = t->existingfold->secondface;
      }
      std::vector<zfoldface*> faces =
          reformpanelfaces(doc, e.design, master, t->panels[k].lists[0], &groups, &newfolds[k], refs);
      freegroups(&groups);
      // The side's first fold takes the angle the tool gives it.
      if (!newfolds[k].empty() && std::fabs(newfolds[k].front()->angle - kPi) < 1e-5f) {
        // Two sides are the two banks of one panel pair; a ring's sides each
        // take the angle its geometry gives.
        zpanelangles a{};
        a.nsides = nsides == 2 ? 2 : 1;
        a.firstside = k == 0;
        a.typed = t->typedangle;
        a.firstangle = t->firstangle;
        a.ring = t->ring != 0 && nsides == 4;
        a.ringangle = a.ring ? panelfoldangle(doc, k) : kPi;
        a.checked = t->checkedangle;
        a.fallback = t->fallbackangle;
        a.freeside = t->freeside != 0;
        if (nsides != 2 || k == 0 || t->typedangle != 0.0f) newfolds[k].front()->angle = newpanelangle(a);
      }
      // The folds join the master's list, the faces its face list.
      for (zfold* f : newfolds[k]) {
        f->masterlink = nullptr;
        zfold** slot = &master->foldlist;
        while (*slot != nullptr) slot = &(*slot)->masterlink;
        *slot = f;
      }
      for (zfoldface* f : faces)
        if (settleface(doc, master, f, newfolds[k]) != nullptr) ++made;
      linkfolds(master);
      countfoldsfaces(master);
    }
    // Folds that lost a face they stood on join nothing.
    for (int k = 0; k < 4; ++k)
      for (zfold* f : newfolds[k]) {
        if (f->firstface != nullptr && f->secondface != nullptr) continue;
        zfolddesign* m = masterof(t->sides[k].edge.design);
        for (zfold** slot = &m->foldlist; *slot != nullptr; slot = &(*slot)->masterlink)
          if (*slot == f) {
            *slot = f->masterlink;
            f->masterlink = nullptr;
            freefold(f);
            break;
          }
        linkfolds(m);
        countfoldsfaces(m);
      }
    droppanels(t);
    // The new folds run the way their faces lie.
    for (int k = 0; k < 4; ++k)
      for (zfold* f : newfolds[k])
        if (f->firstface != nullptr && f->secondface != nullptr) orientfold(f);
    zfolddesign* m1 = masterof(first);
    if (t->existingfold != nullptr) updatepanelfold(doc, m1, t->existingfold);
    settlesharedfolds(doc, m1);
    // The master list takes the settled order, so that the folds standing
    // behind stay at the end of both lists.
    {
      std::vector<zfold*> order;
      for (zfold* f = m1->workingfolds; f != nullptr; f = f->working) order.push_back(f);
      int n = 0;
      for (zfold* f = m1->foldlist; f != nullptr; f = f->masterlink) ++n;
      if (static_cast<int>(order.size()) == n && n > 0) {
        for (size_t k = 0; k < order.size(); ++k) order[k]->masterlink = k + 1 < order.size() ? order[k + 1] : nullptr;
        m1->foldlist = order.front();
      }
    }
    linkfolds(m1);
    countfoldsfaces(m1);
    refreshconlinefacenumbers(doc);
    // The designs stand in their new shape.
    releasedesignfaces(doc, m1);
    refolddesign(doc, m1, false);
    if (second != nullptr && masterof(second) != m1) {
      releasedesignfaces(doc, masterof(second));
      refolddesign(doc, masterof(second), false);
    }
  } catch (const zrangefault&) {
    // The designs go back to the snapshots this call took; a step of its
    // own is dropped with them.
    if (step != nullptr) putbacksnapshots(doc, &step->snapshots, before);
    putbacksnapshots(doc, &spare, nullptr);
    if (own != nullptr) dropopenundo(doc);
    droppanels(t);
    relinkconlinefaces(doc);
    refreshall3d(doc);
    doc->foldmodel->redraw = 1;
    setmsg("PNLBAD");
    return 0;
  }
  while (spare != nullptr) {
    zdesignsnapshot* s = spare;
    spare = s->next;
    delete s;
  }
  trim3dundo(doc);
  relinkconlinefaces(doc);
  refreshall3d(doc);
  doc->foldmodel->redraw = 1;
  t->typedflags = 0;
  t->typedangle = 0.0f;
  return made;
}

void recordmateundo(zdoc_tag* doc, z3dchange* undo, zfoldmate* first, zfoldmate* second, int16_t value) {
  (void)doc;
  if (undo == nullptr) return;
  const auto note = [undo](zfoldmate* m, int16_t kind) {
    z3dmatechange* c = new z3dmatechange;
    c->mate = m;
    c->kind = kind;
    c->next = undo->mates;
    undo->mates = c;
  };
  note(first, value);
  // Every design glued to either mate's design goes into the step once,
  // with the state of each of its mates.
  for (zfoldmate* m : {first, second}) {
    if (m == nullptr || m->design == nullptr) continue;
    zfolddesign* glued[kMaxGlued];
    glued[0] = m->design;
    int n = 1;
    collectmated(m->design, true, glued, nullptr, &n, kMaxGlued);
    for (int i = 0; i < n; ++i) {
      bool known = false;
      for (const z3dchangedesign* e = undo->designs; e != nullptr && !known; e = e->next) known = e->design == glued[i];
      if (known) continue;
      newdesignnode(glued[i], undo);
      for (zfoldmate* k = glued[i]->mates; k != nullptr; k = k->next) note(k, k->engaged);
    }
  }
}
