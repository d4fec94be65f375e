// Runs of items along a rubber outline, as the outline check and its repair
// walk them: their lengths, whether they close, and the list they make.
#pragma once

#include <vector>

#include "core/mfg/laserhelpers.h"
#include "core/model/item.h"

namespace rubberruns {

using run = std::vector<zitem*>;

inline float lengthof(const zitem* it) { return it->type == ITEM_LINE ? asline(it)->geom.length : 0; }
inline float runlength(const run& r) {
  float l = 0;
  for (const zitem* it : r) l += lengthof(it);
  return l;
}
inline bool isclosed(const run& r) {
  return !r.empty() && laserpath::same(laserpath::endof(r.back()), laserpath::startof(r.front()));
}
// The run linked up as a list (its last item ending it).
inline zitem* linked(const run& r) {
  for (size_t k = 0; k < r.size(); ++k) r[k]->next = k + 1 < r.size() ? r[k + 1] : nullptr;
  return r.empty() ? nullptr : r.front();
}

}  // namespace rubberruns
