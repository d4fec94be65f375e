/*
 * Puts labels on plotted items in channel coordinates. drawpathlabel finds the middle and
 * direction of a line, arc or Bezier, turns the text upright, drops it if it is too long or out of
 * sight, and hands it to plottext. drawnumberlabel leaves the placing to plotitemnumber and
 * receives the text back through a callback. Both take their text height from channelmarkersize.
 */
#include "korvid/pathlabels.h"

#include <algorithm>
#include <cmath>

#include "core/geom/points.h"
#include "core/model/item.h"
#include "korvid/context.h"
#include "korvid/outdevices.h"
#include "korvid/plotqueue.h"
#include "plot/channels.h"
#include "plot/markers.h"

namespace {

constexpr float kPi = 3.14159265f;
// Texts are about this much wider than high per letter.
constexpr float kLetterWidth = 0.7f;

}  // namespace

void bezierpointat(float t, const zcoord_tag p[4], zcoord_tag* point, zcoord_tag* tangent) {
  // Either output may be null. The tangent is the derivative, so it can be zero where control
  // points coincide; callers must check its length before dividing.
  const float u = 1 - t;
  if (point != nullptr)
    *point = {u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
              u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y};
  if (tangent != nullptr)
    *tangent = {3 * (u * u * (p[1].x - p[0].x) + 2 * u * t * (p[2].x - p[1].x) + t * t * (p[3].x - p[2].x)),
                3 * (u * u * (p[1].y - p[0].y) + 2 * u * t * (p[2].y - p[1].y) + t * t * (p[3].y - p[2].y))};
}

void drawpathlabel(zoutdevice* ch, const zitem* item, const char* text, int length) {
  if (ch == nullptr || item == nullptr || text == nullptr || length <= 0) return;
  zcoord_tag at{}, dir{};
  float span = 0;
  if (item->type == ITEM_LINE) {
    const zgeomline& g = asline(item)->geom;
    span = g.length;
    // Written as a negated comparison so that a NaN length is rejected too.
    if (!(span > 0) || !std::isfinite(span)) return;
    ipointonline_impl(&g, span / 2, &at);
    // The radius turned a quarter left is the direction of a counterclockwise arc; a negative
    // sweep runs the other way, so it is reversed.
    if (g.radius > 0) {
      dir = {-(at.y - g.centrey), at.x - g.centrex};
      if (g.sweep < 0) dir = {-dir.x, -dir.y};
    } else {
      dir = {g.endx - g.startx, g.endy - g.starty};
    }
  } else if (item->type == ITEM_BEZIER) {
    const zcoord_tag* p = asbezier(item)->p;
    bezierpointat(0.5f, p, &at, &dir);
    // The control polygon is never shorter than the curve, so span is an upper estimate of the
    // room.
    for (int i = 1; i < 4; ++i) span += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
  } else {
    return;
  }
  const float d = std::hypot(dir.x, dir.y);
  if (!(d > 1e-6f) || !std::isfinite(at.x) || !std::isfinite(at.y)) return;
  zview_tag* view = getcurview();
  // As high as the markers, and on the screen never below the height that
  // the one-up labels keep readable.
  float h = channelmarkersize(view, ch);
  if (ch->type == 0) h = std::max(h, 3.19f);
  // Ten letters at height 3.19 need about 22.3 units of the item's length.
  const float width = length * kLetterWidth * h;
  if (!(h > 0) || width > span) return;
  float angle = std::atan2(dir.y, dir.x);
  zcoord_tag along{dir.x / d, dir.y / d};
  // Read from left to right: a label running leftwards is turned round.
  if (along.x < -1e-6f || (std::fabs(along.x) <= 1e-6f && along.y < 0)) {
    angle += kPi;
    along = {-along.x, -along.y};
  }
  // A leftward label has angle pi, becomes 2 pi when turned and ends at 0; one subtraction is
  // enough, since the sum never exceeds 2 pi.
  if (angle > kPi) angle -= 2 * kPi;
  // A label whose middle is not on the channel is not seen (and far
  // coordinates are no business of the device).
  const zsize_tag& e = ch->extent2;
  if (at.x < e.xmin - width || at.x > e.xmax + width || at.y < e.ymin - width || at.y > e.ymax + width) return;
  const zcoord_tag normal{-along.y, along.x};
  const zcoord_tag start{at.x - along.x * width / 2 + normal.x * 0.3f * h,
                         at.y - along.y * width / 2 + normal.y * 0.3f * h};
  const ztextplace place{h, angle, 0.0f};
  plottext(view, ch, text, length, start, &place, 1);
}

void drawnumberlabel(zview_tag* view, zoutdevice* ch, const zitem* item) {
  if (ch == nullptr || item == nullptr) return;
  struct target {
    zview_tag* view;
    zoutdevice* ch;
  } out{view, ch};
  zlabelcontext context{};
  context.height = channelmarkersize(view, ch);
  if (!(context.height > 0.0f)) return;
  context.clip = &ch->extent2;
  context.user = &out;
  // The callback captures nothing and finds view and channel through user. They sit in a local, so
  // it must not be called after this function returns.
  context.textout = [](void* user, const char* text, int length, zcoord_tag at, float height, int kind) {
    const target* t = static_cast<const target*>(user);
    const ztextplace place{height, 0.0f, 0.0f};
    plottext(t->view, t->ch, text, length, at, &place, kind);
  };
  plotitemnumber(&context, item, nullptr, 0);
}
