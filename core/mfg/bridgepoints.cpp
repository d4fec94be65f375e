#include "core/mfg/bridgepoints.h"

#include <cmath>

#include "core/geom/points.h"
#include "core/mfg/bridgedata.h"

float bridgecentre(const zbridgedata* rec, int i, float length) {
  if (rec->kind == 3) return rec->centres[i];
  const int n = rec->count;
  if (rec->kind == 2) {
    const float p = rec->centres[0];
    if (i == 0) return p;
    if (i == n - 1) return length - p;
    return (length - 2.0f * p) * static_cast<float>(i) / static_cast<float>(n - 1) + p;
  }
  return (static_cast<float>(i) + 0.5f) * length / static_cast<float>(n);
}

float getbridgepoints(const zgeomline* g, const zbridgedata* rec, int i, zcoord_tag* start,
                      zcoord_tag* end, bool snap) {
  const zcoord_tag first{g->startx, g->starty};
  const zcoord_tag last{g->endx, g->endy};
  if (i <= 0) {
    *start = first;
    *end = first;
    return 0.0f;
  }
  if (i > rec->count || i > kMaxBridges) {
    *start = last;
    *end = last;
    return g->length;
  }
  const float d = bridgecentre(rec, i - 1, g->length);
  const float h = (rec->varying != 0 ? rec->widths[i - 1] : rec->width) * 0.5f;
  const bool heldstart = d - h < 0.0f;
  const bool heldend = d + h > g->length;
  if (heldstart) *start = first;
  else ipointonline_impl(g, d - h, start);
  if (heldend) *end = last;
  else ipointonline_impl(g, d + h, end);
  if (!snap) return d;
  if (heldstart) return d + h;
  if (heldend) return d - h;
  return d;
}

float bridgeshapewidth(int shape, float w) {
  switch (shape) {
    case 1: return w;
    case 2: return w * static_cast<float>(1.0 + 2.0 * std::tan(30.0 * 3.14159265358979323846 / 180.0));
    case 4: return w * 1.8229166f;
    default: return w * 3.0f;
  }
}

void setbridgelength(zbridgedata* rec, float length) {
  if (rec->kind == 3) return;
  const int n = rec->count;
  if ((rec->kind == 1 || rec->kind == 2) && n > 0) {
    const int count = n > kMaxBridges ? kMaxBridges : n;
    if (count == 1) {
      rec->centres[0] = length * 0.5f;
    } else {
      float first = 0.0f;
      float step = 0.0f;
      if (rec->kind == 1) {
        step = length / static_cast<float>(count);
        first = step * 0.5f;
      } else {
        first = rec->centres[0];
        step = (length - 2.0f * first) / static_cast<float>(count - 1);
      }
      for (int i = 0; i < count; ++i) rec->centres[i] = first + static_cast<float>(i) * step;
    }
    for (int i = 0; i < count; ++i) rec->widths[i] = rec->width;
    rec->count = static_cast<int16_t>(count);
  } else {
    rec->count = 0;
  }
  rec->kind = 3;
}
