/*
 * Replaces rule lines that carry a special type code with the plain lines and arcs of that rule
 * type's pattern. Items arrive one at a time through expandspecialrule; feed passes ordinary ones
 * on and gathers connected items of one code as a pending chain in the search. When an item breaks
 * the chain, or a null item arrives, the whole chain is expanded at once, so the pattern can run
 * across joints and its lands can be set from the full length. The search carries the chain, its
 * last end and tangent and the pattern phase between calls, so a stream has to finish with a null
 * item or the last chain stays undrawn. In sample mode the pieces are also sorted into creases,
 * other lines and cuts.
 */
#include "core/style/specialrules.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <utility>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/work.h"
#include "core/style/bridgesplit.h"
#include "core/style/rulegeom.h"
#include "core/style/ruleitems.h"
#include "core/style/ruleornaments.h"
#include "core/style/rulequeries.h"
#include "core/style/ruleoutput.h"
#include "core/style/ruletypes.h"
#include "core/style/typevars.h"

namespace {

// Distances below this count as zero, for joints between items as well as for leftover slivers of
// a pattern.
constexpr float kTol = 0.005f;
// How near a joint another rule must come to restart the pattern. breaksrulechain divides it by
// the scale, so at scale 2 it searches 0.396875 around the joint.
constexpr float kJoinRadius = 0.79375f;
// Pieces already coded for the sample table carry this item number.
constexpr uint16_t kSampleCodedMark = 32767;

bool isrule(const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; }
// Gives 0 for items that are neither line nor bezier, so a caller may ask about an item of another
// type without reading a type code from it.
int16_t codeof(const zitem* i) { return isrule(i) ? static_cast<const zitemhdr*>(i)->typecode : 0; }

zcoord_tag startof(const zitem* i) {
  zcoord_tag s{}, e{};
  itemendpts(i, &s, &e);
  return s;
}
zcoord_tag endof(const zitem* i) {
  zcoord_tag s{}, e{};
  itemendpts(i, &s, &e);
  return e;
}
// Lines are measured on their geometry; other items start from the default direction (1, 0), which
// stands if itemtangentat leaves it untouched.
zcoord_tag starttangent(const zitem* i) {
  if (i->type == ITEM_LINE) return tangentat(asline(i)->geom, 0.0f);
  zcoord_tag t{1.0f, 0.0f};
  itemtangentat(i, 0, &t);
  return t;
}
zcoord_tag endtangent(const zitem* i) {
  if (i->type == ITEM_LINE) return tangentat(asline(i)->geom, asline(i)->geom.length);
  zcoord_tag t{1.0f, 0.0f};
  itemtangentat(i, 1, &t);
  return t;
}
float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }

// The transform's scale and mirroring of a stream.
struct zframe {
  // These defaults, full size and not mirrored, hold when there is no search or it has no filter
  // level.
  float s = 1.0f;
  bool mirrored = false;
};
zframe frameof(const zsearch* search) {
  zframe f;
  if (search != nullptr && search->filterlevel != nullptr) {
    f.s = searchscale(search);
    f.mirrored = searchmirrored(search);
  }
  return f;
}

// A piece of a pattern in pattern coordinates (already scaled).
struct zpatpiece {
  zgeomline g;   // straight (radius < 0) or arc
  int code;
};

// Pattern x runs along the rule and y across it, so mirroring flips only y and the sense of an
// arc's sweep. At scale 2 and mirrored, a point (3, 1) becomes (6, -2).
zpatpiece scaledpiece(const zitem* item, float s, bool mirrored) {
  zpatpiece p{asline(item)->geom, ashdr(const_cast<zitem*>(item))->typecode};
  const float ys = mirrored ? -s : s;
  p.g.startx *= s;
  p.g.endx *= s;
  p.g.centrex *= s;
  p.g.starty *= ys;
  p.g.endy *= ys;
  p.g.centrey *= ys;
  p.g.length *= s;
  // A negative radius marks a straight piece and is not a size, so it stays as it is.
  if (p.g.radius >= 0.0f) p.g.radius *= s;
  if (mirrored) p.g.sweep = -p.g.sweep;
  return p;
}

// The parameter t runs from 0 to 1 over the piece. A straight piece is interpolated between its
// ends; an arc is asked for the point at that share of its length.
float xat(const zgeomline& g, float t) {
  if (g.radius < 0.0f) return g.startx + t * (g.endx - g.startx);
  return pointat(g, t * g.length).x;
}

// The part of a pattern piece with x in [lo, hi] (x along the piece is
// monotonic in a pattern); false when nothing remains.
bool clippiece(const zgeomline& g, float lo, float hi, zgeomline* out) {
  // Finds the parameter at a given x by bisection, which works for arcs and straight pieces alike
  // but relies on x being monotonic. On a piece that runs backwards the comparison is turned round
  // by the rising flag. Forty halvings go beyond what a float can resolve.
  auto tofx = [&g](float x) {
    float a = 0.0f, b = 1.0f;
    const bool rising = xat(g, 1.0f) >= xat(g, 0.0f);
    for (int i = 0; i < 40; ++i) {
      const float m = (a + b) / 2.0f;
      if ((xat(g, m) < x) == rising) a = m;
      else b = m;
    }
    return (a + b) / 2.0f;
  };
  const float x0 = xat(g, 0.0f), x1 = xat(g, 1.0f);
  const float xmin = std::min(x0, x1), xmax = std::max(x0, x1);
  if (xmax < lo || xmin > hi) return false;
  float t0 = 0.0f, t1 = 1.0f;
  const bool rising = x1 >= x0;
  // On a piece that runs towards smaller x the lower limit trims the end, not the start. A piece
  // from x 10 to x 0 clipped at lo 4 keeps t from 0 to 0.6.
  if (xmin < lo) (rising ? t0 : t1) = tofx(lo);
  if (xmax > hi) (rising ? t1 : t0) = tofx(hi);
  if (t1 <= t0) return false;
  *out = partof(g, t0 * g.length, t1 * g.length);
  return true;
}

// More pieces than this for one chain is far beyond any real die: such a
// pattern (a pitch lost against the rule's length, where the float steps
// along it stop moving) is left undrawn and the rule kept as it stands.
constexpr double kMaxPatternPieces = 1e6;

bool finite(const zgeomline& g) {
  const bool ends = std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) &&
                    std::isfinite(g.endy) && std::isfinite(g.length);
  // Straight pieces are judged by their ends and length alone, as their centre and sweep are not
  // used. A NaN radius is not below zero, so it reaches the next check and fails there.
  if (!ends || g.radius < 0.0f) return ends;
  return std::isfinite(g.radius) && std::isfinite(g.centrex) && std::isfinite(g.centrey) && std::isfinite(g.sweep);
}

// Item types other than line and bezier are not examined and count as finite.
bool finiteitem(const zitem* i) {
  if (i->type == ITEM_LINE) return finite(asline(i)->geom);
  if (i->type == ITEM_BEZIER) {
    for (const zcoord_tag& q : static_cast<const zbezieritem*>(i)->p)
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
  }
  return true;
}

// Can the rule's pattern be laid along a chain of the length at the scale
// in a sane number of pieces? The lengths the phase and land steps walk
// count with the chain's own.
bool patternfits(const zruletype* r, float s, double length) {
  const int kind = r->kind;
  // Only these kinds are limited by the piece count; the others pass without a check of their
  // pattern.
  const bool stepped = kind == RKIND_PLAIN || kind == RKIND_MPERF || kind == RKIND_ZIPPER ||
                       (kind >= RKIND_WAVE && kind <= RKIND_SCALOP);
  if (!stepped) return true;
  // The extra lengths are summed as absolute values, because a large negative land makes
  // startphase step just as many pitches as a large positive one.
  double walked = std::fabs(static_cast<double>(r->patternlen)) + std::fabs(static_cast<double>(r->land));
  if (kind == RKIND_PLAIN)
    walked += std::fabs(static_cast<double>(rulecut(r))) + std::fabs(static_cast<double>(rulegap(r))) +
              std::fabs(static_cast<double>(ruleland2(r)));
  if (kind == RKIND_MPERF) walked += std::fabs(static_cast<double>(rulelandl(r)));
  if (kind == RKIND_ZIPPER) walked += std::fabs(static_cast<double>(zipperrun(r)));
  // The count per pitch starts at 4 as a margin and grows by one for each pattern item.
  double pieces = 4.0;
  for (const zitem* p = r->pattern; p != nullptr; p = p->next) {
    if (!finiteitem(p)) return false;
    pieces += 1.0;
  }
  const float P = r->repeatlen * s;
  const double reach = length + walked * std::fabs(static_cast<double>(s));
  if (!std::isfinite(P) || !std::isfinite(reach)) return false;
  // Without a pitch the pattern is laid once.
  if (P <= 0.0f) return true;
  // With a reach of 1000, a pitch of 5 and two pattern items this is (200 + 2) * 6 = 1212 and
  // passes. A pitch of 0.001 gives about 6 million and is refused.
  return (reach / P + 2.0) * pieces <= kMaxPatternPieces;
}

struct zstream;

// What a chain expansion needs of the chain and its rule type.
struct zchainstate {
  zdoc_tag* doc;
  zsearch* search;
  const zruletype* rule;
  int mode;
  bool nobridges;       // modes 1..100 and 105..: bridges not carried over
  zframe frame;
  // Lengths at the chain's two outer ends that are filled with the gap's line, or left empty,
  // instead of the pattern. Only the first item uses startland and only the last uses endland.
  float startland = 0.0f;
  float endland = 0.0f;
  float landvalue = 0.0f;   // L, the scaled land (negative: a cut reaches the chain's ends)
  // Which end the land is measured from: 1 the start, 2 the end, 3 both with a land of their own,
  // and other values spread the remainder evenly.
  int lanend = 0;
  int gapcode = 0;
  float startcutvalue = 0.0f;
};

// Start phase of plain rules and multi-segment perforations.
void startphase(zchainstate* c, float len, float* phase) {
  // Works out where the first pattern copy begins on the chain and how much land lies at each end.
  // A multi-segment perforation is treated as one gap, its leading land, followed by one cut made
  // of the rest of the pitch. It needs the length of the whole chain, so it runs before the first
  // item is taken off.
  const zruletype* r = c->rule;
  const float s = c->frame.s;
  const bool multi = r->kind == RKIND_MPERF;
  const float gap = multi ? rulelandl(r) : rulegap(r);
  const float cut = multi ? r->repeatlen - rulelandl(r) : rulecut(r);
  const int lanend = multi ? (rulelandl(r) <= kTol ? 1 : 0) : rulelanend(r);
  const float P = r->repeatlen * s, G = gap * s, L = r->land * s;
  c->landvalue = L;
  c->lanend = lanend;
  float d = L, a = L;
  // For a negative land the first copy starts before the chain so that |L| of its cut reaches in.
  // With pitch 5, gap 2 and land -1, d stays -1 and a is 2 + 1 - 5 = -2, so a cut of 3 shows its
  // last 1. A land beyond a full pitch is first brought back by whole pitches.
  if (L < 0.0f) {
    if (P > 0.0f)
      while (d < kTol - P) d += P;
    a = G - d - P;
  }
  float ph = 0.0f;
  c->endland = 0.0f;
  switch (lanend) {
    case 1:
      ph = a;
      break;
    // Both lands are fixed here, and the pattern simply stops wherever the end land begins.
    case 3:
      ph = ruleland2(r) * s;
      c->endland = a;
      break;
    // The end land is fixed and the start takes the remainder. For length 23, pitch 5, gap 2 and
    // end land 1, rest is 23 - 20 - 1 = 2 and the phase 4: a part cut from 0 to 2, a gap to 4,
    // then full copies whose last cut ends at 22.
    case 2: {
      c->endland = a;
      float rest = P > 0.0f ? len - std::trunc(len / P) * P - a : 0.0f;
      if (P > 0.0f)
        while (rest < 0.0f) rest += P;
      ph = rulegap(r) * s + rest;
      if (P > 0.0f && ph >= P) ph -= P;
      break;
    }
    default: {
      const float cg = cut + gap;
      float n = 0.0f;
      if (cg > 0.0f && s > 0.0f) {
        // Counts the cuts that fit between the two lands; the tolerance keeps an exact fit from
        // losing one to rounding. For length 20, cut 3, gap 2 and land 1 at scale 1 this is
        // trunc(15.005 / 5) + 1 = 4, and e becomes (20 - 20 + 2) / 2 = 1 at either end.
        n = L >= 0.0f ? std::trunc(((len - 2.0f * d) / s - cut + kTol) / cg) + 1.0f
                      : std::trunc(((2.0f * d + len) / s - cut + kTol) / cg) + 2.0f;
      }
      float e = (len - n * s * cg + G) / 2.0f;
      // A land that comes out shorter than asked for grows by half a pitch at each end, which
      // amounts to one cut fewer.
      if (L > 0.0f && e < L - kTol) e += P / 2.0f;
      ph = e;
      // The last copy brings its own gap, so only what the end land has beyond that gap is drawn
      // separately.
      if (e >= G) c->endland = e - G;
      break;
    }
  }
  // The pattern of a multi-segment perforation contains its lands, so none are drawn apart. Modulo
  // the pitch the phase moves back by G, which puts the leading land before the first cut.
  if (multi) {
    ph = P - G + ph;
    c->endland = 0.0f;
    c->startland = 0.0f;
  } else {
    c->startland = ph;
  }
  // A positive phase is stepped back to between -P and 0, so the first copy begins at or before
  // the chain's start and is clipped there.
  if (P > 0.0f)
    while (ph > 0.0f) ph -= P;
  *phase = ph;
}

// A piece of the output: the pattern piece mapped onto the item.
zitem* mappedpiece(const zitem* source, const zgeomline& item, const zitem* next, float l, const zgeomline& piece,
                   int code) {
  const float len = item.length;
  // Pattern x becomes distance along the item, shifted by l, and pattern y an offset along the
  // left-hand normal at that point.
  auto map = [&](float x, float y) {
    const float d = l + x;
    const zcoord_tag p = pointat(item, d);
    zcoord_tag t = tangentat(item, d);
    // At the end of the item the direction of the next one is used, so that pieces lying off the
    // centre line meet at a slight bend instead of leaving a step.
    if (d >= len - kTol && next != nullptr) t = starttangent(next);
    const zcoord_tag n = leftof(t);
    return zcoord_tag{p.x + y * n.x, p.y + y * n.y};
  };
  const zcoord_tag a = map(piece.startx, piece.starty);
  const zcoord_tag b = map(piece.endx, piece.endy);
  zitem* out = nullptr;
  allocitem(&out, ITEM_LINE);
  zlineitem* o = asline(out);
  const zitemhdr* h = static_cast<const zitemhdr*>(source);
  o->itemnum = h->itemnum;
  o->typecode = static_cast<int16_t>(code);
  if (source->type == ITEM_LINE) {
    o->pointage = asline(source)->pointage;
    o->bridgeset = asline(source)->bridgeset;
  }
  // A curve in the pattern or in the item makes the result curved. The mapped middle of the piece
  // supplies the third point that fixes the arc.
  if (piece.radius >= 0.0f || item.radius >= 0.0f) {
    const zcoord_tag mid = midpointof(piece);
    const zcoord_tag m = map(mid.x, mid.y);
    arc3pointscapped(&a, &b, &m, out);
  } else {
    o->geom = straightline(a, b);
  }
  return out;
}

// Lays the rule's pattern along one item of the chain.
zitem* layrulepattern(zchainstate* c, const zitem* source, const zitem* next, bool first, bool last,
                      float* carried) {
  // Here l is the position of the current pattern copy along the item. It enters as the carried
  // phase, may be negative for a copy begun on the previous item, and goes out the same way for
  // the next one. The source item is only read; the new pieces belong to the caller.
  const zruletype* r = c->rule;
  const float s = c->frame.s;
  const zgeomline item = asline(source)->geom;
  const float len = item.length;
  const float P = r->repeatlen * s;
  // P is the step from copy to copy and W the extent of one copy. They differ for these three
  // kinds, where a copy may be longer or shorter than the step.
  float W = P;
  if (r->kind == RKIND_SRULE || r->kind == RKIND_SPERF || r->kind == RKIND_EPERF) W = r->patternlen * s;
  std::vector<zpatpiece> pattern;
  for (const zitem* p = r->pattern; p != nullptr; p = p->next)
    if (p->type == ITEM_LINE) pattern.push_back(scaledpiece(p, s, c->frame.mirrored));
  const int gapcode = r->kind == RKIND_PLAIN ? rulegaptype(r) : 0;
  float startland = first ? c->startland : 0.0f;
  const float endland = last ? c->endland : 0.0f;
  // The part of the first cut that remains before the first gap when the land is measured from the
  // end. With a start land of 4 and a gap of 2, the first 2 are drawn with the pattern's first
  // code.
  float startcut = 0.0f;
  if (r->kind == RKIND_PLAIN && rulelanend(r) == 2 && startland - rulegap(r) * s > 0.0f)
    startcut = startland - rulegap(r) * s;
  if (r->kind == RKIND_MPERF) startland = 0.0f;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  auto add = [&](zitem* piece) { appenditemtail(piece, &head, &tail); };
  // A land piece; one made for an end land runs on from the previous piece
  // when that has its code and ends where it starts.
  auto landpiece = [&](float from, float to, int code, bool mergeable) {
    // Callers clamp both ends to the item's length, which can leave nothing to draw; such pieces
    // are dropped here.
    if (to - from <= 0.0f) return;
    zitem* piece = mappedpiece(source, item, next, 0.0f, straightline(zcoord_tag{from, 0.0f}, zcoord_tag{to, 0.0f}), code);
    if (mergeable && tail != nullptr && ashdr(tail)->typecode == code) {
      zgeomline& prev = asline(tail)->geom;
      const zgeomline& g = asline(piece)->geom;
      if (std::fabs(prev.endx - g.startx) < kTol && std::fabs(prev.endy - g.starty) < kTol) {
        const zcoord_tag end{g.endx, g.endy};
        setgeomlineend(1, &end, &prev);
        ideleteitem_impl(&piece);
        return;
      }
    }
    add(piece);
  };
  float l = *carried;
  bool ended = false;
  while (l < len - kTol && !ended) {
    // Once the start land is laid, the pattern begins exactly behind it, whatever phase was
    // carried in. The position moves on even when the gap has no line of its own.
    if (startland > 0.0f) {
      const float t = startland;
      if (gapcode > 0) {
        if (startcut > 0.0f) {
          const int firstcode = pattern.empty() ? 1 : pattern.front().code;
          landpiece(0.0f, std::min(startcut, len), firstcode, false);
          landpiece(std::min(startcut, len), std::min(t, len), gapcode, false);
        } else {
          landpiece(0.0f, std::min(t, len), gapcode, false);
        }
      }
      startland = 0.0f;
      l = t;
      continue;
    }
    // Too little is left for another copy before the end land. The land is drawn back from the end
    // and not from l, so its length comes out exact.
    if (endland > 0.0f && endland > len - kTol - l) {
      if (gapcode > 0) landpiece(len - endland, len, gapcode, true);
      ended = true;
      break;
    }
    // Only copies that overhang one of the item's ends need clipping; those in between are mapped
    // whole.
    const bool clip = l < -kTol || l > len - W;
    for (const zpatpiece& p : pattern) {
      zgeomline g = p.g;
      if (clip) {
        zgeomline part{};
        // The item's range 0 to len is moved into pattern coordinates. With l = -2 and len = 20
        // the window is 2 to 22, so a cut from 0 to 3 keeps 2 to 3 and lands on the item from 0 to
        // 1.
        if (!clippiece(p.g, -l, len - l, &part)) continue;
        // Slivers within the tolerance are dropped, and so is a part that came out longer than the
        // piece it was clipped from.
        if (part.length <= kTol || part.length > p.g.length + kTol) continue;
        g = part;
      }
      add(mappedpiece(source, item, next, l, g, p.code));
    }
    if (P <= 0.0f) break;
    l += P;
  }
  // The start of the last copy as seen from the next item. With pitch 5, length 20 and l stopped
  // at 23 this is -2: the copy that began at 18 goes on there. When copies are longer than the
  // pitch, earlier ones can also reach across, and the loop steps back to include them.
  float after = l - len - P;
  if (P > 0.0f)
    while (after - P > -W) after -= P;
  *carried = P > 0.0f ? after : 0.0f;

  // A negative land: the cuts reach the chain's ends. A segmented
  // perforation's phase leaves its first cut |L| in, for this to close.
  const float L = c->landvalue;
  if (L < 0.0f && (r->kind == RKIND_PLAIN || r->kind == RKIND_MPERF)) {
    const zcoord_tag start{item.startx, item.starty};
    const zcoord_tag dir = tangentat(item, 0.0f);
    auto iscut = [](int code) { return code == 1 || code == 4 || code == 7 || code == 9; };
    // The first cut that reaches at least |L| into the item is stretched back to the start.
    // Shorter pieces before it are removed, each handing its start point to its follower. The last
    // remaining piece is kept, so the item does not lose its line altogether.
    if (first && (c->lanend == 0 || c->lanend == 1 || c->lanend == 3)) {
      while (head != nullptr && head->next != nullptr) {
        zgeomline& g = asline(head)->geom;
        const float reach = dot(zcoord_tag{g.endx - start.x, g.endy - start.y}, dir);
        if (iscut(ashdr(head)->typecode) && reach >= std::fabs(L) - kTol) {
          setgeomlineend(2, &start, &g);
          break;
        }
        // A piece that does not qualify is first pulled to the start point by the line at the
        // loop's end. The next round then finds it there and removes it, so the loop moves on.
        if (std::fabs(g.startx - start.x) < kTol && std::fabs(g.starty - start.y) < kTol) {
          zitem* gone = head;
          head = head->next;
          // Unlinked before deletion so that the rest of the list stays with head.
          gone->next = nullptr;
          ideleteitem_impl(&gone);
          setgeomlineend(2, &start, &asline(head)->geom);
          continue;
        }
        setgeomlineend(2, &start, &g);
      }
    }
    if (last && (c->lanend == 0 || c->lanend == 2)) {
      const zcoord_tag end{item.endx, item.endy};
      const zcoord_tag back = tangentat(item, len);
      for (;;) {
        // The list has no links backwards, so it is gathered anew each round to find the piece
        // before the last. Otherwise this mirrors the work at the start.
        std::vector<zitem*> all;
        for (zitem* i = head; i != nullptr; i = i->next) all.push_back(i);
        if (all.size() < 2) break;
        zitem* lastpiece = all.back();
        zgeomline& g = asline(lastpiece)->geom;
        const float reach = dot(zcoord_tag{end.x - g.startx, end.y - g.starty}, back);
        if (iscut(ashdr(lastpiece)->typecode) && reach >= std::fabs(L) - kTol) {
          setgeomlineend(1, &end, &g);
          break;
        }
        if (std::fabs(g.endx - end.x) < kTol && std::fabs(g.endy - end.y) < kTol) {
          all[all.size() - 2]->next = nullptr;
          ideleteitem_impl(&lastpiece);
          setgeomlineend(1, &end, &asline(all[all.size() - 2])->geom);
          continue;
        }
        setgeomlineend(1, &end, &g);
      }
    }
  }
  return head;
}

// One item of a pattern chain.
zitem* expandruleitem(zchainstate* c, zitem* item, const zitem* next, bool first, bool last, float* carried) {
  // Consumes the item: it comes back retyped as one whole line, or is deleted and replaced by its
  // pattern pieces.
  const zruletype* r = c->rule;
  const float s = c->frame.s;
  const float P = r->repeatlen * s;
  float W = P;
  if (r->kind == RKIND_SRULE || r->kind == RKIND_SPERF || r->kind == RKIND_EPERF) W = r->patternlen * s;
  // A pattern longer than its pitch starts afresh on each item, with the earliest copy that still
  // reaches in. For pitch 5 and pattern length 12 the first copy lies at -7 and covers the first
  // 5.
  if (P < W) *carried = P - W;
  zbridgedata bridges{};
  bool withbridges = false;
  const bool patternkind = r->kind == RKIND_PLAIN || r->kind == RKIND_MPERF ||
                           (r->kind >= RKIND_WAVE && r->kind <= RKIND_SCALOP);
  // The flush of a stream (mode 0) expands the last chain like any other, so
  // its bridges are carried over just the same.
  if (!c->nobridges && (c->mode == kExpandFlush || c->mode == kExpandFull || c->mode == kExpandSample) &&
      patternkind &&
      item->type == ITEM_LINE && (asline(item)->bridge != nullptr || asline(item)->bridgekind != 0)) {
    // Copied now because the item holding the bridges is deleted before they are applied to the
    // pieces.
    copybridgedata(asline(item)->bridgekind, asline(item)->bridge, &bridges);
    withbridges = bridges.count > 0;
  }
  // Bevel output lays the pattern only for rules with a burn type of 2 or more; the others become
  // one plain line of code 1.
  if (c->mode == kExpandBevels && r->burntype < 2) {
    ashdr(item)->typecode = 1;
    return item;
  }
  const zgeomline geometry = asline(item)->geom;
  zitem* pieces = layrulepattern(c, item, next, first, last, carried);
  ideleteitem_impl(&item);
  if (withbridges) {
    const int mode = c->search != nullptr ? c->search->rulebridgemode : 0;
    applybridgestopattern(mode, geometry, bridges, r, s, &pieces);
  }
  return pieces;
}

// How the sample-table tools take a rule: as a whole line of one tool code,
// as its pattern pieces, or not at all.
struct zsampleclass {
  bool active = false;       // the rule has a class: its pieces are sorted
  bool remove = false;       // tool 8: the rule is not cut
  bool wavy = false;         // wave, zigzag and scallop rules
  bool wholeline = false;    // the template stands for the rule's pieces
  bool makestemplate = false;
  bool fillgaps = false;     // template copies in the gaps between the pieces
  bool joincreases = false;  // crease pieces of a multi-segment rule run on
  // The type code given to the copy of the item that serves as the template.
  int templatecode = 0;
};

// The code of the line standing in for a rule with no code of its tool.
int fallbackcode(const zruletype* r) {
  // Picks the code of the longest pattern piece whose code is above 1. The result is 0 when the
  // pattern has no such piece.
  if (r->kind == RKIND_MPERF) {
    int code = 0;
    float longest = -1.0f;
    for (const zitem* p = r->pattern; p != nullptr; p = p->next) {
      const int c = ashdr(const_cast<zitem*>(p))->typecode;
      if (c <= 1) continue;
      const float l = itemlength(p);
      if (l > longest) {
        longest = l;
        code = c;
      }
    }
    return code;
  }
  return r->gentype < 251 ? 2 : rulegaptype(r);
}

// The generic type selects a slot, the slot a tool number, and the tool the way the pieces are
// treated. A rule without a slot or with an unknown tool returns an inactive class, and its pieces
// are then passed on unsorted.
zsampleclass sampleclassof(const zruletype* r, const zsampletools& tools) {
  zsampleclass sc;
  int tool = -1;
  bool crease = false;
  if (r->kind == RKIND_PLAIN || r->kind == RKIND_MPERF) {
    // Index into creasetool, in the order getsampletools fills it. Generic type 253 gives slot 5 +
    // 2 = 7, whose line type word is 17.
    int slot = -1;
    switch (r->gentype) {
      case 3: slot = 0; break;
      case 4: case 15: slot = 1; break;
      case 5: slot = 2; break;
      case 6: slot = 3; break;
      case 7: slot = 4; break;
      default:
        if (r->gentype >= 251 && r->gentype <= 256) slot = 5 + (r->gentype - 251);
        break;
    }
    if (slot < 0) return sc;
    tool = tools.creasetool[slot];
    crease = true;
    // A cut longer than the limit moves the rule from tool 10 to tool 9, so its creases are no
    // longer replaced by a template.
    if (r->kind == RKIND_PLAIN && tool == 10 && rulecut(r) > tools.longestperfcut + kTol) tool = 9;
  } else if (r->kind == RKIND_WAVE || r->kind == RKIND_ZIGZAG || r->kind == RKIND_SCALOP) {
    tool = tools.patterntool;
    sc.wavy = true;
  } else {
    return sc;
  }
  // Indexed by tool, so its size has to match the range 0 to 7 tested below; tool 2, for example,
  // gives code 121.
  static constexpr int kWholeLineCode[8] = {2, 8, 121, 128, 124, 125, 126, 127};
  if (tool == 8) {
    sc.remove = true;
  } else if (tool >= 0 && tool <= 7) {
    sc.wholeline = true;
    sc.templatecode = kWholeLineCode[tool];
  } else if (tool == 9) {
    // Gaps are filled only for generic type 6 when the rule itself draws nothing in them.
    sc.fillgaps = crease && r->gentype == 6 && rulegaptype(r) <= 0;
    sc.templatecode = fallbackcode(r);
  } else if (tool == 10 && sc.wavy) {
    sc.wholeline = true;
    sc.templatecode = 1;
  } else if (tool == 10) {
    sc.templatecode = fallbackcode(r);
    sc.joincreases = r->kind == RKIND_MPERF;
  } else if (tool == 11 || tool == 12) {
    sc.wholeline = true;
    sc.templatecode = tool == 11 ? 215 : 223;
  } else {
    return sc;
  }
  sc.active = true;
  // Tool 9 without gap filling gets no template, which leaves the rule's own crease pieces in the
  // output.
  sc.makestemplate = sc.wholeline || sc.fillgaps || (tool == 10 && !sc.wavy);
  return sc;
}

// Distance along a line or arc of the point nearest p.
float distancealong(const zgeomline& g, zcoord_tag p) {
  // A straight line, or an arc of zero radius, is measured by projecting onto the start direction.
  // The result may be negative or beyond the length when p lies outside.
  if (g.radius < 0.0f || !(g.radius > 0.0f)) {
    const zcoord_tag t = tangentat(g, 0.0f);
    return (p.x - g.startx) * t.x + (p.y - g.starty) * t.y;
  }
  const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  const float a1 = std::atan2(p.y - g.centrey, p.x - g.centrex);
  // The turn is counted in the arc's own direction and brought to just under one revolution. The
  // small allowance below zero keeps a point a rounding error before the start from counting as a
  // full turn. On radius 10, a quarter turn from the start gives about 15.7.
  float turn = g.sweep >= 0.0f ? a1 - a0 : a0 - a1;
  constexpr float kTwoPi = 6.2831853f;
  while (turn < -0.001f) turn += kTwoPi;
  while (turn >= kTwoPi - 0.001f) turn -= kTwoPi;
  return turn * g.radius;
}

zitem* templatepiece(const zitem* templ, const zgeomline& g, float d0, float d1) {
  zitem* piece = pieceof(templ, partof(g, d0, d1));
  ashdr(piece)->typecode = ashdr(const_cast<zitem*>(templ))->typecode;
  return piece;
}

// Sorts the pieces of one item of a classed rule for the sample table:
// cuts (marked as already coded) last, creases or the template first.
zitem* sortsamplepieces(const zsampleclass& sc, const zgeomline& geometry, zitem* templ, zitem* pieces) {
  // Takes over both templ and pieces: each one ends up in the returned list or is deleted.
  zitem *creases = nullptr, *creasetail = nullptr;
  zitem *rest = nullptr, *resttail = nullptr;
  zitem *cuts = nullptr, *cuttail = nullptr;
  bool cancelled = false;
  while (pieces != nullptr) {
    zitem* p = pieces;
    pieces = pieces->next;
    p->next = nullptr;
    zitemhdr* h = ashdr(p);
    const int code = h->typecode;
    // A piece of code 4 in a wave, zigzag or scallop rule means the whole line cannot stand for
    // it. The template is dropped after the loop, and the separate pieces are returned instead.
    if (sc.wavy && code == 4) cancelled = true;
    if (code == 1 || code == 3 || code == 4 || code == 7 || code == 15 || code == 9) {
      // Codes 1 and 3 become 3, codes 4, 7 and 15 become 7, and 9 keeps its own.
      if (code == 1 || code == 3) h->typecode = 3;
      else if (code != 9) h->typecode = 7;
      h->itemnum = kSampleCodedMark;
      appenditemtail(p, &cuts, &cuttail);
    } else if (code == 2) {
      appenditemtail(p, &creases, &creasetail);
    } else {
      appenditemtail(p, &rest, &resttail);
    }
  }
  if (cancelled && templ != nullptr) idelitemlist_impl(&templ);
  zitem* out = nullptr;
  if (sc.joincreases && creases != nullptr) {
    // The cuts between two crease pieces are creased too, and the creases
    // run on as one.
    if (templ != nullptr) idelitemlist_impl(&templ);
    for (zitem* c = creases; c != nullptr && c->next != nullptr; c = c->next) {
      zcoord_tag end{}, dummy{}, nextstart{};
      itemendpts(c, &dummy, &end);
      itemendpts(c->next, &nextstart, &dummy);
      for (const zitem* k = cuts; k != nullptr; k = k->next) {
        zcoord_tag a{}, b{};
        itemendpts(k, &a, &b);
        if (std::fabs(a.x - end.x) < kTol && std::fabs(a.y - end.y) < kTol && std::fabs(b.x - nextstart.x) < kTol &&
            std::fabs(b.y - nextstart.y) < kTol) {
          // The cut itself stays in its list and a copy with the crease's code fills the place
          // between the two creases.
          zitem* bridge = icopyitem_impl(k);
          bridge->next = c->next;
          ashdr(bridge)->typecode = ashdr(c)->typecode;
          ashdr(bridge)->itemnum = ashdr(c)->itemnum;
          c->next = bridge;
          // Moving on to the inserted copy lets the loop's own step continue with the next
          // original crease.
          c = bridge;
          break;
        }
      }
    }
    mergechain(creases, 0, kTol);
    out = creases;
  } else if (sc.wholeline && templ != nullptr) {
    // The whole line stands for its cuts and creases.
    idelitemlist_impl(&creases);
    // The common ending below appends the cuts again, so the pointer must be null by then.
    idelitemlist_impl(&cuts);
    out = templ;
  } else if (sc.fillgaps && templ != nullptr) {
    // Collects the stretches covered by pieces and lays template copies over what lies between.
    // With a length of 20 and pieces on 0 to 3 and 5 to 8, the copies cover 3 to 5 and 8 to 20.
    std::vector<std::pair<float, float>> spans;
    for (zitem* list : {creases, rest, cuts}) {
      for (const zitem* p = list; p != nullptr; p = p->next) {
        zcoord_tag a{}, b{};
        itemendpts(p, &a, &b);
        float d0 = distancealong(geometry, a), d1 = distancealong(geometry, b);
        // A piece may run against the item, so its two distances are put in order before sorting.
        if (d1 < d0) std::swap(d0, d1);
        spans.emplace_back(d0, d1);
      }
    }
    std::sort(spans.begin(), spans.end());
    zitem *fill = nullptr, *filltail = nullptr;
    float at = 0.0f;
    for (const auto& span : spans) {
      if (span.first > at + kTol) appenditemtail(templatepiece(templ, geometry, at, span.first), &fill, &filltail);
      // The maximum keeps the position from going back when one stretch lies inside another.
      at = std::max(at, span.second);
    }
    if (geometry.length > at + kTol) appenditemtail(templatepiece(templ, geometry, at, geometry.length), &fill, &filltail);
    idelitemlist_impl(&templ);
    out = fill;
    iappitemlist_impl(creases, &out);
  } else if (templ != nullptr) {
    // The template takes the place of the crease pieces.
    idelitemlist_impl(&creases);
    out = templ;
  } else {
    out = creases;
  }
  iappitemlist_impl(rest, &out);
  iappitemlist_impl(cuts, &out);
  return out;
}

// Offsets a chain copy sideways for the one-sided and two-sided rules.
zitem* offsetcopy(const zitem* chain, float distance, int code) {
  // The chain stays untouched with the caller. If offsetting fails, the result is null and msgok()
  // stays false for the caller to notice.
  zitem* offset = icopyitemlist_impl(chain, nullptr);
  offsetanychain(distance, 1, &offset);
  if (!msgok()) {
    idelitemlist_impl(&offset);
    return nullptr;
  }
  setitemstype(offset, code);
  return offset;
}

// Expands the search's pending chain.
zitem* expandrulechain(zdoc_tag* doc, zsearch* search, int mode, bool nobridges, bool rulelabels,
                       zitem** labels, bool* expanded) {
  // The chain is taken off the search before anything can fail, so no later call finds a chain
  // that has already been deleted or returned.
  zitem* chain = search->rulechain;
  search->rulechain = nullptr;
  search->rulechaintail = nullptr;
  *expanded = false;
  if (chain == nullptr) return nullptr;
  {
    // Items that fit one by one may still add up to a chain beyond its
    // pattern: the chain stays as it stands.
    const zruletype* r = findruletype(doc, codeof(chain));
    double length = 0.0;
    for (const zitem* i = chain; i != nullptr; i = i->next) length += itemlength(i);
    // The chain goes back to the caller as it is, with expanded still false.
    if (r != nullptr && !patternfits(r, frameof(search).s, length)) return chain;
  }
  *expanded = true;
  bool beziers = false;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (i->type == ITEM_BEZIER) beziers = true;
  // The pattern is laid along lines and arcs only, so beziers have to be converted before the
  // length is measured and the first item is read as a line.
  if (beziers) {
    expandbeziers(doc, &chain);
    if (!msgok()) {
      idelitemlist_impl(&chain);
      return nullptr;
    }
  }
  const zruletype* rule = chain != nullptr ? findruletype(doc, codeof(chain)) : nullptr;
  if (rule == nullptr) {
    idelitemlist_impl(&chain);
    return nullptr;
  }
  search->carriedphase = 0.0f;
  zchainstate c{doc, search, rule, mode, nobridges, frameof(search)};
  zsampleclass sample;
  if (mode == kExpandSample) {
    zsampletools tools;
    if (!getsampletools(&tools)) {
      idelitemlist_impl(&chain);
      return nullptr;
    }
    sample = sampleclassof(rule, tools);
    // The rule is not cut on the sample table, so it yields no pieces although it counts as
    // expanded.
    if (sample.remove) {
      idelitemlist_impl(&chain);
      return nullptr;
    }
  }
  float phase = 0.0f;
  // The lands depend on the length of all the items together, so this runs while the chain is
  // still complete.
  if (rule->kind == RKIND_PLAIN || rule->kind == RKIND_MPERF) startphase(&c, listlength(chain), &phase);
  search->carriedphase = phase;
  if (rulelabels) {
    bool labelled = false;
    zitem* made = makerulelabels(true, search, &chain, &labelled);
    if (!msgok()) {
      idelitemlist_impl(&made);
      idelitemlist_impl(&chain);
      return nullptr;
    }
    if (labels != nullptr) {
      iappitemlist_impl(made, labels);
    } else {
      // Labels are made even when the caller has no list for them, and are then deleted here.
      idelitemlist_impl(&made);
    }
    // The label names the rule: the line under it is drawn plain.
    if (labelled && coresettings != nullptr && coresettings->rulelabels[2] != 0) {
      if (rule->gentype != kNoGenericType) setspecialrulebasetype(doc, chain);
      return chain;
    }
  }
  const float s = c.frame.s;
  zitem* out = nullptr;
  const int kind = rule->kind;
  const bool sided = kind == RKIND_SIDBEV || kind == RKIND_NOTCH || kind == RKIND_RECOMP;
  // A sided rule with practically no width matches none of the special branches and goes to the
  // pattern loop at the end.
  if (sided && std::fabs(rule->width) > kTol) {
    const float o = rule->width * s;
    if (kind == RKIND_RECOMP || (kind == RKIND_NOTCH && !notchhorizontal(rule))) {
      setitemstype(chain, notchvside(rule) ? 8 : 2);
      out = chain;
      // Sample output keeps only the centre line, without the two offset copies.
      if (mode != kExpandSample) {
        const int code = kind == RKIND_RECOMP ? 206 : 19;
        zitem* plus = offsetcopy(chain, o, code);
        zitem* minus = msgok() ? offsetcopy(chain, -o, code) : nullptr;
        iappitemlist_impl(plus, &out);
        iappitemlist_impl(minus, &out);
      }
    } else {
      setitemstype(chain, 1);
      out = chain;
      // A mirrored stream takes the offset on the other side, so the bevel stays on the same side
      // of the drawn part.
      iappitemlist_impl(offsetcopy(chain, c.frame.mirrored ? -o : o, 19), &out);
    }
  } else if (kind == RKIND_TEARTP) {
    setitemstype(chain, 260);
    out = chain;
  } else if (kind == RKIND_EDGEBD) {
    setitemstype(chain, 1);
    zitem* copy = icopyitemlist_impl(chain, nullptr);
    setitemstype(copy, 261);
    out = chain;
    iappitemlist_impl(copy, &out);
  } else if (kind == RKIND_ZIPPER) {
    makezipper(s, c.frame.mirrored, rule, &chain);
    out = chain;
  } else {
    zitem* tail = nullptr;
    bool first = true;
    // The phase is passed from item to item, so the pattern crosses joints without restarting.
    float carried = search->carriedphase;
    while (chain != nullptr && msgok()) {
      zitem* item = chain;
      chain = chain->next;
      item->next = nullptr;
      zitem* templ = nullptr;
      if (sample.makestemplate) {
        // Copied before the expansion, which deletes the item; its geometry is saved below for the
        // same reason.
        templ = icopyitem_impl(item);
        templ->next = nullptr;
        ashdr(templ)->typecode = static_cast<int16_t>(sample.templatecode);
      }
      const zgeomline geometry = asline(item)->geom;
      zitem* pieces = expandruleitem(&c, item, chain, first, chain == nullptr, &carried);
      if (sample.active) {
        pieces = sortsamplepieces(sample, geometry, templ, pieces);
      } else {
        idelitemlist_impl(&templ);
      }
      first = false;
      zitem* last = nullptr;
      lastitem(pieces, &last);
      // An item can yield no pieces, for instance when it lies wholly in a gap without a line. The
      // tail then stays where it was, and the next pieces join on there.
      if (pieces != nullptr) {
        if (tail == nullptr) {
          out = pieces;
        } else {
          tail->next = pieces;
        }
        tail = last;
      }
    }
    search->carriedphase = carried;
    // Holds something only when a failure stopped the loop early.
    idelitemlist_impl(&chain);
  }
  if (!msgok()) {
    idelitemlist_impl(&out);
    return nullptr;
  }
  for (zitem* i = out; i != nullptr; i = i->next) flattenarc(i);
  return out;
}

// Does the item end the pending chain?
bool breaksrulechain(zdoc_tag* doc, zsearch* search, const zitem* item, const zruletype* rule) {
  // Tests run from cheap to costly: the gap to the chain's end, the bend at the joint, and last a
  // search of the surroundings for a rule that meets the joint.
  const zcoord_tag start = startof(item);
  if (std::fabs(start.x - search->chainend.x) >= kTol || std::fabs(start.y - search->chainend.y) >= kTol) return true;
  const zcoord_tag t = starttangent(item);
  const float d = dot(search->chaintangent, t);
  // Side bevels are offset as a whole and may turn corners, so only a near reversal ends their
  // chain. For other kinds a cosine of 0.95 allows a bend of about 18 degrees.
  if (rule != nullptr && rule->kind == RKIND_SIDBEV) {
    if (d < -0.95f) return true;
  } else if (d < 0.95f) {
    return true;
  }
  // Another rule meeting the joint restarts the pattern.
  if (search->filterlevel == nullptr || search->environment.node == nullptr) return false;
  const float s = searchscale(search);
  // A scale of zero or less is taken as 1, which avoids a division by zero.
  const float radius = kJoinRadius / (s > 0.0f ? s : 1.0f);
  const zsize_tag box{start.x - radius, start.x + radius, start.y - radius, start.y + radius};
  zitem* window = windowitemfromextent(&box);
  zsearch* near = nullptr;
  startnearsearch(&search->environment, window, 0.0f, nullptr, 0, nullptr, 1, &near);
  ideleteitem_impl(&window);
  // The recorded ends are those of the chain's last item, not of the whole chain. They let the
  // loop recognise that item and the new one when the search returns them.
  const zcoord_tag last0 = search->chainstart, last1 = search->chainend;
  const zcoord_tag this0 = start, this1 = endof(item);
  bool met = false;
  zitem* other = nullptr;
  while (near != nullptr && !met) {
    nextnearitem(&near, &other);
    if (other == nullptr) break;
    if (isrule(other) && codeof(other) != 220 && codeof(other) != 221) {
      const zcoord_tag a = startof(other), b = endof(other);
      auto same = [](zcoord_tag p, zcoord_tag q) { return std::fabs(p.x - q.x) < kTol && std::fabs(p.y - q.y) < kTol; };
      const bool ischainlast = same(a, last0) && same(b, last1);
      const bool isitem = same(a, this0) && same(b, this1);
      if (!ischainlast && !isitem) {
        // A neighbour running nearly in line with the rule does not count, in either direction;
        // only one that meets it at an angle restarts the pattern.
        if (pointdistance(a, start) <= radius && std::fabs(dot(starttangent(other), t)) < 0.95f) met = true;
        if (pointdistance(b, start) <= radius && std::fabs(dot(endtangent(other), t)) < 0.95f) met = true;
      }
    }
    // Items handed out by the search belong to this loop, including the one that settled the
    // answer.
    ideleteitem_impl(&other);
  }
  endsearch(&near);
  (void)doc;
  return met;
}

// Remembers the latest item for the next call of breaksrulechain; chainstart is therefore replaced
// with every item.
void recordchainitem(zsearch* search, const zitem* item) {
  search->lastrulecode = codeof(item);
  search->chainstart = startof(item);
  search->chainend = endof(item);
  search->chaintangent = endtangent(item);
}

bool isclosedshort(const zitem* item) {
  const zcoord_tag a = startof(item), b = endof(item);
  // Meeting ends alone are not enough, since a full circle has them too, so the length must also
  // be negligible.
  return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol && itemlength(item) < kTol;
}

// A rule without a generic type keeps its special code.
void generic(zitem* item, const zruletype* rule) {
  if (rule != nullptr && rule->gentype != kNoGenericType) ashdr(item)->typecode = rule->gentype;
}

// Takes one item, or null to close the stream, and returns what is ready for output. The item
// itself is passed on, expanded, or kept in the search's chain, in which case the result may be
// empty. Finished chains are put out before the item that ended them, which keeps the order of the
// input.
zitem* feed(zdoc_tag* doc, zsearch* search, int mode, bool tackonly, zitem* item, bool* changed, bool rulelabels,
            zitem** labels) {
  // Modes 1..100 act as 0 and modes from 105 as 101, without bridges.
  bool nobridges = false;
  if (mode >= 1 && mode <= 100) {
    mode = kExpandFlush;
    nobridges = true;
  } else if (mode >= 105) {
    mode = kExpandFull;
    nobridges = true;
  }
  zitem* out = nullptr;
  auto flush = [&]() {
    if (search->rulechain == nullptr) return;
    bool done = false;
    zitem* expanded = expandrulechain(doc, search, mode, nobridges, rulelabels, labels, &done);
    if (done) *changed = true;
    iappitemlist_impl(expanded, &out);
  };
  if (item == nullptr) {
    flush();
    return out;
  }
  const int code = codeof(item);
  const bool special = isrule(item) && isspecialcode(code);
  bool goeson = false;
  const zruletype* rule = nullptr;
  if (special) {
    rule = findruletype(doc, code);
    // Inside nested patterns these kinds are not expanded; the item just takes its generic type.
    const bool simplified = rule != nullptr && rule->kind >= 1 && rule->kind <= 9 && search->patternlevel > 1;
    if (simplified) {
      generic(item, rule);
      *changed = true;
    } else {
      // Bevel output takes up side bevels alone. In modes below kExpandFull a special rule is not
      // expanded either, and takes its generic type.
      goeson = mode == kExpandBevels ? rule != nullptr && rule->kind == RKIND_SIDBEV : mode >= kExpandFull;
      if (!goeson && rule != nullptr) {
        generic(item, rule);
        *changed = true;
      }
    }
  }
  // A rule of damaged geometry, or one its pattern cannot cover, is kept
  // out of the chain and passes as it stands.
  if (goeson && (!finiteitem(item) || (rule != nullptr && !patternfits(rule, frameof(search).s, itemlength(item)))))
    goeson = false;
  if (!goeson) {
    search->lastrulecode = static_cast<int16_t>(isrule(item) ? codeof(item) : 0);
    flush();
    iappitemlist_impl(item, &out);
    return out;
  }
  const zitemtree* section = searchsectionnode(search);
  bool ends = true;
  // The chain can go on only within one section and one rule code. With labels asked for, every
  // item forms a chain of its own.
  if (search->rulechain != nullptr && search->rulechainsection == section && code == search->lastrulecode &&
      !rulelabels)
    ends = breaksrulechain(doc, search, item, rule);
  if (ends) flush();
  if (!msgok()) {
    ideleteitem_impl(&item);
    return out;
  }
  // Must come after breaksrulechain, which still compares with the previous item's end and
  // tangent.
  recordchainitem(search, item);
  int m = mode;
  if (m == kExpandBevels && rule != nullptr && rule->kind == RKIND_SIDBEV && rule->burntype == 2) m = kExpandFull;
  // Items with nothing to expand keep their special code. The pending chain is flushed first so
  // that they follow it in the output.
  const bool unchanged = m == kExpandNone || rule == nullptr || rule->kind == RKIND_INCOMPLETE ||
                         (rule->kind == RKIND_NOTCH && rule->gentype == kNoGenericType) ||
                         (tackonly && rule->kind != RKIND_TACKBR) || isclosedshort(item);
  if (unchanged) {
    flush();
    iappitemlist_impl(item, &out);
    return out;
  }
  *changed = true;
  // Tack bridges are built item by item and do not enter the chain.
  if (rule->kind == RKIND_TACKBR) {
    flush();
    zitem* tack = item;
    const zframe f = frameof(search);
    maketackbridge(f.s, f.mirrored, &tack, rule);
    iappitemlist_impl(tack, &out);
    return out;
  }
  // Too small a pitch would give countless pieces, so the item is drawn with its generic type.
  // Plain rules are exempt and still go to the chain.
  if (rule->repeatlen < 0.1f && rule->kind != RKIND_PLAIN) {
    generic(item, rule);
    iappitemlist_impl(item, &out);
    return out;
  }
  if (search->rulechain == nullptr) {
    search->rulechain = item;
  } else {
    search->rulechaintail->next = item;
  }
  // From here the chain in the search owns the item, and later calls link behind this tail.
  search->rulechaintail = item;
  search->rulechainsection = const_cast<zitemtree*>(section);
  search->expanded = 1;
  return out;
}

}  // namespace

// Expects one detached item in the list, or null to flush, because the item is linked into the
// chain by its next pointer. The list is replaced by the output, which may be empty while a chain
// is pending, and last receives its end for quick appending.
zitem* expandspecialrule(zdoc_tag* doc, zsearch* search, int mode, bool tackonly, zitem** list, bool* changed,
                         bool rulelabels, zitem** labels, zitem** last) {
  *changed = false;
  zitem* item = *list;
  // Stands in when the caller has no search. It lasts for this call only, so the chain has to be
  // flushed before returning.
  zsearch local{};
  zsearch* s = search != nullptr ? search : &local;
  zitem* out = feed(doc, s, mode, tackonly, item, changed, rulelabels, labels);
  if (search == nullptr && msgok()) {
    // Without a search nothing can wait: the item's chain ends here, and is
    // expanded in the caller's mode.
    zitem* rest = feed(doc, s, mode, tackonly, nullptr, changed, rulelabels, labels);
    iappitemlist_impl(rest, &out);
  }
  // Frees a chain left in the temporary search by a failure; with a caller's search the local one
  // is empty.
  idelitemlist_impl(&local.rulechain);
  *list = out;
  lastitem(out, last);
  return out;
}

// Feeds the list item by item in full mode and then flushes with a null item. The original list is
// used up, and on failure the caller gets an empty one.
void expandrulelistin(zdoc_tag* doc, zsearch* search, zitem** list) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  auto append = [&](zitem* head, zitem* last) {
    if (head == nullptr) return;
    if (tail == nullptr) {
      out = head;
    } else {
      tail->next = head;
    }
    tail = last;
  };
  zitem* rest = *list;
  *list = nullptr;
  while (rest != nullptr && msgok()) {
    zitem* item = rest;
    rest = rest->next;
    // Detached first, otherwise the rest of the list would follow the item into the chain or the
    // output.
    item->next = nullptr;
    bool changed = false;
    zitem* last = nullptr;
    expandspecialrule(doc, search, kExpandFull, false, &item, &changed, false, nullptr, &last);
    append(item, last);
  }
  if (msgok()) {
    zitem* flushed = nullptr;
    bool changed = false;
    zitem* last = nullptr;
    expandspecialrule(doc, search, kExpandFull, false, &flushed, &changed, false, nullptr, &last);
    append(flushed, last);
  }
  // Items not yet fed when a failure stopped the loop.
  idelitemlist_impl(&rest);
  if (!msgok()) idelitemlist_impl(&out);
  *list = out;
}

// Gives the list a search of its own to hold the chain and the scale. Without a document it
// returns the list unchanged; if the search cannot be started, the list is deleted and null
// returned.
zitem* expandrulelist(zdoc_tag* doc, bool mirrored, zitem* list) {
  if (doc == nullptr) return list;
  zsearch* s = nullptr;
  startnearsearch(&doc->workenv, nullptr, 0.005f, nullptr, 0, nullptr, 0, &s);
  if (s == nullptr) {
    idelitemlist_impl(&list);
    return nullptr;
  }
  // expandrulelistin takes no mirroring argument, so it is set in the search's transform before
  // the first item is fed.
  if (mirrored && s->filterlevel != nullptr) s->filterlevel->transform.m11 = -1.0f;
  expandrulelistin(doc, s, &list);
  endsearch(&s);
  return list;
}

// Closes a stream by expanding the chain still pending in the search. Its pieces go in front of
// the list, since the chain's items came before those already in it.
void flushspecialrules(zdoc_tag* doc, zsearch* search, zitem** list, bool rulelabels, zitem** labels) {
  zitem* flushed = nullptr;
  bool changed = false;
  zitem* last = nullptr;
  expandspecialrule(doc, search, kExpandFlush, false, &flushed, &changed, rulelabels, labels, &last);
  iappitemlist_impl(*list, &flushed);
  *list = flushed;
}
