// Strip rule geometry and storage: hook settings, the stripping area, one
// rule built across the layout, hooks at its border ends, the cut at
// neighbouring strip rules, and storing finished rules in ":STRIP:GEOM".
#include "mfg/stripping/striprules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/fillets.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/striprays.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgereset.h"
#include "core/mfg/bridging.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubberchainservices.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "korvid/context.h"
#include "mfg/stripping/sectionleaves.h"

namespace {

// An absolute distance in document units: it is not multiplied by unitscale anywhere, and it
// serves both as the "on the border" tolerance and as the shortest length worth handling.
constexpr float kSame = 0.005f;
constexpr float kPi = 3.14159265f;
// Class of a rule made of more than one piece, and of its runs.
constexpr int16_t kRunClass = 1000;

// The fallback applies only when the variable is not found; a stored 0 is returned as 0. The
// message is cleared so that a missing setting leaves no pending message for later msgok() checks.
float realvar(zdoc_tag* doc, const char* name, float fallback = 0.0f) {
  float v = 0.0f;
  const bool found = getrealvarbyname(doc, name, &v) != 0;
  clearmsg();
  return found ? v : fallback;
}

zcoord_tag startof(const zitem* i) {
  zcoord_tag p{};
  itemstartpt(i, &p);
  return p;
}
zcoord_tag endof(const zitem* i) {
  zcoord_tag p{};
  itemendpt(i, &p);
  return p;
}

// The straight segment p..q clipped to the box; false when nothing is left.
bool cliptobox(const zsize_tag* box, zcoord_tag* p, zcoord_tag* q) {
  // t0..t1 is the part of p..q still inside, as fractions of its length, narrowed by one box edge
  // at a time. For p=(-10,5), q=(30,5) and a box of 0..20 by 0..10, the left edge gives t0=0.25
  // and the right edge t1=0.75, so the result runs from x=0 to x=20.
  float t0 = 0.0f, t1 = 1.0f;
  const float dx = q->x - p->x, dy = q->y - p->y;
  const float pp[4] = {-dx, dx, -dy, dy};
  const float qq[4] = {p->x - box->xmin, box->xmax - p->x, p->y - box->ymin, box->ymax - p->y};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: there is no crossing to compute and the division below would be by
    // zero. The segment is either wholly outside, or this edge does not limit it.
    if (pp[i] == 0.0f) {
      if (qq[i] < 0) return false;
      continue;
    }
    const float r = qq[i] / pp[i];
    // A negative value means the segment enters across this edge, so it can only raise the start;
    // a positive one means it leaves, so it can only lower the end.
    if (pp[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
  }
  // Equal values pass, so a segment that touches just a corner comes back with no length; callers
  // have to test for that.
  if (t0 > t1) return false;
  // Both new ends are worked out before either is stored, because each depends on the old p.
  const zcoord_tag a{p->x + t0 * dx, p->y + t0 * dy};
  const zcoord_tag b{p->x + t1 * dx, p->y + t1 * dy};
  *p = a;
  *q = b;
  return true;
}

// Which border of the extent the point lies on: 1 left, 2 right, 3 top, 4
// bottom, 0 none (checked in that order).
int borderof(const zsize_tag* e, zcoord_tag p) {
  // Only the distance to the border's unbounded line is tested, not whether the point lies between
  // the corners. A corner therefore reports left or right, never top or bottom.
  if (std::fabs(p.x - e->xmin) <= kSame) return 1;
  if (std::fabs(p.x - e->xmax) <= kSame) return 2;
  if (std::fabs(p.y - e->ymax) <= kSame) return 3;
  if (std::fabs(p.y - e->ymin) <= kSame) return 4;
  return 0;
}

// Header names are fixed-width and blank-padded, so trailing blanks are cut before comparing. The
// first match is kept; later entries are still visited but ignored.
zitemtree* childsection(zitemtree* section, const char* name) {
  zitemtree* found = nullptr;
  const size_t len = std::strlen(name);
  foreachsectionentry(section, [&](zitemtree* n) {
    if (found != nullptr || n->kind == TREE_LEAF || n->header == nullptr) return;
    std::string s(n->header->name, sizeof n->header->name);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.size() == len && s == name) found = n;
  });
  return found;
}

zitemtree* addchild(zitemtree* parent, const char* name, int number, int16_t classcode) {
  zitemtree* n = newnamedtreenode(name);
  n->firstnum = n->lastnum = static_cast<int16_t>(number);
  n->header->classcode = classcode;
  ijointree_impl(n, parent);
  return n;
}

// With rebridge the straight lines take their bridges from the document's
// bridging settings: a rule that grew or was bridged before must not keep
// bridges placed for its old length.
void settypepoi(zdoc_tag* doc, zitem* items, int pointage, int ruletype, int rebridge) {
  // Items other than lines and Beziers keep their type and pointage. A negative radius marks a
  // straight line, so arcs are never rebridged here.
  for (zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    static_cast<zitemhdr*>(i)->typecode = static_cast<int16_t>(ruletype);
    if (i->type == ITEM_LINE) {
      asline(i)->pointage = static_cast<int16_t>(pointage);
      if (rebridge != 0 && asline(i)->geom.radius < 0.0f) resetitembridges(doc, i);
    } else {
      static_cast<zbezieritem*>(i)->pointage = static_cast<int16_t>(pointage);
    }
  }
}

}  // namespace

void stripruleparams(zdoc_tag* doc, zhookparams* p) {
  // Only the radius and the length are scaled by the document's unit; the angle stays in degrees
  // and the others are plain codes. Settings that are not found become 0, and a placement of 0
  // makes addhooks do nothing.
  const float u = doc != nullptr && doc->unitscale > 0 ? doc->unitscale : 1.0f;
  p->type = static_cast<int>(realvar(doc, "STRIP.HKTYP"));
  p->placement = static_cast<int>(realvar(doc, "STRIP.HKPLC"));
  p->lta = static_cast<int>(realvar(doc, "STRIP.LTA"));
  p->radius = realvar(doc, "STRIP.HKRAD") * u;
  p->length = realvar(doc, "STRIP.HKLEN") * u;
  p->angle = realvar(doc, "STRIP.HKANG");
}

// The result is 0 when the bars are switched off, unless the caller forces them; even then a
// missing length setting gives 0.
float gridbarlength(zdoc_tag* doc, int forced) {
  const float u = doc != nullptr && doc->unitscale > 0 ? doc->unitscale : 1.0f;
  const float on = realvar(doc, "STRIP.GRID.BNLN");
  const float length = realvar(doc, "STRIP.GRID.BLEN");
  return on != 0.0f || forced != 0 ? length * u : 0.0f;
}

// The extent is cleared first, so a caller that gets false holds an empty extent and not stale
// values.
bool stripareaextent(zdoc_tag* doc, zsize_tag* extent) {
  clearextent(extent);
  if (doc == nullptr || doc->rootsection == nullptr) return false;
  const float u = doc->unitscale > 0 ? doc->unitscale : 1.0f;
  // "SHEET" is the base when STRIP.BASE is 1 or not set. With another value, or when there is no
  // "SHEET", "L1" is used instead.
  zitemtree* base = realvar(doc, "STRIP.BASE", 1.0f) == 1.0f ? findsubsection(doc->rootsection, "SHEET") : nullptr;
  if (base == nullptr) base = findsubsection(doc->rootsection, "L1");
  clearmsg();
  if (base == nullptr || isextentempty(&base->extent)) return false;
  *extent = base->extent;
  // Positive margins push each border outward, negative ones pull it in. A sheet starting at x=0
  // with STRIP.LEFT=10 and a unit scale of 1 gives xmin=-10.
  extent->xmin -= realvar(doc, "STRIP.LEFT") * u;
  extent->xmax += realvar(doc, "STRIP.RIGHT") * u;
  extent->ymax += realvar(doc, "STRIP.TOP") * u;
  extent->ymin -= realvar(doc, "STRIP.BOT") * u;
  return true;
}

// Placement below 2 means no hooks, 2 means hooks on all borders but the bottom, and higher values
// include the bottom. The hook is put at the end point of last, so the rule must already run
// toward the border.
void addhooks(const zsize_tag* extent, const zhookparams* params, zitem* last) {
  if (extent == nullptr || params == nullptr || last == nullptr || params->placement < 2) return;
  if (last->type != ITEM_LINE || params->length <= kSame) return;
  const zcoord_tag end = endof(last);
  const int border = borderof(extent, end);
  if (border == 0 || (params->placement == 2 && border == 4)) return;
  zcoord_tag turn{};
  // The side the hook turns to depends on the border: at the top or bottom it goes right for lta
  // >= 0, else left; at the left or right border it goes down for lta >= 0, else up.
  if (border >= 3) turn = zcoord_tag{params->lta >= 0 ? 1.0f : -1.0f, 0.0f};
  else turn = zcoord_tag{0.0f, params->lta >= 0 ? -1.0f : 1.0f};
  const zcoord_tag start = startof(last);
  const float len = std::hypot(end.x - start.x, end.y - start.y);
  if (len <= 0) return;
  const zcoord_tag t{(end.x - start.x) / len, (end.y - start.y) / len};
  // n is the normal of the rule, flipped if needed to point to the turning side. For an oblique
  // rule it is not the turn direction itself, only the normal nearer to it.
  zcoord_tag n{t.y, -t.x};
  if (n.x * turn.x + n.y * turn.y < 0) n = zcoord_tag{-n.x, -n.y};
  const bool cross = params->type == 3 || params->type == 4;
  // The angle is measured from the rule's own direction: 0 would run straight on, 90 goes square
  // to it. With the end at (100,50), travel along +x, a right border, lta 0, length 10 and 90
  // degrees, the tip is (100,40).
  const float a = (cross ? 90.0f : params->angle) * kPi / 180.0f;
  const zcoord_tag tip{end.x + std::cos(a) * params->length * t.x + std::sin(a) * params->length * n.x,
                       end.y + std::cos(a) * params->length * t.y + std::sin(a) * params->length * n.y};
  // The pieces made here are copies of the rule's last piece without its
  // bridges (the copy shares them: the share is given back).
  auto piece = [&]() {
    zlineitem* c = asline(icopyitem_impl(last));
    c->next = nullptr;
    setitembridges(nullptr, c);
    c->bridgeset = 0;
    return c;
  };
  zlineitem* leg = piece();
  // The leg first runs from the rule's end to the tip, so that it forms a corner with the last
  // piece for the fillet to round.
  makegeomline(&end, &tip, &leg->geom);
  // Whatever followed last is kept aside and linked back behind the hook, so the chain reads last,
  // bend, mirrored bend if there is one, leg, rest.
  zitem* after = last->next;
  zitem* tail = last;
  auto link = [&](zitem* i) {
    tail->next = i;
    tail = i;
  };
  // Bends set apart (bridge kind 4) are never bridged themselves.
  const bool apart = params->type == 2 || params->type == 4;
  zgeomline round{};
  // With a tiny radius, or when the fillet cannot be made, no bend is added and the leg meets the
  // rule in a sharp corner.
  if (params->radius > kSame && filletgeomlines(&asline(last)->geom, &leg->geom, params->radius, &round) != 0) {
    zlineitem* bend = piece();
    bend->geom = round;
    if (apart) bend->bridgekind = 4;
    link(bend);
    if (cross) {
      // The other side of the cross piece is rounded alike: the bend
      // mirrored across the rule's line at its end.
      auto mirror = [&](float* x, float* y) {
        const float dx = *x - end.x, dy = *y - end.y;
        const float along = dx * t.x + dy * t.y, across = dx * n.x + dy * n.y;
        *x = end.x + along * t.x - across * n.x;
        *y = end.y + along * t.y - across * n.y;
      };
      zlineitem* other = piece();
      other->geom = round;
      mirror(&other->geom.startx, &other->geom.starty);
      mirror(&other->geom.endx, &other->geom.endy);
      mirror(&other->geom.centrex, &other->geom.centrey);
      // Mirroring reverses the turning sense, so the sweep changes sign while the radius stays.
      other->geom.sweep = -other->geom.sweep;
      if (apart) other->bridgekind = 4;
      link(other);
    }
  }
  // A cross piece runs through the rule's end, the hook length either way.
  if (cross) {
    const zcoord_tag from{end.x - params->length * n.x, end.y - params->length * n.y};
    makegeomline(&from, &tip, &leg->geom);
  }
  link(leg);
  leg->next = after;
}

// An end piece shorter than 1.6 is merged into its neighbour when both are straight, they touch,
// and they lie on one line. Each end is tried once. The first node survives a merge, so the
// caller's list head stays valid.
void absorbshortends(zitem** run) {
  if (run == nullptr || *run == nullptr) return;
  auto straight = [](const zitem* i) { return i->type == ITEM_LINE && asline(i)->geom.radius < 0; };
  auto merge = [&](zitem* a, zitem* b) {  // a then b, both straight: one piece from a's start to b's end
    // Both points are read before a's geometry is overwritten, and b is unlinked before it is
    // deleted so that the rest of the list stays with a.
    const zcoord_tag s = startof(a), e = endof(b);
    makegeomline(&s, &e, &asline(a)->geom);
    a->next = b->next;
    b->next = nullptr;
    ideleteitem_impl(&b);
  };
  auto collinear = [&](const zitem* shortpiece, zcoord_tag outer, zcoord_tag joint, zcoord_tag far) {
    (void)shortpiece;
    const float dx = far.x - outer.x, dy = far.y - outer.y;
    const float len = std::hypot(dx, dy);
    if (len <= 0) return false;
    // The cross product divided by the length is the joint's distance from the line between the
    // outer points. With outer (0,0), far (100,0) and joint (1,0.004) it is 0.004, which still
    // counts as collinear.
    return std::fabs((joint.x - outer.x) * dy - (joint.y - outer.y) * dx) / len <= kSame;
  };
  zitem* first = *run;
  if (first->next != nullptr && straight(first) && straight(first->next) && itemlength(first) < 1.6f &&
      samepoint(endof(first), startof(first->next)) &&
      collinear(first, startof(first), endof(first), endof(first->next)))
    merge(first, first->next);
  first = *run;
  // The merge above may have left a single piece; the search for the last pair below needs at
  // least two.
  if (first->next == nullptr) return;
  zitem* before = first;
  while (before->next->next != nullptr) before = before->next;
  zitem* last = before->next;
  if (straight(last) && straight(before) && itemlength(last) < 1.6f && samepoint(endof(before), startof(last)) &&
      collinear(last, endof(last), startof(last), startof(before)))
    merge(before, last);
}

// Cuts the rule to the stretch between the nearest crossings on either side of the point and
// returns 1. With crossings at 10, 30 and 70 along the rule and the point at 40, it becomes
// 30..70. If a neighbour is lacking on either side, the rule is left unchanged and 0 is returned.
int limitatstriprules(zdoc_tag* doc, zcoord_tag point, zitem* rule) {
  if (doc == nullptr || rule == nullptr || rule->type != ITEM_LINE) return 0;
  zitemtree* strip = findsubsection(doc->rootsection, "STRIP");
  clearmsg();
  if (strip == nullptr) return 0;
  const zcoord_tag s = startof(rule), e = endof(rule);
  const float len = std::hypot(e.x - s.x, e.y - s.y);
  if (len <= 0) return 0;
  const zcoord_tag d{(e.x - s.x) / len, (e.y - s.y) / len};
  // The point's position along the rule; how far it lies to the side does not matter.
  const float at = (point.x - s.x) * d.x + (point.y - s.y) * d.y;
  float before = -1e30f, beyond = 1e30f;
  std::vector<zitem*> lines;
  foreachopenleaf(strip, [&](zitemtree*, zitemtree* n) {
    if (n->item != nullptr && n->item->type == ITEM_LINE) lines.push_back(n->item);
  });
  for (const zitem* l : lines) {
    const zcoord_tag a = startof(l), b = endof(l);
    // Crossing of the rule's unbounded line with the segment a..b.
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float den = d.x * ey - d.y * ex;
    // d has unit length, so den is the other line's length times the sine of the angle between
    // them; near 0 they are parallel and have no usable crossing.
    if (std::fabs(den) < 1e-6f) continue;
    const float u = ((a.x - s.x) * d.y - (a.y - s.y) * d.x) / den;  // along a..b
    // A little slack at both ends keeps rules that just touch this one from being missed through
    // rounding.
    if (u < -1e-4f || u > 1 + 1e-4f) continue;
    const float t = ((a.x - s.x) * ey - (a.y - s.y) * ex) / den;     // along the rule
    // Since d has unit length, t is a distance from the rule's start. A crossing exactly at the
    // point counts for neither side.
    if (t > at && t < beyond) beyond = t;
    if (t < at && t > before) before = t;
  }
  // The starting values of 1e30 still being there means no neighbour was found on that side.
  // Crossings outside the rule are refused too, apart from 0.01 of slack, so the rule is never
  // lengthened by more than that.
  if (before < -1e29f || beyond > 1e29f || before < -0.01f || beyond > len + 0.01f) return 0;
  const zcoord_tag p{s.x + before * d.x, s.y + before * d.y};
  const zcoord_tag q{s.x + beyond * d.x, s.y + beyond * d.y};
  makegeomline(&p, &q, &asline(rule)->geom);
  return 1;
}

// Outer and inner loops end up in one flat list of copies, which is why both path lists can be
// freed here. The caller owns the returned items.
zitem* oneuploopitems(zdoc_tag* doc) {
  zpathlist* outer = nullptr;
  zpathlist* inner = nullptr;
  formoneuploops(doc, 0, &outer, &inner);
  zitem* items = nullptr;
  for (zpathlist* l : {outer, inner})
    for (const zpathlist* r = l; r != nullptr; r = r->next) iappitemlist_impl(regionitemscopy(r), &items);
  freepathlist(&outer);
  freepathlist(&inner);
  clearmsg();
  return items;
}

// The stages depend on each other: a long line through base is clipped to the area and the
// outlines, the piece at the pick is chosen, turned to start at the border, and then cut at its
// neighbours or traced on. The returned list belongs to the caller; null means nothing lay within
// reach.
zitem* makestriprule(zdoc_tag* doc, zcoord_tag pick, float reach, zcoord_tag base, zcoord_tag dir,
                     const zsize_tag* sheet, const zhookparams* hooks, const zsize_tag* clip, float gridlength,
                     const zitem* outlines, int* limited) {
  if (limited != nullptr) *limited = 0;
  if (sheet == nullptr || clip == nullptr) return nullptr;
  // Width plus height is at least the diagonal, so with dir of unit length and base inside the
  // sheet, the line reaches past the sheet both ways.
  const float l = (sheet->xmax - sheet->xmin) + (sheet->ymax - sheet->ymin);
  zcoord_tag p{base.x - l * dir.x, base.y - l * dir.y};
  zcoord_tag q{base.x + l * dir.x, base.y + l * dir.y};
  if (!cliptobox(clip, &p, &q) || samepoint(p, q)) return nullptr;
  zitem* pieces = newlineitem(&p, &q);
  if (outlines != nullptr) cliptoitemloops(outlines, 0, 0, &pieces);
  clearmsg();
  // The piece nearest to the pick along its own line.
  zitem* best = nullptr;
  float bestdist = 1e30f;
  for (zitem* i = pieces; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zcoord_tag s = startof(i), e = endof(i);
    const float len = std::hypot(e.x - s.x, e.y - s.y);
    if (len <= kSame) continue;
    // Only the overshoot past a piece's ends counts as distance; any sideways offset of the pick
    // is ignored. For a piece 50 long, a pick at 30 along it gives 0 and a pick at 60 gives 10. On
    // a tie the earlier piece is kept.
    const float t = ((pick.x - s.x) * (e.x - s.x) + (pick.y - s.y) * (e.y - s.y)) / len;
    const float d = t < 0 ? -t : t > len ? t - len : 0.0f;
    if (d < bestdist) {
      bestdist = d;
      best = i;
    }
  }
  if (best == nullptr || bestdist > reach) {
    idelitemlist_impl(&pieces);
    return nullptr;
  }
  // The copy has to be taken before the list is freed, since best points into it.
  zitem* rule = icopyitem_impl(best);
  rule->next = nullptr;
  idelitemlist_impl(&pieces);
  // A rule with just one end on the border is made to start there, so that tracing below runs from
  // the border inward.
  if (borderof(clip, endof(rule)) != 0) reverseitem(rule);
  const zcoord_tag s = startof(rule), e = endof(rule);
  // A rule that is steeper than it is wide, but not upright, is only cut between its neighbouring
  // rules; it gets no tracing, lead-in or hooks. The cut may fail, and then the whole piece is
  // returned with limited set to 0.
  if (std::fabs(dir.y) > std::fabs(dir.x) && std::fabs(dir.x) > 0.01f) {
    const int cut = limitatstriprules(doc, pick, rule);
    if (limited != nullptr) *limited = cut;
    return rule;
  }
  // The rule is traced on from its quarter point to the first rule it meets
  // (keeping the grid bars' clearance); the stretch before that point
  // comes along as a lead-in. A quarter point on a crossing rule is moved
  // onto it, and the lead-in then starts there.
  const zcoord_tag quarter{s.x + 0.25f * (e.x - s.x), s.y + 0.25f * (e.y - s.y)};
  zcoord_tag from = quarter;
  zcoord_tag ts{}, te{}, tc{};
  // When the tracing fails, leaves a message or yields no length, the clipped piece is returned as
  // it is, without hooks.
  if (stripgridbendray(doc, 1, clip, &from, itemstartangle(rule), gridlength, &ts, &te, &tc) != 0 && msgok() &&
      !samepoint(ts, te)) {
    const zcoord_tag lead = samepoint(from, quarter) ? s : from;
    makegeomline(&ts, &te, &asline(rule)->geom);
    // The lead-in is needed only when the traced part does not start where the rule should. It
    // becomes the new head of the list.
    if (!samepoint(ts, lead)) {
      zitem* in = icopyitem_impl(rule);
      makegeomline(&lead, &ts, &asline(in)->geom);
      in->next = rule;
      rule = in;
    }
    zitem* last = rule;
    while (last->next != nullptr) last = last->next;
    // Hooks are added only when the traced end and tc coincide. Otherwise a plain piece from te to
    // tc completes the rule.
    if (samepoint(te, tc)) {
      addhooks(clip, hooks, last);
    } else {
      zitem* tail = icopyitem_impl(last);
      makegeomline(&te, &tc, &asline(tail)->geom);
      tail->next = nullptr;
      last->next = tail;
    }
  } else {
    clearmsg();
  }
  return rule;
}

// Takes ownership of items on every path: they are either stored in the document or deleted, so
// the caller must not use them afterwards. Nothing is stored when there is no "STRIP" section.
void insertstriprules(zdoc_tag* doc, zitem* items, zview_tag* view, int bracket, int pointage, int ruletype,
                      int flag) {
  if (items == nullptr) return;
  if (doc == nullptr || doc->rootsection == nullptr) {
    idelitemlist_impl(&items);
    return;
  }
  // The 0x8000 bit in pointage is a request to use the document's STRIP.POI setting.
  if ((pointage & 0x8000) != 0) pointage = static_cast<int>(realvar(doc, "STRIP.POI"));
  zitemtree* strip = findsubsection(doc->rootsection, "STRIP");
  clearmsg();
  if (strip == nullptr) {
    idelitemlist_impl(&items);
    return;
  }
  // With bracket the call forms an undo step of its own; without it, no step is opened or closed
  // here and the records go to whatever step the caller keeps.
  if (bracket != 0) {
    isetcurrdocview(doc, view);
    beginundostep(doc);
    openundostep(doc);
  }
  zitemtree* geom = childsection(strip, "GEOM");
  if (geom == nullptr) {
    geom = addchild(strip, "GEOM", lastitemnum(strip) + 100, 0);
    undorecordnode(doc, geom);
  }
  // The next user level of ":STRIP:GEOM": "U" numbered 15000 upward, a new
  // one once the last is full.
  int n = 15000;
  zitemtree* user = nullptr;
  foreachsectionentry(geom, [&](zitemtree* m) {
    if (m->firstnum >= 15000 && m->firstnum <= 29799) {
      n = m->firstnum;
      user = m;
    }
  });
  // A level is full once its last number exceeds 29499; the next one is 100 higher. Level 15000 is
  // named "U150" and its successor 15100 is "U151". The limit also keeps k below at most 29599,
  // which fits the 16-bit numbers.
  if (user != nullptr && (user->kind == TREE_LEAF || user->header == nullptr || lastitemnum(user) > 29499)) {
    n += 100;
    user = nullptr;
  }
  char name[16];
  std::snprintf(name, sizeof name, "U%d", n / 100);
  if (user == nullptr) user = childsection(geom, name);
  const bool newuser = user == nullptr;
  if (newuser) user = addchild(geom, name, n, 0);
  // The new rule is numbered 100 after the last one in the level: after 300 it gets 400 and the
  // name "S4".
  const int k = lastitemnum(user) + 100;
  if (ruletype > 0) settypepoi(doc, items, pointage, ruletype, flag);
  // Continuous runs.
  std::vector<zitem*> runs;
  // Cuts the list wherever one item's end does not meet the next one's start; each run becomes a
  // separate, null-terminated list.
  while (items != nullptr) {
    zitem* head = items;
    zitem* tail = head;
    while (tail->next != nullptr && samepoint(endof(tail), startof(tail->next))) tail = tail->next;
    items = tail->next;
    tail->next = nullptr;
    runs.push_back(head);
  }
  int step = 100;
  itemnumberstep(100, 29900, static_cast<int>(runs.size()), 0, &step);
  clearmsg();
  // A step of at least 1 keeps the run numbers distinct.
  if (step <= 0) step = 1;
  char sname[16];
  std::snprintf(sname, sizeof sname, "S%d", k / 100);
  zitemtree* rule = newnamedtreenode(sname);
  rule->firstnum = rule->lastnum = static_cast<int16_t>(k);
  std::vector<zitemtree*> members;
  for (size_t r = 0; r < runs.size(); ++r) {
    absorbshortends(&runs[r]);
    // Done a second time because absorbing a short end changes a piece's length, and with the flag
    // set its bridges must be placed for the new length.
    if (ruletype > 0) settypepoi(doc, runs[r], pointage, ruletype, flag);
    const int number = 100 + static_cast<int>(r) * step;
    const bool multi = runs[r]->next != nullptr;
    // Three layouts result. A single run puts its pieces straight under the rule, numbered 100,
    // 200 and so on. Among several runs, a one-piece run is a direct leaf carrying the run's
    // number, and a longer run gets its own section. With a step of 100 the third run has number
    // 300.
    if (runs.size() == 1 || !multi) {
      int m = runs.size() == 1 ? 100 : number;
      for (zitem* i = runs[r]; i != nullptr;) {
        // The link is saved and then cut, because each node must hold a single item and not the
        // rest of the run.
        zitem* next = i->next;
        i->next = nullptr;
        static_cast<zitemhdr*>(i)->itemnum = static_cast<uint16_t>(m);
        zitem* slot = i;
        members.push_back(makeitemnode(doc, &slot));
        m += runs.size() == 1 ? 100 : 0;
        i = next;
      }
      if (runs.size() == 1 && multi) rule->header->classcode = kRunClass;
    } else {
      char gname[16];
      std::snprintf(gname, sizeof gname, "S%d", static_cast<int>(r) + 1);
      zitemtree* group = newnamedtreenode(gname);
      group->firstnum = group->lastnum = static_cast<int16_t>(number);
      group->header->classcode = kRunClass;
      int m = 100;
      for (zitem* i = runs[r]; i != nullptr;) {
        zitem* next = i->next;
        i->next = nullptr;
        static_cast<zitemhdr*>(i)->itemnum = static_cast<uint16_t>(m);
        m += 100;
        additemnode(doc, i, group, nullptr);
        i = next;
      }
      members.push_back(group);
    }
  }
  // The rule is filled before it is joined to the level, and undo is recorded last, so the record
  // covers the finished rule.
  for (zitemtree* m : members) ijointree_impl(m, rule);
  ijointree_impl(rule, user);
  // A new level is recorded together with the rule inside it; recording the rule as well would
  // enter it twice.
  if (newuser) undorecordnode(doc, user);
  else undorecordnode(doc, rule);
  if (bracket != 0) {
    endundostep(doc);
    isetcurrdocview(nullptr, nullptr);
  }
}

namespace {

struct zstrippiece {
  zitemtree* section;
  zitemtree* leaf;
};

// The result holds pointers into the section tree, not copies, so it is valid only while no piece
// is deleted.
std::vector<zstrippiece> strippieces(zitemtree* strip) {
  std::vector<zstrippiece> out;
  foreachopenleaf(strip, [&](zitemtree* s, zitemtree* n) {
    const zitem* i = n->item;
    if (i == nullptr || i->type != ITEM_LINE) return;
    const int t = static_cast<const zitemhdr*>(i)->typecode;
    if (t == 93 || t == 94 || t == 96) out.push_back(zstrippiece{s, n});
  });
  return out;
}

void record(zstriprecord** records, const zstrippiece& p) {
  if (records == nullptr) return;
  // Section and number are stored instead of the node, since deleterecordeditems finds the pieces
  // by number. Records are appended in the order in which pieces are taken.
  zstriprecord* r = new zstriprecord{p.section, p.leaf->firstnum, nullptr};
  zstriprecord** tail = records;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = r;
}

zcoord_tag unit(zcoord_tag a, zcoord_tag b) {
  const float len = std::hypot(b.x - a.x, b.y - a.y);
  // Points that coincide give a zero vector, which avoids a division by zero and makes later dot
  // products 0.
  return len > 0 ? zcoord_tag{(b.x - a.x) / len, (b.y - a.y) / len} : zcoord_tag{0, 0};
}

}  // namespace

void freestriprecords(zstriprecord** list) {
  while (list != nullptr && *list != nullptr) {
    zstriprecord* next = (*list)->next;
    delete *list;
    *list = next;
  }
}

// Grows the rule one piece at a time at its last end (end 0) or its start (end 1), choosing the
// piece that runs on straightest. Copies go into the rule, while the originals are noted in
// records. bent is only ever set to 1 here, so the caller has to reset it.
void followstriprule(zdoc_tag* doc, zitemtree* strip, int end, zitem** rule, int* bent, zstriprecord** records) {
  if (rule == nullptr || *rule == nullptr || strip == nullptr) return;
  const std::vector<zstrippiece> pieces = strippieces(strip);
  std::vector<bool> used(pieces.size(), false);
  zsize_tag sheet{};
  zitemtree* sh = doc != nullptr && doc->rootsection != nullptr ? findsubsection(doc->rootsection, "SHEET") : nullptr;
  clearmsg();
  if (sh != nullptr) sheet = sh->extent;
  else clearextent(&sheet);
  // Pieces already in the rule are not taken again.
  for (size_t k = 0; k < pieces.size(); ++k)
    for (const zitem* i = *rule; i != nullptr; i = i->next)
      if (samepoint(startof(i), startof(pieces[k].leaf->item)) && samepoint(endof(i), endof(pieces[k].leaf->item)))
        used[k] = true;
  // Each round uses up one piece, so the number of pieces bounds the loop even when rules form a
  // closed ring.
  for (size_t guard = 0; guard < pieces.size(); ++guard) {
    zitem* last = *rule;
    while (last->next != nullptr) last = last->next;
    const zitem* tip = end == 0 ? last : *rule;
    const zcoord_tag at = end == 0 ? endof(tip) : startof(tip);
    // Direction of travel out of the rule at that end.
    const zcoord_tag dir = end == 0 ? unit(startof(tip), endof(tip)) : unit(endof(tip), startof(tip));
    float best = -1e30f;
    std::vector<size_t> kept;
    std::vector<bool> flip(pieces.size(), false);
    for (size_t k = 0; k < pieces.size(); ++k) {
      if (used[k]) continue;
      const zitem* p = pieces[k].leaf->item;
      zcoord_tag a = startof(p), b = endof(p);
      // After the swap, a is the end at the joint whichever way the piece is stored; flip
      // remembers that it was stored running toward the joint.
      if (samepoint(b, at)) {
        std::swap(a, b);
        flip[k] = true;
      } else if (!samepoint(a, at)) {
        continue;
      }
      if (samepoint(a, b)) {
        // A piece of no length at the joint goes with the rule, unfollowed.
        used[k] = true;
        record(records, pieces[k]);
        continue;
      }
      const zcoord_tag d = unit(a, b);
      // The cosine of the turn between chords: 1 runs straight on, 0 is a right angle, -1 doubles
      // back.
      const float dot = dir.x * d.x + dir.y * d.y;
      // Candidates within 0.01 of the best count as equal. With cosines 0.2 and then 1.0 only the
      // second is kept; at a T joint with 0 and 0 both are.
      if (dot > best + 0.01f) {
        best = dot;
        kept.clear();
        kept.push_back(k);
      } else if (dot >= best - 0.01f) {
        kept.push_back(k);
      }
    }
    if (kept.empty()) return;
    const bool onborder = !isextentempty(&sheet) && (std::fabs(at.x - sheet.xmin) <= kSame ||
                                                     std::fabs(at.x - sheet.xmax) <= kSame ||
                                                     std::fabs(at.y - sheet.ymin) <= kSame ||
                                                     std::fabs(at.y - sheet.ymax) <= kSame);
    // With several equal candidates the rule stops if the joint is on the sheet's border or they
    // lead backward; otherwise the first one found is taken.
    if (kept.size() > 1 && (onborder || best < -0.01f)) return;
    const size_t k = kept.front();
    used[k] = true;
    zitem* piece = icopyitem_impl(pieces[k].leaf->item);
    piece->next = nullptr;
    // The continuation runs on from the rule's end, or up to its start.
    const bool reverse = end == 0 ? flip[k] : !flip[k];
    if (reverse) reverseitem(piece);
    if (end == 0) {
      last->next = piece;
    } else {
      piece->next = *rule;
      *rule = piece;
    }
    record(records, pieces[k]);
    // A cosine below 0.99 is a turn of more than about 8 degrees.
    if (bent != nullptr && best < 0.99f) *bent = 1;
  }
}

// Picks the strip piece nearest to the point within the tolerance and returns a copy of the whole
// rule it belongs to, owned by the caller. Records start with the picked piece, then those added
// at its end, then those at its start, so they are not in the rule's order.
zitem* pickstriprule(zdoc_tag* doc, zitemtree* strip, zcoord_tag point, float tolerance, int* bent,
                     zcoord_tag* nearest, zstriprecord** records) {
  if (bent != nullptr) *bent = 0;
  if (strip == nullptr) return nullptr;
  const std::vector<zstrippiece> pieces = strippieces(strip);
  const zstrippiece* best = nullptr;
  float bestd = tolerance;
  zcoord_tag bestp{};
  for (const zstrippiece& p : pieces) {
    if (itemlength(p.leaf->item) <= 0) continue;
    // Bends and hooks are arcs: they are picked where they run.
    zcoord_tag q{};
    float t = 0, d = 0;
    if (!projpointitem(point, p.leaf->item, &q, &t, &d)) continue;
    d = std::fabs(d);
    // The tolerance itself still counts as a hit, and of two equally near pieces the later one
    // wins.
    if (d <= bestd) {
      bestd = d;
      best = &p;
      bestp = q;
    }
  }
  if (best == nullptr) return nullptr;
  if (nearest != nullptr) *nearest = bestp;
  zitem* rule = icopyitem_impl(best->leaf->item);
  rule->next = nullptr;
  record(records, *best);
  zsize_tag e{};
  const zcoord_tag a = startof(rule), b = endof(rule);
  extentofpoints(a, b, &e);
  // A leaning, steep piece is a rule of its own and is not followed. (0,0)-(5,40) is returned
  // alone, while (0,0)-(0,40) is followed at both ends.
  const bool obliquevertical = (e.ymax - e.ymin) > (e.xmax - e.xmin) && (e.xmax - e.xmin) > 0.1f;
  if (!obliquevertical) {
    followstriprule(doc, strip, 0, &rule, bent, records);
    followstriprule(doc, strip, 1, &rule, bent, records);
  }
  return rule;
}

// A line may carry bridge data with a count of 0, so the pointer alone does not decide.
bool hasbridges(const zitem* rule) {
  for (const zitem* i = rule; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || asline(i)->bridge == nullptr) continue;
    zbridgedata data{};
    if (igetbridgedata_impl(i, &data) != 0 && data.count > 0) return true;
  }
  return false;
}

void clearrulebridges(zitem* rule) {
  for (zitem* i = rule; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && asline(i)->bridgekind != 4 && asline(i)->bridge != nullptr) setitembridges(nullptr, i);
}

void deleterecordeditems(zdoc_tag* doc, zstriprecord** records) {
  if (records == nullptr) return;
  // All ranges are saved for undo before the first deletion, so each saved state still shows the
  // complete sections. The records are freed at the end and the caller's list becomes null.
  for (zstriprecord* r = *records; r != nullptr; r = r->next)
    undosaverangein(nullptr, doc, r->section, r->number, r->number);
  for (zstriprecord* r = *records; r != nullptr; r = r->next) {
    deleteitembynum(r->section, r->number);
    undorecordrangein(nullptr, doc, r->section, 0, 0);
  }
  freestriprecords(records);
}

namespace {

// A radius of exactly 0 counts as straight here as well as a negative one.
bool isstraight(const zitem* i) { return i->type == ITEM_LINE && !(asline(i)->geom.radius > 0.0f); }

// The crossing of the segments a-b and c-d as fractions along each; false
// when they are parallel.
bool crossing(zcoord_tag a, zcoord_tag b, zcoord_tag c, zcoord_tag d, float* t, float* u) {
  const float rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
  const float den = rx * sy - ry * sx;
  if (std::fabs(den) < 1e-12f) return false;
  *t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / den;
  *u = ((c.x - a.x) * ry - (c.y - a.y) * rx) / den;
  return true;
}

// Splits the straight piece at the point: the piece ends there and a copy
// running on from it follows.
zitem* splitpieceat(zitem* piece, zcoord_tag x) {
  // Both ends are read first, since shortening the piece would lose b.
  const zcoord_tag a = startof(piece), b = endof(piece);
  zitem* rest = icopyitem_impl(piece);
  makegeomline(&a, &x, &asline(piece)->geom);
  makegeomline(&x, &b, &asline(rest)->geom);
  rest->next = piece->next;
  piece->next = rest;
  return rest;
}

// Copies of the straight lines of the rule type in the section's tree.
std::vector<zitem*> linesoftype(zitemtree* section, int type) {
  std::vector<zitem*> out;
  if (section == nullptr) return out;
  foreachopenleaf(section, [&](zitemtree*, zitemtree* n) {
    const zitem* i = n->item;
    if (i == nullptr || i->type != ITEM_LINE) return;
    const int t = static_cast<const zitemhdr*>(i)->typecode;
    if (type == 0 ? (t == 93 || t == 94 || t == 96) : t == type) {
      zitem* c = icopyitem_impl(i);
      c->next = nullptr;
      out.push_back(c);
    }
  });
  return out;
}

}  // namespace

// Finds the first strip piece that passes through the given end of the piece at a clear angle. The
// caller owns the returned copy. point is written only when a pick position could be worked out.
zitem* rulecrossingat(zitemtree* strip, const zitem* piece, int end, zcoord_tag* point) {
  if (strip == nullptr || piece == nullptr) return nullptr;
  zcoord_tag at = end == 0 ? startof(piece) : endof(piece);
  zcoord_tag dir{};
  itemtangentat(piece, end == 0 ? 0 : 1, &dir);
  zitem* found = nullptr;
  for (const zstrippiece& p : strippieces(strip)) {
    const zitem* i = p.leaf->item;
    if (i == piece) continue;
    // Measured on the piece itself, so that an arc counts where it runs
    // and not along its chord.
    const float len = itemlength(i);
    if (len <= kSame) continue;
    zcoord_tag on{};
    float t = 0, across = 0;
    if (!projpointitem(at, i, &on, &t, &across) || std::fabs(across) > kSame) continue;
    zcurvepoint here{};
    if (!pointtangentatdist(nullptr, i, t, &here)) continue;
    // A cosine of 0.65 is about 49 degrees: lines closer in direction than that are skipped, which
    // leaves out the rule's own straight continuation.
    if (std::fabs(here.tx * dir.x + here.ty * dir.y) >= 0.65f) continue;
    // Off the crossing toward the line's middle, so that a pick there finds
    // this line and not the rule.
    const float move = std::fmin(0.5f, 0.3f * len);
    const float sense = t < 0.5f * len ? 1.0f : -1.0f;
    const float tt = std::fmax(0.0f, std::fmin(len, t)) + sense * move;
    zcurvepoint moved{};
    if (point != nullptr && pointtangentatdist(nullptr, i, tt, &moved)) *point = zcoord_tag{moved.x, moved.y};
    found = icopyitem_impl(i);
    found->next = nullptr;
    break;
  }
  return found;
}

// Merges the rule's pieces in place, but holds apart straight pieces that run smoothly into both
// neighbours. The head is passed by value, so callers go on using the same pointer afterwards.
void mergerulepieces(zitem* rule) {
  if (rule == nullptr) return;
  std::vector<zitem*> pieces;
  for (zitem* i = rule; i != nullptr; i = i->next) pieces.push_back(i);
  std::vector<bool> kept(pieces.size(), false);
  auto smooth = [](const zitem* a, const zitem* b) {
    zcoord_tag ta{}, tb{};
    itemtangentat(a, 1, &ta);
    itemtangentat(b, 0, &tb);
    return samepoint(endof(a), startof(b)) && ta.x * tb.x + ta.y * tb.y > 0.99f;
  };
  // The first and last pieces lack a neighbour on one side and are never held apart.
  for (size_t k = 1; k + 1 < pieces.size(); ++k)
    kept[k] = isstraight(pieces[k]) && smooth(pieces[k - 1], pieces[k]) && smooth(pieces[k], pieces[k + 1]);
  // The changed type code makes these pieces differ from their neighbours during the merge; it has
  // to be undone afterwards.
  for (size_t k = 0; k < pieces.size(); ++k)
    if (kept[k]) static_cast<zitemhdr*>(pieces[k])->typecode += 20;
  mergechain(rule, 0, kSame);
  // The merge may delete pieces, so the saved pointers are only compared with the surviving items
  // and not followed.
  for (zitem* i = rule; i != nullptr; i = i->next)
    for (size_t k = 0; k < pieces.size(); ++k)
      if (kept[k] && pieces[k] == i) static_cast<zitemhdr*>(i)->typecode -= 20;
}

// Prepares a rule for bridging: splits it where strip rules and the "DIE" lines of type 174 cross
// it. The returned points lie on the crossed strip rules only, slightly off each crossing.
std::vector<zcoord_tag> splitatcrossings(zdoc_tag* doc, zitemtree* strip, zitem* rule) {
  std::vector<zcoord_tag> points;
  if (rule == nullptr) return points;
  // Bridges go first, since they belong to the old lengths; then merging removes earlier splits,
  // so that repeated calls do not pile up pieces.
  clearrulebridges(rule);
  mergerulepieces(rule);
  zsize_tag window{};
  itemlistextent(rule, &window);
  // Widened by the tolerance, so that a line just touching the rule is not dropped by the quick
  // extent test.
  window.xmin -= kSame;
  window.ymin -= kSame;
  window.xmax += kSame;
  window.ymax += kSame;
  zitemtree* die = doc != nullptr && doc->rootsection != nullptr ? findsubsection(doc->rootsection, "DIE") : nullptr;
  clearmsg();
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<zitem*> lines = pass == 0 ? linesoftype(strip, 0) : linesoftype(die, 174);
    for (zitem* l : lines) {
      zsize_tag le{};
      iitemextent_impl(l, &le);
      if (le.xmax < window.xmin || le.xmin > window.xmax || le.ymax < window.ymin || le.ymin > window.ymax) continue;
      const zcoord_tag c = startof(l), d = endof(l);
      for (zitem* p = rule; p != nullptr; p = p->next) {
        if (!isstraight(p)) continue;
        const zcoord_tag a = startof(p), b = endof(p);
        float t = 0, u = 0;
        if (!crossing(a, b, c, d, &t, &u)) continue;
        const float len = std::hypot(b.x - a.x, b.y - a.y);
        const float llen = std::hypot(d.x - c.x, d.y - c.y);
        // The overrun is turned into a distance before comparing, so the tolerance is the same for
        // short and long lines.
        if (u * llen < -kSame || (u - 1) * llen > kSame) continue;
        // A crossing at an end of the piece needs no split and would leave a piece of no length.
        // This also passes over neighbouring pieces of the same rule that meet it at its ends.
        if (t * len <= kSame || (1 - t) * len <= kSame) continue;
        const zcoord_tag x{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        splitpieceat(p, x);
        if (pass == 0) {
          zcoord_tag at{};
          // After the split p ends at the crossing, so its end 1 is the place to ask about. Only
          // the point is needed; the copy is deleted at once.
          zitem* crossed = rulecrossingat(strip, p, 1, &at);
          if (crossed != nullptr) points.push_back(at);
          ideleteitem_impl(&crossed);
        }
        // Each line splits the rule at most once, at the first piece it crosses.
        break;
      }
    }
    for (zitem*& l : lines) ideleteitem_impl(&l);
  }
  return points;
}
