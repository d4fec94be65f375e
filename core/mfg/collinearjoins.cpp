// Consecutive path pieces that continue one another merged into one stroke,
// except where another line meets the joint; and links across short gaps
// between collinear pieces.
#include <algorithm>
#include <cmath>

#include "core/geom/itemintersect.h"
#include "core/lang/message.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/style/specialrules.h"

using namespace samplegeom;

namespace {

// Boxes that merely touch along an edge or at a corner count as overlapping, since every test is
// inclusive.
bool overlaps(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// Every item below the node whose extent meets the box; sections of a class
// below the limit are passed over (limit 0: all).
template <typename F>
void visitbox(const zitemtree* n, const zsize_tag& box, int classlimit, int classhere, F&& fn) {
  // An include node ends the walk of its branch. A leaf is judged by the class of the nearest
  // header above it, so a section below the limit is still descended, because a nested header can
  // replace its class.
  if (n == nullptr) return;
  if (n->kind == TREE_INCLUDE) return;
  if (n->kind == TREE_LEAF) {
    if (n->item != nullptr && classhere >= classlimit && overlaps(n->extent, box)) fn(n->item);
    return;
  }
  // An extent with xmin above xmax is empty or not set and proves nothing, so such a node is
  // walked, not pruned.
  if (n->extent.xmin <= n->extent.xmax && !overlaps(n->extent, box)) return;
  const int cls = n->header != nullptr ? n->header->classcode : classhere;
  visitbox(n->left, box, classlimit, cls, fn);
  visitbox(n->right, box, classlimit, cls, fn);
}

// Lines match by value as well as by pointer, so a copy of a joint's own piece is recognised. The
// same line drawn in the opposite direction does not match, and items other than lines match only
// by identity.
bool samegeometry(const zitem* a, const zitem* b) {
  if (a == b) return true;
  if (!isline(a) || !isline(b)) return false;
  const zgeomline& g = asline(a)->geom;
  const zgeomline& h = asline(b)->geom;
  return same({g.startx, g.starty}, {h.startx, h.starty}) && same({g.endx, g.endy}, {h.endx, h.endy}) &&
         std::fabs(g.sweep - h.sweep) < 1e-4f;
}

bool crossesnear(const zitem* item, const zitem* other, zcoord_tag at, float margin) {
  int16_t count = 0;
  intentry e[kMaxIntEntries];
  intitems(item, other, kTol, &count, e);
  for (int k = 0; k < count; ++k)
    if (dist({e[k].x, e[k].y}, at) <= margin) return true;
  return false;
}

// The point distance of the core geometry.
float pointgap(float dx, float dy) {
  if (dx <= (dy + kTol) * 1e-6f) return dy;
  if (dy <= (dx + kTol) * 1e-6f) return dx;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// With a code above 0, only rules of that code running through the joint block it, in sections of
// class 100 or more. With code 0, any other line crossing either piece near the joint does.
// Without an environment nothing blocks.
bool jointblocked(const zenviron* env, const zitem* first, float margin, const zitem* second, int mode, int code) {
  if (env == nullptr || env->node == nullptr) return false;
  const zcoord_tag a = endof(first), b = startof(second);
  const zsize_tag box{std::min(a.x, b.x) - margin, std::max(a.x, b.x) + margin, std::min(a.y, b.y) - margin,
                      std::max(a.y, b.y) + margin};
  const zcoord_tag mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  bool blocked = false;
  visitbox(env->node, box, code > 0 ? 100 : 0, 0, [&](const zitem* it) {
    // The walk cannot be stopped early, and the assignments below would let a later harmless item
    // overwrite a hit.
    if (blocked) return;
    if (code > 0) {
      // A special rule stands in the joint with the plain rules it is drawn
      // and cut as: its own code is never the one asked for. Partial cut
      // creases (15) count with the half-cut creases (4).
      auto wanted = [&](int rc) { return rc == code || (code == 4 && rc == 15); };
      auto meets = [&](const zitem* x) {
        if (!isline(x) || !wanted(rulecode(x)) || samegeometry(x, first) || samegeometry(x, second)) return false;
        float off = 0, pos = 0;
        project(asline(x)->geom, mid, &off, &pos);
        // The joint's midpoint must fall strictly between the rule's ends, so a rule that just
        // ends level with it does not block.
        return off < margin && pos > 0 && pos < asline(x)->geom.length;
      };
      const int rc = rulecode(it);
      if ((it->type == ITEM_LINE || it->type == ITEM_BEZIER) && rc >= 41 && rc <= 79) {
        zitem* c = icopyitem_impl(it);
        // Detached from its neighbours so that only this one rule is expanded.
        c->next = nullptr;
        const bool wasok = msgok();
        zitem* plain = expandrulelist(env->document, false, c);
        // A message raised by the expansion is dropped, but one already standing before it is
        // kept.
        if (wasok) clearmsg();
        for (const zitem* x = plain; x != nullptr && !blocked; x = x->next) blocked = meets(x);
        idelitemlist_impl(&plain);
      } else {
        blocked = meets(it);
      }
      return;
    }
    if (!isline(it) || samegeometry(it, first) || samegeometry(it, second)) return;
    if (crossesnear(first, it, a, margin) || crossesnear(second, it, b, margin)) blocked = true;
    // In mode 0 a line that only starts or ends near the joint blocks it too, even without an
    // intersection.
    if (mode == 0 && (dist(startof(it), a) <= margin || dist(endof(it), a) <= margin)) blocked = true;
  });
  return blocked;
}

// The first piece of a pair absorbs the second, so the list's head pointer never changes. Both
// must be lines with equal rule and second codes.
void joincollinearitems(int mode, const zenviron* outenv, float tolerance, zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  zitem* p = *list;
  while (p != nullptr && p->next != nullptr) {
    zitem* q = p->next;
    if (!isline(p) || !isline(q)) {
      p = q;
      continue;
    }
    const zcoord_tag pe = endof(p), qs = startof(q);
    const float dx = std::fabs(pe.x - qs.x), dy = std::fabs(pe.y - qs.y);
    const float gap = pointgap(dx, dy);
    bool ok = mode == 0 ? (dx < kTol && dy < kTol) : gap < 25.4f;
    ok = ok && rulecode(p) == rulecode(q) && secondcode(p) == secondcode(q);
    zgeomline& gp = asline(p)->geom;
    zgeomline& gq = asline(q)->geom;
    // The longer piece serves as the reference for the collinearity tests and gives the merged
    // stroke its radius; a tie goes to the first.
    const bool plonger = gp.length >= gq.length;
    if (ok) {
      float off = 0, pos = 0;
      if (plonger) {
        project(gp, endof(q), &off, &pos);
        // The far end must lie beyond the reference, which refuses a piece that folds back. With p
        // 30 long, a q of 10 ending at position 40 passes, while one ending at 20 fails.
        ok = off <= tolerance && pos >= gp.length - kTol;
      } else {
        project(gq, startof(p), &off, &pos);
        ok = off <= tolerance && pos <= kTol;
      }
      if (ok) {
        const zgeomline& shorter = plonger ? gq : gp;
        // The ends alone would let a bowed arc pass as straight, so the shorter piece's middle
        // must lie within the tolerance as well.
        const zcoord_tag half = pointalong(shorter, shorter.length / 2);
        project(plonger ? gp : gq, half, &off, &pos);
        ok = off <= tolerance;
      }
    }
    if (ok && outenv != nullptr) {
      if (jointblocked(outenv, p, 2.0f, q, mode, 0)) ok = false;
      zdoc_tag* doc = outenv->document;
      // Mode 1 also asks the document's working environment whether a crease of code 4 or 15 runs
      // through the joint.
      if (ok && mode == 1 && doc != nullptr && jointblocked(&doc->workenv, p, 2.0f, q, 1, 4)) ok = false;
    }
    // Outside mode 0 this is the limit that decides: a gap of more than 1 keeps the pieces apart.
    if (ok && mode != 0 && gap > 1.0f) ok = false;
    if (!ok) {
      p = q;
      continue;
    }
    if (plonger) {
      const zcoord_tag qe = endof(q);
      gp.endx = qe.x;
      gp.endy = qe.y;
      if (gp.radius > 0 && gp.sweep != 0) {
        // The arc keeps its radius and direction, and its sweep grows to cover both lengths and
        // the gap. Radius 50 with lengths 30 and 20 and no gap gives a sweep of 1 and a length of
        // 50.
        gp.sweep = (gp.sweep > 0 ? 1.0f : -1.0f) * (gp.length + gq.length + gap) / gp.radius;
        gp.length = std::fabs(gp.sweep) * gp.radius;
      } else {
        gp.length = std::hypot(gp.endx - gp.startx, gp.endy - gp.starty);
      }
    } else {
      const zcoord_tag ps = startof(p);
      gq.startx = ps.x;
      gq.starty = ps.y;
      if (gq.radius > 0 && gq.sweep != 0) {
        gq.sweep = (gq.sweep > 0 ? 1.0f : -1.0f) * (gp.length + gq.length + gap) / gq.radius;
        gq.length = std::fabs(gq.sweep) * gq.radius;
      } else {
        gq.length = std::hypot(gq.endx - gq.startx, gq.endy - gq.starty);
      }
      // Only the geometry moves across, so p stays in the list with its own remaining attributes.
      gp = gq;
    }
    // p is not advanced after a merge, so a run of several collinear pieces collapses into it one
    // by one.
    p->next = q->next;
    q->next = nullptr;
    ideleteitem_impl(&q);
  }
}

void insertgaplinks(zitem** list) {
  if (list == nullptr) return;
  for (zitem* p = *list; p != nullptr && p->next != nullptr; p = p->next) {
    zitem* q = p->next;
    if (!isline(p) || !isline(q)) continue;
    const zgeomline& g = asline(p)->geom;
    float o1 = 0, s1 = 0, o2 = 0, s2 = 0;
    project(g, startof(q), &o1, &s1);
    project(g, endof(q), &o2, &s2);
    if (o1 >= kTol || o2 >= kTol) continue;
    // The next piece must start beyond this one's end, less than 25.4 away, and run on in the same
    // direction. After a piece 100 long, a start at 110 gets a link of 10, and one at 130 gets
    // none.
    if (!(s1 > g.length + kTol && s1 < g.length + 25.4f && s1 < s2)) continue;
    zitem* link = icopyitem_impl(p);
    // The link copies the piece before it but carries rule 0.
    setrule(link, 0);
    setpiece(g, g.length, s1, &asline(link)->geom);
    link->next = q;
    p->next = link;
    // Stepping onto the link makes the loop go on with q.
    p = link;
  }
}
