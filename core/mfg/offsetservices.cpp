// The offset services most callers use: offset copies that leave the source
// alone, a robust offset of closed contours that retries in smaller steps
// and falls back to the loop-by-loop offset, a dispatcher for open and closed
// chains, and closed bands around a chain.
#include <cmath>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

// Serves both as the gap allowed between joined ends and as the distance below which an offset
// counts as none.
constexpr float kTol = 0.005f;

// Reads the line geometry without a look at the item's type, so the caller must know what it
// holds.
zcoord_tag startof(const zitem* i) { return {asline(i)->geom.startx, asline(i)->geom.starty}; }
zcoord_tag endof(const zitem* i) { return {asline(i)->geom.endx, asline(i)->geom.endy}; }

// Each axis is tested alone, so points up to about 0.007 apart on a diagonal still agree.
bool sameperaxis(zcoord_tag a, zcoord_tag b) {
  return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol;
}

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// Compares the outer ends only: gaps inside the list go unnoticed, and a single item counts as
// closed when its own ends meet.
bool closedchain(const zitem* list) {
  if (list == nullptr) return false;
  const zitem* last = list;
  while (last->next != nullptr) last = last->next;
  if (list->type != ITEM_LINE || last->type != ITEM_LINE) return false;
  return sameperaxis(startof(list), endof(last));
}

zitem* copyof(const zitem* source) { return icopyitemlist_impl(source, nullptr); }

// An item shortened by the length at its end (never below 0.005: then it is
// cut at half its length).
void shortenend(zitem* item, float by) {
  zgeomline& g = asline(item)->geom;
  float keep = g.length - by;
  // An item of length 0.3 shortened by 0.5 would keep -0.2, so it keeps 0.15 instead.
  if (keep < kTol) keep = 0.5f * g.length;
  // A negative radius marks a straight item; its new end lies at the kept share of the way.
  if (g.radius < 0.0f) {
    const float t = g.length > 0 ? keep / g.length : 0.0f;
    const zcoord_tag p{g.startx + t * (g.endx - g.startx), g.starty + t * (g.endy - g.starty)};
    setgeomlineend(1, &p, &g);
    return;
  }
  // An arc keeps its centre and start, and the end is the start turned by the reduced sweep.
  // Radius 10 with sweep 1 shortened by 0.5 keeps 9.5 of its length 10, so the sweep becomes 0.95.
  const float sweep = g.sweep * (g.length > 0 ? keep / g.length : 0.0f);
  const double c = std::cos(double(sweep)), s = std::sin(double(sweep));
  const double dx = g.startx - g.centrex, dy = g.starty - g.centrey;
  g.endx = static_cast<float>(g.centrex + c * dx - s * dy);
  g.endy = static_cast<float>(g.centrey + s * dx + c * dy);
  g.sweep = sweep;
  g.length = std::fabs(sweep) * g.radius;
}

}  // namespace

zitem* offsetchaincopy(float d, int cornerstyle, int splitgaps, const zitem* source) {
  if (source == nullptr) return nullptr;
  zitem* copy = copyof(source);
  if (std::fabs(d) <= kTol) return copy;
  offsetchain(d, cornerstyle, splitgaps, &copy);
  if (copy != nullptr) {
    // With gaps split, a growing offset no longer than its source is taken as having lost pieces
    // and is tried again. The second try is returned without this length test.
    if (d < 0 || splitgaps == 0 || listlength(copy) > listlength(source)) return copy;
    idelitemlist_impl(&copy);
  }
  copy = copyof(source);
  offsetchain(0.5f * d, cornerstyle, splitgaps, &copy);
  // The status need not be read, since a failed offset leaves the chain empty.
  if (copy == nullptr) return nullptr;
  offsetchain(0.5f * d, cornerstyle, splitgaps, &copy);
  return copy;
}

zitem* halfoffsetcopy(float d, int cornerstyle, int splitgaps, const zitem* source) {
  if (source == nullptr) return nullptr;
  zitem* copy = copyof(source);
  if (std::fabs(d) <= kTol) return copy;
  offsetchain(0.5f * d, cornerstyle, splitgaps, &copy);
  if (copy == nullptr) return nullptr;
  // The second step starts from the result of the first, not from the source.
  offsetchain(0.5f * d, cornerstyle, splitgaps, &copy);
  return copy;
}

void keepclosedpieces(int mode, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  struct zpiecerange {
    zitem* first;
    zitem* last;
    bool closed;
    float length;
  };
  std::vector<zpiecerange> pieces;
  for (zitem* i = *chain; i != nullptr;) {
    zpiecerange p{i, i, false, 0.0f};
    p.length = asline(i)->geom.length;
    // A piece runs on while each end meets the next start; the list order is kept, so pieces that
    // would join in another order stay apart.
    while (p.last->next != nullptr && sameperaxis(endof(p.last), startof(p.last->next))) {
      p.last = p.last->next;
      p.length += asline(p.last)->geom.length;
    }
    p.closed = sameperaxis(endof(p.last), startof(p.first));
    i = p.last->next;
    pieces.push_back(p);
  }
  if (mode == 2) {
    for (const zpiecerange& p : pieces)
      if (!p.closed) {
        idelitemlist_impl(chain);
        return;
      }
    return;
  }
  int best = -1;
  // Of equally long closed pieces the first is kept.
  for (size_t k = 0; k < pieces.size(); ++k)
    if (pieces[k].closed && (best < 0 || pieces[k].length > pieces[static_cast<size_t>(best)].length))
      best = static_cast<int>(k);
  if (best < 0) {
    idelitemlist_impl(chain);
    return;
  }
  // The pieces are cut apart before any is freed; otherwise freeing one would run on into those
  // behind it.
  for (size_t k = 0; k < pieces.size(); ++k) pieces[k].last->next = nullptr;
  for (size_t k = 0; k < pieces.size(); ++k)
    if (static_cast<int>(k) != best) idelitemlist_impl(&pieces[k].first);
  *chain = pieces[static_cast<size_t>(best)].first;
}

// Recursive: each failure doubles depth and splits the distance into two steps, so d 8 is tried as
// 8, then 4 and 4, down to steps of 0.25 at depth 32. The flag partial is set but not cleared
// here, so it must come in false, and out is overwritten without being freed.
void halvingoffset(int cornerstyle, int depth, float d, float minimum, int mode, const zitem* source, zitem** out,
                   bool* partial) {
  *out = copyof(source);
  offsetchain(d, cornerstyle, 1, out);
  if (!(*out != nullptr && listlength(*out) > minimum)) {
    idelitemlist_impl(out);
    const int next = depth * 2;
    if (next > 32) return;
    zitem* half = nullptr;
    halvingoffset(cornerstyle, next, 0.5f * d, minimum, mode, source, &half, partial);
    if (half == nullptr) return;
    // The second half starts from the first half's result. If it fails, that result is handed back
    // as the partial one.
    halvingoffset(cornerstyle, next, 0.5f * d, minimum, mode, half, out, partial);
    if (*out == nullptr) {
      *out = half;
      *partial = true;
    } else {
      idelitemlist_impl(&half);
    }
  }
  // Runs at each level, so a half step is pruned to closed pieces before the next one builds on
  // it. It may leave out empty, which the level above treats as a failed step.
  if (*out != nullptr && !*partial && mode > 0) keepclosedpieces(mode, out);
}

void offsetclosedchain(float d, int cornerstyle, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  // A result must keep more than a fifth of the source's length: a chain of 100 needs more than
  // 20.
  const float minimum = 0.2f * listlength(*chain);
  const float area = calcchainarea(*chain);
  // The area's sign gives the turning direction, so opposite signs mean shrinking: area 50 with d
  // -2 is inward.
  const bool inward = area * d < 0;
  zsize_tag extent{};
  if (inward) itemlistextent(*chain, &extent);
  zitem* result = nullptr;
  bool partial = false;
  halvingoffset(cornerstyle, 1, d, minimum, 1, *chain, &result, &partial);
  // A partial result has not moved the full distance, so it is dropped in favour of the
  // loop-by-loop offset.
  if (partial) idelitemlist_impl(&result);
  auto turnlikesource = [&](zitem** r) {
    if (*r != nullptr && (calcchainarea(*r) > 0) != (area > 0)) reverseitemlist(r);
  };
  if (result == nullptr) {
    offsetloops(0, cornerstyle, d, *chain, &result);
    turnlikesource(&result);
  }
  if (inward && result != nullptr) {
    // Each side of the extent must move in by nearly the full distance. For d -2, h is 1.795, so a
    // source from 0 to 10 allows a result from 1.795 to 8.205.
    const float h = 0.9f * std::fabs(d) - kTol;
    auto within = [&](const zitem* r) {
      zsize_tag e;
      itemlistextent(r, &e);
      return e.xmax <= extent.xmax - h && e.xmin >= extent.xmin + h && e.ymax <= extent.ymax - h &&
             e.ymin >= extent.ymin + h;
    };
    if (!within(result)) {
      idelitemlist_impl(&result);
      offsetloops(0, cornerstyle, d, *chain, &result);
      // The fallback must pass the same test; if it does not, the chain comes out empty.
      if (result != nullptr && !within(result)) idelitemlist_impl(&result);
      turnlikesource(&result);
    }
  }
  // Freed last, because the fallbacks above still read the source.
  idelitemlist_impl(chain);
  *chain = result;
}

int offsetanychain(float d, int cornerstyle, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return 1;
  if (!closedchain(*chain)) return offsetchain(d, cornerstyle, 0, chain);
  clearmsg();
  offsetclosedchain(d, cornerstyle, chain);
  return *chain == nullptr ? 1 : 0;
}

void outlinechain(zitem** chain, float d) {
  if (chain == nullptr || *chain == nullptr) return;
  // Comes before the closed test, which accepts line items only at the two ends of the chain.
  expandbeziers(nullptr, chain);
  if (*chain == nullptr) return;
  if (closedchain(*chain)) {
    zitem* last = lastof(*chain);
    const float len = asline(last)->geom.length;
    if (len <= 0.5f) {
      // A lone closing item this short leaves nothing to band.
      dellastitem(chain);
      if (*chain == nullptr) return;
      // The rest of the 0.5 is taken from the item before: a closing item of 0.2 is deleted and
      // 0.3 cut from its neighbour.
      shortenend(lastof(*chain), 0.5f - len);
    } else {
      shortenend(last, 0.5f);
    }
  }
  zitem* other = copyof(*chain);
  offsetchain(d, 1, 0, chain);
  // The same signed distance applied to the reversed copy falls on the other side of the chain,
  // and its direction lets the two sides join into one closed path.
  reverseitemlist(&other);
  offsetchain(d, 1, 0, &other);
  if (*chain == nullptr || other == nullptr) {
    idelitemlist_impl(chain);
    idelitemlist_impl(&other);
    return;
  }
  // The four ends are read before anything is linked, since lastof would then run on into the caps
  // and the other side.
  const zcoord_tag e1 = endof(lastof(*chain)), s2 = startof(other);
  const zcoord_tag e2 = endof(lastof(other)), s1 = startof(*chain);
  zitem* cap1 = newlineitem(&e1, &s2);
  zitem* cap2 = newlineitem(&e2, &s1);
  lastof(*chain)->next = cap1;
  cap1->next = other;
  lastof(other)->next = cap2;
}
