#include "core/fold/meshoutline.h"

#include <cmath>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/model/item.h"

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
