/*
 * Divides curved folds into sections, places points along each section and carries those points
 * over to the folds and face outlines that follow the curve. The shared state is the record hung
 * on a fold of kind 1 or 3, which holds the section ends, the wanted counts and the points.
 * makecurvefoldrecords must come first, because curvefoldsegcounts and curvefoldpoints pass over
 * folds without a record. rebuildcurvefolds then places the points in two passes around the
 * solver, redraws the segments of kind 2 and 4 from them and cuts the face edges at the same
 * places.
 */
#include "core/fold/curvefolds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/outlinerebuild.h"
#include "core/fold/rangefault.h"
#include "core/fold/refoldservices.h"
#include "core/fold/segmentcounts.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"

#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

int rule(const zitem* i) { return ashdr(const_cast<zitem*>(i))->typecode; }

float length(const zitem* i) { return asline(i)->geom.length; }

// The distance to the endless line through a and b, or to the point a when the two coincide.
float linedistance(float px, float py, float ax, float ay, float bx, float by) {
  const float l = std::hypot(bx - ax, by - ay);
  if (l <= 0.0f) return std::hypot(px - ax, py - ay);
  return std::fabs((px - ax) * (by - ay) - (py - ay) * (bx - ax)) / l;
}

// The short item s joined to its neighbour n (s before n when first).
bool absorb(zitem* s, zitem* n, bool first, float b) {
  if (s->type != ITEM_LINE || n->type != ITEM_LINE) return false;
  // The rules must be equal, so testing 99 on one item and 14 and 3 on the other bars all three
  // for both.
  if (rule(s) != rule(n) || rule(s) == 99 || rule(n) == 14 || rule(n) == 3) return false;
  zgeomline& gs = asline(s)->geom;
  zgeomline& gn = asline(n)->geom;
  if (gs.radius > 0.0f || gn.radius > 0.0f) return false;
  const float ax = first ? gs.startx : gn.startx, ay = first ? gs.starty : gn.starty;
  const float bx = first ? gn.endx : gs.endx, by = first ? gn.endy : gs.endy;
  const float jx = first ? gs.endx : gs.startx, jy = first ? gs.endy : gs.starty;
  // The joined line runs between the outer ends, and the joint that vanishes may lie at most b
  // away from it.
  if (linedistance(jx, jy, ax, ay, bx, by) > b) return false;
  // Only n is changed; s stays in the list for the caller to unlink and delete.
  gn.startx = ax, gn.starty = ay, gn.endx = bx, gn.endy = by;
  calcgeomlength(&gn);
  return true;
}

}  // namespace

// With b zero, a length of 100 and a step of 8 give 12. The item count can raise the result, but
// the cap of 60 comes last, so 70 items still give 60.
int curvewantedcount(int b, float chainlength, float step, int items) {
  int n = b != 0 ? 8 : (step > 0.0f ? static_cast<int>(chainlength / step) : 4);
  if (n < items) n = items;
  if (n < 4) n = 4;
  if (n > 60) n = 60;
  return n;
}

void mergeshortitems(zitem** items, float a, float b) {
  if (items == nullptr) return;
  bool changed = true;
  while (changed) {
    changed = false;
    zitem* prev = nullptr;
    for (zitem* i = *items; i != nullptr; prev = i, i = i->next) {
      if (i->type != ITEM_LINE || length(i) >= a) continue;
      // A short item joins the one after it, and only the last item joins the one before. A list
      // of one item has no neighbour and stays.
      zitem* into = i->next != nullptr ? i->next : prev;
      if (into == nullptr || !absorb(i, into, into == i->next, b)) continue;
      if (prev != nullptr) prev->next = i->next;
      else *items = i->next;
      i->next = nullptr;
      ideleteitem_impl(&i);
      changed = true;
      // The scan starts again from the head, since i is deleted and its neighbour now has another
      // length, which may allow or prevent further joins.
      break;
    }
  }
}

namespace {

struct zpiece {
  const zitem* item;
  float t0, t1;  // the part of the item, as fractions of its length
};


// The place along the chain (arc length) nearest to p.
float placeof(const std::vector<const zitem*>& items, const float p[2]) {
  float best = 1e30f, at = 0.0f, run = 0.0f;
  for (const zitem* i : items) {
    const zgeomline& g = asline(i)->geom;
    // An arc is sampled at 65 evenly spaced places, so its result is good to about 1/128 of its
    // length; a straight item needs one exact projection.
    const int steps = g.radius > 0.0f ? 64 : 1;
    for (int k = 0; k <= steps; ++k) {
      float t = static_cast<float>(k) / static_cast<float>(steps);
      if (steps == 1) {
        const float dx = g.endx - g.startx, dy = g.endy - g.starty, l2 = dx * dx + dy * dy;
        t = l2 > 0.0f ? std::fmin(1.0f, std::fmax(0.0f, ((p[0] - g.startx) * dx + (p[1] - g.starty) * dy) / l2)) : 0.0f;
        // Ends the loop after this single round.
        k = steps;
      }
      const zcoord_tag q = fractionpoint(g, t);
      const float d = std::hypot(q.x - p[0], q.y - p[1]);
      // The comparison is strict, so on a tie the earlier place wins: the joint of a closed chain
      // gives 0 and not the total length.
      if (d < best) {
        best = d;
        at = run + t * g.length;
      }
    }
    run += g.length;
  }
  return at;
}

}  // namespace

// The record owns both section arrays and is to be released with freecurvefoldrec only.
zcurvefoldrec* newcurvefoldrec(int sections, bool otherside) {
  zcurvefoldrec* r = new zcurvefoldrec;
  r->count = sections;
  r->sections = new zcurvesection[static_cast<size_t>(sections)];
  if (otherside) r->other = new zcurvesection[static_cast<size_t>(sections)];
  return r;
}

void freecurvefoldrec(void** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  zcurvefoldrec* r = static_cast<zcurvefoldrec*>(*slot);
  // The points were allocated with calloc and go with free, before the arrays that hold their
  // pointers go with delete[].
  for (zcurvesection* list : {r->sections, r->other})
    if (list != nullptr)
      for (int k = 0; k < r->count; ++k) std::free(list[k].points);
  idelitemlist_impl(&r->line);
  idelitemlist_impl(&r->otherline);
  delete[] r->sections;
  delete[] r->other;
  delete r;
  *slot = nullptr;
}

// The line in items3 wins where there is one. curvefoldpoints makes the same test when it chooses
// where its lines go, so the two must agree.
zitem* curvelineof(const zfold* fold) {
  if (fold == nullptr) return nullptr;
  return fold->items3 != nullptr ? fold->items3 : fold->items;
}

namespace {

// The point at the arc length along the chain's line items.
zcoord_tag pointalong(const std::vector<const zitem*>& items, float at) {
  float run = 0.0f;
  for (const zitem* i : items) {
    const zgeomline& g = asline(i)->geom;
    // The last item takes any distance beyond the total, and the clamp keeps the point on it.
    if (at <= run + g.length || i == items.back())
      return fractionpoint(g, g.length > 0.0f ? std::fmin(1.0f, std::fmax(0.0f, (at - run) / g.length)) : 0.0f);
    run += g.length;
  }
  return {0, 0};
}

// The places along the curve where the sections of the curved fold end:
// its two ends and the ends of every segment of it, in order.
std::vector<float> sectionbreaks(const zfolddesign* design, zfold* curved, const std::vector<const zitem*>& items,
                                 float total) {
  std::vector<float> at{0.0f, total};
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    // The curve itself is let through as well as its segments, so its own start and end are also
    // looked up as places.
    if (f != curved && !((f->kind == 2 || f->kind == 4) && nearestcurvefold(design, f) == curved)) continue;
    at.push_back(placeof(items, f->start));
    at.push_back(placeof(items, f->end));
  }
  std::sort(at.begin(), at.end());
  std::vector<float> out;
  // With a total of 10 and places 4, 9.997 and 10, this keeps 9.997 and drops 10; the step below
  // then moves 9.997 to 10.
  for (float a : at)
    if (out.empty() || a - out.back() > 0.005f) out.push_back(a);
  // The last place is the curve's end, not a segment end just short of it.
  if (out.size() > 1 && total - out.back() <= 0.005f) out.back() = total;
  else if (out.size() > 1 && out.back() < total) out.push_back(total);
  return out;
}

}  // namespace

void makecurvefoldrecords(zfolddesign* design) {
  if (design == nullptr || design->vertexdata != nullptr) return;
  for (zfold* list : {design->foldlist, design->matefolds})
    for (zfold* f = list; f != nullptr; f = f->masterlink) {
      if (f->kind != 1 && f->kind != 3) {
        freecurvefoldrec(&f->curverecord);
        continue;
      }
      std::vector<const zitem*> items;
      float total = 0.0f;
      for (const zitem* i = curvelineof(f); i != nullptr; i = i->next)
        if (i->type == ITEM_LINE) {
          items.push_back(i);
          total += asline(i)->geom.length;
        }
      // A total above 0.005 guarantees two separate breaks, so that n below is at least 1.
      if (items.empty() || !(total > 0.005f)) {
        freecurvefoldrec(&f->curverecord);
        continue;
      }
      const std::vector<float> breaks = sectionbreaks(design, f, items, total);
      const int n = static_cast<int>(breaks.size()) - 1;
      std::vector<zcoord_tag> ends;
      for (float b : breaks) ends.push_back(pointalong(items, b));
      zcurvefoldrec* r = static_cast<zcurvefoldrec*>(f->curverecord);
      // A record that still fits is kept with its wanted counts and points. It fits when the
      // number of sections, the presence of the other side and every section end within 0.005 are
      // unchanged.
      bool same = r != nullptr && r->count == n && (r->other != nullptr) == (f->kind == 1);
      for (int k = 0; same && k < n; ++k) {
        const float* e = r->sections[k].ends;
        same = std::hypot(e[0] - ends[k].x, e[1] - ends[k].y) < 0.005f &&
               std::hypot(e[2] - ends[k + 1].x, e[3] - ends[k + 1].y) < 0.005f;
      }
      if (same) continue;
      freecurvefoldrec(&f->curverecord);
      r = newcurvefoldrec(n, f->kind == 1);
      // Both sides start with the same section ends.
      for (zcurvesection* sections : {r->sections, r->other})
        if (sections != nullptr)
          for (int k = 0; k < n; ++k) {
            sections[k].ends[0] = ends[k].x, sections[k].ends[1] = ends[k].y;
            sections[k].ends[2] = ends[k + 1].x, sections[k].ends[3] = ends[k + 1].y;
          }
      f->curverecord = r;
    }
}

// Returns new items that the caller must free, running from the place nearest a to the place
// nearest b. On an open chain with b before a, the two are swapped for the cutting and the result
// is turned round.
zitem* trimchainbetween(const zitem* chain, const float a[2], const float b[2]) {
  std::vector<const zitem*> items;
  float total = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) {
      items.push_back(i);
      total += asline(i)->geom.length;
    }
  if (items.empty()) return nullptr;
  float from = placeof(items, a), to = placeof(items, b);
  const bool closed = std::hypot(asline(items.front())->geom.startx - asline(items.back())->geom.endx,
                                 asline(items.front())->geom.starty - asline(items.back())->geom.endy) < 0.005f;
  bool reversed = false;
  if (!closed && to < from) {
    std::swap(from, to);
    reversed = true;
  }
  zitem* head = nullptr;
  zitem* tail = nullptr;
  float span = to - from;
  // On a loop of length 10, from 8 to 3 gives -5, which becomes 5: the stretch from 8 over the
  // joint to 13.
  if (closed && span < 0.0f) span += total;
  // Ends that meet on a loop ask for the whole loop from A, not for nothing.
  if (closed && (span < 0.005f || span > total - 0.005f)) span = total;
  float run = 0.0f;
  // A stretch that passes the joint of a loop ends in the second lap, so a closed chain is walked
  // twice.
  for (int lap = 0; lap < (closed ? 2 : 1); ++lap)
    for (const zitem* i : items) {
      const float l = asline(i)->geom.length;
      const float e0 = run, e1 = run + l;
      run = e1;
      // The part of this item inside the wanted stretch, in running length; it is turned into
      // fractions of the item below.
      const float lo = std::fmax(e0, from), hi = std::fmin(e1, from + span);
      if (hi - lo <= 1e-6f || l <= 0.0f) continue;
      appenditemtail(fractionpiece(i, (lo - e0) / l, (hi - e0) / l), &head, &tail);
    }
  if (reversed) reverseitemlist(&head);
  return head;
}

// Mode 1 fills the first side of the records. Mode 2 takes the mate folds too and, for kind 1,
// fills the other side. It has to follow mode 1, whose points it may fall back on and whose lines
// are by then the curve of a fold without items3.
void curvefoldpoints(zfolddesign* design, int mode) {
  if (design == nullptr) return;
  // The second pass gives the mate folds their points too.
  std::vector<zfold*> folds;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) folds.push_back(f);
  if (mode == 2)
    for (zfold* f = design->matefolds; f != nullptr; f = f->masterlink) folds.push_back(f);
  for (zfold* f : folds) {
    zitem* curve = curvelineof(f);
    if ((f->kind != 1 && f->kind != 3) || f->curverecord == nullptr || curve == nullptr) continue;
    zcurvefoldrec* r = static_cast<zcurvefoldrec*>(f->curverecord);
    const bool otherside = mode == 2 && f->kind == 1 && r->other != nullptr;
    zcurvesection* sections = otherside ? r->other : r->sections;
    // The copy keeps the true rule codes for the points, while the curve itself carries 99 until
    // the work is done. Both ways out of the fold put the codes back.
    zitem* source = icopyitemlist_impl(curve, nullptr);
    std::vector<int16_t> rules;
    for (zitem* i = curve; i != nullptr; i = i->next) {
      rules.push_back(ashdr(i)->typecode);
      ashdr(i)->typecode = 99;
    }
    zitem* lines = nullptr;
    zitem* linestail = nullptr;
    for (int s = 0; s < r->count; ++s) {
      zcurvesection& sec = sections[s];
      if (sec.wanted < 4) sec.wanted = 4;
      const int w = sec.wanted;
      zitem* chain = trimchainbetween(source, sec.ends, sec.ends + 2);
      // Each item takes at least one step, so tiny items are joined first to keep them from using
      // up the count.
      mergeshortitems(&chain, 0.04f, 0.04f);
      std::vector<zitem*> items;
      float total = 0.0f;
      for (zitem* i = chain; i != nullptr; i = i->next) {
        items.push_back(i);
        total += asline(i)->geom.length;
      }
      if (items.empty() || !(total > 0.0f)) {
        idelitemlist_impl(&chain);
        continue;
      }
      // A step a tenth longer than the even one leaves room for rounding: a total of 10 with w 10
      // gives 1.1, and items of 6 and 4 then ask for 5 and 3.
      float unit = 1.1f * total / static_cast<float>(w);
      auto sumcounts = [&] {
        int sum = 0;
        for (zitem* i : items) sum += std::max(1, static_cast<int>(asline(i)->geom.length / unit));
        return sum;
      };
      int sum = sumcounts();
      // Up to five times the step grows by a tenth; the sum can never fall below the number of
      // items.
      for (int k = 0; k < 5 && sum > w; ++k) {
        unit *= 1.1f;
        sum = sumcounts();
      }
      // The other side of a curved fold too finely drawn for its count
      // follows the points its first side was given.
      const zcurvesection& firstside = r->sections[s];
      if (sum > w && otherside && firstside.points != nullptr && firstside.allocated > 0) {
        idelitemlist_impl(&chain);
        zitem* tail = nullptr;
        // A section with allocated steps has one point more than that, so j + 1 stays inside the
        // array.
        for (int j = 0; j < firstside.allocated; ++j) {
          const zcurvepoint& a = firstside.points[j];
          const zcurvepoint& b = firstside.points[j + 1];
          zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
          l->typecode = b.rule;
          appenditemtail(l, &chain, &tail);
        }
        items.clear();
        total = 0.0f;
        for (zitem* i = chain; i != nullptr; i = i->next) {
          items.push_back(i);
          total += asline(i)->geom.length;
        }
        if (!(total > 0.0f)) {
          idelitemlist_impl(&chain);
          continue;
        }
        unit = 1.1f * total / static_cast<float>(w);
        sum = sumcounts();
        for (int k = 0; k < 5 && sum > w; ++k) {
          unit *= 1.1f;
          sum = sumcounts();
        }
      }
      if (sum > w) {
        // All that this fold holds is released and its rule codes restored before the failure is
        // reported. The code further down uses the chain freed here, so this call must not return.
        idelitemlist_impl(&chain);
        idelitemlist_impl(&source);
        idelitemlist_impl(&lines);
        size_t k = 0;
        for (zitem* i = curve; i != nullptr; i = i->next, ++k) ashdr(i)->typecode = rules[k];
        limitcheck(false, "nsegs");
      }
      // Points at their proportional places along the whole chain.
      std::vector<int> index(items.size());
      float run = 0.0f;
      int prev = 0;
      for (size_t k = 0; k < items.size(); ++k) {
        run += asline(items[k])->geom.length;
        const int remaining = static_cast<int>(items.size() - k - 1);
        // Each item ends at its proportional index but leaves one index for every item after it.
        // With w 4 and lengths 9, 0.5 and 0.5 the first would reach 4, is held to 2, and the
        // others get 3 and 4.
        int at = std::min(w - remaining, static_cast<int>(run / (total / w) + 0.5f));
        if (at < prev + 1) at = prev + 1;
        index[k] = at;
        prev = at;
      }
      std::free(sec.points);
      // Steps number w, points w + 1.
      sec.points = static_cast<zcurvepoint*>(std::calloc(static_cast<size_t>(w) + 1, sizeof(zcurvepoint)));
      sec.allocated = w;
      const zgeomline& first = asline(items[0])->geom;
      sec.points[0].x = first.startx;
      sec.points[0].y = first.starty;
      int at = 0;
      for (size_t k = 0; k < items.size(); ++k) {
        const zgeomline& g = asline(items[k])->geom;
        const int n = index[k] - at;
        limitcheck(index[k] <= w, "npta");
        // The item's start is the point already stored at the index at, so j begins at 1.
        for (int j = 1; j <= n; ++j) {
          const zcoord_tag q = fractionpoint(g, static_cast<float>(j) / static_cast<float>(n));
          limitcheck(at + j <= w, "nptb");
          zcurvepoint& p = sec.points[at + j];
          p.x = q.x;
          p.y = q.y;
          // A point carries the rule of the step that leads to it. Point 0 has no such step, which
          // is why the lines below read the rule from j + 1.
          p.rule = ashdr(items[k])->typecode;
        }
        at = index[k];
      }
      for (int j = 0; j < at; ++j) {
        zlineitem* l = newlinexy(sec.points[j].x, sec.points[j].y, sec.points[j + 1].x, sec.points[j + 1].y);
        l->typecode = sec.points[j + 1].rule;
        appenditemtail(l, &lines, &linestail);
      }
      idelitemlist_impl(&chain);
    }
    idelitemlist_impl(&source);
    size_t k = 0;
    for (zitem* i = curve; i != nullptr; i = i->next, ++k) ashdr(i)->typecode = rules[k];
    // A master segment keeps its whole curve as drawn (its bends follow the
    // arcs): the lines through its points go to its record. A fold that is
    // its own curve takes them as its line, the other side's beside it.
    zitem** keep = f->items3 != nullptr ? (mode == 1 ? &r->line : &r->otherline) : (mode == 1 ? &f->items : &f->items2);
    if (lines != nullptr) {
      // For a fold without items3, mode 1 frees here the very chain it has been reading, so its
      // codes are restored and the working copy is released beforehand.
      idelitemlist_impl(keep);
      *keep = lines;
    }
  }
}

// Sets the wanted count of each section on the first side, and the record's total, from a trimmed
// copy of the curve; the curve itself is not split.
void curvefoldsegcounts(zfolddesign* design, int b) {
  if (design == nullptr) return;
  for (zfold* list : {design->foldlist, design->matefolds})
    for (zfold* f = list; f != nullptr; f = f->masterlink) {
      const zitem* curve = curvelineof(f);
      if ((f->kind != 1 && f->kind != 3) || f->curverecord == nullptr || curve == nullptr) continue;
      zcurvefoldrec* r = static_cast<zcurvefoldrec*>(f->curverecord);
      int total = 0;
      for (int s = 0; s < r->count; ++s) {
        zcurvesection& sec = r->sections[s];
        zitem* chain = trimchainbetween(curve, sec.ends, sec.ends + 2);
        // The step starts at 80, held to twice the length of any item of
        // rule type 0 (its own count is not kept: 1); long straight lines are
        // cut at it before the chain's curves give the step.
        float step = 80.0f;
        for (const zitem* i = chain; i != nullptr; i = i->next)
          if (i->type == ITEM_LINE && rule(i) == 0 && asline(i)->geom.length > 0.0f)
            step = std::fmin(step, 2.0f * asline(i)->geom.length);
        splitlonglines(chain, step);
        const float d = segmentstep(chain, step);
        float length = 0.0f;
        int items = 0;
        for (const zitem* i = chain; i != nullptr; i = i->next, ++items) length += asline(i)->geom.length;
        int wanted = curvewantedcount(b, length, d, items);
        // Every item takes at least one point: the count follows their sum.
        for (int pass = 0; pass < 2 && length > 0.0f; ++pass) {
          // Raising the count shortens the step, which can raise the sum again, hence two passes.
          // Lengths 9.4, 0.3 and 0.3 with 4 wanted give a step of 2.75 and a sum of 5, then a step
          // of 2.2 and a sum of 6. The result may pass the cap of 60.
          const float unit = 1.1f * length / static_cast<float>(wanted);
          int sum = 0;
          for (const zitem* i = chain; i != nullptr; i = i->next)
            sum += std::max(1, static_cast<int>(asline(i)->geom.length / unit));
          if (sum > wanted) wanted = sum;
        }
        sec.wanted = wanted;
        total += wanted;
        idelitemlist_impl(&chain);
      }
      if (f->kind != 0) r->total = total;
    }
}

zholesec* chainsfromlists(const zitemlistnode* lists) {
  zholesec* out = nullptr;
  zholesec** tail = &out;
  for (const zitemlistnode* n = lists; n != nullptr; n = n->next) {
    zholesec* r = nullptr;
    newloop(&r);
    // An empty list still gets its chain, without items, so the output matches the input one for
    // one. The items are copies and the lists given stay as they are.
    r->items = n->items != nullptr ? icopyitemlist_impl(n->items, nullptr) : nullptr;
    if (r->items != nullptr) mergeandclose(&r->items, 0.01f, 0);
    *tail = r;
    tail = &r->next;
  }
  return out;
}

void ensurechainextents(zholesec* chains) {
  for (zholesec* h = chains; h != nullptr; h = h->next)
    if (h->tree == nullptr && h->items != nullptr) buildlooptree(&h->items, &h->tree);
}

namespace {

// The stored points of a curved fold, section after section; a section's
// first point repeats the previous section's last and is counted once.
std::vector<const zcurvepoint*> storedpoints(const zfold* master) {
  // The pointers lead into the record's own arrays and end with them, so they must not be held
  // across curvefoldpoints or the freeing of the record.
  std::vector<const zcurvepoint*> out;
  if (master == nullptr || master->curverecord == nullptr) return out;
  const zcurvefoldrec* r = static_cast<const zcurvefoldrec*>(master->curverecord);
  for (int s = 0; s < r->count; ++s) {
    const zcurvesection& sec = r->sections[s];
    if (sec.points == nullptr) continue;
    for (int j = 0; j <= sec.allocated; ++j) {
      const zcurvepoint* p = &sec.points[j];
      if (!out.empty() && std::fabs(out.back()->x - p->x) < 0.005f && std::fabs(out.back()->y - p->y) < 0.005f)
        continue;
      out.push_back(p);
    }
  }
  return out;
}

// Gives -1 for no points, and the lower index when two are equally near.
int nearestof(const std::vector<const zcurvepoint*>& points, const float q[2]) {
  int best = -1;
  float bestd = 1e30f;
  for (size_t k = 0; k < points.size(); ++k) {
    const float d = std::hypot(points[k]->x - q[0], points[k]->y - q[1]);
    if (d < bestd) {
      bestd = d;
      best = static_cast<int>(k);
    }
  }
  return best;
}

// Segments of kind 2 and 4 read the points of the curved fold they belong to. Where none is found
// the result is null, which storedpoints answers with an empty list.
zfold* curveof(const zfolddesign* design, zfold* fold) {
  return fold->kind == 2 || fold->kind == 4 ? nearestcurvefold(design, fold) : fold;
}

}  // namespace

void foldpointrange(const zfolddesign* design, zfold* fold, int* first, int* last) {
  *first = *last = -1;
  if (design == nullptr || fold == nullptr) return;
  const std::vector<const zcurvepoint*> points = storedpoints(curveof(design, fold));
  if (points.empty()) return;
  int a = nearestof(points, fold->start);
  int b = nearestof(points, fold->end);
  // The range ascends along the curve whichever way the fold itself runs: a start nearest to point
  // 9 and an end nearest to point 4 give 4 and 9.
  if (a > b) std::swap(a, b);
  *first = a;
  *last = b;
}

zitem* pointrangeitems(const zfolddesign* design, zfold* fold, int rule) {
  if (design == nullptr || fold == nullptr) return nullptr;
  int first = -1, last = -1;
  foldpointrange(design, fold, &first, &last);
  // Both ends nearest to the same point leave no line to draw, and the caller gets null.
  if (first < 0 || last - first < 1) return nullptr;
  const std::vector<const zcurvepoint*> points = storedpoints(curveof(design, fold));
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // A range from 4 to 9 gives five lines, running in the direction of the curve and not of the
  // fold.
  for (int j = first; j < last; ++j) {
    zlineitem* l = newlinexy(points[j]->x, points[j]->y, points[j + 1]->x, points[j + 1]->y);
    l->typecode = static_cast<int16_t>(rule);
    appenditemtail(l, &head, &tail);
  }
  return head;
}

namespace {

// Scales to length 1; a zero vector is left as it is.
void unit(float v[2]) {
  const float l = std::hypot(v[0], v[1]);
  if (l > 0.0f) v[0] /= l, v[1] /= l;
}

// The unit direction of travel at the fraction t of the item.
void tangentat(const zgeomline& g, float t, float out[2]) {
  if (g.radius > 0.0f) {
    // The angle reached at t, with the direction square to the radius there. At angle 0 a positive
    // sweep gives (0, 1), a negative one (0, -1).
    const float a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + t * g.sweep;
    const float sign = g.sweep < 0.0f ? -1.0f : 1.0f;
    out[0] = -std::sin(a) * sign;
    out[1] = std::cos(a) * sign;
  } else {
    out[0] = g.endx - g.startx;
    out[1] = g.endy - g.starty;
  }
  unit(out);
}

float cross(const float a[2], const float b[2]) { return a[0] * b[1] - a[1] * b[0]; }
float dotof(const float a[2], const float b[2]) { return a[0] * b[0] + a[1] * b[1]; }

std::vector<zitem*> lineitems(zitem* list) {
  std::vector<zitem*> v;
  for (zitem* i = list; i != nullptr; i = i->next) v.push_back(i);
  return v;
}

// The list again with every item cut at its fractions (ascending, inside
// (0, 1)); a cut item is replaced by its pieces.
zitem* cutitems(const std::vector<zitem*>& items, const std::vector<std::vector<float>>& cuts) {
  // Takes over the items: uncut ones are linked into the new list and cut ones deleted. The
  // caller's vector and the old list head must not be used afterwards.
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k < items.size(); ++k) {
    zitem* i = items[k];
    std::vector<float> at = cuts[k];
    if (i->type != ITEM_LINE || at.empty()) {
      i->next = nullptr;
      appenditemtail(i, &head, &tail);
      continue;
    }
    std::sort(at.begin(), at.end());
    float from = 0.0f;
    // The item's end closes the last piece: cuts at 0.25 and 0.5 give three pieces. Repeated cuts
    // make no empty piece, as the test below skips them.
    at.push_back(1.0f);
    for (float t : at) {
      if (t - from <= 1e-6f) continue;
      appenditemtail(fractionpiece(i, from, t), &head, &tail);
      from = t;
    }
    i->next = nullptr;
    ideleteitem_impl(&i);
  }
  return head;
}

// One end of a fold, with the fold given by its index in the working vector of refinefoldends.
struct zfoldend {
  size_t fold;
  int side;  // 0 start, 1 end
  float p[2];
  float t[2];  // pointing out of the fold
};

}  // namespace

// Works out a cut distance for each fold end that runs beside another, then splits items at those
// distances and beside sharp joints. Every piece stays in the fold, so the splits add items
// without changing the course of the line.
void refinefoldends(zfolddesign* design) {
  if (design == nullptr) return;
  std::vector<zfold*> folds;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) folds.push_back(f);
  if (folds.size() < 2) return;
  const float h = std::max(design->caliper(), 0.2f);
  std::vector<bool> made(folds.size(), false);
  std::vector<zfoldend> ends;
  for (size_t k = 0; k < folds.size(); ++k) {
    zfold* f = folds[k];
    // Cleared first, because the largest cut is gathered with max below.
    f->endcuts[0] = f->endcuts[1] = 0.0f;
    if (f->items == nullptr && f->drawnline != nullptr) {
      // A fold without items works on a copy of its drawn line, and the mark lets it be divided
      // further down.
      f->items = icopyitemlist_impl(f->drawnline, nullptr);
      made[k] = true;
    }
    zitem* first = f->items;
    zitem* last = first;
    while (last != nullptr && last->next != nullptr) last = last->next;
    if (first == nullptr || first->type != ITEM_LINE || last->type != ITEM_LINE) continue;
    const zgeomline& a = asline(first)->geom;
    const zgeomline& b = asline(last)->geom;
    zfoldend s{k, 0, {a.startx, a.starty}, {0, 0}};
    tangentat(a, 0.0f, s.t);
    // The tangent at the start leads into the fold, so it is negated to point outwards like the
    // one at the end.
    s.t[0] = -s.t[0], s.t[1] = -s.t[1];
    zfoldend e{k, 1, {b.endx, b.endy}, {0, 0}};
    tangentat(b, 1.0f, e.t);
    ends.push_back(s);
    ends.push_back(e);
  }
  // An end that runs alongside another fold's end is cut back far enough
  // for the two to part; the more nearly parallel, the further.
  for (const zfoldend& A : ends)
    for (const zfoldend& B : ends) {
      if (A.fold == B.fold) continue;
      const float v[2] = {B.p[0] - A.p[0], B.p[1] - A.p[1]};
      // B counts only when it is closer than h and A's end does not lie out beyond it. Ends that
      // coincide pass.
      if (std::hypot(v[0], v[1]) >= h || dotof(v, B.t) < -0.005f) continue;
      // Ends that point against each other need a cut of h only. Otherwise h is divided by the
      // sine of the angle, held at 0.5 or more: with h 0.5, square ends are cut at 0.5 and nearly
      // parallel ones at 1.
      const float f = dotof(A.t, B.t) < 0.0f ? 1.0f : std::max(0.5f, std::fabs(cross(A.t, B.t)));
      float& cut = folds[A.fold]->endcuts[A.side];
      cut = std::max(cut, h / f);
    }
  for (size_t k = 0; k < folds.size(); ++k) {
    zfold* f = folds[k];
    if (f->items == nullptr) continue;
    std::vector<zitem*> items = lineitems(f->items);
    std::vector<std::vector<float>> cuts(items.size());
    for (int side = 0; side < 2; ++side) {
      const float c = f->endcuts[side];
      zitem* i = side == 0 ? items.front() : items.back();
      if (i->type != ITEM_LINE) continue;
      const float l = asline(i)->geom.length;
      // A cut that would take 70 percent or more of the end item is left out; on a fold of kind 2
      // the limit is 20 percent.
      if (!(c > 0.005f) || c >= 0.7f * l || (f->foldkind == 2 && c >= 0.2f * l)) continue;
      // In a fold of one item both cuts land in the same slot, and cutitems sorts them.
      cuts[side == 0 ? 0 : items.size() - 1].push_back(side == 0 ? c / l : 1.0f - c / l);
    }
    f->items = cutitems(items, cuts);
    const float least = std::min(f->endcuts[0], f->endcuts[1]);
    if (made[k] && least > 0.0f) {
      items = lineitems(f->items);
      size_t at = 0;
      // The first item may be the short piece just split off, so the second is divided when it is
      // longer.
      if (items.size() > 1 && asline(items[1])->geom.length > asline(items[0])->geom.length) at = 1;
      const float l = items[at]->type == ITEM_LINE ? asline(items[at])->geom.length : 0.0f;
      // A length of 10 with a least cut of 1 gives 4.8, so four pieces of 2.5 each.
      const int n = static_cast<int>(l / (2.5f * least) + 0.8f);
      if (n > 1) {
        cuts.assign(items.size(), {});
        for (int j = 1; j < n; ++j) cuts[at].push_back(static_cast<float>(j) / static_cast<float>(n));
        f->items = cutitems(items, cuts);
      }
    }
    // Either side of a sharp joint the items are cut ten half widths from
    // it. An item no longer than eleven is left whole: cutting it short of
    // the joint by one half width would leave a piece that the next refold
    // cuts again, and the fold would gain items with every refold.
    items = lineitems(f->items);
    cuts.assign(items.size(), {});
    bool any = false;
    for (size_t j = 0; j + 1 < items.size(); ++j) {
      if (items[j]->type != ITEM_LINE || items[j + 1]->type != ITEM_LINE) continue;
      const zgeomline& a = asline(items[j])->geom;
      const zgeomline& b = asline(items[j + 1])->geom;
      float ta[2], tb[2];
      tangentat(a, 1.0f, ta);
      tangentat(b, 0.0f, tb);
      // The sine passes 0.3 at a turn of about 17.5 degrees.
      if (!(std::fabs(cross(ta, tb)) > 0.3f)) continue;
      if (a.length > 11.0f * h) {
        // With h 0.5 and a length of 20 the cut falls at 0.75, leaving a piece of 5 at the joint.
        cuts[j].push_back(1.0f - 10.0f * h / a.length);
        any = true;
      }
      if (b.length > 11.0f * h) {
        cuts[j + 1].push_back(10.0f * h / b.length);
        any = true;
      }
    }
    if (any) f->items = cutitems(items, cuts);
  }
}

// The order matters: the first side's points come before the solver and the other side's after it.
// Segments are redrawn from the finished points, their ends are then split, and the face outlines
// are cut last.
void rebuildcurvefolds(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr || design->vertexdata != nullptr) return;
  curvefoldpoints(design, 1);
  solverfolddomains(design, 2);
  curvefoldpoints(design, 2);
  // What each section was given is what it keeps asking for.
  for (zfold* folds : {design->foldlist, design->matefolds})
    for (zfold* f = folds; f != nullptr; f = f->masterlink) {
      if (f->curverecord == nullptr) continue;
      zcurvefoldrec* r = static_cast<zcurvefoldrec*>(f->curverecord);
      for (zcurvesection* list : {r->sections, r->other})
        if (list != nullptr)
          for (int s = 0; s < r->count; ++s)
            if (list[s].allocated > 0) list[s].wanted = list[s].allocated;
    }
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->kind != 2 && f->kind != 4) continue;
    // Read before the old line is freed, so that the new one has the same rule.
    const int rule = f->items != nullptr ? ashdr(f->items)->typecode : 0;
    zitem* line = pointrangeitems(design, f, rule);
    // Without at least two stored points to span, the segment keeps the line it has.
    if (line == nullptr) continue;
    idelitemlist_impl(&f->items);
    f->items = line;
  }
  refinefoldends(design);
  rebuildcurvefaces(doc, design);
}

namespace {

float distancetolist(const zitem* list, zcoord_tag p) {
  zcoord_tag near{};
  // A missing or empty list is put so far away that no tolerance accepts it.
  if (list == nullptr || nearestitem(const_cast<zitem*>(list), p, &near, nullptr) == nullptr) return 1e30f;
  return std::hypot(near.x - p.x, near.y - p.y);
}

// Whether the straight or round item lies along the line: its ends and its
// middle within the distance.
bool runsalong(const zitem* i, const zitem* line, float within) {
  const zgeomline& g = asline(i)->geom;
  for (float t : {0.0f, 0.5f, 1.0f})
    if (!(distancetolist(line, fractionpoint(g, t)) < within)) return false;
  return true;
}

// The face's outline cut at every point of the curved fold that lies
// inside one of its edges along the fold (an edge found among the
// candidates); none when nothing was cut.
zitem* curvesideitems(const zitem* outline, const zitem* candidates, const zitem* curve,
                      const std::vector<zcoord_tag>& points) {
  std::vector<zitem*> items;
  std::vector<std::vector<float>> cuts;
  bool any = false;
  for (const zitem* i = outline; i != nullptr; i = i->next) {
    // The work is done on copies, so the face's outline is unchanged whatever the result.
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    items.push_back(c);
    cuts.emplace_back();
    // Very short edges are passed over, which also keeps the divisor of the projection below away
    // from zero.
    if (i->type != ITEM_LINE || asline(i)->geom.length <= 0.01f || !runsalong(i, curve, 0.01f)) continue;
    if (!runsalong(i, candidates, 0.005f)) continue;
    const zgeomline& g = asline(i)->geom;
    for (const zcoord_tag& p : points) {
      float t = 0.0f;
      if (g.radius > 0.0f) {
        // The angle from the arc's start to the point, then turned into the sense of the sweep.
        // For a sweep of -90 degrees, a point at 315 becomes -45 and t is 0.5.
        float a = std::atan2(p.y - g.centrey, p.x - g.centrex) - std::atan2(g.starty - g.centrey, g.startx - g.centrex);
        const float full = 6.2831853f;
        while (g.sweep > 0.0f && a < 0.0f) a += full;
        while (g.sweep < 0.0f && a > 0.0f) a -= full;
        t = g.sweep != 0.0f ? a / g.sweep : 0.0f;
      } else {
        const float dx = g.endx - g.startx, dy = g.endy - g.starty;
        t = ((p.x - g.startx) * dx + (p.y - g.starty) * dy) / (dx * dx + dy * dy);
      }
      if (!(t > 0.0f && t < 1.0f)) continue;
      const zcoord_tag q = fractionpoint(g, t);
      // Within 0.005 of the edge and not at one of its ends.
      if (std::hypot(q.x - p.x, q.y - p.y) >= 0.005f || t * g.length < 0.005f || (1.0f - t) * g.length < 0.005f)
        continue;
      cuts.back().push_back(t);
      any = true;
    }
  }
  // With nothing cut, the copies are deleted and null tells the caller to leave the face alone.
  if (!any) {
    for (zitem* c : items) ideleteitem_impl(&c);
    return nullptr;
  }
  return cutitems(items, cuts);
}

// Ends of consecutive items that stopped short of each other within the
// tolerance are brought together.
void mergecurveitems(zitem** items, float tolerance) {
  for (zitem* i = items != nullptr ? *items : nullptr; i != nullptr && i->next != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || i->next->type != ITEM_LINE) continue;
    zgeomline& a = asline(i)->geom;
    zgeomline& b = asline(i->next)->geom;
    const float d = std::hypot(a.endx - b.startx, a.endy - b.starty);
    // Only a straight item's end is moved, because an arc would no longer match its centre and
    // radius. The gap between the last item and the first is not looked at.
    if (d > 0.0f && d < tolerance && a.radius <= 0.0f) {
      a.endx = b.startx, a.endy = b.starty;
      calcgeomlength(&a);
    }
  }
}

bool curveitemschanged(const zitem* a, const zitem* b) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (a->type != b->type) return true;
    if (a->type != ITEM_LINE) continue;
    const zgeomline& g = asline(a)->geom;
    const zgeomline& h = asline(b)->geom;
    if (std::hypot(g.startx - h.startx, g.starty - h.starty) > 0.005f || std::hypot(g.endx - h.endx, g.endy - h.endy) > 0.005f)
      return true;
  }
  // Lists of different length leave one pointer set here, which counts as a change. Items other
  // than lines are compared by type only.
  return a != b;
}

std::vector<zcoord_tag> storedpointsof(const zfold* f);

}  // namespace

// Without asitems, the face's own outline supplies the candidate edges. Otherwise asitems must
// have one list per face in the order of the face list, and a face whose list is missing or null
// is left as it is.
void rebuildcurvefaces(zdoc_tag* doc, zfolddesign* design, const std::vector<zitem*>* asitems) {
  if (design == nullptr || design->vertexdata != nullptr) return;
  std::vector<zfoldface*> faces;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) faces.push_back(f);
  const auto candidatesof = [&](const zfoldface* face) -> const zitem* {
    if (asitems == nullptr) return face->outlineitems;
    for (size_t k = 0; k < faces.size() && k < asitems->size(); ++k)
      if (faces[k] == face) return (*asitems)[k];
    return nullptr;
  };
  for (zfold* list : {design->foldlist, design->matefolds})
    for (zfold* f = list; f != nullptr; f = f->masterlink) {
      const zitem* curve = curvelineof(f);
      if (f->curverecord == nullptr || curve == nullptr) continue;
      const std::vector<zcoord_tag> points = storedpointsof(f);
      if (points.empty()) continue;
      // A fold kept flat on one side bends neither face: their edges stay.
      if (f->sideflag != 0) continue;
      for (zfoldface* face : {f->firstface, f->secondface}) {
        if (face == nullptr || face->outlineitems == nullptr) continue;
        // Looked up again for each fold, since an earlier fold may have given this face a new
        // outline.
        const zitem* candidates = candidatesof(face);
        if (candidates == nullptr) continue;
        zitem* items = curvesideitems(face->outlineitems, candidates, curve, points);
        if (items == nullptr) continue;
        mergecurveitems(&items, 0.01f);
        if (!curveitemschanged(items, face->outlineitems)) {
          idelitemlist_impl(&items);
          continue;
        }
        // The items pass to the face here and are not freed afterwards. Any pointer to its former
        // outline is out of date from now on.
        setfaceoutline(doc, design, face, items);
      }
    }
}

// Gives each face a list of copied outline items recoded to 1 and rebuilds the faces with these as
// candidates, so edges whose rule is left out are not cut. Rule 107 is left out only when the
// face's graphics hold a line of that rule.
void outlineascuts(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr || design->vertexdata != nullptr) return;
  std::vector<zitem*> lists;
  for (zfoldface* face = design->facelist; face != nullptr; face = face->next) {
    bool keep107 = false;
    for (const zitem* g = face->graphicsitems; g != nullptr && !keep107; g = g->next)
      keep107 = g->type == ITEM_LINE && rule(g) == 107;
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (const zitem* i = face->outlineitems; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      const int code = rule(i);
      if (code == 1 || code == 99 || code == 102 || code == 105 || code == 261 || (keep107 && code == 107)) continue;
      zitem* c = icopyitem_impl(i);
      c->next = nullptr;
      ashdr(c)->typecode = 1;
      appenditemtail(c, &head, &tail);
    }
    // Added even when empty, because the lists are matched to the faces by position.
    lists.push_back(head);
  }
  rebuildcurvefaces(doc, design, &lists);
  for (zitem*& l : lists) idelitemlist_impl(&l);
}

namespace {

std::vector<zcoord_tag> storedpointsof(const zfold* f) {
  std::vector<zcoord_tag> out;
  // Copies the coordinates, so unlike the pointers from storedpoints they outlast a change to the
  // record.
  for (const zcurvepoint* p : storedpoints(f)) out.push_back({p->x, p->y});
  return out;
}

}  // namespace
