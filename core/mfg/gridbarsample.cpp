// The profile of a grid bar drawn into a calc text's box: the bar's centre
// line scaled into the box, offset by half the bar's width to both sides
// and closed across both ends.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/blanking.h"
#include "core/mfg/calctexts.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPi = 3.14159265f;

zitem* ruleline(float sx, float sy, float ex, float ey) {
  const zcoord_tag p{sx, sy}, q{ex, ey};
  zitem* out = nullptr;
  newruleline(&p, &q, 24, 1, &out);
  return out;
}

}  // namespace

// Takes over the text: once it is non-null it is deleted and the caller's pointer cleared, even
// when the result is null. The returned list belongs to the caller.
zitem* gridbarsample(const char* request, ztextitem** text) {
  if (text == nullptr || *text == nullptr) return nullptr;
  // Starts inverted, so an extent that was never filled in fails the min/max test below. It must
  // be measured before the text is deleted.
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  iitemextent_impl(*text, &box);
  zitem* t = *text;
  ideleteitem_impl(&t);
  *text = nullptr;
  int entry = 0;
  // The entry number, counted from 1, is read after the first eight characters of the request.
  if (request == nullptr || std::strlen(request) < 8 || std::sscanf(request + 8, "%d", &entry) != 1) return nullptr;
  const zgridcache* cache = gridbarshapes();
  clearmsg();
  if (cache == nullptr || entry < 1 || entry > static_cast<int>(cache->shapes.size())) return nullptr;
  if (!(box.xmin <= box.xmax && box.ymin <= box.ymax)) return nullptr;
  const zgridshape& s = cache->shapes[static_cast<size_t>(entry - 1)];
  // The smaller ratio lets the bar fit both ways: a 50 by 40 bar in a 100 by 20 box gets
  // min(20/40, 100/50) = 0.5. The floors keep a flat bar from dividing by zero.
  const float f = std::fmin((box.ymax - box.ymin) / std::fmax(s.extheight, 0.005f),
                            (box.xmax - box.xmin) / std::fmax(s.extwidth, 0.005f));
  if (!(f > 1e-10f)) return nullptr;
  float x = (box.xmin + box.xmax) / 2 - f * s.centrex, y = (box.ymin + box.ymax) / 2 - f * s.centrey;
  const float startx = x, starty = y, startdir = s.direction;
  float dir = s.direction;
  zitem* centre = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k < s.segments.size(); ++k) {
    const zgridsegment& g = s.segments[k];
    const float ex = x + f * g.linelength * std::cos(dir), ey = y + f * g.linelength * std::sin(dir);
    appenditemtail(ruleline(x, y, ex, ey), &centre, &tail);
    x = ex;
    y = ey;
    if (k + 1 < s.segments.size()) {
      const zgridsegment& next = s.segments[k + 1];
      // Folded into -pi to pi, so a turn of 3pi/2 becomes -pi/2 and its sign gives the side of the
      // arc's centre.
      float turn = std::remainder(g.turn, 2 * kPi);
      const float ax = x + f * next.offx, ay = y + f * next.offy;
      // Without an arc the position and direction below still advance.
      if (std::fabs(g.radius) > 0.005f && std::fabs(turn) > 1e-6f) {
        zlineitem* arc = newlinexy(x, y, ax, ay);
        arc->typecode = 24;
        // The centre line runs half a width outside the bend radius: width 4, radius 3 and scale
        // 0.5 give 2.5.
        const float r = f * (s.width / 2 + g.radius);
        const float side = turn > 0 ? 1.0f : -1.0f;
        arc->geom.radius = r;
        arc->geom.centrex = x - side * r * std::sin(dir);
        arc->geom.centrey = y + side * r * std::cos(dir);
        arc->geom.sweep = turn;
        fixarccentre(&arc->geom);
        appenditemtail(arc, &centre, &tail);
      }
      x = ax;
      y = ay;
      dir += turn;
    }
  }
  if (centre == nullptr) return nullptr;
  // Both sides of the bar, then the two ends across it.
  const float half = s.width / 2 * f;
  zitem* left = icopyitemlist_impl(centre, nullptr);
  // The right side reuses the centre line itself, so only the left needs a copy.
  zitem* right = centre;
  if (offsetchain(half, 0, 1, &left) != 0) left = nullptr;
  if (offsetchain(-half, 0, 1, &right) != 0) right = nullptr;
  clearmsg();
  zitem* out = nullptr;
  tail = nullptr;
  for (zitem* list : {left, right})
    for (zitem* i = list; i != nullptr;) {
      zitem* n = i->next;
      i->next = nullptr;
      appenditemtail(i, &out, &tail);
      i = n;
    }
  const float nx0 = -std::sin(startdir) * half, ny0 = std::cos(startdir) * half;
  appenditemtail(ruleline(startx - nx0, starty - ny0, startx + nx0, starty + ny0), &out, &tail);
  // After the loop dir is the last segment's direction, so this end is square to it.
  const float nx1 = -std::sin(dir) * half, ny1 = std::cos(dir) * half;
  appenditemtail(ruleline(x - nx1, y - ny1, x + nx1, y + ny1), &out, &tail);
  return out;
}
