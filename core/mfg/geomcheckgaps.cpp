// The gap check: rows of collinear rule pieces separated by small gaps, and
// their refill by as few rules as possible carrying evenly spaced bridges
// where the gaps were.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/checkcells.h"
#include "core/mfg/geomchecks.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Finds rows of collinear rule pieces with small gaps between them and replaces each row by fewer
// rules that carry bridges at the gaps. detectgaps lists the pieces that face a gap, buildgaprows
// chains them into rows, and updategaps derives one line or arc spanning the row and stores it in
// the anomaly's shape. planbridges needs that shape: it turns the row into positions along it and
// searches for the cuts that give the fewest rules. repairgaps then writes the planned rules over
// the row's own items in the document.
constexpr float kTol = 0.005f;
constexpr float kTwoPi = 6.2831853f;

// The distance of 1e10 stands for no pair yet and fails every tolerance test.
struct zendpair {
  float d = 1e10f;
  zcoord_tag afar{}, anear{}, bfar{};
};

// Tries all four pairings of ends. The far ends come along because they tell where the row
// continues or stops. On equal distances the earlier pairing stays.
zendpair nearestends(const zitem* a, const zitem* b) {
  zcoord_tag as, ae, bs, be;
  checkitemends(a, &as, &ae);
  checkitemends(b, &bs, &be);
  const struct {
    zcoord_tag an, af, bn, bf;
  } pairs[4] = {{as, ae, bs, be}, {as, ae, be, bs}, {ae, as, bs, be}, {ae, as, be, bs}};
  zendpair r;
  for (const auto& p : pairs) {
    const float d = quickdistance(p.an.x, p.an.y, p.bn.x, p.bn.y);
    if (d < r.d) {
      r.d = d;
      r.afar = p.af;
      r.anear = p.an;
      r.bfar = p.bf;
    }
  }
  return r;
}

float offline(const zitem* b, zcoord_tag p) {
  // An item that is not a line gets a distance that no collinearity test accepts.
  if (b->type != ITEM_LINE) return 1e10f;
  zcoord_tag foot;
  float pos = 0, sd = 0;
  iprojpoint_impl(p, &asline(b)->geom, &foot, &pos, &sd);
  return std::fabs(sd);
}

bool alike(const zanomalyitem& a, const zanomalyitem& b) {
  return itemrule(a.item) == itemrule(b.item) && belongtogether(a.section, b.section);
}

bool alikeentries(const zcheckentry& a, const zcheckentry& b) {
  return itemrule(a.item) == itemrule(b.item) && belongtogether(a.section, b.section);
}

// Reads back what updategaps stored, so it has meaning after that call alone.
zgeomline shapeof(const zanomaly* a) {
  zgeomline g;
  std::memcpy(&g, a->shape, sizeof g);
  return g;
}

// Row profile.
struct zprofile {
  float length = 0;
  std::vector<float> begin, end;  // stretches
  // Entry i describes the gap between stretches i - 1 and i. The outer entries have no gap: their
  // width is 0, and the last middle is the end of the row.
  std::vector<float> gap, middle; // one more entry than stretches
};

// One rule's fit: first is the stretch it starts in, last + 1 the last gap it bridges, so last is
// first - 1 when there are no bridges. The rule may end anywhere from next to reach.
struct zfit {
  bool found = false;
  int first = 0, last = 0, count = 0;
  float width = 0, next = 0, reach = 0;
};

// Fits one rule starting at x with as many evenly spaced bridges as possible. With h as half the
// spacing, bridge k sits at x + (2k - 1)h, and each gap taken narrows the range lo to hi for h.
// From x = 0 with gap middles 10 and 30 and slack 1, the first gap allows 9 to 11 and the second
// about 9.67 to 10.33. Two bridges fit, and the rule ends at 4h, from about 38.7 on. A start in
// the last stretch finds nothing, as no gap lies ahead.
zfit fitbridgesfrom(const zprofile& p, float x, const zgapcheckfields& f) {
  zfit none;
  const int n = static_cast<int>(p.begin.size());
  int b = 0;
  while (b < n && p.end[static_cast<size_t>(b)] < x) ++b;
  // A rule cannot start inside a gap.
  if (b >= n || x < p.begin[static_cast<size_t>(b)]) return none;
  // What is left of the stretch must be at least a tenth of the gap before it.
  if (0.1f * p.gap[static_cast<size_t>(b)] > p.end[static_cast<size_t>(b)] - x) return none;
  float lo = -1e10f, hi = 1e10f;
  float gmax = -1e10f, gmin = 1e10f;
  int k = 1;
  zfit r;
  for (int g = b + 1; g <= n - 1; ++g) {
    const size_t gi = static_cast<size_t>(g);
    const float odd = static_cast<float>(2 * k - 1);
    lo = std::max(lo, (p.middle[gi] - x - f.slack) / odd);
    hi = std::min(hi, (p.middle[gi] - x + f.slack) / odd);
    // The rule ends at x + 2kh, which must fall in the stretch after the gap, short of its end by
    // a tenth of the gap plus 0.1. After the last gap the row's length is the bound.
    const float u = g == n - 1 ? p.length
                               : (p.end[gi] - x) / static_cast<float>(2 * k) - (p.gap[gi] + 1.0f) / (20.0f * k);
    // Not even one bridge fits, so the rule stays plain and must end before the gap.
    if (u < lo && k == 1) {
      r.found = true;
      r.first = b;
      r.last = b - 1;
      r.count = 0;
      r.width = 0;
      r.next = x;
      r.reach = std::max(x, p.end[gi - 1] - 0.1f * p.gap[gi]);
      return r;
    }
    hi = std::min(hi, u);
    // The gap cannot be added, and r still holds the fit with one bridge fewer.
    if (hi < lo) break;
    float v;
    if (f.fixedflag != 0) {
      v = f.fixedwidth;
    } else {
      gmax = std::max(gmax, p.gap[gi]);
      gmin = std::min(gmin, p.gap[gi]);
      if (gmax - gmin > 2.0f * f.spread) break;
      // The smallest width within the spread of every gap so far: gaps 2 and 3 with spread 0.6
      // give 2.4. Rounding to steps of 0.5 then makes it 2.5, and at least one step is kept.
      v = gmin + std::max(0.0f, gmax - gmin - f.spread);
      if (f.step > 0.005f) v = f.step * std::max(1.0f, std::floor(v / f.step + 0.5f));
    }
    // Bridges stand 2h apart, so this limits a bridge to 80 percent of the closest spacing.
    if (v > 1.6f * lo) break;
    r.found = true;
    r.first = b;
    r.count = k;
    r.width = v;
    r.next = x + 2.0f * k * lo;
    r.reach = std::min(p.length, x + 2.0f * k * hi);
    r.last = g - 1;
    ++k;
  }
  return r;
}

// Measures everything as distance along the row's shape. The items must be in row order, as the
// gaps are taken between neighbours in the list.
zprofile gapprofile(const zanomaly* a, const zgapcheckfields& f) {
  zprofile p;
  const zgeomline shape = shapeof(a);
  p.length = shape.length;
  for (const zanomalyitem* n = a->items; n != nullptr; n = n->next) {
    zcoord_tag s, e;
    checkitemends(n->item, &s, &e);
    zcoord_tag foot;
    float ps = 0, pe = 0, sd = 0;
    iprojpoint_impl(s, &shape, &foot, &ps, &sd);
    iprojpoint_impl(e, &shape, &foot, &pe, &sd);
    const float b = std::min(ps, pe);
    const float en = std::max(ps, pe);
    zbridgedata br{};
    igetbridgedata_impl(n->item, &br);
    const int c = f.countbridges != 0 && br.count > 0 ? br.count : 0;
    if (c == 0) {
      p.begin.push_back(b);
      p.end.push_back(en);
      continue;
    }
    const float len = en - b;
    // Bridges already in a piece count as gaps too. Length 20 with 2 bridges of width 2 gives h =
    // 4 and the stretches 0 to 4, 6 to 14 and 16 to 20.
    const float h = (len / c - br.width) / 2.0f;
    float at = b;
    for (int k = 0; k <= c; ++k) {
      const float part = (k == 0 || k == c) ? h : 2.0f * h;
      p.begin.push_back(at);
      // The last stretch takes the measured end, so rounding in the sum cannot shift it.
      p.end.push_back(k == c ? en : at + part);
      at += part + br.width;
    }
  }
  const size_t n = p.begin.size();
  p.gap.assign(n + 1, 0.0f);
  p.middle.assign(n + 1, 0.0f);
  for (size_t i = 1; i < n; ++i) {
    p.gap[i] = p.begin[i] - p.end[i - 1];
    p.middle[i] = (p.begin[i] + p.end[i - 1]) / 2.0f;
  }
  if (n > 0) p.middle[n] = p.end[n - 1];
  return p;
}

// Mean of the squares less the square of the mean. Rules of 10, 10 and 20 give 200 - 177.8, about
// 22.2; equal rules give 0.
float spacingvariance(const std::vector<float>& pos) {
  if (pos.size() < 2) return 0;
  double sum = 0, sq = 0;
  for (size_t i = 1; i < pos.size(); ++i) {
    const double d = pos[i] - pos[i - 1];
    sum += d;
    sq += d * d;
  }
  const double m = static_cast<double>(pos.size() - 1);
  return static_cast<float>(sq / m - (sum / m) * (sum / m));
}

// Each neighbouring pair of positions in the plan becomes one rule: a copy of the row's first
// item, reshaped to that part of the row.
zitem* makebridgeditems(const std::vector<float>& plan, const zprofile& p, const zgapcheckfields& f,
                        const zanomaly* a) {
  zlineitem* row = newlinexy(0, 0, 1, 0);
  row->geom = shapeof(a);
  zcurveseg seg;
  itemgeom(row, &seg);
  zitem* rowitem = row;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const float len = p.length > 0 ? p.length : 1.0f;
  auto rec = std::make_unique<zbridgedata>();
  for (size_t i = 0; i + 1 < plan.size(); ++i) {
    const float s = plan[i], e = plan[i + 1];
    zitem* c = icopyitem_impl(a->items->item);
    c->next = nullptr;
    setitembridges(nullptr, c);
    curvetoitem(&seg, c, s / len, e / len);
    if (itemlength(c) < kTol) {
      ideleteitem_impl(&c);
      continue;
    }
    // The plan holds positions alone, so the fit is computed again. The same start, profile and
    // settings give the same bridges as during the search.
    const zfit fit = fitbridgesfrom(p, s, f);
    // When the search began past 0, the first rule is only the lead-in up to that start. A fit
    // from 0 that would end beyond it does not belong to this rule.
    const bool bare = i == 0 && s == 0 && (fit.next > e || fit.next < kTol);
    if (!bare && fit.found && fit.count > 0) {
      std::memset(rec.get(), 0, sizeof *rec);
      rec->kind = 1;
      rec->count = static_cast<int16_t>(fit.count);
      rec->width = fit.width;
      for (int k = 0; k < fit.count && k < kMaxBridges; ++k) rec->widths[k] = fit.width;
      setitembridges(rec.get(), c);
    }
    appenditemtail(c, &head, &tail);
  }
  ideleteitem_impl(&rowitem);
  return head;
}

}  // namespace

// Tries starts every 0.2 along the first stretch and builds a chain of rules from each. Null means
// no gap to bridge, no usable length or no chain that reaches the end. An infinite length is
// refused because the loop over starts compares against it to stop.
zitem* planbridges(const zanomaly* a, const zgapcheckfields& f) {
  if (a->items == nullptr) return nullptr;
  const zprofile p = gapprofile(a, f);
  const int n = static_cast<int>(p.begin.size());
  if (n < 2 || !(p.length > 0) || !std::isfinite(p.length)) return nullptr;
  // A plan of m positions makes m - 1 rules. One that needs 4n positions or more is not taken.
  size_t bestcount = static_cast<size_t>(4 * n);
  std::vector<float> best;
  float bestvar = 0;
  const size_t limit = static_cast<size_t>(4 * n + 4);
  std::vector<float> plan;  // one buffer for every start tried
  plan.reserve(limit + 3);
  for (int step = 0;; ++step) {
    const float x = 0.2f * step;
    const zfit fit = fitbridgesfrom(p, x, f);
    const float advanced = 0.2f * (step + 1);
    if (advanced > p.length || (fit.found && fit.first != 0)) break;
    if (!fit.found) continue;
    plan.clear();
    if (x > 0) plan.push_back(0);
    plan.push_back(x);
    zfit cur = fit;
    bool ok = true;
    while (cur.last != n - 2) {
      // A plain rule may end where it starts, so a chain could repeat one position for ever; the
      // limit stops that.
      if (cur.reach < cur.next || plan.size() > limit) {
        ok = false;
        break;
      }
      zfit take;
      float at = 0;
      for (int j = 0;; ++j) {
        const float y = cur.next + 0.2f * j;
        if (y > cur.reach) break;
        const zfit g = fitbridgesfrom(p, y, f);
        // Among the permitted starts the one with the most bridges is taken, the earliest on a
        // tie.
        if (g.found && (!take.found || g.count > take.count)) {
          take = g;
          at = y;
        }
      }
      if (!take.found) {
        ok = false;
        break;
      }
      plan.push_back(at);
      cur = take;
    }
    if (!ok) continue;
    plan.push_back(cur.reach);
    if (cur.reach < p.length) plan.push_back(p.length);
    const float var = spacingvariance(plan);
    // Fewer rules win; for equal numbers, the more even lengths.
    if (plan.size() < bestcount || (plan.size() == bestcount && !best.empty() && var < bestvar)) {
      best = plan;
      bestcount = plan.size();
      bestvar = var;
    }
  }
  if (best.empty()) return nullptr;
  return makebridgeditems(best, p, f, a);
}

// Reports a copy of each item that has a gap at one or both ends, with a piece of the same rule
// continuing in line beyond it.
zanomalyitem* detectgaps(zcommanddata* data) {
  zcheckwalk walk(data, 1);
  const auto& all = walk.entries();
  const float tol = data->tolerance;
  zanomalyitem* head = nullptr;
  zanomalyitem* tail = nullptr;
  std::vector<int32_t> near;
  for (size_t i = 0; i < all.size(); ++i) {
    const zcheckentry& a = all[i];
    zcoord_tag ends[2];
    checkitemends(a.item, &ends[0], &ends[1]);
    bool open[2] = {true, true};
    int cand[2] = {-1, -1};
    walk.aroundentry(i, tol, &near);
    for (int32_t k : near) {
      const zcheckentry& b = all[static_cast<size_t>(k)];
      if (b.item == a.item) continue;
      const float d0 = nearestenddistance(b.item, ends[0].x, ends[0].y);
      const float d1 = nearestenddistance(b.item, ends[1].x, ends[1].y);
      // Another item touching this end closes it, so no gap can start here.
      if (d0 < kTol) open[0] = false;
      if (d1 < kTol) open[1] = false;
      // Both ends of the item must lie close to the other's curve. One end alone would also admit
      // a line crossing at an angle.
      const float c = std::max(offline(b.item, ends[0]), offline(b.item, ends[1]));
      if (!(c < 0.1f)) continue;
      const int d = d0 < d1 ? 0 : 1;
      if ((d == 0 ? d0 : d1) < tol) cand[d] = k;
    }
    int counted = 0;
    zendpair last;
    for (int j = 0; j < 2; ++j) {
      if (!open[j] || cand[j] < 0) continue;
      const zcheckentry& b = all[static_cast<size_t>(cand[j])];
      if (!alikeentries(a, b)) continue;
      ++counted;
      last = nearestends(a.item, b.item);
    }
    if (counted == 0) continue;
    zitem* copy = icopyitem_impl(a.item);
    copy->next = nullptr;
    zanomalyitem* h = newanomalyitem(a.section, copy, last.afar.x, last.afar.y);
    // A gap at one end means that the piece closes a row, and x, y then hold its outer end.
    // buildgaprows relies on both.
    h->atstart = counted == 1 ? 1 : 0;  // the row-end mark while rows are built
    if (tail == nullptr) {
      head = h;
    } else {
      tail->next = h;
    }
    tail = h;
  }
  return head;
}

// Takes over the hits and frees them. The result is one flat list of copies in which chainstart
// marks the first piece of each row. A row starts at a row-end hit and takes the nearest fitting
// piece until it meets the other row end or finds none.
zanomalyitem* buildgaprows(zanomalyitem* hits, float tolerance) {
  std::vector<zanomalyitem*> all;
  for (zanomalyitem* h = hits; h != nullptr; h = h->next) all.push_back(h);
  std::vector<char> used(all.size(), 0);
  // The hits by the cells of their items' ends: a next piece has an end
  // within the tolerance of an end of the current one.
  const double cellsize = std::max(static_cast<double>(tolerance), 0.01);
  auto cellof = [&](float v) {
    const double c = std::floor(static_cast<double>(v) / cellsize);
    // Converting a double outside the range of int64_t is undefined, so the value is clamped
    // first.
    return std::isfinite(c) ? static_cast<int64_t>(std::clamp(c, -1e15, 1e15)) : int64_t{0};
  };
  // Distant cells may share a key. That just adds candidates, which the distance test below throws
  // out.
  auto key = [](int64_t x, int64_t y) { return (x << 32) ^ (y & 0xffffffff); };
  zcellbins cells;
  for (size_t j = 0; j < all.size(); ++j) {
    zcoord_tag s, e;
    checkitemends(all[j]->item, &s, &e);
    cells.add(key(cellof(s.x), cellof(s.y)), static_cast<int32_t>(j));
    const int64_t ek = key(cellof(e.x), cellof(e.y));
    if (ek != key(cellof(s.x), cellof(s.y))) cells.add(ek, static_cast<int32_t>(j));
  }
  std::vector<int32_t> candidates;
  zanomalyitem* head = nullptr;
  zanomalyitem* tail = nullptr;
  auto add = [&](zanomalyitem* n) {
    n->next = nullptr;
    if (tail == nullptr) {
      head = n;
    } else {
      tail->next = n;
    }
    tail = n;
  };
  for (size_t i = 0; i < all.size(); ++i) {
    // The far end of a finished row is marked used, so the row is not built a second time
    // backwards.
    if (all[i]->atstart == 0 || used[i]) continue;
    used[i] = 1;
    zitem* c = icopyitem_impl(all[i]->item);
    c->next = nullptr;
    zanomalyitem* first = newanomalyitem(all[i]->section, c, all[i]->x, all[i]->y);
    first->chainstart = 1;
    add(first);
    const zanomalyitem* cur = all[i];
    for (;;) {
      zcoord_tag cs, ce;
      checkitemends(cur->item, &cs, &ce);
      float best = 1e10f;
      int found = -1;
      zendpair facing;
      candidates.clear();
      for (const zcoord_tag& p : {cs, ce})
        for (int64_t dx = -1; dx <= 1; ++dx)
          for (int64_t dy = -1; dy <= 1; ++dy) {
            int32_t* first = nullptr;
            int32_t* count = nullptr;
            if (cells.range(key(cellof(p.x) + dx, cellof(p.y) + dy), &first, &count))
              candidates.insert(candidates.end(), first, first + *count);
          }
      // Sorting puts candidates in hit order, so equal distances are settled the same way whatever
      // the cells returned. Pieces found through several cells are dropped to one.
      std::sort(candidates.begin(), candidates.end());
      candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
      for (int32_t jj : candidates) {
        const size_t j = static_cast<size_t>(jj);
        if (used[j]) continue;
        const zanomalyitem* q = all[j];
        const zendpair e = nearestends(cur->item, q->item);
        if (!(e.d < tolerance) || !(e.d < best)) continue;
        // This piece touches the current one with its outer end, so its gap lies on the other
        // side.
        if (q->atstart != 0 && std::fabs(q->x - e.anear.x) < kTol && std::fabs(q->y - e.anear.y) < kTol) continue;
        if (!(offline(q->item, cs) < 0.1f && offline(q->item, ce) < 0.1f)) continue;
        if (!alike(*cur, *q)) continue;
        best = e.d;
        found = static_cast<int>(j);
        facing = e;
      }
      if (found < 0) break;
      used[static_cast<size_t>(found)] = 1;
      const zanomalyitem* q = all[static_cast<size_t>(found)];
      zitem* qc = icopyitem_impl(q->item);
      qc->next = nullptr;
      add(newanomalyitem(q->section, qc, facing.anear.x, facing.anear.y));
      cur = q;
      if (q->atstart != 0) break;
    }
  }
  freeanomalyitems(&hits);
  return head;
}

// The row's shape runs from the outer end of the first piece to the outer end of the last, and the
// value is the widest gap. A single piece leaves the length at 0, which planbridges refuses.
void updategaps(zanomaly* a, zcommanddata*) {
  int16_t count = 0;
  float value = 0;
  zgeomline g{};
  g.radius = -1;
  bool started = false;
  const zanomalyitem* last = nullptr;
  zendpair lastpair;
  for (const zanomalyitem* n = a->items; n != nullptr; n = n->next) {
    ++count;
    if (n->next == nullptr) break;
    const zendpair e = nearestends(n->item, n->next->item);
    value = std::max(value, e.d);
    if (!started) {
      started = true;
      g.startx = e.afar.x;
      g.starty = e.afar.y;
      const zgeomline& f = asline(n->item)->geom;
      g.radius = f.radius;
      g.centrex = f.centrex;
      g.centrey = f.centrey;
      if (f.radius > 0) {
        // Travel along the first piece away from the row's start.
        const zcoord_tag dir{e.anear.x - e.afar.x, e.anear.y - e.afar.y};
        const zcoord_tag rad{e.afar.x - f.centrex, e.afar.y - f.centrey};
        // The cross product of radius and travel gives the turn. From (1, 0) to (0, 1) about the
        // origin it is 1, so the sweep is positive.
        g.sweep = rad.x * dir.y - rad.y * dir.x >= 0 ? kTwoPi : -kTwoPi;
      }
    }
    last = n->next;
    lastpair = e;
  }
  if (last != nullptr) {
    g.endx = lastpair.bfar.x;
    g.endy = lastpair.bfar.y;
    calcgeomlength(&g);
  }
  std::memcpy(a->shape, &g, sizeof g);
  a->count = count;
  a->value = value;
  if (a->items != nullptr) {
    char path[kCheckPathSize];
    nodepathtext(a->items->section, path);
    // The message code is put back afterwards, so looking up the section leaves it unchanged.
    char saved[6];
    std::memcpy(saved, gwork->messagecode, 6);
    zitemtree* grp = groupsection(path);
    std::memcpy(gwork->messagecode, saved, 6);
    a->groupsection = grp != nullptr ? grp : a->items->section;
  }
}

// Needs the shape from updategaps. False means that there is no plan and nothing to display.
bool plangaps(zanomaly* a, const zcommanddata* data) {
  a->newitems = planbridges(a, data->fields.gap);
  if (a->newitems == nullptr) return false;
  zlineitem* show = newlinexy(0, 0, 1, 0);
  show->geom = shapeof(a);
  show->typecode = a->fixable != 0 ? 83 : 84;
  a->displayitems = show;
  return true;
}

// The first planned rule goes into the first piece's item and later ones into the following
// pieces. Five pieces and two rules rewrite two items and delete three; two pieces and three rules
// add one.
void repairgaps(zanomaly* a, zcommanddata*) {
  if (a->done != 0 || a->fixable == 0 || a->items == nullptr || a->newitems == nullptr) return;
  if (sectionisincluded(a->items->section)) return;
  zdoc_tag* doc = getcurdoc();
  const zanomalyitem* piece = a->items;
  zenviron env;
  zitemtree* leaf = locateanomalyitem(piece, false, &env);
  if (leaf == nullptr) return;
  int number = leaf->firstnum;
  auto rec = std::make_unique<zbridgedata>();
  for (const zitem* ni = a->newitems; ni != nullptr; ni = ni->next) {
    if (ni != a->newitems) {
      // The next piece of the row is reused while there is one.
      const zanomalyitem* next = piece != nullptr ? piece->next : nullptr;
      zenviron nenv;
      zitemtree* nleaf = nullptr;
      while (next != nullptr && (nleaf = locateanomalyitem(next, false, &nenv)) == nullptr) next = next->next;
      if (nleaf != nullptr) {
        piece = next;
        env = nenv;
        leaf = nleaf;
        number = leaf->firstnum;
      } else {
        // From here on no old piece is left, so nothing is deleted at the end.
        piece = nullptr;
        // The added rule gets the number right after the last one written, which keeps the row
        // together.
        const int m = shiftitemnumbersabove(doc, &env, number);
        if (m <= 0) break;
        zitem* made = copytreeitem(&env, leaf);
        static_cast<zitemhdr*>(made)->itemnum = static_cast<uint16_t>(m);
        addtransformeditemto(doc, made, &env, nullptr);
        undorecordenvitem(doc, &env, m);
        number = m;
        leaf = nullptr;
        finditembynum(env.node, m, &leaf);
        if (leaf == nullptr) break;
      }
    }
    undosaveitem(doc, &env, number);
    zitem* copy = copytreeitem(&env, leaf);
    asline(copy)->geom = asline(ni)->geom;
    // Bridges are stored apart from the geometry and must be carried over separately.
    igetbridgedata_impl(ni, rec.get());
    setitembridges(rec.get(), copy);
    undorecorditem(doc, &env, copy);
    replaceitem(copy, &env);
  }
  // The pieces after the last one reused are now covered by the new rules and would lie double.
  if (piece != nullptr) deleteanomalyitems(piece->next);
  a->done = 1;
}
