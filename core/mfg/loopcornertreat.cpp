// Corner treatment of one closed loop of the sample table: the corners
// sharper than the settings' corner angle are found by comparing the loop
// with a copy offset out and back in, the loop is split into runs between
// such corners, and the pieces of each run are reordered or reversed by the
// corner method; then the loop start, fillets and right-turn reversal.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

using namespace samplegeom;

namespace {

// Temporary rule type for the clipped pieces on the corner side. It stays on the copies in X:
// merged pieces get the rule type of their run's first item, and the other pieces copied into a
// run are those without this mark.
constexpr int kCornerRule = 80;

// Free list of run records, linked through next. gpooled counts the records waiting here and glive
// those handed out; newcornerrun and poolcornerrun keep both in step.
zcornerrun* gpool = nullptr;
int gpooled = 0;
int glive = 0;

// The items keep their old next links, so after the vector is reordered the list is valid again
// only once relink has run.
std::vector<zitem*> asvector(zitem* l) {
  std::vector<zitem*> v;
  for (; l != nullptr; l = l->next) v.push_back(l);
  return v;
}

// Rewrites the next links to follow the vector's order and ends the list at the last item. An
// empty vector gives null.
zitem* relink(const std::vector<zitem*>& v) {
  for (size_t k = 0; k + 1 < v.size(); ++k) v[k]->next = v[k + 1];
  if (!v.empty()) v.back()->next = nullptr;
  return v.empty() ? nullptr : v.front();
}

zitem* copyof(const zitem* i) {
  zitem* c = icopyitem_impl(i);
  c->next = nullptr;
  return c;
}

// During the treatment itemnum holds an item's part in its run: 1 for first, 2 for end, 3 for
// middle. treatloopcorners sets it back to 0 before the loop is handed over.
int mark(const zitem* i) { return static_cast<const zitemhdr*>(i)->itemnum; }
void setmark(zitem* i, int m) { static_cast<zitemhdr*>(i)->itemnum = static_cast<uint16_t>(m); }

// An arc no wider in radius than the corner width counts as part of the corner itself, so the
// first and end parts do not grow over it.
bool cornerpiece(const zitem* i, float w) { return isarc(i) && asline(i)->geom.radius <= w; }
// Compares the cosine of the turn with the limit, the limit itself included; lessthan25 differs
// just there.
bool smoothturn(const zitem* a, const zitem* b, double cos25) {
  return dot(endtangent(a), starttangent(b)) >= static_cast<float>(cos25);
}
// A turn of less than 25 degrees, the limit itself excluded.
bool lessthan25(const zitem* a, const zitem* b, double cos25) {
  return dot(endtangent(a), starttangent(b)) > static_cast<float>(cos25);
}

// Copies of both items with the rule type; their merge when they continue
// one another, else none.
zitem* mergeitempair(const zitem* a, const zitem* b, int rule) {
  // Works on copies, so a and b stay as they are whether or not the join succeeds. Two items left
  // in the list mean that they did not continue one another, and both copies are freed.
  zitem* x = copyof(a);
  zitem* y = copyof(b);
  setrule(x, rule);
  setrule(y, rule);
  x->next = y;
  joincollinearitems(0, nullptr, kTol, &x);
  if (x->next == nullptr) return x;
  idelitemlist_impl(&x);
  return nullptr;
}

// Smallest distance from p to the lines of the part. A part without lines gives 1e30, which no
// ordinary join distance exceeds, so it does not force method 1 in computerundata.
float pointtopart(zcoord_tag p, const zitem* part) {
  float best = 1e30f;
  for (const zitem* i = part; i != nullptr; i = i->next)
    if (isline(i)) best = std::min(best, distancetoitem(asline(i)->geom, p));
  return best;
}

zitem* lastof(zitem* l) {
  while (l != nullptr && l->next != nullptr) l = l->next;
  return l;
}

// Derives end points, smoothness, method and position from the three parts, so the parts must be
// final before the call. A state of -1 marks the run for dropinvalidruns: an item has rule type 0,
// the first or end part is missing, or the method comes out as 0.
void computerundata(const zsampleparams* settings, const zitem* loop, zcornerrun* r) {
  for (zitem* part : {r->first, r->end, r->middle})
    for (zitem* i = part; i != nullptr; i = i->next)
      if (rulecode(i) == 0) r->state = -1;
  if (r->first == nullptr || r->end == nullptr) r->state = -1;
  if (r->state == -1) return;
  // The stretch to be replaced begins after the first part and runs through middle and end;
  // applyruns finds it again in the loop by these two points.
  r->startpt = startof(r->middle != nullptr ? r->middle : r->end);
  r->endpt = endof(lastof(r->end));
  r->middlereach = 0;
  // The smaller of two distances: from where the middle begins to the end part, and from where the
  // middle finishes to the first part. Without a middle it stays 0.
  if (r->middle != nullptr)
    r->middlereach = std::min(pointtopart(startof(r->middle), r->end), pointtopart(endof(lastof(r->middle)), r->first));
  const zitem* firstlast = lastof(r->first);
  if (r->middle != nullptr)
    r->smooth = lessthan25(firstlast, r->middle, settings->cos25) && lessthan25(lastof(r->middle), r->end, settings->cos25);
  else
    r->smooth = lessthan25(firstlast, r->end, settings->cos25);
  r->method = settings->cornermethod;
  // A corner that is not smooth and whose middle reaches less far than the join distance is forced
  // to method 1. With a join distance of 3, a reach of 2 forces it and a reach of 3 does not.
  // Method 0 is left alone and drops the run below.
  if (settings->cornermethod != 0 && !r->smooth && settings->cornerjoindist > r->middlereach) r->method = 1;
  if (r->method == 0) r->state = -1;
  r->position = pointposition(r->startpt, loop);
}

// When one middle item is longer than 0.7 of the longer outer part, it takes the place of the
// shorter one. With first 10, end 4 and a middle item of 8, the limit is 7: the old end is freed,
// the item of 8 becomes the end, middle items before it stay and those after it are freed.
void rebalancerun(zcornerrun* r) {
  const float a = listlen(r->first), b = listlen(r->end);
  const float limit = 0.7f * std::max(a, b);
  zitem* longest = nullptr;
  for (zitem* i = r->middle; i != nullptr; i = i->next)
    if (lengthof(i) > limit && (longest == nullptr || lengthof(i) > lengthof(longest))) longest = i;
  if (longest == nullptr) return;
  std::vector<zitem*> mid = asvector(r->middle);
  std::vector<zitem*> keep;
  if (a >= b) {
    idelitemlist_impl(&r->end);
    bool after = false;
    for (zitem* i : mid) {
      if (after) {
        i->next = nullptr;
        ideleteitem_impl(&i);
      } else if (i == longest) {
        after = true;
      } else {
        keep.push_back(i);
      }
    }
    longest->next = nullptr;
    r->end = longest;
  } else {
    // The mirrored case: the first part is the shorter one, so the middle items before the longest
    // are freed and those after it stay.
    idelitemlist_impl(&r->first);
    bool after = false;
    for (zitem* i : mid) {
      if (i == longest) {
        after = true;
      } else if (!after) {
        i->next = nullptr;
        ideleteitem_impl(&i);
      } else {
        keep.push_back(i);
      }
    }
    longest->next = nullptr;
    r->first = longest;
  }
  // keep still carries the old links, some of them to freed items or to the one moved out, so the
  // middle must be linked anew.
  r->middle = relink(keep);
}

// Cuts the list after the first item at which the summed length exceeds c and which also turns
// away from the item before it. With c 6 and lengths 4, 4, 4 the cut falls after the second item
// if that one turns, else the third is looked at. The first item counts as turning, so one longer
// than c stands alone.
void trimrun(zitem** items, float c, double k) {
  float sum = 0;
  zitem* prev = nullptr;
  for (zitem* i = *items; i != nullptr; prev = i, i = i->next) {
    sum += lengthof(i);
    const bool turns = prev == nullptr || dot(endtangent(prev), starttangent(i)) < static_cast<float>(k);
    if (sum > c && turns) {
      zitem* rest = i->next;
      i->next = nullptr;
      idelitemlist_impl(&rest);
      return;
    }
  }
}

// A run owns its three lists; poolcornerrun recycles just the record, so they are freed here
// first.
void freerun(zcornerrun* r) {
  idelitemlist_impl(&r->first);
  idelitemlist_impl(&r->end);
  idelitemlist_impl(&r->middle);
  poolcornerrun(r);
}

void dropinvalidruns(zcornerrun** runs) {
  for (zcornerrun** l = runs; *l != nullptr;) {
    zcornerrun* r = *l;
    if (r->state == -1) {
      *l = r->next;
      // The run is unlinked before this call because pooling overwrites its next.
      freerun(r);
    } else {
      l = &r->next;
    }
  }
}

void sortruns(zcornerrun** runs) {
  std::vector<zcornerrun*> v;
  for (zcornerrun* r = *runs; r != nullptr; r = r->next) v.push_back(r);
  // The sort is stable: runs at the same position stay in the order they were found, the first
  // pass before the second.
  std::stable_sort(v.begin(), v.end(), [](const zcornerrun* a, const zcornerrun* b) { return a->position < b->position; });
  for (size_t k = 0; k + 1 < v.size(); ++k) v[k]->next = v[k + 1];
  if (!v.empty()) v.back()->next = nullptr;
  *runs = v.empty() ? nullptr : v.front();
}

// Each item of the stretch must have a replacement item with the same two ends, in either
// direction. This keeps applyruns from replacing a stretch that no longer matches the run's
// copies.
bool runsmatch(const std::vector<zitem*>& run, const zitem* replacement) {
  for (const zitem* i : run) {
    bool found = false;
    for (const zitem* r = replacement; r != nullptr && !found; r = r->next)
      found = (same(startof(i), startof(r)) && same(endof(i), endof(r))) ||
              (same(startof(i), endof(r)) && same(endof(i), startof(r)));
    if (!found) return false;
  }
  return true;
}

// The search begins at 1 because applyruns also reads the item before the place found. A point
// that matches just the first item gives -1.
int findstart(const std::vector<zitem*>& v, zcoord_tag p) {
  for (size_t k = 1; k < v.size(); ++k)
    if (same(startof(v[k]), p)) return static_cast<int>(k);
  return -1;
}

// Replaces stretches of the loop by the reordered pieces of their runs. The work is done on a
// vector, so the next links are stale until relink at the end. All runs are used up, applied or
// not.
void applyruns(zcornerrun* runs, zitem** loop) {
  std::vector<zitem*> v = asvector(*loop);
  if (v.size() >= 2) {
    // Turns the closed loop, moving its last item to the front each time, until both points of
    // each run are found past index 0. If no tried turn fits them all, the work goes on with the
    // last one, and runs whose points are not found are skipped below.
    for (size_t turn = 0; turn + 1 < v.size(); ++turn) {
      bool fits = true;
      for (const zcornerrun* r = runs; r != nullptr && fits; r = r->next)
        fits = findstart(v, r->startpt) >= 0 && findstart(v, r->endpt) >= 0;
      if (fits) break;
      std::rotate(v.rbegin(), v.rbegin() + 1, v.rend());
    }
  }
  while (runs != nullptr) {
    zcornerrun* r = runs;
    runs = r->next;
    // Searched afresh for each run, since an earlier replacement may have changed the items and
    // their count.
    const int g = findstart(v, r->startpt);
    const int e = findstart(v, r->endpt);
    const int f = e - 1;
    // The stretch is v[g] to v[f], the item before endpt's. With g 2 and e 5, items 2 to 4 are
    // replaced. A stretch that wraps round the vector's end, or has rule type 0 at its borders, is
    // left alone.
    if (g >= 1 && e >= 1 && f >= g && rulecode(v[g - 1]) != 0 && rulecode(v[g]) != 0 && rulecode(v[f]) != 0) {
      zitem* replacement = nullptr;
      // Method 1 keeps the middle in place and runs the end part backwards after it; the other
      // methods put the end part before the middle, both in their own direction.
      if (r->method == 1) {
        replacement = icopyitemlist_impl(r->middle, nullptr);
        zitem* end = icopyitemlist_impl(r->end, nullptr);
        reverseitemlist(&end);
        iappitemlist_impl(end, &replacement);
      } else {
        replacement = icopyitemlist_impl(r->end, nullptr);
        iappitemlist_impl(icopyitemlist_impl(r->middle, nullptr), &replacement);
      }
      std::vector<zitem*> span(v.begin() + g, v.begin() + f + 1);
      if (replacement != nullptr && runsmatch(span, replacement)) {
        for (zitem* i : span) {
          i->next = nullptr;
          ideleteitem_impl(&i);
        }
        std::vector<zitem*> rep = asvector(replacement);
        v.erase(v.begin() + g, v.begin() + f + 1);
        v.insert(v.begin() + g, rep.begin(), rep.end());
      } else {
        idelitemlist_impl(&replacement);
      }
    }
    freerun(r);
  }
  *loop = relink(v);
}

// X cut where it crosses the loops of T by the loop clipping: the pieces
// on the corner side (inside T with cornerinside) take the corner rule type,
// and so do pieces lying on T itself; X keeps its order.
zitem* markcornerpieces(zitem* x, const zitem* t, bool cornerinside) {
  clipitems(t, nullptr, !cornerinside, true, kCornerRule, &x);
  clearmsg();
  return x;
}

int glastruns = 0;

}  // namespace

// Takes a pooled record when there is one. The link to the rest of the pool is read before the
// record is reset to its defaults.
zcornerrun* newcornerrun() {
  zcornerrun* r = gpool;
  if (r != nullptr) {
    gpool = r->next;
    --gpooled;
  } else {
    r = new zcornerrun;
  }
  *r = zcornerrun{};
  ++glive;
  return r;
}

// The record's lists are not freed here, so the caller must have released them.
void poolcornerrun(zcornerrun* run) {
  if (run == nullptr) return;
  run->next = gpool;
  gpool = run;
  ++gpooled;
  --glive;
}

int pooledcornerruns() { return gpooled; }
int livecornerruns() { return glive; }
int lastcornerrunscount() { return glastruns; }

// Length along the loop up to the first item starting at the point. For items of length 3, 4 and
// 5, the start of the third gives 7; a point at no item's start gives the whole length, 12.
float pointposition(zcoord_tag point, const zitem* loop) {
  float sum = 0;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    if (same(startof(i), point)) return sum;
    sum += lengthof(i);
  }
  return sum;
}

// Works on a copy of the section's items, which replacesectionitems puts in place at the end.
// Early returns leave the section as it was. Modes 0 and 1 also restart the loop by its runs, and
// mode 2 strips items of rule type 0.
void treatloopcorners(zdoc_tag* doc, const zsampleparams* settings, int mode, zitemtree* loopsection) {
  glastruns = 0;
  if (settings == nullptr || loopsection == nullptr) return;
  const float w = static_cast<float>(settings->cornerwidth);
  const float h = w / 2;
  // The sine of half the corner angle sets the second offset. Corner width 2 and angle 60 give h
  // 1, s 0.5 and d 2: out by 1, then back by 2. An angle near 0 would make d huge, and one near
  // 180 brings d down to h; both are refused.
  const float s = static_cast<float>(std::sin(settings->cornerangle / 2 * 0.01745329));
  if (s <= 0.001f) return;
  const float d = h / s;
  if (d <= h + kTol) return;
  zitem* L = icopyitemlist_impl(gettreeitems(loopsection, nullptr), nullptr);
  if (L == nullptr) return;
  const double cos25 = settings->cos25;
  zcornerrun* runs = nullptr;
  zcornerrun** runtail = &runs;
  bool anyoffset = false;
  // The second pass repeats the first with both offsets' signs swapped, to find the corners on the
  // loop's other side.
  for (int pass = 0; pass < 2; ++pass) {
    zitem* T = icopyitemlist_impl(L, nullptr);
    expandbeziers(doc, &T);
    offsetclosedchain(pass == 0 ? h : -h, 0, &T);
    if (T != nullptr) offsetclosedchain(pass == 0 ? -d : d, 0, &T);
    clearmsg();
    if (T == nullptr) continue;
    anyoffset = true;
    // The corner side changes with the pass, and once more for mode 1.
    zitem* X = markcornerpieces(icopyitemlist_impl(L, nullptr), T, (pass == 0) != (mode == 1));
    idelitemlist_impl(&T);
    std::vector<zitem*> xv = asvector(X);
    // Rotated to start at its first corner piece.
    auto firstcorner = std::find_if(xv.begin(), xv.end(), [](const zitem* i) { return rulecode(i) == kCornerRule; });
    if (firstcorner == xv.end()) {
      idelitemlist_impl(&X);
      continue;
    }
    // With a corner piece in front, no stretch of other pieces is split between the vector's end
    // and its start.
    std::rotate(xv.begin(), firstcorner, xv.end());
    const size_t n = xv.size();
    for (size_t k = 0; k < n; ++k) {
      zitem* O = xv[k];
      zitem* N = xv[(k + 1) % n];
      if (rulecode(O) != kCornerRule || rulecode(N) == kCornerRule) continue;
      const int q = rulecode(N);
      std::vector<zitem*> R;
      // The clipping may have cut one line into a corner piece and a plain piece. A joined copy
      // restores the whole item with the plain piece's rule type, as 8 and 2 give back 10; the
      // same is tried at the stretch's other end.
      zitem* merged = mergeitempair(O, N, q);
      R.push_back(merged != nullptr ? merged : copyof(N));
      size_t j = (k + 2) % n;
      for (size_t steps = 0; steps < n && rulecode(xv[j]) != kCornerRule; ++steps, j = (j + 1) % n) R.push_back(copyof(xv[j]));
      zitem* S = xv[j];
      if (rulecode(S) == kCornerRule) {
        zitem* m = mergeitempair(R.back(), S, q);
        if (m != nullptr) {
          ideleteitem_impl(&R.back());
          R.back() = m;
        }
      }
      for (zitem* i : R) setmark(i, 3);
      setmark(R.front(), 1);
      // Set after the front's mark, so a stretch of one item becomes all end. Its first part is
      // then empty and computerundata rejects the run.
      setmark(R.back(), 2);
      // The first part grows forwards over items that continue smoothly and are neither tiny nor
      // small corner arcs; the loop below grows the end part backwards in the same way. What
      // neither reaches stays in the middle.
      for (size_t a = 1; a < R.size(); ++a) {
        zitem* i = R[a];
        if (mark(i) != 3 || lengthof(i) < kTol || cornerpiece(i, w) || !smoothturn(R[a - 1], i, cos25)) break;
        setmark(i, 1);
      }
      for (size_t a = R.size() >= 2 ? R.size() - 2 : 0; a >= 1 && a < R.size(); --a) {
        zitem* i = R[a];
        if (mark(i) != 3 || lengthof(i) < kTol || cornerpiece(i, w) || !smoothturn(i, R[a + 1], cos25)) break;
        setmark(i, 2);
      }
      zcornerrun* r = newcornerrun();
      std::vector<zitem*> f, e, m;
      for (zitem* i : R) (mark(i) == 1 ? f : mark(i) == 2 ? e : m).push_back(i);
      r->first = relink(f);
      r->end = relink(e);
      r->middle = relink(m);
      r->state = pass;
      const float ml = listlen(r->middle);
      // Must come before computerundata, because it may change which items form the parts that are
      // measured there.
      if (ml > 0.7f * listlen(r->first) || ml > 0.7f * listlen(r->end)) rebalancerun(r);
      computerundata(settings, L, r);
      *runtail = r;
      runtail = &r->next;
    }
    idelitemlist_impl(&X);
  }
  // When neither side yields an offset copy, the runs are found from item lengths and turns alone.
  // Items longer than the corner width are marked 1, the rest 3, and the groups of 3s become the
  // middles.
  if (!anyoffset) {
    std::vector<zitem*> c = asvector(icopyitemlist_impl(L, nullptr));
    auto good = [&](const zitem* i) { return lengthof(i) >= kTol && !cornerpiece(i, w); };
    for (zitem* i : c) setmark(i, lengthof(i) > w && good(i) ? 1 : 3);
    for (bool changed = true; changed && c.size() >= 2;) {
      changed = false;
      for (size_t k = 0; k < c.size(); ++k) {
        zitem* O = c[k];
        zitem* P = c[(k + 1) % c.size()];
        if (lessthan25(O, P, cos25)) {
          if (mark(O) == 1 && mark(P) == 3 && good(P)) {
            setmark(P, 1);
            changed = true;
          } else if (mark(O) == 3 && good(O) && mark(P) == 1) {
            setmark(O, 1);
            changed = true;
          }
        } else if (mark(O) == 1 && mark(P) == 1) {
          const zcoord_tag at = endof(O);
          // Two long items meeting at a sharp turn have no middle between them. A line of no
          // length marked 3 separates their groups; the scan then restarts because the insertion
          // shifted the places.
          zitem* z = newlinexy(at.x, at.y, at.x, at.y);
          setrule(z, rulecode(O));
          setmark(z, 3);
          c.insert(c.begin() + static_cast<long>(k) + 1, z);
          changed = true;
          break;
        }
      }
    }
    // Start at the first 1 after a 3; then alternate runs of 1s and 3s.
    size_t start = c.size();
    for (size_t k = 0; k < c.size(); ++k)
      if (mark(c[k]) == 1 && mark(c[(k + c.size() - 1) % c.size()]) == 3) {
        start = k;
        break;
      }
    if (start < c.size()) {
      // From here the groups alternate, 1s at even places and 3s at odd ones. A loop with just one
      // kind of mark has no such start and gives no runs.
      std::rotate(c.begin(), c.begin() + static_cast<long>(start), c.end());
      std::vector<std::vector<zitem*>> groups;
      for (zitem* i : c) {
        if (groups.empty() || mark(groups.back().front()) != mark(i)) groups.push_back({});
        groups.back().push_back(i);
      }
      auto copygroup = [](const std::vector<zitem*>& g) {
        zitem* l = nullptr;
        for (zitem* i : g) iappitemlist_impl(copyof(i), &l);
        return l;
      };
      zitem* previousend = nullptr;
      for (size_t gi = 1; gi < groups.size(); gi += 2) {
        zcornerrun* r = newcornerrun();
        r->middle = copygroup(groups[gi]);
        if (listlen(r->middle) < kTol) idelitemlist_impl(&r->middle);
        // Past the last group the end part wraps round to group 0. Each run gets copies, as one
        // group can serve as the end of a run and the first part of the next.
        r->end = copygroup(gi + 1 < groups.size() ? groups[gi + 1] : groups[0]);
        trimrun(&r->end, 2 * w, cos25);
        r->first = previousend != nullptr ? icopyitemlist_impl(previousend, nullptr) : copygroup(groups[gi - 1]);
        // Borrowed from the run, which lives until applyruns; the next run copies this trimmed
        // list as its first part.
        previousend = r->end;
        r->state = 0;
        computerundata(settings, L, r);
        *runtail = r;
        runtail = &r->next;
      }
    }
    for (zitem* i : c) {
      i->next = nullptr;
      ideleteitem_impl(&i);
    }
  }
  // Counted before the invalid runs are dropped, so the count tells how many were found, not how
  // many were applied.
  for (zcornerrun* r = runs; r != nullptr; r = r->next) ++glastruns;
  if (runs != nullptr) {
    dropinvalidruns(&runs);
    if (mode == 0 || mode == 1) restartatnick(runs, &L);
    sortruns(&runs);
    applyruns(runs, &L);
    if (mode == 2)
      for (zitem** l = &L; *l != nullptr;) {
        zitem* it = *l;
        if (rulecode(it) == 0) {
          *l = it->next;
          it->next = nullptr;
          ideleteitem_impl(&it);
        } else {
          l = &it->next;
        }
      }
  }
  for (zitem* i = L; i != nullptr; i = i->next) setmark(i, 0);
  // Fillets take precedence: the right-turn reversal is considered only when no fillets are made.
  if (settings->makefillets != 0 && settings->cornerradius > kTol) filletcorners(settings, &L);
  else if (settings->splitcuts != 0 && (mode == 0 || mode == 1)) reverseintorightturns(&L);
  replacesectionitems(doc, loopsection, L);
}
