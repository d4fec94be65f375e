#include "core/fold/boardsection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/fold/foldscene.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPaperScale = 1.6f;

int16_t clampcount(int n, int most) { return static_cast<int16_t>(std::clamp(n, 0, most)); }

}  // namespace

void boardbuilddefaults(zfolddesign* design) {
  if (design == nullptr) return;
  zboardbuild& b = design->board;
  const size_t namelen = strnlen(design->flutecode, sizeof design->flutecode);
  if ((b.nliners > 0 && design->sectwidth > 0.005f) || namelen == 0) return;
  const int nm = std::min<int>(b.nmediums, 4);
  bool bad = false;
  for (int i = 0; i < nm; ++i)
    if (!(b.flutes[i].height >= 0.005f) || !(b.flutes[i].pitch >= 0.005f)) bad = true;
  const float caliper = design->caliper();
  if (b.nmediums <= 0 || bad) {
    if (namelen >= 2 || b.nmediums > 1) {
      b.nmediums = 2;
      b.flutes[0].height = 0.4f * caliper;
      b.flutes[1].height = 0.6f * caliper;
    } else {
      b.nmediums = 1;
      b.flutes[0].height = caliper;
    }
  }
  b.nmediums = clampcount(b.nmediums, 4);
  b.nliners = clampcount(b.nmediums + 1, 5);
  const float e = caliper * 0.37f / (2.0f * b.nmediums + 1.0f) / kPaperScale;
  const float f = e * 1.25f / kPaperScale;
  const auto colour = static_cast<int32_t>(design->inside.diffuse);
  for (int i = 0; i < b.nmediums; ++i) {
    b.mediums[i].caliper = f;
    b.mediums[i].colour = colour;
    b.flutes[i].pitch = 2.5f * b.flutes[i].height;
  }
  for (int i = 0; i < b.nliners; ++i) {
    b.liners[i].caliper = e;
    b.liners[i].colour = colour;
  }
  design->sectwidth = b.flutes[0].pitch * (b.nmediums == 2 ? 3.0f : 1.0f);
}

void fillmissingcalipers(zfolddesign* design) {
  if (design == nullptr) return;
  zboardbuild& b = design->board;
  for (int i = 0; i < std::min<int>(b.nliners, 5); ++i)
    if (!(b.liners[i].caliper > 0.005f)) b.liners[i].caliper = kMissingPaperCaliper;
  for (int i = 0; i < std::min<int>(b.nmediums, 4); ++i)
    if (!(b.mediums[i].caliper > 0.005f)) b.mediums[i].caliper = kMissingPaperCaliper;
}

void mediumband(zitem** wave, float width) {
  if (wave == nullptr || *wave == nullptr) return;
  expandbeziers(nullptr, wave);
  for (zitem* i = *wave; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) static_cast<zlineitem*>(i)->typecode = 14;
  const float d = width / 2.0f;
  zitem* below = icopyitemlist_impl(*wave, nullptr);
  zitem* above = icopyitemlist_impl(*wave, nullptr);
  const int a = offsetchain(-d, 0, 0, &below);
  const int b = offsetchain(d, 0, 0, &above);
  idelitemlist_impl(wave);
  if (a != 0 || b != 0 || below == nullptr || above == nullptr) {
    idelitemlist_impl(&below);
    idelitemlist_impl(&above);
    return;
  }
  reverseitemlist(&below);
  zcoord_tag bs{}, be{}, as{}, ae{};
  chainends(below, &bs, &be);
  chainends(above, &as, &ae);
  zlineitem* across = newlineitem(&be, &as);
  zlineitem* back = newlineitem(&ae, &bs);
  across->typecode = back->typecode = 14;
  zitem* band = below;
  appenditem(&band, across);
  iappitemlist_impl(above, &band);
  appenditem(&band, back);
  *wave = band;
}

void clipbandtozone(const zitem* zone, zitem** band) {
  if (band == nullptr || *band == nullptr || zone == nullptr) return;
  zitem* z = icopyitemlist_impl(zone, nullptr);
  zholesec* loops = nullptr;
  // The zone copy is only read; the band is used up.
  combineloops(z, nullptr, *band, nullptr, 0, &loops);
  idelitemlist_impl(&z);
  *band = nullptr;
  if (loops == nullptr) return;
  if (loops->next != nullptr) keeplargestloop(&loops);
  *band = loopstoitems(loops);
}

namespace {

// A copy of the item with every point p taken to (sx x + tx, sy y + ty);
// a reflection (sx sy < 0) turns an arc's sense.
zitem* mappedcopy(const zitem* item, float sx, float tx, float sy, float ty) {
  zitem* c = icopyitem_impl(item);
  c->next = nullptr;
  auto map = [&](float* x, float* y) {
    *x = sx * *x + tx;
    *y = sy * *y + ty;
  };
  if (c->type == ITEM_LINE) {
    zgeomline& g = static_cast<zlineitem*>(c)->geom;
    map(&g.startx, &g.starty);
    map(&g.endx, &g.endy);
    map(&g.centrex, &g.centrey);
    if (sx * sy < 0.0f) g.sweep = -g.sweep;
  } else if (c->type == ITEM_BEZIER) {
    for (zcoord_tag& p : static_cast<zbezieritem*>(c)->p) map(&p.x, &p.y);
  }
  return c;
}

}  // namespace

zitem* flutewave(float width, float pitch, float centre, float amplitude) {
  if (!(width > 0.0f) || !(pitch > 0.0f) || !(amplitude > 0.0f) || !std::isfinite(width / pitch)) return nullptr;
  const int n = std::max(1, static_cast<int>(width / pitch + 0.5f));
  if (n > 10000) return nullptr;
  const float p = width / static_cast<float>(n);
  const float q = 0.25f * p;
  const float a = amplitude;
  const float yc = centre;
  zitem* quarter = nullptr;
  if (a / q <= 0.8f) {
    const float r = (q * q / a + a) / 2.0f;
    const zcoord_tag s{0.0f, yc - a}, e{q, yc};
    zlineitem* l = newlineitem(&s, &e);
    l->geom.radius = r;
    l->geom.centrex = 0.0f;
    l->geom.centrey = yc - a + r;
    l->geom.sweep = 2.0f * std::atan2(a, q);
    l->geom.length = l->geom.sweep * r;
    quarter = l;
  } else {
    zitem* b = nullptr;
    allocitem(&b, ITEM_BEZIER);
    zbezieritem* z = static_cast<zbezieritem*>(b);
    z->p[0] = {0.0f, yc - a};
    z->p[1] = {0.5423f * q, yc - a};
    z->p[2] = {0.877f * q, yc - a + 0.3498f * a};
    z->p[3] = {q, yc};
    quarter = b;
  }
  // Half wave: the quarter, then its copy turned half round about the
  // crossing, run the other way.
  zitem* half = quarter;
  zitem* turned = mappedcopy(quarter, -1.0f, 2.0f * q, -1.0f, 2.0f * yc);
  reverseitem(turned);
  half->next = turned;
  // A period: the half wave, then its mirror in x = p / 2 run the other way.
  zitem* mirror = icopyitemlist_impl(half, nullptr);
  zitem* mirrored = nullptr;
  for (zitem* i = mirror; i != nullptr; i = i->next) pushitem(&mirrored, mappedcopy(i, -1.0f, p, 1.0f, 0.0f));
  idelitemlist_impl(&mirror);
  for (zitem* i = mirrored; i != nullptr; i = i->next) reverseitem(i);
  zitem* period = half;
  iappitemlist_impl(mirrored, &period);
  zitem* wave = nullptr;
  for (int k = 0; k < n; ++k) {
    zitem* shifted = nullptr;
    zitem* tail = nullptr;
    for (const zitem* i = period; i != nullptr; i = i->next)
      appenditemtail(mappedcopy(i, 1.0f, static_cast<float>(k) * p, 1.0f, 0.0f), &shifted, &tail);
    iappitemlist_impl(shifted, &wave);
  }
  idelitemlist_impl(&period);
  return wave;
}
