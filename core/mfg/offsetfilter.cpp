// The offset filter of copying commands: the lines, arcs and Beziers of each
// outermost section of a search are gathered and handed on as one group,
// offset sideways by the stage's distance.
#include <cmath>

#include "core/geom/bezierexpand.h"
#include "core/geom/mergechains.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/countertune.h"
#include "core/mfg/offsets.h"
#include "core/mfg/toolstages.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/outstages.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;

struct zoffsetfilter {
  zitem* gathered = nullptr;
  int16_t depth = 0;
  uint8_t extend = 0;
  float distance = 0.0f;
};

void append(zoutstage* st, zitem* item) { iappitemlist_impl(item, &st->first); }

// The gathered chain offset and handed on in a group of its own.
void handon(zoutstage* st, zoffsetfilter* f) {
  zitem* list = f->gathered;
  f->gathered = nullptr;
  if (std::fabs(f->distance) > kTol) {
    if (haskey(KEY_SN) || haskey(KEY_CP)) {
      // "CP" offsets as a counter plate, at the cut offset of the counter
      // settings; with no cut offset set there the counter outline would
      // vanish, so the loops are offset by the command's own distance.
      const float cut = countertune().cutoffset;
      const int counter = haskey(KEY_CP) && std::isfinite(cut) && cut > kTol ? 1 : 0;
      zitem* result = nullptr;
      offsetloops(counter, f->extend, f->distance, list, &result);
      idelitemlist_impl(&list);
      list = result;
    } else {
      offsetanychain(f->distance, f->extend, &list);
    }
    // An offset that fails gives nothing to hand on; the search goes on.
    if (!msgok()) {
      clearmsg();
      idelitemlist_impl(&list);
      return;
    }
  }
  if (list == nullptr) return;
  if (gwork->parsedcmd.cmdcode == VERB_FOLLOW || haskey(KEY_LOOP)) mergechain(list, 0, kTol);
  append(st, newsectionitem());
  append(st, list);
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  append(st, end);
}

}  // namespace

void setupoffsetfilter(zoutstage* st) {
  freeoffsetfilter(st);
  auto* f = new zoffsetfilter;
  f->extend = haskey(KEY_EXTEND) ? 1 : 0;
  f->distance = st->parameter;
  st->data = f;
  st->state = 2;
}

void runoffsetfilter(zoutstage* st, const zitem* input) {
  auto* f = static_cast<zoffsetfilter*>(st->data);
  if (input == nullptr || f == nullptr) return;
  switch (input->type) {
    case ITEM_LINE:
      iappitemlist_impl(icopyitem_impl(input), &f->gathered);
      return;
    case ITEM_BEZIER: {
      zitem* pieces = icopyitem_impl(input);
      expandbeziers(getcurdoc(), &pieces);
      iappitemlist_impl(pieces, &f->gathered);
      return;
    }
    case ITEM_SECTION:
      ++f->depth;
      if (f->depth > 1 && (gwork->parsedcmd.cmdcode == VERB_KERF || gwork->parsedcmd.cmdcode == VERB_TRANSFORM))
        setmsg("UILDAT");
      return;
    case ITEM_SECEND:
      --f->depth;
      if (f->depth <= 0 && f->gathered != nullptr) handon(st, f);
      if (f->depth < 0) f->depth = 0;
      return;
    default:
      setmsg("UILDAT");
      return;
  }
}

void freeoffsetfilter(zoutstage* st) {
  auto* f = static_cast<zoffsetfilter*>(st->data);
  if (f == nullptr) return;
  idelitemlist_impl(&f->gathered);
  delete f;
  st->data = nullptr;
}
