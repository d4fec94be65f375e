/*
 * Turns a face's flat mesh into the folded vertices and normals for display, with one vertex per
 * mesh point, or two (one on each board surface) when thickness is shown. facevertices drives the
 * work: it first has facecrosssections fill the node's fold sections and angles and store a 3D
 * direction in each mesh group, then walks the points. A point in a fold or slit group goes
 * through adjustfoldpoint, which answers in flat coordinates with a shifted place, an offset along
 * the normal and a normal tilt for each surface. Other points, and those it declines, go straight
 * onto the plain surfaces. The sections, the angles and the mesh's adjacent folds share one index,
 * so their order must stay the same.
 */
#include "core/fold/facevertices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/fold/conversion3d.h"
#include "core/fold/foldmechanisms.h"
#include "core/fold/creaseprofile.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/helpers3d.h"
#include "core/fold/meshgroups.h"
#include "core/fold/rangefault.h"
#include "core/fold/solverhelpers.h"
#include "core/fold/surfaces3d.h"
#include "core/fold/unfolded.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/mfg/samplegeom.h"
#include "core/model/doc.h"
#include "core/model/item.h"

using namespace vec3;

namespace {

constexpr float kPi = 3.14159265f;

// Rows 0 to 11 take the profile points and rows 12 to 23 the x part of their normals, so the tilt
// at point k is read from row 12 + k. Everything else in the section is zero.
void fromprofile(const zcreaseprofile& p, zcrosssection* out) {
  std::memset(out, 0, sizeof *out);
  for (int k = 0; k < 12; ++k) {
    out->p[k][0] = p.x[k];
    out->p[k][1] = p.y[k];
    out->p[12 + k][0] = p.nx[k];
  }
}

// A negative radius counts as one too; only values within 1e-5 of zero do not.
bool hasradius(const zfold* f) { return std::fabs(f->bendradius) > 1e-5f; }

zpt3 point3(const float* v) { return {v[0], v[1], v[2]}; }
void put3(float* v, zpt3 p) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}

// The slot of a mesh point among the group's six, the lowest when the point fills several, or -1
// when the group does not hold it.
int positionin(const zmeshgroup& g, int index) {
  for (int k = 0; k < 6; ++k)
    if (g.points[k] == index) return k;
  return -1;
}

void meshpoint(const zfacemesh* mesh, int i, float out[2]) {
  indexcheck(i, mesh->npoints, "adjustpte");
  out[0] = mesh->points[2 * i];
  out[1] = mesh->points[2 * i + 1];
}

// The face's rule-107 item end nearest the point, when there is one (the
// distance along an item counting three times the distance across).
void snaptorule107end(const zfoldface* face, const float p[2], float q[2]) {
  // Starting from q keeps q as it is when nearestmarkerend writes nothing.
  zcoord_tag at{q[0], q[1]};
  nearestmarkerend(face, {p[0], p[1]}, &at);
  q[0] = at.x;
  q[1] = at.y;
}

// The point at half the length of the fold's items, on an item start when
// one lies within 0.05.
void foldrefpoint(zfold* f) {
  // Only line items add to the total. Two lines of 40 and 60 give the point at 50, which is 10
  // into the second; two lines of 50 meet at the middle, so the start of the second is taken
  // exactly.
  float total = 0.0f;
  for (const zitem* it = f->items; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) total += asline(it)->geom.length;
  if (f->items == nullptr) return;
  // Every early return leaves the fold's present reference point in force.
  zcoord_tag mid{f->refpoint[0], f->refpoint[1]};
  if (pointalongchain(f->items, total / 2, &mid) == nullptr) return;
  for (const zitem* it = f->items; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zgeomline& g = asline(it)->geom;
    if (std::hypot(g.startx - mid.x, g.starty - mid.y) <= 0.05f) {
      mid = {g.startx, g.starty};
      break;
    }
  }
  f->refpoint[0] = mid.x;
  f->refpoint[1] = mid.y;
}

}  // namespace

// The first line item decides, even when later items of the fold carry other codes; mixedfolditems
// tells those folds apart.
int foldrulecode(const zfold* fold) {
  for (const zitem* it = fold->items; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) return asline(it)->typecode;
  // Without a line of its own the fold has the rule of its first face's
  // outline item along it.
  if (fold->firstface != nullptr) {
    zgeomline chord{};
    const zcoord_tag s{fold->start[0], fold->start[1]}, e{fold->end[0], fold->end[1]};
    makegeomline(&s, &e, &chord);
    // A chord this short has no usable direction to project the outline items on.
    if (chord.length >= 0.005f)
      for (const zitem* it = fold->firstface->outlineitems; it != nullptr; it = it->next) {
        if (it->type != ITEM_LINE || asline(it)->geom.length < 0.005f) continue;
        zcoord_tag m{0, 0}, q{0, 0};
        igetmidpt_impl(it, &m);
        float pos = 0, dist = 0;
        iprojpoint_impl(m, &chord, &q, &pos, &dist);
        // The item's middle has to lie between the chord's ends and within 0.02 of its line. On a
        // chord of 100, a middle at 50 and 0.01 aside fits, while one at 100.01 is past the end
        // and does not.
        if (pos >= -0.005f && pos <= chord.length + 0.005f && std::fabs(dist) <= 0.02f) return asline(it)->typecode;
      }
  }
  return 2;
}

// True only when the fold has at least one line of code 103 and at least one of another code.
// Items that are not lines do not count, and a fold without lines is not mixed.
bool mixedfolditems(const zfold* fold) {
  bool with = false, without = false;
  for (const zitem* it = fold->items; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    (asline(it)->typecode == 103 ? with : without) = true;
  }
  return with && without;
}

// The 3D direction travels as three raw floats in the group's spare bytes: facecrosssections
// writes it on a thick board and facevertices reads it back there. Any other use of those bytes
// would tilt the normals.
void setgroupdirection3d(zmeshgroup* group, const float d[3]) { std::memcpy(group->spare, d, 3 * sizeof(float)); }
void groupdirection3d(const zmeshgroup* group, float d[3]) { std::memcpy(d, group->spare, 3 * sizeof(float)); }

// Like the three section functions below, it leaves out untouched when it returns false, so the
// caller must check the result before reading a fresh section.
bool foldcrosssection(const zfolddesign* design, const zfold* fold, float angle, const zfoldface* face, int code,
                      zcrosssection* out) {
  zcreaseprofile p{};
  if (!creaseprofile(design, fold, angle, face, code, &p)) return false;
  fromprofile(p, out);
  return true;
}

bool specialcrosssection(const zfolddesign* design, const zfold* fold, const zfoldface* face, zcrosssection* out) {
  zcreaseprofile p{};
  if (!specialcreaseprofile(design, fold->angle, &p, fold, face)) return false;
  fromprofile(p, out);
  return true;
}

bool crosssection108(const zfolddesign* design, const zfold* fold, const zfoldface* face, zcrosssection* out) {
  zcreaseprofile p{};
  if (!layercreaseprofile(design, fold->angle, &p, fold, face)) return false;
  fromprofile(p, out);
  return true;
}

// The unnamed float has no effect: the section follows from the design and the fold's own angle
// alone.
bool crosssection103(const zfolddesign* design, const zfold* fold, float, zcrosssection* out) {
  zcreaseprofile p{};
  if (!plaincreaseprofile(design, fold->angle, &p)) return false;
  fromprofile(p, out);
  return true;
}

bool bendprofile(const zfolddesign* design, int code, const zfold* fold, float out[6]) {
  return creaseinsets(design, code, fold, out);
}

// Fills out, which needs room for nadjacent entries, with this design's counterpart of each fold
// the mesh names. An entry is null when the mesh has no fold there or the design has no line item
// to match it with.
void matchfacefolds(zfolddesign* design, zfacemesh* mesh, zfold** out) {
  const int n = mesh->nadjacent;
  if (mesh->design == nullptr || mesh->design == design) {
    for (int i = 0; i < n; ++i) out[i] = mesh->adjacent[i];
    return;
  }
  for (int i = 0; i < n; ++i) {
    zfold* a = mesh->adjacent[i];
    out[i] = nullptr;
    if (a == nullptr) continue;
    // The first fold whose reference point agrees within 0.005 on both axes wins; the nearest line
    // is searched for only when none does.
    for (zfold* f = design->foldlist; f != nullptr && out[i] == nullptr; f = f->masterlink)
      if (std::fabs(f->refpoint[0] - a->refpoint[0]) < 0.005f && std::fabs(f->refpoint[1] - a->refpoint[1]) < 0.005f)
        out[i] = f;
    if (out[i] != nullptr) continue;
    // This rewrites the reference point of the mesh's own fold, so later calls compare against the
    // recomputed point.
    foldrefpoint(a);
    const zcoord_tag r{a->refpoint[0], a->refpoint[1]};
    // The nearest line wins however far away it is, short of 1e10, and on a tie the fold earlier
    // in the list keeps the place.
    float best = 1e10f;
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
      for (const zitem* it = f->items; it != nullptr; it = it->next) {
        if (it->type != ITEM_LINE) continue;
        const float d = samplegeom::distancetoitem(asline(it)->geom, r);
        if (d < best) {
          best = d;
          out[i] = f;
        }
      }
  }
}

// Prepares what adjustfoldpoint and facevertices read for each adjacent fold and group, and
// returns the number of adjacent folds. It has to run before any point is adjusted.
int facecrosssections(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zfacenode* node) {
  zfacemesh* mesh = node->mesh;
  const int n = mesh->nadjacent;
  zfold* onstack[100];
  zfold** matched = onstack;
  // The arrays are sized n + 2, so 98 folds are the most that fit the 100 places on the stack.
  if (n > 98) {
    matched = static_cast<zfold**>(std::calloc(static_cast<size_t>(n) + 2, sizeof(zfold*)));
    limitcheck(matched != nullptr, "allocxsec");
  }
  // Frees the match list on the way out, and only when it came from the heap.
  struct freer {
    zfold** p;
    zfold** s;
    ~freer() {
      if (p != s) std::free(p);
    }
  } guard{matched, onstack};
  // Sections and angles are allocated once per node and used again on later calls; the checks
  // after them make sure an older array still covers this mesh's folds.
  if (node->sections == nullptr) {
    node->sections = std::calloc(static_cast<size_t>(n) + 2, sizeof(zcrosssection));
    limitcheck(node->sections != nullptr, "allocxsec");
    node->nsections = static_cast<int16_t>(n);
  }
  limitcheck(node->nsections >= n, "nxsecs");
  if (node->angles == nullptr) {
    node->angles = static_cast<float*>(std::calloc(static_cast<size_t>(n) + 2, sizeof(float)));
    limitcheck(node->angles != nullptr, "allocangle");
    node->nangles = static_cast<int16_t>(n);
  }
  limitcheck(node->nangles >= n, "nangles");
  // A mesh of this design names its folds itself: no copy to match them.
  const zfold* const* folds = matched;
  if (mesh->design == nullptr || mesh->design == design)
    folds = mesh->adjacent;
  else if (n > 0)
    matchfacefolds(design, mesh, matched);
  zcrosssection* sections = static_cast<zcrosssection*>(node->sections);
  // The sections and group directions move points only on a thick board.
  const z3dstate* state = doc != nullptr ? doc->foldmodel : nullptr;
  const bool thick = state != nullptr && state->thickflag != 0 && design->caliper() > 0.1f;
  for (int i = 0; i < n; ++i) {
    const zfold* f = folds[i];
    node->angles[i] = f != nullptr ? f->angle : kPi;
    // A fold without items gets no section here, and its entry keeps what it held.
    if (thick && f != nullptr && f->items != nullptr)
      foldcrosssection(design, f, f->angle, face, foldrulecode(f), &sections[i]);
  }
  if (!thick) return n;
  struct array {
    zmeshgroup* groups;
    int count;
    int at;
    bool slit;
  };
  // The third value is the slot of the group point the direction is measured from: slot 1 in edge
  // groups, slot 0 in section and slit groups.
  const array arrays[] = {{mesh->edgegroups, mesh->nedgegroups, 1, false},
                          {mesh->sectiongroups, mesh->nsectiongroups, 0, false},
                          {mesh->slitgroups, mesh->nslitgroups, 0, true}};
  for (const array& a : arrays)
    for (int g = 0; a.groups != nullptr && g < a.count; ++g) {
      zmeshgroup& G = a.groups[g];
      const int pi = G.points[a.at];
      // A group without a valid point there keeps the direction it had.
      if (pi < 0 || pi >= mesh->npoints) continue;
      zpt3 A, B, na, nb;
      facelocalpoint(doc, design, face, mesh->points[2 * pi], mesh->points[2 * pi + 1], &A, &na);
      facelocalpoint(doc, design, face, G.ref[0], G.ref[1], &B, &nb);
      // Both ends are mapped into the folded model first, so the direction is the folded one. It
      // runs from the group's point to its reference place, and the other way round for slit
      // groups.
      const zpt3 d = unit(a.slit ? sub(A, B) : sub(B, A), 1e-6f);
      const float v[3] = {d.x, d.y, d.z};
      setgroupdirection3d(&G, v);
    }
  return n;
}

// Works out how a grouped point moves on both surfaces. False sends the caller to the plain
// surfaces, and q1 and q2 then still equal p.
bool adjustfoldpoint(zdoc_tag*, zfolddesign* design, zfoldface* face, zfacenode* node, const float p[2], int index,
                     zfoldoffset* out) {
  const zfacemesh* mesh = node->mesh;
  *out = zfoldoffset{};
  out->q1[0] = out->q2[0] = p[0];
  out->q1[1] = out->q2[1] = p[1];
  if (mesh->pointgroups == nullptr || index < 0 || index >= mesh->npoints) return false;
  // Group numbers run through three arrays in a row: edge, section, then slit groups. With 4 edge
  // and 3 section groups, number 5 is section group 1 and number 8 is slit group 1.
  const int g = mesh->pointgroups[index];
  const int E = mesh->nedgegroups, S = mesh->nsectiongroups;
  if (g < 0) return false;
  const float caliper = design->caliper();
  const float hc = caliper / 2;
  if (g >= E + S) {
    if (mesh->slitgroups == nullptr || g - E - S >= mesh->nslitgroups) return false;
    const zmeshgroup& G = mesh->slitgroups[g - E - S];
    const int c = G.rule;
    const bool wide = c == 105 || c == 106;
    const int k = positionin(G, index);
    if (k < 0) return false;
    // Slots 3 to 5 mirror slots 2 to 0, so slot 4 is treated as 1 and slot 3 as 2. Slots 0 and 5
    // are not moved.
    const int j = k <= 2 ? k : 5 - k;
    if (j == 0 || c == 206) return false;
    out->k = k;
    if (c == 107) {
      out->o1 = hc;
      out->o2 = -hc;
      // Both surfaces keep their full distance from the middle; only slot 2 moves, and only on the
      // second surface.
      if (k == 2) snaptorule107end(face, p, out->q2);
      return true;
    }
    const float v = G.measure;
    const bool narrow = !wide && (c == 2 || c == 8);
    float w = v;
    if (wide) {
      float a[2], b[2];
      meshpoint(mesh, G.points[0], a);
      meshpoint(mesh, G.points[2], b);
      w = std::hypot(b[0] - a[0], b[1] - a[1]);
    }
    // A group without width has no bend to follow.
    if (!(w > 1e-6f)) return false;
    // e is how far the surface is pressed in, r the tilt that goes with it. For caliper 3, width
    // 10 and a rule that is neither narrow nor wide, e is min(0.48, 0.32) = 0.32 and r is 1.28 /
    // 10 = 0.128. The cap at 15 % of the width keeps r at 0.6 or less, so it stays valid as a
    // sine.
    float e = narrow ? caliper * 0.2f : std::fmin(caliper * 0.16f, 0.32f);
    e = std::fmin(e, w * 0.15f);
    float r = 4 * e / w;
    if (narrow && r < 0.5f) r = 0.5f;
    float o2 = 0, s2 = 0;
    if (!wide) {
      if (j == 1) {
        o2 = narrow ? e * 0.75f - hc : e * 0.25f - hc;
        s2 = r / 2;
      } else {
        o2 = e - hc;
        s2 = narrow ? 0.0f : r;
      }
    } else {
      const float F = design->reals3[0];
      const float m = F * 0.15f * v;
      float shift = 0;
      if (c == 105 && j == 1) {
        o2 = -hc;
        shift = w * 0.4f + m;
      } else if (c == 105) {
        o2 = (F * 0.88f - 1) * hc;
        s2 = r;
        shift = F * v;
      } else {
        o2 = -hc;
        shift = j == 1 ? 0.0f : m;
      }
      // The shift runs along the group's flat direction and is the same for both surfaces.
      for (float* q : {out->q1, out->q2}) {
        q[0] = p[0] + shift * G.dir[0];
        q[1] = p[1] + shift * G.dir[1];
      }
    }
    // The mirrored slots lean the other way.
    if (k > 2) s2 = -s2;
    float o1 = -o2, s1 = -s2;
    s2 = -s2;
    if (!wide && !narrow) {
      int drawflute = 0;
      const bool flat = !showflute(design, &drawflute) && drawflute == 0;
      const float g2 = (c == 9 || c == 4) ? (flat ? 0.35f : 0.2f) : (flat ? 0.58f : 0.52f);
      if ((design->flagword > 0) != (c == 9)) {
        o1 = hc - (hc + o2) / 2;
        s1 = -(g2 * s2);
      } else {
        o2 = -hc - (hc - o1) / 2;
        s2 = -(s1 * g2);
      }
    }
    out->o1 = o1;
    out->s1 = s1;
    out->o2 = o2;
    out->s2 = s2;
    return true;
  }
  const bool edge = g < E;
  if (!edge && mesh->sectiongroups == nullptr) return false;
  if (edge && mesh->edgegroups == nullptr) return false;
  const zmeshgroup& G = edge ? mesh->edgegroups[g] : mesh->sectiongroups[g - E];
  if (G.fold < 0) return false;
  indexcheck(G.fold, mesh->nadjacent, "adjustpta");
  // A fold without a radius gives way to the group's second fold when that one has a positive
  // radius. The index moves along with it, since it also picks the section below.
  int fi = G.fold;
  const zfold* F = mesh->adjacent[fi];
  if (F == nullptr) return false;
  if (design->neighbourfolds != 0 && !hasradius(F) && G.fold2 >= 0 && G.fold2 < mesh->nadjacent &&
      mesh->adjacent[G.fold2] != nullptr && mesh->adjacent[G.fold2]->bendradius > 1e-5f) {
    fi = G.fold2;
    F = mesh->adjacent[fi];
  }
  const int rule = foldrulecode(F);
  zcrosssection local;
  const zcrosssection* X = nullptr;
  bool special = false;
  // These rules and the mixed folds get a section worked out for this point; the others read the
  // one facecrosssections stored under the same index.
  if (rule == 206 || rule == 101) {
    special = specialcrosssection(design, F, face, &local);
  } else if (rule == 108 || rule == 109) {
    special = crosssection108(design, F, face, &local);
  } else if (mixedfolditems(F) && G.rule == 103) {
    special = crosssection103(design, F, caliper, &local);
  } else if (mixedfolditems(F) && G.rule == 3) {
    special = specialcrosssection(design, F, face, &local);
  } else {
    indexcheck(fi, std::min<int>(mesh->nadjacent, node->nsections), "adjifold");
    X = &static_cast<const zcrosssection*>(node->sections)[fi];
  }
  if (X == nullptr) {
    // A section its service cannot give leaves the point on the plain surfaces.
    if (!special) return false;
    X = &local;
  }
  float R[6];
  const bool k49 = rule == 4 || rule == 9;
  if (k49 && mesh->bendprofile[5] != 0.0f) {
    // Creases of rules 4 and 9 all follow the profile the mesh took from
    // its first such fold, whose middle values were evened out.
    std::memcpy(R, mesh->bendprofile, sizeof R);
  } else if (k49 || hasradius(F) || F->shape == 5 || (F->shape == 2 && rule == 206) || rule == 108 || rule == 109) {
    if (!bendprofile(design, rule, F, R)) return false;
  } else {
    std::memcpy(R, mesh->edgeprofile, sizeof R);
  }
  const float d[2] = {G.dir[0], G.dir[1]};
  if (edge) {
    int k = positionin(G, index);
    limitcheck(k >= 0, "adjustpte");
    float b[2] = {p[0], p[1]};
    // With a radius, or under rules 4 and 9, slot 2 is placed as slot 1 from slot 1's own mesh
    // point, so both end up in the same place.
    if ((k49 || hasradius(F)) && k == 2) {
      k = 1;
      meshpoint(mesh, G.points[1], b);
    }
    limitcheck(k >= 0 && k <= 5, "adjustptf");
    const float a = G.measure;
    // The twelve profile points go round the section: 0 to 5 serve the second surface and 11 down
    // to 6 the first, so slot 1 pairs with point 10. Both take the same inset R[k], which keeps
    // the surfaces in step.
    const int m = 11 - k;
    out->q2[0] = b[0] + d[0] * (X->p[k][0] + R[k]) * a;
    out->q2[1] = b[1] + d[1] * (X->p[k][0] + R[k]) * a;
    out->o2 = -X->p[k][1];
    out->s2 = X->p[12 + k][0];
    out->q1[0] = b[0] + d[0] * (X->p[m][0] + R[k]) * a;
    out->q1[1] = b[1] + d[1] * (X->p[m][0] + R[k]) * a;
    out->o1 = -X->p[m][1];
    out->s1 = X->p[12 + m][0];
    out->k = k;
    return true;
  }
  // The measure is a position along the profile, blended between its two neighbours: 2.25 takes
  // 0.75 of point 2 and 0.25 of point 3, and on the other surface the same shares of points 9 and
  // 8.
  const float v = std::fmax(G.measure, 0.0f);
  int k0 = static_cast<int>(v), k1 = k0 + 1;
  float w0 = static_cast<float>(k1) - v, w1 = 1 - w0;
  // Here anything before position 2 is held at point 2.
  if ((k49 || hasradius(F)) && v < 2) {
    k0 = 2;
    k1 = 3;
    w0 = 1;
    w1 = 0;
  }
  // The last position has no point beyond it: it is reached from below.
  if (k0 >= 5) {
    k0 = 4;
    k1 = 5;
    w0 = 0;
    w1 = 1;
  }
  limitcheck(k0 >= 0, "adjustptb");
  const int m = 11 - k0;
  limitcheck(m - 1 >= 0, "adjustptd");
  const float Rv = R[k1] * w1 + R[k0] * w0;
  const float along2 = X->p[k1][0] * w1 + X->p[k0][0] * w0 + Rv;
  const float along1 = X->p[m - 1][0] * w1 + X->p[m][0] * w0 + Rv;
  out->q2[0] = p[0] + d[0] * along2;
  out->q2[1] = p[1] + d[1] * along2;
  out->o2 = -(X->p[k0][1] * w0 + X->p[k1][1] * w1);
  out->s2 = X->p[12 + k1][0] * w1 + X->p[12 + k0][0] * w0;
  out->q1[0] = p[0] + d[0] * along1;
  out->q1[1] = p[1] + d[1] * along1;
  out->o1 = -(X->p[m][1] * w0 + X->p[m - 1][1] * w1);
  out->s1 = X->p[12 + m - 1][0] * w1 + X->p[12 + m][0] * w0;
  // No slot: facevertices then skips the route for bent faces, which needs a partner point from
  // the group.
  out->k = -1;
  return true;
}

// Fills the node's positions and normals, then its centre and radius. On a thick board with n
// points, entries 0 to n - 1 are the first surface and n to 2n - 1 the second, so point i has its
// counterpart at n + i.
void facevertices(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zfacenode* node) {
  zfacemesh* mesh = node->mesh;
  if (mesh == nullptr || mesh->points == nullptr) return;
  const z3dstate* state = doc != nullptr ? doc->foldmodel : nullptr;
  const float caliper = design->caliper();
  const bool thick = state != nullptr && state->thickflag != 0 && caliper > 0.1f;
  const float half = thick ? caliper / 2 : 0.0f;
  const float cal = std::fmax(caliper, 0.2f);
  const int n = mesh->npoints;
  const int nv = thick ? 2 * n : n;
  if (node->positions == nullptr || node->normals == nullptr || node->nallocated < nv) {
    freevertexarrays(node);
    // One block holds both arrays, with the normals starting at len. For 100 points on a thick
    // board, len is 603 and the block 1206 floats. The normals must therefore not be freed on
    // their own.
    const size_t len = static_cast<size_t>(nv) * 3 + 3;
    float* block = static_cast<float*>(std::calloc(2 * len, sizeof(float)));
    limitcheck(block != nullptr, "allocvert");
    node->positions = block;
    node->normals = block + len;
    node->vertexblock = 1;
    node->nallocated = nv;
  }
  bool dimpled = false, bendface = false;
  if (face->facebend != nullptr) {
    float ref[2] = {0, 0};
    zpt3 xt{};
    facereferencenormal(doc, design, face, ref, &xt);
    dimpled = mechanismdimpleface(design, face) != 0;
    bendface = face->facebend->bendface != 0;
  }
  // This has to come before the point loop, which reads the sections and group directions through
  // adjustfoldpoint and directly.
  facecrosssections(doc, design, face, node);
  float box[6] = {1e11f, 1e11f, 1e11f, -1e11f, -1e11f, -1e11f};
  auto grow = [&](zpt3 v) {
    const float c[3] = {v.x, v.y, v.z};
    for (int a = 0; a < 3; ++a) {
      if (c[a] < box[a]) box[a] = c[a];
      if (c[a] > box[3 + a]) box[3 + a] = c[a];
    }
  };
  const int side = face->thickside;
  float* pos = node->positions;
  float* nrm = node->normals;
  // A flat face of its own design maps a point to itself, normal -z.
  const bool plain = face->kind != 4 && face->facebend == nullptr && face->link == nullptr &&
                     (design->masterp == nullptr || design->masterp == design);
  const bool flat = plain && !thick && !dimpled;
  if (flat) {
    // One surface of a flat face: the point itself, lifted for side mode 2.
    const float z = side == 2 ? -0.2f : 0.0f;
    // The result for a flat face depends only on the mesh points and z, so an unchanged record
    // means the arrays, centre and radius still hold. Version 0 never counts as unchanged.
    if (n > 0 && node->flatversion != 0 && node->flatversion == mesh->version && node->flatmesh == mesh &&
        node->flatpoints == mesh->points && node->flatcount == n && node->flatz == z)
      return;
    const float* q = mesh->points;
    for (int i = 0; i < n; ++i, q += 2) {
      float* v = pos + 3 * i;
      float* w = nrm + 3 * i;
      v[0] = q[0], v[1] = q[1], v[2] = z;
      w[0] = 0, w[1] = 0, w[2] = -1;
      box[0] = q[0] < box[0] ? q[0] : box[0];
      box[3] = q[0] > box[3] ? q[0] : box[3];
      box[1] = q[1] < box[1] ? q[1] : box[1];
      box[4] = q[1] > box[4] ? q[1] : box[4];
    }
    if (n > 0) box[2] = box[5] = z;
    node->flatversion = mesh->version;
    node->flatmesh = mesh;
    node->flatpoints = mesh->points;
    node->flatcount = n;
    node->flatz = z;
  } else {
    verticeschanged(node);
  }
  zfoldoffset a;
  // A flat face is finished by now, so the loop starts at its end.
  for (int i = flat ? n : 0; i < n; ++i) {
    const float p[2] = {mesh->points[2 * i], mesh->points[2 * i + 1]};
    const int g = mesh->pointgroups != nullptr ? mesh->pointgroups[i] : -1;
    // The order of the tests matters: adjustfoldpoint is asked only on a thick board shown with
    // both surfaces in place, where the sections were filled.
    if (g < 0 || !thick || side != 0 || !adjustfoldpoint(doc, design, face, node, p, i, &a)) {
      zpt3 P{p[0], p[1], 0}, N{0, 0, -1};
      if (!plain) facelocalpoint(doc, design, face, p[0], p[1], &P, &N);
      if (dimpled) mechanismdimplepoint(design, face, p, &P, &N);
      // Side modes 1 and 2 leave a skin of 0.2 at one surface. With caliper 3 the vertices lie at
      // +1.5 and -1.5 along the normal in mode 0, at +1.5 and +1.3 in mode 1, and at -1.3 and -1.5
      // in mode 2.
      const float d1 = side == 2 ? 0.2f - half : half;
      const zpt3 v1 = add(P, mul(N, d1));
      put3(pos + 3 * i, v1);
      put3(nrm + 3 * i, N);
      grow(v1);
      if (thick) {
        const float d2 = side == 1 ? 0.2f - half : half;
        const zpt3 v2 = sub(P, mul(N, d2));
        put3(pos + 3 * (n + i), v2);
        put3(nrm + 3 * (n + i), mul(N, -1.0f));
        grow(v2);
      }
      continue;
    }
    // The tilts are sines; these are the matching cosines, with the root held at zero should a
    // profile give a value beyond 1.
    const float c1 = std::sqrt(std::fmax(0.0f, 1 - a.s1 * a.s1));
    const float c2 = std::sqrt(std::fmax(0.0f, 1 - a.s2 * a.s2));
    const int E = mesh->nedgegroups, S = mesh->nsectiongroups;
    const zmeshgroup& G = g < E ? mesh->edgegroups[g] : g < E + S ? mesh->sectiongroups[g - E] : mesh->slitgroups[g - E - S];
    float gd[3];
    groupdirection3d(&G, gd);
    const zpt3 Gd = point3(gd);
    zpt3 v1, v2, Na, Nb;
    bool mapped = false;
    // On a bent face the shifted points are laid out in the plane touching the surface at P
    // instead of being mapped one by one, so both surfaces use the one normal N.
    if (bendface && a.k >= 0) {
      zpt3 P, N;
      facelocalpoint(doc, design, face, p[0], p[1], &P, &N);
      const int partner = G.points[a.k == 0 ? 1 : 0];
      if (partner >= 0 && partner < n) {
        const float pp[2] = {mesh->points[2 * partner], mesh->points[2 * partner + 1]};
        float u[2] = {pp[0] - p[0], pp[1] - p[1]};
        const float L = std::hypot(u[0], u[1]);
        if (L >= 0.005f) {
          u[0] /= L;
          u[1] /= L;
        } else {
          u[0] = u[1] = 0;
        }
        // Too near a partner gives no reliable direction, and the point is mapped the ordinary way
        // below. As cal is at least 0.2, u has unit length whenever this holds.
        if (L > 0.1f * cal) {
          zpt3 Pk, Nk;
          facelocalpoint(doc, design, face, pp[0], pp[1], &Pk, &Nk);
          const zpt3 t = unit(sub(Pk, P), 1e-6f);
          const zpt3 b = unitover(cross(N, t));
          // Splits the flat shift into a part towards the partner and a part across it. With u =
          // (1, 0) a shift of (2, 1) becomes 2 along t and 1 along b.
          auto map = [&](const float q[2]) {
            const float dx = q[0] - p[0], dy = q[1] - p[1];
            return add(P, add(mul(t, dx * u[0] + dy * u[1]), mul(b, -dx * u[1] + dy * u[0])));
          };
          v1 = add(map(a.q1), mul(N, a.o1));
          v2 = add(map(a.q2), mul(N, a.o2));
          Na = Nb = N;
          mapped = true;
        }
      }
    }
    if (!mapped) {
      zpt3 P1, N1, P2, N2;
      facelocalpoint(doc, design, face, a.q1[0], a.q1[1], &P1, &N1);
      facelocalpoint(doc, design, face, a.q2[0], a.q2[1], &P2, &N2);
      v1 = add(P1, mul(N1, a.o1));
      v2 = add(P2, mul(N2, a.o2));
      Na = N1;
      Nb = N2;
    }
    Na = unitover(Na);
    Nb = unitover(Nb);
    put3(pos + 3 * i, v1);
    put3(pos + 3 * (n + i), v2);
    // Each normal is the surface normal leaned towards the group's direction: a tilt of 0.6 takes
    // 0.6 of the direction and 0.8 of the normal. The second surface faces the other way, hence
    // the subtraction.
    put3(nrm + 3 * i, unitover(add(mul(Gd, a.s1), mul(Na, c1))));
    put3(nrm + 3 * (n + i), unitover(sub(mul(Gd, a.s2), mul(Nb, c2))));
    grow(v1);
    grow(v2);
  }
  // Without points the box still has its starting limits, which would give a huge radius.
  if (n == 0) {
    node->centre[0] = node->centre[1] = node->centre[2] = 0;
    node->radius = 0;
    return;
  }
  for (int a = 0; a < 3; ++a) node->centre[a] = (box[a] + box[3 + a]) / 2;
  const float dx = box[3] - box[0], dy = box[4] - box[1], dz = box[5] - box[2];
  // Half the box's diagonal, so the sphere about the centre holds every vertex: a box of 6 by 8 by
  // 0 gives 5.
  node->radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}
