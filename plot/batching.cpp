/*
 * Sends lines and texts straight to the channel or, while gplot.batching is set, through a queue
 * that decides the drawing order. Each queued call first draws at most one element the queue gives
 * up and then adds its own, so elements may still be waiting after the last call; flushplotbuffer
 * draws those and has to run while the channel is still open.
 */
#include <cstring>

#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/work.h"
#include "korvid/plotqueue.h"
#include "plot/channels.h"
#include "plot/patterns.h"
#include "plot/plotstate.h"

// Batched plotting: lines and texts through the sorting queue.
namespace {

void drawqueued(zview_tag* view, zoutdevice* ch, const zplotqueuenode* node) {
  if (node->kind == 1) {
    plotpatterned(view, ch, &node->geom, node->code);
  } else {
    ztextplace place{};
    // Height and angle travel as raw float bits in two integer slots, packed the same way in
    // plottext. Copying the bytes keeps 2.5 as 2.5, where a conversion to integer would cut it to
    // 2.
    std::memcpy(&place.height, &node->placement[0], sizeof(float));
    std::memcpy(&place.angle, &node->placement[1], sizeof(float));
    plottextdirect(view, ch, node->text, node->textlength, node->anchor, &place, node->code);
  }
}

}  // namespace

void plotitem(zview_tag* view, zoutdevice* ch, const zgeomline* line, int code) {
  if (!gplot.batching) {
    plotpatterned(view, ch, line, code);
    return;
  }
  createplotqueue();
  const zplotqueuenode* due = takeplotelement(false);
  if (due != nullptr) drawqueued(view, ch, due);
  queueplotgeometry(line, code);
}

void plotbezierchords(zview_tag* view, zoutdevice* ch, const zcoord_tag* q, int pieces, int code) {
  zcoord_tag last = q[0];
  for (int i = 1; i <= pieces; ++i) {
    // With 4 pieces t runs 0.25, 0.5, 0.75, 1. At the last step u is 0, so the final chord ends on
    // q[3]; a count of zero or less draws nothing.
    const float t = static_cast<float>(i) / static_cast<float>(pieces), u = 1 - t;
    const zcoord_tag b{u * u * u * q[0].x + 3 * u * u * t * q[1].x + 3 * u * t * t * q[2].x + t * t * t * q[3].x,
                       u * u * u * q[0].y + 3 * u * u * t * q[1].y + 3 * u * t * t * q[2].y + t * t * t * q[3].y};
    zlineitem* seg = newlinexy(last.x, last.y, b.x, b.y);
    plotitem(view, ch, &seg->geom, code);
    zitem* s = seg;
    ideleteitem_impl(&s);
    last = b;
  }
}

void plottext(zview_tag* view, zoutdevice* ch, const char* text, int length, zcoord_tag position,
              const ztextplace* place, int code) {
  if (!gplot.batching) {
    plottextdirect(view, ch, text, length, position, place, code);
    return;
  }
  createplotqueue();
  const zplotqueuenode* due = takeplotelement(false);
  if (due != nullptr) drawqueued(view, ch, due);
  int32_t placement[2];
  std::memcpy(&placement[0], &place->height, sizeof(float));
  std::memcpy(&placement[1], &place->angle, sizeof(float));
  queueplottext(text, length, position, placement, nullptr, code);
}

void flushplotbuffer(zview_tag* view, zoutdevice* ch) {
  if (getplotqueue() == nullptr) return;
  for (;;) {
    const zplotqueuenode* node = takeplotelement(true);
    if (node == nullptr) break;
    drawqueued(view, ch, node);
  }
}

