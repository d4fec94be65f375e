/*
 * Builds, spaces and trims the bend lines of fold faces, then uses them to cut faces into strips.
 * Lines come from a face's domain rulings, or for a face of kind 4 from pairs of points on its two
 * bounding curves, and travel as linked item lists that carry rule 14. Later steps change those
 * lists in place: respacing, trimming to a loop, and snapping ends onto group vertices. The
 * cutting routines work on a chain of item groups and link new pieces in right behind the group
 * they came from, so a caller's walk over the chain must decide whether to visit them. Most
 * geometry tests share a tolerance of 0.005.
 */
#include "core/fold/bendlines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/bendrulings.h"
#include "core/fold/closures.h"
#include "core/fold/edgefolds.h"
#include "core/fold/facebends.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldorder.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"
#include "core/fold/outlinehelpers.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/geom/projections.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
// Compares each axis on its own, so points 0.004 apart in both x and y match although dist gives
// about 0.0057.
bool samepoint(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }

// Resets the end of the line to the point at the given distance from its start, which makes it
// shorter or longer while the start stays put. In setgeomlineend the selector 1 means the end and
// 2 the start, as snaplineend also uses it.
void movealong(zlineitem* l, float position) {
  zgeomline& g = l->geom;
  const zcoord_tag s{g.startx, g.starty};
  const zcoord_tag e = pointalongitem(l, position);
  (void)s;
  setgeomlineend(1, &e, &g);
  // The stored length has to be worked out again after the end moves, since later steps measure by
  // it.
  calcgeomlength(&g);
}

// The end points of the items that lie on the side (within 0.005, more than
// 0.01 inside it), in the order of their position along it.
std::vector<zcoord_tag> pointsonside(const zitem* side, const zitem* items) {
  std::vector<std::pair<float, zcoord_tag>> found;
  const float len = itemlength(side);
  for (const zitem* it = items; it != nullptr; it = it->next) {
    const zcoord_tag p = itemend(it);
    zcoord_tag n{0, 0};
    float pos = 0.0f, d = 0.0f;
    // Written as a negated comparison so that a distance that is not a number is refused too.
    if (!projpointitem(p, side, &n, &pos, &d) || !(std::fabs(d) < 0.005f)) continue;
    if (pos > 0.01f && pos < len - 0.01f) found.push_back({pos, p});
  }
  std::vector<zcoord_tag> out;
  for (size_t i = 0; i < found.size(); ++i) {
    // Selection by position along the side; the order matters because laddersbetweensides pairs
    // the points by index.
    size_t best = i;
    for (size_t j = i + 1; j < found.size(); ++j)
      if (found[j].first < found[best].first) best = j;
    std::swap(found[i], found[best]);
    out.push_back(found[i].second);
  }
  return out;
}

}  // namespace

// Joins the joints of one bounding curve to the joints of the other, index by index, and keeps the
// connections that run inside the face. It returns a new list, or null when fewer than two curved
// folds border the face or either one has no items.
zitem* curvepanellines(zfolddesign* design, zfoldface* face, zitem* trim) {
  // The two curved folds that bound the panel, in fold-list order.
  const zfold* bounds[2] = {nullptr, nullptr};
  int found = 0;
  for (zfold* f = design->foldlist; f != nullptr && found < 2; f = f->masterlink) {
    if (f->kind != 4 || (f->firstface != face && f->secondface != face)) continue;
    bounds[found++] = nearestcurvefold(design, f);
  }
  if (found < 2) return nullptr;
  auto curveof = [](const zfold* f) -> const zitem* { return f->items3 != nullptr ? f->items3 : f->items; };
  const zitem* p = curveof(bounds[0]);
  const zitem* q = curveof(bounds[1]);
  if (p == nullptr || q == nullptr) return nullptr;
  auto direction = [](const zitem* l) {
    zcoord_tag s{0, 0}, e{0, 0};
    chainends(l, &s, &e);
    const float d = dist(s, e);
    // A chord shorter than 0.005, as on a closed curve, has no usable direction. The zero vector
    // makes the product below 0, so the copy is then not reversed.
    return d < 0.005f ? zcoord_tag{0, 0} : zcoord_tag{(e.x - s.x) / d, (e.y - s.y) / d};
  };
  const zcoord_tag up = direction(p), uq = direction(q);
  // Works on a copy because the curve may have to be reversed to run the same way as the first;
  // without that, equal indices would join opposite ends and the lines would cross.
  zitem* copy = icopyitemlist_impl(q, nullptr);
  if (up.x * uq.x + up.y * uq.y < 0.0f) reverseitemlist(&copy);
  // The face's section tree decides what lies inside; one is built over its
  // outline when it has none.
  zitemtree* tree = face->outlinesection;
  // Set only when the tree is built here, so that the face's own section tree is never deleted at
  // the end.
  zitemtree* own = nullptr;
  if (tree == nullptr && face->outlineitems != nullptr) {
    treeadditems(getcurdoc(), icopyitemlist_impl(face->outlineitems, nullptr), 0, &own);
    tree = own;
  }
  zitem* lines = nullptr;
  zitem* tail = nullptr;
  const zitem* a = p;
  const zitem* b = copy;
  // One step fewer than the first curve has items, so the end of its last item gets no line. The
  // walk also stops early when the second curve has fewer items: with 6 and 4 items it makes at
  // most 4 connections.
  for (int steps = countlist(p) - 1; steps > 0 && a != nullptr && b != nullptr; --steps, a = a->next, b = b->next) {
    const zcoord_tag s = itemend(a), e = itemend(b);
    if (!(dist(s, e) > 0.0f)) continue;
    const zcoord_tag mid{0.5f * (s.x + e.x), 0.5f * (s.y + e.y)};
    bool keep = false;
    if (tree != nullptr) {
      const int in = pointinlooptest(mid, tree, 0.005f);
      // Accepts 0 as well as 1, whereas insidering accepts 1 alone.
      keep = in == 0 || in == 1;
    }
    // A connection whose middle falls outside can still cross the face, so it gets a second
    // chance: it stays if more than 0.5 of it survives clipping to the outline. The whole
    // connection is kept, not the clipped piece.
    if (!keep && face->outlineitems != nullptr) {
      zitem* piece = straightline(s, e, 14);
      clipitemsbyloops(face->outlineitems, 1, &piece);
      keep = listlength(piece) > 0.5f;
      idelitemlist_impl(&piece);
    }
    if (keep) appenditemtail(straightline(s, e, 14), &lines, &tail);
  }
  if (own != nullptr) ideletetree_impl(&own);
  idelitemlist_impl(&copy);
  trimlinestooutline(trim, lines);
  return lines;
}

// Turns the rulings of all the face's domains into one list, leaving out borders that an earlier
// domain already gave. Faces of kind 4 take the curve route instead, and a face without domains
// gives null.
zitem* facebendlines(zfolddesign* design, zfoldface* face, zitem* trim) {
  if (face->kind == 4) return curvepanellines(design, face, trim);
  zfacebend* b = face->facebend;
  if (b == nullptr || b->ndomains <= 0) return nullptr;
  bool inside = false, open = false;
  // One domain with the inside test set turns the test on for the rulings of every domain of the
  // face.
  for (int d = 0; d < b->ndomains; ++d) inside = inside || b->domains[d].insidetest != 0;
  zitem* lines = nullptr;
  zitem* tail = nullptr;
  for (int d = 0; d < b->ndomains; ++d) {
    zfolddomain* dom = &b->domains[d];
    if (dom->foldb == nullptr) open = true;
    // Lowers the count in the domain itself, so the limit outlasts this call. With 9 rulings, the
    // first 6 remain and index 5 becomes the border.
    if (design->reducedrulings > 0 && dom->nrulings > 6) dom->nrulings = 6;
    const zitem* before = lines;
    for (int j = 0; j < dom->nrulings; ++j) {
      const zgeomline& g = dom->rulings[j].line;
      const zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
      const bool border = j == 0 || j == dom->nrulings - 1;
      // Neighbouring domains can share a border ruling, so the first and last of each are compared
      // with the lines made so far, in both directions. The very first domain has nothing to
      // compare with and skips this.
      if (border && before != nullptr) {
        bool seen = false;
        for (const zitem* l = lines; l != nullptr && !seen; l = l->next) {
          const zcoord_tag ls = itemstart(l), le = itemend(l);
          seen = (samepoint(ls, s) && samepoint(le, e)) || (samepoint(ls, e) && samepoint(le, s));
        }
        if (seen) continue;
      }
      if (inside && !rulinginside(b, dom, s, e)) continue;
      zitem* l = straightline(s, e, 14);
      // Marks the lines that stem from the first or last ruling of a domain.
      if (border) asline(l)->pointage = 1;
      appenditemtail(l, &lines, &tail);
    }
  }
  // One domain without a second fold is enough to have all the lines trimmed, including those of
  // closed domains.
  if (open) trimlinestooutline(trim, lines);
  return lines;
}

// Keeps each line's start and moves its end to the outline crossing farthest from that start. With
// crossings at 12 and 30 the line becomes 30 long.
void trimlinestooutline(zitem* outline, zitem* lines) {
  for (zitem* l = lines; l != nullptr; l = l->next) {
    if (l->type != ITEM_LINE) continue;
    zlineitem* li = asline(l);
    const zcoord_tag s = itemstart(l);
    float best = -1.0f;
    for (zitem* o = outline; o != nullptr; o = o->next) {
      if (o->type != ITEM_LINE) continue;
      int16_t n = 0;
      zcoord_tag p1{0, 0}, p2{0, 0};
      iintersect_impl(&li->geom, &asline(o)->geom, &n, &p1, &p2);
      for (int k = 0; k < n && k < 2; ++k) best = std::fmax(best, dist(s, k == 0 ? p1 : p2));
    }
    // With no crossing, or only one at the start itself, the line gets a fixed length of 5 rather
    // than collapsing to a point.
    if (best < 0.005f) best = 5.0f;
    movealong(li, best);
  }
}

// The count grows with the square root of the width and is cut down to a whole number. A width of
// 6.28 gives (2 * 1.3 + 2) * 1.5708, about 7.2, so 7; a width of 0 still gives 3. The width must
// not be negative, because of the root.
int32_t bendlinecount(float b) {
  const float h = 1.5707964f;
  return static_cast<int32_t>((std::sqrt(b / h) * 1.3f + 2.0f) * h);
}

// Stores the line spacing in the face's bend record. A record without bendface takes it from the
// bordering folds' closures or bend points; one with bendface divides the width of the face by the
// number of gaps between its lines.
void bendlinespacing(zfolddesign* design, zfoldface* face) {
  zfacebend* b = face->facebend;
  if (b == nullptr) return;
  int k101 = 0, kc = 0, nfolds = 0, segs = 0;
  float total = 0.0f;
  zfold* first = nullptr;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (!foldbordersface(f, face)) continue;
    if (first == nullptr) first = f;
    ++nfolds;
    if (itemrule(f->items) == 101) ++k101;
    // A fold in one of a record's first 16 slots counts, and so does any
    // later slot, for a record with that many members has more than three:
    // every role counts.
    if (closurerole(design, f) >= 0) ++kc;
    if (f->bend == nullptr) continue;
    for (int s = 0; s < f->bend->nstrips && s < 3; ++s) {
      const zbendstrip& st = f->bend->strips[s];
      // Points minus one gives the segments of a strip, while total adds only the straight
      // distance from its start to its end.
      segs += st.npoints - 1;
      total += std::hypot(st.end[0] - st.start[0], st.end[1] - st.start[1]);
    }
  }
  if (!b->bendface) {
    // A closure that gives no spacing leaves the face to its bend points.
    const float closed = kc > 0 && !(k101 == 1 && nfolds == 2) ? closurespacing(design, face) : 0.0f;
    if (k101 == 1 && nfolds == 2)
      b->linespacing = total * 2.5f;
    else if (closed > 0.0f)
      b->linespacing = closed;
    else if (segs > 0)
      b->linespacing = total / segs * 2.5f;
    else
      b->linespacing = 60.0f;  // no bend points: as a face without a bend record
    return;
  }
  float w = 0.0f;
  // A strip face between two fold lines is as wide as their first folds'
  // middles lie apart.
  std::vector<zfold*> folds;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if (foldbordersface(f, face)) folds.push_back(f);
  zstriplines strip;
  if (!folds.empty()) isstripface(nullptr, face, folds.data(), static_cast<int>(folds.size()), &strip);
  if (strip.nlines == 2 && strip.folds[0] != nullptr && strip.folds[1] != nullptr) {
    auto middle = [](const zfold* f) {
      // A middle of exactly (0, 0) is read as not set, and the halfway point between the fold's
      // ends takes its place.
      if (f->mid[0] != 0.0f || f->mid[1] != 0.0f) return zcoord_tag{f->mid[0], f->mid[1]};
      return zcoord_tag{0.5f * (f->start[0] + f->end[0]), 0.5f * (f->start[1] + f->end[1])};
    };
    w = dist(middle(strip.folds[0]), middle(strip.folds[1]));
  } else if (first != nullptr) {
    const zcoord_tag s{first->start[0], first->start[1]}, e{first->end[0], first->end[1]};
    const float l = dist(s, e);
    for (const zitem* it = face->outlineitems; it != nullptr && l > 1e-6f; it = it->next) {
      const zcoord_tag p = itemend(it);
      // The cross product divided by the fold's length is the distance from the fold's straight
      // line, so w ends as that of the farthest outline point. The length check in the loop guards
      // this division.
      w = std::fmax(w, std::fabs((e.x - s.x) * (p.y - s.y) - (e.y - s.y) * (p.x - s.x)) / l);
    }
  }
  // n lines leave n + 1 gaps. A width of 20 gives 10 lines and a spacing of about 1.82. If neither
  // case above found a width, the spacing is 0.
  b->linespacing = w / static_cast<float>(bendlinecount(w) + 1);
}

// The 60 for a face without a bend record matches the fallback in bendlinespacing; change the two
// together.
float bendlinestep(const zfoldface* face) { return face->facebend != nullptr ? face->facebend->linespacing : 60.0f; }

float bendregionmeshsize(const zfoldface* face) {
  // Holds the mesh size at 1 or more: a spacing of 0.4, or one that is not a number, gives 1.
  if (face->facebend == nullptr || !(face->facebend->linespacing >= 1.0f)) return 1.0f;
  return face->facebend->linespacing;
}

// Replaces the list by lines that run from the first old line to the last, so the new ones lie
// across the gaps between the old ones. False means no replacement took place, but a short first
// or last line may already be gone from the list.
bool respacebendlines(zfolddesign* design, zitem* loop, int edgefolds, float* spacing, zitem** lines) {
  auto count = [&]() { return countlist(*lines); };
  // A first line under 0.6 times the length of its neighbour is a poor base to measure from and is
  // removed, for example 5 beside 10. The last line gets the same test below, but only if more
  // than two lines are still left.
  if (count() > 2 && itemlength(*lines) < 0.6f * itemlength((*lines)->next)) delfirstitem(lines);
  if (count() > 2) {
    zitem* before = *lines;
    while (before->next->next != nullptr) before = before->next;
    if (itemlength(before->next) < 0.6f * itemlength(before)) dellastitem(lines);
  }
  if (count() < 2 || !(*spacing > 0.0f)) return false;
  zitem* f = *lines;
  zitem* l = f;
  while (l->next != nullptr) l = l->next;
  const int g = count() - 1;
  float c = itemlength(f), b = itemlength(l);
  const float x = b + c;
  // With at most one edge fold, the two base lines count as reaching as far as the loop's points
  // project along them, so that the new lines cover the whole loop and not just the old lines'
  // lengths.
  if (edgefolds <= 1) {
    for (const zitem* it = loop; it != nullptr; it = it->next) {
      const zcoord_tag p = itemend(it);
      float pf = 0.0f, pl = 0.0f;
      zcoord_tag n{0, 0};
      float d = 0.0f;
      if (projpointitemdist(f, p, &n, &pf, &d)) c = std::fmax(c, pf);
      if (projpointitemdist(l, p, &n, &pl, &d)) b = std::fmax(b, pl);
    }
  }
  // The mean of the two lengths over the spacing gives the number of gaps. With lengths 40 and 60
  // and a spacing of 10 that is 5, hence 4 new lines; the first joins 8 on the first line to 12 on
  // the last. The minimum of 2 ensures at least one line.
  const int e = std::max(2, static_cast<int>((b + c) * 0.5f / *spacing));
  // Old lines that already have as many gaps as wanted are left in place, provided the design has
  // folds and a copy number of 0.
  if (g >= e && design->copynumber == 0 && design->nfolds > 0) return false;
  zitem* made = nullptr;
  zitem* tail = nullptr;
  float least = 1e30f;
  for (int k = 1; k < e; ++k) {
    const zcoord_tag p = pointalongitem(f, k * c / e), q = pointalongitem(l, k * b / e);
    zitem* line = straightline(p, q, 14);
    least = std::fmin(least, itemlength(line));
    appenditemtail(line, &made, &tail);
  }
  // Lengthened well past both base lines first, so that the clipping cuts each line off at the
  // loop. Without a loop they stay long.
  extenditems(made, x);
  if (loop != nullptr) clipitemsbyloops(loop, 1, &made);
  // The old list can be freed only here, since f and l point into it and the new lines are
  // measured along them.
  idelitemlist_impl(lines);
  *lines = made;
  if (g > 0) *spacing = least / g;
  return true;
}

namespace {

// Where two loop items of one fold-type rule meet and no bend line ends, a
// bend line that ends near either item's far end is copied onto the joint,
// long enough for the clipping to take it from side to side; a copy that
// would cross the other such line is not kept.
void jointbendlines(const zitem* loop, zitem** lines) {
  if (loop == nullptr || *lines == nullptr) return;
  zitem* made = nullptr;
  for (const zitem* q = loop; q != nullptr; q = q->next) {
    // The last item pairs with the first to close the loop; a loop of one item has no joint and
    // ends the walk.
    const zitem* s = q->next != nullptr ? q->next : loop;
    if (s == q) break;
    const int code = itemrule(q);
    if (code != itemrule(s) || code == 1 || code == 14) continue;
    const zcoord_tag joint = itemend(q);
    bool ends = false;
    for (const zitem* l = *lines; l != nullptr && !ends; l = l->next)
      ends = samepoint(itemstart(l), joint) || samepoint(itemend(l), joint);
    if (ends) continue;
    const zcoord_tag near1 = itemstart(q), near2 = itemend(s);
    zitem* first = finditemendnear(*lines, near1);
    zitem* second = finditemendnear(*lines, near2);
    zitem* from = first != nullptr ? first : second;
    if (from == nullptr || from->type != ITEM_LINE) continue;
    const zcoord_tag at = first != nullptr ? near1 : near2;
    const zcoord_tag fs = itemstart(from), fe = itemend(from);
    // finditemendnear matches either end within 0.03, so the same limit tells which end of the
    // found line lies at the loop point.
    const zcoord_tag end = dist(fs, at) < 0.03f ? fs : fe;
    zitem* copy = icopyitem_impl(from);
    copy->next = nullptr;
    const float dx = joint.x - end.x, dy = joint.y - end.y;
    zgeomline& g = asline(copy)->geom;
    g.startx += dx, g.starty += dy, g.endx += dx, g.endy += dy;
    // An arc's centre must move with its ends, or the copy would no longer lie on its own circle.
    if (g.radius > 0.0f) g.centrex += dx, g.centrey += dy;
    extenditems(copy, 20.0f);
    bool crosses = false;
    if (first != nullptr && second != nullptr && second->type == ITEM_LINE) {
      int16_t n = 0;
      zcoord_tag x{0, 0}, y{0, 0};
      iintersect_impl(&g, &asline(second)->geom, &n, &x, &y);
      const float len = itemlength(second);
      for (int k = 0; k < n && k < 2 && !crosses; ++k) {
        const float along = dist(itemstart(second), k == 0 ? x : y);
        // A touch within 0.005 of either end of the second line is not a crossing.
        crosses = along > 0.005f && along < len - 0.005f;
      }
    }
    if (crosses) {
      ideleteitem_impl(&copy);
      continue;
    }
    appenditem(&made, copy);
  }
  // The copies join the list only after the walk, so the searches above look at the original lines
  // alone and no copy becomes the source of another.
  zitem** tail = lines;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = made;
}

}  // namespace

// Puts both ends of each line on the loop, drops lines that run along it or come out too short,
// then adds lines at bare joints and clips the result. The joint step needs the ends already
// snapped, since it looks for lines ending at a joint.
void trimbendlines(zitem* loop, zitem** lines, float tol) {
  zitem** slot = lines;
  while (*slot != nullptr) {
    zitem* r = *slot;
    // After a drop, slot still equals lines and the next line becomes the first, so several
    // leading lines in a row can go. An inner line is not dropped for its middle being near the
    // loop.
    const bool end = slot == lines || r->next == nullptr;
    zcoord_tag m{0, 0};
    igetmidpt_impl(r, &m);
    bool drop = end && idistfromlines_impl(m, loop) < 0.1f;
    if (!drop) {
      zcoord_tag s{0, 0}, e{0, 0};
      zitem* qs = nearestitem(loop, itemstart(r), &s, nullptr);
      zitem* qe = nearestitem(loop, itemend(r), &e, nullptr);
      if (qs == nullptr || qe == nullptr) {
        drop = true;
      } else {
        snapitemend(qs, &s, tol);
        snapitemend(qe, &e, tol);
        // Measured after snapping, because two ends can be pulled together onto the same part of
        // the loop.
        if (dist(s, e) < 2.0f) {
          drop = true;
        } else {
          zlineitem* l = asline(r);
          makegeomline(&s, &e, &l->geom);
          calcgeomlength(&l->geom);
        }
      }
    }
    if (drop) {
      *slot = r->next;
      r->next = nullptr;
      ideleteitem_impl(&r);
    } else {
      slot = &r->next;
    }
  }
  jointbendlines(loop, lines);
  if (loop != nullptr && *lines != nullptr) clipitemsbyloops(loop, 1, lines);
}

namespace {

// Winding test against a section tree of a copy of the group's items, so
// that arcs count as arcs rather than as their chords; a point on an item
// is not inside.
bool insidering(const zitem* ring, zcoord_tag p) {
  zitemtree* tree = nullptr;
  treeadditems(getcurdoc(), icopyitemlist_impl(ring, nullptr), 0, &tree);
  if (tree == nullptr) return false;
  const bool in = pointinlooptest(p, tree, 0.005f) == 1;
  ideletetree_impl(&tree);
  return in;
}

bool specialfold(int r) { return foldcodedrule(r) || r == 101 || r == 103 || r == 108 || r == 109; }
void cutlistgroup(zitemlistnode* chosen, const zitem* line, const zitem* cutters, float tol);

}  // namespace

// Cuts, for each line, at most one group that contains the line's middle. The groups must be
// linked in a chain, since pieces are added to it and later lines are tested against those pieces
// too.
void placebendlines(zfolddesign* design, zitem* lines, float tol, const zitem* cutters, zitemlistnode* groups) {
  const float a = std::fmax(design->caliper(), 0.2f);
  // With a caliper of 0.5, lim1 is the smaller of 2 and 0.7, so 0.7, and lim2 is 0.5.
  const float lim1 = std::fmin(2 * a + 1, 0.7f), lim2 = std::fmin(a, 0.7f);
  for (zitem* l = lines; l != nullptr; l = l->next) {
    if (l->type != ITEM_LINE) continue;
    zcoord_tag m{0, 0};
    igetmidpt_impl(l, &m);
    const zcoord_tag s = itemstart(l), e = itemend(l);
    const zcoord_tag t = starttangent(l);
    zitemlistnode* chosen = nullptr;
    for (zitemlistnode* g = groups; g != nullptr; g = g->next) {
      if (g->items == nullptr || !insidering(g->items, m)) continue;
      zcoord_tag near{0, 0};
      zitem* u = nearestitem(g->items, m, &near, nullptr);
      if (u == nullptr) continue;
      const float b = dist(m, near);
      bool take = false;
      // A middle closer than 0.5 to the outline never cuts, and one at lim1 or farther always may.
      // In between, only a nearest item with a special fold rule needs the further test.
      if (b < 0.5f) {
        take = false;
      } else if (b >= lim1) {
        take = true;
      } else if (!specialfold(itemrule(u))) {
        take = true;
      } else {
        const float dx = (near.x - m.x) / b, dy = (near.y - m.y) / b;
        // Next to a special fold, the line must head towards it at 60 degrees or less from the
        // shortest way, or keep both ends at least lim2 away. A line running close beside the fold
        // would otherwise cut off a sliver.
        take = std::fabs(t.x * dx + t.y * dy) >= 0.5f ||
               (idistfromlines_impl(s, u) >= lim2 && idistfromlines_impl(e, u) >= lim2);
      }
      // There is no break, so when several groups qualify the last one in the chain is cut.
      if (take) chosen = g;
    }
    if (chosen == nullptr) continue;
    cutlistgroup(chosen, l, cutters, tol);
  }
}

// Joins the points on one side to those on the other. The second side is read backwards because
// opposite sides of a loop run in opposite directions.
zitem* laddersbetweensides(const zitem* a, const zitem* b, const zitem* items) {
  // Sides of any length: the point lists grow as they must.
  const std::vector<zcoord_tag> pa = pointsonside(a, items), pb = pointsonside(b, items);
  const size_t n1 = pa.size(), n2 = pb.size(), m = std::max(n1, n2);
  if (n1 == 0 || n2 == 0) return nullptr;
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k < m; ++k) {
    // The side with fewer points repeats some of them. With 2 points on a and 4 on b, a gives
    // indices 0, 0, 1, 1 while b gives 3, 2, 1, 0.
    const zcoord_tag p = pa[k * n1 / m], q = pb[n2 - 1 - k * n2 / m];
    appenditemtail(straightline(p, q, 14), &out, &tail);
  }
  return out;
}

// Lengthens each line by d at both ends. A negative radius marks a straight line, which is rebuilt
// along its tangent; an arc keeps its centre and radius and gains sweep instead.
void extenditems(zitem* list, float d) {
  for (zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zgeomline& g = asline(it)->geom;
    if (g.radius < 0.0f) {
      const zcoord_tag t = starttangent(it);
      const zcoord_tag s{g.startx - d * t.x, g.starty - d * t.y}, e{g.endx + d * t.x, g.endy + d * t.y};
      makegeomline(&s, &e, &g);
    } else if (g.radius > 1e-6f) {
      // The sign follows the sweep, so clockwise and anticlockwise arcs both grow. With radius 10
      // and d 5, each end moves by 0.5 radians.
      const float da = (g.sweep >= 0 ? 1.0f : -1.0f) * d / g.radius;
      const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex) - da;
      g.sweep += 2 * da;
      g.startx = g.centrex + g.radius * std::cos(a0);
      g.starty = g.centrey + g.radius * std::sin(a0);
      const float a1 = a0 + g.sweep;
      g.endx = g.centrex + g.radius * std::cos(a1);
      g.endy = g.centrey + g.radius * std::sin(a1);
    }
    calcgeomlength(&g);
  }
}

zitem* finditemendnear(zitem* list, zcoord_tag p) {
  for (zitem* it = list; it != nullptr; it = it->next)
    if (dist(itemstart(it), p) < 0.03f || dist(itemend(it), p) < 0.03f) return it;
  return nullptr;
}

// Subdivides groups made wholly of rule 14 items that have more than 4 of them and merge into 3 or
// 4 sides. The next node is saved first, so the pieces cut here are not split again in the same
// pass.
void splitlargestrips(zfolddesign* design, zitemlistnode* groups, float tolerance) {
  for (zitemlistnode* g = groups; g != nullptr;) {
    zitemlistnode* next = g->next;
    int n = 0;
    bool plain = true;
    for (const zitem* it = g->items; it != nullptr; it = it->next, ++n) plain = plain && itemrule(it) == 14;
    if (!plain || n <= 4) {
      g = next;
      continue;
    }
    zitem* merged = icopyitemlist_impl(g->items, nullptr);
    // Merging a copy shows the real sides; the group's own items stay unmerged because their end
    // points are where the ladders start.
    mergechain(merged, 0, 0.005f);
    int m = 0;
    for (const zitem* it = merged; it != nullptr; it = it->next) ++m;
    if (m == 3 || m == 4) {
      // The ladders between the first and the third side cut this group
      // alone; the pieces follow it.
      zitem* first = merged;
      zitem* third = merged->next->next;
      zitem* after1 = first->next;
      zitem* after3 = third->next;
      // The two sides are taken out of the chain while they serve as single items, then linked
      // back so that the merged list can be freed whole.
      first->next = nullptr;
      third->next = nullptr;
      zitem* ladders = laddersbetweensides(first, third, g->items);
      first->next = after1;
      third->next = after3;
      // Cutting the group off from the chain keeps placebendlines from choosing another group; the
      // rest is hung behind the last piece afterwards.
      g->next = nullptr;
      if (ladders != nullptr) placebendlines(design, ladders, tolerance, nullptr, g);
      zitemlistnode* tail = g;
      while (tail->next != nullptr) tail = tail->next;
      tail->next = next;
      idelitemlist_impl(&ladders);
    }
    idelitemlist_impl(&merged);
    g = next;
  }
}

namespace {
// The crossings of the ray p-q with the item, nearest first.
std::vector<zcoord_tag> raycrossings(const zgeomline& ray, const zitem* item) {
  std::vector<zcoord_tag> out;
  if (item->type != ITEM_LINE) return out;
  int16_t count = 0;
  zcoord_tag a{0, 0}, b{0, 0};
  iintersect_impl(&ray, &asline(item)->geom, &count, &a, &b);
  for (int k = 0; k < count && k < 2; ++k) out.push_back(k == 0 ? a : b);
  return out;
}
// Splits the item at the point when the point lies more than the margin
// from both of its ends along it.
bool splitinside(zitem* item, zcoord_tag p, float margin) {
  zcoord_tag q{0, 0};
  float pos = 0.0f, d = 0.0f;
  if (!projpointitem(p, item, &q, &pos, &d) || !(std::fabs(d) < 0.005f)) return false;
  if (!(pos > margin && pos < itemlength(item) - margin)) return false;
  zitem* copy = icopyitem_impl(item);
  copy->next = item->next;
  item->next = copy;
  // The original keeps the part up to the point and the copy, placed right after it, takes the
  // rest, so list order still follows the outline.
  setitemend(1, &p, item);
  setitemend(2, &p, copy);
  return true;
}
}  // namespace

bool splitlastcrossed(const zitem* line, zitem* list, float tolerance) {
  if (line == nullptr || line->type != ITEM_LINE) return false;
  // The last item in the list's order that the line crosses, at its first
  // crossing.
  zitem* last = nullptr;
  zcoord_tag at{0, 0};
  for (zitem* o = list; o != nullptr; o = o->next) {
    const std::vector<zcoord_tag> x = raycrossings(asline(line)->geom, o);
    if (!x.empty()) last = o, at = x.front();
  }
  // Only the last crossed item is tried: if its crossing lies within the tolerance of an end,
  // nothing is split and earlier items are not considered.
  return last != nullptr && splitinside(last, at, tolerance);
}

// Sends a ray from each joint between two plain rule 14 items of a group and splits the items it
// meets, then the outline as well if a group item was split. Half the spacing is the least
// distance a split keeps from an item's ends.
void splitstripsbyrays(zitem* outline, zitemlistnode* groups, float spacing) {
  const float margin = 0.5f * spacing;
  for (zitemlistnode* g = groups; g != nullptr; g = g->next) {
    // Collected before any split, since splitting adds items to the list that is being read. The
    // joint between the last and the first item gets no ray.
    std::vector<std::pair<zcoord_tag, zcoord_tag>> rays;
    for (const zitem* a = g->items; a != nullptr && a->next != nullptr; a = a->next) {
      const zitem* b = a->next;
      auto second = [](const zitem* i) { return i->type == ITEM_LINE ? asline(i)->pointage : 0; };
      if (itemrule(a) != 14 || itemrule(b) != 14 || second(a) == 2 || second(b) == 2) continue;
      const zcoord_tag v = itemend(a), t = endtangent(a);
      // Against the right-hand normal (dy, -dx).
      rays.push_back({v, {v.x - 100.0f * t.y, v.y + 100.0f * t.x}});
    }
    for (const auto& r : rays) {
      zlineitem* ray = newlinexy(r.first.x, r.first.y, r.second.x, r.second.y);
      bool crossed = false;
      for (zitem* it = g->items; it != nullptr; it = it->next) {
        const int code = itemrule(it);
        if (code == 14 || code == 206 || (it->type == ITEM_LINE && asline(it)->pointage == 2)) continue;
        for (const zcoord_tag& x : raycrossings(ray->geom, it)) {
          // The walk goes on to the new second half next, but the crossing is its start, and the
          // margin keeps it from being split there again.
          if (splitinside(it, x, margin)) {
            crossed = true;
            break;
          }
        }
      }
      if (crossed) splitlastcrossed(ray, outline, margin);
      zitem* gone = ray;
      ideleteitem_impl(&gone);
    }
  }
}

namespace {

// Starts inside out, so the first point added sets all four sides, and a box of an empty list
// holds and meets nothing.
struct zbox {
  float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
  void add(zcoord_tag p) {
    x0 = std::fmin(x0, p.x), x1 = std::fmax(x1, p.x);
    y0 = std::fmin(y0, p.y), y1 = std::fmax(y1, p.y);
  }
  bool holds(zcoord_tag p, float g) const { return p.x >= x0 - g && p.x <= x1 + g && p.y >= y0 - g && p.y <= y1 + g; }
  bool meets(const zbox& o, float g) const {
    return x0 - g <= o.x1 && o.x0 <= x1 + g && y0 - g <= o.y1 && o.y0 <= y1 + g;
  }
};
zbox boxof(const zitem* list) {
  zbox b;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    b.add(itemstart(it));
    b.add(itemend(it));
    // Takes the full circle of an arc. The box may be too large but never too small, so it can
    // only let through items that the exact tests then settle.
    if (it->type == ITEM_LINE && asline(it)->geom.radius > 0.0f) {
      const zgeomline& g = asline(it)->geom;
      b.add({g.centrex - g.radius, g.centrey - g.radius});
      b.add({g.centrex + g.radius, g.centrey + g.radius});
    }
  }
  return b;
}
zbox boxofitem(const zitem* it) {
  zbox b;
  b.add(itemstart(it));
  b.add(itemend(it));
  return b;
}

// Cuts the group's outline along the line (the cut works on a pooled item
// group); the pieces follow it in the chain with its kind.
void cutlistgroup(zitemlistnode* chosen, const zitem* line, const zitem* cutters, float tol) {
  zitemgroup* ig = allocitemgroup();
  ig->items = chosen->items;
  // The items belong to the pooled group during the cut. Clearing the old pointer at each handover
  // leaves them one owner, so freeing a group shell does not take the items with it.
  chosen->items = nullptr;
  cutgroupoutline(line, cutters, tol, ig);
  chosen->items = ig->items;
  ig->items = nullptr;
  zitemgroup* rest = ig->next;
  ig->next = nullptr;
  freeitemgroup(&ig);
  zitemlistnode* after = chosen->next;
  zitemlistnode* tail = chosen;
  while (rest != nullptr) {
    zitemlistnode* n = alloclistnode();
    n->items = rest->items;
    n->value = chosen->value;
    rest->items = nullptr;
    zitemgroup* next = rest->next;
    rest->next = nullptr;
    freeitemgroup(&rest);
    rest = next;
    tail->next = n;
    tail = n;
  }
  tail->next = after;
}

// One end of the bend line snapped onto a vertex of the strip group it lies
// on, then past the farthest strip item it crosses in its first half.
void snaplineend(zlineitem* l, bool atstart, zitemlistnode* groups) {
  zgeomline& g = l->geom;
  zcoord_tag v = atstart ? zcoord_tag{g.startx, g.starty} : zcoord_tag{g.endx, g.endy};
  const zcoord_tag other = atstart ? zcoord_tag{g.endx, g.endy} : zcoord_tag{g.startx, g.starty};
  const zitemlistnode* home = nullptr;
  for (const zitemlistnode* gr = groups; gr != nullptr && home == nullptr; gr = gr->next)
    if (gr->items != nullptr && itemrule(gr->items) != 1 && boxof(gr->items).holds(v, 0.005f)) home = gr;
  if (home == nullptr) return;
  zcoord_tag on{0, 0};
  const zitem* m = nearestitem(home->items, v, &on, nullptr);
  if (m == nullptr || !samepoint(on, v)) return;
  const zcoord_tag ms = itemstart(m), me = itemend(m);
  // An end that already sits on a vertex is left alone and does not move on to farther items
  // either.
  if (samepoint(v, ms) || samepoint(v, me)) return;
  v = dist(v, ms) <= dist(v, me) ? ms : me;
  zgeomline read{};
  makegeomline(&v, &other, &read);
  const float half = 0.5f * dist(v, other);
  zbox linebox;
  linebox.add(v);
  linebox.add(other);
  // Starts just above 0 so that a crossing at the vertex itself does not count.
  float far = 0.01f;
  zcoord_tag to = v;
  for (const zitemlistnode* gr = groups; gr != nullptr; gr = gr->next) {
    if (gr == home || gr->items == nullptr || !boxof(gr->items).meets(linebox, 0.0f)) continue;
    for (const zitem* it = gr->items; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      int16_t count = 0;
      zcoord_tag a{0, 0}, b{0, 0};
      iintersect_impl(&read, &asline(it)->geom, &count, &a, &b);
      for (int k = 0; k < count && k < 2; ++k) {
        const zcoord_tag x = k == 0 ? a : b;
        const float d = dist(x, v);
        // Only the first half is searched, so each end stays on its own side. With 20 between v
        // and the other end and crossings at 4, 9 and 12, the one at 9 wins; the end then goes to
        // the nearer vertex of the crossed item, not to the crossing.
        if (d > far && d <= half) {
          far = d;
          const zcoord_tag is = itemstart(it), ie = itemend(it);
          to = dist(x, is) <= dist(x, ie) ? is : ie;
        }
      }
    }
  }
  v = to;
  setgeomlineend(atstart ? 2 : 1, &v, &g);
  calcgeomlength(&g);
}

}  // namespace

// Moves the ends of straight bend lines onto group vertices. If too many neighbours then share an
// end, the old lines come back longer and cut the groups here; otherwise the groups are left
// untouched.
void snapbendlineends(zitem* lines, zitemlistnode* groups) {
  if (lines == nullptr || groups == nullptr) return;
  zitem* before = icopyitemlist_impl(lines, nullptr);
  int count = 0;
  for (zitem* l = lines; l != nullptr; l = l->next, ++count) {
    if (l->type != ITEM_LINE || asline(l)->geom.radius > 0.0f) continue;
    snaplineend(asline(l), true, groups);
    // This call measures from the start as the first call left it, so the order of the two affects
    // the result.
    snaplineend(asline(l), false, groups);
  }
  int shared = 0;
  for (const zitem* l = lines; l != nullptr && l->next != nullptr; l = l->next)
    if (samepoint(itemstart(l), itemstart(l->next)) || samepoint(itemend(l), itemend(l->next))) ++shared;
  // Whole-number division: 8 lines allow 2 shared pairs and go back at 3, while 2 lines allow
  // none.
  if (shared <= count / 3) {
    idelitemlist_impl(&before);
    return;
  }
  // Too many lines ran together: the lines go back as they were, lengthened
  // so that each cuts the groups it crosses from side to side instead.
  zitem* restored = before;
  for (zitem* r = restored; r != nullptr; r = r->next) {
    if (r->type != ITEM_LINE) continue;
    const zcoord_tag s = itemstart(r), e = itemend(r);
    const float len = dist(s, e);
    if (!(len > 0.0f)) continue;
    const zcoord_tag u{(e.x - s.x) / len, (e.y - s.y) / len};
    const zcoord_tag a{s.x - 10 * u.x, s.y - 10 * u.y}, b{e.x + 10 * u.x, e.y + 10 * u.y};
    makegeomline(&a, &b, &asline(r)->geom);
    calcgeomlength(&asline(r)->geom);
  }
  // The caller's items stay in place and only take over the geometry, so pointers to them remain
  // valid.
  for (zitem *l = lines, *r = restored; l != nullptr && r != nullptr; l = l->next, r = r->next) {
    if (l->type != ITEM_LINE || r->type != ITEM_LINE) continue;
    const zcoord_tag s = itemstart(r), e = itemend(r);
    makegeomline(&s, &e, &asline(l)->geom);
    calcgeomlength(&asline(l)->geom);
  }
  for (zitem* r = restored; r != nullptr; r = r->next) {
    const zbox rb = boxofitem(r);
    for (zitemlistnode* gr = groups; gr != nullptr; gr = gr->next) {
      if (gr->items == nullptr || !boxof(gr->items).meets(rb, 0.005f)) continue;
      zitem* piece = icopyitem_impl(r);
      piece->next = nullptr;
      clipitemsbyloops(gr->items, 1, &piece);
      // Cuts only when the line crosses the group in a single piece; if clipping leaves none or
      // several, the group stays whole.
      if (piece != nullptr && piece->next == nullptr) {
        zitemlistnode* after = gr->next;
        cutlistgroup(gr, piece, restored, 10.0f);
        // The pieces cut off are not cut again by this line.
        while (gr->next != after) gr = gr->next;
      }
      idelitemlist_impl(&piece);
    }
  }
  idelitemlist_impl(&restored);
}
