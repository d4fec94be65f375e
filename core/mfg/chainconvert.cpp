// A chain of rule items converted to a tooling rule type: a closed chain is
// offset by the width, the sign chosen by its orientation so that both
// orientations move to the same side, then retyped; an open chain is only
// retyped, with the decision's point value.
#include "core/mfg/chainconvert.h"

#include <cmath>

#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"

namespace {

bool isrule(const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; }

void retype(zitem* list, int fromtype, int totype) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!isrule(i)) continue;
    int16_t& t = ashdr(i)->typecode;
    if (t == fromtype)
      t = static_cast<int16_t>(totype);
    else if (fromtype == 92 && t == 95)
      t = 177;
    else if (fromtype == 12 && totype == 171 && t == 4)
      t = 171;
  }
}

}  // namespace

void convertchain(zitem** chain, int fromtype, int totype, float width, int16_t pointage) {
  if (chain == nullptr || *chain == nullptr) return;
  zcoord_tag s{}, e{};
  chainends(*chain, &s, &e);
  const bool closed = std::fabs(s.x - e.x) <= 0.005f && std::fabs(s.y - e.y) <= 0.005f;
  if (!closed) {
    for (zitem* i = *chain; i != nullptr; i = i->next) {
      if (!isrule(i)) continue;
      ashdr(i)->typecode = static_cast<int16_t>(totype);
      if (i->type == ITEM_LINE) asline(i)->pointage = pointage;
      else asbezier(i)->pointage = pointage;
    }
    return;
  }
  const float d = calcchainarea(*chain) < 0 ? -width : width;
  offsetclosedchain(d, 0, chain);
  retype(*chain, fromtype, totype);
}
