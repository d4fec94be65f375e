/*
 * Repairs the link between folds and faces from the flat geometry alone, by distances to outlines
 * and by which side of a line a point falls on. The face check looks for a replacement face across
 * the fold line; where none turns up it hands over to a hidden fold between the same faces, or
 * rebuilds the line from the shared edge and turns it. Turning relies on the side test, which also
 * stores the direction that is then negated. The chain cleaning steps work separately on item
 * lists, which they edit in place.
 */
#include "core/fold/foldfitting.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/designextent.h"
#include "core/fold/extralines.h"
#include "core/fold/foldrefs.h"
#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kAgree = 0.005f;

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

zcoord_tag midof(const zitem* i) {
  zcoord_tag p{};
  igetmidpt_impl(i, &p);
  return p;
}

// An empty outline is put at 1e11, so it fails the nearness tests below without a check of its
// own.
float distanceto(const zitem* list, zcoord_tag p) { return list == nullptr ? 1e11f : idistfromlines_impl(p, list); }

zcoord_tag unitof(float x, float y) {
  const float l = std::hypot(x, y);
  return l > 1e-9f ? zcoord_tag{x / l, y / l} : zcoord_tag{0.0f, 0.0f};
}

zcoord_tag tangentat(const zitem* i, bool atend) {
  if (i->type == ITEM_LINE) {
    const zgeomline* g = &asline(i)->geom;
    zcoord_tag p = atend ? zcoord_tag{g->endx, g->endy} : zcoord_tag{g->startx, g->starty};
    zcoord_tag t{};
    itangentvec_impl(g, &p, &t);
    return t;
  }
  // Any item that is not a line is read as a Bezier. A control point lying on its end point gives
  // a zero tangent, which cannot pass the spike test.
  const zcoord_tag* p = asbezier(i)->p;
  return atend ? unitof(p[3].x - p[2].x, p[3].y - p[2].y) : unitof(p[1].x - p[0].x, p[1].y - p[0].y);
}

void deleteshort(zitem** chain, float limit) {
  zitem** link = chain;
  while (*link != nullptr) {
    zitem* i = *link;
    if (itemlength(i) < limit) {
      *link = i->next;
      i->next = nullptr;
      ideleteitem_impl(&i);
    } else {
      link = &i->next;
    }
  }
}

zitemtree* treeof(const zitem* outline) {
  zitemtree* tree = nullptr;
  // The tree is built over a copy, so the face keeps its own outline when the tree is deleted.
  if (outline != nullptr) treeadditems(nullptr, icopyitemlist_impl(outline, nullptr), 1, &tree);
  return tree;
}

// The signed side of a point against the straight line from a to b.
float sideof(const float line[4], zcoord_tag p) {
  // Positive on the left of a to b: for (0,0) to (10,0) and the point (5,2) it is 10 * 2 - 0 * 5 =
  // 20. The size grows with the line's length, so only the sign is of use.
  return (line[2] - line[0]) * (p.y - line[1]) - (line[3] - line[1]) * (p.x - line[0]);
}

// Well inside (0.02 clear of the outline), so that the side it gives is
// the face's and not that of an edge it grazes.
bool insidepoint(const zfoldface* face, zcoord_tag* out) {
  if (face->outlineitems == nullptr) return false;
  *out = {NAN, NAN};
  findinsidepointchain(face->outlineitems, out);
  return std::isfinite(out->x) && std::isfinite(out->y);
}

void setfoldline(zfold* f) {
  if (f->items == nullptr) return;
  zcoord_tag s{}, e{};
  chainends(f->items, &s, &e);
  f->start[0] = s.x;
  f->start[1] = s.y;
  f->end[0] = e.x;
  f->end[1] = e.y;
}

}  // namespace

bool foldsidesswapped(zfold* fold) {
  const float dx = fold->end[0] - fold->start[0], dy = fold->end[1] - fold->start[1];
  // Stored even when a face is missing; a fold shorter than 0.005 gets a zero direction.
  const zcoord_tag dir = std::hypot(dx, dy) >= kAgree ? unitof(dx, dy) : zcoord_tag{0.0f, 0.0f};
  fold->direction[0] = dir.x;
  fold->direction[1] = dir.y;
  zfoldface* a = fold->firstface;
  zfoldface* b = fold->secondface;
  if (a == nullptr || b == nullptr) return false;
  const zcoord_tag n{-dir.y, dir.x};
  zcoord_tag q{fold->mid[0], fold->mid[1]};
  for (const zitem* i = fold->items; i != nullptr; i = i->next) {
    // The probe starts where the fold really borders both faces, since its middle may lie on a
    // stretch that only one of them reaches. The last such item wins.
    const zcoord_tag m = midof(i);
    if (distanceto(a->outlineitems, m) < 0.05f && distanceto(b->outlineitems, m) < 0.05f) q = m;
  }
  zitemtree* ta = treeof(a->outlineitems);
  zitemtree* tb = treeof(b->outlineitems);
  bool swapped = false;
  // The probe steps to the left of the fold, first by 1 and then by 0.1 for faces too narrow for
  // the first step. For a fold from (0,0) to (10,0) probed at (5,0), that is (5,1), then (5,0.1).
  // If neither step finds the point in exactly one face, the fold counts as not swapped.
  for (float h : {1.0f, 0.1f}) {
    if (ta == nullptr || tb == nullptr) break;
    const zcoord_tag probe{q.x + h * n.x, q.y + h * n.y};
    const int ina = pointinlooptest(probe, ta, kAgree);
    const int inb = pointinlooptest(probe, tb, kAgree);
    if (ina == 1 && inb == 2) break;
    if (ina == 2 && inb == 1) {
      swapped = true;
      break;
    }
  }
  ideletetree_impl(&ta);
  ideletetree_impl(&tb);
  return swapped;
}

void reversefoldifswapped(zfold* fold) {
  if (!foldsidesswapped(fold)) return;
  std::swap(fold->start[0], fold->end[0]);
  std::swap(fold->start[1], fold->end[1]);
  // The side test has just stored the direction of the old ends, so negating it matches the
  // exchanged ones. Ends, direction, angle2 and both item lists have to turn together.
  fold->direction[0] = -fold->direction[0];
  fold->direction[1] = -fold->direction[1];
  fold->angle2 = -fold->angle2;
  reverseitemlist(&fold->items);
  reverseitemlist(&fold->items2);
}

void refitfoldline(zfold* fold) {
  if (fold->firstface == nullptr || fold->secondface == nullptr) return;
  std::vector<zitem*> copies;
  for (const zitem* i = fold->firstface->outlineitems; i != nullptr; i = i->next) {
    if (distanceto(fold->secondface->outlineitems, midof(i)) >= 0.02f) continue;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    copies.push_back(c);
  }
  // Without a shared edge the fold keeps its old line.
  if (copies.empty()) return;
  for (size_t k = 0; k + 1 < copies.size(); ++k) copies[k]->next = copies[k + 1];
  zitem* list = copies.front();
  // Ordered along the geometry of the first copy (its chord for a curve).
  zgeomline g{};
  if (list->type == ITEM_LINE) {
    g = asline(list)->geom;
  } else {
    const zcoord_tag s0 = startof(list), e0 = endof(list);
    makegeomline(&s0, &e0, &g);
  }
  sortalongline(g, &list);
  // The old items go only now that a replacement exists; the fold owns the copies from here on.
  idelitemlist_impl(&fold->items);
  fold->items = list;
  setfoldline(fold);
  reversefoldifswapped(fold);
}

zfoldface* findfaceacross(zfolddesign* design, const float line[4], zfoldface* face) {
  if (design == nullptr || face == nullptr) return nullptr;
  zcoord_tag p{};
  if (!insidepoint(face, &p)) return nullptr;
  const float sa = sideof(line, p);
  const zcoord_tag m{(line[0] + line[2]) / 2, (line[1] + line[3]) / 2};
  const zsize_tag box{std::min(line[0], line[2]) - kAgree, std::max(line[0], line[2]) + kAgree,
                      std::min(line[1], line[3]) - kAgree, std::max(line[1], line[3]) + kAgree};
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f == face || f->outlineitems == nullptr) continue;
    // The whole extent: an arc can bulge past its ends and middle.
    const zsize_tag ext = faceflatextent(f);
    if (ext.xmax < box.xmin || ext.xmin > box.xmax || ext.ymax < box.ymin || ext.ymin > box.ymax) continue;
    // The cheap extent test comes first; this one demands that the outline passes within 0.1 of
    // the line's middle, so a neighbour touching only near an end of a long line is passed over.
    if (distanceto(f->outlineitems, m) >= 0.1f) continue;
    zcoord_tag q{};
    if (insidepoint(f, &q) && sideof(line, q) * sa < 0.0f) return f;
  }
  return nullptr;
}

int refitfoldfaces(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return 0;
  int count = 0;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->firstface == nullptr || f->secondface == nullptr) continue;
    const zcoord_tag s{f->start[0], f->start[1]}, e{f->end[0], f->end[1]};
    const zcoord_tag m{(s.x + e.x) / 2, (s.y + e.y) / 2};
    const float c = pointdistance(s, e);
    const zcoord_tag u = unitof(e.x - s.x, e.y - s.y);
    auto suspect = [&](const zfoldface* face) {
      zcoord_tag q{};
      if (nearestitem(face->outlineitems, m, &q, nullptr) == nullptr) return true;
      // Position along the fold of the outline point nearest its middle. For a fold from 0 to 10,
      // a face that begins at 10 gives t = 10, above 9.9, and is suspect. Below a length of 0.2
      // every t is suspect.
      const float t = (q.x - s.x) * u.x + (q.y - s.y) * u.y;
      return t < 0.1f || t > c - 0.1f;
    };
    zfoldface* const was1 = f->firstface;
    zfoldface* const was2 = f->secondface;
    const float line[4] = {s.x, s.y, e.x, e.y};
    // At most one face is replaced per fold, since the search needs the other as its known side.
    if (suspect(was1)) {
      ++count;
      f->firstface = findfaceacross(design, line, was2);
    } else if (suspect(was2)) {
      ++count;
      f->secondface = findfaceacross(design, line, was1);
    } else {
      continue;
    }
    // A hidden fold is left as it is here, even with a face missing.
    if ((f->firstface != nullptr && f->secondface != nullptr) || f->hidden != 0) continue;
    zfold* stand = nullptr;
    for (zfold* g = design->foldlist; g != nullptr; g = g->masterlink)
      if (g != f && g->hidden != 0 &&
          ((g->firstface == was1 && g->secondface == was2) || (g->firstface == was2 && g->secondface == was1)))
        stand = g;
    if (stand != nullptr) {
      // The fold between the same faces that stood behind this one takes
      // its place and its values.
      stand->angle = f->angle;
      stand->angle2 = f->angle2;
      stand->value3 = f->value3;
      stand->hidden = 0;
      f->hidden = 1;
      replacefoldrefs(doc, f, stand);
    } else {
      // No fold stands in, so the old pair is restored before the rebuild, which needs both faces.
      f->firstface = was1;
      f->secondface = was2;
      refitfoldline(f);
    }
  }
  return count;
}

void mergeshortfirstitem(zitem** chain) {
  zitem* first = *chain;
  if (first == nullptr || first->next == nullptr || itemlength(first) >= 0.025f) return;
  zitem* s = first->next;
  if (first->type != ITEM_LINE || s->type != ITEM_LINE) return;
  const zcoord_tag a = startof(first), mid = endof(first), b = endof(s);
  zgeomline* g = &static_cast<zlineitem*>(first)->geom;
  float position = 0.0f, distance = 0.0f;
  zgeomline chord{};
  makegeomline(&a, &b, &chord);
  zlineitem probe{};
  probe.type = ITEM_LINE;
  probe.geom = chord;
  zcoord_tag q{};
  projpointitem(mid, &probe, &q, &position, &distance);
  // With a at (0,0), mid at (0.02,0.001) and b at (10,0), mid is 0.001 off the chord and the chord
  // replaces both lines. Further off, the second line's geometry is kept with its start moved to
  // a. The first item survives either way, so the chain's head stays valid.
  if (std::fabs(distance) < kAgree) {
    *g = chord;
  } else {
    *g = asline(s)->geom;
    setgeomlineend(2, &a, g);
  }
  first->next = s->next;
  s->next = nullptr;
  ideleteitem_impl(&s);
}

void snapchainvertices(zitem** chain, const zitem* outline) {
  if (*chain == nullptr || outline == nullptr) return;
  std::vector<zitem*> items;
  float big = 0.0f;
  for (zitem* i = *chain; i != nullptr; i = i->next) {
    items.push_back(i);
    // The reach grows with the chain's extent, an arc's bulge included.
    zsize_tag b{};
    iitemextent_impl(i, &b);
    big = std::max({big, std::fabs(b.xmin), std::fabs(b.xmax), std::fabs(b.ymin), std::fabs(b.ymax)});
  }
  // At an extent of 2000 the reach is 0.01 + 0.01 = 0.02.
  const float h = 0.01f + 5e-6f * big;
  bool moved = false;
  for (size_t k = 0; k <= items.size(); ++k) {
    const zcoord_tag v = k == 0 ? startof(items[0]) : endof(items[k - 1]);
    float best = 1e30f;
    zcoord_tag o{};
    for (const zitem* i = outline; i != nullptr; i = i->next) {
      const zcoord_tag s = startof(i);
      if (std::fabs(s.x - v.x) >= h || std::fabs(s.y - v.y) >= h) continue;
      const float d = pointdistance(s, v);
      if (d < best) {
        best = d;
        o = s;
      }
    }
    // Vertices within 0.004 of the outline's are left alone.
    if (!(best < h && best > 0.004f)) continue;
    // Both items at the vertex move to the same point, or the chain would come apart there.
    if (k > 0) setitemend(1, &o, items[k - 1]);
    if (k < items.size()) setitemend(2, &o, items[k]);
    moved = true;
  }
  // Snapping can collapse an item to almost nothing. This may free items still listed in the
  // vector, so it must not be used afterwards.
  if (moved) deleteshort(chain, kAgree);
  mergeshortfirstitem(chain);
  // Reversing brings the last item to the front for the same merge; the second reversal restores
  // the order.
  reverseitemlist(chain);
  mergeshortfirstitem(chain);
  reverseitemlist(chain);
}

void dropchainspikes(zfold* fold) {
  zitem* p = fold->items;
  while (p != nullptr && p->next != nullptr && p->next->next != nullptr) {
    zitem* q = p->next;
    zitem* n = q->next;
    auto dot = [](zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; };
    // A spike doubles back at both of its ends, by turns of more than about 168 degrees, and is
    // shorter than a quarter of its neighbours together. With neighbours of 10 and 8, the limit is
    // 4.5.
    const bool spike = dot(tangentat(p, true), tangentat(q, false)) < -0.98f &&
                       dot(tangentat(q, true), tangentat(n, false)) < -0.98f &&
                       itemlength(q) < (itemlength(p) + itemlength(n)) / 4.0f;
    if (!spike) {
      p = q;
      continue;
    }
    // Here p does not advance, so its new neighbour is tested as a spike too. Only inner items are
    // removed, which keeps the head of the fold's list valid.
    p->next = n;
    q->next = nullptr;
    ideleteitem_impl(&q);
    const zcoord_tag e = endof(p);
    setitemend(2, &e, n);
  }
}
