/*
 * Places bridges on the paths of a rule and writes the bridged items back into the section tree.
 * bridgerulepathlist chooses the paths; for one path bridgeone copies the items, cuts the copy at
 * a start position, spaces bridges over the pieces, joins them again and hands the list to
 * replacepathitems. Bridge positions travel between these steps as distances along the path's
 * lines, until setpathbridges stores them in the items relative to the item's own start. The start
 * position comes from a marker, a line with type code 0 at the head of the path, or from the
 * path's shape through findbridgestart. Undo records are taken just before and just after a path
 * is replaced, under the shared flag gkeeprecords.
 */
#include "core/mfg/rulepathbridging.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridgereset.h"
#include "core/mfg/bridging.h"
#include "core/mfg/centrepaths.h"
#include "core/mfg/chainutils.h"
#include "core/mfg/congruentsections.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/offsets.h"
#include "core/mfg/rulepathlayer.h"
#include "core/mfg/rulepathbits.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"

namespace {

using rulepathbits::kSame;
using rulepathbits::coincide;

constexpr double kTwoPi = 6.283185307179586;

// The record is zeroed before the call, so a field that the call does not fill reads as 0. The
// caller owns it and can edit it without touching the item until setitembridges stores it.
std::unique_ptr<zbridgedata> expanded(const zitem* item) {
  auto rec = std::make_unique<zbridgedata>();
  std::memset(rec.get(), 0, sizeof(zbridgedata));
  igetbridgedata_impl(item, rec.get());
  return rec;
}

// Null for an empty list; bridgeone tests for that when it joins pieces of which one may be empty.
zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// Distance along the item to its point nearest to p, kept within 0 and the item's length, with
// that point in foot. Unlike facingfoot it does not tell whether p lay beyond an end.
float footon(const zgeomline& g, zcoord_tag p, zcoord_tag* foot) {
  float pos = 0.0f;
  if (g.radius > 0.0f) {
    const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    const double a = std::atan2(p.y - g.centrey, p.x - g.centrex);
    double turn = (g.sweep >= 0.0f ? 1.0 : -1.0) * (a - a0);
    // Brings the turn into one full circle counted in the sweep's direction: a quarter turn
    // backwards, -0.25 of a circle, has floor -1 and becomes 0.75. On a quarter arc of radius 2,
    // length 3.14, that is position 9.42, and since the start is only 3.14 further round, the foot
    // goes to the start.
    turn -= kTwoPi * std::floor(turn / kTwoPi);
    pos = static_cast<float>(turn * g.radius);
    // Past the end of the arc: the nearer end.
    if (pos > g.length) pos = pos - g.length < static_cast<float>(kTwoPi) * g.radius - pos ? g.length : 0.0f;
  } else if (g.length > 0.0f) {
    // The offset from the start projected on the line's direction. A line of no length skips this
    // and keeps position 0, which avoids the division by zero.
    pos = ((p.x - g.startx) * (g.endx - g.startx) + (p.y - g.starty) * (g.endy - g.starty)) / g.length;
  }
  pos = std::fmax(0.0f, std::fmin(pos, g.length));
  ipointonline_impl(&g, pos, foot);
  return pos;
}

// The inverse of projectalong: the point at distance d along the list. A last item that is a line
// takes whatever distance is left, so a sum that rounding has pushed past the end still gives the
// end point. A list without lines gives the zero point.
zcoord_tag pointat(const zitem* items, float d) {
  zcoord_tag p{};
  float rest = d;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    if (rest <= g.length || i->next == nullptr) {
      ipointonline_impl(&g, std::fmax(0.0f, std::fmin(rest, g.length)), &p);
      return p;
    }
    rest -= g.length;
  }
  return p;
}

// Counts lines and passes over other items, as pointat and projectalong do, so that lengths and
// positions agree.
float itemsum(const zitem* list) {
  float l = 0.0f;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) l += asline(i)->geom.length;
  return l;
}

// Bridges by the settings on the stretches of one piece.
void settingsbridges(const zbritune* settings, const float* cross, int ncross, std::vector<float>* pos,
                     std::vector<float>* wid) {
  // One record serves for the stretches in turn and is cleared before each count, so nothing
  // carries over from a longer stretch.
  zbridgedata* rec = new zbridgedata;
  for (int k = 0; k + 1 < ncross; ++k) {
    const float a = cross[k], b = cross[k + 1], len = b - a;
    // Crossings that coincide leave a stretch with no room for a bridge.
    if (len <= kSame) continue;
    std::memset(rec, 0, sizeof(zbridgedata));
    calcbridgecount(settings, false, len, false, rec);
    clearmsg();
    for (int i = 0; i < rec->count && pos->size() < static_cast<size_t>(kMaxPieceBridges); ++i) {
      // The centre is counted from the stretch's start, so a is added to make it a position on the
      // piece. The limit in the loop is on the whole piece, not on one stretch.
      pos->push_back(a + bridgecentre(rec, i, len));
      wid->push_back(rec->varying != 0 ? rec->widths[i] : rec->width);
    }
  }
  delete rec;
}

// Pitch mode values as lengths. bridgeone fills them: n is the pitch and w the bridge width, while
// e (end distance), s (bridge to bridge) and k (clearance) are the settings' multiples already
// multiplied by the pitch.
struct zpitch {
  float n, w, e, s, k;
  bool tooth;
  // Moves a position to the grid: to the nearest multiple of n with tooth set, else to the middle
  // of the grid cell it lies in. With n 4, position 9 goes to 8 with tooth and to 10 without.
  float snap(float x) const {
    const float v = x / n;
    return (tooth ? std::floor(v + 0.5f) : std::floor(v) + 0.5f) * n;
  }
};

// Bridges on the pitch grid over one piece whose crossings are in rule
// length; snapping off when the piece is bridged as one.
void pitchbridges(const zpitch& p, const float* cross, const int16_t* kinds, int ncross, float length, bool snap,
                  std::vector<float>* pos) {
  // A stretch must normally be as long as the clearance k to take bridges. When not even the
  // longest one is, but it exceeds a pitch, its length becomes the limit, so the longest stretch
  // is bridged all the same. With k 12, n 4 and stretches of 9 and 5, the 9 qualifies and the 5
  // does not.
  float longest = 0.0f;
  for (int k = 0; k + 1 < ncross; ++k) longest = std::max(longest, cross[k + 1] - cross[k]);
  float qualify = p.k;
  if (p.k > longest && p.n < longest) qualify = longest;
  // The list may already hold positions; the test at the end needs to know whether this call added
  // one.
  const size_t before = pos->size();
  auto put = [&](float x) {
    if (pos->size() < static_cast<size_t>(kMaxPieceBridges)) pos->push_back(x);
  };
  auto sn = [&](float x) { return snap ? p.snap(x) : x; };
  for (int k = 0; k + 1 < ncross; ++k) {
    const float a = cross[k], b = cross[k + 1];
    if (b - a < qualify - kSame) continue;
    // The number of gaps between the first and last bridge, rounded to the nearest. A stretch of
    // 40 with e 4 and s 8 gives (40 - 8) / 8 = 4 gaps, hence 5 bridges. Zero or less means there
    // is room for a single bridge.
    const int n = p.s > 0.0f ? static_cast<int>((b - a - 2.0f * p.e) / p.s + 0.5f) : 0;
    if (n <= 0) {
      float m = sn((a + b) / 2.0f);
      // With a crossing of kind 2 at one end only, a middle bridge less than a pitch from that end
      // moves one pitch away from it, provided more than 0.3 of a pitch stays free at the other
      // end.
      const bool enda = kinds[k] == 2, endb = kinds[k + 1] == 2;
      if (enda != endb) {
        if (enda && m - a < p.n && b - (m + p.n) > 0.3f * p.n) m += p.n;
        if (endb && b - m < p.n && (m - p.n) - a > 0.3f * p.n) m -= p.n;
      }
      put(m);
      continue;
    }
    // The kSame shifts push both end bridges outwards, so that a position exactly between two grid
    // places does not round inwards. With n 4, e 4, a 0 and tooth set, 6 would snap to 8, while
    // 5.995 snaps to 4.
    const float first = sn(a + p.e + p.n / 2.0f - kSame);
    const float last = sn(b - p.e - p.n / 2.0f + kSame);
    put(first);
    // The bridges in between are spread evenly over the snapped first and last, then snapped
    // themselves, so neighbouring gaps can differ by a pitch.
    for (int j = 1; j < n; ++j) put(sn(first + static_cast<float>(j) / n * (last - first) - kSame));
    put(last);
  }
  // No stretch took a bridge: a piece longer than 3.5 pitches still gets one at its middle,
  // without regard to the crossings.
  if (pos->size() == before && length > 3.5f * p.n) put(sn(length / 2.0f - kSame));
}

}  // namespace

// Distance along the list of the point on it nearest to the given one; the earlier item wins a
// tie. The result is -1 for a list without lines, which callers here raise to 0. foot may be null.
float projectalong(const zitem* items, zcoord_tag point, zcoord_tag* foot) {
  float best = -1.0f, bestdist = 0.0f, before = 0.0f;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    zcoord_tag f{};
    const float pos = footon(g, point, &f);
    const float d = pointdistance(f, point);
    if (best < 0.0f || d < bestdist) {
      best = before + pos;
      bestdist = d;
      if (foot != nullptr) *foot = f;
    }
    before += g.length;
  }
  return best;
}

// Cuts the list at the distance: the front stays in list and the rest is returned. A cut within
// kSame of a joint is made at the joint, so no sliver arises. Items of 10 and 10 cut at 13 give 10
// and 3 in front and 7 behind. At distance 0 the front is empty and the whole list is returned;
// past the end the result is null and the list stays whole.
zitem* splitpathat(zitem** list, float distance) {
  float at = 0.0f;
  for (zitem** link = list; *link != nullptr; link = &(*link)->next) {
    zitem* i = *link;
    const float l = i->type == ITEM_LINE ? asline(i)->geom.length : 0.0f;
    if (distance <= at + kSame) {
      *link = nullptr;
      return i;
    }
    if (distance < at + l - kSame) {
      zcoord_tag p{};
      ipointonline_impl(&asline(i)->geom, distance - at, &p);
      // The copy must be taken before the ends move, as it needs the uncut geometry and bridges. l
      // was also read before, so both placebridges calls get the length of the uncut item.
      zitem* second = icopyitem_impl(i);
      second->next = i->next;
      i->next = nullptr;
      setitemend(1, &p, i);
      setitemend(2, &p, second);
      placebridges(4, i, l);
      placebridges(5, second, l);
      return second;
    }
    if (distance <= at + l + kSame) {
      zitem* rest = i->next;
      i->next = nullptr;
      return rest;
    }
    at += l;
  }
  return nullptr;
}

// Replaces the bridges of the list's lines with those given as path positions. A bridge across a
// joint is stored on both items, with its centre counted from each one's start: position 10 with
// width 2 on items of 10 and 10 becomes centre 10 on the first and 0 on the second. fusepathitems
// recognises such a pair. With count 0 the lines lose their bridges.
void setpathbridges(const float* positions, const float* widths, int count, zitem* items) {
  float start = 0.0f;
  for (zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const float l = asline(i)->geom.length;
    // Starting from the item's own record keeps its other fields, the nicks among them; just the
    // bridge fields are reset.
    auto rec = expanded(i);
    rec->kind = 0;
    rec->count = 0;
    rec->varying = 0;
    rec->width = 0.0f;
    for (int k = 0; k < count; ++k) {
      const float lo = positions[k] - widths[k] / 2.0f, hi = positions[k] + widths[k] / 2.0f;
      if (hi <= start + kSame || lo >= start + l - kSame) continue;
      if (rec->count >= kMaxBridges) break;
      if (rec->count == 0) rec->width = widths[k];
      rec->centres[rec->count++] = positions[k] - start;
    }
    if (rec->count > 0) rec->kind = 3;
    setitembridges(rec.get(), i);
    start += l;
  }
}

// Joins neighbours that continue the same straight line or circle, in place, and tells whether any
// were joined. After a join a stays where it is and is tried with its new neighbour, so a run of
// three pieces becomes one. Type codes of 0 or less bar a join, which keeps a start marker apart.
// The joined item keeps a's type code.
bool fusepathitems(zitem* list) {
  bool any = false;
  for (zitem* a = list; a != nullptr && a->next != nullptr;) {
    zitem* b = a->next;
    if (a->type != ITEM_LINE || b->type != ITEM_LINE || ashdr(a)->typecode <= 0 || ashdr(b)->typecode <= 0) {
      a = b;
      continue;
    }
    zgeomline& ga = asline(a)->geom;
    const zgeomline& gb = asline(b)->geom;
    bool fuse = false;
    // A negative radius marks a straight line here and a positive one an arc; items with radius 0
    // match neither case and are left alone.
    if (ga.radius < 0.0f && gb.radius < 0.0f) {
      zcoord_tag ua{}, ub{};
      float la = 0, lb = 0;
      unitvecdist({ga.startx, ga.starty}, {ga.endx, ga.endy}, &ua, &la);
      unitvecdist({gb.startx, gb.starty}, {gb.endx, gb.endy}, &ub, &lb);
      // The cross product with a's unit direction is the distance of b's end from a's line. The
      // dot product test that follows refuses a b that runs back over a.
      const float off = std::fabs((gb.endx - ga.startx) * ua.y - (gb.endy - ga.starty) * ua.x);
      fuse = la > 0 && lb > 0 && coincide({ga.endx, ga.endy}, {gb.startx, gb.starty}) && off < kSame &&
             dotprod(ua, ub) > 0.0f;
    } else if (ga.radius > 0.0f && gb.radius > 0.0f) {
      // Arcs must also turn the same way and together stay below a full circle, since start, end
      // and sweep have to describe the joined arc.
      fuse = coincide({ga.endx, ga.endy}, {gb.startx, gb.starty}) && std::fabs(ga.centrex - gb.centrex) < 0.01f &&
             std::fabs(ga.centrey - gb.centrey) < 0.01f && (ga.sweep >= 0) == (gb.sweep >= 0) &&
             std::fabs(ga.sweep + gb.sweep) < kTwoPi;
    }
    if (!fuse) {
      a = b;
      continue;
    }
    auto ra = expanded(a), rb = expanded(b);
    // ga is a reference whose length changes below. b's centres and nicks have to move by the
    // length a had before the join.
    const float la = ga.length;
    setbridgelength(ra.get(), la);
    setbridgelength(rb.get(), gb.length);
    const float wa = ra->width, wb = rb->width;
    bool straddle = false;
    if (ra->count > 0 && rb->count > 0) {
      // The bridge that setpathbridges stored on both sides of a joint: a's last one reaches the
      // joint and b's first one starts at or before it. With a 10 long and width 2, centres 10 and
      // 0 give 11 and -1, so b's copy is dropped and the one at 10 remains.
      const float lastend = ra->centres[ra->count - 1] + (ra->varying ? ra->widths[ra->count - 1] : wa) / 2.0f;
      const float firststart = rb->centres[0] - (rb->varying ? rb->widths[0] : wb) / 2.0f;
      straddle = lastend >= la - kSame && firststart <= kSame;
    }
    for (int k = 0; k < rb->count && ra->count < kMaxBridges; ++k) {
      if (k == 0 && straddle) continue;  // the same bridge seen from both items
      const float w = rb->varying ? rb->widths[k] : wb;
      // At the first differing width the record changes from one common width to a width per
      // bridge, so the bridges already in it need their common width written out first.
      if (w != wa || ra->varying) {
        if (!ra->varying)
          for (int j = 0; j < ra->count; ++j) ra->widths[j] = wa;
        ra->varying = 1;
      }
      ra->widths[ra->count] = w;
      ra->centres[ra->count++] = rb->centres[k] + la;
    }
    for (int k = 0; k < rb->nickcount && ra->nickcount < kMaxNicks; ++k) {
      ra->nickwidths[ra->nickcount] = rb->nickwidths[k];
      ra->nickcentres[ra->nickcount++] = rb->nickcentres[k] + la;
    }
    if (ra->count > 0) ra->kind = 3;
    // An arc's length follows from the summed sweeps, a line's from its new end points.
    if (ga.radius > 0.0f) {
      const float sweep = ga.sweep + gb.sweep;
      ga.endx = gb.endx;
      ga.endy = gb.endy;
      ga.sweep = sweep;
      ga.length = std::fabs(sweep) * ga.radius;
    } else {
      ga.endx = gb.endx;
      ga.endy = gb.endy;
      ga.length = pointdistance({ga.startx, ga.starty}, {ga.endx, ga.endy});
    }
    setitembridges(ra.get(), a);
    a->next = b->next;
    b->next = nullptr;
    ideleteitem_impl(&b);
    any = true;
  }
  return any;
}

namespace {

// The lines of a list with the distance at which each starts. It holds pointers into the list, so
// it must be built after any merging and not be used once the list is freed.
struct zpathwalk {
  std::vector<const zitem*> it;
  std::vector<float> at;
  float total = 0.0f;
  explicit zpathwalk(const zitem* list) {
    for (const zitem* i = list; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      it.push_back(i);
      at.push_back(total);
      total += asline(i)->geom.length;
    }
  }
};

// Position of the point's foot along the item's line or circle, an arc's
// taken before its start when that is nearer than beyond its end, and the
// distance of the point from that line or circle.
float facingfoot(const zgeomline& g, zcoord_tag p, float* offline) {
  zcoord_tag foot{};
  float pos = 0.0f, sd = 0.0f;
  iprojpoint_impl(p, &g, &foot, &pos, &sd);
  *offline = std::fabs(sd);
  // The result is deliberately not limited to the item: negative means before the start, more than
  // the length beyond the end. On a quarter arc of radius 2, position 10.47 is 2.1 short of the
  // full 12.57 and becomes -2.1.
  if (g.radius > 0.0f && pos > g.length) {
    const float round = static_cast<float>(kTwoPi) * g.radius;
    if (round - pos < pos - g.length) pos -= round;
  }
  return pos;
}

// Two items that face each other across the path (a slot's sides, a
// half circle's ends, the arms of a hairpin): the path position midway
// between where they face, on the shortest way between them.
bool facingstart(const zpathwalk& w, bool closed, float s, float* result) {
  // Tries every pair of lines and keeps the crossing with the smallest gap along the path. On an
  // open U with sides of 30 and a base of 10, the sides start at 0 and 40. Their pairs are 70 with
  // 0 and 40 with 30; the second has the smaller gap, 10, and gives 35, the middle of the base.
  float bestgap = 0.0f;
  bool have = false;
  for (size_t x = 0; x < w.it.size(); ++x)
    for (size_t y = x + 1; y < w.it.size(); ++y) {
      // The shorter item t is projected on the longer one o, so that its feet are more likely to
      // fall on o. Both have to be longer than s.
      const bool xlonger = asline(w.it[x])->geom.length >= asline(w.it[y])->geom.length;
      const size_t oi = xlonger ? x : y, ti = xlonger ? y : x;
      const zgeomline& go = asline(w.it[oi])->geom;
      const zgeomline& gt = asline(w.it[ti])->geom;
      if (go.length <= s || gt.length <= s) continue;
      const zcoord_tag ts{gt.startx, gt.starty}, te{gt.endx, gt.endy};
      float offs = 0.0f, offe = 0.0f;
      const float ps = facingfoot(go, ts, &offs), pe = facingfoot(go, te, &offe);
      const float half = go.length / 2.0f;
      // Items farther apart than half the longer one's length do not count as facing.
      if (offs > half || offe > half) continue;
      // t's end must fall before its start on o, meaning that the two run in opposite directions,
      // and the feet must span at least 0.8 of t's length. For straight lines that allows a slant
      // of about 37 degrees.
      if (!(pe < ps) || ps - pe < 0.8f * gt.length) continue;
      // Each pair: a point of t with its foot on o, or, where that foot
      // falls off o, o's end with its own foot on t.
      auto pair = [&](float tpos, float foot, float out[2]) {
        if (foot >= 0.0f && foot <= go.length) {
          out[0] = w.at[ti] + tpos;
          out[1] = w.at[oi] + foot;
          return;
        }
        const zcoord_tag oend = foot < 0.0f ? zcoord_tag{go.startx, go.starty} : zcoord_tag{go.endx, go.endy};
        float off = 0.0f;
        const float back = std::fmax(0.0f, std::fmin(facingfoot(gt, oend, &off), gt.length));
        out[0] = w.at[ti] + back;
        out[1] = w.at[oi] + (foot < 0.0f ? 0.0f : go.length);
      };
      float pairs[2][2];
      pair(gt.length, pe, pairs[0]);
      pair(0.0f, ps, pairs[1]);
      for (const auto& pr : pairs) {
        const float apart = std::fabs(pr[0] - pr[1]);
        float gap = apart, mid = (pr[0] + pr[1]) / 2.0f;
        if (closed && apart > w.total / 2.0f) {
          // The other way round the closed path is the shorter.
          gap = w.total - apart;
          // The middle of the short way lies half the path from the middle of the long way. On a
          // closed path of 100, positions 5 and 95 have middle 50 and lie 90 apart; the short way
          // is 10 and its middle is 50 + 50 = 100, wrapped to 0.
          mid += w.total / 2.0f;
          if (mid >= w.total) mid -= w.total;
        }
        if (!have || gap < bestgap) {
          have = true;
          bestgap = gap;
          *result = mid;
        }
      }
    }
  return have;
}

// Whether the position halves the item it falls on.
bool midofitem(const zpathwalk& w, float pos) {
  for (size_t k = 0; k < w.it.size(); ++k) {
    const float l = asline(w.it[k])->geom.length;
    // A position up to kSame outside an item is still tested against it, but the search then goes
    // on, because the position may belong to the next item.
    if (pos < w.at[k] - kSame || pos > w.at[k] + l + kSame) continue;
    if (std::fabs((pos - w.at[k]) - (w.at[k] + l - pos)) < 0.01f) return true;
    if (pos >= w.at[k] && pos <= w.at[k] + l) return false;
  }
  return false;
}

// Unit direction of travel at one end of the item. For an arc it is the radius turned a quarter
// towards the sweep: at (1, 0) about the origin a positive sweep gives (0, 1). A straight line has
// the same direction at both ends.
zcoord_tag tangentat(const zgeomline& g, bool atend) {
  zcoord_tag u{};
  if (g.radius > 0.0f) {
    const zcoord_tag p = atend ? zcoord_tag{g.endx, g.endy} : zcoord_tag{g.startx, g.starty};
    const float sign = g.sweep >= 0.0f ? 1.0f : -1.0f;
    const float rx = p.x - g.centrex, ry = p.y - g.centrey, r = std::hypot(rx, ry);
    if (r > 0.0f) u = {-sign * ry / r, sign * rx / r};
    return u;
  }
  float d = 0.0f;
  unitvecdist({g.startx, g.starty}, {g.endx, g.endy}, &u, &d);
  return u;
}

// The point of the offset to take the path's feet from: on a closed path
// its sharpest joint (dot product below 0.8), on an open one the item
// middle or end farthest from the nearer end of the path, when that is
// farther than the path's ends lie apart.
bool offsetprobe(const zitem* offset, bool closed, zcoord_tag s, zcoord_tag e, zcoord_tag* probe) {
  // Pointers into the offset's own items, so the offset must stay alive until this returns;
  // foldstart frees it afterwards. Lines without length have no direction and are left out.
  std::vector<const zgeomline*> g;
  for (const zitem* i = offset; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && asline(i)->geom.length > 0.0f) g.push_back(&asline(i)->geom);
  if (g.empty()) return false;
  if (closed) {
    float sharpest = 0.8f;
    bool have = false;
    for (size_t k = 0; k < g.size(); ++k) {
      const zgeomline& a = *g[k];
      // The index wraps round, so the joint between the last and the first item is tested too. A
      // single item has no joint with another and gives no probe.
      const zgeomline& b = *g[(k + 1) % g.size()];
      if (g.size() < 2) break;
      const float dot = dotprod(tangentat(a, true), tangentat(b, false));
      if (dot < sharpest) {
        sharpest = dot;
        *probe = {a.endx, a.endy};
        have = true;
      }
    }
    return have;
  }
  const float chord = pointdistance(s, e);
  // Starting from the chord means that a point counts only when it is farther from both path ends
  // than they are from each other. A shallow open path therefore gives no probe.
  float farthest = chord;
  bool have = false;
  for (const zgeomline* l : g) {
    zcoord_tag mid{};
    ipointonline_impl(l, l->length / 2.0f, &mid);
    for (const zcoord_tag q : {zcoord_tag{l->startx, l->starty}, mid, zcoord_tag{l->endx, l->endy}}) {
      const float d = std::fmin(pointdistance(q, s), pointdistance(q, e));
      if (d > farthest) {
        farthest = d;
        *probe = q;
        have = true;
      }
    }
  }
  return have;
}

// Where the path folds back on itself: the inner offset's probe point lies
// as near two stretches of the path well apart along it.
bool foldstart(const zitem* path, bool closed, float s, float* result) {
  const float total = itemsum(path);
  zcoord_tag ps{}, pe{};
  chainends(path, &ps, &pe);
  const float chord = pointdistance(ps, pe);
  // Up to ten tries with an offset that shrinks to 0.7 of the last, ending near 0.04 of the first.
  // A large offset may give no usable probe where a smaller one still does.
  for (int pass = 0; pass < 10; ++pass, s *= 0.7f) {
    zitem* right = offsetchaincopy(s, 0, 0, path);
    zitem* left = offsetchaincopy(-s, 0, 0, path);
    // The inner side is the one whose offset chain is shorter; if one side gives no chain, the
    // other is taken.
    zitem* inner = right;
    if (inner == nullptr || (left != nullptr && itemsum(left) < itemsum(right))) inner = left;
    zcoord_tag probe{};
    const bool have = inner != nullptr && offsetprobe(inner, closed, ps, pe, &probe);
    // The probe is a copied point, so both chains can be freed before it is used.
    idelitemlist_impl(&right);
    idelitemlist_impl(&left);
    if (!have) continue;
    float f = 0.0f, g = 0.0f;
    if (!nearestfeet(probe, path, nullptr, nullptr, &f, &g)) return false;
    float gap = std::fabs(g - f), mid = (f + g) / 2.0f;
    if (closed && gap > total / 2.0f) {
      // Feet either side of a closed path's start: the short way round.
      gap = total - gap;
      mid += total / 2.0f;
      if (mid >= total) mid -= total;
    }
    // The feet must lie well apart along the path in proportion to the offset. On an open path a
    // probe far from both ends compared with the chord is accepted as well. Otherwise the next
    // smaller offset is tried.
    const bool apart = gap > 3.842f * s;
    const bool far = !closed && pointdistance(probe, ps) > 1.4f * chord && pointdistance(probe, pe) > 1.4f * chord;
    if (!apart && !far) continue;
    *result = mid;
    // A position at either end of the path would leave nothing to split, so it is refused, and
    // that ends the search.
    return *result > kSame && *result < total - kSame;
  }
  return false;
}

}  // namespace

// Finds where bridging should start from the path's shape alone, trying facingstart first and
// foldstart when nothing faces. When neither settles it, the result is half the length with found
// false. The given items stay unchanged, as the merging is done on a copy. point may be null.
float findbridgestart(const zitem* items, zcoord_tag* point, float distance, bool* found) {
  *found = false;
  const float total = itemsum(items);
  zitem* copy = icopyitemlist_impl(items, nullptr);
  zcoord_tag s{}, e{};
  chainends(copy, &s, &e);
  const bool closed = copy != nullptr && coincide(s, e);
  if (closed) {
    // Bridges and rule types must not keep pieces of one line or arc apart.
    for (zitem* i = copy; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      setitembridges(nullptr, i);
      ashdr(i)->typecode = 1;
    }
    mergeandclose(&copy, 0.01f, 0);
  }
  // Built after the merge, since that changes the items of a closed path's copy.
  const zpathwalk w(copy);
  float at = 0.0f;
  bool settled = false;
  if (facingstart(w, closed, distance, &at)) {
    // A closed path starts only where that halves an item.
    settled = !closed || midofitem(w, at);
  } else {
    settled = foldstart(copy, closed, distance, &at);
  }
  float result = total / 2.0f;
  if (settled) {
    // On the merged copy of a closed path positions differ from the path's.
    result = closed ? std::fmax(0.0f, projectalong(items, pointat(copy, at), nullptr)) : at;
    *found = true;
  }
  // The walk and pointat read the copy, so it is freed after the last of them.
  idelitemlist_impl(&copy);
  if (point != nullptr) *point = pointat(items, result);
  return result;
}

// The marker is a line with type code 0 and its point is that line's start. The walk goes on over
// the remaining entries after a find, so the flag keeps the first one. point may be null.
bool getstartmarker(zitemtree* path, zcoord_tag* point) {
  bool found = false;
  foreachsectionentry(path, [&](zitemtree* n) {
    if (found || n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_LINE) return;
    if (ashdr(n->item)->typecode != 0) return;
    if (point != nullptr) *point = {asline(n->item)->geom.startx, asline(n->item)->geom.starty};
    found = true;
  });
  return found;
}

bool getstartmarkerbynum(zdoc_tag* doc, int number, zcoord_tag* point) {
  zitemtree* path = findrulepathnode(doc, number);
  clearmsg();
  return path != nullptr && getstartmarker(path, point);
}

// The walk just notes the number and the deletion follows it, so the tree does not change while it
// is being walked.
void deletestartmarker(zitemtree* path) {
  int number = -1;
  foreachsectionentry(path, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && n->item != nullptr && n->item->type == ITEM_LINE && ashdr(n->item)->typecode == 0)
      number = n->firstnum;
  });
  if (number >= 0) deleteitembynum(path, number);
}

// Puts the items in place of the path's content and takes ownership of them: the caller must not
// use or free the list afterwards. They must not be the tree's own items, because the old content
// is freed first. A null marker leaves the path without one.
void replacepathitems(zdoc_tag* doc, zitemtree* path, zitem* items, const zcoord_tag* marker) {
  freetreenode(path);
  path->kind = TREE_SECTION;
  // An inverted extent, low sides at 1e11 and high sides at -1e11, stands for empty: the first
  // real extent merged into it replaces it.
  path->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  zitem* list = items;
  if (marker != nullptr) {
    // The marker is a line of no length placed ahead of the items. Its type code 0 is what
    // getstartmarker looks for.
    zlineitem* m = newlinexy(marker->x, marker->y, marker->x, marker->y);
    pointgeomline(marker, &m->geom);
    m->geom.sweep = static_cast<float>(kTwoPi);
    m->geom.radius = 0.0f;
    m->geom.length = 0.0f;
    m->geom.centrex = marker->x;
    m->geom.centrey = marker->y;
    m->typecode = 0;
    m->next = list;
    list = m;
  }
  const int n = countlist(list);
  // Item numbers start at 100 and must stay below 29900. The step leaves gaps where possible: up
  // to 297 items go by 100, up to 2979 by 10, more by 1. With 297 items the last number is 29700.
  const int step = n * 100 < 29800 ? 100 : (n * 10 < 29800 ? 10 : 1);
  int number = 100;
  for (zitem* i = list; i != nullptr;) {
    // The link is read first because the item is about to be cut loose and then deleted or given
    // to the tree.
    zitem* next = i->next;
    i->next = nullptr;
    if (number >= 29900) {
      ideleteitem_impl(&i);
    } else {
      ashdr(i)->itemnum = static_cast<uint16_t>(number);
      additemnode(doc, i, path, nullptr);
    }
    number += step;
    i = next;
  }
  updateancestors(path);
}

// Works on copies, as replacepathitems frees the path's content before it adds the new items.
void setstartmarker(zdoc_tag* doc, zitemtree* path, zcoord_tag point) {
  zitem* items = icopyitemlist_impl(rulepathitems(path), nullptr);
  replacepathitems(doc, path, items, &point);
}

namespace {

// The bridged items of one path: its items with their new bridges, and the
// marker point in pitch mode.
zitem* bridgeone(zdoc_tag* doc, zitemtree* rule, zitemtree* path, const zpathbritune* st, bool autostart,
                 float stretch, bool* withmarker, zcoord_tag* markerpoint) {
  // Mode 0 bridges by the general settings over the whole path; any other mode works on the pitch
  // grid outwards from a start position.
  const bool pitch = st->mode != 0;
  // With a pitch of 4 and a spacing of 1, s becomes 8. The 1 added to the spacing keeps bridges at
  // least a pitch apart for a spacing of 0.
  const zpitch p{st->pitch, st->bridgewidth, st->enddistance * st->pitch, (st->spacing + 1) * st->pitch,
                 st->clearance * st->pitch, st->toothcentre != 0};
  bool centring = pitch && st->nocentring == 0;
  zcoord_tag marker{};
  const bool hasmarker = !autostart && getstartmarker(path, &marker);
  zitem* items = icopyitemlist_impl(rulepathitems(path), nullptr);
  if (items == nullptr) return nullptr;
  const float length = itemsum(items);
  float t = 0.0f;
  bool fromfind = false;
  if (pitch) {
    if (hasmarker) {
      // A marker sets the start and can overrule the centring setting: at the very beginning of
      // the path it turns centring off, at the middle it turns it on.
      t = std::fmax(0.0f, projectalong(items, marker, nullptr));
      if (t < kSame) centring = false;
      if (std::fabs(t - length / 2.0f) < kSame) centring = true;
    } else {
      bool found = false;
      const float at = findbridgestart(items, nullptr, 0.6f * p.n, &found);
      if (found) {
        t = at;
        fromfind = true;
      } else {
        // Nothing in the shape suggests a start: the middle of the path with centring, its
        // beginning without.
        t = centring ? length / 2.0f : 0.0f;
      }
    }
  }
  *markerpoint = pointat(items, t);
  *withmarker = pitch;
  zenviron env{};
  initenviron(doc, rule, &env);
  std::vector<float> pos, wid;
  std::vector<zitem*> pieces;
  bool asone = !pitch;
  float e = p.e;
  zitem* after = nullptr;
  if (pitch) {
    // items keeps the part before t and after receives the rest. With t at 0 items becomes null,
    // which the steps below allow for.
    after = splitpathat(&items, t);
    // With n 4, s 8 and w 2 the sum is 4 + 2.8 + 2 = 8.8, so a centred path shorter than 17.6 is
    // bridged as one piece. A start taken from the shape is kept however short the path is.
    if (centring && !fromfind && p.s / 2.0f + 1.4f * p.w + p.n / 2.0f > length / 2.0f) {
      // Too short for two halves: one piece, bridged without snapping.
      zitem* tail = lastof(items);
      if (tail != nullptr) {
        tail->next = after;
      } else {
        items = after;
      }
      after = nullptr;
      fusepathitems(items);
      straightenflatarcs(items);
      asone = true;
      // An end distance of half the length brings the gap count in pitchbridges to 0 where rule
      // length and path length agree, so a single middle bridge results.
      if (!(1.2f * p.n > length / 2.0f)) e = length / 2.0f;
    } else if (items != nullptr) {
      // The front part is turned round so that both pieces run away from the start position and
      // the grid begins there on both. It is turned back before the pieces are joined.
      reverseitemlist(&items);
    }
  }
  if (!pitch || asone) {
    pieces.push_back(items);
  } else {
    pieces.push_back(items);
    pieces.push_back(after);
  }
  zpitch q = p;
  q.e = e;
  std::vector<std::vector<float>> piecepos(pieces.size()), piecewid(pieces.size());
  for (size_t k = 0; k < pieces.size(); ++k) {
    zitem* piece = pieces[k];
    // A start at one end of the path leaves one piece empty; its position lists stay empty too.
    if (piece == nullptr) continue;
    float cross[kMaxPathCrossings];
    int16_t kinds[kMaxPathCrossings];
    // Mode 0 takes none of the pitch values: with no clearance every joint
    // ends a stretch.
    const int nc = pathcrossings(&env, path, piece, pitch ? p.k : 0.0f, cross, kinds);
    clearmsg();
    const float plen = itemsum(piece);
    if (!pitch) {
      settingsbridges(&st->bridging, cross, nc, &piecepos[k], &piecewid[k]);
      continue;
    }
    // Guards the division by the pitch. The piece then gets no positions, and setpathbridges
    // clears its bridges.
    if (p.n <= 0.1f) continue;
    zrulelengthtable table{};
    buildrulelengthtable(piece, doc, st, stretch, &table);
    // The spacing is worked out in rule length, so the crossings are converted to it and the
    // resulting positions back again. The table is built from this piece and fits no other.
    for (int c = 0; c < nc; ++c) cross[c] = convertpathlength(cross[c], 1, &table);
    pitchbridges(q, cross, kinds, nc, convertpathlength(plen, 1, &table), !asone, &piecepos[k]);
    for (float& x : piecepos[k]) x = convertpathlength(x, 2, &table);
    piecewid[k].assign(piecepos[k].size(), p.w);
  }
  for (size_t k = 0; k < pieces.size(); ++k)
    if (pieces[k] != nullptr)
      setpathbridges(piecepos[k].data(), piecewid[k].data(), static_cast<int>(piecepos[k].size()), pieces[k]);
  zitem* result = pieces[0];
  if (pitch && !asone) {
    // Restores the front part's direction, so that its end meets the beginning of the second piece
    // again.
    reverseitemlist(&result);
    zitem* tail = lastof(result);
    if (tail != nullptr) {
      tail->next = pieces[1];
    } else {
      result = pieces[1];
    }
  }
  // Closes the joint made by the cut and merges a bridge that was stored on both sides of it.
  fusepathitems(result);
  return result;
}

// Read by record; bridgerulepathlist sets it for the length of its run and puts it back to true at
// the end.
bool gkeeprecords = true;

// Called in pairs around replacepathitems, first with after false to save the old state, then with
// true to record the new one.
void record(zdoc_tag* doc, zitemtree* rule, zitemtree* path, bool after) {
  if (!gkeeprecords) return;
  if (after) {
    undorecordrangein(nullptr, doc, rule, path->firstnum, path->firstnum);
  } else {
    undosaverangein(nullptr, doc, rule, path->firstnum, path->firstnum);
  }
}

}  // namespace

// Bridges the paths and returns how many were replaced, copies in congruent groups included.
// Missing arguments or a count of 0 or less give 0 before anything is touched. With keep false no
// undo step is opened and no records are made.
int bridgerulepathlist(zdoc_tag* doc, zitemtree* rule, zitemtree* const* paths, int count,
                       const zpathbritune* settings, bool autostart, bool congruent, float stretch, bool keep) {
  if (doc == nullptr || rule == nullptr || paths == nullptr || settings == nullptr || count <= 0) return 0;
  count = std::min(count, kMaxRulePathNodes);
  // lead is the path that gets bridged; copies are the sections that receive its result, each with
  // the transform from lead's place to theirs.
  struct zjob {
    zitemtree* lead;
    std::vector<std::pair<zitemtree*, ztransform_tag>> copies;
  };
  std::vector<zjob> jobs;
  if (congruent) {
    zenviron env{};
    initenviron(doc, rule, &env);
    zcongsettings cs{1, 1, 2, 1, 0.0254f};
    zrepeatgroup* groups = nullptr;
    findcongsections(&env, &cs, &groups);
    clearmsg();
    std::vector<zitemtree*> covered;
    for (const zrepeatgroup* g = groups; g != nullptr; g = g->next) {
      const zrepeatmember* first = g->members;
      if (first == nullptr || first->section == nullptr) continue;
      // A group is bridged once, on its first member, when any of its
      // members is asked for: a copy asked for alone would otherwise part
      // from its group.
      bool given = false;
      for (const zrepeatmember* m = first; m != nullptr && !given; m = m->next)
        for (int k = 0; k < count && !given; ++k) given = paths[k] == m->section;
      if (!given) continue;
      zjob job{first->section, {}};
      ztransform_tag inv{};
      // Members hold their transforms relative to the group. Undoing the first member's and then
      // applying another's leads from the first member straight to that other one.
      inverttrans(first->transform.tx, first->transform.ty, first->transform.m11, first->transform.m12,
                  first->transform.m21, first->transform.m22, &inv);
      for (const zrepeatmember* m = first->next; m != nullptr; m = m->next) {
        if (m->section == nullptr) continue;
        ztransform_tag t{};
        iaddtrans_impl(inv, m->transform, &t);
        job.copies.emplace_back(m->section, t);
        // Marks the copy as dealt with, so that it is not bridged again on its own when it is also
        // in the given list.
        covered.push_back(m->section);
      }
      covered.push_back(first->section);
      jobs.push_back(std::move(job));
    }
    freerepeatlist(&groups);
    // Paths in no group of their own are bridged alone.
    for (int k = 0; k < count; ++k)
      if (std::find(covered.begin(), covered.end(), paths[k]) == covered.end()) jobs.push_back({paths[k], {}});
  } else {
    jobs.push_back({paths[0], {}});
  }
  if (keep) openundostep(doc);
  gkeeprecords = keep;
  int done = 0;
  for (zjob& job : jobs) {
    bool withmarker = false;
    zcoord_tag markerpoint{};
    zitem* result = bridgeone(doc, rule, job.lead, settings, autostart, stretch, &withmarker, &markerpoint);
    // A path without items yields nothing; it is left as it is and not counted.
    if (result == nullptr) continue;
    // The copies have to be served before the lead, since replacepathitems takes result over when
    // the lead is replaced.
    for (auto& [section, t] : job.copies) {
      zitem* copy = icopyitemlist_impl(result, nullptr);
      for (zitem* i = copy; i != nullptr; i = i->next) itranspitem_impl(&t, i);
      zcoord_tag m{};
      // The marker point moves with the items, so a copy's marker sits at the matching place on
      // its path.
      transpoint(markerpoint.x, markerpoint.y, &t, &m);
      record(doc, rule, section, false);
      replacepathitems(doc, section, copy, withmarker ? &m : nullptr);
      record(doc, rule, section, true);
      ++done;
    }
    record(doc, rule, job.lead, false);
    replacepathitems(doc, job.lead, result, withmarker ? &markerpoint : nullptr);
    record(doc, rule, job.lead, true);
    ++done;
  }
  gkeeprecords = true;
  updateancestors(rule);
  return done;
}
