// Setting up stretch by window: the line model of the selected designs is
// built in the stretch record, classified against the window the user
// drew, and grouped into the panels that move together.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "3d/edit/stretchsolve.h"

#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/picture3d.h"
#include "core/fold/render3d.h"
#include "core/fold/stretchrecord.h"
#include "core/fold/stretchsetup.h"
#include "core/fold/toolrecords.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/samplegeom.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"

namespace {

zpt3 pt(const float v[3]) { return {v[0], v[1], v[2]}; }
void put(zpt3 p, float v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

const zfolddesign* masterof(const zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

// The flat point of a segment's projection onto a fold line, and whether
// it lies along the fold (within 0.015 of its line and between its ends).
bool alongfold(const zfold* f, zcoord_tag a, zcoord_tag b) {
  const zcoord_tag s{f->start[0], f->start[1]}, e{f->end[0], f->end[1]};
  const float l = samplegeom::dist(s, e);
  if (l <= 0.005f) return false;
  const zcoord_tag u{(e.x - s.x) / l, (e.y - s.y) / l};
  for (const zcoord_tag& p : {a, b}) {
    const zcoord_tag v{p.x - s.x, p.y - s.y};
    const float along = samplegeom::dot(v, u), off = samplegeom::cross(u, v);
    if (std::fabs(off) > 0.015f || along < -0.015f || along > l + 0.015f) return false;
  }
  return true;
}

float outlinedistance(const zfoldface* f, zcoord_tag p) {
  float best = 1e30f;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next)
    if (samplegeom::isline(i)) best = std::min(best, samplegeom::distancetoitem(asline(i)->geom, p));
  return best;
}

bool samesegment(const zitem* a, const zitem* b) {
  const zcoord_tag a0 = samplegeom::startof(a), a1 = samplegeom::endof(a);
  const zcoord_tag b0 = samplegeom::startof(b), b1 = samplegeom::endof(b);
  return (samplegeom::same(a0, b0) && samplegeom::same(a1, b1)) || (samplegeom::same(a0, b1) && samplegeom::same(a1, b0));
}

void addline(zstretchset* s, zfolddesign* d, zfold* fold, zfoldface* a, zfoldface* b, zitem* items) {
  zstrline l;
  const zcoord_tag p = samplegeom::startof(items);
  zitem* last = items;
  while (last->next != nullptr) last = last->next;
  const zcoord_tag q = samplegeom::endof(last);
  l.line[0] = p.x;
  l.line[1] = p.y;
  l.line[2] = q.x;
  l.line[3] = q.y;
  l.fold = fold;
  l.facea = a;
  l.faceb = b;
  l.design = d;
  l.items = items;
  s->lines.push_back(l);
}

// The fold lines and the cut edges (in pieces) of one design.
void designlines(zstretchset* s, zfolddesign* d, size_t first, size_t end, const float view[3]) {
  const zpt3 vw = vec3::unit(pt(view), 1e-12f);
  for (size_t k = first; k < end; ++k) {
    zstrface& e = s->faces[k];
    e.outline = icopyitemlist_impl(e.face->outlineitems, nullptr);
    e.bent = static_cast<int16_t>(e.face->facebend != nullptr || e.face->benddata != nullptr || e.face->bendshaped != 0);
    float c[2] = {0, 0};
    int n = 0;
    for (const zitem* i = e.outline; i != nullptr; i = i->next)
      if (samplegeom::isline(i)) {
        const zcoord_tag p = samplegeom::startof(i);
        c[0] += p.x;
        c[1] += p.y;
        ++n;
      }
    if (n > 0) {
      c[0] /= static_cast<float>(n);
      c[1] /= static_cast<float>(n);
    }
    put(xformflatpt(c[0], c[1], e.face->facetransform), e.ref3);
    const zpt3 nrm = vec3::unit(vec3::rotateonly({0, 0, 1}, e.face->facetransform), 1e-12f);
    put(nrm, e.normal);
    const zpt3 x = vec3::cross(nrm, vw);
    if (vec3::len(x) > 0.1f) {
      const zpt3 f = invxformpt3d(vec3::add(pt(e.ref3), vec3::unit(x, 1e-12f)), e.face->facetransform);
      const float l = std::hypot(f.x - c[0], f.y - c[1]);
      if (l > 1e-6f) {
        e.dir2[0] = (f.x - c[0]) / l;
        e.dir2[1] = (f.y - c[1]) / l;
      }
    }
  }
  // Folds between two faces of the stretch.
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (f->firstface == nullptr || f->secondface == nullptr) continue;
    zitem* items = nullptr;
    const zitem* src = (f->kind == 1 || f->kind == 3) && f->items2 != nullptr ? f->items2 : f->items;
    if (src != nullptr) items = icopyitemlist_impl(src, nullptr);
    if (items == nullptr) items = newlinexy(f->start[0], f->start[1], f->end[0], f->end[1]);
    addline(s, d, f, f->firstface, f->secondface, items);
  }
  // Cut edges: outline items along no fold, each edge once, with the one
  // or two faces nearest to its middle.
  std::vector<const zitem*> cuts;
  for (size_t k = first; k < end; ++k)
    for (const zitem* i = s->faces[k].face->outlineitems; i != nullptr; i = i->next) {
      if (!samplegeom::isline(i) || samplegeom::lengthof(i) <= 0.005f) continue;
      const int code = samplegeom::rulecode(i);
      if (code == 101 || code == 102) continue;
      bool fold = false;
      for (const zfold* f = d->foldlist; f != nullptr && !fold; f = f->masterlink)
        fold = alongfold(f, samplegeom::startof(i), samplegeom::endof(i));
      if (fold) continue;
      cuts.push_back(i);
    }
  // An edge two faces share is taken once: equal edges have their middles
  // within 0.005, found along x.
  std::vector<zcoord_tag> mids(cuts.size());
  std::vector<size_t> byx(cuts.size());
  for (size_t k = 0; k < cuts.size(); ++k) {
    igetmidpt_impl(cuts[k], &mids[k]);
    byx[k] = k;
  }
  std::sort(byx.begin(), byx.end(), [&](size_t a, size_t b) { return mids[a].x < mids[b].x; });
  std::vector<uint8_t> repeat(cuts.size(), 0);
  for (size_t u = 0; u < byx.size(); ++u)
    for (size_t v = u + 1; v < byx.size() && mids[byx[v]].x - mids[byx[u]].x <= 0.01f; ++v) {
      const size_t a = std::min(byx[u], byx[v]), b = std::max(byx[u], byx[v]);
      if (repeat[a] == 0 && samesegment(cuts[a], cuts[b])) repeat[b] = 1;
    }
  // The faces by their flat boxes in a grid, for the faces near an edge.
  struct zbox {
    float x0, y0, x1, y1;
  };
  std::vector<zbox> boxes;
  zbox all{1e30f, 1e30f, -1e30f, -1e30f};
  for (size_t k = first; k < end; ++k) {
    zbox b{1e30f, 1e30f, -1e30f, -1e30f};
    for (const zitem* i = s->faces[k].face->outlineitems; i != nullptr; i = i->next) {
      if (!samplegeom::isline(i)) continue;
      for (const zcoord_tag& p : {samplegeom::startof(i), samplegeom::endof(i)}) {
        b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
      }
    }
    // Arcs bulge: their boxes are widened by the radius.
    for (const zitem* i = s->faces[k].face->outlineitems; i != nullptr; i = i->next)
      if (samplegeom::isarc(i)) {
        const float r = asline(i)->geom.radius;
        b = {b.x0 - r, b.y0 - r, b.x1 + r, b.y1 + r};
      }
    b = {b.x0 - 0.25f, b.y0 - 0.25f, b.x1 + 0.25f, b.y1 + 0.25f};
    boxes.push_back(b);
    if (b.x0 <= b.x1) all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1), std::max(all.y1, b.y1)};
  }
  const int side = std::max(1, static_cast<int>(std::sqrt(static_cast<float>(end - first))));
  const float cw = std::max(all.x1 - all.x0, 1e-3f) / static_cast<float>(side);
  const float ch = std::max(all.y1 - all.y0, 1e-3f) / static_cast<float>(side);
  auto cellof = [&](float v, float lo, float w) {
    return std::clamp(static_cast<int>((v - lo) / w), 0, side - 1);
  };
  std::vector<std::vector<size_t>> grid(static_cast<size_t>(side * side));
  for (size_t k = 0; k < boxes.size(); ++k) {
    const zbox& b = boxes[k];
    if (b.x0 > b.x1) continue;
    for (int gx = cellof(b.x0, all.x0, cw); gx <= cellof(b.x1, all.x0, cw); ++gx)
      for (int gy = cellof(b.y0, all.y0, ch); gy <= cellof(b.y1, all.y0, ch); ++gy)
        grid[static_cast<size_t>(gx * side + gy)].push_back(first + k);
  }
  for (size_t ci = 0; ci < cuts.size(); ++ci) {
    if (repeat[ci] != 0) continue;
    const zitem* c = cuts[ci];
    const zcoord_tag m = mids[ci];
    size_t near[2] = {end, end};
    float dist[2] = {0.2f, 0.2f};
    if (m.x < all.x0 || m.x > all.x1 || m.y < all.y0 || m.y > all.y1) continue;
    for (size_t k : grid[static_cast<size_t>(cellof(m.x, all.x0, cw) * side + cellof(m.y, all.y0, ch))]) {
      const zbox& b = boxes[k - first];
      if (m.x < b.x0 || m.x > b.x1 || m.y < b.y0 || m.y > b.y1) continue;
      const float dd = outlinedistance(s->faces[k].face, m);
      if (dd < dist[0]) {
        near[1] = near[0];
        dist[1] = dist[0];
        near[0] = k;
        dist[0] = dd;
      } else if (dd < dist[1]) {
        near[1] = k;
        dist[1] = dd;
      }
    }
    if (near[0] == end) continue;
    const float w1 = outlinemeanwidth(s->faces[near[0]].face->outlineitems);
    const float w2 = near[1] != end ? outlinemeanwidth(s->faces[near[1]].face->outlineitems) : -1.0f;
    zitem* one = icopyitemlist_impl(c, nullptr);
    idelitemlist_impl(&one->next);
    const std::vector<zitem*> pieces = cutchainpieces(one, stretchpiecelength(w1, w2));
    idelitemlist_impl(&one);
    for (zitem* p : pieces) {
      if (near[1] != end) addline(s, d, nullptr, s->faces[near[1]].face, nullptr, icopyitemlist_impl(p, nullptr));
      addline(s, d, nullptr, s->faces[near[0]].face, nullptr, p);
    }
  }
}

// Ends of the 3D dimensions tied to the nearest node within reach, or
// flagged by whether they show inside the window.
void attachdims(z3dstate* st, zstretchset* s, z3dcamera* cam) {
  s->dims.clear();
  for (z3ddim* dim : st->dims3d) {
    zstrdim a;
    a.dim = dim;
    a.copy = *dim;
    const float* ends[2] = {dim->exts, dim->exte};
    for (int k = 0; k < 2; ++k) {
      float best = 1e30f;
      for (size_t li = 0; li < s->lines.size(); ++li)
        for (int e = 0; e < 2; ++e) {
          const int32_t n = s->lines[li].node[e];
          if (n < 0) continue;
          const float d = dist3d(pt(s->nodes[static_cast<size_t>(n)].p3), pt(ends[k]));
          if (d < best) {
            best = d;
            a.ends[k].line = static_cast<int32_t>(li);
            a.ends[k].lineend = static_cast<int16_t>(e + 1);
            a.ends[k].flag = static_cast<uint8_t>(s->nodes[static_cast<size_t>(n)].nattach);
          }
        }
      if (!(best < s->snap)) {
        a.ends[k] = zstrdimend{};
        float sc[2];
        projectpoint3d(cam, ends[k], sc);
        a.ends[k].flag = sc[0] > s->window[0] && sc[0] < s->window[1] && sc[1] > s->window[2] && sc[1] < s->window[3];
      }
    }
    s->dims.push_back(a);
  }
}

// Of the deformed groups the corner nearest to the pick point; the pick
// point set onto the group's hinge as the drag point, and the handle's
// lateral distance from the hinge and offset along the drag direction,
// which the angle setting turns into a drag value.
void pickstretchhandle(z3dstate* st, zstretchset* s) {
  float best = 1e10f;
  s->handlegroup = s->handlepoint = -1;
  for (size_t g = 0; g < s->groups.size(); ++g) {
    if (s->groups[g].klass != 4) continue;
    for (size_t e = 0; e < s->groups[g].corners.size(); ++e) {
      const float d = dist3d(pt(s->nodes[static_cast<size_t>(s->groups[g].corners[e])].p3), pt(st->pickpt));
      if (d < best) {
        best = d;
        s->handlegroup = static_cast<int32_t>(g);
        s->handlepoint = static_cast<int32_t>(e);
      }
    }
  }
  s->handle = s->handlegroup;
  if (s->handlegroup < 0) {
    s->handleoffset = 0.0f;
    return;
  }
  const zstrgroup& g = s->groups[static_cast<size_t>(s->handlegroup)];
  zpt3 hinge = pt(s->nodes[static_cast<size_t>(g.corners[static_cast<size_t>(s->handlepoint)])].p3);
  if (g.face != nullptr && g.handleentry >= 0 && static_cast<size_t>(g.handleentry) < g.entries.size()) {
    const zstrentry& e = g.entries[static_cast<size_t>(g.handleentry)];
    hinge = xformflatpt(e.p2[0], e.p2[1], g.face->facetransform);
  }
  const zpt3 drag = pt(s->dragdir);
  const zpt3 axis = vec3::unit(vec3::cross(vec3::unit(pt(g.normal), 1e-12f), pt(g.dragdir)), 1e-12f);
  const zpt3 off = vec3::sub(pt(st->pickpt), hinge);
  put(vec3::add(hinge, vec3::mul(axis, vec3::dot(off, axis))), s->dragpoint);
  s->handlelateral = std::fabs(vec3::dot(off, vec3::unit(vec3::cross(axis, drag), 1e-12f)));
  const float value = vec3::dot(vec3::sub(pt(g.centre), pt(g.ref)), drag);
  s->handleoffset = g.majority == 2 ? -value : value;
  s->lengthfactor = s->handlelateral;
  s->offsetbase = s->handleoffset;
}

// The stretched designs posed again from their fold angles (every fold but
// the curved ones of kind 1), so that the lines and nodes are measured on
// the placements their folds give and the face table keeps those.
void refreshstretchdesigns(zdoc_tag* doc, const zstretchset* s) {
  for (const zstrdesign& de : s->designs) {
    releasedesignfaces(doc, de.design);
    for (zfold* f = de.design->foldlist; f != nullptr; f = f->masterlink)
      if (f->kind != 1 && f->excluded != 1) calcft(doc, de.design, f, true);
  }
}

}  // namespace

int iInitStretchByWindow_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag* wnd, int modea, int modeb) {
  z3dstate* st = doc != nullptr ? doc->foldmodel : nullptr;
  if (st == nullptr || view == nullptr) return 0;
  float w[4] = {std::min(st->dragrect[0], st->dragrect[2]), std::max(st->dragrect[0], st->dragrect[2]),
                std::min(st->dragrect[1], st->dragrect[3]), std::max(st->dragrect[1], st->dragrect[3])};
  for (float v : w)
    if (!std::isfinite(v)) return 0;
  // A window of no size holds nothing to pull.
  if (w[1] - w[0] < 1.0f || w[3] - w[2] < 1.0f) return 0;
  if (st->designselection == nullptr) {
    if (iSelectWindow3DDesign_impl(doc, view, wnd, static_cast<int>(w[0]), static_cast<int>(w[2]),
                                   static_cast<int>(w[1]), static_cast<int>(w[3]), nullptr) == 0 ||
        st->designselection == nullptr)
      return 0;
  }
  std::vector<zfolddesign*> designs;
  for (zselnode3d* n = st->designselection; n != nullptr; n = n->next) {
    zfolddesign* d = n->design;
    if (d == nullptr || d->vertexdata != nullptr) continue;
    bool twin = false;
    for (zfolddesign* e : designs) twin = twin || masterof(e) == masterof(d);
    if (!twin) designs.push_back(d);
  }
  if (designs.empty()) return 0;
  st->redraw = 0;
  z3dcamera cam = view->camera;
  if (view->winwidth > 0) cam.words[0] = view->winwidth;
  if (view->winheight > 0) cam.words[1] = view->winheight;
  if (st->stretchdata == nullptr) st->stretchdata = new zstretch{};
  zstretch* rec = st->stretchdata;
  // The tool's settings (its drag mode and the reference point picked
  // before the window) belong to the record, which a new set-up reuses.
  zstretchset* s = new zstretchset{};
  s->doc = doc;
  if (const zstretchset* was = rec->set) {
    s->stretchmode = was->stretchmode;
    s->orientation = was->orientation;
    s->hasreference = was->hasreference;
    std::copy(was->reference, was->reference + 3, s->reference);
  }
  delete rec->set;
  rec->set = s;
  std::free(rec->designs);
  rec->designs = static_cast<zfolddesign**>(std::calloc(designs.size(), sizeof(zfolddesign*)));
  rec->ndesigns = static_cast<int32_t>(designs.size());
  s->modea = modea;
  s->modeb = modeb;
  float caliper = 0.0f;
  for (size_t k = 0; k < designs.size(); ++k) {
    rec->designs[k] = designs[k];
    s->designs.push_back({designs[k], 0.0f});
    caliper = std::max(caliper, designs[k]->reals3[1]);
  }
  s->snap = 3.0f * caliper + 0.1f;
  s->tolerance = std::max(0.5f, s->snap);
  for (int k = 0; k < 4; ++k) s->window[k] = w[k];
  const zpt3 view3 = vec3::unit(vec3::sub(pt(cam.target), pt(cam.eye)), 1e-12f);
  const float vd[3] = {view3.x, view3.y, view3.z};
  if (s->hasreference != 0) s->refdepth = vec3::dot(vec3::sub(pt(s->reference), pt(cam.eye)), view3);

  refreshstretchdesigns(doc, s);
  stretchfacetree(s);
  for (size_t first = 0; first < s->faces.size();) {
    size_t end = first;
    while (end < s->faces.size() && s->faces[end].design == s->faces[first].design) ++end;
    designlines(s, s->faces[first].design, first, end, vd);
    first = end;
  }
  stretchnodes(s);
  for (zstrline& l : s->lines) {
    for (int k = 0; k < 2; ++k) {
      zstrnode& n = s->nodes[static_cast<size_t>(l.node[k])];
      if (n.placed == 0 && l.facea != nullptr) {
        put(xformflatpt(n.p2[0], n.p2[1], l.facea->facetransform), n.p3);
        n.placed = 1;
      }
    }
  }
  for (zstrline& l : s->lines) {
    const zpt3 a = pt(s->nodes[static_cast<size_t>(l.node[0])].p3), b = pt(s->nodes[static_cast<size_t>(l.node[1])].p3);
    for (int k = 0; k < 2; ++k) {
      put(k == 0 ? a : b, l.ends[k].point);
      put(k == 0 ? a : b, l.ends[k].work);
    }
    l.length = dist3d(a, b);
    put(vec3::unit(vec3::sub(b, a), 1e-12f), l.dir);
    l.viewdot = vec3::dot(pt(l.dir), view3);
    l.steep = static_cast<int16_t>(std::fabs(l.viewdot) > 0.4999f);
  }
  classifystretchlines(&cam, s);
  // A line the window's edge crosses is itself stretched.
  for (zstrline& l : s->lines) l.kind = static_cast<int16_t>((l.ends[0].inside != 0) != (l.ends[1].inside != 0) ? 1 : 0);
  attachdims(st, s, &cam);
  stretchfaces(s, vd);
  for (zstrgroup& g : s->groups) {
    // The group's lines: of its faces, with both end nodes shared.
    for (int32_t fe : g.faces)
      for (int32_t li : s->faces[static_cast<size_t>(fe)].lines) {
        const zstrline& l = s->lines[static_cast<size_t>(li)];
        if (s->nodes[static_cast<size_t>(l.node[0])].nlines > 1 && s->nodes[static_cast<size_t>(l.node[1])].nlines > 1 &&
            std::find(g.lines.begin(), g.lines.end(), li) == g.lines.end())
          g.lines.push_back(li);
      }
    // The group's frame before and after its redundant lines go; a group
    // left without a frame takes no part in the stretch.
    groupframe(s, g, g.lines, nullptr, nullptr);
    reducegrouplines(s, 2.5f * g.caliper + 1.0f, g.lines);
    dropparallelduplicates(s, g.caliper, g.lines);
    if (groupframe(s, g, g.lines, nullptr, nullptr) <= 0) g.lines.clear();
  }
  stretchfoldtable(s);
  s->ratio = stretchratio(s);
  // The stretch runs along the chosen axis, else across the screen.
  if (s->mirrored == 0) {
    const zpt3 right = st->curaxis != 0 ? pt(st->axisvec) : zpt3{cam.view.m[0], cam.view.m[3], cam.view.m[6]};
    put(vec3::unit(right, 1e-12f), s->dragdir);
  }
  facetransformsofgroups(s, vd);
  pickstretchhandle(st, s);
  followpickedgroup(s, vd);
  s->startvalue = 0.0f;
  st->stretchamount = 0.0f;
  savestretchgeometry(s);
  return s->handle >= 0 ? 2 : 1;
}
