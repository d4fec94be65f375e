/*
 * Takes a face outline as a linked chain of items and rebuilds it as clean closed loops, with runs
 * along folds pulled in. The main path, cleanfaceoutline, closes small gaps, sets holes aside,
 * insets the chain run by run, has simplifyoutline trace the loop afresh, and repeats with a
 * smaller distance while that fails. Holes are then merged into the outline or appended after it.
 * faceout only sorts out loops without insetting, and splitatcutins only divides outline edges
 * opposite a hole. Chains are owned through zitem** parameters, so most steps free the old chain
 * and put a new one in its place. Counters are shared in one file-level record.
 */
#include "core/fold/faceoutline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldmodel.h"
#include "core/fold/rangefault.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/listhelpers.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"

namespace {

// Reset at the start of cleanfaceoutline, but also counted up by simplifyoutline, so a direct call
// of that one adds to the numbers of the previous clean.
zcleanstats gstats{};

zcoord_tag startof(const zitem* it) { return itemstartpoint(it); }
zcoord_tag endof(const zitem* it) {
  zcoord_tag e{};
  itemendpt(it, &e);
  return e;
}
// The tolerance applies to each axis apart and excludes 0.005 itself: points 0.004 apart in both x
// and y match although their distance is about 0.0057.
bool same(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }
double distance(zcoord_tag a, zcoord_tag b) { return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y); }

// The point lies on the item (a straight line, or the ends of any other).
bool onitem(zcoord_tag p, const zitem* item) {
  if (item->type != ITEM_LINE) return false;
  const zgeomline& g = asline(item)->geom;
  // A positive radius marks an arc here, and for an arc only its two ends count as lying on it.
  if (g.radius > 0.0f) return same(p, startof(item)) || same(p, endof(item));
  const double dx = g.endx - g.startx, dy = g.endy - g.starty;
  const double l2 = dx * dx + dy * dy;
  // t is the foot of the perpendicular as a fraction of the line, clamped so that points past an
  // end are measured to that end. A line of no length gets t = 0, which avoids the division and
  // measures to its start.
  double t = l2 > 0 ? ((p.x - g.startx) * dx + (p.y - g.starty) * dy) / l2 : 0.0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return std::hypot(p.x - (g.startx + t * dx), p.y - (g.starty + t * dy)) < 0.005;
}

bool facefoldtype(int code) { return isfoldtype(code) != 0 || code == 101 || code == 103 || code == 108 || code == 109; }

// Items that are not lines report 0, so in cleanfaceoutline they fall into the same run as
// neighbouring lines of typecode 0.
int16_t codeof(const zitem* it) { return it->type == ITEM_LINE ? asline(it)->typecode : 0; }

// Other item types add nothing, so a chain without lines has length 0.
double chainlength(const zitem* chain) {
  double l = 0;
  for (const zitem* it = chain; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) l += asline(it)->geom.length;
  return l;
}

// The caller owns the copy and has to free it or link it into another chain.
zitem* copyof(const zitem* chain) {
  zitem* tail = nullptr;
  return icopyitemlist_impl(chain, &tail);
}

zitem* lastof(zitem* chain) {
  if (chain == nullptr) return nullptr;
  while (chain->next != nullptr) chain = chain->next;
  return chain;
}

// Links the list itself, not a copy: afterwards it belongs to the target chain and must not be
// freed on its own.
void append(zitem** to, zitem* list) {
  if (list == nullptr) return;
  if (*to == nullptr) *to = list;
  else lastof(*to)->next = list;
}

// The chain turned to start at its longest line.
void startatlongestline(zitem** chain) {
  // Only the starting point changes, not the cyclic order: A B C D with C longest becomes C D A B.
  // Of equally long lines the first wins, because the comparison is strict.
  zitem* best = nullptr;
  float longest = -1.0f;
  for (zitem* it = *chain; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE && asline(it)->geom.length > longest) {
      longest = asline(it)->geom.length;
      best = it;
    }
  if (best == nullptr || best == *chain) return;
  zitem* before = *chain;
  while (before->next != best) before = before->next;
  before->next = nullptr;
  zitem* head = best;
  lastof(head)->next = *chain;
  *chain = head;
}

// One loop followed around the items from the middle of the item.
zitem* traceloop(zitemtree* tree, const zitem* item, float tolerance, int side = 0) {
  // Path start and path end are both the item's midpoint, so the path has to come back round to
  // where it set out, leaving along the item's own tangent. The item must be a line, since its
  // geometry is read without a type check.
  zcoord_tag mid{};
  igetmidpt_impl(item, &mid);
  zcoord_tag t = {0, 0};
  const zgeomline& g = asline(item)->geom;
  itangentvec_impl(&g, &mid, &t);
  const float angle = std::atan2(t.y, t.x);
  zenviron env;
  initenviron(nullptr, tree, &env);
  zseldata all;
  iinitseldata_impl(&all);
  zcoord_tag s = mid, e = mid;
  zitem* r = followpath(env, &all, &s, angle, &e, side, 0, tolerance);
  // A failed trace is no error for the callers: the message is cleared, the partial path freed,
  // and null tells them to try another tolerance or start.
  if (!msgok()) {
    clearmsg();
    idelitemlist_impl(&r);
    return nullptr;
  }
  return r;
}

bool loopok(const zitem* loop) {
  if (loop == nullptr) return false;
  // Area is weighed against length to reject slivers. A strip 100 long and 0.004 wide has area 0.4
  // against a limit of about 1.0 and fails; long strips pass from a width of roughly 0.01. The
  // absolute value admits both directions of travel.
  return std::fabs(calcchainarea(loop)) > 0.005 * chainlength(loop);
}

// Lines at the joint of the design's section that continue it elsewhere:
// cut and crease lines of the drawn sections only, so that marks, texts and
// the 3D side's own layers do not count as a continuation.
bool attachedatjoint(zdoc_tag* doc, const zfolddesign* design, const zitem* first, const zitem* second) {
  if (doc == nullptr || design == nullptr || design->facesection == nullptr) return false;
  // The two items must be consecutive, the second starting where the first ends, since the joint
  // is read from the first alone.
  const zcoord_tag joint = endof(first);
  const zcoord_tag a = startof(first), b = endof(second);
  zseldata filter{};
  iinitseldata_impl(&filter);
  parsetypeset(&filter, "0..2,100..", "1..6,8..9,15,100,108..109,205..206,223..224,251..256,261");
  zenviron env{};
  initenviron(doc, design->facesection, &env);
  // A line of no length serves as the probe, so the search looks around the joint point only.
  zlineitem* probe = newlinexy(joint.x, joint.y, joint.x, joint.y);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zsearch* s = nullptr;
  startnearsearch(&env, probe, 0.005f, &filter, 0, &identity, 1, &s);
  bool found = false;
  while (s != nullptr && !found) {
    zitem* it = nullptr;
    nextnearitem(&s, &it);
    if (it == nullptr) break;
    if (it->type == ITEM_LINE) {
      const zcoord_tag p = startof(it), q = endof(it);
      const bool atstart = same(p, joint), atend = same(q, joint);
      if (atstart || atend) {
        const zcoord_tag other = atstart ? q : p;
        // The far end must lie more than 2.0 from the outer ends of both items. Otherwise the
        // section's own lines under the two items would count as continuations of themselves.
        found = distance(other, a) > 2.0 && distance(other, b) > 2.0;
      }
    }
    // Each item the search hands out is freed here, whether it matched or not.
    ideleteitem_impl(&it);
  }
  // Leaving the loop on a match can leave the search open, so it is ended here unless the pointer
  // is already null.
  if (s != nullptr) endsearch(&s);
  zitem* pr = probe;
  ideleteitem_impl(&pr);
  idelseldata_impl(&filter);
  if (!msgok()) clearmsg();
  return found;
}

void insetrun(zdoc_tag* doc, zfolddesign* design, float a, int code, bool fixed, zitem** run, zitem** result) {
  // The share of the distance depends on the run: 0.15 if fixed, 0.5 for fold types, none for the
  // rest. With a = 2 a fold run moves by 1.0 and a plain run stays where it is.
  double e = 0.0;
  if (fixed) {
    e = 0.15 * a;
  } else if (facefoldtype(code)) {
    e = 0.5 * a;
    const int n = countlist(*run);
    // A run of code 3 with more than three items keeps the half share only if the design's section
    // continues at every inner joint. One joint without a continuation cuts it to a tenth, so a =
    // 2 gives 0.2 instead of 1.0.
    if (code == 3 && n > 3) {
      bool all = true;
      for (zitem* it = *run; it != nullptr && it->next != nullptr && all; it = it->next)
        all = attachedatjoint(doc, design, it, it->next);
      if (!all) e = 0.1 * a;
    }
  }
  if (e > 0.0) {
    zitem* off = offsetchaincopy(static_cast<float>(-e), 0, 0, *run);
    if (!msgok()) clearmsg();
    // An offset that shrinks the run to half its length or less counts as collapsed; the run then
    // goes on without an inset.
    if (off != nullptr && chainlength(off) > 0.5 * chainlength(*run)) {
      idelitemlist_impl(run);
      *run = off;
    } else {
      idelitemlist_impl(&off);
    }
  }
  if (*result != nullptr && *run != nullptr) {
    zitem* last = lastof(*result);
    if (!same(endof(last), startof(*run))) {
      // An inset run meets its neighbours where their lines cross: both are
      // cut back to the corner rather than bridged by a spur.
      int16_t count = 0;
      intentry hits[kMaxIntEntries];
      intitems(last, *run, a, &count, hits);
      if (!msgok()) {
        clearmsg();
        count = 0;
      }
      int best = -1;
      double nearest = 0.0;
      // Of several crossings the one nearest the end of the previous run is taken, so that the
      // corner moves as little as possible.
      for (int k = 0; k < count; ++k) {
        const double d = distance(zcoord_tag{hits[k].x, hits[k].y}, endof(last));
        if (best < 0 || d < nearest) {
          best = k;
          nearest = d;
        }
      }
      // Selector 1 moves an item's end and 2 its start, so the previous run's last item and this
      // run's first item now meet in the crossing.
      if (best >= 0) {
        const zcoord_tag at{hits[best].x, hits[best].y};
        setitemend(1, &at, last);
        setitemend(2, &at, *run);
      } else if (same(startof(*run), endof(lastof(*run)))) {
        // A run closed in itself that does not cross what came before replaces it: the result is
        // emptied, and the append below makes the run its new head.
        idelitemlist_impl(result);
      } else {
        // With no crossing, a straight line of typecode 1 bridges the gap and keeps the chain
        // connected.
        zlineitem* joint = newlinexy(endof(last).x, endof(last).y, startof(*run).x, startof(*run).y);
        joint->typecode = 1;
        last->next = joint;
      }
    }
  }
  // The run now belongs to the result; clearing the caller's pointer prevents a second owner.
  append(result, *run);
  *run = nullptr;
}

}  // namespace

zcleanstats lastcleanstats() { return gstats; }

// Reports a cut-in for an item of typecode 99 or for a gap between neighbours, and on the way
// rewrites typecode 100 to 3. That is why the loop runs on after a find: stopping early would
// leave later 100s unchanged. The step from the last item back to the first is not tested.
bool hascutins(zitem* chain) {
  bool found = false;
  for (zitem* it = chain; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zlineitem* l = asline(it);
    if (l->typecode == 100) l->typecode = 3;
    if (l->typecode == 99) found = true;
    if (it->next != nullptr) {
      const zcoord_tag e = endof(it), s = startof(it->next);
      if (std::fabs(e.x - s.x) >= 0.005f || std::fabs(e.y - s.y) >= 0.005f) found = true;
    }
  }
  return found;
}

void closefacegaps(zitem* chain) {
  for (zitem* it = chain; it != nullptr; it = it->next) {
    // The last item is paired with the first, so the closing joint is treated too; a chain of one
    // item has no partner and is left alone.
    zitem* nx = it->next != nullptr ? it->next : chain;
    if (nx == it) break;
    const zcoord_tag e = endof(it), s = startof(nx);
    const double d = distance(e, s);
    // Only the end of the earlier item moves, onto the start of the next. Gaps up to 0.001 are
    // left as they are, and those of 0.01 or more are not for this step.
    if (d > 0.001 && d < 0.01) setitemend(1, &s, it);
  }
}

namespace {

void extentof(const zitem* chain, float* e) {
  // The order is min x, max x, min y, max y. An empty chain leaves the bounds inverted, which
  // makes its size hugely negative, so keeplargestfaceloop cannot choose it. Only item ends are
  // measured, not the bulge of an arc.
  e[0] = e[2] = 1e30f;
  e[1] = e[3] = -1e30f;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    for (zcoord_tag p : {startof(it), endof(it)}) {
      e[0] = std::fmin(e[0], p.x);
      e[1] = std::fmax(e[1], p.x);
      e[2] = std::fmin(e[2], p.y);
      e[3] = std::fmax(e[3], p.y);
    }
  }
}

// The middle of the loop's first item lies inside the other loop.
bool loopinside(const zitem* loop, const zitem* other) {
  if (loop == nullptr || other == nullptr) return false;
  zcoord_tag q{};
  // One point stands for the whole loop, so the answer holds only for loops that do not cross each
  // other.
  igetmidpt_impl(loop, &q);
  bool in = false;
  for (const zitem* it = other; it != nullptr; it = it->next) {
    const zcoord_tag a = startof(it), b = endof(it);
    // An edge counts only if its ends lie on different sides of the point's height. A corner
    // exactly at that height is thus not counted twice, and level edges drop out before the
    // division by b.y - a.y.
    if ((a.y > q.y) != (b.y > q.y)) {
      const double x = a.x + (q.y - a.y) * (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
      if (q.x < x) in = !in;
    }
  }
  return in;
}

}  // namespace

// Works in two modes. With holes given, loops ends up with the largest outer loop alone and holes
// receives the inner ones. With a null holes, the inner loops stay in loops, together with outer
// ones practically as large as the largest. Whatever is in neither list is freed.
void keeplargestfaceloop(zholesec** loops, zholesec** holes) {
  // Outer loops are those inside no other.
  std::vector<zholesec*> all;
  for (zholesec* r = *loops; r != nullptr; r = r->next) all.push_back(r);
  std::vector<bool> outer(all.size(), true);
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = 0; j < all.size() && outer[i]; ++j)
      if (i != j && loopinside(all[i]->items, all[j]->items)) outer[i] = false;
  zholesec* best = nullptr;
  float size = -1.0f;
  std::vector<float> sizes(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    float e[4];
    extentof(all[i]->items, e);
    // Size is width plus height of the extent, not area.
    sizes[i] = (e[1] - e[0]) + (e[3] - e[2]);
    if (outer[i] && sizes[i] > size) {
      size = sizes[i];
      best = all[i];
    }
  }
  zholesec* kept = nullptr;
  zholesec** keeptail = &kept;
  zholesec* handed = nullptr;
  zholesec** handtail = &handed;
  for (size_t i = 0; i < all.size(); ++i) {
    zholesec* r = all[i];
    // Each section is unlinked first, so that freeing it cannot take along the sections after it;
    // the vector keeps the order meanwhile.
    r->next = nullptr;
    // The factor leaves room for rounding between equal outer loops: with a largest size of 200,
    // an outer loop stays from about 199.98 up.
    const bool keep = r == best || (holes == nullptr && !(outer[i] && sizes[i] < 0.9999f * size));
    if (keep) {
      *keeptail = r;
      keeptail = &r->next;
    } else if (holes != nullptr && !outer[i]) {
      // Only holes go back: another outer loop lies off the face and is
      // dropped with the cut-ins that reached it.
      *handtail = r;
      handtail = &r->next;
    } else {
      CleanUpHoleSecStruct_impl(&r);
    }
  }
  *loops = kept;
  if (holes != nullptr) *holes = handed;
}

void faceout(zitem** outline) {
  limitcheck(outline != nullptr && *outline != nullptr, "faceout");
  // Kept as the fallback, should no closed loop come out of the items.
  zitem* keep = copyof(*outline);
  delitemsoftype(99, outline);
  closeoutlinegaps(*outline, 0.025f);
  zholesec* loops = nullptr;
  chainstoloops(false, 0, true, *outline, &loops);
  if (!msgok()) clearmsg();
  // Closed loops only, at most 101 of them: the smallest go.
  std::vector<zholesec*> closed;
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    const zitem* last = lastof(r->items);
    if (last != nullptr && same(endof(last), startof(r->items))) closed.push_back(r);
  }
  std::sort(closed.begin(), closed.end(), [](const zholesec* a, const zholesec* b) {
    return std::fabs(calcchainarea(a->items)) > std::fabs(calcchainarea(b->items));
  });
  // Sorted by falling area, so the cut takes the smallest. The vector only borrows its sections:
  // those dropped are still in loops and are freed with it below, which is why the survivors are
  // copied first.
  if (closed.size() > 101) closed.resize(101);
  zitem* joined = nullptr;
  for (zholesec* r : closed) append(&joined, copyof(r->items));
  CleanUpHoleSecStruct_impl(&loops);
  idelitemlist_impl(outline);
  if (joined == nullptr) {
    *outline = keep;
  } else {
    *outline = joined;
    idelitemlist_impl(&keep);
  }
  limitcheck(*outline != nullptr, "faceout");
  // Outer loops smaller than the largest go; holes stay.
  chainstoloops(false, 0, true, *outline, &loops);
  if (!msgok()) clearmsg();
  keeplargestfaceloop(&loops, nullptr);
  zitem* result = nullptr;
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    zitem* items = copyof(r->items);
    // Merging is done loop by loop, before appending, so that items of different loops are never
    // joined.
    mergechain(items, 0, 0.02f);
    append(&result, items);
  }
  CleanUpHoleSecStruct_impl(&loops);
  idelitemlist_impl(outline);
  *outline = result;
}

// Takes over the chain and leaves null if no loop can be traced; cleanfaceoutline reads that null
// as a sign to try a smaller distance. Otherwise the chain becomes one traced loop, and items that
// belong to none are freed.
void simplifyoutline(zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  ++gstats.traces;
  zitem* work = *chain;
  *chain = nullptr;
  std::vector<zitem*> loops;
  zcoord_tag firststart{};
  double firstarea = 0.0;
  zitem* startcopy = nullptr;
  // At most four loops are collected, each traced from what the earlier ones left over.
  for (int round = 0; round < 4 && work != nullptr; ++round) {
    const zitem* longest = nullptr;
    const zitem* reserve = nullptr;
    const zitem* longestfold = nullptr;
    for (const zitem* it = work; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      const float l = asline(it)->geom.length;
      if (facefoldtype(codeof(it))) {
        if (longestfold == nullptr || l > asline(longestfold)->geom.length) longestfold = it;
      } else if (longest == nullptr || l > asline(longest)->geom.length) {
        // The dethroned longest line becomes the reserve, so reserve holds the second longest line
        // that is no fold.
        reserve = longest;
        longest = it;
      } else if (reserve == nullptr || l > asline(reserve)->geom.length) {
        reserve = it;
      }
    }
    const zitem* start = longest;
    // A fold line is a start only if no other line exists or it is more than five times as long:
    // against a plain line of 10, a fold of 51 is chosen and one of 50 is not.
    if (longestfold != nullptr && (start == nullptr || asline(longestfold)->geom.length > 5 * asline(start)->geom.length))
      start = longestfold;
    if (start == nullptr) break;
    zitemtree* tree = nullptr;
    // The tree gets a copy because it is deleted with its items, while work is still needed to
    // sort out the used ones.
    treeadditems(getcurdoc(), copyof(work), 0, &tree);
    zitem* loop = nullptr;
    // The tightest tolerance that gives a usable loop wins; wider ones are tried only after a
    // failure.
    for (float tol : {0.01f, 0.1f, 0.25f}) {
      loop = traceloop(tree, start, tol);
      if (loopok(loop)) break;
      idelitemlist_impl(&loop);
    }
    if (loop == nullptr && reserve != nullptr) {
      loop = traceloop(tree, reserve, 0.01f);
      if (!loopok(loop)) idelitemlist_impl(&loop);
    }
    ideletetree_impl(&tree);
    if (loop == nullptr) break;
    const double area = std::fabs(calcchainarea(loop));
    if (loops.empty()) {
      firststart = startof(loop);
      firstarea = area;
      // Copied because the start item is about to leave work and be freed, while the joint trace
      // at the end still needs it.
      startcopy = icopyitem_impl(start);
      // Later loops must exceed a tenth of the first one's area: after a first loop of 500, one of
      // 50 is dropped and ends the search.
      startcopy->next = nullptr;
    } else if (!(area > 0.1 * firstarea)) {
      idelitemlist_impl(&loop);
      break;
    }
    // The loop's items leave the chain.
    zitem* rest = nullptr;
    for (zitem* it = work; it != nullptr;) {
      zitem* next = it->next;
      it->next = nullptr;
      bool used = false;
      const zcoord_tag mid = [&] {
        zcoord_tag m{};
        igetmidpt_impl(it, &m);
        return m;
      }();
      for (const zitem* l = loop; l != nullptr && !used; l = l->next) {
        zcoord_tag q{};
        igetmidpt_impl(l, &q);
        // A traced loop consists of new items, so use is judged by position: midpoints closer than
        // 0.1, or the same two ends in either direction.
        used = distance(q, mid) < 0.1 || (same(startof(l), startof(it)) && same(endof(l), endof(it))) ||
               (same(startof(l), endof(it)) && same(endof(l), startof(it)));
      }
      if (used) idelitemlist_impl(&it);
      else append(&rest, it);
      it = next;
    }
    work = rest;
    loops.push_back(loop);
  }
  idelitemlist_impl(&work);
  (void)firststart;
  if (loops.empty()) {
    idelitemlist_impl(&startcopy);
    return;
  }
  zitem* result = loops[0];
  if (loops.size() > 1) {
    // Every pair of loops joined between their nearest item ends, and the
    // whole traced again from where the first loop started.
    zitem* all = nullptr;
    bool joinedany = false;
    for (size_t i = 0; i < loops.size(); ++i)
      for (size_t j = i + 1; j < loops.size(); ++j) {
        double best = 1e300;
        zcoord_tag a{}, b{};
        for (const zitem* p = loops[i]; p != nullptr; p = p->next)
          for (const zitem* q = loops[j]; q != nullptr; q = q->next) {
            const double d = distance(endof(p), endof(q));
            if (d < best) {
              best = d;
              a = endof(p);
              b = endof(q);
            }
          }
        // Loops that already touch need no connecting line.
        if (best > 0.005) {
          zlineitem* c = newlinexy(a.x, a.y, b.x, b.y);
          c->typecode = 1;
          append(&all, c);
          joinedany = true;
        }
      }
    zitem* traced = nullptr;
    if (joinedany && startcopy != nullptr) {
      for (zitem* l : loops) append(&all, copyof(l));
      zitemtree* tree = nullptr;
      treeadditems(getcurdoc(), all, 0, &tree);
      // The tree owns these items now; without the reset they would be freed a second time below.
      all = nullptr;
      // Round the outside of them all: the rightmost way at every joint.
      traced = traceloop(tree, startcopy, 0.01f, 1);
      ideletetree_impl(&tree);
      if (!loopok(traced)) idelitemlist_impl(&traced);
    }
    idelitemlist_impl(&all);
    if (traced != nullptr) {
      // Frees the first loop, which result still points to. If the joint trace failed, that first
      // loop stays the result.
      idelitemlist_impl(&result);
      result = traced;
    }
  }
  // Starts at 1 because the first loop is either the result or already freed.
  for (size_t i = 1; i < loops.size(); ++i) idelitemlist_impl(&loops[i]);
  idelitemlist_impl(&startcopy);
  mergeandclose(&result, 0.02f, 0);
  if (!msgok()) clearmsg();
  *chain = result;
}

void cleanfaceoutline(zdoc_tag* doc, zfolddesign* design, float r, zitem** outline) {
  gstats = zcleanstats{};
  if (outline == nullptr || *outline == nullptr) return;
  // The drawn outline carries no bridges: their shares go before the
  // items are moved and copied.
  clearlistbridges(*outline);
  // Both closing steps must come before hascutins, which would take any small gap left over for a
  // cut-in.
  closefacegaps(*outline);
  closeoutlinegaps(*outline, 0.015f);
  const bool c = hascutins(*outline);
  // All work is done on copies; the caller's outline is replaced only near the end, so it can
  // still serve as a fallback here.
  zitem* m = copyof(*outline);
  zholesec* holes = nullptr;
  if (c) {
    delitemsoftype(99, &m);
    zholesec* loops = nullptr;
    chainstoloops(false, 0, true, m, &loops);
    if (!msgok()) clearmsg();
    keeplargestfaceloop(&loops, &holes);
    idelitemlist_impl(&m);
    if (loops != nullptr) m = copyof(loops->items);
    CleanUpHoleSecStruct_impl(&loops);
    // If less than 0.5 of line length survives the loop selection, the whole outline is used
    // instead.
    if (m == nullptr || chainlength(m) < 0.5) {
      idelitemlist_impl(&m);
      m = copyof(*outline);
    }
  }
  startatlongestline(&m);
  zitem* result = nullptr;
  // Each round starts again from m with nine tenths of the previous distance: 1.0, 0.9, 0.81, down
  // to about 0.135 in the twentieth. The lower bound of 0.005 is thus reached only from a start
  // below about 0.04.
  double d = r;
  for (int round = 0; round < 20; ++round) {
    ++gstats.rounds;
    zitem* work = copyof(m);
    idelitemlist_impl(&result);
    while (work != nullptr) {
      // A run is the longest stretch of neighbours with one typecode; it is cut out of work and
      // handed to insetrun, which joins it to the result.
      zitem* run = work;
      zitem* last = work;
      while (last->next != nullptr && codeof(last->next) == codeof(run)) last = last->next;
      work = last->next;
      last->next = nullptr;
      insetrun(doc, design, static_cast<float>(d), codeof(run), false, &run, &result);
    }
    if (result != nullptr && !same(endof(lastof(result)), startof(result))) {
      zlineitem* close = newlinexy(endof(lastof(result)).x, endof(lastof(result)).y, startof(result).x, startof(result).y);
      close->typecode = 1;
      lastof(result)->next = close;
    }
    const bool degenerate = result == nullptr || std::fabs(calcchainarea(result)) < 0.005 * chainlength(result);
    // During the first six rounds a degenerate chain goes straight to a smaller distance. From the
    // seventh on it is traced all the same, since the trace may still find a loop in it.
    if (!(degenerate && gstats.rounds < 7)) {
      simplifyoutline(&result);
      if (result != nullptr) break;
    }
    d *= 0.9;
    if (d < 0.005) {
      // The distance is now too small to matter: the loop is taken without insets, and the
      // counters record it as untouched.
      idelitemlist_impl(&result);
      result = copyof(m);
      gstats.untouched = true;
      break;
    }
  }
  if (result != nullptr) {
    // The insets may cross one another where a run was pulled in past its
    // neighbour: the crossings become joints, the order of the chain kept.
    zitemtree* tree = nullptr;
    treeadditems(getcurdoc(), result, 0, &tree);
    // The items belong to the tree from here until gettreeitems hands them back, split at their
    // crossings. The tree is then let go with releasetree, not with ideletetree_impl as where its
    // items are unwanted.
    result = nullptr;
    if (tree != nullptr) {
      intersecttrees(tree, tree, 0.005f);
      if (!msgok()) clearmsg();
      gettreeitems(tree, &result);
      releasetree(&tree);
      unmarkitemtypes(result);
      rechainitems(&result);
    }
  }
  // Reached with null when all rounds failed or the tree gave nothing back; the loop without
  // insets is used then.
  if (result == nullptr) result = copyof(m);
  idelitemlist_impl(&m);
  idelitemlist_impl(outline);
  *outline = result;
  if (c && holes != nullptr) {
    zitem* kept = nullptr;
    bool merged = false;
    for (zholesec* h = holes; h != nullptr; h = h->next) {
      bool touches = false;
      // A hole meets the outline where its items touch or cross it.
      for (const zitem* it = h->items; it != nullptr && !touches; it = it->next)
        for (const zitem* o = *outline; o != nullptr && !touches; o = o->next) {
          // The end test comes first and spares the intersection for items that simply touch.
          touches = onitem(startof(it), o) || onitem(endof(it), o);
          if (touches) break;
          int16_t count = 0;
          intentry hits[kMaxIntEntries];
          intitems(it, o, 0.005f, &count, hits);
          if (!msgok()) {
            clearmsg();
            count = 0;
          }
          touches = count > 0;
        }
      zitem* items = copyof(h->items);
      if (touches) {
        // Typecodes from 30000 up lose that offset once the hole becomes part of the outline:
        // 30003 turns into 3.
        for (zitem* it = items; it != nullptr; it = it->next)
          if (it->type == ITEM_LINE && asline(it)->typecode > 29999) asline(it)->typecode -= 30000;
        append(outline, items);
        // Traces outline and hole together into one loop, so holes handled later are tested
        // against the merged shape.
        simplifyoutline(outline);
        merged = true;
      } else {
        // Separate holes are held back until the loop is over. Appended at once, they would be
        // swallowed or freed by the trace for a later hole.
        append(&kept, items);
      }
    }
    (void)merged;
    CleanUpHoleSecStruct_impl(&holes);
    append(outline, kept);
    rechainitems(outline);
  }
}

namespace {

// Splits the straight item at the point into two items, the copy after it.
void splitlineat(zitem* item, zcoord_tag p) {
  // The copy carries over all attributes of the item, which must be a line. The first item keeps
  // its address, so pointers held by callers stay valid, and both lengths are recalculated for the
  // new ends.
  zitem* copy = icopyitem_impl(item);
  zlineitem* a = asline(item);
  zlineitem* b = asline(copy);
  a->geom.endx = b->geom.startx = p.x;
  a->geom.endy = b->geom.starty = p.y;
  calcitemlength(a);
  calcitemlength(b);
  copy->next = item->next;
  item->next = copy;
}

// From the point, straight down (dir -1) or up (dir 1): the farthest
// straight item running across its x the way the outline's bottom (left to
// right) or top (right to left) runs, split there when the crossing lies
// more than 0.2 from both its ends. The farthest is the outline's own edge,
// not the edge of a hole that lies in between.
void castandsplit(zitem* outline, zcoord_tag p, int dir) {
  zitem* hit = nullptr;
  zcoord_tag at{};
  // Crossings closer than 0.005 are ignored, so an edge through the point itself is not hit.
  double best = 0.005;
  for (zitem* it = outline; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE || !(asline(it)->geom.radius < 0.0f)) continue;
    const zgeomline& g = asline(it)->geom;
    // The strict comparisons rule out upright items and those merely ending at this x, so the
    // division below is never by zero.
    const bool along = dir < 0 ? g.startx < p.x && g.endx > p.x : g.startx > p.x && g.endx < p.x;
    if (!along) continue;
    // Only an item with an end beyond the best crossing so far can cross
    // farther out.
    const double reach = dir < 0 ? p.y - std::fmin(g.starty, g.endy) : std::fmax(g.starty, g.endy) - p.y;
    if (!(reach > best)) continue;
    // Downwards from (5, 6), an item from (0, 0) to (10, 2) gives t = 0.5, y = 1 and a gap of 5.
    const double t = (p.x - g.startx) / (static_cast<double>(g.endx) - g.startx);
    const double y = g.starty + t * (static_cast<double>(g.endy) - g.starty);
    const double gap = dir < 0 ? p.y - y : y - p.y;
    if (!(gap > best)) continue;
    best = gap;
    hit = it;
    at = {p.x, static_cast<float>(y)};
  }
  if (hit == nullptr) return;
  if (distance(at, startof(hit)) > 0.2 && distance(at, endof(hit)) > 0.2) splitlineat(hit, at);
}

}  // namespace

// Looks for two items of typecode 99 where the later one ends at the start of the earlier; the
// items between them are the loop that the cut-in reaches. From that loop's extreme points the
// outline is split below the lowest such pair and above the highest.
void splitatcutins(zitem** outline) {
  if (outline == nullptr || *outline == nullptr) return;
  std::vector<zitem*> cuts;
  for (zitem* it = *outline; it != nullptr; it = it->next)
    if (codeof(it) == 99) cuts.push_back(it);
  // Lowest and highest are judged by where the earlier cut starts. With a single pair both are the
  // same, and it is cast in both directions.
  zitem* low[2] = {nullptr, nullptr};
  zitem* high[2] = {nullptr, nullptr};
  for (size_t i = 0; i < cuts.size(); ++i)
    for (size_t j = i + 1; j < cuts.size(); ++j) {
      if (!same(endof(cuts[j]), startof(cuts[i]))) continue;
      const float y = startof(cuts[i]).y;
      if (low[0] == nullptr || y < startof(low[0]).y) {
        low[0] = cuts[i];
        low[1] = cuts[j];
      }
      if (high[0] == nullptr || y > startof(high[0]).y) {
        high[0] = cuts[i];
        high[1] = cuts[j];
      }
    }
  for (int pass = 0; pass < 2; ++pass) {
    zitem** pair = pass == 0 ? low : high;
    if (pair[0] == nullptr) continue;
    const int dir = pass == 0 ? -1 : 1;
    // The segment of the smallest start x between the two cut-ins.
    zitem* leftmost = nullptr;
    for (zitem* it = pair[0]->next; it != nullptr && it != pair[1]; it = it->next)
      if (leftmost == nullptr || startof(it).x < startof(leftmost).x) leftmost = it;
    std::vector<zcoord_tag> points;
    bool have = false;
    zcoord_tag pick{};
    for (zitem* it = pair[0]->next; it != nullptr && it != pair[1]; it = it->next) {
      // The leftmost item and any further cut-in each close the current stretch, and every stretch
      // yields one point: its lowest end for the downward pass, its highest for the upward one.
      if (it == leftmost || codeof(it) == 99) {
        if (have) points.push_back(pick);
        have = false;
        if (codeof(it) == 99) continue;
      }
      const zcoord_tag e = endof(it);
      if (!have || (dir < 0 ? e.y < pick.y : e.y > pick.y)) pick = e;
      have = true;
    }
    if (have) points.push_back(pick);
    // Casting waits until the walk is done, because a split inserts items into the chain being
    // walked.
    for (zcoord_tag p : points) castandsplit(*outline, p, dir);
  }
}
