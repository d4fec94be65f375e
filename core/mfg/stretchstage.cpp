// The stretch output stage: the output of a plot or save stretched to the
// size asked for. The first section marker that comes through with an
// extent (the plotted section's) fixes the stretch: its extent keeps its
// lower left corner and takes the stage's width and height. Under a
// stretch that is not the same across as up, arcs are no longer circles:
// they come out as chords that stay within the stage's step of the
// stretched arc.
#include <cmath>
#include <cstring>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/toolstages.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/outstages.h"

namespace {

struct zstretch {
  bool known = false;
  ztransform_tag t{0, 0, 1, 0, 0, 1};
  float sx = 1, sy = 1;
};

// Arcs keep their shape when the two scales agree this closely.
constexpr float kSameScale = 1e-5f;
// No arc is cut into more chords than this, whatever its size.
constexpr int kMostChords = 4096;

bool usable(const zsize_tag& e) {
  return e.xmin < UNSETEXTENT && e.xmax < UNSETEXTENT && e.xmin <= e.xmax && e.ymin <= e.ymax &&
         std::isfinite(e.xmax - e.xmin) && std::isfinite(e.ymax - e.ymin);
}

// The stretch of an extent to the stage's size; an extent without width (or
// height) is scaled across (or up) as in the other direction.
bool makestretch(const zoutstage* st, const zsize_tag& e, zstretch* s) {
  const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
  const bool across = w > 0.005f, up = h > 0.005f;
  if (!across && !up) return false;
  s->sx = across ? st->width / w : st->height / h;
  s->sy = up ? st->height / h : s->sx;
  s->t = ztransform_tag{e.xmin - s->sx * e.xmin, e.ymin - s->sy * e.ymin, s->sx, 0, 0, s->sy};
  s->known = true;
  return true;
}

// The arc as chords of the stretched arc, each within the step of it.
void chords(const zoutstage* st, const zstretch& s, const zlineitem* arc, zitem** out) {
  const zgeomline& g = arc->geom;
  const double r = g.radius * std::fmax(std::fabs(s.sx), std::fabs(s.sy));
  const double step = st->step > 0.0f ? st->step : 0.0254;
  int n = 1;
  if (r > step) {
    const double most = 2.0 * std::acos(1.0 - step / r);
    n = static_cast<int>(std::ceil(std::fabs(g.sweep) / most));
  }
  n = n < 1 ? 1 : n > kMostChords ? kMostChords : n;
  const double a0 = std::atan2(double(g.starty) - g.centrey, double(g.startx) - g.centrex);
  float px = g.startx, py = g.starty;
  zitem* tail = nullptr;
  for (int k = 1; k <= n; ++k) {
    float qx = g.endx, qy = g.endy;
    if (k < n) {
      const double a = a0 + g.sweep * double(k) / n;
      qx = static_cast<float>(g.centrex + g.radius * std::cos(a));
      qy = static_cast<float>(g.centrey + g.radius * std::sin(a));
    }
    zlineitem* c = newlinexy(px, py, qx, qy);
    c->itemnum = arc->itemnum;
    c->typecode = arc->typecode;
    c->pointage = arc->pointage;
    transline(&s.t, c);
    appenditemtail(c, out, &tail);
    px = qx, py = qy;
  }
}

}  // namespace

void stretchstage(zoutstage* stage, const zitem* input) {
  if (stage == nullptr || input == nullptr) return;
  if (stage->data == nullptr) stage->data = new zstretch;
  zstretch& s = *static_cast<zstretch*>(stage->data);
  if (!s.known && input->type == ITEM_SECTION) {
    const zsize_tag& e = static_cast<const zsectionitem*>(input)->extent;
    if (usable(e)) makestretch(stage, e, &s);
  }
  zitem* out = nullptr;
  if (s.known && input->type == ITEM_LINE && static_cast<const zlineitem*>(input)->geom.radius > 0.0f &&
      std::fabs(s.sx - s.sy) > kSameScale * std::fmax(std::fabs(s.sx), std::fabs(s.sy))) {
    chords(stage, s, static_cast<const zlineitem*>(input), &out);
  } else {
    out = icopyitem_impl(input);
    if (!msgok()) {
      idelitemlist_impl(&out);
      return;
    }
    if (out == nullptr) return;
    if (s.known) {
      itranspitem_impl(&s.t, out);
      // A section's box goes with what it holds.
      if (out->type == ITEM_SECTION && assection(out)->include == 0 && usable(assection(out)->extent))
        itransextent_impl(&s.t, &assection(out)->extent, &assection(out)->extent);
    }
  }
  iappitemlist_impl(out, &stage->first);
}

void freestretchstage(zoutstage* stage) {
  if (stage == nullptr) return;
  delete static_cast<zstretch*>(stage->data);
  stage->data = nullptr;
}
