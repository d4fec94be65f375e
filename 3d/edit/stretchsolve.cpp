#include "3d/edit/stretchsolve.h"

#include <algorithm>
#include <cmath>

#include "3d/edit/stretchlaw.h"
#include "3d/scene/snap3d.h"
#include "core/fold/arcrefit.h"
#include "core/fold/bendpose.h"
#include "core/fold/designsnapshot.h"
#include "core/fold/displaydata.h"
#include "core/fold/faceframe.h"
#include "core/fold/facedomains.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/stretchrecord.h"
#include "core/fold/stretchsetup.h"
#include "core/fold/toolrecords.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/mfg/samplegeom.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kAngleLimit = 1.3091713f;  // 75.01 degrees

zstretchset* stretchset(zdoc_tag* doc, bool make) {
  z3dstate* st = doc != nullptr ? doc->foldmodel : nullptr;
  if (st == nullptr) return nullptr;
  if (st->stretchdata == nullptr) {
    if (!make) return nullptr;
    st->stretchdata = new zstretch{};
  }
  if (st->stretchdata->set == nullptr && make) st->stretchdata->set = new zstretchset{};
  return st->stretchdata->set;
}

// The stretch direction in a face's flat frame (its in-plane part).
void flatdirection(const zmatrix3d& t, const float d[3], float out[2]) {
  const float* m = t.m;
  out[0] = m[0] * d[0] + m[1] * d[1] + m[2] * d[2];
  out[1] = m[3] * d[0] + m[4] * d[1] + m[5] * d[2];
}

// The node of the face's lines at a flat point, -1 none.
int32_t nodeat(const zstretchset* s, const zstrface& f, float x, float y) {
  for (int32_t li : f.lines) {
    const zstrline& l = s->lines[static_cast<size_t>(li)];
    for (int32_t n : l.node) {
      if (n < 0) continue;
      const zstrnode& node = s->nodes[static_cast<size_t>(n)];
      if (std::fabs(node.p2[0] - x) <= 0.01f && std::fabs(node.p2[1] - y) <= 0.01f) return n;
    }
  }
  return -1;
}

// How a flat point of a face moves: +1 with the window's inside, -1 with
// its second side, 0 stays; by the node of the face's lines at the point.
float movesign(const zstretchset* s, const zstrface& f, float x, float y) {
  const int32_t n = nodeat(s, f, x, y);
  if (n < 0) return 0.0f;
  const int16_t side = s->nodes[static_cast<size_t>(n)].side;
  return side == 1 ? 1.0f : side == 2 ? -1.0f : 0.0f;
}

struct zfaceshift {
  float shift[2] = {0, 0};  // of the face's anchor
  float anchor = 0.0f;      // the anchor's move sign
  float dir[2] = {0, 0};    // amount x the stretch direction in the plane
  // A face of a group whose corners move by their weights (along dir), or
  // by the change of its length (lengthmove) when it lengthens as a whole.
  const zstrgroup* group = nullptr;
  bool lengthens = false;
  float lengthmove[2] = {0, 0};
  bool anchored = false;    // hangs at this flat point on its parent's move
  float anchorat[2] = {0, 0};
};

// The signed weight a corner of a deformed group moves by: its entry's
// weight, turned back on the window's second side (or, for a corner of
// neither side, when most of the group lies there); false for a point
// that is no corner of the group.
bool weightedmove(const zstretchset* s, const zstrface& f, const zfaceshift& fs, float x, float y, float* k) {
  if (fs.group == nullptr) return false;
  const int32_t n = nodeat(s, f, x, y);
  if (n < 0) return false;
  for (const zstrentry& e : fs.group->entries) {
    if (e.node != n) continue;
    const int16_t side = s->nodes[static_cast<size_t>(n)].side;
    const bool back = side == 2 || (side == 0 && fs.group->majority == 2);
    *k = back ? -e.weight : e.weight;
    return true;
  }
  return false;
}

// A point's own move in a deformed group's face.
void ownmove(const zstretchset* s, const zstrface& f, const zfaceshift& fs, float x, float y, float out[2]) {
  float w = 0.0f;
  if (fs.lengthens) {
    // The corners of the moving end take the whole change of the length;
    // the staying ones (and those the window's other side pulls) keep the
    // plain move of their side.
    const int32_t n = nodeat(s, f, x, y);
    if (n >= 0 && s->nodes[static_cast<size_t>(n)].side == fs.group->majority) {
      out[0] = fs.lengthmove[0];
      out[1] = fs.lengthmove[1];
      return;
    }
  } else if (weightedmove(s, f, fs, x, y, &w)) {
    out[0] = w * fs.dir[0];
    out[1] = w * fs.dir[1];
    return;
  }
  const float k = movesign(s, f, x, y);
  out[0] = k * fs.dir[0];
  out[1] = k * fs.dir[1];
}

void moved(const zstretchset* s, const zstrface& f, const zfaceshift& fs, float x, float y, float out[2]) {
  if (fs.group != nullptr) {
    // The face hangs at its anchor: what the anchor itself would move by
    // is already in the parent's shift.
    float own[2], at[2] = {0, 0};
    ownmove(s, f, fs, x, y, own);
    if (fs.anchored) ownmove(s, f, fs, fs.anchorat[0], fs.anchorat[1], at);
    out[0] = x + fs.shift[0] + own[0] - at[0];
    out[1] = y + fs.shift[1] + own[1] - at[1];
    return;
  }
  const float k = movesign(s, f, x, y) - fs.anchor;
  out[0] = x + fs.shift[0] + k * fs.dir[0];
  out[1] = y + fs.shift[1] + k * fs.dir[1];
}

// A face of a group whose corner weights are the shares of the drag they
// take (a gradient between differing neighbours, or a follower of the
// handle's group) moves its corners by those shares, along the drag in its
// plane as its neighbours do, so that shared corners stay together.
//
// A deformed group whose corners the window's sides classify lengthens as
// a whole: its moving corners go along the drag's direction in its plane
// by the change of its length (changes[group], along that direction in
// the scene), so that the panel keeps its shape across the drag.
void weightedshift(const zstretchset* s, const zstrface& f, const std::vector<zpanellength>& changes,
                   zfaceshift* fs) {
  if (f.group < 0 || static_cast<size_t>(f.group) >= s->groups.size()) return;
  const zstrgroup& g = s->groups[static_cast<size_t>(f.group)];
  const zpanellength& c = changes[static_cast<size_t>(f.group)];
  if (c.lengthens) {
    float d[2];
    flatdirection(f.saved, c.along, d);
    const float l = std::hypot(d[0], d[1]);
    if (!(l > 1e-6f)) return;
    fs->group = &g;
    fs->lengthens = true;
    fs->lengthmove[0] = c.change * d[0] / l;
    fs->lengthmove[1] = c.change * d[1] / l;
    return;
  }
  if (g.klass < 3 || g.graded == 0 || g.entries.empty()) return;
  fs->group = &g;
}

}  // namespace

namespace {

// The design a glue link places, unless it is a closure link's or the
// link's own.
zfolddesign* gluedpartner(const zlinkentry* l, const zfolddesign* own) {
  if (l->kind != 1 || l->face == nullptr) return nullptr;
  const zlinkentry* p = l->partner;
  zfolddesign* other = p != nullptr ? p->design : l->otherdesign;
  if ((p != nullptr && p->kind == 3) || other == own) return nullptr;
  return other;
}

}  // namespace

namespace {

// The position of a fold in the design's working fold list, from 1; 0 when
// it is not there.
int32_t workingnumber(const zfolddesign* design, const zfold* fold) {
  int32_t n = 1;
  for (const zfold* f = design->workingfolds; f != nullptr; f = f->working, ++n)
    if (f == fold) return n;
  return 0;
}

bool holdslink(const zfolddesign* design, const zlinkentry* link) {
  for (const zlinkentry* l = design->links; l != nullptr; l = l->next)
    if (l == link) return true;
  return false;
}

// A bend entry for every link of a stretched design glued along one of
// the design's own folds.
void makebendentries(zstretchset* s) {
  for (zstrbend& b : s->bends) idelitemlist_impl(&b.crease);
  s->bends.clear();
  for (const zstrdesign& d : s->designs) {
    for (zlinkentry* l = d.design->links; l != nullptr; l = l->next) {
      if (l->fold == nullptr || l->face == nullptr) continue;
      zstrbend b;
      b.design = d.design;
      b.link = l;
      b.foldnumber = workingnumber(d.design, l->fold);
      b.facenumber = getfacenumber(d.design, l->face);
      if (b.foldnumber > 0 && b.facenumber > 0) s->bends.push_back(b);
    }
    rebindbendentries(s, d.design);
  }
}

}  // namespace

int rebindbendentries(zstretchset* s, zfolddesign* design) {
  int bound = 0;
  for (zstrbend& b : s->bends) {
    if (b.design != design) continue;
    b.fold = nthfold(design->workingfolds, b.foldnumber);
    b.face = getfacebynumber(design, b.facenumber);
    if (b.fold == nullptr || b.link == nullptr || !holdslink(design, b.link)) continue;
    idelitemlist_impl(&b.crease);
    // A fold without crease items creases along the line between its ends.
    zitem* crease = b.fold->items != nullptr
                        ? icopyitemlist_impl(b.fold->items, nullptr)
                        : newlinexy(b.fold->start[0], b.fold->start[1], b.fold->end[0], b.fold->end[1]);
    b.crease = itransitemlist_impl(&b.link->placement, crease);
    const zitem* first = b.crease;
    const zitem* last = first;
    while (last != nullptr && last->next != nullptr) last = last->next;
    if (first != nullptr && samplegeom::isline(first) && samplegeom::isline(last)) {
      const zgeomline& g0 = asline(first)->geom;
      const zgeomline& g1 = asline(last)->geom;
      b.ends[0] = g0.startx, b.ends[1] = g0.starty, b.ends[2] = g1.endx, b.ends[3] = g1.endy;
    }
    b.length = samplegeom::listlen(b.crease);
    const float dx = b.ends[2] - b.ends[0], dy = b.ends[3] - b.ends[1], l = std::hypot(dx, dy);
    b.direction[0] = l > 1e-6f ? dx / l : 0.0f;
    b.direction[1] = l > 1e-6f ? dy / l : 0.0f;
    b.link->fold = b.fold;
    ++bound;
  }
  return bound;
}

void savestretchgeometry(zstretchset* s) {
  s->outlines.assign(s->faces.size(), {});
  for (size_t k = 0; k < s->faces.size(); ++k)
    for (zitem* i = s->faces[k].face->outlineitems; i != nullptr; i = i->next)
      if (samplegeom::isline(i)) s->outlines[k].push_back({i, asline(i)->geom});
  s->holes.assign(s->faces.size(), {});
  for (size_t k = 0; k < s->faces.size(); ++k)
    for (zholesec* h = s->faces[k].face->loops; h != nullptr; h = h->next) {
      std::vector<zstretchset::saveditem> loop;
      for (zitem* i = h->items; i != nullptr; i = i->next)
        if (samplegeom::isline(i)) loop.push_back({i, asline(i)->geom});
      s->holes[k].push_back(std::move(loop));
    }
  s->inside.assign(s->faces.size(), {});
  for (size_t k = 0; k < s->faces.size(); ++k)
    for (zitem* i = s->faces[k].face->insidelines; i != nullptr; i = i->next)
      if (samplegeom::isline(i)) s->inside[k].push_back({i, asline(i)->geom});
  s->links.clear();
  for (const zstrdesign& d : s->designs)
    for (zlinkentry* l = d.design->links; l != nullptr; l = l->next)
      for (size_t k = 0; k < s->faces.size(); ++k)
        if (s->faces[k].face == l->face && s->faces[k].design == d.design) {
          s->links.push_back({l, static_cast<int32_t>(k), {l->anchor[0], l->anchor[1]},
                              l->partner != nullptr ? l->partner->placement : ztransform_tag{0, 0, 1, 0, 0, 1}});
          break;
        }
  s->partnerposes.clear();
  for (const zstrdesign& d : s->designs)
    for (const zlinkentry* l = d.design->links; l != nullptr; l = l->next) {
      zfolddesign* other = gluedpartner(l, d.design);
      if (other == nullptr) continue;
      bool seen = false;
      for (const zundopose& p : s->partnerposes) seen = seen || p.design == other;
      if (!seen) s->partnerposes.push_back(currentpose(other));
    }
  makebendentries(s);
  s->folds.clear();
  for (const zstrdesign& d : s->designs)
    for (zfold* f = d.design->foldlist; f != nullptr; f = f->masterlink) {
      zstretchset::savedfold sf{};
      sf.fold = f;
      std::copy(f->start, f->start + 2, sf.start);
      std::copy(f->end, f->end + 2, sf.end);
      std::copy(f->direction, f->direction + 2, sf.direction);
      std::copy(f->line, f->line + 4, sf.line);
      std::copy(f->mid, f->mid + 2, sf.mid);
      std::copy(f->middle, f->middle + 2, sf.middle);
      std::copy(f->refpoint, f->refpoint + 2, sf.refpoint);
      sf.angle = f->angle;
      // The fold line, its second list and the line as drawn stretch with
      // it; the loops cut along its two sides each with their own face.
      for (zitem* list : {f->items, f->items2, f->drawnline})
        for (zitem* i = list; i != nullptr; i = i->next)
          if (samplegeom::isline(i)) sf.items.push_back({i, asline(i)->geom});
      for (int side = 0; side < 2; ++side)
        for (zholesec* h = f->sideloops[side]; h != nullptr; h = h->next)
          for (zitem* i = h->items; i != nullptr; i = i->next)
            if (samplegeom::isline(i)) sf.sides[side].push_back({i, asline(i)->geom});
      s->folds.push_back(sf);
    }
}

namespace {

// The edge records of a face entry: its stretch lines with each end's side
// and where the drag takes it in the face's flat frame, and the window's
// crossings as the cut positions along them.
std::vector<zstretchedge> faceedges(const zstretchset* s, const zstrface& f, const zfaceshift& fs) {
  std::vector<zstretchedge> edges;
  const int16_t panelkind = f.group >= 0 && static_cast<size_t>(f.group) < s->groups.size()
                                ? static_cast<int16_t>(s->groups[static_cast<size_t>(f.group)].klass)
                                : int16_t{0};
  for (int32_t li : f.lines) {
    const zstrline& l = s->lines[static_cast<size_t>(li)];
    zstretchedge e{};
    e.start[0] = l.line[0];
    e.start[1] = l.line[1];
    e.end[0] = l.line[2];
    e.end[1] = l.line[3];
    e.length = std::hypot(e.end[0] - e.start[0], e.end[1] - e.start[1]);
    if (!(e.length > 1e-6f)) continue;
    for (int k = 0; k < 2; ++k) {
      const float* q = k == 0 ? e.start : e.end;
      const float m = movesign(s, f, q[0], q[1]);
      e.ends[k].side = static_cast<int16_t>(m > 0.0f ? 1 : m < 0.0f ? 2 : 0);
      moved(s, f, fs, q[0], q[1], e.ends[k].stretched);
    }
    // The crossings were measured in the scene along the line.
    const float scale = l.length > 1e-6f ? e.length / l.length : 1.0f;
    const bool enters = l.enter > 0.0f, leaves = l.leave < l.length;
    e.cuts[0] = enters ? l.enter * scale : leaves ? l.leave * scale : -1.0f;
    e.cuts[1] = leaves ? l.leave * scale : enters ? l.enter * scale : -1.0f;
    e.panelkind = panelkind;
    edges.push_back(e);
  }
  return edges;
}

// A face's way of taking its points through the stretch: by the law over
// its edges, or for a face without lines by the plain move of its corners.
struct zfacemap {
  const zstretchset* s;
  const zstrface* f;
  const zfaceshift* fs;
  std::vector<zstretchedge> edges;
  float dir[2];
  int kind;
  float amount;
  void point(float x, float y, float out[2]) const {
    if (edges.empty()) {
      moved(s, *f, *fs, x, y, out);
      return;
    }
    const float p[2] = {x, y};
    stretchmappoint(edges, dir, kind, amount, p, out);
  }
  void geom(zgeomline* g) const {
    if (!edges.empty()) {
      stretchgeom(edges, dir, kind, amount, g);
      return;
    }
    float a[2], b[2];
    moved(s, *f, *fs, g->startx, g->starty, a);
    moved(s, *f, *fs, g->endx, g->endy, b);
    const bool arc = g->radius > 0.0f && g->sweep != 0.0f;
    const float dx = a[0] - g->startx, dy = a[1] - g->starty;
    const bool whole = std::fabs(b[0] - g->endx - dx) <= 1e-5f && std::fabs(b[1] - g->endy - dy) <= 1e-5f;
    g->startx = a[0];
    g->starty = a[1];
    g->endx = b[0];
    g->endy = b[1];
    if (arc) {
      g->centrex += dx;
      g->centrey += dy;
      if (!whole) fixarccentre(g);
    }
    calcgeomlength(g);
  }
};

zpt3 normalof(const float n[3]) { return zpt3{n[0], n[1], n[2]}; }

// The angle of a fold between faces of normals n1 and n2 (each turned to
// the side of its face's reference normal) about the fold line u.
float foldanglefromnormals(zpt3 n1, zpt3 n2, zpt3 r1, zpt3 r2, zpt3 u) {
  if (vec3::dot(n1, r1) < 0.0f) n1 = vec3::mul(n1, -1.0f);
  if (vec3::dot(n2, r2) < 0.0f) n2 = vec3::mul(n2, -1.0f);
  const zpt3 w = vec3::cross(n1, n2);
  const float sl = vec3::len(w);
  const float y = vec3::dot(w, u) > 0.0f ? -sl : sl;
  return std::atan2(y, -vec3::dot(n1, n2));
}

// A chain's kept geometry through a face's map; its rounded corners that
// met their sides tangentially are set again into the stretched corners.
void mapchain(const zfacemap& m, const std::vector<zstretchset::saveditem>& chain) {
  std::vector<zgeomline> before, after;
  before.reserve(chain.size());
  after.reserve(chain.size());
  for (const zstretchset::saveditem& si : chain) {
    zgeomline g = si.geom;
    m.geom(&g);
    before.push_back(si.geom);
    after.push_back(g);
  }
  refitbendarcs(before, after);
  for (size_t k = 0; k < chain.size(); ++k) asline(chain[k].item)->geom = after[k];
}

// A placement carried with a point of its plane from a to b, turned by the
// angle about it.
ztransform_tag turnedplacement(const ztransform_tag& p, const float a[2], const float b[2], float angle) {
  if (angle == 0.0f) {
    ztransform_tag t = p;
    t.tx += b[0] - a[0];
    t.ty += b[1] - a[1];
    return t;
  }
  const float c = std::cos(angle), sn = std::sin(angle);
  const float x = p.tx - a[0], y = p.ty - a[1];
  return ztransform_tag{b[0] + c * x - sn * y, b[1] + sn * x + c * y,     c * p.m11 - sn * p.m21,
                        c * p.m12 - sn * p.m22, sn * p.m11 + c * p.m21, sn * p.m12 + c * p.m22};
}

const zgeomline* savedgeom(const std::vector<zstretchset::saveditem>& items, const zitem* item) {
  for (const zstretchset::saveditem& si : items)
    if (si.item == item) return &si.geom;
  return nullptr;
}

// The edge of a face's map that runs along the fold's kept line.
const zstretchedge* foldedge(const std::vector<zstretchedge>& edges, const zstretchset::savedfold& sf) {
  constexpr float kNear = 0.01f;
  auto at = [](const float p[2], const float q[2]) { return std::hypot(p[0] - q[0], p[1] - q[1]) <= kNear; };
  for (const zstretchedge& e : edges)
    if ((at(e.start, sf.start) && at(e.end, sf.end)) || (at(e.start, sf.end) && at(e.end, sf.start))) return &e;
  return nullptr;
}

void reverseedge(zstretchedge* e) {
  std::swap(e->start[0], e->end[0]);
  std::swap(e->start[1], e->end[1]);
  std::swap(e->ends[0], e->ends[1]);
  const float c0 = e->cuts[0], c1 = e->cuts[1];
  e->cuts[0] = c1 >= 0.0f ? e->length - c1 : -1.0f;
  e->cuts[1] = c0 >= 0.0f ? e->length - c0 : -1.0f;
}

// The open chains of the fold's two sides whose ends meet (either way
// round), as they were kept: the halves of cut-outs across the fold.
std::vector<const zholesec*> cutoutsacross(const zstretchset::savedfold& sf) {
  constexpr float kMeet = 0.005f;
  struct zchainends {
    const zholesec* loop;
    float a[2], b[2];
  };
  std::vector<zchainends> sides[2];
  for (int side = 0; side < 2; ++side)
    for (const zholesec* h = sf.fold->sideloops[side]; h != nullptr; h = h->next) {
      const zgeomline* first = nullptr;
      const zgeomline* last = nullptr;
      for (const zitem* i = h->items; i != nullptr; i = i->next)
        if (const zgeomline* g = savedgeom(sf.sides[side], i)) {
          if (first == nullptr) first = g;
          last = g;
        }
      if (first == nullptr) continue;
      zchainends c{h, {first->startx, first->starty}, {last->endx, last->endy}};
      if (std::hypot(c.a[0] - c.b[0], c.a[1] - c.b[1]) > kMeet) sides[side].push_back(c);
    }
  auto meet = [](const float p[2], const float q[2]) { return std::hypot(p[0] - q[0], p[1] - q[1]) <= kMeet; };
  std::vector<const zholesec*> paired;
  for (const zchainends& x : sides[0])
    for (const zchainends& y : sides[1])
      if ((meet(x.a, y.a) && meet(x.b, y.b)) || (meet(x.a, y.b) && meet(x.b, y.a))) {
        paired.push_back(x.loop);
        paired.push_back(y.loop);
      }
  return paired;
}

// The saved link entry while its design still holds it.
zlinkentry* heldlink(const zstretchset* s, const zstretchset::savedlink& sl) {
  if (sl.face < 0 || static_cast<size_t>(sl.face) >= s->faces.size()) return nullptr;
  for (zlinkentry* l = s->faces[static_cast<size_t>(sl.face)].design->links; l != nullptr; l = l->next)
    if (l == sl.link) return l;
  return nullptr;
}

}  // namespace

void applystretchgeometry(zstretchset* s, float amount) {
  if (s->outlines.size() != s->faces.size()) return;
  if (amount == 0.0f) {
    // Nothing dragged: the kept geometry itself, to the last bit.
    for (size_t k = 0; k < s->faces.size(); ++k) {
      for (const zstretchset::saveditem& si : s->outlines[k]) asline(si.item)->geom = si.geom;
      if (k < s->holes.size())
        for (const auto& loop : s->holes[k])
          for (const zstretchset::saveditem& si : loop) asline(si.item)->geom = si.geom;
      if (k < s->inside.size())
        for (const zstretchset::saveditem& si : s->inside[k]) asline(si.item)->geom = si.geom;
      s->faces[k].face->changed = 1;
    }
    for (const zstretchset::savedfold& sf : s->folds) {
      zfold* fd = sf.fold;
      std::copy(sf.start, sf.start + 2, fd->start);
      std::copy(sf.end, sf.end + 2, fd->end);
      std::copy(sf.direction, sf.direction + 2, fd->direction);
      std::copy(sf.line, sf.line + 4, fd->line);
      std::copy(sf.mid, sf.mid + 2, fd->mid);
      std::copy(sf.middle, sf.middle + 2, fd->middle);
      std::copy(sf.refpoint, sf.refpoint + 2, fd->refpoint);
      fd->angle = sf.angle;
      for (const zstretchset::saveditem& si : sf.items) asline(si.item)->geom = si.geom;
      for (const auto& side : sf.sides)
        for (const zstretchset::saveditem& si : side) asline(si.item)->geom = si.geom;
    }
    for (const zstretchset::savedlink& sl : s->links)
      if (zlinkentry* l = heldlink(s, sl)) {
        std::copy(sl.anchor, sl.anchor + 2, l->anchor);
        if (l->partner != nullptr) l->partner->placement = sl.placement;
      }
    return;
  }
  std::vector<zpanellength> changes(s->groups.size());
  for (size_t g = 0; g < s->groups.size(); ++g) changes[g] = panellengthchange(s, s->groups[g], s->dragdir, amount);
  std::vector<zfaceshift> shifts(s->faces.size());
  std::vector<zfacemap> maps;
  maps.reserve(s->faces.size());
  for (size_t k = 0; k < s->faces.size(); ++k) {
    const zstrface& f = s->faces[k];
    float d[2];
    flatdirection(f.saved, s->dragdir, d);
    shifts[k].dir[0] = amount * d[0];
    shifts[k].dir[1] = amount * d[1];
    if (f.reachedby != nullptr) {
      // The face hangs on the fold it was reached by: it takes the
      // parent's move at the fold.
      size_t parent = 0;
      zfoldface* other = f.reachedby->firstface == f.face ? f.reachedby->secondface : f.reachedby->firstface;
      while (parent < k && !(s->faces[parent].face == other && s->faces[parent].design == f.design)) ++parent;
      const zstretchset::savedfold* sf = nullptr;
      for (const auto& c : s->folds)
        if (c.fold == f.reachedby) sf = &c;
      if (parent < k && sf != nullptr) {
        float p[2];
        maps[parent].point(sf->start[0], sf->start[1], p);
        shifts[k].shift[0] = p[0] - sf->start[0];
        shifts[k].shift[1] = p[1] - sf->start[1];
        shifts[k].anchor = movesign(s, s->faces[parent], sf->start[0], sf->start[1]);
        shifts[k].anchored = true;
        shifts[k].anchorat[0] = sf->start[0];
        shifts[k].anchorat[1] = sf->start[1];
      }
    }
    weightedshift(s, f, changes, &shifts[k]);
    zfacemap m{s, &f, &shifts[k], faceedges(s, f, shifts[k]), {d[0], d[1]}, s->kind, amount};
    // A face standing across the drag has no direction of its own in its
    // plane: its points are carried along its first axis by its edges.
    if (std::hypot(d[0], d[1]) < 1e-4f) m.dir[0] = 1.0f, m.dir[1] = 0.0f;
    maps.push_back(std::move(m));
  }
  for (size_t k = 0; k < s->faces.size(); ++k) {
    mapchain(maps[k], s->outlines[k]);
    if (k < s->holes.size())
      for (const auto& loop : s->holes[k]) mapchain(maps[k], loop);
    if (k < s->inside.size())
      for (const zstretchset::saveditem& si : s->inside[k]) {
        zgeomline g = si.geom;
        maps[k].geom(&g);
        asline(si.item)->geom = g;
      }
    s->faces[k].face->changed = 1;
  }
  // Folds move with the face that reached the other across them, or with
  // their first face.
  for (const zstretchset::savedfold& sf : s->folds) {
    zfold* fd = sf.fold;
    fd->angle = sf.angle;
    size_t at = s->faces.size();
    for (size_t k = 0; k < s->faces.size() && at == s->faces.size(); ++k)
      if ((s->faces[k].face == fd->firstface || s->faces[k].face == fd->secondface) && s->faces[k].reachedby != fd)
        at = k;
    if (at == s->faces.size()) continue;
    const zfacemap& m = maps[at];
    m.point(sf.start[0], sf.start[1], fd->start);
    m.point(sf.end[0], sf.end[1], fd->end);
    const float l = std::hypot(fd->end[0] - fd->start[0], fd->end[1] - fd->start[1]);
    if (l > 0.005f) {
      fd->direction[0] = (fd->end[0] - fd->start[0]) / l;
      fd->direction[1] = (fd->end[1] - fd->start[1]) / l;
    }
    m.point(sf.line[0], sf.line[1], fd->line);
    m.point(sf.line[2], sf.line[3], fd->line + 2);
    m.point(sf.mid[0], sf.mid[1], fd->mid);
    m.point(sf.middle[0], sf.middle[1], fd->middle);
    m.point(sf.refpoint[0], sf.refpoint[1], fd->refpoint);
    for (const zstretchset::saveditem& si : sf.items) {
      zgeomline g = si.geom;
      m.geom(&g);
      asline(si.item)->geom = g;
    }
    // A cut-out across the fold (a loop on each side, meeting on the fold
    // line) is made again about the new fold line, so that its halves stay
    // together: its points keep their distance off the line and go along
    // it by the fold's own law. A loop cut along one side alone lies on
    // that side's face and stretches with it, as far as it reaches from
    // the fold.
    const zstretchedge* along = foldedge(m.edges, sf);
    std::vector<const zholesec*> across = along != nullptr ? cutoutsacross(sf) : std::vector<const zholesec*>{};
    zstretchedge edge = along != nullptr ? *along : zstretchedge{};
    if (along != nullptr && std::hypot(edge.start[0] - sf.end[0], edge.start[1] - sf.end[1]) <
                                std::hypot(edge.start[0] - sf.start[0], edge.start[1] - sf.start[1]))
      reverseedge(&edge);
    const float from[4] = {sf.start[0], sf.start[1], sf.end[0], sf.end[1]};
    const float to[4] = {fd->start[0], fd->start[1], fd->end[0], fd->end[1]};
    for (int side = 0; side < 2; ++side) {
      const zfoldface* own = side == 0 ? fd->firstface : fd->secondface;
      const zfacemap* sm = &m;
      for (size_t k = 0; k < s->faces.size(); ++k)
        if (s->faces[k].face == own && s->faces[k].design == s->faces[at].design) sm = &maps[k];
      for (const zholesec* h = fd->sideloops[side]; h != nullptr; h = h->next) {
        const bool paired = std::find(across.begin(), across.end(), h) != across.end();
        for (zitem* i = h->items; i != nullptr; i = i->next) {
          const zgeomline* was = savedgeom(sf.sides[side], i);
          if (was == nullptr) continue;
          zgeomline g = *was;
          if (paired) mapgeomalong(edge, s->kind, amount, from, to, &g);
          else sm->geom(&g);
          asline(i)->geom = g;
        }
      }
    }
    // A fold between panels of which one turned takes the change of the
    // angle between their normals.
    size_t a = s->faces.size(), b = s->faces.size();
    for (size_t k = 0; k < s->faces.size(); ++k) {
      if (s->faces[k].face == fd->firstface) a = k;
      if (s->faces[k].face == fd->secondface) b = k;
    }
    if (a == s->faces.size() || b == s->faces.size()) continue;
    const int32_t ga = s->faces[a].group, gb = s->faces[b].group;
    if (ga < 0 || gb < 0 || ga == gb || static_cast<size_t>(ga) >= s->groups.size() ||
        static_cast<size_t>(gb) >= s->groups.size())
      continue;
    const zstrgroup& g1 = s->groups[static_cast<size_t>(ga)];
    const zstrgroup& g2 = s->groups[static_cast<size_t>(gb)];
    if (g1.klass < 3 && g2.klass < 3) continue;
    const zpt3 u = vec3::unit(
        vec3::sub(xformflatpt(sf.end[0], sf.end[1], s->faces[a].saved), xformflatpt(sf.start[0], sf.start[1], s->faces[a].saved)),
        1e-12f);
    const zpt3 r1 = normalof(s->faces[a].normal), r2 = normalof(s->faces[b].normal);
    const float was = foldanglefromnormals(normalof(g1.normal), normalof(g2.normal), r1, r2, u);
    const float now = foldanglefromnormals(normalof(g1.movednormal), normalof(g2.movednormal), r1, r2, u);
    float delta = now - was;
    if (delta > kPi) delta -= 2.0f * kPi;
    else if (delta <= -kPi) delta += 2.0f * kPi;
    fd->angle = sf.angle + delta;
  }
  // Link entries keep their anchors on their faces as they stretch; a
  // partner glued along a fold of the design also turns as the fold line
  // turned in its face.
  for (const zstretchset::savedlink& sl : s->links)
    if (zlinkentry* l = heldlink(s, sl)) {
      maps[static_cast<size_t>(sl.face)].point(sl.anchor[0], sl.anchor[1], l->anchor);
      if (l->partner == nullptr) continue;
      float turn = 0.0f;
      for (const zstretchset::savedfold& sf : s->folds)
        if (sf.fold == l->fold) {
          const float* o = sf.direction;
          const float* n = sf.fold->direction;
          turn = std::atan2(o[0] * n[1] - o[1] * n[0], o[0] * n[0] + o[1] * n[1]);
        }
      l->partner->placement = turnedplacement(sl.placement, sl.anchor, l->anchor, turn);
    }
}

void turnstretchpanel(zstretchset* s, size_t index) {
  if (index >= s->designs.size()) return;
  const zstrdesign& de = s->designs[index];
  const zstrface* base = nullptr;
  for (const zstrface& f : s->faces)
    if (f.design == de.design && f.reachedby == nullptr) {
      base = &f;
      break;
    }
  if (base == nullptr || base->group < 0 || static_cast<size_t>(base->group) >= s->groups.size()) return;
  const zstrgroup& g = s->groups[static_cast<size_t>(base->group)];
  if (g.klass != 4) return;
  if (!(std::fabs(de.angle) > 1e-5f)) {
    base->face->facetransform = base->saved;
    return;
  }
  // About the hinge the turn was measured about (a panel lengthening as a
  // whole turns across the way it lengthens, not across the group's own drag
  // direction); turning by minus the stored angle brings the set-up normal
  // onto the one the drag reached.
  zpt3 axis = vec3::unit(normalof(g.hinge), 1e-12f);
  if (!(vec3::len(axis) > 0.5f))
    axis = vec3::unit(vec3::cross(vec3::unit(normalof(g.normal), 1e-12f), normalof(g.dragdir)), 1e-12f);
  const float a[3] = {axis.x, axis.y, axis.z};
  const zmatrix3d turn = foldrotation3d(a, g.ref, kPi - de.angle);
  base->face->facetransform = multmatrix3d(base->saved, turn);
  orthonormalise3d(&base->face->facetransform);
}

void stretchfoldlinks(zdoc_tag* doc, zstretchset* s) {
  for (const zstrdesign& d : s->designs)
    for (zlinkentry* l = d.design->links; l != nullptr; l = l->next) {
      zfolddesign* other = gluedpartner(l, d.design);
      if (other == nullptr || !designexists(doc, other)) continue;
      placelinkeddesign(l);
      releasedesignfaces(doc, other);
    }
}

void stretchsolve(zdoc_tag* doc, zstretchset* s, int mode) {
  // The links name their folds again before the geometry turns their
  // partners with them.
  for (const zstrdesign& d : s->designs) rebindbendentries(s, d.design);
  applystretchgeometry(s, s->amount);
  if (mode == 2) stretchoverlaps(doc, s);
  // The face's section holds its outline for the flat views and the
  // write-back, and its inside lines: they take the stretched ones.
  for (const zstrface& f : s->faces) {
    refillfacesection(f.face);
    refillinsidesection(f.face);
  }
  for (size_t k = 0; k < s->designs.size(); ++k) {
    turnstretchpanel(s, k);
    refolddesignfaces(doc, s->designs[k].design);
    rebindbendentries(s, s->designs[k].design);
  }
  stretchfoldlinks(doc, s);
}

bool recordstretchundo(zdoc_tag* doc, zstretchset* s) {
  z3dstate* st = doc->foldmodel;
  if (st->undoopen != 0) return false;
  // The snapshot holds the designs as the set-up found them.
  applystretchgeometry(s, 0.0f);
  z3dundostep* step = push3dundo(st, 1);
  if (step == nullptr) return false;
  for (const zstrdesign& d : s->designs) recorddesignsnapshot(doc, d.design);
  // The link anchors and the places of their partners' sides stretch with
  // the faces; the snapshots hold neither.
  for (const zstretchset::savedlink& sl : s->links) {
    zlinkentry* l = heldlink(s, sl);
    if (l == nullptr) continue;
    recordlink(step, s->faces[static_cast<size_t>(sl.face)].design, l);
    zlinkentry* p = l->partner;
    if (p != nullptr && p->design != nullptr && designexists(doc, p->design)) recordlink(step, p->design, p);
  }
  for (const zundopose& p : s->partnerposes)
    if (designexists(doc, p.design)) step->poses.push_back(p);
  if (!step->poses.empty()) step->posestaken = 1;
  trim3dundo(doc);
  return true;
}

namespace {

// The 3D dimensions follow the stretch: an end tied to a line end moves
// with its node, an end inside the window by the amount, the rest stays;
// the measured value follows along the dimension's direction.
void stretchattachments(z3dstate* st, zstretchset* s) {
  for (zstrdim& a : s->dims) {
    if (std::find(st->dims3d.begin(), st->dims3d.end(), a.dim) == st->dims3d.end()) continue;
    float d[2][3] = {};
    for (int k = 0; k < 2; ++k) {
      const zstrdimend& e = a.ends[k];
      if (e.line >= 0 && static_cast<size_t>(e.line) < s->lines.size() && (e.lineend == 1 || e.lineend == 2)) {
        const zstrend& le = s->lines[static_cast<size_t>(e.line)].ends[e.lineend - 1];
        for (int c = 0; c < 3; ++c) d[k][c] = le.work[c] - le.point[c];
      } else if (e.flag != 0) {
        for (int c = 0; c < 3; ++c) d[k][c] = s->amount * s->dragdir[c];
      }
    }
    z3ddim& m = *a.dim;
    const z3ddim& o = a.copy;
    for (int c = 0; c < 3; ++c) {
      m.exts[c] = o.exts[c] + d[0][c];
      m.extpick[c] = o.extpick[c] + d[0][c];
      m.start[c] = o.start[c] + d[0][c];
      m.exte[c] = o.exte[c] + d[1][c];
      m.end[c] = o.end[c] + d[1][c];
      m.textpoint[c] = o.textpoint[c] + 0.5f * (d[0][c] + d[1][c]);
    }
    const zpt3 was = vec3::sub(zpt3{o.end[0], o.end[1], o.end[2]}, zpt3{o.start[0], o.start[1], o.start[2]});
    const float l = vec3::len(was);
    if (l > 1e-6f) {
      const zpt3 now = vec3::sub(zpt3{m.end[0], m.end[1], m.end[2]}, zpt3{m.start[0], m.start[1], m.start[2]});
      m.value = o.value * vec3::dot(now, vec3::mul(was, 1.0f / l)) / l;
      m.textwidth = 0.0f;
    }
  }
}

}  // namespace

void iStretchByWindow_impl(zdoc_tag* doc, float value, int mode) {
  zstretchset* s = stretchset(doc, false);
  if (s == nullptr || !std::isfinite(value)) return;
  z3dstate* st = doc->foldmodel;
  // A design deleted since the set-up leaves the record naming its faces:
  // nothing is stretched until the tool is set up again.
  for (const zstrdesign& d : s->designs)
    if (!designexists(doc, d.design)) return;
  // Nor after an undo gave the designs other faces than those it holds.
  for (const zstrface& f : s->faces) {
    const zfoldface* g = f.design->facelist;
    while (g != nullptr && g != f.face) g = g->next;
    if (g == nullptr) return;
  }
  st->redraw = 1;
  // The step answers the drag value the tool had pending.
  st->dragfield = 0;
  st->stretchamount = value;
  s->amount = value - s->startvalue;
  for (zstrline& l : s->lines)
    for (int k = 0; k < 2; ++k) {
      const zstrnode& n = s->nodes[static_cast<size_t>(l.node[k])];
      const float f = n.side == 1 ? s->amount : n.side == 2 ? -s->amount : 0.0f;
      for (int c = 0; c < 3; ++c) l.ends[k].work[c] = l.ends[k].point[c] + f * s->dragdir[c];
    }
  propagatestretch(s, s->dragdir);
  movepanelgroups(s, s->dragdir, s->amount);
  if (mode >= 3) return;
  // A committed stretch can be taken back as a whole.
  if (mode == 2) recordstretchundo(doc, s);
  stretchsolve(doc, s, mode);
  stretchattachments(st, s);
  if (mode == 2) s->state = 2;
  else if (s->state == 0) s->state = 1;
  // A stretch under way is made permanent when the tool is cleared.
  st->stretchdata->mode = static_cast<int16_t>(mode == 2 ? 0 : 1);
}

void iSetStretchDragMode_impl(zdoc_tag* doc, int mode) {
  zstretchset* s = stretchset(doc, true);
  if (s != nullptr) s->stretchmode = mode;
}

float iSetStretchAngle_impl(zdoc_tag* doc, int mode, float x) {
  zstretchset* s = stretchset(doc, true);
  if (s == nullptr || !std::isfinite(x)) return 0.0f;
  float a = std::fmod(x, 2.0f * kPi);
  if (a > kPi) a -= 2.0f * kPi;
  else if (a <= -kPi) a += 2.0f * kPi;
  float v = a;
  if (std::fabs(a) < kAngleLimit) {
    s->angle = a;
    float t = std::tan(a);
    if (s->orientation == 2) t = -t;
    v = s->lengthfactor * t - s->offsetbase;
    iStretchByWindow_impl(doc, v, 3);
  }
  if (mode == 2) iStretchByWindow_impl(doc, v, 2);
  return v;
}

int iSetStretchReference_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x, int y, float tol) {
  zstretchset* s = stretchset(doc, true);
  if (s == nullptr || view == nullptr) return 0;
  if (!std::isfinite(tol) || tol < 0.0f) tol = 0.0f;
  // The snap answers for this document and view; the caller's pair is put
  // back after it.
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  setcurdoc(doc);
  setcurview(view);
  z3dsnap snap;
  const bool snapped =
      snap3d(doc, view, static_cast<float>(x), static_cast<float>(y), std::min(tol, 1e6f), kSnapEdgeEnds, &snap) != 0;
  setcurdoc(saveddoc);
  setcurview(savedview);
  if (!snapped) return 0;
  for (int k = 0; k < 3; ++k) s->reference[k] = snap.point[k];
  s->hasreference = 1;
  return 1;
}
