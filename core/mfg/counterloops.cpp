// Neighbour crease loops of the counter mode: a zone outline and a tapered
// channel outline around every crease, and the sorting of doubled creases
// and crease ends before they are built.
#include "core/mfg/counterloops.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/offsets.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/countertune.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kSame = 0.005f;
// Rule type marking an item as used up while it stays linked, so that walks over the list keep
// working. sortcreases deletes the marked source items near its end.
constexpr int16_t kConsumed = 99;

zcoord_tag startof(const zitem* it) { return zcoord_tag{asline(it)->geom.startx, asline(it)->geom.starty}; }
zcoord_tag endof(const zitem* it) { return zcoord_tag{asline(it)->geom.endx, asline(it)->geom.endy}; }

float dist(zcoord_tag a, zcoord_tag b) { return static_cast<float>(std::hypot(double(a.x) - b.x, double(a.y) - b.y)); }

// Compares x and y separately, so the accepted area is a square: with tol 1 an offset of (0.9,
// 0.9) is near although its distance is 1.27.
bool near(zcoord_tag a, zcoord_tag b, float tol) { return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol; }

// The point at distance d along the line or its circle (not clamped) and
// the unit normal to the right of the direction of travel there.
void alongwithnormal(const zgeomline& g, float d, zcoord_tag* p, zcoord_tag* right) {
  // A negative radius marks a straight item. Positions outside the length extrapolate: on a line
  // from (0,0) to (10,0), d = -2 gives (-2,0) with the right normal (0,-1).
  if (g.radius < 0) {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float l = std::sqrt(dx * dx + dy * dy);
    const float f = l > 0 ? d / l : 0;
    *p = zcoord_tag{g.startx + f * dx, g.starty + f * dy};
    *right = l > 0 ? zcoord_tag{dy / l, -dx / l} : zcoord_tag{0, -1};
    return;
  }
  const double a0 = std::atan2(double(g.starty) - g.centrey, double(g.startx) - g.centrex);
  const double sense = g.sweep < 0 ? -1.0 : 1.0;
  // Arc length over radius is the angle travelled, signed by the sweep: 5 along an arc of radius
  // 10 turns 0.5 radians.
  const double a = a0 + sense * d / g.radius;
  const double c = std::cos(a), s = std::sin(a);
  *p = zcoord_tag{static_cast<float>(g.centrex + g.radius * c), static_cast<float>(g.centrey + g.radius * s)};
  *right = zcoord_tag{static_cast<float>(sense * c), static_cast<float>(sense * s)};
  // The right normal of a counter-clockwise arc points out of its circle.
}

zitem* straightcopy(const zitem* from, zcoord_tag a, zcoord_tag b) {
  zitem* c = icopyitem_impl(from);
  c->next = nullptr;
  setitembridges(nullptr, c);
  zgeomline& g = asline(c)->geom;
  makegeomline(&a, &b, &g);
  return c;
}

zitem* halfcircle(const zitem* from, zcoord_tag a, zcoord_tag b) {
  zitem* c = straightcopy(from, a, b);
  zgeomline& g = asline(c)->geom;
  const float r = dist(a, b) / 2;
  if (r < kSame) return c;
  g.centrex = (a.x + b.x) / 2;
  g.centrey = (a.y + b.y) / 2;
  g.radius = r;
  // The positive half turn runs counter-clockwise, so the cap bulges to the right of the way from
  // a to b: from (0,0) to (4,0) it has its centre at (2,0) and passes through (2,-2).
  g.sweep = static_cast<float>(M_PI);
  g.length = static_cast<float>(M_PI) * r;
  return c;
}

// A side of the crease cut to run from a to b (an arc keeps its circle).
zitem* sidebetween(const zitem* side, bool reversed, zcoord_tag a, zcoord_tag b) {
  zitem* c = icopyitem_impl(side);
  c->next = nullptr;
  setitembridges(nullptr, c);
  // Turned before the ends are set, because a and b are given in the final direction of travel.
  if (reversed) reverselineitem(c);
  zgeomline& g = asline(c)->geom;
  if (g.radius < 0) {
    makegeomline(&a, &b, &g);
    return c;
  }
  setgeomlineend(2, &a, &g);
  setgeomlineend(1, &b, &g);
  calcgeomlength(&g);
  return c;
}

// Moves the list into a new tree and reads it back from there. From then on the tree owns the
// items and *list is a second way to reach them, so only the tree may be freed. An empty list
// gives no tree.
zitemtree* treeof(zitem** list) {
  zitemtree* tree = nullptr;
  if (*list == nullptr) return nullptr;
  treeadditems(nullptr, *list, 0, &tree);
  *list = nullptr;
  if (tree != nullptr) gettreeitems(tree, list);
  return tree;
}

// Tests the sideways distance from ref and ignores the position along it, so a point beyond the
// ends of ref can pass.
bool liesalong(const zitem* ref, zcoord_tag p, float tol) {
  const zgeomline& g = asline(ref)->geom;
  zcoord_tag foot{0, 0};
  float pos = 0, sd = 0;
  iprojpoint_impl(p, &g, &foot, &pos, &sd);
  return std::fabs(sd) <= tol;
}

float alongpos(const zitem* ref, zcoord_tag p) {
  const zgeomline& g = asline(ref)->geom;
  zcoord_tag foot{0, 0};
  float pos = 0, sd = 0;
  iprojpoint_impl(p, &g, &foot, &pos, &sd);
  return pos;
}

// The item on which the point lies (within 0.01, inside its length).
const zitem* itemunder(const zitem* list, zcoord_tag p) {
  // The first match in list order wins. Consumed items are passed over, so a crease already merged
  // into another is not found again.
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE || asline(it)->typecode == kConsumed) continue;
    const zgeomline& g = asline(it)->geom;
    zcoord_tag foot{0, 0};
    float pos = 0, sd = 0;
    iprojpoint_impl(p, &g, &foot, &pos, &sd);
    if (std::fabs(sd) < 0.01f && pos >= -0.01f && pos <= g.length + 0.01f) return it;
  }
  return nullptr;
}

bool crosseswithin(const zitem* a, const zitem* other, float tol) {
  const zgeomline& ga = asline(a)->geom;
  const zgeomline& gb = asline(other)->geom;
  int16_t count = 0;
  zcoord_tag p1{0, 0}, p2{0, 0};
  intwithin(&ga, &gb, tol, &count, &p1, &p2);
  const zcoord_tag s = startof(a), e = endof(a);
  for (int k = 0; k < count && k < 2; ++k) {
    const zcoord_tag p = k == 0 ? p1 : p2;
    // A touch at an end point of a does not count, so items joined to a there are no crossing. An
    // end of the other item touching a further in does count.
    if (!near(p, s, 0.01f) && !near(p, e, 0.01f)) return true;
  }
  return false;
}

// The item split where items of the list cross it within the tolerance.
zitem* splitatcrossingsof(const zitem* list, float tol, zitem* x) {
  const zgeomline& gx = asline(x)->geom;
  const zsize_tag xbox = lineitembox(x);
  std::vector<float> at;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE || !boxesmeet(lineitembox(it), xbox, tol + kSame)) continue;
    int16_t count = 0;
    zcoord_tag p1{0, 0}, p2{0, 0};
    intwithin(&gx, &asline(it)->geom, tol, &count, &p1, &p2);
    for (int k = 0; k < count && k < 2; ++k) {
      const float pos = alongpos(x, k == 0 ? p1 : p2);
      if (pos > kSame && pos < gx.length - kSame) at.push_back(pos);
    }
  }
  std::sort(at.begin(), at.end());
  // Positions closer than 0.005 to the last kept one are dropped, so no sliver is cut: on a length
  // of 10, crossings at 3, 3.003 and 7 give the pieces 0-3, 3-7 and 7-10.
  std::vector<float> kept;
  for (float p : at)
    if (kept.empty() || p - kept.back() >= kSame) kept.push_back(p);
  // Without inner crossings x itself goes back. Otherwise x is freed and new pieces are returned,
  // so the caller must go on with the result and not with x.
  if (kept.empty()) return x;
  zitem* out = nullptr;
  float from = 0;
  kept.push_back(gx.length);
  for (float to : kept) {
    zitem* c = icopyitem_impl(x);
    c->next = nullptr;
    zgeomline& g = asline(c)->geom;
    zcoord_tag s{0, 0}, e{0, 0}, n{0, 0};
    alongwithnormal(gx, from, &s, &n);
    alongwithnormal(gx, to, &e, &n);
    setgeomlineend(2, &s, &g);
    setgeomlineend(1, &e, &g);
    calcgeomlength(&g);
    appenditem(&out, c);
    from = to;
  }
  // Freed only now, because gx refers to the geometry inside x during the loop.
  ideleteitem_impl(&x);
  return out;
}

// Runs of the list along one line joined across small gaps into single
// pieces, each with a reversed copy after it.
zitem* joinedruns(const zcountertune& t, zitem** list, const zitem* items, const zitem* creases) {
  zitem* out = nullptr;
  while (*list != nullptr) {
    zitem* run = collinearrun(list, 0.1f);
    while (run != nullptr) {
      zitem* piece = run;
      run = run->next;
      piece->next = nullptr;
      while (run != nullptr) {
        const zcoord_tag a = endof(piece), b = startof(run);
        const float gap = dist(a, b);
        if (gap > t.cutoffset) break;
        bool clear = true;
        // A real gap is bridged only when a straight probe across it crosses no source item and no
        // crease still in use. Source items already marked consumed are tested too.
        if (gap > kSame) {
          zitem* probe = straightcopy(piece, a, b);
          for (const zitem* list2 : {items, creases})
            for (const zitem* it = list2; it != nullptr && clear; it = it->next)
              if (it->type == ITEM_LINE && (list2 == items || asline(it)->typecode != kConsumed) &&
                  crosseswithin(probe, it, 0.1f))
                clear = false;
          ideleteitem_impl(&probe);
        }
        if (!clear) break;
        zitem* next = run->next;
        const zcoord_tag e = endof(run);
        zgeomline& g = asline(piece)->geom;
        setgeomlineend(1, &e, &g);
        calcgeomlength(&g);
        ideleteitem_impl(&run);
        run = next;
      }
      // The reversed twin makes a there-and-back pair: runs 0-10 and 10.5-20 with a cutoffset of 1
      // become one piece 0-20 followed by 20-0, if the gap is clear.
      zitem* back = icopyitem_impl(piece);
      back->next = nullptr;
      reverselineitem(back);
      appenditem(&out, piece);
      appenditem(&out, back);
    }
  }
  return out;
}

}  // namespace

void bulgeline3(zgeomline* g) {
  const float dx = g->endx - g->startx, dy = g->endy - g->starty;
  const float l = std::sqrt(dx * dx + dy * dy);
  if (l < kSame) return;
  // The chord turned a quarter to the left and tripled leads from its midpoint to the centre. For
  // (0,0) to (10,0) the centre is (5,30) and the radius about 30.41, so the arc bulges about 0.41
  // to the right.
  g->centrex = (g->startx + g->endx) / 2 - 3 * dy;
  g->centrey = (g->starty + g->endy) / 2 + 3 * dx;
  g->radius = std::hypot(g->startx - g->centrex, g->starty - g->centrey);
  g->sweep = 0.2f;
  fixarccentre(g);
}

zitem* collinearrun(zitem** list, float tolerance) {
  zitem* ref = *list;
  if (ref == nullptr) return nullptr;
  *list = ref->next;
  ref->next = nullptr;
  std::vector<zitem*> run{ref};
  // The slot is the link leading to the current item, so taking a match out leaves the order of
  // the remaining items unchanged.
  zitem** slot = list;
  while (*slot != nullptr) {
    zitem* it = *slot;
    if (it->type == ITEM_LINE && liesalong(ref, startof(it), tolerance) && liesalong(ref, endof(it), tolerance)) {
      *slot = it->next;
      it->next = nullptr;
      if (alongpos(ref, endof(it)) < alongpos(ref, startof(it))) reverselineitem(it);
      run.push_back(it);
    } else {
      slot = &it->next;
    }
  }
  // The reference stays at the head even when other items lie before it; the sort covers the rest.
  std::stable_sort(run.begin() + 1, run.end(),
                   [&](zitem* a, zitem* b) { return alongpos(ref, startof(a)) < alongpos(ref, startof(b)); });
  for (size_t k = 0; k + 1 < run.size(); ++k) run[k]->next = run[k + 1];
  return run[0];
}

// Splits the extra creases into *result, takes doubled pairs out of the items and sorts them by
// how they lie on *result, joins the plain pairs into longer pieces, and deletes the consumed
// originals. The extra creases are used up. Of the end lists only longends is emptied first; the
// others are added to.
void sortcreases(zcountertune* t, zitem** items, zitem** result) {
  *result = nullptr;
  idelitemlist_impl(&t->longends);
  const float w = t->halfwidth;
  while (t->extracreases != nullptr) {
    zitem* x = t->extracreases;
    t->extracreases = x->next;
    x->next = nullptr;
    // The negated comparison also rejects a length that is not a number.
    if (x->type != ITEM_LINE || !(itemlength(x) > kSame) || !std::isfinite(itemlength(x))) {
      ideleteitem_impl(&x);
      continue;
    }
    iappitemlist_impl(splitatcrossingsof(*items, w, x), result);
  }
  zitem* local = nullptr;
  for (zitem* a = *items; a != nullptr && a->next != nullptr; a = a->next) {
    zitem* b = a->next;
    if (a->type != ITEM_LINE || b->type != ITEM_LINE) continue;
    if (asline(a)->typecode == kConsumed || asline(b)->typecode == kConsumed) continue;
    const zgeomline& ga = asline(a)->geom;
    if (!(ga.length > kSame)) continue;
    // A doubled crease is two neighbours in the list, the second running back over the first.
    if (!near(endof(a), startof(b), kSame) || !near(startof(a), endof(b), kSame)) continue;
    zcoord_tag ma{0, 0}, mb{0, 0};
    ipointonline_impl(&ga, ga.length / 2, &ma);
    ipointonline_impl(&asline(b)->geom, asline(b)->geom.length / 2, &mb);
    // Matching ends are not enough: two half circles that form a full circle share both ends, but
    // their midpoints lie a diameter apart.
    if (!near(ma, mb, kSame)) continue;
    bool spoilt = false;
    for (const zitem* o = *items; o != nullptr && !spoilt; o = o->next)
      if (o != a && o != b && o->type == ITEM_LINE && crosseswithin(a, o, t->spacing / 4)) spoilt = true;
    if (spoilt) continue;
    const zitem* f = nullptr;
    const zitem* h = nullptr;
    if (*result != nullptr) {
      f = itemunder(*result, startof(a));
      h = itemunder(*result, endof(a));
    }
    // A crease end has both ends and its middle on the split creases, the middle on the same piece
    // as the start, and is shorter than 25.405.
    const bool qualifies = f != nullptr && h != nullptr && ga.length < 25.405f && itemunder(f, ma) == f;
    // With just one end on a crease the pair stays among the items. With none, or with both but
    // failing the other tests, it goes on to the plain branches below.
    if (!qualifies && (f != nullptr) != (h != nullptr)) continue;
    if (qualifies && h != f && liesalong(f, startof(h), 0.01f) && liesalong(f, endof(h), 0.01f)) {
      // H continues F along its line: F takes H over.
      zitem* fm = const_cast<zitem*>(f);
      zitem* hm = const_cast<zitem*>(h);
      if (alongpos(fm, endof(hm)) < alongpos(fm, startof(hm))) reverselineitem(fm);
      // F grows at its end only: with F over 0-10 and H over 10-25 in the same direction, H's end
      // lies at 25, past F's length of 10, and F becomes 0-25.
      if (alongpos(fm, endof(hm)) > asline(fm)->geom.length) {
        const zcoord_tag he = endof(hm);
        setgeomlineend(1, &he, &asline(fm)->geom);
        calcgeomlength(&asline(fm)->geom);
      }
      // H stays linked in *result; itemunder and makecreaseloops pass over it by this mark.
      asline(hm)->typecode = kConsumed;
    }
    zitem* copy = icopyitem_impl(a);
    copy->next = nullptr;
    setitembridges(nullptr, copy);
    if (qualifies) {
      // Ends of at least minbtl go to the long list. Shorter ones are divided by their direction
      // against the grain angle into rule types 105 and 106.
      if (ga.length >= t->minbtl + kSame) {
        asline(copy)->bridgeset = 255;
        appenditem(&t->longends, copy);
      } else if (linealongangle(t->grainangle, t->wgal, copy) == 1) {
        asline(copy)->typecode = 105;
        appenditem(&t->ends105, copy);
      } else {
        asline(copy)->typecode = 106;
        appenditem(&t->ends106, copy);
      }
    } else if (asline(a)->typecode != 1) {
      appenditem(&t->endsother, copy);
    } else {
      appenditem(&local, copy);
    }
    // Marked and not unlinked, because the walk stands on a and the crossing tests for later pairs
    // still read both items.
    asline(a)->typecode = kConsumed;
    asline(b)->typecode = kConsumed;
  }
  if (local != nullptr) {
    // Joined before the deletion below, since the gap probes are tested against the originals. The
    // joined pieces keep rule type 1 and so survive it.
    zitem* thin = joinedruns(*t, &local, *items, *result);
    iappitemlist_impl(thin, items);
  }
  delitemsoftype(kConsumed, items);
  // Regroups the long ends so that those on one line follow each other in the list.
  if (t->longends != nullptr) {
    zitem* sorted = nullptr;
    while (t->longends != nullptr) iappitemlist_impl(collinearrun(&t->longends, 0.1f), &sorted);
    t->longends = sorted;
  }
}

bool creaseoutlines(const zcountertune& t, const zitem* k, zitem** zone, zitem** channel) {
  *zone = nullptr;
  *channel = nullptr;
  const zgeomline& g = asline(k)->geom;
  const float len = g.length;
  const float w = t.halfwidth, r = t.creaseoffset;
  if (!(len > kSame) || !std::isfinite(len)) return false;
  const float h = 0.6f * w;
  const float taperlimit = (r - h) * t.tanangle;
  const float t0 = t.tanangle * h;
  const bool banded = asline(k)->typecode == 16;
  // The channel's half width. A short crease gets a narrower channel: with w = 1, r = 10 and len =
  // 1, h is 0.6 and b is 3 * 1.6 = 4.8 instead of 10.
  float b = banded ? 0.7f * r + 0.3f * w : std::min(r, 3 * (len + h));
  if (!(b > kSame)) b = w;
  zitem* left = nullptr;
  zitem* right = nullptr;
  zcoord_tag s{0, 0}, e{0, 0};
  // The zone: a slot w wide on each side with round ends.
  zitem* zl = nullptr;
  zitem* zr = nullptr;
  offsetitem(k, -w, 0, w, &zl, &s, &e);
  offsetitem(k, w, 0, w, &zr, &s, &e);
  if (zl == nullptr || zr == nullptr) {
    idelitemlist_impl(&zl);
    idelitemlist_impl(&zr);
    return false;
  }
  reverselineitem(zl);
  setitembridges(nullptr, zl);
  setitembridges(nullptr, zr);
  // Counter-clockwise order: the left side backwards, round the start, the right side forwards,
  // round the end. For a crease from (0,0) to (10,0) with w = 2 the caps pass through (-2,0) and
  // (12,0).
  zitem* zonelist = zl;
  appenditem(&zonelist, halfcircle(k, endof(zl), startof(zr)));
  appenditem(&zonelist, zr);
  appenditem(&zonelist, halfcircle(k, endof(zr), startof(zl)));
  // The channel.
  zitem* chan = nullptr;
  if (banded) {
    chan = icopyitem_impl(k);
    chan->next = nullptr;
    setitembridges(nullptr, chan);
    outlinechain(&chan, b);
    // A negative area means a clockwise chain, which is turned so that both kinds of channel run
    // counter-clockwise.
    if (chan != nullptr && calcchainarea(chan) < 0) reverseitemlist(&chan);
  } else {
    offsetitem(k, -b, 0, w, &left, &s, &e);
    offsetitem(k, b, 0, w, &right, &s, &e);
    if (left != nullptr && right != nullptr) {
      // m is how far in from each crease end the full width is reached, e0 how far the tip stands
      // out past the end. With w = 2, r = 6, tanangle 1 and taperfactor 0.5, h is 1.2 and the
      // limit 4.8. A length of 20 gives raw 8.8, so m = 4.8 and e0 = 1.2; a length of 8 gives raw
      // 2.8, so m = 2.8 and e0 = 2.8 / 4.8 * 2, about 1.17.
      const float raw = t.taperfactor * len - h;
      float m = 0, e0 = 0;
      if (taperlimit < raw) {
        m = taperlimit;
        e0 = t0;
      } else {
        m = raw;
        e0 = r - h > kSame ? std::max(0.0f, m / (r - h) * w) : 0;
      }
      // Held to half the length so that the two tapers meet at the middle at most and never
      // overlap; a negative value becomes 0.
      m = std::clamp(m, 0.0f, len / 2);
      zcoord_tag tips{0, 0}, tipe{0, 0}, p1{0, 0}, p2{0, 0}, n1{0, 0}, n2{0, 0}, nn{0, 0};
      alongwithnormal(g, -e0, &tips, &nn);
      alongwithnormal(g, len + e0, &tipe, &nn);
      alongwithnormal(g, m, &p1, &n1);
      alongwithnormal(g, len - m, &p2, &n2);
      const zcoord_tag l1{p1.x - b * n1.x, p1.y - b * n1.y}, r1{p1.x + b * n1.x, p1.y + b * n1.y};
      const zcoord_tag l2{p2.x - b * n2.x, p2.y - b * n2.y}, r2{p2.x + b * n2.x, p2.y + b * n2.y};
      auto cap = [&](zcoord_tag a, zcoord_tag c) {
        zitem* it = straightcopy(k, a, c);
        bulgeline3(&asline(it)->geom);
        return it;
      };
      // The pieces run counter-clockwise from the far left shoulder back to the start tip, along
      // the right side and round the end tip. The caps bulge to their right, which is outward
      // here.
      appenditem(&chan, sidebetween(left, true, l2, l1));
      appenditem(&chan, cap(l1, tips));
      appenditem(&chan, cap(tips, r1));
      appenditem(&chan, sidebetween(right, false, r1, r2));
      appenditem(&chan, cap(r2, tipe));
      appenditem(&chan, cap(tipe, l2));
    }
    // sidebetween worked on copies, so both offset sides are still owned here. If either was
    // missing, chan is still null and the call fails below.
    idelitemlist_impl(&left);
    idelitemlist_impl(&right);
  }
  if (chan == nullptr) {
    idelitemlist_impl(&zonelist);
    return false;
  }
  for (zitem* it = zonelist; it != nullptr; it = it->next) asline(it)->typecode = asline(k)->typecode;
  *zone = zonelist;
  *channel = chan;
  return true;
}

void makecreaseloops(zcountertune* t, zitem** items, zitem** creases) {
  *creases = nullptr;
  zitem* result = nullptr;
  sortcreases(t, items, &result);
  // New entries go behind those already in the settings, so earlier loops are kept.
  zcreaseloop** tail = &t->creaseloops;
  while (*tail != nullptr) tail = &(*tail)->next;
  zitem* creasetail = nullptr;
  for (zitem* k = result; k != nullptr; k = k->next) {
    if (k->type != ITEM_LINE || asline(k)->typecode == kConsumed) continue;
    zitem* zone = nullptr;
    zitem* channel = nullptr;
    // A crease without outlines gets no entry and is also left out of *creases.
    if (!creaseoutlines(*t, k, &zone, &channel)) continue;
    auto* e = new zcreaseloop{};
    e->crease = icopyitem_impl(k);
    e->crease->next = nullptr;
    e->zone = zone;
    e->zonetree = treeof(&e->zone);
    e->channel = channel;
    e->channeltree = treeof(&e->channel);
    e->box = e->channeltree != nullptr ? e->channeltree->extent : zsize_tag{0, 0, 0, 0};
    *tail = e;
    tail = &e->next;
    // A second copy, so the caller can free *creases without touching the entry's own crease.
    zitem* c = icopyitem_impl(k);
    c->next = nullptr;
    appenditemtail(c, creases, &creasetail);
  }
  idelitemlist_impl(&result);
  // Comes last, because the index must cover the entries just added.
  indexcreaseloops(t);
}

void freeloopnodes(zcreaseloop** list) {
  zcreaseloop* e = *list;
  *list = nullptr;
  while (e != nullptr) {
    zcreaseloop* next = e->next;
    ideleteitem_impl(&e->crease);
    // Where a tree exists it owns the outline items, so freeing the list as well would free them
    // twice. The list is freed directly only when no tree was built.
    if (e->zonetree != nullptr) {
      ideletetree_impl(&e->zonetree);
    } else {
      idelitemlist_impl(&e->zone);
    }
    if (e->channeltree != nullptr) {
      ideletetree_impl(&e->channeltree);
    } else {
      idelitemlist_impl(&e->channel);
    }
    delete e;
    e = next;
  }
}

zsize_tag lineitembox(const zitem* it) {
  const zgeomline& g = asline(it)->geom;
  // The whole circle is larger than the arc needs, so a box test may let a distant item through
  // but does not miss a near one.
  if (g.radius > 0)
    return zsize_tag{g.centrex - g.radius, g.centrex + g.radius, g.centrey - g.radius, g.centrey + g.radius};
  return zsize_tag{std::min(g.startx, g.endx), std::max(g.startx, g.endx), std::min(g.starty, g.endy),
                   std::max(g.starty, g.endy)};
}

bool boxesmeet(const zsize_tag& a, const zsize_tag& b, float m) {
  // Touching counts as meeting: x ranges 0-10 and 12-20 meet with a margin of 2 but not with 1.9.
  return a.xmin <= b.xmax + m && b.xmin <= a.xmax + m && a.ymin <= b.ymax + m && b.ymin <= a.ymax + m;
}
