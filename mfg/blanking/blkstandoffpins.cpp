// Stand-off pins added to a pusher automatically: corner pins and evenly
// spaced pins along its edge, and rows of pins along bars across its air
// hole area.
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"
#include "mfg/blanking/blanking.h"
#include "mfg/blanking/blkplacing.h"
#include "mfg/blanking/blkvars.h"
#include "mfg/stripping/stripping.h"

using namespace blkplacing;

namespace {

constexpr float kTol = 0.005f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kLoopTol = 3.175f;

float distance(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Within the limit, a distance of 0.005 or less never counting.
bool within(zcoord_tag a, zcoord_tag b, float limit) {
  // The lower bound lets a candidate be measured against its own position: with a limit of 10, a
  // distance of 0 gives false, 6 gives true and 10 gives false.
  const float d = distance(a, b);
  return d > kTol && d < limit;
}

ztransform_tag turnedat(zcoord_tag at, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {at.x, at.y, c, -s, s, c};
}

// The chain turned counter-clockwise.
void makeccw(zitem** chain) {
  // The callers shrink the outline afterwards with a negative offset, so its direction must be
  // settled first. Items are reversed along with their order, or their ends would no longer meet.
  if (calcchainarea(*chain) >= 0) return;
  zitem* reversed = nullptr;
  while (*chain != nullptr) {
    zitem* i = *chain;
    *chain = i->next;
    reverseitem(i);
    i->next = reversed;
    reversed = i;
  }
  *chain = reversed;
}

// The vector only points at the nodes, which stay in the linked list; whoever frees a node must
// drop it from both.
std::vector<zpincandidate*> aslist(zpincandidate* head) {
  std::vector<zpincandidate*> out;
  for (zpincandidate* c = head; c != nullptr; c = c->next) out.push_back(c);
  return out;
}

// Each corner of the extent takes its nearest candidate as a corner pin:
// a pushed-in or centre candidate unless an ordinary one is much nearer.
void marknearcorners(std::vector<zpincandidate*>& list, const zsize_tag& e) {
  const zcoord_tag corners[4] = {{e.xmin, e.ymin}, {e.xmax, e.ymin}, {e.xmax, e.ymax}, {e.xmin, e.ymax}};
  for (const zcoord_tag& corner : corners) {
    zpincandidate* pushed = nullptr;
    zpincandidate* plain = nullptr;
    for (zpincandidate* c : list) {
      // Kinds 1 and 4 compete for one slot, 0 and 2 for the other. A chosen candidate becomes 5 or
      // 7 and so drops out for the corners that follow.
      zpincandidate** slot = c->kind == 1 || c->kind == 4 ? &pushed : c->kind == 0 || c->kind == 2 ? &plain : nullptr;
      if (slot != nullptr && (*slot == nullptr || distance(c->centre, corner) < distance((*slot)->centre, corner)))
        *slot = c;
    }
    zpincandidate* chosen = pushed != nullptr ? pushed : plain;
    // With the ordinary candidate 10 away from the corner, the pushed one wins at 12.9 but loses
    // beyond 13.
    if (pushed != nullptr && plain != nullptr &&
        !(distance(pushed->centre, corner) < 1.3f * distance(plain->centre, corner)))
      chosen = plain;
    if (chosen != nullptr) chosen->kind = chosen->kind == 4 ? 7 : 5;
  }
}

// Neighbours of one kind close together on one straight run are one pin at
// their middle.
void mergepairedcandidates(std::vector<zpincandidate*>& list, float hmax, zpincandidate** head) {
  // After a merge the index moves past the new pin: of three close neighbours the first two become
  // one and the third stays.
  for (size_t i = 0; i + 1 < list.size();) {
    zpincandidate* a = list[i];
    zpincandidate* b = list[i + 1];
    const float d = distance(a->centre, b->centre);
    const bool samekind = a->kind == b->kind && (a->kind == 0 || a->kind == 1);
    // The way along the edge must nearly match the direct distance, so candidates facing each
    // other across a notch stay separate.
    const float along = std::fabs(b->position - a->position);
    const bool straight = std::fabs(a->centre.x - b->centre.x) < kTol || std::fabs(a->centre.y - b->centre.y) < kTol;
    if (samekind && d < 4 * hmax && (along < kTol || std::fabs(along - d) < 7) && straight) {
      a->centre = {(a->centre.x + b->centre.x) / 2, (a->centre.y + b->centre.y) / 2};
      a->point = {(a->point.x + b->point.x) / 2, (a->point.y + b->point.y) / 2};
      a->kind = 4;
      // The second node is cut loose before it is freed, because freepincandidates takes a whole
      // chain and would take the rest of the list too.
      a->next = b->next;
      b->next = nullptr;
      freepincandidates(&b);
      list.erase(list.begin() + static_cast<long>(i) + 1);
      ++i;
    } else {
      ++i;
    }
  }
  *head = list.empty() ? nullptr : list.front();
}

void classifycandidates(std::vector<zpincandidate*>& list, float r, float degrees) {
  for (zpincandidate* c : list) {
    if (c->kind == 4) {
      c->kind = 7;
      continue;
    }
    if (c->kind == 3) continue;
    // The opening angle of the edge follows from how far the centre stands from its point: with r
    // = 5, a distance of 7.07 gives 90 degrees and 5.2 about 148. At r or less the edge counts as
    // flat, which also keeps the arcsine in range.
    const float a = r < c->distance ? 2 * std::asin(r / c->distance) * 57.29578f : 180;
    if (a > degrees) c->kind = 6;
    else if (c->kind != 2) c->kind = 5;
  }
}

}  // namespace

// Returns the fewest bars that leave no gap wider than maxGap. Length 100, bars of 10 and a gap of
// 20 give 80 / 30 = 2.67, so 3 bars with gaps of 17.5; two would leave 26.7.
int CountBars(float length, float barWidth, float maxGap) {
  if (!(maxGap < length)) return 0;
  // (length - d w) / (d + 1) <= gap holds from d = (length - gap) / (gap + w) on.
  const double need = (static_cast<double>(length) - maxGap) / (static_cast<double>(maxGap) + barWidth);
  // The cap comes before the cast, since a double too large for an int has no defined conversion.
  if (!(need < 1e9)) return 1000000000;
  int d = std::max(1, static_cast<int>(std::ceil(need)));
  while (d > 1 && (length - (d - 1) * barWidth) / d <= maxGap) --d;
  return d;
}

int PlaceStandOffPinsAtCandidates(zdoc_tag* doc, float r, const zpinparams* params, zpincandidate* candidates,
                                  zitemtree* A, zitemtree* B) {
  if (doc == nullptr || params == nullptr || candidates == nullptr || A == nullptr || B == nullptr) return 0;
  int code = componentcode(doc, "", params->description);
  if (code < 1) code = 1000;
  const std::vector<zpincandidate*> list = aslist(candidates);
  const float cw = params->clearancewidth, ch = params->clearanceheight;
  const float spacing = params->spacing;
  // F is the first candidate's centre, P that of the last candidate given a pin, K that of the
  // last corner candidate past its distance test. All start at the first candidate, whose zero
  // distance never blocks it.
  const zcoord_tag F = list.front()->centre;
  zcoord_tag P = F, K = F;
  int placed = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const zpincandidate* c = list[i];
    if (c->kind == 5 || c->kind == 7) {
      if (within(c->centre, F, 2.5f * cw) || within(c->centre, P, 2.5f * cw)) continue;
      K = c->centre;
    } else if (c->kind == 6) {
      // The run ends at the next corner pin or, when none follows, at the first candidate, because
      // the edge is closed.
      zcoord_tag X = F;
      for (size_t j = i; j < list.size(); ++j)
        if (list[j]->kind == 5 || list[j]->kind == 7) {
          X = list[j]->centre;
          break;
        }
      // With a clearance of 4 by 10 and a spacing of 30, corner pins nearer than 40 to each other
      // get nothing between them.
      if (within(X, K, std::fmax(cw, ch) + spacing)) continue;
      const float lim = std::fmax(spacing / 3, 2.5f * cw);
      if (within(c->centre, X, lim) || within(c->centre, P, lim)) continue;
    } else {
      continue;
    }
    ztransform_tag first = turnedat(c->centre, 0);
    if (!params->circular) {
      const float along = std::atan2(c->centre.y - c->point.y, c->centre.x - c->point.x);
      zcoord_tag at = c->centre;
      const float lo = std::fmin(cw, ch), hi = std::fmax(cw, ch);
      // An oblong pin in a corner moves away from the edge point to make room for its longer side.
      // With a = 45 degrees, hi = 10 and lo = 4 the shift is 5 - 2.83 + 2 = 4.17. Kind 7 stays
      // put, being already the middle of two places.
      if (c->kind != 7 && c->distance > kTol && std::fabs(c->distance - r) > kTol && std::fabs(ch - cw) > kTol &&
          r < c->distance) {
        const float a = std::asin(r / c->distance);
        const float shift = (hi / 2) / std::tan(a) - (lo / 2) / std::sin(a) + lo / 2;
        at = {at.x + shift * std::cos(along), at.y + shift * std::sin(along)};
      }
      first = turnedat(at, along + kQuarterTurn);
    }
    // The fitted position is tried first, then the plain centre upright and flat. The first
    // accepted copy ends the tries, so a candidate adds at most one pin.
    const ztransform_tag tries[3] = {first, turnedat(c->centre, kQuarterTurn), turnedat(c->centre, 0)};
    for (const ztransform_tag& t : tries)
      if (PlaceStandOffPinCopy(doc, params, t, A, B, code, nullptr) != nullptr) {
        ++placed;
        P = c->centre;
        break;
      }
  }
  return placed;
}

int PlaceStandOffPinGrid(zdoc_tag* doc, const zpinparams* params, zitemtree* A, zitemtree* B, zitemtree* pusher,
                         zitemtree* airArea) {
  if (doc == nullptr || params == nullptr || A == nullptr || airArea == nullptr) return 0;
  const float bar = blkPairBar(doc), gap = blkPairMax(doc);
  if (blkPairUse(doc) == 0 || gap < kTol || bar < kTol) return 0;
  if (pusher == nullptr || pusher->kind == TREE_LEAF || isextentempty(&pusher->extent)) return 0;
  const zsize_tag e = airArea->extent;
  if (isextentempty(&e)) return 0;
  const float x0 = e.xmin, y0 = e.ymax, W = e.xmax - e.xmin, H = e.ymax - e.ymin;
  int a = 0, b = 0;
  // Bars divide the longer side only, so at most one of a and b is above zero; a square area gets
  // upright bars.
  if (H > W) b = CountBars(H, bar, gap);
  else a = CountBars(W, bar, gap);
  if (a == 0 && b == 0) return 0;
  const float pH = (W - a * bar) / (a + 1) + bar / 2;
  const float pV = (H - b * bar) / (b + 1) + bar / 2;
  const float s = params->spacing;
  // Whole spacings count only when half the length exceeds one spacing, otherwise the bar gets one
  // pin. With s = 30, a length of 75 gives 2 and 55 gives 1; a zero spacing is never divided by.
  const auto perbar = [&](float p) {
    const int whole = s > 0 ? static_cast<int>((p + bar) / s) : 0;
    return (p + bar) / 2 > s && whole != 0 ? whole : 1;
  };
  const int nH = perbar(pH), nV = perbar(pV);
  int code = componentcode(doc, "", params->description);
  if (code < 1) code = 1000;
  int placed = 0;
  for (int j = 0; j < a; ++j) {
    // For W = 100, a bar of 10 and three bars, pH is 17.5 + 5 = 22.5, and the centres lie at 22.5,
    // 50 and 77.5 from the left.
    const float x = x0 + (j + 1) * pH + j * bar / 2;
    for (int k = 1; k <= nV; ++k)
      if (PlaceStandOffPinCopy(doc, params, turnedat({x, y0 - k * pV / (nV + 1)}, kQuarterTurn), A, B, code,
                               pusher) != nullptr)
        ++placed;
  }
  for (int i = 0; i < b; ++i) {
    const float y = y0 - (i + 1) * pV - i * bar / 2;
    for (int k = 1; k <= nH; ++k)
      if (PlaceStandOffPinCopy(doc, params, turnedat({x0 + k * pH / (nH + 1), y}, 0), A, B, code, pusher) != nullptr)
        ++placed;
  }
  return placed;
}

// The last pusher whose section holds a point well inside the n-th design
// (shrunk by the pusher's offset and a little more, so that the point keeps
// clear of the pusher's edge); 0 when there is none.
int pusherofdesign(zdoc_tag* doc, int n) {
  if (doc == nullptr || n < 1) return 0;
  int16_t count = 0;
  zholesec* loops = FormDesignLoops(doc, kLoopTol, 0, nullptr, &count);
  zholesec* design = loops;
  for (int i = 1; design != nullptr && i < n; ++i) design = design->next;
  zitem* items = design != nullptr ? design->items : nullptr;
  // The items are detached first so that cleaning up the loops does not free them; they then go
  // into the tree, which is deleted at the end.
  if (design != nullptr) design->items = nullptr;
  CleanUpHoleSecStruct_impl(&loops);
  if (items == nullptr) return 0;
  makeccw(&items);
  zitemtree* tree = nullptr;
  treeadditems(doc, items, 0, &tree);
  clearmsg();
  if (tree == nullptr) return 0;
  offsetlocalloops(-(blkPushHoff(doc) + 3), kLoopTol, 0, tree);
  clearmsg();
  zitem* shrunk = nullptr;
  gettreeitems(tree, &shrunk);
  int found = 0;
  if (shrunk != nullptr) {
    zcoord_tag p{};
    findinsidepoint(tree, &p);
    clearmsg();
    char path[kBlkPathSize];
    for (int k = 1; k <= count; ++k) {
      std::snprintf(path, sizeof path, ":BLKPUSHER:PUSH:N%d", k);
      zitemtree* pusher = FindSectionByPath(doc, path);
      if (pusher != nullptr && pointinloop(&p, pusher, kTol) < 2) found = k;
    }
    clearmsg();
  }
  ideletetree_impl(&tree);
  return found;
}

int AddStandOffPins(zdoc_tag* doc, zview_tag* view, zplothints* hints, int n) {
  if (doc == nullptr || view == nullptr || n < 1) return 0;
  currentpair pair(doc, view);
  zpinparams params{};
  const int read = readpinparams(doc, 3, nullptr, &params);
  clearmsg();
  char path[kBlkPathSize];
  blknamepusheredge(n, path);
  zitemtree* pusher = FindSectionByPath(doc, path);
  // Merged pushers keep one section for several designs: the design's own
  // number then names no pusher, and the pusher holding the design is used.
  if (pusher == nullptr && blkPairUse(doc) != 0 && blkPushMrg(doc) > kTol && blkPairMrg(doc) < kTol &&
      blkPairMax(doc) > kTol) {
    const int k = pusherofdesign(doc, n);
    if (k > 0) {
      // Only the pusher is taken from the other number; the pin sections and the air hole are
      // still named by n.
      blknamepusheredge(k, path);
      pusher = FindSectionByPath(doc, path);
    }
  }
  char apath[kBlkPathSize], bpath[kBlkPathSize];
  blknamestandoffsection(n, apath);
  blknameupperstandoffsection(n, bpath);
  // Asked before the sections are created, since afterwards nothing tells whether there was an old
  // state to record.
  const bool hadA = FindSectionByPath(doc, apath) != nullptr;
  const bool hadB = FindSectionByPath(doc, bpath) != nullptr;
  int created = 0;
  // Nothing is made for a pusher that gets no pins.
  const bool ready = pusher != nullptr && read == 1;
  zitemtree* A = ready ? GetOrCreateSection(doc, apath, 0, &created) : nullptr;
  zitemtree* B = ready ? GetOrCreateSection(doc, bpath, 0, &created) : nullptr;
  if (pusher == nullptr || read != 1 || A == nullptr || B == nullptr) {
    freepinparams(&params);
    return 0;
  }
  // The old pins go, recorded; the sections stay.
  const auto empty = [&](const char* p, bool had) {
    zitemtree* s = FindSectionByPath(doc, p);
    if (s == nullptr) return;
    if (had) RecordOldSecForUndo(doc, view, hints, s);
    freetreenode(s);
    clearmsg();
  };
  empty(apath, hadA);
  empty(bpath, hadB);
  const auto recordpins = [&] {
    for (const char* p : {apath, bpath})
      if (zitemtree* s = FindSectionByPath(doc, p)) RecordNewSecForUndo(doc, view, hints, s);
  };

  zitem* own = nullptr;
  gettreeitems(pusher, &own);
  // The rule, direction and offsets below act on these copies, so the pusher's own items stay as
  // they are.
  zitem* edge = copyitemsoftype(235, own);
  if (edge == nullptr) {
    // The emptied pin sections are recorded all the same, so that redo
    // replays the change.
    recordpins();
    freepinparams(&params);
    return 0;
  }
  setrule(edge, 1);
  makeccw(&edge);
  const float g = std::fmax(blkSopEclrn(doc), 0.1f);
  const float hmin = std::fmin(params.clearanceheight, params.clearancewidth);
  const float hmax = std::fmax(params.clearanceheight, params.clearancewidth);
  const float r = hmin / 2 + g + 0.005f;
  const zsize_tag pe = pusher->extent;
  const float D = std::fmax(pe.xmax - pe.xmin, pe.ymax - pe.ymin);
  // A pusher 40 long with hmax = 10, g = 0.5 and a spacing of 30 has 29 left, so it gets corner
  // pins only.
  const bool small = D - hmax - 2 * g < params.spacing;

  // Parts of the edge narrower than the pin close up.
  zitemtree* tree = nullptr;
  treeadditems(doc, edge, 0, &tree);
  zitem* opened = nullptr;
  if (tree != nullptr) {
    // Shrinking must come before growing: what vanishes in the first offset has nothing to grow
    // back from, while the wider parts return to their place.
    offsetlocalloops(-hmin, 3.175f, 0, tree);
    clearmsg();
    offsetlocalloops(hmin, 3.175f, 0, tree);
    clearmsg();
    zitem* items = nullptr;
    gettreeitems(tree, &items);
    opened = CopyLineItems(items);
    ideletetree_impl(&tree);
  }
  zpincandidate* candidates =
      opened != nullptr ? findpinpositions(doc, opened, r, hmax + g + params.spacing, hmax + g, true) : nullptr;
  clearmsg();
  idelitemlist_impl(&opened);
  std::vector<zpincandidate*> list = aslist(candidates);
  if (small) {
    marknearcorners(list, pe);
  } else {
    // Merging looks for kinds 0 and 1, which classifying replaces by 5 or 6, so it has to run
    // first.
    mergepairedcandidates(list, hmax, &candidates);
    classifycandidates(list, r, 135);
  }
  // Start at the first corner pin.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->kind == 5 || list[i]->kind == 7) {
      if (i > 0) {
        // The list is closed into a ring and cut before the corner pin: A B C D with the corner at
        // C becomes C D A B. With i = 0 there would be no cut, and the walk would never end.
        list.back()->next = list.front();
        list[i - 1]->next = nullptr;
        candidates = list[i];
      }
      break;
    }
  PlaceStandOffPinsAtCandidates(doc, r, &params, candidates, A, B);
  blknamepusherairhole(n, path);
  zitemtree* air = FindSectionByPath(doc, path);
  if (air != nullptr && !isextentempty(&air->extent))
    PlaceStandOffPinGrid(doc, &params, FindSectionByPath(doc, apath), FindSectionByPath(doc, bpath), pusher, air);
  recordpins();
  freepincandidates(&candidates);
  freepinparams(&params);
  clearmsg();
  return 1;
}
