// The TOOl stage: every cutting-table tool path (rule type 40, the tool in
// the pointage's last digit) becomes the closed outline of the band its tool
// sweeps: the path offset by half the tool width to both sides, rounded
// outside its bends, trimmed inside them, with half-circle caps at the ends.
#include <cmath>
#include <cstring>

#include "core/geom/chainpos.h"
#include "core/geom/geomtypes.h"
#include "core/geom/intersect.h"
#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/tablefilters.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/outstages.h"
#include "core/model/work.h"

namespace {

// Gathers connected tool lines into two offset chains and joins them into one closed loop. The
// right chain runs with the path and the left one against it, so right side, end cap, left side
// and start cap follow each other round. A gap, a change of tool, a sharp doubling back or a
// section end flushes the chains. Other items are copied out at once, ahead of a path still being
// gathered. A section end must follow the last path, because freeing the stage discards an
// unfinished one.
constexpr float kFar = 1e11f;
constexpr float kTol = 0.005f;
constexpr double kPi = 3.14159265358979323846;
constexpr int kTools = 7;

struct ztooloutlinedata {
  // Starts far away so that the first line is not taken as joined to anything.
  zcoord_tag lastend{kFar, kFar};
  int16_t tool = 0;
  zitem* right = nullptr;  // in path order
  zitem* righttail = nullptr;
  zitem* left = nullptr;   // from the path's end back to its start
  int16_t depth = 0;
  zcoord_tag laststart{0, 0};
  // Zero means that there is no previous line to compare with.
  float lastlength = 0.0f;
  zcoord_tag pathstart{0, 0};
  zcoord_tag pathend{0, 0};
  // An x of kFar marks that no path is open; flushtooloutline sets it back.
  zcoord_tag startright{kFar, kFar};
  zcoord_tag endleft{0, 0};
  // Indexed by tool number less one; 0 means the tool has no width and its lines are copied
  // unchanged.
  float halfwidth[kTools] = {};
};

// An output list built with its tail, handed to the stage in one append.
struct zoutbuild {
  zitem* first = nullptr;
  zitem* tail = nullptr;
  // Cuts the item's link, so a caller walking a chain must save the next item first.
  void add(zitem* item) {
    item->next = nullptr;
    appenditemtail(item, &first, &tail);
  }
};

zcoord_tag startof(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag endof(const zgeomline& g) { return {g.endx, g.endy}; }

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Gives the unit normals to the left of the direction of travel at both ends. A line from (0,0) to
// (4,0) gives (0,1) twice, which is also the fallback for a piece too short to have a direction.
void segmentendnormals(const zgeomline& g, zcoord_tag* atstart, zcoord_tag* atend) {
  if (g.length < kTol) {
    *atstart = *atend = {0.0f, 1.0f};
    return;
  }
  if (g.radius < 0.0f) {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float l = std::hypot(dx, dy);
    if (l < kTol) {
      *atstart = *atend = {0.0f, 1.0f};
      return;
    }
    *atstart = *atend = {-dy / l, dx / l};
    return;
  }
  // A counterclockwise arc has its centre on the left, so the outward vector is reversed: starting
  // at (1,0) about the origin it gives (-1,0). A clockwise arc keeps the outward vector.
  const float r = g.sweep >= 0.0f ? -g.radius : g.radius;
  *atstart = {(g.startx - g.centrex) / r, (g.starty - g.centrey) / r};
  *atend = {(g.endx - g.centrex) / r, (g.endy - g.centrey) / r};
}

// A copy of the item without its bridges, the template of an offset piece.
zitem* newoffsetsegment(const zitem* item) {
  zitem* c = icopyitem_impl(item);
  // Cut before the bridges are cleared, since that call works on a list.
  c->next = nullptr;
  zlineitem* l = asline(c);
  if (l->bridge != nullptr) {
    // The copy holds a use of the shared record: give it back.
    zitem* single = c;
    clearlistbridges(single);
  }
  l->bridgekind = 0;
  l->bridgeset = 0;
  return c;
}

// A negative radius marks a straight line; the tests in this code rely on it.
void setline(zgeomline* g, zcoord_tag a, zcoord_tag b, float length) {
  g->radius = -1.0f;
  g->startx = a.x;
  g->starty = a.y;
  g->endx = b.x;
  g->endy = b.y;
  g->length = length;
  g->sweep = 0.0f;
}

void offsetsegmentpair(const ztooloutlinedata* d, const zitem* item, zitem** right, zitem** left) {
  *right = *left = nullptr;
  const zlineitem* l = asline(item);
  const zgeomline& g = l->geom;
  // The last digit must be 1 to 7 here; tooloutlineitem checks it before calling.
  const float w = d->halfwidth[l->pointage % 10 - 1];
  if (g.radius < 0.0f) {
    const float len = dist(startof(g), endof(g));
    if (len < kTol) return;
    const float dx = (g.endx - g.startx) / len, dy = (g.endy - g.starty) / len;
    // Points to the right of the path: with w = 0.5 along the x axis it is (0,-0.5).
    const zcoord_tag o{w * dy, -w * dx};
    *right = newoffsetsegment(item);
    setline(&asline(*right)->geom, {g.startx + o.x, g.starty + o.y}, {g.endx + o.x, g.endy + o.y}, g.length);
    *left = newoffsetsegment(item);
    // Start and end are exchanged because the left side is followed backwards.
    setline(&asline(*left)->geom, {g.endx - o.x, g.endy - o.y}, {g.startx - o.x, g.starty - o.y}, g.length);
    return;
  }
  if (g.length < kTol) return;
  const zcoord_tag k{g.centrex, g.centrey};
  auto unit = [&](zcoord_tag p) -> zcoord_tag {
    const float r = dist(p, k);
    if (r < kTol) return {0.0f, 0.0f};
    return {(p.x - k.x) / r, (p.y - k.y) / r};
  };
  const zcoord_tag u0 = unit(startof(g)), u1 = unit(endof(g));
  // The right side of a counterclockwise arc is its outer side. With radius 2 and w = 0.5 the
  // right piece gets 2.5 and the left 1.5; clockwise it is the other way round.
  const float offset = g.sweep > 0.0f ? w : -w;
  for (int side = 0; side < 2; ++side) {
    const float r = side == 0 ? g.radius + offset : g.radius - offset;
    // An inner side whose radius shrinks to nothing gives no piece, and its pointer stays null.
    if (!(r >= kTol)) continue;
    zitem* s = newoffsetsegment(item);
    zgeomline& sg = asline(s)->geom;
    sg.radius = r;
    sg.centrex = k.x;
    sg.centrey = k.y;
    sg.startx = k.x + r * u0.x;
    sg.starty = k.y + r * u0.y;
    sg.endx = k.x + r * u1.x;
    sg.endy = k.y + r * u1.y;
    sg.sweep = g.sweep;
    sg.length = std::fabs(g.sweep) * r;
    // Reversing an arc takes both steps: exchanging its ends and negating the sweep.
    if (side == 1) {
      std::swap(sg.startx, sg.endx);
      std::swap(sg.starty, sg.endy);
      sg.sweep = -sg.sweep;
      *left = s;
    } else {
      *right = s;
    }
  }
}

// The template supplies everything but the geometry, which is overwritten whether the template was
// a line or an arc.
zitem* arcfromtemplate(const zitem* tmpl, zcoord_tag centre, float radius, zcoord_tag from, zcoord_tag to, float sweep) {
  zitem* a = icopyitem_impl(tmpl);
  a->next = nullptr;
  zgeomline& g = asline(a)->geom;
  g.radius = radius;
  g.centrex = centre.x;
  g.centrey = centre.y;
  g.startx = from.x;
  g.starty = from.y;
  g.endx = to.x;
  g.endy = to.y;
  g.sweep = sweep;
  g.length = std::fabs(sweep) * radius;
  return a;
}

// Brings the angle into the range above -pi up to pi, so 3.5 becomes about -2.78.
float reducepi(double a) {
  while (a > kPi) a -= 2.0 * kPi;
  while (a <= -kPi) a += 2.0 * kPi;
  return static_cast<float>(a);
}

// Moves an end (atend) or the start of a piece to the point.
void movepieceend(zgeomline* g, zcoord_tag p, bool atend) {
  if (g->radius < 0.0f) {
    if (atend) {
      g->endx = p.x;
      g->endy = p.y;
    } else {
      g->startx = p.x;
      g->starty = p.y;
    }
    g->length = dist(startof(*g), endof(*g));
    return;
  }
  const zcoord_tag old = atend ? endof(*g) : startof(*g);
  // The shorter way round from the old point to the new one. The radius is kept, so the point is
  // expected to lie on the arc.
  const double delta = reducepi(std::atan2(p.y - g->centrey, p.x - g->centrex) -
                                std::atan2(old.y - g->centrey, old.x - g->centrex));
  if (atend) {
    g->endx = p.x;
    g->endy = p.y;
    g->sweep = static_cast<float>(g->sweep + delta);
  } else {
    g->startx = p.x;
    g->starty = p.y;
    // Moving the start forward shortens a counterclockwise arc: with a sweep of 1.5 and a start
    // moved by 0.3, 1.2 remains. At the end the same move lengthens it.
    g->sweep = static_cast<float>(g->sweep - delta);
  }
  g->length = std::fabs(g->sweep) * g->radius;
}

// One side: its pieces with their corners, then the cap; the chain is used up.
void emitoutlineside(zitem* chain, zcoord_tag capcentre, zcoord_tag capnormal, const zitem* tmpl, float w,
                     zoutbuild* out) {
  zitem* p = chain;
  while (p != nullptr) {
    zitem* q = p->next;
    zitem* corner = nullptr;
    if (q != nullptr) {
      zgeomline& pg = asline(p)->geom;
      zgeomline& qg = asline(q)->geom;
      zcoord_tag ps, np, nq, qe;
      segmentendnormals(pg, &ps, &np);
      segmentendnormals(qg, &nq, &qe);
      // Sine and cosine of the bend from one piece to the next. Both chains have the path on their
      // left, so a positive sine means an outside bend on either of them.
      const float m = np.x * nq.y - np.y * nq.x;
      const float o = np.y * nq.y + np.x * nq.x;
      // The second test catches a full reversal, where the sine vanishes but the normals oppose. A
      // straight continuation has a cosine near 1 and needs no corner.
      if (m > kTol || (std::fabs(m) < kTol && o < 0.0f)) {
        double a = std::atan2(m, o);
        if (a < 0.0) a += 2.0 * kPi;
        const zcoord_tag pe = endof(pg);
        // Stepping back by w along the left normal finds the path's own bend point, the centre of
        // the rounding. A left turn of 90 degrees gives m = 1, o = 0 and a sweep of pi/2.
        const zcoord_tag v{pe.x + w * np.x, pe.y + w * np.y};
        corner = arcfromtemplate(tmpl, v, w, pe, startof(qg), static_cast<float>(a));
      } else if (m < -kTol) {
        int16_t count = 0;
        zcoord_tag p1{}, p2{};
        iintersect_impl(&pg, &qg, &count, &p1, &p2);
        // On an inside bend the pieces overlap and are cut where they cross. If they do not cross,
        // the first is led to the start of the second so the outline has no gap.
        const zcoord_tag meet = count > 0 ? p1 : startof(qg);
        movepieceend(&pg, meet, true);
        movepieceend(&qg, meet, false);
      }
    }
    out->add(p);
    if (corner != nullptr) out->add(corner);
    p = q;
  }
  // The cap turns counterclockwise round the path's end. For a path along x ending at (4,0) with w
  // = 0.5 it runs from (4,-0.5) through (4.5,0) to (4,0.5).
  const zcoord_tag from{capcentre.x - w * capnormal.x, capcentre.y - w * capnormal.y};
  const zcoord_tag to{capcentre.x + w * capnormal.x, capcentre.y + w * capnormal.y};
  out->add(arcfromtemplate(tmpl, capcentre, w, from, to, static_cast<float>(kPi)));
}

void flushtooloutline(zoutstage* st, ztooloutlinedata* d) {
  zitem* right = d->right;
  zitem* left = d->left;
  // The chains leave the record before use, so a later release cannot delete pieces that have gone
  // to the output.
  d->right = d->righttail = d->left = nullptr;
  if ((right == nullptr && left == nullptr) || d->startright.x == kFar || d->tool < 1) {
    idelitemlist_impl(&right);
    idelitemlist_impl(&left);
    d->startright.x = kFar;
    return;
  }
  // Either side may have collapsed on an arc tighter than the half width
  // (the inner side of the turn): the other side and both caps still close
  // the outline.
  zitem* tmpl = newoffsetsegment(right != nullptr ? right : left);
  const float w = d->halfwidth[d->tool - 1];
  zoutbuild out;
  // The order closes the loop: the first cap leads from the right side to the left at the path's
  // end, the second back to the right at its start.
  emitoutlineside(right, d->pathend, d->endleft, tmpl, w, &out);
  emitoutlineside(left, d->pathstart, d->startright, tmpl, w, &out);
  ideleteitem_impl(&tmpl);
  appendtolist(st, out.first);
  d->startright.x = kFar;
}

}  // namespace

void inittooloutline(zdoc_tag* doc, zoutstage* st) {
  // A repeated set-up drops the earlier record first, so the data pointer must be null or hold a
  // record of this stage.
  freetooloutline(st);
  auto* d = new ztooloutlinedata;
  const float scale = docunitscale(doc);
  bool any = false;
  for (int n = kTools; n >= 1; --n) {
    // The name is seven characters, blank padded, with the tool digit third: TW7 down to TW1.
    char name[8] = "TW     ";
    name[2] = static_cast<char>('0' + n);
    float value = 0.0f;
    getprocessvar(doc, name, &value);
    if (msgok() && std::isfinite(value)) {
      d->halfwidth[n - 1] = value * 0.5f * scale;
      any = true;
    } else {
      // One missing width is no error as long as another tool has one.
      gwork->messagecode[0] = ' ';
      d->halfwidth[n - 1] = 0.0f;
    }
  }
  if (!any) {
    // The code of the last failure (tool 1's) stands.
    gwork->messagecode[0] = 'P';
    // The data pointer stays null, and tooloutlineitem then returns at once without output.
    delete d;
    return;
  }
  st->state = 2;
  st->data = d;
}

void tooloutlineitem(zoutstage* st, const zitem* item) {
  auto* d = static_cast<ztooloutlinedata*>(st->data);
  if (d == nullptr || item == nullptr) return;
  gwork->messagecode[0] = ' ';
  if (item->type == ITEM_LINE) {
    const zlineitem* l = asline(item);
    // A pointage of 23 means tool 3.
    const int n = l->pointage % 10;
    const float w = n >= 1 && n <= kTools ? d->halfwidth[n - 1] : 0.0f;
    if (l->typecode == 40 && w > 0.0f) {
      const zgeomline& g = l->geom;
      bool flush = n != d->tool || std::fabs(g.startx - d->lastend.x) > kTol || std::fabs(g.starty - d->lastend.y) > kTol;
      if (!flush && d->lastlength != 0.0f) {
        const float back = dist(d->laststart, endof(g));
        flush = g.length > back && d->lastlength > back && 2.0f * w + kTol > back;
      }
      // Has to run before the fields below change, because it still needs the old path's tool, end
      // point and end normal.
      if (flush) flushtooloutline(st, d);
      d->lastend = endof(g);
      d->laststart = startof(g);
      d->tool = static_cast<int16_t>(n);
      d->lastlength = g.length;
      zcoord_tag ns, ne;
      segmentendnormals(g, &ns, &ne);
      d->endleft = ne;
      d->pathend = endof(g);
      // Tested before the new pieces are added. If a first line is too short to give any, the next
      // line sets the path's start again.
      if (d->right == nullptr && d->left == nullptr) {
        d->pathstart = startof(g);
        d->startright = {-ns.x, -ns.y};
      }
      zitem *right = nullptr, *left = nullptr;
      offsetsegmentpair(d, item, &right, &left);
      if (right != nullptr) appenditemtail(right, &d->right, &d->righttail);
      if (left != nullptr) {
        // Adding at the front reverses the order: lines A and B leave B's left piece ahead of A's.
        left->next = d->left;
        d->left = left;
      }
      return;
    }
  }
  if (item->type == ITEM_SECTION) {
    ++d->depth;
  } else if (item->type == ITEM_SECEND) {
    --d->depth;
    // The outline goes out before the section end is copied, so it stays inside its section.
    flushtooloutline(st, d);
  }
  appendtolist(st, icopyitem_impl(item));
}

// Pieces still waiting are deleted without output. A second call does nothing because the data
// pointer is cleared.
void freetooloutline(zoutstage* st) {
  auto* d = static_cast<ztooloutlinedata*>(st->data);
  if (d == nullptr) return;
  idelitemlist_impl(&d->right);
  idelitemlist_impl(&d->left);
  delete d;
  st->data = nullptr;
}
