/*
 * Collects one extent over the numbered items and hands it to growrefreshbybox in a single call,
 * by walking a near search over the environment's section; nested sections count through their own
 * extent and are not entered.
 */
#include "core/style/redrawbox.h"

#include "core/geom/transform.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/search.h"
#include "korvid/refresh.h"

void addredrawbox(const zenviron* env, int first, int last) {
  if (env == nullptr || env->node == nullptr || last < first) return;
  zsize_tag all;
  clearextent(&all);
  zsearch* state = nullptr;
  startnearsearch(env, nullptr, 0.005f, nullptr, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    const bool marker = item->type == ITEM_SECEND || item->type == ITEM_SECTION;
    // The section itself comes first (level 0); a section inside it stands
    // for its contents by its extent.
    const bool inside = state->sectionlevel == 1;
    if (item->type == ITEM_SECTION && state->sectionlevel >= 1) skipsearchnode(state);
    // The end marker gets -1, and the test below excludes it by type as well, so a negative first
    // cannot let it in.
    const int number = item->type != ITEM_SECEND ? getitemnumber(item) : -1;
    if (item->type != ITEM_SECEND && inside && number >= first && number <= last) {
      zsize_tag e;
      itemextent(env->document, item, 1, &e);
      if (!isextentempty(&e)) unionextent(&e, &all);
    }
    // Section starts and end markers are released here even when copyitems is off; other items
    // only when the search hands out copies.
    if (marker || state->copyitems) ideleteitem_impl(&item);
  }
  // The search reports top-level coordinates already.
  if (!isextentempty(&all)) growrefreshbybox(&all);
}
