// The cutting order of the sample table: loops get their corner treatment,
// open chains that nearly close are treated like loops, chains touching
// loops are merged into them, and the holes are ordered so that they are
// cut first and the cutting ends near the start of the outer cut.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/mfg/toolpaths.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

using namespace samplegeom;

namespace {

// Gathers the nodes before any work is done, so that callers can replace section contents without
// disturbing the walk.
std::vector<zitemtree*> subsections(zitemtree* node) {
  std::vector<zitemtree*> out;
  foreachsectionentry(node, [&](zitemtree* n) {
    if (n->header != nullptr && n->kind != TREE_INCLUDE && n->firstnum >= 1 && n->firstnum <= 30000) out.push_back(n);
  });
  return out;
}

int countchildren(zitemtree* node) {
  int n = 0;
  foreachsectionentry(node, [&](zitemtree* c) {
    if (c->firstnum >= 1 && c->firstnum <= 30000) ++n;
  });
  return n;
}

// Whether the connecting line from an end point to a box point is blocked
// by the chain.
bool routeblocked(const zitem* chain, zcoord_tag a, zcoord_tag b, float clearance, zlineitem* probe) {
  // One probe line serves all the tests, so each geometry field is set here, the length included;
  // the negative radius marks it as straight.
  probe->geom.startx = a.x;
  probe->geom.starty = a.y;
  probe->geom.endx = b.x;
  probe->geom.endy = b.y;
  probe->geom.radius = -1.0f;
  probe->geom.sweep = 0.0f;
  probe->geom.length = dist(a, b);
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    const zcoord_tag e = endof(i);
    if (!same(e, a) && !same(e, b)) {
      const float d = distancetoitem(probe->geom, e);
      if (d <= kTol) return true;
      // The clearance shrinks near the probe's ends, or the chain's own points beside its end
      // would block every way out. With a clearance of 1.1, a point 1.0 from the nearer end needs
      // just 0.7.
      const float r = std::fmin(0.7f * std::fmin(dist(e, a), dist(e, b)), clearance);
      if (d < r) return true;
    }
    int16_t count = 0;
    intentry en[kMaxIntEntries];
    intitems(probe, i, kTol, &count, en);
    for (int k = 0; k < count; ++k) {
      const zcoord_tag p{en[k].x, en[k].y};
      // Touching at either end of the probe is allowed, since it starts on the chain itself.
      if (!same(p, a) && !same(p, b)) return true;
    }
  }
  return false;
}

// The points run counter-clockwise from the bottom: odd numbers lie on the sides, level with or
// straight above or below the end point, and even numbers are the corners. route and choosepoint
// rely on this numbering.
struct zroutebox {
  zsize_tag box;
  // Route point n (1 to 8) for an end point.
  zcoord_tag point(int n, zcoord_tag e) const {
    switch (n) {
      case 1: return {e.x, box.ymin};
      case 2: return {box.xmax, box.ymin};
      case 3: return {box.xmax, e.y};
      case 4: return {box.xmax, box.ymax};
      case 5: return {e.x, box.ymax};
      case 6: return {box.xmin, box.ymax};
      case 7: return {box.xmin, e.y};
      default: return {box.xmin, box.ymin};
    }
  }
};

// Tries the four side points first and the corners only if all sides are blocked. The shortest
// free way wins, the lower number on a tie, and 0 means there is none.
int choosepoint(const zitem* chain, const zroutebox& rb, zcoord_tag e, float clearance, zlineitem* probe) {
  for (int pass = 0; pass < 2; ++pass) {
    int best = 0;
    float bestlen = 0;
    for (int n = 1 + pass; n <= 8; n += 2) {
      const zcoord_tag p = rb.point(n, e);
      if (routeblocked(chain, e, p, clearance, probe)) continue;
      const float l = dist(e, p);
      if (best == 0 || l < bestlen) {
        best = n;
        bestlen = l;
      }
    }
    if (best != 0) return best;
  }
  return 0;
}

// From a to b around the box counter-clockwise: a, its box point, the
// corners passed, b's box point, b.
std::vector<zcoord_tag> route(const zroutebox& rb, zcoord_tag a, int ia, zcoord_tag b, int ib) {
  std::vector<zcoord_tag> pts{a, rb.point(ia, a)};
  const zcoord_tag pa = rb.point(ia, a), pb = rb.point(ib, b);
  bool direct = ia != ib;
  if (ia == ib) {
    // Both on one side: direct when b's point lies ahead counter-clockwise.
    switch (ia) {
      case 1: direct = pb.x >= pa.x; break;
      case 3: direct = pb.y >= pa.y; break;
      case 5: direct = pb.x <= pa.x; break;
      case 7: direct = pb.y <= pa.y; break;
      default: direct = true; break;
    }
    if (direct) {
      pts.push_back(pb);
      pts.push_back(b);
      return pts;
    }
  }
  // Steps through the numbers, wrapping from 8 to 1, and adds the corners passed. From 7 to 3 it
  // adds 8, skips 1, adds 2 and stops at 3. When both points share a side and b lies behind, it
  // goes the full round and adds four corners.
  int k = ia;
  for (int steps = 0; steps < 9; ++steps) {
    k = k % 8 + 1;
    if (k == ib) break;
    if (k % 2 == 0) pts.push_back(rb.point(k, a));
  }
  pts.push_back(pb);
  pts.push_back(b);
  return pts;
}

float routelength(const std::vector<zcoord_tag>& pts) {
  float l = 0;
  for (size_t k = 1; k < pts.size(); ++k) l += dist(pts[k - 1], pts[k]);
  return l;
}

// An empty list or a single item counts as continuous.
bool continuous(const zitem* l) {
  for (; l != nullptr && l->next != nullptr; l = l->next)
    if (!same(endof(l), startof(l->next))) return false;
  return true;
}

}  // namespace

// Returns a new chain that the caller owns, leaving the given one as it was: a plain copy if it is
// closed already, or null if an end has no free way to the box. Otherwise connecting lines from
// its end back to its start are appended.
zitem* closeopenchain(const zitem* chain, float width) {
  if (chain == nullptr) return nullptr;
  zcoord_tag s, e;
  chainends(chain, &s, &e);
  if (same(s, e)) return icopyitemlist_impl(chain, nullptr);
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    for (zcoord_tag p : {startof(i), endof(i)}) {
      box.xmin = std::fmin(box.xmin, p.x);
      box.xmax = std::fmax(box.xmax, p.x);
      box.ymin = std::fmin(box.ymin, p.y);
      box.ymax = std::fmax(box.ymax, p.y);
    }
    if (isarc(i)) {
      const zgeomline& g = asline(i)->geom;
      // Extrema of the circle reached by the arc.
      for (int q = 0; q < 4; ++q) {
        const zcoord_tag p{g.centrex + (q == 0 ? g.radius : q == 2 ? -g.radius : 0.0f),
                           g.centrey + (q == 1 ? g.radius : q == 3 ? -g.radius : 0.0f)};
        float off = 0, pos = 0;
        project(g, p, &off, &pos);
        // An extreme point widens the box only if it lies on the arc's own stretch, not elsewhere
        // on the full circle.
        if (pos >= 0 && pos <= g.length) {
          box.xmin = std::fmin(box.xmin, p.x);
          box.xmax = std::fmax(box.xmax, p.x);
          box.ymin = std::fmin(box.ymin, p.y);
          box.ymax = std::fmax(box.ymax, p.y);
        }
      }
    }
  }
  // With a width of 1 the way round runs 2 outside the chain, while the links to it must keep 1.1
  // clear.
  const float grow = 2.0f * width;
  const zroutebox rb{{box.xmin - grow, box.xmax + grow, box.ymin - grow, box.ymax + grow}};
  const float clearance = 1.1f * width;
  zlineitem* probe = newlinexy(0, 0, 1, 0);
  const int ie = choosepoint(chain, rb, e, clearance, probe);
  const int is = ie != 0 ? choosepoint(chain, rb, s, clearance, probe) : 0;
  zitem* p = probe;
  ideleteitem_impl(&p);
  if (ie == 0 || is == 0) return nullptr;
  std::vector<zcoord_tag> r = route(rb, e, ie, s, is);
  // Also counter-clockwise, but from start to end; reversed, it is the clockwise way from end to
  // start. The shorter of the two is used, the reversed one on a tie.
  std::vector<zcoord_tag> f = route(rb, s, is, e, ie);
  if (routelength(f) <= routelength(r)) {
    std::reverse(f.begin(), f.end());
    r = f;
  }
  zitem* out = icopyitemlist_impl(chain, nullptr);
  for (size_t k = 1; k < r.size(); ++k) {
    // Route points can coincide, for example when a side point falls on a corner; no item is made
    // for such a step.
    if (same(r[k - 1], r[k])) continue;
    zlineitem* l = newlinexy(r[k - 1].x, r[k - 1].y, r[k].x, r[k].y);
    // Type 0 marks the connecting lines, by which dropuntypedsection finds them again after the
    // corner treatment.
    l->typecode = 0;
    appenditem(&out, l);
  }
  return out;
}

void splitlongestitem(zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  zitem* longest = nullptr;
  float best = -1;
  for (zitem* i = *chain; i != nullptr; i = i->next)
    if (lengthof(i) > best) {
      best = lengthof(i);
      longest = i;
    }
  // If the longest item is not a straight line the chain stays whole; no shorter line is tried
  // instead.
  if (longest == nullptr || !isline(longest)) return;
  const zgeomline& g = asline(longest)->geom;
  zitem* second = splititemat(longest, pointalong(g, g.length / 2));
  if (second == nullptr) return;
  // The part from the second half to the end is reversed behind the first.
  zitem* rest = longest->next;
  longest->next = nullptr;
  second->next = rest;
  // For A L B with L halved into L1 and L2, the result is A L1 followed by B and L2 reversed, so
  // both parts run towards the middle of L.
  reverseitemlist(&second);
  longest->next = second;
}

void dropuntypedsection(zitemtree* section) {
  if (section == nullptr) return;
  zitem* items = icopyitemlist_impl(gettreeitems(section, nullptr), nullptr);
  // l points at the link, not the item, so after a removal it stays put and already leads to the
  // next item.
  for (zitem** l = &items; *l != nullptr;) {
    zitem* it = *l;
    if ((it->type == ITEM_LINE || it->type == ITEM_BEZIER) && rulecode(it) == 0) {
      *l = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      l = &it->next;
    }
  }
  replacesectionitems(nullptr, section, items);
}

// On success the list is used up and empty. On failure nothing has been taken from it and the
// caller still has to free it.
bool writeholesections(zitemtree* section, zpathnode** list) {
  if (section == nullptr || list == nullptr) return false;
  const int n = countpathlist(*list);
  if (n == 0) return true;
  const int s = samplesectionstep(n);
  if (s <= 0) return false;
  int k = 0;
  while (*list != nullptr) {
    zpathnode* p = *list;
    *list = p->next;
    for (zitem* i = p->items; i != nullptr; i = i->next) flattenarc(i);
    char name[16];
    std::snprintf(name, sizeof name, "H%d", ++k);
    // The numbers start at 100 and rise by the step: with a step of 10, H3 gets 120.
    addlistsection(nullptr, p->items, name, 100 + (k - 1) * s, section);
    // The section has the items now, so they are detached before the node goes back to the pool.
    p->items = nullptr;
    poolpathnode(p);
  }
  updateancestors(section);
  return true;
}

void orderholepaths(const zenviron* cutsenv) {
  if (cutsenv == nullptr || cutsenv->node == nullptr) return;
  zitemtree* cuts = cutsenv->node;
  zitemtree* nonloops = samplesubsection(cuts, "NONLOOPS");
  zitemtree* inside = samplesubsection(cuts, "INSIDE");
  zitemtree* outside = samplesubsection(cuts, "OUTSIDE");
  // Refused before anything is emptied when the paths cannot be numbered.
  const int holes = countchildren(nonloops) + countchildren(inside);
  if ((holes > 0 && samplesectionstep(holes) <= 0) ||
      (outside != nullptr && countchildren(outside) > 0 && samplesectionstep(countchildren(outside)) <= 0))
    return;
  zpathnode* list = nullptr;
  if (nonloops != nullptr) {
    // The paths are read out before the section holding them is deleted.
    list = sectionpaths(nonloops);
    deletesamplesection(cuts, "NONLOOPS");
  }
  if (inside != nullptr) {
    appendpathlist(&list, sectionpaths(inside));
  } else {
    // The holes need a section to go to even when all of them came from open chains.
    addlistsection(cutsenv->document, nullptr, "INSIDE", 80, cuts);
    inside = samplesubsection(cuts, "INSIDE");
  }
  if (list != nullptr) {
    // From 2000 paths on the ordering is skipped and they are written in the order they were read.
    if (countpathlist(list) < 2000) {
      zcoord_tag finish{0, 0};
      bool hasfinish = false;
      if (outside != nullptr) {
        const zitem* first = gettreeitems(outside, nullptr);
        if (first != nullptr) {
          // The start of the first outside item is where the hole cutting should end; without one
          // the ordering gets no finish point.
          finish = startof(first);
          hasfinish = true;
        }
      }
      orderpathlist(1, hasfinish ? &finish : nullptr, &list);
    }
    if (!writeholesections(inside, &list)) freepathnodes(&list);
  }
  if (outside != nullptr) {
    // The outside loops are renumbered and renamed in their present order, without sorting.
    zpathnode* loops = sectionpaths(outside);
    if (!writeholesections(outside, &loops)) freepathnodes(&loops);
  }
}

void closenonloops(const zsampleparams* settings, const zenviron* cutsenv) {
  if (settings == nullptr || cutsenv == nullptr || cutsenv->node == nullptr) return;
  zitemtree* nonloops = samplesubsection(cutsenv->node, "NONLOOPS");
  if (nonloops == nullptr) return;
  for (zitemtree* S : subsections(nonloops)) {
    zitem* items = gettreeitems(S, nullptr);
    if (items == nullptr) continue;
    // The original is kept aside, because the section's items are replaced below and may have to
    // come back.
    zitem* O = icopyitemlist_impl(items, nullptr);
    zitem* Z = closeopenchain(items, static_cast<float>(settings->cornerwidth));
    if (Z != nullptr) {
      // A negative area means clockwise; the closed chain is turned counter-clockwise before its
      // corners are treated.
      if (calcchainarea(Z) < 0) reverseitemlist(&Z);
      replacesectionitems(cutsenv->document, S, Z);
      treatloopcorners(cutsenv->document, settings, 2, S);
      dropuntypedsection(S);
    }
    const zitem* now = gettreeitems(S, nullptr);
    bool back = false;
    // The original returns when the chain measures at least 1 and the section is still one
    // unbroken run between the same two ends, in either direction. This includes chains that could
    // not be closed, whose section was not changed.
    if (listlen(O) >= 1.0f && now != nullptr && continuous(now)) {
      zcoord_tag os, oe, ns, ne;
      chainends(O, &os, &oe);
      chainends(now, &ns, &ne);
      back = (same(os, ns) && same(oe, ne)) || (same(os, ne) && same(oe, ns));
    }
    if (back) {
      if (settings->splitcuts != 0) splitlongestitem(&O);
      // The copy passes to the section here; in the other branch it is freed.
      replacesectionitems(cutsenv->document, S, O);
    } else {
      idelitemlist_impl(&O);
    }
  }
}

// The stages depend on their order: closed loops get their corners first, then the open chains are
// joined, closed and attached to loops, and the numbering comes last because orderholepaths
// empties NONLOOPS into INSIDE. Without settings the corner treatment and the closing are left
// out.
void ordercutloops(const zsampleparams* settings, const zenviron* cutsenv) {
  if (cutsenv == nullptr || cutsenv->node == nullptr) return;
  zitemtree* cuts = cutsenv->node;
  if (settings != nullptr) {
    for (zitemtree* loop : subsections(samplesubsection(cuts, "INSIDE")))
      treatloopcorners(cutsenv->document, settings, 1, loop);
    for (zitemtree* loop : subsections(samplesubsection(cuts, "OUTSIDE")))
      treatloopcorners(cutsenv->document, settings, 0, loop);
  }
  joinnonloopbranches(cutsenv);
  closenonloops(settings, cutsenv);
  attachnonloops(settings, cutsenv);
  orderholepaths(cutsenv);
}
