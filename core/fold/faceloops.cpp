/*
 * Cleans up a chain of outline items and sorts it into one outline and its separate holes.
 * Snapping, removal of short items, hook and zigzag removal and collinear merging run first, since
 * each changes which joints the next one sees. The result is then formed into loops: one loop of
 * class 1 replaces the caller's list and the rest are returned as holes. Holes that touch the
 * outline are finally spliced into it, so they are missing from the returned loops.
 */
#include "core/fold/faceloops.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/fold/outlinehelpers.h"
#include "core/geom/chainpos.h"
#include "core/geom/congruence.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/samplegeom.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"
#include "korvid/context.h"

namespace {

using samplegeom::endof;
using samplegeom::isline;
using samplegeom::rulecode;
using samplegeom::startof;

// An arc needs both a positive radius and a non-zero sweep; a line with radius -1 is straight
// whatever its sweep.
bool straight(const zitem* i) { return isline(i) && !(asline(i)->geom.radius > 0.0f && asline(i)->geom.sweep != 0.0f); }

// Position along and signed distance from the item's line (its circle for
// an arc).
void project(const zitem* on, zcoord_tag p, float* position, float* distance) {
  zcoord_tag n{};
  iprojpoint_impl(p, &asline(on)->geom, &n, position, distance);
}

// Straight lines carry a negative radius.
void setstraight(zgeomline* g, const zcoord_tag* a, const zcoord_tag* b) {
  *g = zgeomline{};
  g->startx = a->x;
  g->starty = a->y;
  g->endx = b->x;
  g->endy = b->y;
  g->radius = -1.0f;
  g->length = std::hypot(b->x - a->x, b->y - a->y);
}

// Replaces only the geometry, so the item keeps its rule and its place in the list.
void makestraight(zitem* i, zcoord_tag a, zcoord_tag b) { setstraight(&asline(i)->geom, &a, &b); }

// Each end closer than 0.01 to the next item's start (the first's for the
// last) is moved onto it.
void snapjoints(zitem* list) {
  for (zitem* r = list; r != nullptr; r = r->next) {
    zitem* s = r->next != nullptr ? r->next : list;
    if (s == r || isfullcircle(r) || isfullcircle(s)) continue;
    const zcoord_tag e = endof(r), b = startof(s);
    const float d = std::hypot(e.x - b.x, e.y - b.y);
    // The end of r moves, not the start of s, so the next joint is still measured from unchanged
    // start points.
    if (d < 0.01f && d > 0.0f) setitemend(1, &b, r);
  }
}

// Frees from..to inclusive. The link after "to" is cut first, so callers must save to->next
// beforehand and relink the predecessor afterwards.
void freerun(zitem* from, zitem* to) {
  to->next = nullptr;
  idelitemlist_impl(&from);
}

float cutlength(const zitem* list) {
  float s = 0.0f;
  for (; list != nullptr; list = list->next)
    if (rulecode(list) == 1) s += itemlength(list);
  return s;
}

float loopscutlength(const zholesec* loops) {
  float s = 0.0f;
  for (; loops != nullptr; loops = loops->next) s += cutlength(loops->items);
  return s;
}

}  // namespace

// Takes over the items: they go into a tree that is deleted here, so the caller must drop its
// pointer. Gap items and totals are discarded. The caller frees the returned loops with
// CleanUpHoleSecStruct_impl.
zholesec* loopsof(zdoc_tag* doc, zitem* items, float tolerance, int mode, int step) {
  zitemtree* tree = nullptr;
  treeadditems(doc, items, step, &tree);
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  if (tree != nullptr) formloops(mode, tolerance, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  ideletetree_impl(&tree);
  idelitemlist_impl(&gaps);
  return loops;
}

// The first of equally long items wins; an empty list gives null.
zitem* longestchainitem(zitem* first) {
  zitem* best = nullptr;
  float length = -1.0f;
  for (zitem* i = first; i != nullptr; i = i->next) {
    const float l = itemlength(i);
    if (l > length) {
      length = l;
      best = i;
    }
  }
  return best;
}

// Joins neighbours of the same rule when at least one is shorter than shortlen, wrapping from the
// last item to the first. With t 0.015, a 0.3 piece running on into a 10 long line becomes one
// line of about 10.3.
void mergecollinear(zitem** list, float t, float shortlen) {
  if (list == nullptr || *list == nullptr) return;
  for (zitem* r = *list; r != nullptr; r = r->next) {
    zitem* s = r->next != nullptr ? r->next : *list;
    if (s == r || !isline(r) || !isline(s)) continue;
    const float lr = itemlength(r), ls = itemlength(s);
    if (!(lr < shortlen || ls < shortlen) || !(lr > 0.0001f) || !(ls > 0.0001f) || rulecode(r) != rulecode(s))
      continue;
    const zcoord_tag rs = startof(r), re = endof(r), ss = startof(s), se = endof(s);
    if (!(pointdistance(re, ss) < t)) continue;
    float pos = 0.0f, d = 0.0f;
    // The longer item gives the more reliable direction, so the far end of the shorter one is
    // measured against it.
    if (lr > ls) project(r, se, &pos, &d);
    else project(s, rs, &pos, &d);
    if (!(std::fabs(d) < t)) continue;
    project(r, se, &pos, &d);
    // The end of s must lie beyond the end of r; a piece that doubles back is not merged.
    if (!(pos > lr)) continue;
    zgeomline chord{};
    setstraight(&chord, &rs, &se);
    zcoord_tag n{};
    iprojpoint_impl(re, &chord, &n, &pos, &d);
    if (!(std::fabs(d) < t)) continue;
    makestraight(r, rs, se);
    // Zero length marks s for the deletion after the loop, so the list is not relinked while it is
    // being walked.
    asline(s)->geom.length = 0.0f;
  }
  deleteshortitems(list, nullptr, 0.005f);
}

// Five straight items in a row become one line when their ends stay within 0.005 of the chord and
// never run backwards along it. For a = 1 each may be at most 0.3 long, and only one may be
// shorter than 0.1. The first item is reused, so the list head stays valid.
void straightenzigzags(zitem* first, float a) {
  for (zitem* p = first; p != nullptr; p = p->next) {
    zitem* run[5] = {p, nullptr, nullptr, nullptr, nullptr};
    bool full = true;
    for (int k = 1; k < 5 && full; ++k) {
      run[k] = run[k - 1]->next;
      full = run[k] != nullptr;
    }
    // Runs do not wrap round the list end, so with fewer than five items left nothing more can
    // match.
    if (!full) return;
    zgeomline line{};
    const zcoord_tag from = startof(p), to = endof(run[4]);
    setstraight(&line, &from, &to);
    if (!(line.length > 0.0f)) continue;
    bool ok = true;
    int tiny = 0;
    float last = 0.0f;
    for (zitem* i : run) {
      if (!straight(i) || rulecode(i) == 99 || itemlength(i) > 0.3f * a) {
        ok = false;
        break;
      }
      zcoord_tag n{};
      float pos = 0.0f, d = 0.0f;
      iprojpoint_impl(endof(i), &line, &n, &pos, &d);
      if (!(std::fabs(d) < 0.005f) || pos < last) {
        ok = false;
        break;
      }
      last = pos;
      if (itemlength(i) < 0.1f * a) ++tiny;
    }
    if (!ok || tiny > 1) continue;
    zitem* after = run[4]->next;
    makestraight(p, from, to);
    freerun(run[1], run[4]);
    p->next = after;
  }
}

// A hook is a short cut line followed by items running back or on along it; r is kept and ends
// where the last of them ended. For w = 0.5, r and q must be shorter than 0.75, and the end points
// must lie between -0.2 and 0.75 along r.
void absorbhooks(zitem** list, float w) {
  if (list == nullptr || *list == nullptr) return;
  const float wide = std::max(w, 0.2f), lo = 0.4f * wide, hi = 1.5f * wide;
  // The scan does not wrap round, so a hook lying across the list's start would be missed.
  startatlongest(list);
  const auto cut = [](const zitem* i) { return isline(i) && (rulecode(i) == 1 || rulecode(i) == 261); };
  const auto along = [&](const zitem* r, zcoord_tag p) {
    float pos = 0.0f, d = 0.0f;
    project(r, p, &pos, &d);
    return std::fabs(d) < 0.025f && pos > -lo && pos < hi;
  };
  zitem* r = *list;
  while (r != nullptr && r->next != nullptr) {
    zitem* q = r->next;
    if (!(cut(r) && cut(q) && itemlength(r) < hi && itemlength(q) < hi && along(r, endof(q)) && along(r, startof(q)))) {
      r = q;
      continue;
    }
    zitem* last = q;
    while (last->next != nullptr && along(r, startof(last->next)) && along(r, endof(last->next))) last = last->next;
    const zcoord_tag e = endof(last);
    zitem* after = last->next;
    freerun(q, last);
    setitemend(1, &e, r);
    // r is not advanced: with its new end it is tested again against the item that now follows.
    // Each pass frees at least one item, so this ends.
    r->next = after;
  }
}

zholesec* buildfaceloops(float width, zitem** list) {
  if (list == nullptr || *list == nullptr) return nullptr;
  snapjoints(*list);
  deleteshortitems(list, nullptr, 0.005f);
  if (width > 0.01f) {
    absorbhooks(list, width);
    straightenzigzags(*list, width);
  }
  mergecollinear(list, 0.015f, 0.5f);
  delitemsoftype(99, list);
  if (*list == nullptr) return nullptr;
  // Loop forming uses up the list; this copy feeds the second attempt and serves as the outline if
  // no class 1 loop comes out.
  zitem* kept = icopyitemlist_impl(*list, nullptr);
  const float s1 = cutlength(kept);
  zitem* others = nullptr;
  zitem* otherstail = nullptr;
  for (zitem* i = *list; i != nullptr; i = i->next)
    if (rulecode(i) != 1) {
      zitem* next = i->next;
      // Unlinked for a moment so that the list copy takes this one item only.
      i->next = nullptr;
      zitem* c = icopyitemlist_impl(i, nullptr);
      i->next = next;
      if (otherstail == nullptr) others = c;
      else otherstail->next = c;
      otherstail = c;
    }
  zholesec* loops = loopsof(getcurdoc(), *list, 0.005f, 7);
  *list = nullptr;
  // With 400 of cut length, loops holding 399.97 pass, while 399.90 triggers the second attempt.
  if (s1 - 0.05f > loopscutlength(loops)) {
    // Cut length went missing at the close tolerance: a looser one.
    CleanUpHoleSecStruct_impl(&loops);
    loops = loopsof(getcurdoc(), icopyitemlist_impl(kept, nullptr), 0.01f, 7);
  }
  clearmsg();
  zholesec* outer = nullptr;
  for (zholesec** at = &loops; *at != nullptr;) {
    zholesec* l = *at;
    if (l->cls != 1) {
      at = &l->next;
      continue;
    }
    *at = l->next;
    l->next = nullptr;
    // If several loops have class 1, the last one in the list becomes the outline.
    if (outer != nullptr) deleteloop(&outer);
    outer = l;
  }
  *list = outer != nullptr ? loopstoitems(outer) : nullptr;
  if (*list == nullptr) *list = kept;
  else idelitemlist_impl(&kept);
  // The loops formed lose the rule types other than cut; the items kept
  // aside hand theirs back.
  for (zitem* i = *list; i != nullptr; i = i->next)
    for (const zitem* n = others; n != nullptr; n = n->next)
      if (sameitemtol(i, n, 0.005f)) {
        samplegeom::setrule(i, rulecode(n));
        break;
      }
  idelitemlist_impl(&others);
  // Holes touching the outline become part of it, running in and out at
  // the touching point.
  for (;;) {
    // One hole is joined per round, then the search restarts, because the grown outline may now
    // touch another hole. Only start points of hole items are tested.
    zholesec* touching = nullptr;
    zcoord_tag at{};
    for (zholesec* l = loops; l != nullptr; l = l->next)
      for (const zitem* i = l->items; i != nullptr; i = i->next) {
        const zcoord_tag p = startof(i);
        zcoord_tag n{};
        if (nearestitem(*list, p, &n, nullptr) == nullptr) continue;
        if (std::fabs(n.x - p.x) < 0.005f && std::fabs(n.y - p.y) < 0.005f) {
          touching = l;
          at = n;
        }
      }
    if (touching == nullptr) return loops;
    for (zholesec** l = &loops; *l != nullptr; l = &(*l)->next)
      if (*l == touching) {
        *l = touching->next;
        break;
      }
    // Detached first, so that only this loop is turned into items.
    touching->next = nullptr;
    zitem* hole = loopstoitems(touching);
    splitchainatpoint(at, &hole);
    zitem* longest = longestchainitem(*list);
    // Noted before the outline is split at the touching point, since that split may cut the
    // longest item in two.
    const zcoord_tag restart = longest != nullptr ? startof(longest) : at;
    splitchainatpoint(at, list);
    zitem* tail = *list;
    while (tail != nullptr && tail->next != nullptr) tail = tail->next;
    if (tail != nullptr) tail->next = hole;
    else *list = hole;
    splitchainatpoint(restart, list);
  }
}

// Works on a copy, so the face keeps its own outline; the caller owns the result. Separate holes
// are freed, but those touching the outline remain part of it. Without a design the width is 0,
// which skips the hook and zigzag steps.
zitem* faceloopcopy(const zfoldface* face, const zfolddesign* design) {
  if (face == nullptr || face->outlineitems == nullptr) return nullptr;
  zitem* list = icopyitemlist_impl(face->outlineitems, nullptr);
  zholesec* holes = buildfaceloops(design != nullptr ? design->caliper() : 0.0f, &list);
  CleanUpHoleSecStruct_impl(&holes);
  return list;
}
