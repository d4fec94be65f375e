/*
 * Builds markers, clipped curves and stroke text out of temporary geometry records and sends them
 * to plotitem, with Bezier pieces of glyphs going to plotbezier. Marker sizes come from the
 * channel, so plotmarker first maps the position, then measures everything else in output
 * coordinates. Items made on the way are freed here, piece by piece or glyph by glyph. The drag
 * entry at the end wraps plotmarker in exclusive-or drawing when the window shows feedback.
 */
#include "plot/markers.h"

#include <cmath>

#include "core/geom/itempieces.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/engineutil.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "korvid/dragpaint.h"
#include "korvid/outdevices.h"
#include "korvid/screendraw.h"
#include "korvid/viewmarkers.h"
#include "plot/channels.h"
#include "plot/patterns.h"
#include "plot/plotstate.h"

namespace {

struct zmarker {
  zview_tag* view;
  zoutdevice* ch;
  float d;
  zcoord_tag c;
};

// A negative radius marks the record as straight. The length is filled in as well, because the
// record goes to plotitem without any further preparation.
void straight(zview_tag* view, zoutdevice* ch, int code, zcoord_tag a, zcoord_tag b) {
  zgeomline g{};
  g.radius = -1.0f;
  g.startx = a.x;
  g.starty = a.y;
  g.endx = b.x;
  g.endy = b.y;
  g.length = std::hypot(b.x - a.x, b.y - a.y);
  plotitem(view, ch, &g, code);
}

// Start and end coincide at the lowest point of the circle, so only the sweep of two pi tells a
// full turn from an empty arc.
void circle(const zmarker& m, int code, float r) {
  zgeomline g{};
  g.radius = r;
  g.centrex = m.c.x;
  g.centrey = m.c.y;
  g.startx = g.endx = m.c.x;
  g.starty = g.endy = m.c.y - r;
  g.sweep = 6.2831855f;
  g.length = 6.2831855f * r;
  plotitem(m.view, m.ch, &g, code);
}

void markerline(const zmarker& m, float x1, float y1, float x2, float y2) {
  straight(m.view, m.ch, 1, {m.c.x + x1, m.c.y + y1}, {m.c.x + x2, m.c.y + y2});
}

}  // namespace

// On non-screen channels with the flag set, the size is 2.3 percent of the clip height with a
// ceiling of 2.6: a height of 100 gives 2.3, a height of 200 gives 2.6.
float channelmarkersize(zview_tag* view, const zoutdevice* ch) {
  if (ch == nullptr || ch->flags[1] == 0) return 2.6f;
  if (ch->type != 0) {
    const float size = 0.023f * (ch->extent2.ymax - ch->extent2.ymin);
    return size < 2.6f ? size : 2.6f;
  }
  const zscreenstate* s = view != nullptr ? view->screenstate : nullptr;
  return igetmarkersize_impl(s != nullptr ? &s->wnd : nullptr);
}

void plotpointline(zview_tag* view, zoutdevice* ch, int code, zcoord_tag a, zcoord_tag b) {
  straight(view, ch, code, a, b);
}

void plotmarker(zview_tag* view, zoutdevice* ch, int kind, float angle, zcoord_tag position,
                const ztransform_tag* transform) {
  if (ch == nullptr) return;
  zcoord_tag p = position;
  if (transform != nullptr) transpoint(position.x, position.y, transform, &p);
  if (ch->type != 0) {
    const zsize_tag& e = ch->extent2;
    // The test is on the mapped centre alone: a marker centred just inside the edge is drawn
    // whole, one centred outside is dropped whole.
    if (p.x < e.xmin - 0.005f || p.x > e.xmax + 0.005f || p.y < e.ymin - 0.005f || p.y > e.ymax + 0.005f) return;
  }
  const float d = channelmarkersize(view, ch);
  const zmarker m{view, ch, d, p};
  switch (kind) {
    case 0:
      circle(m, 1, 0.9f * d);
      circle(m, 1, 0.55f * d);
      break;
    case 1:
      // Written as a negated comparison so that a NaN angle also gets the diamond instead of an
      // arrow.
      if (!(angle < kNoMarkerAngle)) {
        const float a = 0.6f * d;
        markerline(m, -a, 0, 0, -a);
        markerline(m, 0, -a, a, 0);
        markerline(m, a, 0, 0, a);
        markerline(m, 0, a, -a, 0);
      } else {
        const float scale = transform != nullptr ? iscalefact_impl(transform) : 1.0f;
        // The tail is placed in source coordinates and then mapped, so the arrow turns and mirrors
        // with the transform. Dividing by the scale keeps its drawn length at 1.6 d.
        const float len = 1.6f * d / (scale > 0.0f ? scale : 1.0f);
        zcoord_tag tail{position.x - len * std::cos(angle), position.y - len * std::sin(angle)};
        if (transform != nullptr) transpoint(tail.x, tail.y, transform, &tail);
        // The tail-to-tip vector turned by a right angle. The two strokes start 0.3 of the arrow
        // length to either side of the tail and meet at the tip.
        const zcoord_tag v{-(p.y - tail.y), p.x - tail.x};
        straight(view, ch, 1, {tail.x + 0.3f * v.x, tail.y + 0.3f * v.y}, p);
        straight(view, ch, 1, {tail.x - 0.3f * v.x, tail.y - 0.3f * v.y}, p);
      }
      break;
    case 2:
      markerline(m, 0, -0.7f * d, 0, 0.7f * d);
      markerline(m, -0.7f * d, 0, 0.7f * d, 0);
      break;
    case 3:
      circle(m, 7, 0.65f * d);
      break;
    case 4:
      circle(m, 7, 0.8f * d);
      circle(m, 7, 0.55f * d);
      break;
    case 5:
      circle(m, 7, 0.85f * d);
      // The text routine adds its own inset of 0.28 and 0.35 of the size, so the letter's origin
      // ends up 0.02 d left of and 0.1 d below the centre.
      plotstroketext(view, ch, {p.x - 0.3f * d, p.y - 0.45f * d}, d, 0.0f, 0.0f, 0.0f, 1.0f, "D", 1, 7);
      break;
    default:
      break;
  }
}

void plotgeomclipped(zview_tag* view, zoutdevice* ch, const zgeomline* line, int code) {
  if (ch == nullptr) return;
  zlineitem* item = newlinexy(line->startx, line->starty, line->endx, line->endy);
  item->geom = *line;
  zitem* pieces = item;
  if (ch->type != 0 && ch->flags[1] != 0) {
    pieces = nullptr;
    iclipitem_impl(item, &ch->extent2, &pieces);
  }
  while (pieces != nullptr) {
    zitem* piece = pieces;
    // The next pointer is read before the piece is cut off and deleted. Unclipped, the list is
    // just the one temporary item, so both cases share this loop.
    pieces = pieces->next;
    piece->next = nullptr;
    if (piece->type == ITEM_LINE) plotitem(view, ch, &asline(piece)->geom, code);
    saveplotmessage();
    ideleteitem_impl(&piece);
  }
}

void plotstroketext(zview_tag* view, zoutdevice* ch, zcoord_tag start, float size, float angle, float slant,
                    float spacing, float widthscale, const char* text, int length, int code) {
  if (ch == nullptr || text == nullptr || length <= 0) return;
  const float s = size / 9.144f;
  const float ca = std::cos(angle), sa = std::sin(angle);
  const float w = widthscale;
  const float sh = std::tan(slant);
  // Glyph units: scaled by s, x stretched by the width scale and sheared by
  // the slant, then turned by the angle.
  ztransform_tag g{};
  // Only the translation changes from glyph to glyph. With no angle or slant the matrix is plain
  // scaling, and a size of 9.144 at width scale 1 draws glyph units one to one.
  g.m11 = s * w * ca;
  g.m12 = s * (sh * ca - sa);
  g.m21 = s * w * sa;
  g.m22 = s * (sh * sa + ca);
  zcoord_tag origin{start.x + 0.28f * size * ca - 0.35f * size * sa, start.y + 0.28f * size * sa + 0.35f * size * ca};
  // Step from one glyph origin to the next along the text direction: size 10, spacing 0.1 and
  // width scale 1 give 11.
  const float advance = size * (1 + spacing) * w;
  for (int i = 0; i < length && msgok(); ++i) {
    float extent[2];
    zitem* items = nullptr;
    strokeglyph(static_cast<unsigned char>(text[i]), extent, &items);
    g.tx = origin.x;
    g.ty = origin.y;
    for (zitem* it = items; it != nullptr; it = it->next) {
      itranspitem_impl(&g, it);
      if (it->type == ITEM_LINE) plotitem(view, ch, &asline(it)->geom, code);
      else if (it->type == ITEM_BEZIER) plotbezier(view, ch, it, code);
    }
    idelitemlist_impl(&items);
    if (i + 1 < length) {
      origin.x += advance * ca;
      origin.y += advance * sa;
    }
  }
}

// ---- the drag painters' marker of the command layer

void drawviewmarker(zview_tag* view, zwnddata_tag* window, int kind, float x, float y, float value,
                    const ztransform_tag* transform) {
  if (view == nullptr) return;
  (void)window;
  zoutdevice* ch = viewchannel(view);
  if (ch == nullptr) return;
  // Feedback markers are drawn twice to be taken away: exclusive-or.
  const bool feedback = window != nullptr && window->markerdrawing != 0;
  if (feedback) setxordrawing(1);
  plotmarker(view, ch, kind, value, {x, y}, transform);
  // Batched lines must go out while exclusive-or is still on; flushed later, they would be drawn
  // in the normal mode and a second call could not remove them.
  flushpolyline();
  if (feedback) setxordrawing(0);
}
