/*
 * Turns an outer chain O and an inner chain S of coded items into closed strip outlines, held as a
 * list of item groups. buildRubberStrips drives the work: it reconciles the no-rubber stretches of
 * both chains, sets separators where the code changes along O, weeds them out, and joins a stretch
 * of O, a connector, the reversed stretch of S and a second connector into a piece. The steps
 * split and recode both chains in place, so separators look up their items again once splitting
 * ends. Without separators, one piece of the dominant code is built. Finished strips are lastly
 * cut at marked lines.
 */
#include "mfg/rubber/rubberstrips.h"
#include "mfg/rubber/rubberpiecefinish.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbercontext.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberboardedge.h"
#include "mfg/rubber/rubbercodes.h"
#include "mfg/rubber/rubberoffset.h"
#include "mfg/rubber/rubberoutlinecheck.h"
#include "mfg/rubber/rubberselect.h"

using laserpath::codeof;
using laserpath::dist;
using laserpath::endof;
using laserpath::same;
using laserpath::startof;
using laserpath::itemsof;
using laserpath::relink;

namespace {

// Distances below this count as zero: shorter remnants are deleted in fitNoRubberEnd, and a bent
// separator makes no split this close to an item's end.
constexpr float kTol = 0.005f;
// Pieces lose their selection codes: items copied from O become 220, connectors and items copied
// from S become 221. trimShortConnectors relies on 221 to find the places it may tidy, so the
// selection code must be read before recoding.
constexpr int kOuterCode = 220;
constexpr int kInnerCode = 221;

// Types below ITEM_LINE are passed over, as the cast to the header with the code is made just for
// types from there up.
void setcode(zitem* it, int c) {
  if (it->type >= ITEM_LINE) static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(c);
}
void setcodes(zitem* chain, int c) {
  for (; chain != nullptr; chain = chain->next) setcode(chain, c);
}
int16_t pointageof(const zitem* it) {
  if (it->type == ITEM_LINE) return asline(it)->pointage;
  if (it->type == ITEM_BEZIER) return asbezier(it)->pointage;
  return 0;
}
void setpointage(zitem* it, int16_t v) {
  if (it->type == ITEM_LINE) asline(it)->pointage = v;
  if (it->type == ITEM_BEZIER) asbezier(it)->pointage = v;
}
// Arcs share the type ITEM_LINE with straight lines; a negative radius is what marks a line as
// straight.
bool isstraight(const zitem* it) { return it->type == ITEM_LINE && asline(it)->geom.radius < 0; }
float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }
// Coinciding points give the zero vector, whose dot products are 0, so the parallel tests that use
// it fail instead of dividing by zero.
zcoord_tag unit(zcoord_tag a, zcoord_tag b) {
  const float l = dist(a, b);
  return l < 1e-9f ? zcoord_tag{0, 0} : zcoord_tag{(b.x - a.x) / l, (b.y - a.y) / l};
}
// On an arc the direction is the tangent: the radius vector turned a quarter, with the sign of the
// sweep. At the point (1,0) of a circle about (0,0) it is (0,1) for a positive sweep and (0,-1)
// for a negative one. Other items, and arcs of no radius, use the chord from start to end, the
// same at both ends.
zcoord_tag directionat(const zitem* it, bool atend) {
  const zcoord_tag s = startof(it), e = endof(it);
  if (it->type == ITEM_LINE && asline(it)->geom.radius >= 0) {
    const zgeomline& g = asline(it)->geom;
    const zcoord_tag p = atend ? e : s;
    const float rx = p.x - g.centrex, ry = p.y - g.centrey, r = std::hypot(rx, ry);
    const float sgn = g.sweep < 0 ? -1.0f : 1.0f;
    if (r > 1e-9f) return {-sgn * ry / r, sgn * rx / r};
  }
  return unit(s, e);
}
zitem* newline(zcoord_tag a, zcoord_tag b, int code) {
  zlineitem* l = newlineitem(&a, &b);
  l->typecode = static_cast<int16_t>(code);
  return l;
}
// An item not starting at the previous item's end (the closing joint is
// not looked at).
bool hasbreaks(const zitem* chain) {
  for (const zitem* it = chain; it != nullptr && it->next != nullptr; it = it->next)
    if (!same(endof(it), startof(it->next))) return true;
  return false;
}
bool endsmeet(const zitem* chain) {
  return chain != nullptr && same(laserpath::chainstart(chain), laserpath::chainend(chain));
}
// Returns 1e30 when the point cannot be projected, so such an item loses a nearest-item
// comparison; foot and position then keep the caller's values. The sign that tells the side of the
// item is dropped.
float distto(const zitem* it, zcoord_tag p, zcoord_tag* foot = nullptr, float* pos = nullptr) {
  zcoord_tag n{};
  float at = 0, d = 1e30f;
  if (!projpointitem(p, it, &n, &at, &d)) return 1e30f;
  if (foot != nullptr) *foot = n;
  if (pos != nullptr) *pos = at;
  return std::fabs(d);
}
// The item split at the position into two linked items (the item keeps the
// first part); false when the position is not inside it.
bool splitat(zitem* it, float at) {
  zitem *head = nullptr, *tail = nullptr;
  if (!laserpath::splititemat(it, at, &head, &tail)) return false;
  tail->next = it->next;
  // Just the geometry moves over: the item stays at its address with its code, so pointers held to
  // it remain valid but now mean the first part, which ends at the split.
  asline(it)->geom = asline(head)->geom;
  it->next = tail;
  ideleteitem_impl(&head);
  return true;
}
// Positions of item ends along the chain (cumulative lengths).
float endposition(const zitem* chain, const zitem* item) {
  float pos = 0;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    pos += itemlength(it);
    if (it == item) break;
  }
  return pos;
}
// kNoRubberCode stands for entry 0 of the table; other codes index it directly. A missing table or
// a code out of range gives -1, which callers must expect.
int selectiontype(const zRubberTypeSelect* sels, int selcount, int code) {
  const int idx = code == kNoRubberCode ? 0 : code;
  if (sels == nullptr || idx < 0 || idx >= selcount) return -1;
  return sels[idx].rubberType;
}
// A type outside the table counts as profile 2, while a missing table makes the answer false for
// every type. Profile 2 matters in buildRubberStrips because there even a joint between equal
// codes gets a separator.
bool profiletwo(const zRubberType* types, int typecount, int type) {
  if (types == nullptr) return false;
  return type < 0 || type >= typecount || types[type].profil == 2;
}

// A joint between two pieces. The items are borrowed from O and S and name the vertex by the item
// that ends there; the connector, running from O to S, is owned and must be freed with the entry.
// The code is that of the piece ending here, so the code of the piece that begins here is found on
// the next separator.
struct zseparator {
  zitem* outerItem;
  zitem* innerItem;
  zitem* connector;
  bool side;
  bool bent;
  int16_t code;
};

void freeseparators(std::vector<zseparator>& seps) {
  for (zseparator& s : seps) laserpath::freechain(&s.connector);
  seps.clear();
}

}  // namespace

// The item of S with the code nearest to X (any code when negative); when
// the line to it crosses O, the nearest within three times that distance
// whose line does not; failing that, the nearest item of any code whose
// line does not cross O, however far. None when no item qualifies.
zitem* findInnerPoint(const zitem* outer, zcoord_tag x, int code, zitem* inner, zcoord_tag* point, float* d) {
  zitem* best = nullptr;
  float bd = 1e30f;
  zcoord_tag bp{};
  // The lambda shares the best item, point and distance with the code around it and improves on
  // what they hold, so best distance must be reset before a search that may accept something
  // farther. On equal distances the earlier item stays.
  auto search = [&](int want, float within, bool clear) {
    for (zitem* it = inner; it != nullptr; it = it->next) {
      if (want >= 0 && codeof(it) != want) continue;
      zcoord_tag f{};
      const float di = distto(it, x, &f);
      if (di >= bd || di > within || (clear && crossesstrictly(x, f, outer))) continue;
      bd = di;
      bp = f;
      best = it;
    }
  };
  search(code, 1e30f, false);
  // With the nearest item of the code at 4 and its line crossing O, the second search accepts
  // items of that code up to 12 away. The third search runs as well when the first found no item
  // of the code. The outputs are written only on success.
  if (best != nullptr && crossesstrictly(x, bp, outer)) {
    const float reach = 3 * bd;
    best = nullptr;
    bd = 1e30f;
    search(code, reach, true);
  }
  if (best == nullptr) {
    bd = 1e30f;
    search(-1, 1e30f, true);
  }
  if (best != nullptr) {
    *point = bp;
    *d = bd;
  }
  return best;
}

namespace {

// The first pass looks at items of the wanted code; the second takes any item when the first found
// none. The result can therefore have another code, and a caller that depends on the code has to
// test it, as splitOuterGap does.
zitem* nearestItemOfCode(zitem* chain, zcoord_tag p, int code) {
  zitem* best = nullptr;
  float bd = 1e30f;
  for (int pass = 0; pass < 2 && best == nullptr; ++pass)
    for (zitem* it = chain; it != nullptr; it = it->next) {
      if (pass == 0 && codeof(it) != code) continue;
      const float d = distto(it, p);
      if (d < bd) {
        bd = d;
        best = it;
      }
    }
  return best;
}

// Compares item ends alone, because a vertex is named by the item that ends in it. Ties go to the
// earlier item, and an empty chain gives null.
zitem* itemEndingNear(zitem* chain, zcoord_tag p) {
  zitem* best = nullptr;
  float bd = 1e30f;
  for (zitem* it = chain; it != nullptr; it = it->next) {
    const float d = dist(endof(it), p);
    if (d < bd) {
      bd = d;
      best = it;
    }
  }
  return best;
}

// Copies of the chain's items after item i (from the first when none) up
// to and including item j (to the end when none), wrapping.
zitem* stretch(zitem* chain, const zitem* from, const zitem* to) {
  std::vector<zitem*> v = itemsof(chain);
  const size_t n = v.size();
  if (n == 0) return nullptr;
  size_t k = 0;
  if (from != nullptr) {
    while (k < n && v[k] != from) ++k;
    // Starts one past the given item and wraps. In a chain A B C D, from C to A gives D A, and
    // from C to C gives the full round D A B C, which is how a ring with a single separator yields
    // one whole piece.
    k = (k + 1) % n;
  }
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t c = 0; c < n; ++c) {
    zitem* it = v[(k + c) % n];
    appenditemtail(icopyitem_impl(it), &head, &tail);
    // Ends the new list at this copy, whatever link the copy came with.
    tail->next = nullptr;
    if (it == to) break;
    // With no closing item the stretch stops at the chain's last item instead of wrapping to its
    // head, as an open chain needs.
    if (to == nullptr && (k + c) % n == n - 1) break;
  }
  return head;
}

// The piece's stretch of O (of S) between two separators: after the first
// one's item (from O's or S's first item when there is none before) up to
// and including the second one's (to the end when there is none after).
zitem* outerPiece(zitem* outer, const zseparator* a, const zseparator* b) {
  return stretch(outer, a != nullptr ? a->outerItem : nullptr, b != nullptr ? b->outerItem : nullptr);
}
zitem* innerPiece(zitem* inner, const zseparator* a, const zseparator* b) {
  return stretch(inner, a != nullptr ? a->innerItem : nullptr, b != nullptr ? b->innerItem : nullptr);
}

void cleanpointages(zitem* chain) {
  for (; chain != nullptr; chain = chain->next)
    if (pointageof(chain) != kSlotPiecePointage) setpointage(chain, 0);
}

// Translates the straight connector towards the point by the distance.
void shifttowards(zitem* connector, zcoord_tag towards, float d) {
  // The side is chosen by the sign of the normal's dot product with the way to the point. A
  // connector from (0,0) to (0,10) has the normal (-1,0); towards (5,0) the product is -5, so the
  // normal flips and a distance of 1 moves the connector to x = 1. One normal, taken from the
  // chord, serves all items, so a bent connector keeps its shape.
  if (connector == nullptr || d <= 0) return;
  const zcoord_tag a = laserpath::chainstart(connector), b = laserpath::chainend(connector);
  const zcoord_tag t = unit(a, b);
  zcoord_tag nrm{-t.y, t.x};
  if (dot(nrm, {towards.x - a.x, towards.y - a.y}) < 0) nrm = {-nrm.x, -nrm.y};
  for (zitem* it = connector; it != nullptr; it = it->next) {
    zcoord_tag s = startof(it), e = endof(it);
    s = {s.x + d * nrm.x, s.y + d * nrm.y};
    e = {e.x + d * nrm.x, e.y + d * nrm.y};
    // In setitemend, 2 names the item's start and 1 its end. Both points are read before either is
    // set, so the first change cannot disturb the second.
    setitemend(2, &s, it);
    setitemend(1, &e, it);
  }
}

}  // namespace

// Tests the straight segment from a to b against the chain's lines and arcs; items of other types
// are passed over, and a segment shorter than kTol never counts as crossing.
bool crossesstrictly(zcoord_tag a, zcoord_tag b, const zitem* chain) {
  if (dist(a, b) < kTol) return false;
  zgeomline line{};
  makegeomline(&a, &b, &line);
  // Marks the geometry as straight, in the form isstraight tests; the length is worked out
  // afterwards from the finished geometry.
  line.radius = -1;
  calcgeomlength(&line);
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    int16_t n = 0;
    zcoord_tag p1{}, p2{};
    iintersect_impl(&line, &asline(it)->geom, &n, &p1, &p2);
    for (int k = 0; k < n; ++k) {
      const zcoord_tag p = k == 0 ? p1 : p2;
      // A hit within 0.02 of either end is a touch, not a crossing: connectors start on one chain
      // and end on the other, so contact at their ends is normal. On a segment from (0,0) to
      // (10,0) a hit at x = 0.01 is ignored and one at x = 5 counts.
      if (dist(p, a) > 0.02f && dist(p, b) > 0.02f) return true;
    }
  }
  return false;
}

// Works on S in two stages: nearly aligned no-rubber items are first merged into one, then the
// long ones are divided where O's no-rubber items face them. It changes the S list and its codes;
// O is just read.
void alignNoRubberSides(zitem** outer, zitem** inner, float w) {
  if (inner == nullptr || *inner == nullptr) return;
  // Short no-rubber items between no-rubber neighbours are absorbed.
  for (int round = 0; round < 2; ++round) {
    // One merge is made per pass, because it deletes items that the snapshot still lists; the next
    // pass takes a fresh one. Each round therefore makes at most five merges.
    for (int pass = 0; pass < 5; ++pass) {
      bool changed = false;
      std::vector<zitem*> v = itemsof(*inner);
      // Round 0 looks at triples, round 1 at neighbouring pairs, where r and n are the same item.
      // For four items k runs over 0 and 1 in round 0 and over 0, 1 and 2 in round 1.
      for (size_t k = 0; k + 2 < v.size() + (round == 1 ? 1 : 0) && !changed; ++k) {
        zitem* p = v[k];
        zitem* n = v[k + 1];
        zitem* r = round == 0 ? v[k + 2] : n;
        if (codeof(p) != kNoRubberCode || codeof(n) != kNoRubberCode || codeof(r) != kNoRubberCode) continue;
        if (!isstraight(p) || !isstraight(r)) continue;
        const float ln = itemlength(n);
        if (round == 0 && !(ln < w && ln < itemlength(p) && ln < itemlength(r))) continue;
        const zcoord_tag re = endof(r);
        float pos = 0;
        zcoord_tag f{};
        float d = 0;
        projpointitemdist(p, re, &f, &pos, &d);
        // How far r's end lies past p's end, measured along p. With w = 10, a sideways offset of 2
        // passes (below 6) if the overrun is more than 5; so a shallow step is merged and a real
        // corner is not.
        const float beyond = pos - itemlength(p);
        // r runs on along p's line, or p comes in along r's line.
        bool along = std::fabs(d) < 0.6f * w && beyond > 2.5f * std::fabs(d);
        if (!along) {
          // The mirrored test: p's start must project before r's start, which shows as a negative
          // position on r.
          projpointitemdist(r, startof(p), &f, &pos, &d);
          along = std::fabs(d) < 0.6f * w && -pos > 2.5f * std::fabs(d);
        }
        if (!along) continue;
        // p now runs straight to r's old end and stands in for all merged items, so n and r can be
        // deleted.
        setitemend(1, &re, p);
        std::vector<zitem*> keep;
        for (zitem* it : v)
          if (it != n && it != r) keep.push_back(it);
          else if (it == n || it == r) {
            zitem* x = it;
            x->next = nullptr;
            ideleteitem_impl(&x);
          }
        // r may equal n in the second round.
        relink(keep, inner);
        changed = true;
      }
      if (!changed) break;
    }
  }
  // Long no-rubber items of S take the breaks of O's no-rubber items.
  if (outer == nullptr || *outer == nullptr) return;
  // A snapshot, so the parts split off below are not visited again as items of their own.
  std::vector<zitem*> v = itemsof(*inner);
  for (zitem* p : v) {
    if (codeof(p) != kNoRubberCode || !(itemlength(p) > w) || !isstraight(p)) continue;
    struct hit {
      float pos, d;
      const zitem* o;
    };
    std::vector<hit> hits;
    float closest = 1e30f;
    for (const zitem* o = *outer; o != nullptr && hits.size() < 1000; o = o->next) {
      if (codeof(o) != kNoRubberCode) continue;
      zcoord_tag f{};
      float pos = 0, d = 0;
      projpointitemdist(p, startof(o), &f, &pos, &d);
      // Starts that project within 0.5 of p's ends are left out, which avoids cutting slivers.
      if (pos > 0.5f && pos < itemlength(p) - 0.5f) {
        hits.push_back({pos, std::fabs(d), o});
        closest = std::min(closest, std::fabs(d));
      }
    }
    // Keeps the no-rubber items about as near as the nearest one: with the closest at 4, those up
    // to 6 away count, and gaps on a more distant part of O have no effect on p.
    std::vector<hit> kept;
    for (const hit& h : hits)
      if (h.d <= 1.5f * closest && kept.size() < 200) kept.push_back(h);
    std::sort(kept.begin(), kept.end(), [](const hit& a, const hit& b) { return a.pos > b.pos; });
    // From the far end backwards so that positions stay valid.
    for (const hit& h : kept) {
      zcoord_tag f{};
      float pe = 0, d = 0;
      projpointitemdist(p, endof(h.o), &f, &pe, &d);
      // O and S need not run the same way here, so the two projected ends are put in order first.
      const float a = std::min(h.pos, pe), b = std::max(h.pos, pe);
      const int after = h.o->next != nullptr ? codeof(h.o->next) : codeof(*outer);
      // The far cut comes first because p keeps its front part and position a stays valid on it.
      // For p 100 long and a gap projecting on 30 to 50, the result is 0 to 30 with the code after
      // the gap, 30 to 50 no rubber and 50 to 100 with the code after the gap.
      if (splitat(p, b)) setcode(p->next, after);
      if (splitat(p, a)) {
        setcode(p->next, kNoRubberCode);
        setcode(p, after);
      }
    }
  }
}

// Handles one no-rubber item of O that is nearest to two no-rubber items of S: it is divided
// between the places where their midpoints project. S is not changed, and O's items keep their
// addresses.
void splitOuterGap(zitem** outer, zitem* inner) {
  if (outer == nullptr || *outer == nullptr) return;
  std::vector<zitem*> v = itemsof(inner);
  for (size_t i = 0; i < v.size(); ++i) {
    if (codeof(v[i]) != kNoRubberCode) continue;
    zcoord_tag m{};
    igetmidpt_impl(v[i], &m);
    zitem* s = nearestItemOfCode(*outer, m, kNoRubberCode);
    if (s == nullptr || codeof(s) != kNoRubberCode) continue;
    zcoord_tag f1{};
    float p1 = 0;
    const float d1 = distto(s, m, &f1, &p1);
    for (size_t j = i + 1; j < v.size(); ++j) {
      if (codeof(v[j]) != kNoRubberCode) continue;
      zcoord_tag m2{};
      igetmidpt_impl(v[j], &m2);
      if (nearestItemOfCode(*outer, m2, kNoRubberCode) != s) continue;
      zcoord_tag f2{};
      float p2 = 0;
      const float d2 = distto(s, m2, &f2, &p2);
      // The two S items must lie equally far from the O item, within 0.1, and project more than 1
      // apart; otherwise they are not taken as a pair.
      if (std::fabs(d2 - d1) > 0.1f || std::fabs(p2 - p1) <= 1.0f) continue;
      // Midpoints projecting at 10 and 30 give mid 20 and half 5, so the cuts fall at 25 and then
      // 15. The far cut goes first, as the front part that s keeps still contains the nearer
      // position.
      const float mid = (p1 + p2) / 2, half = std::fabs(p2 - p1) / 4;
      if (splitat(s, mid + half)) splitat(s, mid - half);
      break;
    }
  }
}

// A no-rubber item of O stays one if a no-rubber item of S runs parallel to it, within w, opposite
// its midpoint; otherwise it takes the code of the item that follows.
void dropUnmatchedGaps(float w, zitem* outer, zitem* inner) {
  for (zitem* o = outer; o != nullptr; o = o->next) {
    if (codeof(o) != kNoRubberCode) continue;
    zcoord_tag m{};
    igetmidpt_impl(o, &m);
    const zcoord_tag dir = directionat(o, false);
    bool matched = false;
    for (const zitem* s = inner; s != nullptr && !matched; s = s->next) {
      if (codeof(s) != kNoRubberCode) continue;
      // The absolute value accepts both running directions; 0.995 allows an angle of about 5.7
      // degrees.
      if (std::fabs(dot(dir, directionat(s, false))) < 0.995f) continue;
      zcoord_tag f{};
      float pos = 0, d = 0;
      projpointitemdist(s, m, &f, &pos, &d);
      // The midpoint may project up to half of w beyond either end of the S item: with w = 10 and
      // an item 40 long, positions between -5 and 45 match.
      matched = std::fabs(d) <= w + kTol && pos > -w / 2 && pos < itemlength(s) + w / 2;
    }
    if (matched) continue;
    // The item after the last is the chain's first. When the follower is a no-rubber item too, it
    // has no rubber code to hand on and the item stays unchanged.
    const zitem* next = o->next != nullptr ? o->next : outer;
    if (codeof(next) != kNoRubberCode) {
      setcode(o, codeof(next));
      if (o->type == ITEM_LINE) asline(o)->bridgeset = 0;
    }
  }
}

// Returns copies that the caller must free, so later splits and recoding of O do not reach them.
zitem* noRubberItems(const zitem* outer) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* o = outer; o != nullptr; o = o->next)
    if (codeof(o) == kNoRubberCode) {
      appenditemtail(icopyitem_impl(o), &head, &tail);
      tail->next = nullptr;
    }
  if (head != nullptr && head->next != nullptr) {
    // When the first and last copies start less than 20 apart, the first moves behind the last,
    // which makes neighbours across the chain's start adjacent in the list.
    const float along = dist(startof(head), startof(tail));
    if (along < 20) {
      zitem* first = head;
      head = head->next;
      first->next = nullptr;
      tail->next = first;
    }
  }
  return head;
}

// Removes short items next to an item of code 221 by extending the two neighbours to their
// intersection, so the corner is made by the neighbours themselves.
void trimShortConnectors(float a, zitem** piece) {
  if (piece == nullptr || *piece == nullptr) return;
  // The limit follows the connector length passed in: a connector of 10 lets items shorter than 2
  // go, and the neighbours may be extended by no more than 2.
  const float b = 0.2f * a;
  bool changed = true;
  for (int pass = 0; pass < 100 && changed; ++pass) {
    changed = false;
    std::vector<zitem*> v = itemsof(*piece);
    const size_t n = v.size();
    // With fewer than four items a removal would leave less than a triangle. One item goes per
    // pass, and the list is read afresh for the next.
    if (n < 4) break;
    for (size_t k = 0; k < n && !changed; ++k) {
      zitem* t = v[k];
      zitem* p = v[(k + n - 1) % n];
      zitem* u = v[(k + 1) % n];
      if (!(itemlength(t) < b) || (codeof(p) != kInnerCode && codeof(u) != kInnerCode)) continue;
      if (p->type != ITEM_LINE || u->type != ITEM_LINE) continue;
      int16_t c = 0;
      zcoord_tag q1{}, q2{};
      intwithin(&asline(p)->geom, &asline(u)->geom, b, &c, &q1, &q2);
      // The meeting point must lie near both old corners; otherwise the extension would change the
      // outline by more than the limit.
      if (c == 0 || dist(q1, endof(p)) > b || dist(q1, startof(u)) > b) continue;
      setitemend(1, &q1, p);
      setitemend(2, &q1, u);
      v.erase(v.begin() + static_cast<long>(k));
      t->next = nullptr;
      ideleteitem_impl(&t);
      relink(v, piece);
      changed = true;
    }
  }
  mergechain(*piece, 0, kTol);
}

// Works where a piece borders a no-rubber stretch. It takes three successive items X, Y and Z,
// with X and Z running in opposite directions, shortens X and Z by the same amount and redraws Y
// between their new ends.
void fitNoRubberEnd(zitem** piece, float h, const zitem* connector, bool start) {
  if (piece == nullptr || *piece == nullptr || connector == nullptr) return;
  std::vector<zitem*> v = itemsof(*piece);
  const size_t n = v.size();
  if (n < 3) return;
  // The piece item that is the copy of the connector's first item: the
  // connector lies in the piece the way round it is given, at either end.
  size_t at = n;
  float bd = 1e30f;
  const zcoord_tag cs = startof(connector), ce = endof(connector);
  for (size_t k = 0; k < n; ++k) {
    const float d = dist(startof(v[k]), cs) + dist(endof(v[k]), ce);
    if (d < bd) {
      bd = d;
      at = k;
    }
  }
  if (at == n) return;
  // The connector's item is X at the end of a piece and Z at its start; indices wrap. For six
  // items with the connector at 1 and start set, X is 5, Y is 0 and Z is 1.
  const size_t ix = start ? (at + n - 2) % n : at, iy = (ix + 1) % n, iz = (ix + 2) % n;
  zitem* x = v[ix];
  zitem* y = v[iy];
  zitem* z = v[iz];
  // The directions must be opposite to within about 2.6 degrees, or shortening both equally would
  // not simply draw Y back.
  if (dot(directionat(x, true), directionat(z, true)) > -0.999f) return;
  const float lx = itemlength(x), lz = itemlength(z);
  float m = std::min(lx, lz);
  const float g = std::fabs(lx - lz);
  // Leaves the longer item at least h long. For lengths 20 and 23 with h = 8, g is 3 and m becomes
  // 15, leaving 5 and 8. For 20 and 30, g is 10 and m stays 20, leaving 0 and 10. When both items
  // are too short m is not positive and nothing changes.
  if (g < h) m -= h - g;
  if (m <= 0) return;
  // X loses m at its end, Z at its start.
  zcoord_tag xe = endof(x), zs = startof(z);
  const zcoord_tag dx = directionat(x, true), dz = directionat(z, false);
  xe = {xe.x - m * dx.x, xe.y - m * dx.y};
  zs = {zs.x + m * dz.x, zs.y + m * dz.y};
  setitemend(1, &xe, x);
  setitemend(2, &zs, z);
  setitemend(2, &xe, y);
  setitemend(1, &zs, y);
  std::vector<zitem*> keep;
  // An item used up by the shortening is dropped here; Y already joins the new ends, so the
  // outline stays connected.
  for (zitem* it : v) {
    if ((it == x || it == z) && itemlength(it) < kTol) {
      it->next = nullptr;
      ideleteitem_impl(&it);
      continue;
    }
    keep.push_back(it);
  }
  relink(keep, piece);
}

// Appends a part to the growing piece and takes ownership of it, so the caller must not use or
// free the part afterwards. Overlaps near the joint are resolved first, from the piece's side and
// then from the part's; if neither applies, the ends are extended to meet or bridged by a line.
void joinPieceEnd(float sepwidth, float connlength, zitem** piece, zitem* part) {
  if (part == nullptr) return;
  if (*piece == nullptr) {
    *piece = part;
    return;
  }
  // 1. The part's first item comes back onto the piece near its end: the
  // piece is cut back there and the item starts there.
  {
    zitem* first = part;
    const float lf = itemlength(first), lp = listlength(*piece);
    zcoord_tag q{};
    float pos = 0;
    zitem* on = nearestitem(*piece, endof(first), &q, &pos);
    const float d = on != nullptr ? dist(q, endof(first)) : 1e30f;
    // With an item and a connector both 100 long, the item's end must come within 8 of the piece.
    // The meeting point must also lie beyond the first 30 percent of the piece and within 120 of
    // its end, so an outline that passes close by elsewhere is not cut.
    if (first->type == ITEM_LINE && d < 0.3f * lf && d < 0.08f * connlength && pos > 0.3f * lp && pos > lp - 1.2f * lf) {
      zitem* rest = cutchainatpoint(q, piece);
      laserpath::freechain(&rest);
      const zcoord_tag fe = endof(first);
      zitem* straight = laserpath::straightcopy(first, q, fe);
      straight->next = first->next;
      first->next = nullptr;
      ideleteitem_impl(&first);
      part = straight;
      laserpath::append(piece, part);
      return;
    }
  }
  // 2. The piece's last item starts on the part near its start: the part is
  // cut to begin there and the item ends there.
  {
    zitem* last = laserpath::tailof(*piece);
    const float ll = itemlength(last), lpart = listlength(part);
    zcoord_tag q{};
    float pos = 0;
    zitem* on = nearestitem(part, startof(last), &q, &pos);
    const float d = on != nullptr ? dist(q, startof(last)) : 1e30f;
    if (last->type == ITEM_LINE && d < 0.3f * ll && d < 0.3f * connlength && pos < lpart - 0.3f * lpart &&
        pos < 1.2f * ll) {
      // Here the part behind the cut is kept and the front freed, the reverse of case 1, where the
      // piece keeps its front.
      zitem* tail = cutchainatpoint(q, &part);
      if (tail == nullptr) {
        tail = part;  // the point was the part's start: nothing to cut
      } else {
        laserpath::freechain(&part);
      }
      if (tail != nullptr) {
        const zcoord_tag ls = startof(last);
        zitem* straight = laserpath::straightcopy(last, ls, q);
        // The links run forward only, so the item's predecessor is found by walking; using the
        // address of the link also covers a piece of one item.
        zitem** link = piece;
        while (*link != last) link = &(*link)->next;
        *link = straight;
        ideleteitem_impl(&last);
        laserpath::append(piece, tail);
        return;
      }
      return;
    }
  }
  zitem* last = laserpath::tailof(*piece);
  zitem* first = part;
  const zcoord_tag le = endof(last), fs = startof(first);
  if (!same(le, fs)) {
    int16_t c = 0;
    zcoord_tag q1{}, q2{};
    if (last->type == ITEM_LINE && first->type == ITEM_LINE)
      intwithin(&asline(last)->geom, &asline(first)->geom, 2 * sepwidth, &c, &q1, &q2);
    // Of two intersections the one nearer the piece's end is the wanted corner.
    if (c > 1 && dist(q2, le) < dist(q1, le)) q1 = q2;
    // With a separator width of 2 the corner may lie up to about 4 from both ends; farther away, a
    // plain connecting line is put in instead of a long spike.
    if (c > 0 && dist(q1, le) < 2 * sepwidth + kTol && dist(q1, fs) < 2 * sepwidth + kTol) {
      setitemend(1, &q1, last);
      setitemend(2, &q1, first);
    } else {
      laserpath::append(piece, newline(le, fs, kInnerCode));
    }
  }
  if (part != *piece) laserpath::append(piece, part);
}

// For each marked rule line, strips that have long sides beginning at the mark are combined with a
// rectangle laid across them, which can divide a strip into two groups. Strips without a positive
// width are left alone.
void cutStripsAtMarkedLines(const zRubberTypeSelect* sels, int selcount, const zrubbercontext* layout,
                            zitemgroup** strips) {
  if (layout == nullptr || strips == nullptr) return;
  for (const zitem* mk = layout->striprules; mk != nullptr; mk = mk->next) {
    if (laserpath::markof(mk) == 0) continue;
    const zcoord_tag m = startof(mk);
    const zcoord_tag t = directionat(mk, false);
    const zcoord_tag n{-t.y, t.x};
    for (zitemgroup* g = *strips; g != nullptr; g = g->next) {
      const float w = sels != nullptr && g->selIndex >= 0 && g->selIndex < selcount ? sels[g->selIndex].stripWidth : 0;
      if (w <= 0 || g->items == nullptr) continue;
      const zitem* a = nullptr;
      const zitem* b = nullptr;
      for (const zitem* it = g->items; it != nullptr; it = it->next) {
        // Looks for the strip's two long sides at the mark: a starts there and runs with the
        // mark's direction, b ends there and runs against it. Both must be longer than the strip
        // width, which excludes the end edges, and lie within 4 of the mark.
        if (!isstraight(it) || !(itemlength(it) > w + kTol)) continue;
        const zcoord_tag d = directionat(it, false);
        if (dist(startof(it), m) < 4 && dot(d, t) > 0.99f) a = it;
        if (dist(endof(it), m) < 4 && dot(d, t) < -0.99f) b = it;
      }
      if (a == nullptr && b == nullptr) continue;
      zcoord_tag pa{}, pb{};
      if (a != nullptr) {
        const zcoord_tag d = directionat(a, false), s = startof(a);
        // Measured one strip width from the mark along the side; for b, which runs towards the
        // mark, the step goes backwards from its end.
        pa = {s.x + w * d.x, s.y + w * d.y};
      }
      if (b != nullptr) {
        const zcoord_tag d = directionat(b, false), e = endof(b);
        pb = {e.x - w * d.x, e.y - w * d.y};
      }
      // With one side found, its point serves for both, and the margin below still gives the
      // rectangle a width.
      if (a == nullptr) pa = pb;
      if (b == nullptr) pb = pa;
      const float na = dot(n, pa), nb = dot(n, pb), ta = dot(t, pa), tb = dot(t, pb);
      // The rectangle reaches w + 1 past both sides. With w = 10 and sides at 0 and 30 across the
      // mark, it spans -11 to 41, and it extends 40 along the mark from the nearer point.
      const float n0 = std::min(na, nb) - (w + 1), n1 = std::max(na, nb) + (w + 1);
      const float t0 = std::min(ta, tb), t1 = t0 + 40;
      auto corner = [&](float u, float v) { return zcoord_tag{u * t.x + v * n.x, u * t.y + v * n.y}; };
      const zcoord_tag c[4] = {corner(t0, n0), corner(t1, n0), corner(t1, n1), corner(t0, n1)};
      zitem* rect = nullptr;
      for (int k = 0; k < 4; ++k) laserpath::append(&rect, newline(c[k], c[(k + 1) % 4], kInnerCode));
      zholesec* result = nullptr;
      combineloops(rect, nullptr, laserpath::copychain(g->items), nullptr, 2, &result);
      clearmsg();
      laserpath::freechain(&rect);
      // The group's items are replaced only when the combination gave a loop, so an empty result
      // leaves the strip as it was.
      if (result != nullptr && result->items != nullptr) {
        laserpath::freechain(&g->items);
        g->items = laserpath::copychain(result->items);
        refreshedgegroup(g);
        if (result->next != nullptr && result->next->items != nullptr) {
          zitemgroup* x = copyedgegroup(g, laserpath::copychain(result->next->items));
          // The second loop gets a group right behind this one, and the walk steps over it for the
          // current mark. The next mark starts from the list's head and so sees both.
          x->next = g->next;
          g->next = x;
          g = x;
        }
      }
      deletelooplist(&result);
    }
  }
}

// Takes ownership of the piece and adds it to the strips as a new group.
void storeRubberPiece(const zRubberTypeSelect* sels, int selcount, zitem* piece, int selindex, int edgeclass,
                      int edgekind, zitemgroup** strips) {
  if (piece == nullptr) return;
  {
    // The piece is taken back as the loops its items form; a piece that
    // forms no loop is kept as it came rather than lost.
    zitemtree* tree = nullptr;
    treeadditems(nullptr, icopyitemlist_impl(piece, nullptr), 1, &tree);
    zitem* gaps = nullptr;
    float gross = 0, net = 0;
    int32_t open = 0;
    zholesec* loops = nullptr;
    int16_t count = 0, stroke = 0;
    // Messages from loop forming are cleared only if there were none before, so an earlier message
    // is not lost.
    const bool wasok = msgok();
    formloops(7, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
    if (wasok) clearmsg();
    idelitemlist_impl(&gaps);
    ideletetree_impl(&tree);
    zitem* formed = loops != nullptr ? copyloopitems(loops) : nullptr;
    deletelooplist(&loops);
    if (formed != nullptr) {
      idelitemlist_impl(&piece);
      piece = formed;
    }
  }
  zitemgroup* g = newedgegroup();
  g->items = piece;
  g->selIndex = static_cast<int16_t>(selindex);
  // Becomes -1 when the selection index has no entry in the table.
  g->typeCode = static_cast<int16_t>(selectiontype(sels, selcount, selindex));
  g->edgeClass = edgeclass;
  g->edgeKind = edgekind;
  refreshedgegroup(g);
  appenditemgroup(g, strips);
}

// Takes over both O and S: the caller's O pointer is cleared at once and S is freed on all paths,
// so neither may be used afterwards. The traced chain is just copied from. The returned groups
// belong to the caller; null means that no strip came about.
zitemgroup* buildRubberStrips(zdoc_tag* doc, const zRubberParams* params, const zRubberType* types, int typecount,
                              const zRubberTypeSelect* sels, int selcount, const float* table,
                              const zrubbercontext* layout, zitem* traced, float widthlimit, zitem** outerref,
                              zitem* inner, int edgeclass, int edgekind) {
  zitem* outer = outerref != nullptr ? *outerref : nullptr;
  if (outerref != nullptr) *outerref = nullptr;
  if (outer == nullptr) {
    laserpath::freechain(&inner);
    return nullptr;
  }
  // An O with breaks consists of several runs and is treated as closed; it gets no separators and
  // goes to step 11. An open O without S cannot bound a strip and ends the work here.
  const bool broken = hasbreaks(outer);
  const bool closed = broken || endsmeet(outer);
  if (!closed && inner == nullptr) {
    laserpath::freechain(&outer);
    return nullptr;
  }
  const float sepw = params != nullptr ? params->separatorWidth : 0;
  const float minpiece = params != nullptr ? params->minPieceLength : 0;
  // 2. The outside flag.
  bool outside = false;
  if (endsmeet(outer) && !broken && inner != nullptr && calcchainarea(outer) < 0)
    outside = outsideOneUps(layout, outer);
  // 3, 4. No-rubber stretches.
  if (inner != nullptr) {
    // The order matters: S is divided by O's gaps first, then O by S's, and only then are O's gaps
    // judged, since the match needs the final items of both chains.
    alignNoRubberSides(&outer, &inner, widthlimit);
    splitOuterGap(&outer, inner);
    dropUnmatchedGaps(widthlimit, outer, inner);
  }
  // Taken after the recoding, so gaps that were dropped do not count in the mean length h. Gaps of
  // 6 and 10 give h = 8, the length fitNoRubberEnd leaves.
  zitem* gaps = noRubberItems(outer);
  float h = 0;
  {
    int n = 0;
    for (zitem* g = gaps; g != nullptr; g = g->next, ++n) h += itemlength(g);
    if (n > 0) h /= static_cast<float>(n);
  }
  zitemgroup* strips = nullptr;
  std::vector<zseparator> seps;
  const bool ring = endsmeet(outer);
  if (inner != nullptr && !broken) {
    // 6. Separators where the selection changes.
    std::vector<zitem*> ov = itemsof(outer);
    size_t n2 = ov.size();
    for (size_t k = 0; k < n2; ++k) {
      // On an open O the last item has no follower, so its end is no joint.
      if (k + 1 == n2 && !ring) break;
      zitem* p = ov[k];
      zitem* q = ov[(k + 1) % n2];
      const int cp = codeof(p), cq = codeof(q);
      const bool pp = profiletwo(types, typecount, selectiontype(sels, selcount, cp));
      const bool pq = profiletwo(types, typecount, selectiontype(sels, selcount, cq));
      // A joint between equal codes needs no separator unless the profile is 2, in which case each
      // such joint gets one.
      if (cp == cq && !pp) continue;
      const zcoord_tag x = endof(p);
      zseparator sep{p, nullptr, nullptr, false, false, static_cast<int16_t>(cp)};
      zcoord_tag qp{};
      zitem* hitem = nullptr;
      bool lean = false;
      if (cp == kNoRubberCode || cq == kNoRubberCode) {
        // Next to a gap the separator must land on the matching end of S's gap item: its end when
        // the gap lies before X, its start when the gap follows.
        hitem = nearestItemOfCode(inner, x, kNoRubberCode);
        if (hitem == nullptr) continue;
        qp = cp == kNoRubberCode ? endof(hitem) : startof(hitem);
        sep.side = cp == kNoRubberCode;
      } else {
        float d1 = 0, d2 = 0;
        zcoord_tag q1{}, q2{};
        zitem* any = findInnerPoint(outer, x, -1, inner, &q1, &d1);
        hitem = any;
        qp = q1;
        // When exactly one side has profile 2, S's item of that side's code is preferred, even if
        // farther: with the nearest point at 5 it is accepted up to 10.
        if (pp != pq) {
          zitem* own = findInnerPoint(outer, x, pp ? cp : cq, inner, &q2, &d2);
          if (own != nullptr && codeof(own) == (pp ? cp : cq) && d2 <= 2 * d1) {
            hitem = own;
            qp = q2;
          }
        }
        if (hitem == nullptr) continue;
      }
      {
        // d, e. Where X lies well along a no-rubber item of S, or q' lies
        // well inside its item, the separator lands on an exact vertex there;
        // otherwise it may lean towards one side.
        const float dp = distto(p, qp), dq = distto(q, qp);
        float pos = 0;
        zcoord_tag f{};
        distto(hitem, x, &f, &pos);
        const float lh = itemlength(hitem);
        const bool gapitem = codeof(hitem) == kNoRubberCode;
        if (gapitem && pos > 1.0f && pos < lh - 1.0f) {
          qp = f;
          splitat(hitem, pos);
        } else if (dp + dq < dist(qp, startof(hitem)) && dp + dq < dist(qp, endof(hitem))) {
          float at = 0;
          distto(hitem, qp, nullptr, &at);
          splitat(hitem, at);
        } else if (pp != pq) {
          // For dp = 20 and dq = 8 the separator leans towards p; for dp = 3 and dq = 8 towards q.
          // In between it stays straight.
          if (dp > 2 * dq) {
            sep.side = true;
            lean = true;
          } else if (dp < dq / 2) {
            sep.side = false;
            lean = true;
          }
        }
      }
      // c. A straight line to q' would cross when q' lies nearer to both
      // outer items than to X.
      const bool wouldcross = dist(x, qp) > distto(p, qp) + kTol && dist(x, qp) > distto(q, qp) + kTol;
      // f. The inner item the separator reaches: the one ending nearest q'.
      zitem* prv = itemEndingNear(inner, qp);
      bool outersplit = false;
      if (!lean) {
        // Ends on the vertex of S nearest to q' instead of q' itself, because stretch copies whole
        // items and a piece can therefore start and end only at vertices.
        sep.connector = newline(x, endof(prv), kInnerCode);
      } else {
        // Bent: along the leaning side, then on to q'.
        zitem* side = sep.side ? prv : (prv->next != nullptr ? prv->next : inner);
        zitem* along = sep.side ? p : q;
        zcoord_tag f{};
        float fpos = 0;
        const float fd = distto(side, x, &f, &fpos);
        if (!wouldcross) {
          // An exact vertex on S where the separator lands; the two parts
          // keep the codes of the pieces on either side of it.
          if (fpos > kTol && fpos < itemlength(side) - kTol && splitat(side, fpos)) {
            setcode(side, cp);
            setcode(side->next, cq);
          }
          sep.connector = newline(x, f, kInnerCode);
        } else {
          // The line from the foot to q' drawn back onto the leaning outer
          // item: the separator starts where it meets it, when that is not
          // too far behind the foot nor too near q'.
          const float span = dist(f, qp);
          zcoord_tag m{};
          bool meets = false;
          if (span > kTol && fd < 1e29f) {
            const zcoord_tag u{(qp.x - f.x) / span, (qp.y - f.y) / span};
            // Long enough in both directions to meet the leaning item if it lies within the range
            // tested below.
            const float reach = span + 2 * fd + 10;
            const zcoord_tag a{f.x - u.x * reach, f.y - u.y * reach}, b{f.x + u.x * reach, f.y + u.y * reach};
            zgeomline line{};
            makegeomline(&a, &b, &line);
            line.radius = -1;
            calcgeomlength(&line);
            int16_t hits = 0;
            zcoord_tag h1{}, h2{};
            if (along->type == ITEM_LINE) iintersect_impl(&line, &asline(along)->geom, &hits, &h1, &h2);
            // Limits along the line, with 0 at the foot: for fd = 10 and span = 30 a meeting point
            // counts between about -8.4 and 29.9.
            const float lo = -0.83909963f * fd, hi = span - 0.1f;  // tan 40 degrees
            for (int k2 = 0; k2 < hits && !meets; ++k2) {
              const zcoord_tag c = k2 == 0 ? h1 : h2;
              const float t = (c.x - f.x) * u.x + (c.y - f.y) * u.y;
              if (distto(along, c) < kTol && t > lo && t < hi) {
                m = c;
                meets = true;
              }
            }
          }
          float mpos = 0;
          if (meets) distto(along, m, nullptr, &mpos);
          if (meets && mpos > kTol && mpos < itemlength(along) - kTol && splitat(along, mpos)) {
            // The stretch between the meeting point and X changes sides.
            if (along == p)
              setcode(p->next, cq);
            else
              setcode(q, cp);
            outersplit = true;
            sep.connector = newline(m, qp, kInnerCode);
          } else {
            sep.connector = newline(x, f, kInnerCode);
            laserpath::append(&sep.connector, newline(f, qp, kInnerCode));
          }
        }
        sep.bent = true;
      }
      seps.push_back(sep);
      if (outersplit) {
        // The new joint on O already carries this separator.
        ov = itemsof(outer);
        // The item list is read again because the split added one. Skipping the next index passes
        // over the joint between the two items that now share a code; with profile 2 it would
        // otherwise get a second separator.
        n2 = ov.size();
        ++k;
      }
    }
    // 7. The items at each connector's ends taken afresh.
    for (zseparator& s : seps) {
      // Splits made for later separators leave an item's address with its front part, so a stored
      // item may now end elsewhere. The connector's end points are still right and serve to find
      // the items again.
      s.outerItem = itemEndingNear(outer, laserpath::chainstart(s.connector));
      s.innerItem = itemEndingNear(inner, laserpath::chainend(s.connector));
    }
    // 8. Clean-up.
    const float olen = listlength(outer), ilen = listlength(inner);
    // The connector goes first, as erasing the entry frees nothing it points to.
    auto removeat = [&](size_t k) {
      laserpath::freechain(&seps[k].connector);
      seps.erase(seps.begin() + static_cast<long>(k));
    };
    bool changed = true;
    // One separator is removed per pass and the checks start over, since a removal shifts the
    // indices and gives the others new neighbours.
    for (int pass = 0; pass < 1000 && changed; ++pass) {
      changed = false;
      for (size_t k = 0; k < seps.size() && !changed; ++k) {
        const zcoord_tag a = laserpath::chainstart(seps[k].connector), b = laserpath::chainend(seps[k].connector);
        if (crossesstrictly(a, b, outer) || crossesstrictly(a, b, inner)) {
          removeat(k);
          changed = true;
        }
      }
      const size_t ns = seps.size();
      // On a ring the last separator is also paired with the first: three separators give three
      // pairs, against two on an open chain.
      for (size_t k = 0; k + 1 < ns + (ring && ns > 1 ? 1 : 0) && !changed; ++k) {
        const size_t j = (k + 1) % ns;
        if (seps[k].innerItem != seps[j].innerItem) continue;
        const zcoord_tag e = endof(seps[k].innerItem);
        const float dk = dist(laserpath::chainstart(seps[k].connector), e);
        const float dj = dist(laserpath::chainstart(seps[j].connector), e);
        // Two separators on one vertex of S leave no inner stretch between them, so the one
        // starting farther from that vertex goes. The survivor carries the earlier one's code in
        // both cases, because the piece between them disappears and the earlier piece now ends
        // there.
        if (dk <= dj) {
          removeat(j);
        } else {
          seps[j].code = seps[k].code;
          removeat(k);
        }
        changed = true;
      }
      for (size_t k = 0; k + 1 < seps.size() && !changed; ++k) {
        const float si = endposition(inner, seps[k + 1].innerItem) - endposition(inner, seps[k].innerItem);
        const float so = endposition(outer, seps[k + 1].outerItem) - endposition(outer, seps[k].outerItem);
        const float sw = si < 0 ? si + ilen : si, ow = so < 0 ? so + olen : so;
        // Detects separators that run backwards on S. With S 100 long and vertices at 60 and then
        // 55, the stretch wraps to 95; if O's stretch is 10, 95 exceeds both 50 and 60 and the
        // earlier separator goes.
        if (sw > ilen / 2 && sw > ow + ilen / 2) {
          removeat(k);
          changed = true;
        }
      }
      // Short pieces are looked at only after the checks above find nothing more, so their lengths
      // are measured between separators that will stay.
      if (changed) continue;
      const size_t m = seps.size();
      float best = 1e30f;
      size_t bk = m;
      for (size_t k = 0; k + 1 < m + (ring && m > 1 ? 1 : 0); ++k) {
        const size_t j = (k + 1) % m;
        const int tk = selectiontype(sels, selcount, seps[k].code), tj = selectiontype(sels, selcount, seps[j].code);
        // A piece may be merged only with a neighbour of the same type, and neither profile 2
        // pieces nor gaps are merged.
        if (tk != tj || profiletwo(types, typecount, tk) || codeof(seps[j].outerItem) == kNoRubberCode) continue;
        float d = endposition(outer, seps[j].outerItem) - endposition(outer, seps[k].outerItem);
        if (d < 0) d += olen;
        if (d < best) {
          best = d;
          bk = k;
        }
      }
      // Just the shortest piece below the minimum goes in one pass, as merging it lengthens its
      // neighbour, which may then be long enough.
      if (bk < m && best < minpiece) {
        const size_t j = (bk + 1) % m;
        removeat(j == 0 ? bk : j);
        changed = true;
      }
    }
    // 9. Pieces between consecutive separators.
    const size_t ns = seps.size();
    if (ns > 0) {
      // Three separators cut a ring into three pieces and an open chain into four, the outer two
      // of which end at the chain's own ends.
      const size_t pieces = ring ? ns : ns + 1;
      for (size_t k = 0; k < pieces; ++k) {
        // On a ring piece k runs from separator k - 1 to separator k, so piece 0 begins at the
        // last one and crosses the chain's start.
        const zseparator* a = ring ? &seps[(k + ns - 1) % ns] : (k == 0 ? nullptr : &seps[k - 1]);
        const zseparator* b = ring ? &seps[k] : (k == ns ? nullptr : &seps[k]);
        const zseparator* after = nullptr;
        if (b != nullptr) {
          const size_t bi = static_cast<size_t>(b - seps.data());
          if (ring || bi + 1 < ns) after = &seps[(bi + 1) % ns];
        }
        zitem* piece = outerPiece(outer, a, b);
        setcodes(piece, kOuterCode);
        cleanpointages(piece);
        const int code = b != nullptr ? b->code : codeof(laserpath::tailof(outer));
        const zcoord_tag towards = piece != nullptr ? startof(piece) : zcoord_tag{0, 0};
        // End connector.
        zitem* endc = b != nullptr ? laserpath::copychain(b->connector)
                                   : newline(laserpath::chainend(outer), laserpath::chainend(inner), kInnerCode);
        setcodes(endc, kInnerCode);
        zitem* endaside = nullptr;
        // The following separator carries the code of the piece that begins at b, so this asks
        // whether the neighbour is a gap. If so, the connector is not moved by the separator width
        // but kept aside for fitNoRubberEnd to recognise it in the piece.
        if (after != nullptr && after->code == kNoRubberCode) {
          endaside = laserpath::copychain(endc);
        } else if (b != nullptr) {
          const bool nextside = after != nullptr && after->side;
          const float d = b->bent && b->side != nextside ? (nextside ? sepw : 0) : sepw / 2;
          // For a straight separator both neighbours draw back by half the width: with a width of
          // 3 each moves 1.5 towards itself, which leaves 3 between them.
          shifttowards(endc, towards, d);
        }
        const float endlen = listlength(endc);
        joinPieceEnd(sepw, endlen, &piece, endc);
        // Inner stretch, reversed.
        zitem* in = innerPiece(inner, a, b);
        setcodes(in, kInnerCode);
        cleanpointages(in);
        // The piece went along O and has to come back along S, so the copied stretch is turned
        // round.
        reverseitemlist(&in);
        joinPieceEnd(sepw, endlen, &piece, in);
        // Start connector, reversed.
        zitem* startc = a != nullptr ? laserpath::copychain(a->connector)
                                     : newline(laserpath::chainstart(outer), laserpath::chainstart(inner), kInnerCode);
        setcodes(startc, kInnerCode);
        reverseitemlist(&startc);
        zitem* startaside = nullptr;
        if (a != nullptr && a->code == kNoRubberCode) {
          startaside = laserpath::copychain(startc);
        } else if (a != nullptr) {
          const bool nextside = b != nullptr && b->side;
          const float d = a->bent && a->side != nextside ? (nextside ? sepw : 0) : sepw / 2;
          zcoord_tag mid{};
          // The piece's start lies at this connector's own end on O and would not tell which side
          // the piece is on; the middle of its longest item does.
          zitem* pt = piece != nullptr ? longestitem(piece) : nullptr;
          if (pt != nullptr) igetmidpt_impl(pt, &mid);
          shifttowards(startc, pt != nullptr ? mid : towards, d);
        }
        const float startlen = listlength(startc);
        joinPieceEnd(sepw, startlen, &piece, startc);
        // The joins can leave the outline open; it has to be closed before the steps below, which
        // treat the items as a cycle.
        if (piece != nullptr && !same(endof(laserpath::tailof(piece)), startof(piece))) {
          zitem* close = newline(endof(laserpath::tailof(piece)), startof(piece), kInnerCode);
          laserpath::append(&piece, close);
        }
        if (endaside != nullptr) fitNoRubberEnd(&piece, h, endaside, false);
        if (startaside != nullptr) fitNoRubberEnd(&piece, h, startaside, true);
        laserpath::freechain(&endaside);
        laserpath::freechain(&startaside);
        // Gaps go through the same assembly but are not stored; their piece is freed here.
        if (code == kNoRubberCode || piece == nullptr) {
          laserpath::freechain(&piece);
          continue;
        }
        checkoffsetoutline(true, false, edgeclass, false, nullptr, &piece);
        if (piece == nullptr) continue;
        trimShortConnectors(startlen, &piece);
        storeRubberPiece(sels, selcount, piece, code, edgeclass, edgekind, &strips);
      }
      // 10. Strips that run out to the board edge.
      if (gaps != nullptr && edgeclass != 4 && params != nullptr && params->boardEdgeMode < 2)
        trimStripsAtBoardEdge(doc, params, layout, sels, selcount, widthlimit, gaps, &strips);
    }
  }
  // Reached when O has breaks, when S is missing and when no separator was set or survived.
  if (seps.empty()) {
    // 11. One piece of the dominant code.
    std::vector<int> codes;
    std::vector<float> sums;
    for (zitem* it = outer; it != nullptr; it = it->next) {
      const auto f = std::find(codes.begin(), codes.end(), codeof(it));
      if (f == codes.end()) {
        codes.push_back(codeof(it));
        sums.push_back(itemlength(it));
      } else {
        sums[f - codes.begin()] += itemlength(it);
      }
    }
    size_t top = 0;
    for (size_t k = 1; k < sums.size(); ++k)
      if (sums[k] > sums[top]) top = k;
    // The code with the greatest total length along O; on a tie the one met first stays, because
    // the comparison is strict.
    const int dominant = codes.empty() ? -1 : codes[top];
    if (traced != nullptr && dominant >= 0) {
      const int dt = selectiontype(sels, selcount, dominant);
      float others = 0;
      for (zitem* it = outer; it != nullptr; it = it->next)
        if (selectiontype(sels, selcount, codeof(it)) != dt) others += itemlength(it);
      // O was made with differing types, but one piece can have just one. The traced chain is
      // offset again with all items set to the dominant code; if that gives nothing, the old O is
      // kept.
      if (others >= kTol) {
        zitem* copy = laserpath::copychain(traced);
        setcodes(copy, dominant);
        float largest = 0;
        zitem* again = offsetrubberedges(params, sels, table, nullptr, nullptr, edgeclass, 1, copy, &largest, selcount);
        clearmsg();
        laserpath::freechain(&copy);
        if (again != nullptr) {
          laserpath::freechain(&outer);
          outer = again;
        }
      }
    }
    if (dominant != kNoRubberCode && dominant >= 0) {
      zitem* piece = laserpath::copychain(outer);
      setcodes(piece, kOuterCode);
      cleanpointages(piece);
      if (inner != nullptr) {
        zitem* in = laserpath::copychain(inner);
        setcodes(in, kInnerCode);
        cleanpointages(in);
        if (!endsmeet(piece) && !broken) {
          // Both chains' ends are read before S is reversed, which would swap its ends. The piece
          // becomes O, a line across, S backwards and a line back to O's start.
          const zcoord_tag oe = laserpath::chainend(piece), os = laserpath::chainstart(piece);
          const zcoord_tag ie = laserpath::chainend(in), is = laserpath::chainstart(in);
          laserpath::append(&piece, newline(oe, ie, kInnerCode));
          reverseitemlist(&in);
          laserpath::append(&piece, in);
          laserpath::append(&piece, newline(is, os, kInnerCode));
        } else {
          const bool inside = listlength(in) <= listlength(piece);
          // Gives the two outlines opposite directions: the longer ends up with positive area and
          // the shorter with negative area. If S is the shorter and both areas are positive, only
          // S is reversed, so the pair reads as an outline with a hole.
          if ((calcchainarea(in) > 0) == inside) reverseitemlist(&in);
          if ((calcchainarea(piece) < 0) == inside) reverseitemlist(&piece);
          if (inside && hasbreaks(piece)) {
            // O in several loops: each run of S goes to the first loop
            // holding its start (else the last), each loop its own piece.
            std::vector<zitem*> pieces = loopgroupsfromitems(piece);
            if (pieces.size() > 1) {
              laserpath::freechain(&piece);
              for (zitem* it = in; it != nullptr;) {
                zitem* head = it;
                while (it->next != nullptr && same(endof(it), startof(it->next))) it = it->next;
                zitem* next = it->next;
                it->next = nullptr;
                // The last loop is the fallback when no loop holds the run's start, so no run of S
                // is lost.
                size_t target = pieces.size() - 1;
                for (size_t k = 0; k < pieces.size(); ++k) {
                  zitemtree* tree = nullptr;
                  treeadditems(nullptr, laserpath::copychain(pieces[k]), 1, &tree);
                  const zcoord_tag p = startof(head);
                  const bool holds = tree != nullptr && pointinloop(&p, tree, kTol) == 1;
                  ideletetree_impl(&tree);
                  clearmsg();
                  if (holds) {
                    target = k;
                    break;
                  }
                }
                laserpath::append(&pieces[target], head);
                it = next;
              }
              in = nullptr;
              for (zitem* p : pieces) storeRubberPiece(sels, selcount, p, dominant, edgeclass, edgekind, &strips);
              piece = nullptr;
            } else {
              for (zitem* p : pieces) laserpath::freechain(&p);
              laserpath::append(&piece, in);
            }
          } else {
            laserpath::append(&piece, in);
          }
        }
      }
      if (piece != nullptr) storeRubberPiece(sels, selcount, piece, dominant, edgeclass, edgekind, &strips);
    }
  }
  // 12. The outside flag on every strip; strips cut at the marked lines.
  for (zitemgroup* g = strips; g != nullptr; g = g->next) g->outsideFlag = outside ? 1 : 0;
  cutStripsAtMarkedLines(sels, selcount, layout, &strips);
  // The strips were assembled from copies and new lines, so the separators, the gap copies and
  // both chains can be freed without touching them.
  freeseparators(seps);
  laserpath::freechain(&gaps);
  laserpath::freechain(&outer);
  laserpath::freechain(&inner);
  return strips;
}
