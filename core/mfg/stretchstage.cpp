// The stretch output stage: the output of a plot or save stretched to the
// size asked for. The first section marker that comes through with an
// extent (the plotted section's) fixes the stretch: its extent keeps its
// lower left corner and takes the stage's width and height. Under a
// stretch that is not the same across as up, arcs are no longer circles:
// they come out as circular pieces that stay within the stage's step of
// the stretched arc.
#include <cmath>
#include <cstring>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/arctransforms.h"
#include "core/mfg/outputslot.h"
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

// The arc stretched: mapped, then rebuilt on the stretched curve through
// the scaled output (pieces within the step of it, bridges spread over
// them; an arc a point tool of the running output cuts becomes its mark).
void stretcharc(const zoutstage* st, const zstretch& s, const zitem* arc, zitem** out) {
  zitem* moved = icopyitem_impl(arc);
  if (moved == nullptr) return;
  moved->next = nullptr;
  transline(&s.t, asline(moved));
  zscaledoutput channel;
  channel.sx = s.sx;
  channel.sy = s.sy;
  channel.tolerance = st->step > 0.0f ? st->step : 0.0254f;
  channel.tooling = outputtoolingslot();
  outputscaledarc(&channel, moved);
  ideleteitem_impl(&moved);
  *out = channel.first;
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
      (std::fabs(s.sx - s.sy) > kSameScale * std::fmax(std::fabs(s.sx), std::fabs(s.sy)) ||
       ispointtoolarc(outputtoolingslot(), input))) {
    stretcharc(stage, s, input, &out);
    if (out == nullptr) return;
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
