// Bridging of short gaps between collinear crease pieces: a crease tool
// that stops and restarts where a cut crosses the crease, where a cut goes
// on along the crease line, or across a small gap marks the board badly, so
// such gaps are closed before the creases go out.
#include <cmath>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/mfg/sampleoutput.h"
#include "core/mfg/samplewalk.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

using namespace samplegeom;

namespace {

// Largest distance from a line at which points still count as lying on it. It also serves as the
// margin at gap ends, inside which a crossing is ignored.
constexpr float kLineTol = 0.0254f;

zcoord_tag midof(const zitem* i) { return pointalong(asline(i)->geom, asline(i)->geom.length * 0.5f); }

// Signed distance of a point to the line (or circle) of g.
float signeddistance(const zgeomline& g, zcoord_tag p) {
  // For arcs the result is positive outside the circle and negative inside. The radius is measured
  // from the start point rather than read from the stored field.
  if (g.radius > 0.0f && g.sweep != 0.0f) {
    const float r = std::hypot(g.startx - g.centrex, g.starty - g.centrey);
    return std::hypot(p.x - g.centrex, p.y - g.centrey) - r;
  }
  zcoord_tag d{g.endx - g.startx, g.endy - g.starty};
  const float l = std::hypot(d.x, d.y);
  // A line without length has no direction, so the plain distance to its start is returned, which
  // is never negative.
  if (l <= 0) return dist(p, {g.startx, g.starty});
  return cross({d.x / l, d.y / l}, {p.x - g.startx, p.y - g.starty});
}

// Position along g measured from its start. Callers depend on values below 0 or above the length
// for points beyond the ends.
float positionon(const zgeomline& g, zcoord_tag p) {
  float off = 0, pos = 0;
  project(g, p, &off, &pos);
  return pos;
}

float offsetfrom(const zgeomline& g, zcoord_tag p) {
  float off = 0, pos = 0;
  project(g, p, &off, &pos);
  return off;
}

// Whether a gap between two collinear pieces may be closed, by what the
// cut tree holds along and across the gap line from p to q.
bool gapjoins(zitemtree* cuttree, const zgeomline& a, zcoord_tag p, zcoord_tag q, float d, float overcutgap,
              float opengap, float cutback) {
  zgeomline g{};
  makegeomline(&p, &q, &g);
  const float L = g.length;
  // The range starts inverted, so if no cut lies along the gap, the test on both halves below
  // fails.
  float lo = 1e30f, hi = -1e30f;
  bool crossed = false;
  const zsize_tag box{std::fmin(p.x, q.x) - kLineTol, std::fmax(p.x, q.x) + kLineTol, std::fmin(p.y, q.y) - kLineTol,
                      std::fmax(p.y, q.y) + kLineTol};
  walklinesinbox(cuttree, box, [&](const zitem* it) {
    const zgeomline& c = asline(it)->geom;
    const zcoord_tag s{c.startx, c.starty}, e{c.endx, c.endy};
    const zcoord_tag m = pointalong(c, c.length * 0.5f);
    // A cut runs along the gap when both its ends are on the gap line. Its middle must also lie on
    // that line or on crease a, which rejects bulging arcs but accepts a cut that follows an arc
    // crease.
    if (offsetfrom(g, s) <= kLineTol && offsetfrom(g, e) <= kLineTol &&
        (offsetfrom(g, m) <= kLineTol || offsetfrom(a, m) <= kLineTol)) {
      for (const zcoord_tag& x : {s, e}) {
        const float t = positionon(g, x);
        lo = std::fmin(lo, t);
        hi = std::fmax(hi, t);
      }
      return;
    }
    int16_t count = 0;
    zcoord_tag x1{}, x2{};
    intwithin(&g, &c, kTol, &count, &x1, &x2);
    for (int k = 0; k < count && k < 2; ++k) {
      const float t = positionon(g, k == 0 ? x1 : x2);
      // Contacts at the very ends of the gap belong to the neighbouring pieces, so a crossing
      // counts only inside them.
      if (t > kLineTol && t < L - kLineTol) crossed = true;
    }
  });
  // Cuts along the line that reach past the middle on both sides settle the question alone:
  // overcutgap decides, and opengap is not consulted.
  if (lo < L * 0.5f - kLineTol && hi > L * 0.5f + kLineTol) return d <= overcutgap;
  if (d > opengap || opengap <= kTol) return false;
  // Each side of a crossing may have lost one cut-back, so a crossed gap of up to twice that
  // closes. With cutback 0.5 the limit is about 1.0. Other gaps must have their middle in waste.
  if (crossed && d <= 2.0f * cutback + kTol) return true;
  return pointinwaste({(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f}, cuttree);
}

}  // namespace

// Result 2 against the OUTSIDE section means waste at once. Result 1 means waste only if the point
// also tests as 1 in a loop of INSIDE, and any other result is not waste. Without a tree or an
// OUTSIDE section the answer is false.
bool pointinwaste(zcoord_tag point, zitemtree* cuttree) {
  if (cuttree == nullptr) return false;
  zitemtree* outside = samplesubsection(cuttree, "OUTSIDE");
  if (outside == nullptr) return false;
  const int r = pointinlooptest(point, outside, kTol);
  if (r == 2) return true;
  if (r != 1) return false;
  zitemtree* inside = samplesubsection(cuttree, "INSIDE");
  if (inside == nullptr) return false;
  bool in = false;
  foreachsectionentry(inside, [&](zitemtree* n) {
    if (in || n->header == nullptr || n->kind == TREE_INCLUDE || n->firstnum < 1 || n->firstnum > 30000) return;
    if (pointinlooptest(point, n, kTol) == 1) in = true;
  });
  return in;
}

// Rebuilds the list so that collinear pieces stand together, sorted along the first piece of their
// group. Items that are not lines, or are no longer than 0.1, are deleted, so callers must not
// keep pointers to them.
void groupcollinearpieces(zitem** list) {
  if (list == nullptr) return;
  zitem* result = nullptr;
  zitem* tail = nullptr;
  while (*list != nullptr) {
    zitem* r = *list;
    *list = r->next;
    r->next = nullptr;
    if (!isline(r) || lengthof(r) <= 0.1f) {
      ideleteitem_impl(&r);
      continue;
    }
    const zgeomline& rg = asline(r)->geom;
    std::vector<zitem*> group{r};
    for (zitem** l = list; *l != nullptr;) {
      zitem* it = *l;
      const float len = lengthof(it);
      if (isline(it) && len > 0.1f) {
        const float ds = signeddistance(rg, startof(it));
        const float de = signeddistance(rg, endof(it));
        // Both ends must be near the reference line, and their distances may differ by less than a
        // tenth of the length, which limits the tilt. A piece 0.5 long with ends at 0.03 and -0.03
        // differs by 0.06 and stays out.
        if (std::fabs(ds) <= 0.1f && std::fabs(de) <= 0.1f && std::fabs(ds - de) < len * 0.1f) {
          *l = it->next;
          it->next = nullptr;
          group.push_back(it);
          continue;
        }
      }
      l = &it->next;
    }
    std::vector<float> pos;
    for (zitem* g : group) pos.push_back(positionon(rg, midof(g)));
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (size_t k = 1; k < group.size(); ++k) {
        // Demanding a difference above kTol keeps pieces at nearly equal positions in their order
        // and stops them from swapping for ever. Positions and items must be swapped together.
        if (pos[k] < pos[k - 1] - kTol) {
          std::swap(pos[k], pos[k - 1]);
          std::swap(group[k], group[k - 1]);
          swapped = true;
        }
      }
    }
    for (zitem* g : group) appenditemtail(g, &result, &tail);
  }
  *list = result;
}

// Piece a grows over each later piece b that it can reach. An absorbed b just gets length 0 and is
// deleted after the loops, so the list stays intact while it is being walked. Limits that are not
// finite count as 0.
void bridgecreasegaps(bool samepointage, zitemtree* cuttree, float overcutgap, float opengap, float cutback,
                      zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  if (!std::isfinite(overcutgap)) overcutgap = 0;
  if (!std::isfinite(opengap)) opengap = 0;
  if (!std::isfinite(cutback)) cutback = 0;
  const float maxgap = std::fmax(overcutgap, opengap);
  groupcollinearpieces(list);
  for (zitem* a = *list; a != nullptr; a = a->next) {
    for (zitem* b = a->next; b != nullptr; b = b->next) {
      if (!isline(a) || !isline(b) || lengthof(a) <= kTol || lengthof(b) <= kTol) continue;
      zgeomline& ag = asline(a)->geom;
      const zcoord_tag bs = startof(b), be = endof(b), bm = midof(b);
      // Grouping accepts pieces up to 0.1 off the line. Joining is stricter and wants both ends
      // and the middle within 0.0254.
      if (offsetfrom(ag, bm) > kLineTol || offsetfrom(ag, bs) > kLineTol || offsetfrom(ag, be) > kLineTol) continue;
      if (samepointage && secondcode(a) != secondcode(b)) continue;
      const float ps = positionon(ag, bs), pe = positionon(ag, be);
      const float lo = std::fmin(ps, pe), hi = std::fmax(ps, pe);
      const zcoord_tag plo = ps <= pe ? bs : be, phi = ps <= pe ? be : bs;
      const float lenA = ag.length;
      float d = 0;
      zcoord_tag gp{}, gq{};
      // The middle of b tells on which side of a's start it lies, and so which gap to measure.
      // With a from 0 to 10, b from 12 to 20 gives d 2, and b from -5 to -1 gives d 1. Overlapping
      // pieces give a negative d.
      if (positionon(ag, bm) >= 0.0f) {
        d = lo - lenA;
        gp = endof(a);
        gq = plo;
      } else {
        d = -hi;
        gp = phi;
        gq = startof(a);
      }
      if (d > maxgap) continue;
      // Gaps up to 0.0762 close without a look at the cuts, provided they already passed the
      // maxgap test above.
      if (d > 0.0762f && !gapjoins(cuttree, ag, gp, gq, d, overcutgap, opengap, cutback)) continue;
      // The new range can only grow, so a piece b lying wholly within a leaves a as it is and is
      // simply absorbed.
      const float newlo = lo <= -kTol ? lo : 0.0f;
      const float newhi = hi >= lenA + kTol ? hi : lenA;
      if (newlo != 0.0f || newhi != lenA) {
        // The range refers to the old geometry, so a copy is needed as source while ag is
        // overwritten.
        const zgeomline orig = ag;
        setpiece(orig, newlo, newhi, &ag);
        // Straight pieces take b's exact end point, which may lie slightly off a's line. The
        // length is therefore measured again afterwards.
        if (newlo != 0.0f && !isarc(a)) {
          ag.startx = plo.x;
          ag.starty = plo.y;
        }
        if (newhi != lenA && !isarc(a)) {
          ag.endx = phi.x;
          ag.endy = phi.y;
        }
        if (!isarc(a)) ag.length = std::hypot(ag.endx - ag.startx, ag.endy - ag.starty);
      }
      asline(b)->geom.length = 0.0f;
    }
  }
  for (zitem** l = list; *l != nullptr;) {
    zitem* it = *l;
    if (lengthof(it) < kTol) {
      *l = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      l = &it->next;
    }
  }
}
