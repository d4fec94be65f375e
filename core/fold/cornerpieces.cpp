// The corners of face outlines where a short cut piece, left from tracing the
// board around a crease end, stands between two edges: the folded solver
// wants the two edges to meet.
#include "core/fold/cornerpieces.h"

#include <algorithm>
#include <cmath>

#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

bool straightline(const zitem* it) {
  if (it == nullptr || it->type != ITEM_LINE) return false;
  const zgeomline& g = asline(it)->geom;
  return !(g.radius > 0.0f && g.sweep != 0.0f);
}

int16_t codeof(const zitem* it) { return static_cast<const zitemhdr*>(it)->typecode; }

bool removable(const zitem* q, int mode) {
  if (q->type != ITEM_LINE) return false;
  const int16_t c = codeof(q);
  if (c == 99 || isfoldtype(c) != 0) return false;
  return mode == 1 || c == 0 || c == 1 || c == 261;
}

bool joined(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }

// The corner replacing q between p and r, when q cuts one.
bool cornerof(const zitem* p, const zitem* q, const zitem* r, float limit, zcoord_tag* corner) {
  if (!straightline(p) || !straightline(r) || codeof(p) == 99 || codeof(r) == 99) return false;
  const zgeomline& gp = asline(p)->geom;
  const zgeomline& gq = asline(q)->geom;
  const zgeomline& gr = asline(r)->geom;
  if (!(gq.length < limit) || !(gp.length > limit) || !(gr.length > limit)) return false;
  const zcoord_tag ps{gp.startx, gp.starty}, pe{gp.endx, gp.endy};
  const zcoord_tag qs{gq.startx, gq.starty}, qe{gq.endx, gq.endy};
  const zcoord_tag rs{gr.startx, gr.starty}, re{gr.endx, gr.endy};
  if (!joined(pe, qs) || !joined(qe, rs)) return false;
  const float ux = (pe.x - ps.x) / gp.length, uy = (pe.y - ps.y) / gp.length;
  const float vx = (re.x - rs.x) / gr.length, vy = (re.y - rs.y) / gr.length;
  // Nearly parallel edges make no corner (a jog is not a corner).
  if (!(std::fabs(ux * vy - uy * vx) > 0.17f)) return false;
  bool found = false;
  zcoord_tag x{0, 0};
  lineintersect4pts(ps, pe, rs, re, &found, &x);
  if (!found || !std::isfinite(x.x) || !std::isfinite(x.y)) return false;
  // The corner lies past p's end and before r's start, not inside either.
  const float alongp = (x.x - ps.x) * ux + (x.y - ps.y) * uy;
  const float alongr = (x.x - rs.x) * vx + (x.y - rs.y) * vy;
  if (alongp < gp.length - 0.005f || alongr > 0.005f) return false;
  if (!(pointdistance(x, qs) <= limit) || !(pointdistance(x, qe) <= limit)) return false;
  *corner = x;
  return true;
}

}  // namespace

bool trimcornerpieces(float caliper, int mode, zitem** outline) {
  if (outline == nullptr || *outline == nullptr) return false;
  const float limit = 1.6f * std::max(caliper, 0.2f);
  int n = countlist(*outline);
  if (n <= 5) return false;
  bool changed = false;
  for (bool again = true; again && n > 3;) {
    again = false;
    zitem* p = *outline;
    while (p->next != nullptr) p = p->next;
    zitem** slot = outline;
    for (zitem* q = *outline; q != nullptr; p = q, slot = &q->next, q = q->next) {
      zitem* r = q->next != nullptr ? q->next : *outline;
      zcoord_tag x{0, 0};
      if (p == q || r == q || r == p || !removable(q, mode) || !cornerof(p, q, r, limit, &x)) continue;
      setitemend(1, &x, p);
      setitemend(2, &x, r);
      *slot = q->next;
      q->next = nullptr;
      ideleteitem_impl(&q);
      --n;
      changed = again = true;
      break;
    }
  }
  return changed;
}
