// The fill output of graphics sections and the geometry stage.
//
// Devices that fill take the items of a filled section as they come: the
// search hands them out unchanged while its fill code is 10 or more. What
// the fill output must do itself is end the fill with the section, so that
// the items after it are post-processed again; it therefore notes the
// search and the level the filled section's reference was handed out at,
// and the end marker that brings the walk back to that level closes it.
#include "core/geom/outputgeom.h"

#include "core/geom/boxclip.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/outstages.h"
#include "core/model/search.h"

namespace {

constexpr int16_t kOutlineFillClass = 1000;
constexpr int16_t kOutlineFillCode = 10;

// The one fill in progress: searches run one at a time and a filled
// section's content is never post-processed, so fills do not nest.
struct zfillnote {
  zsearch* search;
  int16_t level;
};
zfillnote gfill{};

void endfill() {
  if (gfill.search != nullptr) {
    gfill.search->fillcode = 0;
    gfill.search->fillclass = 0;
  }
  gfill = zfillnote{};
}

}  // namespace

void notesectionstroke(zsearch* search, int classcode, int strokecode) {
  if (search == nullptr) return;
  search->fillclass = static_cast<int16_t>(classcode);
  search->fillcode = static_cast<int16_t>(strokecode);
  gfill.search = search;
  gfill.level = search->sectionlevel;
}

void notefillitem(bool /*first*/, bool /*last*/, zitem** slot) {
  const zitem* item = *slot;
  if (item == nullptr || item->type != ITEM_SECEND) return;
  zsearch* s = gfill.search;
  // A note left by a search that has since ended or been reset is stale.
  if (s == nullptr || s->fillcode < 10) {
    gfill = zfillnote{};
    return;
  }
  if (s->sectionlevel <= gfill.level) endfill();
}

void filloutlinechain(zsearch* search, zitem** chain) {
  if (search == nullptr || chain == nullptr) return;
  const zfillnote saved = gfill;
  const int16_t level = search->sectionlevel;
  const int16_t code = search->fillcode;
  const int16_t cls = search->fillclass;
  notesectionstroke(search, kOutlineFillClass, kOutlineFillCode);
  zitem* in = *chain;
  zitem* out = nullptr;
  zitem* tail = nullptr;
  while (in != nullptr) {
    zitem* item = in;
    in = in->next;
    item->next = nullptr;
    notefillitem(true, false, &item);
    if (item != nullptr) appenditemtail(item, &out, &tail);
  }
  *chain = out;
  search->sectionlevel = level;
  search->fillcode = code;
  search->fillclass = cls;
  gfill = saved;
}

void geometrystage(zoutstage* stage, const zitem* input) {
  if (stage == nullptr || input == nullptr) return;
  auto* nesting = static_cast<zclipnesting*>(stage->data);
  if (nesting == nullptr) return;
  zcliptarget target{};
  target.wholelevel = nesting->wholelevel;
  target.depth = nesting->depth;
  target.out = stage->first;
  lastitem(stage->first, &target.tail);
  target.box = stage->clipbox;
  cliptotarget(&target, input);
  stage->first = target.out;
  nesting->wholelevel = target.wholelevel;
  nesting->depth = target.depth;
}
