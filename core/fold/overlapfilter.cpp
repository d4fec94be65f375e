// The overlap filter: panels of the overlap list that carry a label section
// are not offered for ordering; they leave the list, and the cover entries
// and group bounds of the others are renumbered.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/overlappanels.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"

namespace {

constexpr int16_t kLabelClass = 908;
// Written over printkind as the mark of a dropped panel. Later labels skip a marked entry, and the
// renumbering below leaves it out.
constexpr int32_t kDropped = -5;

// 1 inside, 0 on the outline, else outside.
int against(zcoord_tag p, const zitem* outline) {
  if (outline == nullptr) return 2;
  // The test works on a copy, so the panel's own outline stays as it is. Once a tree exists the
  // copied items go with it; without one the copy must be freed by itself.
  zitem* copy = icopyitemlist_impl(outline, nullptr);
  zitemtree* tree = nullptr;
  buildlooptree(&copy, &tree);
  const int r = tree != nullptr ? pointinlooptest(p, tree, 0.005f) : 3;
  if (tree != nullptr) ideletetree_impl(&tree);
  else idelitemlist_impl(&copy);
  return r;
}

}  // namespace

int overlapfilter(zdoc_tag* doc, zview_tag* view, zpanelset* list) {
  if (doc == nullptr || list == nullptr || list->entries == nullptr || list->count <= 0) return 0;
  float side = 1.0f;
  getrealvarbyname(doc, "SIDE", &side);
  // Messages left by the lookups are cleared, because the search loop below runs only while
  // msgok() holds.
  clearmsg();
  zenviron env{};
  if (view != nullptr) icopyenviron_impl(&view->workenv, &env);
  else initenviron(doc, doc->rootsection, &env);
  zsearchholder holder{};
  startsearchholder(&env, nullptr, nullptr, kLabelClass, &holder);
  std::vector<zenviron> labels;
  zenviron e{};
  while (msgok() && nextsectionofclass(&holder, &e)) labels.push_back(e);
  if (holder.state != nullptr) endsearch(&holder.state);
  clearmsg();
  int marked = 0;
  for (const zenviron& l : labels) {
    if (l.node == nullptr) continue;
    zitemtree* sub = findsubsection(l.node, "L");
    if (sub == nullptr) sub = findsubsection(l.node, "L1");
    if (sub == nullptr) continue;
    zcoord_tag p{};
    findinsidepointex(sub, false, &p);
    clearmsg();
    if (side < 0.0f) p.x = -p.x;
    for (int i = 0; i < list->count; ++i) {
      zpanelentry& o = list->entries[i];
      // Skipping marked panels keeps the returned count right when two labels fall into one panel.
      // A label point does not stop at its first hit: every panel that holds it is marked.
      if (o.printkind == kDropped) continue;
      const int r = against(p, o.outline);
      // A point on the outline counts as inside. The answers 2 (no outline) and 3 (no tree) leave
      // the panel in the list.
      if (r == 0 || r == 1) {
        o.printkind = kDropped;
        ++marked;
      }
    }
  }
  if (marked == 0) return 0;
  // New places of the kept entries; -1 for those dropped.
  const int n = list->count;
  // With four entries and entry 1 dropped, this becomes {0, -1, 1, 2} and kept ends at 3.
  std::vector<int> to(static_cast<size_t>(n), -1);
  int kept = 0;
  for (int i = 0; i < n; ++i)
    if (list->entries[i].printkind != kDropped) to[static_cast<size_t>(i)] = kept++;
  std::vector<int> before(static_cast<size_t>(n) + 1, 0);  // kept entries before index i
  for (int i = 0; i < n; ++i) before[static_cast<size_t>(i) + 1] = before[static_cast<size_t>(i)] + (to[static_cast<size_t>(i)] >= 0);
  for (int i = 0; i < n; ++i) {
    zpanelentry& o = list->entries[i];
    if (to[static_cast<size_t>(i)] < 0) {
      idelitemlist_impl(&o.outline);
      idelitemlist_impl(&o.visible);
      continue;
    }
    int m = 0;
    for (int k = 0; k < o.flapcount && k < kMaxFlaps; ++k) {
      const int other = o.flaps[k].panel;
      // Covers that name a dropped panel or none of the list go. As m never passes k, packing in
      // place overwrites no record still to be read.
      if (other < 0 || other >= n || to[static_cast<size_t>(other)] < 0) continue;
      o.flaps[m] = o.flaps[k];
      o.flaps[m].panel = to[static_cast<size_t>(other)];
      ++m;
    }
    o.flapcount = m;
    // The new place is never above i, so no unhandled entry is overwritten.
    list->entries[to[static_cast<size_t>(i)]] = o;
  }
  // Moved entries share their list pointers with their old places. Emptying the tail leaves one
  // owner each, which matters because iDelOverlapPanels_impl also frees entries past count, up to
  // assigned.
  for (int i = kept; i < n; ++i) list->entries[i] = zpanelentry{};
  if (list->groupstarts != nullptr)
    for (int g = 0; g <= list->groupcount; ++g) {
      const int b = list->groupstarts[g];
      // In the example above before is {0, 1, 1, 2, 3}, so bounds {0, 2, 4} become {0, 1, 3}.
      list->groupstarts[g] = b <= 0 ? 0 : (b >= n ? kept : before[static_cast<size_t>(b)]);
    }
  list->count = kept;
  return marked;
}

int overlapslot(const zpanelset* list, int entry) {
  if (list == nullptr || list->entries == nullptr || list->groupstarts == nullptr || entry < 0 ||
      entry >= list->count)
    return -1;
  const auto area = [](const zitem* l) { return l != nullptr ? std::fabs(calcchainarea(l)) : 0.0f; };
  int found = -1;
  for (int slot = 0; slot < 6; ++slot) {
    const int g = list->viewslots[slot];
    if (g < 0 || g >= list->groupcount) continue;
    const int first = list->groupstarts[g], last = list->groupstarts[g + 1];
    if (entry < first || entry >= last) continue;
    const zpanelentry& e = list->entries[entry];
    // With an outline area of 200 the visible area must exceed 6, unless the entry is the group's
    // first. The loop runs on after a hit, so the last fitting slot wins.
    if (entry == first || area(e.visible) > 0.03f * area(e.outline)) found = slot;
  }
  return found;
}
