#include "mfg/rubber/rubberoffset.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/offsets.h"
#include "core/geom/primitives.h"
#include "core/mfg/laserhelpers.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "mfg/rubber/rubber.h"

using laserpath::endof;
using laserpath::same;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;

bool straight(const zitem* it) {
  if (it->type != ITEM_LINE) return false;
  const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
  return g.radius <= 0.0f || g.sweep == 0.0f;
}
float lengthof(const zitem* it) { return it->type == ITEM_LINE ? static_cast<const zlineitem*>(it)->geom.length : 0; }
int16_t pointageof(const zitem* it) {
  if (it->type == ITEM_LINE) return static_cast<const zlineitem*>(it)->pointage;
  if (it->type == ITEM_BEZIER) return static_cast<const zbezieritem*>(it)->pointage;
  return 0;
}
int codeof(const zitem* it) { return static_cast<const zitemhdr*>(it)->typecode; }

void setstart(zitem* it, zcoord_tag p) {
  zgeomline& g = static_cast<zlineitem*>(it)->geom;
  g.startx = p.x;
  g.starty = p.y;
  calcgeomlength(&g);
}
void setend(zitem* it, zcoord_tag p) {
  zgeomline& g = static_cast<zlineitem*>(it)->geom;
  g.endx = p.x;
  g.endy = p.y;
  calcgeomlength(&g);
}

// The crossing of the two straight items' lines.
bool linecross(const zitem* a, const zitem* b, zcoord_tag* out) {
  const zgeomline& p = static_cast<const zlineitem*>(a)->geom;
  const zgeomline& q = static_cast<const zlineitem*>(b)->geom;
  const double ux = p.endx - p.startx, uy = p.endy - p.starty;
  const double vx = q.endx - q.startx, vy = q.endy - q.starty;
  const double den = ux * vy - uy * vx;
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  if (lu <= 0 || lv <= 0 || std::fabs(den) < 1e-9 * lu * lv) return false;
  const double t = ((q.startx - p.startx) * vy - (q.starty - p.starty) * vx) / den;
  out->x = static_cast<float>(p.startx + t * ux);
  out->y = static_cast<float>(p.starty + t * uy);
  return true;
}

// Position of the point along the straight item from its start.
float along(const zitem* it, zcoord_tag p) {
  const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
  const float ux = g.endx - g.startx, uy = g.endy - g.starty;
  const float l = std::hypot(ux, uy);
  return l > 0 ? ((p.x - g.startx) * ux + (p.y - g.starty) * uy) / l : 0;
}

zitem* connector(const zitem* like, zcoord_tag p, zcoord_tag q) {
  zitem* l = laserpath::straightcopy(like, p, q);
  return l;
}

void droptiny(zitem** list) {
  for (zitem** slot = list; *slot != nullptr;) {
    zitem* it = *slot;
    if (it->type == ITEM_LINE && lengthof(it) < kTol) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      slot = &it->next;
    }
  }
}

}  // namespace

int countbreaks(const zitem* chain) {
  if (chain == nullptr) return 0;
  int n = 0;
  const zitem* it = chain;
  for (; it->next != nullptr; it = it->next)
    if (!same(endof(it), startof(it->next))) ++n;
  if (!same(endof(it), startof(chain))) ++n;
  return n;
}

void moveitemend(zitem* item, float length, int end) {
  if (item == nullptr || item->type != ITEM_LINE || length <= 0) return;
  const float l = lengthof(item);
  if (length >= l) return;
  zitem *head = nullptr, *tail = nullptr;
  if (!laserpath::splititemat(item, end == 1 ? length : l - length, &head, &tail)) return;
  static_cast<zlineitem*>(item)->geom = static_cast<zlineitem*>(end == 1 ? tail : head)->geom;
  ideleteitem_impl(&head);
  ideleteitem_impl(&tail);
}

zitem* capsuleoutline(const zitem* chain, float w) {
  if (chain == nullptr || w <= 0) return nullptr;
  // The chain there and back, offset outwards with round corners: the
  // round ends and convex corners are the capsules' caps.
  zitem* slit = icopyitemlist_impl(chain, nullptr);
  if (!same(laserpath::chainend(slit), startof(slit))) {
    zitem* back = icopyitemlist_impl(chain, nullptr);
    reverseitemlist(&back);
    iappitemlist_impl(back, &slit);
  }
  zitem* best = nullptr;
  float bestarea = 0;
  for (float d : {w, -w}) {
    zitem* c = icopyitemlist_impl(slit, nullptr);
    offsetclosedchain(d, 0, &c);
    const float a = c != nullptr ? std::fabs(calcchainarea(c)) : 0.0f;
    if (a > bestarea) {
      idelitemlist_impl(&best);
      best = c;
      bestarea = a;
    } else {
      idelitemlist_impl(&c);
    }
  }
  idelitemlist_impl(&slit);
  clearmsg();
  if (best != nullptr && calcchainarea(best) < 0) reverseitemlist(&best);
  return best;
}

zitem* offsetrubberedge(const zRubberParams* params, const zRubberTypeSelect* sels, const float* table,
                        const zitem* markers, const zitem*, int t, int kind, const zitem* chain, float* largest) {
  if (largest != nullptr) *largest = 0.1f;
  if (chain == nullptr) return nullptr;
  if (kind != 3 && (params == nullptr || sels == nullptr)) return nullptr;
  if (table == nullptr) return nullptr;
  float w = 0.1f;
  const float length = listlength(chain);
  const bool closed = same(laserpath::chainend(chain), startof(chain));
  const float area = closed ? calcchainarea(chain) : 0.0f;
  const bool thin = closed && std::fabs(area) < 0.005f * length;
  zitem* input = icopyitemlist_impl(chain, nullptr);
  const bool reversed = closed && !thin && area < 0;
  if (reversed) reverseitemlist(&input);
  // Each item offset to its left by its own distance.
  zitem* out = nullptr;
  int entry = 0;
  for (zitem* it = input; it != nullptr; it = it->next) {
    const int p = pointageof(it);
    float f = 0;
    if (kind == 3) {
      f = p >= 0 && p < 256 ? table[p] : 0;
    } else {
      const int sel = codeof(it);
      if (t == 19) entry = 2;
      else if (sel != 103) entry = sel;
      const zRubberTypeSelect& s = sels[entry < 0 ? 0 : entry];
      if (kind == 2) {
        f = s.stripWidth;
      } else {
        bool onmarker = false;
        const zcoord_tag a = startof(it), b = endof(it);
        const zcoord_tag m{(a.x + b.x) / 2, (a.y + b.y) / 2};
        for (const zitem* k = markers; k != nullptr && !onmarker; k = k->next) onmarker = pointnearitem(m, k, kTol);
        const float thick = p >= 0 && p < 255 ? table[p] : 0;
        if (t == 19 || onmarker) f = params->splitSlotWidth / 2;
        else if (p == 255) f = params->separatorWidth / 2;
        else if (thick <= 0) f = 0;
        else f = (t == 6 ? params->flatWidth : s.ruleOffset) + thick / 2;
      }
    }
    zitem* moved = nullptr;
    zcoord_tag s0, e0;
    offsetitem(it, -f, 0, kTol, &moved, &s0, &e0);
    if (moved != nullptr) {
      moved->next = nullptr;
      appenditem(&out, moved);
    }
    if (f > w) w = f;
  }
  if (largest != nullptr) *largest = w;
  // Corners: straight neighbours meet at the crossing of their lines, when
  // it lies on the far half of the first and the near half of the second;
  // anything else is bridged by a straight line.
  std::vector<zitem*> v;
  for (zitem* it = out; it != nullptr; it = it->next) v.push_back(it);
  const size_t n = v.size();
  std::vector<zitem*> joined;
  for (size_t k = 0; k < n; ++k) {
    joined.push_back(v[k]);
    if (k + 1 == n && !closed) break;
    zitem* a = v[k];
    zitem* b = v[(k + 1) % n];
    if (a == b) break;
    if (same(endof(a), startof(b))) {
      setstart(b, endof(a));
      continue;
    }
    zcoord_tag x;
    if (straight(a) && straight(b) && linecross(a, b, &x) && along(a, x) > lengthof(a) / 2 &&
        along(b, x) < lengthof(b) / 2 && std::hypot(x.x - endof(a).x, x.y - endof(a).y) < 2.5f * w + lengthof(a)) {
      setend(a, x);
      setstart(b, x);
      continue;
    }
    joined.push_back(connector(a, endof(a), startof(b)));
  }
  zitem* outline = nullptr;
  for (zitem* it : joined) {
    it->next = nullptr;
    appenditem(&outline, it);
  }
  droptiny(&outline);
  idelitemlist_impl(&input);
  // An outline that turned inside out, or that crosses itself, is no
  // outline.
  if (outline != nullptr && closed && !thin) {
    const float a = calcchainarea(outline);
    if (a <= 0 || countbreaks(outline) != 0) idelitemlist_impl(&outline);
  }
  if (outline == nullptr && thin) outline = capsuleoutline(chain, w);
  if (outline != nullptr && reversed) reverseitemlist(&outline);
  return outline;
}

zitem* offsetrubberedges(const zRubberParams* params, const zRubberTypeSelect* sels, const float* table,
                         const zitem* markers, const zitem* strips, int t, int kind, const zitem* chain,
                         float* largest) {
  if (largest != nullptr) *largest = 0.1f;
  if (chain == nullptr) return nullptr;
  // A chain with breaks: each connected run on its own.
  zitem* copy = icopyitemlist_impl(chain, nullptr);
  zitem* result = nullptr;
  float widest = 0.1f;
  for (zitem* it = copy; it != nullptr;) {
    zitem* head = it;
    zitem* tail = it;
    while (tail->next != nullptr && same(endof(tail), startof(tail->next))) tail = tail->next;
    it = tail->next;
    tail->next = nullptr;
    float w = 0;
    zitem* part = offsetrubberedge(params, sels, table, markers, strips, t, kind, head, &w);
    if (w > widest) widest = w;
    if (part != nullptr) iappitemlist_impl(part, &result);
    idelitemlist_impl(&head);
  }
  if (largest != nullptr) *largest = widest;
  return result;
}
