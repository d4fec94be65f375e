/*
 * Holds plot elements back so that they are drawn pen by pen along short moves, and places and
 * writes the number labels of items. Nodes come from one fixed pool: a queue call moves a node
 * from the free list into the circular list of its pen, and takeplotelement picks one, unlinks it
 * and puts it back on the free list while the caller still reads it. The queue is one module-wide
 * object, so createplotqueue must come before queueing; without it the queue calls return false,
 * null or zero. The label half uses none of the queue and works from the geometry of an item.
 */
#include "korvid/plotqueue.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "korvid/cmdwindows.h"
#include "korvid/context.h"
#include "korvid/textwindow.h"
#include "plot/channels.h"
#include "plot/plotstate.h"

// Each node is either on the free list or in exactly one bucket, so freecount and all the bucket
// counts add up to kPlotQueueNodes.
struct zplotqueue {
  zplotqueuenode nodes[kPlotQueueNodes];
  zplotqueuenode* freelist;
  int16_t freecount;
  zplotqueuenode* last[kPlotPens + 1];  // buckets 1..100: the last node of a circular list
  int16_t count[kPlotPens + 1];
  int16_t current;                      // 1..100, 0 none
  zcoord_tag position;
};

namespace {

// Compared with squared distances, so it stands for a distance of 0.01.
constexpr float kNear = 1e-4f;

zplotqueue* queue = nullptr;
bool labelling = false;

float distsq(zcoord_tag a, float x, float y) {
  const float dx = a.x - x, dy = a.y - y;
  return dx * dx + dy * dy;
}

zplotqueuenode* takefree() {
  if (queue == nullptr || queue->freecount <= 0 || queue->freelist == nullptr) return nullptr;
  zplotqueuenode* n = queue->freelist;
  queue->freelist = n->next;
  --queue->freecount;
  return n;
}

// Pen p goes to bucket p + 1, leaving 0 free to mean no bucket. A negative remainder is wrapped
// first: code 205 gives pen 5 and bucket 6, code -1 gives pen 99 and bucket 100.
void append(zplotqueuenode* n) {
  int pen = n->code % kPlotPens;
  if (pen < 0) pen += kPlotPens;
  const int b = pen + 1;
  zplotqueuenode*& last = queue->last[b];
  if (last == nullptr) {
    n->next = n->prev = n;
  } else {
    // last->next is the first node of the ring, so keeping only the last node gives both ends; the
    // new node goes between them and becomes the last.
    n->next = last->next;
    n->prev = last;
    last->next->prev = n;
    last->next = n;
  }
  last = n;
  ++queue->count[b];
}

}  // namespace

void createplotqueue() {
  if (queue != nullptr) return;
  queue = new zplotqueue{};
  for (int i = 0; i < kPlotQueueNodes; ++i)
    queue->nodes[i].next = i + 1 < kPlotQueueNodes ? &queue->nodes[i + 1] : nullptr;
  queue->freelist = &queue->nodes[0];
  queue->freecount = kPlotQueueNodes;
}

void freeplotqueue() {
  delete queue;
  queue = nullptr;
}

zplotqueue* getplotqueue() { return queue; }

int plotqueuefreecount() { return queue != nullptr ? queue->freecount : 0; }

zcoord_tag plotqueueposition() { return queue != nullptr ? queue->position : zcoord_tag{0.0f, 0.0f}; }

// The line is copied into the node, so the caller's may change afterwards. With false nothing was
// queued, and the caller has to take an element first.
bool queueplotgeometry(const zgeomline* line, int32_t code) {
  zplotqueuenode* n = takefree();
  if (n == nullptr) return false;
  n->code = code;
  n->kind = 1;
  n->geom = *line;
  n->textlength = 0;
  append(n);
  return true;
}

bool queueplottext(const char* text, int length, zcoord_tag point, const int32_t* placement,
                   const void* placementref, int32_t code) {
  zplotqueuenode* n = takefree();
  if (n == nullptr) return false;
  n->code = code;
  n->kind = 0;
  if (length < 0) length = 0;
  if (length > kPlotQueueText) length = kPlotQueueText;
  // The text is stored without a terminating NUL and cut at kPlotQueueText, so readers must go by
  // textlength. Of placementref only the pointer is kept; what it points to must last until the
  // element is drawn.
  if (length > 0) std::memcpy(n->text, text, static_cast<size_t>(length));
  n->textlength = static_cast<int16_t>(length);
  n->anchor = point;
  n->placement[0] = placement != nullptr ? placement[0] : 0;
  n->placement[1] = placement != nullptr ? placement[1] : 0;
  n->placementref = placementref;
  append(n);
  return true;
}

const zplotqueuenode* takeplotelement(bool flush) {
  if (queue == nullptr) return nullptr;
  if (flush ? queue->freecount >= kPlotQueueNodes : queue->freecount > 0) return nullptr;
  // The bucket in use is kept until it is empty, even when another has grown larger; only then is
  // the fullest one chosen, the lowest pen winning a tie.
  if (queue->current != 0 && queue->count[queue->current] == 0) queue->current = 0;
  if (queue->current == 0) {
    int best = 0;
    for (int b = 1; b <= kPlotPens; ++b)
      if (queue->count[b] > (best == 0 ? 0 : queue->count[best])) best = b;
    if (best == 0) return nullptr;
    queue->current = static_cast<int16_t>(best);
  }
  const int b = queue->current;
  const zcoord_tag at = queue->position;
  zplotqueuenode* chosen = nullptr;
  bool reversed = false;
  float best = 0.0f;
  zplotqueuenode* first = queue->last[b]->next;
  zplotqueuenode* n = first;
  do {
    const bool geometry = n->kind == 1;
    const float ds = geometry ? distsq(at, n->geom.startx, n->geom.starty) : distsq(at, n->anchor.x, n->anchor.y);
    if (chosen == nullptr || ds < best) {
      chosen = n;
      best = ds;
      reversed = false;
    }
    // A line may also be drawn from its end, but this is tried only when its start is not already
    // at the pen. With the pen at (0, 0), a line from (5, 0) to (1, 0) has ds 25 and de 1, so it
    // is taken reversed and leaves the pen at (5, 0).
    if (geometry && ds > kNear) {
      const float de = distsq(at, n->geom.endx, n->geom.endy);
      if (de < best) {
        chosen = n;
        best = de;
        reversed = true;
      }
    }
    // An element that starts where the pen stands cannot be bettered usefully, so the rest of the
    // ring is not searched.
    if (best <= kNear) break;
    n = n->next;
  } while (n != first);

  if (chosen->kind == 1) {
    if (reversed) reversegeomline(&chosen->geom);
    queue->position = {chosen->geom.endx, chosen->geom.endy};
  } else {
    queue->position = chosen->anchor;
  }
  // Out of its bucket and back on the free list.
  if (chosen->next == chosen) {
    queue->last[b] = nullptr;
  } else {
    chosen->prev->next = chosen->next;
    chosen->next->prev = chosen->prev;
    if (queue->last[b] == chosen) queue->last[b] = chosen->prev;
  }
  --queue->count[b];
  // The node goes to the head of the free list and is therefore the very next one to be reused:
  // the caller must finish with the result before queueing again.
  chosen->next = queue->freelist;
  queue->freelist = chosen;
  ++queue->freecount;
  // With the last element gone the next plot starts afresh, with no chosen pen and the position at
  // the origin.
  if (queue->freecount == kPlotQueueNodes) {
    queue->current = 0;
    queue->position = {0.0f, 0.0f};
  }
  return chosen;
}

// ---------------------------------------------------------------- labels

void evalcubic(float t, zcoord_tag* out, const zcoord_tag* k) {
  out->x = ((k[3].x * t + k[2].x) * t + k[1].x) * t + k[0].x;
  out->y = ((k[3].y * t + k[2].y) * t + k[1].y) * t + k[0].y;
}

// The step b either side of t is about 0.3 of length along the control polygon, at most 0.1 in t:
// a polygon of length 30 gives 0.01, one of length 2 is held at 0.1. The two points thus form a
// short chord in the direction of the curve at t.
void bezierpointpair(float t, const zcoord_tag* p, zcoord_tag* first, zcoord_tag* second) {
  auto side = [](zcoord_tag a, zcoord_tag b) { return std::hypot(b.x - a.x, b.y - a.y); };
  const float l = side(p[0], p[1]) + side(p[1], p[2]) + side(p[2], p[3]);
  float b = 0.1f;
  if (l > 0.005f) {
    b = 0.3f / l;
    if (b > 0.1f) b = 0.1f;
  }
  zcoord_tag k[4];
  k[0] = p[0];
  k[1] = {3.0f * (p[1].x - p[0].x), 3.0f * (p[1].y - p[0].y)};
  k[2] = {3.0f * (p[2].x - p[1].x) - k[1].x, 3.0f * (p[2].y - p[1].y) - k[1].y};
  k[3] = {p[3].x - p[0].x - k[1].x - k[2].x, p[3].y - p[0].y - k[1].y - k[2].y};
  evalcubic(t - b, first, k);
  evalcubic(t + b, second, k);
}

// The label stands 0.3 of its height off the middle of the line, at right angles to it. The sign s
// makes the side independent of the drawing direction for level and upright lines: above a level
// line, to the right of an upright one. With height 2, a line from (0, 0) to (10, 0) gives (5,
// 0.6).
void labelbesideline(zcoord_tag p, zcoord_tag q, float length, float height, zcoord_tag* out) {
  const float s = (q.y - p.y) * 10.0f > q.x - p.x ? 1.0f : -1.0f;
  if (length < 0.005f) {
    *out = {p.x + 0.3f * height, p.y};
    return;
  }
  const float f = height * s * 0.3f / length;
  out->x = (p.x + q.x) / 2.0f + (q.y - p.y) * f;
  const float dy = (p.x - q.x) * f;
  out->y = (p.y + q.y) / 2.0f + dy;
  // A label below the line hangs down from it, so it is lowered by up to its full height as well;
  // dy / 0.3 is that height times the slant of the line.
  if (dy < 0.0f) out->y += dy / 0.3f;
}

void itemlabelposition(const zitem* item, float height, zcoord_tag* out) {
  *out = {0.0f, 0.0f};
  if (item == nullptr) return;
  if (item->type == ITEM_LINE) {
    const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
    if (g.radius < 0.0f || g.length < 0.005f) {
      labelbesideline({g.startx, g.starty}, {g.endx, g.endy}, g.length, height, out);
      return;
    }
    // Turning the start by half the sweep about the centre gives (h, e), the vector from the
    // centre to the middle of the arc.
    const float half = g.sweep / 2.0f;
    const float sx = g.startx - g.centrex, sy = g.starty - g.centrey;
    const float h = sx * std::cos(half) - sy * std::sin(half);
    const float e = sx * std::sin(half) + sy * std::cos(half);
    // The label goes outside the arc unless the arc's middle lies clearly left of the centre,
    // where inside is the right-hand side; an arc too small for the label also gets it outside.
    // Radius 10 and height 2 give a factor of 1.06 outside and 0.94 inside.
    const float o = (h > -std::fabs(e) / 10.0f || height / 2.0f > g.radius)
                        ? (0.3f * height + g.radius) / g.radius
                        : (g.radius - 0.3f * height) / g.radius;
    out->x = g.centrex + o * h;
    out->y = g.centrey + o * e;
    const float offset = (o - 1.0f) * e;
    if (offset < 0.0f) out->y += offset / 0.3f;
    return;
  }
  if (item->type == ITEM_BEZIER) {
    const zbezieritem* b = static_cast<const zbezieritem*>(item);
    zcoord_tag first, second;
    bezierpointpair(0.5f, b->p, &first, &second);
    labelbesideline(first, second, std::hypot(second.x - first.x, second.y - first.y), height, out);
  }
}

bool labellingitem() { return labelling; }

void plotitemnumber(zlabelcontext* context, const zitem* item, const char* prefix, int prefixlength) {
  if (getcurview() == nullptr || context == nullptr || item == nullptr) return;
  // The earlier value is put back at the end, so a nested call does not end the labelling of the
  // outer one.
  const bool saved = labelling;
  labelling = true;
  const float height = context->height;
  zcoord_tag at;
  itemlabelposition(item, height, &at);
  std::string text;
  if (prefix != nullptr && prefixlength > 0) {
    text.assign(prefix, static_cast<size_t>(prefixlength));
    text += ',';
  }
  char number[24];
  std::snprintf(number, sizeof number, "%.2f", getitemnumber(item) / 100.0);
  text += number;
  const int kind = context->labelled != 0 || prefix == nullptr || prefixlength <= 0 ? 1 : 3;
  // Each character is counted as wide as it is high, so "12.34" at height 2 needs 10. A label that
  // does not fit wholly into the clip extent is left out, not cut.
  const float width = static_cast<float>(text.size()) * height;
  const zsize_tag* clip = context->clip;
  const bool inside = clip == nullptr || (at.x >= clip->xmin && at.x + width <= clip->xmax &&
                                          at.y >= clip->ymin && at.y + height <= clip->ymax);
  if (msgok() && inside) {
    if (context->textout != nullptr) {
      context->textout(context->user, text.data(), static_cast<int>(text.size()), at, height, kind);
    } else {
      // Without an output of its own the label goes to the view's channel,
      // upright, in the pen of its kind.
      zview_tag* view = getcurview();
      const ztextplace place{height, 0.0f, 0.0f};
      plottext(view, viewchannel(view), text.data(), static_cast<int>(text.size()), at, &place, kind);
    }
  }
  labelling = saved;
}

void textcellwidth(float* width) {
  // The cell width is the pixel distance between two neighbouring columns of the same row, at 0.29
  // mm a pixel: 8 pixels give 2.32.
  int32_t x1 = 0, x2 = 0, y = 0;
  celltopixel(false, 1, 1, &x1, &y);
  celltopixel(false, 1, 2, &x2, &y);
  *width = static_cast<float>(x2 - x1) * 0.29f;
}
