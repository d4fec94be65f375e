// The pattern of a nest on the sheet: rows of the one-up and its partner
// beside it, every other row the partner row above, up and down the sheet;
// the steps the user reads and sets; and the chosen copies written out as
// logged LCOPY lines.
#include "core/mfg/sheetnests.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/execloop.h"
#include "core/lang/message.h"
#include "core/mfg/oneupplacement.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/itemnumbers.h"
#include "core/model/plothints.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

zsize_tag designextent(const znestrecord* nest) {
  zsize_tag e{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  if (nest->design != nullptr && nest->design->rootsection != nullptr) e = nest->design->rootsection->extent;
  return e;
}

// The one-up's transform moved by the offset, turned half about its own
// origin when asked.
znestcopy placecopy(const znestrecord* nest, const ztransform_tag& base, float dx, float dy, bool turned) {
  znestcopy c{};
  c.transform = base;
  c.transform.tx += dx;
  c.transform.ty += dy;
  if (turned) {
    c.transform.m11 = -c.transform.m11;
    c.transform.m12 = -c.transform.m12;
    c.transform.m21 = -c.transform.m21;
    c.transform.m22 = -c.transform.m22;
  }
  const zsize_tag e = designextent(nest);
  itransextent_impl(&c.transform, &e, &c.extent);
  return c;
}

int freeoneups(zdoc_tag* layout) {
  zenviron l1{};
  if (layout == nullptr || !lookupl1(layout, &l1)) {
    clearmsg();
    return kMaxOneUps;
  }
  return (kMaxItemNumber - lastitemnum(l1.node)) / 100;
}

}  // namespace

void nestpattern(zdoc_tag* layout, znestrecord* nest, float allowance) {
  const int limit = freeoneups(layout);
  const float px = nest->xstep - nest->xbackstep;
  const float py = nest->ystep - nest->ybackstep;
  const zsize_tag& box = nest->box;
  std::vector<znestcopy> right, left;
  for (int a = 1; a <= 100; ++a) {
    float dx = static_cast<float>(a / 2) * px, dy = 0.0f;
    bool turned = false;
    if (a % 2 == 1) {
      dx += nest->xstep;
      dy = nest->xpartnershifty;
      turned = nest->xturn[0] != 0;
    }
    right.push_back(placecopy(nest, nest->transform, dx, dy, turned));
    if (right.back().extent.xmax > box.xmax + static_cast<float>(a + 1) * allowance) break;
  }
  for (int k = 1; k <= 99; ++k) {
    float dx = -static_cast<float>(k / 2) * px, dy = 0.0f;
    bool turned = false;
    if (k % 2 == 1) {
      dx += nest->xbackstep;
      dy = nest->xbackshifty;
      turned = nest->xturn[1] != 0;
    }
    left.push_back(placecopy(nest, nest->transform, dx, dy, turned));
    if (!(left.back().extent.xmin > box.xmin)) break;
  }
  std::vector<znestcopy> row;
  for (const znestcopy& c : left) {
    if (row.size() + 1 + right.size() >= 100) break;
    row.push_back(c);
  }
  const int own = static_cast<int>(row.size());
  row.push_back(placecopy(nest, nest->transform, 0.0f, 0.0f, false));
  for (const znestcopy& c : right) {
    if (row.size() >= 100) break;
    row.push_back(c);
  }
  nest->copiesright = static_cast<int>(row.size()) - own - 1;
  // The partner row: every entry moved to the partner above, turned with it.
  std::vector<znestcopy> partner;
  for (const znestcopy& c : row)
    partner.push_back(placecopy(nest, c.transform, nest->ypartnershiftx, nest->ystep, nest->yturn[0] != 0));
  int count = 0;
  int ownentry = -1;
  auto addrow = [&](const std::vector<znestcopy>& r, float dy, bool first) {
    for (size_t k = 0; k < r.size() && count < kNestCopies; ++k) {
      znestcopy c = placecopy(nest, r[k].transform, 0.0f, dy, false);
      c.kind = first ? 1 : (static_cast<int>(k) == own ? 2 : 0);
      if (first && static_cast<int>(k) == own) {
        c.kind = 2;
        ownentry = count;
      }
      nest->copies[count++] = c;
    }
  };
  nest->rowsabove = 0;
  for (int n = 0; count < limit + 1 && count < kNestCopies; ++n) {
    const std::vector<znestcopy>& r = n % 2 == 0 ? row : partner;
    const float dy = static_cast<float>(n / 2) * py;
    addrow(r, dy, n == 0);
    if (n > 0) ++nest->rowsabove;
    const znestcopy& last = nest->copies[count - 1];
    if (last.extent.ymax > box.ymax + static_cast<float>(n + 1) * allowance) break;
  }
  for (int s = 1; count < limit + 1 && count < kNestCopies; ++s) {
    const std::vector<znestcopy>& r = s % 2 == 1 ? partner : row;
    const float dy = -static_cast<float>((s + 1) / 2) * py;
    addrow(r, dy, false);
    const znestcopy& last = nest->copies[count - 1];
    if (!(last.extent.ymin > box.ymin)) break;
  }
  if (nest->fixed == 0 && ownentry >= 0) {
    for (int k = ownentry; k + 1 < count; ++k) nest->copies[k] = nest->copies[k + 1];
    --count;
  }
  if (count > limit) count = limit;
  nest->count = count;
  std::memset(nest->selected, 0, sizeof nest->selected);
}

void adjustneststeps(zdoc_tag* layout, znestrecord* nest, float a, float b, float c, float d, float allowance) {
  if (nest->mode == 2 || nest->mode == 4) nest->xbackstep += a - b;
  if (nest->mode == 1 || nest->mode == 3) nest->ybackstep += c - d;
  nestpattern(layout, nest, allowance);
}

namespace {

// The one-up's extent without its translation, as the step values see it.
zsize_tag untranslatedextent(const znestrecord* nest) {
  ztransform_tag t = nest->transform;
  t.tx = t.ty = 0.0f;
  const zsize_tag e = designextent(nest);
  zsize_tag out{};
  itransextent_impl(&t, &e, &out);
  return out;
}

}  // namespace

void igetNestStepValues(zdoc_tag*, znestrecord* nest, float* xstep, float* xback, float* ystep, float* yback) {
  const zsize_tag e = untranslatedextent(nest);
  const float cx = -(e.xmin + e.xmax), cy = -(e.ymin + e.ymax);
  const bool tx = nest->xturn[0] != 0, ty = nest->yturn[0] != 0;
  *xstep = nest->xstep - nest->basex + (tx ? cx : 0.0f);
  *xback = nest->basex - nest->xbackstep - (tx ? cx : 0.0f);
  *ystep = nest->ystep - nest->basey + (ty ? cy : 0.0f);
  *yback = nest->basey - nest->ybackstep - (ty ? cy : 0.0f);
}

void isetNestStepValues(zdoc_tag* doc, znestrecord* nest, float xstep, float xback, float ystep, float yback) {
  const zsize_tag e = untranslatedextent(nest);
  const float cx = -(e.xmin + e.xmax), cy = -(e.ymin + e.ymax);
  const bool tx = nest->xturn[0] != 0, ty = nest->yturn[0] != 0;
  nest->xstep = xstep + nest->basex - (tx ? cx : 0.0f);
  nest->xbackstep = nest->basex - xback - (tx ? cx : 0.0f);
  nest->ystep = ystep + nest->basey - (ty ? cy : 0.0f);
  nest->ybackstep = nest->basey - yback - (ty ? cy : 0.0f);
  nestpattern(doc != nullptr ? doc : getcurdoc(), nest, 0.0f);
}

int imakenest(zdoc_tag* doc, zview_tag* view, znestrecord* nest, zplothints* hints) {
  if (doc == nullptr || nest == nullptr) return 0;
  pushdocview(doc, view != nullptr ? view : getcurview());
  zview_tag* v = getcurview();
  zplothints* saved = v != nullptr ? v->hintsref : nullptr;
  if (v != nullptr && hints != nullptr) v->hintsref = hints;
  const float unit = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  ztransform_tag back;
  const ztransform_tag& t = nest->transform;
  inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &back);
  runcommandtext("BEGINUNDO");
  int made = 0;
  for (int k = 0; k < nest->count && k < kNestCopies; ++k) {
    if (nest->selected[k] == 0) continue;
    ztransform_tag rel;
    iaddtrans_impl(back, nest->copies[k].transform, &rel);
    const float len = std::hypot(rel.m11, rel.m21);
    double angle = len < 1e-6f ? 1.5707963267948966 : std::atan2(static_cast<double>(rel.m21), rel.m11);
    if (angle < 0.0) angle += 6.283185307179586;
    const double degrees = angle * 57.29577951308232;
    char line[400];
    if (unit == 1.0f)
      std::snprintf(line, sizeof line, "LCOPY %s POS %8.4f %8.4f ROTATE %5.3f", nest->reftext, rel.tx / unit,
                    rel.ty / unit, degrees);
    else
      std::snprintf(line, sizeof line, "LCOPY %s POS %8.6f %8.6f ROTATE %5.3f", nest->reftext, rel.tx / unit,
                    rel.ty / unit, degrees);
    char logged[460];
    std::snprintf(logged, sizeof logged, "LOGGEOM '%s'", line);
    runcommandtext(logged);
    if (!msgok()) break;
    ++made;
  }
  char code[6];
  std::memcpy(code, gwork->messagecode, 6);
  clearmsg();
  runcommandtext("ENDUNDO");
  if (code[0] != ' ') std::memcpy(gwork->messagecode, code, 6);
  if (v != nullptr && hints != nullptr) v->hintsref = saved;
  popdocview();
  return made;
}
