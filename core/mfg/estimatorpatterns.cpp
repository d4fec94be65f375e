// The row-pattern library of the layout search: every row of one-ups that
// the chosen nests allow, indexed by length and by composition.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/mfg/estimate.h"
#include "core/mfg/estimator.h"
#include "core/model/doc.h"

namespace {

// Rows are built depth first: enumrowpatterns starts one from each group, and extendrowpattern
// appends whatever the chosen nests, the follow rules and the usable length allow, storing each
// row on the way through addrowpattern. The length bins own the pooled records, while the hash
// buckets link the same records by composition. A new enumeration releases the old library first.
// It needs the group limits, the chosen nests and the result of orderfollowpairs, and
// hashrowpatterns can run only after it.
zrowpattern* gfreepatterns = nullptr;
int gpatternsmade = 0;
int gpatternsfree = 0;

zrowpattern* newpattern() {
  zrowpattern* p = gfreepatterns;
  if (p != nullptr) {
    gfreepatterns = p->next;
    --gpatternsfree;
  } else {
    p = new zrowpattern{};
    ++gpatternsmade;
  }
  // A recycled record keeps its other old values; addrowpattern has to set the measures and clear
  // the composition itself.
  p->next = p->nextscore = p->nexthash = nullptr;
  p->placedstamp = p->placedslot = 0;
  return p;
}

}  // namespace

// Turning a design swaps and negates its extents. With extents -2 and 3 at position 10 it covers 8
// to 13, or 7 to 12 when reversed.
void spanacross(const zlaydesign* d, float pos, bool reversed, float* low, float* high) {
  *low = reversed ? pos - d->extent[1] : pos + d->extent[0];
  *high = reversed ? pos - d->extent[0] : pos + d->extent[1];
}

namespace {

int designof(const zlayestim* c, int g) {
  const zlaydesign* d = c->groups[g]->design;
  for (int k = 0; k < c->ndesigns; ++k)
    if (c->designrecs[k] == d) return k;
  return -1;
}

// A row being built: its one-ups and its running measures.
struct zrowstate {
  int groups[30];
  float across[30];
  float along[30];
  uint8_t reversed[30];
  int count;
  float minacross;
  float maxacross;
  float firstlow;         // the first one-up's across extent
  float firsthigh;
  float area;
  // One-ups per group, indexed like c->groups and held below groupmax before another is added.
  int16_t used[kEstMaxGroups];
};


void addrowpattern(zlayestim* c, const zrowstate& row, float length) {
  zrowpattern* p = newpattern();
  p->length = length;
  p->width = row.maxacross - row.minacross;
  int distinct = 0;
  for (int g = 0; g < c->ngroups; ++g) distinct += row.used[g] > 0 ? 1 : 0;
  // Each further group in the row adds 3 to the length it is measured against. Two groups, length
  // 17 and width 5 give (3 + 17) * 5 = 100, so an area of 80 fills 0.8.
  const float denom = (3.0f * static_cast<float>(distinct - 1) + length) * p->width;
  p->fill = denom > 0.0f ? row.area / denom : 0.0f;
  p->lowoverhang = row.minacross < row.firstlow - 0.005f ? 1 : 0;
  p->highoverhang = row.maxacross > row.firsthigh + 0.005f ? 1 : 0;
  std::memset(p->composition, 0, sizeof p->composition);
  for (int g = 0; g < c->ngroups; ++g)
    for (int k = 0; k < row.used[g]; ++k) {
      // Each group owns a run of bits from groupfirst, one per copy: with groupfirst 4 and two
      // copies, bits 4 and 5 are set. Keeping within groupmax stops the run from entering the next
      // group's.
      const int bit = c->groupfirst[g] + k;
      if (bit < kLaySetWords * 32) p->composition[bit / 32] |= 1u << (bit % 32);
    }
  int bin = static_cast<int>(length - c->binoffset);
  // Shorter rows gather in the first bin and longer ones in the last. With an offset of 10, length
  // 40.7 goes to bin 30, stored at index 29, if there are that many bins.
  bin = std::clamp(bin, 1, kLayLengthBins);
  p->next = c->bins[bin - 1];
  c->bins[bin - 1] = p;
  ++c->npatterns;
}

// Tries each group behind the last one-up, stores the longer row and recurses from it. The row is
// restored after each try, so the next group starts from the same state.
void extendrowpattern(zlayestim* c, zrowstate* row) {
  const float limit = c->usable[USE_LENGTH];
  const int last = row->count - 1;
  const int lg = row->groups[last];
  const int ld = designof(c, lg);
  for (int i = 0; i < c->ngroups && c->npatterns <= kLayMaxPatterns; ++i) {
    if (row->used[i] >= c->groupmax[i]) continue;
    const int fd = designof(c, i);
    if (ld < 0 || fd < 0) continue;
    zlaynest* n = c->designrecs[ld]->chosen[row->reversed[last] != 0 ? 1 : 0][fd];
    if (n == nullptr || n->usable == 0) continue;
    bool allowed = true;
    // The new group must be allowed behind every group already in the row, not just the last one.
    for (int g = 0; g < c->ngroups && allowed; ++g)
      if (row->used[g] > 0) allowed = c->groups[g]->follow2[i] != 0;
    if (!allowed) continue;
    const float gutter = c->usegutter != 0 ? c->groups[lg]->guttery[i] : 0.0f;
    const float along = row->along[last] + n->along + std::max(gutter, n->gap);
    n->used = 1;
    const zlaydesign* d = c->designrecs[fd];
    const bool rev = n->followerrev != 0;
    const float length = rev ? along - d->extent[2] : along + d->extent[3];
    if (length > limit) continue;
    float pos = row->across[last] + n->across;
    float low = 0, high = 0;
    spanacross(d, pos, rev, &low, &high);
    // Sticking out on one side with room on the other: moved back by the
    // smaller amount, within the nest's own range.
    const bool ranged = n->rangehigh > n->rangelow;
    if (high > row->maxacross && low > row->minacross) {
      float shift = std::min(high - row->maxacross, low - row->minacross);
      // For a row spanning 0 to 10 and a one-up at 2 to 13, the shift is min(3, 2) = 2. If across
      // is 5 and rangelow 4, the range cuts it to 1.
      if (ranged) shift = std::min(shift, std::max(0.0f, n->across - n->rangelow));
      pos -= shift;
    } else if (low < row->minacross && high < row->maxacross) {
      float shift = std::min(row->minacross - low, row->maxacross - high);
      if (ranged) shift = std::min(shift, std::max(0.0f, n->rangehigh - n->across));
      pos += shift;
    }
    spanacross(d, pos, rev, &low, &high);
    const zrowstate saved = *row;
    const int k = row->count++;
    row->groups[k] = i;
    row->across[k] = pos;
    row->along[k] = along;
    row->reversed[k] = rev ? 1 : 0;
    row->minacross = std::min(row->minacross, low);
    row->maxacross = std::max(row->maxacross, high);
    row->area += d->effectivearea;
    ++row->used[i];
    addrowpattern(c, *row, length);
    // The row arrays hold 30 one-ups, so a full row must not be extended.
    if (row->count < 30) extendrowpattern(c, row);
    *row = saved;
  }
}

void releasechain(zrowpattern** head) {
  while (*head != nullptr) {
    zrowpattern* p = *head;
    *head = p->next;
    p->next = gfreepatterns;
    gfreepatterns = p;
    ++gpatternsfree;
  }
}

}  // namespace

zpoolcount patternpoolcount() { return {gpatternsmade, gpatternsfree}; }

void releaserowpatterns(zlayestim* c) {
  // The bins hold each pattern once, so records are released through them alone. The other buckets
  // are just cleared, since a release through them would pool a record twice.
  for (auto& bin : c->bins) releasechain(&bin);
  std::memset(c->scorebuckets, 0, sizeof c->scorebuckets);
  std::memset(c->hashbuckets, 0, sizeof c->hashbuckets);
  c->npatterns = 0;
}

void orderfollowpairs(zlayestim* c) {
  for (int f = 0; f < c->ngroups; ++f)
    for (int g = 0; g < c->ngroups; ++g) c->groups[f]->follow2[g] = c->groups[f]->follow[g];
  for (int f = 0; f < c->ngroups; ++f)
    for (int g = f + 1; g < c->ngroups; ++g) {
      // Of two groups that may follow each other, one direction is kept, so their rows are not
      // also built in the opposite order. With heights 5 for f and 3 for g, g may follow f but f
      // may not follow g. One-way pairs stay as they are.
      if (c->groups[f]->follow[g] == 0 || c->groups[g]->follow[f] == 0) continue;
      const float hf = c->groups[f]->design != nullptr ? c->groups[f]->design->height : 0.0f;
      const float hg = c->groups[g]->design != nullptr ? c->groups[g]->design->height : 0.0f;
      // The lower design follows; on equal heights the later group.
      const bool gfollows = hg < hf || hg == hf;
      c->groups[f]->follow2[g] = gfollows ? 1 : 0;
      c->groups[g]->follow2[f] = gfollows ? 0 : 1;
    }
}

int enumrowpatterns(zdoc_tag* doc) {
  zlayestim* c = getestimatecontext(doc);
  if (c == nullptr) return 0;
  releaserowpatterns(c);
  // Puts the bins at the long end of the range: for a usable length of 100 and, say, 60 bins, the
  // offset is 40.
  c->binoffset = std::max(0.0f, c->usable[USE_LENGTH] - static_cast<float>(kLayLengthBins));
  for (int g = 0; g < c->ngroups && c->npatterns <= kLayMaxPatterns; ++g) {
    if (c->groupmax[g] <= 0) continue;
    const int di = designof(c, g);
    if (di < 0) continue;
    const zlaydesign* d = c->designrecs[di];
    zrowstate row{};
    row.count = 1;
    row.groups[0] = g;
    // The first one-up is never turned, and its position puts its low edges at 0 in both
    // directions.
    row.across[0] = -d->extent[0];
    row.along[0] = -d->extent[2];
    row.minacross = 0.0f;
    row.maxacross = d->height;
    row.firstlow = 0.0f;
    row.firsthigh = d->height;
    row.area = d->effectivearea;
    row.used[g] = 1;
    addrowpattern(c, row, d->length);
    extendrowpattern(c, &row);
  }
  return c->npatterns;
}

static int bitsin(uint32_t v) {
  // Without a popcount instruction in the target the builtin is a library call.
  v = v - ((v >> 1) & 0x55555555u);
  v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
  // The sums of the four bytes are added into the top byte by the multiplication and shifted down.
  return static_cast<int>((((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}

void setgroupcounts(const zlayestim* c, const uint32_t* set, int16_t* counts) {
  // The row search asks this of every row it tries: a group's bits are
  // counted a word at a time.
  constexpr int kBits = kLaySetWords * 32;
  for (int g = 0; g < c->ngroups; ++g) {
    int n = 0;
    const int from = std::max<int>(c->groupfirst[g], 0);
    const int to = std::min<int>(c->groupfirst[g] + std::max<int>(c->groupmax[g], 0), kBits);
    for (int bit = from; bit < to;) {
      const int w = bit / 32, lo = bit % 32;
      const int hi = std::min(to - w * 32, 32);
      // A shift by 32 is undefined, so a full word gets its own case. Bits 30 to 34 are counted in
      // two steps: bits 30 and 31 of one word, then bits 0 to 2 of the next.
      uint32_t mask = hi == 32 ? ~0u : (1u << hi) - 1u;
      mask &= ~((1u << lo) - 1u);
      n += bitsin(set[w] & mask);
      bit = w * 32 + hi;
    }
    counts[g] = static_cast<int16_t>(n);
  }
}

void hashrowpatterns(zlayestim* c) {
  std::memset(c->hashbuckets, 0, sizeof c->hashbuckets);
  const int top = std::clamp(static_cast<int>(c->usable[USE_LENGTH] - c->binoffset), 0, kLayLengthBins);
  int16_t counts[kEstMaxGroups];
  for (int b = 0; b < top; ++b)
    for (zrowpattern* p = c->bins[b]; p != nullptr; p = p->next) {
      setgroupcounts(c, p->composition, counts);
      const int h = compositionhash(counts, c->ngroups);
      // The hash counts from 1, hence the index h - 1.
      p->nexthash = c->hashbuckets[h - 1];
      c->hashbuckets[h - 1] = p;
    }
}

float patternlength(const zlayestim* c, int n) {
  for (int b = 0; b < kLayLengthBins; ++b) {
    float found = -1.0f;
    for (const zrowpattern* p = c->bins[b]; p != nullptr; p = p->next) {
      int ups = 0;
      for (uint32_t w : p->composition) ups += __builtin_popcount(w);
      // The scan goes on after a match, so the pattern deepest in the chain, the one stored
      // earliest, gives the length. Bins run from short to long, and -1 means no row has n
      // one-ups.
      if (ups == n) found = p->length;
    }
    if (found >= 0.0f) return found;
  }
  return -1.0f;
}
