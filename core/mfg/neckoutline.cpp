// Outline paths of cut-out loops with narrow necks: where the loop is
// narrower than twice the inward offset the neck is burned along its centre
// line, the rest by the repaired inward offset, the two trimmed against each
// other and joined into chains.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/geom/itemintersect.h"
#include "core/mfg/facingwidths.h"
#include "core/mfg/overlaps.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

using namespace laserpath;

namespace {

// Splits the item at the wanted distance and reads where the second piece starts; both pieces are
// temporary and freed here. When the item can't be split there, the end that was counted from is
// returned.
zcoord_tag pointfromend(const zitem* item, float at, bool fromend) {
  const zgeomline& g = asline(item)->geom;
  const float s = fromend ? g.length - at : at;
  zitem* h = nullptr;
  zitem* t = nullptr;
  if (splititemat(item, s, &h, &t)) {
    const zcoord_tag p = startof(t);
    ideleteitem_impl(&h);
    ideleteitem_impl(&t);
    return p;
  }
  return fromend ? endof(item) : startof(item);
}


// The line item extended by the distance at its end (atend) or start: a
// straight line along itself, an arc along its circle.
zitem* extended(const zitem* item, bool atend, float by) {
  // Works on a detached copy, which the caller must free; the item passed in is not changed. A
  // distance of zero or less gives back the plain copy.
  zlineitem* l = asline(icopyitem_impl(item));
  l->next = nullptr;
  zgeomline& g = l->geom;
  if (!(by > 0)) return l;
  // A negative radius marks a straight line.
  if (g.radius < 0) {
    const float len = std::hypot(g.endx - g.startx, g.endy - g.starty);
    if (len <= 0) return l;
    const float ux = (g.endx - g.startx) / len, uy = (g.endy - g.starty) / len;
    if (atend) {
      g.endx += ux * by;
      g.endy += uy * by;
    } else {
      g.startx -= ux * by;
      g.starty -= uy * by;
    }
  } else {
    // The distance as an angle, signed like the sweep: 5 along a radius of 10 is 0.5 radians. It
    // is added at the end but subtracted at the start, so both directions lead away from the arc.
    const double turn = (g.sweep < 0 ? -1.0 : 1.0) * by / g.radius;
    if (atend) {
      const double a = std::atan2(g.endy - g.centrey, g.endx - g.centrex) + turn;
      g.endx = static_cast<float>(g.centrex + g.radius * std::cos(a));
      g.endy = static_cast<float>(g.centrey + g.radius * std::sin(a));
    } else {
      const double a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) - turn;
      g.startx = static_cast<float>(g.centrex + g.radius * std::cos(a));
      g.starty = static_cast<float>(g.centrey + g.radius * std::sin(a));
    }
    // The sweep grows in size by the same angle whichever end moved.
    g.sweep += static_cast<float>(g.sweep < 0 ? -by / g.radius : by / g.radius);
  }
  // trimtooutline measures its positions against this length, so it must match the moved end.
  calcgeomlength(&g);
  return l;
}

// The point of the item at the distance from its start.
zcoord_tag pointat(const zitem* item, float at) {
  zitem* h = nullptr;
  zitem* t = nullptr;
  if (splititemat(item, at, &h, &t)) {
    const zcoord_tag p = startof(t);
    ideleteitem_impl(&h);
    ideleteitem_impl(&t);
    return p;
  }
  // No split was possible: a position at or before the start gives the start, otherwise the end.
  return at <= 0 ? startof(item) : endof(item);
}

void setend(zitem* item, bool atend, zcoord_tag p) { setitemend(atend ? 1 : 2, &p, item); }

}  // namespace

// Puts one end of the line at the distance keep short of the outline. The line is lengthened by
// keep first, so an outline lying just beyond its end is found too. An end value of 1 means the
// end, any other the start.
void trimtooutline(zitem* line, int end, float keep, const zitem* outline) {
  if (!isline(line) || outline == nullptr) return;
  const bool atend = end == 1;
  const float before = asline(line)->geom.length;
  zitem* ext = extended(line, atend, keep);
  const float extlen = asline(ext)->geom.length;
  float best = 1e30f;
  for (const zitem* o = outline; o != nullptr; o = o->next) {
    if (!isline(o) || codeof(o) == 99 || codeof(o) == 215) continue;
    int16_t n = 0;
    intentry e[kMaxIntEntries];
    intitems(ext, o, kTol, &n, e);
    for (int k = 0; k < n; ++k) {
      zcoord_tag near{};
      float pos = 0, d = 0;
      projpointitem({e[k].x, e[k].y}, ext, &near, &pos, &d);
      // Measured from the opposite end, so that the same tests serve both ends.
      const float from = atend ? pos : extlen - pos;
      // Crossings within the first 0.4 of the old length belong to the opposite end and are passed
      // over; of the others the first one met counts.
      if (from > 0.4f * before && from < best) best = from;
    }
  }
  // With length 10, keep 0.5 and a crossing at 10.2 the line ends at 9.7. Without a crossing the
  // added keep is taken off again, 10.5 - 0.5 = 10, and the end stays in place.
  const float to = (best < 1e29f ? best : extlen) - keep;
  const zcoord_tag p = pointat(ext, atend ? to : extlen - to);
  setend(line, atend, p);
  ideleteitem_impl(&ext);
}

// Brings the ends of neighbouring neck lines together. Each end of a long enough line looks for
// the nearest other line within about 1.5 * b; copies of both are lengthened, trimmed to the
// outline and intersected, and only a meeting point found that way is written back to the real
// lines.
void joinneckends(const zitem* outline, zitem* necks, float b) {
  const float least = 1.5f * b + kTol;
  std::vector<zitem*> lines;
  for (zitem* i = necks; i != nullptr; i = i->next)
    if (isline(i)) lines.push_back(i);
  for (zitem* m : lines) {
    if (asline(m)->geom.length < least) continue;
    for (int end = 0; end < 2; ++end) {
      const bool atend = end == 1;
      // Read anew for each end, since joining the start may already have changed the line.
      const zcoord_tag p = atend ? endof(m) : startof(m);
      const zgeomline& mg = asline(m)->geom;
      zcoord_tag dir{mg.endx - mg.startx, mg.endy - mg.starty};
      const float dl = std::hypot(dir.x, dir.y);
      if (dl > 0) dir = {dir.x / dl, dir.y / dl};
      float best = least;
      zitem* target = nullptr;
      zcoord_tag hit{};
      float hitpos = 0;
      for (zitem* t : lines) {
        if (t == m || !(asline(t)->geom.length > least)) continue;
        zcoord_tag near{};
        float pos = 0, d = 0;
        if (!projpointitem(p, t, &near, &pos, &d)) continue;
        float w = dist(p, near);
        // Lines at a steep angle get up to 3% off their distance, so of two about equally near the
        // more crosswise one wins. Beyond 1.04 times the best even the full discount can't win
        // (1.04 * 0.97 is still above 1), so the sine is not worked out.
        if (w < 1.04f * best) {
          const zgeomline& tg = asline(t)->geom;
          zcoord_tag td{tg.endx - tg.startx, tg.endy - tg.starty};
          const float tl = std::hypot(td.x, td.y);
          const float sine = tl > 0 ? std::fabs(dir.x * td.y - dir.y * td.x) / tl : 0.0f;
          w *= 1.0f - 0.03f * sine;
        }
        if (w < best) {
          best = w;
          target = t;
          hit = near;
          hitpos = pos;
        }
      }
      if (target == nullptr) continue;
      (void)hit;
      // The half of the target that was hit decides which of its ends is moved.
      const bool nearstart = hitpos <= asline(target)->geom.length / 2;
      zitem* mover = extended(m, atend, 3 * b);
      // The target turned so that its near end is its start.
      zitem* tcopy = icopyitem_impl(target);
      tcopy->next = nullptr;
      if (!nearstart) reverseitem(tcopy);
      zitem* text = extended(tcopy, false, 3 * b);
      ideleteitem_impl(&tcopy);
      // Both lengthened copies are cut back before they are intersected, otherwise they could meet
      // outside the loop.
      trimtooutline(mover, atend ? 1 : 0, b / 2, outline);
      trimtooutline(text, 0, b / 2, outline);
      int16_t n = 0;
      intentry e[kMaxIntEntries];
      intitems(mover, text, kTol, &n, e);
      const zcoord_tag mend = atend ? endof(mover) : startof(mover);
      // Both real lines get the same point, so the joint has no gap.
      if (n > 0) {
        setend(m, atend, {e[0].x, e[0].y});
        setend(target, !nearstart, {e[0].x, e[0].y});
      } else {
        zcoord_tag near{};
        float pos = 0, d = 0;
        // No crossing, but the trimmed end may lie on the target's copy; then it serves as the
        // joint. Failing that, both lines keep their ends.
        if (projpointitemdist(text, mend, &near, &pos, &d) && std::fabs(d) < kTol && pos > 0) {
          setend(m, atend, mend);
          setend(target, !nearstart, mend);
        }
      }
      ideleteitem_impl(&mover);
      ideleteitem_impl(&text);
    }
  }
}

// Removes the items of the list that run within the limit of the reference
// list; mode 1 also asks that the reference item nearest to the first
// sample point has its midpoint inside the list's own loops.
bool dropnearitems(const zitem* reference, int mode, float limit, zitem** list) {
  if (list == nullptr || *list == nullptr || reference == nullptr) return false;
  zitemtree* tree = nullptr;
  // The tree is built from a copy before anything is removed, so the inside test sees the loops
  // whole.
  if (mode == 1) {
    zitem* c = copychain(*list);
    if (c != nullptr) treeadditems(nullptr, c, 1, &tree);
  }
  bool any = false;
  // Walks the links rather than the items, so the head of the list can be removed like any other
  // item.
  for (zitem** p = list; *p != nullptr;) {
    zitem* it = *p;
    bool drop = false;
    if (isline(it)) {
      const float len = asline(it)->geom.length;
      // The outer samples sit a little in from the ends, where a piece may touch the reference
      // without running along it. A limit of 0.5 gives 0.6 on a length of 10, but 0.4 on a length
      // of 1, so the two samples never pass each other.
      const float c = std::min(1.2f * limit, 0.4f * len);
      zcoord_tag pts[3] = {pointfromend(it, c, false), pointfromend(it, c, true), {}};
      igetmidpt_impl(it, &pts[2]);
      drop = true;
      const zitem* firstnear = nullptr;
      for (int k = 0; k < 3 && drop; ++k) {
        zcoord_tag n{};
        float pos = 0;
        zitem* near = nearestitem(const_cast<zitem*>(reference), pts[k], &n, &pos);
        // One sample at the limit or farther keeps the item; a limit of zero or less therefore
        // removes nothing.
        if (near == nullptr || !(dist(n, pts[k]) < limit)) drop = false;
        if (k == 0) firstnear = near;
      }
      if (drop && mode == 1) {
        zcoord_tag m{};
        igetmidpt_impl(firstnear, &m);
        drop = tree != nullptr && pointinlooptest(m, tree, kTol) == 1;
      }
    }
    if (drop) {
      *p = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
      any = true;
    } else {
      p = &it->next;
    }
  }
  ideletetree_impl(&tree);
  return any;
}

// Replaces the loop by its burn path. Returns 1 when neck centre lines are part of the result; 0
// covers a plain inward offset as well as an open or empty loop, which is left as it was.
int neckoutlinepath(zdoc_tag* doc, zitem** loop, float distance, zlaserprocesserrors* errors) {
  if (loop == nullptr || *loop == nullptr) return 0;
  if (!same(chainstart(*loop), chainend(*loop))) {
    if (errors != nullptr) {
      // A report kept for the layout shows the loop where its one-up lies.
      zdoc_tag* top = doc != nullptr && doc->docchaintop != nullptr ? doc->docchaintop : doc;
      if (top != doc) addlaserprocesserrorinlayout(top, doc, 4, copychain(*loop), errors);
      else addlaserprocesserror(4, copychain(*loop), errors);
      clearpending();
    }
    return 0;
  }
  float w1 = 0, w2 = 0;
  zitem* centres = nullptr;
  const int analysed = facingwidths(*loop, &w1, &w2, &centres);
  clearpending();
  // The narrower of the two widths, where a second width of zero means there is only one.
  const float b = w2 > 0 ? std::min(w1, w2) : w1;
  const float wmax = std::max(w1, w2);
  // The distance is negative for inward. At -2 a width of 5 leaves room (2.5 > 2) and a plain
  // offset will do, while a width of 3 (1.5) needs the neck treatment.
  if (!analysed || b * 0.5f - kTol > -distance) {
    freechain(&centres);
    offsetanychain(distance, 1, loop);
    clearpending();
    return 0;
  }
  // The offset is made on a copy because the untouched loop is still needed to sort the centre
  // lines and to trim their ends.
  zitem* part = copychain(*loop);
  offsetloopinward(&part, distance);
  clearpending();
  const float e = std::fabs(distance);
  // Serves both as the limit for dropping centre pieces beside the offset and as the reach for
  // joining the chains.
  const float s = e * 0.5f + 0.001f;
  if (centres == nullptr) {
    freechain(loop);
    *loop = part;
    return 0;
  }
  // Only the centre lines of parts narrower than the beam are burned: where
  // the loop is wider the inward offset reaches it already, and a wide
  // class's centre line would cut across the middle of the loop.
  for (zitem** p = &centres; *p != nullptr;) {
    zcoord_tag m{};
    igetmidpt_impl(*p, &m);
    if (idistfromlines_impl(m, *loop) > e + kTol) {
      zitem* gone = *p;
      *p = gone->next;
      gone->next = nullptr;
      ideleteitem_impl(&gone);
    } else {
      p = &(*p)->next;
    }
  }
  if (centres == nullptr) {
    freechain(loop);
    *loop = part;
    return 0;
  }
  if (centres != nullptr && centres->next != nullptr) checkitemlistoverlap(0.025f, &centres);
  clearpending();
  joinneckends(*loop, centres, b);
  if (zitemgroup* chains = additemstosection(doc, copychain(centres), 0, kTol)) {
    freechain(&centres);
    centres = mergeitemgroups(&chains);
  }
  clearpending();
  freechain(loop);
  // In a neck of width w the offset from one side overshoots the centre line by e - w / 2, so
  // offset pieces that close are leftovers of the neck. With e 2 and width 3 the limit is 0.501.
  dropnearitems(centres, 1, e - wmax * 0.5f + 0.001f, &part);
  // Comes second, so that centre lines are compared only with the offset pieces that survived.
  dropnearitems(part, 2, s, &centres);
  append(&centres, part);
  joinitemchains(s, &centres);
  clearpending();
  *loop = centres;
  return 1;
}
