/*
 * Works out how a chosen tab can enter a chosen slot and moves the selected designs accordingly.
 * tabslotcandidates reads the pair from the document's tool record, stores up to four distinct
 * transforms there with the smallest turn first, and applies the first. iAlignNextSlotTab_impl
 * then steps through that stored list, so it depends on an earlier tabslotcandidates call.
 * collecttabslots gathers the entries to choose from and has tidytabslots merge slot walls and
 * drop false tabs.
 */
#include "core/fold/tabslotalign.h"

#include <cmath>
#include <vector>

#include "core/fold/camera3d.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/slotfind.h"
#include "core/fold/stackedfaces.h"
#include "core/fold/tabslots.h"
#include "core/fold/toolrecords.h"
#include "core/model/doc.h"
#include "korvid/context.h"

namespace {

int selectedcount(const z3dstate* s) {
  int n = 0;
  for (const zselnode3d* c = s->designselection; c != nullptr; c = c->next)
    if (c->design != nullptr) ++n;
  return n;
}

// The matrix is stored column by column: the three axes fill m[0] to m[8] and the origin m[9] to
// m[11].
zmatrix3d frametransform(const ztabslotframe& f) {
  zmatrix3d t = kIdentity3d;
  const zpt3 cols[4] = {f.axes[0], f.axes[1], f.axes[2], f.origin};
  for (int k = 0; k < 4; ++k) {
    t.m[3 * k] = cols[k].x;
    t.m[3 * k + 1] = cols[k].y;
    t.m[3 * k + 2] = cols[k].z;
  }
  return t;
}

bool sametransform(const zmatrix3d& a, const zmatrix3d& b) {
  // The first nine numbers are axis components, the last three a position, which gets the looser
  // tolerance.
  for (int k = 0; k < 12; ++k)
    if (std::fabs(a.m[k] - b.m[k]) > (k < 9 ? 1e-4f : 1e-3f)) return false;
  return true;
}

}  // namespace

// With angles 1.5, 0.2, 1.6 and 3.0 the best is index 1, giving the order 1, 2, 3, 0, or 1, 3, 2,
// 0 for slot kind 4. The strict comparison keeps the earliest of equal angles.
int orderalignments(const float* angles, int count, int slotkind, int order[4]) {
  if (count <= 0) return 0;
  if (count > 4) count = 4;
  int best = 0;
  for (int i = 1; i < count; ++i)
    if (std::fabs(angles[i]) < std::fabs(angles[best])) best = i;
  for (int i = 0; i < count; ++i) order[i] = (best + i) % count;
  if (slotkind == 4 && count == 4) {
    order[1] = (best + 2) % 4;
    order[2] = (best + 1) % 4;
    order[3] = (best + 3) % 4;
  }
  return count;
}

int iAlignNextSlotTab_impl(zdoc_tag* doc, int step) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  ztabslottool* t = s != nullptr ? s->tabslotdata : nullptr;
  if (t == nullptr || selectedcount(s) == 0 || t->count < 2) return 0;
  // Only one alignment is in effect: the one applied goes first. The undo
  // works on the current document, which must be this one.
  zdoc_tag* was = getcurdoc();
  // The caller's current document is put back right after the undo.
  setcurdoc(doc);
  apply3dundo(0);
  setcurdoc(was);
  // The second remainder brings a negative step back into range: with count 4, current 0 and step
  // -6 the inner remainder is -2, and the result 2.
  t->current = ((t->current + t->count + step) % t->count + t->count) % t->count;
  transformselection(doc, t->alignments[t->current]);
  return 1;
}

int tabslotcandidates(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  ztabslottool* t = s != nullptr ? s->tabslotdata : nullptr;
  // Tabs sit in the first 200 entries and slots in the next 200, so t->slot counts from entry 200.
  if (t == nullptr || t->entries == nullptr || t->tab < 0 || t->tab >= 200 || t->slot < 0 || t->slot >= 200) return 4;
  const ztabslot& tab = t->entries[t->tab];
  const ztabslot& slot = t->entries[200 + t->slot];
  if (tab.design == nullptr || slot.design == nullptr) return 4;
  const int tk = tab.kind, sk = slot.kind;
  int pairs[4][2];
  // Each pair holds a corner number for the tab's frame and one for the slot's. Where one side has
  // kind 4 or more, its corner is varied and the other side stays at corner 0.
  if (tk >= 4 && sk <= 1) {
    for (int i = 0; i < 4; ++i) pairs[i][0] = i, pairs[i][1] = 0;
  } else if (tk <= 1 && sk >= 4) {
    for (int i = 0; i < 4; ++i) pairs[i][0] = 0, pairs[i][1] = i;
  } else if ((tk == 2 || tk == 3) && (sk == 2 || sk == 3)) {
    const int p[4][2] = {{0, 1}, {2, 1}, {1, 0}, {1, 2}};
    for (int i = 0; i < 4; ++i) pairs[i][0] = p[i][0], pairs[i][1] = p[i][1];
  } else {
    return 4;
  }
  zmatrix3d found[4];
  float angles[4];
  int n = 0;
  for (const auto& pair : pairs) {
    ztabslotframe ft{}, fs{};
    tabslotframe(tab.design, &tab, pair[0], &ft);
    tabslotframe(slot.design, &slot, pair[1], &fs);
    if (tk == 2 || tk == 3) {
      // A wall tab goes in facing the other way.
      ft.axes[0] = vec3::mul(ft.axes[0], -1.0f);
      ft.axes[1] = vec3::mul(ft.axes[1], -1.0f);
    }
    // The tab's frame undone, then the slot's.
    const zmatrix3d m = followedby(inverse3d(frametransform(ft)), frametransform(fs));
    // Different corner pairs can give the same move. A slot of kind 5 has just two distinct
    // frames, so its four pairs leave at most two alignments.
    bool seen = false;
    for (int k = 0; k < n && !seen; ++k) seen = sametransform(found[k], m);
    if (seen) continue;
    float axis[3], point[3];
    angles[n] = std::fabs(matrixtoaxisangle(m, axis, point));
    found[n++] = m;
  }
  int order[4];
  t->count = orderalignments(angles, n, sk, order);
  for (int k = 0; k < t->count; ++k) t->alignments[k] = found[order[k]];
  t->current = 0;
  // With nothing selected the alignments are still recorded, but no design moves.
  if (t->count > 0 && selectedcount(s) > 0) transformselection(doc, t->alignments[0]);
  return std::fabs(tab.width - slot.width) > 4.0f ? 5 : 2;
}

namespace {

constexpr int kSideEntries = 200;

float dot2(const float a[2], const float b[2]) { return a[0] * b[0] + a[1] * b[1]; }

// The distance of a flat point from the rectangle about the centre, half
// sizes hu along u and hv across it.
float rectangledistance(const float c[2], const float u[2], float hu, float hv, const float p[2]) {
  // The offset is measured in the rectangle's own directions. Past the half sizes by 3 along and 4
  // across gives 5; a point inside gives 0 because both excesses are clamped.
  const float d[2] = {p[0] - c[0], p[1] - c[1]};
  const float a = std::fabs(dot2(d, u)) - hu;
  const float b = std::fabs(d[0] * -u[1] + d[1] * u[0]) - hv;
  const float ea = std::fmax(a, 0.0f), eb = std::fmax(b, 0.0f);
  return std::sqrt(ea * ea + eb * eb);
}

// Later entries move down by one and keep their order, so a caller walking forward must look at
// index k again.
void removeentry(ztabslot* entries, int* count, int k) {
  for (int i = k; i + 1 < *count; ++i) entries[i] = entries[i + 1];
  --*count;
}

}  // namespace

void collecttabslots(zdoc_tag* doc, zfolddesign* design, ztabslot* entries, int* count) {
  if (design == nullptr || entries == nullptr || count == nullptr) return;
  int n = *count < 0 ? 0 : (*count > kSideEntries ? kSideEntries : *count);
  // Entries present before the call lie below start, and tidying leaves them alone.
  const int start = n;
  for (zfoldface* f = design->facelist; f != nullptr && n < kSideEntries; f = f->next) {
    const int got = findtabslotsonface(design, f, kSideEntries - n, entries + n);
    n += got;
    // Faces without a tab or slot of their own skip the search for faces stacked on them.
    if (got == 0 || doc == nullptr || n >= kSideEntries) continue;
    // The faces of other designs lying on this one carry the other halves.
    std::vector<zstackface> stack;
    float normal[3];
    findstackedfaces(doc, design, f, 8, true, &stack, normal, nullptr);
    for (const zstackface& r : stack) {
      if (r.design == design || r.face == nullptr || n >= kSideEntries) continue;
      n += findtabslotsonface(r.design, r.face, kSideEntries - n, entries + n);
    }
  }
  tidytabslots(entries, start, &n);
  *count = n;
}

void tidytabslots(ztabslot* entries, int start, int* count) {
  int n = *count;
  // The two walls of one slot become one entry between them.
  for (int i = start; i < n; ++i) {
    ztabslot& e = entries[i];
    // Kinds above 2 are left as they are, which also keeps an already joined wall slot (kind 3)
    // from being joined again.
    if (e.kind > 2) continue;
    ztabslotaxis ea{};
    tabslotaxis(e.design, &e, false, &ea, nullptr);
    const float reach = 3.0f * (e.design != nullptr ? e.design->caliper() : 0.0f) + 0.005f;
    for (int j = i + 1; j < n; ++j) {
      ztabslot& g = entries[j];
      if (g.kind != e.kind) continue;
      ztabslotaxis ga{};
      tabslotaxis(g.design, &g, false, &ga, nullptr);
      const zpt3 off = vec3::sub(ga.centre, ea.centre);
      if (!(vec3::len(off) < reach)) continue;
      const float nd = vec3::dot(ea.normal, ga.normal);
      // Wall slots must face the same way; for the other kinds opposite normals pass as well.
      if (!((e.kind == 2 ? nd : std::fabs(nd)) > 0.95f)) continue;
      if (!(std::fabs(vec3::dot(ea.along, ga.along)) > 0.99f)) continue;
      // An opposed normal is turned round first, or the two would cancel in the sum.
      const zpt3 gn = nd < 0.0f ? vec3::mul(ga.normal, -1.0f) : ga.normal;
      const zpt3 sum = vec3::add(ea.normal, gn);
      const zpt3 un = vec3::unit(sum, 1e-12f);
      // The walls may lie apart across the slot, but by less than 1.5 along it and along the
      // shared normal.
      if (!(std::fabs(vec3::dot(off, ea.along)) < 1.5f && std::fabs(vec3::dot(off, un)) < 1.5f)) continue;
      // tabslotaxis reads this centre for kinds 1 and 3, and direction3d for kind 3, so both must
      // be set when the kind changes.
      e.centre = vec3::mul(vec3::add(ea.centre, ga.centre), 0.5f);
      e.direction3d = un;
      e.kind = e.kind == 2 ? 3 : 1;
      removeentry(entries, &n, j);
      break;
    }
  }
  // A tab whose sides are the walls of a slot on its face is no tab.
  for (int i = start; i < n; ++i) {
    const ztabslot& e = entries[i];
    if (e.kind != 0) continue;
    bool drop = false;
    for (int j = i + 1; j < n && !drop; ++j) {
      const ztabslot& g = entries[j];
      if (g.kind != 2 || g.face != e.face) continue;
      const float h = 0.5f * g.width;
      const float p1[2] = {g.position[0] - h * g.direction[0], g.position[1] - h * g.direction[1]};
      const float p2[2] = {g.position[0] + h * g.direction[0], g.position[1] + h * g.direction[1]};
      // The tab's width runs across its direction, its depth along it.
      if (rectangledistance(e.position, e.direction, 0.5f * e.depth, 0.5f * e.width, p1) > 3.0f &&
          rectangledistance(e.position, e.direction, 0.5f * e.depth, 0.5f * e.width, p2) > 3.0f)
        continue;
      // The tab survives when it is square to the slot and over twice as wide: against a slot of
      // width 20, a tab of 50 stays (25 > 20) and one of 30 goes (15).
      drop = !(0.5f * e.width > g.width && std::fabs(dot2(e.direction, g.direction)) < 0.01f);
    }
    if (drop) {
      removeentry(entries, &n, i);
      // The next entry has moved into this index and still needs its check.
      --i;
    }
  }
  *count = n;
}
