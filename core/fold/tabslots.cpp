#include "core/fold/tabslots.h"

#include <cmath>

#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"

using namespace vec3;

void tabslotaxis(zfolddesign* design, const ztabslot* e, bool usewidth, ztabslotaxis* out, zpt3 corners[4]) {
  const float f = std::fmax(2.0f, 0.5f * (usewidth && e->kind > 3 ? e->width : e->depth));
  const float px = e->direction[1], py = -e->direction[0];
  const float p1[2] = {e->position[0] - f * px, e->position[1] - f * py};
  const float p2[2] = {e->position[0] + f * px, e->position[1] + f * py};
  zpt3 a{}, b{}, c{}, n{}, unused{};
  getfacepoint3d(design, e->face, p1, &a, &unused);
  getfacepoint3d(design, e->face, p2, &b, &unused);
  getfacepoint3d(design, e->face, e->position, &c, &n);
  if (e->kind == 1 || e->kind == 3) c = e->centre;
  zpt3 across = unit(sub(b, a), 1e-7f);
  zpt3 along = unit(cross(across, n), 1e-7f);
  if (e->kind <= 3) {
    if (e->kind == 3) across = e->direction3d;
    a = c;
    b = add(a, mul(across, 2.0f * f));
  }
  *out = {c, n, along, across, {a, b}};
  if (corners != nullptr) {
    const zpt3 h = mul(along, 0.5f * e->length);
    corners[0] = sub(a, h);
    corners[1] = add(a, h);
    corners[2] = add(b, h);
    corners[3] = sub(b, h);
  }
}

void tabslotframe(zfolddesign* design, const ztabslot* e, int corner, ztabslotframe* out) {
  ztabslotaxis x{};
  tabslotaxis(design, e, false, &x, nullptr);
  const zpt3 l = x.along, c = x.across, n = x.normal;
  const zpt3 ml = mul(l, -1.0f), mc = mul(c, -1.0f), mn = mul(n, -1.0f);
  corner &= 3;
  if (e->kind < 4) {
    const zpt3 frames[4][3] = {{l, c, n}, {n, c, ml}, {ml, c, mn}, {mn, c, l}};
    for (int i = 0; i < 3; ++i) out->axes[i] = frames[corner][i];
    out->origin = x.centre;
    return;
  }
  // A slot through the board has only two ways in.
  if (e->kind == 5) corner &= 2;
  const zpt3 frames[4][3] = {{l, n, mc}, {ml, mn, mc}, {ml, n, c}, {l, mn, c}};
  for (int i = 0; i < 3; ++i) out->axes[i] = frames[corner][i];
  out->origin = sub(x.centre, mul(out->axes[1], 0.5f * design->caliper()));
}

int lineintersect2d(const float a[2], const float da[2], const float b[2], const float db[2], float out[2]) {
  const float d = da[0] * db[1] - da[1] * db[0];
  if (std::fabs(d) < 0.01f) return 0;
  const float t = ((b[0] - a[0]) * db[1] - (b[1] - a[1]) * db[0]) / d;
  out[0] = a[0] + da[0] * t;
  out[1] = a[1] + da[1] * t;
  return 1;
}
