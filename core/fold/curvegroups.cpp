/*
 * Gathers folds that continue one another along the edge of a shared face into rows, and joins the
 * lines of a row into one chain owned by its longest fold. The field kind carries the state
 * between the steps: -1 keeps a fold out of the pairing, numbers from 11 are provisional rows, and
 * small values are the result. Grouping has to run before the faces are classified, because that
 * step reads the kinds 1 and 2 which the assembly leaves on folds and faces. Hidden folds are
 * released by walking the separate working list, where a hidden fold is shown again once its
 * curved fold has a visible one.
 */
#include "core/fold/curvegroups.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/faceloops.h"
#include "core/fold/foldjoints.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/outlinetidy.h"
#include "core/fold/sidepieces.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// Provisional row numbers start above 9 so they cannot be confused with the final kinds; whatever
// is still above 9 at the end of the grouping is reset to 0.
constexpr int kFirstNumber = 11;

zcoord_tag pt(const float p[2]) { return {p[0], p[1]}; }

// Compares each axis on its own, and strictly: offsets of 0.004 in both x and y agree at 0.005,
// although the points are about 0.0057 apart.
bool agree(zcoord_tag a, zcoord_tag b, float t) { return std::fabs(a.x - b.x) < t && std::fabs(a.y - b.y) < t; }

float dot(zcoord_tag a, zcoord_tag b) { return a.x * b.x + a.y * b.y; }

float chainlength(const zfold* f) { return f->items != nullptr ? listlength(f->items) : 0.0f; }

float chord(const zfold* f) { return pointdistance(pt(f->start), pt(f->end)); }

// Distance from the point to the chain; 1e10 for none.
float distanceto(const zitem* chain, zcoord_tag p) {
  zcoord_tag near{};
  if (chain == nullptr || nearestitem(const_cast<zitem*>(chain), p, &near, nullptr) == nullptr) return 1e10f;
  return pointdistance(p, near);
}

bool borders(const zfold* f, const zfoldface* face) {
  return face != nullptr && (f->firstface == face || f->secondface == face);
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

// For a line item the middle is taken along its length, so it lies on an arc too; for other types
// it is halfway between the ends and may lie off the item.
zcoord_tag midof(const zitem* i) {
  if (i->type == ITEM_LINE) {
    zcoord_tag p{};
    ipointonline_impl(&asline(i)->geom, asline(i)->geom.length * 0.5f, &p);
    return p;
  }
  const zcoord_tag s = startof(i), e = endof(i);
  return {(s.x + e.x) / 2, (s.y + e.y) / 2};
}

// Every item middle of s within the limit of r.
bool liesalong(const zitem* s, const zitem* r, float limit) {
  // The negated comparison also rejects a distance that is not a number. An empty s passes.
  for (const zitem* i = s; i != nullptr; i = i->next)
    if (!(distanceto(r, midof(i)) <= limit)) return false;
  return true;
}

// The unit tangent of the outline where it passes nearest the point.
zcoord_tag outlinetangent(const zitem* outline, zcoord_tag p) {
  zcoord_tag near{};
  float position = 0.0f;
  const zitem* i = nearestlinepos(outline, p, &near, &position);
  if (i == nullptr) return {1, 0};
  // On an arc the tangent is the radius direction turned by a quarter, flipped for a negative
  // sweep. With the centre at (0, 0) and the nearest point at (2, 0) it is (0, 1), or (0, -1) when
  // the sweep is negative.
  if (i->type == ITEM_LINE && asline(i)->geom.radius > 0.0f) {
    const zgeomline& g = asline(i)->geom;
    const float r = std::hypot(near.x - g.centrex, near.y - g.centrey);
    if (!(r > 0.0f)) return {1, 0};
    zcoord_tag t{-(near.y - g.centrey) / r, (near.x - g.centrex) / r};
    if (g.sweep < 0.0f) t = {-t.x, -t.y};
    return t;
  }
  const zcoord_tag s = startof(i), e = endof(i);
  const float l = std::hypot(e.x - s.x, e.y - s.y);
  return l > 0.0f ? zcoord_tag{(e.x - s.x) / l, (e.y - s.y) / l} : zcoord_tag{1, 0};
}

bool isfoldrule(int code) {
  return (code >= 2 && code <= 6) || code == 8 || code == 9 || code == 15 || code == 206 || code == 223 ||
         code == 224 || (code >= 251 && code <= 256);
}

zcoord_tag pointat(zitem* chain, float distance) {
  zcoord_tag p{};
  pointalongchain(chain, distance, &p);
  return p;
}

// The stretch of the chain between the points nearest a and b replaced by
// the items (taken over).
void putintochain(zitem* items, zitem** chain) {
  if (items == nullptr) return;
  zcoord_tag s{}, e{};
  chainends(items, &s, &e);
  float ps = 0.0f, pe = 0.0f;
  zcoord_tag near{};
  nearestitem(*chain, s, &near, &ps);
  nearestitem(*chain, e, &near, &pe);
  // Positions in falling order mean the items run against the chain. They are reversed first, so
  // that the rebuilt chain keeps one direction.
  if (ps > pe) {
    reverseitemlist(&items);
    std::swap(s, e);
  }
  // The cut at e comes first: s then still lies in the part left in the chain, and the second cut
  // separates just the stretch to be replaced.
  zitem* tail = cutchainatpoint(e, chain);
  zitem* middle = cutchainatpoint(s, chain);
  idelitemlist_impl(&middle);
  iappitemlist_impl(items, chain);
  iappitemlist_impl(tail, chain);
}

zitem* jointitem(const zitem* chain, const zitem* item) {
  zgeomline joint{};
  bridgechains(chain, item, &joint);
  const zcoord_tag a{joint.startx, joint.starty}, b{joint.endx, joint.endy};
  zlineitem* l = newlineitem(&a, &b);
  // The whole geometry is copied over the straight line made from the end points, because the
  // joint can be an arc.
  l->geom = joint;
  l->typecode = 0;
  setsidepiececlass(l, 1);
  return l;
}

// A fold's place in its row, measured along the tangent at the master's middle: p for its middle,
// lo and hi for its ends. backwards tells that its start lies further along than its end; used,
// that it has been taken into the row's line.
struct member {
  zfold* fold;
  float p, lo, hi;
  bool backwards;
  bool used;
};

// Starts with the line of the longest fold, puts in the folds lying within its span, then extends
// it forwards and backwards with the rest. Returning early leaves the provisional numbers, which
// the caller clears.
void assemble(zfolddesign* design, std::vector<zfold*>& folds) {
  // Two folds with both ends at one another's ends: the row closes on
  // itself and is left as it is.
  for (size_t i = 0; i < folds.size(); ++i)
    for (size_t j = i + 1; j < folds.size(); ++j) {
      const zfold* a = folds[i];
      const zfold* b = folds[j];
      auto near = [&](const float* q) {
        return pointdistance(pt(q), pt(a->start)) < 1.5f || pointdistance(pt(q), pt(a->end)) < 1.5f;
      };
      if (near(b->start) && near(b->end)) return;
    }
  // The strict comparison keeps the earliest fold of the list when lengths are equal.
  zfold* m = folds[0];
  for (zfold* f : folds)
    if (chainlength(f) > chainlength(m)) m = f;
  int on1 = 0, on2 = 0;
  for (zfold* f : folds) {
    f->kind = 2;
    // Saved before the master's foldkind can be changed to 2 at the end of the assembly.
    f->kindsave = f->foldkind;
    on1 += borders(f, m->firstface) ? 1 : 0;
    on2 += borders(f, m->secondface) ? 1 : 0;
  }
  // Of the master's two faces, the one bordered by more folds of the row is the common one; a tie
  // goes to the second face.
  zfoldface* common = on1 > on2 ? m->firstface : m->secondface;
  m->kind = 1;
  if (common == nullptr || common->outlineitems == nullptr) {
    for (zfold* f : folds) f->kind = 0;
    return;
  }
  const zcoord_tag origin = pt(m->mid);
  const zcoord_tag e = outlinetangent(common->outlineitems, origin);
  float total = 0.0f;
  for (zfold* f : folds) total += chainlength(f);
  // Projection on a single tangent cannot order a row that wraps around the face. With an outline
  // of 200, folds totalling 110 exceed the limit of 100 and lose their grouping.
  if (total > 0.5f * listlength(common->outlineitems)) {
    for (zfold* f : folds) f->kind = 0;
    return;
  }
  auto along = [&](zcoord_tag q) { return dot({q.x - origin.x, q.y - origin.y}, e); };
  std::vector<member> members;
  for (zfold* f : folds) {
    const float s = along(pt(f->start)), t = along(pt(f->end));
    members.push_back({f, along(pt(f->mid)), std::min(s, t), std::max(s, t), s > t, false});
  }
  std::stable_sort(members.begin(), members.end(), [](const member& a, const member& b) { return a.p < b.p; });
  for (member& x : members) {
    zfold* f = x.fold;
    f->curveface = common;
    // The face across the fold from the common one. Its kind becomes 1 at the master and 2 at the
    // other folds, and classifycurvefaces picks its faces by these values.
    f->recordedface = f->firstface == common ? f->secondface : f->firstface;
    if (f->recordedface != nullptr) f->recordedface->kind = static_cast<int16_t>(f == m ? 1 : 2);
  }
  auto copyof = [](const member& x) {
    zitem* c = icopyitemlist_impl(x.fold->items, nullptr);
    if (x.backwards) reverseitemlist(&c);
    return c;
  };
  // Looked up only after the sort, which moves the entries. The vector does not change size
  // afterwards, so pointers into it stay valid.
  member* master = nullptr;
  for (member& x : members)
    if (x.fold == m) master = &x;
  zitem* u = copyof(*master);
  master->used = true;
  float a = master->lo, b = master->hi;
  for (member& x : members) {
    // Only folds inside the master's span, with 0.005 to spare, replace a stretch of its line;
    // those reaching beyond it are left for the two loops below.
    if (x.used || !(x.lo > a - 0.005f && x.hi < b + 0.005f)) continue;
    x.used = true;
    putintochain(copyof(x), &u);
  }
  // Each round takes the unused fold with the smallest lo that reaches past b. Marking it used
  // guarantees that the loop ends, and folds already covered by the line are passed over.
  for (;;) {
    member* next = nullptr;
    for (member& x : members)
      if (!x.used && x.hi > b + 0.005f && (next == nullptr || x.lo < next->lo)) next = &x;
    if (next == nullptr || u == nullptr) break;
    next->used = true;
    zitem* c = copyof(*next);
    zcoord_tag us{}, ue{};
    chainends(u, &us, &ue);
    // On an overlap only the part beyond the line's end is kept: with the line at 0 to 40 and a
    // fold at 38 to 60, the stretch 40 to 60 is appended. A gap is filled with a joint instead.
    if (next->lo < b - 0.005f) {
      zitem* beyond = cutchainatpoint(ue, &c);
      idelitemlist_impl(&c);
      c = beyond;
    } else if (next->lo > b + 0.005f && c != nullptr) {
      zitem* j = jointitem(u, c);
      j->next = c;
      c = j;
    }
    iappitemlist_impl(c, &u);
    chainends(u, &us, &ue);
    // Measured again from the real end of the chain, since joints and cuts can place it elsewhere
    // than at the fold's hi.
    b = along(ue);
  }
  // The mirror of the loop above: the fold with the largest hi is taken, and the line so far is
  // appended to its copy, which then becomes the line.
  for (;;) {
    member* next = nullptr;
    for (member& x : members)
      if (!x.used && x.lo < a - 0.005f && (next == nullptr || x.hi > next->hi)) next = &x;
    if (next == nullptr || u == nullptr) break;
    next->used = true;
    zitem* c = copyof(*next);
    zcoord_tag us{}, ue{}, cs{}, ce{};
    chainends(u, &us, &ue);
    if (next->hi > a + 0.005f) {
      zitem* after = cutchainatpoint(us, &c);
      idelitemlist_impl(&after);
    } else if (c != nullptr) {
      chainends(c, &cs, &ce);
      if (!agree(ce, us, 0.005f)) iappitemlist_impl(jointitem(c, u), &c);
    }
    iappitemlist_impl(u, &c);
    u = c;
    chainends(u, &us, &ue);
    a = along(us);
  }
  // The master owns the joined line, so one from an earlier run is freed first.
  idelitemlist_impl(&m->items3);
  m->items3 = u;
  zcoord_tag us{}, ue{};
  chainends(u, &us, &ue);
  // A line noticeably longer than its chord counts as curved: for a chord of 100 the limit is
  // 100.02. foldscontinue looks for this value 2 on the folds of a face.
  if (listlength(u) > 1.0001f * pointdistance(us, ue) + 0.01f) m->foldkind = 2;
  (void)design;
}

}  // namespace

void dropduplicatefolds(zfolddesign* design) {
  if (design == nullptr) return;
  bool removed = false;
  for (;;) {
    // Each round searches from the head again and removes at most one fold, so no pointer into a
    // changed list is kept. A fold bent on its own ends the search, because a new round would find
    // the same pair again.
    zfold* drop = nullptr;
    zfold* prev = nullptr;
    for (zfold* a = design->foldlist; a != nullptr && drop == nullptr; a = a->masterlink) {
      for (zfold* b = a->masterlink; b != nullptr && drop == nullptr; b = b->masterlink) {
        const bool same = agree(pt(a->start), pt(b->start), 0.005f) && agree(pt(a->end), pt(b->end), 0.005f) &&
                          agree(pt(a->mid), pt(b->mid), 0.005f);
        // The two faces may be stored in either order.
        const bool sharedfaces = (a->firstface == b->firstface && a->secondface == b->secondface) ||
                                 (a->firstface == b->secondface && a->secondface == b->firstface);
        const bool behind = (a->hidden == 1 || b->hidden == 1) && sharedfaces &&
                            (distanceto(b->items, pt(a->mid)) <= 0.02f || distanceto(a->items, pt(b->mid)) <= 0.02f);
        // The fold with the higher hidden value goes, so a visible one survives its hidden double;
        // when both are equal, the later one in the list goes.
        if (same || behind) drop = b->hidden < a->hidden ? a : b;
      }
    }
    if (drop == nullptr) break;
    // A fold bent on its own is never dropped.
    if (std::fabs(drop->cutangle) > 1e-5f) break;
    // Walking the links rather than the folds lets the head be removed like any other entry.
    for (zfold** at = &design->foldlist; *at != nullptr; at = &(*at)->masterlink) {
      if (*at == drop) {
        *at = drop->masterlink;
        break;
      }
      prev = *at;
    }
    (void)prev;
    drop->masterlink = nullptr;
    freefold(drop);
    removed = true;
  }
  if (removed) {
    linkfolds(design);
    countfoldsfaces(design);
  }
}

void markshadowfolds(zfolddesign* design) {
  if (design == nullptr) return;
  // With a caliper of 0.5 the reach is 3.5.
  const float reach = 2.0f * design->caliper() + 2.5f;
  for (zfold* a = design->foldlist; a != nullptr; a = a->masterlink) {
    for (zfold* b = a->masterlink; b != nullptr; b = b->masterlink) {
      const float ca = chord(a), cb = chord(b);
      // The fold with the shorter chord is marked when its middle comes within reach of the longer
      // one's line; equal chords mark neither. The mark only excludes it from pairing and is set
      // back to 0 before the rows are assembled.
      if (ca < cb && distanceto(b->items, pt(a->mid)) < reach) a->kind = -1;
      if (cb < ca && distanceto(a->items, pt(b->mid)) < reach) b->kind = -1;
    }
  }
}

// Two folds continue one another when they share a face, point roughly the same way, and both they
// and the joint between them follow that face's outline. The answer does not depend on kind, so it
// can be asked again while rows are renumbered.
bool foldscontinue(zfolddesign* design, zfold* a, zfold* b) {
  if (design == nullptr || a == nullptr || b == nullptr || a->items == nullptr || b->items == nullptr) return false;
  zfoldface* f = nullptr;
  if (a->firstface != nullptr && borders(b, a->firstface)) f = a->firstface;
  else if (a->secondface != nullptr && borders(b, a->secondface)) f = a->secondface;
  if (f == nullptr || f->outlineitems == nullptr) return false;
  zfoldface* p = a->firstface == f ? a->secondface : a->firstface;
  zfoldface* q = b->firstface == f ? b->secondface : b->firstface;
  const zcoord_tag am = pt(a->mid), bm = pt(b->mid);
  if (p != q) {
    // Folds along an inner loop of the face's outline do not run along its
    // edge: the outline is closed into loops and the inner ones compared.
    zitem* copy = icopyitemlist_impl(f->outlineitems, nullptr);
    zholesec* inner = buildfaceloops(design->caliper(), &copy);
    zitem* holes = copyloopitems(inner);
    // Without inner loops the distance to them is 1e10, so the folds count as lying on the outer
    // edge.
    const bool outer = distanceto(f->outlineitems, am) < distanceto(holes, am) &&
                       distanceto(f->outlineitems, bm) < distanceto(holes, bm);
    idelitemlist_impl(&holes);
    idelitemlist_impl(&copy);
    CleanUpHoleSecStruct_impl(&inner);
    if (!outer) return false;
  }
  const float h = pointdistance(am, bm);
  zcoord_tag u{0, 0};
  if (h > 0.0f) u = {(bm.x - am.x) / h, (bm.y - am.y) / h};
  const zcoord_tag ad = pt(a->direction), bd = pt(b->direction);
  // Middles closer than 0.1 give no reliable direction, so the test is skipped for them. Absolute
  // values ignore which way a fold was drawn; for unit directions 0.9 allows about 26 degrees and
  // 0.65 about 49.
  if (h >= 0.1f && !(std::fabs(dot(u, ad)) > 0.9f && std::fabs(dot(u, bd)) > 0.9f && std::fabs(dot(ad, bd)) > 0.65f))
    return false;
  // Any fold of the shared face may be the curved one; a and b can both be straight.
  bool curved = false;
  for (const zfold* g = design->foldlist; g != nullptr && !curved; g = g->masterlink)
    curved = borders(g, f) && g->foldkind == 2;
  if (!curved) return false;
  // Copies, because the chains may be reversed below while the folds must keep their own lines.
  // Both are freed at the single exit, which is why the later tests set ok instead of returning.
  zitem* ac = icopyitemlist_impl(a->items, nullptr);
  zitem* bc = icopyitemlist_impl(b->items, nullptr);
  const bool ashort = listlength(ac) <= listlength(bc);
  const zitem* s = ashort ? ac : bc;
  const zitem* r = ashort ? bc : ac;
  const bool overlap = liesalong(s, r, 0.1f);
  bool ok = true;
  zgeomline joint{};
  if (!overlap) {
    // Both chains are turned to run from a towards b, so that the joint leads from the end of the
    // first to the start of the second.
    auto orient = [&](zitem** c) {
      zcoord_tag cs{}, ce{};
      chainends(*c, &cs, &ce);
      if (dot({ce.x - cs.x, ce.y - cs.y}, u) < 0.0f) reverseitemlist(c);
    };
    orient(&ac);
    orient(&bc);
    ok = bridgechains(ac, bc, &joint);
  }
  for (zitem* c : {ac, bc}) {
    if (!ok) break;
    const float l = listlength(c);
    // Sampled 1.5 in from the ends. The clamp serves short chains: at length 1 the samples fall on
    // 1 and 0, the ends themselves.
    for (float at : {1.5f, l - 1.5f})
      if (!(distanceto(f->outlineitems, pointat(c, std::clamp(at, 0.0f, l))) <= 0.1f)) ok = false;
  }
  if (ok && !overlap) {
    zcoord_tag jm{(joint.startx + joint.endx) / 2, (joint.starty + joint.endy) / 2};
    if (joint.radius > 0.0f) ipointonline_impl(&joint, joint.length * 0.5f, &jm);
    zcoord_tag near{};
    const zitem* n = nearestitem(f->outlineitems, jm, &near, nullptr);
    // A joint that leaves the outline is refused only where the nearest outline item is a fold
    // line.
    if (!(pointdistance(jm, near) <= 0.1f) && n != nullptr && n->type == ITEM_LINE && isfoldrule(asline(n)->typecode))
      ok = false;
  }
  if (ok) {
    const zitem* longer = listlength(ac) <= listlength(bc) ? bc : ac;
    const zitem* shorter = longer == bc ? ac : bc;
    zcoord_tag ls{}, le{};
    chainends(longer, &ls, &le);
    // A straight fold with the shorter one running beside it within 0.5 is a parallel pair, not a
    // continuation.
    if (listlength(longer) < pointdistance(ls, le) + 0.005f && liesalong(shorter, longer, 0.5f)) ok = false;
  }
  idelitemlist_impl(&ac);
  idelitemlist_impl(&bc);
  return ok;
}

void groupcurvedfolds(zfolddesign* design) {
  if (design == nullptr || design->facelist == nullptr || design->facelist->next == nullptr) return;
  // Kinds from an earlier run are cleared first, as the marking and numbering below only add to
  // them.
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) f->kind = 0;
  dropemptyfolds(design);
  dropduplicatefolds(design);
  markshadowfolds(design);
  int count = 0;
  for (zfold* a = design->foldlist; a != nullptr; a = a->masterlink) {
    for (zfold* b = a->masterlink; b != nullptr; b = b->masterlink) {
      if (a->kind < 0 || b->kind < 0 || !foldscontinue(design, a, b)) continue;
      // An existing number is passed on, a's before b's. If both had one, b leaves its row for
      // a's, and the folds it leaves behind are brought in by the merging pass below.
      int16_t n = a->kind >= kFirstNumber ? a->kind : b->kind >= kFirstNumber ? b->kind : 0;
      if (n == 0) n = static_cast<int16_t>(kFirstNumber + count++);
      a->kind = b->kind = n;
    }
  }
  if (count >= 2) {
    for (zfold* a = design->foldlist; a != nullptr; a = a->masterlink) {
      for (zfold* b = a->masterlink; b != nullptr; b = b->masterlink) {
        if (a->kind < kFirstNumber || b->kind < kFirstNumber || a->kind == b->kind || !foldscontinue(design, a, b))
          continue;
        // The larger number is absorbed and those above it move down, closing the gap: when 11 and
        // 12 merge, 13 becomes 12 and the count drops from 3 to 2.
        const int16_t small = std::min(a->kind, b->kind), large = std::max(a->kind, b->kind);
        for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
          if (f->kind == large) f->kind = small;
          else if (f->kind > large) --f->kind;
        }
        --count;
      }
    }
  }
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if (f->kind < 0) f->kind = 0;
  // With too many rows none is assembled, and all their numbers fall back to 0 below.
  if (count > 0 && count <= kMaxCurveGroups) {
    for (int g = kFirstNumber; g < kFirstNumber + count; ++g) {
      std::vector<zfold*> folds;
      for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
        if (f->kind == g) folds.push_back(f);
      // A row longer than the solver's table stays ungrouped.
      if (folds.empty() || folds.size() > static_cast<size_t>(kMaxCurveGroupFolds)) continue;
      assemble(design, folds);
    }
  }
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->kind > 9) f->kind = 0;
    if (f->kind == 3 || f->kind == 4) f->hidden = 0;
  }
}

bool classifycurvefaces(zfolddesign* design) {
  if (design == nullptr) return false;
  bool found = false;
  for (zfoldface* p = design->facelist; p != nullptr; p = p->next) {
    if (p->kind != 1) continue;
    std::vector<zfold*> masters;
    // Collected before any kind changes. Only a face between exactly two masters goes on.
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
      if (f->kind == 1 && borders(f, p)) masters.push_back(f);
    if (masters.size() != 2) continue;
    zfold* first = masters[0];
    zfold* second = masters[1];
    p->kind = 3;
    for (zfoldface* n = design->facelist; n != nullptr; n = n->next) {
      if (n->kind != 2) continue;
      zfold* s = nullptr;
      zfold* t = nullptr;
      // Looks on the face for a row member belonging to each of the two masters; if several match,
      // the last in the list is kept.
      for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
        if (f->kind != 2 || !borders(f, n)) continue;
        const zfold* q = nearestcurvefold(design, f);
        if (q == first) s = f;
        else if (q == second) t = f;
      }
      // The first master's member is hidden as well as reclassified, and it alone decides the
      // result; the second master's member only changes kind.
      if (s != nullptr) {
        first->kind = 3;
        if (t != nullptr) n->kind = 4;
        s->hidden = 1;
        s->hiddensave = 1;
        s->kind = 4;
        found = true;
      }
      if (t != nullptr) {
        second->kind = 3;
        t->kind = 4;
      }
    }
  }
  return found;
}

void releasehiddenfolds(zfolddesign* design) {
  if (design == nullptr) return;
  eachworking(design, [&](zfold* a) {
    if (a->kind <= 0 || a->hidden != 1) return;
    // A master stands for itself; for other folds the curved fold whose line passes nearest their
    // middle is searched. Folds without items measure 1e10 and are never chosen.
    zfold* q = a->kind == 1 ? a : nullptr;
    if (q == nullptr) {
      float best = 1e10f;
      for (zfold* f = design->workingfolds; f != nullptr; f = f->working) {
        if (f->kind != 1 && f->kind != 3) continue;
        const float d = distanceto(f->items, pt(a->mid));
        if (d < best) {
          best = d;
          q = f;
        }
      }
    }
    if (q == nullptr) return;
    // One visible fold belonging to the same curved fold is enough to show all its hidden ones; if
    // every one is hidden, they stay so. hiddensave is left untouched.
    bool shown = false;
    for (zfold* f = design->workingfolds; f != nullptr && !shown; f = f->working)
      shown = f->hidden != 1 && nearestcurvefold(design, f) == q;
    if (!shown) return;
    for (zfold* f = design->workingfolds; f != nullptr; f = f->working)
      if (f->hidden == 1 && nearestcurvefold(design, f) == q) f->hidden = 0;
  });
}
