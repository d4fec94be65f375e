// The array copy tool's settings from the front end (counts, gutters,
// margins, filling the container, keeping the originals) and the commit
// that makes the copies.
#include <algorithm>
#include <cmath>
#include <vector>

#include "3d/edit/arrayrefresh.h"
#include "3d/scene/designset.h"
#include "core/fold/arrayfill.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/designmoves.h"
#include "core/fold/designsecs.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/fold/toolrecords.h"
#include "core/fold/undo3d.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/mfg/loops.h"

namespace {

// Gutters and margins beyond this are typing errors, not layouts.
constexpr float kLengthLimit = 1e6f;
// Within this of the fill region's border an area lies on it.
constexpr float kBorder = 0.005f;

zarraycopy* arrayof(zdoc_tag* doc) {
  return doc != nullptr && doc->foldmodel != nullptr ? doc->foldmodel->arraycopydata : nullptr;
}

// The value the front end gave for the world axis that array axis k
// stands along.
template <typename T>
T worldvalue(const zarraycopy* a, int k, const T v[3]) {
  const int w = a->slot[k];
  return w >= 0 && w < 3 ? v[w] : v[k];
}

bool finitelengths(const float v[3]) {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(v[i]) || std::fabs(v[i]) > kLengthLimit) return false;
  return true;
}

// Copies in one layer and in all layers from the counts.
void countcopies(zarraycopy* a) {
  arraycounts(a);
  a->perlayer = a->totalcopies / std::max(1, a->counts[2]);
}

zpt3 pt(const float v[3]) { return {v[0], v[1], v[2]}; }

}  // namespace

void iSetArrayGutter_impl(zdoc_tag* doc, float gx, float gy, float gz) {
  zarraycopy* a = arrayof(doc);
  const float v[3] = {gx, gy, gz};
  if (a == nullptr || !finitelengths(v)) return;
  for (int k = 0; k < 3; ++k) a->gutter[k] = worldvalue(a, k, v);
  arraysteps(doc);
  arrayrefresh(doc, 1);
}

void iSetArrayMargin_impl(zdoc_tag* doc, float mx, float my, float mz) {
  zarraycopy* a = arrayof(doc);
  const float v[3] = {mx, my, mz};
  if (a == nullptr || !finitelengths(v)) return;
  // The margin fixes the gutter that puts the outer copies that far from
  // the border; one copy along an axis has no gutter to change.
  for (int k = 0; k < 2; ++k) {
    const int n = a->counts[k];
    if (n < 2) continue;
    const float m = worldvalue(a, k, v);
    a->gutter[k] = (a->span[k] - static_cast<float>(n - 1) * a->boxsize[k] - 2.0f * m) / static_cast<float>(n - 1);
  }
  arraysteps(doc);
  arrayrefresh(doc, 0);
}

void iSetArrayNumber_impl(zdoc_tag* doc, int nx, int ny, int nz) {
  zarraycopy* a = arrayof(doc);
  if (a == nullptr) return;
  const int v[3] = {nx, ny, nz};
  int n[3];
  long long total = 1;
  for (int k = 0; k < 3; ++k) {
    n[k] = worldvalue(a, k, v);
    if (n[k] < 1 || n[k] > kMaxCopies3d) return;
    total *= n[k];
  }
  // The copies join the design list: a layout it cannot hold is refused
  // whole.
  const long long per = std::max<long long>(1, a->ndesigns);
  if (total * per + designcount(doc) > kMaxCopies3d) return;
  for (int k = 0; k < 3; ++k) a->counts[k] = n[k];
  countcopies(a);
  if (a->nfill > 1) {
    // Several fill loops share the counts asked for.
    a->requested[0] = n[0];
    a->requested[1] = n[1];
    arrayfill(doc);
    a->counts[2] = n[2];
    countcopies(a);
  }
  arrayrefresh(doc, 0);
}

void rebuildarrayfill(zdoc_tag* doc) {
  zarraycopy* a = arrayof(doc);
  if (a == nullptr) return;
  a->nfill = 0;
  if (a->loops == nullptr) return;
  if (a->axis2d[0][0] == 0.0f && a->axis2d[0][1] == 0.0f) {
    // The fill is measured along the plane's own axes.
    a->axis2d[0][0] = a->axis2d[1][1] = 1.0f;
    a->axis2d[0][1] = a->axis2d[1][0] = 0.0f;
  }
  std::vector<zsize_tag> boxes;
  zsize_tag all{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zholesec* l = a->loops; l != nullptr; l = l->next) {
    if (l->items == nullptr) continue;
    zsize_tag b{};
    itemlistextent(l->items, &b);
    if (!(b.xmax >= b.xmin && b.ymax >= b.ymin)) continue;
    boxes.push_back(b);
    all.xmin = std::fmin(all.xmin, b.xmin);
    all.xmax = std::fmax(all.xmax, b.xmax);
    all.ymin = std::fmin(all.ymin, b.ymin);
    all.ymax = std::fmax(all.ymax, b.ymax);
  }
  a->nfill = static_cast<int32_t>(boxes.size());
  if (boxes.empty()) return;
  arraysteps(doc);
  a->span[0] = a->filllength[0] = all.xmax - all.xmin;
  a->span[1] = a->filllength[1] = all.ymax - all.ymin;
  a->counts[2] = 1;
  a->fillorigin[0] = all.xmin;
  a->fillorigin[1] = all.ymin;
  a->areas.clear();
  for (std::vector<int32_t>& e : a->edgeareas) e.clear();
  if (boxes.size() >= 2)
    for (const zsize_tag& b : boxes) {
      zarrayfillarea e{};
      e.reference[0] = b.xmin;
      e.reference[1] = b.ymin;
      e.length[0] = b.xmax - b.xmin;
      e.length[1] = b.ymax - b.ymin;
      a->areas.push_back(e);
      // An area reaching a border of the region along an axis is where
      // copies asked beyond (or short of) what fits are added (or taken).
      const int i = static_cast<int>(a->areas.size()) - 1;
      if (b.xmin <= all.xmin + kBorder || b.xmax >= all.xmax - kBorder) a->edgeareas[0].push_back(i);
      if (b.ymin <= all.ymin + kBorder || b.ymax >= all.ymax - kBorder) a->edgeareas[1].push_back(i);
    }
  // The region filled as far as the copies fit; counts asked for later
  // are spread from there.
  arrayfitcounts(doc);
  a->requested[0] = a->counts[0];
  a->requested[1] = a->counts[1];
  arraystart(doc);
  // The low corner lifted onto the plane at the height of the picked point.
  const float height = invxformpt3d(pt(a->basepoint), a->arrayframe).z;
  const zpt3 o = xformpt3d({a->fillorigin[0], a->fillorigin[1], height}, a->arrayframe);
  a->fillorigin3d[0] = o.x;
  a->fillorigin3d[1] = o.y;
  a->fillorigin3d[2] = o.z;
  arrayrefresh(doc, 0);
}

void iSetArrayFillAll_impl(zdoc_tag* doc, bool fill) {
  zarraycopy* a = arrayof(doc);
  if (a == nullptr) return;
  a->fillall = fill ? 1 : 0;
  if (a->loops == nullptr) return;
  const int layers = a->counts[2];
  rebuildarrayfill(doc);
  if (layers > 1) {
    a->counts[2] = layers;
    countcopies(a);
  }
}

void iSetArrayKeepCopy_impl(zdoc_tag* doc, bool keep) {
  zarraycopy* a = arrayof(doc);
  if (a == nullptr) return;
  a->keepcopy = keep ? 1 : 0;
  a->keep = keep && a->container != nullptr ? 1 : 0;
}

int iSetArrayCopy_impl(zdoc_tag* doc, zview_tag*) {
  zarraycopy* a = arrayof(doc);
  if (a == nullptr) return 0;
  z3dstate* s = doc->foldmodel;
  a->committed = 1;
  s->editmode = 6;
  // One undo step holds the copies and where the originals stood; a step
  // a drag left open takes them instead.
  z3dundostep* undo = push3dundo(s, 1);
  const bool own = undo != nullptr;
  if (!own) undo = getopenundo(doc);
  if (undo != nullptr) arraycopyselection3d(doc, 0.0f);
  s->editmode = 0;
  if (a->container == nullptr) {
    if (own) trim3dundo(doc);
    return 1;
  }
  // The originals were laid out onto the container: the undo step takes
  // them where the tool found them. Kept, they go back there and the
  // copies fill every cell.
  float now[3];
  if (undo != nullptr && a->ndesigns > 0 && a->designs != nullptr && a->designs[0] != nullptr &&
      designrefpoint(a->designs[0], now)) {
    const float v[3] = {now[0] - a->origin[0], now[1] - a->origin[1], now[2] - a->origin[2]};
    std::vector<zfolddesign*> sel;
    for (zselnode3d* c = s->designselection; c != nullptr; c = c->next)
      if (c->design != nullptr) sel.push_back(c->design);
    for (zfolddesign* d : sel) shiftdesign(doc, d, -v[0], -v[1], -v[2]);
    takeselposes(doc);
    if (a->keep == 0)
      for (zfolddesign* d : sel) shiftdesign(doc, d, v[0], v[1], v[2]);
  }
  if (own) trim3dundo(doc);
  clear3dselection(doc, &s->designselection);
  return 1;
}
