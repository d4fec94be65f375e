#include "core/fold/designextent.h"

#include <cmath>

#include "core/fold/camera3d.h"
#include "core/fold/designmoves.h"
#include "core/fold/docqueries3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/unfolded.h"
#include "core/geom/mergechains.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"

namespace {

struct viewing {
  float m[9];
  float t[3];
};

// The face (or placement) transform followed by the view, as one transform.
zmatrix3d composed(const zmatrix3d& t, const viewing* v) {
  if (v == nullptr) return t;
  zmatrix3d r{};
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 3; ++row) {
      const float* col = t.m + 3 * c;
      float sum = v->m[3 * row] * col[0] + v->m[3 * row + 1] * col[1] + v->m[3 * row + 2] * col[2];
      if (c == 3) sum += v->t[row];
      r.m[3 * c + row] = sum;
    }
  return r;
}

// Every point of the array (three floats each) through the transform into
// the box.
// The bounds and the matrix are held in named scalars: kept in arrays
// indexed by the axis they went through memory at every point, each point
// waiting on the store of the one before.
void takepoints(const zmatrix3d& t, const float* p, int n, float* box) {
  const float* m = t.m;
  const float m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5];
  const float m6 = m[6], m7 = m[7], m8 = m[8], m9 = m[9], m10 = m[10], m11 = m[11];
  float lox = box[0], loy = box[1], loz = box[2], hix = box[3], hiy = box[4], hiz = box[5];
  for (int i = 0; i < n; ++i, p += 3) {
    const float x = p[0], y = p[1], z = p[2];
    const float wx = m0 * x + m3 * y + m6 * z + m9;
    const float wy = m1 * x + m4 * y + m7 * z + m10;
    const float wz = m2 * x + m5 * y + m8 * z + m11;
    lox = wx < lox ? wx : lox;
    hix = wx > hix ? wx : hix;
    loy = wy < loy ? wy : loy;
    hiy = wy > hiy ? wy : hiy;
    loz = wz < loz ? wz : loz;
    hiz = wz > hiz ? wz : hiz;
  }
  box[0] = lox, box[1] = loy, box[2] = loz;
  box[3] = hix, box[4] = hiy, box[5] = hiz;
}

}  // namespace

bool simplifiedoutline(zfoldface* face) {
  zfacemesh* mesh = face->mesh;
  if (mesh == nullptr || mesh->nvertices <= 100 || face->benddata != nullptr || face->facebend != nullptr) return false;
  if (mesh->simplified == nullptr) {
    const zitem* source = face->insidelines != nullptr ? face->insidelines : face->outlineitems;
    zitem* copy = icopyitemlist_impl(source, nullptr);
    for (zitem* it = copy; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      zlineitem* l = asline(it);
      l->typecode = 1;
      l->pointage = 0;
      l->bridgeset = 0;
    }
    if (copy != nullptr) mergechain(copy, 0, 0.1f);
    mesh->simplified = copy;
  }
  return true;
}

void designextent3d(zdoc_tag* doc, zfolddesign* first, zfolddesign* last, bool all, const float* transform,
                    float* minx, float* miny, float* minz, float* maxx, float* maxy, float* maxz) {
  float box[6] = {1e11f, 1e11f, 1e11f, -1e11f, -1e11f, -1e11f};
  auto result = [&] {
    *minx = box[0], *miny = box[1], *minz = box[2];
    *maxx = box[3], *maxy = box[4], *maxz = box[5];
  };
  if (first == nullptr) {
    for (float& v : box) v = 0;
    result();
    return;
  }
  viewing view{};
  const viewing* v = nullptr;
  if (transform != nullptr) {
    for (int k = 0; k < 9; ++k) view.m[k] = transform[k];
    for (int r = 0; r < 3; ++r)
      view.t[r] = -(view.m[3 * r] * transform[9] + view.m[3 * r + 1] * transform[10] + view.m[3 * r + 2] * transform[11]);
    v = &view;
  }
  z3dstate* state = doc != nullptr ? doc->foldmodel : nullptr;
  if (!all) {
    // Only a shown design met before the run's last one keeps the hidden
    // designs out: a run that reaches its last design (at once, when it
    // starts there) or the end of the list first takes them all.
    bool shown = false;
    for (zfolddesign* d = first; d != nullptr && d != last; d = d->next)
      if (d->invisible == 0) {
        shown = true;
        break;
      }
    if (!shown) {
      all = true;
      if (state != nullptr) state->allhiddenextent = 1;
    }
  }
  for (zfolddesign* d = first; d != nullptr; d = d->next) {
    // The face sections are looked up afresh by the design's place in the
    // list: a design moved in the list since would hold another's.
    if (doc != nullptr && doc->foldmodel != nullptr) {
      finddessec(doc, d);
      getfacesec(doc, d);
    }
    if (all || d->invisible == 0) {
      if (d->vertexdata == nullptr) {
        const float half = d->caliper() / 2;
        bool built = false;
        for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
          zfacenode* node = f->curnode;
          if (node == nullptr && f->outlineitems != nullptr) {
            node = makeref(doc, d, f, 1);
            built = true;
          }
          if (node == nullptr) continue;
          const zmatrix3d t = composed(f->facetransform, v);
          if (simplifiedoutline(f)) {
            for (const zitem* it = f->mesh->simplified; it != nullptr; it = it->next) {
              if (it->type != ITEM_LINE) continue;
              const zgeomline& g = asline(it)->geom;
              const float q[6] = {g.startx, g.starty, -half, g.startx, g.starty, half};
              takepoints(t, q, 2, box);
            }
            continue;
          }
          const int n = f->mesh != nullptr ? f->mesh->nvertices : 0;
          const int count = node->nallocated > 0 && node->nallocated < n ? node->nallocated : n;
          if (node->positions != nullptr) takepoints(t, node->positions, count, box);
        }
        if (built && d->releasedisplay != 0) {
          for (zfoldface* f = d->facelist; f != nullptr; f = f->next) releasefacenode(doc, d, f);
          refreshdesign3d(doc, d);
        }
        // A placed model has no faces: its parts' points stand for them.
        if (d->facelist == nullptr)
          if (const z3dmodel* solid = designsolid(doc, d)) {
            const zmatrix3d t = composed(d->transform, v);
            for (const z3dmesh& m : solid->meshes) takepoints(t, m.vertices.data(), m.vertexcount(), box);
          }
      } else {
        // Vertex data keeps its points in the record itself or in blocks.
        const zmatrix3d t = composed(d->transform, v);
        if (d->vertexdata->points != nullptr) takepoints(t, d->vertexdata->points, d->vertexdata->count, box);
        else
          for (const zvertexblock* b = d->vertexdata->blocks; b != nullptr; b = b->next)
            if (b->points != nullptr) takepoints(t, b->points, b->count, box);
      }
    }
    if (d == last) break;
  }
  result();
}

float designsdiagonal(zdoc_tag* doc) {
  zfolddesign* first = doc != nullptr && doc->foldmodel != nullptr ? doc->foldmodel->designlist : nullptr;
  float b[6];
  designextent3d(doc, first, nullptr, false, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  if (first == nullptr) return 0.0f;
  const double dx = b[3] - b[0], dy = b[4] - b[1], dz = b[5] - b[2];
  return static_cast<float>(1.4 * std::sqrt(dx * dx + dy * dy + dz * dz));
}

void designsidepoint(zdoc_tag* doc, float turnangle, zfolddesign* design, zfolddesign* last, bool flip,
                     float point[3]) {
  point[0] = point[1] = point[2] = 0;
  if (design == nullptr) return;
  float b[6];
  designextent3d(doc, design, last, design->displayflag == 0, nullptr, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  float s = std::sin(turnangle), k = std::cos(turnangle);
  if (flip) s = -s, k = -k;
  if (!(std::fabs(s) > std::fabs(k))) {
    point[0] = (b[0] + b[3]) / 2;
    point[1] = k > 0 ? 1.05f * b[4] - 0.05f * b[1] : 1.05f * b[1] - 0.05f * b[4];
  } else {
    point[1] = (b[1] + b[4]) / 2;
    point[0] = s > 0 ? 1.05f * b[3] - 0.05f * b[0] : 1.05f * b[0] - 0.05f * b[3];
  }
  point[2] = b[2];
}

void alldesignssidepoint(zdoc_tag* doc, float turnangle, float point[3]) {
  zfolddesign* first = doc != nullptr && doc->foldmodel != nullptr ? doc->foldmodel->designlist : nullptr;
  if (first != nullptr) findunfoldedsecs(doc);
  designsidepoint(doc, turnangle, first, nullptr, true, point);
}

zsize_tag faceflatextent(const zfoldface* f) {
  if (f->outlinesection != nullptr && f->outlinesection->extent.xmin <= f->outlinesection->extent.xmax)
    return f->outlinesection->extent;
  zsize_tag e;
  itemlistextent(f->outlineitems, &e);
  return e;
}

void designfaceextent(const zfolddesign* design, zsize_tag* extent) {
  clearextent(extent);
  if (design == nullptr) return;
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    zsize_tag e = faceflatextent(f);
    if (e.xmin <= e.xmax) unionextent(&e, extent);
  }
}

float viewturnangle(const zview_tag* view) {
  const float a = view != nullptr ? view->camera.azimuth : 0.0f;
  return std::isfinite(a) ? a : 0.0f;
}

void placedesignsbeside(zdoc_tag* doc, const zview_tag* view, zfolddesign* first, const float point[3]) {
  if (doc == nullptr || first == nullptr || point == nullptr) return;
  float own[3];
  designsidepoint(doc, viewturnangle(view), first, nullptr, false, own);
  const float dx = point[0] - own[0], dy = point[1] - own[1], dz = point[2] - own[2];
  if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz)) return;
  shiftdesigns(doc, first, dx, dy, dz);
}
