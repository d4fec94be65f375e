// The pockets of a counter plate: every closed area the milled items form
// is cleared on its own, so that the areas can be ordered across the plate
// in the user's milling direction.
#include <cmath>
#include <vector>

#include "core/mfg/millpaths.h"
#include "core/mfg/pocketpaths.h"

zmillpocket* pocketmillpaths(const zmillsettings* settings, const zitem* items, float toolwidth, float halfwidth) {
  if (settings == nullptr || items == nullptr) return nullptr;
  // No tool of that width can clear anything.
  if (!std::isfinite(toolwidth) || !std::isfinite(halfwidth)) return nullptr;
  const float width = std::fmax(toolwidth, 0.4f);
  const float offset = halfwidth;
  zpockettool tool{};
  tool.step = std::isnan(settings->MillingOverlap) ? 0.0f : settings->MillingOverlap;
  tool.direction = settings->MillingDirection;
  zmillpocket* head = nullptr;
  zmillpocket** tail = &head;
  for (zitem* loop : closedpocketloops(items)) {
    zitem* paths = makepocketpaths(&tool, loop, width, offset);
    // An area too narrow for the tool is left uncleared: no pocket.
    if (paths == nullptr) continue;
    *tail = new zmillpocket{paths, nullptr};
    tail = &(*tail)->next;
  }
  return head;
}
