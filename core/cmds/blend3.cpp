// BLEND3: the middle of three line or arc items becomes the arc touching all
// three; the outer items are trimmed or extended to its tangent points. The
// radius is found by offsetting the chain until its middle item vanishes.
#include <cmath>

#include "core/cmds/handlers.h"
#include "core/cmds/itemedit.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/undo.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kMaxSolveSweep = 1.3962632f;  // 80 degrees
constexpr double kTwoPi = 6.283185307179586;

// Position of the point along the item from its start (arc length; an arc's
// position runs on round the full circle).
float positionon(const zgeomline& g, zcoord_tag p) {
  if (g.radius < 0.0f) {
    const float l = g.length > 0.0f ? g.length : 1.0f;
    return ((p.x - g.startx) * (g.endx - g.startx) + (p.y - g.starty) * (g.endy - g.starty)) / l;
  }
  const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  const double a1 = std::atan2(p.y - g.centrey, p.x - g.centrex);
  double t = g.sweep >= 0.0f ? a1 - a0 : a0 - a1;
  t -= kTwoPi * std::floor(t / kTwoPi);
  // Just behind the start counts as before it, not nearly round.
  if (t * g.radius > g.length + (kTwoPi * g.radius - g.length) / 2) t -= kTwoPi;
  return static_cast<float>(t * g.radius);
}

float outside(const zgeomline& g, zcoord_tag p) {
  const float over = std::fabs(positionon(g, p) - g.length / 2) - g.length / 2;
  return over > 0.0f ? over : 0.0f;
}

// The crossing of the two geometric lines that lies least outside the items.
bool chosencrossing(const zgeomline& a, const zgeomline& b, zcoord_tag* out) {
  zintstage& s = intstage;
  s.linea = a;
  s.lineb = b;
  s.tol = kTol;
  s.unbounda = 1;
  s.unboundb = 1;
  intstaged();
  if (s.count <= 0) return false;
  *out = s.pta1;
  if (s.count == 2) {
    const float first = outside(a, s.pta1) + outside(b, s.pta1);
    const float second = outside(a, s.pta2) + outside(b, s.pta2);
    if (second < first) *out = s.pta2;
  }
  return true;
}

zitem* lineitemof(const zgeomline& g) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  asline(item)->geom = g;
  asline(item)->typecode = 1;
  return item;
}

int chainlength(const zitem* chain) {
  int n = 0;
  for (; chain != nullptr; chain = chain->next) ++n;
  return n;
}

// The chain offset by the distance: its items when it keeps three of them.
zitem* offsetthree(const zgeomline src[3], float distance) {
  zitem* chain = lineitemof(src[0]);
  chain->next = lineitemof(src[1]);
  chain->next->next = lineitemof(src[2]);
  offsetchain(distance, 1, 0, &chain);
  clearmsg();
  if (chainlength(chain) != 3) {
    idelitemlist_impl(&chain);
    return nullptr;
  }
  return chain;
}

// Of the offset items, the one whose start lies nearest the reference.
const zgeomline* nearestmiddle(const zitem* chain, zcoord_tag ref) {
  const zgeomline* best = nullptr;
  float bestd = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    const float d = pointdistance({g.startx, g.starty}, ref);
    if (best == nullptr || d < bestd) {
      best = &g;
      bestd = d;
    }
  }
  return best;
}

// Start of the item moved back along it to keep only the last part of an
// arc (or the end forward to keep the first part).
void limitsweep(zgeomline* g, bool keepend) {
  if (g->radius < 0.0f || std::fabs(g->sweep) <= kMaxSolveSweep) return;
  const float keep = kMaxSolveSweep * g->radius;
  zcoord_tag p{};
  ipointonline_impl(g, keepend ? g->length - keep : keep, &p);
  setgeomlineend(keepend ? 0 : 1, &p, g);
}

bool finitefloat(float v) { return std::isfinite(v); }

}  // namespace

// Solves the blend over the three geometric lines in place; false when no
// blend can be formed.
static bool solveblend3(zgeomline lines[3]) {
  zgeomline& first = lines[0];
  zgeomline& middle = lines[1];
  zgeomline& third = lines[2];
  zcoord_tag p{}, q{};
  if (!chosencrossing(first, middle, &p) || !chosencrossing(middle, third, &q)) return false;
  const float pp = positionon(middle, p), pq = positionon(middle, q);
  if (std::fabs(pp - pq) < kTol) return false;
  if (pp > pq) reversegeomline(&middle);
  if (positionon(first, p) < first.length / 2) reversegeomline(&first);
  if (positionon(third, q) > third.length / 2) reversegeomline(&third);
  setgeomlineend(1, &p, &first);
  setgeomlineend(0, &p, &middle);
  setgeomlineend(1, &q, &middle);
  setgeomlineend(0, &q, &third);
  const zcoord_tag firststart{first.startx, first.starty};
  const zcoord_tag thirdend{third.endx, third.endy};
  zgeomline solve[3] = {first, middle, third};
  limitsweep(&solve[0], true);
  limitsweep(&solve[2], false);

  float h = middle.length / 10;
  if (h > 0.015f) h = 0.015f;
  if (!(h > 0.0f)) return false;
  zitem* plus = offsetthree(solve, h);
  zitem* minus = offsetthree(solve, -h);
  const zcoord_tag mstart{middle.startx, middle.starty};
  const zgeomline* mp = plus != nullptr ? nearestmiddle(plus, mstart) : nullptr;
  const zgeomline* mm = minus != nullptr ? nearestmiddle(minus, mstart) : nullptr;
  float s = 1.0f;
  const zgeomline* chosen = mp;
  if (mp == nullptr || (mm != nullptr && mm->length < mp->length)) {
    s = -1.0f;
    chosen = mm;
  }
  if (chosen == nullptr) {
    idelitemlist_impl(&plus);
    idelitemlist_impl(&minus);
    return false;
  }
  float dprev = 0.0f, m = middle.length;
  float d = h, l = chosen->length;
  zcoord_tag prevstart = mstart;
  zcoord_tag ref{chosen->startx, chosen->starty};
  idelitemlist_impl(&plus);
  idelitemlist_impl(&minus);
  for (int guard = 0; guard < 200; ++guard) {
    // Equal middle lengths: the offset does not shrink the middle item.
    if (std::fabs(m - l) < 1e-7f) return false;
    const float f = l < 0.4f ? 0.5f : 0.8f;
    float trial = d + (d - dprev) * f * l / (m - l);
    if (!finitefloat(trial)) return false;
    if (trial > 8 * d) trial = 8 * d;
    zitem* off = offsetthree(solve, s * trial);
    if (off == nullptr) {
      trial = (trial + d) / 2;
      off = offsetthree(solve, s * trial);
    }
    if (off == nullptr) break;
    const zgeomline* nm = nearestmiddle(off, ref);
    dprev = d;
    m = l;
    d = trial;
    l = nm->length;
    prevstart = ref;
    ref = zcoord_tag{nm->startx, nm->starty};
    idelitemlist_impl(&off);
    if (!(d - dprev > 0.018f)) break;
  }
  if (std::fabs(m - l) < 1e-7f) return false;
  const float ratio = l / (m - l);
  const float r = d + (d - dprev) * ratio;
  if (!finitefloat(r) || !(r > kTol)) return false;
  zcoord_tag centre = ref;
  const float apart = pointdistance(prevstart, ref);
  if (apart >= 1e-4f) {
    const float k = ratio;
    centre = zcoord_tag{ref.x + (ref.x - prevstart.x) * k, ref.y + (ref.y - prevstart.y) * k};
  }
  if (!finitefloat(centre.x) || !finitefloat(centre.y)) return false;
  zgeomline circle{};
  circle.radius = r;
  circle.centrex = centre.x;
  circle.centrey = centre.y;
  circle.startx = circle.endx = centre.x + r;
  circle.starty = circle.endy = centre.y;
  circle.sweep = static_cast<float>(kTwoPi);
  circle.length = static_cast<float>(kTwoPi * r);
  int16_t count = 0;
  zcoord_tag hit1{}, hit2{}, dummy{};
  iintersect_impl(&solve[0], &circle, &count, &hit1, &dummy);
  if (count <= 0) return false;
  iintersect_impl(&solve[2], &circle, &count, &hit2, &dummy);
  if (count <= 0) return false;
  setgeomlineend(1, &hit1, &first);
  setgeomlineend(0, &hit2, &third);
  zgeomline arc{};
  arc.radius = r;
  arc.centrex = centre.x;
  arc.centrey = centre.y;
  arc.startx = hit1.x;
  arc.starty = hit1.y;
  arc.endx = hit2.x;
  arc.endy = hit2.y;
  double sweep = std::atan2(hit2.y - centre.y, hit2.x - centre.x) - std::atan2(hit1.y - centre.y, hit1.x - centre.x);
  sweep -= kTwoPi * std::floor(sweep / kTwoPi);
  if (s > 0.0f) sweep -= kTwoPi;
  arc.sweep = static_cast<float>(sweep);
  arc.length = static_cast<float>(std::fabs(sweep) * r);
  fixarccentre(&arc);
  middle = arc;
  setgeomlineend(0, &firststart, &first);
  setgeomlineend(1, &thirdend, &third);
  return true;
}

void cmdblend3() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  openundostep(doc);
  zitem* items[3] = {nullptr, nullptr, nullptr};
  zenviron envs[3]{};
  int numbers[3] = {0, 0, 0};
  auto freeall = [&]() {
    for (zitem*& i : items) ideleteitem_impl(&i);
  };
  for (int i = 0; i < 3; ++i) {
    if (!readkeyitem(kFreeValuesKey, i, &items[i], &envs[i], &numbers[i])) {
      freeall();
      return;
    }
    if (items[i]->type != ITEM_LINE) {
      freeall();
      setmsg("UILDAT");
      return;
    }
  }
  zgeomline lines[3] = {asline(items[0])->geom, asline(items[1])->geom, asline(items[2])->geom};
  if (!solveblend3(lines)) {
    freeall();
    setmsg("UILCON");
    return;
  }
  for (int i = 0; i < 3; ++i) {
    asline(items[i])->geom = lines[i];
    replaceitem(doc, &envs[i], numbers[i], items[i]);
    items[i] = nullptr;
  }
}
