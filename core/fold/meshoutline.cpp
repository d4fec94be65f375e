#include "core/fold/meshoutline.h"

#include <cmath>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

int16_t rule(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

bool foldrule(int t) {
  return (t >= 2 && t <= 6) || t == 8 || t == 9 || t == 15 || t == 206 || t == 223 || t == 224 ||
         (t >= 251 && t <= 256);
}

zitem* nextof(zitem* list, zitem* i) { return i->next != nullptr ? i->next : list; }

// One pass over the list in its present direction.
void trimpass(zitem** list) {
  for (zitem* r = *list; r != nullptr;) {
    zitem* s = nextof(*list, r);
    zitem* t = nextof(*list, s);
    if (s == r || t == r || t == s || !foldrule(rule(r)) || rule(s) != 1 || rule(t) != 1 ||
        !(itemlength(s) < 0.07f)) {
      r = r->next;
      continue;
    }
    const zgeomline& rg = asline(r)->geom;
    const zgeomline& tg = asline(t)->geom;
    int16_t count = 0;
    zcoord_tag p1{0, 0}, p2{0, 0};
    intwithin(&rg, &tg, 0.07f, &count, &p1, &p2);
    bool done = false;
    for (int k = 0; k < count && k < 2 && !done; ++k) {
      const zcoord_tag x = k == 0 ? p1 : p2;
      zcoord_tag nearest{0, 0};
      float pos = 0, sd = 0;
      iprojpoint_impl(x, &rg, &nearest, &pos, &sd);
      const float len = itemlength(r);
      if (std::fabs(sd) > 0.005f || pos < len - 0.025f || pos > len + 0.005f) continue;
      setitemend(1, &x, r);
      setitemend(2, &x, t);
      // Take s out of the list.
      zitem** slot = list;
      while (*slot != s) slot = &(*slot)->next;
      *slot = s->next;
      s->next = nullptr;
      ideleteitem_impl(&s);
      done = true;
    }
    if (!done) r = r->next;
  }
}

}  // namespace

void trimfoldcorners(zitem** outline) {
  if (outline == nullptr || *outline == nullptr) return;
  for (int pass = 0; pass < 2; ++pass) {
    reverseitemlist(outline);
    trimpass(outline);
  }
}

namespace {

struct zextent {
  float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
  void add(zcoord_tag p) {
    x0 = std::fmin(x0, p.x), x1 = std::fmax(x1, p.x);
    y0 = std::fmin(y0, p.y), y1 = std::fmax(y1, p.y);
  }
};

zextent extentof(const zitem* list) {
  zextent e;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zcoord_tag a{0, 0}, b{0, 0};
    itemstartpt(i, &a);
    itemendpt(i, &b);
    e.add(a);
    e.add(b);
  }
  return e;
}

}  // namespace

void splitholerays(const zholesec* holes, zitem* outline) {
  if (outline == nullptr || holes == nullptr) return;
  const zextent box = extentof(outline);
  const float h = box.y1 - box.y0;
  const float m = h / 4 < 25 ? h / 4 : h / 60 > 25 ? h / 60 : 25.0f;
  // The holes that are not to the right of another hole at their height.
  struct zkept {
    const zholesec* hole;
    zextent e;
  };
  std::vector<zkept> kept;
  for (const zholesec* hs = holes; hs != nullptr; hs = hs->next) {
    if (hs->items == nullptr) continue;
    const zextent e = extentof(hs->items);
    if (kept.empty()) {
      kept.push_back({hs, e});
      continue;
    }
    int last = -1;
    bool right = false;
    for (size_t k = 0; k < kept.size(); ++k) {
      if (e.y1 < kept[k].e.y0 || e.y0 > kept[k].e.y1) continue;
      last = static_cast<int>(k);
      right = right || e.x0 > kept[k].e.x0;
    }
    if (last < 0) kept.push_back({hs, e});
    else if (!right) kept[static_cast<size_t>(last)] = {hs, e};
  }
  for (const zkept& k : kept) {
    zcoord_tag l{1e30f, 0};
    for (const zitem* i = k.hole->items; i != nullptr; i = i->next) {
      zcoord_tag p{0, 0};
      itemendpt(i, &p);
      if (p.x < l.x) l = p;
    }
    zlineitem* ray = newlinexy(l.x, l.y, box.x0 - 1, l.y);
    zitem* best = nullptr;
    zcoord_tag hit{0, 0};
    for (zitem* i = outline; i != nullptr; i = i->next) {
      zcoord_tag a{0, 0}, b{0, 0};
      itemstartpt(i, &a);
      itemendpt(i, &b);
      if (!(a.y > l.y + m && b.y < l.y - m)) continue;
      int16_t count = 0;
      zcoord_tag p1{0, 0}, p2{0, 0};
      iintersect_impl(&ray->geom, &asline(i)->geom, &count, &p1, &p2);
      for (int c = 0; c < count && c < 2; ++c) {
        const zcoord_tag p = c == 0 ? p1 : p2;
        if (p.x <= l.x - 0.005f && (best == nullptr || p.x > hit.x)) {
          best = i;
          hit = p;
        }
      }
    }
    zitem* r = ray;
    ideleteitem_impl(&r);
    if (best == nullptr) continue;
    zitem* after = best->next;
    best->next = nullptr;
    zitem* copy = icopyitemlist_impl(best, nullptr);
    best->next = copy;
    copy->next = after;
    setitemend(1, &hit, best);
    setitemend(2, &hit, copy);
  }
}
