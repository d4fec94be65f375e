/*
 * Builds the cut edges of a face as quads between its two surfaces, gives them flute texture
 * coordinates, and shares finished 3D geometry among copies of a design. outlineruns must have
 * filled a mesh's runs first; meshedgepoints turns them into edge vertices and segments, which
 * edgept does for a whole design. prefcarton sizes a carton from the mesh counts, places the faces
 * in the base face's frame and adds the carton to the master's list, where another copy in the
 * same fold state finds it. The cartons belong to the master and live until freecartons.
 */
#include "core/fold/boardedges.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/edgefolds.h"
#include "core/fold/facebends.h"
#include "core/fold/helpers3d.h"
#include "core/fold/rangefault.h"
#include "core/fold/renderrecord.h"
#include "core/model/doc.h"
#include "core/model/item.h"

namespace {

// Cartons created by prefcarton and not yet released by freecartons, over all masters.
int32_t gcartons = 0;

void flutedirection(const zfolddesign* d, float f[2]) {
  f[0] = d->grain == 2 ? 0.0f : 1.0f;
  f[1] = d->grain == 2 ? 1.0f : 0.0f;
}

void unitdir(const float* a, const float* b, float out[2], float* length) {
  out[0] = b[0] - a[0];
  out[1] = b[1] - a[1];
  *length = std::hypot(out[0], out[1]);
  // Below 0.005 the direction becomes zero instead of being divided by a tiny number, while length
  // keeps the measured value.
  if (*length >= 0.005f) {
    out[0] /= *length;
    out[1] /= *length;
  } else {
    out[0] = out[1] = 0;
  }
}

const float* pt(const zfacemesh* m, int index) {
  // The index wraps both ways: with 4 points, -1 gives 3 and 5 gives 1. A second-surface index,
  // which is npoints higher, therefore lands on its first-surface point.
  const int i = m->npoints > 0 ? ((index % m->npoints) + m->npoints) % m->npoints : 0;
  return m->points + 2 * i;
}

// The place is counted from 1, with 0 when the base face is not in the list. It lets two designs
// be compared although their face pointers differ.
int baseface(const zfolddesign* d) {
  int n = 1;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next, ++n)
    if (f == d->basefacep) return n;
  return 0;
}

}  // namespace

void outlineruns(zfacemesh* m, const zitem* outline) {
  std::free(m->outlineindex);
  std::free(m->runs);
  m->outlineindex = m->runs = nullptr;
  m->noutlineindex = m->nruns = 0;
  const int n = m->noutlinepoints, np = m->npoints;
  // The mesh must hold both surfaces, the second npoints after the first. Otherwise no runs are
  // made and the fields stay null, which meshedgepoints takes as nothing to do.
  if (n < 2 || np < n || m->nvertices < 2 * np) return;
  std::vector<int32_t> index, table;
  int k = 0;
  for (const zitem* it = outline; it != nullptr && k < n; it = it->next, ++k) {
    const int rule = static_cast<const zitemhdr*>(it)->typecode;
    // A skipped item still advances k, because item k runs from outline point k to the next one.
    if (it->type != ITEM_LINE || foldcodedrule(rule) || rule == 99) continue;
    const int a = k, b = (k + 1) % n;
    table.push_back(static_cast<int32_t>(index.size()));
    table.push_back(2);
    // The order goes round the quad, along the first surface and back along the second. With 4
    // outline points and 6 mesh points, item 3 gives 3, 0, 6, 9. The run's count of 2 covers the
    // first-surface points, though four entries are stored.
    for (const int e : {a, b, np + b, np + a}) index.push_back(e);
  }
  if (table.empty()) return;
  m->outlineindex = static_cast<int32_t*>(std::malloc(index.size() * sizeof(int32_t)));
  m->runs = static_cast<int32_t*>(std::malloc(table.size() * sizeof(int32_t)));
  limitcheck(m->outlineindex != nullptr && m->runs != nullptr, "edgeptr");
  std::copy(index.begin(), index.end(), m->outlineindex);
  std::copy(table.begin(), table.end(), m->runs);
  m->noutlineindex = static_cast<int32_t>(index.size());
  m->nruns = static_cast<int32_t>(table.size() / 2);
}

int meshedgepoints(const zfolddesign* design, zfacemesh* m) {
  if (m->runs == nullptr || m->outlineindex == nullptr || m->points == nullptr) return 0;
  std::vector<int> live;
  for (int r = 0; r < m->nruns; ++r)
    if (m->runs[2 * r + 1] > 1) live.push_back(r);
  const int g = m->noutlinepoints, h = static_cast<int>(live.size());
  const int n = std::max(g, 2 * h) + 8;
  std::vector<int16_t> kinds(static_cast<size_t>(2 * n), 0);
  std::vector<int32_t> quads(static_cast<size_t>(4 * n), 0);
  float f[2];
  flutedirection(design, f);
  auto entry = [&](int e) {
    indexcheck(e, m->noutlineindex, "edgepte");
    return m->outlineindex[e];
  };
  for (int i = 0; i < h; ++i) {
    const int r = live[static_cast<size_t>(i)];
    const int e = m->runs[2 * r], count = m->runs[2 * r + 1];
    const int u = entry(e), v = entry(e + 1);
    indexcheck(i, n, "edgepte");
    quads[4 * i] = u;
    quads[4 * i + 1] = v;
    quads[4 * i + 2] = entry(e + 3);  // u's partner on the second surface
    quads[4 * i + 3] = entry(e + 2);  // v's
    int16_t kind = kCornerOpen;
    if (count >= 3) {
      kind = kCornerRun;
    } else {
      const int nr = live[static_cast<size_t>((i + 1) % h)];
      const int ne = m->runs[2 * nr];
      if (entry(ne) == v) {
        float e1[2], e2[2], l1, l2;
        unitdir(pt(m, u), pt(m, v), e1, &l1);
        unitdir(pt(m, entry(ne)), pt(m, entry(ne + 1)), e2, &l2);
        // x is the sine of the angle between the edges, so 0.25 is about 14 degrees. The second
        // test catches slight turns between long edges: with x at 0.1, two edges of length 5 give
        // 0.5 each and are sharp, while two of length 3 give 0.3 and are not.
        const float x = std::fabs(e1[0] * e2[1] - e1[1] * e2[0]);
        if (x > 0.25f || (x * l1 > 0.4f && x * l2 > 0.4f)) {
          kind = kCornerSharp;
        } else {
          kind = kCornerSmooth;
          const bool across1 = std::fabs(e1[0] * f[0] + e1[1] * f[1]) < 0.1f;
          const bool across2 = std::fabs(e2[0] * f[0] + e2[1] * f[1]) < 0.1f;
          // faceedgeflutes gives an edge across the flutes its coordinates by another rule, so the
          // two edges cannot share a vertex here even at a slight turn. With grain 2, directions
          // (1, 0) and (0.98, 0.2) of length 1 make such a joint.
          if (design->edgedrawing <= 1 && across1 != across2) kind = kCornerFlute;
        }
      }
    }
    indexcheck(i, 2 * n, "edgeptd");
    kinds[static_cast<size_t>(i)] = kind;
  }
  std::free(m->cornerkinds);
  std::free(m->edgelist1);
  std::free(m->edgelist2);
  std::free(m->segments);
  m->cornerkinds = nullptr;
  m->edgelist1 = m->edgelist2 = nullptr;
  m->segments = nullptr;
  m->nedgepoints = m->nedgevertices = m->nsegments = 0;
  if (h == 0) return 0;
  const int cap = 2 * h;
  m->cornerkinds = static_cast<int16_t*>(std::calloc(static_cast<size_t>(h), sizeof(int16_t)));
  m->edgelist1 = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(cap), sizeof(uint16_t)));
  m->edgelist2 = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(cap), sizeof(uint16_t)));
  m->segments = static_cast<int32_t*>(std::calloc(static_cast<size_t>(2 * h), sizeof(int32_t)));
  limitcheck(m->cornerkinds != nullptr && m->edgelist1 != nullptr && m->edgelist2 != nullptr && m->segments != nullptr,
             "edgeptf");
  int k = 0;
  for (int i = 0; i < h; ++i) {
    m->cornerkinds[i] = kinds[static_cast<size_t>(i)];
    indexcheck(k, cap, "edgeptg");
    const int nv = m->nvertices > 0 ? m->nvertices : m->npoints;
    indexcheck(quads[4 * i], nv, "edgepth");
    indexcheck(quads[4 * i + 2], nv, "edgeptk");
    m->edgelist1[k] = static_cast<uint16_t>(quads[4 * i]);
    m->edgelist2[k] = static_cast<uint16_t>(quads[4 * i + 2]);
    // A run before a smooth joint stores just its start vertex, and its segment ends at the vertex
    // the next run will store; other joints store both ends. Four sharp runs give 8 vertices and
    // segments 0-1, 2-3, 4-5, 6-7; four smooth ones give 4 vertices and 0-1, 1-2, 2-3, 3-0.
    m->segments[2 * i] = k;
    m->segments[2 * i + 1] = k + 1;
    if (kinds[static_cast<size_t>(i)] != kCornerSmooth) {
      indexcheck(k + 1, cap, "edgepti");
      indexcheck(quads[4 * i + 1], nv, "edgeptj");
      indexcheck(quads[4 * i + 3], nv, "edgeptl");
      m->edgelist1[k + 1] = static_cast<uint16_t>(quads[4 * i + 1]);
      m->edgelist2[k + 1] = static_cast<uint16_t>(quads[4 * i + 3]);
      k += 2;
    } else {
      k += 1;
    }
  }
  // After a smooth last joint no vertex k follows to end on, so the last segment closes on the
  // first vertex.
  if (kinds[static_cast<size_t>(h - 1)] == kCornerSmooth) {
    indexcheck(2 * h - 1, 2 * h, "edgeptm");
    m->segments[2 * h - 1] = 0;
  }
  m->nedgepoints = static_cast<uint16_t>(h);
  m->nedgevertices = static_cast<uint16_t>(k);
  m->nsegments = static_cast<uint16_t>(h);
  return h;
}

int edgept(zdoc_tag* doc, zfolddesign* design) {
  zfoldface* first = design->facelist;
  if (first == nullptr) return 0;
  if (first->curnode == nullptr) makeref(doc, design, first, 1);
  // The first face stands for the whole design: if its mesh has corner kinds, no face is built
  // again. After a change to the runs those kinds must be cleared for the edges to be rebuilt
  // here.
  if (first->mesh != nullptr && first->mesh->cornerkinds != nullptr) return first->mesh->nedgepoints;
  int last = 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    makeref(doc, design, f, 1);
    last = f->mesh != nullptr ? meshedgepoints(design, f->mesh) : 0;
  }
  return last;
}

bool edgeflutecoords(const zfolddesign* design, const zfacemesh* mesh, const float p[2], const float q[2],
                     float* length, float* factor, float* coordinate) {
  const float pitch = design->flutepitch != 0 ? design->flutepitch : 1.0f;
  if (design->edgedrawing < 2) {
    float f[2], u[2];
    flutedirection(design, f);
    unitdir(p, q, u, length);
    *factor = u[0] * f[0] + u[1] * f[1];
    *coordinate = (p[0] * f[0] + p[1] * f[1]) / pitch;
    // The sign is turned for an edge running against the flute direction, so that the coordinate
    // grows from p to q. With direction (1, 0), pitch 2, p at x 10 and q at x 4, p gets -5 and q
    // comes to -2.
    if (*factor < 0) *coordinate = -*coordinate;
    return std::fabs(*factor) < 0.1f;
  }
  *length = std::hypot(q[0] - p[0], q[1] - p[1]);
  *factor = 1;
  // The outline segment that passes nearest both points.
  const int g = mesh->noutlinepoints;
  float best = 1e10f, run = 0, at = 0;
  int segment = -1;
  for (int i = 0; i < g; ++i) {
    const float* a = mesh->points + 2 * i;
    const float* b = mesh->points + 2 * ((i + 1) % g);
    float d[2], l;
    unitdir(a, b, d, &l);
    auto off = [&](const float* s) { return std::fabs((s[0] - a[0]) * d[1] - (s[1] - a[1]) * d[0]); };
    const float sum = off(p) + off(q);
    if (sum < best) {
      best = sum;
      segment = i;
      at = run;
    }
    run += l;
  }
  *coordinate = 0;
  if (segment < 0) return false;
  const float* a = mesh->points + 2 * segment;
  const float* b = mesh->points + 2 * ((segment + 1) % g);
  float d[2], l;
  unitdir(a, b, d, &l);
  // The points are projected onto the segment, and p's distance is added to the outline length
  // before it. On a square of side 10 with pitch 2, a p lying 4 along the second side gives (10 +
  // 4) / 2 = 7.
  const float sp = (p[0] - a[0]) * d[0] + (p[1] - a[1]) * d[1];
  const float sq = (q[0] - a[0]) * d[0] + (q[1] - a[1]) * d[1];
  *coordinate = (at + sp) / pitch;
  if (sp > sq) *factor = -1;
  return false;
}

void faceedgeflutes(const zfolddesign* design, const zfacemesh* mesh, int count, int a, int b, bool wrap, float* u0,
                    float* u1) {
  const float pitch = design->flutepitch != 0 ? design->flutepitch : 1.0f;
  // a and b are positions in outlineindex when they fall inside it, and plain point numbers
  // otherwise.
  const float* p = pt(mesh, mesh->outlineindex != nullptr && a < mesh->noutlineindex ? mesh->outlineindex[a] : a);
  const float* q = pt(mesh, mesh->outlineindex != nullptr && b < mesh->noutlineindex ? mesh->outlineindex[b] : b);
  if (design->edgedrawing >= 2) {
    const float seg = std::hypot(q[0] - p[0], q[1] - p[1]);
    if (count == 2 && mesh->lengths != nullptr) {
      const int i = static_cast<int>(p - mesh->points) / 2;
      const float before = i > 0 ? mesh->lengths[i - 1] : 0.0f;
      *u0 = before / pitch;
    } else {
      *u0 = 0;
    }
    *u1 = *u0 + seg / pitch;
    if (wrap) *u0 -= std::floor(*u0);
    return;
  }
  float length = 0, factor = 0, c = 0;
  const bool across = edgeflutecoords(design, mesh, p, q, &length, &factor, &c);
  // Such an edge stays at nearly one place along the flute direction, so both ends get almost the
  // same coordinate.
  if (across) {
    *u0 = 0;
    *u1 = 0.0004f;
    return;
  }
  if (wrap) {
    // The start is moved into the range 0 to 1 before the end is derived from it, so the span
    // keeps its size: -5.25 becomes -0.25 and then 0.75.
    c -= std::trunc(c);
    if (c < 0) c += 1;
  }
  *u0 = c;
  *u1 = c + length / std::fabs(pitch / factor);
}

bool samebendzones(const zbendzones* x, const zbendzones* y) {
  if (x == nullptr || y == nullptr) return x == y;
  return std::fabs(x->angle1 - y->angle1) <= 1e-5f && std::fabs(x->angle2 - y->angle2) <= 1e-5f &&
         std::fabs(x->angle3 - y->angle3) <= 1e-5f && std::fabs(x->len1 - y->len1) <= 0.005f &&
         std::fabs(x->len2 - y->len2) <= 0.005f;
}

bool samefoldstate(const zfolddesign* a, const zfolddesign* b) {
  const zfold* f = a->foldlist;
  const zfold* g = b->foldlist;
  for (; f != nullptr && g != nullptr; f = f->masterlink, g = g->masterlink)
    if (!(std::fabs(f->angle - g->angle) <= 1e-5f) || !(std::fabs(f->angle2 - g->angle2) <= 1e-5f) ||
        !(std::fabs(f->value3 - g->value3) <= 1e-5f))
      return false;
  if (f != nullptr || g != nullptr) return false;
  const zfoldface* fa = a->facelist;
  for (const zfoldface* fb = b->facelist; fb != nullptr; fb = fb->next, fa = fa != nullptr ? fa->next : nullptr) {
    if (fb->bendshaped == 0) continue;
    if (fa == nullptr) return false;
    if (!samebendzones(fa->bendzones, fb->bendzones)) return false;
  }
  return baseface(a) == baseface(b);
}

zcarton* prefcarton(zdoc_tag* doc, zfolddesign* design) {
  // A carton once set is returned without comparing fold states again, so it has to be cleared
  // when the folds change. A design with neither carton nor master gets null.
  if (design->carton != nullptr) return design->carton;
  zfolddesign* master = design->masterp;
  if (master == nullptr) return nullptr;
  if (master->renderrecord == nullptr || master->renderrecord->npoints == 0) buildrenderrecord(doc, master);
  edgept(doc, master);
  for (zcarton* c = master->cartons; c != nullptr; c = c->next)
    if (c->design != nullptr && samefoldstate(c->design, design)) {
      limitcheck(c->positions != nullptr, "prefcartona");
      design->carton = c;
      // The copy draws from its master's record.
      if (design->renderrecord == nullptr) design->renderrecord = master->renderrecord;
      return c;
    }
  int v = 0, e = 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    zfacenode* node = makeref(doc, design, f, 1);
    if (node == nullptr || f->mesh == nullptr) continue;
    v += f->mesh->npoints;
    e += f->mesh->nedgevertices;
  }
  zcarton* c = new zcarton{};
  ++gcartons;
  c->master = master;
  c->design = design;
  c->nvertices = v;
  c->nedge = e;
  // The spare triple keeps the size above zero when there are no vertices. Faces left out by the
  // filling loop leave zeros at the end of the arrays.
  c->positions = static_cast<float*>(std::calloc(static_cast<size_t>(v) * 3 + 3, sizeof(float)));
  c->normals = static_cast<float*>(std::calloc(static_cast<size_t>(v) * 3 + 3, sizeof(float)));
  if (e > 0) {
    c->outside = static_cast<float*>(std::calloc(static_cast<size_t>(v) * 3 + 3, sizeof(float)));
    c->outsidenormals = static_cast<float*>(std::calloc(static_cast<size_t>(v) * 3 + 3, sizeof(float)));
    c->edgepositions = static_cast<float*>(std::calloc(static_cast<size_t>(e) * 6 + 3, sizeof(float)));
    c->edgenormals = static_cast<float*>(std::calloc(static_cast<size_t>(e) * 6 + 3, sizeof(float)));
  }
  c->record = master->renderrecord;
  c->next = master->cartons;
  master->cartons = c;
  design->carton = c;
  // Into the frame of the design's base face.
  const zmatrix3d tobase =
      design->basefacep != nullptr ? inverse3d(design->basefacep->facetransform) : kIdentity3d;
  int at = 0, edgeat = 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    const zfacenode* node = f->curnode;
    if (node == nullptr || f->mesh == nullptr || node->positions == nullptr) continue;
    // Taking out the base face's transform makes the carton independent of where the design lies,
    // so copies placed differently can share it.
    const zmatrix3d t = followedby(f->facetransform, tobase);
    const int n = f->mesh->npoints;
    const int first = at;
    // The node keeps the second surface n vertices after the first, so it is copied just where the
    // node has room for both.
    const bool second = e > 0 && node->nallocated >= 2 * n;
    for (int i = 0; i < n; ++i, ++at) {
      const zpt3 p = xformpt3d({node->positions[3 * i], node->positions[3 * i + 1], node->positions[3 * i + 2]}, t);
      const zpt3 q = vec3::rotateonly({node->normals[3 * i], node->normals[3 * i + 1], node->normals[3 * i + 2]}, t);
      float* dp = c->positions + 3 * at;
      float* dn = c->normals + 3 * at;
      dp[0] = p.x, dp[1] = p.y, dp[2] = p.z;
      dn[0] = q.x, dn[1] = q.y, dn[2] = q.z;
      if (second) {
        const float* s = node->positions + 3 * (n + i);
        const zpt3 o = xformpt3d({s[0], s[1], s[2]}, t);
        float* d2 = c->outside + 3 * at;
        d2[0] = o.x, d2[1] = o.y, d2[2] = o.z;
        const zpt3 on = vec3::rotateonly(
            {node->normals[3 * (n + i)], node->normals[3 * (n + i) + 1], node->normals[3 * (n + i) + 2]}, t);
        float* dn2 = c->outsidenormals + 3 * at;
        dn2[0] = on.x, dn2[1] = on.y, dn2[2] = on.z;
      }
    }
    if (second && f->mesh->nedgevertices > 0) {
      faceedgestrip(f, node, &t, c, first, edgeat, c->edgepositions, c->edgenormals);
      edgeat += 2 * f->mesh->nedgevertices;
    }
  }
  cartonprofiles(design, c);
  return c;
}

void freecartons(zdoc_tag* doc, zfolddesign* master) {
  // The designs' pointers are cleared while the cartons still exist, because the test reads the
  // carton's master.
  if (doc != nullptr && doc->foldmodel != nullptr)
    for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
      if (d->carton != nullptr && d->carton->master == master) d->carton = nullptr;
  if (master->carton != nullptr && master->carton->master == master) master->carton = nullptr;
  while (master->cartons != nullptr) {
    zcarton* c = master->cartons;
    master->cartons = c->next;
    // free accepts the null arrays of a carton without edges. The render record was borrowed from
    // the master and is not released here.
    std::free(c->positions);
    std::free(c->normals);
    std::free(c->outside);
    std::free(c->outsidenormals);
    std::free(c->edgepositions);
    std::free(c->edgenormals);
    std::free(c->profilepositions);
    std::free(c->profilenormals);
    delete c;
    --gcartons;
  }
}

int32_t livecartons() { return gcartons; }
