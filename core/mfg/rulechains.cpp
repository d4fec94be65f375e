/*
 * Sorts a layer's items into buckets of equal code, pointage and optionally flag byte, then chains
 * the buckets end to end into item groups. grouprulechains drives the rest: it collects the kind 3
 * and 4 codes, buckets, joins, rejoins outlines with their gap pieces, merges strip-outs and
 * shapes joints, in that order. Items are relinked rather than copied, except in copygroups, so a
 * list handed in must not be used afterwards through its old pointer.
 */
#include "core/mfg/rulechains.h"

#include <cmath>

#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/mfg/outlinejoints.h"
#include "core/mfg/stripouts.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/style/rulekinds.h"
#include "iface/items.h"

namespace {

// Shared by the joining and by the closed-chain test in startatlongestrun.
constexpr float kJoinTolerance = 0.005f;

bool haspointage(const zitem* item) { return item->type == ITEM_LINE || item->type == ITEM_BEZIER; }

int16_t pointageof(const zitem* item) {
  if (item->type == ITEM_LINE) return asline(item)->pointage;
  if (item->type == ITEM_BEZIER) return asbezier(item)->pointage;
  return 0;
}

void setpointage(zitem* item, int16_t p) {
  if (item->type == ITEM_LINE) asline(item)->pointage = p;
  if (item->type == ITEM_BEZIER) asbezier(item)->pointage = p;
}

uint8_t flagof(const zitem* item) {
  if (item->type == ITEM_LINE) return asline(item)->bridgeset;
  if (item->type == ITEM_BEZIER) return asbezier(item)->flag;
  return 0;
}

void setflag(zitem* item, uint8_t f) {
  if (item->type == ITEM_LINE) asline(item)->bridgeset = f;
  if (item->type == ITEM_BEZIER) asbezier(item)->flag = f;
}

int codeof(const zitem* item) { return static_cast<const zitemhdr*>(item)->typecode; }

// Codes whose pointage means nothing: they are joined across pointages.
bool kindless(int code) {
  // This range is also what lets chainkinditems index its 273-entry arrays with any code accepted
  // here.
  if (code < 0 || code > 272) return false;
  const int k = getrulekind(code);
  return k == 3 || k == 4;
}

// Which buckets are chained without the join-all flag, by the code of their
// first item.
bool joinsbucket(int code) {
  switch (code) {
    case 100: case 101: case 103: case 108: case 110: case 111: case 112:
      return true;
    case 102: case 104: case 105: case 106: case 107: case 109: case 113:
      return false;
    default:
      return code <= 272 && kindless(code);
  }
}

zitemgroup* joinitems(zitem* list) { return additemstosection(nullptr, list, 0, kJoinTolerance); }

void append(zitemgroup* add, zitemgroup** list) {
  zitemgroup** link = list;
  while (*link != nullptr) link = &(*link)->next;
  *link = add;
}

}  // namespace

int chainrulecode(const zitem* chain) { return chain == nullptr ? 0 : codeof(chain); }

zrulebucket* bucketitemsbyrule(bool flagbyte, bool searchall, zitem* list) {
  zrulebucket* first = nullptr;
  zrulebucket* last = nullptr;
  while (list != nullptr) {
    zitem* item = list;
    list = list->next;
    item->next = nullptr;
    const int code = codeof(item);
    bool all = searchall;
    if (kindless(code) && haspointage(item)) {
      // Cleared before the comparison below, so that items differing only in pointage land in one
      // bucket.
      setpointage(item, 0);
      all = true;
    } else if (kindless(code)) {
      all = true;
    }
    zrulebucket* match = nullptr;
    // Without the full search only the newest bucket is tried, which keeps the runs of the list
    // apart: codes 100, 101, 100 give three buckets, but two with searchall.
    for (zrulebucket* b = all ? first : last; b != nullptr; b = b->next) {
      const zitem* lead = b->items;
      // Comparing with the first item is enough, since each later item entered the bucket by
      // matching it.
      if (codeof(lead) == code && pointageof(lead) == pointageof(item) &&
          (!flagbyte || flagof(lead) == flagof(item))) {
        match = b;
        break;
      }
      if (!all) break;
    }
    if (match == nullptr) {
      match = new zrulebucket{};
      if (last != nullptr) last->next = match;
      else first = match;
      last = match;
      match->items = item;
    } else {
      match->tail->next = item;
    }
    match->tail = item;
  }
  return first;
}

void freerulebuckets(zrulebucket** list) {
  while (*list != nullptr) {
    zrulebucket* b = *list;
    *list = b->next;
    delete b;
  }
}

void chainkinditems(zitem** list) {
  zitem* heads[273] = {};
  zitem* tails[273] = {};
  zitem* rest = nullptr;
  zitem* resttail = nullptr;
  zitem* it = *list;
  while (it != nullptr) {
    zitem* next = it->next;
    it->next = nullptr;
    const int code = codeof(it);
    if (kindless(code)) {
      if (tails[code] != nullptr) tails[code]->next = it;
      else heads[code] = it;
      tails[code] = it;
    } else {
      if (resttail != nullptr) resttail->next = it;
      else rest = it;
      resttail = it;
    }
    it = next;
  }
  zitemgroup* chains = nullptr;
  for (int code = 0; code < 273; ++code) {
    // Joined one code at a time, so that pieces of different codes never meet in one chain.
    if (heads[code] != nullptr) append(joinitems(heads[code]), &chains);
  }
  zitem* joined = mergeitemgroups(&chains);
  if (joined != nullptr) {
    if (resttail != nullptr) resttail->next = joined;
    else rest = joined;
  }
  *list = rest;
}

void startatlongestrun(int code, zitemgroup* group) {
  if (group == nullptr || group->items == nullptr) return;
  zitem* chain = group->items;
  zitem* best = nullptr;
  zitem* bestprev = nullptr;
  float bestlen = 0;
  int prevcode = 0;
  zitem* prev = nullptr;
  for (zitem* it = chain; it != nullptr; prev = it, it = it->next) {
    // An item opens a run when the one before it has another code. Only that opening item is
    // measured, not the run behind it, and on equal lengths the earlier one stays.
    if (codeof(it) == code && prevcode != code) {
      const float len = itemlength(it);
      if (best == nullptr || len > bestlen) {
        best = it;
        bestprev = prev;
        bestlen = len;
      }
    }
    prevcode = codeof(it);
  }
  // Without a predecessor the best item already heads the chain, so there is nothing to rotate.
  if (best == nullptr || bestprev == nullptr) return;
  zcoord_tag s, e;
  chainends(chain, &s, &e);
  if (!(std::fabs(s.x - e.x) < kJoinTolerance && std::fabs(s.y - e.y) < kJoinTolerance)) return;
  zitem* tail = best;
  while (tail->next != nullptr) tail = tail->next;
  // Closes the list into a ring for a moment; the next line cuts it before the new start. With
  // code 175, the chain 175 (length 5), 215, 175 (length 9) becomes 175 (9), 175 (5), 215.
  tail->next = chain;
  bestprev->next = nullptr;
  group->items = best;
}

void rejoinwithgaps(int code, zitemgroup** list) {
  zitem* taken = nullptr;
  zitem* takentail = nullptr;
  zitemgroup** link = list;
  while (*link != nullptr) {
    zitemgroup* g = *link;
    const int lead = chainrulecode(g->items);
    // Only the first item decides whether a group is taken. A taken group is unlinked without
    // moving link, which then already points at the next one.
    if (g->items != nullptr && (lead == kGapPieceCode || lead == code)) {
      *link = g->next;
      if (lead == kGapPieceCode) {
        for (zitem* it = g->items; it != nullptr; it = it->next) {
          // Gap pieces pose as outline pieces with pointage 0 so that they can chain with them.
          // The flag byte is the only trace of what they were, and it overwrites the value they
          // had.
          static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(code);
          setpointage(it, 0);
          setflag(it, kGapPieceCode);
        }
      }
      appenditemtail(g->items, &taken, &takentail);
      lastitem(takentail, &takentail);
      // The items now belong to the taken list, so they are detached before the group record is
      // freed.
      g->items = nullptr;
      freeitemgroup(&g);
    } else {
      link = &g->next;
    }
  }
  if (taken == nullptr) return;
  zitemgroup* chains = joinitems(taken);
  for (zitemgroup* g = chains; g != nullptr; g = g->next) {
    for (zitem* it = g->items; it != nullptr; it = it->next) {
      // Gives the gap pieces their own code back; their flag byte ends as 0, not as its earlier
      // value.
      if (flagof(it) == kGapPieceCode) {
        setflag(it, 0);
        static_cast<zitemhdr*>(it)->typecode = kGapPieceCode;
      }
    }
    // Has to follow the restoring above: while the gap pieces still carry the outline code, no run
    // boundary can be seen at them.
    startatlongestrun(code, g);
  }
  append(chains, list);
}

zitemgroup* copygroups(const zitemgroup* list) {
  zitemgroup* out = nullptr;
  zitemgroup* tail = nullptr;
  for (const zitemgroup* g = list; g != nullptr; g = g->next) {
    zitemgroup* c = allocitemgroup();
    c->items = icopyitemlist_impl(g->items, nullptr);
    itemlistextent(c->items, &c->extent);
    if (tail != nullptr) tail->next = c;
    else out = c;
    tail = c;
  }
  return out;
}

// The pointer comes by value, so the caller's own copy still names the group records given back
// and must be dropped.
zitem* groupstolist(zitemgroup* list) { return mergeitemgroups(&list); }

zitemgroup* grouprulechains(zdoc_tag* doc, const zdieparams* params, bool joinall, bool stripouts, bool flagbyte,
                            int outlinetype, zitem* list, zlaserprocesserrors* errors) {
  // Runs before the bucketing, which then searches all buckets because joinall is also passed as
  // searchall.
  if (joinall) chainkinditems(&list);
  zrulebucket* buckets = bucketitemsbyrule(flagbyte, joinall, list);
  zitemgroup* result = nullptr;
  zitemgroup* tail = nullptr;
  for (zrulebucket* b = buckets; b != nullptr; b = b->next) {
    zitemgroup* made = nullptr;
    if (joinall || joinsbucket(codeof(b->items))) {
      made = joinitems(b->items);
    } else {
      // An unjoined bucket stays one group in list order, even where its items do not touch, and
      // gets its extent here.
      made = allocitemgroup();
      made->items = b->items;
      itemlistextent(made->items, &made->extent);
    }
    b->items = nullptr;
    if (made == nullptr) continue;
    if (tail != nullptr) tail->next = made;
    else result = made;
    // Joining one bucket can give several chains, so the tail moves on to the last of them.
    tail = made;
    while (tail->next != nullptr) tail = tail->next;
  }
  freerulebuckets(&buckets);
  dropemptyitemgroups(&result);
  // Comes before the strip-out merge, so that strip-outs meet outlines already complete with their
  // gap pieces.
  if (outlinetype == 1) rejoinwithgaps(175, &result);
  else if (outlinetype == 2) rejoinwithgaps(183, &result);
  if (stripouts) {
    mergestripouts(&result, 0, 0.0f, errors);
    dropemptyitemgroups(&result);
  }
  if (outlinetype == 1 && params != nullptr) shapeoutlinejoints(doc, params, &result);
  return result;
}
