/*
 * Reduces a list of 3D contact segments in place. Overlapping segments on one line are joined
 * first; then each corner found where three segments meet is passed to splitcontactat, which
 * either cuts a segment in two or notes how far its near end must move. Short pieces are deleted
 * next, and the noted moves are applied last. Flags and extensions stored on the segments carry
 * results from one pass to the next, so the order of the passes matters. The list owns its
 * segments, and removing one deletes it.
 */
#include "core/fold/contacts.h"

#include <cmath>
#include <utility>

#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"

namespace {

zpt3 of(const float v[3]) { return {v[0], v[1], v[2]}; }
void put(zpt3 p, float v[3]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
}
float seglength(const zcontactseg* s) { return dist3d(of(s->start), of(s->end)); }
zpt3 segdir(const zcontactseg* s) { return vec3::unit(vec3::sub(of(s->end), of(s->start)), 1e-9f); }
// Position of p along the line of s and its distance across it.
float along(const zcontactseg* s, zpt3 p, float* across) {
  // For s from (0,0,0) to (10,0,0) and p = (12,3,0) this returns 12, beyond the end, with 3
  // across. Points before the start give negative positions.
  const zpt3 d = segdir(s);
  const zpt3 v = vec3::sub(p, of(s->start));
  const float t = vec3::dot(v, d);
  if (across != nullptr) *across = vec3::len(vec3::sub(v, vec3::mul(d, t)));
  return t;
}

// before must be the direct predecessor of s, or null when s heads the list.
void unlinkafter(zcontactseg* before, zcontactseg** list, zcontactseg* s) {
  if (before == nullptr) *list = s->next;
  else before->next = s->next;
  delete s;
}

}  // namespace

zcontactseg* newcontactseg(const float start[3], const float end[3], zfoldface* face) {
  zcontactseg* s = new zcontactseg{};
  for (int i = 0; i < 3; ++i) {
    s->start[i] = start[i];
    s->end[i] = end[i];
  }
  s->face = face;
  return s;
}

void freecontacts(zcontactseg** list) {
  while (list != nullptr && *list != nullptr) {
    zcontactseg* n = (*list)->next;
    delete *list;
    *list = n;
  }
}

// With b = 100 and c = 10, a = 25 splits: the first piece is under both 50 and 30 and gets flags
// 6, the rest gets 1. a = 95 does not split but sets endext to -5, pulling the end back to the
// corner.
int splitcontactat(zcontactseg* s, float a, float b, float c, const float point[3]) {
  if (c < a && a < b - c) {
    zcontactseg* n = newcontactseg(point, s->end, s->face);
    n->face2 = s->face2;
    n->next = s->next;
    s->next = n;
    for (int i = 0; i < 3; ++i) s->end[i] = point[i];
    s->flags = 2;
    s->endext = 0.0f;
    n->flags = 1;
    n->startext = 0.0f;
    if (a < b * 0.5f && a < 3.0f * c) s->flags = 6;
    else if (b - a < 3.0f * c) n->flags = 5;
    return s->flags;
  }
  if (a < b * 0.5f) {
    // Of several corners near one end the outermost wins: the smallest position at the start, the
    // largest at the end.
    if ((s->flags & 1) == 0 || a < s->startext) s->startext = a;
    s->flags = static_cast<int16_t>(s->flags | 1);
  } else {
    if ((s->flags & 2) == 0 || a - b > s->endext) s->endext = a - b;
    s->flags = static_cast<int16_t>(s->flags | 2);
  }
  return s->flags;
}

bool contacttooshort(const zcontactseg* s) {
  if (s->face == nullptr) return true;
  float w = 0.0f, h = 0.0f;
  if (s->face->outlinesection != nullptr) {
    const zsize_tag& e = s->face->outlinesection->extent;
    w = e.xmax - e.xmin;
    h = e.ymax - e.ymin;
  }
  const float m = std::fmax(w, h);
  // The smaller side counts once it exceeds half the larger. A 100 by 80 face measures 80, so the
  // limit is 48; a 100 by 30 face measures 100, limit 60. Without an outline section the measure
  // is 0 and nothing is too short.
  const float measure = w + h > 1.5f * m ? w + h - m : m;
  return 0.6f * measure > seglength(s);
}

void mergecontacts(zfolddesign*, float gap, zfoldface* face, zcontactseg** list) {
  if (list == nullptr) return;
  // Overlapping segments of one line become one.
  for (zcontactseg* s = *list; s != nullptr; s = s->next) {
    float g = seglength(s);
    if (g <= 0.0f) continue;
    zcontactseg* before = s;
    for (zcontactseg* t = s->next; t != nullptr;) {
      float a1 = 0.0f, a2 = 0.0f;
      float u = along(s, of(t->start), &a1), v = along(s, of(t->end), &a2);
      const float* ustart = t->start;
      const float* vend = t->end;
      // A segment running the other way is turned round here, so that u is the lower position and
      // its point goes with it.
      if (u > v) {
        std::swap(u, v);
        std::swap(ustart, vend);
      }
      // The overlap must exceed 0.005. With g = 10, a segment covering 8 to 15 is absorbed and s
      // grows to 15, while one covering 10 to 15 only touches and stays separate.
      if (a1 < 0.005f && a2 < 0.005f && u < g - 0.005f && v > 0.005f) {
        if (u < 0.0f)
          for (int i = 0; i < 3; ++i) s->start[i] = ustart[i];
        if (v > g)
          for (int i = 0; i < 3; ++i) s->end[i] = vend[i];
        zcontactseg* n = t->next;
        unlinkafter(before, list, t);
        t = n;
        g = seglength(s);
        continue;
      }
      before = t;
      t = t->next;
    }
  }
  // Corners where three segments meet.
  const float l = 2.0f * gap + 1.0f + 0.005f, m = 1.5f * l;
  for (zcontactseg* s = *list; s != nullptr; s = s->next) {
    for (zcontactseg* t = s->next; t != nullptr; t = t->next) {
      const float ls = seglength(s), lt = seglength(t);
      if (ls <= m || lt <= m) continue;
      const zpt3 ds = segdir(s), dt = segdir(t);
      const zpt3 n = vec3::cross(ds, dt);
      // Both directions are unit vectors, so this length is the sine of their angle; nearly
      // parallel lines have no dependable crossing.
      if (vec3::len(n) <= 0.1f) continue;
      const zpt3 nu = vec3::unit(n, 1e-9f);
      if (std::fabs(vec3::dot(vec3::sub(of(t->start), of(s->start)), nu)) >= 0.005f) continue;
      // The lines meet where s's line crosses t's.
      const zpt3 w = vec3::sub(of(t->start), of(s->start));
      // Position of the crossing along s. For s along x from the origin and t along y from
      // (4,-3,0), the cross product is (0,0,4), so k = 4.
      const float k = vec3::dot(vec3::cross(w, dt), nu) / vec3::len(n);
      const zpt3 p = vec3::add(of(s->start), vec3::mul(ds, k));
      float pv[3];
      put(p, pv);
      for (zcontactseg* u = t->next; u != nullptr; u = u->next) {
        const float lu = seglength(u);
        if (lu <= m) continue;
        float across = 0.0f;
        const float au = along(u, p, &across);
        if (across >= 0.005f) continue;
        const float as = along(s, p, nullptr), at = along(t, p, nullptr);
        // The corner may lie outside a segment, but by less than l at either end.
        if (as <= -l || as >= ls + l || at <= -l || at >= lt + l || au <= -l || au >= lu + l) continue;
        splitcontactat(s, as, ls, m, pv);
        splitcontactat(t, at, lt, m, pv);
        splitcontactat(u, au, lu, m, pv);
      }
    }
  }
  // Short pieces and stray segments go.
  zcontactseg* before = nullptr;
  for (zcontactseg* s = *list; s != nullptr;) {
    // A short piece survives only with corners at both ends (flags 7). Unflagged segments are
    // tested for length only when the list is for the whole design.
    const bool drop = ((s->flags & 4) != 0 && (s->flags & 7) != 7) ||
                      (s->flags == 0 && face == nullptr && contacttooshort(s));
    zcontactseg* n = s->next;
    if (drop) unlinkafter(before, list, s);
    else before = s;
    s = n;
  }
  for (zcontactseg* s = *list; s != nullptr; s = s->next) {
    const zpt3 d = segdir(s);
    const zpt3 a = of(s->start);
    // The end is placed first because seglength still reads the old start. With length 10,
    // startext -2 and endext 3, the segment then runs from -2 to 13.
    put(vec3::along(a, d, seglength(s) + s->endext), s->end);
    put(vec3::along(a, d, s->startext), s->start);
  }
}
