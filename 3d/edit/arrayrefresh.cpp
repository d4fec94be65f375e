#include "3d/edit/arrayrefresh.h"

#include <algorithm>

#include "core/fold/arrayfill.h"
#include "core/fold/foldscene.h"
#include "core/fold/toolrecords.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

zarraycopy* arrayof(zdoc_tag* doc) {
  return doc != nullptr && doc->foldmodel != nullptr ? doc->foldmodel->arraycopydata : nullptr;
}

// Cells of one area along directions 1 and 2: a single area takes the
// array's counts, further areas their own.
void areacells(const zarraycopy* a, size_t e, int* ni, int* nj) {
  const bool several = a->areas.size() > 1;
  *ni = std::max(0, several ? a->areas[e].count[0] : a->counts[0]);
  *nj = std::max(0, several ? a->areas[e].count[1] : a->counts[1]);
}

long long layercells(const zarraycopy* a) {
  long long n = 0;
  const size_t areas = a->areas.size() > 1 ? a->areas.size() : 1;
  for (size_t e = 0; e < areas; ++e) {
    int ni = 0, nj = 0;
    areacells(a, e, &ni, &nj);
    n += static_cast<long long>(ni) * nj;
  }
  return n;
}

}  // namespace

int arraycopycount(const zarraycopy* a) {
  if (a == nullptr) return 0;
  // Kept originals go back where they stood and leave the first cell to a
  // copy as well.
  const long long n = layercells(a) * std::max(1, a->counts[2]) - (a->keep != 0 ? 0 : 1);
  return static_cast<int>(std::clamp<long long>(n, 0, 1 << 30));
}

bool arraycopyoffset(const zarraycopy* a, int n, float out[3]) {
  if (a == nullptr || n < 1 || n > arraycopycount(a)) return false;
  const long long perlayer = layercells(a);
  const long long cell = a->keep != 0 ? n - 1 : n;
  const long long layer = cell / perlayer;
  long long r = cell % perlayer;
  size_t e = 0;
  int ni = 0, nj = 0;
  for (;; ++e) {
    areacells(a, e, &ni, &nj);
    const long long cells = static_cast<long long>(ni) * nj;
    if (r < cells) break;
    r -= cells;
  }
  float u = static_cast<float>(r % ni) * a->step[0] * a->dirsign[0];
  float v = static_cast<float>(r / ni) * a->step[1] * a->dirsign[1];
  if (a->areas.size() > 1) {
    u += a->areas[e].offset[0] - a->areas[0].offset[0];
    v += a->areas[e].offset[1] - a->areas[0].offset[1];
  }
  const float w = static_cast<float>(layer) * (a->boxsize[2] + a->gutter[2]);
  for (int k = 0; k < 3; ++k) out[k] = a->xaxis[k] * u + a->yaxis[k] * v + a->zaxis2[k] * w;
  return true;
}

bool keptoriginalsoffset(const zarraycopy* a, float out[3]) {
  float now[3];
  if (a == nullptr || a->keep == 0 || a->ndesigns <= 0 || a->designs == nullptr || a->designs[0] == nullptr ||
      !designrefpoint(a->designs[0], now))
    return false;
  for (int k = 0; k < 3; ++k) out[k] = a->origin[k] - now[k];
  return true;
}

void arraysteps(zdoc_tag* doc) {
  zarraycopy* a = arrayof(doc);
  if (a == nullptr) return;
  for (int k = 0; k < 2; ++k) a->step[k] = a->boxsize[k] + a->gutter[k];
}

void arrayrefresh(zdoc_tag* doc, int relayout) {
  zarraycopy* a = arrayof(doc);
  if (a == nullptr || a->designs == nullptr || a->ndesigns <= 0) return;
  if (relayout != 0) {
    arrayfill(doc);
    arraystart(doc);
  } else if (static_cast<long>(a->counts[0]) * a->counts[1] * std::max(1, a->counts[2]) > 1) {
    arraycounts(a);
    arrayareaoffsets(a);
  }
  if (zview_tag* v = getcurview()) v->refresh = 1;
}

void refresharraycopies(zdoc_tag* doc, zfolddesign* design) {
  zarraycopy* a = arrayof(doc);
  if (a == nullptr || design == nullptr || a->designs == nullptr) return;
  for (int i = 0; i < a->ndesigns; ++i)
    if (a->designs[i] == design) {
      arrayrefresh(doc, 0);
      return;
    }
}
