/*
 * Closes the gaps left between faces once they are placed in space. closefoldseams picks folds
 * that join a placed face to an unreached one, and closefoldseam compares the middle points
 * foldseampoint finds on both faces. It shifts the second face by their gap when the closure role
 * is negative, then averages matching mesh vertices and normals if either face bends, with
 * spreadseamoffset doing the vertex moves. Gaps are measured in world space, so offsets go back
 * through intoface before they are stored. The chosen seam groups are kept in the mesh, while
 * positions are read afresh from the current node.
 */
#include "core/fold/foldseams.h"

#include <cmath>
#include <cstdlib>

#include "core/fold/closures.h"
#include "core/fold/displaydata.h"
#include "core/fold/facevertices.h"
#include "core/fold/helpers3d.h"
#include "core/fold/meshgroups.h"
#include "core/fold/output3d.h"
#include "core/fold/rangefault.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/mfg/samplegeom.h"
#include "core/model/doc.h"
#include "core/model/item.h"

using namespace vec3;

namespace {

// The rotation's transpose applied to a world vector: into the face frame.
zpt3 intoface(const zmatrix3d& t, zpt3 v) {
  // Each component is the dot product with one matrix row, which undoes the rotation only while
  // the rows are perpendicular and of unit length. The translation in m[9] to m[11] is left out
  // because offsets and normals have no position. If the first row is (0, 1, 0), the world vector
  // (0, 5, 0) gets local x = 5.
  const float* m = t.m;
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
          m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

zpt3 vertex(const float* a, int i) { return {a[3 * i], a[3 * i + 1], a[3 * i + 2]}; }
void addto(float* a, int i, zpt3 d) {
  a[3 * i] += d.x;
  a[3 * i + 1] += d.y;
  a[3 * i + 2] += d.z;
}
void setto(float* a, int i, zpt3 d) {
  a[3 * i] = d.x;
  a[3 * i + 1] = d.y;
  a[3 * i + 2] = d.z;
}

struct chaininfo {
  zcoord_tag start{0, 0}, end{0, 0};
  float length = 0;
};

// Takes the start of the first line item, the end of the last and the sum of the lengths, skipping
// items of other types. Lines (0, 0)-(3, 0) and (3, 0)-(3, 4) give length 7 though the ends are 5
// apart. Without line items everything stays zero.
chaininfo chainof(const zitem* items) {
  chaininfo c;
  bool first = true;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zgeomline& g = asline(it)->geom;
    if (first) c.start = {g.startx, g.starty};
    first = false;
    c.end = {g.endx, g.endy};
    c.length += g.length;
  }
  return c;
}

// Normals are not asked for here, since closefoldseam can merge positions without them and tests
// them separately.
bool usable(const zfoldface* f) {
  return f != nullptr && f->curnode != nullptr && f->curnode->positions != nullptr && f->mesh != nullptr &&
         f->mesh->edgegroups != nullptr && f->mesh->nedgegroups > 0;
}

}  // namespace

bool foldseampoint(int f, zfoldface* face, zpt3* point, float flat[2]) {
  zfacemesh* mesh = face->mesh;
  const zfacenode* node = face->curnode;
  if (mesh == nullptr || node == nullptr || node->positions == nullptr) return false;
  indexcheck(f, mesh->nadjacent, "getfoldal");
  if (mesh->seams == nullptr) return false;
  zseamentry& entry = mesh->seams[f];
  zfold* fold = mesh->adjacent[f];
  // 0, 0 marks an entry not worked out yet. It becomes -1, -1 before any early return, so a fold
  // without a seam point is not searched again. A found pair cannot look unset, because the second
  // group has to lie on the other side of the middle from the first.
  if (entry.first == 0 && entry.second == 0) {
    entry.first = -1;
    entry.second = -1;
    entry.weight = 1;
    if (fold == nullptr || fold->items == nullptr) return false;
    const chaininfo c = chainof(fold->items);
    float d[2] = {c.end.x - c.start.x, c.end.y - c.start.y};
    const float dl = std::hypot(d[0], d[1]);
    // Ends closer than 0.005, as in a closed chain, give no usable direction. With d zero every
    // group counts as ahead below, so the search becomes a loose one.
    if (dl >= 0.005f) {
      d[0] /= dl;
      d[1] /= dl;
    } else {
      d[0] = d[1] = 0;
    }
    zcoord_tag mid = c.start;
    pointalongchain(fold->items, c.length / 2, &mid);
    if (mixedfolditems(fold)) {
      const zitem* nearest = nullptr;
      float best = 1e10f;
      for (const zitem* it = fold->items; it != nullptr; it = it->next) {
        if (it->type != ITEM_LINE) continue;
        const float dd = samplegeom::distancetoitem(asline(it)->geom, mid);
        if (dd < best) best = dd, nearest = it;
      }
      // When the item nearest the middle has code 103, the seam point moves to the closest line
      // whose code is neither 103 nor 0. The target is halfway from that line's start to its
      // midpoint: a straight line from (0, 0) to (8, 0) has its midpoint at (4, 0) and gives (2,
      // 0).
      if (nearest != nullptr && asline(nearest)->typecode == 103) {
        const zitem* other = nullptr;
        best = 1e10f;
        for (const zitem* it = fold->items; it != nullptr; it = it->next) {
          if (it->type != ITEM_LINE) continue;
          const int code = asline(it)->typecode;
          if (code == 103 || code == 0) continue;
          const float dd = samplegeom::distancetoitem(asline(it)->geom, mid);
          if (dd < best) best = dd, other = it;
        }
        if (other != nullptr) {
          const zgeomline& g = asline(other)->geom;
          zcoord_tag m{(g.startx + g.endx) / 2, (g.starty + g.endy) / 2};
          igetmidpt_impl(other, &m);  // on the arc for an arc
          mid = {(g.startx + m.x) / 2, (g.starty + m.y) / 2};
        }
      }
    }
    auto pt0 = [&](const zmeshgroup& g, float out[2]) {
      const int i = g.points[0];
      if (i < 0 || i >= mesh->npoints) return false;
      out[0] = mesh->points[2 * i];
      out[1] = mesh->points[2 * i + 1];
      return true;
    };
    int ahead = 0, behind = 0;
    for (int g = 0; g < mesh->nedgegroups; ++g) {
      const zmeshgroup& G = mesh->edgegroups[g];
      float p[2];
      if (G.fold != f || G.fold2 >= 0 || !pt0(G, p)) continue;
      ((p[0] - mid.x) * d[0] + (p[1] - mid.y) * d[1] >= 0 ? ahead : behind)++;
    }
    // Groups on this fold alone are preferred. If they all lie on one side of the middle, or there
    // are none, no two of them can enclose it, so groups shared with a second fold are let in too.
    const bool loose = ahead == 0 || behind == 0;
    auto candidate = [&](const zmeshgroup& G) {
      return loose ? (G.fold == f || G.fold2 == f) : (G.fold == f && G.fold2 < 0);
    };
    float best = 1e10f;
    for (int g = 0; g < mesh->nedgegroups; ++g) {
      const zmeshgroup& G = mesh->edgegroups[g];
      float p[2];
      if (!candidate(G) || !pt0(G, p)) continue;
      const float dd = std::hypot(p[0] - mid.x, p[1] - mid.y);
      if (dd < best) best = dd, entry.first = g;
    }
    if (entry.first < 0) return false;
    // Positions along the fold's own chain, so that a curved fold weighs
    // its two groups by how far they lie along it.
    auto along = [&](const float p[2]) {
      zcoord_tag q{0, 0};
      float pos = 0;
      // When no item is found for the point, its projection on the straight line between the
      // chain's ends serves as the position.
      if (nearestitem(fold->items, {p[0], p[1]}, &q, &pos) == nullptr)
        return (p[0] - c.start.x) * d[0] + (p[1] - c.start.y) * d[1];
      return pos;
    };
    const float m0[2] = {mid.x, mid.y};
    float p0[2] = {0, 0};
    pt0(mesh->edgegroups[entry.first], p0);
    const float a0 = along(p0) - along(m0);
    // A first group within 0.005 of the middle stands alone with weight 1. Otherwise the nearest
    // group on the opposite side is sought, where the product of the two offsets is negative.
    if (std::fabs(a0) > 0.005f) {
      float bestabs = 1e10f, a1 = 0;
      for (int g = 0; g < mesh->nedgegroups; ++g) {
        const zmeshgroup& G = mesh->edgegroups[g];
        float p[2];
        if (!candidate(G) || !pt0(G, p)) continue;
        const float a = along(p) - along(m0);
        if (a0 * a < 0 && std::fabs(a) < bestabs) bestabs = std::fabs(a), a1 = a, entry.second = g;
      }
      // The weight belongs to the first group and puts the blend at offset zero. With a0 = -1 and
      // a1 = 3 it is 3 / 4, and -1 * 0.75 + 3 * 0.25 = 0.
      if (entry.second >= 0) entry.weight = a1 / (a1 - a0);
    }
  }
  // A remembered failure (-1) ends here on later calls.
  if (entry.first < 0 || entry.first >= mesh->nedgegroups) return false;
  const int a = mesh->edgegroups[entry.first].points[0];
  if (a < 0 || a >= mesh->npoints) return false;
  zpt3 local = vertex(node->positions, a);
  flat[0] = mesh->points[2 * a];
  flat[1] = mesh->points[2 * a + 1];
  // The same weight blends the 3D and the flat positions, so the flat result names the very spot
  // on the fold that the world point shows. Without a valid second group the first vertex is used
  // as it is.
  if (entry.second >= 0 && entry.second < mesh->nedgegroups) {
    const int b = mesh->edgegroups[entry.second].points[0];
    if (b >= 0 && b < mesh->npoints) {
      const float t = entry.weight;
      local = add(mul(vertex(node->positions, b), 1 - t), mul(local, t));
      flat[0] = mesh->points[2 * b] * (1 - t) + flat[0] * t;
      flat[1] = mesh->points[2 * b + 1] * (1 - t) + flat[1] * t;
    }
  }
  *point = xformpt3d(local, face->facetransform);
  return true;
}

void spreadseamoffset(bool thick, zfoldface* face, zpt3 first, zpt3 second, const zmeshgroup* group, bool profiled,
                      const float profile[6]) {
  zfacenode* node = face->curnode;
  const zfacemesh* mesh = face->mesh;
  if (node == nullptr || mesh == nullptr || node->positions == nullptr) return;
  const int n = mesh->npoints;
  // The second surface's vertices sit npoints after the first's, so moving both needs room for 2 *
  // npoints. With less, only the first surface moves.
  if (thick && node->nallocated < 2 * n) thick = false;
  verticeschanged(node);
  const zpt3 eL = intoface(face->facetransform, first);
  const zpt3 wL = thick ? intoface(face->facetransform, second) : zpt3{0, 0, 0};
  float* pos = node->positions;
  auto valid = [&](int i) { return i >= 0 && i < n; };
  if (!profiled || profile == nullptr) {
    // The vertex on the fold takes the whole offset and the next four take less: an offset of 0.5
    // moves them by 0.5, 0.4, 0.3, 0.2 and 0.1. Indices outside the mesh are skipped.
    const float weights[5] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f};
    for (int i = 0; i < 5; ++i) {
      const int g = group->points[i];
      if (!valid(g)) continue;
      addto(pos, g, mul(eL, weights[i]));
      if (thick) addto(pos, n + g, mul(wL, weights[i]));
    }
    return;
  }
  const int g1 = group->points[1], g2 = group->points[2];
  float c = 0, d = 0;
  // Both spans have to be measured before the loop, which moves these same vertices.
  if (valid(g1) && valid(g2)) {
    c = len(sub(vertex(pos, g2), vertex(pos, g1)));
    if (thick) d = len(sub(vertex(pos, n + g2), vertex(pos, n + g1)));
  }
  const float W = profile[5];
  for (int i = 0; i < 5; ++i) {
    const int g = group->points[i];
    if (!valid(g)) continue;
    const float value = profile[i == 2 ? 1 : i];
    // The share shrinks as the profile value nears W: with W = 10, a value of 2.5 gives 0.75 and a
    // value of 10 gives 0. A W near zero cannot be divided by, so the full offset is used. Point 2
    // reads the value of point 1 and gets the same share.
    const float f = std::fabs(W) > 1e-6f ? 1 - value / W : 1.0f;
    // With thickness, the first two points move on both surfaces. From the third on, only the
    // surface with the shorter span between points 1 and 2 moves, or the second one if the spans
    // are equal.
    if (i < 2) {
      addto(pos, g, mul(eL, f));
      if (thick) addto(pos, n + g, mul(wL, f));
    } else if (c >= d) {
      // The second surface is not shown without thickness.
      if (thick) addto(pos, n + g, mul(wL, f));
    } else {
      addto(pos, g, mul(eL, f));
    }
  }
}

void closefoldseam(zfolddesign* design, zdoc_tag* doc, zfold* fold) {
  const z3dstate* state = doc != nullptr ? doc->foldmodel : nullptr;
  const bool thick = state != nullptr && state->thickflag != 0 && design->caliper() > 0.1f;
  const float tol = fold->shape != 0 ? 0.4f : 0.1f;
  if ((vrmloutputmode & 2) != 0 && fold->shape == 5) return;
  const int role = closurerole(design, fold);
  zfoldface* A = fold->firstface;
  zfoldface* B = fold->secondface;
  if (!usable(A) || !usable(B)) return;
  // Folds are matched by reference point, within 0.005 in x and y, and not by pointer. If several
  // match, the last one is used; -1 means none.
  auto adjacentindex = [&](const zfacemesh* m) {
    int found = -1;
    for (int i = 0; i < m->nadjacent; ++i) {
      const zfold* f = m->adjacent[i];
      if (f != nullptr && std::fabs(f->refpoint[0] - fold->refpoint[0]) < 0.005f &&
          std::fabs(f->refpoint[1] - fold->refpoint[1]) < 0.005f)
        found = i;
    }
    return found;
  };
  const int iA = adjacentindex(A->mesh), iB = adjacentindex(B->mesh);
  zpt3 pA{}, pB{};
  float fA[2], fB[2];
  const bool hasA = iA >= 0 && foldseampoint(iA, A, &pA, fA);
  const bool hasB = iB >= 0 && foldseampoint(iB, B, &pB, fB);
  if (hasA && hasB) {
    // The gap in space is meaningful only if both points mark the same spot in the flat. If they
    // do not, the fold is left entirely as it is, mesh vertices included.
    if (std::hypot(fA[0] - fB[0], fA[1] - fB[1]) > tol) return;
    zpt3 gap = sub(pA, pB);
    if (role < 0) {
      // A larger gap is measured again on freshly made vertices before it is used. A gap in z
      // alone triggers this only for shapes up to 1. If the second measurement fails, the first
      // gap stands.
      if (std::fabs(gap.x) > 0.02f || std::fabs(gap.y) > 0.02f || (std::fabs(gap.z) > 0.02f && fold->shape <= 1)) {
        facevertices(doc, design, A, A->curnode);
        facevertices(doc, design, B, B->curnode);
        if (foldseampoint(iA, A, &pA, fA) && foldseampoint(iB, B, &pB, fB)) gap = sub(pA, pB);
      }
      // Adding A's point minus B's to the translation lands B's point on A's: x = 5.0 against 4.7
      // shifts B by 0.3. The vertex pairs below are measured with this moved matrix.
      B->facetransform.m[9] += gap.x;
      B->facetransform.m[10] += gap.y;
      B->facetransform.m[11] += gap.z;
    }
  }
  if (A->facebend == nullptr && B->facebend == nullptr) return;
  if (iA < 0 || iB < 0) return;
  const int rule = foldrulecode(fold);
  const bool profiled = rule == 4 || rule == 9 || std::fabs(fold->bendradius) > 1e-5f;
  float profile[6] = {0, 0, 0, 0, 0, 0};
  // If no profile comes back, the plain five-step fade is used even for a profiled fold.
  const bool withprofile = profiled && bendprofile(design, rule, fold, profile);
  zfacemesh* mA = A->mesh;
  zfacemesh* mB = B->mesh;
  const int nA = mA->npoints, nB = mB->npoints;
  auto flatpt = [](const zfacemesh* m, int i, float out[2]) {
    if (i < 0 || i >= m->npoints) return false;
    out[0] = m->points[2 * i];
    out[1] = m->points[2 * i + 1];
    return true;
  };
  for (int a = 0; a < mA->nedgegroups; ++a) {
    const zmeshgroup& gA = mA->edgegroups[a];
    float qa[2];
    if (gA.fold != iA || gA.fold2 >= 0 || gA.rule == 103 || !flatpt(mA, gA.points[0], qa)) continue;
    int best = -1;
    float bestd = 1e10f;
    for (int b = 0; b < mB->nedgegroups; ++b) {
      const zmeshgroup& gB = mB->edgegroups[b];
      float qb[2];
      if (gB.fold != iB || gB.fold2 >= 0 || !flatpt(mB, gB.points[0], qb)) continue;
      const float dd = std::hypot(qa[0] - qb[0], qa[1] - qb[1]);
      if (dd < bestd) bestd = dd, best = b;
    }
    // The nearest partner must lie within 0.02 in the flat, or 0.42 where the group has a fold
    // mark; otherwise this group is passed over.
    if (best < 0 || !(bestd < (gA.foldmark != 0 ? 0.42f : 0.02f))) continue;
    const zmeshgroup& gB = mB->edgegroups[best];
    const int vA = gA.points[0], vB = gB.points[0];
    const zmatrix3d& MA = A->facetransform;
    const zmatrix3d& MB = B->facetransform;
    const zpt3 WA = xformpt3d(vertex(A->curnode->positions, vA), MA);
    const zpt3 WB = xformpt3d(vertex(B->curnode->positions, vB), MB);
    zpt3 WA2{}, WB2{};
    const bool both = thick && A->curnode->nallocated >= 2 * nA && B->curnode->nallocated >= 2 * nB;
    if (both) {
      WA2 = xformpt3d(vertex(A->curnode->positions, nA + vA), MA);
      WB2 = xformpt3d(vertex(B->curnode->positions, nB + vB), MB);
    }
    // Each face goes half the way to the other, from world positions copied before either one
    // moves. Vertices at x = 1.0 and 1.4 move by 0.2 and -0.2 and meet at 1.2 when they take the
    // full share.
    spreadseamoffset(both, A, mul(sub(WB, WA), 0.5f), mul(sub(WB2, WA2), 0.5f), &gA, withprofile, profile);
    spreadseamoffset(both, B, mul(sub(WA, WB), 0.5f), mul(sub(WA2, WB2), 0.5f), &gB, withprofile, profile);
    if (A->curnode->normals == nullptr || B->curnode->normals == nullptr) continue;
    // Normals are added in world space because the two local frames differ, and the unit result is
    // then turned back into each frame.
    const zpt3 N =
        unitover(add(rotateonly(vertex(A->curnode->normals, vA), MA), rotateonly(vertex(B->curnode->normals, vB), MB)));
    const zpt3 NA = intoface(MA, N), NB = intoface(MB, N);
    verticeschanged(A->curnode);
    verticeschanged(B->curnode);
    setto(A->curnode->normals, vA, NA);
    setto(B->curnode->normals, vB, NB);
    if (both) {
      setto(A->curnode->normals, nA + vA, mul(NA, -1.0f));
      setto(B->curnode->normals, nB + vB, mul(NB, -1.0f));
    }
  }
}

void closefoldseams(zdoc_tag* doc, zfolddesign* design) {
  for (zfold* f = design->workingfolds; f != nullptr; f = f->working) {
    if (f->firstface == nullptr || f->secondface == nullptr || f->order == 1) continue;
    zfoldface* a = f->firstface;
    zfoldface* b = f->secondface;
    // With marks 0, 1 and 2, a sum of 1 means one placed face and one unreached. The unreached
    // face gets 2, so later sums with it are at least 2: it is closed once, by the first such fold
    // in the list, and does not pass the closing on to its neighbours.
    if (a->reached + b->reached != 1) continue;
    (a->reached == 0 ? a : b)->reached = 2;
    closefoldseam(design, doc, f);
  }
}
