// The double-line check: pairs of lines or arcs lying on one another for part
// of their length, and the repair that cuts the shared stretch out of one.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/congruence.h"
#include "core/lang/message.h"
#include "core/mfg/geomchecks.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/style/ruleitems.h"
#include "korvid/context.h"

namespace {

// Finds pairs of lines or arcs that run along one another, measures the shared stretch and cuts it
// out of one of them. detectdoublelines puts both members of a pair into a flat hit list, one
// right after the other; updatedouble then works on an anomaly whose first two items are such a
// pair. Detection and measuring both rest on overlapitems, which clips one item with a band around
// the other. repairdouble rereads the geometry from the document, measures again, picks the item
// to cut and passes it to cutitem, which deletes, shortens or splits it with undo records.
constexpr float kTol = 0.005f;
constexpr float kTwoPi = 6.2831853f;

zlineitem* straightpiece(zcoord_tag a, zcoord_tag b) { return newlinexy(a.x, a.y, b.x, b.y); }

// newlinexy is given two end points and nothing about a centre, so the arc fields are filled in
// afterwards. The length is measured along the arc: a quarter turn at radius 2 gives about 3.14.
// The sign of the sweep is the direction of travel.
zlineitem* arcpiece(zcoord_tag c, float r, float a0, float sweep) {
  zlineitem* l = newlinexy(c.x + r * std::cos(a0), c.y + r * std::sin(a0), c.x + r * std::cos(a0 + sweep),
                           c.y + r * std::sin(a0 + sweep));
  l->geom.radius = r;
  l->geom.centrex = c.x;
  l->geom.centrey = c.y;
  l->geom.sweep = sweep;
  l->geom.length = std::fabs(sweep) * r;
  return l;
}

// The subtraction is done in double, so a small arc far from the origin loses no digits before
// atan2.
float startangle(const zgeomline& g) {
  return static_cast<float>(std::atan2(static_cast<double>(g.starty) - g.centrey, static_cast<double>(g.startx) - g.centrex));
}

// Unit direction of travel at p, which must lie on the curve for the arc case to have length 1. An
// arc's tangent is the radius turned a quarter: centre (0, 0), radius 2 and p (2, 0) give (0, 1),
// reversed when the sweep is negative. A straight line of no length gives (0, 0).
zcoord_tag dirat(const zgeomline& g, zcoord_tag p) {
  if (g.radius <= 0.0f) {
    if (g.length <= 0.0f) return {0, 0};
    return {(g.endx - g.startx) / g.length, (g.endy - g.starty) / g.length};
  }
  zcoord_tag d{(g.centrey - p.y) / g.radius, (p.x - g.centrex) / g.radius};
  if (g.sweep < 0) d = {-d.x, -d.y};
  return d;
}

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
bool isstraight(const zitem* i) { return isline(i) && asline(i)->geom.radius <= 0.0f; }

// Stands in for a missing shared part, so that the second entry of newitems still belongs to the
// second line. isreal tells it from a real part.
zitem* emptyitem() {
  zitem* e = nullptr;
  allocitem(&e, ITEM_SECEND);
  e->next = nullptr;
  return e;
}

bool isreal(const zitem* i) { return i != nullptr && i->type != ITEM_SECEND; }

}  // namespace

// The closed band of half-width width / 2 around a line or arc.
zitem* bandloop(const zitem* item, float width) {
  if (!isline(item)) return nullptr;
  const zgeomline& g = asline(item)->geom;
  const float h = width / 2.0f;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  auto add = [&](zitem* i) { appenditemtail(i, &head, &tail); };
  if (g.radius <= 0.0f) {
    const float len = g.length > 0 ? g.length : 1.0f;
    const zcoord_tag u{(g.endx - g.startx) / len, (g.endy - g.starty) / len};
    const zcoord_tag n{-u.y * h, u.x * h};
    const zcoord_tag c[4] = {{g.startx - n.x, g.starty - n.y},
                             {g.endx - n.x, g.endy - n.y},
                             {g.endx + n.x, g.endy + n.y},
                             {g.startx + n.x, g.starty + n.y}};
    // The corners run round the rectangle, so each side starts where the one before it ended and
    // the fourth returns to the first corner.
    for (int k = 0; k < 4; ++k) add(straightpiece(c[k], c[(k + 1) % 4]));
    return head;
  }
  const zcoord_tag c{g.centrex, g.centrey};
  const float ro = g.radius + 2.0f * h;
  // Radius 10 and width 2 give radii 12 and 8. The floor of 0.001 keeps the inner arc from
  // reaching a zero or negative radius when the band is wider than the arc.
  const float ri = std::max(g.radius - 2.0f * h, 0.001f);
  const float a0 = startangle(g);
  const bool full = std::fabs(g.startx - g.endx) < kTol && std::fabs(g.starty - g.endy) < kTol && g.length > 0;
  // Ends that coincide on an item with length mean a full circle, so the whole turn is used
  // instead of the stored sweep.
  const float sweep = full ? kTwoPi : g.sweep;
  zlineitem* outer = arcpiece(c, ro, a0, sweep);
  // The inner arc runs backwards from the outer arc's final angle, so that the two arcs and the
  // two joining lines form one closed loop.
  zlineitem* inner = arcpiece(c, ri, a0 + sweep, -sweep);
  add(outer);
  add(straightpiece({outer->geom.endx, outer->geom.endy}, {inner->geom.startx, inner->geom.starty}));
  add(inner);
  add(straightpiece({inner->geom.endx, inner->geom.endy}, {outer->geom.startx, outer->geom.starty}));
  return head;
}

// The part of B that lies along A, or none.
zitem* overlapitems(const zitem* a, const zitem* b, float t, float* separation) {
  // The caller owns the returned piece and must free it. The separation is written on success
  // alone, so callers set it beforehand.
  if (!isline(a) || !isline(b)) return nullptr;
  const bool bothlines = isstraight(a) && isstraight(b);
  const zgeomline& ga = asline(a)->geom;
  // The widest band tried is the first: a straight B wholly beyond one side
  // of the straight A's widest band leaves no piece in any of them.
  if (bothlines && ga.length > 0) {
    const zgeomline& gb = asline(b)->geom;
    const double ux = (static_cast<double>(ga.endx) - ga.startx) / ga.length;
    const double uy = (static_cast<double>(ga.endy) - ga.starty) / ga.length;
    double along[2], across[2];
    const double px[2] = {gb.startx, gb.endx}, py[2] = {gb.starty, gb.endy};
    for (int k = 0; k < 2; ++k) {
      const double dx = px[k] - ga.startx, dy = py[k] - ga.starty;
      along[k] = dx * ux + dy * uy;
      across[k] = dx * -uy + dy * ux;
    }
    const double margin = 0.01;
    // The first band reaches t to either side of A. The margin keeps rounding from rejecting a B
    // that just touches it.
    const double reach = static_cast<double>(t) + margin;
    if ((along[0] < -margin && along[1] < -margin) || (along[0] > ga.length + margin && along[1] > ga.length + margin) ||
        (across[0] > reach && across[1] > reach) || (across[0] < -reach && across[1] < -reach))
      return nullptr;
    // A B that only meets A's band at an end, within 60 degrees of A: what
    // lies in the band is shorter than the shortest piece kept (0.05).
    const double lo = std::max(std::min(along[0], along[1]), -margin);
    const double hi = std::min(std::max(along[0], along[1]), ga.length + margin);
    const double blen = std::hypot(px[1] - px[0], py[1] - py[0]);
    // Within 60 degrees, B advances along A by at least half its own length, so an advance under
    // 0.02 means less than 0.04 of B.
    if (blen > 0 && hi - lo < 0.02 && std::fabs(along[1] - along[0]) >= 0.5 * blen) return nullptr;
  }
  float step = t / 2.0f;
  float w = t;
  zitem* result = nullptr;
  bool decided = false;
  // Searches by halving for a band that leaves one piece of B running parallel to A. With t = 1
  // the half-widths tried are 1, then 0.5, then 0.25 or 0.75, and so on. A first band that leaves
  // no piece or several pushes w above t and ends the search. A tolerance of 0.01 or less makes no
  // pass at all.
  while (step > kTol && !(w > t) && !decided) {
    zitem* band = bandloop(a, 2.0f * w);
    zitem* pieces = icopyitem_impl(b);
    pieces->next = nullptr;
    clipitemsbyloops(band, 1, &pieces);
    int removed = 0;
    deleteshortitems(&pieces, &removed, 0.05f);
    idelitemlist_impl(&band);
    clearmsg();
    if (pieces == nullptr || pieces->next != nullptr) {
      idelitemlist_impl(&pieces);
      w += step;
    } else {
      zcoord_tag ends[2];
      chainends(pieces, &ends[0], &ends[1]);
      float sep = 0;
      float m = 1.0f;
      for (const zcoord_tag& e : ends) {
        zcoord_tag foot;
        float pos = 0, sd = 0;
        iprojpoint_impl(e, &ga, &foot, &pos, &sd);
        sep = std::max(sep, std::fabs(sd));
        const zcoord_tag dp = dirat(asline(pieces)->geom, e);
        const zcoord_tag da = dirat(ga, foot);
        // The absolute cosine ignores which way the two items were drawn, and the smaller value of
        // the two ends counts.
        m = std::min(m, std::fabs(dp.x * da.x + dp.y * da.y));
      }
      // A cosine above 0.98 means within about 11.5 degrees.
      if (m > 0.98f) {
        if (separation != nullptr) *separation = sep;
        result = pieces;
        decided = true;
      } else if (bothlines && m < 0.707f) {
        // The angle between two straight lines is the same in any band, so beyond 45 degrees
        // narrowing cannot help. Arcs go on, since a narrower band may leave a stretch that does
        // run parallel.
        idelitemlist_impl(&pieces);
        decided = true;
      } else {
        idelitemlist_impl(&pieces);
        w -= step;
      }
    }
    step /= 2.0f;
  }
  return result;
}

// The hits hold copies of the items, and an item that doubles several others appears once for each
// partner.
zanomalyitem* detectdoublelines(zcommanddata* data) {
  zcheckwalk walk(data, 1);
  const auto& all = walk.entries();
  const float s = std::fabs(std::sin(data->angle));
  zanomalyitem* head = nullptr;
  zanomalyitem* tail = nullptr;
  auto add = [&](const zcheckentry& e) {
    zitem* c = icopyitem_impl(e.item);
    c->next = nullptr;
    const zgeomline& g = asline(c)->geom;
    zanomalyitem* h = newanomalyitem(e.section, c, g.startx, g.starty);
    h->atstart = 1;
    if (tail == nullptr) {
      head = h;
    } else {
      tail->next = h;
    }
    tail = h;
  };
  std::vector<int32_t> near;
  for (const zcheckentry& a : all) {
    if (!(itemlength(a.item) > 0)) continue;
    const zgeomline& ga = asline(a.item)->geom;
    const zcoord_tag da = dirat(ga, {ga.startx, ga.starty});
    walk.aroundentry(static_cast<size_t>(&a - all.data()), data->tolerance, &near);
    for (int32_t k : near) {
      const zcheckentry& b = all[static_cast<size_t>(k)];
      if (b.item == a.item) continue;
      // Each pair turns up from both sides; the order of the references lets one of them through.
      if (compareitemrefs(a.section, a.item, b.section, b.item) >= 0) continue;
      if (!(itemlength(b.item) > 0)) continue;
      float g = 0;
      if (isstraight(a.item) && isstraight(b.item)) {
        const zgeomline& gb = asline(b.item)->geom;
        const zcoord_tag db = dirat(gb, {gb.startx, gb.starty});
        // The cross product of two unit directions is the sine of the angle between them. Pairs
        // with an arc keep 0 and go straight to the overlap test, as an arc has no single
        // direction.
        g = std::fabs(da.x * db.y - da.y * db.x);
      }
      if (!(g < s)) continue;
      zitem* o = overlapitems(a.item, b.item, data->tolerance, nullptr);
      if (o == nullptr) continue;
      idelitemlist_impl(&o);
      add(a);
      add(b);
    }
  }
  return head;
}

namespace {

// Leaves two entries in newitems: the part of the first line that lies along the second, then the
// reverse. It reads the count, which must be set before the call.
void measuredouble(zanomaly* a, const zcommanddata* data) {
  if (a->count < 2) return;
  if (a->newitems != nullptr) idelitemlist_impl(&a->newitems);
  const zitem* first = a->items->item;
  const zitem* second = a->items->next->item;
  float s1 = 0, s2 = 0;
  zitem* o1 = overlapitems(second, first, data->tolerance, &s1);
  zitem* o2 = overlapitems(first, second, data->tolerance, &s2);
  if (o1 != nullptr && o1->next != nullptr) idelitemlist_impl(&o1->next);
  if (o2 != nullptr && o2->next != nullptr) idelitemlist_impl(&o2->next);
  if (o1 == nullptr) {
    o1 = emptyitem();
    s1 = 0;
  }
  if (o2 == nullptr) {
    o2 = emptyitem();
    s2 = 0;
  }
  o1->next = o2;
  a->newitems = o1;
  a->value = std::max(s1, s2);
}

// The parts of X's item outside the stretch Y covers.
zitem* trimremainder(const zitem* x, const zitem* y) {
  // Null means that nothing remains, and cutitem then deletes the whole item. With length 10 and Y
  // covering 3 to 6, the result is a piece from 0 to 3 followed by one from 6 to 10.
  if (!isline(x) || !isline(y)) return nullptr;
  if (sameitem(x, y)) return nullptr;
  const zgeomline& gx = asline(x)->geom;
  const zgeomline& gy = asline(y)->geom;
  const float len = gx.length;
  auto along = [&](zcoord_tag p) {
    zcoord_tag foot;
    float pos = 0, sd = 0;
    iprojpoint_impl(p, &gx, &foot, &pos, &sd);
    return std::clamp(pos, 0.0f, len);
  };
  float t0 = along({gy.startx, gy.starty});
  float t1 = along({gy.endx, gy.endy});
  // Both ends of a full circle project to the same point, which would read as no cover at all.
  if (t0 == 0 && t1 == 0 && gy.radius > 0 && std::fabs(gy.sweep) >= kTwoPi) t1 = len;
  if (t0 > t1) std::swap(t0, t1);
  // Remainders under 0.05 are dropped instead of being left as slivers. An X shorter than that
  // ends here as wholly covered, so the divisions by len below do not meet a zero.
  const bool fromstart = t0 < 0.05f;
  const bool toend = t1 > len - 0.05f;
  if (fromstart && toend) return nullptr;
  zcurveseg seg;
  itemgeom(x, &seg);
  auto piece = [&](float p0, float p1) {
    zitem* c = icopyitem_impl(x);
    c->next = nullptr;
    curvetoitem(&seg, c, p0 / len, p1 / len);
    return c;
  };
  if (fromstart) return piece(t1, len);
  if (toend) return piece(0, t0);
  zitem* first = piece(0, t0);
  first->next = piece(t1, len);
  return first;
}

// Tells which line gives way: -1 the second, 1 the first, 0 either, 2 neither. A line in an
// included section is not cut; if both are, nothing is done. Otherwise the line with the higher
// rule number gives way.
int choosetrimmed(const zanomaly* a) {
  if (a->items == nullptr || a->items->next == nullptr) return 2;
  const bool in1 = a->items->item != nullptr && sectionisincluded(a->items->section);
  const bool in2 = a->items->next->item != nullptr && sectionisincluded(a->items->next->section);
  if (in1 && !in2) return -1;
  if (in1 && in2) return 2;
  if (in2) return 1;
  const int r1 = itemrule(a->items->item);
  const int r2 = itemrule(a->items->next->item);
  return r1 < r2 ? -1 : (r1 > r2 ? 1 : 0);
}

// Geometry alone is taken over, so the target keeps its own number, rule and other properties.
void setgeometry(zitem* target, const zitem* piece) { asline(target)->geom = asline(piece)->geom; }

void cutitem(const zanomalyitem* x, const zitem* y) {
  zitem* r = trimremainder(x->item, y);
  if (r == nullptr) {
    deleteanomalyitem(x);
    return;
  }
  zenviron env;
  zitemtree* leaf = locateanomalyitem(x, true, &env);
  zdoc_tag* doc = getcurdoc();
  if (leaf != nullptr && leaf->item->type == ITEM_LINE) {
    const int n = leaf->firstnum;
    // The old state is saved before the change and the new one recorded after it; the same order
    // holds for the renumbering.
    undosaveitem(doc, &env, n);
    zitem* copy = copytreeitem(&env, leaf);
    setgeometry(copy, r);
    undorecorditem(doc, &env, copy);
    replaceitem(copy, &env);
    if (r->next != nullptr) {
      zitemtree* again = nullptr;
      // The item is looked up again by number because replaceitem has just changed what stands
      // there. Its copy becomes the second half, numbered right after the first.
      finditembynum(env.node, n, &again);
      const int m = again != nullptr ? shiftitemnumbersabove(doc, &env, n) : 0;
      if (m > 0) {
        zitem* second = copytreeitem(&env, again);
        setgeometry(second, r->next);
        static_cast<zitemhdr*>(second)->itemnum = static_cast<uint16_t>(m);
        addtransformeditemto(doc, second, &env, nullptr);
        undorecordenvitem(doc, &env, m);
      }
    }
  }
  idelitemlist_impl(&r);
}

}  // namespace

// Makes room for a new item numbered one above the given number: the run of
// numbers in use above it moves up by one.
int shiftitemnumbersabove(zdoc_tag* doc, const zenviron* env, int number) {
  // With 5, 6 and 8 in use above 4, the run ends at 6: 6 becomes 7, 5 becomes 6, 8 stays, and 5 is
  // returned as free. If 5 is unused, nothing moves.
  int last = number;
  for (;;) {
    zitemtree* n = nullptr;
    finditembynum(env->node, last + 1, &n);
    if (n == nullptr) break;
    ++last;
  }
  // Zero tells the caller that there is no room. The limit also keeps k + 1 within int16_t.
  if (last >= 30000) return 0;
  if (last > number) {
    undosaverange(doc, env, number + 1, last);
    // Runs from the top down, so no two items share a number while the lookup by number is still
    // in use.
    for (int k = last; k > number; --k) {
      zitemtree* n = nullptr;
      finditembynum(env->node, k, &n);
      if (n == nullptr) continue;
      n->firstnum = n->lastnum = static_cast<int16_t>(k + 1);
      if (n->kind == TREE_LEAF && n->item != nullptr && n->item->type != ITEM_SECEND)
        static_cast<zitemhdr*>(n->item)->itemnum = static_cast<uint16_t>(k + 1);
      updateancestors(n);
    }
    undorecordrange(doc, env, number + 2, last + 1);
    noterenumbering(env->node, number + 1, last);
  }
  return number + 1;
}

void updatedouble(zanomaly* a, zcommanddata* data) {
  a->keyword = data->layout != 0 ? kKeywordLayout : kKeywordNone;
  int16_t c = 0;
  for (const zanomalyitem* n = a->items; n != nullptr; n = n->next) ++c;
  a->count = c;
  if (c >= 2) measuredouble(a, data);
}

// Earlier repairs may have cut or removed these lines, so their geometry is read afresh from the
// document. With fewer than two left there is no pair, and the anomaly is closed untouched.
void repairdouble(zanomaly* a, zcommanddata* data) {
  if (a->done != 0 || a->fixable == 0) return;
  int refreshed = 0;
  for (zanomalyitem* n = a->items; n != nullptr; n = n->next) {
    zenviron env;
    zitemtree* leaf = locateanomalyitem(n, true, &env);
    if (leaf == nullptr) continue;
    zitem* now = copytreeitem(&env, leaf);
    if (now->type == ITEM_LINE && n->item->type == ITEM_LINE) {
      asline(n->item)->geom = asline(now)->geom;
      ++refreshed;
    }
    ideleteitem_impl(&now);
  }
  if (refreshed < 2) {
    a->done = 1;
    return;
  }
  measuredouble(a, data);
  const zanomalyitem* first = a->items;
  const zanomalyitem* second = a->items->next;
  const zitem* p1 = a->newitems;
  const zitem* p2 = p1 != nullptr ? p1->next : nullptr;
  switch (choosetrimmed(a)) {
    case 0: {
      const bool r1 = isreal(p1), r2 = isreal(p2);
      if (r1 && r2) {
        zitem* rem1 = trimremainder(first->item, p1);
        zitem* rem2 = trimremainder(second->item, p2);
        // The cut that leaves fewer pieces wins, and a tie goes to the first line. A line covered
        // in its middle leaves 2, one covered at an end leaves 1, and one wholly covered leaves 0
        // and is deleted.
        const int n1 = countlist(rem1), n2 = countlist(rem2);
        idelitemlist_impl(&rem1);
        idelitemlist_impl(&rem2);
        if (n2 < n1) {
          cutitem(second, p2);
        } else {
          cutitem(first, p1);
        }
      } else if (r2) {
        cutitem(second, p2);
      } else if (r1) {
        cutitem(first, p1);
      }
      break;
    }
    case 1:
      cutitem(first, second->item);
      break;
    case -1:
      // Without this test the placeholder would reach trimremainder, which returns null for
      // anything but a line, and the whole second line would be deleted.
      if (isreal(p2)) cutitem(second, p2);
      break;
    default:
      break;
  }
  a->done = 1;
}
