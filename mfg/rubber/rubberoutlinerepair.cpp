/*
 * Works on chains of items for a rubber outline: finds loops attached to a chain's outer contour,
 * selects or drops loops by position, size or contact, tests for overlap and crossings, and closes
 * open chains. Functions that return loops build them from copies, while those taking a zitem**
 * use up the list and write back a new one. In between, the items sit in runs, vectors in order of
 * travel, from which the next pointers are rebuilt. Temporary trees are fed copies, so the chains
 * outlive them.
 */
#include "mfg/rubber/rubberoutlinerepair.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/followpath.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubberchainservices.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "mfg/rubber/rubberoutlinecheck.h"
#include "mfg/rubber/rubberregion.h"
#include "mfg/rubber/rubberruns.h"

using laserpath::dist;
using laserpath::endof;
using laserpath::same;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;

using rubberruns::isclosed;
using rubberruns::lengthof;
using rubberruns::linked;
using rubberruns::run;
using rubberruns::runlength;

void freerun(run* r) {
  for (zitem* it : *r) {
    it->next = nullptr;
    ideleteitem_impl(&it);
  }
  r->clear();
}
run unlinked(zitem* list) {
  run v;
  for (zitem* it = list; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    v.push_back(it);
    it = next;
  }
  return v;
}
zitem* copyof(const zitem* it) {
  zitem* x = icopyitem_impl(it);
  x->next = nullptr;
  return x;
}
// The list cut into runs of connected items (the items are moved).
std::vector<run> runsof(zitem* list) {
  std::vector<run> runs;
  for (zitem* it : unlinked(list)) {
    if (runs.empty() || !same(endof(runs.back().back()), startof(it))) runs.emplace_back();
    runs.back().push_back(it);
  }
  return runs;
}
// The list cut where it comes back to the start of the piece in hand: the
// closed pieces and, last, what is left open (the items are moved).
std::vector<run> loopsat(zitem* list) {
  std::vector<run> loops;
  run cur;
  for (zitem* it : unlinked(list)) {
    cur.push_back(it);
    if (same(endof(it), startof(cur.front()))) {
      loops.push_back(std::move(cur));
      cur.clear();
    }
  }
  if (!cur.empty()) loops.push_back(std::move(cur));
  return loops;
}
zitem* joinall(std::vector<run>* runs) {
  zitem* out = nullptr;
  for (run& r : *runs) {
    if (r.empty()) continue;
    laserpath::append(&out, linked(r));
    r.clear();
  }
  runs->clear();
  return out;
}
float areaof(const run& r) { return r.empty() ? 0 : calcchainarea(linked(r)); }
zcoord_tag pointalong(const run& r, float at) {
  float before = 0;
  for (const zitem* it : r) {
    const float l = lengthof(it);
    if (at <= before + l) {
      zitem *a = nullptr, *b = nullptr;
      if (laserpath::splititemat(it, at - before, &a, &b)) {
        const zcoord_tag p = endof(a);
        ideleteitem_impl(&a);
        ideleteitem_impl(&b);
        return p;
      }
      return at - before < l / 2 ? startof(it) : endof(it);
    }
    before += l;
  }
  return r.empty() ? zcoord_tag{} : endof(r.back());
}
bool onchain(zcoord_tag p, const run& r) {
  for (const zitem* it : r)
    if (pointnearitem(p, it, kTol)) return true;
  return false;
}
// 1 inside, 2 outside, 0 on the closed chain.
int wherein(const zitem* loop, zcoord_tag p) {
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(loop, nullptr), 1, &tree);
  const int w = tree != nullptr ? pointinloop(&p, tree, kTol) : 2;
  ideletetree_impl(&tree);
  clearmsg();
  return w;
}

}  // namespace

// Marks points where the chain starts an item more than once and where no item of the list begins
// or ends. The mark is a line from p to p, recognisable by its zero length. The last visit adds
// none, so a point visited three times gives two marks.
zitem* loosejoinpoints(const zitem* list, const zitem* chain) {
  std::vector<const zitem*> v;
  for (const zitem* it = chain; it != nullptr; it = it->next) v.push_back(it);
  zitem* out = nullptr;
  for (size_t i = 0; i < v.size(); ++i) {
    const zcoord_tag p = startof(v[i]);
    bool later = false;
    for (size_t j = i + 1; j < v.size() && !later; ++j) later = same(startof(v[j]), p);
    if (!later) continue;
    bool end = false;
    for (const zitem* l = list; l != nullptr && !end; l = l->next) end = same(startof(l), p) || same(endof(l), p);
    if (!end) appenditem(&out, laserpath::straightcopy(v[i], p, p));
  }
  return out;
}

// The markers are the pieces of the followed outline plus the zero-length marks. From a marker's
// end the chain is walked forward, without wrapping past its last item, until it returns to the
// marker's start; a gap on the way ends the attempt. Counterclockwise loops longer than 12 become
// groups that the caller owns.
zitemgroup* outerloopsof(const zitem* chain) {
  if (chain == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(chain, nullptr), 1, &tree);
  if (tree == nullptr) return nullptr;
  zenviron env;
  initenviron(nullptr, tree, &env);
  zseldata all;
  iinitseldata_impl(&all);
  zitem* path = followoutline(&env, &all, kTol);
  ideletetree_impl(&tree);
  clearmsg();
  if (path == nullptr) return nullptr;
  path = splitatselfcrossings(path);
  laserpath::append(&path, loosejoinpoints(path, chain));
  std::vector<const zitem*> c, marks;
  for (const zitem* it = chain; it != nullptr; it = it->next) c.push_back(it);
  for (const zitem* it = path; it != nullptr; it = it->next) marks.push_back(it);
  auto sameitem = [](const zitem* a, const zitem* b) {
    return same(startof(a), startof(b)) && same(endof(a), endof(b));
  };
  zitemgroup* out = nullptr;
  for (const zitem* m : marks) {
    const zcoord_tag ms = startof(m), me = endof(m);
    for (size_t i = 0; i < c.size(); ++i) {
      if (!same(startof(c[i]), me)) continue;
      // The stretch that leaves the marker's end and comes back to its start.
      size_t j = i;
      bool back = false;
      for (; j < c.size(); ++j) {
        if (same(endof(c[j]), ms)) {
          back = true;
          break;
        }
        if (j + 1 >= c.size() || !same(endof(c[j]), startof(c[j + 1]))) break;
      }
      if (!back) continue;
      bool passes = false;
      for (size_t k = i; k <= j && !passes; ++k)
        for (const zitem* x : marks) {
          if (!same(startof(x), startof(c[k]))) continue;
          // A stretch is refused if it contains an item of the outline itself, or runs through a
          // zero-length mark after its first item. The first is exempt because a loop found from
          // such a mark starts on it.
          if (sameitem(x, c[k]) || (k > i && lengthof(x) < kTol)) {
            passes = true;
            break;
          }
        }
      if (passes) continue;
      // A real outline piece runs from ms to me and so closes the stretch that leads from me back
      // to ms. A zero-length mark has nothing to add.
      zitem* loop = lengthof(m) >= kTol ? copyof(m) : nullptr;
      for (size_t k = i; k <= j; ++k) appenditem(&loop, copyof(c[k]));
      if (loop != nullptr && calcchainarea(loop) > 0 && listlength(loop) > 12) {
        zitemgroup* g = allocitemgroup();
        g->items = loop;
        itemlistextent(loop, &g->extent);
        g->next = nullptr;
        appenditemgroup(g, &out);
      } else {
        idelitemlist_impl(&loop);
      }
    }
  }
  idelitemlist_impl(&path);
  return out;
}

// One inside point stands for the whole loop. A point exactly on a run counts as not inside.
// Without a chain nothing is inside, so wanted = false copies every loop that has items.
zitem* keeploopsbyinside(const zitemgroup* loops, bool wanted, const zitem* chain) {
  zitemgroup* runs = chain != nullptr ? chainsfromitems(chain) : nullptr;
  zitem* out = nullptr;
  for (const zitemgroup* l = loops; l != nullptr; l = l->next) {
    if (l->items == nullptr) continue;
    zcoord_tag p{};
    findinsidepointchain(l->items, &p);
    bool inside = false;
    for (const zitemgroup* g = runs; g != nullptr && !inside; g = g->next)
      inside = g->items != nullptr && wherein(g->items, p) == 1;
    if (inside == wanted) laserpath::append(&out, icopyitemlist_impl(l->items, nullptr));
  }
  freeitemgroups(runs);
  clearmsg();
  return out;
}

// The closed loop of largest area, whatever its direction, is the main one. Another loop goes if
// the point halfway along it lies on the main one; testing the middle spares a loop that merely
// touches with its start.
bool dropattachedloops(zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return false;
  std::vector<run> loops = loopsat(*chain);
  *chain = nullptr;
  size_t main = 0;
  // Starting below zero lets a loop of area 0 become the main one, and a value still negative
  // means no closed loop was found.
  float best = -1;
  for (size_t k = 0; k < loops.size(); ++k)
    if (isclosed(loops[k]) && std::fabs(areaof(loops[k])) > best) {
      best = std::fabs(areaof(loops[k]));
      main = k;
    }
  bool dropped = false;
  if (best >= 0)
    for (size_t k = 0; k < loops.size(); ++k) {
      if (k == main || !isclosed(loops[k])) continue;
      if (onchain(pointalong(loops[k], runlength(loops[k]) / 2), loops[main])) {
        freerun(&loops[k]);
        dropped = true;
      }
    }
  *chain = joinall(&loops);
  return dropped;
}

void dropsmallloops(float area, zitem** loops) {
  if (loops == nullptr || *loops == nullptr) return;
  std::vector<run> v = loopsat(*loops);
  *loops = nullptr;
  for (run& r : v)
    if (std::fabs(areaof(r)) < area) freerun(&r);
  *loops = joinall(&v);
}

bool overlapsitself(const zitem* chain) {
  if (chain == nullptr) return false;
  zitem* copy = icopyitemlist_impl(chain, nullptr);
  const float before = listlength(copy);
  dropoverlappingitems(&copy);
  const float after = listlength(copy);
  idelitemlist_impl(&copy);
  return before - after > 0.05f;
}

bool segmentcrosses(zcoord_tag a, zcoord_tag b, const zitem* chain) {
  const float l = dist(a, b);
  // With 0.015 left out at both ends, a segment this short has no interior to cross.
  if (l <= 2 * 0.015f) return false;
  zgeomline seg{};
  seg.startx = a.x;
  seg.starty = a.y;
  seg.endx = b.x;
  seg.endy = b.y;
  seg.radius = -1;
  calcgeomlength(&seg);
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    int16_t n = 0;
    zcoord_tag p[2]{};
    iintersect_impl(&seg, &asline(it)->geom, &n, &p[0], &p[1]);
    for (int k = 0; k < n && k < 2; ++k) {
      // Distance from a along the segment, by dot product: from (0,0) to (10,0), a hit at (4,0)
      // gives 40 / 10 = 4 and counts, while one at (0.01,0) is taken as touching the end.
      const float at = ((p[k].x - a.x) * (b.x - a.x) + (p[k].y - a.y) * (b.y - a.y)) / l;
      if (at > 0.015f && at < l - 0.015f) return true;
    }
  }
  return false;
}

namespace {

// Stretches that come back to where they began within a quarter of the
// chain's length are cut out.
void cutshortloops(run* v) {
  const float total = runlength(*v);
  for (size_t i = 0; i < v->size(); ++i) {
    float walked = 0;
    for (size_t j = i; j < v->size(); ++j) {
      walked += lengthof((*v)[j]);
      if (walked >= total / 4) break;
      if (j + 1 - i < v->size() && same(endof((*v)[j]), startof((*v)[i]))) {
        for (size_t k = i; k <= j; ++k) {
          (*v)[k]->next = nullptr;
          ideleteitem_impl(&(*v)[k]);
        }
        v->erase(v->begin() + static_cast<long>(i), v->begin() + static_cast<long>(j) + 1);
        break;
      }
    }
  }
}

}  // namespace

// Joins the end of one open run to the start of another, without turning runs round, the nearest
// start first. Joining stops once a run longer than half the original length has its ends within
// the limit. The longest run is then kept and closed, and the others are deleted.
void closeopenchains(float w, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  const float total = listlength(*chain);
  std::vector<run> runs = runsof(*chain);
  *chain = nullptr;
  // Largest gap and least run length for the three passes. With w = 2 these are 3.2 and 8, then
  // 2.6 and 4, then 1 and 1, so long runs are joined before short ones can take their place.
  const float limits[3][2] = {{1.6f * w, 4 * w}, {1.3f * w, 2 * w}, {0.5f * w, 0.5f * w}};
  bool done = false;
  for (int pass = 0; pass < 3 && !done; ++pass) {
    const float limit = limits[pass][0], least = limits[pass][1];
    for (bool joined = true; joined && !done;) {
      joined = false;
      for (size_t a = 0; a < runs.size() && !joined; ++a) {
        run& A = runs[a];
        if (A.empty() || isclosed(A) || !(runlength(A) > least)) continue;
        const zcoord_tag e = endof(A.back());
        size_t pick = runs.size();
        float near = limit;
        for (size_t b = 0; b < runs.size(); ++b) {
          const run& B = runs[b];
          if (b == a || B.empty() || isclosed(B)) continue;
          const float gap = dist(e, startof(B.front()));
          // A short run is still accepted when it touches, as no bridging line is needed.
          if (!(gap < near) || !(runlength(B) > least || gap < kTol)) continue;
          if (gap >= kTol && (segmentcrosses(e, startof(B.front()), linked(A)) ||
                              segmentcrosses(e, startof(B.front()), linked(B))))
            continue;
          near = gap;
          pick = b;
        }
        if (pick == runs.size()) continue;
        run& B = runs[pick];
        if (near >= kTol) A.push_back(laserpath::straightcopy(B.front(), e, startof(B.front())));
        A.insert(A.end(), B.begin(), B.end());
        // The items belong to A now; the empty slot is erased once the search loop has ended,
        // which keeps the references A and B valid until then.
        B.clear();
        joined = true;
        const float ends = dist(endof(A.back()), startof(A.front()));
        if (ends < limit && runlength(A) > total / 2) {
          if (ends >= kTol) A.push_back(laserpath::straightcopy(A.front(), endof(A.back()), startof(A.front())));
          done = true;
        }
      }
      runs.erase(std::remove_if(runs.begin(), runs.end(), [](const run& r) { return r.empty(); }), runs.end());
    }
  }
  size_t longest = runs.size();
  float most = -1;
  for (size_t k = 0; k < runs.size(); ++k)
    if (runlength(runs[k]) > most) {
      most = runlength(runs[k]);
      longest = k;
    }
  if (longest == runs.size()) return;
  run v = std::move(runs[longest]);
  for (run& r : runs) freerun(&r);
  if (!isclosed(v)) v.push_back(laserpath::straightcopy(v.front(), endof(v.back()), startof(v.front())));
  // Cutting at crossings gives the loops common item ends, which cutshortloops relies on to find
  // them.
  v = unlinked(splitatselfcrossings(linked(v)));
  for (int pass = 0; pass < 2 && !v.empty(); ++pass) {
    cutshortloops(&v);
    // The search does not wrap round the vector's end. Moving the start halfway along lets the
    // second pass find a short loop that lay across the old start.
    if (pass == 0 && !v.empty()) std::rotate(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  }
  *chain = linked(v);
}
