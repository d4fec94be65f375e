// The long edges of a design: straight rules running along the row. A
// design following itself does best with such edges lined up, the knives
// of two one-ups then running in one line instead of side by side a hair
// apart; the sweep moves its offsets onto these alignments.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/estimator.h"
#include "core/mfg/layout.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/style/rulequeries.h"
#include "core/style/ruletypes.h"

namespace {

// Gathers the straight rules running along y from a design's root section, reduces each to its
// mean x and its length, and sorts them by x. Neighbours within kTol are then merged, and an entry
// stays only if several rules share it or it lies on the design's border. The survivors go to the
// design's edges in ascending order, the shortest being dropped while there are too many.
constexpr float kTol = 0.005f;
constexpr float kMinLength = 5.0f;
constexpr float kOutOfTrue = 0.1f;

bool edgetype(int code) {
  return (code >= 1 && code <= 6) || code == 8 || code == 9 || code == 15 || code == 16 || code == 223 ||
         code == 224 || (code >= 251 && code <= 256);
}

struct zedge {
  float across;
  float length;
  int lines;
};

// The entry with the shortest summed length goes.
void dropminentry(std::vector<zedge>* edges) {
  if (edges->empty()) return;
  // On equal lengths the first goes, and erasing keeps the order of the rest.
  auto shortest = std::min_element(edges->begin(), edges->end(),
                                   [](const zedge& a, const zedge& b) { return a.length < b.length; });
  edges->erase(shortest);
}

}  // namespace

void edgepositions(zlaydesign* d) {
  if (d == nullptr) return;
  // Zeroed before the document check, so a design without one ends with no edges instead of old
  // ones.
  d->nedges = 0;
  zdoc_tag* doc = d->document;
  if (doc == nullptr || doc->rootsection == nullptr) return;
  zseldata filter;
  parsetypeset(&filter, "0..2,100..", "1..6,8,9,15,16,41..79,223,224,251..256");
  const ztransform_tag t{d->transform[0], d->transform[1], d->transform[2],
                         d->transform[3], d->transform[4], d->transform[5]};
  zitem* items = filtereditems(doc, doc->rootsection, &filter, &t);
  idelseldata_impl(&filter);
  clearmsg();
  std::vector<zedge> found;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    if (g.radius > 0.0f) continue;
    int code = static_cast<const zitemhdr*>(i)->typecode;
    // A special code is judged by its generic type.
    if (isspecialcode(code)) code = generictypeofcode(doc, code);
    if (!edgetype(code)) continue;
    const float length = std::fabs(g.endy - g.starty);
    if (length <= kMinLength || std::fabs(g.endx - g.startx) > kOutOfTrue) continue;
    found.push_back({0.5f * (g.startx + g.endx), length, 1});
  }
  idelitemlist_impl(&items);
  std::sort(found.begin(), found.end(), [](const zedge& a, const zedge& b) { return a.across < b.across; });
  std::vector<zedge> merged;
  for (const zedge& e : found) {
    // Measured from the group's first rule, so groups cannot creep: of 10.000, 10.004 and 10.008
    // the third opens a new entry.
    if (!merged.empty() && e.across - merged.back().across <= kTol) {
      merged.back().length += e.length;
      ++merged.back().lines;
    } else {
      merged.push_back(e);
    }
  }
  float low = d->extent[0], high = d->extent[1];
  // The outline's range replaces the design's extent only when it is not empty.
  if (d->outline.extent[0] < d->outline.extent[1]) {
    low = d->outline.extent[0];
    high = d->outline.extent[1];
  }
  std::vector<zedge> kept;
  // A lone rule counts only on the low or high border.
  for (const zedge& e : merged)
    if (e.lines > 1 || std::fabs(e.across - low) <= kTol || std::fabs(e.across - high) <= kTol) kept.push_back(e);
  while (kept.size() > static_cast<size_t>(kEstMaxEdges)) dropminentry(&kept);
  for (const zedge& e : kept) d->edges[d->nedges++] = e.across;
}
