/*
 * Gathers the cutting die's rules from the drawing's sections as a list of copied edges,
 * classifies them for rubber work, and finds or repairs closed outlines built from them.
 * searchsections feeds getdieedges, dieedgesnear and collectdierules, which read the RULEPATH
 * section when it has entries and L1, DIE and STRIP otherwise. dieloopat first tries the edges in
 * a small window about a point and falls back on the whole die. What an edge is travels in its
 * type code and, when a thickness table is used, its table index in the flag byte, so later steps
 * rely on the codes set earlier. Returned lists belong to the caller.
 */
#include "mfg/rubber/rubberedges.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/listhelpers.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loops.h"
#include "core/mfg/overlaps.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/rubberclasses.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/rubberedits.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/style/rulequeries.h"
#include "korvid/context.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubbertree.h"

using laserpath::endof;
using laserpath::startof;

namespace {

// Shared distance below which points, lines and thicknesses count as equal; it also serves as the
// least thickness a rule must have to be kept by getdieedges.
constexpr float kTol = 0.005f;

bool isedgeitem(const zitem* it) { return it->type == ITEM_LINE || it->type == ITEM_BEZIER; }

// The code is narrowed to 16 bits and overwrites the item's own, so getdieedges reads whatever it
// needs from the old code before calling this.
void setcode(zitem* it, int code) { static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(code); }
int codeof(const zitem* it) { return static_cast<const zitemhdr*>(it)->typecode; }
// Items other than lines and beziers are left untouched.
void setpointage(zitem* it, int16_t p) {
  if (it->type == ITEM_LINE) static_cast<zlineitem*>(it)->pointage = p;
  else if (it->type == ITEM_BEZIER) static_cast<zbezieritem*>(it)->pointage = p;
}

// Decides whether RULEPATH replaces the other sections: one that exists but has no entries counts
// as absent.
bool hasitems(zitemtree* section) {
  bool any = false;
  foreachsectionentry(section, [&](zitemtree*) { any = true; });
  return any;
}

// Copies of every item of the top-level sections, in search order. A
// section is walked once however many of the names lead to it, and one
// lying inside another already walked is not walked again.
// With places given, each item's own section and the transform it is
// placed with are noted in search order too.
struct zfoundplace {
  const zitemtree* section;
  ztransform_tag transform;  // two placements of one included design share a section
};

// Sections are compared by identity and not by name, so equal copies of a design in separate
// sections remain separate places.
bool sameplace(const zfoundplace& a, const zfoundplace& b) {
  return a.section == b.section && sametrans(&a.transform, &b.transform);
}

// The caller owns the returned list, which is null when nothing is found. The numbers in from
// count the sections walked, starting at 1, and not the names: if L1 is missing, the items of DIE
// get 1.
zitem* searchsections(zdoc_tag* doc, std::initializer_list<const char*> names, std::vector<int>* from = nullptr,
                      const zsize_tag* window = nullptr, std::vector<zfoundplace>* places = nullptr) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  std::vector<zitemtree*> walked;
  // The climb starts at the inner section itself, so a section reached a second time through
  // another name also counts as lying within a walked one.
  auto within = [](const zitemtree* inner, const zitemtree* outer) {
    for (const zitemtree* n = inner; n != nullptr; n = n->parent)
      if (n == outer) return true;
    return false;
  };
  for (const char* name : names) {
    zitemtree* section = rubbertree::child(doc->rootsection, name);
    if (section == nullptr || section == doc->rootsection) continue;
    if (std::any_of(walked.begin(), walked.end(), [&](zitemtree* w) { return within(section, w); })) continue;
    walked.push_back(section);
    zenviron env;
    initenviron(doc, section, &env);
    zsearch* state = nullptr;
    // The mask is described by its centre and full size: a window from 0 to 100 gives centre 50
    // and width 100. It is declared here so that it outlives the search that is given its address.
    zmaskitem box{};
    if (window != nullptr) {
      box.type = ITEM_MASK;
      box.pos = {(window->xmin + window->xmax) * 0.5f, (window->ymin + window->ymax) * 0.5f};
      box.width = window->xmax - window->xmin;
      box.length = window->ymax - window->ymin;
    }
    // Sections of the tooling classes (3 to 999: stripping boards, rubber,
    // blanking and the like) hold no rules of the die.
    zseldata filter;
    parsetypeset(&filter, "0..2,1000..", nullptr);
    startnearsearch(&env, window != nullptr ? &box : nullptr, kTol, &filter, 0, &identitytrans, 1, &state);
    zitem* item = nullptr;
    while (state != nullptr) {
      nextnearitem(&state, &item);
      if (item == nullptr) break;
      // Unlinked first, so that just this one item joins the list.
      item->next = nullptr;
      appenditemtail(item, &out, &tail);
      if (from != nullptr) from->push_back(static_cast<int>(walked.size()));
      if (places != nullptr) {
        // The search state knows which nested section the item came from. When the search ended
        // with this very item the state is gone, and the environment of the section being walked
        // is used.
        const zenviron* at = state != nullptr ? &state->environment : &env;
        const bool placed = at->hastransform != 0;
        places->push_back({at->node, placed ? at->transform : identitytrans});
      }
    }
    // Only a search left through the break above still has a state to release.
    if (state != nullptr) endsearch(&state);
    idelseldata_impl(&filter);
  }
  clearmsg();
  return out;
}

// An arc needs both a positive radius and a sweep; a radius of zero or less marks a straight line.
bool straight(const zitem* it) {
  if (it->type != ITEM_LINE) return false;
  const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
  return g.radius <= 0.0f || g.sweep == 0.0f;
}

float lengthof(const zitem* it) { return it->type == ITEM_LINE ? static_cast<const zlineitem*>(it)->geom.length : 0.0f; }

// Distance of the point from the straight item's line, and where along it
// (0 at its start, in length units).
float linedistance(const zitem* line, zcoord_tag p, float* along) {
  const zgeomline& g = static_cast<const zlineitem*>(line)->geom;
  const float vx = g.endx - g.startx, vy = g.endy - g.starty;
  const float l = std::hypot(vx, vy);
  if (l <= 0) {
    *along = 0;
    return std::hypot(p.x - g.startx, p.y - g.starty);
  }
  const float ux = vx / l, uy = vy / l;
  *along = (p.x - g.startx) * ux + (p.y - g.starty) * uy;
  return std::fabs((p.x - g.startx) * uy - (p.y - g.starty) * ux);
}

// The foot of the perpendicular is clamped to the segment, so beyond an end the distance to that
// end counts. A segment of zero length acts as a point.
bool onsegment(zcoord_tag p, zcoord_tag a, zcoord_tag b, float tol) {
  const float vx = b.x - a.x, vy = b.y - a.y;
  const float l2 = vx * vx + vy * vy;
  float f = l2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / l2 : 0;
  f = std::clamp(f, 0.0f, 1.0f);
  return std::hypot(p.x - (a.x + f * vx), p.y - (a.y + f * vy)) < tol;
}

zcoord_tag midof(const zitem* it) {
  const zcoord_tag a = startof(it), b = endof(it);
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// Whether the segments p-q and a-b cross or come within the tolerance.
bool segmentsnear(zcoord_tag p, zcoord_tag q, zcoord_tag a, zcoord_tag b, float tol) {
  // Touching and overlapping cases are settled here, because the sign test below is unreliable
  // when a point lies on the other line.
  if (onsegment(p, a, b, tol) || onsegment(q, a, b, tol) || onsegment(a, p, q, tol) || onsegment(b, p, q, tol))
    return true;
  auto side = [](zcoord_tag o, zcoord_tag u, zcoord_tag v) {
    return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
  };
  // A true crossing has the ends of each segment on opposite sides of the other.
  const float s1 = side(p, q, a), s2 = side(p, q, b), s3 = side(a, b, p), s4 = side(a, b, q);
  return ((s1 < 0) != (s2 < 0)) && ((s3 < 0) != (s4 < 0));
}

}  // namespace

// Returns the index of the value in the table, adding it when it is new. With a table of {3.0},
// 3.004 gives index 0 and 3.01 is appended as index 1. The array must have room for
// kMaxRubberThicknesses values; without an array or a counter the index is 0.
int adddistinctvalue(float value, float* values, int* count) {
  if (values == nullptr || count == nullptr) return 0;
  int n = std::clamp(*count, 0, kMaxRubberThicknesses);
  for (int k = 0; k < n; ++k)
    if (std::fabs(values[k] - value) < kTol) return k;
  if (n < kMaxRubberThicknesses) {
    values[n] = value;
    *count = n + 1;
    return n;
  }
  // The index must fit the flag byte and the table its caller's array.
  int best = 0;
  // With the table full the closest thickness is used instead, the lower index winning a tie, and
  // the count stays as it is.
  for (int k = 1; k < n; ++k)
    if (std::fabs(values[k] - value) < std::fabs(values[best] - value)) best = k;
  return best;
}

int addrulethickness(zdoc_tag* doc, const zitem* item, float* values, int* count) {
  return adddistinctvalue(getrulethickness(doc, item), values, count);
}

// Lines and beziers keep this byte in different fields. getdieedges stores the index into the
// thickness table here and unlinks the item first, since the whole chain would be marked
// otherwise.
void setitemsflag(zitem* list, int value) {
  for (zitem* it = list; it != nullptr; it = it->next) {
    if (it->type == ITEM_LINE) static_cast<zlineitem*>(it)->bridgeset = static_cast<uint8_t>(value);
    else if (it->type == ITEM_BEZIER) static_cast<zbezieritem*>(it)->flag = static_cast<uint8_t>(value);
  }
}

bool pointinextent(zcoord_tag p, const zsize_tag* e) {
  return p.x >= e->xmin - kTol && p.x <= e->xmax + kTol && p.y >= e->ymin - kTol && p.y <= e->ymax + kTol;
}

// slot points at the link that leads to the current group, so the head is removed the same way as
// the others. After a removal the slot already holds the next group and must not advance.
void dropEmptyGroups(zitemgroup** list) {
  for (zitemgroup** slot = list; slot != nullptr && *slot != nullptr;) {
    zitemgroup* g = *slot;
    if (g->items == nullptr) {
      *slot = g->next;
      freeitemgroup(&g);
    } else {
      slot = &g->next;
    }
  }
}

// Compares the enclosed area with that of a circle of equal perimeter, L * L / (4 * pi). The ratio
// is 1 for a circle, about 0.79 for a square, 0.91 for a regular hexagon and 0.95 for a regular
// octagon, so with the limit at 0.92 the octagon passes as round. The chain has to be closed for
// the area to mean anything.
bool iscircleitem(const zitem* chain) {
  float length = 0;
  double area = 0;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
    length += g.length;
    // Summed over a closed chain these terms give the signed area inside the chords. A full circle
    // in one arc has no chord and adds nothing here: with radius 10 its whole area of 314.16 comes
    // from the segment term.
    area += 0.5 * (static_cast<double>(g.startx) * g.endy - static_cast<double>(g.endx) * g.starty);
    if (g.radius > 0 && g.sweep != 0) {
      // The circular segment between the chord and the arc.
      const double s = std::fabs(g.sweep);
      area += (g.sweep > 0 ? 1 : -1) * 0.5 * g.radius * g.radius * (s - std::sin(s));
    }
  }
  const double circle = static_cast<double>(length) * length / (4.0 * M_PI);
  return length > 0 && std::fabs(area) > 0.92 * circle;
}

// Returns 0 when no stripping rule runs along the edge, 2 when the first that does has code 93,
// and 3 for another code. getdieedges passes only codes 93 and 94.
int striprulecode(const zitem* striprules, const zitem* edge) {
  if (striprules == nullptr || edge == nullptr || edge->type != ITEM_LINE) return 0;
  // The midpoint along the edge and the directions there: a curved cut
  // along a curved stripping rule counts too.
  const zgeomline& eg = static_cast<const zlineitem*>(edge)->geom;
  // Written as a negated comparison so that a length that is not a number is turned away too.
  if (!(eg.length > 0)) return 0;
  zcoord_tag m{}, u{};
  ipointonline_impl(&eg, eg.length / 2, &m);
  itangentvec_impl(&eg, &m, &u);
  const float ul = std::hypot(u.x, u.y);
  if (!(ul > 0)) return 0;
  for (const zitem* s = striprules; s != nullptr; s = s->next) {
    if (s->type != ITEM_LINE || !pointnearitem(m, s, kTol)) continue;
    zcoord_tag v{};
    itangentvec_impl(&static_cast<const zlineitem*>(s)->geom, &m, &v);
    const float vl = std::hypot(v.x, v.y);
    if (!(vl > 0)) continue;
    const float cosine = (u.x * v.x + u.y * v.y) / (ul * vl);
    // Being near the midpoint is not enough, as a rule crossing the edge there is near it as well.
    // The cosine limit allows about 8 degrees between the two, and the absolute value lets them
    // run in opposite directions.
    if (std::fabs(cosine) > 0.99f) return codeof(s) == 93 ? 2 : 3;
  }
  return 0;
}

// Joins straight creases (code 6) on one line whose gaps are filled by a short cut (code 0) into
// one edge of code 10. Creases from 0 to 20 and from 22 to 40 with a cut from 20 to 22 give an
// edge from 0 to 40; both creases become code 22 and the cut is deleted.
void joinbridgedruns(zitem** edges) {
  if (edges == nullptr) return;
  std::vector<zitem*> creases, cuts;
  for (zitem* it = *edges; it != nullptr; it = it->next) {
    if (!straight(it)) continue;
    if (codeof(it) == 6) creases.push_back(it);
    else if (codeof(it) == 0 && lengthof(it) > 1 && lengthof(it) < 30) cuts.push_back(it);
  }
  std::vector<bool> used(creases.size(), false);
  zitem* made = nullptr;
  for (size_t i = 0; i < creases.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    const zitem* lead = creases[i];
    // The run: every crease on the lead's line, turned its way, in order.
    struct piece {
      float from, to;
      zcoord_tag start, end;
    };
    std::vector<piece> run;
    // Positions are measured along the lead, negative before its start. A crease drawn against the
    // lead is swapped, so that from never exceeds to and start and end follow the lead's
    // direction.
    auto add = [&](const zitem* it) {
      float a = 0, b = 0;
      linedistance(lead, startof(it), &a);
      linedistance(lead, endof(it), &b);
      piece p{a, b, startof(it), endof(it)};
      if (a > b) p = {b, a, endof(it), startof(it)};
      run.push_back(p);
    };
    add(lead);
    for (size_t j = 0; j < creases.size(); ++j) {
      if (used[j]) continue;
      float t;
      if (linedistance(lead, startof(creases[j]), &t) < kTol && linedistance(lead, endof(creases[j]), &t) < kTol &&
          linedistance(lead, midof(creases[j]), &t) < kTol) {
        used[j] = true;
        add(creases[j]);
      }
    }
    // The gaps below are taken between neighbours in the vector, which only works once the pieces
    // are in order along the line.
    std::sort(run.begin(), run.end(), [](const piece& p, const piece& q) { return p.from < q.from; });
    size_t first = 0;
    bool spoiled = false;
    // Makes one edge from piece first to piece last. A single crease has nothing to be joined to
    // and yields none.
    auto close = [&](size_t last) {
      if (!spoiled && last > first) {
        zitem* l = laserpath::straightcopy(lead, run[first].start, run[last].end);
        setcode(l, 10);
        l->next = made;
        made = l;
      }
    };
    for (size_t k = 0; k + 1 < run.size() && !spoiled; ++k) {
      const zcoord_tag e = run[k].end, s = run[k + 1].start;
      const float gap = run[k + 1].from - run[k].to;
      bool bridged = false;
      // Pieces that overlap give a negative gap and stop the run just like those almost touching.
      // Edges closed earlier in the same run remain.
      if (gap < 1) {
        spoiled = true;
        break;
      }
      if (gap < 30) {
        for (const zitem* c : cuts) {
          const zcoord_tag cs = startof(c), ce = endof(c);
          // Only the cuts that reach the gap line have a say.
          if (!segmentsnear(cs, ce, e, s, kTol)) continue;
          // The cut must join both sides of the gap, in whichever direction it was drawn.
          const bool meets = (laserpath::same(cs, e) || laserpath::same(ce, e)) &&
                             (laserpath::same(cs, s) || laserpath::same(ce, s));
          if (meets) {
            // A cut that ends within 1 of the gap line without joining its two sides stops the
            // run. One that crosses the gap with both ends further away has no effect.
            bridged = true;
          } else if (onsegment(cs, e, s, 1.0f) || onsegment(ce, e, s, 1.0f)) {
            spoiled = true;
            break;
          }
        }
        if (spoiled) break;
      }
      if (bridged) continue;
      // An unbridged gap ends the run when both sides keep more than one edge.
      if (k != first && k + 1 != run.size() - 1) {
        // With four pieces and an open gap after the second, k is 1: pieces 0 and 1 become one
        // edge and the run restarts at piece 2. Had the gap followed the first piece, that side
        // would hold one crease and the rest of the run would be given up.
        close(k);
        first = k + 1;
      } else {
        spoiled = true;
      }
    }
    if (!spoiled) close(run.size() - 1);
  }
  if (made == nullptr) return;
  // Creases under a new edge become its middle pieces, cuts under it go.
  for (zitem** slot = edges; *slot != nullptr;) {
    // Both ends must lie on one new edge. Codes other than 6 and 0 stay unchanged even there.
    zitem* it = *slot;
    bool under = false;
    for (const zitem* m = made; m != nullptr && !under; m = m->next)
      under = onsegment(startof(it), startof(m), endof(m), kTol) && onsegment(endof(it), startof(m), endof(m), kTol);
    if (under && codeof(it) == 6) setcode(it, 22);
    if (under && codeof(it) == 0) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
      continue;
    }
    slot = &it->next;
  }
  zitem* tail = made;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = *edges;
  *edges = made;
}

// Without a table, lines and beziers just receive their generic type and no thickness is checked.
// With one, each is classified, dropped, collected for buildspecialchains, or given its class and
// thickness index. Without params, classes 10 and 11 are treated as ordinary edges and bridged
// creases are not joined.
zitem* getdieedges(zdoc_tag* doc, const zRubberParams* params, float* table, int* count, zitemgroup** extras) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* rulepath = rubbertree::child(doc->rootsection, "RULEPATH");
  const bool paths = rulepath != nullptr && hasitems(rulepath);
  zitem* striprules = nullptr;
  if (paths) {
    // Rule paths are read without the STRIP section, so its rules of codes 93 and 94 are fetched
    // apart, merely to recognise the paths that run along them.
    zitem* strip = searchsections(doc, {"STRIP"});
    for (zitem* it = strip; it != nullptr;) {
      zitem* next = it->next;
      it->next = nullptr;
      if (it->type == ITEM_LINE && (codeof(it) == 93 || codeof(it) == 94)) appenditem(&striprules, it);
      else ideleteitem_impl(&it);
      it = next;
    }
  }
  std::vector<int> from;
  std::vector<zfoundplace> places;
  zitem* found = paths ? searchsections(doc, {"RULEPATH"}, &from, nullptr, &places)
                       : searchsections(doc, {"L1", "DIE", "STRIP"}, &from, nullptr, &places);
  zitem* edges = nullptr;
  zitem* tail = nullptr;
  // Special rules of one rule type and section that follow one another
  // are handed over together, so that a pattern runs on across items.
  zitem* pending = nullptr;
  int pendingcode = 0;
  zfoundplace pendingplace{nullptr, identitytrans};
  // Turns the collected special rules into edges and empties the collection. It has to run before
  // an ordinary edge is appended, or the result would no longer follow the search order.
  auto flush = [&]() {
    if (pending == nullptr) return;
    zitem* made = buildspecialchains(doc, params, table, count, pending, extras, &pendingplace.transform);
    idelitemlist_impl(&pending);
    for (zitem* m = made; m != nullptr;) {
      zitem* mn = m->next;
      m->next = nullptr;
      appenditemtail(m, &edges, &tail);
      m = mn;
    }
  };
  size_t at = 0;
  for (zitem* it = found; it != nullptr; ++at) {
    zitem* next = it->next;
    it->next = nullptr;
    // places runs parallel to the found items, so at advances for dropped items as well; the
    // continue statements below still pass through the loop's increment.
    const zfoundplace place = at < places.size() ? places[at] : zfoundplace{nullptr, identitytrans};
    if (!isedgeitem(it)) {
      flush();
      ideleteitem_impl(&it);
      it = next;
      continue;
    }
    if (table == nullptr) {
      setcode(it, igetgenerictype_impl(doc, it));
      appenditemtail(it, &edges, &tail);
      it = next;
      continue;
    }
    int cls = rubberruleclass(doc, it);
    // The stripping rules have a say only where the item's own rule gave class 0.
    if (cls == 0 && striprules != nullptr) cls = striprulecode(striprules, it);
    const float thickness = getrulethickness(doc, it);
    // A rule without thickness disappears without a flush, so it does not break a special chain
    // that goes on after it.
    if (thickness < kTol) {
      ideleteitem_impl(&it);
      it = next;
      continue;
    }
    if ((cls >= 12 && cls <= 18) || (params != nullptr && (cls == 10 || cls == 11))) {
      // A chain runs on within one section: the same rule in the next
      // one-up is another chain.
      if (pending != nullptr && (codeof(it) != pendingcode || !sameplace(place, pendingplace))) flush();
      // This is the item's own type code and not its class: collected items keep their code, and
      // the comparison above depends on that.
      pendingcode = codeof(it);
      pendingplace = place;
      appenditem(&pending, it);
      it = next;
      continue;
    }
    flush();
    // Class 24 gives no edge, yet it has already ended the chain before it through the flush.
    if (cls == 24) {
      ideleteitem_impl(&it);
      it = next;
      continue;
    }
    // The index goes into the flag byte and the class replaces the type code; from here on codeof
    // gives the class, which joinbridgedruns relies on.
    const int index = adddistinctvalue(thickness, table, count);
    setitemsflag(it, index);
    setcode(it, cls);
    setpointage(it, 0);
    appenditemtail(it, &edges, &tail);
    it = next;
  }
  // A chain at the very end has no later item to trigger its flush.
  flush();
  idelitemlist_impl(&striprules);
  // Must follow the loop, since it looks for classes 6 and 0. Its edges of code 10 are thus not
  // sent through buildspecialchains.
  if (params != nullptr) joinbridgedruns(&edges);
  clearmsg();
  return edges;
}

namespace {

// Crossings of the straight item extended by reach at both ends with the
// list's items, as positions along the extended copy from its new start.
void extendedcrossings(const zgeomline& copy, const zitem* list, const zitem* self, std::vector<float>* at) {
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (it == self || it->type != ITEM_LINE) continue;
    int16_t count = 0;
    zcoord_tag p, q;
    intwithin(&copy, &static_cast<const zlineitem*>(it)->geom, kTol, &count, &p, &q);
    // The positions are left in the shared intstage and must be read before the next intwithin
    // call.
    if (count > 0) at->push_back(intstage.posa1);
    if (count > 1) at->push_back(intstage.posa2);
  }
}

bool insideoron(const zitem* region, zcoord_tag p) {
  zitemtree* tree = nullptr;
  // The tree is deleted below together with its items, so it is built from copies and the caller's
  // region survives.
  treeadditems(nullptr, icopyitemlist_impl(region, nullptr), 1, &tree);
  const bool in = tree != nullptr && pointinloop(&p, tree, kTol) != 2;
  ideletetree_impl(&tree);
  return in;
}

// A ray to the right of the point: the nearest crossing more than 0.005
// beyond it.
bool nearestrightcrossing(const zitem* edges, zcoord_tag p, float* x) {
  zsize_tag all;
  itemlistextent(edges, &all);
  // With nothing further right there can be no crossing, and x is left unset.
  if (!(all.xmax > p.x + kTol)) return false;
  zgeomline ray{};
  ray.startx = p.x;
  ray.starty = p.y;
  // Ends 1 beyond the outermost edge, so that a crossing on that edge falls within the ray and not
  // at its tip.
  ray.endx = all.xmax + 1;
  ray.endy = p.y;
  ray.radius = -1;
  calcgeomlength(&ray);
  bool any = false;
  for (const zitem* it = edges; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    int16_t count = 0;
    zcoord_tag a, b;
    intwithin(&ray, &static_cast<const zlineitem*>(it)->geom, kTol, &count, &a, &b);
    for (int k = 0; k < count; ++k) {
      const zcoord_tag c = k == 0 ? a : b;
      if (c.x > p.x + kTol && (!any || c.x < *x)) {
        *x = c.x;
        any = true;
      }
    }
  }
  return any;
}

// Tries the plain path follower first and the fine one second, each on a fresh copy because the
// follower is given the list itself to work on. Returns the first acceptable loop, or null.
zitem* loopabout(const zitem* edges, zcoord_tag p, bool retry) {
  for (int method = 0; method < 2; ++method) {
    zitem* work = icopyitemlist_impl(edges, nullptr);
    zitem* loop = method == 0 ? followclosedpath(&work, p) : followclosedpathfine(&work, p);
    idelitemlist_impl(&work);
    clearmsg();
    if (loop == nullptr) continue;
    // When searching from a shifted point, loops of negative area are refused; the first try at
    // the real point accepts either direction.
    bool keep = !(retry && calcchainarea(loop) < 0);
    // A loop that does not contain the point is still accepted when it passes within 5 of it.
    if (keep && !insideoron(loop, p)) keep = idistfromlines_impl(p, loop) <= 5;
    if (keep) return loop;
    idelitemlist_impl(&loop);
  }
  return nullptr;
}

}  // namespace

// Lengthens a straight line at either end to the nearest crossing within a, by b at most. With
// length 10 and a of 7 the copy is 24 long and the item covers 7 to 17: a crossing at 5 moves the
// start back by 2, one at 20 moves the end forward by 3. Curves and items of code 22 are left
// alone.
void extendrulestomeet(const zitem* list, const zitemgroup* groups, zitem* item, float a, float b) {
  if (item == nullptr || item->type != ITEM_LINE || !straight(item) || codeof(item) == 22) return;
  zgeomline& g = static_cast<zlineitem*>(item)->geom;
  const float l = g.length;
  if (!(l > 0)) return;
  const float ux = (g.endx - g.startx) / l, uy = (g.endy - g.starty) / l;
  zgeomline copy = g;
  copy.startx = g.startx - a * ux;
  copy.starty = g.starty - a * uy;
  copy.endx = g.endx + a * ux;
  copy.endy = g.endy + a * uy;
  calcgeomlength(&copy);
  const float total = copy.length;
  // Keeps the crossing closest to the middle in each half. One within the item itself, such as 10
  // in the example, therefore wins over those beyond the start and prevents an extension there.
  auto scan = [&](const std::vector<float>& at, float* c, float* d) {
    for (float p : at) {
      if (p >= total / 2 && p < *c) *c = p;
      if (p < total / 2 && p > *d) *d = p;
    }
  };
  std::vector<float> at;
  extendedcrossings(copy, list, item, &at);
  float c = 1e30f, d = -1e30f;
  scan(at, &c, &d);
  const bool instart = d >= 0 && d < a, inend = c > total - a && c <= total;
  // Groups are consulted only when the list offers something to extend to. As c and d can only
  // move towards the middle, a group may shorten or cancel an extension but not start one.
  if (instart || inend) {
    at.clear();
    for (const zitemgroup* gr = groups; gr != nullptr; gr = gr->next) {
      if (gr->uservals[0] != 0) continue;
      zsize_tag e;
      itemlistextent(gr->items, &e);
      zsize_tag ce{std::min(copy.startx, copy.endx), std::max(copy.startx, copy.endx), std::min(copy.starty, copy.endy),
                   std::max(copy.starty, copy.endy)};
      if (e.xmax < ce.xmin || ce.xmax < e.xmin || e.ymax < ce.ymin || ce.ymax < e.ymin) continue;
      extendedcrossings(copy, gr->items, item, &at);
    }
    scan(at, &c, &d);
  }
  if (d >= 0 && d < a) {
    // The cap may stop the new end short of the crossing.
    const float back = std::min(a - d, b);
    const zcoord_tag p{g.startx - back * ux, g.starty - back * uy};
    setitemend(2, &p, item);
  }
  if (c > total - a && c <= total) {
    const float forward = std::min(c - (total - a), b);
    const zcoord_tag p{g.endx + forward * ux, g.endy + forward * uy};
    setitemend(1, &p, item);
  }
}

// Takes the fold rules out of the edges and puts back, at the end of the list, only what lies in
// the region and does not run along another edge. Those kept are first extended by up to 7 to meet
// the region's outline. Without a region the edges stay as they are.
void mergefoldrules(zdoc_tag* doc, const zitem* region, zitem** edges) {
  if (edges == nullptr || region == nullptr) return;
  zitem* folds = nullptr;
  for (zitem** slot = edges; *slot != nullptr;) {
    zitem* it = *slot;
    if (isfoldtype(codeof(it)) != 0) {
      *slot = it->next;
      it->next = nullptr;
      const zcoord_tag a = startof(it), e = endof(it);
      // The middle decides, before any extension, so a fold that sticks out of the region at its
      // ends is still kept.
      if (insideoron(region, zcoord_tag{(a.x + e.x) / 2, (a.y + e.y) / 2})) {
        extendrulestomeet(region, nullptr, it, 7, 7);
        appenditem(&folds, it);
      } else {
        ideleteitem_impl(&it);
      }
    } else {
      slot = &it->next;
    }
  }
  if (folds == nullptr) return;
  // The parts of the fold rules that run along other edges go.
  zitemtree* kept = nullptr;
  zitemtree* others = nullptr;
  treeadditems(doc, folds, 1, &kept);
  treeadditems(doc, icopyitemlist_impl(*edges, nullptr), 1, &others);
  if (kept != nullptr && others != nullptr) checkoverlapdefault(kept, others, kTol);
  zitem* left = nullptr;
  if (kept != nullptr) {
    zitem* flat = nullptr;
    gettreeitems(kept, &flat);
    // Copied out because deleting the tree below takes its items with it.
    left = icopyitemlist_impl(flat, nullptr);
  }
  ideletetree_impl(&kept);
  ideletetree_impl(&others);
  clearmsg();
  if (left != nullptr) iappitemlist_impl(left, edges);
}

namespace {

// The die edges getdieedges hands out without a thickness table, of those
// reaching the window only, in the same order.
zitem* dieedgesnear(zdoc_tag* doc, const zsize_tag& window) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  // The choice of sections must match getdieedges, or the search near the point could return
  // another loop than the full one.
  zitemtree* rulepath = rubbertree::child(doc->rootsection, "RULEPATH");
  const bool paths = rulepath != nullptr && hasitems(rulepath);
  zitem* found = paths ? searchsections(doc, {"RULEPATH"}, nullptr, &window)
                       : searchsections(doc, {"L1", "DIE", "STRIP"}, nullptr, &window);
  zitem* edges = nullptr;
  zitem* tail = nullptr;
  for (zitem* it = found; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    if (isedgeitem(it)) {
      setcode(it, igetgenerictype_impl(doc, it));
      appenditemtail(it, &edges, &tail);
    } else {
      ideleteitem_impl(&it);
    }
    it = next;
  }
  return edges;
}

// The die loop round the point found from the edges near it alone, or
// none where that would not settle it. The walk round a loop only ever
// looks within its tolerance of the items it follows, and the first item
// is the nearest the ray to the right meets: a loop found at the first
// tolerance that lies well inside the window is the loop all the edges
// give. Anything else is left to the search over every edge. Fold rules
// treated against a region grow by up to 7 at either end, so the edges are
// fetched from that much further out than the window the loop must lie in.
zitem* dieloopnear(zdoc_tag* doc, const zitem* extra, zcoord_tag point) {
  constexpr float kWalkTolerance = 0.005f;
  constexpr float kClear = 1.0f;
  const float reach = extra != nullptr ? 7.5f : 0.0f;
  float half = 50.0f;
  // The half widths tried are 50, 200 and 800.
  for (int round = 0; round < 3; ++round, half *= 4.0f) {
    const zsize_tag window{point.x - half, point.x + half, point.y - half, point.y + half};
    const zsize_tag fetch{window.xmin - reach, window.xmax + reach, window.ymin - reach, window.ymax + reach};
    zitem* edges = dieedgesnear(doc, fetch);
    if (edges != nullptr && extra != nullptr) mergefoldrules(doc, extra, &edges);
    if (edges == nullptr) continue;
    // Rules with bridges get code 20 here and in dieloopall alike, so that both searches follow
    // equal edges.
    for (zitem* it = edges; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE && static_cast<zlineitem*>(it)->bridge != nullptr) setcode(it, 20);
    zitemtree* tree = nullptr;
    treeadditems(getcurdoc(), edges, 0, &tree);
    zitem* loop = nullptr;
    if (tree != nullptr) {
      zenviron env;
      initenviron(nullptr, tree, &env);
      zseldata all;
      iinitseldata_impl(&all);
      zcoord_tag s = point, e = point;
      loop = followpath(env, &all, &s, std::numbers::pi_v<float> / 2.0f, &e, 0, 1, kWalkTolerance);
      float length = 0.0f;
      for (const zitem* it = loop; it != nullptr; it = it->next) length += static_cast<const zlineitem*>(it)->geom.length;
      // Discards a path that runs out and back over the same edges: one 200 long must enclose more
      // than 1.
      if (loop != nullptr && !(std::fabs(calcchainarea(loop)) > 0.005f * length)) idelitemlist_impl(&loop);
      ideletetree_impl(&tree);
    }
    clearmsg();
    if (loop == nullptr) continue;
    zsize_tag e;
    itemlistextent(loop, &e);
    const bool inside = e.xmin > window.xmin + kClear && e.xmax < window.xmax - kClear &&
                        e.ymin > window.ymin + kClear && e.ymax < window.ymax - kClear;
    if (inside && (insideoron(loop, point) || idistfromlines_impl(point, loop) <= 5)) return loop;
    idelitemlist_impl(&loop);
    // The loop was complete but not about the point, so a larger window is not tried and the full
    // search decides.
    if (inside) return nullptr;
  }
  return nullptr;
}

zitem* dieloopall(zdoc_tag* doc, const zitem* extra, zcoord_tag point);

}  // namespace

// The caller owns the loop; null means that the full search found none either.
zitem* dieloopat(zdoc_tag* doc, const zitem* extra, zcoord_tag point) {
  zitem* near = dieloopnear(doc, extra, point);
  if (near != nullptr) return near;
  return dieloopall(doc, extra, point);
}

namespace {

zitem* dieloopall(zdoc_tag* doc, const zitem* extra, zcoord_tag point) {
  // No table is passed, so the edges carry generic types, the codes on which mergefoldrules picks
  // out folds.
  zitem* edges = getdieedges(doc, nullptr, nullptr, nullptr, nullptr);
  if (edges == nullptr) return nullptr;
  if (extra != nullptr) mergefoldrules(doc, extra, &edges);
  for (zitem* it = edges; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE && static_cast<zlineitem*>(it)->bridge != nullptr) setcode(it, 20);
  zitem* loop = loopabout(edges, point, false);
  // Nothing round the point: look again beyond each rule a ray to the
  // right crosses, as far as the rules go.
  zcoord_tag p = point;
  for (int step = 0; loop == nullptr && step < 10000; ++step) {
    float x = 0;
    if (!nearestrightcrossing(edges, p, &x)) break;
    // The step goes past the crossing by more than the 0.005 the ray ignores, so the same upright
    // rule is not met again: a crossing at 12 continues from 12.015.
    p.x = x + 0.015f;
    loop = loopabout(edges, p, true);
  }
  idelitemlist_impl(&edges);
  clearmsg();
  return loop;
}

}  // namespace

// Moves the end of a and the start of b to a common point and returns the number of intersections.
// On 0 neither item has been changed, which closeoutlinegaps relies on when it bridges the gap
// itself.
int extendtomeet(zitem* a, zitem* b, zcoord_tag* point, zcoord_tag* directions) {
  if (a == nullptr || b == nullptr || a->type != ITEM_LINE || b->type != ITEM_LINE) return 0;
  int16_t count = 0;
  zcoord_tag p1, p2;
  // The huge tolerance lets the two meet far beyond their present ends.
  intwithin(&static_cast<const zlineitem*>(a)->geom, &static_cast<const zlineitem*>(b)->geom, 1e6f, &count, &p1,
            &p2);
  if (count <= 0) return 0;
  const zcoord_tag e = endof(a);
  zcoord_tag p = p1;
  // Two curves may meet twice; the point nearer the end of a is taken.
  if (count > 1 && std::hypot(p2.x - e.x, p2.y - e.y) < std::hypot(p1.x - e.x, p1.y - e.y)) p = p2;
  const zcoord_tag s = startof(b);
  const float gap = std::hypot(s.x - e.x, s.y - e.y);
  // Refuses nearly parallel lines that would meet far away. If a ends at (10,0) going right and b
  // starts at (13,4) going straight down, they meet at (13,0): the distance of 3 is within 1.5
  // times the gap of 5.
  if (std::hypot(p.x - e.x, p.y - e.y) > 1.5f * gap) return 0;
  setitemend(1, &p, a);
  setitemend(2, &p, b);
  if (point != nullptr) *point = p;
  if (directions != nullptr) {
    // The tangents where the two now meet, each in its own direction of
    // travel (an arc's chord would not tell whether it turned back).
    itangentvec_impl(&static_cast<const zlineitem*>(a)->geom, &p, &directions[0]);
    itangentvec_impl(&static_cast<const zlineitem*>(b)->geom, &p, &directions[1]);
  }
  return count;
}

namespace {

bool isarc(const zitem* it) {
  return it->type == ITEM_LINE && static_cast<const zlineitem*>(it)->geom.radius > kTol;
}

// The item must be a line record, as its geometry is read without a check; callers test with isarc
// first.
zcoord_tag tangentat(const zitem* it, bool atend) {
  const zcoord_tag p = atend ? endof(it) : startof(it);
  zcoord_tag t{};
  itangentvec_impl(&static_cast<const zlineitem*>(it)->geom, &p, &t);
  return t;
}

}  // namespace

// Treats the list as a ring, the last item being followed by the first, and closes each gap by
// extending both neighbours or by inserting a straight piece. Items are changed in place and
// relinked at the end, so the head may change.
void closeoutlinegaps(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  std::vector<zitem*> v;
  for (zitem* it = *list; it != nullptr; it = it->next) v.push_back(it);
  for (size_t k = 0; k < v.size(); ++k) {
    const size_t kb = (k + 1) % v.size();
    zitem* a = v[k];
    zitem* b = v[kb];
    // A single item is its own neighbour and has no gap to close.
    if (a == b) break;
    const zcoord_tag e = endof(a), s = startof(b);
    if (std::fabs(e.x - s.x) <= kTol && std::fabs(e.y - s.y) <= kTol) continue;
    const bool arcs = isarc(a) && isarc(b);
    // Taken before extendtomeet moves the ends, because the comparison below needs the directions
    // as they were.
    const zcoord_tag ta = arcs ? tangentat(a, true) : zcoord_tag{};
    const zcoord_tag tb = arcs ? tangentat(b, false) : zcoord_tag{};
    zcoord_tag dirs[2]{};
    if (extendtomeet(a, b, nullptr, dirs) <= 0) {
      // The connector is inserted after a and then skipped, so that the next pass starts with b.
      v.insert(v.begin() + static_cast<std::ptrdiff_t>(k + 1), laserpath::straightcopy(a, e, s));
      ++k;
      continue;
    }
    // With fewer than three items the arc's two neighbours would be the same item.
    if (!arcs || v.size() < 3) continue;
    // An arc carried round past its other end now runs backwards where
    // the two meet: it goes, its neighbours meeting in its place.
    size_t x = v.size();
    // A negative product means the direction turned by more than 90 degrees: (1,0) before and
    // (-0.9,0.4) after give -0.9.
    if (ta.x * dirs[0].x + ta.y * dirs[0].y < 0) x = k;
    else if (tb.x * dirs[1].x + tb.y * dirs[1].y < 0) x = kb;
    if (x == v.size()) continue;
    zitem* prev = v[(x + v.size() - 1) % v.size()];
    zitem* next = v[(x + 1) % v.size()];
    zcoord_tag p{};
    // If the neighbours do not meet, the arc stays as extended.
    if (extendtomeet(prev, next, &p, nullptr) <= 0) continue;
    zitem* gone = v[x];
    if (x == 0) {
      // The first item keeps its place and its record: it takes the
      // successor's geometry, and the successor shrinks where that ends.
      static_cast<zlineitem*>(gone)->geom = static_cast<const zlineitem*>(next)->geom;
      p = endof(next);
      gone = next;
      x = 1;
    }
    // An item of zero length takes the freed slot, which keeps the vector's size and the loop's
    // indices valid; the sweep at the end removes it.
    zitem* point = laserpath::straightcopy(gone, p, p);
    point->next = nullptr;
    v[x] = point;
    gone->next = nullptr;
    ideleteitem_impl(&gone);
  }
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (zitem* it : v) {
    it->next = nullptr;
    appenditemtail(it, &head, &tail);
  }
  // Short pieces are dropped, but the last item stays whatever its length, so the list cannot
  // become empty.
  for (zitem** slot = &head; *slot != nullptr;) {
    zitem* it = *slot;
    if (it->type == ITEM_LINE && static_cast<zlineitem*>(it)->geom.length < kTol && (*slot)->next != nullptr) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      slot = &it->next;
    }
  }
  *list = head;
}

// Reads the same sections as getdieedges but leaves type codes and flags as found, and filters
// nothing by thickness or class.
zitem* collectdierules(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* rulepath = rubbertree::child(doc->rootsection, "RULEPATH");
  zitem* found = rulepath != nullptr && hasitems(rulepath) ? searchsections(doc, {"RULEPATH"})
                                                           : searchsections(doc, {"L1", "DIE", "STRIP"});
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (zitem* it = found; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    if (isedgeitem(it)) appenditemtail(it, &out, &tail);
    else ideleteitem_impl(&it);
    it = next;
  }
  return out;
}

// Without a layout nothing happens; otherwise the context is set up for the document with no list
// and a zero.
void newrubberlayout(zdoc_tag* doc, zrubbercontext* layout) {
  if (layout == nullptr) return;
  initrubbercontext(doc, nullptr, 0, layout);
}
