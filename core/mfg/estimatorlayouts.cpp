// Layout records of the estimator and their pricing: the sheets a layout
// needs, grown backwards through the cost centres, the cost of board, die
// and centres, the value of the overrun it makes, and the choice of the
// layouts offered after a search.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/lang/message.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"

namespace {

// Released layouts wait here, chained through next, for newlayoutrecord to hand them out again.
// The list is shared by all documents.
zlayout* gfreelayouts = nullptr;
int glayoutsmade = 0;
int glayoutsfree = 0;

// Reads the result that the last evaluation left in the slot. It evaluates nothing itself.
float value(const zcostcentre& e, int slot) { return e.expressions[slot].value; }

// The sheet-level centres before the first per-design or per-item one.
int sheetcentres(const zlayestim* c) {
  // Counts only up to the first centre of type 4 or above, so it relies on the sheet-level centres
  // standing first in the list.
  int n = 0;
  while (n < static_cast<int>(c->centres.size()) && c->centres[static_cast<size_t>(n)].type <= 3) ++n;
  return n;
}

// The 40 smallest primes above 10,000.
const int* hashprimes() {
  // Worked out once, on the first call, by trial division up to the square root. The list begins
  // with 10007 and 10009.
  static int primes[40];
  static bool made = false;
  if (!made) {
    int n = 0;
    for (int p = 10001; n < 40; ++p) {
      bool prime = true;
      for (int d = 2; d * d <= p && prime; ++d) prime = p % d != 0;
      if (prime) primes[n++] = p;
    }
    made = true;
  }
  return primes;
}

}  // namespace

// A recycled record keeps its old contents apart from the link, so the caller must clear or
// overwrite it. Only a record made afresh starts out zeroed.
zlayout* newlayoutrecord() {
  zlayout* r = gfreelayouts;
  if (r != nullptr) {
    gfreelayouts = r->next;
    --glayoutsfree;
  } else {
    r = new zlayout{};
    ++glayoutsmade;
  }
  r->next = nullptr;
  return r;
}

// Moves every record to the free list and leaves the caller's head null. The memory is kept, so a
// stale pointer to a released layout would later read another layout's data.
void releaselayoutlist(zlayout** list) {
  while (*list != nullptr) {
    zlayout* r = *list;
    *list = r->next;
    r->next = gfreelayouts;
    gfreelayouts = r;
    ++glayoutsfree;
  }
}

// The first number is all records ever made and the second those now waiting, so their difference
// is the number in use.
zpoolcount layoutpoolcount() { return {glayoutsmade, glayoutsfree}; }

int layoutcount(const zlayout* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

int iILGetNumOfLayouts(zdoc_tag* doc) {
  zlayestim* c = doc != nullptr ? getestimatecontext(doc) : nullptr;
  if (c == nullptr) return 0;
  // With no layouts left, the current choice is reset too, so that nothing goes on referring to a
  // layout that has been released.
  if (c->layouts == nullptr) {
    c->best = nullptr;
    c->curlayout = 0;
    c->curquant = 0;
    return 0;
  }
  // Several quantities are browsed one layout each, shared or not.
  return c->nquant > 1 ? c->nquant : layoutcount(c->layouts);
}

// Takes the first active centre in process order and rounds its makeready to the nearest sheet.
// Without an active centre it is 0.
int firstmakereadysheets(const zlayestim* c) {
  for (const zcostcentre& centre : c->centres)
    if (centre.active != 0) return static_cast<int>(value(centre, CX_MKRS) + 0.5f);
  return 0;
}

// Walks back to the last active sheet-level centre. After estimatesheets its run is the one that
// bestperquantity takes as the run of a layout.
int lastcentresheets(const zlayestim* c) {
  for (size_t k = c->centres.size(); k-- > 0;) {
    const zcostcentre& centre = c->centres[k];
    if (centre.active != 0 && centre.type <= 3) return static_cast<int>(std::lround(centre.runsheets));
  }
  return 0;
}

// The kind decides what is priced. Kind 0 takes board by the effective area of the designs, the
// others by the full sheet size. Kind 1 also values the overrun, and kind 2 replaces the run with
// the gross sheets less the first makeready.
void costlayouts(zdoc_tag* doc, int kind, zlayout* list) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  // Several quantities all concern the first item, so only that one is counted then.
  const int n = c->nquant > 1 ? (c->nitems > 0 ? 1 : 0) : c->nitems;
  const int last = sheetcentres(c);
  // The first layout has its centres evaluated in full. The later ones refresh only part of that,
  // so the list must be priced in a single pass.
  bool first = true;
  for (zlayout* r = list; r != nullptr; r = r->next, first = false) {
    float s = static_cast<float>(r->run);
    // Backwards from the last centre, because each centre must take in what the next one needs
    // plus its own waste and makeready. With 1000 sheets wanted, 20 percent waste and 100
    // makeready sheets, the run is 1000 / 0.8 = 1250 and the centre before has to deliver 1350.
    for (int k = last - 1; k >= 0; --k) {
      zcostcentre& centre = c->centres[static_cast<size_t>(k)];
      if (centre.active == 0) continue;
      evalcostexpr(doc, &centre, k, CX_RUNW, 0, first);
      const float keep = 1.0f - value(centre, CX_RUNW) / 100.0f;
      // Waste of 100 percent or more would divide by zero or turn the count negative, so the
      // sheets are then left as they are.
      s = keep > 0.0f ? s / keep : s;
      centre.runsheets = std::trunc(s);
      if (first) {
        evalcostcentre(doc, &centre, k, 0);
      } else {
        // Only the expressions that depend on the layout change from one
        // layout to the next.
        evalmakeready(doc, &centre, k, 0, false);
        for (int slot : {CX_SPD, CX_COSTH, CX_COSTS}) evalcostexpr(doc, &centre, k, slot, 0, false);
      }
      // Added after the division, so this centre's waste does not inflate its own makeready, while
      // the waste of the centres before it does.
      s += value(centre, CX_MKRS);
    }
    r->grosssheets = static_cast<int32_t>(s);
    // In the example above the gross is 1350, and taking off the first centre's 100 makeready
    // sheets leaves a run of 1250.
    if (kind == 2) r->run = static_cast<int32_t>(s - static_cast<float>(firstmakereadysheets(c)));
    float centres = 0.0f;
    for (int k = 0; k < last; ++k) {
      const zcostcentre& centre = c->centres[static_cast<size_t>(k)];
      if (centre.active == 0) continue;
      const float speed = value(centre, CX_SPD);
      // Each centre adds a cost per sheet, a cost for running time and a fixed makeready cost.
      // Running time is sheets over speed, so 5000 sheets at speed 2500 count as 2. A centre
      // without a speed adds no running time.
      centres += centre.runsheets * value(centre, CX_COSTS) +
                 value(centre, CX_COSTH) * (speed > 0.0f ? centre.runsheets / speed : 0.0f) + value(centre, CX_MKRC);
    }
    r->centrecost = centres;
    double area = 0.0;
    double rule = 0.0;
    double outline = 0.0;
    for (int i = 0; i < n; ++i) {
      const zlaydesign* d = c->items[i]->design;
      if (d == nullptr) continue;
      area += static_cast<double>(r->itemups[i]) * d->effectivearea;
      rule += static_cast<double>(r->itemups[i]) * d->rulelength;
      outline += static_cast<double>(r->itemups[i]) * d->outlinearea;
    }
    if (kind != 0) area = static_cast<double>(r->sizeacross) * r->sizealong;
    r->boardarea = static_cast<float>(area * r->grosssheets);
    r->boardcost = static_cast<float>(area * r->grosssheets * c->brdc / 1e9);
    r->rulelength = static_cast<float>(rule);
    r->diecost = static_cast<float>(c->diecsqm * area / 1e6 + c->diecmm * rule);
    r->totalcost = r->diecost + r->boardcost + r->centrecost;
    r->rankcost = r->totalcost;
    r->overrunvalue = 0.0f;
    // Guards the two divisions below, by the outline area and by the run.
    if (kind == 1 && c->nquant <= 1 && n >= 1 && outline > 0.01 && r->run > 0) {
      double v = 0.0;
      for (int i = 0; i < n; ++i) {
        const zlaydesign* d = c->items[i]->design;
        if (d == nullptr) continue;
        // One one-up's part of the cost of a sheet, in proportion to its outline among all the
        // one-ups on that sheet.
        const double share = d->outlinearea / outline * (r->totalcost / r->run);
        // With a run of 1000, 2 one-ups and 1800 ordered, 200 pieces are surplus, each valued at
        // 0.7 of its share. A run that falls short of the order makes the amount negative.
        v += (static_cast<double>(r->run) * r->itemups[i] - c->items[i]->ordered) * 0.7 * share;
      }
      r->overrunvalue = static_cast<float>(v);
    }
    r->netcost = r->rankcost - r->overrunvalue;
  }
}

// Prices each layout under 98 weightings of its costs and keeps the ones that win somewhere, so
// the choice offered stays varied even if the real cost split differs from the estimate.
void selectlayouts(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr || c->layouts == nullptr) return;
  for (zlayout* r = c->layouts; r != nullptr; r = r->next) r->offered = 0;
  for (int bi = 0; bi < 7; ++bi) {
    // The die cost is weighted from 0.25 to 1.75 and the centre cost below from 0.55 to 1.45,
    // while board always counts in full.
    const float b = 0.25f * static_cast<float>(bi + 1);
    for (int ci = 0; ci < 7; ++ci) {
      const float w = 0.55f + 0.15f * static_cast<float>(ci);
      for (int i = 0; i < 2; ++i) {
        zlayout* best = nullptr;
        float least = 0.0f;
        for (zlayout* r = c->layouts; r != nullptr; r = r->next) {
          const float v = r->diecost * b + r->boardcost + r->overrunvalue * static_cast<float>(i) + r->centrecost * w;
          // The strict comparison lets the earlier layout win a tie.
          if (best == nullptr || v < least) {
            best = r;
            least = v;
          }
        }
        best->offered = 1;
      }
    }
  }
  // The head of the list sets the limit. If it ranks at 1000, a layout above 1400 is withdrawn
  // even when it won a weighting.
  const float limit = 1.4f * c->layouts->rankcost;
  int offered = 0;
  for (zlayout* r = c->layouts; r != nullptr; r = r->next) {
    if (r->rankcost > limit) r->offered = 0;
    offered += r->offered;
  }
  // If fewer than ten are left, the list is topped up in its own order with layouts inside the
  // limit.
  for (zlayout* r = c->layouts; r != nullptr && offered < 10; r = r->next) {
    if (r->offered == 0 && r->rankcost <= limit) {
      r->offered = 1;
      ++offered;
    }
  }
  zlayout* kept = nullptr;
  zlayout** tail = &kept;
  zlayout* dropped = nullptr;
  // Splits the list in two. The kept layouts stay in their order, while the dropped ones go to the
  // pool, where order does not matter.
  while (c->layouts != nullptr) {
    zlayout* r = c->layouts;
    c->layouts = r->next;
    r->next = nullptr;
    if (r->offered != 0) {
      *tail = r;
      tail = &r->next;
    } else {
      r->next = dropped;
      dropped = r;
    }
  }
  c->layouts = kept;
  releaselayoutlist(&dropped);
}

// Works out how many pieces and sheets each centre must handle, from the last centre to the first.
// A count of 0 evaluates the expressions along the way and treats the sheet as carrying one
// one-up. A higher count reuses the values from an earlier full pass, so one must have gone
// before.
void estimatesheets(zdoc_tag* doc, int nup) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  c->costrun = 0;
  const int l = c->nquant > 1 ? (c->nitems > 0 ? 1 : 0) : c->nitems;
  for (int d = 0; d < c->ndesigns; ++d) c->designrecs[d]->total = 0.0f;
  for (int i = 0; i < c->nitems; ++i) {
    zlayitem* it = c->items[i];
    // Pieces already made come off the target: 1100 wanted with 300 made before leaves 800. A
    // remainder under 0.005 counts as nothing.
    const float open = it->target - static_cast<float>(it->prev);
    it->need = it->on != 0 && open >= 0.005f ? open : 0.0f;
    if (it->design != nullptr) it->design->total += it->need;
  }
  float f = 0.0f;
  int j = 0;
  for (size_t ck = c->centres.size(); ck-- > 0;) {
    zcostcentre& centre = c->centres[ck];
    const int cn = static_cast<int>(ck);
    if (centre.type >= 4) {
      const int m = 1 + static_cast<int>(centre.entries.size());
      for (int k = 0; k < m; ++k) {
        // Entry 0 of such a centre is the centre itself, and entry k is found at k - 1 of its own
        // list.
        zcostcentre& e = k == 0 ? centre : centre.entries[static_cast<size_t>(k - 1)];
        if (e.active == 0) continue;
        if (nup == 0) evalcostexpr(doc, &e, cn, CX_RUNW, k, true);
        float q = 1.0f - value(e, CX_RUNW) / 100.0f;
        if (q <= 0.0f) q = 1.0f;
        zlaydesign* d = nullptr;
        // Type 4 has one entry per design and grows all the items of that design together. The
        // higher types have one entry per item.
        if (centre.type == 4) {
          if (k >= c->ndesigns) continue;
          d = c->designrecs[k];
          for (int i = 0; i < c->nitems; ++i) {
            zlayitem* it = c->items[i];
            if (it->design != d) continue;
            it->need /= q;
            centre.peritem[i] = static_cast<int32_t>(it->need);
          }
          d->total /= q;
          e.runsheets = std::trunc(d->total);
        } else {
          if (k >= c->nitems) continue;
          zlayitem* it = c->items[k];
          d = it->design;
          const float t = it->need / q;
          // The design's total grows by the item's added waste only, since the rest of the need is
          // already in it.
          if (d != nullptr && t - it->need > 0.0f) d->total += t - it->need;
          it->need = t;
          e.runsheets = std::trunc(it->need);
        }
        if (nup == 0) evalcostcentre(doc, &e, cn, k);
        for (int i = 0; i < c->nitems; ++i) {
          zlayitem* it = c->items[i];
          // An item that needs nothing takes no makeready, so it stays at zero through the earlier
          // centres.
          if (it->design != d || it->need <= 0.005f) continue;
          it->need += value(e, CX_MKRS);
          if (d != nullptr) d->total += value(e, CX_MKRS);
        }
      }
      continue;
    }
    if (centre.active == 0) continue;
    if (nup == 0) evalcostexpr(doc, &centre, cn, CX_RUNW, 0, true);
    float q = 1.0f - value(centre, CX_RUNW) / 100.0f;
    if (q <= 0.0f) q = 1.0f;
    // On reaching the first sheet-level centre from the end, pieces turn into sheets. The largest
    // need decides, so 10000 pieces at 4 one-ups give 2501 sheets, the extra one covering a part
    // sheet.
    if (j == 0) {
      f = 0.0f;
      for (int i = 0; i < l; ++i) f = c->items[i]->need > f ? c->items[i]->need : f;
      if (nup > 0) f = f / static_cast<float>(nup) + 1.0f;
    }
    f /= q;
    centre.runsheets = std::trunc(f);
    if (nup == 0) evalcostcentre(doc, &centre, cn, 0);
    f += value(centre, CX_MKRS);
    ++j;
  }
  // This releases and rebuilds the group records, so group pointers held from before are no longer
  // valid. The totals it sets are replaced below by the needs just worked out.
  groupitems(c);
  for (int g = 0; g < c->ngroups; ++g) c->groups[g]->total = 0.0f;
  for (int i = 0; i < c->nitems; ++i) c->groups[c->items[i]->group]->total += c->items[i]->need;
}

// Sorts the groups by design height, tallest first. Groups of equal height keep their order, and
// one without a design counts as height 0.
void ordergroups(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  int16_t order[kEstMaxGroups];
  for (int g = 0; g < c->ngroups; ++g) order[g] = static_cast<int16_t>(g);
  const auto height = [&](int g) { return c->groups[g]->design != nullptr ? c->groups[g]->design->height : 0.0f; };
  for (int pass = 0; pass < c->ngroups; ++pass)
    for (int k = 0; k + 1 < c->ngroups - pass; ++k)
      if (height(order[k + 1]) > height(order[k])) std::swap(order[k], order[k + 1]);
  c->ngrouporder = 0;
  // Groups with half a piece or less to make are left out, so ngrouporder can be smaller than
  // ngroups.
  for (int k = 0; k < c->ngroups; ++k)
    if (c->groups[order[k]]->total > 0.5f) c->grouporder[c->ngrouporder++] = order[k];
}

// Gives a number from 1 to 1000. The counts 2 and 1 give 2 * 10007 = 20014, kept as 14, then 14 +
// 10009 = 10023, kept as 23, so the result is 24. Different compositions can share a number, so
// equal hashes alone do not prove equal layouts.
int compositionhash(const int16_t* counts, int n) {
  const int* primes = hashprimes();
  long h = 0;
  for (int i = 0; i < n; ++i) h = (h + static_cast<long>(counts[i]) * primes[i % 40]) % 1000;
  if (h < 0) h += 1000;
  return static_cast<int>(h) + 1;
}

int largestquantity(const zlayestim* c) {
  int most = 0;
  for (int q = 0; q < c->nquant && q < kEstMaxQuantities; ++q) most = std::max(most, c->quantities[q]);
  return most;
}

// Replaces the list by one layout per quantity, each the cheapest when all the layouts are priced
// for that quantity. With nupopt 1 there is a single round, on the largest quantity.
void bestperquantity(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr || c->layouts == nullptr || c->nitems < 1) return;
  zlayitem* it = c->items[0];
  const int quantities = c->nupopt == 1 ? 1 : std::min(c->nquant, kEstMaxQuantities);
  zlayout* result = nullptr;
  zlayout** tail = &result;
  for (int q = 0; q < quantities; ++q) {
    // The first item carries the quantity being priced, and after the loop it still holds the last
    // one.
    it->ordered = c->nupopt == 1 ? largestquantity(c) : c->quantities[q];
    it->target = (it->overrun * 0.01f + 1.0f) * static_cast<float>(it->ordered);
    for (zlayout* r = c->layouts; r != nullptr; r = r->next) {
      // The sheets depend on the number of one-ups, so they are estimated anew for each layout. A
      // layout without one-ups is taken as having one, since 0 would ask for the full evaluation.
      estimatesheets(doc, r->nups > 0 ? r->nups : 1);
      r->run = lastcentresheets(c);
    }
    costlayouts(doc, 2, c->layouts);
    const zlayout* best = c->layouts;
    for (const zlayout* r = c->layouts; r != nullptr; r = r->next)
      if (r->rankcost < best->rankcost) best = r;
    // The same layout may win for several quantities and a record has only one link, so each
    // quantity gets its own copy.
    zlayout* copy = newlayoutrecord();
    *copy = *best;
    // The copied link still points into the old list.
    copy->next = nullptr;
    copy->perquantity = 1;
    *tail = copy;
    tail = &copy->next;
  }
  // Released only now, because every round prices the old layouts again and copies from them.
  releaselayoutlist(&c->layouts);
  c->layouts = result;
}
