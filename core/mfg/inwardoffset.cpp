// Inward offset of a closed chain: the plain closed-chain offset, checked for
// open pieces and pieces outside the loop, repaired in steps or from the
// raw item-by-item offset when it lost pieces or area.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/geom/itemintersect.h"
#include "core/geom/projections.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

using namespace laserpath;

namespace {

constexpr int kGapCode = 99;
// Used in two ways: as a type code that isgap accepts, and in the bridgeset field as a temporary
// mark that retypegaps looks for.
constexpr int kSizeOnly = 215;

bool isgap(const zitem* i) { return codeof(i) == kGapCode || codeof(i) == kSizeOnly; }

// The tree gets its own copy, so the list stays with the caller and the tree can be deleted by
// itself. An empty list gives a null tree.
zitemtree* treeofcopy(const zitem* list) {
  zitemtree* t = nullptr;
  zitem* c = copychain(list);
  if (c != nullptr) treeadditems(nullptr, c, 1, &t);
  return t;
}

// The ends are compared in x and y separately; a group without items counts as open.
bool groupclosed(const zitemgroup* g) {
  if (g->items == nullptr) return false;
  const zcoord_tag s = chainstart(g->items), e = chainend(g->items);
  return !(std::fabs(s.x - e.x) > kTol || std::fabs(s.y - e.y) > kTol);
}

// The list passes into the groups, so callers must drop their own pointer to it.
zitemgroup* groupsof(zitem* list) {
  if (list == nullptr) return nullptr;
  return additemstosection(nullptr, list, 0, kTol);
}

// Second half of the marking in offsetloopinward: the marked lines take 215 as type code, and
// bridgeset keeps the low byte of the chain's code, so a code of 300 leaves 44.
void retypegaps(zitemgroup* g, int code) {
  for (zitem* i = g->items; i != nullptr; i = i->next)
    if (isline(i) && asline(i)->bridgeset == kSizeOnly) {
      asline(i)->typecode = kSizeOnly;
      asline(i)->bridgeset = static_cast<uint8_t>(code & 0xff);
    }
}

float groupsarea(const zitemgroup* g) {
  float s = 0;
  for (; g != nullptr; g = g->next) s += calcchainarea(g->items);
  return s;
}

// Extents that merely share an edge do not overlap.
bool extentsoverlap(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

// Whether the items of two lists cross (within 0.005).
bool listscross(const zitem* a, const zitem* b) {
  for (const zitem* i = a; i != nullptr; i = i->next)
    for (const zitem* j = b; j != nullptr; j = j->next) {
      int16_t n = 0;
      intentry e[8];
      intitems(i, j, kTol, &n, e);
      if (n > 0) return true;
    }
  return false;
}

// The point at the length along the chain.
zcoord_tag pointatlength(const zitem* chain, float at) {
  zcoord_tag last{};
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const zgeomline& g = asline(i)->geom;
    // Kept as the answer for a length beyond the chain's end.
    last = {g.endx, g.endy};
    if (at <= g.length) {
      // A negative radius means a straight line, where the point is interpolated: 2.5 along a
      // length of 10 gives f = 0.25. A line of no length gives its start.
      if (g.radius < 0 || g.length <= 0) {
        const float f = g.length > 0 ? at / g.length : 0.0f;
        return {g.startx + f * (g.endx - g.startx), g.starty + f * (g.endy - g.starty)};
      }
      double a0 = g.radius < 1e-6f ? M_PI / 2 : std::atan2(g.starty - g.centrey, g.startx - g.centrex);
      if (a0 < 0) a0 += 2 * M_PI;
      // Arc length over radius is the angle in radians, signed by the sweep: 3.14 along a radius
      // of 2 turns about a quarter.
      const double turn = (g.sweep < 0 ? -1.0 : 1.0) * at / g.radius;
      return {static_cast<float>(g.centrex + g.radius * std::cos(a0 + turn)),
              static_cast<float>(g.centrey + g.radius * std::sin(a0 + turn))};
    }
    at -= g.length;
  }
  return last;
}

// Merges the candidate groups into the kept ones, dropping duplicates and
// the shorter of two crossing groups.
void mergecandidates(zitemgroup** kept, zitemgroup* cands, float t) {
  while (cands != nullptr) {
    zitemgroup* c = cands;
    cands = c->next;
    c->next = nullptr;
    // A candidate with negative area is never kept.
    bool drop = calcchainarea(c->items) < 0;
    const float lc = listlength(c->items);
    for (zitemgroup** k = kept; !drop && *k != nullptr;) {
      zitemgroup* g = *k;
      if (extentsoverlap(g->extent, c->extent)) {
        const float cx1 = (g->extent.xmin + g->extent.xmax) / 2, cy1 = (g->extent.ymin + g->extent.ymax) / 2;
        const float cx2 = (c->extent.xmin + c->extent.xmax) / 2, cy2 = (c->extent.ymin + c->extent.ymax) / 2;
        const float lg = listlength(g->items);
        // Centres and lengths that both agree within a tenth of the distance plus 0.005 mark a
        // duplicate; for t = 1 that is 0.105.
        if (std::hypot(cx1 - cx2, cy1 - cy2) < 0.1f * t + kTol && std::fabs(lg - lc) < 0.1f * t + kTol) {
          drop = true;
          break;
        }
        if (listscross(g->items, c->items)) {
          // On a near tie the kept group stays. A longer candidate removes the kept one and goes
          // on to be compared with the rest.
          if (lg + kTol > lc) {
            drop = true;
            break;
          }
          *k = g->next;
          dropgroup(&g);
          continue;
        }
      }
      k = &(*k)->next;
    }
    if (drop) dropgroup(&c);
    else appenditemgroup(c, kept);
  }
}

// Each variant is merged into what is kept so far (the plain offset's
// groups first), so a later variant is judged against the earlier ones.
void repairwithgaps(zitemgroup** kept, const zitem* f, float d, float t) {
  // Each pair adds up to 1, so two steps cover the whole distance: for d = 2 they are 1 and 1, 1.4
  // and 0.6, 1.2 and 0.8.
  static const float steps[3][2] = {{0.5f, 0.5f}, {0.7f, 0.3f}, {0.6f, 0.4f}};
  for (const auto& st : steps) {
    zitem* c = copychain(f);
    // A failed step frees the copy and leaves it null, so that variant adds no candidates.
    if (offsetchain(st[0] * d, 1, 1, &c) != 0) freechain(&c);
    if (c != nullptr && offsetchain(st[1] * d, 1, 1, &c) != 0) freechain(&c);
    clearpending();
    mergecandidates(kept, groupsof(c), t);
  }
}

// Offsets the items one by one, clips the result by the source loop, cuts it where it crosses
// itself and keeps the pieces that lie about t from the source. Returns null when nothing is left
// after the offset or the clipping.
zitemgroup* repairraw(const zitem* s, zitemtree* source, float d, float t) {
  zitem* raw = copychain(s);
  offsetrun(&raw, 1, d, 1);
  clearpending();
  if (raw == nullptr) return nullptr;
  clipitemsbyloops(s, 1, &raw);
  clearpending();
  if (raw == nullptr) return nullptr;
  zitemtree* self = nullptr;
  treeadditems(nullptr, raw, 1, &self);
  intersecttrees(self, self, kTol);
  zitem* split = nullptr;
  gettreeitems(self, &split);
  // The pieces are copied because the tree they belong to is deleted next.
  split = copychain(split);
  ideletetree_impl(&self);
  unmarkitemtypes(split);
  (void)source;
  // The distance test is made on the pieces between crossings: the chain
  // builder runs on through a crossing, so a group may join a piece that
  // lies too near the loop to a good one and would lose both.
  const float near = 0.96f * t - kTol, far = 1.5f * t + kTol;
  zitem* keep = nullptr;
  for (zitem* i = split; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    const float len = listlength(i);
    // Measured at the quarter points, since a piece's ends may sit on a crossing and say little
    // about the piece itself.
    const zcoord_tag q1 = pointatlength(i, len * 0.25f), q3 = pointatlength(i, len * 0.75f);
    const float d1 = idistfromlines_impl(q1, s), d3 = idistfromlines_impl(q3, s);
    // One point too near is enough to drop a piece, but both must be too far, so a piece that
    // reaches out round a corner can stay.
    if (d1 < near || d3 < near || (d1 > far && d3 > far)) ideleteitem_impl(&i);
    else append(&keep, i);
    i = next;
  }
  zitemgroup* groups = groupsof(keep);
  keep = nullptr;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    // A closed group with hardly any area for its length is a sliver: at length 40 it needs an
    // area of at least 0.2.
    if (groupclosed(g) && std::fabs(calcchainarea(g->items)) < 0.005f * listlength(g->items)) {
      freechain(&g->items);
      continue;
    }
    append(&keep, g->items);
    // The items now belong to keep; clearing the pointer stops freeitemgroups from reaching them.
    g->items = nullptr;
  }
  freeitemgroups(groups);
  return groupsof(keep);
}

}  // namespace

// A group stays only if the start of each of its items tests inside the tree; a group without
// items goes.
void keepgroupsinside(zitemtree* tree, zitemgroup** groups) {
  if (groups == nullptr) return;
  for (zitemgroup** k = groups; *k != nullptr;) {
    zitemgroup* g = *k;
    bool inside = g->items != nullptr;
    for (const zitem* i = g->items; inside && i != nullptr; i = i->next)
      if (pointinlooptest(startof(i), tree, kTol) != 1) inside = false;
    if (!inside) {
      *k = g->next;
      dropgroup(&g);
      continue;
    }
    if (g->items->next != nullptr) {
      zitem* last = tailof(g->items);
      const zcoord_tag s = chainstart(g->items);
      const float gap = dist(endof(last), s);
      // Gaps from 0.005 up to just under 0.02 are closed by moving the last end onto the start.
      // Smaller ones already count as joined, and larger ones are left.
      if (gap >= 0.005f && gap < 0.02f - 1e-6f) setitemend(1, &s, last);
    }
    k = &g->next;
  }
}

// Replaces the chain with its offset, or with null if no group survives. The result is true when
// the plain offset left an open piece, even if the repair then succeeded; unusable input gives
// false and leaves the chain alone.
bool offsetloopinward(zitem** chain, float d) {
  if (chain == nullptr || *chain == nullptr || !finite(d)) return false;
  const float t = std::fabs(d);
  // Code, area and both copies must be taken before the offset below changes the chain.
  const int code = codeof(*chain);
  const float area = calcchainarea(*chain);
  bool hasgaps = false;
  for (const zitem* i = *chain; i != nullptr; i = i->next) hasgaps = hasgaps || isgap(i);
  // This copy loses its gap items and feeds only the stepped repair.
  zitem* f = copychain(*chain);
  {
    zitem* gaps = nullptr;
    for (zitem** p = &f; *p != nullptr;) {
      if (isgap(*p)) {
        zitem* g = *p;
        *p = g->next;
        g->next = nullptr;
        append(&gaps, g);
      } else {
        p = &(*p)->next;
      }
    }
    freechain(&gaps);
  }
  zitem* s = copychain(*chain);
  zitemtree* source = treeofcopy(s);

  offsetclosedchain(d, 1, chain);
  clearpending();
  // Gap lines take the first item's type code while the groups are formed; the mark in bridgeset
  // lets retypegaps find them afterwards.
  if (hasgaps)
    for (zitem* i = *chain; i != nullptr; i = i->next)
      if (isline(i) && codeof(i) == kGapCode) {
        asline(i)->typecode = static_cast<int16_t>(code);
        asline(i)->bridgeset = kSizeOnly;
      }
  bool failed = false;
  zitemgroup* groups = groupsof(*chain);
  *chain = nullptr;
  for (zitemgroup** k = &groups; *k != nullptr;) {
    zitemgroup* g = *k;
    if (!groupclosed(g)) {
      failed = true;
      *k = g->next;
      dropgroup(&g);
      continue;
    }
    retypegaps(g, code);
    k = &g->next;
  }
  keepgroupsinside(source, &groups);
  // Groups that kept less than three quarters of the area, under 75 of 100 for instance, also call
  // for the repair.
  if (groupsarea(groups) < 0.75f * area || failed) {
    if (hasgaps) {
      // The surviving groups stay and compete with the new variants, whereas the raw repair starts
      // from nothing.
      repairwithgaps(&groups, f, d, t);
    } else {
      freeitemgroups(groups);
      groups = repairraw(s, source, d, t);
    }
  }
  freechain(&f);
  // The repaired groups have not yet been tested against the source loop.
  keepgroupsinside(source, &groups);
  const int count = countitemgroups(groups);
  zitem* result = mergeitemgroups(&groups);
  // Several groups are formed into loops anew; a single one is used as it is.
  if (count > 1 && result != nullptr) {
    zitemtree* tree = nullptr;
    treeadditems(nullptr, result, 1, &tree);
    zitem* gapitems = nullptr;
    float gross = 0, net = 0;
    int32_t open = 0;
    zholesec* loops = nullptr;
    int16_t n = 0, stroke = 0;
    formloops(0, kTol, &tree, &gapitems, &gross, &net, &open, &loops, &n, &stroke);
    clearpending();
    zitem* formed = loops != nullptr ? loopstoitems(loops) : nullptr;
    zitem* rest = nullptr;
    // What formloops left in the tree is copied out before the tree goes, and serves as the result
    // only if no loops were formed.
    if (tree != nullptr) {
      gettreeitems(tree, &rest);
      rest = copychain(rest);
      ideletetree_impl(&tree);
    }
    if (formed != nullptr) {
      result = formed;
      freechain(&rest);
    } else {
      result = rest;
    }
    // Gap items that formloops set apart go back at the end of the list.
    append(&result, gapitems);
  }
  *chain = result;
  ideletetree_impl(&source);
  freechain(&s);
  return failed;
}
