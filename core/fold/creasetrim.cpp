/*
 * Shortens crease groups so that the bands drawn around them, as wide as creasewidth says, neither
 * overlap at junctions nor cross the face outline. trimcreasegroups runs the steps in order:
 * junctions over the whole list, then clipping and outline trimming group by group, then removal
 * of emptied groups. Both trims work out a distance along the group's chain and hand it to
 * cutchainat. The junction step may replace the whole list, so a group pointer taken before it
 * must not be used after it.
 */
#include "core/fold/creasetrim.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/fold/itemgroups.h"
#include "core/fold/unfolded.h"
#include "core/geom/chaingroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kAgree = 0.005f;

// Null and types outside the range give 0, so the header cast is made only for items in it.
int rulecode(const zitem* i) {
  return i != nullptr && i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN ? static_cast<const zitemhdr*>(i)->typecode
                                                                          : 0;
}

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// The part of the chain before (keepafter false) or after the distance.
void cutchainat(zitem** chain, float distance, bool keepafter) {
  // The distance becomes a point, and the point an item with a fraction on it; if either lookup
  // fails the chain stays as it was.
  zcoord_tag at{};
  if (pointalongchain(*chain, distance, &at) == nullptr) return;
  float fraction = 0.0f;
  zcoord_tag point{};
  zitem* item = nearestchainitem(*chain, at, &fraction, &point);
  if (item == nullptr) return;
  zitem* before = nullptr;
  zitem* after = nullptr;
  splitchainatitem(*chain, point, fraction, item, &before, &after);
  // The whole chain is freed before a half is stored, so the halves must not share items with it.
  idelitemlist_impl(chain);
  if (keepafter) {
    *chain = after;
    idelitemlist_impl(&before);
  } else {
    *chain = before;
    idelitemlist_impl(&after);
  }
}

struct zjunctionend {
  zitemgroup* group;
  int end;  // 1 start, 2 end
  zcoord_tag dir;
};

bool thickwithoutflute(const zfolddesign* design) {
  int draw = 0;
  return showflute(design, &draw);
}

}  // namespace

// The cases are tried in order. With caliper 0.5 and no flute shown, the base width is 0.445, and
// the cap of 0.8 is reached at a caliper of about 2.37. Rules 2 and 8 widen to 0.75, or stay at
// 0.445 when draw is set, since 0.375 is less.
float creasewidth(const zfolddesign* design, int r) {
  int draw = 0;
  if (showflute(design, &draw)) return 0.1f;
  const float caliper = design->caliper();
  float b = std::fmin(caliper * 0.19f + 0.35f, 0.8f);
  if (r == 107 && b > 0.5f) return 0.5f;
  float c = draw != 0 ? caliper * 0.75f : caliper * 1.5f;
  if ((r == 2 || r == 8) && c > b) return c;
  return b;
}

void trimcreasejunctions(const zfolddesign* design, zitemgroup** groups) {
  const float m = thickwithoutflute(design) ? 0.1f : std::fmin(0.8f, design->caliper() * 0.19f + 0.35f);
  // At caliper 0.5 without a flute m is 0.445, so ends within 0.094 count as meeting.
  const float tol = m * 0.2f + kAgree;
  bool changed = false;
  for (zitemgroup* g = *groups; g != nullptr; g = g->next) {
    for (int end = 1; end <= 2; ++end) {
      zcoord_tag s{}, e{};
      // Read anew for each end, because trimming at the start may have shortened g.
      if (!groupends(g, &s, &e)) break;
      const zcoord_tag p = end == 1 ? s : e;
      // Grows as needed: a junction has no fixed number of ends.
      std::vector<zjunctionend> ends{{g, end, {}}};
      for (zitemgroup* h = g->next; h != nullptr; h = h->next) {
        zcoord_tag hs{}, he{};
        if (!groupends(h, &hs, &he)) continue;
        // A group adds one end at most, its start when both are near.
        if (pointdistance(hs, p) < tol) ends.push_back({h, 1, {}});
        else if (pointdistance(he, p) < tol) ends.push_back({h, 2, {}});
      }
      if (ends.size() < 3) continue;
      for (zjunctionend& j : ends) {
        if (j.end == 1) {
          itemtangentat(j.group->items, 0, &j.dir);
        } else {
          itemtangentat(lastof(j.group->items), 1, &j.dir);
          // The tangent at a group's end runs into the junction; negated, it leads away from it
          // like the others.
          j.dir = zcoord_tag{-j.dir.x, -j.dir.y};
        }
      }
      size_t ta = ends.size(), tb = ends.size();
      // The pair that runs through has the lowest dot product. Directions at 0, 90 and 180 degrees
      // give 0, -1 and 0, so the end at 90 is cut. If no pair falls below 0.2, every end is cut.
      float lowest = 0.2f;
      for (size_t a = 0; a < ends.size(); ++a)
        for (size_t b = a + 1; b < ends.size(); ++b) {
          float d = dotprod(ends[a].dir, ends[b].dir);
          if (d < lowest) {
            lowest = d;
            ta = a;
            tb = b;
          }
        }
      for (size_t k = 0; k < ends.size(); ++k) {
        if (k == ta || k == tb) continue;
        zjunctionend& j = ends[k];
        if (j.group->items == nullptr) continue;
        const float width = creasewidth(design, rulecode(j.group->items)) * 1.04f;
        // w is the smallest sine to another end, with obtuse angles counted as 1. A square meeting
        // trims by the width plus 0.01, one of 30 degrees by about 3.7 widths, and the floor of
        // 0.2 stops it near 10.
        float w = 1.0f;
        for (size_t o = 0; o < ends.size(); ++o) {
          if (o == k) continue;
          float v = dotprod(j.dir, ends[o].dir) < 0 ? 1.0f : std::fabs(icross_prod_impl(j.dir, ends[o].dir));
          w = std::fmin(w, v);
        }
        const float trim = width / std::tan(std::asin(std::fmax(w, 0.2f)) / 2.0f) + 0.01f;
        const float length = listlength(j.group->items);
        // A crease that would keep only a stub is removed whole.
        if (length < trim * 1.1f + 0.1f) idelitemlist_impl(&j.group->items);
        else if (j.end == 1) cutchainat(&j.group->items, trim, true);
        else cutchainat(&j.group->items, length - trim, false);
        changed = true;
      }
      if (g->items == nullptr) break;
    }
  }
  if (!changed) return;
  zitem* all = mergeitemgroups(groups);
  *groups = all != nullptr ? groupitemchains(nullptr, &all, 0, 0.0f, kAgree) : nullptr;
  idelitemlist_impl(&all);
}

bool trimcreasetooutline(const zfolddesign* design, const zitem* outline, zitemgroup* group) {
  if (group->items == nullptr) return false;
  const float a = creasewidth(design, rulecode(group->items));
  // The first two chains are copies freed below; the third is the group's own list and must not
  // be.
  zitem* sides[3] = {offsetchaincopy(-a, 1, 0, group->items), offsetchaincopy(a, 1, 0, group->items),
                     group->items};
  // Grows as needed: a crease may cross the outline many times.
  std::vector<float> positions;
  for (zitem* chain : sides)
    for (const zitem* x = chain; x != nullptr; x = x->next) {
      if (x->type != ITEM_LINE) continue;
      for (const zitem* y = outline; y != nullptr; y = y->next) {
        if (y->type != ITEM_LINE || rulecode(y) == 14) continue;
        int16_t count = 0;
        zcoord_tag p1{}, p2{};
        iintersect_impl(&static_cast<const zlineitem*>(x)->geom, &static_cast<const zlineitem*>(y)->geom, &count,
                        &p1, &p2);
        if (count <= 0) continue;
        float position = 0.0f;
        // Hits on the side lines are carried over to the centre line, so all positions share one
        // measure.
        if (nearestitem(group->items, p1, nullptr, &position) != nullptr) positions.push_back(position);
      }
    }
  idelitemlist_impl(&sides[0]);
  idelitemlist_impl(&sides[1]);
  std::sort(positions.begin(), positions.end());
  std::vector<float> kept;
  for (float v : positions)
    if (kept.empty() || v - kept.back() >= kAgree) kept.push_back(v);
  const float length = listlength(group->items);
  // The stretch around the middle is kept: with length 10 and crossings at 0.5, 1 and 9.6 it runs
  // from 1 to 9.6.
  float g = 0.0f, f = length;
  for (float v : kept) {
    if (v < length * 0.5f) g = v;
    else if (f == length) f = v;
  }
  bool cut = false;
  // The far end goes first, since cutting the start would shift every later distance.
  if (f < length - kAgree) {
    cutchainat(&group->items, f, false);
    cut = true;
  }
  if (g > kAgree && group->items != nullptr) {
    cutchainat(&group->items, g, true);
    cut = true;
  }
  return cut;
}

void trimcreasegroups(const zfolddesign* design, const zitem* outline, bool clip, zitemgroup** groups) {
  trimcreasejunctions(design, groups);
  if (*groups == nullptr) return;
  const float area = calcchainarea(outline);
  zitem* inner = offsetchaincopy(-0.045f, 0, 1, outline);
  for (zitemgroup* g = *groups; g != nullptr; g = g->next) {
    if (clip && area > 0) clipitemsbyloops(outline, 1, &g->items);
    if (g->items != nullptr && trimcreasetooutline(design, inner, g)) refreshgroup(g);
  }
  idelitemlist_impl(&inner);
  dropemptyitemgroups(groups);
}
