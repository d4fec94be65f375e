/*
 * Builds the cut edge of corrugated board as a tree of coloured closed regions. The build-up is
 * first completed from the design's caliper where it is lacking, then a width is chosen that suits
 * the flutes, and the layers are stacked from y = 0 upwards. Each medium starts as a wave line, is
 * thickened into a band and is then cut to the zone between its liners. The build-up and section
 * width are stored back in the design, so a later run starts from the values of the earlier one.
 */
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
#include "core/model/sectiontree.h"
#include "core/geom/curves.h"
#include "core/style/doccolours.h"
#include "core/style/pencolours.h"
#include "core/style/ruletypes.h"
#include <cstdio>

namespace {

// Paper is drawn 1.6 times as thick as its stored caliper. The flute heights are scaled to fill
// what is left, so the total thickness stays the design's caliper.
constexpr float kPaperScale = 1.6f;

int16_t clampcount(int n, int most) { return static_cast<int16_t>(std::clamp(n, 0, most)); }

}  // namespace

void boardbuilddefaults(zfolddesign* design) {
  if (design == nullptr) return;
  zboardbuild& b = design->board;
  // The length is bounded by the array, so a flute code that fills it without a terminator is
  // still read within its limits.
  const size_t namelen = strnlen(design->flutecode, sizeof design->flutecode);
  const int nm = std::min<int>(b.nmediums, 4);
  // The tests below are written as a negated >=, so a height or pitch that is not a number counts
  // as bad too.
  bool bad = false;
  for (int i = 0; i < nm; ++i)
    if (!(b.flutes[i].height >= 0.005f) || !(b.flutes[i].pitch >= 0.005f)) bad = true;
  // A build-up read with the board has no drawn width before its first
  // cross section; it is the board's own all the same and must not give
  // way to one derived from the caliper (its flute pitch would be lost).
  const bool complete = b.nliners > 0 && nm > 0 && !bad;
  if ((b.nliners > 0 && (design->sectwidth > 0.005f || complete)) || namelen == 0) return;
  const float caliper = design->caliper();
  if (b.nmediums <= 0 || bad) {
    // A flute code of two or more characters means two mediums here, sharing the caliper as 0.4
    // and 0.6. A caliper of 5 gives flute heights of 2 and 3.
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
  // For a caliper of 4 and one medium this gives e = 4 * 0.37 / 3 / 1.6 = 0.308 for a liner and f
  // = 0.241 for the medium. Drawn at 1.6 times, the two liners and the medium take about 1.37 of
  // the 4.
  const float e = caliper * 0.37f / (2.0f * b.nmediums + 1.0f) / kPaperScale;
  const float f = e * 1.25f / kPaperScale;
  const auto colour = static_cast<int32_t>(design->inside.diffuse);
  for (int i = 0; i < b.nmediums; ++i) {
    b.mediums[i].caliper = f;
    b.mediums[i].colour = colour;
    // The pitch follows from the height for all mediums, also for those whose own heights were
    // kept above.
    b.flutes[i].pitch = 2.5f * b.flutes[i].height;
  }
  for (int i = 0; i < b.nliners; ++i) {
    b.liners[i].caliper = e;
    b.liners[i].colour = colour;
  }
  // A width above 0.005 also marks the build-up as settled: together with its liners it makes the
  // next call return early.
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
  // The lines of the wave get the same rule type 14 as the closing lines below and the sides of
  // rectangle(), so the band's outline is of one kind.
  for (zitem* i = *wave; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) static_cast<zlineitem*>(i)->typecode = 14;
  const float d = width / 2.0f;
  // Each offset replaces the list it is given, so the two sides start from copies of their own.
  zitem* below = icopyitemlist_impl(*wave, nullptr);
  zitem* above = icopyitemlist_impl(*wave, nullptr);
  const int a = offsetchain(-d, 0, 0, &below);
  const int b = offsetchain(d, 0, 0, &above);
  // The wave is freed before the offsets are checked, so a failure leaves the caller without a
  // band and not with the thin wave.
  idelitemlist_impl(wave);
  if (a != 0 || b != 0 || below == nullptr || above == nullptr) {
    idelitemlist_impl(&below);
    idelitemlist_impl(&above);
    return;
  }
  // The lower side is turned to run right to left. The chain then goes along it, up at the left
  // end, back along the upper side and down at the right end, which closes the band.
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
  // No overlap with the zone leaves the band null, which flutesection takes as nothing to draw.
  if (loops == nullptr) return;
  if (loops->next != nullptr) keeplargestloop(&loops);
  *band = loopstoitems(loops);
}

namespace {

// A copy of the item with every point p taken to (sx x + tx, sy y + ty);
// a reflection (sx sy < 0) turns an arc's sense.
zitem* mappedcopy(const zitem* item, float sx, float tx, float sy, float ty) {
  // The radius and length of an arc are copied unscaled, so sx and sy must be 1 or -1, as they are
  // in the calls below.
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
  // The pitch is adjusted so that whole periods fill the width. A width of 10 and a pitch of 3
  // give n = 3 and a period of 3.33; a width below half a pitch still gets one period.
  const int n = std::max(1, static_cast<int>(width / pitch + 0.5f));
  if (n > 10000) return nullptr;
  const float p = width / static_cast<float>(n);
  const float q = 0.25f * p;
  const float a = amplitude;
  const float yc = centre;
  zitem* quarter = nullptr;
  if (a / q <= 0.8f) {
    // The radius of the arc that is level at the trough and passes through the crossing. With q =
    // 1 and a = 0.5, r = 1.25 and the centre lies 0.75 above the centre line, at distance 1.25
    // from both ends.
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
    // The first two control points have the same height, so the curve leaves the trough level and
    // joins its mirror image there without a kink.
    z->p[1] = {0.5423f * q, yc - a};
    z->p[2] = {0.877f * q, yc - a + 0.3498f * a};
    z->p[3] = {q, yc};
    quarter = b;
  }
  // Half wave: the quarter, then its copy turned half round about the
  // crossing, run the other way.
  zitem* half = quarter;
  // A half turn about (q, yc) takes the trough at x = 0 to a crest at x = 2q. The copy then starts
  // at that crest, so it is reversed to carry on from the crossing.
  zitem* turned = mappedcopy(quarter, -1.0f, 2.0f * q, -1.0f, 2.0f * yc);
  reverseitem(turned);
  half->next = turned;
  // A period: the half wave, then its mirror in x = p / 2 run the other way.
  zitem* mirror = icopyitemlist_impl(half, nullptr);
  zitem* mirrored = nullptr;
  // Mirroring makes the chain run right to left. Pushing to the front reverses the order of the
  // items and the loop below reverses each item, so the second half runs on from p / 2 to p.
  for (zitem* i = mirror; i != nullptr; i = i->next) pushitem(&mirrored, mappedcopy(i, -1.0f, p, 1.0f, 0.0f));
  idelitemlist_impl(&mirror);
  for (zitem* i = mirrored; i != nullptr; i = i->next) reverseitem(i);
  zitem* period = half;
  iappitemlist_impl(mirrored, &period);
  zitem* wave = nullptr;
  for (int k = 0; k < n; ++k) {
    zitem* shifted = nullptr;
    zitem* tail = nullptr;
    // Each period is shifted from the first one by k * p and not from the one before, so rounding
    // errors do not add up across the width.
    for (const zitem* i = period; i != nullptr; i = i->next)
      appenditemtail(mappedcopy(i, 1.0f, static_cast<float>(k) * p, 1.0f, 0.0f), &shifted, &tail);
    iappitemlist_impl(shifted, &wave);
  }
  idelitemlist_impl(&period);
  return wave;
}

float drawingwidth(const zfolddesign* design) {
  if (design == nullptr) return 0.0f;
  const zboardbuild& b = design->board;
  const int nm = std::clamp<int>(b.nmediums, 0, 4);
  float p = 0.0f;
  for (int i = 0; i < nm; ++i) p = std::max(p, b.flutes[i].pitch);
  if (!(p > 0.0f) || !std::isfinite(p)) return 0.0f;
  int best = 1;
  float bestscore = 1e10f;
  for (int i = 1; i <= 10; ++i) {
    const float span = static_cast<float>(i) * p;
    float misfit = 0.0f;
    for (int f = 0; f < nm; ++f) {
      const float pitch = b.flutes[f].pitch;
      if (!(pitch > 0.0f)) continue;
      // For pitches 6 and 4, a span of 6 holds 2 periods of 4 with a misfit of 2 / 6. A span of 12
      // holds exactly 3, so the width becomes 12.
      const float n = std::floor(span / pitch + 0.5f);
      misfit = std::max(misfit, std::fabs(n * pitch - span) / span);
    }
    // The small charge per multiple makes the narrower width win when two fit about equally well.
    const float score = static_cast<float>(i) * 0.002f + misfit;
    if (score < bestscore) {
      bestscore = score;
      best = i;
    }
  }
  return static_cast<float>(best) * p;
}

namespace {

zitem* rectangle(float x0, float y0, float x1, float y1) {
  zitem* list = nullptr;
  zitem* tail = nullptr;
  const float xs[5] = {x0, x1, x1, x0, x0};
  const float ys[5] = {y0, y0, y1, y1, y0};
  for (int k = 0; k < 4; ++k) {
    zlineitem* l = newlinexy(xs[k], ys[k], xs[k + 1], ys[k + 1]);
    l->typecode = 14;
    appenditemtail(l, &list, &tail);
  }
  return list;
}

int colournumber(zdoc_tag* doc, int32_t rgb, bool zone) {
  float c = 0, m = 0, y = 0, k = 0;
  // Red is in the lowest byte, then green, then blue.
  const auto u = static_cast<uint32_t>(rgb);
  rgbtocmyk(static_cast<float>(u & 0xFFu), static_cast<float>((u >> 8) & 0xFFu), static_cast<float>((u >> 16) & 0xFFu),
            &c, &m, &y, &k);
  // The zone behind the wave is drawn in a darker shade of the medium's colour: black 0 becomes
  // 70, and 100 stays 100.
  if (zone) k = 0.3f * k + 70.0f;
  return igetcmykcolor_impl(doc, c, m, y, k);
}

// A sub-section of the cross section holding the items, coloured and
// stroked, numbered on in steps of 100.
void addband(zdoc_tag* doc, zitemtree* root, const char* name, int* number, int colour, zitem* items) {
  zitemtree* section = newtreenode();
  *number += 100;
  addsectionnode(section, name, *number, nullptr);
  section->header->classcode = static_cast<int16_t>(1000 + colour);
  section->header->stroke = 10;
  int n = 100;
  while (items != nullptr) {
    // The link is saved and cut first, since the items are handed to the section one at a time.
    // The caller's list is used up by this.
    zitem* next = items->next;
    items->next = nullptr;
    if (items->type >= ITEM_LINE && items->type <= ITEM_FILEWIN) static_cast<zitemhdr*>(items)->itemnum = static_cast<uint16_t>(n++);
    additemnode(doc, items, section, nullptr);
    items = next;
  }
  ijointree_impl(section, root);
  section->header->parentnode = root;
}

}  // namespace

zitemtree* flutesection(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return nullptr;
  if (doc != nullptr) deftypesrecord(doc);
  // Defaults come before the missing calipers are filled in, and both before the sums below, which
  // need the final paper calipers.
  boardbuilddefaults(design);
  fillmissingcalipers(design);
  zboardbuild& b = design->board;
  const int nm = std::clamp<int>(b.nmediums, 0, 4);
  const int nl = std::clamp<int>(b.nliners, 0, 5);
  if (b.haslin3b != 0 && !(b.lin3b.caliper > 0.005f)) b.lin3b.caliper = kMissingPaperCaliper;
  float c = 0.0f, h = 0.0f;
  for (int i = 0; i < nm; ++i) c += b.mediums[i].caliper;
  for (int i = 0; i < nl; ++i) c += b.liners[i].caliper;
  if (b.haslin3b != 0) c += b.lin3b.caliper;
  for (int i = 0; i < nm; ++i) h += b.flutes[i].height;
  const float caliper = design->caliper();
  // The factor that fits the flutes between the papers. With a caliper of 4, paper calipers adding
  // up to 0.8 and one flute of 3.6, k = (4 - 1.28) / 3.6 = 0.756, and the flute is drawn 2.72
  // high.
  const float k = h > 0.0f ? (caliper - kPaperScale * c) / h : 0.0f;
  const float width = drawingwidth(design);
  zitemtree* root = newnamedtreenode("SECTION");
  int number = 0;
  float y = 0.0f;
  char name[16];
  for (int w = 0; w < nm; ++w) {
    const float a = (w < nl ? b.liners[w].caliper : kMissingPaperCaliper) * kPaperScale;
    // Without a liner above, the thickness of the one below stands in for it in the amplitude.
    const float bb = w + 1 < nl ? b.liners[w + 1].caliper * kPaperScale : a;
    const float f = b.mediums[w].caliper * kPaperScale;
    const float fh = b.flutes[w].height * k;
    const float y1 = y + a;
    const bool extra = w == 2 && b.haslin3b != 0;
    const float y2 = extra ? y1 + kPaperScale * b.lin3b.caliper : y1;
    const float y3 = y2 + fh + f;
    const float yc = (y2 + y3) / 2.0f;
    const float liny = y;
    y = y3;
    // With half the medium's thickness added, the band reaches past the zone by 0.33 of the
    // thinnest adjoining paper on either side. Cutting it to the zone then leaves the crests flat
    // against the liners instead of touching them at a point.
    const float amplitude = 0.33f * std::min({a, f, bb}) + 0.5f * fh;
    zitem* band = flutewave(width, b.flutes[w].pitch, yc, amplitude);
    mediumband(&band, f);
    arcstobeziers(&band);
    zitem* zone = rectangle(0.0f, y2, width, y3);
    // The band is cut before the zone is added to the tree, because addband takes the zone's items
    // over.
    clipbandtozone(zone, &band);
    const int32_t mc = b.mediums[w].colour;
    std::snprintf(name, sizeof name, "MR%d", w);
    addband(doc, root, name, &number, colournumber(doc, mc, true), zone);
    if (band != nullptr) {
      std::snprintf(name, sizeof name, "MW%d", w);
      addband(doc, root, name, &number, colournumber(doc, mc, false), band);
    }
    std::snprintf(name, sizeof name, "L%d", w);
    addband(doc, root, name, &number, colournumber(doc, w < nl ? b.liners[w].colour : mc, false),
            rectangle(0.0f, liny, width, y1));
    if (extra) addband(doc, root, "LA", &number, colournumber(doc, b.lin3b.colour, false), rectangle(0.0f, y1, width, y2));
  }
  // The top liner is measured down from the full caliper, so the section ends exactly at the
  // board's thickness.
  if (nm < nl) {
    std::snprintf(name, sizeof name, "L%d", nm);
    addband(doc, root, name, &number, colournumber(doc, b.liners[nm].colour, false),
            rectangle(0.0f, caliper - kPaperScale * b.liners[nm].caliper, width, caliper));
  }
  design->sectwidth = width;
  b.sectwidth2 = width;
  return root;
}
