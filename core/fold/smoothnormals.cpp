/*
 * Gives each vertex of a mesh a normal by gathering the polygons that meet there and grouping them
 * by the direction of their planes. One group leaves the vertex as it is with the mean normal;
 * further groups get copies of the vertex, and their polygons are pointed at the copies. The
 * copies are only noted while the vertices are walked, and their coordinates, texture pairs and
 * normals are written at the end. The work arrays are shared by all calls, so two calls must not
 * run at the same time.
 */
#include "core/fold/smoothnormals.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"

namespace {

// Kept between calls and grown in steps, so that building the display of
// many parts does not allocate for each.
struct zscratch {
  // One entry more than there are vertices: the slots of v run from first[v] up to, not including,
  // first[v + 1].
  std::vector<int32_t> first;     // per vertex: where its polygons start in users
  // A slot that a repeated corner left unfilled holds -1.
  std::vector<int32_t> users;     // the polygons met at each vertex
  std::vector<zpt3> polynormals;
  std::vector<zpt3> normals;
};
zscratch gscratch;

template <typename T>
void sized(std::vector<T>* v, size_t n) {
  // Room is taken in steps of 500: 1200 entries reserve 1500. Entries kept from an earlier call
  // are not cleared by the resize, so the caller has to write each one.
  if (v->capacity() < n) v->reserve((n / 500 + 1) * 500);
  v->resize(n);
}

zpt3 vertexat(const z3dmesh& m, int32_t v) {
  return {m.vertices[3 * static_cast<size_t>(v)], m.vertices[3 * static_cast<size_t>(v) + 1],
          m.vertices[3 * static_cast<size_t>(v) + 2]};
}

// The plane normal of a polygon from its first three corners; zero when
// the cross product is not longer than least.
zpt3 planenormal(const z3dmesh& m, int32_t poly, float least) {
  // The corners of poly are indices[a] to indices[b - 1], so offsets holds one entry more than
  // there are polygons.
  const int32_t a = m.offsets[static_cast<size_t>(poly)], b = m.offsets[static_cast<size_t>(poly) + 1];
  if (b - a < 3) return {0, 0, 0};
  const zpt3 p0 = vertexat(m, m.indices[static_cast<size_t>(a)]);
  const zpt3 p1 = vertexat(m, m.indices[static_cast<size_t>(a) + 1]);
  const zpt3 p2 = vertexat(m, m.indices[static_cast<size_t>(a) + 2]);
  const zpt3 n = vec3::cross(vec3::sub(p1, p0), vec3::sub(p2, p0));
  // The length is twice the area of the corner triangle, so least works as a limit on area.
  const float l = vec3::len(n);
  return l > least ? vec3::mul(n, 1.0f / l) : zpt3{0, 0, 0};
}

// Checks what the loops below index by: offsets that start at zero or more and never fall, a last
// offset within indices, and corners that name an existing vertex. Indices past the last offset
// are not looked at.
bool usable(const z3dmesh& m) {
  const size_t nv = m.vertices.size() / 3;
  if (m.offsets.empty()) return false;
  const int32_t last = m.offsets.back();
  if (last < 0 || static_cast<size_t>(last) > m.indices.size()) return false;
  for (size_t k = 0; k + 1 < m.offsets.size(); ++k)
    if (m.offsets[k] < 0 || m.offsets[k] > m.offsets[k + 1]) return false;
  for (size_t i = 0; i < static_cast<size_t>(last); ++i)
    if (m.indices[i] < 0 || static_cast<size_t>(m.indices[i]) >= nv) return false;
  return true;
}

}  // namespace

void smoothnormals(z3dmesh* m) {
  if (m == nullptr || m->hasvectors != 0 || m->vertexcount() == 0) return;
  const int32_t nv = m->vertexcount();
  const bool ok = usable(*m);
  // A mesh that fails the check counts as having no polygons; its vertices then get zero normals.
  const int32_t npoly = ok ? static_cast<int32_t>(m->offsets.size()) - 1 : 0;
  zscratch& s = gscratch;
  sized(&s.first, static_cast<size_t>(nv) + 1);
  for (int32_t& f : s.first) f = 0;
  // Counts are stored one place up so that the running sum turns them into starts: counts 2, 0, 3
  // give first = 0, 2, 2, 5.
  for (int32_t p = 0; p < npoly; ++p)
    for (int32_t i = m->offsets[static_cast<size_t>(p)]; i < m->offsets[static_cast<size_t>(p) + 1]; ++i)
      ++s.first[static_cast<size_t>(m->indices[static_cast<size_t>(i)]) + 1];
  for (int32_t v = 0; v < nv; ++v) s.first[static_cast<size_t>(v) + 1] += s.first[static_cast<size_t>(v)];
  sized(&s.users, static_cast<size_t>(s.first[static_cast<size_t>(nv)]));
  {
    // The next free slot of each vertex; a copy, since first must keep the starts.
    std::vector<int32_t> at(s.first.begin(), s.first.end() - 1);
    for (int32_t p = 0; p < npoly; ++p)
      for (int32_t i = m->offsets[static_cast<size_t>(p)]; i < m->offsets[static_cast<size_t>(p) + 1]; ++i) {
        const int32_t v = m->indices[static_cast<size_t>(i)];
        // A polygon that meets a vertex twice counts once there.
        const int32_t begin = s.first[static_cast<size_t>(v)];
        bool seen = false;
        for (int32_t k = begin; k < at[static_cast<size_t>(v)] && !seen; ++k) seen = s.users[static_cast<size_t>(k)] == p;
        if (!seen) s.users[static_cast<size_t>(at[static_cast<size_t>(v)]++)] = p;
      }
    // Repeats were counted in first but not stored, so the slots left over are marked, or they
    // would show values of an earlier call.
    for (int32_t v = 0; v < nv; ++v)
      for (int32_t k = at[static_cast<size_t>(v)]; k < s.first[static_cast<size_t>(v) + 1]; ++k)
        s.users[static_cast<size_t>(k)] = -1;
  }
  sized(&s.polynormals, static_cast<size_t>(npoly));
  for (int32_t p = 0; p < npoly; ++p) s.polynormals[static_cast<size_t>(p)] = planenormal(*m, p, 1e-5f);
  sized(&s.normals, static_cast<size_t>(nv));

  // Vertices handed out beyond the first: (vertex copied, polygon, normal).
  struct zextra {
    int32_t from;
    int32_t poly;
    zpt3 normal;
  };
  // Entry k describes vertex nv + k, so the order of the entries must not change.
  std::vector<zextra> extras;
  const auto retarget = [&](int32_t poly, int32_t from, int32_t to) {
    for (int32_t i = m->offsets[static_cast<size_t>(poly)]; i < m->offsets[static_cast<size_t>(poly) + 1]; ++i)
      if (m->indices[static_cast<size_t>(i)] == from) m->indices[static_cast<size_t>(i)] = to;
  };
  int32_t next = nv;
  for (int32_t v = 0; v < nv; ++v) {
    const int32_t b = s.first[static_cast<size_t>(v)], e = s.first[static_cast<size_t>(v) + 1];
    int32_t count = 0;
    for (int32_t k = b; k < e; ++k) count += s.users[static_cast<size_t>(k)] >= 0 ? 1 : 0;
    zpt3& out = s.normals[static_cast<size_t>(v)];
    out = {0, 0, 0};
    if (count == 0) continue;
    if (count == 1) {
      out = planenormal(*m, s.users[static_cast<size_t>(b)], 1e-6f);
      continue;
    }
    // sum and mean belong to the group of the first usable normal; second is the latest normal
    // that did not fit it.
    zpt3 sum{0, 0, 0}, mean{0, 0, 0}, second{0, 0, 0};
    int groups = 0;
    for (int32_t k = b; k < e; ++k) {
      const int32_t p = s.users[static_cast<size_t>(k)];
      if (p < 0) continue;
      const zpt3 n = s.polynormals[static_cast<size_t>(p)];
      if (vec3::len(n) == 0.0f) continue;  // a degenerate polygon counts for no group
      if (groups == 0) {
        sum = mean = n;
        groups = 1;
      } else if (vec3::dot(n, mean) > 0.8f) {
        // 0.8 is the cosine of about 37 degrees. The test uses the mean so far, so a gentle curve
        // can carry it along.
        sum = vec3::add(sum, n);
        mean = vec3::unit(sum, 1e-12f);
      } else {
        second = n;
        groups = 2;
      }
    }
    if (groups < 2) {
      out = mean;
      continue;
    }
    // The vertex each of the two groups ended up with, -1 until its first polygon comes.
    int32_t vfirst = -1, vsecond = -1;
    bool vused = false;
    // Whoever asks first keeps v itself, whichever group it is; later ones get a new number and
    // their polygon is pointed at it.
    const auto handout = [&](int32_t poly, zpt3 normal) {
      if (!vused) {
        vused = true;
        out = normal;
        return v;
      }
      extras.push_back({v, poly, normal});
      const int32_t to = next++;
      retarget(poly, v, to);
      return to;
    };
    for (int32_t k = b; k < e; ++k) {
      const int32_t p = s.users[static_cast<size_t>(k)];
      if (p < 0) continue;
      const zpt3 n = s.polynormals[static_cast<size_t>(p)];
      // Stored normals have length one or zero, so the first test sends degenerate polygons to the
      // first group.
      if (vec3::len(n) < 0.8f || vec3::dot(n, mean) > 0.8f) {
        if (vfirst < 0) vfirst = handout(p, mean);
        else if (vfirst != v) retarget(p, v, vfirst);
      } else if (vec3::dot(n, second) > 0.8f) {
        if (vsecond < 0) vsecond = handout(p, second);
        else if (vsecond != v) retarget(p, v, vsecond);
      } else {
        // A normal near neither group gets a vertex for this polygon alone.
        handout(p, n);
      }
    }
  }
  // The vertices of a group handed out after the first are each one new
  // vertex; record each once.
  std::vector<float>& pts = m->vertices;
  const bool tex = m->texcoords.size() >= 2 * static_cast<size_t>(nv);
  m->vectors.assign(3 * static_cast<size_t>(next), 0.0f);
  for (int32_t v = 0; v < nv; ++v) {
    const zpt3 n = s.normals[static_cast<size_t>(v)];
    m->vectors[3 * static_cast<size_t>(v)] = n.x;
    m->vectors[3 * static_cast<size_t>(v) + 1] = n.y;
    m->vectors[3 * static_cast<size_t>(v) + 2] = n.z;
  }
  pts.reserve(3 * static_cast<size_t>(next));
  // Cut to exactly nv pairs, so that the pairs appended below line up with the new vertices.
  if (tex) m->texcoords.resize(2 * static_cast<size_t>(nv));
  for (size_t k = 0; k < extras.size(); ++k) {
    const zextra& x = extras[k];
    const size_t to = static_cast<size_t>(nv) + k;
    for (int c = 0; c < 3; ++c) pts.push_back(pts[3 * static_cast<size_t>(x.from) + static_cast<size_t>(c)]);
    if (tex) {
      m->texcoords.push_back(m->texcoords[2 * static_cast<size_t>(x.from)]);
      m->texcoords.push_back(m->texcoords[2 * static_cast<size_t>(x.from) + 1]);
    }
    m->vectors[3 * to] = x.normal.x;
    m->vectors[3 * to + 1] = x.normal.y;
    m->vectors[3 * to + 2] = x.normal.z;
  }
  m->hasvectors = 1;
}

void smoothsolidnormals(z3dmodel* solid) {
  if (solid == nullptr) return;
  for (z3dmesh& part : solid->meshes) smoothnormals(&part);
}
