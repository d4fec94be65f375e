/*
 * Rebuilds a rubber element's outline for a new type in one pass through `retyperubberelmt`, with
 * the helpers above it reading selection values and measuring geometry. The old and new width,
 * offset and separator state are read first, then the die rules near the element and its waste
 * region are collected. The outline is cleaned, joined and split into loops, and each loop's edges
 * are shifted by their measured distance to the nearest rule. The smallest distance aimed at
 * during those shifts later controls the fit to the waste region, so that fit has to follow the
 * loop pass. Separators come last because they are placed on the finished outline. The caller's
 * list is replaced at the very end, so an early return leaves it as it was.
 */
#include "mfg/rubber/rubberretype.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/offsets.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/rubberedits.h"
#include "core/mfg/rubbervars.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberjoins.h"
#include "mfg/rubber/rubberprofile.h"
#include "mfg/rubber/rubberseparators.h"

using laserpath::codeof;

namespace {

constexpr float kTol = 0.005f;

// Selection entries count from 1, so an index of 0 or less means the type has no entry and yields
// the fallback. For n = 3 and field WIDTH the variable read is RUBP.RS3.WIDTH.
float selectionreal(zdoc_tag* doc, int n, const char* field, float fallback) {
  if (n <= 0) return fallback;
  char name[40];
  std::snprintf(name, sizeof name, "RUBP.RS%d.%s", n, field);
  return rubbervars::length(doc, name, fallback);
}

int selectionoftype(zdoc_tag* doc, const char* name) {
  char reduced[kVarTextSize];
  std::snprintf(reduced, sizeof reduced, "%s", name);
  return rubberselectionindex(doc, reduced);
}

// Separators on for a type: the parameters' switch, then the entry's slot
// flag (taking the separators-in-slots switch) or else the profile.
bool separatorson(const zRubberParams* params, const zRubberTypeSelect* sels, int selcount, int entry, int profile) {
  // The parameters' switch overrules everything else. An entry index outside 1..selcount, such as
  // 0 for a type without a selection, falls through to the profile, where 2 means no separators.
  if (params == nullptr || params->useSep == 0) return false;
  if (entry >= 1 && entry <= selcount && sels != nullptr && sels[entry - 1].slotOn != 0) return params->sltSep != 0;
  return profile != 2;
}

// Point at the given length along the item, found by splitting a copy there and taking the end of
// the first part. When the split fails, the item's start is returned.
zcoord_tag pointat(const zitem* it, float at) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  if (!laserpath::splititemat(it, at, &head, &tail)) return laserpath::startof(it);
  const zcoord_tag p = laserpath::endof(head);
  laserpath::freechain(&head);
  laserpath::freechain(&tail);
  return p;
}

float outlinelength(const zitem* list) {
  float l = 0;
  for (const zitem* it = list; it != nullptr; it = it->next) l += itemlength(it);
  return l;
}

// The outline replaced by its overlap with the region offset inward by the
// distance, when that overlap keeps most of it and its corners stay close.
void snaptoregion(const zitem* region, float distance, zitem** outline) {
  zitem* inner = laserpath::copychain(region);
  const float before = std::fabs(calcchainarea(inner));
  // Which sign leads inward is settled by trying: if the first offset does not shrink the absolute
  // area, the opposite sign is tried on a fresh copy of the region.
  offsetclosedchain(-distance, 0, &inner);
  clearmsg();
  if (inner == nullptr || std::fabs(calcchainarea(inner)) >= before) {
    laserpath::freechain(&inner);
    inner = laserpath::copychain(region);
    offsetclosedchain(distance, 0, &inner);
    clearmsg();
  }
  // Neither direction gave a smaller region, for example because the offset consumed it, so the
  // outline stays unchanged.
  if (inner == nullptr || std::fabs(calcchainarea(inner)) >= before) {
    laserpath::freechain(&inner);
    return;
  }
  zitem* overlap = combinedloops(inner, *outline, 0, true);
  laserpath::freechain(&inner);
  if (overlap == nullptr) return;
  // The distances of all item ends to the overlap are summed, so the limit of 8 applies to the
  // total and not to each corner. With an outline 200 long, the overlap must be longer than 120;
  // four corners each 2 away add up to 8 and still pass.
  float off = 0;
  for (const zitem* it = *outline; it != nullptr; it = it->next) off += idistfromlines_impl(laserpath::endof(it), overlap);
  if (outlinelength(overlap) > 0.6f * outlinelength(*outline) && off <= 8) {
    laserpath::freechain(outline);
    *outline = overlap;
    return;
  }
  laserpath::freechain(&overlap);
}

}  // namespace

void retyperubberelmt(zdoc_tag* doc, const zRubberParams* params, const zRubberTypeSelect* sels, int selcount,
                      const zRubberType* types, int typecount, int oldtype, const zRubberType* newtype,
                      zitem** items) {
  if (doc == nullptr || items == nullptr || *items == nullptr || newtype == nullptr) return;
  char var[40];
  std::snprintf(var, sizeof var, "RUBT.R%d.NAME$", oldtype);
  char oldname[kVarTextSize] = "";
  // Without a stored name the old entry becomes 0, and old width and offset read as 0. The width
  // test further down then leaves the inner edges (code 221) where they are, and a changed offset
  // alone no longer causes a rebuild.
  if (gettextvarbyname(doc, var, oldname, static_cast<int>(sizeof oldname) - 1) != 1) oldname[0] = '\0';
  clearmsg();
  const int oldentry = oldname[0] != '\0' ? selectionoftype(doc, oldname) : 0;
  const int newentry = selectionoftype(doc, newtype->name);
  const float oldwidth = selectionreal(doc, oldentry, "WIDTH", 0);
  const float oldoff = selectionreal(doc, oldentry, "ROFF", 0);
  const float newoff = selectionreal(doc, newentry, "ROFF", newtype->off);
  const float newwidth = selectionreal(doc, newentry, "WIDTH", newtype->width);
  const int oldprofile = oldtype >= 1 && oldtype <= typecount && types != nullptr ? types[oldtype - 1].profil : 0;
  const bool wason = separatorson(params, sels, selcount, oldentry, oldprofile);
  const bool nowon = separatorson(params, sels, selcount, newentry, newtype->profil);
  // A rebuild is due when separators switch on or off, or when they stay on and a known old offset
  // changes: from 1.0 to 1.5 counts, a difference within `kTol` does not.
  const bool rebuild = wason != nowon || (nowon && oldoff > 0 && std::fabs(newoff - oldoff) > kTol);
  // The classified die edges with their table of distinct steel
  // thicknesses, and the waste region the element lies in.
  zsize_tag extent{};
  itemlistextent(*items, &extent);
  float table[kMaxRubberThicknesses] = {};
  int tablecount = 0;
  zitem* rules = getdieedges(doc, nullptr, table, &tablecount, nullptr);
  clearmsg();
  zitem* region = nullptr;
  {
    zrubbercontext layout{};
    newrubberlayout(doc, &layout);
    clearmsg();
    region = findwasteregionof(&layout, *items);
    freerubbercontext(&layout);
    clearmsg();
  }
  // Holds pointers into `rules`, not copies, so that list must live until the last loop is
  // reshaped. The margin of 6 beyond the wider strip exceeds the reach of 5 used in the candidate
  // test below.
  std::vector<const zitem*> near;
  for (const zitem* r = rules; r != nullptr; r = r->next) {
    if (r->type != ITEM_LINE) continue;
    zsize_tag e{};
    zitem* one = icopyitem_impl(r);
    one->next = nullptr;
    itemlistextent(one, &e);
    laserpath::freechain(&one);
    const float m = std::max(oldwidth, newwidth) + 6;
    if (e.xmax >= extent.xmin - m && e.xmin <= extent.xmax + m && e.ymax >= extent.ymin - m && e.ymin <= extent.ymax + m)
      near.push_back(r);
  }
  // A rule's mark is its index into the thickness table; an index past the filled part counts as
  // zero thickness.
  auto steelof = [&](const zitem* rule) {
    const int k = laserpath::markof(rule);
    return k < tablecount ? table[k] : 0.0f;
  };
  // Stays at this huge value when no edge qualifies for a move, which makes the later test against
  // 100 skip the fit to the region.
  float leasttarget = 1e30f;
  zitem* out = nullptr;
  for (zitem* it = *items; it != nullptr; it = it->next) {
    zitem* k = icopyitem_impl(it);
    k->next = nullptr;
    // Lines with code 1 are treated as outer edges (220) from here on, while items with code 99
    // are dropped before the joining.
    if (k->type == ITEM_LINE && codeof(k) == 1) static_cast<zitemhdr*>(k)->typecode = 220;
    if (codeof(k) == 99) {
      laserpath::freechain(&k);
      continue;
    }
    laserpath::append(&out, k);
  }
  joinitemchains(kTol, &out);
  clearmsg();
  // The closed loops of the outline; an outline that forms none stays as
  // joined.
  {
    zitemtree* tree = nullptr;
    // The tree receives a copy, so `out` is still intact if no closed loop is formed.
    treeadditems(nullptr, icopyitemlist_impl(out, nullptr), 1, &tree);
    zitem* gaps = nullptr;
    float gross = 0, net = 0;
    int32_t open = 0;
    zholesec* loops = nullptr;
    int16_t count = 0, stroke = 0;
    if (tree != nullptr) formloops(7, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
    clearmsg();
    idelitemlist_impl(&gaps);
    ideletetree_impl(&tree);
    zitem* formed = loopstoitems(loops);
    if (formed != nullptr) {
      laserpath::freechain(&out);
      out = formed;
    }
  }
  // Each loop (an element with a hole has two) is reshaped and has its
  // gaps closed on its own, so no joint runs from one loop to the next.
  std::vector<zitem*> loops;
  // A loop ends at the item whose end meets the loop's first start point, or at the end of the
  // list. Cutting the link there hands each piece to `loops`, which is why `out` is cleared
  // afterwards.
  for (zitem* it = out; it != nullptr;) {
    zitem* first = it;
    while (it->next != nullptr && !laserpath::same(laserpath::endof(it), laserpath::startof(first))) it = it->next;
    zitem* next = it->next;
    it->next = nullptr;
    loops.push_back(first);
    it = next;
  }
  out = nullptr;
  zitem* reshaped = nullptr;
  for (zitem* loop : loops) {
    zitem* mended = nullptr;
    for (zitem* it = loop; it != nullptr; it = it->next) {
      zitem* moved = nullptr;
      const int code = codeof(it);
      if (it->type == ITEM_LINE && (code == 220 || code == 221) && !near.empty()) {
        zcoord_tag mid{};
        igetmidpt_impl(it, &mid);
        const zitem* rule = nullptr;
        float present = 1e30f;
        for (const zitem* r : near) {
          const float d = iperplinedist_impl(mid, r);
          if (d < present) {
            present = d;
            rule = r;
          }
        }
        // An outer edge qualifies within 5 of its nearest rule. An inner edge lies a strip width
        // further off: with an old width of 7, its distance must be between 7 and 12.
        const bool candidate = code == 220
                                   ? present < 5
                                   : oldwidth > 0.1f && newwidth > 0.1f && present > oldwidth && present < oldwidth + 5;
        if (rule != nullptr && candidate) {
          const float len = asline(it)->geom.length;
          // Parallelism is checked near both ends: 5 in from each, or a third of the length on
          // items under 15, so 4 on an item of 12. Both distances must match the one at the
          // middle, more tightly for inner edges.
          const float l = len < 15 ? len / 3 : 5.0f;
          const float d1 = idistfromlines_impl(pointat(it, l), rule);
          const float d2 = idistfromlines_impl(pointat(it, len - l), rule);
          const float tol = code == 220 ? 0.3f : 0.02f;
          if (std::fabs(d1 - present) <= tol && std::fabs(d2 - present) <= tol) {
            // Measured from the rule's centre line. With steel 0.7, offset 1 and width 7, an outer
            // edge goes to 1.35 and an inner edge to 8.35.
            const float target = steelof(rule) / 2 + newoff + (code == 221 ? newwidth : 0.0f);
            leasttarget = std::min(leasttarget, target);
            // Which side of the item the rule lies on decides the sign.
            zcoord_tag rm{};
            igetmidpt_impl(rule, &rm);
            const zcoord_tag s = laserpath::startof(it), e = laserpath::endof(it);
            const float cross = (e.x - s.x) * (rm.y - s.y) - (e.y - s.y) * (rm.x - s.x);
            // Positive offsets go to the right of the item; the rule on the
            // right is approached by a positive move.
            const float towards = cross < 0 ? 1.0f : -1.0f;
            // For an item from (0,0) to (10,0) and a rule centred at (5,-3), the cross product is
            // -30, so the rule is on the right. With a target of 1.35 the shift is +1.65, towards
            // the rule; an edge already too close gets the opposite sign.
            const float shift = towards * (present - target);
            zcoord_tag a{}, b{};
            offsetitem(it, shift, 0, 0.01f, &moved, &a, &b);
            clearmsg();
            // An item very short against its shift is left out altogether, since `continue` skips
            // the append; a shift of 2 drops anything under 0.6. Closing the loop's gaps
            // afterwards joins its neighbours.
            if (moved != nullptr && itemlength(moved) < 0.3f * std::fabs(shift)) {
              laserpath::freechain(&moved);
              moved = nullptr;
              continue;
            }
            if (moved != nullptr && rebuild && moved->type == ITEM_LINE && asline(moved)->bridge != nullptr)
              setitembridges(nullptr, moved);
          }
        }
      }
      if (moved == nullptr) {
        moved = icopyitem_impl(it);
        moved->next = nullptr;
      }
      if (moved->type == ITEM_LINE) asline(moved)->pointage = 0;
      laserpath::append(&mended, moved);
    }
    laserpath::freechain(&loop);
    closeoutlinegaps(&mended);
    clearmsg();
    laserpath::append(&reshaped, mended);
  }
  // Freed only now because `near` points into this list.
  laserpath::freechain(&rules);
  // Snapped onto the waste region kept clear by the nearest distance, the
  // outline meets the rules exactly where the moved items left small steps.
  if (reshaped != nullptr && region != nullptr && leasttarget < 100) snaptoregion(region, leasttarget, &reshaped);
  laserpath::freechain(&region);
  if (reshaped == nullptr) return;
  if (nowon && rebuild) {
    // The lookup counts types from 1 while the index passed on counts from 0; the clamp keeps it
    // from going negative.
    char name[kVarTextSize];
    std::snprintf(name, sizeof name, "%s", newtype->name);
    const int index = std::max(0, findrubbertypebyname(doc, name) - 1);
    clearmsg();
    replacechainseparators(doc, params, sels, selcount, types, typecount, index, &reshaped);
    clearmsg();
  }
  laserpath::freechain(items);
  *items = reshaped;
}
