#include "3d/scene/selection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "3d/render/drawdesigns.h"
#include "3d/render/foldmodelservices.h"
#include "3d/scene/projection.h"
#include "core/fold/displaydata.h"
#include "core/fold/docqueries3d.h"
#include "core/fold/dragplanes.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/gluegroups.h"
#include "core/fold/helpers3d.h"
#include "core/fold/render3d.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/view.h"

namespace {

bool usable(float v) { return std::isfinite(v) && std::fabs(v) < 1e20f; }

// The drawn polygons of a face in scene coordinates, each handed over as a
// run of points with its kind (0 outside, 1 inside, 2 and up board edges);
// a face the fold model cannot build is left out, and so is
// one whose display data's sphere keep(placement, node) rules out.
template <class Keep, class Fn>
void facepolygons(zdoc_tag* doc, zfolddesign* design, zfoldface* face, Keep keep, Fn fn) {
  zfacenode* n = nullptr;
  try {
    n = makeref(doc, design, face, 0);
  } catch (...) {
    return;
  }
  if (n == nullptr || n->positions == nullptr || n->mesh == nullptr) return;
  const zfacemesh* m = n->mesh;
  if (m->primitives == nullptr || m->indices == nullptr) return;
  const zmatrix3d t = followedby(face->facetransform, design->transform);
  if (!keep(t, n)) return;
  std::vector<float> pts;
  for (int p = 0; p < m->nprimitives; ++p) {
    const int first = m->primitives[2 * p], kind = m->primitives[2 * p + 1], last = m->primitives[2 * p + 2];
    if (last - first < 3 || first < 0 || last > m->nindices) continue;
    pts.clear();
    bool ok = true;
    for (int k = first; k < last && ok; ++k) {
      const int ix = m->indices[k];
      if (ix < 0 || ix >= m->nvertices) {
        ok = false;
        break;
      }
      const float* q = n->positions + 3 * ix;
      const zpt3 w = xformpt3d({q[0], q[1], q[2]}, t);
      ok = usable(w.x) && usable(w.y) && usable(w.z);
      pts.insert(pts.end(), {w.x, w.y, w.z});
    }
    if (ok) fn(pts.data(), static_cast<int>(pts.size() / 3), kind);
  }
}

float segdistance(float px, float py, const float a[2], const float b[2]) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((px - a[0]) * dx + (py - a[1]) * dy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return static_cast<float>(std::hypot(px - (a[0] + t * dx), py - (a[1] + t * dy)));
}

bool intriangle(float px, float py, const float a[2], const float b[2], const float c[2]) {
  auto side = [&](const float u[2], const float v[2]) {
    return (v[0] - u[0]) * (py - u[1]) - (v[1] - u[1]) * (px - u[0]);
  };
  const float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
  const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

bool shown(const z3dstate* s, const zfolddesign* d) { return d->invisible == 0 || s->showinvisible != 0; }

// Twice the signed area of a projected polygon (x, y pairs, window y
// downwards): above 0 when the polygon is turned away from the eye.
float windowarea(const float* px, int n) {
  double a = 0.0;
  for (int k = 0; k < n; ++k) {
    const float* p = px + 2 * k;
    const float* q = px + 2 * ((k + 1) % n);
    a += static_cast<double>(p[0]) * q[1] - static_cast<double>(q[0]) * p[1];
  }
  return static_cast<float>(a);
}

// Whether a polygon of the design counts seen from its back, as it is
// drawn: the board's edges are drawn from either side, its surfaces only
// from their own except on the design the shown cross section cuts.
bool twosided(const z3dstate* s, const zfolddesign* d, int kind) { return kind >= 2 || d == s->sectiondesign; }

bool everyface(const zmatrix3d&, const zfacenode*) { return true; }

int windowwidth(const zview_tag* v) { return v->winwidth > 0 ? v->winwidth : v->camera.words[0]; }
int windowheight(const zview_tag* v) { return v->winheight > 0 ? v->winheight : v->camera.words[1]; }

// Whether projected polygons (window x, y pairs each) touch the window
// (x1 < x2, y1 < y2): a point strictly inside settles it, polygons lying
// wholly to one side are let go before any edge is walked, else an edge
// must meet a side of the window.
bool polygonstouchwindow(const std::vector<std::vector<float>>& polygons, float x1, float y1, float x2, float y2) {
  auto inside = [&](const float p[2]) { return p[0] > x1 && p[0] < x2 && p[1] > y1 && p[1] < y2; };
  auto crosses = [&](const float a[2], const float b[2]) {
    // Against each side of the window.
    const float box[4][4] = {{x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
    for (const auto& e : box) {
      const double r0 = b[0] - a[0], r1 = b[1] - a[1], s0 = e[2] - e[0], s1 = e[3] - e[1];
      const double den = r0 * s1 - r1 * s0;
      if (std::fabs(den) < 1e-12) continue;
      const double t = ((e[0] - a[0]) * s1 - (e[1] - a[1]) * s0) / den;
      const double u = ((e[0] - a[0]) * r1 - (e[1] - a[1]) * r0) / den;
      if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return true;
    }
    return false;
  };
  size_t points = 0, left = 0, right = 0, below = 0, above = 0;
  for (const std::vector<float>& px : polygons)
    for (size_t k = 0; k + 1 < px.size(); k += 2) {
      if (inside(&px[k])) return true;
      ++points;
      left += px[k] < x1 ? 1 : 0;
      right += px[k] > x2 ? 1 : 0;
      below += px[k + 1] < y1 ? 1 : 0;
      above += px[k + 1] > y2 ? 1 : 0;
    }
  if (points == 0 || left == points || right == points || below == points || above == points) return false;
  for (const std::vector<float>& px : polygons) {
    const size_t n = px.size() / 2;
    for (size_t k = 0; k < n; ++k)
      if (crosses(&px[2 * k], &px[2 * ((k + 1) % n)])) return true;
  }
  return false;
}

bool facetoucheswindow(zdoc_tag* doc, z3dcamera* cam, zfolddesign* d, zfoldface* f, float x1, float y1, float x2,
                       float y2) {
  std::vector<std::vector<float>> polygons;
  facepolygons(doc, d, f, everyface, [&](const float* pts, int n, int) {
    if (n <= 0) return;
    std::vector<float> px(2 * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) project3dpoint(cam, cam->view, pts + 3 * k, &px[2 * k], &px[2 * k + 1]);
    polygons.push_back(std::move(px));
  });
  return polygonstouchwindow(polygons, x1, y1, x2, y2);
}

// A placed model by the polygons of its parts, where its placement puts
// them.
bool modeltoucheswindow(zdoc_tag* doc, z3dcamera* cam, zfolddesign* d, float x1, float y1, float x2, float y2) {
  const z3dmodel* solid = designsolid(doc, d);
  if (solid == nullptr) return false;
  std::vector<std::vector<float>> polygons;
  for (const z3dmesh& m : solid->meshes) {
    const int nv = m.vertexcount();
    for (size_t k = 0; k + 1 < m.offsets.size(); ++k) {
      const int a = m.offsets[k], b = m.offsets[k + 1];
      if (a < 0 || b - a < 3 || static_cast<size_t>(b) > m.indices.size()) continue;
      std::vector<float> px;
      bool ok = true;
      for (int i = a; i < b && ok; ++i) {
        const int v = m.indices[static_cast<size_t>(i)];
        ok = v >= 0 && v < nv;
        if (!ok) break;
        const float* q = &m.vertices[3 * static_cast<size_t>(v)];
        const zpt3 w = xformpt3d({q[0], q[1], q[2]}, d->transform);
        const float p[3] = {w.x, w.y, w.z};
        float sx = 0, sy = 0;
        project3dpoint(cam, cam->view, p, &sx, &sy);
        ok = usable(sx) && usable(sy);
        px.insert(px.end(), {sx, sy});
      }
      if (ok) polygons.push_back(std::move(px));
    }
  }
  return polygonstouchwindow(polygons, x1, y1, x2, y2);
}

bool designtoucheswindow(zdoc_tag* doc, z3dcamera* cam, zfolddesign* d, float x1, float y1, float x2, float y2) {
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
    if (facetoucheswindow(doc, cam, d, f, x1, y1, x2, y2)) return true;
  return d->facelist == nullptr && modeltoucheswindow(doc, cam, d, x1, y1, x2, y2);
}

// Whether the glue group's bounding sphere, projected, can reach the
// window: its centre within the window grown by the sphere's radius in
// pixels (1.2 times the farthest of its axis ends from the centre).
bool spherenearwindow(z3dcamera* cam, const zgluegroup* g, float x1, float y1, float x2, float y2) {
  float cx = 0, cy = 0;
  project3dpoint(cam, cam->view, g->centre, &cx, &cy);
  if (!usable(cx) || !usable(cy)) return true;
  float r = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    float p[3] = {g->centre[0], g->centre[1], g->centre[2]};
    p[axis] += g->radius;
    float px = 0, py = 0;
    project3dpoint(cam, cam->view, p, &px, &py);
    if (!usable(px) || !usable(py)) return true;
    r = std::max(r, std::hypot(px - cx, py - cy));
  }
  // With a margin, as a sphere seen off the axis looks larger.
  r *= 1.2f;
  return cx > x1 - r && cx < x2 + r && cy > y1 - r && cy < y2 + r;
}

}  // namespace

float trianglepointdepth(const float a[3], const float b[3], const float c[3], float x, float y, bool perspective) {
  const float lo = std::min({a[2], b[2], c[2]}), hi = std::max({a[2], b[2], c[2]});
  const double den = (static_cast<double>(b[1]) - c[1]) * (a[0] - c[0]) + (static_cast<double>(c[0]) - b[0]) * (a[1] - c[1]);
  const double span = std::fabs((static_cast<double>(b[0]) - a[0]) * (c[1] - a[1])) +
                      std::fabs((static_cast<double>(c[0]) - a[0]) * (b[1] - a[1]));
  if (!(std::fabs(den) > 1e-3 * span) || !(std::fabs(den) > 1e-12)) return (lo + hi) / 2;
  const double u = ((static_cast<double>(b[1]) - c[1]) * (x - c[0]) + (static_cast<double>(c[0]) - b[0]) * (y - c[1])) / den;
  const double v = ((static_cast<double>(c[1]) - a[1]) * (x - c[0]) + (static_cast<double>(a[0]) - c[0]) * (y - c[1])) / den;
  const double w = 1.0 - u - v;
  double z = u * a[2] + v * b[2] + w * c[2];
  if (perspective && lo > 0.0f) {
    const double inverse = u / a[2] + v / b[2] + w / c[2];
    if (inverse > 0.0) z = 1.0 / inverse;
  }
  if (!std::isfinite(z)) return (lo + hi) / 2;
  return static_cast<float>(std::clamp(z, static_cast<double>(lo), static_cast<double>(hi)));
}

zfolddesign* pick3ddesign(zdoc_tag* doc, zview_tag* view, int x, int y, float aperture, zfoldface** face,
                          float* depth) {
  if (face != nullptr) *face = nullptr;
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || view == nullptr) return nullptr;
  const int w = windowwidth(view), h = windowheight(view);
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x >= w || y >= h) return nullptr;
  if (!std::isfinite(aperture) || aperture < 0) aperture = 0;
  z3dcamera cam = view->camera;
  cam.words[0] = w;
  cam.words[1] = h;
  zfolddesign* best = nullptr;
  zfoldface* bestface = nullptr;
  float bestdepth = 1e30f;
  // Only faces whose sphere can reach the point are cut into triangles.
  const auto nearcursor = [&](const zmatrix3d& t, const zfacenode* node) {
    return facespherenearpixel(&cam, t, node, static_cast<float>(x), static_cast<float>(y), aperture);
  };
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (!shown(s, d)) continue;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
      facepolygons(doc, d, f, nearcursor, [&](const float* pts, int n, int kind) {
        std::vector<float> px(2 * static_cast<size_t>(n)), dz(n);
        for (int k = 0; k < n; ++k) dz[k] = project3dpoint(&cam, cam.view, pts + 3 * k, &px[2 * k], &px[2 * k + 1]);
        if (!twosided(s, d, kind) && windowarea(px.data(), n) > 0.0f) return;
        for (int k = 1; k + 1 < n; ++k) {
          const float *a = &px[0], *b = &px[2 * k], *c = &px[2 * k + 2];
          const bool hit = intriangle(static_cast<float>(x), static_cast<float>(y), a, b, c) ||
                           segdistance(x, y, a, b) <= aperture || segdistance(x, y, b, c) <= aperture ||
                           segdistance(x, y, c, a) <= aperture;
          if (!hit) continue;
          const float pa[3] = {a[0], a[1], dz[0]}, pb[3] = {b[0], b[1], dz[k]}, pc[3] = {c[0], c[1], dz[k + 1]};
          const float dd = trianglepointdepth(pa, pb, pc, static_cast<float>(x), static_cast<float>(y),
                                              cam.perspective != 0);
          if (dd < bestdepth) {
            bestdepth = dd;
            best = d;
            bestface = f;
          }
        }
      });
  }
  // Placed models have no faces: their polygons are picked by the plane
  // they lie in, and one nearer than every face hit wins.
  float soliddepth = 1e30f;
  int part = -1, polygon = -1;
  if (zfolddesign* solid = picksolidpolygon(doc, &cam, static_cast<float>(x), static_cast<float>(y), &part,
                                            &polygon, &soliddepth);
      solid != nullptr && shown(s, solid) && soliddepth < bestdepth) {
    best = solid;
    bestface = nullptr;
    bestdepth = soliddepth;
  }
  if (face != nullptr) *face = bestface;
  if (depth != nullptr) *depth = bestdepth;
  return best;
}

bool designnearpoint(zdoc_tag* doc, zview_tag* view, float x, float y, float tolerance, zfolddesign* design) {
  if (doc == nullptr || doc->foldmodel == nullptr || view == nullptr || design == nullptr) return false;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(tolerance)) return false;
  const int w = windowwidth(view), h = windowheight(view);
  if (w <= 0 || h <= 0) return false;
  z3dcamera cam = view->camera;
  cam.words[0] = w;
  cam.words[1] = h;
  // The board's thickness as the view shows it widens the reach.
  const float reach = std::fmax(design->caliper(), 0.0f) * view3dpixelscale(doc, &cam) + std::fmax(tolerance, 0.0f);
  const auto nearcursor = [&](const zmatrix3d& t, const zfacenode* node) {
    return facespherenearpixel(&cam, t, node, x, y, reach);
  };
  bool near = false;
  for (zfoldface* f = design->facelist; f != nullptr && !near; f = f->next)
    facepolygons(doc, design, f, nearcursor, [&](const float* pts, int n, int) {
      if (near) return;
      std::vector<float> px(2 * static_cast<size_t>(n));
      for (int k = 0; k < n; ++k) project3dpoint(&cam, cam.view, pts + 3 * k, &px[2 * k], &px[2 * k + 1]);
      for (int k = 1; k + 1 < n && !near; ++k) {
        const float *a = &px[0], *b = &px[2 * k], *c = &px[2 * k + 2];
        near = intriangle(x, y, a, b, c) || segdistance(x, y, a, b) < reach || segdistance(x, y, b, c) < reach ||
               segdistance(x, y, c, a) < reach;
      }
    });
  return near;
}

bool design3dselected(const z3dstate* s, const zfolddesign* design) {
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next)
    if (n->design == design && n->second == nullptr) return true;
  return false;
}

int toggle3ddesign(zdoc_tag* doc, zfolddesign* design) {
  z3dstate* s = doc->foldmodel;
  for (zselnode3d** slot = &s->designselection; *slot != nullptr; slot = &(*slot)->next) {
    if ((*slot)->design == design && (*slot)->second == nullptr) {
      zselnode3d* gone = *slot;
      *slot = gone->next;
      gone->next = nullptr;
      freesellist(&gone);
      dropdragbitmap(doc);
      return 2;
    }
  }
  zselnode3d* n = newselnode();
  n->design = design;
  zselnode3d** slot = &s->designselection;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = n;
  dropdragbitmap(doc);
  return 1;
}

int toggle3dface(zdoc_tag* doc, zfolddesign* design, zfoldface* face) {
  if (face == nullptr) return toggle3ddesign(doc, design);
  z3dstate* s = doc->foldmodel;
  dropdragbitmap(doc);
  // Taken out where it is: an entry's own face hands the entry to the
  // first face chained under it.
  for (zselnode3d** slot = &s->designselection; *slot != nullptr; slot = &(*slot)->next) {
    zselnode3d* e = *slot;
    if (e->second == nullptr) continue;
    if (e->second == face) {
      zselnode3d* heir = e->chain;
      if (heir != nullptr) {
        e->design = heir->design;
        e->second = heir->second;
        e->chain = heir->next;
        heir->next = nullptr;
        releaseselnode(&heir);
      } else {
        *slot = e->next;
        e->next = nullptr;
        freesellist(&e);
      }
      return 2;
    }
    for (zselnode3d** c = &e->chain; *c != nullptr; c = &(*c)->next)
      if ((*c)->second == face) {
        zselnode3d* gone = *c;
        *c = gone->next;
        gone->next = nullptr;
        releaseselnode(&gone);
        return 2;
      }
  }
  zselnode3d* n = newselnode();
  n->design = design;
  n->second = face;
  // Faces of one glued body gather under one entry.
  for (zselnode3d* e = s->designselection; e != nullptr; e = e->next)
    if (e->second != nullptr && e->design != nullptr && design->gluegroup != nullptr &&
        e->design->gluegroup == design->gluegroup) {
      zselnode3d** c = &e->chain;
      while (*c != nullptr) c = &(*c)->next;
      *c = n;
      return 1;
    }
  zselnode3d** slot = &s->designselection;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = n;
  return 1;
}

bool designrange3d(const z3dstate* s, int number, int* first, int* last) {
  bool found = false;
  int bestwidth = -1;
  for (const zdesignrange* r = s->ranges; r != nullptr; r = r->next) {
    if (number < r->first || number > r->last) continue;
    if (r->last - r->first > bestwidth) {
      bestwidth = r->last - r->first;
      *first = r->first;
      *last = r->last;
      found = true;
    }
  }
  return found;
}

void reorderdesignsel(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return;
  // Entries of designs that left the list go back to the pool with the
  // pieces chained under them; the rest take the list's order (stable, so
  // entries of one design keep theirs), as the copy operations walk them.
  std::vector<zselnode3d*> entries;
  for (zselnode3d* n = s->designselection; n != nullptr;) {
    zselnode3d* next = n->next;
    n->next = nullptr;
    if (n->design != nullptr && designposition(s->designlist, n->design) > 0) entries.push_back(n);
    else freesellist(&n);
    n = next;
  }
  std::stable_sort(entries.begin(), entries.end(), [&](const zselnode3d* a, const zselnode3d* b) {
    return designposition(s->designlist, a->design) < designposition(s->designlist, b->design);
  });
  for (size_t i = 0; i + 1 < entries.size(); ++i) entries[i]->next = entries[i + 1];
  s->designselection = entries.empty() ? nullptr : entries.front();
  refreshselstate3d(s);
}

void refreshselstate3d(z3dstate* s) {
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) d->selected = design3dselected(s, d) ? 1 : 0;
  // A design glued to a selected one is selected through it.
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (d->selected != 0 || d->gluegroup == nullptr) continue;
    for (const zfolddesign* g : d->gluegroup->designs)
      if (g != d && g->selected == 1) d->selected = 2;
  }
  s->hasselection = s->designselection != nullptr ? 1 : 0;
  s->selshown = 1;
}

namespace {

// Toggles every design of the numbers first to last; the last toggle's
// result.
int togglerange(zdoc_tag* doc, int first, int last) {
  int result = 0, n = 0;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    ++n;
    if (n >= first && n <= last) result = toggle3ddesign(doc, d);
  }
  return result;
}

}  // namespace

int iSelect3DDesign_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x, int y, float tol, int faceonly) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  zfoldface* face = nullptr;
  zfolddesign* d = pick3ddesign(doc, view, x, y, tol, &face, nullptr);
  // Single faces are picked only from glued bodies.
  if (d == nullptr || (faceonly != 0 && d->gluegroup == nullptr)) return 0;
  z3dstate* s = doc->foldmodel;
  int first = 0, last = 0;
  const int number = designposition(s->designlist, d);
  const int result = designrange3d(s, number, &first, &last) ? togglerange(doc, first, last)
                                                             : toggle3dface(doc, d, faceonly != 0 ? face : nullptr);
  refreshselstate3d(s);
  return result;
}

int selectwindow3d(zdoc_tag* doc, zview_tag* view, int x1, int y1, int x2, int y2, int gluedfaces) {
  if (doc == nullptr || doc->foldmodel == nullptr || view == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  const int w = windowwidth(view), h = windowheight(view);
  if (w <= 0 || h <= 0) return 0;
  z3dcamera cam = view->camera;
  cam.words[0] = w;
  cam.words[1] = h;
  const float wx1 = static_cast<float>(std::min(x1, x2)), wx2 = static_cast<float>(std::max(x1, x2));
  const float wy1 = static_cast<float>(std::min(y1, y2)), wy2 = static_cast<float>(std::max(y1, y2));
  // The touching designs and faces are found first: toggling while walking
  // would change what a range's later designs see.
  std::vector<zfolddesign*> touched;
  std::vector<std::pair<zfolddesign*, zfoldface*>> faces;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (!shown(s, d)) continue;
    const zgluegroup* g = d->gluegroup;
    if (g == nullptr) {
      if (gluedfaces == 0 && designtoucheswindow(doc, &cam, d, wx1, wy1, wx2, wy2)) touched.push_back(d);
      continue;
    }
    if (!spherenearwindow(&cam, g, wx1, wy1, wx2, wy2)) continue;
    bool any = false;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      if (!facetoucheswindow(doc, &cam, d, f, wx1, wy1, wx2, wy2)) continue;
      any = true;
      if (gluedfaces == 0) break;
      faces.emplace_back(d, f);
    }
    if (any && gluedfaces == 0) touched.push_back(d);
  }
  bool any = false;
  std::vector<std::pair<int, int>> done;
  for (zfolddesign* d : touched) {
    int first = 0, last = 0;
    if (designrange3d(s, designposition(s->designlist, d), &first, &last)) {
      if (std::find(done.begin(), done.end(), std::make_pair(first, last)) != done.end()) continue;
      done.emplace_back(first, last);
      togglerange(doc, first, last);
    } else {
      toggle3ddesign(doc, d);
    }
    any = true;
  }
  for (auto& [d, f] : faces) {
    toggle3dface(doc, d, f);
    any = true;
  }
  refreshselstate3d(s);
  return any ? 1 : 0;
}

int iSelectWindow3DDesign_impl(zdoc_tag* doc, zview_tag* view, zwnddata_tag*, int x1, int y1, int x2, int y2,
                               zselwindow3d* selection) {
  return selectwindow3d(doc, view, x1, y1, x2, y2, selection != nullptr ? selection->flag : 0);
}

namespace {

const zfolddesign* masterof(const zfolddesign* d) {
  return d->masterp != nullptr ? d->masterp : d;
}

// After the copy sets changed: the faces of the glued bodies find their
// records again by number, and a design that now heads a set of its own
// finds the sections of its faces under its new number.
void settlecopysets(zdoc_tag* doc) {
  refreshgluegroups(doc);
  findallfacesecs(doc, doc->foldmodel->designlist);
  clearmsg();
}

// The copy set of a design: the designs of its glue group, else those
// sharing its master.
const void* copyset(const zfolddesign* d) {
  if (d->gluegroup != nullptr) return d->gluegroup;
  return masterof(d);
}

}  // namespace

int iSelectAllCopies_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  reorderdesignsel(doc);
  std::vector<const void*> sets;
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next)
    if (n->design != nullptr && std::find(sets.begin(), sets.end(), copyset(n->design)) == sets.end())
      sets.push_back(copyset(n->design));
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
    if (std::find(sets.begin(), sets.end(), copyset(d)) != sets.end() && !design3dselected(s, d))
      toggle3ddesign(doc, d);
  refreshselstate3d(s);
  settlecopysets(doc);
  return 1;
}

int iSplitDesignCopies_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  reorderdesignsel(doc);
  // The copy sets only partly selected, in design-list order of their
  // first selected design.
  std::vector<const void*> seen;
  std::vector<const zfolddesign*> partial;
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
    if (!design3dselected(s, d)) continue;
    const void* set = copyset(d);
    if (std::find(seen.begin(), seen.end(), set) != seen.end()) continue;
    seen.push_back(set);
    bool unselected = false;
    for (const zfolddesign* e = s->designlist; e != nullptr && !unselected; e = e->next)
      unselected = copyset(e) == set && !design3dselected(s, e);
    if (!unselected) continue;
    // A glued set parts the copy sets of the masters its designs share.
    for (const zfolddesign* e = s->designlist; e != nullptr; e = e->next)
      if (copyset(e) == set && design3dselected(s, e) &&
          std::find(partial.begin(), partial.end(), masterof(e)) == partial.end())
        partial.push_back(masterof(e));
  }
  if (partial.empty()) {
    settlecopysets(doc);
    return 0;
  }
  // What a set drew from its master's buffers is let go while the set is
  // still whole; each part builds its own afresh.
  freedocumentgraphics(doc);
  rebuildall3d(doc, true);
  for (const zfolddesign* m : partial) {
    // The selected and the unselected members become two sets; the old
    // master heads the one it falls in, the other is headed by its first.
    std::vector<zfolddesign*> sides[2];
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next)
      if (masterof(d) == m) sides[design3dselected(s, d) ? 1 : 0].push_back(d);
    for (auto& side : sides) {
      zfolddesign* head = side.front();
      for (zfolddesign* d : side)
        if (d == m) head = d;
      if (head != m) head->designnumber = getdesignnumber(doc, head);
      for (zfolddesign* d : side) {
        d->masterp = head;
        d->designnumber = head->designnumber;
      }
    }
  }
  refreshselstate3d(s);
  settlecopysets(doc);
  dropdragbitmap(doc);
  return 1;
}

int iIsSelectedAllCopies_impl(zdoc_tag* doc, int* copies, int* selected) {
  if (copies != nullptr) *copies = 0;
  if (selected != nullptr) *selected = 0;
  // No model: no copies, none of them unselected.
  if (doc == nullptr || doc->foldmodel == nullptr) return 1;
  z3dstate* s = doc->foldmodel;
  int bestsel = 0, bestsize = 0;
  std::vector<const void*> seen;
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next) {
    if (n->design == nullptr) continue;
    const void* m = copyset(n->design);
    if (std::find(seen.begin(), seen.end(), m) != seen.end()) continue;
    seen.push_back(m);
    int size = 0, sel = 0;
    for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next)
      if (copyset(d) == m) {
        ++size;
        if (design3dselected(s, d)) ++sel;
      }
    if (sel > bestsel) {
      bestsel = sel;
      bestsize = size;
    }
  }
  if (copies != nullptr) *copies = bestsize;
  if (selected != nullptr) *selected = bestsel;
  // Non-zero when every copy of the selection is selected too.
  return bestsel >= bestsize ? 1 : 0;
}

int iset3dSelectPurple_impl(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  const bool was = s->selshown != 0;
  refreshselstate3d(s);
  if (was) return 0;
  dropdragbitmap(doc);
  return 1;
}

zfolddesign* ifind3ddesign_impl(zdoc_tag* doc, zview_tag* view, int width, int height, int x, int y, float tol) {
  if (view == nullptr) return nullptr;
  // The size given is the window's as the front end last saw it: the view
  // keeps it for the picks and drags that follow.
  if (width > 0 && height > 0) {
    view->winwidth = width;
    view->winheight = height;
  }
  return pick3ddesign(doc, view, x, y, tol, nullptr, nullptr);
}
