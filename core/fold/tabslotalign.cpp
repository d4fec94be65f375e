#include "core/fold/tabslotalign.h"

#include <cmath>

#include "core/fold/camera3d.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/tabslots.h"
#include "core/fold/toolrecords.h"
#include "core/model/doc.h"

namespace {

int selectedcount(const z3dstate* s) {
  int n = 0;
  for (const zselnode3d* c = s->designselection; c != nullptr; c = c->next)
    if (c->design != nullptr) ++n;
  return n;
}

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
  for (int k = 0; k < 12; ++k)
    if (std::fabs(a.m[k] - b.m[k]) > (k < 9 ? 1e-4f : 1e-3f)) return false;
  return true;
}

}  // namespace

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
  // Only one alignment is in effect: the one applied goes first.
  apply3dundo(0);
  t->current = ((t->current + t->count + step) % t->count + t->count) % t->count;
  transformselection(doc, t->alignments[t->current]);
  return 1;
}

int tabslotcandidates(zdoc_tag* doc) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  ztabslottool* t = s != nullptr ? s->tabslotdata : nullptr;
  if (t == nullptr || t->entries == nullptr || t->tab < 0 || t->tab >= 200 || t->slot < 0 || t->slot >= 200) return 4;
  const ztabslot& tab = t->entries[t->tab];
  const ztabslot& slot = t->entries[200 + t->slot];
  if (tab.design == nullptr || slot.design == nullptr) return 4;
  const int tk = tab.kind, sk = slot.kind;
  int pairs[4][2];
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
  if (t->count > 0 && selectedcount(s) > 0) transformselection(doc, t->alignments[0]);
  return std::fabs(tab.width - slot.width) > 4.0f ? 5 : 2;
}
