/*
 * Finds mesh points of different faces that coincide in the flat design and pulls their 3D
 * vertices together after folding. buildsharedgroups fills one array per design: corner groups
 * first, then contact groups of two members, with ncornergroups as the border between them.
 * averagesharedgroups depends on that order, since a member's index means an edge group in a
 * corner group but a mesh point in a contact group. Building therefore comes before averaging, and
 * pointgroupstate 2 records that the groups stand. The design owns the array and each group's
 * members; freesharedgroups releases both.
 */
#include "core/fold/sharedgroups.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/foldseams.h"
#include "core/fold/foldsolver.h"
#include "core/fold/helpers3d.h"
#include "core/fold/meshgroups.h"
#include "core/fold/rangefault.h"
#include "core/mfg/samplegeom.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"

using namespace vec3;

namespace {

constexpr float kSame = 0.005f;

// Points filed by cells of the tolerance, so that a lookup reads the nine
// cells around a point instead of every point.
class pointgrid {
 public:
  void add(float x, float y, int id) { cells_[key(cell(x), cell(y))].push_back({x, y, id}); }
  // The first point filed within the tolerance on both axes, or -1.
  int find(float x, float y) const {
    // Cells are as wide as the tolerance, so two values closer than that are at most one cell
    // apart: 0.0049 lies in cell 0, 0.0051 in cell 1. One neighbour on each side is therefore
    // enough.
    const int64_t cx = cell(x), cy = cell(y);
    int best = -1;
    for (int64_t i = cx - 1; i <= cx + 1; ++i)
      for (int64_t j = cy - 1; j <= cy + 1; ++j) {
        auto it = cells_.find(key(i, j));
        if (it == cells_.end()) continue;
        for (const entry& e : it->second)
          if (std::fabs(e.x - x) < kSame && std::fabs(e.y - y) < kSame && (best < 0 || e.id < best)) best = e.id;
      }
    return best;
  }
  // Calls f with the id of every filed point within the tolerance, in cell order rather than by
  // id.
  template <class F>
  void each(float x, float y, F&& f) const {
    const int64_t cx = cell(x), cy = cell(y);
    for (int64_t i = cx - 1; i <= cx + 1; ++i)
      for (int64_t j = cy - 1; j <= cy + 1; ++j) {
        auto it = cells_.find(key(i, j));
        if (it == cells_.end()) continue;
        for (const entry& e : it->second)
          if (std::fabs(e.x - x) < kSame && std::fabs(e.y - y) < kSame) f(e.id);
      }
  }

 private:
  struct entry {
    float x, y;
    int id;
  };
  static int64_t cell(float v) {
    // The limits keep the conversion to an integer defined for huge or infinite values; fmin also
    // turns a NaN into the upper limit. Such a NaN point is filed but cannot match, as its
    // comparisons fail.
    const double c = std::floor(static_cast<double>(v) / kSame);
    return static_cast<int64_t>(std::fmax(-1e15, std::fmin(1e15, c)));
  }
  static uint64_t key(int64_t i, int64_t j) {
    // Two distant cells may end up under the same key. That does no harm to a lookup, because find
    // and each compare the coordinates of every entry they read.
    return static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(j);
  }
  std::unordered_map<uint64_t, std::vector<entry>> cells_;
};

// Reads the flat position of the group's first point; false when the index is out of range, the
// mesh has no points or a coordinate is not finite, so no such point reaches the grid.
bool point0(const zfacemesh* m, const zmeshgroup& g, float out[2]) {
  const int i = g.points[0];
  if (i < 0 || i >= m->npoints || m->points == nullptr) return false;
  out[0] = m->points[2 * i];
  out[1] = m->points[2 * i + 1];
  return std::isfinite(out[0]) && std::isfinite(out[1]);
}

// The type code of the fold's first straight line item, other item types being passed over; 0 when
// it has none.
int firstrule(const zfold* f) {
  for (const zitem* it = f->items; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) return asline(it)->typecode;
  return 0;
}

float facewidth(const zfoldface* f) {
  if (f->outlinesection != nullptr) return f->outlinesection->extent.xmax - f->outlinesection->extent.xmin;
  if (f->mesh != nullptr) return f->mesh->extent[1] - f->mesh->extent[0];
  return 0.0f;
}

zpt3 vertex(const float* a, int i) { return {a[3 * i], a[3 * i + 1], a[3 * i + 2]}; }

// Multiplies by the transposed rotation, which undoes the face's turn. The translation is left out
// on purpose, since v is an offset and not a position.
zpt3 intoface(const zmatrix3d& t, zpt3 v) {
  const float* m = t.m;
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
          m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

}  // namespace

void freesharedgroups(zfolddesign* design) {
  for (int i = 0; design->sharedgroups != nullptr && i < design->nsharedgroups; ++i)
    delete[] design->sharedgroups[i].members;
  delete[] design->sharedgroups;
  design->sharedgroups = nullptr;
  design->ncornergroups = 0;
  design->nsharedgroups = 0;
  // State 0 makes the next updatepointgroups build the groups again.
  design->pointgroupstate = 0;
}

void freedocsharedgroups(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) freesharedgroups(d);
}

int buildsharedgroups(zfolddesign* design) {
  freesharedgroups(design);
  const int a = design->pointgroupcount;
  // The state stays 0 here although 2 is returned, so updatepointgroups comes back each time and
  // leaves at once; with no array there is nothing to average.
  if (a == 0) return 2;
  int b = 0, c = 0;
  for (const zfold* f = design->workingfolds; f != nullptr; f = f->working) {
    if (firstrule(f) != 101) continue;
    ++b;
    for (const zitem* l : {f->items, f->items2, f->items3})
      for (const zitem* it = l; it != nullptr; it = it->next)
        if (it->type == ITEM_LINE && asline(it)->typecode == 103) ++c;
  }
  // An upper estimate from the folds of rule 101, their lines of code 103 and the point group
  // count. With 2 folds, 3 such lines and a count of 10 it is 2 * (70 + 6 + 10 + 6) = 184.
  const int capacity = 2 * (35 * b + 2 * c + a + 6);
  std::vector<zsharedgroup> groups;
  groups.reserve(static_cast<size_t>(capacity));
  // Until the design takes over, the member arrays belong to the local vector, whose elements hold
  // bare pointers. This guard deletes them if the function is left before done is set. It is
  // declared after the vector so that it is destroyed first, while the groups still exist.
  struct owned {
    std::vector<zsharedgroup>* g;
    bool done = false;
    ~owned() {
      if (!done)
        for (zsharedgroup& s : *g) delete[] s.members;
    }
  } guard{&groups};
  std::vector<int> bendends;
  pointgrid grid, endgrid;
  // Corner groups: where two folds meet on a face.
  for (zfoldface* face = design->facelist; face != nullptr; face = face->next) {
    const zfacemesh* m = face->mesh;
    if (m == nullptr || m->edgegroups == nullptr) continue;
    for (int g = 0; g < m->nedgegroups; ++g) {
      const zmeshgroup& G = m->edgegroups[g];
      float p[2];
      // Without a second fold the edge group is no corner and starts no group, though it can still
      // join one as a member below.
      if (G.fold2 < 0 || !point0(m, G, p)) continue;
      if (grid.find(p[0], p[1]) >= 0) continue;
      const zfold* f1 = G.fold >= 0 && G.fold < m->nadjacent ? m->adjacent[G.fold] : nullptr;
      const zfold* f2 = G.fold2 < m->nadjacent ? m->adjacent[G.fold2] : nullptr;
      // Corners touching a fold of order 1 get no group from this edge group. Their distinct
      // points are only counted, in a grid of their own, and checked against the capacity.
      if ((f1 != nullptr && f1->order == 1) || (f2 != nullptr && f2->order == 1)) {
        if (endgrid.find(p[0], p[1]) < 0) {
          indexcheck(static_cast<int64_t>(bendends.size()), capacity, "maxbptend");
          endgrid.add(p[0], p[1], static_cast<int>(bendends.size()));
          bendends.push_back(0);
        }
        continue;
      }
      indexcheck(static_cast<int64_t>(groups.size()), capacity, "maxptend");
      zsharedgroup s;
      s.point[0] = p[0];
      s.point[1] = p[1];
      // The id filed is the position the group is about to take, so this has to come before the
      // push_back.
      grid.add(p[0], p[1], static_cast<int>(groups.size()));
      groups.push_back(s);
    }
  }
  // Members: every edge-fold group's point 0 at a group's point.
  std::vector<int> counts(groups.size(), 0);
  for (zfoldface* face = design->facelist; face != nullptr; face = face->next) {
    const zfacemesh* m = face->mesh;
    if (m == nullptr || m->edgegroups == nullptr) continue;
    for (int g = 0; g < m->nedgegroups; ++g) {
      float p[2];
      // This pass counts and the next one fills, both under the same conditions, so each member
      // array is allocated at exactly the size needed.
      if (point0(m, m->edgegroups[g], p)) grid.each(p[0], p[1], [&](int id) { ++counts[static_cast<size_t>(id)]; });
    }
  }
  for (size_t i = 0; i < groups.size(); ++i) {
    groups[i].capacity = counts[i];
    groups[i].members = counts[i] > 0 ? new zsharedmember[static_cast<size_t>(counts[i])]() : nullptr;
  }
  for (zfoldface* face = design->facelist; face != nullptr; face = face->next) {
    const zfacemesh* m = face->mesh;
    if (m == nullptr || m->edgegroups == nullptr) continue;
    for (int g = 0; g < m->nedgegroups; ++g) {
      float p[2];
      if (!point0(m, m->edgegroups[g], p)) continue;
      grid.each(p[0], p[1], [&](int id) {
        zsharedgroup& s = groups[static_cast<size_t>(id)];
        limitcheck(s.count < s.capacity, "addgrppt");
        s.members[s.count++] = {face, g};
      });
    }
  }
  // Taken before any contact group is appended; it marks where the corner groups end.
  const size_t ncorner = groups.size();
  // Contact groups along folds of rule 101. Every append is checked against
  // the capacity, which grows when a face has more contact points than the
  // reserve.
  for (const zfold* f = design->workingfolds; f != nullptr; f = f->working) {
    if (firstrule(f) != 101 || f->firstface == nullptr || f->secondface == nullptr) continue;
    // The wider face serves as the fixed partner later on; at equal widths it is the first face.
    zfoldface* wide = facewidth(f->secondface) > facewidth(f->firstface) ? f->secondface : f->firstface;
    zfoldface* narrow = wide == f->firstface ? f->secondface : f->firstface;
    const zfacemesh* mn = narrow->mesh;
    const zfacemesh* mw = wide->mesh;
    if (mn == nullptr || mw == nullptr || mn->points == nullptr || mw->points == nullptr) continue;
    std::vector<const zgeomline*> items;
    for (int code : {102, 101})
      for (const zitem* it = narrow->outlineitems; it != nullptr; it = it->next)
        if (it->type == ITEM_LINE && asline(it)->typecode == code) items.push_back(&asline(it)->geom);
    if (items.empty()) continue;
    pointgrid widepts;
    for (int o = 0; o < mw->npoints; ++o) widepts.add(mw->points[2 * o], mw->points[2 * o + 1], o);
    for (int i = 0; i < mn->npoints; ++i) {
      const zcoord_tag p{mn->points[2 * i], mn->points[2 * i + 1]};
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      bool on = false;
      // Only points lying on one of the narrow face's own lines of code 102 or 101 can be in
      // contact; its other points are passed over.
      for (const zgeomline* g : items)
        if (samplegeom::distancetoitem(*g, p) < kSame) {
          on = true;
          break;
        }
      if (!on) continue;
      // A narrow point without a wide point at the same place forms no group. Several narrow
      // points may find the same wide point, and each then gets a group of its own.
      const int o = widepts.find(p.x, p.y);
      if (o < 0) continue;
      if (static_cast<int64_t>(groups.size()) >= capacity) groups.reserve(groups.size() * 2 + 8);
      zsharedgroup s;
      s.point[0] = p.x;
      s.point[1] = p.y;
      s.count = s.capacity = 2;
      // The wide face must come first: averagesharedgroups takes member 0 as the target and moves
      // the others.
      s.members = new zsharedmember[2]{{wide, o}, {narrow, i}};
      groups.push_back(s);
    }
  }
  // The group counts are stored in 16 bits, whose highest value is 32767. The test runs before the
  // design receives anything, so the guard still owns the members.
  limitcheck(groups.size() <= 32767, "maxptend");
  if (!groups.empty()) {
    design->sharedgroups = new zsharedgroup[groups.size()];
    // Copies the member pointers, not the members. Ownership passes to the design, and the guard
    // is released only once the copying is done.
    for (size_t i = 0; i < groups.size(); ++i) design->sharedgroups[i] = groups[i];
  }
  guard.done = true;
  design->ncornergroups = static_cast<int16_t>(ncorner);
  design->nsharedgroups = static_cast<int16_t>(groups.size());
  design->pointgroupstate = 2;
  return 2;
}

void averagesharedgroups(zdoc_tag* doc, zfolddesign* design) {
  if (design->sharedgroups == nullptr || design->nsharedgroups == 0 || design->bendsvalid == 0) return;
  const z3dstate* state = doc != nullptr ? doc->foldmodel : nullptr;
  const float caliper = design->caliper();
  const bool thick = state != nullptr && state->thickflag != 0 && caliper > 0.1f;
  // The farthest a vertex may be moved: 2.5 times the caliper, with at least 0.2 assumed. A
  // caliper of 3 gives 7.5, one of 0.1 gives 0.5.
  const float reach = 2.5f * std::fmax(caliper, 0.2f);
  for (int gi = 0; gi < design->nsharedgroups; ++gi) {
    zsharedgroup& s = design->sharedgroups[gi];
    const bool corner = gi < design->ncornergroups;
    if (s.members == nullptr || s.count <= 0) continue;
    // The vertex of a member and whether its face can show it.
    auto vertexof = [&](const zsharedmember& m, int* v) {
      zfacenode* node = makeref(doc, design, m.face, 1);
      const zfacemesh* mesh = m.face->mesh;
      if (node == nullptr || mesh == nullptr || node->positions == nullptr) return static_cast<zfacenode*>(nullptr);
      if (corner) {
        indexcheck(m.index, mesh->nedgegroups, "groupptn");
        *v = mesh->edgegroups[m.index].points[0];
      } else {
        *v = m.index;
      }
      if (*v < 0 || *v >= mesh->npoints) return static_cast<zfacenode*>(nullptr);
      return node;
    };
    // A corner meets at the mean of all its members; a contact group takes the wide face's vertex
    // alone as its target, so the narrow side comes to it.
    const int averaged = corner ? s.count : 1;
    zpt3 sum{0, 0, 0}, sum2{0, 0, 0};
    int used = 0;
    bool both = thick;
    for (int k = 0; k < averaged; ++k) {
      int v = 0;
      zfacenode* node = vertexof(s.members[k], &v);
      if (node == nullptr) continue;
      const zfacemesh* mesh = s.members[k].face->mesh;
      const zmatrix3d& M = s.members[k].face->facetransform;
      sum = add(sum, xformpt3d(vertex(node->positions, v), M));
      // With thickness shown, the vertices of the second side follow the first npoints ones. If
      // one node lacks them, the second sum is incomplete and is dropped for the whole group.
      if (both && node->nallocated >= 2 * mesh->npoints)
        sum2 = add(sum2, xformpt3d(vertex(node->positions, mesh->npoints + v), M));
      else
        both = false;
      ++used;
    }
    if (used == 0) continue;
    // Both means are fixed before any vertex moves, so the order of the members does not affect
    // the target.
    const zpt3 mean = mul(sum, 1.0f / used), mean2 = mul(sum2, 1.0f / used);
    for (int k = corner ? 0 : 1; k < s.count; ++k) {
      int v = 0;
      zsharedmember& m = s.members[k];
      zfacenode* node = vertexof(m, &v);
      if (node == nullptr) continue;
      const int n = m.face->mesh->npoints;
      const zmatrix3d& M = m.face->facetransform;
      zpt3 d = sub(mean, xformpt3d(vertex(node->positions, v), M));
      // Written as a negated comparison so that a NaN length is caught as well. An offset beyond
      // the reach becomes zero, which leaves that member where it is instead of stretching its
      // face.
      if (!(len(d) <= reach)) d = {0, 0, 0};
      zpt3 d2{0, 0, 0};
      const bool second = both && node->nallocated >= 2 * n;
      if (second) {
        d2 = sub(mean2, xformpt3d(vertex(node->positions, n + v), M));
        if (!(len(d2) <= reach)) d2 = {0, 0, 0};
      }
      if (corner) {
        spreadseamoffset(second, m.face, d, d2, &m.face->mesh->edgegroups[m.index], false, nullptr);
      } else {
        // The offset was measured in the scene, while positions are stored in the face's own axes,
        // so it has to be turned back first.
        const zpt3 l = intoface(M, d);
        verticeschanged(node);
        float* p = node->positions + 3 * v;
        p[0] += l.x, p[1] += l.y, p[2] += l.z;
        if (second) {
          const zpt3 l2 = intoface(M, d2);
          float* q = node->positions + 3 * (n + v);
          q[0] += l2.x, q[1] += l2.y, q[2] += l2.z;
        }
      }
    }
  }
}

// The fold model's passes after the faces are placed: the groups are built
// (again when a face mesh was rebuilt) and their members brought together.
void addpointgroups(zdoc_tag* doc, zfolddesign* design) {
  // Builds anew whatever the state says, since stored indices refer to the meshes as they were
  // when the groups were made.
  buildsharedgroups(design);
  averagesharedgroups(doc, design);
}

void updatepointgroups(zdoc_tag* doc, zfolddesign* design) {
  // Groups already built are reused and only the averaging runs again, on the current vertex
  // positions.
  if (design->pointgroupstate != 2) buildsharedgroups(design);
  averagesharedgroups(doc, design);
}
