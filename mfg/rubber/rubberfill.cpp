/*
 * Turns the classified edge groups of a layout into rubber strips. A round takes the first group
 * that may start a chain, joins on the groups that turn most sharply counter-clockwise at its
 * ends, offsets the chain into an outer outline and that into an inner one, and has the strips
 * built from the two. Free cuts are prepared before the rounds, so that a line with rubber on both
 * sides can be walked in both directions. Thickness and selection are stamped on the items before
 * they are joined, because their groups are freed at that point.
 */
#include "mfg/rubber/rubberfill.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/rubberlayoutrects.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubbercodes.h"
#include "mfg/rubber/rubberoffset.h"
#include "mfg/rubber/rubberpieces.h"
#include "mfg/rubber/rubberselect.h"
#include "mfg/rubber/rubberstrips.h"

using laserpath::dist;
using laserpath::endof;
using laserpath::same;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;
constexpr float kPi = 3.14159265f;

// Runs from 0 to 3: 1 marks a flat closed chain cut back to its first half, and 2 is added once
// the edge is found two-sided. The state is therefore tested with 2 or more.
int16_t& twosided(zitemgroup* g) { return g->uservals[0]; }
bool isfreecut(const zitemgroup* g) { return g->edgeKind == 7 && (g->edgeClass == 0 || g->edgeClass == 5); }
bool endsmeet(const zitem* c) { return c != nullptr && same(laserpath::chainstart(c), laserpath::chainend(c)); }
// Tells a chain walked out and back from a real loop by its tiny area: for a length of 200 it has
// to stay below 1.
bool flatchain(const zitem* c) { return std::fabs(calcchainarea(c)) < 0.005f * listlength(c); }
zitem* reversedcopy(const zitem* c) {
  zitem* r = laserpath::copychain(c);
  reverseitemlist(&r);
  return r;
}
bool hasbreaks(const zitem* chain) {
  for (const zitem* it = chain; it != nullptr && it->next != nullptr; it = it->next)
    if (!same(endof(it), startof(it->next))) return true;
  return false;
}
float cross(zcoord_tag a, zcoord_tag b) { return a.x * b.y - a.y * b.x; }
float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }
// Signed angle from u to v, counter-clockwise positive, in (-pi, pi].
float signedangle(zcoord_tag u, zcoord_tag v) { return std::atan2(cross(u, v), dot(u, v)); }
void setcode(zitem* it, int c) {
  if (it->type >= ITEM_LINE) static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(c);
}
zcoord_tag startdir(const zitem* chain) {
  zcoord_tag d{};
  endTangent(chain, false, &d);
  return d;
}
zcoord_tag enddir(const zitem* chain) {
  zcoord_tag d{};
  endTangent(laserpath::tailof(const_cast<zitem*>(chain)), true, &d);
  return d;
}
bool skipclass(int c) { return c == 10 || c == 11 || c == 17 || c == 18; }

void freegroups(zitemgroup** list) {
  while (*list != nullptr) {
    zitemgroup* g = *list;
    *list = g->next;
    laserpath::dropgroup(&g);
  }
}

}  // namespace

// An item that is neither line nor arc takes the direction of its chord, as does an arc whose
// point cannot be found. The result is a unit vector, or zero for a null item or a chord no longer
// than 1e-9.
void endTangent(const zitem* item, bool atend, zcoord_tag* direction) {
  *direction = {0, 0};
  if (item == nullptr || item->type != ITEM_LINE) {
    if (item != nullptr) {
      const zcoord_tag s = startof(item), e = endof(item);
      const float l = dist(s, e);
      if (l > 1e-9f) *direction = {(e.x - s.x) / l, (e.y - s.y) / l};
    }
    return;
  }
  const zgeomline& g = asline(item)->geom;
  if (g.radius >= 0) {
    // An arc's direction a little way in from the end: at the end itself a
    // tangent near a sharp corner would decide the turn poorly.
    const float along = std::min(0.03f * g.length, 1.0f);
    zcurvepoint cp{};
    if (pointtangentatdist(nullptr, item, atend ? g.length - along : along, &cp)) {
      const float l = std::hypot(cp.tx, cp.ty);
      if (l > 1e-9f) *direction = {cp.tx / l, cp.ty / l};
      return;
    }
  }
  const zcoord_tag a{g.startx, g.starty}, b{g.endx, g.endy};
  const float l = dist(a, b);
  if (l > 1e-9f) *direction = {(b.x - a.x) / l, (b.y - a.y) / l};
}

// An item's end is compared with its own start too, so a closed chain counts as revisiting, even
// one of a single item.
bool chainRevisits(const zitem* chain) {
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    const zcoord_tag e = endof(it);
    for (const zitem* b = chain; b != it->next; b = b->next)
      if (same(e, startof(b))) return true;
  }
  return false;
}

// The last matching table entry wins; without a match or a table the index is 0.
void stampSelection(const float* table, int count, zitemgroup* g) {
  int index = 0;
  for (int k = 0; k < count && table != nullptr; ++k)
    if (std::fabs(table[k] - g->edgeOffset) < kTol) index = k;
  for (zitem* it = g->items; it != nullptr; it = it->next) {
    const bool slotpiece = laserpath::markof(it) == 101;
    if (it->type == ITEM_LINE) {
      asline(it)->pointage = static_cast<int16_t>(slotpiece ? kSlotPiecePointage : index);
      asline(it)->bridgeset = 0;
    } else if (it->type == ITEM_BEZIER) {
      asbezier(it)->pointage = static_cast<int16_t>(index);
      asbezier(it)->flag = 0;
    }
    setcode(it, g->selIndex);
  }
}

// Prefers the largest width below 12, then the smallest from 12 up if it is under 50, then 7.
// Widths 8, 10 and 20 give 10; 20 and 30 give 20; 60 alone gives 7.
float boardRingWidth(const zRubberTypeSelect* sels, int selcount, const zitemgroup* edges, float* widest) {
  float maxw = 0, below = -1, above = 1e30f;
  for (const zitemgroup* g = edges; g != nullptr; g = g->next) {
    if (g->edgeClass != 0 || sels == nullptr || g->selIndex < 0 || g->selIndex >= selcount) continue;
    const float w = sels[g->selIndex].stripWidth;
    maxw = std::max(maxw, w);
    if (w < 12) below = std::max(below, w);
    else above = std::min(above, w);
  }
  if (widest != nullptr) *widest = maxw;
  if (below >= 0) return below;
  if (above < 50) return above;
  return 7;
}

// Relies on the end points stored in the groups, so these must be refreshed before the call. The
// free cuts are taken out of the list, marked, cleared of duplicates and put back, with reversed
// copies where both sides are to be traced.
void prepareTwoSidedChains(zitemgroup** edges) {
  // 1. Junction points among the open free cut edges.
  std::vector<zcoord_tag> junctions;
  std::vector<zcoord_tag> ends;
  for (zitemgroup* g = *edges; g != nullptr; g = g->next)
    if (isfreecut(g) && g->items != nullptr && !endsmeet(g->items)) {
      ends.push_back(g->startPt);
      ends.push_back(g->endPt);
    }
  auto endsat = [&](zcoord_tag p) {
    int n = 0;
    for (zcoord_tag e : ends) n += same(e, p);
    return n;
  };
  for (zitemgroup* g = *edges; g != nullptr; g = g->next)
    if (isfreecut(g) && g->items != nullptr && !endsmeet(g->items)) {
      // The count includes the edge's own end, so five chain ends have to meet at the point. The
      // end of a class 5 edge is a junction whatever the count.
      if (endsat(g->startPt) >= 5) junctions.push_back(g->startPt);
      if (endsat(g->endPt) >= 5 || g->edgeClass == 5) junctions.push_back(g->endPt);
    }
  auto isjunction = [&](zcoord_tag p) {
    return std::any_of(junctions.begin(), junctions.end(), [&](zcoord_tag j) { return same(j, p); });
  };
  // 2. Free cut edges taken out into F.
  std::vector<zitemgroup*> f;
  for (zitemgroup** slot = edges; *slot != nullptr;) {
    zitemgroup* g = *slot;
    if (!isfreecut(g) || g->items == nullptr) {
      slot = &g->next;
      continue;
    }
    bool twinned = false;
    if (!endsmeet(g->items)) {
      twosided(g) = 0;
    } else if (flatchain(g->items)) {
      twosided(g) = 1;
      // Cut back to its first half.
      int n = 0;
      // The items run out and back over one line, so half of them cover it: 6 items leave 3, and a
      // single one stays.
      for (zitem* it = g->items; it != nullptr; it = it->next) ++n;
      const int keep = std::max(1, n / 2);
      zitem* it = g->items;
      for (int k = 1; k < keep; ++k) it = it->next;
      laserpath::freechain(&it->next);
      refreshedgegroup(g);
    } else {
      twosided(g) = 0;
      bool cancelled = false;
      // A loop and its reverse have areas of opposite sign. A sum near zero with the same start
      // point means the other direction is already there, and no twin is made.
      const float len = listlength(g->items);
      for (zitemgroup* o = *edges; o != nullptr && !cancelled; o = o->next)
        cancelled = o != g && o->items != nullptr && same(o->startPt, g->startPt) &&
                    std::fabs(calcchainarea(o->items) + calcchainarea(g->items)) < 0.005f * len;
      if (!cancelled) {
        zitemgroup* twin = copyedgegroup(g, reversedcopy(g->items));
        twosided(twin) = 0;
        twin->next = g->next;
        g->next = twin;
        twinned = true;
      }
    }
    *slot = g->next;
    g->next = nullptr;
    f.push_back(g);
    // The twin stays in the edge list: it is not taken again as a free cut
    // of its own, which would twin it anew without end.
    if (twinned) slot = &(*slot)->next;
  }
  // 3. Anchored edges and the two-sided state.
  std::vector<zitemgroup*> anchored;
  // Looks only at edges still in the list. Free cuts moved to f are not seen, and the twins left
  // behind do not count, being of kind 7 and class 0 or 5.
  auto onother = [&](zcoord_tag p, bool kind7class7) {
    for (zitemgroup* o = *edges; o != nullptr; o = o->next) {
      if (o->items == nullptr || !(same(o->startPt, p) || same(o->endPt, p))) continue;
      if (o->edgeKind != 7) return true;
      if (kind7class7 && o->edgeClass == 7) return true;
    }
    return false;
  };
  for (size_t k = 0; k < f.size();) {
    zitemgroup* g = f[k];
    const bool s = onother(g->startPt, false), e = onother(g->endPt, false);
    // An edge held by other edges at both ends is set aside and gets neither the two-sided state
    // nor a reversed twin. Erasing moves the next edge to place k, so k is not advanced.
    if (s && e) {
      anchored.push_back(g);
      f.erase(f.begin() + static_cast<long>(k));
      continue;
    }
    if ((onother(g->startPt, true) || onother(g->endPt, true) || isjunction(g->startPt) || isjunction(g->endPt)) &&
        twosided(g) < 2)
      twosided(g) = static_cast<int16_t>(twosided(g) + 2);
    ++k;
  }
  // 4. The state spreads along connected free cut edges.
  for (int pass = 0; pass < 4; ++pass)
    for (zitemgroup* g : f) {
      // A state set earlier in the pass is seen by later edges of f, so it can run far in that
      // direction. Against the order of f it moves one edge a pass, hence the repeated passes.
      if (twosided(g) >= 2) continue;
      for (zitemgroup* o : f)
        if (o != g && twosided(o) >= 2 &&
            (same(o->startPt, g->startPt) || same(o->startPt, g->endPt) || same(o->endPt, g->startPt) ||
             same(o->endPt, g->endPt))) {
          twosided(g) = static_cast<int16_t>(twosided(g) + 2);
          break;
        }
    }
  // 5. Duplicates.
  for (size_t i = 0; i < f.size(); ++i) {
    zitemgroup* a = f[i];
    if (a->items == nullptr || endsmeet(a->items)) continue;
    for (size_t j = i + 1; j < f.size(); ++j) {
      zitemgroup* b = f[j];
      if (b->items == nullptr || endsmeet(b->items)) continue;
      const float la = listlength(a->items), lb = listlength(b->items);
      if (same(a->startPt, b->startPt) && same(a->endPt, b->endPt) && std::fabs(la - lb) < 0.01f) {
        laserpath::freechain(&b->items);
      } else if (twosided(a) < 2 && twosided(b) < 2) {
        // Between one-sided edges the opposite direction is a duplicate too; for two-sided ones it
        // is the partner that step 6 looks for.
        if (same(a->startPt, b->endPt) && same(a->endPt, b->startPt) && std::fabs(la - lb) < 0.01f) {
          laserpath::freechain(&b->items);
        } else if (same(a->startPt, b->startPt) != same(a->endPt, b->endPt)) {
          // The two share only their starts or only their ends and so point against each other.
          // With a from P to Q and b from P to R, b is turned to run from R to P and leads into a.
          reverseitemlist(&b->items);
          refreshedgegroup(b);
        }
      }
    }
  }
  // 6. Reversed twins of the two-sided open edges; F then A back to the list.
  std::vector<zitemgroup*> back;
  for (zitemgroup* g : f) {
    if (g->items == nullptr) {
      freeitemgroup(&g);
      continue;
    }
    back.push_back(g);
    if (endsmeet(g->items) || twosided(g) < 2) continue;
    bool partner = false;
    for (zitemgroup* o : f)
      partner = partner || (o != g && o->items != nullptr && same(o->startPt, g->endPt) &&
                            same(o->endPt, g->startPt) &&
                            std::fabs(listlength(o->items) - listlength(g->items)) < 0.01f);
    if (!partner) back.push_back(copyedgegroup(g, reversedcopy(g->items)));
  }
  for (zitemgroup* g : back) {
    g->next = nullptr;
    appenditemgroup(g, edges);
  }
  for (zitemgroup* g : anchored) {
    g->next = nullptr;
    appenditemgroup(g, edges);
  }
}

namespace {

// The traced chain cut after its last item that ends at its start; the
// items after it go back to the edge list with the group's data.
void splitOffTail(zitem** chain, const zitemgroup* data, zitemgroup** edges) {
  if (*chain == nullptr) return;
  const zcoord_tag s = laserpath::chainstart(*chain);
  zitem* cut = nullptr;
  // There is no stop at the first hit: the last return to the start is wanted, so that loops
  // passing through it several times stay together.
  for (zitem* it = *chain; it != nullptr; it = it->next)
    if (same(endof(it), s)) cut = it;
  if (cut == nullptr || cut->next == nullptr) return;
  zitem* tail = cut->next;
  cut->next = nullptr;
  // A tail that does not touch itself is an open run; its reversed copy closes it by walking back
  // over the same items.
  if (!chainRevisits(tail)) laserpath::append(&tail, reversedcopy(tail));
  zitemgroup* g = copyedgegroup(data, tail);
  appenditemgroup(g, edges);
}

// A closed outline already laid, kept by its size and corner points so that
// a ring reached a second time (a closed free cut is walked both ways, and
// both walks offset to the same side) is recognised and laid once.
struct laidring {
  float area;
  float length;
  zsize_tag extent;
  std::vector<zcoord_tag> corners;
};

laidring ringof(const zitem* o) {
  // The area is kept without sign because the two walks may run in opposite directions. The extent
  // starts inside out so that the first corner sets it, and it spans the item starts only, not the
  // bulge of arcs.
  laidring r{std::fabs(calcchainarea(o)), listlength(o), {1e11f, -1e11f, 1e11f, -1e11f}, {}};
  for (const zitem* it = o; it != nullptr; it = it->next) {
    const zcoord_tag p = startof(it);
    r.corners.push_back(p);
    r.extent.xmin = std::min(r.extent.xmin, p.x);
    r.extent.xmax = std::max(r.extent.xmax, p.x);
    r.extent.ymin = std::min(r.extent.ymin, p.y);
    r.extent.ymax = std::max(r.extent.ymax, p.y);
  }
  return r;
}

// Corners are matched as sets, so the starting item and the direction do not matter. They are
// matched both ways, or a ring with an extra corner would pass for the same one.
bool samering(const laidring& a, const laidring& b) {
  const float tol = 0.01f;
  if (std::fabs(a.length - b.length) > tol || std::fabs(a.area - b.area) > 0.005f * std::max(a.length, 1.0f)) return false;
  if (std::fabs(a.extent.xmin - b.extent.xmin) > tol || std::fabs(a.extent.xmax - b.extent.xmax) > tol ||
      std::fabs(a.extent.ymin - b.extent.ymin) > tol || std::fabs(a.extent.ymax - b.extent.ymax) > tol)
    return false;
  for (zcoord_tag p : a.corners)
    if (std::none_of(b.corners.begin(), b.corners.end(), [&](zcoord_tag q) { return dist(p, q) < tol; })) return false;
  for (zcoord_tag p : b.corners)
    if (std::none_of(a.corners.begin(), a.corners.end(), [&](zcoord_tag q) { return dist(p, q) < tol; })) return false;
  return true;
}

zitem* outlinecopy(const zitem* o) {
  zitem* c = laserpath::copychain(o);
  for (zitem* it = c; it != nullptr; it = it->next) setcode(it, 220);
  return c;
}

}  // namespace

void fillRubberOutlines(const zrubberfillinput* in, zitemgroup** edges, zitemgroup** outlines,
                        zitemgroup** hollows) {
  if (in == nullptr || edges == nullptr) return;
  const zRubberParams* params = in->params;
  const zrubbercontext* layout = in->layout;
  for (zitemgroup* g = *edges; g != nullptr; g = g->next) {
    refreshedgegroup(g);
    g->outsideFlag = 0;
  }
  prepareTwoSidedChains(edges);
  float maxw = 0;
  const float wl = boardRingWidth(in->sels, in->selcount, *edges, &maxw);
  const bool covermode = layout != nullptr && layout->covermode != 0 && layout->coverflag == 0;
  zsize_tag work{1e11f, -1e11f, 1e11f, -1e11f};
  rubberworkrect(layout, &work);
  const zitem* markers = layout != nullptr ? layout->striprules : nullptr;
  const float minpiece = params != nullptr ? params->minPieceLength : 0;
  zitemgroup* strips = nullptr;
  std::vector<laidring> laid;
  // A round takes one group out, but a split-off tail can go back in, so the rounds are capped: 50
  // edges allow 1200. Groups left at the cap are freed after the loop.
  const int bound = 4 * countitemgroups(*edges) + 1000;
  for (int round = 0; round < bound; ++round) {
    // A group whose slotState is not 0 does not start a chain, though it can still be joined to
    // one.
    zitemgroup* g = *edges;
    while (g != nullptr && g->slotState != 0) g = g->next;
    if (g == nullptr) break;
    unlinkitemgroup(g, edges);
    g->next = nullptr;
    stampSelection(in->table, in->tablecount, g);
    zitem* t = g->items;
    g->items = nullptr;
    // The items are detached before the copy, so data holds none and freeing the group leaves them
    // to t. The class and kind of this first edge stand for the whole chain from here on.
    zitemgroup data = *g;
    freeitemgroup(&g);
    if (t == nullptr) continue;
    const int c = data.edgeClass, k = data.edgeKind;
    // Set for chains to be walked along both sides of their line; the area tests below can still
    // change it.
    bool flaga = k == 7 || c == 4 || c == 17 || c == 18;
    const bool flagb = c == 10 || c == 11;
    zcoord_tag s0 = laserpath::chainstart(t), e = laserpath::chainend(t);
    zcoord_tag d0 = startdir(t), d1 = enddir(t);
    const bool nocandidates = flagb || c == 17;
    // b. Extension at the end.
    if (!same(s0, e) && !nocandidates) {
      for (;;) {
        zitemgroup* best = nullptr;
        float bt = 1e30f;
        const zcoord_tag lastst = startof(laserpath::tailof(t));
        for (zitemgroup* o = *edges; o != nullptr; o = o->next) {
          if (o->items == nullptr || skipclass(o->edgeClass) || !same(o->startPt, e)) continue;
          // A closed candidate joins only when it is flat; a loop with an area of its own is not
          // swallowed by another chain.
          if (endsmeet(o->items) && std::fabs(calcchainarea(o->items)) >= 0.005f * listlength(o->items)) continue;
          // The angle from the way back to the candidate's direction: a left turn of 90 degrees
          // gives 1.57, straight on 3.14, a right turn 4.71. The smallest wins, which is the
          // sharpest counter-clockwise turn.
          float tau = kPi - signedangle(d1, startdir(o->items));
          // Turning straight back comes out near 0 and would win, so a full turn is added to make
          // it the last choice. The tolerance is wider when the candidate's first item leads back
          // to the start of the last one.
          if ((tau < 0.015f && same(endof(o->items), lastst)) || tau < 5e-5f) tau += 2 * kPi;
          if (tau < bt) {
            bt = tau;
            best = o;
          }
        }
        if (best == nullptr) break;
        if (same(s0, e)) {
          // Once the chain is back at its start, closing competes by the same angle and wins a
          // tie. If a candidate turns more sharply, the chain runs on through its start point.
          float closing = kPi - signedangle(d1, d0);
          if (closing < 5e-5f) closing += 2 * kPi;
          if (closing <= bt + 5e-5f) break;
        }
        unlinkitemgroup(best, edges);
        best->next = nullptr;
        stampSelection(in->table, in->tablecount, best);
        laserpath::append(&t, best->items);
        best->items = nullptr;
        freeitemgroup(&best);
        e = laserpath::chainend(t);
        d1 = enddir(t);
      }
    }
    // c. Extension at the start.
    if (!nocandidates) {
      // The same search backwards, for groups that end at the chain's start. It runs on a closed
      // chain too, and here a tie goes to the group and not to closing.
      for (;;) {
        zitemgroup* best = nullptr;
        float bt = 1e30f;
        const zcoord_tag firstend = endof(t);
        for (zitemgroup* o = *edges; o != nullptr; o = o->next) {
          if (o->items == nullptr || skipclass(o->edgeClass) || !same(o->endPt, s0)) continue;
          float tau = kPi - signedangle(enddir(o->items), d0);
          if (tau < 0.005f && same(startof(laserpath::tailof(o->items)), firstend)) tau += 2 * kPi;
          if (tau < 5e-5f) tau += 2 * kPi;
          if (tau < bt) {
            bt = tau;
            best = o;
          }
        }
        if (best == nullptr) break;
        if (same(s0, e)) {
          if (best->slotState != 0) break;
          float closing = kPi - signedangle(d1, d0);
          if (closing < 5e-5f) closing += 2 * kPi;
          if (closing < bt) break;
        }
        unlinkitemgroup(best, edges);
        best->next = nullptr;
        stampSelection(in->table, in->tablecount, best);
        zitem* items = best->items;
        best->items = nullptr;
        freeitemgroup(&best);
        laserpath::append(&items, t);
        t = items;
        s0 = laserpath::chainstart(t);
        d0 = startdir(t);
      }
    }
    // d, e.
    splitOffTail(&t, &data, edges);
    inheritRuleCode(t);
    tidyOutline(minpiece, &t);
    if (t == nullptr || hasNoRubberWidth(in->table, t)) {
      laserpath::freechain(&t);
      continue;
    }
    bool closed = endsmeet(t);
    if (closed && flatchain(t)) flaga = true;
    // f.
    bool slotted = false;
    if (flaga) {
      if (!closed) {
        // An open chain is closed by its own reverse, 4 items becoming 8, so that one offset runs
        // along both of its sides.
        laserpath::append(&t, reversedcopy(t));
        closed = true;
      } else if (std::fabs(calcchainarea(t)) > 0.005f * listlength(t)) {
        flaga = false;
      }
    }
    if (closed && !flaga) slotted = pickSlotSelectionByType(in->sels, t);
    // g. The outer outline.
    float m = 0;
    // This offset starts from the chain, the inner one below from this outline, so changes made to
    // o in between carry over to the inner outline.
    zitem* o = offsetrubberedges(params, in->sels, in->table, markers, nullptr, c, 1, t, &m, in->selcount);
    clearmsg();
    if (o == nullptr) {
      laserpath::freechain(&t);
      continue;
    }
    if (flaga) unifyOutlineCode(o);
    float a = 0;
    if (closed) {
      laidring ring = ringof(o);
      // A ring laid before is dropped ahead of any strip building, else the same rubber would be
      // made twice.
      if (std::any_of(laid.begin(), laid.end(), [&](const laidring& r) { return samering(r, ring); })) {
        laserpath::freechain(&o);
        laserpath::freechain(&t);
        continue;
      }
      laid.push_back(std::move(ring));
      a = calcchainarea(o);
      // A chain walked along both sides gets a negative outline, so the later tests on the sign of
      // a treat it as a hollow.
      if (flaga && a > 0) {
        reverseitemlist(&o);
        a = -a;
      }
      absorbShortRuns(maxw, o);
      markEdgeCaps(&work, m, o);
    }
    // h. The inner outline. Under a cover lying over the one-ups a curved
    // cutting-and-creasing or half-cut edge is a crease from here on: its
    // inner outline, its strips and its outline group.
    const int innerclass = covermode && (c == 10 || c == 11) ? 6 : c;
    zitem* s = nullptr;
    // The outline group keeps the outer outline's largest offset.
    float innerm = 0;
    bool coverclipped = false;
    const bool noinner = (params != nullptr && params->mode == 2 && closed && a > 0) || slotted;
    if (!noinner) {
      if (in->cover != nullptr && closed && a < 0) {
        coverclipped = clipToCover(in->cover, layout, &o);
      } else {
        s = offsetrubberedges(params, in->sels, in->table, markers, in->creaseitems, innerclass, 2, o, &innerm,
                              in->selcount);
        clearmsg();
      }
    }
    // i.
    if (s == nullptr && !flaga && in->cover == nullptr &&
        pickSlotSelectionByWidth(params, in->sels, in->selcount, in->table, c, in->slots, in->slotcount, &t, &o)) {
      // s is null here because the inner offset gave nothing or was skipped. The selection by
      // width is handed t and o by address and may change them, so the offset is made from the
      // current o.
      s = offsetrubberedges(params, in->sels, in->table, markers, in->creaseitems, innerclass, 2, o, &innerm,
                            in->selcount);
      clearmsg();
    }
    std::vector<std::pair<zitem*, zitem*>> parts;
    zrubberpiece* pieces = nullptr;
    int npieces = 0;
    // An inner outline in separate runs, without an inner loop, divides the region into pieces
    // with an outline part each.
    const bool split = closed && s != nullptr && hasbreaks(s) && !hasInnerLoop(s);
    if (split) {
      npieces = splitRegionPieces(o, s, &pieces);
      o = nullptr;
      s = nullptr;
      for (int p = 0; p < npieces; ++p) {
        parts.push_back({pieces[p].outline, pieces[p].inner});
        pieces[p].outline = nullptr;
        pieces[p].inner = nullptr;
      }
    } else {
      parts.push_back({o, s});
    }
    int16_t placement = 0;
    if (closed) placement = outsideOneUps(layout, t) ? 4 : (c == 0 || c == 5 ? 2 : 0);
    zitemgroup* piecestrips = nullptr;
    zitemgroup* pieceoutlines = nullptr;
    for (auto& part : parts) {
      zitem* po = part.first;
      zitem* ps = part.second;
      // Copied first, because po is freed or handed on in the branches below.
      zitem* keep = closed && po != nullptr ? outlinecopy(po) : nullptr;
      zitemgroup* got = nullptr;
      if (coverclipped) {
        got = loopsToGroups(po);
        po = nullptr;
        laserpath::freechain(&ps);
      } else if (in->cover != nullptr && closed && a < 0) {
        // Under a cover, a negative region that was not clipped gives no rubber, yet its outline
        // is still recorded.
        laserpath::freechain(&po);
        laserpath::freechain(&ps);
      } else {
        // A split part is given no chain, because t belongs to the whole region and not to the
        // part.
        got = buildRubberStrips(in->doc, params, in->types, in->typecount, in->sels, in->selcount, in->table, layout,
                                split ? nullptr : t, wl, &po, ps, innerclass, k);
      }
      if (keep != nullptr) {
        zitemgroup* og = newedgegroup();
        og->items = keep;
        og->typeCode = placement;
        og->edgeClass = innerclass;
        og->edgeOffset = m;
        refreshedgegroup(og);
        // Outlines of split parts are only collected here and merged once the parts are done;
        // otherwise the sign of the area picks the list.
        if (split)
          appenditemgroup(og, &pieceoutlines);
        else if (a > 0)
          appenditemgroup(og, outlines);
        else
          appenditemgroup(og, hollows);
      }
      if (split) {
        while (got != nullptr) {
          zitemgroup* next = got->next;
          got->next = nullptr;
          appenditemgroup(got, &piecestrips);
          got = next;
        }
      } else {
        while (got != nullptr) {
          zitemgroup* next = got->next;
          got->next = nullptr;
          appenditemgroup(got, &strips);
          got = next;
        }
      }
    }
    if (split) {
      mergeSplitStrips(piecestrips, outlines, &pieceoutlines);
      freegroups(&pieceoutlines);
      while (piecestrips != nullptr) {
        zitemgroup* next = piecestrips->next;
        piecestrips->next = nullptr;
        appenditemgroup(piecestrips, &strips);
        piecestrips = next;
      }
      freeRegionPieces(&pieces, npieces);
    }
    laserpath::freechain(&t);
  }
  // Groups left (slot edges never traced on their own) are freed.
  freegroups(edges);
  // Works across regions, so it has to wait until the last round has added its strips and
  // outlines.
  joinSlotStrips(params, in->sels, in->selcount, outlines, &strips);
  if (in->cover == nullptr) mergeStripsIntoPieces(outlines != nullptr ? *outlines : nullptr, &strips);
  *edges = strips;
}
