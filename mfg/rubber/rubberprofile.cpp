#include "mfg/rubber/rubberprofile.h"

#include <cmath>

#include "core/geom/primitives.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "mfg/rubber/rubber.h"

namespace {

constexpr float kDegree = 0.01745329f;

struct steps {
  float g, f, h, a1, a2;
};

steps stepsof(const zRubberParams* p, bool setb, int edgeclass) {
  steps s{};
  if (setb) {
    s = {p->creaseBaseB, p->creaseBaseB + p->creaseStep1B, 0, p->creaseAngle1B * kDegree, p->creaseAngle2B * kDegree};
    s.h = s.f + p->creaseStep2B;
  } else {
    s = {p->creaseBaseA, p->creaseBaseA + p->creaseStep1A, 0, p->creaseAngle1A * kDegree, p->creaseAngle2A * kDegree};
    s.h = edgeclass > 20 ? p->creaseBaseB + p->creaseStep1B + p->creaseStep2B : s.f + p->creaseStep2A;
  }
  return s;
}

void lengths(const steps& s, float* m, float* l) {
  *m = s.a1 < 0.005f ? 0.0f : (s.f - s.g) * std::cos(s.a1) / std::sin(s.a1);
  *l = s.a2 < 0.00001f ? *m : *m + (s.h - s.f) * std::cos(s.a2) / std::sin(s.a2);
}

}  // namespace

void appendlineto(zcoord_tag point, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  const zitem* last = laserpath::tailof(*list);
  appenditem(list, laserpath::straightcopy(last, laserpath::endof(last), point));
}

void profilesteps(const zRubberParams* params, const zrubbercontext* layout, float length, int edgeclass, int side,
                  int end, float* m, float* l, float* g, float* f, float* h) {
  const bool flat = layout != nullptr && layout->covermode != 0 && layout->coverflag == 0;
  if (flat) {
    *g = *f = *h = params->flatWidth;
    *m = *l = 0;
    return;
  }
  bool setb = edgeclass > 20 && (side != 0 || (end == 0 && edgeclass > 21) || (end == 1 && edgeclass < 23));
  steps s = stepsof(params, setb, edgeclass);
  lengths(s, m, l);
  const float c = length / 2;
  if (c < *l && edgeclass > 20 && !setb) {
    s = stepsof(params, true, edgeclass);
    lengths(s, m, l);
  }
  if (c < *l) {
    if (c < *m) {
      s.h = s.f = s.g + c * std::tan(s.a1);
      *l = *m = c;
    } else {
      s.h = s.f + (c - *m) * std::tan(s.a2);
      *l = c;
    }
  }
  *g = s.g;
  *f = s.f;
  *h = s.h;
}

zitem* profilerubber(zdoc_tag*, const zRubberParams* params, const zrubbercontext* layout, int edgeclass,
                     const zitem*, const zitemgroup*, const zitemgroup*, const zitem* rule) {
  if (params == nullptr || rule == nullptr || rule->type != ITEM_LINE) return nullptr;
  const zgeomline& geom = static_cast<const zlineitem*>(rule)->geom;
  if (!(geom.radius <= 0.0f || geom.sweep == 0.0f)) return nullptr;
  const float length = geom.length;
  if (length <= 1.01f) return nullptr;
  float m0, l0, g0, f0, h0, m1, l1, g1, f1, h1;
  profilesteps(params, layout, length, edgeclass, 0, 0, &m0, &l0, &g0, &f0, &h0);
  profilesteps(params, layout, length, edgeclass, 0, 1, &m1, &l1, &g1, &f1, &h1);
  if (edgeclass > 20 && (m0 < 0 || l0 < 0 || m1 < 0 || l1 < 0)) {
    profilesteps(params, layout, length, edgeclass, 1, 0, &m0, &l0, &g0, &f0, &h0);
    profilesteps(params, layout, length, edgeclass, 1, 1, &m1, &l1, &g1, &f1, &h1);
  }
  const float h = std::fmax(h0, h1);
  const zcoord_tag a{geom.startx, geom.starty};
  const float ux = (geom.endx - geom.startx) / length, uy = (geom.endy - geom.starty) / length;
  const zcoord_tag n{-uy, ux};
  auto at = [&](float s, float off) { return zcoord_tag{a.x + ux * s + n.x * off, a.y + uy * s + n.y * off}; };
  const zcoord_tag points[] = {at(0, g0),          at(m0, f0),          at(l0, h),           at(length - l1, h),
                               at(length - m1, f1), at(length, g1),      at(length, -g1),     at(length - m1, -f1),
                               at(length - l1, -h), at(l0, -h),          at(m0, -f0),         at(0, -g0)};
  zitem* band = laserpath::straightcopy(rule, points[0], points[1]);
  for (size_t k = 2; k < sizeof points / sizeof points[0]; ++k) appendlineto(points[k], &band);
  appendlineto(points[0], &band);
  // Steps without chamfers leave zero-length pieces.
  for (zitem** slot = &band; *slot != nullptr;) {
    zitem* it = *slot;
    if (static_cast<zlineitem*>(it)->geom.length < 0.005f) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      slot = &it->next;
    }
  }
  const bool flat = layout != nullptr && layout->covermode != 0 && layout->coverflag == 0;
  for (zitem* it = band; it != nullptr; it = it->next) {
    zlineitem* l = static_cast<zlineitem*>(it);
    l->typecode = static_cast<int16_t>(flat ? 220 : 221);
    l->pointage = 0;
    l->bridgeset = 0;
    l->bridge = nullptr;
    l->bridgekind = 0;
  }
  return band;
}
