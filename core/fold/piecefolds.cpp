/*
 * Names the copies of one fold apart across a tear group, reads back their saved state, evens out
 * angles and derives a fold's ends, direction and reference point from its crease items. Naming
 * comes before restoring, because saved entries are looked up by fold name. The functions that
 * compare creases with outlines work on chains split where they cross, then keep or drop the split
 * items by their midpoints. What is cut from a chain is either freed or handed on, since the lists
 * own their items.
 */
#include "core/fold/piecefolds.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldvars.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/mfg/loops.h"
#include "core/model/sectiontree.h"
#include <algorithm>
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kSame = 0.005f;
// Slightly below pi, so that an angle of pi that has lost its last digits still counts as flat.
constexpr float kFlat = 3.1415827f;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
bool samept(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }
bool samept(const float a[2], const float b[2]) { return samept({a[0], a[1]}, {b[0], b[1]}); }

// The nearest point of the chain's line items to p and its distance; a
// chain without line items is infinitely far.
float chaindistance(const zitem* chain, zcoord_tag p, zcoord_tag* nearest = nullptr) {
  float best = INFINITY;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    zcoord_tag q{};
    const float d = nearestonitem(i, p, &q, nullptr);
    if (d < best) {
      best = d;
      if (nearest != nullptr) *nearest = q;
    }
  }
  return best;
}

bool onchain(const zitem* chain, const float p[2]) {
  zcoord_tag q{};
  // Without line items q would stay at the origin, and a point at the origin would then seem to
  // match.
  if (!std::isfinite(chaindistance(chain, {p[0], p[1]}, &q))) return false;
  return samept(q, {p[0], p[1]});
}

float chainlength(const zitem* chain) {
  float total = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (isline(i)) total += asline(i)->geom.length;
  return total;
}

// The point at distance d along the chain (its end when the chain is shorter).
zcoord_tag pointalongchain(const zitem* chain, float d) {
  zcoord_tag p{};
  const zitem* last = nullptr;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const zgeomline& g = asline(i)->geom;
    // With lengths 4 and 6 and d = 7, the first item is passed, d drops to 3, and the point lies 3
    // into the second. A chain without line items gives the origin.
    if (d <= g.length) {
      ipointonline_impl(&g, d, &p);
      return p;
    }
    d -= g.length;
    last = i;
  }
  if (last != nullptr) p = {asline(last)->geom.endx, asline(last)->geom.endy};
  return p;
}

zfolddesign* designlist(zdoc_tag* doc3d) {
  return doc3d != nullptr && doc3d->foldmodel != nullptr ? doc3d->foldmodel->designlist : nullptr;
}

// Counts from 1, so that 0 can mean the design is not in the list.
int positionof(zdoc_tag* doc3d, const zfolddesign* design) {
  int k = 1;
  for (zfolddesign* d = designlist(doc3d); d != nullptr; d = d->next, ++k)
    if (d == design) return k;
  return 0;
}

void rename(zfold* fold, const std::string& name) {
  // The name has to be a heap string owned by the fold alone, since it is freed here at the next
  // renaming.
  std::free(fold->name);
  fold->name = strdup(name.c_str());
}

// Unlinks the fold from the design's master and working lists.
void unlinkfold(zfolddesign* design, zfold* fold) {
  for (zfold** link = &design->foldlist; *link != nullptr; link = &(*link)->masterlink)
    if (*link == fold) {
      *link = fold->masterlink;
      break;
    }
  for (zfold** link = &design->workingfolds; *link != nullptr; link = &(*link)->working)
    if (*link == fold) {
      *link = fold->working;
      break;
    }
  fold->masterlink = fold->working = nullptr;
}

}  // namespace

// Pieces are the designs after whole in the list that carry its tear group. Copies are ordered by
// how far their reference points lie from the whole design's creases and numbered from 1; a fold
// with a single copy keeps its name.
void namepiecefolds(zdoc_tag* source, zdoc_tag* doc3d, zfolddesign* whole) {
  if (whole == nullptr) return;
  for (zfold* k = whole->foldlist; k != nullptr; k = k->masterlink) {
    if (k->name == nullptr || k->name[0] == '\0') continue;
    // The gathering has no fixed bound: any number of pieces may hold a
    // copy of the fold.
    struct copy {
      zfold* fold;
      float distance;
    };
    std::vector<copy> gathered;
    for (zfolddesign* q = whole->next; q != nullptr; q = q->next) {
      if (q->teargroup != whole->teargroup) continue;
      for (zfold* f = q->foldlist; f != nullptr; f = f->masterlink)
        if (f->name != nullptr && std::strcmp(f->name, k->name) == 0)
          gathered.push_back({f, chaindistance(k->items, {f->refpoint[0], f->refpoint[1]})});
    }
    if (gathered.size() < 2) continue;
    std::string base = k->name;
    const size_t hash = base.rfind('#');
    // "A#2" gives the base "A", so its copies do not become "A#2#1". A name that begins with its
    // only # is kept whole, as cutting it would leave an empty base.
    if (hash != std::string::npos && hash > 0) base.resize(hash);
    // An insertion sort with a strict comparison, so copies at equal distance keep their list
    // order and get the same numbers each time.
    for (size_t i = 1; i < gathered.size(); ++i)
      for (size_t j = i; j > 0 && gathered[j].distance < gathered[j - 1].distance; --j)
        std::swap(gathered[j], gathered[j - 1]);
    int n = 0;
    for (const copy& c : gathered) rename(c.fold, base + "#" + std::to_string(++n));
  }
  for (zfolddesign* q = whole->next; q != nullptr; q = q->next)
    if (q->teargroup == whole->teargroup) {
      // The saved bends under the piece's prefix first, then its folds.
      restorebendedges(doc3d, source, whole, q);
      readpiecefoldstate(source, doc3d, whole, q);
    }
}

void readpiecefoldstate(zdoc_tag* source, zdoc_tag* doc3d, zfolddesign* whole, zfolddesign* piece) {
  if (source == nullptr || whole == nullptr || piece == nullptr) return;
  // With whole at place 2 and the piece at place 4, k is 4 - 2 + 1 = 3. A piece that is not in the
  // list has place 0, which brings k below 1 when whole is listed, and nothing is read.
  const int k = piece == whole ? 1 : positionof(doc3d, piece) - positionof(doc3d, whole) + 1;
  if (k < 1) return;
  const std::string prefix = foldprefix(k);
  float value = 0.0f;
  // The flag is overwritten only when both variables exist; otherwise the piece keeps the one it
  // has.
  if (varexists(source, (prefix + "NFOLDS").c_str()) && varexists(source, "ANIM."))
    piece->invisible = static_cast<int16_t>(getrealvarbyname(source, (prefix + "INVIS").c_str(), &value) != 0 &&
                                            value > 0.0f);
  float saved = 0.0f;
  // The count is stored as a real number; adding 0.1 keeps a value such as 2.9999 from being cut
  // down to 2.
  const int n = getrealvarbyname(source, (prefix + "NFOLDS").c_str(), &saved) != 0
                    ? static_cast<int>(saved + 0.1f)
                    : 0;
  if (n <= 0 || piece->invisible != 0) return;
  for (zfold* f = piece->foldlist; f != nullptr; f = f->masterlink)
    if (f->name != nullptr && f->name[0] != '\0') restorefoldentry(source, k, n, f->name, -1, f);
}

bool facesflatjoined(const zfolddesign* design, const zfoldface* a, const zfoldface* b) {
  // Identity is tested first, so a bent face counts as joined to itself and two absent faces count
  // as joined too.
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->benddata != nullptr || b->benddata != nullptr) return false;
  for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if (std::fabs(f->angle) >= kFlat &&
        ((f->firstface == a && f->secondface == b) || (f->firstface == b && f->secondface == a)))
      return true;
  return false;
}

// Angles are read as they stand when a pair is visited. One angle can therefore travel along a row
// of folds, and a flat fold that takes a folded angle no longer joins its faces for the pairs that
// follow.
void sharecollinearangles(zfolddesign* design) {
  if (design == nullptr) return;
  for (zfold* p = design->foldlist; p != nullptr; p = p->masterlink) {
    if (p->secondface == nullptr) continue;
    for (zfold* n = design->foldlist; n != nullptr; n = n->masterlink) {
      if (n == p) continue;
      const float dot = n->direction[0] * p->direction[0] + n->direction[1] * p->direction[1];
      // The absolute value lets creases drawn in opposite directions match; 0.98 allows about 11
      // degrees between them.
      if (std::fabs(dot) <= 0.98f) continue;
      const bool touch = samept(p->start, n->start) || samept(p->start, n->end) || samept(p->end, n->start) ||
                         samept(p->end, n->end);
      if (!touch) continue;
      // Both pairings are tried, because the first face of one fold may lie on the same side as
      // the second face of the other.
      const bool joined = (facesflatjoined(design, n->firstface, p->firstface) &&
                           facesflatjoined(design, n->secondface, p->secondface)) ||
                          (facesflatjoined(design, n->firstface, p->secondface) &&
                           facesflatjoined(design, n->secondface, p->firstface));
      if (!joined) continue;
      // With p at 1.57 and n at pi, n becomes 1.57; with p at pi and n at 1.2, p becomes 1.2. When
      // both are folded, p's angle wins.
      if (std::fabs(p->angle) < kFlat)
        n->angle = p->angle;
      else
        p->angle = n->angle;
    }
  }
}

bool shareangleingroup(zfolddesign* design, zfold* fold) {
  if (design == nullptr || fold == nullptr) return false;
  bool result = false;
  for (zfoldjoint* j = design->joints; j != nullptr; j = j->next) {
    if (j->kind != 3 || j->nfolds <= 0) continue;
    // Overwritten by each record of this kind, so the return value speaks for the last one only,
    // while the angle is spread in each record that matches.
    result = jointhasfold(j, fold);
    if (!result) continue;
    for (int i = 0; i < j->nfolds && i < kJointFolds; ++i) {
      zfold* other = j->folds[i];
      if (other == nullptr || other == fold) continue;
      other->angle = fold->angle;
      other->linkedangle = 1;
    }
  }
  return result;
}

void setpiecefoldgeometry(zfold* fold) {
  if (fold == nullptr || fold->items == nullptr) return;
  zitem* s = fold->items;
  // A negative radius marks a straight line. Chains of several items and arcs skip the lengthening
  // and go straight to the ends below.
  if (s->next == nullptr && isline(s) && asline(s)->geom.radius < 0.0f) {
    const zgeomline sg = asline(s)->geom;
    zcoord_tag mid{};
    igetmidpt_impl(s, &mid);
    const zcoord_tag ss{sg.startx, sg.starty};
    const float dx = (sg.endx - sg.startx) / (sg.length > 0 ? sg.length : 1.0f);
    const float dy = (sg.endy - sg.starty) / (sg.length > 0 ? sg.length : 1.0f);
    bool have = false;
    zgeomline best{};
    for (const zfoldface* face : {fold->firstface, fold->secondface}) {
      if (face == nullptr || sg.length <= 0.0f) continue;
      const zitem* edge = nullptr;
      zcoord_tag at{};
      float nearest = INFINITY;
      for (const zitem* o = face->outlineitems; o != nullptr; o = o->next) {
        if (!isline(o)) continue;
        zcoord_tag q{};
        const float d = nearestonitem(o, mid, &q, nullptr);
        if (d < nearest) {
          nearest = d;
          edge = o;
          at = q;
        }
      }
      // The face has a say only when its nearest edge passes through the crease's midpoint.
      if (edge == nullptr || !samept(at, mid)) continue;
      const zgeomline& eg = asline(edge)->geom;
      zcoord_tag es{eg.startx, eg.starty}, ee{eg.endx, eg.endy};
      zcoord_tag t{};
      itangentvec_impl(&eg, &es, &t);
      // The edge may run against the crease; after the swap es lies towards the crease's start and
      // ee towards its end.
      if (t.x * dx + t.y * dy < 0.0f) std::swap(es, ee);
      // Positions along the crease's line and distances off it.
      auto along = [&](zcoord_tag p) { return (p.x - ss.x) * dx + (p.y - ss.y) * dy; };
      auto off = [&](zcoord_tag p) { return std::fabs(-(p.x - ss.x) * dy + (p.y - ss.y) * dx); };
      zgeomline c = sg;
      float from = 0.0f, to = sg.length;
      // An edge end counts only if it lies on the crease's line and beyond the crease. A crease of
      // length 10 on an edge from -2 to 10 gives a candidate of length 12; if the other face's
      // edge runs from 0 to 11, that candidate of 11 is shorter and is taken.
      if (off(es) < kSame && along(es) < -kSame) from = along(es);
      if (off(ee) < kSame && along(ee) > sg.length + kSame) to = along(ee);
      c.startx = ss.x + from * dx;
      c.starty = ss.y + from * dy;
      c.endx = ss.x + to * dx;
      c.endy = ss.y + to * dy;
      calcgeomlength(&c);
      // The shorter candidate; on a tie the second face's.
      if (!have || c.length <= best.length) best = c;
      have = true;
    }
    if (have) asline(s)->geom = best;
  }
  zcoord_tag start{}, end{};
  chainends(fold->items, &start, &end);
  fold->start[0] = start.x;
  fold->start[1] = start.y;
  fold->end[0] = end.x;
  fold->end[1] = end.y;
  const float span = std::hypot(end.x - start.x, end.y - start.y);
  if (span < kSame) {
    fold->direction[0] = fold->direction[1] = 0.0f;
  } else {
    fold->direction[0] = (end.x - start.x) / span;
    fold->direction[1] = (end.y - start.y) / span;
  }
  // Half the straight span is measured along the crease items, and gaps are not counted. Items
  // from 0 to 4 and from 6 to 10 have a span of 10, so 5 uses up the first item's 4 and lands 1
  // into the second, at 7.
  const zcoord_tag r = pointalongchain(fold->items, span / 2);
  fold->refpoint[0] = r.x;
  fold->refpoint[1] = r.y;
}

void removeduplicatefolds(zfolddesign* design) {
  if (design == nullptr) return;
  // Each removal frees a fold, so the search starts afresh instead of walking on from a pointer
  // that may be gone. Of two equal folds the earlier one in the list stays.
  for (;;) {
    zfold* covered = nullptr;
    zfold* by = nullptr;
    for (zfold* g = design->foldlist; g != nullptr && covered == nullptr; g = g->masterlink)
      for (zfold* h = design->foldlist; h != nullptr; h = h->masterlink) {
        if (h == g || chainlength(h->items) >= chainlength(g->items) + kSame) continue;
        if (onchain(g->items, h->refpoint) && onchain(g->items, h->start) && onchain(g->items, h->end)) {
          covered = h;
          by = g;
          break;
        }
      }
    if (covered == nullptr) return;
    const auto ofby = [&](const zfoldface* f) { return f == by->firstface || f == by->secondface; };
    const bool lacksface = covered->firstface == nullptr || covered->secondface == nullptr;
    if (!lacksface && !(ofby(covered->firstface) && ofby(covered->secondface))) return;
    unlinkfold(design, covered);
    freefold(covered);
  }
}

namespace {

// Owns a chain together with the tree built on it and releases both through one loop record when
// it leaves scope. What must outlive the function has to be copied out first.
struct ztempchain {
  zitem* items = nullptr;
  zitemtree* tree = nullptr;
  ~ztempchain() {
    zholesec* rec = nullptr;
    newloop(&rec);
    rec->items = items;
    rec->tree = tree;
    deleteloop(&rec);
  }
};

zitem* copychain(const zitem* list) {
  zitem* tail = nullptr;
  return icopyitemlist_impl(list, &tail);
}

// On or inside the closed chain (tolerance 0.005).
bool onorinside(zitemtree* tree, zcoord_tag p) {
  if (tree == nullptr) return false;
  const int r = pointinloop(&p, tree, kSame);
  return r == 0 || r == 1;
}

// The items made to run as the first does and put in order along it.
void orientalongfirst(zitem** list) {
  // The direction is taken from the first item, so a list that does not begin with a line is left
  // as it is.
  if (list == nullptr || *list == nullptr || !isline(*list)) return;
  const zgeomline& g = asline(*list)->geom;
  const float l = g.length > 0 ? g.length : 1.0f;
  const zcoord_tag u{(g.endx - g.startx) / l, (g.endy - g.starty) / l};
  std::vector<std::pair<float, zitem*>> placed;
  for (zitem* i = *list; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    if (isline(i)) {
      const zgeomline& h = asline(i)->geom;
      if ((h.endx - h.startx) * u.x + (h.endy - h.starty) * u.y < 0.0f) reverselineitem(i);
      zcoord_tag mid{};
      igetmidpt_impl(i, &mid);
      // The key is the midpoint's position along that direction: items at 2, 7 and 5 end up as 2,
      // 5, 7. Other items get infinity and so go last, in their old order.
      placed.push_back({mid.x * u.x + mid.y * u.y, i});
    } else {
      placed.push_back({INFINITY, i});
    }
    i = next;
  }
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  zitem** link = list;
  for (auto& e : placed) {
    *link = e.second;
    link = &e.second->next;
  }
  *link = nullptr;
}

}  // namespace

zitem* commoncreases(const zfold* fold, const zitem* a, const zitem* b) {
  if (fold == nullptr || a == nullptr || b == nullptr) return nullptr;
  ztempchain ca, cb;
  ca.items = copychain(a);
  cb.items = copychain(b);
  buildlooptree(&ca.items, &ca.tree);
  buildlooptree(&cb.items, &cb.tree);
  if (ca.tree != nullptr && cb.tree != nullptr) {
    // Splitting both outlines where they meet makes a shared stretch into items of its own, so the
    // midpoint test below can stand for a whole item.
    intersecttrees(ca.tree, cb.tree, kSame);
    gettreeitems(ca.tree, &ca.items);
    gettreeitems(cb.tree, &cb.items);
    unmarkitemtypes(ca.items);
    unmarkitemtypes(cb.items);
  }
  zitem* found = nullptr;
  for (const zitem* i = ca.items; i != nullptr; i = i->next) {
    if (!isline(i) || isfoldtype(asline(i)->typecode) == 0) continue;
    zcoord_tag mid{}, q{};
    igetmidpt_impl(i, &mid);
    if (std::isfinite(chaindistance(cb.items, mid, &q)) && samept(q, mid)) appenditem(&found, icopyitem_impl(i));
  }
  if (found == nullptr) {
    if (onorinside(ca.tree, {fold->refpoint[0], fold->refpoint[1]}) &&
        onorinside(cb.tree, {fold->refpoint[0], fold->refpoint[1]}))
      found = copychain(fold->items);
    orientalongfirst(&found);
    return found;
  }
  // Runs of connected items, each kept only near the fold.
  zitem* kept = nullptr;
  while (found != nullptr) {
    zitem* run = found;
    zitem* last = run;
    while (last->next != nullptr && isline(last->next) &&
           samept({asline(last)->geom.endx, asline(last)->geom.endy},
                  {asline(last->next)->geom.startx, asline(last->next)->geom.starty}))
      last = last->next;
    found = last->next;
    last->next = nullptr;
    // A run is judged by its halfway point, so one that begins at the fold and then leaves it can
    // still be dropped. Runs are either freed or moved to kept, which leaves nothing of found
    // behind.
    const zcoord_tag half = pointalongchain(run, chainlength(run) / 2);
    if (chaindistance(fold->items, half) > 0.1f)
      idelitemlist_impl(&run);
    else
      iappitemlist_impl(run, &kept);
  }
  orientalongfirst(&kept);
  return kept;
}

void clipfoldtoface(zfold* fold) {
  if (fold == nullptr || fold->items == nullptr || fold->firstface == nullptr ||
      fold->firstface->outlineitems == nullptr)
    return;
  ztempchain creases, outline;
  creases.items = fold->items;
  // The items now belong to creases, which frees them on return. Clearing the fold's pointer
  // avoids a second owner, and both exits below give the fold a new list.
  fold->items = nullptr;
  outline.items = copychain(fold->firstface->outlineitems);
  buildlooptree(&creases.items, &creases.tree);
  buildlooptree(&outline.items, &outline.tree);
  if (creases.tree != nullptr && outline.tree != nullptr) {
    intersecttrees(creases.tree, outline.tree, kSame);
    gettreeitems(creases.tree, &creases.items);
    unmarkitemtypes(creases.items);
  }
  // The pieces back in chain order, then the first and last on the face.
  zitem* pieces = copychain(creases.items);
  orientalongfirst(&pieces);
  zitem* first = nullptr;
  zitem* last = nullptr;
  // The part kept runs from the first to the last piece on the face, including pieces between them
  // that lie off it. Of five pieces with the second and fourth on the face, the second, third and
  // fourth stay.
  for (zitem* i = pieces; i != nullptr; i = i->next) {
    zcoord_tag mid{};
    igetmidpt_impl(i, &mid);
    if (!onorinside(outline.tree, mid)) continue;
    if (first == nullptr) first = i;
    last = i;
  }
  if (first == nullptr) {
    // With no piece on the face the fold keeps its full crease line, now split and ordered, and
    // its ends are not touched.
    fold->items = pieces;
    return;
  }
  zitem* before = nullptr;
  for (zitem* i = pieces; i != nullptr && i != first; i = i->next) before = i;
  if (before != nullptr) before->next = nullptr;
  zitem* after = last->next;
  last->next = nullptr;
  fold->items = first;
  // pieces still heads the part cut off in front. Without such a part it is the same item as
  // first, which the fold now owns and which must not be freed.
  if (before != nullptr) idelitemlist_impl(&pieces);
  idelitemlist_impl(&after);
  zcoord_tag s{}, e{};
  chainends(fold->items, &s, &e);
  fold->start[0] = s.x;
  fold->start[1] = s.y;
  fold->end[0] = e.x;
  fold->end[1] = e.y;
}

namespace {

// The closed outline's path from a to b (along its order), a copy.
zitem* pathbetween(const zitem* outline, zcoord_tag a, zcoord_tag b) {
  zitem* ring = copychain(outline);
  // Split at a and rotate to start there, then cut at b.
  auto vertex = [](zitem** chain, zcoord_tag p) -> zitem* {
    zitem* best = nullptr;
    zcoord_tag at{};
    float d = INFINITY;
    for (zitem* i = *chain; i != nullptr; i = i->next) {
      if (!isline(i)) continue;
      zcoord_tag q{};
      const float dd = nearestonitem(i, p, &q, nullptr);
      if (dd < d) {
        d = dd;
        best = i;
        at = q;
      }
    }
    if (best == nullptr) return nullptr;
    if (samept(at, {asline(best)->geom.startx, asline(best)->geom.starty})) return best;
    if (samept(at, {asline(best)->geom.endx, asline(best)->geom.endy}))
      return best->next != nullptr ? best->next : *chain;
    zitem* after = splitinplace(best, at);
    return after != nullptr ? after : best;
  };
  zitem* start = vertex(&ring, a);
  if (start == nullptr) {
    idelitemlist_impl(&ring);
    return nullptr;
  }
  // The items before start are hung behind the tail, which is where they follow on a closed
  // outline.
  if (start != ring) {
    zitem* prev = ring;
    while (prev->next != start) prev = prev->next;
    zitem* tail = start;
    while (tail->next != nullptr) tail = tail->next;
    prev->next = nullptr;
    tail->next = ring;
    ring = start;
  }
  zitem* cut = vertex(&ring, b);
  // If b falls on the vertex where the path begins, the full ring is returned.
  if (cut == nullptr || cut == ring) return ring;
  zitem* prev = ring;
  while (prev->next != cut) prev = prev->next;
  prev->next = nullptr;
  idelitemlist_impl(&cut);
  return ring;
}

// The path closed by the straight line from its end back to its start:
// the gap's own closing line.
float closedarea(const zitem* path) { return std::fabs(calcchainarea(path)); }

}  // namespace

// At a break both ways round a face's outline are built, and the one that closes off the smaller
// area is kept. On a 10 x 10 face with a notch 2 wide and 1 deep, the way round the notch closes
// off 2 and the other way 100.
void foldgappaths(zfold* fold) {
  if (fold == nullptr) return;
  for (zitem* q = fold->items; q != nullptr && q->next != nullptr; q = q->next) {
    zitem* n = q->next;
    if (!isline(q) || !isline(n)) continue;
    const zcoord_tag qe{asline(q)->geom.endx, asline(q)->geom.endy};
    const zcoord_tag ns{asline(n)->geom.startx, asline(n)->geom.starty};
    if (std::hypot(qe.x - ns.x, qe.y - ns.y) <= 0.01f) continue;
    for (int side = 0; side < 2; ++side) {
      zfoldface* face = side == 0 ? fold->firstface : fold->secondface;
      if (face == nullptr || face->outlineitems == nullptr) continue;
      zitem* after = pathbetween(face->outlineitems, qe, ns);
      zitem* before = pathbetween(face->outlineitems, ns, qe);
      // A path that could not be built counts as infinitely large, so the other one is preferred.
      const float aa = after != nullptr ? closedarea(after) : INFINITY;
      const float ab = before != nullptr ? closedarea(before) : INFINITY;
      zitem* kept = nullptr;
      if (ab <= aa) {
        kept = before;
        idelitemlist_impl(&after);
      } else {
        kept = after;
        // after runs from qe to ns and before runs from ns to qe. Turning after makes the stored
        // path run from the next crease back to this one whichever way was chosen.
        reverseitemlist(&kept);
        idelitemlist_impl(&before);
      }
      if (kept == nullptr) continue;
      zholesec* rec = nullptr;
      newloop(&rec);
      rec->items = kept;
      // Appended at the end, so that the paths of a side keep the order of the breaks along the
      // crease.
      zholesec** tail = &fold->sideloops[side];
      while (*tail != nullptr) tail = &(*tail)->next;
      *tail = rec;
      fold->sideface[side] = face;
    }
    // The connector starts as a copy of q to take over its attributes. Stepping q onto it makes
    // the next pass begin at n, so the same break is not handled twice.
    zitem* g = icopyitem_impl(q);
    makegeomline(&qe, &ns, &asline(g)->geom);
    calcitemlength(g);
    asline(g)->typecode = 0;
    g->next = n;
    q->next = g;
    q = g;
  }
}
