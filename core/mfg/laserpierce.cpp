// The laser process of a die's rules: the rules of each laser rule type are
// grouped into pieces that the beam cuts in one go, each piece gets a place
// to pierce the board (one of its ends, a joint, or a lead hole with a
// straight lead-in off the piece), and the pieces come back in an order
// that keeps the travel between them short.
//
// Pierce kinds: 0 none yet, -1 another piece's pierce point is used, 1 the
// start, 2 the end, 3 to 5 a joint or a point along the piece, 7 a lead hole
// off the start, 8 off the end.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/laserprocess.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/outgroups.h"
#include "core/mfg/outputrecords.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

// Tolerance for taking two points as one, tested per axis by same(), and also the margin that
// refreshextent() adds to each box.
constexpr float kSame = 0.005f;
constexpr float kJoinTolerance = 0.0254f;
constexpr int16_t kLeadInCode = 173;
constexpr int kSlotFirst = 140;
constexpr int kSlotLast = 169;
constexpr int kSlotKind = 5;

// One cut of the beam. It owns its items, and its lead-in until step 13 of laserprocessrules()
// links that in front of them. The piece lists hold bare pointers; the pieces themselves live in
// the owned vector until the records are made.
struct zpiece {
  zitem* items = nullptr;
  zsize_tag extent{};
  int type = 0;            // index into the laser rule type table
  int16_t code = 0;
  int16_t holecode = 0;
  float diameter = 0;
  // 0 is a short piece whose first line has pointage, 1 another short or middle one, 2 and 3 are
  // long. Classes 0 and 1 go to the short list, 2 and 3 to the long list. A piece cut by a slot is
  // set to 2 directly.
  int lengthclass = 0;
  int kind = 0;
  // Means something only when kind is not 0. For kind -1 it is a copy of the other piece's point,
  // taken when the sharing was set up.
  zcoord_tag pierce{};
  // Runs from the hole to the start of the piece; set together with kind 7 or 8.
  zitem* leadin = nullptr;
  zpiece* sharedwith = nullptr;  // kind -1: the piece whose pierce point is used
};

using zpieces = std::vector<zpiece*>;

// Compares per axis, not by distance: points 0.004 apart in both x and y are the same although
// they lie about 0.0057 apart.
bool same(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }

// An empty piece gives the origin, which could match a real point, so loops over pieces test items
// before they compare ends.
zcoord_tag startof(const zpiece* p) {
  zcoord_tag s{};
  if (p->items != nullptr) itemstartpt(p->items, &s);
  return s;
}
zcoord_tag endof(const zpiece* p) {
  zcoord_tag e{};
  if (p->items != nullptr) itemendpt(lastitem(p->items), &e);
  return e;
}
bool endsat(const zpiece* p, zcoord_tag q) { return same(startof(p), q) || same(endof(p), q); }
bool haspierce(const zpiece* p) { return p->kind != 0; }
// The pierce point of a piece that has one of its own (kind 1 and up).
bool ownpierceat(const zpiece* p, zcoord_tag q) { return p->kind >= 1 && same(p->pierce, q); }

bool firstpointage(const zpiece* p) {
  return p->items != nullptr && p->items->type == ITEM_LINE && asline(p->items)->pointage != 0;
}

// Must run again whenever the items change, since the searches skip pieces by this box. The margin
// keeps pieces that merely touch from being missed.
void refreshextent(zpiece* p) {
  itemlistextent(p->items, &p->extent);
  p->extent.xmin -= kSame;
  p->extent.xmax += kSame;
  p->extent.ymin -= kSame;
  p->extent.ymax += kSame;
}

// A cheap filter with a square of half side a. A box can meet a corner of the square and still be
// farther than a from the centre, so a measured distance has to follow.
bool meetssquare(const zsize_tag& e, zcoord_tag c, float a) {
  return e.xmin <= c.x + a && e.xmax >= c.x - a && e.ymin <= c.y + a && e.ymax >= c.y - a;
}

// Gives 1e30 for an empty list or when no item yields a projection, so a "nearer than" test then
// fails by itself.
float distancetoitems(const zitem* items, zcoord_tag q) {
  float best = 1e30f;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    zcoord_tag foot{};
    float pos = 0, d = 0;
    if (projpointitem(q, i, &foot, &pos, &d)) best = std::min(best, std::fabs(d));
  }
  return best;
}

// The piece nearest to the point within a, counting on the way the pieces
// of length class 1 or more that end there without a pierce point of their
// own elsewhere.
zpiece* piecesnear(zcoord_tag q, const zpieces& list, float a, int* count) {
  float best = 1e30f;
  zpiece* nearest = nullptr;
  if (count != nullptr) *count = 0;
  for (zpiece* p : list) {
    if (p->items == nullptr || !meetssquare(p->extent, q, a)) continue;
    // A piece looking for its own pierce ends at q and has none yet, so this branch also keeps it
    // from being found as its own neighbour.
    if (p->lengthclass >= 1 && endsat(p, q)) {
      if (!haspierce(p)) {
        if (count != nullptr) ++*count;
      } else if (same(p->pierce, q)) {
        if (count != nullptr) ++*count;
        best = 0.0f;
      } else {
        // It ends here but is pierced elsewhere, so a hole at q would land on it: it counts as an
        // obstacle at distance 0, which no later piece can beat.
        nearest = p;
        best = 0.0f;
      }
      continue;
    }
    const float d = distancetoitems(p->items, q);
    if (d < best) {
      best = d;
      nearest = p;
    }
  }
  return best <= a ? nearest : nullptr;
}

// Unlike piecesnear(), this makes no exception for pieces that end at the point. choosepierce()
// passes the short list while p is a long piece, so p cannot find itself.
zpiece* nearestpiece(zcoord_tag q, const zpieces& list, float diameter) {
  // A hole of diameter 2 searches 1.4 round its centre, a little more than its radius.
  const float a = 0.7f * diameter;
  float best = 1e30f;
  zpiece* nearest = nullptr;
  for (zpiece* p : list) {
    if (p->items == nullptr || !meetssquare(p->extent, q, a)) continue;
    const float d = distancetoitems(p->items, q);
    if (d < best) {
      best = d;
      nearest = p;
    }
  }
  return best <= a ? nearest : nullptr;
}

// Exactly two piece ends of the lists meet at the point.
bool junctionpoint(zcoord_tag q, const zpieces& a, const zpieces& b) {
  // The piece being asked about is counted as well, so 2 means one neighbour. Three pieces meeting
  // give 3 and are no junction here; a closed piece counts twice at its own joint.
  int n = 0;
  for (const zpieces* l : {&a, &b})
    for (const zpiece* p : *l) {
      if (p->items == nullptr) continue;
      if (same(startof(p), q)) ++n;
      if (same(endof(p), q)) ++n;
    }
  return n == 2;
}

// Pieces of length class 1 or more ending at the point, free or pierced
// there.
int endingat(zcoord_tag q, const zpieces& list) {
  int n = 0;
  for (const zpiece* p : list)
    if (p->items != nullptr && p->lengthclass >= 1 && endsat(p, q) && (!haspierce(p) || same(p->pierce, q))) ++n;
  return n;
}

// p takes the pierce point of the other piece, which keeps the larger hole.
void share(zpiece* p, zpiece* other) {
  // Callers pass an other piece with a kind of 1 or more, so sharing goes straight to a piece that
  // gets a hole. Kind -1 gets none in step 13, which is why the larger size has to move over: p
  // with 3 and other with 2 leave other with 3 and p's hole code.
  p->kind = -1;
  p->pierce = other->pierce;
  p->sharedwith = other;
  if (p->diameter > other->diameter) {
    other->diameter = p->diameter;
    other->holecode = p->holecode;
  }
}

// A piece of the list with its own pierce point at one of p's ends.
bool sharedpierce(zpiece* p, const zpieces& list) {
  // The first match in list order wins, and the start and end of p count alike.
  const zcoord_tag s = startof(p), e = endof(p);
  for (zpiece* o : list) {
    if (o == p || o->items == nullptr) continue;
    if (ownpierceat(o, s) || ownpierceat(o, e)) {
      share(p, o);
      return true;
    }
  }
  return false;
}

void pierceat(zpiece* p, int kind) {
  p->kind = kind;
  p->pierce = kind == 1 ? startof(p) : endof(p);
}

// Called for pieces of length class 1 without a pierce. Sharing comes first, then an end clear of
// other short pieces, then an end that is no junction, then the end where more pieces meet.
void chooseendpierce(zpiece* p, const zpieces& shorts, const zpieces& longs, const zlaserlimits& limits) {
  if (sharedpierce(p, shorts)) return;
  const float r = 0.7f * p->diameter;
  const zcoord_tag s = startof(p), e = endof(p);
  const bool nears = piecesnear(s, shorts, r, nullptr) != nullptr;
  const bool neare = piecesnear(e, shorts, r, nullptr) != nullptr;
  // With both ends obstructed the kind stays 0, and the second pass over the short pieces then
  // tries a lead hole or reports the piece.
  if (nears && neare) return;
  if (nears) return pierceat(p, 2);
  if (neare) return pierceat(p, 1);
  // With junctions 0 an end where just two pieces meet is avoided in favour of the opposite one.
  // The start is tested first, so a piece with junctions at both ends is pierced at its end.
  if (limits.junctions == 0) {
    if (junctionpoint(s, shorts, longs)) return pierceat(p, 2);
    if (junctionpoint(e, shorts, longs)) return pierceat(p, 1);
  }
  // The busier end serves more pieces with one hole, since later ones can share it. The piece
  // counts itself at both ends, which cancels out; the long pieces decide a tie, and after that
  // the start wins.
  int cs = endingat(s, shorts), ce = endingat(e, shorts);
  if (cs == ce) {
    cs = endingat(s, longs);
    ce = endingat(e, longs);
  }
  pierceat(p, ce < cs ? 1 : (cs < ce ? 2 : 1));
}

zcoord_tag tangentat(const zitem* i, bool atend) {
  zcoord_tag t{};
  itemtangentat(i, atend ? 1 : 0, &t);
  return t;
}

// The type code, pointage and bridge setting carry over from a line only. With a bezier or null as
// the model the new line keeps what newlineitem() gave it.
zitem* straightline(zcoord_tag from, zcoord_tag to, const zitem* like) {
  zlineitem* l = newlineitem(&from, &to);
  if (like != nullptr && like->type == ITEM_LINE) {
    const zlineitem* o = asline(like);
    l->typecode = o->typecode;
    l->pointage = o->pointage;
    l->bridgeset = o->bridgeset;
  }
  return l;
}

// A result of 1e30 means that no box meets the square of half side d round q. In placeleadin() the
// piece itself is in the short list, so its own items are measured too.
float clearance(zcoord_tag q, float d, const zpieces& shorts, const zpieces& longs) {
  float best = 1e30f;
  for (const zpieces* l : {&shorts, &longs})
    for (const zpiece* o : *l)
      if (o->items != nullptr && meetssquare(o->extent, q, d)) best = std::min(best, distancetoitems(o->items, q));
  return best;
}

// Tries a hole off each end, moving outwards in three steps and asking for less room at the last.
// With diameter 2 and clearance 5 the holes lie 6, 11 and 16 off the ends, and the room needed is
// 3.5, 3.5 and then 2.
void placeleadin(zpiece* p, const zpieces& shorts, const zpieces& longs, const zlaserlimits& limits,
                 zlaserprocesserrors* errors) {
  const float r = p->diameter / 2.0f, c = limits.leadinclearance;
  const zcoord_tag s = startof(p), e = endof(p);
  const zcoord_tag ts = tangentat(p->items, false), te = tangentat(lastitem(p->items), true);
  float cs = 0, ce = 0;
  zcoord_tag hs{}, he{};
  bool found = false;
  for (int k = 1; k <= 3 && !found; ++k) {
    const float d = r + k * c;
    // The start tangent points into the piece, so the hole lies against it; the end tangent points
    // out of the piece, so the hole lies along it.
    hs = {s.x - d * ts.x, s.y - d * ts.y};
    he = {e.x + d * te.x, e.y + d * te.y};
    cs = clearance(hs, d, shorts, longs);
    ce = clearance(he, d, shorts, longs);
    const float need = k == 3 ? r + 0.2f * c : r + c / 2.0f;
    found = cs > need || ce > need;
  }
  // Taken before a possible reversal, so the lead-in copies the line settings of the item that was
  // first originally.
  zitem* first = p->items;
  if (!found) {
    if (errors != nullptr) {
      // Reports the roomier of the two lead-ins from the last try. The kind stays 0, so the piece
      // is still output, but without a hole or a lead-in.
      const bool off = cs > ce - kSame;
      addlaserprocesserror(14, straightline(off ? hs : he, off ? s : e, first), errors);
    }
    return;
  }
  zcoord_tag hole{};
  // The end with more room wins; within kSame of each other the start is preferred, which saves
  // turning the piece.
  if (cs > ce - kSame) {
    p->kind = 7;
    hole = hs;
  } else {
    p->kind = 8;
    hole = he;
    // After turning, the old end is the start, so the lead-in built below leads from the hole into
    // the first item for both kinds.
    reverseitemlist(&p->items);
  }
  p->pierce = hole;
  p->leadin = straightline(hole, startof(p), first);
}

// Up to three places along the piece, best first: the joints between its
// longest neighbouring items, then points of its longest item.
int piercecandidates(const zpiece* p, zcoord_tag out[3]) {
  // A joint rates as the shorter of its two items. Items of 10, 4, 8 and 20 give joints rated 4, 4
  // and 8, and the order out is 8 first, then the two 4s as they come.
  float rating[3] = {-1, -1, -1};
  int n = 0;
  for (const zitem* i = p->items; i != nullptr && i->next != nullptr; i = i->next) {
    const float r = std::min(itemlength(i), itemlength(i->next));
    zcoord_tag j{};
    itemendpt(i, &j);
    int at = n;
    while (at > 0 && r > rating[at - 1]) --at;
    // All three places are taken by joints at least as good, so this one is dropped.
    if (at >= 3) continue;
    // Moves the lower rated places down by one; when three are filled the last falls out.
    for (int k = std::min(n, 2); k > at; --k) {
      rating[k] = rating[k - 1];
      out[k] = out[k - 1];
    }
    rating[at] = r;
    out[at] = j;
    if (n < 3) ++n;
  }
  const zitem* longest = nullptr;
  for (const zitem* i = p->items; i != nullptr; i = i->next)
    if (longest == nullptr || itemlength(i) > itemlength(longest)) longest = i;
  const float parts[3] = {0.5f, 0.25f, 0.75f};
  // Free places are filled from the longest item if it is a line: a single line of length 100
  // gives 50, 25 and 75. A longest item that is a bezier adds none, so the count can be 0.
  for (int k = 0; n < 3 && longest != nullptr && longest->type == ITEM_LINE; ++k) {
    const zgeomline& g = asline(longest)->geom;
    ipointonline_impl(&g, parts[k] * g.length, &out[n]);
    ++n;
  }
  return n;
}

// Another long piece has an end near the place (not at it) on this piece.
bool crowdedpoint(const zpiece* p, zcoord_tag q, const zpieces& longs) {
  // Holes of diameter 2 look 2.6 round the place. An end exactly at the place is left out because
  // a hole there could be shared with that piece.
  const float a = 1.3f * p->diameter;
  for (const zpiece* o : longs) {
    if (o == p || o->items == nullptr) continue;
    for (const zcoord_tag end : {startof(o), endof(o)}) {
      if (same(end, q) || pointdistance(end, q) > a) continue;
      if (distancetoitems(p->items, end) < kSame) return true;
    }
  }
  return false;
}

// Tries the start, the end and then the candidates, so place k becomes kind k + 1, from 1 to 5. A
// piece that finds no place, such as a single bezier with both ends refused, leaves with kind 0.
void choosepierce(zpiece* p, const zpieces& shorts, const zpieces& longs, const zlaserlimits& limits) {
  zcoord_tag places[5];
  places[0] = startof(p);
  places[1] = endof(p);
  zcoord_tag cands[3];
  const int n = piercecandidates(p, cands);
  for (int k = 0; k < n; ++k) places[2 + k] = cands[k];
  const int last = 2 + n;
  for (int k = 0; k < last; ++k) {
    const zcoord_tag q = places[k];
    zpiece* near = nearestpiece(q, shorts, p->diameter);
    // The nearest short piece is already pierced here, so its hole serves both and a second one is
    // not needed.
    if (near != nullptr && ownpierceat(near, q)) {
      share(p, near);
      return;
    }
    const bool passed = near != nullptr;
    if (k < 2) {
      if (passed || crowdedpoint(p, q, longs)) continue;
      if (limits.junctions == 0 && junctionpoint(q, shorts, longs)) continue;
    } else if (passed && k + 1 < last) {
      continue;
    }
    p->kind = k + 1;
    p->pierce = q;
    return;
  }
}

// A long piece pierced at one end gives up that point when a later long piece is pierced at its
// other end, which saves a hole.
void sharepiercepoint(const zpieces& longs) {
  for (size_t a = 0; a < longs.size(); ++a) {
    zpiece* p = longs[a];
    if ((p->kind != 1 && p->kind != 2) || p->lengthclass == 3 || p->items == nullptr) continue;
    // Other pieces may already start from p's hole. If p gave it up they would be left with no
    // hole, so such a p keeps its point.
    bool sharedby = false;
    for (const zpiece* o : longs)
      if (o->kind == -1 && o->sharedwith == p) sharedby = true;
    if (sharedby) continue;
    const zcoord_tag other = p->kind == 1 ? endof(p) : startof(p);
    zpiece* giver = nullptr;
    // Only pieces further down the list can give, so two pieces cannot end up sharing with each
    // other. With several matches the last one is used.
    for (size_t b = a + 1; b < longs.size(); ++b)
      if (longs[b]->kind >= 1 && same(longs[b]->pierce, other)) giver = longs[b];
    if (giver != nullptr) share(p, giver);
  }
}

// Puts each short piece behind the piece of its own type where the travel is smallest. Pieces
// placed earlier in the loop count as neighbours for later ones, and a type not yet in the list
// goes to the back.
void insertshortpieces(const zpieces& shorts, zpieces* list) {
  for (zpiece* s : shorts) {
    if (s->items == nullptr) continue;
    const zcoord_tag ss = startof(s), se = endof(s);
    int at = -1;
    float best = 0;
    for (size_t k = 0; k < list->size(); ++k) {
      const zpiece* p = (*list)[k];
      if (p->type != s->type) continue;
      const float d1 = pointdistance(endof(p), ss);
      // Travel in and on to the next piece: 3 to reach s and 4 onwards make 7. Behind the last
      // piece there is no way on, so the way in counts double, here 6.
      const float sum = k + 1 < list->size() ? d1 + pointdistance(se, startof((*list)[k + 1])) : 2 * d1;
      if (at < 0 || sum < best) {
        at = static_cast<int>(k);
        best = sum;
      }
    }
    if (at < 0) {
      list->push_back(s);
    } else {
      list->insert(list->begin() + at + 1, s);
    }
  }
}

// The lead-in meets its own piece, and whatever joins it, at ownend, so a hit there is expected
// and ignored.
bool crossesaway(const zitem* leadin, const zitem* items, zcoord_tag ownend) {
  for (const zitem* i = items; i != nullptr; i = i->next) {
    int16_t n = 0;
    intentry hits[kMaxIntEntries];
    intitems(leadin, i, kSame, &n, hits);
    for (int k = 0; k < n; ++k)
      if (!same({hits[k].x, hits[k].y}, ownend)) return true;
  }
  return false;
}

// Only reports; the lead-in stays in use. It has to run before step 13, which moves the lead-in
// into the items and clears the pointer read here.
void checkleadins(const zpieces& list, zlaserprocesserrors* errors) {
  for (const zpiece* p : list) {
    if (p->leadin == nullptr) continue;
    zcoord_tag hole{}, end{};
    itemendpts(p->leadin, &hole, &end);
    bool bad = false;
    for (const zpiece* o : list) {
      if (o == p || o->items == nullptr) continue;
      if (crossesaway(p->leadin, o->items, end) || distancetoitems(o->items, hole) < 2.0f) {
        bad = true;
        break;
      }
    }
    if (bad && errors != nullptr) {
      // The report gets a copy because the original goes into the output with its piece.
      zitem* copy = icopyitem_impl(p->leadin);
      copy->next = nullptr;
      addlaserprocesserror(14, copy, errors);
    }
  }
}

// ---- Slots ------------------------------------------------------------

float slotwidthof(const ztoolentry* slots, int code) {
  if (slots == nullptr || code < kSlotFirst || code > kSlotLast) return 0;
  float w = 0;
  // The width is stored as the bit pattern of a float inside an integer field, so the bytes are
  // copied and the number is not converted. A pattern that is not finite counts as width 0.
  std::memcpy(&w, &slots[code - kSlotFirst].value, sizeof w);
  return std::isfinite(w) ? w : 0.0f;
}
bool isslotcode(const ztoolentry* slots, int code) {
  return slots != nullptr && code >= kSlotFirst && code <= kSlotLast && slots[code - kSlotFirst].kind == kSlotKind;
}

// The outline the slot's rule burns: its items reversed, cut back to a
// closed loop or closed by a straight line, turned counter-clockwise and
// grown by half the slot width.
zitem* slotoutline(const ztoolentry* slots, const zitem* piece) {
  const int code = static_cast<const zitemhdr*>(piece)->typecode;
  zitem* loop = icopyitemlist_impl(piece, nullptr);
  reverseitemlist(&loop);
  zcoord_tag s{};
  itemstartpt(loop, &s);
  // Stops at the first item that comes back to the start; what follows it would hang off the
  // closed loop, so it is freed.
  for (zitem* i = loop; i != nullptr; i = i->next) {
    zcoord_tag e{};
    itemendpt(i, &e);
    if (same(e, s)) {
      idelitemlist_impl(&i->next);
      i->next = nullptr;
      break;
    }
  }
  zitem* tail = lastitem(loop);
  zcoord_tag e{};
  itemendpt(tail, &e);
  if (!same(e, s)) tail->next = straightline(e, s, tail);
  const float half = slotwidthof(slots, code) / 2.0f;
  const float area = calcchainarea(loop);
  // The limit grows with the length of the loop: at a length of 100 an area below 0.5 counts as
  // none.
  if (std::fabs(area) < kSame * listlength(loop)) {
    // A rule that encloses nothing (a straight or folded-back slot rule):
    // its slot is the band of half the slot width round it, which the
    // offset of a loop without an inside cannot give.
    idelitemlist_impl(&loop);
    loop = icopyitemlist_impl(piece, nullptr);
    outlinechain(&loop, half);
  } else {
    // A negative area is a clockwise loop. It is turned first so that the positive offset goes
    // outwards and does not shrink the slot.
    if (area < 0.0f) reverseitemlist(&loop);
    offsetclosedchain(half, 0, &loop);
  }
  clearmsg();
  return loop;
}

// Takes away the parts of the pieces that lie on slots, then pierces what is left at an end away
// from the cut. Pieces cut away completely leave the list, and a piece cut in two adds one to
// owned.
void clipbyslots(const ztoolentry* slots, const std::vector<zitem*>& slotpieces, zpieces* pieces,
                 std::vector<std::unique_ptr<zpiece>>* owned) {
  struct zoutline {
    zitem* loop;
    zsize_tag extent;
  };
  std::vector<zoutline> outlines;
  for (const zitem* sp : slotpieces) {
    zitem* l = slotoutline(slots, sp);
    if (l == nullptr) continue;
    zsize_tag x{};
    itemlistextent(l, &x);
    outlines.push_back({l, x});
  }
  zpieces out;
  for (zpiece* p : *pieces) {
    // Length and ends from before clipping: the length tells whether anything was cut, the ends
    // which side survived.
    const float l0 = listlength(p->items);
    const zcoord_tag s = startof(p), e = endof(p);
    for (const zoutline& o : outlines) {
      if (p->items == nullptr) break;
      if (o.extent.xmin > p->extent.xmax || o.extent.xmax < p->extent.xmin || o.extent.ymin > p->extent.ymax ||
          o.extent.ymax < p->extent.ymin)
        continue;
      clipitemsbyloops(o.loop, 0, &p->items);
      clearmsg();
    }
    const float l1 = listlength(p->items);
    if (l1 >= l0 - kSame) {
      for (const zoutline& o : outlines) {
        const zsize_tag& x = o.extent;
        if (x.xmin - 2 > p->extent.xmax || x.xmax + 2 < p->extent.xmin || x.ymin - 2 > p->extent.ymax ||
            x.ymax + 2 < p->extent.ymin)
          continue;
        // Not cut, but an end lies within 2 of a slot, so the end farther from the outline is
        // pierced: 0.5 at the start and 30 at the end give kind 2. The first such outline decides.
        const float ds = distancetoitems(o.loop, s), de = distancetoitems(o.loop, e);
        if (ds < 2.0f || de < 2.0f) {
          p->kind = de > ds ? 2 : 1;
          p->pierce = de > ds ? e : s;
          break;
        }
      }
      out.push_back(p);
      continue;
    }
    if (l1 < kSame) {
      idelitemlist_impl(&p->items);
      continue;
    }
    refreshextent(p);
    // Set here because step 4 classes only pieces that still have kind 0.
    p->lengthclass = 2;
    const bool keeps = same(startof(p), s), keepe = same(endof(p), e);
    if (keeps && keepe) {
      // A slot cut a middle part out: two pieces, cut at the first gap.
      zitem* i = p->items;
      // Looks for the first place where one item does not start where the one before it ends. Any
      // further gaps stay inside the second piece.
      while (i->next != nullptr) {
        zcoord_tag a{}, b{};
        itemendpt(i, &a);
        itemstartpt(i->next, &b);
        if (!same(a, b)) break;
        i = i->next;
      }
      if (i->next != nullptr) {
        // Copies type, codes and diameter. For a moment both pieces point at the same items, until
        // the list is split just below; each must own only its part.
        auto second = std::make_unique<zpiece>(*p);
        second->items = i->next;
        i->next = nullptr;
        refreshextent(p);
        refreshextent(second.get());
        // Each half is pierced at its original outer end, away from the slot between them.
        p->kind = 1;
        p->pierce = s;
        second->kind = 2;
        second->pierce = e;
        out.push_back(p);
        out.push_back(second.get());
        owned->push_back(std::move(second));
        continue;
      }
      p->kind = 1;
      p->pierce = s;
    } else if (keeps) {
      p->kind = 1;
      p->pierce = s;
    } else {
      // The start was cut off. If the end was cut as well, this is the new end that clipping left.
      p->kind = 2;
      p->pierce = endof(p);
    }
    out.push_back(p);
  }
  for (zoutline& o : outlines) idelitemlist_impl(&o.loop);
  *pieces = out;
}

const zlaserruletype* entryof(const zlaserruletype* table, int count, int code) {
  for (int k = 0; k < count; ++k)
    if (table[k].code == code) return &table[k];
  return nullptr;
}
// Finds the first type with that hole code, so types sharing a code also share one list of holes.
const zlaserruletype* holeentryof(const zlaserruletype* table, int count, int code) {
  for (int k = 0; k < count; ++k)
    if (table[k].holecode == code) return &table[k];
  return nullptr;
}

bool laseritem(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

}  // namespace

// A bubble sort that relinks the records by ascending value. Only a strictly smaller value moves
// forward, so equal records keep their order, and with it the cutting order: 2, 0, 2, 1 becomes 0,
// 1, 2, 2.
void sortoutputrecords(zoutitemgroup** list) {
  if (list == nullptr) return;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (zoutitemgroup** link = list; *link != nullptr && (*link)->next != nullptr; link = &(*link)->next) {
      zoutitemgroup* a = *link;
      zoutitemgroup* b = a->next;
      if (b->value < a->value) {
        a->next = b->next;
        b->next = a;
        *link = b;
        swapped = true;
      }
    }
  }
}

// Replaces the list in records: the records of laser types are used up, the others return with the
// new ones. Null records end the call, while null limits, slots or errors are accepted.
void laserprocessrules(zdoc_tag* doc, const ztoolentry* slots, const zlaserruletype* table, int count,
                       const zlaserlimits* limits, int split, void* /*unused1*/, void* /*unused2*/,
                       zoutitemgroup** records, zlaserprocesserrors* errors) {
  if (records == nullptr) return;
  if (table == nullptr || count < 0) count = 0;
  count = std::min(count, kMaxLaserRuleTypes);
  const zlaserlimits none{};
  const zlaserlimits& lim = limits != nullptr ? *limits : none;

  // 1. The records of laser rule types give up their items, type by type.
  std::vector<zitem*> bytype(static_cast<size_t>(count), nullptr);
  zoutitemgroup* others = nullptr;
  zoutitemgroup** otherlink = &others;
  std::vector<zitem*> slotpieces;
  for (zoutitemgroup* r = *records; r != nullptr;) {
    zoutitemgroup* next = r->next;
    // Unlinked first, because the record is either appended to the other list or freed.
    r->next = nullptr;
    const zitem* first = r->items;
    const zlaserruletype* t = laseritem(first) && count > 0 ? entryof(table, count, static_cast<const zitemhdr*>(first)->typecode) : nullptr;
    // 2. Copies of the slot rules, whatever list their records go to.
    if (first != nullptr && isslotcode(slots, static_cast<const zitemhdr*>(first)->typecode)) slotpieces.push_back(icopyitemlist_impl(r->items, nullptr));
    if (t == nullptr) {
      *otherlink = r;
      otherlink = &r->next;
      r = next;
      continue;
    }
    const int k = static_cast<int>(t - table);
    for (zitem* i = r->items; i != nullptr; i = i->next) {
      if (i->type == ITEM_LINE) {
        // The record is freed below, so its value and pointage setting travel on the items. Step
        // 14 reads the value back from the first item, and firstpointage() reads the pointage to
        // decide on lead holes.
        asline(i)->bridgeset = static_cast<uint8_t>(r->value);
        asline(i)->pointage = static_cast<int16_t>(r->nopointage == 0 ? 1 : 0);
      } else if (i->type == ITEM_BEZIER) {
        asbezier(i)->flag = static_cast<uint8_t>(r->value);
        asbezier(i)->pointage = static_cast<int16_t>(r->nopointage == 0 ? 1 : 0);
      }
    }
    zitem* tail = lastitem(bytype[static_cast<size_t>(k)]);
    if (tail == nullptr) {
      bytype[static_cast<size_t>(k)] = r->items;
    } else {
      tail->next = r->items;
    }
    // Cleared so that freeing the record does not take along the items, which now belong to the
    // type's list.
    r->items = nullptr;
    freeoutgroups(&r);
    r = next;
  }
  *records = nullptr;

  // 3. Pieces of connected items, clipped by the slots.
  std::vector<std::unique_ptr<zpiece>> owned;
  zpieces all;
  for (int k = 0; k < count; ++k) {
    zitem* list = bytype[static_cast<size_t>(k)];
    if (list == nullptr) continue;
    std::vector<zitem*> chains;
    // The angle is in degrees in the table and passed on in radians, so 10 becomes about 0.1745.
    zitemgroup* groups = groupitemchains(doc, &list, 1, table[k].angle * 0.01745329f, kJoinTolerance);
    clearmsg();
    for (zitemgroup* g = groups; g != nullptr;) {
      zitemgroup* n = g->next;
      chains.push_back(g->items);
      g->items = nullptr;
      freeitemgroup(&g);
      g = n;
    }
    // Grouping refused: each item is a piece of its own.
    for (zitem* i = list; i != nullptr;) {
      zitem* n = i->next;
      i->next = nullptr;
      chains.push_back(i);
      i = n;
    }
    zpieces pieces;
    for (zitem* c : chains) {
      if (c == nullptr) continue;
      auto p = std::make_unique<zpiece>();
      p->items = c;
      p->type = k;
      p->code = table[k].code;
      p->holecode = table[k].holecode;
      p->diameter = table[k].holediameter;
      refreshextent(p.get());
      // The plain pointer is taken before ownership moves. It stays valid when owned grows,
      // because the piece itself does not move.
      pieces.push_back(p.get());
      owned.push_back(std::move(p));
    }
    if (!slotpieces.empty()) clipbyslots(slots, slotpieces, &pieces, &owned);
    all.insert(all.end(), pieces.begin(), pieces.end());
  }

  // 4, 5. Length classes; short and long pieces.
  zpieces shorts, longs;
  for (zpiece* p : all) {
    if (p->items == nullptr) continue;
    // Pieces pierced by clipbyslots() skip this and keep their class, 2 after a cut and 0 when
    // only close to a slot.
    if (p->kind == 0) {
      const float l = listlength(p->items);
      // With diameter 2 and limits of 10, 20 and 50, a length of 8 counts as 9 and is short, 15 as
      // 16 and is middle, 30 is class 2 and 60 is class 3.
      const float a = l + p->diameter / 2.0f;
      if (a < lim.shortlength + kSame) {
        p->lengthclass = firstpointage(p) ? 0 : 1;
      } else if (a < lim.middlelength + kSame) {
        p->lengthclass = 1;
      } else if (lim.longlength > l + p->diameter) {
        p->lengthclass = 2;
      } else {
        p->lengthclass = 3;
      }
    }
    refreshextent(p);
    (p->lengthclass >= 2 ? longs : shorts).push_back(p);
  }

  // 6, 7. Short pieces: an end, or a lead hole.
  for (zpiece* p : shorts)
    if (p->lengthclass == 1 && !haspierce(p)) chooseendpierce(p, shorts, longs, lim);
  // A second pass, so that the end pierces of all class 1 pieces are settled before lead holes are
  // placed.
  for (zpiece* p : shorts) {
    if (haspierce(p)) continue;
    if (firstpointage(p)) {
      placeleadin(p, shorts, longs, lim, errors);
    } else if (errors != nullptr) {
      addlaserprocesserror(11, icopyitemlist_impl(p->items, nullptr), errors);
    }
  }

  // 8 to 10. Long pieces.
  for (zpiece* p : longs) {
    if (haspierce(p)) continue;
    // Class 3 pieces do not look for a shared end here, though choosepierce() may still let them
    // share with a short piece.
    if (p->lengthclass != 3 && (sharedpierce(p, shorts) || sharedpierce(p, longs))) continue;
    choosepierce(p, shorts, longs, lim);
  }
  sharepiercepoint(longs);

  // 11, 12. The cutting order.
  zpieces order = longs;
  insertshortpieces(shorts, &order);
  checkleadins(order, errors);

  // 13. Directions, lead-ins and lead holes.
  std::vector<zitem*> holes(static_cast<size_t>(count), nullptr);
  for (zpiece* p : order) {
    if (p->items == nullptr || p->kind == 0) continue;
    // Cutting starts at the pierce, so the nearer end becomes the start. For a joint or a point
    // along the piece this picks the closer end too.
    if (pointdistance(endof(p), p->pierce) < pointdistance(startof(p), p->pierce)) reverseitemlist(&p->items);
    if (p->kind == 7 || p->kind == 8) {
      asline(p->leadin)->typecode = kLeadInCode;
      p->leadin->next = p->items;
      p->items = p->leadin;
      p->leadin = nullptr;
    }
    // A type without a hole size (a saw with no start-hole tool) gets no
    // degenerate circle of nothing.
    if (p->kind < 1 || !(p->diameter > kSame)) continue;
    // Looked up by hole code and not by the piece's type, since share() may have given the piece a
    // code from another type.
    const zlaserruletype* h = holeentryof(table, count, p->holecode);
    const int k = h != nullptr ? static_cast<int>(h - table) : p->type;
    bool there = false;
    // One circle per place: a hole already in the list within kSame is not drawn again.
    for (const zitem* i = holes[static_cast<size_t>(k)]; i != nullptr && !there; i = i->next)
      there = same({asline(i)->geom.centrex, asline(i)->geom.centrey}, p->pierce);
    if (there) continue;
    zitem* c = newcircle(&p->pierce, p->diameter, p->holecode);
    zitem* tail = lastitem(holes[static_cast<size_t>(k)]);
    if (tail == nullptr) {
      holes[static_cast<size_t>(k)] = c;
    } else {
      tail->next = c;
    }
  }

  // 14. The output records.
  zoutitemgroup* out = nullptr;
  zoutitemgroup** link = &out;
  auto add = [&](zitem* items, int32_t word, int flag) {
    zoutitemgroup* g = newoutgroup(items);
    g->value = word;
    g->nopointage = static_cast<uint8_t>(flag);
    *link = g;
    link = &g->next;
  };
  zitem* allholes = nullptr;
  for (int k = 0; k < count; ++k) {
    zitem* h = holes[static_cast<size_t>(k)];
    if (h == nullptr) continue;
    // When split, each hole gets its own record with its type's word; otherwise all holes go into
    // a single record with word 0.
    if (split != 0) {
      for (zitem* i = h; i != nullptr;) {
        zitem* n = i->next;
        i->next = nullptr;
        add(i, table[k].holeword, 1);
        i = n;
      }
    } else {
      zitem* tail = lastitem(allholes);
      if (tail == nullptr) {
        allholes = h;
      } else {
        tail->next = h;
      }
    }
  }
  if (allholes != nullptr) add(allholes, 0, 0);
  for (zpiece* p : order) {
    if (p->items == nullptr) continue;
    // Skips the lead-in, so the word comes from the piece's own first item. A bezier there gives
    // 0.
    const zitem* first = p->kind == 7 || p->kind == 8 ? p->items->next : p->items;
    add(p->items, first != nullptr && first->type == ITEM_LINE ? asline(first)->bridgeset : 0, split != 0 ? 1 : 0);
    // The record owns the items now; clearing the pointer keeps the cleanup below from freeing
    // them.
    p->items = nullptr;
  }
  *link = others;
  for (auto& p : owned) {
    idelitemlist_impl(&p->items);
    if (p->leadin != nullptr) ideleteitem_impl(&p->leadin);
  }
  for (zitem*& s : slotpieces) idelitemlist_impl(&s);
  sortoutputrecords(&out);
  *records = out;
}
