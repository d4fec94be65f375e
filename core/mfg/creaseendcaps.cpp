// The channel's end cap at the edited crease end: finding the two channel
// sides that run along the crease and the cap between them, moving the cap
// to a new position, and the target a drag point stands for (its snapping
// to the nearest cut).
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/arcsplit.h"
#include "core/geom/chainpos.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/chainutils.h"
#include "core/mfg/creaseendgaps.h"
#include "core/mfg/creaseends.h"
#include "core/mfg/creaseservices.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/selfilter.h"

namespace {

bool isarcgeom(const zgeomline& g) { return g.radius > 0.0f; }

float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }
float cross(zcoord_tag a, zcoord_tag b) { return a.x * b.y - a.y * b.x; }
zcoord_tag minus(zcoord_tag a, zcoord_tag b) { return {a.x - b.x, a.y - b.y}; }

// The crease's edited end and the unit direction into the crease there.
struct zendaxis {
  zcoord_tag e{};
  zcoord_tag u{1, 0};
};

zendaxis endaxis(const zcreaseend* rec) {
  zendaxis a;
  a.e = creaseendpoint(rec, 0.0f);
  a.u = creaseendinward(rec, 0.0f);
  return a;
}

float offline(zcoord_tag p, const zgeomline& g) {
  zcoord_tag near{};
  float pos = 0, sd = 0;
  iprojpoint_impl(p, &g, &near, &pos, &sd);
  return std::fabs(sd);
}

// An item and the one after it as one arc through the first one's start,
// the point at half their joint length and the second one's end (one line
// when these lie in line); nothing when either is a small arc.
bool mergetoarc(zitem* a, const zitem* b) {
  // Only a is changed, and only on success: b stays as it is, and the caller drops it after a true
  // result.
  if (a == nullptr || b == nullptr || a->type != ITEM_LINE || b->type != ITEM_LINE) return false;
  zgeomline& ga = asline(a)->geom;
  const zgeomline& gb = asline(b)->geom;
  if ((isarcgeom(ga) && ga.radius < 50.0f) || (isarcgeom(gb) && gb.radius < 50.0f)) return false;
  const float half = (ga.length + gb.length) / 2;
  zcoord_tag mid{};
  if (half <= ga.length)
    ipointonline_impl(&ga, half, &mid);
  else
    ipointonline_impl(&gb, half - ga.length, &mid);
  const zcoord_tag s{ga.startx, ga.starty}, e{gb.endx, gb.endy};
  zgeomline out = ga;
  arc3points(&s, &mid, &e, &out);
  ga = out;
  return true;
}

zitem* linkitems(const std::vector<zitem*>& v, size_t from, size_t to) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t k = from; k < to; ++k) {
    // Cutting the old link here lets the ranges of one vector become separate lists, in whatever
    // order they are linked; an empty range gives null.
    v[k]->next = nullptr;
    if (tail == nullptr)
      head = v[k];
    else
      tail->next = v[k];
    tail = v[k];
  }
  return head;
}

void dropitem(std::vector<zitem*>* v, size_t k) {
  zitem* i = (*v)[k];
  // Links to the deleted item, or a list head that names it, are not mended here, so from now on
  // the vector and not the links says which items are left.
  i->next = nullptr;
  ideleteitem_impl(&i);
  v->erase(v->begin() + static_cast<std::ptrdiff_t>(k));
}

}  // namespace

// Gives the distance from the edited end, positive into the crease. With end == 1 that is the
// crease's end, otherwise its start: on a length of 100 a point 30 from the start gives 70 or 30.
float creaseendposition(const zcreaseend* rec, zcoord_tag p) {
  if (rec == nullptr || rec->crease == nullptr || rec->crease->type != ITEM_LINE) return 0.0f;
  const zgeomline& g = asline(rec->crease)->geom;
  const float L = g.length;
  if (!isarcgeom(g)) {
    // Straight creases measure beyond their ends too.
    if (!(L > 0.0f)) return 0.0f;
    const zcoord_tag d{(g.endx - g.startx) / L, (g.endy - g.starty) / L};
    const float pos = dot(minus(p, {g.startx, g.starty}), d);
    return rec->end == 1 ? L - pos : pos;
  }
  float pos = 0, dist = 0;
  zcoord_tag foot{};
  projectonitem(rec->crease, p, &pos, &dist, &foot);
  pos = std::fmax(0.0f, std::fmin(pos, L));
  return rec->end == 1 ? L - pos : pos;
}

zcoord_tag creaseendpoint(const zcreaseend* rec, float d) {
  zcoord_tag p{};
  if (rec == nullptr || rec->crease == nullptr || rec->crease->type != ITEM_LINE) return p;
  const zgeomline& g = asline(rec->crease)->geom;
  // The counterpart of creaseendposition: a negative distance asks for a point beyond the edited
  // end, which creaseendinward does at d = 0.
  ipointonline_impl(&g, rec->end == 1 ? g.length - d : d, &p);
  return p;
}

zcoord_tag creaseendinward(const zcreaseend* rec, float d) {
  // The direction comes from two points 0.01 either side of d, so one rule serves lines and arcs
  // and counting from either end; points that coincide fall back to (1, 0).
  const zcoord_tag a = creaseendpoint(rec, d - 0.01f), b = creaseendpoint(rec, d + 0.01f);
  const float l = std::hypot(b.x - a.x, b.y - a.y);
  if (!(l > 0.0f)) return {1, 0};
  return {(b.x - a.x) / l, (b.y - a.y) / l};
}

void releasecreaseend(zcreaseend* rec) {
  if (rec == nullptr) return;
  for (zitem** l : {&rec->leftside, &rec->rightside, &rec->endcap, &rec->outlinerest}) idelitemlist_impl(l);
}

// Returns -1 when no end is found, 0 when the cap is found but is not simple and 1 when it is. The
// outline's lines go into a vector, which is turned round until the left side is first and then
// cut into left side, cap, right side and rest; rec owns these lists from then on.
int locatechannelend(zcreaseend* rec) {
  if (rec == nullptr) return -1;
  releasecreaseend(rec);
  if (rec->crease == nullptr || rec->crease->type != ITEM_LINE || rec->channelenv.node == nullptr) return -1;
  const float L = asline(rec->crease)->geom.length;
  if (!(L > 0.0f)) return -1;
  zitem* all = copysectionitems(rec->channelenv.node);
  zitem* lines = nullptr;
  while (all != nullptr) {
    zitem* i = all;
    all = all->next;
    i->next = nullptr;
    if (i->type != ITEM_LINE) {
      ideleteitem_impl(&i);
      continue;
    }
    if (rec->channelenv.hastransform) itranspitem_impl(&rec->channelenv.transform, i);
    appenditem(&lines, i);
  }
  if (lines != nullptr) {
    mergechain(lines, 3, 0.01f);
    flattenarcs(lines);
  }
  clearmsg();
  std::vector<zitem*> v;
  for (zitem* i = lines; i != nullptr; i = i->next) v.push_back(i);
  const zendaxis ax = endaxis(rec);
  // The sides: items that keep one offset from the crease line, the left
  // one running towards the end, the right one away from it.
  int left = -1, right = -1;
  float leftscore = 0, rightscore = 0, leftoffset = 0, rightoffset = 0;
  for (size_t k = 0; k < v.size(); ++k) {
    const zgeomline& g = asline(v[k])->geom;
    if (isarcgeom(g) && g.radius <= 15.0f) continue;
    const zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
    // Signed offsets of both ends from the line through the crease's end; a parallel item has
    // equal ones. With the end at (0, 0) and u = (1, 0), an item from (80, 2) to (5, 2) gives a =
    // b = 2, sa = 80 and sb = 5, so it is a left side.
    const float a = cross(ax.u, minus(s, ax.e)), b = cross(ax.u, minus(e, ax.e));
    if (std::fabs(a - b) > 0.01f) continue;
    const float sa = dot(minus(s, ax.e), ax.u), sb = dot(minus(e, ax.e), ax.u);
    if (std::max(sa, sb) < -0.2f * L || std::min(sa, sb) > 1.2f * L) continue;
    const float offset = (a + b) / 2;
    float pos = 0, dist = 0;
    zcoord_tag foot{};
    projectonitem(v[k], ax.e, &pos, &dist, &foot);
    // The offset decides and the distance only settles near ties: offset 2 at distance 30 scores
    // 2.3 and beats offset 2.5 at distance 3, which scores 2.53.
    const float score = std::fabs(offset) + 0.01f * dist;
    if (offset > 0 && sb < sa && (left < 0 || score < leftscore)) {
      left = static_cast<int>(k);
      leftscore = score;
      leftoffset = offset;
    } else if (offset < 0 && sb > sa && (right < 0 || score < rightscore)) {
      right = static_cast<int>(k);
      rightscore = score;
      rightoffset = offset;
    }
  }
  if (left < 0 || right < 0 || leftscore < 0.05f || leftscore > 15.0f ||
      std::fabs(leftoffset + rightoffset) > 0.01f) {
    idelitemlist_impl(&lines);
    return -1;
  }
  // The run starts at the left side.
  std::rotate(v.begin(), v.begin() + left, v.end());
  // The right side's index after the turn, counted in signed numbers because right may come before
  // left: with 8 items, left 6 and right 1 it is (1 - 6 + 8) % 8 = 3.
  size_t r = static_cast<size_t>((right - left + static_cast<int>(v.size())) % static_cast<int>(v.size()));
  auto len = [](const zitem* i) { return asline(i)->geom.length; };
  const zgeomline& lg = asline(v[0])->geom;
  const zgeomline& rg = asline(v[r])->geom;
  const float c = 0.7f * std::hypot(rg.startx - lg.endx, rg.starty - lg.endy);
  // Short sides are merged with their neighbours so that the cap begins
  // and ends where the channel's straight run does.
  if (len(v[0]) < c) {
    // A short left side is merged with the item before it (none when the
    // right side comes right before it).
    const zitem* after = v.size() > 1 ? v[1] : nullptr;
    const zgeomline& prev = asline(v.back())->geom;
    const bool keep = v.size() <= r + 1 || (offline({lg.endx, lg.endy}, prev) >= 0.02f * len(v[0]) &&
                                            after != nullptr && isarcgeom(asline(after)->geom) &&
                                            asline(after)->geom.radius < 50.0f);
    if (!keep) {
      // The item before the left side comes to the front, absorbs it and takes its index 0. The
      // turn adds one item ahead of the right side and the drop removes one, so r stays valid; a
      // failed merge turns the vector back.
      std::rotate(v.rbegin(), v.rbegin() + 1, v.rend());
      if (mergetoarc(v[0], v[1])) dropitem(&v, 1);
      else std::rotate(v.begin(), v.begin() + 1, v.end());
    }
  } else if (r > 1) {
    const zgeomline& n = asline(v[1])->geom;
    // A short straight piece or tiny arc that continues the left side's line is counted with the
    // side, not with the cap; its removal moves the right side down by one.
    if (len(v[1]) < c && (!isarcgeom(n) || n.radius < 1.0f) &&
        offline({n.endx, n.endy}, asline(v[0])->geom) <= 0.01f * n.length && mergetoarc(v[0], v[1])) {
      dropitem(&v, 1);
      --r;
    }
  }
  if (len(v[r]) < c && r + 1 < v.size() && mergetoarc(v[r], v[r + 1])) dropitem(&v, r + 1);
  // The sides follow each other directly, so there is no cap. The items are deleted one at a time
  // through the vector, since merges may have left the list's links stale.
  if (r < 2) {
    for (zitem* i : v) {
      i->next = nullptr;
      ideleteitem_impl(&i);
    }
    return -1;
  }
  rec->leftside = linkitems(v, 0, 1);
  rec->endcap = linkitems(v, 1, r);
  rec->rightside = linkitems(v, r, r + 1);
  rec->outlinerest = linkitems(v, r + 1, v.size());
  const float caplength = listlength(rec->endcap);
  zcoord_tag mid{}, cs{}, ce{};
  pointalongchain(rec->endcap, caplength / 2, &mid);
  chainends(rec->endcap, &cs, &ce);
  rec->capposition = creaseendposition(rec, mid);
  rec->capoffset = rec->nickgap - rec->capposition;
  // A half circle measures 1.57 chords and passes; a square cap 4 wide passes with legs of 2 (8 /
  // 4 = 2) and fails with legs of 3 (10 / 4 = 2.5).
  bool simple = caplength <= 2.1f * std::hypot(ce.x - cs.x, ce.y - cs.y);
  for (const zitem* i = rec->endcap; i != nullptr; i = i->next)
    if (asline(i)->typecode == 99) simple = false;
  return simple ? 1 : 0;
}

// Works on copies and leaves rec as it is. The caller owns the result: the cap alone, or left
// side, cap and right side in one list.
zitem* movechannelend(const zcreaseend* rec, zcoord_tag point, bool withsides) {
  if (rec == nullptr || rec->leftside == nullptr || rec->rightside == nullptr || rec->endcap == nullptr)
    return nullptr;
  const float p = creaseendposition(rec, point);
  zitem* cap = icopyitemlist_impl(rec->endcap, nullptr);
  zcoord_tag cs{}, ce{}, mid{};
  chainends(cap, &cs, &ce);
  pointalongchain(cap, listlength(cap) / 2, &mid);
  const float chord = std::hypot(ce.x - cs.x, ce.y - cs.y);
  // How far the cap's middle lies off its chord, negative when it bulges away from the crease.
  // With a bulge of -2 and p = 1 the chord goes to 3, which puts the middle at 1, the position
  // asked for.
  const float bulge = chord > 0 ? cross({(ce.x - cs.x) / chord, (ce.y - cs.y) / chord}, minus(mid, cs)) : 0.0f;
  const zcoord_tag q = creaseendpoint(rec, p - bulge);
  zitem* left = icopyitem_impl(rec->leftside);
  zitem* right = icopyitem_impl(rec->rightside);
  left->next = right->next = nullptr;
  zcoord_tag a{}, b{};
  float pos = 0, sd = 0;
  iprojpoint_impl(q, &asline(left)->geom, &a, &pos, &sd);
  iprojpoint_impl(q, &asline(right)->geom, &b, &pos, &sd);
  setitemend(1, &a, left);
  setitemend(2, &b, right);
  // Turned and shifted, never scaled: its start on the left side's end,
  // its chord along the line between the two moved side ends.
  translateitems(cap, -cs.x, -cs.y);
  const float turn = std::atan2(b.y - a.y, b.x - a.x) - std::atan2(ce.y - cs.y, ce.x - cs.x);
  // The turn is about the origin, hence the shift of the cap's start to there first; unless both
  // chords have a length there is no angle to turn by.
  if (chord > 0 && std::hypot(b.x - a.x, b.y - a.y) > 0) rotatelistorigin(cap, turn);
  translateitems(cap, a.x, a.y);
  if (!withsides) {
    ideleteitem_impl(&left);
    ideleteitem_impl(&right);
    return cap;
  }
  zitem* last = nullptr;
  lastitem(cap, &last);
  left->next = cap;
  last->next = right;
  return left;
}

// Drag kind 2 gives the shift from the cap's position, and kinds other than 1 and 2 the plain
// position. Kind 1 looks for the nearest cut outward from the point and returns the clearance to
// it, or the position when none is found.
float creaseendtarget(zdoc_tag* doc, const zseldata* filter, zcreaseend* rec, zcoord_tag point) {
  if (rec == nullptr || rec->crease == nullptr) return 0.0f;
  const float s = creaseendposition(rec, point);
  rec->dragposition = s;
  if (rec->dragkind == 2) return s - rec->capposition;
  if (rec->dragkind != 1) return s;
  rec->cutdistance = s;
  rec->cutclearance = s;
  const zcoord_tag at = creaseendpoint(rec, s);
  const zcoord_tag u = creaseendinward(rec, s);
  float best = 1e30f, clearance = 0.0f;
  if (doc != nullptr && doc->workenv.node != nullptr) {
    zseldata cuts;
    parsetypeset(&cuts, "0..2,1000..", "1,4,7,93..94,96,99,251");
    if (filter != nullptr) copyselblockkind(filter, &cuts, SELK_ITEMS);
    zitem* probe = newlinexy(at.x, at.y, at.x, at.y);
    // With no cap to move, whether by the edit mode or because no channel end was located, the
    // search falls back to the line drawn 10 outward from the point.
    zitem* cap = rec->editmode == 0 ? movechannelend(rec, at, false) : nullptr;
    zitem* back = newlinexy(at.x, at.y, at.x - 10 * u.x, at.y - 10 * u.y);
    zsearch* state = nullptr;
    startnearsearch(&doc->workenv, probe, 20.0f, &cuts, 1, &identitytrans, 1, &state);
    zitem* item = nullptr;
    while (state != nullptr) {
      nextnearitem(&state, &item);
      if (item == nullptr) break;
      if (item->type == ITEM_LINE) {
        if (cap != nullptr) {
          // How far the moved cap slides outward before it meets the cut.
          for (const zitem* c = cap; c != nullptr; c = c->next) {
            float contact = 0;
            const float d = itemgapalong(item, c, u, true, &contact);
            if (d < best) {
              best = d;
              clearance = contact;
            }
          }
        } else {
          int16_t count = 0;
          zcoord_tag p1{}, p2{};
          iintersect_impl(&asline(back)->geom, &asline(item)->geom, &count, &p1, &p2);
          for (int k = 0; k < count; ++k) {
            const zcoord_tag h = k == 0 ? p1 : p2;
            const float d = std::hypot(h.x - at.x, h.y - at.y);
            if (d < best) {
              // The nearest hit along the outward line picks the cut, but the clearance kept is
              // the distance from the point to that cut: a hit 4 away on a long cut at 45 degrees
              // gives 2.83.
              float pos = 0, dist = 0;
              zcoord_tag foot{};
              projectonitem(item, at, &pos, &dist, &foot);
              best = d;
              clearance = dist;
            }
          }
        }
      }
      ideleteitem_impl(&item);
    }
    idelseldata_impl(&cuts);
    ideleteitem_impl(&probe);
    ideleteitem_impl(&back);
    idelitemlist_impl(&cap);
    clearmsg();
  }
  if (best < 1000.0f) {
    rec->cutdistance = best;
    rec->cutclearance = clearance;
    return clearance;
  }
  rec->cutclearance = 0.0f;
  return s;
}
