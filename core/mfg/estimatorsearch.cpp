// The row search of the layout estimator: for one quantity plan, rows are
// chosen from the pattern library one after another (the promising ones
// first, by score bucket), the last row closes the plan's composition, and
// every complete candidate is placed and measured; the cheapest board that
// fits the sheet is kept. The candidate loop runs it over the plans.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/model/doc.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct zplansearch {
  zdoc_tag* doc;
  zlayestim* c;
  zlayout* plan;
  zrowpattern* rows[20];
  int n;
  int depthlimit;
  int breadth[2];
  float effort;
  float limit;            // seconds
  int bucket;
  uint32_t remainder[kLaySetWords];
  int16_t counts[kEstMaxGroups];
  int16_t code;
  float width;
  int deepest;
  // For each score bucket (1-based) the first non-empty one from it on, or
  // one past the last: the search steps over empty buckets at once.
  int nextfull[kLayScoreBuckets + 2];
  // The words of the composition sets any row of the library has bits
  // in (a row reached by a link left from an earlier bucketing included).
  int words;
};

void makeset(const zlayestim* c, const int16_t* counts, uint32_t* set) {
  std::memset(set, 0, sizeof(uint32_t) * kLaySetWords);
  // Each group's first bits, a word at a time.
  constexpr int kBits = kLaySetWords * 32;
  for (int g = 0; g < c->ngroups; ++g) {
    const int n = std::min<int>(counts[g], c->groupmax[g]);
    if (n <= 0) continue;
    const int from = c->groupfirst[g];
    const int to = std::min(from + n, kBits);
    for (int bit = from; bit < to;) {
      const int w = bit / 32, lo = bit % 32;
      const int hi = std::min(to - w * 32, 32);
      uint32_t mask = hi == 32 ? ~0u : (1u << hi) - 1u;
      mask &= ~((1u << lo) - 1u);
      set[w] |= mask;
      bit = w * 32 + hi;
    }
  }
}

bool fits(const uint32_t* set, const zrowpattern* p, int words = kLaySetWords) {
  for (int w = 0; w < words; ++w)
    if ((p->composition[w] & ~set[w]) != 0) return false;
  return true;
}

bool empty(const int16_t* counts, int n) {
  for (int g = 0; g < n; ++g)
    if (counts[g] > 0) return false;
  return true;
}

const int16_t* rowcounts(zlayestim* c, zrowpattern* p, int16_t* scratch);

void subtract(zplansearch* s, zrowpattern* p) {
  int16_t scratch[kEstMaxGroups];
  const int16_t* row = rowcounts(s->c, p, scratch);
  for (int g = 0; g < s->c->ngroups; ++g) s->counts[g] = static_cast<int16_t>(s->counts[g] - row[g]);
  makeset(s->c, s->counts, s->remainder);
}

void bucketrowpatterns(zplansearch* s, const int16_t* counts, float minimum, float maximum, float t) {
  zlayestim* c = s->c;
  std::memset(c->scorebuckets, 0, sizeof c->scorebuckets);
  uint32_t set[kLaySetWords];
  makeset(c, counts, set);
  const int from = std::max(1, static_cast<int>(minimum - c->binoffset));
  const int to = std::clamp(static_cast<int>(maximum - c->binoffset), 1, kLayLengthBins);
  for (int b = from; b <= to; ++b)
    for (zrowpattern* p = c->bins[b - 1]; p != nullptr; p = p->next) {
      if (!fits(set, p)) continue;
      const float score = 0.6f - 0.6f * std::fabs(p->length - t) / (t > 0.0f ? t : 1.0f) + 0.4f * p->fill;
      const int bucket = score > 1.0f ? 1 : 1 + static_cast<int>(std::trunc(398.0f * (1.0f - score)));
      if (bucket > kLayScoreBuckets || bucket < 1) continue;
      p->nextscore = c->scorebuckets[bucket - 1];
      c->scorebuckets[bucket - 1] = p;
    }
  s->nextfull[kLayScoreBuckets + 1] = kLayScoreBuckets + 1;
  for (int k = kLayScoreBuckets; k >= 1; --k)
    s->nextfull[k] = c->scorebuckets[k - 1] != nullptr ? k : s->nextfull[k + 1];
}

// The head of the first non-empty bucket from b (1-based); its bucket.
zrowpattern* firstfrom(const zplansearch* s, int b, int* bucket) {
  const int from = std::max(b, 1);
  if (from > kLayScoreBuckets) return nullptr;
  const int k = s->nextfull[from];
  if (k > kLayScoreBuckets) return nullptr;
  *bucket = k;
  return s->c->scorebuckets[k - 1];
}

zrowpattern* nextcandidate(const zplansearch* s, zrowpattern* p, int* bucket) {
  if (p->nextscore != nullptr) return p->nextscore;
  return firstfrom(s, *bucket + 1, bucket);
}

const zlaydesign* groupdesign(const zlayestim* c, int g) { return c->groups[g]->design; }

int designindex(const zlayestim* c, const zlaydesign* d) {
  for (int k = 0; k < c->ndesigns; ++k)
    if (c->designrecs[k] == d) return k;
  return -1;
}

// One row placed from its composition: groups in table order, arranged so
// that each may follow the one before, copies of a group together.
// Across positions before the row's shift to its base, and the lowest
// and highest extent across.
int placerowraw(zlayestim* c, const zrowpattern* p, float offset, zlayposition* out, int first, float* lowout,
                float* highout) {
  int16_t counts[kEstMaxGroups];
  setgroupcounts(c, p->composition, counts);
  int order[kEstMaxGroups];
  int groups = 0;
  for (int g = 0; g < c->ngroups; ++g)
    if (counts[g] > 0) order[groups++] = g;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int k = 0; k + 1 < groups; ++k)
      if (c->groups[order[k]]->follow2[order[k + 1]] == 0 && c->groups[order[k + 1]]->follow2[order[k]] != 0) {
        std::swap(order[k], order[k + 1]);
        swapped = true;
      }
  }
  int at = first;
  float low = 0.0f, high = 0.0f;
  for (int k = 0; k < groups; ++k)
    for (int m = 0; m < counts[order[k]] && at < kLayMaxUps; ++m) {
      const int g = order[k];
      const zlaydesign* d = groupdesign(c, g);
      zlayposition& pos = out[at];
      pos.group = static_cast<int16_t>(g);
      if (at == first) {
        pos.across = 0.0f;
        pos.along = c->usable[USE_ALONGLOW] - d->extent[2] + offset;
        pos.reversed = 0;
      } else {
        const zlayposition& prev = out[at - 1];
        const zlaydesign* pd = groupdesign(c, prev.group);
        const int di = designindex(c, d);
        const zlaynest* n = di >= 0 ? pd->chosen[prev.reversed != 0 ? 1 : 0][di] : nullptr;
        const float gutter = c->usegutter != 0 ? c->groups[prev.group]->guttery[g] : 0.0f;
        if (n != nullptr) {
          pos.across = prev.across + n->across;
          pos.along = prev.along + n->along + std::max(gutter, n->gap);
          pos.reversed = n->followerrev;
        } else {
          pos.across = prev.across;
          pos.along = prev.along + pd->length + gutter;
          pos.reversed = 0;
        }
      }
      const float lo = pos.reversed != 0 ? pos.across - d->extent[1] : pos.across + d->extent[0];
      const float hi = pos.reversed != 0 ? pos.across - d->extent[0] : pos.across + d->extent[1];
      if (at == first || lo < low) low = lo;
      if (at == first || hi > high) high = hi;
      ++at;
    }
  *lowout = low;
  *highout = high;
  return at;
}

int placerowanew(zlayestim* c, const zrowpattern* p, float base, float offset, zlayposition* out, int first,
                 float* top) {
  float low = 0.0f, high = 0.0f;
  const int at = placerowraw(c, p, offset, out, first, &low, &high);
  for (int k = first; k < at; ++k) out[k].across += base - low;
  *top = high + base - low;
  return at;
}

// A row's one-ups before the shift across to its base, with their lowest
// and highest extent: the same for every candidate layout a plan's search
// places the row in, while the nests stay as they are.
struct zplacedrow {
  uint32_t from = 0;
  int n = 0;
  float low = 0.0f, high = 0.0f;
  int16_t counts[kEstMaxGroups];
};

// The rows placed during one plan's search (the nests do not change while
// it runs): a row's slot is valid while its stamp is the search's.
struct zrowplacements {
  std::vector<zplacedrow> rows;
  std::vector<zlayposition> positions;
  uint32_t stamp = 0;
  bool on = false;
  void begin() {
    rows.clear();
    positions.clear();
    if (++stamp == 0) stamp = 1;  // patterns made since carry stamp 0
    on = true;
  }
  void end() {
    on = false;
    if (++stamp == 0) stamp = 1;
  }
  const zplacedrow& find(zlayestim* c, zrowpattern* p) {
    if (p->placedstamp == stamp && p->placedslot < rows.size()) return rows[p->placedslot];
    p->placedstamp = stamp;
    p->placedslot = static_cast<uint32_t>(rows.size());
    zplacedrow& r = rows.emplace_back();
    static zlayposition scratch[kLayMaxUps];
    r.n = placerowraw(c, p, 0.0f, scratch, 0, &r.low, &r.high);
    r.from = static_cast<uint32_t>(positions.size());
    positions.insert(positions.end(), scratch, scratch + r.n);
    setgroupcounts(c, p->composition, r.counts);
    return r;
  }
};
zrowplacements growplacements;

int placerow(zlayestim* c, zrowpattern* p, float base, float offset, zlayposition* out, int first,
             float* top) {
  if (!growplacements.on || offset != 0.0f) return placerowanew(c, p, base, offset, out, first, top);
  const zplacedrow& r = growplacements.find(c, p);
  if (r.n >= kLayMaxUps || first + r.n > kLayMaxUps) return placerowanew(c, p, base, offset, out, first, top);
  const zlayposition* from = growplacements.positions.data() + r.from;
  for (int k = 0; k < r.n; ++k) {
    out[first + k] = from[k];
    out[first + k].across += base - r.low;
  }
  *top = r.high + base - r.low;
  return first + r.n;
}

// The rows placed one after another across the sheet; the count placed.
int layoutextent(zlayestim* c, zrowpattern* const* rows, int n, zlayposition* out, float* across, float* along,
                 bool compact = false) {
  float longest = 0.0f;
  for (int k = 0; k < n; ++k) longest = std::max(longest, rows[k]->length);
  float base = c->usable[USE_ACROSSLOW];
  int at = 0;
  int previous = 0;
  for (int k = 0; k < n && at < kLayMaxUps; ++k) {
    const float shift = c->rightalign != 0 ? longest - rows[k]->length : 0.0f;
    float top = base;
    const int first = at;
    at = placerow(c, rows[k], base, shift, out, at, &top);
    // Rows that stick out towards each other are brought together on their
    // outlines; the final placement brings every pair together.
    if (k > 0 && (compact || rows[k - 1]->highoverhang != 0 || rows[k]->lowoverhang != 0))
      top = compactrows(c, out, previous, first, at, compact, top);
    previous = first;
    base = top;
  }
  *across = base + c->usable[USE_ACROSSHIGH];
  *along = c->usable[USE_ALONGLOW] + longest + c->usable[USE_ALONGHIGH];
  return at;
}

// A row's one-ups per group, kept with its placement during a search.
const int16_t* rowcounts(zlayestim* c, zrowpattern* p, int16_t* scratch) {
  if (growplacements.on) return growplacements.find(c, p).counts;
  setgroupcounts(c, p->composition, scratch);
  return scratch;
}

// The extent layoutextent gives, from the rows' placements kept for the
// plan's search, without placing the one-ups; the count placed, or -1 when
// the rows must be placed (rows brought together on their outlines, rows
// aligned right, or no placements kept).
int rowsextent(zlayestim* c, zrowpattern* const* rows, int n, float* across, float* along) {
  if (!growplacements.on || c->rightalign != 0) return -1;
  float longest = 0.0f;
  for (int k = 0; k < n; ++k) longest = std::max(longest, rows[k]->length);
  float base = c->usable[USE_ACROSSLOW];
  int at = 0;
  for (int k = 0; k < n && at < kLayMaxUps; ++k) {
    if (k > 0 && (rows[k - 1]->highoverhang != 0 || rows[k]->lowoverhang != 0)) return -1;
    const zplacedrow& r = growplacements.find(c, rows[k]);
    if (r.n >= kLayMaxUps || at + r.n > kLayMaxUps) return -1;
    at += r.n;
    base = r.high + base - r.low;
  }
  *across = base + c->usable[USE_ACROSSHIGH];
  *along = c->usable[USE_ALONGLOW] + longest + c->usable[USE_ALONGHIGH];
  return at;
}

float sheetacross(const zlayestim* c) { return c->usable[USE_MAXACROSS]; }

void trylayoutcandidate(zplansearch* s, int n, bool force) {
  zlayestim* c = s->c;
  static zlayposition positions[kLayMaxUps];
  float x = 0.0f, y = 0.0f;
  // Most candidates are measured and dropped: their one-ups are placed
  // only when one is kept (or its rows are brought together).
  bool placed = false;
  int ups = rowsextent(c, s->rows, n, &x, &y);
  if (ups < 0) {
    ups = layoutextent(c, s->rows, n, positions, &x, &y);
    placed = true;
  }
  const float e = x * y * static_cast<float>(s->plan->run);
  ++c->nodes;
  // The rows and both margins must fit the largest sheet across.
  bool accept = true;
  if (!force) {
    if (x > sheetacross(c) + 0.005f) accept = false;
    if (accept && c->best == nullptr) {
      const float g = n > 2 ? 1.25f : 1.7f;
      if (c->usable[USE_WIDTH] > 0.0f && y / x > c->usable[USE_LENGTH] * g / c->usable[USE_WIDTH]) {
        s->code = -1;
        if (c->searchreason == 0) c->searchreason = 4;
        accept = false;
      }
    } else if (accept && !(e < c->bestboard && x <= sheetacross(c))) {
      accept = false;
    }
  }
  if (accept) {
    if (!placed) layoutextent(c, s->rows, n, positions, &x, &y);
    c->bestboard = e;
    c->searchreason = 5;
    if (c->best == nullptr) c->best = newlayoutrecord();
    zlayout* b = c->best;
    b->boardarea = e;
    b->sizeacross = x;
    b->sizealong = y;
    b->run = s->plan->run;
    b->nups = static_cast<int16_t>(ups);
    b->rows = static_cast<int16_t>(n);
    b->fixed = 0;
    b->offered = 0;
    b->perquantity = 0;
    std::memcpy(b->composition, s->plan->composition, sizeof b->composition);
    std::memcpy(b->positions, positions, sizeof(zlayposition) * static_cast<size_t>(ups));
    for (int k = 0; k < n; ++k) c->bestrows[k] = s->rows[k];
  }
  checklayoutstop(c, &s->code);
}

void adjustrowwindow(zplansearch* s, float h) {
  zlayestim* c = s->c;
  const int n = s->n;
  const int b = s->deepest;
  const float l = c->usable[USE_LENGTH];
  float placed = 0.0f;
  for (int k = 0; k < b && k < n; ++k) placed += s->rows[k] != nullptr ? s->rows[k]->length : 0.0f;
  const float m = (static_cast<float>(n - b) * h + placed) / static_cast<float>(n);
  const float t = (0.2f / static_cast<float>(n * n) + 1.01f) * m;
  const float d = s->effort * m / std::sqrt(static_cast<float>(n));
  if (t > c->maxrowlength - d) {
    c->maxrowlength = t + d;
    if (t + d > l) {
      if (m > l) {
        s->code = -1;
        if (c->searchreason == 0) c->searchreason = 2;
      } else {
        c->maxrowlength = l;
      }
    }
  }
  if (t < 1.6f * d + c->minrowlength) c->minrowlength = std::max(t - 1.6f * d, 0.4f * t);
  if (s->code != -1) bucketrowpatterns(s, s->plan->groupups, c->minrowlength, c->maxrowlength, t);
}

void completelastrow(zplansearch* s) {
  zlayestim* c = s->c;
  if (empty(s->counts, c->ngroups)) {
    if (c->searchreason == 0) c->searchreason = 1;
    return;
  }
  const int h = compositionhash(s->counts, c->ngroups);
  for (zrowpattern* p = c->hashbuckets[h - 1]; p != nullptr; p = p->nexthash) {
    if (std::memcmp(p->composition, s->remainder, sizeof p->composition) != 0) continue;
    s->rows[s->n - 1] = p;
    trylayoutcandidate(s, s->n, false);
    return;
  }
}

void searchrows(zplansearch* s, int depth, int bucket) {
  zlayestim* c = s->c;
  ++c->nodes;
  const int k = depth + 1;
  if (k >= s->n) {
    completelastrow(s);
    return;
  }
  uint32_t saved[kLaySetWords];
  int16_t savedcounts[kEstMaxGroups];
  std::memcpy(saved, s->remainder, sizeof saved);
  std::memcpy(savedcounts, s->counts, sizeof savedcounts);
  const float w0 = s->width;
  int b = bucket;
  zrowpattern* p = firstfrom(s, b, &b);
  int accepted = 0;
  while (p != nullptr && accepted < s->breadth[1]) {
    if (fits(saved, p, s->words)) {
      ++accepted;
      s->rows[k - 1] = p;
      subtract(s, p);
      float a = 0.0f;
      const float h = estimaterowlength(c, s->counts, s->n - k, &a);
      if (k > s->deepest) {
        s->deepest = k;
        adjustrowwindow(s, h);
        if (s->code != -1) s->code = 1;
      } else {
        s->width = w0 + p->width;
        if ((c->usable[USE_WIDTH] - s->width) * c->maxrowlength >= a && a > 0.0f) {
          searchrows(s, k, b);
          if (c->best == nullptr && k <= s->depthlimit) checklayoutstop(c, &s->code);
        }
      }
      // Only a row taken changes the state: the next candidate starts from
      // the one saved.
      std::memcpy(s->remainder, saved, sizeof saved);
      std::memcpy(s->counts, savedcounts, sizeof savedcounts);
      s->width = w0;
      if (k > s->code) break;
      if (k == s->code) {
        s->code = 9999;
        p = firstfrom(s, 1, &b);
        accepted = 0;
        continue;
      }
    }
    p = nextcandidate(s, p, &b);
  }
  std::memcpy(s->remainder, saved, sizeof saved);
  std::memcpy(s->counts, savedcounts, sizeof savedcounts);
  s->width = w0;
}

void takefirstrow(zplansearch* s, zrowpattern* p) {
  std::memcpy(s->counts, s->plan->groupups, sizeof s->counts);
  makeset(s->c, s->counts, s->remainder);
  s->rows[0] = p;
  subtract(s, p);
  s->width = p->width;
}

void searchplanrows(zplansearch* s) {
  zlayestim* c = s->c;
  bucketrowpatterns(s, s->plan->groupups, c->minrowlength, c->maxrowlength, c->targetlength);
  int b = 1;
  zrowpattern* cand = firstfrom(s, 1, &b);
  hashrowpatterns(c);
  int designs = 0;
  for (int d = 0; d < c->ndesigns; ++d) {
    bool used = false;
    for (int g = 0; g < c->ngroups && !used; ++g) used = s->plan->groupups[g] > 0 && c->groups[g]->design == c->designrecs[d];
    designs += used ? 1 : 0;
  }
  if (c->nquant <= 1 && designs > 1 && s->n > 1) {
    s->deepest = 1;
    if (cand != nullptr) {
      takefirstrow(s, cand);
      const float h = estimaterowlength(c, s->counts, s->n - 1, nullptr);
      adjustrowwindow(s, h);
      cand = c->maxrowlength > c->usable[USE_LENGTH] || s->code == -1 ? nullptr : firstfrom(s, 1, &b);
    }
  } else {
    s->deepest = 20;
  }
  int tried = 0;
  while (cand != nullptr && tried < s->breadth[0]) {
    ++tried;
    takefirstrow(s, cand);
    if (s->n == 1) {
      if (empty(s->counts, c->ngroups)) {
        ++c->nodes;
        trylayoutcandidate(s, 1, false);
      }
    } else {
      searchrows(s, 1, b);
    }
    c->elapsed = now() - c->planstart;
    if (c->elapsed >= s->limit || c->stopped != 0) break;
    if (s->code > 1) {
      cand = nextcandidate(s, cand, &b);
    } else if (s->code < 0) {
      break;
    } else {
      // A halt inside the rows that left time on the clock starts over
      // from freshly bucketed patterns.
      if (s->code == 0) bucketrowpatterns(s, s->plan->groupups, c->minrowlength, c->maxrowlength, c->targetlength);
      s->code = 9999;
      tried = 0;
      cand = firstfrom(s, 1, &b);
    }
  }
}

void post(zlayestim* c, int stage, int found) {
  if (c->progress != nullptr) c->progress(c->progresshandle, stage, found);
}

void unlinkfirst(zlayout** link) {
  zlayout* r = *link;
  *link = r->next;
  r->next = nullptr;
  releaselayoutlist(&r);
}

}  // namespace

bool checklayoutstop(zlayestim* c, int16_t* code) {
  if (c->stoprequested != nullptr && c->stoprequested(c->stophandle)) c->stopped = 1;
  c->elapsed = now() - c->planstart;
  if (c->elapsed > c->planlimit || c->stopped != 0) {
    *code = 0;
    if (c->searchreason == 0) c->searchreason = 3;
    return true;
  }
  return false;
}

// The shortest row of the best layout takes one more one-up of a group
// when the row so made is in the library, is no longer than the longest
// row and the layout still fits as wide; of the groups that could, the one
// whose item is least over its order.
bool fillshortrow(zlayestim* c, zlayout* b) {
  if (b == nullptr || b->nups >= kLayMaxUps || b->rows < 1) return false;
  int shortest = 0;
  float longest = 0.0f;
  for (int k = 0; k < b->rows; ++k) {
    if (c->bestrows[k]->length < c->bestrows[shortest]->length) shortest = k;
    longest = std::max(longest, c->bestrows[k]->length);
  }
  longest = std::max(longest, c->usable[USE_MINALONG] - c->usable[USE_ALONGLOW] - c->usable[USE_ALONGHIGH]);
  const float width = std::max(b->sizeacross, c->usable[USE_MINACROSS]);
  int16_t counts[kEstMaxGroups];
  setgroupcounts(c, c->bestrows[shortest]->composition, counts);
  zrowpattern* bestrow = nullptr;
  int bestitem = -1;
  long bestscore = 0;
  static zlayposition positions[kLayMaxUps];
  zrowpattern* saved = c->bestrows[shortest];
  for (int g = 0; g < c->ngroups; ++g) {
    if (c->groups[g]->total <= 0.005f || counts[g] >= c->groupmax[g]) continue;
    ++counts[g];
    zrowpattern* found = nullptr;
    const int h = compositionhash(counts, c->ngroups);
    for (zrowpattern* p = c->hashbuckets[h - 1]; p != nullptr && found == nullptr; p = p->nexthash) {
      int16_t have[kEstMaxGroups];
      setgroupcounts(c, p->composition, have);
      if (std::equal(have, have + c->ngroups, counts)) found = p;
    }
    --counts[g];
    if (found == nullptr || found->length > longest) continue;
    c->bestrows[shortest] = found;
    float x = 0.0f, y = 0.0f;
    layoutextent(c, c->bestrows, b->rows, positions, &x, &y);
    c->bestrows[shortest] = saved;
    if (x > width + 0.005f) continue;
    for (int i = 0; i < c->nitems; ++i) {
      const zlayitem* it = c->items[i];
      if (it->group != g || it->target <= 0.0f) continue;
      const double q = it->target;
      const long score = std::lround(((b->itemups[i] + 1) * static_cast<double>(b->run) - q) * 100.0 / q);
      const bool better =
          bestitem < 0 || score < bestscore ||
          (score == bestscore && it->design != nullptr && c->items[bestitem]->design != nullptr &&
           it->design->effectivearea > c->items[bestitem]->design->effectivearea * (1.0f + 1e-5f));
      if (better) {
        bestitem = i;
        bestscore = score;
        bestrow = found;
      }
    }
  }
  if (bestitem < 0) return false;
  c->bestrows[shortest] = bestrow;
  ++b->itemups[bestitem];
  ++b->groupups[c->items[bestitem]->group];
  float x = 0.0f, y = 0.0f;
  b->nups = static_cast<int16_t>(layoutextent(c, c->bestrows, b->rows, b->positions, &x, &y));
  b->sizeacross = std::max(x, c->usable[USE_MINACROSS]);
  b->sizealong = std::max(y, c->usable[USE_MINALONG]);
  double run = 0.0;
  for (int i = 0; i < c->nitems; ++i)
    if (b->itemups[i] > 0) run = std::max(run, c->items[i]->target / static_cast<double>(b->itemups[i]));
  b->run = static_cast<int32_t>(run + 0.95);
  b->boardarea = b->sizeacross * b->sizealong * static_cast<float>(b->run);
  return true;
}

void searchplan(zdoc_tag* doc, zlayout* plan) {
  zlayestim* c = getestimatecontext(doc);
  zplansearch s{};
  s.doc = doc;
  s.c = c;
  s.plan = plan;
  c->elapsed = 0.0;
  c->planstart = now();
  c->searchreason = 0;
  const int p = c->npatterns;
  const struct {
    int above;
    float limit, effort;
  } table[] = {{8000, 6.0f, 0.1f}, {5000, 4.2f, 0.13f}, {3500, 3.0f, 0.2f}, {2000, 2.0f, 0.3f}, {1000, 1.4f, 0.35f},
               {-1, 0.9f, 0.5f}};
  for (const auto& t : table)
    if (p > t.above) {
      s.limit = t.limit;
      s.effort = t.effort;
      break;
    }
  c->planlimit = s.limit;
  s.n = std::clamp<int>(plan->rows, 1, 20);
  s.depthlimit = s.n <= 4 ? 1 : s.n <= 6 ? 2 : s.n <= 8 ? 3 : s.n - 5;
  const int breadth = s.n <= 3 ? 100 : s.n == 4 ? 60 : static_cast<int>(std::exp(std::log(500000.0) / (s.n - 1))) + 2;
  s.breadth[0] = s.breadth[1] = breadth;
  c->bestboard = 1e24f;
  c->nodes = 0;
  s.code = 9999;
  std::memcpy(s.counts, plan->groupups, sizeof s.counts);
  s.words = 0;
  for (const zrowpattern* b : c->bins)
    for (const zrowpattern* q = b; q != nullptr; q = q->next)
      for (int w = s.words; w < kLaySetWords; ++w)
        if (q->composition[w] != 0) s.words = w + 1;
  growplacements.begin();
  searchplanrows(&s);
  growplacements.end();
  zlayout* b = c->best;
  if (b == nullptr) return;
  std::memcpy(b->groupups, plan->groupups, sizeof b->groupups);
  std::memcpy(b->itemups, plan->itemups, sizeof b->itemups);
  b->sizeacross = std::max(b->sizeacross, c->usable[USE_MINACROSS]);
  b->sizealong = std::max(b->sizealong, c->usable[USE_MINALONG]);
  b->boardarea = b->sizeacross * b->sizealong * static_cast<float>(b->run);
  while (fillshortrow(c, b)) {
  }
  // The final placement must still fit the largest sheet across.
  float x = 0.0f, y = 0.0f;
  layoutextent(c, c->bestrows, b->rows, b->positions, &x, &y, true);
  if (x > sheetacross(c) + 0.005f) {
    releaselayoutlist(&c->best);
    return;
  }
  b->sizeacross = std::max(x, c->usable[USE_MINACROSS]);
  b->boardarea = b->sizeacross * b->sizealong * static_cast<float>(b->run);
}

namespace {

// A copy of the plan list for a pass that must leave the list for the next.
zlayout* copyplans(const zlayout* list) {
  zlayout* head = nullptr;
  zlayout** tail = &head;
  for (const zlayout* r = list; r != nullptr; r = r->next) {
    *tail = copylayout(r);
    tail = &(*tail)->next;
  }
  return head;
}

}  // namespace

void searchlayouts(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return;
  post(c, 26, 0);
  releaselayoutlist(&c->layouts);
  c->stopped = 0;
  c->nalternatives = 0;
  const int n = layoutcount(c->plans);
  const int k = c->keepplans;
  const int d = (n - k) * 2 / 5;
  if (d > 0) prunelayoutplans(n - d, &c->plans);
  const double rows = c->plans != nullptr ? c->plans->rows : 0;
  // Stages only go forward: the pass stages, spread over fewer points
  // when there are many plans, may fall below the library's rebuild stage.
  int posted = 26;
  auto forward = [&](int stage, int count) {
    posted = std::max(posted, stage);
    post(c, posted, count);
  };
  if (choosealternativenests(c, static_cast<double>(c->npatterns) * rows * rows)) {
    enumrowpatterns(doc);
    forward(28, 0);
  }
  const int passes = 1 << c->nalternatives;
  const int e = 72 / passes / (n + 2) * 2;
  const int step = 72 / passes - e;
  int found = 0;
  zlayout** tail = &c->layouts;
  for (int pass = 1; pass <= passes && c->stopped == 0; ++pass) {
    // Every pass but the last searches a copy: the next needs the plans.
    zlayout* copy = pass < passes ? copyplans(c->plans) : nullptr;
    zlayout** plans = pass < passes ? &copy : &c->plans;
    if (applynestpass(c, pass) || pass > 1) enumrowpatterns(doc);
    const int passstage = (pass - 1) * step + 26 + e;
    forward(passstage, found);
    int done = 0;
    int kept = 0;
    while (*plans != nullptr) {
      zlayout* s = *plans;
      c->best = nullptr;
      setplantargets(c, s);
      searchplan(doc, s);
      zlayout** rest = &s->next;
      if (c->best != nullptr) {
        *tail = c->best;
        tail = &c->best->next;
        c->best->next = nullptr;
        c->best = nullptr;
        ++found;
        ++kept;
        const int r = layoutcount(*rest);
        // Later passes prune harder from the start: each pass counts as a
        // layout already kept.
        const int f = (pass - 1) + kept;
        const int x = r + (passes + f) / 2 - k;
        int drop = x < 21 ? x / 3 : (x + 8) / 4;
        if (f > 2) drop = std::min(drop, 10);
        if (drop > 0) prunelayoutplans(std::max(1, r - drop), rest);
      } else if (c->searchreason != 1 && c->searchreason != 5) {
        for (zlayout** link = rest; *link != nullptr;) {
          const zlayout* t = *link;
          const bool same = t->rows == s->rows;
          const bool worse = t->rows > s->rows && c->searchreason != 4 &&
                             (t->nups - s->rows) * s->rows > t->rows * s->nups;
          if (same || worse) unlinkfirst(link);
          else link = &(*link)->next;
        }
      }
      ++done;
      const int remaining = layoutcount(*rest);
      forward(done * step / (remaining + done) + passstage, found);
      unlinkfirst(plans);
      if (c->stopped != 0) break;
    }
    releaselayoutlist(&copy);
  }
  releaselayoutlist(&c->plans);
  releaserowpatterns(c);
  if (c->stopped != 0) return;
  post(c, 98, found);
  finishlayoutsearch(doc);
}
