/*
 * Finds where the centre of an axis-parallel rectangle can travel while the rectangle touches an
 * outline from inside, and from that the sizes at which such a rectangle fits. The outline's lines
 * and arcs are moved in by the half sizes, joined, clipped, intersected and chained into closed
 * loops. The fitting routines build such paths at trial sizes and add the path's span to the
 * rectangle's size to get the room available. The inward side is taken from the direction of
 * travel, so outlines must run counter-clockwise. Input outlines are copied rather than changed,
 * except in the routines that straighten arcs or simplify edges, which edit their list in place.
 */
#include "core/graphics/artpaths.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/arcsplit.h"
#include "core/geom/curves.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

// Normal components within this of zero count as zero, so an axis-parallel edge is moved along one
// axis only.
constexpr float kTiny = 0.00001f;

// Straight lines and arcs share ITEM_LINE; only a positive radius tells them apart.
bool isarc(const zitem* i) { return i->type == ITEM_LINE && asline(i)->geom.radius > 0.0f; }

// Direction code of a point on the item: the outward normal there.
zcoord_tag normalat(const zitem* item, zcoord_tag p) {
  // The normal points to the right of travel, which is outward only on a counter-clockwise
  // outline. A bottom edge running from (0,0) to (10,0) gives (0,-1). On an arc the sign of the
  // sweep turns the radial direction round for clockwise travel. A line without length gives
  // (0,0), which shifted leaves unmoved.
  const zgeomline& g = asline(item)->geom;
  if (g.radius > 0.0f) {
    const float s = g.sweep < 0.0f ? -1.0f : 1.0f;
    return {s * (p.x - g.centrex) / g.radius, s * (p.y - g.centrey) / g.radius};
  }
  const float l = g.length > 0.0f ? g.length : std::hypot(g.endx - g.startx, g.endy - g.starty);
  if (l <= 0.0f) return {0, 0};
  return {(g.endy - g.starty) / l, (g.startx - g.endx) / l};
}

// Moves a point inward by the full half width and half height, whatever the slant, because a
// rectangle touches a slanted edge with a corner. With half sizes 2 and 1, a normal of (0.7,-0.7)
// moves the point by (-2,+1), while a bottom edge with normal (0,-1) moves it by (0,+1) only.
zcoord_tag shifted(const zitem* item, zcoord_tag p, float a, float b) {
  const zcoord_tag n = normalat(item, p);
  if (n.x > kTiny) p.x -= a;
  else if (n.x < -kTiny) p.x += a;
  if (n.y > kTiny) p.y -= b;
  else if (n.y < -kTiny) p.y += b;
  return p;
}

// The fraction f runs along the sweep from the start, 0 to 1, and the sign of the sweep carries
// the direction.
zcoord_tag arcpoint(const zgeomline& g, float f) {
  const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  const float t = a0 + f * g.sweep;
  return {g.centrex + g.radius * std::cos(t), g.centrey + g.radius * std::sin(t)};
}

// The copy keeps the model's other attributes, but its geometry is cleared first so that no radius
// or sweep of an arc model survives in the straight line. The caller owns the result.
zitem* lineitem(zcoord_tag p, zcoord_tag q, const zitem* model) {
  zitem* l = icopyitem_impl(model);
  l->next = nullptr;
  zgeomline& g = asline(l)->geom;
  g = zgeomline{};
  g.startx = p.x;
  g.starty = p.y;
  g.endx = q.x;
  g.endy = q.y;
  g.length = std::hypot(q.x - p.x, q.y - p.y);
  return l;
}

// The piece of the item moved in by the half sizes, or none.
zitem* shiftpiece(const zitem* item, float a, float b) {
  const zgeomline& g = asline(item)->geom;
  const zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
  zcoord_tag s2 = shifted(item, s, a, b), e2 = shifted(item, e, a, b);
  if (std::hypot(e2.x - s2.x, e2.y - s2.y) < 0.005f) return nullptr;
  // A piece whose shifted chord runs against the original one has turned over: the rectangle is
  // too large for that stretch, so the piece is given up.
  if ((e2.x - s2.x) * (e.x - s.x) + (e2.y - s2.y) * (e.y - s.y) < 0.0f) return nullptr;
  if (!isarc(item)) return lineitem(s2, e2, item);
  zcoord_tag m = arcpoint(g, 0.5f);
  const zcoord_tag m2 = shifted(item, m, a, b);
  zitem* piece = icopyitem_impl(item);
  piece->next = nullptr;
  zgeomline& n = asline(piece)->geom;
  arc3points(&s2, &m2, &e2, &n);
  // An arc end with an axis-parallel normal moves along one axis only, while the points beside it
  // move along both. For a radius 10 arc about the origin and half sizes 2 and 1, (10,0) goes to
  // (8,0), but the point at 9 degrees, about (9.88,1.56), goes to (7.88,0.56). Such an end
  // distorts the fitted arc, so when the sweep changes by over 40 percent or 0.12 radians the fit
  // is repeated from the points at 0.1 and 0.9. The piece is then shorter, and joinpieces deals
  // with the gaps.
  if (g.sweep > 0.0f) {
    const float diff = std::fabs(n.sweep - g.sweep);
    if (n.radius <= 0.0f || diff > 0.4f * g.sweep || diff > 0.12f) {
      zcoord_tag p1 = shifted(item, arcpoint(g, 0.1f), a, b);
      zcoord_tag p2 = shifted(item, arcpoint(g, 0.9f), a, b);
      arc3points(&p1, &m2, &p2, &n);
    }
  }
  if (n.length < 0.005f) {
    ideleteitem_impl(&piece);
    return nullptr;
  }
  return piece;
}

// The crossing of two straight pieces' lines lying within the tolerance of
// both pieces.
bool linecrossing(const zgeomline& a, const zgeomline& b, float tol, zcoord_tag* p) {
  const float ax = a.endx - a.startx, ay = a.endy - a.starty;
  const float bx = b.endx - b.startx, by = b.endy - b.starty;
  const float la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  const float den = ax * by - ay * bx;
  if (la <= 0.0f || lb <= 0.0f || std::fabs(den) < 1e-9f * la * lb) return false;
  // t and u are the crossing's fractions along a and b, scaled by the lengths so that the
  // tolerance is a distance. With a from (0,0) to (10,0), b from (11,1) to (11,5) and tolerance
  // 1.5, t is 1.1 and u is -0.25: 1 past the end of a and 1 before the start of b, so (11,0) is
  // accepted.
  const float t = ((b.startx - a.startx) * by - (b.starty - a.starty) * bx) / den;
  const float u = ((b.startx - a.startx) * ay - (b.starty - a.starty) * ax) / den;
  if (t * la < -tol || t * la > la + tol || u * lb < -tol || u * lb > lb + tol) return false;
  *p = {a.startx + t * ax, a.starty + t * ay};
  return true;
}

float fractionat(const zitem* item, zcoord_tag p) {
  const zgeomline& g = asline(item)->geom;
  // On a straight item this is a projection and is not clamped: a point before the start gives a
  // negative value, one past the end a value above 1. Callers use this to judge crossings that lie
  // off the item.
  if (!(g.radius > 0.0f)) {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float l2 = dx * dx + dy * dy;
    return l2 > 0.0f ? ((p.x - g.startx) * dx + (p.y - g.starty) * dy) / l2 : 0.0f;
  }
  float f = 0.0f;
  icalcdivfac_impl(p, item, 0.005f, &f);
  return f;
}

// Moving an end makes the derived geometry stale, so the arc is readjusted or the stored length
// recomputed at once; normalat divides by that stored length.
void setend(zitem* item, zcoord_tag p, bool atstart) {
  zgeomline& g = asline(item)->geom;
  if (atstart) {
    g.startx = p.x;
    g.starty = p.y;
  } else {
    g.endx = p.x;
    g.endy = p.y;
  }
  if (g.radius > 0.0f) fixarccentre(&g);
  else g.length = std::hypot(g.endx - g.startx, g.endy - g.starty);
}

// Consecutive pieces meet at their crossing, or are bridged by a line. The
// crossings of a pass are judged on the pieces as the pass found them, so
// that a piece already cut at one end still meets its other neighbour.
void joinpieces(std::vector<zitem*>* pieces, std::vector<zcoord_tag>* directions) {
  // The second pass treats the lines inserted by the first as ordinary pieces, so they too can be
  // cut at crossings with their neighbours.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<zitem*> seen;
    for (zitem* p : *pieces) {
      zitem* c = icopyitem_impl(p);
      c->next = nullptr;
      seen.push_back(c);
    }
    std::vector<zitem*> bridged;
    const size_t n = pieces->size();
    for (size_t i = 0; i < n && n > 1; ++i) {
      zitem* first = (*pieces)[i];
      // The index wraps, so the last piece is also joined to the first.
      zitem* second = (*pieces)[(i + 1) % n];
      const zitem* sf = seen[i];
      const zitem* ss2 = seen[(i + 1) % n];
      const zgeomline& g1 = asline(sf)->geom;
      const zgeomline& g2 = asline(ss2)->geom;
      const zcoord_tag fe{asline(first)->geom.endx, asline(first)->geom.endy};
      const zcoord_tag ss{asline(second)->geom.startx, asline(second)->geom.starty};
      const float gap = std::hypot(g2.startx - g1.endx, g2.starty - g1.endy);
      int16_t count = 0;
      zcoord_tag p1{}, p2{};
      if (!isarc(sf) && !isarc(ss2)) {
        // The search distance grows with the gap: pieces 1 apart may meet up to 1.205 beyond their
        // ends, while touching pieces get only 0.005.
        count = linecrossing(g1, g2, 1.2f * gap + 0.005f, &p1) ? 1 : 0;
      } else {
        intwithin(&g1, &g2, 1.2f * gap + 0.005f, &count, &p1, &p2);
        if (!msgok()) clearmsg();
      }
      // One entry is added for each pair before any branch can leave the loop body, which keeps
      // the indices of the bridges in step with the pieces.
      bridged.push_back(nullptr);
      // The crossing must leave more than the first fifth of one piece and the last fifth of the
      // other, so that a join does not eat up nearly a whole piece.
      if (count >= 1 && fractionat(sf, p1) > 0.2f && fractionat(ss2, p1) < 0.8f) {
        setend(first, p1, false);
        setend(second, p1, true);
        continue;
      }
      // The gap is measured on the live pieces, since an earlier join in this pass may have moved
      // an end. The copies serve only for judging crossings.
      const float livegap = std::hypot(ss.x - fe.x, ss.y - fe.y);
      if (livegap <= 0.005f) continue;
      zcoord_tag t1{}, t2{};
      itemtangentat(first, 1, &t1);
      itemtangentat(second, 0, &t2);
      const float gx = (ss.x - fe.x) / livegap, gy = (ss.y - fe.y) / livegap;
      // A bridge that would run back against the direction of either neighbour is not made, and
      // the gap stays open.
      if (gx * t1.x + gy * t1.y < -0.005f || gx * t2.x + gy * t2.y < -0.005f) continue;
      bridged.back() = lineitem(fe, ss, first);
    }
    for (zitem*& c : seen) ideleteitem_impl(&c);
    std::vector<zitem*> joined;
    std::vector<zcoord_tag> dirs;
    for (size_t i = 0; i < n; ++i) {
      joined.push_back((*pieces)[i]);
      dirs.push_back((*directions)[i]);
      if (i < bridged.size() && bridged[i] != nullptr) {
        joined.push_back(bridged[i]);
        // A bridge has no outline edge behind it. Its zero direction makes the later turned-about
        // test come out as 0, so that test never removes it.
        dirs.push_back({0.0f, 0.0f});
      }
    }
    *pieces = joined;
    *directions = dirs;
  }
}

// The list takes over the items and the vector is emptied, so that they are not held twice.
zitem* listfrom(std::vector<zitem*>& items) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zitem* i : items) {
    i->next = nullptr;
    appenditemtail(i, &head, &tail);
  }
  items.clear();
  return head;
}

void extentof(const zitem* list, float* w, float* h) {
  zsize_tag e{};
  itemlistextent(list, &e);
  *w = e.xmax - e.xmin;
  *h = e.ymax - e.ymin;
}

}  // namespace

void straightensmallarcs(zitem* list, float limit) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!isarc(i) || asline(i)->geom.radius >= limit) continue;
    zgeomline& g = asline(i)->geom;
    // The ends are saved first because the whole geometry is cleared before the chord is written.
    const zgeomline keep = g;
    g = zgeomline{};
    g.startx = keep.startx;
    g.starty = keep.starty;
    g.endx = keep.endx;
    g.endy = keep.endy;
    g.length = std::hypot(g.endx - g.startx, g.endy - g.starty);
  }
}

zitem* artcentrepath(const zitem* outline, float width, float height) {
  if (outline == nullptr || !(width > 0.0f) || !(height > 0.0f)) return nullptr;
  const float a = 0.5f * width, b = 0.5f * height;
  // The clip loop is drawn in by a quarter of the smaller half size, less 0.05. A 4 by 2 rectangle
  // gives 0.25 - 0.05 = 0.2; a 1 by 1 rectangle gives 0.075, which is under 0.1, so the outline
  // itself serves as the clip.
  const float inset = 0.25f * std::min(a, b) - 0.05f;
  zitem* copy = icopyitemlist_impl(outline, nullptr);
  splitlargearcs(copy);
  straightensmallarcs(copy, 2.0f);
  zitem* clip = inset >= 0.1f ? offsetchaincopy(-inset, 0, 0, copy) : icopyitemlist_impl(copy, nullptr);
  if (!msgok()) clearmsg();
  if (clip == nullptr) {
    idelitemlist_impl(&copy);
    return nullptr;
  }
  splitlargearcs(clip);
  straightensmallarcs(clip, 2.0f);
  std::vector<zcoord_tag> directions;
  std::vector<zitem*> pieces;
  for (const zitem* i = copy; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zitem* p = shiftpiece(i, a, b);
    if (p == nullptr) continue;
    pieces.push_back(p);
    // The unshifted edge's direction is stored at the same index as its piece; the two vectors
    // must grow and shrink together.
    directions.push_back({asline(i)->geom.endx - asline(i)->geom.startx, asline(i)->geom.endy - asline(i)->geom.starty});
  }
  idelitemlist_impl(&copy);
  joinpieces(&pieces, &directions);
  // A piece turned about by the joins lies where the rectangle does not fit.
  for (size_t k = 0; k < pieces.size();) {
    const zgeomline& g = asline(pieces[k])->geom;
    const zcoord_tag d = directions[k];
    if ((g.endx - g.startx) * d.x + (g.endy - g.starty) * d.y < 0.0f) {
      ideleteitem_impl(&pieces[k]);
      pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(k));
      directions.erase(directions.begin() + static_cast<std::ptrdiff_t>(k));
      continue;
    }
    ++k;
  }
  zitem* list = listfrom(pieces);
  clipitemsbyloops(clip, nullptr, true, false, 0, true, &list);
  if (!msgok()) clearmsg();
  idelitemlist_impl(&clip);
  if (list == nullptr) return nullptr;
  int number = 0;
  for (zitem* i = list; i != nullptr; i = i->next) asline(i)->pointage = static_cast<int16_t>(number++);
  zitemtree* tree = nullptr;
  treeadditems(getcurdoc(), list, 0, &tree);
  if (tree == nullptr) return nullptr;
  addsectionnode(tree, "", 100, nullptr);
  intersecttrees(tree, tree, 0.005f);
  if (!msgok()) clearmsg();
  zitem* items = nullptr;
  gettreeitems(tree, &items);
  // Type codes of 30000 and more are brought back to their base value, 30215 to 215 for example,
  // before the items are copied and chained.
  for (zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && asline(i)->typecode > 29999) asline(i)->typecode -= 30000;
  // The pieces chained into closed loops that turn counter-clockwise.
  releasetree(&tree);
  zitem* copies = icopyitemlist_impl(items, nullptr);
  idelitemlist_impl(&items);
  joinitemchains(0.005f, &copies);
  zholesec* chains = listtoloops(copies);
  std::vector<zitem*> loops;
  for (zholesec* c = chains; c != nullptr; c = c->next) {
    zitem* path = c->items;
    if (path == nullptr) continue;
    zcoord_tag ps{}, pe{};
    chainends(path, &ps, &pe);
    const float len = listlength(path);
    // Open chains are dropped, and so are loops whose area is not above 0.005 times their length,
    // which takes out negative areas and slivers. A loop 40 long needs an area over 0.2.
    if (std::hypot(pe.x - ps.x, pe.y - ps.y) > 0.005f || calcchainarea(path) <= 0.005f * len) continue;
    // The path is taken out of its node before it is merged, so the cleanup of the chain structure
    // no longer reaches it.
    c->items = nullptr;
    mergeandclose(&path, 0.005f, 0);
    if (!msgok()) clearmsg();
    if (path != nullptr) loops.push_back(path);
  }
  CleanUpHoleSecStruct_impl(&chains);
  zitem* result = nullptr;
  for (zitem* l : loops) {
    removeretraces(&l);
    int count = 0;
    zitem* last = nullptr;
    for (zitem* i = l; i != nullptr; i = i->next) {
      ++count;
      last = i;
    }
    // In a closed loop the first item starts where the last one ends. If the first also ends where
    // the last starts, the two form a spur out and back across the closing point, and both go. The
    // remainder is still closed, and with more than four items at least three are left.
    if (count > 4 && last != nullptr) {
      const zgeomline& f = asline(l)->geom;
      const zgeomline& z = asline(last)->geom;
      if (std::fabs(f.endx - z.startx) <= 0.005f && std::fabs(f.endy - z.starty) <= 0.005f) {
        zitem* first = l;
        l = l->next;
        first->next = nullptr;
        ideleteitem_impl(&first);
        zitem* prev = nullptr;
        for (zitem* i = l; i != nullptr && i->next != nullptr; i = i->next) prev = i;
        if (prev != nullptr) {
          zitem* end = prev->next;
          prev->next = nullptr;
          ideleteitem_impl(&end);
        }
      }
    }
    // Separate loops are appended to one list, so a result can hold several closed paths one after
    // another.
    iappitemlist_impl(l, &result);
  }
  return result;
}

// Measures the path along the given direction by turning a copy until that direction lies on the x
// axis. Edges running straight down are the left sides of a counter-clockwise loop. If these stand
// at different x, the distance between the outermost two is returned, otherwise the whole extent.
// Down edges at 0 and 6 in a path reaching to 10 give 6; a single one at 0 gives 10.
float pathspanalong(const zitem* path, float angle) {
  if (path == nullptr) return 0.0f;
  zitem* copy = icopyitemlist_impl(path, nullptr);
  rotatelistorigin(copy, -angle);
  zsize_tag e{};
  itemlistextent(copy, &e);
  float minend = 1e30f, maxstart = -1e30f;
  for (const zitem* i = copy; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zcoord_tag t{};
    itemtangentat(i, 0, &t);
    if (!(t.y < -0.9f && std::fabs(t.x) < 0.002f)) continue;
    minend = std::min(minend, asline(i)->geom.endx);
    maxstart = std::max(maxstart, asline(i)->geom.startx);
  }
  idelitemlist_impl(&copy);
  if (maxstart > minend + 0.005f) return maxstart - minend;
  return e.xmax - e.xmin;
}

// The room in a direction is the distance the centre can travel plus the size of the rectangle
// used. In a plain outline 10 wide the trial width is 5, the centre travels 5, and the result is
// 10. A quarter of the extent is tried when half does not fit, and the extent itself is returned
// when neither does. Opposite directions can differ on stepped outlines, so the smaller one
// counts.
void artfitsize(const zitem* outline, float* width, float* height) {
  float w = 0, h = 0;
  extentof(outline, &w, &h);
  float uw = 0.5f * w, uh = 0.5f * h;
  zitem* path = artcentrepath(outline, uw, uh);
  if (path == nullptr) {
    uw = 0.25f * w;
    uh = 0.25f * h;
    path = artcentrepath(outline, uw, uh);
  }
  if (path == nullptr) {
    *width = w;
    *height = h;
    return;
  }
  constexpr float pi = 3.14159265f;
  *width = std::min(pathspanalong(path, 0.0f), pathspanalong(path, pi)) + uw;
  *height = std::min(pathspanalong(path, 0.5f * pi), pathspanalong(path, -0.5f * pi)) + uh;
  idelitemlist_impl(&path);
}

void artfitsizeanchored(int anchor, const zitem* outline, float width, float height, float* outwidth,
                        float* outheight) {
  float w = 0.5f * width, h = 0.5f * height;
  zitem* path = artcentrepath(outline, w, h);
  if (path == nullptr) {
    w = 0.25f * width;
    h = 0.25f * height;
    path = artcentrepath(outline, w, h);
  }
  if (path == nullptr) {
    // Nothing fits even at a quarter: the size stands as given.
    *outwidth = width;
    *outheight = height;
    return;
  }
  constexpr float pi = 3.14159265f;
  // The anchor counts 0 to 8 in threes. The row picks which of the two opposite spans sets the
  // width and the column does the same for the height; the middle value takes the smaller span.
  // Anchor 7 is row 2, column 1: the width comes from the span at pi, the height from the smaller
  // of the two.
  const int row = anchor / 3, column = anchor % 3;
  const float s0 = pathspanalong(path, 0.0f) + w, spi = pathspanalong(path, pi) + w;
  const float sdown = pathspanalong(path, -0.5f * pi) + h, sup = pathspanalong(path, 0.5f * pi) + h;
  *outwidth = row == 0 ? s0 : row == 2 ? spi : std::min(s0, spi);
  *outheight = column == 0 ? sdown : column == 2 ? sup : std::min(sdown, sup);
  idelitemlist_impl(&path);
}

zitem* fitartsize(int anchor, const zitem* outline, float* width, float* height) {
  float W = 0, H = 0;
  artfitsize(outline, &W, &H);
  // A size of zero or less means none was asked for; 10000 then loses against any smaller fitted
  // size.
  float w = *width > 0.0f ? *width : 10000.0f;
  float h = *height > 0.0f ? *height : 10000.0f;
  // A requested size is kept only if it is at least 0.005 below the fitted one. When just one of
  // the two is kept, the other comes from the anchored fit.
  const bool fw = w <= W - 0.005f, fh = h <= H - 0.005f;
  if (!fw && !fh) {
    w = W;
    h = H;
  } else if (!fw || !fh) {
    float aw = 0, ah = 0;
    artfitsizeanchored(anchor, outline, W, H, &aw, &ah);
    if (!fw) w = aw;
    if (!fh) h = ah;
  }
  *width = w;
  *height = h;
  zitem* path = artcentrepath(outline, w, h);
  if (path != nullptr) return path;
  // The wanted size gave no path, so a rectangle of a fifth of it is tried; the extent of its path
  // plus its own size estimates the space there is.
  zitem* small = artcentrepath(outline, 0.2f * w, 0.2f * h);
  float ew = 0.2f * w, eh = 0.2f * h;
  if (small != nullptr) {
    float sw = 0, sh = 0;
    extentof(small, &sw, &sh);
    ew += sw;
    eh += sh;
    idelitemlist_impl(&small);
  }
  if (w > ew - 0.1f) {
    float hu = h;
    if (h > eh - 0.1f) {
      *height = eh;
      hu = eh - 0.1f;
    }
    float lo = 0.2f * w, hi = w;
    // Bisection: hi has given no path, and lo is the largest width that has given one, or still
    // the starting fifth. Twelve halvings narrow the range to 0.8 w / 4096, about 0.02 for a width
    // of 100. The trial paths are released, so the path is built once more at the end, and it is
    // none if not even the starting width fits.
    for (int k = 0; k < 12; ++k) {
      const float mid = 0.5f * (lo + hi);
      zitem* p = artcentrepath(outline, mid, hu);
      if (p != nullptr) lo = mid;
      else hi = mid;
      idelitemlist_impl(&p);
    }
    *width = lo;
    return artcentrepath(outline, lo, hu);
  }
  // The width stands here, so only the height is narrowed down, in the same way.
  float lo = 0.2f * h, hi = h;
  for (int k = 0; k < 12; ++k) {
    const float mid = 0.5f * (lo + hi);
    zitem* p = artcentrepath(outline, w, mid);
    if (p != nullptr) lo = mid;
    else hi = mid;
    idelitemlist_impl(&p);
  }
  *height = lo;
  return artcentrepath(outline, w, lo);
}

zitem* dynamicartpath(zartsize* art, const zitem* outline) {
  extentof(outline, &art->extentwidth, &art->extentheight);
  // A set size of zero counts as set and yields no path; only a negative set width asks for the
  // automatic size.
  if (art->setwidth >= 0.0f) {
    art->width = art->setwidth;
    art->height = art->setheight;
    return artcentrepath(outline, art->width, art->height);
  }
  // The automatic size is a square that shrinks by a fifth per attempt until its path is longer
  // than 0.3 of the outline. An extent of 100 by 50 starts at 20, then 16, then 12.8, and the
  // tenth and last attempt is at about 2.7.
  art->width = art->height = 0.4f * std::min(art->extentwidth, art->extentheight);
  const float need = 0.3f * listlength(outline);
  for (int k = 0; k < 10; ++k) {
    zitem* path = artcentrepath(outline, art->width, art->height);
    if (path != nullptr && listlength(path) > need) return path;
    idelitemlist_impl(&path);
    art->width *= 0.8f;
    art->height *= 0.8f;
  }
  return nullptr;
}

namespace {

bool runson(const zitem* a, const zitem* b) {
  if (a->type != ITEM_LINE || b->type != ITEM_LINE || isarc(a) || isarc(b)) return false;
  const zgeomline& g = asline(a)->geom;
  const zgeomline& h = asline(b)->geom;
  if (std::fabs(g.endx - h.startx) > 0.005f || std::fabs(g.endy - h.starty) > 0.005f) return false;
  const float ax = g.endx - g.startx, ay = g.endy - g.starty, bx = h.endx - h.startx, by = h.endy - h.starty;
  const float la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  if (la <= 0.0f || lb <= 0.0f) return false;
  // The first term limits the sine of the angle between the lines to 1e-4; the second refuses a
  // line that folds back over the one before it.
  return std::fabs(ax * by - ay * bx) < 1e-4f * la * lb && ax * bx + ay * by > 0.0f;
}

}  // namespace

void simplifytolongedges(zitem** outline, float tolerance) {
  if (outline == nullptr || *outline == nullptr) return;
  // Straight pieces running on in line become one (only the shape matters
  // here).
  for (zitem* i = *outline; i != nullptr && i->next != nullptr;) {
    // After a merge i stays where it is and is tested against its new neighbour, so a run of
    // several pieces collapses into one.
    if (!runson(i, i->next)) {
      i = i->next;
      continue;
    }
    zitem* n = i->next;
    setend(i, {asline(n)->geom.endx, asline(n)->geom.endy}, false);
    i->next = n->next;
    n->next = nullptr;
    ideleteitem_impl(&n);
  }
  // Across the closing point: the first piece takes over the last.
  zitem* last = *outline;
  zitem* before = nullptr;
  while (last->next != nullptr) {
    before = last;
    last = last->next;
  }
  // The first item is kept and extended backwards, so the head pointer stays valid. With a single
  // item there is nothing to merge.
  if (before != nullptr && runson(last, *outline)) {
    setend(*outline, {asline(last)->geom.startx, asline(last)->geom.starty}, true);
    before->next = nullptr;
    ideleteitem_impl(&last);
  }
  // Long edges: longer than 5 and than 0.51 of the outline's span along
  // them.
  std::vector<zitem*> items;
  for (zitem* i = *outline; i != nullptr; i = i->next) items.push_back(i);
  const size_t n = items.size();
  std::vector<size_t> longs;
  float longest = 0.0f;
  for (size_t k = 0; k < n; ++k) {
    zitem* i = items[k];
    if (i->type != ITEM_LINE || isarc(i)) continue;
    const zgeomline& g = asline(i)->geom;
    const float len = std::hypot(g.endx - g.startx, g.endy - g.starty);
    if (len <= 5.0f) continue;
    const float ux = (g.endx - g.startx) / len, uy = (g.endy - g.starty) / len;
    float lo = 1e30f, hi = -1e30f;
    for (const zitem* j : items) {
      for (const zcoord_tag& q : {zcoord_tag{asline(j)->geom.startx, asline(j)->geom.starty},
                                  zcoord_tag{asline(j)->geom.endx, asline(j)->geom.endy}}) {
        const float v = q.x * ux + q.y * uy;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
    // In an outline spanning 100 along the edge, an edge of 52 counts as long and one of 50 does
    // not. The span is taken from the item ends alone.
    if (len > 0.51f * (hi - lo)) {
      longs.push_back(k);
      longest = std::max(longest, len);
    }
  }
  if (longs.size() < 2) return;
  // Short steps between two long edges that would meet close to their
  // ends go: the long edges are carried on to their crossing.
  std::vector<uint8_t> drop(n, 0);
  bool joined = false;
  for (size_t m = 0; m < longs.size(); ++m) {
    const size_t ia = longs[m], ib = longs[(m + 1) % longs.size()];
    // Consecutive long edges are paired in ring order, so the steps between ia and ib contain no
    // other long edge. Neighbours that already follow each other need no joining.
    if ((ia + 1) % n == ib || ia == ib) continue;
    zitem* a = items[ia];
    zitem* b = items[ib];
    zcoord_tag p{};
    if (!linecrossing(asline(a)->geom, asline(b)->geom, longest, &p)) continue;
    const float la = itemlength(a), lb = itemlength(b);
    const float fa = fractionat(a, p) * la, fb = fractionat(b, p) * lb;
    // The crossing must lie within the tolerance of the end of a and of the start of b. With a 20
    // long and tolerance 2, a crossing at 21.5 passes and one at 17 fails. The half length limits
    // matter when the tolerance is large against the edge: with length 6 and tolerance 4, a
    // crossing at 2.5 is refused although it is only 3.5 from the end.
    if (!(fa > 0.5f * la && std::fabs(fa - la) <= tolerance && fb < 0.5f * lb && std::fabs(fb) <= tolerance)) continue;
    bool close = true;
    // The end of a step must be near one of the two edges; a single one farther than the tolerance
    // from both keeps the whole group, so deep notches survive.
    for (size_t k = (ia + 1) % n; k != ib; k = (k + 1) % n) {
      const zcoord_tag e{asline(items[k])->geom.endx, asline(items[k])->geom.endy};
      if (iperplinedist_impl(e, a) > tolerance && iperplinedist_impl(e, b) > tolerance) close = false;
    }
    if (!close) continue;
    // Steps are only marked here. Deleting them now would leave dangling entries in items, which
    // the remaining pairs still index.
    for (size_t k = (ia + 1) % n; k != ib; k = (k + 1) % n) drop[k] = 1;
    setend(a, p, false);
    setend(b, p, true);
    joined = true;
  }
  // Up to here the links between the items are untouched, so the merged list can stand as it is.
  // Otherwise the list is rebuilt, and its head changes if the first item was dropped.
  if (!joined) return;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k < n; ++k) {
    items[k]->next = nullptr;
    if (drop[k]) ideleteitem_impl(&items[k]);
    else appenditemtail(items[k], &head, &tail);
  }
  *outline = head;
}

// Copies the lines and arcs of one section, leaving out nested nodes that have a header of their
// own. The section must not be null, and the caller owns the copies.
zitem* sectionlinecopies(zitemtree* section) {
  zitem* items = nullptr;
  zitem* tail = nullptr;
  std::vector<zitemtree*> work{section};
  while (!work.empty()) {
    zitemtree* n = work.back();
    work.pop_back();
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && n->item->type == ITEM_LINE) appenditemtail(icopyitem_impl(n->item), &items, &tail);
      continue;
    }
    // The starting node is exempt, since its own header would otherwise end the walk at once.
    if (n != section && n->header != nullptr) continue;
    // The stack gives back the last entry first, so pushing right before left yields the leaves
    // from left to right.
    if (n->right != nullptr) work.push_back(n->right);
    if (n->left != nullptr) work.push_back(n->left);
  }
  return items;
}
