#include "core/graphics/ruleoffsets.h"

#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

void straightenbleedarcs(zitem** chain, float limit) {
  if (chain == nullptr || *chain == nullptr) return;
  removeretraces(chain);
  const float total = listlength(*chain);
  for (zitem* i = *chain; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zgeomline& g = asline(i)->geom;
    if (g.radius > 0.0f && g.radius < limit + 0.005f && g.sweep > 0.0f && g.length < 0.2f * total) {
      g.radius = -1.0f;
      g.sweep = 0.0f;
      g.length = std::hypot(g.endx - g.startx, g.endy - g.starty);
    }
  }
}

float perruleoffset(const zitem* item, float d1, float d2, float d3, float d4) {
  if (item == nullptr || item->type != ITEM_LINE) return 0.0f;
  const zlineitem* l = asline(item);
  if (l->pointage != 1) return 0.0f;
  if (l->typecode == 1) return d2 - d1;
  if (l->typecode == 85) return d4 - d1;
  return d3 - d1;
}

void perrulebleedoutline(zitem** chain, float d1, float d2, float d3, float d4) {
  if (chain == nullptr || *chain == nullptr) return;
  const zitem* moved = nullptr;
  for (const zitem* i = *chain; i != nullptr && moved == nullptr; i = i->next)
    if (std::fabs(perruleoffset(i, d1, d2, d3, d4)) > 0.005f) moved = i;
  if (moved == nullptr) return;
  // Runs at differing distances are offset one by one through the chain
  // offsets; the run of the first moved item goes first.
  zitem* run = icopyitem_impl(moved);
  zitem* offset = offsetchaincopy(perruleoffset(moved, d1, d2, d3, d4), 0, 0, run);
  idelitemlist_impl(&run);
  idelitemlist_impl(&offset);
  if (msgok()) setmsg("NOTIMP");
}

bool chainmatches(const zitem* a, const zitem* b, float tolerance) {
  const float total = listlength(a);
  if (a == nullptr || b == nullptr || !(total > 0.0f)) return false;
  float near = 0.0f;
  for (const zitem* i = a; i != nullptr; i = i->next) {
    zcoord_tag mid{};
    igetmidpt_impl(i, &mid);
    if (idistfromlines_impl(mid, b) <= tolerance) near += itemlength(i);
  }
  return near > 0.8f * total;
}
