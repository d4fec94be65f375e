// Fold domains of a face: which folds of a face continue each other across
// it, the bend records of the folds that take part, and the domains the face
// is cut into between the strips of paired folds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/fold/closures.h"
#include "core/fold/cornerpieces.h"
#include "core/fold/facebends.h"
#include "core/fold/facedomains.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/rangefault.h"
#include "core/fold/sidepieces.h"
#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

struct zface2d {
  float x, y;
};

float d2(const float a[2], const float b[2]) { return pointdistance({a[0], a[1]}, {b[0], b[1]}); }

zcoord_tag unitdir(const float a[2], const float b[2]) {
  zcoord_tag u{0, 0};
  float l = 0;
  unitvecdist({a[0], a[1]}, {b[0], b[1]}, &u, &l);
  return u;
}

// t runs from 0 at the item's start to 1 at its end, and the tangent points the way the item is
// drawn. A caller that walks a fold line backwards has to take the other end and negate the
// result, as the neighbour test in findfacedomains does.
zcoord_tag tangent(const zitem* it, float t) {
  zcurveseg seg{};
  itemgeom(it, &seg);
  zcurvepoint cp{};
  curvepointtan(&seg, t, &cp);
  return {cp.tx, cp.ty};
}

// The closure class of a fold: 1 counts as a closure fold.
int closureclass(const zfolddesign* design, const zfold* f) {
  // Without a closure record every fold is class 0, so none of them is counted as a closure fold
  // in findfacedomains and pairkind stays 2.
  if (design->closure == nullptr) return 0;
  int16_t type = 0;
  const int rc = closurerole(design, f, &type);
  if (rc < 0) return 0;
  // Records of the later types number their folds on their own.
  if (type > 3) return rc == 1 || rc == 4 ? 3 : 1;
  if (rc >= 16) return 0;
  // The 14 has to be tested before the range 11 to 15 that contains it: 14 gives class 1, while 12
  // falls through to class 3. Roles 3 and 4 give 2, and what is left over below 16, such as 5 or
  // 10, gives 1.
  if (rc == 14) return 1;
  if (rc >= 11 && rc <= 15) return 3;
  if (rc == 3 || rc == 4) return 2;
  return 1;
}

// Every coordinate of the items finite and of a size the single-precision
// arithmetic of the domains can square.
bool finiteitems(const zitem* list) {
  // An item for which itemendpts reports no ends is passed over, and an empty list counts as
  // finite. The bound of 1e15 leaves squares of about 1e30, well inside the float range of about
  // 3.4e38, so sums of squares do not overflow either.
  for (const zitem* it = list; it != nullptr; it = it->next) {
    zcoord_tag s{0, 0}, e{0, 0};
    if (itemendpts(it, &s, &e) == 0) continue;
    for (float v : {s.x, s.y, e.x, e.y})
      if (!std::isfinite(v) || std::fabs(v) > 1e15f) return false;
  }
  return true;
}

// The sideface pair takes precedence: as soon as one of the two is set, firstface and secondface
// are not looked at, even if one of them is this face. They decide only while both sidefaces are
// null.
bool facehasfold(const zfold* f, const zfoldface* face) {
  if (f->sideface[0] != nullptr || f->sideface[1] != nullptr) return f->sideface[0] == face || f->sideface[1] == face;
  return f->firstface == face || f->secondface == face;
}

// Scores how squarely the line stands across the normal through p. Ends on different sides of the
// normal (cross products of opposite sign) give 1, otherwise the better of the two cosines counts.
// With p at the origin and the normal (0,1), a line from (-1,5) to (3,5) scores 1 and one from
// (3,4) to (4,3) scores 0.8. A curved fold (shape 2) gets 0.6 on top, so it wins over a plain fold
// in a similar place.
float partnerdirscore(zcoord_tag p, zcoord_tag nrm, const zfold* fold, const zitem* line) {
  zcoord_tag s{0, 0}, e{0, 0};
  chainends(line, &s, &e);
  zcoord_tag a{0, 0}, b{0, 0};
  float l = 0;
  unitvecdist(p, s, &a, &l);
  unitvecdist(p, e, &b, &l);
  const float cb = nrm.x * b.y - nrm.y * b.x, ca = nrm.x * a.y - nrm.y * a.x;
  float score = cb * ca < 0 ? 1.0f : std::fmax(std::fabs(a.x * nrm.x + a.y * nrm.y), std::fabs(b.x * nrm.x + b.y * nrm.y));
  if (fold->shape == 2) score += 0.6f;
  return score;
}

float chordlen(const zfacefold& e) { return d2(e.start, e.end); }

// True for a face of four entries with at least three curved folds, whose neighbouring ends all
// lie closer than tol and whose opposite chords project onto each other end for end. It also has a
// lasting effect: with exactly three curved folds, a bulging fourth one is turned into shape 2,
// and that happens even when the gaps make the result false. The caller's n2 is a copy and keeps
// its old count.
bool quadfacetest(std::vector<zfacefold>& en, int n2, float tol, int n) {
  if (!(n2 > 2 && n == 4)) return false;
  float g = 0;
  for (int i = 0; i < 4; ++i) g = std::fmax(g, d2(en[i].second, en[(i + 1) % 4].first));
  const bool closed = tol > g;
  for (int k = 0; k < 2; ++k) {
    const zfacefold& l = en[k];
    const zfacefold& o = en[k + 2];
    // The chord runs from the first end to the second, as the outline meets
    // them.
    zgeomline gl{};
    const zcoord_tag s{l.first[0], l.first[1]}, e{l.second[0], l.second[1]};
    makegeomline(&s, &e, &gl);
    zcoord_tag q{0, 0};
    float p2 = 0, p1 = 0, sd = 0;
    // Opposite sides run against each other round the outline, so the second end of one must fall
    // on the start of the other. For a chord from (0,0) to (100,0) and its opposite from (100,50)
    // to (0,50), the second end projects to 0 and the first end to 100, the chord's length.
    iprojpoint_impl({o.second[0], o.second[1]}, &gl, &q, &p2, &sd);
    iprojpoint_impl({o.first[0], o.first[1]}, &gl, &q, &p1, &sd);
    if (!(std::fabs(p2) < tol) || !(std::fabs(p1 - gl.length) < tol)) return false;
  }
  if (n2 == 3)
    for (int i = 0; i < 4; ++i) {
      zfold* f = en[i].fold;
      if (f->shape != 0 && f->shape != 1) continue;
      zgeomline gl{};
      const zcoord_tag s{en[i].start[0], en[i].start[1]}, e{en[i].end[0], en[i].end[1]};
      makegeomline(&s, &e, &gl);
      zcoord_tag q{0, 0};
      float pos = 0, sd = 0;
      iprojpoint_impl({f->refpoint[0], f->refpoint[1]}, &gl, &q, &pos, &sd);
      // The distance of refpoint from the chord is the bulge. Beyond 0.2 the plain fold is treated
      // as curved from here on, by this face and by the other face of the fold too, since the
      // shape is kept in the fold itself.
      if (std::fabs(sd) > 0.2f) f->shape = 2;
    }
  return closed;
}

bool triangleclosuretest(const zfolddesign* design, const std::vector<zfacefold>& en) {
  bool corner = false, opposed = false;
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const int ci = closureclass(design, en[i].fold), cj = closureclass(design, en[j].fold);
    if (ci == 0 || cj == 0) continue;
    if (d2(en[i].second, en[j].first) < 0.1f) {
      if (ci == 1 && cj == 1) corner = true;
    } else {
      const zcoord_tag a = unitdir(en[i].first, en[i].second), b = unitdir(en[j].first, en[j].second);
      if (std::fabs(chordlen(en[i]) - chordlen(en[j])) < 0.1f && a.x * b.x + a.y * b.y < -0.99f) opposed = true;
    }
  }
  return corner && !opposed;
}

// Tells that b's enddist is more than 2.2 times a's while the two still nearly touch at one end
// (within 3). For an enddist of 10 the limit is 22. In that case a keeps its single strip although
// its partner has two.
bool farpartnerend(const zfacefold& a, const zfacefold& b) {
  return b.enddist > 2.2f * a.enddist && (d2(a.first, b.second) < 3 || d2(b.first, a.second) < 3);
}

// Looks for a shape 4 fold with a curved neighbour whose two ends both lie within 0.1 of the side
// fold's line. Only the distance from the line counts, not the position along it, so the curved
// fold may lie beyond the side fold's ends. The answer keeps rest pieces from being merged into
// domains and lets attachdomainfolds consider every outline item.
bool hasflankedsidefold(const std::vector<zfacefold>& en) {
  const int n = static_cast<int>(en.size());
  for (int i = 0; i < n; ++i) {
    if (en[i].fold->shape != 4) continue;
    const zfold* k = en[i].fold;
    zgeomline gl{};
    const zcoord_tag s{k->start[0], k->start[1]}, e{k->end[0], k->end[1]};
    makegeomline(&s, &e, &gl);
    for (int o : {(i + 1) % n, (i + n - 1) % n}) {
      const zfold* f = en[o].fold;
      if (f->shape != 2) continue;
      zcoord_tag q{0, 0};
      float pos = 0, sa = 0, sb = 0;
      iprojpoint_impl({f->start[0], f->start[1]}, &gl, &q, &pos, &sa);
      iprojpoint_impl({f->end[0], f->end[1]}, &gl, &q, &pos, &sb);
      if (std::fabs(sa) < 0.1f && std::fabs(sb) < 0.1f) return true;
    }
  }
  return false;
}

zcoord_tag pointalong(zitem* line, float d) {
  zcoord_tag p{0, 0};
  pointalongchain(line, d, &p);
  return p;
}

// ---- domain outlines

zitem* copyof(const zitem* l) { return icopyitemlist_impl(l, nullptr); }

// Takes list over: its items become part of the target chain and must not be freed on their own
// afterwards. An empty list changes nothing, so the result of a failed cut can be passed in
// directly.
void appendlist(zitem** to, zitem* list) {
  if (list == nullptr) return;
  if (*to == nullptr) *to = list;
  else lastitem(*to)->next = list;
}

zitem* straight(zcoord_tag a, zcoord_tag b) {
  zlineitem* l = newlineitem(&a, &b);
  return l;
}

float outlinearea(const zitem* l) { return std::fabs(calcchainarea(l)); }

// To be called after each change of a domain's outline, as the box tests read ext and would
// otherwise work with the old shape. The tree is built from a copy, so the outline stays with the
// domain. Without an outline the tree goes but ext keeps its last values, which is why users of
// ext test the outline first.
void rebuilddomain(zfolddomain* d) {
  if (d->tree != nullptr) ideletetree_impl(&d->tree);
  if (d->outline == nullptr) return;
  treeadditems(getcurdoc(), copyof(d->outline), 0, &d->tree);
  zsize_tag e{};
  itemlistextent(d->outline, &e);
  d->ext[0] = e.xmin, d->ext[1] = e.xmax, d->ext[2] = e.ymin, d->ext[3] = e.ymax;
}

// The loop of the result with the largest box, its items taken; the rest
// freed.
zitem* largestloop(zholesec** loops) {
  zitem* best = nullptr;
  float size = -1;
  zholesec* keep = nullptr;
  for (zholesec* l = *loops; l != nullptr; l = l->next) {
    zitem* items = l->items;
    if (items == nullptr && l->tree != nullptr) continue;
    zsize_tag e{};
    itemlistextent(items, &e);
    const float s = (e.xmax - e.xmin) + (e.ymax - e.ymin);
    if (items != nullptr && s > size) {
      size = s;
      keep = l;
    }
  }
  if (keep != nullptr) {
    best = copyof(keep->items);
  }
  CleanUpHoleSecStruct_impl(loops);
  return best;
}

// B with A's common part (mode 0), B minus A (mode 2) or their union
// (mode 3) as one loop: the result's loop with the largest box.
zitem* combine(const zitem* a, zitemtree*, const zitem* b, int16_t mode) {
  zitem* ac = copyof(a);
  zitem* bc = copyof(b);
  zholesec* res = nullptr;
  // Only the copy of a is freed after the call. The copy of b goes with the call and is freed here
  // solely when the call is not made, so freeing it in both cases would release it twice.
  if (ac != nullptr && bc != nullptr) combineloops(ac, nullptr, bc, nullptr, mode, &res);
  else idelitemlist_impl(&bc);
  idelitemlist_impl(&ac);
  // largestloop passes over a loop that holds nothing but a tree, so such loops get their items
  // taken out of the tree first. A null result then means that nothing was left over, which the
  // overlap step reads as one domain lying inside the other.
  for (zholesec* r = res; r != nullptr; r = r->next)
    if (r->tree != nullptr) {
      zitem* its = nullptr;
      gettreeitems(r->tree, &its);
      releasetree(&r->tree);
      r->items = its;
    }
  return largestloop(&res);
}

// Every loop of the combination.
std::vector<zitem*> combineall(const zitem* a, const zitem* b, int16_t mode) {
  std::vector<zitem*> out;
  zitem* ac = copyof(a);
  zitem* bc = copyof(b);
  zholesec* res = nullptr;
  if (ac != nullptr && bc != nullptr) combineloops(ac, nullptr, bc, nullptr, mode, &res);
  else idelitemlist_impl(&bc);
  idelitemlist_impl(&ac);
  for (zholesec* r = res; r != nullptr; r = r->next) {
    zitem* its = r->items;
    if (r->tree != nullptr) {
      its = nullptr;
      gettreeitems(r->tree, &its);
    }
    if (its != nullptr) out.push_back(copyof(its));
  }
  CleanUpHoleSecStruct_impl(&res);
  return out;
}

bool samept(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }

zcoord_tag itemstart(const zitem* it) {
  zcoord_tag s{0, 0}, e{0, 0};
  itemendpts(it, &s, &e);
  return s;
}
zcoord_tag itemend(const zitem* it) {
  zcoord_tag s{0, 0}, e{0, 0};
  itemendpts(it, &s, &e);
  return e;
}

// Removes one out-and-back pair: an item longer than minlen whose successor ends where it began.
// With a tol of 0.04 and a minlen of 1, a line from (0,0) to (20,0) followed by one back to
// (0,0.01) goes, both parts. The list counts as closed, so the last item is paired with the first.
// If several pairs qualify, the last one goes, and a loop made of nothing else ends up null, which
// the caller must test.
void dropspikeitems(zitem** outline, float tol, float minlen) {
  zitem* found = nullptr;
  for (zitem* it = *outline; it != nullptr; it = it->next) {
    const zitem* nx = it->next != nullptr ? it->next : *outline;
    if (itemlength(it) > minlen && nx != it && pointdistance(itemstart(it), itemend(nx)) < tol) found = it;
  }
  if (found == nullptr) return;
  zitem* succ = found->next != nullptr ? found->next : *outline;
  for (zitem* gone : {found, succ}) {
    for (zitem** s = outline; *s != nullptr; s = &(*s)->next)
      if (*s == gone) {
        *s = gone->next;
        gone->next = nullptr;
        ideleteitem_impl(&gone);
        break;
      }
  }
}

// Copies the lines of code 14 whose midpoint lies on the other outline. A shared run may pass over
// the point where the list begins, so what follows the first break is put in front: if items 1, 2
// and 5 of a five-item loop are shared, the result reads 5, 1, 2 and its first start and last end
// are the true ends of the run.
zitem* sharedsegments(const zitem* list, zitem* other) {
  zitem* first = nullptr;
  zitem* second = nullptr;
  bool broken = false;
  zcoord_tag last{0, 0};
  bool any = false;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE || asline(it)->typecode != 14) continue;
    zcoord_tag m{0, 0}, q{0, 0};
    igetmidpt_impl(it, &m);
    if (nearestitem(other, m, &q, nullptr) == nullptr || !samept(m, q)) continue;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    if (any && !samept(itemstart(c), last)) broken = true;
    appendlist(broken ? &second : &first, c);
    last = itemend(c);
    any = true;
  }
  appendlist(&second, first);
  return second;
}

// Joins the two shapes by leaving out the shared run. For a piece over x 0 to 10 and an outline
// over x 10 to 20, both running counterclockwise, a is (10,0) and b is (10,10). The piece is
// walked from b round its left side to a, the outline from a round its right side to b. This
// relies on both having the same sense of rotation. When it returns false, neither list has been
// touched.
bool mergealongboundary(zitem** piece, zitem** outline) {
  zitem* r = sharedsegments(*piece, *outline);
  if (r == nullptr) return false;
  const zcoord_tag a = itemstart(r), b = itemend(lastitem(r));
  idelitemlist_impl(&r);
  zitem* merged = outlinebetween(*piece, b, a);
  appendlist(&merged, outlinebetween(*outline, a, b));
  if (merged == nullptr) return false;
  idelitemlist_impl(piece);
  idelitemlist_impl(outline);
  *outline = merged;
  return true;
}

// A strip whose ends do not both lie within 0.5 of the domain goes with its
// fold.
void checkdomainstrips(zfolddomain* d) {
  auto near = [&](const zbendstrip* s) {
    return idistfromlines_impl({s->start[0], s->start[1]}, d->outline) <= 0.5f &&
           idistfromlines_impl({s->end[0], s->end[1]}, d->outline) <= 0.5f;
  };
  if (d->strip != nullptr && !near(d->strip)) {
    d->strip = nullptr;
    d->folda = nullptr;
  }
  if (d->strip2 != nullptr && !near(d->strip2)) {
    d->strip2 = nullptr;
    d->foldb = nullptr;
  }
  // A single remaining strip has to sit in the first slot: domainclass reads the first slot alone
  // to tell one strip from none, and so would rank a domain with only strip2 set as having no
  // strip.
  if (d->strip == nullptr && d->strip2 != nullptr) {
    d->strip = d->strip2;
    d->folda = d->foldb;
    d->order1 = d->order2;
    d->strip2 = nullptr;
    d->foldb = nullptr;
  }
}

// Short fold pieces at straight joins of the outline give way to the cut
// item they continue.
bool dropcornerfoldpieces(zitem** outline) {
  bool changed = false;
  for (zitem* it = *outline; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE || !(itemlength(it) < 0.3f) || !isfoldtype(asline(it)->typecode)) continue;
    zitem* succ = it->next != nullptr ? it->next : *outline;
    zitem* pred = lastitem(*outline);
    for (zitem* x = *outline; x != nullptr; x = x->next)
      if (x->next == it) pred = x;
    if (succ == it || succ->type != ITEM_LINE || pred->type != ITEM_LINE) continue;
    // Directions are compared at the joins: a cosine above 0.999 means the neighbour goes on
    // straight. The following item is tried before the preceding one. A fold piece from (0,0) to
    // (0.2,0) before a cut from (0.2,0) to (10,0) makes the cut start at (0,0).
    const zcoord_tag t0 = tangent(it, 0.0f);
    const int16_t sc = asline(succ)->typecode, pc = asline(pred)->typecode;
    const zcoord_tag ts = tangent(succ, 0.0f), tp = tangent(pred, 1.0f);
    const zcoord_tag s = itemstart(it), e = itemend(it);
    if ((sc == 1 || sc == 261) && ts.x * t0.x + ts.y * t0.y > 0.999f) {
      setitemend(2, &s, succ);
    } else if ((pc == 1 || pc == 261) && tp.x * t0.x + tp.y * t0.y > 0.999f) {
      setitemend(1, &e, pred);
    } else {
      continue;
    }
    // The piece is only shrunk to zero length here, so the walk and its neighbour links stay
    // valid. The second loop unlinks it.
    setitemend(1, &s, it);
    changed = true;
  }
  if (changed) {
    for (zitem** sl = outline; *sl != nullptr;) {
      // This sweep takes out any item shorter than 0.01, not just the pieces shrunk above, but it
      // leaves the last item standing so that the outline is never emptied.
      if (itemlength(*sl) < 0.01f && (*outline)->next != nullptr) {
        zitem* gone = *sl;
        *sl = gone->next;
        gone->next = nullptr;
        ideleteitem_impl(&gone);
      } else {
        sl = &(*sl)->next;
      }
    }
  }
  return changed;
}

// The outline made to run along each curved fold whose ends lie on it.
void splitcurvedfoldoutline(const std::vector<zfacefold>& en, zitem** outline) {
  if (en.size() < 2) return;
  for (const zfacefold& e : en) {
    if (e.fold->shape != 2 || e.line == nullptr || *outline == nullptr) continue;
    const zcoord_tag fs = itemstart(e.line), fe = itemend(lastitem(e.line));
    zcoord_tag qs{0, 0}, qe{0, 0};
    nearestitem(*outline, fs, &qs, nullptr);
    nearestitem(*outline, fe, &qe, nullptr);
    if (!samept(fs, qs) || !samept(fe, qe)) continue;
    zitem* p1 = outlinebetween(*outline, qs, qe);
    zitem* p2 = outlinebetween(*outline, qe, qs);
    if (p1 == nullptr || p2 == nullptr) {
      idelitemlist_impl(&p1);
      idelitemlist_impl(&p2);
      continue;
    }
    const float l1 = listlength(p1), l2 = listlength(p2);
    bool firstalong;
    // With clearly different lengths the shorter part is the one along the fold: of 40 and 100 it
    // is the 40. With 60 and 80 the length proves little, so both parts are sampled at a quarter,
    // half and three quarters and the one nearer to the fold line is taken.
    if (l1 > 1.6f * l2 || l2 > 1.6f * l1) {
      firstalong = l1 < l2;
    } else {
      auto off = [&](zitem* part, float l) {
        float sum = 0;
        for (float f : {0.25f, 0.5f, 0.75f}) {
          zcoord_tag q{0, 0};
          pointalongchain(part, f * l, &q);
          sum += idistfromlines_impl(q, e.line);
        }
        return sum;
      };
      firstalong = off(p1, l1) <= off(p2, l2);
    }
    zitem* along = firstalong ? p1 : p2;
    zitem* other = firstalong ? p2 : p1;
    const float fl = listlength(e.line);
    // A part longer than the fold line by more than 0.02 does not follow it closely, so a copy of
    // the fold line takes its place. The copy is turned to run the outline's way, otherwise the
    // other part could not be appended at its end.
    if (listlength(along) > fl + 0.02f) {
      zitem* copy = copyof(e.line);
      // In the outline's direction: from the along part's start.
      if (pointdistance(itemstart(copy), itemstart(along)) > pointdistance(itemend(lastitem(copy)), itemstart(along)))
        reverseitemlist(&copy);
      idelitemlist_impl(&along);
      along = copy;
    }
    appendlist(&along, other);
    idelitemlist_impl(outline);
    *outline = along;
  }
}

// Two closed outlines match: item counts within 1, lengths within the
// tolerance, and every item longer than it has a matching item in the other.
bool sameoutlines(const zitem* a, const zitem* b, float tol) {
  if (std::abs(countlist(a) - countlist(b)) >= 2 || std::fabs(listlength(a) - listlength(b)) > tol) return false;
  for (int pass = 0; pass < 2; ++pass) {
    const zitem* x = pass == 0 ? a : b;
    const zitem* y = pass == 0 ? b : a;
    for (const zitem* it = x; it != nullptr; it = it->next) {
      if (itemlength(it) <= tol) continue;
      const zcoord_tag s = itemstart(it), e = itemend(it);
      bool found = false;
      for (const zitem* o = y; o != nullptr && !found; o = o->next) {
        const zcoord_tag os = itemstart(o), oe = itemend(o);
        found = (pointdistance(s, os) <= tol && pointdistance(e, oe) <= tol) ||
                (pointdistance(s, oe) <= tol && pointdistance(e, os) <= tol);
      }
      if (!found) return false;
    }
  }
  return true;
}

bool facehasjointfold(const zfolddesign* design, const zfoldface* face) {
  for (const zfoldjoint* j = design->joints; j != nullptr; j = j->next)
    if (j->kind == 5 && j->nfolds > 0 && j->folds[0] != nullptr && facehasfold(j->folds[0], face)) return true;
  return false;
}

// Takes out the smallest sliver each time round and leaves at least one domain. A strip of 100 by
// 0.1 has area 10 against a fifth of its length, about 40, and goes; a square of 10 by 10 has 100
// against 8 and stays. Removing a domain moves the later ones down, so nobody may hold an address
// or index of a domain across this call.
void dropsmalldomains(zfacebend* t) {
  while (t->ndomains > 1) {
    int worst = -1;
    float least = 1e30f;
    for (int i = 0; i < t->ndomains; ++i) {
      const zfolddomain& d = t->domains[i];
      const float a = d.outline != nullptr ? outlinearea(d.outline) : 0.0f;
      const float per = listlength(d.outline);
      if (a < 1000 && (a < 1 || a < per / 5) && a < least) {
        least = a;
        worst = i;
      }
    }
    if (worst < 0) return;
    freedomaincontents(&t->domains[worst]);
    for (int i = worst + 1; i < t->ndomains; ++i) t->domains[i - 1] = t->domains[i];
    // After the move the last slot still holds the same outline and tree pointers as the slot
    // before it, or as the freed domain. It is blanked so that they cannot be released a second
    // time.
    t->domains[t->ndomains - 1] = zfolddomain{};
    --t->ndomains;
  }
}

int domainclass(const zfolddomain& d) { return d.strip != nullptr && d.strip2 != nullptr ? 3 : d.strip != nullptr ? 2 : 1; }

// Puts domains with two strips first, then those with one, then those with none, larger areas
// ahead within a class. The order matters because the overlap step normally cuts the later domain.
// The factor 0.99 keeps near equals from changing places: 100 before 101 stays, 100 before 102 is
// swapped. The guard bounds the rounds.
void sortdomains(zfacebend* t) {
  bool swapped = true;
  for (int guard = 0; swapped && guard < 100; ++guard) {
    swapped = false;
    for (int i = 0; i + 1 < t->ndomains; ++i) {
      zfolddomain& a = t->domains[i];
      zfolddomain& b = t->domains[i + 1];
      const int ca = domainclass(a), cb = domainclass(b);
      const bool forward =
          cb > ca || (cb == ca && outlinearea(b.outline) * 0.99f > outlinearea(a.outline));
      if (forward) {
        std::swap(a, b);
        swapped = true;
      }
    }
  }
}

// 2 for a fold's end, 1 for a point elsewhere on a fold line, 0 for neither, all within 0.02. The
// ends of all folds are tried before any line, so a point on one fold's line that is also another
// fold's end gives 2.
int16_t pointonfoldline(const std::vector<zfacefold>& en, zcoord_tag p) {
  for (const zfacefold& e : en)
    if (pointdistance(p, {e.start[0], e.start[1]}) < 0.02f || pointdistance(p, {e.end[0], e.end[1]}) < 0.02f) return 2;
  for (const zfacefold& e : en)
    if (idistfromlines_impl(p, e.line) < 0.02f) return 1;
  return 0;
}

// A loop of the rest of a face, in the order of its section's number.
struct zrestloop {
  zitem* items = nullptr;
  bool hole = false;
};

// The loops of the rest tree: its loop sections in number order, a hole's
// section named "H..."; items lying directly in the tree form one loop
// ahead of them.
std::vector<zrestloop> restloops(zitemtree* rest) {
  std::vector<zrestloop> out;
  if (rest == nullptr) return out;
  zitem* plain = nullptr;
  if (rest->kind == TREE_LEAF) {
    if (rest->item != nullptr) plain = copyof(rest->item);
  } else {
    foreachsectionentry(rest, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr) {
          zitem* c = icopyitem_impl(n->item);
          c->next = nullptr;
          appendlist(&plain, c);
        }
        return;
      }
      if (n->header == nullptr || n->kind == TREE_INCLUDE) return;
      zitem* its = nullptr;
      gettreeitems(n, &its);
      if (its != nullptr) out.push_back({copyof(its), n->header->name[0] == 'H'});
    });
  }
  if (plain != nullptr) out.insert(out.begin(), zrestloop{plain, false});
  return out;
}

float restarea(const std::vector<zrestloop>& loops) {
  float a = 0;
  for (const zrestloop& l : loops) a += l.hole ? -outlinearea(l.items) : outlinearea(l.items);
  return a;
}

void freerestloops(std::vector<zrestloop>* loops) {
  for (zrestloop& l : *loops) idelitemlist_impl(&l.items);
  loops->clear();
}

}  // namespace

// Starts from a tree of the whole outline and takes one domain after the other out of it,
// measuring the area before and after each step to see whether the cut worked. The domains
// themselves are not changed. The caller owns the returned pieces and has to free those it does
// not use.
std::vector<zitem*> facerestpieces(const zitem* outline, const zfolddomain* domains, int ndomains) {
  std::vector<zitem*> pieces;
  zitemtree* rest = nullptr;
  if (outline != nullptr) treeadditems(getcurdoc(), copyof(outline), 0, &rest);
  // The loop operations leave their own message codes; the pass reports
  // through its failure record instead.
  char code0[sizeof gwork->messagecode];
  std::memcpy(code0, gwork->messagecode, sizeof code0);
  // The loops of the rest as they stand, kept from one domain to the next.
  std::vector<zrestloop> before = restloops(rest);
  for (int i = 0; i < ndomains && rest != nullptr; ++i) {
    const zitem* d = domains[i].outline;
    if (d == nullptr) continue;
    const float abefore = restarea(before);
    zitemtree* dt = nullptr;
    treeadditems(getcurdoc(), copyof(d), 0, &dt);
    subtractitemtree(0.01f, dt, rest);
    std::vector<zrestloop> after = restloops(rest);
    const float aafter = restarea(after);
    // At least nine tenths of the domain's area should disappear. With a rest of 1000 and a domain
    // of 200, a result of 820 or more sends the step to the loop combination. A domain that lies
    // only partly on the rest takes this way too.
    if (aafter >= abefore - 0.9f * outlinearea(d)) {
      freerestloops(&after);
      // The subtraction took (next to) nothing of a domain lying on the
      // rest: the rest is the loops' own combination instead, one section
      // "P1", "P2", ... per loop.
      std::vector<zitem*> loops;
      for (const zrestloop& l : before) {
        if (l.hole) continue;
        std::vector<zitem*> parts = combineall(d, l.items, 2);
        loops.insert(loops.end(), parts.begin(), parts.end());
      }
      ideletetree_impl(&rest);
      rest = newnamedtreenode(" ");
      int k = 0;
      for (zitem* l : loops) {
        zitemtree* sub = nullptr;
        buildlooptree(&l, &sub);
        if (sub == nullptr) {
          idelitemlist_impl(&l);
          continue;
        }
        char name[16];
        std::snprintf(name, sizeof name, "P%d", ++k);
        // Sections are numbered 100, 200, 300 and so on, which keeps the loops in the order they
        // were made; from the 300th on the number stays at 30000.
        addsectionnode(sub, name, std::min(100 * k, 30000), rest);
      }
      after = restloops(rest);
    }
    freerestloops(&before);
    before.swap(after);
  }
  std::vector<zrestloop> loops;
  loops.swap(before);
  if (rest != nullptr) ideletetree_impl(&rest);
  std::memcpy(gwork->messagecode, code0, sizeof code0);
  // A hole's items go with the loop that follows them.
  zitem* piece = nullptr;
  for (zrestloop& l : loops) {
    appendlist(&piece, l.items);
    l.items = nullptr;
    dropspikeitems(&piece, 0.04f, 1.0f);
    if (l.hole) continue;
    if (piece != nullptr) pieces.push_back(piece);
    piece = nullptr;
  }
  // Items of a hole that no further loop followed are still held in piece and are freed here.
  idelitemlist_impl(&piece);
  return pieces;
}

void makedomainlinks(zfacebend* t, const std::vector<zfacefold>& en) {
  int links = 0;
  for (int j = 0; j < t->ndomains; ++j)
    for (int k = j; k < t->ndomains; ++k) {
      const zfolddomain& a = t->domains[j];
      const zfolddomain& b = t->domains[k];
      if (a.outline == nullptr || b.outline == nullptr) continue;
      if (a.ext[0] > b.ext[1] + 0.01f || b.ext[0] > a.ext[1] + 0.01f || a.ext[2] > b.ext[3] + 0.01f ||
          b.ext[2] > a.ext[3] + 0.01f)
        continue;
      const zitem* shared = nullptr;
      for (const zitem* x = a.outline; x != nullptr; x = x->next) {
        if (x->type != ITEM_LINE || asline(x)->typecode != 14) continue;
        const zgeomline& gx = asline(x)->geom;
        for (const zitem* y = b.outline; y != nullptr; y = y->next) {
          if (y->type != ITEM_LINE || asline(y)->typecode != 14) continue;
          const zgeomline& gy = asline(y)->geom;
          // Neighbouring domains run along their common line in opposite directions, so the start
          // of one is compared with the end of the other. Each coordinate has to agree within
          // 0.005, and if several lines match, the last one is recorded.
          if (std::fabs(gx.startx - gy.endx) < 0.005f && std::fabs(gx.starty - gy.endy) < 0.005f &&
              std::fabs(gx.endx - gy.startx) < 0.005f && std::fabs(gx.endy - gy.starty) < 0.005f)
            shared = x;
        }
      }
      // A link needs a strip in the first domain and a second strip in the other one. Pairs that
      // merely touch are not recorded.
      if (shared == nullptr || a.strip == nullptr || b.strip2 == nullptr) continue;
      limitcheck(links < kMaxDomainLinks, "ndoms");
      const zgeomline& g = asline(shared)->geom;
      zdomainlink& l = t->links[links++];
      l.start[0] = g.startx, l.start[1] = g.starty;
      l.end[0] = g.endx, l.end[1] = g.endy;
      l.domain1 = static_cast<int16_t>(j);
      l.domain2 = static_cast<int16_t>(k);
      l.flag1 = pointonfoldline(en, {g.startx, g.starty});
      l.flag2 = pointonfoldline(en, {g.endx, g.endy});
    }
  t->nlinks = links;
}

namespace {

// Looks for folds that run along the domain's outline without both their ends lying on it. Such a
// fold sets insidetest, and if it has a bend record and is not yet known to the domain it takes
// the first free fold slot. A domain whose first fold is curved is left as it is. With all set,
// every outline item is tried, otherwise only fold lines and the listed codes.
void attachdomainfolds(const zfolddesign* design, const std::vector<zfacefold>& en, bool all, zfolddomain* d) {
  if (d->folda != nullptr && d->folda->shape == 2) return;
  if (d->outline != nullptr && trimcornerpieces(design->caliper(), 1, &d->outline)) rebuilddomain(d);
  for (const zfacefold& e : en) {
    bool along = false;
    for (const zitem* it = d->outline; it != nullptr; it = it->next) {
      const int code = it->type == ITEM_LINE ? asline(it)->typecode : 0;
      if (!all && !(isfoldtype(code) || code == 101 || code == 103 || code == 108 || code == 109)) continue;
      zcoord_tag m{0, 0};
      igetmidpt_impl(it, &m);
      if (idistfromlines_impl(m, e.line) < 0.02f) {
        along = true;
        break;
      }
    }
    if (!along) continue;
    const bool endson = idistfromlines_impl({e.start[0], e.start[1]}, d->outline) < 0.02f &&
                        idistfromlines_impl({e.end[0], e.end[1]}, d->outline) < 0.02f;
    if (endson) continue;
    d->insidetest = 1;
    zfold* f = e.fold;
    if (f->bend == nullptr || f == d->folda || f == d->foldb) continue;
    if (d->folda == nullptr) {
      d->folda = f;
      d->strip = &f->bend->strips[0];
      d->order1 = e.reversed;
    } else if (d->foldb == nullptr) {
      d->foldb = f;
      d->strip2 = &f->bend->strips[0];
      d->order2 = e.reversed;
    }
  }
}

// Closes gaps between consecutive straight items, the last and first included. The item that has
// to turn less is moved: if the next item's start lies nearer to this line than this end lies to
// the next line, this line is stretched to it, otherwise the next line starts at this end. Gaps
// next to an arc stay.
void joinoutlinegaps(zitem* outline) {
  for (zitem* it = outline; it != nullptr; it = it->next) {
    zitem* nx = it->next != nullptr ? it->next : outline;
    if (it->type != ITEM_LINE || nx->type != ITEM_LINE || nx == it) continue;
    zgeomline& a = asline(it)->geom;
    zgeomline& b = asline(nx)->geom;
    if (std::fabs(a.endx - b.startx) < 0.005f && std::fabs(a.endy - b.starty) < 0.005f) continue;
    const zcoord_tag ae{a.endx, a.endy}, bs{b.startx, b.starty};
    const float da = iperplinedist_impl(ae, nx), db = iperplinedist_impl(bs, it);
    if (da > db) setgeomlineend(1, &bs, &a);
    else setgeomlineend(2, &ae, &b);
  }
}

}  // namespace

// With a caliper of 1 the base is 1.0. A shortest fold of 3 keeps it at 1.0, one of 20 raises it
// to 6, and one of 100 would give 30 but is held at 12.
float pairingtolerance(float caliper, float shortest) {
  const float tol0 = 0.6f * caliper + 0.4f;
  // The cap of 12 never takes the tolerance below its base value.
  return 0.3f * shortest > tol0 ? std::fmax(tol0, std::fmin(0.3f * shortest, 12.0f)) : tol0;
}

// A strip corner of a curved-panel fold that lies off the outline is taken
// onto the fold line, where the domain's outline can reach it.
static zcoord_tag cornerontoline(zcoord_tag p, const zitem* outline, zitem* line) {
  if (line == nullptr || !(idistfromlines_impl(p, outline) > 1.0f)) return p;
  zcoord_tag q = p;
  float pos = 0;
  return nearestitem(line, p, &q, &pos) != nullptr ? q : p;
}

// Copies the stretch of a closed outline from p forward to q, both taken at their nearest points
// on it. The order of p and q matters: swapped, they give the other part. Equal positions give
// null, and the caller owns the result.
zitem* outlinebetween(zitem* outline, zcoord_tag p, zcoord_tag q) {
  float pp = 0, pq = 0;
  if (nearestitem(outline, p, nullptr, &pp) == nullptr) return nullptr;
  nearestitem(outline, q, nullptr, &pq);
  const float total = listlength(outline);
  zitem* out = nullptr;
  // The wanted stretches of the outline, in walking order.
  float spans[2][2] = {{pp, pq}, {0, 0}};
  int nspans = 1;
  // The way from p to q passes the list's beginning. On an outline of length 100 with p at 80 and
  // q at 30, the stretches are 80 to 100 and then 0 to 30.
  if (pq < pp) {
    spans[0][1] = total;
    spans[1][0] = 0;
    spans[1][1] = pq;
    nspans = 2;
  }
  for (int k = 0; k < nspans; ++k) {
    float at = 0;
    for (zitem* it = outline; it != nullptr; it = it->next) {
      const float l = itemlength(it);
      const float from = std::fmax(at, spans[k][0]), to = std::fmin(at + l, spans[k][1]);
      const float base = at;
      at += l;
      if (!(to - from > 0.005f)) continue;
      zitem* piece = icopyitem_impl(it);
      piece->next = nullptr;
      // Only straight lines are cut to the stretch; an item of another type that is partly covered
      // is copied whole. Both new ends are computed from the untouched source line, since moving
      // the first end would shift the measure for the second.
      if (piece->type == ITEM_LINE && (from > base + 1e-6f || to < base + l - 1e-6f)) {
        zgeomline& g = asline(piece)->geom;
        const zgeomline orig = asline(it)->geom;
        zcoord_tag a{0, 0}, b{0, 0};
        ipointonline_impl(&orig, from - base, &a);
        ipointonline_impl(&orig, to - base, &b);
        setgeomlineend(2, &a, &g);
        setgeomlineend(1, &b, &g);
      }
      appendlist(&out, piece);
    }
  }
  return out;
}

namespace {

// The two empty cases differ: null means there is no index and the user has to search the design,
// while a face missing from the index gets an empty list, meaning it has no folds.
const std::vector<zfold*>* candidatesof(const zfacefoldindex* index, const zfoldface* face) {
  static const std::vector<zfold*> none;
  if (index == nullptr) return nullptr;
  auto it = index->find(face);
  return it != index->end() ? &it->second : &none;
}

}  // namespace

// Files each fold under the faces it borders, in the order of the fold list. The same face can
// turn up in several of the four fields, so it is noted in seen and the fold is entered once per
// face. The index holds plain pointers and is good only as long as the folds and faces stand.
void makefacefoldindex(zfolddesign* design, zfacefoldindex* index) {
  index->clear();
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    const zfoldface* sides[4] = {f->sideface[0], f->sideface[1], f->firstface, f->secondface};
    const zfoldface* seen[4] = {};
    int nseen = 0;
    for (const zfoldface* g : sides) {
      if (g == nullptr || !foldbordersface(f, g) || std::find(seen, seen + nseen, g) != seen + nseen) continue;
      seen[nseen++] = g;
      (*index)[g].push_back(f);
    }
  }
}

void refillfacesection(zfoldface* face) {
  if (face->outlinesection == nullptr || face->outlineitems == nullptr) return;
  freetreenode(face->outlinesection);
  insertitems(getcurdoc(), copyof(face->outlineitems), face->outlinesection, 29900);
}

// The section is emptied even when the face has no inside lines, so that lines from an earlier
// state do not stay behind.
void refillinsidesection(zfoldface* face) {
  zitemtree* inside = face->facesection != nullptr ? findsubsection(face->facesection, "INSIDE") : nullptr;
  if (inside == nullptr) return;
  freetreenode(inside);
  if (face->insidelines != nullptr) insertitems(getcurdoc(), copyof(face->insidelines), inside, 29900);
}

// Makes a deep copy in the same order. Loops that keep their items in a tree are copied as plain
// item lists, so the copy has no trees of its own.
zholesec* copyfaceloops(const zholesec* loops) {
  zholesec* head = nullptr;
  zholesec** tail = &head;
  for (const zholesec* l = loops; l != nullptr; l = l->next) {
    zholesec* c = nullptr;
    newloop(&c);
    zitem* its = l->items;
    if (its == nullptr && l->tree != nullptr) gettreeitems(l->tree, &its);
    c->items = copyof(its);
    *tail = c;
    tail = &c->next;
  }
  return head;
}

// Faces of designs with the same master are matched by their position in the face list, so these
// lists have to keep the same order. A design without masterp counts as its own master, and a
// design with too few faces is skipped. Outline and loops of the matching face are replaced by
// copies, so each face goes on owning its own.
void propagatefaceoutline(zdoc_tag* doc, zfolddesign* design, zfoldface* face) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  zfolddesign* master = design->masterp != nullptr ? design->masterp : design;
  int at = 0;
  for (zfoldface* f = design->facelist; f != nullptr && f != face; f = f->next) ++at;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d == design || (d->masterp != nullptr ? d->masterp : d) != master) continue;
    zfoldface* g = d->facelist;
    for (int k = 0; g != nullptr && k < at; ++k) g = g->next;
    if (g == nullptr || g == face) continue;
    idelitemlist_impl(&g->outlineitems);
    g->outlineitems = copyof(face->outlineitems);
    CleanUpHoleSecStruct_impl(&g->loops);
    g->loops = copyfaceloops(face->loops);
  }
}

// Once the outline has changed, the face's section and the related designs have to follow, or they
// would still show the dropped pieces. When nothing changes they are not touched.
bool dropcornerfolds(zdoc_tag* doc, zfolddesign* design, zfoldface* face) {
  if (face->outlineitems == nullptr || !dropcornerfoldpieces(&face->outlineitems)) return false;
  refillfacesection(face);
  propagatefaceoutline(doc, design, face);
  return true;
}

// Here the match is the shared facesection, not the position in the face list as in
// propagatefaceoutline, and only the loops are replaced.
void sharefaceloops(zdoc_tag* doc, zfolddesign* design, zfoldface* face) {
  if (doc == nullptr || doc->foldmodel == nullptr || face == nullptr) return;
  zfolddesign* master = design->masterp != nullptr ? design->masterp : design;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d == design || (d->masterp != nullptr ? d->masterp : d) != master) continue;
    for (zfoldface* g = d->facelist; g != nullptr; g = g->next) {
      if (g == face || g->facesection != face->facesection) continue;
      CleanUpHoleSecStruct_impl(&g->loops);
      g->loops = copyfaceloops(face->loops);
    }
  }
}

// Pairs the face's folds and builds on the result. Pass 1 stops after the bend records and tells
// whether a strip count or partner record changed, so the caller can repeat it until the counts
// settle. Pass 2 pairs again, writes the strip ends and, if the face has no facebend yet, cuts its
// domains: one per pair of strips, overlaps removed, then the rest of the face.
bool findfacedomains(zdoc_tag* doc, zfolddesign* design, int pass, zfoldface* face, const zfacefoldindex* index) {
  const float tol0 = 0.6f * design->caliper() + 0.4f;
  std::vector<zfold*> folds;
  const std::vector<zfold*>* candidates = candidatesof(index, face);
  const int n = gatherfacefolds(design, face, &folds, candidates);
  int n2 = 0, n5 = 0, nc = 0, pairkind = 2;
  std::vector<zfacefold> en(n);
  for (int i = 0; i < n; ++i) {
    zfold* f = folds[i];
    // The order of the tests decides: a closure fold that is also curved counts in n2 and not in
    // nc. One counted closure fold is enough to switch pairkind from 2 to 3 for the whole face.
    if (f->shape == 2) ++n2;
    else if (f->shape == 5) ++n5;
    else if (design->closure != nullptr && closureclass(design, f) == 1) {
      ++nc;
      pairkind = 3;
    }
    en[i].fold = f;
    en[i].partner1 = en[i].partner2 = -1;
    en[i].line = facefoldline(f, face);
  }
  // A face with bend zones but no curved fold is handled even when none of its folds would
  // qualify. Without that, a face with no curved, shape 5 or closure fold ends here.
  const bool ca = face->bendzones != nullptr && n2 == 0 && n > 0;
  bool strip = false;
  if (n2 + n5 + nc == 0) {
    if (!ca) return false;
    strip = isstripface(design, face, folds.data(), n, nullptr);
  } else if (!ca && (n5 == 0 || n2 > 0 || n > 4)) {
    strip = false;
  } else {
    strip = isstripface(design, face, folds.data(), n, nullptr);
  }
  const bool flag3 = n5 > 0 && n2 > 0;
  if (n5 > 0 && n2 == 0 && !strip) return false;
  zfold* mark5 = nullptr;
  if (ca && n5 == 0 && !flag3 && n > 0) {
    // The first fold is given shape 5 for the length of this call so that kindok accepts it and it
    // looks for partners. Each way out has to undo this: restore does so up to the building of
    // domains, the scratch object after that.
    mark5 = folds[0];
    mark5->shape = 5;
  }
  auto restore = [&]() {
    if (mark5 != nullptr && !(mark5->items != nullptr && asline(mark5->items)->typecode == 101)) mark5->shape = 1;
  };
  bool changed = false;
  makefacefoldentries(face, en.data(), n);
  float minlen = 1e10f;
  for (const zfacefold& e : en) minlen = std::fmin(minlen, listlength(e.line));
  const float tol = pairingtolerance(design->caliper(), minlen);
  (void)tol0;
  const bool quad = quadfacetest(en, n2, tol, n);
  const bool tri = n == 3 && nc == 2 ? triangleclosuretest(design, en) : false;
  // Tells which folds look for partners themselves: those of the face's pairkind and those above
  // shape 3, except shape 5 on a face that has curved folds as well. Other folds can only be
  // chosen as partners.
  auto kindok = [&](const zfold* f) { return f->shape == pairkind || (f->shape > 3 && !(f->shape == 5 && flag3)); };
  // Neighbours along the outline.
  for (int i = 0; i < n && n > 1; ++i) {
    const int j = (i + 1) % n;
    zfacefold& a = en[i];
    zfacefold& b = en[j];
    const bool cand = (a.fold->shape == 2 && b.fold->shape == 2) ||
                      (tri && closureclass(design, a.fold) == 1 && closureclass(design, b.fold) == 1 &&
                       d2(a.second, b.first) < 0.2f) ||
                      quad;
    if (!cand || a.line == nullptr || b.line == nullptr) continue;
    // Both tangents are wanted in the walking direction of the outline, where a ends and b begins.
    // A reversed fold line therefore gives its tangent at the other end of the chain, with the
    // sign turned.
    zcoord_tag t1 = a.reversed ? tangent(a.line, 0.0f) : tangent(lastitem(a.line), 1.0f);
    if (a.reversed) t1 = {-t1.x, -t1.y};
    zcoord_tag t2 = b.reversed ? tangent(lastitem(b.line), 1.0f) : tangent(b.line, 0.0f);
    if (b.reversed) t2 = {-t2.x, -t2.y};
    // Unless the face passed the four-sided test, the outline has to turn left at the join by more
    // than about 66 degrees (cosine below 0.4). Folds that run on almost straight are no partners
    // of each other.
    const bool stands = quad || (t1.x * t2.y - t1.y * t2.x > -0.0001f && t1.x * t2.x + t1.y * t2.y < 0.4f);
    if (!stands) continue;
    const zcoord_tag ca1 = unitdir(a.first, a.second), cb1 = unitdir(b.first, b.second);
    // The chords too must differ by more than about 57 degrees, and the gap has to be below tol.
    // partner2 belongs to a fold's second end and partner1 to its first, so the join fills
    // partner2 of a and partner1 of b.
    if (ca1.x * cb1.x + ca1.y * cb1.y < 0.55f && d2(a.second, b.first) < tol) {
      a.partner2 = static_cast<int16_t>(j);
      b.partner1 = static_cast<int16_t>(i);
    }
  }
  // Across the face.
  if (!tri)
    for (int i = 0; i < n; ++i) {
      zfacefold& e = en[i];
      if (!kindok(e.fold) || (e.partner1 >= 0 && e.partner2 >= 0) || e.line == nullptr) continue;
      const zcoord_tag d = unitdir(e.first, e.second);
      const zcoord_tag nrm{-d.y, d.x};
      const float flen = e.fold->shape == 4 ? e.enddist : listlength(e.line);
      int best[2] = {-1, -1};
      float bestscore[2] = {0, 0};
      // Each half of the fold looks for its own partner from a point a quarter or three quarters
      // along, counted from the first end, so a reversed line is measured from its far end. A
      // shape 4 fold uses the middle between its ends for both.
      for (int k = 0; k < 2; ++k) {
        zcoord_tag p{0, 0};
        if (e.fold->shape == 4) p = {(e.first[0] + e.second[0]) / 2, (e.first[1] + e.second[1]) / 2};
        else {
          const float l = listlength(e.line);
          const float f = k == 0 ? 0.25f : 0.75f;
          p = pointalong(e.line, e.reversed ? l * (1 - f) : l * f);
        }
        for (int qi = 0; qi < n; ++qi) {
          if (qi == i || en[qi].line == nullptr) continue;
          const zfacefold& q = en[qi];
          zcoord_tag u{0, 0};
          float l = 0;
          unitvecdist(p, {q.middle[0], q.middle[1]}, &u, &l);
          const zcoord_tag dq = unitdir(q.first, q.second);
          const zcoord_tag nq{-dq.y, dq.x};
          float a = u.x * nrm.x + u.y * nrm.y, b = -(u.x * nq.x + u.y * nq.y);
          // The cosines a and b say how far each fold lies in front of the other. Above 0.2,
          // within about 78 degrees, is enough from the quarter point. Otherwise the middle of the
          // chord gets a second try, with the much stricter 0.7, about 45 degrees.
          if (!(a > 0.2f && b > 0.2f)) {
            if (q.fold->shape == 4) continue;
            const zcoord_tag mid{e.first[0] + d.x * flen / 2, e.first[1] + d.y * flen / 2};
            unitvecdist(mid, {q.middle[0], q.middle[1]}, &u, &l);
            a = u.x * nrm.x + u.y * nrm.y;
            b = -(u.x * nq.x + u.y * nq.y);
            if (!(a > 0.7f && b > 0.7f)) continue;
          }
          // A partner of another kind has to run clearly against this fold, or the two have to
          // meet at both ends, closing the face between them.
          if (q.fold->shape != pairkind) {
            const bool facing = d2(e.first, q.second) < tol && d2(e.second, q.first) < tol;
            if (!facing && d.x * dq.x + d.y * dq.y >= -0.25f) continue;
          }
          // A partner must be at least half as long as the fold: a fold of 100 does not take one
          // with a chord of 40.
          if (flen > 2 * chordlen(q)) continue;
          const float score = partnerdirscore(p, nrm, q.fold, q.line) + a + b;
          if (score > 0 && score > bestscore[k]) {
            bestscore[k] = score;
            best[k] = qi;
          }
        }
      }
      // A partner of the face's pairkind is accepted with any positive score, another kind needs
      // more than 1.5. Partners already found along the outline are kept.
      if (e.partner1 < 0 && best[0] >= 0 && (bestscore[0] > 1.5f || en[best[0]].fold->shape == pairkind))
        e.partner1 = static_cast<int16_t>(best[0]);
      if (e.partner2 < 0 && best[1] >= 0 && (bestscore[1] > 1.5f || en[best[1]].fold->shape == pairkind))
        e.partner2 = static_cast<int16_t>(best[1]);
    }
  if (n == 3 || (n == 4 && !tri)) {
    int h = -1, count = 0;
    for (int i = 0; i < n; ++i)
      if (en[i].partner1 >= 0) {
        h = i;
        ++count;
      }
    // Just one fold found partners, and two different ones. With four folds the opposite one is
    // taken for both halves if it is among them. With three, the halves go to the neighbours at
    // their own ends: for h = 1, partner1 is 0 and partner2 is 2.
    if (count == 1 && en[h].partner2 >= 0 && en[h].partner1 != en[h].partner2) {
      if (n == 4) {
        const int opp = (h + 2) % 4;
        if (en[h].partner1 == opp || en[h].partner2 == opp) en[h].partner1 = en[h].partner2 = static_cast<int16_t>(opp);
      } else {
        en[h].partner1 = static_cast<int16_t>((h + 2) % 3);
        en[h].partner2 = static_cast<int16_t>((h + 1) % 3);
      }
    }
  }
  // Split points.
  for (zfacefold& e : en) {
    const float l = listlength(e.line);
    float run = 0, bestd = 1e10f;
    zcoord_tag best{0, 0};
    for (const zitem* it = e.line; it != nullptr; it = it->next) {
      run += itemlength(it);
      // The split prefers a join between items of the fold line. With a length of 100 and a join
      // at 40 the split is that join. A single item has its only join at the end, 50 away and more
      // than 30, so the halfway point is used. The pairing above still worked with the earlier
      // middle; the distances below use this one.
      const float dd = std::fabs(run - l / 2);
      if (dd < bestd) {
        bestd = dd;
        zcoord_tag s{0, 0};
        itemendpts(it, &s, &best);
      }
    }
    if (bestd > 0.3f * l) best = pointalong(e.line, l / 2);
    e.middle[0] = best.x, e.middle[1] = best.y;
  }
  for (zfacefold& e : en) {
    if (e.fold->shape != pairkind || (e.partner1 >= 0) == (e.partner2 >= 0)) continue;
    const int p = e.partner1 >= 0 ? e.partner1 : e.partner2;
    const float pl = listlength(en[p].line);
    // A fold with one partner gives it both halves unless it is much longer than the share the
    // partner has for it, which is half if the partner serves two folds. With a partner of 100
    // serving two, the share is 50 and folds shorter than 85 go to it wholly.
    const float ref = en[p].partner1 == en[p].partner2 ? pl : pl / 2;
    if (listlength(e.line) < 1.7f * ref) e.partner1 = e.partner2 = static_cast<int16_t>(p);
  }
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b) {
      if (en[a].partner1 < 0 || en[a].partner1 != en[a].partner2 || en[b].partner1 != en[a].partner1 ||
          en[b].partner2 != en[a].partner1)
        continue;
      const zfacefold& p = en[en[a].partner1];
      // Two folds cannot both belong wholly to the same partner. The one whose middle is farther
      // away loses both its partners; at equal distance the earlier one does.
      const int loser = d2(en[b].middle, p.middle) > d2(en[a].middle, p.middle) ? b : a;
      en[loser].partner1 = en[loser].partner2 = -1;
    }
  for (int j = 0; j < n; ++j) {
    const int p = en[j].partner1;
    if (p < 0 || p != en[j].partner2) continue;
    // On a face with two folds, a partner whose enddist is more than 2.2 times this fold's is not
    // tied back, so it can still be handled as unpaired.
    if (n == 2 && en[p].enddist > 2.2f * en[j].enddist) continue;
    if (en[p].partner1 < 0) en[p].partner1 = static_cast<int16_t>(j);
    if (en[p].partner2 < 0) en[p].partner2 = static_cast<int16_t>(j);
  }
  const bool side4 = hasflankedsidefold(en);
  // Bend records.
  for (int i = 0; i < n; ++i) {
    zfold* f = en[i].fold;
    const bool takes = kindok(f) || en[i].partner1 >= 0 || en[i].partner2 >= 0;
    if (!takes) continue;
    if (f->bend == nullptr) f->bend = newbend();
    // One strip is enough for a fold with the same partner on both halves, for shape 4, for shape
    // 5 without curved folds, and on a face with closure folds. Otherwise each half gets its own.
    // The count is only ever raised, never lowered, since the face on the other side of the fold
    // may need two, and this also lets the repeated first pass come to rest.
    int wanted = (en[i].partner1 == en[i].partner2 || f->shape == 4 || (f->shape == 5 && !flag3) || nc > 0) ? 1 : 2;
    if (f->bend->nstrips < wanted) {
      f->bend->nstrips = wanted;
      changed = true;
    } else {
      wanted = f->bend->nstrips;
    }
    for (int16_t ps : {en[i].partner1, en[i].partner2}) {
      if (ps < 0 || !(f->shape == pairkind || (f->shape == 5 && !flag3))) continue;
      zfold* pf = en[ps].fold;
      if (pf->bend == nullptr) {
        pf->bend = newbend();
        changed = true;
      }
      if ((pf->shape == 0 || pf->shape == 1) && nc == 0) pf->shape = 3;
    }
    if (en[i].partner1 >= 0 && en[i].partner1 == en[i].partner2) {
      zfold* pf = en[en[i].partner1].fold;
      if (pf->bend != nullptr) {
        // A fold and its only partner should have the same number of strips, because the domain
        // step skips a partner that has more strips than the fold. Raising a count here can affect
        // the face beyond that fold, so it is reported as a change.
        if (wanted == 2 && pf->bend->nstrips < 2) {
          pf->bend->nstrips = 2;
          changed = true;
        } else if (wanted == 1 && pf->bend->nstrips == 2 && !farpartnerend(en[i], en[en[i].partner1])) {
          f->bend->nstrips = 2;
          changed = true;
        }
      }
    }
  }
  if (pass == 1) {
    restore();
    return changed;
  }
  // ---- pass 2: strip ends.
  for (zfacefold& e : en) {
    zfold* f = e.fold;
    zbend* b = f->bend;
    if (b == nullptr) continue;
    // Seen from its recordedface, a fold of kind 1 or more uses the separate strip 2, so that the
    // ends written for that face do not overwrite strips 0 and 1. A face of kind 3 writes both
    // sets.
    const bool c1 = f->kind >= 1 && face == f->recordedface;
    if (b->face1 == nullptr || f->kind == 1 || f->kind == 3) {
      b->face1 = f->sideface[0] != nullptr ? f->sideface[0] : f->firstface;
      b->face2 = f->sideface[1] != nullptr ? f->sideface[1] : f->secondface;
      if (c1) {
        b->strips[2].start[0] = e.cstart[0], b->strips[2].start[1] = e.cstart[1];
        b->strips[2].end[0] = e.cend[0], b->strips[2].end[1] = e.cend[1];
      }
      if (!c1 || face->kind == 3) {
        // With two strips the first runs from the start to the middle and the second from there to
        // the end, so both share the split point exactly. With one strip, last is 0 and strip 0
        // gets both ends.
        const int last = b->nstrips >= 2 ? 1 : 0;
        b->strips[0].start[0] = e.cstart[0], b->strips[0].start[1] = e.cstart[1];
        b->strips[last].end[0] = e.cend[0], b->strips[last].end[1] = e.cend[1];
        if (b->nstrips >= 2) {
          b->strips[0].end[0] = e.cmiddle[0], b->strips[0].end[1] = e.cmiddle[1];
          b->strips[1].start[0] = e.cmiddle[0], b->strips[1].start[1] = e.cmiddle[1];
        }
      }
    }
  }
  // Domains are built once per face. A later call with pass 2 still goes through the strip ends
  // above but leaves the existing domains alone.
  if (face->facebend != nullptr) {
    restore();
    return changed;
  }
  zfacebend* t = newfacebend();
  face->facebend = t;
  t->strip = strip ? 1 : 0;
  std::vector<zfold*> bordering;
  if (candidates != nullptr) {
    bordering = *candidates;
  } else {
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
      if (facehasfold(f, face)) bordering.push_back(f);
  }
  const int sides = static_cast<int>(bordering.size());
  if (sides > 0) {
    // One entry more than there are folds is allocated, so the fold table ends with a null, and
    // the transforms all start as identity.
    t->folds = new zfold*[sides + 1]{};
    t->transforms = new zmatrix3d[sides + 1];
    t->tablecap = sides + 1;
    for (int i = 0; i <= sides; ++i) t->transforms[i] = kIdentity3d;
    for (zfold* f : bordering) t->folds[t->nentries++] = f;
  }
  for (int j = 0; j < n; ++j) {
    if (n == 2 && en[j].partner1 >= 0 && en[en[j].partner1].enddist > 2.2f * en[j].enddist) continue;
    const int p = en[j].partner1, q = en[j].partner2;
    // Open sides are filled crosswise: facing folds run against each other round the outline, so
    // the first half of one lies opposite the second half of the other.
    if (p >= 0 && en[p].partner2 < 0) en[p].partner2 = static_cast<int16_t>(j);
    if (q >= 0 && en[q].partner1 < 0) en[q].partner1 = static_cast<int16_t>(j);
  }
  // Has to come before the working copy is taken, so that the domains are cut from the outline
  // without the short fold pieces.
  dropcornerfolds(doc, design, face);
  // The working outline and its tree go, and the passing mark is undone,
  // however the pass ends (a range fault among the ways).
  struct zscratch {
    zitem* outline = nullptr;
    zitemtree* tree = nullptr;
    zfold* mark5 = nullptr;
    ~zscratch() {
      idelitemlist_impl(&outline);
      if (tree != nullptr) ideletetree_impl(&tree);
      if (mark5 != nullptr && !(mark5->items != nullptr && asline(mark5->items)->typecode == 101)) mark5->shape = 1;
    }
  } scratch;
  // From here on the scratch object undoes the borrowed shape, which also covers leaving by a
  // fault; restore is not called any more.
  scratch.mark5 = mark5;
  zitem*& outline = scratch.outline;
  outline = copyof(face->outlineitems);
  if (outline != nullptr) trimcornerpieces(design->caliper(), 0, &outline);
  splitcurvedfoldoutline(en, &outline);
  zitemtree*& tree = scratch.tree;
  if (outline != nullptr) treeadditems(getcurdoc(), copyof(outline), 0, &tree);
  zsize_tag oext{};
  itemlistextent(outline, &oext);
  bool hascurved = n2 > 0;
  for (int i = 0; i < n && !folderrorset(doc) && outline != nullptr; ++i) {
    zfacefold& e = en[i];
    zfold* f = e.fold;
    if (f->shape == 4 && e.partner1 >= 0 && en[e.partner1].partner1 < 0) e.partner1 = e.partner2 = -1;
    const bool cs = f->kind >= 1 && face == f->recordedface && face->kind != 3;
    const int lines = f->bend == nullptr ? 0 : cs ? 1 : f->bend->nstrips;
    for (int k = 0; k < lines; ++k) {
      const int pe = k == 0 ? e.partner1 : e.partner2;
      zbendstrip* st = cs ? &f->bend->strips[2] : &f->bend->strips[e.dirflag ? lines - 1 - k : k];
      // Start and end equal within 0.005 means the strip has not been given ends yet, so it takes
      // those of the whole fold line.
      if (std::fabs(st->start[0] - st->end[0]) < 0.005f && std::fabs(st->start[1] - st->end[1]) < 0.005f) {
        st->start[0] = e.start[0], st->start[1] = e.start[1];
        st->end[0] = e.end[0], st->end[1] = e.end[1];
      }
      const int prev = (i + n - 1) % n, next = (i + 1) % n;
      zbendstrip* ps = nullptr;
      zfold* pf = nullptr;
      if (pe < 0) {
        // A fold without a partner gets a domain of its own only if it is curved, or above shape 2
        // on a face without curved folds, and if neither neighbour has claimed it as partner at
        // their common end.
        const bool lone = (f->shape == 2 || (f->shape > 2 && !hascurved)) && en[prev].partner2 != i &&
                          en[next].partner1 != i;
        if (!lone) continue;
      } else {
        pf = en[pe].fold;
        const bool one = pf->kind >= 1 && face == f->recordedface && face->kind != 3;
        const int count = pf->bend == nullptr ? 0 : one ? 1 : pf->bend->nstrips;
        if (pf->bend == nullptr || count > lines) continue;
        // Our first half faces the partner's second strip and the other way round: k = 0 gives
        // index 1 and k = 1 gives index 0. If the partner's dirflag is set its strips are stored
        // in the opposite order, and the index is mirrored once more.
        int index = count == 2 && k == 0 ? 1 : 0;
        if (en[pe].dirflag) index = count - index - 1;
        ps = one ? &pf->bend->strips[2] : &pf->bend->strips[std::max(0, index)];
        if (std::fabs(ps->start[0] - ps->end[0]) < 0.005f && std::fabs(ps->start[1] - ps->end[1]) < 0.005f) {
          ps->start[0] = en[pe].start[0], ps->start[1] = en[pe].start[1];
          ps->end[0] = en[pe].end[0], ps->end[1] = en[pe].end[1];
        }
      }
      // A pair comes up again when the partner has its turn, with the two strips exchanged. Only
      // the first meeting makes a domain.
      bool dup = false;
      for (int di = 0; di < t->ndomains; ++di) {
        const zfolddomain& d = t->domains[di];
        if ((d.strip == st && d.strip2 == ps) || (d.strip == ps && d.strip2 == st)) dup = true;
      }
      if (dup) continue;
      if (t->ndomains >= kMaxDomains) {
        setfolderror(doc, design, face, 3);
        break;
      }
      zfolddomain nd{};
      nd.strip = st;
      nd.strip2 = ps;
      nd.folda = f;
      nd.foldb = pf;
      nd.order1 = e.dirflag;
      nd.order2 = pe >= 0 ? en[pe].dirflag : 0;
      zcoord_tag a1{st->start[0], st->start[1]}, a2{st->end[0], st->end[1]};
      // a1 and a2 have to follow the walking direction of the outline, because outlinebetween
      // would return the other part of the outline for swapped points.
      if (e.dirflag) std::swap(a1, a2);
      if (f->kind > 2) {
        a1 = cornerontoline(a1, outline, e.line);
        a2 = cornerontoline(a2, outline, e.line);
      }
      zitem* dl = outlinebetween(outline, a1, a2);
      if (ps == nullptr) {
        // The domain of a lone strip is a box pushed from the fold over the face. Width plus
        // height of the outline is at least its diagonal, so the box reaches past the far side:
        // for 300 by 200 it is 500 deep. The cut with the outline below trims it to the face.
        const float w = (oext.xmax - oext.xmin) + (oext.ymax - oext.ymin);
        zcoord_tag u = unitdir(e.start, e.end);
        u = e.reversed ? zcoord_tag{u.y, -u.x} : zcoord_tag{-u.y, u.x};
        const zcoord_tag v{u.x * w, u.y * w};
        const zcoord_tag a2v{a2.x + v.x, a2.y + v.y}, a1v{a1.x + v.x, a1.y + v.y};
        appendlist(&dl, straight(a2, a2v));
        appendlist(&dl, straight(a2v, a1v));
        appendlist(&dl, straight(a1v, a1));
      } else {
        zcoord_tag b1{ps->start[0], ps->start[1]}, b2{ps->end[0], ps->end[1]};
        if (en[pe].dirflag) std::swap(b1, b2);
        if (pf->kind > 2) {
          b1 = cornerontoline(b1, outline, en[pe].line);
          b2 = cornerontoline(b2, outline, en[pe].line);
        }
        // The domain runs along this strip, straight over to the partner's first point, along the
        // partner and straight back. Where the strips already meet, within 0.005 in both
        // coordinates, no connecting line is added, as it would have next to no length.
        if (!(std::fabs(a2.x - b1.x) < 0.005f && std::fabs(a2.y - b1.y) < 0.005f)) appendlist(&dl, straight(a2, b1));
        appendlist(&dl, outlinebetween(outline, b1, b2));
        if (!(std::fabs(b2.x - a1.x) < 0.005f && std::fabs(b2.y - a1.y) < 0.005f)) appendlist(&dl, straight(b2, a1));
        joinoutlinegaps(dl);
      }
      if (dl == nullptr) continue;
      // A domain along a fold joined to another design keeps its drawn
      // outline: cutting it to this face alone would part the two sides.
      zitem* cut = dl;
      if (f->sourcefold == nullptr && (pf == nullptr || pf->sourcefold == nullptr)) {
        cut = combine(outline, tree, dl, 0);
        idelitemlist_impl(&dl);
      }
      if (cut == nullptr) continue;
      nd.outline = cut;
      t->domains[t->ndomains] = nd;
      rebuilddomain(&t->domains[t->ndomains]);
      ++t->ndomains;
    }
  }
  if (!folderrorset(doc)) {
    // Overlaps: the later domain loses what the earlier one covers; a
    // domain inside another on a face with a gusset's joint fold splits it.
    const bool joint = facehasjointfold(design, face);
    bool split = true;
    // Another sweep is made only if a joint split added domains, since these have not yet been
    // compared with the others, and there are three at most. Sorting comes first in each because
    // the order decides which domain is cut.
    for (int sweep = 0; sweep < 3 && split && !folderrorset(doc); ++sweep) {
      split = false;
      sortdomains(t);
      for (int a = 0; a < t->ndomains; ++a)
        for (int b = a + 1; b < t->ndomains; ++b) {
          zfolddomain& da = t->domains[a];
          zfolddomain& db = t->domains[b];
          if (da.outline == nullptr || db.outline == nullptr) continue;
          if (!(da.ext[0] < db.ext[1] && db.ext[0] < da.ext[1] && da.ext[2] < db.ext[3] && db.ext[2] < da.ext[3]))
            continue;
          const bool same = sameoutlines(da.outline, db.outline, 0.1f);
          zitem* r = combine(da.outline, da.tree, db.outline, 2);
          // Noted before the sliver test, so it is true only if nothing at all of the later domain
          // is left outside the earlier one.
          const bool inside = r == nullptr;
          bool tb = true;
          // A remainder whose length times 1.2 exceeds its area is a sliver and counts as nothing:
          // 100 by 1 gives about 242 against 100. The smaller of the two domains then gives way as
          // a whole, and the later one is not taken by default.
          if (r != nullptr && (listlength(r) * 1.2f > outlinearea(r) || same)) {
            idelitemlist_impl(&r);
            tb = outlinearea(da.outline) > outlinearea(db.outline);
          }
          bool jointsplit = false;
          if (inside && joint) {
            // Here the roles are turned: the inner domain is cut out of the outer one. The first
            // part stays in the outer domain's slot, the others become new domains with the same
            // folds and strips.
            std::vector<zitem*> parts = combineall(db.outline, da.outline, 2);
            if (!parts.empty()) {
              jointsplit = true;
              idelitemlist_impl(&da.outline);
              da.outline = parts[0];
              da.insidetest = 1;
              rebuilddomain(&da);
              for (size_t k = 1; k < parts.size(); ++k) {
                if (t->ndomains >= kMaxDomains) {
                  setfolderror(doc, design, face, 4);
                  idelitemlist_impl(&parts[k]);
                  continue;
                }
                zfolddomain c = da;
                c.outline = parts[k];
                // The copied entry still points at the tree and rulings of the first part. They
                // are cleared before rebuilddomain, which would otherwise delete a tree that
                // belongs to the other domain.
                c.tree = nullptr;
                c.rulings = nullptr;
                c.nrulings = 0;
                t->domains[t->ndomains] = c;
                rebuilddomain(&t->domains[t->ndomains]);
                ++t->ndomains;
                split = true;
              }
            }
          }
          if (r != nullptr && da.strip2 == nullptr) {
            // A domain along one bend may give way instead, when little of
            // it lies outside the other.
            zitem* sa = combine(db.outline, db.tree, da.outline, 2);
            // Compares what each side would keep: if the later domain would keep 500 and the
            // earlier one-strip domain at most 50, the earlier one is cut instead and tb is
            // turned.
            if (sa != nullptr && !(outlinearea(sa) > 0.1f * outlinearea(r))) {
              idelitemlist_impl(&r);
              r = sa;
              sa = nullptr;
              tb = false;
            }
            idelitemlist_impl(&sa);
          }
          const float arr = r != nullptr ? outlinearea(r) : 0.0f;
          // Overlaps of up to one percent of the later domain are ignored. If r is null the target
          // is left without an outline; it stays in the list with area 0 until dropsmalldomains
          // takes it out below.
          if (!jointsplit && 0.99f * outlinearea(db.outline) > arr) {
            zfolddomain& target = tb ? db : da;
            idelitemlist_impl(&target.outline);
            target.outline = r;
            r = nullptr;
            rebuilddomain(&target);
            checkdomainstrips(&target);
          }
          idelitemlist_impl(&r);
        }
    }
    if (t->ndomains > kMaxDomains) setfolderror(doc, design, face, 3);
    dropsmalldomains(t);
  }
  if (!folderrorset(doc) && strip) {
    // A strip face gets a single domain over the whole face. The first domain lends its folds and
    // strips, the others are freed, and its outline is replaced by a trimmed copy of the face's.
    zfolddomain keep = t->domains[0];
    for (int i = 1; i < t->ndomains; ++i) freedomaincontents(&t->domains[i]);
    for (int i = 1; i < kMaxDomains; ++i) t->domains[i] = zfolddomain{};
    idelitemlist_impl(&keep.outline);
    if (keep.tree != nullptr) ideletetree_impl(&keep.tree);
    keep.outline = copyof(face->outlineitems);
    if (keep.outline != nullptr) trimcornerpieces(design->caliper(), 0, &keep.outline);
    t->domains[0] = keep;
    rebuilddomain(&t->domains[0]);
    t->ndomains = 1;
  } else if (!folderrorset(doc) && outline != nullptr) {
    // The rest of the face, piece by piece: a piece sharing more than 1.5
    // with a domain joins it, any other becomes a domain of its own.
    std::vector<zitem*> rest = facerestpieces(outline, t->domains, t->ndomains);
    const float cal = 0.6f * design->caliper() + 0.4f;
    bool full = false;
    for (zitem*& piece : rest) {
      if (full || piece == nullptr) continue;
      if (piece == nullptr || outlinearea(piece) < 0.005f) continue;
      float best = 0;
      int winner = -1;
      for (int i = 0; i < t->ndomains; ++i) {
        zitem* shared = sharedsegments(piece, t->domains[i].outline);
        const float sl = listlength(shared);
        idelitemlist_impl(&shared);
        // A solid piece is not merged into a domain between two strips and becomes a domain of its
        // own. Thin pieces may join any domain: with a caliper of 1, cal is 1 and a piece of 100
        // by 1 has about 202 against an area of 100. side4 rules out merging altogether.
        const bool fits = t->domains[i].folda == nullptr || listlength(piece) * cal > outlinearea(piece) ||
                          t->domains[i].strip2 == nullptr;
        if (sl > 1.5f && !side4 && fits && sl > best) {
          best = sl;
          winner = i;
        }
      }
      if (winner >= 0 && mergealongboundary(&piece, &t->domains[winner].outline)) {
        rebuilddomain(&t->domains[winner]);
        continue;
      }
      if (t->ndomains >= kMaxDomains) {
        setfolderror(doc, design, face, 3);
        full = true;
        continue;
      }
      bool hascut = false;
      for (const zitem* it = piece; it != nullptr; it = it->next)
        if (it->type == ITEM_LINE && (asline(it)->typecode == 1 || asline(it)->typecode == 261)) hascut = true;
      // A piece with no line of code 1 or 261 on its edge is dropped if it is thin, with twice its
      // length above its area. Its items are freed with the others after the loop.
      if (!hascut && listlength(piece) * 2 > outlinearea(piece)) continue;
      t->domains[t->ndomains] = zfolddomain{};
      t->domains[t->ndomains].outline = piece;
      // The outline now belongs to the domain, so the entry is cleared to keep the final clean-up
      // from freeing it.
      piece = nullptr;
      rebuilddomain(&t->domains[t->ndomains]);
      ++t->ndomains;
    }
    for (zitem*& piece : rest) idelitemlist_impl(&piece);
    // A face that ran out of domains for its rest changed nothing usable.
    if (full) changed = false;
  }
  if (!folderrorset(doc)) {
    makedomainlinks(t, en);
    refillfacesection(face);
    propagatefaceoutline(doc, design, face);
    for (int i = 0; i < t->ndomains; ++i) attachdomainfolds(design, en, side4, &t->domains[i]);
    dropsmalldomains(t);
    limitcheck(t->ndomains > 0, "nodomain");
  }
  return changed;
}

// The finite checks cover the outline and each gathered fold, whether or not the face qualifies.
// Bend zones, or one fold that is curved, of shape 5 or a closure fold, qualify it. The result is
// true only if findfacedomains reports a change, so false does not mean that the face has no
// domains.
bool needsdomains(zdoc_tag* doc, zfolddesign* design, int pass, zfoldface* face, const zfacefoldindex* index) {
  // Geometry that is not finite cannot be cut into domains.
  limitcheck(finiteitems(face->outlineitems), "facedoms");
  std::vector<zfold*> folds;
  gatherfacefolds(design, face, &folds, candidatesof(index, face));
  bool qualifies = face->bendzones != nullptr;
  for (zfold* f : folds) {
    limitcheck(finiteitems(f->items) && std::isfinite(f->start[0]) && std::isfinite(f->start[1]) &&
                   std::isfinite(f->end[0]) && std::isfinite(f->end[1]),
               "facedoms");
  }
  for (zfold* f : folds)
    if (facehasfold(f, face) && (f->shape == 2 || f->shape == 5 || closureclass(design, f) == 1)) qualifies = true;
  return qualifies && findfacedomains(doc, design, pass, face, index);
}

// Repeats pass 1 over all faces until no face reports a change, because a strip count raised on
// one face belongs to a fold shared with the next. Then pass 2 runs once over all faces. The guard
// limits the rounds in total. After a fold error nothing is linked.
void finddesigndomains(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return;
  int pass = 1;
  zfacefoldindex index;
  makefacefoldindex(design, &index);
  for (int guard = 0; guard < 1000; ++guard) {
    bool any = false;
    for (zfoldface* f = design->facelist; f != nullptr; f = f->next)
      if (needsdomains(doc, design, pass, f, &index)) any = true;
    if (pass == 2) break;
    if (!any) pass = 2;
  }
  if (folderrorset(doc)) return;
  linkbenddomains(design);
  // The fold lines learn where their side pieces start and end only once
  // the domains no longer read them.
  marksidestretches(design);
}

// For folds with two strips, chooses the one whose two ends together lie nearer to the domain's
// outline, as cutting and merging may have left the domain along the other half. If both are
// equally far, strip 1 is taken.
void pickbendstrips(zfolddomain* d) {
  for (int which = 0; which < 2; ++which) {
    zfold* f = which == 0 ? d->folda : d->foldb;
    if (f == nullptr || f->bend == nullptr || f->bend->nstrips != 2) continue;
    const zbend* b = f->bend;
    const float e1 = idistfromlines_impl({b->strips[0].start[0], b->strips[0].start[1]}, d->outline) +
                     idistfromlines_impl({b->strips[0].end[0], b->strips[0].end[1]}, d->outline);
    const float e2 = idistfromlines_impl({b->strips[1].start[0], b->strips[1].start[1]}, d->outline) +
                     idistfromlines_impl({b->strips[1].end[0], b->strips[1].end[1]}, d->outline);
    zbendstrip* s = const_cast<zbendstrip*>(e2 > e1 ? &b->strips[0] : &b->strips[1]);
    (which == 0 ? d->strip : d->strip2) = s;
  }
}

// Strips get the addresses of domains inside the face's table, domain1 on the side of the bend's
// face1 and domain2 on the other. The domains must therefore be final: sorting or dropping them
// later would leave the strips pointing at the wrong ones.
void linkbenddomains(zfolddesign* design) {
  for (zfoldface* face = design->facelist; face != nullptr; face = face->next) {
    zfacebend* t = face->facebend;
    if (t == nullptr) continue;
    for (int i = 0; i < t->ndomains; ++i) {
      zfolddomain* d = &t->domains[i];
      pickbendstrips(d);
      if (d->folda != nullptr && d->folda->bend != nullptr && d->strip != nullptr)
        (d->folda->bend->face1 == face ? d->strip->domain1 : d->strip->domain2) = d;
      if (d->foldb != nullptr && d->foldb->bend != nullptr && d->strip2 != nullptr)
        (d->foldb->bend->face1 == face ? d->strip2->domain1 : d->strip2->domain2) = d;
    }
  }
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    // A fold of kind 2 that no domain has claimed borrows the domain its nearest curved fold has
    // on face1. Strips 0 and 2 are both set, with the ends of the whole fold line, so either face
    // finds the same data. The domain stays null if none is found.
    if (f->kind != 2 || f->bend == nullptr || f->bend->strips[0].domain1 != nullptr) continue;
    zfold* m = nearestcurvefold(design, f);
    zfolddomain* found = nullptr;
    zfoldface* face1 = f->bend->face1;
    if (face1 != nullptr && face1->facebend != nullptr)
      for (int i = 0; i < face1->facebend->ndomains && found == nullptr; ++i) {
        zfolddomain* d = &face1->facebend->domains[i];
        if (d->folda == m || d->foldb == m) found = d;
      }
    zcoord_tag s{0, 0}, e{0, 0};
    if (f->items != nullptr) chainends(f->items, &s, &e);
    for (int k : {0, 2}) {
      zbendstrip& st = f->bend->strips[k];
      st.domain1 = found;
      st.start[0] = s.x, st.start[1] = s.y;
      st.end[0] = e.x, st.end[1] = e.y;
    }
  }
}
