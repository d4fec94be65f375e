// Separator placement on rubber pieces: how many separators each rubber
// edge gets, where they go and how deep they are cut.
#include "mfg/rubber/rubberseparators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubberclasses.h"
#include "core/mfg/rubberedits.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/style/ruletypes.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberedges.h"
#include "core/mfg/rubbervars.h"

namespace {

constexpr float kTol = 0.005f;
// A little less than a full turn of 6.2831853, so a circle whose sweep has lost some digits still
// counts as full.
constexpr float kTwoPi = 6.2831755f;

using laserpath::codeof;
using laserpath::endof;
using laserpath::startof;
using laserpath::markof;

// Line items hold straight lines and arcs alike; a straight one has no positive radius or no
// sweep. The item must be a line item, as its geometry is read unchecked.
bool isarc(const zitem* it) {
  const zgeomline& g = asline(it)->geom;
  return g.radius > 0 && g.sweep != 0;
}

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The point at distance s from the item's start.
zcoord_tag pointalong(const zitem* it, float s) {
  const zgeomline& g = asline(it)->geom;
  const float len = g.length > 0 ? g.length : 0.0f;
  // Positions outside the item are pulled to its ends, and an item without length gives its start
  // point.
  const float t = len > 0 ? std::clamp(s / len, 0.0f, 1.0f) : 0.0f;
  if (isarc(it)) {
    const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    const float a = a0 + g.sweep * t;
    return {g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)};
  }
  return {g.startx + (g.endx - g.startx) * t, g.starty + (g.endy - g.starty) * t};
}

// Distance from the point to the item and the position of its nearest point
// along the item.
float nearestonitem(const zitem* it, zcoord_tag p, float* position) {
  const zgeomline& g = asline(it)->geom;
  if (isarc(it)) {
    const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    float a = std::atan2(p.y - g.centrey, p.x - g.centrex) - a0;
    // Angle measured the way the arc runs, in [0, 2 pi).
    if (g.sweep < 0) a = -a;
    a = std::fmod(a, 6.2831853f);
    if (a < 0) a += 6.2831853f;
    const float sweep = std::fabs(g.sweep);
    // Within the sweep the foot of the point lies on the arc. On a quarter arc of length 10, a
    // point at 45 degrees gets position 5.
    if (a <= sweep) {
      *position = g.length * (a / sweep);
      return std::fabs(dist(p, {g.centrex, g.centrey}) - g.radius);
    }
    // Beyond the sweep the nearer end of the arc is the nearest point, with position 0 or the full
    // length.
    const float ds = dist(p, {g.startx, g.starty}), de = dist(p, {g.endx, g.endy});
    *position = ds <= de ? 0.0f : g.length;
    return std::min(ds, de);
  }
  const float dx = g.endx - g.startx, dy = g.endy - g.starty;
  const float l2 = dx * dx + dy * dy;
  float t = l2 > 0 ? ((p.x - g.startx) * dx + (p.y - g.starty) * dy) / l2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  *position = t * std::sqrt(l2);
  return dist(p, {g.startx + t * dx, g.starty + t * dy});
}

// The point's foot on the item's line (or circle) falls on the item itself,
// its ends included.
bool besideitem(const zitem* it, zcoord_tag p) {
  const zgeomline& g = asline(it)->geom;
  if (isarc(it)) {
    const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    float a = std::atan2(p.y - g.centrey, p.x - g.centrex) - a0;
    if (g.sweep < 0) a = -a;
    a = std::fmod(a, 6.2831853f);
    if (a < 0) a += 6.2831853f;
    const float sweep = std::fabs(g.sweep);
    // The second test catches a point just before the start, whose small negative angle has been
    // turned into nearly a full circle.
    return a <= sweep + 1e-6f || a >= 6.2831853f - 1e-6f;
  }
  const float dx = g.endx - g.startx, dy = g.endy - g.starty;
  const float l2 = dx * dx + dy * dy;
  // An item without length has no direction, so nothing counts as beside it.
  if (!(l2 > 0)) return false;
  const float t = ((p.x - g.startx) * dx + (p.y - g.starty) * dy) / l2;
  return t >= -1e-6f && t <= 1 + 1e-6f;
}

void clearlinebridges(zitem* list) {
  for (zitem* it = list; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE && asline(it)->bridge != nullptr) setitembridges(nullptr, it);
}

// Copies the items that pass the test, in their order, into a new list the caller has to free. The
// result is null when none passes.
zitem* copylist(const zitem* list, bool (*keep)(const zitem*)) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (!keep(it)) continue;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    appenditemtail(c, &head, &tail);
  }
  return head;
}

// Items that aren't lines are dropped as well, so users of the copy may read line geometry
// unchecked.
bool notrule99(const zitem* it) { return it->type == ITEM_LINE && codeof(it) != 99; }
bool isedge(const zitem* it) { return it->type == ITEM_LINE && codeof(it) == 220; }

// Other item types count as 0, so positions measured along a chain run over its lines only.
float lengthof(const zitem* it) { return it->type == ITEM_LINE ? asline(it)->geom.length : 0.0f; }

// The steel thickness of a rule: its point size, unless it is a special
// rule whose rule type burns its own slot width (kinds outside 3..9). A
// special rule whose own width is just the tolerance counts as no steel.
float steelthickness(zdoc_tag* doc, const zitem* it) {
  const zlineitem* l = asline(it);
  if (isspecialcode(l->typecode)) {
    const zruletype* r = findruletype(doc, l->typecode);
    if (r != nullptr && r->burntype == 1 && (r->kind < 3 || r->kind > 9)) {
      if (r->slotwidth == kTol) return 0.0f;
      if (r->slotwidth > kTol) return r->slotwidth;
    }
  }
  // Pointage 2 gives 0.7112. The value 255 stands for one and a half points: 1.5 times 0.3556 is
  // 0.5334.
  return l->pointage == 255 ? 0.5334f : static_cast<float>(l->pointage) * 0.3556f;
}

// Each copy carries its thickness as the width of a one-entry bridge
// record, so the list travels as plain items.
float thicknessof(const zitem* rule) {
  zbridgedata rec{};
  igetbridgedata_impl(rule, &rec);
  return rec.width;
}

}  // namespace

// Returns new copies the caller frees. Only line items get in, which nearestrule relies on, and
// each carries a thickness above the tolerance.
zitem* collectthickrules(zdoc_tag* doc, bool withclass6) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  zitem* rules = collectdierules(doc);
  for (zitem* it = rules; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const int c = rubberruleclass(doc, it);
    if (c != 10 && c != 11 && !(withclass6 && c == 6)) continue;
    const float t = steelthickness(doc, it);
    // Rules that count as no steel are left out, so they can't shorten a separator.
    if (t <= kTol) continue;
    zitem* copy = icopyitem_impl(it);
    copy->next = nullptr;
    zbridgedata rec{};
    rec.kind = 3;
    rec.count = 1;
    rec.width = t;
    rec.widths[0] = t;
    setitembridges(&rec, copy);
    appenditemtail(copy, &out, &tail);
  }
  idelitemlist_impl(&rules);
  return out;
}

namespace {

// With an empty list the result is null, the distance 1e30, and the position isn't written. Of
// rules equally near, the first in the list wins.
const zitem* nearestrule(const zitem* rules, zcoord_tag p, float* distance, float* position) {
  const zitem* best = nullptr;
  float bd = 1e30f;
  for (const zitem* r = rules; r != nullptr; r = r->next) {
    float pos = 0;
    const float d = nearestonitem(r, p, &pos);
    if (d < bd) {
      bd = d;
      best = r;
      *position = pos;
    }
  }
  *distance = bd;
  return best;
}

}  // namespace

// Depth cut back to the steel when a rule runs parallel within reach of the
// separator: the rubber must not be cut into the rule's space.
float separatordepthtorule(const zitem* item, const zitem* rules, float position, float depth) {
  if (rules == nullptr || item == nullptr || item->type != ITEM_LINE) return depth;
  const zcoord_tag p = pointalong(item, position);
  float q = 0, rp = 0;
  const zitem* r = nearestrule(rules, p, &q, &rp);
  // Rules 8 or more away from the separator have no influence on its depth.
  if (r == nullptr || q >= 8) return depth;
  // The rule's nearest point must lie beside the item, not beyond its ends.
  if (!besideitem(item, pointalong(r, rp))) return depth;
  const float len = lengthof(item);
  // The second probe lies 1 further along the item, or 1 back when the item ends before that.
  const float probe = len < position + 1 ? position - 1 : position + 1;
  float q2 = 0, rp2 = 0;
  const zitem* r2 = nearestrule(rules, pointalong(item, probe), &q2, &rp2);
  // Parallel means that the same rule is nearest at both probes and equally far within the
  // tolerance. The depth then ends at the near face of the steel: a rule 6 away and 0.7112 thick
  // gives 6 - 0.3556 = 5.6444.
  if (r2 == r && std::fabs(q2 - q) < kTol) return q - thicknessof(r) / 2;
  return depth;
}

namespace {

// Some start point lies farther than the rubber width from the line through
// the extent's centre and the start point farthest from it.
bool iswideoutline(const zitem* list, float width) {
  zsize_tag e;
  itemlistextent(list, &e);
  const zcoord_tag c{(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2};
  zcoord_tag far = c;
  float fd = -1;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const float d = dist(startof(it), c);
    if (d > fd) {
      fd = d;
      far = startof(it);
    }
  }
  const float len = dist(far, c);
  // An outline whose start points all sit at the centre gives no direction to measure from, so it
  // isn't wide.
  if (len < kTol) return false;
  const float ux = (far.x - c.x) / len, uy = (far.y - c.y) / len;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zcoord_tag s = startof(it);
    // The direction has unit length, so this cross product is the distance from the line through
    // the centre.
    if (std::fabs((s.x - c.x) * uy - (s.y - c.y) * ux) > width) return true;
  }
  return false;
}

// Keeps count positions out of more, spread evenly over them.
int sparsepositions(std::vector<float>& p, int count) {
  if (static_cast<int>(p.size()) <= count) return static_cast<int>(p.size());
  std::vector<float> kept(static_cast<size_t>(count));
  // The first and last positions stay when count is above 1. Keeping 4 of 10 gives a step of 3 and
  // the indices 0, 3, 6 and 9. A count of 1 keeps the first.
  const double step = count > 1 ? static_cast<double>(p.size() - 1) / (count - 1) : 0.0;
  for (int j = 0; j < count; ++j) kept[static_cast<size_t>(j)] = p[static_cast<size_t>(std::lround(j * step))];
  p.swap(kept);
  return count;
}

// The settings placeattempt works with. Distance, margin, clearance and avoid list hold for all
// groups; the width is set for each group, and split and fullcircle for each loop.
struct zedgeplan {
  float e, f, w;       // distance, end margin, width
  bool split;          // every long item may be split
  bool fullcircle;
  float clearance;
  const zitem* avoid;
};

bool nearavoid(const zitem* it, const zedgeplan& plan) {
  if (plan.avoid == nullptr) return false;
  zcoord_tag mid = pointalong(it, lengthof(it) / 2);
  // Only the middle of the item is tested. The reach is half the clearance but at least 2, so a
  // clearance of 6 gives 3.005 and one of 3 gives 2.
  const float reach = std::max(2.0f, plan.clearance / 2 + kTol);
  for (const zitem* a = plan.avoid; a != nullptr; a = a->next) {
    if (a->type != ITEM_LINE) continue;
    float pos = 0;
    if (nearestonitem(a, mid, &pos) < reach) return true;
  }
  return false;
}

// The loops the loop engine forms of the outline's items (rule-99 items
// left out) in the mode; its codes are no failure of the placement.
zholesec* formedloops(const zitem* outline, int mode) {
  zitem* copy = copylist(outline, notrule99);
  if (copy == nullptr) return nullptr;
  // Messages raised while forming loops are cleared only if there was none before, so an earlier
  // failure remains visible to the caller.
  const bool wasok = msgok();
  zitemtree* tree = nullptr;
  treeadditems(nullptr, copy, 0, &tree);
  if (tree == nullptr) return nullptr;
  // The loop engine gets the address of a second pointer, so that the tree can still be deleted
  // through the first one.
  zitemtree* source = tree;
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(mode, kTol, &source, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  if (wasok) clearmsg();
  // Leftover gaps and the tree end here; the loops go to the caller, who must clean them up.
  idelitemlist_impl(&gaps);
  ideletetree_impl(&tree);
  return loops;
}

// One attempt at spacing s over the edge's items.
void placeattempt(const zitem* edge, const zedgeplan& plan, float s, std::vector<float>* out) {
  // Fills the table with distances measured from the start of the whole edge, not of the single
  // item. The spacing s matters for items that may be split and for those that would get fewer
  // than two separators; the others go by the plan's distance.
  out->clear();
  float S = 0;
  for (const zitem* it = edge; it != nullptr; it = it->next) {
    const float l = lengthof(it);
    const float start = S;
    S += l;
    // Skipped items have already added their length above, so the positions on later items stay
    // right.
    if (codeof(it) != 220 || asline(it)->pointage >= 100) continue;
    int k = 0;
    // A split item gets at least two, and more as s shrinks from one attempt to the next.
    if (plan.split && l > 4.5f * plan.w) k = std::max(2, static_cast<int>(l / s + 1.5f));
    else k = static_cast<int>(l / plan.e + 1.5f);
    if (k < 2) {
      // A short item gets one separator in its middle once s has come down to its length. With a
      // distance of 40, a length of 15 is passed over at 40, 28 and 19.6, and served at 13.72.
      if (l >= s && l >= 1.25f * plan.w) k = 1;
      else continue;
    } else if (l / plan.e <= 2 && !plan.fullcircle) {
      k = 2;
    }
    if (nearavoid(it, plan)) continue;
    if (k == 1) {
      out->push_back(start + l / 2);
      continue;
    }
    // On a full circle the margin is half a step, so the gap across the seam equals the others:
    // with k separators each gap is l / k.
    float m = plan.fullcircle && isarc(it) ? l / (2.0f * static_cast<float>(k)) : plan.f;
    // On an item shorter than four margins the normal margin would push the separators together,
    // so a smaller one based on the width is used.
    if (!(plan.fullcircle && isarc(it)) && 4 * plan.f > l) m = 1.25f * plan.w;
    // Length 100, margin 10 and 4 separators give a step of 26.67 and the positions 10, 36.67,
    // 63.33 and 90.
    const float z = (l - 2 * m) / static_cast<float>(k - 1);
    // The item gets no separators at all when they would come too near its ends or each other.
    if (m < 0.625f * plan.w || z < 1.25f * plan.w) continue;
    // A position table has room for kMaxSeparatorPositions; whatever an
    // edge asks beyond it is thinned afterwards, never stored past it.
    const int room = kMaxSeparatorPositions * 4 - static_cast<int>(out->size());
    if (room <= 0) continue;
    if (k > room) k = room;
    for (int j = 0; j < k; ++j) out->push_back(start + m + static_cast<float>(j) * z);
  }
  std::sort(out->begin(), out->end());
}

// Adds to the separators the item already has, which is why the record is read first and written
// back whole. Once the record is full, further ones are dropped without a message.
void addseparator(zitem* item, int style, float width, float depth, float position) {
  zbridgedata rec{};
  igetbridgedata_impl(item, &rec);
  if (rec.count >= kMaxBridges) return;
  rec.kind = 3;
  rec.style = static_cast<int16_t>(style);
  rec.width = width;
  rec.nickwidth = depth;
  rec.widths[rec.count] = width;
  rec.centres[rec.count++] = position;
  setitembridges(&rec, item);
}

// The separators of one group; the outline is the group's item list.
void placegroup(const zRubberParams* params, const zedgeplan& base, const zRubberTypeSelect* sel,
                const zRubberType* type, const zitem* rules, zitemgroup* g) {
  // The clean-up comes before any of the returns: old bridges go, the outline is turned
  // counterclockwise and code 1 becomes 220, even for a group that gets no separators.
  zitem** outline = &g->items;
  clearlinebridges(*outline);
  if (calcchainarea(*outline) < 0) reverseitemlist(outline);
  for (zitem* it = *outline; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE && codeof(it) == 1) static_cast<zitemhdr*>(it)->typecode = 220;
  if (sel == nullptr) return;
  zedgeplan plan = base;
  // Slot selections have their own switch and separator width; for the others a profile of 2 or
  // more means no separators.
  if (sel->slotOn != 0) {
    if (params->sltSep == 0) return;
    plan.w = params->sSepWd;
  } else {
    if (type != nullptr && type->profil >= 2) return;
    plan.w = params->sepWd;
  }
  const float depth = sel->ruleOffset;
  const float width0 = sel->stripWidth;
  if (plan.e <= 0) return;  // no distance, no separators

  // Closed-edged: the loop whose rubber edges are longest is nearly all
  // rubber edge.
  bool closededge = false;
  {
    // These loops serve the length comparison only and are thrown away again. The ones that
    // separators are placed on are formed afterwards in another mode.
    zholesec* loops = formedloops(*outline, 3);
    float best = -1, whole = 0;
    for (zholesec* l = loops; l != nullptr; l = l->next) {
      float edge = 0, all = 0;
      for (const zitem* it = l->items; it != nullptr; it = it->next) {
        all += lengthof(it);
        if (codeof(it) == 220) edge += lengthof(it);
      }
      if (edge > best) {
        best = edge;
        whole = all;
      }
    }
    CleanUpHoleSecStruct_impl(&loops);
    // Rubber edges of 80 in a loop of 100 make it closed-edged, 75 don't.
    closededge = best > 0 && best > 0.75f * whole;
  }
  // Wide is a matter of the whole piece, auxiliary cuts and all.
  const bool wide = !closededge && iswideoutline(*outline, width0);

  // The outline rebuilt from its loops, auxiliary cuts left out; its open
  // runs stay as they are.
  zholesec* loops = formedloops(*outline, 8);
  if (loops != nullptr) {
    // The outline gets copies, because the loops themselves are still walked below.
    zitem* rebuilt = copyloopitems(loops);
    if (rebuilt != nullptr) {
      mergechainflag(rebuilt, kTol, false);
      idelitemlist_impl(outline);
      *outline = rebuilt;
    }
  }

  // Each loop is planned on a merged copy of its rubber edges, and the positions found are then
  // carried over to the outline's own items.
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    zitem* edge = copylist(l->items, isedge);
    if (edge == nullptr) continue;
    mergechainflag(edge, kTol, false);
    float lc = 0;
    int count220 = 0;
    for (const zitem* it = edge; it != nullptr; it = it->next) {
      // The total takes in every edge item, while the count takes only those long enough to be
      // split.
      lc += lengthof(it);
      if (codeof(it) == 220 && asline(it)->pointage < 100 && lengthof(it) > 4.5f * plan.w) ++count220;
    }
    plan.fullcircle = isarc(edge) && std::fabs(asline(edge)->geom.sweep) > kTwoPi;
    int n = 0;
    if (closededge || plan.fullcircle) {
      // Closed edges get at least 3. With distance 40, a length of 60 gives 3 and 100 gives 5;
      // beyond that the count holds at 5 until the length divided by the distance calls for more,
      // so 200 still gives 5 and 400 gives 10.
      const int big = static_cast<int>(2 * lc / plan.e + 0.7f);
      n = big <= 5 ? std::max(big, 3) : std::max(static_cast<int>(lc / plan.e + 0.7f), 5);
    } else {
      // Open edges get at least 2, or 3 on a wide piece: length 100 at distance 40 gives int(3.2)
      // = 3.
      n = std::max(static_cast<int>(lc / plan.e + 0.7f), 2);
      if (wide) n = std::max(n, 3);
    }
    // Where fewer than two items are long, or there is just one item, the long ones have to carry
    // the whole number and may be split more finely.
    plan.split = count220 < 2 || edge->next == nullptr;

    std::vector<float> pos;
    float s = plan.e;
    // The spacing shrinks by 0.7 a time until enough positions are found. It stops near one and a
    // half margins or two widths, so fewer than n may remain.
    for (int attempt = 0; attempt < 9; ++attempt) {
      placeattempt(edge, plan, s, &pos);
      if (static_cast<int>(pos.size()) >= n || 1.5f * plan.f >= s || s <= 2 * plan.w) break;
      s = std::max(0.7f * s, 1.5f * plan.f);
      if (s <= 2 * plan.w) break;
    }
    int count = sparsepositions(pos, kMaxSeparatorPositions);
    // A small surplus is tolerated before thinning starts. For n = 6 up to 8 positions stay as
    // they are, while 9 are thinned to 7; for n = 2 the limit is 2.
    const int most = n <= 2 ? n : n == 3 ? n + 1 : n + (n + 1) / 3;
    const int target = n > 2 ? n + 1 : n;
    if (count > most && count > target)
      count = thinseparatorpositions(pos.data(), count, 0.0f, 0.0f, false, lc, 0.0f, closededge, nullptr, target);

    const int style = params->sepTyp + 30;
    for (int j = 0; j < count; ++j) {
      // The point at that distance along the edge.
      float at = pos[static_cast<size_t>(j)];
      // The merged edge and the outline are cut into items differently, so a distance along one
      // means nothing on the other. The point in the plane links the two.
      zcoord_tag p{};
      bool found = false;
      for (const zitem* it = edge; it != nullptr; it = it->next) {
        const float l = lengthof(it);
        if (at <= l) {
          p = pointalong(it, at);
          found = true;
          break;
        }
        at -= l;
      }
      // A distance that rounding has carried past the last item is taken as the end of the edge.
      if (!found) {
        const zitem* last = edge;
        while (last->next != nullptr) last = last->next;
        p = endof(last);
      }
      zitem* target_item = nullptr;
      float best = 1e30f, where = 0;
      for (zitem* it = *outline; it != nullptr; it = it->next) {
        if (it->type != ITEM_LINE) continue;
        float q = 0;
        const float d = nearestonitem(it, p, &q);
        if (d < best) {
          best = d;
          target_item = it;
          where = q;
        }
      }
      if (target_item == nullptr) continue;
      // The depth is worked out anew for each position, since a rule may run beside one part of
      // the item only.
      addseparator(target_item, style, plan.w, separatordepthtorule(target_item, rules, where, depth), where);
    }
    idelitemlist_impl(&edge);
  }
  CleanUpHoleSecStruct_impl(&loops);
}

// The outward normal of an item of a counterclockwise outline at its end
// (or start): a line's direction turned clockwise, an arc's radius
// direction, turned round when the arc runs clockwise.
zcoord_tag outwardnormal(const zitem* it, bool atend) {
  const zgeomline& g = asline(it)->geom;
  if (isarc(it)) {
    const zcoord_tag p = atend ? endof(it) : startof(it);
    const float r = dist(p, {g.centrex, g.centrey});
    // A degenerate item gets a zero normal, which fails the corner test in addcorneropenouts.
    if (r <= 0) return {0, 0};
    zcoord_tag n{(p.x - g.centrex) / r, (p.y - g.centrey) / r};
    if (g.sweep < 0) n = {-n.x, -n.y};
    return n;
  }
  const float dx = g.endx - g.startx, dy = g.endy - g.starty;
  const float len = std::hypot(dx, dy);
  if (len <= 0) return {0, 0};
  // A line running from 0,0 to 10,0 along the bottom of the piece gives 0,-1, which points away
  // from it.
  return {dy / len, -dx / len};
}

float distancetosegment(zcoord_tag p, zcoord_tag a, zcoord_tag b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float l2 = dx * dx + dy * dy;
  // A segment without length is treated as the point a.
  const float t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0f, 1.0f) : 0.0f;
  return dist(p, {a.x + t * dx, a.y + t * dy});
}

struct zcorner {
  zcoord_tag at;
  zcoord_tag inward;  // unit, along the bisector into the piece
  // The rule code of the two edges that meet here; it decides which items are looked at for the
  // inner corner.
  int code;
};

bool straightline(const zitem* it) { return it != nullptr && it->type == ITEM_LINE && !isarc(it); }

// Where the lines of two straight items meet; false when they run parallel.
bool meetingpoint(const zitem* a, const zitem* b, zcoord_tag* m) {
  const zcoord_tag a0 = startof(a), a1 = endof(a), b0 = startof(b), b1 = endof(b);
  const float dax = a1.x - a0.x, day = a1.y - a0.y, dbx = b1.x - b0.x, dby = b1.y - b0.y;
  const float den = dax * dby - day * dbx;
  if (std::fabs(den) < 1e-9f) return false;
  // Not limited to the items themselves, because the lines are expected to meet beyond their ends
  // where a chamfer is taken out.
  const float t = ((b0.x - a0.x) * dby - (b0.y - a0.y) * dbx) / den;
  *m = {a0.x + t * dax, a0.y + t * day};
  return std::isfinite(m->x) && std::isfinite(m->y);
}

void setends(zitem* it, zcoord_tag p, zcoord_tag q) {
  zgeomline& g = asline(it)->geom;
  makegeomline(&p, &q, &g);
  // A negative radius makes the item straight for isarc. The stored length must be computed again,
  // as positions and lengths are read from it.
  g.radius = -1.0f;
  calcgeomlength(&g);
}

}  // namespace

// Finds the outer corners of a strip and, in mode 1, cuts from the inner corner towards each of
// them. The result is the number of outer corners in every mode, including those for which no cut
// was made. The outline is turned counterclockwise even when only counting.
int addcorneropenouts(zdoc_tag* doc, const zRubberParams* params, const zRubberTypeSelect* selections,
                      int selectioncount, const zRubberType* types, int typecount, int mode, zitemgroup* group) {
  (void)doc;
  if (params == nullptr || group == nullptr || group->items == nullptr) return 0;
  zitem** outline = &group->items;
  if (calcchainarea(*outline) < 0) reverseitemlist(outline);
  const int t = group->uservals[0];
  if (types != nullptr && t >= 0 && t < typecount && types[t].profil == 2) return 0;
  const int s = group->selIndex;
  if (selections == nullptr || s < 0 || s >= selectioncount) return 0;
  const float w0 = selections[s].stripWidth;
  if (!(w0 > 0) || !std::isfinite(w0)) return 0;

  // All corners are collected as plain points before the first cut goes in, so changes to the list
  // can't disturb the search.
  std::vector<zcorner> corners;
  {
    std::vector<zitem*> v;
    for (zitem* it = *outline; it != nullptr; it = it->next) v.push_back(it);
    const size_t n = v.size();
    for (size_t i = 0; n > 1 && i < n; ++i) {
      const zitem* a = v[i];
      // The index wraps round, so the corner between the last and the first item is tested too.
      const zitem* b = v[(i + 1) % n];
      if (a->type != ITEM_LINE || b->type != ITEM_LINE || codeof(a) != codeof(b)) continue;
      // Both edges have to be longer than 2.5 strip widths: at width 10, an edge of 25 is still
      // too short.
      if (!(lengthof(a) > 2.5f * w0) || !(lengthof(b) > 2.5f * w0)) continue;
      if (dist(endof(a), startof(b)) > kTol) continue;
      const zcoord_tag n1 = outwardnormal(a, true), n2 = outwardnormal(b, false);
      // The first part asks for a left turn of more than about 17 degrees, the second for one
      // below 120. A right angle gives 1 and 0 and passes.
      if (!(n1.x * n2.y - n1.y * n2.x > 0.3f) || !(n1.x * n2.x + n1.y * n2.y > -0.5f)) continue;
      const float bx = n1.x + n2.x, by = n1.y + n2.y, bl = std::hypot(bx, by);
      if (bl <= 0) continue;
      // The inward direction is the reversed sum of both normals: 0,-1 and 1,0 at a lower right
      // corner give -0.71, 0.71.
      corners.push_back({endof(a), {-bx / bl, -by / bl}, codeof(a)});
    }
  }
  if (mode != 1) return static_cast<int>(corners.size());

  for (const zcorner& c : corners) {
    const zcoord_tag probe{c.at.x + 4 * w0 * c.inward.x, c.at.y + 4 * w0 * c.inward.y};
    zitem* found = nullptr;
    zitem* before = nullptr;  // the item before the found one (cyclic)
    float nearest = 1e30f;
    zitem* prev = nullptr;
    for (zitem* it = *outline; it != nullptr; prev = it, it = it->next) {
      if (it->type != ITEM_LINE) continue;
      const int code = codeof(it);
      // An edge with code 220 looks for an inner corner on items of code 221, any other edge for
      // one on 220 or 1.
      const bool kind = c.code == 220 ? code == 221 : code == 220 || code == 1;
      if (!kind) continue;
      // An item marked g is a chamfer and is measured at its middle; any other item stands for the
      // corner at its end.
      const zcoord_tag ref = markof(it) == 'g' ? pointalong(it, lengthof(it) / 2) : endof(it);
      const float d = dist(ref, c.at);
      // The inner corner must lie within half a width of the bisector and between one and three
      // widths away. In a right-angled strip 10 wide it is about 14.1 away.
      if (distancetosegment(ref, c.at, probe) > w0 / 2 || !(d > w0) || !(d < 3 * w0)) continue;
      if (d < nearest) {
        nearest = d;
        found = it;
        before = prev;
      }
    }
    if (found == nullptr) continue;
    zitem* after = found;
    if (markof(found) == 'g') {
      // A chamfer at the inner corner gives way to the corner its
      // neighbours make when both run on to where they meet.
      zitem* p = before;
      // The chain counts as a ring, so the item before the first is the last one.
      if (p == nullptr) {
        p = *outline;
        while (p->next != nullptr) p = p->next;
      }
      zitem* q = found->next != nullptr ? found->next : *outline;
      zcoord_tag m{};
      // The three items must be different ones and both neighbours straight; otherwise the chamfer
      // stays and the cut starts at its end.
      if (p != found && q != found && p != q && straightline(p) && straightline(q) && meetingpoint(p, q, &m)) {
        setends(p, startof(p), m);
        setends(q, m, endof(q));
        unlinkitem(found, outline);
        ideleteitem_impl(&found);
        // The chamfer is gone, and its predecessor now ends at the new corner, so the cut is
        // hooked in after that.
        after = p;
      }
    }
    const zcoord_tag from = endof(after);
    // The cut stops short of the outer corner by the gap, and none is made if nothing worth
    // cutting remains.
    const float len = dist(from, c.at) - params->cornerOpenOutGap;
    if (!(len > kTol)) continue;
    const float ux = (c.at.x - from.x) / dist(from, c.at), uy = (c.at.y - from.y) / dist(from, c.at);
    const zcoord_tag to{from.x + len * ux, from.y + len * uy};
    zlineitem* cut = newlineitem(&from, &to);
    cut->typecode = 221;
    // The cut is entered as a line out and a line back, so the chain returns to the point it left
    // and stays connected for the next item.
    zitem* back = icopyitem_impl(cut);
    reverseitem(back);
    back->next = after->next;
    cut->next = back;
    after->next = cut;
  }
  return static_cast<int>(corners.size());
}

// Shortens the name in place: one trailing @ goes first, then everything up to the last backslash,
// so A\B@ becomes B.
void basetypename(char* name) {
  if (name == nullptr) return;
  size_t n = std::strlen(name);
  if (n > 0 && name[n - 1] == '@') name[--n] = '\0';
  const char* back = std::strrchr(name, '\\');
  // The two ranges overlap, hence memmove; the extra 1 takes the terminating zero along.
  if (back != nullptr) std::memmove(name, back + 1, std::strlen(back + 1) + 1);
}

// Compares shortened names on both sides. The result counts from 1, the last of several equal
// entries wins, and -1 means none.
int findrubberselection(zdoc_tag* doc, const char* type) {
  if (type == nullptr) return -1;
  char want[128];
  std::snprintf(want, sizeof want, "%s", type);
  basetypename(want);
  int found = -1;
  for (int n = 1; n < 10000; ++n) {
    rubbervars::name var("RUBP.RS%d.TYPE$", n);
    // The entries must be numbered without gaps, since the search ends at the first missing one.
    if (!rubbervars::exists(doc, var)) break;
    char have[128] = {};
    rubbervars::text(doc, var, have, static_cast<int>(sizeof have) - 1);
    basetypename(have);
    if (std::strcmp(have, want) == 0) found = n;
  }
  return found;
}

// For callers that want 0 instead of -1 when there is no match.
int rubberselectionindex(zdoc_tag* doc, const char* type) {
  const int n = findrubberselection(doc, type);
  return n < 0 ? 0 : n;
}

// Unlike findrubberselection this compares the full names as stored, so a path or a trailing @
// makes a difference. It returns 0 when nothing matches.
int findselectionbytype(zdoc_tag* doc, const char* type) {
  if (type == nullptr) return 0;
  int found = 0;
  for (int n = 1; n < 10000; ++n) {
    rubbervars::name var("RUBP.RS%d.TYPE$", n);
    if (!rubbervars::exists(doc, var)) break;
    char have[128] = {};
    rubbervars::text(doc, var, have, static_cast<int>(sizeof have) - 1);
    if (std::strcmp(have, type) == 0) found = n;
  }
  return found;
}

bool isstraightspan(const zitem* chain, float length, float start, float end) {
  if (start < 0 || end > length) return false;
  // A span shorter than the tolerance passes even on an arc, as its bend doesn't matter.
  if (end - start < kTol) return true;
  // The span is one straight piece when it lies within one straight item.
  float S = 0;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    const float l = lengthof(it);
    // The item that holds the start decides. With two straight items of 50 each, 40 to 50 passes
    // and 40 to 60 fails; a start exactly at 50 belongs to the second item.
    if (start < S + l) return end <= S + l + 1e-4f && it->type == ITEM_LINE && !isarc(it);
    S += l;
  }
  return false;
}

// Thins the sorted positions in place and returns how many are left; what stands behind them in
// the table is no longer valid. The result may stay above the target when positions are protected
// or the spacing forbids removal.
int thinseparatorpositions(float* p, int count, float spacing, float spanlimit, bool checkchain, float length,
                           float gap, bool closed, const zitem* chain, int target) {
  if (p == nullptr) return 0;
  int n = std::clamp(count, 0, kMaxSeparatorPositions);
  if (n <= (closed ? 1 : 0)) return n;
  // Positions just off a joint of the chain stay: a separator there holds
  // the corner.
  std::vector<uint8_t> kept(static_cast<size_t>(n), 0);
  if (checkchain && chain != nullptr) {
    for (int i = 0; i < n; ++i) {
      float S = 0;
      for (const zitem* it = chain; it != nullptr; it = it->next) {
        const float l = lengthof(it);
        if (p[i] <= S + l || it->next == nullptr) {
          const float s = std::clamp(p[i] - S, 0.0f, l);
          // Protected means more than 0.1 and at most 2 away from a joint. On an item of length
          // 30, position 1.5 is kept, while 0.05 and 15 may go.
          kept[static_cast<size_t>(i)] = s > 0.1f && l - s > 0.1f && (s <= 2 || l - s <= 2);
          break;
        }
        S += l;
      }
    }
  }
  auto drop = [&](int at) {
    std::memmove(p + at, p + at + 1, sizeof(float) * static_cast<size_t>(n - at - 1));
    // The flags have to move together with the positions, or protection would pass to the wrong
    // ones.
    kept.erase(kept.begin() + at);
    --n;
  };
  // On a straight run short enough to hold one separator less, the one in
  // the middle goes when it stands well clear of both neighbours.
  if (spacing > 0 && spanlimit > spacing + kTol && chain != nullptr) {
    while (n > 2) {
      int best = -1;
      float far = -1;
      // The first and last positions are never candidates here, because both neighbours are
      // needed.
      for (int i = 1; i + 1 < n; ++i) {
        const float left = p[i - 1] + gap, right = p[i + 1] - gap;
        if (!isstraightspan(chain, length, left, p[i] - gap) || !isstraightspan(chain, length, p[i] + gap, right))
          continue;
        if (!(right - left < spanlimit + kTol) || !isstraightspan(chain, length, left, right)) continue;
        const float d = std::min(p[i] - left, right - p[i]);
        if (d > far) {
          far = d;
          best = i;
        }
      }
      // The pass ends as soon as its best candidate is too close to a neighbour or protected; no
      // second best is tried.
      if (best < 0 || !(far > 2 * gap + kTol) || kept[static_cast<size_t>(best)]) break;
      drop(best);
    }
  }
  while (n > target && n > (closed ? 1 : 0)) {
    int bestat = -1;
    float bestscore = 1e30f, bestgap = 0;
    for (int i = 0; i < n; ++i) {
      if (kept[static_cast<size_t>(i)]) continue;
      // On a closed edge the neighbours wrap round the seam. On an open one without spacing they
      // are set 1000 beyond the ends, so the outermost positions look far from crowded and tend to
      // stay.
      float prev = 0, next = 0;
      if (i > 0) prev = p[i - 1];
      else if (closed) prev = p[n - 1] - length;
      else prev = spacing <= 0 ? -1000.0f : 0.0f;
      if (i + 1 < n) next = p[i + 1];
      else if (closed) next = p[0] + length;
      else next = spacing <= 0 ? length + 1000.0f : length;
      const float nearer = std::min(p[i] - prev, next - p[i]);
      // The lowest score is the most crowded position. For 10, 20 and 90 on an open length of 100
      // without spacing the scores are about 112, 18 and 178, so 20 goes. The last term settles
      // ties in favour of removing the earlier one.
      const float score = nearer + 0.1f * (next - prev) + 0.005f * static_cast<float>(i);
      if (score < bestscore) {
        bestscore = score;
        bestat = i;
        bestgap = next - prev;
      }
    }
    if (bestat < 0) break;
    // With a spacing given, a position goes only if the gap left behind stays below it.
    if (spacing > 0 && !(bestscore < spacing / 2 && bestgap < spacing)) break;
    drop(bestat);
  }
  return n;
}

// Runs over all groups with one shared list of steel rules. In mode 1 existing open-outs are
// lifted off the outlines first and put back at the end, because placing separators may rebuild an
// outline; in mode 0 new ones are cut after the separators, if wanted.
void placerubberseparators(zdoc_tag* doc, const zRubberParams* params, const zitem* avoid,
                           const zRubberTypeSelect* selections, int selectioncount, const zRubberType* types,
                           int typecount, bool withclass6, int mode, zitemgroup* groups) {
  if (params == nullptr) return;
  zitem* rules = collectthickrules(doc, withclass6);
  std::vector<zitem*> openouts;
  if (mode == 1)
    for (zitemgroup* g = groups; g != nullptr; g = g->next) openouts.push_back(extractdoublesplits(&g->items));
  if (params->useSep != 0) {
    zedgeplan base{params->dstSep, params->sepIst, 0, false, false, params->itemClearance, avoid};
    for (zitemgroup* g = groups; g != nullptr; g = g->next) {
      const int t = g->uservals[0];
      const int s = g->selIndex;
      // An index outside its table becomes null, which placegroup takes as no selection or no
      // type.
      const zRubberTypeSelect* sel = s >= 0 && s < selectioncount && selections != nullptr ? &selections[s] : nullptr;
      const zRubberType* type = t >= 0 && t < typecount && types != nullptr ? &types[t] : nullptr;
      placegroup(params, base, sel, type, rules, g);
    }
  }
  idelitemlist_impl(&rules);
  if (mode == 1) {
    size_t k = 0;
    for (zitemgroup* g = groups; g != nullptr; g = g->next, ++k) {
      // The entries were stored in the same walk over the groups, so the index and the group stay
      // in step.
      restoresplitlines(&openouts[k], &g->items);
      idelitemlist_impl(&openouts[k]);  // those that start on no outline
    }
  } else if (mode == 0 && params->cornerOpenOuts == 1) {
    for (zitemgroup* g = groups; g != nullptr; g = g->next)
      addcorneropenouts(doc, params, selections, selectioncount, types, typecount, 1, g);
  }
}

// Old separators are removed and the outlines closed even if separators are switched off. All
// groups get the selection that belongs to the type of the first one.
void replacegroupseparators(zdoc_tag* doc, const zRubberParams* params, const zRubberTypeSelect* selections,
                            int selectioncount, const zRubberType* types, int typecount, zitemgroup* groups) {
  if (params == nullptr || groups == nullptr) return;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    clearlinebridges(g->items);
    mergeandclose(&g->items, kTol, 1);
  }
  if (params->useSep != 0 && selections != nullptr && types != nullptr) {
    char name[128] = {};
    // Type indices count from 0 and the variables from 1, hence the added 1; the selection number
    // found goes the other way below.
    rubbervars::text(doc, rubbervars::name("RUBT.R%d.NAME$", groups->uservals[0] + 1), name,
                     static_cast<int>(sizeof name) - 1);
    const int n = name[0] != '\0' ? findrubberselection(doc, name) : -1;
    for (zitemgroup* g = groups; g != nullptr; g = g->next) g->selIndex = static_cast<int16_t>(n > 0 ? n - 1 : -1);
    placerubberseparators(doc, params, nullptr, selections, selectioncount, types, typecount, true, 1, groups);
  }
}

// Wraps the chain in a temporary group so that it can take the same path as a set of pieces. This
// runs in mode 0, so new corner open-outs may be cut, too.
void replacechainseparators(zdoc_tag* doc, const zRubberParams* params, const zRubberTypeSelect* selections,
                            int selectioncount, const zRubberType* types, int typecount, int typeindex,
                            zitem** chain) {
  if (params == nullptr || chain == nullptr || *chain == nullptr) return;
  // As for a set of pieces: the old separators go and the outline is
  // closed whether or not new ones are placed.
  clearlinebridges(*chain);
  mergeandclose(chain, kTol, 1);
  if (params->useSep == 0 || selections == nullptr || types == nullptr) return;
  zitemgroup* g = allocitemgroup();
  g->next = nullptr;
  g->items = *chain;
  g->uservals[0] = static_cast<int16_t>(typeindex);
  char name[128] = {};
  rubbervars::text(doc, rubbervars::name("RUBT.R%d.NAME$", typeindex + 1), name, static_cast<int>(sizeof name) - 1);
  const int n = name[0] != '\0' ? findrubberselection(doc, name) : -1;
  g->selIndex = static_cast<int16_t>(n > 0 ? n - 1 : -1);
  placerubberseparators(doc, params, nullptr, selections, selectioncount, types, typecount, true, 0, g);
  *chain = g->items;
  // The items belong to the caller again and must be detached before the group is released.
  g->items = nullptr;
  g->uservals[0] = 0;
  g->selIndex = 0;
  freeitemgroup(&g);
}
