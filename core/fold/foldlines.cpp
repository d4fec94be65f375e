/*
 * Works out the line a fold follows from the outlines of its two faces. The fold's ends are
 * settled first, from an edge both outlines share or by snapping, because each outline is then cut
 * at those ends into a side chain running from start to end. The two chains trade vertices and
 * rules, the runs where they part become side loops, and one candidate becomes the fold's items.
 * If either outline cannot be used, a straight line stands in. The stored geometry is taken from
 * the result last.
 */
#include "core/fold/foldlines.h"

#include <cmath>
#include <vector>

#include "core/fold/baseface.h"
#include "core/fold/chaincleanup.h"
#include "core/fold/creaseprofile.h"
#include "core/fold/foldfitting.h"
#include "core/fold/foldscene.h"
#include "core/fold/sidepieces.h"
#include "core/geom/arcsplit.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/samplegeom.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

// Points closer than this count as the same point, and an item shorter than this as having no
// length.
constexpr float kAgree = 0.005f;

using samplegeom::dist;
using samplegeom::endof;
using samplegeom::startof;

int rule(const zitem* i) { return samplegeom::rulecode(i); }
void setrule(zitem* i, int code) { samplegeom::setrule(i, code); }
// The fold model counts its own fold codes with the drawing's.
bool foldcode(int code) { return isfoldtype(code) != 0 || code == 101 || code == 103 || code == 108 || code == 109; }

zcoord_tag midof(const zitem* i) {
  zcoord_tag p{};
  igetmidpt_impl(i, &p);
  return p;
}
zcoord_tag pt(const float p[2]) { return {p[0], p[1]}; }

zcoord_tag unit(float x, float y) {
  const float l = std::hypot(x, y);
  return l > 1e-9f ? zcoord_tag{x / l, y / l} : zcoord_tag{0.0f, 0.0f};
}

// Unit direction of travel at the start or the end of an item.
zcoord_tag tangentat(const zitem* i, bool atend) {
  return atend ? samplegeom::endtangent(i) : samplegeom::starttangent(i);
}

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// An empty list is put very far away, so the tests for nearness fail on it without a check of
// their own.
float chaindistance(const zitem* list, zcoord_tag p) {
  return list != nullptr ? idistfromlines_impl(p, list) : 1e11f;
}

zitem* straightline(zcoord_tag a, zcoord_tag b, int code) {
  zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
  l->typecode = static_cast<int16_t>(code);
  return l;
}

// The point at half the chain's length.
zcoord_tag halfway(zitem* chain) {
  zcoord_tag p = startof(chain);
  pointalongchain(chain, 0.5f * listlength(chain), &p);
  return p;
}

// Orders the items into one run from the one nearest the fold's start.
zitem* chainfrom(zitem* items, const float start[2]) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  zcoord_tag at = pt(start);
  while (items != nullptr) {
    zitem** best = nullptr;
    float bestd = 1e30f;
    for (zitem** s = &items; *s != nullptr; s = &(*s)->next) {
      const float d = std::fmin(dist(startof(*s), at), dist(endof(*s), at));
      if (d < bestd) {
        bestd = d;
        best = s;
      }
    }
    zitem* i = *best;
    *best = i->next;
    i->next = nullptr;
    if (dist(endof(i), at) < dist(startof(i), at)) reverseitem(i);
    at = endof(i);
    appenditemtail(i, &out, &tail);
  }
  return out;
}

// Brings the stored ends, direction and middle in line with the items. Ends (0,0) and (6,8) give
// direction (0.6,0.8) and refpoint (3,4), the middle of the chord; ends that meet give a zero
// direction.
void recomputegeometry(zfold* f) {
  zitem* first = f->items;
  zitem* last = lastof(first);
  if (first == nullptr) return;
  const zcoord_tag s = startof(first), e = endof(last);
  f->start[0] = s.x;
  f->start[1] = s.y;
  f->end[0] = e.x;
  f->end[1] = e.y;
  const float l = dist(s, e);
  f->direction[0] = l >= kAgree ? (e.x - s.x) / l : 0.0f;
  f->direction[1] = l >= kAgree ? (e.y - s.y) / l : 0.0f;
  f->refpoint[0] = (s.x + e.x) / 2;
  f->refpoint[1] = (s.y + e.y) / 2;
}

// The item at the link removed from the chain and freed.
void dropat(zitem** link) { delitemfromlist(link, link); }

void dropshortcutins(zitem** chain) {
  for (zitem** l = chain; *l != nullptr;) {
    if (rule(*l) == 99 && itemlength(*l) < kAgree)
      dropat(l);
    else
      l = &(*l)->next;
  }
}

// Out-and-back cut-ins: from a cut-in item, the run that comes back to
// where it started goes with the items between.
void dropreturningcutins(zitem** chain) {
  for (zitem** l = chain; *l != nullptr;) {
    if (rule(*l) != 99) {
      l = &(*l)->next;
      continue;
    }
    const zcoord_tag from = startof(*l);
    int span = 0;
    // Counts the opening item too: cut-in, line, cut-in back to the start gives a span of 3, and
    // all three go.
    int n = 1;
    for (zitem* j = *l; j != nullptr; j = j->next, ++n)
      if (rule(j) == 99 && dist(endof(j), from) < kAgree && j != *l) {
        span = n;
        break;
      }
    if (span == 0) {
      l = &(*l)->next;
      continue;
    }
    for (int k = 0; k < span; ++k) dropat(l);
  }
}

bool repeats(const zitem* a, const zitem* b) {
  return dist(startof(a), startof(b)) < kAgree && dist(endof(a), endof(b)) < kAgree;
}

}  // namespace

// Returns a tidied copy that the caller must free, or null when nothing is left; the outline
// itself is not touched.
zitem* cleanoutline(const zitem* outline) {
  zitem* c = icopyitemlist_impl(outline, nullptr);
  if (c == nullptr) return nullptr;
  // A closing part that goes over the first item again.
  zitem* last = lastof(c);
  // A lone item would match itself and be deleted, hence the first test.
  if (last != c && repeats(last, c)) dellastitem(&c);
  if (c != nullptr) mergechain(c, 0, kAgree);
  dropshortcutins(&c);
  dropreturningcutins(&c);
  return c;
}

// Takes the chain apart into connected runs, frees those that end where they began and links the
// others again in their order. The result can be empty.
void dropclosedparts(zitem** chain) {
  zitem* keep = nullptr;
  zitem* tail = nullptr;
  while (*chain != nullptr) {
    // One connected run off the front.
    zitem* run = *chain;
    zitem* end = run;
    while (end->next != nullptr && dist(endof(end), startof(end->next)) < kAgree) end = end->next;
    *chain = end->next;
    end->next = nullptr;
    if (dist(startof(run), endof(end)) < kAgree) {
      idelitemlist_impl(&run);
      continue;
    }
    if (keep == nullptr) {
      keep = run;
    } else {
      tail->next = run;
    }
    tail = end;
  }
  *chain = keep;
}

// Greatest distance of the chain's item middles and ends from the line through its two ends. A
// half circle of radius 5 in one arc gives 5.
float chorddeviation(const zitem* chain) {
  if (chain == nullptr) return 0.0f;
  const zcoord_tag a = startof(chain), b = endof(lastof(const_cast<zitem*>(chain)));
  const zcoord_tag d = unit(b.x - a.x, b.y - a.y);
  const auto off = [&](zcoord_tag p) {
    if (d.x == 0.0f && d.y == 0.0f) return dist(p, a);
    return std::fabs((p.x - a.x) * d.y - (p.y - a.y) * d.x);
  };
  float worst = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next) worst = std::fmax(worst, std::fmax(off(midof(i)), off(endof(i))));
  return worst;
}

// How far the chain leans off its chord at both ends, added up in radians: 0 for a straight chain,
// about 3.14 for a half circle. Ends that meet leave no chord and also give 3.14.
float endturn(const zitem* chain) {
  if (chain == nullptr) return 0.0f;
  const zitem* last = lastof(const_cast<zitem*>(chain));
  const zcoord_tag a = startof(chain), b = endof(last);
  const zcoord_tag c = dist(a, b) < kAgree ? zcoord_tag{0, 0} : unit(b.x - a.x, b.y - a.y);
  const auto angle = [&](zcoord_tag t) {
    const float cs = t.x * c.x + t.y * c.y;
    return cs >= 1.0f ? 0.0f : std::acos(std::fmax(-1.0f, cs));
  };
  return angle(tangentat(chain, false)) + angle(tangentat(last, true));
}

// At a corner sharper than about 26 degrees between two fold items, one of them is made a cut.
void markfoldcorners(zitem* chain) {
  if (chain == nullptr) return;
  const zcoord_tag a = startof(chain), b = endof(lastof(chain));
  const zcoord_tag d = unit(b.x - a.x, b.y - a.y);
  for (zitem* i = chain; i != nullptr && i->next != nullptr; i = i->next) {
    zitem* n = i->next;
    if (!foldcode(rule(i)) || !foldcode(rule(n))) continue;
    const zcoord_tag t1 = tangentat(i, true), t2 = tangentat(n, false);
    if (t1.x * t2.x + t1.y * t2.y >= 0.9f) continue;
    const float l1 = itemlength(i), l2 = itemlength(n);
    zitem* cut = nullptr;
    // With lengths 10 and 2 the 2 becomes the cut; with 10 and 5 the lengths do not decide, and
    // the one lying less along the chain's chord does.
    if (l1 > 4 * l2) {
      cut = n;
    } else if (l2 > 4 * l1) {
      cut = i;
    } else {
      const zcoord_tag u1 = unit(endof(i).x - startof(i).x, endof(i).y - startof(i).y);
      const zcoord_tag u2 = unit(endof(n).x - startof(n).x, endof(n).y - startof(n).y);
      cut = std::fabs(u1.x * d.x + u1.y * d.y) < std::fabs(u2.x * d.x + u2.y * d.y) ? i : n;
    }
    setrule(cut, 1);
  }
}

// Gives the chain a vertex wherever the other one has a vertex within 0.02 of it, so that both
// break at the same places.
void splitatvertices(const zitem* from, zitem* chain) {
  std::vector<zcoord_tag> vertices;
  for (const zitem* i = from; i != nullptr; i = i->next) {
    if (i == from) vertices.push_back(startof(i));
    vertices.push_back(endof(i));
  }
  for (const zcoord_tag v : vertices) {
    zcoord_tag q{};
    zitem* on = nearestitem(chain, v, &q, nullptr);
    if (on == nullptr || dist(q, v) > 0.02f) continue;
    if (dist(q, startof(on)) <= kAgree || dist(q, endof(on)) <= kAgree) continue;
    splitinplace(on, q);
  }
}

// Makes a follow b: joints in a that b runs straight past are removed, then cuts lying along b
// take its rule. Only a is changed.
void mergeonchain(zitem* a, zitem* b) {
  if (a == nullptr || b == nullptr) return;
  for (zitem* i = a; i != nullptr && i->next != nullptr;) {
    zitem* n = i->next;
    const zcoord_tag v = endof(i);
    zcoord_tag q{};
    zitem* on = nearestitem(b, v, &q, nullptr);
    // The joint has to fall inside one item of b; near that item's ends b has a vertex too, and
    // the joint stays.
    bool merge = on != nullptr && on->type == ITEM_LINE && i->type == ITEM_LINE && n->type == ITEM_LINE &&
                 dist(q, v) <= 0.07f && dist(q, startof(on)) > kAgree && dist(q, endof(on)) > kAgree;
    if (merge) {
      zcoord_tag f{};
      const float ds = nearestonitem(on, startof(i), &f, nullptr);
      const float de = nearestonitem(on, endof(n), &f, nullptr);
      merge = ds <= kAgree && de <= kAgree && asline(on)->geom.radius <= 0.0f;
    }
    if (!merge) {
      i = n;
      continue;
    }
    const zcoord_tag e = endof(n);
    zgeomline& g = asline(i)->geom;
    g.endx = e.x;
    g.endy = e.y;
    calcgeomlength(&g);
    // i stays where it is, so the longer line is tried against its next follower and a row of
    // pieces becomes one.
    i->next = n->next;
    n->next = nullptr;
    idelitemlist_impl(&n);
  }
  for (zitem* i = a; i != nullptr; i = i->next) {
    if (rule(i) != 1) continue;
    zcoord_tag q{};
    const zitem* on = nearestitem(b, midof(i), &q, nullptr);
    if (on != nullptr && dist(q, midof(i)) <= 0.07f) setrule(i, rule(on));
  }
  // Comes last, because the pass above could give a corner's cut its fold rule back.
  markfoldcorners(a);
}

void alignsideends(zfold* f, zitem* side) {
  if (side == nullptr) return;
  const zcoord_tag s = pt(f->start), e = pt(f->end);
  setitemend(2, &s, side);
  setitemend(1, &e, lastof(side));
}

// One item with its middle within 0.05 of the outline is enough. A face without an outline passes,
// as there is nothing to measure against.
bool checkfoldonface(const zfold* f, const zfoldface* face) {
  const zitem* outline = face->outlineitems;
  if (outline == nullptr) return true;
  for (const zitem* i = f->items; i != nullptr; i = i->next)
    if (chaindistance(outline, midof(i)) <= 0.05f) return true;
  return false;
}

int foldlinerule(const zfold* f) {
  if (f->items != nullptr) return rule(f->items);
  if (f->firstface == nullptr || f->firstface->outlineitems == nullptr) return 2;
  return nearestoutlinetype(f);
}

// Copies the fold items of the first outline that also lie on the second, ordered from the fold's
// start. The caller owns the list; null means no shared edge was found.
zitem* sharededgeitems(const zfold* f) {
  if (f->firstface == nullptr || f->secondface == nullptr || f->firstface->outlineitems == nullptr ||
      f->secondface->outlineitems == nullptr)
    return nullptr;
  zitem* found = nullptr;
  zitem* tail = nullptr;
  const zitem* other = f->secondface->outlineitems;
  for (const zitem* i = f->firstface->outlineitems; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || !foldcode(rule(i))) continue;
    // The middle is tested too, since an arc and a line can share both ends and still part between
    // them.
    if (chaindistance(other, startof(i)) > 0.05f || chaindistance(other, endof(i)) > 0.05f ||
        chaindistance(other, midof(i)) > 0.05f)
      continue;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    appenditemtail(c, &found, &tail);
  }
  return found != nullptr ? chainfrom(found, f->start) : nullptr;
}

void snapfoldends(zfold* f) {
  if (f->firstface == nullptr || f->secondface == nullptr) return;
  zitem* a = f->firstface->outlineitems;
  zitem* b = f->secondface->outlineitems;
  if (a == nullptr || b == nullptr) return;
  for (float* p : {f->start, f->end}) {
    const zcoord_tag at = pt(p);
    zcoord_tag qa{}, qb{}, ra{}, rb{};
    if (nearestitem(a, at, &qa, nullptr) == nullptr || nearestitem(b, at, &qb, nullptr) == nullptr) continue;
    // Each outline's nearest point is carried over to the other. Where the outlines meet, both
    // results fall together and the end moves there, by at most 0.5; outlines running 0.1 apart
    // leave it alone.
    nearestitem(b, qa, &ra, nullptr);
    nearestitem(a, qb, &rb, nullptr);
    if (dist(ra, rb) <= kAgree && dist(ra, at) <= 0.5f) {
      p[0] = ra.x;
      p[1] = ra.y;
    }
  }
}

void splitatfoldends(zfolddesign* design, zfold* f) {
  for (zfold* o = design->foldlist; o != nullptr; o = o->masterlink) {
    if (o == f) continue;
    for (const float* p : {o->start, o->end}) {
      const zcoord_tag at = pt(p);
      zcoord_tag q{};
      zitem* on = nearestitem(f->items, at, &q, nullptr);
      if (on == nullptr || dist(q, at) > 0.02f) continue;
      if (dist(q, startof(on)) <= kAgree || dist(q, endof(on)) <= kAgree) continue;
      splitinplace(on, q);
    }
  }
}

namespace {

// One side of the fold from its face's outline: the stretch from the fold's
// start to its end. Empty when the face does not give one; built says
// whether it came from the outline.
zitem* sidefromface(zdoc_tag* doc, zfolddesign* design, zfold* f, int side, zfoldface* face, zfoldface* other,
                    int code, bool* built) {
  *built = false;
  const zcoord_tag s = pt(f->start), e = pt(f->end);
  const float length = dist(s, e);
  zsize_tag box{};
  // An outline too small to hold the fold is not used: a box of 10 by 5 allows lengths under 15.2,
  // so a fold of 20 gets a straight line.
  if (face != nullptr && face->outlineitems != nullptr) itemlistextent(face->outlineitems, &box);
  if (face == nullptr || face->outlineitems == nullptr ||
      !((box.xmax - box.xmin) + (box.ymax - box.ymin) + 0.2f > length))
    return straightline(s, e, code);
  *built = true;
  zcoord_tag near{};
  nearestitem(face->outlineitems, s, &near, nullptr);
  zitem* raw = icopyitemlist_impl(face->outlineitems, nullptr);
  splitchainatpoint(near, &raw);
  zitem* outline = cleanoutline(raw);
  // A face with almost no area for its length is noted as bad, yet the work goes on; a square of
  // side 10 has 100 against a limit of 0.2.
  if (outline == nullptr || std::fabs(calcchainarea(outline)) < 0.005f * listlength(outline))
    addbaddesign(design, doc, face, false);
  bool fromraw = false;
  // Cleaning can lose the vertex at the fold's start. The uncleaned copy then takes over without
  // its cut-ins, which may leave loose closed parts for dropclosedparts.
  if (outline == nullptr || dist(startof(outline), near) > kAgree) {
    idelitemlist_impl(&outline);
    outline = raw;
    raw = nullptr;
    delitemsoftype(99, &outline);
    fromraw = true;
  }
  idelitemlist_impl(&raw);
  zitem* part = nullptr;
  if (outline != nullptr) {
    // Side 2 goes round the other way; a closed outline still begins at the same point.
    if (side == 2) reverseitemlist(&outline);
    // The outline now runs from the point nearest the fold's start.
    zitem* rest = nullptr;
    splitchainnear(outline, e, &part, &rest);
    idelitemlist_impl(&outline);
    if (part != nullptr && rest != nullptr) {
      const zcoord_tag ps = startof(part), pe = endof(lastof(part));
      const zcoord_tag rs = startof(rest), re = endof(lastof(rest));
      // Only when the two stretches close a loop is the rest a second way between the fold's ends.
      bool inplay = dist(rs, pe) < kAgree && dist(re, ps) < kAgree;
      if (inplay) {
        const float tp = endturn(part), tr = endturn(rest);
        constexpr float kSharp = 1.8325955f, kGentle = 0.785398f;
        // A clear difference in turning decides: along one side of a square the part turns 0 and
        // the rest 3.14, so the part stays. Otherwise the rest must bulge less than 0.4 as much,
        // so under 2 against 5.
        if ((tp > kSharp || tr > kSharp) && (tp < kGentle || tr < kGentle))
          inplay = tr < tp;
        else
          inplay = chorddeviation(rest) < 0.4f * chorddeviation(part);
      }
      if (inplay) {
        const zitem* across = other != nullptr ? other->outlineitems : nullptr;
        // The part wins after all when its middle lies on the other face's outline and the middle
        // of the rest does not.
        const bool keep = chaindistance(across, halfway(part)) <= 0.02f &&
                          chaindistance(across, halfway(rest)) > 0.02f;
        if (!keep) {
          idelitemlist_impl(&part);
          part = rest;
          rest = nullptr;
          // The rest led from the fold's end back to its start.
          reverseitemlist(&part);
        }
      }
    }
    idelitemlist_impl(&rest);
  }
  if (part == nullptr) {
    part = straightline(s, e, 2);
    return part;
  }
  snapchainvertices(&part, face->outlineitems);
  if (part != nullptr) mergechain(part, 0, kAgree);
  if (fromraw) dropclosedparts(&part);
  if (part == nullptr) {
    *built = false;
    return straightline(s, e, code);
  }
  return part;
}

// The side chain whose ends lie nearer the fold's ends.
const zitem* nearerside(const zfold* f, const zitem* a, const zitem* b) {
  const auto off = [&](const zitem* c) {
    return dist(startof(c), pt(f->start)) + dist(endof(lastof(const_cast<zitem*>(c))), pt(f->end));
  };
  return off(b) < off(a) ? b : a;
}

}  // namespace

void buildfoldline(zdoc_tag* doc, zfolddesign* design, zfold* f) {
  if (design == nullptr || f == nullptr) return;
  if (zitem* shared = sharededgeitems(f); shared != nullptr) {
    // The shared edge gives the fold its line and its ends.
    idelitemlist_impl(&f->items);
    // These items serve for their ends and rule; a newly built line replaces them below.
    f->items = shared;
    const zcoord_tag s = startof(shared), e = endof(lastof(shared));
    f->start[0] = s.x;
    f->start[1] = s.y;
    f->end[0] = e.x;
    f->end[1] = e.y;
  }
  // Comes before the sides are cut, since they are cut at these ends.
  snapfoldends(f);
  const int code = foldlinerule(f);
  bool built[2] = {false, false};
  zitem* sides[2] = {nullptr, nullptr};
  sides[0] = sidefromface(doc, design, f, 1, f->firstface, f->secondface, code, &built[0]);
  sides[1] = sidefromface(doc, design, f, 2, f->secondface, f->firstface, code, &built[1]);
  if (built[0] && built[1]) {
    alignsideends(f, sides[0]);
    alignsideends(f, sides[1]);
    splitatvertices(sides[0], sides[1]);
    splitatvertices(sides[1], sides[0]);
    mergeonchain(sides[0], sides[1]);
    mergeonchain(sides[1], sides[0]);
    // Each candidate is one side with the runs that leave the other bridged;
    // the runs are kept as the fold's side pieces.
    bool bridged = false, bridged2 = false;
    // Copies, because each plain side is still needed as the reference for the other and as a
    // fallback.
    zitem* first = icopyitemlist_impl(sides[0], nullptr);
    zitem* second = icopyitemlist_impl(sides[1], nullptr);
    zholesec* pieces1 = arcifyruns(&first, sides[1], &bridged);
    zholesec* pieces2 = arcifyruns(&second, sides[0], &bridged2);
    bridged = bridged || bridged2;
    if (first == nullptr || listlength(first) < 1.0f) {
      idelitemlist_impl(&first);
      first = icopyitemlist_impl(sides[1], nullptr);
    }
    if (second == nullptr || listlength(second) < 1.0f) {
      idelitemlist_impl(&second);
      second = icopyitemlist_impl(sides[0], nullptr);
    }
    flattenarcs(first);
    spliceruns(pieces1, first, &pieces2);
    spliceruns(pieces2, first, &pieces1);
    CleanUpHoleSecStruct_impl(&f->sideloops[0]);
    CleanUpHoleSecStruct_impl(&f->sideloops[1]);
    f->sideloops[0] = pieces1;
    f->sideloops[1] = pieces2;
    f->bendedges = bridged && (pieces1 != nullptr || pieces2 != nullptr) ? 1 : 0;
    const float straight = dist(pt(f->start), pt(f->end));
    const float l1 = listlength(first), l2 = listlength(second);
    zitem* chosen = nullptr;
    // A chain shorter than the distance it should span cannot reach both ends: at 50 apart, 49.9
    // is refused and a plain side is taken.
    if (straight - 0.02f > l1) {
      chosen = icopyitemlist_impl(nearerside(f, sides[0], sides[1]), nullptr);
    } else if (l1 > l2 + 0.2f && std::fabs(l2 - straight) <= 0.02f) {
      // Say 50 apart, first 50.5 and second 50.01: the first makes a detour while the second is as
      // good as straight.
      chosen = second;
      second = nullptr;
    } else {
      chosen = first;
      first = nullptr;
    }
    idelitemlist_impl(&first);
    idelitemlist_impl(&second);
    idelitemlist_impl(&f->items);
    f->items = chosen;
    splitatfoldends(design, f);
    f->sideface[0] = f->firstface;
    f->sideface[1] = f->secondface;
  } else {
    const int keep = f->items != nullptr ? rule(f->items) : code;
    idelitemlist_impl(&f->items);
    f->items = straightline(pt(f->start), pt(f->end), keep);
    CleanUpHoleSecStruct_impl(&f->sideloops[0]);
    CleanUpHoleSecStruct_impl(&f->sideloops[1]);
  }
  idelitemlist_impl(&sides[0]);
  idelitemlist_impl(&sides[1]);
  // Without a line the fold is left out, and its saved mark is not touched.
  if (f->items == nullptr) {
    f->excluded = 1;
    return;
  }
  // The old mark is saved and then cleared. Only a fold that had been left out is tested against
  // its faces, and it stays out when its new line misses either of them.
  const int16_t was = f->excluded;
  f->savedexcluded = was;
  f->excluded = 0;
  recomputegeometry(f);
  if (was != 0)
    for (const zfoldface* face : {f->firstface, f->secondface})
      if (face != nullptr && !checkfoldonface(f, face)) f->excluded = 1;
}
