/*
 * Joins fold pieces that lie on one line between the same two faces into one fold, and picks a
 * single leading fold where such pieces do not line up. mergecollinearfolds copies the working
 * list into a vector, groups the folds by face pair and then settles or merges each group. A fold
 * hangs on two chains, the master list through masterlink and the working list through working;
 * the merge borrows and rebuilds the second, and restorefoldlist brings the first back in step.
 * References to a fold are redirected before it is freed.
 */
#include "core/fold/foldmerge.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/faceholes.h"
#include "core/fold/foldalong.h"
#include "core/fold/foldjoints.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldrefs.h"
#include "core/fold/foldscene.h"
#include "core/fold/outlinetidy.h"
#include "core/fold/sideloops.h"
#include "core/fold/sidepieces.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kNear = 0.005f;

zcoord_tag pt(const float p[2]) { return {p[0], p[1]}; }

float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }

int16_t rulecode(const zitem* i) {
  return i != nullptr && i->type >= ITEM_LINE && i->type <= ITEM_FILEWIN ? static_cast<const zitemhdr*>(i)->typecode
                                                                            : 0;
}

bool isfoldrule(int code) {
  return (code >= 2 && code <= 6) || code == 8 || code == 9 || code == 15 || code == 206 || code == 223 ||
         code == 224 || (code >= 251 && code <= 256);
}

bool mainrule(int code) { return code == 2 || code == 8 || code == 223 || code == 224; }

bool curved(const zfold* f) { return f->foldkind == 2; }

float chord(const zfold* f) { return pointdistance(pt(f->start), pt(f->end)); }

bool samefaces(const zfold* a, const zfold* b) {
  return (a->firstface == b->firstface && a->secondface == b->secondface) ||
         (a->firstface == b->secondface && a->secondface == b->firstface);
}

// Distance from the point to the chain; 1e10 for none.
float distanceto(const zitem* chain, zcoord_tag p) {
  zcoord_tag near{};
  if (chain == nullptr || nearestitem(const_cast<zitem*>(chain), p, &near, nullptr) == nullptr) return 1e10f;
  return pointdistance(p, near);
}

float positionon(const zitem* chain, zcoord_tag p) {
  float at = 0.0f;
  nearestitem(const_cast<zitem*>(chain), p, nullptr, &at);
  return at;
}

zcoord_tag unitof(float x, float y) {
  const float l = std::hypot(x, y);
  return l >= kNear ? zcoord_tag{x / l, y / l} : zcoord_tag{0.0f, 0.0f};
}

// The point at half the fold's chord along its chain.
zcoord_tag halfchord(const zfold* f) {
  zcoord_tag m = pt(f->start);
  if (f->items != nullptr) pointalongchain(f->items, 0.5f * chord(f), &m);
  return m;
}

// The unit tangent of the outline item nearest to the point.
zcoord_tag outlinetangent(const zitem* outline, zcoord_tag p) {
  zcoord_tag near{};
  const zitem* i = nearestitem(const_cast<zitem*>(outline), p, &near, nullptr);
  if (i == nullptr) return {0, 0};
  if (i->type == ITEM_LINE && asline(i)->geom.radius > 0.0f) {
    const zgeomline& g = asline(i)->geom;
    zcoord_tag t = unitof(-(near.y - g.centrey), near.x - g.centrex);
    if (g.sweep < 0.0f) t = {-t.x, -t.y};
    return t;
  }
  zcoord_tag s{}, e{};
  itemstartpt(i, &s);
  itemendpt(i, &e);
  return unitof(e.x - s.x, e.y - s.y);
}

void appendloops(zholesec* more, zholesec** list) {
  zholesec** tail = list;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = more;
}

// The stretch of a copy of the chain from the point nearest q to the point
// nearest r, over the chain's start when q lies after r.
zitem* chainstretch(const zitem* chain, zcoord_tag q, zcoord_tag r) {
  if (chain == nullptr) return nullptr;
  const float pq = positionon(chain, q), pr = positionon(chain, r);
  zitem* c = icopyitemlist_impl(chain, nullptr);
  // With q at 2 and r at 7 the part between is kept. The later point is cut first, so that the
  // second cut still finds q in what is left and returns just the middle.
  if (pq <= pr) {
    zitem* after = cutchainatpoint(r, &c);
    idelitemlist_impl(&after);
    zitem* middle = cutchainatpoint(q, &c);
    idelitemlist_impl(&c);
    return middle;
  }
  // With q at 7 and r at 2 the stretch runs from q to the chain's end and on from its start to r;
  // the two parts join up when the outline is closed.
  zitem* fromq = cutchainatpoint(q, &c);
  zitem* afterr = cutchainatpoint(r, &c);
  idelitemlist_impl(&afterr);
  iappitemlist_impl(c, &fromq);
  return fromq;
}

bool piecesholdtwofolditems(const zholesec* pieces) {
  for (const zholesec* r = pieces; r != nullptr; r = r->next) {
    int n = 0;
    for (const zitem* i = r->items; i != nullptr; i = i->next)
      if (isfoldrule(rulecode(i))) ++n;
    if (n > 1) return true;
  }
  return false;
}

bool allrule1(const zholesec* pieces) {
  for (const zholesec* r = pieces; r != nullptr; r = r->next)
    for (const zitem* i = r->items; i != nullptr; i = i->next)
      if (rulecode(i) != 1) return false;
  return true;
}

void unlinkfrommaster(zfolddesign* design, zfold* fold) {
  // Only the master chain is mended here; the working chain has to be rebuilt afterwards with
  // relinkworking.
  for (zfold** at = &design->foldlist; *at != nullptr; at = &(*at)->masterlink)
    if (*at == fold) {
      *at = fold->masterlink;
      break;
    }
  fold->masterlink = nullptr;
}

void relinkworking(zfolddesign* design, const std::vector<zfold*>& work) {
  for (size_t k = 0; k < work.size(); ++k) work[k]->working = k + 1 < work.size() ? work[k + 1] : nullptr;
  design->workingfolds = work.empty() ? nullptr : work.front();
}

// The sets of folds between the same faces that do not lie along one
// line: every one stands behind except the main fold.
void settleset(zfold* s, const std::vector<zfold*>& t) {
  std::vector<zfold*> set{s};
  set.insert(set.end(), t.begin(), t.end());
  zfold* lead = nullptr;
  int ruled = 0;
  for (zfold* f : set)
    if (mainrule(rulecode(f->items))) {
      lead = f;
      ++ruled;
    }
  // A single main rule decides the lead outright. With none or several the heaviest fold leads,
  // and on a tie the earlier one, since only a greater weight replaces it.
  if (ruled != 1) {
    lead = s;
    for (zfold* f : set)
      if (foldweight(f) > foldweight(lead)) lead = f;
  }
  for (zfold* f : set) f->hidden = f->hiddensave = f == lead ? 0 : 1;
}

bool collinear(const zfold* s, const std::vector<zfold*>& t) {
  // Each fold has to run along s's direction (a) and lie in that direction from s's middle (b);
  // absolute values let pieces run either way. Straight pairs are held tighter: with s's middle at
  // (5, 0) along x, a middle at (15, 1) gives b 0.995 and passes, one at (15, 3) gives 0.958 and
  // stands apart.
  const zcoord_tag c = pt(s->direction);
  const zcoord_tag m = halfchord(s);
  for (const zfold* x : t) {
    const zcoord_tag mx = halfchord(x);
    const zcoord_tag k = unitof(mx.x - m.x, mx.y - m.y);
    const float a = std::fabs(dot(pt(x->direction), c));
    const float b = std::fabs(dot(k, c));
    // Directions that are not numbers never make a line.
    if (!(a >= 0.707f && b >= 0.84f)) return false;
    if (!curved(s) && !curved(x)) {
      if (a < 0.95f || b < 0.98f) return false;
    } else if (rulecode(s->items) == 3 && rulecode(x->items) == 3 && a < 0.9f) {
      return false;
    }
  }
  return true;
}

// One set merged into s; false (nothing changed) when it must stay apart.
bool mergeset(zdoc_tag* doc, zfolddesign* design, zfold* s, std::vector<zfold*>& t) {
  zfoldface* f1 = s->firstface;
  zfoldface* f2 = s->secondface;
  if (f1->outlineitems == nullptr || f2->outlineitems == nullptr) return false;
  const zcoord_tag c = pt(s->direction);
  const zcoord_tag m = halfchord(s);
  // The loops of each face that start on the folds taken in go with the
  // merged fold.
  for (size_t k = 0; k < t.size(); ++k) t[k]->working = k + 1 < t.size() ? t[k + 1] : nullptr;
  // Copies, so that the faces keep their loops whatever the outcome. The working links strung just
  // above are what takeloopsonfolds walks; they stay overwritten, and mergecollinearfolds relinks
  // the working list afterwards.
  zholesec* rest1 = copyholeseclist(f1->loops);
  zholesec* rest2 = copyholeseclist(f2->loops);
  zholesec* taken1 = takeloopsonfolds(t.front(), &rest1);
  zholesec* taken2 = takeloopsonfolds(t.front(), &rest2);
  releaseholeseclist(&rest1);
  releaseholeseclist(&rest2);
  auto giveup = [&] {
    releaseholeseclist(&taken1);
    releaseholeseclist(&taken2);
    return false;
  };
  if (distanceto(f1->outlineitems, m) > 0.3f || distanceto(f2->outlineitems, m) > 0.3f) return giveup();
  // The span along the line through s's ends.
  const zcoord_tag s0 = pt(s->start);
  const zcoord_tag u = unitof(s->end[0] - s->start[0], s->end[1] - s->start[1]);
  // Set crosswise so that s's start, at 0, lowers lo and raises hi on the first call. With s from
  // 0 to 10 and a piece from 14 to 20 the span becomes 0 to 20, the gap included.
  float lo = kNear, hi = -kNear;
  zcoord_tag nstart = s0, nend = pt(s->end);
  auto consider = [&](zcoord_tag p) {
    const float at = dot({p.x - s0.x, p.y - s0.y}, u);
    if (at < lo) {
      lo = at;
      nstart = p;
    }
    if (at > hi) {
      hi = at;
      nend = p;
    }
  };
  consider(pt(s->start));
  consider(pt(s->end));
  for (const zfold* x : t) {
    consider(pt(x->start));
    consider(pt(x->end));
  }
  // The two outlines are taken to run opposite ways along the fold, so the second stretch is cut
  // with its ends swapped and then reversed; g1 and g2 then run the same way.
  const bool against = dot(outlinetangent(f1->outlineitems, m), c) < 0.0f;
  zitem* g1 = against ? chainstretch(f1->outlineitems, nend, nstart) : chainstretch(f1->outlineitems, nstart, nend);
  zitem* g2 = against ? chainstretch(f2->outlineitems, nstart, nend) : chainstretch(f2->outlineitems, nend, nstart);
  reverseitemlist(&g2);
  if (g1 == nullptr || g2 == nullptr) {
    idelitemlist_impl(&g1);
    idelitemlist_impl(&g2);
    return giveup();
  }
  putfoldintochain(s->items, &g1);
  putfoldintochain(s->items, &g2);
  for (const zfold* x : t) {
    putfoldintochain(x->items, &g1);
    putfoldintochain(x->items, &g2);
  }
  bool bridged = false, bridged2 = false;
  zholesec* p1 = arcifyruns(&g1, g2, &bridged);
  zholesec* p2 = arcifyruns(&g2, g1, &bridged2);
  bridged = bridged || bridged2;
  spliceruns(p1, g1, &p2);
  spliceruns(p2, g1, &p1);
  idelitemlist_impl(&g2);
  // The last point where the merge can be given up: below it the pieces are freed and s is
  // rebuilt.
  if (g1 == nullptr || piecesholdtwofolditems(p1) || piecesholdtwofolditems(p2)) {
    CleanUpHoleSecStruct_impl(&p1);
    CleanUpHoleSecStruct_impl(&p2);
    idelitemlist_impl(&g1);
    return giveup();
  }
  for (zfold* x : t) {
    // What named a piece names the whole fold from now on.
    replacefoldrefs(doc, x, s);
    unlinkfrommaster(design, x);
    freefold(x);
  }
  // The caller appends whatever is left in t to the working list, so the freed folds have to leave
  // it.
  t.clear();
  idelitemlist_impl(&s->items);
  tidychain(&g1);
  s->start[0] = nstart.x;
  s->start[1] = nstart.y;
  s->end[0] = nend.x;
  s->end[1] = nend.y;
  if (bridged) {
    bool has103 = false;
    for (const zitem* i = g1; i != nullptr; i = i->next) has103 = has103 || rulecode(i) == 103;
    if (!((allrule1(p1) && allrule1(p2)) || has103)) s->bendedges = 1;
  }
  appendloops(taken1, &p1);
  appendloops(taken2, &p2);
  CleanUpHoleSecStruct_impl(&s->sideloops[0]);
  CleanUpHoleSecStruct_impl(&s->sideloops[1]);
  s->sideloops[0] = p1;
  s->sideloops[1] = p2;
  s->sideface[0] = f1;
  s->sideface[1] = f2;
  trimchainends(&g1);
  for (zitem* i = g1; i != nullptr; i = i->next) flattenarc(i);
  s->items = g1;
  orientfold(s);
  zcoord_tag mid = pt(s->start);
  const float length = listlength(s->items);
  if (s->items != nullptr) pointalongchain(s->items, 0.5f * length, &mid);
  s->mid[0] = s->refpoint[0] = mid.x;
  s->mid[1] = s->refpoint[1] = mid.y;
  if (length > 1.0001f * chord(s) + 0.01f) s->foldkind = 2;
  return true;
}

}  // namespace

// A straight fold weighs its length. A curved one weighs half of it, times the fourth power of
// chord over length: length 10 with chord 8 gives 0.5 * 0.4096 * 10, about 2.05, so a straight
// fold of 3 outweighs it.
float foldweight(const zfold* fold) {
  if (fold == nullptr) return 0.0f;
  const float l = listlength(fold->items);
  if (!curved(fold) || !(l > 0.0f)) return l;
  const float r = chord(fold) / l;
  return 0.5f * r * r * r * r * l;
}

void restorefoldlist(zfolddesign* design) {
  if (design == nullptr) return;
  design->foldlist = design->workingfolds;
  int16_t n = 0;
  // The step follows the link just rewritten, so this walks the working list; a fold on the master
  // list alone drops off it.
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    f->masterlink = f->working;
    n = static_cast<int16_t>(n + 1);
  }
  design->nfolds = n;
}

zholesec* takeloopsonfolds(zfold* folds, zholesec** loops) {
  zholesec* out = nullptr;
  zholesec** tail = &out;
  if (loops == nullptr) return nullptr;
  // A loop is judged by the start of its first item alone; one without items stays. After an
  // unlinking the cursor is not moved on, because it already points at the next loop. Order is
  // kept and the caller owns what is returned.
  for (zholesec** at = loops; *at != nullptr;) {
    zholesec* r = *at;
    bool on = false;
    if (r->items != nullptr) {
      zcoord_tag p{};
      itemstartpt(r->items, &p);
      for (const zfold* f = folds; f != nullptr && !on; f = f->working) on = distanceto(f->items, p) <= 0.01f;
    }
    if (!on) {
      at = &r->next;
      continue;
    }
    *at = r->next;
    r->next = nullptr;
    *tail = r;
    tail = &r->next;
  }
  return out;
}

void putfoldintochain(const zitem* folditems, zitem** chain) {
  if (folditems == nullptr || chain == nullptr || *chain == nullptr) return;
  zcoord_tag s{}, e{};
  chainends(folditems, &s, &e);
  zitem* r = icopyitemlist_impl(folditems, nullptr);
  // Fold items may run against the chain; the copy is then turned and its ends swapped so that s
  // comes first, which the two cuts below need.
  if (positionon(*chain, s) > positionon(*chain, e)) {
    reverseitemlist(&r);
    std::swap(s, e);
  }
  zholesec* loops = cutoffloops(*chain, false, true);
  // The later point is cut first: tail gets what follows e, middle what lies between, and the
  // chain keeps what comes before s. The middle is dropped and the fold's items take its place.
  zitem* tail = cutchainatpoint(e, chain);
  zitem* middle = cutchainatpoint(s, chain);
  idelitemlist_impl(&middle);
  iappitemlist_impl(r, chain);
  iappitemlist_impl(tail, chain);
  reinsertloops(loops, false, *chain);
  releaseholeseclist(&loops);
}

bool dropnearfolds(zfolddesign* design, zdoc_tag* doc) {
  if (design == nullptr) return false;
  auto thin = [](const zfoldface* f) {
    // A missing face counts as thin. A strip of 10 by 0.1 has area 1 against a tenth of its
    // outline, 2.02, and is thin; a square of 10 has 100 against 4.
    return f == nullptr || std::fabs(calcchainarea(f->outlineitems)) < 0.1f * listlength(f->outlineitems);
  };
  std::vector<zfold*> work;
  for (zfold* f = design->workingfolds; f != nullptr; f = f->working) work.push_back(f);
  for (size_t i = 0; i < work.size(); ++i)
    for (size_t j = i + 1; j < work.size(); ++j) {
      zfold* a = work[i];
      zfold* b = work[j];
      // Kind 99 marks a fold as dropped. It stays allocated until the pairs are done, since work
      // still points at it, and takes no further part.
      if (a->foldkind == 99 || b->foldkind == 99) continue;
      const bool ashort = listlength(a->items) < listlength(b->items);
      zfold* shorter = ashort ? a : b;
      const zfold* longer = ashort ? b : a;
      if (!(distanceto(longer->items, pt(shorter->mid)) < 0.1f)) continue;
      // Two close folds both stay if none of their faces is thin; one thin face is enough for the
      // shorter fold to go.
      const bool keep = !thin(a->firstface) && !thin(a->secondface) && !thin(b->firstface) && !thin(b->secondface);
      if (!keep) {
        shorter->foldkind = 99;
        replacefoldrefs(doc, shorter, const_cast<zfold*>(longer));
      }
    }
  bool removed = false;
  std::vector<zfold*> kept;
  for (zfold* f : work) {
    if (f->foldkind != 99) {
      kept.push_back(f);
      continue;
    }
    unlinkfrommaster(design, f);
    freefold(f);
    removed = true;
  }
  if (removed) {
    relinkworking(design, kept);
    design->nfolds = static_cast<int16_t>(kept.size());
  }
  return removed;
}

void mergecollinearfolds(zdoc_tag* doc, zfolddesign* design, bool merge) {
  if (design == nullptr || design->nomerge != 0) return;
  std::vector<zfold*> work;
  // The limit ends the walk even if the links run in a circle.
  for (zfold* f = design->workingfolds; f != nullptr && work.size() < 100000; f = f->working) work.push_back(f);
  if (work.size() < 2) return;
  bool merged = false;
  for (size_t i = 0; i < work.size(); ++i) {
    zfold* s = work[i];
    if (s->firstface == nullptr || s->secondface == nullptr || s->hidden == 1 || i + 1 >= work.size()) continue;
    auto joins = [s](const zfold* g) { return g->hidden != 1 && samefaces(s, g); };
    if (std::none_of(work.begin() + static_cast<long>(i) + 1, work.end(), joins)) continue;
    std::vector<zfold*> t;
    // Rest starts with everything up to s, so after the swap s is still at i and the loop goes on
    // behind it. With A B C D and s = A sharing its faces with C, a refused merge gives A B D C.
    std::vector<zfold*> rest(work.begin(), work.begin() + static_cast<long>(i) + 1);
    for (size_t j = i + 1; j < work.size(); ++j) (joins(work[j]) ? t : rest).push_back(work[j]);
    if (!collinear(s, t)) {
      settleset(s, t);
    } else if (!merge) {
      continue;
    } else if (mergeset(doc, design, s, t)) {
      merged = true;
    }
    // The folds that stay apart go to the end of the working list.
    rest.insert(rest.end(), t.begin(), t.end());
    work.swap(rest);
  }
  // Needed even without a merge, since mergeset overwrites the working links of folds it may then
  // leave apart.
  relinkworking(design, work);
  design->nfolds = static_cast<int16_t>(work.size());
  if (merged) {
    // The master list is set from the working list before the clean-up and again after it, because
    // the clean-up can take out more folds.
    restorefoldlist(design);
    dropbadfoldsnamed(doc, design, 2);
    linkfolds(design);
    dropnearfolds(design, doc);
    restorefoldlist(design);
    for (zfold* f = design->workingfolds; f != nullptr; f = f->working) cleanfoldloops(doc, design, f);
  }
  // A settling pass loses no fold, but its fold lines are smoothed all the
  // same: a kink changes no fold's identity.
  dropfoldkinks(design);
}
