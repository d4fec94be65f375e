/*
 * Finds the ordered faces a tear runs through, each stored as a step with the fold that leads on
 * to the next face. findtearpath settles the start and end, then lets followtearstrip follow
 * marked faces or, failing that, walks from face to face over shared folds toward the end face.
 * The candidate path must pass the fold angle test and, when unmarked, the area test before it is
 * kept. The stages share one tear record: each reads the points and direction left by the one
 * before and may overwrite them, so their order matters. The tab length comes last because it
 * needs the stored chain and the final direction.
 */
#include "core/fold/tearpath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/displaydata.h"
#include "core/fold/faceparts.h"
#include "core/fold/foldtransform.h"
#include "core/fold/foldscene.h"
#include "core/fold/tearaway.h"
#include "core/fold/tearends.h"
#include "core/geom/bridgedpieces.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

// Coordinates closer than this count as the same place; unit also uses it as the shortest distance
// that still has a direction.
constexpr float kSame = 0.005f;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
int ruleof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }
float gap(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
zcoord_tag pt(const float p[2]) { return {p[0], p[1]}; }

// Points closer than kSame give the zero vector instead of a division by almost nothing, and
// followtearstrip tests for that result. From (0,0) to (3,4) the distance is 5 and the result
// (0.6, 0.8).
zcoord_tag unit(zcoord_tag from, zcoord_tag to) {
  const float d = gap(from, to);
  if (d < kSame) return {0, 0};
  return {(to.x - from.x) / d, (to.y - from.y) / d};
}

// Items other than lines add nothing, and an empty chain has length 0.
float chainlen(const zitem* chain) {
  float total = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (isline(i)) total += asline(i)->geom.length;
  return total;
}

// A chain without lines yields INFINITY, so a test such as "within 2.2" fails for it without a
// special case.
float distanceto(const zitem* chain, zcoord_tag p) {
  float best = INFINITY;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (isline(i)) best = std::fmin(best, nearestonitem(i, p, nullptr, nullptr));
  return best;
}

// The tolerance is applied to x and y separately, so it is a small square around the point and not
// a circle.
bool onchain(const zitem* chain, zcoord_tag p) {
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    zcoord_tag q{};
    nearestonitem(i, p, &q, nullptr);
    if (std::fabs(q.x - p.x) < kSame && std::fabs(q.y - p.y) < kSame) return true;
  }
  return false;
}

// Walks the lines and uses up the distance as it goes: with lines of 3 and 5 and d = 4, the first
// takes 3 and the point lies 1 along the second. A distance past the end gives the end of the last
// line, and a chain without lines gives (0,0).
zcoord_tag pointalong(const zitem* chain, float d) {
  zcoord_tag p{};
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const zgeomline& g = asline(i)->geom;
    if (d <= g.length) {
      ipointonline_impl(&g, d, &p);
      return p;
    }
    d -= g.length;
    p = {g.endx, g.endy};
  }
  return p;
}

bool touches(const zfold* f, const zfoldface* face) { return f->firstface == face || f->secondface == face; }
zfoldface* otherface(const zfold* f, const zfoldface* face) {
  return f->firstface == face ? f->secondface : f->firstface;
}
bool foldbetween(const zfolddesign* d, const zfoldface* a, const zfoldface* b) {
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (touches(f, a) && touches(f, b)) return true;
  return false;
}
bool isstep(const ztearchainentry* steps, int count, const zfoldface* face) {
  for (int i = 0; i < count; ++i)
    if (steps[i].face == face) return true;
  return false;
}
// Without an outline the result stays (0,0), so callers that need a real point must check the
// outline themselves.
zcoord_tag insideof(const zfoldface* face) {
  zcoord_tag p{};
  if (face != nullptr && face->outlineitems != nullptr) findinsidepointchain(face->outlineitems, &p);
  return p;
}

// A face of the design other than the given one within 2.2 of the point
// that shares no fold with it.
bool borderface(const zfolddesign* d, const zfoldface* given, zcoord_tag p) {
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
    if (f != given && distanceto(f->outlineitems, p) <= 2.2f && !foldbetween(d, f, given)) return true;
  return false;
}

int faceindex(const zfolddesign* d, const zfoldface* face) {
  int k = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next, ++k)
    if (f == face) return k;
  return -1;
}

}  // namespace

bool touchestabface(zfolddesign* design, const zfoldface* face, const zitem* items) {
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    zcoord_tag mid{};
    igetmidpt_impl(i, &mid);
    for (const zfoldface* f = design->facelist; f != nullptr; f = f->next) {
      if (f == face) continue;
      // The extent starts inside out for the outline to widen it. The box test then drops distant
      // faces before the dearer walk along their outline.
      zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
      itemlistextent(f->outlineitems, &e);
      if (mid.x < e.xmin - kSame || mid.x > e.xmax + kSame || mid.y < e.ymin - kSame || mid.y > e.ymax + kSame)
        continue;
      if (!onchain(f->outlineitems, mid)) continue;
      bool tab = false;
      // The rule type may stand on the outline or on an inner line; the second loop is skipped
      // once the first has found it.
      for (const zitem* o = f->outlineitems; o != nullptr && !tab; o = o->next) tab = isline(o) && ruleof(o) == 107;
      for (const zitem* o = f->insidelines; o != nullptr && !tab; o = o->next) tab = isline(o) && ruleof(o) == 107;
      if (tab) return true;
    }
  }
  return false;
}

// Both outputs are set before the first early return, so a caller may read them even when the
// answer is false.
bool istearstripface(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zcoord_tag* inside, bool* border) {
  if (border != nullptr) *border = false;
  if (inside != nullptr) *inside = insideof(face);
  if (design == nullptr || face == nullptr || face->outlineitems == nullptr) return false;
  const zitem* outline = face->outlineitems;
  const float length = chainlen(outline);
  if (!(length > 0.0f)) return false;
  // Twice the area over the outline length is close to the width of a long thin face. For 10 by
  // 100 it is 2000 / 220, about 9.1, so the limit is about 7.3 and the marks must add up to more
  // than that.
  const float limit = 0.8f * (2.0f * calcchainarea(outline) / length);
  zitem* m = nullptr;
  zitem* fours = nullptr;
  int marks = 0;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const int r = ruleof(i);
    // Types 1 and 105 are both gathered, but only 105 counts as a mark, so type 1 lines alone
    // never pass. The copies get common codes, which is why the 105 lines are counted from the
    // outline again further down.
    if (r == 1 || r == 105) {
      zitem* c = icopyitem_impl(i);
      c->next = nullptr;
      setlinelistcodes(c, 0, 1);
      appenditem(&m, c);
      marks += r == 105 ? 1 : 0;
    } else if (r == 4) {
      appenditem(&fours, icopyitem_impl(i));
    }
  }
  bool strip = false;
  // With too few marks, type 4 lines can still make the face a strip if they are long enough and
  // touch a face carrying type 107. On this route the border output stays false.
  if (!(chainlen(m) > limit && marks > 0)) {
    strip = chainlen(fours) > limit && touchestabface(design, face, fours);
    idelitemlist_impl(&m);
    idelitemlist_impl(&fours);
    return strip;
  }
  idelitemlist_impl(&fours);
  zitemgroup* chains = groupitemchains(doc, &m, 1, 50.0f * 3.14159265f / 180.0f, kSame);
  idelitemlist_impl(&m);
  float longest = 0.0f;
  for (zitemgroup* g = chains; g != nullptr; g = g->next) longest = std::fmax(longest, chainlen(g->items));
  // The same place on the master design of a copy.
  zfolddesign* master = design->masterp != nullptr ? design->masterp : design;
  // The matching face on the master is found by its position in the list, so this relies on both
  // designs holding their faces in the same order.
  const int index = faceindex(design, face);
  zfoldface* masterface = master->facelist;
  for (int k = 0; k < index && masterface != nullptr; ++k) masterface = masterface->next;
  int bordercount = 0, accepted = 0, rejected = 0;
  for (zitemgroup* g = chains; g != nullptr; g = g->next) {
    const float l = chainlen(g->items);
    // Chains under a tenth of the longest have no say: with a longest of 50, one of 4 is skipped.
    if (l < 0.1f * longest) continue;
    int count = 0;
    for (const zitem* i = outline; i != nullptr; i = i->next) {
      if (!isline(i) || ruleof(i) != 105) continue;
      zcoord_tag mid{};
      igetmidpt_impl(i, &mid);
      if (onchain(g->items, mid)) ++count;
    }
    // A chain made up of type 1 lines alone carries no mark and neither supports nor opposes the
    // strip.
    if (count == 0) continue;
    const zcoord_tag mid = pointalong(g->items, l / 2);
    // The border output is judged on this design, while acceptance is judged on the master. An
    // accepted chain adds its number of marks, a rejected one adds just 1.
    if (borderface(design, face, mid)) bordercount += count;
    if (masterface != nullptr && borderface(master, masterface, mid))
      accepted += count;
    else
      ++rejected;
  }
  for (zitemgroup* g = chains; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
  freeitemgroups(chains);
  if (border != nullptr) *border = bordercount != 0;
  // Two accepted marks are enough whatever was rejected. A single accepted mark passes with no
  // rejected chain (0 < 1) but fails with one (1 < 1).
  return accepted > 1 || rejected < accepted;
}

// Steps needs room for one entry per face of the design. The record is changed only when the
// result is above 0; a result of 0 may still leave entries in steps, so the caller has to set its
// first step again.
int followtearstrip(zdoc_tag* doc, zTearAwayAnimData* data, ztearchainentry* steps) {
  zfolddesign* design = data->design;
  zfoldface* current = data->startface;
  zcoord_tag previous = pt(data->startpoint);
  const zcoord_tag endpt = pt(data->endpoint);
  int count = 0;
  bool anyborder = false;
  zcoord_tag first{};
  zcoord_tag inside{};
  bool border = false;
  while (current != nullptr && istearstripface(doc, design, current, &inside, &border)) {
    anyborder = anyborder || border;
    if (count == 0) first = inside;
    zfold* ahead = nullptr;
    // The first attempt keeps the heading from the last fold into this face, so the walk goes on
    // in the way it came. If no fold lies ahead that way, the second aims at the end point.
    for (int attempt = 0; attempt < 2 && ahead == nullptr; ++attempt) {
      zcoord_tag d = attempt == 0 ? unit(previous, inside) : zcoord_tag{0, 0};
      if (d.x == 0.0f && d.y == 0.0f) d = unit(inside, endpt);
      float best = 0.0f;
      for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
        if (!touches(f, current)) continue;
        // Measures how far the fold's reference point lies ahead of the inside point. With the
        // inside point at (10,0) and heading (1,0), folds at (5,0) and (18,0) give -5 and 8; since
        // best starts at 0, the one behind can't be chosen.
        const float along = (f->refpoint[0] - inside.x) * d.x + (f->refpoint[1] - inside.y) * d.y;
        if (along > best) {
          best = along;
          ahead = f;
        }
      }
    }
    // Meeting a face already taken ends the walk, which would otherwise circle for ever. A face is
    // recorded only with a fold ahead, so the last step's fold can be read below without a null
    // test.
    if (ahead == nullptr || isstep(steps, count, current)) break;
    steps[count++] = {current, ahead, 0, 0};
    previous = pt(ahead->refpoint);
    current = otherface(ahead, current);
  }
  if (!anyborder) return 0;
  if (count > 0) {
    data->startpoint[0] = first.x;
    data->startpoint[1] = first.y;
    // The tear ends at the last step's fold, and direction and length are then worked out afresh
    // from the new pair of points.
    data->endpoint[0] = steps[count - 1].fold->refpoint[0];
    data->endpoint[1] = steps[count - 1].fold->refpoint[1];
    const zcoord_tag s = pt(data->startpoint), e = pt(data->endpoint);
    const zcoord_tag u = unit(s, e);
    data->teardirection[0] = u.x;
    data->teardirection[1] = u.y;
    data->tearlength = gap(s, e);
  }
  return count;
}

zfoldface* lastsliverentry(const ztearchainentry* steps, int count) {
  zfoldface* last = nullptr;
  for (int i = 0; i < count; ++i)
    if (issliver(steps[i].face)) last = steps[i].face;
  return last;
}

// Expects the record's tear direction to be set. Points and direction are turned along with the
// steps, so they keep describing the same run.
void orienttearsteps(const zfoldface* sliver, zTearAwayAnimData* data, ztearchainentry* steps, int count) {
  if (sliver == nullptr || count < 1) return;
  const zfold* s = nullptr;
  int firsts = 0;
  for (const zfold* f = data->design->foldlist; f != nullptr; f = f->masterlink)
    if (f->firstface == sliver) {
      s = f;
      ++firsts;
    }
  bool reverse = false;
  // With several folds that have the sliver as first face, the last one in the list decides by the
  // side its direction points to. For a tear along (1,0), a fold along (0,-1) gives +1 and
  // reverses the steps, one along (0,1) gives -1 and leaves them. Otherwise the steps turn when
  // the sliver comes first.
  if (firsts > 1)
    reverse = s->direction[0] * data->teardirection[1] - s->direction[1] * data->teardirection[0] > 0.0f;
  else
    reverse = steps[0].face == sliver;
  if (!reverse) return;
  std::reverse(steps, steps + count);
  // A step's fold leads to the next face, so after reversing each fold belongs one entry earlier.
  // A(f1) B(f2) C(none) is reversed to C(none) B(f2) A(f1), and the shift makes it C(f2) B(f1)
  // A(none).
  for (int i = 0; i + 1 < count; ++i) steps[i].fold = steps[i + 1].fold;
  steps[count - 1].fold = nullptr;
  std::swap(data->startpoint[0], data->endpoint[0]);
  std::swap(data->startpoint[1], data->endpoint[1]);
  data->teardirection[0] = -data->teardirection[0];
  data->teardirection[1] = -data->teardirection[1];
}

// Neighbours are counted per fold, so a face joined to the path by two folds adds its area and its
// count twice. A path of 3 faces with total area 300 passes with at most 1 neighbour (3 / 2) whose
// area is under 150.
bool stripareatest(const zfolddesign* design, const ztearchainentry* steps, int count) {
  float s = 0.0f, n = 0.0f;
  int neighbours = 0;
  for (int i = 0; i < count; ++i) {
    s += calcchainarea(steps[i].face->outlineitems);
    for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
      if (!touches(f, steps[i].face)) continue;
      const zfoldface* other = otherface(f, steps[i].face);
      if (other == nullptr || isstep(steps, count, other)) continue;
      n += calcchainarea(other->outlineitems);
      ++neighbours;
    }
  }
  return s * 0.5f > n && neighbours <= count / 2;
}

float outlinespan(const zitem* outline, zcoord_tag point, zcoord_tag direction, zcoord_tag* nearpt, zcoord_tag* farpt) {
  // The test line reaches the whole outline length to both sides, so from a point on or inside the
  // outline it extends past the far side. This takes the direction to be a unit vector.
  const float reach = chainlen(outline);
  const zcoord_tag a{point.x - reach * direction.x, point.y - reach * direction.y};
  const zcoord_tag b{point.x + reach * direction.x, point.y + reach * direction.y};
  zlineitem* line = newplainline(&a, &b);
  float lo = INFINITY, hi = -INFINITY;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    int16_t count = 0;
    intentry entries[kMaxIntEntries];
    intitems(line, i, kSame, &count, entries);
    for (int k = 0; k < count && k < kMaxIntEntries; ++k) {
      const float along = (entries[k].x - point.x) * direction.x + (entries[k].y - point.y) * direction.y;
      if (along < lo) {
        lo = along;
        if (nearpt != nullptr) *nearpt = {entries[k].x, entries[k].y};
      }
      if (along > hi) {
        hi = along;
        if (farpt != nullptr) *farpt = {entries[k].x, entries[k].y};
      }
    }
  }
  zitem* l = line;
  ideleteitem_impl(&l);
  // Without a crossing lo and hi keep their infinite start values; the span is then 0 and the two
  // output points have not been written.
  return hi >= lo ? hi - lo : 0.0f;
}

// Reads the first step, the start point and the direction from the record, so these must be final.
// Without a usable first step the tab length is left as it was.
void teartablength(zTearAwayAnimData* data) {
  if (data == nullptr || data->chain == nullptr || data->chainlength < 1 || data->chain[0].face == nullptr) return;
  const zitem* outline = data->chain[0].face->outlineitems;
  const zcoord_tag dir{data->teardirection[0], data->teardirection[1]};
  zcoord_tag n0{}, f0{};
  const float half = std::fmin(outlinespan(outline, pt(data->startpoint), dir, &n0, &f0) / 2, 30.0f);
  const zcoord_tag normal{-dir.y, dir.x};
  // The face's width across the tear, measured x units in from the near crossing of the outline.
  auto width = [&](float x) {
    return outlinespan(outline, {n0.x + x * dir.x, n0.y + x * dir.y}, normal, nullptr, nullptr);
  };
  float b = std::fmin(half, 4.0f);
  float last = width(b + 1) - width(b);
  for (b += 1; b < half; b += 1) {
    const float change = width(b) - width(b - 1);
    // A jump must exceed the previous change by more than 1 and be over 2.5 itself, so an even
    // taper does not count. Widths of 10, 10 and 14 at 4, 5 and 6 give changes of 0 and then 4,
    // and the tab length becomes 6.
    if (change > last + 1 && change > 2.5f) {
      data->tablength = b;
      return;
    }
    last = change;
  }
  // Without a jump a span of 24 gives 12, and a span of 50 gives 25, cut to 20.
  data->tablength = std::fmin(half, 20.0f);
}

// The absolute value is taken because two parallel folds may be stored in opposite directions.
// Steps without a fold, such as the last one of a walked path, are passed over.
bool stepfoldsparallel(const ztearchainentry* steps, int count) {
  for (int i = 0; i + 1 < count; ++i) {
    const zfold* a = steps[i].fold;
    const zfold* b = steps[i + 1].fold;
    if (a == nullptr || b == nullptr) continue;
    if (std::fabs(a->direction[0] * b->direction[0] + a->direction[1] * b->direction[1]) < 0.88f) return false;
  }
  return true;
}

ztearchainentry* findtearpath(zdoc_tag* doc, zTearAwayAnimData* data) {
  if (data == nullptr || data->design == nullptr || data->startface == nullptr) return nullptr;
  zfolddesign* design = data->design;
  int faces = 0;
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next) ++faces;
  zcoord_tag inside{};
  bool marked = istearstripface(doc, design, data->startface, &inside, nullptr);
  const zcoord_tag given = pt(data->startpoint);
  zcoord_tag start = given, end = pt(data->endpoint);
  int bystrip = 0;
  zfoldface* farface = findtearend(doc, design, data->endmode, nullptr, &start, &end, &bystrip);
  if (bystrip == 0) {
    // If the search moved the start closer to the end than the given point, the given point is
    // kept, so the tear isn't shortened.
    if (gap(start, end) < gap(given, end)) start = given;
    if (faces < 2) {
      singlefacetearline(data->startface, &start, &end);
    } else {
      // Searches again from the far end back. The face found replaces the start face only when it
      // shares a fold with it.
      zcoord_tag from = end, point{};
      zfoldface* q = findtearend(doc, design, data->endmode, nullptr, &from, &point, nullptr);
      if (q != nullptr && q != data->startface && foldbetween(design, data->startface, q)) {
        start = point;
        data->startface = q;
      }
    }
    // Coinciding points would leave the tear without a direction. The end is moved one unit past a
    // fold of the start face: from (0,0) with the reference point at (6,8) it becomes (6.6, 8.8).
    // With several folds the last one in the list wins.
    if (std::fabs(start.x - end.x) < kSame && std::fabs(start.y - end.y) < kSame) {
      for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
        if (!touches(f, data->startface)) continue;
        const zcoord_tag u = unit(start, pt(f->refpoint));
        end = {f->refpoint[0] + u.x, f->refpoint[1] + u.y};
      }
    }
  }
  data->startpoint[0] = start.x;
  data->startpoint[1] = start.y;
  data->endpoint[0] = end.x;
  data->endpoint[1] = end.y;
  zcoord_tag dir = unit(start, end);
  data->teardirection[0] = dir.x;
  data->teardirection[1] = dir.y;
  data->tearlength = gap(start, end);
  // Allocated with calloc because the record's chain is released with std::free. The array is
  // either handed to the record or freed on rejection.
  auto* steps = static_cast<ztearchainentry*>(std::calloc(static_cast<size_t>(faces) + 2, sizeof(ztearchainentry)));
  int count = 1;
  steps[0] = {data->startface, nullptr, 0, 0};
  zfoldface* endface = farface;
  if (marked) {
    // Works from the points stored in the record just above and rewrites them on success, so the
    // start face, end face and direction are read back afterwards.
    const int found = followtearstrip(doc, data, steps);
    if (found > 0) {
      count = found;
      data->startface = steps[0].face;
      endface = steps[count - 1].face;
      dir = {data->teardirection[0], data->teardirection[1]};
    } else {
      // The marks led nowhere, so the path is sought as an unmarked one and has to pass the area
      // test as well.
      marked = false;
      steps[0] = {data->startface, nullptr, 0, 0};
    }
  }
  if (endface != data->startface && !marked) {
    const zcoord_tag e = pt(data->endpoint);
    while (count < faces + 2 && steps[count - 1].face != endface) {
      zfoldface* at = steps[count - 1].face;
      zfold* via = nullptr;
      float best = -INFINITY;
      for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
        if (!touches(f, at)) continue;
        zfoldface* other = otherface(f, at);
        if (other == nullptr || isstep(steps, count, other)) continue;
        const zcoord_tag p = insideof(other);
        // Takes the unused neighbour whose inside point lies farthest along the tear. Starting
        // from -INFINITY lets the walk step sideways or back when nothing better is left.
        const float along = (p.x - e.x) * dir.x + (p.y - e.y) * dir.y;
        if (along > best) {
          best = along;
          via = f;
        }
      }
      // A dead end leaves a last face that is not the end face, and the path is rejected below.
      if (via == nullptr) break;
      steps[count - 1].fold = via;
      steps[count++] = {otherface(via, at), nullptr, 0, 0};
    }
  }
  // A marked strip is accepted without the area test. On rejection the old chain is dropped too,
  // while the start face, points and direction worked out so far stay in the record.
  const bool accepted = steps[count - 1].face == endface && stepfoldsparallel(steps, count) &&
                        (marked || stripareatest(design, steps, count));
  if (!accepted) {
    std::free(steps);
    std::free(data->chain);
    data->chain = nullptr;
    data->chainlength = data->chainfound = 0;
    data->stripfound = static_cast<int16_t>(marked ? 1 : 0);
    data->endbystrip = static_cast<int16_t>(bystrip);
    return nullptr;
  }
  if (count > 1) {
    zcoord_tag sum{0, 0};
    for (int i = 0; i + 1 < count; ++i) {
      const zfold* f = steps[i].fold;
      if (f == nullptr) continue;
      // The direction becomes the mean of the folds' normals, each first turned to the tear's
      // side. For a tear along (1,0), folds along (0,1) and (0,-1) would give normals that cancel
      // out; turned, they add up to (2,0), hence (1,0).
      zcoord_tag n{f->direction[1], -f->direction[0]};
      if (n.x * dir.x + n.y * dir.y < 0.0f) n = {-n.x, -n.y};
      sum.x += n.x;
      sum.y += n.y;
    }
    const float l = std::hypot(sum.x, sum.y);
    if (l >= kSame) {
      data->teardirection[0] = sum.x / l;
      data->teardirection[1] = sum.y / l;
    }
  }
  zfoldface* sliver = nullptr;
  if (!marked) {
    sliver = lastsliverentry(steps, count);
    orienttearsteps(sliver, data, steps, count);
    // The design is held from the strip (or the far end) while the steps
    // are taken, its display made again.
    zfoldface* hold = sliver != nullptr ? sliver : farface;
    if (hold != nullptr) setbaseface(doc, design, hold);
    releasedesignfaces(doc, design);
  }
  std::free(data->chain);
  data->chain = steps;
  data->chainlength = data->chainfound = count;
  // The base face is set again now that the chain is in the record: the sliver if there is one,
  // otherwise the last step.
  if (!marked) {
    setbaseface(doc, design, sliver != nullptr ? sliver : steps[count - 1].face);
    // Folds left out of the fold tree close it and are not turned; a fold
    // whose ends meet has no line to turn about.
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
      if (f->foldkind != 1 && f->excluded != 1 && std::fabs(f->direction[0]) + std::fabs(f->direction[1]) > 0.5f)
        calcft(doc, design, f, false);
  }
  data->stripfound = static_cast<int16_t>(marked ? 1 : 0);
  data->endbystrip = static_cast<int16_t>(bystrip);
  teartablength(data);
  return steps;
}
