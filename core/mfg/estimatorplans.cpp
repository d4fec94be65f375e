// Quantity plans of the layout search: how many one-ups of each item a
// sheet carries, from about 1.5 % of the sheet area up to the last count
// that still fits it, and in how many rows.
#include <cmath>
#include <cstring>

#include "core/lang/message.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/model/doc.h"

namespace {

// layorder grows the one-up counts step by step, always for the item furthest behind, and keeps a
// plan for each step that fits the sheet. The final counts fix the composition bits, after which
// plans are costed, the row library is built and planrows splits each plan by row count.
// setplantargets passes one plan's rows and length window to the search through the shared
// context. Once layouts have been found, finishlayoutsearch removes duplicates, costs and ranks
// them, and hands them on for selection.
float itemarea(const zlayestim* c, int i) {
  const zlaydesign* d = c->items[i]->design;
  return d != nullptr ? d->effectivearea : 0.0f;
}

// The active item furthest behind its quantity (first on ties), -1 none.
int neediest(const zlayestim* c, int n, const int* counts, float b) {
  int best = -1;
  float least = 0.0f;
  for (int i = 0; i < n; ++i) {
    const zlayitem* it = c->items[i];
    if (it->on == 0 || it->target <= 0.005f) continue;
    // The share of the target reached after b sheets. With b 100 and two one-ups each, targets
    // 1000 and 500 give 0.2 and 0.4, so the first item is served next.
    const float v = static_cast<float>(counts[i]) * b / it->target;
    if (best < 0 || v < least) {
      best = i;
      least = v;
    }
  }
  return best;
}

zlayout* newplan(zlayestim* c, int n, const int* counts) {
  zlayout* r = newlayoutrecord();
  std::memset(r->itemups, 0, sizeof r->itemups);
  std::memset(r->groupups, 0, sizeof r->groupups);
  int given = 0;
  double area = 0.0;
  double run = 0.0;
  for (int i = 0; i < n; ++i) {
    // Later items get only what earlier ones leave of kLayMaxUps.
    const int ups = std::min(counts[i], kLayMaxUps - given);
    r->itemups[i] = static_cast<int16_t>(ups);
    given += ups;
    area += static_cast<double>(ups) * itemarea(c, i);
    // The item needing the most sheets sets the run for the whole plan.
    if (ups > 0) run = std::max(run, static_cast<double>(c->items[i]->target) / ups);
  }
  r->area = static_cast<float>(area);
  r->rankcost = 0.0f;
  r->boardarea = static_cast<float>(area * run);
  // Rounds up once the fraction passes about 0.05: 100.03 stays 100, while 100.1 becomes 101.
  r->run = static_cast<int32_t>(run + 0.95);
  r->nups = static_cast<int16_t>(given);
  r->rows = 0;
  r->targetlength = 0.0f;
  r->offered = r->fixed = r->perquantity = 0;
  return r;
}

// Per-group counts and the composition set of a plan.
void plansetcounts(const zlayestim* c, int n, zlayout* r) {
  std::memset(r->groupups, 0, sizeof r->groupups);
  for (int i = 0; i < n; ++i) r->groupups[c->items[i]->group] += r->itemups[i];
  std::memset(r->composition, 0, sizeof r->composition);
  r->setwords = kLaySetWords;
  for (int g = 0; g < c->ngroups; ++g)
    for (int k = 0; k < r->groupups[g] && k < c->groupmax[g]; ++k) {
      // The same bit layout as in addrowpattern, so groupmax and groupfirst must be final before
      // this runs.
      const int bit = c->groupfirst[g] + k;
      if (bit < kLaySetWords * 32) r->composition[bit / 32] |= 1u << (bit % 32);
    }
}

void unlinkplan(zlayout** link) {
  zlayout* r = *link;
  *link = r->next;
  // releaselayoutlist takes a whole list, so the plan is cut loose first or its successors would
  // go too. *link already names the next plan, and callers must not advance after the call.
  r->next = nullptr;
  releaselayoutlist(&r);
}

void reverselist(zlayout** list) {
  zlayout* out = nullptr;
  while (*list != nullptr) {
    zlayout* r = *list;
    *list = r->next;
    r->next = out;
    out = r;
  }
  *list = out;
}

int designsinuse(const zlayestim* c) {
  int n = 0;
  for (int d = 0; d < c->ndesigns; ++d) {
    bool used = false;
    for (int g = 0; g < c->ngroups && !used; ++g) used = c->groups[g]->design == c->designrecs[d] && c->groups[g]->total > 0.5f;
    n += used ? 1 : 0;
  }
  return n;
}

}  // namespace

float estimaterowlength(const zlayestim* c, const int16_t* counts, int rows, float* area) {
  double lengths = 0.0, areas = 0.0;
  float g0 = 0.0f, hg = 0.0f;
  bool any = false;
  for (int g = 0; g < c->ngroups; ++g) {
    const int m = counts[g];
    const zlaydesign* d = c->groups[g]->design;
    if (m <= 0 || d == nullptr) continue;
    lengths += (d->length - (d->nestgains[0] + d->nestgains[1]) / 2.0f) * m;
    areas += static_cast<double>(d->effectivearea) * m;
    const float gain = std::min(d->nestgains[0], d->nestgains[1]);
    if (!any || gain < g0) g0 = gain;
    if (!any || d->height * gain < hg) hg = d->height * gain;
    any = true;
  }
  if (!any || rows < 1) {
    if (area != nullptr) *area = 0.0f;
    return 0.0f;
  }
  if (area != nullptr) *area = static_cast<float>(rows * hg + areas);
  // Each row has one end that gains nothing, so the smallest gain is added back per row. Six
  // one-ups of length 10 with gains of 2 in two rows give (2 * 2 + 48) / 2 = 26, which is 10 + 8 +
  // 8.
  return static_cast<float>((rows * g0 + lengths) / rows);
}

float estimaterowwidth(const zlayestim* c, const int16_t* counts, int rows) {
  if (rows < 1) return 0.0f;
  double total = 0.0;
  int copies = 0;
  for (int k = 0; k < c->ngrouporder; ++k) {
    const zlaydesign* d = c->groups[c->grouporder[k]]->design;
    if (d == nullptr) continue;
    total += static_cast<double>(d->length - d->nestgains[0]) * counts[c->grouporder[k]];
    copies += counts[c->grouporder[k]];
  }
  const double a = total / rows;
  double boundary = a;
  double running = 0.0;
  double width = 0.0;
  int closed = 0;
  int seen = 0;
  for (int k = 0; k < c->ngrouporder; ++k) {
    const zlaydesign* d = c->groups[c->grouporder[k]]->design;
    if (d == nullptr) continue;
    for (int m = 0; m < counts[c->grouporder[k]]; ++m) {
      ++seen;
      running += d->length - d->nestgains[0];
      // The one-up that passes a row's share of the total length closes the row and lends it its
      // height. Six one-ups of net length 10 and height 4 in two rows have a share of 30: the
      // fourth and the last close a row, giving a width of 8.
      if (running > boundary + 1e-6 || seen == copies) {
        if (closed < rows) width += d->height;
        ++closed;
        boundary += a;
      }
    }
  }
  return static_cast<float>(width);
}

void planrows(zdoc_tag* doc, zlayout** list) {
  zlayestim* c = getestimatecontext(doc);
  const float w = c->usable[USE_WIDTH] + 0.005f;
  const float l = c->usable[USE_LENGTH];
  const float ratio = l > 0.0f ? w / l : 0.0f;
  for (zlayout** link = list; *link != nullptr;) {
    zlayout* plan = *link;
    const int u = plan->nups;
    bool accepted = false;
    float prevwidth = -1.0f;
    zlayout* last = plan;
    bool drop = false;
    const bool onedesign = c->nquant > 1 || designsinuse(c) <= 1;
    for (int i = 1; i <= 20 && u > 0; ++i) {
      // A single design can take its length from a stored row with that many one-ups; -1 falls
      // back to the estimate.
      float h = onedesign ? patternlength(c, u / i) : -1.0f;
      if (h < 0.0f) h = estimaterowlength(c, plan->groupups, i, nullptr);
      // Few one-ups per row earn more tolerance. With 10 one-ups in 2 rows, 0.96 of the row length
      // must be below the usable length; otherwise more rows are tried.
      if (!(l > (1.0f - 0.2f * static_cast<float>(i) / static_cast<float>(u)) * h)) continue;
      const bool lastone = accepted && prevwidth > h * ratio;
      const float width = estimaterowwidth(c, plan->groupups, i);
      prevwidth = width;
      if (width > 1.2f * w) {
        // Too wide at this row count ends the trial, but row counts accepted before it remain.
        drop = !accepted;
        break;
      }
      if (!accepted) {
        plan->rows = static_cast<int16_t>(i);
        plan->targetlength = h;
        accepted = true;
      } else {
        zlayout* copy = newlayoutrecord();
        zlayout* keep = copy;
        *copy = *plan;
        copy->rows = static_cast<int16_t>(i);
        copy->targetlength = h;
        // The copy brought the plan's own link along, so it is relinked behind the last accepted
        // row count.
        copy->next = last->next;
        last->next = keep;
        last = keep;
      }
      if (lastone) break;
    }
    // A plan whose rows fit no count would be searched with stale row
    // fields: it goes, as one whose rows are too wide.
    if (drop || !accepted) {
      unlinkplan(link);
      continue;
    }
    // Steps over the copies just inserted, which would otherwise be split again.
    link = &last->next;
  }
}

void prunelayoutplans(int keep, zlayout** list) {
  while (layoutcount(*list) > keep && *list != nullptr) {
    zlayout** worst = list;
    for (zlayout** link = list; *link != nullptr; link = &(*link)->next)
      if ((*link)->rankcost > (*worst)->rankcost) worst = link;
    unlinkplan(worst);
  }
}

void setplantargets(zlayestim* c, const zlayout* s) {
  c->searchrows = s->rows;
  c->searchrun = s->run;
  c->searchups = s->nups;
  const float h = s->targetlength;
  c->targetlength = h;
  // The average length one one-up takes up. Two rows of 30 with 6 one-ups give 10, and for one
  // design the window runs from 30 - 7 = 23 to 30 + 12 = 42, before the cut at the usable length.
  const float d = s->nups > 0 ? static_cast<float>(s->rows) * h / static_cast<float>(s->nups) : 0.0f;
  const int designs = c->nquant > 1 ? 1 : designsinuse(c);
  float a = 1.2f, b = 0.7f;
  if (designs == 2 || designs == 0) {
    a = 0.8f;
  } else if (designs >= 3) {
    // With three or more designs, a larger row library narrows the window.
    if (c->npatterns <= 2000) {
      a = 0.4f;
      b = 1.0f;
    } else if (c->npatterns <= 5000) {
      a = 0.4f;
    } else if (c->npatterns <= 8000) {
      a = 0.3f;
      b = 0.5f;
    } else {
      a = 0.25f;
      b = 0.5f;
    }
  }
  c->minrowlength = std::max(h - d * b, d);
  c->maxrowlength = h + d * a;
  const float l = c->usable[USE_LENGTH];
  if (c->maxrowlength > l) {
    c->maxrowlength = l;
    if (h > l) c->targetlength = l;
    if (c->minrowlength > l - d / 2.0f) c->minrowlength = l - d / 2.0f;
  }
}

// Returns 1 with plans ready, 2 when none is left and 3 without a context or an active item.
int layorder(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return 3;
  releaselayoutlist(&c->plans);
  const int n = c->nquant > 1 ? std::min(c->nitems, 1) : c->nitems;
  const float area = c->usable[USE_AREA];
  double s = 0.0;
  int groups = 0;
  for (int g = 0; g < c->ngroups; ++g) {
    if (c->groups[g]->total <= 0.5f || c->groups[g]->design == nullptr) continue;
    s += static_cast<double>(c->groups[g]->design->effectivearea) * c->groups[g]->total;
    ++groups;
  }
  c->sheetarea = area;
  c->smallarea = 0.015f * area;
  // Roughly how many small areas the whole order fills. With s 50000 and a small area of 150, b is
  // about 334, so an item of 1000 starts with 2 one-ups.
  const float b = c->smallarea > 0.0f ? static_cast<float>(s / c->smallarea) + 1.0f : 1.0f;
  int counts[kEstMaxItems] = {};
  double total = 0.0;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    const float q = c->items[i]->on != 0 ? c->items[i]->target : 0.0f;
    counts[i] = static_cast<int>(q / b);
    if (counts[i] < 1) counts[i] = q > 0.005f ? 1 : 0;
    total += counts[i] * itemarea(c, i);
    count += counts[i];
  }
  // Up to 1.5 % of the sheet.
  for (;;) {
    const int d = neediest(c, n, counts, b);
    if (d < 0) {
      setmsg("LAYORD");
      return 3;
    }
    total += itemarea(c, d);
    if (total > c->smallarea || count >= kLayMaxUps) break;
    ++counts[d];
    ++count;
  }
  // Extra one-ups counted past the first overflow: 6 for two groups, 8 for four, 10 for seven.
  // They yield no plans but raise groupmax, so rows may hold more of a group than any plan does.
  const int e = groups < 3 ? 6 : groups <= 5 ? 2 * groups : std::max(groups, 10);
  bool overflow = false;
  int end = kLayMaxUps;
  for (;;) {
    if (!overflow) {
      zlayout* plan = newplan(c, n, counts);
      plan->next = c->plans;
      c->plans = plan;
    }
    const int d = neediest(c, n, counts, b);
    if (d < 0) break;
    const zlaydesign* des = c->items[d]->design;
    total += 0.1 * (des != nullptr ? des->boxarea : 0.0f) + 0.9 * itemarea(c, d);
    if (total > area || count >= kLayMaxUps) {
      if (!overflow) end = std::min(count + e, kLayMaxUps);
      overflow = true;
    }
    if (overflow && count >= end) break;
    ++counts[d];
    ++count;
  }
  // The last counts bound each group's share of a composition set.
  std::memset(c->groupmax, 0, sizeof c->groupmax);
  for (int i = 0; i < n; ++i) c->groupmax[c->items[i]->group] += static_cast<int16_t>(counts[i]);
  c->groupfirst[0] = 0;
  // Running sums: limits of 3 and 5 give starts 0, 3 and 8. The extra last entry marks the end.
  for (int g = 0; g < c->ngroups; ++g) c->groupfirst[g + 1] = static_cast<int16_t>(c->groupfirst[g] + c->groupmax[g]);
  for (zlayout* r = c->plans; r != nullptr; r = r->next) plansetcounts(c, n, r);
  // newplan leaves rankcost at 0, so costing has to come before the comparison of neighbours
  // below. Likewise enumrowpatterns reads the follow2 table that orderfollowpairs fills.
  costlayouts(doc, 0, c->plans);
  orderfollowpairs(c);
  enumrowpatterns(doc);
  if (groups < 2 || c->nquant > 1) {
    c->keepplans = 30;
  } else if (c->npatterns > 3600) {
    c->keepplans = 4;
  } else {
    // Fewer plans are kept as the library grows: 900 patterns allow 8 and 3600 allow 4. This only
    // sets the limit; no plan is dropped here.
    c->keepplans = c->npatterns > 0 ? std::min(10, static_cast<int>(240.0 / std::sqrt(c->npatterns) + 0.5)) : 10;
  }
  if (c->planlimit >= 3.0f) c->keepplans += static_cast<int>((c->planlimit - 2.0f) * 0.5f);
  if (groups > 3 && designsinuse(c) > 1) {
    // Plans dearer than both neighbours go.
    zlayout** link = &c->plans;
    zlayout* prev = nullptr;
    while (*link != nullptr) {
      zlayout* r = *link;
      // prev is the last plan kept, and the first and last plans stay because they lack a
      // neighbour.
      if (prev != nullptr && r->next != nullptr && r->rankcost > prev->rankcost && r->rankcost > r->next->rankcost) {
        unlinkplan(link);
        continue;
      }
      prev = r;
      link = &r->next;
    }
  }
  planrows(doc, &c->plans);
  if (c->nquant > 1 || designsinuse(c) <= 1) {
    for (zlayout** link = &c->plans; *link != nullptr;) {
      // One-ups must divide evenly among the rows: 8 in 2 rows stays, 7 in 2 goes. The test for
      // rows comes first because it prevents a division by zero.
      if ((*link)->rows < 1 || (*link)->nups % (*link)->rows != 0) unlinkplan(link);
      else link = &(*link)->next;
    }
  }
  // Plans were added at the head, so this puts the smallest counts first.
  reverselist(&c->plans);
  return c->plans != nullptr ? 1 : 2;
}

namespace {

// a before b: more one-ups, then more of each group in turn.
bool sortsbefore(const zlayestim* c, const zlayout* a, const zlayout* b) {
  if (a->nups != b->nups) return a->nups > b->nups;
  for (int g = 0; g < c->ngroups; ++g)
    if (a->groupups[g] != b->groupups[g]) return a->groupups[g] > b->groupups[g];
  return false;
}

// before must be strict: if it held for equal layouts in both directions, the swapping would never
// end.
template <class Before>
void bubblesort(zlayout** list, Before before) {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (zlayout** link = list; *link != nullptr && (*link)->next != nullptr; link = &(*link)->next) {
      zlayout* a = *link;
      zlayout* b = a->next;
      if (before(b, a)) {
        a->next = b->next;
        b->next = a;
        *link = b;
        swapped = true;
      }
    }
  }
}

}  // namespace

void sortlayouts(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  bubblesort(&c->layouts, [&](const zlayout* a, const zlayout* b) { return sortsbefore(c, a, b); });
  for (zlayout** link = &c->layouts; *link != nullptr && (*link)->next != nullptr;) {
    zlayout* a = *link;
    zlayout* b = a->next;
    // Only neighbours are compared, which relies on the sort by one-ups above.
    if (a->nups != b->nups) {
      link = &a->next;
      continue;
    }
    const bool same = std::memcmp(a->composition, b->composition, sizeof a->composition) == 0;
    // Board areas count as equal within five millionths, so 1000000 and 1000004 match.
    const bool board = a->boardarea > 0.1f && std::fabs(a->boardarea - b->boardarea) < 5e-6f * a->boardarea;
    if (!same && !board) {
      link = &a->next;
      continue;
    }
    // The layout with less board survives, and on a tie the earlier one. link stays put, so the
    // survivor is compared with the next layout too.
    if (a->boardarea > b->boardarea) {
      unlinkplan(link);
    } else {
      unlinkplan(&a->next);
    }
  }
}

void finishlayoutsearch(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  // A pending message or an empty list ends the work before anything is sorted or costed.
  if (c == nullptr || !msgok() || c->layouts == nullptr) return;
  sortlayouts(doc);
  costlayouts(doc, 1, c->layouts);
  // Ranking by cost replaces the order by one-ups, so duplicates have to be gone by now.
  bubblesort(&c->layouts, [](const zlayout* a, const zlayout* b) { return a->rankcost < b->rankcost; });
  if (c->nquant <= 1) selectlayouts(doc);
  else bestperquantity(doc);
}
