#include "core/fold/panelgeometry.h"

#include <cmath>

#include "core/fold/foldscene.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/itemshapes.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPi = 3.14159265f;

bool flatangle(float a) { return !(a < 3.1415827f); }

}  // namespace

zitem* panelrectangle(float edge, float length, int kind, float caliper) {
  const float e = std::fabs(edge) * 0.5f, l = std::fabs(length);
  const zcoord_tag p[4] = {{-e, 0.0f}, {e, 0.0f}, {e, l}, {-e, l}};
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int i = 0; i < 4; ++i) {
    zlineitem* item = newlinexy(p[i].x, p[i].y, p[(i + 1) % 4].x, p[(i + 1) % 4].y);
    item->typecode = 1;
    appenditemtail(item, &head, &tail);
  }
  // A panel shorter than the board is thick cannot fold.
  if (kind <= 1 && l > std::fmax(caliper, 0.1f)) static_cast<zlineitem*>(head)->typecode = 2;
  return head;
}

float newpanelangle(const zpanelangles& a) {
  if (a.nsides >= 2) {
    if (a.typed != 0.0f) return a.typed;
    if (a.firstside && std::fabs(a.firstangle) > 0.005f) return a.firstangle;
    return kPi;
  }
  if (a.firstside && std::fabs(a.firstangle) > 0.005f) return a.firstangle;
  if (a.ring && !flatangle(a.checked)) return a.ringangle;
  if (!flatangle(a.checked)) return a.checked;
  if (!flatangle(a.fallback) || !a.freeside) return a.fallback;
  return 3.1241391f;  // 179 degrees: a free panel shows that it folds
}

void fitoutlinewidth(float x, bool side, bool centre, zitem* items) {
  float lo = 1e30f, hi = -1e30f;
  for (zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag s, e;
    itemstartpt(i, &s);
    itemendpt(i, &e);
    lo = std::fmin(lo, std::fmin(s.x, e.x));
    hi = std::fmax(hi, std::fmax(s.x, e.x));
  }
  if (hi < lo) return;
  const float edge = side ? hi : lo;
  const float by = side ? -x : x;
  const float shift = centre ? -((side ? lo : lo + x) + (side ? hi - x : hi)) * 0.5f : 0.0f;
  for (zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag s, e;
    itemstartpt(i, &s);
    itemendpt(i, &e);
    if (std::fabs(s.x - edge) < 0.005f) s.x += by;
    if (std::fabs(e.x - edge) < 0.005f) e.x += by;
    s.x += shift;
    e.x += shift;
    setitemends(&s, &e, i);
  }
}

float copiedpanelfit(float source, float target, float caliper) {
  const float d = source - target;
  if (d < -0.005f) return 0.0f;
  if (d >= 1.5f * caliper + 1.5f) return 0.0f;
  return d > 0.0f ? d : 0.0f;
}

void updatefoldgeometry(zfold* f) {
  if (f == nullptr || f->items == nullptr) return;
  zcoord_tag s, e;
  itemstartpt(f->items, &s);
  zitem* last = f->items;
  while (last->next != nullptr) last = last->next;
  itemendpt(last, &e);
  f->start[0] = s.x;
  f->start[1] = s.y;
  f->end[0] = e.x;
  f->end[1] = e.y;
  const float l = std::hypot(e.x - s.x, e.y - s.y);
  f->direction[0] = l > 0.005f ? (e.x - s.x) / l : 0.0f;
  f->direction[1] = l > 0.005f ? (e.y - s.y) / l : 0.0f;
  float total = 0.0f;
  for (const zitem* i = f->items; i != nullptr; i = i->next) total += itemlength(i);
  zcoord_tag mid{s.x, s.y};
  pointalongchain(f->items, total * 0.5f, &mid);
  f->refpoint[0] = f->mid[0] = mid.x;
  f->refpoint[1] = f->mid[1] = mid.y;
}

void inheritfoldangle(const std::vector<zfold*>& old, zfold* fold) {
  if (fold == nullptr || fold->items == nullptr) return;
  const zfold* best = nullptr;
  float bestd = 1e30f;
  for (const zfold* o : old) {
    if (o == nullptr) continue;
    const zcoord_tag p{o->start[0], o->start[1]};
    const float d = idistfromlines_impl(p, fold->items);
    if (d < bestd) {
      bestd = d;
      best = o;
    }
  }
  if (best != nullptr && bestd < 0.1f) fold->angle = best->angle;
}

zfold* nearestfoldtopoint(zfolddesign* d, const float p[2]) {
  if (d == nullptr) return nullptr;
  zfold* best = nullptr;
  float bestd = 1e10f;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    const float dist = std::hypot(f->refpoint[0] - p[0], f->refpoint[1] - p[1]);
    if (dist < bestd) {
      bestd = dist;
      best = f;
    }
  }
  return best;
}

void replicateitems(const ztransform_tag* transforms, int count, zitem** list) {
  if (list == nullptr || *list == nullptr || transforms == nullptr || count <= 0) return;
  zitem* base = icopyitemlist_impl(*list, nullptr);
  zitem* tail = *list;
  while (tail->next != nullptr) tail = tail->next;
  for (int k = 0; k < count; ++k) {
    zitem* copy = itransitemlist_impl(&transforms[k], icopyitemlist_impl(base, nullptr));
    tail->next = copy;
    while (tail->next != nullptr) tail = tail->next;
  }
  idelitemlist_impl(&base);
}
