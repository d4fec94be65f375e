#include "core/fold/boardsection.h"

#include <algorithm>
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
