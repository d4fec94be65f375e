// Tool-centre paths of the counter milling: crease ends, whose drawn line is
// the edge of the groove, are offset half a tool width and plunged straight
// into U-turns too narrow for the tool; position holes follow their outline
// half a tool width inside, with the lines that cross the outline spliced in.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/counterchecks.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loops.h"
#include "core/mfg/millpaths.h"
#include "core/mfg/offsets.h"
#include "core/mfg/overlaps.h"
#include "core/mfg/samplegeom.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"

using namespace samplegeom;

namespace {

// Slightly below two pi (6.2831853), so that a full circle whose float sweep falls a rounding step
// short still counts as one.
constexpr float kFullTurn = 6.2831755f;

// Cuts the first connected run off the list and hands it to the caller; the list then begins at
// the first item that does not start where its predecessor ends. A lone item is a run of its own,
// and none comes back for an empty list, which ends the caller's loop.
zitem* takeruns(zitem** list) {
  zitem* run = *list;
  if (run == nullptr) return nullptr;
  zitem* last = run;
  while (last->next != nullptr && same(endof(last), startof(last->next))) last = last->next;
  *list = last->next;
  last->next = nullptr;
  return run;
}

// The copy keeps the model's other properties and takes new geometry: radius -1 with sweep 0 makes
// it straight even when the model is an arc. Equal points are allowed and give a line of length 0,
// which the hole paths use for a plunge on the spot.
zitem* straightcopy(const zitem* model, zcoord_tag a, zcoord_tag b) {
  zitem* c = icopyitem_impl(model);
  c->next = nullptr;
  zgeomline& g = asline(c)->geom;
  g.startx = a.x;
  g.starty = a.y;
  g.endx = b.x;
  g.endy = b.y;
  g.radius = -1;
  g.sweep = 0;
  g.length = dist(a, b);
  return c;
}

zsize_tag extentof(const zitem* i) {
  zsize_tag e{};
  itemextent(nullptr, i, 1, &e);
  return e;
}

// Compares the two axes separately and counts the limit itself as near: with m = 1, a box ending
// at x 10 reaches one starting at x 11, provided the y ranges also come within 1.
bool near(const zsize_tag& a, const zsize_tag& b, float m) {
  return a.xmin - m <= b.xmax && b.xmin <= a.xmax + m && a.ymin - m <= b.ymax && b.ymin <= a.ymax + m;
}

void grow(zsize_tag* a, const zsize_tag& b) {
  a->xmin = std::fmin(a->xmin, b.xmin);
  a->xmax = std::fmax(a->xmax, b.xmax);
  a->ymin = std::fmin(a->ymin, b.ymin);
  a->ymax = std::fmax(a->ymax, b.ymax);
}

// The items of the list that the boundary does not cover: the overlap
// repair takes out, trims or splits whatever lies along the boundary, so
// what is left are the lines that run into or out of the hole.
zitem* linesoffboundary(zitem* list, const zitem* boundary) {
  // Takes over the list, while the boundary is only copied and stays with the caller. Without a
  // boundary nothing can be covered, so the list comes back whole.
  if (list == nullptr) return nullptr;
  if (boundary == nullptr) return list;
  zitemtree* mine = nullptr;
  zitemtree* edge = nullptr;
  treeadditems(nullptr, list, 0, &mine);
  treeadditems(nullptr, icopyitemlist_impl(boundary, nullptr), 0, &edge);
  if (mine == nullptr) {
    ideletetree_impl(&edge);
    return nullptr;
  }
  checkoverlapdefault(mine, edge, 0.1f);
  clearmsg();
  zitem* left = nullptr;
  gettreeitems(mine, &left);
  // The items now belong to the returned list, so this tree is released, whereas the edge tree is
  // deleted together with its boundary copies.
  releasetree(&mine);
  ideletetree_impl(&edge);
  return left;
}

// Appends a chain at a kept tail.
void appendchain(zitem* chain, zitem** list, zitem** tail) {
  while (chain != nullptr) {
    // The successor is read before the link is cut, since the item is appended singly. The kept
    // tail saves walking the output list for each item.
    zitem* n = chain->next;
    chain->next = nullptr;
    appenditemtail(chain, list, tail);
    chain = n;
  }
}

}  // namespace

// Returns the smallest distance from the point to the lines of the path. When the path holds no
// line the result is 1e11 and outpoint receives the point itself, so callers can read a huge
// distance as "no path here".
float nearestonpath(zcoord_tag point, const zitem* path, zcoord_tag* outpoint) {
  float best = 1e11f;
  zcoord_tag bestpt = point;
  for (const zitem* i = path; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const zgeomline& g = asline(i)->geom;
    float d = 0;
    zcoord_tag q{};
    if (isarc(i)) {
      const zcoord_tag c{g.centrex, g.centrey};
      const float dc = dist(point, c);
      d = std::fabs(dc - g.radius);
      // An arc is measured as its whole circle, along the ray from the centre: centre (0,0),
      // radius 5 and point (8,0) give distance 3 and (5,0). At the centre that ray has no
      // direction and the division would be by zero, so the start point stands in.
      q = dc <= kTol ? startof(i) : zcoord_tag{c.x + (point.x - c.x) * g.radius / dc, c.y + (point.y - c.y) * g.radius / dc};
    } else if (g.length < kTol) {
      // A line this short has no usable direction to project on.
      q = startof(i);
      d = dist(point, q);
    } else {
      float off = 0, pos = 0;
      project(g, point, &off, &pos);
      d = off;
      const zcoord_tag t = starttangent(i);
      q = {g.startx + pos * t.x, g.starty + pos * t.y};
    }
    // The strict comparison lets the earlier item win a tie.
    if (d < best) {
      best = d;
      bestpt = q;
    }
  }
  if (outpoint != nullptr) *outpoint = bestpt;
  return best;
}

// Turns a list made of one full circle into two half arcs, so that its items have distinct ends;
// other lists stay untouched. A circle about (0,0) starting at (5,0) becomes an arc to (-5,0) and
// one back to (5,0).
void splitfullcircle(zitem** list) {
  if (list == nullptr || *list == nullptr || (*list)->next != nullptr || !isline(*list)) return;
  zitem* c = *list;
  zgeomline& g = asline(c)->geom;
  if (g.radius <= kTol || std::fabs(g.sweep) <= kFullTurn) return;
  const zcoord_tag s{g.startx, g.starty};
  const zcoord_tag o{2 * g.centrex - s.x, 2 * g.centrey - s.y};
  g.endx = o.x;
  g.endy = o.y;
  g.sweep *= 0.5f;
  g.length *= 0.5f;
  // Copied after the halving, so the second arc inherits the half sweep and half length, and only
  // its ends need to be swapped.
  zitem* back = icopyitem_impl(c);
  back->next = nullptr;
  zgeomline& h = asline(back)->geom;
  h.startx = o.x;
  h.starty = o.y;
  h.endx = s.x;
  h.endy = s.y;
  c->next = back;
}

// Inserts the excursion chain into the path at the given distance along pathitem and takes
// ownership of it. Near either end of the item it is linked before or after it, which avoids
// pieces of almost no length; inserting before the first item changes the head of the path.
void splicepath(zitem* excursion, zitem* pathitem, float position, zcoord_tag point, zitem** path) {
  if (excursion == nullptr || pathitem == nullptr || path == nullptr) return;
  zitem* last = excursion;
  while (last->next != nullptr) last = last->next;
  if (position < kTol) {
    zitem** link = path;
    while (*link != nullptr && *link != pathitem) link = &(*link)->next;
    last->next = pathitem;
    *link = excursion;
    return;
  }
  if (position > lengthof(pathitem) - kTol) {
    last->next = pathitem->next;
    pathitem->next = excursion;
    return;
  }
  // Kept by value, because the first setpiece overwrites the geometry that the second piece is
  // still cut from. With length 10 and position 4, pathitem keeps 0 to 4, then come the excursion
  // and a new item for 4 to 10.
  const zgeomline orig = asline(pathitem)->geom;
  zitem* second = icopyitem_impl(pathitem);
  setpiece(orig, 0, position, &asline(pathitem)->geom);
  setpiece(orig, position, orig.length, &asline(second)->geom);
  // Both pieces get exactly the given point as their joint, so rounding in the cut leaves no gap
  // to the excursion.
  asline(pathitem)->geom.endx = asline(second)->geom.startx = point.x;
  asline(pathitem)->geom.endy = asline(second)->geom.starty = point.y;
  second->next = pathitem->next;
  last->next = second;
  pathitem->next = excursion;
}

// Replaces the drawn runs by tool-centre paths, run by run, and frees the drawn items. A run that
// yields no path adds nothing to the result.
void creaseendpaths(zitem** list, float toolwidth) {
  if (list == nullptr || *list == nullptr) return;
  const float r = toolwidth * 0.5f;
  zitem* in = *list;
  *list = nullptr;
  zitem* tail = nullptr;
  while (zitem* run = takeruns(&in)) {
    zitem* lastitem = run;
    while (lastitem->next != nullptr) lastitem = lastitem->next;
    const zcoord_tag ts = starttangent(run), te = endtangent(lastitem);
    const zcoord_tag start = startof(run), end = endof(lastitem);
    // A tool width that is not finite gives no offset; the distance test below then fails as well,
    // so no plunge is built from it either.
    zitem* path = std::isfinite(r) ? offsetchaincopy(r, 0, 0, run) : nullptr;
    clearmsg();
    // True when the run leaves more than 135 degrees turned from the way it entered, that is, for
    // a U-turn. The vector u then points out of its open side.
    if (dot(ts, te) < -0.7071f) {
      zcoord_tag u{te.x - ts.x, te.y - ts.y};
      const float ul = std::hypot(u.x, u.y);
      u = ul > 0 ? zcoord_tag{u.x / ul, u.y / ul} : zcoord_tag{0, 0};
      // The middle of the run without its first and last items.
      zcoord_tag M = endof(run);
      // With fewer than three items M stays the end of the first one. Otherwise it lies halfway
      // along the inner items: lengths 2, 6 and 2 give at = 5, which is 3 along the second.
      if (run->next != nullptr && run->next != lastitem) {
        float total = 0;
        for (zitem* i = run->next; i != lastitem; i = i->next) total += lengthof(i);
        float at = total * 0.5f;
        for (zitem* i = run->next; i != lastitem; i = i->next) {
          if (at <= lengthof(i) && isline(i)) {
            M = pointalong(asline(i)->geom, at);
            break;
          }
          at -= lengthof(i);
        }
      }
      const float d = path != nullptr ? nearestonpath(M, path, nullptr) : 1e11f;
      // An offset that fits the bottom of the turn passes M at about r. A greater distance means
      // that the bottom was lost from the offset, or that there is no offset, so the tool is
      // driven straight in to Q, which lies r short of M.
      if (d > r + kTol) {
        zcoord_tag P1{start.x + r * ts.y, start.y - r * ts.x};
        zcoord_tag P2{end.x + r * te.y, end.y - r * te.x};
        const zcoord_tag Q{M.x + r * u.x, M.y + r * u.y};
        // A negative c1 or c2 means the offset end has crossed the centre line through Q, and it
        // is then moved onto that line. Width 1.5 (r 0.75) in a U from (0,10) down, across to x -1
        // and up again, with M (-0.5,0): Q is (-0.5,0.75), P1 starts at (-0.75,10), c1 is -0.25,
        // and P1 becomes (-0.5,10).
        const float c1 = (P1.x - Q.x) * u.y - (P1.y - Q.y) * u.x;
        const float c2 = (P2.y - Q.y) * u.x - (P2.x - Q.x) * u.y;
        float t1 = 0, t2 = 0;
        if (c1 < 0) {
          t1 = (P1.x - Q.x) * u.x + (P1.y - Q.y) * u.y;
          P1 = {Q.x + t1 * u.x, Q.y + t1 * u.y};
        }
        if (c2 < 0) {
          t2 = (P2.x - Q.x) * u.x + (P2.y - Q.y) * u.y;
          P2 = {Q.x + t2 * u.x, Q.y + t2 * u.y};
        }
        if (c1 < 0 && c2 < 0 && t2 <= t1) P2 = P1;
        idelitemlist_impl(&path);
        path = straightcopy(run, P1, Q);
        // When both ends were moved onto the centre line, the way out would retrace the way in, so
        // the single stroke to Q is enough.
        if (!(c1 < 0 && c2 < 0)) path->next = straightcopy(run, Q, P2);
      }
    }
    idelitemlist_impl(&run);
    appendchain(path, list, &tail);
  }
}

// Replaces the drawn hole outlines by tool paths, one cluster of nearby items at a time. Each
// cluster is worked on as copies; the drawn items are kept until the end and then deleted.
void holetoolpaths(zitem** list, float toolwidth) {
  if (list == nullptr || *list == nullptr) return;
  const float r = toolwidth * 0.5f;
  // Read before the list is taken apart; the output lines receive it as their pointage at the end.
  const int16_t second = static_cast<int16_t>(secondcode(*list));
  std::vector<zitem*> items;
  for (zitem* i = *list; i != nullptr;) {
    zitem* n = i->next;
    i->next = nullptr;
    items.push_back(i);
    i = n;
  }
  *list = nullptr;
  // Clusters: items whose extents lie within 1.0 of a cluster's extent.
  std::vector<int> cluster(items.size(), 0);
  std::vector<zsize_tag> boxes;
  for (zitem* i : items) boxes.push_back(extentof(i));
  int clusters = 0;
  for (size_t k = 0; k < items.size(); ++k) {
    if (cluster[k] != 0) continue;
    cluster[k] = ++clusters;
    zsize_tag box = boxes[k];
    // Repeated until a pass adds nothing, because a grown box can reach items that were refused
    // earlier. With x ranges 0 to 1, 3 to 4 and 1.5 to 2.5 at the same height, the first pass
    // takes the third box and the second pass then reaches 3 to 4.
    for (bool added = true; added;) {
      added = false;
      for (size_t j = 0; j < items.size(); ++j) {
        if (cluster[j] != 0 || !near(box, boxes[j], 1.0f)) continue;
        cluster[j] = clusters;
        grow(&box, boxes[j]);
        added = true;
      }
    }
  }
  zitem* outtail = nullptr;
  for (int c = 1; c <= clusters; ++c) {
    zitem* mine = nullptr;
    zitem* tail = nullptr;
    for (size_t k = 0; k < items.size(); ++k)
      if (cluster[k] == c) appenditemtail(icopyitem_impl(items[k]), &mine, &tail);
    // Doubled and overlapping strokes of the drawing come out first.
    checkitemlistoverlap(0.1f, &mine);
    clearmsg();
    splitfullcircle(&mine);
    // The outer boundary, followed from the rightmost point.
    // An arc's rightmost point may lie between its ends.
    zcoord_tag right{-1e30f, 0};
    for (zitem* i = mine; i != nullptr; i = i->next) {
      zcoord_tag p{};
      if (isline(i)) {
        zgeomline g{};
        rightmostpointofitem(i, &p, &g);
      } else {
        // For an item that is not a line the extent gives the rightmost x; the height is that of
        // an end lying there, else the middle of the extent.
        const zsize_tag e = extentof(i);
        p = {e.xmax, std::fabs(startof(i).x - e.xmax) < kTol ? startof(i).y
                     : std::fabs(endof(i).x - e.xmax) < kTol ? endof(i).y
                                                            : (e.ymin + e.ymax) * 0.5f};
      }
      if (p.x > right.x) right = p;
    }
    zitemtree* tree = nullptr;
    // The boundary is followed on a copy, since the cluster itself is needed afterwards to find
    // the lines off the boundary.
    treeadditems(nullptr, icopyitemlist_impl(mine, nullptr), 0, &tree);
    zitem* boundary = tree != nullptr ? followpathdefault(tree, right, 3.14159265f, right, 0, 0.15f) : nullptr;
    clearmsg();
    ideletetree_impl(&tree);
    // When no boundary can be followed, the strokes of the cluster themselves serve as one.
    if (boundary == nullptr) boundary = icopyitemlist_impl(mine, nullptr);
    splitfullcircle(&boundary);
    double area = calcchainarea(boundary);
    // A chain that encloses next to nothing is a stroke and not a hole. Without a boundary the
    // lines of the cluster go out as they were drawn.
    if (boundary != nullptr && boundary->next != nullptr && std::fabs(area) < 0.005 * listlen(boundary))
      idelitemlist_impl(&boundary);
    // A boundary followed from the tip of a line sticking out of the hole
    // goes out along it first and comes back along it last.
    if (boundary != nullptr && boundary->next != nullptr) {
      zitem* last = nullptr;
      lastitem(boundary, &last);
      if (itemsretrace(last, boundary)) {
        delfirstitem(&boundary);
        dellastitem(&boundary);
      }
    }
    removeretraces(&boundary);
    zitem* lines = linesoffboundary(mine, boundary);
    mine = nullptr;
    zitem* result = nullptr;
    if (boundary != nullptr) {
      // Gives the outline one sense of rotation however it was drawn, so that the offset by -r
      // below goes inward.
      if (area < 0) reverseitemlist(&boundary);
      zcoord_tag centre{0, 0};
      int points = 0;
      for (const zitem* b = boundary; b != nullptr; b = b->next) {
        const zcoord_tag s = startof(b);
        centre = {centre.x + s.x, centre.y + s.y};
        ++points;
      }
      centre = {centre.x / points, centre.y / points};
      zitem* path = icopyitemlist_impl(boundary, nullptr);
      // No path is left when the hole is too small for the tool, or the width is not finite; the
      // hole then becomes a zero-length line at its centre.
      if (std::isfinite(r)) offsetclosedchain(-r, 0, &path);
      else idelitemlist_impl(&path);
      clearmsg();
      if (path == nullptr) {
        // The point a small outline shrinks to, as the counter's crease-end
        // holes find it; an outline too long to shrink to one keeps the mean
        // of its points.
        zitem* circle = icopyitemlist_impl(boundary, nullptr);
        inscribedcircle(&circle);
        clearmsg();
        if (circle != nullptr && circle->type == ITEM_LINE)
          centre = {asline(circle)->geom.centrex, asline(circle)->geom.centrey};
        idelitemlist_impl(&circle);
        result = straightcopy(boundary, centre, centre);
      } else {
        // Walks by link, so a spliced line can be unhooked in place; the link then already leads
        // to the next line and is advanced only when nothing was spliced.
        for (zitem** l = &lines; *l != nullptr;) {
          zitem* line = *l;
          bool spliced = false;
          for (zitem* p = path; p != nullptr && !spliced; p = p->next) {
            if (!isline(p) || !isline(line)) continue;
            // Either end of the line may be the one at the path, so both are tried.
            for (int pass = 0; pass < 2 && !spliced; ++pass) {
              const zcoord_tag s = pass == 0 ? startof(line) : endof(line);
              const zcoord_tag e = pass == 0 ? endof(line) : startof(line);
              float off = 0, pos = 0, off2 = 0, pos2 = 0;
              project(asline(p)->geom, s, &off, &pos);
              project(asline(p)->geom, e, &off2, &pos2);
              // The near end must lie within r of the path item, with its foot on the item, and
              // both ends must share that foot, so the line stands square to it. With r 1, path
              // item (1,1) to (9,1) and line (4,0) to (4,-5), both feet are at 3 and the line is
              // extended to start at (4,1).
              if (off > r + kTol || pos < -kTol || pos > lengthof(p) + kTol || std::fabs(pos - pos2) > kTol)
                continue;
              *l = line->next;
              line->next = nullptr;
              if (pass == 1) reverseitem(line);
              const zcoord_tag at = pointalong(asline(p)->geom, std::clamp(pos, 0.0f, lengthof(p)));
              asline(line)->geom.startx = at.x;
              asline(line)->geom.starty = at.y;
              // The start has moved to the path, so the length is renewed before the line is
              // copied for the way back.
              calcitemlength(line);
              zitem* back = icopyitem_impl(line);
              back->next = nullptr;
              reverseitem(back);
              zitem* excursion = line;
              // At the very start of the path the tool can begin at the far end of the line and
              // run in, so the outward stroke is dropped.
              if (p == path && pos < kTol) {
                ideleteitem_impl(&line);
                excursion = back;
              } else {
                line->next = back;
              }
              splicepath(excursion, p, pos, at, &path);
              spliced = true;
            }
          }
          if (!spliced) l = &line->next;
        }
        result = path;
      }
    }
    idelitemlist_impl(&boundary);
    // Lines that met no path item are still milled, after the path of their hole.
    iappitemlist_impl(lines, &result);
    appendchain(result, list, &outtail);
  }
  for (zitem* i : items) ideleteitem_impl(&i);
  for (zitem* i = *list; i != nullptr; i = i->next)
    if (isline(i)) asline(i)->pointage = second;
}
