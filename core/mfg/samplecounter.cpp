// Counter channel paths of the sample table: each crease of a counter class
// becomes the outline of its channel (rounded or pointed ends) or a set of
// router passes across it; the first class also gets corner marks at the
// corners of the output.
#include <cmath>

#include "core/geom/bezierexpand.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/reseq.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/mfg/sampleoutput.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

using namespace samplegeom;

namespace {

constexpr float kPi = 3.14159265f;

// The caller owns the new item; only its end points and type code are set here, the code narrowed
// to 16 bits.
zitem* lineof(zcoord_tag a, zcoord_tag b, int code) {
  zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
  l->typecode = static_cast<int16_t>(code);
  return l;
}

zcoord_tag add(zcoord_tag a, zcoord_tag b, float f) { return {a.x + f * b.x, a.y + f * b.y}; }

// A side piece from a to b that follows an arc crease: the crease's circle
// data, refitted onto its own chord.
zitem* sideof(zcoord_tag a, zcoord_tag b, int code, const zgeomline* arc, bool negate) {
  zitem* l = lineof(a, b, code);
  if (arc != nullptr) {
    zgeomline& g = asline(l)->geom;
    g.radius = arc->radius;
    g.centrex = arc->centrex;
    g.centrey = arc->centrey;
    // Sides drawn from the far end back to the near end run against the crease, so their sweep
    // must change sign or the arc would bulge the wrong way.
    g.sweep = negate ? -arc->sweep : arc->sweep;
    fixarccentre(&g);
  }
  return l;
}

struct zblock {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  void add(zitem* i) { appenditemtail(i, &head, &tail); }
};

}  // namespace

// Appends one end arc with code 131. The turn comes from the angles of both ends about the centre,
// brought into the range above -pi up to pi, so the shorter way round is taken. From 170 to -170
// degrees the raw difference is -340, which becomes +20.
void appendcounterarc(zcoord_tag from, zcoord_tag to, zcoord_tag centre, zitem** list) {
  zitem* l = lineof(from, to, 131);
  zgeomline& g = asline(l)->geom;
  float sweep = std::atan2(to.y - centre.y, to.x - centre.x) - std::atan2(from.y - centre.y, from.x - centre.x);
  while (sweep <= -kPi) sweep += 2 * kPi;
  while (sweep > kPi) sweep -= 2 * kPi;
  g.radius = dist(centre, to);
  g.centrex = centre.x;
  g.centrey = centre.y;
  g.sweep = sweep;
  // A vanishing radius or turn can't make an arc, so the piece falls back to a straight line,
  // marked by radius -1 and sweep 0.
  if (g.radius > kTol && std::fabs(sweep) > 1e-6f) {
    fixarccentre(&g);
  } else {
    g.radius = -1;
    g.sweep = 0;
  }
  iappitemlist_impl(l, list);
}

// Returns one chain, owned by the caller, in which each channel stands between its own section
// start and section end. The crease list is edited in place (short items deleted, the rest
// resequenced, expanded and joined) and stays with the caller. Without creases, class 0 can still
// return corner marks.
zitem* makecounterchannels(const zsampleparams* settings, int cls, zitem** creases, const zenviron* outenv) {
  if (settings == nullptr || cls < 0 || cls > 2) return nullptr;
  const zcounterclass& cc = settings->counterclasses[cls];
  zdoc_tag* doc = outenv != nullptr ? outenv->document : nullptr;
  zitem* result = nullptr;
  zitem* resulttail = nullptr;
  // The successor is read before the item is unlinked, because appending needs a single loose
  // item. An empty chain is fine.
  auto emit = [&](zitem* chain) {
    while (chain != nullptr) {
      zitem* n = chain->next;
      chain->next = nullptr;
      appenditemtail(chain, &result, &resulttail);
      chain = n;
    }
  };
  if (creases != nullptr && *creases != nullptr) {
    for (zitem** l = creases; *l != nullptr;) {
      zitem* it = *l;
      if (lengthof(it) < kTol) {
        *l = it->next;
        it->next = nullptr;
        ideleteitem_impl(&it);
      } else {
        l = &it->next;
      }
    }
    zdoc_tag* cur = getcurdoc();
    reseqlines(0, cur != nullptr ? cur->unitscale : 25.4f, creases);
    expandbeziers(cur, creases);
    clearmsg();
    joincollinearitems(0, outenv, 0.0254f, creases);
  }
  // Without a document or a finite CAL the caliper counts as 0, and the channel width then rests
  // on the thickness term and the fixed width alone.
  float cal = 0;
  if (doc == nullptr || getrealvarbyname(doc, "CAL", &cal) != 1 || !std::isfinite(cal)) cal = 0;
  clearmsg();
  const float caliper = cal * (doc != nullptr ? doc->unitscale : 1.0f);
  const int method = cc.CreaseType;
  if (method >= 0 && method < 3 && creases != nullptr) {
    for (const zitem* c = *creases; c != nullptr; c = c->next) {
      if (!isline(c)) continue;
      const zgeomline& g = asline(c)->geom;
      const float L = g.length;
      const int code = rulecode(c);
      const bool cross = code == 123 || code == 226 || code == 130;
      const float t = pointagethickness(secondcode(c));
      // Channel width is caliper share plus crease thickness share plus fixed width. With caliper
      // 0.5, factors 2 and 1, pointage 2 (0.7112) and fixed width 0, W is 1.7112.
      const float W = cross ? cc.CrossGrainCALFactor * caliper + cc.CrossGrainPFactor * t + cc.CrossGrainWidth
                            : cc.GrainCALFactor * caliper + cc.GrainPFactor * t + cc.GrainWidth;
      float h = W * 0.5f;
      // The creases already had CreaseCutBack taken off, so just the difference to CounterCutBack
      // is left to apply. It is negative when the crease cut-back is the larger one, and the tips
      // then lie beyond the crease ends.
      const float v = cc.CounterCutBack - settings->CreaseCutBack;
      // A channel wider than its own length between the tips is left out. With L 10 and v 1,
      // anything wider than 8 is skipped.
      if (!std::isfinite(W) || !std::isfinite(v) || W > L - 2 * v || W < 0) continue;
      const float a = cc.ChannelAngle * 0.01745329f;
      float cosa = std::cos(a), sina = std::sin(a);
      float R = 0, E = 0;
      int passes = 1;
      float step = 0;
      int rcode = 132;
      if (method == 0) {
        // Capping the cosine keeps the divisor below at 0.1 or more, so R can't exceed ten times
        // h. An angle of 0 would otherwise divide by zero. The sine is set to match.
        if (cosa > 0.9f) {
          cosa = 0.9f;
          sina = std::sqrt(0.19f);
        }
        // R is the radius that carries an arc from the tip on the crease line to the side at
        // distance h. With 60 degrees and h 1, R is 2 and the shoulder lies 1.732 past the tip.
        R = h / (1 - cosa);
        E = v + R * sina;
      } else if (method == 1) {
        // The taper length is h over the tangent of the angle, so 45 degrees gives a taper as long
        // as h. Very flat angles use ten times h instead of a near-zero divisor.
        E = v + (sina < 0.1f ? h * 10 : h * cosa / sina);
      } else {
        float w = cc.RouterWidth;
        if (cross && cc.SecondRouter != 0) {
          w = cc.SecondRouterWidth;
          rcode = 133;
        }
        // The cutter covers its own width, so its centre lines spread over W - w. If almost
        // nothing is left, one pass runs along the crease line.
        float e = W - w;
        if (e <= 0.0254f || !(w > 0)) {
          e = 0;
        } else {
          const double n = std::floor((e + 0.1) / w);
          const int ni = n > 10000 ? 10000 : static_cast<int>(n);
          // Passes are spaced evenly, closer than one cutter width unless the cap applies. With W
          // 5 and w 2, e is 3 and ni is 1: three passes, 1.5 apart, at -1.5, 0 and 1.5.
          passes = ni + 2;
          step = e / (ni + 1);
        }
        h = e * 0.5f;
        E = v + h;
      }
      // Fewer than 0.2 would remain of the straight sides, so both shoulders move to the middle
      // and the sides are dropped. Rounded ends keep their angle and give up width: L 10, v 1 and
      // 60 degrees give R 4.62 and h 2.31.
      const bool meet = E > (L - 0.2f) * 0.5f;
      if (meet) {
        E = L * 0.5f;
        if (method == 0 && sina > 0) {
          R = (E - v) / sina;
          h = R * (1 - cosa);
        }
      }
      // A and B are the tips on the crease line, P1 and P2 the shoulders. R1 and R2 lie on one
      // side and S1 and S2 on the other, each along the normal at its own shoulder, so that arc
      // creases work as well.
      const zcoord_tag A = pointalong(g, v), B = pointalong(g, L - v);
      const zcoord_tag P1 = pointalong(g, E), P2 = pointalong(g, L - E);
      const zcoord_tag t1 = tangentat(c, P1), t2 = tangentat(c, P2);
      const zcoord_tag N1{-t1.y, t1.x}, N2{-t2.y, t2.x};
      const zcoord_tag R1 = add(P1, N1, -h), S1 = add(P1, N1, h), R2 = add(P2, N2, -h), S2 = add(P2, N2, h);
      const zgeomline* arc = isarc(c) ? &g : nullptr;
      zitem* pieces = nullptr;
      if (method == 0) {
        appendcounterarc(A, R1, add(P1, N1, R - h), &pieces);
        if (meet) {
          appendcounterarc(R1, B, add(P2, N2, R - h), &pieces);
        } else {
          iappitemlist_impl(sideof(R1, R2, 131, arc, false), &pieces);
          appendcounterarc(R2, B, add(P2, N2, R - h), &pieces);
          iappitemlist_impl(sideof(S2, S1, 131, arc, true), &pieces);
        }
        // The second side is drawn from S2 back to S1 and on to tip A, after which a separate
        // piece from S2 closes tip B. When the ends meet, S1 and S2 coincide and the side piece is
        // missing.
        appendcounterarc(meet ? S2 : S1, A, add(P1, N1, -(R - h)), &pieces);
        appendcounterarc(S2, B, add(P2, N2, -(R - h)), &pieces);
      } else if (method == 1) {
        iappitemlist_impl(lineof(A, R1, 131), &pieces);
        if (meet) {
          iappitemlist_impl(lineof(R1, B, 131), &pieces);
        } else {
          iappitemlist_impl(sideof(R1, R2, 131, arc, false), &pieces);
          iappitemlist_impl(lineof(R2, B, 131), &pieces);
          iappitemlist_impl(sideof(S2, S1, 131, arc, true), &pieces);
        }
        iappitemlist_impl(lineof(meet ? S2 : S1, A, 131), &pieces);
        iappitemlist_impl(lineof(S2, B, 131), &pieces);
      } else {
        iappitemlist_impl(sideof(R1, R2, rcode, arc, false), &pieces);
        bool atend = true;
        // The passes form one zigzag: a short link steps across at the end just reached, then the
        // next pass returns the other way. The first pass lies at -h, and odd passes run against
        // the crease and so need the negated sweep.
        for (int k = 1; k < passes; ++k) {
          const float o = k * step - h;
          const zcoord_tag from = atend ? add(P2, N2, o) : add(P1, N1, o);
          const zcoord_tag to = atend ? add(P1, N1, o) : add(P2, N2, o);
          const zcoord_tag last = atend ? add(P2, N2, o - step) : add(P1, N1, o - step);
          iappitemlist_impl(lineof(last, from, rcode), &pieces);
          iappitemlist_impl(sideof(from, to, rcode, arc, k % 2 == 1), &pieces);
          atend = !atend;
        }
      }
      zitem* start = newsectionitem();
      ashdr(start)->typecode = 0;
      zitem* end = nullptr;
      allocitem(&end, ITEM_SECEND);
      emit(start);
      emit(pieces);
      emit(end);
    }
  }
  // Marks are made for class 0 alone, and not while the extent's xmin is still 1e10 or more. Each
  // leg is 12.7 long or as long as the extent allows, so a small output doesn't get marks reaching
  // past its corners.
  if (cls == 0 && outenv != nullptr && outenv->node != nullptr && outenv->node->extent.xmin < 1e10f) {
    const zsize_tag& x = outenv->node->extent;
    const float ax = std::fmin(x.xmax - x.xmin, 12.7f), ay = std::fmin(x.ymax - x.ymin, 12.7f);
    const zcoord_tag marks[4][3] = {
        {{x.xmin, x.ymin + ay}, {x.xmin, x.ymin}, {x.xmin + ax, x.ymin}},
        {{x.xmax - ax, x.ymin}, {x.xmax, x.ymin}, {x.xmax, x.ymin + ay}},
        {{x.xmax, x.ymax - ay}, {x.xmax, x.ymax}, {x.xmax - ax, x.ymax}},
        {{x.xmin + ax, x.ymax}, {x.xmin, x.ymax}, {x.xmin, x.ymax - ay}}};
    for (const auto& m : marks) {
      emit(lineof(m[0], m[1], 134));
      emit(lineof(m[1], m[2], 134));
    }
  }
  return result;
}
