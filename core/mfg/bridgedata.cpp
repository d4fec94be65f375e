/*
 * Keeps shared bridge records in hash buckets and recycles released ones through free lists by
 * size. A record from allocbridgedata is in no bucket yet: its floats must be filled before
 * linkbridgedata, because the bucket follows from the contents. freebridgedata hashes the record
 * again to find its chain, so a linked record must not be altered. Buckets and free lists are
 * unlocked globals that chain through the same next field, so a record can be in only one of them.
 */
#include "core/mfg/bridgedata.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace {

constexpr int kBuckets = 40;
constexpr int kClasses = 4;
constexpr int kClassFloats[kClasses - 1] = {2, 5, 15};

zbridgedata* buckets[kBuckets];
zbridgedata* freelists[kClasses];

// Kind 3 keeps each centre and kind 2 a single one; for the other kinds no centre is stored.
int storedcentres(int kind, int count) {
  if (kind == 3) return count > 0 ? count : 0;
  if (kind == 2) return 1;
  return 0;
}

int blockfloats(int kind, int count, int nickcount, int varying) {
  int n = storedcentres(kind, count) + (nickcount > 0 ? nickcount : 0);
  return varying ? 2 * n : n;
}

int sizeclass(int n) {
  if (n < 2) return 0;
  if (n < 6) return 1;
  if (n < 16) return 2;
  return 3;
}

// Records of the smaller classes end shortly after the start of centres, so copying a whole struct
// from one would read past its block. The top class holds 840 floats, just enough for 300 bridges
// and 120 nicks with widths.
size_t classbytes(int cls) {
  if (cls == kClasses - 1) return sizeof(zbridgedata);
  return offsetof(zbridgedata, centres) + sizeof(float) * kClassFloats[cls];
}

int recordclass(const zbridgedata* rec) {
  return sizeclass(blockfloats(rec->kind, rec->count, rec->nickcount, rec->varying));
}

// The small lift keeps a float just under a hundredth from dropping: 0.29f gives 29, not 28.
long long rounded(float x) { return static_cast<long long>(static_cast<double>(x) * 100.0 + 0.005); }

}  // namespace

// A second start of the core must not drop the pooled records on the floor.
void initbridgetable() {
  for (auto& b : buckets) b = nullptr;
  freebridgepools();
}

void freebridgepools() {
  for (auto& f : freelists) {
    while (f) {
      zbridgedata* next = f->next;
      std::free(f);
      f = next;
    }
  }
}

int hashbridgedata(const zbridgedata* rec, int layout) {
  const bool vary = rec->varying != 0;
  const long long b = vary ? 0 : rounded(rec->width);
  const long long nw = vary ? 0 : rounded(rec->nickwidth);
  const int s = storedcentres(rec->kind, rec->count);
  const int q = rec->nickcount > 0 ? rec->nickcount : 0;
  long long h = nw + 101LL * rec->nickcount + 17LL * rec->style + ((13LL * rec->kind + b) % 10007) +
                19LL * rec->count;
  auto step = [&h](long long v) { h = (h % 10037) + 13 * v; };
  // With 2 nicks and 3 stored centres, a compact block has nick centres at 0, bridge centres at 2,
  // nick widths at 5 and bridge widths at 7. Both layouts are hashed in the same order, so equal
  // records meet in one bucket.
  const float* block = rec->centres;
  for (int i = 0; i < q; ++i) {
    step(rounded(layout ? rec->nickcentres[i] : block[i]) + 20001);
    if (vary) step(rounded(layout ? rec->nickwidths[i] : block[q + s + i]));
  }
  for (int i = 0; i < s; ++i) {
    step(rounded(layout ? rec->centres[i] : block[q + i]) + 20001);
    if (vary) step(rounded(layout ? rec->widths[i] : block[2 * q + s + i]));
  }
  return static_cast<int>(std::llabs(h) % kBuckets);
}

zbridgedata* allocbridgedata(int kind, int count, int nickcount, int varying) {
  const int cls = sizeclass(blockfloats(kind, count, nickcount, varying));
  zbridgedata* rec = freelists[cls];
  // A recycled record still holds its old floats; only the fields set below are reset.
  if (rec) {
    freelists[cls] = rec->next;
  } else {
    rec = static_cast<zbridgedata*>(std::calloc(1, classbytes(cls)));
    if (!rec) std::abort();
  }
  rec->kind = static_cast<int16_t>(kind);
  rec->style = 0;
  rec->count = static_cast<int16_t>(count);
  rec->nickcount = static_cast<int16_t>(nickcount);
  rec->nickattr = 0;
  rec->varying = static_cast<int16_t>(varying);
  rec->refcount = 1;
  rec->width = 0.0f;
  rec->nickwidth = 0.0f;
  rec->next = nullptr;
  return rec;
}

void linkbridgedata(zbridgedata* rec) {
  zbridgedata*& head = buckets[hashbridgedata(rec, 0)];
  rec->next = head;
  head = rec;
}

zbridgedata* firstbridgeinbucket(int bucket) {
  return bucket >= 0 && bucket < kBuckets ? buckets[bucket] : nullptr;
}

void freebridgedata(zbridgedata* rec) {
  if (!rec) return;
  for (zbridgedata** link = &buckets[hashbridgedata(rec, 0)]; *link; link = &(*link)->next) {
    if (*link == rec) {
      *link = rec->next;
      break;
    }
  }
  const int cls = recordclass(rec);
  rec->next = freelists[cls];
  freelists[cls] = rec;
}
