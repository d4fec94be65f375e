// The glued panels of a folded design as one stack of the overlap list:
// every stack holding a panel of a glue joint is gathered into the first
// group, and that group is ordered from its top panel down like the others.
#include <algorithm>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "core/fold/conversion3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/overlappanels.h"
#include "core/fold/stackedfaces.h"

namespace {

using zgluepairs = std::vector<std::pair<zfoldface*, zfoldface*>>;

bool glued(const zgluepairs& pairs, const zfoldface* f) {
  for (const auto& [a, b] : pairs)
    if (a == f || b == f) return true;
  return false;
}

bool covers(const zpanelentry& lower, int upper) {
  for (int c = 0; c < lower.flapcount; ++c)
    if (lower.flaps[c].panel == upper) return true;
  return false;
}

int entryof(const zpanelentry* entries, int first, int last, const zfoldface* face) {
  for (int i = first; i < last; ++i)
    if (entries[i].face == face) return i;
  return -1;
}

// Glued panels lie on one another however close they came in the folding:
// the lower of each joint loses to the upper what the votes left it, the
// upper being the one first in the group's order.
void clipgluejoints(const zgluepairs& pairs, int first, int last, zpanelentry* entries) {
  for (const auto& [a, b] : pairs) {
    int u = entryof(entries, first, last, a), l = entryof(entries, first, last, b);
    if (u < 0 || l < 0 || u == l) continue;
    if (l < u) std::swap(u, l);
    zpanelentry& upper = entries[u];
    zpanelentry& lower = entries[l];
    if (covers(lower, u) || covers(upper, l) || upper.design == nullptr) continue;
    cutvisiblepart(&upper, u, planemap(upper.design, upper.face, lower.face), &lower);
  }
}

}  // namespace

int gluestackgroups(zdoc_tag*, zfolddesign* design, zstackgroups* groups, int* members, void** joints) {
  if (joints != nullptr) *joints = nullptr;
  if (design == nullptr || groups == nullptr) return 0;
  auto* pairs = new zgluepairs;
  for (const zlinkentry* l = design->links; l != nullptr; l = l->next)
    if (l->kind == 1 && l->active != 0 && l->face != nullptr && l->partner != nullptr && l->partner->active != 0 &&
        l->partner->face != nullptr && l->partner->design == design)
      pairs->emplace_back(l->face, l->partner->face);
  const int ngroups = groups->groupcount;
  if (pairs->empty() || ngroups < 1 || static_cast<int>(groups->starts.size()) < ngroups + 1) {
    delete pairs;
    return 0;
  }
  // Stacks with a glued panel first, as one group, the others after them.
  std::vector<zstackface> order;
  std::vector<int32_t> starts{0};
  std::vector<bool> isglue(static_cast<size_t>(ngroups), false);
  for (int g = 0; g < ngroups; ++g)
    for (int32_t i = groups->starts[static_cast<size_t>(g)]; i < groups->starts[static_cast<size_t>(g) + 1]; ++i)
      if (glued(*pairs, groups->members[static_cast<size_t>(i)].face)) isglue[static_cast<size_t>(g)] = true;
  for (int g = 0; g < ngroups; ++g)
    if (isglue[static_cast<size_t>(g)])
      for (int32_t i = groups->starts[static_cast<size_t>(g)]; i < groups->starts[static_cast<size_t>(g) + 1]; ++i)
        order.push_back(groups->members[static_cast<size_t>(i)]);
  if (order.empty()) {
    delete pairs;
    return 0;
  }
  starts.push_back(static_cast<int32_t>(order.size()));
  for (int g = 0; g < ngroups; ++g) {
    if (isglue[static_cast<size_t>(g)]) continue;
    for (int32_t i = groups->starts[static_cast<size_t>(g)]; i < groups->starts[static_cast<size_t>(g) + 1]; ++i)
      order.push_back(groups->members[static_cast<size_t>(i)]);
    starts.push_back(static_cast<int32_t>(order.size()));
  }
  groups->members.swap(order);
  groups->starts.swap(starts);
  groups->groupcount = static_cast<int>(groups->starts.size()) - 1;
  if (members != nullptr) *members = static_cast<int>(groups->members.size());
  if (joints != nullptr) *joints = pairs;
  else delete pairs;
  return 1;
}

void glueoverlaporder(zdoc_tag*, zfolddesign*, void* joints, int32_t* starts, int groupcount, int members,
                      zpanelentry* entries) {
  const std::unique_ptr<zgluepairs> pairs(static_cast<zgluepairs*>(joints));
  if (starts == nullptr || entries == nullptr || groupcount < 1) return;
  const int first = starts[0], last = std::min(starts[1], members);
  if (last - first < 2) return;
  // From the top panel down; the covers of every entry follow the move.
  std::vector<int> order(static_cast<size_t>(last - first));
  std::iota(order.begin(), order.end(), first);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return entries[a].labelangle > entries[b].labelangle; });
  std::vector<int> where(static_cast<size_t>(members));
  std::iota(where.begin(), where.end(), 0);
  for (int k = 0; k < last - first; ++k) where[static_cast<size_t>(order[static_cast<size_t>(k)])] = first + k;
  std::vector<zpanelentry> moved(static_cast<size_t>(last - first));
  for (int k = 0; k < last - first; ++k) moved[static_cast<size_t>(k)] = entries[order[static_cast<size_t>(k)]];
  for (int k = 0; k < last - first; ++k) entries[first + k] = moved[static_cast<size_t>(k)];
  for (int i = 0; i < members; ++i)
    for (int c = 0; c < entries[i].flapcount; ++c) {
      int32_t& other = entries[i].flaps[c].panel;
      if (other >= 0 && other < members) other = where[static_cast<size_t>(other)];
    }
  if (pairs != nullptr) clipgluejoints(*pairs, first, last, entries);
}
