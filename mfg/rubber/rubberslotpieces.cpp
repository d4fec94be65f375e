// Slotted rubber pieces: a piece with one run along the rules and one run of
// split edges keeps a strip of its selection's width along the rules; what
// lies beyond the strip goes, unless it sits against another piece.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberchains.h"
#include "mfg/rubber/rubbermerge.h"
#include "mfg/rubber/rubberpiecerepair.h"
#include "mfg/rubber/rubberselect.h"

using laserpath::codeof;
using laserpath::copychain;
using laserpath::dist;
using laserpath::endof;
using laserpath::freechain;
using laserpath::itemsof;
using laserpath::relink;
using laserpath::same;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;
constexpr int kOutline = 220;
constexpr int kSplit = 221;
constexpr int kSlotCut = 103;

void setcode(zitem* it, int code) {
  if (it->type >= ITEM_LINE) static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(code);
}

// The unit tangent of the item at its start or end.
zcoord_tag tangent(const zitem* it, bool atend) {
  const zcoord_tag a = startof(it), b = endof(it);
  if (it->type == ITEM_LINE) {
    const zgeomline& g = asline(it)->geom;
    if (g.radius > 0 && g.sweep != 0) {
      const zcoord_tag p = atend ? b : a;
      const float rx = p.x - g.centrex, ry = p.y - g.centrey;
      const float l = std::hypot(rx, ry);
      // A positive sweep turns the radius a quarter turn to the left, a negative one to the right:
      // centre (0,0), point (5,0) and a positive sweep give (0,1). Other items use the chord, and
      // a zero-length one gives (1,0), so the result is a unit vector even then.
      const float s = g.sweep > 0 ? 1.0f : -1.0f;
      if (l > 0) return {-s * ry / l, s * rx / l};
    }
  }
  const float l = dist(a, b);
  return l > 0 ? zcoord_tag{(b.x - a.x) / l, (b.y - a.y) / l} : zcoord_tag{1, 0};
}

float cross(zcoord_tag u, zcoord_tag v) { return u.x * v.y - u.y * v.x; }

bool closedchain(const zitem* items) {
  for (const zitem* it = items; it != nullptr; it = it->next) {
    const zcoord_tag e = endof(it);
    const zcoord_tag s = it->next != nullptr ? startof(it->next) : startof(items);
    if (!same(e, s)) return false;
  }
  return items != nullptr;
}

// Copies, so that the piece's own list stays linked. Indices wrap: from 4 with count 3 in a list
// of 6 gives items 4, 5 and 0, so a run may cross the end of the list.
zitem* chainof(const std::vector<zitem*>& v, size_t from, size_t count) {
  zitem* out = nullptr;
  for (size_t k = 0; k < count; ++k) {
    zitem* c = icopyitem_impl(v[(from + k) % v.size()]);
    c->next = nullptr;
    appenditem(&out, c);
  }
  return out;
}

void purgetiny(zitem** chain) {
  std::vector<zitem*> keep;
  for (zitem* it : itemsof(*chain)) {
    if (itemlength(it) < kTol && chain != nullptr) {
      it->next = nullptr;
      ideleteitem_impl(&it);
      continue;
    }
    keep.push_back(it);
  }
  relink(keep, chain);
}

bool inreach(const zitem* inner, zcoord_tag s, zcoord_tag e, float w) {
  return inner != nullptr && dist(laserpath::chainstart(inner), s) <= 1.8f * w &&
         dist(laserpath::chainend(inner), e) <= 1.8f * w;
}

// Distance of the point from the straight item's line, and where along it.
float linedistance(const zitem* it, zcoord_tag p, float* along) {
  const zcoord_tag a = startof(it), b = endof(it);
  const float l = dist(a, b);
  if (l <= 0) {
    *along = 0;
    return dist(a, p);
  }
  const zcoord_tag u{(b.x - a.x) / l, (b.y - a.y) / l};
  *along = (p.x - a.x) * u.x + (p.y - a.y) * u.y;
  return std::fabs(cross(u, {p.x - a.x, p.y - a.y}));
}

bool straightitem(const zitem* it) {
  return it->type == ITEM_LINE && !(asline(it)->geom.radius > 0 && asline(it)->geom.sweep != 0);
}

}  // namespace

void trimEndSpikes(float limit, zitem** chain) {
  if (chain == nullptr || *chain == nullptr || (*chain)->next == nullptr) return;
  std::vector<zitem*> v = itemsof(*chain);
  if (itemlength(v[0]) < limit && cross(tangent(v[0], true), tangent(v[1], false)) < -0.8f) {
    v[0]->next = nullptr;
    ideleteitem_impl(&v[0]);
    v.erase(v.begin());
  }
  if (v.size() >= 2) {
    zitem* last = v.back();
    if (itemlength(last) < limit && cross(tangent(v[v.size() - 2], true), tangent(last, false)) < -0.8f) {
      last->next = nullptr;
      ideleteitem_impl(&last);
      v.pop_back();
    }
  }
  relink(v, chain);
}

// Smallest first. The factor 1.005 leaves nearly equal areas in their given order: 100.4 before
// 100 stays, 101 before 100 is swapped. The areas are worked out once and travel with their loops.
void sortLoopsByArea(zholesec** loops) {
  if (loops == nullptr || *loops == nullptr) return;
  std::vector<zholesec*> v;
  for (zholesec* l = *loops; l != nullptr; l = l->next) v.push_back(l);
  std::vector<float> a;
  for (const zholesec* l : v) a.push_back(outlinearea(l->items));
  for (size_t pass = 0; pass + 1 < v.size(); ++pass)
    for (size_t k = 0; k + 1 < v.size() - pass; ++k)
      if (a[k] > a[k + 1] * 1.005f) {
        std::swap(v[k], v[k + 1]);
        std::swap(a[k], a[k + 1]);
      }
  for (size_t k = 0; k < v.size(); ++k) v[k]->next = k + 1 < v.size() ? v[k + 1] : nullptr;
  *loops = v.front();
}

void restoreSlotEdges(float w, zitemgroup* piece) {
  if (piece == nullptr || piece->items == nullptr) return;
  std::vector<zitem*> v = itemsof(piece->items);
  const size_t n = v.size();
  // Turn the list so that it begins just after the outline run. Otherwise a run of slot cut edges
  // could lie half at the end and half at the start, and the merging below, which looks at
  // neighbours in v and out without wrapping, would not see it as one.
  for (size_t k = 0; k < n; ++k) {
    const int next = codeof(v[(k + 1) % n]);
    if (codeof(v[k]) == kOutline && (next == kSplit || next == kSlotCut)) {
      std::rotate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>((k + 1) % n), v.end());
      break;
    }
  }
  std::vector<zitem*> out;
  for (size_t k = 0; k < v.size(); ++k) {
    zitem* it = v[k];
    if (codeof(it) != kSlotCut) {
      out.push_back(it);
      continue;
    }
    setcode(it, kSplit);
    // Slot cut edges that barely turn, or follow a short one, become one
    // straight edge.
    while (k + 1 < v.size() && codeof(v[k + 1]) == kSlotCut) {
      zitem* nx = v[k + 1];
      const zcoord_tag a = startof(it), b = endof(it), c = endof(nx);
      // Half the cross product over l1 is half the distance of c from the line through a and b.
      // With w = 8 the edges join while c is less than 3.2 off that line (turn below 1.6), or at
      // any turn when the first edge is shorter than 14.4.
      const float l1 = dist(a, b);
      const float turn = l1 > 0 ? 0.5f * std::fabs(cross({b.x - a.x, b.y - a.y}, {c.x - b.x, c.y - b.y})) / l1 : 0;
      if (!(0.2f * w > turn || l1 < 1.8f * w) || !straightitem(it) || !straightitem(nx)) break;
      zitem* joined = laserpath::straightcopy(it, a, c);
      it->next = nullptr;
      ideleteitem_impl(&it);
      nx->next = nullptr;
      ideleteitem_impl(&nx);
      it = joined;
      ++k;
    }
    // Split edges lying along the new edge's line are taken into it.
    if (straightitem(it)) {
      while (k + 1 < v.size() && codeof(v[k + 1]) == kSplit && straightitem(v[k + 1])) {
        float along = 0;
        // The far end must lie within 1.5 of the line and at most 8 past the edge's end: an edge
        // 20 long takes in a split edge ending at 26, but not one ending at 29. The next candidate
        // is then measured against the lengthened edge.
        const float d = linedistance(it, endof(v[k + 1]), &along);
        const float len = itemlength(it);
        if (d > 1.5f || along > len + 8 || along < 0) break;
        zitem* joined = laserpath::straightcopy(it, startof(it), endof(v[k + 1]));
        ideleteitem_impl(&it);
        zitem* gone = v[k + 1];
        gone->next = nullptr;
        ideleteitem_impl(&gone);
        it = joined;
        ++k;
      }
      while (!out.empty() && codeof(out.back()) == kSplit && straightitem(out.back())) {
        float along = 0;
        const float d = linedistance(it, startof(out.back()), &along);
        if (d > 1.5f || along < -8 || along > itemlength(it)) break;
        zitem* joined = laserpath::straightcopy(it, startof(out.back()), endof(it));
        ideleteitem_impl(&it);
        zitem* gone = out.back();
        gone->next = nullptr;
        ideleteitem_impl(&gone);
        out.pop_back();
        it = joined;
      }
    }
    setcode(it, kSplit);
    out.push_back(it);
  }
  for (zitem* it : out)
    if (codeof(it) != kOutline) setcode(it, kSplit);
  relink(out, &piece->items);
  refreshedgegroup(piece);
}

// Builds the strip from the outline run, takes the piece minus the strip as the loops beyond it,
// drops the loops that sit against a neighbour and cuts the others out. The early returns leave
// the piece as it was, except that a sliver of split edges is emptied; its group stays, without
// items.
void checkSlotPiece(const zRubberParams* params, const zRubberTypeSelect* sels, int count, zitemgroup* pieces,
                    zitemgroup* piece) {
  if (params == nullptr || sels == nullptr || piece == nullptr || !closedchain(piece->items)) return;
  std::vector<zitem*> v = itemsof(piece->items);
  const size_t n = v.size();
  int tooutline = 0, tosplit = 0;
  size_t first = n;
  bool anyoutline = false;
  for (size_t k = 0; k < n; ++k) {
    const int a = codeof(v[k]), b = codeof(v[(k + 1) % n]);
    if (a != kOutline && a != kSplit) return;
    anyoutline = anyoutline || a == kOutline;
    // Counted round the end of the list. Codes 221 220 220 221 give one change each way and first
    // = 1; 220 221 220 221 gives two each way, and the piece is left alone.
    if (a == kSplit && b == kOutline) {
      ++tooutline;
      first = (k + 1) % n;
    }
    if (a == kOutline && b == kSplit) ++tosplit;
  }
  if (!anyoutline) {
    // All split edges: a sliver left over by the cuts.
    if (outlinearea(piece->items) < 5) {
      freechain(&piece->items);
      refreshedgegroup(piece);
    }
    return;
  }
  if (tooutline != 1 || tosplit != 1) return;
  if (piece->selIndex < 0 || piece->selIndex >= count) return;
  const float w = sels[piece->selIndex].stripWidth;
  if (!(w > 0)) return;
  const float c = std::max(params->separatorWidth, params->splitSlotWidth) + 0.2f;
  size_t runlen = 0;
  while (runlen < n && codeof(v[(first + runlen) % n]) == kOutline) ++runlen;
  zitem* run = chainof(v, first, runlen);
  // Taken before tiny items and spikes go, so that inreach judges the offset against the full run.
  const zcoord_tag s0 = laserpath::chainstart(run), e0 = laserpath::chainend(run);
  purgetiny(&run);
  if (run == nullptr) return;
  zitem* saved = copychain(run);
  trimEndSpikes(1.0f, &run);
  // First try: the trimmed run moved out by 0.1 and an inner edge 0.1 deeper than w, so that the
  // strip's long sides do not fall exactly on the piece's own edges.
  zitem* inner = run != nullptr ? offsetEdgeChain(run, -(w + 0.1f), 1) : nullptr;
  if (inner != nullptr) {
    if (zitem* out = offsetEdgeChain(run, 0.1f, 1)) {
      freechain(&run);
      run = out;
    }
  }
  if (!inreach(inner, s0, e0, w)) {
    freechain(&inner);
    freechain(&run);
    // Second try: the untrimmed copy at the plain width. saved changes hands to run here, so the
    // freechain after this block has something to free only when the first try held.
    run = saved;
    saved = nullptr;
    inner = offsetEdgeChain(run, -w, 1);
    if (!inreach(inner, s0, e0, w)) {
      freechain(&inner);
      freechain(&run);
      return;
    }
  }
  freechain(&saved);
  clearmsg();
  // The strip: along the run, across, back along the inner edge, across.
  for (zitem* it = inner; it != nullptr; it = it->next) setcode(it, kSplit);
  // Reversed, the inner edge starts beside the run's end, so two straight edges close the ring.
  // Once appended, run and inner belong to strip and are freed with it.
  reverseitemlist(&inner);
  zitem* strip = run;
  laserpath::append(&strip, laserpath::straightcopy(laserpath::tailof(run), laserpath::chainend(run),
                                                    laserpath::chainstart(inner)));
  setcode(laserpath::tailof(strip), kSplit);
  const zcoord_tag ie = laserpath::chainend(inner);
  laserpath::append(&strip, inner);
  laserpath::append(&strip, laserpath::straightcopy(strip, ie, laserpath::chainstart(strip)));
  setcode(laserpath::tailof(strip), kSplit);
  zholesec* rest = nullptr;
  combineloops(strip, nullptr, copychain(piece->items), nullptr, 2, &rest);
  clearmsg();
  freechain(&strip);
  // Parts beyond the strip that lie against another piece stay.
  for (zholesec** link = &rest; *link != nullptr;) {
    zholesec* l = *link;
    bool against = false;
    for (const zitem* it = l->items; it != nullptr && !against; it = it->next) {
      if (codeof(it) != kSplit) continue;
      zcoord_tag mid{};
      pointalongchain(const_cast<zitem*>(it), itemlength(it) / 2, &mid);
      for (const zitemgroup* o = pieces; o != nullptr && !against; o = o->next) {
        if (o == piece || o->items == nullptr) continue;
        // The box grown by c spares the exact distance for pieces far off. c is the wider of the
        // two slot widths plus 0.2: widths 2 and 3 give 3.2, so a piece 3 away across a split
        // counts as against.
        const zsize_tag& e = o->extent;
        if (mid.x < e.xmin - c || mid.x > e.xmax + c || mid.y < e.ymin - c || mid.y > e.ymax + c) continue;
        against = idistfromlines_impl(mid, o->items) < c;
      }
    }
    if (!against) {
      link = &l->next;
      continue;
    }
    *link = l->next;
    l->next = nullptr;
    deletelooplist(&l);
  }
  sortLoopsByArea(&rest);
  bool changed = false;
  // Each loop is cut from the result of the cut before it. Its edges carry kSlotCut so that
  // restoreSlotEdges can tell fresh edges from older split edges. A cut that would leave nothing
  // is skipped, so the piece keeps its last outline.
  for (zholesec* l = rest; l != nullptr; l = l->next) {
    zitem* cut = copychain(l->items);
    for (zitem* it = cut; it != nullptr; it = it->next) setcode(it, kSlotCut);
    zholesec* result = nullptr;
    combineloops(cut, nullptr, copychain(piece->items), nullptr, 2, &result);
    clearmsg();
    freechain(&cut);
    zitem* items = copyloopitems(result);
    deletelooplist(&result);
    if (items == nullptr) continue;
    freechain(&piece->items);
    piece->items = items;
    changed = true;
  }
  deletelooplist(&rest);
  if (!changed) return;
  refreshedgegroup(piece);
  restoreSlotEdges(w, piece);
}
