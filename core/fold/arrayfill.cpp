#include "core/fold/arrayfill.h"

#include <algorithm>
#include <cmath>

#include "core/fold/designmoves.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/tabslots.h"
#include "core/fold/toolrecords.h"
#include "core/geom/chainhelpers.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"

namespace {

constexpr int kMaxFill = 100;

zarraycopy* arrayof(zdoc_tag* doc) {
  return doc != nullptr && doc->foldmodel != nullptr ? doc->foldmodel->arraycopydata : nullptr;
}

int fitcount(float length, float gutter, float pitch) {
  if (!(pitch > 0.0f)) return 1;
  const double c = std::floor((static_cast<double>(length) + gutter + 0.005) / pitch) + 1.0;
  if (!(c < kMaxFill)) return kMaxFill;
  return std::max(0, static_cast<int>(c));
}

float dot2(const float a[2], const float b[2]) { return a[0] * b[0] + a[1] * b[1]; }

}  // namespace

void arraycounts(zarraycopy* a) {
  if (a == nullptr) return;
  if (a->areas.size() <= 1) {
    if (a->areas.size() == 1)
      for (int k = 0; k < 2; ++k) a->counts[k] = a->areas[0].count[k];
    a->totalcopies = a->counts[0] * a->counts[1] * std::max(1, a->counts[2]);
    return;
  }
  // Along each axis: the areas in one row with the first, apart from each
  // other, add up.
  const zarrayfillarea& r = a->areas[0];
  for (int k = 0; k < 2; ++k) {
    const float* along = a->axis2d[k];
    const float* across = a->axis2d[1 - k];
    int sum = r.count[k];
    std::vector<float> taken{0.0f};
    for (size_t i = 1; i < a->areas.size(); ++i) {
      const zarrayfillarea& e = a->areas[i];
      const float d[2] = {e.reference[0] - r.reference[0], e.reference[1] - r.reference[1]};
      const float u = dot2(d, along), v = dot2(d, across);
      if (!(std::fabs(u) > 0.5f && std::fabs(v) < 0.5f * a->step[k] + 0.005f)) continue;
      bool apart = true;
      for (float t : taken) apart = apart && std::fabs(u - t) >= 0.51f * a->step[k];
      if (!apart) continue;
      taken.push_back(u);
      sum += e.count[k];
    }
    a->counts[k] = sum;
  }
  int total = 0;
  for (const zarrayfillarea& e : a->areas) total += e.count[0] * e.count[1];
  a->totalcopies = total * std::max(1, a->counts[2]);
}

void arrayareaoffsets(zarraycopy* a) {
  if (a == nullptr || a->areas.empty()) return;
  const zarrayfillarea& first = a->areas[0];
  for (zarrayfillarea& e : a->areas) {
    const float d[2] = {e.reference[0] - a->gridorigin[0], e.reference[1] - a->gridorigin[1]};
    for (int k = 0; k < 2; ++k)
      e.offset[k] = dot2(d, a->axis2d[k]) -
                    static_cast<float>(e.count[k] - first.count[k]) * 0.5f * a->centring[k] * a->step[k];
  }
}

void arrayfitcounts(zdoc_tag* doc) {
  zarraycopy* a = arrayof(doc);
  if (a == nullptr) return;
  for (int k = 0; k < 2; ++k) a->counts[k] = fitcount(a->filllength[k], a->gutter[k], a->step[k]);
  if (a->areas.size() > 1) {
    for (zarrayfillarea& e : a->areas)
      for (int k = 0; k < 2; ++k) e.count[k] = fitcount(e.length[k], a->gutter[k], a->step[k]);
    a->gridorigin[0] = a->areas[0].reference[0];
    a->gridorigin[1] = a->areas[0].reference[1];
  } else if (a->areas.size() == 1) {
    for (int k = 0; k < 2; ++k) a->areas[0].count[k] = a->counts[k];
  }
  arraycounts(a);
  arrayareaoffsets(a);
}

void arrayfill(zdoc_tag* doc) {
  zarraycopy* a = arrayof(doc);
  if (a == nullptr) return;
  const int wanted[2] = {a->requested[0], a->requested[1]};
  arrayfitcounts(doc);
  for (int k = 0; k < 2; ++k) {
    if (a->counts[k] == wanted[k] || a->edgeareas[k].empty()) continue;
    const int step = wanted[k] > a->counts[k] ? 1 : -1;
    const int difference = std::abs(wanted[k] - a->counts[k]);
    const float sign = step > 0 ? 1.0f : -1.0f;
    int changes = 0;
    while (changes < difference) {
      const auto spare = [&](const zarrayfillarea& e) {
        return sign * (e.length[k] - static_cast<float>(e.count[k]) * a->step[k]);
      };
      float most = -1e30f;
      for (int i : a->edgeareas[k])
        if (i >= 0 && i < static_cast<int>(a->areas.size())) most = std::fmax(most, spare(a->areas[i]));
      most -= 0.005f;
      bool changed = false;
      for (int i : a->edgeareas[k]) {
        if (i < 0 || i >= static_cast<int>(a->areas.size()) || changes >= difference) continue;
        zarrayfillarea& e = a->areas[i];
        if (spare(e) < most) continue;
        const int next = std::max(0, e.count[k] + step);
        if (next == e.count[k]) continue;
        e.count[k] = next;
        ++changes;
        changed = true;
      }
      if (!changed) break;
    }
  }
  a->requested[0] = wanted[0];
  a->requested[1] = wanted[1];
  arraycounts(a);
  arrayareaoffsets(a);
}

void arraystart(zdoc_tag* doc) {
  zarraycopy* a = arrayof(doc);
  if (a == nullptr) return;
  const int nx = a->areas.empty() ? a->counts[0] : a->areas[0].count[0];
  const int ny = a->areas.empty() ? a->counts[1] : a->areas[0].count[1];
  zpt3 p = vec3::add({a->basepoint[0], a->basepoint[1], a->basepoint[2]},
                     vec3::mul({a->basedir[0], a->basedir[1], a->basedir[2]}, 0.5f * a->baselength));
  const zpt3 x{a->xaxis[0], a->xaxis[1], a->xaxis[2]}, y{a->yaxis[0], a->yaxis[1], a->yaxis[2]};
  p = vec3::sub(p, vec3::mul(x, 0.5f * a->centring[0] * static_cast<float>(nx - 1) * a->step[0]));
  p = vec3::sub(p, vec3::mul(y, 0.5f * a->centring[1] * static_cast<float>(ny - 1) * a->step[1]));
  const zpt3 move = vec3::sub(p, {a->firstcopy[0], a->firstcopy[1], a->firstcopy[2]});
  if (vec3::len(move) > 0.0f) {
    zmatrix3d t = kIdentity3d;
    t.m[9] = move.x;
    t.m[10] = move.y;
    t.m[11] = move.z;
    // The first move opens the array's undo step, which keeps where the
    // designs stood; later moves of the start join it, so that undo puts
    // them back where the tool found them.
    if (a->undoopened == 0) {
      transformselection(doc, t);
      a->undoopened = 1;
    } else {
      z3dstate* s = doc->foldmodel;
      for (zselnode3d* n = s->designselection; n != nullptr; n = n->next) transformdesign(t, n->design);
      refoldmatedgroups(doc, s->designselection, s->foldselection);
    }
  }
  a->firstcopy[0] = p.x;
  a->firstcopy[1] = p.y;
  a->firstcopy[2] = p.z;
}

zholesec* choosefillregion(zdoc_tag* doc) {
  zarraycopy* a = arrayof(doc);
  if (a == nullptr || a->loops == nullptr) return nullptr;
  if (a->loops->next == nullptr) return a->loops;
  const zpt3 c = invxformpt3d({a->boxcentre[0], a->boxcentre[1], a->boxcentre[2]}, a->arrayframe);
  const zcoord_tag centre{c.x, c.y};
  // The region holding the selection's centre, else the nearest one.
  zholesec* chosen = nullptr;
  float nearest = 1e30f;
  for (zholesec* l = a->loops; l != nullptr; l = l->next) {
    if (l->items == nullptr) continue;
    if (pointinsidechain(l->items, centre)) {
      chosen = l;
      break;
    }
    const float d = nearestonchain(l->items, centre, nullptr, nullptr);
    if (d < nearest) {
      nearest = d;
      chosen = l;
    }
  }
  if (chosen == nullptr) return a->loops;
  if (a->fillall == 0) {
    zholesec* rest = a->loops;
    a->loops = chosen;
    for (zholesec** slot = &rest; *slot != nullptr;) {
      if (*slot == chosen) {
        *slot = chosen->next;
        break;
      }
      slot = &(*slot)->next;
    }
    chosen->next = nullptr;
    deletelooplist(&rest);
    a->fillregion = 0;
    return chosen;
  }
  zholesec* largest = nullptr;
  float most = -1.0f;
  for (zholesec* l = a->loops; l != nullptr; l = l->next) {
    const float area = l->items != nullptr ? std::fabs(calcchainarea(l->items)) : 0.0f;
    if (area > most) {
      most = area;
      largest = l;
    }
  }
  if (largest != a->loops) {
    zholesec** slot = &a->loops;
    while (*slot != largest) slot = &(*slot)->next;
    *slot = largest->next;
    largest->next = a->loops;
    a->loops = largest;
  }
  int index = 0;
  for (const zholesec* l = a->loops; l != chosen; l = l->next) ++index;
  a->fillregion = index;
  return chosen;
}
