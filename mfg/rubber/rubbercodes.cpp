/*
 * Decides which rule code each item of a rubber outline carries, then cuts, groups, joins and
 * merges the outlines and strips built from those items. The code sits on the item itself, so each
 * pass reads what earlier passes wrote and the order of calls affects the result. Helpers that
 * reshape a chain take a pointer to its head, because the head may be replaced or freed. Overlap
 * tests on groups use the extent stored in the group, so code that changes a group's items
 * refreshes the group afterwards. Geometry calls may leave a message behind, which is cleared here
 * so that a failed attempt stays silent.
 */
#include "mfg/rubber/rubbercodes.h"
#include "mfg/rubber/rubberpiecefinish.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/wasteregions.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberoffset.h"
#include "mfg/rubber/rubberselect.h"

using laserpath::codeof;
using laserpath::dist;
using laserpath::endof;
using laserpath::same;
using laserpath::startof;
using laserpath::itemsof;
using laserpath::boxoutline;

namespace {

constexpr float kTol = 0.005f;
constexpr int kMaxUnifiedCodes = 10;

// Types below ITEM_LINE are left alone, since the cast to zitemhdr is made only from ITEM_LINE
// upwards.
void setcode(zitem* it, int c) {
  if (it->type >= ITEM_LINE) static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(c);
}
// Only lines and beziers carry a pointage; other types read as 0, which is also a valid table
// index in hasNoRubberWidth.
int16_t pointageof(const zitem* it) {
  if (it->type == ITEM_LINE) return asline(it)->pointage;
  if (it->type == ITEM_BEZIER) return asbezier(it)->pointage;
  return 0;
}
void setpointage(zitem* it, int16_t v) {
  if (it->type == ITEM_LINE) asline(it)->pointage = v;
  if (it->type == ITEM_BEZIER) asbezier(it)->pointage = v;
}
// An empty chain counts as open.
bool chainclosed(const zitem* chain) {
  return chain != nullptr && same(laserpath::chainstart(chain), laserpath::chainend(chain));
}
// An empty chain leaves the box inverted (xmin 1e11, xmax -1e11), and overlaps then rejects it
// against any ordinary box.
void extentof(const zitem* chain, zsize_tag* e) {
  *e = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    zsize_tag x;
    iitemextent_impl(it, &x);
    e->xmin = std::min(e->xmin, x.xmin);
    e->xmax = std::max(e->xmax, x.xmax);
    e->ymin = std::min(e->ymin, x.ymin);
    e->ymax = std::max(e->ymax, x.ymax);
  }
}
// The boxes may lie up to m apart on each axis and still count, so with m 0 touching boxes
// overlap. It is a cheap filter before the exact tests.
bool overlaps(const zsize_tag& a, const zsize_tag& b, float m) {
  return a.xmin <= b.xmax + m && b.xmin <= a.xmax + m && a.ymin <= b.ymax + m && b.ymin <= a.ymax + m;
}

// Unit direction of travel at the item's start or end.
zcoord_tag directionat(const zitem* it, bool atend) {
  const zcoord_tag s = startof(it), e = endof(it);
  // A radius of 0 or more marks an arc, whose direction is the radius turned by a quarter. With
  // the centre at the origin and the point at (1,0), a positive sweep gives (0,1) and a negative
  // one (0,-1). Everything else uses the chord from start to end.
  if (it->type == ITEM_LINE && asline(it)->geom.radius >= 0) {
    const zgeomline& g = asline(it)->geom;
    const zcoord_tag p = atend ? e : s;
    const float rx = p.x - g.centrex, ry = p.y - g.centrey;
    const float r = std::hypot(rx, ry);
    if (r > 1e-9f) {
      const float sgn = g.sweep < 0 ? -1.0f : 1.0f;
      return {-sgn * ry / r, sgn * rx / r};
    }
  }
  const float l = dist(s, e);
  // Without a length there is no direction; the zero vector makes each dot product 0, so such a
  // neighbour never passes as opposed in markEdgeCaps.
  if (l < 1e-9f) return {0, 0};
  return {(e.x - s.x) / l, (e.y - s.y) / l};
}
float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }

// Whether the point lies on the unclamped line of the item within the
// tolerance, and its position along it.
bool online(const zitem* it, zcoord_tag p, float* pos) {
  zcoord_tag n{};
  float d = 0;
  if (!projpointitemdist(it, p, &n, pos, &d)) return false;
  return std::fabs(d) < kTol;
}

// 1 inside, 2 outside, 0 on the closed chain.
int wherein(const zitem* loop, zcoord_tag p) {
  zitemtree* tree = nullptr;
  // The tree gets a copy of the loop, so deleting the tree below leaves the caller's items intact.
  treeadditems(nullptr, icopyitemlist_impl(loop, nullptr), 1, &tree);
  // If no tree could be built, the point counts as outside.
  const int where = tree != nullptr ? pointinloop(&p, tree, kTol) : 2;
  ideletetree_impl(&tree);
  clearmsg();
  return where;
}

// Codes outside the selection array give null, so callers can pass an item's code unchecked.
const zRubberTypeSelect* selof(const zRubberTypeSelect* sels, int count, int code) {
  return sels != nullptr && code >= 0 && code < count ? &sels[code] : nullptr;
}

}  // namespace

// Walking forward lets a code travel through a run of slot pieces: with codes 3, 7, 8 where the
// last two are slot pieces, the 7 becomes 3 first and then the 8 does too. The head has no
// predecessor here and keeps its code.
void inheritRuleCode(zitem* chain) {
  if (chain == nullptr) return;
  for (zitem* p = chain; p->next != nullptr; p = p->next)
    if (pointageof(p->next) == kSlotPiecePointage) setcode(p->next, codeof(p));
}

// Works in three steps: drop a stray end item, close a small remaining gap, then recode short
// items from their neighbours. Closing comes before recoding because only a closed chain lets its
// first and last items see each other as neighbours.
void tidyOutline(float shortlength, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  {
    const zcoord_tag s = laserpath::chainstart(*chain), e = laserpath::chainend(*chain);
    const float gap = dist(s, e);
    // A gap between 0.005 and 0.06 may come from one surplus item at an end. If the first item
    // already ends at the chain's end, the rest closes without it; likewise the last item if it
    // starts at the chain's start. The chain needs a second item, or nothing would remain.
    if (gap > kTol && gap < 0.06f && (*chain)->next != nullptr) {
      if (same(endof(*chain), e))
        delfirstitem(chain);
      else if (same(startof(laserpath::tailof(*chain)), s))
        dellastitem(chain);
    }
  }
  if (*chain == nullptr) return;
  const zcoord_tag s = laserpath::chainstart(*chain), e = laserpath::chainend(*chain);
  // Only a long chain with a gap under 1.2 is closed by force; a short one could be an open piece
  // whose ends merely lie near each other.
  if (!same(s, e) && dist(s, e) < 1.2f && listlength(*chain) > 15.0f) {
    zitem* first = *chain;
    zitem* last = laserpath::tailof(*chain);
    int16_t n = 0;
    zcoord_tag p1{}, p2{};
    if (first != last && first->type == ITEM_LINE && last->type == ITEM_LINE)
      intwithin(&asline(last)->geom, &asline(first)->geom, 1.2f, &n, &p1, &p2);
    if (n > 0) {
      // Of two crossings, the one nearer the chain's end is used, so the items are stretched or
      // trimmed as little as possible.
      if (n > 1 && dist(p2, e) < dist(p1, e)) p1 = p2;
      // Both items move to the same point, the last with its end and the first with its start,
      // which closes the chain exactly.
      setitemend(1, &p1, last);
      setitemend(2, &p1, first);
    } else {
      // Without a usable crossing, a straight piece from end to start bridges the gap.
      laserpath::append(chain, laserpath::straightcopy(last, e, s));
    }
  }
  std::vector<zitem*> v = itemsof(*chain);
  const size_t n = v.size();
  if (n < 2) return;
  const bool closed = chainclosed(*chain);
  for (size_t k = 0; k < n; ++k) {
    // The end items of an open chain lack a neighbour on one side, so the wrapped index would pair
    // them with an unrelated item.
    if (!closed && (k == 0 || k + 1 == n)) continue;
    zitem* t = v[k];
    zitem* p = v[(k + n - 1) % n];
    zitem* u = v[(k + 1) % n];
    const float lt = itemlength(t), lp = itemlength(p), lu = itemlength(u);
    // Items under 0.12 take the code of the longer neighbour, whatever their direction; the
    // collinear test below can still overrule this when shortlength allows.
    if (lt < 0.12f) setcode(t, lp > lu ? codeof(p) : codeof(u));
    if (lt < shortlength) {
      float pos = 0;
      // The item continues its predecessor if its end lies on that line beyond the start, and
      // leads into its successor if its start lies on that line before the start. A short piece
      // split off a longer straight thus gets the code of that straight.
      const bool contp = online(p, endof(t), &pos) && pos > kTol;
      const bool contu = online(u, startof(t), &pos) && pos < -kTol;
      if (contu && !contp) {
        setcode(t, codeof(u));
      } else if (contp && !contu) {
        // Codes are written at once, so the next short item in a row can take over the code just
        // set.
        setcode(t, codeof(p));
      } else if (contp && contu && (lp > lt + kTol || lu > lt + kTol)) {
        // When it is in line with both, the longer neighbour decides, but only if at least one is
        // clearly longer than the item itself; three equal pieces keep their codes.
        setcode(t, lp > lu ? codeof(p) : codeof(u));
      }
    }
  }
}

// The pointage is the index into the width table. Slot pieces and negative values are skipped, so
// a chain made only of those, or an empty one, has no width; neither has any chain when the table
// is missing.
bool hasNoRubberWidth(const float* table, const zitem* chain) {
  if (table == nullptr) return true;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    const int16_t k = pointageof(it);
    if (k >= 0 && k < kSlotPiecePointage && table[k] > kTol) return false;
  }
  return true;
}

// Judges whether a closed chain is too narrow for a slot of width w, using perimeter, then area,
// then extent. A single item with code 99 rules it out.
bool isSlotSized(const zitem* chain, float w) {
  if (chain == nullptr) return false;
  for (const zitem* it = chain; it != nullptr; it = it->next)
    if (codeof(it) == 99) return false;
  const float l = listlength(chain);
  // A perimeter below 4w is smaller than that of a square with side w.
  if (4 * w > l) return true;
  // A strip of width w and perimeter l has the area (l/2 - w) * w. For l 100 and w 3 that is 47 *
  // 3 = 141, or 141.2 with the tolerance: a 47 by 3 strip passes, while a 46 by 4 strip with area
  // 184 has the same perimeter and does not.
  if ((l / 2 - w) * (w + kTol) > std::fabs(calcchainarea(chain))) return true;
  zsize_tag e;
  extentof(chain, &e);
  return w + kTol > e.xmax - e.xmin || w + kTol > e.ymax - e.ymin;
}

// Looks for a slot selection among the codes the chain already carries and, if one fits, gives
// that code to the whole chain. No count is passed, so sels must have an entry for each code below
// kNoRubberCode that occurs in the chain.
bool pickSlotSelectionByType(const zRubberTypeSelect* sels, zitem* chain) {
  if (sels == nullptr || chain == nullptr) return false;
  const float total = listlength(chain);
  std::vector<int> codes;
  for (zitem* it = chain; it != nullptr; it = it->next) {
    const int c = codeof(it);
    if (c != kNoRubberCode && c >= 0 && c < kNoRubberCode && std::find(codes.begin(), codes.end(), c) == codes.end())
      codes.push_back(c);
  }
  int chosen = -1;
  for (int c : codes) {
    if (!sels[c].slotOn) continue;
    float part = 0;
    for (zitem* it = chain; it != nullptr; it = it->next)
      if (codeof(it) == c) part += itemlength(it);
    // The code must cover more than 35 percent of the length. Two codes can both reach that, and
    // then the one met later along the chain wins.
    if (part > 0.35f * total && isSlotSized(chain, sels[c].slotWidth)) chosen = c;
  }
  if (chosen < 0) return false;
  for (zitem* it = chain; it != nullptr; it = it->next) setcode(it, chosen);
  return true;
}

// Tries a slot selection on a copy and swaps the results in only when the offset succeeds. On
// false, the chain and the outline are as before; on true, both old chains are freed and pointers
// into them are dead.
bool pickSlotSelectionByWidth(const zRubberParams* params, const zRubberTypeSelect* sels, int count,
                              const float* table, int edgeclass, const zrubberslotregion* slots, int slotcount,
                              zitem** chain, zitem** outline) {
  if (sels == nullptr || chain == nullptr || *chain == nullptr || outline == nullptr) return false;
  // An outline that already has a slot selection somewhere needs no second choice.
  for (zitem* it = *outline; it != nullptr; it = it->next) {
    const zRubberTypeSelect* s = selof(sels, count, codeof(it));
    if (codeof(it) != kNoRubberCode && s != nullptr && s->slotOn) return false;
  }
  // The first region that fits wins, so the order of the slots array decides between several
  // fitting widths.
  int k = 0;
  while (k < slotcount && !isSlotSized(*chain, slots[k].width)) ++k;
  if (k >= slotcount) return false;
  const float width = slots[k].width;
  int sel = -1;
  // The width must belong to a selection that is in use and has its slot on; the lowest index is
  // taken.
  for (int e = 0; e < count && sel < 0; ++e)
    if (sels[e].inUse && sels[e].slotOn && std::fabs(sels[e].slotWidth - width) < kTol) sel = e;
  if (sel < 0) return false;
  zitem* copy = laserpath::copychain(*chain);
  // Items marked as having no rubber keep that mark, so the slot does not spread to them.
  for (zitem* it = copy; it != nullptr; it = it->next)
    if (codeof(it) != kNoRubberCode) setcode(it, sel);
  float largest = 0;
  zitem* o = offsetrubberedges(params, sels, table, nullptr, nullptr, edgeclass, 1, copy, &largest, count);
  clearmsg();
  if (o == nullptr) {
    laserpath::freechain(&copy);
    return false;
  }
  laserpath::freechain(outline);
  *outline = o;
  laserpath::freechain(chain);
  *chain = copy;
  return true;
}

// Gives the outline a single code when two sides facing each other closely carry different ones,
// as on a narrow strip. The code with the greatest total length wins, the first met on a tie.
void unifyOutlineCode(zitem* outline) {
  std::vector<int> codes;
  std::vector<float> sums;
  for (zitem* it = outline; it != nullptr; it = it->next) {
    const int c = codeof(it);
    auto f = std::find(codes.begin(), codes.end(), c);
    if (f == codes.end()) {
      codes.push_back(c);
      sums.push_back(itemlength(it));
    } else {
      sums[f - codes.begin()] += itemlength(it);
    }
  }
  // Beyond the codes the rule has room for, the outline keeps its codes.
  if (codes.size() < 2 || codes.size() > static_cast<size_t>(kMaxUnifiedCodes)) return;
  bool mixed = false;
  // Each item's midpoint is projected on the other items and the nearest one is kept.
  for (zitem* p = outline; p != nullptr && !mixed; p = p->next) {
    zcoord_tag m{};
    igetmidpt_impl(p, &m);
    const zitem* best = nullptr;
    float bd = 1e30f, bs = 0;
    for (zitem* q = outline; q != nullptr; q = q->next) {
      if (q == p) continue;
      zcoord_tag n{};
      float s = 0, d = 0;
      if (!projpointitem(m, q, &n, &s, &d)) continue;
      if (std::fabs(d) < bd) {
        bd = std::fabs(d);
        bs = s;
        best = q;
      }
    }
    // The gap must be smaller than the position along the nearest item, which rules out a
    // neighbour met at its corner. With an item 40 long, a gap of 3 and a position of 20, 3 < 20 <
    // 37 holds, and the two codes are compared.
    if (best != nullptr && bd < bs && bs < itemlength(p) - bd && codeof(best) != codeof(p)) mixed = true;
  }
  if (!mixed) return;
  size_t top = 0;
  for (size_t k = 1; k < sums.size(); ++k)
    if (sums[k] > sums[top]) top = k;
  for (zitem* it = outline; it != nullptr; it = it->next) setcode(it, codes[top]);
}

// Recodes a short run of equal codes lying between two longer runs that share another code.
void absorbShortRuns(float width, zitem* outline) {
  struct run {
    int code;
    float length;
    std::vector<zitem*> items;
  };
  std::vector<run> runs;
  for (zitem* it = outline; it != nullptr; it = it->next) {
    if (runs.empty() || runs.back().code != codeof(it)) runs.push_back({codeof(it), 0, {}});
    runs.back().length += itemlength(it);
    runs.back().items.push_back(it);
  }
  // The outline is treated as a ring, so a run cut by the chain's start is put together first.
  // Runs of A 20, B 3, A 30 become A 50 and B 3; B then has A on both sides, and with a width of 5
  // it turns into A.
  if (runs.size() > 1 && runs.front().code == runs.back().code) {
    run& last = runs.back();
    runs.front().length += last.length;
    runs.front().items.insert(runs.front().items.end(), last.items.begin(), last.items.end());
    runs.pop_back();
  }
  const size_t n = runs.size();
  if (n < 2) return;
  for (size_t k = 0; k < n; ++k) {
    run& r = runs[k];
    const run& p = runs[(k + n - 1) % n];
    const run& u = runs[(k + 1) % n];
    if (r.length < width && r.length < p.length && r.length < u.length && p.code == u.code) {
      // The run's code is updated along with its items, since the next run compares against it;
      // the lengths stay as first measured.
      r.code = p.code;
      for (zitem* it : r.items) setcode(it, p.code);
    }
  }
}

// Takes the rubber off short end pieces that close a strip beyond the rectangle.
void markEdgeCaps(const zsize_tag* rect, float largest, zitem* outline) {
  if (rect == nullptr || outline == nullptr) return;
  // The length limit grows with the rubber but is at least 6: largest 4 gives 8.1, largest 2 would
  // give 4.1 and so uses 6.
  const float limit = std::max(2 * largest + 0.1f, 6.0f);
  std::vector<zitem*> v = itemsof(outline);
  const size_t n = v.size();
  if (n < 3) return;
  auto outside = [&](zcoord_tag q) {
    return q.x < rect->xmin - kTol || q.x > rect->xmax + kTol || q.y < rect->ymin - kTol || q.y > rect->ymax + kTol;
  };
  std::vector<bool> cap(n, false);
  for (size_t k = 0; k < n; ++k) {
    zitem* it = v[k];
    zitem* p = v[(k + n - 1) % n];
    zitem* r = v[(k + 1) % n];
    if (!outside(startof(it)) && !outside(endof(it))) continue;
    const zcoord_tag dn = directionat(it, true), dp = directionat(p, true), dr = directionat(r, true);
    const float l = itemlength(it);
    // A cap joins two sides running in opposite directions, stands square to them, and is shorter
    // than both and than the limit.
    cap[k] = dot(dp, dr) < -0.999f && std::fabs(dot(dn, dp)) < 0.001f && l < itemlength(p) && l < itemlength(r) &&
             l < limit;
  }
  for (size_t k = 0; k < n; ++k)
    if (cap[k]) setcode(v[k], kNoRubberCode);
}

// Cuts the outline to the cover rectangle, but only if it reaches past the layout on all four
// sides; otherwise it returns false and changes nothing.
bool clipToCover(const zRubberCoverParams* cover, const zrubbercontext* layout, zitem** outline) {
  if (cover == nullptr || layout == nullptr || outline == nullptr || *outline == nullptr) return false;
  zsize_tag e;
  extentof(*outline, &e);
  const zsize_tag& l = layout->layoutextent;
  if (!(e.xmin < l.xmin && e.xmax > l.xmax && e.ymin < l.ymin && e.ymax > l.ymax)) return false;
  const zsize_tag& base = cover->onLayout ? layout->layoutextent : layout->sheetextent;
  zsize_tag r{base.xmin - cover->marginLeft, base.xmax + cover->marginRight, 0, base.ymax + cover->marginTop};
  // The bottom is measured from the layout even when the other sides follow the sheet, and a
  // negative margin puts it flush with the layout.
  r.ymin = cover->marginBottom < 0 ? l.ymin : l.ymin - cover->marginBottom;
  zitem* rect = boxoutline(r, 221);
  zitem* inside = laserpath::copychain(*outline);
  clipitems(rect, nullptr, true, false, 0, &inside);
  zitem* edges = laserpath::copychain(rect);
  // The result needs both parts: the outline clipped by the rectangle, and the rectangle clipped
  // by the outline to fill the openings. This second clip still needs the old outline, so that is
  // freed only afterwards.
  clipitems(*outline, nullptr, true, false, 0, &edges);
  clearmsg();
  laserpath::freechain(&rect);
  laserpath::append(&inside, edges);
  joinitemchains(kTol, &inside);
  clearmsg();
  laserpath::freechain(outline);
  *outline = inside;
  return true;
}

// Splits a copy wherever one item does not start at the end of the one before, then tests whether
// the smaller of the first two runs starts inside the larger. Further runs are not considered, and
// a start on the boundary does not count as inside.
bool hasInnerLoop(const zitem* chain) {
  if (chain == nullptr) return false;
  // Runs of connected items.
  std::vector<zitem*> runs;
  zitem* copy = laserpath::copychain(chain);
  zitem* it = copy;
  while (it != nullptr) {
    zitem* head = it;
    while (it->next != nullptr && same(endof(it), startof(it->next))) it = it->next;
    zitem* next = it->next;
    // Cutting the link makes each run a chain of its own, which is why they are freed one by one
    // at the end.
    it->next = nullptr;
    runs.push_back(head);
    it = next;
  }
  bool inner = false;
  if (runs.size() >= 2) {
    const float a0 = std::fabs(calcchainarea(runs[0])), a1 = std::fabs(calcchainarea(runs[1]));
    zitem* small = a0 < a1 ? runs[0] : runs[1];
    zitem* big = small == runs[0] ? runs[1] : runs[0];
    inner = wherein(big, startof(small)) == 1;
  }
  for (zitem* r : runs) laserpath::freechain(&r);
  return inner;
}

// Takes over the outline and frees it before the loops are used; the caller must not touch it
// afterwards. The groups returned own the loops.
zitemgroup* loopsToGroups(zitem* outline) {
  std::vector<zitem*> loops = loopgroupsfromitems(outline);
  laserpath::freechain(&outline);
  zitemgroup* list = nullptr;
  for (zitem* l : loops) {
    zitemgroup* g = newedgegroup();
    g->items = l;
    refreshedgegroup(g);
    appenditemgroup(g, &list);
  }
  return list;
}

// The midpoint of the longest item stands for the whole chain. A point on a one-up's boundary
// counts as not outside, and without any one-ups the answer is false rather than true.
bool outsideOneUps(const zrubbercontext* layout, zitem* chain) {
  if (layout == nullptr || layout->oneups == nullptr || chain == nullptr) return false;
  zitem* longest = longestitem(chain);
  zcoord_tag m{};
  igetmidpt_impl(longest, &m);
  zsize_tag e;
  extentof(chain, &e);
  for (const zpathlist* o = layout->oneups; o != nullptr; o = o->next) {
    if (o->items == nullptr || !overlaps(o->extent, e, 0)) continue;
    if (wherein(o->items, m) != 2) return false;
  }
  return true;
}

// Extents are compared exactly, without tolerance, so only a group with identical bounds matches.
// At most one is removed, the last match in the list, and the group itself is never chosen.
void dropSameExtent(const zitemgroup* group, zitemgroup** list) {
  zitemgroup* found = nullptr;
  for (zitemgroup* g = *list; g != nullptr; g = g->next)
    if (g != group && g->extent.xmin == group->extent.xmin && g->extent.xmax == group->extent.xmax &&
        g->extent.ymin == group->extent.ymin && g->extent.ymax == group->extent.ymax)
      found = g;
  if (found == nullptr) return;
  unlinkitemgroup(found, list);
  laserpath::dropgroup(&found);
}

namespace {

// The closed chain turned to end with the item.
void endwith(zitem* item, zitem** chain) {
  // Rotates the ring: A B C D ending with B becomes C D A B. The item must belong to the chain.
  if (item->next == nullptr) return;
  zitem* start = item->next;
  // This cut has to come before the old head is hung on the tail, otherwise the list would run in
  // an endless circle.
  item->next = nullptr;
  zitem* old = *chain;
  *chain = start;
  laserpath::tailof(start)->next = old;
}

// A strip counts as a slot either through its own selection or because its type code equals the
// rubber type of some slot selection.
bool isslotstrip(const zRubberTypeSelect* sels, int count, const zitemgroup* g) {
  const zRubberTypeSelect* s = selof(sels, count, g->selIndex);
  if (s != nullptr && s->slotOn) return true;
  for (int k = 0; k < count; ++k)
    if (sels[k].slotOn && sels[k].rubberType == g->typeCode) return true;
  return false;
}

}  // namespace

// Slot strips lying side by side are merged into one loop. They are moved to a list of their own
// for this and appended again at the end, so they come after the other strips.
void joinSlotStrips(const zRubberParams* params, const zRubberTypeSelect* sels, int count, zitemgroup** outlines,
                    zitemgroup** strips) {
  if (sels == nullptr || strips == nullptr || params == nullptr) return;
  zitemgroup* slot = nullptr;
  for (zitemgroup* g = *strips; g != nullptr;) {
    zitemgroup* next = g->next;
    if (isslotstrip(sels, count, g)) {
      unlinkitemgroup(g, strips);
      g->next = nullptr;
      appenditemgroup(g, &slot);
    }
    g = next;
  }
  // The reach follows the separator width but stops at 1: a width of 0.5 gives 0.655.
  const float b = std::min(1.3f * params->separatorWidth + kTol, 1.0f);
  bool joined = true;
  // A merged strip can come within reach of one already passed, so the pairs are gone through
  // again until nothing joins, at most eight times.
  for (int pass = 0; pass < 8 && joined; ++pass) {
    joined = false;
    for (zitemgroup* a = slot; a != nullptr; a = a->next) {
      for (zitemgroup* bg = a->next; bg != nullptr;) {
        zitemgroup* bnext = bg->next;
        if (!overlaps(a->extent, bg->extent, b)) {
          bg = bnext;
          continue;
        }
        zitem* ai = nullptr;
        zitem* bi = nullptr;
        float best = 1e30f;
        // Finds the closest pair of facing sides, measured from the midpoint of each side of one
        // strip; sides of length 2 or less, such as strip ends, are left out.
        for (zitem* x = a->items; x != nullptr; x = x->next) {
          if (itemlength(x) <= 2) continue;
          zcoord_tag m{};
          igetmidpt_impl(x, &m);
          zcoord_tag n{};
          float pos = 0;
          zitem* y = nearestitem(bg->items, m, &n, &pos);
          if (y == nullptr || itemlength(y) <= 2) continue;
          const float d = dist(m, n);
          if (d < best) {
            best = d;
            ai = x;
            bi = y;
          }
        }
        if (ai == nullptr || !(best < b)) {
          bg = bnext;
          continue;
        }
        const zcoord_tag a0 = startof(ai), a1 = endof(ai), b0 = startof(bi), b1 = endof(bi);
        // The sides must run in opposite directions and end at about the same places, since both
        // are about to become short bridges between the strips.
        if (!(dist(a1, b0) < 2 * b && dist(b1, a0) < 2 * b)) {
          bg = bnext;
          continue;
        }
        if (outlines != nullptr) {
          // The outlines are matched by extent, so they must go before the merge changes the
          // extent of the first strip.
          dropSameExtent(a, outlines);
          dropSameExtent(bg, outlines);
        }
        endwith(ai, &a->items);
        endwith(bi, &bg->items);
        // Each loop now ends with its facing side. Moving the end of the first to b1 leads into
        // the second loop, and moving the end of the second to a1 leads back to the head of the
        // first, so the joined chain is one closed ring.
        setitemend(1, &b1, ai);
        setitemend(1, &a1, bi);
        for (zitem* it = bg->items; it != nullptr; it = it->next) setpointage(it, 0);
        laserpath::append(&a->items, bg->items);
        // The items now belong to the first strip and must be detached before the emptied group is
        // freed.
        bg->items = nullptr;
        unlinkitemgroup(bg, &slot);
        freeitemgroup(&bg);
        refreshedgegroup(a);
        joined = true;
        bg = a->next;  // the list changed: rescan the later strips
      }
    }
  }
  for (zitemgroup* g = slot; g != nullptr;) {
    zitemgroup* next = g->next;
    g->next = nullptr;
    appenditemgroup(g, strips);
    g = next;
  }
}

// Combines strips of edge class 10 or 11 with each outline that contains the midpoint of their
// longest item of code 220. The outlines themselves stay unchanged.
void mergeStripsIntoPieces(zitemgroup* outlines, zitemgroup** strips) {
  if (strips == nullptr) return;
  for (zitemgroup* s = *strips; s != nullptr; s = s->next) {
    if (s->edgeClass != 10 && s->edgeClass != 11) continue;
    for (zitemgroup* o = outlines; o != nullptr && s->items != nullptr; o = o->next) {
      if (o->items == nullptr || !overlaps(s->extent, o->extent, 0)) continue;
      // Searched anew for each outline, because an earlier merge may have replaced the strip's
      // items.
      zitem* longest = nullptr;
      for (zitem* it = s->items; it != nullptr; it = it->next)
        if (codeof(it) == 220 && (longest == nullptr || itemlength(it) > itemlength(longest))) longest = it;
      if (longest == nullptr) break;
      zcoord_tag m{};
      igetmidpt_impl(longest, &m);
      if (wherein(o->items, m) != 1) continue;
      zholesec* result = nullptr;
      combineloops(s->items, nullptr, laserpath::copychain(o->items), nullptr, 0, &result);
      clearmsg();
      // If the combination fails, the strip keeps its items and the next outline is tried.
      if (result == nullptr) continue;
      laserpath::freechain(&s->items);
      // Copies: a record with a tree owns its items through it.
      s->items = laserpath::copychain(result->items);
      // The first loop stays in the strip; further loops become groups right behind it, in order,
      // so the outer loop visits them next and can merge them too.
      zitemgroup* after = s;
      for (zholesec* r = result->next; r != nullptr; r = r->next) {
        if (r->items == nullptr) continue;
        zitemgroup* g = copyedgegroup(s, laserpath::copychain(r->items));
        g->next = after->next;
        after->next = g;
        after = g;
      }
      deletelooplist(&result);
      refreshedgegroup(s);
    }
  }
}
