/*
 * Builds a closed outline round a rule chain and swaps it in only when its ends really meet.
 */
#include "core/style/ruleoutline.h"

#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/loopwindows.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kTol = 0.005f;

bool closes(const zitem* list) {
  if (list == nullptr) return false;
  zcoord_tag s{}, e{};
  chainends(list, &s, &e);
  return std::fabs(s.x - e.x) <= kTol && std::fabs(s.y - e.y) <= kTol;
}

}  // namespace

void ruleoutlineof(float width, int, int, int, int, zitem** chain, int* failed) {
  // Failure is reported up front, so each early return leaves it set with the chain unchanged.
  if (failed != nullptr) *failed = 1;
  if (chain == nullptr || *chain == nullptr || !(width > kTol)) return;
  zitem* outline = circlechain(*chain, width / 2);
  clearmsg();
  if (outline == nullptr || !closes(outline)) {
    idelitemlist_impl(&outline);
    return;
  }
  // The old chain is freed only after the new outline has passed the closing test.
  idelitemlist_impl(chain);
  *chain = outline;
  if (failed != nullptr) *failed = 0;
}
